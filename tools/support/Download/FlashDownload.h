// Download: the flash download console over the maintenance library. It
// writes firmware and FPGA configuration images into a unit controller's
// flash (falling back to the JTAG flash programmer for the firmware area),
// converts images between binary and S-record form, and stops the
// controller's tasks or resets it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace download
{

// Results besides the maintenance library's own codes.
inline constexpr int32_t kNetworkError = -196611;
inline constexpr int32_t kUsageError = -196613;
inline constexpr int32_t kMemoryError = -196620;

// The folder image names on the command line are relative to.
inline constexpr const char *kImageFolder = "C:\\Program Files\\Velmora\\Orvelin\\Download\\Orvelin\\";

// Where the output goes (stdout in the program).
using Print = std::function<void(const std::string &text)>;

// The whole run: `args` is the command line with the program's name first.
// Returns the 32-bit exit code: 0, or the negative code of the last failure.
int32_t RunDownload(const std::vector<std::string> &args, const Print &print);

} // namespace download
