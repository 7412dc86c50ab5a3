// Remote program messages through the manager's entry points: the units run
// by the own handlers (here a handler of the test's own) or by the fake
// plug-in of the target channel, replies joined, the first error reported,
// the header path carried between messages, the pending response of mode 2,
// and two threads sending messages at once.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvApAppModuleMng.h"
#include "CQvRemote.h"
#include "CQvRmRemoteMng.h"

#include "CQvVerDB.h"
#include "FakeCallLog.h"

#include "port/paths.h"
#include "port/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

template <typename H> H Handle(uintptr_t value)
{
    return reinterpret_cast<H>(value);
}

const HQVCHANNEL kRemoteOnly = Handle<HQVCHANNEL>(0x101); // plug-in with ApIfRemoteControl only
const HQVCHANNEL kWithReqExeDem = Handle<HQVCHANNEL>(0x201);
const HQVCHANNEL kUnserved = Handle<HQVCHANNEL>(0x999);

// One unit with two slots: slot 1 served by the plug-in without the optional
// entry points, slot 2 by the full one.
struct OneUnit {
    QVCOMPOSITEINFO info{};
    QVUNITINF unit{};
    QVSLOTINFO slots[2]{};
    QVCHANNELINFO channels[2]{};
    QVMODULEINFO modules[2]{};

    OneUnit()
    {
        const char *names[2] = {"FAKEREQ", "FAKEMOD"};
        const HQVCHANNEL handles[2] = {kRemoteOnly, kWithReqExeDem};
        unit.dwUnitID = 1;
        unit.hUnit = Handle<HQVUNIT>(0xA0);
        unit.lpCompositInfo = &info;
        for (int i = 0; i < 2; ++i) {
            std::strcpy(modules[i].szModuleName, names[i]);
            slots[i].dwSlotID = static_cast<uint32_t>(i + 1);
            slots[i].lpUnitInfo = &unit;
            slots[i].lpModuleInfo = &modules[i];
            slots[i].nChannelCount = 1;
            slots[i].aChannelInfo[0] = &channels[i];
            channels[i].dwChannelID = 1;
            channels[i].hChannel = handles[i];
            channels[i].lpSlotInfo = &slots[i];
            channels[i].lpModuleInfo = &modules[i];
            unit.aSlotInfo[unit.nSlotCount++] = &slots[i];
        }
        info.nUnitCount = 1;
        info.aUnitInfo[0] = &unit;
    }
};

class CompositionHost : public IQvApAppModuleHost
{
  public:
    explicit CompositionHost(const QVCOMPOSITEINFO *composition) : m_composition(composition) {}
    const QVCOMPOSITEINFO *GetCompositionInfo() override { return m_composition; }
    int32_t GetFXStartCondition(HQVUNIT) override { return 0; }
    int32_t IsPLDSubFlashVersionConflict(HQVUNIT) override { return 0; }
    bool IsPanelLock() override { return false; }
    bool IsRemote() override { return false; }
    void HideWindow(HWND) override {}

  private:
    const QVCOMPOSITEINFO *m_composition;
};

// The own handler of the test: fixed replies, a setting that checks its
// value, and a yield between reply items so that two messages running at
// once would mix their replies.
const QVREMOTEKEYWORD kKeywords[] = {
    {"SYSTem", "SYST"},  {"DATE", "DATE"}, {"TIME", "TIME"},  {"TERMination", "TERM"},
    {"MMEMory", "MMEM"}, {"LOG", "LOG"},   {"STARt", "STAR"}, {nullptr, nullptr},
};
const QVREMOTECOMMANDDEF kCommands[] = {
    {1, ":SYST:DATE", "", QVRM_FORM_QUERY, 0},
    {2, ":SYST:TIME", "RTM", QVRM_FORM_QUERY, QVRM_FORM_QUERY},
    {3, ":SYST:TERM", "", QVRM_FORM_QUERY | QVRM_FORM_SETTING, 0},
    {4, ":MMEM:LOG:STAR", "", QVRM_FORM_SETTING, 0},
    {0, nullptr, nullptr, 0, 0},
};

class TestHandler : public CQvRemote
{
  public:
    TestHandler() : CQvRemote(kCommands, kKeywords) {}

  protected:
    int32_t ExecuteCommand(HQVCHANNEL, uint32_t id, const std::string &parameters,
                           uint32_t kindAndForm) override
    {
        const bool query = (kindAndForm >> 4) == QVRM_KIND_QUERY;
        switch (id) {
        case 1:
            Items({2026, 1, 2});
            return 0;
        case 2:
            if (HeaderForm() == QVRM_HEADER_NATIVE)
                AppendReply("26,01,02,12,03,04", false);
            else
                Items({12, 3, 4});
            return 0;
        case 3:
            if (query) {
                AppendInteger(m_terminator);
                return 0;
            }
            if (parameters != "0" && parameters != "1")
                return QVRM_PARAMETER;
            m_terminator = parameters == "1" ? 1 : 0;
            return 0;
        default:
            return 0;
        }
    }

  private:
    void Items(std::initializer_list<long> values)
    {
        for (long v : values) {
            AppendInteger(v);
            std::this_thread::yield();
        }
    }
    int m_terminator = 0;
};

// A second handler, asked after the first: it knows one native command.
const QVREMOTEKEYWORD kNoKeywords[] = {{nullptr, nullptr}};
const QVREMOTECOMMANDDEF kClosedCommands[] = {
    {7, "", "TMCNT", 0, QVRM_FORM_QUERY},
    {0, nullptr, nullptr, 0, 0},
};

class SecondHandler : public CQvRemote
{
  public:
    SecondHandler() : CQvRemote(kClosedCommands, kNoKeywords) {}

  protected:
    int32_t ExecuteCommand(HQVCHANNEL, uint32_t, const std::string &, uint32_t) override
    {
        AppendReply("000123", false);
        return 0;
    }
};

// What one call of an entry point gave back.
struct Answer {
    int32_t result;
    std::string response;
    int32_t pending = 0;
};

class RemoteDispatch : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        const fs::path program(port::programDir());
        fs::create_directories(program);
        // The cases run side by side in processes of their own over the one
        // program folder: each process writes and reads a version file of
        // its own, which another's start cannot empty while it is read.
        s_versions = program / ("RemoteDispatchVer-" + std::to_string(port::currentProcessId()) + ".txt");
        std::ofstream(s_versions)
            << "FAKEMOD,INFO,TestFakeModuleApp.dll,Fake module\n"
               "FAKEREQ,INFO,TestFakeModuleAppRequiredOnly.dll,Fake module with the required entries\n";
        ASSERT_EQ(VDbLoadFile(s_versions.c_str()), 0u);
        QvAmHarrowin().SetAppModuleHost(&s_host);
        ASSERT_EQ(QvAmHarrowin().AppModules.OnConnect(Handle<HWND>(0x5678)), 0);
        QvAmHarrowin().Remote.AddHandler(std::make_unique<TestHandler>());
        QvAmHarrowin().Remote.AddHandler(std::make_unique<SecondHandler>());
    }
    static void TearDownTestSuite()
    {
        QvAmHarrowin().AppModules.OnDisconnect();
        QvAmHarrowin().SetAppModuleHost(nullptr);
        std::error_code ec;
        fs::remove(s_versions, ec);
    }

    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const fs::path program(port::programDir());
        calls = program / ("calls-" + name + ".log");
        script = program / ("script-" + name + ".ini");
        setenv("ORVELIN_FAKE_PLUGIN_LOG", calls.c_str(), 1);
        setenv("ORVELIN_FAKE_PLUGIN_SCRIPT", script.c_str(), 1);
        WriteScript(0);
        Remote().SetTarget(kRemoteOnly);
        // A message without a path, that no handler takes, leaves no path
        // and no pending response behind.
        Command("*CLR?", 0);
        fs::remove(calls);
    }
    void TearDown() override
    {
        unsetenv("ORVELIN_FAKE_PLUGIN_LOG");
        unsetenv("ORVELIN_FAKE_PLUGIN_SCRIPT");
    }

    static CQvRmRemoteMng &Remote() { return QvAmHarrowin().Remote; }

    // The fake plug-in's answers; `continuePending`: the pending value of mode 2.
    void WriteScript(int continuePending)
    {
        std::ofstream(script) << "[Remote]\n"
                                 ":SOUR:FREQ?=1000\n"
                                 ":SENS:LEV?=-3.5\n"
                                 "Continue=BLOCK\n"
                                 "[RemoteResult]\n"
                                 ":SOUR:BAD?=5\n"
                                 ":SOUR:UNK?=-113\n"
                                 "[RemotePending]\n"
                                 ":SENS:DATA?=1\n"
                                 ":SENS:MORE?=1\n"
                              << "Continue=" << continuePending << "\n"
                              << "[RemoteLength]\n"
                                 ":SOUR:LIAR?=40000\n";
    }

    // AmIfReqExeDem with a response of `capacity` bytes.
    Answer Dem(int32_t mode, const char *message, BOOL moreUnits, DWORD capacity = 256, void *block = nullptr,
               DWORD blockLength = 0)
    {
        std::vector<char> response(capacity + 1, '#');
        DWORD length = capacity;
        int32_t binary = -1;
        int32_t pending = -1;
        const int32_t result = AmIfReqExeDem(mode, message, block, blockLength, moreUnits, &binary,
                                             response.data(), &length, &pending);
        EXPECT_EQ(binary, 0) << message;
        EXPECT_LE(length, capacity) << message;
        EXPECT_EQ(response[capacity], '#') << message; // nothing written past the room
        return {result, std::string(response.data(), length), pending};
    }

    // AmIfRemoteCommand with a response of `capacity` bytes.
    Answer Command(const char *commands, BOOL keepPath, DWORD capacity = 256)
    {
        std::vector<char> response(capacity + 1, '#');
        DWORD length = capacity;
        const int32_t result = AmIfRemoteCommand(commands, response.data(), &length, keepPath);
        EXPECT_LE(length, capacity) << commands;
        EXPECT_EQ(response[capacity], '#') << commands;
        return {result, std::string(response.data(), length)};
    }

    std::vector<std::string> PluginCalls(const std::string &entry)
    {
        std::vector<std::string> kept;
        for (const std::string &line : fakes::ReadCalls(calls.string()))
            if (line.rfind(entry + " ", 0) == 0)
                kept.push_back(line);
        return kept;
    }

    fs::path calls;
    fs::path script;
    static inline OneUnit s_unit;
    static inline CompositionHost s_host{&s_unit.info};
    static inline fs::path s_versions; // this process's version file
};

TEST_F(RemoteDispatch, MessagesGiveTheirRepliesOrTheirFirstError)
{
    struct Case {
        const char *message;
        int32_t result;
        const char *response;
    };
    const Case cases[] = {
        {":SYST:DATE?;:SYST:TIME?", 0, "2026,1,2;12,3,4"},
        // The path carried to the next unit of the message.
        {":SYST:DATE?;TIME?", 0, "2026,1,2;12,3,4"},
        {":system:date?;:SYSTEM:TIME?", 0, "2026,1,2;12,3,4"},
        // Settings without a reply leave no separator.
        {":SYST:TERM 1;:SYST:DATE?", 0, "2026,1,2"},
        {":SYST:DATE?;:SYST:TERM 0", 0, "2026,1,2"},
        {":SYST:TERM 1;TERM?", 0, "1"},
        {":MMEM:LOG:STAR", 0, ""},
        // Units no handler takes go to the target channel's plug-in.
        {":SOUR:FREQ?", 0, "1000"},
        {":SYST:DATE?;:SOUR:FREQ?;:SENS:LEV?", 0, "2026,1,2;1000;-3.5"},
        {":SOUR:FREQ?;:SYSTE:TIME?;:MMEM:LOG:STAR?", 0, "1000"},
        // Native units: the handlers in order, then the plug-in.
        {"RTM?", 0, "RTM 26,01,02,12,03,04"},
        {"*IDN?;TMCNT?", 0, "TMCNT 000123"},
        // Quotes keep a ";" inside the unit.
        {":SOUR:NAME 'a;b';:SENS:LEV?", 0, "-3.5"},
        {":SOUR:NAME \"x';y\";LEV?", 0, ""},
        // Errors: the header, a common command inside an SCPI message, the
        // plug-in's codes, the first of two.
        {"SYST:TIME?", -110, ""},
        {":SYST:DATE?;*OPC", -101, "2026,1,2"},
        {":SYST:TERM 5;:SYST:DATE?", -220, "2026,1,2"},
        {":SYST:TERM 5;SYST:TIME?", -220, ""},
        {"SYST:TIME?;:SYST:TERM 5", -110, ""},
        {":SOUR:BAD?;:SOUR:FREQ?", -310, "1000"},
        {":SOUR:UNK?", -113, ""},
        // A plug-in that reports more than the room it had.
        {":SOUR:LIAR?;:SENS:LEV?", -310, "-3.5"},
        // No unit at all.
        {"", -310, ""},
        {" ; ;", -310, ""},
        {"\n:SYST:DATE?", -310, ""},
    };
    for (const Case &c : cases) {
        const Answer answer = Dem(0, c.message, 0);
        EXPECT_EQ(answer.result, c.result) << c.message;
        EXPECT_EQ(answer.response, c.response) << c.message;
        EXPECT_EQ(answer.pending, 0) << c.message;
        const Answer command = Command(c.message, 0);
        EXPECT_EQ(command.result, c.result) << c.message;
        EXPECT_EQ(command.response, c.response) << c.message;
    }
    // The plug-in saw the units as split, quotes and all.
    const std::vector<std::string> seen = PluginCalls("ApIfRemoteControl");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ApIfRemoteControl 0x101 :SOUR:NAME 'a;b'"), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ApIfRemoteControl 0x101 :SOUR:LEV?"), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ApIfRemoteControl 0x101 :SYSTE:TIME?"), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ApIfRemoteControl 0x101 *IDN?"), 2);
}

TEST_F(RemoteDispatch, RepliesStayInsideTheRoom)
{
    struct Case {
        const char *message;
        DWORD capacity;
        int32_t result;
        const char *response;
    };
    const Case cases[] = {
        // The second reply does not fit behind the first and its separator.
        {":SYST:DATE?;:SYST:TIME?", 10, -310, "2026,1,2"},
        // A reply that fills the room to the last byte keeps every byte.
        {":SYST:DATE?", 8, 0, "2026,1,2"},
        {":SYST:DATE?;:SYST:TIME?", 8, -310, "2026,1,2"},
        {":SYST:DATE?;:SYST:TIME?", 15, 0, "2026,1,2;12,3,4"},
        {":SYST:DATE?", 7, -310, ""},
        {":SYST:DATE?", 0, -310, ""},
        // The plug-in's own overflow.
        {":SOUR:FREQ?", 3, -310, ""},
    };
    for (const Case &c : cases) {
        const Answer answer = Dem(0, c.message, 0, c.capacity);
        EXPECT_EQ(answer.result, c.result) << c.message << " in " << c.capacity;
        EXPECT_EQ(answer.response, c.response) << c.message << " in " << c.capacity;
    }
}

TEST_F(RemoteDispatch, HeaderPathCarriedToTheNextMessageOrDropped)
{
    // More units follow: the next message goes on under :SYST:.
    EXPECT_EQ(Dem(0, ":SYST:DATE?", 1).response, "2026,1,2");
    Answer next = Dem(0, "TIME?", 0);
    EXPECT_EQ(next.result, 0);
    EXPECT_EQ(next.response, "12,3,4");
    // That one ended the program message: the path is gone.
    EXPECT_EQ(Dem(0, "TIME?", 0).response, "");
    EXPECT_EQ(PluginCalls("ApIfRemoteControl"), std::vector<std::string>{"ApIfRemoteControl 0x101 TIME?"});

    // A message without units keeps the path.
    EXPECT_EQ(Dem(0, ":SYST:DATE?", 1).result, 0);
    EXPECT_EQ(Dem(0, " ", 1).result, -310);
    EXPECT_EQ(Dem(0, "TIME?", 0).response, "12,3,4");

    // A native last unit leaves none.
    EXPECT_EQ(Dem(0, "TMCNT?", 1).response, "TMCNT 000123");
    EXPECT_EQ(Dem(0, "TIME?", 0).response, "");

    // The add-on application's messages keep it on request.
    EXPECT_EQ(Command(":SYST:DATE?", 1).response, "2026,1,2");
    EXPECT_EQ(Command("TIME?", 0).response, "12,3,4");
    EXPECT_EQ(Command("TIME?", 0).response, "");

    // Mode 2 drops it.
    EXPECT_EQ(Dem(0, ":SYST:DATE?", 1).result, 0);
    EXPECT_EQ(Dem(2, "", 0).result, -310);
    EXPECT_EQ(Dem(0, "TIME?", 0).response, "");
}

TEST_F(RemoteDispatch, NoTargetOrNoPluginAnswersOnlyTheOwnCommands)
{
    struct Case {
        HQVCHANNEL target;
        const char *message;
        int32_t result;
        const char *response;
    };
    const Case cases[] = {
        {nullptr, ":SOUR:FREQ?", -310, ""},
        {nullptr, ":SYSTE:TIME?", -310, ""},
        {nullptr, ":SYST:DATE?;:SOUR:FREQ?", -310, "2026,1,2"},
        {nullptr, ":SYST:DATE?", 0, "2026,1,2"},
        {kUnserved, ":SOUR:FREQ?", -310, ""},
        {kUnserved, ":SYST:TIME?", 0, "12,3,4"},
    };
    for (const Case &c : cases) {
        Remote().SetTarget(c.target);
        const Answer answer = Dem(0, c.message, 0);
        EXPECT_EQ(answer.result, c.result) << c.message;
        EXPECT_EQ(answer.response, c.response) << c.message;
        const Answer command = Command(c.message, 0);
        EXPECT_EQ(command.result, c.result) << c.message;
        EXPECT_EQ(command.response, c.response) << c.message;
    }
    EXPECT_TRUE(PluginCalls("ApIfRemoteControl").empty());
    EXPECT_TRUE(PluginCalls("ApIfReqExeDem").empty());
}

TEST_F(RemoteDispatch, PluginEntryPointByCallerAndMode)
{
    char block[4] = {1, 2, 3, 4};
    Remote().SetTarget(kWithReqExeDem);
    EXPECT_EQ(Dem(0, ":SOUR:FREQ?", 0).response, "1000");
    EXPECT_EQ(Command(":SOUR:FREQ?", 0).response, "1000");
    // A unit with a block skips the own handlers.
    EXPECT_EQ(Dem(1, ":SYST:DATE?", 0, 256, block, sizeof block).result, 0);
    Remote().SetTarget(kRemoteOnly);
    // A plug-in without ApIfReqExeDem gets the unit without the block.
    EXPECT_EQ(Dem(1, ":SOUR:FREQ?", 0, 256, block, sizeof block).response, "1000");

    EXPECT_EQ(PluginCalls("ApIfReqExeDem"),
              (std::vector<std::string>{"ApIfReqExeDem 0x201 0 :SOUR:FREQ?",
                                        "ApIfReqExeDem 0x201 1 :SYST:DATE? +4"}));
    EXPECT_EQ(PluginCalls("ApIfRemoteControl"),
              (std::vector<std::string>{"ApIfRemoteControl 0x201 :SOUR:FREQ?",
                                        "ApIfRemoteControl 0x101 :SOUR:FREQ?"}));
}

TEST_F(RemoteDispatch, PendingResponseGoesOnInMode2)
{
    Remote().SetTarget(kWithReqExeDem);
    // Without a pending unit, mode 2 reaches nobody.
    EXPECT_EQ(Dem(2, "", 0).result, -310);
    EXPECT_TRUE(PluginCalls("ApIfReqExeDem").empty());

    const Answer first = Dem(0, ":SENS:DATA?", 0);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.pending, 1);
    EXPECT_EQ(first.response, "");
    const Answer more = Dem(2, "", 0);
    EXPECT_EQ(more.result, 0);
    EXPECT_EQ(more.response, "BLOCK");
    EXPECT_EQ(more.pending, 0);
    // The plug-in reported nothing more to come.
    EXPECT_EQ(Dem(2, "", 0).result, -310);

    // A plug-in that stays pending may be asked again.
    WriteScript(1);
    EXPECT_EQ(Dem(0, ":SENS:DATA?", 0).pending, 1);
    EXPECT_EQ(Dem(2, "", 0).pending, 1);
    EXPECT_EQ(Dem(2, "", 0).response, "BLOCK");

    // Every new message clears the flag, from either caller.
    EXPECT_EQ(Dem(0, ":SYST:DATE?", 0).result, 0);
    EXPECT_EQ(Dem(2, "", 0).result, -310);
    EXPECT_EQ(Dem(0, ":SENS:DATA?", 0).pending, 1);
    EXPECT_EQ(Command(":SYST:DATE?", 0).result, 0);
    EXPECT_EQ(Dem(2, "", 0).result, -310);
    // A message without units leaves it.
    EXPECT_EQ(Dem(0, ":SENS:DATA?", 0).pending, 1);
    EXPECT_EQ(Dem(0, ";", 0).result, -310);
    EXPECT_EQ(Dem(2, "", 0).response, "BLOCK");

    // A pending unit while more units of the program message follow fails.
    const Answer refused = Dem(0, ":SENS:MORE?", 1);
    EXPECT_EQ(refused.result, -310);
    EXPECT_EQ(refused.pending, 0);
    EXPECT_EQ(Dem(2, "", 0).result, -310);

    const std::vector<std::string> modeTwo = {"ApIfReqExeDem 0x201 2 ", "ApIfReqExeDem 0x201 2 ",
                                              "ApIfReqExeDem 0x201 2 ", "ApIfReqExeDem 0x201 2 "};
    std::vector<std::string> seen;
    for (const std::string &line : PluginCalls("ApIfReqExeDem"))
        if (line.rfind("ApIfReqExeDem 0x201 2", 0) == 0)
            seen.push_back(line);
    EXPECT_EQ(seen, modeTwo);
}

TEST_F(RemoteDispatch, MissingBuffersRunNothing)
{
    char response[8] = "keep";
    DWORD length = sizeof response;
    int32_t binary = 0;
    int32_t pending = 0;
    EXPECT_EQ(AmIfReqExeDem(0, ":SOUR:FREQ?", nullptr, 0, 0, &binary, response, nullptr, &pending), -310);
    EXPECT_EQ(AmIfReqExeDem(0, ":SOUR:FREQ?", nullptr, 0, 0, &binary, nullptr, &length, &pending), -310);
    EXPECT_EQ(AmIfRemoteCommand(":SOUR:FREQ?", nullptr, &length, 0), -310);
    EXPECT_EQ(AmIfRemoteCommand(":SOUR:FREQ?", response, nullptr, 0), -310);
    EXPECT_EQ(length, sizeof response);
    EXPECT_STREQ(response, "keep");
    EXPECT_TRUE(PluginCalls("ApIfRemoteControl").empty());
    // Without the optional out-values the message still runs.
    EXPECT_EQ(AmIfReqExeDem(0, ":SOUR:FREQ?", nullptr, 0, 0, nullptr, response, &length, nullptr), 0);
    EXPECT_EQ(std::string(response, length), "1000");
}

TEST(RemoteDispatchCodes, InternalCodesBecomeScpiErrors)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0},      {101, -101}, {102, -102},  {104, -104},  {108, -108},  {110, -110},  {112, -112},
        {113, -113}, {220, -220}, {221, -221},  {-101, -101}, {-113, -113}, {-221, -221}, {-310, -310},
        {8, -310},   {310, -310}, {-350, -310}, {5, -310},    {-222, -310}, {1, -310},
    };
    for (const auto &[code, scpi] : cases)
        EXPECT_EQ(CQvRmRemoteMng::ToScpiError(code), scpi) << code;
}

TEST_F(RemoteDispatch, MessagesFromTwoThreadsDoNotMix)
{
    unsetenv("ORVELIN_FAKE_PLUGIN_LOG");
    constexpr int kRounds = 1000;
    int wrongDem = 0;
    int wrongCommand = 0;
    std::thread driver([&] {
        for (int i = 0; i < kRounds; ++i) {
            const Answer a = Dem(0, ":SYST:TIME?;:SYST:DATE?", 0);
            if (a.result != 0 || a.response != "12,3,4;2026,1,2")
                ++wrongDem;
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        const Answer a = Command(":SYST:DATE?;:SYST:TIME?", 0);
        if (a.result != 0 || a.response != "2026,1,2;12,3,4")
            ++wrongCommand;
    }
    driver.join();
    EXPECT_EQ(wrongDem, 0);
    EXPECT_EQ(wrongCommand, 0);
}

} // namespace
