/*
 * Asks for the maintenance password and tells the caller only whether it was right. Ok() passes
 * the typed text to CheckMaintenancePassword() and acts on its three answers; accepted_ becomes
 * true for Right alone. The constructor opens the on-screen keyboard as its last step. Other forms
 * come in through AskMaintenancePassword(), which uses a replacement runner if one is set and this
 * dialog otherwise.
 */
#include "FrmPasswd.h"

#include "MaintenancePassword.h"
#include "OnScreenKeyboard.h"
#include "SetupServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace delvoran
{

// An empty settingsFile selects kSetupSettingsFile.
FrmPasswd::FrmPasswd(QWidget *parent, std::string settingsFile)
    : QDialog(parent), settingsFile_(settingsFile.empty() ? kSetupSettingsFile : std::move(settingsFile))
{
    setObjectName("frmPasswd");
    setWindowTitle("Password");
    auto *label = new QLabel("Password", this);
    entry_ = new QLineEdit(this);
    entry_->setObjectName("TextPassword");
    entry_->setEchoMode(QLineEdit::Password);
    entry_->setStyleSheet("lineedit-password-character: 42;"); // "*"
    notice_ = new QLabel(this);
    notice_->setObjectName("LabelNotice");
    notice_->setWordWrap(true);
    // Looked up on opening, so the user learns that no password is set before trying one.
    if (!StoredPasswordHash(settingsFile_))
        notice_->setText(kNoPasswordText);
    // An empty notice is hidden so that it takes no room in the layout.
    notice_->setVisible(!notice_->text().isEmpty());
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("OKButton");
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("CancelButton");
    connect(ok, &QPushButton::clicked, this, &FrmPasswd::Ok);
    connect(entry_, &QLineEdit::returnPressed, this, &FrmPasswd::Ok);
    connect(cancel, &QPushButton::clicked, this, &FrmPasswd::Cancel);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(entry_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(notice_);
    layout->addLayout(buttons);

    OpenOnScreenKeyboard();
}

QString FrmPasswd::Notice() const
{
    return notice_->text();
}

void FrmPasswd::Ok()
{
    const std::string typed = entry_->text().toStdString();
    switch (CheckMaintenancePassword(typed, settingsFile_)) {
    case PasswordCheck::Right:
        accepted_ = true;
        CloseOnScreenKeyboard();
        accept();
        return;
    case PasswordCheck::Wrong:
        ShowErrorDialog("0x00040", "Wrong Password.");
        break;
    case PasswordCheck::NotSet:
        notice_->setText(kNoPasswordText);
        notice_->setVisible(true);
        break;
    }
    // Reached after Wrong and NotSet only, as Right has returned. The dialog stays open with an
    // empty entry, ready for another try.
    accepted_ = false;
    entry_->clear();
    entry_->setFocus();
}

void FrmPasswd::Cancel()
{
    CloseOnScreenKeyboard();
    reject();
}

namespace
{
// A local static is built on first use, so the order in which other globals are set up does not
// matter.
PasswordRunner &Runner()
{
    static PasswordRunner runner;
    return runner;
}
} // namespace

// After the swap `runner` holds the previous one, which the caller can keep and put back later.
PasswordRunner SetPasswordRunner(PasswordRunner runner)
{
    std::swap(Runner(), runner);
    return runner;
}

bool AskMaintenancePassword(QWidget *parent)
{
    if (Runner())
        return Runner()(parent);
    FrmPasswd dialog(parent);
    dialog.exec();
    return dialog.Accepted();
}

} // namespace delvoran
