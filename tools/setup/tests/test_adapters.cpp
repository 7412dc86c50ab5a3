// The adapter table from an interface list, the address check and the
// address change through the recording action runner.
#include "Adapters.h"
#include "SetupServices.h"

#include "port/msgbox.h"
#include "port/system_action.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace
{

// Builds an interface that is up, wired and has one IPv4 address. Tests clear wired afterwards for
// the interfaces the table should pass over. Without a gateway argument the gateway fields keep
// their defaults.
port::NetInterface Wired(const char *name, std::array<uint8_t, 4> address, std::array<uint8_t, 4> mask,
                         bool leased = false, std::optional<std::array<uint8_t, 4>> gateway = std::nullopt)
{
    port::NetInterface i;
    i.name = name;
    i.up = true;
    i.wired = true;
    port::Ipv4Address a;
    a.address = address;
    a.mask = mask;
    a.leased = leased;
    i.ipv4.push_back(a);
    if (gateway) {
        i.hasGateway = true;
        i.gateway = *gateway;
    }
    return i;
}

// Two wired interfaces stand among two that are not. "Local Area Connection 2" comes before eth1
// in the list, yet eth1 is expected in row 0 and the other in row 1.
TEST(AdapterTable, WiredAdaptersOnlyTheirOctetsAndTheConnection2Swap)
{
    port::NetInterface wifi = Wired("wlan0", {10, 1, 1, 1}, {255, 0, 0, 0});
    wifi.wired = false;
    port::NetInterface lo = Wired("lo", {127, 0, 0, 1}, {255, 0, 0, 0});
    lo.wired = false;
    const std::vector<port::NetInterface> list = {
        lo,
        Wired("Local Area Connection 2", {192, 168, 0, 10}, {255, 255, 255, 0}, false, {{{192, 168, 0, 1}}}),
        wifi, Wired("eth1", {172, 16, 3, 4}, {255, 255, 0, 0}, true)};
    delvoran::AdapterTable t;
    ASSERT_TRUE(delvoran::blnSetParamRmt_Kerv(t, list));
    EXPECT_EQ(t[0].identifier, "eth1");
    EXPECT_TRUE(t[0].dhcp);
    EXPECT_EQ(t[0].address, (std::array<int, 4>{172, 16, 3, 4}));
    EXPECT_EQ(t[0].mask, (std::array<int, 4>{255, 255, 0, 0}));
    // 9999 is no octet value, so an adapter without a gateway differs from one whose gateway is
    // 0.0.0.0.
    EXPECT_EQ(t[0].gateway, (std::array<int, 4>{9999, 9999, 9999, 9999}));
    EXPECT_EQ(t[1].connectionName, "Local Area Connection 2");
    EXPECT_FALSE(t[1].dhcp);
    EXPECT_EQ(t[1].gateway, (std::array<int, 4>{192, 168, 0, 1}));
    // With two wired interfaces the third row stays unused: an empty identifier and zero octets.
    EXPECT_TRUE(t[2].identifier.empty());
    EXPECT_EQ(t[2].address, (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(AdapterCheck, TheFirstBrokenRuleGivesItsCode)
{
    struct Case {
        const char *address, *mask, *gateway, *code;
    };
    const Case cases[] = {
        {"192.168.0.10", "255.255.255.0", " . . . ", ""},
        {"192.168.0.10", "255.255.255.0", "192.168.0.1", ""},
        {"192.168.0.10", "255.0.255.0", "...", "0x01005"},
        {"192.168.0.10", "255.128.0.7", "...", "0x01005"},
        {"192.168.0.10", "255.255.255.", "...", "0x01005"},
        {"10.0.0.0", "255.0.0.0", "...", "0x01007"},
        {"10.255.255.255", "255.0.0.0", "...", "0x01007"},
        {"224.0.0.1", "255.0.0.0", "...", "0x01004"},
        {"0.1.2.3", "255.0.0.0", "...", "0x01004"},
        {"1a.1.2.3", "255.0.0.0", "...", "0x01004"},
        {"192.168.0.10", "255.255.255.0", "192.168.0.", "0x01006"},
        {"192.168.0.10", "255.255.255.0", "19x.168.0.1", "0x01006"},
        {"192.168.0.10", "255.255.255.0", "192.168.0.0", "0x01008"},
        {"192.168.0.10", "255.255.255.0", "192.168.0.255", "0x01008"},
    };
    for (const Case &c : cases) {
        // Names the failing row, since the rows share one expectation.
        SCOPED_TRACE(std::string(c.address) + " " + c.mask + " " + c.gateway);
        EXPECT_EQ(delvoran::AdapterCheckCode(c.address, c.mask, c.gateway), c.code);
    }
}

// Puts recorders in place of the message box and the action runner, so a case can inspect the
// commands and boxes. The log goes to a temporary folder under a fixed clock. These settings are
// made through free functions and not held by the fixture, so TearDown has to undo them.
class AddressChangeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A folder of the case's own: the cases run side by side.
        dir_ = std::filesystem::temp_directory_path() /
               ("delvoran_adapter_log_" + std::to_string(std::random_device{}()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        delvoran::SetLogFolder(dir_.string());
        // A fixed time lets the cases compare whole log lines. tm_year counts from 1900 and tm_mon
        // from 0, so 126 and 11 are logged as 2026 and 12.
        delvoran::SetLogClock([] {
            std::tm t{};
            t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 17, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
            return t;
        });
        port::setMessageBoxService(boxes_);
        port::setActionRunner(runner_);
        // Each name in braces is a placeholder that the change fills with the adapter's value.
        port::setActionCommand(port::SystemAction::SetNetworkAddress,
                               {"set-address", "{connection}", "{address}", "{mask}", "{gateway}"});
    }
    void TearDown() override
    {
        port::clearActionCommands();
        port::setActionRunner(nullptr);
        port::setMessageBoxService(nullptr);
        delvoran::SetLogClock({});
        // The log is turned away from the folder before the folder is deleted.
        delvoran::SetLogFolder({});
        std::filesystem::remove_all(dir_);
    }
    // Gives an empty string when no log file was written, which is how a case sees that nothing
    // was logged. Binary mode keeps the \r\n line ends for the comparison.
    std::string Log() const
    {
        std::ifstream in(dir_ / "Delvoran.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir_;
    std::shared_ptr<port::RecordingMessageBox> boxes_ = std::make_shared<port::RecordingMessageBox>();
    std::shared_ptr<port::RecordingActionRunner> runner_ = std::make_shared<port::RecordingActionRunner>();
};

TEST_F(AddressChangeTest, OneCommandPerStaticAdapterEachValueOneArgument)
{
    delvoran::AdapterTable t;
    // Three wired adapters go in, but two commands are expected: eth2 comes third and gets none.
    ASSERT_TRUE(delvoran::blnSetParamRmt_Kerv(
        t, {Wired("lan \"A\"; reboot", {192, 168, 0, 10}, {255, 255, 255, 0}, false, {{{192, 168, 0, 1}}}),
            Wired("eth1", {10, 0, 0, 5}, {255, 0, 0, 0}), Wired("eth2", {10, 9, 0, 5}, {255, 0, 0, 0})}));
    EXPECT_TRUE(delvoran::blnExecRMT_Adapter(t));
    const auto commands = runner_->commands();
    ASSERT_EQ(commands.size(), 2u);
    // The quotes, blanks and semicolon in the connection name must arrive unchanged within one
    // argument, neither split nor escaped.
    EXPECT_EQ(commands[0].argv, (std::vector<std::string>{"set-address", "lan \"A\"; reboot", "192.168.0.10",
                                                          "255.255.255.0", "192.168.0.1"}));
    EXPECT_EQ(commands[0].waitMs, 20000);
    // A missing gateway is passed as an empty argument, not left out and not as 9999s, so the
    // argument count stays at five.
    EXPECT_EQ(commands[1].argv,
              (std::vector<std::string>{"set-address", "eth1", "10.0.0.5", "255.0.0.0", ""}));
    EXPECT_TRUE(Log().empty());
}

// eth0 is leased and must get no command, so the single recorded command belongs to eth1.
TEST_F(AddressChangeTest, DhcpAdaptersAreLeftAloneAndAFailedChangeIsLoggedWithItsCode)
{
    delvoran::AdapterTable t;
    ASSERT_TRUE(delvoran::blnSetParamRmt_Kerv(t, {Wired("eth0", {10, 0, 0, 5}, {255, 0, 0, 0}, true),
                                                  Wired("eth1", {10, 0, 0, 6}, {255, 0, 0, 0})}));
    // Set before the change runs, so that the recorder reports the command as ended with code 1.
    runner_->setExitCode(1);
    EXPECT_FALSE(delvoran::blnExecRMT_Adapter(t));
    ASSERT_EQ(runner_->commands().size(), 1u);
    EXPECT_EQ(runner_->commands()[0].argv[1], "eth1");
    EXPECT_EQ(Log(),
              "2026/12/17 09:05:07: SetNetworkAddress \"eth1\" ended with code 1(blnExecRMT_Adapter)\r\n");
    // The failure shows one box with a general text; the adapter and the exit code appear only in
    // the log.
    ASSERT_EQ(boxes_->boxes().size(), 1u);
    EXPECT_EQ(boxes_->boxes()[0].caption, "Orvelin");
    EXPECT_EQ(boxes_->boxes()[0].text, "System error is occurred.\r\nExit this program.");
}

TEST_F(AddressChangeTest, WithoutACommandTheChangeIsRefusedAndLogged)
{
    // SetUp configured a command, so it has to be removed again here. The refusal must come before
    // the runner is reached, which the empty command list shows.
    port::clearActionCommands();
    delvoran::AdapterTable t;
    ASSERT_TRUE(delvoran::blnSetParamRmt_Kerv(t, {Wired("eth0", {10, 0, 0, 5}, {255, 0, 0, 0})}));
    EXPECT_FALSE(delvoran::blnExecRMT_Adapter(t));
    EXPECT_TRUE(runner_->commands().empty());
    EXPECT_EQ(Log(), "2026/12/17 09:05:07: SetNetworkAddress \"eth0\" refused: no command "
                     "configured(blnExecRMT_Adapter)\r\n");
}

} // namespace
