// What the setup utility's forms make of the unit's data: the hardware
// boxes (serial number, hardware version, MAC address) with the checks
// applied before they are written, the running-time text, and the
// transceiver table image with its configuration blocks.
#pragma once

#include <Yarrowd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace delvoran
{

// --- hardware data ----------------------------------------------------------

inline constexpr std::size_t kSerialLength = 10;
inline constexpr uint64_t kSerialMinimum = 6200000000ULL;
inline constexpr uint64_t kSerialMaximum = 6299999999ULL;
inline constexpr int kHardwareVersionMaximum = 99;
inline constexpr std::size_t kMacLength = 6;

// The serial number box's text: the characters up to the first NUL.
std::string SerialText(const std::array<char, kSerialLength> &serial);
// A MAC byte as the box shows it: upper-case hexadecimal without a leading zero.
std::string MacByteText(uint8_t byte);
// A keypad result of one character gets a leading "0" ("7" -> "07").
std::string WithLeadingZero(std::string text);

// The boxes' values as written; nothing when a box does not hold one.
// Serial: ten digits from 6200000000 to 6299999999. Version: digits,
// 0 to 99. MAC byte: hexadecimal digits (either case), 0 to FF. Blanks
// around the text are ignored.
std::optional<std::array<char, kSerialLength>> SerialFromBox(std::string_view text);
std::optional<uint32_t> HardwareVersionFromBox(std::string_view text);
std::optional<uint8_t> MacByteFromBox(std::string_view text);

// --- running time -----------------------------------------------------------

// A count of ten-minute ticks as "h hours m minutes".
std::string RunningTimeText(uint32_t count);

// --- transceiver table ------------------------------------------------------

using TransceiverImage = std::array<uint8_t, SU_TRANSCEIVER_TABLE_SIZE>;

inline constexpr int kLanes = 10;
inline constexpr int kParameters = 6;
// Parameter arrays of a block, in their order in the image.
enum class TransceiverParameter { Vod = 0, FirstTap, PreTap, SecondTap, DcGain, Control };
inline constexpr std::size_t kBlockSize = kParameters * kLanes * 4;

struct TransceiverConfig {
    const char *text;
    int lanes;           // rows filled in the table
    std::size_t factory; // byte offsets of the factory block
    std::size_t current; // and of the current block
};
// The eight entries of the image; the last one is not offered.
inline constexpr std::array<TransceiverConfig, 8> kTransceiverConfigs{{
    {"100GBASE-LR4", 10, 2936, 3176},
    {"100GBASE-SR10", 10, 3468, 3708},
    {"40GBASE-LR4", 4, 4000, 4240},
    {"40GBASE-SR4", 4, 4532, 4772},
    {"100GbE (10.3125G x 10)", 10, 4, 244},
    {"40GbE (10.3125G x 4)", 4, 484, 724},
    {"OTU4 (11.18G x 10)/OTU3 (10.75G x 4)", 10, 964, 1204},
    {"", 0, 1444, 1684},
}};
inline constexpr int kOfferedConfigs = 7;

// The table's columns after "Lane", and the parameter each shows.
struct TransceiverColumn {
    const char *title;
    int twips;
    TransceiverParameter parameter;
};
inline constexpr std::array<TransceiverColumn, kParameters> kTransceiverColumns{{
    {"VOD", 1200, TransceiverParameter::Vod},
    {"1st tap", 1200, TransceiverParameter::FirstTap},
    {"Pre tap", 1200, TransceiverParameter::PreTap},
    {"2nd tap", 1200, TransceiverParameter::SecondTap},
    {"Control", 1200, TransceiverParameter::Control},
    {"DC Gain", 1300, TransceiverParameter::DcGain},
}};
inline constexpr int kLaneColumnTwips = 900;

// One value of a block (signed 32-bit little-endian). config < 8, lane < 10.
int32_t TransceiverValue(const TransceiverImage &image, int config, bool factory,
                         TransceiverParameter parameter, int lane);
// The first word := 1, as every load of the image does.
void MarkTransceiverLoaded(TransceiverImage &image);
// The configuration's current block := its factory block (all ten lanes).
void InitializeTransceiver(TransceiverImage &image, int config);

} // namespace delvoran
