/*
 * Turns the command line into switched modules and one exit code. ModuleChange fills m_expected,
 * m_state and m_resetFlag for the wanted positions, and the sum of the flags decides whether the
 * result is checked at once or only after the relays were told to restart and a worker thread has
 * waited for the units. CheckModule reads the applications back into m_state, and Result reports
 * each wanted position whose state differs from its expected code. Phases using the maintenance
 * library create and exit it themselves, so no composition pointer or channel may outlive its
 * phase. The timer and the waiting loops share m_timeOut.
 */
#include "Launcher.h"

#include "CmIf.h"
#include "QvCmRecords.h"
#include "support/Sockets.h"

#include "port/local_plan.h"
#include "port/msgbox.h"
#include "port/paths.h"
#include "port/process.h"
#include "port/system_action.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace launcher
{
namespace
{

constexpr int kRelayConnectMs = 2000;
constexpr int kRelaySendMs = 5000;
constexpr int kRelayReceiveMs = 5000;
constexpr int kRelayAttempts = 3;
constexpr int kRelayAttemptPauseMs = 1000;
constexpr int kWakePauseMs = 200;
constexpr int kCheckPauseMs = 1000;
constexpr int kAdapterDisabledMs = 2000;
constexpr int kAdapterEnabledMs = 1000;
constexpr int kAdapterActionWaitMs = 60000;
// Sent as the low byte behind a fixed zero, so a value above 255 would lose its high byte in the
// request.
constexpr uint16_t kRelayRequestKind = 1;

void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t BigEndian32(const uint8_t *p)
{
    // Each byte is cast before its shift, because a promoted byte of 0x80 or more shifted by 24
    // would run into the sign bit of int. The bytes 00 00 07 01 give 1793.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint32_t LittleEndian32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// Lowest byte first, dropping whatever lies above `bytes`: 20 in 4 bytes becomes 14 00 00 00 in
// hex. `bytes` must not exceed 4, since shifting a 32-bit value by 32 is undefined.
void PutLittle(uint8_t *p, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A module name as the unit reports it: cut at its terminator, its padding
// blanks removed.
std::string ModuleNameOf(const QVMODULEINFO &info)
{
    // strnlen stops at the end of the array, so a name that fills the field without a terminator
    // is still read within bounds.
    std::string name(info.szModuleName, strnlen(info.szModuleName, sizeof info.szModuleName));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// The one-shot overall time-out: sets the flag once its time has passed,
// unless stopped first.
class OneShotTimer
{
  public:
    OneShotTimer(std::atomic<bool> &flag, int ms)
        : m_thread([this, &flag, ms] {
              std::unique_lock lock(m_mutex);
              // wait_for returns the predicate's value, so false means the time ran out without a
              // Stop. A spurious wake-up does not set the flag, and a Stop made before the wait
              // begins is seen at once.
              if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopped; }))
                  flag.store(true);
          })
    {
    }
    // The join inside means the flag can no longer be set by this timer once the object is gone.
    ~OneShotTimer() { Stop(); }
    void Stop()
    {
        {
            // Setting the flag under the mutex keeps the notification from slipping in between the
            // waiter's test of m_stopped and its sleep.
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stopped = false;
    // Must stay the last member: the thread starts during construction and uses the mutex, the
    // condition and m_stopped, which have to be initialised before it.
    std::thread m_thread;
};

} // namespace

RelayEndpoint RelayAddress(int unit, bool unitsNetwork, int localPlanShift)
{
    if (unitsNetwork)
        return {{169, 254, 0, static_cast<uint8_t>(unit)}, kRelayControlPort};
    // Unit 2 with a shift of 100 gives port 60202. The sum has to stay within 65535, so unit plus
    // shift may be at most 5435.
    return {{127, 0, 0, 1}, static_cast<uint16_t>(kLocalRelayControlBase + unit + localPlanShift)};
}

// The block is 28 bytes long: two leading 4-byte fields, then the 20 bytes that the second field
// announces. A change to the item's size has to be carried into that count and into the array
// length.
std::array<uint8_t, 28> SwitchRequest(uint16_t slotIndex, int32_t code)
{
    std::array<uint8_t, 28> r{};
    PutLittle(&r[0], 0, 4);  // setting group
    PutLittle(&r[4], 20, 4); // bytes from the item count to the end
    PutLittle(&r[8], 1, 4);  // item count
    PutLittle(&r[12], 0, 4);
    PutLittle(&r[16], 1, 2); // item: module application
    PutLittle(&r[18], slotIndex, 2);
    PutLittle(&r[20], static_cast<uint32_t>(code), 4);
    PutLittle(&r[24], 0, 4);
    return r;
}

Paths DefaultPaths()
{
    // The log names are relative, so DevconLine's file lands under the current directory of the
    // process, not necessarily beside the settings.
    return {port::programPath("Selector.ini"), "Log/Launcher.log", "Log/Launcher_devcon.log"};
}

Launcher::Launcher(Paths paths, bool unitsNetwork)
    : m_paths(std::move(paths)), m_unitsNetwork(unitsNetwork), m_log(m_paths.log)
{
    m_state.fill(kStateNotWanted);
    m_expected.fill(-1);
}

// Sets wanted positions to failed before a check, so a code read before the switch cannot pass for
// a verified result when no check round gets through.
void Launcher::ResetStates()
{
    for (int k = 0; k < kPositions; ++k)
        m_state[static_cast<std::size_t>(k)] = Wanted(k) ? kStateFailed : kStateNotWanted;
}

int32_t Launcher::Run(const std::vector<std::string> &arguments)
{
    m_log.Start();
    m_settings = ReadSettings(m_paths.settings);
    switch (ParseCommandLine(arguments, m_cmd)) {
    case ArgumentError::None:
        break;
    case ArgumentError::TooFew:
        m_log.Write(172, "Exit with ERR_ARGUMENT");
        return kExitArgumentError;
    case ArgumentError::UnknownName:
        m_log.Write(189, "Exit with ERR_ARGUMENT");
        return kExitArgumentError;
    case ArgumentError::EmptyProgram:
        m_log.Write(200, "Exit with ERR_ARGUMENT");
        return kExitArgumentError;
    case ArgumentError::UnknownOption:
        m_log.Write(223, "Exit with ERR_ARGUMENT");
        return kExitArgumentError;
    }
    for (int k = 0; k < kPositions; ++k)
        m_log.Write(210, "module[%d] = %s", k, m_cmd.names[static_cast<std::size_t>(k)].c_str());
    // The T option wins over the settings file. The value is the number of rounds CheckRounds may
    // make.
    m_restartWait = m_cmd.restartWait.value_or(m_settings.restartWait);

    m_log.Write(250, "Calling ModuleChange()");
    if (!ModuleChange()) {
        m_log.Write(375, "ModuleChange() failed");
    } else {
        int sum = 0;
        for (int k = 0; k < kPositions; ++k)
            if (Wanted(k))
                sum += m_resetFlag[static_cast<std::size_t>(k)];
        m_log.Write(260, "sum of m_SeldaneResetFlg[] = %d", sum);
        // No module was reset, so no unit goes away and both the relay restart and the waiting can
        // be skipped.
        if (sum == 0) {
            ResetStates();
            m_log.Write(349, "Calling CheckModule()");
            CheckModule();
        } else if (RestartRelays()) {
            ResetStates();
            m_log.Write(277, "Calling CreateThread");
            std::mutex doneMutex;
            std::condition_variable doneCv;
            bool done = false;
            std::thread worker;
            try {
                worker = std::thread([&] {
                    // Runs on the worker while this thread logs a line for each second of waiting.
                    // The lambda refers to locals of this block, so the join below must come
                    // before they go out of scope.
                    WaitReconnect();
                    std::lock_guard lock(doneMutex);
                    done = true;
                    doneCv.notify_all();
                });
            } catch (const std::system_error &) {
                m_log.Write(281, "CreateThread() failed");
                // Without a worker nothing waits for the units and no check follows. This state
                // matches no application code, so Result fails every wanted position.
                m_state.fill(kStateNoWorker);
            }
            if (worker.joinable()) {
                m_log.Write(498, "Thread_Create is created");
                m_log.Write(514, "Resuming m_pThread");
                m_log.Write(290, "Setting timeSetEvent");
                {
                    // The overall limit in seconds comes from the same setting that
                    // WaitMasterReconnect uses as its number of tries. The enclosing block ends
                    // the timer before m_timeOut is read below, so the flag has its final value
                    // there.
                    OneShotTimer timer(m_timeOut, m_settings.reconnectRetry * 1000);
                    m_log.Write(294, "timeSetEvent() = %d", 1);
                    std::unique_lock lock(doneMutex);
                    // The predicate also covers a worker that finished before this wait began,
                    // whose notification would otherwise be lost.
                    while (!doneCv.wait_for(lock, std::chrono::milliseconds(1000), [&] { return done; }))
                        m_log.Write(298, "WaitForSingleObject(m_pThread->m_hThread, 1000) time out");
                    lock.unlock();
                    worker.join();
                    m_log.Write(308, "calling timeKillEvent(%d)", 1);
                }
                // A time-out only warns the user. The check still runs, and its reading of the
                // units decides the exit code.
                if (m_timeOut.load()) {
                    m_log.Write(315, "m_bTimeOut is TRUE");
                    port::messageBox(nullptr, "Reset timed out.", "Launcher", MB_OK | MB_ICONWARNING);
                }
                // One wanted position on another unit is enough to choose the slave wait; the own
                // wait applies when the own unit is the only one wanted.
                bool slaves = false;
                for (int k = 0; k < kPositions; ++k)
                    if (Wanted(k) && k + 1 != m_cmd.ownUnit)
                        slaves = true;
                if (slaves) {
                    m_log.Write(332, "GetSlaveRestartWait: Sleep(%d)", m_settings.slaveRestartWait * 1000);
                    SleepMs(m_settings.slaveRestartWait * 1000);
                } else {
                    m_log.Write(339, "GetOwnRestartWait: Sleep(%d)", m_settings.ownRestartWait * 1000);
                    SleepMs(m_settings.ownRestartWait * 1000);
                }
                m_log.Write(368, "Calling CheckModule()");
                CheckModule();
            }
        }
    }

    m_log.Write(381, "Start checking for result");
    const int32_t code = Result();
    m_log.Write(457, "Exit code is %X", static_cast<unsigned>(code));
    return code;
}

int32_t Launcher::Result()
{
    // A wanted position succeeded only when the unit was seen running the
    // wanted application: a state that was never verified (the check
    // skipped, the worker not made) fails it as well.
    uint32_t bits = 0;
    // Index k sets bit k: if positions 1 and 2 both fail, bits becomes 3 and is merged into the
    // failure base. Unwanted positions never add a bit.
    for (int k = 0; k < kPositions; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        if (Wanted(k) && m_state[i] != m_expected[i])
            bits |= 1u << k;
    }
    if (bits != 0) {
        const uint32_t code = kExitPositionFailedBase | bits;
        m_log.Write(397, "Exit with error code 0x%x", code);
        return static_cast<int32_t>(code);
    }
    // The program is started only after every wanted position was verified, because any failed bit
    // has already returned.
    if (!m_cmd.StartsProgram()) {
        m_log.Write(406, "Exit with code 0");
        return kExitOk;
    }
    m_log.Write(412, "!! Trying to launch the main application");
    return StartProgram();
}

int32_t Launcher::StartProgram()
{
    port::ProcessStart start;
    // Dereferences the optional, so the caller must have found StartsProgram() true.
    start.program = *m_cmd.program;
    start.arguments = port::splitCommandLine(m_cmd.programArguments);
    std::unique_ptr<port::Process> process = port::Process::start(start);
    if (process == nullptr || process->pid() <= 0)
        return kExitStartFailed;
    // The process id becomes the exit code. The test above guarantees it is positive, which keeps
    // it apart from kExitOk.
    return process->pid();
}

// ---- the switch -----------------------------------------------------------

bool Launcher::ModuleChange()
{
    m_log.Write(958, "ModuleChange() Start");
    const int created = CmIfCreate(0);
    m_log.Write(970, "CmIfCreate(0) = %d", created);
    const int filtered = CmIfSetUnitFilterMode(1);
    m_log.Write(976, "CmIfSetUnitFilterMode(true) = %d", filtered);
    const int connected = CmIfConnect();
    m_log.Write(981, "CmIfConnect() = %d", connected);
    // All three calls are made and logged even if an early one fails; a single non-zero result
    // then ends the switch with every wanted position marked failed.
    if (created != 0 || filtered != 0 || connected != 0) {
        m_log.Write(1080, "ModuleChange(): return false (no composition info)");
        ResetStates();
        CmIfDisconnect();
        CmIfExit();
        return false;
    }
    const QVCOMPOSITEINFO *composition = CmIfGetCompositionInfo();
    m_log.Write(986, "CmIfGetCompositionInfo() = %p", static_cast<const void *>(composition));

    for (int k = 0; k < kPositions; ++k) {
        if (!Wanted(k))
            continue;
        const std::size_t i = static_cast<std::size_t>(k);
        const std::string &name = m_cmd.names[i];
        // Cannot be -1 here, since ParseCommandLine has already refused names outside the table.
        m_expected[i] = ModuleCode(name);
        if (m_expected[i] >= 0)
            m_log.Write(868, "GetModuleCode(%s) = %d", name.c_str(), m_expected[i]);
        else
            m_log.Write(875, "GetModuleCode(%s) = %d", name.c_str(), m_expected[i]);

        const Found found = CurrentModuleCode(composition, k + 1);
        m_state[i] = found.code;
        // A position that was not found stays failed but does not stop the others from being
        // switched; the loop at the end reports it. One already running the wanted application
        // gets no write and no reset.
        if (found.code == kStateFailed || found.code == m_expected[i])
            continue;

        m_log.Write(1005, "calling set_current_app(%d)", m_expected[i]);
        // For example 13 to 14 leaves the flag at 0, while 13 to 12 sets it to 1 and leads to the
        // module reset below.
        m_resetFlag[i] = SwitchNeedsNoReset(found.code, m_expected[i]) ? 0 : 1;
        // A refused write abandons the remaining positions. On a new object they still hold
        // kStateNotWanted, which equals no application code, so Result counts them as failed too.
        if (!SetCurrentApp(found, m_expected[i])) {
            m_state[i] = kStateFailed;
            m_log.Write(1010, "CmIfDisconnect() and CmIfExit()");
            CmIfDisconnect();
            CmIfExit();
            return false;
        }
        m_log.Write(1033, "m_SeldaneResetFlg[%d] = %d", k, m_resetFlag[i]);
        if (m_resetFlag[i] == 1) {
            // The channel is not null here, because SetCurrentApp fails without one.
            const int reset = CmIfResetModule(CmIfGetConnection(found.channel));
            m_log.Write(1038, "CmIfResetModule() = %d", reset);
            // A restarting module typically lets the answer time out.
            if (reset != 0 && reset != QV_CM_TIMEOUT) {
                m_state[i] = kStateFailed;
                m_log.Write(1043, "CmIfDisconnect() and CmIfExit()");
                CmIfDisconnect();
                CmIfExit();
                return false;
            }
        }
    }
    // The session is closed before any waiting starts. `composition` and the channels in `found`
    // must not be used after this point.
    m_log.Write(1054, "CmIfDisconnect()");
    CmIfDisconnect();
    m_log.Write(1062, "CmIfExit()");
    CmIfExit();

    // Any position that was not found makes Run skip the relays and the check, even if other
    // modules were switched successfully.
    for (int k = 0; k < kPositions; ++k)
        if (Wanted(k) && m_state[static_cast<std::size_t>(k)] == kStateFailed) {
            m_log.Write(1090, "ModuleChange(): return false (error on reset)");
            return false;
        }
    return true;
}

// Searches all units for the module whose reported slot number equals the 1-based position. A null
// composition gives the same failed result as a position that is not there.
Launcher::Found Launcher::CurrentModuleCode(const QVCOMPOSITEINFO *composition, int position)
{
    m_log.Write(884, "GetCurrentModuleCode(%d) Start", position);
    if (composition != nullptr) {
        m_log.Write(896, "pComposition != NULL");
        // The caps bound the walk to 4 units and, below, 16 slots, whatever counts the composition
        // reports.
        const int units = std::min<int>(composition->nUnitCount, 4);
        for (int u = 0; u < units; ++u) {
            const QVUNITINF *unit = composition->aUnitInfo[u];
            if (unit == nullptr)
                continue;
            m_log.Write(902, "pComposition->Unit[%d] != NULL", u);
            const int slots = std::min<int>(unit->nSlotCount, 16);
            for (int s = 0; s < slots; ++s) {
                const QVSLOTINFO *slot = unit->aSlotInfo[s];
                if (slot == nullptr)
                    continue;
                m_log.Write(909, "pComposition->Unit->Slot[%d] != NULL", s);
                const QVMODULEINFO *info = slot->lpModuleInfo;
                if (info == nullptr)
                    continue;
                m_log.Write(915, "pComposition->Unit->Slot->ModuleInfo != NULL");
                m_log.Write(920, "ModuleInfo->lSlotNumber = %d", info->lSlotNumber);
                if (info->lSlotNumber != position)
                    continue;
                const std::string name = ModuleNameOf(*info);
                m_log.Write(924, "Moudle Information found: name=\"%s\"", name.c_str());
                const int code = ModuleCode(name);
                // An application name outside the table does not end the search, so a later slot
                // with the same number can still match.
                if (code < 0)
                    continue;
                m_log.Write(938, "GetCurrentModuleCode(): return %s", name.c_str());
                const QVCHANNELINFO *first = slot->aChannelInfo[0];
                // The slot returned is the index in the unit's array, not the position number, and
                // it is what the switch request carries. The channel is null when the slot has no
                // first channel.
                return {code, u, s, first != nullptr ? first->hChannel : nullptr};
            }
        }
    }
    m_log.Write(950, "GetCurrentModuleCode(): return %d", kStateFailed);
    return {};
}

bool Launcher::SetCurrentApp(const Found &found, int code)
{
    m_log.Write(1103, "set_current_app() Start");
    std::array<uint8_t, 28> request = SwitchRequest(static_cast<uint16_t>(found.slot), code);
    // The item points into `request`, which therefore has to live until the write has returned.
    QVDATAITEM item{0, request.data(), static_cast<uint32_t>(request.size())};
    const int written =
        found.channel != nullptr ? CmIfWriteModuleData(found.channel, 1, &item) : QV_CM_REFUSED;
    m_log.Write(1144, "CmIfWriteModuleData() = %d", written);
    m_log.Write(1148, "set_current_app() End");
    return written == 0;
}

// ---- the relays -----------------------------------------------------------

bool Launcher::RelayExchange(int unit, uint32_t command, int attempts, bool &wrongResponse)
{
    wrongResponse = false;
    support::ClientSocket socket;
    const RelayEndpoint endpoint = RelayAddress(unit, m_unitsNetwork, port::localPlanShift());
    if (socket.SetAddress(endpoint.address, endpoint.port) != support::kSocketOk)
        return false;
    // Only a failed connect or send is tried again, after a pause. Once a request went out, a
    // missing or wrong answer ends the exchange with wrongResponse set.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0)
            SleepMs(kRelayAttemptPauseMs);
        if (socket.Connect(kRelayConnectMs) != support::kSocketOk)
            continue;
        // Two bytes of kind, four bytes of length and the 4-byte command, all big-endian. For
        // kRelayRestartLink this is 00 01 00 00 00 04 00 00 07 01 in hex.
        const uint8_t request[10] = {0,
                                     static_cast<uint8_t>(kRelayRequestKind),
                                     0,
                                     0,
                                     0,
                                     4,
                                     static_cast<uint8_t>(command >> 24),
                                     static_cast<uint8_t>(command >> 16),
                                     static_cast<uint8_t>(command >> 8),
                                     static_cast<uint8_t>(command)};
        std::size_t n = 0;
        if (socket.SendAll(request, sizeof request, kRelaySendMs, &n) != support::kSocketOk) {
            socket.Close();
            continue;
        }
        uint8_t head[6];
        uint8_t body[8];
        // The announced length must be exactly 8 before the body is read, so it always fits the
        // fixed buffer. The && order also skips the body after a failed head.
        const bool answered =
            socket.ReceiveAll(head, sizeof head, kRelayReceiveMs, &n) == support::kSocketOk &&
            BigEndian32(head + 2) == 8 &&
            socket.ReceiveAll(body, sizeof body, kRelayReceiveMs, &n) == support::kSocketOk;
        socket.Close();
        // A good answer repeats the command big-endian and ends with a zero in its last four
        // bytes.
        if (!answered || BigEndian32(body) != command || LittleEndian32(body + 4) != 0) {
            wrongResponse = true;
            return false;
        }
        return true;
    }
    return false;
}

bool Launcher::RestartRelays()
{
    try {
        bool lastWrong = false;
        for (int k = 0; k < kPositions; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            // Only relays of other units whose module was really reset are contacted. With own
            // unit 1 and positions 1 and 2 reset, only unit 2 gets the command.
            if (k + 1 == m_cmd.ownUnit || !Wanted(k) || m_resetFlag[i] != 1)
                continue;
            bool wrong = false;
            if (!RelayExchange(k + 1, kRelayRestartLink, kRelayAttempts, wrong))
                m_state[i] = kStateFailed;
            lastWrong = wrong;
        }
        return !lastWrong;
    } catch (const std::exception &) {
        return false;
    }
}

// Body of the worker thread. The two waits run one after the other under the same overall limit,
// so time spent on the slaves shortens what is left for the master wait.
void Launcher::WaitReconnect()
{
    m_log.Write(529, "WaitReconnect() Start");
    WaitSlaveReconnect();
    if (!m_timeOut.load()) {
        bool any = false;
        for (int flag : m_resetFlag)
            any = any || flag != 0;
        if (any)
            WaitMasterReconnect();
    }
    m_log.Write(542, "WaitReconnect() End");
}

void Launcher::WaitSlaveReconnect()
{
    m_log.Write(603, "WaitSlaveReconnect() Start");
    // Bit k stands for position k + 1 and stays set until that relay answers. With positions 2 and
    // 3 to wait for, the mask starts as 6.
    uint32_t check = 0;
    for (int k = 0; k < kPositions; ++k)
        if (k + 1 != m_cmd.ownUnit && Wanted(k) && m_resetFlag[static_cast<std::size_t>(k)] == 1)
            check |= 1u << k;
    m_log.Write(618, "wCheck = %x", check);
    while (check != 0) {
        for (int k = 0; k < kPositions; ++k) {
            if ((check & (1u << k)) == 0)
                continue;
            // Tested before every exchange because a single one may block for several seconds. The
            // positions still pending are left for the final check to judge.
            if (m_timeOut.load()) {
                m_log.Write(624, "WaitSlaveReconnect: return with timeout");
                return;
            }
            m_log.Write(640, "Calling SeldaneWake(%d)", k + 1);
            bool wrong = false;
            // One attempt only: the outer loop does the repeating, so an unreachable unit does not
            // hold up the queries to the others for several tries.
            const bool awake = RelayExchange(k + 1, kRelayQueryLink, 1, wrong);
            SleepMs(kWakePauseMs);
            if (awake)
                check &= ~(1u << k);
        }
        // Once the last relay has answered, a limit that ran out in the meantime no longer counts
        // as a time-out here.
        if (check != 0 && m_timeOut.load()) {
            m_log.Write(631, "WaitSlaveReconnect: return with timeout");
            return;
        }
    }
    m_log.Write(651, "WaitSlaveReconnect() End");
}

void Launcher::WaitMasterReconnect()
{
    m_log.Write(550, "WaitMasterReconnect() Start");
    // The switch has let the library go (its pings with it): the handle is
    // made over a library created again, whose empty composition gives it
    // the unit controllers of the unit selection to wait for.
    CmIfCreate(0);
    CmIfSetUnitFilterMode(1);
    void *handle = CmIfCreateReconnectHandle();
    m_log.Write(557, "GetReconnectRetry() = %d", m_settings.reconnectRetry);
    // With a setting of 3 the library is asked three times with two pauses between. A setting of 0
    // still asks once, since the count is tested after the question.
    for (int retry = m_settings.reconnectRetry;;) {
        if (m_timeOut.load()) {
            m_log.Write(583, "WaitMasterReconnect: return with timeout");
            break;
        }
        m_log.Write(566, "Calling CmIfIsReconnectEnabled()");
        if (CmIfIsReconnectEnabled(handle) == 1) {
            m_log.Write(574, "Calling CmIfCloseReconnectHandle()");
            break;
        }
        m_log.Write(570, "CmIfIsReconnectEnabled() = false (Retry %d)", retry);
        if (--retry <= 0) {
            m_log.Write(592, "WaitMasterReconnect: retry = 0");
            break;
        }
        SleepMs(kCheckPauseMs);
    }
    // Each way out of the loop arrives here, so the handle is closed once, and before the library
    // it was made over is exited.
    CmIfCloseReconnectHandle(handle);
    CmIfExit();
}

// ---- the final check --------------------------------------------------------

bool Launcher::CheckRounds()
{
    // Each round builds a new library session to get a fresh composition. With m_restartWait at 0
    // or less no unit is asked and the states stay as ResetStates left them.
    for (int retry = m_restartWait; retry > 0; --retry) {
        const int created = CmIfCreate(0);
        m_log.Write(1156, "Retry %d: %s: code=%d", retry, "CmIfCreate(0)", created);
        // From here on a step runs only if the one before succeeded; the -1 logged for the others
        // means they were not tried.
        const int filtered = created == 0 ? CmIfSetUnitFilterMode(1) : -1;
        m_log.Write(1156, "Retry %d: %s: code=%d", retry, "CmIfSetUnitFilterMode(true)", filtered);
        const int connected = filtered == 0 ? CmIfConnect() : -1;
        m_log.Write(1156, "Retry %d: %s: code=%d", retry, "CmIfConnect()", connected);
        const QVCOMPOSITEINFO *composition = connected == 0 ? CmIfGetCompositionInfo() : nullptr;
        m_log.Write(1156, "Retry %d: %s: code=%d", retry, "CmIfGetCompositionInfo()",
                    composition != nullptr ? 0 : -1);
        if (composition != nullptr) {
            bool failed = false;
            for (int k = 0; k < kPositions; ++k) {
                if (!Wanted(k))
                    continue;
                const std::size_t i = static_cast<std::size_t>(k);
                // All wanted positions are read again in every round, so success needs them all to
                // match in the same one; an earlier match does not count.
                m_state[i] = CurrentModuleCode(composition, k + 1).code;
                if (m_state[i] != m_expected[i]) {
                    m_log.Write(1242, "module %d is not changed (current=%d, expected=%d)", k, m_state[i],
                                m_expected[i]);
                    m_state[i] = kStateFailed;
                    failed = true;
                }
            }
            CmIfDisconnect();
            if (!failed) {
                CmIfExit();
                m_log.Write(1226, "Final CmIfExit");
                return true;
            }
        }
        CmIfExit();
        SleepMs(kCheckPauseMs);
    }
    return false;
}

void Launcher::CheckModule()
{
    m_log.Write(1209, "CheckModule() Start");
    // On success m_state already holds the expected codes, and Result needs nothing more.
    if (CheckRounds())
        return;
    const int own = m_cmd.ownUnit;
    // The range test on `own` protects the index: it comes from atoi, so text that is no number
    // arrives as 0 and would index -1.
    if (m_settings.devconMode != 0 && !m_adapterRestarted && own >= 1 && own <= kPositions &&
        m_state[static_cast<std::size_t>(own - 1)] == kStateFailed) {
        RestartAdapter();
        // The return value is not needed, because the second pass leaves its outcome in m_state.
        CheckRounds();
    }
}

void Launcher::DevconLine(const char *text)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
    // The file is opened and closed for each line, so a line is on record before the adapter
    // action that follows it. Binary mode keeps the written line end as it is; a file that cannot
    // be opened is passed over.
    if (std::FILE *f = std::fopen(m_paths.devconLog.c_str(), "ab")) {
        std::fprintf(f, "%s%s\r\n", stamp, text);
        std::fclose(f);
    }
}

void Launcher::RestartAdapter()
{
    // Set before the actions, so the restart happens at most once per Launcher, whatever the
    // actions return.
    m_adapterRestarted = true;
    DevconLine("ASIX NIC DRIVER is disabled.");
    port::runSystemAction(port::SystemAction::DisableNetworkAdapter, {kAdapterHardwareId},
                          kAdapterActionWaitMs);
    // Leaves the adapter off for two seconds before it is enabled; the pause after enabling gives
    // it a second before the units are checked again.
    SleepMs(kAdapterDisabledMs);
    DevconLine("ASIX NIC DRIVER is enabled.");
    port::runSystemAction(port::SystemAction::EnableNetworkAdapter, {kAdapterHardwareId},
                          kAdapterActionWaitMs);
    SleepMs(kAdapterEnabledMs);
}

} // namespace launcher
