// The "Error/Alarm" setting dialog (group 8): one alarm or one error item,
// chosen in the type picker, with the timing the item allows and the values
// that timing needs (alternate and burst lengths, rate, lanes, bit
// positions, sub-row). The lengths, sub-row and random-rate fraction are
// edited on copies owned by the dialog and stored on apply.
#pragma once

#include "otn/engine/CalcOTN.h"

#include "framework/ui/AppSettingDialog.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace framework
{
class TBitParameter;
class TIntParameter;
class TLaneNoParameter;
class TListParameter;
class TRealParameter;
} // namespace framework

namespace framework::ui
{
class TParamLink;
class TParamLink_List;
} // namespace framework::ui

namespace otn
{

// "(n us)": `count` frames at `rate` frames a second, each lasting
// `lane_factor` frame periods, rounded to whole microseconds with thousands
// separators.
std::string DurationText(long double rate, int lane_factor, std::int64_t count);

// Where a bit-position button goes on the bit page (row 0 on top).
struct TBitCell {
    bool Shown;
    int Column;
    int Row;
    int Caption;
    friend bool operator==(const TBitCell &, const TBitCell &) = default;
};
// Buttons 0..count-1 in ceil(count/8) rows, the highest bit top left.
TBitCell LinearBitCell(int count, int bit);
// Two rows of eight (captions 0..7 right to left): bits 0-7 and 8-15 swapped
// when `jc1_first`; a row shows only with its title.
TBitCell JcBitCell(bool jc1_first, bool upper_titled, bool lower_titled, int bit);

class TForm_ErrorAlarm : public framework::TForm_DialogBase
{
  public:
    explicit TForm_ErrorAlarm(framework::TForm_App &owner);
    ~TForm_ErrorAlarm() override;

    int LaneCount() const { return FLaneCount; }
    const std::vector<framework::ui::TQvPanelButton *> &LaneButtons() const { return FLaneNoButtons; }
    framework::ui::TQvPanelButton *BitPosButton(int bit) const
    {
        return FBitPosButtons[static_cast<std::size_t>(bit)];
    }
    // The controls by their form names (BtnType, TxtTiming, PageBurst, ...).
    template <class W = QWidget> W *Control(const char *name) const
    {
        return findChild<W *>(QString::fromLatin1(name));
    }
    int CurrentMode() const { return FMode; }
    int CurrentAlarmType() const { return FAlarmType; }
    int CurrentErrorType() const { return FErrorType; }

    void BtnTypeClick();
    void BtnAllLanesClick(int tag);
    void BtnAllBitsClick(int tag);

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void ParamChange(framework::ui::TParamLink &link);
    framework::ui::TParamLink_List *ListLink(std::uint16_t id) const;
    void ModeRefresh();
    void AlarmRefresh();
    void ErrorRefresh();
    // Enables the timings of `allowed`, moves off a disabled one; the count
    // enabled.
    int TimingRefresh(std::uint16_t id, const TTimingSet &allowed, int kind, int code);
    void AlarmTimingPage();
    void ErrorTimingPage();
    void RangeRefresh(int kind, int code);
    void DurationRefresh();
    void ShowPage(QWidget *page, int kind, int code);
    void LinearBits(int count, const QString &title);
    void JcBits(bool jc1_first, const QString &upper, const QString &lower);
    int Kind() const { return FMode; }
    int Code() const { return FMode == 0 ? FAlarmType : FErrorType; }

    framework::TLaneNoParameter *FLaneNoParam = nullptr;
    int FLaneCount = 0;
    std::vector<framework::ui::TQvPanelButton *> FLaneNoButtons;
    std::array<framework::ui::TQvPanelButton *, 16> FBitPosButtons{};
    int FMode = 1;
    int FAlarmType = 0;
    int FErrorType = 0;
    framework::TListParameter *FModeParam = nullptr;
    framework::TListParameter *FAlarmTypeParam = nullptr;
    framework::TListParameter *FErrorTypeParam = nullptr;
    framework::TBitParameter *FSubRowBitParam = nullptr;
    framework::TBitParameter *FErrorBitParam = nullptr;
    std::unique_ptr<framework::TIntParameter> FAltErrParam;
    std::unique_ptr<framework::TIntParameter> FAltNormalParam;
    std::unique_ptr<framework::TIntParameter> FAlmBurstParam;
    std::unique_ptr<framework::TIntParameter> FSubRowNoParam;
    std::unique_ptr<framework::TRealParameter> FErrRateFracParam;
    bool FTimingShown = false;
    bool FDurationShown = false;
};

} // namespace otn
