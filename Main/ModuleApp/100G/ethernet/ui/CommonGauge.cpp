/*
 * Gives the rate gauges one shared number of decimals, used both for a gauge's read-out and for
 * rounding its value, and handles their placing and updating.
 */
#include "ui/CommonGauge.h"

#include <QWidget>

#include <algorithm>

namespace ethernet
{

namespace
{

constexpr int kRateDecimals = 4;

} // namespace

double GaugeDisplayValue(double value, double minimum, double maximum)
{
    return framework::ui::GaugeDisplayValue(value, kRateDecimals, minimum, maximum);
}

TRateGauge *CreateRateGauge(QWidget *owner, double minimum, double maximum, double threshold)
{
    auto *gauge = new TRateGauge(owner, minimum, maximum, threshold);
    gauge->SetDecimals(kRateDecimals);
    return gauge;
}

void CenterGauge(TRateGauge *gauge, const QWidget *control)
{
    if (gauge == nullptr || control == nullptr)
        return;
    const int side = std::min(control->width(), control->height());
    const QRect g = control->geometry();
    // The control's geometry is relative to its parent, so both widgets need the same parent. A
    // 200 x 120 control at (10, 20) gives a 120 square at (50, 20).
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
