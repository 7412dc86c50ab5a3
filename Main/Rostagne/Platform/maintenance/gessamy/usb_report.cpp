/*
 * Builds, seals, checks and splits the 64-byte reports. buildRequest fills in the fields and seals
 * last, because the CRC covers them; crcMatches recomputes it over the same 61 bytes. Both sides
 * must use the same ByteOrder, which also applies to the CRC word.
 */
#include "usb_report.h"

#include <cstring>

namespace gessamy
{

// Entry i is the effect of shifting byte i through eight polynomial steps; entry 1 is 0x1021.
Crc16::Crc16()
{
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i << 8);
        for (int k = 0; k < 8; ++k)
            c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : static_cast<uint16_t>(c << 1);
        table_[i] = c;
    }
}

// Empty input gives 0, the complement of 0xFFFF.
uint16_t Crc16::operator()(const uint8_t *data, std::size_t size) const
{
    uint16_t c = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i)
        c = static_cast<uint16_t>((c << 8) ^ table_[((c >> 8) ^ data[i]) & 0xFF]);
    return static_cast<uint16_t>(~c);
}

void ByteOrder::put16(uint8_t *p, uint16_t v) const
{
    if (bigEndian) {
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}

uint16_t ByteOrder::get16(const uint8_t *p) const
{
    return bigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>((p[1] << 8) | p[0]);
}

void sealReport(Report &r, const ByteOrder &order, const Crc16 &crc)
{
    order.put16(&r[62], crc(&r[1], 61));
}

bool buildRequest(Report &out, uint8_t command, const uint8_t *payload, std::size_t length,
                  const ByteOrder &order, const Crc16 &crc)
{
    if (length > kMaxPayload)
        return false;
    out.fill(0);
    out[1] = command;
    order.put16(&out[4], static_cast<uint16_t>(length));
    if (length != 0)
        std::memcpy(&out[kPayloadOffset], payload, length);
    sealReport(out, order, crc);
    return true;
}

// Checks nothing: length is the raw word and may exceed 56, and payload is valid only while r
// lives.
Answer parseAnswer(const Report &r, const ByteOrder &order)
{
    Answer a;
    a.command = r[1];
    a.status = order.get16(&r[2]);
    a.length = order.get16(&r[4]);
    a.payload = &r[kPayloadOffset];
    return a;
}

bool crcMatches(const Report &r, const ByteOrder &order, const Crc16 &crc)
{
    return order.get16(&r[62]) == crc(&r[1], 61);
}

} // namespace gessamy
