/*
 * Gives fixed answers for the port side: the frame BERT handler refuses with -310 whatever its
 * arguments, the VLAN filter sort reports 0, and both command tables are empty spans.
 */
#include "ui/RemotePort.h"

#include "ui/RemoteCommands.h"

namespace ethernet
{

using namespace framework;

std::int32_t FrameBertHandler(TRemoteCommandType, const std::vector<std::string> &,
                              std::vector<std::string> &, std::int32_t, const TRemoteSender &)
{
    return -310;
}

void FrameBertChanged(TForm_App *, TParamMgr &) {}

std::int32_t SortVlanFilters(TForm_App *, TParamMgr &)
{
    return 0;
}

std::span<const TRemoteCommandRow> PortCommandTable()
{
    return {};
}

std::span<const TRemoteCommandRow> CaptureCommandTable()
{
    return {};
}

} // namespace ethernet
