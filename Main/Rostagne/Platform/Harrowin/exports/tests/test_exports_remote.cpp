// The remote manager's entry points through the library: status bits into
// the device handler's register 3 and onto the lamps, the panel lock and
// remote states against the remote handler's stand-in, and the modal-dialog
// registry.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvLeLEDMng.h" // QVLEDSTATUS
#include "RemoteControlStub.h"
#include "ZaffrinOperationRegister.h"

#include "port/message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// What one receiver saw, as text in order of arrival, so that a step can compare events and their
// order at once.
struct Received {
    std::vector<std::string> events; // "10015 1 1", "10010", "10013"
};

// The receiver callback. The user pointer is the Received of the running test. The parameter is
// read as a lamp record for event 10015 alone; lamp 4 going on is kept as "10015 4 1", other
// events as their bare number.
int Record(void *user, DWORD id, void *param)
{
    auto *r = static_cast<Received *>(user);
    std::string line = std::to_string(id);
    if (id == 10015 && param != nullptr) {
        const auto *led = static_cast<QVLEDSTATUS *>(param);
        line += " " + std::to_string(led->dwLedID) + " " + std::to_string(led->nStatus);
    }
    r->events.push_back(line);
    return 0;
}

// Serves the delayed-message queue until it is empty.
void ServeQueue()
{
    // An empty message is enough here: the call is made for its side effect of working off the
    // delayed queue. The loop relies on the pending count going down.
    MSG none{};
    while (QvAmHarrowin().PendingDelayMessages() > 0)
        AmIfPreTranslateMessage(&none);
}

int32_t Led(uint32_t id)
{
    // Starts at -1, a value no step expects, so a call that leaves the status unwritten fails the
    // comparison.
    int32_t status = -1;
    EXPECT_EQ(AmIfGetLEDStatus(id, &status), 0);
    return status;
}

// The manager behind the entry points is shared by the tests, so the fixture drains and resets it
// around each one.
class AmIfRemote : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        fakes::remote::Clear();
        // Drained before the receiver is added, so that messages left over from an earlier test do
        // not land in this test's events.
        ServeQueue();
        AmIfAddEventReceiver(Record, &received);
    }
    void TearDown() override
    {
        // The receiver goes first: the return to local raises events of its own, and the record
        // they would be written to is about to be destroyed.
        AmIfRemoveEventReceiver(Record, &received);
        AmIfSetLocal();
        ServeQueue();
    }
    Received received;
};

TEST_F(AmIfRemote, StatusBitsReachTheDriverAndTheMeasuringLamp)
{
    fakes::zaffrin::RegisterStandardTable();
    auto driver = fakes::zaffrin::OperationCondition;

    struct Step {
        uint16_t bits;
        int32_t set;
        uint16_t condition; // ours and the driver's
        int32_t measuring;  // LED 4
        std::vector<std::string> events;
    };
    // The rows build on one another. 0x0010 and then 0x0201 are set, giving 0x0211; clearing
    // 0x0010 leaves 0x0201, and clearing that leaves 0. Lamp 4 follows bit 0x0010, so the first
    // and third rows alone carry a 10015, while 10010 comes with every change.
    const std::vector<Step> steps = {
        {0x0010, 1, 0x0010, 1, {"10015 4 1", "10010"}},
        {0x0201, 1, 0x0211, 1, {"10010"}},
        {0x0010, 0, 0x0201, 0, {"10015 4 0", "10010"}},
        {0x0201, 0, 0x0000, 0, {"10010"}},
    };
    for (const Step &s : steps) {
        received.events.clear();
        ASSERT_EQ(AmIfSetStatusBit(0x105, s.bits, s.set), 1);
        // The events are compared after the queue has been served, because notices may still be
        // waiting there when the call returns.
        ServeQueue();
        uint16_t condition = 0;
        ASSERT_EQ(AmIfGetStatusRegister(0x105, &condition), 1);
        EXPECT_EQ(condition, s.condition);
        EXPECT_EQ(driver(), s.condition);
        EXPECT_EQ(Led(4), s.measuring);
        EXPECT_EQ(received.events, s.events) << std::hex << s.bits;
    }

    // Only the 16-bit value is written; the block is ten bytes.
    uint16_t words[2] = {0xAAAA, 0xBBBB};
    // The second word is a guard: it must keep 0xBBBB when the first is filled.
    ASSERT_EQ(AmIfGetStatusRegister(0x303, words), 1);
    EXPECT_EQ(words[0], 0xFFFF);
    EXPECT_EQ(words[1], 0xBBBB);
    unsigned char block[12];
    // Twelve bytes of 0xCC leave two behind the ten that are written, so block[10] shows a write
    // that runs too far.
    std::memset(block, 0xCC, sizeof block);
    // An address that works for the single register is refused for the block; 0x100 is accepted.
    EXPECT_EQ(AmIfGetStatusMemory(0x105, block), 0);
    ASSERT_EQ(AmIfGetStatusMemory(0x100, block), 1);
    EXPECT_EQ(block[10], 0xCC);
    // A first argument of 0 is refused and leaves the register alone, while 7 sets and clears the
    // bit down to the driver.
    EXPECT_EQ(AmIfSetSharedStatusBit(0, 0x0001, 1), 0);
    EXPECT_EQ(AmIfSetSharedStatusBit(7, 0x0001, 1), 1);
    EXPECT_EQ(driver(), 0x0001);
    EXPECT_EQ(AmIfSetSharedStatusBit(7, 0x0001, 0), 1);
    EXPECT_EQ(driver(), 0x0000);
}

TEST_F(AmIfRemote, PanelLockAndRemoteStates)
{
    struct Step {
        const char *call;
        int32_t result;
        int32_t remote, panelLock, lamp;
        std::vector<std::string> stack;
        std::vector<std::string> events;
    };
    // Each row starts from the state the row before it left, so the order matters. The "unlock"
    // row shows this: it is expected to succeed with the lock still on, and the "local" row after
    // it takes the lock off.
    const std::vector<Step> steps = {
        {"remote", 1, 1, 1, 1, {}, {"10015 1 1", "10013"}},
        // The stack is asked to go to local; the lock stays until it has.
        {"unlock", 1, 1, 1, 1, {"RmtIfSetLocal"}, {"10013"}},
        {"local", 1, 0, 0, 0, {}, {"10015 1 0", "10013"}},
        {"lock", 1, 0, 1, 1, {}, {"10015 1 1", "10013"}},
        // Lamp 1 does not change, but the LED manager sees the remote state
        // move and announces lamp 1 again.
        {"remote", 1, 1, 1, 1, {}, {"10015 1 0", "10013"}},
        {"local", 1, 0, 0, 0, {}, {"10015 1 0", "10013"}},
    };
    int i = 0;
    for (const Step &s : steps) {
        received.events.clear();
        // Cleared for each step, so the recorded calls belong to this step alone.
        fakes::remote::Clear();
        const std::string call = s.call;
        int32_t result = -1;
        if (call == "remote")
            result = AmIfSetRemote();
        else if (call == "local")
            result = AmIfSetLocal();
        else if (call == "lock")
            result = AmIfSetPanelLock(1);
        else
            result = AmIfSetPanelLock(0);
        ServeQueue();
        EXPECT_EQ(result, s.result) << "step " << i;
        EXPECT_EQ(AmIfIsRemote(), s.remote) << "step " << i;
        EXPECT_EQ(AmIfIsPanelLock(), s.panelLock) << "step " << i;
        EXPECT_EQ(Led(1), s.lamp) << "step " << i;
        EXPECT_EQ(fakes::remote::Calls(), s.stack) << "step " << i;
        EXPECT_EQ(received.events, s.events) << "step " << i;
        ++i;
    }

    // The result display off locks the panel; the unlock brings it back.
    EXPECT_EQ(AmIfIsResultDisplay(), 1);
    // Switching the display off is expected to set the panel lock as well, and one unlock undoes
    // both.
    EXPECT_EQ(AmIfSetResultDisplay(0), 1);
    EXPECT_EQ(AmIfIsResultDisplay(), 0);
    EXPECT_EQ(AmIfIsPanelLock(), 1);
    EXPECT_EQ(AmIfSetPanelLock(0), 1);
    EXPECT_EQ(AmIfIsResultDisplay(), 1);
    EXPECT_EQ(AmIfIsPanelLock(), 0);
}

TEST_F(AmIfRemote, RegisteredDialogsCloseWhenThePanelLocks)
{
    HWND main = port::CreateMessageWindow(
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return port::DefWindowProc(h, m, w, l); });
    std::vector<std::string> seen;
    // Makes a window that notes its name on WM_CLOSE and returns 0 without default handling, so
    // the handle is still there for the DestroyWindow calls at the end. The order of the notes
    // gives the order of closing.
    auto dialog = [&seen](const std::string &name) {
        return port::CreateMessageWindow([name, &seen](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
            if (m == port::WM_CLOSE)
                seen.push_back(name);
            return 0;
        });
    };
    HWND a = dialog("a");
    HWND b = dialog("b");
    CQvAmHarrowinHooks hooks;
    // The manager learns the main window through this hook; without it the refusal of the main
    // window's handle could not be tested.
    hooks.mainWindow = [main] { return main; };
    QvAmHarrowin().SetHooks(hooks);

    HWND const invalid = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    // Null, the invalid handle, the main window and a handle already registered are all refused
    // with 0.
    EXPECT_EQ(AmIfRegistModalDlgHandle(nullptr), 0);
    EXPECT_EQ(AmIfRegistModalDlgHandle(invalid), 0);
    EXPECT_EQ(AmIfRegistModalDlgHandle(main), 0);
    EXPECT_EQ(AmIfRegistModalDlgHandle(a), 1);
    EXPECT_EQ(AmIfRegistModalDlgHandle(a), 0);
    EXPECT_EQ(AmIfRegistModalDlgHandle(b), 1);
    // The dialog registered first counts as the active one, although b came later.
    EXPECT_EQ(QvAmHarrowin().Remote.GetActiveModalDialog(), a);

    EXPECT_EQ(AmIfSetPanelLock(1), 1);
    // Closing runs against the order of registration: b was registered last and is closed first.
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(AmIfReleaseModalDlgHandle(a), 0); // the registry was emptied
    EXPECT_EQ(QvAmHarrowin().Remote.GetActiveModalDialog(), nullptr);
    EXPECT_EQ(AmIfSetPanelLock(0), 1);

    // The hook returns the main window's handle, so it is taken out before that window is
    // destroyed.
    QvAmHarrowin().SetHooks({});
    port::DestroyWindow(a);
    port::DestroyWindow(b);
    port::DestroyWindow(main);
}

} // namespace
