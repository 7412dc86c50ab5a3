// Measurement control of one channel: which measurement functions exist, are
// enabled and are running, their start and stop on the module, their event
// states, the channel's status bits, the elapsed time of every running
// function and the front-panel LEDs.
#pragma once

#include "framework/MeasTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace framework
{

enum TMeasStatusBit : std::uint8_t {
    msLink,
    msLoopback,
    msThrough,
    msErrAlarm,
    msErrAlarmHistory,
    msTransmit,
    msReceive,
    msSystemError,
    msCfpError
};

// A set of members of an enumeration of at most 16: bit n is member n.
template <typename E> class TSet16
{
  public:
    constexpr TSet16() = default;
    constexpr TSet16(std::initializer_list<E> members)
    {
        for (E m : members)
            FBits = static_cast<std::uint16_t>(FBits | Bit(m));
    }
    static constexpr TSet16 FromBits(std::uint16_t bits)
    {
        TSet16 s;
        s.FBits = bits;
        return s;
    }
    constexpr std::uint16_t Bits() const { return FBits; }
    constexpr bool Contains(E m) const { return (FBits & Bit(m)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr void Include(E m) { FBits = static_cast<std::uint16_t>(FBits | Bit(m)); }
    constexpr void Exclude(E m) { FBits = static_cast<std::uint16_t>(FBits & ~Bit(m)); }

    friend constexpr TSet16 operator|(TSet16 a, TSet16 b) { return FromBits(a.FBits | b.FBits); }
    friend constexpr TSet16 operator&(TSet16 a, TSet16 b) { return FromBits(a.FBits & b.FBits); }
    // The members of `a` that are not in `b`.
    friend constexpr TSet16 operator-(TSet16 a, TSet16 b)
    {
        return FromBits(static_cast<std::uint16_t>(a.FBits & ~b.FBits));
    }
    friend constexpr bool operator==(TSet16 a, TSet16 b) { return a.FBits == b.FBits; }

  private:
    static constexpr std::uint16_t Bit(E m)
    {
        return static_cast<std::uint16_t>(1u << static_cast<unsigned>(m));
    }
    std::uint16_t FBits = 0;
};

using TMeasFunctions = TSet16<TMeasFunction>;
using TMeasStatusBits = TSet16<TMeasStatusBit>;

constexpr int kMeasFunctionCount = mfPing + 1;

// The module's operation codes that start and stop a function.
struct TMeasOpeCodes {
    std::uint32_t Start;
    std::uint32_t Stop;
};
constexpr std::array<TMeasOpeCodes, kMeasFunctionCount> kMeasOpeCodes{{
    {0, 1},   // mfCounter
    {4, 5},   // mfStream
    {6, 7},   // mfErrAlarm
    {10, 11}, // mfCapture
    {29, 30}, // mfOptTx
    {23, 24}, // mfDelay
    {21, 22}, // mfAPS
    {25, 26}, // mfREPLY
    {27, 28}, // mfGARP
    {31, 32}, // mfResolve
    {33, 34}, // mfPing
}};
// Sent once by ResetAll at start-up.
constexpr std::uint32_t kOpeResetModule = 9;

// The manager event that makes it refresh its measurement command buttons.
constexpr std::uint32_t kEventMeasCommandStates = 10009;

// A front-panel LED and what it follows: a status bit or a started function.
struct TMeasLed {
    std::uint32_t Id;
    bool FollowsStatus;
    TMeasStatusBit Status;
    TMeasFunction Function;
};
constexpr std::array<TMeasLed, 7> kMeasLeds{{
    {5, true, msLink, mfCounter},
    {6, true, msLoopback, mfCounter},
    {7, true, msErrAlarm, mfCounter},
    {8, true, msErrAlarmHistory, mfCounter},
    {9, false, msLink, mfStream},
    {10, false, msLink, mfErrAlarm},
    {11, false, msLink, mfCounter},
}};

class TMeasControl
{
  public:
    // Sends one operation code to the module: true when the module accepted
    // it; `resultState` receives the module's result state. The module link
    // plugs in here (its DoOperation).
    using TDoOperation = std::function<bool(std::uint32_t code, std::uint32_t &resultState)>;
    // May replace the operation code about to be sent for `func`.
    using TMeasOpeIdEvent =
        std::function<void(TMeasControl &sender, TMeasFunction func, bool start, std::uint32_t &opeCode)>;

    explicit TMeasControl(TDoOperation doOperation);
    virtual ~TMeasControl() = default;
    TMeasControl(const TMeasControl &) = delete;
    TMeasControl &operator=(const TMeasControl &) = delete;

    // --- Function sets ----------------------------------------------------------
    TMeasFunctions AllowedFunctions() const { return FAvailable; }
    // The enabled and started sets lose every function not in `funcs`.
    void SetAllowedFunctions(TMeasFunctions funcs);
    TMeasFunctions EnabledFunctions() const { return FEnabled; }
    TMeasFunctions StartedFunctions() const { return FStarted; }
    // Functions whose started state follows the module's status rather than
    // the success of their start and stop operations.
    TMeasFunctions NoSyncStarted() const { return FNoSyncStarted; }
    void SetNoSyncStarted(TMeasFunctions funcs) { FNoSyncStarted = funcs; }

    void Enable(TMeasFunctions funcs, bool isEnabled);
    void Enable(TMeasFunction func, bool isEnabled);
    bool IsEnabled(TMeasFunction func) const { return FEnabled.Contains(func); }
    bool IsStarted(TMeasFunction func) const { return FStarted.Contains(func); }

    // --- Start and stop ---------------------------------------------------------
    // Each function of `funcs` in enumeration order; false at the first
    // refusal, the rest not tried.
    bool StartStop(TMeasFunctions funcs, bool start, bool forceCommand);
    // Without `forceCommand` nothing is sent when the function already is in
    // the asked state.
    bool StartStop(TMeasFunction func, bool start, bool forceCommand);
    // Stops the started functions of `funcs`, then starts them again (forced).
    bool Restart(TMeasFunctions funcs);
    // A function that becomes started has its elapsed time set to zero.
    void ModifyState(TMeasFunction func, bool isStarted);
    // Stops what runs and brings the module to its initial state; at start-up
    // the counter and the optical transmitter are started and the module is
    // reset.
    void ResetAll(bool isStartup);

    TMeasOpeIdEvent OnGetMeasOpeId;

    // --- Events -----------------------------------------------------------------
    // 0 none, 1 occurred and not yet seen, 2 seen.
    std::uint8_t EventState(TMeasFunction func) const { return FEventState[func]; }
    void SetEvent(TMeasFunction func);
    bool EventOccured(TMeasFunction func, bool autoReset);
    void ResetEvent(TMeasFunction func, bool restart);

    // --- Status bits --------------------------------------------------------------
    TMeasStatusBits StatusBits() const { return FStatusBits; }
    void SetStatusBits(TMeasStatusBits bits) { FStatusBits = bits; }
    void SetStatusBit(TMeasStatusBit bit, bool value);
    // Clears every status bit but the error/alarm history.
    void ResetStatus();
    // Clears the error/alarm history and every event state.
    void ResetHistory();

    // --- Elapsed time -------------------------------------------------------------
    // Seconds.
    std::uint64_t GetElapsedTime(TMeasFunction func) const { return FElapsedTime[func] / 1000; }
    void SetElapsedTime(TMeasFunction func, std::uint64_t seconds) { FElapsedTime[func] = seconds * 1000; }
    void ResetElapsedTime(TMeasFunctions funcs);
    // Adds `periodMs` to the time of every started function.
    void PeriodicUpdate(std::uint64_t periodMs);

    // --- Manager ------------------------------------------------------------------
    bool ControlLed() const { return FControlLed; }
    void SetControlLed(bool value) { FControlLed = value; }
    // Sets the LEDs whose state changed since the last call (all of them the
    // first time) when LEDs are controlled, and remembers what was sent.
    void SendStates();
    void UpdateButtons();

  private:
    TDoOperation FComm;
    TMeasFunctions FAvailable;
    TMeasFunctions FEnabled;
    TMeasFunctions FStarted;
    std::array<std::uint8_t, kMeasFunctionCount> FEventState{};
    TMeasStatusBits FStatusBits;
    std::array<std::uint64_t, kMeasFunctionCount> FElapsedTime{};
    bool FControlLed = false;
    bool FStatusSent = false;
    TMeasStatusBits FPrevStatus;
    TMeasFunctions FPrevStarted;
    TMeasFunctions FNoSyncStarted;
};

} // namespace framework
