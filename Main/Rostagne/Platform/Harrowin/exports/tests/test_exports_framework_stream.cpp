// The framework's stream over the real file channel of Harrowin.so: what a
// plug-in writes through TAmIfStream comes back byte for byte, with the same
// running sum, and reading past the end is a stream read error.
#include "AmIf.h"
#include "framework/Stream.h"

#include "port/paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Writes 700 bytes in two calls plus a four-byte sum, closes the file, then reads it all back
// through a second stream on the same path.
TEST(FrameworkFileStream, RoundTripThroughTheManagersFileChannel)
{
    std::filesystem::create_directories(port::programDir());
    const std::string path = port::programPath("framework-stream.bin");
    std::vector<std::uint8_t> written(700);
    // Since 37 is odd, the low byte runs through all 256 values before it repeats (11, 48, 85,
    // ...), so lost or shifted bytes show up in the comparison.
    for (std::size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::uint32_t sum = 0;
    for (std::uint8_t b : written)
        sum += b;

    void *file = nullptr;
    ASSERT_EQ(AmIfBeginSaveFile(path.c_str(), &file), 0);
    {
        framework::TAmIfStream out(file);
        out.WriteBuffer(written.data(), 300);
        out.WriteBuffer(written.data() + 300, 400);
        EXPECT_EQ(out.Checksum(), sum);
        // Taken before the trailer is written, so the trailer holds the sum of the 700 data bytes
        // alone.
        const std::uint32_t trailer = out.Checksum();
        const std::uint8_t le[4] = {
            static_cast<std::uint8_t>(trailer), static_cast<std::uint8_t>(trailer >> 8),
            static_cast<std::uint8_t>(trailer >> 16), static_cast<std::uint8_t>(trailer >> 24)};
        out.WriteBuffer(le, 4);
    }
    // The inner scope has ended by now: the stream must be gone before the handle under it is
    // closed.
    ASSERT_EQ(AmIfEndFile(file), 0);

    ASSERT_EQ(AmIfBeginOpenFile(path.c_str(), &file), 0);
    {
        framework::TAmIfStream in(file);
        std::vector<std::uint8_t> read(700);
        in.ReadBuffer(read.data(), 700);
        EXPECT_EQ(read, written);
        EXPECT_EQ(in.Checksum(), sum);
        std::uint8_t le[4] = {};
        in.ReadBuffer(le, 4);
        // Puts the sum together low byte first, as it was written. The cast on the top byte keeps
        // the shift by 24 out of the sign bit of int.
        EXPECT_EQ(static_cast<std::uint32_t>(le[0] | le[1] << 8 | le[2] << 16 |
                                             static_cast<std::uint32_t>(le[3]) << 24),
                  sum);
        // The 700 data bytes and the 4 trailer bytes are used up, so one byte more must throw.
        std::uint8_t past = 0;
        EXPECT_THROW(in.ReadBuffer(&past, 1), framework::EReadError);
    }
    EXPECT_EQ(AmIfEndFile(file), 0);
    std::remove(path.c_str());
}

} // namespace
