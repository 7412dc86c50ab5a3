// The module record of command 0x0001 (539 bytes) and the option entry of
// command 0x0015 (41 bytes), field by field in the link's byte order.
#pragma once

#include "codec/Endian.h"

#include "QvCmRecords.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace cmrecord
{

constexpr std::size_t kModuleRecordSize = 539;
constexpr std::size_t kFpgaEntrySize = 9;
constexpr std::size_t kOptionEntrySize = 41;
constexpr std::size_t kNameSize = 10;

// Ten name bytes into a zero-terminated text: trailing blanks (and zero
// bytes among them) are dropped, blanks inside stay.
void TrimName(const uint8_t *field, char out[11]);

// False (record cleared) when the span is shorter than a record.
bool ReadModuleRecord(std::span<const uint8_t> bytes, const CQvEndian &endian, QVMODULEINFO &out);
// Writes the 539 bytes; names are padded with blanks. False on a short span.
bool WriteModuleRecord(const QVMODULEINFO &in, std::span<uint8_t> bytes, const CQvEndian &endian);

bool ReadOptionEntry(std::span<const uint8_t> bytes, const CQvEndian &endian, QVOPTIONINFO &out);
bool WriteOptionEntry(const QVOPTIONINFO &in, std::span<uint8_t> bytes, const CQvEndian &endian);

} // namespace cmrecord
