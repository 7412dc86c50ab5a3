/*
 * Shows up to six titled round gauges on a scrolling sheet and keeps their values, ranges and
 * places. The sheet owns the panels, and a panel owns its gauge and title widgets, which sit on
 * the sheet's client widget. Adding or removing a gauge, or resizing the sheet, runs AdjustLayout,
 * which works out one cell size for all gauges, sizes the client and hands the panels their cells;
 * SetBoundsRect then places title and gauge inside.
 */
#include "GaugeSheet.h"

#include "framework/ui/RoundGauge.h"

#include <lua.hpp>

#include <QFontInfo>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corbane
{

using framework::ui::TRateGauge;

// --- One gauge ----------------------------------------------------------------------------

TGaugePanel::TGaugePanel(TResultSheet_Gauge *sheet) : QObject(sheet), FTag(LUA_NOREF)
{
    FGauge = new TRateGauge(sheet->Client(), FMinValue, FMaxValue, FThreshold);
    FGauge->setObjectName(QStringLiteral("Gauge"));
    FTitleLabel = new QLabel(sheet->Client());
    FTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    FTitleLabel->setAlignment(Qt::AlignCenter);
    QFont bold = sheet->font();
    bold.setBold(true);
    FTitleLabel->setFont(bold);
    SetRange(0, 100, 10);
    SetPrecision(2);
    SetAnimationSpeed(3);
    FGauge->SetValue(FValue, false);
    // Qt leaves a child hidden when it is added to a parent that is already visible, so both
    // widgets are shown explicitly.
    FGauge->show();
    FTitleLabel->show();
}

TGaugePanel::~TGaugePanel()
{
    delete FGauge;
    delete FTitleLabel;
}

int TGaugePanel::TitleHeight() const
{
    return 2 * std::abs(QFontInfo(FTitleLabel->font()).pixelSize());
}

namespace
{

int ScrollBarWidth(const QWidget *widget)
{
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

} // namespace

int TGaugePanel::MinWidth() const
{
    // A scroll bar 17 wide gives 117, one 30 wide gives 125; both leave room for the smallest
    // gauge of 100.
    return std::min(125, 100 + ScrollBarWidth(FGauge));
}

int TGaugePanel::MinHeight() const
{
    return MinWidth() + TitleHeight();
}

void TGaugePanel::SetBoundsRect(const QRect &rect)
{
    FBoundsRect = rect;
    const int titleHeight = TitleHeight();
    const int w = rect.width();
    const int h = rect.height() - titleHeight;
    const int m = std::min(w, h);
    // Four fifths of the smaller free dimension, or less to leave a scroll bar's width, but at
    // least 100. A cell of 200 by 230 with a title of 30 and a bar of 17 gives m = 200 and side =
    // min(160, 183) = 160; the gauge sits 20 from the left and 50 down, the title directly above
    // it at 20.
    const int side =
        std::max(100, std::min(static_cast<int>(std::lround(m * 4 / 5.0)), m - ScrollBarWidth(FGauge)));
    const int left = rect.x() + (w - side) / 2;
    const int top = rect.y() + titleHeight + (h - side) / 2;
    FGauge->setGeometry(left, top, side, side);
    FTitleLabel->setGeometry(rect.x(), top - titleHeight, w, titleHeight);
}

void TGaugePanel::SetTitle(const QString &title)
{
    FTitleLabel->setText(title);
}

QString TGaugePanel::GetTitle() const
{
    return FTitleLabel->text();
}

void TGaugePanel::SetRange(int minValue, int maxValue, int stepValue)
{
    FMinValue = minValue;
    FMaxValue = maxValue;
    FGauge->SetRange(minValue, maxValue);
    // A step of 0 or less keeps the divisions as they were. The span of two ints may not fit an
    // int, hence the 64-bit subtraction; 0 to 105 by 10 gives 10 divisions.
    if (stepValue > 0)
        FGauge->SetMajorDivisions(
            static_cast<int>((static_cast<long long>(maxValue) - minValue) / stepValue));
    SetThreshold(FThreshold);
}

void TGaugePanel::SetThreshold(int threshold)
{
    // The gauge shows no zone for a threshold outside min..max (or at max),
    // nor over an empty range.
    FThreshold = threshold;
    FGauge->SetThreshold(threshold);
}

void TGaugePanel::SetValue(double value)
{
    if (value > 0) {
        const double step = std::pow(10.0, -std::max(0, FPrecision));
        // With precision 2, 1.237 becomes 1.24, while 0.001 would round to 0 and is raised to
        // 0.01, so that a small positive value does not read as zero.
        value = std::max(step, step * std::floor(value / step + 0.5));
    }
    // Limiting follows rounding, which could otherwise carry a value past the maximum. In a
    // reversed range the minimum wins.
    value = std::min(std::max(value, static_cast<double>(FMinValue)), static_cast<double>(FMaxValue));
    if (FMaxValue < FMinValue)
        value = FMinValue;
    FValue = value;
    const bool animate = FAnimationSpeed > 0 && std::fabs(value - FGauge->Value()) > 1.0;
    FGauge->SetValue(value, animate);
}

void TGaugePanel::SetPrecision(int decimals)
{
    FPrecision = decimals;
    FGauge->SetDecimals(std::max(0, decimals));
}

void TGaugePanel::SetAnimationSpeed(int speed)
{
    FAnimationSpeed = speed;
    FGauge->SetAnimationFactor(std::max(0, speed));
}

// --- The sheet ----------------------------------------------------------------------------

TResultSheet_Gauge::TResultSheet_Gauge(QWidget *parent) : TResultSheet(parent)
{
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("GaugeScroll"));
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setWidgetResizable(false);
    FClient = new QWidget;
    FClient->setObjectName(QStringLiteral("GaugeClient"));
    FScroll->setWidget(FClient);
    FScroll->setGeometry(rect());
}

TResultSheet_Gauge::~TResultSheet_Gauge()
{
    // The panels must go while their widgets exist: the base destructor deletes the client with
    // its children, and a panel deleting them afterwards would free them twice.
    RemoveAll();
}

TGaugePanel *TResultSheet_Gauge::GetGauge(int index) const
{
    if (index < 0 || index >= GaugeCount())
        return nullptr;
    return FGauges[static_cast<std::size_t>(index)].get();
}

bool TResultSheet_Gauge::HasGauge(const TGaugePanel *gauge) const
{
    return std::any_of(FGauges.begin(), FGauges.end(), [gauge](const auto &g) { return g.get() == gauge; });
}

TGaugePanel *TResultSheet_Gauge::AddGauge()
{
    if (GaugeCount() >= kMaxGauges)
        return nullptr;
    FGauges.push_back(std::make_unique<TGaugePanel>(this));
    AdjustLayout();
    return FGauges.back().get();
}

void TResultSheet_Gauge::RemoveGauge(TGaugePanel *gauge)
{
    auto it =
        std::find_if(FGauges.begin(), FGauges.end(), [gauge](const auto &g) { return g.get() == gauge; });
    if (it == FGauges.end())
        return;
    FGauges.erase(it);
    AdjustLayout();
}

void TResultSheet_Gauge::RemoveAll()
{
    FGauges.clear();
}

void TResultSheet_Gauge::AdjustLayout()
{
    const int n = GaugeCount();
    if (n == 0)
        return;
    const int perRow = n <= 2 ? n : (n + 1) / 2;
    const int rows = n <= 2 ? 1 : 2;
    const TGaugePanel &first = *FGauges.front();
    // The client without scroll bars; a bar one way takes room the other.
    const QSize room = FScroll->maximumViewportSize();
    const int bar = ScrollBarWidth(this);
    int clientWidth = room.width();
    int clientHeight = room.height();
    int cellWidth = std::max(clientWidth / perRow, first.MinWidth());
    int cellHeight = std::max(clientHeight / rows, first.MinHeight());
    // Four gauges in a room of 300 by 200, with a bar of 17 and a minimum cell of 117 by 147, need
    // 294 in height. The width drops to 283 and the cells to 141 by 147; two of them take 282, so
    // no horizontal bar is needed.
    if (cellHeight * rows > clientHeight) {
        clientWidth -= bar;
        cellWidth = std::max(clientWidth / perRow, first.MinWidth());
    }
    if (cellWidth * perRow > clientWidth && clientHeight == room.height()) {
        clientHeight -= bar;
        cellHeight = std::max(clientHeight / rows, first.MinHeight());
    }
    FClient->resize(std::max(clientWidth, cellWidth * perRow), std::max(clientHeight, cellHeight * rows));
    for (int i = 0; i < n; ++i) {
        const int row = i / perRow;
        const int column = i % perRow;
        // The shorter second row is centred.
        const int shift = n % 2 == 1 && row == 1 ? cellWidth / 2 : 0;
        FGauges[static_cast<std::size_t>(i)]->SetBoundsRect(
            QRect(column * cellWidth + shift, row * cellHeight, cellWidth, cellHeight));
    }
}

void TResultSheet_Gauge::resizeEvent(QResizeEvent *event)
{
    TResultSheet::resizeEvent(event);
    // AdjustLayout measures the scroll area's viewport, so the scroll area takes its new size
    // first.
    FScroll->setGeometry(rect());
    FrameResize();
}

void TResultSheet_Gauge::FrameResize()
{
    AdjustLayout();
}

} // namespace corbane
