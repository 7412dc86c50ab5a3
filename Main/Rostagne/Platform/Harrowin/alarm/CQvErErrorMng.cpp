/*
 * Turns the channels' state bits into latched alarms, lamps, a buzzer tone and a dialog. A timer
 * started on connect calls MonitorAlarms, which gathers the alarms present, compares them with the
 * previous check, drives the outputs and then decides on the dialog and the shutdown. The latch
 * and the last state are separate: the latch keeps the first time until a clear, while the last
 * state follows presence and detects changes. The dialog holds no alarm state of its own; it reads
 * the manager's table, and its Clear button empties it.
 */
#include "CQvErErrorMng.h"

#include "QvSysSettings.h"

#include "port/crt.h"
#include "port/message.h"
#include "port/msgbox.h"
#include "port/system_action.h"

#include <atomic>
#include <iterator>
#include <mutex>

namespace
{

constexpr uint16_t kNormalIcon = 4004;
constexpr uint16_t kAlarmIcon = 4005;
const QVCOMMANDDEF kErrorCommand[] = {{CQvErErrorMng::kCommandId, 1, "System Alarm", "System Alarm", 0, 0,
                                       kAlarmIcon, kNormalIcon, kNormalIcon}};

// The test keys in the order they are read, with the codes they raise. The
// key names and the dialog's labels name different alarms for codes 3 to 7;
// both hold as they stand.
constexpr std::array<QvSysKey, 6> kTestKeys = {
    QvSysKey::ErrorTestPower,                    // 2
    QvSysKey::ErrorTestPLLUnlock,                // 3
    QvSysKey::ErrorTestPPGEDFatalTemperature,    // 4
    QvSysKey::ErrorTestWaveFormTemperature,      // 5
    QvSysKey::ErrorTestWaveFormFatalTemperature, // 6
    QvSysKey::ErrorTestPPGEDIllegalMode,         // 7
};
constexpr int32_t kFirstTestCode = 2;

// The codes that take part in change detection, in its order.
constexpr std::array<int32_t, 6> kWatchedCodes = {2, 4, 3, 7, 6, 5};

struct DialogRow {
    const char *label;
    int32_t code;
};
constexpr std::array<DialogRow, 6> kDialogRows = {{
    {"Power", 2},
    {"Fan", 4},
    {"PPG/ED Temperature", 3},
    {"Wave Form Temperature", 7},
    {"PLL Unlock", 6},
    {"Wave Form Fatal Temperature", 5},
}};

constexpr uint32_t kMeasureCommand = 20008;
enum : uint32_t {
    kLedSystemAlarm = 2,
    kLedCommand20008 = 3,
    kLedMeasuring = 4,
    kLedStateCond = 5,
    kLedAllChannels = 14,
};

// The timer callback carries no object pointer, so the manager constructed last is found through
// this.
std::atomic<CQvErErrorMng *> g_instance{nullptr};
std::atomic<UINT_PTR> g_timerId{0};
std::atomic<int32_t> g_testTick{0};

std::mutex g_runnerLock;
QvErErrorDlgRunner g_runner;

} // namespace

QvErErrorDlgRunner QvErSetErrorDlgRunner(QvErErrorDlgRunner runner)
{
    std::lock_guard<std::mutex> lock(g_runnerLock);
    QvErErrorDlgRunner previous = std::move(g_runner);
    g_runner = std::move(runner);
    return previous;
}

void QvErRunErrorDlg(CQvErErrorDlg &dialog, HWND owner)
{
    QvErErrorDlgRunner runner;
    {
        std::lock_guard<std::mutex> lock(g_runnerLock);
        // Copied under the lock and called outside it: the runner may stay in a modal dialog for
        // long, and holding the lock would block anyone replacing the runner.
        runner = g_runner;
    }
    if (runner)
        runner(dialog, owner);
}

CQvErErrorMng::CQvErErrorMng()
{
    g_instance.store(this);
    m_alarmTestMode = QvSysSettingOn(QvSysKey::BuzzerAlarmTestMode);
    m_testMode = QvSysSettingOn(QvSysKey::ErrorTestMode);
    m_testInterval = QvSysSettingInt(QvSysKey::ErrorTestInterval);
    for (std::size_t i = 0; i < kTestKeys.size(); ++i)
        m_testAlarms[i] = QvSysSettingOn(kTestKeys[i]);
}

CQvErErrorMng::~CQvErErrorMng()
{
    StopTimer();
    CQvErErrorMng *self = this;
    // Cleared only if it still points to this object, so a manager constructed later keeps its
    // registration.
    g_instance.compare_exchange_strong(self, nullptr);
}

void CQvErErrorMng::SetTestTickForTest(int32_t tick)
{
    g_testTick.store(tick);
}

QVEXTENDCOMMANDSTATE *CQvErErrorMng::GetCommandState(uint32_t commandId)
{
    QVEXTENDCOMMANDSTATE *state = CQvSubMng::GetCommandState(commandId);
    if (state == nullptr || commandId != kCommandId)
        return state;
    // The icon follows the latch, so it stays in the alarm state after the cause has gone, until
    // the alarms are cleared.
    state->hIcon = GetCommandInfoObject()->GetIcon(HasLatchedAlarm() ? kAlarmIcon : kNormalIcon);
    state->nEnable = 1;
    state->nCheck = m_dialog != nullptr ? 1 : 0;
    return state;
}

int CQvErErrorMng::ExecCommand(uint32_t commandId)
{
    if (commandId != kCommandId)
        return 0;
    // An open dialog or a missing host still counts as handled; a second dialog is not opened.
    if (m_dialog != nullptr || m_host == nullptr)
        return 1;
    if (m_alarmTestMode && m_host->IsRemote())
        return 1;
    HWND owner = m_host->GetActiveModalDialog();
    if (owner == nullptr) {
        owner = m_host->GetMainWindow();
        if (owner != nullptr)
            m_host->BringToTop(owner);
    }
    CQvErErrorDlg dialog(*this, *m_host, owner);
    // The dialog lives on this stack frame. The pointer is set while it runs so that checks and
    // clears can refresh it, and must be reset before the frame ends.
    m_dialog = &dialog;
    m_host->RunDialog(dialog, owner);
    m_dialog = nullptr;
    return 1;
}

int CQvErErrorMng::OnCreate(uint32_t)
{
    SetCommandTable(kErrorCommand, std::size(kErrorCommand));
    GetCommandInfoObject()->GetIcon(kAlarmIcon);
    GetCommandInfoObject()->GetIcon(kNormalIcon);
    return 0;
}

int CQvErErrorMng::OnExit()
{
    StopTimer();
    return 0;
}

int CQvErErrorMng::OnConnect(HWND)
{
    // A repeated connect keeps the running timer instead of starting a second one.
    if (g_timerId.load() == 0)
        g_timerId.store(port::SetTimer(nullptr, 1, kCheckMs, &CQvErErrorMng::TimerProc));
    return 0;
}

int CQvErErrorMng::OnDisconnect()
{
    StopTimer();
    return 0;
}

bool CQvErErrorMng::IsTimerRunning() const
{
    return g_timerId.load() != 0;
}

void CQvErErrorMng::StopTimer()
{
    // The exchange hands the id to one caller, so the timer is killed once even when disconnect,
    // exit and the destructor all come here.
    const UINT_PTR id = g_timerId.exchange(0);
    if (id != 0)
        port::KillTimer(nullptr, id);
}

void CQvErErrorMng::TimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    CQvErErrorMng *self = g_instance.load();
    // The id is compared so that a late tick of a stopped timer does not run a check.
    if (self != nullptr && id != 0 && id == g_timerId.load())
        self->MonitorAlarms();
}

void CQvErErrorMng::ClearAlarms()
{
    // The last states go too, so an alarm still present is latched again at the next check with a
    // new time and counts as new.
    m_alarms.clear();
    if (m_dialog != nullptr)
        m_dialog->UpdateData();
}

bool CQvErErrorMng::HasLatchedAlarm() const
{
    for (const auto &[code, entry] : m_alarms)
        if (entry.Latched != 0)
            return true;
    return false;
}

void CQvErErrorMng::ShutdownWindows()
{
    // The result is not looked at: the PC goes down, or it does not.
    port::runSystemAction(port::SystemAction::ShutDown);
}

void CQvErErrorMng::MonitorAlarms()
{
    if (m_host == nullptr)
        return;
    // Checks start once a main window has been seen; after that they go on even if it is missing.
    if (!m_mainWindowSeen) {
        if (m_host->GetMainWindow() == nullptr)
            return;
        m_mainWindowSeen = true;
    }

    const std::vector<HQVCHANNEL> channels = m_host->GetChannels();
    const HQVCHANNEL shown = m_host->GetShownChannel();
    const bool allChannels = m_host->GetLEDStatus(kLedAllChannels) != 0;

    std::map<int32_t, int32_t> present;
    bool systemAlarm = false;
    bool newAlarm = false;
    bool tone1 = false;
    bool tone0 = false;
    int32_t led5 = 0;
    bool led5Veto = false;
    std::array<int32_t, 7> leds6to12{};

    auto raise = [&](int32_t code) {
        AlarmEntry &entry = GetAlarmEntry(code);
        // The time is stored at the first occurrence only; an alarm that goes and returns keeps it
        // until a clear.
        if (entry.Latched == 0) {
            entry.Latched = 1;
            entry.OccurredTime = m_host->Now();
        }
        // LastState still holds the previous check's result here; it is updated after all sources
        // have been read.
        if (entry.LastState == 0)
            newAlarm = true;
        systemAlarm = true;
        present[code] = 1;
    };

    if (m_testMode && m_testInterval != 0) {
        // With an interval of 5, ticks 0 to 4 give 0 and raise nothing, 5 to 9 give 1 and raise
        // the chosen alarms, and 10 to 14 are quiet again.
        if ((g_testTick.load() / m_testInterval) % 2 != 0)
            for (std::size_t i = 0; i < m_testAlarms.size(); ++i)
                if (m_testAlarms[i])
                    raise(kFirstTestCode + static_cast<int32_t>(i));
        g_testTick.fetch_add(1);
    }

    for (HQVCHANNEL channel : channels) {
        const QVMODULESTATE *state = m_host->GetModuleState(channel);
        if (state == nullptr)
            continue;
        const uint16_t cond = state->wChannelCond;
        if ((cond & 0x0002) != 0)
            raise(static_cast<int32_t>(state->wChannelErr));
        if ((cond & 0x0020) != 0)
            tone1 = true;
        if ((cond & 0x0010) != 0)
            tone0 = true;
        // Lamp 5 needs at least one channel with state bit 0x04, and all such channels must have
        // condition 0x0100. One without it vetoes the lamp, whatever the channel order.
        if ((state->byChannelState & 0x04) != 0) {
            if ((cond & 0x0100) != 0) {
                if (!led5Veto)
                    led5 = 1;
            } else {
                led5 = 0;
                led5Veto = true;
            }
        }
        if ((cond & 0x0200) != 0)
            leds6to12[0] = 1;
        if ((cond & 0x0400) != 0)
            leds6to12[1] = 1;
        if ((cond & 0x0800) != 0)
            leds6to12[2] = 1;
        // These four bits go to lamps 9 to 12, for the shown channel alone unless lamp 14 is on.
        // For example 0x2000 is bit 1, index 4, lamp 10.
        if (allChannels || channel == shown) {
            for (int bit = 0; bit < 4; ++bit)
                if ((cond & (0x1000 << bit)) != 0)
                    leds6to12[static_cast<std::size_t>(3 + bit)] = 1;
        }
    }

    bool changed = false;
    // A code outside this list is latched and sounds the alarm, but makes no change and so does
    // not bring up the dialog by itself.
    for (int32_t code : kWatchedCodes) {
        AlarmEntry &entry = GetAlarmEntry(code);
        const int32_t now = present.count(code) != 0 ? 1 : 0;
        if (entry.LastState != now) {
            entry.LastState = now;
            changed = true;
        }
    }

    m_host->SetLEDStatus(kLedSystemAlarm, systemAlarm ? 1 : 0);
    m_host->SetLEDStatus(kLedStateCond, led5);
    for (std::size_t i = 0; i < leds6to12.size(); ++i)
        m_host->SetLEDStatus(static_cast<uint32_t>(6 + i), leds6to12[i]);
    m_host->SendUnitStatesEvent();

    // One tone is chosen by priority: a system alarm gives tone 2, then tone 1, then tone 0, else
    // off.
    if (systemAlarm)
        m_host->SetAlarmTone(1, 2);
    else if (tone1)
        m_host->SetAlarmTone(1, 1);
    else if (tone0)
        m_host->SetAlarmTone(1, 0);
    else
        m_host->SetAlarmTone(0, 0);

    if (const QVEXTENDCOMMANDSTATE *measure = m_host->GetAppCommandState(kMeasureCommand); measure != nullptr)
        m_host->SetLEDStatus(kLedCommand20008, measure->nCheck);
    m_host->SetLEDStatus(kLedMeasuring, m_host->IsMeasuring());

    // An open dialog is refreshed in place, which also settles a pending request. A change that
    // only ends alarms does not open a closed dialog.
    if (changed && m_dialog != nullptr) {
        m_dialog->UpdateData();
        m_showPending = false;
    } else if ((changed && newAlarm) || m_showPending) {
        // Never waits here for a main window: with none, a later check
        // brings the dialog up.
        HWND main = m_dialog == nullptr ? m_host->GetMainWindow() : nullptr;
        m_showPending = m_dialog == nullptr && main == nullptr;
        // The send is synchronous and may last as long as the dialog, so the last states and the
        // pending flag are stored before it.
        if (main != nullptr)
            m_host->SendShowAlarm(main);
    }

    if (present.count(kFatalCode) != 0) {
        // Testing for equality asks for the shutdown once, at the tenth check in a row, about ten
        // seconds in. A check without the alarm restarts the count.
        if (++m_fatalCount == kFatalChecks)
            ShutdownWindows();
    } else {
        m_fatalCount = 0;
    }
}

// --- the dialog's content -----------------------------------------------------

CQvErErrorDlg::CQvErErrorDlg(CQvErErrorMng &manager, IQvErErrorHost &host, HWND owner)
    : m_manager(manager), m_host(host), m_owner(owner)
{
    for (const DialogRow &row : kDialogRows)
        m_rows.push_back(Row{row.label, row.code, kNotLatched});
    UpdateData();
}

void CQvErErrorDlg::UpdateData()
{
    for (Row &row : m_rows) {
        // The lookup inserts a zeroed entry for a code not seen yet, which reads as not latched.
        const CQvErErrorMng::AlarmEntry &entry = m_manager.GetAlarmEntry(row.code);
        row.time = entry.Latched != 0
                       ? port::crt_strftime("%m/%d/%Y %H:%M:%S", port::local_time(entry.OccurredTime))
                       : kNotLatched;
    }
    // Empty during the constructor's own call, since the window sets its refresh later.
    if (m_refresh)
        m_refresh();
}

void CQvErErrorDlg::OnClear()
{
    // ClearAlarms calls back into UpdateData of the open dialog, so the rows return to the dashes
    // without further work here.
    if (m_host.MessageBox(m_owner, "OK to Clear System Alarm?", kTitle, MB_YESNO) == IDYES)
        m_manager.ClearAlarms();
}
