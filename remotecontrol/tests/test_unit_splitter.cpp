#include "scpi/unit_input.h"
#include "scpi/unit_splitter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using scpi::UnitInput;
using scpi::UnitSplitter;

namespace {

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
std::string z(const char *s) { return std::string(s) + '\0'; }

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

TEST(UnitSplitter, BlockGoesToDataAndTheLfAfterItIsSkipped)
{
    auto units = split("DATA #15ab\nde\n*OPC\n");
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].text, z("DATA #15\n"));
    EXPECT_EQ(units[0].step, S::Ended);
    EXPECT_EQ(units[0].block_flag, 1);
    EXPECT_EQ(units[0].data, "ab\nde");
    EXPECT_EQ(units[1].text, z("*OPC\n"));
    EXPECT_EQ(units[1].block_flag, 0);

    // CR LF after a block goes as well; a second unit of another kind does not.
    units = split("#12xy\r\nA\n#11z;B\n");
    ASSERT_EQ(units.size(), 5u);
    EXPECT_EQ(units[0].text, z("#12\n"));
    EXPECT_EQ(units[1].text, z("A\n"));
    EXPECT_EQ(units[2].data, "z");
    EXPECT_EQ(units[3].text, z(";"));
    EXPECT_EQ(units[4].text, z("B\n"));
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

TEST(UnitSplitter, BlockLongerThanDataIsDropped)
{
    auto block = std::make_unique<RMTTRANSDATA>();
    char buf[32];
    UnitSplitter s;
    s.begin(buf, sizeof buf, block.get(), false, 0);
    const std::string header = "#8" + std::to_string(RMT_DATA_SIZE + 1);
    for (char c : header)
        ASSERT_EQ(s.feed(std::uint8_t(c)), S::More);
    ASSERT_TRUE(s.in_block_data());
    for (std::uint32_t i = 0; i < RMT_DATA_SIZE; ++i)
        ASSERT_EQ(s.feed('x'), S::More);
    EXPECT_EQ(s.feed('x'), S::Truncated);
    EXPECT_EQ(block->BlockLength, 0u);
    EXPECT_EQ(block->BlockFlag, 0);
    EXPECT_EQ(std::string(buf), header);
}

namespace {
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

    // A driver that claims more bytes than it may write is held to its size.
    in.restart();
    std::memcpy(in.read_target(), "AB;", 4);
    EXPECT_EQ(in.piece_read(1u << 30, false), O::Unit);
    EXPECT_EQ(in.unit(), "AB");
}
