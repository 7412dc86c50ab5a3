/*
 * Lets the user pick the counter the chart plots and its lane. InitControls links the chart item
 * to the parameter itself, but the lane to FLaneNoParam, an owned copy refilled with the lanes in
 * use. StoreValues saves the links first, then carries the lane from the copy to the real
 * parameter. The links have to be cleared before the copy is replaced or destroyed, as one of them
 * refers to it.
 */
#include "noframe/ui/DlgCounterSetting.h"

#include "noframe/engine/ParamsNoframe.h"
#include "noframe/ui/DialogLayout.h"

#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/ChartLane.h"

namespace noframe
{

using framework::TListParameter;
using framework::ui::btSelect;

namespace
{
constexpr int kClientWidth = 577;
constexpr int kClientHeight = 165;
} // namespace

std::unique_ptr<framework::IFormDialog> CounterSettingDialog(framework::TForm_App &owner)
{
    return dialog::OpenSettingDialog<TForm_CounterSetting>(owner);
}

TForm_CounterSetting::TForm_CounterSetting(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

TForm_CounterSetting::~TForm_CounterSetting()
{
    // The links go before the copy they show.
    ParamLinks().Clear();
    FLaneNoParam.reset();
}

void TForm_CounterSetting::FormCreate()
{
    setObjectName(QStringLiteral("Form_CounterSetting"));
    setWindowTitle(QStringLiteral("Counter"));
    dialog::NewLabel(this, "LblChartItem", QStringLiteral("Chart Item"), {16, 16, 100, 35});
    FBtnChartItem = dialog::NewStyledButton(this, "BtnChartItem", QString(), {124, 16, 220, 35}, btSelect);
    FBtnChartLane = dialog::NewStyledButton(this, "BtnChartLane", QString(), {352, 16, 105, 35}, btSelect);
    setFixedSize(kClientWidth, kClientHeight);
    PlaceCommandButtons(*this, kClientWidth);
}

void TForm_CounterSetting::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // The handler stays off until the links are rebuilt and shown, so UpdateChartLaneButton cannot
    // run on a half-built set.
    links.SetOnChange({});
    links.Clear();
    FLaneNoParam.reset();

    links.AddLink(dialog::RequireParam(params, ID_CHART_ITEM), *FBtnChartItem);
    auto &lane = dynamic_cast<TListParameter &>(dialog::RequireParam(params, ID_CHART_ITEM_LANE));
    // FillLaneItems refills the item list, so it is given a clone and the list of the real
    // parameter stays as it is.
    std::unique_ptr<framework::TParameter> copy = lane.Clone();
    FLaneNoParam.reset(dynamic_cast<TListParameter *>(copy.release()));
    if (const auto *select = dynamic_cast<const TListParameter *>(params.FindFromID(ID_LANE_SELECT))) {
        FillLaneItems(*FLaneNoParam, StartupMode(), select->SelectedValue());
        // The chosen lane by its value; the first lane when it is not in use.
        const int index = FLaneNoParam->IndexOfValue(lane.SelectedValue());
        // An empty list has no index to select; StoreValues makes the same test and then leaves
        // the parameter alone.
        if (FLaneNoParam->ListCount() > 0)
            FLaneNoParam->SetSelectedIndex(index >= 0 ? index : 0);
    }
    links.AddLink(*FLaneNoParam, *FBtnChartLane);
    links.ShowValues();
    links.SetOnChange([this](framework::ui::TParamLink &link) {
        if (link.ID() == ID_CHART_ITEM)
            UpdateChartLaneButton();
    });
    UpdateChartLaneButton();
}

void TForm_CounterSetting::UpdateChartLaneButton()
{
    NoframeChannel *channel = OwnerNoframe(*this);
    // The chart item is asked of the links, not of Parameters(), so the button follows the choice
    // on screen before it is stored.
    framework::ui::UpdateChartLaneButton(*FBtnChartLane,
                                         channel != nullptr ? &channel->NoframeData() : nullptr,
                                         static_cast<std::int32_t>(ParamLinks().GetIntValue(ID_CHART_ITEM)));
}

bool TForm_CounterSetting::StoreValues()
{
    ParamLinks().SaveValues();
    if (FLaneNoParam != nullptr && FLaneNoParam->ListCount() > 0) {
        auto &lane = dynamic_cast<TListParameter &>(dialog::RequireParam(*Parameters(), ID_CHART_ITEM_LANE));
        // Carried over by value, because an index in the refilled copy need not match the one in
        // the full list.
        lane.SelectValue(FLaneNoParam->SelectedValue());
    }
    return true;
}

} // namespace noframe
