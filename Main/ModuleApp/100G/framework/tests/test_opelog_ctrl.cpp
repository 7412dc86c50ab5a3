// The operation-log items of a channel: the query text built from the
// enabled items in registration order, and re-registration in place.
#include "framework/OpelogCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace framework;

TEST(OpelogQuery, ElapsedThenEnabledMnemonicsInListOrder)
{
    // ELAPSED leads the first query although no item registers it: a new control starts with the
    // elapsed-time condition on. RX_FREQ is registered disabled, so it leaves no gap or extra
    // comma between LOS and GALARM.
    TOpelogControl log;
    log.RegisterItem("LOS", "LOS", mdCommonStatus, siCfpLos, true);
    log.RegisterItem("Rx Frequency (Hz)", "RX_FREQ", mdCommonMonitor, miFrequency, false);
    log.RegisterItem("Global Alarm", "GALARM", mdCommonStatus, siCfpGlobal, true);
    EXPECT_EQ(log.GetQuery(), "ELAPSED,LOS,GALARM");

    log.Condition.EnableElapsedTime = false;
    EXPECT_EQ(log.GetQuery(), "LOS,GALARM");
    // Elapsed time is already off here, so with the items disabled too the query is an empty
    // string.
    log.DisableItems();
    EXPECT_EQ(log.GetQuery(), "");
}

TEST(OpelogQuery, InitSettingsSelectsElapsedAndBothCounterTypesOnly)
{
    TOpelogControl log;
    log.RegisterItem("LOS", "LOS", mdCommonStatus, siCfpLos, true);
    // Both conditions are first moved away from the values expected below, so the checks can pass
    // only if InitSettings writes them.
    log.Condition.EnableElapsedTime = false;
    log.Condition.CounterTypes = TCounterDataTypes{cdCurrent};
    log.InitSettings();
    EXPECT_TRUE(log.Condition.EnableElapsedTime);
    EXPECT_TRUE(log.Condition.CounterTypes == (TCounterDataTypes{cdCurrent, cdAccumulated}));
    EXPECT_EQ(log.GetQuery(), "ELAPSED");
    EXPECT_FALSE(log.IsItemEnabled(mdCommonStatus, siCfpLos));
}

TEST(OpelogItems, RegisteringAgainKeepsThePlaceAndTakesTheNewState)
{
    TOpelogControl log;
    log.RegisterItem("LOS", "LOS", mdCommonStatus, siCfpLos, false);
    log.RegisterItem("Global Alarm", "GALARM", mdCommonStatus, siCfpGlobal, true);
    // The same id under another type is another item.
    log.RegisterItem("Counter", "CNT", mdCounter, siCfpLos, false);
    // Type and id match the first entry, so name, mnemonic and enabled state are replaced in slot
    // 0 and the list stays at three entries.
    log.RegisterItem("Loss of Signal", "LOSS", mdCommonStatus, siCfpLos, true);

    std::vector<std::string> names;
    for (const auto &e : log.Items())
        names.push_back(e->name + "/" + e->mnemonic + (e->enabled ? "+" : "-"));
    EXPECT_EQ(names,
              (std::vector<std::string>{"Loss of Signal/LOSS+", "Global Alarm/GALARM+", "Counter/CNT-"}));
    EXPECT_EQ(log.GetQuery(), "ELAPSED,LOSS,GALARM");
}

TEST(OpelogItems, EnableAndHasItemWorkByTypeAndId)
{
    TOpelogControl log;
    log.RegisterItem("LOS", "LOS", mdCommonStatus, siCfpLos, false);
    log.RegisterItem("Errors", "ERR", mdCounter, 3, false);

    // Both items are registered but disabled, and HasItem counts enabled ones only, so even the
    // full type set finds nothing.
    EXPECT_FALSE(log.HasItem(kAllMeasDataTypes));
    log.EnableItem(mdCounter, 3, true);
    log.EnableItem(mdStatus, siCfpLos, true); // absent: nothing changes
    EXPECT_TRUE(log.IsItemEnabled(mdCounter, 3));
    EXPECT_FALSE(log.IsItemEnabled(mdCommonStatus, siCfpLos));
    EXPECT_FALSE(log.IsItemEnabled(mdStatus, siCfpLos));

    EXPECT_TRUE(log.HasItem(TMeasDataTypes{mdCounter}));
    // One enabled item of a listed type is enough; mdStatus has none here.
    EXPECT_TRUE(log.HasItem(TMeasDataTypes{mdStatus, mdCounter}));
    // The mdCommonStatus item exists but is still disabled, so it does not count.
    EXPECT_FALSE(log.HasItem(TMeasDataTypes{mdCommonStatus, mdStatus}));

    log.ClearItems();
    EXPECT_TRUE(log.Items().empty());
    EXPECT_FALSE(log.HasItem(kAllMeasDataTypes));
}

} // namespace
