/*
 * Tries the file functions on real files in scratch folders: locked opening, reading and writing,
 * replacing a file whole, status and appending. openLockedFile and openRegularFile return a
 * FileCause and hand the descriptor back through a pointer, which is -1 after a failure. Fd holds
 * such a descriptor and closes it when a test ends early or leaves it open. Tests with a table of
 * cases name the current one with SCOPED_TRACE, so a failure can be traced to its row.
 */
#include "port/file.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

using port::FileCause;
using port::FileMode;
using port_test::readText;
using port_test::ScratchDir;
using port_test::writeText;

namespace
{

// Closes a descriptor that a test left open.
struct Fd {
    // -1 means nothing to close. A test that closes the descriptor itself must set this back,
    // since the number may by then belong to another open file.
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            port::closeFile(fd);
    }
};

// The lock shuts out readers as well: even two ReadExisting openers cannot share the file. Both
// openers are in one process, so the lock has to belong to the open file, as with flock; classic
// fcntl record locks would not conflict here.
TEST(LockedFile, SecondOpenerIsRefusedUntilTheFirstCloses)
{
    ScratchDir dir;
    const std::string path = dir / "held.bin";
    writeText(path, "kept");
    struct Case {
        FileMode first, second;
    };
    const Case cases[] = {
        {FileMode::ReadExisting, FileMode::ReadExisting},
        {FileMode::ReadExisting, FileMode::WriteTruncate},
        {FileMode::WriteTruncate, FileMode::ReadExisting},
        {FileMode::WriteTruncate, FileMode::WriteTruncate},
    };
    for (const Case &c : cases) {
        // The trace shows both modes as one number, the first opener's in the tens.
        SCOPED_TRACE(static_cast<int>(c.first) * 10 + static_cast<int>(c.second));
        // Written anew for each case, because the WriteTruncate openings of the case before have
        // emptied the file.
        writeText(path, "kept");
        Fd holder;
        ASSERT_EQ(port::openLockedFile(path, c.first, &holder.fd), FileCause::None);
        if (c.first == FileMode::WriteTruncate) {
            ASSERT_EQ(port::writeFile(holder.fd, "held", 4), FileCause::None);
        }
        // Any value but -1 would do; it shows that a refused opening overwrites the descriptor.
        int second = 7;
        EXPECT_EQ(port::openLockedFile(path, c.second, &second), FileCause::SharingViolation);
        EXPECT_EQ(second, -1);
        // A refused writer empties nothing.
        EXPECT_EQ(readText(path), c.first == FileMode::WriteTruncate ? "held" : "kept");
        EXPECT_EQ(port::closeFile(holder.fd), FileCause::None);
        holder.fd = -1;
        Fd again;
        // The same request succeeds once the holder is closed, so it was the lock that refused it
        // and not the mode.
        EXPECT_EQ(port::openLockedFile(path, c.second, &again.fd), FileCause::None);
    }
}

TEST(LockedFile, OpenFailuresAreSortedIntoCauses)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "folder");
    struct Case {
        std::string path;
        FileMode mode;
        FileCause cause;
    };
    // A missing last part is NotFound, while a missing folder on the way, or an empty path, is
    // BadPath. A folder where the file should be gives AccessDenied in both modes.
    const Case cases[] = {
        {dir / "missing.bin", FileMode::ReadExisting, FileCause::NotFound},
        {dir / "no/such/folder.bin", FileMode::ReadExisting, FileCause::BadPath},
        {dir / "no/such/folder.bin", FileMode::WriteTruncate, FileCause::BadPath},
        {dir / "folder", FileMode::ReadExisting, FileCause::AccessDenied},
        {dir / "folder", FileMode::WriteTruncate, FileCause::AccessDenied},
        {"", FileMode::ReadExisting, FileCause::BadPath},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        int fd = 7;
        EXPECT_EQ(port::openLockedFile(c.path, c.mode, &fd), c.cause);
        EXPECT_EQ(fd, -1);
    }
}

TEST(LockedFile, WriteEmptiesReadStopsAtTheEnd)
{
    ScratchDir dir;
    const std::string path = dir / "data.bin";
    // Longer than the ten bytes written next, so any remainder of it would turn up in the reads
    // below if opening did not empty the file.
    writeText(path, "an older and longer content");
    Fd w;
    ASSERT_EQ(port::openLockedFile(path, FileMode::WriteTruncate, &w.fd), FileCause::None);
    EXPECT_EQ(port::writeFile(w.fd, "0123456789", 10), FileCause::None);
    char byte = 0;
    std::size_t got = 9;
    EXPECT_EQ(port::readFile(w.fd, &byte, 1, &got), FileCause::AccessDenied) << "write-only";
    EXPECT_EQ(port::closeFile(w.fd), FileCause::None);
    w.fd = -1;

    Fd r;
    ASSERT_EQ(port::openLockedFile(path, FileMode::ReadExisting, &r.fd), FileCause::None);
    char buffer[16] = {};
    EXPECT_EQ(port::readFile(r.fd, buffer, 4, &got), FileCause::None);
    EXPECT_EQ(got, 4u);
    // Asks for 16 bytes when six are left. A short read at the end counts as success, and `got`
    // tells how much of the buffer is valid.
    EXPECT_EQ(port::readFile(r.fd, buffer, sizeof buffer, &got), FileCause::None);
    EXPECT_EQ(std::string(buffer, got), "456789");
    EXPECT_EQ(port::writeFile(r.fd, "x", 1), FileCause::AccessDenied) << "read-only";
}

TEST(LockedFile, WriteToAFullDeviceIsDiskFull)
{
    // On Linux this device can be opened, but writing to it fails with ENOSPC. Systems without it
    // skip the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no full device";
    Fd w;
    ASSERT_EQ(port::openLockedFile("/dev/full", FileMode::WriteTruncate, &w.fd), FileCause::None);
    EXPECT_EQ(port::writeFile(w.fd, "x", 1), FileCause::DiskFull);
}

// A replacement takes the file's place only once committed; a failed or
// discarded one leaves the file as it was and nothing beside it.
TEST(ReplaceFile, TheFileIsTheOldOneOrTheNewOneWhole)
{
    ScratchDir dir;
    const std::string path = dir / "set.bin";
    const std::string replacement = port::replacementPath(path);
    // Both names must share a folder, since a rename can put one file in another's place in a
    // single step only within one file system.
    EXPECT_EQ(std::filesystem::path(replacement).parent_path(), std::filesystem::path(path).parent_path());

    writeText(path, "old");
    // Writing to the replacement path by hand plays the part of a save that stopped halfway.
    writeText(replacement, "half of the n");
    EXPECT_EQ(readText(path), "old") << "a replacement being written is not the file";
    port::discardReplacement(path);
    EXPECT_FALSE(std::filesystem::exists(replacement));
    EXPECT_EQ(readText(path), "old");

    writeText(replacement, "new content");
    EXPECT_EQ(port::commitReplacement(path), FileCause::None);
    EXPECT_EQ(readText(path), "new content");
    EXPECT_FALSE(std::filesystem::exists(replacement));
    // The first commit used the replacement up. A second one finds none and must leave the file as
    // it is.
    EXPECT_EQ(port::commitReplacement(path), FileCause::NotFound) << "nothing written to commit";
    EXPECT_EQ(readText(path), "new content");

    EXPECT_EQ(port::replaceFile(path, "whole", 5), FileCause::None);
    EXPECT_EQ(readText(path), "whole");
    // The missing folder is reported and not created for the caller.
    EXPECT_EQ(port::replaceFile(dir / "missing/x.bin", "x", 1), FileCause::BadPath);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(LockedFile, StatusOfAnOpenFile)
{
    ScratchDir dir;
    const std::string path = dir / ".hidden.bin";
    writeText(path, "12345");
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    Fd r;
    ASSERT_EQ(port::openLockedFile(path, FileMode::ReadExisting, &r.fd), FileCause::None);
    port::FileInfo info;
    ASSERT_TRUE(port::fileStatus(r.fd, path, &info));
    EXPECT_EQ(info.size, 5);
    // Read-only follows from the write permission removed above, and hidden from the dot that
    // begins the name.
    EXPECT_EQ(info.attributes, port::kFileAttrReadOnly | port::kFileAttrHidden | port::kFileAttrArchive);
    // file_clock may count from an epoch of its own, so the time is converted to the system clock
    // before it is cut to whole seconds.
    const auto written = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path));
    EXPECT_EQ(info.lastWriteTime,
              std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch()).count());
    EXPECT_GT(info.creationTime, 0);
    // The path alone is not enough: without an open descriptor there is no status, even though the
    // file exists.
    EXPECT_FALSE(port::fileStatus(-1, path, &info));
}

} // namespace

// A pipe, socket or folder named like a file is refused at once, in both
// directions, by every way of opening: no peer is waited for.
TEST(LockedFile, OnlyRegularFilesAreReadAndOnlyFilesOrDevicesWritten)
{
    ScratchDir dir;
    const std::string fifo = dir / "fifo.E10";
    // A plain blocking open of a FIFO waits for the other end, so an opener that did not refuse it
    // would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir / "folder.E10";
    std::filesystem::create_directory(folder);
    const std::string regular = dir / "plain.E10";
    writeText(regular, "kept");
    struct Case {
        std::string path;
        bool write;
        bool opens;
    };
    // Only for /dev/null does the answer depend on the direction: a device may be written but not
    // read.
    const Case cases[] = {
        {fifo, false, false},   {fifo, true, false},   {folder, false, false},      {folder, true, false},
        {regular, false, true}, {regular, true, true}, {"/dev/null", false, false}, {"/dev/null", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path + (c.write ? " write" : " read"));
        Fd locked;
        const FileCause cause = port::openLockedFile(
            c.path, c.write ? FileMode::WriteTruncate : FileMode::ReadExisting, &locked.fd);
        EXPECT_EQ(cause == FileCause::None, c.opens);
        if (!c.opens) {
            EXPECT_EQ(cause, FileCause::AccessDenied);
        }
        // Closed before the next opener tries the same path, so that this lock cannot affect its
        // result.
        if (locked.fd >= 0) {
            port::closeFile(locked.fd);
            locked.fd = -1;
        }
        std::FILE *f = port::openFileStream(c.path, c.write);
        EXPECT_EQ(f != nullptr, c.opens);
        if (f != nullptr)
            std::fclose(f);
        // openRegularFile takes no direction, so it is tried with the reading rows only.
        if (!c.write) {
            Fd plain;
            EXPECT_EQ(port::openRegularFile(c.path, &plain.fd),
                      c.opens ? FileCause::None : FileCause::AccessDenied);
            EXPECT_EQ(plain.fd >= 0, c.opens);
        }
    }
    // A missing file and a missing folder are told apart from a refused one.
    Fd missing;
    EXPECT_EQ(port::openRegularFile(dir / "absent.E10", &missing.fd), FileCause::NotFound);
    EXPECT_EQ(port::openRegularFile(dir / "absent/x.E10", &missing.fd), FileCause::BadPath);
    EXPECT_EQ(missing.fd, -1);
}

TEST(AppendToFile, LinesFollowEachOtherAndEarlierContent)
{
    ScratchDir dir;
    const std::string path = dir / "lines.log";
    writeText(path, "before\n");
    EXPECT_TRUE(port::appendToFile(path, "one\n"));
    // Another writer in between, through a descriptor of its own.
    {
        std::FILE *other = std::fopen(path.c_str(), "a");
        ASSERT_NE(other, nullptr);
        std::fputs("other\n", other);
        std::fclose(other);
    }
    // Must land at the current end of the file. Written at the position where "one" ended, it
    // would overwrite the start of "other".
    EXPECT_TRUE(port::appendToFile(path, "two\n"));
    // An empty text is a success that adds nothing.
    EXPECT_TRUE(port::appendToFile(path, ""));
    EXPECT_EQ(readText(path), "before\none\nother\ntwo\n");
    // A fresh name is created.
    EXPECT_TRUE(port::appendToFile(dir / "new.log", "first\n"));
    EXPECT_EQ(readText(dir / "new.log"), "first\n");
}

TEST(AppendToFile, FollowsItsNameWhenTheFileOrFolderChanges)
{
    namespace fs = std::filesystem;
    // Each case appends, changes the folder and appends again under the same name. After a removal
    // or rename, a descriptor kept from the first append would still lead to the old file, and
    // "second" would be missing under the name.
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas in the table cannot capture and are handed the
        // folder instead.
        void (*change)(const fs::path &folder);
        bool written;        // the second append
        const char *content; // of the name afterwards ("" when it does not exist)
    };
    const Case cases[] = {
        {"removed", [](const fs::path &f) { fs::remove(f / "a.log"); }, true, "second\n"},
        {"replaced",
         [](const fs::path &f) {
             writeText((f / "new.log").string(), "new\n");
             // The name now belongs to another file, so the second line has to follow "new" and
             // not "first".
             fs::rename(f / "new.log", f / "a.log");
         },
         true, "new\nsecond\n"},
        {"folder removed", [](const fs::path &f) { fs::remove_all(f); }, false, ""},
        {"folder made again",
         [](const fs::path &f) {
             fs::remove_all(f);
             fs::create_directories(f);
         },
         true, "second\n"},
        {"nothing", [](const fs::path &) {}, true, "first\nsecond\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const fs::path folder = fs::path(dir.path()) / "logs";
        fs::create_directories(folder);
        const std::string name = (folder / "a.log").string();
        ASSERT_TRUE(port::appendToFile(name, "first\n"));
        c.change(folder);
        EXPECT_EQ(port::appendToFile(name, "second\n"), c.written);
        // readText gives "" for a file that cannot be opened, which is how the "folder removed"
        // case sees that nothing was created.
        EXPECT_EQ(readText((folder / "a.log").string()), c.content);
    }
}

TEST(AppendToFile, RelativeNameStartsFromTheWorkingFolderOfEachAppend)
{
    namespace fs = std::filesystem;
    ScratchDir one, two;
    fs::create_directories(fs::path(one.path()) / "logs");
    fs::create_directories(fs::path(two.path()) / "logs");
    // The working folder belongs to the whole process. It is put back before the scratch folders
    // are removed, so that later tests do not start in a deleted one.
    const fs::path before = fs::current_path();
    fs::current_path(one.path());
    EXPECT_TRUE(port::appendToFile("logs/a.log", "in one\n"));
    fs::current_path(two.path());
    // The same relative name now means a file in `two`; a full path or descriptor remembered from
    // the first append would send this line to `one`.
    EXPECT_TRUE(port::appendToFile("logs/a.log", "in two\n"));
    fs::current_path(before);
    EXPECT_EQ(readText(one / "logs/a.log"), "in one\n");
    EXPECT_EQ(readText(two / "logs/a.log"), "in two\n");
}

TEST(AppendToFile, NoFileNoPipeNoFolder)
{
    ScratchDir dir;
    const std::string fifo = dir / "pipe.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder.log");
    // The four names are a pipe without a reader, a folder, a file in a missing folder, and an
    // empty name.
    for (const std::string &path : {fifo, dir / "folder.log", dir / "missing/a.log", std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(port::appendToFile(path, "x\n")); // without waiting for a reader of the pipe
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}
