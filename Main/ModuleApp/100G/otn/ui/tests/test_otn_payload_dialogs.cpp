// The OTN payload dialogs on the offscreen platform over the shared module
// stand-ins with the unit emulator's OTN module: the "Test Pattern" dialog
// of the PRBS builds and the "GFP-T" dialog with its "UPI Select" picker.
#include "ModuleWindowFixture.h"
#include "OtnWindowFixture.h"

#include "ethernet/engine/Calc100G.h"
#include "framework/CommDef.h"
#include "framework/ParamKinds.h"
#include "framework/ui/CustomKeypad.h"
#include "framework/ui/ResultBase.h"
#include "otn/app/OtnParams.h"
#include "otn/ui/DlgChSetting.h"
#include "otn/ui/DlgChTsSelect.h"
#include "otn/ui/DlgGfpT.h"
#include "otn/ui/DlgStream.h"
#include "otn/ui/DlgTestPattern.h"
#include "otn/ui/FrmMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace
{

using moduletest::Popups;
using namespace otn;
using namespace otnwindow;

// Reads whatever a widget displays, so a check can compare captions without knowing whether the
// dialog built an edit, a label or a button. A null pointer or a widget of another class yields an
// empty string, because qobject_cast then returns null.
std::string Text(const QWidget *w)
{
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text().toStdString();
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return l->text().toStdString();
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text().toStdString();
    return {};
}

// The window is not opened on construction: a test first calls Open with the build it needs, and
// after that asks for a dialog. The tests compare the dialog's state with what reached the
// emulated module.
class OtnPayloadDialogs : public moduletest::TModuleWindowOf<TOtnApp>
{
  protected:
    OtnPayloadDialogs() : TModuleWindowOf({.OpenWindow = false, .EmulatedModule = true}) {}

    // Finds the button by its id in the build that is open, so a test does not depend on the
    // button's position. A negative index means the build lacks the button; throwing there fails
    // the test instead of passing a bad index to OpenDialog.
    template <class Dialog> Dialog &OpenButton(std::int32_t id)
    {
        const int index = Form().SettingButtonIndex(id);
        if (index < 0)
            throw std::runtime_error("the build has no such button");
        return OpenDialog<Dialog>(index);
    }
    // Returns the value the emulated module holds for an item of a set group. This overload hides
    // the base class's Sent() without arguments, which is why tests that want the list of writes
    // call that one by its qualified name.
    static std::int64_t Sent(std::uint32_t group, std::uint16_t item)
    {
        return ModuleValue(framework::MapSetID(group), item);
    }
};

// The high four bits come first and leading zeros stay: 0x5A is 0101 for the 5 and 1010 for the A.
// 0 and 255 cover both ends of the byte.
TEST(UpiBinaryText, EightDigitsInTwoGroups)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0000 0000"}, {6, "0000 0110"}, {0x5A, "0101 1010"}, {255, "1111 1111"}};
    for (const auto &[upi, text] : cases)
        EXPECT_EQ(UpiBinaryText(upi), text) << upi;
}

TEST_F(OtnPayloadDialogs, Word16HidesTheInversionAndShowsItsValueWhichOkSends)
{
    Open(kQuillan);
    // This build starts on PRBS31, so the inversion controls show and the Word16 edit is hidden.
    auto &d = OpenButton<TForm_TestPattern>(kButtonTestPattern);
    EXPECT_EQ(d.windowTitle().toStdString(), "Test Pattern");
    EXPECT_EQ(Text(d.BtnPayloadData()), "PRBS31");
    EXPECT_FALSE(d.BtnInvert()->isHidden());
    EXPECT_FALSE(d.LblInvert()->isHidden());
    EXPECT_TRUE(d.EditWord16()->isHidden());

    // PRBS15, PRBS23, PRBS31, Word16 in this build.
    Popups.select = {3};
    ui_test::Click(*d.BtnPayloadData());
    EXPECT_TRUE(d.BtnInvert()->isHidden());
    EXPECT_TRUE(d.LblInvert()->isHidden());
    EXPECT_FALSE(d.EditWord16()->isHidden());
    Popups.keypad = {0x1234};
    ui_test::Click(*d.EditWord16());
    // Apply writes the settings but leaves the dialog usable, so the same reference serves for the
    // switch back to a PRBS below.
    ui_test::Click(*d.CmdApply());
    // The value sent is a code of its own and not the list index: Word16 at index 3 goes out as 1,
    // and PRBS23 at index 1 goes out as 2 further down.
    EXPECT_EQ(Sent(7, ID_PAYLOAD_DATA), 1);
    EXPECT_EQ(Sent(7, ID_PAYLOAD_WORD16), 0x1234);

    // Back to a PRBS: the inversion returns and is sent with it.
    Popups.select = {1};
    ui_test::Click(*d.BtnPayloadData());
    EXPECT_FALSE(d.BtnInvert()->isHidden());
    EXPECT_TRUE(d.EditWord16()->isHidden());
    ui_test::Click(*d.BtnInvert());
    ui_test::Click(*d.CmdOK());
    EXPECT_EQ(Sent(7, ID_PAYLOAD_DATA), 2);
    EXPECT_EQ(Sent(7, ID_PAYLOAD_INVERT), 1);
    EXPECT_TRUE(Popups.boxes.empty());
}

TEST_F(OtnPayloadDialogs, GfpTShowsTheUpiWithItsNameAndAPtiChangeKeepsTheValue)
{
    Open(kDrabwell);
    // The dialog opens with PTI 0 and UPI 6, shown as 0000 0110. The name beside it depends on
    // both values, so the same UPI can read differently under another PTI.
    auto &d = OpenButton<TForm_GfpTSetting>(kButtonGfpT);
    EXPECT_EQ(d.windowTitle().toStdString(), "GFP-T");
    EXPECT_EQ(Text(d.BtnPti()), "000 - User data");
    EXPECT_EQ(Text(d.BtnUPI()), "0000 0110");
    EXPECT_EQ(Text(d.TxtUPI()), "Transparent Gbit Ethernet");
    EXPECT_EQ(Text(d.TxtPresync()), "1");
    EXPECT_EQ(Text(d.TxtCsfRecovery()), "3");

    // "100 - Client management": 6 has no name there.
    Popups.select = {4};
    ui_test::Click(*d.BtnPti());
    EXPECT_EQ(Text(d.BtnUPI()), "0000 0110");
    EXPECT_EQ(Text(d.TxtUPI()), "Reserved");
    // Changing the PTI looks the name up again but leaves the number alone. A value without a name
    // under the new PTI is still valid and is sent as it stands.
    EXPECT_EQ(d.UpiValue(), 6);
    ui_test::Click(*d.CmdOK());
    EXPECT_EQ(Sent(36, ID_GFP_PTI), 4);
    EXPECT_EQ(Sent(36, ID_GFP_UPI), 6);
}

TEST_F(OtnPayloadDialogs, ThePickerListsTheNamedValuesTwoARowAndOnlyOkTakesTheChoice)
{
    Open(kDrabwell);
    auto &d = OpenButton<TForm_GfpTSetting>(kButtonGfpT);
    // PTI 4 is chosen because it names the values 1 to 5 but not the current 6, so the picker must
    // open on a value that has no button of its own.
    Popups.select = {4};
    ui_test::Click(*d.BtnPti());

    // Cancel after a value was clicked keeps the dialog's UPI.
    WithModal<TForm_UpiSelect>(*d.BtnUPI(), [](TForm_UpiSelect &picker) {
        EXPECT_EQ(picker.windowTitle().toStdString(), "UPI Select");
        EXPECT_EQ(Text(picker.EditHex()), "06");
        EXPECT_EQ(Text(picker.TxtMnemonic()), "0000 0110 - Reserved");
        const auto &buttons = picker.ValueButtons();
        // Must hold before the fixed indexes below are used; a shorter list would be read past its
        // end.
        ASSERT_EQ(buttons.size(), 5u);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(Text(buttons[i]), UpiBinaryText(static_cast<int>(i) + 1));
            // Every button shares its column with button 0 or 1 and its row with the first button
            // of its pair. For i = 3 that is the x of button 1 and the y of button 2.
            EXPECT_EQ(buttons[i]->x(), buttons[i % 2]->x());
            EXPECT_EQ(buttons[i]->y(), buttons[(i / 2) * 2]->y());
        }
        EXPECT_LT(buttons[0]->x(), buttons[1]->x());
        EXPECT_LT(buttons[1]->y(), buttons[2]->y());
        // As wide as its form, as high as its last value button and a
        // scroll bar.
        const int scroll = picker.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // QRect::bottom() is y + height - 1, so the + 1 gives the first pixel row under the last
        // button before the scroll bar's extent is added.
        EXPECT_EQ(picker.size(), QSize(1047, buttons.back()->geometry().bottom() + 1 + scroll));
        // Button 2 stands for value 3, since the buttons start at 1. The click updates the hex
        // field and the name but does not close the picker.
        ui_test::Click(*buttons[2]);
        EXPECT_TRUE(picker.isVisible());
        EXPECT_EQ(Text(picker.EditHex()), "03");
        EXPECT_EQ(Text(picker.TxtMnemonic()), "0000 0011 - Client defect clear indication (DCI)");
        ui_test::Click(*picker.CmdCancel());
    });
    EXPECT_EQ(d.UpiValue(), 6);
    EXPECT_EQ(Text(d.BtnUPI()), "0000 0110");

    WithModal<TForm_UpiSelect>(*d.BtnUPI(), [](TForm_UpiSelect &picker) {
        // Index 4 is value 5, the last one named under this PTI.
        ui_test::Click(*picker.ValueButtons()[4]);
        ui_test::Click(*picker.CmdOK());
    });
    EXPECT_EQ(d.UpiValue(), 5);
    EXPECT_EQ(Text(d.TxtUPI()), "Client reverse defect indication (RDI)");
    // Nothing is written before the dialog stores.
    EXPECT_EQ(d.Parameters()->GetIntValue(ID_GFP_UPI, -1), 6);
    ui_test::Click(*d.CmdOK());
    EXPECT_EQ(Sent(36, ID_GFP_UPI), 5);
}

TEST_F(OtnPayloadDialogs, APtiWithoutNamesGivesNoButtonsButTheHexKeypad)
{
    Open(kDrabwell);
    auto &d = OpenButton<TForm_GfpTSetting>(kButtonGfpT);
    Popups.select = {1};
    ui_test::Click(*d.BtnPti());
    WithModal<TForm_UpiSelect>(*d.BtnUPI(), [](TForm_UpiSelect &picker) {
        EXPECT_TRUE(picker.ValueButtons().empty());
        // isHidden() reports that the button itself was hidden, independent of whether its parents
        // are on screen.
        EXPECT_EQ(picker.findChild<QWidget *>(QStringLiteral("BtnValue"))->isHidden(), true);
        EXPECT_LT(picker.width(), 1047);
        // With no value buttons to measure, the height is taken from the Cancel button, by the
        // same sum of bottom edge, one pixel and scroll bar extent as in the list layout.
        EXPECT_EQ(picker.height(), picker.CmdCancel()->geometry().bottom() + 1 +
                                       picker.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        // 0x42 is 0100 0010 in binary. It has no name under this PTI and is accepted all the same.
        Popups.keypad = {0x42};
        ui_test::Click(*picker.EditHex());
        EXPECT_EQ(Text(picker.EditHex()), "42");
        EXPECT_EQ(Text(picker.TxtMnemonic()), "0100 0010 - Reserved");
        ui_test::Click(*picker.CmdOK());
    });
    EXPECT_EQ(d.UpiValue(), 0x42);
    EXPECT_EQ(Text(d.BtnUPI()), "0100 0010");
    // The keypad request is recorded, so its limits can be checked afterwards: one byte, 0 to 255,
    // in hex, starting from the value 6 the picker opened with.
    ASSERT_EQ(Popups.keypadShown.size(), 1u);
    EXPECT_EQ(Popups.keypadShown[0].title, "UPI");
    EXPECT_EQ(Popups.keypadShown[0].min, 0);
    EXPECT_EQ(Popups.keypadShown[0].max, 255);
    EXPECT_EQ(Popups.keypadShown[0].base, QVKEYPAD_HEX);
    EXPECT_EQ(Popups.keypadShown[0].start, 6);
    ui_test::Click(*d.CmdOK());
    EXPECT_EQ(Sent(36, ID_GFP_PTI), 1);
    EXPECT_EQ(Sent(36, ID_GFP_UPI), 0x42);
}

// --- Stream --------------------------------------------------------------------------

using framework::ui::TForm_CustomKeypad;

// Types `digits` on the keypad that opens next and closes it with Enter;
// `seen` gets its title and decimals.
void KeyIn(const char *digits, std::string *title = nullptr, int *precision = nullptr)
{
    // Arms a handler for the next keypad, so KeyIn has to be called before the click that opens
    // it. The lambda copies the pointers, not what they point to: the digits and both output
    // variables must live until the keypad has closed.
    OnModal<TForm_CustomKeypad>([=](TForm_CustomKeypad &k) {
        if (title != nullptr)
            *title = k.Title();
        if (precision != nullptr)
            *precision = k.Precision();
        // Clears the value the keypad opened with, otherwise the digits would be added to it.
        k.BtnClearClick();
        for (const char *c = digits; *c != '\0'; ++c)
            k.BtnPadClick(*c - '0');
        k.BtnEnterClick();
    });
}

// X is the entered amount in the given unit and Bytes the gap expected from it, for 64-byte frames
// with a minimum gap of 9. Above 2^20 a 20-bit mantissa can't hold every integer: 1048577 lies in
// a range with steps of 2 and goes up to 1048578, while 3000001 lies in one with steps of 4 and
// goes down to 3000000. A rate of 200 % would need less than the minimum gap and gives 9; a zero
// or negative rate gives the largest gap.
TEST_F(OtnPayloadDialogs, StreamGapBytesClampsAndKeepsTwentySignificantBits)
{
    Open(kDrabwell);
    const long double max_gap = static_cast<long double>(ClientMaxGapBytes());
    // The upper limit is subject to the same 20-bit rounding, so the expected value is rounded too
    // before the exact comparison.
    const long double largest = ethernet::RoundToMantissa20(false, static_cast<double>(max_gap));
    const struct {
        TGapUnit Unit;
        bool Fractional;
        long double X;
        long double Bytes;
    } cases[] = {
        {gtByte, false, 1048577, 1048578},
        {gtByte, true, 1048577, 1048578},
        {gtByte, false, 3000001, 3000000},
        {gtByte, true, 12.5L, 12.5L},
        {gtByte, false, 3, 9},
        {gtPerc, true, 200, 9},
        {gtPerc, false, 0, largest},
        {gtGbps, true, 0, largest},
        {gtFps, true, -1, largest},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StreamGapBytes(64, 9, max_gap, c.Unit, c.Fractional, c.X), c.Bytes)
            << c.Unit << " " << static_cast<double>(c.X);
    // The minimum gap of 100GbE frames above 16000 bytes is 10.
    Close();
    // The gap limits depend on the open build, so the first window is closed before this one
    // opens. 16000 and 16001 sit on either side of the step from 9 to 10.
    Open(kFennick);
    EXPECT_EQ(ClientMinGapBytes(16001), 10);
    EXPECT_EQ(ClientMinGapBytes(16000), 9);
    EXPECT_EQ(StreamGapBytes(16001, ClientMinGapBytes(16001), static_cast<long double>(ClientMaxGapBytes()),
                             gtPerc, true, 200),
              10);
}

TEST_F(OtnPayloadDialogs, StreamShowsTheGapsInTheUnitAndKeepsThemInBytes)
{
    Open(kDrabwell);
    auto &d = OpenButton<TForm_Stream>(kButtonStream);
    EXPECT_EQ(d.windowTitle().toStdString(), "Stream");
    for (int tag = 0; tag < 3; ++tag) {
        EXPECT_EQ(Text(d.EditGapSize(tag)), "12.00000") << tag;
        EXPECT_EQ(Text(d.LblGapUnit(tag)), "byte") << tag;
    }
    // Random gaps: the minimum and maximum keypads take whole bytes.
    Popups.select = {1};
    ui_test::Click(*d.Control("BtnGapSizeType"));
    std::string title;
    // Starts at -1 so that the 0 checked below must have come from the keypad.
    int precision = -1;
    KeyIn("500", &title, &precision);
    ui_test::Click(*d.EditGapSize(1));
    EXPECT_EQ(title, "Gap Size Min");
    EXPECT_EQ(precision, 0);
    EXPECT_EQ(d.GapMin(), 500);
    // Makes the maximum smaller than the minimum of 500. The dialog accepts and shows it as typed;
    // the pair is put in order when it is applied.
    KeyIn("100", &title, &precision);
    ui_test::Click(*d.EditGapSize(2));
    EXPECT_EQ(title, "Gap Size Max");
    EXPECT_EQ(Text(d.EditGapSize(2)), "100.00000");
    // Frame sizes the wrong way round.
    Popups.select = {1};
    ui_test::Click(*d.Control("BtnFrameSizeType"));
    Popups.keypad = {1000};
    ui_test::Click(*d.Control("EditFrameSizeMin"));
    Popups.keypad = {100};
    ui_test::Click(*d.Control("EditFrameSizeMax"));

    // Emptying the journal drops earlier traffic, so the check below sees just what Apply writes:
    // one set of group 32 carrying frame sizes and gaps together.
    moduletest::Current->journal.clear();
    d.CmdApplyClick();
    EXPECT_EQ(moduletest::TModuleWindowOf<TOtnApp>::Sent(), (std::vector<std::string>{"set 32"}));
    // Both pairs were entered in reverse and arrive in ascending order: 1000 and 100 as 100 to
    // 1000, 500 and 100 as 100 to 500.
    EXPECT_EQ(Sent(32, ID_FRAME_SIZE_MIN), 100);
    EXPECT_EQ(Sent(32, ID_FRAME_SIZE_MAX), 1000);
    EXPECT_EQ(Sent(32, ID_GAP_MIN), 100);
    EXPECT_EQ(Sent(32, ID_GAP_MAX), 500);

    // The fixed gap keeps five decimals; above 2^20 it keeps 20 significant bits.
    Popups.select = {0};
    ui_test::Click(*d.Control("BtnGapSizeType"));
    // 1048577 needs 21 bits, so the dialog shows and sends 1048578, with the fraction as a
    // separate item of 0.
    KeyIn("1048577", &title, &precision);
    ui_test::Click(*d.EditGapSize(0));
    EXPECT_EQ(title, "Gap Size Fixed");
    EXPECT_EQ(precision, 5);
    // In the process's number format.
    EXPECT_EQ(Text(d.EditGapSize(0)), framework::TRealParameter::ToDisplayValue(1048578, 5));
    d.CmdApplyClick();
    EXPECT_EQ(Sent(32, ID_GAP_INT), 1048578);
    EXPECT_EQ(Sent(32, ID_GAP_FRAC), 0);
    EXPECT_TRUE(Popups.boxes.empty());
}

TEST_F(OtnPayloadDialogs, StreamUnitRoundTripAndTheLargestGapAtZeroRate)
{
    Open(kHollisk);
    // Set before the dialog opens, since it takes its values from the parameters. The fraction
    // counts in 1/65536 byte: 0x8000 is 32768/65536, which makes the gap 1000.5.
    Params().SetIntValue(ID_GAP_INT, 1000);
    Params().SetIntValue(ID_GAP_FRAC, 0x8000);
    auto &d = OpenButton<TForm_Stream>(kButtonStream);
    EXPECT_EQ(d.GapFixed(), 1000.5L);
    // Bytes, Rate (%), back to bytes: the gap but for the shown rate's rounding.
    Popups.select = {1};
    ui_test::Click(*d.Control("BtnGapSizeUnit"));
    EXPECT_EQ(Text(d.LblGapUnit(0)), "%");
    EXPECT_EQ(Text(d.EditGapSize(0)), framework::TRealParameter::ToDisplayValue(
                                          static_cast<double>(GapToUnit(64, gtPerc, 1000.5L)), 9));
    Popups.select = {0};
    ui_test::Click(*d.Control("BtnGapSizeUnit"));
    // The way back starts from the rate as displayed, cut to nine decimals, so the gap returns
    // close to 1000.5 and not exactly to it.
    EXPECT_NEAR(static_cast<double>(d.GapFixed()), 1000.5, 1e-4);
    EXPECT_EQ(Text(d.EditGapSize(0)), framework::TRealParameter::ToDisplayValue(1000.5, 5));

    // Gbit/s of 64-byte frames: the largest gap reads 0, and 0 keyed is the largest gap.
    Popups.select = {3};
    ui_test::Click(*d.Control("BtnGapSizeUnit"));
    KeyIn("0");
    ui_test::Click(*d.EditGapSize(0));
    EXPECT_EQ(Text(d.EditGapSize(0)), "0.00000000");
    const double largest = ethernet::RoundToMantissa20(true, static_cast<double>(ClientMaxGapBytes()));
    // A rate of zero has no finite gap, so the entry ends at the client's maximum gap rounded to
    // 20 significant bits, and that number is sent.
    EXPECT_EQ(d.GapFixed(), static_cast<long double>(largest));
    d.CmdOKClick();
    EXPECT_EQ(Sent(32, ID_GAP_INT), static_cast<std::int64_t>(largest));
    EXPECT_TRUE(Popups.boxes.empty());
}

// --- TP/TS -----------------------------------------------------------------------------

TEST(RandomMainTs, DistinctSlotsInAscendingOrderForEverySeed)
{
    for (int count : {1, 8})
        for (unsigned seed = 0; seed < 300; ++seed) {
            const TTsNoArray ts = RandomMainTs(seed, count);
            for (int j = 0; j < count; ++j) {
                EXPECT_GE(ts[j], 0);
                EXPECT_LT(ts[j], kTsSlotCount);
                if (j > 0) {
                    EXPECT_LT(ts[j - 1], ts[j]) << seed;
                }
            }
        }
    // Not one fixed choice.
    EXPECT_NE(RandomMainTs(1, 8), RandomMainTs(2, 8));
}

// Slots count from 0. The detected slot leads and is skipped when the rest is filled from 0
// upwards: 4 gives 4, 0, 1, 2, 3, 5, 6, 7. With a count of 1 the remaining entries stay 0.
TEST(AutoDetectTsList, TheFoundSlotThenTheSmallestOthers)
{
    const struct {
        int Ts, Count;
        TTsNoArray List;
    } cases[] = {
        {4, 8, {4, 0, 1, 2, 3, 5, 6, 7}},   {0, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {7, 8, {7, 0, 1, 2, 3, 4, 5, 6}},   {79, 8, {79, 0, 1, 2, 3, 4, 5, 6}},
        {12, 1, {12, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AutoDetectTsList(c.Ts, c.Count), c.List) << c.Ts;
}

TEST_F(OtnPayloadDialogs, TpTsWithOneSlotAPortUsesEditsAndThroughShowsRxOnly)
{
    Open(kDrabwell);
    {
        // The block limits this reference to the first dialog, which OK finishes; the dialog is
        // opened a second time below in another port mode.
        auto &d = OpenButton<TForm_ChSetting>(kButtonTpTs);
        EXPECT_EQ(d.windowTitle().toStdString(), "TP/TS");
        // isVisibleTo() also takes the parents up to the dialog into account, so a control inside
        // a hidden group counts as not visible.
        EXPECT_FALSE(d.Control("BtnTxMainTs")->isVisibleTo(&d));
        EXPECT_TRUE(d.Control("EditTxMainTs")->isVisibleTo(&d));
        EXPECT_FALSE(d.Control("BtnRxMainTs")->isVisibleTo(&d));
        EXPECT_EQ(d.width(), 1159);
        EXPECT_FALSE(d.Control("TxtDummyPRBS")->isVisibleTo(&d));
        Popups.select = {1};
        ui_test::Click(*d.Control("BtnDummyMode"));
        EXPECT_TRUE(d.Control("TxtDummyPRBS")->isVisibleTo(&d));
        EXPECT_EQ(Text(d.Control("TxtDummyPRBS")), "PRBS11 Invert: On");
        // Slot 5 for the main port: its cell shows the port on light cyan.
        Popups.keypad = {5};
        ui_test::Click(*d.Control("EditTxMainTs"));
        // The operator keys slots from 1 while MainTs counts from 0, so 5 is stored as 4. The port
        // shown in the cell is likewise MainTp + 1.
        EXPECT_EQ(d.TxData().MainTs[0], 4);
        EXPECT_EQ(d.GridTx()->Cells(5, 1).toStdString(), std::to_string(d.TxData().MainTp + 1));
        EXPECT_EQ(d.GridTx()->CellColor(5, 1), QColor(0xC0, 0xF0, 0xF0));
        EXPECT_EQ(d.GridTx()->CellColor(4, 1), QColor(Qt::white));
        // Editing the transmit side leaves the receive grid unassigned at this slot.
        EXPECT_EQ(d.GridRx()->Cells(5, 1).toStdString(), "--");
        d.CmdOKClick();
        EXPECT_TRUE(Popups.boxes.empty());
        TChAssignInfo tx;
        ASSERT_TRUE(ReadTxTsAssignment(Params(), tx));
        EXPECT_EQ(tx.MainTs[0], 4);
    }
    // Through the port: the receive half alone.
    Params().SetIntValue(ID_PORT_MODE, 2);
    auto &d = OpenButton<TForm_ChSetting>(kButtonTpTs);
    EXPECT_FALSE(d.Control("GrpTx")->isVisibleTo(&d));
    EXPECT_FALSE(d.Control("BtnCopyTxToRx")->isVisibleTo(&d));
    EXPECT_TRUE(d.Control("GrpRx")->isVisibleTo(&d));
    // The receive group moves to the left edge into the place of the transmit group, and the
    // dialog becomes 550 pixels narrower.
    EXPECT_EQ(d.Control("GrpRx")->x(), 0);
    EXPECT_EQ(d.width(), 1159 - 550);
}

TEST_F(OtnPayloadDialogs, TpTsPickerTakesExactlyTheSlotsAPort)
{
    Open(kHollisk);
    auto &d = OpenButton<TForm_ChSetting>(kButtonTpTs);
    EXPECT_TRUE(d.Control("BtnTxMainTs")->isVisibleTo(&d));
    EXPECT_FALSE(d.Control("EditTxMainTs")->isVisibleTo(&d));
    OnModal<TForm_ChTsSelect>([](TForm_ChTsSelect &p) {
        EXPECT_EQ(p.windowTitle().toStdString(), "Tributary Slots");
        EXPECT_EQ(p.TsCount, 8);
        EXPECT_EQ(p.SelectedCount(), 8);
        EXPECT_TRUE(p.CmdOK()->isEnabled());
        p.BtnAllOffClick();
        EXPECT_FALSE(p.CmdOK()->isEnabled());
        EXPECT_EQ(p.GridSelected()->Cells(0, 0).toStdString(), "--");
        // The slots are clicked out of order, 70 first, to show that the result gets sorted. OK is
        // checked before every click, so it must stay disabled from zero to seven slots and come
        // on with the eighth.
        for (int ts : {70, 3, 11, 22, 33, 44, 55, 66}) {
            EXPECT_FALSE(p.CmdOK()->isEnabled());
            ui_test::Click(*p.Button(ts));
        }
        // A ninth slot is not taken.
        ui_test::Click(*p.Button(79));
        EXPECT_FALSE(p.Button(79)->Checked());
        EXPECT_EQ(p.SelectedCount(), 8);
        EXPECT_TRUE(p.CmdOK()->isEnabled());
        // The grid lists the chosen slots in ascending order, counted from 1: slot 3 reads 4 and
        // slot 70 reads 71.
        EXPECT_EQ(p.GridSelected()->Cells(0, 0).toStdString(), "4");
        EXPECT_EQ(p.GridSelected()->Cells(7, 0).toStdString(), "71");
        p.CmdOKClick();
    });
    ui_test::Click(*d.Control("BtnTxMainTs"));
    EXPECT_EQ(d.TxData().MainTs, (TTsNoArray{3, 11, 22, 33, 44, 55, 66, 70}));
    EXPECT_EQ(Text(d.Control("BtnTxMainTs")), "4, 12, 23, 34, 45, 56, 67, 71");
    EXPECT_EQ(d.GridTx()->CellColor(4, 1), QColor(0xC0, 0xF0, 0xF0));

    // Cancel keeps the slots.
    OnModal<TForm_ChTsSelect>([](TForm_ChTsSelect &p) {
        // Clearing everything before Cancel makes sure that a picker working directly on the
        // dialog's slots would be noticed.
        p.BtnAllOffClick();
        p.CmdCancelClick();
    });
    ui_test::Click(*d.Control("BtnTxMainTs"));
    EXPECT_EQ(d.TxData().MainTs[0], 3);
    SaveScreenshot(d, "otn_tp_ts_Hollisk.png");
}

TEST_F(OtnPayloadDialogs, TpTsCombinationWritesTxToRxAndAutoTsWritesTheFoundSlotFirst)
{
    Open(kHollisk);
    {
        auto &d = OpenButton<TForm_ChSetting>(kButtonTpTs);
        // Auto detection by slot 5.
        Popups.select = {0};
        ui_test::Click(*d.Control("BtnRxMode"));
        EXPECT_TRUE(d.Control("GrpRxAuto")->isVisibleTo(&d));
        EXPECT_FALSE(d.Control("GrpRxManual")->isVisibleTo(&d));
        Popups.select = {1};
        ui_test::Click(*d.Control("BtnRxDetect"));
        // Slot 5 as keyed is index 4, which therefore leads the list of eight slots sent below.
        Popups.keypad = {5};
        ui_test::Click(*d.Control("EditRxDetect"));
        moduletest::Current->journal.clear();
        d.CmdApplyClick();
        EXPECT_EQ(moduletest::TModuleWindowOf<TOtnApp>::Sent(), (std::vector<std::string>{"set 37"}));
        EXPECT_EQ(Sent(37, ID_RX_MODE), 1);
        const int expected[8] = {4, 0, 1, 2, 3, 5, 6, 7};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(Sent(37, static_cast<std::uint16_t>(ID_RX_TS + k)), expected[k]) << k;

        // Detection by port: the range is the ports.
        Popups.select = {0};
        ui_test::Click(*d.Control("BtnRxDetect"));
        EXPECT_EQ(Text(d.Control("EditRxDetect")), "5");
        Popups.keypad = {10};
        ui_test::Click(*d.Control("EditRxDetect"));
        // Guards the back() call below, which is undefined on an empty vector.
        ASSERT_FALSE(Popups.keypadShown.empty());
        EXPECT_EQ(Popups.keypadShown.back().max, GetTpCount());

        // Combination: the receive side follows the transmit side, manually.
        Popups.keypad = {3};
        ui_test::Click(*d.Control("EditTxMainTp"));
        // Combination is switched on while the receive side is still in auto mode, so it has to
        // change the mode as well as copy the port and slots.
        ui_test::Click(*d.Control("BtnCombination"));
        EXPECT_FALSE(d.Control("GrpRx")->isVisibleTo(&d));
        EXPECT_EQ(Text(d.Control("LblTx")), "Tx & Rx");
        d.CmdOKClick();
        EXPECT_TRUE(Popups.boxes.empty());
    }
    // The mode went out as 1 for auto detection above; 2 shows that the combination turned it back
    // to manual.
    EXPECT_EQ(Sent(37, ID_RX_MODE), 2);
    TChAssignInfo tx, rx;
    ASSERT_TRUE(ReadTxTsAssignment(Params(), tx));
    ASSERT_TRUE(ReadRxTsAssignment(Params(), rx));
    EXPECT_EQ(tx.MainTp, 2);
    EXPECT_EQ(rx.MainTp, tx.MainTp);
    EXPECT_EQ(rx.MainTs, tx.MainTs);
    // The port for auto detection follows too: it holds the transmit port, 3 as keyed and 2
    // counted from 0, and not the 10 entered for detection earlier.
    EXPECT_EQ(Sent(37, ID_RX_AUTO_TP), 2);
}

} // namespace
