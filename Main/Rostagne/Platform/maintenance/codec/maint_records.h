// Where a unit controller keeps its two fixed records in flash 0 (selector
// 0), and the fields of the maintain record: shared by the maintenance
// library, which reads and writes the records whole, and the unit emulator,
// which takes the unit id of the unit-information area after a reset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace maintcodec
{

constexpr uint32_t kTransceiverAddress = 0x7FA0000;
constexpr std::size_t kTransceiverTableSize = 29484;

constexpr uint32_t kMaintainAddress = 0x7FC0000;
constexpr std::size_t kMaintainRecordSize = 776;
// Fields of the maintain record, as offsets into it.
constexpr std::size_t kBoardInfoOffset = 412; // four 32-bit words
constexpr std::size_t kMacOffset = 428;       // six bytes
constexpr std::size_t kPlimskOffset = 436;    // one 32-bit word
constexpr std::size_t kUnitInfoOffset = 440;  // the unit-information area:
constexpr std::size_t kUnitInfoSize = 336;    // its first 32-bit word (little-endian) is the unit id

// The unit ids a chassis can carry.
constexpr uint32_t kFirstUnitId = 1;
constexpr uint32_t kLastUnitId = 16;

} // namespace maintcodec
