// Motorola S-record text as the maintenance library writes and reads it:
// one S0 header, S3 data records of 32 bytes with 32-bit addresses, one
// final S3 record for the rest (written even when nothing remains), no
// termination record. Upper-case hexadecimal, one record a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace maintcodec
{

// The whole file text for `image` with the first byte at `baseAddress`.
// The header carries `name` (at most 252 bytes of it, so that the byte
// count fits its two digits).
std::string encodeSRecords(const uint8_t *image, std::size_t size, uint32_t baseAddress,
                           std::string_view name);

// The header name for an output path: what follows its last path separator.
std::string srecordNameForPath(std::string_view path);

struct SRecordDecode {
    bool ok = false;        // false: the text is refused
    std::size_t stored = 0; // bytes placed into the buffer (at most its capacity)
    std::size_t total = 0;  // data bytes the records carry in all
};

// Decodes the text word by word (white space separates records). S0, S5 and
// S7 are skipped; the data of every S3 record is appended in text order
// (record addresses and checksums are not used); S1, S2, S8, S9 and anything
// else refuse the text, as does an S3 record that is too short for its byte
// count or holds a character that is not a hexadecimal digit.
SRecordDecode decodeSRecords(std::string_view text, uint8_t *buffer, std::size_t capacity);

} // namespace maintcodec
