/*
 * Turns Record values into the bytes of a capture file and back, in memory. EncodeFile writes the
 * 16-byte head and hands the records to EncodeRecord; Read checks the head first, then has
 * DecodeRecord build the records that are present whole. EncodeRecord and DecodeRecord spell out
 * the same offsets separately, so a changed offset must change in both, or files will be read back
 * wrongly. A refused file gives an error code and empty Contents.
 */
#include "Brivane/codec/GmpCaptureFile.h"

#include <algorithm>

namespace gmpfile
{
namespace
{

std::uint32_t Le32(const std::uint8_t *p)
{
    // Widened before the shift: a plain int shifted by 24 would run into its sign bit for p[3] of
    // 0x80 or more.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Writes the low `size` bytes of value, lowest first: 0xFFFD in 2 bytes becomes FD FF. The size
// may be at most 4, as a shift by 32 is undefined.
void PutLe(std::uint8_t *p, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

const char *StatusText(int state)
{
    static const char *const kTexts[32] = {"Start Hunt",
                                           "Hunt-A",
                                           "Hunt-B",
                                           "Hunt-C",
                                           "Hunt-D",
                                           "Hunt-E",
                                           "Hunt-F",
                                           "Accept Received C8",
                                           "S+1",
                                           "S+2",
                                           "S-1",
                                           "S-2",
                                           "-",
                                           "-",
                                           "-",
                                           "-",
                                           "-",
                                           "Cm(t) Unchange",
                                           "Cm(t) Inc 1",
                                           "Cm(t) Inc 2",
                                           "Cm(t) Dec 1",
                                           "Cm(t) Dec 2",
                                           "Cm(t) Inc >2",
                                           "-",
                                           "Cm(t) Dec <2",
                                           "-",
                                           "-",
                                           "-",
                                           "-",
                                           "-",
                                           "-",
                                           "-"};
    // The place in the table is the state number, so the "-" entries must stay to keep later texts
    // in step: 17 gives "Cm(t) Unchange".
    return state >= 0 && state < 32 ? kTexts[state] : "-";
}

void EncodeRecord(const Record &r, std::uint8_t *out)
{
    out[0] = r.OH_JC1;
    out[1] = r.OH_JC2;
    PutLe(out + 2, r.CnD, 2);
    out[4] = r.Valid_JC1;
    out[5] = r.Valid_JC2;
    out[6] = r.CRC_JC3;
    out[7] = r.CRC_JC6;
    PutLe(out + 8, r.Cm, 4);
    out[12] = r.Status;
    // The unused bytes are written as zeros whatever the record holds.
    out[13] = out[14] = out[15] = 0;
}

Record DecodeRecord(const std::uint8_t *in)
{
    // Bytes 13 to 15 are not read, so Reserved stays zero whatever the file holds there.
    Record r;
    r.OH_JC1 = in[0];
    r.OH_JC2 = in[1];
    r.CnD = static_cast<std::uint16_t>(in[2] | in[3] << 8);
    r.Valid_JC1 = in[4];
    r.Valid_JC2 = in[5];
    r.CRC_JC3 = in[6];
    r.CRC_JC6 = in[7];
    r.Cm = Le32(in + 8);
    r.Status = in[12];
    return r;
}

std::vector<std::uint8_t> EncodeFile(std::span<const Record> records, std::uint32_t trigger)
{
    std::vector<std::uint8_t> bytes(kHeadSize + kRecordSize * records.size());
    // "BRVA" as UTF-16LE: the first eight bytes of "BRVAN_00".
    const char tag[4] = {'B', 'R', 'V', 'A'};
    for (int i = 0; i < 4; ++i)
        PutLe(&bytes[2 * static_cast<std::size_t>(i)], static_cast<std::uint8_t>(tag[i]), 2);
    PutLe(&bytes[8], static_cast<std::uint32_t>(records.size()), 4);
    PutLe(&bytes[12], trigger, 4);
    for (std::size_t i = 0; i < records.size(); ++i)
        EncodeRecord(records[i], &bytes[kHeadSize + kRecordSize * i]);
    return bytes;
}

ReadResult Read(std::span<const std::uint8_t> bytes)
{
    ReadResult result;
    if (bytes.size() < kHeadSize) {
        result.Error = ReadError::ShortHead;
        return result;
    }
    const std::uint32_t count = Le32(&bytes[8]);
    const std::uint32_t trigger = Le32(&bytes[12]);
    // Both head checks come before Data is touched, so an error leaves it empty.
    if (count > kMaxRecords) {
        result.Error = ReadError::CountTooLarge;
        return result;
    }
    // kNoTrigger is exempt because, as a number, it lies above the largest count. A trigger equal
    // to the count passes: 30 of 30 is accepted, 31 is refused.
    if (trigger != kNoTrigger && trigger > count) {
        result.Error = ReadError::TriggerAfterEnd;
        return result;
    }
    Contents &c = result.Data;
    c.Count = count;
    if (trigger != kNoTrigger)
        c.Trigger = trigger;
    // The division drops a record cut short: a 60-byte file holds (60 - 16) / 16 = 2. Memory thus
    // follows the bytes present, not the announced count.
    const std::size_t held = std::min<std::size_t>(count, (bytes.size() - kHeadSize) / kRecordSize);
    c.Records.reserve(held);
    for (std::size_t i = 0; i < held; ++i)
        c.Records.push_back(DecodeRecord(&bytes[kHeadSize + kRecordSize * i]));
    return result;
}

const char *ErrorText(ReadError error)
{
    switch (error) {
    case ReadError::None:
        return "";
    case ReadError::ShortHead:
        return "The file is too short for its head";
    case ReadError::CountTooLarge:
        return "The record count is too large";
    case ReadError::TriggerAfterEnd:
        return "The trigger lies after the last record";
    }
    return "";
}

} // namespace gmpfile
