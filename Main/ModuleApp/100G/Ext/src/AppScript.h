// The add-on's script host: one Lua 5.2 state per loaded script, the global
// tables `gui` and `remote`, the folder values and module search paths, the
// preload and main scripts, the error report, and the button handlers that
// run a button's function directly or as a coroutine resumed from the
// button's one-shot timer. The routines that bind script objects to native
// ones are shared by the script interface.
//
// Lua raises errors with longjmp. As in the framework's report host, the
// functions Lua calls and the bodies run under lua_pcall hold only pointers
// and numbers; C++ work is done in parts that catch everything and hand a
// result back. No Lua error and no exception leaves the host.
#pragma once

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

struct lua_State;
struct luaL_Reg;

namespace corbane
{

class TForm_App;
class TScriptButton;
class TButtonHandler;

enum TScriptState { ssIdle, ssStop, ssRunning, ssError };

// The handlers of the threaded runs in progress (not owning).
std::vector<TButtonHandler *> &RunningHandlers();
// The first handler in RunningHandlers whose button is `button`, or null.
TButtonHandler *FindRunningHandler(const TScriptButton *button);

class TButtonHandler
{
  public:
    explicit TButtonHandler(TScriptButton *button);
    ~TButtonHandler();
    TButtonHandler(const TButtonHandler &) = delete;
    TButtonHandler &operator=(const TButtonHandler &) = delete;

    TScriptButton *Button() const { return FButton; }
    bool Aborted() const { return FAborted; }
    void SetAborted(bool value) { FAborted = value; }
    bool Running() const { return FRunning; }
    bool Destroyed() const { return FDestroyed; }
    // A call of Start or a resumption is on the stack.
    bool Busy() const { return FDepth > 0; }
    std::function<void(TButtonHandler *)> OnTerminate;
    const QTimer &Timer() const { return FTimer; }

    // Runs the button's function: nothing while a threaded run is in
    // progress or when the button's object table is gone.
    void Start(lua_State *L);

    // The button is removed: the timer stops at once and a run waiting on it
    // ends here without another resumption; a run on the stack ends at its
    // next resumption. The Lua state may close right after this.
    void Abandon();
    // The button is freed. True when the handler can be freed with it;
    // false when a call on the stack frees it once it unwinds.
    bool ButtonGone();

  private:
    void Resume();
    void TimerTick();
    void Finish();

    TScriptButton *FButton;
    lua_State *FLua = nullptr;    // the main state of the run
    lua_State *FThread = nullptr; // the coroutine of a threaded run
    QTimer FTimer;
    bool FAborted = false;
    bool FRunning = false;
    bool FDestroyed = false;
    int FDepth = 0;
};

class TAppScript
{
  public:
    explicit TAppScript(TForm_App &window);
    ~TAppScript();
    TAppScript(const TAppScript &) = delete;
    TAppScript &operator=(const TAppScript &) = delete;

    // Loads and runs the script at `path` in a new state; false when the
    // preload or the main script failed (the error was shown).
    bool Load(const std::string &path);
    // The click of a script button.
    void ExecuteButton(TButtonHandler *handler);
    TScriptState State() const;

    lua_State *Lua() const { return FLua; }
    TForm_App &Window() const { return FWindow; }

    // Called in protected mode after `gui` and `remote` are registered, with
    // the new state: where the later tables of the script interface plug in.
    using TRegisterProc = void (*)(lua_State *L, void *data);
    void SetRegisterProc(TRegisterProc proc, void *data)
    {
        FRegisterProc = proc;
        FRegisterData = data;
    }

    // Reports the value on top of the stack (prefix + its text) after going
    // back to local operation, and pops it; nothing on an empty stack.
    void ReportScriptError(lua_State *L, const std::string &prefix);

    // Lua code of this host runs (a load, a direct run or a resumption).
    bool InScript() const { return FScriptDepth > 0; }
    struct TScriptScope {
        explicit TScriptScope(TAppScript &host) : Host(host) { ++Host.FScriptDepth; }
        ~TScriptScope() { --Host.FScriptDepth; }
        TAppScript &Host;
    };

    // The host of a state made by Load (null for any other).
    static TAppScript *HostOf(lua_State *L);

  private:
    void CloseState();
    bool RunFile(const std::string &path);

    TForm_App &FWindow;
    lua_State *FLua = nullptr;
    TRegisterProc FRegisterProc = nullptr;
    void *FRegisterData = nullptr;
    int FScriptDepth = 0;
    bool FReloadPending = false;
    std::string FPendingPath;
};

// --- Binding routines ----------------------------------------------------------------------

// Pushes a new object table holding the native object under the kind and
// returns its registry reference.
int BindObject(lua_State *L, const char *kind, void *object);
// Pushes the referenced table and answers true; pushes nothing when the
// entry is no table.
bool PushBoundObject(lua_State *L, int reference);
// Clears the table's kind key and releases the reference.
void UnbindObject(lua_State *L, int reference, const char *kind);
// The native object of the table at `index`; for a positive index an
// argument error with `message` when it is none.
void *CheckBoundObject(lua_State *L, int index, const char *kind, const char *message);
// Sets the metatable `name` (made on first use with the two functions) on
// the table on top of the stack.
void SetPropertyMetatable(lua_State *L, const char *name, int (*index)(lua_State *),
                          int (*newIndex)(lua_State *));
// Calls the function `name` of the table on top of the stack with the table
// (errors propagate).
void CallObjectMethod(lua_State *L, const char *name);
// Makes a global table of the functions and leaves it on the stack.
void RegisterGlobalTable(lua_State *L, const char *name, const luaL_Reg *functions);
// Whether the code runs in a coroutine.
bool InCoroutine(lua_State *L);
// A new coroutine, anchored in the globals table under itself.
lua_State *NewAnchoredThread(lua_State *L);
// Removes the anchor of `thread` from the globals of the main state `L`.
void ReleaseThread(lua_State *L, lua_State *thread);

} // namespace corbane
