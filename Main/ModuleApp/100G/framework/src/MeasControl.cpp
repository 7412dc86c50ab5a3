/*
 * Tracks which measuring functions are started, sends their start and stop codes to the module
 * through FComm, and mirrors the state on the panel's LEDs. For a function in FNoSyncStarted a
 * successful command does not change FStarted; that waits for a ModifyState call, such as the one
 * made when a status reading is taken in. Elapsed times, status bits and one-shot events are kept
 * beside it. Entry points of the manager are tested for null before a call.
 */
#include "framework/MeasControl.h"

#include "ManagerCalls.h"

#include <utility>

namespace framework
{

namespace
{

constexpr TMeasFunctions kDefaultFunctions{mfCounter, mfStream, mfErrAlarm, mfCapture, mfOptTx};
constexpr TMeasFunctions kStartupStarted{mfCounter, mfOptTx};
constexpr TMeasFunctions kDefaultNoSync{mfCounter, mfStream, mfErrAlarm, mfCapture, mfResolve};

bool LedOn(const TMeasLed &led, TMeasStatusBits status, TMeasFunctions started)
{
    return led.FollowsStatus ? status.Contains(led.Status) : started.Contains(led.Function);
}

} // namespace

TMeasControl::TMeasControl(TDoOperation doOperation)
    : FComm(std::move(doOperation)), FAvailable(kDefaultFunctions), FEnabled(kDefaultFunctions),
      FStarted(kStartupStarted), FNoSyncStarted(kDefaultNoSync)
{
    ResetStatus();
    ResetHistory();
    FElapsedTime.fill(0);
}

void TMeasControl::SetAllowedFunctions(TMeasFunctions funcs)
{
    FAvailable = funcs;
    FEnabled = FEnabled & funcs;
    FStarted = FStarted & funcs;
}

void TMeasControl::Enable(TMeasFunctions funcs, bool isEnabled)
{
    FEnabled = isEnabled ? (FEnabled | funcs) : (FEnabled - funcs);
}

void TMeasControl::Enable(TMeasFunction func, bool isEnabled)
{
    Enable(TMeasFunctions{func}, isEnabled);
}

bool TMeasControl::StartStop(TMeasFunctions funcs, bool start, bool forceCommand)
{
    for (int i = 0; i < kMeasFunctionCount; ++i) {
        const auto func = static_cast<TMeasFunction>(i);
        // A failed command ends the walk, and functions with lower numbers keep the state already
        // commanded.
        if (funcs.Contains(func) && !StartStop(func, start, forceCommand))
            return false;
    }
    return true;
}

bool TMeasControl::StartStop(TMeasFunction func, bool start, bool forceCommand)
{
    if (IsStarted(func) == start && !forceCommand)
        return true;
    std::uint32_t code = start ? kMeasOpeCodes[func].Start : kMeasOpeCodes[func].Stop;
    if (OnGetMeasOpeId)
        OnGetMeasOpeId(*this, func, start, code);
    std::uint32_t resultState = 0;
    const bool ok = FComm && FComm(code, resultState);
    if (ok && !FNoSyncStarted.Contains(func)) {
        ModifyState(func, start);
        SendStates();
    }
    return ok;
}

bool TMeasControl::Restart(TMeasFunctions funcs)
{
    // The set is copied before the stop can change FStarted. The start is forced because a no-sync
    // function still counts as started after its stop command, so an unforced start would return
    // without sending anything.
    const TMeasFunctions running = funcs & FStarted;
    return StartStop(running, false, false) && StartStop(running, true, true);
}

void TMeasControl::ModifyState(TMeasFunction func, bool isStarted)
{
    if (isStarted) {
        // A repeated report of a running function keeps its elapsed time; only the step from
        // stopped to started sets it to zero.
        if (!FStarted.Contains(func))
            FElapsedTime[func] = 0;
        FStarted.Include(func);
    } else {
        FStarted.Exclude(func);
    }
}

void TMeasControl::ResetAll(bool isStartup)
{
    const TMeasFunctions keep = isStartup ? kStartupStarted : TMeasFunctions{};
    // Every function is tried, whatever the module answers to another.
    for (int i = 0; i < kMeasFunctionCount; ++i) {
        const auto func = static_cast<TMeasFunction>(i);
        if (FAvailable.Contains(func) && !keep.Contains(func))
            StartStop(func, false, true);
    }
    for (int i = 0; i < kMeasFunctionCount; ++i) {
        const auto func = static_cast<TMeasFunction>(i);
        if (FAvailable.Contains(func) && keep.Contains(func))
            StartStop(func, true, true);
    }
    if (isStartup && FComm) {
        std::uint32_t resultState = 0;
        FComm(kOpeResetModule, resultState);
    }
    ResetStatus();
    ResetHistory();
    FElapsedTime.fill(0);
}

void TMeasControl::SetEvent(TMeasFunction func)
{
    // State 0 is no event, 1 is waiting to be seen and 2 is seen. Repeated readings do not raise
    // an event again from state 2; ResetEvent with restart, or ResetHistory, must first bring it
    // back to 0.
    if (FEventState[func] == 0)
        FEventState[func] = 1;
}

bool TMeasControl::EventOccured(TMeasFunction func, bool autoReset)
{
    if (FEventState[func] != 1)
        return false;
    if (autoReset)
        ResetEvent(func, false);
    return true;
}

void TMeasControl::ResetEvent(TMeasFunction func, bool restart)
{
    if (restart)
        FEventState[func] = 0;
    else if (FEventState[func] != 0)
        FEventState[func] = 2;
}

void TMeasControl::SetStatusBit(TMeasStatusBit bit, bool value)
{
    if (value)
        FStatusBits.Include(bit);
    else
        FStatusBits.Exclude(bit);
}

void TMeasControl::ResetStatus()
{
    // The intersection drops the other bits but leaves the alarm history, which has its own reset
    // in ResetHistory.
    FStatusBits = FStatusBits & TMeasStatusBits{msErrAlarmHistory};
}

void TMeasControl::ResetHistory()
{
    FStatusBits.Exclude(msErrAlarmHistory);
    FEventState.fill(0);
}

void TMeasControl::ResetElapsedTime(TMeasFunctions funcs)
{
    for (int i = 0; i < kMeasFunctionCount; ++i)
        if (funcs.Contains(static_cast<TMeasFunction>(i)))
            FElapsedTime[i] = 0;
}

void TMeasControl::PeriodicUpdate(std::uint64_t periodMs)
{
    for (int i = 0; i < kMeasFunctionCount; ++i)
        if (FStarted.Contains(static_cast<TMeasFunction>(i)))
            FElapsedTime[i] += periodMs;
}

void TMeasControl::SendStates()
{
    if (FControlLed && AmIfSetLEDStatus != nullptr) {
        for (const TMeasLed &led : kMeasLeds) {
            const bool on = LedOn(led, FStatusBits, FStarted);
            // Until FStatusSent is set the whole LED table is sent; later calls send just the LEDs
            // whose on state differs from the one computed from the saved copies.
            if (!FStatusSent || on != LedOn(led, FPrevStatus, FPrevStarted))
                AmIfSetLEDStatus(led.Id, on ? -1 : 0);
        }
    }
    FStatusSent = true;
    FPrevStatus = FStatusBits;
    FPrevStarted = FStarted;
}

void TMeasControl::UpdateButtons()
{
    if (AmIfSendEvent != nullptr)
        AmIfSendEvent(kEventMeasCommandStates, nullptr);
}

} // namespace framework
