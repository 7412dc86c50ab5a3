/*
 * Builds small fact dialogs in steps whose order matters: QvSetUpFactDialog fixes the size first,
 * because QvFactOkButton places its button from the dialog's current width and height.
 */
#include "QvFactDialog.h"

#include "CQvButtons.h"
#include "CQvDialog.h"

#include <QApplication>
#include <QLabel>

namespace
{

constexpr QSize kOkTouchSize(105, 35);
constexpr QSize kOkTemplateSize(80, 26);
constexpr int kOkBottomMargin = 12;

} // namespace

void QvSetUpFactDialog(CQvDialog &dialog, QSize size)
{
    // Red goes in the low byte, so a face of (1, 2, 3) is stored as 0x030201.
    const QColor face = QApplication::palette().color(QPalette::Button);
    dialog.BackColor1 = dialog.BackColor2 =
        static_cast<uint32_t>(face.red() | (face.green() << 8) | (face.blue() << 16));
    dialog.setFont(QFont(QStringLiteral("Arial"), 10));
    dialog.SetFrameStyle(QVGD_TITLE | QVGD_BORDER);
    dialog.resize(size);
}

QLabel *QvFactText(const QString &text, const QRect &place, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

CQvPanelButton *QvFactOkButton(CQvDialog &dialog)
{
    auto *ok = new CQvPanelButton(0, &dialog);
    ok->setObjectName(QStringLiteral("1"));
    ok->setText(QStringLiteral("OK"));
    // The corner is worked out for 105 by 35, not 80 by 26: in a dialog 305 wide x is 100, and the
    // later growth leaves 100 on each side.
    ok->setGeometry(QRect(QPoint((dialog.width() - kOkTouchSize.width()) / 2,
                                 dialog.height() - kOkBottomMargin - kOkTouchSize.height()),
                          kOkTemplateSize));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    return ok;
}

void QvSizeFactOkButton(CQvPanelButton &ok)
{
    ok.resize(kOkTouchSize);
}
