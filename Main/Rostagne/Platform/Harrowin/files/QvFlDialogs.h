// The manager's modal file dialogs as the file sub-manager runs them. The
// real dialogs come with the manager's user interface; tests put scripted
// doubles.
#pragma once

#include "CQvFlFileMng.h"

class IQvFlDialogs
{
  public:
    virtual ~IQvFlDialogs() = default;
    // The save dialog (CQvFlSaveDlg) on a caller's request record, without
    // owner; it browses from and updates the remembered location. IDOK when
    // the user confirmed a file.
    virtual int RunSaveDialog(void *request) = 0;
    // The open dialog (CQvFlOpenDlg) on a caller's request record, browsing
    // from and updating `location`. IDOK when the user confirmed a file.
    virtual int RunOpenDialog(void *request, CQvFlFileMng::Location &location) = 0;
};
