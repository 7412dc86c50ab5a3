// The Ethernet sheets' rate gauges: the framework's round gauge over a rate
// range, a division every 10, and a read-out of 4 decimals ("0.0000").
#pragma once

#include "framework/ui/RoundGauge.h"

class QWidget;

namespace ethernet
{

using framework::ui::TRateGauge;

// What ShowGaugeValue puts on a gauge of that range: a positive value is
// rounded half up to 4 decimals and shows at least 0.0001; then the value is
// limited to the range.
double GaugeDisplayValue(double value, double minimum, double maximum);

// A gauge owned by `owner` over minimum..maximum, its red zone from
// `threshold` on.
TRateGauge *CreateRateGauge(QWidget *owner, double minimum, double maximum, double threshold);
// The gauge becomes the largest square that fits the control, centred on it.
void CenterGauge(TRateGauge *gauge, const QWidget *control);
// Nothing while the gauge or its parent is hidden; the needle moves
// smoothly only with `animate` and a change of more than 1.
void ShowGaugeValue(TRateGauge *gauge, bool animate, double value);

} // namespace ethernet
