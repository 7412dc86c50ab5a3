/*
 * Shows the lane button only when the provider can describe a non-negative chart item of mdCounter
 * and counts more than one data entry for it.
 */
#include "framework/ui/ChartLane.h"

#include "framework/MeasData.h"

#include <QWidget>

namespace framework::ui
{

void UpdateChartLaneButton(QWidget &laneButton, TMeasDataProvider *data, std::int32_t chartItem)
{
    TItemQueryInfo info;
    const bool lanes = data != nullptr && chartItem >= 0 && data->QueryItemInfo(mdCounter, chartItem, info) &&
                       info.DataCount > 1;
    laneButton.setVisible(lanes);
}

} // namespace framework::ui
