// The access layer of the MDIO analysis module: every register and pin
// access calls the script's global of that role on the Lua state of the
// module call in progress.
#pragma once

#include "cfp/CfpModule.h"

#include <cstdint>
#include <string>

struct lua_State;

namespace tobrel
{

class ScriptMdioAccess : public cfp::MdioAccess
{
  public:
    // current: where the module keeps the state of the call in progress.
    explicit ScriptMdioAccess(lua_State *const &current) : current_(current) {}

    // Status of `connect`; -1 when it returns no number.
    int32_t Connect(int port) override;
    void Disconnect() override {}
    int32_t WriteMdio(uint16_t address, uint16_t value) override;
    int32_t ReadMdio(uint16_t address, uint16_t &value) override;
    int32_t ReadCtrl(uint32_t &word) override;
    int32_t WriteCtrl(uint32_t word) override;
    int32_t ReadAlarm(uint32_t &word) override;
    void GetLog(std::string &) override {}

  private:
    // Calls the global `name` protected with the arguments, asking for
    // `results` results (1: the status; 2: a value, then the status). A
    // string error is shown in an "Error" box; an error gives -2.
    int32_t call(const char *name, const double *args, int count, int results, int64_t *value,
                 bool statusMustBeNumber = false);
    // A two-result callback that reads a pin word.
    int32_t readWord(const char *name, uint32_t &word);

    lua_State *const &current_;
};

} // namespace tobrel
