/*
 * Draws a round gauge with a scale, a red zone, a needle and a digital read-out. SetValue stores
 * the value at once, while the needle position follows either directly or through the animation,
 * so the read-out can be ahead of the needle. paintEvent works everything out again from the
 * current fields, which is why setters that change the picture just store and call update().
 */
#include "framework/ui/RoundGauge.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace framework::ui
{

namespace
{

// Degrees run counter-clockwise from three o'clock, so 225 is the lower left, where the minimum
// sits.
constexpr double kArcStart = 225.0;

// The sine is subtracted because widget y grows downwards while angles grow upwards.
QPointF Polar(const QPointF &centre, double radius, double degrees)
{
    const double rad = degrees * M_PI / 180.0;
    return {centre.x() + radius * std::cos(rad), centre.y() - radius * std::sin(rad)};
}

} // namespace

TRateGauge::TRateGauge(QWidget *owner, double minimum, double maximum, double threshold)
    : QWidget(owner), FMinimum(minimum), FMaximum(maximum), FThreshold(threshold), FValue(minimum),
      FNeedle(minimum)
{
    setObjectName(QStringLiteral("RateGauge"));
    // Shows, does not take input.
    setEnabled(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // One major division per 10 units, at least one: a span of 100 gives 10, a span of 4 rounds to
    // 0 and is raised to 1.
    FMajorDivisions = std::max(1, static_cast<int>(std::lround((FMaximum - FMinimum) / 10.0)));
    FAnimation = new QVariantAnimation(this);
    FAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Needs FAnimation to exist already, since it sets the duration there; 3 means 300 ms.
    SetAnimationFactor(3);
    connect(FAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        FNeedle = v.toDouble();
        update();
    });
}

// The major divisions and the needle stay as they are; AngleOf clamps a needle that is now outside
// the range.
void TRateGauge::SetRange(double minimum, double maximum)
{
    FMinimum = minimum;
    FMaximum = maximum;
    update();
}

void TRateGauge::SetMajorDivisions(int divisions)
{
    FMajorDivisions = std::max(0, divisions);
    update();
}

void TRateGauge::SetThreshold(double threshold)
{
    FThreshold = threshold;
    update();
}

// A threshold equal to the maximum means no zone, one equal to the minimum colours the whole arc.
// An empty or reversed range can never pass this test.
bool TRateGauge::HasRedZone() const
{
    return FThreshold >= FMinimum && FThreshold < FMaximum;
}

int TRateGauge::RedZoneSweep() const
{
    // No zone also keeps an empty range out of the division.
    if (!HasRedZone())
        return 0;
    // Whole degrees of arc from the threshold to the maximum: on a range of 0 to 100, a threshold
    // of 80 takes a fifth of kArcSweep.
    return static_cast<int>(std::lround(kArcSweep / (FMaximum - FMinimum) * (FMaximum - FThreshold)));
}

void TRateGauge::SetDecimals(int decimals)
{
    FDecimals = std::clamp(decimals, 0, 15);
    update();
}

// The duration is 100 ms per step, capped at 10 seconds. Factor 0 still sets 100 ms, but SetValue
// then skips the animation altogether.
void TRateGauge::SetAnimationFactor(int factor)
{
    FAnimationFactor = std::max(0, factor);
    FAnimation->setDuration(std::max(1, std::min(FAnimationFactor, 100)) * 100);
}

void TRateGauge::SetValue(double value, bool animate)
{
    // The start is the needle's present position, not the previous value, so a new value during a
    // movement carries on from there without a jump.
    const double from = FNeedle;
    FValue = value;
    FAnimation->stop();
    // A change of exactly 1.0 or less moves the needle at once.
    if (animate && FAnimationFactor > 0 && std::fabs(value - from) > 1.0) {
        FAnimation->setStartValue(from);
        FAnimation->setEndValue(value);
        FAnimation->start();
    } else {
        FNeedle = value;
    }
    update();
}

bool TRateGauge::Animating() const
{
    return FAnimation->state() == QAbstractAnimation::Running;
}

QString TRateGauge::ReadoutText() const
{
    return QString::number(FValue, 'f', FDecimals);
}

QColor TRateGauge::ReadoutColor() const
{
    // A value equal to the threshold still shows green.
    return FValue > FThreshold ? FLook.DigitRed : FLook.DigitGreen;
}

void TRateGauge::SetValueTextVisible(bool visible)
{
    if (visible == FValueTextVisible)
        return;
    FValueTextVisible = visible;
    update();
}

double TRateGauge::AngleOf(double value) const
{
    // Covers an empty or reversed range, which would otherwise divide by zero or hand std::clamp
    // its limits in the wrong order.
    if (!(FMaximum > FMinimum))
        return kArcStart;
    const double v = std::clamp(value, FMinimum, FMaximum);
    // Subtracting moves clockwise from the lower left; a value a quarter of the way up the range
    // lies a quarter of kArcSweep along.
    return kArcStart - kArcSweep * (v - FMinimum) / (FMaximum - FMinimum);
}

void TRateGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    if (side < 8)
        return;
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = side / 2.0 - 1;

    // Outer rim, outer circle, inner circle with its gloss.
    p.setPen(QPen(FLook.OuterRim, FLook.OuterRimWidth));
    p.setBrush(FLook.OuterCircle);
    p.drawEllipse(c, r, r);
    const double inner = r * (1.0 - FLook.OuterCircleWidth * 2);
    p.setPen(Qt::NoPen);
    p.setBrush(FLook.InnerCircle);
    p.drawEllipse(c, inner, inner);
    if (FLook.InnerGloss.alpha() > 0) {
        p.setBrush(FLook.InnerGloss);
        p.drawEllipse(QPointF(c.x(), c.y() - inner / 2), inner * 0.8, inner / 2);
    }

    // The arc, and the red zone from the threshold to the end.
    const double arcR = inner * 0.86;
    const QRectF arcRect(c.x() - arcR, c.y() - arcR, 2 * arcR, 2 * arcR);
    const double arcWidth = std::max(1.5, side * FLook.ArcWidth * 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(FLook.Arc, arcWidth, Qt::SolidLine, Qt::FlatCap));
    // drawArc counts in sixteenths of a degree, and a negative sweep runs clockwise.
    p.drawArc(arcRect, static_cast<int>(kArcStart * 16), static_cast<int>(-kArcSweep * 16));
    if (const int zoneSweep = RedZoneSweep(); zoneSweep > 0) {
        p.setPen(QPen(FLook.RedZone, arcWidth * 3, Qt::SolidLine, Qt::FlatCap));
        const double zoneStart = kArcStart - kArcSweep + zoneSweep;
        // The zone pen is three times as wide, so its centre line moves in by one arc width. For a
        // width of 2 the arc covers 1 either side of its radius and the zone 5 inside to 1
        // outside, which makes the outer edges meet.
        p.drawArc(arcRect.adjusted(arcWidth, arcWidth, -arcWidth, -arcWidth),
                  static_cast<int>(zoneStart * 16), -zoneSweep * 16);
    }

    // Divisions and their values.
    const int major = FMajorDivisions;
    QFont font(FLook.ValueFont);
    font.setPointSizeF(std::max(5.0, FLook.ValueFontSize * side / 200.0));
    p.setFont(font);
    const double span = FMaximum - FMinimum;
    // With 0 divisions only the mark at the minimum is drawn.
    for (int i = 0; i <= major; ++i) {
        const double v = major > 0 ? FMinimum + span * i / major : FMinimum;
        const double a = AngleOf(v);
        p.setPen(QPen(FLook.Divisions, FLook.DivisionWidth));
        p.drawLine(Polar(c, arcR, a), Polar(c, arcR * 0.86, a));
        // Above six divisions only every second mark is labelled: 0 to 100 in ten steps shows 0,
        // 20, 40 and so on.
        if (i % 2 == 0 || major <= 6) {
            p.setPen(FLook.ValueText);
            const QPointF at = Polar(c, arcR * 0.68, a);
            const QString text = QString::number(v, 'g', 4);
            const QRectF box(at.x() - 20, at.y() - 8, 40, 16);
            p.drawText(box, Qt::AlignCenter, text);
        }
        if (i == major)
            break;
        p.setPen(QPen(FLook.Divisions, FLook.SubDivisionWidth));
        // Dividing by kSubDivisions + 1 keeps the small marks strictly between two major ones. The
        // break above means major is at least 1 here.
        for (int s = 1; s <= kSubDivisions; ++s) {
            const double sv = v + span / major * s / (kSubDivisions + 1);
            const double sa = AngleOf(sv);
            p.drawLine(Polar(c, arcR, sa), Polar(c, arcR * 0.92, sa));
        }
    }

    // The digital read-out.
    if (FValueTextVisible) {
        QFont readout(FLook.ValueFont);
        readout.setPointSizeF(std::max(5.0, (FLook.ValueFontSize + 1) * side / 200.0));
        readout.setBold(true);
        p.setFont(readout);
        const QRectF box(c.x() - r * 0.45, c.y() + r * 0.38, r * 0.9, r * 0.24);
        p.setPen(Qt::NoPen);
        p.setBrush(ReadoutColor());
        p.drawRoundedRect(box, 3, 3);
        p.setPen(FLook.DigitText);
        p.drawText(box, Qt::AlignCenter, ReadoutText());
    }

    // The needle with its shine, and the centre caps.
    const double a = AngleOf(FNeedle);
    QPainterPath needle;
    needle.moveTo(Polar(c, arcR * 0.95, a));
    needle.lineTo(Polar(c, r * 0.06, a + 90));
    needle.lineTo(Polar(c, r * 0.12, a + 180));
    needle.lineTo(Polar(c, r * 0.06, a - 90));
    needle.closeSubpath();
    QLinearGradient shine(Polar(c, r * 0.06, a + 90), Polar(c, r * 0.06, a - 90));
    shine.setColorAt(0, FLook.Needle);
    shine.setColorAt(1, FLook.NeedleShine);
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawPath(needle);
    QRadialGradient outerCap(c, r * 0.14);
    outerCap.setColorAt(0, FLook.OuterCentreFrom);
    outerCap.setColorAt(1, FLook.OuterCentreTo);
    p.setBrush(outerCap);
    p.drawEllipse(c, r * 0.14, r * 0.14);
    QRadialGradient innerCap(c, r * 0.08);
    innerCap.setColorAt(0, FLook.InnerCentreFrom);
    innerCap.setColorAt(1, FLook.InnerCentreTo);
    p.setBrush(innerCap);
    p.drawEllipse(c, r * 0.08, r * 0.08);
}

// Rounds a positive value to the given decimals but never down to zero: 0.004 with 2 decimals
// becomes 0.01. Zero and negative values are not rounded. The range limits apply last, and a
// reversed range yields the minimum.
double GaugeDisplayValue(double value, int decimals, double minimum, double maximum)
{
    if (value > 0) {
        const double step = std::pow(10.0, -decimals);
        value = std::max(step, step * std::floor(value / step + 0.5));
    }
    if (maximum < minimum)
        return minimum;
    return std::clamp(value, minimum, maximum);
}

} // namespace framework::ui
