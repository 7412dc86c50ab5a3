/*
 * Creates the application object, publishes it and gives it its channel factory; on exit the base
 * class finishes before the viewer's watcher stops.
 */
#include "app/MorveltMain.h"

#include "app/EthernetChannel.h"

#include <memory>

namespace ethernet
{

bool TMorveltMain::OnExit()
{
    const bool result = TAppBase::OnExit();
    // Calling an empty std::function throws, so an exit without an installed watcher must skip
    // this.
    if (StopViewerWatcher)
        StopViewerWatcher(3000);
    return result;
}

TMorveltMain *CreateEthernetChannels(std::uint32_t id, const char *title, std::int32_t startupMode,
                                     const char *extension)
{
    auto *app = new TMorveltMain(id, title, startupMode);
    // Global and caller share this one object; nothing here deletes it.
    framework::AppInstance = app;
    app->DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
        return std::unique_ptr<framework::TChannel>(std::make_unique<EthernetChannel>(parent, channel));
    };
    app->SetDefaultFileExtension(extension);
    return app;
}

} // namespace ethernet
