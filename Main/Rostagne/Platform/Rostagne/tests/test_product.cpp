// The product as ./run.sh starts it: the unit emulator with the local plan and
// its Ethernet modules, and the main program from a program folder that only
// the build wrote, both as processes, the main program offscreen with its
// boxes on standard error. A controller drives it over TCP on the remote port
// of SuData_Orveli.txt, once on the 100GbE channel of slot 1 and once on the
// 40GbE channel of slot 2; the emulator's settings journal tells what the
// emulated module holds.
#include "controller.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include "TsharkFields.h"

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
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_remote::Controller;

namespace
{

constexpr uint16_t kRemotePort = 5001; // EtherPort of the build's SuData_Orveli.txt
constexpr uint16_t kOwnUnitPort = 60030;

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

std::vector<std::string> Split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

bool IsElf(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// A program folder as the build wrote it: the build's folders (empty), its
// programs and libraries (the ELF files of the top folder and of those
// folders) and the files it configured; nothing a run left there (logs,
// temporary files, backups, settings written at run time).
void CopyBuiltProgramFolder(const fs::path &from, const fs::path &to)
{
    const char *folders = std::getenv("ORVELIN_PROGRAM_FOLDERS");
    const char *files = std::getenv("ORVELIN_PROGRAM_FILES");
    ASSERT_TRUE(folders != nullptr && files != nullptr)
        << "run through CTest (the folder lists come from it)";
    fs::create_directories(to);
    std::vector<fs::path> binaryFolders = {""};
    for (const std::string &sub : Split(folders, ',')) {
        fs::create_directories(to / sub);
        binaryFolders.push_back(sub);
    }
    for (const fs::path &sub : binaryFolders)
        for (const fs::directory_entry &e : fs::directory_iterator(from / sub))
            if (e.is_regular_file() && IsElf(e.path()))
                fs::copy_file(e.path(), to / sub / e.path().filename(), fs::copy_options::copy_symlinks);
    for (const std::string &file : Split(files, ','))
        fs::copy_file(from / file, to / file);
}

// The settings journal of the emulator (UNIT SLOT GROUP ITEM HEX lines).
class Journal
{
  public:
    explicit Journal(fs::path path) : path_(std::move(path)) {}
    // The value the module of `slot` (unit 1) last kept for `item`, in hex.
    std::optional<std::string> Last(int slot, int item) const
    {
        const std::vector<std::string> values = Since(0, slot, item);
        return values.empty() ? std::nullopt : std::optional<std::string>(values.back());
    }
    // The values kept for `item` after the first `mark` lines, in order.
    std::vector<std::string> Since(std::size_t mark, int slot, int item) const
    {
        std::vector<std::string> values;
        std::ifstream in(path_);
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);) {
            if (n++ < mark)
                continue;
            std::istringstream words(line);
            int unit = 0, s = 0, id = 0;
            long group = 0;
            std::string hex;
            if (words >> unit >> s >> group >> id >> hex && unit == 1 && s == slot && id == item)
                values.push_back(hex);
        }
        return values;
    }
    std::size_t Lines() const
    {
        std::ifstream in(path_);
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }

  private:
    fs::path path_;
};

// The boxes the main program wrote to standard error, one line each.
std::vector<std::string> BoxLines(const fs::path &standardError)
{
    std::vector<std::string> boxes;
    std::ifstream in(standardError);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("port: message box", 0) == 0)
            boxes.push_back(line.substr(line.find(')') + 2)); // without the owner's address
    return boxes;
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &l : lines)
        text += "  " + l + "\n";
    return text.empty() ? "  (none)\n" : text;
}

const std::vector<std::string> kExpectedBoxes = {
    "\"Error\": \"Cannot open application software. DLL file does not exist.\" -> 1",
};

// Replies without their line feed.
std::string Ask(Controller &c, const std::string &query)
{
    std::string reply = c.query(query + "\n");
    if (!reply.empty() && reply.back() == '\n')
        reply.pop_back();
    return reply;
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
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "rostagne_test_product";
        static char *argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr)
            app_ = new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("orvelin_product_" + std::to_string(rd()));
        program_ = root_ / "Orvelin";
        home_ = root_ / "home";
        const fs::path runtime = root_ / "runtime";
        ASSERT_NO_FATAL_FAILURE(CopyBuiltProgramFolder(ORVELIN_BUILD_PROGRAM_DIR, program_));
        fs::create_directories(home_);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        journal_ = root_ / "settings.journal";

        // The ports are the program's own (the CTest locks keep the other
        // tests away): anything listening already is another tester.
        for (uint16_t port : {kOwnUnitPort, kRemotePort})
            ASSERT_FALSE(Listens(port, 0s)) << "127.0.0.1:" << port << " is taken (a tester still running?)";

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *inherited :
             {"ORVELIN_PROGRAM_DIR", "ORVELIN_DRIVE_ROOT", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(inherited);
        env.insert("HOME", QString::fromStdString(home_.string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));

        emulator_.setProcessEnvironment(env);
        emulator_.setStandardOutputFile(QString::fromStdString((root_ / "emulator.out").string()));
        emulator_.setStandardErrorFile(QString::fromStdString((root_ / "emulator.err").string()));
        emulator_.start(QString::fromStdString((program_ / "UnitEmulator").string()),
                        {"--local-plan", "--ethernet-module", "--settings-journal",
                         QString::fromStdString(journal_.string())});
        ASSERT_TRUE(emulator_.waitForStarted(5000));
        ASSERT_TRUE(Listens(kOwnUnitPort, 10s))
            << "the emulator's own unit does not listen on " << kOwnUnitPort;
        ASSERT_EQ(emulator_.state(), QProcess::Running) << "the emulator ended at its start";

        // The offscreen screen ./run.sh gives it, which holds the whole window.
        env.insert("QT_QPA_PLATFORM",
                   QString::fromStdString(
                       "offscreen:configfile=" +
                       (fs::path(ORVELIN_SOURCE_DIR) / "scripts" / "offscreen-screen.json").string()));
        env.insert("ORVELIN_BOXES", "stderr");
        env.insert("ORVELIN_NET_LISTEN_ADDRESS", "127.0.0.1");
        rostagne_.setProcessEnvironment(env);
        rostagne_.setWorkingDirectory(QString::fromStdString(program_.string()));
        rostagne_.setStandardOutputFile(QString::fromStdString((root_ / "rostagne.out").string()));
        rostagne_.setStandardErrorFile(QString::fromStdString(StandardError().string()));
        rostagne_.start("./Rostagne", {});
        ASSERT_TRUE(rostagne_.waitForStarted(5000));
        // Nobody at the remote port until the start-up is over, as after
        // ./run.sh: boxes are left out under remote control.
        ASSERT_TRUE(StartUpOver(90s)) << "the channels read no measurement; boxes:\n"
                                      << Joined(BoxLines(StandardError()));
        ASSERT_TRUE(AnswersIdentity(30s)) << "no *IDN? answer on " << kRemotePort << "; boxes:\n"
                                          << Joined(BoxLines(StandardError()));
        Controller c(kRemotePort, 5000);
        EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), "0,\"No error\"") << "an error of the start-up";
    }

    void TearDown() override
    {
        if (rostagne_.state() != QProcess::NotRunning) {
            rostagne_.terminate(); // SIGTERM: the program ends as at a session end
            if (!rostagne_.waitForFinished(30000)) {
                ADD_FAILURE() << "Rostagne did not end within 30 s of SIGTERM: killed";
                rostagne_.kill();
                rostagne_.waitForFinished(5000);
            } else {
                EXPECT_EQ(rostagne_.exitStatus(), QProcess::NormalExit) << "Rostagne ended by the signal";
                EXPECT_EQ(rostagne_.exitCode(), 0);
            }
        }
        // Every box the program showed, from its start to its close: today
        // only the one of the extension unit's add-on plug-in, which is not
        // built.
        const std::vector<std::string> boxes = BoxLines(StandardError());
        EXPECT_EQ(boxes, kExpectedBoxes) << "the boxes Rostagne showed:\n" << Joined(boxes);
        if (emulator_.state() != QProcess::NotRunning) {
            emulator_.terminate();
            if (!emulator_.waitForFinished(10000)) {
                ADD_FAILURE() << "UnitEmulator did not end within 10 s of SIGTERM: killed";
                emulator_.kill();
                emulator_.waitForFinished(5000);
            } else {
                EXPECT_EQ(emulator_.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(emulator_.exitCode(), 0);
            }
        }
        std::error_code ec;
        if (!HasFailure())
            fs::remove_all(root_, ec);
        else
            std::fprintf(stderr, "kept for inspection: %s\n", root_.c_str());
    }

    fs::path StandardError() const { return root_ / "rostagne.err"; }

    static bool Listens(uint16_t port, std::chrono::seconds within)
    {
        const auto until = std::chrono::steady_clock::now() + within;
        do {
            port::TcpClient probe;
            if (probe.connect("127.0.0.1", port, 500) == port::NetResult::Ok)
                return true;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

    // The start-up has bound both Ethernet channels (their settings are at
    // the modules) and their windows' update ticks read the modules'
    // measurements: the program's window runs.
    bool StartUpOver(std::chrono::seconds within)
    {
        const auto until = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < until && rostagne_.state() != QProcess::NotRunning) {
            if (journal().Last(1, 52).has_value() && journal().Last(2, 52).has_value()) {
                std::ifstream out(root_ / "emulator.out");
                for (std::string line; std::getline(out, line);)
                    if (line.find("unit 1 command 0x0106") != std::string::npos)
                        return true;
            }
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    bool AnswersIdentity(std::chrono::seconds within)
    {
        const auto until = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < until && rostagne_.state() != QProcess::NotRunning) {
            if (Listens(kRemotePort, 1s)) {
                Controller c(kRemotePort, 5000);
                if (c.open() && Ask(c, "*IDN?").rfind("VELMORA,", 0) == 0)
                    return true;
            }
            std::this_thread::sleep_for(500ms);
        }
        return false;
    }

    // The controller's session on the channel under test.
    std::unique_ptr<Controller> Session()
    {
        auto c = std::make_unique<Controller>(kRemotePort, 15000);
        EXPECT_TRUE(c->open());
        EXPECT_EQ(Ask(*c, ":UENTry:ID " + std::to_string(GetParam().slot) + ";:UENTry:ID?"),
                  std::to_string(GetParam().slot));
        return c;
    }

    // Asks `query` every 100 ms until the reply is `want` (at most `within`).
    static std::string AwaitReply(Controller &c, const std::string &query, const std::string &want,
                                  std::chrono::seconds within)
    {
        std::string reply;
        const auto until = std::chrono::steady_clock::now() + within;
        do {
            reply = Ask(c, query);
            if (reply == want)
                break;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < until);
        return reply;
    }

    static void ExpectNoError(Controller &c, const std::string &after)
    {
        EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), "0,\"No error\"") << "after " << after;
    }

    Journal journal() const { return Journal(journal_); }
    fs::path UserData() const { return home_ / "Documents" / "Velmora" / "Orvelin" / "UserData"; }

    static QCoreApplication *app_;
    fs::path root_, program_, home_, journal_;
    QProcess emulator_, rostagne_;
};

QCoreApplication *Product::app_ = nullptr;

// A controller finds both Ethernet channels: the unit list names slots 1 and
// 2, and each slot it selects answers with its own plug-in's startup mode.
TEST_P(Product, BothEthernetChannelsAreBoundAndAnswerTheirOwnCommands)
{
    Controller c(kRemotePort, 15000);
    ASSERT_TRUE(c.open());
    EXPECT_EQ(Ask(c, ":UENTry:LIST?"), "2,1,2");
    ExpectNoError(c, ":UENTry:LIST?");
    for (const Channel &channel : kChannels) {
        SCOPED_TRACE(channel.name);
        const std::string slot = std::to_string(channel.slot);
        EXPECT_EQ(Ask(c, ":UENTry:ID " + slot + ";:UENTry:ID?"), slot);
        EXPECT_EQ(Ask(c, ":SOURce:MAPPing?"), channel.modeCode);
        ExpectNoError(c, ":SOURce:MAPPing?");
    }
    const std::string slot = std::to_string(GetParam().slot);
    EXPECT_EQ(Ask(c, ":UENTry:ID " + slot + ";:UENTry:ID?"), slot);
    c.send(":UENTry:ID 3\n"); // no module there
    EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), "-220,\"Parameter error\"");
    EXPECT_EQ(Ask(c, ":UENTry:ID?"), slot) << "the target stays";
    EXPECT_EQ(Ask(c, ":SOURce:MAPPing?"), GetParam().modeCode);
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

// The transmitted-frames counter while it changes: the first change seen and
// the last one within `span`, each with the time it was seen.
struct Growth {
    long long first = -1, last = -1;
    std::chrono::steady_clock::time_point firstAt, lastAt;
    double perSecond() const
    {
        const double seconds = std::chrono::duration<double>(lastAt - firstAt).count();
        return seconds > 0 ? static_cast<double>(last - first) / seconds : 0;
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
        const auto at = std::chrono::steady_clock::now();
        if (g.first < 0) {
            g.first = now;
            g.firstAt = at;
        } else {
            g.last = now;
            g.lastAt = at;
        }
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
    ASSERT_GE(running.last, 0) << "the transmitted frames did not grow";
    const double expected = LineRateFrames(channel, 1518);
    EXPECT_NEAR(running.perSecond(), expected, expected * 0.1)
        << "frames " << running.first << " .. " << running.last;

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
          ":SOURce:STReam:HEADer:ETHer:SA #H020000000001", ":SOURce:STReam:STARt",
          ":CALCulate:CAPTure:STARt"}) {
        c->send(command + "\n");
        ExpectNoError(*c, command);
    }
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
        tsharktest::Fields(*pcap, root_ / "tshark-home", "-e frame.len -e eth.dst -e eth.src");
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

INSTANTIATE_TEST_SUITE_P(EthernetChannels, Product, ::testing::ValuesIn(kChannels),
                         [](const ::testing::TestParamInfo<Channel> &info) { return info.param.name; });

} // namespace
