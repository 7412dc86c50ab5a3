#include "ui/CommonGauge.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace ethernet
{

namespace
{

// The dial sweeps 270 degrees clockwise from the lower left.
constexpr double kArcStart = 225.0;
constexpr double kArcSweep = 270.0;
// Animation factor 3 of the needle.
constexpr int kAnimationMs = 300;

const QColor kDivisionColor{0x00, 0xD0, 0x00};
const QColor kReadoutGreen{0x00, 0x80, 0x00, 128};
const QColor kReadoutRed{0xFF, 0x00, 0x00, 128};
const QColor kNeedleColor{0xFF, 0x00, 0x00};
const QColor kNeedleShine{208, 128, 128};

QPointF Polar(const QPointF &centre, double radius, double degrees)
{
    const double rad = degrees * M_PI / 180.0;
    return {centre.x() + radius * std::cos(rad), centre.y() - radius * std::sin(rad)};
}

} // namespace

TRateGauge::TRateGauge(QWidget *owner, double minimum, double maximum, double threshold)
    : QWidget(owner), FMinimum(minimum), FMaximum(std::max(maximum, minimum + 1e-9)), FThreshold(threshold),
      FValue(minimum), FNeedle(minimum)
{
    setObjectName(QStringLiteral("RateGauge"));
    // Shows, does not take input.
    setEnabled(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    FAnimation = new QVariantAnimation(this);
    FAnimation->setDuration(kAnimationMs);
    FAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(FAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        FNeedle = v.toDouble();
        update();
    });
}

int TRateGauge::MajorDivisions() const
{
    return std::max(1, static_cast<int>(std::lround((FMaximum - FMinimum) / 10.0)));
}

void TRateGauge::SetValue(double value, bool animate)
{
    const double from = FNeedle;
    FValue = value;
    FAnimation->stop();
    if (animate && std::fabs(value - from) > 1.0) {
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
    return QString::number(FValue, 'f', 4);
}

QColor TRateGauge::ReadoutColor() const
{
    return FValue > FThreshold ? kReadoutRed : kReadoutGreen;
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
    const double v = std::clamp(value, FMinimum, FMaximum);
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

    // Outer rim black, outer circle silver at half opacity, inner circle black.
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(192, 192, 192, 128));
    p.drawEllipse(c, r, r);
    const double inner = r * (1.0 - 0.03 * 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(c, inner, inner);

    // The arc in green, the threshold zone in red.
    const double arcR = inner * 0.86;
    const QRectF arcRect(c.x() - arcR, c.y() - arcR, 2 * arcR, 2 * arcR);
    const double arcWidth = std::max(1.5, side * 0.01 * 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kDivisionColor, arcWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(arcRect, static_cast<int>(kArcStart * 16), static_cast<int>(-kArcSweep * 16));
    if (FThreshold < FMaximum) {
        const double zoneSweep =
            std::round(kArcSweep / (FMaximum - FMinimum) * (FMaximum - std::max(FThreshold, FMinimum)));
        QColor red(0xFF, 0, 0, 200);
        p.setPen(QPen(red, arcWidth * 3, Qt::SolidLine, Qt::FlatCap));
        const double zoneStart = kArcStart - kArcSweep + zoneSweep;
        p.drawArc(arcRect.adjusted(arcWidth, arcWidth, -arcWidth, -arcWidth),
                  static_cast<int>(zoneStart * 16), static_cast<int>(-zoneSweep * 16));
    }

    // Divisions and their values.
    const int major = MajorDivisions();
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(std::max(5.0, 10.0 * side / 200.0));
    p.setFont(font);
    for (int i = 0; i <= major; ++i) {
        const double v = FMinimum + (FMaximum - FMinimum) * i / major;
        const double a = AngleOf(v);
        p.setPen(QPen(kDivisionColor, 3));
        p.drawLine(Polar(c, arcR, a), Polar(c, arcR * 0.86, a));
        if (i % 2 == 0 || major <= 6) {
            const QPointF at = Polar(c, arcR * 0.68, a);
            const QString text = QString::number(v, 'g', 4);
            const QRectF box(at.x() - 20, at.y() - 8, 40, 16);
            p.drawText(box, Qt::AlignCenter, text);
        }
        if (i == major)
            break;
        p.setPen(QPen(kDivisionColor, 2));
        for (int s = 1; s <= kSubDivisions; ++s) {
            const double sv = v + (FMaximum - FMinimum) / major * s / (kSubDivisions + 1);
            const double sa = AngleOf(sv);
            p.drawLine(Polar(c, arcR, sa), Polar(c, arcR * 0.92, sa));
        }
    }

    // The digital read-out: white on green, red above the threshold.
    if (FValueTextVisible) {
        QFont readout(QStringLiteral("Tahoma"));
        readout.setPointSizeF(std::max(5.0, 11.0 * side / 200.0));
        readout.setBold(true);
        p.setFont(readout);
        const QRectF box(c.x() - r * 0.45, c.y() + r * 0.38, r * 0.9, r * 0.24);
        p.setPen(Qt::NoPen);
        p.setBrush(ReadoutColor());
        p.drawRoundedRect(box, 3, 3);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, ReadoutText());
    }

    // The needle, red with a lighter shine, and its centre cap.
    const double a = AngleOf(FNeedle);
    QPainterPath needle;
    needle.moveTo(Polar(c, arcR * 0.95, a));
    needle.lineTo(Polar(c, r * 0.06, a + 90));
    needle.lineTo(Polar(c, r * 0.12, a + 180));
    needle.lineTo(Polar(c, r * 0.06, a - 90));
    needle.closeSubpath();
    QLinearGradient shine(Polar(c, r * 0.06, a + 90), Polar(c, r * 0.06, a - 90));
    shine.setColorAt(0, kNeedleColor);
    shine.setColorAt(1, kNeedleShine);
    p.setBrush(shine);
    p.drawPath(needle);
    QRadialGradient outerCap(c, r * 0.14);
    outerCap.setColorAt(0, QColor(208, 208, 208, 100));
    outerCap.setColorAt(1, QColor(64, 64, 64, 100));
    p.setBrush(outerCap);
    p.drawEllipse(c, r * 0.14, r * 0.14);
    QRadialGradient innerCap(c, r * 0.08);
    innerCap.setColorAt(0, QColor(224, 224, 224));
    innerCap.setColorAt(1, QColor(192, 192, 192));
    p.setBrush(innerCap);
    p.drawEllipse(c, r * 0.08, r * 0.08);
}

double GaugeDisplayValue(double value, double minimum, double maximum)
{
    if (value > 0) {
        value = 1e-4 * std::floor(value / 1e-4 + 0.5);
        if (value <= 1e-4)
            value = 1e-4;
    }
    return std::clamp(value, minimum, maximum);
}

TRateGauge *CreateRateGauge(QWidget *owner, double minimum, double maximum, double threshold)
{
    return new TRateGauge(owner, minimum, maximum, threshold);
}

void CenterGauge(TRateGauge *gauge, const QWidget *control)
{
    if (gauge == nullptr || control == nullptr)
        return;
    const int side = std::min(control->width(), control->height());
    const QRect g = control->geometry();
    gauge->setGeometry(g.x() + (g.width() - side) / 2, g.y() + (g.height() - side) / 2, side, side);
}

void ShowGaugeValue(TRateGauge *gauge, bool animate, double value)
{
    if (gauge == nullptr || !gauge->isVisible() || gauge->parentWidget() == nullptr ||
        !gauge->parentWidget()->isVisible())
        return;
    gauge->SetValue(GaugeDisplayValue(value, gauge->Minimum(), gauge->Maximum()), animate);
}

} // namespace ethernet
