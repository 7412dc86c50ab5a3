// The Ethernet dialogs place their controls with the framework's dialog
// helpers (framework/ui/DialogControls.h, SettingDialogSupport.h) and name
// them dialog::NewLabel, dialog::RequireParam and so on.
#pragma once

#include "framework/ui/DialogControls.h"
#include "framework/ui/SettingDialogSupport.h"

namespace ethernet
{
namespace dialog = framework::ui::dialog;
} // namespace ethernet
