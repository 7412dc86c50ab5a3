/*
 * Builds the empty sheet and the caption-only dialog, and wraps each in a class function that
 * captures the caption by value and creates the object when called with its window. Without a
 * QApplication the sheet still exists but has no widget, while the dialog function returns null.
 */
#include "ui/FrmPlaceholders.h"

#include "framework/ui/AppSettingDialog.h"
#include "framework/ui/FormApp.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace ethernet
{

namespace
{

bool HaveWidgets()
{
    // A QCoreApplication alone fails this cast, and Qt aborts when a QWidget is made without a
    // QApplication.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

// A setting dialog with nothing to set yet: its caption and a Close button.
class TPlaceholderDialog : public framework::TForm_DialogBase
{
  public:
    TPlaceholderDialog(framework::TForm_App &owner, const std::string &caption) : TForm_DialogBase(owner)
    {
        setWindowTitle(QString::fromStdString(caption));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QString::fromStdString(caption), this));
    }
};

} // namespace

TPlaceholderSheet::TPlaceholderSheet(framework::TForm_App &, std::string caption)
    : FCaption(std::move(caption))
{
    if (HaveWidgets()) {
        FLabel = new QLabel(QString::fromStdString(FCaption));
        FLabel->setAlignment(Qt::AlignCenter);
    }
}

TPlaceholderSheet::~TPlaceholderSheet()
{
    // The QPointer turns null if a parent widget has already destroyed the label, so the delete
    // then does nothing.
    delete FLabel.data();
}

QWidget *TPlaceholderSheet::Widget()
{
    return FLabel.data();
}

framework::TResultSheetClass PlaceholderSheetClass(const std::string &caption)
{
    return [caption](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
        return std::make_unique<TPlaceholderSheet>(owner, caption);
    };
}

framework::TDialogClass PlaceholderDialogClass(const std::string &caption)
{
    return [caption](framework::TForm_App &owner) -> std::unique_ptr<framework::IFormDialog> {
        if (!HaveWidgets())
            return nullptr;
        return std::make_unique<TPlaceholderDialog>(owner, caption);
    };
}

} // namespace ethernet
