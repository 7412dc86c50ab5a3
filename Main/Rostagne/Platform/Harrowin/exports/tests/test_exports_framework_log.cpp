// The framework's measurement log with the manager library loaded: the log
// interval that one log control announces with event 11000 reaches the
// others through the real event manager, and a log control takes its
// receiver away when it goes.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "framework/LogCtrl.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace
{

using namespace framework;

TEST(LogIntervalEvent, CodesFiveAndZeroReachTheOtherLogControl)
{
    TLogControl a(nullptr);
    TLogControl b(nullptr);
    TLogCondition cond = a.GetCondition(slNext);
    cond.Timing = ltPeriodic;
    cond.Interval = 5;
    a.SetCondition(cond, slNext);
    a.NotifyChange();
    TLogCondition got = b.GetCondition(slNext);
    EXPECT_EQ(got.Timing, ltPeriodic);
    EXPECT_EQ(got.Interval, 5);
    EXPECT_EQ(TLogControl::IntervalCode(a.GetCondition(slNext)), 5) << "the sender keeps its own";

    cond.Timing = ltError;
    cond.Interval = 30; // error logging sends code 0 whatever the interval
    a.SetCondition(cond, slNext);
    a.NotifyChange();
    got = b.GetCondition(slNext);
    EXPECT_EQ(got.Timing, ltError);
    EXPECT_EQ(got.Interval, 1);
    EXPECT_EQ(a.GetCondition(slNext).Interval, 30) << "the sender's code did not differ";
}

TEST(LogIntervalEvent, ReceiverIsRemovedWithTheLogControl)
{
    const std::size_t before = QvAmHarrowin().Events.GetReceiverCount();
    TLogControl kept(nullptr);
    {
        TLogControl gone(nullptr);
        EXPECT_EQ(QvAmHarrowin().Events.GetReceiverCount(), before + 2);
    }
    EXPECT_EQ(QvAmHarrowin().Events.GetReceiverCount(), before + 1);
    std::int32_t code = 7;
    EXPECT_EQ(AmIfSendEvent(kEventLogInterval, &code), 1);
    EXPECT_EQ(kept.GetCondition(slNext).Interval, 7);
}

} // namespace
