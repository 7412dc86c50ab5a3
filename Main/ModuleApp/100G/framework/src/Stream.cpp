/*
 * Provides all-or-error reads and writes on top of a stream's Read and Write, and a stream kept in
 * memory. The memory stream has one position for reading and writing, which each transfer moves
 * on. That position may lie past the end of the data: reads there return 0, and writes extend the
 * data.
 */
#include "framework/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace framework
{

// A short read throws, although the bytes that were available have already been consumed.
void TStream::ReadBuffer(void *buffer, std::size_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void *buffer, std::size_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

std::size_t TMemoryStream::Read(void *buffer, std::size_t count)
{
    // This test also keeps the subtraction below from wrapping when the position is past the end.
    if (FPosition >= FData.size())
        return 0;
    std::size_t n = std::min(count, FData.size() - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += n;
    return n;
}

std::size_t TMemoryStream::Write(const void *buffer, std::size_t count)
{
    // A target end the vector cannot hold fails the write instead of throwing
    // out of the standard library.
    if (count == 0 || count > FData.max_size() || FPosition > FData.max_size() - count)
        return 0;
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    if (FPosition == FData.size()) {
        // Appending (parameter images, packets): no zero fill first.
        FData.insert(FData.end(), bytes, bytes + count);
    } else {
        // Growing fills a gap with zeros: with 4 bytes and position 6, writing 2 resizes to 8 and
        // leaves bytes 4 and 5 zero.
        if (FPosition + count > FData.size())
            FData.resize(FPosition + count);
        std::memcpy(FData.data() + FPosition, bytes, count);
    }
    FPosition += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::soBeginning:
        base = 0;
        break;
    case TSeekOrigin::soCurrent:
        base = static_cast<std::int64_t>(FPosition);
        break;
    case TSeekOrigin::soEnd:
        base = static_cast<std::int64_t>(FData.size());
        break;
    }
    // The base is not negative, so only a positive offset can overflow.
    if (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset)
        throw EStreamError("Invalid stream position");
    std::int64_t target = base + offset;
    // A target before the beginning stops at 0 without an error.
    FPosition = target < 0 ? 0 : static_cast<std::size_t>(target);
    return static_cast<std::int64_t>(FPosition);
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::SetSize(std::size_t size)
{
    FData.resize(size);
    // Shrinking pulls the position back to the new end; growing leaves it alone.
    FPosition = std::min(FPosition, size);
}

} // namespace framework
