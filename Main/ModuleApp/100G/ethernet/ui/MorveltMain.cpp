#include "ui/MorveltMain.h"

#include "framework/ui/SettingButtons.h"
#include "ui/FrmMain.h"

#include <memory>

namespace ethernet
{

bool TMorveltMain::OnExit()
{
    const bool result = TAppBase::OnExit();
    if (StopViewerWatcher)
        StopViewerWatcher(3000);
    return result;
}

void CreateEthernetApplication(std::uint32_t id, const char *title, std::int32_t startupMode,
                               const char *extension)
{
    auto *app = new TMorveltMain(id, title, startupMode);
    framework::AppInstance = app;
    app->DefaultFormClass = [](HWND parent, HQVCHANNEL channel) {
        return std::unique_ptr<framework::TForm_App>(std::make_unique<TForm_100GMain>(parent, channel));
    };
    app->SetDefaultFileExtension(extension);
    framework::ui::UsePanelSettingButtons();
}

} // namespace ethernet
