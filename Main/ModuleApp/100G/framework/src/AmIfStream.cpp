/*
 * Moves bytes through the manager's file functions on one handle, in blocks that either succeed
 * whole or count as zero bytes moved. Read and Write share one checksum and one byte count, both
 * updated only after the channel reports success. Seek cannot move anything; it only reports that
 * count as the position.
 */
#include "framework/Stream.h"

#include "ManagerCalls.h"

#include <limits>

namespace framework
{

namespace
{

// Read and Write test only for 0, so a manager function that is absent ends as zero bytes moved.
constexpr int32_t kChannelMissing = 2;

int32_t ChannelRead(void *file, void *buffer, uint32_t length)
{
    return AmIfReadFile != nullptr ? AmIfReadFile(file, buffer, length) : kChannelMissing;
}

int32_t ChannelWrite(void *file, const void *buffer, uint32_t length)
{
    return AmIfWriteFile != nullptr ? AmIfWriteFile(file, buffer, length) : kChannelMissing;
}

} // namespace

void TAmIfStream::AddToChecksum(const void *bytes, std::size_t count)
{
    const auto *p = static_cast<const std::uint8_t *>(bytes);
    for (std::size_t i = 0; i < count; ++i)
        FChecksum += p[i];
    FMoved += static_cast<std::int64_t>(count);
}

std::size_t TAmIfStream::Read(void *buffer, std::size_t count)
{
    // The channel reads exactly the count asked for or fails (also at the
    // end of the file), so a count it cannot take moves nothing.
    if (count == 0 || count > std::numeric_limits<uint32_t>::max())
        return 0;
    if (ChannelRead(FHandle, buffer, static_cast<uint32_t>(count)) != 0)
        return 0;
    AddToChecksum(buffer, count);
    return count;
}

std::size_t TAmIfStream::Write(const void *buffer, std::size_t count)
{
    if (count == 0 || count > std::numeric_limits<uint32_t>::max())
        return 0;
    if (ChannelWrite(FHandle, buffer, static_cast<uint32_t>(count)) != 0)
        return 0;
    AddToChecksum(buffer, count);
    return count;
}

std::int64_t TAmIfStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    // After 512 bytes, Seek(0, soCurrent) and Seek(512, soBeginning) both return 512, while
    // Seek(0, soBeginning) throws.
    const bool stays = (origin == TSeekOrigin::soCurrent && offset == 0) ||
                       (origin == TSeekOrigin::soBeginning && offset == FMoved);
    if (!stays)
        throw EStreamError("Stream does not support seeking");
    return FMoved;
}

} // namespace framework
