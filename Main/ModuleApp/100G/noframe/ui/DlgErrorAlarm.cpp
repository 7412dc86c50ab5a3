/*
 * Sets the lanes that receive bit errors, with one toggle button for each lane. InitControls works
 * out the lane count, finds the lane-set parameter, has BuildLaneButtons replace the buttons of
 * the last fill, and then checks each button from the parameter. The buttons alone hold the choice
 * until StoreValues writes it back, with no parameter links between them. In FLaneNoButtons the
 * position is the lane number, and both directions rely on that.
 */
#include "noframe/ui/DlgErrorAlarm.h"

#include "noframe/engine/CalcNoframe.h"
#include "noframe/engine/ParamsNoframe.h"
#include "noframe/ui/DialogLayout.h"

#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/RelativeSkew.h"

#include <QFrame>

namespace noframe
{

using framework::ui::btToggle;
using framework::ui::TQvButtonBase;
using framework::ui::TQvPanelButton;

namespace
{
constexpr int kDlgErrorAlarmClientWidth = 702;
constexpr int kDlgErrorAlarmClientHeight = 258;
constexpr int kLaneGap = 16;
} // namespace

std::unique_ptr<framework::IFormDialog> ErrorAlarmDialog(framework::TForm_App &owner)
{
    return dialog::OpenSettingDialog<TForm_ErrorAlarm>(owner);
}

TForm_ErrorAlarm::TForm_ErrorAlarm(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

void TForm_ErrorAlarm::FormCreate()
{
    setObjectName(QStringLiteral("Form_ErrorAlarm"));
    setWindowTitle(QStringLiteral("Error/Alarm"));
    QLabel *heading = dialog::NewLabel(this, "LblError", QStringLiteral("Error"), {16, 8, 200, 24});
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("ShpError"));
    line->setGeometry(16, 34, 560, 2);
    line->setStyleSheet(QStringLiteral("background-color: rgb(128, 128, 128);"));
    dialog::NewLabel(this, "LblType", QStringLiteral("Type"), {32, 44, 76, 30});
    dialog::NewLabel(this, "TxtType", QStringLiteral("Bit Errors"), {112, 44, 200, 30});
    dialog::NewLabel(this, "LblTiming", QStringLiteral("Timing"), {32, 78, 76, 30});
    dialog::NewLabel(this, "TxtTiming", QStringLiteral("Single"), {112, 78, 200, 30});
    dialog::NewLabel(this, "LblLane", QStringLiteral("Lane"), {32, 112, 76, 35});
    FBtnLane0 =
        dialog::NewStyledButton(this, "BtnLane0", QStringLiteral("Lane 0"), {112, 112, 81, 35}, btToggle);
    FBtnAllLanesOn = dialog::NewButton(this, "BtnAllLanesOn", QStringLiteral("All On"), {112, 163, 92, 35});
    FBtnAllLanesOff =
        dialog::NewButton(this, "BtnAllLanesOff", QStringLiteral("All Off"), {220, 163, 92, 35});
    connect(FBtnAllLanesOn, &TQvButtonBase::OnClick, this, [this] { BtnAllLanesOnClick(); });
    connect(FBtnAllLanesOff, &TQvButtonBase::OnClick, this, [this] { BtnAllLanesOffClick(); });
    // The list holds BtnLane0 from the start, so the All On and All Off handlers have a valid list
    // before the first fill, and BuildLaneButtons can delete from element 1 on without touching
    // the button it builds from.
    FLaneNoButtons = {FBtnLane0};
    setFixedSize(kDlgErrorAlarmClientWidth, kDlgErrorAlarmClientHeight);
    PlaceCommandButtons(*this, kDlgErrorAlarmClientWidth);
}

void TForm_ErrorAlarm::BuildLaneButtons()
{
    // The buttons of an earlier fill (all but BtnLane0) go first: a fill with
    // fewer lanes leaves none behind.
    for (std::size_t i = 1; i < FLaneNoButtons.size(); ++i)
        delete FLaneNoButtons[i];
    // Assigning the whole list also drops the pointers deleted just above.
    FLaneNoButtons =
        framework::ui::BuildLaneButtons(*FBtnLane0, FLaneCount, *FBtnAllLanesOn, *FBtnAllLanesOff);
    for (std::size_t i = 0; i < FLaneNoButtons.size(); ++i)
        FLaneNoButtons[i]->setProperty("Tag", static_cast<int>(i));
    // QRect::bottom() is top + height - 1, hence the + 1. With All On at y 163 and 35 high,
    // bottom() is 197 and the dialog becomes 197 + 1 + 16 = 214 high.
    setFixedSize(kDlgErrorAlarmClientWidth, FBtnAllLanesOn->geometry().bottom() + 1 + kLaneGap);
}

void TForm_ErrorAlarm::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    const int mode = StartupMode();
    // With a lane selection among the parameters, the count follows the selected value; without
    // one it is the lane count of the startup mode.
    if (const auto *select =
            dynamic_cast<const framework::TListParameter *>(params.FindFromID(ID_LANE_SELECT)))
        FLaneCount = GetSelectedLaneCount(mode, static_cast<int>(select->SelectedValue()));
    else
        FLaneCount = framework::GetLaneCount(mode);
    // A plain pointer to a parameter held by the manager, kept for StoreValues. A parameter of
    // another kind gives null and ends the fill before a button is deleted or built.
    FLaneNoParam = dynamic_cast<framework::TLaneNoParameter *>(&dialog::RequireParam(params, ID_ERROR_LANE));
    if (FLaneNoParam == nullptr)
        throw framework::EParameterError("Parameter " + std::to_string(ID_ERROR_LANE) + " is not a lane set");
    BuildLaneButtons();
    for (int i = 0; i < FLaneCount; ++i)
        FLaneNoButtons[static_cast<std::size_t>(i)]->SetChecked(FLaneNoParam->LaneSelected(i));
}

bool TForm_ErrorAlarm::StoreValues()
{
    // Null until a fill has succeeded. Lanes past the last button are not written, so they keep
    // the state they had in the parameter.
    if (FLaneNoParam != nullptr)
        for (std::size_t i = 0; i < FLaneNoButtons.size(); ++i)
            FLaneNoParam->SetLaneSelected(static_cast<int>(i), FLaneNoButtons[i]->Checked());
    return true;
}

void TForm_ErrorAlarm::BtnAllLanesOnClick()
{
    framework::ui::SetLaneButtons(FLaneNoButtons, true);
}

void TForm_ErrorAlarm::BtnAllLanesOffClick()
{
    framework::ui::SetLaneButtons(FLaneNoButtons, false);
}

} // namespace noframe
