/*
 * Picks the counters a chart may offer by walking the counter catalogue and skipping flagged
 * items, and supplies the three default selections as catalogue indices.
 */
#include "engine/ChartCounters.h"

#include "engine/MeasData100G.h"

namespace ethernet
{

std::vector<TChartCounter> ChartableCounters()
{
    std::vector<TChartCounter> counters;
    for (int i = 0; i < kCounterCount; ++i) {
        // The id stored is this catalogue index, which differs from the list position once an item
        // was skipped.
        const framework::TCounterItemInfo &item = kCounterItems[static_cast<std::size_t>(i)];
        if (!item.Flags.Contains(framework::ciNoChart))
            counters.push_back({std::string(item.Name), i});
    }
    return counters;
}

std::array<std::int32_t, 3> DefaultChartCounters()
{
    return {ciTxGoodFrames, ciRxGoodFrames, ciRxErrorFrames};
}

} // namespace ethernet
