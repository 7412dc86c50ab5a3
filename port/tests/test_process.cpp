/*
 * Runs real child processes and checks how they are started, waited for, signalled, closed,
 * adopted and found by name. The helper program port_child is told by its arguments what to do; it
 * reports through a record file, a ready file, its exit status or a separate 32-bit result. Tests
 * that depend on a child's state wait for its ready file or watch its state in /proc first,
 * because a start returns before the child has carried out its options. Each test works in a
 * temporary folder of its own, which is removed afterwards.
 */
#include "port/process.h"

#include "ChildRecord.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

const std::string kChild = std::string(ORVELIN_BUILD_TEST_DIR) + "/port_child";

class ProcessTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so it needs a writable string, which then holds the
        // folder's real name.
        std::string pattern = (fs::temp_directory_path() / "port_process_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string &name) const { return (dir_ / name).string(); }

    // Fields of a --record file, in the order port_child writes them.
    static std::vector<std::string> readRecord(const std::string &file)
    {
        return child_record::ReadFields(file);
    }

    static bool waitForFile(const std::string &file)
    {
        // 500 rounds of 10 ms, so it gives up after about five seconds.
        for (int i = 0; i < 500; ++i) {
            if (fs::exists(file))
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // A child that runs until it is stopped, with its options in force.
    std::unique_ptr<port::Process> startWaiting(const std::string &program, bool ignoreTerm)
    {
        // The counter gives each child its own ready file. With a shared name, the second child of
        // a test would seem ready because of the file the first one left.
        const std::string ready = path("ready" + std::to_string(readyCount_++));
        // The sleep is long but limited, so a child that a failing test leaves behind still ends
        // after 30 seconds.
        port::ProcessStart s{program, {"--ready", ready, "--sleep", "30000"}, {}, {}};
        if (ignoreTerm)
            s.arguments.push_back("--ignore-term");
        auto p = port::Process::start(s);
        // These are EXPECT because a fatal check cannot be used in a function that returns a
        // value; callers check the pointer themselves. A failed start skips the five-second wait
        // for a file that would never come.
        EXPECT_TRUE(p);
        EXPECT_TRUE(p && waitForFile(ready));
        return p;
    }

    // Gives the state letter of a process, or 0 once it has no entry in /proc. The line reads "pid
    // (name) state ...", and the name may itself hold blanks and brackets, so the last ")" is the
    // one to count from: "12 (a) b) S 1" gives S.
    static char procState(int pid)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(in, stat);
        std::size_t paren = stat.rfind(')');
        return paren == std::string::npos || paren + 2 >= stat.size() ? 0 : stat[paren + 2];
    }

    fs::path dir_;
    int readyCount_ = 0;
};

TEST_F(ProcessTest, ArgumentsReachTheChildUnchangedWithoutAShell)
{
    // Exists afterwards only if a shell ran one of the touch commands or the redirection below.
    const std::string marker = path("shell-ran");
    // Holds blanks, quotes, an empty string, a wildcard, a line break and something that looks
    // like an option: text that a shell or a joined command line would change. The last literal is
    // split because the hex escape would otherwise take the following "e" as a digit.
    const std::vector<std::string> tricky = {
        "plain",
        "with blank",
        "",
        "\"quoted\"",
        "'single'",
        "$(touch " + marker + ")",
        "`touch " + marker + "`",
        "a;b|c&&d > " + marker,
        "*",
        "new\nline",
        "back\\slash",
        "-KILL",
        "Gr\xc3\xb6\xc3\x9f"
        "e",
    };
    const std::string rec = path("record");
    port::ProcessStart s{kChild, {"--record", rec}, {}, {}};
    s.arguments.insert(s.arguments.end(), tricky.begin(), tricky.end());
    std::string error;
    auto p = port::Process::start(s, &error);
    ASSERT_TRUE(p) << error;
    ASSERT_EQ(p->wait(5000), port::ProcessWait::Ended);
    EXPECT_EQ(p->exitCode(), 0);

    std::vector<std::string> f = readRecord(rec);
    // Six fixed fields come first, then the child's arguments starting with --record and its file.
    // The tricky ones therefore begin at index 8.
    ASSERT_EQ(f.size(), 6 + 2 + tricky.size());
    for (std::size_t i = 0; i < tricky.size(); ++i)
        EXPECT_EQ(f[8 + i], tricky[i]) << "argument " << i;
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProcessTest, ChildGetsFolderEnvironmentAndACleanStart)
{
    // What the caller has open, ignores or blocks must not reach the child.
    int leaked = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 0);
    struct sigaction ignore {
    }, oldTerm{};
    // An ignored signal stays ignored across exec, and so does the blocked mask set below. The
    // start has to reset both for the child.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGTERM, &ignore, &oldTerm);
    sigset_t usr1, oldMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, &oldMask);
    ::setenv("ORVELIN_PARENT_VALUE", "inherited", 1);

    const std::string rec = path("record");
    fs::create_directory(path("work"));
    // The caller's descriptor, signal action and mask are put back straight after the start and
    // before the first fatal check. A failing check would otherwise leave SIGTERM ignored for the
    // tests that follow.
    auto p =
        port::Process::start({kChild, {"--record", rec}, path("work"), {{"ORVELIN_CHILD_VALUE", "a b=c"}}});

    ::close(leaked);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->wait(5000), port::ProcessWait::Ended);

    std::vector<std::string> f = readRecord(rec);
    ASSERT_GE(f.size(), 6u);
    // The record holds the folder as the child sees it, so the expected path is resolved first in
    // case the temporary folder lies behind a link.
    EXPECT_EQ(fs::path(f[0]), fs::canonical(path("work")));
    // The value has a blank and a second "=" in it; only the first "=" of an environment entry
    // separates name from value.
    EXPECT_EQ(f[1], "a b=c");
    EXPECT_EQ(f[2], "inherited");
    EXPECT_EQ(f[3], "0") << "descriptors leaked into the child";
    EXPECT_EQ(f[4], "default");
    EXPECT_EQ(f[5], "0") << "blocked signals leaked into the child";

    // An added variable replaces the caller's value of the same name.
    auto q = port::Process::start({kChild, {"--record", rec}, {}, {{"ORVELIN_PARENT_VALUE", "replaced"}}});
    ASSERT_TRUE(q);
    ASSERT_EQ(q->wait(5000), port::ProcessWait::Ended);
    // Read again only after the second child has ended, since it writes to the same file as the
    // first.
    f = readRecord(rec);
    ASSERT_GE(f.size(), 3u);
    EXPECT_EQ(f[2], "replaced");
    ::unsetenv("ORVELIN_PARENT_VALUE");
}

TEST_F(ProcessTest, ExitCodesComeBack)
{
    struct Case {
        int code;
        int expected;
    };
    // An exit status keeps the low eight bits only, so -1 comes back as 255.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{42, 42}, Case{255, 255}, Case{-1, 255}}) {
        auto p = port::Process::start({kChild, {"--exit", std::to_string(c.code)}, {}, {}});
        ASSERT_TRUE(p);
        ASSERT_EQ(p->wait(5000), port::ProcessWait::Ended);
        EXPECT_EQ(p->exitCode(), c.expected) << "exit " << c.code;
        // 0 means that the child ended by itself and not through a signal.
        EXPECT_EQ(p->endSignal(), 0);
        EXPECT_FALSE(p->running());
    }
}

// The 32-bit result travels whole beside the 8-bit status; without one, or
// without asking for one, there is none; a grandchild sees neither the pipe
// nor its variable.
TEST_F(ProcessTest, ResultComesBackWholeBesideTheExitStatus)
{
    struct Case {
        std::vector<std::string> arguments;
        bool want;
        std::optional<int32_t> result;
        int exit;
    };
    // 0xFFFE0100 has a low byte of zero, so it would look like success if squeezed into an exit
    // status. When a child sets two results, the first one counts.
    const Case cases[] = {
        {{"--result", "0xFFFE0100", "--exit", "0"}, true, static_cast<int32_t>(0xFFFE0100u), 0},
        {{"--result", "-1", "--exit", "255"}, true, -1, 255},
        {{"--result", "123456", "--result", "7"}, true, 123456, 0},
        {{"--exit", "2"}, true, std::nullopt, 2},
        {{"--result", "5"}, false, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        // The child sets its result at once and then stays a while, so that
        // the result is waiting in the pipe while the child still runs.
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--sleep", "500"});
        port::ProcessStart s{kChild, arguments, {}, {}};
        s.wantResult = c.want;
        auto p = port::Process::start(s);
        ASSERT_TRUE(p);
        // The result may already be in the pipe, but it is held back until the child has ended.
        EXPECT_EQ(p->result(), std::nullopt) << "not before the end";
        ASSERT_EQ(p->wait(5000), port::ProcessWait::Ended);
        EXPECT_EQ(p->result(), c.result) << c.arguments[0] << " " << c.arguments[1];
        EXPECT_EQ(p->result(), c.result) << "read once, kept";
        EXPECT_EQ(p->exitCode(), c.exit);
    }

    const std::string record = path("grandchild");
    port::ProcessStart s{kChild, {"--spawn-record", record, "--result", "9"}, {}, {}};
    s.wantResult = true;
    auto p = port::Process::start(s);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->wait(5000), port::ProcessWait::Ended);
    EXPECT_EQ(p->result(), 9);
    const std::vector<std::string> fields = readRecord(record);
    ASSERT_GE(fields.size(), 4u);
    // Field 3 is the count of open descriptors, so the result pipe would show up here if the child
    // had passed it on.
    EXPECT_EQ(fields[3], "0") << "no descriptor above 2 in the grandchild";
}

TEST_F(ProcessTest, WaitTimesOutWhileTheChildRunsThenSeesItsEnd)
{
    // The child lives far longer than the first wait of 30 ms, so that wait times out even on a
    // slow machine.
    auto p = port::Process::start({kChild, {"--sleep", "800", "--exit", "7"}, {}, {}});
    ASSERT_TRUE(p);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(p->wait(30), port::ProcessWait::Timeout);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 30ms);
    EXPECT_TRUE(p->running());
    // No exit code exists yet, and that is different from an exit code of 0.
    EXPECT_FALSE(p->exitCode());
    // A wait of 0 only looks and returns at once.
    EXPECT_EQ(p->wait(0), port::ProcessWait::Timeout);

    // Two threads waiting at once both see the same end.
    port::ProcessWait other = port::ProcessWait::Timeout;
    // The system hands out a child's status only once, so the handle has to share it between both
    // waiters. The other thread's answer is read after join, which is why it needs no lock.
    std::thread t([&] { other = p->wait(port::kWaitForever); });
    EXPECT_EQ(p->wait(port::kWaitForever), port::ProcessWait::Ended);
    t.join();
    EXPECT_EQ(other, port::ProcessWait::Ended);
    EXPECT_EQ(p->exitCode(), 7);
}

TEST_F(ProcessTest, StartFailuresReturnNoHandleAndAReason)
{
    std::ofstream(path("not-executable")) << "#!/bin/sh\nexit 0\n";
    // The file exists but has no execute permission, which is a different failure from a missing
    // file.
    fs::permissions(path("not-executable"), fs::perms::owner_read | fs::perms::owner_write);
    // The error text has to name what was at fault: in the case with a missing working folder that
    // is the folder, not the program.
    struct Case {
        port::ProcessStart start;
        std::string mentions;
    };
    const std::vector<Case> cases = {
        {{path("missing"), {}, {}, {}}, "missing"},
        {{path("missing.exe"), {}, {}, {}}, "missing.exe"},
        {{path("not-executable"), {}, {}, {}}, "not-executable"},
        {{"orvelin-no-such-program", {}, {}, {}}, "orvelin-no-such-program"},
        {{kChild, {}, path("no-such-folder"), {}}, "no-such-folder"},
        {{"", {}, {}, {}}, ""},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_FALSE(port::Process::start(c.start, &error)) << c.start.program;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        // Searching for an empty string succeeds in any text, so for the empty program name this
        // is the check that counts.
        EXPECT_FALSE(error.empty());
    }
}

// The check before a start finds the program the way the start does and
// gives the error number the start gives.
TEST_F(ProcessTest, StartErrorIsKnownBeforeTheStartAndAgreesWithIt)
{
    std::ofstream(path("not-executable")) << "#!/bin/sh\nexit 0\n";
    fs::permissions(path("not-executable"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(path("folder"));
    fs::create_directory(path("folder.exe"));
    struct Case {
        std::string program;
        int error;
    };
    // A folder exists but cannot be run, hence EACCES and not ENOENT. folder.exe is found under
    // its own name, and a path that goes on below a plain file gives ENOTDIR.
    const Case cases[] = {
        {kChild, 0},
        {kChild + ".exe", 0}, // the build's program stands in for X.exe
        {"true", 0},          // found on PATH
        {"true.EXE", 0},
        {path("missing"), ENOENT},
        {path("missing.exe"), ENOENT},
        {"orvelin-no-such-program", ENOENT},
        {"", ENOENT},
        {path("not-executable"), EACCES},
        {path("folder"), EACCES},
        {path("folder.exe"), EACCES},
        {path("not-executable") + "/x", ENOTDIR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(port::programStartError(c.program), c.error);
        // -1 is no error number, so a failed start that left the variable alone would be noticed.
        int started = -1;
        auto p = port::Process::start({c.program, {"--exit", "0"}, {}, {}}, nullptr, &started);
        if (c.error == 0) {
            ASSERT_TRUE(p);
            // Waiting here collects the child before the next case starts.
            EXPECT_EQ(p->wait(5000), port::ProcessWait::Ended);
        } else {
            EXPECT_FALSE(p);
            EXPECT_EQ(started, c.error);
        }
    }
}

TEST_F(ProcessTest, ExeSuffixFallsBackToTheBuiltProgram)
{
    // port_child.exe is not there, so the suffix is dropped in either case and port_child runs;
    // exit code 3 shows that it was the one.
    for (std::string program : {kChild + ".exe", kChild + ".EXE"}) {
        auto p = port::Process::start({program, {"--exit", "3"}, {}, {}});
        ASSERT_TRUE(p) << program;
        ASSERT_EQ(p->wait(5000), port::ProcessWait::Ended);
        EXPECT_EQ(p->exitCode(), 3);
    }
    // A bare name is looked up on PATH, with the same fall-back.
    auto p = port::Process::start({"true.exe", {}, {}, {}});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->wait(5000), port::ProcessWait::Ended);
    EXPECT_EQ(p->exitCode(), 0);
}

TEST_F(ProcessTest, CloseEndsAChildThatIgnoresTheRequest)
{
    // startWaiting returns only when the child is ready. If the request to end came before the
    // child had begun to ignore SIGTERM, it would end politely and the test would prove nothing.
    auto stubborn = startWaiting(kChild, true);
    ASSERT_TRUE(stubborn);
    auto t0 = std::chrono::steady_clock::now();
    // False means that the child did not go within the 200 ms and had to be killed.
    EXPECT_FALSE(stubborn->close(200));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    EXPECT_FALSE(stubborn->running());
    EXPECT_EQ(stubborn->endSignal(), SIGKILL);
    // Death by a signal is reported as 128 plus its number, here 128 + 9 = 137.
    EXPECT_EQ(stubborn->exitCode(), 128 + SIGKILL);

    auto polite = startWaiting(kChild, false);
    ASSERT_TRUE(polite);
    EXPECT_TRUE(polite->close(5000));
    EXPECT_EQ(polite->endSignal(), SIGTERM);
    // Asking an ended process again does nothing.
    EXPECT_FALSE(polite->requestClose());
    // An ended process counts as closed even with no time allowed.
    EXPECT_TRUE(polite->close(0));
}

TEST_F(ProcessTest, NoZombieIsLeftWhenTheHandleGoesFirst)
{
    // Kept outside the block, because the handle is destroyed at its end while the child is still
    // in its 100 ms sleep.
    int pid;
    {
        auto p = port::Process::start({kChild, {"--sleep", "100"}, {}, {}});
        ASSERT_TRUE(p);
        pid = p->pid();
    }
    // Gone for good: neither running nor a zombie.
    char state = 'R';
    // Up to three seconds. An entry that stays at Z would be a child that ended but was never
    // collected.
    for (int i = 0; i < 300 && state != 0; ++i) {
        std::this_thread::sleep_for(10ms);
        state = procState(pid);
    }
    EXPECT_EQ(state, 0) << "process " << pid << " still in the process list";
}

TEST_F(ProcessTest, FindsProcessesByNameWithoutCaseOrExe)
{
    // A copy of the child under a name of its own, so that no other test's
    // children are in the way.
    const std::string name = "BrastovT" + std::to_string(::getpid());
    fs::copy_file(kChild, path(name));
    auto p = startWaiting(path(name), false);
    ASSERT_TRUE(p);

    // Case is ignored and an .exe ending may be added, although the running file has none.
    for (std::string asked :
         {name, name + ".exe", name + ".EXE", "brastovt" + std::to_string(::getpid()) + ".Exe"}) {
        std::vector<int> found = port::findProcesses(asked);
        // Looks for this child's id in the list instead of expecting a list of exactly one.
        EXPECT_NE(std::find(found.begin(), found.end(), p->pid()), found.end()) << asked;
    }
    EXPECT_TRUE(port::isProcessRunning(name + ".exe"));
    // Near misses: one character short, one too many at either end, an incomplete suffix and an
    // empty name. None of them may match.
    for (std::string asked :
         {name.substr(0, name.size() - 1), name + "x", "x" + name, name + ".ex", std::string()}) {
        std::vector<int> found = port::findProcesses(asked);
        EXPECT_EQ(std::find(found.begin(), found.end(), p->pid()), found.end()) << asked;
    }

    EXPECT_TRUE(p->close(5000));
    EXPECT_FALSE(port::isProcessRunning(name));
}

TEST_F(ProcessTest, LongNamesMatchInFullOnly)
{
    // The kernel keeps 15 bytes of the command name; the executable's name
    // decides, so the cut form finds nothing.
    const std::string name = "OrvelinLongChildName" + std::to_string(::getpid());
    // The name has 20 letters before the process id, well past the 15 bytes that the kernel keeps.
    fs::copy_file(kChild, path(name));
    auto p = startWaiting(path(name), false);
    ASSERT_TRUE(p);
    auto has = [&](const std::string &asked) {
        std::vector<int> found = port::findProcesses(asked);
        return std::find(found.begin(), found.end(), p->pid()) != found.end();
    };
    EXPECT_TRUE(has(name));
    EXPECT_TRUE(has(name + ".exe"));
    EXPECT_FALSE(has(name.substr(0, 15)));
    // Otherwise the child would go on sleeping for up to 30 seconds.
    p->kill();
}

TEST_F(ProcessTest, AnEndedButUnreapedChildIsNotRunning)
{
    const std::string name = "ZombieT" + std::to_string(::getpid());
    fs::copy_file(kChild, path(name));
    // Without arguments the child ends at once with exit code 0.
    auto p = port::Process::start({path(name), {}, {}, {}});
    ASSERT_TRUE(p);
    // Nothing has waited for it yet: it stays a zombie until we do.
    char state = 'R';
    for (int i = 0; i < 500 && state != 'Z'; ++i) {
        std::this_thread::sleep_for(10ms);
        // The state comes from /proc and not from the handle, as asking the handle could collect
        // the child and end the very state the test needs.
        state = procState(p->pid());
    }
    ASSERT_EQ(state, 'Z');
    // The process still has an entry in /proc, but an ended program must not count as running.
    EXPECT_FALSE(port::isProcessRunning(name));
    // exitCode collects the child by itself; no wait has to come first.
    EXPECT_EQ(p->exitCode(), 0);
}

TEST_F(ProcessTest, CloseProcessByIdEndsAStubbornProcess)
{
    auto p = startWaiting(kChild, true);
    ASSERT_TRUE(p);
    EXPECT_FALSE(port::closeProcess(p->pid(), 200));
    // Closing by id leaves the handle usable: it still reports the end and the signal that caused
    // it.
    EXPECT_EQ(p->wait(5000), port::ProcessWait::Ended);
    EXPECT_EQ(p->endSignal(), SIGKILL);

    auto q = startWaiting(kChild, false);
    ASSERT_TRUE(q);
    EXPECT_TRUE(port::closeProcess(q->pid(), 5000));
    EXPECT_EQ(q->wait(5000), port::ProcessWait::Ended);
    EXPECT_EQ(q->endSignal(), SIGTERM);

    // Ids that would reach whole process groups (this test's among them) are
    // refused.
    EXPECT_FALSE(port::closeProcess(0, 0));
    EXPECT_FALSE(port::closeProcess(-1, 0));
}

} // namespace

TEST_F(ProcessTest, SignalsEndPauseAndResumeAChild)
{
    // Pairs each portable signal with the system's number, which has to turn up again as the end
    // signal and, plus 128, as the exit code: 130 for SIGINT and 143 for SIGTERM.
    struct Case {
        port::ProcessSignal signal;
        int number;
    };
    for (const Case &c :
         {Case{port::ProcessSignal::Interrupt, SIGINT}, Case{port::ProcessSignal::Terminate, SIGTERM}}) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(port::processSignalNumber(c.signal), c.number);
        auto p = startWaiting(kChild, false);
        ASSERT_TRUE(p);
        EXPECT_TRUE(port::signalProcess(p->pid(), c.signal));
        ASSERT_EQ(p->wait(5000), port::ProcessWait::Ended);
        EXPECT_EQ(p->endSignal(), c.number);
        EXPECT_EQ(p->exitCode(), 128 + c.number);
    }

    // A paused child runs no code: its short sleep does not end while it is
    // paused, and it ends by itself once resumed.
    EXPECT_EQ(port::processSignalNumber(port::ProcessSignal::Pause), SIGSTOP);
    EXPECT_EQ(port::processSignalNumber(port::ProcessSignal::Resume), SIGCONT);
    const std::string ready = path("ready-paused");
    // Started directly and not through startWaiting, because this child has to end by itself soon
    // after it is resumed.
    auto p = port::Process::start({kChild, {"--ready", ready, "--sleep", "300", "--exit", "7"}, {}, {}});
    ASSERT_TRUE(p);
    // A child paused before it was ready might not have begun its sleep.
    ASSERT_TRUE(waitForFile(ready));
    ASSERT_TRUE(port::signalProcess(p->pid(), port::ProcessSignal::Pause));
    char state = 0;
    // The stop takes effect some time after the signal is sent, so the state is polled for up to a
    // second until it shows T, stopped.
    for (int i = 0; i < 200 && state != 'T'; ++i) {
        std::this_thread::sleep_for(5ms);
        state = procState(p->pid());
    }
    EXPECT_EQ(state, 'T');
    // 800 ms is well beyond the child's sleep of 300 ms, so the timeout shows that it is really
    // held. It also shows that wait does not take a stop for an end.
    EXPECT_EQ(p->wait(800), port::ProcessWait::Timeout);
    EXPECT_TRUE(port::signalProcess(p->pid(), port::ProcessSignal::Resume));
    ASSERT_EQ(p->wait(5000), port::ProcessWait::Ended);
    // Having been stopped and continued leaves no trace in how the end is reported.
    EXPECT_EQ(p->endSignal(), 0);
    EXPECT_EQ(p->exitCode(), 7);

    // Ids that would reach whole process groups (this test's among them) are
    // refused.
    EXPECT_FALSE(port::signalProcess(0, port::ProcessSignal::Terminate));
    EXPECT_FALSE(port::signalProcess(-1, port::ProcessSignal::Pause));
}

// An orphan that a child leaves behind comes to a child subreaper, which
// can adopt it by its id and wait for it; ids that are no child of ours
// (none, the system's init, one already reaped) give no handle.
TEST_F(ProcessTest, ChildSubreaperAdoptsTheOrphanAChildLeaves)
{
    // Has to come before the child ends, since an orphan is given its new parent at the moment the
    // old one goes. The setting belongs to the whole process and is not undone here.
    ASSERT_TRUE(port::becomeChildSubreaper());
    const std::string pidFile = path("orphan");
    auto p = port::Process::start({kChild, {"--spawn-orphan", pidFile}, {}, {}});
    ASSERT_TRUE(p);
    // Once the child has ended, the orphan has been handed over to this process and can be
    // adopted.
    ASSERT_EQ(p->wait(5000), port::ProcessWait::Ended);
    // Stays 0 if the file cannot be read, which the check below then catches.
    int orphan = 0;
    std::ifstream(pidFile) >> orphan;
    ASSERT_GT(orphan, 0);

    auto adopted = port::Process::adopt(orphan);
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->pid(), orphan);
    ASSERT_EQ(adopted->wait(5000), port::ProcessWait::Ended);
    EXPECT_EQ(adopted->exitCode(), 7);
    // An adopted process was not started with a result pipe by this handle, so it has an exit code
    // but no result.
    EXPECT_EQ(adopted->result(), std::nullopt);

    EXPECT_FALSE(port::Process::adopt(orphan)) << "already reaped";
    EXPECT_FALSE(port::Process::adopt(0));
    EXPECT_FALSE(port::Process::adopt(-5));
    EXPECT_FALSE(port::Process::adopt(1)) << "not our child";
}
