// The 64-byte report of the two USB boards, request and answer alike:
// report id, command, status word, length word, 56 payload bytes and a
// CRC-16 over bytes 1 to 61. Words are big-endian unless the system runs
// without byte-order conversion, then little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gessamy
{

constexpr std::size_t kReportSize = 64;
constexpr std::size_t kPayloadOffset = 6;
constexpr std::size_t kMaxPayload = 56;
using Report = std::array<uint8_t, kReportSize>;

// CRC-16/GENIBUS: polynomial 0x1021, initial 0xFFFF, no reflection, result
// complemented. Each device object builds its own table.
class Crc16
{
  public:
    Crc16();
    uint16_t operator()(const uint8_t *data, std::size_t size) const;

  private:
    std::array<uint16_t, 256> table_;
};

enum Status : uint16_t { kStatusNormal = 0, kStatusError = 1, kStatusBusy = 2 };

struct ByteOrder {
    bool bigEndian = true;
    void put16(uint8_t *p, uint16_t v) const;
    uint16_t get16(const uint8_t *p) const;
};

// A request with its CRC; false when the payload is longer than 56 bytes.
bool buildRequest(Report &out, uint8_t command, const uint8_t *payload, std::size_t length,
                  const ByteOrder &order, const Crc16 &crc);

struct Answer {
    uint8_t command = 0;
    uint16_t status = 0;
    uint16_t length = 0;
    const uint8_t *payload = nullptr; // into the report
};

Answer parseAnswer(const Report &r, const ByteOrder &order);
bool crcMatches(const Report &r, const ByteOrder &order, const Crc16 &crc);
// Puts the CRC into bytes 62-63 (for boards and fakes).
void sealReport(Report &r, const ByteOrder &order, const Crc16 &crc);

} // namespace gessamy
