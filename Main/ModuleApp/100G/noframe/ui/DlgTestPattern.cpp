/*
 * Sets the test pattern and its inversion for Tx and Rx. The three buttons are linked straight to
 * their parameters: InitControls shows the values through the links and StoreValues saves them the
 * same way, so the dialog keeps no values of its own. The patterns on offer are adjusted to the
 * lane count before the pattern button is linked.
 */
#include "noframe/ui/DlgTestPattern.h"

#include "noframe/engine/CalcNoframe.h"
#include "noframe/engine/ParamsNoframe.h"
#include "noframe/ui/DialogLayout.h"

#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

namespace noframe
{

using framework::ui::btSelect;
using framework::ui::btToggle;

namespace
{
constexpr int kDlgTestPatternClientWidth = 397;
constexpr int kDlgTestPatternClientHeight = 175;
} // namespace

std::unique_ptr<framework::IFormDialog> TestPatternDialog(framework::TForm_App &owner)
{
    return dialog::OpenSettingDialog<TForm_TestPattern>(owner);
}

TForm_TestPattern::TForm_TestPattern(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

void TForm_TestPattern::FormCreate()
{
    setObjectName(QStringLiteral("Form_TestPattern"));
    setWindowTitle(QStringLiteral("Test Pattern"));
    dialog::NewLabel(this, "LblTestPattern", QStringLiteral("Test Pattern"), {16, 16, 112, 35});
    FBtnTestPattern =
        dialog::NewStyledButton(this, "BtnTestPattern", QString(), {136, 16, 140, 35}, btSelect);
    dialog::NewLabel(this, "LblPrbsInvert", QStringLiteral("PRBS Invert"), {16, 72, 112, 24});
    dialog::NewLabel(this, "LblInvertTx", QStringLiteral("Tx"), {32, 104, 28, 35});
    FBtnInvertTx = dialog::NewStyledButton(this, "BtnInvertTx", QString(), {64, 104, 81, 35}, btToggle);
    dialog::NewLabel(this, "LblInvertRx", QStringLiteral("Rx"), {163, 104, 28, 35});
    FBtnInvertRx = dialog::NewStyledButton(this, "BtnInvertRx", QString(), {195, 104, 81, 35}, btToggle);
    setFixedSize(kDlgTestPatternClientWidth, kDlgTestPatternClientHeight);
    PlaceCommandButtons(*this, kDlgTestPatternClientWidth);
}

void TForm_TestPattern::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    // The limit includes 10: a selection of 10 lanes passes true, one of 20 passes false. It is
    // set before ShowValues, so the button shows the pattern as it stands after the adjustment.
    // Without a lane selection parameter the call is skipped and the pattern list stays as it was.
    if (const auto *select =
            dynamic_cast<const framework::TListParameter *>(params.FindFromID(ID_LANE_SELECT)))
        EnableSquareWave(
            params, GetSelectedLaneCount(StartupMode(), static_cast<int>(select->SelectedValue())) <= 10);
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // Links of an earlier fill go first, so that a repeated fill does not link a button twice.
    links.Clear();
    links.AddLink(dialog::RequireParam(params, ID_TEST_PATTERN), *FBtnTestPattern);
    links.AddLink(dialog::RequireParam(params, ID_PRBS_INVERT_TX), *FBtnInvertTx);
    links.AddLink(dialog::RequireParam(params, ID_PRBS_INVERT_RX), *FBtnInvertRx);
    links.ShowValues();
}

bool TForm_TestPattern::StoreValues()
{
    ParamLinks().SaveValues();
    return true;
}

} // namespace noframe
