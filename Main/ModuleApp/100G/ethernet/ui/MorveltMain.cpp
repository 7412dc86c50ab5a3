/*
 * Has the channel setup create the application object first, then gives that object its window
 * class and switches the build to panel-style setting buttons.
 */
#include "ui/MorveltMain.h"

#include "framework/ui/SettingButtons.h"
#include "ui/FrmMain.h"

#include <memory>

namespace ethernet
{

void CreateEthernetApplication(std::uint32_t id, const char *title, std::int32_t startupMode,
                               const char *extension)
{
    TMorveltMain *app = CreateEthernetChannels(id, title, startupMode, extension);
    app->DefaultFormClass = framework::FormClass<TForm_100GMain, EthernetChannel>();
    framework::ui::UsePanelSettingButtons();
}

} // namespace ethernet
