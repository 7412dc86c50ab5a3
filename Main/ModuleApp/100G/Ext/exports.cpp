// The add-on application's entry points. It is no framework application:
// it drives no module and shows one window, made for the first channel the
// manager binds, whose title, buttons and tabs a Lua script builds. No
// exception leaves an entry point.
#include "FormApp.h"

#include "QvApIf.h"

#include "port/message.h"

#include <cstring>
#include <string>

namespace corbane
{
// Null until ApIfBindModule has built the window and again after ApIfExit. Entry points that need
// the window test this pointer first.
TForm_App *AddOnForm = nullptr;
}

using corbane::AddOnForm;

namespace
{

constexpr uint32_t kInitSettings = 30008;
constexpr uint32_t kChooseScript = 30064;

// Runs the body and turns any exception into the given failure value, because callers across the C
// interface cannot catch one. T follows the type of the failure value unless it is spelled out.
template <typename T, typename Body> T Guard(T failure, Body &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// Decides whether a window call can run directly or must be posted to the window's thread.
bool OnWindowThread()
{
    return AddOnForm != nullptr && port::GetCurrentThreadId() == AddOnForm->ThreadID();
}

} // namespace

#define APIF_EXPORT __attribute__((visibility("default")))

extern "C" {

APIF_EXPORT int32_t ApIfCreate(uintptr_t)
{
    return 0;
}

APIF_EXPORT int32_t ApIfExit(void)
{
    if (AddOnForm == nullptr)
        return 5;
    corbane::TForm_App *form = AddOnForm;
    form->OnExit();
    // Cleared before the delete, so an entry point called while the window is being destroyed
    // finds no window instead of a half-destroyed one.
    AddOnForm = nullptr;
    Guard(0, [form] {
        delete form;
        return 0;
    });
    return 0;
}

// Only the first channel is used, and a later call while the window exists changes nothing. If the
// constructor throws, the assignment does not happen, so the pointer stays null and another bind
// can try again; the caller gets 0 in either case.
APIF_EXPORT int32_t ApIfBindModule(HWND parent, int32_t count, HQVCHANNEL *channels)
{
    if (count == 0 || channels == nullptr || AddOnForm != nullptr)
        return 0;
    return Guard(0, [&] {
        AddOnForm = new corbane::TForm_App(parent, channels[0]);
        return 0;
    });
}

APIF_EXPORT QVWINDOWINFO *ApIfGetWindowInfo(HQVCHANNEL)
{
    return AddOnForm == nullptr ? nullptr : AddOnForm->GetWindowInfo();
}

APIF_EXPORT int32_t ApIfFocusJump(uint32_t)
{
    return 0;
}

APIF_EXPORT QVAPPINFO *ApIfApplicationInfo(void)
{
    return AddOnForm == nullptr ? nullptr : AddOnForm->GetAppInfo();
}

APIF_EXPORT QVMODULESTATE *ApIfGetModuleState(HQVCHANNEL)
{
    if (AddOnForm == nullptr)
        return nullptr;
    // The type is written out because a bare nullptr would make T std::nullptr_t, which cannot
    // carry the pointer.
    return Guard<QVMODULESTATE *>(nullptr, [] { return AddOnForm->GetStateInfo(); });
}

// Answers -1 for the two codes that ApIfUseFunction handles, whether or not the window exists; a
// new code must be added here, in ApIfIsEnableFunction and in the switch.
APIF_EXPORT int32_t ApIfIsUsableFunction(HQVCHANNEL, uint32_t code)
{
    return code == kInitSettings || code == kChooseScript ? -1 : 0;
}

APIF_EXPORT int32_t ApIfIsEnableFunction(HQVCHANNEL, uint32_t code)
{
    return code == kInitSettings || code == kChooseScript ? -1 : 0;
}

APIF_EXPORT int32_t ApIfUseFunction(HQVCHANNEL, uint32_t code, void *param, uint32_t)
{
    if (AddOnForm == nullptr)
        return 2;
    switch (code) {
    case kInitSettings:
        // From another thread the work is only posted, so 0 then means it was queued, not that it
        // is done.
        if (OnWindowThread())
            AddOnForm->OnInitialize();
        else
            port::PostMessage(AddOnForm->Handle(), corbane::kWmAppIfInitSettings, 0, 0);
        return 0;
    case kChooseScript: {
        // The text is copied up to its first zero byte, and at most 65,536 bytes are looked at, so
        // a missing terminator cannot make the scan run on. Null gives an empty folder.
        const char *text = static_cast<const char *>(param);
        const std::string folder =
            text != nullptr ? std::string(text, strnlen(text, 0x10000)) : std::string();
        // The outcome is dropped: the caller gets 0 even when the choice fails or throws.
        Guard(false, [&] { return AddOnForm->ChooseScript(folder); });
        return 0;
    }
    default:
        return 2;
    }
}

APIF_EXPORT int32_t ApIfRemoteControl(HQVCHANNEL, const char *, char *, int32_t *)
{
    return QV_SCPI_UNDEFINED_HEADER;
}

// No parameters are offered. The count is 0, the queries for info and value answer 3, and the
// update and set calls return 0 without storing anything.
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

// File data and printing are likewise empty: the counts are 0, and save, open and print return 0
// without touching their arguments.
APIF_EXPORT int32_t ApIfGetFileDataTypeCount(HQVCHANNEL)
{
    return 0;
}

APIF_EXPORT QVFILEDATATYPEINFO *ApIfGetFileDataTypeInfo(HQVCHANNEL, int32_t)
{
    return nullptr;
}

APIF_EXPORT int32_t ApIfFileSave(HQVCHANNEL, void *, const char *, QVFILEDATATYPEINFO *)
{
    return 0;
}

APIF_EXPORT int32_t ApIfFileOpen(HQVCHANNEL, void *, const char *, QVFILEDATATYPEINFO *)
{
    return 0;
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

APIF_EXPORT void ApIfNotifyActiveState(HQVCHANNEL, int32_t active)
{
    if (AddOnForm != nullptr)
        Guard(0, [active] {
            AddOnForm->SetActive(active != 0);
            return 0;
        });
}

APIF_EXPORT int32_t ApIfPreTranslateMessage(MSG *message)
{
    if (AddOnForm == nullptr || message == nullptr)
        return 0;
    // -1 tells the caller that the window used up the message; an exception counts as not used.
    return Guard(0, [message] { return AddOnForm->PreTranslateMessage(*message) ? -1 : 0; });
}

APIF_EXPORT void ApIfNotifyCompositionChange(void *, void *) {}

APIF_EXPORT void ApIfNotifyStartupFinished(HQVCHANNEL)
{
    if (AddOnForm == nullptr)
        return;
    // Called on another thread, this returns at once and the window handles the posted message
    // later on its own thread.
    if (!OnWindowThread()) {
        port::PostMessage(AddOnForm->Handle(), corbane::kWmAppIfStartupFinished, 0, 0);
        return;
    }
    Guard(0, [] {
        AddOnForm->OnStartupFinished();
        return 0;
    });
}

} // extern "C"
