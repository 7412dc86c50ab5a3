/*
 * Implements the exact-count reads and writes on top of the partial ones, and a memory stream that
 * grows as it is written. Read and Write report shortfalls by their count; the Buffer variants
 * turn these into exceptions.
 */
#include "engine/ByteStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ethernet
{

void TStream::ReadBuffer(void *buffer, std::size_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void *buffer, std::size_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EStreamError("Stream write error");
}

std::size_t TByteStream::Read(void *buffer, std::size_t count)
{
    // A seek may leave the position beyond the end, where the subtraction below would wrap.
    if (FPos >= FData.size())
        return 0;
    const std::size_t n = std::min(count, FData.size() - FPos);
    std::memcpy(buffer, FData.data() + FPos, n);
    FPos += n;
    return n;
}

std::size_t TByteStream::Write(const void *buffer, std::size_t count)
{
    if (count == 0)
        return 0;
    // Keeps FPos + count from wrapping; the 0 becomes a write error in WriteBuffer.
    if (count > std::numeric_limits<std::size_t>::max() - FPos)
        return 0;
    if (FPos + count > FData.size())
        FData.resize(FPos + count, 0);
    std::memcpy(FData.data() + FPos, buffer, count);
    FPos += count;
    return count;
}

std::int64_t TByteStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t base = 0;
    switch (origin) {
    case soBeginning:
        base = 0;
        break;
    case soCurrent:
        base = static_cast<std::int64_t>(FPos);
        break;
    case soEnd:
        base = Size();
        break;
    }
    // The first test prevents signed overflow in the sum that the second one evaluates.
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0)
        throw EStreamError("Invalid stream position");
    FPos = static_cast<std::size_t>(base + offset);
    return static_cast<std::int64_t>(FPos);
}

void TByteStream::Clear()
{
    FData.clear();
    FPos = 0;
}

} // namespace ethernet
