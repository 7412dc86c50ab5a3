// The module frame: the parent of every plug-in channel window, painted
// black where no channel window covers it, never erased first (the channel
// windows cover it; erasing would make them flicker).
#pragma once

#include "port/handles.h"

#include <QDialog>

class CQvAppModuleFrame : public QDialog
{
  public:
    explicit CQvAppModuleFrame(QWidget *parent = nullptr);
    ~CQvAppModuleFrame() override;

    HWND WindowHandle() const { return m_window; }
    // How often the frame painted (for the tests of the black strips).
    int PaintCount() const { return m_paints; }

    void accept() override {}
    void reject() override {}

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    HWND m_window = nullptr;
    int m_paints = 0;
};
