// One run of the product as ./run.sh starts it, for the tests that drive the
// built programs: the unit emulator with the local plan and its Ethernet
// modules, and the main program from a copy of the program folder that only
// the build wrote, both as processes, the main program offscreen with its
// boxes on standard error. A test prepares the folder (and may change its
// files), starts both, acts, and ends them; what the run left stays for
// inspection when the test failed.
#pragma once

#include "FreePorts.h"
#include "controller.h"

#include "port/process.h"
#include "port/tcp_client.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace producttest
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_remote::Controller;

using free_ports::FreePort;

inline std::vector<std::string> Split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

inline bool IsElf(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// A program folder as the build wrote it: the build's folders (empty), its
// programs and libraries (the ELF files of the top folder and of those
// folders) and the files it configured; nothing a run left there (logs,
// temporary files, backups, settings written at run time).
inline void CopyBuiltProgramFolder(const fs::path &from, const fs::path &to)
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
    // The programs and plug-ins are linked, not copied: no run writes them,
    // and a run's folder (kept when its test fails) then costs little room.
    for (const fs::path &sub : binaryFolders)
        for (const fs::directory_entry &e : fs::directory_iterator(from / sub))
            if (e.is_regular_file() && IsElf(e.path())) {
                std::error_code linked;
                fs::create_hard_link(e.path(), to / sub / e.path().filename(), linked);
                if (linked)
                    fs::copy_file(e.path(), to / sub / e.path().filename(), fs::copy_options::copy_symlinks);
            }
    for (const std::string &file : Split(files, ','))
        fs::copy_file(from / file, to / file);
}

// A value of a settings file as the tests read it, apart from the product's
// own reader: the first `key=value` line of `[section]`, both names without
// case, blanks around the value dropped; nothing when either is missing.
inline std::optional<std::string> IniValue(const fs::path &file, const std::string &section,
                                           const std::string &key)
{
    const auto lower = [](std::string s) {
        for (char &c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const auto trim = [](std::string s) {
        const std::size_t first = s.find_first_not_of(" \t\r");
        const std::size_t last = s.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
    };
    std::ifstream in(file);
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        line = trim(line);
        if (!line.empty() && line.front() == '[') {
            inSection = line.back() == ']' && lower(line.substr(1, line.size() - 2)) == lower(section);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inSection && equals != std::string::npos && lower(trim(line.substr(0, equals))) == lower(key))
            return trim(line.substr(equals + 1));
    }
    return std::nullopt;
}

// Puts `key=value` lines at the top of `[section]` of a settings file (a new
// section at its end when it has none), where they come before any line of
// the same key that the file held. The file keeps its line ends (CR LF or
// LF).
inline void SetIniValues(const fs::path &file, const std::string &section,
                         const std::vector<std::pair<std::string, std::string>> &values)
{
    std::vector<std::string> lines;
    {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    const std::string end =
        !lines.empty() && !lines.front().empty() && lines.front().back() == '\r' ? "\r" : "";
    std::vector<std::string> added;
    for (const auto &[key, value] : values)
        added.push_back(key + "=" + value + end);
    auto at = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string &line) { return line == "[" + section + "]" + end; });
    if (at == lines.end()) {
        lines.push_back("[" + section + "]" + end);
        at = lines.end() - 1;
    }
    lines.insert(at + 1, added.begin(), added.end());
    std::ofstream out(file, std::ios::trunc | std::ios::binary);
    for (const std::string &line : lines)
        out << line << "\n";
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

// The boxes the main program wrote to standard error, one entry each:
// caption, text and answer, without the owner and type ("(owner 0x10000,
// type 0x10) " or "(owner (nil), type 0x0) "). A text of several lines keeps
// its line feeds: the entry runs to the line that ends with the answer.
inline std::vector<std::string> BoxLines(const fs::path &standardError)
{
    static const std::regex answered("\" -> -?[0-9]+$");
    std::vector<std::string> boxes;
    std::ifstream in(standardError);
    bool open = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("port: message box", 0) == 0) {
            const std::size_t type = line.find(", type ");
            boxes.push_back(line.substr(line.find(") ", type == std::string::npos ? 0 : type) + 2));
            open = true;
        } else if (open) {
            boxes.back() += "\n" + line;
        }
        if (open && std::regex_search(boxes.back(), answered))
            open = false;
    }
    return boxes;
}

inline std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &l : lines)
        text += "  " + l + "\n";
    return text.empty() ? "  (none)\n" : text;
}

// The boxes of every start: none (every module of the chassis, the
// extension unit's add-on channel included, has its plug-in).
inline const std::vector<std::string> kStartUpBoxes = {};

// Replies without their line feed.
inline std::string Ask(Controller &c, const std::string &query)
{
    std::string reply = c.query(query + "\n");
    if (!reply.empty() && reply.back() == '\n')
        reply.pop_back();
    return reply;
}

// Asks `query` every 100 ms until the reply is `want` (at most `within`);
// the last reply.
inline std::string AwaitReply(Controller &c, const std::string &query, const std::string &want,
                              std::chrono::seconds within)
{
    std::string reply;
    const auto until = std::chrono::steady_clock::now() + within;
    do {
        reply = Ask(c, query);
        if (reply == want)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return reply;
}

inline void ExpectNoError(Controller &c, const std::string &after)
{
    EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), "0,\"No error\"") << "after " << after;
}

inline bool Listens(uint16_t port, std::chrono::seconds within)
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

// How a process ended: its exit status and code once it has.
struct Ending {
    bool ended = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
};

inline Ending AwaitEnd(QProcess &process, std::chrono::milliseconds within)
{
    Ending e;
    e.ended =
        process.state() == QProcess::NotRunning || process.waitForFinished(static_cast<int>(within.count()));
    if (e.ended) {
        e.status = process.exitStatus();
        e.code = process.exitCode();
    }
    return e;
}

class ProductRun
{
  public:
    // QProcess reports a child's end through the Qt application's object.
    static void EnsureApplication()
    {
        static int argc = 1;
        static char name[] = "rostagne_test_product";
        static char *argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(argc, argv);
    }

    ProductRun()
    {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("orvelin_product_" + std::to_string(rd()));
        program_ = root_ / "Orvelin";
        home_ = root_ / "home";
        journal_ = root_ / "settings.journal";
    }

    // The program folder as the build wrote it, an empty home and runtime
    // folder. A test may change the folder's files before Start. The run
    // takes free ports, so that other runs may go on beside it: its copy of
    // the folder moves the local plan (SysFile/LocalPlan.ini, which the
    // emulator and the main program both read) and the remote port
    // (EtherPort of SuData_Orveli.txt). It holds them (listens on them
    // itself) until Start hands them to the programs, so that no other run
    // chooses them meanwhile.
    void Prepare()
    {
        EnsureApplication();
        ASSERT_NO_FATAL_FAILURE(CopyBuiltProgramFolder(ORVELIN_BUILD_PROGRAM_DIR, program_));
        ASSERT_NO_FATAL_FAILURE(ChoosePorts());
        fs::create_directories(home_);
        fs::create_directories(Runtime());
        fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
    }

    // Remote control over the stand-in GPIB board of the test programs
    // instead of TCP (after Prepare): the folder's settings select GPIB in
    // read mode `readMode` (1 a message ends at END, 0 at LF), and the main
    // program binds the board, whose controller side writes the port it
    // listens on into GpibPortFile() once the driver has found it. Start
    // then leaves the first question over the bus to the test.
    void UseGpib(int readMode)
    {
        SetIniValues(program_ / "SuData_Orveli.txt", "Remote",
                     {{"ActiveIf", "GPIB"},
                      {"GpibIfName", "0"},
                      {"GpibAddrTovik", "5"},
                      {"Performance", std::to_string(readMode)}});
        gpib_ = true;
    }

    // Boxes shown as windows that wait for an answer, as on a display,
    // instead of written to standard error and answered with their default
    // button (before Start). Nobody answers them: BoxLines finds none.
    void ShowBoxesAsWindows() { windowBoxes_ = true; }

    // Whether Start waits for the start-up to be over.
    enum class StartUp { Awaited, NotAwaited };

    // The emulator, then the main program; returns once the start-up is
    // over and the controller's port answers, as after ./run.sh. With
    // StartUp::NotAwaited it returns as soon as the main program runs, for
    // a test that meets the start-up itself (a controller at the port the
    // moment it listens).
    void Start(StartUp startUp = StartUp::Awaited)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *inherited :
             {"ORVELIN_PROGRAM_DIR", "ORVELIN_DRIVE_ROOT", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(inherited);
        env.insert("HOME", QString::fromStdString(home_.string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime().string()));

        emulator_.setProcessEnvironment(env);
        emulator_.setStandardOutputFile(QString::fromStdString((root_ / "emulator.out").string()));
        emulator_.setStandardErrorFile(QString::fromStdString((root_ / "emulator.err").string()));
        // Between the release of a port and the emulator's listening on it,
        // another run may still take it: the emulator then ends, saying
        // which port it could not listen on, and the run starts it again on
        // ports chosen again.
        for (int attempt = 0;; ++attempt) {
            ReleasePorts(PlanPorts());
            emulator_.start(QString::fromStdString((program_ / "UnitEmulator").string()),
                            {"--local-plan", "--ethernet-module", "--otn-module", "--noframe-module",
                             "--settings-journal", QString::fromStdString(journal_.string())});
            ASSERT_TRUE(emulator_.waitForStarted(5000));
            if (EmulatorListens(10s) || attempt == 4 || !EmulatorFoundAPortTaken())
                break;
            ASSERT_NO_FATAL_FAILURE(ChoosePorts());
        }
        ASSERT_EQ(emulator_.state(), QProcess::Running) << "the emulator ended at its start";
        ASSERT_TRUE(EmulatorListens(0s))
            << "the emulator does not listen on every port of its plan from " << firstPort_;

        // The offscreen screen ./run.sh gives it, which holds the whole window.
        env.insert("QT_QPA_PLATFORM",
                   QString::fromStdString(
                       "offscreen:configfile=" +
                       (fs::path(ORVELIN_SOURCE_DIR) / "scripts" / "offscreen-screen.json").string()));
        if (windowBoxes_)
            env.remove("ORVELIN_BOXES");
        else
            env.insert("ORVELIN_BOXES", "stderr");
        env.insert("ORVELIN_NET_LISTEN_ADDRESS", "127.0.0.1");
        if (gpib_) {
            env.insert(
                "ORVELIN_GPIB_LIBRARY",
                QString::fromStdString((fs::path(ORVELIN_BUILD_TEST_DIR) / "TestGpibBoard.so").string()));
            env.insert("ORVELIN_GPIB_BOARD_PORT_FILE", QString::fromStdString(GpibPortFile().string()));
        }
        rostagne_.setProcessEnvironment(env);
        rostagne_.setWorkingDirectory(QString::fromStdString(program_.string()));
        rostagne_.setStandardOutputFile(QString::fromStdString((root_ / "rostagne.out").string()));
        rostagne_.setStandardErrorFile(QString::fromStdString(StandardError().string()));
        // The controllers' port, released before (ReleasePorts), may have
        // been taken since: then it is chosen again.
        if (!Holds(remotePort_) && Listens(remotePort_, 0s)) {
            ASSERT_NO_FATAL_FAILURE(ChooseRemotePort());
        }
        ReleasePorts({remotePort_});
        rostagne_.start("./Rostagne", {});
        ASSERT_TRUE(rostagne_.waitForStarted(5000));
        if (startUp == StartUp::NotAwaited)
            return;
        // Nobody at the remote port until the start-up is over, as after
        // ./run.sh: boxes are left out under remote control.
        ASSERT_TRUE(StartUpOver(90s)) << "the channels read no measurement; boxes:\n"
                                      << Joined(BoxLines(StandardError()));
        if (gpib_)
            return; // the test asks its first question over the bus
        ASSERT_TRUE(AnswersIdentity(30s)) << "no *IDN? answer on " << remotePort_ << "; boxes:\n"
                                          << Joined(BoxLines(StandardError()));
        Controller c(remotePort_, 5000);
        EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), "0,\"No error\"") << "an error of the start-up";
    }

    // Sends `signal` to the main program or the emulator (while it runs).
    bool SignalRostagne(port::ProcessSignal signal)
    {
        return rostagne_.state() == QProcess::Running &&
               port::signalProcess(static_cast<int>(rostagne_.processId()), signal);
    }
    bool SignalEmulator(port::ProcessSignal signal)
    {
        return emulator_.state() == QProcess::Running &&
               port::signalProcess(static_cast<int>(emulator_.processId()), signal);
    }

    // Ends the main program as a session end does (SIGTERM) when it still
    // runs: it must end by itself, normally, with exit code 0.
    void StopRostagne()
    {
        if (rostagne_.state() == QProcess::NotRunning)
            return;
        rostagne_.terminate();
        if (!rostagne_.waitForFinished(30000)) {
            ADD_FAILURE() << "Rostagne did not end within 30 s of SIGTERM: killed";
            rostagne_.kill();
            rostagne_.waitForFinished(5000);
        } else {
            EXPECT_EQ(rostagne_.exitStatus(), QProcess::NormalExit) << "Rostagne ended by the signal";
            EXPECT_EQ(rostagne_.exitCode(), 0);
        }
    }

    // Ends the emulator (resumed first, should a test have paused it).
    void StopEmulator()
    {
        if (emulator_.state() == QProcess::NotRunning)
            return;
        SignalEmulator(port::ProcessSignal::Resume);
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

    // Ends whatever still runs without a word (after a failed start or a
    // test that ended the processes its own way) and removes the run's
    // folder, or keeps it when the test failed.
    void Finish(bool failed)
    {
        for (QProcess *p : {&rostagne_, &emulator_})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        std::error_code ec;
        if (!failed)
            fs::remove_all(root_, ec);
        else
            std::fprintf(stderr, "kept for inspection: %s\n", root_.c_str());
    }

    // Lets go of the ports the run holds for its programs (all of them when
    // none are named).
    void ReleasePorts(const std::vector<int> &ports = {})
    {
        std::erase_if(held_, [&ports](const std::unique_ptr<port::TcpAcceptor> &a) {
            return ports.empty() || std::find(ports.begin(), ports.end(), a->port()) != ports.end();
        });
    }

    const fs::path &Root() const { return root_; }
    const fs::path &Program() const { return program_; }
    fs::path Runtime() const { return root_ / "runtime"; }
    fs::path StandardError() const { return root_ / "rostagne.err"; }
    fs::path GpibPortFile() const { return root_ / "gpib-board.port"; }
    // The run's remote port and its local plan's first port (after Prepare).
    uint16_t RemotePort() const { return remotePort_; }
    uint16_t FirstPort() const { return firstPort_; }
    fs::path SettingsFile() const { return program_ / "SysFile" / "Orvelin.ini"; }
    fs::path UserData() const { return home_ / "Documents" / "Velmora" / "Orvelin" / "UserData"; }
    Journal journal() const { return Journal(journal_); }
    QProcess &Rostagne() { return rostagne_; }
    QProcess &Emulator() { return emulator_; }

  private:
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
            if (Listens(remotePort_, 1s)) {
                Controller c(remotePort_, 5000);
                if (c.open() && Ask(c, "*IDN?").rfind("VELMORA,", 0) == 0)
                    return true;
            }
            std::this_thread::sleep_for(500ms);
        }
        return false;
    }

    // Free ports for the local plan (the own unit's, the extension unit's
    // and the emulator's maintenance port) and for the controllers, held
    // and written to the program folder's settings. Ports held before are
    // let go once the new ones are held.
    void ChoosePorts()
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            const uint16_t first = free_ports::FreeLocalPlan();
            std::vector<std::unique_ptr<port::TcpAcceptor>> held;
            if (first == 0 || !Hold(PlanPortsFrom(first), held))
                continue;
            firstPort_ = first;
            held_ = std::move(held);
            SetIniValues(program_ / "SysFile" / "LocalPlan.ini", "LocalPlan",
                         {{"FirstPort", std::to_string(firstPort_)}});
            ASSERT_NO_FATAL_FAILURE(ChooseRemotePort());
            return;
        }
        FAIL() << "no free ports for the local plan";
    }

    // A free port for the controllers (held while the plan's are, which it
    // cannot meet), written to the program folder's settings.
    void ChooseRemotePort()
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            std::vector<std::unique_ptr<port::TcpAcceptor>> held;
            const uint16_t remote = FreePort();
            if (remote == 0 || !Hold({remote}, held))
                continue;
            ReleasePorts({remotePort_});
            remotePort_ = remote;
            held_.push_back(std::move(held.front()));
            SetIniValues(program_ / "SuData_Orveli.txt", "Remote",
                         {{"EtherPort", std::to_string(remotePort_)}});
            return;
        }
        FAIL() << "no free port for the controllers";
    }

    // Listens on every one of `ports`, or on none (another run took one).
    static bool Hold(const std::vector<int> &ports, std::vector<std::unique_ptr<port::TcpAcceptor>> &held)
    {
        for (int p : ports) {
            auto a = std::make_unique<port::TcpAcceptor>();
            if (p <= 0 || p > 65535 || !a->listen("127.0.0.1", static_cast<uint16_t>(p))) {
                held.clear();
                return false;
            }
            held.push_back(std::move(a));
        }
        return true;
    }

    bool Holds(int port) const
    {
        return std::any_of(held_.begin(), held_.end(),
                           [port](const std::unique_ptr<port::TcpAcceptor> &a) { return a->port() == port; });
    }

    // Every port of the plan listens while the emulator runs; false once
    // it ended.
    bool EmulatorListens(std::chrono::seconds within)
    {
        const auto until = std::chrono::steady_clock::now() + within;
        for (;;) {
            const std::vector<int> ports = PlanPorts();
            const bool all = std::all_of(ports.begin(), ports.end(),
                                         [](int port) { return Listens(static_cast<uint16_t>(port), 0s); });
            if (emulator_.waitForFinished(all ? 0 : 50) || emulator_.state() == QProcess::NotRunning)
                return false;
            if (all)
                return true;
            if (std::chrono::steady_clock::now() >= until)
                return false;
        }
    }

    // The emulator ended as it could not listen on a port of its plan.
    bool EmulatorFoundAPortTaken()
    {
        if (emulator_.state() != QProcess::NotRunning && !emulator_.waitForFinished(5000))
            return false;
        std::ifstream err(root_ / "emulator.err");
        for (std::string line; std::getline(err, line);)
            if (line.rfind("cannot listen on 127.0.0.1:", 0) == 0)
                return true;
        return false;
    }

    // The own unit's, the extension unit's and the emulator's maintenance
    // port of a plan from `first`.
    static std::vector<int> PlanPortsFrom(int first)
    {
        return {first, first + free_ports::kExtensionOffset, first + free_ports::kMaintenanceOffset};
    }
    std::vector<int> PlanPorts() const { return PlanPortsFrom(firstPort_); }

    fs::path root_, program_, home_, journal_;
    uint16_t firstPort_ = 0;  // the local plan's (the own unit's) port
    uint16_t remotePort_ = 0; // the controllers' port
    QProcess emulator_, rostagne_;
    bool gpib_ = false; // remote control over the stand-in GPIB board (UseGpib)
    std::vector<std::unique_ptr<port::TcpAcceptor>> held_; // the ports chosen, until Start
    // Boxes as windows that wait for an answer (ShowBoxesAsWindows).
    bool windowBoxes_ = false;
};

// The end of a case: SIGTERM, after which the main program must end by
// itself with exit code 0, having shown no box beyond those of every start
// (from its start to its close); then the emulator, and the run's folder
// (kept when the case failed).
inline void EndCase(ProductRun &run)
{
    run.StopRostagne();
    const std::vector<std::string> boxes = BoxLines(run.StandardError());
    EXPECT_EQ(boxes, kStartUpBoxes) << "the boxes Rostagne showed:\n" << Joined(boxes);
    run.StopEmulator();
    run.Finish(::testing::Test::HasFailure());
}

// A case on one run of the product, ended by EndCase; the case prepares and
// starts the run itself.
class ProductCase : public ::testing::Test
{
  protected:
    void TearDown() override { EndCase(run_); }

    ProductRun run_;
};

// A case on one run of the product that is prepared and started as ./run.sh
// starts it before the case runs.
class StartedProductCase : public ProductCase
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(run_.Prepare());
        ASSERT_NO_FATAL_FAILURE(run_.Start());
    }
};

} // namespace producttest
