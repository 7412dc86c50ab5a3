// A module-application plug-in for tests of the manager: it exports every
// ApIf* entry point (the optional ones unless built with
// FAKE_PLUGIN_REQUIRED_ONLY), records each call and answers from a script.
//
// ORVELIN_FAKE_PLUGIN_LOG     file the calls are appended to
// ORVELIN_FAKE_PLUGIN_SCRIPT  ini file read at each call:
//   [Answers] <entry name>=<integer result>   (default: the usual answer);
//             the function entries look first for <entry>.<channel>.<code>,
//             then <entry>.<channel>, then <entry>.<code> (channel in hex
//             as logged, "0x101");
//             Id=<application id>, ChannelCond=<condition bits of the
//             module state>, ChannelErr=<its alarm code>, ChannelState=<state
//             bits> (each also .<channel>),
//             ConsumeMessage=<message number taken>
//   [Time]    Hour, Minute, Second: the module time (default 12:34:56)
//   [Info]    Name=<application name>, Version=<text>
//   [Remote]  <unit>=<reply text of that unit>, else Reply=<reply text> of
//             ApIfRemoteControl and ApIfReqExeDem; Continue=<reply text of
//             ApIfReqExeDem in mode 2>
//   [RemoteResult] <unit> or Continue=<result> (default: [Answers] of the entry)
//   [RemotePending] <unit> or Continue=<pending value that ApIfReqExeDem reports>
//   [RemoteLength] <unit> or Continue=<reply length reported, whatever was written>
//   [RemoteBinary] <unit>=<n>: ApIfReqExeDem answers n bytes (byte i is i*7
//             modulo 256) as a binary reply
//   [Files]   Count=<file type count> (default 2)
//             Payload=<settings text> written by ApIfFileSave through the
//             file channel (default "Fake settings <channel>"); ApIfFileOpen
//             reads the file back through the channel and logs
//             "FileOpenRead <channel> <text read>"; ApIfFileSave and
//             ApIfFileOpen answer per channel as the function entries do
//   [Parameter] Value=<32-bit value read>, Enable=<enabled of the description>
//             (read when [Answers] ApIfGetParameterInfo/Value=0)
//   [Watch]   File=<ini file>, Section, Key: before a call is recorded, the
//             value of that entry is recorded as "watch <value>" when it
//             differs from the value recorded last (what the caller's
//             progress record said when it called)
#include "FakeCallLog.h"
#include "QvApIf.h"

#include "port/profile.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace
{

const char *const kLogVariable = "ORVELIN_FAKE_PLUGIN_LOG";

std::string ScriptPath()
{
    const char *p = std::getenv("ORVELIN_FAKE_PLUGIN_SCRIPT");
    return p != nullptr ? p : "";
}

int32_t Answer(const char *entry, int32_t usual)
{
    const std::string path = ScriptPath();
    if (path.empty())
        return usual;
    return port::profileInt(path, "Answers", entry, usual);
}

// The most specific answer of a per-channel entry.
int32_t ChannelAnswer(const char *entry, HQVCHANNEL channel, uint32_t code, int32_t usual)
{
    const std::string path = ScriptPath();
    if (path.empty())
        return usual;
    const std::string ch = fakes::Hex(channel);
    const std::string keys[] = {std::string(entry) + "." + ch + "." + std::to_string(code),
                                std::string(entry) + "." + ch,
                                std::string(entry) + "." + std::to_string(code)};
    for (const std::string &key : keys)
        if (!port::profileString(path, "Answers", key, "").empty())
            return port::profileInt(path, "Answers", key, usual);
    return port::profileInt(path, "Answers", entry, usual);
}

std::string Script(const char *section, const char *key, const char *usual)
{
    const std::string path = ScriptPath();
    return path.empty() ? std::string(usual) : port::profileString(path, section, key, usual);
}

int32_t Int(const char *section, const char *key, int32_t usual)
{
    const std::string path = ScriptPath();
    return path.empty() ? usual : port::profileInt(path, section, key, usual);
}

// The watched entry's value when it changed since the last call.
void NoteWatch()
{
    const std::string path = ScriptPath();
    if (path.empty())
        return;
    const std::string file = port::profileString(path, "Watch", "File", "");
    if (file.empty())
        return;
    const std::string value = port::profileString(file, port::profileString(path, "Watch", "Section", ""),
                                                  port::profileString(path, "Watch", "Key", ""), "");
    static std::mutex lock;
    static std::string last;
    std::lock_guard<std::mutex> guard(lock);
    if (value == last)
        return;
    last = value;
    fakes::AppendCall(kLogVariable, "watch " + value);
}

void Note(const std::string &line)
{
    NoteWatch();
    fakes::AppendCall(kLogVariable, line);
}

std::string Ch(HQVCHANNEL channel)
{
    return fakes::Hex(channel);
}

struct Records {
    std::mutex lock;
    std::string name, version;
    QVAPPINFO app{};
    std::map<HQVCHANNEL, QVWINDOWINFO> windows;
    std::map<HQVCHANNEL, QVMODULESTATE> states;
    QVFILEDATATYPEINFO files[2] = {
        {40002, "Module setting data", -1, 0, 0, "dat", nullptr, nullptr, -1, -1, -1},
        {40003, "Report data", 0, -1, 0, nullptr, "csv", "csv", -1, 0, -1},
    };
};

Records &R()
{
    static Records r;
    return r;
}

// The scripted answer of one remote unit (`key`: the unit, or "Continue"):
// its reply copied into the caller's room (a NUL only when it fits behind
// the text), a reply that does not fit answered -310 when the result was 0.
int32_t RemoteAnswer(const char *entry, const std::string &key, char *reply, int32_t *length)
{
    int32_t result = Answer(entry, 0);
    const std::string path = ScriptPath();
    if (!path.empty() && !key.empty())
        result = port::profileInt(path, "RemoteResult", key, result);
    if (reply != nullptr && length != nullptr && *length >= 0) {
        std::string text = Script("Remote", "Reply", "");
        if (!path.empty() && !key.empty())
            text = port::profileString(path, "Remote", key, text);
        const std::size_t room = static_cast<std::size_t>(*length);
        std::size_t n = text.size();
        if (n >= room) {
            n = room;
            if (result == 0 && !text.empty())
                result = -310;
        }
        std::memcpy(reply, text.data(), n);
        if (n < room)
            reply[n] = '\0';
        *length = static_cast<int32_t>(n);
        if (!path.empty() && !key.empty())
            *length = port::profileInt(path, "RemoteLength", key, *length);
    }
    return result;
}

std::string Payload(HQVCHANNEL channel)
{
    return Script("Files", "Payload", ("Fake settings " + Ch(channel)).c_str());
}

} // namespace

// The manager's file channel. Weak: a test program without the manager can
// still load the plug-in (the calls then fail).
extern "C" __attribute__((weak)) int32_t AmIfWriteFile(void *file, const void *buffer, uint32_t length);
extern "C" __attribute__((weak)) int32_t AmIfReadFile(void *file, void *buffer, uint32_t length);

extern "C" {

__attribute__((visibility("default"))) int32_t ApIfCreate(uintptr_t option)
{
    Note("ApIfCreate " + std::to_string(option));
    return Answer("ApIfCreate", 0);
}

__attribute__((visibility("default"))) int32_t ApIfExit(void)
{
    Note("ApIfExit");
    return Answer("ApIfExit", 0);
}

__attribute__((visibility("default"))) int32_t ApIfBindModule(HWND parent, int32_t count,
                                                              HQVCHANNEL *channels)
{
    std::string line = "ApIfBindModule " + fakes::Hex(parent) + " " + std::to_string(count);
    for (int32_t i = 0; channels != nullptr && i < count; ++i)
        line += " " + Ch(channels[i]);
    Note(line);
    const int32_t result = Answer("ApIfBindModule", 0);
    if (result == 0) {
        std::lock_guard<std::mutex> guard(R().lock);
        for (int32_t i = 0; channels != nullptr && i < count; ++i) {
            R().windows[channels[i]] = QVWINDOWINFO{nullptr, 1, "Fake channel", 0};
            R().states[channels[i]] = QVMODULESTATE{};
        }
    }
    return result;
}

__attribute__((visibility("default"))) QVWINDOWINFO *ApIfGetWindowInfo(HQVCHANNEL channel)
{
    Note("ApIfGetWindowInfo " + Ch(channel));
    std::lock_guard<std::mutex> guard(R().lock);
    auto it = R().windows.find(channel);
    return it != R().windows.end() ? &it->second : nullptr;
}

__attribute__((visibility("default"))) int32_t ApIfFocusJump(uint32_t)
{
    Note("ApIfFocusJump");
    return 0;
}

__attribute__((visibility("default"))) QVAPPINFO *ApIfApplicationInfo(void)
{
    Note("ApIfApplicationInfo");
    Records &r = R();
    std::lock_guard<std::mutex> guard(r.lock);
    r.name = Script("Info", "Name", "Fake module application");
    r.version = Script("Info", "Version", "1.00");
    r.app = QVAPPINFO{static_cast<uint32_t>(Answer("Id", 0)), r.name.c_str(), r.version.c_str(), "", ""};
    return &r.app;
}

__attribute__((visibility("default"))) QVMODULESTATE *ApIfGetModuleState(HQVCHANNEL channel)
{
    Note("ApIfGetModuleState " + Ch(channel));
    std::lock_guard<std::mutex> guard(R().lock);
    auto it = R().states.find(channel);
    if (it == R().states.end())
        return nullptr;
    it->second.wChannelCond = static_cast<uint16_t>(ChannelAnswer("ChannelCond", channel, 0, 0));
    it->second.wChannelErr = static_cast<uint16_t>(ChannelAnswer("ChannelErr", channel, 0, 0));
    it->second.byChannelState = static_cast<uint8_t>(ChannelAnswer("ChannelState", channel, 0, 0));
    return &it->second;
}

__attribute__((visibility("default"))) int32_t ApIfIsUsableFunction(HQVCHANNEL channel, uint32_t code)
{
    Note("ApIfIsUsableFunction " + Ch(channel) + " " + std::to_string(code));
    return ChannelAnswer("ApIfIsUsableFunction", channel, code, -1);
}

__attribute__((visibility("default"))) int32_t ApIfUseFunction(HQVCHANNEL channel, uint32_t code, void *param,
                                                               uint32_t value)
{
    // A stream start's parameter is its start time; the measurement
    // preparation's the 32-bit code of the function it prepares.
    std::string parameter = fakes::Hex(param);
    if (param != nullptr && code == 30009) {
        const auto *time = static_cast<const QVTIMEINFO *>(param);
        char text[32];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", time->usHr, time->usMin, time->usSec);
        parameter = text;
    } else if (param != nullptr && code == 30002) {
        parameter = "&" + std::to_string(*static_cast<const uint32_t *>(param));
    } else if (param != nullptr && code == 30064) {
        // The add-on folder to run.
        parameter = "\"" + std::string(static_cast<const char *>(param)) + "\"";
    }
    Note("ApIfUseFunction " + Ch(channel) + " " + std::to_string(code) + " " + parameter + " " +
         std::to_string(value));
    return ChannelAnswer("ApIfUseFunction", channel, code, 0);
}

__attribute__((visibility("default"))) int32_t ApIfIsEnableFunction(HQVCHANNEL channel, uint32_t code)
{
    Note("ApIfIsEnableFunction " + Ch(channel) + " " + std::to_string(code));
    return ChannelAnswer("ApIfIsEnableFunction", channel, code, -1);
}

__attribute__((visibility("default"))) int32_t ApIfRemoteControl(HQVCHANNEL channel, const char *command,
                                                                 char *reply, int32_t *length)
{
    const std::string unit = command != nullptr ? command : "";
    Note("ApIfRemoteControl " + Ch(channel) + " " + unit);
    return RemoteAnswer("ApIfRemoteControl", unit, reply, length);
}

#ifndef FAKE_PLUGIN_REQUIRED_ONLY
__attribute__((visibility("default"))) int32_t ApIfReqExeDem(HQVCHANNEL channel, int32_t mode,
                                                             const char *command, const void *,
                                                             int32_t blockLength, int32_t *responseIsBinary,
                                                             char *reply, int32_t *length, int32_t *pending)
{
    const std::string unit = command != nullptr ? command : "";
    Note("ApIfReqExeDem " + Ch(channel) + " " + std::to_string(mode) + " " + unit +
         (blockLength > 0 ? " +" + std::to_string(blockLength) : std::string()));
    const std::string key = mode == 2 ? std::string("Continue") : unit;
    if (responseIsBinary != nullptr)
        *responseIsBinary = 0;
    if (pending != nullptr)
        *pending = key.empty() ? 0 : Int("RemotePending", key.c_str(), 0);
    const int32_t capacity = length != nullptr ? *length : 0;
    const int32_t result = RemoteAnswer("ApIfReqExeDem", key, reply, length);
    const int binary = key.empty() ? 0 : Int("RemoteBinary", key.c_str(), 0);
    if (binary > 0 && reply != nullptr && length != nullptr && binary <= capacity && result == 0) {
        for (int i = 0; i < binary; ++i)
            reply[i] = static_cast<char>((i * 7) & 0xFF);
        *length = binary;
        if (responseIsBinary != nullptr)
            *responseIsBinary = 1;
    }
    return result;
}
#endif

__attribute__((visibility("default"))) int32_t ApIfGetParameterCount(HQVCHANNEL channel)
{
    Note("ApIfGetParameterCount " + Ch(channel));
    return 0;
}

__attribute__((visibility("default"))) int32_t ApIfGetParameterID(HQVCHANNEL channel, int32_t index)
{
    Note("ApIfGetParameterID " + Ch(channel) + " " + std::to_string(index));
    return 0;
}

__attribute__((visibility("default"))) int32_t ApIfGetParameterInfo(HQVCHANNEL channel, uint32_t id,
                                                                    QVPARAMINFO *info)
{
    Note("ApIfGetParameterInfo " + Ch(channel) + " " + std::to_string(id));
    const int32_t result = Answer("ApIfGetParameterInfo", 3);
    if (result == 0 && info != nullptr) {
        *info = QVPARAMINFO{};
        info->dwKind = 1;
        info->dwParameterID = id;
        info->dwSize = 4;
        info->bEnable = Int("Parameter", "Enable", 1);
        info->bVisible = 1;
    }
    return result;
}

__attribute__((visibility("default"))) int32_t
ApIfGetParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index, void *value, uint32_t *size)
{
    Note("ApIfGetParameterValue " + Ch(channel) + " " + std::to_string(id) + " " + std::to_string(index));
    const int32_t result = Answer("ApIfGetParameterValue", 3);
    if (result == 0 && value != nullptr && size != nullptr && *size >= 4) {
        const int32_t v = Int("Parameter", "Value", 0);
        std::memcpy(value, &v, 4);
        *size = 4;
    }
    return result;
}

__attribute__((visibility("default"))) int32_t ApIfUpdateParameterValue(HQVCHANNEL channel, uint32_t id,
                                                                        int32_t, const void *, uint32_t size)
{
    Note("ApIfUpdateParameterValue " + Ch(channel) + " " + std::to_string(id) + " " + std::to_string(size));
    return Answer("ApIfUpdateParameterValue", 0);
}

__attribute__((visibility("default"))) int32_t ApIfUpdateParameterValueList(const QVPARAMVALUE *entries,
                                                                            int32_t count)
{
    Note("ApIfUpdateParameterValueList " + std::to_string(count) + " " +
         (entries != nullptr && count > 0 ? Ch(entries[0].hChannel) : "0"));
    return Answer("ApIfUpdateParameterValueList", 0);
}

__attribute__((visibility("default"))) int32_t ApIfSetParameterValue(HQVCHANNEL channel, uint32_t id, int32_t,
                                                                     const void *, uint32_t)
{
    Note("ApIfSetParameterValue " + Ch(channel) + " " + std::to_string(id));
    return Answer("ApIfSetParameterValue", 0);
}

__attribute__((visibility("default"))) int32_t ApIfSetParameterValueList(const QVPARAMVALUE *entries,
                                                                         int32_t count)
{
    Note("ApIfSetParameterValueList " + std::to_string(count) + " " +
         (entries != nullptr && count > 0 ? Ch(entries[0].hChannel) : "0"));
    return Answer("ApIfSetParameterValueList", 0);
}

// Logs each change record: flags, id, index and, with a value, its first
// 32-bit word.
__attribute__((visibility("default"))) int32_t ApIfChangeParameter(HQVCHANNEL channel,
                                                                   QVPARAMCHANGELIST *changes)
{
    std::string line = "ApIfChangeParameter " + Ch(channel);
    for (int32_t i = 0; changes != nullptr && changes->lpChanges != nullptr && i < changes->nCount; ++i) {
        const QVPARAMCHANGE &c = changes->lpChanges[i];
        line += " [" + std::to_string(c.dwFlags) + " " + std::to_string(c.dwParameterID) + " " +
                std::to_string(c.nIndex);
        if (c.lpValue != nullptr && c.dwSize >= 4) {
            int32_t v = 0;
            std::memcpy(&v, c.lpValue, 4);
            line += " =" + std::to_string(v);
        }
        line += "]";
    }
    Note(line);
    return ChannelAnswer("ApIfChangeParameter", channel, 0, 0);
}

__attribute__((visibility("default"))) int32_t ApIfGetFileDataTypeCount(HQVCHANNEL channel)
{
    Note("ApIfGetFileDataTypeCount " + Ch(channel));
    return Answer("ApIfGetFileDataTypeCount", 2);
}

__attribute__((visibility("default"))) QVFILEDATATYPEINFO *ApIfGetFileDataTypeInfo(HQVCHANNEL channel,
                                                                                   int32_t index)
{
    Note("ApIfGetFileDataTypeInfo " + Ch(channel) + " " + std::to_string(index));
    return index == 0 || index == 1 ? &R().files[index] : nullptr;
}

__attribute__((visibility("default"))) int32_t ApIfFileSave(HQVCHANNEL channel, void *file, const char *path,
                                                            QVFILEDATATYPEINFO *type)
{
    Note("ApIfFileSave " + Ch(channel) + " " + fakes::Hex(file) + " " + (path != nullptr ? path : "") + " " +
         std::to_string(type != nullptr ? type->dwDataTypeID : 40000));
    const int32_t answer = ChannelAnswer("ApIfFileSave", channel, 0, 0);
    if (answer != 0)
        return answer;
    if (&AmIfWriteFile == nullptr)
        return 2;
    const std::string payload = Payload(channel);
    return AmIfWriteFile(file, payload.data(), static_cast<uint32_t>(payload.size()));
}

__attribute__((visibility("default"))) int32_t ApIfFileOpen(HQVCHANNEL channel, void *file, const char *path,
                                                            QVFILEDATATYPEINFO *type)
{
    Note("ApIfFileOpen " + Ch(channel) + " " + fakes::Hex(file) + " " + (path != nullptr ? path : "") + " " +
         std::to_string(type != nullptr ? type->dwDataTypeID : 40000));
    const int32_t answer = ChannelAnswer("ApIfFileOpen", channel, 0, 0);
    if (answer != 0)
        return answer;
    if (&AmIfReadFile == nullptr)
        return 2;
    char text[256] = {};
    const int32_t read = AmIfReadFile(file, text, sizeof text - 1); // 215: the whole (shorter) file
    Note("FileOpenRead " + Ch(channel) + " " + text);
    return (read == 0 || read == 215) && text[0] != '\0' ? 0 : 2;
}

__attribute__((visibility("default"))) int32_t ApIfGetPrintTypeCount(HQVCHANNEL channel)
{
    Note("ApIfGetPrintTypeCount " + Ch(channel));
    return 0;
}

__attribute__((visibility("default"))) int32_t ApIfGetPrintTypeInfo(HQVCHANNEL channel, int32_t index)
{
    Note("ApIfGetPrintTypeInfo " + Ch(channel) + " " + std::to_string(index));
    return 0;
}

__attribute__((visibility("default"))) int32_t ApIfPrint(HQVCHANNEL channel, int32_t index, void *)
{
    Note("ApIfPrint " + Ch(channel) + " " + std::to_string(index));
    return 0;
}

__attribute__((visibility("default"))) void ApIfNotifyActiveState(HQVCHANNEL channel, int32_t active)
{
    Note("ApIfNotifyActiveState " + Ch(channel) + " " + std::to_string(active));
}

__attribute__((visibility("default"))) int32_t ApIfPreTranslateMessage(MSG *message)
{
    // Not recorded: the manager offers every message of the loop.
    return message != nullptr && message->message == static_cast<UINT>(Answer("ConsumeMessage", -1)) ? -1 : 0;
}

#ifndef FAKE_PLUGIN_REQUIRED_ONLY
__attribute__((visibility("default"))) void ApIfNotifyCompositionChange(void *, void *)
{
    Note("ApIfNotifyCompositionChange");
}

__attribute__((visibility("default"))) void ApIfNotifyStartupFinished(HQVCHANNEL channel)
{
    Note("ApIfNotifyStartupFinished " + Ch(channel));
}

__attribute__((visibility("default"))) int32_t ApIfGetModuleCurrentTime(HQVCHANNEL channel, QVTIMEINFO *time)
{
    Note("ApIfGetModuleCurrentTime " + Ch(channel));
    const int32_t result = Answer("ApIfGetModuleCurrentTime", 5);
    if (result == 0 && time != nullptr)
        *time = QVTIMEINFO{static_cast<uint16_t>(Int("Time", "Hour", 12)),
                           static_cast<uint16_t>(Int("Time", "Minute", 34)),
                           static_cast<uint16_t>(Int("Time", "Second", 56))};
    return result;
}
#endif

} // extern "C"
