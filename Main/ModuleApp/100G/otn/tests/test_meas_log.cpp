/*
 * Runs the delay log and the APS log through start, update, stop and export, then compares the CSV
 * files they leave on disk with literal text. The fixture gives each test its own folders, a clock
 * that moves only when told to, and a canned answer for free disk space, so file names, time
 * stamps and space checks are predictable. A test fills a TMeasDataOTN, which the log holds by
 * pointer, and drives the log by hand: Start writes the head, Update adds a row, Stop adds the
 * footer. Further tests cover when a log may be exported and what happens when its file cannot be
 * written.
 */
#include "RunningBuild.h"
#include "otn/engine/MeasDataOTN.h"
#include "otn/engine/MeasLog.h"

#include "framework/LogCtrl.h"
#include "framework/MeasData.h"

#include "port/disk_space.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>

using namespace otn;
using namespace otn_test;
namespace fs = std::filesystem;

namespace
{

// The three numbers end up in the file names as U010203, two digits each. The empty report header
// keeps the expected texts down to what the logs write themselves.
class TOwner : public framework::ILogOwner
{
  public:
    std::int32_t UnitID() const override { return 1; }
    std::int32_t SlotID() const override { return 2; }
    std::int32_t PortID() const override { return 3; }
    void WriteReportHeader(framework::TCsvWriter &, const framework::APP_SAVE_FILE_HEADER &) override {}
};

// Sets cvValid along with the value; a counter left at its default prints as "--------" in the
// logs.
TCounterValue Fixed(std::int64_t v)
{
    TCounterValue c;
    c.Flags = {framework::cvValid};
    c.ValueType = framework::cvFixed;
    c.IntValue = v;
    return c;
}

TCounterValue Float(long double v)
{
    TCounterValue c;
    c.Flags = {framework::cvValid};
    c.ValueType = framework::cvFloat;
    c.FloatValue = v;
    return c;
}

// An overflowed counter is still valid. The log prints a bound such as ">10 s" for it, so the
// stored 0 must not show up in any expected text.
TCounterValue Overflowed()
{
    TCounterValue c = Float(0);
    c.Flags = {framework::cvValid, framework::cvOverflow};
    return c;
}

// Binary mode keeps the "\r\n" line ends, which the expected texts spell out. A file that cannot
// be opened reads as an empty string.
std::string ReadAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MeasLogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Test name plus a random number, so tests running at the same time do not share a folder.
        dir = fs::temp_directory_path() /
              ("orvelin-otn-meas-log-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(std::random_device{}()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Tmp");
        fs::create_directories(dir / "Log");
        // The comma is set on purpose: a log that formatted its numbers with it would split one
        // value over two CSV columns, and the comparisons would fail.
        framework::SetThousandSeparator(',');
        SetFree(std::uint64_t{1} << 30, std::uint64_t{1} << 30);
    }
    void TearDown() override
    {
        // The disk space query and the separator outlive the fixture, so both are reset here;
        // otherwise later tests in the same program would run with them.
        port::setDiskSpaceQuery({});
        framework::SetThousandSeparator('\0');
        fs::remove_all(dir);
    }

    // Free bytes of the log's volume and of the export folder's; nullopt:
    // the volume cannot be asked.
    void SetFree(std::optional<std::uint64_t> tmpBytes, std::optional<std::uint64_t> exportBytes)
    {
        const std::string tmp = (dir / "Tmp").string();
        // Captures copies only, so the query stays usable whatever happens to the fixture's
        // members.
        port::setDiskSpaceQuery([=](const std::string &folder) -> std::optional<port::DiskSpace> {
            // rfind with position 0 is a prefix test: folders under Tmp get tmpBytes, any other
            // folder gets exportBytes.
            const std::optional<std::uint64_t> bytes = folder.rfind(tmp, 0) == 0 ? tmpBytes : exportBytes;
            if (!bytes)
                return std::nullopt;
            // The three figures differ so that reading the wrong one shows. With 103424 bytes the
            // last is 51712, below the limit used in the free space test, and the first is 206848,
            // above it.
            return port::DiskSpace{*bytes * 2, *bytes, *bytes / 2};
        });
    }

    // Call before Start. The clock lambda reads the fixture's now at each call, so a later At()
    // reaches a log that is already running.
    template <typename Log> void Prepare(Log &log)
    {
        log.SetTmpDir((dir / "Tmp").string());
        log.SetDirectory((dir / "Log").string());
        log.SetClock([this] { return now; });
    }
    // Changes the seconds only, so each time stamp in a test lies within 10:20.
    void At(int second) { now.Second = second; }

    // The same file that TmpFileName() reports with a backslash, here as a filesystem path for
    // reading back.
    fs::path TmpLog(const std::string &prefix) const { return dir / "Tmp" / (prefix + "U010203.csv"); }

    fs::path dir;
    framework::TStampTime now{2026, 12, 17, 10, 20, 30, 0};
    TOwner owner;
};

// The first index of Time and TriggerCount picks the row: 1 is PM, 2 to 7 are TCM1 to TCM6.
// TriggerCount[0] is the Tx Frames column. The second index of Time is 0 for maximum, 1 for
// minimum, 2 for average and 3 for the current value.
TEST_F(MeasLogTest, DelayLogIsWrittenWithoutThousandsSeparators)
{
    TRunningBuild build(kFennick);
    TMeasDataOTN data(kFennick);
    TMeasLogControl_Delay log(&owner, &data);
    Prepare(log);
    EXPECT_EQ(log.FilePrefix(), "Delay");
    EXPECT_EQ(log.MeasName(), "DELAY");

    At(30);
    log.Start();
    ASSERT_TRUE(log.Started());
    EXPECT_EQ(log.TmpFileName(), (dir / "Tmp").string() + "\\DelayU010203.csv");
    // Title, section name, start time and column names; each Update then adds one line.
    EXPECT_EQ(log.LineCount(), 4);

    data.Delay.TriggerCount[0] = Fixed(1234567);
    // Time[2][3] is left unset, which gives the dashes under TCM1.
    data.Delay.Time[1][3] = Float(1234.5L);
    data.Delay.Time[3][3] = Overflowed(); // single mode: ">10 s"
    for (std::size_t i = 4; i <= 7; ++i)
        data.Delay.Time[i][3] = Float(static_cast<long double>(i));
    At(31);
    log.Update(data);
    EXPECT_TRUE(log.HasData());

    // The period decides the overflow text: the same Time[3][3] that printed ">10 s" in the first
    // row prints ">5 s" from here on.
    data.Delay.Condition.PeriodSecond = 5;
    data.Delay.TriggerCount[0] = Fixed(1234568);
    data.Delay.Time[1][3] = Float(999.9L);
    At(32);
    log.Update(data);
    EXPECT_EQ(log.LineCount(), 6);

    // These values are set after the last Update and reach the footer through the data pointer
    // given to the constructor. For i = 1 the PM row becomes 1001, 2001.5, 1.0, and the average
    // 1500.26 is rounded to 1500.3.
    for (std::size_t i = 1; i <= 7; ++i) {
        data.Delay.TriggerCount[i] = Fixed(1000 + static_cast<std::int64_t>(i));
        data.Delay.Time[i][0] = Float(2000.5L + static_cast<long double>(i));
        data.Delay.Time[i][1] = Float(static_cast<long double>(i));
        data.Delay.Time[i][2] = Float(1500.26L);
    }
    data.Delay.TriggerCount[7] = Fixed(2345678);
    data.Delay.Time[7][0] = Overflowed(); // a 5 s repeat: ">5 s"
    At(33);
    log.Stop();
    EXPECT_FALSE(log.Started());
    EXPECT_EQ(log.LineCount(), 0);

    EXPECT_EQ(ReadAll(TmpLog("Delay")),
              "Delay Measurement Results\r\n"
              "[Delay Time (us)]\r\n"
              "Start,2026-12-17T10:20:30\r\n"
              "Time,Tx Frames,PM,TCM1,TCM2,TCM3,TCM4,TCM5,TCM6\r\n"
              "2026-12-17T10:20:31,1234567,1234.5,--------,>10 s,4.0,5.0,6.0,7.0\r\n"
              "2026-12-17T10:20:32,1234568,999.9,--------,>5 s,4.0,5.0,6.0,7.0\r\n"
              "Stop,2026-12-17T10:20:33\r\n"
              "[Statistics]\r\n"
              ",Count,Maximum (us),Minimum (us),Average (us)\r\n"
              "PM,1001,2001.5,1.0,1500.3\r\n"
              "TCM1,1002,2002.5,2.0,1500.3\r\n"
              "TCM2,1003,2003.5,3.0,1500.3\r\n"
              "TCM3,1004,2004.5,4.0,1500.3\r\n"
              "TCM4,1005,2005.5,5.0,1500.3\r\n"
              "TCM5,1006,2006.5,6.0,1500.3\r\n"
              "TCM6,2345678,>5 s,7.0,1500.3\r\n");
    const std::string written = ReadAll(TmpLog("Delay"));
    log.Stop(); // nothing open: nothing more is written
    EXPECT_EQ(ReadAll(TmpLog("Delay")), written);
}

TEST_F(MeasLogTest, ApsLogIsWrittenWithoutThousandsSeparators)
{
    TRunningBuild build(kFennick);
    TMeasDataOTN data(kFennick);
    data.APS.Condition.Triggers = {"LOF", "ODU-AIS"};
    // The separator inside this ready-made text has to go as well: the file shows 1000ms.
    data.APS.Condition.ErrorFreePeriod = "1,000ms";
    data.APS.Condition.Threshold = "50ms";
    TMeasLogControl_APS log(&owner, &data);
    Prepare(log);
    EXPECT_EQ(log.FilePrefix(), "APS");
    EXPECT_EQ(log.MeasName(), "APS");

    log.Start();
    // The second member is the threshold result of the value: true prints OK, false prints NG.
    data.APS.Time.Value[0] = {Float(1234.5L), false};
    At(31);
    log.Update(data);
    data.APS.Time.Value[0] = {Float(12.3L), true};
    At(32);
    log.Update(data);
    data.APS.Time.Value[0] = {Overflowed(), false};
    At(33);
    log.Update(data);

    data.APS.MeasCount = 12345;
    // Maximum and average carry false, the minimum true; the single Threshold line of the footer
    // reads NG.
    data.APS.Time.Max = {Float(1234.5L), false};
    data.APS.Time.Min = {Float(12.3L), true};
    data.APS.Time.Ave = {Float(623.4L), false};
    At(34);
    log.Stop();

    EXPECT_EQ(ReadAll(TmpLog("APS")), "APS Measurement Results\r\n"
                                      "[Settings]\r\n"
                                      "Start Trigger (OTU4),LOF\r\n"
                                      "Stop Trigger (OTU4),ODU-AIS\r\n"
                                      "Error Free Period,1000ms\r\n"
                                      "Threshold,50ms\r\n"
                                      "[Switching Time]\r\n"
                                      "Start,2026-12-17T10:20:30\r\n"
                                      "Time,Switching Time (ms),Threshold (OK/NG)\r\n"
                                      "2026-12-17T10:20:31,1234.5,NG\r\n"
                                      "2026-12-17T10:20:32,12.3,OK\r\n"
                                      "2026-12-17T10:20:33,>10 s,NG\r\n"
                                      "Stop,2026-12-17T10:20:34\r\n"
                                      "[Statistics]\r\n"
                                      "Count,12345\r\n"
                                      "Maximum (ms),1234.5\r\n"
                                      "Minimum (ms),12.3\r\n"
                                      "Average (ms),623.4\r\n"
                                      "Threshold,NG\r\n");
}

// NotifyStopped leaves a running log open until it holds a record, whereas Stop closes it in
// either case. Restart drops the records of a running log and, as the end of the test shows, does
// not start a stopped one.
TEST_F(MeasLogTest, NotifyStoppedStopsOnlyALogThatHoldsRecords)
{
    TRunningBuild build(kFennick);
    TMeasDataOTN data(kFennick);
    TMeasLogControl_Delay log(&owner, &data);
    Prepare(log);

    log.NotifyStopped(); // never started
    EXPECT_FALSE(log.Started());
    EXPECT_FALSE(log.CanExport());

    log.Start();
    log.NotifyStopped(); // the measurement has not delivered its first record yet
    EXPECT_TRUE(log.Started());
    EXPECT_EQ(log.LineCount(), 4);
    EXPECT_FALSE(log.CanExport());

    // No counter is set, yet the row of dashes counts as a record.
    log.Update(data);
    log.Restart(); // a changed setting: a new log, no records
    EXPECT_TRUE(log.Started());
    EXPECT_FALSE(log.HasData());
    EXPECT_EQ(log.LineCount(), 4);
    log.NotifyStopped();
    EXPECT_TRUE(log.Started());

    log.Update(data);
    log.NotifyStopped();
    EXPECT_FALSE(log.Started());
    EXPECT_TRUE(log.CanExport());
    const std::string text = ReadAll(TmpLog("Delay"));
    EXPECT_EQ(text.substr(text.find("Stop,")), "Stop,2026-12-17T10:20:30\r\n"
                                               "[Statistics]\r\n"
                                               ",Count,Maximum (us),Minimum (us),Average (us)\r\n"
                                               "PM,--------,--------,--------,--------\r\n"
                                               "TCM1,--------,--------,--------,--------\r\n"
                                               "TCM2,--------,--------,--------,--------\r\n"
                                               "TCM3,--------,--------,--------,--------\r\n"
                                               "TCM4,--------,--------,--------,--------\r\n"
                                               "TCM5,--------,--------,--------,--------\r\n"
                                               "TCM6,--------,--------,--------,--------\r\n");
    log.Restart(); // stopped: stays stopped
    EXPECT_FALSE(log.Started());
}

// Both volumes must have more than 100 whole KiB free: 103424 bytes are 101 KiB and pass, 103423
// bytes still count as 100 and do not. A volume that gives no answer counts as full.
TEST_F(MeasLogTest, FreeSpaceCountsOnBothTheLogAndTheExportVolume)
{
    constexpr std::uint64_t kLimit = 100 * 1024;
    struct Case {
        const char *what;
        std::optional<std::uint64_t> tmp, exportDir;
        bool free;
    };
    const Case cases[] = {
        {"both ample", kLimit + 1024, kLimit + 1024, true},
        {"log volume at the limit", kLimit + 1023, kLimit + 1024, false},
        {"export volume at the limit", kLimit + 1024, kLimit, false},
        {"log volume unknown", std::nullopt, kLimit + 1024, false},
        {"export volume unknown", kLimit + 1024, std::nullopt, false},
    };
    TRunningBuild build(kFennick);
    TMeasDataOTN data(kFennick);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMeasLogControl_APS log(&owner, &data);
        Prepare(log);
        SetFree(c.tmp, c.exportDir);
        // Before Start the answer is true for every case, even with an unknown volume; the limits
        // apply to a running log.
        EXPECT_TRUE(log.IsFreeSpace()) << "not started";
        log.Start();
        ASSERT_TRUE(log.Started());
        EXPECT_EQ(log.IsFreeSpace(), c.free);
        log.Stop();
    }
}

TEST_F(MeasLogTest, NoFreeSpaceStopsTheLogWithItsFooter)
{
    TRunningBuild build(kFennick);
    TMeasDataOTN data(kFennick);
    TMeasLogControl_APS log(&owner, &data);
    Prepare(log);
    log.Start();
    // The channel's rule for each new record.
    const auto record = [&] {
        if (log.IsFreeSpace())
            log.Update(data);
        else
            log.Stop();
    };
    record();
    // Nine lines of head, settings included, plus the one record.
    EXPECT_EQ(log.LineCount(), 10);
    // Only the export volume drops to the limit, and that alone is enough to end the log. The
    // second record is not written, but the footer still is, and the log can be exported.
    SetFree(std::uint64_t{1} << 30, 100 * 1024);
    record();
    EXPECT_FALSE(log.Started());
    const std::string text = ReadAll(TmpLog("APS"));
    EXPECT_EQ(text.substr(text.find("Time,")), "Time,Switching Time (ms),Threshold (OK/NG)\r\n"
                                               "2026-12-17T10:20:30,--------,OK\r\n"
                                               "Stop,2026-12-17T10:20:30\r\n"
                                               "[Statistics]\r\n"
                                               "Count,0\r\n"
                                               "Maximum (ms),--------\r\n"
                                               "Minimum (ms),--------\r\n"
                                               "Average (ms),--------\r\n"
                                               "Threshold,OK\r\n");
    EXPECT_TRUE(log.CanExport());
}

// The clock stands still, so both exports carry the same time stamp and only the number at the end
// keeps the second from replacing the first.
TEST_F(MeasLogTest, TwoExportsOfOneLogGiveTwoFiles)
{
    TRunningBuild build(kFennick);
    TMeasDataOTN data(kFennick);
    TMeasLogControl_Delay log(&owner, &data);
    Prepare(log);
    EXPECT_FALSE(log.ExportFile()) << "no log yet";
    log.Start();
    log.Update(data);
    EXPECT_FALSE(log.CanExport()) << "still written";
    EXPECT_FALSE(log.ExportFile());
    log.Stop();

    const std::string logText = ReadAll(TmpLog("Delay"));
    const std::string stem = (dir / "Log").string() + "\\Delay_20261217T102030_U010203_";
    ASSERT_TRUE(log.ExportFile());
    EXPECT_EQ(log.LastFileName(), stem + "0.csv");
    ASSERT_TRUE(log.ExportFile());
    EXPECT_EQ(log.LastFileName(), stem + "1.csv");
    EXPECT_EQ(ReadAll(dir / "Log" / "Delay_20261217T102030_U010203_0.csv"), logText);
    EXPECT_EQ(ReadAll(dir / "Log" / "Delay_20261217T102030_U010203_1.csv"), logText);

    // The logs create no folder: without the log folder the copy fails.
    log.SetDirectory((dir / "missing").string());
    EXPECT_FALSE(log.ExportFile());
    // The next start overwrites the log: not exportable until it stops.
    log.Start();
    EXPECT_FALSE(log.CanExport());
    log.Stop();
    // The new log has no record, so it is shorter than the old one; had it been appended to, it
    // would be longer.
    EXPECT_LT(ReadAll(TmpLog("Delay")).size(), logText.size());
}

TEST_F(MeasLogTest, ALogThatCannotBeWrittenStaysOutOfTheWay)
{
    TRunningBuild build(kFennick);
    TMeasDataOTN data(kFennick);
    data.Delay.TriggerCount[0] = Fixed(7);

    // No Tmp folder: no file, no message, nothing started.
    TMeasLogControl_Delay missing(&owner, &data);
    Prepare(missing);
    // Replaces the folder that Prepare set, and must come before Start, which opens the file.
    missing.SetTmpDir((dir / "gone").string());
    missing.Start();
    EXPECT_FALSE(missing.Started());
    missing.Update(data);
    missing.NotifyStopped();
    missing.Stop();
    EXPECT_FALSE(missing.HasData());
    EXPECT_EQ(missing.LineCount(), 0);
    EXPECT_FALSE(missing.CanExport());
    EXPECT_FALSE(fs::exists(dir / "gone"));

    // A full volume: the header's write fails and the log stops, the
    // measurement's data stay as they are.
    fs::create_symlink("/dev/full", TmpLog("APS"));
    TMeasLogControl_APS full(&owner, &data);
    Prepare(full);
    full.Start();
    EXPECT_FALSE(full.Started());
    EXPECT_EQ(full.LineCount(), 0);
    // After the failed start, Update and Stop must do nothing, so the caller need not check
    // whether the log is running.
    full.Update(data);
    full.Stop();
    EXPECT_FALSE(full.HasData());
    EXPECT_EQ(data.Delay.TriggerCount[0].IntValue, 7);
}

} // namespace
