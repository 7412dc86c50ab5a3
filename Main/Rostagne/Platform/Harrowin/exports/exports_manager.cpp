// The AmIf* entry points served by the manager's own objects: life cycle
// flags, commands, module channels, events, lamps, the status text and the
// front-panel keys.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "QvAmExportGuard.h"

#include <vector>

namespace
{

// The module state answered for a channel no loaded module serves; one per
// thread, so that callers on different threads never share a record.
thread_local QVMODULESTATE g_unservedState{1, 0, 0, 0, 0};

// Given to the guard by AmIfConnectDevice alone; the neighbouring life cycle calls give it 0 or
// null.
constexpr int32_t kConnectAborted = 406;

} // namespace

/* Life cycle and message hook */

HARROWIN_EXPORT int32_t AmIfCreate(uint32_t createMode, HWND mainWindow)
{
    return QvAmGuard<int32_t>(0, [&] {
        CQvAmHarrowin &app = QvAmHarrowin();
        // Set before Create, so that the module manager already has the main window while Create
        // runs.
        app.AppModules.SetMainWindow(mainWindow);
        return app.Create(createMode);
    });
}

HARROWIN_EXPORT int32_t AmIfConnectDevice(HWND moduleFrameWindow)
{
    return QvAmGuard<int32_t>(kConnectAborted,
                              [&] { return QvAmHarrowin().ConnectDevice(moduleFrameWindow); });
}

HARROWIN_EXPORT int32_t AmIfDisconnectDevice(void)
{
    return QvAmGuard<int32_t>(0, [] { return QvAmHarrowin().DisconnectDevice(0); });
}

HARROWIN_EXPORT int32_t AmIfExit(void)
{
    return QvAmGuard<int32_t>(0, [] { return QvAmHarrowin().Exit(); });
}

HARROWIN_EXPORT int32_t AmIfIsAppInitialized(void)
{
    return QvAmGuard<int32_t>(0, [] { return QvAmHarrowin().IsAppInitialized(); });
}

HARROWIN_EXPORT int32_t AmIfIsStartUp(void)
{
    return QvAmGuard<int32_t>(0, [] { return QvAmHarrowin().IsStartUp(); });
}

HARROWIN_EXPORT uint32_t AmIfGetCreateMode(void)
{
    return QvAmGuard<uint32_t>(0, [] { return QvAmHarrowin().GetCreateMode(); });
}

HARROWIN_EXPORT HWND AmIfGetMainWindowHandle(void)
{
    return QvAmGuard<HWND>(nullptr, [] { return QvAmHarrowin().GetMainWindowHandle(); });
}

HARROWIN_EXPORT int32_t AmIfPreTranslateMessage(MSG *message)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().PreTranslateMessage(message); });
}

HARROWIN_EXPORT void AmIfNotifyMainWindowEnable(int32_t enable)
{
    // Any nonzero number counts as enabled and is reduced to TRUE: both 5 and -1 arrive as 1.
    QvAmGuardVoid([&] { QvAmHarrowin().NotifyMainWindowEnable(enable != 0 ? TRUE : FALSE); });
}

HARROWIN_EXPORT void AmIfNotifyConnectionLost(uintptr_t, uintptr_t)
{
    QvAmGuardVoid([] { QvAmHarrowin().NotifyConnectionLost(); });
}

/* Message boxes */

HARROWIN_EXPORT int32_t AmIfMessageBox(HWND owner, const char *text, const char *caption, uint32_t style)
{
    return QvAmGuard<int32_t>(0,
                              [&] { return QvAmHarrowin().AttendedMessageBox(owner, text, caption, style); });
}

/* Commands */

HARROWIN_EXPORT int32_t AmIfGetCommandCount(void)
{
    // The table's count is narrowed to the signed type that AmIfGetCommandID takes as index; with
    // a count of 3 the indexes to walk are 0, 1 and 2.
    return QvAmGuard<int32_t>(0,
                              [] { return static_cast<int32_t>(QvAmHarrowin().Commands.GetCommandCount()); });
}

HARROWIN_EXPORT HQVCOMMAND AmIfGetCommandID(int32_t index)
{
    return QvAmGuard<HQVCOMMAND>(nullptr, [&]() -> HQVCOMMAND {
        // Tested before the cast, because -1 as std::size_t would become the largest value there
        // is. An index past the end is left to the table.
        if (index < 0)
            return nullptr;
        return QvAmHarrowin().Commands.GetCommandID(static_cast<std::size_t>(index));
    });
}

HARROWIN_EXPORT HQVCOMMAND AmIfGetCommandID_ByDllName(const char *dllName, uint32_t commandId)
{
    return QvAmGuard<HQVCOMMAND>(
        nullptr, [&] { return QvAmHarrowin().Commands.GetCommandIDByDllName(dllName, commandId); });
}

HARROWIN_EXPORT QVEXTENDCOMMANDINFO *AmIfGetCommandInfo(HQVCOMMAND command)
{
    return QvAmGuard<QVEXTENDCOMMANDINFO *>(nullptr,
                                            [&] { return QvAmHarrowin().Commands.GetCommandInfo(command); });
}

HARROWIN_EXPORT QVEXTENDCOMMANDSTATE *AmIfGetCommandState(HQVCOMMAND command)
{
    return QvAmGuard<QVEXTENDCOMMANDSTATE *>(
        nullptr, [&] { return QvAmHarrowin().Commands.GetCommandState(command); });
}

HARROWIN_EXPORT int32_t AmIfExecCommand(HQVCOMMAND command)
{
    // The guard is given the table's own refusal code here, not 0 as for the command count.
    return QvAmGuard<int32_t>(CQvAmCommandTable::QVEXEC_REFUSED,
                              [&] { return QvAmHarrowin().Commands.ExecCommand(command); });
}

/* Module channels */

HARROWIN_EXPORT int32_t AmIfShowModuleCheckDlg(uintptr_t unused)
{
    // Despite its name the argument is not ignored here: it is handed on to NotifyStartupFinished,
    // whose result is returned. No dialog is opened by this line itself.
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().AppModules.NotifyStartupFinished(unused); });
}

HARROWIN_EXPORT HQVCHANNEL *AmIfGetChannelList(int32_t *count)
{
    // The cast only drops const to suit the exported type. The list comes from the module manager,
    // so callers must not write to it or free it.
    return QvAmGuard<HQVCHANNEL *>(
        nullptr, [&] { return const_cast<HQVCHANNEL *>(QvAmHarrowin().AppModules.GetChannelList(count)); });
}

HARROWIN_EXPORT HQVCHANNEL *AmIfGetPairChannel(HQVCHANNEL channel, int32_t *count)
{
    return QvAmGuard<HQVCHANNEL *>(nullptr, [&] {
        return const_cast<HQVCHANNEL *>(QvAmHarrowin().AppModules.GetPairChannel(channel, count));
    });
}

HARROWIN_EXPORT HQVCHANNEL AmIfGetTemporaryChannelHandle(void)
{
    return QvAmGuard<HQVCHANNEL>(nullptr,
                                 [] { return QvAmHarrowin().AppModules.GetTemporaryChannelHandle(); });
}

// Gives back a handle from AmIfGetTemporaryChannelHandle. The 0 returned is also what the guard is
// given, so the result tells a caller nothing.
HARROWIN_EXPORT int32_t AmIfFreeTemporaryChannelHandle(HQVCHANNEL channel)
{
    return QvAmGuard<int32_t>(0, [&] {
        QvAmHarrowin().AppModules.FreeTemporaryChannelHandle(channel);
        return 0;
    });
}

HARROWIN_EXPORT int32_t AmIfSetVisibleChannel(HQVCHANNEL first, HQVCHANNEL second)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().AppModules.SetVisibleChannel(first, second); });
}

HARROWIN_EXPORT int32_t AmIfGetVisibleChannel(HQVCHANNEL *first, HQVCHANNEL *second)
{
    return QvAmGuard<int32_t>(0, [&] {
        // Both channels are fetched into locals, so that a caller interested in one may pass null
        // for the other; with both null the call still returns 1.
        HQVCHANNEL a = nullptr;
        HQVCHANNEL b = nullptr;
        QvAmHarrowin().AppModules.GetVisibleChannel(&a, &b);
        if (first != nullptr)
            *first = a;
        if (second != nullptr)
            *second = b;
        return 1;
    });
}

HARROWIN_EXPORT int32_t AmIfNotifyActiveChannel(HQVCHANNEL channel)
{
    return QvAmGuard<int32_t>(0, [&] {
        QvAmHarrowin().AppModules.NotifyActiveChannel(channel);
        return 0;
    });
}

HARROWIN_EXPORT int32_t AmIfIsUsableChannel(HQVCHANNEL channel)
{
    // Narrows whatever nonzero number the manager gives to 1, so callers may compare with 1.
    return QvAmGuard<int32_t>(
        0, [&] { return QvAmHarrowin().AppModules.IsModuleChannel(channel) != 0 ? 1 : 0; });
}

HARROWIN_EXPORT void *AmIfGetAppDllHandle(HQVCHANNEL channel)
{
    return QvAmGuard<void *>(
        nullptr, [&] { return static_cast<void *>(QvAmHarrowin().AppModules.GetAppDllHandle(channel)); });
}

HARROWIN_EXPORT QVWINDOWINFO *AmIfGetWindowInfo(HQVCHANNEL channel)
{
    return QvAmGuard<QVWINDOWINFO *>(nullptr,
                                     [&] { return QvAmHarrowin().AppModules.GetWindowInfo(channel); });
}

HARROWIN_EXPORT QVMODULESTATE *AmIfGetModuleState(HQVCHANNEL channel)
{
    // The guard is given the address of the same per-thread record, not null as in
    // AmIfGetWindowInfo.
    return QvAmGuard<QVMODULESTATE *>(&g_unservedState, [&]() -> QVMODULESTATE * {
        CQvApAppModuleMng &modules = QvAmHarrowin().AppModules;
        // Decides between the two records. The unserved one is shared by every such call on this
        // thread: if a caller sets its first field to 7, the next unserved query puts it back to
        // 1, and a pointer kept from the earlier call sees that too.
        if (modules.IsModuleChannel(channel) == 0) {
            // Callers may have written into the record: hand it out as new.
            g_unservedState = QVMODULESTATE{1, 0, 0, 0, 0};
            return &g_unservedState;
        }
        return modules.GetModuleState(channel);
    });
}

HARROWIN_EXPORT int32_t AmIfIsUsableFunction(HQVCHANNEL channel, uint32_t code)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().AppModules.IsUsableFunction(channel, code); });
}

HARROWIN_EXPORT int32_t AmIfUseFunction(HQVCHANNEL channel, uint32_t code, void *param, uint32_t value)
{
    return QvAmGuard<int32_t>(
        0, [&] { return QvAmHarrowin().AppModules.UseFunction(channel, code, param, value); });
}

HARROWIN_EXPORT int32_t AmIfIsEnableFunction(HQVCHANNEL channel, uint32_t code)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().AppModules.IsEnableFunction(channel, code); });
}

/* Events */

HARROWIN_EXPORT int32_t AmIfAddEventReceiver(QVEVENTRECEIVERPROC receiver, void *userValue)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Events.AddEventReceiver(receiver, userValue); });
}

// Hands on both the function and userValue, the same pair that AmIfAddEventReceiver took, so pass
// the values used for registering.
HARROWIN_EXPORT int32_t AmIfRemoveEventReceiver(QVEVENTRECEIVERPROC receiver, void *userValue)
{
    return QvAmGuard<int32_t>(0,
                              [&] { return QvAmHarrowin().Events.RemoveEventReceiver(receiver, userValue); });
}

HARROWIN_EXPORT int32_t AmIfSendEvent(uint32_t eventId, void *parameter)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Events.SendEvent(eventId, parameter); });
}

HARROWIN_EXPORT int32_t AmIfAddBusyIntervalEventReceiver(QVBUSYINTERVALPROC receiver, void *userValue)
{
    return QvAmGuard<int32_t>(
        0, [&] { return QvAmHarrowin().Events.AddBusyIntervalEventReceiver(receiver, userValue); });
}

HARROWIN_EXPORT int32_t AmIfRemoveBusyIntervalEventReceiver(QVBUSYINTERVALPROC receiver, void *userValue)
{
    return QvAmGuard<int32_t>(
        0, [&] { return QvAmHarrowin().Events.RemoveBusyIntervalEventReceiver(receiver, userValue); });
}

HARROWIN_EXPORT int32_t AmIfSendBusyIntervalEvent(int32_t parameter)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Events.SendBusyIntervalEvent(parameter); });
}

HARROWIN_EXPORT int32_t AmIfAccelerateUpdateTimer(void)
{
    // The guard's value equals the normal result, so this call reports 1 in either case and cannot
    // be used to learn whether the timer was touched.
    return QvAmGuard<int32_t>(1, [] {
        QvAmHarrowin().Events.AccelerateUpdateTimer();
        return 1;
    });
}

/* Lamps */

HARROWIN_EXPORT int32_t AmIfSetLEDStatus(uint32_t ledId, int32_t status)
{
    // kUnknownLed is what the guard is given in both lamp calls, so this code need not mean that
    // the number was unknown.
    return QvAmGuard<int32_t>(CQvLeLEDMng::kUnknownLed,
                              [&] { return QvAmHarrowin().Leds.SetLEDStatus(ledId, status); });
}

HARROWIN_EXPORT int32_t AmIfGetLEDStatus(uint32_t ledId, int32_t *status)
{
    return QvAmGuard<int32_t>(CQvLeLEDMng::kUnknownLed,
                              [&] { return QvAmHarrowin().Leds.GetLEDStatus(ledId, status); });
}

/* Status text */

HARROWIN_EXPORT int32_t AmIfSetSatusMessage(const char *text)
{
    return QvAmGuard<int32_t>(0, [&] {
        CQvAmHarrowin &app = QvAmHarrowin();
        // Carries the news of a change out of the locked block; it stays false, and no event goes
        // out, when Status.Set does not call back.
        bool announce = false;
        {
            // A std::mutex must not be locked again by the thread that holds it.
            // AmIfGetSatusMessage takes this same lock, so a receiver calling it from inside this
            // block could hang, which is why the block ends before SendEvent.
            std::lock_guard<std::mutex> hold(app.Lock);
            // The callback only raises the flag and drops both its arguments; anything that takes
            // app.Lock must stay out of it, as it runs with the lock held.
            app.Status.Set(text, [&](uint32_t, void *) { announce = true; });
        }
        // Sent outside the lock: a receiver may read the new text.
        if (announce)
            app.Events.SendEvent(CQvAmStatusText::kStatusChangedEvent, nullptr);
        return 0;
    });
}

HARROWIN_EXPORT const char *AmIfGetSatusMessage(void)
{
    return QvAmGuard<const char *>("", [] {
        CQvAmHarrowin &app = QvAmHarrowin();
        // Keeps the read from falling in the middle of a Status.Set on another thread.
        std::lock_guard<std::mutex> hold(app.Lock);
        return app.Status.Get();
    });
}

/* Front-panel keys */

HARROWIN_EXPORT int32_t AmIfRegistFrontPanelEvent(QVFRONTPANELEVENTPROC receiver, void *userValue)
{
    return QvAmGuard<int32_t>(0, [&] {
        CQvAmHarrowin &app = QvAmHarrowin();
        // Register, release and the copy made for a notification share this lock, so that a copy
        // is not taken while the receivers are half changed.
        std::lock_guard<std::mutex> hold(app.Lock);
        app.FrontPanel.Register(receiver, userValue);
        return 0;
    });
}

HARROWIN_EXPORT int32_t AmIfReleaseFrontPanelEvent(QVFRONTPANELEVENTPROC receiver, void *userValue)
{
    return QvAmGuard<int32_t>(0, [&] {
        CQvAmHarrowin &app = QvAmHarrowin();
        std::lock_guard<std::mutex> hold(app.Lock);
        app.FrontPanel.Release(receiver, userValue);
        return 0;
    });
}

HARROWIN_EXPORT int32_t AmIfNotifyFrontPanelEvent(int32_t key)
{
    return QvAmGuard<int32_t>(0, [&] {
        CQvAmHarrowin &app = QvAmHarrowin();
        CQvAmFrontPanelReceivers receivers;
        {
            std::lock_guard<std::mutex> hold(app.Lock);
            // Copies the whole set. A receiver registered while Notify runs is missing from this
            // copy and is first asked at the next key; a release made meanwhile does not shorten
            // the round either.
            receivers = app.FrontPanel;
        }
        // Asked outside the lock: a receiver may register or release.
        return receivers.Notify(key);
    });
}

/* Extension libraries */

HARROWIN_EXPORT void *AmIfGetExtDllHandle(const char *dllName)
{
    return QvAmGuard<void *>(nullptr, [&] { return QvAmHarrowin().Extensions.GetExtDllHandle(dllName); });
}
