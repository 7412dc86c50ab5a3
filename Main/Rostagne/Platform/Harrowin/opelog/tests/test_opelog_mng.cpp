// The operation log over a recording host: the lines of a file, the unit
// entry lines, the start and stop order, a failed open, the exit.
#include "CQvOlOpelogMng.h"
#include "QvCmRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

// Drives the operation log manager against fakes and checks both what it writes and the order in
// which it calls out. The host fake gathers the file's bytes in one string and notes opens,
// closes, lamp changes and dialog registrations in a call list; the panel fake appends to that
// same list, so the order between host and panel can be compared too. The fixture wires both into
// a fresh manager for each test. Writes are not in the call list, so their place among the other
// calls is not checked.
class RecordingHost : public IQvOlOpelogHost
{
  public:
    std::string LogFolder() override { return "/logs/"; }
    std::string MakeTimeStampFileName(const char *extension) override
    {
        // A fixed stamp lets the tests compare the whole path. The manager passes the extension
        // without a dot: "txt" gives "20240131T235959123.txt".
        return "20240131T235959123." + std::string(extension);
    }
    int32_t BeginSaveFile(const char *path, void **file) override
    {
        // Recorded before the error check, so a refused open still shows in the list; the file
        // handle is then left unset.
        calls.push_back(std::string("open ") + path);
        if (openError != 0)
            return openError;
        *file = &content;
        return 0;
    }
    int32_t WriteFile(void *file, const void *buffer, uint32_t length) override
    {
        // The address of the content string serves as the file handle, which proves that the
        // manager hands back what the open gave it.
        EXPECT_EQ(file, &content);
        content.append(static_cast<const char *>(buffer), length);
        return 0;
    }
    int32_t EndFile(void *file) override
    {
        EXPECT_EQ(file, &content);
        calls.push_back("close");
        return 0;
    }
    void SetLEDStatus(uint32_t led, int32_t status) override
    {
        calls.push_back("led " + std::to_string(led) + " " + std::to_string(status));
    }
    const QVSLOTINFO *GetSlotInfo(void *handle) override
    {
        // An unregistered handle, null included, yields no slot. Map nodes do not move, so a
        // returned pointer survives later insertions.
        const auto it = slots.find(handle);
        return it == slots.end() ? nullptr : &it->second;
    }
    void RegistModalDlgHandle(HWND) override { calls.push_back("regist"); }
    void ReleaseModalDlgHandle(HWND) override { calls.push_back("release"); }

    int32_t openError = 0;
    std::string content;
    std::vector<std::string> calls;
    std::map<void *, QVSLOTINFO> slots;
};

class RecordingPanel : public IQvOlOpelogPanel
{
  public:
    explicit RecordingPanel(std::vector<std::string> *calls) : calls_(calls) {}
    HWND Handle() const override { return nullptr; }
    void Raise() override { calls_->push_back("raise"); }
    void PostClose() override { calls_->push_back("post close"); }

  private:
    std::vector<std::string> *calls_;
};

class OpelogMng : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        manager.SetHost(&host);
        // The factory is shared by all managers and captures this fixture, so TearDown must clear
        // it before the fixture goes.
        CQvOlOpelogMng::SetPanelFactory([this](CQvOlOpelogMng &) {
            host.calls.push_back("panel");
            panels.push_back(std::make_unique<RecordingPanel>(&host.calls));
            // The manager gets a bare pointer while the fixture keeps ownership; a posted close is
            // only recorded and destroys nothing.
            return panels.back().get();
        });
        ASSERT_EQ(manager.OnCreate(0), 0);
    }
    void TearDown() override { CQvOlOpelogMng::SetPanelFactory({}); }

    // A slot whose module carries the unit entry number.
    void *Slot(int index, int32_t entry, bool withModule = true)
    {
        // The module record's address doubles as the slot handle: a new index (0 to 7) makes a new
        // handle, a reused one overwrites the earlier slot.
        modules[index].lSlotNumber = entry;
        QVSLOTINFO slot{};
        slot.lpModuleInfo = withModule ? &modules[index] : nullptr;
        host.slots[&modules[index]] = slot;
        return &modules[index];
    }

    // Declared before the manager and the panels, so it is destroyed after both, which hold
    // pointers into it.
    RecordingHost host;
    CQvOlOpelogMng manager;
    std::vector<std::unique_ptr<RecordingPanel>> panels;
    QVMODULEINFO modules[8]{};
};

TEST_F(OpelogMng, StartStopOrderAndTheLinesOfOneFile)
{
    EXPECT_EQ(manager.ExecCommand(20021), 1);
    EXPECT_EQ(manager.ExecCommand(20021), 1); // same file, the panel raised
    EXPECT_EQ(manager.IsEnabled(), 1);
    EXPECT_EQ(manager.FilePath(), "/logs/OperationLog_20240131T235959123.txt");
    void *a1 = Slot(0, 3);
    // A different handle with the same entry number 3: the expected text has a single ":UENTry:ID
    // 3" line for both commands.
    void *a2 = Slot(1, 3);
    void *b = Slot(2, 5);
    manager.NotifyCommand(a1, ":SOURce:STReam:STARt");
    manager.NotifyCommand(a2, ":SOURce:STReam:STOP");
    manager.NotifyCommand(b, "");      // the unit entry line only
    manager.NotifyCommand(b, nullptr); // same handle: nothing
    // A null handle has no slot, so the command is written without a unit entry line.
    manager.NotifyCommand(nullptr, ":SYSTem:PRINt:COPY");
    manager.NotifyCommand(Slot(3, 0), ":A");        // entry 0: no line
    manager.NotifyCommand(Slot(4, 7, false), ":B"); // no module record: no line
    // Only a positive value selects the "###" mark: -5 and 0 both give "***", 7 gives "###".
    manager.WriteComment("low", -5);
    manager.WriteComment("high", 7);
    manager.WriteComment("plain", 0);
    EXPECT_EQ(manager.ExecCommand(20022), 1);
    EXPECT_EQ(manager.IsEnabled(), 0);
    // A command number the manager does not serve returns 0, where start and stop return 1.
    EXPECT_EQ(manager.ExecCommand(20023), 0);

    EXPECT_EQ(host.content, "*** Operation Log Start\r\n"
                            ":UENTry:ID 3\r\n"
                            ":SOURce:STReam:STARt\r\n"
                            ":SOURce:STReam:STOP\r\n"
                            ":UENTry:ID 5\r\n"
                            ":SYSTem:PRINt:COPY\r\n"
                            ":A\r\n"
                            ":B\r\n"
                            "*** low\r\n"
                            "### high\r\n"
                            "*** plain\r\n"
                            "*** Operation Log End\r\n");
    // The second start adds only "raise" and another "led 15 1", with no second open. On stop the
    // dialog is released and its close posted before the file is closed, and the lamp goes off
    // last.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"open /logs/OperationLog_20240131T235959123.txt", "panel",
                                                    "regist", "led 15 1", "raise", "led 15 1", "release",
                                                    "post close", "close", "led 15 0"}));
}

TEST_F(OpelogMng, UnitEntriesAreTrackedWhileOffAndResetByANewFile)
{
    void *a = Slot(0, 3);
    manager.NotifyCommand(a, ":X"); // off: dropped, but remembered
    manager.WriteComment("dropped", 1);
    EXPECT_EQ(manager.Start(), 0);
    manager.NotifyCommand(a, ":Y"); // a new file: the entry line again
    manager.Stop();
    // Had the entry from before the start been kept, ":Y" would follow the start line directly.
    EXPECT_EQ(host.content, "*** Operation Log Start\r\n:UENTry:ID 3\r\n:Y\r\n*** Operation Log End\r\n");
}

TEST_F(OpelogMng, AFailedOpenStaysOffWithoutPanelOrLamp)
{
    host.openError = 202;
    // The host's open error comes back from the start unchanged.
    EXPECT_EQ(manager.Start(), 202);
    EXPECT_EQ(manager.IsEnabled(), 0);
    EXPECT_EQ(manager.Panel(), nullptr);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"open /logs/OperationLog_20240131T235959123.txt"}));
    // A stop while off only switches the lamp off.
    host.calls.clear();
    EXPECT_EQ(manager.Stop(), 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"led 15 0"}));
    EXPECT_EQ(host.content, "");
}

TEST_F(OpelogMng, ExitStopsAndAGonePanelIsForgotten)
{
    manager.Start();
    ASSERT_NE(manager.Panel(), nullptr);
    // The panel object itself lives on in the fixture; only the manager's pointer is dropped.
    manager.PanelGone(panels.back().get());
    EXPECT_EQ(manager.Panel(), nullptr);
    manager.Start(); // a new panel for the running log
    EXPECT_EQ(panels.size(), 2u);
    host.calls.clear();
    EXPECT_EQ(manager.OnExit(), 0);
    // One release and one posted close: only the second panel is still known at exit.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"release", "post close", "close", "led 15 0"}));
    EXPECT_EQ(manager.IsEnabled(), 0);
}

} // namespace
