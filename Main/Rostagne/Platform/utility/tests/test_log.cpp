/*
 * Checks the log against real files: tests write through logs of their own and compare the files
 * in a temporary folder with lines built from the same fixed time. The fixture empties the folder
 * and points its log there, but a test must still choose the output type and call Open before any
 * line is written. Line format, category switches, roll-over, removal of old files, string tables
 * and threads are covered in turn.
 */
#include "CQvLog.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// "Log", one to four upper-case hexadecimal digits, ".tmp".
bool IsLogTempName(const std::string &name)
{
    // The shortest name is 3 + 1 + 4 = 8 characters and the longest 3 + 4 + 4 = 11. The length is
    // tested first, so that size() - 4 cannot wrap around on a short name.
    if (name.size() < 8 || name.size() > 11 || name.compare(0, 3, "Log") != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
        return false;
    for (size_t i = 3; i < name.size() - 4; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'A' && name[i] <= 'F')))
            return false;
    return true;
}

std::tm FixedTime()
{
    std::tm t{};
    // Years count from 1900 and months from 0, so month 5 is June, the "06" in kStamp.
    t.tm_year = 2010 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 30;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    return t;
}

// The text expected for FixedTime; change the two together, or every exact line comparison fails.
const char *const kStamp = "2010/06/30/10 14:05:09";

// A log of its own per test, with a fixed clock.
class TestLog : public CQvLog
{
  public:
    TestLog() { SetClock(&FixedTime); }
    using CQvLog::CurrentFilePath;
};

// An exception with a chosen text and help number, to show how the log prints both. It holds its
// own copy of the text.
class FileError : public CException
{
  public:
    FileError(const char *text, unsigned help) : m_text(text), m_help(help) {}
    int GetErrorMessage(char *error, unsigned maxError, unsigned *helpContext) const override
    {
        // strncpy adds no terminator when the text fills the space, so the last byte is set by
        // hand. maxError must be at least 1, or maxError - 1 wraps around.
        std::strncpy(error, m_text.c_str(), maxError - 1);
        error[maxError - 1] = '\0';
        if (helpContext != nullptr)
            *helpContext = m_help;
        return 1;
    }

  private:
    std::string m_text;
    unsigned m_help;
};

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The folder is named after the test, so a run that was cut short may have left files in
        // it. They are removed first, because several tests count the files.
        dir = fs::temp_directory_path() /
              ("qvlog_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        log.SetOutputDir((dir.string() + "/").c_str());
    }
    void TearDown() override
    {
        // The log is closed before its folder goes, so no file in it is still open for writing.
        log.Close();
        fs::remove_all(dir);
    }
    std::vector<fs::path> Files() const
    {
        std::vector<fs::path> out;
        for (const auto &e : fs::directory_iterator(dir))
            out.push_back(e.path());
        return out;
    }
    // Builds the line the log should write: Line(1, "Operation", "\"one\"") gives 000001
    // Operation[2010/06/30/10 14:05:09] "one" and a line end. The caller supplies the quotes
    // around the message and pads the category to nine characters, hence the four blanks after
    // "Debug".
    std::string Line(unsigned long n, const char *category, const std::string &message) const
    {
        char number[32];
        std::snprintf(number, sizeof number, "%06lu", n);
        return std::string(number) + " " + category + "[" + kStamp + "] " + message + "\n";
    }

    fs::path dir;
    TestLog log;
};

// The shared instance has output type 0, which writes no category; the other tests use logs of
// their own and leave it untouched.
TEST(LogInstance, OneInstancePerProcess)
{
    EXPECT_EQ(CQvLog::GetInstance(), &CQvLog::m_mylnstance);
    EXPECT_EQ(CQvLog::GetInstance()->GetOutputType(), 0u);
}

TEST_F(LogTest, ExactLineOfEachCategory)
{
    // 7 is 1 + 2 + 4: operation, exception and debug lines together.
    log.SetOutputType(7);
    ASSERT_EQ(log.Open(), 1);
    EXPECT_EQ(log.OperationLog("Log initialized finish.", "/src/Harrowin/App.cpp", 120), 1);
    EXPECT_EQ(log.OperationLog("no source"), 1);
    EXPECT_EQ(log.DebugLog("step 3", "/src/Comm.cpp", 7), 1);
    EXPECT_EQ(log.DebugLog("plain debug"), 1);
    // The help number comes before the text inside the quotes. A standard exception has no such
    // number and is printed with 0.
    EXPECT_EQ(log.ExceptionLog(FileError("The file could not be found.", 42), "/src/File.cpp", 88), 1);
    EXPECT_EQ(log.ExceptionLog(FileError("disk full", 0)), 1);
    EXPECT_EQ(log.ExceptionLog(std::runtime_error("bad block"), "/src/X.cpp", 5), 1);

    // All three categories share one numbering, and the source prefix with its arrow is left out
    // when no source is given.
    const std::string expected =
        Line(1, "Operation", "/src/Harrowin/App.cpp-->120 \"Log initialized finish.\"") +
        Line(2, "Operation", "\"no source\"") + Line(3, "Debug    ", "/src/Comm.cpp-->7 \"step 3\"") +
        Line(4, "Debug    ", "\"plain debug\"") +
        Line(5, "Exception", "/src/File.cpp-->88 \"42 The file could not be found.\"") +
        Line(6, "Exception", "0 \"disk full\"") + Line(7, "Exception", "/src/X.cpp-->5 \"0 bad block\"");
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_EQ(ReadFile(log.CurrentFilePath()), expected);
}

TEST_F(LogTest, ExceptionMessageIsCutAt255Characters)
{
    log.SetOutputType(2);
    ASSERT_EQ(log.Open(), 1);
    // 400 characters go in and 255 must come out, which is a 256 byte buffer less its terminator.
    // The help number and quotes are added outside that limit.
    const std::string longText(400, 'x');
    log.ExceptionLog(FileError(longText.c_str(), 1));
    EXPECT_EQ(ReadFile(log.CurrentFilePath()), Line(1, "Exception", "1 \"" + std::string(255, 'x') + "\""));
}

TEST_F(LogTest, OutputTypeSelectsCategoriesAndResults)
{
    struct Case {
        unsigned long type;
        bool operation, exception, debug;
    };
    // The type is a set of bits: 1 for operation, 2 for exception, 4 for debug. So 6 = 2 + 4
    // writes the last two and leaves out operation lines.
    const Case cases[] = {{0, false, false, false}, {1, true, false, false}, {2, false, true, false},
                          {4, false, false, true},  {6, false, true, true},  {7, true, true, true}};
    for (const auto &c : cases) {
        TestLog own;
        own.SetOutputDir((dir.string() + "/").c_str());
        own.SetOutputType(c.type);
        ASSERT_EQ(own.Open(), 1);
        // Switched-off categories still answer 1; a null text always 0.
        EXPECT_EQ(own.OperationLog("op"), 1);
        EXPECT_EQ(own.ExceptionLog(FileError("ex", 3)), 1);
        EXPECT_EQ(own.DebugLog("dbg"), 1);
        EXPECT_EQ(own.OperationLog(static_cast<const char *>(nullptr)), 0);
        EXPECT_EQ(own.DebugLog(static_cast<const char *>(nullptr)), 0);
        const std::string text = ReadFile(own.CurrentFilePath());
        // The bracket directly after the padded category ties the search to the line's head, so a
        // message text cannot match by chance.
        EXPECT_EQ(text.find("Operation[") != std::string::npos, c.operation) << c.type;
        EXPECT_EQ(text.find("Exception[") != std::string::npos, c.exception) << c.type;
        EXPECT_EQ(text.find("Debug    [") != std::string::npos, c.debug) << c.type;
        own.Close();
    }
}

TEST_F(LogTest, NothingIsWrittenWhileClosed)
{
    log.SetOutputType(7);
    // A closed log answers 0 even though all categories are on, unlike a switched-off category on
    // an open log, which answers 1.
    EXPECT_EQ(log.OperationLog("before open"), 0);
    EXPECT_EQ(log.DebugLog("before open"), 0);
    EXPECT_EQ(log.ExceptionLog(FileError("x", 1)), 0);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(log.Close(), 0);

    ASSERT_EQ(log.Open(), 1);
    EXPECT_EQ(log.Open(), 0); // already open: the same file goes on
    EXPECT_EQ(log.OperationLog("one"), 1);
    EXPECT_EQ(log.Close(), 1);
    EXPECT_EQ(log.OperationLog("after close"), 0);
    // One file in all: neither the calls made while closed nor the second Open may create another.
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_EQ(ReadFile(Files()[0].string()), Line(1, "Operation", "\"one\""));
}

TEST_F(LogTest, FileNamesInTheConfiguredFolder)
{
    // The folder text may be given with backslashes, as the callers store it.
    fs::create_directories(dir / "Log");
    log.SetOutputDir((dir.string() + "\\Log\\").c_str());
    log.SetOutputType(1);
    ASSERT_EQ(log.Open(), 1);
    const fs::path file(log.CurrentFilePath());
    EXPECT_EQ(file.parent_path(), dir / "Log");
    EXPECT_TRUE(IsLogTempName(file.filename().string()));
    // Open answers 0 on a log that is already open, so the log is closed before the second folder
    // is tried.
    log.Close();

    // The folder is matched without regard to case, as the system names it.
    log.SetOutputDir((dir.string() + "\\LOG\\").c_str());
    ASSERT_EQ(log.Open(), 1);
    EXPECT_EQ(fs::path(log.CurrentFilePath()).parent_path(), dir / "Log");
}

TEST_F(LogTest, MissingFolderKeepsTheLogClosed)
{
    // This folder is not created beforehand: Open must fail rather than make it, and later calls
    // then behave as on a log never opened.
    log.SetOutputDir((dir.string() + "/missing/").c_str());
    log.SetOutputType(7);
    EXPECT_EQ(log.Open(), 0);
    EXPECT_EQ(log.OperationLog("lost"), 0);
    EXPECT_EQ(log.Close(), 0);
}

// Each limit gets a subfolder and a log of its own, so the file count at the end belongs to that
// limit alone.
TEST_F(LogTest, RollOverAtTheLineLimit)
{
    struct Case {
        unsigned long limit;
        int lines;
    };
    const Case cases[] = {{0, 3}, {1, 3}, {2, 5}, {3, 6}, {1000, 1001}};
    for (const auto &c : cases) {
        const fs::path sub = dir / std::to_string(c.limit);
        fs::create_directories(sub);
        TestLog own;
        own.SetOutputDir((sub.string() + "/").c_str());
        own.SetOutputType(1);
        own.SetLogLimit(c.limit);
        ASSERT_EQ(own.Open(), 1);

        // A limit of 0 acts like 1: every line gets a file to itself.
        const unsigned long perFile = c.limit == 0 ? 1 : c.limit;
        std::vector<std::string> paths;
        std::vector<std::string> expected;
        for (int i = 0; i < c.lines; ++i) {
            // The path is read before the write, because the write that fills a file also opens
            // the next one; read afterwards, it could name the wrong file.
            const std::string path = own.CurrentFilePath();
            if (paths.empty() || paths.back() != path) {
                paths.push_back(path);
                expected.emplace_back();
            }
            const std::string text = "line " + std::to_string(i);
            ASSERT_EQ(own.OperationLog(text.c_str()), 1);
            expected.back() +=
                Line(static_cast<unsigned long>(i) % perFile + 1, "Operation", "\"" + text + "\"");
        }
        // Lines divided by the limit, rounded up, plus one empty file when the last one was filled
        // exactly. Limit 2 with 5 lines gives 3 files; limit 3 with 6 lines gives 2 + 1 = 3.
        const size_t files = (c.lines + perFile - 1) / perFile + (c.lines % perFile == 0 ? 1 : 0);
        EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()),
                  static_cast<long>(files))
            << "limit " << c.limit;
        // Only files that received a line are in paths; an empty last file is counted above but
        // not compared here.
        for (size_t f = 0; f < paths.size(); ++f)
            EXPECT_EQ(ReadFile(paths[f]), expected[f]) << "limit " << c.limit << " file " << f;
        own.Close();
    }
}

TEST_F(LogTest, ReopenedLogNumbersFromOne)
{
    log.SetOutputType(1);
    ASSERT_EQ(log.Open(), 1);
    log.OperationLog("a");
    log.OperationLog("b");
    log.Close();
    // Opening again must start a fresh file, since the comparison below allows neither "a" nor "b"
    // in it.
    ASSERT_EQ(log.Open(), 1);
    log.OperationLog("c");
    EXPECT_EQ(ReadFile(log.CurrentFilePath()), Line(1, "Operation", "\"c\""));
}

TEST_F(LogTest, FailedRollOverKeepsWritingAndRecovers)
{
    const fs::path sub = dir / "Log";
    fs::create_directories(sub);
    log.SetOutputDir((sub.string() + "/").c_str());
    log.SetOutputType(1);
    // With two lines a file, the second write below is the first that tries to roll over.
    log.SetLogLimit(2);
    ASSERT_EQ(log.Open(), 1);
    const std::string first = log.CurrentFilePath();

    // Move the folder away: the open file goes on, but no new file can be
    // made where the log looks for it.
    const fs::path moved = dir / "moved";
    fs::rename(sub, moved);
    EXPECT_EQ(log.OperationLog("1"), 1);
    EXPECT_EQ(log.OperationLog("2"), 1); // full; no new file can be made
    EXPECT_EQ(log.OperationLog("3"), 1); // still written, numbering goes on
    EXPECT_EQ(log.CurrentFilePath(), first);

    fs::rename(moved, sub);
    EXPECT_EQ(log.OperationLog("4"), 1); // written, then the new file is made
    EXPECT_NE(log.CurrentFilePath(), first);
    EXPECT_EQ(log.OperationLog("5"), 1);
    // All four lines are in the first file, past the limit of 2: going over the limit is preferred
    // to losing a line. Numbering starts again only once the new file exists.
    EXPECT_EQ(ReadFile(first), Line(1, "Operation", "\"1\"") + Line(2, "Operation", "\"2\"") +
                                   Line(3, "Operation", "\"3\"") + Line(4, "Operation", "\"4\""));
    EXPECT_EQ(ReadFile(log.CurrentFilePath()), Line(1, "Operation", "\"5\""));
}

TEST_F(LogTest, StringIdFormsReadTheModuleTable)
{
    // The address of a static variable serves as a module handle that differs from null.
    static int moduleTag;
    HINSTANCE module = &moduleTag;
    const QVSTRINGENTRY entries[] = {{100, "Connect start."}, {101, "Connect end."}};
    QvRegisterStringTable(module, entries, 2);
    // No current module is set, so a null handle leads to the table registered under null. The
    // same id 100 has another text there, which shows which table was read.
    const QVSTRINGENTRY current[] = {{100, "from current"}};
    QvRegisterStringTable(nullptr, current, 1);

    // 5 is 1 + 4, so that both the operation and the debug form are written.
    log.SetOutputType(5);
    ASSERT_EQ(log.Open(), 1);
    EXPECT_EQ(log.OperationLog(100, module, "/src/a.cpp", 1), 1);
    EXPECT_EQ(log.DebugLog(101, module, nullptr, 0), 1);
    EXPECT_EQ(log.OperationLog(100, nullptr, nullptr, 0), 1);
    EXPECT_EQ(log.OperationLog(999, module, nullptr, 0), 1); // unknown id: empty text
    EXPECT_EQ(QvGetResourceModule(), nullptr);
    EXPECT_EQ(ReadFile(log.CurrentFilePath()), Line(1, "Operation", "/src/a.cpp-->1 \"Connect start.\"") +
                                                   Line(2, "Debug    ", "\"Connect end.\"") +
                                                   Line(3, "Operation", "\"from current\"") +
                                                   Line(4, "Operation", "\"\""));
    // The tables belong to the whole process, so they are taken out again for the tests that
    // follow.
    QvUnregisterStringTable(module);
    QvUnregisterStringTable(nullptr);
}

TEST_F(LogTest, ThreadsShareNumberingWithoutLosingLines)
{
    log.SetOutputType(1);
    log.SetLogLimit(50);
    ASSERT_EQ(log.Open(), 1);
    constexpr int kThreads = 4;
    constexpr int kLines = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i)
                log.OperationLog(("t" + std::to_string(t)).c_str());
        });
    for (auto &th : threads)
        th.join();
    // Closed only after all threads have ended, so the files read below are complete.
    log.Close();

    int total = 0;
    for (const auto &f : Files()) {
        std::ifstream in(f);
        std::string line;
        // Each file must count from 1 without gaps or repeats, whichever thread wrote the line.
        // After the loop expectNumber - 1 is the number of lines in the file, 0 for the empty last
        // one.
        unsigned long expectNumber = 1;
        while (std::getline(in, line)) {
            EXPECT_EQ(std::stoul(line.substr(0, 6)), expectNumber++) << f;
            ++total;
        }
        EXPECT_LE(expectNumber - 1, 50u);
    }
    EXPECT_EQ(total, kThreads * kLines);
    // 4 * 100 lines at 50 a file fill 8 files, and filling the eighth opens an empty ninth.
    EXPECT_EQ(Files().size(), static_cast<size_t>(kThreads * kLines / 50 + 1));
}

} // namespace

// Only the newest few log files stay in the folder, earlier runs' files
// counted with this run's; other files of the folder are left alone.
TEST_F(LogTest, OnlyTheNewestLogFilesAreKept)
{
    struct Case {
        unsigned long kept;
        std::size_t earlier; // files of an earlier run
        std::size_t want;    // log files left after 6 lines, one a file
    };
    // Six lines at one a file make 7 files, the last one empty. With 2 earlier files that is 9,
    // below the limit of 10, so all stay; with 5 earlier it is 12, cut to 3. A limit of 0 still
    // leaves the current file.
    const Case cases[] = {{3, 0, 3}, {3, 5, 3}, {10, 2, 9}, {0, 2, 1}};
    for (const Case &k : cases) {
        const fs::path sub = dir / ("kept" + std::to_string(k.kept) + "_" + std::to_string(k.earlier));
        fs::create_directories(sub);
        for (std::size_t i = 0; i < k.earlier; ++i) {
            std::ofstream(sub / ("LogE" + std::to_string(i) + ".tmp")) << "earlier\n";
            // Dated an hour back, so that the earlier files are plainly older than those of this
            // run.
            fs::last_write_time(sub / ("LogE" + std::to_string(i) + ".tmp"),
                                fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
        // It shares the ending of the log files but not the "Log" at the start, so it must be
        // neither counted nor removed.
        std::ofstream(sub / "Other.tmp") << "kept\n";
        TestLog own;
        own.SetOutputDir((sub.string() + "/").c_str());
        own.SetOutputType(1);
        own.SetLogLimit(1);
        own.SetLogFiles(k.kept);
        ASSERT_EQ(own.Open(), 1);
        std::vector<std::string> paths;
        for (int i = 0; i < 6; ++i) {
            paths.push_back(own.CurrentFilePath());
            ASSERT_EQ(own.OperationLog(("line " + std::to_string(i)).c_str()), 1);
        }
        // The empty file opened by the sixth write; it is the newest and must survive under every
        // limit.
        const std::string current = own.CurrentFilePath();
        own.Close();
        std::size_t logs = 0;
        for (const auto &e : fs::directory_iterator(sub))
            if (e.path().filename() != "Other.tmp")
                ++logs;
        SCOPED_TRACE("kept " + std::to_string(k.kept) + ", earlier " + std::to_string(k.earlier));
        EXPECT_EQ(logs, k.want);
        EXPECT_TRUE(fs::exists(sub / "Other.tmp"));
        EXPECT_TRUE(fs::exists(current));
        // The newest of this run's full files are the ones left.
        if (k.want >= 2) {
            EXPECT_EQ(ReadFile(paths[5]), Line(1, "Operation", "\"line 5\""));
        }
    }
}
