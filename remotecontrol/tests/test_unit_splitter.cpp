#include "scpi/unit_input.h"
#include "scpi/unit_splitter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using scpi::UnitInput;
using scpi::UnitSplitter;

namespace
{

struct Unit {
    std::string text; // the buffer up to and including the first NUL
    UnitSplitter::Step step;
    std::string data; // block bytes
    int block_flag;
};

// Splits a whole stream into the units successive gets calls return.
std::vector<Unit> split(const std::string &stream, std::size_t size = 64, bool crlf = false,
                        std::uint16_t mode = 0)
{
    static auto block = std::make_unique<RMTTRANSDATA>();
    UnitSplitter s;
    std::vector<Unit> units;
    std::vector<char> buf(size + 8, '\x7f');
    std::size_t at = 0;
    while (at < stream.size()) {
        s.begin(buf.data(), size, block.get(), crlf, mode);
        UnitSplitter::Step step = UnitSplitter::Step::More;
        while (at < stream.size() && !s.full() &&
               (step = s.feed(std::uint8_t(stream[at++]))) == UnitSplitter::Step::More) {
        }
        if (step == UnitSplitter::Step::Unread)
            --at; // the byte starts the next unit
        if (s.stored() == 0 && step == UnitSplitter::Step::More)
            break; // only skipped bytes were left
        for (std::size_t i = size; i < buf.size(); ++i)
            EXPECT_EQ(buf[i], '\x7f') << "written past the buffer";
        std::size_t n = ::strnlen(buf.data(), size);
        std::string text(buf.data(), n);
        if (n < size)
            text += '\0';
        if (step == UnitSplitter::Step::More && n + 1 >= size)
            step = UnitSplitter::Step::Full;
        units.push_back({text, step, std::string(reinterpret_cast<char *>(block->Data), block->BlockLength),
                         block->BlockFlag});
    }
    return units;
}

using S = UnitSplitter::Step;
std::string z(const char *s)
{
    return std::string(s) + '\0';
}

} // namespace

TEST(UnitSplitter, TerminatorsSeparatorsAndQuotes)
{
    struct Case {
        const char *name;
        std::string stream;
        bool crlf;
        std::uint16_t mode;
        std::vector<std::string> units;
    };
    const Case cases[] = {
        {"LF kept, NUL after", "*IDN?\n", false, 0, {z("*IDN?\n")}},
        {"LF replaced by NUL", "*IDN?\n", false, scpi::kModeTerminator, {z("*IDN?")}},
        {"two units", "*ESE 32;*ESE?\n", false, 0, {z("*ESE 32;"), z("*ESE?\n")}},
        {"semicolon in quotes", "MMEM:NAME \"a;b\";*OPC\n", false, 0, {z("MMEM:NAME \"a;b\";"), z("*OPC\n")}},
        {"CR LF mode needs the CR", "A\nB\r\n", true, 0, {z("A\nB\r\n")}},
        {"CR LF replaced", "A\r\n", true, scpi::kModeTerminator, {z("A")}},
        {"indefinite block is text", "#0ab;\n", false, 0, {z("#0ab;"), z("\n")}},
        {"zero length is no block", "#10;X\n", false, 0, {z("#10;"), z("X\n")}},
        {"binary mode ignores separators", "a;b\n", false, scpi::kModeBinary, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto units = split(c.stream, 64, c.crlf, c.mode);
        if (c.mode & scpi::kModeBinary) {
            ASSERT_EQ(units.size(), 1u);
            EXPECT_EQ(units[0].text, z("a;b\n"));
            continue;
        }
        ASSERT_EQ(units.size(), c.units.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            EXPECT_EQ(units[i].text, c.units[i]);
            EXPECT_EQ(units[i].step, S::Ended);
            EXPECT_EQ(units[i].block_flag, 0);
        }
    }
}

TEST(UnitSplitter, BlockDataAndTheTerminatorBehindIt)
{
    auto units = split("DATA #15ab\nde\n*OPC\n");
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].text, z("DATA #15\n"));
    EXPECT_EQ(units[0].step, S::Ended);
    EXPECT_EQ(units[0].block_flag, 1);
    EXPECT_EQ(units[0].data, "ab\nde");
    EXPECT_EQ(units[1].text, z("*OPC\n"));
    EXPECT_EQ(units[1].block_flag, 0);

    // CR LF behind a block ends the message too; ";" takes the LF's place
    // so that the message goes on; any other byte starts the next unit.
    struct Case {
        const char *stream;
        std::vector<std::string> texts;
        std::vector<S> steps;
    };
    const Case cases[] = {
        {"#12xy\r\nA\n", {z("#12\n"), z("A\n")}, {S::Ended, S::Ended}},
        {"#11z;B\n", {z("#11;"), z("B\n")}, {S::Ended, S::Ended}},
        {"DATA #15abcde;*ESE 7;*ESE?\n",
         {z("DATA #15;"), z("*ESE 7;"), z("*ESE?\n")},
         {S::Ended, S::Ended, S::Ended}},
        {"#11zB\n", {z("#11\n"), z("B\n")}, {S::Unread, S::Ended}},
        {"#11z\rB\n", {z("#11\n"), z("B\n")}, {S::Unread, S::Ended}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stream);
        units = split(c.stream);
        ASSERT_EQ(units.size(), c.texts.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            EXPECT_EQ(units[i].text, c.texts[i]) << i;
            EXPECT_EQ(units[i].step, c.steps[i]) << i;
        }
    }
}

TEST(UnitSplitter, TerminatorStillDueWhenTheReadStopsIsSkippedNext)
{
    // The read ends behind the block's data (time-out, or nothing came
    // behind it): the terminator that comes with the next read is skipped,
    // and any other byte starts the next unit.
    for (const std::string rest : {"\r\n*CLS\n", "\n*CLS\n", ";*CLS\n", "*CLS\n"}) {
        SCOPED_TRACE(testing::PrintToString(rest));
        auto block = std::make_unique<RMTTRANSDATA>();
        char buf[32];
        UnitSplitter s;
        const std::string stream = "#12xy";
        s.begin(buf, sizeof buf, block.get(), false, 0);
        S step = S::More;
        EXPECT_EQ(s.feed(reinterpret_cast<const std::uint8_t *>(stream.data()), stream.size(), &step), 5u);
        EXPECT_EQ(step, S::More);
        EXPECT_TRUE(s.in_block_data());
        EXPECT_TRUE(s.awaiting_block_end());
        EXPECT_EQ(s.bytes_wanted(), 1u);
        s.finish(); // the read ended here
        EXPECT_EQ(std::string(buf), "#12\n");
        EXPECT_EQ(block->BlockLength, 2u);
        EXPECT_EQ(block->GetsLength, 4u);

        s.begin(buf, sizeof buf, block.get(), false, 0);
        EXPECT_EQ(s.feed(reinterpret_cast<const std::uint8_t *>(rest.data()), rest.size(), &step),
                  rest.size());
        EXPECT_EQ(step, S::Ended);
        EXPECT_EQ(std::string(buf), "*CLS\n");
        EXPECT_EQ(block->GetsLength, 5u);
    }
}

TEST(UnitSplitter, InsideABlockHeaderOnlyTheHeadersBytesAreAwaited)
{
    // The reader waits for as many bytes as the unit wants: inside a block
    // header that is the rest of the header, then the data, since the
    // unit may end behind the data without a terminator.
    auto block = std::make_unique<RMTTRANSDATA>();
    std::vector<char> buf(1000);
    UnitSplitter s;
    s.begin(buf.data(), buf.size(), block.get(), false, 0);
    struct Step {
        char byte;
        std::size_t wanted; // after the byte
    };
    const Step steps[] = {{'D', 998}, {' ', 997}, {'#', 1}, {'3', 3}, {'0', 2}, {'1', 1}, {'2', 12}};
    for (const Step &st : steps) {
        SCOPED_TRACE(st.byte);
        EXPECT_EQ(s.feed(std::uint8_t(st.byte)), S::More);
        EXPECT_EQ(s.bytes_wanted(), st.wanted);
    }
    EXPECT_FALSE(s.awaiting_block_end());
    EXPECT_EQ(block->GetsLength, 8u); // "D #3012" and the LF behind the header
}

TEST(UnitSplitter, GetsLengthCountsEveryStoredByteNulsIncluded)
{
    struct Case {
        const char *name;
        std::string stream;
        std::size_t size;
        std::size_t length;
    };
    const Case cases[] = {
        {"NUL inside the unit", std::string("*ESE 3\0\n", 8), 64, 8},
        {"NUL first", std::string("\0;", 2), 64, 2},
        {"full buffer", "ABCDEFGH\n", 4, 3},
    };
    auto block = std::make_unique<RMTTRANSDATA>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> buf(c.size, '\x7f');
        UnitSplitter s;
        s.begin(buf.data(), c.size, block.get(), false, 0);
        S step = S::More;
        s.feed(reinterpret_cast<const std::uint8_t *>(c.stream.data()), c.stream.size(), &step);
        EXPECT_EQ(block->GetsLength, c.length);
        EXPECT_EQ(s.stored(), c.length);
        EXPECT_EQ(buf[c.length], '\0');
    }
}

TEST(UnitSplitter, NothingIsWrittenPastTheBufferOrData)
{
    // A unit longer than the buffer stops full, NUL-terminated.
    auto units = split("ABCDEFGH\n", 4);
    ASSERT_GE(units.size(), 1u);
    EXPECT_EQ(units[0].text, z("ABC"));
    EXPECT_EQ(units[0].step, S::Full);

    // No room for LF and NUL behind the header: the block is dropped and
    // the unit ends without a terminator (the reader rejects it).
    units = split("#15abcde\nZ\n", 4);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].text, z("#15"));
    EXPECT_EQ(units[0].step, S::Truncated);
    EXPECT_EQ(units[0].block_flag, 0);
    EXPECT_EQ(units[0].data, "");
    EXPECT_EQ(units[1].text, z("\n"));
    EXPECT_EQ(units[2].text, z("Z\n"));
}

TEST(UnitSplitter, BlockUpToTheDataAreaIsKeptOneMoreIsDropped)
{
    auto block = std::make_unique<RMTTRANSDATA>();
    struct Case {
        std::uint32_t length;
        S last;
        std::uint32_t kept;
        int flag;
    };
    const Case cases[] = {
        {16778240u, S::More, 16778240u, 1}, // then awaits its terminator
        {16778241u, S::Truncated, 0u, 0},
    };
    std::vector<std::uint8_t> data(16778241u, 'x');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        char buf[32];
        UnitSplitter s;
        s.begin(buf, sizeof buf, block.get(), false, 0);
        const std::string header = "#8" + std::to_string(c.length);
        for (char ch : header)
            ASSERT_EQ(s.feed(std::uint8_t(ch)), S::More);
        ASSERT_TRUE(s.in_block_data());
        EXPECT_EQ(s.bytes_wanted(), c.length);
        S step = S::More;
        EXPECT_EQ(s.feed(data.data(), c.length, &step), c.length);
        EXPECT_EQ(step, c.last);
        EXPECT_EQ(block->BlockLength, c.kept);
        EXPECT_EQ(block->BlockFlag, c.flag);
        EXPECT_EQ(std::string(buf), c.flag ? header + "\n" : header);
    }
}

namespace
{
UnitInput::Outcome give(UnitInput &in, const std::string &piece, bool gpib = false)
{
    EXPECT_LT(piece.size(), in.read_size());
    std::memcpy(in.read_target(), piece.c_str(), piece.size() + 1);
    return in.piece_read(piece.size(), gpib);
}
} // namespace

TEST(UnitInput, EndsAtTerminatorsOutsideQuotes)
{
    using O = UnitInput::Outcome;
    UnitInput in;
    EXPECT_EQ(give(in, "*ESE 32;"), O::Unit);
    EXPECT_EQ(in.unit(), "*ESE 32");
    EXPECT_FALSE(in.ended_message());

    in.restart();
    EXPECT_EQ(give(in, "*ESE?\r\n"), O::Unit);
    EXPECT_EQ(in.unit(), "*ESE?");
    EXPECT_TRUE(in.ended_message());

    // The driver knows only double quotes: a ";" in single quotes reads on.
    in.restart();
    EXPECT_EQ(give(in, "TEXT 'a;"), O::ReadOn);
    EXPECT_EQ(give(in, "b''c;"), O::ReadOn);
    EXPECT_EQ(give(in, "d';"), O::Unit);
    EXPECT_EQ(in.unit(), "TEXT 'a;b''c;d'");

    // "#" asks for one more byte; anything but LF or ";" reads on.
    in.restart();
    EXPECT_EQ(give(in, "X #"), O::ReadOneByte);
    EXPECT_EQ(in.read_size(), 2u);
    EXPECT_EQ(give(in, "H"), O::ReadOn);
    EXPECT_EQ(give(in, "1;"), O::Unit);
    EXPECT_EQ(in.unit(), "X #H1");

    // GPIB ends a unit at END: an LF is added.
    in.restart();
    EXPECT_EQ(give(in, "*CLS", true), O::Unit);
    EXPECT_TRUE(in.ended_message());
}

TEST(UnitInput, OverlongUnitIsDroppedUpToItsLf)
{
    using O = UnitInput::Outcome;
    UnitInput in;
    std::string piece(in.read_size() - 1, 'A');
    EXPECT_EQ(give(in, piece), O::ReadOn);
    EXPECT_TRUE(in.discarding());
    EXPECT_EQ(give(in, "more;"), O::ReadOn);
    EXPECT_EQ(give(in, "rest\n"), O::InputError);
    EXPECT_FALSE(in.discarding());
    EXPECT_EQ(give(in, "*OPC\n"), O::Unit);

    // A driver that claims more bytes than it may write is held to its
    // size: the byte behind the buffer is never looked at.
    in.reset();
    std::size_t room = in.read_size();
    std::memset(in.read_target(), 'A', room - 1);
    in.read_target()[room - 1] = '\n';
    EXPECT_EQ(in.piece_read(1u << 30, false), O::ReadOn);
    EXPECT_TRUE(in.discarding());
}

TEST(UnitInput, BufferOf143360BytesHoldsAUnitOf143358AndItsLf)
{
    using O = UnitInput::Outcome;
    UnitInput in;
    EXPECT_EQ(in.read_size(), 143360u); // the gets may write 143,359 bytes and a NUL
    struct Case {
        std::size_t text;
        O outcome;
    };
    for (const Case c : {Case{143358, O::Unit}, Case{143359, O::ReadOn}}) {
        SCOPED_TRACE(c.text);
        in.reset();
        std::memset(in.read_target(), 'A', c.text);
        in.read_target()[c.text] = '\n';
        EXPECT_EQ(in.piece_read(c.text + 1, false), c.outcome);
        EXPECT_EQ(in.discarding(), c.outcome != O::Unit);
        if (c.outcome == O::Unit) {
            EXPECT_EQ(in.unit().size(), 143358u);
        }
    }
}

TEST(UnitInput, PieceLengthIsTheDriversCountAndWhatItWroteBehind)
{
    struct Case {
        const char *name;
        std::string written; // what the gets left at the read target, its NUL included
        std::size_t count;   // GetsLength
        std::size_t length;
    };
    const Case cases[] = {
        {"a NUL inside is text", std::string("*ESE 3\0\n\0", 9), 8, 8},
        {"NUL first", std::string("\0;\0", 3), 2, 2},
        // Older bytes behind the driver's NUL are not the piece's.
        {"stale bytes behind", std::string("A\n\0OLD;\0", 8), 2, 2},
        // The LF a driver put behind the counted bytes (END) belongs to it.
        {"LF behind the count", std::string("*CLS\n\0", 6), 4, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UnitInput in;
        std::memcpy(in.read_target(), c.written.data(), c.written.size());
        EXPECT_EQ(in.piece_length(c.count), c.length);
    }
    // A count past what the gets may write is held to it.
    UnitInput in;
    std::memset(in.read_target(), 'A', in.read_size());
    EXPECT_EQ(in.piece_length(1u << 30), in.read_size() - 1);
}

TEST(UnitInput, NulNeverHidesTheTerminator)
{
    using O = UnitInput::Outcome;
    UnitInput in;
    const std::string piece("*ESE 3\0\n", 8);
    std::memcpy(in.read_target(), piece.data(), piece.size());
    EXPECT_EQ(in.piece_read(piece.size(), false), O::Unit);
    EXPECT_TRUE(in.ended_message());
    EXPECT_TRUE(in.unit_has_nul());
    in.restart();
    EXPECT_EQ(give(in, "*ESE 9;"), O::Unit);
    EXPECT_FALSE(in.unit_has_nul());
}
