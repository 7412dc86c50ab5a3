/*
 * Creates the OTN application object, giving it a factory that makes an OtnChannel for each
 * channel, and ends the capture viewer's watcher thread at exit.
 */
#include "otn/app/OtnMain.h"

#include "otn/app/BrivaneIf.h"
#include "otn/app/OtnChannel.h"

#include <memory>

namespace otn
{

bool TAppOTNMain::OnExit()
{
    // The base class's result is returned whatever happens to the watcher.
    const bool result = TAppBase::OnExit();
    StopCaptureViewerThread(3000);
    return result;
}

TAppOTNMain *CreateOtnChannels(std::uint32_t id, const char *title, std::int32_t startupMode,
                               const char *extension)
{
    auto *app = new TAppOTNMain(id, title, startupMode);
    framework::AppInstance = app;
    app->DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
        return std::unique_ptr<framework::TChannel>(std::make_unique<OtnChannel>(parent, channel));
    };
    app->SetDefaultFileExtension(extension);
    return app;
}

} // namespace otn
