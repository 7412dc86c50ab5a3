// What the no-frame setting dialogs share: the framework's control helpers
// (named dialog::NewLabel, dialog::RequireParam ...), OK, Apply and Cancel
// moved to the right edge of a client narrower than the base's, and the
// no-frame channel of the window that owns a dialog.
#pragma once

#include "noframe/app/NoframeChannel.h"

#include "framework/ui/AppSettingDialog.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/SettingDialogSupport.h"

namespace noframe
{

namespace dialog = framework::ui::dialog;

// The base's command buttons stand 11 pixels in from the right edge.
inline constexpr int kCommandRightGap = 11;

inline void PlaceCommandButtons(framework::TForm_DialogBase &dlg, int clientWidth)
{
    for (framework::ui::TQvPanelButton *b : {dlg.CmdOK(), dlg.CmdApply(), dlg.CmdCancel()})
        b->move(clientWidth - kCommandRightGap - b->width(), b->y());
}

// Null when the dialog's owner is not a no-frame window.
inline NoframeChannel *OwnerNoframe(const framework::TForm_DialogBase &dlg)
{
    return dlg.OwnerForm() != nullptr ? dynamic_cast<NoframeChannel *>(&dlg.OwnerForm()->Channel()) : nullptr;
}

} // namespace noframe
