// The ApIf* entry points every module-application plug-in exports. Each finds
// the application object and, where a channel is named, the channel, and
// forwards. Calls that must run on the plug-in's own thread are handed to the
// channel from any other thread and, where a result is needed, waited
// for. No exception leaves an entry point: each runs its body through the
// entry guard, which reports a failure in the channel's (or the
// application's) message box and answers the entry's failure code.
#include "CQvLog.h"
#include "QvApIf.h"
#include "framework/AppBase.h"
#include "framework/EntryGuard.h"

#include "port/message.h"
#include "port/sync.h"
#include "port/termination.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

using framework::AppInstance;
using framework::GuardEntry;
using framework::TChannel;
using framework::TMeasFunction;
using framework::TMeasOperation;

namespace
{

// A function that fails on the plug-in's own thread answers 1; why it
// failed goes to the process log.
void LogFailedFunction(uint32_t code, const char *reason)
{
    const std::string text = "ApIfUseFunction " + std::to_string(code) + " failed: " + reason;
    CQvLog::GetInstance()->ExceptionLog(std::runtime_error(text));
}

constexpr uint32_t kRemoteWaitMs = 10000;
constexpr uint32_t kFileWaitMs = 120000;
// How often a waiting call looks whether the end has begun.
constexpr uint32_t kEndPollMs = 50;

struct MeasCode {
    uint32_t code;
    TMeasFunction func;
    TMeasOperation ope;
};

// Searched in this order.
constexpr MeasCode kMeasCodes[] = {
    {30013, framework::mfCounter, framework::moStart},
    {30014, framework::mfCounter, framework::moStop},
    {30050, framework::mfCounter, framework::moResetEvent},
    {30009, framework::mfStream, framework::moStart},
    {30010, framework::mfStream, framework::moStop},
    {30048, framework::mfStream, framework::moResetEvent},
    {30011, framework::mfErrAlarm, framework::moStart},
    {30012, framework::mfErrAlarm, framework::moStop},
    {30049, framework::mfErrAlarm, framework::moResetEvent},
    {30020, framework::mfCapture, framework::moStart},
    {30021, framework::mfCapture, framework::moStop},
    {30051, framework::mfCapture, framework::moResetEvent},
};

const MeasCode *FindMeasCode(uint32_t code)
{
    for (const MeasCode &m : kMeasCodes)
        if (m.code == code)
            return &m;
    return nullptr;
}

// The report of a failed entry: the channel's message box, or the
// application's when there is no channel.
auto ReportIn(TChannel *target)
{
    return [target](const std::string &message) {
        if (target != nullptr)
            target->ReportFailure(message);
        else if (AppInstance != nullptr)
            AppInstance->ShowErrorMessage(nullptr, message);
    };
}

TChannel *ChannelOf(HQVCHANNEL channel)
{
    return AppInstance == nullptr ? nullptr : AppInstance->FindChannel(channel);
}

// The channel, else the first one.
TChannel *ChannelOrFirst(HQVCHANNEL channel)
{
    TChannel *target = ChannelOf(channel);
    if (target == nullptr && AppInstance != nullptr)
        target = AppInstance->GetChannel(0);
    return target;
}

std::shared_ptr<framework::TRemoteContext> NewCall(const char *text)
{
    auto call = std::make_shared<framework::TRemoteContext>();
    if (text != nullptr)
        call->CmdStr.assign(text, strnlen(text, framework::kRemoteCmdSize - 1));
    return call;
}

// Posts the call and waits for its answer; false on time-out and, at once,
// once the process's end has begun: the plug-in's thread then runs the end
// (it may be waiting for this very thread) and serves no more calls; a call
// given up for the end and not yet taken is withdrawn.
bool PostAndWait(TChannel &target, UINT message, const std::shared_ptr<framework::TRemoteContext> &call,
                 uint32_t timeoutMs)
{
    if (port::EndBegun())
        return false;
    call->Event->reset();
    if (!target.PostCall(message, call))
        return false;
    uint32_t waited = 0;
    while (waited < timeoutMs) {
        const uint32_t slice = std::min(kEndPollMs, timeoutMs - waited);
        if (call->Event->wait(slice) == port::WaitResult::Signalled)
            return true;
        waited += slice;
        if (port::EndBegun()) {
            target.WithdrawCall(call);
            return call->Event->wait(0) == port::WaitResult::Signalled;
        }
    }
    return false;
}

// Copies the reply into the caller's buffer of *length characters and a zero.
int32_t AnswerReply(int32_t result, const std::string &response, char *reply, int32_t *length)
{
    if (length == nullptr)
        return result;
    const std::size_t capacity = *length > 0 ? static_cast<std::size_t>(*length) : 0;
    std::size_t count = response.size();
    if (count >= capacity) {
        count = capacity;
        if (result == 0)
            result = QV_SCPI_SYSTEM_ERROR;
    }
    if (reply != nullptr) {
        std::memcpy(reply, response.data(), count);
        reply[count] = '\0';
    } else {
        count = 0;
    }
    *length = static_cast<int32_t>(count);
    return result;
}

template <typename Run>
int32_t FileCall(HQVCHANNEL channel, void *file, const char *path, const void *type, UINT message, Run &&run)
{
    uint32_t fileType = framework::kFileTypeDefault;
    if (type != nullptr)
        std::memcpy(&fileType, type, sizeof fileType);
    if (AppInstance == nullptr)
        return 5;
    TChannel *target = ChannelOrFirst(channel);
    if (AppInstance->OnOwnThread())
        return GuardEntry(
            202,
            [&] { return run(channel, file, std::string(path != nullptr ? path : ""), fileType) ? 0 : 202; },
            ReportIn(target));
    if (target == nullptr)
        return 5;
    // Served by the channel, which reports its own failures.
    return GuardEntry(
        202,
        [&] {
            auto call = NewCall(path);
            call->ChannelHandle = channel;
            call->FileHandle = file;
            call->FileType = fileType;
            if (!PostAndWait(*target, message, call, kFileWaitMs))
                return 202;
            return call->RespCode;
        },
        framework::NoReport);
}

// The body of ApIfUseFunction: on the plug-in's own thread the call runs at
// once, from any other it is posted to the channel.
int32_t UseFunction(TChannel &target, bool own, uint32_t code, void *param)
{
    if (const MeasCode *m = FindMeasCode(code)) {
        if (own)
            return target.ExecuteFunction(m->func, m->ope, false, param) ? 0 : 1;
        target.PostUseFunction(m->func, m->ope, param);
        return 0;
    }
    switch (code) {
    case 30008:
        if (own)
            target.InitSettings();
        else
            port::PostMessage(target.Handle(), framework::WM_APPIF_INITSETTINGS, 0, 0);
        return 0;
    case 30015:
    case 30016:
        if (own)
            target.StartStopLog(code == 30015);
        else
            port::PostMessage(target.Handle(), framework::WM_APPIF_STARTSTOPLOG, code == 30015 ? 1 : 0, 0);
        return 0;
    case 30017:
        target.ShowLogSettings();
        return 0;
    case 30018:
        target.ShowOpelogSettings();
        return 0;
    case 30019:
        target.WriteOpelogQuery();
        return 0;
    default:
        return 2;
    }
}

int32_t IsEnableFunction(const TChannel &target, uint32_t code)
{
    if (const MeasCode *m = FindMeasCode(code))
        return target.IsFunctionEnabled(m->func, m->ope) ? -1 : 0;
    switch (code) {
    case 30008:
        return target.AnyFunctionStarted() ? -1 : 0;
    case 30015:
    case 30016:
    case 30019:
        return -1;
    case 30017:
    case 30018:
        return target.DialogOpen() ? 0 : -1;
    default:
        return 0;
    }
}

} // namespace

#define APIF_EXPORT __attribute__((visibility("default")))

extern "C" {

APIF_EXPORT int32_t ApIfCreate(uintptr_t option)
{
    // A load of a library that stayed in the process since an earlier one:
    // its load-time block has not run for this load.
    if (AppInstance == nullptr && framework::MainBlock != nullptr)
        GuardEntry([] { framework::MainBlock(); }, ReportIn(nullptr));
    if (AppInstance == nullptr)
        return 5;
    return GuardEntry(
        1, [&] { return AppInstance->OnCreate(static_cast<uint32_t>(option)) ? 0 : 1; }, ReportIn(nullptr));
}

APIF_EXPORT int32_t ApIfExit(void)
{
    if (AppInstance == nullptr)
        return 5;
    if (!GuardEntry(
            false, [] { return AppInstance->OnExit(); }, ReportIn(nullptr)))
        return 1;
    framework::TAppBase *app = AppInstance;
    AppInstance = nullptr;
    delete app;
    GuardEntry([] { framework::RunApplicationEnd(); }, ReportIn(nullptr));
    return 0;
}

APIF_EXPORT int32_t ApIfBindModule(HWND parent, int32_t count, HQVCHANNEL *channels)
{
    if (AppInstance == nullptr)
        return 5;
    return GuardEntry(
        1,
        [&] {
            for (int32_t i = 0; channels != nullptr && i < count; ++i)
                AppInstance->AddChannel(parent, channels[i]);
            return 0;
        },
        ReportIn(nullptr));
}

APIF_EXPORT QVWINDOWINFO *ApIfGetWindowInfo(HQVCHANNEL channel)
{
    TChannel *target = ChannelOf(channel);
    if (target == nullptr)
        return nullptr;
    return GuardEntry<QVWINDOWINFO *>(
        nullptr, [target] { return target->GetWindowInfo(); }, ReportIn(target));
}

APIF_EXPORT int32_t ApIfFocusJump(uint32_t)
{
    return 0;
}

APIF_EXPORT QVAPPINFO *ApIfApplicationInfo(void)
{
    return AppInstance == nullptr ? nullptr : AppInstance->GetAppInfo();
}

APIF_EXPORT QVMODULESTATE *ApIfGetModuleState(HQVCHANNEL channel)
{
    TChannel *target = ChannelOf(channel);
    if (target == nullptr)
        return nullptr;
    return GuardEntry<QVMODULESTATE *>(
        nullptr, [target] { return target->GetStateInfo(); }, ReportIn(target));
}

APIF_EXPORT int32_t ApIfIsUsableFunction(HQVCHANNEL channel, uint32_t code)
{
    TChannel *target = ChannelOf(channel);
    if (target == nullptr)
        return 0;
    return GuardEntry(
        0,
        [&] {
            if (const MeasCode *m = FindMeasCode(code))
                return target->HasFunction(m->func, m->ope) ? -1 : 0;
            return code == 30008 || (code >= 30015 && code <= 30019) ? -1 : 0;
        },
        ReportIn(target));
}

APIF_EXPORT int32_t ApIfUseFunction(HQVCHANNEL channel, uint32_t code, void *param, uint32_t)
{
    if (AppInstance == nullptr)
        return 2;
    const bool own = AppInstance->OnOwnThread();
    TChannel *target = ChannelOf(channel);
    if (target == nullptr)
        return 2;
    // The manager takes the code as the whole answer (it calls 30008 for every
    // channel at connect); what is posted is reported by the channel, and why
    // a call on the plug-in's own thread failed goes to the process log.
    return GuardEntry(
        1, [&] { return UseFunction(*target, own, code, param); },
        [code](const std::string &reason) { LogFailedFunction(code, reason.c_str()); });
}

APIF_EXPORT int32_t ApIfIsEnableFunction(HQVCHANNEL channel, uint32_t code)
{
    TChannel *target = ChannelOf(channel);
    if (target == nullptr)
        return 0;
    return GuardEntry(
        0, [&] { return IsEnableFunction(*target, code); }, ReportIn(target));
}

APIF_EXPORT int32_t ApIfRemoteControl(HQVCHANNEL channel, const char *command, char *reply, int32_t *length)
{
    if (AppInstance == nullptr)
        return QV_SCPI_UNDEFINED_HEADER;
    TChannel *target = ChannelOrFirst(channel);
    if (target == nullptr)
        return QV_SCPI_UNDEFINED_HEADER;
    std::string response;
    int32_t result = QV_SCPI_UNDEFINED_HEADER;
    if (AppInstance->OnOwnThread()) {
        // The same answer as a call handed over: -310 with an empty reply.
        if (!target->RunEntry(
                [&] { result = target->RemoteCommand(command != nullptr ? command : "", response); })) {
            result = QV_SCPI_SYSTEM_ERROR;
            response.clear();
        }
    } else {
        // Served by the channel, which reports its own failures.
        const bool posted = GuardEntry(
            [&] {
                auto call = NewCall(command);
                if (PostAndWait(*target, framework::WM_APPIF_REMOTE, call, kRemoteWaitMs)) {
                    result = call->RespCode;
                    response = call->RespStr;
                } else {
                    result = QV_SCPI_SYSTEM_ERROR;
                }
            },
            framework::NoReport);
        if (!posted) {
            result = QV_SCPI_SYSTEM_ERROR;
            response.clear();
        }
    }
    return AnswerReply(result, response, reply, length);
}
APIF_EXPORT int32_t ApIfGetParameterCount(HQVCHANNEL)
{
    return 0;
}

APIF_EXPORT int32_t ApIfGetParameterID(HQVCHANNEL, int32_t)
{
    return 0;
}

APIF_EXPORT int32_t ApIfGetParameterInfo(HQVCHANNEL, uint32_t, QVPARAMINFO *)
{
    return 3;
}

APIF_EXPORT int32_t ApIfGetParameterValue(HQVCHANNEL, uint32_t, int32_t, void *, uint32_t *)
{
    return 3;
}

APIF_EXPORT int32_t ApIfUpdateParameterValue(HQVCHANNEL, uint32_t, int32_t, const void *, uint32_t)
{
    return 0;
}

APIF_EXPORT int32_t ApIfUpdateParameterValueList(const QVPARAMVALUE *, int32_t)
{
    return 0;
}

APIF_EXPORT int32_t ApIfSetParameterValue(HQVCHANNEL, uint32_t, int32_t, const void *, uint32_t)
{
    return 0;
}

APIF_EXPORT int32_t ApIfSetParameterValueList(const QVPARAMVALUE *, int32_t)
{
    return 0;
}

APIF_EXPORT int32_t ApIfChangeParameter(HQVCHANNEL, QVPARAMCHANGELIST *)
{
    return 0;
}

APIF_EXPORT int32_t ApIfGetFileDataTypeCount(HQVCHANNEL channel)
{
    if (AppInstance == nullptr)
        return 0;
    return GuardEntry(
        0, [&] { return AppInstance->GetFileTypeCount(channel); }, ReportIn(ChannelOf(channel)));
}

APIF_EXPORT QVFILEDATATYPEINFO *ApIfGetFileDataTypeInfo(HQVCHANNEL channel, int32_t index)
{
    if (AppInstance == nullptr)
        return nullptr;
    return GuardEntry<QVFILEDATATYPEINFO *>(
        nullptr, [&] { return AppInstance->GetFileTypeInfo(channel, index); }, ReportIn(ChannelOf(channel)));
}

APIF_EXPORT int32_t ApIfFileSave(HQVCHANNEL channel, void *file, const char *path, QVFILEDATATYPEINFO *type)
{
    return FileCall(channel, file, path, type, framework::WM_APPIF_FILESAVE,
                    [](HQVCHANNEL c, void *f, const std::string &p, uint32_t t) {
                        return AppInstance->DoSave(c, f, p, t);
                    });
}

APIF_EXPORT int32_t ApIfFileOpen(HQVCHANNEL channel, void *file, const char *path, QVFILEDATATYPEINFO *type)
{
    return FileCall(channel, file, path, type, framework::WM_APPIF_FILEOPEN,
                    [](HQVCHANNEL c, void *f, const std::string &p, uint32_t t) {
                        return AppInstance->DoLoad(c, f, p, t);
                    });
}

APIF_EXPORT int32_t ApIfGetPrintTypeCount(HQVCHANNEL)
{
    return 0;
}

APIF_EXPORT int32_t ApIfGetPrintTypeInfo(HQVCHANNEL, int32_t)
{
    return 0;
}

APIF_EXPORT int32_t ApIfPrint(HQVCHANNEL, int32_t, void *)
{
    return 0;
}

APIF_EXPORT void ApIfNotifyActiveState(HQVCHANNEL channel, int32_t active)
{
    if (TChannel *target = ChannelOf(channel))
        target->RunEntry([&] { target->SetActive(active != 0); });
}

APIF_EXPORT int32_t ApIfPreTranslateMessage(MSG *message)
{
    if (AppInstance == nullptr || message == nullptr)
        return 0;
    return GuardEntry(
        0, [&] { return AppInstance->PreTranslateMessage(*message) ? -1 : 0; }, ReportIn(nullptr));
}

APIF_EXPORT void ApIfNotifyCompositionChange(void *, void *) {}

APIF_EXPORT void ApIfNotifyStartupFinished(HQVCHANNEL)
{
    if (AppInstance != nullptr)
        GuardEntry([] { AppInstance->OnStartupFinished(); }, ReportIn(nullptr));
}

APIF_EXPORT int32_t ApIfGetModuleCurrentTime(HQVCHANNEL channel, QVTIMEINFO *time)
{
    TChannel *target = ChannelOf(channel);
    if (target == nullptr || time == nullptr)
        return 5;
    return GuardEntry(
        5, [&] { return target->GetModuleTime(*time) ? 0 : 5; }, ReportIn(target));
}

} // extern "C"
