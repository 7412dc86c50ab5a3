// The remote-control display: a fixed notice laid over the main window while
// the result display is off. It takes no input; Enter and Esc do nothing.
#pragma once

#include "CQvRmRemoteMng.h"

#include <QDialog>
#include <QLabel>
#include <QString>

#include <memory>

class CQvRemoteControlDisplayDlg : public QDialog
{
  public:
    static constexpr uint32_t kTemplateId = 4024;
    static constexpr int kTextId = 1001;

    explicit CQvRemoteControlDisplayDlg(QWidget *parent);

    QLabel *Text() const { return m_text; }
    const QString &Message() const { return m_message; }

  protected:
    void OnInitDialog();
    void accept() override {}
    void reject() override {}
    void showEvent(QShowEvent *event) override;

  private:
    QLabel *m_text;
    QString m_message;
};

// The remote manager's display over the window above: made hidden with the
// main window as its parent, shown on top without activation.
std::unique_ptr<IQvRmRemoteDisplay> QvRmMakeRemoteDisplay();
