/*
 * Provides a settings dialog for PTI, UPI and CSF replacement, and the picker it opens for the
 * UPI. PTI and CSF replacement are edited through parameter links, while the UPI is held in
 * FUpiValue until StoreValues writes it. BtnUPIClick hands the edited PTI and the UPI to a picker
 * on the stack and takes the UPI back only after OK. The picker builds its buttons in ShowModal
 * from PtiValue, so both values must be set before that call.
 */
#include "otn/ui/DlgGfpT.h"

#include "otn/app/OtnParams.h"
#include "otn/engine/CalcOTN.h"

#include "framework/ParamKinds.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/FormInterfaces.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/SettingDialogSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

namespace otn
{

namespace
{
namespace dialog = framework::ui::dialog;

// The value grid of the picker: two columns of a button and its name.
constexpr int kDlgGfpTValueLeft = 16;
constexpr int kValueTop = 64;
constexpr int kDlgGfpTValueWidth = 120;
constexpr int kValueHeight = 35;
constexpr int kDlgGfpTColumnWidth = 460;
constexpr int kRowPitch = 41;
constexpr int kDlgGfpTLabelOffset = 128;
constexpr int kLabelWidth = 320;

std::string UpiName(int pti, int upi, bool placeholder)
{
    // BuildValues passes false for placeholder and takes an empty result to mean that the UPI has
    // no name under this PTI. The display texts pass true.
    std::string text;
    GfpUpiText(static_cast<std::uint8_t>(pti), static_cast<std::uint8_t>(upi), placeholder, text);
    return text;
}
} // namespace

std::string UpiBinaryText(int upi)
{
    std::string text;
    // Goes from the highest bit down and puts the space after bit 4, so 27 gives "0001 1011". Bits
    // above 7 are ignored.
    for (int bit = 7; bit >= 0; --bit) {
        text += (upi >> bit & 1) != 0 ? '1' : '0';
        if (bit == 4)
            text += ' ';
    }
    return text;
}

// --- TForm_GfpTSetting ----------------------------------------------------------------

TForm_GfpTSetting::TForm_GfpTSetting(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

void TForm_GfpTSetting::FormCreate()
{
    setObjectName(QStringLiteral("Form_GfpTSetting"));
    setWindowTitle(QStringLiteral("GFP-T"));
    setFixedSize(823, 284);
    const int left = 16, value = 230;
    dialog::NewLabel(this, "LblPTI", QStringLiteral("PTI"), {left, 16, 200, 35});
    FBtnPti =
        dialog::NewStyledButton(this, "BtnPti", QString(), {value, 16, 300, 35}, framework::ui::btSelect);
    dialog::NewLabel(this, "LblUPI", QStringLiteral("UPI"), {left, 60, 200, 35});
    FBtnUPI =
        dialog::NewStyledButton(this, "BtnUPI", QString(), {value, 60, 120, 35}, framework::ui::btSelect);
    FTxtUPI = dialog::NewLabel(this, "TxtUPI", QString(), {value + 128, 60, 230, 48});
    FTxtUPI->setWordWrap(true);
    dialog::NewLabel(this, "LblPresync", QStringLiteral("cHEC Presync Times"), {left, 114, 200, 30});
    FTxtPresync = dialog::NewLabel(this, "TxtPresync", QStringLiteral("1"), {value, 114, 100, 30});
    dialog::NewLabel(this, "LblCsfRecovery", QStringLiteral("CSF Recovery"), {left, 150, 200, 30});
    FTxtCsfRecovery = dialog::NewLabel(this, "TxtCsfRecovery", QStringLiteral("3"), {value, 150, 100, 30});
    dialog::NewLabel(this, "LblCsfReplacement", QStringLiteral("CSF Replacement"), {left, 190, 200, 35});
    FBtnCsfReplacement = dialog::NewStyledButton(this, "BtnCsfReplacement", QString(), {value, 190, 300, 35},
                                                 framework::ui::btSelect);
    // Only the UPI button is connected by hand; the PTI and CSF buttons are bound to their
    // parameters in InitControls.
    connect(FBtnUPI, &framework::ui::TQvPanelButton::clicked, this, [this] { BtnUPIClick(); });
}

void TForm_GfpTSetting::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // Drops earlier links first, so that running this again does not bind the buttons twice.
    links.Clear();
    links.AddLink(dialog::RequireParam(params, ID_GFP_PTI), *FBtnPti);
    links.AddLink(dialog::RequireParam(params, ID_CSF_REPLACEMENT), *FBtnCsfReplacement);
    links.ShowValues();
    // The same UPI can have another name under another PTI, so a PTI change redraws the text. The
    // UPI value itself is kept.
    links.SetOnChange([this](framework::ui::TParamLink &link) {
        if (link.Parameter().ID() == ID_GFP_PTI)
            UpdateUpi();
    });
    // The UPI has no link, so it is copied by hand. Clamping happens in 64 bits before the cast:
    // 300 becomes 255 instead of being cut to its low bits later.
    FUpiValue = static_cast<int>(std::clamp<std::int64_t>(params.GetIntValue(ID_GFP_UPI, 0), 0, 255));
    UpdateUpi();
}

int TForm_GfpTSetting::EditedPti() const
{
    // Reads the link and not the stored parameter, so the UPI name and the picker follow a PTI
    // that has not been saved yet.
    return static_cast<int>(ParamLinks().GetIntValue(ID_GFP_PTI));
}

void TForm_GfpTSetting::UpdateUpi()
{
    FBtnUPI->setText(QString::fromStdString(UpiBinaryText(FUpiValue)));
    FTxtUPI->setText(QString::fromStdString(UpiName(EditedPti(), FUpiValue, true)));
}

void TForm_GfpTSetting::BtnUPIClick()
{
    TForm_UpiSelect picker(this);
    picker.PtiValue = EditedPti();
    picker.UpiValue = FUpiValue;
    // The picker changes its own UpiValue on each value click, even if it is cancelled afterwards.
    // Returning here keeps FUpiValue as it was.
    if (picker.ShowModal() != framework::kModalOk)
        return;
    FUpiValue = std::clamp(picker.UpiValue, 0, 255);
    UpdateUpi();
}

bool TForm_GfpTSetting::StoreValues()
{
    // Saves the linked PTI and CSF replacement. The UPI is not among the links and needs its own
    // write below.
    ParamLinks().SaveValues();
    dialog::RequireParam(*Parameters(), ID_GFP_UPI);
    Parameters()->SetIntValue(ID_GFP_UPI, FUpiValue);
    return true;
}

// --- TForm_UpiSelect ------------------------------------------------------------------

TForm_UpiSelect::TForm_UpiSelect(QWidget *owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

void TForm_UpiSelect::FormCreate()
{
    setObjectName(QStringLiteral("Form_UpiSelect"));
    setWindowTitle(QStringLiteral("UPI Select"));
    // The base fixes its own size: the picker fixes its own in turn.
    setFixedSize(1047, 615);
    CmdApply()->hide();
    // Only x changes, which puts the buttons in a column at the right edge. BuildValues later
    // derives the width of that column from the x of OK.
    CmdOK()->move(946, CmdOK()->y());
    CmdApply()->move(946, CmdApply()->y());
    CmdCancel()->move(946, CmdCancel()->y());
    dialog::NewLabel(this, "LblHex", QStringLiteral("Hex"), {kDlgGfpTValueLeft, 16, 50, 30});
    FEditHex = dialog::NewEdit(this, "EditHex", {70, 16, 60, 30});
    // The field takes no typing. The event filter opens the keypad instead, which limits the input
    // to 0 to 255.
    FEditHex->setReadOnly(true);
    FEditHex->installEventFilter(this);
    FTxtMnemonic = dialog::NewLabel(this, "TxtMnemonic", QString(), {140, 16, 700, 30});
    FPlaceholder = new QWidget(this);
    FPlaceholder->setObjectName(QStringLiteral("placeholder"));
    FPlaceholder->setGeometry(kDlgGfpTValueLeft, kValueTop, 2 * kDlgGfpTColumnWidth, kRowPitch);
    FPlaceholder->lower();
    // This button and its label are the first cell of the grid and the pattern for the rest:
    // BuildValues copies their geometry and fonts.
    FBtnValue = dialog::NewButton(this, "BtnValue", QString(),
                                  {kDlgGfpTValueLeft, kValueTop, kDlgGfpTValueWidth, kValueHeight});
    FLblButtonValue =
        dialog::NewLabel(this, "LblButtonValue", QString(),
                         {kDlgGfpTValueLeft + kDlgGfpTLabelOffset, kValueTop, kLabelWidth, kValueHeight});
    FLblButtonValue->setWordWrap(true);
}

void TForm_UpiSelect::BuildValues()
{
    // Starts at 1 because entry 0 is the button and label made in FormCreate, which are reused and
    // must not be deleted. On the first run the list is empty and nothing is deleted.
    for (std::size_t i = 1; i < FValueButtons.size(); ++i) {
        delete FValueButtons[i];
        delete FValueLabels[i];
    }
    FValueButtons.clear();
    FValueLabels.clear();
    int item = 0;
    for (int v = 0; v <= 255; ++v) {
        const std::string name = UpiName(PtiValue, v, false);
        // Values without a name get no button and can only be entered through the keypad.
        if (name.empty())
            continue;
        framework::ui::TQvPanelButton *button = FBtnValue;
        QLabel *label = FLblButtonValue;
        if (item > 0) {
            button = dialog::NewButton(this, "BtnValue", QString(), FBtnValue->geometry());
            button->setFont(FBtnValue->font());
            label = dialog::NewLabel(this, "LblButtonValue", QString(), FLblButtonValue->geometry());
            label->setFont(FLblButtonValue->font());
            label->setAlignment(FLblButtonValue->alignment());
            label->setWordWrap(FLblButtonValue->wordWrap());
        }
        // Fills row by row, two cells to a row. Item 3 lands at x = 16 + 460 = 476 and y = 64 + 41
        // = 105.
        const int x = kDlgGfpTValueLeft + (item % 2) * kDlgGfpTColumnWidth;
        const int y = kValueTop + (item / 2) * kRowPitch;
        button->move(x, y);
        button->setText(QString::fromStdString(UpiBinaryText(v)));
        button->setProperty("Tag", v);
        // The reused first button may still carry the handler of an earlier build, which would set
        // its old value as well.
        QObject::disconnect(button, &framework::ui::TQvPanelButton::clicked, this, nullptr);
        // A click only selects and redraws the top line; the dialog stays open until OK or Cancel.
        connect(button, &framework::ui::TQvPanelButton::clicked, this, [this, v] {
            UpiValue = v;
            UpdateTopLine();
        });
        label->move(x + kDlgGfpTLabelOffset, y);
        label->setText(QString::fromStdString(name));
        // Shown explicitly, as a build without names hides the first button and label.
        button->show();
        label->show();
        FValueButtons.push_back(button);
        FValueLabels.push_back(label);
        ++item;
    }
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int width = 1047;
    // QRect::bottom() and right() give the last pixel inside the rectangle, hence the + 1 here and
    // below.
    int bottom = CmdCancel()->geometry().bottom() + 1;
    if (item == 0) {
        FBtnValue->hide();
        FLblButtonValue->hide();
        // With no named value the form shrinks to the top line plus the button column. The column
        // is 1047 - 946 = 101 wide, so with a scroll bar extent of 16 the width is 840 + 101 + 16
        // = 957 and the buttons move to x = 856.
        const int column = width - CmdOK()->x();
        width = FTxtMnemonic->geometry().right() + 1 + column + scroll;
        for (framework::ui::TQvPanelButton *b : {CmdOK(), CmdApply(), CmdCancel()})
            b->move(width - column, b->y());
    } else {
        bottom = FValueButtons.back()->geometry().bottom() + 1;
    }
    setFixedSize(width, bottom + scroll);
}

void TForm_UpiSelect::UpdateTopLine()
{
    // Two hexadecimal digits of the low byte, so 6 shows as "06".
    FEditHex->setText(QString::asprintf("%02X", static_cast<unsigned>(UpiValue & 0xFF)));
    FTxtMnemonic->setText(
        QString::fromStdString(UpiBinaryText(UpiValue) + " - " + UpiName(PtiValue, UpiValue, true)));
}

int TForm_UpiSelect::ShowModal()
{
    // UpiValue is a public field the caller may set to anything, so it is brought into 0 to 255
    // before it is shown or edited.
    UpiValue = std::clamp(UpiValue, 0, 255);
    BuildValues();
    UpdateTopLine();
    return TForm_DialogBase::ShowModal();
}

void TForm_UpiSelect::EditHexClick()
{
    // A temporary parameter that gives the keypad its name, range and hexadecimal format. Only
    // UpiValue takes the result, and leaving the keypad without accepting changes nothing.
    framework::TIntParameter param(0, "UPI", 0, 0, 255, framework::fpHex, 1, 0);
    param.SetValue(UpiValue);
    std::int64_t value = UpiValue;
    if (!framework::ui::EditIntParameter(this, param, value))
        return;
    UpiValue = static_cast<int>(std::clamp<std::int64_t>(value, 0, 255));
    UpdateTopLine();
}

bool TForm_UpiSelect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FEditHex && dialog::OpensEditor(*FEditHex, *event)) {
        EditHexClick();
        // A key press that opened the keypad is consumed, so the field does not handle it too.
        // Other events go on to the field.
        return event->type() == QEvent::KeyPress;
    }
    return TForm_DialogBase::eventFilter(watched, event);
}

} // namespace otn
