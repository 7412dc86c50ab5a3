// The base of the dialogs that live inside the main window as child
// windows (function strip, short-cut bar, system menu): a manager dialog
// with the child dialogs' event hub as its second base.
#pragma once

#include "CQvCtDialogBase.h"
#include "CQvDialog.h"

class CQvChildDialog : public CQvDialog, public CQvCtDialogBase
{
  public:
    CQvChildDialog(uint32_t templateId, QWidget *parent);
    ~CQvChildDialog() override;

    // 1 when the window exists and is visible, else 0.
    int32_t IsShown() const override;

    void setVisible(bool visible) override;

  protected:
    void OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // WM_SHOWWINDOW: on a show, the group's controls refresh and the
    // visible nested dialogs and tab pages are told as well.
    virtual void OnShowWindow(bool show, LPARAM status);
};
