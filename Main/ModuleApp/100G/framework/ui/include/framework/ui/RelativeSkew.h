// Which transmit lanes are delayed against the others, and by how many bits,
// with the delay shown in nanoseconds. The dialog edits a private copy of
// the skew parameter so that its range can follow the lane type; the skew
// limits are free functions so that they test as tables.
#pragma once

#include "framework/ui/AppSettingDialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;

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

struct TSkewLimits {
    std::int64_t MaxBits; // the minimum is 0 bits
    double NsPerBit;
};

// The lane type can be chosen only where a physical lane carries two
// transmit lanes (the 100 Gbit/s and OTU4 families).
bool SkewLaneTypeShown(int startup_mode);
// The skew range of the mode and lane type; {0, 0} for a mode without skew.
TSkewLimits SkewLimits(int startup_mode, bool physical_lane);
double SkewNs(int startup_mode, bool physical_lane, std::int64_t bits);

// The toggle buttons of `count` lanes: button 0 is `first`, button i a new
// toggle "Lane i" (tag i) beside it, five a row, 16 pixels apart; `all_on`
// and `all_off` move to 16 pixels under the last row. Returns the buttons.
std::vector<TQvPanelButton *> BuildLaneButtons(TQvPanelButton &first, int count, TQvPanelButton &all_on,
                                               TQvPanelButton &all_off);
// All On / All Off: every lane button, shown or hidden.
void SetLaneButtons(const std::vector<TQvPanelButton *> &buttons, bool on);

class TForm_RelativeSkew : public framework::TForm_DialogBase
{
  public:
    explicit TForm_RelativeSkew(framework::TForm_App &owner);
    ~TForm_RelativeSkew() override;

    int LaneCount() const { return FLaneCount; }
    bool PhysicalLane() const;
    TQvPanelButton *LaneButton(int lane) const;
    TQvPanelButton *LaneTypeButton() const { return FBtnLaneType; }
    QLineEdit *SkewBitEdit() const { return FEditSkewBit; }
    QLabel *SkewNsText() const { return FTextSkewNs; }
    const framework::TIntParameter &SkewBitParam() const { return *FSkewBitParam; }

    void BtnAllLanesOnClick();
    void BtnAllLanesOffClick();

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void ParamChange(TParamLink &link);
    void ApplyLaneType(bool changed_by_operator);
    void UpdateSkewNs();
    std::int64_t EditedBits() const;

    framework::TLaneNoParameter *FLaneNoParam = nullptr;
    framework::TRealParameter *FSkewNsParam = nullptr;
    std::unique_ptr<framework::TIntParameter> FSkewBitParam;
    int FStartupMode = 0;
    int FLaneCount = 0;
    std::vector<TQvPanelButton *> FLaneNoButtons;
    QLineEdit *FEditSkewBit = nullptr;
    QLabel *FTextSkewNs = nullptr;
    QLabel *FLblLaneType = nullptr;
    TQvPanelButton *FBtnLaneType = nullptr;
    TQvPanelButton *FBtnLane0 = nullptr;
    TQvPanelButton *FBtnAllLanesOn = nullptr;
    TQvPanelButton *FBtnAllLanesOff = nullptr;
};

} // namespace framework::ui
