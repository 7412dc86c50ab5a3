// The product as ./run.sh starts it (ProductRun.h), sent the numbers a
// careless or hostile controller sends: the 64-bit edges, negatives and
// numbers beyond 64 bits, as offsets, lengths, counts and values of the
// manager's commands and of the channels' own on every module of the
// default chassis. Each is refused with its error and changes nothing; the
// program still answers and ends normally on SIGTERM.
#include "ProductRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace producttest;

namespace
{

const std::string kNoError = "0,\"No error\"";
const std::string kParameterError = "-220,\"Parameter error\"";

constexpr const char *kMax = "9223372036854775807";
constexpr const char *kMin = "-9223372036854775808";
constexpr const char *kBeyond = "18446744073709551616"; // 2^64

class ProductHostileNumbers : public StartedProductCase
{
};

// One line on the channel of a slot, with the error queue read in the same
// message, so that a reply the line should not have given shows in the
// answer instead of coming before a later one. `unchanged`, when given, is
// a query whose reply the line must leave as it was.
struct Case {
    const char *slot;
    std::string line;
    std::string answer; // the line's reply, if any, ";" and the error queue
    std::string unchanged;
};

std::vector<Case> Cases()
{
    const std::string refused = kParameterError;
    std::vector<Case> cases = {
        // The manager's own commands read 32-bit numbers: the numbers beyond
        // them are out of range, not cut to a slot or a terminator.
        {"1", ":UENTry:ID 4294967297", refused, ":UENTry:ID?"},
        {"1", ":UENTry:ID " + std::string(kMin), refused, ":UENTry:ID?"},
        {"1", ":UENTry:ID " + std::string(kBeyond), refused, ":UENTry:ID?"},
        {"1", ":SYSTem:TERMination 4294967296", refused, ":SYSTem:TERMination?"},
        {"1", ":MODule:ID " + std::string(kMax), refused, ""},
        // Slot 1 (100GbE): the skew.
        {"1", ":SOURce:SKEW:BIT " + std::string(kMax), refused, ":SOURce:SKEW:BIT?"},
        {"1", ":SOURce:SKEW:BIT " + std::string(kMin), refused, ":SOURce:SKEW:BIT?"},
    };
    // The Ethernet channels: the byte range of the capture (nothing
    // captured here: every range is outside it) and the register address.
    for (const char *slot : {"1", "2"})
        for (const std::string &range :
             {std::string(kMax) + ",1", std::string(kMax) + "," + kMax, std::string(kMin) + ",1",
              std::string("0,") + kMin, std::string("1,") + kMax})
            for (const char *data : {":CALCulate:CAPTure:DATA:RXD? ", ":CALCulate:CAPTure:DATA:RXC? "})
                cases.push_back({slot, data + range, refused, ""});
    for (const char *slot : {"1", "2", "5", "6"})
        for (const char *address : {kMax, kMin, kBeyond, "-1"})
            cases.push_back({slot, std::string(":MDIO:READ? ") + address, refused, ""});
    // The no-frame channels: the debug register, in and beyond 64 bits.
    for (const char *slot : {"5", "6"})
        for (const char *address : {"4294967296", kBeyond, kMin})
            cases.push_back({slot, std::string(":DEBug:READ? ") + address, refused, ""});
    // Slot 3 (OTN) holds a stopped frame capture of two frames (the first
    // valid throughout, the second for 8160 bytes): frame, offset and
    // length, and what it holds afterwards.
    const std::string data = ":CALCulate:CAPTure:DATA? ";
    for (const std::string &args :
         {std::string("1,9223372036854775800,100"), std::string("1,") + kMax + "," + kMax,
          std::string("1,16000,") + kMax, std::string("1,") + kMin, std::string("1,") + kMin + ",1",
          std::string("1,0,") + kMin, std::string(kMax), std::string(kMin) + ",0,1",
          std::string("4294967297,0,1"), std::string("1,16320,1"), std::string("1,16317,4")})
        cases.push_back({"3", data + args, refused, ""});
    cases.push_back({"3", data + "1,16317,3", "\"BD,BE,BF\";" + kNoError, ""});
    cases.push_back({"3", data + "2,8159,2", "\"E0,--\";" + kNoError, ""});
    // The OTN channels: the part of the data monitor (64 entries of the
    // frame monitor), the sub-row and the payload label.
    const std::string monitor = ":CALCulate:MONitor:OTU:DATA? ";
    for (const char *slot : {"3", "4"}) {
        for (const std::string &args :
             {std::string(kMax) + ",1", std::string("1,") + kMax, std::string(kMax) + "," + kMax,
              std::string(kMin), std::string(kMin) + ",1", std::string("0,") + kMin, std::string("64,1"),
              std::string("63,2")})
            cases.push_back({slot, monitor + args, refused, ""});
        for (const char *value : {kMax, kMin, "4294967297"})
            cases.push_back(
                {slot, std::string(":SOURce:EALarm:SUBRow ") + value, refused, ":SOURce:EALarm:SUBRow?"});
        cases.push_back(
            {slot, std::string(":SENSe:PLM:PATTern ") + "4294967296", refused, ":SENSe:PLM:PATTern?"});
    }
    return cases;
}

TEST_F(ProductHostileNumbers, AreRefusedWithTheirErrorAndTheProgramGoesOn)
{
    Controller c(run_.RemotePort(), 15000);
    ASSERT_TRUE(c.open());
    // A frame capture on slot 3, stopped by the module's trigger and read.
    EXPECT_EQ(Ask(c, ":UENTry:ID 3;:UENTry:ID?"), "3");
    for (const char *command : {":CALCulate:CAPTure:TYPE FRAME", ":CALCulate:CAPTure:STARt"}) {
        c.send(std::string(command) + "\n");
        EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), kNoError) << "after " << command;
    }
    // The size is 0 until the capture is stopped and read whole.
    ASSERT_EQ(AwaitReply(c, ":CALCulate:CAPTure:DATA:SIZE?", "2", 60s), "2");
    ASSERT_EQ(AwaitReply(c, ":CALCulate:CAPTure:STATus?", "0", 30s), "0");
    ASSERT_EQ(Ask(c, ":CALCulate:CAPTure:DATA:SIZE?"), "2");
    // The whole monitor answers its 64 entries of two characters; the
    // last, asked alone, is the last of them.
    const std::string whole = Ask(c, ":CALCulate:MONitor:OTU:DATA?");
    ASSERT_EQ(whole.size(), 2u + 64u * 3u - 1u) << whole;
    EXPECT_EQ(std::count(whole.begin(), whole.end(), ','), 63) << whole;
    EXPECT_EQ(Ask(c, ":CALCulate:MONitor:OTU:DATA? 63,1;:SYSTem:ERRor?"),
              "\"" + whole.substr(whole.size() - 3, 2) + "\";" + kNoError);

    std::string slot;
    for (const Case &k : Cases()) {
        SCOPED_TRACE("slot " + std::string(k.slot) + ": " + k.line);
        if (slot != k.slot) {
            slot = k.slot;
            ASSERT_EQ(Ask(c, ":UENTry:ID " + slot + ";:UENTry:ID?"), slot);
        }
        const std::string before = k.unchanged.empty() ? std::string() : Ask(c, k.unchanged);
        EXPECT_EQ(Ask(c, k.line + ";:SYSTem:ERRor?"), k.answer);
        const Ending end = AwaitEnd(run_.Rostagne(), 0ms);
        ASSERT_FALSE(end.ended) << "Rostagne ended "
                                << (end.status == QProcess::CrashExit ? std::string("by a signal")
                                                                      : "with " + std::to_string(end.code));
        if (!k.unchanged.empty()) {
            EXPECT_EQ(Ask(c, k.unchanged), before) << k.unchanged;
        }
        EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), kNoError) << "more than one error";
    }
    EXPECT_EQ(Ask(c, "*IDN?").rfind("VELMORA,", 0), 0u);
}

} // namespace
