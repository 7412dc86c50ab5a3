// The OTN "Capture" sheet: the arithmetic of its frame page and of the
// overhead pop-ups (multiframe offsets, STAT texts), then the sheet in the
// channel window, offscreen, over the unit emulator's OTN module: the type
// choice and its stop, the type changed elsewhere, the manual trigger, an
// emulator-triggered OH capture shown frame by frame, the frame page's
// columns, the GMP page, a failing export and a screenshot of the OH page.
#include "ModuleWindowFixture.h"
#include "OtnWindowFixture.h"

#include "emulator/otn_module.h"
#include "framework/MeasControl.h"
#include "otn/app/OtnParams.h"
#include "otn/engine/MeasDataOTN.h"
#include "otn/ui/DlgCaptureSetting.h"
#include "otn/ui/DlgOhCapture.h"
#include "otn/ui/FrmResultCapture.h"
#include "otn/ui/OhCaptureRules.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

using framework::mfCapture;
using framework::moStart;
using moduletest::Current;
using moduletest::Popups;
using namespace otn;
using namespace otnwindow;
namespace fs = std::filesystem;

// An OH capture of `count` frames whose MFAS counts up from `firstMfas`.
TCaptureDataOH MfasCapture(int count, int firstMfas)
{
    // Bytes 0 to 3 of a frame are the valid flags of its four rows, and the overhead bytes follow
    // from index 4, 16 to a row. The MFAS therefore sits at 4 + kMfasCol - 1 in row 1. It wraps at
    // 256: starting from 250, frame 6 holds 0.
    TCaptureDataOH data;
    data.Count = count;
    for (int f = 0; f < count; ++f) {
        auto &frame = data.Frames[static_cast<std::size_t>(f)];
        frame.fill(0);
        frame[0] = frame[1] = frame[2] = frame[3] = 1;
        frame[4 + kMfasCol - 1] = static_cast<std::uint8_t>((firstMfas + f) % 256);
    }
    return data;
}

// The offset tells how many frames of the first multiframe lie before the capture. The first frame
// among the first n whose MFAS is a multiple of n is looked up, and the offset is n minus its
// index. From MFAS 250 with n = 64 that is frame 6, so 64 - 6 = 58. A multiple in frame 0, or none
// found, gives 0.
TEST(OhCaptureRules, MultiframeOffsets)
{
    struct Case {
        int count, firstMfas, n;
        int invalidRow1; // a frame whose row 1 is not valid, -1 none
        int offset;
    };
    const Case cases[] = {
        {512, 250, 64, -1, 58},   // frame 6 holds MFAS 0
        {512, 250, 128, -1, 122}, //
        {512, 0, 64, -1, 0},      // aligned from the start
        {512, 64, 128, -1, 64},   // frame 64 holds MFAS 128
        {5, 250, 64, -1, 0},      // no multiple among the frames
        {512, 1, 64, -1, 1},      // the multiple at frame 63
        {512, 250, 64, 6, 0},     // frame 6 not valid: frame 70 lies beyond the first 64
        {512, 192, 128, 64, 0},   // 256 at frame 64 skipped, none else among 128
        {0, 0, 64, -1, 0},        // nothing captured
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << "/" << c.firstMfas << "/" << c.n);
        TCaptureDataOH data = MfasCapture(c.count, c.firstMfas);
        // Clearing flag 0 makes row 1, which carries the MFAS, not valid. The frame must then be
        // passed over even though its MFAS byte still holds the wanted multiple.
        if (c.invalidRow1 >= 0)
            data.Frames[static_cast<std::size_t>(c.invalidRow1)][0] = 0;
        EXPECT_EQ(MultiframeOffset(data, c.n), c.offset);
    }
    // MFAS 250 lies in the upper half of the 256-frame multiframe and 100 in the lower half, which
    // decides the side that the first 128-frame block belongs to.
    EXPECT_EQ(FtflFirstSide(MfasCapture(512, 250)), 1); // backward first
    EXPECT_EQ(FtflFirstSide(MfasCapture(512, 100)), 0);
}

// The text depends on the low three bits alone: 0xF5 ends in 101 and reads as LCK whatever its
// upper five bits hold. TCM and PM differ for the values 0, 1 and 2 and share the maintenance
// signals 5, 6 and 7.
TEST(OhCaptureRules, StatTextsOfTheThirdByte)
{
    struct Case {
        std::uint8_t byte;
        const char *tcm, *pm;
    };
    const Case cases[] = {
        {0x01, "In use without IAE", "Normal path signal"},
        {0x00, "No source TC", "Reserved"},
        {0x02, "In use with IAE", "Reserved"},
        {0xF5, "Maintenance signal: ODUk-LCK", "Maintenance signal: ODUk-LCK"},
        {0x06, "Maintenance signal: ODUk-OCI", "Maintenance signal: ODUk-OCI"},
        {0xFF, "Maintenance signal: ODUk-AIS", "Maintenance signal: ODUk-AIS"},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(OhStatText(olTCM, c.byte), c.tcm) << int(c.byte);
        EXPECT_STREQ(OhStatText(olPM, c.byte), c.pm) << int(c.byte);
    }
}

TEST(OhCaptureRules, FrameColumnsAndPositions)
{
    struct Case {
        int column, clamped;
    };
    // A row has 4080 bytes and the page shows 16 of them, so the last start column is 4080 - 16 =
    // 4064. Column 4079 exists, but a window starting there would run past the row, so it is
    // pulled back too.
    for (const Case &c : {Case{-1, 0}, Case{0, 0}, Case{4064, 4064}, Case{4065, 4064}, Case{4079, 4064}})
        EXPECT_EQ(ClampFrameColumn(c.column), c.clamped) << c.column;
    struct Entry {
        int entry, column;
    };
    // Entries count from 1 across the four rows, up to 4 * 4080 = 16320. Entry 8200 is byte 8199,
    // and less the two rows before it (8160) that leaves column 39. Entry 4081 is already column 0
    // of row 2.
    for (const Entry &e :
         {Entry{1, 0}, Entry{4080, 4064}, Entry{4081, 0}, Entry{8200, 39}, Entry{16320, 4064}})
        EXPECT_EQ(FrameColumnOfEntry(e.entry), e.column) << e.entry;
    // The row of the old position stays.
    EXPECT_EQ(FramePositionAfterMove(8200, 40), 8201);
    // Position 16320 is in the fourth row, whose first byte is 12240. Moving to column 4064 gives
    // 12240 + 4064 + 1 = 16305. The result can be lower than the old position, because the new
    // column is taken as the start of the window.
    EXPECT_EQ(FramePositionAfterMove(16320, 4064), 16305);
    EXPECT_EQ(FramePositionAfterMove(1, 4064), 4065);
}

// The filled cells of a grid from (firstCol, firstRow) on.
int FilledCells(const framework::TResultGrid *grid, int firstCol, int firstRow)
{
    // The start column and row let callers skip the headings. A cell showing "-" for a frame that
    // isn't valid counts as filled, because only an empty text marks a place without a captured
    // frame.
    int n = 0;
    for (int r = firstRow; r < grid->RowCount(); ++r)
        for (int c = firstCol; c < grid->ColCount(); ++c)
            n += grid->Cells(c, r).isEmpty() ? 0 : 1;
    return n;
}

// The upper limit depends on the OTU3 flag for trigger 3 alone: 79 without it and 31 with it.
// Trigger 2 takes the full byte in both cases.
TEST(CaptureSettingRules, FrameTriggerValueRanges)
{
    struct Case {
        int trigger;
        bool otu3;
        bool shown;
        std::int64_t max;
    };
    const Case cases[] = {
        {2, false, true, 255}, {2, true, true, 255}, {3, false, true, 79},
        {3, true, true, 31},   {0, false, false, 0}, {7, false, false, 0},
    };
    for (const Case &c : cases) {
        // These start values differ from the expected limits, so a range that was never written
        // would show up. Where no value is shown, only the return value is checked, and the limits
        // are left open.
        std::int64_t lo = -1;
        std::int64_t hi = 0;
        EXPECT_EQ(FrameTriggerValueRange(c.trigger, c.otu3, lo, hi), c.shown) << c.trigger;
        if (c.shown) {
            EXPECT_EQ(lo, 0);
            EXPECT_EQ(hi, c.max) << c.trigger << "/" << c.otu3;
        }
    }
}

// Qt widgets can be built only once a QApplication exists, so SetUp makes sure of one before a
// test creates its pop-up. The pop-ups are then filled directly through their public fields,
// without a channel window or a module.
class OhCapturePopups : public ::testing::Test
{
  protected:
    void SetUp() override { ui_test::EnsureQtApplication(); }
};

// The left grid takes frames 1 to 256 and the right one the rest, 16 frames to a row, with row 0
// and column 0 as headings. With 300 frames that makes 256 and 44 filled cells. The MFAS counts
// from 0, so a cell's text also tells which frame landed in it.
TEST_F(OhCapturePopups, TheBytePopupFillsOnlyTheCapturedFrames)
{
    const TCaptureDataOH data = MfasCapture(300, 0);
    TForm_OhCaptureByte dlg(static_cast<QWidget *>(nullptr));
    dlg.DataSize = data.Count;
    // The trigger position counts from 0. Index 257 is the second frame of the right grid, so
    // column 2 of row 1 is yellow.
    dlg.TriggerPosition = 257;
    OhCaptureColumn(data, kMfasRow, kMfasCol, dlg.Data, dlg.DataValid);
    // The flag is cleared after OhCaptureColumn, which is handed the same array. Index 5 belongs
    // to cell (6, 1), which must then show "-" instead of 05.
    dlg.DataValid[5] = false;
    dlg.ShowSettings();
    EXPECT_EQ(FilledCells(dlg.GridLeft, 1, 1), 256);
    EXPECT_EQ(FilledCells(dlg.GridRight, 1, 1), 44);
    EXPECT_EQ(dlg.GridLeft->Cells(1, 1).toStdString(), "00");
    EXPECT_EQ(dlg.GridLeft->Cells(6, 1).toStdString(), "-");
    EXPECT_EQ(dlg.GridLeft->Cells(16, 16).toStdString(), "FF");
    // Row 3, column 12 of the right grid is index 256 + 2 * 16 + 11 = 299, and 299 modulo 256 is
    // 43, or 2B. The next cell lies behind the last frame and stays empty.
    EXPECT_EQ(dlg.GridRight->Cells(12, 3).toStdString(), "2B"); // frame 300
    EXPECT_EQ(dlg.GridRight->Cells(13, 3).toStdString(), "");
    EXPECT_EQ(dlg.GridRight->Cells(0, 1).toStdString(), "257");
    // Row headings give the number of the row's first frame: 256 + 15 * 16 + 1 = 497, even where
    // the row holds no frames.
    EXPECT_EQ(dlg.GridRight->Cells(0, 16).toStdString(), "497");
    EXPECT_EQ(dlg.GridRight->Cell(2, 1)->background().color(), QColor(Qt::yellow));
    EXPECT_NE(dlg.GridRight->Cell(3, 1)->background().color(), QColor(Qt::yellow));
}

// The grid has 24 rows, two of them headings, so 22 frames are visible at once. 23 frames leave
// one scroll step, just enough to see whether the rows, their numbers and the trigger mark move
// together.
TEST_F(OhCapturePopups, TheThirdBytePopupScrollsAndTheTriggerRowFollows)
{
    struct Case {
        TOhLabelKind kind;
        std::vector<std::string> titles, names, row; // the first data row: byte 0x01 ... 0xA9
    };
    const Case cases[] = {
        {olTCM,
         {"Bit", "1-4", "5", "6-8", ""},
         {"Name", "BEI/BIAE", "BDI", "STAT", ""},
         {"1", "1010", "1", "001", "In use without IAE"}},
        {olPM,
         {"Bit", "1-4", "5", "6-8", ""},
         {"Name", "BEI/BIAE", "BDI", "STAT", ""},
         {"1", "1010", "1", "001", "Normal path signal"}},
        {olSM,
         {"Bit", "1-4", "5", "6", "7-8"},
         {"Name", "BEI/BIAE", "BDI", "IAE", "RES"},
         {"1", "1010", "1", "0", "01"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.titles[4]);
        TForm_DialogOhCapture3rdByte dlg(static_cast<QWidget *>(nullptr));
        dlg.Kind = c.kind;
        dlg.DataSize = 23;
        dlg.TriggerPosition = 1;
        // Index 2 is not valid. It is frame 3, which lands in grid row 4 behind the two heading
        // rows and must show "-" in every column but its number.
        for (int f = 0; f < 23; ++f)
            dlg.DataValid[static_cast<std::size_t>(f)] = f != 2;
        // 0xA9 is 1010 1 001. TCM and PM show the last three bits as one STAT value with its text,
        // while SM splits them into IAE 0 and RES 01.
        dlg.Data[0] = 0xA9;
        dlg.ShowSettings();
        framework::TResultGrid *g = dlg.GridOhCapture;
        ASSERT_EQ(g->RowCount(), 24);
        for (int col = 0; col < 5; ++col) {
            EXPECT_EQ(g->Cells(col, 0).toStdString(), c.titles[static_cast<std::size_t>(col)]);
            EXPECT_EQ(g->Cells(col, 1).toStdString(), c.names[static_cast<std::size_t>(col)]);
            EXPECT_EQ(g->Cells(col, 2).toStdString(), c.row[static_cast<std::size_t>(col)]);
            EXPECT_EQ(g->Cells(col, 4).toStdString(), col == 0 ? "3" : "-"); // frame 3 not valid
        }
        EXPECT_FALSE(dlg.ScrollBar1->isHidden());
        EXPECT_EQ(dlg.ScrollBar1->maximum(), 1);
        EXPECT_EQ(g->Cell(1, 3)->background().color(), QColor(Qt::yellow)); // frame 2
        // One step down puts frame 2, the trigger, in the first data row. Row 3 held the yellow
        // mark before and must lose it, since the same cells are used again for other frames.
        dlg.ScrollBar1->setValue(1);
        EXPECT_EQ(g->Cells(0, 2).toStdString(), "2");
        EXPECT_EQ(g->Cell(1, 2)->background().color(), QColor(Qt::yellow));
        EXPECT_NE(g->Cell(1, 3)->background().color(), QColor(Qt::yellow));
        EXPECT_EQ(g->Cells(0, 23).toStdString(), "23");
    }
    // 22 frames fit: no scroll bar.
    TForm_DialogOhCapture3rdByte fits(static_cast<QWidget *>(nullptr));
    fits.DataSize = 22;
    fits.ShowSettings();
    EXPECT_TRUE(fits.ScrollBar1->isHidden());
}

// This pop-up has no heading rows, so its 24 grid rows hold 24 frames and 30 frames leave 6 scroll
// steps. Column 0 is the frame number, and the bytes of the field follow from column 1.
TEST_F(OhCapturePopups, TheFieldPopupShowsOneColumnPerByte)
{
    const TCaptureDataOH data = MfasCapture(30, 0);
    TForm_OhCaptureByteMulti dlg(static_cast<QWidget *>(nullptr));
    dlg.DataSize = 30;
    dlg.Columns = 3;
    for (int k = 0; k < 3; ++k) {
        // OhCaptureColumn delivers one byte position over all frames, while the pop-up keeps its
        // data by frame first and byte second. The buffer is there to turn one layout into the
        // other. DataValid is passed again for each byte, which does no harm here because the
        // three bytes share a row and so its valid flags.
        std::array<std::uint8_t, kOhCaptureFrames> bytes{};
        OhCaptureColumn(data, kMfasRow, 6 + k, bytes, dlg.DataValid);
        for (int f = 0; f < kOhCaptureFrames; ++f)
            dlg.Data[static_cast<std::size_t>(f)][static_cast<std::size_t>(k)] =
                bytes[static_cast<std::size_t>(f)];
    }
    dlg.ShowSettings();
    framework::TResultGrid *g = dlg.GridOhCapture;
    ASSERT_EQ(g->ColCount(), 4);
    ASSERT_EQ(g->RowCount(), 24);
    EXPECT_EQ(g->ColWidth(1), 40);
    EXPECT_EQ(g->Cells(0, 0).toStdString(), "1");
    // The three bytes start at column 6, so k = 1 is the MFAS and appears in grid column 2. Grid
    // row 5 is frame 6, whose MFAS is 5.
    EXPECT_EQ(g->Cells(2, 5).toStdString(), "05"); // MFAS of frame 6
    EXPECT_EQ(dlg.ScrollBar1->maximum(), 6);
    // At the last step the bottom row is frame 30, whose MFAS is 29, or 1D.
    dlg.ScrollBar1->setValue(6);
    EXPECT_EQ(g->Cells(0, 23).toStdString(), "30");
    EXPECT_EQ(g->Cells(2, 23).toStdString(), "1D");
}

// The block's start frame may be negative, when the multiframe began before the capture, or so
// late that the block runs past the last frame. Places before the start stay blank to keep the
// columns aligned; places after the end are left out altogether.
TEST_F(OhCapturePopups, TrailTraceBlocksFollowTheMultiframe)
{
    std::array<std::uint8_t, kOhCaptureFrames> data{};
    std::array<bool, kOhCaptureFrames> valid{};
    for (int f = 0; f < kOhCaptureFrames; ++f) {
        // The letters repeat after 26 frames, so the expected text of any frame follows from its
        // number: frame 54 is 54 - 52 = 2, a C.
        data[static_cast<std::size_t>(f)] = static_cast<std::uint8_t>('A' + f % 26);
        valid[static_cast<std::size_t>(f)] = true;
    }
    valid[2] = false;
    using Rows = std::array<std::string, 8>;
    // A block before the capture's start: blanks for the frames before it.
    const Rows early = TtiBlockRows(data, valid, 512, -2, false);
    // Eight bytes make a row. The block starts at -2, so two blanks of three characters come
    // first, then frames 0 and 1, and "--" for frame 2, which is not valid.
    EXPECT_EQ(early[0], "      41 42 -- 44 45 46");
    EXPECT_EQ(early[7], "43 44 45 46 47 48 49 4A");
    const Rows earlyAscii = TtiBlockRows(data, valid, 512, -2, true);
    // As text, byte 0 stands alone as a number, bytes 1 to 3 follow as IS and bytes 4 to 15 as NS.
    // With start -2, byte 0 and the first IS character have no frame and become blanks. NS begins
    // at frame 2, which is not valid and shows as a dot.
    EXPECT_EQ(earlyAscii[0], "[0]=  IS=\" AB\"");
    EXPECT_EQ(earlyAscii[1], "NS=\".DEFGHIJKLMN\"");
    // Row 4 begins at byte 32 of the block, which is frame 30 with start -2. 30 modulo 26 is 4, an
    // E.
    EXPECT_EQ(earlyAscii[4], "EFGHIJKL");
    // The last block of 512 frames with offset 1 holds one frame: nothing after it is read.
    const Rows last = TtiBlockRows(data, valid, 512, 8 * 64 - 1, false);
    // Block 8 starts at 8 * 64 - 1 = 511, the last frame. 511 modulo 26 is 17, so the byte is R,
    // or 0x52.
    EXPECT_EQ(last[0], "52");
    for (int r = 1; r < 8; ++r)
        EXPECT_EQ(last[static_cast<std::size_t>(r)], "") << r;
    const Rows lastAscii = TtiBlockRows(data, valid, 512, 511, true);
    // Byte 0 is written in decimal here, so the 0x52 of the hex view appears as 82. IS keeps its
    // quotes although no frame is left for it.
    EXPECT_EQ(lastAscii[0], "[0]=82 IS=\"\"");
    EXPECT_EQ(lastAscii[1], "");
    // Nothing captured: every row empty.
    for (const std::string &row : TtiBlockRows(data, valid, 0, 0, true))
        EXPECT_EQ(row, "");
}

// Block k starts at frame 64 * k - 58. Blocks 0 and 8 are both cut, at the front and at the back,
// so 512 frames need nine blocks instead of eight.
TEST_F(OhCapturePopups, TheTrailTracePopupShowsItsBlocks)
{
    const TCaptureDataOH oh = MfasCapture(512, 250);
    TForm_OhCaptureTTI dlg(static_cast<QWidget *>(nullptr));
    dlg.DataSize = 512;
    dlg.TriggerPosition = 40;
    dlg.Offset = MultiframeOffset(oh, kTtiMultiframe);
    ASSERT_EQ(dlg.Offset, 58);
    OhCaptureColumn(oh, kMfasRow, kMfasCol, dlg.Data, dlg.DataValid);
    dlg.ShowSettings();
    EXPECT_FALSE(dlg.FGrid[2]->isHidden());
    // Block 0 would start at -58, but the address shown stops at 0, the first frame that exists.
    // Block 1 starts at 64 - 58 = 6 and block 8 at 512 - 58 = 454.
    EXPECT_EQ(dlg.FGrid[0]->Cells(2, 0).toStdString(), "0"); // block 0 starts at -58
    EXPECT_EQ(dlg.FGrid[0]->Cells(3, 0).toStdString(), "6");
    EXPECT_EQ(dlg.FGrid[2]->Cells(2, 0).toStdString(), "454");
    EXPECT_EQ(dlg.FGrid[0]->Cells(3, 1).toStdString(), "00 01 02 03 04 05 06 07");
    // The trigger, index 40, falls into block 1, which covers frames 6 to 69.
    EXPECT_EQ(dlg.FGrid[0]->Cell(3, 1)->background().color(), QColor(Qt::yellow)); // frame 40 in block 1
    EXPECT_EQ(dlg.LblCurrent->text().toStdString(), "ASCII");
    dlg.SelectBlock(1);
    EXPECT_EQ(dlg.CurrentBlock(), 1);
    // The bytes 1, 2 and 3 have no printable character, so each becomes a dot, while byte 0 is
    // written as a number.
    EXPECT_EQ(dlg.GridCurrent->Cells(2, 1).toStdString(), "[0]=0 IS=\"...\"");
    // The button switches the view of the selected block, and the label names the format now
    // shown. The block overview was in hex from the start.
    dlg.BtnAscii->Click();
    EXPECT_EQ(dlg.LblCurrent->text().toStdString(), "HEX");
    EXPECT_EQ(dlg.GridCurrent->Cells(2, 1).toStdString(), "00 01 02 03 04 05 06 07");
    // Offset 0: no ninth block.
    TForm_OhCaptureTTI aligned(static_cast<QWidget *>(nullptr));
    // Offset keeps its initial value here, and without a shift eight blocks are enough. The ninth
    // grid is hidden, so selecting block 8 is refused and the selection stays at 0.
    aligned.DataSize = 40;
    aligned.ShowSettings();
    EXPECT_TRUE(aligned.FGrid[2]->isHidden());
    aligned.SelectBlock(8);
    EXPECT_EQ(aligned.CurrentBlock(), 0);
    EXPECT_EQ(aligned.FGrid[0]->Cells(3, 1).toStdString(), ""); // block 1 beyond 40 frames
}

// A fault message takes 128 frames. Row 0 shows the fault code with its meaning, row 1 the next
// nine bytes, and row 13 the last eight. Two blocks are shown side by side, so paging starts to
// matter with the third.
TEST_F(OhCapturePopups, FaultMessagesPageByBlocks)
{
    std::array<std::uint8_t, kOhCaptureFrames> data{};
    std::array<bool, kOhCaptureFrames> valid{};
    for (int f = 0; f < kOhCaptureFrames; ++f) {
        // The first byte of each 128-frame block is the fault code 0x02 and the others are
        // letters, so a block read from a wrong start would give a different row 0.
        data[static_cast<std::size_t>(f)] = static_cast<std::uint8_t>(f % 128 == 0 ? 0x02 : 'a' + f % 26);
        valid[static_cast<std::size_t>(f)] = true;
    }
    using Rows = std::array<std::string, 14>;
    const Rows hex = FtflBlockRows(data, valid, 512, 0, false);
    EXPECT_EQ(hex[0], "02 Signal Degrade");
    EXPECT_EQ(hex[1], "62 63 64 65 66 67 68 69 6A");
    EXPECT_EQ(hex[13], "71 72 73 74 75 76 77 78"); // frames 120..127
    const Rows ascii = FtflBlockRows(data, valid, 512, 0, true);
    // Bytes 1 to 3 are the country code and bytes 4 to 9 the NSC. The letters follow the frame
    // number, so frame 1 is b.
    EXPECT_EQ(ascii[1], "CC=\"bcd\" NSC=\"efghij\"");
    // The last page of 512 frames with offset 1 ends at frame 511.
    const Rows last = FtflBlockRows(data, valid, 512, 4 * 128 - 1, false);
    // Frame 511 is the block's only frame. 511 modulo 26 is 17, which makes it an r, 0x72, and
    // this code has no meaning of its own in the list.
    EXPECT_EQ(last[0], "72 Reserved"); // frame 511
    EXPECT_EQ(last[1], "");
    EXPECT_EQ(last[13], "");
    struct Case {
        int count, offset, blocks;
        bool forward;
    };
    // The number of blocks is count plus offset, divided by 128 and rounded up: 200 + 100 = 300
    // gives 3. One frame more than 256 is enough for a third block, while an empty capture has
    // none.
    for (const Case &c :
         {Case{256, 0, 2, false}, Case{257, 0, 3, true}, Case{200, 100, 3, true}, Case{0, 0, 0, false}}) {
        SCOPED_TRACE(c.count);
        TForm_OhCaptureFTFL dlg(static_cast<QWidget *>(nullptr));
        dlg.DataSize = c.count;
        dlg.Offset = c.offset;
        dlg.FirstSide = 1;
        dlg.ShowSettings();
        EXPECT_EQ(dlg.BlockCount(), c.blocks);
        EXPECT_EQ(dlg.BtnNext->isEnabled(), c.forward);
        // With three blocks one step forward is possible, from blocks 0 and 1 to blocks 1 and 2,
        // and a second is refused. With two blocks or none, neither direction moves.
        EXPECT_EQ(dlg.MoveBlock(1), c.forward);
        EXPECT_FALSE(dlg.MoveBlock(c.forward ? 1 : -1));
        // FirstSide 1 puts Backward on the left. The sides alternate from block to block, so the
        // headings swap after a step of one. They stay as they are when the step was refused.
        EXPECT_EQ(dlg.GridFtfl->Cells(2, 0).toStdString(), c.forward ? "Forward" : "Backward");
        EXPECT_EQ(dlg.GridFtfl->Cells(3, 0).toStdString(), c.forward ? "Backward" : "Forward");
    }
}

// With offset 1 the 512 frames need (512 + 1) / 128 rounded up, or 5 blocks, and block k starts at
// frame 128 * k - 1. A label is hidden when its byte has no captured frame, which happens at the
// front of block 0 and behind frame 511.
TEST_F(OhCapturePopups, FaultMessageAddressesNameTheFramesOfTheFirstTwoBlocks)
{
    TForm_OhCaptureFTFL dlg(static_cast<QWidget *>(nullptr));
    dlg.DataSize = 512;
    dlg.Offset = 1;
    dlg.ShowSettings();
    ASSERT_EQ(dlg.BlockCount(), 5);
    // Text per label, "-" for a hidden one: bytes 0, 1, 10, 127.
    const auto texts = [](const std::array<QLabel *, 4> &labels) {
        // isHidden is asked because the dialog is never shown here. isVisible would be false for
        // every label, whether the pop-up had hidden it or not.
        std::vector<std::string> t;
        for (const QLabel *l : labels)
            t.push_back(l->isHidden() ? "-" : l->text().toStdString());
        return t;
    };
    using V = std::vector<std::string>;
    // Block 0 starts at -1, so byte 0 has no frame, and bytes 1, 10 and 127 are frames 0, 9 and
    // 126.
    EXPECT_EQ(texts(dlg.LblAddrLeft), (V{"-", "0", "9", "126"})); // block 0 starts before frame 0
    EXPECT_EQ(texts(dlg.LblAddrRight), (V{"127", "128", "137", "254"}));
    // The last page: the second block column holds frame 511 alone.
    while (dlg.MoveBlock(1)) {
    }
    // Two of the five blocks are visible, so paging ends with block 3 on the left. It starts at 3
    // * 128 - 1 = 383, and block 4 on the right at 511.
    EXPECT_EQ(dlg.CurrentBlock(), 3);
    EXPECT_EQ(texts(dlg.LblAddrLeft), (V{"383", "384", "393", "510"}));
    EXPECT_EQ(texts(dlg.LblAddrRight), (V{"511", "-", "-", "-"}));
    // Nothing captured: all hidden.
    dlg.DataSize = 0;
    // The pop-up has been paged to its end by now. Showing it again without data must hide the
    // addresses left from that page.
    dlg.ShowSettings();
    EXPECT_EQ(texts(dlg.LblAddrLeft), (V{"-", "-", "-", "-"}));
    EXPECT_EQ(texts(dlg.LblAddrRight), (V{"-", "-", "-", "-"}));
}

TEST_F(OhCapturePopups, ScreenshotOfTheTrailTracePopup)
{
    TCaptureDataOH oh = MfasCapture(512, 250);
    // Index 4 + 9 is row 1, column 10. The letter follows the place within the 64-frame
    // multiframe, not the frame number, so each block starts with an A where its MFAS is a
    // multiple of 64: frame 6 gives (250 + 6) % 64 = 0.
    for (int f = 0; f < 512; ++f)
        oh.Frames[static_cast<std::size_t>(f)][4 + 9] = static_cast<std::uint8_t>('A' + (250 + f) % 64 % 26);
    TForm_OhCaptureTTI dlg(static_cast<QWidget *>(nullptr));
    dlg.setWindowTitle(QStringLiteral("OH Capture - SM TTI"));
    dlg.DataSize = 512;
    dlg.TriggerPosition = 100;
    dlg.Offset = MultiframeOffset(oh, kTtiMultiframe);
    OhCaptureColumn(oh, 1, 10, dlg.Data, dlg.DataValid);
    dlg.ShowSettings();
    dlg.show();
    QApplication::processEvents();
    // The image is taken from the widget itself, after the pending events have run so that layout
    // and painting are done. It is saved to the current folder for a person to look at; the test
    // checks its size and colours.
    const QImage shot = dlg.grab().toImage();
    EXPECT_EQ(shot.size(), dlg.size());
    EXPECT_GE(shot.width(), 900);
    EXPECT_GE(shot.height(), 500);
    ASSERT_TRUE(
        shot.save(QString::fromStdString((fs::current_path() / "otn_capture_tti_popup.png").string())));
    // Every third pixel below the top 70 lines is sampled. More than four colours show that text
    // and marks were painted, without tying the test to fonts or exact pixels.
    std::set<QRgb> colours;
    for (int y = 70; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 4u);
    dlg.close();
}

// Runs the real channel window against the emulated module. The window isn't opened by SetUp,
// since the tests need different builds and some must write a capture script first. A test calls
// OpenBuild, then drives the sheet by clicks, by Feed or by a scripted capture, and calls Tick
// where the window's timer would have to fire.
class OtnCaptureSheet : public moduletest::TModuleWindowOf<TOtnApp>
{
  protected:
    OtnCaptureSheet() : TModuleWindowOf({.NumberFormat = true, .OpenWindow = false, .EmulatedModule = true})
    {
    }

    void SetUp() override
    {
        TModuleWindowOf::SetUp();
        folders.emplace();
        dir = folders->Dir;
    }
    void TearDown() override
    {
        // The base class is torn down first, while the test's own folders still exist. They are
        // released only after that.
        TModuleWindowOf::TearDown();
        folders.reset();
    }
    void OpenBuild(const moduletest::TBuild &build)
    {
        // The channel is told that its startup is finished right after opening, so the tests begin
        // with a channel past that stage.
        Open(build);
        Channel().OnStartupFinished();
    }
    OtnChannel &Channel() { return Form().Otn(); }
    TFrame_ResultCapture &Sheet()
    {
        // The cast to a reference throws when the sheet is of another class, which ends the test
        // at the cause and not at a later member access.
        return dynamic_cast<TFrame_ResultCapture &>(*Form().SheetById(kSheetCapture));
    }
    // The timer's handler is called directly, so a test decides when the periodic update happens
    // and needs no waiting.
    void Tick() { Channel().UpdateTimerTimer(); }
    void ClearJournal() { Current->journal.clear(); }
    void Capture(const emulator::OtnCaptureScript &script) { SetCaptureScript(script); }
    // Started, and reported started by the module.
    void StartCapture(TCaptureDataType type) { ASSERT_TRUE(otnwindow::StartCapture(Form(), type, true)); }
    // The capture data handed to the sheet as the channel hands it.
    void Feed(const std::function<void(TCaptureDataArea &)> &fill)
    {
        // The data is changed in place and the form is notified afterwards. Whatever `fill` leaves
        // alone keeps its value from an earlier Feed, Valid included.
        TMeasDataOTN &data = Channel().OtnData();
        fill(data.CaptureData);
        Form().CaptureDataChanged(data);
    }
    static std::string Text(const QString &s) { return s.toStdString(); }
    static std::string Cell(const framework::TResultGrid *grid, int col, int row)
    {
        return grid->Cells(col, row).toStdString();
    }

    // Optional, so that the folders are made in SetUp after the base class and removed in
    // TearDown, not at the mercy of the fixture's construction order.
    std::optional<TOwnFolders> folders;
    fs::path dir;
};

TEST_F(OtnCaptureSheet, WithoutDataTheFrameControlsAreOff)
{
    OpenBuild(kQuillan);
    TFrame_ResultCapture &s = Sheet();
    EXPECT_FALSE(Form().SheetById(kSheetCapture)->HasTabLed());
    EXPECT_EQ(Text(s.BtnCaptureType->text()), "OH");
    EXPECT_EQ(s.Pages->currentIndex(), 0);
    // The casts give the list one element type, as the controls are of different classes.
    for (QWidget *w : {static_cast<QWidget *>(s.EditFrame), static_cast<QWidget *>(s.BtnFramePrev),
                       static_cast<QWidget *>(s.BtnFrameNext), static_cast<QWidget *>(s.BtnExport),
                       static_cast<QWidget *>(s.BtnJumpTrigger)})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(s.TxtFrameCount->isHidden());
    EXPECT_EQ(Text(s.TxtTriggerPosition->text()), "--");
    const framework::TResultGrid *grid = s.OhPage().GridOH;
    // An overhead row r has its values in grid row 2 * r. Not a single one may show a number, as
    // zeros would look like captured bytes.
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 16; ++c)
            ASSERT_EQ(Cell(grid, c, 2 * r), "--") << r << "/" << c;
    EXPECT_EQ(Cell(grid, 1, 0), "1");
    EXPECT_EQ(Cell(grid, 16, 0), "16");
    EXPECT_EQ(Text(s.GmpPage().TxtRecordCount->text()), "--");
    EXPECT_FALSE(s.GmpPage().btnBrivaneViewer->isEnabled());
    // One label button per overhead label of the high-order layer, all off without data.
    ASSERT_EQ(static_cast<int>(s.OhPage().OhButtons().size()), GetOhLabelCount(mlOtuH));
    for (const TResultPage_OH::TOhButton *b : s.OhPage().OhButtons())
        EXPECT_FALSE(b->isEnabled());
}

TEST_F(OtnCaptureSheet, ChoosingAnotherTypeStopsTheRunningCaptureWithItsOwnCode)
{
    OpenBuild(kQuillan);
    emulator::OtnCaptureScript script;
    script.oh.resize(4);
    // Without triggers the emulated capture stays running until it is stopped, which the test
    // needs in order to see the stop being sent.
    script.triggers = false;
    Capture(script);
    StartCapture(cdOH);
    // The emulator reports the running capture by its type, 0 for OH here, and -1 when none runs.
    ASSERT_EQ(OtnModule->source->captureRunning(), 0);
    ClearJournal();
    // The same type through the select window: nothing sent.
    Popups.select.push_back(0);
    Sheet().BtnCaptureType->Click();
    EXPECT_TRUE(Ops().empty());
    EXPECT_EQ(Popups.selectTitles.size(), 1u);
    // Frame: the stop carries the OH code, and the OH capture ends at the module.
    Popups.select.push_back(1);
    Sheet().BtnCaptureType->Click();
    // Exactly one operation goes out: 13, the stop of the OH capture. If the new type were taken
    // over before the stop was built, the module would get the code for Frame and the OH capture
    // would go on.
    EXPECT_EQ(Ops(), std::vector<std::uint32_t>{13});
    EXPECT_EQ(OtnModule->source->captureRunning(), -1);
    EXPECT_EQ(Params().GetIntValue(ID_CAPTURE_TYPE, -1), 1);
    EXPECT_EQ(Sheet().CaptureType(), cdFrame);
    EXPECT_EQ(Sheet().Pages->currentIndex(), 1);
    EXPECT_EQ(Text(Sheet().BtnCaptureType->text()), "Frame");
    // Cancelled: nothing changes.
    ClearJournal();
    Sheet().BtnCaptureType->Click();
    EXPECT_TRUE(Ops().empty());
    EXPECT_EQ(Sheet().CaptureType(), cdFrame);
}

// Nothing notifies the sheet when the parameter is set from outside. It compares at the timer
// tick, so until then it must go on showing the old type.
TEST_F(OtnCaptureSheet, ATypeSetElsewhereSwitchesThePageAtTheNextTick)
{
    OpenBuild(kDrabwell);
    ASSERT_EQ(Sheet().CaptureType(), cdOH);
    // As a remote command or a settings file sets it.
    Params().SetIntValue(ID_CAPTURE_TYPE, cdGMP);
    EXPECT_EQ(Sheet().CaptureType(), cdOH);
    Tick();
    EXPECT_EQ(Sheet().CaptureType(), cdGMP);
    EXPECT_EQ(Sheet().Pages->currentIndex(), 2);
    EXPECT_EQ(Text(Sheet().BtnCaptureType->text()), "GMP");
    // The frame number and the trigger position don't apply to the GMP page, so both groups
    // disappear with the switch.
    EXPECT_TRUE(Sheet().GroupFrame->isHidden());
    EXPECT_TRUE(Sheet().GroupTrigger->isHidden());
    EXPECT_EQ(Sheet().GetSubScreenNo(), 2);
}

TEST_F(OtnCaptureSheet, ManualTriggerOnlyWhileAManualCaptureRuns)
{
    OpenBuild(kQuillan);
    emulator::OtnCaptureScript script;
    // Both capture kinds get data, because the loop below runs an OH capture and a frame capture
    // from the same script.
    script.oh.resize(4);
    script.frames.resize(1);
    script.triggers = false;
    Capture(script);
    Tick();
    // A manual trigger is the chosen type here, but no capture runs yet, and that alone must keep
    // the button off.
    EXPECT_FALSE(Sheet().BtnManualTrigger->isEnabled());
    struct Case {
        TCaptureDataType type;
        std::uint32_t code;
    };
    for (const Case &c : {Case{cdOH, 14}, Case{cdFrame, 17}}) {
        SCOPED_TRACE(c.code);
        StartCapture(c.type);
        Tick();
        ASSERT_TRUE(Sheet().BtnManualTrigger->isEnabled());
        // rfind with position 0 finds the text only at the very start, so this is a prefix check.
        // More may follow the trigger's name while the capture runs.
        EXPECT_EQ(Text(Sheet().TxtSetTrigger->text()).rfind("Trigger: Manual", 0), 0u)
            << Text(Sheet().TxtSetTrigger->text());
        ClearJournal();
        Sheet().BtnManualTrigger->Click();
        EXPECT_EQ(Ops(), std::vector<std::uint32_t>{c.code});
        // The stop is sent and the state is then reported as not running, as the module would do
        // it. Both come before the tick, which reads the state to switch the button off, and the
        // next type can start only from here.
        ASSERT_TRUE(Channel().ExecuteFunction(mfCapture, framework::moStop, false, nullptr));
        Channel().MeasControl().ModifyState(mfCapture, false);
        Tick();
        EXPECT_FALSE(Sheet().BtnManualTrigger->isEnabled());
    }
}

// The bytes count on through the frames: frame 1 holds 00 to 3F, frame 2 holds 40 to 7F and frame
// 3 starts with 80. A cell's text therefore tells both the frame and the byte it came from.
TEST_F(OtnCaptureSheet, AnEmulatorTriggeredOhCaptureShowsItsFrames)
{
    OpenBuild(kDrabwell);
    emulator::OtnCaptureScript script;
    script.oh.resize(3);
    for (std::size_t f = 0; f < 3; ++f)
        for (std::size_t k = 0; k < 64; ++k)
            script.oh[f].bytes[k] = static_cast<std::uint8_t>(0x40 * f + k);
    // Just the first two rows of the second frame are valid. This is also the trigger frame, so
    // the jump further down leads to a page that is partly empty.
    script.oh[1].validRows = 2;
    script.ohTrigger = 1;
    Capture(script);
    StartCapture(cdOH);
    Tick();
    ASSERT_EQ(Channel().OtnData().CaptureData.Valid, TCaptureDataTypes{cdOH});
    TFrame_ResultCapture &s = Sheet();
    EXPECT_EQ(Text(s.TxtFrameCount->text()), "/ 3");
    EXPECT_FALSE(s.TxtFrameCount->isHidden());
    EXPECT_EQ(Text(s.EditFrame->text()), "1");
    // The script's trigger index 1 counts from 0, while the sheet counts frames from 1.
    EXPECT_EQ(Text(s.TxtTriggerPosition->text()), "2");
    EXPECT_TRUE(s.BtnJumpTrigger->isEnabled());
    EXPECT_TRUE(s.BtnExport->isEnabled());
    EXPECT_TRUE(s.Triggered(cdOH));
    EXPECT_EQ(s.TxtTriggerPosition->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(Text(s.TxtResultLayer->text()), "OTU4");
    EXPECT_EQ(Text(s.TxtResultTrigger->text()), "Trigger: Manual");
    const framework::TResultGrid *grid = s.OhPage().GridOH;
    EXPECT_EQ(Cell(grid, 1, 2), "00");
    EXPECT_EQ(Cell(grid, 16, 8), "3F");
    // Jump to the trigger: rows 3 and 4 are not valid in it.
    s.BtnJumpTrigger->Click();
    EXPECT_EQ(Text(s.EditFrame->text()), "2");
    EXPECT_EQ(Cell(grid, 1, 2), "40");
    // Row 2, column 16 is byte 31 of the frame: 0x40 + 0x1F = 0x5F. It is the last valid one, as
    // the cells of rows 3 and 4 must show "--".
    EXPECT_EQ(Cell(grid, 16, 4), "5F");
    EXPECT_EQ(Cell(grid, 1, 6), "--");
    EXPECT_EQ(Cell(grid, 16, 8), "--");
    // The arrows stop at both ends.
    s.BtnFrameNext->Click();
    // The second click already finds the last frame and must change nothing. The three clicks back
    // from frame 3 do the same at the front.
    s.BtnFrameNext->Click();
    EXPECT_EQ(Text(s.EditFrame->text()), "3");
    EXPECT_EQ(Cell(grid, 1, 2), "80");
    s.BtnFramePrev->Click();
    s.BtnFramePrev->Click();
    s.BtnFramePrev->Click();
    EXPECT_EQ(Text(s.EditFrame->text()), "1");
    for (const TResultPage_OH::TOhButton *b : s.OhPage().OhButtons())
        EXPECT_TRUE(b->isEnabled());
    // The frame number entry.
    Popups.keypad.push_back(3);
    // The Return key opens the keypad, whose answer was queued above. Its limits follow the
    // captured frames, 1 to 3, and it starts from the frame shown at that moment.
    QTest::keyClick(s.EditFrame, Qt::Key_Return);
    EXPECT_EQ(Text(s.EditFrame->text()), "3");
    ASSERT_FALSE(Popups.keypadShown.empty());
    EXPECT_EQ(Popups.keypadShown.back().title, "Frame");
    EXPECT_EQ(Popups.keypadShown.back().min, 1);
    EXPECT_EQ(Popups.keypadShown.back().max, 3);
    EXPECT_EQ(Popups.keypadShown.back().start, 1);
}

// Which pop-up a click opens depends on the label's kind and on the byte within the field. The
// positions are looked up in the label table and not written down, so the test follows the table
// when a label moves.
TEST_F(OtnCaptureSheet, OhCellsAndLabelsOpenTheirPopups)
{
    OpenBuild(kQuillan);
    Feed([](TCaptureDataArea &d) {
        d.Valid = TCaptureDataTypes{cdOH};
        d.OH = MfasCapture(300, 0);
        d.OH.Trigger = 3;
    });
    TResultPage_OH &page = Sheet().OhPage();
    const auto labelAt = [&](int row, int col) { return GetOhByte(mlOtuH, row, col); };
    // The first column whose byte has `index` in a field of `kind`.
    const auto find = [&](TOhLabelKind kind, int index, int &row, int &col) {
        // Index counts from 0 within the field. On success row and col keep the place found,
        // counted from 1 as in the grid; the scan goes row by row, so the first match is the
        // topmost.
        for (row = 1; row <= 4; ++row)
            for (col = 1; col <= 16; ++col)
                if (const TOhByteInfo *b = labelAt(row, col);
                    b != nullptr && b->Label != nullptr && b->Label->Kind == kind && b->Index == index)
                    return true;
        return false;
    };
    std::vector<std::string> shown;
    // The pop-ups are modal, so the click doesn't return while one is open. The closer must be
    // queued before the click: it then runs inside the pop-up's own event loop, notes kind and
    // title, and closes it. Each click needs a new one.
    const auto closeNext = [&] {
        QTimer::singleShot(0, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                const char *kind = dynamic_cast<TForm_OhCaptureFTFL *>(w)            ? "ftfl"
                                   : dynamic_cast<TForm_OhCaptureTTI *>(w)           ? "tti"
                                   : dynamic_cast<TForm_DialogOhCapture3rdByte *>(w) ? "third"
                                   : dynamic_cast<TForm_OhCaptureByteMulti *>(w)     ? "field"
                                   : dynamic_cast<TForm_OhCaptureByte *>(w)          ? "byte"
                                                                                     : "other";
                shown.push_back(std::string(kind) + "|" + w->windowTitle().toStdString());
                w->close();
            }
        });
    };
    int row = 0, col = 0;
    // Index 2 is the third byte of a TCM field, which has its own pop-up with BEI, BDI and STAT.
    // The next case takes index 1 of PM and gets the plain byte pop-up.
    ASSERT_TRUE(find(olTCM, 2, row, col));
    const std::string tcm = labelAt(row, col)->Label->Name;
    closeNext();
    // The value of overhead row `row` stands in grid row 2 * row.
    page.GridOHClickCell(col, 2 * row);
    ASSERT_TRUE(find(olPM, 1, row, col));
    const std::string pm = labelAt(row, col)->Label->Name;
    closeNext();
    page.GridOHClickCell(col, 2 * row);
    // The MFAS byte, a field of one byte.
    const std::string mfas = labelAt(kMfasRow, kMfasCol)->Label->Name;
    closeNext();
    page.GridOHClickCell(kMfasCol, 2 * kMfasRow);
    ASSERT_TRUE(find(olSM, 0, row, col));
    const std::string sm = labelAt(row, col)->Label->Name;
    closeNext();
    page.GridOHClickCell(col, 2 * row);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[3], "tti|OH Capture - " + sm + " TTI");
    ASSERT_TRUE(find(olFTFL, 0, row, col));
    const std::string ftfl = labelAt(row, col)->Label->Name;
    closeNext();
    page.GridOHClickCell(col, 2 * row);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[4], "ftfl|OH Capture - " + ftfl);
    // The last two entries are checked, so they are dropped. The three before them remain, and the
    // label button's pop-up will again be entry 3.
    shown.resize(3);
    // Titles count the bytes of a field from 1, so index 2 becomes [3]. A field of one byte, like
    // the MFAS, has no number in its title.
    EXPECT_EQ(shown[0], "third|OH Capture - " + tcm + "[3]");
    EXPECT_EQ(shown[1], "byte|OH Capture - " + pm + "[2]");
    EXPECT_EQ(shown[2], "byte|OH Capture - " + mfas);
    // A label button of a field wider than a byte opens the field's pop-up.
    const TResultPage_OH::TOhButton *wide = nullptr;
    // The last match is taken, as any wide field will do. FTFL is left out because it opens a
    // pop-up of its own kind.
    for (const TResultPage_OH::TOhButton *b : page.OhButtons())
        if (b->LabelInfo->Width > 1 && b->LabelInfo->Kind != olFTFL)
            wide = b;
    ASSERT_NE(wide, nullptr);
    closeNext();
    // The page hands out pointers to const buttons, while Click changes the button.
    const_cast<TResultPage_OH::TOhButton *>(wide)->Click();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[3], "field|OH Capture - " + wide->LabelInfo->Name);
}

TEST_F(OtnCaptureSheet, TheFramePageWalksItsColumnsWithinTheRow)
{
    OpenBuild(kQuillan);
    Feed([](TCaptureDataArea &d) {
        d.Valid = TCaptureDataTypes{cdFrame};
        d.Frame.Count = 1;
        d.Frame.Trigger = 0;
        d.Frame.Frames.resize(1);
        // The first row is complete and the second has 8 valid bytes, so the end of the valid data
        // falls into the middle of a grid row.
        d.Frame.Frames[0].ValidCount = 4080 + 8;
        for (int i = 0; i < kFrameCaptureBytes; ++i)
            d.Frame.Frames[0].Bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    });
    TResultPage_Frame &page = Sheet().FramePage();
    const framework::TResultGrid *grid = page.GridFrame;
    EXPECT_EQ(Cell(grid, 1, 1), "1");
    EXPECT_EQ(Cell(grid, 1, 2), "00");
    EXPECT_EQ(Cell(grid, 16, 2), "0F");
    EXPECT_EQ(Cell(grid, 1, 3), "4081");
    // Positions and values take turns in the grid: row r has its positions in 2 * r - 1 and its
    // values in 2 * r. Byte 4087 is 15 * 256 + 247, so it shows F7.
    EXPECT_EQ(Cell(grid, 8, 4), "F7"); // position 4088 (byte 4087), the last valid one
    EXPECT_EQ(Cell(grid, 9, 4), "--"); // 4089
    EXPECT_EQ(Cell(grid, 1, 8), "--"); // row 4
    // The page already stands at column 0, and the step back must leave it there. The step forward
    // at 4064 is the same check at the other end.
    page.BtnPositionPrev->Click();
    EXPECT_EQ(page.CurrentColumn(), 0);
    page.BtnPositionLast->Click();
    EXPECT_EQ(page.CurrentColumn(), 4064);
    EXPECT_EQ(Cell(grid, 16, 1), "4080");
    page.BtnPositionNext->Click();
    EXPECT_EQ(page.CurrentColumn(), 4064);
    page.BtnPositionFirst->Click();
    EXPECT_EQ(page.CurrentColumn(), 0);
    // An entry in row 4 at its end shows the row's last 16 bytes.
    Popups.keypad.push_back(16320);
    QTest::keyClick(page.EditFramePosition, Qt::Key_Return);
    EXPECT_EQ(page.CurrentColumn(), 4064);
    EXPECT_EQ(Cell(grid, 1, 7), "16305");
    EXPECT_EQ(Cell(grid, 16, 7), "16320");
    EXPECT_EQ(Popups.keypadShown.back().title, "Position");
    EXPECT_EQ(Popups.keypadShown.back().max, 16320);
    // An entry in row 3 keeps row 3 when the arrows move the column.
    Popups.keypad.push_back(8200);
    QTest::keyClick(page.EditFramePosition, Qt::Key_Enter);
    // 8200 is column 39 of row 3. After the step to column 40 the edit reads 8160 + 40 + 1 = 8201,
    // while falling back to row 1 would give 41.
    EXPECT_EQ(page.CurrentColumn(), 39);
    EXPECT_EQ(Text(page.EditFramePosition->text()), "8200");
    page.BtnPositionNext->Click();
    EXPECT_EQ(page.CurrentColumn(), 40);
    EXPECT_EQ(Text(page.EditFramePosition->text()), "8201");
}

TEST_F(OtnCaptureSheet, TheGmpPageCountsItsRecords)
{
    OpenBuild(kQuillan);
    Feed([](TCaptureDataArea &d) {
        d.Valid = TCaptureDataTypes{cdGMP};
        // Four digits, so the thousands separator becomes visible.
        d.Gmp.Count = 1234;
        d.Gmp.Frames.resize(1234);
    });
    EXPECT_EQ(Text(Sheet().GmpPage().TxtRecordCount->text()), "1,234");
    EXPECT_TRUE(Sheet().GmpPage().btnBrivaneViewer->isEnabled());
    // Valid isn't touched and still names GMP from the first Feed. An empty but valid capture
    // shows "0", unlike the "--" shown when there is no capture data.
    Feed([](TCaptureDataArea &d) {
        d.Gmp.Count = 0;
        d.Gmp.Frames.clear();
    });
    EXPECT_EQ(Text(Sheet().GmpPage().TxtRecordCount->text()), "0");
    EXPECT_FALSE(Sheet().GmpPage().btnBrivaneViewer->isEnabled());
}

TEST_F(OtnCaptureSheet, AFailingExportShowsTheFileAndTheMessage)
{
    OpenBuild(kQuillan);
    Feed([](TCaptureDataArea &d) {
        d.Valid = TCaptureDataTypes{cdOH};
        d.OH = MfasCapture(2, 0);
    });
    // A file where the capture folder belongs.
    const fs::path folder = dir / "Documents" / "Velmora" / "Orvelin" / "UserData";
    fs::create_directories(folder);
    // A regular file with the folder's name keeps the folder from being created, which makes the
    // export fail on any machine without changing access rights.
    std::ofstream(folder / "Capture Data") << "x";
    Sheet().BtnExport->Click();
    ASSERT_EQ(Popups.boxes.size(), 1u);
    const std::string box = Popups.boxes[0];
    // The message begins with the bare file name, as the prefix check and the search for a path
    // separator below show, and the reason follows behind it.
    EXPECT_EQ(box.rfind("OhCapture_", 0), 0u) << box;
    const std::size_t colon = box.find(".csv: ");
    ASSERT_NE(colon, std::string::npos) << box;
    EXPECT_EQ(box.substr(0, colon).find_first_of("\\/"), std::string::npos) << box; // no folder
    // The offset 6 skips ".csv: ", and 19 is the length of the expected beginning. The rest of the
    // message is left open.
    EXPECT_EQ(box.substr(colon + 6, 19), "Cannot create file ") << box;
    EXPECT_TRUE(fs::is_regular_file(folder / "Capture Data"));
    // A folder there: the export is written.
    fs::remove(folder / "Capture Data");
    // The path is now a real folder. The second export must add one file and leave the number of
    // message boxes at one.
    fs::create_directories(folder / "Capture Data");
    Sheet().BtnExport->Click();
    EXPECT_EQ(Popups.boxes.size(), 1u);
    int files = 0;
    for (const auto &e : fs::directory_iterator(folder / "Capture Data"))
        files += e.path().extension() == ".csv" ? 1 : 0;
    EXPECT_EQ(files, 1);
}

// The enabled state of each item of a list parameter.
std::vector<bool> EnabledItems(const framework::TParamMgr &params, std::uint16_t id)
{
    // An unknown id or a parameter of another type leaves the pointer null and the result empty,
    // so a comparison fails instead of the test crashing.
    const auto *list = dynamic_cast<const framework::TListParameter *>(params.FindFromID(id));
    std::vector<bool> on;
    for (int i = 0; list != nullptr && i < list->ListCount(); ++i)
        on.push_back(list->ItemEnabled(i));
    return on;
}

// Which triggers can be chosen depends on the layer: 0 is offered on both, 1 to 32 on the
// high-order layer and the values above 32 on the low-order one. When a change of layer disables
// the chosen trigger, the dialog must move on to an enabled one.
TEST_F(OtnCaptureSheet, OhSettingsDisableTheTriggersTheLayerCannotCapture)
{
    OpenBuild(kDrabwell);
    auto &trigger = dynamic_cast<framework::TListParameter &>(*Params().FindFromID(ID_OH_CAPTURE_TRIGGER));
    trigger.SelectValue(5); // SM-BIP8, a high-order trigger
    ClearJournal();
    // The checks run while the dialog opened by the setup button is up, so they see it before its
    // result is stored.
    WithModal<TForm_CaptureSetting_OH>(*Sheet().BtnSetup, [&](TForm_CaptureSetting_OH &d) {
        EXPECT_EQ(Text(d.windowTitle()), "OH Capture Settings");
        EXPECT_EQ(d.ButtonID(), SETID_CAPTURE);
        ASSERT_FALSE(d.BtnLayer()->isHidden());
        EXPECT_TRUE(d.TxtLayer()->isHidden());
        EXPECT_EQ(Text(d.BtnLayer()->text()), "OTU4");
        EXPECT_EQ(Text(d.BtnTriggerType()->text()), "SM-BIP8");
        // Layer 0: Manual and 1..32 on, the low-order triggers off.
        for (int i = 0; i < trigger.ListCount(); ++i)
            EXPECT_EQ(trigger.ItemEnabled(i), trigger.ItemValue(i) <= 32) << trigger.ListItem(i);
        // The low-order layer: SM-BIP8 goes off, the next enabled item is taken.
        Popups.select.push_back(1);
        // The click uses the answer queued above and takes the second layer. Trigger 5 is no
        // longer enabled there, nor are the values up to 32, so the search forward ends at 33.
        d.BtnLayer()->Click();
        EXPECT_EQ(Text(d.BtnLayer()->text()), "ODU0");
        for (int i = 0; i < trigger.ListCount(); ++i) {
            const int v = trigger.ItemValue(i);
            EXPECT_EQ(trigger.ItemEnabled(i), v == 0 || v > 32) << trigger.ListItem(i);
        }
        // CurrentValue is an index into the list, not the trigger's code. ItemValue turns it into
        // the code.
        EXPECT_EQ(trigger.ItemValue(d.TriggerLink()->CurrentValue()), 33);
        EXPECT_EQ(Text(d.BtnTriggerType()->text()), "MFAS = 0");
        // The select window offers the items as enabled, in one column.
        Popups.select.push_back(0);
        d.BtnTriggerType()->Click();
        ASSERT_FALSE(Popups.selectEnabled.empty());
        EXPECT_EQ(Popups.selectEnabled.back(), EnabledItems(Params(), ID_OH_CAPTURE_TRIGGER));
        EXPECT_EQ(trigger.ItemValue(d.TriggerLink()->CurrentValue()), 0);
        // Not stored before OK.
        EXPECT_EQ(Params().GetIntValue(ID_OH_CAPTURE_LAYER, -1), 0);
        // The dialog edits a linked copy, so the stored trigger is still 5 after two changes in
        // the dialog. The enabled flags are different: they belong to the list parameter itself
        // and change at once.
        EXPECT_EQ(trigger.SelectedValue(), 5);
        d.CmdOK()->Click();
    });
    EXPECT_EQ(Params().GetIntValue(ID_OH_CAPTURE_LAYER, -1), 1);
    EXPECT_EQ(trigger.SelectedValue(), 0);
    // Layer and trigger changed together, and still one single setting goes to the module, after
    // OK.
    EXPECT_EQ(Sent(), std::vector<std::string>{"set 40"});
}

TEST_F(OtnCaptureSheet, GmpSettingsOfferCrc5OnlyOnTheHighOrderLayer)
{
    OpenBuild(kDrabwell);
    Params().SetIntValue(ID_CAPTURE_TYPE, cdGMP);
    // The tick makes the sheet take over the type set above. Without it the setup button would
    // still open the OH settings.
    Tick();
    auto &trigger = dynamic_cast<framework::TListParameter &>(*Params().FindFromID(ID_GMP_CAPTURE_TRIGGER));
    trigger.SelectValue(52); // CRC5
    WithModal<TForm_CaptureSetting_GMP>(*Sheet().BtnSetup, [&](TForm_CaptureSetting_GMP &d) {
        EXPECT_EQ(Text(d.windowTitle()), "GMP Capture Settings");
        EXPECT_EQ(EnabledItems(Params(), ID_GMP_CAPTURE_TRIGGER), std::vector<bool>(5, true));
        Popups.select.push_back(1); // GMP (L)
        d.BtnLayer()->Click();
        EXPECT_EQ(EnabledItems(Params(), ID_GMP_CAPTURE_TRIGGER),
                  (std::vector<bool>{true, true, true, true, false}));
        // CRC5 was the last item: the next enabled one is the first.
        EXPECT_EQ(Text(d.BtnTriggerType()->text()), "Manual");
        Popups.select.push_back(0);
        // Going back to the first layer enables CRC5 again, so the flags follow the layer in both
        // directions.
        d.BtnLayer()->Click();
        EXPECT_EQ(EnabledItems(Params(), ID_GMP_CAPTURE_TRIGGER), std::vector<bool>(5, true));
        d.CmdCancel()->Click();
    });
    // The dialog had moved its copy to Manual, and Cancel must leave the stored 52 alone.
    EXPECT_EQ(trigger.SelectedValue(), 52);
    // A build with one GMP layer shows its name on a label.
    Close();
    OpenBuild(kHollisk);
    Params().SetIntValue(ID_CAPTURE_TYPE, cdGMP);
    Tick();
    WithModal<TForm_CaptureSetting_GMP>(*Sheet().BtnSetup, [&](TForm_CaptureSetting_GMP &d) {
        EXPECT_TRUE(d.BtnLayer()->isHidden());
        EXPECT_FALSE(d.TxtLayer()->isHidden());
        EXPECT_EQ(Text(d.TxtLayer()->text()), "OTU4");
        d.CmdCancel()->Click();
    });
}

// MFAS and OMFI share one stored value but have different ranges. The dialog therefore works on
// its own copy and narrows that, while the parameter keeps both its value and its range until OK.
TEST_F(OtnCaptureSheet, FrameSettingsEditTheMfasValueThroughACopy)
{
    OpenBuild(kDrabwell);
    Params().SetIntValue(ID_CAPTURE_TYPE, cdFrame);
    Tick();
    auto &trigger = dynamic_cast<framework::TListParameter &>(*Params().FindFromID(ID_FRAME_CAPTURE_TRIGGER));
    trigger.SelectValue(2); // MFAS
    // 200 fits the MFAS range of 0 to 255 but not the OMFI range of 0 to 79, so changing the type
    // must clamp it.
    Params().SetIntValue(ID_FRAME_CAPTURE_MFAS, 200);
    ClearJournal();
    WithModal<TForm_CaptureSetting_Frame>(*Sheet().BtnSetup, [&](TForm_CaptureSetting_Frame &d) {
        EXPECT_EQ(Text(d.windowTitle()), "Frame Capture Settings");
        EXPECT_EQ(Text(d.TxtLayer()->text()), "OTU4");
        EXPECT_FALSE(d.EditValue()->isHidden());
        EXPECT_EQ(Text(d.EditValue()->text()), "200");
        // OMFI: the value is clamped into 0..79, the parameter keeps 200 until OK.
        Popups.select.push_back(trigger.IndexOfValue(3));
        d.BtnTriggerType()->Click();
        // 200 is cut to the upper limit, 79. The edit and the value behind it have to agree.
        EXPECT_EQ(d.Value(), 79);
        EXPECT_EQ(Text(d.EditValue()->text()), "79");
        EXPECT_EQ(Params().GetIntValue(ID_FRAME_CAPTURE_MFAS, -1), 200);
        Popups.keypad.push_back(12);
        QTest::mouseClick(d.EditValue(), Qt::LeftButton);
        ASSERT_FALSE(Popups.keypadShown.empty());
        // The keypad must take the limits of the chosen trigger, not those of the parameter, which
        // would allow 255.
        EXPECT_EQ(Popups.keypadShown.back().min, 0);
        EXPECT_EQ(Popups.keypadShown.back().max, 79);
        EXPECT_EQ(d.Value(), 12);
        // A type without a value hides the edit.
        Popups.select.push_back(trigger.IndexOfValue(7));
        d.BtnTriggerType()->Click();
        EXPECT_TRUE(d.EditValue()->isHidden());
        Popups.select.push_back(trigger.IndexOfValue(3));
        d.BtnTriggerType()->Click();
        // The edit was hidden for a while in between. The 12 typed before must survive that and be
        // what OK stores.
        d.CmdOK()->Click();
    });
    EXPECT_EQ(trigger.SelectedValue(), 3);
    EXPECT_EQ(Params().GetIntValue(ID_FRAME_CAPTURE_MFAS, -1), 12);
    // The parameter's own range stays 0..255.
    const auto *mfas =
        dynamic_cast<const framework::TIntParameter *>(Params().FindFromID(ID_FRAME_CAPTURE_MFAS));
    ASSERT_NE(mfas, nullptr);
    // Had the dialog narrowed the parameter itself, a later MFAS trigger could no longer take
    // values above 79.
    EXPECT_EQ(mfas->MaxValue(), 255);
    EXPECT_EQ(Sent(), std::vector<std::string>{"set 40"});
}

// Here the data is fed by hand, with layer and trigger names filled in, so the picture also shows
// the result texts. The window has to be visible and the sheet chosen in the tab control before it
// is grabbed.
TEST_F(OtnCaptureSheet, ScreenshotOfTheOhPage)
{
    OpenBuild(kDrabwell);
    Feed([](TCaptureDataArea &d) {
        d.Valid = TCaptureDataTypes{cdOH};
        d.OH = MfasCapture(300, 250);
        d.OH.Trigger = 10;
        d.OH.Cond.LayerName = "OTU4";
        d.OH.Cond.TriggerType = "Manual";
    });
    QWidget *window = Form().Widget();
    window->show();
    window->findChild<QTabWidget *>()->setCurrentIndex(Form().SheetIndex(kSheetCapture));
    // The tick brings the sheet up to date and the pending events then paint it. The picture must
    // be taken after both.
    Tick();
    QApplication::processEvents();
    QWidget *sheet = Form().SheetById(kSheetCapture)->Widget();
    const QImage shot = sheet->grab().toImage();
    EXPECT_GE(shot.width(), 960);
    EXPECT_GE(shot.height(), 560);
    ASSERT_TRUE(
        shot.save(QString::fromStdString((fs::current_path() / "otn_capture_oh_Drabwell.png").string())));
    std::set<QRgb> colours;
    // The right two thirds of the upper half are sampled, leaving out the top 40 lines. More than
    // three colours show that this area isn't a blank surface.
    for (int y = 40; y < shot.height() / 2; y += 3)
        for (int x = shot.width() / 3; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);
}

} // namespace
