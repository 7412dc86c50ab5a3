/*
 * Runs Lua scripts for the add-on and keeps their state, their buttons and the C++ side in step.
 * Load empties the window, closes the old state, opens a new one, sets it up in protected calls
 * and then runs the preload scripts and the main script. A click goes through ExecuteButton to
 * TButtonHandler::Start, which calls the function directly or starts a coroutine that Resume and
 * the timer carry on until Finish. Three things are shared: the map from states to hosts, the list
 * of running handlers, and a script depth that postpones a Load requested while Lua code is on the
 * stack.
 */
#include "AppScript.h"

#include "FormApp.h"
#include "GuiLib.h"
#include "ManagerCalls.h"
#include "RemoteCtrl.h"
#include "ScriptInfo.h"

#include <lua.hpp>

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

// Two kinds of frame keep Lua's longjmp away from C++ objects:
//   plain frames  the C functions Lua calls and the bodies run under
//                 lua_pcall: Lua API calls, pointers and numbers only;
//   C++ parts     the host's members: they enter Lua only through
//                 lua_pcall or lua_resume and catch every exception.

namespace corbane
{

namespace
{

// The hosts of the live states.
std::map<lua_State *, TAppScript *> &Hosts()
{
    // Load adds an entry as soon as its state exists and CloseState erases it before the state
    // closes, so a lookup here does not lead to a closed state.
    static std::map<lua_State *, TAppScript *> hosts;
    return hosts;
}

// The text of a value as the error report shows it.
std::string ValueText(lua_State *L, int index)
{
    // Tables, nil and other kinds give an empty text, so an error object that is a table is
    // reported with the prefix alone.
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return {};
    // A number is converted on a copy, so the stack keeps its value.
    lua_pushvalue(L, index);
    // The length is carried along because a Lua string may hold zero bytes, at which a plain C
    // string would end.
    std::size_t length = 0;
    const char *text = lua_tolstring(L, -1, &length);
    std::string result(text != nullptr ? text : "", text != nullptr ? length : 0);
    lua_pop(L, 1);
    return result;
}

// --- Plain frames -----------------------------------------------------------------------

struct TLoadData {
    // The text pointers lead into local strings of Load, which outlive the protected call that
    // reads them.
    TAppScript *Host;
    const char *ScriptDir;
    const char *UserDataDir;
    const char *ApplicationDir;
    const char *ApplicationType;
    const char *LuaPath;
    const char *NativePath;
};

// Expects the target table on top of the stack. The pushed value moves it to -2, and lua_setfield
// pops the value again, so calls can follow one another without cleaning up.
void SetStringField(lua_State *L, const char *name, const char *value)
{
    lua_pushstring(L, value);
    lua_setfield(L, -2, name);
}

// Adapts the host's error report to the callback form RegisterRemote takes; `data` is the host
// that OpenBody passes along with it.
void ReportWrapperError(lua_State *L, void *data)
{
    static_cast<TAppScript *>(data)->ReportScriptError(L, "");
}

// Runs under lua_pcall with a light userdata pointing to TLoadData as its one argument. An error
// raised in any step jumps back to Load as a status, which is why no C++ object with a destructor
// may live in this frame.
int OpenBody(lua_State *L)
{
    const TLoadData &data = *static_cast<const TLoadData *>(lua_touserdata(L, 1));
    luaL_openlibs(L);

    RegisterGui(L);
    SetStringField(L, "state", "idle");
    lua_pop(L, 1);
    RegisterRemote(L, ReportWrapperError, data.Host);

    lua_getglobal(L, "gui");
    SetStringField(L, "script_dir", data.ScriptDir);
    SetStringField(L, "user_data_dir", data.UserDataDir);
    SetStringField(L, "application_dir", data.ApplicationDir);
    SetStringField(L, "application_type", data.ApplicationType);
    lua_pop(L, 1);

    // The module path is replaced, while the native path is added after what cpath already holds:
    // "a" and "b" become "a;b". An empty or missing cpath takes the new path alone, without a
    // leading semicolon.
    lua_getglobal(L, "package");
    SetStringField(L, "path", data.LuaPath);
    lua_getfield(L, -1, "cpath");
    const char *previous = lua_tostring(L, -1);
    if (previous != nullptr && *previous != '\0')
        lua_pushfstring(L, "%s;%s", previous, data.NativePath);
    else
        lua_pushstring(L, data.NativePath);
    // The stack now holds package, the old cpath and the new one, so package is at -3. The call
    // pops the new value and leaves two to remove.
    lua_setfield(L, -3, "cpath");
    lua_pop(L, 2);
    return 0;
}

struct TRegisterData {
    TAppScript::TRegisterProc Proc;
    void *Data;
};

// Lets the registered procedure raise Lua errors freely: they end in Load's lua_pcall. Values it
// leaves on the stack are dropped, because no results are returned.
int RegisterBody(lua_State *L)
{
    const TRegisterData &data = *static_cast<const TRegisterData *>(lua_touserdata(L, 1));
    data.Proc(L, data.Data);
    return 0;
}

// Reads gui.state and writes the matching enum value through the pointer in argument 1. The early
// return leaves that value untouched, so the caller must set a default first.
int StateBody(lua_State *L)
{
    // Raw reads: a script's metatables are not run here.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushliteral(L, "gui");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1))
        return 0;
    lua_pushliteral(L, "state");
    lua_rawget(L, -2);
    const char *text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    int state = ssIdle;
    if (text != nullptr && *text != '\0') {
        // Only the first letter counts, in either case: "running" and "R" both give ssRunning.
        // Other letters, such as the "idle" set at loading, keep ssIdle.
        switch (*text) {
        case 'e':
        case 'E':
            state = ssError;
            break;
        case 'r':
        case 'R':
            state = ssRunning;
            break;
        case 's':
        case 'S':
            state = ssStop;
            break;
        default:
            break;
        }
    }
    *static_cast<int *>(lua_touserdata(L, 1)) = state;
    return 0;
}

// Pushes the button's object table through its tag; false when it is gone.
int PushButtonBody(lua_State *L)
{
    // Argument 2 is the registry reference kept as the button's tag. The outcome also goes out
    // through the pointer, since lua_pcall pads a missing result with nil and the caller asks for
    // one.
    const int tag = static_cast<int>(lua_tointeger(L, 2));
    bool *found = static_cast<bool *>(lua_touserdata(L, 1));
    *found = PushBoundObject(L, tag);
    return *found ? 1 : 0;
}

} // namespace

// --- Running handlers -----------------------------------------------------------------------

std::vector<TButtonHandler *> &RunningHandlers()
{
    static std::vector<TButtonHandler *> handlers;
    return handlers;
}

TButtonHandler *FindRunningHandler(const TScriptButton *button)
{
    for (TButtonHandler *handler : RunningHandlers())
        if (handler->Button() == button)
            return handler;
    return nullptr;
}

// --- Binding routines -----------------------------------------------------------------------

int BindObject(lua_State *L, const char *kind, void *object)
{
    // The table holds a bare pointer, so Lua neither owns nor frees the native object. luaL_ref
    // pops the copy made below, which leaves the table itself on the stack for the caller. The
    // reference keeps the table alive until UnbindObject releases it.
    lua_newtable(L);
    lua_pushlightuserdata(L, object);
    lua_setfield(L, -2, kind);
    lua_pushvalue(L, -1);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// A reference must not be used after its release: luaL_ref may hand the same number out again, and
// it would then lead to another object's table.
bool PushBoundObject(lua_State *L, int reference)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

void UnbindObject(lua_State *L, int reference, const char *kind)
{
    if (!PushBoundObject(L, reference))
        return;
    // The pointer is cleared before the reference goes, because a script may still hold the table.
    // CheckBoundObject then finds no object in it instead of a stale address.
    lua_pushnil(L);
    lua_setfield(L, -2, kind);
    lua_pop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, reference);
}

void *CheckBoundObject(lua_State *L, int index, const char *kind, const char *message)
{
    // Only a positive index is checked for being a table; with a negative one the caller must know
    // that a table is there. luaL_argerror does not return, so the code after it runs only for a
    // good argument.
    if (index > 0 && !lua_istable(L, index))
        luaL_argerror(L, index, message);
    // Raw: the kind key is the table's own, whatever its metatable does.
    lua_pushstring(L, kind);
    // The pushed key shifts relative positions by one, so -1 becomes -2. Positive indexes and
    // pseudo-indexes such as the registry do not move and are used as given.
    lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    void *object = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    const bool missing = lua_type(L, -1) != LUA_TLIGHTUSERDATA;
    lua_pop(L, 1);
    if (missing && index > 0)
        luaL_argerror(L, index, message);
    return object;
}

void SetPropertyMetatable(lua_State *L, const char *name, int (*index)(lua_State *),
                          int (*newIndex)(lua_State *))
{
    // luaL_newmetatable pushes the table whether it is new or not and returns 0 when the name is
    // taken. The two functions are therefore stored once per state, and a later call with other
    // functions under the same name keeps the first pair.
    if (luaL_newmetatable(L, name) != 0) {
        lua_pushcfunction(L, index);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, newIndex);
        lua_setfield(L, -2, "__newindex");
    }
    lua_setmetatable(L, -2);
}

void CallObjectMethod(lua_State *L, const char *name)
{
    // A missing method, or a field that is no function, is passed over silently. In both cases the
    // object table stays on top of the stack, as the caller left it.
    lua_getfield(L, -1, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushvalue(L, -2);
    lua_call(L, 1, 0);
}

void RegisterGlobalTable(lua_State *L, const char *name, const luaL_Reg *functions)
{
    lua_newtable(L);
    luaL_setfuncs(L, functions, 0);
    // lua_setglobal pops what it stores, so a copy is given to it and the original remains for the
    // caller to extend.
    lua_pushvalue(L, -1);
    lua_setglobal(L, name);
}

bool InCoroutine(lua_State *L)
{
    const bool main = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    return !main;
}

lua_State *NewAnchoredThread(lua_State *L)
{
    // Lua may collect a coroutine that nothing refers to, even while C++ holds its pointer.
    // Storing it in the globals as both key and value keeps it alive until ReleaseThread; the raw
    // write avoids a metatable on the globals. The thread is popped here too, so only the anchor
    // holds it.
    lua_State *thread = lua_newthread(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushvalue(L, -2);
    lua_pushvalue(L, -1);
    lua_rawset(L, -3);
    lua_pop(L, 2);
    return thread;
}

void ReleaseThread(lua_State *L, lua_State *thread)
{
    // Three slots are needed on L: the globals, the thread as key, and nil as value. Once the
    // entry is gone the coroutine can be collected, so callers drop their pointer right after this
    // call.
    if (L == nullptr || thread == nullptr || !lua_checkstack(L, 3))
        return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    // The thread is pushed through its own stack, which always has room
    // for one value.
    lua_pushthread(thread);
    lua_xmove(thread, L, 1);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// --- The button handler ---------------------------------------------------------------------

TButtonHandler::TButtonHandler(TScriptButton *button) : FButton(button)
{
    // One shot for each wait: the timer is armed again only if the coroutine yields with a further
    // delay.
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { TimerTick(); });
}

TButtonHandler::~TButtonHandler()
{
    FTimer.stop();
    // A handler freed in the middle of a run must leave the list, or FindRunningHandler would read
    // a dead pointer.
    auto &running = RunningHandlers();
    running.erase(std::remove(running.begin(), running.end(), this), running.end());
}

// Fetches the button's table in a protected call and reads its `threaded` and `func` fields. A
// plain function runs to its end inside this call; a threaded one is moved to a new coroutine and
// may still be running when this returns.
void TButtonHandler::Start(lua_State *L)
{
    if (FRunning || L == nullptr || FButton == nullptr || !lua_checkstack(L, 6))
        return;
    TAppScript *host = TAppScript::HostOf(L);
    if (host == nullptr)
        return;
    // Marks the handler as busy before any Lua code runs. The function may remove its own button,
    // and ButtonGone then leaves the freeing to the caller further up the stack.
    ++FDepth;
    const int top = lua_gettop(L);
    bool found = false;
    lua_pushcfunction(L, PushButtonBody);
    lua_pushlightuserdata(L, &found);
    lua_pushinteger(L, FButton->Tag());
    if (lua_pcall(L, 2, 1, 0) != LUA_OK || !found) {
        lua_settop(L, top);
        --FDepth;
        return;
    }
    // The object table's own fields, read raw.
    const int table = lua_gettop(L);
    lua_pushliteral(L, "threaded");
    lua_rawget(L, table);
    const bool threaded = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (threaded) {
        lua_State *thread = NewAnchoredThread(L);
        lua_pushliteral(L, "func");
        lua_rawget(L, table);
        const bool isFunction = lua_isfunction(L, -1);
        // Moves the value off the main stack to the coroutine, where lua_resume expects to find
        // the function to start.
        lua_xmove(L, thread, 1);
        lua_settop(L, top);
        FLua = L;
        FThread = thread;
        if (isFunction) {
            FRunning = true;
            FAborted = false;
            Resume();
        } else {
            // The anchor already exists although nothing will run, so Finish is needed to remove
            // it.
            Finish();
        }
    } else {
        lua_pushliteral(L, "func");
        lua_rawget(L, table);
        if (lua_isfunction(L, -1)) {
            // While the scope lives InScript is true, so a Load called by the function is queued
            // rather than closing the state under it.
            TAppScript::TScriptScope scope(*host);
            if (lua_pcall(L, 0, 0, 0) != LUA_OK)
                host->ReportScriptError(L, "");
        }
        lua_settop(L, top);
    }
    --FDepth;
}

// Resumes the coroutine until it ends, fails or asks for a wait. A yield with a delay arms the
// timer and returns to the event loop; a yield without one handles pending events and resumes
// again at once.
void TButtonHandler::Resume()
{
    TAppScript *host = TAppScript::HostOf(FLua);
    if (host == nullptr || FThread == nullptr) {
        Finish();
        return;
    }
    ++FDepth;
    for (;;) {
        int status = LUA_OK;
        {
            // The scope covers the resumption alone. Events handled further down run outside it,
            // so they do not count as Lua code on the stack.
            TAppScript::TScriptScope scope(*host);
            status = lua_resume(FThread, nullptr, 0);
        }
        if (status == LUA_YIELD) {
            double seconds = 0;
            // The first yielded value is the delay in seconds; no value, or one that is not a
            // number, means no delay. The stack is then cleared so that nothing passes into the
            // next resumption.
            if (lua_gettop(FThread) > 0 && lua_type(FThread, 1) == LUA_TNUMBER)
                seconds = lua_tonumber(FThread, 1);
            lua_settop(FThread, 0);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            // The events just handled may have aborted the run or removed the button, and Abandon
            // clears FThread. This has to be tested before the coroutine is touched again.
            if (FAborted || FDestroyed || FThread == nullptr) {
                Finish();
                break;
            }
            // Fractions of a millisecond are cut: 1.5 seconds give 1500, while 0.0005 gives 0 and
            // goes round the loop at once. Negative values do the same, and larger ones are capped
            // at INT_MAX, the most the timer's argument can hold.
            const double ms = std::trunc(seconds * 1000.0);
            if (ms > 0) {
                FTimer.start(ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms));
                break;
            }
            continue;
        }
        // A failed coroutine leaves the error value on its own stack, so it is read from there
        // before Finish lets the coroutine go.
        if (status != LUA_OK)
            host->ReportScriptError(FThread, "");
        Finish();
        break;
    }
    --FDepth;
}

void TButtonHandler::TimerTick()
{
    FTimer.stop();
    Resume();
    if (FDestroyed && FDepth == 0) {
        // Freed once the timer's signal has returned.
        TButtonHandler *self = this;
        // The timer is a member of this object, so deleting it here would destroy the sender
        // inside its own signal.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self] { delete self; }, Qt::QueuedConnection);
    }
}

void TButtonHandler::Finish()
{
    FTimer.stop();
    // Either sign marks a run, since Abandon may have cleared FThread while FRunning still stands.
    // A second call finds neither and does not notify again.
    const bool wasRunning = FRunning || FThread != nullptr;
    if (wasRunning && OnTerminate)
        OnTerminate(this);
    if (FThread != nullptr) {
        ReleaseThread(FLua, FThread);
        FThread = nullptr;
    }
    FRunning = false;
    FAborted = false;
}

void TButtonHandler::Abandon()
{
    FTimer.stop();
    // Set only if a run is in progress, it tells Resume to stop after its events. An idle handler
    // keeps its flag and can be started again.
    FDestroyed = FDestroyed || FRunning;
    if (FDepth == 0) {
        Finish();
        return;
    }
    // A run on the stack: its coroutine waits in a yield. Its anchor goes
    // now, while the state lives; the run ends at its next resumption.
    if (FThread != nullptr) {
        ReleaseThread(FLua, FThread);
        FThread = nullptr;
    }
}

bool TButtonHandler::ButtonGone()
{
    Abandon();
    // The null button tells a freed button from a merely abandoned run, where FDestroyed may be
    // set as well; ExecuteButton tests both before it deletes.
    FButton = nullptr;
    FDestroyed = true;
    return FDepth == 0;
}

// --- The host -------------------------------------------------------------------------------

TAppScript::TAppScript(TForm_App &window) : FWindow(window) {}

TAppScript::~TAppScript()
{
    CloseState();
}

// A main state is found directly in the map. For a coroutine, the main thread is read from the
// registry and compared with the known states, so handlers called inside coroutines reach the same
// host.
TAppScript *TAppScript::HostOf(lua_State *L)
{
    if (L == nullptr)
        return nullptr;
    // A coroutine shares the globals of its main state.
    auto &hosts = Hosts();
    auto it = hosts.find(L);
    if (it != hosts.end())
        return it->second;
    for (auto &entry : hosts) {
        if (!lua_checkstack(L, 2))
            return nullptr;
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
        lua_State *main = lua_tothread(L, -1);
        lua_pop(L, 1);
        if (main == entry.first)
            return entry.second;
    }
    return nullptr;
}

void TAppScript::CloseState()
{
    if (FLua == nullptr)
        return;
    // Erased first because lua_close runs the finalizers of remaining objects; by then the state
    // no longer has a host to be found.
    Hosts().erase(FLua);
    lua_close(FLua);
    FLua = nullptr;
}

bool TAppScript::Load(const std::string &path)
{
    if (InScript()) {
        // Lua code of the present state is on the stack: the state cannot
        // close under it. The load runs once that code has returned.
        FPendingPath = path;
        // Several requests from one script end in one load, and the last path wins: Load(a) then
        // Load(b) loads b. False here means postponed, not failed.
        if (!FReloadPending) {
            FReloadPending = true;
            QMetaObject::invokeMethod(
                &FWindow,
                [this] {
                    // Reset before the call, so that a Load which still meets running Lua code can
                    // queue itself again.
                    FReloadPending = false;
                    Load(FPendingPath);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    // The window is emptied while the old state is still open, since releasing a handler's
    // coroutine needs that state.
    FWindow.RemoveAllButtons();
    FWindow.RemoveAllTabs();
    RunningHandlers().clear();
    CloseState();
    FLua = luaL_newstate();
    if (FLua == nullptr)
        return false;
    // Entered before any script code runs, so that functions called during loading can already
    // find their host.
    Hosts()[FLua] = this;

    std::string scriptDir;
    // A path that cannot be converted leaves the folder empty and the load goes on.
    try {
        scriptDir = std::filesystem::path(path).parent_path().string();
    } catch (...) {
    }
    while (scriptDir.size() > 1 && scriptDir.back() == '/')
        scriptDir.pop_back();
    const std::string userData = GetUserDataDir();
    const std::string applicationDir = GetApplicationDir();
    const std::string applicationType = GetApplicationType();
    const std::string luaPath = ScriptLuaPath(scriptDir);
    const std::string nativePath = ScriptNativePath(scriptDir);
    TLoadData data{this,
                   scriptDir.c_str(),
                   userData.c_str(),
                   applicationDir.c_str(),
                   applicationType.c_str(),
                   luaPath.c_str(),
                   nativePath.c_str()};
    {
        TScriptScope scope(*this);
        lua_pushcfunction(FLua, OpenBody);
        lua_pushlightuserdata(FLua, &data);
        // Without the libraries and tables no script can run, so this failure ends the load. A
        // failing register procedure below is only reported and the scripts still run.
        if (lua_pcall(FLua, 1, 0, 0) != LUA_OK) {
            ReportScriptError(FLua, "Error on loading script: ");
            return false;
        }
        if (FRegisterProc != nullptr) {
            TRegisterData reg{FRegisterProc, FRegisterData};
            lua_pushcfunction(FLua, RegisterBody);
            lua_pushlightuserdata(FLua, &reg);
            if (lua_pcall(FLua, 1, 0, 0) != LUA_OK)
                ReportScriptError(FLua, "");
        }
    }

    std::vector<std::string> preload;
    GetPreloadScripts(preload);
    // A preload file that does not exist is skipped, but one that exists and fails stops the load
    // before the main script.
    for (const std::string &script : preload) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(script, ec) && !RunFile(script))
            return false;
    }
    return RunFile(path);
}

bool TAppScript::RunFile(const std::string &path)
{
    if (FLua == nullptr)
        return false;
    TScriptScope scope(*this);
    // Loading and running both leave their error value on top of the stack, so one report serves
    // either failure.
    if (luaL_loadfilex(FLua, path.c_str(), nullptr) != LUA_OK || lua_pcall(FLua, 0, 0, 0) != LUA_OK) {
        ReportScriptError(FLua, "Error on loading script: ");
        return false;
    }
    return true;
}

void TAppScript::ExecuteButton(TButtonHandler *handler)
{
    if (handler == nullptr)
        return;
    // Listed before the start, so that the button's own code can already find its handler. The
    // search keeps a second click during a run from listing it twice.
    auto &running = RunningHandlers();
    if (std::find(running.begin(), running.end(), handler) == running.end())
        running.push_back(handler);
    handler->OnTerminate = [](TButtonHandler *h) {
        auto &list = RunningHandlers();
        list.erase(std::remove(list.begin(), list.end(), h), list.end());
    };
    handler->Start(FLua);
    // A direct run is over by now, or nothing was started. A threaded run waiting for its timer
    // stays listed until OnTerminate takes it out.
    if (!handler->Running()) {
        auto &list = RunningHandlers();
        list.erase(std::remove(list.begin(), list.end(), handler), list.end());
    }
    // Completes a ButtonGone that came while Start was on the stack and could not free the handler
    // then.
    if (handler->Destroyed() && !handler->Busy() && handler->Button() == nullptr)
        delete handler;
}

TScriptState TAppScript::State() const
{
    if (FLua == nullptr || !lua_checkstack(FLua, 3))
        return ssIdle;
    int state = ssIdle;
    const int top = lua_gettop(FLua);
    lua_pushcfunction(FLua, StateBody);
    lua_pushlightuserdata(FLua, &state);
    if (lua_pcall(FLua, 1, 0, 0) != LUA_OK)
        state = ssIdle;
    // Also drops the error value a failed call leaves behind, so asking for the state does not
    // change the stack.
    lua_settop(FLua, top);
    return static_cast<TScriptState>(state);
}

void TAppScript::ReportScriptError(lua_State *L, const std::string &prefix)
{
    if (L == nullptr || lua_gettop(L) == 0)
        return;
    std::string message;
    try {
        message = prefix + ValueText(L, -1);
    } catch (...) {
        message = prefix;
    }
    // Popped before the window is involved, so the stack is balanced even if showing the message
    // throws. Exceptions end here because this is also reached through the callback given to
    // RegisterRemote.
    lua_pop(L, 1);
    if (AmIfSetLocal != nullptr)
        AmIfSetLocal();
    try {
        FWindow.ShowMessage(message, 48);
    } catch (...) {
    }
}

} // namespace corbane
