// The product as ./run.sh starts it (ProductRun.h) from a program folder
// whose start files are damaged: each damage is named (the file and what is
// wrong with it) in a box, in the log and on standard error, and a
// controller still gets answers. And the orderly end loses no queued call.
#include "ProductRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using namespace producttest;

namespace
{

std::string ReadAll(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every log file the run wrote into the program folder, one after another.
std::string Logs(const fs::path &program)
{
    std::string text;
    std::error_code ec;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(program / "Log", ec))
        if (e.is_regular_file())
            text += ReadAll(e.path());
    return text;
}

// Waits until the main program's standard error holds `text` (at most
// `within`); whether it does.
bool AwaitStandardError(ProductRun &run, const std::string &text, std::chrono::seconds within)
{
    const auto until = std::chrono::steady_clock::now() + within;
    do {
        if (ReadAll(run.StandardError()).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < until && run.Rostagne().state() != QProcess::NotRunning);
    return ReadAll(run.StandardError()).find(text) != std::string::npos;
}

// Waits until a controller at the remote port gets an answer to
// :SYSTem:ERRor? (at most `within`; the calls of a controller wait for the
// start-up to be over); whether it did.
bool AwaitRemoteControl(ProductRun &run, std::chrono::seconds within)
{
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until && run.Rostagne().state() != QProcess::NotRunning) {
        if (Listens(run.RemotePort(), 1s)) {
            Controller c(run.RemotePort(), 60000);
            if (c.open() && Ask(c, ":SYSTem:ERRor?") == "0,\"No error\"")
                return true;
        }
        std::this_thread::sleep_for(500ms);
    }
    return false;
}

// The lines of standard error that the program wrote itself ("Orvelin: "),
// not those of its boxes.
std::vector<std::string> OwnLines(const fs::path &standardError)
{
    std::vector<std::string> lines;
    std::ifstream in(standardError);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Orvelin: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// The message Qt prints for a queued call whose argument it cannot build.
constexpr const char *kLostQueuedCall = "Trying to construct an instance of an invalid type";

class ProductStartFiles : public ProductCase
{
};

// An orderly end after a whole start-up: Qt has nothing to say about a
// type it cannot build (neither for a queued call nor for the plug-ins'
// release of the types they registered).
TEST_F(ProductStartFiles, TheOrderlyEndPrintsNoInvalidType)
{
    ASSERT_NO_FATAL_FAILURE(run_.Prepare());
    ASSERT_NO_FATAL_FAILURE(run_.Start());
    run_.StopRostagne();
    const std::string err = ReadAll(run_.StandardError());
    EXPECT_EQ(err.find(kLostQueuedCall), std::string::npos) << err;
    EXPECT_EQ(err.find("QMetaType"), std::string::npos) << err;
}

// A damaged start file, what the run shows of it, and what a controller
// gets afterwards.
struct Damage {
    const char *label;
    const char *file;     // in the program folder
    std::string contents; // written over the file
    // Words the box, the log and standard error must hold (besides the
    // file's name).
    std::string what;
    bool remote; // the controllers' port answers
    // Replies a controller then gets, in order ("" for none: the error
    // queue is asked next).
    std::vector<std::pair<std::string, std::string>> replies;
};

void PrintTo(const Damage &d, std::ostream *out)
{
    *out << d.label;
}

class ProductDamagedStartFile : public ::testing::TestWithParam<Damage>
{
  protected:
    void TearDown() override
    {
        run_.StopRostagne();
        run_.StopEmulator();
        run_.Finish(HasFailure());
    }

    ProductRun run_;
};

TEST_P(ProductDamagedStartFile, IsNamedAndTheControllerGetsAnswers)
{
    const Damage &d = GetParam();
    ASSERT_NO_FATAL_FAILURE(run_.Prepare());
    {
        std::ofstream out(run_.Program() / d.file, std::ios::binary | std::ios::trunc);
        out << d.contents;
    }
    ASSERT_NO_FATAL_FAILURE(run_.Start(ProductRun::StartUp::NotAwaited));
    const std::string name = fs::path(d.file).filename().string();
    EXPECT_TRUE(AwaitStandardError(run_, d.what, 90s)) << "standard error:\n"
                                                       << ReadAll(run_.StandardError());
    if (d.remote) {
        ASSERT_TRUE(AwaitRemoteControl(run_, 90s)) << "no answer at the remote port; boxes:\n"
                                                   << Joined(BoxLines(run_.StandardError()));
        Controller c(run_.RemotePort(), 10000);
        ASSERT_TRUE(c.open());
        for (const auto &[message, reply] : d.replies) {
            SCOPED_TRACE(message);
            if (reply.empty())
                EXPECT_TRUE(c.send(message + "\n"));
            else
                EXPECT_EQ(Ask(c, message), reply);
        }
    }
    run_.StopRostagne();

    // One line of its own on standard error, one box and the log name the
    // file and the damage; no box blames the modules.
    int said = 0;
    for (const std::string &line : OwnLines(run_.StandardError()))
        if (line.find(name) != std::string::npos && line.find(d.what) != std::string::npos)
            ++said;
    EXPECT_EQ(said, 1) << ReadAll(run_.StandardError());
    const std::vector<std::string> boxes = BoxLines(run_.StandardError());
    int shown = 0;
    for (const std::string &box : boxes) {
        if (box.find(name) != std::string::npos && box.find(d.what) != std::string::npos)
            ++shown;
        EXPECT_EQ(box.find("does not support this software version"), std::string::npos) << box;
    }
    EXPECT_EQ(shown, 1) << "the boxes:\n" << Joined(boxes);
    const std::string logs = Logs(run_.Program());
    EXPECT_NE(logs.find(d.what), std::string::npos) << logs;
}

// Bytes of a binary file, a row of four fields whose keys are empty, and a
// line of control characters.
const char kGarbageBytes[] = "\x7f\x45\x4c\x46\x02\x01\x01\x00\xff\xfe;,,,\"\n\x01\x02\x03";
const std::string kGarbage(kGarbageBytes, sizeof kGarbageBytes - 1);

const std::string kVersionTable = "Ver.txt holds no valid row";
const std::string kRemoteSettings = "SuData_Orveli.txt has no [Remote] ActiveIf setting";
const std::string kSystemError = "-310,\"System error\"";

INSTANTIATE_TEST_SUITE_P(
    Files, ProductDamagedStartFile,
    ::testing::Values(
        // No plug-in is found: the modules are counted, none is named, none
        // can be chosen.
        Damage{"VersionTableEmpty",
               "Ver.txt",
               "",
               kVersionTable,
               true,
               {{":UENTry:LIST?", "6"},
                {":SYSTem:ERRor?", "0,\"No error\""},
                {":UENTry:ID 1", ""},
                {":SYSTem:ERRor?", "-220,\"Parameter error\""}}},
        Damage{"VersionTableGarbage",
               "Ver.txt",
               kGarbage,
               kVersionTable,
               true,
               {{":UENTry:LIST?", "6"}, {":SYSTem:ERRor?", "0,\"No error\""}}},
        // Remote control stays off.
        Damage{"RemoteSettingsEmpty", "SuData_Orveli.txt", "", kRemoteSettings, false, {}},
        Damage{"RemoteSettingsGarbage", "SuData_Orveli.txt", kGarbage, kRemoteSettings, false, {}},
        // No unit: the identification and the manager's unit queries
        // answer as without a unit, with a system error.
        Damage{"UnitSelectionEmpty",
               "SysFile/SelUnit.txt",
               "",
               "SelUnit.txt is empty",
               true,
               {{"*IDN?", ""},
                {":SYSTem:ERRor?", kSystemError},
                {":UENTry:LIST?", ""},
                {":SYSTem:ERRor?", kSystemError},
                {":UENTry:ID 1", ""},
                {":SYSTem:ERRor?", kSystemError},
                {":SYSTem:ERRor?", "0,\"No error\""}}}),
    [](const ::testing::TestParamInfo<Damage> &info) { return std::string(info.param.label); });

} // namespace
