// The "Ping" sheet of the Protocol sheet: the ping test's settings and VLAN
// tags, its totals and the 32 entries of its reply history, the start and
// stop of the test and the button of its setting dialog.
#pragma once

#include "engine/MeasData100G.h"
#include "engine/StreamData.h"
#include "framework/Parameter.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/ResultBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QScrollBar;

namespace ethernet
{

class TForm_100GMain;

namespace ui
{

class TFrame_ResultProtocol;

// The rows of the history grid and how many of them are in view at once.
constexpr int kPingHistRows = kPingHistCount;
constexpr int kPingHistPage = 16;

// "Status" of the totals: "-----" while they are not valid, "Aborted" after
// the operator stopped the test, else the module's state.
std::string PingStatusText(const TPingData::TTotal &total, bool aborted);
// Value `index` (0..7) of the totals; the three times read "< 10" up to 10.
std::string PingTotalValueText(const TPingData::TTotal &total, int index);
// One history entry: reply from, size, TTL and time.
struct TPingHistTexts {
    std::string From, Size, Ttl, Time;
};
TPingHistTexts PingHistTexts(const TPingData::THist &hist);
// The "Packet Size" setting row. Increment: "Increment 64 to 364 (step 100),
// count 4", the last size capped at `maxSize`; Fixed: "Fixed 64, count 4".
// Numbers with the thousands separator.
std::string PingPacketSizeText(bool increment, std::int64_t size, std::int64_t step, std::int64_t count,
                               std::int64_t maxSize);
// "(Timeout : 10 s)".
std::string PingTimeoutText(std::int64_t seconds);
// Puts the history scroll bar at position 0 over `dataRows` rows, `page` of
// them in view. A range the bar cannot take (no rows, or a page larger than
// the rows) is refused: the bar is hidden and false returned.
bool SetupHistScroll(QScrollBar &bar, int dataRows, int page);

class TFrame_ResultPing : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    explicit TFrame_ResultPing(TFrame_ResultProtocol &owner);
    ~TFrame_ResultPing() override;

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *data, framework::TMeasControl &ctrl) override;
    void OnInitialize() override;
    bool HasTabLed() const override { return true; }

    // Totals and history from the channel's ping data.
    void UpdateData(const TMeasData100G &data);
    // The settings and VLAN grids and the timeout from the parameters.
    void UpdateSettingData();
    // Totals and history back to "-----".
    void ResultClear();

    bool Aborted() const { return FAbort; }
    bool StartWait() const { return FStartWait; }
    bool StopWait() const { return FStopWait; }
    // The stream set the settings dialog copies from: brought up to date
    // from the window's parameters, or made from them; null while the
    // window has no frame definition.
    TStreamData *ImportStreams();
    TStreamData *StreamData() const { return FStreamData.get(); }

    void BtnSettingClick();
    void btnStartClick();
    void btnStopClick();
    void UpdateButtons();
    // The history's first shown entry, clamped so that a full page stays in view.
    void SbVertChange(int position);
    int HistTopRow() const { return FHistTop; }

    QWidget *PaneTop = nullptr;
    framework::ui::TQvPanelButton *BtnSetting = nullptr;
    framework::ui::TQvPanelButton *BtnStart = nullptr;
    framework::ui::TQvPanelButton *BtnStop = nullptr;
    QWidget *PaneSetting = nullptr;
    QLabel *LblSetting = nullptr;
    framework::TResultGrid *GridSetting = nullptr;
    QLabel *LblVlan = nullptr;
    framework::TResultGrid *GridVlan = nullptr;
    QWidget *PaneResult = nullptr;
    QLabel *LblTotal = nullptr;
    framework::TResultGrid *GridTotal = nullptr;
    QLabel *LblHistory = nullptr;
    QLabel *TxtTimeout = nullptr;
    QWidget *PaneHist = nullptr;
    framework::TResultGrid *GridHist = nullptr;
    QScrollBar *SbVert = nullptr;

  private:
    void Build();
    bool Started() const;
    bool PingStatusActive() const;
    void Layout();

    TFrame_ResultProtocol &FProtocol;
    TForm_100GMain *FMainForm = nullptr;
    std::unique_ptr<TStreamData> FStreamData;
    bool FStartWait = false;
    bool FStopWait = false;
    bool FAbort = false;
    int FHistTop = 0;
};

} // namespace ui
} // namespace ethernet
