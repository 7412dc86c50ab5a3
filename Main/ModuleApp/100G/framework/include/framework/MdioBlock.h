// The optical module's MDIO information record (measurement block 0x3106)
// and the module data item of an MDIO register read, as the module of every
// application answers them. Words are in the module's byte order.
// Header-only, no dependencies: the unit emulator writes the record by it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace framework::mdio_block
{

inline constexpr std::uint32_t kItem = 0x3106;
inline constexpr std::size_t kSize = 90;
inline constexpr std::size_t kStatusAt = 2; // 16 bits, bit 0 valid
// Flagged 32-bit items: the flag byte, then the word.
inline constexpr std::size_t kMdioVersionAt = 4;
inline constexpr std::size_t kHwRevisionAt = 9;
inline constexpr std::size_t kModuleHwAt = 24;
inline constexpr std::size_t kModuleFwAt = 29;
inline constexpr std::size_t kModuleStateAt = 34;
// Flagged texts: the flag byte, then 16 bytes.
inline constexpr std::size_t kVendorNameAt = 39;
inline constexpr std::size_t kVendorPartAt = 56;
inline constexpr std::size_t kVendorSerialAt = 73;
inline constexpr std::size_t kTextSize = 16;
// The module data item of a register read: a 32-bit address in, the 32-bit
// value out.
inline constexpr std::uint16_t kReadItem = 1;

static_assert(kVendorSerialAt + 1 + kTextSize == kSize);

} // namespace framework::mdio_block
