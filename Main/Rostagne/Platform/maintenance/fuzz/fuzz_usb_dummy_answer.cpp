/*
 * Runs arbitrary report bytes through the answer parser and the CRC sealing, in both byte orders.
 * Input shorter than a report leaves the rest zero. Sealing works on a copy, so both rounds start
 * from the same bytes.
 */
#include "usb_report.h"

#include <cstdint>
#include <cstdlib>

// Any 64 bytes parse; a sealed report always passes its CRC check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    gessamy::Report r{};
    for (size_t i = 0; i < size && i < r.size(); ++i)
        r[i] = data[i];
    gessamy::Crc16 crc;
    for (bool big : {true, false}) {
        gessamy::ByteOrder o{big};
        gessamy::Answer a = gessamy::parseAnswer(r, o);
        if (a.payload != &r[gessamy::kPayloadOffset])
            std::abort();
        gessamy::Report s = r;
        gessamy::sealReport(s, o, crc);
        if (!gessamy::crcMatches(s, o, crc))
            std::abort();
    }
    return 0;
}
