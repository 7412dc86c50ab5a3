#include "app/RemoteCommands.h"

#include "app/EthernetChannel.h"
#include "app/RemoteError.h"
#include "framework/CommonRemote.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

namespace ethernet
{

using namespace framework;

TParamMgr *RemoteParamsOf(const TRemoteSender &sender)
{
    if (sender.Params != nullptr)
        return sender.Params;
    return sender.Channel != nullptr ? &sender.Channel->Parameters() : nullptr;
}

EthernetChannel *RemoteFormOf(const TRemoteSender &sender)
{
    return dynamic_cast<EthernetChannel *>(sender.Channel);
}

void RegisterRemoteCommands(TAppRemote &remote, int mode)
{
    // The window's base registered the common commands already; start over
    // so every header and decoder is there once, in this order.
    remote.Clear();
    RegisterCommonCommands(remote, mode);
    RegisterStreamCommands(remote, mode);
    RegisterProtocolCommands(remote, mode);
    RegisterErrorAlarmCommands(remote, mode);
    RegisterCounterCommands(remote, mode);
    RegisterPortCommands(remote, mode);
}

} // namespace ethernet
