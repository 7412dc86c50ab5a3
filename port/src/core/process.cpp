/*
 * Starts child processes and follows them until they are reaped, and also finds, signals and ends
 * processes known only by name or pid. A Process handle learns its child's fate through
 * reapLocked, which collects the exit status once under mutex_ and keeps it, so waiting, asking
 * and killing agree on one answer. A child can also send back a 32-bit number: start makes a pipe
 * and names its descriptor in the environment, setProcessResult writes to it in the child, and
 * result reads it after the end. The functions on bare pids cannot wait for strangers, so they use
 * signals and /proc.
 */
#include "port/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace port
{

namespace
{

using Clock = std::chrono::steady_clock;

// The variable that names the result descriptor in a child; a child's own
// children never inherit it.
constexpr const char *kResultVariable = "ORVELIN_RESULT_FD";
// The descriptor number the result pipe has in the child.
constexpr int kChildResultFd = 3;

// Setting bit 0x20 turns an ASCII capital into its small letter, so ".EXE" matches too. A name
// that is only ".exe" also matches and is empty once the suffix is cut.
bool endsWithExe(std::string_view s)
{
    if (s.size() < 4)
        return false;
    std::string_view tail = s.substr(s.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' && (tail[3] | 0x20) == 'e';
}

bool pathExists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A folder can pass the X_OK test as well, hence the test for a regular file before it.
bool isExecutableFile(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A path as given, or without its ".exe" when only that exists.
std::string withoutMissingExe(const std::string &path)
{
    // With only /opt/tool on disk, "/opt/tool.exe" becomes "/opt/tool"; when neither exists the
    // path comes back unchanged.
    if (endsWithExe(path) && !pathExists(path)) {
        std::string bare = path.substr(0, path.size() - 4);
        if (pathExists(bare))
            return bare;
    }
    return path;
}

// The program to hand to posix_spawn: paths as they are, bare names from PATH
// (an empty PATH element is the current folder, as for execvp).
std::string resolveProgram(const std::string &program)
{
    if (program.find('/') != std::string::npos)
        return withoutMissingExe(program);
    const char *envPath = ::getenv("PATH");
    std::string_view path = envPath != nullptr ? envPath : "/usr/local/bin:/usr/bin:/bin";
    // The full name is tried in all PATH folders before the shorter one is tried in any, so a
    // "tool.exe" late in PATH wins over a "tool" early in it.
    std::vector<std::string> names{program};
    if (endsWithExe(program))
        names.push_back(program.substr(0, program.size() - 4));
    for (const std::string &name : names) {
        std::size_t start = 0;
        for (;;) {
            // For "/bin::/opt" the elements are "/bin", an empty one that becomes ".", and "/opt";
            // the last has no colon after it, so end is npos and the loop stops there.
            std::size_t end = path.find(':', start);
            std::string_view dir =
                path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + name;
            if (isExecutableFile(candidate))
                return candidate;
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
    return program; // not found: posix_spawn reports it
}

// Joins this process's variables, the caller's and the result variable. An inherited entry that
// the caller replaces is left out, because with two entries of one name it would be up to the
// child's lookup which one counts.
std::vector<std::string> childEnvironment(const ProcessStart &what)
{
    std::vector<std::string> env;
    for (char **e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view entry(*e);
        std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = std::any_of(what.environment.begin(), what.environment.end(),
                                    [&](const auto &kv) { return kv.first == name; });
        if (!replaced && name != kResultVariable)
            env.emplace_back(entry);
    }
    // The caller cannot set the result variable either, so it appears only when start has really
    // made a pipe.
    for (const auto &[name, value] : what.environment)
        if (name != kResultVariable)
            env.push_back(name + "=" + value);
    if (what.wantResult)
        env.push_back(std::string(kResultVariable) + "=" + std::to_string(kChildResultFd));
    return env;
}

// The array points into the strings themselves: they must stay alive and unchanged until
// posix_spawn returns. The null pointer at the end marks the end of the list.
std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> p;
    p.reserve(strings.size() + 1);
    for (std::string &s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Gives a descriptor that becomes readable when the process ends, so that wait can sleep in poll;
// with -1, wait falls back to short sleeps.
int openPidfd(int pid)
{
#ifdef SYS_pidfd_open
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0)
        return static_cast<int>(fd); // close-on-exec already
#endif
    (void)pid;
    return -1;
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass through
// untouched.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Lower case, without a trailing ".exe".
std::string comparable(std::string_view name)
{
    if (endsWithExe(name))
        name.remove_suffix(4);
    return lower(name);
}

std::string readFirstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The state letter of /proc/<pid>/stat ('R', 'S', 'Z', ...), 0 when gone.
char processState(int pid)
{
    std::string stat = readFirstLine("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may itself contain ')' and spaces, so the search runs from
    // the right: in "42 (a) b) S 1" the last ')' is at 8 and the state letter at 10.
    std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size())
        return 0;
    return stat[paren + 2];
}

// A zombie counts as ended although kill still succeeds for it until its parent reaps it. Errors
// other than ESRCH, such as EPERM, do not mean that the process is gone, so /proc decides then.
bool hasEnded(int pid)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    char state = processState(pid);
    return state == 0 || state == 'Z' || state == 'X';
}

// The kernel keeps at most 15 bytes of a command name.
constexpr std::size_t kCommLength = 15;

} // namespace

// Resolves the program as start does but spawns nothing, and returns 0 or an errno value. It holds
// for this moment only, and a bad working folder shows only in start.
int programStartError(std::string_view program)
{
    if (program.empty())
        return ENOENT;
    const std::string path = resolveProgram(std::string(program));
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    // posix_spawn refuses a folder or a file without the right to run it with EACCES.
    if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
        return EACCES;
    return 0;
}

// On failure returns null, with the descriptors opened so far closed and the reason stored in
// those of error and errorNumber that are not null.
std::unique_ptr<Process> Process::start(const ProcessStart &what, std::string *error, int *errorNumber)
{
    auto fail = [&](int err, const std::string &program) -> std::unique_ptr<Process> {
        if (error != nullptr)
            *error = std::string(std::strerror(err)) + ": " + program;
        if (errorNumber != nullptr)
            *errorNumber = err;
        return nullptr;
    };
    if (what.program.empty())
        return fail(ENOENT, what.program);
    std::string program = resolveProgram(what.program);

    // The result pipe, both ends above the child's result number so that the
    // dup2 below always makes a fresh, inherited descriptor.
    int resultRead = -1, resultWrite = -1;
    if (what.wantResult) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return fail(errno, what.program);
        // F_DUPFD_CLOEXEC picks the lowest free number from 10 up, well clear of the child's
        // descriptor 3.
        resultRead = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
        resultWrite = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
        ::close(fds[0]);
        ::close(fds[1]);
        if (resultRead < 0 || resultWrite < 0) {
            // Saved before the closes below, which could overwrite errno.
            const int err = errno;
            if (resultRead >= 0)
                ::close(resultRead);
            if (resultWrite >= 0)
                ::close(resultWrite);
            return fail(err, what.program);
        }
        ::fcntl(resultRead, F_SETFL, O_NONBLOCK);
    }

    // The child sees the resolved path as argv[0], not the name the caller gave.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), what.arguments.begin(), what.arguments.end());
    std::vector<std::string> env = childEnvironment(what);
    std::vector<char *> argvp = pointers(argv);
    std::vector<char *> envp = pointers(env);

    // The child carries out these actions in the order they are added: change folder, put the
    // write end on 3, close everything above. The copy made by dup2 has no close-on-exec flag, so
    // it survives into the new program.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
    if (!what.workingFolder.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, what.workingFolder.c_str());
    // Without a result the closing starts at 3 itself, leaving only standard input, output and
    // error.
    if (what.wantResult) {
        ::posix_spawn_file_actions_adddup2(&actions, resultWrite, kChildResultFd);
        ::posix_spawn_file_actions_addclosefrom_np(&actions, kChildResultFd + 1);
    } else {
        ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    // Blocked and ignored signals would pass through exec to the new program; a child that
    // inherited a blocked SIGTERM would not react to requestClose.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argvp.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
    // The child has its own copy by now. If the parent kept this one, the pipe would never report
    // its end.
    if (resultWrite >= 0)
        ::close(resultWrite);
    // posix_spawn returns the error as its value, not in errno. A failed folder change arrives
    // here too, which is why the message names the folder.
    if (rc != 0) {
        if (resultRead >= 0)
            ::close(resultRead);
        return fail(rc, what.workingFolder.empty() ? program : program + " (in " + what.workingFolder + ")");
    }
    return std::unique_ptr<Process>(new Process(pid, openPidfd(pid), resultRead));
}

// Orphaned descendants now become children of this process instead of init's, so Process::adopt
// can take them; they stay zombies after their end until something here reaps them.
bool becomeChildSubreaper()
{
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

// Makes a handle for a child that start did not create. One that has ended but is not yet reaped
// is accepted, and its exit code can still be read; there is no result pipe.
std::unique_ptr<Process> Process::adopt(int pid)
{
    if (pid <= 0)
        return nullptr;
    // Only a child of ours that has not been reaped: the wait leaves it as it is.
    siginfo_t info{};
    int rc;
    do {
        // WNOHANG makes this succeed at once for a child still running; a pid that is not our
        // child fails with ECHILD.
        rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    if (rc != 0)
        return nullptr;
    return std::unique_ptr<Process>(new Process(pid, openPidfd(pid), -1));
}

// Dropping the handle neither kills the child nor waits for it; one last non-blocking reap tells
// whether a status is still to be collected.
Process::~Process()
{
    bool ended;
    {
        std::lock_guard lock(mutex_);
        ended = reapLocked(false);
    }
    if (pidfd_ >= 0)
        ::close(pidfd_);
    if (resultFd_ >= 0)
        ::close(resultFd_);
    if (!ended) {
        // The child outlives its handle: reap it whenever it ends.
        int pid = pid_;
        // The thread takes a copy of the pid, since the object is gone while it waits. Without it
        // the child would remain a zombie for as long as this process lives.
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
}

// Call with mutex_ held. Returns true once the child is collected, with code_ and signal_ final.
// The test of ended_ must come first: after a reap the kernel may give the pid to another process.
bool Process::reapLocked(bool block)
{
    if (ended_)
        return true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    // Zero comes only with WNOHANG and means that the child is still running.
    if (r == 0)
        return false;
    ended_ = true;
    if (r < 0) {
        // Reaped behind our back (SIGCHLD ignored): the code is lost.
        code_ = -1;
    } else if (WIFEXITED(status)) {
        code_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // Follows the shell's custom: SIGKILL, signal 9, gives 128 + 9 = 137, and signal_ tells
        // this from a child that exited with 137 itself.
        signal_ = WTERMSIG(status);
        code_ = 128 + signal_;
    }
    return true;
}

// A negative timeout waits without limit and 0 checks once. The lock is held for the reap only,
// not while sleeping, so other threads can use the handle meanwhile. The child is looked at before
// the clock, so one that has ended is never reported as a timeout.
ProcessWait Process::wait(int timeoutMs)
{
    const bool forever = timeoutMs < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    int pause = 1;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (reapLocked(false))
                return ProcessWait::Ended;
        }
        int left = -1;
        if (!forever) {
            // Rounded up, so that 0.4 ms left becomes a sleep of 1 ms; rounding down would give 0
            // and end the wait early.
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (ms <= 0)
                return ProcessWait::Timeout;
            left = static_cast<int>(std::min<long long>(ms, 1 << 30));
        }
        if (pidfd_ >= 0) {
            // The outcome of poll does not matter: after an end, a timeout or an interruption the
            // loop checks the child and the clock again.
            pollfd p{pidfd_, POLLIN, 0};
            ::poll(&p, 1, left);
        } else {
            // No process descriptors: poll the child, backing off to 10 ms.
            int step = left < 0 ? pause : std::min(pause, left);
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
            // The sleeps run 1, 2, 4, 8 and then 10 ms, so a short-lived child is noticed soon and
            // a long wait stays cheap.
            pause = std::min(pause * 2, 10);
        }
    }
}

bool Process::running()
{
    std::lock_guard lock(mutex_);
    return !reapLocked(false);
}

// Empty while the child runs; -1 afterwards if its status was lost.
std::optional<int> Process::exitCode()
{
    std::lock_guard lock(mutex_);
    if (!reapLocked(false))
        return std::nullopt;
    return code_;
}

// The reap only brings signal_ up to date; a child that is running or exited by itself leaves it
// at its initial value.
int Process::endSignal()
{
    std::lock_guard lock(mutex_);
    reapLocked(false);
    return signal_;
}

// Call only after the reap: the pipe is read once and then closed, so an early read would throw
// the number away. Later calls stop at the first test.
void Process::readResultLocked()
{
    if (resultFd_ < 0)
        return;
    // The child has ended: what it wrote is in the pipe, nothing more comes
    // (a write end left in a grandchild cannot block the non-blocking read).
    unsigned char bytes[4];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::read(resultFd_, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(resultFd_);
    resultFd_ = -1;
    // A short message leaves result_ as it was. The lowest byte comes first, as setProcessResult
    // sends it: 2C 01 00 00 is 44 + 1 * 256 = 300.
    if (got == sizeof bytes)
        result_ = static_cast<int32_t>(
            static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

std::optional<int32_t> Process::result()
{
    std::lock_guard lock(mutex_);
    if (!reapLocked(false))
        return std::nullopt;
    readResultLocked();
    return result_;
}

// The child's side of the result pipe. It works once per process, because the descriptor is closed
// afterwards and its number may then belong to something else. Returns false if no result was
// asked for or the write fell short.
bool setProcessResult(int32_t value)
{
    static std::mutex once;
    static bool done = false;
    std::lock_guard lock(once);
    if (done)
        return false;
    const char *name = ::getenv(kResultVariable);
    if (name == nullptr || *name == '\0')
        return false;
    char *end = nullptr;
    const long fd = std::strtol(name, &end, 10);
    // The number must fill the whole variable: "3x" stops at the 'x' and is refused.
    if (*end != '\0' || fd < 0 || fd > 1024)
        return false;
    done = true;
    // Unsigned, so that the shifts are well defined for negative values too: -2 is 0xFFFFFFFE and
    // goes out as FE FF FF FF.
    const uint32_t v = static_cast<uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::size_t put = 0;
    while (put < sizeof bytes) {
        ssize_t n = ::write(static_cast<int>(fd), bytes + put, sizeof bytes - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        put += static_cast<std::size_t>(n);
    }
    ::close(static_cast<int>(fd));
    return put == sizeof bytes;
}

// True means only that SIGTERM was sent; the child may take its time or ignore it.
bool Process::requestClose()
{
    // Until it is reaped the child's id cannot be reused, so the signal
    // cannot reach another process.
    std::lock_guard lock(mutex_);
    if (reapLocked(false))
        return false;
    return ::kill(pid_, SIGTERM) == 0;
}

// SIGKILL cannot be caught or ignored, so the blocking reap is normally short, but it holds mutex_
// and other calls on the handle wait for it.
void Process::kill()
{
    std::lock_guard lock(mutex_);
    if (reapLocked(false))
        return;
    ::kill(pid_, SIGKILL);
    reapLocked(true);
}

// True when the child ended by itself or on request within the time, false when it had to be
// killed; it is reaped in both cases. A negative timeout never gets as far as the kill.
bool Process::close(int timeoutMs)
{
    requestClose();
    if (wait(timeoutMs) == ProcessWait::Ended)
        return true;
    kill();
    return false;
}

// Returns the matching pids in ascending order, ignoring ASCII case and a final ".exe" on either
// side. The executable link is tried first and the command name second, as the link cannot be read
// for many processes of other users. Pass a bare file name, since only the part after the last
// slash is compared.
std::vector<int> findProcesses(std::string_view name)
{
    std::vector<int> found;
    const std::string wanted = comparable(name);
    if (wanted.empty())
        return found;
    DIR *proc = ::opendir("/proc");
    if (proc == nullptr)
        return found;
    while (dirent *entry = ::readdir(proc)) {
        const char *d = entry->d_name;
        // Only folders named by digits alone are processes; this skips "self", "meminfo" and the
        // like.
        if (*d < '1' || *d > '9' || std::strspn(d, "0123456789") != std::strlen(d))
            continue;
        const int pid = std::atoi(d);
        const std::string base = std::string("/proc/") + d;
        char state = processState(pid);
        if (state == 0 || state == 'Z' || state == 'X')
            continue;

        char buf[4096];
        ssize_t n = ::readlink((base + "/exe").c_str(), buf, sizeof buf - 1);
        bool exeKnown = n > 0;
        if (exeKnown) {
            std::string_view exe(buf, static_cast<std::size_t>(n));
            // The kernel adds this to the link when the file was removed or replaced while the
            // program runs, as an update does.
            constexpr std::string_view deleted = " (deleted)";
            if (exe.size() > deleted.size() && exe.substr(exe.size() - deleted.size()) == deleted)
                exe.remove_suffix(deleted.size());
            if (comparable(exe.substr(exe.rfind('/') + 1)) == wanted) {
                found.push_back(pid);
                continue;
            }
        }
        // The command name can differ from the executable: a script run through its "#!" line has
        // its own name here, while the link shows the interpreter.
        const std::string comm = lower(readFirstLine(base + "/comm"));
        if (comm.empty())
            continue;
        // A command name that is only the cut form of a longer executable
        // name says nothing more than the executable.
        if (exeKnown && comm.size() == kCommLength) {
            std::string_view exe(buf, static_cast<std::size_t>(n));
            // An executable "longprogramname-helper" has the command name "longprogramname",
            // exactly 15 letters; without this test a search for "longprogramname" would find it.
            std::string exeBase = lower(exe.substr(exe.rfind('/') + 1));
            if (exeBase.size() > kCommLength && exeBase.compare(0, kCommLength, comm) == 0)
                continue;
        }
        if (comparable(comm) == wanted) {
            found.push_back(pid);
            continue;
        }
        // A long name is cut in the command name; without the executable to
        // compare, accept the cut form.
        if (!exeKnown && comm.size() == kCommLength) {
            // The name is compared with its ".exe" still on, because the cut can fall inside it:
            // "fourteenletter.exe" is kept as "fourteenletter.".
            std::string full = lower(name);
            if (full.compare(0, kCommLength, comm) == 0 || (wanted.compare(0, kCommLength, comm) == 0))
                found.push_back(pid);
        }
    }
    ::closedir(proc);
    std::sort(found.begin(), found.end());
    return found;
}

bool isProcessRunning(std::string_view name)
{
    return !findProcesses(name).empty();
}

// Returns 0 for a value outside the enumeration. signalProcess refuses that, since kill with
// signal 0 sends nothing and would look like success.
int processSignalNumber(ProcessSignal signal)
{
    switch (signal) {
    case ProcessSignal::Interrupt:
        return SIGINT;
    case ProcessSignal::Terminate:
        return SIGTERM;
    // SIGSTOP cannot be caught or ignored, so the pause does not depend on the program's consent.
    case ProcessSignal::Pause:
        return SIGSTOP;
    case ProcessSignal::Resume:
        return SIGCONT;
    }
    return 0;
}

bool signalProcess(int pid, ProcessSignal signal)
{
    const int number = processSignalNumber(signal);
    if (pid <= 0 || number == 0)
        return false;
    return ::kill(pid, number) == 0;
}

// Like Process::close, but for a pid that need not be our child, so it polls hasEnded instead of
// waiting. A process already gone counts as closed; a negative timeout waits without limit.
bool closeProcess(int pid, int timeoutMs)
{
    // Never 0 or negative: those would signal whole process groups.
    if (pid <= 0)
        return false;
    if (::kill(pid, SIGTERM) != 0)
        return errno == ESRCH;
    auto waitGone = [pid](int ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
        for (;;) {
            if (hasEnded(pid))
                return true;
            if (ms >= 0 && Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    if (waitGone(timeoutMs))
        return true;
    ::kill(pid, SIGKILL);
    // Gives the kernel up to a second to finish the kill; the answer is false whatever comes of
    // it, because SIGTERM was not enough.
    waitGone(1000);
    return false;
}

int currentProcessId()
{
    return static_cast<int>(::getpid());
}

} // namespace port
