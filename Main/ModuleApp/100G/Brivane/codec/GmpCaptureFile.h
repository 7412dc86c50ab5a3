// The GMP capture file: what the OTN application writes to Tmp/BRIVANE.bin
// and the capture viewer reads. Little-endian, written and read field by
// field:
//
//   0   8  tag (the first eight bytes of the UTF-16LE text "BRVAN_00");
//          written, read and not checked
//   8   4  record count n, unsigned
//   12  4  trigger index, 0-based; FF FF FF FF: no trigger
//   16  n x 16 records
//
// A record (16 bytes, one GMP frame): JC1, JC2, the CnD sum (signed 16 bits),
// JC1 valid, JC2 valid, CRC of JC3, CRC of JC6 (non-zero: true), Cm(t)
// (signed 32 bits), the GMP state, three unused bytes.
//
// Byte spans in, values out: no files, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gmpfile
{

constexpr std::size_t kHeadSize = 16;
constexpr std::size_t kRecordSize = 16;
constexpr std::uint32_t kNoTrigger = 0xFFFFFFFFu;
// The most records a file may announce; a count above it is refused.
constexpr std::uint32_t kMaxRecords = 999'999'999u;

// One GMP frame. The byte fields keep what the file holds (the OTN
// application writes 0xFF for true).
struct Record {
    std::uint8_t OH_JC1 = 0;
    std::uint8_t OH_JC2 = 0;
    std::uint16_t CnD = 0; // signed in the file: see CnDSum()
    std::uint8_t Valid_JC1 = 0;
    std::uint8_t Valid_JC2 = 0;
    std::uint8_t CRC_JC3 = 0;
    std::uint8_t CRC_JC6 = 0;
    std::uint32_t Cm = 0; // signed in the file: see CmValue()
    std::uint8_t Status = 0;
    std::uint8_t Reserved[3] = {0, 0, 0};

    std::int16_t CnDSum() const { return static_cast<std::int16_t>(CnD); }
    std::int32_t CmValue() const { return static_cast<std::int32_t>(Cm); }
    bool operator==(const Record &) const = default;
};

// The text of a GMP state 0..31; "-" for every other value.
const char *StatusText(int state);

// The 16 bytes of one record, and the record of 16 bytes.
void EncodeRecord(const Record &record, std::uint8_t *out);
Record DecodeRecord(const std::uint8_t *in);

// A whole file: the tag, the count of `records`, the trigger (kNoTrigger or
// an index) and the records.
std::vector<std::uint8_t> EncodeFile(std::span<const Record> records, std::uint32_t trigger);

enum class ReadError {
    None,
    ShortHead,       // fewer than 16 bytes: no count, no trigger
    CountTooLarge,   // the count is above kMaxRecords
    TriggerAfterEnd, // a trigger index above the count
};

struct Contents {
    std::uint32_t Count = 0;
    std::optional<std::uint32_t> Trigger; // none for FF FF FF FF
    // The records the file holds whole (at most Count); the others of the
    // count are zero records and take no memory.
    std::vector<Record> Records;

    // Record k (0-based) of the count: a zero record past the file's.
    Record At(std::uint32_t k) const { return k < Records.size() ? Records[k] : Record{}; }
};

struct ReadResult {
    ReadError Error = ReadError::None;
    Contents Data; // empty unless Error is None
};

// Reads a whole file image. A file that ends inside its records (or a
// count above the records it holds) gives zero records for the rest; only
// the records present are stored, after the count and the trigger have
// been checked.
ReadResult Read(std::span<const std::uint8_t> bytes);

// A short English text of an error ("" for None).
const char *ErrorText(ReadError error);

} // namespace gmpfile
