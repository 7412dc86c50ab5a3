// The port, VLAN filter, skew/mapping and capture remote commands, and the
// helpers the port, counter and VLAN dialogs share with them: the Frame BERT
// handler (":ROUTe:BERT" and ":CALCulate:COUNter:ETHer:BERRors"), the
// consequences of a Frame BERT change and the order of the VLAN filters.
#pragma once

#include "framework/AppRemote.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace framework
{
class TChannel;
class TParamMgr;
struct TRemoteCommandRow;
} // namespace framework

namespace ethernet
{

using framework::TRemoteCommandRow;

// 98 "Frame BERT". Query: "1" or "0". Command: one Boolean; 98 is set and
// group 5 sent (refused: -310); the same value again ends there with 0;
// otherwise FrameBertChanged, the stream groups 52, 50, 44, 1 (resolve
// results cleared) and OnSettingChanged(5, true) of the window → 0, or -310
// when a stream group is refused.
std::int32_t FrameBertHandler(framework::TRemoteCommandType cmdType, const std::vector<std::string> &params,
                              std::vector<std::string> &response, std::int32_t tag,
                              const framework::TRemoteSender &sender);

// The consequences of a Frame BERT change: with Frame BERT now off, 64
// becomes PCS Error, 65 INV_SH00 and 69 LF when it was PRBS Bit Error; then
// the streams are initialised for the new mode over the window's frame format
// definition (the Ethernet main form's; a shared one for any other window or
// none), written back, and 3841 "Stream ID" becomes 1.
void FrameBertChanged(framework::TChannel *form, framework::TParamMgr &params);

// Reorders the 16 VLAN filters: 2 tags first, then 1 tag, then 0 tags, then
// filters not in use, each kind in its previous order (stack, outer and
// inner TPID move together). With a window, group 5 is sent then: 0, or
// -310 when refused; without one, 0.
std::int32_t SortVlanFilters(framework::TChannel *form, framework::TParamMgr &params);

// A base name ":MMEMory:STORe:CAPTure" may use: not empty, no path
// separator, drive colon, control character or "..", so the export stays in
// the capture folder.
bool IsPlainCaptureName(const std::string &name);

// ":SOURce:SKEW:NS?": the skew setting (52) in nanoseconds for the skew type
// (48) and the startup mode, with the decimals of 3856; -310 when 52 or 3856
// is missing. The OTN table registers it too.
std::int32_t SkewNs(framework::TRemoteCommandType cmdType, const std::vector<std::string> &params,
                    std::vector<std::string> &response, std::int32_t tag,
                    const framework::TRemoteSender &sender);
// ":SOURce:MAPPing?" / ":SENSe:MAPPing?": the startup-mode code; -310 for an
// empty code and for the command form. The OTN table registers it too.
std::int32_t Mapping(framework::TRemoteCommandType cmdType, const std::vector<std::string> &params,
                     std::vector<std::string> &response, std::int32_t tag,
                     const framework::TRemoteSender &sender);

// The tables as registered for `mode` (the registration walk of the tests).
std::span<const TRemoteCommandRow> PortCommandTable();
std::span<const TRemoteCommandRow> CaptureCommandTable();

} // namespace ethernet
