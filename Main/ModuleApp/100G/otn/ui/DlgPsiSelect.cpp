/*
 * Offers one button for each payload type code that has a text, and carries the choice between
 * PsiValue and the Value of the inherited picker around its modal run.
 */
#include "otn/ui/DlgPsiSelect.h"

#include "otn/engine/CalcOTN.h"

namespace otn
{

namespace
{

constexpr int kDlgPsiSelectClientWidth = 1001;
constexpr int kDlgPsiSelectClientHeight = 461;

} // namespace

TForm_PsiSelect::TForm_PsiSelect(QWidget *owner) : TForm_ValueSelect(owner)
{
    setObjectName("Form_PsiSelect");
    setWindowTitle(QStringLiteral("PSI[0]"));
    resize(kDlgPsiSelectClientWidth, kDlgPsiSelectClientHeight);
    ItemName = "PSI[0]";
    MinValue = 0;
    MaxValue = 255;
    ValueFormat = framework::fpHex;
    ValueDigits = 2;
    SingleClick = false;
    ValueText = [](std::int64_t v) {
        std::string text;
        PayloadTypeText(static_cast<std::uint8_t>(v), true, text);
        return text;
    };
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int v = 0; v <= 255; ++v) {
        // The codes for proprietary use are not offered (the keypad takes them).
        if (v >= 0x80 && v <= 0x8F)
            continue;
        std::string text;
        PayloadTypeText(static_cast<std::uint8_t>(v), false, text);
        if (!text.empty())
            AddValue(v, text);
    }
}

int TForm_PsiSelect::ShowModal()
{
    Value = PsiValue;
    const int result = TForm_ValueSelect::ShowModal();
    // After any other result PsiValue keeps what the caller put in, even if Value was changed
    // meanwhile.
    if (result == framework::kModalOk)
        PsiValue = static_cast<std::uint8_t>(Value);
    return result;
}

} // namespace otn
