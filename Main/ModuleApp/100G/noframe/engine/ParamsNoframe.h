// The parameters and remote commands of a no-frame channel, on top of the
// ones every module application shares, and the rules that tie the test
// pattern, the error lane set, the chart lane and the measurement data to
// the lane selection.
#pragma once

#include "framework/AppRemote.h"

#include <cstdint>
#include <string>
#include <vector>

namespace framework
{
class TChannel;
class TListParameter;
class TParamMgr;
} // namespace framework

namespace noframe
{

inline constexpr std::uint16_t ID_LOOPBACK_MODE = 112;
inline constexpr std::uint16_t ID_TEST_PATTERN = 192;
inline constexpr std::uint16_t ID_PRBS_INVERT_TX = 193;
inline constexpr std::uint16_t ID_PRBS_INVERT_RX = 194;
inline constexpr std::uint16_t ID_ERROR_TYPE = 208;
inline constexpr std::uint16_t ID_ERROR_TIMING = 209;
inline constexpr std::uint16_t ID_ERROR_LANE = 210;
inline constexpr std::uint16_t ID_LANE_SELECT = 304;
inline constexpr std::uint16_t ID_ERROR_ALARM_TYPE = 3855;
inline constexpr std::uint16_t ID_CHART_ITEM = 3888;
inline constexpr std::uint16_t ID_CHART_ITEM_LANE = 3896;

// The setting groups (and setting-button ids) of the no-frame channel.
inline constexpr std::uint32_t SETID_PORT = 5;
inline constexpr std::uint32_t SETID_COUNTER = 9;
inline constexpr std::uint32_t SETID_TEST_PATTERN = 10;
inline constexpr std::uint32_t SETID_ERROR_ALARM = 11;

// The value of "Square Wave" in parameter 192.
inline constexpr int kSquareWave = 14;

// What the lane rules ask of a channel: its measurement data and its log
// items follow the lane selection now.
class INoframeLanes
{
  public:
    virtual ~INoframeLanes() = default;
    virtual void FollowLaneSelection() = 0;
};

void CreateNoframeParameters(framework::TParamMgr &params, int startupMode);
void RegisterNoframeCommands(framework::TAppRemote &remote, int startupMode);

// Empties the list and adds "Lane 0" .. "Lane n-1" (values 0 .. n-1), n the
// lanes in use for `value` of parameter 304.
void FillLaneItems(framework::TListParameter &list, int startupMode, int value);
// Enables or disables "Square Wave" of parameter 192.
void EnableSquareWave(framework::TParamMgr &params, bool enable);
// After 304 changed: the settings that depend on the lane selection back to
// a valid state. `changedIds` (emptied first) receives the ids changed that
// must go to the module. A channel that is INoframeLanes follows the new
// lane count.
void ResetLaneDependents(framework::TChannel *channel, framework::TParamMgr &params, int startupMode,
                         std::vector<std::uint16_t> &changedIds);

// The mode's code, followed by "10" or "20" for the selected lanes where
// the mode has a lane selection; "" without parameter 304.
std::string LaneMappingText(const framework::TParamMgr &params, int startupMode);

// ":SOURce:EALarm:LANE": the lane set of `tag` as wide as the lanes in use.
std::int32_t ErrorLaneHandler(framework::TRemoteCommandType cmdType, const std::vector<std::string> &params,
                              std::vector<std::string> &response, std::int32_t tag,
                              const framework::TRemoteSender &sender);
// ":SOURce:MAPPing" and ":SENSe:MAPPing".
std::int32_t LaneMappingHandler(framework::TRemoteCommandType cmdType, const std::vector<std::string> &params,
                                std::vector<std::string> &response, std::int32_t tag,
                                const framework::TRemoteSender &sender);
std::string LaneMappingDecoder(const std::string &header, std::int32_t tag, framework::TParamMgr &params);

} // namespace noframe
