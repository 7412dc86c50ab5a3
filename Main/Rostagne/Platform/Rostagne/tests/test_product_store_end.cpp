// The end of the product in the middle of an all-settings store, on the real
// processes (ProductRun.h): SIGTERM a few moments after a controller asked
// for the store, over an empty settings folder and over a set stored before.
// The program ends by itself with 0 within a few seconds, and the folder then
// holds the old set or the new one, each whole, which a restarted program
// recalls.
#include "ProductRun.h"

#include "port/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace producttest;

namespace
{

// A set: its files' names and contents.
using FileSet = std::map<std::string, std::string>;

// The files of the set `base` in `folder`, and any left-over file of a
// replacement of it.
FileSet SetFiles(const fs::path &folder, const std::string &base)
{
    FileSet set;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(base, 0) != 0)
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        set[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return set;
}

// `set` as if stored under `to` instead of `from` (names of equal length).
FileSet Renamed(const FileSet &set, const std::string &from, const std::string &to)
{
    const auto rename = [&](std::string text) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    FileSet out;
    for (const auto &[name, bytes] : set)
        out[rename(name)] = rename(bytes);
    return out;
}

std::string Describe(const FileSet &set)
{
    std::string text;
    for (const auto &[name, bytes] : set)
        text += "  " + name + " (" + std::to_string(bytes.size()) + " bytes)\n";
    return text.empty() ? "  (none)\n" : text;
}

struct StoreEnd {
    const char *name;
    int delayMs;  // from the store's command to SIGTERM
    bool overSet; // a set of that name was stored before
};

const StoreEnd kCases[] = {
    {"At0msOverNothing", 0, false},     {"At10msOverNothing", 10, false},   {"At50msOverNothing", 50, false},
    {"At300msOverNothing", 300, false}, {"At0msOverAnOldSet", 0, true},     {"At10msOverAnOldSet", 10, true},
    {"At50msOverAnOldSet", 50, true},   {"At300msOverAnOldSet", 300, true},
};

void PrintTo(const StoreEnd &k, std::ostream *out)
{
    *out << k.name;
}

class ProductStoreEnd : public ::testing::TestWithParam<StoreEnd>
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(run_.Prepare());
        ASSERT_NO_FATAL_FAILURE(run_.Start());
    }

    void TearDown() override { EndCase(run_); }

    // A session on slot 1's channel with its oversize limit at `value`.
    void SetOversize(Controller &c, const std::string &value)
    {
        ASSERT_EQ(Ask(c, ":UENTry:ID 1;:UENTry:ID?"), "1");
        c.send(":CALCulate:COUNter:ETHer:OVERsize " + value + "\n");
        ExpectNoError(c, "OVERsize " + value);
    }

    fs::path SettingFolder() const { return run_.UserData() / "Setting"; }

    ProductRun run_;
};

class ProductStoredFiles : public ProductCase
{
};

TEST_P(ProductStoreEnd, EndsAtOnceAndLeavesTheOldSetOrTheNewOneWhole)
{
    const StoreEnd k = GetParam();
    FileSet oldSet;
    {
        Controller c(run_.RemotePort(), 15000);
        ASSERT_TRUE(c.open());
        if (k.overSet) {
            ASSERT_NO_FATAL_FAILURE(SetOversize(c, "2000"));
            c.send(":MMEMory:STORe:AUNit \"termB\",SETUP\n");
            ExpectNoError(c, "the old set's store");
            oldSet = SetFiles(SettingFolder(), "termB");
            ASSERT_FALSE(oldSet.empty());
        }
        // The new set as a store that nothing disturbs writes it, under a
        // name of the same length.
        ASSERT_NO_FATAL_FAILURE(SetOversize(c, "9000"));
        c.send(":MMEMory:STORe:AUNit \"goodB\",SETUP\n");
        ExpectNoError(c, "the good store");
    }
    const FileSet newSet = Renamed(SetFiles(SettingFolder(), "goodB"), "goodB", "termB");
    ASSERT_GT(newSet.size(), 1u);
    ASSERT_NE(newSet, oldSet);

    {
        Controller c(run_.RemotePort(), 15000);
        ASSERT_TRUE(c.open());
        ASSERT_EQ(Ask(c, ":UENTry:ID?"), "1");
        c.send(":MMEMory:STORe:AUNit \"termB\",SETUP\n");
        // The delay under test: the signal meets the store at that moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(k.delayMs));
        ASSERT_TRUE(run_.SignalRostagne(port::ProcessSignal::Terminate));
        const Ending end = AwaitEnd(run_.Rostagne(), 5s);
        ASSERT_TRUE(end.ended) << "Rostagne still runs 5 s after SIGTERM";
        EXPECT_EQ(end.status, QProcess::NormalExit);
        EXPECT_EQ(end.code, 0);
    }

    const FileSet left = SetFiles(SettingFolder(), "termB");
    const bool isOld = left == oldSet;
    const bool isNew = left == newSet;
    EXPECT_TRUE(isOld || isNew) << "left:\n"
                                << Describe(left) << "old set:\n"
                                << Describe(oldSet) << "new set:\n"
                                << Describe(newSet);

    // What a restarted program recalls.
    run_.StopEmulator();
    ASSERT_NO_FATAL_FAILURE(run_.Start());
    Controller c(run_.RemotePort(), 15000);
    ASSERT_TRUE(c.open());
    ASSERT_EQ(Ask(c, ":UENTry:ID 1;:UENTry:ID?"), "1");
    c.send(":MMEMory:RECall:AUNit \"termB\"\n");
    if (left.empty()) {
        EXPECT_EQ(Ask(c, ":SYSTem:ERRor?").substr(0, 5), "-310,");
        return;
    }
    ExpectNoError(c, ":MMEMory:RECall:AUNit");
    if (isOld || isNew) {
        EXPECT_EQ(Ask(c, ":CALCulate:COUNter:ETHer:OVERsize?"), isNew ? "9000" : "2000");
    }
}

// A stored settings file with bytes appended after its end (5 MB) is
// damaged like any other: its recall answers -310 and changes nothing, for
// the channel's own file and for a channel file of an all-settings set.
TEST_F(ProductStoredFiles, TrailingBytesAreRefusedAndChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(run_.Prepare());
    ASSERT_NO_FATAL_FAILURE(run_.Start());
    Controller c(run_.RemotePort(), 15000);
    ASSERT_TRUE(c.open());
    const struct {
        const char *store, *recall, *name;
    } kCases[] = {{":MMEMory:STORe", ":MMEMory:RECall", "trailch"},
                  {":MMEMory:STORe:AUNit", ":MMEMory:RECall:AUNit", "trailall"}};
    for (const auto &k : kCases) {
        SCOPED_TRACE(k.store);
        ASSERT_EQ(Ask(c, ":UENTry:ID 1;:UENTry:ID?"), "1");
        c.send(":CALCulate:COUNter:ETHer:OVERsize 9000\n");
        c.send(std::string(k.store) + " \"" + k.name + "\",SETUP\n");
        ExpectNoError(c, k.store);
        c.send(":CALCulate:COUNter:ETHer:OVERsize 2000\n");
        ExpectNoError(c, "OVERsize 2000");
        // Every file of the store grows by 5 MB of bytes after its end.
        const FileSet stored = SetFiles(run_.UserData() / "Setting", k.name);
        ASSERT_FALSE(stored.empty());
        const std::string trailing(5 << 20, 'x');
        for (const auto &[name, bytes] : stored)
            std::ofstream(run_.UserData() / "Setting" / name, std::ios::binary | std::ios::app) << trailing;
        c.send(std::string(k.recall) + " \"" + k.name + "\"\n");
        EXPECT_EQ(Ask(c, ":SYSTem:ERRor?").substr(0, 5), "-310,") << k.recall;
        ExpectNoError(c, "the error of the recall");
        EXPECT_EQ(Ask(c, ":UENTry:ID?"), "1");
        EXPECT_EQ(Ask(c, ":CALCulate:COUNter:ETHer:OVERsize?"), "2000");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProductStoreEnd, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StoreEnd> &info) { return info.param.name; });

} // namespace
