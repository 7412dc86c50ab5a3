#include "engine/ChartCounters.h"

namespace ethernet
{

// Filled from the counter catalogue once the measurement data has one.
std::vector<TChartCounter> ChartableCounters()
{
    return {};
}

std::array<std::int32_t, 3> DefaultChartCounters()
{
    return {-1, -1, -1};
}

} // namespace ethernet
