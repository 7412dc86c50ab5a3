#include "CQvAmHarrowin.h"

#include "port/message.h"
#include "port/msgbox.h"
#include "port/paths.h"
#include "port/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace
{

class PlatformTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CQvAmHarrowin::ResetConnectionLostReportForTest();
        boxes_ = std::make_shared<port::RecordingMessageBox>();
        previous_ = port::setMessageBoxService(boxes_);
    }
    void TearDown() override { port::setMessageBoxService(previous_); }

    std::shared_ptr<port::RecordingMessageBox> boxes_;
    std::shared_ptr<port::MessageBoxService> previous_;
};

MSG plain(UINT message = port::WM_NULL)
{
    MSG m{};
    m.message = message;
    return m;
}

// Records from several threads come out one per call, each thread's records
// in the order it queued them; the idle message serves nothing.
TEST_F(PlatformTest, QueueFilledFromThreadsDrainsOneRecordPerMessage)
{
    CQvAmHarrowin am;
    std::vector<std::pair<int, int>> seen; // (thread, sequence)
    int idles = 0;
    CQvAmHarrowinHooks hooks;
    hooks.systemConfig = [&](LPARAM arg) {
        seen.emplace_back(static_cast<int>(arg >> 16), static_cast<int>(arg & 0xFFFF));
    };
    hooks.idle = [&] { ++idles; };
    am.SetHooks(hooks);

    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&am, t] {
            for (int i = 0; i < kEach; ++i)
                am.PostDelayMessage(WM_AM_SYSTEM_CONFIG, 0, (static_cast<LPARAM>(t) << 16) | i);
        });
    // Drain on this thread while the producers are still filling.
    std::size_t calls = 0;
    MSG idle = plain(WM_AM_IDLE), other = plain();
    while (seen.size() < kThreads * kEach) {
        const std::size_t before = seen.size();
        EXPECT_EQ(am.PreTranslateMessage(&idle), 0);
        EXPECT_EQ(seen.size(), before);
        am.PreTranslateMessage(&other);
        ASSERT_LE(seen.size(), before + 1);
        ASSERT_LT(++calls, 10'000'000u);
    }
    for (auto &p : producers)
        p.join();
    EXPECT_EQ(am.PendingDelayMessages(), 0u);
    EXPECT_GT(idles, 0);

    std::vector<int> next(kThreads, 0);
    for (auto [t, i] : seen) {
        ASSERT_EQ(i, next[t]) << "thread " << t;
        ++next[t];
    }
}

TEST_F(PlatformTest, IdleMessageLeavesQueueAndKindsSendTheirEvents)
{
    CQvAmHarrowin am;
    std::vector<int> events;
    CQvAmHarrowinHooks hooks;
    hooks.sendEvent = [&](int e) { events.push_back(e); };
    hooks.offerMessage = [](MSG *m) -> BOOL { return m->message == 7 ? 1 : 0; };
    am.SetHooks(hooks);
    am.PostDelayMessage(WM_AM_PANEL_STATE_CHANGED, 0, 0);
    am.PostDelayMessage(WM_AM_COMMAND_STATE_CHANGED, 0, 0);

    MSG idle = plain(WM_AM_IDLE);
    EXPECT_EQ(am.PreTranslateMessage(&idle), 0);
    EXPECT_TRUE(events.empty());
    MSG taken = plain(7);
    EXPECT_EQ(am.PreTranslateMessage(&taken), 1); // the offered answer, queue still served
    EXPECT_EQ(events, std::vector<int>{10013});
    MSG none = plain();
    EXPECT_EQ(am.PreTranslateMessage(&none), 0);
    EXPECT_EQ(events, (std::vector<int>{10013, 10010}));
    EXPECT_EQ(am.PreTranslateMessage(&none), 0);
    EXPECT_EQ(events.size(), 2u);

    // A message for a window that is gone is dropped.
    MSG stale = plain();
    stale.hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777));
    EXPECT_EQ(am.PreTranslateMessage(&stale), 1);
}

// A record that queues another while it runs (as the initial settings do)
// must not lock up, and the new record waits for the next message.
TEST_F(PlatformTest, RecordMayQueueWhileRunning)
{
    CQvAmHarrowin am;
    std::vector<int> events;
    CQvAmHarrowinHooks hooks;
    hooks.sendEvent = [&](int e) {
        events.push_back(e);
        if (e == 10010)
            am.PostDelayMessage(WM_AM_PANEL_STATE_CHANGED, 0, 0);
    };
    am.SetHooks(hooks);
    am.PostDelayMessage(WM_AM_COMMAND_STATE_CHANGED, 0, 0);
    MSG none = plain();
    am.PreTranslateMessage(&none);
    EXPECT_EQ(events, std::vector<int>{10010});
    EXPECT_EQ(am.PendingDelayMessages(), 1u);
    am.PreTranslateMessage(&none);
    EXPECT_EQ(events, (std::vector<int>{10010, 10013}));
}

// A loss arriving twice from communication's thread: one box, one close
// request; the second record is taken and does nothing.
TEST_F(PlatformTest, ConnectionLostFromAnotherThreadReportsOnce)
{
    CQvAmHarrowin am;
    HWND main = port::CreateMessageWindow(
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return port::DefWindowProc(h, m, w, l); });
    ASSERT_NE(main, nullptr);
    // A registered modal dialog is dismissed after the report.
    int dialogsClosed = 0;
    HWND dialog = port::CreateMessageWindow([&dialogsClosed](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == port::WM_CLOSE)
            ++dialogsClosed;
        return port::DefWindowProc(h, m, w, l);
    });
    CQvAmHarrowinHooks hooks;
    hooks.mainWindow = [main] { return main; };
    am.SetHooks(hooks);
    ASSERT_EQ(am.Remote.RegistModalDlgHandle(dialog), 1);
    EXPECT_EQ(am.Remote.RegistModalDlgHandle(main), 0);

    std::thread comm([&am] {
        CQvAmHarrowin::OnConnectionLost(nullptr, nullptr, &am);
        CQvAmHarrowin::OnConnectionLost(nullptr, nullptr, &am);
    });
    comm.join();
    EXPECT_EQ(am.IsConnectionLost(), 1);
    EXPECT_TRUE(boxes_->boxes().empty()); // nothing shown off the UI thread

    MSG none = plain();
    am.PreTranslateMessage(&none);
    am.PreTranslateMessage(&none);
    EXPECT_EQ(am.PendingDelayMessages(), 0u);

    const auto boxes = boxes_->boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, main) << "a box without an owner belongs to the main window";
    EXPECT_EQ(boxes[0].text, "Module not found.\n\nUSB");
    EXPECT_EQ(boxes[0].caption, "Connection lost");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(dialogsClosed, 1);

    int closes = 0;
    MSG m{};
    while (port::PeekMessage(&m, main, 0, 0, port::PM_REMOVE)) {
        if (m.message == port::WM_CLOSE) {
            EXPECT_EQ(m.wParam, 1u);
            ++closes;
        }
    }
    EXPECT_EQ(closes, 1);

    // Another object of the same process shows nothing either.
    CQvAmHarrowin other;
    other.NotifyConnectionLost();
    other.PreTranslateMessage(&none);
    EXPECT_EQ(boxes_->boxes().size(), 1u);
    port::DestroyWindow(dialog);
    port::DestroyWindow(main);
}

// While a box is shown it is an open modal dialog of the remote manager's
// registry; once it is answered its window has gone and nothing of it stays
// registered. A box inside a box: each answer drops its own window.
TEST_F(PlatformTest, MessageBoxesCountAsOpenModalDialogs)
{
    CQvAmHarrowin am;
    struct Service : port::MessageBoxService {
        CQvAmHarrowin *am = nullptr;
        HWND outer = nullptr, inner = nullptr, afterInner = nullptr, afterLock = nullptr;
        int show(HWND, const std::string &text, const std::string &, UINT) override
        {
            if (text == "outer") {
                outer = am->Remote.GetActiveModalDialog();
                am->MessageBox(nullptr, "inner", "", MB_OK);
                afterInner = am->Remote.GetActiveModalDialog();
            } else if (text == "inner") {
                // The first registered one is the active dialog: set the
                // outer one aside for a moment to see the inner one.
                EXPECT_EQ(am->Remote.ReleaseModalDlgHandle(outer), 1);
                inner = am->Remote.GetActiveModalDialog();
                EXPECT_EQ(am->Remote.RegistModalDlgHandle(outer), 1);
            } else if (text == "locked") {
                am->Remote.SetPanelLock(1); // dismisses the registry
                afterLock = am->Remote.GetActiveModalDialog();
            }
            return IDYES;
        }
    };
    auto service = std::make_shared<Service>();
    service->am = &am;
    port::setMessageBoxService(service);

    EXPECT_EQ(am.MessageBox(nullptr, "outer", "", MB_YESNO), IDYES);
    ASSERT_NE(service->outer, nullptr);
    ASSERT_NE(service->inner, nullptr);
    EXPECT_NE(service->inner, service->outer);
    EXPECT_EQ(service->afterInner, service->outer);
    EXPECT_FALSE(port::IsWindow(service->outer));
    EXPECT_FALSE(port::IsWindow(service->inner));
    EXPECT_EQ(am.Remote.ReleaseModalDlgHandle(service->outer), 0);
    EXPECT_EQ(am.Remote.ReleaseModalDlgHandle(service->inner), 0);

    // A box open while the panel locks: the registry is emptied; the box
    // stays until it is answered and is then dropped from the list.
    EXPECT_EQ(am.MessageBox(nullptr, "locked", "", MB_OK), IDYES);
    EXPECT_EQ(service->afterLock, nullptr);
    EXPECT_EQ(am.Remote.GetActiveModalDialog(), nullptr);
    port::setMessageBoxService(boxes_);
}

TEST_F(PlatformTest, UnitLossListsSlotsOfItsConnection)
{
    CQvAmHarrowin am;
    CQvAmHarrowinHooks hooks;
    hooks.lostSlots = [](WPARAM unit, LPARAM conn) {
        return unit == 5 && conn == 9 ? std::string(" 1 1 3") : std::string();
    };
    am.SetHooks(hooks);
    EXPECT_EQ(am.ConnectionLostText(5, 9), "Module not found.\n\n 1 1 3");
    EXPECT_EQ(am.ConnectionLostText(5, 8), "Module not found.\n\n");
    CQvAmHarrowin::OnConnectionLost(reinterpret_cast<void *>(5), reinterpret_cast<void *>(9), &am);
    MSG none = plain();
    am.PreTranslateMessage(&none); // no main window: the box only
    ASSERT_EQ(boxes_->boxes().size(), 1u);
    EXPECT_EQ(boxes_->boxes()[0].text, "Module not found.\n\n 1 1 3");
}

struct CommandStateSeen {
    DWORD id;
    uint32_t command;
    int32_t value;
    int32_t notify;
    bool operator==(const CommandStateSeen &) const = default;
};

int RecordCommandState(void *user, DWORD id, void *parameter)
{
    auto *seen = static_cast<std::vector<CommandStateSeen> *>(user);
    const auto *change = static_cast<const QVCOMMANDSTATECHANGE *>(parameter);
    if (change != nullptr)
        seen->push_back({id, change->dwCommandID, change->nValue, change->nNotify});
    else
        seen->push_back({id, 0, 0, 0});
    return 0;
}

// A change of any sub-manager's command table reaches the receivers of the
// event manager as 10010 with {identifier, value as given, notify}.
TEST_F(PlatformTest, CommandStateChangesOfEverySubManagerReachTheReceivers)
{
    CQvAmHarrowin am;
    static const QVCOMMANDDEF kRecords[] = {{25001, 1, "Cmd", "Command", 1, 0, 0, 901, 902}};
    std::vector<CommandStateSeen> seen;
    am.Events.AddEventReceiver(&RecordCommandState, &seen);
    ASSERT_EQ(am.SubManagers.GetCount(), 10u);
    for (std::size_t i = 0; i < am.SubManagers.GetCount(); ++i) {
        CQvSubMng *sub = am.SubManagers.Get(i);
        SCOPED_TRACE(am.GetSubManagerName(sub));
        CQvUtCommandInfo *table = sub->GetCommandInfoObject();
        table->SetCommandTable(kRecords, 1);
        seen.clear();
        EXPECT_EQ(table->SetEnable(25001, 0, 1), 1);
        EXPECT_EQ(table->SetCheck(25001, 5, 2), 1);
        EXPECT_EQ(table->SetEnable(25001, 1, 0), 1); // no notice asked for
        EXPECT_EQ(table->SetEnable(25001, 1, 1), 1); // unchanged
        EXPECT_EQ(seen, (std::vector<CommandStateSeen>{{10010, 25001, 0, 1}, {10010, 25001, 5, 2}}));
    }
    am.Events.RemoveEventReceiver(&RecordCommandState, &seen);
}

TEST(PlatformDebugProfile, SwitchRule)
{
    const struct {
        const char *value;
        bool on;
    } cases[] = {
        {"TRUE", true}, {"true", true}, {"1", true},    {"TRUEX", true},
        {"", false},    {"0", false},   {"yes", false}, {"10", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QvDebugProfileOn(c.value), c.on) << c.value;
}

TEST(PlatformDebugProfile, OnWritesProgressOffDeletesFile)
{
    const std::string settings = port::programPath("SysFile\\Orvelin.ini");
    const std::string record = port::programPath("Log\\DebugProfile.ini");
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    std::filesystem::create_directories(std::filesystem::path(record).parent_path());

    ASSERT_TRUE(port::writeProfileString(settings, "Log", "DebugProfile", "1"));
    {
        CQvAmHarrowin am;
        EXPECT_EQ(am.IsDebugProfile(), 1);
        EXPECT_EQ(port::profileString(record, "Init", "Status"), "--");
        EXPECT_EQ(port::profileString(record, "Exit", "Status"), "--");
        am.WriteStatusLine("Exit", "Status", "CmIfExit() running...");
        am.WriteStatusLine("Exit", "Status", "Exit() finished.");
        EXPECT_EQ(port::profileString(record, "Exit", "Status"), "Exit() finished.");
    }
    ASSERT_TRUE(port::writeProfileString(settings, "Log", "DebugProfile", "FALSE"));
    {
        CQvAmHarrowin am;
        EXPECT_EQ(am.IsDebugProfile(), 0);
        EXPECT_FALSE(std::filesystem::exists(record));
        am.WriteStatusLine("Exit", "Status", "x");
        EXPECT_FALSE(std::filesystem::exists(record));
    }
}

} // namespace
