// The counter setting dialog (button 4, "Counter/Capture", group 4): the
// oversize threshold, the sequence-error stop, the gap size counter's bins
// in bytes or microseconds, the trigger condition, the three chart lines and
// the counters the All Lanes and Test Frames tables hide.
#pragma once

#include "ui/CounterSelInfo.h"

#include "framework/MeasData.h"
#include "framework/ui/AppSettingDialog.h"
#include "framework/ui/ParamLink.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;

namespace framework
{
class TListParameter;
class TIntParameter;
} // namespace framework

namespace ethernet
{

class EthernetChannel;
class TForm_100GMain;

// --- Gap size counter units (no widgets) --------------------------------------------

enum TGapCountUnit : int { gcuByte = 0, gcuMicrosecond = 1 };

// Line rate in bit/s: 40 Gbit/s in startup mode 4, else 100 Gbit/s.
std::int64_t GapLineRate(int startup_mode);
// The largest inter-frame gap of the line in bytes.
std::int64_t LargestGapBytes(int startup_mode);
// Decimals shown: 0 for bytes; for microseconds 4 in mode 4, else 5 (one
// byte is then shown exactly).
int GapPrecision(int unit, int startup_mode);
// Bytes in the unit, with its decimals and the process's separators.
std::string GapText(std::int64_t bytes, int unit, int startup_mode);
// A gap text shown in `unit` back in bytes: microseconds rounded to the
// nearest byte, bytes truncated; a text that does not parse counts as 0.
std::int64_t GapTextToBytes(const std::string &text, int unit, int startup_mode);
double GapBytesToMicros(std::int64_t bytes, int startup_mode);
std::int64_t GapMicrosToBytes(double micros, int startup_mode);

// --- Chart item link ---------------------------------------------------------------

// A counter list whose editor is the category selection window over the
// counter records of `records` (the Ethernet catalogue when none is given).
class TParamLink_CategoryList : public framework::ui::TParamLink_List
{
  public:
    using TCounterRecords = std::function<void(std::vector<framework::TItemQueryInfo> &records)>;
    TParamLink_CategoryList(framework::TListParameter &param, QAbstractButton &button, int buttons_per_row,
                            TCounterRecords records = {});
    void OpenEditor(QObject *sender) override;

  private:
    TCounterRecords FRecords;
};

// --- The dialog --------------------------------------------------------------------

class TForm_CounterSetting : public framework::TForm_DialogBase
{
  public:
    // Owned by the Ethernet window; the chart lanes are named from its
    // channel's measurement data.
    explicit TForm_CounterSetting(TForm_100GMain &owner);

    QLineEdit *EditOversize() const { return FEditOversize; }
    framework::ui::TQvPanelButton *BtnSeqErr() const { return FBtnSeqErr; }
    QLineEdit *EditGapCountFrom() const { return FEditGapCountFrom; }
    QLineEdit *EditGapCountStep() const { return FEditGapCountStep; }
    QLabel *TextGapCountTo() const { return FTextGapCountTo; }
    framework::ui::TQvPanelButton *BtnGapCountUnit() const { return FBtnGapCountUnit; }
    framework::ui::TQvPanelButton *TriggerButton(int bit) const
    {
        return FTriggerButtons[static_cast<std::size_t>(bit)];
    }
    framework::ui::TQvPanelButton *BtnTriggerAllOn() const { return FBtnTriggerAllOn; }
    framework::ui::TQvPanelButton *BtnTriggerAllOff() const { return FBtnTriggerAllOff; }
    framework::ui::TQvPanelButton *ChartItemButton(int i) const
    {
        return FChartItemButtons[static_cast<std::size_t>(i)];
    }
    framework::ui::TQvPanelButton *ChartLaneButton(int i) const
    {
        return FChartLaneButtons[static_cast<std::size_t>(i)];
    }
    framework::ui::TQvPanelButton *BtnTableAllLanes() const { return FBtnTableAllLanes; }
    framework::ui::TQvPanelButton *BtnTableTestFrames() const { return FBtnTableTestFrames; }

    std::int64_t GapMinByte() const { return FGapMinByte; }
    std::int64_t GapStepByte() const { return FGapStepByte; }
    int GapUnit() const { return FGapUnit; }
    const std::string &HiddenCounters() const { return FHiddenCounters; }
    const std::string &HiddenTestFrameCounters() const { return FHiddenTestFrameCounters; }

    void BtnChartLaneClick(int line);
    // tag 0 the start, 1 the step.
    void EditGapCountClick(int tag);
    void BtnTriggerAllClick(bool on);
    void BtnTableAllLanesClick();
    void BtnTableTestFramesClick();

    // Where the Test Frames sheet's counter table comes from (none: an
    // empty table).
    using TCounterTableSource = std::function<void(TNameIdTable &table)>;
    static TCounterTableSource &TestFramesCounterTable();

  protected:
    void InitControls() override;
    bool StoreValues() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void FormCreate();
    int StartupMode() const;
    void ShowGapTexts();
    // The edits parsed in `unit` into the bytes.
    void ReadGapEdits(int unit);
    void UpdateChartLane(int line);
    void ParamChanged(framework::ui::TParamLink &link);

    EthernetChannel &FEthernet;
    std::array<framework::ui::TQvPanelButton *, 9> FTriggerButtons{};
    std::array<framework::ui::TQvPanelButton *, 3> FChartItemButtons{};
    std::array<framework::ui::TQvPanelButton *, 3> FChartLaneButtons{};
    std::array<framework::TListParameter *, 3> FChartLaneParam{};
    std::array<int, 3> FChartLaneValue{};
    std::array<std::vector<std::string>, 3> FChartLaneNames;
    std::int64_t FGapMinByte = 0;
    std::int64_t FGapStepByte = 0;
    int FGapUnit = gcuByte;
    framework::TIntParameter *FGapMinParam = nullptr;
    framework::TIntParameter *FGapStepParam = nullptr;
    std::string FHiddenCounters;
    std::string FHiddenTestFrameCounters;

    QLineEdit *FEditOversize = nullptr;
    framework::ui::TQvPanelButton *FBtnSeqErr = nullptr;
    QLineEdit *FEditGapCountFrom = nullptr;
    QLineEdit *FEditGapCountStep = nullptr;
    QLabel *FTextGapCountTo = nullptr;
    framework::ui::TQvPanelButton *FBtnGapCountUnit = nullptr;
    framework::ui::TQvPanelButton *FBtnTriggerAllOn = nullptr;
    framework::ui::TQvPanelButton *FBtnTriggerAllOff = nullptr;
    framework::ui::TQvPanelButton *FBtnTableAllLanes = nullptr;
    framework::ui::TQvPanelButton *FBtnTableTestFrames = nullptr;
};

std::unique_ptr<framework::IFormDialog> CounterSettingDialog(TForm_100GMain &owner);

} // namespace ethernet
