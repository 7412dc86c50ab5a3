// The file object, the plug-ins' file channel, the file names, the dialog
// locations and the file sub-manager's commands.
#include "CQvFlFile.h"
#include "CQvFlFileMng.h"
#include "FakeFileHost.h"
#include "QvEvents.h"
#include "QvFlDialogs.h"

#include "port/msgbox.h"
#include "port/paths.h"
#include "port/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using filetest::Box;
using filetest::Channel;
using filetest::FakeFileHost;

namespace
{

// Reads in binary mode and past the file manager, so tests compare the bytes on disk and not what
// the code under test reports.
std::string ReadAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of the test's own in the program folder; the manager's boxes go
// to the fake host.
class Files : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The folder carries the test's name, so tests of this fixture do not find each other's
        // files.
        dir = fs::path(port::programDir()) / "work" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        files.SetHost(&host);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string &name) const { return (dir / name).string(); }

    fs::path dir;
    FakeFileHost host;
    CQvFlFileMng files;
};

// --- file object ---------------------------------------------------------------

TEST(FileCodes, CausesMapToTheFileCodes)
{
    // The known causes here map to the cause plus 201, for example 11 to 212 and 14 to 215. Cause
    // 0 stays 0, and the causes outside the table, such as 15, -1 and 1000, fall back to 2.
    const std::pair<int, int32_t> cases[] = {{0, 0},    {1, 202},  {2, 203}, {11, 212}, {12, 213},
                                             {13, 214}, {14, 215}, {15, 2},  {-1, 2},   {1000, 2}};
    for (const auto &[cause, code] : cases)
        EXPECT_EQ(CQvFlFile::ErrorCodeFromException(cause), code) << cause;
}

TEST_F(Files, WriteEmptiesTheFileAndReadGivesItBack)
{
    const std::string path = Path("data.bin");
    // This content is longer than the ten bytes written next, so a tail of it would remain if
    // opening for writing did not empty the file.
    std::ofstream(path) << "an older, longer content";
    {
        CQvFlFile file;
        ASSERT_EQ(file.OpenForWrite(path.c_str()), 0);
        EXPECT_EQ(file.Write("0123456789", 10), 0);
        EXPECT_EQ(file.Close(), 0);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(ReadAll(path), "0123456789");

    CQvFlFile file;
    ASSERT_EQ(file.OpenForRead(path.c_str()), 0);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // A read that takes exactly the bytes left succeeds; the end of the file is reported when more
    // is asked for than is there.
    EXPECT_EQ(file.Read(buffer, 10), 0);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(Files, ReadPastTheEndGivesTheBytesThereAnd215WithoutABox)
{
    const std::string path = Path("short.bin");
    // The first read takes 10 of the 20 bytes. The second asks for 16, gets the remaining 10 and
    // must leave the last six places of the buffer as they were.
    std::ofstream(path) << "0123456789abcdefghij"; // 20 bytes
    CQvFlFile file;
    ASSERT_EQ(file.OpenForRead(path.c_str()), 0);
    char buffer[16];
    ASSERT_EQ(file.Read(buffer, 10), 0);
    // The filler makes untouched bytes visible, so the check covers both what was read and what
    // was not overwritten.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(file.Read(buffer, 16), QVFL_END_OF_FILE);
    EXPECT_EQ(std::string(buffer, 16), "abcdefghij######");
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(Files, NullArgumentsAndACloseWithoutOpen)
{
    CQvFlFile file;
    EXPECT_EQ(file.Close(), 0);
    // The object has never been opened, yet a null argument is what gets reported: that check
    // comes ahead of any complaint about the missing open.
    EXPECT_EQ(file.OpenForWrite(nullptr), QVFL_NULL_ARGUMENT);
    EXPECT_EQ(file.OpenForRead(nullptr), QVFL_NULL_ARGUMENT);
    EXPECT_EQ(file.Write(nullptr, 1), QVFL_NULL_ARGUMENT);
    EXPECT_EQ(file.Read(nullptr, 1), QVFL_NULL_ARGUMENT);
    // Before an open the status is still a valid pointer, to a structure of zeros, so callers need
    // no null check on the file object itself. The manager's GetFileStatus differs and gives null
    // for an unknown handle.
    const QVFILESTATUS *status = file.GetFileStatus();
    const QVFILESTATUS zero{};
    EXPECT_EQ(std::memcmp(status, &zero, sizeof zero), 0);
    EXPECT_TRUE(host.boxes.empty());
}

// Failed writes and reads show their box with no owner, unless the unit is
// under remote control or the panel is locked.
TEST_F(Files, FailedReadsAndWritesShowTheirBoxUnlessRemoteOrLocked)
{
    const std::string path = Path("boxes.bin");
    std::ofstream(path) << "x";
    struct Case {
        const char *name;
        const char *file; // null: the test's file
        bool forWrite;
        bool doWrite;
        int32_t code;
        const char *text;
    };
    // The device /dev/full opens normally and refuses writes for lack of space, which gives a full
    // disk without filling one. The other two kinds use a file opened in the wrong direction. Each
    // failing direction has its own text, but the full disk has a text that names the cause.
    const Case kinds[] = {
        {"full disk", "/dev/full", true, true, QVFL_DISK_FULL, "Insufficient disk space."},
        {"write on a file opened for reading", nullptr, false, true, QVFL_ACCESS_DENIED,
         "File cannot be saved."},
        {"read on a file opened for writing", nullptr, true, false, QVFL_ACCESS_DENIED,
         "File cannot be loaded."},
    };
    for (const Case &c : kinds) {
        // Not every system has the device, so the case is skipped where it is absent.
        if (c.file != nullptr && !fs::exists(c.file))
            continue;
        // State 0 is the plain unit, 1 is remote control and 2 is the locked panel; the last two
        // are tried one at a time, so each must silence the box by itself.
        for (int state = 0; state < 3; ++state) {
            SCOPED_TRACE(std::string(c.name) + " state " + std::to_string(state));
            // The host is shared by all rounds, so boxes from the round before must go first.
            host.boxes.clear();
            host.remote = state == 1;
            host.panelLock = state == 2;
            CQvFlFile file;
            const std::string target = c.file != nullptr ? c.file : path;
            // The open has to succeed in every kind; the failure under test belongs to the read or
            // write that follows.
            ASSERT_EQ(c.forWrite ? file.OpenForWrite(target.c_str()) : file.OpenForRead(target.c_str()), 0);
            char byte = 'x';
            // The code is returned in all three states. Remote control and the lock suppress the
            // box, not the error.
            EXPECT_EQ(c.doWrite ? file.Write(&byte, 1) : file.Read(&byte, 1), c.code);
            const std::vector<Box> shown =
                state == 0 ? std::vector<Box>{{nullptr, c.text, "File error", MB_OK | MB_ICONERROR}}
                           : std::vector<Box>{};
            EXPECT_EQ(host.boxes, shown);
        }
    }
}

TEST_F(Files, StatusOfAnOpenFile)
{
    const std::string path = Path("status.bin");
    std::ofstream(path) << "12345";
    CQvFlFile file;
    ASSERT_EQ(file.OpenForRead(path.c_str()), 0);
    const QVFILESTATUS *status = file.GetFileStatus();
    EXPECT_EQ(status->lSize, 5);
    EXPECT_EQ(status->byAttribute, 0x20);
    EXPECT_EQ(std::string(status->szFullName), path);
    EXPECT_GT(status->dwLastWriteTime, 0u);
    // The values are joined with OR so that one comparison shows all three to be zero.
    EXPECT_EQ(status->reserved[0] | status->reserved[1] | status->reserved[2], 0);
}

// --- exclusive opens -----------------------------------------------------------

TEST_F(Files, ASecondOpenOfOnePathGives212UntilTheFirstIsClosed)
{
    const std::string path = Path("held.bin");
    void *first = nullptr;
    ASSERT_EQ(files.BeginSaveFile(path.c_str(), &first), 0);
    ASSERT_EQ(files.WriteFile(first, "held", 4), 0);
    // Starts as a non-null value, its own address, so the null found afterwards proves that the
    // refused open cleared it.
    void *second = &second;
    EXPECT_EQ(files.BeginOpenFile(path.c_str(), &second), QVFL_SHARING_VIOLATION);
    EXPECT_EQ(second, nullptr);
    // A refused save must fail before it empties the file, otherwise the first holder's data would
    // be lost. The next check reads "held" while the first handle is still open, so the written
    // bytes are already visible on disk.
    EXPECT_EQ(files.BeginSaveFile(path.c_str(), &second), QVFL_SHARING_VIOLATION);
    EXPECT_EQ(ReadAll(path), "held") << "the refused writer emptied nothing";
    ASSERT_EQ(files.EndFile(first), 0);
    // EndFile gives up the hold on the path, and the same path opens at once.
    EXPECT_EQ(files.BeginOpenFile(path.c_str(), &second), 0);
    EXPECT_EQ(files.EndFile(second), 0);
}

TEST_F(Files, AnotherProcessIsRefusedWhileTheFileIsOpen)
{
    const std::string path = Path("shared.bin");
    // Runs a helper program that opens the path in the given mode and hands back the result as its
    // exit code. A helper that does not start, does not end in time or has no exit code gives -1,
    // which matches none of the expected results and so cannot pass for a refusal.
    auto probe = [&](const char *mode) {
        auto child = port::Process::start({FILE_OPEN_PROBE, {path, mode}, {}, {}});
        if (child == nullptr || child->wait(10000) != port::ProcessWait::Ended)
            return -1;
        return child->exitCode().value_or(-1);
    };
    void *held = nullptr;
    ASSERT_EQ(files.BeginSaveFile(path.c_str(), &held), 0);
    // A file held for writing shuts out readers as well as writers from the other process.
    EXPECT_EQ(probe("read"), QVFL_SHARING_VIOLATION);
    EXPECT_EQ(probe("write"), QVFL_SHARING_VIOLATION);
    ASSERT_EQ(files.EndFile(held), 0);
    EXPECT_EQ(probe("read"), 0);

    ASSERT_EQ(files.BeginOpenFile(path.c_str(), &held), 0);
    // A file held for reading shuts out a writer too, so nobody can empty it in the middle of a
    // restore.
    EXPECT_EQ(probe("write"), QVFL_SHARING_VIOLATION);
    EXPECT_EQ(files.EndFile(held), 0);
}

// --- file channel ----------------------------------------------------------------

TEST_F(Files, FileChannelRoundTripAddsNothingToTheBytes)
{
    const std::string path = Path("channel.bin");
    // The length is given because the second byte is zero; without it the string would end after
    // one byte. Four leading bytes and the eight letters of "settings" make 12.
    const std::string stream("\x01\x00\x02\xffsettings", 12);
    void *file = nullptr;
    ASSERT_EQ(files.BeginSaveFile(path.c_str(), &file), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(files.FindFile(file), file);
    // Written in two parts, 4 and 8 bytes, to show that the manager puts no header, length or
    // separator around a part.
    EXPECT_EQ(files.WriteFile(file, stream.data(), 4), 0);
    EXPECT_EQ(files.WriteFile(file, stream.data() + 4, 8), 0);
    EXPECT_EQ(files.EndFile(file), 0);
    // Ending a file takes its handle out of the set, which is what later calls with that handle
    // are checked against.
    EXPECT_EQ(files.FindFile(file), nullptr);
    EXPECT_EQ(ReadAll(path), stream);

    ASSERT_EQ(files.BeginOpenFile(path.c_str(), &file), 0);
    const QVFILESTATUS *status = files.GetFileStatus(file);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->lSize, 12);
    EXPECT_EQ(std::string(status->szFullName), path);
    char buffer[12] = {};
    // Reading exactly the 12 bytes gives 0; the extra byte asked for afterwards is what brings the
    // end-of-file code.
    EXPECT_EQ(files.ReadFile(file, buffer, 12), 0);
    EXPECT_EQ(std::string(buffer, 12), stream);
    EXPECT_EQ(files.ReadFile(file, buffer, 1), QVFL_END_OF_FILE);
    EXPECT_EQ(files.EndFile(file), 0);
}

// The channel's argument checks and unknown handles: a handle not in the set
// (null, ended, foreign) is never dereferenced.
TEST_F(Files, FileChannelRefusesBadArgumentsAndUnknownHandles)
{
    const std::string missing = Path("missing.bin");
    const std::string badFolder = Path("no\\such\\file.bin");
    // A handle that was valid and has been ended. The pointer keeps its old value, so the manager
    // has to recognise it by looking it up.
    void *ended = nullptr;
    ASSERT_EQ(files.BeginSaveFile(Path("ended.bin").c_str(), &ended), 0);
    ASSERT_EQ(files.EndFile(ended), 0);
    // An address that never came from the manager. The value is checked again at the end, to show
    // that nothing was written through it.
    int foreignObject = 0;
    void *foreign = &foreignObject;
    char buffer[4] = {};

    struct Case {
        const char *name;
        std::function<int32_t(void **out)> call;
        int32_t result;
        bool setsOut; // *out is set to null
    };
    // Code 3 stands for a null argument and 4 for a handle not in the set. Opens that fail for any
    // listed reason set the out-pointer to null, so a caller does not keep a stale handle. The
    // cases without an out-pointer pass null themselves and leave the one they are given alone.
    const Case cases[] = {
        {"save, no out-pointer", [&](void **) { return files.BeginSaveFile(missing.c_str(), nullptr); }, 3,
         false},
        {"open, no out-pointer", [&](void **) { return files.BeginOpenFile(missing.c_str(), nullptr); }, 3,
         false},
        {"save, null path", [&](void **out) { return files.BeginSaveFile(nullptr, out); }, 3, true},
        {"open, null path", [&](void **out) { return files.BeginOpenFile(nullptr, out); }, 3, true},
        {"open, missing file", [&](void **out) { return files.BeginOpenFile(missing.c_str(), out); }, 203,
         true},
        {"save, missing folder", [&](void **out) { return files.BeginSaveFile(badFolder.c_str(), out); }, 204,
         true},
        {"write, null handle", [&](void **) { return files.WriteFile(nullptr, "x", 1); }, 4, false},
        {"write, ended handle", [&](void **) { return files.WriteFile(ended, "x", 1); }, 4, false},
        {"write, foreign handle", [&](void **) { return files.WriteFile(foreign, "x", 1); }, 4, false},
        {"read, ended handle", [&](void **) { return files.ReadFile(ended, buffer, 1); }, 4, false},
        {"read, foreign handle", [&](void **) { return files.ReadFile(foreign, buffer, 1); }, 4, false},
        {"end, ended handle", [&](void **) { return files.EndFile(ended); }, 4, false},
        {"end, foreign handle", [&](void **) { return files.EndFile(foreign); }, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The variable holds its own address, a value no case would produce, so "set to null" and
        // "left alone" can be told apart.
        void *out = &out;
        EXPECT_EQ(c.call(&out), c.result);
        EXPECT_EQ(out, c.setsOut ? nullptr : static_cast<void *>(&out));
    }
    EXPECT_EQ(files.GetFileStatus(ended), nullptr);
    EXPECT_EQ(files.GetFileStatus(foreign), nullptr);
    EXPECT_EQ(files.GetFileStatus(nullptr), nullptr);
    EXPECT_EQ(foreignObject, 0);
    // The save without an out-pointer was refused before the file was created; otherwise an open
    // file would be left that nobody could end.
    EXPECT_FALSE(fs::exists(missing));

    void *file = nullptr;
    ASSERT_EQ(files.BeginSaveFile(Path("null.bin").c_str(), &file), 0);
    // With a live handle the null buffer is reported as 3, not 4. The read gives 3 as well
    // although the file was opened for writing, so the argument is checked before the direction.
    // The handle stays usable and can be ended.
    EXPECT_EQ(files.WriteFile(file, nullptr, 1), 3);
    EXPECT_EQ(files.ReadFile(file, nullptr, 1), 3);
    EXPECT_EQ(files.EndFile(file), 0);
}

// --- file names -------------------------------------------------------------------

TEST_F(Files, TimeStampsAndDefaultNames)
{
    std::tm time{};
    // The year counts from 1900 and the month from 0, so 112 and 2 stand for March 2012.
    time.tm_year = 2012 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 6;
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    // Milliseconds are padded to three digits, 42 becoming 042. That keeps every stamp here at 18
    // characters: 8 for the date, the T, 6 for the time and 3 for the milliseconds.
    const std::string stamp = CQvFlFileMng::FormatTimeStamp(time, 42);
    EXPECT_EQ(stamp, "20120306T140509042");

    host.AddChannel(Channel(0x31), 1, 3, 1);
    // The first pair of digits after the U is the slot, so the channel added in slot 3 gives
    // U030101. A null channel gives ALL, and a null extension leaves out the dot as well.
    const std::pair<std::pair<const char *, HQVCHANNEL>, const char *> cases[] = {
        {{"CND", nullptr}, "20120306T140509042_ALL.CND"},
        {{"dat", Channel(0x31)}, "20120306T140509042_U030101.dat"},
        {{"dat", Channel(0x99)}, "20120306T140509042_U010101.dat"}, // unknown channel: slot 1
        {{nullptr, nullptr}, "20120306T140509042_ALL"},
    };
    for (const auto &[arguments, name] : cases)
        EXPECT_EQ(files.MakeDefaultFileNameAt(stamp, arguments.first, arguments.second), name);

    // Seconds and milliseconds of one instant, also next to a second boundary
    // (the tests run with TZ=UTC).
    using std::chrono::milliseconds;
    // This instant is 14:05:09.042 on 6 March 2012. Adding 957 ms reaches .999 of the same second,
    // and 958 ms must carry into second 10 with 000. Taking seconds and milliseconds from two
    // clock readings could mix the two sides of that boundary.
    const std::chrono::system_clock::time_point at(milliseconds(1331042709042LL));
    const std::pair<milliseconds, const char *> instants[] = {
        {milliseconds(0), "20120306T140509042"},
        {milliseconds(957), "20120306T140509999"},
        {milliseconds(958), "20120306T140510000"},
    };
    for (const auto &[offset, text] : instants)
        EXPECT_EQ(CQvFlFileMng::TimeStampOf(at + offset), text);

    // The real clock is used here, so only the shape can be checked: 18 characters of stamp plus
    // ".png" make 22, with digits from index 9 up to the dot at 18.
    const std::string now = files.MakeTimeStampFileName("png");
    ASSERT_EQ(now.size(), 22u) << now;
    EXPECT_EQ(now[8], 'T');
    EXPECT_EQ(now.substr(18), ".png");
    EXPECT_EQ(now.find_first_not_of("0123456789", 9), 18u);
    EXPECT_EQ(files.MakeDefaultFileName(nullptr, nullptr).substr(18), "_ALL");
}

// --- dialogs -------------------------------------------------------------------------

class ScriptedDialogs : public IQvFlDialogs
{
  public:
    int RunSaveDialog(void *request) override
    {
        requests.push_back(request);
        return answer;
    }
    int RunOpenDialog(void *request, CQvFlFileMng::Location &location) override
    {
        requests.push_back(request);
        // Copied before the next line changes the file name, so the tests see the location as the
        // dialog received it.
        seen.push_back(location);
        location.fileName = "picked.dat"; // the dialog updates the location it browses
        return answer;
    }
    int answer = IDOK;
    std::vector<void *> requests;
    std::vector<CQvFlFileMng::Location> seen;
};

// Compares the parts by hand; all three must match.
bool SameLocation(const CQvFlFileMng::Location &a, const CQvFlFileMng::Location &b)
{
    return a.drive == b.drive && a.folder == b.folder && a.fileName == b.fileName;
}

TEST(FileDialogs, StartLocationOfAStartPath)
{
    struct Case {
        const char *start, *drive, *folder;
    };
    // The drive keeps its backslash and the folder always ends in one, whether or not the start
    // path did. A bare root gives the folder "\", and a path without a drive letter gives "\" as
    // its drive.
    const Case cases[] = {
        {"D:\\Data\\Setups", "D:\\", "Data\\Setups\\"},
        {"D:\\Data\\Setups\\", "D:\\", "Data\\Setups\\"},
        {"C:\\", "C:\\", "\\"},
        // The last component is a folder, dots and all.
        {"E:\\Results\\Setups.v2", "E:\\", "Results\\Setups.v2\\"},
        {"\\Data", "\\", "Data\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        const CQvFlFileMng::Location l = CQvFlFileMng::StartLocation(c.start);
        EXPECT_EQ(l.drive, c.drive);
        EXPECT_EQ(l.folder, c.folder);
        EXPECT_EQ(l.fileName, "");
    }
}

TEST_F(Files, OpenDialogExStartsAtThePathAndPutsTheLocationBack)
{
    ScriptedDialogs dialogs;
    files.SetDialogs(&dialogs);
    // A reference to state that outlives the fixture, which is why the test clears it at the end.
    CQvFlFileMng::Location &remembered = CQvFlFileMng::RememberedLocation();
    remembered = {"C:\\", "Work\\", "last.dat"};
    int request = 0;

    EXPECT_EQ(files.FileOpenDialogEx(&request, "D:\\Data\\Setups"), TRUE);
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_TRUE(SameLocation(dialogs.seen[0], {"D:\\", "Data\\Setups\\", ""}));
    // The scripted dialog wrote "picked.dat" into the location it was given, so an unchanged
    // remembered location shows that the start path was used for this one call.
    EXPECT_TRUE(SameLocation(remembered, {"C:\\", "Work\\", "last.dat"}));

    // Without a start path the dialog browses the remembered location itself.
    dialogs.answer = IDCANCEL;
    EXPECT_EQ(files.FileOpenDialogEx(&request, nullptr), FALSE);
    EXPECT_EQ(files.FileSaveDialog(&request), FALSE);
    dialogs.answer = IDOK;
    EXPECT_EQ(files.FileOpenDialog(&request), TRUE);
    EXPECT_EQ(files.FileSaveDialog(&request), TRUE);
    // Three open dialogs were run, and save dialogs record no location. Together with the two
    // saves that makes the five requests compared below, all handed on as the caller's own
    // pointer.
    ASSERT_EQ(dialogs.seen.size(), 3u);
    EXPECT_TRUE(SameLocation(dialogs.seen[1], {"C:\\", "Work\\", "last.dat"}));
    EXPECT_EQ(remembered.fileName, "picked.dat");
    EXPECT_EQ(dialogs.requests, std::vector<void *>(5, &request));

    // Without dialogs an open answers like a cancelled one. This also detaches the local object
    // before it goes out of scope, since the manager lives on in the fixture.
    files.SetDialogs(nullptr);
    EXPECT_EQ(files.FileOpenDialog(&request), FALSE);
    remembered = {};
}

// --- sub-manager ----------------------------------------------------------------------

class CountingSink : public IQvEventSink
{
  public:
    void RaiseEvent(DWORD, void *) override { ++events; }
    int events = 0;
};

TEST_F(Files, OpenAndSaveAreEnabledOnlyWithABoundChannel)
{
    CountingSink sink;
    files.GetCommandInfoObject()->SetEventSink(&sink);
    ASSERT_EQ(files.OnCreate(0), 0);
    ASSERT_EQ(files.GetCommandCount(), 3u);
    EXPECT_EQ(files.GetCommandID(0), 20002u);
    EXPECT_EQ(files.GetCommandID(1), 20003u);
    EXPECT_EQ(files.GetCommandID(2), 20004u);

    // No channel is bound yet, so open and save are disabled, while the screen copy, 20004, does
    // not depend on a channel.
    for (uint32_t id : {20002u, 20003u})
        EXPECT_EQ(files.GetCommandState(id)->nEnable, 0) << id;
    EXPECT_EQ(files.GetCommandState(20004)->nEnable, 1);
    host.AddChannel(Channel(0x11), 1, 1, 1);
    // Binding with a null interface is enough: the enable value asks whether a channel is bound,
    // not what its plug-in can do. It is current at the next GetCommandState, with no refresh call
    // in between.
    host.Bind(Channel(0x11), nullptr);
    for (uint32_t id : {20002u, 20003u})
        EXPECT_EQ(files.GetCommandState(id)->nEnable, 1) << id;
    EXPECT_EQ(sink.events, 0) << "the enable values change silently";
    EXPECT_EQ(files.OnExit(), 0);
    EXPECT_EQ(files.GetCommandCount(), 0u);
}

TEST_F(Files, ScreenCopyCommandIsRecordedInTheOperationLog)
{
    ASSERT_EQ(files.OnCreate(0), 0);
    files.ExecCommand(20004);
    EXPECT_EQ(host.opelog, std::vector<std::string>{"0 :SYSTem:PRINt:COPY"});
    // These two numbers lie just outside the registered range 20002 to 20004. Running them is no
    // error and leaves no entry in the log.
    EXPECT_EQ(files.ExecCommand(20001), 0);
    EXPECT_EQ(files.ExecCommand(20005), 0);
    EXPECT_EQ(host.opelog.size(), 1u);
}

TEST_F(Files, InitializeDeletesTheAllSettingsBackupAndResetsTheLocation)
{
    const fs::path sysFile = fs::path(port::programDir()) / "SysFile";
    fs::create_directories(sysFile);
    std::ofstream(sysFile / "Backup.CND") << "index";
    std::ofstream(sysFile / "Backup.dat") << "settings";
    // Differs from the reset value in all three parts, so a part that Initialize missed would
    // show.
    CQvFlFileMng::RememberedLocation() = {"D:\\", "Data\\", "x.dat"};
    files.Initialize();
    EXPECT_FALSE(fs::exists(sysFile / "Backup.CND"));
    // The deletion goes by the full name and not by the stem: the other backup file must survive
    // the start.
    EXPECT_EQ(ReadAll(sysFile / "Backup.dat"), "settings");
    EXPECT_TRUE(SameLocation(CQvFlFileMng::RememberedLocation(), {"C:\\", "\\", ""}));
    // SysFile lies outside the test's own folder, so TearDown does not remove this file.
    fs::remove(sysFile / "Backup.dat");
}

} // namespace
