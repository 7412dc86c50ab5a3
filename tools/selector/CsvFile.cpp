/*
 * Reads a text file into memory and splits it into rows of fields, which pile up in rows_ until
 * Clear. ReadAll loads the bytes and hands them to Parse, a one-pass state machine that keeps only
 * printable ASCII and well-formed UTF-8. GetField then looks up single values. An IPv4 address
 * value with its text form sits beside the reader.
 */
#include "CsvFile.h"

#include "SelectorSettings.h"

namespace
{

// The length of the UTF-8 sequence that starts at data[i], when the bytes
// there form one; 0 otherwise.
std::size_t Utf8SequenceLength(const unsigned char *data, std::size_t i, std::size_t size)
{
    // C0 and C1 could only start over-long forms and F5 upwards lies beyond Unicode, so neither
    // range is accepted as a lead byte.
    const unsigned char lead = data[i];
    std::size_t length;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    // A sequence cut off by the end of the data is refused before its bytes are read.
    if (i + length > size)
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((data[i + k] & 0xC0) != 0x80)
            return 0;
    const unsigned char second = data[i + 1];
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0; // over-long, a surrogate or beyond U+10FFFF
    return length;
}

bool IsLineEnd(unsigned char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

void CQvCsvFile::Parse(const char *text, std::size_t size, std::size_t maxRows)
{
    const auto *data = reinterpret_cast<const unsigned char *>(text);
    bool inQuotes = false;
    std::vector<std::string> row;
    std::string field;
    std::size_t added = 0;
    bool pending = false; // bytes of a row not yet ended
    // Tells whether the row limit is reached. Only rows added by this call count, not those
    // already in rows_.
    auto endRow = [&] {
        row.push_back(std::move(field));
        field.clear();
        rows_.push_back(std::move(row));
        row.clear();
        pending = false;
        return maxRows != 0 && ++added >= maxRows;
    };
    // A printable byte or a whole UTF-8 sequence is added; every other byte
    // (tab, line ends inside quotes, other control bytes, stray bytes) drops.
    auto add = [&](std::size_t &i) {
        const unsigned char c = data[i];
        if (c >= 0x20 && c < 0x7F) {
            field += static_cast<char>(c);
        } else if (std::size_t n = Utf8SequenceLength(data, i, size)) {
            field.append(text + i, n);
            // The caller's loop adds one more, so a three-byte sequence advances i by 2 here.
            i += n - 1;
        }
    };
    std::size_t i = 0;
    for (; i < size; ++i) {
        const unsigned char c = data[i];
        pending = true;
        if (inQuotes) {
            if (c == '"') {
                // A doubled quote inside quotes stands for one: "b""c" gives b"c.
                if (i + 1 < size && data[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                add(i);
            }
            continue;
        }
        // Quotes may open in mid-field: ab"c,d" becomes the single field abc,d.
        if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (IsLineEnd(c)) {
            // Two line-end bytes are taken as one, so three LFs in a row end the current row and
            // then add a row with one empty field.
            if (i + 1 < size && IsLineEnd(data[i + 1]))
                ++i;
            if (endRow())
                return;
        } else {
            add(i);
        }
    }
    // The last line without a line end still ends its row.
    if (pending)
        endRow();
}

int CQvCsvFile::ReadAll(const std::string &path, std::size_t maxRows, std::size_t bufferSize)
{
    // Path and name are set even when opening fails.
    path_ = path;
    fileName_ = GetFileNamePart(path, true);
    if (path.empty() || !OpenRead(path))
        return 0;
    // The extra byte gives an empty file a buffer too. A nonzero bufferSize limits how much of the
    // file is parsed.
    if (bufferSize == 0)
        bufferSize = GetLength() + 1;
    std::vector<char> buffer(bufferSize);
    const std::size_t got = Read(buffer.data(), buffer.size());
    Parse(buffer.data(), got, maxRows);
    Close();
    return 1;
}

std::string CQvCsvFile::GetField(std::size_t row, std::size_t column) const
{
    // Rows may differ in length, so the column is checked against its own row.
    if (row >= rows_.size() || column >= rows_[row].size())
        return {};
    return rows_[row][column];
}

void CQvCsvFile::Clear()
{
    rows_.clear();
    fileName_.clear();
}

std::string CQvIPAddress::ToString() const
{
    // to_string promotes each byte to int, so 192 prints as digits, not as a character.
    return std::to_string(a_) + "." + std::to_string(b_) + "." + std::to_string(c_) + "." +
           std::to_string(d_);
}
