// The "Test Frames" sheet: per counted flow (up to 16) the flow's id and
// field value with its test-frame counters, a row of the frames of no
// counted flow ("Other") and a "Total" row; below, the Tx and Rx rate gauges
// and a bar chart of each flow's maximum latency.
#pragma once

#include "CounterSelInfo.h"
#include "app/EthernetParams.h"
#include "engine/MeasData100G.h"
#include "engine/Multiflow.h"
#include "framework/ui/ResultBase.h"

#include <QString>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QChartView;
class QHorizontalBarSeries;
class QBarSet;
class QScrollBar;
class QValueAxis;

namespace framework::ui
{
class TRateGauge;
}

namespace ethernet
{

class TForm_100GMain;
using framework::ui::TRateGauge;

// One column of the counter table.
struct TFrameColumn {
    TCounterIndex Counter;
    framework::TCounterDataType DataType;
    const char *Heading;
    const char *SubHeading;
    const char *ID;
    int Width;
};

inline constexpr int kFrameColumnCount = 11;
extern const std::array<TFrameColumn, kFrameColumnCount> kFrameColumns;

// A rate counter's bit/s as the sheet shows it in Mbit/s: any rate from 1 to
// 999,999 bit/s reads 1, else whole-number division.
std::int64_t TestFrameRateMbps(std::int64_t bps);
// The latency chart's value axis: 1.01 x the smallest value (0 when not
// negative) to 1.01 x the largest (0 when not positive); 0..1 when all are 0.
std::pair<double, double> LatencyAxisRange(const std::vector<double> &values);
// The table columns not in the comma text of hidden ids, in table order.
std::vector<int> VisibleFrameColumns(const std::string &hidden);

class TFrame_ResultFrames : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    // On a channel window; `window` is the Ethernet window (the same
    // window) whose frame definition names the counted field and whose tab
    // the sheet hides during a bit error, or null on any other window.
    TFrame_ResultFrames(framework::TForm_App &owner, TForm_100GMain *window);
    explicit TFrame_ResultFrames(QWidget *parent = nullptr);
    ~TFrame_ResultFrames() override;

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *data, framework::TMeasControl &ctrl) override;
    void OnInitialize() override;

    static void GetCounterSelTable(TNameIdTable &table);
    void CounterSettingChanged();

    void BtnSetupClick();
    // The position is cut to the last one that still fills the view, and
    // the grid's left column follows it.
    void SbHorzChange(int position);
    // The bar follows the grid's own scrolling; the display-type button
    // stays over its cell.
    void GridRxTopLeftChanged();
    // The gauges are fitted to their spacers again; the chart keeps its
    // place and takes the pane's height.
    void PaneChartResize();

    // Grid column of table column n, or -1 while it is hidden.
    int GridColumnOf(int tableColumn) const;
    // The latency bars of flows 0..15 (0 for an empty point).
    double LatencyBar(int flow) const;
    std::pair<double, double> LatencyAxis() const;

    framework::TCounterDisplayButton *CounterDisplayButton = nullptr;
    bool FDisplayTypeChanged = false;
    bool FVisibleColsChanged = false;
    std::array<TRateGauge *, 2> FGauges{};
    std::array<QWidget *, 2> FGaugeSpacers{};
    TMultiflowSetting FFlowInfo;
    int FValueFormat = 0;
    std::string FFieldFrameFormat;
    std::string FFieldID;
    std::string FFieldName;
    int FVisibleColCount = 0;
    std::vector<int> FVisibleColIDs;
    std::array<int, 3> FDefaultColWidths{};
    std::set<int> FColSeparators;
    std::set<int> FAlternativeCols;

    framework::TResultGrid *GridRx = nullptr;
    QWidget *PaneChart = nullptr;
    QChartView *ChartLatency = nullptr;
    QHorizontalBarSeries *SeriesLatency = nullptr;
    QBarSet *SetLatency = nullptr;
    QValueAxis *AxisLatency = nullptr;
    framework::ui::TQvPanelButton *BtnSetup = nullptr;
    QScrollBar *SbHorz = nullptr;

  protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Build();
    // SbHorz shown while the columns do not all fit in the grid (the chart
    // pane giving up its height), hidden otherwise; the gauges' value text
    // only without it. `reset` scrolls back to the first column.
    void UpdateScrollBar(bool reset);
    void ReadFlowInfo();
    void LayoutColumns();
    void LayoutDisplayType();
    void ShowHeadings();
    void ShowColumn(TMeasData100G &data, int tableColumn, int gridColumn, framework::TCounterDisplayType d,
                    bool counterRunning);
    void ShowChart(TMeasData100G &data);
    void ShowGauges(TMeasData100G &data);
    TForm_100GMain *FWindow = nullptr;
    int FPrevSetType = -1;
    int FPrevPairEnd = -1;
    QString FValueHeading;
    QString FFlowHeading;
};

} // namespace ethernet
