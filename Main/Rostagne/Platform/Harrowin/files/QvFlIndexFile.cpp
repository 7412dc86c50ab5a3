/*
 * Turns slot entries of the index file into bytes and back. The Append functions add to the end of
 * the caller's vector, while ReadSlotEntry pulls its bytes through the caller's callback and stops
 * at the first non-zero code. No field carries a tag or an offset, so the order of the calls is
 * the format: AppendSlotEntry and the reading pair ReadSlotEntry and ReadChannelRecord must change
 * together. The writer bounds its loops by the limits, and the reader refuses counts above them.
 */
#include "QvFlIndexFile.h"

#include <algorithm>
#include <cstring>

namespace qvfl
{

void AppendText(std::vector<uint8_t> &out, const std::string &text, std::size_t width)
{
    const std::size_t n = std::min(text.size(), width);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    // "01.00;" in a width of 8 gives six characters and two zeros. A text that fills its width
    // gets no terminating zero.
    out.insert(out.end(), width - n, 0);
}

void AppendU16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(std::vector<uint8_t> &out, uint32_t value)
{
    // Lowest byte first on any machine: 0x12345678 goes out as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
}

void AppendIndexHeader(std::vector<uint8_t> &out, const std::string &model)
{
    AppendText(out, kIndexCompany, kIndexCompanySize);
    // The semicolon is joined on before the cut, so "Orvelin" gives exactly kIndexModel, but a
    // model of 16 or more characters loses it.
    AppendText(out, model + ";", kIndexModelSize);
    AppendText(out, kIndexFileType, kIndexFileTypeSize);
    AppendText(out, kIndexFormat, kIndexFormatSize);
    AppendText(out, kIndexVersion, kIndexVersionSize);
    // The widths add up to 16 + 16 + 16 + 8 + 8 + 64 = 128, which is kIndexHeaderSize; changing
    // one moves the entry count.
    AppendText(out, kIndexComment, kIndexCommentSize);
}

namespace
{

// Copies memory as it stands, without byte-order conversion, so integers go through AppendU16 and
// AppendU32 instead.
void AppendBytes(std::vector<uint8_t> &out, const void *data, std::size_t n)
{
    const auto *p = static_cast<const uint8_t *>(data);
    out.insert(out.end(), p, p + n);
}

} // namespace

void AppendSlotEntry(std::vector<uint8_t> &out, const QvFlSlotTableEntry &entry)
{
    AppendU32(out, entry.slotNumber);
    AppendU32(out, entry.channelCount);
    AppendU32(out, entry.applicationId);
    // The bound protects only the array access. A count of 130 would be written as 130 with 128
    // records behind it, and ReadSlotEntry refuses such an entry.
    const uint32_t channels = std::min(entry.channelCount, kMaxChannelRecords);
    for (uint32_t c = 0; c < channels; ++c) {
        const QvFlChannelRecord &record = entry.channels[c];
        AppendU32(out, record.slotId);
        AppendU32(out, record.channelId);
        AppendBytes(out, record.moduleName, sizeof record.moduleName);
        AppendBytes(out, record.reserved, sizeof record.reserved);
        AppendU32(out, record.optionCount);
        const uint32_t options = std::min(record.optionCount, kMaxOptionIds);
        for (uint32_t o = 0; o < options; ++o)
            AppendU16(out, record.optionIds[o]);
        AppendBytes(out, record.fileName, sizeof record.fileName);
    }
    // Follows the last used channel record directly, so its position depends on the counts before
    // it.
    AppendU32(out, entry.extraCount);
    const uint32_t extras = std::min(entry.extraCount, kMaxExtraRecords);
    for (uint32_t e = 0; e < extras; ++e) {
        const QvFlExtraRecord &extra = entry.extras[e];
        AppendU32(out, extra.pairCount);
        const uint32_t pairs = std::min(extra.pairCount, kMaxExtraPairs);
        // An extra record with 3 pairs takes 4 + 3 * 8 = 28 bytes.
        for (uint32_t p = 0; p < pairs; ++p) {
            AppendU32(out, extra.pairs[p][0]);
            AppendU32(out, extra.pairs[p][1]);
        }
    }
}

namespace
{

class FieldReader
{
  public:
    explicit FieldReader(const IndexReader &read) : m_read(read) {}

    int32_t U16(uint16_t &value)
    {
        // Zeroed because the value is put together even after a failed read; callers must look at
        // the code first.
        uint8_t b[2] = {};
        const int32_t code = m_read(b, sizeof b);
        value = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return code;
    }
    int32_t U32(uint32_t &value)
    {
        uint8_t b[4] = {};
        const int32_t code = m_read(b, sizeof b);
        // The casts come before the shifts because a byte of 0x80 or more shifted by 24 as an int
        // would reach the sign bit.
        value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return code;
    }
    int32_t Bytes(void *buffer, unsigned length) { return m_read(buffer, length); }

  private:
    // A reference, so the callback must outlive the reader.
    const IndexReader &m_read;
};

// Leaves the calling function with the code of a failed step. The do-while makes it a single
// statement, so it can be the body of a loop without braces.
#define QVFL_READ(expression)                                                                                \
    do {                                                                                                     \
        const int32_t code_ = (expression);                                                                  \
        if (code_ != 0)                                                                                      \
            return code_;                                                                                    \
    } while (0)

int32_t ReadChannelRecord(FieldReader &in, QvFlChannelRecord &record)
{
    QVFL_READ(in.U32(record.slotId));
    QVFL_READ(in.U32(record.channelId));
    QVFL_READ(in.Bytes(record.moduleName, sizeof record.moduleName));
    QVFL_READ(in.Bytes(record.reserved, sizeof record.reserved));
    QVFL_READ(in.U32(record.optionCount));
    // Must come before the loop, which would otherwise write past optionIds: 10 is accepted, 11
    // refused.
    if (record.optionCount > kMaxOptionIds)
        return QVFL_NOT_ALL_SETTINGS;
    for (uint32_t o = 0; o < record.optionCount; ++o)
        QVFL_READ(in.U16(record.optionIds[o]));
    QVFL_READ(in.Bytes(record.fileName, sizeof record.fileName));
    // Guarantees that the name ends inside its field and can be used as a C string; a name filling
    // the whole field is refused.
    if (std::memchr(record.fileName, 0, sizeof record.fileName) == nullptr)
        return QVFL_NOT_ALL_SETTINGS;
    return 0;
}

} // namespace

int32_t ReadSlotEntry(const IndexReader &read, QvFlSlotTableEntry &entry)
{
    // Unused records stay zero, whatever the entry held before. After a failure the entry is
    // partly filled.
    std::memset(&entry, 0, sizeof entry);
    FieldReader in(read);
    QVFL_READ(in.U32(entry.slotNumber));
    QVFL_READ(in.U32(entry.channelCount));
    QVFL_READ(in.U32(entry.applicationId));
    if (entry.channelCount > kMaxChannelRecords)
        return QVFL_NOT_ALL_SETTINGS;
    for (uint32_t c = 0; c < entry.channelCount; ++c)
        QVFL_READ(ReadChannelRecord(in, entry.channels[c]));
    QVFL_READ(in.U32(entry.extraCount));
    if (entry.extraCount > kMaxExtraRecords)
        return QVFL_NOT_ALL_SETTINGS;
    for (uint32_t e = 0; e < entry.extraCount; ++e) {
        QvFlExtraRecord &extra = entry.extras[e];
        QVFL_READ(in.U32(extra.pairCount));
        if (extra.pairCount > kMaxExtraPairs)
            return QVFL_NOT_ALL_SETTINGS;
        for (uint32_t p = 0; p < extra.pairCount; ++p) {
            QVFL_READ(in.U32(extra.pairs[p][0]));
            QVFL_READ(in.U32(extra.pairs[p][1]));
        }
    }
    return 0;
}

#undef QVFL_READ

} // namespace qvfl
