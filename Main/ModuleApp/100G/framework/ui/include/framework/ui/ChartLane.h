// The chart-lane button of a counter dialog: it names the lane the chart
// plots, so it is shown only while the chosen chart item has more than one
// value (a lane-resolved counter) in the channel's measurement data; it is
// hidden for "None" and while there is no data.
#pragma once

#include <cstdint>

class QWidget;

namespace framework
{
class TMeasDataProvider;
} // namespace framework

namespace framework::ui
{

void UpdateChartLaneButton(QWidget &laneButton, TMeasDataProvider *data, std::int32_t chartItem);

} // namespace framework::ui
