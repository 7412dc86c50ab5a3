/*
 * Turns a memory image into S-record text and such text back into bytes. Encoding writes the
 * header, then full data records, then one shorter record, which is empty when the size is a
 * multiple of 32. Decoding walks the words of the text and stops at the first one it refuses, so
 * the bytes and totals gathered up to there stay in the result with ok false.
 */
#include "srecord.h"

#include "QvText.h"

#include <cstdio>

namespace maintcodec
{

namespace
{

constexpr std::size_t kDataPerRecord = 32;
constexpr std::size_t kMaxHeaderName = 252;

void appendHex(std::string &out, unsigned value)
{
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", value & 0xFFu);
    out += buf;
}

// One S3 record: count, address, data, checksum, line end.
void appendDataRecord(std::string &out, uint32_t address, const uint8_t *data, std::size_t n)
{
    char head[16];
    // The byte count covers four address bytes, the data and the checksum: 32 data bytes give 37,
    // the 25 hex in the fixed prefix below.
    const unsigned count = static_cast<unsigned>(n + 5);
    if (n == kDataPerRecord)
        std::snprintf(head, sizeof head, "S325%08X", address);
    else
        std::snprintf(head, sizeof head, "S3%02X%08X", count, address);
    out += head;
    unsigned sum =
        count + (address >> 24) + ((address >> 16) & 0xFFu) + ((address >> 8) & 0xFFu) + (address & 0xFFu);
    for (std::size_t i = 0; i < n; ++i) {
        appendHex(out, data[i]);
        sum += data[i];
    }
    char tail[4];
    // The checksum is the complement of the sum's low byte. An empty record at address 0 has sum 5
    // and reads S30500000000FA.
    std::snprintf(tail, sizeof tail, "%02X\n", ~sum & 0xFFu);
    out += tail;
}

using qvtext::HexDigit;

bool hexByte(std::string_view s, std::size_t at, uint8_t &out)
{
    if (at + 2 > s.size())
        return false;
    int hi = HexDigit(s[at]);
    int lo = HexDigit(s[at + 1]);
    if (hi < 0 || lo < 0)
        return false;
    out = static_cast<uint8_t>(hi * 16 + lo);
    return true;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::string srecordNameForPath(std::string_view path)
{
    // Either separator counts, whatever the platform; a path that ends in one gives an empty name.
    std::size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string encodeSRecords(const uint8_t *image, std::size_t size, uint32_t baseAddress,
                           std::string_view name)
{
    if (name.size() > kMaxHeaderName)
        name = name.substr(0, kMaxHeaderName);
    std::string out;
    // A full record takes 79 characters with its line end, so 80 for each is enough and the text
    // grows without reallocation.
    out.reserve(32 + name.size() * 2 + (size / kDataPerRecord + 1) * 80);

    char head[16];
    // Two address bytes and the checksum add 3, so a name of 252 bytes reaches 255, the most two
    // digits hold.
    const unsigned count = static_cast<unsigned>(name.size() + 3);
    std::snprintf(head, sizeof head, "S0%02X0000", count);
    out += head;
    unsigned sum = count;
    for (char c : name) {
        appendHex(out, static_cast<uint8_t>(c));
        sum += static_cast<uint8_t>(c);
    }
    char tail[4];
    std::snprintf(tail, sizeof tail, "%02X\n", ~sum & 0xFFu);
    out += tail;

    std::size_t offset = 0;
    // The offset never passes the size, so the unsigned difference cannot wrap; 70 bytes give two
    // full records and one of 6.
    for (; size - offset >= kDataPerRecord; offset += kDataPerRecord)
        appendDataRecord(out, baseAddress + static_cast<uint32_t>(offset), image + offset, kDataPerRecord);
    appendDataRecord(out, baseAddress + static_cast<uint32_t>(offset), image + offset, size - offset);
    return out;
}

SRecordDecode decodeSRecords(std::string_view text, uint8_t *buffer, std::size_t capacity)
{
    SRecordDecode r;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
        std::size_t start = pos;
        while (pos < text.size() && !isSpace(text[pos]))
            ++pos;
        // Only white space was left, so the text ends here and is accepted; an empty text is
        // accepted too, with both totals 0.
        if (start == pos)
            break;
        std::string_view word = text.substr(start, pos - start);
        if (word.size() >= 2 && word[0] == 'S' && (word[1] == '0' || word[1] == '5' || word[1] == '7'))
            continue;
        if (word.size() < 2 || word[0] != 'S' || word[1] != '3')
            return r; // S1, S2 (16/24-bit addresses), S8, S9 and any other text
        uint8_t count = 0;
        if (!hexByte(word, 2, count) || count < 5)
            return r;
        const std::size_t n = count - 5u;
        // Data digits start after two characters of type, two of count and eight of address.
        const std::size_t dataAt = 4 + 8;
        if (word.size() < dataAt + 2 * n)
            return r;
        for (std::size_t i = 0; i < 8; ++i)
            if (HexDigit(word[4 + i]) < 0)
                return r;
        for (std::size_t i = 0; i < n; ++i) {
            uint8_t b = 0;
            if (!hexByte(word, dataAt + 2 * i, b))
                return r;
            // Bytes beyond the capacity are counted but not stored, so a total above stored tells
            // the caller that the buffer was too small.
            if (r.stored < capacity)
                buffer[r.stored++] = b;
            ++r.total;
        }
    }
    r.ok = true;
    return r;
}

} // namespace maintcodec
