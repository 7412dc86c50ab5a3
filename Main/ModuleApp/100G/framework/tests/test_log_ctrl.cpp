// The measurement log of a channel against a scripted measurement provider:
// the exact file contents of error and periodic logging, the next file
// after MaxCount lines, a full disk and a file that cannot be made. (The
// shared log interval is tested with the manager library loaded, beside the
// manager's exports.)
#include "framework/CsvFile.h"
#include "framework/LogCtrl.h"
#include "framework/MeasControl.h"

#include "framework/AppBase.h"

#include "port/disk_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using namespace framework;
namespace fs = std::filesystem;

// For a floating type min() is the smallest positive value, so the bottom of the range has to come
// from lowest().
constexpr long double kLowest = std::numeric_limits<long double>::lowest();
constexpr long double kLargest = std::numeric_limits<long double>::max();

// The items of the fixture: a counter, a status and a monitor of two lanes.
constexpr std::int32_t kErrors = 4;
constexpr std::int32_t kPower = 2;
const TCounterItemInfo kErrorsInfo{"Errors", "", "ERR", "Error", cfFixed, 0, kLowest, kLargest, csAccum, {}};
const TCounterItemInfo kPowerInfo{"Power", "",      "PWR",    "Optical Monitor", cfFixed,
                                  0,       kLowest, kLargest, csSampling,        {}};
const TStatusItemInfo kLosInfo{"LOS", "LOS", "Optical Status", slNegative, {}};

TCounterValue Fixed(std::int64_t v)
{
    TCounterValue c;
    c.Flags = TCounterValueFlags{cvValid};
    c.IntValue = v;
    return c;
}

// Readings are scripted as the counter's elapsed seconds, oldest first;
// the accumulated values are fixed and every period asked is recorded.
class ScriptedMeasData : public TMeasDataProvider
{
  public:
    using TMeasDataProvider::QueryItemInfo;

    // Looks back through the scripted readings. With rawPeriod, past counts single readings;
    // without it, past counts seconds of two 500 ms readings each. For readings 0, 0, 1, 1 a past
    // of 1 gives 1 when raw (one back) and 0 otherwise (two back). A look beyond the first reading
    // returns false and leaves secs as it was.
    bool GetElapsedTime(TMeasFunction func, std::int64_t &secs, int past, bool rawPeriod) override
    {
        const int n = rawPeriod ? past : 2 * past;
        if (func != mfCounter || n < 0 || n >= static_cast<int>(elapsed.size()))
            return false;
        // The check above keeps n below the size, so this unsigned subtraction cannot wrap: with
        // four readings, n = 3 gives index 0.
        secs = elapsed[elapsed.size() - 1 - static_cast<std::size_t>(n)];
        return true;
    }

    bool QueryItemInfo(TMeasDataType dataType, std::int32_t itemId, TItemQueryInfo &info) override
    {
        // Cleared first so that nothing of an earlier query is left in info, even when the item is
        // unknown and the result is false.
        info = TItemQueryInfo{};
        info.Info.DataType = dataType;
        info.ID = itemId;
        if (dataType == mdCounter && itemId == kErrors)
            info.Info.Counter = kErrorsInfo;
        else if (dataType == mdMonitor && itemId == kPower)
            info.Info.Counter = kPowerInfo, info.DataCount = 2;
        else if (dataType == mdCommonStatus && itemId == siCfpLos)
            info.Info.Status = kLosInfo;
        else
            return false;
        return true;
    }

    // Gives values that depend only on the type and lane, so each column of the log has a known
    // number: 7 for the counter, and 12 and 13 for lanes 0 and 1 of the monitor. The period does
    // not change them; tests check it through the asked list.
    TMeasItemValue AccumulateItemData(TMeasDataType dataType, std::int32_t itemId, std::int32_t laneNo,
                                      std::int32_t period) override
    {
        asked.emplace_back(dataType, laneNo, period);
        TMeasItemValue v;
        v.DataType = dataType;
        if (dataType == mdCommonStatus) {
            v.Status.Flags = TCounterValueFlags{cvValid};
            v.Status.Value = svActive; // the alarm state of a negative status
        } else {
            v.Counter = Fixed(dataType == mdCounter ? 7 : 12 + laneNo);
        }
        (void)itemId;
        return v;
    }

    std::vector<std::int64_t> elapsed;
    std::vector<std::tuple<TMeasDataType, std::int32_t, std::int32_t>> asked;
};

// The three numbers show up in file names as U020304. The report header takes two lines, and
// together with the two heading lines of the log itself they make the 4 lines a new file starts
// with.
class FakeOwner : public ILogOwner
{
  public:
    std::int32_t UnitID() const override { return 2; }
    std::int32_t SlotID() const override { return 3; }
    std::int32_t PortID() const override { return 4; }
    void WriteReportHeader(TCsvWriter &csv, const APP_SAVE_FILE_HEADER &header) override
    {
        csv.WriteField("[Unit]");
        csv.NextLine();
        csv.WriteField("Maker");
        csv.WriteField(header.FileType);
        csv.WriteField(header.FileFormat);
        csv.NextLine();
    }
};

// Splits on CR LF only, so a lone CR or LF would stay visible inside a line. For "a\r\nb\r\n"
// start moves from 0 to 3 to 6, which is the size; any text after the last CR LF fails the check.
std::vector<std::string> ReadLines(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(all.substr(start, end - start));
    EXPECT_EQ(start, all.size()) << "the last line ends with CR LF";
    return lines;
}

class LogCtrlTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The random number keeps runs at the same time apart, as the test name alone would be the
        // same in both.
        dir = fs::temp_directory_path() /
              ("orvelin-log-ctrl-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(std::random_device{}()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Pretends 1 GiB is free, so that the tests do not depend on the real disk.
        SetFree(std::uint64_t{1} << 30);
        log.SetDirectory(dir.string());
        // The clock reads the now member at each call, so a change to it shows in the next line or
        // file name.
        log.SetClock([this] { return now; });
        // The order of registration is the order of the columns. The first text goes into the
        // Category line and the second into the line below it. The count of 2 gives the monitor
        // two columns, numbered 0 and 1. Only Errors starts enabled.
        log.RegisterItem("Error", "Errors", mdCounter, kErrors, 1, true);
        log.RegisterItem("Optical Status", "LOS", mdCommonStatus, siCfpLos, 1, false);
        log.RegisterItem("Optical Monitor", "Optical Power", mdMonitor, kPower, 2, false);
    }
    void TearDown() override
    {
        port::setDiskSpaceQuery({});
        fs::remove_all(dir);
    }

    void SetFree(std::optional<std::uint64_t> bytes)
    {
        // Holds bytes by value because the query is called long after SetFree has returned. No
        // value stands for a query that fails.
        port::setDiskSpaceQuery([bytes](const std::string &) -> std::optional<port::DiskSpace> {
            if (!bytes)
                return std::nullopt;
            return port::DiskSpace{*bytes * 2, *bytes, *bytes};
        });
    }
    // Reads the next condition, changes two fields and stores it again, so the file prefix stays.
    // It takes effect at the next Start or Restart.
    void SetTiming(TLogTiming timing, std::int32_t interval)
    {
        TLogCondition cond = log.GetCondition(slNext);
        cond.Timing = timing;
        cond.Interval = interval;
        log.SetCondition(cond, slNext);
    }
    // One 500 ms tick whose newest reading has the given elapsed seconds.
    void Tick(std::int64_t elapsedSecs, bool errAlarm = false)
    {
        // The reading and the alarm bit must be in place before Update looks at them. The clock
        // moves only afterwards, so a line carries the time at which its tick began.
        data.elapsed.push_back(elapsedSecs);
        ctrl.SetStatusBits(errAlarm ? TMeasStatusBits{msErrAlarm} : TMeasStatusBits{});
        log.Update(500, data, ctrl);
        // A whole second per tick, though the log is told 500 ms, gives each tick its own time in
        // the file. There is no carry into the minute: from second 30 there is room for 29 ticks.
        ++now.Second;
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string PathOf(const std::string &name) const { return (dir / name).string(); }
    // The system path the log names its file by.
    std::string LogName(const std::string &name) const { return dir.string() + "\\" + name; }

    fs::path dir;
    TStampTime now{2013, 4, 5, 10, 20, 30, 0};
    FakeOwner owner;
    // Holds the address of owner, which is therefore declared before it and destroyed after it.
    TLogControl log{&owner};
    ScriptedMeasData data;
    TMeasControl ctrl{[](std::uint32_t, std::uint32_t &state) {
        state = 0;
        return true;
    }};
};

// The name is made of the fixture's start time, the owner's numbers and a counter. The second name
// applies when another file is begun within the same clock second.
const char *const kFirstFile = "Log_20130405T102030_U020304_0.csv";
const char *const kSecondFile = "Log_20130405T102030_U020304_1.csv";

TEST_F(LogCtrlTest, ErrorLoggingWritesAlarmSecondsOnlyAndHeadsListEveryItem)
{
    // In error timing a line with values is written once for each second with an alarm, and the
    // heads list all items, enabled or not. Nine ticks run from 10:20:30 to 10:20:38, so the alarm
    // at the fifth is stamped 10:20:34 and Log End 10:20:39.
    SetTiming(ltError, 1);
    log.Start();
    Tick(0);       // Log Start
    Tick(0);       // the same second
    Tick(1);       // no alarm
    Tick(1);       //
    Tick(2, true); // an alarm second: written over one second
    Tick(2, true); // the same second again
    Tick(3);       // no alarm
    Tick(5);       // seconds 4 skipped: an event line without values
    Tick(6, true); // an alarm second right after the drop
    log.Stop();

    EXPECT_EQ(Files(), std::vector<std::string>{kFirstFile});
    EXPECT_EQ(ReadLines(PathOf(kFirstFile)),
              (std::vector<std::string>{
                  "[Unit]",
                  "Maker,Log,csv",
                  "Category,,,Error,Optical Status,Optical Monitor,Optical Monitor",
                  "Time,Event,Counter Elapsed Time,Errors,LOS,Optical Power 0,"
                  "Optical Power 1",
                  "2013-04-05T10:20:30,Log Start,0",
                  "2013-04-05T10:20:34,,2,7,1,12,13",
                  "2013-04-05T10:20:37,Log Drop,5",
                  "2013-04-05T10:20:38,,6,7,1,12,13",
                  "2013-04-05T10:20:39,Log End",
              }));
    using Asked = std::vector<std::tuple<TMeasDataType, std::int32_t, std::int32_t>>;
    // One line with values asks for its items in column order, each over one second. Two alarm
    // seconds were written, so the list appears twice; the start, drop and end lines ask for
    // nothing.
    const Asked line{{mdCounter, 0, 1}, {mdCommonStatus, 0, 1}, {mdMonitor, 0, 1}, {mdMonitor, 1, 1}};
    Asked both = line;
    both.insert(both.end(), line.begin(), line.end());
    EXPECT_EQ(data.asked, both);
    EXPECT_FALSE(log.Started());
    EXPECT_EQ(log.LineCount(), 0);
}

TEST_F(LogCtrlTest, PeriodicLoggingWritesEnabledItemsOverTheElapsedPeriod)
{
    // A line is due once 2 counted seconds have passed since the last one, and its values cover
    // the time since then. The jump from 2 to 5 therefore asks for 3 s. The fall back to 1 means a
    // restart: that line shows dashes, and counting goes on from 1, so the next is due at 3.
    SetTiming(ltPeriodic, 2);
    log.Start();
    Tick(0); // Log Start: counters not yet due
    Tick(0); //
    Tick(1); // not due
    Tick(1); //
    Tick(2); // due, over 2 s
    Tick(5); // a drop, due, over 3 s
    Tick(1); // the counter restarted: written, counters not valid
    Tick(2); // not due
    Tick(3); // due, over 2 s
    Tick(3); // the same second
    log.Stop();

    EXPECT_EQ(ReadLines(PathOf(kFirstFile)), (std::vector<std::string>{
                                                 "[Unit]",
                                                 "Maker,Log,csv",
                                                 "Category,,,Error",
                                                 "Time,Event,Counter Elapsed Time,Errors",
                                                 "2013-04-05T10:20:30,Log Start,0,--------",
                                                 "2013-04-05T10:20:34,,2,7",
                                                 "2013-04-05T10:20:35,Log Drop,5,7",
                                                 "2013-04-05T10:20:36,,1,--------",
                                                 "2013-04-05T10:20:38,,3,7",
                                                 "2013-04-05T10:20:40,Log End",
                                             }));
    using Asked = std::vector<std::tuple<TMeasDataType, std::int32_t, std::int32_t>>;
    // Three requests for five lines with a counter column or event: Log Start and the restart line
    // show dashes without asking, and Log End has no values.
    EXPECT_EQ(data.asked, (Asked{{mdCounter, 0, 2}, {mdCounter, 0, 3}, {mdCounter, 0, 2}}));
}

TEST_F(LogCtrlTest, AFullFileContinuesInANewFileWithItsOwnHeads)
{
    SetTiming(ltPeriodic, 1);
    // The limit includes the heads: 4 of them, then Log Start and the line of second 1.
    log.SetMaxCount(6);
    log.Start();
    Tick(0);
    Tick(1); // the sixth line
    EXPECT_EQ(log.LineCount(), 6);
    // Reaching the limit does not change the file; the next line does. The clock stands at
    // 10:20:32 after two ticks, so the new name has that time and its counter is 0 again.
    log.AddEvent("Optical Module Inserted"); // named at its own time
    const std::string next = "Log_20130405T102032_U020304_0.csv";
    EXPECT_EQ(log.FileName(), LogName(next));
    log.Stop();

    EXPECT_EQ(Files(), (std::vector<std::string>{kFirstFile, next}));
    const std::vector<std::string> heads{"[Unit]", "Maker,Log,csv", "Category,,,Error",
                                         "Time,Event,Counter Elapsed Time,Errors"};
    std::vector<std::string> first = heads;
    first.insert(first.end(), {"2013-04-05T10:20:30,Log Start,0,--------", "2013-04-05T10:20:31,,1,7"});
    EXPECT_EQ(ReadLines(PathOf(kFirstFile)), first);
    std::vector<std::string> second = heads;
    second.insert(second.end(),
                  {"2013-04-05T10:20:32,Optical Module Inserted", "2013-04-05T10:20:32,Log End"});
    EXPECT_EQ(ReadLines(PathOf(next)), second);
}

TEST_F(LogCtrlTest, Line65001GoesIntoTheNextFile)
{
    EXPECT_EQ(log.MaxCount(), 65000);
    log.Start();
    const std::string firstName = log.FileName();
    // Starts from the 4 head lines, so 64996 events bring the file exactly to the limit. Without a
    // tick the clock stands still, which is why the next file differs only in its counter.
    for (int line = log.LineCount(); line < 65000; ++line)
        log.AddEvent("e");
    EXPECT_EQ(log.LineCount(), 65000);
    EXPECT_EQ(log.FileName(), firstName);
    log.AddEvent("next");
    // Four heads and the event that did not fit.
    EXPECT_EQ(log.LineCount(), 5);
    EXPECT_NE(log.FileName(), firstName);
    log.Stop();

    EXPECT_EQ(ReadLines(PathOf(kFirstFile)).size(), 65000u);
    const std::vector<std::string> second = ReadLines(PathOf(kSecondFile));
    // One more than the count above, because Stop added Log End.
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(second[3], "Time,Event,Counter Elapsed Time,Errors,LOS,Optical Power 0,Optical Power 1");
    EXPECT_EQ(second[4], "2013-04-05T10:20:30,next");
}

TEST_F(LogCtrlTest, NoFileAndNoWritesWithoutMoreThan100KiBFree)
{
    // The limit itself, 100 * 1024 = 102400 bytes, is not enough; one byte more is. A failed query
    // is treated like a full disk.
    const struct {
        std::optional<std::uint64_t> free;
        bool file;
    } cases[] = {{102400, false}, {std::nullopt, false}, {102401, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.free ? std::to_string(*c.free) : "failed query");
        // Each case starts with an empty folder, so that the number of files at its end is its
        // own.
        fs::remove_all(dir);
        fs::create_directories(dir);
        SetFree(c.free);
        EXPECT_TRUE(log.IsFreeSpace()) << "a stopped log never lacks space";
        log.Start();
        EXPECT_TRUE(log.Started());
        EXPECT_EQ(log.IsFreeSpace(), c.file);
        Tick(0, true);
        Tick(1, true);
        log.AddEvent("System Alarm");
        // Four heads, Log Start, the alarm second and the event make 7.
        EXPECT_EQ(log.LineCount(), c.file ? 7 : 0);
        log.Stop();
        EXPECT_EQ(Files().size(), c.file ? 1u : 0u);
    }
}

TEST_F(LogCtrlTest, AFileThatCannotBeMadeLeavesTheLogStartedWithoutFile)
{
    std::ofstream(dir / "plain") << "x";
    // The parent of this folder is a plain file, so the folder cannot be created. The log still
    // counts as started, and its ticks and events leave nothing behind.
    log.SetDirectory((dir / "plain" / "Log").string()); // below a file: no folder, no file
    log.Start();
    EXPECT_TRUE(log.Started());
    EXPECT_EQ(log.LineCount(), 0);
    EXPECT_EQ(log.FileName(), "");
    Tick(0, true);
    log.AddEvent("System Alarm");
    log.Stop();
    EXPECT_EQ(Files(), std::vector<std::string>{"plain"});

    log.SetDirectory(dir.string()); // the next Start writes again
    log.Start();
    // Only the heads: Log Start is written by the first tick, not by Start.
    EXPECT_EQ(log.LineCount(), 4);
    log.Stop();
}

TEST_F(LogCtrlTest, SettingsTakeEffectAtStartAndRestart)
{
    SetTiming(ltPeriodic, 1);
    log.Restart(); // not started: nothing
    EXPECT_FALSE(log.Started());
    EXPECT_TRUE(Files().empty());

    log.Start();
    TLogCondition cond = log.GetCondition(slNext);
    cond.FilePrefix = "Run";
    log.SetCondition(cond, slNext);
    log.EnableItem(mdCommonStatus, siCfpLos, true);
    // The running log works on its own copy of the settings and items, so the changes above do not
    // reach it yet.
    EXPECT_EQ(log.GetCondition(slCurrent).FilePrefix, "Log");
    ASSERT_EQ(log.Items(slCurrent).size(), 3u);
    EXPECT_FALSE(log.Items(slCurrent)[1]->enabled);

    // Ends the old file with Log End, takes over the next settings and begins a file with the new
    // prefix. LOS is enabled by now, so its column is in the new heads.
    log.Restart();
    EXPECT_TRUE(log.Started());
    EXPECT_EQ(log.GetCondition(slCurrent).FilePrefix, "Run");
    EXPECT_EQ(log.FileName(), LogName("Run_20130405T102030_U020304_0.csv"));
    log.Stop();

    EXPECT_EQ(ReadLines(PathOf(kFirstFile)).back(), "2013-04-05T10:20:30,Log End");
    EXPECT_EQ(ReadLines(PathOf("Run_20130405T102030_U020304_0.csv"))[3],
              "Time,Event,Counter Elapsed Time,Errors,LOS");
}

TEST_F(LogCtrlTest, ItemsAreRegisteredInPlaceAndInitSettingsDisablesThem)
{
    // The same data type and id as the Errors item, so that entry is overwritten at its place and
    // the list stays at three.
    log.RegisterItem("Errors", "Error Count", mdCounter, kErrors, 3, false);
    const auto &items = log.Items(slNext);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->category, "Errors");
    EXPECT_EQ(items[0]->name, "Error Count");
    EXPECT_EQ(items[0]->subitem_count, 3);
    EXPECT_FALSE(log.IsItemEnabled(mdCounter, kErrors));
    // The data type is part of what identifies an item: LOS was registered as mdCommonStatus, so
    // the same id under mdStatus is not found and counts as disabled.
    EXPECT_FALSE(log.IsItemEnabled(mdStatus, siCfpLos)) << "absent";

    // The item and the timing are moved away from their defaults first, so that the checks below
    // can tell that InitSettings reset them.
    log.EnableItem(mdMonitor, kPower, true);
    SetTiming(ltPeriodic, 9);
    log.InitSettings();
    EXPECT_FALSE(log.IsItemEnabled(mdMonitor, kPower));
    const TLogCondition cond = log.GetCondition(slNext);
    EXPECT_EQ(cond.FilePrefix, "Log");
    EXPECT_EQ(cond.Timing, ltError);
    EXPECT_EQ(cond.Interval, 1);
}

} // namespace
