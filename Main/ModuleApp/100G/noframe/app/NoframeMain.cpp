/*
 * Builds the application object whose channels are no-frame channels and makes it the framework's
 * current application.
 */
#include "noframe/app/NoframeMain.h"

#include "noframe/app/NoframeChannel.h"

#include <memory>

namespace noframe
{

TAppNoframeMain *CreateNoframeChannels(std::uint32_t id, const char *title, std::int32_t startupMode,
                                       const char *extension)
{
    auto *app = new TAppNoframeMain(id, title, startupMode);
    // An application already held here is not deleted; whoever replaces one deletes it first.
    framework::AppInstance = app;
    app->DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
        return std::unique_ptr<framework::TChannel>(std::make_unique<NoframeChannel>(parent, channel));
    };
    app->SetDefaultFileExtension(extension);
    return app;
}

} // namespace noframe
