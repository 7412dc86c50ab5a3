// The Lua module riravodu: a table of functions for examining and driving a
// CFP transceiver through the script's own access functions.
#include "ScriptMdioAccess.h"

#include "CtrlDialog.h"
#include "FawsDialog.h"
#include "luamodule/LuaNumber.h"
#include "luamodule/Module.h"
#include "luamodule/QtHost.h"
#include "port/msgbox.h"

#include <lua.hpp>

#include <exception>
#include <memory>
#include <new>
#include <string>

namespace tobrel
{
namespace
{

constexpr size_t kNvr1Limit = 8192;
constexpr size_t kTextLimit = 5000;
// The result of every function called before Open.
constexpr int kNotOpen = 1;
// Entry of MOD_ABS in the alarm pin record.
constexpr size_t kModAbsEntry = 5;

// One set for the whole process, made by Open, freed when the module is
// unloaded: the dialogs first, then the model.
struct ModuleState {
    lua_State *current = nullptr;
    std::unique_ptr<cfp::FawsRecord> faws;
    std::unique_ptr<cfp::FawsLaneTexts> laneTexts;
    std::unique_ptr<cfp::CfpModule> module;
    std::unique_ptr<CtrlDialog> ctrlDialog;
    std::unique_ptr<FawsDialog> fawsDialog;

    ~ModuleState()
    {
        // Widgets outlive no application: when the program's application is
        // already gone at unload, the dialogs are left to the process's end.
        if (!luamodule::HasQtApplication()) {
            (void)ctrlDialog.release();
            (void)fawsDialog.release();
        }
        ctrlDialog.reset();
        fawsDialog.reset();
        luamodule::ReleaseQtApplication();
        module.reset();
    }
};

ModuleState &State()
{
    static ModuleState state;
    return state;
}

// The module, with the calling state made the one the callbacks run on;
// null before Open.
cfp::CfpModule *Enter(lua_State *L)
{
    ModuleState &state = State();
    if (!state.module)
        return nullptr;
    state.current = L;
    return state.module.get();
}

int PushStatus(lua_State *L, int32_t status)
{
    lua_pushnumber(L, status);
    return 1;
}

// A text result cut to limit - 1 characters (status 1) when it doesn't fit.
int PushText(lua_State *L, const std::string &text, size_t limit)
{
    const bool cut = text.size() + 1 > limit;
    lua_pushlstring(L, text.data(), cut ? limit - 1 : text.size());
    lua_pushnumber(L, cut ? 1 : 0);
    return 2;
}

int PushNoText(lua_State *L)
{
    lua_pushnil(L);
    lua_pushnumber(L, kNotOpen);
    return 2;
}

// The index of the topmost table among the arguments; 0 without one.
int TopmostTable(lua_State *L)
{
    for (int i = lua_gettop(L); i >= 1; --i) {
        if (lua_istable(L, i))
            return i;
    }
    return 0;
}

template <size_t N> void FillTable(lua_State *L, int table, const std::array<int32_t, N> &record)
{
    for (size_t k = 0; k < N; ++k) {
        lua_pushnumber(L, record[k]);
        lua_rawseti(L, table, static_cast<int>(k + 1));
    }
}

int Open(lua_State *L)
{
    ModuleState &state = State();
    try {
        if (!state.faws) {
            state.faws = std::make_unique<cfp::FawsRecord>();
            state.laneTexts = std::make_unique<cfp::FawsLaneTexts>();
        }
        // A second Open starts afresh: an empty cache, lane counts 10 and 10.
        state.faws->fill(0);
        *state.laneTexts = cfp::FawsLaneTexts{};
        state.module = std::make_unique<cfp::CfpModule>(std::make_unique<ScriptMdioAccess>(state.current));
    } catch (const std::bad_alloc &) {
        state.module.reset();
        return PushStatus(L, 1);
    }
    return PushStatus(L, 0);
}

int Connect(lua_State *L)
{
    cfp::CfpModule *module = Enter(L);
    if (module == nullptr)
        return PushStatus(L, kNotOpen);
    if (lua_gettop(L) == 0 || !lua_isnumber(L, -1))
        return PushStatus(L, -1);
    const int32_t port = luamodule::SaturateToInt32(lua_tonumber(L, -1));
    lua_pop(L, 1);
    int32_t status = module->Connect(port);
    if (status == 0)
        status = module->ReadNvr();
    return PushStatus(L, status);
}

int Disconnect(lua_State *L)
{
    if (cfp::CfpModule *module = Enter(L))
        module->Disconnect();
    return 0;
}

// A read that fills the topmost table argument (only on success): its status.
template <typename Read> int ReadIntoTable(lua_State *L, Read read)
{
    cfp::CfpModule *module = Enter(L);
    if (module == nullptr)
        return PushStatus(L, kNotOpen);
    const int table = TopmostTable(L);
    if (table == 0)
        return PushStatus(L, -1);
    return PushStatus(L, read(*module, table));
}

int GetCtrlPin(lua_State *L)
{
    return ReadIntoTable(L, [L](cfp::CfpModule &module, int table) {
        cfp::CtrlPinRecord record{};
        const int32_t status = module.ReadCtrlPins(record);
        if (status == 0)
            FillTable(L, table, record);
        return status;
    });
}

int GetFaws(lua_State *L)
{
    return ReadIntoTable(L, [L](cfp::CfpModule &module, int table) {
        ModuleState &state = State();
        const int32_t status = module.ReadFaws(*state.faws, *state.laneTexts);
        if (status == 0)
            FillTable(L, table, *state.faws);
        return status;
    });
}

// A lane's bit-error-ratio text as the last GetFaws left it.
int LaneText(lua_State *L, bool network)
{
    ModuleState &state = State();
    if (!state.module || lua_gettop(L) == 0 || !lua_isnumber(L, -1))
        return PushNoText(L);
    const int32_t lane = luamodule::SaturateToInt32(lua_tonumber(L, -1));
    if (lane < 0 || lane >= cfp::kMaxLanes)
        return PushNoText(L);
    const std::string &text = network ? state.laneTexts->network[lane] : state.laneTexts->host[lane];
    lua_pushlstring(L, text.data(), text.size());
    lua_pushnumber(L, 0);
    return 2;
}

int GetNwBer(lua_State *L)
{
    return LaneText(L, true);
}

int GetHostBer(lua_State *L)
{
    return LaneText(L, false);
}

// A report or log of the module as a text result.
int TextResult(lua_State *L, void (cfp::CfpModule::*build)(std::string &), size_t limit)
{
    cfp::CfpModule *module = Enter(L);
    if (module == nullptr)
        return PushNoText(L);
    std::string text;
    (module->*build)(text);
    return PushText(L, text, limit);
}

int DecodeNVR1(lua_State *L)
{
    return TextResult(L, &cfp::CfpModule::BuildNvr1Report, kNvr1Limit);
}

int DecodeNVR2(lua_State *L)
{
    return TextResult(L, &cfp::CfpModule::BuildNvr2Report, kTextLimit);
}

int GetNVR(lua_State *L)
{
    cfp::CfpModule *module = Enter(L);
    return PushStatus(L, module == nullptr ? kNotOpen : module->ReadNvr());
}

int GetLaneNum(lua_State *L)
{
    cfp::CfpModule *module = Enter(L);
    int network = cfp::kMaxLanes;
    int host = cfp::kMaxLanes;
    if (module != nullptr)
        module->GetLaneCounts(network, host);
    lua_pushnumber(L, network);
    lua_pushnumber(L, host);
    lua_pushnumber(L, module == nullptr ? kNotOpen : 0);
    return 3;
}

// Runs a dialog made on first use and kept; -1 when it can't be made.
template <typename Dialog> int RunDialog(std::unique_ptr<Dialog> &dialog, cfp::CfpModule &module)
{
    try {
        if (!luamodule::EnsureQtApplication())
            return -1;
        if (!dialog)
            dialog = std::make_unique<Dialog>();
        return dialog->Run(module);
    } catch (const std::exception &) {
        return -1;
    }
}

int ShowCtrl(lua_State *L)
{
    cfp::CfpModule *module = Enter(L);
    if (module == nullptr)
        return PushStatus(L, kNotOpen);
    return PushStatus(L, RunDialog(State().ctrlDialog, *module));
}

int ShowFaws(lua_State *L)
{
    cfp::CfpModule *module = Enter(L);
    if (module == nullptr)
        return PushStatus(L, kNotOpen);
    cfp::AlarmPinRecord pins{};
    if (module->ReadAlarmPins(pins) == 0 && pins[kModAbsEntry] == 1) {
        port::messageBox(nullptr, "    CFP Not Inserted.    ", "CFP MDIO Aanalysis",
                         MB_OK | MB_ICONEXCLAMATION);
        return PushStatus(L, 1);
    }
    return PushStatus(L, RunDialog(State().fawsDialog, *module));
}

int GetMdioLog(lua_State *L)
{
    return TextResult(L, &cfp::CfpModule::GetLog, kTextLimit);
}

int ResetBer(lua_State *L)
{
    cfp::CfpModule *module = Enter(L);
    return PushStatus(L, module == nullptr ? kNotOpen : module->ResetBitErrorCount());
}

// Every function, in the order of the table.
const luaL_Reg kFunctions[] = {
    {"Open", luamodule::Guarded<Open>},
    {"Connect", luamodule::Guarded<Connect>},
    {"Disconnect", luamodule::Guarded<Disconnect>},
    {"GetCtrlPin", luamodule::Guarded<GetCtrlPin>},
    {"GetFaws", luamodule::Guarded<GetFaws>},
    {"GetNwBer", luamodule::Guarded<GetNwBer>},
    {"GetHostBer", luamodule::Guarded<GetHostBer>},
    {"DecodeNVR1", luamodule::Guarded<DecodeNVR1>},
    {"DecodeNVR2", luamodule::Guarded<DecodeNVR2>},
    {"GetNVR", luamodule::Guarded<GetNVR>},
    {"GetLaneNum", luamodule::Guarded<GetLaneNum>},
    {"ShowCtrl", luamodule::Guarded<ShowCtrl>},
    {"ShowFaws", luamodule::Guarded<ShowFaws>},
    {"GetMdioLog", luamodule::Guarded<GetMdioLog>},
    {"ResetBer", luamodule::Guarded<ResetBer>},
    {nullptr, nullptr},
};

} // namespace
} // namespace tobrel

extern "C" __attribute__((visibility("default"))) int luaopen_riravodu(lua_State *L)
{
    return luamodule::Publish(L, "riravodu", tobrel::kFunctions, 15);
}
