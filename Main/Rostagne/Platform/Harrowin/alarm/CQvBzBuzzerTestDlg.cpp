/*
 * Shows the buzzer's tone messages as text in a small parentless dialog. A posted message reaches
 * WindowProc, which passes its two parameters on to rewrite the label, so the label is changed
 * while the message is handled and not by the thread that posted it.
 */
#include "CQvBzBuzzerTestDlg.h"

#include "CQvButtons.h"
#include "CQvCtCtrlBase.h"

#include <QApplication>

namespace
{

// 137 x 58 dialog units of "Arial" 8.
constexpr QSize kBuzzerTestDialogSize(206, 94);

} // namespace

CQvBzBuzzerTestDlg::CQvBzBuzzerTestDlg() : CQvDialog(kTemplateId, nullptr)
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Packs red in the lowest byte: 212, 208, 200 becomes 0x00C8D0D4.
    BackColor1 = BackColor2 = static_cast<uint32_t>(face.red() | (face.green() << 8) | (face.blue() << 16));
    setObjectName(QStringLiteral("BuzzerTest"));
    setFont(QFont(QStringLiteral("Arial"), 8));
    SetFrameStyle(QVGD_TITLE | QVGD_BORDER);
    SetTitle(QStringLiteral("BuzzerTest"));
    // This text stays until the first tone message replaces it.
    m_text = new QLabel(QStringLiteral("BEEP"), this);
    m_text->setObjectName(QString::number(kTextId));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setGeometry(10, 28, 186, 24);
    auto *close = new CQvButton(this);
    close->setText(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("Close"));
    close->setGeometry(63, 60, 80, 26);
    m_close = close;
    // Goes to the overridden reject, which hides the dialog, so it can be shown again and still
    // takes messages.
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    resize(kBuzzerTestDialogSize);
}

void CQvBzBuzzerTestDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    UseFocusList = 1;
    FocusList = {m_close};
}

LRESULT CQvBzBuzzerTestDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_BZ_TEST_TONE) {
        OnToneMessage(wParam, lParam);
        return 0;
    }
    return CQvDialog::WindowProc(message, wParam, lParam);
}

void CQvBzBuzzerTestDlg::OnToneMessage(WPARAM on, LPARAM frequency)
{
    m_text->setText(on != 0 ? QStringLiteral("On - %1 Hz").arg(static_cast<long long>(frequency))
                            : QStringLiteral("Off"));
}
