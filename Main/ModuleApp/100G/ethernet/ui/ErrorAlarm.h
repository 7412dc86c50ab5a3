// Which error or alarm the transmitter inserts: an Ethernet frame error, a
// PCS error (pattern, timing, rate, alternate lengths, lanes) or a PCS
// alarm, one page each. The dialog keeps its controls inside the rules of
// ErrorAlarmRules.h as the operator changes them.
#pragma once

#include "framework/ui/AppSettingDialog.h"

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QWidget;

namespace framework
{
class TForm_App;
class TIntParameter;
class TRealParameter;
class TLaneNoParameter;
} // namespace framework

namespace framework::ui
{
class TQvPanelButton;
class TParamLink_List;
} // namespace framework::ui

namespace ethernet
{

// The PCS error rate mantissa at exponent index `exponent`, in hundredths:
// the largest is PcsRateFracLimit; the smallest 100 at the type's largest
// exponent, 10 one below it, else 1. So the smallest rate is 1.0E-max and
// no rate exceeds 1.
struct TRateFracRange {
    int Min;
    int Max;
};
TRateFracRange PcsRateFracRange(int pcs_type, int exponent);
// The largest "Timing Alternate Normal" the dialog offers: the type's limit,
// but never above what the parameter itself stores (`param_max`).
std::int64_t AlternateNormalMaximum(int pcs_type, int startup_mode, std::int64_t param_max);

class TForm_ErrorAlarm : public framework::TForm_DialogBase
{
  public:
    explicit TForm_ErrorAlarm(framework::TForm_App &owner);
    ~TForm_ErrorAlarm() override;

    int LaneCount() const { return FLaneCount; }
    framework::ui::TQvPanelButton *LaneButton(int lane) const;
    QStackedWidget *ModePages() const { return FModePages; }
    // The controls by their form names (BtnMode, GrpPcsErrRate, ...).
    QWidget *Control(const char *name) const;
    const framework::TIntParameter &AltNorParam() const { return *FAltNorParam; }
    const framework::TRealParameter &ErrRateFracParam() const { return *FErrRateFracParam; }

    void BtnAllLanesOnClick();
    void BtnAllLanesOffClick();

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void ParamChange(framework::ui::TParamLink &link);
    framework::ui::TParamLink_List *ListLink(std::uint16_t id) const;
    int PcsType() const;
    void ModeChanged();           // 64
    void FrameErrTypeChanged();   // 69
    void FrameErrTimingChanged(); // 70
    void PcsErrTypeChanged();     // 65
    void PcsErrTimingChanged();   // 66
    void RateExpChanged();        // 75

    framework::TLaneNoParameter *FLaneNoParam = nullptr;
    std::unique_ptr<framework::TIntParameter> FAltNorParam;
    std::unique_ptr<framework::TRealParameter> FErrRateFracParam;
    int FStartupMode = 0;
    int FLaneCount = 0;
    std::vector<framework::ui::TQvPanelButton *> FLaneNoButtons;

    framework::ui::TQvPanelButton *FBtnMode = nullptr;
    QStackedWidget *FModePages = nullptr;
    framework::ui::TQvPanelButton *FBtnFrameErrType = nullptr;
    QWidget *FGrpFrameErrTiming = nullptr;
    framework::ui::TQvPanelButton *FBtnFrameErrTiming = nullptr;
    framework::ui::TQvPanelButton *FBtnFrameErrRate = nullptr;
    QWidget *FGrpMiiErrTiming = nullptr;
    framework::ui::TQvPanelButton *FBtnPcsErrType = nullptr;
    QWidget *FGrpPcsErrBurst = nullptr;
    framework::ui::TQvPanelButton *FBtnPcsErrTiming = nullptr;
    QLabel *FTxtTiming = nullptr;
    QLineEdit *FEditPcsErrCount = nullptr;
    QLabel *FLblPcsErrCount = nullptr;
    QWidget *FGrpPcsErrRate = nullptr;
    QLineEdit *FEditErrRateFrac = nullptr;
    framework::ui::TQvPanelButton *FBtnErrRateExp = nullptr;
    QWidget *FGrpPcsErrAlt = nullptr;
    QLineEdit *FEditErrAltErr = nullptr;
    QLineEdit *FEditErrAltNormal = nullptr;
    QWidget *FGrpPcsErrLane = nullptr;
    framework::ui::TQvPanelButton *FBtnPcsErrLane0 = nullptr;
    framework::ui::TQvPanelButton *FBtnAllLanesOn = nullptr;
    framework::ui::TQvPanelButton *FBtnAllLanesOff = nullptr;
};

} // namespace ethernet
