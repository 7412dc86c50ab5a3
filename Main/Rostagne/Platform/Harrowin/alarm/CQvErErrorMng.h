// The system alarm: once a second between connect and disconnect the error
// manager reads every channel's module state, latches each alarm code with
// the time it first came up, drives the alarm lamps and the buzzer tone,
// brings up the "System Alarm" dialog when a new alarm comes up (command
// 20007), and asks for the PC to be shut down when alarm 6 stays present for
// ten checks in a row. A test mode raises chosen alarms periodically without
// any hardware.
//
// What it needs of the rest of the manager comes through IQvErErrorHost; the
// dialog's logic is CQvErErrorDlg, its window whatever the dialog runner
// shows (tests put a recorder).
#pragma once

#include "CQvSubMng.h"
#include "QvApIf.h"

#include "port/handles.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CQvErErrorDlg;

// Sent to the main window when a new alarm comes up and the dialog is closed;
// the main window then executes command 20007.
inline constexpr UINT WM_ER_SHOW_SYSTEM_ALARM = 33170;

class IQvErErrorHost
{
  public:
    virtual ~IQvErErrorHost() = default;
    // The main window; null while there is none.
    virtual HWND GetMainWindow() = 0;
    virtual std::vector<HQVCHANNEL> GetChannels() = 0;
    // The left visible channel, else the right one, else null.
    virtual HQVCHANNEL GetShownChannel() = 0;
    // The state the channel's plug-in reports; null when no plug-in serves
    // the channel, it has no module-state entry, or it answers null.
    virtual QVMODULESTATE *GetModuleState(HQVCHANNEL channel) = 0;
    virtual int32_t GetLEDStatus(uint32_t led) = 0;
    virtual void SetLEDStatus(uint32_t led, int32_t on) = 0;
    // Event 10016 with a pointer to a 32-bit 0.
    virtual void SendUnitStatesEvent() = 0;
    virtual void SetAlarmTone(int32_t on, int32_t tone) = 0;
    // The module-application manager's state of a command (null: none).
    virtual QVEXTENDCOMMANDSTATE *GetAppCommandState(uint32_t commandId) = 0;
    virtual int32_t IsMeasuring() = 0;
    virtual bool IsRemote() = 0;
    // The first enabled registered modal dialog, else null.
    virtual HWND GetActiveModalDialog() = 0;
    // Brings the main window to the top.
    virtual void BringToTop(HWND window) = 0;
    // Sends WM_ER_SHOW_SYSTEM_ALARM to the main window (synchronously).
    virtual void SendShowAlarm(HWND mainWindow) = 0;
    virtual int MessageBox(HWND owner, const char *text, const char *caption, UINT style) = 0;
    // Runs the dialog modally and returns when it is closed.
    virtual void RunDialog(CQvErErrorDlg &dialog, HWND owner) = 0;
    virtual std::time_t Now() = 0;
};

class CQvErErrorMng : public CQvSubMng
{
  public:
    static constexpr uint32_t kCommandId = 20007;
    static constexpr int32_t kFatalCode = 6;
    static constexpr uint32_t kFatalChecks = 10;
    static constexpr UINT kCheckMs = 1000;

    struct AlarmEntry {
        int32_t Latched = 0;
        std::time_t OccurredTime = 0;
        int32_t LastState = 0;
    };

    // Reads the settings ([Buzzer] AlarmTestMode, [SystemErrorTest]).
    CQvErErrorMng();
    ~CQvErErrorMng() override;

    void SetHost(IQvErErrorHost *host) { m_host = host; }

    QVEXTENDCOMMANDSTATE *GetCommandState(uint32_t commandId) override;
    int ExecCommand(uint32_t commandId) override;
    int OnCreate(uint32_t createMode) override;
    int OnExit() override;
    int OnConnect(HWND window) override;
    int OnDisconnect() override;
    void Initialize() override { ClearAlarms(); }

    // Empties the alarm table and refreshes an open dialog.
    void ClearAlarms();
    bool HasLatchedAlarm() const;
    // Inserted zeroed when absent.
    AlarmEntry &GetAlarmEntry(int32_t code) { return m_alarms[code]; }
    const std::map<int32_t, AlarmEntry> &GetAlarms() const { return m_alarms; }
    // One check.
    void MonitorAlarms();
    // The shutdown of the PC through the port's system action.
    void ShutdownWindows();

    bool IsTimerRunning() const;
    CQvErErrorDlg *GetOpenDialog() const { return m_dialog; }
    uint32_t GetFatalCount() const { return m_fatalCount; }
    // The test tick counter is process-wide and never reset; tests start a
    // run from a known count.
    static void SetTestTickForTest(int32_t tick);

  private:
    static void TimerProc(HWND, UINT, UINT_PTR id, DWORD);
    void StopTimer();

    IQvErErrorHost *m_host = nullptr;
    CQvErErrorDlg *m_dialog = nullptr;
    std::map<int32_t, AlarmEntry> m_alarms;
    uint32_t m_fatalCount = 0;
    bool m_mainWindowSeen = false;
    // A new alarm came up while there was no main window to bring the dialog
    // up: it is brought up at a later check.
    bool m_showPending = false;

    bool m_alarmTestMode = false;
    bool m_testMode = false;
    int32_t m_testInterval = 5;
    std::array<bool, 6> m_testAlarms{}; // codes 2 to 7
};

// The "System Alarm" dialog's content: six rows (label, code) in a fixed
// order with the time each alarm was latched, and the Clear button.
class CQvErErrorDlg
{
  public:
    struct Row {
        const char *label;
        int32_t code;
        std::string time; // "%m/%d/%Y %H:%M:%S" when latched
    };
    static constexpr const char *kTitle = "System Alarm";
    static constexpr const char *kNotLatched = "--/--/---- --:--:--";

    CQvErErrorDlg(CQvErErrorMng &manager, IQvErErrorHost &host, HWND owner);

    HWND GetOwner() const { return m_owner; }
    // Column titles and widths in fifths of the list's width.
    static const char *ColumnTitle(int column) { return column == 0 ? "Alarm" : "Occurred Time"; }
    static int ColumnFifths(int column) { return column == 0 ? 3 : 2; }

    const std::vector<Row> &GetRows() const { return m_rows; }
    // The data exchange towards the controls: re-reads every row's time and
    // tells the window (SetRefresh).
    void UpdateData();
    // The window's refresh after each exchange.
    void SetRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }
    // "Clear": asks, and on Yes clears the alarms.
    void OnClear();

  private:
    CQvErErrorMng &m_manager;
    IQvErErrorHost &m_host;
    HWND m_owner;
    std::vector<Row> m_rows;
    std::function<void()> m_refresh;
};

// The window of the dialog: the manager's user interface puts in a runner
// that shows it modally over the dialog's content; without one nothing is
// shown and the call returns at once. Process-wide; returns the runner that
// was in place.
using QvErErrorDlgRunner = std::function<void(CQvErErrorDlg &dialog, HWND owner)>;
QvErErrorDlgRunner QvErSetErrorDlgRunner(QvErErrorDlgRunner runner);
void QvErRunErrorDlg(CQvErErrorDlg &dialog, HWND owner);
