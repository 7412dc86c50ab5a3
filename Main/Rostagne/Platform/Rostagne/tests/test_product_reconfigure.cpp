// The product as ./run.sh starts it (ProductRun.h), reconfigured by a
// controller with :SYSTem:CONFig through the program folder's real Launcher:
// the main program lets the units go, the Launcher switches and resets the
// emulated module, and the main program connects again and binds the
// plug-ins anew. After that every channel must work as after a start, and
// the program must still end normally.
#include "ProductRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using namespace producttest;

namespace
{

// One module channel of the emulator's default chassis as a controller
// reaches it (:UENTry:ID), with a measurement query that only a channel
// whose window reads its module answers, and the form of that answer.
struct ChannelQuery {
    int slot;
    const char *mappingQuery;
    const char *measurement;
    const char *answer; // a regular expression
};

const ChannelQuery kChannelQueries[] = {
    {1, ":SOURce:MAPPing?", ":CALCulate:DATA? TGFRAME", "[0-9]+"},
    {2, ":SOURce:MAPPing?", ":CALCulate:DATA? TGFRAME", "[0-9]+"},
    {3, ":SOURce:MAPPing?", ":CALCulate:DATA? SM_BIP8", "[0-9]+"},
    {4, ":SOURce:MAPPing?", ":CALCulate:DATA? SM_BIP8", "[0-9]+"},
    {5, ":SENSe:MAPPing?", ":CALCulate:DATA? BER_CNT", "[0-9]+(,0){9}"}, // 10 lanes
    {6, ":SENSe:MAPPing?", ":CALCulate:DATA? BER_CNT", "[0-9]+(,0){3}"}, // 4 lanes
};

// The startup mode each slot's plug-in answers; slot 1's follows the
// configuration.
std::string MappingOf(int slot, const std::string &slot1)
{
    switch (slot) {
    case 1:
        return slot1;
    case 2:
        return "E40G";
    case 3:
        return "OTU4";
    case 4:
        return "OTU4_ODU0_E";
    case 5:
        return "OTU4_N10";
    default:
        return "E40G_N";
    }
}

// The first number of a reply ("141,0,0,0" gives 141); -1 when it has none.
long long FirstNumber(const std::string &reply)
{
    const std::string first = reply.substr(0, reply.find(','));
    char *end = nullptr;
    const long long v = std::strtoll(first.c_str(), &end, 10);
    return !first.empty() && *end == '\0' ? v : -1;
}

class Reconfigure : public ::testing::Test
{
  protected:
    void TearDown() override { EndCase(run_); }

    // The Launcher's settings (Selector.ini of the program folder), before
    // Start.
    void LauncherSettings(const std::vector<std::pair<std::string, std::string>> &values)
    {
        SetIniValues(run_.Program() / "Selector.ini", "Settings", values);
    }

    // Sends the configuration and waits until the tester is ready again:
    // busy at once, ready once the Launcher has ended and the units are
    // connected again.
    static void Configure(Controller &c, const std::string &applications, std::chrono::seconds within)
    {
        c.send(":SYSTem:CONFig " + applications + "\n");
        EXPECT_EQ(Ask(c, ":SYSTem:STATus?"), "0") << "not busy after :SYSTem:CONFig " << applications;
        ASSERT_EQ(AwaitReply(c, ":SYSTem:STATus?", "1", within), "1")
            << "still busy " << within.count() << " s after :SYSTem:CONFig " << applications;
        ExpectNoError(c, ":SYSTem:CONFig " + applications);
    }

    // Every slot answers with its plug-in's startup mode and its channel's
    // measurement, without an error.
    static void ExpectEveryChannelAnswers(Controller &c, const std::string &slot1Mapping)
    {
        EXPECT_EQ(Ask(c, ":UENTry:LIST?"), "6,1,2,3,4,5,6");
        for (const ChannelQuery &q : kChannelQueries) {
            SCOPED_TRACE("slot " + std::to_string(q.slot));
            const std::string slot = std::to_string(q.slot);
            EXPECT_EQ(Ask(c, ":UENTry:ID " + slot + ";:UENTry:ID?"), slot);
            EXPECT_EQ(Ask(c, q.mappingQuery), MappingOf(q.slot, slot1Mapping));
            const std::string answer = Ask(c, q.measurement);
            EXPECT_TRUE(std::regex_match(answer, std::regex(q.answer)))
                << q.measurement << " answered \"" << answer << "\"";
            ExpectNoError(c, q.measurement);
        }
    }

    // The first number of `query`'s answer grows within `within` (the
    // channel's window reads its module).
    static bool Grows(Controller &c, const std::string &query, std::chrono::seconds within)
    {
        const long long first = FirstNumber(Ask(c, query));
        if (first < 0)
            return false;
        const auto until = std::chrono::steady_clock::now() + within;
        do {
            std::this_thread::sleep_for(200ms);
            if (FirstNumber(Ask(c, query)) > first)
                return true;
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

    ProductRun run_;
};

// As the README shows it, with the Launcher's default restart wait: slot 1
// becomes 40GbE (Teskar bound there), and afterwards every channel works as
// after a start: streams start and stop on both Ethernet channels, and the
// Ethernet, OTN and no-frame channels serve their measurements, without an
// error.
TEST_F(Reconfigure, EveryChannelWorksAfterTheReadmeConfiguration)
{
    ASSERT_NO_FATAL_FAILURE(run_.Prepare());
    ASSERT_NO_FATAL_FAILURE(run_.Start());
    Controller c(run_.RemotePort(), 15000);
    ASSERT_TRUE(c.open());

    ASSERT_NO_FATAL_FAILURE(Configure(c, "E40G", 120s));
    ExpectEveryChannelAnswers(c, "E40G");

    for (int slot : {1, 2}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_EQ(Ask(c, ":UENTry:ID " + std::to_string(slot) + ";:UENTry:ID?"), std::to_string(slot));
        c.send(":SOURce:STReam:STARt\n");
        ExpectNoError(c, ":SOURce:STReam:STARt");
        EXPECT_EQ(AwaitReply(c, ":SOURce:STReam:STATus?", "1", 10s), "1");
        EXPECT_TRUE(Grows(c, ":CALCulate:DATA? TGFRAME", 10s)) << "no frames sent";
        c.send(":SOURce:STReam:STOP\n");
        ExpectNoError(c, ":SOURce:STReam:STOP");
        EXPECT_EQ(AwaitReply(c, ":SOURce:STReam:STATus?", "0", 10s), "0");
    }
    const std::pair<int, const char *> counting[] = {{3, ":CALCulate:DATA? SM_BIP8"},
                                                     {5, ":CALCulate:DATA? BER_CNT"}};
    for (const auto &[slot, query] : counting) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_EQ(Ask(c, ":UENTry:ID " + std::to_string(slot) + ";:UENTry:ID?"), std::to_string(slot));
        EXPECT_TRUE(Grows(c, query, 10s)) << query << " does not follow the module";
        ExpectNoError(c, query);
    }
}

// Reconfiguration after reconfiguration, each unloading and loading every
// plug-in again while Qt keeps what their windows left in its process-wide
// caches: the program lives through all of them, every channel answers
// after each, and it ends normally. The Launcher waits no extra time after
// a module's reset (its settings: its check rounds still wait for the
// module).
TEST_F(Reconfigure, TwentyReconfigurationsInARowLeaveEveryChannelAnswering)
{
    ASSERT_NO_FATAL_FAILURE(run_.Prepare());
    LauncherSettings({{"OwnRestartWait", "0"}, {"SlaveRestartWait", "0"}});
    ASSERT_NO_FATAL_FAILURE(run_.Start());
    Controller c(run_.RemotePort(), 15000);
    ASSERT_TRUE(c.open());

    // A store and recall first, as a user's session has them.
    EXPECT_EQ(Ask(c, ":UENTry:ID 1;:UENTry:ID?"), "1");
    for (const std::string command :
         {":MMEMory:STORe \"reconf\",SETUP", ":MMEMory:RECall \"reconf\"",
          ":MMEMory:STORe:AUNit \"reconfall\",SETUP", ":MMEMory:RECall:AUNit \"reconfall\""}) {
        c.send(command + "\n");
        ExpectNoError(c, command);
    }

    // Slot 1 switched to 40GbE, kept, switched back to 100GbE, kept: every
    // other configuration resets nothing, but all of them bind the
    // plug-ins anew.
    struct Step {
        const char *applications;
        const char *slot1;
    };
    const Step cycle[] = {
        {"E40G", "E40G"}, {"E40G,E40G", "E40G"}, {"E100G,E40G", "E100G"}, {"E100G", "E100G"}};
    for (int round = 0; round < 20; ++round) {
        const Step &step = cycle[round % 4];
        SCOPED_TRACE("reconfiguration " + std::to_string(round + 1) + ": " + step.applications);
        ASSERT_NO_FATAL_FAILURE(Configure(c, step.applications, 60s));
        ASSERT_EQ(run_.Rostagne().state(), QProcess::Running) << "Rostagne ended";
        ExpectEveryChannelAnswers(c, step.slot1);
        if (HasFailure())
            break;
    }
}

} // namespace
