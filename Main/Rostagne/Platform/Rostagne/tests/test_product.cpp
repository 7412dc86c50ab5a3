// The product as ./run.sh starts it: the unit emulator with the local plan and
// its Ethernet modules, and the main program from a program folder that only
// the build wrote, both as processes (ProductRun.h), the main program
// offscreen with its boxes on standard error. A controller drives it over TCP
// on the remote port of SuData_Orveli.txt, once on the 100GbE channel of slot
// 1 and once on the 40GbE channel of slot 2; the emulator's settings journal
// tells what the emulated module holds.
#include "ProductRun.h"

#include "TsharkFields.h"

#include "port/tcp_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace producttest;

namespace
{

// One Ethernet channel of the emulator's default chassis.
struct Channel {
    const char *name;
    int slot;
    const char *modeCode; // the startup mode's code (:SOURce:MAPPing?)
    int channels;         // of the module in the slot: they share its item store
    double lineBitsPerSecond;
    long skewBits; // a relative skew the mode takes
};

const Channel kChannels[] = {
    {"Slot1Morvelt100GbE", 1, "E100G", 2, 100e9, 4224},
    {"Slot2Teskar40GbE", 2, "E40G", 1, 40e9, 2000},
};

void PrintTo(const Channel &channel, std::ostream *out)
{
    *out << channel.name;
}

long long Number(const std::string &text)
{
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' ? v : -1;
}

class Product : public ::testing::TestWithParam<Channel>
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(run_.Prepare());
        ASSERT_NO_FATAL_FAILURE(run_.Start());
    }

    void TearDown() override { EndCase(run_); }

    // The controller's session on the channel under test.
    std::unique_ptr<Controller> Session()
    {
        auto c = std::make_unique<Controller>(run_.RemotePort(), 15000);
        EXPECT_TRUE(c->open());
        EXPECT_EQ(Ask(*c, ":UENTry:ID " + std::to_string(GetParam().slot) + ";:UENTry:ID?"),
                  std::to_string(GetParam().slot));
        return c;
    }

    Journal journal() const { return run_.journal(); }
    fs::path UserData() const { return run_.UserData(); }

    ProductRun run_;
};

// A controller finds both Ethernet channels: the unit list names slots 1 and
// 2 (and the OTN modules' 3 and 4, the no-frame modules' 5 and 6), and each
// slot it selects answers with its own plug-in's startup mode.
TEST_P(Product, BothEthernetChannelsAreBoundAndAnswerTheirOwnCommands)
{
    Controller c(run_.RemotePort(), 15000);
    ASSERT_TRUE(c.open());
    EXPECT_EQ(Ask(c, ":UENTry:LIST?"), "6,1,2,3,4,5,6");
    ExpectNoError(c, ":UENTry:LIST?");
    // The no-frame channels: Lisavet (OTU4, 10 lanes selected) and Sulkor (40GbE).
    EXPECT_EQ(Ask(c, ":UENTry:ID 5;:SENSe:MAPPing?"), "OTU4_N10");
    EXPECT_EQ(Ask(c, ":UENTry:ID 6;:SENSe:MAPPing?"), "E40G_N");
    ExpectNoError(c, ":SENSe:MAPPing?");
    for (const Channel &channel : kChannels) {
        SCOPED_TRACE(channel.name);
        const std::string slot = std::to_string(channel.slot);
        EXPECT_EQ(Ask(c, ":UENTry:ID " + slot + ";:UENTry:ID?"), slot);
        EXPECT_EQ(Ask(c, ":SOURce:MAPPing?"), channel.modeCode);
        ExpectNoError(c, ":SOURce:MAPPing?");
    }
    const std::string slot = std::to_string(GetParam().slot);
    EXPECT_EQ(Ask(c, ":UENTry:ID " + slot + ";:UENTry:ID?"), slot);
    c.send(":UENTry:ID 7\n"); // no module there
    EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), "-220,\"Parameter error\"");
    EXPECT_EQ(Ask(c, ":UENTry:ID?"), slot) << "the target stays";
    EXPECT_EQ(Ask(c, ":SOURce:MAPPing?"), GetParam().modeCode);
    // The OTN channels answer their own table: Quillan (3) and Drabwell (4).
    for (const char *otn : {"3", "4"}) {
        SCOPED_TRACE(otn);
        EXPECT_EQ(Ask(c, std::string(":UENTry:ID ") + otn + ";:SOURce:EALarm:TYPE LOM;:SOURce:EALarm:TYPE?"),
                  "OOM");
        EXPECT_EQ(Ask(c, ":ROUTe:MODE THROUGH;:SOURce:CLOCk?"), "RECEIVE");
        ExpectNoError(c, ":SOURce:CLOCk?");
    }
    EXPECT_EQ(Ask(c, ":SOURce:ODTU:MAIN:TS 7;:SOURce:ODTU:MAIN:TS?"), "7");
    ExpectNoError(c, ":SOURce:ODTU:MAIN:TS?");
}

// One setting of each command family: taken without an error, read back
// exactly, and held by the emulated module (the journal's last value for the
// item: eight bytes in the module's byte order, big-endian here; an IPv4
// address is packed with its first byte lowest). The capture export types
// are the plug-in's own and reach no module.
struct Setting {
    const char *family;
    std::string command;
    std::string query;
    std::string reply;
    int item; // the module's item, 0 when the setting stays in the plug-in
    std::string bytes;
};

std::vector<Setting> Settings(const Channel &channel)
{
    const std::string skew = std::to_string(channel.skewBits);
    char skewHex[24];
    std::snprintf(skewHex, sizeof skewHex, "%016lx", channel.skewBits);
    return {
        {"common", ":SOURce:SKEW:BIT " + skew, ":SOURce:SKEW:BIT?", skew, 52, skewHex},
        {"stream", ":SOURce:STReam:ID 1;:SOURce:STReam:HEADer:ETHer:DA #H0A0B0C0D0E0F",
         ":SOURce:STReam:HEADer:ETHer:DA?", "#H0A0B0C0D0E0F", 462, "00000a0b0c0d0e0f"},
        {"stream", ":SOURce:STReam:FSIZe:VALue 1024", ":SOURce:STReam:FSIZe:VALue?", "1024", 450,
         "0000000000000400"},
        {"protocol", ":PROTocol:PING:DST:IPV4 #HC0A80A01", ":PROTocol:PING:DST:IPV4?", "#HC0A80A01", 1758,
         "00000000010aa8c0"},
        {"error/alarm", ":SOURce:EALarm:TIMing:BURSt 16", ":SOURce:EALarm:TIMing:BURSt?", "16", 67,
         "0000000000000010"},
        {"counter", ":CALCulate:COUNter:ETHer:OVERsize 9000", ":CALCulate:COUNter:ETHer:OVERsize?", "9000",
         96, "0000000000002328"},
        {"port", ":ROUTe:FCONtrol 1", ":ROUTe:FCONtrol?", "1", 114, "0000000000000001"},
        {"capture", ":MMEMory:STORe:CAPTure:ITEM LIBPCAP,TEXT_BYTES", ":MMEMory:STORe:CAPTure:ITEM?",
         "LIBPCAP,TEXT_BYTES", 0, ""},
    };
}

TEST_P(Product, SettingsOfEveryFamilyReachTheModuleAndReadBack)
{
    std::unique_ptr<Controller> c = Session();
    for (const Setting &s : Settings(GetParam())) {
        SCOPED_TRACE(std::string(s.family) + ": " + s.command);
        c->send(s.command + "\n");
        ExpectNoError(*c, s.command);
        EXPECT_EQ(Ask(*c, s.query), s.reply);
        if (s.item != 0) {
            EXPECT_EQ(journal().Last(GetParam().slot, s.item), s.bytes) << "item " << s.item;
        }
    }
}

// Frames a second at line rate with the stream's fixed frame size, the
// preamble (8 bytes) and the gap (12 bytes) counted on the line.
double LineRateFrames(const Channel &channel, int frameBytes)
{
    return channel.lineBitsPerSecond / (8.0 * (frameBytes + 8 + 12));
}

// The transmitted-frames counter while it changes: the first and the last
// value seen within `span`, and the growth of every change. The module counts
// in whole periods of one second, so a change is one period's frames, or
// several when the tester or this client was late to see one; the rate is
// the median change, which the lateness of a loaded machine leaves alone
// (the client's own clock between two changes does not).
struct Growth {
    long long first = -1, last = -1;
    std::vector<long long> changes;
    double perSecond() const
    {
        if (changes.empty())
            return 0;
        std::vector<long long> sorted = changes;
        std::sort(sorted.begin(), sorted.end());
        return static_cast<double>(sorted[sorted.size() / 2]);
    }
};

Growth Watch(Controller &c, std::chrono::milliseconds span)
{
    Growth g;
    long long previous = Number(Ask(c, ":CALCulate:DATA? TGFRAME"));
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(50ms);
        const long long now = Number(Ask(c, ":CALCulate:DATA? TGFRAME"));
        if (now == previous)
            continue;
        // The change from the value before the first one seen may be a
        // period counted before the stream ran at its rate.
        if (g.first < 0)
            g.first = now;
        else
            g.changes.push_back(now - previous);
        g.last = now;
        previous = now;
    }
    return g;
}

TEST_P(Product, StreamRunsAtTheSetRateAndCountersStopWithIt)
{
    const Channel &channel = GetParam();
    std::unique_ptr<Controller> c = Session();
    for (const std::string command :
         {":SOURce:STReam:ENABle 1", ":SOURce:STReam:ID 1", ":SOURce:STReam:FSIZe:TYPE FIXED",
          ":SOURce:STReam:FSIZe:VALue 1518", ":SOURce:STReam:CONTrol:VALue 12", ":CALCulate:COUNter:STARt",
          ":SOURce:STReam:STARt"}) {
        c->send(command + "\n");
        ExpectNoError(*c, command);
    }
    EXPECT_EQ(AwaitReply(*c, ":SOURce:STReam:STATus?", "1", 10s), "1");
    EXPECT_EQ(Ask(*c, ":CALCulate:COUNter:STATus?"), "1");

    const Growth running = Watch(*c, 5s);
    ASSERT_FALSE(running.changes.empty()) << "the transmitted frames did not grow";
    const double expected = LineRateFrames(channel, 1518);
    EXPECT_NEAR(running.perSecond(), expected, expected * 0.1)
        << "frames " << running.first << " .. " << running.last << ", changes "
        << testing::PrintToString(running.changes);

    c->send(":SOURce:STReam:STOP\n");
    ExpectNoError(*c, ":SOURce:STReam:STOP");
    EXPECT_EQ(AwaitReply(*c, ":SOURce:STReam:STATus?", "0", 10s), "0");
    std::this_thread::sleep_for(2s); // the last period read
    const long long stopped = Number(Ask(*c, ":CALCulate:DATA? TGFRAME"));
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(Number(Ask(*c, ":CALCulate:DATA? TGFRAME")), stopped)
        << "counters grow with the stream stopped";
    EXPECT_GT(stopped, running.last);
    c->send(":CALCulate:COUNter:STOP\n");
    ExpectNoError(*c, ":CALCulate:COUNter:STOP");
}

// The frames a capture text export lists: the rows of its "=== Table"
// section (after the caption line, up to the next empty line) whose type
// (third column) is "Frame"; gaps and cut frames at the memory's ends have
// rows of their own.
std::size_t CaptureTableFrames(const fs::path &text)
{
    std::ifstream in(text);
    std::size_t frames = 0;
    bool inTable = false, caption = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "=== Table") {
            inTable = caption = true;
        } else if (inTable && caption) {
            caption = false;
        } else if (inTable) {
            if (line.empty())
                break;
            const std::vector<std::string> cells = Split(line, '\t');
            if (cells.size() > 2 && cells[2] == "Frame")
                ++frames;
        }
    }
    return frames;
}

std::optional<fs::path> FindFile(const fs::path &under, const std::string &name)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(under, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == name)
            return it->path();
    return std::nullopt;
}

TEST_P(Product, CaptureOfTheStreamExportsAPcap)
{
    std::unique_ptr<Controller> c = Session();
    for (const std::string command :
         {":SOURce:STReam:ENABle 1", ":SOURce:STReam:ID 1", ":SOURce:STReam:FSIZe:TYPE FIXED",
          ":SOURce:STReam:FSIZe:VALue 128", ":SOURce:STReam:HEADer:ETHer:DA #H0A0B0C0D0E0F",
          ":SOURce:STReam:HEADer:ETHer:SA #H020000000001", ":SOURce:STReam:STARt"}) {
        c->send(command + "\n");
        ExpectNoError(*c, command);
    }
    // The module captures the streams it sends: the capture starts once the
    // module sends the stream (its transmitted frames grow), not after a
    // guessed time, which a loaded machine may not give it.
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (Number(Ask(*c, ":CALCulate:DATA? TGFRAME")) <= 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(100ms);
    ASSERT_GT(Number(Ask(*c, ":CALCulate:DATA? TGFRAME")), 0) << "the module never sent the stream";
    c->send(":CALCulate:CAPTure:STARt\n");
    ExpectNoError(*c, ":CALCulate:CAPTure:STARt");
    std::this_thread::sleep_for(2s);
    c->send(":CALCulate:CAPTure:STOP\n"); // unless the full memory has stopped it already
    Ask(*c, ":SYSTem:ERRor?");
    EXPECT_EQ(AwaitReply(*c, ":CALCulate:CAPTure:STATus?", "0", 10s), "0");
    const long long size = Number(Ask(*c, ":CALCulate:CAPTure:DATA:SIZE?"));
    EXPECT_GT(size, 0) << "nothing captured";
    c->send(":SOURce:STReam:STOP\n");
    c->send(":MMEMory:STORe:CAPTure:ITEM LIBPCAP,TEXT_TABLE\n");
    c->send(":MMEMory:STORe:CAPTure productcap\n");
    ExpectNoError(*c, ":MMEMory:STORe:CAPTure productcap");

    const std::optional<fs::path> pcap = FindFile(UserData(), "productcap.pcap");
    ASSERT_TRUE(pcap.has_value()) << "no productcap.pcap under " << UserData();
    ORVELIN_REQUIRE_TSHARK();
    const std::string frames =
        tsharktest::Fields(*pcap, run_.Root() / "tshark-home", "-e frame.len -e eth.dst -e eth.src");
    // Every frame of the file is the stream's: its addresses and its 128
    // bytes (the FCS included).
    const std::vector<std::string> lines = Split(frames, '\n');
    EXPECT_GT(lines.size(), 1u);
    const std::string first = lines.empty() ? std::string() : lines.front();
    EXPECT_EQ(first, "128|0a:0b:0c:0d:0e:0f|02:00:00:00:00:01");
    for (const std::string &l : lines)
        EXPECT_EQ(l, first) << "a frame of another stream in the capture";
    // As many frames as the plug-in's own table of the capture lists.
    const std::optional<fs::path> table = FindFile(UserData(), "productcap.txt");
    ASSERT_TRUE(table.has_value()) << "no productcap.txt beside the pcap";
    EXPECT_EQ(lines.size(), CaptureTableFrames(*table));
}

// Store, change again, recall: the first value comes back, in the plug-in and
// at the module; for the channel's settings file and the all-settings file.
TEST_P(Product, StoredSettingsComeBackOnRecall)
{
    std::unique_ptr<Controller> c = Session();
    const int slot = GetParam().slot;
    struct Case {
        const char *store, *recall, *name;
    };
    for (const Case &k : {Case{":MMEMory:STORe", ":MMEMory:RECall", "productch"},
                          Case{":MMEMory:STORe:AUNit", ":MMEMory:RECall:AUNit", "productall"}}) {
        SCOPED_TRACE(k.store);
        c->send(":CALCulate:COUNter:ETHer:OVERsize 9000\n");
        ExpectNoError(*c, "OVERsize 9000");
        c->send(std::string(k.store) + " \"" + k.name + "\",SETUP\n");
        ExpectNoError(*c, k.store);
        c->send(":CALCulate:COUNter:ETHer:OVERsize 2000\n");
        ExpectNoError(*c, "OVERsize 2000");
        EXPECT_EQ(journal().Last(slot, 96), "00000000000007d0");
        const std::size_t mark = journal().Lines();
        c->send(std::string(k.recall) + " \"" + k.name + "\"\n");
        ExpectNoError(*c, k.recall);
        EXPECT_EQ(Ask(*c, ":UENTry:ID?"), std::to_string(slot));
        EXPECT_EQ(Ask(*c, ":CALCulate:COUNter:ETHer:OVERsize?"), "9000");
        // The recall sent the value again. The unit link names no channel,
        // so a module's channels share its items: after the all-settings
        // recall the other channel of a two-channel module sends its own.
        const std::vector<std::string> sent = journal().Since(mark, slot, 96);
        EXPECT_NE(std::find(sent.begin(), sent.end(), "0000000000002328"), sent.end())
            << "the recall did not send the value to the module";
        if (GetParam().channels == 1) {
            EXPECT_EQ(journal().Last(slot, 96), "0000000000002328")
                << "the module does not hold the recalled value";
        }
    }
}

// A screen copy asked for by the controller is a PNG of the main window,
// as the menu's Screen Copy writes it; a settings name that would carry a
// second extension is refused and writes nothing.
TEST_P(Product, ScreenCopyAndRefusedNamesOverRemote)
{
    std::unique_ptr<Controller> c = Session();
    c->send(":SYSTem:PRINt:COPY\n");
    ExpectNoError(*c, ":SYSTem:PRINt:COPY");
    const fs::path copies = UserData() / "Screen Copy";
    std::vector<fs::path> pngs;
    if (fs::is_directory(copies))
        for (const fs::directory_entry &e : fs::directory_iterator(copies))
            if (e.path().extension() == ".png")
                pngs.push_back(e.path());
    ASSERT_EQ(pngs.size(), 1u) << "screen copies in " << copies;
    // The PNG's own header: signature, then IHDR's width and height.
    std::ifstream png(pngs[0], std::ios::binary);
    unsigned char head[24] = {};
    png.read(reinterpret_cast<char *>(head), sizeof head);
    ASSERT_EQ(std::string(reinterpret_cast<char *>(head) + 12, 4), "IHDR");
    const auto word = [&](int at) {
        return static_cast<unsigned>(head[at]) << 24 | static_cast<unsigned>(head[at + 1]) << 16 |
               static_cast<unsigned>(head[at + 2]) << 8 | head[at + 3];
    };
    EXPECT_EQ(word(16), 1280u);
    EXPECT_EQ(word(20), 800u);

    c->send(":MMEMory:STORe \"a.b\",SETUP\n");
    EXPECT_EQ(Ask(*c, ":SYSTem:ERRor?").substr(0, 5), "-220,");
    EXPECT_FALSE(FindFile(UserData(), "a.b.E10").has_value() || FindFile(UserData(), "a.b.E4").has_value());
}

// A free port is free for every run on the machine: a run holds the ports
// it chose from the preparation on, and ports another run takes after it let
// them go (here before the start, at worst between the release and the
// programs' listening) are chosen again, the program folder's settings
// following, so the tester starts on the new ones.
TEST(ProductPorts, PortsTakenAfterThePreparationAreChosenAgain)
{
    ProductRun run;
    ASSERT_NO_FATAL_FAILURE(run.Prepare());
    const uint16_t first = run.FirstPort();
    const uint16_t remote = run.RemotePort();
    port::TcpAcceptor ownUnit;
    port::TcpAcceptor controllers;
    EXPECT_FALSE(ownUnit.listen("127.0.0.1", first)) << "the run does not hold its own unit's port";
    EXPECT_FALSE(controllers.listen("127.0.0.1", remote)) << "the run does not hold the controllers' port";
    run.ReleasePorts();
    ASSERT_TRUE(ownUnit.listen("127.0.0.1", first));
    ASSERT_TRUE(controllers.listen("127.0.0.1", remote));

    ASSERT_NO_FATAL_FAILURE(run.Start());
    EXPECT_NE(run.FirstPort(), first);
    EXPECT_NE(run.RemotePort(), remote);
    Controller c(run.RemotePort(), 15000);
    ASSERT_TRUE(c.open());
    EXPECT_EQ(Ask(c, ":UENTry:LIST?"), "6,1,2,3,4,5,6");
    run.StopRostagne();
    run.StopEmulator();
    run.Finish(::testing::Test::HasFailure());
}

INSTANTIATE_TEST_SUITE_P(EthernetChannels, Product, ::testing::ValuesIn(kChannels),
                         [](const ::testing::TestParamInfo<Channel> &info) { return info.param.name; });

} // namespace
