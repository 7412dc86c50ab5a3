// TAmIfStream over a stand-in of the manager's file channel, defined here:
// one in-memory file per handle, with a result code that the next call
// answers instead of moving bytes.
#include "framework/Stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// Writes append to the end and reads advance readPos, so the two do not disturb each other: a test
// can fill bytes directly and still read from the start.
struct FakeFile {
    std::vector<std::uint8_t> bytes;
    std::size_t readPos = 0;
    int32_t nextResult = 0; // answered by the next call when not 0
    int calls = 0;
};

// The channel functions are plain C functions with no access to the fixture, so they reach the
// test's file through this pointer. The fixture sets it before each test and clears it afterwards.
FakeFile *Known = nullptr;

// What a call on `file` is answered instead of moving bytes; 0 lets it move.
int32_t Refusal(void *file)
{
    // A handle other than the registered one is answered 4 before anything is counted. The second
    // half of the test covers a null handle while no file is registered, which would otherwise
    // compare equal and be dereferenced below.
    if (file != Known || Known == nullptr)
        return 4;
    ++Known->calls;
    // The scripted result serves one call: it is taken and cleared here, so a test that wants two
    // refusals has to set it twice. The refused call has already been counted.
    const int32_t r = Known->nextResult;
    Known->nextResult = 0;
    return r;
}

} // namespace

extern "C" int32_t AmIfWriteFile(void *file, const void *buffer, uint32_t length)
{
    if (int32_t r = Refusal(file); r != 0)
        return r;
    const auto *p = static_cast<const std::uint8_t *>(buffer);
    Known->bytes.insert(Known->bytes.end(), p, p + length);
    return 0;
}

extern "C" int32_t AmIfReadFile(void *file, void *buffer, uint32_t length)
{
    if (int32_t r = Refusal(file); r != 0)
        return r;
    const std::size_t left = Known->bytes.size() - Known->readPos;
    const std::size_t n = std::min<std::size_t>(left, length);
    std::memcpy(buffer, Known->bytes.data() + Known->readPos, n);
    Known->readPos += n;
    // A short read still copies what is left and moves readPos, yet answers an error: with 3 bytes
    // left and 4 asked for, 3 are copied and 215 comes back.
    return n < length ? 215 : 0;
}

namespace
{

using framework::EReadError;
using framework::EStreamError;
using framework::EWriteError;
using framework::TAmIfStream;
using framework::TSeekOrigin;

class AmIfStreamTest : public ::testing::Test
{
  protected:
    void SetUp() override { Known = &file; }
    void TearDown() override { Known = nullptr; }
    FakeFile file;
};

TEST_F(AmIfStreamTest, WritingSumsEveryByteAsUnsigned)
{
    TAmIfStream stream(&file);
    EXPECT_EQ(stream.Checksum(), 0u);
    const std::uint8_t bytes[] = {0x01, 0xFF};
    EXPECT_EQ(stream.Write(bytes, 2), 2u);
    // 0x01 + 0xFF is 0x100 only if the bytes are added as unsigned; as signed chars they would
    // cancel to 0.
    EXPECT_EQ(stream.Checksum(), 0x100u);
    EXPECT_EQ(file.bytes, (std::vector<std::uint8_t>{0x01, 0xFF}));
    EXPECT_EQ(stream.Position(), 2);
}

TEST_F(AmIfStreamTest, ChecksumWrapsModulo2To32AndCanBeSet)
{
    TAmIfStream stream(&file);
    stream.SetChecksum(0xFFFFFFFFu);
    const std::uint8_t two = 2;
    stream.WriteBuffer(&two, 1);
    // 0xFFFFFFFF + 2 is 0x100000001, of which the low 32 bits, 1, remain.
    EXPECT_EQ(stream.Checksum(), 1u);
}

TEST_F(AmIfStreamTest, ReadingSumsTheBytesRead)
{
    file.bytes = {0x80, 0x80, 0x7F, 0x10};
    TAmIfStream stream(&file);
    std::uint8_t got[3] = {};
    EXPECT_EQ(stream.Read(got, 3), 3u);
    // 0x80 + 0x80 + 0x7F = 0x17F. The fourth byte, 0x10, was not asked for and must stay out of
    // the sum.
    EXPECT_EQ(stream.Checksum(), 0x17Fu);
    EXPECT_EQ(got[2], 0x7F);
}

TEST_F(AmIfStreamTest, ARefusedCallMovesNothingAndAddsNothing)
{
    struct Case {
        int32_t result;
        bool write;
    } cases[] = {{215, false}, {202, false}, {214, true}, {202, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.result << (c.write ? " write" : " read"));
        // Assigning replaces the contents but not the address, so Known still points at this file,
        // now with its counters reset.
        file = FakeFile{{0x05, 0x06}, 0, c.result, 0};
        TAmIfStream stream(&file);
        std::uint8_t buffer[2] = {0x05, 0x06};
        if (c.write) {
            file.bytes.clear();
            EXPECT_EQ(stream.Write(buffer, 2), 0u);
            EXPECT_TRUE(file.bytes.empty());
        } else {
            EXPECT_EQ(stream.Read(buffer, 2), 0u);
        }
        EXPECT_EQ(stream.Checksum(), 0u);
        EXPECT_EQ(stream.Position(), 0);
        // The call above used up the scripted result; without setting it again the throwing
        // variant would meet a working channel.
        file.nextResult = c.result;
        if (c.write)
            EXPECT_THROW(stream.WriteBuffer(buffer, 2), EWriteError);
        else
            EXPECT_THROW(stream.ReadBuffer(buffer, 2), EReadError);
    }
}

TEST_F(AmIfStreamTest, AShortReadIsAStreamReadError)
{
    file.bytes = {1, 2, 3};
    TAmIfStream stream(&file);
    std::uint8_t buffer[4] = {};
    EXPECT_THROW(stream.ReadBuffer(buffer, 4), EReadError);
    // Three bytes did reach the buffer, but the channel answered 215, so none of them may count in
    // the sum.
    EXPECT_EQ(stream.Checksum(), 0u);
}

TEST_F(AmIfStreamTest, AnUnknownHandleOrAZeroCountNeverReachesTheChannel)
{
    int other = 0;
    TAmIfStream stranger(&other);
    std::uint8_t b = 7;
    EXPECT_EQ(stranger.Write(&b, 1), 0u);
    TAmIfStream stream(&file);
    // These two use the registered handle, so a call passed on to the channel would be counted.
    // The stranger's call is turned away before the counter.
    EXPECT_EQ(stream.Write(&b, 0), 0u);
    EXPECT_EQ(stream.Read(&b, 0), 0u);
    EXPECT_EQ(file.calls, 0);
}

TEST_F(AmIfStreamTest, ItCannotSeek)
{
    TAmIfStream stream(&file);
    std::uint8_t b[3] = {1, 2, 3};
    stream.WriteBuffer(b, 3);
    // A seek that lands on the present position is answered with that position, here 3 after three
    // written bytes, whichever origin expresses it. The seeks below throw.
    EXPECT_EQ(stream.Seek(0, TSeekOrigin::soCurrent), 3);
    EXPECT_EQ(stream.Seek(3, TSeekOrigin::soBeginning), 3);
    EXPECT_THROW(stream.Seek(0, TSeekOrigin::soBeginning), EStreamError);
    EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soCurrent), EStreamError);
    EXPECT_THROW(stream.Seek(0, TSeekOrigin::soEnd), EStreamError);
}

} // namespace

#include "framework/TextFileReader.h"

namespace
{

// Text read through the channel: the text reader asks 256 bytes at a time
// and sums what the channel moved.
TEST_F(AmIfStreamTest, TheTextReaderReadsThroughTheChannelAndSumsIt)
{
    // 250 + 2 + 4 characters make exactly 256 bytes, one full request of the reader, so the first
    // read is not a short one and the end shows only on the next request.
    const std::string text = std::string(250, 'a') + "\r\n" + "tail";
    file.bytes.assign(text.begin(), text.end());
    TAmIfStream stream(&file);
    framework::TTextFileReader reader(stream);
    std::string first;
    while (!reader.IsEol())
        first += reader.GetChar();
    EXPECT_EQ(first, std::string(250, 'a'));
    reader.SkipToNL();
    std::string second;
    while (!reader.IsEol())
        second += reader.GetChar();
    EXPECT_EQ(second, "tail");
    EXPECT_EQ(stream.Checksum(), 250u * 'a' + '\r' + '\n' + 't' + 'a' + 'i' + 'l');
    // The last line has no line end; skipping past it must still arrive at the end of the file.
    reader.SkipToNL();
    EXPECT_TRUE(reader.IsEof());
}

} // namespace
