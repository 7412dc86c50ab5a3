// The remote sub-manager: operation status register and shared bits (and
// their mirror in the device handler's register 3), remote and panel-lock
// states, result display, the modal-dialog registry and the start and stop
// of the remote stack.
#include "CQvRmRemoteMng.h"
#include "MivvelTestFolder.h"
#include "RemoteControlStub.h"
#include "ZaffrinOperationRegister.h"

#include "port/message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// A made-up handle that is only compared, never opened as a window. It is the value GetMainWindow
// gives the manager, so the tests can tell that the display was created over the main window and
// that the registry refuses that window.
HWND const kMainWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(0x4711));

// Records what the manager asks of the platform; windows are real
// message-layer windows, child controls and visibility are scripted.
class RecordingHost : public IQvRmRemoteHost
{
  public:
    const QVCOMPOSITEINFO *GetCompositionInfo() override { return nullptr; }
    CQvApAppModuleMng *GetAppModules() override { return nullptr; }
    HWND GetMainWindow() override { return kMainWindow; }
    void SetLEDStatus(uint32_t led, int32_t on) override
    {
        // LED, post, notify and button calls share one list, so a comparison with it checks their
        // order as well as their arguments.
        calls.push_back("LED " + std::to_string(led) + " " + std::to_string(on));
    }
    int32_t GetLEDStatus(uint32_t) override { return 0; }
    void PostDelayMessage(UINT message, WPARAM, LPARAM) override
    {
        calls.push_back("post " + std::to_string(message));
    }
    void NotifyPanelLock(BOOL locked) override { calls.push_back("notify " + std::to_string(locked)); }
    void OperationLog(const std::string &text) override { log.push_back(text); }
    void ReportStartFileFault(const std::string &text, const std::string &caption) override
    {
        faults.push_back(caption + ": " + text);
    }
    HQVCHANNEL GetFirstChannel() override { return firstChannel; }
    // Answers from bit 0x10 of the operation condition of the manager in `measuring`, or 0 while
    // that is null. SetUp points it at the fixture's `remote`, so in tests that build a manager of
    // their own it still follows the fixture's one, not theirs.
    BOOL IsMeasuring() override
    {
        return measuring != nullptr && (measuring->GetOperationCondition() & 0x10) ? 1 : 0;
    }
    // A live window counts as visible unless a test lists it in `hidden`; a destroyed one is not
    // visible because IsWindow fails first.
    BOOL IsWindowVisible(HWND window) override
    {
        return IsWindow(window) && hidden.count(window) == 0 ? 1 : 0;
    }
    BOOL IsWindowEnabled(HWND window) override
    {
        return IsWindow(window) && disabled.count(window) == 0 ? 1 : 0;
    }
    // Finds a child only where a test has entered this exact pair of window and id in `children`;
    // the real window layer is not asked, and any other pair gives null.
    HWND GetDlgItem(HWND window, int id) override
    {
        auto it = children.find({window, id});
        return it != children.end() ? it->second : nullptr;
    }
    void ReleasePressedButton() override { calls.push_back("release button"); }

    std::vector<std::string> calls;
    std::vector<std::string> log;
    std::vector<std::string> faults; // ReportStartFileFault: "caption: text"
    HQVCHANNEL firstChannel = nullptr;
    CQvRmRemoteMng *measuring = nullptr;
    // Used as sets: only the presence of the key is looked at, so an entry with the value 0 would
    // hide or disable the window just the same.
    std::map<HWND, int> hidden, disabled;
    std::map<std::pair<HWND, int>, HWND> children;
};

// Stands in for the display window. `created` is the whole window state: Create sets it, Destroy
// clears it and IsWindow reports it, so the manager can find out whether a display already exists.
// Each call but IsWindow is recorded in order.
class RecordingDisplay : public IQvRmRemoteDisplay
{
  public:
    bool IsWindow() const override { return created; }
    void Create(HWND parent) override
    {
        created = true;
        calls.push_back(parent == kMainWindow ? "create over the main window" : "create");
    }
    void ShowNoActivate() override { calls.push_back("show"); }
    void Hide() override { calls.push_back("hide"); }
    void Destroy() override
    {
        created = false;
        calls.push_back("destroy");
    }
    bool created = false;
    std::vector<std::string> calls;
};

// Gives each test a fresh manager wired to a recording host, with the calls recorded by the stub
// of the remote stack cleared first, since that stub is reached through free functions and not
// through the fixture.
class RemoteManager : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        fakes::remote::Clear();
        remote.SetHost(&host);
        host.measuring = &remote;
    }
    // Reading the event register 0x101 through this helper changes the manager: the value comes
    // back masked by the enable register and the event is cleared, so a second read gives 0. The
    // start value 0xDEAD shows up in a comparison if the manager reports success without writing.
    uint16_t Read(uint32_t reg)
    {
        uint16_t value = 0xDEAD;
        EXPECT_EQ(remote.GetStatusRegister(reg, &value), 1) << std::hex << reg;
        return value;
    }
    // Unlike Read, this leaves a latched event in place. The result is 1 if at least one of `bits`
    // is on; the start value -1 differs from both answers, so an unwritten result is noticed.
    BOOL Bit(uint32_t reg, uint16_t bits)
    {
        BOOL on = -1;
        EXPECT_EQ(remote.GetStatusBit(reg, bits, &on), 1);
        return on;
    }

    // Declared before `remote` and therefore destroyed after it, so the host is still there while
    // the manager's destructor runs.
    RecordingHost host;
    CQvRmRemoteMng remote;
};

// --- status registers -------------------------------------------------------------

TEST_F(RemoteManager, RegisterNumbersOnlyBit8AndTheLowByteCount)
{
    struct Case {
        uint32_t reg;
        int32_t result; // of every operation
    };
    // A number is accepted when bit 8 is set and the low byte is 1 to 5. So 0x305 is 0x105 with
    // bit 9 added and passes, 0x205 has bit 9 but not bit 8 and fails, and 0x106 and 0x1FF fail on
    // the low byte.
    const Case cases[] = {
        {0x101, 1},      {0x102, 1}, {0x103, 1},
        {0x104, 1},      {0x105, 1}, {0x305, 1}, // another bit above bit 8 is not looked at
        {0xFFFF0102, 1},                         // neither are the high words
        {0x100, 0},      {0x106, 0}, {0x1FF, 0},
        {0x005, 0},      {0x001, 0}, {0x205, 0},
    };
    for (const Case &c : cases) {
        uint16_t value = 0;
        BOOL on = 0;
        EXPECT_EQ(remote.SetStatusRegister(c.reg, 0), c.result) << std::hex << c.reg;
        EXPECT_EQ(remote.GetStatusRegister(c.reg, &value), c.result) << std::hex << c.reg;
        // An empty bit pattern has nothing to change or to find, so these two calls test just
        // whether the register number is accepted.
        EXPECT_EQ(remote.SetStatusBit(c.reg, 0, 0), c.result) << std::hex << c.reg;
        EXPECT_EQ(remote.GetStatusBit(c.reg, 0, &on), c.result) << std::hex << c.reg;
    }
    // 0x305 wrote the condition (0): the preset values of the others stay.
    EXPECT_EQ(remote.SetStatusRegister(0x305, 0x0042), 1);
    // Written as 0x305 and read back as 0x105: both numbers reach the same condition register.
    EXPECT_EQ(Read(0x105), 0x0042);
}

TEST_F(RemoteManager, TransitionsLatchEventsAndAReadClearsThem)
{
    // Preset: enable 0xFFFF, positive 0xFFFF, negative 0.
    EXPECT_EQ(Read(0x102), 0xFFFF);
    EXPECT_EQ(Read(0x103), 0xFFFF);
    EXPECT_EQ(Read(0x104), 0x0000);

    // Both bits rise from 0 and the positive filter is 0xFFFF, so the event latches 0x0003. The
    // fall to 0 further down latches nothing, as the negative filter is still 0.
    ASSERT_EQ(remote.SetStatusRegister(0x105, 0x0003), 1);
    EXPECT_EQ(Bit(0x101, 0x0002), 1); // the bit query leaves the event alone
    EXPECT_EQ(Read(0x101), 0x0003);
    EXPECT_EQ(Read(0x101), 0x0000); // read and cleared
    ASSERT_EQ(remote.SetStatusRegister(0x105, 0x0000), 1);
    EXPECT_EQ(Read(0x101), 0x0000); // no negative transitions allowed

    // The enable masks the read, the negative filter latches falling bits.
    ASSERT_EQ(remote.SetStatusRegister(0x104, 0x0001), 1);
    ASSERT_EQ(remote.SetStatusRegister(0x102, 0x0001), 1);
    // Bits 0x0006 rise while the positive filter is still open, so they are latched although the
    // enable of 0x0001 hides them. The filter is closed only afterwards; in the other order they
    // would never reach the event.
    ASSERT_EQ(remote.SetStatusRegister(0x105, 0x0006), 1);
    ASSERT_EQ(remote.SetStatusRegister(0x103, 0x0000), 1);
    ASSERT_EQ(remote.SetStatusBit(0x105, 0x0001, 1), 1);
    // With the positive filter at 0 the rise of bit 0x0001 went unnoticed; this fall passes the
    // negative filter of 0x0001 and is latched. The event now holds 0x0007, of which the enable
    // lets 0x0001 through.
    ASSERT_EQ(remote.SetStatusBit(0x105, 0x0001, 0), 1);
    EXPECT_EQ(Bit(0x101, 0x0006), 0); // 0x0006 latched but not enabled
    EXPECT_EQ(Read(0x101), 0x0001);
    EXPECT_EQ(Read(0x101), 0x0000);
    EXPECT_EQ(Read(0x105), 0x0006);

    // Event and filters are written as they are; the bit calls change bits.
    ASSERT_EQ(remote.SetStatusRegister(0x101, 0x8000), 1);
    ASSERT_EQ(remote.SetStatusBit(0x101, 0x0100, 1), 1);
    // The enable was still 0x0001 and would have masked the whole event to 0. Opened fully, it
    // lets the read show the 0x8000 written directly and the 0x0100 added by the bit call.
    ASSERT_EQ(remote.SetStatusRegister(0x102, 0xFFFF), 1);
    EXPECT_EQ(Read(0x101), 0x8100);
    // The condition is 0x0006 here. It shares no bit with 0x0009, but shares 0x0004 with 0x000C,
    // and one common bit is enough for a 1.
    EXPECT_EQ(Bit(0x105, 0x0009), 0);
    EXPECT_EQ(Bit(0x105, 0x000C), 1);

    uint16_t value = 0;
    EXPECT_EQ(remote.GetStatusRegister(0x105, nullptr), 0);
    EXPECT_EQ(remote.GetStatusBit(0x105, 1, nullptr), 0);
    EXPECT_EQ(remote.GetStatusRegister(0x105, &value), 1);
}

TEST_F(RemoteManager, StatusMemoryOnlyForTheGroupNumber)
{
    // Comes first, while the preset filters are in force, so that the event latches the same
    // 0x0201 as the condition. The enable of 0x00F0 set next shares no bit with it: a masked copy
    // would show 0 as the event.
    ASSERT_EQ(remote.SetStatusRegister(0x105, 0x0201), 1);
    ASSERT_EQ(remote.SetStatusRegister(0x102, 0x00F0), 1);
    ASSERT_EQ(remote.SetStatusRegister(0x104, 0x0300), 1);
    // Two bytes longer than the five 16-bit registers, and filled with 0xAA, so that a refused
    // call and a copy running past ten bytes can both be seen.
    unsigned char block[12];
    std::memset(block, 0xAA, sizeof block);
    EXPECT_EQ(remote.GetStatusMemory(0x105, block), 0);
    // Stricter than the register calls, which ignore bit 9: here 0x300 is refused though its bit 8
    // is set and its low byte is 0.
    EXPECT_EQ(remote.GetStatusMemory(0x300, block), 0);
    EXPECT_EQ(block[0], 0xAA);
    EXPECT_EQ(remote.GetStatusMemory(0x100, nullptr), 0);
    ASSERT_EQ(remote.GetStatusMemory(0x100, block), 1);
    uint16_t v[5];
    std::memcpy(v, block, sizeof v);
    EXPECT_EQ(v[0], 0x0201);    // event
    EXPECT_EQ(v[1], 0x00F0);    // enable
    EXPECT_EQ(v[2], 0xFFFF);    // positive
    EXPECT_EQ(v[3], 0x0300);    // negative
    EXPECT_EQ(v[4], 0x0201);    // condition
    EXPECT_EQ(block[10], 0xAA); // ten bytes, no more
    // The copy neither masked nor cleared the event.
    ASSERT_EQ(remote.SetStatusRegister(0x102, 0xFFFF), 1);
    EXPECT_EQ(Read(0x101), 0x0201);
}

TEST_F(RemoteManager, SharedBitsStayWhileAnyOwnerHoldsThePattern)
{
    struct Step {
        uint32_t owner;
        uint16_t bits;
        BOOL set;
        int32_t result;
        uint16_t condition; // afterwards
    };
    // The steps run on one manager and build on each other, so neither their order nor a single
    // step can be changed alone. The last one sets the full 0x0300 because by then none of its
    // bits is on, whereas the same call three steps earlier left the condition at 0x0100.
    const Step steps[] = {
        {1, 0x0100, 1, 1, 0x0100},
        {2, 0x0100, 1, 1, 0x0100},
        {1, 0x0100, 1, 1, 0x0100}, // an owner counts once
        {1, 0x0100, 0, 1, 0x0100},
        {2, 0x0100, 0, 1, 0x0000},
        {2, 0x0100, 0, 1, 0x0000}, // not an owner any more
        {0, 0x0100, 1, 0, 0x0000}, // owner 0 is refused
        // Patterns are keys as a whole: 0x0300 counts as set already (one of
        // its bits is), and its clear takes 0x0100 of owner 3 with it.
        {3, 0x0100, 1, 1, 0x0100},
        {4, 0x0300, 1, 1, 0x0100},
        {4, 0x0300, 0, 1, 0x0000},
        {3, 0x0100, 0, 1, 0x0000},
        {4, 0x0300, 1, 1, 0x0300},
    };
    int i = 0;
    for (const Step &s : steps) {
        EXPECT_EQ(remote.SetSharedStatusBit(s.owner, s.bits, s.set), s.result) << "step " << i;
        EXPECT_EQ(Read(0x105), s.condition) << "step " << i;
        ++i;
    }
}

TEST_F(RemoteManager, ConditionChangesReachTheDriverTheLedAndTheUserInterface)
{
    fakes::zaffrin::RegisterStandardTable();
    auto driverCondition = fakes::zaffrin::OperationCondition;

    struct Step {
        uint32_t reg;
        uint16_t bits;
        BOOL set;
        uint16_t driver; // register 3's condition afterwards
        std::vector<std::string> calls;
    };
    // LED 4 follows bit 0x0010 of the resulting condition, not the bits just changed: setting
    // 0x0001 alone reports the lamp as off. The driver's value is the whole condition, so adding
    // 0x8010 to 0x0001 gives 0x8011.
    const std::vector<Step> steps = {
        {0x105, 0x0011, 1, 0x0011, {"LED 4 1", "post 33072"}},
        {0x105, 0x0010, 0, 0x0001, {"LED 4 0", "post 33072"}},
        // No change still refreshes the lamp and the command states.
        {0x105, 0x0001, 1, 0x0001, {"LED 4 0", "post 33072"}},
        {0x105, 0x8010, 1, 0x8011, {"LED 4 1", "post 33072"}},
        {0x305, 0x8011, 0, 0x0000, {"LED 4 0", "post 33072"}},
        // The other registers are no condition change.
        {0x102, 0x0001, 0, 0x0000, {}},
        {0x101, 0x0001, 1, 0x0000, {}},
    };
    for (const Step &s : steps) {
        host.calls.clear();
        ASSERT_EQ(remote.SetStatusBit(s.reg, s.bits, s.set), 1);
        EXPECT_EQ(driverCondition(), s.driver) << std::hex << s.bits;
        EXPECT_EQ(host.calls, s.calls) << std::hex << s.bits;
    }

    host.calls.clear();
    ASSERT_EQ(remote.SetStatusRegister(0x105, 0x0030), 1);
    EXPECT_EQ(driverCondition(), 0x0030);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"LED 4 1", "post 33072"}));
    host.calls.clear();
    ASSERT_EQ(remote.SetStatusRegister(0x103, 0x0000), 1);
    EXPECT_TRUE(host.calls.empty());

    // The reset: cleared, preset, then bit 12 set and latched.
    remote.SetSharedStatusBit(5, 0x0002, 1);
    // The positive filter was closed to 0 just above, so the event 0x1000 expected below can be
    // latched only if the presets are restored before bit 12 is set. Setting the bit first would
    // leave the event empty.
    remote.Initialize();
    EXPECT_EQ(driverCondition(), 0x1000);
    EXPECT_EQ(Read(0x105), 0x1000);
    EXPECT_EQ(Read(0x103), 0xFFFF);
    EXPECT_EQ(Read(0x101), 0x1000);
    // The shared map went: owner 6's clear leaves nobody holding 0x0002.
    ASSERT_EQ(remote.SetSharedStatusBit(6, 0x0002, 1), 1);
    EXPECT_EQ(driverCondition(), 0x1002);
    ASSERT_EQ(remote.SetSharedStatusBit(6, 0x0002, 0), 1);
    EXPECT_EQ(Read(0x105), 0x1000);
    EXPECT_EQ(driverCondition(), 0x1000);

    remote.ClearOperationEvent();
    ASSERT_EQ(remote.SetStatusRegister(0x105, 0x0000), 1);
    EXPECT_EQ(driverCondition(), 0x0000);
}

// --- remote and panel lock --------------------------------------------------------

TEST_F(RemoteManager, RemoteAndPanelLockStates)
{
    RecordingDisplay display;
    // The display is marked as existing by hand, since this test never calls OnCreate, which would
    // otherwise create it.
    display.created = true;
    remote.SetRemoteDisplay(&display);

    enum Op { SetRemote, SetLocal, Lock, Unlock, ResultOff, ResultOn };
    struct Step {
        Op op;
        int32_t result;
        BOOL remoteAfter, panelLockAfter, resultDisplayAfter;
        std::vector<std::string> calls;
        std::vector<std::string> stack; // the remote stack's calls
        std::vector<std::string> shown; // the display's calls
    };
    // Entering the lock always reports in this order: lamp, posted message, notification.
    // RequestPanelLock(1) puts the release of a pressed button in front; the locks taken by
    // SetRemote and by switching the result display off do not.
    const std::vector<std::string> lockedCalls = {"LED 1 1", "post 33069", "notify 1"};
    const std::vector<std::string> unlockedCalls = {"LED 1 0", "post 33069", "notify 0"};
    // Each step starts from the state the one before it left. Unlocking under remote takes two
    // steps: the request only asks the stack through RmtIfSetLocal and reports the lock as still
    // on, and remote and lock fall when SetLocal is called.
    const std::vector<Step> steps = {
        // local -> remote
        {SetRemote, 1, 1, 1, 1, lockedCalls, {}, {}},
        // the main program unlocks: the stack is asked, the lock stays
        {Unlock, 1, 1, 1, 1, {"LED 1 1", "post 33069", "notify 1"}, {"RmtIfSetLocal"}, {}},
        // the stack has gone to local
        {SetLocal, 1, 0, 0, 1, unlockedCalls, {}, {}},
        // locked without remote, then unlocked without asking the stack
        {Lock, 1, 0, 1, 1, {"release button", "LED 1 1", "post 33069", "notify 1"}, {}, {}},
        {Unlock, 1, 0, 0, 1, unlockedCalls, {}, {}},
        // result display off while local and unlocked locks and shows the display
        {ResultOff, 1, 0, 1, 0, lockedCalls, {}, {"show"}},
        // unlocking puts the result display back first
        {Unlock, 1, 0, 0, 1, unlockedCalls, {}, {"hide"}},
        {ResultOn, 1, 0, 0, 1, {}, {}, {"hide"}},
    };
    int i = 0;
    for (const Step &s : steps) {
        host.calls.clear();
        display.calls.clear();
        // Together with the two clears above, this limits the lists compared below to the calls of
        // this one step.
        fakes::remote::Clear();
        int32_t result = 0;
        switch (s.op) {
        case SetRemote:
            result = remote.SetRemote();
            break;
        case SetLocal:
            result = remote.SetLocal();
            break;
        case Lock:
            result = remote.RequestPanelLock(1);
            break;
        case Unlock:
            result = remote.RequestPanelLock(0);
            break;
        case ResultOff:
            result = remote.SetResultDisplay(0);
            break;
        case ResultOn:
            result = remote.SetResultDisplay(1);
            break;
        }
        EXPECT_EQ(result, s.result) << "step " << i;
        EXPECT_EQ(remote.IsRemote(), s.remoteAfter) << "step " << i;
        EXPECT_EQ(remote.IsPanelLock(), s.panelLockAfter) << "step " << i;
        EXPECT_EQ(remote.IsResultDisplay(), s.resultDisplayAfter) << "step " << i;
        EXPECT_EQ(host.calls, s.calls) << "step " << i;
        EXPECT_EQ(fakes::remote::Calls(), s.stack) << "step " << i;
        EXPECT_EQ(display.calls, s.shown) << "step " << i;
        ++i;
    }
    // `display` is a local that goes before the fixture's manager does. The manager hides and
    // destroys its display when it is destroyed, so the pointer has to be taken back first.
    remote.SetRemoteDisplay(nullptr);
}

TEST_F(RemoteManager, RefusedGoToLocalKeepsTheLock)
{
    ASSERT_EQ(remote.SetRemote(), 1);
    host.calls.clear();
    // A non-zero answer from the stack is a refusal: SetPanelLock(0) then returns 0, changes
    // neither state and tells the host nothing.
    fakes::remote::SetAnswer("RmtIfSetLocal", 5);
    EXPECT_EQ(remote.SetPanelLock(0), 0);
    EXPECT_EQ(remote.IsPanelLock(), 1);
    EXPECT_EQ(remote.IsRemote(), 1);
    EXPECT_TRUE(host.calls.empty());
    // Locked without remote, the stack is not asked.
    EXPECT_EQ(remote.SetLocal(), 1);
    EXPECT_EQ(remote.IsPanelLock(), 0);
    // The single entry comes from the refused SetPanelLock. SetLocal ends remote and lock without
    // a call to the stack, so the refusal still configured cannot hold it up.
    EXPECT_EQ(fakes::remote::Calls(), (std::vector<std::string>{"RmtIfSetLocal"}));
}

// --- modal-dialog registry ----------------------------------------------------------

HWND MakeWindow(const std::string &name, std::vector<std::string> *seen)
{
    // The window procedure keeps its own copy of `name` but only a pointer to `seen`, so the
    // vector must outlive the window. It handles WM_CLOSE by recording it and destroys nothing,
    // which is why the tests destroy their windows themselves.
    return port::CreateMessageWindow([name, seen](HWND, UINT message, WPARAM wParam,
                                                  LPARAM lParam) -> LRESULT {
        if (message == port::WM_COMMAND)
            seen->push_back(name + " WM_COMMAND " + std::to_string(wParam) + (lParam != 0 ? " control" : ""));
        else if (message == port::WM_CLOSE)
            seen->push_back(name + " WM_CLOSE");
        return 0;
    });
}

TEST_F(RemoteManager, RegistryAnswers)
{
    std::vector<std::string> seen;
    HWND a = MakeWindow("a", &seen);
    HWND b = MakeWindow("b", &seen);
    HWND const invalid = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    struct Case {
        bool regist;
        HWND window;
        int32_t result;
    };
    // Registering a window twice and releasing one that is not registered both return 0. Releasing
    // `a` and registering it again moves it behind `b`, and the active-dialog checks below rest on
    // that order.
    const Case cases[] = {
        {true, nullptr, 0},  {true, invalid, 0},  {true, kMainWindow, 0},
        {true, a, 1},        {true, a, 0},        {true, b, 1},
        {false, nullptr, 0}, {false, invalid, 0}, {false, kMainWindow, 0},
        {false, a, 1},       {false, a, 0},       {true, a, 1},
    };
    int i = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(c.regist ? remote.RegistModalDlgHandle(c.window) : remote.ReleaseModalDlgHandle(c.window),
                  c.result)
            << "case " << i;
        ++i;
    }
    // b then a are registered: the first enabled one is the active dialog.
    EXPECT_EQ(remote.GetActiveModalDialog(), b);
    host.disabled[b] = 1;
    EXPECT_EQ(remote.GetActiveModalDialog(), a);
    host.disabled[a] = 1;
    EXPECT_EQ(remote.GetActiveModalDialog(), nullptr);
    port::DestroyWindow(a);
    port::DestroyWindow(b);
}

TEST_F(RemoteManager, LockingClosesTheRegisteredDialogsLastFirst)
{
    std::vector<std::string> seen;
    HWND first = MakeWindow("first", &seen);
    HWND withClose = MakeWindow("with-close", &seen);
    HWND closeButton = MakeWindow("button", &seen);
    HWND hiddenOne = MakeWindow("hidden", &seen);
    HWND gone = MakeWindow("gone", &seen);
    HWND last = MakeWindow("last", &seen);
    // A dialog with a child of id 7 is closed by a WM_COMMAND 7 carrying that child's handle; one
    // without it gets WM_CLOSE.
    host.children[{withClose, 7}] = closeButton;
    host.children[{last, 8}] = closeButton; // another id does not count
    host.hidden[hiddenOne] = 1;
    for (HWND w : {first, withClose, hiddenOne, gone, last})
        ASSERT_EQ(remote.RegistModalDlgHandle(w), 1);
    // Destroyed while still registered: the close has to pass over a stale handle and go on to the
    // dialogs registered before it.
    port::DestroyWindow(gone);

    ASSERT_EQ(remote.SetPanelLock(1), 1);
    // Registered as first, with-close, hidden, gone, last and walked backwards; the hidden and the
    // destroyed one get nothing. The messages must have been handled by the time SetPanelLock
    // returns, as nothing here pumps a queue.
    EXPECT_EQ(seen, (std::vector<std::string>{"last WM_CLOSE", "with-close WM_COMMAND 7 control",
                                              "first WM_CLOSE"}));
    // The registry was emptied: a second close sends nothing.
    seen.clear();
    remote.CloseModalDialogs();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(remote.ReleaseModalDlgHandle(first), 0);
    for (HWND w : {first, withClose, closeButton, hiddenOne, last})
        port::DestroyWindow(w);
}

// --- start and stop -------------------------------------------------------------------

class RemoteManagerSettings : public RemoteManager
{
  protected:
    void SetUp() override
    {
        RemoteManager::SetUp();
        dir = folder.path();
    }
    mivvel::TestFolder folder{"remote_mng_settings"};
    fs::path dir;
};

TEST_F(RemoteManagerSettings, ActiveInterfaceStartsAndStopsTheStack)
{
    struct Case {
        const char *settings; // null: no settings file
        uint32_t createMode;
        int32_t createAnswer;
        uint32_t kind;
        BOOL remoteAfter;
        // Compared letter for letter, so the spelling of these texts, "filed" included, has to
        // match what the manager logs.
        std::vector<std::string> log;
        std::vector<std::string> stack; // create, then exit
    };
    // GPIB gives kind 1 and Ethernet kind 2, and "gpib" is matched whatever its case. A failed
    // create (answer 3) keeps the kind, and OnExit still calls RmtIfExitModule. RS-232C is
    // recognised and logged but selects no interface, so the kind stays 0 and the stack is not
    // touched.
    const std::vector<Case> cases = {
        {"[Remote]\nActiveIf=Ethernet\n",
         0,
         0,
         2,
         0,
         {"Remote active I/F [Ethernet].", "Remote create success."},
         {"RmtIfCreateModule 0", "RmtIfExitModule"}},
        {"[Remote]\nActiveIf=gpib\n",
         0,
         3,
         1,
         0,
         {"Remote active I/F [GPIB].", "Remote create filed. Err[3]"},
         {"RmtIfCreateModule 0", "RmtIfExitModule"}},
        {"[Remote]\nActiveIf=RS-232C\n",
         0,
         0,
         0,
         0,
         {"Remote active I/F [RS-232C].", "ActiveIf(SuData_Orveli.txt) is not selected."},
         {}},
        {nullptr,
         0,
         0,
         0,
         0,
         {"Remote active I/F not found.", "ActiveIf(SuData_Orveli.txt) is not selected."},
         {}},
        // Mode 1: remote from the start, no interface whatever the setting.
        {"[Remote]\nActiveIf=Ethernet\n",
         1,
         0,
         0,
         1,
         {"Remote active I/F [Ethernet].", "ActiveIf(SuData_Orveli.txt) is not selected."},
         {}},
    };
    int i = 0;
    for (const Case &c : cases) {
        // The cases share one folder; without this the case with no settings file would read the
        // file of the case before it.
        fs::remove(dir / "SuData_Orveli.txt");
        if (c.settings != nullptr)
            std::ofstream(dir / "SuData_Orveli.txt", std::ios::binary) << c.settings;
        fakes::remote::Clear();
        // Set for each case, 0 included, so the failure of the gpib case does not depend on Clear
        // to be undone.
        fakes::remote::SetAnswer("RmtIfCreateModule", c.createAnswer);
        host.log.clear();
        // Declared before the manager, so it is still alive when the manager's destructor uses it.
        RecordingDisplay display;
        CQvRmRemoteMng manager;
        manager.SetHost(&host);
        manager.SetRemoteDisplay(&display);
        EXPECT_EQ(manager.OnCreate(c.createMode), 0) << "case " << i;
        EXPECT_EQ(manager.GetInterfaceKind(), c.kind) << "case " << i;
        EXPECT_EQ(manager.IsRemote(), c.remoteAfter) << "case " << i;
        EXPECT_EQ(manager.IsPanelLock(), c.remoteAfter) << "case " << i;
        EXPECT_EQ(manager.IsResultDisplay(), 1) << "case " << i;
        EXPECT_EQ(host.log, c.log) << "case " << i;
        EXPECT_EQ(display.calls, (std::vector<std::string>{"create over the main window"})) << "case " << i;
        EXPECT_EQ(manager.OnExit(), 0);
        EXPECT_EQ(manager.GetInterfaceKind(), 0u);
        EXPECT_EQ(manager.OnExit(), 0); // stopped once only
        // Checked after both OnExit calls, so a second RmtIfExitModule would show up here.
        EXPECT_EQ(fakes::remote::Calls(), c.stack) << "case " << i;
        ++i;
    }
}

// A settings file whose active interface setting cannot be used is said to
// the user with the file and what is wrong; a readable one, a folder
// without the file (remote control not set up) or a start under remote
// control (no interface is chosen then) says nothing beyond the log.
TEST_F(RemoteManagerSettings, AnUnreadableActiveInterfaceIsReported)
{
    // "Remote: " is the caption, which the recording host puts in front of the text.
    const std::string prefix = "Remote: The settings file SuData_Orveli.txt ";
    const std::string off = ": remote control is off.";
    struct Case {
        const char *settings; // null: no settings file
        uint32_t createMode;
        std::string fault; // "" for none
    };
    // A missing file is silent while an empty one is a fault. "None" is a valid choice and silent
    // too, unlike the unknown name "Serial". The last case repeats the empty file with create mode
    // 1, where it is not reported.
    const Case cases[] = {
        {nullptr, 0, ""},
        {"", 0, prefix + "has no [Remote] ActiveIf setting (it is empty or damaged)" + off},
        {"\x7f\x45\x4c\x46\x01=\xff\n[Remote\n", 0,
         prefix + "has no [Remote] ActiveIf setting (it is empty or damaged)" + off},
        {"[Remote]\nActiveIf=Serial\n", 0,
         prefix + "names an unknown interface in [Remote] ActiveIf (None, RS-232C, GPIB or Ethernet)" + off},
        {"[Remote]\nActiveIf=None\n", 0, ""},
        {"[Remote]\nActiveIf=Ethernet\n", 0, ""},
        {"", 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings != nullptr ? c.settings : "(no file)");
        fs::remove(dir / "SuData_Orveli.txt");
        if (c.settings != nullptr)
            std::ofstream(dir / "SuData_Orveli.txt", std::ios::binary) << c.settings;
        fakes::remote::Clear();
        host.faults.clear();
        RecordingDisplay display;
        CQvRmRemoteMng manager;
        manager.SetHost(&host);
        manager.SetRemoteDisplay(&display);
        EXPECT_EQ(manager.OnCreate(c.createMode), 0);
        // Compares the whole list, so a fault reported twice fails as well as a missing one.
        EXPECT_EQ(host.faults,
                  c.fault.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.fault});
        EXPECT_EQ(manager.OnExit(), 0);
    }
}

TEST_F(RemoteManager, DisplayMadeOnceAndDestroyedWithTheManager)
{
    RecordingDisplay display;
    {
        // The inner scope ends the manager while `display` lives on, so the calls of its
        // destructor can be read. OnExit is left out on purpose of the check: destruction alone
        // must hide and destroy the display.
        CQvRmRemoteMng manager;
        manager.SetHost(&host);
        manager.SetRemoteDisplay(&display);
        manager.OnCreate(0);
        manager.OnCreate(0);
        EXPECT_EQ(display.calls, (std::vector<std::string>{"create over the main window"}));
        display.calls.clear();
    }
    EXPECT_EQ(display.calls, (std::vector<std::string>{"hide", "destroy"}));
}

TEST_F(RemoteManager, ConnectTargetsTheFirstChannelAndForgetsSharedBits)
{
    HQVCHANNEL first = reinterpret_cast<HQVCHANNEL>(static_cast<intptr_t>(0x10));
    // The connect below has to drop this entry. If it were kept, owner 1 would still hold 0x0004
    // and owner 2's clear would leave the bit on.
    ASSERT_EQ(remote.SetSharedStatusBit(1, 0x0004, 1), 1);
    host.firstChannel = first;
    EXPECT_EQ(remote.OnConnect(nullptr), 0);
    EXPECT_EQ(remote.GetTarget(), first);
    // Owner 1 no longer holds 0x0004: owner 2's set and clear clear it.
    ASSERT_EQ(remote.SetSharedStatusBit(2, 0x0004, 1), 1);
    ASSERT_EQ(remote.SetSharedStatusBit(2, 0x0004, 0), 1);
    EXPECT_EQ(Read(0x105), 0x0000);
    remote.SetTarget(nullptr);
    EXPECT_EQ(remote.GetTarget(), nullptr);
    host.firstChannel = nullptr;
    // A target is put in place first, so the null expected after the connect shows that OnConnect
    // overwrites it even when the host has no channel.
    remote.SetTarget(first);
    EXPECT_EQ(remote.OnConnect(nullptr), 0);
    EXPECT_EQ(remote.GetTarget(), nullptr);
}

} // namespace
