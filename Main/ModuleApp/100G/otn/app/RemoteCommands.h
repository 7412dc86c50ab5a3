// The remote commands of an OTN channel: the commands every module
// application shares, then the OTN tables (parameter rows and the headers
// with OTN handlers), each header only where the build's layers and client
// have it. The OTN ":ROUTe:MODE", ":SOURce:CLOCk" and
// ":SOURce:CLOCk:FREQuency:OFFSet" replace the common ones.
//
// Every command that changes parameters runs under the framework's
// RestoreParamsOnFailure: a refused group (-310), a bad argument (-220) or
// any other failure puts back every value held before, so later queries
// and sends never report what the module did not take. Route mode and
// clock, which send every group again after their own, keep what the module
// took of their own group when a later group is refused.
#pragma once

#include "framework/AppRemote.h"
#include "framework/CommonRemote.h"
#include "framework/ParamErrors.h"
#include "framework/Parameter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace framework
{
class TParamMgr;
} // namespace framework

namespace otn
{

// What a row needs of the build.
enum TOtnCondition {
    ocAlways,
    ocPrbs,
    ocEthernet,
    ocGbE,
    ocNot100GbE,
    ocOdtu,
    ocGfpT,
    ocOduL,
    ocGmp,
    ocGmpL
};
bool OtnConditionHolds(TOtnCondition cond, int mode);

// Clears `remote`, registers the common commands for `mode`, then the OTN
// rows that hold for the build of `mode`.
void RegisterOtnRemoteCommands(framework::TAppRemote &remote, int mode);

// The OTN rows as registered for `mode`, in registration order (the
// registration walk of the tests).
std::vector<framework::TRemoteCommandRow> OtnRemoteCommandRows(int mode);
// Every OTN row, whatever its condition.
std::vector<framework::TRemoteCommandRow> AllOtnRemoteCommandRows();

// The capture rows (RemoteCapture.cpp, every build) and the stream rows
// (RemoteStream.cpp, Ethernet clients).
std::vector<framework::TRemoteCommandRow> OtnCaptureCommandRows();
std::vector<framework::TRemoteCommandRow> OtnStreamCommandRows();

// Parameter `id` of the set as a P; a parameter error when it is missing.
template <class P> P &OtnParam(framework::TParamMgr &params, std::uint16_t id)
{
    auto *p = dynamic_cast<P *>(params.FindFromID(id));
    if (p == nullptr)
        throw framework::EParameterError("Parameter " + std::to_string(id) + " is missing");
    return *p;
}

// The parameter set and the channel a handler works on.
framework::TParamMgr *OtnRemoteParams(const framework::TRemoteSender &sender);

// Sends one group of `params` through the sender's channel with the
// operation log: 0, or -310 when the module refuses it.
std::int32_t SendOtnGroup(framework::TChannel &channel, std::uint32_t group, framework::TParamMgr &params);
// The same between the channel's settings-changed hook with `group` before
// and after.
std::int32_t SendOtnGroupHooked(framework::TChannel &channel, std::uint32_t group,
                                framework::TParamMgr &params);

// The guard of every OTN handler: -110 without parameters, and for a
// command without the channel; a command runs under RestoreParamsOnFailure.
template <class Run>
std::int32_t RunOtnGuarded(framework::TRemoteCommandType type, const framework::TRemoteSender &sender,
                           Run &&run)
{
    framework::TParamMgr *params = OtnRemoteParams(sender);
    if (params == nullptr || (type == framework::rcCommand && sender.Channel == nullptr))
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (type != framework::rcCommand)
        return run(*params, sender.Channel);
    return framework::RestoreParamsOnFailure(*params, [&] { return run(*params, sender.Channel); });
}

} // namespace otn
