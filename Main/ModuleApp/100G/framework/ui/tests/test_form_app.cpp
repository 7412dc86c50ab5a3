// The channel window on the offscreen platform, over stand-ins of the
// manager's exports (defined here) and doubles of a setting dialog, a result
// sheet and the measurement data.
#include "AmIf.h"
#include "ChannelWindow.h"
#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/LogCtrl.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/OpelogCtrl.h"
#include "framework/ui/FormApp.h"

#include "port/disk_space.h"
#include "port/message.h"
#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace framework;
namespace fs = std::filesystem;

// --- The manager ---------------------------------------------------------------------------

struct Manager {
    // Keyed by procedure and user value together, as the removal call names both; a pair added
    // twice is held once.
    std::set<std::pair<QVEVENTRECEIVERPROC, void *>> receivers;
    // In the order received, with refused codes included, so a test can compare the whole sequence
    // the channel sent.
    std::vector<std::int32_t> operations;
    // Codes listed here still land in `operations` but are answered with 1301 instead of 0.
    std::set<std::int32_t> refused;
    // Pairs of LED id and status in call order; a test reads the last entry to learn the present
    // state.
    std::vector<std::pair<std::uint32_t, std::int32_t>> leds;
    std::vector<std::string> boxes;
    std::vector<std::string> opelog; // commands and, as "#<text>", comments
    int panelLock = 0;
    int remote = 0;
    int opelogEnabled = 0;
    // Counts the panel lock polls. As the system timer polls once per tick, tests read this as the
    // number of system ticks.
    int lockAsked = 0;
} g_manager;

} // namespace

extern "C" int32_t AmIfAddEventReceiver(QVEVENTRECEIVERPROC receiver, void *userValue)
{
    g_manager.receivers.emplace(receiver, userValue);
    return 0;
}

extern "C" int32_t AmIfRemoveEventReceiver(QVEVENTRECEIVERPROC receiver, void *userValue)
{
    // `erase` returns how many entries went, so removing a pair that was never added, or was
    // removed before, answers 1.
    return g_manager.receivers.erase({receiver, userValue}) == 1 ? 0 : 1;
}

extern "C" int32_t AmIfSendEvent(uint32_t, void *)
{
    return 0;
}

extern "C" int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t code, int32_t *state)
{
    // Recorded before the refusal is looked up, so a refused start still shows in the sequence as
    // an attempt.
    g_manager.operations.push_back(code);
    *state = 0;
    return g_manager.refused.count(code) != 0 ? 1301 : 0;
}

extern "C" int32_t AmIfSetLEDStatus(uint32_t ledId, int32_t status)
{
    g_manager.leds.emplace_back(ledId, status);
    return 0;
}

extern "C" int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    // Keeps the text and returns at once; caption and flags are dropped, and no test has to wait
    // for an operator.
    g_manager.boxes.emplace_back(text);
    return 1;
}

extern "C" int32_t AmIfIsPanelLock(void)
{
    ++g_manager.lockAsked;
    return g_manager.panelLock;
}

extern "C" int32_t AmIfIsRemote(void)
{
    return g_manager.remote;
}

extern "C" int32_t AmIfIsOpelogEnabled(void)
{
    return g_manager.opelogEnabled;
}

extern "C" int32_t AmIfNotifyOpelogCommand(void *, const char *text)
{
    // Commands and comments share one list, so a test can check how the two interleave.
    g_manager.opelog.emplace_back(text);
    return 0;
}

extern "C" int32_t AmIfWriteOpelogComment(const char *text, int32_t)
{
    g_manager.opelog.push_back(std::string("#") + text);
    return 0;
}

namespace
{

using Ops = std::vector<std::int32_t>;
using Texts = std::vector<std::string>;

// --- Doubles ------------------------------------------------------------------------------------

// A setting dialog that records what the window does to it. Closing tells
// the window, as the dialog base does; a modal one runs `whileModal` as its
// modal loop.
class FakeDialog : public virtual IFormDialog
{
  public:
    // Keeps references to both arguments, so the window and the log must outlive the dialog; the
    // destructor still writes to the log.
    FakeDialog(TForm_App &owner, std::vector<std::string> &log) : FOwner(owner), FLog(log) {}
    ~FakeDialog() override { FLog.push_back("freed"); }

    std::uint32_t ButtonID() const override { return FButtonID; }
    void SetButtonID(std::uint32_t id) override { FButtonID = id; }
    void SetCommControl(TCommControl *comm) override { FComm = comm; }
    void SetParameters(TParamMgr &params) override { FParams = &params; }
    void Show() override { FLog.push_back("show " + std::to_string(FButtonID)); }
    // The result depends on what `whileModal` did: if `Close` ran in it the answer is
    // kModalCancel, otherwise kModalOk.
    int ShowModal() override
    {
        // Set before `whileModal` runs, so a timer tick served inside it finds the dialog modal.
        // It is not set back afterwards.
        FModal = true;
        FLog.push_back("modal");
        if (whileModal)
            whileModal();
        return FClosed ? kModalCancel : kModalOk;
    }
    bool IsModal() const override { return FModal; }
    void Close() override
    {
        FLog.push_back("close");
        // Marked before the window is told, so `ShowModal` sees the close once `whileModal`
        // returns.
        FClosed = true;
        // This call makes the window let go of its active dialog. A dialog opened by a setting
        // button is freed later, on an update tick, not inside this call.
        FOwner.DialogClosed(this);
    }
    void BringToFront() override { FLog.push_back("front"); }
    bool Busy() const override { return busy; }
    // Clears `busy` as a real pop-up closing would, so the next tick no longer finds the dialog
    // busy and can go on to lock.
    void ClosePopup() override
    {
        FLog.push_back("close popup");
        busy = false;
    }
    void SetLocked(bool locked) override { FLog.push_back(locked ? "locked" : "unlocked"); }
    void RestoreActive() override { FLog.push_back("restore"); }

    bool busy = false;
    // Left empty by default; calling an empty std::function would throw, which is why `ShowModal`
    // tests it first.
    std::function<void()> whileModal;
    TCommControl *FComm = nullptr;
    TParamMgr *FParams = nullptr;

  private:
    TForm_App &FOwner;
    std::vector<std::string> &FLog;
    std::uint32_t FButtonID = 0;
    bool FModal = false;
    bool FClosed = false;
};

// Counts the calls the window makes to a sheet and keeps the last arguments. Its LED changes
// through an update or `SetTabLed`, so a test sets `nextLed`, runs an update and then reads the
// tab image.
class FakeSheet : public IResultSheet
{
  public:
    QWidget *Widget() override { return &FWidget; }
    void SetCommControl(TCommControl *comm) override { commSet = comm; }
    void OnShow() override { ++shown; }
    void UpdateResult(TMeasDataProvider *data, TMeasControl &) override
    {
        ++updates;
        lastData = data;
        // Takes over the prepared value here, in the update, so a tab image equal to `nextLed`
        // shows that the window read the LED after updating the sheet.
        FLed = nextLed;
    }
    void OnInitialize() override { ++initialized; }
    bool HasTabLed() const override { return true; }
    int TabLed() const override { return FLed; }
    void SetTabLed(int led) override { FLed = led; }

    TCommControl *commSet = nullptr;
    int shown = 0;
    int updates = 0;
    int initialized = 0;
    int nextLed = 1;
    TMeasDataProvider *lastData = nullptr;

  private:
    QWidget FWidget;
    // Differs from the values the tests prepare (1 and 2), so a sheet that was not updated cannot
    // pass for one that was.
    int FLed = -1;
};

// Adds nothing but a type of its own, which lets the lookups by type tell two sheets apart. It is
// also a FakeSheet, so a test that looks up FakeSheet adds the plain one first.
class OtherSheet : public FakeSheet
{
};

// The base provider's items, without reading anything.
class FakeData : public TMeasDataProvider
{
};

// A channel whose hooks record what ran.
class HookedChannel : public TChannel
{
  public:
    using TChannel::TChannel;

    // Returning false stops the function before anything is sent; the table test expects no
    // operation and no further hook then.
    bool OnBeforeFunction(TMeasFunction, TMeasOperation) override { return allowFunctions; }
    // Runs before the outcome is known: a refused start leaves this entry in `hooks` without the
    // matching "executed" one.
    void OnPrepareFunction(TMeasFunction func, bool isStart, const void *) override
    {
        hooks.push_back("prepare " + std::to_string(func) + (isStart ? " start" : " stop"));
    }
    void OnFunctionExecuted(TMeasFunction func, bool isStart) override
    {
        hooks.push_back("executed " + std::to_string(func) + (isStart ? " start" : " stop"));
    }
    // Hands out the same pointer at each fetch, null unless a test sets `data`. The count shows
    // how often results were updated.
    TMeasDataProvider *FetchMeasData() override
    {
        ++fetches;
        return data;
    }
    void OnCfpStatusChanged(std::uint8_t oldStatus, std::uint8_t newStatus) override
    {
        // Noted before the base class acts on the change, and the base is still called so that its
        // own reaction stays under test.
        cfp.emplace_back(oldStatus, newStatus);
        TChannel::OnCfpStatusChanged(oldStatus, newStatus);
    }
    void RegisterLogItems(bool renew) override
    {
        // A count of 1 after two start-up notices proves that the items were registered once.
        ++registered;
        TChannel::RegisterLogItems(renew);
    }

    bool allowFunctions = true;
    Texts hooks;
    int fetches = 0;
    int registered = 0;
    TMeasDataProvider *data = nullptr; // the window owns it once fetched
    std::vector<std::pair<int, int>> cfp;
};

// Builds the operation log text for a start from the tag alone, so the expected line can be put
// together from the function number.
std::string OpeStartText(const std::string &, std::int32_t tag, TParamMgr &)
{
    return ":TEST:START " + std::to_string(tag);
}

std::string OpeStopText(const std::string &, std::int32_t tag, TParamMgr &)
{
    return ":TEST:STOP " + std::to_string(tag);
}

HQVCHANNEL Channel(std::uintptr_t value)
{
    // Nothing lies behind the handle; it serves as an identity, so different numbers give
    // different channels. It must not be dereferenced.
    return reinterpret_cast<HQVCHANNEL>(value);
}

// Each test gets a fresh application object and one channel with its window, in `channel` and
// `form`, on a clock that moves only when told to. Tests that need other channels or windows
// create them beside this pair or call `Reset` first.
class FormAppTest : public ::testing::Test, public test::TChannelWindow<HookedChannel>
{
  protected:
    // A process can hold one QApplication, so it is made once and left alive. It keeps references
    // to argc and argv, which therefore have to be static.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_form_app";
        static char *argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }
    void SetUp() override
    {
        // Cleared before `Make`, because creating the channel registers its event receiver here;
        // clearing later would lose that entry.
        g_manager = Manager{};
        AppInstance = new TAppBase(0x400, "100GbE", 0);
        // Switched on before the window exists, so its timers run on the clock that `Advance`
        // moves.
        port::UseTestClock(true);
        Make(nullptr, Channel(0x101));
    }
    void TearDown() override
    {
        // The window goes while `dialogLog` and AppInstance still exist: dialogs it still holds
        // write "freed" into that log as they are destroyed. A second `Reset` after one in the
        // test body has to be harmless.
        Reset();
        // Serves what is still queued, so that a message posted in one test does not turn up in
        // the next.
        port::PumpPending();
        port::UseTestClock(false);
        // A test's query refers to its own local variables, so it must not stay installed for
        // later tests.
        port::setDiskSpaceQuery(nullptr);
        // Null when a test has already deleted the application; delete accepts that.
        delete AppInstance;
        AppInstance = nullptr;
    }
    // Lets `ms` of timer time pass and serves what fell due.
    void Advance(UINT ms)
    {
        // Moves in steps of 100 ms and pumps after each, so five system ticks in 500 ms are served
        // one by one. A time that is no multiple of 100 is rounded up: 250 passes 300 ms.
        for (UINT step = 0; step < ms; step += 100) {
            port::AdvanceTestClock(100);
            port::PumpPending();
        }
    }
    void StartUp()
    {
        // Calls the handler directly instead of posting, so the channel is initialised on return
        // with nothing to pump.
        channel->HandleAppIfMessage(WM_APPIF_STARTUPFINISHED, 0, 0);
        // Drops the resets sent at start-up, so a test sees the operations it caused itself.
        g_manager.operations.clear();
    }
    // A setting button whose dialogs record into `dialogLog`.
    TDialogClass DialogClass()
    {
        return [this](TForm_App &owner) {
            auto dlg = std::make_unique<FakeDialog>(owner, dialogLog);
            // Observes only: the window receives the unique_ptr, so this pointer is good until the
            // window frees the dialog.
            lastDialog = dlg.get();
            return dlg;
        };
    }

    std::vector<std::string> dialogLog;
    FakeDialog *lastDialog = nullptr;
};

// --- Creation -------------------------------------------------------------------------------------

TEST_F(FormAppTest, IsABorderlessDisabledWidgetWithTheTransceiverIndicator)
{
    QWidget *w = form->Widget();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), QSize(1162, 663));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(w->isEnabled());
    EXPECT_FALSE(channel->Enabled());
    EXPECT_FALSE(channel->Initialized());
    EXPECT_NE(channel->Handle(), nullptr);
    EXPECT_EQ(channel->UnitID(), 1);
    EXPECT_EQ(form->ButtonHeight(), 45);
    EXPECT_EQ(form->ButtonSpacing(), 16);

    ASSERT_EQ(form->IndicatorCount(), 1);
    const TIndicator *trans = form->GetIndicator(form->TransIndicator());
    ASSERT_NE(trans, nullptr);
    EXPECT_FALSE(trans->Visible);
    EXPECT_EQ(trans->Color, kColorRed);
    // The text appears for false, true alone: a failed read that is to be shown. A good read, or a
    // failure not to be shown, clears it again.
    form->OnUpdateTransIndicator(false, true);
    EXPECT_EQ(trans->Text, "  Failed to read transceiver settings");
    EXPECT_TRUE(trans->Visible);
    form->OnUpdateTransIndicator(true, true);
    EXPECT_EQ(trans->Text, "");
    form->OnUpdateTransIndicator(false, false);
    EXPECT_EQ(trans->Text, "");

    // With one indicator, index 5 is out of range: the call is ignored and creates no entry.
    form->SetIndicator(5, "ignored", kColorNone);
    EXPECT_EQ(form->GetIndicator(5), nullptr);
    // A title is cut to 63 characters, so 70 go in and 63 come back.
    form->SetTitle(std::string(70, 't'));
    EXPECT_EQ(form->Title(), std::string(63, 't'));
}

TEST_F(FormAppTest, TheWindowClassGivesEveryChannelOfTheApplicationItsShownWindow)
{
    AppInstance->DefaultFormClass = FormClass<TForm_App>();
    AppInstance->AddChannel(nullptr, Channel(0x103));
    TChannel *made = AppInstance->FindChannel(Channel(0x103));
    ASSERT_NE(made, nullptr);
    auto *window = dynamic_cast<TForm_App *>(made->View());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(window->Title(), "100GbE");
    EXPECT_EQ(&window->Channel(), made);
    // The manager places the window's handle, not the channel's.
    EXPECT_EQ(made->GetWindowInfo()->hWindow, window->Handle());
    EXPECT_NE(window->Handle(), made->Handle());
}

// What goes when: a window that reaches its channel as it is freed, over a
// channel whose own member notes when it goes.
std::vector<std::string> g_freed;
struct NotedMember {
    // A member is destroyed after the body of its channel's destructor, so this entry marks the
    // channel as truly going.
    ~NotedMember() { g_freed.push_back("channel member"); }
};
class ChannelWithMember : public TChannel
{
  public:
    using TChannel::TChannel;
    NotedMember member;
};
class WindowReachingItsChannel : public TForm_App
{
  public:
    explicit WindowReachingItsChannel(TChannel &channel) : TForm_App(channel) {}
    // Reads the title through the channel, which works only while the channel is alive. This is
    // why the order of freeing matters.
    ~WindowReachingItsChannel() override { g_freed.push_back("window of " + Channel().Title()); }
};

TEST_F(FormAppTest, TheApplicationFreesEveryWindowBeforeAnyChannel)
{
    AppInstance->DefaultChannelClass = [](HWND parent, HQVCHANNEL handle) {
        // The factory type wants a pointer to the base class. With both returned types spelled
        // out, the lambda yields exactly that.
        return std::unique_ptr<TChannel>(std::make_unique<ChannelWithMember>(parent, handle));
    };
    AppInstance->DefaultFormClass = FormClass<WindowReachingItsChannel>();
    AppInstance->AddChannel(nullptr, Channel(0x103));
    AppInstance->AddChannel(nullptr, Channel(0x104));
    g_freed.clear();
    // Frees the fixture's own window and channel first; they are of other classes and add nothing
    // to `g_freed`.
    Reset();
    delete AppInstance;
    AppInstance = nullptr;
    // Freeing channel by channel would give window, member, window, member. The two windows have
    // to come first, then the two members.
    EXPECT_EQ(g_freed, (Texts{"window of 100GbE", "window of 100GbE", "channel member", "channel member"}));
}

TEST_F(FormAppTest, UnreadableTransceiverSettingsShowOnTheIndicator)
{
    // No module answers the read here.
    EXPECT_FALSE(channel->ReadTransceiverSettings(0));
    const TIndicator *trans = form->GetIndicator(form->TransIndicator());
    EXPECT_EQ(trans->Text, "  Failed to read transceiver settings");
    // The second argument false keeps the failure off the indicator and also clears the text left
    // by the call before.
    EXPECT_FALSE(channel->ReadTransceiverSettings(0, false));
    EXPECT_EQ(trans->Text, "");
}

TEST_F(FormAppTest, BecomesAQtChildOfItsParentFrame)
{
    // Declared before the channel and the window, so it is destroyed last. A Qt parent deletes the
    // children it still has, so the window must be gone by then.
    QWidget frame;
    HWND frameHandle =
        port::ui::AttachWindow(&frame, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    ASSERT_NE(frameHandle, nullptr);
    HookedChannel childChannel(frameHandle, Channel(0x102));
    TForm_App child(childChannel);
    EXPECT_EQ(child.Widget()->parentWidget(), &frame);
    EXPECT_EQ(childChannel.ParentWindow(), frameHandle);
    EXPECT_EQ(port::ui::WidgetOf(child.Handle()), child.Widget());
}

TEST_F(FormAppTest, EventReceiverIsRemovedWithTheWindow)
{
    // Removal has to name the same procedure and the same channel pointer as registration; any
    // other pair would leave the receiver behind.
    const std::pair<QVEVENTRECEIVERPROC, void *> entry{&TChannel::EventReceiver, channel.get()};
    EXPECT_EQ(g_manager.receivers.count(entry), 1u);
    // Not one of the application's windows: 10013 answers 0; others 1.
    EXPECT_EQ(TChannel::EventReceiver(channel.get(), kEventPanelLock, nullptr), 0);
    EXPECT_EQ(TChannel::EventReceiver(channel.get(), 11000, nullptr), 1);

    Reset();
    EXPECT_TRUE(g_manager.receivers.empty());
}

// --- Start-up and timers -------------------------------------------------------------------------

TEST_F(FormAppTest, TimersStartOnlyAfterTheStartupNotice)
{
    // Long enough for two update ticks and ten system ticks, had the timers been running.
    Advance(1000);
    EXPECT_EQ(channel->fetches, 0);
    EXPECT_EQ(g_manager.lockAsked, 0);
    EXPECT_FALSE(channel->UpdateTimerRunning());
    EXPECT_FALSE(channel->SystemTimerRunning());

    // Posted rather than called, to cover the route through the message queue; nothing happens
    // until the pump below runs.
    ASSERT_TRUE(port::PostMessage(channel->Handle(), WM_APPIF_STARTUPFINISHED, 0, 0));
    port::PumpPending();
    EXPECT_TRUE(channel->Initialized());
    EXPECT_TRUE(channel->Enabled());
    EXPECT_TRUE(form->Widget()->isEnabled());
    EXPECT_TRUE(channel->UpdateTimerRunning());
    EXPECT_TRUE(channel->SystemTimerRunning());
    EXPECT_EQ(channel->fetches, 1); // UpdateResults once
    EXPECT_EQ(channel->registered, 1);
    // Kept as the reference for the second notice, which has to send the very same sequence.
    const Ops resetAll = g_manager.operations;
    EXPECT_FALSE(resetAll.empty());

    // 500 ms: one update tick and five system ticks.
    Advance(500);
    // One fetch from start-up plus one from the update tick.
    EXPECT_EQ(channel->fetches, 2);
    EXPECT_EQ(g_manager.lockAsked, 5);

    // A second notice repeats the reset and the one UpdateResults, nothing
    // else: the timers keep their phase and the log items stay.
    g_manager.operations.clear();
    channel->HandleAppIfMessage(WM_APPIF_STARTUPFINISHED, 0, 0);
    EXPECT_EQ(g_manager.operations, resetAll);
    EXPECT_EQ(channel->fetches, 3);
    EXPECT_EQ(channel->registered, 1);
    Advance(500);
    // Start-up, a tick, the second notice and another tick make four. Had the notice restarted the
    // timers out of phase, the counts here and below could differ.
    EXPECT_EQ(channel->fetches, 4);
    EXPECT_EQ(g_manager.lockAsked, 10);
}

// --- Functions ---------------------------------------------------------------------------------------

TEST_F(FormAppTest, ExecuteFunctionTable)
{
    // The codes come from the table the channel uses, so the test checks their order and not their
    // values.
    const std::int32_t start = static_cast<std::int32_t>(kMeasOpeCodes[mfStream].Start);
    const std::int32_t stop = static_cast<std::int32_t>(kMeasOpeCodes[mfStream].Stop);
    const std::string on = ":TEST:START " + std::to_string(mfStream);
    const std::string off = ":TEST:STOP " + std::to_string(mfStream);
    struct Case {
        const char *name;
        bool allow;
        bool startedBefore;
        TMeasOperation ope;
        bool remote;
        bool refuse;
        // True does not mean that something was sent: a refusing hook and an event reset both
        // answer true with `sent` empty.
        bool result;
        Ops sent;
        Texts hooks;
        Texts opelog;
        bool startedAfter;
    };
    const std::string s = std::to_string(mfStream);
    // A start sends the stop code first even when the function is already stopped. The operation
    // log gets a line for a local operation that succeeded, so the remote and the refused start
    // leave it empty.
    const Case cases[] = {
        {"refusing hook", false, true, moStop, false, false, true, {}, {}, {}, true},
        {"start of a stopped function",
         true,
         false,
         moStart,
         false,
         false,
         true,
         {stop, start},
         {"prepare " + s + " start", "executed " + s + " start"},
         {on},
         true},
        {"restart of a started function",
         true,
         true,
         moStart,
         false,
         false,
         true,
         {stop, start},
         {"prepare " + s + " start", "executed " + s + " start"},
         {on},
         true},
        {"operator stop",
         true,
         true,
         moStop,
         false,
         false,
         true,
         {stop},
         {"prepare " + s + " stop", "executed " + s + " stop"},
         {off},
         false},
        {"remote start",
         true,
         false,
         moStart,
         true,
         false,
         true,
         {stop, start},
         {"prepare " + s + " start", "executed " + s + " start"},
         {},
         true},
        {"refused start",
         true,
         false,
         moStart,
         false,
         true,
         false,
         {stop, start},
         {"prepare " + s + " start"},
         {},
         false},
        {"event reset", true, true, moResetEvent, false, false, true, {}, {}, {}, true},
    };
    // The operation log text is looked up through these decoders by kind and function number.
    channel->RemoteTable().AddDecoder(":TEST:START", rtOpeStart, mfStream, &OpeStartText);
    channel->RemoteTable().AddDecoder(":TEST:STOP", rtOpeStop, mfStream, &OpeStopText);
    g_manager.opelogEnabled = 1;
    // The started state follows the module's answers.
    channel->MeasControl().SetNoSyncStarted({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        channel->MeasControl().ModifyState(mfStream, c.startedBefore);
        // Reset and then set, in that order, so each case begins with event state 1 whatever the
        // case before left behind.
        channel->MeasControl().ResetEvent(mfStream, true);
        channel->MeasControl().SetEvent(mfStream);
        channel->allowFunctions = c.allow;
        channel->hooks.clear();
        g_manager.operations.clear();
        g_manager.opelog.clear();
        g_manager.refused.clear();
        if (c.refuse)
            g_manager.refused.insert(start);

        EXPECT_EQ(channel->ExecuteFunction(mfStream, c.ope, c.remote, nullptr), c.result);
        EXPECT_EQ(g_manager.operations, c.sent);
        EXPECT_EQ(channel->hooks, c.hooks);
        EXPECT_EQ(g_manager.opelog, c.opelog);
        EXPECT_EQ(channel->MeasControl().IsStarted(mfStream), c.startedAfter);
        // A reset marks the event seen; a start clears it.
        const int event = !c.allow ? 1 : c.ope == moResetEvent ? 2 : c.result && c.ope == moStart ? 0 : 1;
        // For example, the operator stop and the refused start leave 1, the event reset gives 2
        // and the remote start gives 0.
        EXPECT_EQ(channel->MeasControl().EventState(mfStream), event);
    }

    // With the operation log off nothing is written.
    g_manager.opelogEnabled = 0;
    g_manager.opelog.clear();
    EXPECT_TRUE(channel->ExecuteFunction(mfStream, moStart, false, nullptr));
    EXPECT_TRUE(g_manager.opelog.empty());
}

TEST_F(FormAppTest, FunctionQueriesFollowTheMeasurementControl)
{
    // Being allowed and being enabled are separate: the stream function stays available after it
    // is disabled, while the capture function is not available at all.
    channel->MeasControl().SetAllowedFunctions(TMeasFunctions{mfCounter, mfStream});
    channel->MeasControl().Enable(mfStream, false);
    EXPECT_TRUE(channel->HasFunction(mfStream, moStart));
    EXPECT_FALSE(channel->HasFunction(mfCapture, moStart));
    EXPECT_TRUE(channel->IsFunctionEnabled(mfCounter, moStop));
    EXPECT_FALSE(channel->IsFunctionEnabled(mfStream, moStart));
    channel->MeasControl().ModifyState(mfCounter, false);
    channel->MeasControl().ModifyState(mfStream, false);
    EXPECT_FALSE(channel->AnyFunctionStarted());
    channel->MeasControl().ModifyState(mfStream, true);
    EXPECT_TRUE(channel->AnyFunctionStarted());
    EXPECT_EQ(channel->GetMeasState().Bits(), TMeasFunctions{mfStream}.Bits());
}

// --- Panel lock -------------------------------------------------------------------------------------

TEST_F(FormAppTest, PanelLockClosesAModalDialogOnOneTickAndLocksOnTheNext)
{
    StartUp();
    // Lives on the test's stack, so the window shows it without owning it and must let go of it
    // before the test ends.
    FakeDialog dlg(*form, dialogLog);
    bool closedOnFirst = false;
    bool lockedOnFirst = true;
    bool lockedOnSecond = false;
    bool enabledOnSecond = true;
    // Runs inside `ShowModalDialog`, so the two ticks arrive while the modal call is still on the
    // stack, as they would from a real modal loop.
    dlg.whileModal = [&] {
        g_manager.panelLock = 1;
        channel->SystemTimerTimer();
        closedOnFirst = form->GetActiveDialog() == nullptr;
        lockedOnFirst = channel->Locked();
        channel->SystemTimerTimer();
        lockedOnSecond = channel->Locked();
        enabledOnSecond = channel->Enabled();
    };
    // The cancel result comes from the first tick, which closed the dialog through `Close`. The
    // lock set by the second tick is still in force after the call returns.
    EXPECT_EQ(form->ShowModalDialog(dlg), kModalCancel);
    EXPECT_TRUE(closedOnFirst);
    EXPECT_FALSE(lockedOnFirst);
    EXPECT_TRUE(lockedOnSecond);
    EXPECT_FALSE(enabledOnSecond);
    EXPECT_FALSE(form->Widget()->isEnabled());

    g_manager.panelLock = 0;
    channel->SystemTimerTimer();
    EXPECT_FALSE(channel->Locked());
    EXPECT_TRUE(channel->Enabled());
}

TEST_F(FormAppTest, PanelLockWithAModelessDialog)
{
    struct Case {
        const char *name;
        bool busy;
        bool remote;
        // The first tick does one thing only: close the pop-up, lock the dialog with the window,
        // or close the dialog. Where it did not lock, the next tick does.
        Texts firstTick; // what the dialog saw after "show 7"
        bool openAfterFirst;
        bool lockedAfterFirst;
    };
    const Case cases[] = {
        {"pop-up open: only the pop-up closes", true, false, {"close popup"}, true, false},
        {"local: the dialog is locked with the window", false, false, {"locked"}, true, true},
        {"remote: the dialog closes", false, true, {"close"}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old window goes before the manager is cleared, so its receiver is removed from the
        // list it was added to, and `Make` then registers in the new one.
        Reset();
        g_manager = Manager{};
        Make(nullptr, Channel(0x101));
        StartUp();
        // Comes after `Reset`, since freeing a dialog left from the previous case writes "freed"
        // into the log.
        dialogLog.clear();
        form->AddSettingButton(7, "Port", DialogClass());
        form->SettingButtonClick(0);
        ASSERT_NE(form->GetActiveDialog(), nullptr);
        lastDialog->busy = c.busy;
        g_manager.remote = c.remote ? 1 : 0;
        g_manager.panelLock = 1;
        channel->SystemTimerTimer();
        Texts expected{"show 7"};
        expected.insert(expected.end(), c.firstTick.begin(), c.firstTick.end());
        EXPECT_EQ(dialogLog, expected);
        EXPECT_EQ(form->GetActiveDialog() != nullptr, c.openAfterFirst);
        EXPECT_EQ(channel->Locked(), c.lockedAfterFirst);
        // By the second tick all three cases end locked, whichever way the first one went.
        channel->SystemTimerTimer();
        EXPECT_TRUE(channel->Locked());
    }
}

// --- Setting buttons --------------------------------------------------------------------------------

TEST_F(FormAppTest, SettingButtonsOpenOneDialogAtATime)
{
    StartUp();
    ASSERT_EQ(form->AddSettingButton(4, "Port", DialogClass()), 0);
    ASSERT_EQ(form->AddSettingButton(12, "Stream", DialogClass()), 1);
    const TSettingButton *first = form->GetSettingButton(0);
    const TSettingButton *second = form->GetSettingButton(1);
    EXPECT_EQ(form->GetSettingButton(2), nullptr);
    EXPECT_EQ(first->Left, 16);
    // The button leaves its margin of 16 on both sides of a 186 wide area: 186 - 32 = 154.
    EXPECT_EQ(first->Width, 186 - 32);
    EXPECT_EQ(first->Height, 45);
    // Buttons stack downwards at height plus spacing, 45 + 16 = 61 from one top to the next.
    EXPECT_EQ(second->Top - first->Top, 45 + 16);

    form->SettingButtonClick(1);
    FakeDialog *dlg = lastDialog;
    ASSERT_EQ(form->GetActiveDialog(), dlg);
    // The click takes a position, 1, and the dialog is given the id that was registered there, 12.
    EXPECT_EQ(dlg->ButtonID(), 12u);
    EXPECT_EQ(dlg->FComm, &channel->CommControl());
    EXPECT_EQ(dlg->FParams, &channel->Parameters());
    // All buttons are disabled while a dialog is open, including the one that was not clicked.
    EXPECT_FALSE(first->Enabled);
    EXPECT_FALSE(second->Enabled);
    EXPECT_TRUE(channel->DialogOpen());

    // A second click brings the open one to the front.
    form->SettingButtonClick(0);
    EXPECT_EQ(lastDialog, dlg);
    EXPECT_EQ(dialogLog, (Texts{"show 12", "front"}));

    // Enabling a button while the dialog is open waits for its close.
    form->EnableSettingButton(0, false);
    form->EnableSettingButton(0, true);
    EXPECT_FALSE(first->Enabled);
    dlg->Close();
    EXPECT_EQ(form->GetActiveDialog(), nullptr);
    EXPECT_TRUE(first->Enabled);
    EXPECT_TRUE(second->Enabled);
    channel->UpdateTimerTimer(); // frees the closed dialog
    EXPECT_EQ(dialogLog, (Texts{"show 12", "front", "close", "freed"}));
}

TEST_F(FormAppTest, DisablingTheLastEnabledButtonClosesTheDialog)
{
    StartUp();
    form->AddSettingButton(4, "Port", DialogClass());
    form->AddSettingButton(12, "Stream", DialogClass());
    form->AddSettingButton(35, "Error", DialogClass());
    // Leaves buttons 0 and 1 enabled, so the dialog has to survive the loss of one and close on
    // the loss of the other.
    form->EnableSettingButton(2, false);
    form->SettingButtonClick(0);
    ASSERT_NE(form->GetActiveDialog(), nullptr);

    // The buttons already look disabled because the dialog is open. What counts is the state asked
    // for, and by that button 1 is still enabled.
    form->EnableSettingButton(0, false);
    EXPECT_NE(form->GetActiveDialog(), nullptr);
    form->EnableSettingButton(9, false); // out of range: ignored
    EXPECT_NE(form->GetActiveDialog(), nullptr);
    form->EnableSettingButton(1, false);
    EXPECT_EQ(form->GetActiveDialog(), nullptr);
    // No "freed" yet, as no update tick has run since the close.
    EXPECT_EQ(dialogLog, (Texts{"show 4", "close"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(form->GetSettingButton(i)->Enabled) << i;
}

TEST_F(FormAppTest, SystemAlarmClosesTheDialogOnceAndAClickRepeatsTheMessage)
{
    StartUp();
    form->AddSettingButton(4, "Port", DialogClass());
    form->SettingButtonClick(0);
    channel->MeasControl().SetStatusBit(msSystemError, true);
    channel->UpdateResults();
    // The alarm still stands at this second update, and it must not bring a second message.
    channel->UpdateResults();
    const std::string alarm = "A system alarm is detected. The system will shut down in 30 seconds.";
    EXPECT_EQ(g_manager.boxes, Texts{alarm});
    EXPECT_EQ(form->GetActiveDialog(), nullptr);

    dialogLog.clear();
    // While the alarm stands, a click opens nothing and repeats the message instead, which makes
    // two boxes.
    form->SettingButtonClick(0);
    EXPECT_EQ(form->GetActiveDialog(), nullptr);
    EXPECT_TRUE(dialogLog.empty());
    EXPECT_EQ(g_manager.boxes, (Texts{alarm, alarm}));

    // Gone and back: a new occurrence.
    channel->MeasControl().SetStatusBit(msSystemError, false);
    channel->UpdateResults();
    channel->MeasControl().SetStatusBit(msSystemError, true);
    channel->MeasControl().SetStatusBit(msCfpError, true);
    channel->UpdateResults();
    // With both bits set in one update the system alarm is reported first, then the module error.
    EXPECT_EQ(g_manager.boxes, (Texts{alarm, alarm, alarm, "Optical Module Error."}));
}

TEST_F(FormAppTest, RemoteCommandClosesTheDialogAndRunsTheTree)
{
    // Static so that the command handler can write to it without a capture.
    static TChannel *seenForm = nullptr;
    channel->RemoteTable().Add(
        ":TEST:VALue", kRemoteBoth,
        [](TRemoteCommandType, const std::vector<std::string> &, std::vector<std::string> &response,
           std::int32_t tag, const TRemoteSender &sender) -> std::int32_t {
            seenForm = sender.Channel;
            response.push_back(std::to_string(tag));
            return 0;
        },
        42);
    StartUp();
    form->AddSettingButton(4, "Port", DialogClass());
    form->SettingButtonClick(0);
    std::string response;
    // The query uses the short form: VAL is the upper-case part of the registered VALue, and the
    // question mark asks for the value.
    EXPECT_EQ(channel->RemoteCommand(":TEST:VAL?", response), 0);
    EXPECT_EQ(response, "42");
    EXPECT_EQ(seenForm, static_cast<TChannel *>(channel.get()));
    EXPECT_EQ(form->GetActiveDialog(), nullptr);
    EXPECT_EQ(dialogLog, (Texts{"show 4", "close"}));
}

// Log dialogs that record what they were given.
class FakeLogDialog : public FakeDialog, public ILogSettingDialog, public IOpelogSettingDialog
{
  public:
    using FakeDialog::FakeDialog;
    void RegisterItems(TLogControl &log, TMeasDataProvider *) override { this->log = &log; }
    void RegisterItems(TOpelogControl &opelog, TMeasDataProvider *) override { this->opelog = &opelog; }
    TLogControl *log = nullptr;
    TOpelogControl *opelog = nullptr;
};

class FakeFactory : public IDialogFactory
{
  public:
    explicit FakeFactory(std::vector<std::string> &log) : FLog(log) {}
    std::unique_ptr<ILogSettingDialog> CreateLogSetting(TForm_App &owner) override
    {
        auto dlg = std::make_unique<FakeLogDialog>(owner, FLog);
        // The checks run inside the modal call because the window frees the dialog straight
        // afterwards; the results are kept in the factory, which outlives it.
        dlg->whileModal = [this, d = dlg.get(), &owner] {
            // The cast names the interface the window was given, so both sides refer to the dialog
            // by the same route.
            seenCurrent = owner.GetActiveDialog() == static_cast<ILogSettingDialog *>(d);
            seenLog = d->log == &owner.Channel().LogControl() &&
                      d->FParams == &owner.Channel().Parameters() &&
                      d->FComm == &owner.Channel().CommControl();
        };
        return dlg;
    }
    std::unique_ptr<IOpelogSettingDialog> CreateOpelogSetting(TForm_App &owner) override
    {
        auto dlg = std::make_unique<FakeLogDialog>(owner, FLog);
        dlg->whileModal = [this, d = dlg.get(), &owner] {
            seenCurrent = owner.GetActiveDialog() == static_cast<IOpelogSettingDialog *>(d);
            seenLog =
                d->opelog == &owner.Channel().OpelogControl() && d->FParams == &owner.Channel().Parameters();
        };
        return dlg;
    }
    bool seenCurrent = false;
    bool seenLog = false;

  private:
    std::vector<std::string> &FLog;
};

TEST_F(FormAppTest, LogDialogsAreShownModallyThroughTheFactory)
{
    FakeFactory factory(dialogLog);
    // Without a factory no dialog can be made, and the request is dropped without an error.
    channel->ShowLogSettings(); // no factory: nothing
    EXPECT_TRUE(dialogLog.empty());
    form->SetDialogFactory(&factory);
    for (bool opelog : {false, true}) {
        SCOPED_TRACE(opelog);
        dialogLog.clear();
        factory.seenCurrent = factory.seenLog = false;
        if (opelog)
            channel->ShowOpelogSettings();
        else
            channel->ShowLogSettings();
        EXPECT_TRUE(factory.seenCurrent);
        EXPECT_TRUE(factory.seenLog);
        // A modal log dialog is freed as soon as it returns, without waiting for an update tick as
        // a setting dialog does.
        EXPECT_EQ(dialogLog, (Texts{"modal", "freed"}));
        EXPECT_EQ(form->GetActiveDialog(), nullptr);
    }
    // Not while a setting dialog is open.
    form->AddSettingButton(4, "Port", DialogClass());
    form->SettingButtonClick(0);
    dialogLog.clear();
    channel->ShowLogSettings();
    channel->ShowOpelogSettings();
    EXPECT_TRUE(dialogLog.empty());
}

// --- Optical module --------------------------------------------------------------------------------

TEST_F(FormAppTest, CfpStatusThreeIsInsertedAndZeroIsIgnored)
{
    form->AddSettingButton(4, "Port", DialogClass());
    StartUp();
    form->SettingButtonClick(0);
    // From 0, the 3 counts as 1 and gives 0 to 1; 0 is ignored; 1 is no change; 2 gives 1 to 2; 0
    // is ignored; the last 3 gives 2 to 1.
    const std::uint8_t sequence[] = {3, 0, 1, 2, 0, 3};
    for (std::uint8_t v : sequence)
        channel->SetCfpStatus(v);
    EXPECT_EQ(channel->cfp, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 1}}));
    EXPECT_EQ(channel->CfpStatus(), 1);
    // The first change closed the dialog.
    EXPECT_EQ(dialogLog, (Texts{"show 4", "close"}));
}

// --- Result sheets ----------------------------------------------------------------------------------

TEST_F(FormAppTest, ResultSheetsAreTabsUpdatedEveryTick)
{
    IResultSheet *a =
        form->AddResultSheet(1, "Counter", [](TForm_App &) { return std::make_unique<FakeSheet>(); });
    IResultSheet *b =
        form->AddResultSheet(2, "Other", [](TForm_App &) { return std::make_unique<OtherSheet>(); });
    ASSERT_EQ(form->GetResultSheetCount(), 2);
    EXPECT_EQ(form->GetResultSheet(0), a);
    EXPECT_EQ(form->GetResultSheet(2), nullptr);
    auto *sheetA = static_cast<FakeSheet *>(a);
    auto *sheetB = static_cast<OtherSheet *>(b);
    // The first sheet added becomes the active one and is shown at once.
    EXPECT_EQ(sheetA->shown, 1);
    EXPECT_EQ(sheetA->commSet, &channel->CommControl());
    EXPECT_EQ(form->FindResultSheet<FakeSheet>(), a);
    EXPECT_EQ(form->FindResultSheet<OtherSheet>(), b);
    EXPECT_EQ(form->GetActiveSheet(), a);
    form->ActivateResultSheet<OtherSheet>();
    EXPECT_EQ(form->GetActiveSheet(), b);

    sheetB->nextLed = 2;
    // Created with new because the window takes it over when it is fetched; the test must not
    // delete it.
    auto *data = new FakeData;
    channel->data = data;
    channel->UpdateResults();
    EXPECT_EQ(sheetA->updates, 1);
    EXPECT_EQ(sheetA->lastData, data);
    EXPECT_EQ(channel->MeasData(), data);
    // The image index is the sheet's LED value after the update: the default 1 for the first
    // sheet, the prepared 2 for the second.
    EXPECT_EQ(form->SheetImageIndex(0), 1);
    EXPECT_EQ(form->SheetImageIndex(1), 2);
}

// Initialising the settings closes the open dialog first (it holds single
// parameters) and tells every sheet.
TEST_F(FormAppTest, InitSettingsClosesTheDialogAndInitialisesEverySheet)
{
    StartUp();
    ASSERT_EQ(form->AddSettingButton(4, "Port", DialogClass()), 0);
    auto *a = static_cast<FakeSheet *>(
        form->AddResultSheet(1, "Counter", [](TForm_App &) { return std::make_unique<FakeSheet>(); }));
    auto *b = static_cast<FakeSheet *>(
        form->AddResultSheet(2, "Other", [](TForm_App &) { return std::make_unique<OtherSheet>(); }));
    form->SettingButtonClick(0);
    ASSERT_NE(form->GetActiveDialog(), nullptr);

    channel->InitSettings();
    EXPECT_EQ(form->GetActiveDialog(), nullptr);
    EXPECT_EQ(dialogLog, (Texts{"show 4", "close"}));
    // Sheets that are not the active tab are told as well, hence the check on both.
    EXPECT_EQ(a->initialized, 1);
    EXPECT_EQ(b->initialized, 1);
}

// --- Measurement log ------------------------------------------------------------------------------------

TEST_F(FormAppTest, LogWriteErrorIsShownOnceWhileSpaceIsShort)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const fs::path dir = fs::temp_directory_path() / ("orvelin_form_log_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::uint64_t available = 1u << 30;
    // Captures `available` by reference, so assigning to it later changes the free space that the
    // log sees.
    port::setDiskSpaceQuery([&](const std::string &) {
        return std::optional<port::DiskSpace>(port::DiskSpace{1u << 31, available, available});
    });
    // Set before start-up, which already fetches the data once.
    channel->data = new FakeData;
    StartUp();
    channel->LogControl().SetDirectory(dir.string());
    channel->StartStopLog(true);
    ASSERT_TRUE(channel->LogControl().Started());
    // LED 13 goes to -1 when logging starts and to 0 when it ends, here through the write error.
    EXPECT_EQ(g_manager.leds.back(), (std::pair<std::uint32_t, std::int32_t>{13, -1}));

    available = 1000;
    // The first tick hits the shortage, stops the log and shows the message; the other two must
    // stay silent.
    for (int i = 0; i < 3; ++i)
        channel->UpdateTimerTimer();
    EXPECT_EQ(g_manager.boxes, Texts{"Log Write Error."});
    EXPECT_FALSE(channel->LogControl().Started());
    EXPECT_EQ(g_manager.leds.back(), (std::pair<std::uint32_t, std::int32_t>{13, 0}));

    // Space comes back, runs out again: one more message.
    available = 1u << 30;
    // This tick sees enough space again, which makes the next shortage count as a new one.
    channel->UpdateTimerTimer();
    channel->StartStopLog(true);
    available = 1000;
    channel->UpdateTimerTimer();
    channel->UpdateTimerTimer();
    EXPECT_EQ(g_manager.boxes, (Texts{"Log Write Error.", "Log Write Error."}));
    // The channel and its log control have to be gone before their directory is removed.
    Reset();
    fs::remove_all(dir);
}

TEST_F(FormAppTest, OpelogQueryIsWrittenForBothCounterTypes)
{
    // At least one item has to be registered, or the query below would have nothing to ask for.
    channel->OpelogControl().RegisterItem("Error Count", "ERRCNT", mdCommonMonitor, 0, true);
    channel->WriteOpelogQuery();
    EXPECT_TRUE(g_manager.opelog.empty()); // the operation log is off
    g_manager.opelogEnabled = 1;
    channel->WriteOpelogQuery();
    const std::string query = channel->OpelogControl().GetQuery();
    ASSERT_FALSE(query.empty());
    // For each counter type there is a comment, the command that selects the type, and then the
    // query. The query text is the same both times, so the type command in front decides what is
    // read.
    EXPECT_EQ(g_manager.opelog,
              (Texts{"#CURRENT", ":CALCulate:DATA:TYPE CURRENT", ":CALCulate:DATA? " + query, "#ACCUM",
                     ":CALCulate:DATA:TYPE ACCUM", ":CALCulate:DATA? " + query}));
}

} // namespace
