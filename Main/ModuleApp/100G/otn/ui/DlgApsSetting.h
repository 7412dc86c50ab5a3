// "APS Settings": the start and stop triggers, the error-free period and
// the threshold of the APS measurement (setting group 38).
#pragma once

#include "framework/ui/AppSettingDialog.h"

#include <QPixmap>

#include <string>

class QLabel;
class QLineEdit;

namespace framework::ui
{
class TQvPanelButton;
} // namespace framework::ui

namespace otn
{

// A period in milliseconds: "900ms" below a second, else whole seconds ("1s").
std::string FormatPeriodMs(int ms);

// The legend of the dialog: the signal over time, the start trigger, the
// switching time measured until the stop trigger and the error-free period
// that must follow.
QPixmap ApsLegendPicture();

class TForm_ApsSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_ApsSetting(framework::TForm_App &owner);

    void BtnErrorFreeClick();

    int ErrorFreeValue() const { return FErrorFreeValue; }
    framework::ui::TQvPanelButton *BtnStartTrigger() const { return FBtnStartTrigger; }
    framework::ui::TQvPanelButton *BtnStopTrigger() const { return FBtnStopTrigger; }
    framework::ui::TQvPanelButton *BtnErrorFree() const { return FBtnErrorFree; }
    QLineEdit *EditThreshold() const { return FEditThreshold; }
    QLabel *LblStartTrigger() const { return FLblStartTrigger; }
    QLabel *LblStopTrigger() const { return FLblStopTrigger; }
    QLabel *PicLegend() const { return FPicLegend; }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();

    int FErrorFreeValue = 1;
    QLabel *FLblStartTrigger = nullptr;
    QLabel *FLblStopTrigger = nullptr;
    framework::ui::TQvPanelButton *FBtnStartTrigger = nullptr;
    framework::ui::TQvPanelButton *FBtnStopTrigger = nullptr;
    framework::ui::TQvPanelButton *FBtnErrorFree = nullptr;
    QLineEdit *FEditThreshold = nullptr;
    QLabel *FPicLegend = nullptr;
};

} // namespace otn
