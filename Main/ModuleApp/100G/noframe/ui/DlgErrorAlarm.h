// The "Error/Alarm" dialog (button 11, group 11): single bit errors, on
// the lanes chosen with one toggle button per lane in use (five a row);
// the type and timing are fixed texts. The dialog grows to fit the lanes.
#pragma once

#include "framework/ui/AppSettingDialog.h"

#include <memory>
#include <vector>

namespace framework
{
class TLaneNoParameter;
} // namespace framework

namespace noframe
{

class TForm_ErrorAlarm : public framework::TForm_DialogBase
{
  public:
    explicit TForm_ErrorAlarm(framework::TForm_App &owner);

    int LaneCount() const { return FLaneCount; }
    // The lane buttons of the last fill, element 0 being BtnLane0.
    const std::vector<framework::ui::TQvPanelButton *> &LaneButtons() const { return FLaneNoButtons; }
    framework::ui::TQvPanelButton *BtnAllLanesOn() const { return FBtnAllLanesOn; }
    framework::ui::TQvPanelButton *BtnAllLanesOff() const { return FBtnAllLanesOff; }

    // Every lane button on or off; nothing is applied.
    void BtnAllLanesOnClick();
    void BtnAllLanesOffClick();

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    // The lane buttons of FLaneCount lanes; those of an earlier fill go.
    void BuildLaneButtons();

    int FLaneCount = 0;
    framework::TLaneNoParameter *FLaneNoParam = nullptr;
    std::vector<framework::ui::TQvPanelButton *> FLaneNoButtons;
    framework::ui::TQvPanelButton *FBtnLane0 = nullptr;
    framework::ui::TQvPanelButton *FBtnAllLanesOn = nullptr;
    framework::ui::TQvPanelButton *FBtnAllLanesOff = nullptr;
};

std::unique_ptr<framework::IFormDialog> ErrorAlarmDialog(framework::TForm_App &owner);

} // namespace noframe
