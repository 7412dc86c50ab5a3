// The Ethernet window's capture: the start and stop ask the capture manager,
// the manager's stop and read go to the module, the read data reaches the
// capture sheet, and what happens meanwhile (a second start, the window
// going) ends the read without touching a freed window.
#include "AmIf.h"
#include "framework/AppBase.h"
#include "framework/ParamConv.h"
#include "framework/ui/FormApp.h"
#include "ui/FrmMain.h"
#include "ui/MorveltMain.h"
#include "ui/ResultCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using framework::mfCapture;
using framework::moStart;
using framework::moStop;

HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

// "op " plus the code of each operation, in sending order. Module writes leave no trace here, so
// an empty list means only that no operation was instructed.
std::vector<std::string> Ops;
// Each capture memory read: the start block and count asked for.
std::vector<std::pair<int, int>> Reads;
// Size of the pretended capture memory in blocks of 64 data bytes. Tests set it before the read
// starts, because each reply reports it as the total.
int TotalBlocks = 1;
// Run inside the next read, before it answers.
std::function<void()> DuringRead;

// High byte first, the order in which the read below also takes its parameters: 40 is stored as 00
// 28.
void PutBig16(std::uint8_t *at, int v)
{
    at[0] = static_cast<std::uint8_t>(v >> 8);
    at[1] = static_cast<std::uint8_t>(v);
}

} // namespace

extern "C" {

int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t code, int32_t *state)
{
    Ops.push_back("op " + std::to_string(code));
    *state = 0;
    return 0;
}

int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t, const QVDATAITEM *)
{
    return 0;
}

// Item 3: idle bytes with every control bit set, `TotalBlocks` in all.
int32_t AmIfReadModuleDataEx(HQVCONNECTION, uint32_t, uint32_t, const QVDATAITEM *request, uint32_t *,
                             QVDATAITEM *result)
{
    // The four parameter bytes are the start block and the block count, 16 bits each. A request of
    // another shape gets a nonzero result and is not logged in `Reads`.
    if (request->wDataID != 3 || request->dwSize != 4)
        return 1;
    const auto *param = static_cast<const std::uint8_t *>(request->lpData);
    const int start = param[0] << 8 | param[1];
    const int count = param[2] << 8 | param[3];
    Reads.emplace_back(start, count);
    if (DuringRead) {
        // The hook is moved out and cleared before it runs, so it fires for one read only and may
        // itself set a new one.
        auto run = std::move(DuringRead);
        DuringRead = nullptr;
        run();
    }
    // The reply can be shorter than the request: 16 blocks asked of a memory of 1 answer 1.
    const int n = std::min(count, TotalBlocks - start);
    auto *out = static_cast<std::uint8_t *>(result->lpData);
    std::memset(out, 0, result->dwSize);
    PutBig16(out + 2, n);
    PutBig16(out + 6, TotalBlocks);
    // Layout of the reply: 8 header bytes, n * 64 data bytes, then 16 bytes per block whose last 8
    // hold one control bit per data byte. For n = 16 the data starts at 8, the control part at
    // 1032, and the whole takes 1288 bytes.
    std::memset(out + 8, 0x07, static_cast<std::size_t>(n) * 64);
    for (int k = 0; k < n; ++k)
        std::memset(out + 8 + n * 64 + k * 16 + 8, 0xFF, 8);
    return 0;
}

int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    // None of these tests expects a box, so one that appears fails the test and shows its text.
    ADD_FAILURE() << "message box: " << text;
    return 1;
}

} // extern "C"

namespace
{

class CaptureHooks : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        framework::SetNeedSwap(true);
        ethernet::CreateEthernetApplication(0x400, "100GbE", 0, "E10");
        framework::AppInstance->AddChannel(nullptr, kChannel);
        // Cleared after the channel exists, so that nothing logged while it was being made counts
        // in a test.
        Ops.clear();
        Reads.clear();
        TotalBlocks = 1;
        DuringRead = nullptr;
    }
    void TearDown() override
    {
        // Also right after a test that has already deleted the application: the pointer is null
        // then, and deleting null does nothing.
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
    }
    ethernet::TForm_100GMain &Form()
    {
        return dynamic_cast<ethernet::TForm_100GMain &>(
            *framework::AppInstance->FindChannel(kChannel)->View());
    }
    ethernet::ui::TFrame_ResultCapture &Sheet()
    {
        return *Form().FindResultSheet<ethernet::ui::TFrame_ResultCapture>();
    }
};

TEST_F(CaptureHooks, StartAndStopAskTheManagerWithTheTriggerCondition)
{
    ethernet::TCaptureManager &mng = Form().Ethernet().CaptureMng();
    struct Case {
        std::int64_t trigger;
        ethernet::TCaptureState state;
        ethernet::TCaptureTriggers cond;
    };
    const Case cases[] = {
        {0, ethernet::csWaitStart, 0},
        {2, ethernet::csWaitTrig, ethernet::Bit(ethernet::ctLf)},
    };
    for (const Case &c : cases) {
        // The trigger has to be set before the start, which takes its condition from this
        // parameter.
        Form().Ethernet().Parameters().SetIntValue(99, c.trigger);
        Ops.clear();
        EXPECT_TRUE(Form().Ethernet().ExecuteFunction(mfCapture, moStart, false, nullptr));
        // A start sends the stop code 11 before its own 10. The second case relies on a start
        // being accepted while the manager still waits for the previous stop.
        EXPECT_EQ(Ops, (std::vector<std::string>{"op 11", "op 10"}));
        EXPECT_EQ(mng.State(), c.state);
        EXPECT_EQ(mng.TriggerCond(), c.cond);
        Ops.clear();
        EXPECT_TRUE(Form().Ethernet().ExecuteFunction(mfCapture, moStop, false, nullptr));
        EXPECT_EQ(Ops, std::vector<std::string>{"op 11"});
        EXPECT_EQ(mng.State(), ethernet::csWaitStop);
    }
    // A stop the manager does not expect is refused: nothing is sent.
    Ops.clear();
    // The manager is still in csWaitStop from the last case. The call returns true even though the
    // stop is refused, so only the empty log shows the refusal.
    EXPECT_TRUE(Form().Ethernet().ExecuteFunction(mfCapture, moStop, false, nullptr));
    EXPECT_TRUE(Ops.empty());
}

TEST_F(CaptureHooks, TheManagersStopAndReadReachTheModuleAndTheSheet)
{
    ethernet::TCaptureManager &mng = Form().Ethernet().CaptureMng();
    TotalBlocks = 40;
    ASSERT_TRUE(Form().Ethernet().ExecuteFunction(mfCapture, moStart, false, nullptr));
    Ops.clear();
    // The module reports the capture running (the tick's status update
    // marks it started), and the window stops it.
    Form().Ethernet().MeasControl().ModifyState(mfCapture, true);
    mng.NotifyStatus(true, false);
    EXPECT_EQ(Ops, std::vector<std::string>{"op 11"});
    EXPECT_EQ(mng.State(), ethernet::csWaitStop);
    mng.NotifyStatus(false, false); // stopped: the read is asked for
    EXPECT_EQ(mng.State(), ethernet::csAnalyze);
    // The state stays csAnalyze until the event loop has run the read, so the sheet can be checked
    // only after this call.
    QApplication::processEvents();
    // 40 blocks go in pieces of at most 16, the last asking for just the 8 that remain.
    EXPECT_EQ(Reads, (std::vector<std::pair<int, int>>{{0, 16}, {16, 16}, {32, 8}}));
    EXPECT_EQ(mng.State(), ethernet::csStop);
    EXPECT_EQ(Sheet().GridTable->rowCount(), 1);
    ASSERT_NE(Sheet().GridTable->item(0, 2), nullptr);
    EXPECT_EQ(Sheet().GridTable->item(0, 2)->text().toStdString(), "Malformed");
    // 40 blocks * 64 bytes = 2560 bytes in a single record; the detail grid shows 16 bytes a row,
    // hence 160 rows.
    EXPECT_EQ(Sheet().GridTable->item(0, 3)->text().toStdString(), "2560");
    EXPECT_EQ(Sheet().GridDetail->rowCount(), 160);
    EXPECT_TRUE(Sheet().BtnExport->isEnabledTo(&Sheet())); // the window itself waits for start-up
}

TEST_F(CaptureHooks, ASecondStartDuringTheReadEndsIt)
{
    ethernet::TCaptureManager &mng = Form().Ethernet().CaptureMng();
    TotalBlocks = 40;
    ASSERT_TRUE(Form().Ethernet().ExecuteFunction(mfCapture, moStart, false, nullptr));
    mng.NotifyStatus(true, false);
    DuringRead = [this] {
        // The zero timer puts the second start into the event loop, after the current read has
        // answered, rather than inside the module call.
        QTimer::singleShot(0,
                           [this] { Form().Ethernet().ExecuteFunction(mfCapture, moStart, false, nullptr); });
    };
    mng.NotifyStatus(false, false);
    QApplication::processEvents();
    QApplication::processEvents();
    // The first piece was answered, but the other 24 blocks are never asked for, and no partial
    // result reaches the grid.
    EXPECT_EQ(Reads.size(), 1U);
    EXPECT_EQ(mng.State(), ethernet::csWaitStart);
    EXPECT_EQ(Sheet().GridTable->item(0, 0), nullptr);
    // The next capture reads again.
    Reads.clear();
    TotalBlocks = 1;
    // No further start is needed: the one from the timer left the manager waiting for the module
    // to report running.
    mng.NotifyStatus(true, false);
    mng.NotifyStatus(false, false);
    QApplication::processEvents();
    EXPECT_EQ(Reads.size(), 1U);
    EXPECT_EQ(mng.State(), ethernet::csStop);
}

TEST_F(CaptureHooks, TheWindowGoingDuringTheReadEndsIt)
{
    // `mng` is reached through the application that the hook deletes, so it must not be used once
    // the events have run.
    ethernet::TCaptureManager &mng = Form().Ethernet().CaptureMng();
    TotalBlocks = 40;
    ASSERT_TRUE(Form().Ethernet().ExecuteFunction(mfCapture, moStart, false, nullptr));
    mng.NotifyStatus(true, false);
    DuringRead = [] {
        QTimer::singleShot(0, [] {
            delete framework::AppInstance;
            framework::AppInstance = nullptr;
        });
    };
    mng.NotifyStatus(false, false);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(framework::AppInstance, nullptr);
    EXPECT_EQ(Reads.size(), 1U);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plug-in when the QApplication is constructed, so this must come first;
    // it lets the widgets work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
