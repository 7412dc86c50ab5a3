// The short-cut bar at the top of the main window. For now it keeps the
// state of its system menu pop-up; its buttons come later.
#pragma once

#include <QWidget>

class CQvShortCutDlg : public QWidget
{
  public:
    explicit CQvShortCutDlg(QWidget *parent);
    ~CQvShortCutDlg() override;

    void Initialize();
    void RemoveEventReceiver();
    bool IsSystemMenuVisible() const { return m_systemMenuVisible; }
    void ShowSystemMenu(bool show) { m_systemMenuVisible = show; }

  private:
    bool m_systemMenuVisible = false;
};
