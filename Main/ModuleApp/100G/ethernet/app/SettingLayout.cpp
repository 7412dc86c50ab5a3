#include "app/SettingLayout.h"

#include "app/EthernetParams.h"

#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/Parameter.h"

namespace ethernet
{

void RegisterModuleParameters(framework::TParamMgr &mgr, int startup_mode)
{
    RegisterEthernetParameters(mgr, startup_mode);
    framework::CreateTimeParameters(mgr, 0, 0, 0);
    framework::CreateStartSyncParameters(mgr, false, 0);
}

std::vector<TSettingItem> SettingItems(int startup_mode)
{
    framework::TParamMgr table(true);
    RegisterModuleParameters(table, startup_mode);
    std::vector<TSettingItem> items;
    for (const framework::TSetDataEntry &row : framework::SetDataTable()) {
        const framework::TParameter *p = table.FindFromID(row.ItemID);
        if (p == nullptr || p->HasFlag(framework::pfNoSet))
            continue;
        items.push_back(
            {framework::MapSetID(row.SetID), row.ItemID, static_cast<std::uint16_t>(p->BinarySize())});
    }
    return items;
}

} // namespace ethernet
