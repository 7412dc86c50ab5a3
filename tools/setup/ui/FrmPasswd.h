// The maintenance password dialog: "Password", an entry that shows "*",
// "OK" (or Enter) and "Cancel". Accepted() is true only after the right
// password; with no password set every entry is refused and the dialog
// says how to set one.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;

namespace delvoran
{

class FrmPasswd : public QDialog
{
    Q_OBJECT
  public:
    // settingsFile: where the hash is kept (a system path).
    explicit FrmPasswd(QWidget *parent = nullptr, std::string settingsFile = {});
    bool Accepted() const { return accepted_; }
    QLineEdit *Entry() const { return entry_; }
    QString Notice() const;

    void Ok();
    void Cancel();

  private:
    std::string settingsFile_;
    QLineEdit *entry_;
    QLabel *notice_;
    bool accepted_ = false;
};

// The password dialog over `parent`; true only after the right password.
// Tests put another runner in place (empty: the dialog).
using PasswordRunner = std::function<bool(QWidget *parent)>;
PasswordRunner SetPasswordRunner(PasswordRunner runner);
bool AskMaintenancePassword(QWidget *parent);

} // namespace delvoran
