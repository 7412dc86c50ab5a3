// The manager's dialogs that the file sub-manager runs: the selection window
// (AmIfShowSelectWindow), the file-name input window (CQvFlFileNameInputDlg,
// dialog 4027), the file-name list window (CQvFlFileNameSelectDlg, dialog
// 4028), the progress window (CQvFlProgressDlg, dialog 4074) and the save
// and open dialogs for plug-ins (CQvFlSaveDlg, CQvFlOpenDlg). The windows
// themselves belong to the manager's user interface; the sub-manager sees
// them only through this interface (tests put scripted doubles).
#pragma once

#include "CQvFlFileMng.h"
#include "CQvFlFiler.h"

#include "port/handles.h"
#include "port/msgbox.h"

#include <cstdint>
#include <memory>
#include <string>

// The request of the selection window, fields in order. The layout values
// (15, 768) belong to the window.
typedef struct QVFLSELECTREQUEST {
    int32_t nInitialSelection;    // 0
    const char *lpszTitle;        // "Save", "Open", "Save ALL", ...
    const char *const *lpszItems; // the item texts
    int32_t nItemCount;           //
    int32_t reserved1[4];         // 0
    int32_t nColumnCount;         // 4 for targets, 1 for data types
    int32_t nLayout1;             // 15
    int32_t reserved2[2];         // 0
    int32_t nLayout2;             // 768
} QVFLSELECTREQUEST;

// The modeless progress window; it goes away with the object.
class IQvFlProgress
{
  public:
    virtual ~IQvFlProgress() = default;
    // Range 0..count; the bar shows only for 2 or more.
    virtual void SetRange(int32_t count) = 0;
    // Moves the bar and repaints.
    virtual void SetPos(int32_t position) = 0;
    virtual void Hide() = 0;
};

class IQvFlDialogs
{
  public:
    virtual ~IQvFlDialogs() = default;
    // Until a window is there, each answers as cancelled (no progress window).

    // The selection window. 0 without showing anything (no items, more than
    // 50 items, more than 5 columns or more than 10 items a column) and when
    // the user cancels; non-zero when an item was chosen, its index (0 =
    // first) in *chosen.
    virtual int32_t ShowSelectWindow(const QVFLSELECTREQUEST &request, int32_t *chosen)
    {
        (void)request, (void)chosen;
        return 0;
    }

    // CQvFlFileNameInputDlg: title, folder text and the name preset with the
    // default. IDOK with the edited name (without folder) in `name`.
    virtual int RunFileNameInput(const std::string &title, const std::string &folder, std::string &name)
    {
        (void)title, (void)folder, (void)name;
        return IDCANCEL;
    }

    // CQvFlFileNameSelectDlg: lists the folder's files with the extension.
    // IDOK with the chosen name (without folder) in `name`.
    virtual int RunFileNameSelect(const std::string &title, const std::string &folder,
                                  const std::string &extension, std::string &name)
    {
        (void)title, (void)folder, (void)extension, (void)name;
        return IDCANCEL;
    }

    // CQvFlProgressDlg, owned by `owner`.
    virtual std::unique_ptr<IQvFlProgress> CreateProgress(HWND owner)
    {
        (void)owner;
        return nullptr;
    }

    // The save dialog (CQvFlSaveDlg) on a caller's request record, without
    // owner; it browses from and updates the remembered location. IDOK when
    // the user confirmed a file.
    virtual int RunSaveDialog(void *request) = 0;
    // The open dialog (CQvFlOpenDlg) on a caller's request record, browsing
    // from and updating `location`. IDOK when the user confirmed a file.
    virtual int RunOpenDialog(void *request, CQvFlFileMng::Location &location) = 0;
};
