// The startup-mode tables and the parameters every module application
// registers before its own: startup mode, lane markers, skew, clocks, counter
// data type and the per-lane transceiver settings; plus the small private
// sets of some dialogs and commands, and byte arrays held in binary
// parameters.
#pragma once

#include "framework/Parameter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace framework
{

class TListParameter;

struct TSkewRange {
    std::int32_t MinBits;
    std::int32_t MaxBits;
    double MinNs;
    double MaxNs;
    double NsPerBit;
};

inline constexpr int kStartupModeCount = 15;
inline constexpr int kTransceiverKindCount = 6;

// Parameter ids.
inline constexpr std::uint16_t ID_STARTUP_MODE = 1;
inline constexpr std::uint16_t ID_SKEW_TYPE = 48;
inline constexpr std::uint16_t ID_SKEW_LANE = 49;
inline constexpr std::uint16_t ID_SKEW = 52;
inline constexpr std::uint16_t ID_FREQUENCY_OFFSET = 128;
inline constexpr std::uint16_t ID_CLOCK_SOURCE = 129;
inline constexpr std::uint16_t ID_REFCLK_OUTPUT = 130;
inline constexpr std::uint16_t ID_10MHZ_OUTPUT = 131;
inline constexpr std::uint16_t ID_MDIO_WRITE = 240;
inline constexpr std::uint16_t ID_MDIO_ADDRESS = 241;
inline constexpr std::uint16_t ID_MDIO_VALUE = 242;
inline constexpr std::uint16_t ID_HOUR = 368;
inline constexpr std::uint16_t ID_MINUTE = 369;
inline constexpr std::uint16_t ID_SECOND = 370;
inline constexpr std::uint16_t ID_START_SECOND = 384;
inline constexpr std::uint16_t ID_START_SYNC = 385;
inline constexpr std::uint16_t ID_LANE_MARKER = 400; // + lane
inline constexpr std::uint16_t ID_ALLOW_OVERLAP = 3858;
inline constexpr std::uint16_t ID_SKEW_NS = 3856;
inline constexpr std::uint16_t ID_COUNTER_DATA_TYPE = 3904;

// The setting groups the common parameters are sent in by their dialogs
// (MapSetID: 42 and 43 go out as 6).
inline constexpr std::uint32_t SETID_SKEW = 2;
inline constexpr std::uint32_t SETID_CLOCK = 6;
inline constexpr std::uint32_t SETID_TRANSCEIVER = 12;
inline constexpr std::uint32_t SETID_MDIO = 13; // the private set of CreateMdioParameters
inline constexpr std::uint32_t SETID_LANE_MARKER = 15;
inline constexpr std::uint32_t SETID_CLOCK_SOURCE = 42;
inline constexpr std::uint32_t SETID_10MHZ_OUTPUT = 43;

// The module's transceiver settings block.
inline constexpr std::uint32_t TRANSCEIVER_BLOCK_ID = 12551;
inline constexpr std::size_t TRANSCEIVER_BLOCK_SIZE = 484;

struct TTransceiverKind {
    const char *title;
    const char *command; // remote header
    int def;
    int min;
    int max;
    std::uint16_t base;
    std::uint16_t step;
};
std::span<const TTransceiverKind, kTransceiverKindCount> TransceiverKinds();

bool IsEthernetMode(int mode);
bool IsOtnMode(int mode);
bool IsFramedMode(int mode);
bool Is100GFramedMode(int mode);
// True for every mode of the OTN and no-frame builds: their channels always
// have a CFP optical-module port.
bool IsCfpSupported(int mode);
int GetLaneCount(int mode);
int GetPhysicalLaneCount(int mode);
// "" for a mode without a code.
std::string GetStartupModeCode(int mode);
// The startup mode of the running application object (AppInstance), 0
// while there is none. For code that may not see the application object
// (the engines); the mode is fixed while a plug-in runs.
int RunningStartupMode();
std::optional<TSkewRange> GetSkewRange(int mode);
// skew_type 1 is "Physical Lane"; logical-lane skew of a 100G framed mode is
// half the range.
int GetMaxSkew(int mode, int skew_type);

std::uint16_t TransceiverParamID(int lane, int kind);
bool DecodeTransceiverParamID(std::uint16_t id, int &lane, int &kind);
std::uint16_t TrackingParamID(int kind);
bool DecodeTrackingParamID(std::uint16_t id, int &kind);

// Also appends the rows (2, 3856) and (11, 3855) to the setting-group table.
void CreateCommonParameters(TParamMgr &mgr, int mode);
void CreateMdioParameters(TParamMgr &mgr);
void CreateTimeParameters(TParamMgr &mgr, int hour, int minute, int second);
void CreateStartSyncParameters(TParamMgr &mgr, bool start_sync, int second);

// `count` binary parameters first_id.. titled "<title> (<n>/<count>)".
void AddBinaryParameters(TParamMgr &mgr, std::uint16_t first_id, int count, const std::string &title,
                         bool is_reversed, TParamFlags flags);
// Byte i of bytes[start..] goes to byte i mod 8 of parameter first_id + i/8;
// bytes beyond the array are stored as 0, missing parameters are skipped.
void StoreBytesInBinaryParameters(TParamMgr &mgr, std::uint16_t first_id, int byte_count,
                                  std::span<const std::uint8_t> bytes, std::size_t start);
// The reverse; a missing parameter gives zeros, and every element after the
// loaded ones is cleared.
void LoadBytesFromBinaryParameters(const TParamMgr &mgr, std::uint16_t first_id, int byte_count,
                                   std::span<std::uint8_t> bytes, std::size_t start);

// Reads one measurement block of the module into `buffer`; false on failure.
using TMeasDataReader = std::function<bool(std::uint32_t block_id, std::span<std::uint8_t> buffer)>;

// Reads the transceiver settings block and sets the lane parameters of the
// mode's physical lanes; the tracking flags go Off. False when the block
// cannot be read or a value is outside its parameter's range.
bool ReadTransceiverSettings(TParamMgr &mgr, int mode, const TMeasDataReader &read_meas_data);

// Reads a list value (ids 3888..3890) written by another program version,
// whose item values were numbered apart; an unknown value selects the
// default item.
void LoadLegacyListValue(TListParameter &param, TStream &stream, int mode, const std::string &file_version);

} // namespace framework
