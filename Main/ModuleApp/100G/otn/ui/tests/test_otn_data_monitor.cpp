// The OTN "Data Monitor" sheet: the texts of its trail trace and fault
// message fields, then the sheet in the channel window, offscreen, over
// the unit emulator's OTN module: what each tick shows, the pause, the
// layer choice and the frame column the sheet sends to the module, the
// channel monitor, and the stuff map with its position list, pages and
// clicks.
#include "ModuleWindowFixture.h"
#include "OtnWindowFixture.h"

#include "emulator/otn_module.h"
#include "otn/app/OtnParams.h"
#include "otn/engine/MeasDataOTN.h"
#include "otn/ui/FrmResultOhMonitor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <array>
#include <string>
#include <vector>

namespace
{

using moduletest::Current;
using moduletest::Popups;
using namespace otn;
using namespace otnwindow;

using Rows8 = std::array<std::string, 8>;

// TtiRows turns 64 bytes into eight rows of eight. As hex, each row is its eight bytes in order.
// As text, bytes 0-15 and 16-31 take two rows each: the first byte as a number, three IS
// characters, then twelve NS characters. The last 32 bytes are plain text, eight to a row.
TEST(DataMonitorTexts, TrailTraceRows)
{
    std::array<std::uint8_t, 64> b{};
    b[0] = 0;
    b[1] = 'A';
    b[2] = 'B';
    b[3] = 'C';
    for (int i = 4; i < 16; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('a' + i - 4);
    // The second block starts here. Its byte 0x01 and the zeros left in bytes 20 to 31 must come
    // out as dots, so unprintable bytes keep their place and the text keeps its length.
    b[16] = 7;
    b[17] = 0x01; // not printable
    b[18] = 'X';
    b[19] = 'Y';
    // The digits repeat every ten bytes and the rows are eight long, so each row starts at another
    // digit. Row 7 starts at byte 56, and (56 - 32) % 10 = 4 gives "45678901".
    for (int i = 32; i < 64; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('0' + (i - 32) % 10);
    Rows8 dashes;
    dashes.fill("--");
    // Without a valid flag the bytes are ignored in both formats, although b is filled here.
    EXPECT_EQ(TtiRows(false, b, false), dashes);
    EXPECT_EQ(TtiRows(false, b, true), dashes);
    const Rows8 ascii = TtiRows(true, b, true);
    EXPECT_EQ(ascii[0], "[0]=0 IS=\"ABC\"");
    EXPECT_EQ(ascii[1], "NS=\"abcdefghijkl\"");
    EXPECT_EQ(ascii[2], "[0]=7 IS=\".XY\"");
    EXPECT_EQ(ascii[3], "NS=\"............\"");
    EXPECT_EQ(ascii[4], "01234567");
    EXPECT_EQ(ascii[7], "45678901");
    const Rows8 hex = TtiRows(true, b, false);
    EXPECT_EQ(hex[0], "00 41 42 43 61 62 63 64");
    EXPECT_EQ(hex[2], "07 01 58 59 00 00 00 00");
    EXPECT_EQ(hex[7], "34 35 36 37 38 39 30 31");
}

// The rows of FtflRows are uneven: row 0 holds byte 0, row 1 holds bytes 1 to 9, and from row 2 on
// row r starts at byte 10 * (r - 1). Row 13 therefore starts at 120 and has only the eight bytes
// up to 127.
TEST(DataMonitorTexts, FaultMessageRows)
{
    std::array<std::uint8_t, 128> b{};
    b[0] = 0x01;
    b[1] = 'U';
    b[2] = 'S';
    b[3] = 'A';
    b[4] = 'N';
    b[5] = 'E';
    b[6] = 'T';
    // From byte 10 on each byte equals its index, so an expected hex row shows directly which
    // bytes it was cut from. Bytes 7 to 9 stay zero and give the three dots after "NET".
    for (int i = 10; i < 128; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const auto invalid = FtflRows(false, b, true);
    for (const std::string &row : invalid)
        EXPECT_EQ(row, "--");
    const auto ascii = FtflRows(true, b, true);
    EXPECT_EQ(ascii[0], "01 Signal Fail");
    EXPECT_EQ(ascii[1], "CC=\"USA\" NSC=\"NET...\"");
    EXPECT_EQ(ascii[13], "xyz{|}~.");
    const auto hex = FtflRows(true, b, false);
    EXPECT_EQ(hex[1], "55 53 41 4E 45 54 00 00 00");
    EXPECT_EQ(hex[2], "0A 0B 0C 0D 0E 0F 10 11 12 13");
    EXPECT_EQ(hex[13], "78 79 7A 7B 7C 7D 7E 7F"); // the last row holds 8 bytes
}

// StuffPositionAt turns a pixel into a cell number and returns the index of the closest entry in
// the position list, not the position itself. It returns -1 when the pixel is outside the cells or
// the list is empty.
TEST(DataMonitorStuff, AMapClickShowsTheNearestListedPosition)
{
    const TStuffMapGeometry kind0 = {10, 19, 10, 10, 10, 5};
    const std::vector<int> positions = {10, 20};
    // The centre of the cell of position t.
    const auto at = [](int t) {
        // Cells run row by row, ten to a row and 10 x 10 pixels each. Position 14 is column 4 of
        // row 1, so its centre is x = 40 + 40 + 5 = 85 and y = 16 + 10 + 5 = 31.
        return std::pair{kStuffMapLeft + t % 10 * 10 + 5, kStuffMapTop + t / 10 * 10 + 5};
    };
    struct Case {
        int target, index;
    };
    // 14 is 4 away from 10 and 6 away from 20, so it gives index 0. 15 is equally far from both,
    // and the earlier entry wins. 16 gives index 1. Cells before the first or after the last entry
    // take that end entry, as 0 and 189 do.
    for (const Case &c : {Case{14, 0}, Case{15, 0}, Case{16, 1}, Case{25, 1}, Case{0, 0}, Case{10, 0},
                          Case{20, 1}, Case{189, 1}}) {
        const auto [x, y] = at(c.target);
        EXPECT_EQ(StuffPositionAt(positions, kind0, x, y), c.index) << c.target;
    }
    // Integer division truncates toward zero, so (35 - 40) / 10 is 0 and not -1. The left and top
    // edges need a check before the division, or a click in the margin would count as the first
    // column or row.
    struct Point {
        int x, y;
    };
    // Outside the cells: left of the map (35 px would divide into column 0),
    // above it, right of and below its last cells.
    for (const Point &p : {Point{35, 31}, Point{39, 31}, Point{85, 15}, Point{140, 31}, Point{85, 206}})
        EXPECT_EQ(StuffPositionAt(positions, kind0, p.x, p.y), -1) << p.x << "," << p.y;
    // This pixel is inside cell 14, so only the empty list can cause the -1.
    EXPECT_EQ(StuffPositionAt({}, kind0, 85, 31), -1);
    // The corners of the map belong to it.
    EXPECT_EQ(StuffPositionAt(positions, kind0, 40, 16), 0);
    // The last pixel inside the map: (139 - 40) / 10 = 9 and (205 - 16) / 10 = 18 give cell 189,
    // whose nearest entry is 20. One pixel further right or down is outside.
    EXPECT_EQ(StuffPositionAt(positions, kind0, 139, 205), 1);
    struct Pages {
        int positions, inPage, pages;
    };
    // The count is rounded up and is at least 1: 60 positions fill one page and 61 need two. No
    // positions still give one page, and a page size of 0 gives 1 instead of a division by zero.
    for (const Pages &c :
         {Pages{0, 60, 1}, Pages{1, 60, 1}, Pages{60, 60, 1}, Pages{61, 60, 2}, Pages{5, 0, 1}})
        EXPECT_EQ(StuffPageCount(c.positions, c.inPage), c.pages) << c.positions << "/" << c.inPage;
}

class OtnDataMonitor : public moduletest::TModuleWindowOf<TOtnApp>
{
  protected:
    // The window is not opened with the fixture because each test picks its own build. OpenBuild
    // has to run before Sheet, Tick or any access to Form's sheets.
    OtnDataMonitor() : TModuleWindowOf({.OpenWindow = false, .EmulatedModule = true}) {}

    void OpenBuild(const moduletest::TBuild &build)
    {
        Open(build);
        Form().Otn().OnStartupFinished();
    }
    TFrame_ResultOhMonitor &Sheet()
    {
        // The cast to a reference throws std::bad_cast if the sheet found is of another class, so
        // a wrong sheet ends the test here rather than in a later access.
        return dynamic_cast<TFrame_ResultOhMonitor &>(*Form().SheetById(kSheetDataMonitor));
    }
    // Calls the timer's handler directly, so a test decides when an update happens and never waits
    // for real time.
    void Tick() { Form().Otn().UpdateTimerTimer(); }
    // The column comes first, then the row, as in the grid's own Cells.
    static std::string Cell(const framework::TResultGrid *g, int col, int row)
    {
        return g->Cells(col, row).toStdString();
    }
};

TEST_F(OtnDataMonitor, EachTickShowsTheModulesOverheadUnlessPaused)
{
    OpenBuild(kHollisk);
    TFrame_ResultOhMonitor &s = Sheet();
    EXPECT_FALSE(Form().SheetById(kSheetDataMonitor)->HasTabLed());
    EXPECT_FALSE(s.BtnLayerL->isHidden());
    Tick();
    const TMeasDataOTN &data = Form().Otn().OtnData();
    // The overhead values are in the even grid rows: byte row r - 1 is at grid row 2 * r, and
    // column 0 is not a value column. OhMonitorText counts both from 0, so its (15, 3) is grid
    // cell (16, 8).
    for (int r = 1; r <= 4; ++r)
        for (int k = 1; k <= 16; ++k)
            ASSERT_EQ(Cell(s.GridOH, k, 2 * r), data.OhMonitorText(k - 1, r - 1, dlHO)) << r << "/" << k;
    EXPECT_EQ(s.TextPsiValue->text().toStdString(), data.PsiValueText(dlHO));
    // A reference into the measurement data, not a copy, so the later comparisons use what the
    // data holds at that moment.
    const auto &sm = data.DataMonitor.TTI[0][0];
    EXPECT_EQ(Cell(s.FTtiGrid[0], 2, 1), TtiRows(sm.Valid, sm.Bytes, false)[0]);
    // Paused: what is shown stays; the format still follows the choice.
    s.CmdPause->Click();
    // The marker written next is a text the module did not supply. If a tick redrew the grid
    // during the pause, it would overwrite "XX" and the check would fail.
    ASSERT_TRUE(s.Paused());
    framework::TFrame_ResultBase::UpdateCell(s.GridOH, 1, 2, QStringLiteral("XX"));
    s.BtnTtiAscii->Click();
    Tick();
    EXPECT_EQ(Cell(s.GridOH, 1, 2), "XX");
    EXPECT_EQ(Cell(s.FTtiGrid[0], 2, 1), TtiRows(sm.Valid, sm.Bytes, true)[0]);
    // Moving the frame column would ask for other data, so its buttons are disabled while the
    // shown data is held.
    EXPECT_FALSE(s.CmdFrameNext->isEnabled());
    // A layer change releases the pause and shows the low-order layer.
    s.BtnLayerL->Click();
    EXPECT_FALSE(s.Paused());
    EXPECT_EQ(s.CurrentLayer(), 1);
    Tick();
    EXPECT_EQ(Cell(s.GridOH, 1, 2), data.OhMonitorText(0, 0, dlLO));
    EXPECT_EQ(s.MonitorTarget(), dmOther);
}

TEST_F(OtnDataMonitor, TheFrameColumnGoesToTheModule)
{
    OpenBuild(kHollisk);
    TFrame_ResultOhMonitor &s = Sheet();
    s.ShowPage(TFrame_ResultOhMonitor::pgFrame);
    struct Case {
        int layer;
        std::uint16_t param;
        std::int64_t max;
        int width;
    };
    // Sixteen bytes are shown at a time, so the largest start column is the row width minus 15:
    // 4080 - 15 = 4065 for the high-order layer and 3824 - 15 = 3809 for the low-order one. Each
    // layer has its own parameter.
    for (const Case &c :
         {Case{0, ID_FRAME_MONITOR_COLUMN, 4065, 4080}, Case{1, ID_FRAME_MONITOR_COLUMN_LO, 3809, 3824}}) {
        SCOPED_TRACE(c.param);
        (c.layer == 0 ? s.BtnLayerH : s.BtnLayerL)->Click();
        // Emptied after the layer click, so that Sent() counts only what the Last button causes.
        Current->journal.clear();
        s.CmdFrameLast->Click();
        EXPECT_EQ(Params().GetIntValue(c.param, 0), c.max);
        EXPECT_EQ(ModuleItem(c.param), c.max);
        EXPECT_EQ(Sent().size(), 1u);
        // The 16 bytes shown end at the row's last byte.
        EXPECT_EQ(Cell(s.GridFrame, 16, 1), std::to_string(c.width));
        // At the last column Next changes nothing, and below Prev changes nothing at column 1: the
        // column stops at its ends and does not wrap round.
        s.CmdFrameNext->Click();
        EXPECT_EQ(Params().GetIntValue(c.param, 0), c.max);
        s.CmdFrameFirst->Click();
        s.CmdFramePrev->Click();
        EXPECT_EQ(Params().GetIntValue(c.param, 0), 1);
        // An entry in row 3 keeps row 3 when the column moves.
        Popups.keypad.push_back(2 * c.width + 40);
        // Return opens the keypad, which takes the queued number as its answer. The number counts
        // through the rows: 2 * 4080 + 40 = 8200 is row 3, column 40. Only the column 40 goes into
        // the parameter; the sheet itself remembers the row.
        QTest::keyClick(s.EditFramePosition, Qt::Key_Return);
        EXPECT_EQ(Params().GetIntValue(c.param, 0), 40);
        EXPECT_EQ(s.EditFramePosition->text().toStdString(), std::to_string(2 * c.width + 40));
        s.CmdFrameNext->Click();
        EXPECT_EQ(s.EditFramePosition->text().toStdString(), std::to_string(2 * c.width + 41));
        // The odd grid rows hold the position numbers above the bytes, so row 3 of the frame has
        // its numbers in grid row 5.
        EXPECT_EQ(Cell(s.GridFrame, 1, 5), std::to_string(2 * c.width + 41));
        // The parameter holds no row, so an update must not rebuild the entry field from it alone,
        // or 8201 would fall back to 41.
        Tick();
        EXPECT_EQ(s.EditFramePosition->text().toStdString(), std::to_string(2 * c.width + 41));
    }
}

// The module's stuff map with the positions set (as the measurement data
// reads the bits: 32-bit words, most significant bit first).
std::vector<std::uint8_t> StuffMap(const std::vector<int> &positions)
{
    std::vector<std::uint8_t> map(record::kStuffMapSize, 0);
    // The ^ 3 reverses the byte order within each 32-bit word, and the shift counts from the top
    // bit. Position 10 is in byte 1, which becomes byte 2, with mask 0x80 >> 2 = 0x20. Positions
    // must lie below 8 * kStuffMapSize because the index is not checked.
    for (int p : positions)
        map[static_cast<std::size_t>((p / 8) ^ 3)] |= static_cast<std::uint8_t>(0x80u >> (p % 8));
    return map;
}

// Both the maximum and the minimum map of one layer (the module answers
// for that layer only).
void SetStuff(bool lo, std::uint32_t cmt, const std::vector<int> &positions)
{
    // Works on a copy and hands it back whole, so the rest of the scenario set by the test stays
    // as it was.
    emulator::OtnScenario s = OtnModule->source->scenario();
    for (std::uint16_t minimum = 0; minimum < 2; ++minimum) {
        emulator::OtnStuffMonitor &m = s.stuff[minimum];
        // The echo says which map the answer belongs to: 0 and 1 for the high-order maximum and
        // minimum, 256 and 257 for the low-order ones. The sheet shows no value when the layer in
        // the answer is not the one it asked for.
        m.echo = static_cast<std::uint16_t>((lo ? 256 : 0) + minimum);
        m.cmt = cmt;
        m.map = StuffMap(positions);
    }
    OtnModule->source->setScenario(s);
}

// A refused setting is reported in a message box, but the window keeps the new value; it does not
// go back to the previous one.
TEST_F(OtnDataMonitor, ARefusedColumnOrStuffLayerIsShownAndKept)
{
    OpenBuild(kDrabwell);
    TFrame_ResultOhMonitor &s = Sheet();
    // Set after the window is open, so only the clicks below meet the refusal.
    moduletest::Options.RefusedGroups = {framework::FindSetID(ID_FRAME_MONITOR_COLUMN),
                                         framework::FindSetID(ID_STUFF_MONITOR_LAYER)};
    Popups.boxes.clear();
    s.ShowPage(TFrame_ResultOhMonitor::pgFrame);
    s.CmdFrameLast->Click();
    EXPECT_EQ(Params().GetIntValue(ID_FRAME_MONITOR_COLUMN, 0), 4065);
    ASSERT_EQ(Popups.boxes.size(), 1u);
    EXPECT_NE(Popups.boxes[0].find("(code=-4)"), std::string::npos) << Popups.boxes[0];
    s.BtnLayerL->Click();
    EXPECT_EQ(s.CurrentLayer(), 1);
    // The default of -1 differs from both layers, so a parameter that was never set cannot pass as
    // layer 1.
    EXPECT_EQ(Params().GetIntValue(ID_STUFF_MONITOR_LAYER, -1), 1);
    EXPECT_EQ(Popups.boxes.size(), 2u);
}

TEST_F(OtnDataMonitor, TheChannelMonitorShowsTheSlotsPorts)
{
    OpenBuild(kDrabwell);
    TFrame_ResultOhMonitor &s = Sheet();
    ASSERT_TRUE(s.HasChMonitor());
    framework::TParamMgr &params = Form().Otn().Parameters();
    TChAssignInfo tx;
    ASSERT_TRUE(ReadTxTsAssignment(params, tx));
    // Makes the port of slot 2 the main transmit port, so that the loop over slots 0, 2 and 79
    // meets at least one highlighted cell.
    tx.MainTp = tx.ChNoMap[2];
    WriteTxTsAssignment(params, tx);
    // Ports count from 0 here and from 1 on the sheet: 4 is the port shown as "5", which makes
    // slot 0 the highlighted receive slot.
    params.SetIntValue(ID_RX_AUTO_TP, 4);
    emulator::OtnScenario sc = OtnModule->source->scenario();
    sc.channelMapValid = true;
    // In each entry 0x80 marks the slot as carried and the lower bits are the port counted from 0.
    // 0x80 | 9 shows "10", while 4 without the mark shows "--". So does 0x80 | 90, as 90 is not
    // below 80.
    sc.channelMap.fill(0);
    sc.channelMap[0] = 0x80 | 4;  // the main port
    sc.channelMap[1] = 0x80 | 9;  // another port
    sc.channelMap[2] = 4;         // not carried
    sc.channelMap[3] = 0x80 | 90; // beyond the build's 80 ports
    sc.channelMap[79] = 0x80 | 79;
    OtnModule->source->setScenario(sc);
    Tick();
    Tick();
    const framework::TResultGrid *gtx = s.FChGrid[0];
    const framework::TResultGrid *grx = s.FChGrid[1];
    // The labels add up to the slot number: row "70" and column "+10" meet at slot 80, which is
    // index 79 at grid cell (79 % 10 + 1, 79 / 10 + 1) = (10, 8).
    EXPECT_EQ(Cell(gtx, 0, 0), "TS");
    EXPECT_EQ(Cell(gtx, 10, 0), "+10");
    EXPECT_EQ(Cell(gtx, 0, 8), "70");
    struct Slot {
        int slot;
        const char *text;
        bool main;
    };
    for (const Slot &c : {Slot{0, "5", true}, Slot{1, "10", false}, Slot{2, "--", false},
                          Slot{3, "--", false}, Slot{4, "--", false}, Slot{79, "80", false}}) {
        EXPECT_EQ(Cell(grx, c.slot % 10 + 1, c.slot / 10 + 1), c.text) << c.slot;
        // The main port is recognised by its cell colour, compared with the background of the
        // legend label, so the check holds whatever colour the legend uses.
        EXPECT_EQ(grx->CellColor(c.slot % 10 + 1, c.slot / 10 + 1) ==
                      s.LblMainTp->palette().color(QPalette::Window),
                  c.main)
            << c.slot;
    }
    // Transmit: the window's own assignment.
    for (int slot : {0, 2, 79}) {
        const int tp = tx.ChNoMap[static_cast<std::size_t>(slot)];
        EXPECT_EQ(Cell(gtx, slot % 10 + 1, slot / 10 + 1), tp == kNoTp ? "--" : std::to_string(tp + 1))
            << slot;
        EXPECT_EQ(gtx->CellColor(slot % 10 + 1, slot / 10 + 1) ==
                      s.LblMainTp->palette().color(QPalette::Window),
                  tp == tx.MainTp)
            << slot;
    }
    // No slot error is reported: no text is red.
    for (int r = 1; r < 9; ++r)
        for (int c = 1; c < 11; ++c)
            ASSERT_NE(grx->CellTextColor(c, r), QColor(Qt::red));
    EXPECT_FALSE(gtx->isHidden());
    // The window is shown, its tab chosen and the pending events handled first, so that the sheet
    // has its final layout when the picture is taken.
    Form().Widget()->show();
    Form().Widget()->findChild<QTabWidget *>()->setCurrentIndex(Form().SheetIndex(kSheetDataMonitor));
    QApplication::processEvents();
    SaveScreenshot(*Form().SheetById(kSheetDataMonitor)->Widget(), "otn_data_monitor_oh_Drabwell.png");
    // Through: the transmit side is hidden.
    params.SetIntValue(ID_PORT_MODE, 2);
    Tick();
    EXPECT_TRUE(gtx->isHidden());
    EXPECT_TRUE(s.LblCh[0]->isHidden());
    EXPECT_FALSE(grx->isHidden());
    // Without data the slots show "--".
    sc.channelMapValid = false;
    OtnModule->source->setScenario(sc);
    Tick();
    EXPECT_EQ(Cell(grx, 1, 1), "--");
}

TEST_F(OtnDataMonitor, TheStuffPageListsTheSetPositionsInPages)
{
    OpenBuild(kDrabwell);
    TFrame_ResultOhMonitor &s = Sheet();
    ASSERT_FALSE(s.FTabButtons[TFrame_ResultOhMonitor::pgStuff]->isHidden());
    // Kind 1 (high order with an ODTU layer): 95 x 160 cells of 5 x 3.
    EXPECT_EQ(s.StuffBitmap().size(), QSize(95 * 5 + 40, 160 * 3 + 16));
    // 130 positions in all: two single ones and a run of 128. At 60 to a page that makes three
    // pages of 60, 60 and 10.
    std::vector<int> set = {3, 70};
    for (int p = 1000; p < 1128; ++p)
        set.push_back(p);
    SetStuff(false, 12345, set);
    s.FTabButtons[TFrame_ResultOhMonitor::pgStuff]->Click();
    EXPECT_EQ(s.MonitorTarget(), dmStuffHoMax);
    Tick();
    Tick();
    EXPECT_EQ(s.StuffPositions(), set);
    EXPECT_EQ(s.TxtCmValue->text().toStdString(), "12345");
    SaveScreenshot(*s.PicStuffMap, "otn_stuff_map_Drabwell.png");
    Form().Widget()->show();
    Form().Widget()->findChild<QTabWidget *>()->setCurrentIndex(Form().SheetIndex(kSheetDataMonitor));
    QApplication::processEvents();
    SaveScreenshot(*Form().SheetById(kSheetDataMonitor)->Widget(), "otn_data_monitor_stuff_Drabwell.png");
    EXPECT_EQ(s.StuffInPage(), 60);
    EXPECT_EQ(s.TxtStuffPageCount->text().toStdString(), "/ 3");
    // The list counts positions from 1, so bit 3 of the map is shown as "4".
    EXPECT_EQ(Cell(s.GridStuffPosition, 0, 0), "4");
    EXPECT_EQ(Cell(s.GridStuffPosition, 1, 0), "71");
    EXPECT_EQ(Cell(s.GridStuffPosition, 2, 0), "1001");
    // The cells of set positions are blue, the others light green.
    EXPECT_EQ(s.StuffBitmap().pixelColor(40 + 3 * 5 + 2, 16 + 1), QColor(Qt::blue));
    EXPECT_EQ(s.StuffBitmap().pixelColor(40 + 4 * 5 + 2, 16 + 1), QColor(0xD0, 0xFF, 0xD0));
    s.BtnStuffLast->Click();
    EXPECT_EQ(s.StuffPage(), 2);
    EXPECT_EQ(s.EditStuffPosition->text().toStdString(), "3");
    // Page index 2 starts at entry 2 * 60 = 120, which is 1000 + 118 = 1118 and shows as "1119".
    // The list has five columns, so the last entry, 129, is the tenth on the page, at column 4 of
    // row 1, and the cell after the run is empty.
    EXPECT_EQ(Cell(s.GridStuffPosition, 0, 0), std::to_string(set[120] + 1));
    EXPECT_EQ(Cell(s.GridStuffPosition, 4, 1), "1128");
    EXPECT_EQ(Cell(s.GridStuffPosition, 0, 2), "");
    s.BtnStuffNext->Click();
    EXPECT_EQ(s.StuffPage(), 2);
    // The keypad takes page numbers from 1 to the page count, while StuffPage counts from 0, so an
    // entry of 2 gives page index 1.
    Popups.keypad.push_back(2);
    QTest::keyClick(s.EditStuffPosition, Qt::Key_Return);
    EXPECT_EQ(s.StuffPage(), 1);
    EXPECT_EQ(Popups.keypadShown.back().title, "Stuff Position Page");
    EXPECT_EQ(Popups.keypadShown.back().max, 3);
    // Clicks on the map only while paused.
    EXPECT_FALSE(s.PicStuffMap->isEnabled());
    // Called directly because Qt gives no mouse events to a disabled widget. Cell 4 is nearest to
    // position 3 on page 0, so staying on page 1 shows that the click was ignored.
    s.StuffMapClick(40 + 4 * 5 + 1, 16 + 1);
    EXPECT_EQ(s.StuffPage(), 1);
    s.CmdPause->Click();
    ASSERT_TRUE(s.PicStuffMap->isEnabled());
    QTest::mouseClick(s.PicStuffMap, Qt::LeftButton, {}, QPoint(40 + 4 * 5 + 1, 16 + 1)); // next to 3
    EXPECT_EQ(s.StuffPage(), 0);
    QTest::mouseClick(s.PicStuffMap, Qt::LeftButton, {}, QPoint(40 + 5, 16 + 170 * 3)); // below the map
    EXPECT_EQ(s.StuffPage(), 0);
    // The last cell is 159 * 95 + 94 = 15199. Its nearest listed position is 1127, entry 129, and
    // 129 / 60 = 2 is the page shown.
    QTest::mouseClick(s.PicStuffMap, Qt::LeftButton, {},
                      QPoint(40 + 94 * 5 + 2, 16 + 159 * 3 + 1)); // beyond all
    EXPECT_EQ(s.StuffPage(), 2);
    // Paused, the map keeps what it shows.
    SetStuff(false, 1, {});
    Tick();
    EXPECT_EQ(s.StuffPositions(), set);
    // "Min" is another target: the pause ends.
    s.BtnStuffMin->Click();
    EXPECT_EQ(s.MonitorTarget(), dmStuffHoMin);
    EXPECT_FALSE(s.Paused());
    Tick();
    Tick();
    // An empty map: one page of empty cells.
    EXPECT_TRUE(s.StuffPositions().empty());
    EXPECT_EQ(s.TxtStuffPageCount->text().toStdString(), "/ 1");
    EXPECT_EQ(Cell(s.GridStuffPosition, 0, 0), "");
    EXPECT_EQ(s.TxtCmValue->text().toStdString(), "1");
    s.CmdPause->Click();
    // With no positions there is no nearest entry, so the page stays at 0.
    QTest::mouseClick(s.PicStuffMap, Qt::LeftButton, {}, QPoint(45, 17));
    EXPECT_EQ(s.StuffPage(), 0);
    // The low-order layer: 322 goes to the module, the pause ends, kind 2;
    // the module's map is still the high-order one, so nothing is valid.
    Current->journal.clear();
    // The choice of "Min" survives the layer change, so the target becomes the low-order minimum.
    // Only the layer is sent to the module; maximum or minimum is not part of the setting.
    s.BtnLayerL->Click();
    EXPECT_FALSE(s.Paused());
    EXPECT_EQ(s.MonitorTarget(), dmStuffLoMin);
    EXPECT_EQ(ModuleItem(ID_STUFF_MONITOR_LAYER), 1);
    EXPECT_EQ(Sent(), std::vector<std::string>{"set " +
                                               std::to_string(framework::FindSetID(ID_STUFF_MONITOR_LAYER))});
    EXPECT_EQ(s.StuffBitmap().size(), QSize(100 * 5 + 40, 153 * 3 + 16));
    Tick();
    EXPECT_EQ(s.TxtCmValue->text().toStdString(), "-");
    EXPECT_EQ(s.TxtStuffPageCount->text().toStdString(), "/ 1");
    // Bits 15231 and 15232 are both set, but counted from 0 the last position is 15231, so the
    // second must be dropped. The bitmap has 100 * 153 = 15300 cells, more than there are
    // positions, so its size cannot serve as the limit.
    SetStuff(true, 77, {15231, 15232});
    Tick();
    Tick();
    // The last position of the map is its 15232nd.
    EXPECT_EQ(s.StuffPositions(), std::vector<int>{15231});
    EXPECT_EQ(s.TxtCmValue->text().toStdString(), "77");
}

TEST_F(OtnDataMonitor, TheStuffPageOfABuildWithoutLowOrderGmpFallsBackToHighOrder)
{
    OpenBuild(kHollisk);
    TFrame_ResultOhMonitor &s = Sheet();
    s.BtnLayerL->Click();
    ASSERT_EQ(s.CurrentLayer(), 1);
    EXPECT_EQ(ModuleItem(ID_STUFF_MONITOR_LAYER), 1);
    // Opening the stuff page moves this build to the high-order layer, locks the low-order button
    // and sends the layer to the module again. The lock belongs to the page: going back to the
    // overhead page releases the button.
    s.FTabButtons[TFrame_ResultOhMonitor::pgStuff]->Click();
    EXPECT_EQ(s.CurrentLayer(), 0);
    EXPECT_FALSE(s.BtnLayerL->isEnabled());
    EXPECT_TRUE(s.BtnLayerH->Checked());
    EXPECT_EQ(s.MonitorTarget(), dmStuffHoMax);
    EXPECT_EQ(ModuleItem(ID_STUFF_MONITOR_LAYER), 0);
    s.FTabButtons[TFrame_ResultOhMonitor::pgOH]->Click();
    EXPECT_TRUE(s.BtnLayerL->isEnabled());
    EXPECT_EQ(s.MonitorTarget(), dmOther);
}

TEST_F(OtnDataMonitor, TheStuffMapOfAHighOrderGmpBuild)
{
    OpenBuild(kFennick);
    TFrame_ResultOhMonitor &s = Sheet();
    EXPECT_FALSE(s.HasChMonitor());
    // Kind 0: 10 x 19 cells of 10 x 10, 190 positions.
    EXPECT_EQ(s.StuffBitmap().size(), QSize(140, 206));
    // The map has 190 positions, so 189 is the last one listed, and the set bits 190 and 500 are
    // left out.
    SetStuff(false, 5, {0, 9, 10, 189, 190, 500});
    s.FTabButtons[TFrame_ResultOhMonitor::pgStuff]->Click();
    Tick();
    Tick();
    EXPECT_EQ(s.StuffPositions(), (std::vector<int>{0, 9, 10, 189}));
    EXPECT_EQ(s.StuffBitmap().pixelColor(40 + 9 * 10 + 5, 16 + 5), QColor(Qt::blue));
    EXPECT_EQ(s.StuffBitmap().pixelColor(40 + 5 * 10 + 5, 16 + 5), QColor(0xD0, 0xFF, 0xD0));
    s.CmdPause->Click();
    QTest::mouseClick(s.PicStuffMap, Qt::LeftButton, {}, QPoint(35, 21)); // left of the map
    EXPECT_EQ(s.StuffPage(), 0);
    SaveScreenshot(*s.PicStuffMap, "otn_stuff_map_Fennick.png");
}

TEST_F(OtnDataMonitor, ABuildWithoutLowOrderHidesTheLayerGroup)
{
    OpenBuild(kQuillan);
    EXPECT_TRUE(Sheet().BtnLayerH->isHidden());
    EXPECT_TRUE(Sheet().BtnLayerL->isHidden());
    EXPECT_TRUE(Sheet().FTabButtons[TFrame_ResultOhMonitor::pgStuff]->isHidden());
    Tick();
    // The last cell of the grid, the sixteenth byte of the fourth row, is compared with the
    // high-order text, the only layer this build offers.
    EXPECT_EQ(Cell(Sheet().GridOH, 16, 8), Form().Otn().OtnData().OhMonitorText(15, 3, dlHO));
}

} // namespace
