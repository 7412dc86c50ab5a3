// The module-application manager's commands: each becomes a numbered
// function that the plug-ins run on their channels; the command states
// follow the plug-ins' answers.
#include "CQvApAppModuleMng.h"
#include "QvSystemCommands.h"

#include "port/msgbox.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{

// All walks the whole channel list; Active addresses just the channel that GetActiveChannel
// returns.
enum class Scope { All, Active };
// Once writes a single line without a channel, ahead of the first usable one. PerChannel writes a
// line with the channel before each function call.
enum class LogMode { None, Once, PerChannel };

// One row of the map. Commands may share a function and differ in scope: 20012 and 20025 both run
// 30009, the first on every usable channel, the second on the active one. The value is handed to
// the plug-in unchanged.
struct CommandFunction {
    uint32_t command;
    uint32_t function;
    uint32_t value;
    Scope scope;
    const char *logText;
    LogMode logMode;
};

constexpr uint32_t kInitialSetting = 20005;
constexpr uint32_t kMeasureStart = 20010;
constexpr uint32_t kMeasureStop = 20011;
constexpr uint32_t kStreamStartAll = 20012;

constexpr uint32_t kFunctionInitialSetting = 30008;
constexpr uint32_t kFunctionMeasure = 30004;
constexpr uint32_t kFunctionMeasureReady = 30002;

constexpr uint32_t kStatusInitializing = 0x1000;
constexpr uint32_t kStatusMeasuring = 0x0010;
constexpr uint8_t kChannelStateTimeSource = 0x08;
constexpr UINT kPanelStateChanged = 33069;
// With the built-in 100 ms wait, five polls give the plug-ins about half a second to become ready.
constexpr int kMeasurePolls = 5;

constexpr uint16_t kIconMeasuring = 143;
constexpr uint16_t kIconMeasureStart = 4023;
constexpr uint16_t kIconMeasureStop = 4024;
constexpr uint16_t kIconMeasureStopIdle = 144;

const char *const kTextInitQuestion = "OK to initialize all settings?"; // 89
const char *const kCaptionInitialize = "Initialize";                    // 88

// The command-to-function map, in table order.
constexpr std::array<CommandFunction, 28> kCommandFunctions{{
    {20005, 30008, 1, Scope::All, nullptr, LogMode::None},
    {20008, 30001, 1, Scope::All, nullptr, LogMode::None},
    {20009, 30001, 0, Scope::All, nullptr, LogMode::None},
    {20010, 30004, 0, Scope::All, nullptr, LogMode::None},
    {20011, 30005, 0, Scope::All, nullptr, LogMode::None},
    {20012, 30009, 1, Scope::All, ":SOURce:STReam:STARt:AUNit", LogMode::Once},
    {20013, 30010, 0, Scope::All, ":SOURce:STReam:STOP:AUNit", LogMode::Once},
    {20014, 30011, 1, Scope::All, ":SOURce:EALarm:STARt:AUNit", LogMode::Once},
    {20015, 30012, 0, Scope::All, ":SOURce:EALarm:STOP:AUNit", LogMode::Once},
    {20016, 30013, 1, Scope::All, ":CALCulate:COUNter:STARt:AUNit", LogMode::Once},
    {20017, 30014, 0, Scope::All, ":CALCulate:COUNter:STOP:AUNit", LogMode::Once},
    {20018, 30015, 1, Scope::All, ":MMEMory:LOG:STARt", LogMode::Once},
    {20019, 30016, 0, Scope::All, ":MMEMory:LOG:STOP", LogMode::Once},
    {20020, 30017, 1, Scope::Active, nullptr, LogMode::None},
    {20023, 30020, 1, Scope::All, ":CALCulate:CAPTure:STARt", LogMode::PerChannel},
    {20024, 30021, 0, Scope::All, ":CALCulate:CAPTure:STOP", LogMode::PerChannel},
    {20025, 30009, 1, Scope::Active, ":SOURce:STReam:STARt", LogMode::PerChannel},
    {20026, 30010, 0, Scope::Active, ":SOURce:STReam:STOP", LogMode::PerChannel},
    {20027, 30011, 1, Scope::Active, ":SOURce:EALarm:STARt", LogMode::PerChannel},
    {20028, 30012, 0, Scope::Active, ":SOURce:EALarm:STOP", LogMode::PerChannel},
    {20029, 30013, 1, Scope::Active, ":CALCulate:COUNter:STARt", LogMode::PerChannel},
    {20030, 30014, 0, Scope::Active, ":CALCulate:COUNter:STOP", LogMode::PerChannel},
    {20031, 30020, 1, Scope::Active, ":CALCulate:CAPTure:STARt", LogMode::PerChannel},
    {20032, 30021, 0, Scope::Active, ":CALCulate:CAPTure:STOP", LogMode::PerChannel},
    {20033, 30048, 0, Scope::All, nullptr, LogMode::None},
    {20034, 30049, 0, Scope::All, nullptr, LogMode::None},
    {20035, 30050, 0, Scope::All, nullptr, LogMode::None},
    {20036, 30051, 0, Scope::All, nullptr, LogMode::None},
}};

// Returns null for a number outside the table. ExecCommand relies on this to filter commands
// before RunMapped dereferences the result.
const CommandFunction *FindCommand(uint32_t commandId)
{
    for (const CommandFunction &entry : kCommandFunctions)
        if (entry.command == commandId)
            return &entry;
    return nullptr;
}

// Four seconds ahead of a module time, carried into minutes and hours (the
// seconds alone wrapping would put the start in the past).
void AddStartLead(QVTIMEINFO &time)
{
    // Works on seconds of the day: 23:59:58 gives 86398 + 4 = 86402, which wraps to 2 and is
    // written back as 00:00:02. The remainders on the fields keep an out-of-range reading from
    // spoiling the sum. Only hour, minute and second are written, so a wrap past midnight changes
    // nothing else in the record.
    unsigned total = (time.usHr % 24u) * 3600u + (time.usMin % 60u) * 60u + (time.usSec % 60u) + 4u;
    total %= 24u * 3600u;
    time.usHr = static_cast<uint16_t>(total / 3600u);
    time.usMin = static_cast<uint16_t>(total / 60u % 60u);
    time.usSec = static_cast<uint16_t>(total % 60u);
}

std::string Hex8(uint32_t value)
{
    // The text needs eleven bytes with its terminator; 20005 becomes 0x00004E25.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// A busy wait on the tick count that gives the processor away meanwhile.
void WaitPollInterval()
{
    // The steady clock keeps the wait at 100 ms even if the system time is set meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
}

} // namespace

// The same interval that RunMeasurementStart uses when it has no host.
void IQvApAppModuleHost::WaitPoll()
{
    WaitPollInterval();
}

void CQvApAppModuleMng::InitNote(const std::string &line)
{
    if (m_initProgress)
        m_initProgress(line);
}

HQVCHANNEL CQvApAppModuleMng::GetActiveChannel() const
{
    // The first visible slot wins; the second counts only while the first is empty. Null means
    // that nothing is visible, and commands of Active scope then do nothing.
    const HQVCHANNEL first = m_hVisibleFirst.load();
    return first != nullptr ? first : m_hVisibleSecond.load();
}

std::string CQvApAppModuleMng::ChannelTitle(HQVCHANNEL channel) const
{
    // A channel without a plug-in or without a title gives an empty string. Line breaks are
    // dropped so that the title fits into a one-line progress note.
    const QVWINDOWINFO *info = GetWindowInfo(channel);
    std::string title = info != nullptr && info->lpszTitle != nullptr ? info->lpszTitle : "";
    std::erase(title, '\n');
    return title;
}

int CQvApAppModuleMng::ExecCommand(uint32_t commandId)
{
    // 0 means the command is not in the table. A known command returns 1 even if no channel could
    // run it or the user cancelled, so 1 does not prove that anything happened.
    if (FindCommand(commandId) == nullptr)
        return 0;
    // These two need more than one call per channel: this one asks the user and resets the
    // managers, measurement start has a preparation phase. Measurement stop needs neither and goes
    // through the map.
    if (commandId == kInitialSetting)
        return RunInitialSetting(commandId);
    if (commandId == kMeasureStart)
        return RunMeasurementStart();
    return RunMapped(commandId);
}

// Takes the time from the first channel in list order that is flagged as a time source and answers
// with 0. The result is the caller's own record or null, so it stays valid as long as that record
// does.
QVTIMEINFO *CQvApAppModuleMng::FindStartTime(QVTIMEINFO *record)
{
    for (HQVCHANNEL channel : m_aChannel) {
        const QVMODULESTATE *state = GetModuleState(channel);
        if (state == nullptr || (state->byChannelState & kChannelStateTimeSource) == 0)
            continue;
        const CQvApIfAPIIF *dll = GetAppModuleIF(channel);
        // This entry is optional when a plug-in is bound, so a loaded plug-in may lack it.
        if (dll == nullptr || dll->ApIfGetModuleCurrentTime == nullptr)
            continue;
        if (dll->ApIfGetModuleCurrentTime(channel, record) != 0)
            continue;
        AddStartLead(*record);
        return record;
    }
    return nullptr;
}

int CQvApAppModuleMng::RunMapped(uint32_t commandId)
{
    const CommandFunction &entry = *FindCommand(commandId);
    if (m_host != nullptr)
        m_host->ShowWaitCursor(true);
    // Every channel starts at the same module time, four seconds ahead.
    QVTIMEINFO startTime{};
    // Only 20012 carries a start time. The record lives on this stack frame and one pointer serves
    // all channels, so plug-ins may use it only during the call. If no channel supplies a time,
    // they get null.
    void *parameter = commandId == kStreamStartAll ? FindStartTime(&startTime) : nullptr;

    if (entry.scope == Scope::All) {
        bool logged = false;
        // A copy: a plug-in's answer may not change the list under the walk.
        const std::vector<HQVCHANNEL> channels = m_aChannel;
        for (HQVCHANNEL channel : channels) {
            // Tested before logging, so a command that no channel can run leaves no line in the
            // operation log.
            if (IsUsableFunction(channel, entry.function) == 0)
                continue;
            if (m_host != nullptr && entry.logMode == LogMode::PerChannel)
                m_host->WriteOperationLog(entry.logText, channel);
            else if (m_host != nullptr && entry.logMode == LogMode::Once && !logged)
                m_host->WriteOperationLog(entry.logText, nullptr);
            // Set by every usable channel but read only in the Once case, where it holds back the
            // second and later lines.
            logged = true;
            UseFunction(channel, entry.function, parameter, entry.value);
        }
    } else if (const HQVCHANNEL channel = GetActiveChannel(); channel != nullptr) {
        if (IsUsableFunction(channel, entry.function) != 0) {
            if (m_host != nullptr && entry.logMode != LogMode::None)
                m_host->WriteOperationLog(entry.logText, channel);
            UseFunction(channel, entry.function, nullptr, entry.value);
        }
    }
    // Refreshed after the functions have run, so the stored states reflect the plug-ins' new
    // answers.
    UpdateCommandStates();
    if (m_host != nullptr)
        m_host->ShowWaitCursor(false);
    return 1;
}

// Starts in two phases: the ready channels are all prepared with 30002, then polled, and run 30004
// only when every one of them reports ready.
int CQvApAppModuleMng::RunMeasurementStart()
{
    if (m_host != nullptr)
        m_host->ShowWaitCursor(true);
    std::vector<HQVCHANNEL> ready;
    // A channel takes part only if it can measure and its preparation is enabled now. The others
    // are left out and do not hold up the start.
    for (HQVCHANNEL channel : m_aChannel)
        if (IsUsableFunction(channel, kFunctionMeasure) != 0 &&
            IsEnableFunction(channel, kFunctionMeasureReady) != 0)
            ready.push_back(channel);
    if (!ready.empty()) {
        // IsMeasuring looks at this stored check mark first, so it answers 1 during the
        // preparation, before the host's status bit has to be set.
        GetCommandInfoObject()->SetCheck(kMeasureStart, 1, 1);
        // The preparation names the function it prepares by pointer.
        uint32_t prepared = kFunctionMeasure;
        for (HQVCHANNEL channel : ready)
            UseFunction(channel, kFunctionMeasureReady, &prepared, 1);
        bool allReady = false;
        // Waits before each look, so the plug-ins get one interval even if they report ready at
        // once. All channels must be ready in the same poll; one that is not ends the look and
        // starts the next wait.
        for (int poll = 0; poll < kMeasurePolls && !allReady; ++poll) {
            if (m_host != nullptr)
                m_host->WaitPoll();
            else
                WaitPollInterval();
            allReady = true;
            for (HQVCHANNEL channel : ready)
                if (IsEnableFunction(channel, kFunctionMeasureReady) == 0) {
                    allReady = false;
                    break;
                }
        }
        // All or none: with three channels prepared and one still not ready after the fifth poll,
        // none of them starts. The command returns 1 all the same.
        if (allReady)
            for (HQVCHANNEL channel : ready)
                UseFunction(channel, kFunctionMeasure, nullptr, 1);
    }
    UpdateCommandStates();
    if (m_host != nullptr)
        m_host->ShowWaitCursor(false);
    return 1;
}

// Resets in a fixed order: the user's consent, the host's managers, the plug-ins, the command
// states, then the visible channel and the startup notice. The host's initializing bit is set
// before the managers are reset and cleared once the plug-ins are done.
int CQvApAppModuleMng::RunInitialSetting(uint32_t commandId)
{
    if (m_host != nullptr)
        m_host->ShowWaitCursor(true);
    InitNote("CQvApAppModuleMng::ExecCommand(nCommandID = " + Hex8(commandId) + ") running...");
    // Under panel lock or remote control the question is skipped and the reset goes ahead as if it
    // had been confirmed. A cancel leaves before anything has changed, but still has to take the
    // wait cursor down.
    if (!Quiet() && port::messageBox(m_hMainWnd, kTextInitQuestion, kCaptionInitialize,
                                     MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        InitNote("Initialize is canceled.");
        if (m_host != nullptr)
            m_host->ShowWaitCursor(false);
        return 1;
    }
    InitNote("SetStatusBit() running...(1)");
    if (m_host != nullptr)
        m_host->SetOperationStatusBit(kStatusInitializing, true);
    InitNote("InitializeAllManager() running...");
    if (m_host != nullptr)
        m_host->InitializeAllManager();
    InitNote("UpdateWindow() running...");
    // Empties both visible slots before the plug-ins reset. It also makes the first channel count
    // as newly visible when it is set again below, so that it is told it is active.
    SetVisibleChannel(nullptr, nullptr);
    if (m_host != nullptr && m_hMainWnd != nullptr)
        m_host->RepaintWindow(m_hMainWnd);
    InitNote("UpdateWindow() finished.");

    // The list is copied before the first plug-in call. The same copy serves the startup notice
    // below, so both walks cover the same channels.
    const std::vector<HQVCHANNEL> channels = m_aChannel;
    for (HQVCHANNEL channel : channels) {
        const std::string module = "[Module:" + ChannelTitle(channel) + "]";
        InitNote("ApIfIsUsableFunction(EXCMD_INIT_SETTING) running..." + module);
        const int32_t usable = IsUsableFunction(channel, kFunctionInitialSetting);
        InitNote("ApIfIsUsableFunction(EXCMD_INIT_SETTING) finished." + module);
        if (usable != 0) {
            InitNote("ApIfUseFunction(EXCMD_INIT_SETTING) running..." + module);
            UseFunction(channel, kFunctionInitialSetting, nullptr, 1);
            InitNote("ApIfUseFunction(EXCMD_INIT_SETTING) finished." + module);
        }
    }
    UpdateCommandStates();
    InitNote("SetStatusBit() running...(2)");
    if (m_host != nullptr)
        m_host->SetOperationStatusBit(kStatusInitializing, false);
    InitNote("GetMainWindowHandle() running...");
    if (m_host != nullptr)
        m_host->BringToForeground(m_hMainWnd);
    InitNote("SetFocus() running...");
    if (const HQVCHANNEL active = GetActiveChannel(); active != nullptr && m_host != nullptr) {
        const QVWINDOWINFO *info = GetWindowInfo(active);
        if (info != nullptr && info->hWindow != nullptr)
            m_host->SetKeyboardFocus(info->hWindow);
    }
    InitNote("SetVisibleChannel() running...");
    // The first slot was emptied above, so the front channel becomes the active one and its
    // plug-in gets an active state of 1. With no channels, both slots stay empty.
    SetVisibleChannel(m_aChannel.empty() ? nullptr : m_aChannel.front(), nullptr);
    InitNote("PostDelayMessage() running...");
    if (m_host != nullptr)
        m_host->PostDelayMessage(kPanelStateChanged);
    // Goes to every channel whose plug-in has the optional entry, including those that could not
    // run the initial-setting function.
    for (HQVCHANNEL channel : channels) {
        const std::string module = "[Module:" + ChannelTitle(channel) + "]";
        InitNote("ApIfNotifyStartupFinished() running..." + module);
        if (const CQvApIfAPIIF *dll = GetAppModuleIF(channel);
            dll != nullptr && dll->ApIfNotifyStartupFinished)
            dll->ApIfNotifyStartupFinished(channel);
        InitNote("ApIfNotifyStartupFinished() finished." + module);
    }
    InitNote("ExecCommand() finished.");
    if (m_host != nullptr)
        m_host->ShowWaitCursor(false);
    return 1;
}

void CQvApAppModuleMng::UpdateCommandStates()
{
    // Without a connection the stored states are left as they are.
    if (m_bConnected == 0)
        return;
    CQvUtCommandInfo *commands = GetCommandInfoObject();
    const HQVCHANNEL active = GetActiveChannel();
    for (const CommandFunction &entry : kCommandFunctions) {
        // 20005 and the commands from 20033 on are not derived from the plug-ins; their stored
        // states stay untouched.
        if (entry.command == kInitialSetting || entry.command >= 20033)
            continue;
        int32_t usable = 0;
        int32_t enabled = 0;
        if (entry.scope == Scope::All) {
            for (HQVCHANNEL channel : m_aChannel) {
                // For All scope one usable channel makes the command usable, and one usable
                // channel that is enabled makes it checked. If the first cannot run it, the second
                // can but is not enabled and the third is both, the result is 1 and 1. The walk
                // ends at the first enabled channel because nothing can change after that.
                if (IsUsableFunction(channel, entry.function) == 0)
                    continue;
                usable = 1;
                const CQvApIfAPIIF *dll = GetAppModuleIF(channel);
                // The record needs no null test: IsUsableFunction answers nonzero only for a
                // channel that has one. A plug-in without this entry counts as enabled.
                if (dll->ApIfIsEnableFunction == nullptr ||
                    dll->ApIfIsEnableFunction(channel, entry.function) != 0) {
                    enabled = 1;
                    break;
                }
            }
        } else if (active != nullptr) {
            usable = IsUsableFunction(active, entry.function) != 0 ? 1 : 0;
            enabled = usable != 0 && IsEnableFunction(active, entry.function) != 0 ? 1 : 0;
        }
        // The check mark is written only when SetEnable answers 1; otherwise the old one stays.
        if (commands->SetEnable(entry.command, usable, 0) == 1)
            commands->SetCheck(entry.command, enabled, 0);
    }
}

// Refreshes the states before every answer. For measurement start and stop it returns a member
// copy with a chosen icon, so the stored record keeps its own icon and check mark. The next query
// for the same command overwrites that copy.
QVEXTENDCOMMANDSTATE *CQvApAppModuleMng::GetCommandState(uint32_t commandId)
{
    UpdateCommandStates();
    QVEXTENDCOMMANDSTATE *stored = CQvSubMng::GetCommandState(commandId);
    if (stored == nullptr || (commandId != kMeasureStart && commandId != kMeasureStop))
        return stored;
    const bool measuring = IsMeasuring() != 0;
    QVEXTENDCOMMANDSTATE &copy = commandId == kMeasureStart ? m_measureStartState : m_measureStopState;
    copy = *stored;
    // Cleared in the copy alone. The stored mark must survive because IsMeasuring reads it.
    copy.nCheck = 0;
    CQvUtCommandInfo *commands = GetCommandInfoObject();
    if (commandId == kMeasureStart)
        copy.hIcon = commands->GetIcon(measuring ? kIconMeasuring : kIconMeasureStart);
    else
        copy.hIcon = commands->GetIcon(measuring ? kIconMeasureStop : kIconMeasureStopIdle);
    return &copy;
}

// Sends the code without asking whether a channel can use it and ignores the answers; the result
// is 1 even with no channels.
int CQvApAppModuleMng::UseFunctionOnAllChannels(uint32_t code, uint32_t value)
{
    const std::vector<HQVCHANNEL> channels = m_aChannel;
    for (HQVCHANNEL channel : channels)
        UseFunction(channel, code, nullptr, value);
    return 1;
}

void CQvApAppModuleMng::InitChannelSettings(HQVCHANNEL channel)
{
    if (IsUsableFunction(channel, kFunctionInitialSetting) != 0)
        UseFunction(channel, kFunctionInitialSetting, nullptr, 1);
}

int CQvApAppModuleMng::IsMeasuring()
{
    // Names the base class on purpose: this class's own GetCommandState calls IsMeasuring and
    // would recurse without end.
    const QVEXTENDCOMMANDSTATE *stored = CQvSubMng::GetCommandState(kMeasureStart);
    if (stored != nullptr && stored->nCheck != 0)
        return 1;
    return m_host != nullptr && (m_host->GetOperationStatusCondition() & kStatusMeasuring) != 0 ? 1 : 0;
}

// The module check dialog comes first, then the plug-ins are told. The argument is not used.
int CQvApAppModuleMng::NotifyStartupFinished(uintptr_t)
{
    ShowModuleCheckDialog();
    const std::vector<HQVCHANNEL> channels = m_aChannel;
    for (HQVCHANNEL channel : channels)
        if (const CQvApIfAPIIF *dll = GetAppModuleIF(channel);
            dll != nullptr && dll->ApIfNotifyStartupFinished)
            dll->ApIfNotifyStartupFinished(channel);
    return 0;
}
