/*
 * Runs the remote commands that concern the manager as a whole: target choice, terminator, clock,
 * file store and recall, starts and stops, and the restart with a new set of applications. The
 * base class finds the command through kCommands and kKeywords and calls ExecuteCommand, which
 * splits the parameters and dispatches to a member or, for plain actions, to one manager command
 * through RunCommand. Members reach the program through the owner's host, and many act on the
 * owner's current target, which UnitId can change for later commands. SystemConfig passes its text
 * on in a static buffer that the owner's busy flag protects.
 */
#include "CQvRmCommonRemote.h"

#include "CQvApAppModuleMng.h"
#include "CQvRmRemoteMng.h"
#include "CQvSeparateString.h"
#include "QvFileCodes.h"

#include "port/crt.h"
#include "port/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace
{

// Form masks for the table below: Q | S accepts both a query and a setting, and 0 means the
// command does not exist in that notation.
constexpr uint8_t Q = QVRM_FORM_QUERY;
constexpr uint8_t S = QVRM_FORM_SETTING;

// The capitals of a long form spell its short form. kCommands is written in short forms, and every
// mnemonic used there has a row here, so a new header may need a new row too. The null row must
// stay last.
constexpr QVREMOTEKEYWORD kKeywords[] = {
    {"MODule", "MOD"},    {"ID", "ID"},           {"SYSTem", "SYST"},      {"ERRor", "ERR"},
    {"HISTory", "HIST"},  {"HCLear", "HCL"},      {"CONDition", "COND"},   {"ORGanization", "ORG"},
    {"HARDware", "HARD"}, {"INFormation", "INF"}, {"TERMination", "TERM"}, {"DISPlay", "DISP"},
    {"RESult", "RES"},    {"DATE", "DATE"},       {"TIME", "TIME"},        {"MMEMory", "MMEM"},
    {"RECall", "REC"},    {"STORe", "STOR"},      {"PRINt", "PRIN"},       {"COPY", "COPY"},
    {"MEMory", "MEM"},    {"INITialize", "INIT"}, {"SOURce", "SOUR"},      {"OUTPut", "OUTP"},
    {"ASET", "ASET"},     {"SENSe", "SENS"},      {"MEASure", "MEAS"},     {"ASTRt", "ASTR"},
    {"ASTP", "ASTP"},     {"ASTate", "AST"},      {"BEEPer", "BEEP"},      {"SET", "SET"},
    {"STARt", "STAR"},    {"STOP", "STOP"},       {"STATus", "STAT"},      {"CATalog", "CAT"},
    {"LOG", "LOG"},       {"UENTry", "UENT"},     {"PORT", "PORT"},        {"CFUNction", "CFUN"},
    {"LIST", "LIST"},     {"CALCulate", "CALC"},  {"COUNter", "COUN"},     {"AUNit", "AUN"},
    {"EVENt", "EVEN"},    {"EALarm", "EAL"},      {"STReam", "STR"},       {"LINk", "LIN"},
    {"CONFig", "CONF"},   {nullptr, nullptr},
};

using C = CQvRmCommonRemote;

// The two masks decide which requests are possible: the clock's time can be read in both
// notations, while its date has a SCPI query only. A row added here also needs a case in
// ExecuteCommand, which otherwise answers QVRM_UNDEFINED_HEADER. The row with id 0 must stay last.
constexpr QVREMOTECOMMANDDEF kCommands[] = {
    {C::CMD_MOD_ID, ":MOD:ID", "", Q | S, 0},
    {C::CMD_SYST_TERM, ":SYST:TERM", "TRM", Q | S, Q | S},
    {C::CMD_SYST_DATE, ":SYST:DATE", "", Q, 0},
    {C::CMD_SYST_TIME, ":SYST:TIME", "RTM", Q, Q},
    {C::CMD_MMEM_REC, ":MMEM:REC", "", S, 0},
    {C::CMD_MMEM_STOR, ":MMEM:STOR", "", S, 0},
    {C::CMD_SYST_PRIN_COPY, ":SYST:PRIN:COPY", "HCP", S, S},
    {C::CMD_MMEM_CAT, ":MMEM:CAT", "", Q, 0},
    {C::CMD_MMEM_LOG_STAR, ":MMEM:LOG:STAR", "", S, 0},
    {C::CMD_MMEM_LOG_STOP, ":MMEM:LOG:STOP", "", S, 0},
    {C::CMD_MMEM_LOG_STAT, ":MMEM:LOG:STAT", "", Q, 0},
    {C::CMD_UENT_ID, ":UENT:ID", "", Q | S, 0},
    {C::CMD_PORT_ID, ":PORT:ID", "", Q | S, 0},
    {C::CMD_UENT_LIST, ":UENT:LIST", "", Q, 0},
    {C::CMD_COUN_STAR_AUN, ":CALC:COUN:STAR:AUN", "", S, 0},
    {C::CMD_COUN_STAR_EVEN_AUN, ":CALC:COUN:STAR:EVEN:AUN", "", Q, 0},
    {C::CMD_COUN_STAT_AUN, ":CALC:COUN:STAT:AUN", "", Q, 0},
    {C::CMD_COUN_STOP_AUN, ":CALC:COUN:STOP:AUN", "", S, 0},
    {C::CMD_EAL_STAR_AUN, ":SOUR:EAL:STAR:AUN", "", S, 0},
    {C::CMD_EAL_STAR_EVEN_AUN, ":SOUR:EAL:STAR:EVEN:AUN", "", Q, 0},
    {C::CMD_EAL_STAT_AUN, ":SOUR:EAL:STAT:AUN", "", Q, 0},
    {C::CMD_EAL_STOP_AUN, ":SOUR:EAL:STOP:AUN", "", S, 0},
    {C::CMD_STR_STAR_AUN, ":SOUR:STR:STAR:AUN", "", S, 0},
    {C::CMD_STR_STAR_EVEN_AUN, ":SOUR:STR:STAR:EVEN:AUN", "", Q, 0},
    {C::CMD_STR_STAT_AUN, ":SOUR:STR:STAT:AUN", "", Q, 0},
    {C::CMD_STR_STOP_AUN, ":SOUR:STR:STOP:AUN", "", S, 0},
    {C::CMD_CALC_EAL_AUN, ":CALC:EAL:AUN", "", Q, 0},
    {C::CMD_CALC_LIN_AUN, ":CALC:LIN:AUN", "", Q, 0},
    {C::CMD_MMEM_REC_AUN, ":MMEM:REC:AUN", "", S, 0},
    {C::CMD_MMEM_STOR_AUN, ":MMEM:STOR:AUN", "", S, 0},
    {C::CMD_SYST_CONF, ":SYST:CONF", "", S, 0},
    {C::CMD_SYST_STAT, ":SYST:STAT", "", Q, 0},
    {0, "", "", 0, 0},
};

// Catalog reads this table from file extension to remote name, SystemConfig from remote name to
// application name. ALL has an extension but no application, so it can be listed yet not
// configured. NONE has no extension, so no file maps to it. Application names must stay within
// nine characters to fit the configuration text.
constexpr QVREMOTEAPPTYPE kApplications[] = {
    {"E40G", "E4", "40GbE_Fr"},
    {"E40G_N", "N4", "40GbE_No"},
    {"E100G", "E10", "100GbE_Fr"},
    {"E100G_N", "N10", "100GbE_No"},
    {"OTU4", "OT4", "OTU4_Fr"},
    {"OTU4_N", "NO4", "OTU4_No"},
    {"OTU3", "OT3", "OTU3_Fr"},
    {"OTU3_N", "NO3", "OTU3_No"},
    {"OTU4_E", "OT4_E", "OTU4_100G"},
    {"OTU4_ODU2E", "OT4_2E", "OTU48_Pr"},
    {"OTU4_ODU2E_E", "OT4_2E_E", "OTU48_10G"},
    {"OTU4_ODU0", "OT4_0", "OTU41_Pr"},
    {"OTU4_ODU0_E", "OT4_0_E", "OTU41_GBE"},
    {"ALL", "CND", ""},
    {"NONE", "", "NONE"},
};

// Manager commands the handler runs.
constexpr uint32_t kCommandScreenCopy = 20004;
constexpr uint32_t kCommandStreamStart = 20012;
constexpr uint32_t kCommandStreamStop = 20013;
constexpr uint32_t kCommandInsertionStart = 20014;
constexpr uint32_t kCommandInsertionStop = 20015;
constexpr uint32_t kCommandCounterStart = 20016;
constexpr uint32_t kCommandCounterStop = 20017;
constexpr uint32_t kCommandLogStart = 20018;
constexpr uint32_t kCommandLogStop = 20019;
constexpr uint32_t kCommandStreamStartAll = 20033;
constexpr uint32_t kCommandInsertionStartAll = 20034;
constexpr uint32_t kCommandCounterStartAll = 20035;
// Functions of the plug-ins around the opening of an all-settings file.
constexpr uint32_t kFunctionBeforeOpenAll = 30032;
constexpr uint32_t kFunctionAfterOpenAll = 30033;
// These three are asked of each plug-in before a common start; a channel whose plug-in does not
// offer the function is left out of the readiness check.
constexpr uint32_t kFunctionStreamStartAll = 30048;
constexpr uint32_t kFunctionInsertionStartAll = 30049;
constexpr uint32_t kFunctionCounterStartAll = 30050;
// Lamps asked.
constexpr uint32_t kLedLink = 5;
constexpr uint32_t kLedError = 7;
constexpr uint32_t kLedAlarm = 8;
constexpr uint32_t kLedMeasurementLog = 13;
// Limits the whole path, folder included, so the longest name a controller may give depends on
// where the documents folder lies.
constexpr std::size_t kMaxAllSettingsPath = 255;
constexpr int kSlots = 16;
constexpr int kApplicationPositions = 16;
// The delayed message that runs the restart on the user-interface thread.
constexpr UINT kSystemConfigMessage = 33074;

// The process-wide configuration text: the reference slot (at most two
// digits) and 16 names of at most nine characters, each after a blank.
char g_systemConfigText[256];

// The trailing separator is needed, because callers append the file name directly.
std::string SettingFolder()
{
    return port::documentsPath("Velmora\\Orvelin\\UserData\\Setting\\");
}

std::string ResultFolder()
{
    return port::documentsPath("Velmora\\Orvelin\\UserData\\Result\\");
}

// A null table entry matches nothing instead of being passed on to the comparison.
bool EqualNoCase(const char *a, const std::string &b)
{
    return a != nullptr && port::namesEqualNoCase(a, b);
}

bool HasText(const char *text)
{
    return text != nullptr && *text != '\0';
}

// The first unit of the composition; null when there is none.
const QVUNITINF *FirstUnit(const QVCOMPOSITEINFO *composition)
{
    if (composition == nullptr || composition->nUnitCount <= 0)
        return nullptr;
    return composition->aUnitInfo[0];
}

// Bounds each walk over the slot array whatever the count says: 20 gives 16, and -1 gives 0, so
// the loop does not run.
int SlotCount(const QVUNITINF &unit)
{
    return std::clamp(unit.nSlotCount, 0, kSlots);
}

// Parameters of a setting that names a file of the controller: a string,
// and with `withKind` the character data SETUP or RESULT. The name stays a
// plain file name inside the folder it is joined to.
int32_t FileParameters(const CQvRemotemParamSeparator &params, bool withKind, std::string *name, bool *setup)
{
    // The count is checked before anything is converted, so a missing or surplus parameter gives
    // QVRM_PARAMETER_NOT_ALLOWED and not a conversion error.
    if (params.GetCount() != (withKind ? 2 : 1))
        return QVRM_PARAMETER_NOT_ALLOWED;
    long error = 0;
    // The separator's converters return 0 on failure and leave the error code in their last
    // argument; that code is passed on unchanged.
    if (params.ToStringData(0, *name, error) == 0)
        return static_cast<int32_t>(error);
    // Without a kind parameter *setup is not written, so the caller's initial value stands.
    if (withKind) {
        std::string kind;
        if (params.ToCharacterData(1, kind, error) == 0)
            return static_cast<int32_t>(error);
        if (port::namesEqualNoCase(kind, "SETUP"))
            *setup = true;
        else if (port::namesEqualNoCase(kind, "RESULT"))
            *setup = false;
        else
            return QVRM_PARAMETER;
    }
    // A controller's name never leaves the folder (no separator, no drive,
    // not "." or "..") and is a bare name: the program adds the extension of
    // the file it writes, so a name with a "." would carry a second one
    // ("a.b" stored as "a.b.E10"). It holds no double quote, which the
    // catalogue could only give back doubled, and no control character
    // (bytes below 0x20 and DEL), which no file name of the system holds.
    const auto refused = [](char c) {
        // The cast matters where char is signed: a byte such as 0xE4 would otherwise be -28, fall
        // below 0x20 and be refused as a control character.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || std::string_view("\\/:.\"").find(c) != std::string_view::npos;
    };
    // An empty name is refused separately, since any_of finds nothing in it and the joined path
    // would be the folder itself.
    if (name->empty() || std::any_of(name->begin(), name->end(), refused))
        return QVRM_PARAMETER;
    return QVRM_OK;
}

// Exactly one decimal parameter.
int32_t OneDecimal(const CQvRemotemParamSeparator &params, long *value)
{
    // Only the count and the number format are checked here; each caller checks its own range.
    if (params.GetCount() != 1)
        return QVRM_PARAMETER_NOT_ALLOWED;
    long error = 0;
    if (params.ToDecimalNumericData(0, *value, error) == 0)
        return static_cast<int32_t>(error);
    return QVRM_OK;
}

} // namespace

// The span refers to a constant table, so callers may keep it for the life of the program.
std::span<const QVREMOTEAPPTYPE> QvRmApplicationTable()
{
    return kApplications;
}

// Returns the live buffer and not a copy: it is empty until the first accepted SystemConfig and is
// overwritten by the next one.
const char *QvRmSystemConfigText()
{
    return g_systemConfigText;
}

// ExecuteCommand uses the owner without a null check, so it must be valid and outlive this
// handler.
CQvRmCommonRemote::CQvRmCommonRemote(CQvRmRemoteMng *owner) : CQvRemote(kCommands, kKeywords), m_owner(owner)
{
}

// The first switch serves commands that have a member or a one-line answer of their own. Those
// that only trigger a manager command fall through to the second switch, which picks the number
// for RunCommand.
int32_t CQvRmCommonRemote::ExecuteCommand(HQVCHANNEL, uint32_t id, const std::string &parameters,
                                          uint32_t kindAndForm)
{
    // The kind sits in the upper four bits and the form in the lower four: 0x12 is kind 1, a
    // query, with header form 2, native.
    const bool query = ((kindAndForm >> 4) & 0x0F) == QVRM_KIND_QUERY;
    const bool native = (kindAndForm & 0x0F) == QVRM_HEADER_NATIVE;
    CQvRemotemParamSeparator params;
    params = parameters;
    // No query here takes parameters, so this one check serves them all and the members do not
    // repeat it on their query paths.
    if (query && params.GetCount() != 0)
        return QVRM_PARAMETER_NOT_ALLOWED;
    // The members call GetHost() without a null check and rely on this one, so they must be
    // reached through this method.
    IQvRmRemoteHost *host = m_owner->GetHost();
    if (host == nullptr)
        return QVRM_SYSTEM_ERROR;

    switch (id) {
    case CMD_MOD_ID:
    case CMD_PORT_ID:
        return TargetIsOne(params, query);
    case CMD_SYST_TERM:
        return Terminator(params, query);
    case CMD_SYST_DATE:
        return Date();
    case CMD_SYST_TIME:
        return Time(native);
    case CMD_MMEM_REC:
    case CMD_MMEM_STOR:
    case CMD_MMEM_REC_AUN:
    case CMD_MMEM_STOR_AUN: {
        // The four file commands share one parameter check. Only the stores take the second
        // parameter, SETUP or RESULT; for a recall `setup` keeps its initial value and is not
        // used.
        const bool store = id == CMD_MMEM_STOR || id == CMD_MMEM_STOR_AUN;
        std::string name;
        bool setup = true;
        if (const int32_t result = FileParameters(params, store, &name, &setup); result != QVRM_OK)
            return result;
        if (id == CMD_MMEM_REC)
            return RecallSetting(name);
        if (id == CMD_MMEM_STOR)
            return StoreChannelFile(name, setup);
        return id == CMD_MMEM_REC_AUN ? RecallAll(name) : StoreAll(name, setup);
    }
    case CMD_MMEM_CAT:
        return Catalog();
    case CMD_MMEM_LOG_STAT:
        AppendInteger(host->GetLEDStatus(kLedMeasurementLog) != 0 ? 1 : 0);
        return QVRM_OK;
    case CMD_UENT_ID:
        return UnitId(params, query);
    case CMD_UENT_LIST:
        return UnitList();
    case CMD_COUN_STAR_EVEN_AUN:
        // The starts test bits of byChannelState (0x40, 0x20, 0x10), while the status queries
        // below test bits of wChannelCond (0x4000, 0x2000, 0x1000). The two sets belong to
        // different fields and must not be mixed.
        return StartIfAllReady(0x40, kCommandCounterStartAll, kFunctionCounterStartAll);
    case CMD_EAL_STAR_EVEN_AUN:
        return StartIfAllReady(0x20, kCommandInsertionStartAll, kFunctionInsertionStartAll);
    case CMD_STR_STAR_EVEN_AUN:
        return StartIfAllReady(0x10, kCommandStreamStartAll, kFunctionStreamStartAll);
    case CMD_COUN_STAT_AUN:
        return AnyChannelCondition(0x4000);
    case CMD_EAL_STAT_AUN:
        return AnyChannelCondition(0x2000);
    case CMD_STR_STAT_AUN:
        return AnyChannelCondition(0x1000);
    case CMD_CALC_EAL_AUN:
        // An error outranks an alarm: with both lamps lit the answer is 1, with the alarm lamp
        // alone 2, with neither 0.
        AppendInteger(host->GetLEDStatus(kLedError) != 0 ? 1 : host->GetLEDStatus(kLedAlarm) != 0 ? 2 : 0);
        return QVRM_OK;
    case CMD_CALC_LIN_AUN:
        AppendInteger(host->GetLEDStatus(kLedLink) != 0 ? 1 : 0);
        return QVRM_OK;
    case CMD_SYST_CONF:
        return SystemConfig(params);
    case CMD_SYST_STAT:
        // The answer is the reverse of the busy flag: 1 when a new configuration can be taken, 0
        // while one is pending.
        AppendInteger(m_owner->IsSystemConfigBusy() != 0 ? 0 : 1);
        return QVRM_OK;
    default:
        break;
    }

    // The rest run one manager command each and take no parameters.
    uint32_t command = 0;
    switch (id) {
    case CMD_SYST_PRIN_COPY:
        command = kCommandScreenCopy;
        break;
    case CMD_MMEM_LOG_STAR:
        command = kCommandLogStart;
        break;
    case CMD_MMEM_LOG_STOP:
        command = kCommandLogStop;
        break;
    case CMD_COUN_STAR_AUN:
        command = kCommandCounterStart;
        break;
    case CMD_COUN_STOP_AUN:
        command = kCommandCounterStop;
        break;
    case CMD_EAL_STAR_AUN:
        command = kCommandInsertionStart;
        break;
    case CMD_EAL_STOP_AUN:
        command = kCommandInsertionStop;
        break;
    case CMD_STR_STAR_AUN:
        command = kCommandStreamStart;
        break;
    case CMD_STR_STOP_AUN:
        command = kCommandStreamStop;
        break;
    default:
        return QVRM_UNDEFINED_HEADER;
    }
    // The commands left here are all settings, which the query check above does not cover, so
    // parameters are refused before anything runs.
    if (params.GetCount() != 0)
        return QVRM_PARAMETER_NOT_ALLOWED;
    return RunCommand(command);
}

// Turns the command number into the host's handle and looks up its state before running it. A
// missing handle or state is a system error. ExecCommand reports success as 0, unlike the save
// calls further down, where 0 means failure.
int32_t CQvRmCommonRemote::RunCommand(uint32_t commandId)
{
    IQvRmRemoteHost *host = m_owner->GetHost();
    HQVCOMMAND command = host->GetCommandID(commandId);
    if (command == nullptr)
        return QVRM_SYSTEM_ERROR;
    const QVEXTENDCOMMANDSTATE *state = host->GetCommandState(command);
    if (state == nullptr)
        return QVRM_SYSTEM_ERROR;
    if (state->nEnable == 0)
        return QV_SCPI_SETTINGS_CONFLICT; // the command is disabled
    return host->ExecCommand(command) != 0 ? QVRM_SYSTEM_ERROR : QVRM_OK;
}

// Serves both :MOD:ID and :PORT:ID, for which 1 is the only number. The setting therefore selects
// nothing: it checks the value and then that a target exists. With no target, a value of 2 still
// gives QVRM_PARAMETER, because the value is checked first.
int32_t CQvRmCommonRemote::TargetIsOne(const CQvRemotemParamSeparator &params, bool query)
{
    const bool target = m_owner->GetTarget() != nullptr;
    if (query) {
        if (!target)
            return QVRM_SYSTEM_ERROR;
        AppendInteger(1);
        return QVRM_OK;
    }
    long value = 0;
    if (const int32_t result = OneDecimal(params, &value); result != QVRM_OK)
        return result;
    if (value != 1)
        return QVRM_PARAMETER;
    return target ? QVRM_OK : QVRM_SYSTEM_ERROR;
}

// The query answers from the handler's own copy, so setting and query agree only as long as the
// terminator is changed through here.
int32_t CQvRmCommonRemote::Terminator(const CQvRemotemParamSeparator &params, bool query)
{
    if (query) {
        AppendInteger(m_responseTerminator);
        return QVRM_OK;
    }
    long value = 0;
    if (const int32_t result = OneDecimal(params, &value); result != QVRM_OK)
        return result;
    if (value != 0 && value != 1)
        return QVRM_PARAMETER;
    // Reached only with 0 or 1, so a refused value leaves both this copy and the host unchanged.
    m_responseTerminator = static_cast<int32_t>(value);
    m_owner->GetHost()->SetResponseTerminator(m_responseTerminator);
    return QVRM_OK;
}

// All three items come from one reading of the clock, so they cannot straddle midnight. tm_year
// counts from 1900 and tm_mon from 0: 100 and 0 become 2000 and 1.
int32_t CQvRmCommonRemote::Date()
{
    const std::tm now = port::local_time_now();
    AppendInteger(now.tm_year + 1900);
    AppendInteger(now.tm_mon + 1);
    AppendInteger(now.tm_mday);
    return QVRM_OK;
}

// The native form returns date and time as one unquoted item with two-digit fields, year first.
// The SCPI form returns only hour, minute and second, as three integers.
int32_t CQvRmCommonRemote::Time(bool native)
{
    const std::tm now = port::local_time_now();
    if (native) {
        AppendReply(port::crt_strftime("%y,%m,%d,%H,%M,%S", now), false);
        return QVRM_OK;
    }
    AppendInteger(now.tm_hour);
    AppendInteger(now.tm_min);
    AppendInteger(now.tm_sec);
    return QVRM_OK;
}

// Asks the channel's plug-in for its file types one by one and returns the first with this id.
// Null covers a missing plug-in, a missing entry point and an unknown type alike. The record is
// the plug-in's own, so callers that need other flags change a copy.
const QVFILEDATATYPEINFO *CQvRmCommonRemote::FindFileType(HQVCHANNEL channel, uint32_t typeId) const
{
    const CQvApIfAPIIF *dll = m_owner->GetHost()->FindDll(channel);
    if (dll == nullptr || dll->ApIfGetFileDataTypeCount == nullptr || dll->ApIfGetFileDataTypeInfo == nullptr)
        return nullptr;
    const int32_t count = dll->ApIfGetFileDataTypeCount(channel);
    for (int32_t i = 0; i < count; ++i) {
        const QVFILEDATATYPEINFO *type = dll->ApIfGetFileDataTypeInfo(channel, i);
        if (type != nullptr && type->dwDataTypeID == typeId)
            return type;
    }
    return nullptr;
}

// Loads a module settings file into the target channel. The controller gives the bare name, and
// the extension comes from the plug-in's file type, so the same name leads to different files on
// different modules.
int32_t CQvRmCommonRemote::RecallSetting(const std::string &name)
{
    IQvRmRemoteHost *host = m_owner->GetHost();
    const HQVCHANNEL target = m_owner->GetTarget();
    CQvApIfAPIIF *dll = target != nullptr ? host->FindDll(target) : nullptr;
    if (dll == nullptr)
        return QVRM_SYSTEM_ERROR;

    std::string path = SettingFolder() + name;
    const QVFILEDATATYPEINFO *type = FindFileType(target, QVFL_TYPE_MODULE_SETTINGS);
    if (type == nullptr)
        return QVRM_SYSTEM_ERROR;
    if (HasText(type->lpszBinaryFileExtension))
        path += std::string(".") + type->lpszBinaryFileExtension;

    // From a successful BeginOpenFile on, the handle must reach EndFile, so no return may be
    // placed between the two.
    void *file = nullptr;
    if (host->BeginOpenFile(path.c_str(), &file) != QVFL_OK || file == nullptr)
        return QVRM_SYSTEM_ERROR;
    QVFILEDATATYPEINFO record{};
    record.bOpenEnable = 1;
    // A missing entry point becomes a result code instead of an early return, so that EndFile
    // below still runs.
    const int32_t result = dll->ApIfFileOpen != nullptr
                               ? dll->ApIfFileOpen(target, file, path.c_str(), &record)
                               : QVFL_NO_ENTRY_POINT;
    host->EndFile(file);
    return result != 0 ? QVRM_SYSTEM_ERROR : QVRM_OK;
}

// Settings are saved as a binary file under the name plus the plug-in's extension. Results go to
// the result folder as CSV if the plug-in names a CSV extension, otherwise as text, and that path
// is passed without an extension.
int32_t CQvRmCommonRemote::StoreChannelFile(const std::string &name, bool setup)
{
    IQvRmRemoteHost *host = m_owner->GetHost();
    const HQVCHANNEL target = m_owner->GetTarget();
    if (target == nullptr || host->FindDll(target) == nullptr)
        return QVRM_SYSTEM_ERROR;
    const QVFILEDATATYPEINFO *found =
        FindFileType(target, setup ? QVFL_TYPE_MODULE_SETTINGS : QVFL_TYPE_RESULT);
    if (found == nullptr)
        return QVRM_SYSTEM_ERROR;

    // Works on a copy, because the type flags must name exactly one format for this save while the
    // plug-in's record stays as it is.
    QVFILEDATATYPEINFO record = *found;
    BOOL saved = 0;
    if (setup) {
        record.bBinaryFileType = 1;
        record.bTextFileType = 0;
        record.bCSVFileType = 0;
        const std::string extension =
            HasText(record.lpszBinaryFileExtension) ? record.lpszBinaryFileExtension : "";
        std::string path = SettingFolder() + name;
        if (!extension.empty())
            path += "." + extension;
        saved = host->SaveModuleSetting(target, &record, path.c_str(), extension.c_str());
    } else {
        const bool csv = HasText(record.lpszCSVFileExtension);
        record.bBinaryFileType = 0;
        record.bCSVFileType = csv ? 1 : 0;
        record.bTextFileType = csv ? 0 : 1;
        const std::string path = ResultFolder() + name;
        saved = host->SaveResultFile(target, &record, path.c_str());
    }
    // Both save calls report success as a nonzero value.
    return saved != 0 ? QVRM_OK : QVRM_SYSTEM_ERROR;
}

// Lists the files of the setting folder whose extension belongs to a known application. The
// entries are collected first because the reply begins with their number.
int32_t CQvRmCommonRemote::Catalog()
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(SettingFolder(), error);
    if (error)
        return QVRM_OK;
    struct Entry {
        std::string title;
        // Points into the constant application table, so it stays valid without a copy.
        const char *remoteName;
    };
    std::vector<Entry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        std::error_code kindError;
        if (it->is_directory(kindError))
            continue;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') // hidden
            continue;
        // The last dot separates the extension, so "a.b.E10" is listed with the title "a.b". A
        // file without a dot has no application and is skipped.
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            continue;
        const std::string extension = name.substr(dot + 1);
        for (const QVREMOTEAPPTYPE &row : kApplications) {
            // The HasText test keeps the NONE row out: its empty extension would otherwise match a
            // file name that ends in a dot.
            if (HasText(row.extension) && EqualNoCase(row.extension, extension)) {
                entries.push_back({name.substr(0, dot), row.remoteName});
                break;
            }
        }
    }
    // Each entry is the title as a string (a quote in it doubled) and the
    // remote name: "a",E40G.
    AppendInteger(static_cast<long>(entries.size()));
    for (const Entry &entry : entries) {
        AppendReply(entry.title, true);
        AppendReply(entry.remoteName, false);
    }
    return QVRM_OK;
}

// The query gives the slot number of the target's module. The setting goes the other way, from
// slot number to slot to channel, and makes that channel the target of later commands.
int32_t CQvRmCommonRemote::UnitId(const CQvRemotemParamSeparator &params, bool query)
{
    IQvRmRemoteHost *host = m_owner->GetHost();
    if (query) {
        const HQVCHANNEL target = m_owner->GetTarget();
        const QVCHANNELINFO *channel = target != nullptr ? host->GetChannelInfo(target) : nullptr;
        const QVSLOTINFO *slot = channel != nullptr ? channel->lpSlotInfo : nullptr;
        if (slot == nullptr || slot->lpModuleInfo == nullptr)
            return QVRM_SYSTEM_ERROR;
        AppendInteger(slot->lpModuleInfo->lSlotNumber);
        return QVRM_OK;
    }
    long value = 0;
    if (const int32_t result = OneDecimal(params, &value); result != QVRM_OK)
        return result;
    if (value < 1 || value > kSlots)
        return QVRM_PARAMETER;
    const QVUNITINF *unit = FirstUnit(host->GetCompositionInfo());
    if (unit == nullptr)
        return QVRM_SYSTEM_ERROR;
    const QVSLOTINFO *found = nullptr;
    // The search compares the module's own lSlotNumber and not the array index, so the two need
    // not agree. Entries without a module are passed over, and the first match ends the loop.
    for (int i = 0; i < SlotCount(*unit) && found == nullptr; ++i) {
        const QVSLOTINFO *slot = unit->aSlotInfo[i];
        if (slot != nullptr && slot->lpModuleInfo != nullptr && slot->lpModuleInfo->lSlotNumber == value)
            found = slot;
    }
    if (found == nullptr || found->dwSlotID == 0)
        return QVRM_PARAMETER;
    const HQVCHANNEL channel = host->FindChannel(1, found->dwSlotID, 0);
    if (channel == nullptr)
        return QVRM_PARAMETER;
    // The target changes only after every check has passed, so a refused number leaves the
    // previous one selected.
    m_owner->SetTarget(channel);
    return QVRM_OK;
}

int32_t CQvRmCommonRemote::UnitList()
{
    const QVUNITINF *unit = FirstUnit(m_owner->GetHost()->GetCompositionInfo());
    if (unit == nullptr)
        return QVRM_SYSTEM_ERROR;
    long entries = 0;
    for (int i = 0; i < SlotCount(*unit); ++i)
        if (unit->aSlotInfo[i] != nullptr)
            ++entries;
    AppendInteger(entries);
    // Only a slot :UENT:ID can choose is named: one whose module has a
    // channel served by a plug-in.
    IQvRmRemoteHost *host = m_owner->GetHost();
    for (int i = 0; i < SlotCount(*unit); ++i) {
        const QVSLOTINFO *slot = unit->aSlotInfo[i];
        if (slot != nullptr && slot->lpModuleInfo != nullptr && slot->dwSlotID != 0 &&
            host->FindChannel(1, slot->dwSlotID, 0) != nullptr)
            AppendInteger(slot->lpModuleInfo->lSlotNumber);
    }
    return QVRM_OK;
}

// Starts a function on all channels with one manager command, but only if each channel that offers
// it is ready. Channels without a plug-in, the entry points, the function or a state are ignored.
// Ready, unusable, ready answers 1 and starts; ready, not ready answers 0; no usable channel also
// answers 0.
int32_t CQvRmCommonRemote::StartIfAllReady(uint8_t stateBit, uint32_t command, uint32_t function)
{
    IQvRmRemoteHost *host = m_owner->GetHost();
    CQvApAppModuleMng *modules = host->GetAppModules();
    bool ready = false;
    if (modules != nullptr) {
        const std::vector<HQVCHANNEL> channels = modules->GetChannels();
        for (HQVCHANNEL channel : channels) {
            const CQvApIfAPIIF *dll = host->FindDll(channel);
            // The entry points are tested before the call in the same condition, so this order
            // must be kept.
            if (dll == nullptr || dll->ApIfIsUsableFunction == nullptr ||
                dll->ApIfGetModuleState == nullptr || dll->ApIfIsUsableFunction(channel, function) == 0)
                continue;
            const QVMODULESTATE *state = dll->ApIfGetModuleState(channel);
            if (state == nullptr)
                continue;
            if ((state->byChannelState & stateBit) == 0) {
                AppendInteger(0); // one usable channel not ready: nothing starts
                return QVRM_OK;
            }
            ready = true;
        }
    }
    // The start comes after the loop, so nothing has been started when a later channel turns out
    // not to be ready.
    if (ready) {
        if (HQVCOMMAND handle = host->GetCommandID(command); handle != nullptr)
            host->ExecCommand(handle);
    }
    AppendInteger(ready ? 1 : 0);
    return QVRM_OK;
}

// Answers 1 as soon as one channel shows the condition. Channels that cannot report a state count
// as not showing it, and without a module manager the answer is 0.
int32_t CQvRmCommonRemote::AnyChannelCondition(uint16_t conditionBit)
{
    IQvRmRemoteHost *host = m_owner->GetHost();
    CQvApAppModuleMng *modules = host->GetAppModules();
    bool any = false;
    if (modules != nullptr) {
        const std::vector<HQVCHANNEL> channels = modules->GetChannels();
        for (HQVCHANNEL channel : channels) {
            const CQvApIfAPIIF *dll = host->FindDll(channel);
            if (dll == nullptr || dll->ApIfGetModuleState == nullptr)
                continue;
            const QVMODULESTATE *state = dll->ApIfGetModuleState(channel);
            if (state != nullptr && (state->wChannelCond & conditionBit) != 0) {
                any = true;
                break;
            }
        }
    }
    AppendInteger(any ? 1 : 0);
    return QVRM_OK;
}

int32_t CQvRmCommonRemote::RecallAll(const std::string &name)
{
    const std::string path = SettingFolder() + name;
    // Checked before the plug-ins are told of the opening, so a path that is too long has no
    // effect on them.
    if (path.size() > kMaxAllSettingsPath)
        return QVRM_PARAMETER;
    IQvRmRemoteHost *host = m_owner->GetHost();
    host->UseFunctionOnAllChannels(kFunctionBeforeOpenAll, 1);
    const int32_t result = host->OpenAllFile(path.c_str());
    // Called whether or not the opening succeeded, so that the plug-ins get the closing call for
    // every opening one.
    host->UseFunctionOnAllChannels(kFunctionAfterOpenAll, 1);
    return result != 0 ? QVRM_SYSTEM_ERROR : QVRM_OK;
}

// Settings of all channels go into one file that the host writes. Results are saved channel by
// channel, each call with the same path, so only that branch needs the module manager.
int32_t CQvRmCommonRemote::StoreAll(const std::string &name, bool setup)
{
    IQvRmRemoteHost *host = m_owner->GetHost();
    CQvApAppModuleMng *modules = host->GetAppModules();
    if (setup) {
        const std::string path = SettingFolder() + name;
        if (path.size() > kMaxAllSettingsPath)
            return QVRM_PARAMETER;
        return host->SaveAllFile(path.c_str()) != 0 ? QVRM_SYSTEM_ERROR : QVRM_OK;
    }
    if (modules == nullptr)
        return QVRM_SYSTEM_ERROR;
    const std::string path = ResultFolder() + name;
    const std::vector<HQVCHANNEL> channels = modules->GetChannels();
    for (HQVCHANNEL channel : channels) {
        // A channel without a plug-in ends the command with an error, whereas one whose plug-in
        // has no result type is skipped. Results saved for earlier channels stay on disk in either
        // case.
        if (host->FindDll(channel) == nullptr)
            return QVRM_SYSTEM_ERROR;
        const QVFILEDATATYPEINFO *found = FindFileType(channel, QVFL_TYPE_RESULT);
        if (found == nullptr)
            continue;
        QVFILEDATATYPEINFO record = *found;
        // Results saved for all channels are always text, even where StoreChannelFile would choose
        // CSV for the same channel.
        record.bBinaryFileType = 0;
        record.bTextFileType = 1;
        record.bCSVFileType = 0;
        if (host->SaveResultFile(channel, &record, path.c_str()) == 0)
            return QVRM_SYSTEM_ERROR;
    }
    return QVRM_OK;
}

// Builds the restart text, the reference slot followed by 16 application names, and queues it for
// the user-interface thread. With reference slot 1 and the single parameter E40G the text is "1
// 40GbE_Fr" followed by fifteen times " NONE". Every check comes before the busy flag is set, so a
// refused command leaves nothing pending.
int32_t CQvRmCommonRemote::SystemConfig(const CQvRemotemParamSeparator &params)
{
    const int count = params.GetCount();
    if (count < 1 || count > kApplicationPositions)
        return QVRM_PARAMETER_NOT_ALLOWED;

    // The reference slot: the first slot of the first unit with a module.
    long reference = 0;
    // Without any module the reference stays 0, which equals no position, so the check for an
    // empty reference slot cannot apply.
    if (const QVUNITINF *unit = FirstUnit(m_owner->GetHost()->GetCompositionInfo())) {
        for (int i = 0; i < SlotCount(*unit); ++i) {
            const QVSLOTINFO *slot = unit->aSlotInfo[i];
            if (slot == nullptr || slot->lpModuleInfo == nullptr)
                continue;
            reference = slot->lpModuleInfo->lSlotNumber;
            // Besides catching a bad slot number, this range keeps the reference at two digits.
            // The longest text is then 2 + 16 * 10 = 162 characters, which fits the buffer with
            // its terminating zero.
            if (reference < 0 || reference > kSlots)
                return QVRM_SYSTEM_ERROR;
            break;
        }
    }

    std::string text = std::to_string(reference);
    for (int position = 1; position <= kApplicationPositions; ++position) {
        std::string value = "NONE";
        if (position <= count) {
            std::string name;
            long error = 0;
            // Positions count from 1 and parameters from 0. Positions beyond the given parameters
            // keep NONE, so a short list leaves the remaining slots empty.
            if (params.ToCharacterData(position - 1, name, error) == 0)
                return static_cast<int32_t>(error);
            const QVREMOTEAPPTYPE *row = nullptr;
            for (const QVREMOTEAPPTYPE &candidate : kApplications)
                if (EqualNoCase(candidate.remoteName, name))
                    row = &candidate;
            if (row == nullptr || std::strcmp(row->remoteName, "ALL") == 0)
                return QVRM_PARAMETER;
            value = row->moduleAppName;
        }
        // Covers both an explicit NONE and a list that is too short: with reference slot 3, two
        // parameters are refused when position 3 is reached.
        if (value == "NONE" && position == reference)
            return QVRM_PARAMETER; // the reference slot may not be left empty
        text += " " + value;
    }

    // While a configuration is pending, the queued message still points to the shared buffer;
    // accepting another one would change the text under it.
    if (m_owner->IsSystemConfigBusy() != 0)
        return QVRM_SETTINGS_CONFLICT;
    // Nothing is queued, and the units stay connected, while no Launcher can
    // be started to switch them.
    if (m_owner->GetHost()->CanStartLauncher() == 0)
        return QVRM_SETTINGS_CONFLICT;
    // The flag is set before the buffer is written and the message posted, so the text is already
    // protected when the other thread gets it. This method does not clear it again.
    m_owner->SetSystemConfigBusy(1);
    std::snprintf(g_systemConfigText, sizeof g_systemConfigText, "%s", text.c_str());
    // The message carries only the address of the text, so the buffer has to be static: a local
    // string would be gone before the message is handled.
    m_owner->GetHost()->PostDelayMessage(kSystemConfigMessage, 0,
                                         reinterpret_cast<LPARAM>(g_systemConfigText));
    return QVRM_OK;
}
