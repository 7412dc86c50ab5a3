/*
 * Shows an error's code and message in a modal dialog with a single OK button. The constructor
 * turns the ErrorDialogText into two labels, and the text getters read those labels back.
 * PresentErrorDialog() runs the dialog and reports only whether it could be shown.
 */
#include "FrmMessage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace delvoran
{

FrmMessage::FrmMessage(const ErrorDialogText &text, QWidget *parent) : QDialog(parent)
{
    setObjectName("frmMessage");
    setWindowTitle("Error");
    auto *picture = new QLabel(this);
    picture->setObjectName("ErrorPicture");
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    code_ = new QLabel(QString::fromStdString(CodeLine(text)), this);
    code_->setObjectName("LabelCode");
    // The dialog shows the texts with CR LF; a label breaks at LF.
    body_ = new QLabel(QString::fromStdString(delvoran::BodyText(text)), this);
    body_->setObjectName("LabelMessage");
    body_->setWordWrap(true);
    body_->setMinimumWidth(360);
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("OKButton");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->addWidget(code_);
    texts->addWidget(body_);
    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

QString FrmMessage::CodeText() const
{
    return code_->text();
}

// This member hides the namespace function of the same name, so the constructor has to call that
// one as delvoran::BodyText.
QString FrmMessage::BodyText() const
{
    return body_->text();
}

bool PresentErrorDialog(const ErrorDialogText &text, std::string *why)
{
    // Qt cannot create a widget without an application object. The reason goes to `why`, which may
    // be null.
    if (QApplication::instance() == nullptr) {
        if (why != nullptr)
            *why = "no application object";
        return false;
    }
    // With no active window the parent is null and the dialog stands on its own.
    FrmMessage dialog(text, QApplication::activeWindow());
    dialog.exec();
    return true;
}

} // namespace delvoran
