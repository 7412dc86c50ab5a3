// Small plug-ins for the loader's tests, beside the full fake plug-in:
//   FAKE_VARIANT_NOPRINT  every required entry but ApIfPrint (must not load)
//   FAKE_VARIANT_WINDOWED  every required entry; each bound channel has a
//                          window (0x7000 + its position), so hiding shows
// Calls go to $ORVELIN_FAKE_PLUGIN_LOG with the variant's tag in front.
#include "FakeCallLog.h"
#include "QvApIf.h"

#include <map>
#include <string>

#if defined(FAKE_VARIANT_NOPRINT)
// The trailing space separates the tag from the entry name, as in "NoPrint ApIfExit".
#define FAKE_TAG "NoPrint "
#else
#define FAKE_TAG "Windowed "
#endif

// C linkage keeps the entry names unmangled, and default visibility exports them even when the
// library is built with hidden symbols; the loader looks them up by name.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

// Tags the line and appends it to the shared log, where its order against the other plug-ins'
// calls can be read.
void Note(const std::string &line)
{
    fakes::AppendCall("ORVELIN_FAKE_PLUGIN_LOG", FAKE_TAG + line);
}

// Built on first use and not emptied by ApIfExit. Map nodes do not move, so a pointer handed out
// by ApIfGetWindowInfo stays valid while other channels are added.
std::map<HQVCHANNEL, QVWINDOWINFO> &Windows()
{
    static std::map<HQVCHANNEL, QVWINDOWINFO> windows;
    return windows;
}

// The name "Variant" is what the manager's progress lines show for this plug-in at disconnect.
QVAPPINFO g_app{7, "Variant", "1.00", "", ""};

} // namespace

FAKE_EXPORT int32_t ApIfCreate(uintptr_t option)
{
    Note("ApIfCreate " + std::to_string(option));
    return 0;
}
FAKE_EXPORT int32_t ApIfExit(void)
{
    Note("ApIfExit");
    return 0;
}
// Logs the parent, the count and the channels in the order given, and gives each a window by
// position: two channels get 0x7000 and 0x7001. Binding a channel again replaces its record.
FAKE_EXPORT int32_t ApIfBindModule(HWND parent, int32_t count, HQVCHANNEL *channels)
{
    std::string line = "ApIfBindModule " + fakes::Hex(parent) + " " + std::to_string(count);
    for (int32_t i = 0; i < count; ++i) {
        line += " " + fakes::Hex(channels[i]);
        Windows()[channels[i]] =
            QVWINDOWINFO{reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7000 + i)), 1, "Variant", 0};
    }
    Note(line);
    return 0;
}
// Not logged, so the expected call lists of the tests hold no window query with this tag.
FAKE_EXPORT QVWINDOWINFO *ApIfGetWindowInfo(HQVCHANNEL channel)
{
    // A find instead of operator[], so that asking for an unbound channel answers null and adds no
    // record.
    auto it = Windows().find(channel);
    return it != Windows().end() ? &it->second : nullptr;
}
FAKE_EXPORT QVAPPINFO *ApIfApplicationInfo(void)
{
    return &g_app;
}
FAKE_EXPORT int32_t ApIfFocusJump(uint32_t)
{
    return 0;
}
// Null here lets the tests tell a served channel without a state from an unserved one.
FAKE_EXPORT QVMODULESTATE *ApIfGetModuleState(HQVCHANNEL)
{
    return nullptr;
}
FAKE_EXPORT int32_t ApIfIsUsableFunction(HQVCHANNEL, uint32_t)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfUseFunction(HQVCHANNEL, uint32_t, void *, uint32_t)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfIsEnableFunction(HQVCHANNEL, uint32_t)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfRemoteControl(HQVCHANNEL, const char *, char *, int32_t *)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfGetParameterCount(HQVCHANNEL)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfGetParameterID(HQVCHANNEL, int32_t)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfGetParameterInfo(HQVCHANNEL, uint32_t, void *)
{
    return 3;
}
// Answers 3 and leaves the caller's buffer untouched.
FAKE_EXPORT int32_t ApIfGetParameterValue(HQVCHANNEL, uint32_t, int32_t, void *, int32_t)
{
    return 3;
}
FAKE_EXPORT int32_t ApIfUpdateParameterValue(HQVCHANNEL, uint32_t, int32_t, const void *, int32_t)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfUpdateParameterValueList(HQVCHANNEL, const void *)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfSetParameterValue(HQVCHANNEL, uint32_t, int32_t, const void *, int32_t)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfSetParameterValueList(HQVCHANNEL, const void *)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfChangeParameter(HQVCHANNEL, uint32_t)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfGetFileDataTypeCount(HQVCHANNEL)
{
    return 0;
}
FAKE_EXPORT QVFILEDATATYPEINFO *ApIfGetFileDataTypeInfo(HQVCHANNEL, int32_t)
{
    return nullptr;
}
FAKE_EXPORT int32_t ApIfFileSave(HQVCHANNEL, void *, const char *, QVFILEDATATYPEINFO *)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfFileOpen(HQVCHANNEL, void *, const char *, QVFILEDATATYPEINFO *)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfGetPrintTypeCount(HQVCHANNEL)
{
    return 0;
}
FAKE_EXPORT int32_t ApIfGetPrintTypeInfo(HQVCHANNEL, int32_t)
{
    return 0;
}
#if !defined(FAKE_VARIANT_NOPRINT)
// Left out of one variant, so that its library opens but the lookup of a required entry fails.
FAKE_EXPORT int32_t ApIfPrint(HQVCHANNEL, int32_t, void *)
{
    return 0;
}
#endif
// Logged with the state, which shows in what order two channels gain and lose the active state.
FAKE_EXPORT void ApIfNotifyActiveState(HQVCHANNEL channel, int32_t active)
{
    Note("ApIfNotifyActiveState " + fakes::Hex(channel) + " " + std::to_string(active));
}
FAKE_EXPORT int32_t ApIfPreTranslateMessage(MSG *)
{
    return 0;
}
