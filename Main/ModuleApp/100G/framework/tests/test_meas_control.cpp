// TMeasControl over a recording module link and stand-ins of the manager's
// LED and event exports, defined here.
#include "framework/MeasControl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace
{

using namespace framework;

std::vector<std::pair<std::uint32_t, std::int32_t>> LedCalls;
std::vector<std::pair<std::uint32_t, void *>> EventCalls;

} // namespace

// Defined outside the unnamed namespace because it needs external linkage under its C name for the
// linker to find it. It returns 0 for any LED, so no LED refusal is exercised here.
extern "C" int32_t AmIfSetLEDStatus(uint32_t ledId, int32_t status)
{
    LedCalls.emplace_back(ledId, status);
    return 0;
}

extern "C" int32_t AmIfSendEvent(uint32_t eventId, void *parameter)
{
    EventCalls.emplace_back(eventId, parameter);
    return 0;
}

namespace
{

using Leds = std::vector<std::pair<std::uint32_t, std::int32_t>>;
using Codes = std::vector<std::uint32_t>;

// The default allowed set holds five of these. Tests that start or stop functions such as mfDelay
// or mfPing pass kAll to SetAllowedFunctions first.
const TMeasFunctions kAll{mfCounter, mfStream, mfErrAlarm, mfCapture, mfOptTx, mfDelay,
                          mfAPS,     mfREPLY,  mfGARP,     mfResolve, mfPing};

// Records every operation code; the codes in `refused` are refused.
struct ModuleLink {
    // A code is recorded before the refusal check, so a refused operation shows up here as well.
    Codes sent;
    std::set<std::uint32_t> refused;
    // The returned lambda captures this, so the ModuleLink must stay in place and outlive the
    // TMeasControl bound to it. Later changes to `refused` take effect at once, because the set is
    // looked up on each call.
    TMeasControl::TDoOperation Bind()
    {
        return [this](std::uint32_t code, std::uint32_t &resultState) {
            sent.push_back(code);
            resultState = 0;
            return refused.count(code) == 0;
        };
    }
};

class MeasControlTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        LedCalls.clear();
        EventCalls.clear();
    }
    // Must stay declared before ctrl. Members are initialised in declaration order and ctrl's
    // initialiser calls link.Bind().
    ModuleLink link;
    TMeasControl ctrl{link.Bind()};
};

TEST_F(MeasControlTest, StartsWithTheDefaultFunctionSetsAndNothingSent)
{
    // Allowed and enabled begin equal, while the started set holds just counter and optical Tx.
    // Many tests below rely on this: an unforced stop of mfOptTx sends its code at once, and an
    // unforced stop of mfStream sends nothing.
    const TMeasFunctions defaults{mfCounter, mfStream, mfErrAlarm, mfCapture, mfOptTx};
    EXPECT_EQ(ctrl.AllowedFunctions().Bits(), defaults.Bits());
    EXPECT_EQ(ctrl.EnabledFunctions().Bits(), defaults.Bits());
    EXPECT_EQ(ctrl.StartedFunctions().Bits(), (TMeasFunctions{mfCounter, mfOptTx}).Bits());
    EXPECT_EQ(ctrl.NoSyncStarted().Bits(),
              (TMeasFunctions{mfCounter, mfStream, mfErrAlarm, mfCapture, mfResolve}).Bits());
    EXPECT_FALSE(ctrl.ControlLed());
    EXPECT_EQ(ctrl.StatusBits().Bits(), 0);
    for (int i = 0; i < kMeasFunctionCount; ++i) {
        EXPECT_EQ(ctrl.EventState(static_cast<TMeasFunction>(i)), 0) << i;
        EXPECT_EQ(ctrl.GetElapsedTime(static_cast<TMeasFunction>(i)), 0u) << i;
    }
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(LedCalls.empty());
}

TEST_F(MeasControlTest, ForcedStartAndStopSendEachFunctionsCodeAndSyncOnlyOutsideNoSync)
{
    // The codes follow no arithmetic rule (capture is 10 and 11, optical Tx 29 and 30), so each
    // pair is spelled out. Rows with synced false are the members of the no-sync set.
    struct Row {
        TMeasFunction func;
        std::uint32_t start, stop;
        bool synced; // the started set follows the operation
    };
    const Row rows[] = {
        {mfCounter, 0, 1, false},   {mfStream, 4, 5, false}, {mfErrAlarm, 6, 7, false},
        {mfCapture, 10, 11, false}, {mfOptTx, 29, 30, true}, {mfDelay, 23, 24, true},
        {mfAPS, 21, 22, true},      {mfREPLY, 25, 26, true}, {mfGARP, 27, 28, true},
        {mfResolve, 31, 32, false}, {mfPing, 33, 34, true},
    };
    ctrl.SetAllowedFunctions(kAll);
    for (const Row &r : rows) {
        ctrl.SetNoSyncStarted({});
        ctrl.ModifyState(r.func, false);
        // With this set in force the result of a start depends on the function. Starting mfCounter
        // sends 0 but leaves it not started, while starting mfPing sends 33 and marks it started.
        ctrl.SetNoSyncStarted(TMeasFunctions{mfCounter, mfStream, mfErrAlarm, mfCapture, mfResolve});
        link.sent.clear();
        EXPECT_TRUE(ctrl.StartStop(r.func, true, true)) << r.func;
        EXPECT_EQ(ctrl.IsStarted(r.func), r.synced) << r.func;
        // Marks the function started without sending a code, so that the stop has a state to
        // change. A synced function then ends as not started and an unsynced one stays started,
        // which is why the expectation below is !r.synced.
        ctrl.ModifyState(r.func, true);
        EXPECT_TRUE(ctrl.StartStop(r.func, false, true)) << r.func;
        EXPECT_EQ(ctrl.IsStarted(r.func), !r.synced) << r.func;
        // Both operations are forced, so both codes go out whatever the started set says.
        EXPECT_EQ(link.sent, (Codes{r.start, r.stop})) << r.func;
    }
}

TEST_F(MeasControlTest, UnforcedStartStopSendsOnlyWhenTheStateDiffers)
{
    // Counter and optical Tx are started, stream is not.
    EXPECT_TRUE(ctrl.StartStop(mfOptTx, true, false));
    EXPECT_TRUE(ctrl.StartStop(mfCounter, true, false));
    EXPECT_TRUE(ctrl.StartStop(mfStream, false, false));
    EXPECT_TRUE(ctrl.StartStop(TMeasFunctions{mfCounter, mfOptTx}, true, false));
    EXPECT_TRUE(link.sent.empty());

    // Optical Tx is started, so the unforced stop differs from the state: 30 is sent and, as the
    // function is outside the no-sync set, the state follows.
    EXPECT_TRUE(ctrl.StartStop(mfOptTx, false, false));
    EXPECT_FALSE(ctrl.IsStarted(mfOptTx));
    EXPECT_TRUE(ctrl.StartStop(mfStream, true, false));
    EXPECT_EQ(link.sent, (Codes{30, 4}));
    // Stream's started state is the module's to report.
    EXPECT_FALSE(ctrl.IsStarted(mfStream));
}

TEST_F(MeasControlTest, ForcedStartOfAStoppedFunctionStartsItsTimeFromZero)
{
    // A non-zero time makes a reset visible. It stays 7 below because ModifyState(true) on a
    // started function is no transition.
    ctrl.SetElapsedTime(mfOptTx, 7);
    ctrl.ModifyState(mfOptTx, true); // already started: the time runs on
    EXPECT_EQ(ctrl.GetElapsedTime(mfOptTx), 7u);

    // The stop is needed first, since the time is cleared on the change from stopped to started.
    // The 7 set after it must then drop to 0 at the forced start.
    ASSERT_TRUE(ctrl.StartStop(mfOptTx, false, true));
    ctrl.SetElapsedTime(mfOptTx, 7);
    ASSERT_TRUE(ctrl.StartStop(mfOptTx, true, true));
    EXPECT_TRUE(ctrl.IsStarted(mfOptTx));
    EXPECT_EQ(ctrl.GetElapsedTime(mfOptTx), 0u);

    // A forced start of stream sends its code and leaves the set alone.
    const auto before = ctrl.StartedFunctions().Bits();
    ASSERT_TRUE(ctrl.StartStop(mfStream, true, true));
    EXPECT_EQ(ctrl.StartedFunctions().Bits(), before);
    // The list covers the whole test: 30 for the stop, 29 for the start, 4 for stream. The
    // ModifyState call at the top sent nothing.
    EXPECT_EQ(link.sent, (Codes{30, 29, 4}));
}

TEST_F(MeasControlTest, ARefusalKeepsTheStateAndEndsASetAtTheFirstRefusal)
{
    // 30 is the stop of optical Tx and 6 the start of error/alarm insertion, so one single
    // operation and one member in the middle of a set are refused.
    link.refused = {30, 6};
    EXPECT_FALSE(ctrl.StartStop(mfOptTx, false, false));
    EXPECT_TRUE(ctrl.IsStarted(mfOptTx));

    link.sent.clear();
    EXPECT_FALSE(ctrl.StartStop(TMeasFunctions{mfCapture, mfErrAlarm, mfStream}, true, true));
    EXPECT_EQ(link.sent, (Codes{4, 6})); // in function order, capture never tried
}

TEST_F(MeasControlTest, OperationCodeHookMayReplaceTheCode)
{
    std::vector<std::pair<TMeasFunction, bool>> asked;
    // The code comes in by reference with the default already chosen. A hook that leaves it alone
    // keeps that default, so the stream stop still goes out as 5 while capture uses 110 and 111.
    ctrl.OnGetMeasOpeId = [&](TMeasControl &sender, TMeasFunction func, bool start, std::uint32_t &code) {
        EXPECT_EQ(&sender, &ctrl);
        asked.emplace_back(func, start);
        if (func == mfCapture)
            code = start ? 110 : 111;
    };
    ctrl.StartStop(mfCapture, true, true);
    ctrl.StartStop(mfStream, false, true);
    ctrl.StartStop(mfCapture, false, true);
    EXPECT_EQ(link.sent, (Codes{110, 5, 111}));
    EXPECT_EQ(asked, (std::vector<std::pair<TMeasFunction, bool>>{
                         {mfCapture, true}, {mfStream, false}, {mfCapture, false}}));
}

TEST_F(MeasControlTest, ResetAllAtStartupStopsTheRestStartsCounterAndOpticalTxThenResetsTheModule)
{
    // Optical Tx is stopped by hand, so the final started set proves that the reset started it
    // again.
    ctrl.ModifyState(mfOptTx, false);
    ctrl.SetStatusBits(TMeasStatusBits{msLink, msErrAlarmHistory, msCfpError});
    ctrl.SetEvent(mfStream);
    ctrl.SetElapsedTime(mfCounter, 12);

    ctrl.ResetAll(true);
    // 5, 7 and 11 stop stream, error/alarm and capture; 0 and 29 start counter and optical Tx; 9
    // comes last. No stop is sent for the two functions that are to be started.
    EXPECT_EQ(link.sent, (Codes{5, 7, 11, 0, 29, 9}));
    EXPECT_EQ(ctrl.StartedFunctions().Bits(), (TMeasFunctions{mfCounter, mfOptTx}).Bits());
    EXPECT_EQ(ctrl.StatusBits().Bits(), 0);
    EXPECT_EQ(ctrl.EventState(mfStream), 0);
    EXPECT_EQ(ctrl.GetElapsedTime(mfCounter), 0u);
}

TEST_F(MeasControlTest, ResetAllLaterStopsEveryAllowedFunctionEvenAfterARefusal)
{
    // Refusing the counter's stop, the first code sent, shows that the reset carries on with 5, 7,
    // 11 and 30. StartStop on a set would have ended there.
    link.refused = {1};
    ctrl.ResetAll(false);
    EXPECT_EQ(link.sent, (Codes{1, 5, 7, 11, 30}));
    // Counter follows the module; optical Tx followed its stop.
    EXPECT_EQ(ctrl.StartedFunctions().Bits(), (TMeasFunctions{mfCounter}).Bits());

    link.sent.clear();
    // Optical Tx is no longer allowed, so the startup reset leaves out 29: ping is stopped with
    // 34, counter started with 0, then 9 follows.
    ctrl.SetAllowedFunctions(TMeasFunctions{mfCounter, mfPing});
    ctrl.ResetAll(true);
    EXPECT_EQ(link.sent, (Codes{34, 0, 9}));
}

TEST_F(MeasControlTest, RestartStopsThenForceStartsTheStartedOnes)
{
    ctrl.SetAllowedFunctions(kAll);
    // Ping is not started by default. Stream stays stopped, so neither its 5 nor its 4 appears in
    // the list below.
    ctrl.ModifyState(mfPing, true);
    EXPECT_TRUE(ctrl.Restart(TMeasFunctions{mfOptTx, mfPing, mfStream}));
    // The stops are sent for the whole set before the first start: 30 and 34, then 29 and 33.
    EXPECT_EQ(link.sent, (Codes{30, 34, 29, 33}));
    EXPECT_TRUE(ctrl.IsStarted(mfOptTx));
    EXPECT_TRUE(ctrl.IsStarted(mfPing));

    link.sent.clear();
    // A refused stop ends the restart. The start code 29 is not tried and the call answers false.
    link.refused = {30};
    EXPECT_FALSE(ctrl.Restart(TMeasFunctions{mfOptTx}));
    EXPECT_EQ(link.sent, (Codes{30}));

    link.sent.clear();
    EXPECT_TRUE(ctrl.Restart(TMeasFunctions{mfStream, mfDelay})); // none started
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(MeasControlTest, AllowedFunctionsTrimTheEnabledAndStartedSets)
{
    // Ping becomes allowed but not enabled, because allowing removes functions from the other two
    // sets and adds none. Optical Tx falls out of both the enabled and the started set.
    ctrl.SetAllowedFunctions(TMeasFunctions{mfCounter, mfStream, mfPing});
    EXPECT_EQ(ctrl.AllowedFunctions().Bits(), (TMeasFunctions{mfCounter, mfStream, mfPing}).Bits());
    EXPECT_EQ(ctrl.EnabledFunctions().Bits(), (TMeasFunctions{mfCounter, mfStream}).Bits());
    EXPECT_EQ(ctrl.StartedFunctions().Bits(), (TMeasFunctions{mfCounter}).Bits());

    ctrl.Enable(TMeasFunctions{mfPing, mfStream}, true);
    EXPECT_EQ(ctrl.EnabledFunctions().Bits(), (TMeasFunctions{mfCounter, mfStream, mfPing}).Bits());
    ctrl.Enable(mfCounter, false);
    // Capture is not enabled at this point, so removing it has no effect. Of counter, stream and
    // ping, ping is what remains after the two calls.
    ctrl.Enable(TMeasFunctions{mfStream, mfCapture}, false);
    EXPECT_EQ(ctrl.EnabledFunctions().Bits(), (TMeasFunctions{mfPing}).Bits());
    EXPECT_TRUE(ctrl.IsEnabled(mfPing));
    EXPECT_FALSE(ctrl.IsEnabled(mfStream));
}

TEST_F(MeasControlTest, EventStatesMoveFromNoneToOccurredToSeen)
{
    // Seen and Restart both call ResetEvent and differ in its flag: false moves an occurred event
    // on to seen, true returns it to none.
    enum Step { Set, Seen, Restart, Ask, AskAndReset, History };
    struct Row {
        std::vector<Step> steps;
        // 0 is none, 1 occurred, 2 seen. Seen is sticky: Set, Seen, Set stays at 2, and a new
        // event registers as 1 again after a Restart.
        std::uint8_t state;
        bool lastAsk; // what the last Ask or AskAndReset answered
    };
    const Row rows[] = {
        {{Set}, 1, false},
        {{Set, Set}, 1, false},
        {{Seen}, 0, false},
        {{Set, Seen}, 2, false},
        {{Set, Seen, Set}, 2, false},
        {{Set, Restart}, 0, false},
        {{Set, Seen, Restart, Set}, 1, false},
        {{Set, Ask}, 1, true},
        {{Set, AskAndReset}, 2, true},
        {{Set, AskAndReset, AskAndReset}, 2, false},
        {{Ask}, 0, false},
        {{Set, Seen, History}, 0, false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // A fresh control per row keeps one row's event states out of the next.
        TMeasControl c{link.Bind()};
        bool asked = false;
        for (Step s : rows[i].steps) {
            switch (s) {
            case Set:
                c.SetEvent(mfCapture);
                break;
            case Seen:
                c.ResetEvent(mfCapture, false);
                break;
            case Restart:
                c.ResetEvent(mfCapture, true);
                break;
            case Ask:
                // The answer is true in state 1 alone. After Set, the first AskAndReset answers
                // true and moves to 2, so a second one answers false.
                asked = c.EventOccured(mfCapture, false);
                break;
            case AskAndReset:
                asked = c.EventOccured(mfCapture, true);
                break;
            case History:
                c.ResetHistory();
                break;
            }
        }
        EXPECT_EQ(c.EventState(mfCapture), rows[i].state) << "row " << i;
        EXPECT_EQ(asked, rows[i].lastAsk) << "row " << i;
        EXPECT_EQ(c.EventState(mfStream), 0) << "row " << i;
    }
}

TEST_F(MeasControlTest, StatusBitsAndTheirResets)
{
    ctrl.SetStatusBit(msLink, true);
    ctrl.SetStatusBit(msErrAlarmHistory, true);
    ctrl.SetStatusBit(msCfpError, true);
    ctrl.SetStatusBit(msThrough, true);
    ctrl.SetStatusBit(msThrough, false);
    // The three bits add up to 0x0111; msThrough was set and cleared again. ResetStatus then
    // leaves 0x0010, the history bit, which ResetHistory removes together with the event states.
    EXPECT_EQ(ctrl.StatusBits().Bits(), 0x0001 | 0x0010 | 0x0100);

    ctrl.SetEvent(mfCounter);
    ctrl.ResetStatus();
    EXPECT_EQ(ctrl.StatusBits().Bits(), 0x0010);
    EXPECT_EQ(ctrl.EventState(mfCounter), 1);
    ctrl.ResetHistory();
    EXPECT_EQ(ctrl.StatusBits().Bits(), 0);
    EXPECT_EQ(ctrl.EventState(mfCounter), 0);
}

TEST_F(MeasControlTest, ElapsedTimeRunsForStartedFunctionsInMilliseconds)
{
    // Times are read in whole seconds while PeriodicUpdate takes milliseconds. The part below a
    // second is carried over: three calls of 500 give 1, and the fourth makes it 2.
    ctrl.SetElapsedTime(mfStream, 3);
    for (int i = 0; i < 3; ++i)
        ctrl.PeriodicUpdate(500);
    EXPECT_EQ(ctrl.GetElapsedTime(mfCounter), 1u); // 1,500 ms
    EXPECT_EQ(ctrl.GetElapsedTime(mfOptTx), 1u);
    EXPECT_EQ(ctrl.GetElapsedTime(mfStream), 3u); // not started
    ctrl.PeriodicUpdate(500);
    EXPECT_EQ(ctrl.GetElapsedTime(mfCounter), 2u);

    ctrl.ResetElapsedTime(TMeasFunctions{mfCounter, mfStream});
    EXPECT_EQ(ctrl.GetElapsedTime(mfCounter), 0u);
    EXPECT_EQ(ctrl.GetElapsedTime(mfStream), 0u);
    EXPECT_EQ(ctrl.GetElapsedTime(mfOptTx), 2u);
}

TEST_F(MeasControlTest, LedsAreSentAllAtFirstThenOnlyOnChange)
{
    ctrl.SetControlLed(true);
    ctrl.SetStatusBits(TMeasStatusBits{msLink, msErrAlarmHistory});
    ctrl.SendStates();
    // -1 is lit and 0 is dark. 5 follows msLink, 8 the error/alarm history and 11 the started
    // counter. The dark ones are sent too, since no earlier state is known to compare with.
    EXPECT_EQ(LedCalls, (Leds{{5, -1}, {6, 0}, {7, 0}, {8, -1}, {9, 0}, {10, 0}, {11, -1}}));

    LedCalls.clear();
    ctrl.SetStatusBit(msThrough, true); // no LED follows it
    ctrl.SendStates();
    EXPECT_TRUE(LedCalls.empty());

    ctrl.SetStatusBit(msLink, false);
    ctrl.SetStatusBit(msErrAlarm, true);
    ctrl.ModifyState(mfStream, true);
    ctrl.ModifyState(mfCounter, false);
    ctrl.SendStates();
    EXPECT_EQ(LedCalls, (Leds{{5, 0}, {7, -1}, {9, -1}, {11, 0}}));

    // A synced start sends the LEDs at once.
    LedCalls.clear();
    // Error/alarm insertion is in the default no-sync set. Emptying that set makes the start
    // change the started state at once, which lights LED 10 without a call to SendStates.
    ctrl.SetNoSyncStarted({});
    ASSERT_TRUE(ctrl.StartStop(mfErrAlarm, true, false));
    EXPECT_EQ(LedCalls, (Leds{{10, -1}}));
}

TEST_F(MeasControlTest, WithoutLedControlNoLedIsSetAndLaterOnlyChangesAre)
{
    ctrl.SetNoSyncStarted({});
    ctrl.SetStatusBit(msLink, true);
    // With LED control off the states are still noted as sent. When control is switched on later,
    // link and stream are already on but cause no call; the loopback bit set afterwards is the
    // first change.
    ctrl.SendStates();
    ctrl.StartStop(mfStream, true, false);
    EXPECT_TRUE(LedCalls.empty());

    ctrl.SetControlLed(true);
    ctrl.SendStates();
    EXPECT_TRUE(LedCalls.empty());
    ctrl.SetStatusBit(msLoopback, true);
    ctrl.SendStates();
    EXPECT_EQ(LedCalls, (Leds{{6, -1}}));
}

TEST_F(MeasControlTest, UpdateButtonsSendsTheCommandStateEvent)
{
    ctrl.UpdateButtons();
    // ASSERT rather than EXPECT, because the next lines index the first element.
    ASSERT_EQ(EventCalls.size(), 1u);
    EXPECT_EQ(EventCalls[0].first, 10009u);
    EXPECT_EQ(EventCalls[0].second, nullptr);
}

TEST(MeasControlNoLink, WithoutALinkEveryOperationFails)
{
    TMeasControl ctrl{nullptr};
    // The failed stop leaves optical Tx started. An unforced start then matches the state and
    // succeeds, because it needs no operation.
    EXPECT_FALSE(ctrl.StartStop(mfOptTx, false, false));
    EXPECT_TRUE(ctrl.IsStarted(mfOptTx));
    EXPECT_TRUE(ctrl.StartStop(mfOptTx, true, false)); // nothing to send
}

} // namespace
