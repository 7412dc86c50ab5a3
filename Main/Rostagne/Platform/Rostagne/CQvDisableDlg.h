// The disabling overlay laid over the main window's client area while the
// front panel is locked or the tester is under remote control.
#pragma once

#include <QDialog>

class CQvDisableDlg : public QDialog
{
  public:
    CQvDisableDlg();
    ~CQvDisableDlg() override;
};
