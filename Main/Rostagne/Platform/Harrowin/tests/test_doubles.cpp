// The test doubles behave as later tests will rely on.
#include "FakeCallLog.h"
#include "FakeMainHost.h"
#include "QvApIf.h"
#include "RemoteControlStub.h"

#include "port/library.h"
#include "port/message.h"
#include "port/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{

// Gives each test an empty folder of its own. The folder name contains only the test name, not the
// suite, so tests sharing this fixture need distinct names if they may run at the same time.
class TempFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("harrowin_doubles_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Removes what a run that ended before TearDown may have left, since old log lines would
        // spoil the exact comparisons.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

using FakePlugin = TempFolder;

TEST_F(FakePlugin, ExportsEveryEntryRecordsCallsAndFollowsItsScript)
{
    const std::string log = (dir / "calls.txt").string();
    const std::string script = (dir / "script.ini").string();
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before a plug-in is opened.
    std::ofstream(script) << "[Answers]\nApIfCreate=1\n[Remote]\nReply=FAKE,1\n[Info]\nName=Scripted\n";
    setenv("ORVELIN_FAKE_PLUGIN_LOG", log.c_str(), 1);
    setenv("ORVELIN_FAKE_PLUGIN_SCRIPT", script.c_str(), 1);

    struct Variant {
        const char *file;
        bool optional;
    } variants[] = {{"TestFakeModuleApp.so", true}, {"TestFakeModuleAppRequiredOnly.so", false}};
    for (const Variant &v : variants) {
        SCOPED_TRACE(v.file);
        std::string error;
        auto lib = port::Library::open(std::string(HARROWIN_FAKE_PLUGIN_DIR) + "/" + v.file, &error);
        ASSERT_TRUE(lib.has_value()) << error;
        // A required entry must be present in both libraries, an optional one only in the full
        // variant; the second library proves that a plug-in without the optional entries still
        // loads.
        for (const QvApIfEntry &e : kQvApIfEntries)
            EXPECT_EQ(lib->symbol(e.name) != nullptr, e.required || v.optional) << e.name;
    }
    EXPECT_EQ(std::count_if(kQvApIfEntries.begin(), kQvApIfEntries.end(), [](auto &e) { return e.required; }),
              29);

    auto lib = port::Library::open(std::string(HARROWIN_FAKE_PLUGIN_DIR) + "/TestFakeModuleApp.so");
    ASSERT_TRUE(lib.has_value());
    auto create = lib->function<PFNAPIFCREATE>("ApIfCreate");
    auto bind = lib->function<PFNAPIFBINDMODULE>("ApIfBindModule");
    auto window = lib->function<PFNAPIFGETWINDOWINFO>("ApIfGetWindowInfo");
    auto info = lib->function<PFNAPIFAPPLICATIONINFO>("ApIfApplicationInfo");
    auto remote = lib->function<PFNAPIFREMOTECONTROL>("ApIfRemoteControl");
    // The 1 comes from the ApIfCreate line of the script, and the refused call is logged all the
    // same.
    EXPECT_EQ(create(7), 1); // scripted refusal
    HQVCHANNEL channels[2] = {reinterpret_cast<HQVCHANNEL>(0x10), reinterpret_cast<HQVCHANNEL>(0x20)};
    EXPECT_EQ(bind(nullptr, 2, channels), 0);
    // Binding makes the channels known: 0x20 was in the bound array and gets a window, while 0x30
    // was not and gets null.
    EXPECT_NE(window(channels[1]), nullptr);
    EXPECT_EQ(window(reinterpret_cast<HQVCHANNEL>(0x30)), nullptr);
    EXPECT_STREQ(info()->lpszApplicationName, "Scripted");
    // The fake fills the three bytes it may and no terminator: the fourth
    // byte stays the caller's.
    char reply[4] = {};
    int32_t length = 3;
    EXPECT_EQ(remote(channels[0], ":TEST?", reply, &length), -310); // does not fit
    // The length is left at the capacity given, not raised to the six characters of the scripted
    // reply, so it cannot be used to size a second attempt.
    EXPECT_EQ(length, 3);
    // This comparison is valid only because reply was zero-initialised, which supplies the
    // terminator after the third character.
    EXPECT_STREQ(reply, "FAK");

    const auto calls = fakes::ReadCalls(log);
    // One create, one bind, two window calls, one info and one remote call make six; looking up
    // symbols leaves no entry.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], "ApIfCreate 7");
    EXPECT_EQ(calls[1], "ApIfBindModule 0 2 0x10 0x20");
    EXPECT_EQ(calls[5], "ApIfRemoteControl 0x10 :TEST?");
    // The environment belongs to the whole process, so the variables are taken out again for the
    // tests that follow.
    unsetenv("ORVELIN_FAKE_PLUGIN_LOG");
    unsetenv("ORVELIN_FAKE_PLUGIN_SCRIPT");
}

TEST(RemoteStub, RecordsCallsAndGivesTheDocumentedAnswers)
{
    // The stub keeps its calls and answers outside any object, so earlier use in the same process
    // must be cleared before the exact list below can match.
    fakes::remote::Clear();
    EXPECT_EQ(RmtIfCreateModule(0), 0);
    fakes::remote::SetAnswer("RmtIfCreateModule", 1);
    EXPECT_EQ(RmtIfCreateModule(0), 1);
    EXPECT_EQ(RmtIfSetLocal(), 0);
    EXPECT_EQ(RmtIfExitModule(), 0);
    // Both create calls are listed alike, because the log holds the name and argument but not the
    // answer.
    EXPECT_EQ(fakes::remote::Calls(), (std::vector<std::string>{"RmtIfCreateModule 0", "RmtIfCreateModule 0",
                                                                "RmtIfSetLocal", "RmtIfExitModule"}));
}

using Launcher = TempFolder;

TEST_F(Launcher, LogsItsArgumentsAndEndsWithTheChosenCode)
{
    const std::string log = (dir / "launcher.txt").string();
    port::ProcessStart start;
    start.program = std::string(ORVELIN_BUILD_TEST_DIR) + "/FakeLauncher";
    start.arguments = {"3", "100GbE_Fr", "NONE", "/N"};
    // These settings are handed to the child alone, so unlike the plug-in test nothing has to be
    // unset afterwards.
    start.environment = {{"ORVELIN_FAKE_LAUNCHER_LOG", log},
                         {"ORVELIN_FAKE_LAUNCHER_EXIT", "7"},
                         {"ORVELIN_FAKE_LAUNCHER_DELAY_MS", "50"}};
    std::string error;
    auto process = port::Process::start(start, &error);
    ASSERT_NE(process, nullptr) << error;
    // The limit of 10000 ms lies far above the 50 ms delay, so a slow machine does not turn a
    // normal end into a timeout.
    EXPECT_EQ(process->wait(10000), port::ProcessWait::Ended);
    EXPECT_EQ(process->exitCode(), 7);
    EXPECT_EQ(fakes::ReadCalls(log), std::vector<std::string>{"3 100GbE_Fr NONE /N"});
}

TEST(MainHost, KeepsItsReceiverAcrossDisconnectAndPostsRedraws)
{
    CQvEvEventMng events;
    fakes::FakeMainHost host;
    host.Register(events);
    uint32_t led[2] = {5, 1};
    events.SendEvent(QVEVENT_LED_STATUS, led);
    int32_t renewed = 1;
    events.SendEvent(QVEVENT_UNIT_STATES, &renewed);
    events.OnDisconnect();
    EXPECT_EQ(events.GetReceiverCount(), 1u);
    // Redraws are posted rather than handled inside SendEvent, so they must be pumped before the
    // messages are read.
    host.Pump();
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, 2050u);
    // The first word of the LED event, 5, becomes wParam.
    EXPECT_EQ(messages[0].wParam, 5u);
    EXPECT_EQ(messages[1].message, 2048u);
    EXPECT_EQ(messages[1].wParam, 1u);
    // Three events but two messages: the disconnect is recorded without posting a redraw.
    ASSERT_EQ(host.Events().size(), 3u);
    EXPECT_EQ(host.Events()[2].id, QVEVENT_DISCONNECT);
    // The value is the flag as it arrived, 1; the receiver count of 1 after the disconnect shows
    // that the host cleared it to stay registered.
    EXPECT_EQ(host.Events()[2].value, 1);
}

} // namespace
