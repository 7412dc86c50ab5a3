#include "ui/RemoteCommands.h"

#include "framework/CommonRemote.h"

namespace ethernet
{

using namespace framework;

void RegisterCommandTable(TAppRemote &remote, std::span<const TRemoteCommandRow> rows)
{
    for (const TRemoteCommandRow &row : rows) {
        if (row.Handler != nullptr)
            remote.Add(row.Header, row.Types, row.Handler, row.Tag);
        if (row.Decoder != nullptr)
            remote.AddDecoder(row.Header, rtSetting, row.Tag, row.Decoder);
    }
}

void RegisterRemoteCommands(TAppRemote &remote, int mode)
{
    // The window's base registered the common commands already; start over
    // so every header and decoder is there once, in this order.
    remote.Clear();
    RegisterCommonCommands(remote, mode);
    RegisterStreamCommands(remote, mode);
    RegisterProtocolCommands(remote, mode);
    RegisterPortCommands(remote, mode);
}

// The error/alarm, counter, port and capture commands join here.
void RegisterPortCommands(TAppRemote &, int) {}

} // namespace ethernet
