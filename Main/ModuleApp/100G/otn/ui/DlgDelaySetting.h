// "Delay Settings": the delay measurement's mode (single or repeated) and
// the repeat period, both held in "Delay Timing" (setting group 39).
#pragma once

#include "framework/ui/AppSettingDialog.h"

class QLabel;

namespace framework::ui
{
class TQvPanelButton;
} // namespace framework::ui

namespace otn
{

class TForm_DelaySetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_DelaySetting(framework::TForm_App &owner);

    void BtnModeClick();
    void BtnPeriodClick();

    // 0 Single, 1 Repeat; the period is an item index of "Delay Timing" from 1 on.
    int Mode() const { return FMode; }
    int PeriodIndex() const { return FPeriodIndex; }
    framework::ui::TQvPanelButton *BtnMode() const { return FBtnMode; }
    framework::ui::TQvPanelButton *BtnPeriod() const { return FBtnPeriod; }
    QLabel *LblPeriod() const { return FLblPeriod; }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void ShowValues();

    int FMode = 0;
    int FPeriodIndex = 1;
    framework::ui::TQvPanelButton *FBtnMode = nullptr;
    framework::ui::TQvPanelButton *FBtnPeriod = nullptr;
    QLabel *FLblPeriod = nullptr;
};

} // namespace otn
