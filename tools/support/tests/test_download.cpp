// The flash download console in this process, over the emulated controller
// on an ephemeral port (the maintenance library's environment seam), with
// the PC's interface list put in place.
#include "FlashDownload.h"
#include "FreePorts.h"

#include "crc32.h"
#include "fixture.h"
#include "maint_frame.h"
#include "srecord.h"

#include "port/net_interfaces.h"
#include "port/socket.h"

#include <Yarrowd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Drives the flash download console through RunDownload and checks its result code, its printed
// text and what reached the emulated controller or the external programmer. The fixture points the
// image folder into the test's own root and supplies the interface list, which the tool consults
// before it contacts the controller. Tests put image files in that folder, call Run, then read the
// unit's request log, its flash, or the recorded program calls. Some tests move the port in the
// library's environment to make the controller unreachable.
port::NetInterface Interface(const std::string &name, std::array<uint8_t, 4> address)
{
    port::NetInterface i;
    i.name = name;
    i.up = true;
    i.ipv4.push_back({address, {255, 255, 0, 0}});
    return i;
}

// The loopback entry is what lets commands pass the address check here: with no 169.254 address on
// the PC, the tool looks for 127.0.0.1.
const std::vector<port::NetInterface> kLocalPlan = {Interface("lo", {127, 0, 0, 1}),
                                                    Interface("eth0", {192, 168, 7, 3})};

class DownloadTest : public YarrowdTest
{
  protected:
    void SetUp() override
    {
        YarrowdTest::SetUp();
        // Image names lie in the drive root's download folder.
        ::setenv("ORVELIN_DRIVE_ROOT", (root / "C").c_str(), 1);
        images = root / "C" / "Program Files" / "Velmora" / "Orvelin" / "Download" / "Orvelin";
        fs::create_directories(images);
        UseInterfaces(kLocalPlan);
    }
    void TearDown() override
    {
        // The interface source and the environment variable belong to the process, so they are
        // cleared here, or the next test would inherit them.
        port::setNetworkInterfaceSource({});
        ::unsetenv("ORVELIN_DRIVE_ROOT");
        YarrowdTest::TearDown();
    }

    static void UseInterfaces(std::vector<port::NetInterface> list)
    {
        port::setNetworkInterfaceSource([list] { return list; });
    }

    int32_t Run(std::vector<std::string> args)
    {
        // RunDownload expects the program name first, as in argv, so the tests can list just the
        // real arguments.
        args.insert(args.begin(), "Download");
        // Cleared on each call, so a test with several runs compares the text of the last one
        // only.
        output.clear();
        return download::RunDownload(args, [this](const std::string &text) { output += text; });
    }

    void WriteSRecords(const std::string &name, const std::vector<uint8_t> &image, uint32_t base)
    {
        // The S-records carry the load address, so base must be the start of the flash area that
        // the test then names on the command line.
        const std::string text = maintcodec::encodeSRecords(image.data(), image.size(), base, name);
        writeFile((images / name).string(), std::vector<uint8_t>(text.begin(), text.end()));
    }

    fs::path images;
    std::string output;
};

std::string UsageText()
{
    std::string t = "Usage: Download [0: No-check 1:Check] [Flash ROM Area No.] [Filename]\n"
                    "\tFlash Rom Area No.0: Firmware Area\n";
    for (int i = 1; i <= 8; ++i)
        t += "\tFlash Rom Area No." + std::to_string(i) + ": FPGA Configration Area No." + std::to_string(i) +
             "\n";
    return t + "\n                          OR\n\nUsage: Download [2: Killing-tasks 3:Resetting-CPU] \n";
}

TEST_F(DownloadTest, CommandLinesThatAreRefused)
{
    // The rows cover no command at all, an unknown one (10), too few or too many arguments, and
    // area numbers outside 0 to 8, such as 9 and -1.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"2", "1", "x.flash"},
        {"3", "1", "x.flash"},
        {"9", "1", "in.bin"},
        {"9", "1", "in.bin", "out.flash", "more"},
        {"1", "9", "x.flash"},
        {"9", "9", "in.bin", "out.flash"},
        {"6", "-1", "x.flash"},
        {"1", "0"},
        {"10"},
        {"8", "in.flash"},
    };
    for (const auto &args : cases) {
        EXPECT_EQ(Run(args), download::kUsageError) << ::testing::PrintToString(args);
        EXPECT_EQ(output, UsageText()) << ::testing::PrintToString(args);
    }
    // A refused command line must not send anything to the controller.
    EXPECT_TRUE(unit.requests().empty());
}

TEST_F(DownloadTest, ThePcMustHaveTheControllersPeerAddress)
{
    struct Case {
        std::vector<port::NetInterface> interfaces;
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{Interface("usb0", {169, 254, 1, 5})}, {"3"}, "169.254.1.1 is not found.\n"},
        {{Interface("usb0", {169, 254, 1, 5})}, {"7", "7", "7", "7", "7"}, "169.254.1.1 is not found.\n"},
        {{Interface("eth0", {192, 168, 7, 3})}, {"3"}, "127.0.0.1 is not found.\n"},
        {{}, {"3"}, "WSAIoctl() error\n"},
    };
    for (const Case &c : cases) {
        UseInterfaces(c.interfaces);
        EXPECT_EQ(Run(c.args), download::kNetworkError) << c.output;
        EXPECT_EQ(output, c.output);
    }
    EXPECT_TRUE(unit.requests().empty());
}

TEST_F(DownloadTest, ResetAndKillTasks)
{
    EXPECT_EQ(Run({"3"}), 0);
    EXPECT_EQ(output, "Resetting-CPU: Okay\n");
    EXPECT_EQ(Run({"2"}), 0);
    EXPECT_EQ(output, "Killing-tasks: Okay\n");
    const auto log = unit.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].header.command, maintcodec::kResetFpga);
    EXPECT_EQ(log[1].header.command, maintcodec::kKillTasks);
}

TEST_F(DownloadTest, CheckedWriteOfAnFpgaAreaCarriesTheCrc)
{
    const std::vector<uint8_t> image = pattern(3000, 5);
    // Area 3 starts at 48 * 0x100000 = 0x3000000, and the flash is read back from that same
    // offset.
    WriteSRecords("fpga3.flash", image, 48 * 0x100000u);
    EXPECT_EQ(Run({"1", "3", "fpga3.flash"}), 0);
    EXPECT_EQ(output, "Writing Flash ROM: Okay\n");
    EXPECT_EQ(unit.readFlash(0, 48 * 0x100000u, image.size()), image);
    const auto log = unit.requests();
    // An FPGA area takes a single request: unlike firmware, it has no kill-tasks step before the
    // write.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].header.command, maintcodec::kWriteFlash);
    EXPECT_EQ(log[0].raw[3], maintcodec::kCrcSelectorFlag);
    // Bytes 8 to 11 of the request hold the CRC of the image bytes, little-endian, not of the
    // S-record text.
    EXPECT_EQ(maintcodec::getLe32(&log[0].raw[8]), maintcodec::crc32(image.data(), image.size()));
}

TEST_F(DownloadTest, ConversionsBothWaysGiveTheBytesBack)
{
    const std::vector<uint8_t> image = pattern(1000, 9);
    writeFile((images / "in.bin").string(), image);
    EXPECT_EQ(Run({"9", "2", "in.bin", "mid.flash"}), 0);
    EXPECT_EQ(output, "Converting Binary data to S-format data: Okay\n");
    EXPECT_EQ(Run({"8", "mid.flash", "out.bin"}), 0);
    EXPECT_EQ(output, "Converting S-format data to Binary data: Okay\n");
    // The result must be exactly the 1000 input bytes, with no padding before or after them.
    EXPECT_EQ(readText((images / "out.bin").string()), std::string(image.begin(), image.end()));
    EXPECT_EQ(Run({"8", "missing.flash", "x.bin"}), SU_ERR_SRECORD);
    EXPECT_EQ(output, "Converting S-format data to Binary data: Failed\n");
}

std::string TimeoutLines(const std::string &prefix, int count)
{
    std::string t;
    // Retries are counted from 1, so a count of 10 ends with "Retry 10 times...".
    for (int i = 1; i <= count; ++i)
        t += prefix + "Timeout. Retry " + std::to_string(i) + " times...\n";
    return t;
}

TEST_F(DownloadTest, FirmwareFallsBackToTheJtagProgrammerWhenTheControllerIsDown)
{
    writeFile((images / "fw.bin").string(), pattern(512, 3));
    const uint16_t up = server.port();
    // Moves the library to a port where nothing listens, so each kill-tasks attempt times out. The
    // real port is kept in up for the hook below.
    yarrowd::environment().port = free_ports::FreePort();
    // The programmer starts the controller: from then on it answers.
    onRun = [&](const ProgramCall &) { yarrowd::environment().port = up; };

    EXPECT_EQ(Run({"5", "0", "fw.bin"}), 0);
    const std::string kill = "Killing-tasks before writing firmware: ";
    // Ten failed attempts lead to the programmer, and kill-tasks is then tried again, this time
    // with success.
    EXPECT_EQ(output, TimeoutLines(kill, 10) +
                          "Updating firmware with Nios Programmer...\n"
                          "Updating firmware with Nios Programmer: Okay\n" +
                          kill + "Okay\n");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(fs::path(calls[0].program).filename().string().rfind("nios2-flash-programmer", 0), 0u);
    ASSERT_FALSE(calls[0].args.empty());
    EXPECT_EQ(calls[0].args.front(), "--base=0x10000000");
    // The closing -g appears for firmware but not for the FPGA write of command 7 below.
    EXPECT_EQ(calls[0].args.back(), "-g");
    const auto log = unit.requests();
    // The timed-out attempts never reached the unit, and the image went through the programmer, so
    // the second kill-tasks is the only request.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].header.command, maintcodec::kKillTasks);
}

TEST_F(DownloadTest, FailingProgrammerEndsTheFirmwareWrite)
{
    yarrowd::environment().port = free_ports::FreePort();
    // Both spellings are set, so the failure applies whichever program name the tool runs.
    exitCodes["nios2-flash-programmer"] = 1;
    exitCodes["nios2-flash-programmer.exe"] = 1;
    WriteSRecords("fw.flash", {1, 2, 3, 4}, 96 * 0x100000u);

    EXPECT_EQ(Run({"1", "0", "fw.flash"}), SU_ERR_PROGRAM);
    const std::string kill = "Killing-tasks before writing firmware: ";
    // The text ends at the failure: kill-tasks is not tried again as it is after a successful
    // programmer run.
    EXPECT_EQ(output, TimeoutLines(kill, 10) + "Updating firmware with Nios Programmer...\n"
                                               "Updating firmware with Nios Programmer: Failed\n");
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(DownloadTest, WriteThroughTheProgrammerWithoutStart)
{
    writeFile((images / "fpga5.bin").string(), pattern(64, 1));
    EXPECT_EQ(Run({"7", "5", "fpga5.bin"}), 0);
    EXPECT_EQ(output,
              "Writig Flash ROM with Nios Programmer...\nWritig Flash ROM with Nios Programmer: Okay\n");
    ASSERT_EQ(calls.size(), 1u);
    // Area 5 uses another base address than the firmware's 0x10000000.
    EXPECT_EQ(calls[0].args.front(), "--base=0x18000000");
    EXPECT_NE(calls[0].args.back(), "-g");
}

} // namespace
