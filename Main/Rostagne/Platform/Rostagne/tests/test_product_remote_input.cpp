// The product as ./run.sh starts it (ProductRun.h), fed over TCP what a
// lab's controller may send: a block with nothing after it, NUL bytes
// inside program messages, a long line of random bytes. Each is taken, a
// bad unit fails alone with its error, and what comes after it runs.
#include "ProductRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

using namespace producttest;

namespace
{

template <std::size_t N> std::string Bytes(const char (&text)[N])
{
    return std::string(text, N - 1); // NULs included
}

class ProductRemoteInput : public StartedProductCase
{
};

// A block is the last thing the controller sends: its unit ends after the
// last counted byte, so the message ends there and its replies go out (the
// tester would otherwise wait for a byte that never comes). The channel
// takes the unit (the block's header is the log prefix it stores); the
// terminator sent later is skipped without an error.
TEST_F(ProductRemoteInput, ABlockWithNothingAfterItIsTaken)
{
    Controller c(run_.RemotePort(), 10000); // a line within 10 s
    ASSERT_TRUE(c.open());
    struct Case {
        const char *name;
        std::string message; // sent without a terminator
        std::string reply;
        std::string later; // the terminator, sent once the reply is in
        std::string prefix;
    };
    const Case cases[] = {
        {"3 bytes", "*ESE 6;*ESE?;:MMEMory:LOG:PREFix #13abc", "6", "\n", "\"#13\""},
        {"5,000 bytes", "*ESE 7;*ESE?;:MMEMory:LOG:PREFix #45000" + std::string(5000, 'd'), "7", "\r\n",
         "\"#45000\""},
        {"\";\" sent later", "*ESE 8;*ESE?;:MMEMory:LOG:PREFix #11x", "8", ";", "\"#11\""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(c.send(k.message));
        EXPECT_EQ(c.line(), k.reply + "\n") << "no reply while nothing follows the block";
        ASSERT_TRUE(c.send(k.later));
        EXPECT_EQ(Ask(c, ":MMEMory:LOG:PREFix?"), k.prefix);
        EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), "0,\"No error\"");
    }
}

// A NUL byte is text: its unit is refused alone (-110, a command error)
// at its own terminator, and the messages after it run, the rest of its
// message as a message of its own.
TEST_F(ProductRemoteInput, ANulFailsItsUnitAloneAndWhatFollowsRuns)
{
    Controller c(run_.RemotePort(), 10000);
    ASSERT_TRUE(c.open());
    const std::string identity = Ask(c, "*IDN?");
    ASSERT_EQ(identity.rfind("VELMORA,", 0), 0u) << identity;
    EXPECT_EQ(Ask(c, "*ESR?"), "128"); // the power-on bit, once
    struct Case {
        std::string sent; // in one write
        std::vector<std::string> replies;
    };
    const Case cases[] = {
        {Bytes("*ESE 3\0\n*ESE 9;*ESE?\n*ESE?\n"), {"9", "9"}},
        {Bytes("*ESE 1\0;*ESE 2;*ESE?\n"), {"2"}},
        {Bytes("a\0\n*IDN?\n"), {identity}},
        {Bytes("*ESE 4;\0*ESE 5;*ESE?\n"), {"4"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.sent));
        ASSERT_TRUE(c.send(k.sent));
        for (const std::string &reply : k.replies)
            EXPECT_EQ(c.line(), reply + "\n");
        EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), "-110,\"Command header error\"");
        EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), "0,\"No error\"");
        EXPECT_EQ(Ask(c, "*ESR?"), "32");
    }
}

// A line of 256 KiB of random bytes with NULs in it (no LF) is longer than
// the input buffer: whatever its pieces do, the query behind it is
// answered within 30 s, and the tester goes on.
TEST_F(ProductRemoteInput, ALongLineOfRandomBytesDoesNotHoldUpTheQueryBehindIt)
{
    Controller c(run_.RemotePort(), 30000);
    ASSERT_TRUE(c.open());
    const std::string identity = Ask(c, "*IDN?");
    ASSERT_EQ(identity.rfind("VELMORA,", 0), 0u) << identity;

    std::mt19937 random(104);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string line;
    while (line.size() < 256 * 1024) {
        const char b = static_cast<char>(byte(random));
        if (b != '\n')
            line += b;
    }
    ASSERT_GT(std::count(line.begin(), line.end(), '\0'), 500);
    ASSERT_TRUE(c.send(line + "\n*IDN?\n"));
    EXPECT_EQ(c.line(), identity + "\n");
    EXPECT_EQ(Ask(c, "*CLS;*ESE 5;*ESE?"), "5");
    EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), "0,\"No error\"");
}

} // namespace
