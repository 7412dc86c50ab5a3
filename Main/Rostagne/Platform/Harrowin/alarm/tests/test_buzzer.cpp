// The buzzer: start-up tones and the alarm cycle through a recording tone
// output, command 20006 with the test window, the exports and the 4-byte
// entry of setting files.
#include "AmIf.h"
#include "CQvBzBuzzerMng.h"
#include "CQvFlFile.h"
#include "FakeErrorHost.h"

#include "port/paths.h"
#include "port/tone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Tone = port::RecordingToneOutput::Tone;

namespace
{

using alarmtest::WriteSettings;

// Polls every 2 ms and gives up after five seconds, so a tone that never comes fails the test
// instead of hanging it. The condition is tested before the clock, so one that already holds
// returns without a sleep.
template <typename Pred> bool WaitFor(Pred pred)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Shared between the test and the window the buzzer owns. It lives outside the window so that the
// calls can still be read after the buzzer has let the window go.
struct TestWindowLog {
    std::mutex lock;
    std::vector<std::string> calls;
    std::vector<std::string> Calls()
    {
        // Returns a copy made under the lock, so a test can compare it while further calls are
        // still being added.
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
};

class RecordingTestWindow : public IQvBzTestWindow
{
  public:
    explicit RecordingTestWindow(TestWindowLog *log) : log_(log) {}
    void Show(bool visible) override { Add(visible ? "show" : "hide"); }
    void PostTone(WPARAM on, LPARAM frequency) override
    {
        // Puts state and frequency into one string: on = 1 with 3000 becomes "on 3000", on = 0
        // becomes "off 3000".
        Add((on != 0 ? "on " : "off ") + std::to_string(frequency));
    }

  private:
    void Add(const std::string &call)
    {
        std::lock_guard<std::mutex> guard(log_->lock);
        log_->calls.push_back(call);
    }
    TestWindowLog *log_;
};

class Buzzer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Written before any test builds its manager. The test-window case overwrites it with
        // "on", again ahead of the constructor, because it expects IsTestMode() to hold before
        // OnCreate.
        WriteSettings("[Buzzer]\nTestMode=OFF\n");
        // The earlier output is kept so that TearDown can put it back and later tests do not play
        // into this recorder.
        previous = port::setToneOutput(tones);
    }
    void TearDown() override
    {
        port::setToneOutput(previous);
        // The factory captures a log that is local to one test, so it must not stay installed
        // after that test ends.
        CQvBzBuzzerMng::SetTestWindowFactory({});
    }
    std::shared_ptr<port::RecordingToneOutput> tones = std::make_shared<port::RecordingToneOutput>();
    std::shared_ptr<port::ToneOutput> previous;
};

// Frequency and duration of tones 0, 1 and 2. The tests below rely on the same numbering: alarm
// tone 1 sounds at 3200 and tone 2 at 3400.
const std::vector<Tone> kStartup = {{3000, 100}, {3200, 100}, {3400, 100}};

} // namespace

TEST_F(Buzzer, StartupTonesPlayWhateverTheSettingAndAnAlarmSoundsOnlyWithTheSettingOn)
{
    CQvBzBuzzerMng off;
    off.SetAlarmTone(1, 2);
    ASSERT_EQ(off.OnCreate(0), 0);
    ASSERT_TRUE(WaitFor([&] { return tones->tones().size() >= 3; }));
    // Two more cycles with the alarm asked for: the setting is off.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // Stopping comes before the comparison, so no tone can be added between the wait and the
    // check.
    off.OnExit();
    EXPECT_FALSE(off.IsRunning());
    EXPECT_EQ(tones->tones(), kStartup);

    tones->clear();
    CQvBzBuzzerMng on;
    on.SetBuzzerSetting(1);
    on.SetAlarmTone(1, 1);
    ASSERT_EQ(on.OnCreate(0), 0);
    // Waits for the fourth tone, the first alarm tone after the three start-up tones, and then
    // exits at once. A second alarm tone would break the exact comparison below.
    ASSERT_TRUE(WaitFor([&] { return tones->tones().size() >= 4; }));
    on.OnExit(); // wakes the worker from its pause
    std::vector<Tone> expected = kStartup;
    expected.push_back({3200, 500});
    EXPECT_EQ(tones->tones(), expected);
}

TEST_F(Buzzer, AlarmToneIsReadAfreshAndUnknownTonesAreSilent)
{
    CQvBzBuzzerMng buzzer;
    // With test mode off, 7 and -1 select no tone and add nothing. Tone 2 is recorded with the
    // caller's duration of 40, not the 100 of the start-up tones.
    buzzer.PlayTone(7, 100);
    buzzer.PlayTone(-1, 100);
    buzzer.PlayTone(2, 40);
    EXPECT_EQ(tones->tones(), (std::vector<Tone>{{3400, 40}}));
}

TEST_F(Buzzer, CommandTogglesTheSettingAndTheTestWindowFollowsIt)
{
    WriteSettings("[Buzzer]\nTestMode=on\n");
    TestWindowLog log;
    // The log is captured by reference and declared before the buzzer, so it is destroyed after
    // it.
    CQvBzBuzzerMng::SetTestWindowFactory([&] { return std::make_unique<RecordingTestWindow>(&log); });
    CQvBzBuzzerMng buzzer;
    ASSERT_TRUE(buzzer.IsTestMode());
    ASSERT_EQ(buzzer.OnCreate(0), 0);
    // The start-up tones go to the window, never to the speaker.
    ASSERT_TRUE(WaitFor([&] { return log.Calls().size() >= 7; }));
    // One "hide" from creation plus an on/off pair for each of three tones gives the seven calls
    // waited for.
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"hide", "on 3000", "off 3000", "on 3200", "off 3200",
                                                     "on 3400", "off 3400"}));
    EXPECT_TRUE(tones->tones().empty());

    EXPECT_EQ(buzzer.GetCommandCount(), 1u);
    EXPECT_EQ(buzzer.GetCommandID(0), 20006u);
    // An index past the last command yields 0 rather than an error.
    EXPECT_EQ(buzzer.GetCommandID(1), 0u);
    ASSERT_NE(buzzer.GetCommandInfo(20006), nullptr);
    EXPECT_STREQ(buzzer.GetCommandInfo(20006)->lpszName, "Buzzer Setting");
    EXPECT_EQ(buzzer.GetCommandInfo(20007), nullptr);
    EXPECT_EQ(buzzer.ExecCommand(20007), 0);

    EXPECT_EQ(buzzer.ExecCommand(20006), 1);
    EXPECT_EQ(buzzer.GetBuzzerSetting(), 1);
    EXPECT_EQ(buzzer.GetCommandState(20006)->nCheck, 1);
    EXPECT_TRUE(buzzer.IsTestWindowShown());
    EXPECT_EQ(buzzer.ExecCommand(20006), 1);
    EXPECT_EQ(buzzer.GetBuzzerSetting(), 0);
    EXPECT_EQ(buzzer.GetCommandState(20006)->nCheck, 0);
    EXPECT_FALSE(buzzer.IsTestWindowShown());

    // In test mode any other value is the frequency itself.
    buzzer.PlayTone(1234, 1);
    // OnExit adds the closing "hide", so the log is read only after it.
    buzzer.OnExit();
    const std::vector<std::string> calls = log.Calls();
    // Skips the seven start-up calls checked above. What remains is "show" and "hide" from the two
    // commands, the pair from PlayTone and the "hide" from OnExit.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 7, calls.end()),
              (std::vector<std::string>{"show", "hide", "on 1234", "off 1234", "hide"}));
}

TEST_F(Buzzer, SettingSevenCountsAsOnAndTheNextCommandTurnsItOff)
{
    EXPECT_EQ(AmIfSetBuzzerSetting(7), 1);
    EXPECT_EQ(AmIfGetBuzzerSetting(), 7);
    EXPECT_EQ(AmIfSetBuzzerSetting(0), 1);
    EXPECT_EQ(AmIfGetBuzzerSetting(), 0);

    CQvBzBuzzerMng buzzer;
    buzzer.OnCreate(0);
    // The raw value is stored and reported as the check mark, yet the command only asks whether it
    // is nonzero: 7 becomes 0, not 1.
    buzzer.SetBuzzerSetting(7);
    EXPECT_EQ(buzzer.GetCommandState(20006)->nCheck, 7);
    buzzer.ExecCommand(20006);
    EXPECT_EQ(buzzer.GetBuzzerSetting(), 0);
    buzzer.SetBuzzerSetting(7);
    // Initialize also returns the setting to 0, whatever it held.
    buzzer.Initialize();
    EXPECT_EQ(buzzer.GetBuzzerSetting(), 0);
    buzzer.OnExit();
}

TEST_F(Buzzer, SettingFileEntryIsFourLittleEndianBytesAndAShortEntryLeavesTheSetting)
{
    const fs::path dir = fs::path(port::programDir()) / "buzzer-files";
    fs::create_directories(dir);
    const std::string full = (dir / "full.dat").string();
    {
        CQvBzBuzzerMng buzzer;
        // Four different bytes make the order visible: 0x01020307 must come out as 07 03 02 01.
        buzzer.SetBuzzerSetting(0x01020307);
        CQvFlFile file;
        ASSERT_EQ(file.OpenForWrite(full.c_str()), 0);
        EXPECT_EQ(buzzer.SaveSetting(&file, 1, 0), 0);
        file.Close();
    }
    std::ifstream in(full, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, (std::vector<char>{7, 3, 2, 1}));

    struct Case {
        const char *name;
        std::vector<char> content;
        int result;
        int32_t setting;
    };
    // Two bytes are not taken as a partial value: the load answers 215 and the setting stays 5
    // instead of becoming 7.
    const Case cases[] = {
        {"full", {7, 3, 2, 1}, 0, 0x01020307},
        {"short", {7, 0}, 215, 5},
        {"empty", {}, 215, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / (std::string(c.name) + ".in")).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is opened for reading.
        std::ofstream(path, std::ios::binary)
            .write(c.content.data(), static_cast<std::streamsize>(c.content.size()));
        CQvBzBuzzerMng buzzer;
        // 5 occurs in none of the contents, so an untouched setting can be told from a loaded one.
        buzzer.SetBuzzerSetting(5);
        CQvFlFile file;
        ASSERT_EQ(file.OpenForRead(path.c_str()), 0);
        EXPECT_EQ(buzzer.LoadSetting(&file, 1, 0, nullptr), c.result);
        EXPECT_EQ(buzzer.GetBuzzerSetting(), c.setting);
    }
}
