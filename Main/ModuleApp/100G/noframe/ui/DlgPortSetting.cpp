/*
 * Sets the loopback mode and, where HasLaneSelect allows it for the startup mode, the lane
 * selection. InitControls links the buttons and remembers the lane selection in
 * FCurrentLaneSelect. StoreValues saves the links and compares the result with that value; on a
 * difference it resets the dependent parameters and reports their ids as changed.
 */
#include "noframe/ui/DlgPortSetting.h"

#include "noframe/engine/CalcNoframe.h"
#include "noframe/engine/ParamsNoframe.h"
#include "noframe/ui/DialogLayout.h"

#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <QLabel>

#include <vector>

namespace noframe
{

using framework::ui::btSelect;

namespace
{
constexpr int kDlgPortSettingClientWidth = 378;
constexpr int kDlgPortSettingClientHeight = 166;
constexpr int kButtonLeft = 128;
} // namespace

std::unique_ptr<framework::IFormDialog> PortSettingDialog(framework::TForm_App &owner)
{
    return dialog::OpenSettingDialog<TForm_PortSetting>(owner);
}

TForm_PortSetting::TForm_PortSetting(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

void TForm_PortSetting::FormCreate()
{
    setObjectName(QStringLiteral("Form_PortSetting"));
    setWindowTitle(QStringLiteral("Port"));
    // The labels are as wide as their texts; the buttons stand in one column.
    FLblMode = dialog::NewLabel(this, "LblMode", QStringLiteral("Mode"), {16, 16, 48, 35});
    FBtnMode = dialog::NewStyledButton(this, "BtnMode", QString(), {kButtonLeft, 16, 130, 35}, btSelect);
    FLblLaneSelect =
        dialog::NewLabel(this, "LblLaneSelect", QStringLiteral("Lane Select"), {16, 72, 104, 35});
    FBtnLaneSelect =
        dialog::NewStyledButton(this, "BtnLaneSelect", QString(), {kButtonLeft, 72, 130, 35}, btSelect);
    setFixedSize(kDlgPortSettingClientWidth, kDlgPortSettingClientHeight);
    PlaceCommandButtons(*this, kDlgPortSettingClientWidth);
}

bool TForm_PortSetting::LaneSelectShown() const
{
    return HasLaneSelect(StartupMode());
}

void TForm_PortSetting::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.Clear();
    links.AddLink(dialog::RequireParam(params, ID_LOOPBACK_MODE), *FBtnMode);
    // StoreValues asks the same question, so ID_LANE_SELECT is required just where it was linked
    // here.
    if (LaneSelectShown()) {
        auto &select =
            dynamic_cast<framework::TListParameter &>(dialog::RequireParam(params, ID_LANE_SELECT));
        links.AddLink(select, *FBtnLaneSelect);
        FCurrentLaneSelect = select.SelectedValue();
    } else {
        FBtnLaneSelect->hide();
        FLblLaneSelect->hide();
        // The same gap to its label as the lane selection keeps to its own.
        const int gap = FBtnLaneSelect->x() - (FLblLaneSelect->x() + FLblLaneSelect->width());
        // With the geometry of FormCreate the gap is 128 - (16 + 104) = 8, so the mode button
        // moves from x 128 to 16 + 48 + 8 = 72. A repeated fill gives the same place, as the
        // hidden pair does not move.
        FBtnMode->move(FLblMode->x() + FLblMode->width() + gap, FBtnMode->y());
    }
    links.ShowValues();
}

bool TForm_PortSetting::StoreValues()
{
    framework::TParamMgr &params = *Parameters();
    // Saved before the comparison below, which reads the new selection from the parameter.
    ParamLinks().SaveValues();
    if (!LaneSelectShown())
        return true;
    const auto &select =
        dynamic_cast<const framework::TListParameter &>(dialog::RequireParam(params, ID_LANE_SELECT));
    if (select.SelectedValue() != FCurrentLaneSelect) {
        std::vector<std::uint16_t> ids;
        // Without an owner window the channel is passed as null; the parameters and the startup
        // mode are passed in either case.
        ResetLaneDependents(OwnerForm() != nullptr ? &OwnerForm()->Channel() : nullptr, params, StartupMode(),
                            ids);
        for (std::uint16_t id : ids)
            AddChangedParameter(id, false);
    }
    // Remembered so that another store with the same selection finds no change and does not reset
    // the dependents again.
    FCurrentLaneSelect = select.SelectedValue();
    return true;
}

} // namespace noframe
