/*
 * Draws script results as line and bar series in a Qt chart and saves the picture as PNG. Series,
 * points and axis settings are kept in the sheet's own data, and most changes end in Refresh,
 * which derives the Qt axes, ranges, bar outlines and point labels from them. Bars have no Qt
 * series of their own here: each bar series is an area under an outline that DrawBars rebuilds.
 * The constructor calls Refresh once so that both axes exist before other methods use them. Range
 * and logarithm settings that contradict each other throw EChartError before anything is changed.
 */
#include "ChartSheet.h"

#include "port/bitmap.h"
#include "port/ui/window_grab.h"

#include <lua.hpp>

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace corbane
{

namespace
{

// The part of the width between two neighbouring x values a bar takes.
constexpr double kBarShare = 0.7;

// The same order holds for FAxes, FShown, FShownMin and FShownMax: 0 is the bottom axis, 1 the
// left one.
int IndexOf(TChartAxisIndex axis)
{
    return axis == TChartAxisIndex::XAxis ? 0 : 1;
}

} // namespace

// Gives at most three decimals, no trailing zeros and commas between thousands: 1234567.5 becomes
// "1,234,567.5".
QString FormatChartValue(double value)
{
    double rounded = std::round(value * 1000.0) / 1000.0;
    // Infinity, NaN and values so large that the multiplication overflows are left to Qt's own
    // number text.
    if (!std::isfinite(rounded))
        return QString::number(value);
    if (rounded == 0)
        rounded = 0; // no "-0"
    QString digits = QString::number(std::fabs(rounded), 'f', 3);
    // There are three decimals at this point, so the chopping stops at the decimal point at the
    // latest: "100.000" becomes "100." and then "100", keeping its whole zeros.
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    if (digits.endsWith(QLatin1Char('.')))
        digits.chop(1);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    // Commas go in from right to left, so positions still to come do not shift. With 1234567.5 the
    // point is at 7 and commas go in at 4 and 1; with 123 the start is 0 and none is added.
    for (qsizetype i = (point < 0 ? digits.size() : point) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    // The sign is added last, because a minus among the digits would be counted as one: -123456
    // would get a comma right after it.
    return rounded < 0 ? QLatin1Char('-') + digits : digits;
}

QString QtLabelFormat(const char *valueFormat)
{
    // Qt Charts formats labels printf-like: three decimals for the linear
    // format, a mantissa of two decimals with the exponent for the other.
    return std::strcmp(valueFormat, kLogValueFormat) == 0 ? QStringLiteral("%.2E") : QStringLiteral("%.3f");
}

// --- Series -------------------------------------------------------------------------------

TChartSeries::TChartSeries(QChart *chart, TChartSeriesClass kind, const QString &title, const QColor &color)
    : FChart(chart), FClass(kind), FTitle(title), FColor(color), FTag(LUA_NOREF)
{
    FLine = new QLineSeries;
    if (FClass == TChartSeriesClass::Bar) {
        FArea = new QAreaSeries(FLine);
        // The area series does not own its outline, so the outline is made its child and goes when
        // the area is deleted.
        FLine->setParent(FArea);
        FArea->setName(FTitle);
        FArea->setPointLabelsVisible(false);
    } else {
        FLine->setName(FTitle);
        // Round markers of 3 x 3 pixels on every point, no value marks.
        FLine->setPointsVisible(true);
        FLine->setMarkerSize(3);
        FLine->setPointLabelsVisible(false);
    }
    ApplyPen();
    FChart->addSeries(Shown());
}

TChartSeries::~TChartSeries()
{
    QAbstractSeries *shown = Shown();
    // removeSeries hands ownership back to the caller, so the series must be deleted here. For
    // bars this takes the outline along.
    FChart->removeSeries(shown);
    delete shown;
}

// The series the chart knows. Axes and names must go to this one, since for bars FLine is just the
// outline inside the area.
QAbstractSeries *TChartSeries::Shown() const
{
    return FArea != nullptr ? static_cast<QAbstractSeries *>(FArea) : static_cast<QAbstractSeries *>(FLine);
}

void TChartSeries::ApplyPen()
{
    if (FArea != nullptr) {
        FArea->setColor(FColor);
        FArea->setBorderColor(FColor.darker(130));
        return;
    }
    QPen pen(FColor);
    switch (FLineStyle) {
    case TChartLineStyle::Solid:
        pen.setWidth(2);
        break;
    case TChartLineStyle::Dot:
        pen.setWidth(0); // the thinnest line
        pen.setStyle(Qt::DotLine);
        break;
    case TChartLineStyle::Dash:
        pen.setWidth(0);
        pen.setStyle(Qt::DashLine);
        break;
    }
    FLine->setPen(pen);
    FLine->setColor(FColor);
}

// Rebuilds the outline from FPoints, with each bar standing on `baseline`. Bar widths depend on
// the neighbouring x values, so a new point can change bars that were already drawn.
void TChartSeries::DrawBars(double baseline)
{
    std::vector<double> xs;
    for (const TChartPoint &p : FPoints)
        xs.push_back(p.X);
    std::sort(xs.begin(), xs.end());
    double gap = 1.0;
    // Equal x values are passed over, so two points on one x do not give bars of zero width. A
    // series with a single x keeps the distance 1.
    for (std::size_t i = 1; i < xs.size(); ++i)
        if (xs[i] > xs[i - 1] && (gap == 1.0 || xs[i] - xs[i - 1] < gap))
            gap = xs[i] - xs[i - 1];
    // Half the bar's width: with a gap of 10 it is 3.5, and the bar at x = 20 reaches from 16.5 to
    // 23.5.
    const double half = gap * kBarShare / 2;
    QList<QPointF> outline;
    // Four corners per bar: left foot, left top, right top, right foot. Refresh relies on this
    // order when it reads the width from corners 1 and 2.
    for (const TChartPoint &p : FPoints)
        outline << QPointF(p.X - half, baseline) << QPointF(p.X - half, p.Y) << QPointF(p.X + half, p.Y)
                << QPointF(p.X + half, baseline);
    FLine->replace(outline);
}

// --- The sheet ----------------------------------------------------------------------------

TResultSheet_Chart::TResultSheet_Chart(QWidget *parent) : TResultSheet(parent)
{
    FChart = new QChart;
    // White, a legend of the series, an empty title, no animation.
    FChart->setBackgroundBrush(Qt::white);
    FChart->setPlotAreaBackgroundVisible(false);
    FChart->setAnimationOptions(QChart::NoAnimation);
    QFont titleFont = font();
    titleFont.setPixelSize(16);
    FChart->setTitleFont(titleFont);
    FChart->setTitle(QString());
    FChart->legend()->setVisible(true);
    FChart->legend()->setAlignment(Qt::AlignRight);
    FChart->setLocalizeNumbers(true);
    // The view takes ownership of the chart, and the sheet owns the view as its child.
    FView = new QChartView(FChart, this);
    FView->setObjectName(QStringLiteral("Chart"));
    FView->setRenderHint(QPainter::Antialiasing);
    FView->setBackgroundBrush(palette().color(QPalette::Window));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView);
    // Creates both axes. SetAxisTitle and the range code use FShown without a null test and depend
    // on this call.
    Refresh();
}

TResultSheet_Chart::~TResultSheet_Chart()
{
    // The series go while the chart still exists, because their destructors remove them from it;
    // the child widgets are destroyed later, by the base class.
    ClearSerieses();
}

const std::vector<QColor> &TResultSheet_Chart::Palette()
{
    static const std::vector<QColor> palette = {
        {0x1F, 0x4E, 0xB4}, {0xE0, 0x40, 0x10}, {0x20, 0xA0, 0x40}, {0xD0, 0xA0, 0x00}, {0x80, 0x30, 0xB0},
        {0x00, 0xA0, 0xC0}, {0xB0, 0x20, 0x60}, {0x60, 0x60, 0x60}, {0x90, 0x60, 0x20}, {0x40, 0x40, 0xFF},
    };
    return palette;
}

TChartSeries *TResultSheet_Chart::AddSeries(TChartSeriesClass kind, const QString &title)
{
    // Colours repeat after the tenth: the eleventh series has index 10, which wraps to 0.
    // RemoveSeries does not turn the index back, so the next series goes on through the palette;
    // ClearSerieses starts it again.
    const QColor color = Palette()[static_cast<std::size_t>(FColorIndex) % Palette().size()];
    auto *series = new TChartSeries(FChart, kind, title, color);
    ++FColorIndex;
    FSeries.push_back(series);
    // Refresh attaches series only when it replaces an axis, so a new series must be joined to the
    // present axes here. In the constructor's first Refresh there are none yet.
    for (QAbstractAxis *axis : FShown)
        if (axis != nullptr)
            series->Shown()->attachAxis(axis);
    Refresh();
    return series;
}

void TResultSheet_Chart::RemoveSeries(TChartSeries *series)
{
    auto it = std::find(FSeries.begin(), FSeries.end(), series);
    if (it == FSeries.end())
        return;
    // Taken from the list before it is deleted, so that the Refresh below does not visit a freed
    // series.
    FSeries.erase(it);
    delete series;
    Refresh();
}

void TResultSheet_Chart::ClearSerieses()
{
    std::vector<TChartSeries *> all;
    // The list is emptied before the deletions, so no freed pointer can be found in it meanwhile.
    all.swap(FSeries);
    for (TChartSeries *series : all)
        delete series;
    FColorIndex = 0;
    Refresh();
}

TChartSeries *TResultSheet_Chart::GetSeries(int index) const
{
    if (index < 0 || index >= SeriesCount())
        return nullptr;
    return FSeries[static_cast<std::size_t>(index)];
}

bool TResultSheet_Chart::HasSeries(const TChartSeries *series) const
{
    // Compares addresses without following them. The methods that change a series ask this first,
    // so a pointer that is not in the list is ignored rather than used.
    return std::find(FSeries.begin(), FSeries.end(), series) != FSeries.end();
}

void TResultSheet_Chart::SetChartTitle(const QString &title)
{
    FChart->setTitle(title);
}

QString TResultSheet_Chart::ChartTitle() const
{
    return FChart->title();
}

void TResultSheet_Chart::SetLegend(bool visible)
{
    FChart->legend()->setVisible(visible);
}

bool TResultSheet_Chart::LegendVisible() const
{
    return FChart->legend()->isVisible();
}

TResultSheet_Chart::TAxisState &TResultSheet_Chart::AxisOf(TChartAxisIndex axis)
{
    return FAxes[IndexOf(axis)];
}

const TResultSheet_Chart::TAxisState &TResultSheet_Chart::Axis(TChartAxisIndex axis) const
{
    return FAxes[IndexOf(axis)];
}

void TResultSheet_Chart::SetAxisTitle(TChartAxisIndex axis, const QString &title)
{
    // Kept in the state as well as on the axis, because ReplaceAxis creates a fresh axis and takes
    // the title from here.
    AxisOf(axis).Title = title;
    FShown[IndexOf(axis)]->setTitleText(title);
}

void TResultSheet_Chart::SetAxisRange(TChartAxisIndex axis, double minimum, double maximum)
{
    TAxisState &state = AxisOf(axis);
    // The pair 0, 0 is the request for an automatic range, so a fixed range from 0 to 0 cannot be
    // set.
    if (minimum == 0 && maximum == 0) {
        state.Automatic = true;
    } else {
        // Written as a negation so that NaN is refused too. Both tests come before the first
        // assignment, so a refused range leaves the old one in force.
        if (!(minimum < maximum))
            throw EChartError("max must be larger than min");
        if (state.Logarithmic && !(minimum > 0))
            throw EChartError("range must be larger than 0 on a logarithmic axis");
        state.Automatic = false;
        state.Minimum = minimum;
        state.Maximum = maximum;
    }
    Refresh();
}

// Takes effect only on the bottom axis, and only while that axis is not logarithmic; otherwise the
// value is stored and waits.
void TResultSheet_Chart::SetAxisDistribution(TChartAxisIndex axis, TChartLabelDistribution distribution)
{
    AxisOf(axis).Distribution = distribution;
    Refresh();
}

void TResultSheet_Chart::SetLogarithm(TChartAxisIndex axis, bool logarithmic)
{
    TAxisState &state = AxisOf(axis);
    // The counterpart of the test in SetAxisRange, for a range that was fixed first. Automatic
    // ranges need no test, since Refresh leaves out values that are not above 0.
    if (logarithmic && !state.Automatic && !(state.Minimum > 0))
        throw EChartError("range must be larger than 0 on a logarithmic axis");
    state.Logarithmic = logarithmic;
    Refresh();
}

double TResultSheet_Chart::ShownMinimum(TChartAxisIndex axis) const
{
    // The end computed by the last Refresh, after rounding to nice numbers, and not the value
    // given to SetAxisRange.
    return FShownMin[IndexOf(axis)];
}

double TResultSheet_Chart::ShownMaximum(TChartAxisIndex axis) const
{
    return FShownMax[IndexOf(axis)];
}

const char *TResultSheet_Chart::ValueFormat(TChartAxisIndex axis) const
{
    return Axis(axis).Logarithmic ? kLogValueFormat : kLinearValueFormat;
}

QAbstractAxis *TResultSheet_Chart::ShownAxis(TChartAxisIndex axis) const
{
    return FShown[IndexOf(axis)];
}

void TResultSheet_Chart::AddSeriesValue(TChartSeries *series, double x, double y)
{
    if (!HasSeries(series))
        return;
    // The label is fixed now from the x value and used later if the axis shows point labels.
    series->FPoints.push_back({x, y, FormatChartValue(x)});
    // A line just grows by one point. Bars are not appended, because Refresh rebuilds their whole
    // outline.
    if (series->FClass == TChartSeriesClass::Line)
        series->FLine->append(x, y);
    Refresh();
}

void TResultSheet_Chart::ClearSeriesValues(TChartSeries *series)
{
    if (!HasSeries(series))
        return;
    series->FPoints.clear();
    series->FLine->clear();
    Refresh();
}

void TResultSheet_Chart::SetSeriesColor(TChartSeries *series, const QColor &color)
{
    if (!HasSeries(series))
        return;
    series->FColor = color;
    series->ApplyPen();
}

void TResultSheet_Chart::SetSeriesLineStyle(TChartSeries *series, TChartLineStyle style)
{
    if (!HasSeries(series))
        return;
    // Bars keep their look.
    if (series->FClass == TChartSeriesClass::Line) {
        series->FLineStyle = style;
        series->ApplyPen();
    }
}

void TResultSheet_Chart::SetSeriesTitle(TChartSeries *series, const QString &title)
{
    if (!HasSeries(series))
        return;
    series->FTitle = title;
    series->Shown()->setName(title);
}

// Swaps the Qt axis while keeping its title and series. The order matters: series are detached
// before the old axis leaves the chart, and the new axis must belong to the chart before series
// can be attached to it.
void TResultSheet_Chart::ReplaceAxis(TChartAxisIndex axis, QAbstractAxis *next)
{
    const int i = IndexOf(axis);
    if (QAbstractAxis *old = FShown[i]) {
        for (TChartSeries *series : FSeries)
            series->Shown()->detachAxis(old);
        FChart->removeAxis(old);
        // removeAxis gives the axis back to the caller, so it is deleted here.
        delete old;
    }
    FShown[i] = next;
    next->setTitleText(FAxes[i].Title);
    FChart->addAxis(next, axis == TChartAxisIndex::XAxis ? Qt::AlignBottom : Qt::AlignLeft);
    for (TChartSeries *series : FSeries)
        series->Shown()->attachAxis(next);
}

// Brings the chart in line with the stored data: first the kinds of axis, then the left range, the
// bars, the bottom range and last the point labels. Each step uses results of the ones before it,
// so the order cannot be changed freely.
void TResultSheet_Chart::Refresh()
{
    // The kinds of axis the states ask for.
    for (TChartAxisIndex axis : {TChartAxisIndex::XAxis, TChartAxisIndex::YAxis}) {
        const TAxisState &state = Axis(axis);
        const int i = IndexOf(axis);
        QAbstractAxis::AxisType wanted = QAbstractAxis::AxisTypeValue;
        // Logarithmic scaling takes precedence over point labels on the bottom axis.
        if (state.Logarithmic)
            wanted = QAbstractAxis::AxisTypeLogValue;
        else if (axis == TChartAxisIndex::XAxis && state.Distribution == TChartLabelDistribution::cdPoint)
            wanted = QAbstractAxis::AxisTypeCategory;
        // An axis of the right kind is kept, so adding a value does not rebuild the axes.
        if (FShown[i] != nullptr && FShown[i]->type() == wanted)
            continue;
        QAbstractAxis *next = nullptr;
        if (wanted == QAbstractAxis::AxisTypeLogValue) {
            auto *log = new QLogValueAxis;
            log->setLabelFormat(QtLabelFormat(kLogValueFormat));
            // With -1 Qt works out the number of minor ticks itself.
            log->setMinorTickCount(-1);
            next = log;
        } else if (wanted == QAbstractAxis::AxisTypeCategory) {
            auto *category = new QCategoryAxis;
            category->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            next = category;
        } else {
            auto *value = new QValueAxis;
            value->setLabelFormat(QtLabelFormat(kLinearValueFormat));
            next = value;
        }
        ReplaceAxis(axis, next);
    }

    // The left axis first: the bars stand on its lower end when it is
    // logarithmic, on 0 otherwise.
    auto range = [this](int i, bool logarithmic, bool bars) {
        const TAxisState &state = FAxes[i];
        if (!state.Automatic) {
            FShownMin[i] = state.Minimum;
            FShownMax[i] = state.Maximum;
            return;
        }
        // Starting with the ends crossed makes "no value found" visible: lo stays above hi unless
        // a point is counted.
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (const TChartSeries *series : FSeries)
            for (const TChartPoint &p : series->Points()) {
                const double v = i == 0 ? p.X : p.Y;
                // A logarithmic axis cannot show 0 or less, so such points do not shape the range;
                // NaN is skipped here too.
                if (logarithmic && !(v > 0))
                    continue;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        // Bars start at 0, so the range must reach it: heights from 5 to 8 give 0 to 8.
        if (bars && !logarithmic && lo <= hi) {
            lo = std::min(lo, 0.0);
            hi = std::max(hi, 0.0);
        }
        // Without usable values the range is 0 to 1, or 1 to 10 on a logarithmic axis. A single
        // value gets room on both sides, as a range needs two different ends: 5 gives 4 to 6, or
        // 0.5 to 50.
        if (!(lo <= hi)) {
            lo = logarithmic ? 1 : 0;
            hi = logarithmic ? 10 : 1;
        } else if (lo == hi) {
            lo = logarithmic ? lo / 10 : lo - 1;
            hi = logarithmic ? hi * 10 : hi + 1;
        }
        FShownMin[i] = lo;
        FShownMax[i] = hi;
    };
    bool anyBars = false;
    for (const TChartSeries *series : FSeries)
        anyBars = anyBars || series->Class() == TChartSeriesClass::Bar;
    range(1, FAxes[1].Logarithmic, anyBars);
    const double baseline = FAxes[1].Logarithmic ? FShownMin[1] : 0.0;
    for (TChartSeries *series : FSeries)
        if (series->Class() == TChartSeriesClass::Bar)
            series->DrawBars(baseline);
    // Computed after DrawBars, because the widening below reads the bar widths from the fresh
    // outlines.
    range(0, FAxes[0].Logarithmic, false);
    if (anyBars && FAxes[0].Automatic) {
        // Room for the bars' halves at both ends.
        double widest = 0;
        // Corners 1 and 2 are the top of the first bar, so their distance is the bar width. A
        // width of 7 widens the range by 3.5 at each end. An outline that is not empty has at
        // least four points, so both corners exist.
        for (const TChartSeries *series : FSeries)
            if (series->Class() == TChartSeriesClass::Bar && series->Line()->count() > 0)
                widest = std::max(widest, series->Line()->at(2).x() - series->Line()->at(1).x());
        // Subtracting on a logarithmic axis could bring the lower end to 0 or below, so it is left
        // as it is.
        if (!FAxes[0].Logarithmic) {
            FShownMin[0] -= widest / 2;
            FShownMax[0] += widest / 2;
        }
    }
    for (int i = 0; i < 2; ++i) {
        FShown[i]->setRange(FShownMin[i], FShownMax[i]);
        // Automatic linear ranges end on round values.
        auto *value = qobject_cast<QValueAxis *>(FShown[i]);
        // QCategoryAxis derives from QValueAxis and passes the cast, so the type is tested as well
        // to leave point labels out. The rounded ends are read back so that ShownMinimum and
        // ShownMaximum agree with the picture.
        if (FAxes[i].Automatic && value != nullptr && FShown[i]->type() == QAbstractAxis::AxisTypeValue) {
            value->applyNiceNumbers();
            FShownMin[i] = value->min();
            FShownMax[i] = value->max();
        }
    }

    // Point labels under the bottom axis: those of the first series with
    // points, in the order of their x values.
    if (auto *category = qobject_cast<QCategoryAxis *>(FShown[0])) {
        for (const QString &label : category->categoriesLabels())
            category->remove(label);
        const TChartSeries *labelled = nullptr;
        for (const TChartSeries *series : FSeries)
            if (labelled == nullptr && !series->Points().empty())
                labelled = series;
        if (labelled != nullptr) {
            // Sorted on a copy, so the series keeps the order in which its points were added.
            std::vector<TChartPoint> points = labelled->Points();
            std::stable_sort(points.begin(), points.end(),
                             [](const TChartPoint &a, const TChartPoint &b) { return a.X < b.X; });
            // Each category ends at its point's x, so the first one needs a start below the
            // smallest x.
            category->setStartValue(std::min(FShownMin[0], points.front().X) - 1);
            // Labels must be unique and end values must rise. A second point at x = 2 is skipped,
            // and so is 1.0002 after 1.0001, since both are labelled "1".
            for (const TChartPoint &p : points)
                if (!category->categoriesLabels().contains(p.Label) &&
                    (category->count() == 0 || p.X > category->endValue(category->categoriesLabels().last())))
                    category->append(p.Label, p.X);
        }
    }
}

// Saves the view as it currently looks, at its present size. False means another format was asked
// for, the bitmap had no pixels, or writing failed.
bool TResultSheet_Chart::SaveToFile(const std::string &path, TChartFileFormat format)
{
    if (format != TChartFileFormat::ffPng)
        return false;
    // In this format each pixel is one 32-bit value with alpha in the top byte, which the copy
    // below relies on.
    const QImage image = FView->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    HBITMAP bitmap = port::createBitmap(image.width(), image.height());
    uint32_t *pixels = port::bitmapPixels(bitmap);
    // The bitmap belongs to this function and is deleted on this path as well as after writing.
    if (pixels == nullptr) {
        port::deleteBitmap(bitmap);
        return false;
    }
    // 8 bits a channel, opaque.
    for (int row = 0; row < image.height(); ++row) {
        const auto *line = reinterpret_cast<const uint32_t *>(image.constScanLine(row));
        // Target rows follow each other without gaps: at a width of 100, row 2, column 5 is pixel
        // 205. The OR sets alpha to full, so 0x00123456 becomes 0xFF123456.
        for (int column = 0; column < image.width(); ++column)
            pixels[static_cast<std::size_t>(row) * image.width() + column] = line[column] | 0xFF000000u;
    }
    const bool written = port::ui::SaveBitmapAsPng(bitmap, path);
    port::deleteBitmap(bitmap);
    return written;
}

} // namespace corbane
