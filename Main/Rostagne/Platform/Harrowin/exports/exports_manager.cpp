// The AmIf* entry points served by the manager's own objects: life cycle
// flags, commands, module channels, events, lamps, the status text and the
// front-panel keys.
#include "AmIf.h"
#include "QvAmExportContext.h"
#include "QvAmExportGuard.h"

#include <vector>

namespace
{

// The module state answered for a channel no loaded module serves; one per
// thread, so that callers on different threads never share a record.
thread_local QVMODULESTATE g_unservedState{1, 0, 0, 0, 0};

constexpr int32_t kConnectAborted = 406;

} // namespace

/* Life cycle and message hook */

HARROWIN_EXPORT int32_t AmIfCreate(uint32_t createMode, HWND mainWindow)
{
    return QvAmGuard<int32_t>(0, [&] {
        CQvAmExportContext &app = QvAmExports();
        app.AppModules.SetMainWindow(mainWindow);
        std::lock_guard<std::mutex> hold(app.Lock);
        app.CreateMode = createMode;
        app.MainWindow = mainWindow;
        app.Initialized = true;
        return 0;
    });
}

// The start-up over the units belongs to the platform object; until it is
// there no unit is connected.
HARROWIN_EXPORT int32_t AmIfConnectDevice(HWND)
{
    return kConnectAborted;
}

HARROWIN_EXPORT int32_t AmIfDisconnectDevice(void)
{
    return 0;
}

HARROWIN_EXPORT int32_t AmIfExit(void)
{
    return QvAmGuard<int32_t>(0, [] {
        CQvAmExportContext &app = QvAmExports();
        std::lock_guard<std::mutex> hold(app.Lock);
        app.Initialized = false;
        app.StartUp = false;
        return 0;
    });
}

HARROWIN_EXPORT int32_t AmIfIsAppInitialized(void)
{
    return QvAmGuard<int32_t>(0, [] {
        CQvAmExportContext &app = QvAmExports();
        std::lock_guard<std::mutex> hold(app.Lock);
        return app.Initialized ? 1 : 0;
    });
}

HARROWIN_EXPORT int32_t AmIfIsStartUp(void)
{
    return QvAmGuard<int32_t>(0, [] {
        CQvAmExportContext &app = QvAmExports();
        std::lock_guard<std::mutex> hold(app.Lock);
        return app.StartUp ? 1 : 0;
    });
}

HARROWIN_EXPORT uint32_t AmIfGetCreateMode(void)
{
    return QvAmGuard<uint32_t>(0, [] {
        CQvAmExportContext &app = QvAmExports();
        std::lock_guard<std::mutex> hold(app.Lock);
        return app.CreateMode;
    });
}

HARROWIN_EXPORT HWND AmIfGetMainWindowHandle(void)
{
    return QvAmGuard<HWND>(nullptr, [] {
        CQvAmExportContext &app = QvAmExports();
        std::lock_guard<std::mutex> hold(app.Lock);
        return app.MainWindow;
    });
}

HARROWIN_EXPORT int32_t AmIfPreTranslateMessage(MSG *message)
{
    return QvAmGuard<int32_t>(
        0, [&] { return message == nullptr ? 0 : QvAmExports().AppModules.PreTranslateMessage(message); });
}

HARROWIN_EXPORT void AmIfNotifyMainWindowEnable(int32_t enable)
{
    QvAmGuardVoid([&] { QvAmExports().SubManagers.NotifyMainWindowEnable(enable != 0 ? TRUE : FALSE); });
}

HARROWIN_EXPORT void AmIfNotifyConnectionLost(uintptr_t, uintptr_t) {}

/* Commands */

HARROWIN_EXPORT int32_t AmIfGetCommandCount(void)
{
    return QvAmGuard<int32_t>(0,
                              [] { return static_cast<int32_t>(QvAmExports().Commands.GetCommandCount()); });
}

HARROWIN_EXPORT HQVCOMMAND AmIfGetCommandID(int32_t index)
{
    return QvAmGuard<HQVCOMMAND>(nullptr, [&]() -> HQVCOMMAND {
        if (index < 0)
            return nullptr;
        return QvAmExports().Commands.GetCommandID(static_cast<std::size_t>(index));
    });
}

HARROWIN_EXPORT HQVCOMMAND AmIfGetCommandID_ByDllName(const char *dllName, uint32_t commandId)
{
    return QvAmGuard<HQVCOMMAND>(
        nullptr, [&] { return QvAmExports().Commands.GetCommandIDByDllName(dllName, commandId); });
}

HARROWIN_EXPORT QVEXTENDCOMMANDINFO *AmIfGetCommandInfo(HQVCOMMAND command)
{
    return QvAmGuard<QVEXTENDCOMMANDINFO *>(nullptr,
                                            [&] { return QvAmExports().Commands.GetCommandInfo(command); });
}

HARROWIN_EXPORT QVEXTENDCOMMANDSTATE *AmIfGetCommandState(HQVCOMMAND command)
{
    return QvAmGuard<QVEXTENDCOMMANDSTATE *>(nullptr,
                                             [&] { return QvAmExports().Commands.GetCommandState(command); });
}

HARROWIN_EXPORT int32_t AmIfExecCommand(HQVCOMMAND command)
{
    return QvAmGuard<int32_t>(CQvAmCommandTable::QVEXEC_REFUSED,
                              [&] { return QvAmExports().Commands.ExecCommand(command); });
}

/* Module channels */

HARROWIN_EXPORT HQVCHANNEL *AmIfGetChannelList(int32_t *count)
{
    return QvAmGuard<HQVCHANNEL *>(
        nullptr, [&] { return const_cast<HQVCHANNEL *>(QvAmExports().AppModules.GetChannelList(count)); });
}

HARROWIN_EXPORT HQVCHANNEL *AmIfGetPairChannel(HQVCHANNEL channel, int32_t *count)
{
    return QvAmGuard<HQVCHANNEL *>(nullptr, [&] {
        return const_cast<HQVCHANNEL *>(QvAmExports().AppModules.GetPairChannel(channel, count));
    });
}

HARROWIN_EXPORT HQVCHANNEL AmIfGetTemporaryChannelHandle(void)
{
    return QvAmGuard<HQVCHANNEL>(nullptr,
                                 [] { return QvAmExports().AppModules.GetTemporaryChannelHandle(); });
}

HARROWIN_EXPORT int32_t AmIfFreeTemporaryChannelHandle(HQVCHANNEL channel)
{
    return QvAmGuard<int32_t>(0, [&] {
        QvAmExports().AppModules.FreeTemporaryChannelHandle(channel);
        return 0;
    });
}

HARROWIN_EXPORT int32_t AmIfSetVisibleChannel(HQVCHANNEL first, HQVCHANNEL second)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmExports().AppModules.SetVisibleChannel(first, second); });
}

HARROWIN_EXPORT int32_t AmIfGetVisibleChannel(HQVCHANNEL *first, HQVCHANNEL *second)
{
    return QvAmGuard<int32_t>(0, [&] {
        HQVCHANNEL a = nullptr;
        HQVCHANNEL b = nullptr;
        QvAmExports().AppModules.GetVisibleChannel(&a, &b);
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
        QvAmExports().AppModules.NotifyActiveChannel(channel);
        return 0;
    });
}

HARROWIN_EXPORT int32_t AmIfIsUsableChannel(HQVCHANNEL channel)
{
    return QvAmGuard<int32_t>(0,
                              [&] { return QvAmExports().AppModules.IsModuleChannel(channel) != 0 ? 1 : 0; });
}

HARROWIN_EXPORT void *AmIfGetAppDllHandle(HQVCHANNEL channel)
{
    return QvAmGuard<void *>(
        nullptr, [&] { return static_cast<void *>(QvAmExports().AppModules.GetAppDllHandle(channel)); });
}

HARROWIN_EXPORT QVWINDOWINFO *AmIfGetWindowInfo(HQVCHANNEL channel)
{
    return QvAmGuard<QVWINDOWINFO *>(nullptr,
                                     [&] { return QvAmExports().AppModules.GetWindowInfo(channel); });
}

HARROWIN_EXPORT QVMODULESTATE *AmIfGetModuleState(HQVCHANNEL channel)
{
    return QvAmGuard<QVMODULESTATE *>(&g_unservedState, [&]() -> QVMODULESTATE * {
        CQvApAppModuleMng &modules = QvAmExports().AppModules;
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
    return QvAmGuard<int32_t>(0, [&] { return QvAmExports().AppModules.IsUsableFunction(channel, code); });
}

HARROWIN_EXPORT int32_t AmIfUseFunction(HQVCHANNEL channel, uint32_t code, void *param, uint32_t value)
{
    return QvAmGuard<int32_t>(
        0, [&] { return QvAmExports().AppModules.UseFunction(channel, code, param, value); });
}

HARROWIN_EXPORT int32_t AmIfIsEnableFunction(HQVCHANNEL channel, uint32_t code)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmExports().AppModules.IsEnableFunction(channel, code); });
}

/* Events */

HARROWIN_EXPORT int32_t AmIfAddEventReceiver(QVEVENTRECEIVERPROC receiver, void *userValue)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmExports().Events.AddEventReceiver(receiver, userValue); });
}

HARROWIN_EXPORT int32_t AmIfRemoveEventReceiver(QVEVENTRECEIVERPROC receiver, void *userValue)
{
    return QvAmGuard<int32_t>(0,
                              [&] { return QvAmExports().Events.RemoveEventReceiver(receiver, userValue); });
}

HARROWIN_EXPORT int32_t AmIfSendEvent(uint32_t eventId, void *parameter)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmExports().Events.SendEvent(eventId, parameter); });
}

HARROWIN_EXPORT int32_t AmIfAddBusyIntervalEventReceiver(QVBUSYINTERVALPROC receiver, void *userValue)
{
    return QvAmGuard<int32_t>(
        0, [&] { return QvAmExports().Events.AddBusyIntervalEventReceiver(receiver, userValue); });
}

HARROWIN_EXPORT int32_t AmIfRemoveBusyIntervalEventReceiver(QVBUSYINTERVALPROC receiver, void *userValue)
{
    return QvAmGuard<int32_t>(
        0, [&] { return QvAmExports().Events.RemoveBusyIntervalEventReceiver(receiver, userValue); });
}

HARROWIN_EXPORT int32_t AmIfSendBusyIntervalEvent(int32_t parameter)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmExports().Events.SendBusyIntervalEvent(parameter); });
}

// The tick countdown lives in the event manager's timer, which the
// platform object runs; the call is answered as accepted.
HARROWIN_EXPORT int32_t AmIfAccelerateUpdateTimer(void)
{
    return 1;
}

/* Lamps */

HARROWIN_EXPORT int32_t AmIfSetLEDStatus(uint32_t ledId, int32_t status)
{
    return QvAmGuard<int32_t>(CQvLeLEDMng::kUnknownLed,
                              [&] { return QvAmExports().Leds.SetLEDStatus(ledId, status); });
}

HARROWIN_EXPORT int32_t AmIfGetLEDStatus(uint32_t ledId, int32_t *status)
{
    return QvAmGuard<int32_t>(CQvLeLEDMng::kUnknownLed,
                              [&] { return QvAmExports().Leds.GetLEDStatus(ledId, status); });
}

/* Status text */

HARROWIN_EXPORT int32_t AmIfSetSatusMessage(const char *text)
{
    return QvAmGuard<int32_t>(0, [&] {
        CQvAmExportContext &app = QvAmExports();
        bool announce = false;
        {
            std::lock_guard<std::mutex> hold(app.Lock);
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
        CQvAmExportContext &app = QvAmExports();
        std::lock_guard<std::mutex> hold(app.Lock);
        return app.Status.Get();
    });
}

/* Front-panel keys */

HARROWIN_EXPORT int32_t AmIfRegistFrontPanelEvent(QVFRONTPANELEVENTPROC receiver, void *userValue)
{
    return QvAmGuard<int32_t>(0, [&] {
        CQvAmExportContext &app = QvAmExports();
        std::lock_guard<std::mutex> hold(app.Lock);
        app.FrontPanel.Register(receiver, userValue);
        return 0;
    });
}

HARROWIN_EXPORT int32_t AmIfReleaseFrontPanelEvent(QVFRONTPANELEVENTPROC receiver, void *userValue)
{
    return QvAmGuard<int32_t>(0, [&] {
        CQvAmExportContext &app = QvAmExports();
        std::lock_guard<std::mutex> hold(app.Lock);
        app.FrontPanel.Release(receiver, userValue);
        return 0;
    });
}

HARROWIN_EXPORT int32_t AmIfNotifyFrontPanelEvent(int32_t key)
{
    return QvAmGuard<int32_t>(0, [&] {
        CQvAmExportContext &app = QvAmExports();
        CQvAmFrontPanelReceivers receivers;
        {
            std::lock_guard<std::mutex> hold(app.Lock);
            receivers = app.FrontPanel;
        }
        // Asked outside the lock: a receiver may register or release.
        return receivers.Notify(key);
    });
}

/* Extension libraries */

HARROWIN_EXPORT void *AmIfGetExtDllHandle(const char *dllName)
{
    return QvAmGuard<void *>(nullptr, [&] { return QvAmExports().Extensions.GetExtDllHandle(dllName); });
}
