/*
 * Gives scripts the global table `remote`, which sends command lines to the manager and hands back
 * replies or a success flag. A send starts in a plain Lua frame, goes to SendWork for the C++
 * work, and from there to RunCommandList, which picks a manager call for each line. Replies and
 * error text travel back through the static g_call, the manager writes into the shared g_response,
 * and the last result code stays in LastRemoteResult. These statics have no lock, so calls must
 * not overlap.
 */
#include "RemoteCtrl.h"

#include "AppScript.h"
#include "ManagerCalls.h"

#include "framework/AppScript.h"

#include <lua.hpp>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

namespace corbane
{

int32_t LastRemoteResult = 0;

namespace
{

struct TCommonCommand {
    int Number;
    const char *Mnemonic;
};

constexpr TCommonCommand kCommonCommands[] = {
    {1, "*IDN?"}, {3, "*OPC"},  {4, "*OPC?"},  {5, "*WAI"},   {6, "*CLS"},  {7, "*ESE"},   {8, "*ESE?"},
    {9, "*ESR?"}, {10, "*SRE"}, {11, "*SRE?"}, {12, "*STB?"}, {13, "*TRG"}, {14, "*OPT?"},
};

// *CLS: the manager clears its status object and leaves the rest to the
// remote driver, answering "not served here"; inside the add-on there is no
// driver, so that answer is the clear done.
constexpr int kClearStatus = 6;
constexpr int32_t kDriverDoesTheRest = -500;

constexpr std::size_t kResponseSize = 0x10001;
char g_response[kResponseSize];

// What a remote call hands back to its plain frame.
struct TRemoteCall {
    std::vector<std::string> Responses;
    std::string Error;
};
// Static because luaL_error and a failed luaL_checkstack may leave by longjmp, which would skip
// the destructors of strings and vectors held in the Lua frame.
TRemoteCall g_call;

// Folds ASCII letters only, independent of locale, and needs equal lengths: "*idn?" matches
// "*IDN?", but "*IDN? " with a trailing space does not.
bool SameNoCase(const std::string &a, const char *b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

enum class TOutcome { Done, Failed, Error };

constexpr const char *kNoLine = "no command line for the parameters";

// The C++ part of a send: builds the lines and runs them.
TOutcome SendWork(const char *text, std::size_t textLength, const char *suffix, std::size_t suffixLength,
                  bool hasParameters, bool collect) noexcept
{
    // No exception may cross into Lua's frames, so each one becomes text in g_call.Error, which
    // SendLua raises once this function has returned.
    try {
        g_call.Responses.clear();
        g_call.Error.clear();
        std::vector<std::string> lines = framework::SplitCommandLines(std::string_view(text, textLength));
        if (hasParameters) {
            if (lines.empty()) {
                g_call.Error = kNoLine;
                return TOutcome::Error;
            }
            // The parameters belong to the last command only; lines before it are sent as written.
            lines.back().append(suffix, suffixLength);
        }
        const int32_t result = RunCommandList(lines, collect ? &g_call.Responses : nullptr);
        // RunCommandList stores a reply before it tests the result, so after a failure the last
        // entry belongs to the failed line. If the third line fails, the first two replies remain.
        if (result != 0 && !g_call.Responses.empty())
            g_call.Responses.pop_back();
        return result == 0 ? TOutcome::Done : TOutcome::Failed;
    } catch (const std::exception &e) {
        g_call.Error = e.what();
    } catch (...) {
        g_call.Error = "unknown error in a remote command";
    }
    g_call.Responses.clear();
    return TOutcome::Error;
}

void SleepWork(double seconds) noexcept
{
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0))
        return;
    // Fractions of a millisecond are dropped: 0.0015 s gives 1.5 and waits 1 ms. The cap below
    // keeps huge or infinite values out of the integer cast, where they would be undefined.
    const double ms = std::trunc(seconds * 1000.0);
    const long long wait =
        ms >= static_cast<double>(LLONG_MAX / 2) ? LLONG_MAX / 2 : static_cast<long long>(ms);
    try {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    } catch (...) {
    }
}

// --- Plain frames -----------------------------------------------------------------------

int SendLua(lua_State *L, bool query)
{
    std::size_t textLength = 0;
    const char *text = luaL_checklstring(L, 1, &textLength);
    // Must be read before the suffix is pushed, as it tells whether the script passed anything
    // after the command text.
    const int last = lua_gettop(L);
    framework::PushCommandSuffix(L, 2);
    std::size_t suffixLength = 0;
    const char *suffixText = lua_tolstring(L, -1, &suffixLength);
    const TOutcome outcome = SendWork(text, textLength, suffixText, suffixLength, last >= 2, query);
    // Only an Error outcome raises a Lua error. A command the manager refuses gives false, or for
    // a query the replies gathered before it.
    if (outcome == TOutcome::Error)
        return luaL_error(L, "%s", g_call.Error.c_str());
    if (!query) {
        lua_pushboolean(L, outcome == TOutcome::Done);
        return 1;
    }
    if (g_call.Responses.size() > static_cast<std::size_t>(INT_MAX / 2))
        return luaL_error(L, "too many replies");
    const int count = static_cast<int>(g_call.Responses.size());
    luaL_checkstack(L, count, "too many replies");
    for (int i = 0; i < count; ++i)
        lua_pushlstring(L, g_call.Responses[static_cast<std::size_t>(i)].data(),
                        g_call.Responses[static_cast<std::size_t>(i)].size());
    return count;
}

int ConnectLua(lua_State *L)
{
    // A weakly bound function that was not linked has a null address, so the test yields false
    // instead of a crash.
    lua_pushboolean(L, AmIfSetRemote != nullptr && AmIfSetRemote() != 0);
    return 1;
}

int DisconnectLua(lua_State *L)
{
    lua_pushboolean(L, AmIfSetLocal != nullptr && AmIfSetLocal() != 0);
    return 1;
}

int RawSendCommandLua(lua_State *L)
{
    return SendLua(L, false);
}

int RawSendQueryLua(lua_State *L)
{
    return SendLua(L, true);
}

int RawReceiveRespLua(lua_State *)
{
    return 0;
}

int GetErrorLua(lua_State *L)
{
    lua_pushinteger(L, LastRemoteResult);
    return 1;
}

int InThreadLua(lua_State *L)
{
    lua_pushboolean(L, InCoroutine(L));
    return 1;
}

// The last argument is the time, so wait(1, 5) uses 5. In a coroutine that value is yielded to the
// resumer and nothing sleeps here; otherwise the thread blocks, and a non-numeric value counts as
// 0.
int WaitLua(lua_State *L)
{
    const int count = lua_gettop(L);
    if (InCoroutine(L)) {
        if (count == 0)
            lua_pushinteger(L, 0);
        else
            lua_settop(L, count);
        return lua_yield(L, 1);
    }
    SleepWork(count == 0 ? 0.0 : lua_tonumber(L, count));
    return 0;
}

} // namespace

// Returns 0 for anything that is not exactly a listed mnemonic. The whole line is compared, so
// "*ESE 1" also gives 0 and goes out as an ordinary command.
int FindCommonCommand(const std::string &line)
{
    if (line.empty() || line.front() != '*')
        return 0;
    for (const TCommonCommand &c : kCommonCommands)
        if (SameNoCase(line, c.Mnemonic))
            return c.Number;
    return 0;
}

// Runs the lines in order and stops at the first non-zero result. An empty list counts as success
// and resets LastRemoteResult to 0.
int32_t RunCommandList(const std::vector<std::string> &lines, std::vector<std::string> *responses)
{
    if (responses != nullptr)
        responses->clear();
    int32_t result = 0;
    for (const std::string &line : lines) {
        // Set again for every line, because the manager call gets its address and may leave the
        // previous reply's length in it.
        DWORD length = static_cast<DWORD>(kResponseSize);
        const int number = FindCommonCommand(line);
        if (number != 0) {
            result = AmIfRequestCommonCommand != nullptr
                         ? AmIfRequestCommonCommand(static_cast<DWORD>(number), g_response, &length)
                         : QV_SCPI_SYSTEM_ERROR;
            if (number == kClearStatus && result == kDriverDoesTheRest)
                result = 0;
        } else {
            result = AmIfRemoteCommand != nullptr
                         ? AmIfRemoteCommand(line.c_str(), g_response, &length, FALSE)
                         : QV_SCPI_SYSTEM_ERROR;
        }
        // Keeps the copy below inside g_response if a larger length is reported.
        if (length > kResponseSize)
            length = static_cast<DWORD>(kResponseSize);
        if (responses != nullptr)
            responses->emplace_back(g_response, length);
        if (result != 0)
            break;
    }
    LastRemoteResult = result;
    return result;
}

void RegisterRemote(lua_State *L, void (*report)(lua_State *L, void *data), void *data)
{
    static const luaL_Reg functions[] = {
        {"connect", ConnectLua},
        {"disconnect", DisconnectLua},
        {"raw_send_command", RawSendCommandLua},
        {"raw_send_query", RawSendQueryLua},
        {"raw_receive_resp", RawReceiveRespLua},
        {"get_error", GetErrorLua},
        {"in_thread", InThreadLua},
        {"wait", WaitLua},
        {nullptr, nullptr},
    };
    RegisterGlobalTable(L, "remote", functions);
    static const char *const kWrappers[][2] = {
        {"command", "raw_send_command"}, {"query", "raw_send_query"}, {"receive", "raw_receive_resp"}};
    for (const auto &pair : kWrappers) {
        // The wrapper is Lua code so that the yield comes after the C function has returned: it
        // saves the results in a table, yields 0 when in a coroutine, and returns them on
        // resumption.
        lua_pushfstring(L,
                        "local result = {remote.%s(...);}if remote.in_thread() then coroutine.yield(0) "
                        "end;return table.unpack(result);",
                        pair[1]);
        std::size_t length = 0;
        const char *chunk = lua_tolstring(L, -1, &length);
        const int status = luaL_loadbufferx(L, chunk, length, pair[0], nullptr);
        // Drops the source text from under the compiled function or error message. This has to
        // wait until after the load, since chunk points into that string.
        lua_remove(L, -2);
        if (status == LUA_OK) {
            lua_setfield(L, -2, pair[0]);
        } else if (report != nullptr) {
            // The error message is on top of the stack here, and report has to remove it, or the
            // next lua_setfield would miss the `remote` table.
            report(L, data);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

} // namespace corbane
