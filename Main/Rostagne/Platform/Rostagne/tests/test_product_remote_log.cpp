// The product as ./run.sh starts it (ProductRun.h): a runaway program
// message (a long line of ";", each an empty, refused unit) leaves the
// remote log small, with a summary of the units it did not log, and the
// tester answers the next query.
#include "ProductRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

using namespace producttest;

namespace
{

std::vector<std::string> Texts(const fs::path &file)
{
    std::vector<std::string> texts;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        texts.push_back(line.size() > 15 ? line.substr(15) : line);
    return texts;
}

} // namespace

TEST(ProductRemoteLog, ARunawayLineIsSummarisedAndTheLogStaysInItsBound)
{
    ProductRun run;
    ASSERT_NO_FATAL_FAILURE(run.Prepare());
    constexpr std::uintmax_t kBound = 16384;
    SetIniValues(run.SettingsFile(), "RemoteLog", {{"MaxSize", std::to_string(kBound)}, {"Files", "2"}});
    ASSERT_NO_FATAL_FAILURE(run.Start());
    const fs::path folder = run.Program() / "remote_log";
    {
        constexpr std::size_t kUnits = 200000;
        Controller c(run.RemotePort(), 120000);
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(c.send(std::string(kUnits, ';') + "\n"));
        // The line's units and the LF's empty unit, 32 of them logged.
        const std::string summary = "... " + std::to_string(kUnits + 1 - 32) + " more units not logged";
        const std::string identity = Ask(c, "*IDN?");
        EXPECT_EQ(identity.rfind("VELMORA,", 0), 0u) << identity;
        bool found = false;
        for (const char *name : {"remote_i488.log", "remote_i488.log.1", "remote_i488.log.2"}) {
            std::error_code ec;
            const std::uintmax_t size = fs::file_size(folder / name, ec);
            if (!ec) {
                EXPECT_LE(size, kBound) << name;
            }
            for (const std::string &text : Texts(folder / name))
                found = found || text == summary;
        }
        EXPECT_TRUE(found) << "no line \"" << summary << "\"";
        EXPECT_FALSE(fs::exists(folder / "remote_i488.log.3"));
    }
    EndCase(run);
}
