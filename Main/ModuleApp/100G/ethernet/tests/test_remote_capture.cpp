// The capture remote commands of the Ethernet channel window (100GbE build)
// over a capture read from a stand-in of the manager that serves an
// emulated module's capture memory: trigger, size, the byte and control-bit
// reads at their limits (also whole through the plug-in's remote entry), the
// export file types shared by the channels and the store with its names.
#include "AmIf.h"
#include "QtCoreTestSupport.h"
#include "app/EthernetChannel.h"
#include "app/MorveltMain.h"
#include "app/RemotePort.h"
#include "emulator/ethernet_capture.h"
#include "engine/CaptureData.h"
#include "engine/CaptureExport.h"
#include "framework/AppBase.h"
#include "framework/ParamConv.h"
#include "port/message.h"
#include "port/paths.h"

#include "TsharkFields.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The two handles are made-up numbers that serve as lookup keys for two windows of one
// application; this file never dereferences them.
HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);
HQVCHANNEL const kOtherChannel = reinterpret_cast<HQVCHANNEL>(0x1001);

emulator::EthernetCaptureImage Image; // what the module's capture memory holds

} // namespace

extern "C" {

// On entry the length holds the room in the reply buffer, and after a successful call the number
// of characters written, which is how Entry below uses it.
int32_t ApIfRemoteControl(HQVCHANNEL channel, const char *command, char *reply, int32_t *length);

int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t, int32_t *state)
{
    *state = 0;
    return 0;
}

int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t, const QVDATAITEM *)
{
    return 0;
}

// Item 3 as the emulated module answers it (module byte order).
int32_t AmIfReadModuleDataEx(HQVCONNECTION, uint32_t, uint32_t, const QVDATAITEM *request, uint32_t *,
                             QVDATAITEM *result)
{
    // Any other item gets a non-zero result, so a read of something the emulation does not hold
    // shows up as an error and not as empty data.
    if (request->wDataID != emulator::kCaptureItem)
        return 1;
    const auto reply = emulator::EncodeCaptureReply(
        Image, {static_cast<const std::uint8_t *>(request->lpData), request->dwSize}, true);
    // The size on entry is the room the caller has. It is compared before the copy, since the copy
    // itself has no bound, and is then replaced by the number of bytes really delivered.
    if (!reply || reply->size() > result->dwSize)
        return 1;
    std::copy(reply->begin(), reply->end(), static_cast<std::uint8_t *>(result->lpData));
    result->dwSize = static_cast<uint32_t>(reply->size());
    return 0;
}

// No command here is expected to open a dialog, so a box counts as a failure. The failure is not
// fatal: the call still returns and the test runs on.
int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    ADD_FAILURE() << "message box: " << text;
    return 1;
}

} // extern "C"

namespace
{

// 1,024 blocks (65,536 bytes): room for the largest reads of both kinds.
constexpr std::size_t kBlocks = 1024;
// The memory is larger than both read limits (32,767 bytes and 65,534 control bits), so a refused
// count can be told apart from a read that runs past the end.
constexpr std::int32_t kSize = static_cast<std::int32_t>(kBlocks * 64);

// Builds a frame of the given size, which must be at least 12 for the two addresses. The factor 7
// is odd, so the pattern repeats only after 256 bytes and a read shifted by a few bytes cannot
// match. The last source address byte tells the frames apart.
std::vector<std::uint8_t> FrameBytes(std::size_t size, std::uint8_t last_sa)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::uint8_t da[] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    const std::uint8_t sa[] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, last_sa};
    std::copy(std::begin(da), std::end(da), bytes.begin());
    std::copy(std::begin(sa), std::end(sa), bytes.begin() + 6);
    return bytes;
}

// Builds the expected byte reply: two hex digits for each byte after the prefix, so 2 bytes give 6
// characters. The range must lie inside the vector, as the index is not checked.
std::string HexOf(const std::vector<std::uint8_t> &bytes, std::size_t start, std::size_t count)
{
    std::string text = "#H";
    for (std::size_t p = start; p < start + count; ++p)
        text += framework::IntToHex(bytes[p], 2);
    return text;
}

// Builds the expected control-bit reply, one digit per data byte, with the highest bit of each
// packed byte first. Position 10, for instance, is byte 1 shifted right by 5.
std::string BitsOf(const std::vector<std::uint8_t> &bits, std::size_t start, std::size_t count)
{
    std::string text = "#B";
    for (std::size_t p = start; p < start + count; ++p)
        text += ((bits[p / 8] >> (7 - p % 8)) & 1) != 0 ? '1' : '0';
    return text;
}

// Gives each test a fresh application with two channels, a private home folder and a module memory
// of three frames. Most tests call Capture first, which brings that memory into the first channel,
// and then send commands with Run or Query.
class RemoteCapture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureCoreApplication(); // the capture is read from the event loop
        // The process number keeps test processes running side by side out of each other's
        // folders. Leftovers of an earlier process with the same number are removed first, because
        // one test expects to find no file here.
        FDir = fs::temp_directory_path() / ("remote_capture_" + std::to_string(::getpid()));
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        if (const char *home = std::getenv("HOME"))
            FOldHome = home;
        ::setenv("HOME", FDir.c_str(), 1);
        // HOME has to point at the test's folder before this path is resolved, so that a path
        // built on HOME ends up inside FDir.
        fs::create_directories(port::nativePath(ethernet::CaptureDataFolder())); // the manager makes it
        framework::SetNeedSwap(true);
        ethernet::CreateEthernetChannels(0x400, "100GbE", 0, "E10");
        // Both channels hang on the one application instance, which TearDown deletes, so nothing
        // set on them reaches the next test.
        framework::AppInstance->AddChannel(nullptr, kChannel);
        framework::AppInstance->AddChannel(nullptr, kOtherChannel);
        Image = emulator::BuildCaptureImage({{FrameBytes(64, 1), 12, 0},
                                             {FrameBytes(300, 2), 40, emulator::capture_events::kTrigger},
                                             {FrameBytes(1500, 3), 200, emulator::capture_events::kFcs}},
                                            kBlocks, &FMacStarts);
        // The tests index the frame starts directly, so a wrong number of them has to end the test
        // here.
        ASSERT_EQ(FMacStarts.size(), 3u);
    }
    void TearDown() override
    {
        // The pointer is cleared after the delete so that the next SetUp does not meet a dangling
        // instance. An empty FOldHome stands for a HOME that was not set, which is why it is unset
        // again and not set to an empty text.
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
        if (FOldHome.empty())
            ::unsetenv("HOME");
        else
            ::setenv("HOME", FOldHome.c_str(), 1);
        fs::remove_all(FDir);
    }

    ethernet::EthernetChannel &Channel(HQVCHANNEL channel = kChannel)
    {
        // The lookup result is dereferenced directly, so pass one of the two handles registered in
        // SetUp. A channel of another type would make the reference cast throw.
        return dynamic_cast<ethernet::EthernetChannel &>(*framework::AppInstance->FindChannel(channel));
    }
    // Runs one command line through the channel's own command table, with the channel and its
    // parameters as the sender. This bypasses the plug-in entry; Entry and HandedOver go through
    // it.
    std::int32_t Run(const std::string &line, std::string *reply = nullptr, HQVCHANNEL channel = kChannel)
    {
        std::string r;
        const std::int32_t result = Channel(channel).RemoteTable().Execute(
            line, r, {&Channel(channel), &Channel(channel).Parameters()});
        // The reply is handed over on an error too, so that callers can check that a refused
        // command left it empty.
        if (reply != nullptr)
            *reply = r;
        return result;
    }
    std::string Query(const std::string &line, HQVCHANNEL channel = kChannel)
    {
        std::string r;
        EXPECT_EQ(Run(line, &r, channel), 0) << line;
        return r;
    }

    // A capture with a trigger condition, stopped on the trigger and read
    // block by block from the module.
    void Capture()
    {
        // A failed ASSERT in here leaves only this function; the calling test still goes on to its
        // next line.
        ethernet::TCaptureManager &mng = Channel().CaptureMng();
        ASSERT_TRUE(mng.OnStart(1));
        mng.NotifyStatus(true, true);
        // The state changes while events are served, so the wait has to run the event loop. It
        // also ends at its limit, and the ASSERT after it tells the two outcomes apart.
        ui_test::ServeEventsUntil([&] { return mng.State() == ethernet::csStop; }, 10000);
        ASSERT_EQ(mng.State(), ethernet::csStop);
    }

    // Through the plug-in's remote entry, from another thread (the call is
    // handed to the window) and on the window's own.
    struct Reply {
        std::int32_t Result;
        std::string Text;
    };
    static Reply Entry(const std::string &line)
    {
        // The buffer is one byte larger than the room announced and filled with a visible
        // character. The text is cut at the returned length, so the reply need not be terminated
        // for the comparison.
        std::vector<char> buffer(70000 + 1, '#');
        std::int32_t length = 70000;
        const std::int32_t result = ApIfRemoteControl(kChannel, line.c_str(), buffer.data(), &length);
        return {result, std::string(buffer.data(), static_cast<std::size_t>(length))};
    }
    static Reply HandedOver(const std::string &line)
    {
        // The launch policy matters: a deferred call would never report ready to wait_for, and the
        // loop would not end. This thread must keep pumping, because the worker waits for it to
        // carry out the command; blocking in get right away would lock both.
        auto call = std::async(std::launch::async, [line] { return Entry(line); });
        while (call.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            port::PumpPending();
            QCoreApplication::processEvents();
        }
        return call.get();
    }

    fs::path FDir;
    std::string FOldHome;
    // The offset of each frame's first byte in the capture memory, in the order the frames were
    // given.
    std::vector<std::size_t> FMacStarts;
};

// A position of -1 means that there is no trigger, as 0 would be a real offset. Even a read of one
// byte is refused while nothing is captured.
TEST_F(RemoteCapture, BeforeACaptureThereIsNothingToRead)
{
    EXPECT_EQ(Query(":CALC:CAPT:TRIG?"), "0");
    EXPECT_EQ(Query(":CALC:CAPT:DATA:SIZE?"), "0");
    EXPECT_EQ(Query(":CALC:CAPT:DATA:TRIG:POS?"), "-1");
    EXPECT_EQ(Run(":CALC:CAPT:DATA:RXD? 0,1"), -220);
    EXPECT_EQ(Run(":CALC:CAPT:DATA:RXC? 0,1"), -220);
}

TEST_F(RemoteCapture, TriggerAndSizeOfTheCapture)
{
    Capture();
    EXPECT_EQ(Query(":CALCulate:CAPTure:TRIGger?"), "1");
    EXPECT_EQ(Query(":CALC:CAPT:DATA:SIZE?"), std::to_string(kSize));
    // The trigger sits on the second frame's last byte.
    const std::int64_t position = std::stoll(Query(":CALC:CAPT:DATA:TRIG:POS?"));
    EXPECT_EQ(position, Channel().CaptureMng().Data().TriggerOffset());
    // The position is checked against the image as well as against the manager, so that an error
    // common to command and manager still shows. The last byte of a 300-byte frame is its start
    // plus 299.
    EXPECT_EQ(position, static_cast<std::int64_t>(FMacStarts[1] + 300 - 1));
    // The other channel captured nothing.
    EXPECT_EQ(Query(":CALC:CAPT:TRIG?", kOtherChannel), "0");
    EXPECT_EQ(Query(":CALC:CAPT:DATA:SIZE?", kOtherChannel), "0");
}

TEST_F(RemoteCapture, ByteAndControlBitReadsAtTheirLimits)
{
    Capture();
    struct Case {
        const char *Header;
        std::int64_t Start, Count;
        std::int32_t Result;
    };
    const std::int64_t size = kSize;
    // Count limit and end of data are tried separately. 32,768 bytes from 0 would fit the memory
    // but exceed the count, while 2 bytes from the last one are few but run past the end. For the
    // bits, 2 + 65,534 is exactly 65,536 and passes; a start of 3 does not. The read from 8 bytes
    // before the first frame takes in its surroundings on both sides.
    const Case cases[] = {
        {"RXD", 0, 1, 0},
        {"RXD", size - 1, 1, 0},
        {"RXD", 0, 32767, 0},
        {"RXD", size - 32767, 32767, 0},
        {"RXD", static_cast<std::int64_t>(FMacStarts[0]) - 8, 80, 0},
        {"RXD", 0, 32768, -220},
        {"RXD", 0, 0, -220},
        {"RXD", -1, 1, -220},
        {"RXD", size, 1, -220},
        {"RXD", size - 1, 2, -220},
        {"RXC", 0, 1, 0},
        {"RXC", size - 1, 1, 0},
        {"RXC", 0, 65534, 0},
        {"RXC", 2, 65534, 0},
        {"RXC", 0, 65535, -220},
        {"RXC", 0, 0, -220},
        {"RXC", -1, 1, -220},
        {"RXC", size, 1, -220},
        {"RXC", 3, 65534, -220},
    };
    for (const Case &c : cases) {
        const std::string line = std::string(":CALC:CAPT:DATA:") + c.Header + "? " + std::to_string(c.Start) +
                                 "," + std::to_string(c.Count);
        std::string reply;
        EXPECT_EQ(Run(line, &reply), c.Result) << line;
        // Skipping here also keeps the negative and oversized cases away from the unsigned casts
        // and the unchecked indexing below.
        if (c.Result != 0) {
            EXPECT_EQ(reply, "") << line;
            continue;
        }
        const auto start = static_cast<std::size_t>(c.Start);
        const auto count = static_cast<std::size_t>(c.Count);
        EXPECT_EQ(reply, std::string(c.Header) == "RXD" ? HexOf(Image.data, start, count)
                                                        : BitsOf(Image.controlBits, start, count))
            << line;
    }
    // Two integers in any of their forms; anything else is refused.
    struct Form {
        const char *Line;
        std::int32_t Result;
        std::string Reply;
    };
    // The first form is hexadecimal 10 and binary 10, that is 2 bytes from offset 16.
    const Form forms[] = {
        {":CALC:CAPT:DATA:RXD? #H10,#B10", 0, HexOf(Image.data, 16, 2)},
        {":CALC:CAPT:DATA:RXD? 0", -220, ""},
        {":CALC:CAPT:DATA:RXD? 0,1,2", -220, ""},
        {":CALC:CAPT:DATA:RXD? a,1", -220, ""},
        {":CALC:CAPT:DATA:RXC? 8", -220, ""},
        {":CALC:CAPT:DATA:RXC?", -220, ""},
    };
    for (const Form &f : forms) {
        std::string reply;
        EXPECT_EQ(Run(f.Line, &reply), f.Result) << f.Line;
        EXPECT_EQ(reply, f.Reply) << f.Line;
    }
}

TEST_F(RemoteCapture, LargestReadsArriveWholeThroughTheRemoteEntry)
{
    Capture();
    // Both limits lead to the same reply length: 2 + 2 * 32,767 and 2 + 65,534 are each 65,536
    // characters.
    const std::string rxd = HexOf(Image.data, 0, 32767);
    const std::string rxc = BitsOf(Image.controlBits, 0, 65534);
    ASSERT_EQ(rxd.size(), 65536u);
    ASSERT_EQ(rxc.size(), 65536u);
    // The same reads are made once on this thread and once from a worker, since the two take
    // different ways to the window.
    for (const auto &call : {&Entry, &HandedOver}) {
        // (Compared whole without printing 65,536 characters on a failure.)
        const Reply a = call(":CALC:CAPT:DATA:RXD? 0,32767");
        EXPECT_EQ(a.Result, 0);
        EXPECT_EQ(a.Text.size(), rxd.size());
        EXPECT_TRUE(a.Text == rxd);
        const Reply b = call(":CALC:CAPT:DATA:RXC? 0,65534");
        EXPECT_EQ(b.Result, 0);
        EXPECT_EQ(b.Text.size(), rxc.size());
        EXPECT_TRUE(b.Text == rxc);
    }
    // A caller with less room gets an error, never a cut reply taken as
    // answered.
    std::vector<char> buffer(65536 + 1, '#');
    // The room announced equals the 65,536 characters of the reply, and the call must still fail:
    // room for the text alone is not enough.
    std::int32_t length = 65536;
    EXPECT_EQ(ApIfRemoteControl(kChannel, ":CALC:CAPT:DATA:RXD? 0,32767", buffer.data(), &length), -310);
}

TEST_F(RemoteCapture, ExportTypesAreOneSetForEveryChannel)
{
    EXPECT_EQ(Query(":MMEM:STOR:CAPT:ITEM?"), "LIBPCAP,TEXT_TABLE,TEXT_BYTES");
    struct Case {
        std::string Arguments;
        std::int32_t Result;
        std::string After; // the set on the other channel
    };
    // The cases build on each other, as a refused command has to leave the set of the case before.
    // The reply keeps a fixed order whatever the order given, a name given twice counts once, and
    // one unknown name refuses the whole list.
    const Case cases[] = {
        {"libpcap", 0, "LIBPCAP"},
        {"TEXT_BYTES,Text_Table", 0, "TEXT_TABLE,TEXT_BYTES"},
        {"TEXT_TABLE,BOGUS", -220, "TEXT_TABLE,TEXT_BYTES"},
        {"\"\"", -220, "TEXT_TABLE,TEXT_BYTES"},
        {"LIBPCAP,LIBPCAP", 0, "LIBPCAP"},
        {"LIBPCAP,TEXT_TABLE,TEXT_BYTES", 0, "LIBPCAP,TEXT_TABLE,TEXT_BYTES"},
    };
    for (const Case &c : cases) {
        const std::string line = ":MMEMory:STORe:CAPTure:ITEM " + c.Arguments;
        EXPECT_EQ(Run(line), c.Result) << line;
        EXPECT_EQ(Query(":MMEM:STOR:CAPT:ITEM?", kOtherChannel), c.After) << line;
    }
    EXPECT_EQ(Run(":MMEM:STOR:CAPT:ITEM"), -220);
    EXPECT_EQ(Query(":MMEM:STOR:CAPT:ITEM?"), "LIBPCAP,TEXT_TABLE,TEXT_BYTES");
    // Set on the other channel, held on the first.
    EXPECT_EQ(Run(":MMEM:STOR:CAPT:ITEM LIBPCAP", nullptr, kOtherChannel), 0);
    EXPECT_EQ(Query(":MMEM:STOR:CAPT:ITEM?"), "LIBPCAP");
}

TEST_F(RemoteCapture, StoreRefusesNamesThatLeaveTheCaptureFolder)
{
    Capture();
    const fs::path folder = port::nativePath(ethernet::CaptureDataFolder());
    // The names hold a path separator of either kind, a drive colon or two dots in a row, and the
    // last is a quoted empty name. Two dots are refused even inside a name such as x..y, where
    // they would not climb.
    const char *const refused[] = {"../up", "..", "a/b", "a\\b", "/tmp/abs", "C:cap", "x..y", "\"\""};
    for (const char *name : refused) {
        const std::string line = std::string(":MMEM:STOR:CAPT ") + name;
        EXPECT_EQ(Run(line), -220) << line;
    }
    EXPECT_EQ(Run(":MMEM:STOR:CAPT"), -220);
    EXPECT_EQ(Run(":MMEM:STOR:CAPT a,b"), -220);
    // Nothing was written anywhere under the test's folder.
    std::vector<std::string> files;
    // The search starts at the test's folder and not at the capture folder, so a file written one
    // level up would be found too. Comparing lists makes a failure print the paths.
    for (const auto &entry : fs::recursive_directory_iterator(FDir))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    EXPECT_EQ(files, std::vector<std::string>{}) << folder;
}

TEST_F(RemoteCapture, StoreWritesTheSelectedFilesAndTsharkReadsThePcap)
{
    Capture();
    const fs::path folder = port::nativePath(ethernet::CaptureDataFolder());
    // The selection stays in force for the stores that follow, so each store is preceded by its
    // own. The absent files matter as much as the present ones: they show that unselected types
    // are not written.
    ASSERT_EQ(Run(":MMEM:STOR:CAPT:ITEM LIBPCAP"), 0);
    ASSERT_EQ(Run(":MMEM:STOR:CAPT run1"), 0);
    EXPECT_TRUE(fs::exists(folder / "run1.pcap"));
    EXPECT_FALSE(fs::exists(folder / "run1.txt"));
    ASSERT_EQ(Run(":MMEM:STOR:CAPT:ITEM TEXT_TABLE"), 0);
    ASSERT_EQ(Run(":MMEM:STOR:CAPT run2"), 0);
    EXPECT_FALSE(fs::exists(folder / "run2.pcap"));
    EXPECT_TRUE(fs::exists(folder / "run2.txt"));

    ORVELIN_REQUIRE_TSHARK();
    const std::string output =
        tsharktest::Fields(folder / "run1.pcap", FDir / "tshark-home", "-e frame.len -e eth.src");
    // One line per frame in capture order, with the full length and the source address. The third
    // frame, marked with an event in the image, must be exported like the others.
    EXPECT_EQ(output, "64|02:aa:bb:cc:dd:01\n300|02:aa:bb:cc:dd:02\n1500|02:aa:bb:cc:dd:03\n");
}

} // namespace
