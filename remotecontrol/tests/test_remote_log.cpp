// The remote libraries' log files: the lines of one event stay together
// while other threads log, each line stamped; a file is rotated by its
// size bound and a few rotated files are kept.
#include "remote/remote_log.h"

#include <gtest/gtest.h>

#include "port/profile.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

TEST(RemoteLog, TheLinesOfAnEventStayTogetherWhileOtherThreadsLog)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("remote_log_" + std::to_string(std::random_device{}()));
    const fs::path before = fs::current_path();
    fs::create_directories(dir);
    fs::current_path(dir);

    // No folder: nothing is written, and nothing made.
    remote::log_lines("remote_test.log", {"*****output*****", "1", "****************"});
    EXPECT_FALSE(fs::exists(dir / "remote_log"));

    fs::create_directories(dir / "remote_log");
    constexpr int kEvents = 300;
    std::thread other([] {
        for (int i = 0; i < kEvents; ++i)
            remote::log_line("remote_test.log", "Eom Occurred, State(Query1)");
    });
    for (int i = 0; i < kEvents; ++i)
        remote::log_lines("remote_test.log", {"*****output*****", std::to_string(i), "****************"});
    other.join();

    std::ifstream in(dir / "remote_log" / "remote_test.log");
    const std::regex stamp(R"(^\d\d/\d\d:\d\d:\d\d:\d\d )");
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(std::regex_search(line, stamp)) << line;
        texts.push_back(line.size() > 15 ? line.substr(15) : line);
    }
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(4 * kEvents));
    int outputs = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] != "*****output*****")
            continue;
        ASSERT_LT(i + 2, texts.size());
        EXPECT_EQ(texts[i + 1], std::to_string(outputs)) << "line " << i + 1;
        EXPECT_EQ(texts[i + 2], "****************") << "line " << i + 2;
        ++outputs;
    }
    EXPECT_EQ(outputs, kEvents);

    fs::current_path(before);
    fs::remove_all(dir);
}

namespace
{

namespace fs = std::filesystem;

// A working folder with remote_log/ and SysFile/ for one test, left again
// (with the default bounds back in force) at its end.
class LogFolder
{
  public:
    LogFolder() : dir_(fs::temp_directory_path() / ("remote_log_" + std::to_string(std::random_device{}())))
    {
        fs::create_directories(dir_ / "remote_log");
        fs::create_directories(dir_ / "SysFile");
        fs::current_path(dir_);
    }
    ~LogFolder()
    {
        fs::current_path(before_);
        remote::reload_log_settings();
        fs::remove_all(dir_);
    }
    void Set(const char *key, const char *value)
    {
        port::writeProfileString((dir_ / "SysFile" / "Orvelin.ini").string(), "RemoteLog", key, value);
    }
    // The texts of a log file's lines (stamps removed); nothing for a missing file.
    std::vector<std::string> Texts(const std::string &name) const
    {
        std::vector<std::string> texts;
        std::ifstream in(dir_ / "remote_log" / name);
        for (std::string line; std::getline(in, line);)
            texts.push_back(line.size() > 15 ? line.substr(15) : line);
        return texts;
    }
    bool Exists(const std::string &name) const { return fs::exists(dir_ / "remote_log" / name); }

  private:
    fs::path before_ = fs::current_path();
    fs::path dir_;
};

// 15 characters of stamp, 24 of text and the newline: 40 bytes a line.
std::string Text(int n)
{
    std::string t = "event " + std::to_string(n);
    t.resize(24, '.');
    return t;
}

} // namespace

// Seven 40-byte lines into files of at most 100 bytes: each file holds two,
// the third rotates; the kept files are the newest, oldest dropped.
TEST(RemoteLog, AFullFileIsRotatedAndTheKeptFilesAreTheNewest)
{
    struct Case {
        const char *files;
        std::vector<std::vector<std::string>> expected; // name.log, .1, .2, ...
    };
    const Case cases[] = {
        {"2", {{Text(6)}, {Text(4), Text(5)}, {Text(2), Text(3)}}},
        {"5", {{Text(6)}, {Text(4), Text(5)}, {Text(2), Text(3)}, {Text(0), Text(1)}}},
        {"0", {{Text(6)}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string("Files=") + k.files);
        LogFolder folder;
        folder.Set("MaxSize", "100");
        folder.Set("Files", k.files);
        remote::reload_log_settings();
        for (int n = 0; n < 7; ++n)
            remote::log_line("remote_test.log", Text(n));
        for (std::size_t i = 0; i < k.expected.size(); ++i) {
            const std::string name = i == 0 ? "remote_test.log" : "remote_test.log." + std::to_string(i);
            EXPECT_EQ(folder.Texts(name), k.expected[i]) << name;
            EXPECT_EQ(fs::file_size(fs::path("remote_log") / name), 40 * k.expected[i].size()) << name;
        }
        EXPECT_FALSE(folder.Exists("remote_test.log." + std::to_string(k.expected.size())));
    }
}

// An event stays whole: one larger than the bound fills a fresh file alone,
// and the next line rotates it.
TEST(RemoteLog, AnEventLargerThanTheBoundStaysWholeInAFileOfItsOwn)
{
    LogFolder folder;
    folder.Set("MaxSize", "100");
    folder.Set("Files", "3");
    remote::reload_log_settings();
    remote::log_line("remote_test.log", Text(0));
    remote::log_lines("remote_test.log", {Text(1), Text(2), Text(3)});
    EXPECT_EQ(folder.Texts("remote_test.log.1"), std::vector<std::string>{Text(0)});
    EXPECT_EQ(folder.Texts("remote_test.log"), (std::vector<std::string>{Text(1), Text(2), Text(3)}));
    remote::log_line("remote_test.log", Text(4));
    EXPECT_EQ(folder.Texts("remote_test.log"), std::vector<std::string>{Text(4)});
    EXPECT_EQ(folder.Texts("remote_test.log.1"), (std::vector<std::string>{Text(1), Text(2), Text(3)}));
    EXPECT_EQ(folder.Texts("remote_test.log.2"), std::vector<std::string>{Text(0)});
}

// The bounds as the settings give them, the defaults for missing or
// unusable values.
TEST(RemoteLog, BoundsComeFromTheSettingsWithSoundDefaults)
{
    struct Case {
        const char *max_size; // nullptr: not set
        const char *files;
        std::uintmax_t want_size;
        int want_files;
    };
    const Case cases[] = {
        {nullptr, nullptr, 1024 * 1024, 3}, {"4096", "1", 4096, 1},        {"0", "0", 1024 * 1024, 0},
        {"-5", "-1", 1024 * 1024, 3},       {"abc", "20", 1024 * 1024, 9},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.max_size ? k.max_size : "-") + "/" + (k.files ? k.files : "-"));
        LogFolder folder;
        if (k.max_size != nullptr)
            folder.Set("MaxSize", k.max_size);
        if (k.files != nullptr)
            folder.Set("Files", k.files);
        remote::reload_log_settings();
        const remote::LogBounds b = remote::log_bounds();
        EXPECT_EQ(b.max_size, k.want_size);
        EXPECT_EQ(b.kept_files, k.want_files);
    }
}
