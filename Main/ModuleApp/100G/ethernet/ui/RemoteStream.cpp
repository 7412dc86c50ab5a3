// The stream commands: common stream settings, the per-stream items, the
// special stream headers, field modifiers and the recall of a stream file.
#include "ui/RemoteCommands.h"

namespace ethernet
{

using namespace framework;

std::span<const TRemoteCommandRow> StreamCommandTable()
{
    return {};
}

void RegisterStreamCommands(TAppRemote &remote, int)
{
    RegisterCommandTable(remote, StreamCommandTable());
}

bool SendStreamGroups(TForm_100GMain &, TParamMgr &, unsigned, bool)
{
    return false;
}
std::int32_t CommitStreamChange(TForm_100GMain &, TParamMgr &)
{
    return -310;
}
bool FrameBertAllows(TParamMgr &, std::uint16_t, const std::vector<std::string> &)
{
    return false;
}
bool NormalizeHeaderFormat(std::string &, const TFrameFormatDef &)
{
    return false;
}
std::string StreamSettingsDecoder(const std::string &, std::int32_t, TParamMgr &)
{
    return {};
}

} // namespace ethernet
