// "All Lanes": the port's counters and statuses for both directions in one
// table (each counter current and accumulated), with gauges of the transmit
// rate, the receive rate and the share of errored frames beside it. Rows
// are hidden through the "Counter Items to Hide (All Lanes)" parameter; the
// grid is rebuilt on the next update after the rows or the display type
// changed.
#pragma once

#include "app/EthernetParams.h"
#include "engine/MeasData100G.h"
#include "framework/ui/ResultBase.h"
#include "ui/CommonGauge.h"
#include "ui/CounterSelInfo.h"

#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace framework::ui
{
class TQvPanelButton;
}

namespace ethernet
{

// The sheet's tab id on the main form.
constexpr std::int32_t kSheetIdResultAll = 8193;

// What fills one direction of a row.
enum class TResultAllSource : std::uint8_t {
    None,
    Counter,       // a TCounterIndex
    Monitor,       // a TMonitorIndex
    CommonMonitor, // a TMonitorIndex_Common
    CommonStatus   // a TStatusIndex_Common, shown as an LED
};

struct TResultAllRow {
    const char *Name;
    const char *ID; // "" for a category
    TResultAllSource TxKind;
    int Tx;
    TResultAllSource RxKind;
    int Rx;
    bool IsCategory() const { return ID[0] == '\0'; }
};

constexpr int kResultAllRowCount = 38;
extern const std::array<TResultAllRow, kResultAllRowCount> kResultAllRows;

// The IDs of the parameter's comma text (blanks around an item ignored).
std::set<std::string> SplitHiddenRowIds(const std::string &commaText);
// The row-table indexes shown, in order: hidden item rows left out; a
// category only when an item row was taken since the previous category (or
// the top).
std::vector<int> VisibleResultAllRows(const std::set<std::string> &hidden);
// The errored-frame gauge's value: 100 x E / (E + G), 0 unless E > 0.
double ErroredFramePercent(const framework::TCounterValue &errored, const framework::TCounterValue &good);

class TFrame_ResultAll : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    explicit TFrame_ResultAll(framework::TForm_App &owner);
    explicit TFrame_ResultAll(QWidget *parent = nullptr);

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *measData, framework::TMeasControl &measCtrl) override;
    void OnInitialize() override;

    // Re-reads the hidden rows; the grid follows on the next update.
    void CounterSettingChanged();
    // A copy of the row table for the counter item selection.
    static void GetCounterSelTable(TNameIdTable &table);
    void BtnTxRateClick();
    // Opens the stream rate dialog for BtnTxRateClick; true when it was
    // shown. The main form sets it.
    std::function<bool()> OpenStreamRateDialog;

    // --- State the tests read ------------------------------------------------------
    int VisibleRowCount() const { return FVisibleRowCount; }
    // The grid row of a row-table index, -1 when hidden.
    int RowIndex(int tableIndex) const { return FRowIndices[static_cast<std::size_t>(tableIndex)]; }
    int VisibleRowID(int k) const { return FVisibleRowIDs[static_cast<std::size_t>(k)]; }

    // --- The form ------------------------------------------------------------------
    framework::TResultGrid *GridAll = nullptr;
    QLabel *LblTxDuration = nullptr;
    QLabel *TxtTxDuration = nullptr;
    QGroupBox *GrpGauges = nullptr;
    framework::ui::TQvPanelButton *BtnTxRate = nullptr;
    QLabel *LblTxRate = nullptr;
    QLabel *LblRxRate = nullptr;
    QLabel *LblErrRate = nullptr;
    QScrollBar *SbVert = nullptr;
    framework::TCounterDisplayButton *CounterDisplayButton = nullptr;
    // Transmit rate, receive rate, errored frames.
    std::array<TRateGauge *, 3> Gauges{};

    static constexpr int kFixedRows = 2;

  private:
    void Build();
    void RebuildGrid();
    void UpdateScrollBar();
    // Rows the grid shows below the fixed rows from its first shown row.
    int RowsInView() const;
    void SbVertChange(int position);
    void ShowCounters(TMeasData100G &data, bool counterRunning);
    void ShowRowCaption(int tableIndex, const QString &caption);

    int FVisibleRowCount = 0;
    std::array<std::uint8_t, 40> FVisibleRowIDs{};
    std::array<int, kResultAllRowCount> FRowIndices{};
    bool FVisibleRowsChanged = true;
    bool FDisplayTypeChanged = true;
    // Per row and direction (0 Tx, 1 Rx): the value pair is one empty cell.
    std::array<std::array<bool, 2>, kResultAllRowCount> FEmptyPair{};
    bool FShown = false;
    int FDesignedGridWidth = 0;
    QWidget *FSpacers[3] = {};
};

} // namespace ethernet
