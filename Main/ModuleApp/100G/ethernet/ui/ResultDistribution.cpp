/*
 * Fills two tables, frame sizes above and gap sizes below, and draws a bar chart of the receive
 * side beside each one. The constructors create the widgets, OnShow gives the tables their cells,
 * headers and display type buttons, and UpdateResult then writes captions, counters and bars from
 * the measurement data. A change of display type is only noted in FDisplayTypeChanged; the next
 * UpdateResult applies it to headers, cells and chart titles before it writes values, so that
 * layout and numbers agree. The two buttons are kept on the same type, which lets UpdateResult
 * read the first one for both tables.
 */
#include "ui/ResultDistribution.h"

#include "framework/MeasControl.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalStackedBarSeries>
#include <QValueAxis>

#include <algorithm>

namespace ethernet
{
namespace ui
{

using namespace framework;

namespace
{

constexpr int kRangeCount = 8;
constexpr int kGridRows = 10;
// Rows 0 and 1 hold the two header lines, so range i stands in grid row 2 + i.
constexpr int kFirstRangeRow = 2;

// One colour per range bar.
const QColor kBarColors[kRangeCount] = {
    {0xFF, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0xFF},
    {0xFF, 0x00, 0xFF}, {0x00, 0xC0, 0xC0}, {0xFF, 0x80, 0x00}, {0x80, 0x00, 0x80},
};

// The chart's category row of a range: the axis counts from the bottom.
int RangeRow(int range)
{
    // With eight ranges, range 0 gives category 7, the top row, and range 7 gives category 0 at
    // the bottom.
    return kRangeCount - 1 - range;
}

// A title of one or more lines (the chart draws rich text).
void SetChartTitle(QChart *chart, const QString &title)
{
    // The replacement works in place, so it is done on a copy of the title.
    // TDistributionChart::Title turns the breaks back into line feeds.
    chart->setTitle(QString(title).replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

TDistributionChart MakeChart(QWidget *parent, const QString &title, const QString &name)
{
    // The struct only borrows its pointers: the chart takes ownership of the series and the axes
    // added to it, and the view takes ownership of the chart.
    TDistributionChart c;
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    QFont f(QStringLiteral("MS UI Gothic"));
    f.setPixelSize(16);
    f.setBold(true);
    chart->setTitleFont(f);
    chart->setTitleBrush(Qt::black);
    SetChartTitle(chart, title);
    chart->setMargins(QMargins(2, 2, 2, 2));

    c.Series = new QHorizontalStackedBarSeries;
    // A width of 1.0 fills the whole category, so neighbouring bars touch.
    c.Series->setBarWidth(1.0);
    QStringList categories;
    for (int i = 0; i < kRangeCount; ++i) {
        auto *set = new QBarSet(QString::number(i));
        set->setColor(kBarColors[i]);
        set->setBorderColor(kBarColors[i]);
        // Each set gets a zero for all eight categories. In a stacked series the zeros add no
        // length, so a row shows just the colour of its own range, and ShowChart has an existing
        // entry to replace.
        for (int j = 0; j < kRangeCount; ++j)
            set->append(0.0);
        c.Series->append(set);
        // Category i is named after the range drawn in it: the first category, at the bottom, is
        // called 7. The names must differ, since a category axis drops duplicates.
        categories << QString::number(kRangeCount - 1 - i);
    }
    chart->addSeries(c.Series);

    // The ranges run top down (range 0 in the top row) without labels or grid.
    auto *rangeAxis = new QBarCategoryAxis;
    rangeAxis->append(categories);
    rangeAxis->setLabelsVisible(false);
    rangeAxis->setGridLineVisible(false);
    // An axis has to belong to the chart before the series can be attached to it, so addAxis comes
    // first here and for the value axis.
    chart->addAxis(rangeAxis, Qt::AlignLeft);
    c.Series->attachAxis(rangeAxis);

    c.ValueAxis = new QValueAxis;
    c.ValueAxis->setRange(0.0, 1.0);
    chart->addAxis(c.ValueAxis, Qt::AlignBottom);
    c.Series->attachAxis(c.ValueAxis);

    c.View = new QChartView(chart, parent);
    c.View->setObjectName(name);
    c.View->setRenderHint(QPainter::Antialiasing, false);
    // A disabled view takes no mouse or keyboard input; the chart is for display alone.
    c.View->setEnabled(false);
    return c;
}

} // namespace

double DistributionAxisMax(const std::vector<double> &values)
{
    double largest = 0.0;
    for (double v : values)
        largest = std::max(largest, v);
    // A largest value of 200 gives 202, which leaves a small margin beyond the bar. An empty list
    // or one without positive values gives 1.0, so the axis range never collapses to zero width.
    return largest > 0.0 ? largest * 1.01 : 1.0;
}

QChart *TDistributionChart::Chart() const
{
    return View ? View->chart() : nullptr;
}

QString TDistributionChart::Title() const
{
    return Chart() ? QString(Chart()->title()).replace(QStringLiteral("<br>"), QStringLiteral("\n"))
                   : QString();
}

double TDistributionChart::Bar(int i) const
{
    if (!Series || i < 0 || i >= Series->count())
        return 0.0;
    // The value of range i lies in set i at its own row: bar 2 is read from set 2, category 5. The
    // other entries of the set stay zero.
    return Series->barSets().at(i)->at(RangeRow(i));
}

TFrame_ResultDistribution::TFrame_ResultDistribution(TForm_App &owner) : TFrame_ResultBase(owner)
{
    Build();
}

TFrame_ResultDistribution::TFrame_ResultDistribution(QWidget *parent) : TFrame_ResultBase(parent)
{
    Build();
}

void TFrame_ResultDistribution::Build()
{
    setObjectName(QStringLiteral("Frame_ResultDistribution"));
    GridFrame = new TResultGrid(this);
    GridFrame->setObjectName(QStringLiteral("GridFrame"));
    // Up to the charts' left edge at 764.
    GridFrame->setGeometry(4, 32, 760, 241);
    GridGap = new TResultGrid(this);
    GridGap->setObjectName(QStringLiteral("GridGap"));
    GridGap->setGeometry(4, 280, 760, 241);
    for (TResultGrid *grid : {GridFrame, GridGap}) {
        grid->SetDefaultRowHeight(21);
        grid->OnDrawCell = [](QPainter &painter, int col, int row, const QRect &rect) {
            CommonDrawCell(painter, col, row, rect, {3});
        };
    }
    ChartFrame = MakeChart(this, QStringLiteral("Rx Frame Size"), QStringLiteral("ChartFrame"));
    ChartFrame.View->setGeometry(764, 56, 208, 225);
    ChartGap = MakeChart(this, QStringLiteral("Rx Gap Size"), QStringLiteral("ChartGap"));
    ChartGap.View->setGeometry(764, 304, 208, 225);
}

// Lays out one table as a caption column, a Tx pair and an Rx pair, each pair being Current
// followed by Accumulated. Eight ranges give ten rows. The button index is the table's slot in
// CounterDisplayButtons.
void TFrame_ResultDistribution::SetupTable(TResultGrid *grid, const QString &caption, int count, int button)
{
    grid->SetColCount(5);
    grid->SetRowCount(kFirstRangeRow + count);
    SetupGrid(grid, true);
    grid->SetColWidth(0, 304);
    // Odd columns hold current values and even ones the wider accumulated values. With the caption
    // the widths add up to 304 + 2 * (86 + 142) = 760, the width Build gives the grid.
    for (int col = 1; col <= 4; ++col)
        grid->SetColWidth(col, col % 2 == 1 ? 86 : 142);
    AddColumnHeader(caption, grid, 0, 0, 1, 2, Qt::AlignCenter);
    // The range captions start empty because they depend on the measurement condition;
    // UpdateResult fills them in.
    for (int row = kFirstRangeRow; row < kFirstRangeRow + count; ++row)
        AddRowHeader(QString(), grid, 0, row, 1, 1, Qt::AlignRight | Qt::AlignVCenter);
    AddColumnHeader(QStringLiteral("Tx"), grid, 1, 0, 2, 1, Qt::AlignCenter);
    AddColumnHeader(QStringLiteral("Rx"), grid, 3, 0, 2, 1, Qt::AlignCenter);
    for (int col : {1, 3}) {
        AddColumnHeader(QStringLiteral("Current"), grid, col, 1, 1, 1, Qt::AlignCenter);
        AddColumnHeader(QStringLiteral("Accumulated"), grid, col + 1, 1, 1, 1, Qt::AlignCenter);
    }
    for (int row = kFirstRangeRow; row < kFirstRangeRow + count; ++row)
        for (int col = 1; col <= 4; ++col)
            AddValueLabel(grid, col, row, Qt::AlignRight | Qt::AlignVCenter, false);
    grid->SetRowHeight(1, grid->DefaultRowHeight() * 2);
    CounterDisplayButtons[static_cast<std::size_t>(button)] =
        CreateDataTypeButton(grid, 1, 1, 4, 1, [this](TCounterDisplayButton &b) { DisplayTypeClick(b); });
    StripeGridRows(grid, 1, kFirstRangeRow);
}

void TFrame_ResultDistribution::OnShow()
{
    FFrameSizeCount = kRangeCount;
    FGapSizeCount = kRangeCount;
    SetupTable(GridFrame, QStringLiteral("Frame Size (byte)"), FFrameSizeCount, 0);
    SetupTable(GridGap, QStringLiteral("Gap Size (byte)"), FGapSizeCount, 1);
    // Just the first line is kept. UpdateResult appends a second line with the data type, and
    // without this cut a repeated OnShow would take that line into the caption.
    FChartFrameCaption = ChartFrame.Title().section(QLatin1Char('\n'), 0, 0);
    FChartGapCaption = ChartGap.Title().section(QLatin1Char('\n'), 0, 0);
    FDisplayTypeChanged = true;
}

void TFrame_ResultDistribution::OnInitialize()
{
    // The slots are null until OnShow has created the buttons, hence the test.
    for (TCounterDisplayButton *b : CounterDisplayButtons)
        if (b)
            b->SetDisplayType(cdtBoth);
    FDisplayTypeChanged = true;
}

// Copies the type of the clicked button to the other one, so both tables and both charts switch
// together. The redraw waits for the next UpdateResult.
void TFrame_ResultDistribution::DisplayTypeClick(TCounterDisplayButton &button)
{
    for (TCounterDisplayButton *b : CounterDisplayButtons)
        if (b && b != &button)
            b->SetDisplayType(button.DisplayType());
    FDisplayTypeChanged = true;
}

void TFrame_ResultDistribution::ShowCounter(TMeasData100G &data, TResultGrid *grid, int startCol,
                                            TCounterIndex counter, int count, TCounterDisplayType type,
                                            bool counterRunning)
{
    const TCounterItemInfo &info = kCounterItems[counter];
    for (int i = 0; i < count; ++i) {
        // The column moves on only after a shown value. With both types the pair fills startCol
        // and startCol + 1; with accumulated alone that value goes into startCol, where the
        // current one would stand.
        int col = startCol;
        for (TCounterDataType dataType : {cdCurrent, cdAccumulated}) {
            const TCounterValue value = data.GetCounterValue(dataType, counter, i, 0, false);
            const bool shown = dataType == cdCurrent ? type != cdtAccum : type != cdtCurrent;
            if (shown) {
                ShowCounterValue(grid, col, kFirstRangeRow + i, info, value);
                ++col;
            }
            // Errors are accumulated whether or not the value is shown. Current values count only
            // while the counter measurement runs; accumulated ones count after it has stopped too.
            if (dataType == cdAccumulated || counterRunning)
                AccumulateErrorCounter(dataType, info, value);
        }
    }
}

void TFrame_ResultDistribution::ShowChart(TMeasData100G &data, TDistributionChart &chart,
                                          TCounterIndex counter, TCounterDataType chartType, int count)
{
    // A chart that is not visible is left as it is and catches up at the first update after it
    // appears.
    if (!chart.Series || !chart.View->isVisible())
        return;
    std::vector<double> values;
    const QList<QBarSet *> sets = chart.Series->barSets();
    for (int i = 0; i < count && i < sets.size(); ++i) {
        const TCounterValue v = data.GetCounterValue(chartType, counter, i, 0, false);
        double value = 0.0;
        // An invalid counter is drawn as an empty bar and enters the axis scaling as zero.
        if (IsValidCounter(v))
            value =
                v.ValueType == cvFloat ? static_cast<double>(v.FloatValue) : static_cast<double>(v.IntValue);
        values.push_back(value);
        // Replacing a value makes the chart redraw, so unchanged bars are left alone.
        if (sets[i]->at(RangeRow(i)) != value)
            sets[i]->replace(RangeRow(i), value);
    }
    chart.ValueAxis->setRange(0.0, DistributionAxisMax(values));
}

void TFrame_ResultDistribution::UpdateResult(TMeasDataProvider *provider, TMeasControl &ctrl)
{
    // Another kind of provider gives null. The display type and the elapsed time are still handled
    // below; captions, counters and bars need the data.
    auto *data = dynamic_cast<TMeasData100G *>(provider);
    const bool counterRunning = ctrl.IsStarted(mfCounter);
    const TCounterDisplayType type =
        CounterDisplayButtons[0] ? CounterDisplayButtons[0]->DisplayType() : cdtBoth;
    // A chart shows one data type at a time: accumulated when that type alone is selected, current
    // for both other choices.
    const TCounterDataType chartType = type == cdtAccum ? cdAccumulated : cdCurrent;

    if (FDisplayTypeChanged) {
        for (TResultGrid *grid : {GridFrame, GridGap}) {
            // Columns 1 and 3 are the first columns of the Tx and Rx pairs.
            for (int col : {1, 3}) {
                SetCellDisplayType_Header(grid, col, 1, type);
                SetCellDisplayType_Range(grid, col, kFirstRangeRow, type, true);
            }
        }
        const QString suffix =
            chartType == cdAccumulated ? QStringLiteral("(Accumulated)") : QStringLiteral("(Current)");
        SetChartTitle(ChartFrame.Chart(), FChartFrameCaption + QLatin1Char('\n') + suffix);
        SetChartTitle(ChartGap.Chart(), FChartGapCaption + QLatin1Char('\n') + suffix);
        FDisplayTypeChanged = false;
    }

    ShowCounterElapsed(ctrl);
    if (!data)
        return;

    // The captions are written at each update because the oversize threshold, which shapes the
    // range texts, belongs to the condition and can change.
    for (int i = 0; i < FFrameSizeCount; ++i)
        UpdateCell(GridFrame, 0, kFirstRangeRow + i,
                   QString::fromStdString(FrameSizeRangeText(i, data->Condition.OversizeThreshold)));
    ShowCounter(*data, GridFrame, 1, ciTxFrameDist, FFrameSizeCount, type, counterRunning);
    ShowCounter(*data, GridFrame, 3, ciRxFrameDist, FFrameSizeCount, type, counterRunning);
    ShowChart(*data, ChartFrame, ciRxFrameDist, chartType, FFrameSizeCount);

    const TGapSizeCountSetting &gap = data->Condition.GapSizeCount;
    // Any unit other than 1 is taken as 0, which keeps the index into the unit names at 0 or 1.
    const int unit = gap.GapUnit == 1 ? 1 : 0;
    UpdateCell(GridGap, 0, 0,
               QStringLiteral("Gap Size (%1)").arg(QString::fromLatin1(GapCountUnitNames[unit])));
    for (int i = 0; i < FGapSizeCount; ++i)
        UpdateCell(GridGap, 0, kFirstRangeRow + i,
                   QString::fromStdString(GapSizeRangeText(data->StartupMode(), i, gap)));
    ShowCounter(*data, GridGap, 1, ciTxGapDist, FGapSizeCount, type, counterRunning);
    ShowCounter(*data, GridGap, 3, ciRxGapDist, FGapSizeCount, type, counterRunning);
    ShowChart(*data, ChartGap, ciRxGapDist, chartType, FGapSizeCount);
}

} // namespace ui
} // namespace ethernet
