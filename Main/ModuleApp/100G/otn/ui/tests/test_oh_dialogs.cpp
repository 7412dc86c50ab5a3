// The overhead preset dialog and its editors on the offscreen platform over
// the shared module stand-ins with the emulated OTN module: what OK sends
// and the module holds, "Default", the pages of the builds, the cells by
// kind, the trail trace, fault message and payload identifier editors, the
// third byte, the two pickers, the overwrite-position dialog and three
// screenshots. The manager's keypad, select window, keyboard and message
// box are scripted; the plug-in's own modal dialogs are driven on screen.
#include "ModuleWindowFixture.h"
#include "OtnWindowFixture.h"

#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/SelectDialogs.h"
#include "otn/app/OtnParams.h"
#include "otn/engine/CalcOTN.h"
#include "otn/ui/CcInfo.h"
#include "otn/ui/DlgCcSelect.h"
#include "otn/ui/DlgOh3rdByte.h"
#include "otn/ui/DlgOhFTFL.h"
#include "otn/ui/DlgOhOverwrite.h"
#include "otn/ui/DlgOhPSI.h"
#include "otn/ui/DlgOhSetting.h"
#include "otn/ui/DlgOhTTI.h"
#include "otn/ui/DlgPsiSelect.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <array>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
// The on-screen keyboard's scripted answers (none left: cancelled).
std::deque<std::string> KeyboardAnswers;
} // namespace

// Answers the plug-in's request for the on-screen keyboard from the front of KeyboardAnswers, one
// entry per call. With the queue empty it returns 0, which counts as cancelled, and leaves `text`
// as it was.
extern "C" int32_t AmIfInputString(HWND, char *text, uint32_t size)
{
    if (KeyboardAnswers.empty())
        return 0;
    // snprintf cuts an answer longer than `size` and still ends it with a null, so a long entry
    // cannot run past the caller's buffer.
    std::snprintf(text, size, "%s", KeyboardAnswers.front().c_str());
    KeyboardAnswers.pop_front();
    return 1;
}

namespace
{

using moduletest::Current;
using moduletest::Popups;
using namespace otn;
using namespace otnwindow;
using Lines = std::vector<std::string>;

// Opens no window by itself: each test picks its build and calls Open or OpenPreset. Modal editors
// are scripted through OnModal before the click that opens them, because that click does not
// return until the editor has closed.
class OhDialogs : public moduletest::TModuleWindowOf<TOtnApp>
{
  protected:
    OhDialogs() : TModuleWindowOf({.OpenWindow = false, .EmulatedModule = true}) {}
    void SetUp() override
    {
        TModuleWindowOf::SetUp();
        // The queue is global to the program, so an answer left unused by one test would otherwise
        // be typed into the next one.
        KeyboardAnswers.clear();
    }

    // Opens the build's window and then the preset dialog. The dialog is modeless, so the test can
    // go on driving it directly while it is open.
    TForm_OhSetting &OpenPreset(const moduletest::TBuild &build)
    {
        Open(build);
        auto *dialog = OpenSettingDialog<TForm_OhSetting>(Form(), kButtonOhPreset);
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    // The bytes of a run of parameters, least significant byte first.
    std::vector<std::uint8_t> ParamRun(std::uint16_t first, int count)
    {
        // `count` is in bytes, not parameters: the vector's size tells ReadParamBytes how far to
        // read. The runs here hold 8 bytes per parameter, so 64 bytes cover 8 parameters and 256
        // bytes cover 32.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        ReadParamBytes(Params(), first, bytes);
        return bytes;
    }
    static std::string Text(QWidget *w) { return WidgetText(w); }
    static void Click(QWidget *w)
    {
        auto *b = dynamic_cast<framework::ui::TQvButtonBase *>(w);
        // ASSERT_NE leaves just this helper, so after a failure the calling test carries on with
        // the click not made.
        ASSERT_NE(b, nullptr);
        b->Click();
    }
    // The module holds what the parameters of the run hold.
    void ExpectModuleHolds(std::uint16_t first, int params)
    {
        // The parameters of a run have consecutive identifiers. Each one is compared as the bytes
        // of its packet, so byte order counts as well as the value.
        for (int i = 0; i < params; ++i) {
            const auto id = static_cast<std::uint16_t>(first + i);
            EXPECT_EQ(ModuleBytes(id), PacketBytes(*Params().FindFromID(id))) << id;
        }
    }
    static void Save(QWidget &w, const char *file) { SaveScreenshot(w, file); }
};

// Edits one byte on each page and follows both from the cell through OK to the parameters, the
// module and the next opening.
TEST_F(OhDialogs, OkSendsBothGroupsAndTheModuleHoldsTheBytes)
{
    TForm_OhSetting &dialog = OpenPreset(kDrabwell);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "OH Preset");
    // HO (1,13) and LO (2,1) are plain bytes: the keypad edits them in hex.
    Popups.keypad = {0xAB, 0x5C};
    // Cell takes page, row and column, rows and columns counted from 1; page 0 is HO and page 1 is
    // LO. The casts also check that plain bytes get an editor and not a button.
    auto *ho = dynamic_cast<TOhEditor *>(dialog.Cell(0, 1, 13));
    auto *lo = dynamic_cast<TOhEditor *>(dialog.Cell(1, 2, 1));
    ASSERT_NE(ho, nullptr);
    ASSERT_NE(lo, nullptr);
    // A click, or Enter, in an editor opens the keypad.
    QTest::mouseClick(ho, Qt::LeftButton);
    // Brings the LO page to the front before the key goes to its cell. This is also the page that
    // OK stores and that the reopened dialog is expected to show.
    dialog.BtnLayerClick(1);
    QTest::keyClick(lo, Qt::Key_Return);
    // Must stop the test on a mismatch, since the entries are indexed right below. The keypad
    // answers are used in order: AB for the click, 5C for the Enter key.
    ASSERT_EQ(Popups.keypadShown.size(), 2u);
    EXPECT_EQ(Popups.keypadShown[0].title, "Overhead (1,13)");
    EXPECT_EQ(Popups.keypadShown[0].min, 0);
    EXPECT_EQ(Popups.keypadShown[0].max, 255);
    EXPECT_EQ(Popups.keypadShown[1].title, "Overhead (2,1)");
    EXPECT_EQ(Text(ho), "AB");
    EXPECT_EQ(Text(lo), "5C");
    // Nothing is stored before OK.
    EXPECT_NE(ParamRun(ID_OH, 64)[12], 0xAB);

    // Empties the journal so that Sent() lists just what OK causes, not the traffic of opening the
    // window.
    Current->journal.clear();
    dialog.CmdOKClick();
    EXPECT_EQ(Sent(), (Lines{"set 33", "set 34"}));
    // A byte's place in the run is (row - 1) * 16 + (column - 1): (1,13) gives 12, and (2,1) gives
    // 16.
    EXPECT_EQ(ParamRun(ID_OH, 64)[12], 0xAB);
    EXPECT_EQ(ParamRun(ID_LO_OH, 64)[16], 0x5C);
    ExpectModuleHolds(ID_OH, 8);
    ExpectModuleHolds(ID_LO_OH, 8);
    // The shown page is kept for the next opening.
    EXPECT_EQ(Params().GetIntValue(ID_OH_PRESET_LAYER, -1), 1);
    auto *again = OpenSettingDialog<TForm_OhSetting>(Form(), kButtonOhPreset);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ShownPage(), 1);
    EXPECT_TRUE(again->LayerButton(1)->Checked());
    EXPECT_FALSE(again->LayerButton(0)->Checked());
    EXPECT_EQ(Text(again->Cell(0, 1, 13)), "AB");
}

// Goes through Default three times: refused, accepted but then cancelled, and accepted with OK.
// Only the last may change the parameters.
TEST_F(OhDialogs, DefaultIsAskedAndOnlyOkSendsIt)
{
    Open(kDrabwell);
    // Away from the defaults: a row-1 byte, a TTI byte and an FTFL byte.
    std::vector<std::uint8_t> oh = ParamRun(ID_OH, 64);
    // Taken before anything is changed, so it holds the build's own defaults, which the end of the
    // test compares against.
    const std::vector<std::uint8_t> defaultOh = oh;
    oh[12] = 0x77;
    // Written before the dialog is opened, because the dialog shows the values it finds then: the
    // cell reads 77 below.
    WriteParamBytes(Params(), ID_OH, oh);
    WriteParamBytes(Params(), ID_SM_TTI, std::vector<std::uint8_t>(64, 0x41));
    const std::vector<std::uint8_t> changedTti = ParamRun(ID_SM_TTI, 64);

    auto *dialog = OpenSettingDialog<TForm_OhSetting>(Form(), kButtonOhPreset);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog->Cell(0, 1, 13)), "77");
    Popups.answers = {7}; // No
    // The box is shown and answered with No, so the cell has to keep 77.
    dialog->CmdDefaultClick();
    EXPECT_EQ(Popups.boxes, (Lines{"OK to initialize all OH settings?"}));
    EXPECT_EQ(Text(dialog->Cell(0, 1, 13)), "77");
    Popups.answers = {6}; // Yes
    dialog->CmdDefaultClick();
    EXPECT_EQ(Text(dialog->Cell(0, 1, 13)), "00");
    // From here on nothing may be sent: Default has changed the cell to 00, but cancelling has to
    // drop that.
    Current->journal.clear();
    dialog->CmdCancelClick();
    // Lets events still pending from the closing run before the checks and before the dialog is
    // opened again.
    QApplication::processEvents();
    EXPECT_TRUE(Sent().empty());
    // The parameter still holds 77 although the cell showed 00, which shows that Default works on
    // the dialog's copy and not on the parameters.
    EXPECT_EQ(ParamRun(ID_OH, 64)[12], 0x77);
    EXPECT_EQ(ParamRun(ID_SM_TTI, 64), changedTti);

    dialog = OpenSettingDialog<TForm_OhSetting>(Form(), kButtonOhPreset);
    ASSERT_NE(dialog, nullptr);
    Popups.answers = {6};
    dialog->CmdDefaultClick();
    dialog->CmdOKClick();
    EXPECT_EQ(Sent(), (Lines{"set 33", "set 34"}));
    EXPECT_EQ(ParamRun(ID_OH, 64), defaultOh);
    // Default also resets the trail trace, although no trace editor was opened. The 64 bytes are
    // built from DefaultTti() and replace the 0x41 filling written above.
    std::array<std::uint8_t, 64> tti = TtiBytes(DefaultTti());
    EXPECT_EQ(ParamRun(ID_SM_TTI, 64), std::vector<std::uint8_t>(tti.begin(), tti.end()));
    ExpectModuleHolds(ID_OH, 8);
    ExpectModuleHolds(ID_SM_TTI, 8);
}

// Compares a build with one overhead layer against one with two; page 1 exists in the second build
// alone.
TEST_F(OhDialogs, PagesFollowTheBuildsLayers)
{
    {
        TForm_OhSetting &dialog = OpenPreset(kQuillan);
        EXPECT_EQ(dialog.ValidLayers(), (std::set<int>{0}));
        EXPECT_FALSE(dialog.PaneControl()->isVisible());
        // With a single layer the pane with the layer buttons is hidden and the dialog is 51
        // pixels lower, 412 instead of 463.
        EXPECT_EQ(dialog.height(), 463 - 51);
        // Cells of a page the build does not have are null, so callers have to check before using
        // one.
        EXPECT_EQ(dialog.Cell(1, 1, 1), nullptr);
        Current->journal.clear();
        dialog.CmdOKClick();
        // One layer means one group: OK sends 33 and leaves out 34, which the two-layer build
        // sends as well.
        EXPECT_EQ(Sent(), (Lines{"set 33"}));
        // The first window has to be gone before another build is opened. The block also ends the
        // life of the reference to its dialog.
        Close();
    }
    TForm_OhSetting &dialog = OpenPreset(kDrabwell);
    // isVisible() is true only when the parents are shown too, so the dialog is shown before the
    // pane is asked.
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.ValidLayers(), (std::set<int>{0, 1}));
    EXPECT_TRUE(dialog.PaneControl()->isVisible());
    EXPECT_EQ(dialog.size(), QSize(1069, 463));
    std::string ho, lo;
    // The expected captions come from GetLayerName, so this checks that buttons and layers match,
    // not the wording itself.
    GetLayerName(mlOtuH, ho);
    GetLayerName(mlOduL, lo);
    EXPECT_EQ(Text(dialog.LayerButton(0)), ho);
    EXPECT_EQ(Text(dialog.LayerButton(1)), lo);
    EXPECT_EQ(dialog.ShownPage(), 0);
    EXPECT_TRUE(dialog.LayerButton(0)->Checked());
}

TEST_F(OhDialogs, CellsByKindAndIndex)
{
    TForm_OhSetting &dialog = OpenPreset(kDrabwell);
    // Gives null when the cell is not an edit button, which is how the loop below tells buttons
    // from editors and labels.
    const auto button = [&](int page, int row, int col) {
        return dynamic_cast<TOhEditButton *>(dialog.Cell(page, row, col));
    };
    // One row per cell to check. "TTI" and "FTFL" are buttons with a fixed caption, "hex" is a
    // button showing its byte, "edit" is a TOhEditor, and "--" is a plain label that cannot be
    // edited.
    const struct {
        int page, row, col;
        const char *kind; // "TTI", "hex", "FTFL", "edit", "--"
    } cases[] = {
        {0, 1, 8, "TTI"},                                       // SM
        {0, 1, 9, "--"},                                        // SM BIP-8
        {0, 1, 10, "hex"},                                      // SM third byte
        {0, 2, 5, "TTI"},                                       // TCM6
        {0, 2, 14, "FTFL"}, {0, 3, 10, "TTI"},                  // PM
        {0, 4, 15, "hex"},                                      // PSI
        {0, 1, 7, "--"},                                        // MFAS
        {0, 1, 1, "edit"},                                      // FAS
        {1, 2, 5, "edit"},                                      // LO TCM6: no TTI button
        {1, 2, 6, "--"},    {1, 2, 7, "hex"},  {1, 1, 8, "--"}, // fixed stuff
    };
    for (const auto &c : cases) {
        // Adds the page and position to each failure message, as the checks below are the same for
        // every row of the table.
        SCOPED_TRACE(std::to_string(c.page) + " (" + std::to_string(c.row) + "," + std::to_string(c.col) +
                     ")");
        QWidget *w = dialog.Cell(c.page, c.row, c.col);
        ASSERT_NE(w, nullptr);
        const std::string kind = c.kind;
        if (kind == "TTI" || kind == "FTFL") {
            ASSERT_NE(button(c.page, c.row, c.col), nullptr);
            EXPECT_EQ(Text(w), kind);
            // With ShowHexValue false the caption stays the name of the kind; with it true the
            // caption follows the byte, as the "hex" case checks.
            EXPECT_FALSE(button(c.page, c.row, c.col)->ShowHexValue);
        } else if (kind == "hex") {
            ASSERT_NE(button(c.page, c.row, c.col), nullptr);
            EXPECT_TRUE(button(c.page, c.row, c.col)->ShowHexValue);
            EXPECT_EQ(Text(w), HexCellText(dialog.OhByte(c.page, c.row, c.col)));
        } else if (kind == "edit") {
            EXPECT_NE(dynamic_cast<TOhEditor *>(w), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<QLabel *>(w), nullptr);
            EXPECT_EQ(Text(w), "--");
        }
    }
    // Both cells read "TTI", so TtiType is what tells which trace the button edits.
    EXPECT_EQ(button(0, 2, 5)->TtiType, otTCM6);
    EXPECT_EQ(button(0, 3, 10)->TtiType, otPM);
}

// Drives the editor first by itself, with Kind and Value set by the test, and then from the
// preset, where the cell supplies both.
TEST_F(OhDialogs, ThirdByteEditorShowsAndSetsTheFields)
{
    TForm_OhSetting &dialog = OpenPreset(kDrabwell);
    auto *sm = dynamic_cast<TOhEditButton *>(dialog.Cell(0, 1, 10));
    ASSERT_NE(sm, nullptr);
    // The editor alone: an SM byte of 0xF5.
    TForm_Oh3rdByteSetting probe(&dialog);
    probe.Kind = olSM;
    // 0xF5 is 1111 0101, split from the top as 1111, 0, 1 and 01, the four texts expected below.
    probe.Value = 0xF5;
    OnModal<TForm_Oh3rdByteSetting>([](TForm_Oh3rdByteSetting &d) {
        EXPECT_EQ(Text(d.BitLabel(0)), "1-4");
        EXPECT_EQ(Text(d.NameLabel(0)), "BEI/BIAE");
        const char *const shown[] = {"1111", "0", "1", "01"};
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(Text(d.ValueButton(row)), shown[row]) << row;
        EXPECT_EQ(Text(d.NameLabel(2)), "IAE");
        EXPECT_EQ(Text(d.NameLabel(3)), "RES");
        d.ValueButtonClick(0); // the select window answers position 3: "0011"
        EXPECT_EQ(Text(d.ValueButton(0)), "0011");
        d.CmdOKClick();
    });
    Popups.select = {3};
    // The script and the select answer are both set by now. The script runs inside this call, so
    // setting the answer after OnModal is still in time.
    EXPECT_EQ(probe.ShowModal(), framework::kModalOk);
    // Choosing 0011 replaces the upper four bits and leaves the rest: 0xF5 becomes 0x35.
    EXPECT_EQ(probe.Value, 0x35);
    ASSERT_EQ(Popups.selectTitles.size(), 1u);
    EXPECT_EQ(Popups.selectTitles[0], "BEI/BIAE");
    // A four-bit field offers all 16 values.
    ASSERT_EQ(Popups.selectEnabled[0].size(), 16u);

    // Status kinds: PM names BEI; TCM and PM show the status texts.
    const struct {
        TOhLabelKind kind;
        std::uint8_t value;
        const char *bei, *stat;
    } kinds[] = {{olPM, 0x05, "BEI", "101 - ODUk-LCK"},
                 {olTCM, 0x02, "BEI/BIAE", "010 - in use with IAE"},
                 {olPM, 0x03, "BEI", "011 - Reserved"}};
    // For these kinds the last three bits form one status field, so 0x05 reads 101, 0x02 reads 010
    // and 0x03 reads 011, and the fourth field is hidden.
    for (const auto &k : kinds) {
        TForm_Oh3rdByteSetting d(&dialog);
        d.Kind = k.kind;
        d.Value = k.value;
        // Capturing `k` by reference holds because ShowModal returns before this pass of the loop
        // ends.
        OnModal<TForm_Oh3rdByteSetting>([&k](TForm_Oh3rdByteSetting &e) {
            EXPECT_EQ(Text(e.NameLabel(0)), k.bei);
            EXPECT_EQ(Text(e.BitLabel(2)), "6-8");
            EXPECT_EQ(Text(e.NameLabel(2)), "STAT");
            EXPECT_EQ(Text(e.ValueButton(2)), k.stat);
            EXPECT_FALSE(e.findChild<QWidget *>("GrpField4")->isVisibleTo(&e));
            e.CmdCancelClick();
        });
        EXPECT_EQ(d.ShowModal(), framework::kModalCancel);
        EXPECT_EQ(d.Value, k.value);
    }

    // From the preset: OK stores the byte and shows it.
    Popups.select = {0};
    OnModal<TForm_Oh3rdByteSetting>([](TForm_Oh3rdByteSetting &d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "OH Preset - SM[3]");
        d.ValueButtonClick(1); // BDI "0"
        d.CmdOKClick();
    });
    // Read before the click, since the click returns with the byte already changed.
    const std::uint8_t before = dialog.OhByte(0, 1, 10);
    Click(sm);
    // BDI is the fifth bit from the top, 0x08, so choosing "0" is a mask with 0xF7: a byte of 0x0C
    // would become 0x04.
    EXPECT_EQ(dialog.OhByte(0, 1, 10), before & 0xF7);
    EXPECT_EQ(Text(sm), HexCellText(static_cast<std::uint8_t>(before & 0xF7)));
}

TEST_F(OhDialogs, TrailTraceEditorDefaultsTextsAndPickers)
{
    TForm_OhSetting &dialog = OpenPreset(kDrabwell);
    // The parameters are cleared so that the non-zero bytes found there after OK must have come
    // from the dialog.
    WriteParamBytes(Params(), ID_SM_TTI, std::vector<std::uint8_t>(64, 0));
    KeyboardAnswers = {"ABC"};
    OnModal<TForm_OhTTISetting>([](TForm_OhTTISetting &d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "OH Preset - SM TTI");
        d.BtnDefaultClick();
        EXPECT_EQ(Text(d.Txt(0, false)), "JPN");
        EXPECT_EQ(Text(d.Txt(0, true)), "Orvelin     ");
        EXPECT_EQ(Text(d.Txt(1, true)), "Orvelin     ");
        EXPECT_EQ(d.GridTTI()->CellText(1), "4A"); // 'J'
        EXPECT_EQ(d.GridTTI()->CellText(0), "00");
        // A typed national segment is padded; a control byte shows ".".
        d.BtnApiNsClick(1);
        EXPECT_EQ(Text(d.Txt(1, true)), "ABC         ");
        // Cell 21 is the second character of the second identifier's national segment: 16 for the
        // identifier, 4 for the segment's start, plus 1. It replaces the "B" of "ABC", and the
        // single digit 7 is taken as 07.
        EXPECT_TRUE(d.GridTTI()->EditCell(21, "7"));
        EXPECT_EQ(Text(d.Txt(1, true)), "A.C         ");
        // Text that is not hexadecimal is refused and the cell keeps its byte, 43 for "C".
        EXPECT_FALSE(d.GridTTI()->EditCell(22, "XY"));
        EXPECT_EQ(d.GridTTI()->CellText(22), "43");
        // The country code through the picker.
        OnModal<TForm_CcSelect>([](TForm_CcSelect &picker) {
            EXPECT_EQ(picker.Code, "JPN");
            ASSERT_NE(picker.FirstButton(), nullptr);
            // Choosing a code closes the picker by itself, so no OK click follows.
            Click(picker.CodeButtons()[0]); // ABW
        });
        d.BtnApiIsClick(0);
        EXPECT_EQ(Text(d.Txt(0, false)), "ABW");
        d.CmdOKClick();
    });
    // Two steps store the trace: OK in the editor hands the bytes back to the preset dialog, and
    // OK there writes them to the parameters.
    Click(dialog.Cell(0, 1, 8));
    dialog.CmdOKClick();
    // Laid out by hand, not with TtiBytes, so the layout is checked too. Each 16-byte identifier
    // has a zero byte, three for the country code and twelve for the national segment; the
    // remaining 32 bytes stay zero.
    std::vector<std::uint8_t> expected(64, 0);
    for (int base : {0, 16}) {
        const std::string cc = base == 0 ? "ABW" : "JPN";
        // The second literal is split because a hex escape takes every hex digit that follows:
        // "\x07C" would be read as the one character 0x7C.
        const std::string ns = base == 0 ? "Orvelin     "
                                         : "A\x07"
                                           "C         ";
        std::copy(cc.begin(), cc.end(), expected.begin() + base + 1);
        std::copy(ns.begin(), ns.end(), expected.begin() + base + 4);
    }
    EXPECT_EQ(ParamRun(ID_SM_TTI, 64), expected);
    ExpectModuleHolds(ID_SM_TTI, 8);
}

// Edits the forward half (side 0) and the backward half (side 1) in turn, and checks that
// switching keeps both and that Default touches just the half on show.
TEST_F(OhDialogs, FaultMessageHalvesKeepTheirEdits)
{
    TForm_OhSetting &dialog = OpenPreset(kDrabwell);
    OnModal<TForm_OhFTFLSetting>([](TForm_OhFTFLSetting &d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "OH Preset - FTFL");
        EXPECT_EQ(d.CurrentSide(), 0);
        EXPECT_TRUE(d.BtnForward()->Checked());
        EXPECT_EQ(Text(d.OffsetLabel(2)), "10");
        // 118 operator cells can be edited, the last two not.
        EXPECT_TRUE(d.GridOSF()->EditCell(0, "ab"));
        // Operator cell 0 is byte 10 of the half, so cell 117 is byte 127, the last one. Cell 118
        // would already be byte 128, in the other half, and is refused.
        EXPECT_TRUE(d.GridOSF()->EditCell(117, "1"));
        EXPECT_FALSE(d.GridOSF()->EditCell(118, "22"));
        EXPECT_TRUE(d.GridFIF()->EditCell(0, "02"));
        EXPECT_EQ(Text(d.TxtFif()), "Signal Degrade");
        d.BtnMessageClick(1);
        EXPECT_EQ(d.CurrentSide(), 1);
        EXPECT_TRUE(d.BtnBackward()->Checked());
        EXPECT_FALSE(d.BtnForward()->Checked());
        EXPECT_EQ(Text(d.OffsetLabel(0)), "128");
        EXPECT_EQ(Text(d.OffsetLabel(3)), "255");
        EXPECT_TRUE(d.GridOSF()->EditCell(0, "CD"));
        EXPECT_TRUE(d.GridFIF()->EditCell(0, "09"));
        // 0x09 is accepted in the grid although the list does not offer it; its text is
        // "Reserved".
        EXPECT_EQ(Text(d.TxtFif()), "Reserved");
        // The FIF list offers 0, 1 and 2; a value not offered preselects the first.
        Popups.select = {1};
        d.BtnFifClick();
        EXPECT_EQ(Text(d.TxtFif()), "Signal Fail");
        // Goes to the forward half and back, to see that each keeps what was typed while the other
        // was shown.
        d.BtnMessageClick(0);
        EXPECT_EQ(d.GridOSF()->CellText(0), "AB");
        EXPECT_EQ(d.GridOSF()->CellText(117), "01");
        d.BtnMessageClick(1);
        EXPECT_EQ(d.GridOSF()->CellText(0), "CD");
        // Default: the backward half only.
        d.BtnDefaultClick();
        EXPECT_EQ(d.GridOSF()->CellText(0), "00");
        EXPECT_EQ(Text(d.TxtOifCc()), "JPN");
        // The operator code has room for six characters, so the name is cut to "Orveli". One fault
        // byte, three for the country and these six make the 10 bytes before the operator cells.
        EXPECT_EQ(Text(d.TxtOifNsc()), "Orveli");
        EXPECT_EQ(Text(d.TxtFif()), "No Fault");
        // The forward half still has its own edits after Default was used on the backward one.
        d.BtnMessageClick(0);
        EXPECT_EQ(d.GridOSF()->CellText(0), "AB");
        EXPECT_EQ(Text(d.TxtFif()), "Signal Degrade");
        d.CmdOKClick();
    });
    Click(dialog.Cell(0, 2, 14));
    ASSERT_EQ(Popups.selectTitles, (Lines{"FIF"}));
    EXPECT_EQ(Popups.selectEnabled[0].size(), 3u);
    dialog.CmdOKClick();
    // Both halves are in one run, forward in bytes 0 to 127 and backward in 128 to 255. Index 10
    // is operator cell 0 and index 127 is cell 117.
    const std::vector<std::uint8_t> ftfl = ParamRun(ID_FTFL_FWD, 256);
    EXPECT_EQ(ftfl[0], 0x02);
    EXPECT_EQ(ftfl[10], 0xAB);
    EXPECT_EQ(ftfl[127], 0x01);
    // Default has wiped the CD and the fault byte typed earlier, so just the nine identifier
    // characters at bytes 1 to 9 are not zero.
    std::vector<std::uint8_t> backward(128, 0);
    const std::string oif = "JPNOrveli";
    std::copy(oif.begin(), oif.end(), backward.begin() + 1);
    EXPECT_EQ(std::vector<std::uint8_t>(ftfl.begin() + 128, ftfl.end()), backward);
    ExpectModuleHolds(ID_FTFL_FWD, 32);
    EXPECT_EQ(FifEntryText(2), "0000 0010 - Signal Degrade");
}

TEST_F(OhDialogs, MultiplexStructureIsSilverReadOnlyAndKeptByDefault)
{
    TForm_OhSetting &dialog = OpenPreset(kDrabwell);
    TChAssignInfo assign;
    // The multiplex structure shown in the grid is derived from the transmit tributary slot
    // assignment, so the expected bytes are read from there.
    ASSERT_TRUE(ReadTxTsAssignment(Params(), assign));
    const std::uint8_t psi0 = GetDefaultPsi0Value(mlOtuH);
    OnModal<TForm_OhPSISetting>([&](TForm_OhPSISetting &d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "OH Preset - PSI");
        THexGrid &grid = *d.GridPSI();
        for (int i = 0; i < 256; ++i) {
            // Bytes 2 to 81 are the 80 entries of the multiplex structure. They must be both
            // read-only and silver, and no other cell may be either.
            const bool msi = i >= 2 && i <= 81;
            const QTableWidgetItem *cell = grid.item(i / 16, i % 16);
            EXPECT_EQ((cell->flags() & Qt::ItemIsEditable) == 0, msi) << i;
            EXPECT_EQ(cell->background().color() == QColor(0xC0, 0xC0, 0xC0), msi) << i;
            if (msi) {
                // Entry i comes from slot i - 2, with the top bit set on the channel number: a
                // value of 5 shows as 85.
                EXPECT_EQ(grid.CellText(i), HexCellText(static_cast<std::uint8_t>(
                                                assign.ChNoMap[static_cast<std::size_t>(i - 2)] | 0x80)))
                    << i;
            }
        }
        EXPECT_EQ(grid.verticalHeaderItem(15)->text().toStdString(), "240");
        EXPECT_EQ(grid.horizontalHeaderItem(15)->text().toStdString(), "+15");
        EXPECT_FALSE(grid.EditCell(5, "11"));
        EXPECT_TRUE(grid.EditCell(1, "11"));
        EXPECT_TRUE(grid.EditCell(0, "FE"));
        EXPECT_EQ(Text(d.TxtPsi0()), "PRBS test signal mapping");
        // Kept to compare after Default, which resets bytes 0 and 1 but must leave the multiplex
        // structure alone.
        const std::string msi = grid.CellText(40);
        d.BtnDefaultClick();
        EXPECT_EQ(grid.CellText(0), HexCellText(psi0));
        EXPECT_EQ(grid.CellText(1), "00");
        EXPECT_EQ(grid.CellText(40), msi);
        EXPECT_TRUE(grid.EditCell(0, "fd"));
        // Typed into a cell: keys that are no hex digit are dropped, the
        // rest upper case and padded.
        grid.setCurrentCell(0, 1);
        grid.editItem(grid.item(0, 1));
        // While a cell is being edited its line edit is a child of the grid, so findChild reaches
        // it; without an open editor it gives null.
        auto *edit = grid.findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "zb");
        EXPECT_EQ(edit->text().toStdString(), "B");
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents(); // the commit is queued
        EXPECT_EQ(grid.CellText(1), "0B");
        d.CmdOKClick();
    });
    Click(dialog.Cell(0, 4, 15));
    EXPECT_EQ(dialog.PsiData(0)[0], 0xFD);
    EXPECT_EQ(dialog.PsiData(0)[1], 0x0B);
    // OK hands back the derived structure bytes together with the two edited ones.
    EXPECT_EQ(dialog.PsiData(0)[2], assign.ChNoMap[0] | 0x80);
    // The overhead cell (4,15) shows PSI[0], so the edit has to reach that byte and its button as
    // well.
    EXPECT_EQ(dialog.OhByte(0, 4, 15), 0xFD);
    EXPECT_EQ(Text(dialog.Cell(0, 4, 15)), "FD");

    // The LO page has no multiplex structure: every cell may be edited.
    OnModal<TForm_OhPSISetting>([](TForm_OhPSISetting &d) {
        EXPECT_EQ(d.Layer, mlOduL);
        EXPECT_TRUE(d.GridPSI()->EditCell(5, "11"));
        d.CmdCancelClick();
    });
    Click(dialog.Cell(1, 4, 15));
    // Byte 5 was set to 11 in the editor, but Cancel drops it and the preset still holds 0.
    EXPECT_EQ(dialog.PsiData(1)[5], 0);
}

TEST_F(OhDialogs, CountryPickerScrollsToTheCurrentCode)
{
    Open(kDrabwell);
    {
        TForm_CcSelect picker(nullptr);
        // A code that is not in the list: no button is preselected, the list stays at the top, and
        // Esc hands the same text back.
        picker.Code = "XYZ";
        OnModal<TForm_CcSelect>([](TForm_CcSelect &p) {
            // Lets pending events run first, so that position and focus have settled before they
            // are read.
            QApplication::processEvents();
            EXPECT_EQ(p.windowTitle().toStdString(), "CC Select");
            EXPECT_EQ(p.CodeButtons().size(), 238u);
            EXPECT_EQ(p.FirstButton(), nullptr);
            EXPECT_EQ(p.SbVert()->value(), 0);
            // hasFocus() also depends on the window being active, which is not certain on an
            // offscreen platform, so the window's own focusWidget() is checked too.
            for (auto *b : p.CodeButtons())
                EXPECT_FALSE(b->hasFocus() || p.focusWidget() == b) << b->text().toStdString();
            // Letter buttons for the initials that have codes (no X).
            std::string letters;
            for (auto *b : p.IndexButtons())
                letters += b->text().toStdString();
            EXPECT_EQ(letters, "ABCDEFGHIJKLMNOPQRSTUVWYZ");
            // A letter button scrolls to the first code with that initial and gives it the focus:
            // Z leads to ZAF, at index 234 of the 238.
            p.IndexClick('Z');
            EXPECT_GT(p.SbVert()->value(), 0);
            EXPECT_EQ(p.focusWidget()->objectName().toStdString(),
                      p.CodeButtons()[234]->objectName().toStdString()); // ZAF
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&p, &esc);
        });
        EXPECT_EQ(picker.ShowModal(), framework::kModalCancel);
        EXPECT_EQ(picker.Code, "XYZ");
    }
    TForm_CcSelect picker(nullptr);
    // Lower case on purpose: the match ignores case and finds the JPN button.
    picker.Code = "jpn";
    OnModal<TForm_CcSelect>([](TForm_CcSelect &p) {
        QApplication::processEvents();
        ASSERT_NE(p.FirstButton(), nullptr);
        EXPECT_EQ(Text(p.FirstButton()), "JPN");
        EXPECT_EQ(p.focusWidget(), p.FirstButton());
        // The list is scrolled so that the current code stands at the top, with the inner border
        // left above it.
        EXPECT_EQ(p.SbVert()->value(), p.FirstButton()->y() - framework::TForm_ScrollBase::kInnerBorder);
        // Index 1 is the code after ABW. The click ends the picker with OK and the chosen code,
        // AFG.
        Click(p.CodeButtons()[1]);
    });
    EXPECT_EQ(picker.ShowModal(), framework::kModalOk);
    EXPECT_EQ(picker.Code, "AFG");
}

TEST_F(OhDialogs, PayloadPickerLeavesOutProprietaryCodesButTheKeypadTakesThem)
{
    Open(kDrabwell);
    TForm_PsiSelect picker(nullptr);
    picker.PsiValue = 0xFE;
    std::set<std::int64_t> offered;
    // Each button carries its value in the "Tag" property, so the set is compared by number and
    // not by caption.
    for (auto *b : picker.ValueButtons())
        offered.insert(b->property("Tag").toLongLong());
    for (int v = 0x80; v <= 0x8F; ++v)
        EXPECT_EQ(offered.count(v), 0u) << v;
    // The complete list of offered values: 1 to 17 and seven single ones, 24 in all. 0 is not
    // among them.
    EXPECT_EQ(offered, (std::set<std::int64_t>{1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  12,
                                               13, 14, 15, 16, 17, 32, 33, 85, 102, 253, 254, 255}));
    Popups.keypad = {0x85};
    OnModal<TForm_PsiSelect>([](TForm_PsiSelect &p) {
        EXPECT_EQ(p.windowTitle().toStdString(), "PSI[0]");
        EXPECT_EQ(Text(p.EditValue()), "FE");
        EXPECT_EQ(Text(p.TxtMnemonic()), "PRBS test signal mapping");
        // The keypad takes any byte up to 255, so 0x85 can be entered although no button offers
        // it, and the mnemonic follows.
        p.EditValueClick();
        EXPECT_EQ(Text(p.EditValue()), "85");
        EXPECT_EQ(Text(p.TxtMnemonic()), "Reserved codes for proprietary use");
        p.CmdOKClick();
    });
    EXPECT_EQ(picker.ShowModal(), framework::kModalOk);
    ASSERT_EQ(Popups.keypadShown.size(), 1u);
    EXPECT_EQ(Popups.keypadShown[0].title, "PSI[0]");
    EXPECT_EQ(Popups.keypadShown[0].max, 255);
    EXPECT_EQ(picker.PsiValue, 0x85);
}

TEST_F(OhDialogs, OverwritePositionCannotChooseAByteWithoutOverwrite)
{
    Open(kDrabwell);
    TForm_OhOverwrite dlg(nullptr);
    dlg.Layer = mlOtuH;
    dlg.Row = 1;
    dlg.Column = 13;
    OnModal<TForm_OhOverwrite>([](TForm_OhOverwrite &d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "OH Overwrite");
        for (int row = 1; row <= 4; ++row)
            for (int col = 1; col <= 16; ++col) {
                TOhButton *b = d.Button(row, col);
                // The flag in the overhead table decides both whether the button is enabled and
                // whether it shows its position or "--".
                const bool overwrite = GetOhByte(mlOtuH, row, col)->Flags.Contains(ofOverwrite);
                EXPECT_EQ(b->isEnabled(), overwrite) << row << "," << col;
                EXPECT_EQ(Text(b), overwrite ? "(" + std::to_string(row) + "," + std::to_string(col) + ")"
                                             : std::string("--"));
                EXPECT_EQ(b->Checked(), row == 1 && col == 13);
            }
        // MFAS (1,7) and JC1 (1,16) cannot be chosen; (3,12) can.
        d.ButtonClick(*d.Button(1, 7));
        d.ButtonClick(*d.Button(1, 16));
        // The two clicks went straight to the handler, past the disabled buttons, so the handler
        // itself has to refuse these positions and keep (1,13).
        EXPECT_EQ(d.Row, 1);
        EXPECT_EQ(d.Column, 13);
        EXPECT_TRUE(d.Button(1, 13)->Checked());
        // An allowed position moves the choice: the old button is released and the new one is
        // checked, so a single position stays selected.
        d.ButtonClick(*d.Button(3, 12));
        EXPECT_EQ(d.Row, 3);
        EXPECT_EQ(d.Column, 12);
        EXPECT_FALSE(d.Button(1, 13)->Checked());
        EXPECT_TRUE(d.Button(3, 12)->Checked());
        d.CmdOKClick();
    });
    EXPECT_EQ(dlg.ShowModal(), framework::kModalOk);
    EXPECT_EQ(dlg.Row, 3);
    EXPECT_EQ(dlg.Column, 12);
}

// Each picture is also checked for its size and for more than three colours, so a blank window
// fails the test.
TEST_F(OhDialogs, Screenshots)
{
    TForm_OhSetting &dialog = OpenPreset(kHollisk);
    // Shown and given its events first, so that the layout is done before the picture is taken.
    dialog.show();
    QApplication::processEvents();
    Save(dialog, "oh_preset_Hollisk.png");
    OnModal<TForm_OhTTISetting>([](TForm_OhTTISetting &d) {
        QApplication::processEvents();
        Save(d, "oh_tti_editor.png");
        d.CmdCancelClick();
    });
    Click(dialog.Cell(0, 1, 8));
    TForm_CcSelect picker(nullptr);
    picker.Code = "JPN";
    OnModal<TForm_CcSelect>([](TForm_CcSelect &p) {
        QApplication::processEvents();
        Save(p, "oh_cc_select.png");
        p.CmdCancelClick();
    });
    // Returns once the script has saved the picture and cancelled the picker.
    picker.ShowModal();
}

} // namespace
