/*
 * Plots counter history against time and shows the counters as large figures on a second page.
 * UpdateResult drives it: it takes over the selected items, then on every second call, while
 * counting runs, re-reads the whole time window from the data provider, passes the samples to the
 * series, has them drawn and fits the value axes. Because each pass rebuilds the points, a newly
 * selected item gets its history at once. The 100G variant adds a second line, and bars with an
 * axis of their own. Series are created on first use, not during construction.
 */
#include "framework/ui/ResultChart.h"

#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/PanelFonts.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFontMetrics>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace framework::ui
{

namespace
{

constexpr int kCounterCaptionLargest = 48;
constexpr int kCounterCaptionSmallest = 28;
constexpr int kCounterValueLargest = 120;
constexpr int kCounterValueSmallest = 70;
constexpr int kMaxAxisLabels = 10;

const QColor kCounterBlack{0, 0, 0};
const QColor kCounterCaptionColor{255, 255, 0};

qint64 Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The size is in pixels, the unit FitFontSize works in. The label stays hidden until
// UpdateCounterCaption shows it.
QLabel *MakeCounterLabel(QWidget *parent, const QString &name, int points, const QColor &color)
{
    auto *lbl = new QLabel(parent);
    lbl->setObjectName(name);
    lbl->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("MS UI Gothic"));
    f.setPixelSize(points);
    f.setBold(true);
    lbl->setFont(f);
    QPalette pal = lbl->palette();
    pal.setColor(QPalette::WindowText, color);
    lbl->setPalette(pal);
    lbl->setAlignment(Qt::AlignCenter);
    lbl->hide();
    return lbl;
}

// Writes the text at the fitting size (left-justified at the smallest)
// and only what changed.
void FitLabel(QLabel *lbl, const QString &text, int largest, int smallest)
{
    QFont f = lbl->font();
    const int size = FitFontSize(f, text, lbl->contentsRect().width() - 2 * kCxBorder, largest, smallest);
    if (f.pixelSize() != size) {
        f.setPixelSize(size);
        lbl->setFont(f);
    }
    // At the smallest size the text may still be too wide; left alignment then keeps its beginning
    // in view.
    const Qt::Alignment align = (size == smallest ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
    if (lbl->alignment() != align)
        lbl->setAlignment(align);
    if (lbl->text() != text)
        lbl->setText(text);
}

} // namespace

// --- Arithmetic ----------------------------------------------------------------------------

TChartAxisRange ChartAxisRange(double dataMax)
{
    TChartAxisRange r;
    // NaN, infinity and negative values are treated as no data, so they can't reach the axis or
    // the logarithm below.
    if (!std::isfinite(dataMax) || dataMax < 0.0)
        dataMax = 0.0;
    // An axis needs some height, so without data it ends at 1.
    r.Max = dataMax > 0.0 ? dataMax : 1.0;
    // Very large and very small values get exponent labels: 12000000 is written as 1.20E+07.
    r.ExpFormat = dataMax >= 10000000.0 || (dataMax > 0.0 && dataMax <= 1e-7);
    // A tenth of the power of ten at or below the span. With Min at 0 and a maximum of 2500, log10
    // is about 3.4, floor makes it 3, and 10 to the power of 2 gives 100. The test keeps zero away
    // from log10, and an increment of 0 tells ApplyAxisRange to use fixed ticks.
    r.Increment = dataMax > r.Min ? std::pow(10.0, std::floor(std::log10(dataMax - r.Min)) - 1.0) : 0.0;
    return r;
}

// Tries the sizes from the largest down and takes the first at which the text is narrower than
// width. The smallest is returned without measuring, so it does not promise a fit: with 48 and 28,
// sizes 48 to 29 are measured. The font is a copy, so the caller's own is not changed.
int FitFontSize(QFont font, const QString &text, int width, int largest, int smallest)
{
    for (int size = largest; size > smallest; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) < width)
            return size;
    }
    return smallest;
}

QString ChartSeriesTitle(const QString &name, const QString &unit)
{
    // A unit already in the name is not added twice: with unit bps, "Rate (bps)" stays as it is
    // and "Rate" becomes "Rate (bps)".
    if (unit.isEmpty() || name.contains(QLatin1Char('(') + unit + QLatin1Char(')')))
        return name;
    return name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

QString ChartItemTitle(const QString &name, std::int32_t laneNo, std::int32_t subItemCount)
{
    // An item without sub-items needs no lane in its title. Otherwise a negative lane means all of
    // them: -1 gives "Name All" and 3 gives "Name #3".
    if (subItemCount <= 1)
        return name;
    return laneNo < 0 ? name + QStringLiteral(" All") : name + QStringLiteral(" #") + QString::number(laneNo);
}

// --- TChartSeries --------------------------------------------------------------------------

TChartSeries::TChartSeries(QChart *chart, TKind kind, const QColor &color, QDateTimeAxis *timeAxis,
                           QValueAxis *valueAxis)
    : FChart(chart), FKind(kind), FColor(color), FTimeAxis(timeAxis), FValueAxis(valueAxis)
{
    // Bars need one area series, drawn from the outline that Render fills. A line may need several
    // QLineSeries, one for each unbroken piece, and FHead is the first.
    if (FKind == skBar) {
        FBarOutline = new QLineSeries(FChart);
        FBars = new QAreaSeries(FBarOutline);
        FBars->setColor(FColor);
        FBars->setBorderColor(FColor);
        FChart->addSeries(FBars);
        FBars->attachAxis(FTimeAxis);
        FBars->attachAxis(FValueAxis);
    } else {
        FHead = NewLine();
    }
}

// Makes a line with the colour, title and visibility of the whole series, so that a piece added
// later looks like the first one.
QLineSeries *TChartSeries::NewLine()
{
    auto *line = new QLineSeries;
    QPen pen(FColor);
    pen.setWidth(2);
    line->setPen(pen);
    line->setPointsVisible(false);
    line->setName(FTitle);
    // The line has to join the chart before axes can be attached, and the legend creates its
    // marker at this point too.
    FChart->addSeries(line);
    line->attachAxis(FTimeAxis);
    line->attachAxis(FValueAxis);
    line->setVisible(FActive);
    // FHead is still null while the constructor makes the first line, which therefore keeps its
    // legend marker. Later pieces hide theirs, or one item would be listed several times.
    if (FHead) {
        for (QLegendMarker *m : FChart->legend()->markers(line))
            m->setVisible(false);
    }
    return line;
}

QAbstractSeries *TChartSeries::Head() const
{
    return FKind == skBar ? static_cast<QAbstractSeries *>(FBars) : static_cast<QAbstractSeries *>(FHead);
}

// Renders at once, so the old curve disappears even when no new points follow.
void TChartSeries::Clear()
{
    FPoints.clear();
    Render();
}

// Only stores the point; Render draws it. An invalid point is kept because it marks a gap in the
// line.
void TChartSeries::AddPoint(qint64 x, double y, bool valid)
{
    FPoints.push_back({x, valid ? y : 0.0, valid});
}

// Gaps are left out. With no valid point the result is 0, which ChartAxisRange turns into an axis
// ending at 1.
double TChartSeries::MaxValue() const
{
    double m = 0.0;
    for (const TChartPoint &p : FPoints)
        if (p.Valid)
            m = std::max(m, p.Y);
    return m;
}

void TChartSeries::Render()
{
    // Oldest point first.
    std::vector<TChartPoint> points = FPoints;
    // UpdateResult adds the newest point first, while the lines and bars are built along rising
    // time. Sorting a copy leaves FPoints in the order it was filled.
    std::sort(points.begin(), points.end(),
              [](const TChartPoint &a, const TChartPoint &b) { return a.X < b.X; });
    FPieceCount = 0;
    if (FKind == skBar) {
        QList<QPointF> outline;
        for (const TChartPoint &p : points) {
            if (!p.Valid)
                continue;
            // Times are in milliseconds, so a bar is one second wide: a point at 10000 spans 9500
            // to 10500 and touches the bar of 11000. Each bar starts and ends at zero, so across a
            // gap the outline runs along the base line.
            const double left = static_cast<double>(p.X) - 500.0;
            const double right = static_cast<double>(p.X) + 500.0;
            outline << QPointF(left, 0.0) << QPointF(left, p.Y) << QPointF(right, p.Y) << QPointF(right, 0.0);
            ++FPieceCount;
        }
        FBarOutline->replace(outline);
        return;
    }
    // A gap closes the current piece and the next valid point opens a new one. Valid, valid, gap,
    // valid gives two pieces, drawn by FHead and one line of FExtra; a single line would connect
    // the points across the gap.
    std::vector<QList<QPointF>> pieces;
    bool open = false;
    for (const TChartPoint &p : points) {
        if (!p.Valid) {
            open = false;
            continue;
        }
        if (!open)
            pieces.emplace_back();
        open = true;
        pieces.back() << QPointF(static_cast<double>(p.X), p.Y);
    }
    FPieceCount = static_cast<int>(pieces.size());
    // The + 1 counts FHead, which takes the first piece. Lines in FExtra are kept for later
    // passes, so the list grows to the largest number of pieces seen.
    while (FExtra.size() + 1 < pieces.size())
        FExtra.push_back(NewLine());
    for (std::size_t i = 0; i <= FExtra.size(); ++i) {
        QLineSeries *line = i == 0 ? FHead : FExtra[i - 1];
        // Lines left over from a pass with more gaps are emptied, or their old pieces would stay
        // on the chart.
        line->replace(i < pieces.size() ? pieces[i] : QList<QPointF>{});
    }
}

void TChartSeries::SetTitle(const QString &title)
{
    // Kept for the pieces that NewLine may add later.
    FTitle = title;
    if (FBars)
        FBars->setName(title);
    if (FHead)
        FHead->setName(title);
    for (QLineSeries *line : FExtra)
        line->setName(title);
}

void TChartSeries::SetActive(bool active)
{
    if (FActive == active)
        return;
    FActive = active;
    if (FBars)
        FBars->setVisible(active);
    if (FHead)
        FHead->setVisible(active);
    for (QLineSeries *line : FExtra) {
        line->setVisible(active);
        // Changing a line's visibility also changes its legend marker, so the markers of the extra
        // pieces have to be hidden again.
        for (QLegendMarker *m : FChart->legend()->markers(line))
            m->setVisible(false);
    }
}

// --- TFrame_ResultChart --------------------------------------------------------------------

TFrame_ResultChart::TFrame_ResultChart(TForm_App &owner, std::optional<TChartItemParams> itemParams)
    : TFrame_ResultBase(owner), FItemParams(itemParams)
{
    Build();
}

TFrame_ResultChart::TFrame_ResultChart(QWidget *parent) : TFrame_ResultBase(parent)
{
    Build();
}

TFrame_ResultChart::~TFrame_ResultChart() = default;

// Runs inside the base constructors, where a call to MakeSeries could not reach a derived class.
// So the pages and common axes are made here, and the series wait for CreateSeries.
void TFrame_ResultChart::Build()
{
    setObjectName(QStringLiteral("Frame_ResultChart"));
    PaneGeneral->setFixedHeight(43);
    PaneGeneral->setGeometry(0, 0, width(), 43);
    BtnLogarithm = new TQvPanelButton(PaneGeneral);
    BtnLogarithm->setObjectName(QStringLiteral("BtnLogarithm"));
    BtnLogarithm->setText(QStringLiteral("Logarithm"));
    BtnLogarithm->SetStyle(framework::ui::btToggle);
    BtnLogarithm->hide();

    ResultPages = new QTabWidget(this);
    ResultPages->setObjectName(QStringLiteral("ResultPages"));
    ResultPages->setFont(ui::PageCaptionFont());
    ResultPages->setGeometry(0, 43, width(), height() - 43);

    TabChart = new QWidget;
    TabChart->setObjectName(QStringLiteral("TabChart"));
    auto *chartLayout = new QVBoxLayout(TabChart);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    BottomAxis = new QDateTimeAxis;
    BottomAxis->setFormat(QStringLiteral("hh:mm:ss"));
    // Seven ticks enclose six intervals, so the initial 60 second window has a label every 10
    // seconds.
    BottomAxis->setTickCount(7);
    chart->addAxis(BottomAxis, Qt::AlignBottom);
    LeftAxis = new QValueAxis;
    chart->addAxis(LeftAxis, Qt::AlignLeft);
    ApplyAxisRange(LeftAxis, LeftRange);
    Chart1 = new QChartView(chart, TabChart);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    // A disabled view takes no mouse or key input.
    Chart1->setEnabled(false);
    chartLayout->addWidget(Chart1);
    ResultPages->addTab(TabChart, QStringLiteral("Chart"));

    TabCounter = new QWidget;
    TabCounter->setObjectName(QStringLiteral("TabCounter"));
    auto *counterLayout = new QVBoxLayout(TabCounter);
    counterLayout->setContentsMargins(0, 0, 0, 0);
    counterLayout->setSpacing(2);
    PanelCommon = new QWidget(TabCounter);
    PanelCommon->setObjectName(QStringLiteral("PanelCommon"));
    PanelCommon->setFixedHeight(43);
    BlnCurrent = new TQvPanelButton(PanelCommon);
    BlnCurrent->setObjectName(QStringLiteral("BlnCurrent"));
    BlnCurrent->setText(QStringLiteral("Current"));
    BlnCurrent->SetStyle(framework::ui::btToggle);
    BlnCurrent->setGeometry(4, 4, 120, 35);
    BtnAccumu = new TQvPanelButton(PanelCommon);
    BtnAccumu->setObjectName(QStringLiteral("BtnAccumu"));
    BtnAccumu->setText(QStringLiteral("Accumulated"));
    BtnAccumu->SetStyle(framework::ui::btToggle);
    BtnAccumu->setGeometry(128, 4, 120, 35);
    connect(BlnCurrent, &framework::ui::TQvButtonBase::OnClick, this,
            [this] { CounterTypeClick(BlnCurrent); });
    connect(BtnAccumu, &framework::ui::TQvButtonBase::OnClick, this, [this] { CounterTypeClick(BtnAccumu); });
    counterLayout->addWidget(PanelCommon);
    for (int k = 0; k < 2; ++k) {
        auto *block = new QWidget(TabCounter);
        // Without this the block would not paint the black background set in its palette.
        block->setAutoFillBackground(true);
        QPalette pal = block->palette();
        pal.setColor(QPalette::Window, kCounterBlack);
        block->setPalette(pal);
        auto *v = new QVBoxLayout(block);
        QLabel *caption = MakeCounterLabel(block, QStringLiteral("LblCounter%1").arg(k + 1),
                                           kCounterCaptionLargest, kCounterCaptionColor);
        QLabel *value = MakeCounterLabel(block, QStringLiteral("LblValue%1").arg(k + 1), kCounterValueLargest,
                                         ResultColor::HeaderText);
        v->addWidget(caption);
        v->addWidget(value, 1);
        counterLayout->addWidget(block, 1);
        (k == 0 ? LblCounter1 : LblCounter2) = caption;
        (k == 0 ? LblValue1 : LblValue2) = value;
    }
    ResultPages->addTab(TabCounter, QStringLiteral("Counter"));

    // The window starts as the 60 seconds up to now, so the axis is valid before the first data
    // arrive.
    FChartTime = Now();
    FTimeSpan = 60;
    UpdateTimeAxis();
}

// Creates the series on demand. An index outside the list makes at() throw.
TChartSeries &TFrame_ResultChart::Series(int index)
{
    if (FSeries.empty())
        MakeSeries();
    return *FSeries.at(static_cast<std::size_t>(index));
}

// Can be called repeatedly: existing series are kept, and the item list is rebuilt, with all
// selections reset, only when its size no longer matches ItemCount.
void TFrame_ResultChart::CreateSeries()
{
    if (FSeries.empty())
        MakeSeries();
    if (FItems.size() != static_cast<std::size_t>(ItemCount()))
        FItems.assign(static_cast<std::size_t>(ItemCount()), TChartItem{});
}

void TFrame_ResultChart::MakeSeries()
{
    FSeries.push_back(std::make_unique<TChartSeries>(Chart1->chart(), TChartSeries::skLine, QColor(0, 0, 255),
                                                     BottomAxis, LeftAxis));
}

// FChartTime is both the right edge of the time axis and the time AddPoint gives to the newest
// sample.
void TFrame_ResultChart::SetChartTime(qint64 msecs)
{
    FChartTime = msecs;
    UpdateTimeAxis();
}

void TFrame_ResultChart::SetTimeSpan(int seconds)
{
    FTimeSpan = seconds;
    UpdateTimeAxis();
}

void TFrame_ResultChart::UpdateTimeAxis()
{
    // The span is in seconds and the axis in milliseconds: 60 puts the left edge 60000 before
    // FChartTime. The LL constant makes the product 64 bits wide.
    BottomAxis->setRange(QDateTime::fromMSecsSinceEpoch(FChartTime - 1000LL * FTimeSpan),
                         QDateTime::fromMSecsSinceEpoch(FChartTime));
}

// Restarts the history. FValidPoints at 0 keeps older samples of the provider off the chart.
// FUpdateCount at 0 means that the next counting update makes it 1 and is skipped, and the one
// after it draws.
void TFrame_ResultChart::ClearChart()
{
    CreateSeries();
    FValidPoints = 0;
    FUpdateCount = 0;
    for (int i = 0; i < ItemCount(); ++i)
        Series(i).Clear();
}

void TFrame_ResultChart::OnShow()
{
    CreateSeries();
    ClearChart();
    ResultPages->setCurrentWidget(TabChart);
    BlnCurrent->SetChecked(true);
    BtnAccumu->SetChecked(false);
    // Makes the next update write the captions, since the labels are hidden and emptied below.
    FDisplayTypeChanged = true;
    for (QLabel *lbl : {LblCounter1, LblCounter2, LblValue1, LblValue2}) {
        lbl->hide();
        lbl->clear();
    }
}

void TFrame_ResultChart::OnInitialize()
{
    OnShow();
}

void TFrame_ResultChart::CounterTypeClick(TQvPanelButton *clicked)
{
    // The two buttons choose one type: the clicked one stays down.
    BlnCurrent->SetChecked(clicked == BlnCurrent);
    BtnAccumu->SetChecked(clicked == BtnAccumu);
    // Nothing is redrawn here: the next UpdateResult changes the captions, and the figures follow
    // with the next drawing pass.
    FDisplayTypeChanged = true;
}

void TFrame_ResultChart::SetItem(int index, TMeasDataProvider &data, TMeasDataType dataType,
                                 std::int32_t itemId, std::int32_t laneNo)
{
    CreateSeries();
    if (index < 0 || index >= ItemCount())
        return;
    TChartItem &item = FItems[static_cast<std::size_t>(index)];
    // UpdateResult calls this on each update, so an unchanged selection has to leave here or the
    // curve would be wiped every time.
    if (item.DataType == dataType && item.ItemId == itemId && item.LaneNo == laneNo)
        return;
    TChartSeries &series = Series(index);
    series.Clear();
    // Stored even if the lookup below fails, so the same unknown item is not looked up again here.
    // FValidPoints is left alone, so the new item is drawn with as many past samples as the old
    // one had.
    item = {dataType, itemId, laneNo};
    TItemQueryInfo info;
    // A negative item means nothing is selected; it and an item unknown to the provider switch the
    // series off.
    if (itemId >= 0 && data.QueryItemInfo(dataType, itemId, info)) {
        SetChartTitle(index, ChartItemTitle(QString::fromStdString(info.Name), laneNo, info.DataCount),
                      QString::fromStdString(std::string(info.Info.Counter.UnitName)));
        series.SetActive(true);
    } else {
        series.SetActive(false);
    }
    FDisplayTypeChanged = true;
}

void TFrame_ResultChart::SetChartTitle(int index, const QString &itemName, const QString &itemUnit)
{
    Series(index).SetTitle(ChartSeriesTitle(itemName, itemUnit));
}

void TFrame_ResultChart::UpdateCounterCaption(int index, bool, bool)
{
    // The counter page has two blocks, so a third series has a curve but no figures.
    if (index > 1)
        return;
    QLabel *caption = index == 0 ? LblCounter1 : LblCounter2;
    QLabel *value = index == 0 ? LblValue1 : LblValue2;
    const TChartSeries &series = Series(index);
    // Caption and value are shown or hidden together, so a figure never stands without its name.
    const bool shown = series.Active() && Item(index).ItemId >= 0;
    if (shown) {
        const QString text = series.Title() + (BlnCurrent->Checked() ? QStringLiteral(" - Current")
                                                                     : QStringLiteral(" - Accumulated"));
        FitLabel(caption, text, kCounterCaptionLargest, kCounterCaptionSmallest);
    }
    caption->setVisible(shown);
    value->setVisible(shown);
}

void TFrame_ResultChart::UpdateCounterValue(int index, TMeasDataProvider &data)
{
    if (index > 1)
        return;
    const TChartItem &item = Item(index);
    TItemQueryInfo info;
    if (item.ItemId < 0 || !data.QueryItemInfo(item.DataType, item.ItemId, info))
        return;
    const TCounterDataType type = BlnCurrent->Checked() ? cdCurrent : cdAccumulated;
    // The 0 asks for the newest sample; UpdateResult passes larger numbers there to go back in
    // time.
    const TCounterValue v =
        data.QueryItemData(item.DataType, item.ItemId, type, item.LaneNo, 0, false).Counter;
    const TCounterItemInfo &counter = info.Info.Counter;
    // Some counters lack a current or an accumulated value; dashes then take the place of a
    // number.
    const QString text = HasCounterData(counter, type)
                             ? QString::fromStdString(FormatCounterValue(counter, v))
                             : QStringLiteral("-----");
    QLabel *lbl = index == 0 ? LblValue1 : LblValue2;
    FitLabel(lbl, text, kCounterValueLargest, kCounterValueSmallest);
    const QColor color = HasErrorCount(counter, v) || HasTxErrorCount(counter, v) ? ResultColor::Error
                                                                                  : ResultColor::HeaderText;
    // The palette is set only when the colour really changes, which spares the label a repaint.
    if (lbl->palette().color(QPalette::WindowText) != color) {
        QPalette pal = lbl->palette();
        pal.setColor(QPalette::WindowText, color);
        lbl->setPalette(pal);
    }
}

void TFrame_ResultChart::AddPoint(int index, int p, bool valid, double value)
{
    // A value the chart can't show becomes a gap, even if the caller marked it valid.
    if (!std::isfinite(value) || value < 0.0) {
        value = 0.0;
        valid = false;
    }
    TChartSeries &series = Series(index);
    series.SetActive(true);
    // p counts seconds back from the newest sample: with FChartTime at 100000, p = 3 lands at
    // 97000.
    series.AddPoint(FChartTime - 1000LL * p, value, valid);
}

void TFrame_ResultChart::UpdateResult(TMeasDataProvider *data, TMeasControl &ctrl)
{
    CreateSeries();
    ShowCounterElapsed(ctrl);
    if (!data)
        return;
    TForm_App *form = OwnerForm();
    // The selection lives in parameters with consecutive IDs: series i uses Item + i and LaneNo +
    // i. Unless both exist and are list parameters, the series keeps its item.
    if (form && FItemParams) {
        TParamMgr &params = form->Channel().Parameters();
        for (int i = 0; i < ItemCount(); ++i) {
            auto *item = dynamic_cast<TListParameter *>(
                params.FindFromID(static_cast<std::uint16_t>(FItemParams->Item + i)));
            auto *lane = dynamic_cast<TListParameter *>(
                params.FindFromID(static_cast<std::uint16_t>(FItemParams->LaneNo + i)));
            if (item && lane)
                SetItem(i, *data, mdCounter, item->SelectedValue(), lane->SelectedValue());
        }
    }
    // Comes before the test for running counters, so a new item or counter type changes the
    // captions even while the measurement is stopped.
    if (FDisplayTypeChanged) {
        for (int i = 0; i < ItemCount() && i < 2; ++i)
            UpdateCounterCaption(i, false, false);
        FDisplayTypeChanged = false;
    }

    // With the counters stopped, the chart and its time axis stay frozen at the last drawn state.
    if (!ctrl.IsStarted(mfCounter))
        return;
    // The count alternates between 1 and 0, so one call in two goes on to draw.
    FUpdateCount = (FUpdateCount + 1) % 2;
    if (FUpdateCount != 0)
        return;
    // Each drawing pass adds one second of history until the window is full, so the curve grows
    // from the right edge.
    FValidPoints = std::min(FValidPoints + 1, FTimeSpan);
    for (int i = 0; i < ItemCount(); ++i) {
        TChartSeries &series = Series(i);
        // Done before the item is checked, so a series whose item is gone is left empty.
        series.Clear();
        const TChartItem &item = Item(i);
        TItemQueryInfo info;
        if (item.ItemId < 0 || !data->QueryItemInfo(item.DataType, item.ItemId, info))
            continue;
        // Has to come before the points are added, because AddPoint counts back from this time.
        SetChartTime(Now());
        for (int p = 0; p < FTimeSpan; ++p) {
            // With FValidPoints at 3, samples 0, 1 and 2 are read from the provider and the older
            // positions become gaps.
            if (p < FValidPoints) {
                const TCounterValue v =
                    data->QueryItemData(item.DataType, item.ItemId, cdCurrent, item.LaneNo, p, false).Counter;
                AddPoint(i, p, IsValidCounter(v),
                         static_cast<double>(CounterValueAsFloat(info.Info.Counter, v)));
            } else {
                AddPoint(i, p, false, 0.0);
            }
        }
        series.Render();
        UpdateCounterValue(i, *data);
    }
    // Runs after the loop because the range depends on the new points of every series on the axis.
    AdjustChartRange();
}

void TFrame_ResultChart::ApplyAxisRange(QValueAxis *axis, const TChartAxisRange &range)
{
    axis->setRange(range.Min, range.Max);
    axis->setLabelFormat(range.ExpFormat ? QStringLiteral("%.2E") : QStringLiteral("%.12g"));
    if (range.Increment > 0.0) {
        // The step between labels is the increment or a multiple of it
        // that keeps the labels apart.
        double step = range.Increment;
        // Multiplying by 2, 2.5 and 2 in turn takes a step of 100 to 200, 500 and 1000, which
        // keeps the labels round. For a range of 2500, 100 gives 25 intervals and 200 gives 12.5,
        // both above the limit of 10; 500 gives 5 and is used. The bound on k ends the loop in any
        // case.
        for (int k = 0; (range.Max - range.Min) / step > kMaxAxisLabels && k < 64; ++k)
            step *= (k % 3 == 1) ? 2.5 : 2.0;
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(range.Min);
        axis->setTickInterval(step);
    } else {
        // Without an increment there is no step to build on, so the range is cut into four equal
        // parts.
        axis->setTickType(QValueAxis::TicksFixed);
        axis->setTickCount(5);
    }
}

void TFrame_ResultChart::AdjustChartRange()
{
    double m = 0.0;
    // A hidden series or one on another axis must not stretch the left scale.
    for (int i = 0; i < ItemCount(); ++i)
        if (Series(i).ValueAxis() == LeftAxis && Series(i).Active())
            m = std::max(m, Series(i).MaxValue());
    LeftRange = ChartAxisRange(m);
    // LeftRange is updated even when the axis is hidden; only the drawing work is saved.
    if (LeftAxis->isVisible())
        ApplyAxisRange(LeftAxis, LeftRange);
}

// --- TFrame_ResultChart100G ------------------------------------------------------------------

TFrame_ResultChart100G::TFrame_ResultChart100G(TForm_App &owner, std::optional<TChartItemParams> itemParams)
    : TFrame_ResultChart(owner, itemParams)
{
    setObjectName(QStringLiteral("Frame_ResultChart100G"));
}

TFrame_ResultChart100G::TFrame_ResultChart100G(QWidget *parent) : TFrame_ResultChart(parent)
{
    setObjectName(QStringLiteral("Frame_ResultChart100G"));
}

// Adds the right axis along with the series, since both are needed just once and the chart exists
// by now.
void TFrame_ResultChart100G::MakeSeries()
{
    QChart *chart = Chart1->chart();
    RightAxis = new QValueAxis;
    chart->addAxis(RightAxis, Qt::AlignRight);
    ApplyAxisRange(RightAxis, RightRange);
    // The bars are made first so that they are drawn behind the lines.
    auto bars =
        std::make_unique<TChartSeries>(chart, TChartSeries::skBar, QColor(255, 0, 0), BottomAxis, RightAxis);
    FSeries.push_back(
        std::make_unique<TChartSeries>(chart, TChartSeries::skLine, QColor(0, 0, 255), BottomAxis, LeftAxis));
    FSeries.push_back(
        std::make_unique<TChartSeries>(chart, TChartSeries::skLine, QColor(0, 160, 0), BottomAxis, LeftAxis));
    // Created first but stored last: the lines keep indexes 0 and 1, which have the two counter
    // blocks, and the bars get 2, the index AdjustChartRange relies on.
    FSeries.push_back(std::move(bars));
}

void TFrame_ResultChart100G::OnShow()
{
    TFrame_ResultChart::OnShow();
}

void TFrame_ResultChart100G::AdjustChartRange()
{
    TFrame_ResultChart::AdjustChartRange();
    const TChartSeries &bars = Series(2);
    // The bars are scaled on their own, so their size doesn't flatten the lines. When inactive
    // they count as 0 and the axis ends at 1.
    RightRange = ChartAxisRange(bars.Active() ? bars.MaxValue() : 0.0);
    if (RightAxis->isVisible())
        ApplyAxisRange(RightAxis, RightRange);
}

} // namespace framework::ui
