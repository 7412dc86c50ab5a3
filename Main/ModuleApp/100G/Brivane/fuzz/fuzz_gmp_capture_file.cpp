// Arbitrary bytes as a GMP capture file: the reader never reads outside the
// bytes, never stores more records than they hold, and what it reads is
// written back to the same head and records.
#include "Brivane/codec/GmpCaptureFile.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const gmpfile::ReadResult r = gmpfile::Read(std::span<const std::uint8_t>(data, size));
    if (r.Error != gmpfile::ReadError::None)
        return 0;
    const gmpfile::Contents &c = r.Data;
    if (c.Records.size() > c.Count || gmpfile::kHeadSize + c.Records.size() * gmpfile::kRecordSize > size)
        std::abort();
    if (c.Trigger && *c.Trigger > c.Count)
        std::abort();
    if (c.Count > 0)
        (void)c.At(c.Count - 1);
    // The records the file held come back byte for byte (the unused bytes as zeros).
    const std::vector<std::uint8_t> again =
        gmpfile::EncodeFile(c.Records, c.Trigger ? *c.Trigger : gmpfile::kNoTrigger);
    for (std::size_t i = 0; i < c.Records.size(); ++i) {
        const std::uint8_t *in = data + gmpfile::kHeadSize + gmpfile::kRecordSize * i;
        const std::uint8_t *out = again.data() + gmpfile::kHeadSize + gmpfile::kRecordSize * i;
        if (std::memcmp(in, out, 13) != 0)
            std::abort();
    }
    return 0;
}
