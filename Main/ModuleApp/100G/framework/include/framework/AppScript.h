// The host of a channel's report script: a Lua 5.2 state with the standard
// libraries, the tables `gui`, `remote` and `win`, and the tables the report
// hand-over fills (`report`).
#pragma once

#include <cstdint>
#include <string>

struct lua_State;

namespace framework
{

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

  private:
    IScriptOwner *FOwner;
    lua_State *FLua = nullptr;
    std::string FLastError;
};

} // namespace framework
