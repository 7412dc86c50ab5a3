// The log and operation-log dialogs on the offscreen platform, opened by a
// channel window through the dialog factory over a small measurement data
// set. The manager's select window and on-screen keyboard are scripted; its
// operation log, events, module writes and message boxes are recorded; the
// folder opener runs a recorder.
#include "AmIf.h"
#include "ChannelWindow.h"
#include "QtTestSupport.h"
#include "framework/AppBase.h"
#include "framework/LogCtrl.h"
#include "framework/MeasData.h"
#include "framework/OpelogCtrl.h"
#include "framework/ParamKinds.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ItemButton.h"
#include "framework/ui/LogSetting.h"

#include "port/disk_space.h"
#include "port/system_action.h"
#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace framework;
using Texts = std::vector<std::string>;
using Ids = std::vector<std::int32_t>;

struct Manager {
    Texts opelog;
    std::vector<std::pair<std::uint32_t, std::int32_t>> events; // id, interval code
    std::vector<std::uint16_t> groups;                          // setting packets written
    Texts boxes;
    int selectCalls = 0;
    std::int32_t chosen = -1;    // the select window's answer, -1: cancelled
    const char *typed = nullptr; // the keyboard's answer, null: cancelled
} g;

} // namespace

extern "C" {
// Always answers yes, so no test here covers a switched-off operation log.
int32_t AmIfIsOpelogEnabled(void)
{
    return 1;
}
int32_t AmIfNotifyOpelogCommand(void *, const char *text)
{
    g.opelog.emplace_back(text);
    return 0;
}
// Reads the parameter as a 32-bit integer and copies it during the call, so the caller's variable
// need not outlive it. An event without a parameter is recorded as -1.
int32_t AmIfSendEvent(uint32_t id, void *parameter)
{
    g.events.emplace_back(id, parameter != nullptr ? *static_cast<const std::int32_t *>(parameter) : -1);
    return 0;
}
int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t count, const QVDATAITEM *items)
{
    for (uint32_t i = 0; i < count; ++i)
        g.groups.push_back(items[i].wDataID);
    return 0;
}
int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    g.boxes.emplace_back(text);
    return 1;
}
// The call is counted before the answer is looked at, so a cancelled window counts as well. On a
// cancel the result stays untouched and 0 is returned; otherwise the request's parameter ID is
// echoed with the chosen row.
int32_t AmIfShowSelectWindow(void *request, void *result)
{
    auto *r = static_cast<QVSELECTWINDOWINFO *>(request);
    ++g.selectCalls;
    if (g.chosen < 0)
        return 0;
    auto *answer = static_cast<QVSELECTWINDOWRESULT *>(result);
    answer->dwParamID = r->dwParamID;
    answer->llSelectedIndex = g.chosen;
    return 1;
}
// A null g.typed plays the cancelled keyboard: the text buffer is left as it was and 0 is
// returned.
int32_t AmIfInputString(HWND, char *text, uint32_t size)
{
    if (g.typed == nullptr)
        return 0;
    std::strncpy(text, g.typed, size);
    return 1;
}
} // extern "C"

namespace
{

// Seven items in two categories, met in mixed order and case, one kept out
// of the log and one without a category.
class TSmallData : public TMeasDataProvider
{
  public:
    // Hands over the whole list whatever types are asked for; the order of Items() is therefore
    // the order in which the dialogs first see the categories.
    void EnumItemInfo(TMeasDataTypes, std::vector<TItemQueryInfo> &infos) override { infos = Items(); }
    // Type and ID must both match. On a miss info is left untouched and false is returned.
    bool QueryItemInfo(TMeasDataType type, std::int32_t id, TItemQueryInfo &info) override
    {
        for (const TItemQueryInfo &i : Items())
            if (i.Info.DataType == type && i.ID == id) {
                info = i;
                return true;
            }
        return false;
    }
    bool QueryItemInfo(const std::string &mnemonic, TItemQueryInfo &info, TMeasDataTypes) override
    {
        for (const TItemQueryInfo &i : Items())
            if (i.Mnemonic == mnemonic) {
                info = i;
                return true;
            }
        return false;
    }

    // Builds the list afresh on each call, so callers cannot change it for one another. IDs 1, 3,
    // 6 and 7 spell one category in three ways, ID 4 carries ciNoLog, ID 5 has an empty category,
    // and the status item stands between them to show that grouping does not need neighbours.
    static std::vector<TItemQueryInfo> Items()
    {
        auto counter = [](std::int32_t id, std::string_view name, std::string_view mnemonic,
                          std::string_view category, TCounterInfoFlags flags = {}) {
            TItemQueryInfo info;
            FillQueryInfo(
                info, mdCounter, id,
                TCounterItemInfo{name, "", mnemonic, category, cfFixed, 0, 0, 1e18L, csAccum, flags});
            return info;
        };
        TItemQueryInfo link;
        FillQueryInfo(link, mdStatus, 2, TStatusItemInfo{"Link", "LINK", "Status", slPositive, {}});
        return {counter(1, "Errors & Drops", "ERRORS", "Error"),
                link,
                counter(3, "Frames", "FRAMES", "error"),
                counter(4, "Hidden", "HIDDEN", "Error", TCounterInfoFlags{ciNoLog}),
                counter(5, "Loose", "LOOSE", ""),
                counter(6, "Bits", "BITS", "Error"),
                counter(7, "FCS", "FCS", "ERROR")};
    }
};

class Form : public TChannel
{
  public:
    using TChannel::TChannel;
    // Creates the data on the first call and returns the same object afterwards. There is no
    // delete here, since a second owner would free it twice.
    TMeasDataProvider *FetchMeasData() override
    {
        if (FData == nullptr)
            FData = new TSmallData; // the window owns it once handed over
        return FData;
    }
    // Notes each call with its phase, for example "12 before", so a test can show that the log
    // dialog causes none.
    void OnSettingChanged(int32_t id, bool isAfter) override
    {
        changes.push_back(std::to_string(id) + (isAfter ? " after" : " before"));
    }
    Texts changes;

  private:
    TSmallData *FData = nullptr;
};

using ui_test::Click;

// The ids of a frame's toggles, in order.
Ids FrameIds(const TFrame_LogSettingCategory &frame)
{
    Ids ids;
    for (int i = 0; i < frame.GetCount(); ++i)
        ids.push_back(frame.Item(i)->ItemID);
    return ids;
}

// The toggle of an item among the dialog's frames.
TItemButton *FindToggle(const std::vector<TFrame_LogSettingCategory *> &frames, std::int32_t id)
{
    // Searches by ID alone, which is enough because the IDs of the test data are unique across the
    // types. A null result means that no frame offers the item.
    for (const TFrame_LogSettingCategory *f : frames)
        for (int i = 0; i < f->GetCount(); ++i)
            if (f->Item(i)->ItemID == id)
                return f->Item(i);
    return nullptr;
}

// Reads the items of the next log, the set that the dialog edits, and not those of a log already
// running.
Ids EnabledLogItems(const TLogControl &log)
{
    Ids ids;
    for (const auto &item : log.Items(slNext))
        if (item->enabled)
            ids.push_back(item->item_id);
    return ids;
}

Ids EnabledOpelogItems(const TOpelogControl &opelog)
{
    Ids ids;
    for (const auto &item : opelog.Items())
        if (item->enabled)
            ids.push_back(item->item_id);
    return ids;
}

// Compares the three fields one by one; Interval counts even when the timing is not periodic.
bool SameCondition(const TLogCondition &a, const TLogCondition &b)
{
    return a.FilePrefix == b.FilePrefix && a.Timing == b.Timing && a.Interval == b.Interval;
}

class LogSettingTest : public ::testing::Test, public test::TChannelWindow<Form>
{
  protected:
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }
    // The order matters: the disk query, action runner and AppInstance are in place before the
    // window is made, and the results are updated before the log items are registered. Folder and
    // clock are set last, on the log control that the finished window provides.
    void SetUp() override
    {
        g = Manager{};
        namespace fs = std::filesystem;
        // The test's name and a random number go into the folder name, so that tests running side
        // by side do not remove each other's files.
        dir = fs::temp_directory_path() /
              ("orvelin-log-setting-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(std::random_device{}()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Reports fixed sizes of 2 GiB and 1 GiB, so the outcome does not hang on the free space
        // of the machine running the test.
        port::setDiskSpaceQuery([](const std::string &) -> std::optional<port::DiskSpace> {
            return port::DiskSpace{std::uint64_t{1} << 31, std::uint64_t{1} << 30, std::uint64_t{1} << 30};
        });
        runner = std::make_shared<port::RecordingActionRunner>();
        previousRunner = port::setActionRunner(runner);
        AppInstance = new TAppBase(0x400, "100GbE", 0);
        Make(nullptr, reinterpret_cast<HQVCHANNEL>(0x101));
        channel->UpdateResults();
        channel->RegisterLogItems(true);
        form->SetDialogFactory(&factory);
        log().SetDirectory(dir.string());
        // A standing clock makes the log's file name predictable: this moment appears in it as
        // 20130405T102030.
        log().SetClock([] { return TStampTime{2013, 4, 5, 10, 20, 30, 0}; });
    }
    // The window is destroyed and pending messages run while AppInstance still exists. Runner,
    // commands and disk query are global to the process, so they are put back for later tests, and
    // the folder is removed last, when the window is gone.
    void TearDown() override
    {
        Reset();
        port::PumpPending();
        delete AppInstance;
        AppInstance = nullptr;
        port::setActionRunner(previousRunner);
        port::clearActionCommands();
        port::setDiskSpaceQuery({});
        std::filesystem::remove_all(dir);
    }

    TLogControl &log() { return channel->LogControl(); }
    TOpelogControl &opelog() { return channel->OpelogControl(); }

    // Opens the dialog from the window and runs `act` on it while it is
    // shown modally; act ends it (OK or Cancel).
    template <typename Dialog> void WhileShown(const std::function<void(Dialog &)> &act)
    {
        bool found = false;
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = dynamic_cast<Dialog *>(w); d != nullptr && d->isVisible()) {
                    found = true;
                    act(*d);
                    // If act forgot to end the dialog, the test fails here and the dialog is
                    // closed, as otherwise the modal call would wait forever.
                    if (d->isVisible()) {
                        ADD_FAILURE() << "still open";
                        d->Close();
                    }
                    return;
                }
        });
        // Any type other than TForm_LogSetting takes the operation log path, so a wrong type shows
        // up as found staying false.
        if constexpr (std::is_same_v<Dialog, TForm_LogSetting>)
            channel->ShowLogSettings();
        else
            channel->ShowOpelogSettings();
        EXPECT_TRUE(found);
        EXPECT_EQ(form->GetActiveDialog(), nullptr);
    }

    // Chooses "Every 10s", types a prefix with characters a file name
    // cannot hold, switches "Bits" on and "Frames" off.
    static void EditEverything(TForm_LogSetting &d)
    {
        g.chosen = 1;
        Click(*d.BtnTiming());
        g.typed = "run.1/a:b";
        Click(*d.EditPrefix());
        FindToggle(d.Categories(), 6)->Click();
        FindToggle(d.Categories(), 3)->Click();
    }

    // The item is enabled before Start so that the running log has it too. The reset at the end
    // drops whatever starting recorded, leaving only the dialog's own calls for the test to
    // compare.
    void StartLogWithFrames()
    {
        log().EnableItem(mdCounter, 3, true);
        log().Start();
        ASSERT_TRUE(log().Started());
        g = Manager{};
    }

    std::filesystem::path dir;
    std::shared_ptr<port::RecordingActionRunner> runner;
    std::shared_ptr<port::SystemActionRunner> previousRunner;
    TLogDialogFactory factory;
};

TEST_F(LogSettingTest, CategoryFrameLaysItemsOutThreeARowAndOffersAllOnOffFromTheSecond)
{
    // Columns start at x 16, 248 and 480, a step of 232, and rows begin at y 64 with a step of 49.
    // The seventh item has index 6, so it lies in row 2, column 0: y is 64 + 2 * 49 = 162, and the
    // frame ends one step lower at 211.
    const struct {
        int count;
        bool allButtons;
        QRect last; // the last toggle
        int height; // the frame's
    } cases[] = {
        {1, false, {16, 64, 216, 35}, 113}, {2, true, {248, 64, 216, 35}, 113},
        {3, true, {480, 64, 216, 35}, 113}, {4, true, {16, 113, 216, 35}, 162},
        {7, true, {16, 162, 216, 35}, 211},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        TFrame_LogSettingCategory frame;
        frame.SetCategory("Error");
        for (int i = 0; i < c.count; ++i)
            frame.AddItem("Item " + std::to_string(i), i % 2 == 0 ? mdCounter : mdStatus, 10 + i, i == 0);
        EXPECT_EQ(frame.GetCount(), c.count);
        // The frame is never shown, so isVisible would be false for both buttons; isVisibleTo asks
        // whether they would show together with the frame.
        EXPECT_EQ(frame.BtnEnableAll()->isVisibleTo(&frame), c.allButtons);
        EXPECT_EQ(frame.BtnDisableAll()->isVisibleTo(&frame), c.allButtons);
        EXPECT_EQ(frame.Item(c.count - 1)->geometry(), c.last);
        EXPECT_EQ(frame.height(), c.height);
    }

    TFrame_LogSettingCategory frame;
    frame.SetCategory("Error");
    EXPECT_EQ(frame.Category(), "Error");
    frame.AddItem("Errors & Drops", mdCounter, 1, true);
    frame.AddItem("Link", mdStatus, 2, false);
    // Qt takes a single ampersand in a button's text as a shortcut mark, so it has to be doubled
    // to appear.
    EXPECT_EQ(frame.Item(0)->text(), QStringLiteral("Errors && Drops")) << "the ampersand shows";
    EXPECT_EQ(frame.Item(0)->Style(), ui::btToggle);
    TMeasDataType type = mdCommonMonitor;
    std::int32_t id = 0;
    bool enabled = false;
    ASSERT_TRUE(frame.GetItem(1, type, id, enabled));
    EXPECT_EQ(type, mdStatus);
    EXPECT_EQ(id, 2);
    EXPECT_FALSE(enabled);
    // Index 2 equals the count and is the first one past the end. The three variables are given
    // values that neither item has, so the checks prove that a refused index leaves the outputs
    // alone.
    for (int bad : {-1, 2}) {
        type = mdSpecial;
        id = 99;
        enabled = true;
        EXPECT_FALSE(frame.GetItem(bad, type, id, enabled));
        EXPECT_EQ(type, mdSpecial);
        EXPECT_EQ(id, 99);
        EXPECT_TRUE(enabled);
    }

    // "All On"/"All Off" switch every toggle and report the frame.
    std::vector<QWidget *> entered;
    frame.SetOnCtrlEnter([&entered](QWidget *w) { entered.push_back(w); });
    frame.BtnEnableAll()->Click();
    EXPECT_TRUE(frame.Item(0)->Checked() && frame.Item(1)->Checked());
    frame.BtnDisableAll()->Click();
    EXPECT_FALSE(frame.Item(0)->Checked() || frame.Item(1)->Checked());
    // The second argument false switches the toggles without calling the handler, so the list
    // still holds just the two entries from the button clicks above.
    frame.EnableAll(true, false);
    EXPECT_TRUE(frame.Item(0)->Checked() && frame.Item(1)->Checked());
    EXPECT_EQ(entered, (std::vector<QWidget *>{&frame, &frame})) << "only when scrolling";
}

TEST_F(LogSettingTest, EachDialogHasOneFramePerCategoryInFirstSeenOrder)
{
    // The two logs get different enabled items, 3 and 2, so a dialog that read the wrong control
    // would fail the toggle check.
    log().EnableItem(mdCounter, 3, true);
    opelog().EnableItem(mdStatus, 2, true);
    auto check = [](TForm_ScrollBase &d, const std::vector<TFrame_LogSettingCategory *> &frames,
                    const QGroupBox &condition, std::int32_t enabledId) {
        // This fatal check leaves only the lambda, but that keeps the indexing below from running
        // past the end of a shorter list.
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0]->Category(), "Error") << "captioned as first seen";
        EXPECT_EQ(frames[1]->Category(), "Status");
        EXPECT_EQ(FrameIds(*frames[0]), (Ids{1, 3, 6, 7})) << "any case, without the unlogged item";
        EXPECT_EQ(FrameIds(*frames[1]), (Ids{2}));
        EXPECT_EQ(FindToggle(frames, 5), nullptr) << "no category, no toggle";
        for (std::int32_t id : {1, 2, 3, 6, 7})
            EXPECT_EQ(FindToggle(frames, id)->Checked(), id == enabledId) << id;
        // Stacked under the condition over the content's width.
        EXPECT_EQ(frames[0]->geometry(), QRect(8, condition.geometry().bottom() + 1, 712, 162));
        // QRect's bottom() is the last row inside the rectangle, so the next frame starts at
        // bottom() + 1. The heights follow from the rows: four items need two rows and 162 pixels,
        // one item needs one row and 113.
        EXPECT_EQ(frames[1]->geometry(), QRect(8, frames[0]->geometry().bottom() + 1, 712, 113));
        // The width is the frame's 712 plus a border of 8 on either side, and the height below
        // adds the same border under the last frame.
        EXPECT_EQ(d.PaneInner()->width(), 728);
        EXPECT_EQ(d.PaneInner()->height(), frames[1]->geometry().bottom() + 1 + 8);
    };
    WhileShown<TForm_LogSetting>([&](TForm_LogSetting &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Log"));
        EXPECT_EQ(d.size(), QSize(904, 533));
        EXPECT_EQ(d.CmdOK()->x(), 800);
        check(d, d.Categories(), *d.GrpCondition(), 3);
        d.CmdCancelClick();
    });
    WhileShown<TForm_OpelogSetting>([&](TForm_OpelogSetting &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Operation Log Select"));
        EXPECT_EQ(d.size(), QSize(901, 533));
        check(d, d.Categories(), *d.GrpCondition(), 2);
        d.CmdCancelClick();
    });
}

TEST_F(LogSettingTest, AFramesAllOnBringsItIntoViewOfTheScrollingContent)
{
    WhileShown<TForm_LogSetting>([](TForm_LogSetting &d) {
        // At its minimum height the dialog cannot show all the content, so the last frame starts
        // out of view and the scroll bar has somewhere to go.
        d.resize(d.width(), d.minimumHeight());
        ASSERT_EQ(d.SbVert()->value(), 0);
        ASSERT_TRUE(d.SbVert()->isVisibleTo(&d)) << "the content is taller than the dialog";
        TFrame_LogSettingCategory &last = *d.Categories().back();
        last.BtnEnableAll()->Click();
        EXPECT_TRUE(last.Item(0)->Checked());
        // The frame's top (with the content's border) at the top of the view.
        EXPECT_EQ(d.SbVert()->value(), last.y() - TForm_ScrollBase::kInnerBorder);
        d.CmdCancelClick();
    });
}

// Follows OK through its effects: the next condition and items are stored, one operation log line
// is written for the timing, the prefix and each enabled item, the event carries the interval, and
// the running log starts again.
TEST_F(LogSettingTest, OkSetsTheNextLogWritesTheOperationLogTellsTheOthersAndRestarts)
{
    StartLogWithFrames();
    // Taken as a copy, because the name is replaced when the log restarts and a reference would
    // then compare with itself.
    const std::string oldFile = log().FileName();
    WhileShown<TForm_LogSetting>([](TForm_LogSetting &d) {
        EXPECT_EQ(d.BtnTiming()->text(), QStringLiteral("Whenever an error occurs"));
        EXPECT_EQ(d.EditPrefix()->text(), QStringLiteral("Log"));
        EditEverything(d);
        EXPECT_EQ(d.BtnTiming()->text(), QStringLiteral("Every 10s"));
        EXPECT_EQ(d.EditPrefix()->text(), QStringLiteral("run1ab"));
        d.CmdOKClick();
    });
    EXPECT_TRUE(SameCondition(log().GetCondition(slNext), {"run1ab", ltPeriodic, 10}));
    EXPECT_EQ(EnabledLogItems(log()), (Ids{6}));
    // "Frames", which was switched off, gets no line; only items that end up enabled are listed.
    EXPECT_EQ(g.opelog, (Texts{":MMEMory:LOG:TIMing E10S", ":MMEMory:LOG:PREFix \"run1ab\"",
                               ":MMEMory:LOG:ITEM BITS"}));
    EXPECT_EQ(g.events, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{11000, 10}}));
    // Restarted: the running log took the new setting into a new file.
    EXPECT_TRUE(log().Started());
    EXPECT_NE(log().FileName(), oldFile);
    const std::string &file = log().FileName();
    // The name is cut after the last slash or backslash, so the check works with the path
    // separators of either platform. It begins with the cleaned prefix and the time of the fixed
    // clock.
    EXPECT_EQ(file.substr(file.find_last_of("/\\") + 1), "run1ab_20130405T102030_U010101_0.csv");
    EXPECT_TRUE(SameCondition(log().GetCondition(slCurrent), {"run1ab", ltPeriodic, 10}));
    // No setting group, no window hook, no message.
    EXPECT_TRUE(g.groups.empty());
    EXPECT_TRUE(channel->changes.empty());
    EXPECT_TRUE(g.boxes.empty());
}

// Every control is changed before Cancel, so an edit written through to the log too early would
// show. The unchanged file name proves that the running log was not restarted either.
TEST_F(LogSettingTest, CancelChangesNothing)
{
    StartLogWithFrames();
    const std::string oldFile = log().FileName();
    WhileShown<TForm_LogSetting>([](TForm_LogSetting &d) {
        EditEverything(d);
        d.BtnDisableAllClick();
        d.CmdCancelClick();
    });
    EXPECT_TRUE(SameCondition(log().GetCondition(slNext), {"Log", ltError, 1}));
    EXPECT_EQ(EnabledLogItems(log()), (Ids{3}));
    EXPECT_EQ(log().FileName(), oldFile);
    EXPECT_TRUE(g.opelog.empty());
    EXPECT_TRUE(g.events.empty());

    opelog().EnableItem(mdCounter, 1, true);
    WhileShown<TForm_OpelogSetting>([](TForm_OpelogSetting &d) {
        d.BtnCounterElapsed()->Click();
        FindToggle(d.Categories(), 2)->Click();
        d.CmdCancelClick();
    });
    // Elapsed time was on by default and its toggle was clicked in the dialog, so true here means
    // that the click was discarded.
    EXPECT_TRUE(opelog().Condition.EnableElapsedTime);
    EXPECT_EQ(EnabledOpelogItems(opelog()), (Ids{1}));
}

TEST_F(LogSettingTest, TimingMatchingNoRowIsKeptOnOk)
{
    // Another application set a 5-second log: no row of the dialog holds it.
    log().SetCondition({"Log", ltPeriodic, 5}, slNext);
    WhileShown<TForm_LogSetting>([](TForm_LogSetting &d) {
        // An index of -1 stands for no selection. OK must then leave the stored timing alone
        // instead of falling back to the first row.
        EXPECT_EQ(d.ParamTiming()->SelectedIndex(), -1);
        EXPECT_EQ(d.BtnTiming()->text(), QString()) << "nothing selected";
        FindToggle(d.Categories(), 1)->Click();
        d.CmdOKClick();
    });
    EXPECT_TRUE(g.boxes.empty());
    EXPECT_TRUE(SameCondition(log().GetCondition(slNext), {"Log", ltPeriodic, 5}));
    EXPECT_EQ(EnabledLogItems(log()), (Ids{1}));
    EXPECT_EQ(g.opelog, (Texts{":MMEMory:LOG:PREFix \"Log\"", ":MMEMory:LOG:ITEM ERRORS"}))
        << "no timing line";
    // The event still goes out, with the kept interval of 5, although the timing itself was not
    // edited.
    EXPECT_EQ(g.events, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{11000, 5}}));

    // A row chosen then wins; a select window cancelled keeps none.
    WhileShown<TForm_LogSetting>([](TForm_LogSetting &d) {
        // The cancelled window comes first to show that the selection stays empty. Row 2 then
        // stores 60 seconds, just as row 1 stood for 10 in EditEverything.
        g.chosen = -1;
        Click(*d.BtnTiming());
        EXPECT_EQ(g.selectCalls, 1);
        EXPECT_EQ(d.BtnTiming()->text(), QString());
        g.chosen = 2;
        Click(*d.BtnTiming());
        d.CmdOKClick();
    });
    EXPECT_TRUE(SameCondition(log().GetCondition(slNext), {"Log", ltPeriodic, 60}));
}

// Covers the filter at three places: the text shown in the field, the condition stored by
// ApplySettings, and FilePrefixText itself. A prefix made up only of forbidden characters becomes
// empty, and ApplySettings still accepts it.
TEST_F(LogSettingTest, PrefixLosesTheCharactersAFileNameCannotHold)
{
    const struct {
        const char *typed;
        const char *kept;
    } cases[] = {
        {"Log", "Log"},
        {"test1", "test1"},
        {"a.b", "ab"},
        {"dir/name", "dirname"},
        {"C:\\x", "Cx"},
        {"\"q\"<l>|p*?", "qlp"},
        {"run 1_x-y(2)", "run 1_x-y(2)"},
        {"./:", ""},
    };
    TLogControl control(nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The dialog is built without a window and never shown, so items and parameters are given
        // by hand in this order, and ApplySettings takes the place of OK.
        TForm_LogSetting d(static_cast<QWidget *>(nullptr));
        d.RegisterItems(control, nullptr);
        TParamMgr none(false);
        d.SetParameters(none);
        g.typed = c.typed;
        Click(*d.EditPrefix());
        EXPECT_EQ(d.EditPrefix()->text().toStdString(), c.kept);
        ASSERT_TRUE(d.ApplySettings());
        EXPECT_EQ(control.GetCondition(slNext).FilePrefix, c.kept);
    }
    // All ten forbidden characters stand singly between the letters, so a character that was
    // missed or a letter lost with its neighbour would show.
    EXPECT_EQ(FilePrefixText("a\"b<c>d|e*f?g.h/i:j\\k"), "abcdefghijk");
}

TEST_F(LogSettingTest, AllItemsOnOffReachEveryFrameAndOpenFolderShowsTheLogFolder)
{
    // The placeholder {folder} is replaced with the log's directory when the command runs, giving
    // one argument "/root," followed by the path. Without a command of its own the test would
    // depend on the platform's default.
    ASSERT_TRUE(port::setActionCommand(port::SystemAction::OpenFolder, {"explorer", "/root,{folder}"}));
    WhileShown<TForm_LogSetting>([](TForm_LogSetting &d) {
        d.BtnEnableAll()->Click();
        // ID 2 is the only item of the second frame, so including it shows that the buttons act on
        // all frames and not just the first.
        for (std::int32_t id : {1, 2, 3, 6, 7})
            EXPECT_TRUE(FindToggle(d.Categories(), id)->Checked()) << id;
        d.BtnDisableAll()->Click();
        for (std::int32_t id : {1, 2, 3, 6, 7})
            EXPECT_FALSE(FindToggle(d.Categories(), id)->Checked()) << id;
        d.BtnOpenFolder()->Click();
        d.CmdCancelClick();
    });
    const std::vector<port::ActionCommand> commands = runner->commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].action, port::SystemAction::OpenFolder);
    EXPECT_EQ(commands[0].argv, (Texts{"explorer", "/root," + dir.string()}));
}

TEST_F(LogSettingTest, OperationLogOkSetsElapsedTimeAndItems)
{
    opelog().EnableItem(mdCounter, 1, true);
    // The second pass starts from what the first one left. In pass one elapsed time goes from on
    // to off, item 1 goes off and item 7 on, leaving {7}; in pass two the same clicks turn all
    // three back, leaving {1}.
    for (bool elapsed : {false, true}) {
        SCOPED_TRACE(elapsed);
        opelog().Condition.EnableElapsedTime = !elapsed;
        WhileShown<TForm_OpelogSetting>([&](TForm_OpelogSetting &d) {
            EXPECT_EQ(d.BtnCounterElapsed()->Checked(), !elapsed);
            EXPECT_EQ(d.BtnCounterElapsed()->text(), QStringLiteral("Elapsed Time"));
            d.BtnCounterElapsed()->Click();
            FindToggle(d.Categories(), 1)->Click();
            FindToggle(d.Categories(), 7)->Click();
            d.CmdOKClick();
        });
        EXPECT_EQ(opelog().Condition.EnableElapsedTime, elapsed);
        EXPECT_EQ(EnabledOpelogItems(opelog()), elapsed ? (Ids{1}) : (Ids{7}));
    }
    // Unlike the log dialog, this one sends no event and writes no operation log line for its own
    // settings.
    EXPECT_TRUE(g.groups.empty());
    EXPECT_TRUE(g.opelog.empty());
    EXPECT_TRUE(g.events.empty());
}

} // namespace
