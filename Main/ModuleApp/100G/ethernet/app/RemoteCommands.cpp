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

TSavedParamValues::TSavedParamValues(TParamMgr &params)
{
    for (int i = 0; i < params.Count(); ++i) {
        TMemoryStream image;
        params[i]->WriteBinary(image);
        FSaved.emplace_back(params[i], image.Bytes());
    }
}

TSavedParamValues::TSavedParamValues(TParamMgr &params, std::initializer_list<std::uint16_t> ids)
    : TSavedParamValues(params, std::span<const std::uint16_t>(ids.begin(), ids.size()))
{
}

TSavedParamValues::TSavedParamValues(TParamMgr &params, std::span<const std::uint16_t> ids)
{
    for (std::uint16_t id : ids)
        if (TParameter *p = params.FindFromID(id)) {
            TMemoryStream image;
            p->WriteBinary(image);
            FSaved.emplace_back(p, image.Bytes());
        }
}

void TSavedParamValues::Restore() const
{
    for (const auto &[param, bytes] : FSaved) {
        TMemoryStream image(bytes);
        param->ReadBinary(image);
    }
}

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
    RegisterErrorAlarmCommands(remote, mode);
    RegisterCounterCommands(remote, mode);
    RegisterPortCommands(remote, mode);
}

} // namespace ethernet
