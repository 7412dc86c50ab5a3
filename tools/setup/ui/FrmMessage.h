// The error dialog: caption "Error", an error picture, "Error Code:" with
// the shown code, and below it the message, a line break and the detail.
#pragma once

#include "SetupServices.h"

#include <QDialog>

class QLabel;

namespace delvoran
{

class FrmMessage : public QDialog
{
    Q_OBJECT
  public:
    explicit FrmMessage(const ErrorDialogText &text, QWidget *parent = nullptr);
    QString CodeText() const;
    QString BodyText() const;

  private:
    QLabel *code_;
    QLabel *body_;
};

// The presenter the program puts in place: the dialog, modal over the
// active window.
bool PresentErrorDialog(const ErrorDialogText &text, std::string *why);

} // namespace delvoran
