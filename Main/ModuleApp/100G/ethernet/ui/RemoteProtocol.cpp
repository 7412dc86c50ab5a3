// The protocol commands: resolve, reply, GARP and ping.
#include "ui/RemoteCommands.h"

namespace ethernet
{

std::span<const TRemoteCommandRow> ProtocolCommandTable(int)
{
    return {};
}

void RegisterProtocolCommands(framework::TAppRemote &remote, int mode)
{
    RegisterCommandTable(remote, ProtocolCommandTable(mode));
}

} // namespace ethernet
