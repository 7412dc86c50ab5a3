#include "ui/MorveltMain.h"

#include "framework/ui/SettingButtons.h"
#include "ui/FrmMain.h"

#include <memory>

namespace ethernet
{

void CreateEthernetApplication(std::uint32_t id, const char *title, std::int32_t startupMode,
                               const char *extension)
{
    auto *app = new TMorveltMain(id, title, startupMode);
    framework::AppInstance = app;
    app->DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
        return std::unique_ptr<framework::TChannel>(std::make_unique<EthernetChannel>(parent, channel));
    };
    app->DefaultFormClass = framework::FormClass<TForm_100GMain, EthernetChannel>();
    app->SetDefaultFileExtension(extension);
    framework::ui::UsePanelSettingButtons();
}

} // namespace ethernet
