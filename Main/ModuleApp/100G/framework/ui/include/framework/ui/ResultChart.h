// The "Chart" sheet: up to three counters chosen by the user plotted over
// the last 60 seconds, one point a second while the counter measurement
// runs, and the first two of them as large numbers on the "Counter" tab.
// The chosen counters are channel parameters of the application ("Chart
// Item n" and "Chart Item No. n" in the Ethernet one), so they are saved
// with the settings; the application names them (TChartItemParams).
//
// A chart line has no null point: a series keeps its points with their
// validity and is drawn as one line piece per run of valid points, so an
// invalid second breaks the line; bars are drawn as one full-width step
// area per valid point.
#pragma once

#include "framework/MeasData.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/ResultBase.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QAbstractSeries;
class QAreaSeries;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QTabWidget;
class QValueAxis;

namespace framework::ui
{

// --- Arithmetic of the sheet -------------------------------------------------------------

// A value axis over the data: from 0 to the largest value (to 1 when there
// is nothing above 0), exponent labels for very large or very small
// maxima, and the step between labels (0: the axis chooses).
struct TChartAxisRange {
    double Min = 0.0;
    double Max = 1.0;
    bool ExpFormat = false;
    double Increment = 0.0;
};
TChartAxisRange ChartAxisRange(double dataMax);

// The largest point size from `largest` down to `smallest` + 1 at which the
// text is narrower than `width`; `smallest` when none fits.
int FitFontSize(QFont font, const QString &text, int width, int largest, int smallest);

// A series title: the name, then " (unit)" unless the name already holds
// "(unit)" or the unit is empty.
QString ChartSeriesTitle(const QString &name, const QString &unit);
// An item's name with " All" (lane below 0) or " #n" for items with more
// than one sub-item.
QString ChartItemTitle(const QString &name, std::int32_t laneNo, std::int32_t subItemCount);

// --- One plotted counter -----------------------------------------------------------------

struct TChartItem {
    framework::TMeasDataType DataType = framework::mdCounter;
    // -1 none; before the first choice no item at all, so that a first
    // choice of none still hides the series.
    std::int32_t ItemId = kNotChosen;
    static constexpr std::int32_t kNotChosen = -2;
    std::int32_t LaneNo = 0;
};

// The channel's list parameters of the chosen counters: Item + n holds the
// counter id of item n (-1 none), LaneNo + n its lane (-1 all lanes).
struct TChartItemParams {
    std::uint16_t Item = 0;
    std::uint16_t LaneNo = 0;
};

struct TChartPoint {
    qint64 X = 0; // milliseconds since the epoch
    double Y = 0.0;
    bool Valid = false;
};

// One series of the chart and the pieces it is drawn with.
class TChartSeries
{
  public:
    enum TKind { skLine, skBar };
    TChartSeries(QChart *chart, TKind kind, const QColor &color, QDateTimeAxis *timeAxis,
                 QValueAxis *valueAxis);

    void Clear();
    // A point at x; an invalid one is a null point that breaks the line.
    void AddPoint(qint64 x, double y, bool valid);
    const std::vector<TChartPoint> &Points() const { return FPoints; }
    // Rebuilds the drawn pieces from the points.
    void Render();
    // Runs of valid points drawn (line pieces or bars).
    int PieceCount() const { return FPieceCount; }
    double MaxValue() const;

    QString Title() const { return FTitle; }
    void SetTitle(const QString &title);
    bool Active() const { return FActive; }
    void SetActive(bool active);
    QColor Color() const { return FColor; }
    QValueAxis *ValueAxis() const { return FValueAxis; }
    // The series the legend lists (drawn behind or in front by list order).
    QAbstractSeries *Head() const;

  private:
    QLineSeries *NewLine();

    QChart *FChart;
    TKind FKind;
    QColor FColor;
    QDateTimeAxis *FTimeAxis;
    QValueAxis *FValueAxis;
    std::vector<TChartPoint> FPoints;
    QLineSeries *FHead = nullptr;       // the first line piece (lines)
    std::vector<QLineSeries *> FExtra;  // further line pieces
    QAreaSeries *FBars = nullptr;       // the bars' area (bars)
    QLineSeries *FBarOutline = nullptr; // its upper edge
    int FPieceCount = 0;
    QString FTitle;
    bool FActive = true;
};

// --- The sheets --------------------------------------------------------------------------

class TFrame_ResultChart : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    // With item parameters each update chooses the items from the channel's
    // parameters; without, only SetItem chooses them.
    explicit TFrame_ResultChart(framework::TForm_App &owner,
                                std::optional<TChartItemParams> itemParams = std::nullopt);
    explicit TFrame_ResultChart(QWidget *parent = nullptr);
    ~TFrame_ResultChart() override;

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *data, framework::TMeasControl &ctrl) override;
    void OnInitialize() override;
    bool HasTabLed() const override { return false; }

    virtual int ItemCount() const { return 1; }
    virtual TChartSeries &Series(int index);
    virtual void SetItem(int index, framework::TMeasDataProvider &data, framework::TMeasDataType dataType,
                         std::int32_t itemId, std::int32_t laneNo);
    virtual void SetChartTitle(int index, const QString &itemName, const QString &itemUnit);
    virtual void AdjustChartRange();

    qint64 ChartTime() const { return FChartTime; }
    void SetChartTime(qint64 msecs);
    int TimeSpan() const { return FTimeSpan; }
    void SetTimeSpan(int seconds);
    int ValidPoints() const { return FValidPoints; }
    const TChartItem &Item(int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    // Empties every series and the plotted seconds.
    void ClearChart();

    // The form.
    QTabWidget *ResultPages = nullptr;
    QWidget *TabChart = nullptr;
    QWidget *TabCounter = nullptr;
    QChartView *Chart1 = nullptr;
    QDateTimeAxis *BottomAxis = nullptr;
    QValueAxis *LeftAxis = nullptr;
    TQvPanelButton *BtnLogarithm = nullptr;
    QWidget *PanelCommon = nullptr;
    TQvPanelButton *BlnCurrent = nullptr;
    TQvPanelButton *BtnAccumu = nullptr;
    QLabel *LblCounter1 = nullptr;
    QLabel *LblCounter2 = nullptr;
    QLabel *LblValue1 = nullptr;
    QLabel *LblValue2 = nullptr;
    // The axes' applied ranges, as AdjustChartRange left them.
    TChartAxisRange LeftRange;

  protected:
    // Runs once the derived sheet has made its series.
    void CreateSeries();
    virtual void MakeSeries();
    std::vector<std::unique_ptr<TChartSeries>> FSeries;
    static void ApplyAxisRange(QValueAxis *axis, const TChartAxisRange &range);
    // The counter-tab caption and value of items 0 and 1.
    void UpdateCounterCaption(int index, bool justSet, bool justCleared);
    void UpdateCounterValue(int index, framework::TMeasDataProvider &data);

    qint64 FChartTime = 0;
    int FTimeSpan = 60;
    int FValidPoints = 0;
    int FUpdateCount = 0;
    std::vector<TChartItem> FItems;
    bool FDisplayTypeChanged = false;

  private:
    void Build();
    void UpdateTimeAxis();
    void CounterTypeClick(TQvPanelButton *clicked);
    void AddPoint(int index, int p, bool valid, double value);

    std::optional<TChartItemParams> FItemParams;
};

class TFrame_ResultChart100G : public TFrame_ResultChart
{
    Q_OBJECT
  public:
    explicit TFrame_ResultChart100G(framework::TForm_App &owner,
                                    std::optional<TChartItemParams> itemParams = std::nullopt);
    explicit TFrame_ResultChart100G(QWidget *parent = nullptr);

    int ItemCount() const override { return 3; }
    void OnShow() override;
    void AdjustChartRange() override;

    QValueAxis *RightAxis = nullptr;
    TChartAxisRange RightRange;

  protected:
    void MakeSeries() override;
};

} // namespace framework::ui
