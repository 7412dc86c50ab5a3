// Seldane.ini over the defaults of either plan, and the allowed masters.
#include "RelaySettings.h"

#include "port/net_interfaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

// Writes the body under a [Seldane] heading and returns the path. Process id and counter keep
// names apart between runs and calls; the caller removes the file.
std::string Ini(const std::string &body)
{
    static int n = 0;
    const auto path = std::filesystem::temp_directory_path() /
                      ("seldane_settings_" + std::to_string(::getpid()) + "_" + std::to_string(n++) + ".ini");
    // The stream is a temporary, flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path) << "[Seldane]\n" << body;
    return path.string();
}

} // namespace

TEST(SeldaneSettings, DefaultsByPlanAndTheReadingRules)
{
    // With no file to read, each value is a default. The flag picks the plan: true for the units'
    // addresses, false for loopback.
    const RelaySettings units = ReadRelaySettings("/nonexistent/Seldane.ini", true);
    EXPECT_EQ(units.niosAddress, (std::array<uint8_t, 4>{169, 254, 1, 2}));
    EXPECT_EQ(units.masterFirst, (std::array<uint8_t, 4>{169, 254, 0, 1}));
    EXPECT_EQ(units.masterLast, (std::array<uint8_t, 4>{169, 254, 0, 16}));
    EXPECT_EQ(units.niosReceiveTimeout, 75000);
    EXPECT_EQ(units.commPort, 63802);
    EXPECT_EQ(units.controlPort, 63803);
    EXPECT_EQ(units.niosPort, 63802);
    EXPECT_EQ(units.listenAddress, "0.0.0.0");
    const RelaySettings local = ReadRelaySettings("/nonexistent/Seldane.ini", false);
    EXPECT_EQ(local.niosAddress, (std::array<uint8_t, 4>{127, 0, 0, 1}));
    // First and last are equal, which makes the allowed range a single address.
    EXPECT_EQ(local.masterFirst, local.masterLast);
    EXPECT_EQ(local.masterFirst, (std::array<uint8_t, 4>{127, 0, 0, 1}));

    const std::string path = Ini("SD_NIOS_IP_ADDRESS=169.254.1\n" // invalid: default
                                 "SD_NIOS_CONNECT_TIMEOUT=-5\n"   // negative: default
                                 "SD_NIOS_SEND_TIMEOUT=abc\n"     // not a number: 0
                                 "SD_NIOS_RECEIVE_TIMEOUT=\n"     // empty: default
                                 "SD_NIOS_PING_TIMEOUT=250ms\n"   // the leading number
                                 "SD_MASTER_RECEIVE_TIMEOUT=300\n"
                                 "SD_COMM_PORT=70000\n" // outside 1..65535: default
                                 "SD_CONTROL_PORT=41001\n"
                                 "SD_NIOS_PORT=41002\n"
                                 "SD_LISTEN_ADDRESS=127.0.0.1\n"
                                 "SD_MASTER_FIRST=10.0.0.1\n"
                                 "SD_MASTER_LAST=10.0.0.9\n");
    // Read with the units' plan, so a rejected value falls back to that plan's default: the
    // address with three parts becomes 169.254.1.2. "abc" reads as 0, which is not negative and
    // therefore stands, while an empty value gives 75000.
    const RelaySettings s = ReadRelaySettings(path, true);
    EXPECT_EQ(s.niosAddress, (std::array<uint8_t, 4>{169, 254, 1, 2}));
    EXPECT_EQ(s.niosConnectTimeout, 2000);
    EXPECT_EQ(s.niosSendTimeout, 0);
    EXPECT_EQ(s.niosReceiveTimeout, 75000);
    EXPECT_EQ(s.niosPingTimeout, 250);
    EXPECT_EQ(s.masterReceiveTimeout, 300);
    EXPECT_EQ(s.commPort, 63802);
    EXPECT_EQ(s.controlPort, 41001);
    EXPECT_EQ(s.niosPort, 41002);
    EXPECT_EQ(s.listenAddress, "127.0.0.1");
    // The values are held in s, so the file is not needed for the checks below.
    std::filesystem::remove(path);

    struct Case {
        std::array<uint8_t, 4> peer;
        bool allowed;
    };
    for (const Case &c : {Case{{10, 0, 0, 1}, true}, Case{{10, 0, 0, 9}, true}, Case{{10, 0, 0, 10}, false},
                          Case{{10, 0, 0, 0}, false}, Case{{127, 0, 0, 1}, false}})
        EXPECT_EQ(IsAllowedMaster(s, c.peer), c.allowed) << port::dotted(c.peer);
    for (const Case &c :
         {Case{{169, 254, 0, 1}, true}, Case{{169, 254, 0, 16}, true}, Case{{169, 254, 0, 17}, false},
          Case{{169, 254, 1, 2}, false}, Case{{127, 0, 0, 1}, false}})
        EXPECT_EQ(IsAllowedMaster(units, c.peer), c.allowed) << port::dotted(c.peer);
    for (const Case &c : {Case{{127, 0, 0, 1}, true}, Case{{127, 0, 0, 2}, false}})
        EXPECT_EQ(IsAllowedMaster(local, c.peer), c.allowed) << port::dotted(c.peer);
}
