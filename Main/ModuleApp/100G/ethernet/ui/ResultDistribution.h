// The "Distribution" sheet: how many frames fell into each of the eight
// frame-size ranges and each of the eight inter-frame-gap ranges, transmit
// and receive, current and accumulated, with a horizontal bar chart of the
// receive side beside each table. The range captions follow the oversize
// length and the gap-size count setting of the measurement condition.
#pragma once

#include "engine/MeasData100G.h"
#include "framework/ui/ResultBase.h"

#include <QString>

#include <array>
#include <vector>

class QChart;
class QChartView;
class QHorizontalStackedBarSeries;
class QValueAxis;

namespace ethernet
{
namespace ui
{

// The value axis maximum of a distribution chart: a little above the
// largest bar, 1 when every bar is empty.
double DistributionAxisMax(const std::vector<double> &values);

// One horizontal bar chart of eight ranges: a bar set per range so that
// every bar has its own colour; a range holds its value only in its own
// row, so the bars are full width.
struct TDistributionChart {
    QChartView *View = nullptr;
    QHorizontalStackedBarSeries *Series = nullptr;
    QValueAxis *ValueAxis = nullptr;

    QChart *Chart() const;
    QString Title() const;
    // The bar of range i (0 when it is a null bar).
    double Bar(int i) const;
};

class TFrame_ResultDistribution : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    explicit TFrame_ResultDistribution(framework::TForm_App &owner);
    explicit TFrame_ResultDistribution(QWidget *parent = nullptr);

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *data, framework::TMeasControl &ctrl) override;
    void OnInitialize() override;
    bool HasTabLed() const override { return false; }

    int FFrameSizeCount = 8;
    int FGapSizeCount = 8;
    std::array<framework::TCounterDisplayButton *, 2> CounterDisplayButtons{};
    bool FDisplayTypeChanged = false;
    QString FChartFrameCaption;
    QString FChartGapCaption;

    framework::TResultGrid *GridFrame = nullptr;
    framework::TResultGrid *GridGap = nullptr;
    TDistributionChart ChartFrame;
    TDistributionChart ChartGap;

  private:
    void Build();
    void SetupTable(framework::TResultGrid *grid, const QString &caption, int count, int button);
    void DisplayTypeClick(framework::TCounterDisplayButton &button);
    void ShowCounter(TMeasData100G &data, framework::TResultGrid *grid, int startCol, TCounterIndex counter,
                     int count, framework::TCounterDisplayType type, bool counterRunning);
    static void ShowChart(TMeasData100G &data, TDistributionChart &chart, TCounterIndex counter,
                          framework::TCounterDataType chartType, int count);
};

} // namespace ui
} // namespace ethernet
