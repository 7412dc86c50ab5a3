// The host of a channel's report script: a Lua 5.2 state with the standard
// libraries, the tables `gui`, `remote` and `win`, and the tables the report
// hand-over fills (`report`).
//
// No Lua error leaves the host: Execute and SetVar run everything that may
// raise one in protected mode and turn it into LastError. The functions the
// script calls (remote.*, win.*) never hold an object with a destructor in
// a frame a Lua error can unwind: they read their arguments and push their
// results in plain frames and do their work in a C++ part that calls no Lua
// function and catches every exception (see AppScript.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace framework
{

// The command lines of a script's remote text, the way a string list takes
// them: CR, LF and CR LF end a line; a break at the end adds no empty line.
std::vector<std::string> SplitCommandLines(std::string_view text);

// A plain Lua frame: pushes the parameters of a remote call, the arguments
// from `first` on (strings or numbers, else Lua's argument error), as the
// text appended to the last command line: a blank before the first, a
// comma before each further one.
void PushCommandSuffix(lua_State *L, int first);

// What a script may ask of the channel window that runs it.
class IScriptOwner
{
  public:
    virtual ~IScriptOwner() = default;
    // The result number and, in `response`, the reply text.
    virtual std::int32_t RemoteCommand(const std::string &command, std::string &response) = 0;
};

class TAppScript
{
  public:
    // `owner` may be null: remote.command and remote.query then fail.
    explicit TAppScript(IScriptOwner *owner);
    ~TAppScript();
    TAppScript(const TAppScript &) = delete;
    TAppScript &operator=(const TAppScript &) = delete;

    void SetVar(const std::string &package, const std::string &name, const std::string &value);
    void SetVar(const std::string &package, const std::string &name, std::int64_t value);
    // Loads and runs the script in protected mode; false with LastError set
    // on a load or run error.
    bool Execute(const std::string &path);

    const std::string &LastError() const { return FLastError; }
    void SetLastError(const std::string &text) { FLastError = text; }

    // What one call of a script function hands back to its plain Lua frame:
    // the strings to push, or the text of the error to raise. Kept in the
    // host, not on the stack, so that nothing a Lua error unwinds owns it.
    struct TCallResult {
        std::vector<std::string> Texts;
        std::string Error;
    };

  private:
    // Runs `body` (a plain C function given `data` as light user data) in
    // protected mode; false with LastError set when it raised an error.
    bool Protected(int (*body)(lua_State *), void *data);

    IScriptOwner *FOwner;
    lua_State *FLua = nullptr;
    std::string FLastError;
    TCallResult FCall;

    friend struct TAppScriptAccess;
};

} // namespace framework
