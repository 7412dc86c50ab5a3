// The "Counter" dialog (button 9, group 9): the counter the chart plots and
// its lane. The lane button offers the lanes in use (an owned copy of the
// chart-lane parameter refilled by the lane selection) and shows only for a
// counter with a value per lane.
#pragma once

#include "framework/ui/AppSettingDialog.h"

#include <memory>

namespace framework
{
class TListParameter;
} // namespace framework

namespace noframe
{

class TForm_CounterSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_CounterSetting(framework::TForm_App &owner);
    ~TForm_CounterSetting() override;

    framework::ui::TQvPanelButton *BtnChartItem() const { return FBtnChartItem; }
    framework::ui::TQvPanelButton *BtnChartLane() const { return FBtnChartLane; }
    // The lanes the lane button offers; null outside a fill.
    const framework::TListParameter *LaneNoParam() const { return FLaneNoParam.get(); }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void UpdateChartLaneButton();

    std::unique_ptr<framework::TListParameter> FLaneNoParam;
    framework::ui::TQvPanelButton *FBtnChartItem = nullptr;
    framework::ui::TQvPanelButton *FBtnChartLane = nullptr;
};

std::unique_ptr<framework::IFormDialog> CounterSettingDialog(framework::TForm_App &owner);

} // namespace noframe
