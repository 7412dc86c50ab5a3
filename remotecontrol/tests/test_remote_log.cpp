// The remote libraries' log files: the lines of one event stay together
// while other threads log, each line stamped.
#include "remote/remote_log.h"

#include <gtest/gtest.h>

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
