/*
 * Feeds arbitrary text to the S-record decoder, checks its counts, and checks that fully stored
 * data comes back unchanged after encoding and decoding again.
 */
#include "srecord.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    // The capacity runs from 0 to 96 with the input size, so texts that overfill the buffer are
    // tried as well.
    std::vector<uint8_t> buf(size % 97);
    maintcodec::SRecordDecode d = maintcodec::decodeSRecords(text, buf.data(), buf.size());
    if (d.stored > buf.size() || d.stored > d.total)
        std::abort();
    // What was decoded survives an encode/decode round trip.
    if (d.ok && d.stored == d.total) {
        std::string again = maintcodec::encodeSRecords(buf.data(), d.stored, 0, "f");
        std::vector<uint8_t> back(d.stored + 1);
        maintcodec::SRecordDecode e = maintcodec::decodeSRecords(again, back.data(), back.size());
        if (!e.ok || e.stored != d.stored || !std::equal(buf.begin(), buf.begin() + d.stored, back.begin()))
            std::abort();
    }
    return 0;
}
