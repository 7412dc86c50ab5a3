// The entry points over the application object and scripted channel
// windows: records, function codes, remote commands and file calls on the
// plug-in's thread and handed over from other threads, the application
// object's settings, questions and file save and open.
#include "CQvLog.h"
#include "QvApIf.h"
#include "framework/AppBase.h"
#include "framework/CsvFile.h"
#include "framework/MeasControl.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/Stream.h"

#include "port/message.h"
#include "port/paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
// C linkage leaves the parameter types out of the symbol name, so a signature changed only here or
// only at the definition would still link. Keep both in step.
int32_t ApIfCreate(uintptr_t option);
int32_t ApIfExit(void);
int32_t ApIfBindModule(HWND parent, int32_t count, HQVCHANNEL *channels);
QVWINDOWINFO *ApIfGetWindowInfo(HQVCHANNEL channel);
QVAPPINFO *ApIfApplicationInfo(void);
int32_t ApIfUseFunction(HQVCHANNEL channel, uint32_t code, void *param, uint32_t unused);
int32_t ApIfIsUsableFunction(HQVCHANNEL channel, uint32_t code);
int32_t ApIfIsEnableFunction(HQVCHANNEL channel, uint32_t code);
int32_t ApIfRemoteControl(HQVCHANNEL channel, const char *command, char *reply, int32_t *length);
QVFILEDATATYPEINFO *ApIfGetFileDataTypeInfo(HQVCHANNEL channel, int32_t index);
int32_t ApIfFileSave(HQVCHANNEL channel, void *file, const char *path, QVFILEDATATYPEINFO *type);
int32_t ApIfFileOpen(HQVCHANNEL channel, void *file, const char *path, QVFILEDATATYPEINFO *type);
void ApIfNotifyStartupFinished(HQVCHANNEL channel);
}

namespace
{

namespace fs = std::filesystem;
using framework::AppInstance;
using framework::TAppBase;
using framework::TChannel;

// The manager's message box, as the plug-in sees it in this program.
struct Box {
    // The strings are copies, so a box can be examined after the call that showed it has returned
    // and its buffers are gone.
    HWND owner;
    std::string text;
    std::string caption;
    uint32_t style;
};
// SetUp empties the list and puts the answer back to 1; a test that provokes several boxes clears
// the list itself between cases.
std::vector<Box> g_boxes;
int32_t g_boxAnswer = 1;

} // namespace

namespace
{
// The manager's file channel: opening answers g_beginResult.
int32_t g_beginResult = 0;
// Neither this list nor g_beginResult is reset by the fixture. A test that examines the calls
// clears the list first, and one that changes the result must put it back to 0.
std::vector<std::string> g_fileCalls;
} // namespace

extern "C" int32_t AmIfBeginSaveFile(const char *path, void **file)
{
    g_fileCalls.push_back(std::string("begin ") + path);
    // The handle is written only on success. 0x77 is just a number that AmIfEndFile recognises; it
    // is not dereferenced here.
    if (g_beginResult == 0)
        *file = reinterpret_cast<void *>(0x77);
    return g_beginResult;
}

extern "C" int32_t AmIfEndFile(void *file)
{
    // A wrong handle is recorded under another text rather than ignored, so closing something that
    // was not opened makes the comparison of the call list fail.
    g_fileCalls.push_back(file == reinterpret_cast<void *>(0x77) ? "end" : "end of another file");
    return 0;
}

extern "C" int32_t AmIfMessageBox(HWND owner, const char *text, const char *caption, uint32_t style)
{
    g_boxes.push_back({owner, text, caption, style});
    return g_boxAnswer;
}

namespace
{

// Turns a number into a channel handle. SetUp binds 0x101 and 0x102, so the tests use other
// numbers, such as 0x999, for an unknown channel.
HQVCHANNEL Channel(uintptr_t n)
{
    return reinterpret_cast<HQVCHANNEL>(n);
}

// A channel window that answers remote commands "<command> done", records
// what it ran, and saves and loads through scripted hooks.
class ScriptedForm : public TChannel
{
  public:
    using TChannel::TChannel;

    // The command is recorded before it can throw, so the list also holds failed ones. "THROW"
    // raises a standard exception, "LONG n" answers n characters, and "REFUSED" answers an error
    // code.
    int32_t RemoteCommand(const std::string &command, std::string &response) override
    {
        commands.push_back(command);
        if (command == "THROW")
            throw std::runtime_error("handler failed");
        if (command.rfind("LONG ", 0) == 0) {
            response.assign(std::stoul(command.substr(5)), 'x');
            return 0;
        }
        // The reply is filled in for "REFUSED" too, which lets a test see that an error code and a
        // reply text reach the caller together.
        response = command + " done";
        return command == "REFUSED" ? -221 : 0;
    }
    // Records each run as "function/operation", followed by " remote" and by the parameter block
    // if there are any. The entry is stored before the scripted exception, so a failing run is
    // recorded as well.
    bool ExecuteFunction(framework::TMeasFunction func, framework::TMeasOperation ope, bool isRemote,
                         const void *param) override
    {
        std::string entry = std::to_string(func) + "/" + std::to_string(ope) + (isRemote ? " remote" : "");
        if (param != nullptr) {
            uint32_t value = 0;
            uint16_t extra = 0;
            // The block is read as a 4-byte value and a 2-byte one right behind it, so a caller
            // has to pass at least six bytes. memcpy is used because a plain byte array need not
            // be aligned for a uint32_t.
            std::memcpy(&value, param, 4);
            std::memcpy(&extra, static_cast<const char *>(param) + 4, 2);
            entry += " " + std::to_string(value) + "," + std::to_string(extra);
        }
        functions.push_back(entry);
        if (throwIn == "function")
            throw std::runtime_error("function failed");
        return true;
    }
    void InitSettings() override
    {
        // Throws ahead of the base class, so the base initialisation does not run in the failing
        // case.
        if (throwIn == "init")
            throw framework::EParameterError("Error on sending data (code=1304)");
        TChannel::InitSettings();
    }
    void OnStartupFinished() override
    {
        // An int has no message to show, which makes the caller fall back on a general text; the
        // test for failing entries expects "Unknown error".
        if (throwIn == "startup")
            throw 42; // not a standard exception
        TChannel::OnStartupFinished();
    }
    void UpdateWindowInfo(QVWINDOWINFO &) override
    {
        if (throwIn == "info")
            throw std::runtime_error("info failed");
    }
    framework::TMeasDataProvider *FetchMeasData() override
    {
        // The message comes from a field, so a test can change the failure between two ticks and
        // see whether the new one is reported.
        if (throwIn == "tick")
            throw std::runtime_error(tickFailure);
        return TChannel::FetchMeasData();
    }
    bool SaveSettings(framework::TStream &, framework::APP_SAVE_FILE_HEADER &header,
                      uint32_t fileType) override
    {
        // Recorded before the scripted failure, so a refused save appears in the list like a
        // successful one. The header is copied for the same reason: the caller's header is gone
        // once the save returns.
        saved.push_back("settings " + std::to_string(fileType) + " " + header.FileType + " " +
                        header.FileFormat);
        lastHeader = header;
        // The two exceptions differ in how they are shown: the read error's message gets the file
        // name in front, the parameter error's message stands alone.
        if (fail == 1)
            throw framework::EReadError("Bad checksum");
        if (fail == 2)
            throw framework::EParameterError("Value out of range");
        return true;
    }
    bool LoadSettings(framework::TStream &, framework::APP_SAVE_FILE_HEADER &, uint32_t fileType) override
    {
        saved.push_back("load " + std::to_string(fileType));
        return true;
    }
    bool SaveResultCsv(framework::TStream &, const framework::APP_SAVE_FILE_HEADER &header) override
    {
        saved.push_back(std::string("csv ") + header.FileType + " " + header.FileFormat);
        return true;
    }
    bool SaveReportScript(const std::string &path, const framework::APP_SAVE_FILE_HEADER &header) override
    {
        saved.push_back("script " + path + " " + header.FileType);
        return true;
    }

    // These lists only grow while the window lives. A test that compares a whole list either
    // clears it first or accounts for everything since SetUp.
    std::vector<std::string> commands;
    std::vector<std::string> functions;
    std::vector<std::string> saved;
    framework::APP_SAVE_FILE_HEADER lastHeader{};
    // 0 lets SaveSettings succeed, 1 makes it raise a read error and 2 a parameter error. It stays
    // in force until it is changed.
    int fail = 0;
    // The hook that throws: "function", "init", "startup", "info", "tick".
    std::string throwIn;
    std::string tickFailure = "tick failed";
};

// Gives each test a new application object with two scripted channels. The test's own thread acts
// as the plug-in's thread: calls from other threads are carried out only while this thread pumps
// its message queue.
class ApIf : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        program = fs::path(port::programDir());
        fs::create_directories(program / "SysFile");
        // A settings file left over from another test would change the values the application
        // object starts with, so it is removed before the object is built.
        fs::remove(program / "SysFile" / "Orvelin.ini");
        g_boxes.clear();
        g_boxAnswer = 1;
        AppInstance = new TAppBase(0x400, "100GbE", 0);
        AppInstance->SetDefaultFileExtension("E10");
        // Has to be set before ApIfBindModule, so that the channels bound there are ScriptedForm
        // objects. Form() relies on that.
        AppInstance->DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
            return std::make_unique<ScriptedForm>(parent, channel);
        };
        HQVCHANNEL channels[] = {Channel(0x101), Channel(0x102)};
        ASSERT_EQ(ApIfBindModule(reinterpret_cast<HWND>(0x77), 2, channels), 0);
    }
    void TearDown() override
    {
        // A test may already have ended the application itself; ApIfExit leaves the global pointer
        // null, and a second exit would answer an error.
        if (AppInstance != nullptr)
            ApIfExit();
    }

    static ScriptedForm &Form(int index)
    {
        // The cast is unchecked and holds because the factory in SetUp makes nothing but
        // ScriptedForm. Only 0 and 1 are valid: GetChannel answers null beyond the bound channels,
        // and that would be dereferenced here.
        return *static_cast<ScriptedForm *>(AppInstance->GetChannel(index));
    }
    static HWND Form0Handle() { return Form(0).Handle(); }

    // Serves the plug-in thread's queue until `future` is ready.
    template <typename T> T Serve(std::future<T> &future)
    {
        // The other thread's call waits for a message that only this thread can handle, so calling
        // get() straight away would block both until the call times out. The loop ends as soon as
        // the answer is there and may leave later messages in the queue.
        while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            port::PumpPending();
        return future.get();
    }

    struct Reply {
        int32_t result;
        std::string text;
        int32_t length;
    };
    static Reply Remote(HQVCHANNEL channel, const char *command, int32_t capacity)
    {
        // One byte more than the capacity told to the call, because a cut reply fills the whole
        // capacity and its zero follows: capacity 4 gives "ABCD" plus the zero, five bytes. The
        // '#' fill shows up wherever the call wrote nothing, so an empty reply proves that a zero
        // was written.
        std::vector<char> buffer(static_cast<std::size_t>(capacity) + 1, '#');
        // In and out: the capacity goes in and the number of characters delivered comes back,
        // without the zero.
        int32_t length = capacity;
        const int32_t result = ApIfRemoteControl(channel, command, buffer.data(), &length);
        return {result, std::string(buffer.data()), length};
    }

    fs::path program;
};

TEST_F(ApIf, RecordsHoldTheApplicationsValues)
{
    const QVAPPINFO *info = ApIfApplicationInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwApplicationID, 0u) << "the startup mode, not the id";
    EXPECT_STREQ(info->lpszApplicationName, "100GbE");
    EXPECT_STREQ(info->lpszVersion, "3.02");
    EXPECT_STREQ(info->lpszCreatedDate, "");

    const QVFILEDATATYPEINFO *settings = ApIfGetFileDataTypeInfo(Channel(0x101), 0);
    const QVFILEDATATYPEINFO *report = ApIfGetFileDataTypeInfo(Channel(0x101), 1);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(settings->dwDataTypeID, 40002u);
    EXPECT_STREQ(settings->lpszDataTypeName, "Module setting data");
    // True is -1 in these records, not 1, so the exact value is compared.
    EXPECT_EQ(settings->bBinaryFileType, -1);
    EXPECT_STREQ(settings->lpszBinaryFileExtension, "E10");
    EXPECT_EQ(settings->bOpenEnable, -1);
    EXPECT_EQ(report->dwDataTypeID, 40003u);
    EXPECT_EQ(report->bTextFileType, -1);
    EXPECT_EQ(report->lpszBinaryFileExtension, nullptr);
    EXPECT_STREQ(report->lpszCSVFileExtension, "csv");
    EXPECT_EQ(report->bOpenEnable, 0);
    // There are two data types, so index 2 is the first one past the end; a negative index is
    // answered the same way.
    EXPECT_EQ(ApIfGetFileDataTypeInfo(Channel(0x101), 2), nullptr);
    EXPECT_EQ(ApIfGetFileDataTypeInfo(Channel(0x101), -1), nullptr);
    AppInstance->SetDefaultFileExtension("");
    EXPECT_STREQ(ApIfGetFileDataTypeInfo(Channel(0x101), 0)->lpszBinaryFileExtension, "dat");

    const QVWINDOWINFO *window = ApIfGetWindowInfo(Channel(0x102));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->hWindow, Form(1).Handle());
    EXPECT_EQ(window->lWindowSize, 1u);
    EXPECT_STREQ(window->lpszTitle, "100GbE");
    EXPECT_EQ(ApIfGetWindowInfo(Channel(0x999)), nullptr);

    EXPECT_EQ(ApIfCreate(0), 0);
    EXPECT_EQ(ApIfExit(), 0);
    EXPECT_EQ(AppInstance, nullptr);
    // With the application gone, the entry points answer 5 or null instead of using the object.
    // TearDown sees the null pointer and does not exit again.
    EXPECT_EQ(ApIfExit(), 5);
    EXPECT_EQ(ApIfCreate(0), 5);
    EXPECT_EQ(ApIfApplicationInfo(), nullptr);
}

TEST_F(ApIf, FunctionCodes)
{
    // usable and enabled are what the two query entries answer, -1 for yes and 0 for no. The
    // queries do not gate the call: 30049 and 30021 are neither usable nor enabled here, yet their
    // functions are handed to the window and the call answers 0.
    struct Case {
        uint32_t code;
        int32_t usable;
        int32_t enabled;
        const char *ran; // "" when no function runs
    };
    // The window allows counter and stream and enables the counter only;
    // the counter runs.
    const Case cases[] = {
        {30013, -1, -1, "0/0"}, {30010, -1, 0, "1/1"}, {30049, 0, 0, "2/2"}, {30021, 0, 0, "3/1"},
        {30008, -1, -1, ""},    {30015, -1, -1, ""},   {30017, -1, -1, ""},  {30022, 0, 0, ""},
    };
    Form(0).MeasControl().SetAllowedFunctions(
        framework::TMeasFunctions{framework::mfCounter, framework::mfStream});
    // Comes after the allowed set and takes only the stream out of the enabled ones. That is why
    // 30010 is usable (-1) but not enabled (0).
    Form(0).MeasControl().Enable(framework::mfStream, false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        Form(0).functions.clear();
        EXPECT_EQ(ApIfIsUsableFunction(Channel(0x101), c.code), c.usable);
        EXPECT_EQ(ApIfIsEnableFunction(Channel(0x101), c.code), c.enabled);
        // 30022 is refused with 2, the same answer an unknown channel gets below; the other codes
        // answer 0 even where no function is recorded.
        EXPECT_EQ(ApIfUseFunction(Channel(0x101), c.code, nullptr, 0), c.code == 30022 ? 2 : 0);
        EXPECT_EQ(Form(0).functions, *c.ran ? std::vector<std::string>{c.ran} : std::vector<std::string>{});
    }
    EXPECT_EQ(ApIfUseFunction(Channel(0x999), 30013, nullptr, 0), 2);

    // From another thread: posted with a copy of the parameter block, in order.
    auto post = std::async(std::launch::async, [] {
        // The first four bytes are the value and the next two the extra, low byte first: 7 and 3
        // here, recorded as "7,3".
        unsigned char first[6] = {7, 0, 0, 0, 3, 0};
        unsigned char second[6] = {9, 0, 0, 0, 4, 0};
        const int32_t a = ApIfUseFunction(Channel(0x101), 30009, first, 0);
        std::memset(first, 0xEE, sizeof first); // the caller's block is not read later
        const int32_t b = ApIfUseFunction(Channel(0x101), 30020, second, 0);
        const int32_t c = ApIfUseFunction(Channel(0x101), 30014, nullptr, 0);
        return a == 0 && b == 0 && c == 0;
    });
    // Posted calls run only in PumpPending on this thread, so the list can be cleared while the
    // other thread is still posting.
    Form(0).functions.clear();
    // get() is called without serving the queue. If ApIfUseFunction waited for the window, it
    // could not finish in time and this would not come back with success.
    EXPECT_TRUE(post.get()) << "answered without waiting";
    EXPECT_TRUE(Form(0).functions.empty());
    port::PumpPending();
    // The first entry shows 7, not the 0xEE bytes written over the block after the call, which
    // proves the copy. The call without a block has no numbers behind it.
    EXPECT_EQ(Form(0).functions, (std::vector<std::string>{"1/0 7,3", "3/0 9,4", "0/1"}));
}

TEST_F(ApIf, FunctionFailingOnTheOwnThreadAnswersOneAndIsLogged)
{
    const fs::path dir = program / "apif-log";
    fs::remove_all(dir);
    fs::create_directories(dir);
    CQvLog *log = CQvLog::GetInstance();
    // The log is one object for the whole process, so it is closed before it is pointed at the
    // test's folder and opened again. At the end the output type goes back to 0, so that later
    // tests do not write into a removed folder.
    log->Close();
    log->SetOutputDir((dir.string() + "/").c_str());
    log->SetOutputType(CQvLog::OUTPUT_EXCEPTION);
    log->Open();
    Form(0).MeasControl().SetAllowedFunctions(framework::TMeasFunctions{framework::mfCounter});
    Form(0).throwIn = "init";
    // 30008 leads to InitSettings and not to ExecuteFunction, so it is the "init" hook that makes
    // it fail.
    EXPECT_EQ(ApIfUseFunction(Channel(0x101), 30008, nullptr, 1), 1);
    Form(0).throwIn = "function";
    EXPECT_EQ(ApIfUseFunction(Channel(0x101), 30013, nullptr, 0), 1);
    Form(0).throwIn.clear();
    // The same code works once the hook is cleared: a failure leaves nothing behind that blocks
    // the next call.
    EXPECT_EQ(ApIfUseFunction(Channel(0x101), 30008, nullptr, 1), 0);
    // Closed before the folder is read, so the log is no longer being written while its lines are
    // compared.
    log->Close();
    log->SetOutputType(0);
    std::string text;
    for (const auto &entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path());
        std::stringstream s;
        s << in.rdbuf();
        text += s.str();
    }
    // One line for each failure, in order, and none for the call that worked.
    std::vector<std::string> reasons;
    std::istringstream lines(text);
    // Keeps what follows the first "] " of each line and so drops the leading part, which changes
    // from run to run. Lines without brackets are skipped.
    for (std::string line; std::getline(lines, line);)
        if (auto at = line.find("] "); line.find("[") != std::string::npos && at != std::string::npos)
            reasons.push_back(line.substr(at + 2));
    EXPECT_EQ(reasons, (std::vector<std::string>{
                           "0 \"ApIfUseFunction 30008 failed: Error on sending data (code=1304)\"",
                           "0 \"ApIfUseFunction 30013 failed: function failed\"",
                       }))
        << text;
    fs::remove_all(dir);
}

TEST_F(ApIf, RemoteReplyIsCutToTheCallersCapacity)
{
    // A reply needs room for its zero inside the capacity to count as whole: 10 characters fit in
    // 11 but answer -310 in 10, although all ten arrive. The command's own error wins over the
    // cut: "REFUSED" keeps -221 with a reply cut to 4.
    struct Case {
        const char *command;
        int32_t capacity;
        int32_t result;
        int32_t length;
    };
    // "ABCDE done" has 10 characters.
    const Case cases[] = {
        {"ABCDE", 10, -310, 10}, {"ABCDE", 11, 0, 10},   {"ABCDE", 4, -310, 4},
        {"REFUSED", 4, -221, 4}, {"THROW", 20, -310, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.capacity));
        // The same command goes once directly and once through the window's queue, and both ways
        // must give the same code, length and text.
        const Reply own = Remote(Channel(0x101), c.command, c.capacity);
        auto other =
            std::async(std::launch::async, [&] { return Remote(Channel(0x101), c.command, c.capacity); });
        const Reply handed = Serve(other);
        for (const Reply &r : {own, handed}) {
            EXPECT_EQ(r.result, c.result);
            EXPECT_EQ(r.length, c.length);
            // The expected text is the full reply cut to the expected length, such as "ABCD" out
            // of "ABCDE done" for 4. A command that throws leaves an empty text.
            EXPECT_EQ(r.text,
                      std::string(c.command == std::string("THROW") ? "" : (std::string(c.command) + " done"))
                          .substr(0, static_cast<std::size_t>(c.length)));
        }
    }
    // An unknown channel is served by the first window.
    Form(0).commands.clear();
    EXPECT_EQ(Remote(Channel(0x999), "X", 40).result, 0);
    EXPECT_EQ(Form(0).commands, std::vector<std::string>{"X"});
}

TEST_F(ApIf, HandedOverReplyNeverPassesTheReplyBlock)
{
    // 65,536 characters (the longest reply of a command) and the zero fill
    // the block; one more does not fit and is refused.
    auto fits = std::async(std::launch::async, [] { return Remote(Channel(0x101), "LONG 65536", 70000); });
    const Reply whole = Serve(fits);
    EXPECT_EQ(whole.result, 0);
    // The caller's buffer of 70000 is larger than either reply, so the limit seen in this test is
    // that of the block between the threads and not the caller's.
    EXPECT_EQ(whole.length, 65536);
    EXPECT_EQ(whole.text, std::string(65536, 'x'));
    auto over = std::async(std::launch::async, [] { return Remote(Channel(0x101), "LONG 65537", 70000); });
    const Reply cut = Serve(over);
    // A reply that is one character too long is cut to the 65,536 that fit and flagged with -310,
    // the same answer as for a caller's buffer that is too small.
    EXPECT_EQ(cut.result, -310);
    EXPECT_EQ(cut.length, 65536);
    EXPECT_EQ(cut.text, std::string(65536, 'x'));
}

TEST_F(ApIf, HandedOverCallsEachHaveTheirOwnContext)
{
    // Two calls queued at once: each gets its own answer.
    std::vector<std::future<Reply>> calls;
    for (const char *command : {"FIRST", "SECOND"})
        calls.push_back(
            std::async(std::launch::async, [command] { return Remote(Channel(0x101), command, 64); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // both posted before the window runs
    // Serving the first call may run the second message too; its future is then already complete
    // when it is served. Which thread posted first is not fixed, so only the number of commands is
    // checked, not their order.
    const Reply a = Serve(calls[0]);
    const Reply b = Serve(calls[1]);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.text, "FIRST done");
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.text, "SECOND done");
    EXPECT_EQ(Form(0).commands.size(), 2u);
}

TEST_F(ApIf, LateAnswerOfATimedOutCallReachesNoOne)
{
    // The window's thread does not serve its queue: the call runs out (10 s).
    auto late = std::async(std::launch::async, [] { return Remote(Channel(0x101), "FIRST", 64); });
    // get() blocks the very thread that would have to run the message, so the message stays in the
    // queue until the caller gives up.
    const Reply first = late.get();
    EXPECT_EQ(first.result, -310);
    EXPECT_EQ(first.length, 0);
    EXPECT_EQ(first.text, "");

    Form(0).commands.clear();
    auto next = std::async(std::launch::async, [] { return Remote(Channel(0x101), "SECOND", 64); });
    // Pumping now runs the abandoned "FIRST" message before "SECOND". If the two calls shared a
    // reply block, the late answer could end up in the second caller's buffer.
    const Reply second = Serve(next);
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(second.text, "SECOND done");
    // The late message ran its own command once; the next caller's ran once.
    EXPECT_EQ(Form(0).commands, (std::vector<std::string>{"FIRST", "SECOND"}));
}

TEST_F(ApIf, FileSaveAndOpen)
{
    ScriptedForm &form = Form(0);
    // Nil type: a settings save; the header is the application's.
    EXPECT_EQ(ApIfFileSave(Channel(0x101), reinterpret_cast<void *>(0x5), "C:\\Data\\a.E10", nullptr), 0);
    EXPECT_STREQ(form.lastHeader.FileID, "[Unit]");
    EXPECT_STREQ(form.lastHeader.CompanyName, "Velmora");
    EXPECT_STREQ(form.lastHeader.ModelName, "Orvelin");
    EXPECT_STREQ(form.lastHeader.Version, "3.02");
    uint32_t report = 40003;
    auto *reportType = reinterpret_cast<QVFILEDATATYPEINFO *>(&report); // only its first field is read
    // For a report the file handle decides what is written: without one the window is asked for a
    // report script under the given path, with one it writes CSV into the file.
    EXPECT_EQ(ApIfFileSave(Channel(0x101), nullptr, "r.csv", reportType), 0);
    EXPECT_EQ(ApIfFileSave(Channel(0x101), reinterpret_cast<void *>(0x5), "r.csv", reportType), 0);
    EXPECT_EQ(ApIfFileOpen(Channel(0x101), reinterpret_cast<void *>(0x5), "r.csv", reportType), 202)
        << "reports are not read";
    EXPECT_EQ(ApIfFileOpen(Channel(0x101), reinterpret_cast<void *>(0x5), "a.E10", nullptr), 0);
    // Unlike a remote command, a file call for an unknown channel is not passed to the first
    // window but fails with 202.
    EXPECT_EQ(ApIfFileSave(Channel(0x999), reinterpret_cast<void *>(0x5), "a.E10", nullptr), 202);
    // A null type reaches the window as 40000. The refused open and the save for the unknown
    // channel are absent, so neither got as far as a window.
    EXPECT_EQ(form.saved, (std::vector<std::string>{"settings 40000 ALL_CND BIN", "script r.csv Report",
                                                    "csv Report csv", "load 40000"}));
    EXPECT_TRUE(g_boxes.empty());

    // Failures are shown in the application's box and answered 202.
    form.fail = 1;
    EXPECT_EQ(ApIfFileSave(Channel(0x101), reinterpret_cast<void *>(0x5), "C:\\Data\\a.E10", nullptr), 202);
    form.fail = 2;
    EXPECT_EQ(ApIfFileSave(Channel(0x101), reinterpret_cast<void *>(0x5), "C:\\Data\\a.E10", nullptr), 202);
    // Asserted, not expected, because the lines below index the list.
    ASSERT_EQ(g_boxes.size(), 2u);
    // The path is reduced to its last part: "C:\Data\a.E10" becomes "a.E10" in front of the
    // message.
    EXPECT_EQ(g_boxes[0].text, "a.E10: Bad checksum");
    EXPECT_EQ(g_boxes[0].caption, "100GbE");
    EXPECT_EQ(g_boxes[0].style, 48u);
    EXPECT_EQ(g_boxes[0].owner, form.Handle());
    EXPECT_EQ(g_boxes[1].text, "Value out of range");

    // From another thread: handed to the window and waited for.
    form.fail = 0;
    auto saved = std::async(std::launch::async, [] {
        return ApIfFileSave(Channel(0x101), reinterpret_cast<void *>(0x5), "b.E10", nullptr);
    });
    EXPECT_EQ(Serve(saved), 0);
    auto unknown = std::async(std::launch::async, [] {
        return ApIfFileOpen(Channel(0x999), reinterpret_cast<void *>(0x5), "b.E10", nullptr);
    });
    EXPECT_EQ(Serve(unknown), 202) << "the first window serves it, the channel lookup fails";
    EXPECT_EQ(form.saved.back(), "settings 40000 ALL_CND BIN");
}

// Every kind of entry with a body that throws, on the plug-in's thread and
// handed over: the entry answers its failure, the message is shown once in
// the channel's box (a function called on the plug-in's thread answers its
// code only), and the window serves the next call.
TEST_F(ApIf, AFailingEntryIsReportedAndTheChannelGoesOn)
{
    struct Case {
        const char *throwIn;
        bool handedOver;
        std::function<intptr_t()> call;
        intptr_t result;
        const char *message; // the box shown; none where the code is the whole answer
    };
    // Builds the call for one code. The code is captured by value because the returned function
    // runs after this lambda has ended.
    const auto useFunction = [](uint32_t code) {
        return [code]() -> intptr_t { return ApIfUseFunction(Channel(0x101), code, nullptr, 0); };
    };
    // Fails through the command text itself, so its rows leave throwIn empty.
    const auto remote = []() -> intptr_t { return Remote(Channel(0x101), "THROW", 64).result; };
    // A function call from another thread is only posted, so it answers 0 before the body fails,
    // and the box is the only sign of the failure. Remote commands are waited for and answer -310
    // on both ways, with a box each time.
    const Case cases[] = {
        {"init", false, useFunction(30008), 1, nullptr},
        {"init", true, useFunction(30008), 0, "Error on sending data (code=1304)"},
        {"function", false, useFunction(30013), 1, nullptr},
        {"function", true, useFunction(30013), 0, "function failed"},
        {"", false, remote, -310, "handler failed"},
        {"", true, remote, -310, "handler failed"},
        {"startup", true,
         [] {
             ApIfNotifyStartupFinished(Channel(0x101));
             // The notice returns nothing, so the row supplies a fixed 0 and the box alone tells
             // whether the failure was caught.
             return intptr_t{0};
         },
         0, "Unknown error"},
        {"info", false, [] { return reinterpret_cast<intptr_t>(ApIfGetWindowInfo(Channel(0x101))); }, 0,
         "info failed"},
        {"tick", true,
         [] { return intptr_t{port::PostMessage(Form0Handle(), port::WM_TIMER, 1, 0) ? 0 : 1}; }, 0,
         "tick failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.throwIn) + (c.handedOver ? " handed over" : " own thread"));
        g_boxes.clear();
        Form(0).throwIn = c.throwIn;
        intptr_t result = 0;
        if (c.handedOver) {
            auto other = std::async(std::launch::async, c.call);
            // For a posted call this only waits until the message is in the queue, so the body may
            // not have run yet when it returns.
            result = Serve(other);
            port::PumpPending(); // the posted call runs
        } else {
            result = c.call();
        }
        EXPECT_EQ(result, c.result);
        const std::size_t shown = c.message != nullptr ? 1 : 0;
        ASSERT_EQ(g_boxes.size(), shown);
        if (shown != 0) {
            EXPECT_EQ(g_boxes[0].text, c.message);
            EXPECT_EQ(g_boxes[0].caption, "100GbE");
            EXPECT_EQ(g_boxes[0].style, 48u);
            EXPECT_EQ(g_boxes[0].owner, Form(0).Handle());
        }

        // With the hook cleared, the same window must answer a normal command from another thread,
        // and the unchanged box count shows that the old failure is not reported again.
        Form(0).throwIn.clear();
        auto next = std::async(std::launch::async, [] { return Remote(Channel(0x101), "NEXT", 64); });
        const Reply after = Serve(next);
        EXPECT_EQ(after.result, 0);
        EXPECT_EQ(after.text, "NEXT done");
        EXPECT_EQ(g_boxes.size(), shown);
    }
}

// A tick fails every 500 ms while its fault lasts: reported once, and again
// only after a tick that ran through or with another message.
TEST_F(ApIf, ATickThatKeepsFailingIsReportedOnce)
{
    // Posts a timer message to the first window and runs it at once, so no real time has to pass.
    // A failed ASSERT leaves only this lambda, not the test.
    const auto tick = [] {
        ASSERT_TRUE(port::PostMessage(Form0Handle(), port::WM_TIMER, 1, 0));
        port::PumpPending();
    };
    Form(0).throwIn = "tick";
    tick();
    tick();
    Form(0).tickFailure = "another failure";
    tick();
    // The tick that now runs through resets the memory of the last message. That is why the last
    // tick is reported although its text equals the one reported before.
    Form(0).throwIn.clear();
    tick();
    Form(0).throwIn = "tick";
    tick();
    std::vector<std::string> texts;
    for (const Box &b : g_boxes)
        texts.push_back(b.text);
    // Five ticks give three boxes: the second repeats the first one's message and the fourth
    // succeeds.
    EXPECT_EQ(texts, (std::vector<std::string>{"tick failed", "another failure", "another failure"}));
}

TEST_F(ApIf, QuestionsOfferYesNoOrOkCancel)
{
    // The text picks the kind of question: one that ends in a question mark gets style 36, where 6
    // means yes, and the others get style 33, where 1 means yes. The answers 7 and 2 are the
    // matching refusals.
    struct Case {
        const char *text;
        int32_t answer;
        uint32_t style;
        bool yes;
    };
    const Case cases[] = {
        {"Overwrite the file?", 6, 36, true},
        {"Overwrite the file?", 7, 36, false},
        {"The file is replaced.", 1, 33, true},
        {"The file is replaced.", 2, 33, false},
        {"", 1, 33, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        g_boxes.clear();
        g_boxAnswer = c.answer;
        // The second channel's form is passed so that the owner check below can tell it from the
        // first one.
        EXPECT_EQ(AppInstance->ShowQuestion(&Form(1), c.text), c.yes);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].style, c.style);
        EXPECT_EQ(g_boxes[0].caption, "100GbE");
        EXPECT_EQ(g_boxes[0].owner, Form(1).Handle());
    }
}

TEST_F(ApIf, ChannelsAndActiveForm)
{
    EXPECT_EQ(AppInstance->ChannelCount(), 2);
    EXPECT_EQ(AppInstance->FindChannel(Channel(0x102)), &Form(1));
    EXPECT_EQ(AppInstance->FindChannel(Channel(0x103)), nullptr);
    EXPECT_EQ(AppInstance->GetChannel(2), nullptr);
    // Channels without a window class have no window; the title is theirs.
    EXPECT_EQ(Form(0).View(), nullptr);
    EXPECT_EQ(Form(0).Title(), "100GbE");
    // The first active channel in binding order is the answer, so switching channels off one by
    // one moves it along until none is left.
    EXPECT_EQ(AppInstance->FindActiveChannel(), &Form(0));
    AppInstance->GetChannel(0)->SetActive(false);
    EXPECT_EQ(AppInstance->FindActiveChannel(), &Form(1));
    AppInstance->GetChannel(1)->SetActive(false);
    EXPECT_EQ(AppInstance->FindActiveChannel(), nullptr);

    // Every start-up notice reaches every window.
    AppInstance->OnStartupFinished();
    // The notice is posted, not carried out on the spot: the windows become initialised only when
    // the queue is pumped.
    EXPECT_FALSE(Form(0).Initialized());
    port::PumpPending();
    EXPECT_TRUE(Form(0).Initialized());
    EXPECT_TRUE(Form(1).Initialized());
}

// NoEndianConvert in [Communication] of SysFile\Orvelin.ini decides the byte
// order of module data.
TEST(AppBase, NeedSwapFollowsTheSettings)
{
    const fs::path ini = fs::path(port::programDir()) / "SysFile" / "Orvelin.ini";
    fs::create_directories(ini.parent_path());
    struct Case {
        const char *content; // nullptr: no file
        bool needSwap;
    };
    // Only a value of 1 in the right section turns swapping off. A missing file, a missing key,
    // text that is no number and the same key in another section all leave it on.
    const Case cases[] = {
        {nullptr, true},
        {"[Communication]\nSendTimeout=1000\n", true},
        {"[Communication]\nNoEndianConvert=0\n", true},
        {"[Communication]\nNoEndianConvert=abc\n", true},
        {"[Communication]\nNoEndianConvert=1\n", false},
        {"[Other]\nNoEndianConvert=1\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content != nullptr ? c.content : "no file");
        fs::remove(ini);
        if (c.content != nullptr)
            std::ofstream(ini) << c.content;
        // Starts from the opposite value, so the check passes only if the constructor really sets
        // the order, not because the last case happened to leave it right.
        framework::SetNeedSwap(!c.needSwap);
        // Built anew for each case, after the file is in place, because the settings are taken in
        // during construction.
        TAppBase app(0x500, "40GbE", 4);
        EXPECT_EQ(app.NeedSwap, c.needSwap);
        EXPECT_EQ(framework::NeedSwap(), c.needSwap);
    }
    fs::remove(ini);
    // The byte order is shared by the whole process, so it goes back to the value without a
    // settings file before other tests run.
    framework::SetNeedSwap(true);
}

TEST(AppBase, TitleKeepsThirtyOneCharacters)
{
    TAppBase app(0x500, std::string(40, 'T'), 4);
    // 40 characters go in and the first 31 are kept; the excess is dropped without an error.
    EXPECT_EQ(std::string(app.Title), std::string(31, 'T'));
    EXPECT_EQ(app.GetAppInfo()->dwApplicationID, 4u);
}

// A backup is a settings save of the channel into SysFile\Backup.<ext>; a
// file the manager does not open fails it quietly.
TEST_F(ApIf, BackupSavesTheChannelsSettings)
{
    const std::string path = framework::ProgramFolder() + "SysFile\\Backup.E10";
    // 0 lets the file channel open the file, 5 makes it refuse.
    for (int32_t begin : {0, 5}) {
        SCOPED_TRACE(begin);
        g_beginResult = begin;
        g_fileCalls.clear();
        Form(1).saved.clear();
        // A system error makes a backup by itself, so together with the explicit DoBackup each
        // list below holds everything twice.
        AppInstance->NotifySystemError(Channel(0x102));
        EXPECT_EQ(AppInstance->DoBackup(Channel(0x102)), begin == 0);
        if (begin == 0) {
            EXPECT_EQ(g_fileCalls,
                      (std::vector<std::string>{"begin " + path, "end", "begin " + path, "end"}));
            // The window gets 40002, the type id listed for setting data, whereas a file save
            // without a type passes 40000.
            EXPECT_EQ(Form(1).saved, (std::vector<std::string>(2, "settings 40002 ALL_CND BIN")));
        } else {
            // A refused open is not followed by an "end", since there is no handle to close, and
            // the window is not asked to save.
            EXPECT_EQ(g_fileCalls, (std::vector<std::string>{"begin " + path, "begin " + path}));
            EXPECT_TRUE(Form(1).saved.empty());
        }
    }
    EXPECT_TRUE(g_boxes.empty());
    g_beginResult = 0;
}

// The installer version is the fourth field of the model's ALLVERSION row,
// wherever that row stands; empty without one or without the file. Ver.txt
// has CR LF line ends.
TEST(AppBase, InstallerVersionFromVerTxt)
{
    const fs::path ver = fs::path(port::programDir()) / "Ver.txt";
    struct Case {
        const char *content; // nullptr: no file
        const char *version;
    };
    // The second case has two matching rows, the first in lower case: 4.11 and not 9 shows that
    // case is ignored and the first match counts. The third shows that neither another kind of row
    // nor another model's row is taken.
    const Case cases[] = {
        {"Orvelin,ALLVERSION,x,4.10\r\n", "4.10"},
        {"MU100G,INFO,Teskar.dll,100GbE\r\norvelin,allversion,x,4.11,extra\r\nOrvelin,ALLVERSION,x,9\r\n",
         "4.11"},
        {"Orvelin,INFO,x,1\r\nOther,ALLVERSION,x,2\r\n", ""},
        {"", ""},
        {nullptr, ""},
    };
    // One object serves all cases, so the version has to be read from the file on each call and
    // not kept from the first.
    TAppBase app(0x500, "40GbE", 4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content != nullptr ? c.content : "no file");
        fs::remove(ver);
        if (c.content != nullptr)
            std::ofstream(ver) << c.content;
        EXPECT_EQ(app.InstallerVersion(), c.version);
    }
    fs::remove(ver);
}

TEST(AppBase, ReportHeadIsTwoCsvLines)
{
    TAppBase app(0x500, "40GbE", 4);
    framework::APP_SAVE_FILE_HEADER header;
    // Fills in the fields that are the same for each file, such as the id and version. The type
    // and format differ by file and are set after it.
    app.PrepareSaveFileHeader(header);
    std::strcpy(header.FileType, "Report");
    std::strcpy(header.FileFormat, "csv");
    framework::TMemoryStream stream;
    framework::TCsvWriter csv(stream);
    app.WriteSaveFileHeader(csv, header);
    // The file id stands alone on the first line. The second holds company, model, type, format
    // and version, in that order, and both end in CR LF.
    EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()),
              "[Unit]\r\nVelmora,Orvelin,Report,csv,3.02\r\n");
}

} // namespace
