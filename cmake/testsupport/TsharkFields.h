// tshark, the outside reader that checks the pcap files the product writes:
// the fields of every packet of a file, one line a packet, '|' between
// fields. Tests call ORVELIN_REQUIRE_TSHARK() first: without tshark a test
// is skipped with a clear message, except under CI, where it fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tsharktest
{

inline bool Installed()
{
    return std::system("command -v tshark >/dev/null 2>&1") == 0;
}

// `fields`: tshark's field (and other) options ("-e frame.len -e eth.src").
// tshark runs with `home` as its home and configuration folder, so no
// profile of the machine changes what it prints.
inline std::string Fields(const std::filesystem::path &pcap, const std::filesystem::path &home,
                          const std::string &fields, char separator = '|')
{
    std::filesystem::create_directories(home);
    const std::string cmd = "HOME='" + home.string() + "' XDG_CONFIG_HOME='" + home.string() +
                            "' tshark -n -r '" + pcap.string() + "' -T fields -E separator='" +
                            std::string(1, separator) + "' " + fields + " 2>/dev/null";
    std::string output;
    if (FILE *pipe = popen(cmd.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << cmd;
    }
    return output;
}

} // namespace tsharktest

#define ORVELIN_REQUIRE_TSHARK()                                                                             \
    do {                                                                                                     \
        if (!::tsharktest::Installed()) {                                                                    \
            if (std::getenv("CI") != nullptr)                                                                \
                GTEST_FAIL() << "tshark is not installed under CI (scripts/setup-deps.sh installs it)";      \
            GTEST_SKIP() << "tshark is not installed (Debian package tshark); the file is not read back";    \
        }                                                                                                    \
    } while (false)
