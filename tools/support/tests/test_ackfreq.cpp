// The ACK-frequency tool over an interface list put in place, the store in
// a temporary folder and the system action recorded.
#include "AckFrequency.h"

#include "port/net_interfaces.h"
#include "port/profile.h"
#include "port/system_action.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Runs the ACK-frequency tool on a made-up interface list and compares its printed text, the
// values it stores and the commands it hands to the system action. The fixture puts the interface
// source, the action runner and the action command in place for the whole process before a test
// calls Run, and takes them out afterwards. The store and the recorder keep their contents within
// one test, so a second Run sees what the first one left. A separate table checks the address rule
// alone.
port::NetInterface Interface(const std::string &name, std::vector<std::array<uint8_t, 4>> addresses)
{
    port::NetInterface i;
    i.name = name;
    for (const auto &a : addresses)
        i.ipv4.push_back({a, {255, 255, 0, 0}});
    return i;
}

class AckFreqTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("ackfreq_test_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        store_ = (dir_ / "TcpIp.ini").string();
        recorder_ = std::make_shared<port::RecordingActionRunner>();
        port::setActionRunner(recorder_);
        port::clearActionCommands();
        ASSERT_TRUE(port::setActionCommand(port::SystemAction::SetTcpAckFrequency,
                                           {"/usr/local/sbin/quickack", "{interface}", "{value}"}));
        const std::vector<port::NetInterface> list = {
            Interface("lo", {{127, 0, 0, 1}}),
            Interface("usb0", {{169, 254, 0, 12}, {169, 254, 1, 1}}),
            Interface("usb1", {{169, 254, 1, 1}}),
            Interface("usb2", {{169, 254, 1, 5}}),
            Interface("wlan0", {}),
        };
        // The lambda holds its own copy, because the local list is gone once SetUp returns.
        port::setNetworkInterfaceSource([list] { return list; });
    }
    void TearDown() override
    {
        port::setNetworkInterfaceSource({});
        port::clearActionCommands();
        port::setActionRunner(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string Run()
    {
        std::string out;
        // The tool returns 0 even when it prints FAIL, so the tests tell failures apart by the
        // text alone.
        EXPECT_EQ(ackfreq::RunAckFreq(store_, [&](const std::string &t) { out += t; }), 0);
        return out;
    }

    static std::string Expected(const std::string &result)
    {
        // Only usb0's first address is printed, and it gets one result line although its second
        // address would qualify too.
        return "Key Name : lo    Class Name \n"
               "IP Address = 127.0.0.1\n"
               "Key Name : usb0    Class Name \n"
               "IP Address = 169.254.0.12\n" +
               result +
               "Key Name : usb1    Class Name \n"
               "IP Address = 169.254.1.1\n" +
               result +
               "Key Name : usb2    Class Name \n"
               "IP Address = 169.254.1.5\n"
               "Key Name : wlan0    Class Name \n";
    }

    fs::path dir_;
    std::string store_;
    std::shared_ptr<port::RecordingActionRunner> recorder_;
};

TEST_F(AckFreqTest, QualifyingInterfacesAreSetStoredAndRunThroughTheAction)
{
    EXPECT_EQ(Run(), Expected("TcpAckFrequence Set 0 -> 1 : OK (ret=0)\n"));
    EXPECT_EQ(port::profileSections(store_), (std::vector<std::string>{"usb0", "usb1"}));
    EXPECT_EQ(port::profileString(store_, "usb0", "TcpAckFrequency"), "1");
    EXPECT_EQ(port::profileString(store_, "usb1", "TcpAckFrequency"), "1");
    const auto commands = recorder_->commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].argv, (std::vector<std::string>{"/usr/local/sbin/quickack", "usb0", "1"}));
    EXPECT_EQ(commands[1].argv, (std::vector<std::string>{"/usr/local/sbin/quickack", "usb1", "1"}));
    EXPECT_NE(commands[0].waitMs, 0);

    // The second run finds the value it stored.
    EXPECT_EQ(Run(), Expected("TcpAckFrequence Set 1 -> 1 : OK (ret=0)\n"));
}

TEST_F(AckFreqTest, FailingOrMissingActionShowsFail)
{
    recorder_->setExitCode(3);
    EXPECT_EQ(Run(), Expected("TcpAckFrequence Set 0 -> 1 : FAIL (ret=3)\n"));
    port::clearActionCommands();
    // The old value is now 1, so the failed action before did not keep the value from being
    // stored. With no command set the result is -1 and the recorder stays at two commands.
    EXPECT_EQ(Run(), Expected("TcpAckFrequence Set 1 -> 1 : FAIL (ret=-1)\n"));
    EXPECT_EQ(recorder_->commands().size(), 2u);
}

TEST_F(AckFreqTest, UnwritableStoreShowsFail)
{
    fs::create_directories(store_); // a folder in its place
    // The action itself succeeded, hence ret=0; the FAIL comes from the store.
    EXPECT_EQ(Run(), Expected("TcpAckFrequence Set 0 -> 1 : FAIL (ret=0)\n"));
}

TEST(AckFreqQualifies, Addresses)
{
    EXPECT_TRUE(ackfreq::Qualifies("169.254.1.1"));
    EXPECT_TRUE(ackfreq::Qualifies("169.254.0.1"));
    EXPECT_TRUE(ackfreq::Qualifies("169.254.0.255"));
    EXPECT_FALSE(ackfreq::Qualifies("169.254.1.10"));
    EXPECT_FALSE(ackfreq::Qualifies("169.254.1.5"));
    EXPECT_FALSE(ackfreq::Qualifies("169.254.10.1"));
    EXPECT_FALSE(ackfreq::Qualifies(""));
}

} // namespace
