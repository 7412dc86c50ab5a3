/*
 * Feeds arbitrary bytes to ReadSlotEntry and aborts on an unexpected code, or when AppendSlotEntry
 * does not give back exactly the bytes consumed.
 */
#include "QvFlIndexFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::size_t at = 0;
    auto read = [&](void *buffer, unsigned length) -> int32_t {
        // A short read still consumes what is left, so `at` stops at size and the subtraction
        // cannot wrap.
        const std::size_t n = std::min<std::size_t>(length, size - at);
        std::memcpy(buffer, data + at, n);
        at += n;
        return n == length ? 0 : QVFL_END_OF_FILE;
    };
    static QvFlSlotTableEntry entry;
    const int32_t code = qvfl::ReadSlotEntry(read, entry);
    if (code != 0 && code != QVFL_END_OF_FILE && code != QVFL_NOT_ALL_SETTINGS)
        std::abort();
    if (code != 0)
        return 0;
    // An accepted entry is written back to the bytes it was read from.
    std::vector<uint8_t> again;
    qvfl::AppendSlotEntry(again, entry);
    if (again.size() != at || std::memcmp(again.data(), data, at) != 0)
        std::abort();
    return 0;
}
