// The viewer window over capture files the tests write through the codec
// (and one through the OTN application's writer): the rows and texts it
// shows, paging, the keypad, reloads and failed loads, the modes, and a
// screenshot.
#include "QtTestSupport.h"
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "Brivane/codec/GmpCaptureFile.h"
#include "Brivane/ui/FrmResultBrivane.h"
#include "Brivane/ui/ViewerProgram.h"
#include "otn/engine/CaptureData.h"
#include "port/msgbox.h"
#include "port/numfmt.h"

using brivane::TForm_ResultBrivane;
using brivane::TViewerMode;
using gmpfile::Record;

namespace
{

// The trigger row's colour and the two stripes of the other record rows.
const QColor kYellow{255, 255, 0};
const QColor kGrey{226, 226, 232};
const QColor kWhite{255, 255, 255};

// Record i of a generated capture.
Record Nth(std::uint32_t i)
{
    // Wraps after 255, so this field alone does not identify a record in the larger captures; Cm
    // does.
    Record r;
    r.OH_JC1 = static_cast<std::uint8_t>(i);
    r.OH_JC2 = static_cast<std::uint8_t>(0xF0 | (i & 0x0F));
    // Runs through -2 to 2, so both signs occur.
    r.CnD = static_cast<std::uint16_t>(static_cast<std::int16_t>(i % 5) - 2);
    r.Valid_JC1 = i % 2 == 0 ? 0xFF : 0;
    r.Valid_JC2 = 0xFF;
    r.CRC_JC3 = i % 3 == 0 ? 0 : 0xFF;
    r.CRC_JC6 = 0xFF;
    // Grows with i, so a Cm(t) cell tells which record a row shows: 6,005 can come from record
    // 5005 alone.
    r.Cm = 1000 + i;
    r.Status = static_cast<std::uint8_t>(i % 32);
    return r;
}

// Gives each test a folder for its captures and swaps two process-wide settings, the message box
// service and the number format, which TearDown has to put back for the tests that follow.
class ViewerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        dir_ = std::filesystem::temp_directory_path() /
               ("brivane_sheet_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
        // Records boxes instead of showing them, so a failed load does not wait for a click and
        // its text can be read.
        boxes_ = std::make_shared<port::RecordingMessageBox>();
        old_ = port::setMessageBoxService(boxes_);
        // A fixed format makes texts such as "12,345" hold whatever the machine's settings are.
        port::setNumberFormat({'.', ","});
    }
    void TearDown() override
    {
        port::setNumberFormat({});
        port::setMessageBoxService(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The default name is the same for each call, so a second Write replaces the file that an open
    // viewer shows. The reload tests rely on that.
    std::string Write(const std::vector<Record> &records, std::uint32_t trigger,
                      const char *name = "BRIVANE.bin")
    {
        const std::vector<std::uint8_t> bytes = gmpfile::EncodeFile(records, trigger);
        return WriteBytes(bytes, name);
    }
    // Takes raw bytes, for images that EncodeFile would not produce.
    std::string WriteBytes(const std::vector<std::uint8_t> &bytes, const char *name = "BRIVANE.bin")
    {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before a viewer reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string Generated(std::uint32_t n, std::uint32_t trigger)
    {
        std::vector<Record> v;
        for (std::uint32_t i = 0; i < n; ++i)
            v.push_back(Nth(i));
        return Write(v, trigger);
    }
    // Several tests read cells without calling show(), so the constructor must already have loaded
    // the file and filled the grid.
    std::unique_ptr<TForm_ResultBrivane> Open(const std::string &file, const std::string &sw = "/sOrvelin")
    {
        return std::make_unique<TForm_ResultBrivane>(brivane::SelectViewerMode(sw), file);
    }

    std::filesystem::path dir_;
    std::shared_ptr<port::RecordingMessageBox> boxes_;
    std::shared_ptr<port::MessageBoxService> old_;
};

// Column first, then row. Rows 0 and 1 are headings, so the first record on the page is in row 2.
std::string Text(TForm_ResultBrivane &w, int col, int row)
{
    return w.Grid()->Cells(col, row).toStdString();
}

// The record numbers in column 0 of the record rows.
std::vector<std::string> Numbers(TForm_ResultBrivane &w)
{
    std::vector<std::string> v;
    for (int r = 2; r < w.Grid()->RowCount(); ++r)
        v.push_back(Text(w, 0, r));
    return v;
}

// The numbers first to last as text; Range(1, 0) is empty, which the case without records uses.
std::vector<std::string> Range(int first, int last)
{
    std::vector<std::string> v;
    for (int k = first; k <= last; ++k)
        v.push_back(std::to_string(k));
    return v;
}

// A capture and the controls expected for it. `rows` includes the two heading rows, and
// `triggerText` is the 0-based trigger plus one.
struct SheetCase {
    const char *name;
    std::uint32_t n;
    std::uint32_t trigger;
    int rows;
    bool paged;
    bool triggerShown;
    const char *triggerText;
    bool jump;
    int scrollMax;
};

TEST_F(ViewerTest, RowsAndControlsByTheRecordCount)
{
    // The page holds 20 records, so 20 still fit without paging and 21 are the first count to need
    // it. The scroll range is what lies beyond one page: 1000 - 20 = 980.
    const SheetCase cases[] = {
        {"none", 0, gmpfile::kNoTrigger, 2, false, false, "", false, 0},
        {"five", 5, 2, 7, false, true, "3", false, 0},
        {"twenty", 20, gmpfile::kNoTrigger, 22, false, false, "", false, 0},
        {"twenty-one", 21, 20, 22, true, true, "21", true, 1},
        {"thousand", 1000, 499, 22, true, true, "500", true, 980},
        {"thousand, no trigger", 1000, gmpfile::kNoTrigger, 22, true, false, "", false, 980},
    };
    for (const SheetCase &c : cases) {
        auto w = Open(Generated(c.n, c.trigger));
        w->show();
        EXPECT_EQ(w->Grid()->RowCount(), c.rows) << c.name;
        // The grid shrinks to the rows it has, so few records leave no empty area below them.
        EXPECT_EQ(w->Grid()->height(), w->Grid()->RowHeight(0) * c.rows) << c.name;
        EXPECT_EQ(Numbers(*w), Range(1, c.rows - 2)) << c.name;
        // The casts give the three controls one common type, which the braced list needs.
        for (QWidget *ctl : {static_cast<QWidget *>(w->ScrollBar()), static_cast<QWidget *>(w->PrevButton()),
                             static_cast<QWidget *>(w->NextButton())})
            EXPECT_EQ(ctl->isVisible(), c.paged) << c.name << " " << ctl->objectName().toStdString();
        EXPECT_EQ(w->PositionBox()->isEnabled(), c.paged) << c.name;
        EXPECT_EQ(w->JumpButton()->isVisible(), c.jump) << c.name;
        EXPECT_EQ(w->TriggerLabel()->isVisible(), c.triggerShown) << c.name;
        EXPECT_EQ(w->TriggerNumber()->isVisible(), c.triggerShown) << c.name;
        if (c.triggerShown) {
            EXPECT_EQ(w->TriggerNumber()->text().toStdString(), c.triggerText) << c.name;
        }
        // The bar counts from 0 and the position from 1, so 980 on the bar is position 981.
        EXPECT_EQ(w->ScrollBar()->maximum(), c.scrollMax) << c.name;
        EXPECT_EQ(w->ScrollBar()->pageStep(), 10);
        EXPECT_EQ(w->PositionBox()->text().toStdString(), "1") << c.name;
        EXPECT_TRUE(boxes_->boxes().empty()) << c.name;
    }
}

TEST_F(ViewerTest, TheCellsOfARecordRow)
{
    // Fields not set here stay zero, so each cell below can be traced to one of these lines. The
    // trigger index 1 passed to Write marks the second record, in grid row 3.
    std::vector<Record> v(4);
    v[0].OH_JC1 = 0x0A;
    v[0].OH_JC2 = 0xC5;
    v[0].Cm = 12345;
    v[0].CnD = static_cast<std::uint16_t>(-3);
    v[0].Status = 7;
    v[0].Valid_JC1 = 0xFF;
    v[0].CRC_JC6 = 1;
    v[1].Status = 17;
    v[1].Cm = static_cast<std::uint32_t>(-1234567);
    v[1].CRC_JC3 = 0xFF;
    v[1].Valid_JC2 = 0xFF;
    // State 40 lies outside the text table and state 12 has a "-" in it; the two must look the
    // same.
    v[2].Status = 40;
    v[3].Status = 12;
    auto w = Open(Write(v, 1));
    framework::TResultGrid *g = w->Grid();
    EXPECT_EQ(Text(*w, 1, 2), "0A");
    EXPECT_EQ(Text(*w, 2, 2), "C5");
    EXPECT_EQ(Text(*w, 6, 2), "Accept Received C8");
    EXPECT_EQ(Text(*w, 7, 2), "12,345");
    // Short numbers are filled with blanks to six characters: four blanks and "-3". A longer one
    // such as "-1,234,567" is not cut.
    EXPECT_EQ(Text(*w, 8, 2), "    -3");
    EXPECT_EQ(Text(*w, 6, 3), "Cm(t) Unchange");
    EXPECT_EQ(Text(*w, 7, 3), "-1,234,567");
    EXPECT_EQ(Text(*w, 8, 3), "     0");
    EXPECT_EQ(Text(*w, 6, 4), "-");
    EXPECT_EQ(Text(*w, 6, 5), "-");
    // LEDs: green ring for a non-zero byte, red "E" for zero; no text.
    const int leds[][4] = {{2, 1, 2, 1}, {1, 2, 1, 2}};
    // Columns 3, 4, 5 and 9 show CRC JC3, valid JC1, valid JC2 and CRC JC6. The first record's
    // CRC_JC6 is 1 and gets the same green ring as 0xFF.
    for (int r = 0; r < 2; ++r) {
        const int cols[4] = {3, 4, 5, 9};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(g->CellImage(cols[i], 2 + r), leds[r][i]) << "row " << r << " col " << cols[i];
            EXPECT_EQ(Text(*w, cols[i], 2 + r), "");
        }
    }
    // Alignments.
    for (int col : {1, 2, 7, 8})
        EXPECT_EQ(g->CellAlignment(col, 2), Qt::AlignRight | Qt::AlignVCenter) << col;
    EXPECT_EQ(g->CellAlignment(6, 2), Qt::AlignLeft | Qt::AlignVCenter);
    // For the number column just the horizontal part is compared; its vertical alignment is left
    // open.
    EXPECT_EQ(g->CellAlignment(0, 2) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // The trigger row yellow, the others striped; column 0 stays a heading.
    for (int c = 1; c < 10; ++c) {
        // Grid row 3 would be a grey stripe, but the trigger colour takes precedence. Row 5 shows
        // that the stripes carry on as if it had been one.
        EXPECT_EQ(g->CellColor(c, 2), kWhite) << c;
        EXPECT_EQ(g->CellColor(c, 3), kYellow) << c;
        EXPECT_EQ(g->CellColor(c, 4), kWhite) << c;
        EXPECT_EQ(g->CellColor(c, 5), kGrey) << c;
    }
    EXPECT_EQ(g->CellColor(0, 3), framework::ResultColor::Header);
    EXPECT_EQ(g->CellTextColor(0, 3), framework::ResultColor::HeaderText);
}

TEST_F(ViewerTest, HeadingsAndColumns)
{
    auto w = Open("");
    framework::TResultGrid *g = w->Grid();
    int width = 0;
    // In pixels, from column 0 to 9; they add up to the grid width of 704 checked below, so one
    // changed column moves the scroll bar too.
    const int widths[10] = {55, 50, 50, 50, 52, 52, 175, 90, 80, 50};
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(g->ColWidth(c), widths[c]);
        width += widths[c];
    }
    EXPECT_EQ(width, 704);
    EXPECT_EQ(g->width(), 704);
    // A span is columns by rows: "No." is one column wide and two rows deep, "OH" two columns wide
    // and one row deep.
    EXPECT_EQ(g->CellSpan(0, 0), QSize(1, 2));
    EXPECT_EQ(g->CellSpan(1, 0), QSize(2, 1));
    EXPECT_EQ(g->CellSpan(3, 0), QSize(1, 1));
    EXPECT_EQ(g->CellSpan(4, 0), QSize(2, 1));
    EXPECT_EQ(g->CellSpan(6, 0), QSize(1, 2));
    EXPECT_EQ(g->CellSpan(7, 0), QSize(1, 2));
    const char *row0[] = {"No.", "OH", "", "CRC", "Valid/Invalid", "", "Status", "Cm(t)", "CnD Sum", "CRC"};
    const char *row1[] = {"", "JC1", "JC2", "JC3", "JC1", "JC2", "", "", "JC4/JC5", "JC6"};
    // BaseCell names the cell that owns a merged area. Cells covered by another are skipped, and
    // the empty texts in the two arrays stand in their places.
    for (int c = 0; c < 10; ++c) {
        if (g->BaseCell(c, 0) == QPoint(c, 0)) {
            EXPECT_EQ(Text(*w, c, 0), row0[c]) << c;
        }
        if (g->BaseCell(c, 1) == QPoint(c, 1)) {
            EXPECT_EQ(Text(*w, c, 1), row1[c]) << c;
        }
    }
    EXPECT_EQ(g->CellColor(1, 0), framework::ResultColor::Header);
    EXPECT_EQ(g->CellTextColor(1, 1), framework::ResultColor::HeaderText);
    // Without a file: 20 numbered rows, nothing in them.
    EXPECT_EQ(g->RowCount(), 22);
    EXPECT_EQ(Numbers(*w), Range(1, 20));
    for (int c = 1; c < 10; ++c)
        EXPECT_EQ(Text(*w, c, 2), "") << c;
    // The scroll bar stands against the grid's right edge, as high.
    EXPECT_EQ(w->ScrollBar()->x(), g->x() + g->width());
    EXPECT_EQ(w->ScrollBar()->height(), g->height());
    EXPECT_EQ(w->size(), QSize(792, 526));
}

TEST_F(ViewerTest, PagingStaysWithinTheRecordsAndTheJumpShowsTheTrigger)
{
    auto w = Open(Generated(1000, 499));
    w->show();
    // "<" on the first page stays.
    ui_test::Click(*w->PrevButton());
    QTest::mouseClick(w->PrevButton(), Qt::LeftButton);
    EXPECT_EQ(w->Position(), 1);
    // One click moves by one record, not by a page: the position goes from 1 to 2 and the bar from
    // 0 to 1.
    QTest::mouseClick(w->NextButton(), Qt::LeftButton);
    EXPECT_EQ(w->Position(), 2);
    EXPECT_EQ(w->ScrollBar()->value(), 1);
    // ">" on the last page stays.
    w->GoToPosition(981, true);
    // 981 is the last position, as 981 to 1000 are just 20 records; one step more would leave an
    // empty row.
    QTest::mouseClick(w->NextButton(), Qt::LeftButton);
    EXPECT_EQ(w->Position(), 981);
    EXPECT_EQ(Numbers(*w), Range(981, 1000));
    EXPECT_EQ(w->PositionBox()->text().toStdString(), "981");
    // The scroll bar moves the page.
    w->ScrollBar()->setValue(10);
    // Setting the bar has to move the page and the box with it, with one added: 10 on the bar is
    // position 11.
    EXPECT_EQ(w->Position(), 11);
    EXPECT_EQ(w->PositionBox()->text().toStdString(), "11");
    // The jump: records 499-518, record 500 yellow in the second record row.
    QTest::mouseClick(w->JumpButton(), Qt::LeftButton);
    // Trigger index 499 is record 500. The page starts one record earlier, so the trigger lands in
    // the second record row, grid row 3, with its predecessor visible above it.
    EXPECT_EQ(w->Position(), 499);
    EXPECT_EQ(w->ScrollBar()->value(), 498);
    EXPECT_EQ(Numbers(*w), Range(499, 518));
    EXPECT_EQ(w->Grid()->CellColor(1, 3), kYellow);
    EXPECT_EQ(w->Grid()->CellColor(9, 3), kYellow);
    EXPECT_NE(w->Grid()->CellColor(1, 2), kYellow);
    EXPECT_NE(w->Grid()->CellColor(1, 4), kYellow);
    EXPECT_EQ(w->TriggerNumber()->text().toStdString(), "500");
    // A position below 1 is raised to 1 rather than refused.
    w->GoToPosition(-5, true);
    EXPECT_EQ(w->Position(), 1);
    // The position box groups its digits.
    auto big = Open(Generated(2000, gmpfile::kNoTrigger));
    big->GoToPosition(1234, true);
    EXPECT_EQ(big->PositionBox()->text().toStdString(), "1,234");
}

TEST_F(ViewerTest, TheKeypadOpensFromThePositionBoxAndMovesToTheClampedPlace)
{
    auto w = Open(Generated(1000, 499));
    w->show();
    // The viewer keeps one keypad and opens it again each time, so the steps below also check that
    // a number typed before does not come back.
    brivane::TForm_CustomKeypad *pad = w->Keypad();
    EXPECT_EQ(pad->Title().toStdString(), "GMP Capture Viewer - Frame");
    // A click opens it with nothing typed, at its mode-0 place.
    QTest::mouseClick(w->PositionBox(), Qt::LeftButton);
    ASSERT_TRUE(pad->isVisible());
    EXPECT_EQ(pad->pos(), QPoint(904, 71));
    // The upper end is the last position, 1000 - 19 = 981, not the record count.
    EXPECT_EQ(pad->RangeText().toStdString(), "1 to 981 (Step 1)");
    EXPECT_EQ(pad->Value(), 0u);
    // 0 and n - 18 keep Enter disabled; the Enter key still moves, clamped.
    QTest::keyClick(pad, Qt::Key_0);
    // 0 is below the range, so the button is off, yet the Enter key closes the keypad and the
    // viewer raises 0 to 1.
    EXPECT_FALSE(pad->EnterKey()->isEnabled());
    QTest::keyClick(pad, Qt::Key_Return);
    EXPECT_FALSE(pad->isVisible());
    EXPECT_EQ(w->Position(), 1);

    w->GoToPosition(300, true);
    // A digit in the box opens it with that digit typed; the box shows the position.
    QTest::keyClick(w->PositionBox(), Qt::Key_9);
    // The digit goes to the keypad and not into the box, which goes on showing 300.
    ASSERT_TRUE(pad->isVisible());
    EXPECT_EQ(pad->Value(), 9u);
    EXPECT_EQ(w->PositionBox()->text().toStdString(), "300");
    // 82 after the 9 already there makes 982, one above the range. The Enter key lets it through,
    // and the viewer limits it to 981.
    QTest::keyClicks(pad, "82");
    EXPECT_EQ(pad->Value(), 982u);
    EXPECT_FALSE(pad->EnterKey()->isEnabled());
    QTest::keyClick(pad, Qt::Key_Enter);
    EXPECT_EQ(w->Position(), 981);
    EXPECT_EQ(w->ScrollBar()->value(), 980);

    // Enter in the box opens it; its Enter button moves; the close button changes nothing.
    QTest::keyClick(w->PositionBox(), Qt::Key_Return);
    ASSERT_TRUE(pad->isVisible());
    // 1234 is above the range; taking back the last digit leaves 123, which enables the Enter
    // button.
    QTest::keyClicks(pad, "1234");
    ui_test::Click(*pad->BackKey());
    ASSERT_TRUE(pad->EnterKey()->isEnabled());
    ui_test::Click(*pad->EnterKey());
    EXPECT_EQ(w->Position(), 123);
    // Checks the close button from a known place: 5 is a valid position, so staying at 123 shows
    // that the result is looked at and not just the value.
    QTest::mouseClick(w->PositionBox(), Qt::LeftButton);
    QTest::keyClicks(pad, "5");
    ui_test::Click(*pad->CloseKey());
    EXPECT_FALSE(pad->isVisible());
    EXPECT_EQ(w->Position(), 123);
    // Under 21 records the box is disabled and opens nothing.
    auto small = Open(Generated(5, 1));
    small->show();
    QTest::mouseClick(small->PositionBox(), Qt::LeftButton);
    EXPECT_FALSE(small->Keypad()->isVisible());
}

TEST_F(ViewerTest, ReloadRereadsTheFileAndKeepsThePositionWithinTheNewRecords)
{
    const std::string file = Generated(1000, 499);
    auto w = Open(file);
    w->show();
    // Far beyond the new capture, so the reload has to bring the position back.
    w->GoToPosition(900, true);
    // The OTN application writes a new capture of 25 records.
    std::vector<Record> fewer;
    // Starting at 5000 gives Cm(t) values that the first capture does not contain, so old rows
    // left on the page would be noticed.
    for (std::uint32_t i = 0; i < 25; ++i)
        fewer.push_back(Nth(i + 5000));
    Write(fewer, 3);
    QTest::keyClick(w.get(), Qt::Key_F10);
    EXPECT_EQ(w->Count(), 25u);
    // With 25 records the last position is 25 - 19 = 6, and the 900 from before is cut down to it.
    EXPECT_EQ(w->Position(), 6);
    EXPECT_EQ(Numbers(*w), Range(6, 25));
    EXPECT_EQ(w->ScrollBar()->maximum(), 5);
    EXPECT_EQ(w->TriggerNumber()->text().toStdString(), "4");
    // The top row is record 6 of the file, made by Nth(5005), so its Cm is 1000 + 5005 = 6005.
    EXPECT_EQ(Text(*w, 7, 2), " 6,005");
    // Down to 3 records: position 1, three rows.
    Write(std::vector<Record>(3), gmpfile::kNoTrigger);
    w->Reload();
    EXPECT_EQ(w->Position(), 1);
    // Three record rows and two heading rows. With less than a page, the position falls back to 1.
    EXPECT_EQ(w->Grid()->RowCount(), 5);
    EXPECT_FALSE(w->TriggerLabel()->isVisible());
    EXPECT_TRUE(boxes_->boxes().empty());
}

// Four loads fail in four different ways, in the order in which their boxes are checked. Each must
// leave the first capture on display.
TEST_F(ViewerTest, AFailedLoadIsReportedWithTheFileNameAndKeepsWhatWasShown)
{
    const std::string file = Generated(30, 4);
    auto w = Open(file);
    w->show();
    w->GoToPosition(5, true);
    // Kept from before the failures, to compare the page with afterwards.
    const std::vector<std::string> before = Numbers(*w);
    const std::string cm = Text(*w, 7, 2);

    std::vector<std::uint8_t> bad = gmpfile::EncodeFile(std::vector<Record>(3), 9); // trigger > count
    WriteBytes(bad);
    EXPECT_FALSE(w->Reload());
    std::vector<std::uint8_t> huge = gmpfile::EncodeFile(std::vector<Record>(2), gmpfile::kNoTrigger);
    // Bytes 8 to 11 are the record count; all ones is above kMaxRecords, so the file is refused
    // although its two records are whole.
    huge[8] = huge[9] = huge[10] = huge[11] = 0xFF;
    WriteBytes(huge);
    EXPECT_FALSE(w->Reload());
    WriteBytes({1, 2, 3});
    EXPECT_FALSE(w->Reload());
    // With the file gone the load fails before the codec is reached, hence the different wording
    // of the last box.
    std::filesystem::remove(file);
    EXPECT_FALSE(w->Reload());

    const auto boxes = boxes_->boxes();
    ASSERT_EQ(boxes.size(), 4u);
    for (const auto &b : boxes) {
        EXPECT_NE(b.text.find("\"" + file + "\""), std::string::npos) << b.text;
        EXPECT_EQ(b.type, MB_OK | MB_ICONERROR);
        EXPECT_EQ(b.caption, "GMP Capture Viewer");
    }
    EXPECT_EQ(boxes[0].text, "The trigger lies after the last record: \"" + file + "\"");
    EXPECT_EQ(boxes[1].text, "The record count is too large: \"" + file + "\"");
    EXPECT_EQ(boxes[2].text, "The file is too short for its head: \"" + file + "\"");
    EXPECT_EQ(boxes[3].text, "Cannot open file \"" + file + "\"");
    // Count, position, rows and trigger are checked together: a load that stored part of its
    // result before failing would change at least one of them.
    EXPECT_EQ(w->Count(), 30u);
    EXPECT_EQ(w->Position(), 5);
    EXPECT_EQ(Numbers(*w), before);
    EXPECT_EQ(Text(*w, 7, 2), cm);
    EXPECT_EQ(w->TriggerNumber()->text().toStdString(), "5");
}

TEST_F(ViewerTest, AShortFileShowsZeroRecordsForTheRest)
{
    std::vector<std::uint8_t> bytes =
        gmpfile::EncodeFile(std::vector<Record>{Nth(1), Nth(2)}, gmpfile::kNoTrigger);
    // The low byte of the count is enough here, as the other three are already zero for two
    // records.
    bytes[8] = 25; // 25 announced, 2 held
    auto w = Open(WriteBytes(bytes));
    EXPECT_EQ(w->Count(), 25u);
    EXPECT_EQ(Text(*w, 7, 3), " 1,002");
    // Grid row 4 is record 3, the first one the file does not hold. Contents::At gives a zero
    // record for it: state 0 reads "Start Hunt" and its LEDs are red, not blank.
    EXPECT_EQ(Text(*w, 1, 4), "00");
    EXPECT_EQ(Text(*w, 7, 4), "     0");
    EXPECT_EQ(Text(*w, 6, 4), "Start Hunt");
    EXPECT_EQ(w->Grid()->CellImage(4, 4), brivane::kLedError);
}

TEST_F(ViewerTest, ShowsTheRowsTheOtnApplicationWrote)
{
    // Takes module bytes through the OTN application's decoder and file writer, then through the
    // viewer's reader, so the two programs are checked against each other and not each against
    // itself.
    otn::TCaptureDataGmp data;
    data.Count = 3;
    data.Trigger = 1;
    // The module's numbers have the high byte first (0x30, 0x39 is 12345), while the file has the
    // low byte first, so a missed swap would show in the last two columns.
    const std::uint8_t module[3][8] = {
        {0x0A, 0x3C, 0x02, 17, 0x30, 0x39, 0xFF, 0xFD}, // JC1 valid, CRCs good, Cm 12345, CnD -3
        {0x11, 0x22, 0x31, 7, 0x00, 0x10, 0x00, 0x05},  // both CRCs bad, JC2 valid
        {0xFF, 0x00, 0x03, 40, 0x00, 0x00, 0x00, 0x00}, // state 40 (cut to 8 by the module's 5 bits)
    };
    for (const auto &m : module)
        data.Frames.push_back(otn::DecodeGmpRecord(m));
    const std::string file = (dir_ / "Tmp.bin").string();
    ASSERT_TRUE(otn::WriteGmpCaptureFile(file, data));
    auto w = Open(file);
    // The empty texts are the LED columns, checked by image further down. State 40 keeps its low 5
    // bits, 40 - 32 = 8, which is "S+1".
    const std::vector<std::vector<std::string>> rows = {
        {"1", "0A", "3C", "", "", "", "Cm(t) Unchange", "12,345", "    -3", ""},
        {"2", "11", "22", "", "", "", "Accept Received C8", "    16", "     5", ""},
        {"3", "FF", "00", "", "", "", "S+1", "     0", "     0", ""},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(Text(*w, c, 2 + r), rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                << r << "," << c;
    // Module bytes hold flags as single bits; by the time the viewer sees them they must be zero
    // or non-zero bytes.
    const int leds[3][4] = {{1, 1, 2, 1}, {2, 2, 1, 2}, {1, 1, 1, 1}}; // JC3, JC1 valid, JC2 valid, JC6
    const int cols[4] = {3, 4, 5, 9};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(w->Grid()->CellImage(cols[i], 2 + r), leds[r][i]) << r << "," << cols[i];
    EXPECT_EQ(w->Grid()->CellColor(1, 3), kYellow);
    EXPECT_EQ(w->TriggerNumber()->text().toStdString(), "2");
}

TEST_F(ViewerTest, TheSecondArgumentSelectsCaptionPlaceAndKeypadPlace)
{
    struct ModeCase {
        const char *argument;
        int mode;
        const char *caption;
        TViewerMode::TPlace place;
    };
    // The name is found anywhere in the argument and the case of its letters counts: "xSorwentx"
    // matches, "/sorvelin" does not. With both names present, "Orveli" wins.
    const ModeCase cases[] = {
        {"/sOrvelin", 0, "GMP Capture Viewer", TViewerMode::At},
        {"Orveli", 0, "GMP Capture Viewer", TViewerMode::At},
        {"/sOrveliSorwent", 0, "GMP Capture Viewer", TViewerMode::At},
        {"xSorwentx", 1, "Brivane Viewer", TViewerMode::Centred},
        {"", 0, "Capture Viewer", TViewerMode::Designed},
        {"/sorvelin", 0, "Capture Viewer", TViewerMode::Designed},
    };
    const std::string file = Generated(100, 50);
    // The available area may start away from 0,0, for instance beside a panel, so its left and top
    // are added when the centre is worked out.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const ModeCase &c : cases) {
        const TViewerMode m = brivane::SelectViewerMode(c.argument);
        EXPECT_EQ(m.Mode, c.mode) << c.argument;
        EXPECT_EQ(m.Place, c.place) << c.argument;
        auto w = Open(file, c.argument);
        EXPECT_EQ(w->windowTitle().toStdString(), c.caption) << c.argument;
        EXPECT_EQ(w->Mode(), c.mode);
        EXPECT_EQ(w->Keypad()->Title().toStdString(), std::string(c.caption) + " - Frame");
        switch (c.place) {
        case TViewerMode::At:
            EXPECT_EQ(w->pos(), QPoint(180, 110)) << c.argument;
            break;
        case TViewerMode::Centred:
            EXPECT_EQ(w->pos(), QPoint(screen.left() + (screen.width() - 792) / 2,
                                       screen.top() + (screen.height() - 526) / 2))
                << c.argument;
            break;
        case TViewerMode::Designed:
            // Qt sets WA_Moved once a window has been given a position; without it the place is
            // left to the window system, so there is no fixed point to compare with.
            EXPECT_FALSE(w->testAttribute(Qt::WA_Moved)) << c.argument;
            break;
        }
        w->show();
        QTest::mouseClick(w->PositionBox(), Qt::LeftButton);
        ASSERT_TRUE(w->Keypad()->isVisible());
        // Worked out after show(), when the window has its frame. Mode 1 puts the keypad at the
        // frame's top right corner; mode 0 uses a fixed place on the screen.
        const QPoint expected = c.mode == 1 ? w->frameGeometry().topRight() : QPoint(904, 71);
        EXPECT_EQ(w->Keypad()->pos(), expected) << c.argument;
        QTest::keyClick(w->Keypad(), Qt::Key_Escape);
    }
}

TEST_F(ViewerTest, EscapeClosesAndASecondStartRestoresAndReloads)
{
    const std::string file = Generated(30, 4);
    auto w = Open(file);
    w->show();
    // The window must really be on the screen before it is minimised, or there would be nothing to
    // restore.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->showMinimized();
    ASSERT_TRUE(w->isMinimized());
    Write(std::vector<Record>(40), gmpfile::kNoTrigger);
    // The answer comes back before the reload has run, so "OK" means that the request was
    // accepted, not that the new file is shown. An unknown request gets "?".
    EXPECT_EQ(brivane::AnswerInstanceRequest("RELOAD", *w), "OK");
    EXPECT_EQ(brivane::AnswerInstanceRequest("RAISE", *w), "?");
    EXPECT_EQ(w->Count(), 30u) << "the window acts on its own thread, from its loop";
    // qWaitFor runs the event loop, which is what lets the queued reload happen; a plain sleep
    // would not.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Count() == 40u; }, 2000));
    EXPECT_FALSE(w->isMinimized());
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    // "Close" at the top right closes as well.
    w->show();
    // QRect::right() is left + width - 1, hence the extra 1: a margin of 8 pixels in a width of
    // 792 gives 783.
    EXPECT_EQ(w->CloseButton()->geometry().right(), 792 - 8 - 1);
    QTest::mouseClick(w->CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(ViewerTest, ScreenshotWithTheTriggerOnThePage)
{
    auto w = Open(Generated(1000, 499));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // The jump brings record 500 onto the page; the first page has no yellow row to find.
    QTest::mouseClick(w->JumpButton(), Qt::LeftButton);
    const QImage shot = w->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(792, 526));
    // A blank or unpainted window would have very few colours.
    EXPECT_GT(ui_test::CountColours(shot), 8);
    // Both loops test the flag, so the search ends at the first yellow pixel.
    bool yellow = false;
    for (int y = 0; y < shot.height() && !yellow; ++y)
        for (int x = 0; x < shot.width() && !yellow; ++x)
            yellow = shot.pixelColor(x, y) == kYellow;
    EXPECT_TRUE(yellow);
    EXPECT_TRUE(ui_test::SaveScreenshot(shot, orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR"),
                                        "brivane-viewer.png"));
}

} // namespace
