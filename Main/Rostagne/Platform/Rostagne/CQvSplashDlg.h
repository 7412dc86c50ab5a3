// The splash window shown while the main window starts.
#pragma once

#include <QWidget>

class CQvSplashDlg : public QWidget
{
  public:
    explicit CQvSplashDlg(QWidget *parent);
    ~CQvSplashDlg() override;
};
