// The counters a chart line may plot, from the Ethernet counter catalogue:
// what the parameter table lists in its chart items.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ethernet
{

struct TChartCounter {
    std::string Name;
    std::int32_t Id; // the counter's TCounterIndex position
};

// Every counter without the no-chart flag, in counter order ("None" is not
// among them).
std::vector<TChartCounter> ChartableCounters();
// The counters the three chart lines show by default.
std::array<std::int32_t, 3> DefaultChartCounters();

} // namespace ethernet
