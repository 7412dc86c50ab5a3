// The remote manager's program-message pipeline: a message is split into its
// units, each unit is offered to the own handlers and then to the plug-in of
// the target channel, and the replies are joined with ";". One message runs
// at a time: the remote driver's thread and the add-on application's thread
// share the path context, the pending flag and the handlers' reply state.
#include "CQvRmRemoteMng.h"

#include "CQvApAppModuleMng.h"

#include <climits>
#include <functional>

namespace
{

constexpr int32_t kNoEntryPoint = 8;
// A route's answer that ends the whole message at once (-310).
constexpr int32_t kAbortMessage = INT32_MIN;

// The channel value the own handlers are called with.
const HQVCHANNEL kAnyChannel = reinterpret_cast<HQVCHANNEL>(static_cast<intptr_t>(-1));

int32_t ToPluginLength(DWORD value)
{
    return value > static_cast<DWORD>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(value);
}

// Takes the reply length a plug-in reported. A plug-in that claims more than
// the room it was given has overflowed: its reply is not used.
int32_t TakePluginLength(int32_t result, int32_t pluginLength, DWORD capacity, DWORD *length)
{
    const DWORD reported = pluginLength < 0 ? 0 : static_cast<DWORD>(pluginLength);
    *length = reported;
    if (result == QVRM_OK && reported > capacity)
        return QVRM_SYSTEM_ERROR;
    return result;
}

// Offers the unit to each handler in turn with the full room; the first
// answer other than "not mine" (113).
int32_t OfferToHandlers(const std::vector<std::unique_ptr<CQvRemote>> &handlers, const std::string &unit,
                        char *reply, DWORD *length)
{
    const DWORD capacity = *length;
    for (const auto &handler : handlers) {
        *length = capacity;
        const int32_t result = handler->Execute(kAnyChannel, unit.c_str(), reply, length);
        if (result != QVRM_UNDEFINED_HEADER)
            return result;
    }
    *length = capacity;
    return QVRM_UNDEFINED_HEADER;
}

// The bound plug-in that serves the channel; null when none does.
CQvApIfAPIIF *ServingPlugin(IQvRmRemoteHost *host, HQVCHANNEL channel)
{
    CQvApAppModuleMng *modules = host != nullptr ? host->GetAppModules() : nullptr;
    return modules != nullptr ? modules->GetAppModuleIF(channel) : nullptr;
}

// The header path the next message starts from.
std::string PathToKeep(const CQvRmRemoteCommandList &units, bool keep)
{
    const CQvRmRemoteCommand *last = units.GetAt(units.GetCount() - 1);
    if (!keep || last->GetKind() != CQvRmRemoteCommand::SCPI)
        return std::string();
    return static_cast<const CQvRmSCPICommand *>(last)->GetPath();
}

using UnitRoute = std::function<int32_t(const std::string &unit, char *reply, DWORD *length)>;

// Runs every unit with the room left behind the replies before it and joins
// the replies with ";". Failing units leave no reply; the first failure is
// the message's result.
int32_t JoinReplies(const CQvRmRemoteCommandList &units, char *response, DWORD capacity, DWORD *length,
                    const int32_t *responseIsBinary, const UnitRoute &route)
{
    DWORD position = 0;
    int32_t firstError = QVRM_OK;
    bool separatorAtEnd = false;
    for (std::size_t i = 0; i < units.GetCount(); ++i) {
        DWORD unitLength = capacity - position;
        const int32_t result = route(units.GetAt(i)->GetText(), response + position, &unitLength);
        if (result == kAbortMessage) {
            if (capacity > 0)
                response[0] = '\0';
            *length = 0;
            return QV_SCPI_SYSTEM_ERROR;
        }
        if (result != QVRM_OK) {
            if (firstError == QVRM_OK)
                firstError = result;
        } else if (unitLength > 0) {
            position += unitLength;
            separatorAtEnd = position < capacity;
            if (separatorAtEnd)
                response[position++] = ';';
        }
        // What a failing unit left behind the position is not part of the response.
        if (*responseIsBinary == 0 && position < capacity)
            response[position] = '\0';
    }
    // No separator after the last reply; a reply that filled the room to the
    // last byte has none to take away.
    if (separatorAtEnd) {
        --position;
        response[position] = '\0';
    }
    *length = position;
    return CQvRmRemoteMng::ToScpiError(firstError);
}

} // namespace

int32_t CQvRmRemoteMng::ToScpiError(int32_t code)
{
    switch (code) {
    case QVRM_OK:
        return QV_SCPI_NO_ERROR;
    case QVRM_BAD_CHARACTER:
    case QVRM_SYNTAX:
    case QVRM_DATA_TYPE:
    case QVRM_PARAMETER_NOT_ALLOWED:
    case QVRM_HEADER:
    case QVRM_HEADER_TOO_LONG:
    case QVRM_UNDEFINED_HEADER:
    case QVRM_PARAMETER:
    case QVRM_SETTINGS_CONFLICT:
        return -code;
    case QV_SCPI_INVALID_CHARACTER:
    case QV_SCPI_SYNTAX_ERROR:
    case QV_SCPI_DATA_TYPE_ERROR:
    case QV_SCPI_PARAMETER_NOT_ALLOWED:
    case QV_SCPI_COMMAND_HEADER_ERROR:
    case QV_SCPI_MNEMONIC_TOO_LONG:
    case QV_SCPI_UNDEFINED_HEADER:
    case QV_SCPI_PARAMETER_ERROR:
    case QV_SCPI_SETTINGS_CONFLICT:
    case QV_SCPI_SYSTEM_ERROR:
        return code;
    default:
        return QV_SCPI_SYSTEM_ERROR;
    }
}

int32_t CQvRmRemoteMng::ExecuteUnit(const std::string &unit, char *reply, DWORD *length)
{
    const DWORD capacity = *length;
    const int32_t own = OfferToHandlers(m_handlers, unit, reply, length);
    if (own != QVRM_UNDEFINED_HEADER)
        return own;

    const HQVCHANNEL target = m_hTarget.load();
    if (target == nullptr)
        return QVRM_SYSTEM_ERROR;
    CQvApIfAPIIF *plugin = ServingPlugin(m_host, target);
    *length = 0;
    if (plugin == nullptr || plugin->ApIfRemoteControl == nullptr)
        return kNoEntryPoint;
    int32_t pluginLength = ToPluginLength(capacity);
    const int32_t result = plugin->ApIfRemoteControl(target, unit.c_str(), reply, &pluginLength);
    return TakePluginLength(result, pluginLength, capacity, length);
}

int32_t CQvRmRemoteMng::ExecuteUnitEx(int32_t mode, const std::string &unit, void *blockData,
                                      DWORD blockLength, int32_t *responseIsBinary, char *reply,
                                      DWORD *length, int32_t *pending)
{
    const DWORD capacity = *length;
    if (mode == 0) {
        const int32_t own = OfferToHandlers(m_handlers, unit, reply, length);
        if (own != QVRM_UNDEFINED_HEADER)
            return own;
    } else if (mode != 1 && mode != 2) {
        return QVRM_SYSTEM_ERROR;
    }

    const HQVCHANNEL target = m_hTarget.load();
    if (target == nullptr)
        return QVRM_SYSTEM_ERROR;
    CQvApIfAPIIF *plugin = ServingPlugin(m_host, target);
    *length = 0;
    if (mode == 2 && (plugin == nullptr || plugin->ApIfReqExeDem == nullptr))
        return QVRM_SYSTEM_ERROR;
    if (plugin == nullptr)
        return kNoEntryPoint;

    int32_t pluginLength = ToPluginLength(capacity);
    int32_t result = kNoEntryPoint;
    if (plugin->ApIfReqExeDem != nullptr) {
        int32_t binary = 0;
        int32_t unitPending = 0;
        const int32_t block = blockData != nullptr ? ToPluginLength(blockLength) : 0;
        result = plugin->ApIfReqExeDem(target, mode, unit.c_str(), blockData, block, &binary, reply,
                                       &pluginLength, &unitPending);
        if (responseIsBinary != nullptr)
            *responseIsBinary = binary;
        if (pending != nullptr)
            *pending = unitPending;
    } else if (plugin->ApIfRemoteControl != nullptr) {
        // The plug-in takes no block: it is not passed on.
        result = plugin->ApIfRemoteControl(target, unit.c_str(), reply, &pluginLength);
    } else {
        return kNoEntryPoint;
    }
    return TakePluginLength(result, pluginLength, capacity, length);
}

int32_t CQvRmRemoteMng::RemoteCommand(const char *commands, char *response, DWORD *length, BOOL keepPath)
{
    if (response == nullptr || length == nullptr)
        return QV_SCPI_SYSTEM_ERROR;
    AwaitStartUp();
    std::lock_guard<std::recursive_mutex> guard(m_pipelineLock);
    const DWORD capacity = *length;
    *length = 0;
    m_bPending = false;

    CQvRmRemoteCommandList units;
    units.Split(commands, m_pathContext);
    if (units.GetCount() == 0)
        return QV_SCPI_SYSTEM_ERROR;
    m_pathContext = PathToKeep(units, keepPath != 0);

    const int32_t notBinary = 0;
    return JoinReplies(units, response, capacity, length, &notBinary,
                       [this](const std::string &unit, char *reply, DWORD *unitLength) {
                           return ExecuteUnit(unit, reply, unitLength);
                       });
}

int32_t CQvRmRemoteMng::ReqExeDem(int32_t mode, const char *message, void *blockData, DWORD blockLength,
                                  BOOL moreUnits, int32_t *responseIsBinary, char *response, DWORD *length,
                                  int32_t *pending)
{
    if (response == nullptr || length == nullptr)
        return QV_SCPI_SYSTEM_ERROR;
    int32_t binaryHere = 0;
    int32_t pendingHere = 0;
    if (responseIsBinary == nullptr)
        responseIsBinary = &binaryHere;
    if (pending == nullptr)
        pending = &pendingHere;

    AwaitStartUp();
    std::lock_guard<std::recursive_mutex> guard(m_pipelineLock);
    const DWORD capacity = *length;
    *length = 0;
    *responseIsBinary = 0;
    *pending = 0;

    if (mode == 2) {
        // The plug-in goes on with the unit whose response was pending.
        m_pathContext.clear();
        if (!m_bPending)
            return QV_SCPI_SYSTEM_ERROR;
        DWORD unitLength = capacity;
        const int32_t result = ExecuteUnitEx(2, message != nullptr ? message : "", blockData, blockLength,
                                             responseIsBinary, response, &unitLength, pending);
        m_bPending = result == QVRM_OK && *pending != 0;
        if (result == QVRM_OK)
            *length = unitLength;
        else
            *pending = 0;
        return ToScpiError(result);
    }
    if (mode != 0 && mode != 1)
        return QV_SCPI_SYSTEM_ERROR;

    CQvRmRemoteCommandList units;
    units.Split(message, m_pathContext);
    if (units.GetCount() == 0)
        return QV_SCPI_SYSTEM_ERROR;
    m_bPending = false;
    m_pathContext = PathToKeep(units, moreUnits != 0);

    bool aborted = false;
    const int32_t result = JoinReplies(units, response, capacity, length, responseIsBinary,
                                       [&](const std::string &unit, char *reply, DWORD *unitLength) {
                                           int32_t unitPending = 0;
                                           const int32_t unitResult = ExecuteUnitEx(
                                               mode, unit, blockData, blockLength, responseIsBinary, reply,
                                               unitLength, &unitPending);
                                           if (unitPending != 0) {
                                               // A pending response cannot wait while more units of the
                                               // program message follow.
                                               if (moreUnits != 0) {
                                                   aborted = true;
                                                   return kAbortMessage;
                                               }
                                               m_bPending = true;
                                               *pending = unitPending;
                                           }
                                           return unitResult;
                                       });
    if (aborted)
        *pending = 0;
    return result;
}
