// The IEEE 488.2 common commands that the remote drivers hand to the
// manager: identification, options, reset, clear status and trigger.
#include "CQvApAppModuleMng.h"
#include "CQvRmRemoteMng.h"
#include "QvInstallInfo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Common-command numbers of the remote drivers.
enum : DWORD {
    kIdentify = 1,
    kReset = 2,
    kClearStatus = 6,
    kTrigger = 13,
    kOptions = 14,
};

// Everything else the remote driver does itself.
constexpr int32_t kDriverHandles = -500;

constexpr uint32_t kCommandInitialize = 20005;
constexpr uint32_t kCommandMeasurementStop = 20011;
constexpr uint32_t kCommonCommandCounterStart = 20016;

constexpr const char *kMaker = "VELMORA";

// Copies the reply when it fits; *length is the reply's length either way.
int32_t CopyReply(const std::string &reply, char *response, DWORD capacity, DWORD *length)
{
    *length = static_cast<DWORD>(reply.size());
    // A reply of exactly capacity bytes is accepted but gets no terminator, so callers must go by
    // *length. On a refusal *length still holds the size that was needed.
    if (response == nullptr || capacity < reply.size())
        return QV_SCPI_SYSTEM_ERROR;
    std::memcpy(response, reply.data(), reply.size());
    if (reply.size() < capacity)
        response[reply.size()] = '\0';
    return 0;
}

} // namespace

// Answers 0 when the command is finished here, kDriverHandles when the remote driver has to do its
// own part as well, and an error code otherwise. For identification and options, *length carries
// the room in and the reply length out, and a null length is refused.
int32_t CQvRmRemoteMng::RequestCommonCommand(DWORD type, char *response, DWORD *length)
{
    // Waiting comes before the pipeline lock, so a caller held back during start-up does not block
    // the lock for others.
    AwaitStartUp();
    {
        // A common command drops a response that was still pending, so a following ReqExeDem in
        // mode 2 is refused. The lock covers only this flag; the commands below run without it.
        std::lock_guard<std::recursive_mutex> guard(m_pipelineLock);
        m_bPending = false;
    }
    IQvRmRemoteHost *host = m_host;

    switch (type) {
    case kIdentify: {
        if (length == nullptr)
            return QV_SCPI_SYSTEM_ERROR;
        // The room must be read before *length is zeroed, because both use the same variable. The
        // zero is what the caller sees on the early error returns.
        const DWORD capacity = *length;
        *length = 0;
        const QVCOMPOSITEINFO *composition = host != nullptr ? host->GetCompositionInfo() : nullptr;
        const QVMODULEINFO *module = nullptr;
        // The unit count is held to 0 to 4 before it indexes aUnitInfo. The first unit with module
        // information supplies the model name; without one, identification fails.
        for (int i = 0; composition != nullptr && i < std::clamp(composition->nUnitCount, 0, 4); ++i) {
            const QVUNITINF *unit = composition->aUnitInfo[i];
            if (unit != nullptr && unit->lpModuleInfo != nullptr) {
                module = unit->lpModuleInfo;
                break;
            }
        }
        if (module == nullptr)
            return QV_SCPI_SYSTEM_ERROR;
        // The name may fill szModuleName to its last byte without a terminator, so its length is
        // bounded by the array size.
        const std::string model(module->szModuleName,
                                strnlen(module->szModuleName, sizeof module->szModuleName));
        const std::string reply =
            std::string(kMaker) + "," + model + "," + QvSerialNumber() + "," + QvInstallerVersion();
        return CopyReply(reply, response, capacity, length);
    }
    case kOptions: {
        if (length == nullptr)
            return QV_SCPI_SYSTEM_ERROR;
        const DWORD capacity = *length;
        *length = 0;
        if (host == nullptr || host->GetCompositionInfo() == nullptr)
            return QV_SCPI_SYSTEM_ERROR;
        std::vector<uint16_t> options;
        if (CQvApAppModuleMng *modules = host->GetAppModules()) {
            for (HQVCHANNEL channel : modules->GetChannels()) {
                const QVCHANNELINFO *info = host->GetChannelInfo(channel);
                if (info == nullptr || info->lpModuleInfo == nullptr)
                    continue;
                // Option number 0 is passed over, and a number found on several channels is listed
                // once, in the order first met.
                for (const QVOPTIONINFO &option : info->lpModuleInfo->aOptionInfo)
                    if (option.nOptionNumber != 0 &&
                        std::find(options.begin(), options.end(), option.nOptionNumber) == options.end())
                        options.push_back(option.nOptionNumber);
            }
        }
        std::string reply;
        for (uint16_t number : options) {
            char item[16];
            // Numbers are padded to three digits, so options 5 and 12 give "OPT005,OPT012". With
            // no options the reply is empty, which is still a success if a response buffer was
            // given.
            std::snprintf(item, sizeof item, "OPT%03u", static_cast<unsigned>(number));
            reply += (reply.empty() ? "" : ",") + std::string(item);
        }
        return CopyReply(reply, response, capacity, length);
    }
    case kReset: {
        if (host == nullptr)
            return QVRM_SYSTEM_ERROR;
        // The measurement has to stop before anything is initialized. If the stop command is
        // missing or fails, the reset ends here and the target channel stays as it was.
        HQVCOMMAND stop = host->GetCommandID(kCommandMeasurementStop);
        if (stop == nullptr || host->ExecCommand(stop) != 0)
            return QVRM_SYSTEM_ERROR;
        // Initialization runs only while its command is enabled, and its result does not affect
        // the reset.
        if (HQVCOMMAND initialize = host->GetCommandID(kCommandInitialize); initialize != nullptr) {
            const QVEXTENDCOMMANDSTATE *state = host->GetCommandState(initialize);
            if (state != nullptr && state->nEnable != 0)
                host->ExecCommand(initialize);
        }
        // The target returns to the first channel, or to none when there are no channels; units
        // for a plug-in then fail in ExecuteUnit.
        const CQvApAppModuleMng *modules = host->GetAppModules();
        SetTarget(modules != nullptr && !modules->GetChannels().empty() ? modules->GetChannels().front()
                                                                        : nullptr);
        return kDriverHandles;
    }
    case kClearStatus:
        ClearOperationEvent();
        return kDriverHandles;
    case kTrigger: {
        if (length != nullptr)
            *length = 0;
        // Without a host, start stays null, and the test below returns before it can reach
        // host->ExecCommand.
        HQVCOMMAND start = host != nullptr ? host->GetCommandID(kCommonCommandCounterStart) : nullptr;
        if (start == nullptr || host->ExecCommand(start) != 0)
            return QVRM_SYSTEM_ERROR;
        return 0;
    }
    default:
        return kDriverHandles;
    }
}
