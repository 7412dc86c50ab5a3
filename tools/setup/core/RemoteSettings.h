// The remote-interface settings of the settings text file SuData_Orveli.txt
// in the program folder, as the setup utility reads and rewrites them.
//
// Reading takes the six remote keys (exact case) from any line before the
// first "[Dip switch]" line and keeps every line from there to the end
// untouched; writing puts back a "[Remote]" block, an empty line and the
// kept lines. The main program's settings reader (Mivvel) reads the result.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace delvoran
{

inline constexpr const char *kSettingsFileName = "SuData_Orveli.txt";

struct RemoteSettings {
    std::string ActiveIf = "Ethernet"; // "Ethernet", "GPIB" or "None"
    std::string Gpib = "DEVICE";       // carried through
    int32_t GpibAddrTovik = 1;         // 1 to 30
    int32_t GpibAddr = 1;              // carried through
    int32_t GpibIfName = 1;            // carried through
    int32_t EtherPort = 5001;          // 1024 to 5001
};

// The lines from "[Dip switch]" on, trimmed; free slots hold kFreeSlot.
inline constexpr std::size_t kDipSwitchSlots = 4096;
inline constexpr const char *kFreeSlot = "FFFF";
using DipSwitchLines = std::array<std::string, kDipSwitchSlots>;

// What the utility holds for its whole run.
struct SetupState {
    RemoteSettings remote;
    DipSwitchLines dipSwitch;
};

// The number a value text begins with (blanks skipped, an optional sign,
// digits, an optional fraction), rounded to the nearest integer with
// halves to even; 0 when it begins with no number. Nothing when the number
// does not fit 32 bits.
std::optional<int32_t> LeadingNumber(std::string_view text);

// Reads the file of `folder` (empty: the program folder) into `state`. On
// failure shows the error dialog ("0x00020" missing, "0x00021" invalid
// values or no "[Dip switch]" line, "0x00023" too many kept lines) and gives
// false; replaced values stay in `state`.
bool subReadRemoteCntFile(SetupState &state, const std::string &folder = {});

// Rewrites the file of `folder`: the "[Remote]" block, an empty line and
// the kept lines, CR LF line ends. A missing file shows "0x00020" and
// writes nothing. The new text is written beside the file and renamed over
// it, so a failed write leaves the old file whole (false, no message).
bool subWriteRemoteCntFile(const SetupState &state, const std::string &folder = {});

// The text subWriteRemoteCntFile() writes.
std::string RemoteFileText(const SetupState &state);

} // namespace delvoran
