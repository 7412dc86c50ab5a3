// The test pattern dialog on the offscreen platform over the 100GbE channel
// window with Frame BERT on. Setting packets go into an emulated module; the
// manager's message box, cursor keypad and select window are stand-ins
// answered from a script (ModuleOverEmulator.h); the plug-in's own gap
// keypad is answered on screen.
#include "ModuleOverEmulator.h"
#include "app/EthernetParams.h"
#include "app/RemotePort.h"
#include "emulator/module_personality.h"
#include "engine/Calc100G.h"
#include "engine/HeaderPattern.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/ui/CustomKeypad.h"
#include "framework/ui/FormApp.h"
#include "port/numfmt.h"
#include "ui/FrmMain.h"
#include "ui/MorveltMain.h"
#include "ui/TestPattern.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace ethernet;
using moduletest::Module;
using moduletest::Popups;
using Lines = std::vector<std::string>;

// The digits after the decimal point of a shown number.
int Decimals(const QLineEdit &edit)
{
    // The shown text "12.00000" has 8 characters with the point at index 2, which gives 8 - 2 - 1
    // = 5. A text without a point counts as 0 decimals, and thousands separators don't matter
    // because they stand before the point.
    const QString text = edit.text();
    const int point = text.indexOf('.');
    return point < 0 ? 0 : static_cast<int>(text.size()) - point - 1;
}

// Tests prepare the channel's parameters first, through SetUnit or EditStreams, and then call
// Open. Answers for a popup must be in place before the click that raises it, either in Popups or
// through OnKeypad.
class TestPatternDialog : public moduletest::TModuleWindow
{
  protected:
    TestPatternDialog() : TModuleWindow({.NumberFormat = true, .RefusedCode = 1}) {}
    void SetUp() override
    {
        TModuleWindow::SetUp();
        // The base set-up runs first because Form() and Params() belong to the window it prepares.
        // The parameter is set before FrameBertChanged, which is handed the same parameter set.
        Params().SetIntValue(ID_FRAME_BERT, 1);
        FrameBertChanged(&Form().Ethernet(), Params());
    }

    // The channel's streams edited, updated and written back.
    void EditStreams(const std::function<void(TStreamData &)> &edit)
    {
        // sp is a view of the channel's own parameters: the stream data starts from it, and
        // ExportParams writes back through it. Update runs between the edit and the export, so
        // what is written is the updated data.
        TStreamParams sp(Params(), StreamParamID, StreamModifierParamID);
        TStreamData data(Form().Ethernet().StartupMode(), Form().Ethernet().FrameDef(), &sp);
        edit(data);
        data.Update();
        data.ExportParams(sp);
    }
    void SetUnit(TGapUnit unit, int gap_type = 0)
    {
        EditStreams([unit, gap_type](TStreamData &d) {
            // Only stream 0 gets the gap type, as that is the stream the dialog opens on. The unit
            // sits in the shared Setting, not in an entry.
            d.Entry(0).GapSizeType = gap_type;
            d.Setting.GapUnit = unit;
        });
    }
    // The dialog the Stream button opens.
    TForm_TestPattern &Open()
    {
        Form().SettingButtonClick(0);
        auto *dlg = dynamic_cast<TForm_TestPattern *>(Form().GetActiveDialog());
        EXPECT_NE(dlg, nullptr);
        QApplication::processEvents();
        return *dlg;
    }
    // Runs `script` on the plug-in's keypad once it is open.
    static void OnKeypad(std::function<void(framework::ui::TForm_CustomKeypad &)> script)
    {
        // Call this before the click that opens the keypad. The zero timer fires once an event
        // loop runs, which is the modal keypad's own, so the script has finished by the time the
        // click returns. That is why scripts may capture a test's locals by reference.
        QTimer::singleShot(0, [script] {
            auto *keypad =
                dynamic_cast<framework::ui::TForm_CustomKeypad *>(QApplication::activeModalWidget());
            ASSERT_NE(keypad, nullptr);
            script(*keypad);
        });
    }
    static void Type(framework::ui::TForm_CustomKeypad &keypad, const char *digits)
    {
        // Takes the digits 0 to 9 only, since each character becomes a button number by
        // subtracting '0': '7' presses button 7. A sign or a decimal point has no such number.
        for (const char *k = digits; *k != '\0'; ++k)
            keypad.BtnPadClick(*k - '0');
    }
};

TEST_F(TestPatternDialog, GapLabelsAndDecimalsFollowTheControlUnit)
{
    // Only the byte unit treats the two kinds of edit differently: the fixed gap has 5 decimals,
    // while the random range is in whole bytes. The other units use the same count for both.
    const struct {
        TGapUnit unit;
        const char *label;
        int fixed_decimals;
        int range_decimals;
    } cases[] = {
        {gtByte, "byte", 5, 0},   {gtPerc, "%", 9, 9}, {gtFps, "fps", 3, 3},
        {gtGbps, "Gbit/s", 8, 8}, {gtSec, "s", 9, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        SetUnit(c.unit);
        TForm_TestPattern &dlg = Open();
        EXPECT_EQ(dlg.windowTitle().toStdString(), "Stream");
        // SetUnit wrote only Setting.GapUnit, so this checks that the entry's own input unit has
        // followed it.
        EXPECT_EQ(dlg.Entry().GapInputUnit, c.unit);
        for (TGapInput input : {TGapInput::Value, TGapInput::Min, TGapInput::Max}) {
            EXPECT_EQ(dlg.LblGapUnit(input)->text().toStdString(), c.label);
            EXPECT_EQ(Decimals(*dlg.EditGapSize(input)),
                      input == TGapInput::Value ? c.fixed_decimals : c.range_decimals);
        }
        // The dialog is put away and the window's timer step run by hand before the next round
        // sets another unit and opens the dialog again.
        Form().HideDialog();
        Form().Ethernet().UpdateTimerTimer();
    }
}

TEST_F(TestPatternDialog, OpensOnStreamZeroWithThousandsSeparators)
{
    EditStreams([](TStreamData &d) {
        TStreamEntry &e = d.Entry(0);
        // No unit is set here, so the gap is in bytes, the default. The fixed value must therefore
        // show 5 decimals and the range none, even with the gap type on random.
        e.GapSizeType = 1;
        e.GapInputValue = 1000000;
        e.GapInputMin = 20000;
        e.GapInputMax = 3000000;
        e.FrameSizeValue = 1518;
        e.DA.Value = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
        e.HeaderPattern.SetEtherType(0x88B5);
        d.Entry(1).GapInputValue = 99; // another stream stays out of the dialog
    });
    TForm_TestPattern &dlg = Open();
    EXPECT_EQ(dlg.EditGapSize(TGapInput::Value)->text().toStdString(), "1,000,000.00000");
    EXPECT_EQ(dlg.EditGapSize(TGapInput::Min)->text().toStdString(), "20,000");
    EXPECT_EQ(dlg.EditGapSize(TGapInput::Max)->text().toStdString(), "3,000,000");
    EXPECT_EQ(dlg.EditFrameSizeFixed()->text().toStdString(), "1,518");
    // The six address bytes are split over two edits of three bytes each, shown as hex digits
    // without separators.
    EXPECT_EQ(dlg.EditMacDaHi()->text().toStdString(), "001122");
    EXPECT_EQ(dlg.EditMacDaLo()->text().toStdString(), "334455");
    EXPECT_EQ(dlg.EditEtherType()->text().toStdString(), "88B5");
}

TEST_F(TestPatternDialog, TheFpsMinimumKeypadOffersTheSwappedBoundsWithThreeDecimals)
{
    // Gap type 1 is random. With a fixed gap the minimum and maximum edits are disabled, and there
    // would be no keypad to open.
    SetUnit(gtFps, 1);
    TForm_TestPattern &dlg = Open();
    const TStreamEntry &entry = dlg.Entry();
    // A rate falls as the gap grows: the largest gap gives the lower bound.
    const double slowest = entry.ByteToGapSize(static_cast<double>(entry.MaxGapBytes()), gtFps);
    const double fastest = entry.ByteToGapSize(static_cast<double>(entry.MinGapBytes()), gtFps);
    // Makes sure the two bounds really differ and are in rising order, so that the checks on lo
    // and hi below can tell a swapped pair from an unswapped one.
    ASSERT_LT(slowest, fastest);
    std::string title;
    double lo = 0;
    double hi = 0;
    int precision = -1;
    double step_at_typed = 0;
    OnKeypad([&](framework::ui::TForm_CustomKeypad &keypad) {
        title = keypad.Title();
        lo = keypad.MinValue();
        hi = keypad.MaxValue();
        precision = keypad.Precision();
        // The old value is cleared first so that the typed digits stand alone. The step is read
        // after typing and before Enter, because it depends on the value in the keypad at that
        // moment.
        keypad.BtnClearClick();
        Type(keypad, "100000");
        step_at_typed = keypad.Increment();
        keypad.BtnEnterClick();
    });
    ui_test::Click(*dlg.EditGapSize(TGapInput::Min));
    EXPECT_EQ(title, "Rate Min");
    EXPECT_DOUBLE_EQ(lo, slowest);
    EXPECT_DOUBLE_EQ(hi, fastest);
    EXPECT_EQ(precision, 3);
    EXPECT_DOUBLE_EQ(step_at_typed, entry.StepOfGap(100000, 3));
    // The typed 100000 comes back with separators and the three fps decimals, while the entry
    // holds the plain number.
    EXPECT_EQ(dlg.EditGapSize(TGapInput::Min)->text().toStdString(), "100,000.000");
    EXPECT_NEAR(dlg.Entry().GapInputMin, 100000, 1e-9);

    // Enter on an edit opens its keypad as a click does.
    OnKeypad([](framework::ui::TForm_CustomKeypad &keypad) {
        EXPECT_EQ(keypad.Title(), "Rate Max");
        keypad.BtnCloseClick();
    });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the keypad opens and is closed by the
    // script inside this call. The script had to be queued first.
    QApplication::sendEvent(dlg.EditGapSize(TGapInput::Max), &enter);
    EXPECT_TRUE(Popups.boxes.empty());
}

TEST_F(TestPatternDialog, GapAndFrameSizeEditsFollowTheirOwnTypes)
{
    TForm_TestPattern &dlg = Open();
    // Reads the six edits anew at each call, so one comparison shows both what a click changed and
    // what it left alone.
    const auto state = [&dlg] {
        return Lines{dlg.EditGapSize(TGapInput::Value)->isEnabled() ? "gap fixed" : "-",
                     dlg.EditGapSize(TGapInput::Min)->isEnabled() ? "gap min" : "-",
                     dlg.EditGapSize(TGapInput::Max)->isEnabled() ? "gap max" : "-",
                     dlg.EditFrameSizeFixed()->isEnabled() ? "size fixed" : "-",
                     dlg.EditFrameSizeMin()->isEnabled() ? "size min" : "-",
                     dlg.EditFrameSizeMax()->isEnabled() ? "size max" : "-"};
    };
    EXPECT_EQ(state(), (Lines{"gap fixed", "-", "-", "size fixed", "-", "-"}));
    Popups.select = {1}; // Random
    ui_test::Click(*dlg.BtnGapSizeType());
    // Only the gap edits have switched. The frame size stays fixed until its own type button is
    // used.
    EXPECT_EQ(state(), (Lines{"-", "gap min", "gap max", "size fixed", "-", "-"}));
    Popups.select = {1};
    ui_test::Click(*dlg.BtnFrameSizeType());
    EXPECT_EQ(state(), (Lines{"-", "gap min", "gap max", "-", "size min", "size max"}));
    Popups.select = {0}; // Fixed
    ui_test::Click(*dlg.BtnGapSizeType());
    EXPECT_EQ(state(), (Lines{"gap fixed", "-", "-", "-", "size min", "size max"}));
    EXPECT_EQ(dlg.Entry().GapSizeType, 0);
    EXPECT_EQ(dlg.Entry().FrameSizeType, 1);
    // Changes made in the dialog stay in its own data: no packet goes to the module before OK.
    EXPECT_TRUE(Module->journal.empty());
}

TEST_F(TestPatternDialog, AUnitChangeReExpressesTheShownGapAtOnce)
{
    TForm_TestPattern &dlg = Open();
    QLineEdit &gap = *dlg.EditGapSize(TGapInput::Value);
    ASSERT_EQ(gap.text().toStdString(), "12.00000");
    // 64-byte frames with a 12-byte gap fill the line: 84 bytes a frame.
    const struct {
        // The index is both the line picked in the select window and the numeric value of the
        // TGapUnit expected afterwards, as the cast below relies on.
        int index;
        const char *shown;
        const char *label;
    } steps[] = {
        {1, "100.000000000", "%"},
        {2, "148,809,523.810", "fps"},
        {0, "12.00000", "byte"},
    };
    // At 100 Gbit/s a frame of 84 bytes, or 672 bits, gives 100e9 / 672 = 148,809,523.8095 frames
    // a second, shown with three decimals as 148,809,523.810. The last step returns to bytes and
    // must show exactly 12.00000 again.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.label);
        Popups.select = {s.index};
        ui_test::Click(*dlg.BtnGapSizeUnit());
        EXPECT_EQ(gap.text().toStdString(), s.shown);
        EXPECT_EQ(dlg.LblGapUnit(TGapInput::Value)->text().toStdString(), s.label);
        EXPECT_EQ(dlg.Data().Setting.GapUnit, static_cast<TGapUnit>(s.index));
    }
    EXPECT_TRUE(Module->journal.empty());
}

TEST_F(TestPatternDialog, OkSendsGroup1AndTheModuleHoldsTheEditedStream)
{
    TForm_TestPattern &dlg = Open();
    Popups.keypad = {0x0A0B0C};
    ui_test::Click(*dlg.EditMacDaHi());
    EXPECT_EQ(dlg.EditMacDaHi()->text().toStdString(), "0A0B0C");
    Popups.keypad = {0x88B5};
    ui_test::Click(*dlg.EditEtherType());
    // The address half and the EtherType each raised the manager's keypad once, so index 1 is the
    // EtherType, whose limits are those of a 16-bit number.
    ASSERT_EQ(Popups.keypadShown.size(), 2u);
    EXPECT_EQ(Popups.keypadShown[1].min, 0);
    EXPECT_EQ(Popups.keypadShown[1].max, 0xFFFF);
    EXPECT_EQ(dlg.EditEtherType()->text().toStdString(), "88B5");
    Popups.keypad = {1000};
    ui_test::Click(*dlg.EditFrameSizeFixed());
    // The gap uses the plug-in's own keypad, which needs a script on screen. The other edits here
    // take their answers from Popups.keypad.
    OnKeypad([](framework::ui::TForm_CustomKeypad &keypad) {
        keypad.BtnClearClick();
        Type(keypad, "100");
        keypad.BtnEnterClick();
    });
    ui_test::Click(*dlg.EditGapSize(TGapInput::Value));
    EXPECT_EQ(dlg.EditGapSize(TGapInput::Value)->text().toStdString(), "100.00000");
    EXPECT_TRUE(Module->journal.empty());

    ui_test::Click(*dlg.CmdOK());
    EXPECT_TRUE(Popups.boxes.empty());
    ASSERT_FALSE(Module->journal.empty());
    EXPECT_EQ(Module->journal.front(), "set 1");
    // The number of packets is left open: the journal is compared with a list of its own length in
    // which each entry is "set 1". The parentheses matter, as they build that many copies.
    EXPECT_EQ(Module->journal, Lines(Module->journal.size(), "set 1"));

    EXPECT_EQ(ModuleItem(StreamParamID(0, stream_item::kEffectiveSizeValue)), 1000);
    EXPECT_EQ(ModuleItem(StreamParamID(0, stream_item::kGapSizeType)), 0);
    // The gap of 100.00000 bytes is stored as two items, a whole part of 100 and a fraction of 0.
    EXPECT_EQ(ModuleItem(StreamParamID(0, stream_item::kGapByteInt)), 100);
    EXPECT_EQ(ModuleItem(StreamParamID(0, stream_item::kGapByteFrac)), 0);
    using Bytes = std::vector<std::uint8_t>;
    // The address in its 8-byte item; the first eight pattern bytes as one
    // 64-bit word, in the module's byte order.
    EXPECT_EQ(ModuleBytes(StreamParamID(0, stream_item::kDA)), (Bytes{0, 0, 0x0A, 0x0B, 0x0C, 0, 0, 0}));
    TStreamParams sp(Params(), StreamParamID, StreamModifierParamID);
    // The pattern begins 88 B5, but the word is held in reverse byte order, so 88 comes last. The
    // length of 2 covers just the EtherType.
    EXPECT_EQ(ModuleBytes(sp.ItemID(0, pattern_item::kData)), (Bytes{0, 0, 0, 0, 0, 0, 0xB5, 0x88}));
    EXPECT_EQ(ModuleItem(sp.ItemID(0, pattern_item::kLength)), 2);
}

TEST_F(TestPatternDialog, AValueThatDoesNotStoreShowsTheErrorAndSendsNothing)
{
    TForm_TestPattern &dlg = Open();
    const std::int64_t before = Params().GetIntValue(StreamParamID(0, stream_item::kFrameSizeValue), -1);
    // A valid edit is made next to the bad one, to show that OK stores either all of the values or
    // none.
    Popups.keypad = {1000};
    ui_test::Click(*dlg.EditFrameSizeFixed());
    // Setting the text directly goes round the keypad, which is how an unreadable number gets as
    // far as OK.
    dlg.EditGapSize(TGapInput::Value)->setText("12..5");
    ui_test::Click(*dlg.CmdOK());
    EXPECT_EQ(Popups.boxes, Lines{"Gap Size Value: invalid value \"12..5\""});
    EXPECT_TRUE(Module->journal.empty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Params().GetIntValue(StreamParamID(0, stream_item::kFrameSizeValue), -1), before);
}

TEST_F(TestPatternDialog, CancelLeavesTheChannelsStreamsAlone)
{
    TForm_TestPattern &dlg = Open();
    Popups.keypad = {1000};
    ui_test::Click(*dlg.EditFrameSizeFixed());
    Popups.select = {1}; // Rate (%)
    ui_test::Click(*dlg.BtnGapSizeUnit());
    // Confirms that the dialog's own copy did take the edit. Without this, unchanged parameters
    // after Cancel would prove nothing.
    ASSERT_EQ(dlg.Entry().FrameSizeValue, 1000);
    ui_test::Click(*dlg.CmdCancel());
    EXPECT_TRUE(Module->journal.empty());
    EXPECT_EQ(Params().GetIntValue(StreamParamID(0, stream_item::kFrameSizeValue), -1), 64);
    // The fallback of -1 keeps a parameter that was not found apart from a real 0, which is the
    // byte unit.
    EXPECT_EQ(Params().GetIntValue(ID_CONTROL_UNIT, -1), 0);
}

} // namespace
