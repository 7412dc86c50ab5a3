/*
 * Creates the application with its channels, sets the main form class it opens by default, and
 * then selects panel-style setting buttons.
 */
#include "otn/ui/OtnMain.h"

#include "otn/ui/FrmMain.h"

#include "framework/ui/SettingButtons.h"

namespace otn
{

void CreateOtnApplication(std::uint32_t id, const char *title, std::int32_t startupMode,
                          const char *extension)
{
    TAppOTNMain *app = CreateOtnChannels(id, title, startupMode, extension);
    app->DefaultFormClass = framework::FormClass<TForm_OTNMain, OtnChannel>();
    framework::ui::UsePanelSettingButtons();
}

} // namespace otn
