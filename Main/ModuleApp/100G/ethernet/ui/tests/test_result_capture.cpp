// The "Capture" sheet offscreen over a capture decoded from a small memory
// image of three frames, and the export dialog it opens.
#include "QtTestSupport.h"
#include "engine/CaptureData.h"
#include "engine/CaptureExport.h"
#include "framework/ui/FormInterfaces.h"
#include "ui/CaptureViewer.h"
#include "ui/FrmCaptureExport.h"
#include "ui/MorveltMain.h"
#include "ui/ResultCapture.h"

#include "AmIf.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ethernet::ui::TForm_CaptureExport;
using ethernet::ui::TFrame_ResultCapture;

namespace
{
// Runs the capture sheet on bytes written by hand: CaptureImage lays frames and event marks into
// the raw data, FillCapture decodes them, and the sheet shows the resulting records. Byte
// positions tie the parts together, since the record table, the byte grid with 16 bytes per row
// and the exported files must agree on them. The surroundings are replaced: message boxes are
// collected in this list, HOME and the program folder point into a temporary directory, and a
// shell script plays the viewer. The fixture sets up this state before the sheet is built and
// takes it down after the sheet is gone.
std::vector<std::string> MessageBoxes;
} // namespace

// Takes the place of the platform's message box, so no test blocks on one: the text is kept and 1
// is returned at once. It stands between the two unnamed namespaces because it needs external
// linkage to be found by the linker.
extern "C" int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    MessageBoxes.emplace_back(text);
    return 1;
}

namespace
{

// The memory image: bytes with their control bits and the per-block control
// words that mark preambles, MAC starts and ends and the block's events.
class CaptureImage
{
  public:
    // Writes straight into the raw data of the given capture, which must outlive this object. A
    // block is 64 bytes, so five blocks make 320 bytes, all idle until frames are laid over them.
    explicit CaptureImage(ethernet::TCaptureData &data, int blocks) : FRaw(data.RawData())
    {
        FRaw.Size = blocks * 64;
        for (int p = 0; p < FRaw.Size; ++p)
            Put(p, 0x07, true); // idle
    }
    void Put(int p, std::uint8_t byte, bool control)
    {
        // One control byte covers eight data bytes, with the first of them in the highest bit. For
        // p = 300 that is byte 37 and bit 7 - 4 = 3.
        FRaw.RXD[static_cast<std::size_t>(p)] = byte;
        std::uint8_t &bits = FRaw.RXC[static_cast<std::size_t>(p / 8)];
        const auto bit = static_cast<std::uint8_t>(1u << (7 - p % 8));
        // A data byte has to clear its bit, because the constructor marked the whole image as
        // control bytes.
        bits = static_cast<std::uint8_t>(control ? bits | bit : bits & ~bit);
    }
    // There is one word per block of 64 bytes, and marks are added with OR. Several marks can
    // share a block, but a second start or end in the same block would mix its offset with the
    // first. Old bits are not removed, so the data must be cleared beforehand.
    void Word(int p, std::uint64_t bits) { FRaw.Control[static_cast<std::size_t>(p / 64)] |= bits; }
    // A frame: start and preamble at s, `macLength` MAC bytes from s + 8
    // (destination 02-00-00-00-00-<n>, source 02-00-00-00-00-AA), then the
    // terminate byte.
    void Frame(int s, int macLength, std::uint8_t n)
    {
        Put(s, 0xFB, true);
        // Seven bytes follow the start byte: six of 0x55 and the closing 0xD5, so the MAC bytes
        // begin at s + 8.
        for (int i = 1; i < 8; ++i)
            Put(s + i, i == 7 ? 0xD5 : 0x55, false);
        const int mac = s + 8;
        // A running number fills the MAC part first; the two addresses then overwrite its first 12
        // bytes, so macLength must be at least 12.
        for (int i = 0; i < macLength; ++i)
            Put(mac + i, static_cast<std::uint8_t>(i), false);
        const std::uint8_t addresses[12] = {2, 0, 0, 0, 0, n, 2, 0, 0, 0, 0, 0xAA};
        for (int i = 0; i < 12; ++i)
            Put(mac + i, addresses[i], false);
        // The last MAC byte. The terminate byte behind it is not part of the frame, so 64 MAC
        // bytes make a record of 72 with the preamble.
        const int end = mac + macLength - 1;
        Put(end + 1, 0xFD, true);
        // Start, MAC start and end each have a byte of the word, with a flag bit above the offset
        // within the block. Frame(84, 60, 2) gives offset 20 in block 1 for the start, 28 in block
        // 1 for the MAC start, and 151 % 64 = 23 in block 2 for the end.
        Word(s, (1u << 6) | static_cast<std::uint64_t>(s % 64));
        Word(mac, (1u << 15) | (static_cast<std::uint64_t>(mac % 64) << 8));
        Word(end, (1u << 23) | (static_cast<std::uint64_t>(end % 64) << 16));
    }

  private:
    ethernet::TCaptureRawData &FRaw;
};

// The event bits lie above the three position bytes. They need a 64-bit constant, as shifting a
// 32-bit one this far is undefined.
constexpr std::uint64_t kFcs = 1ULL << 32;
constexpr std::uint64_t kUndersize = 1ULL << 33;
constexpr std::uint64_t kMiiErr = 1ULL << 37;
constexpr std::uint64_t kTrigger = 1ULL << 63;

// Frame 0..71, gap 72..83, frame 84..151 with FCS and undersize, gap
// 152..199, frame 200..271 that carries the trigger, malformed 272..319 with
// an error byte at 300.
void FillCapture(ethernet::TCaptureData &data)
{
    // Must come first, since CaptureImage::Word adds bits without clearing the old ones.
    data.Clear();
    CaptureImage image(data, 5);
    image.Frame(0, 64, 1);
    image.Frame(84, 60, 2);
    // Events belong to the block that holds the given byte, here the last byte of the second
    // frame.
    image.Word(151, kFcs | kUndersize);
    image.Frame(200, 64, 3);
    // Byte 271 and the error at 300 share block 4, so its word carries the end of the third frame,
    // the trigger and the MII error together. Decoding still has to give the trigger to the frame
    // and the error to the malformed record.
    image.Word(271, kTrigger);
    image.Put(300, 0xFE, true);
    image.Word(300, kMiiErr);
    data.SetTriggerCond(ethernet::Bit(ethernet::ctGood));
    // Decoding comes last, because the records are derived from the bytes, the control words and
    // the trigger condition set above.
    data.DecodeData();
}

// One expected line of the record table: the text of each column and whether it is drawn in red.
// Flags left out of the braces are false.
struct Row {
    const char *texts[6];
    bool red[6];
};
const Row kRows[] = {
    {{"1", "0.000", "Frame", "72", "02-00-00-00-00-AA to 02-00-00-00-00-01", "-"}, {}},
    {{"2", "0.005", "Gap", "12", "-", "-"}, {}},
    {{"3", "0.000", "Frame", "68", "02-00-00-00-00-AA to 02-00-00-00-00-02", "FCS"},
     {false, false, false, true, false, true}},
    {{"4", "0.005", "Gap", "48", "-", "-"}, {}},
    {{"5*", "0.003", "Frame", "72", "02-00-00-00-00-AA to 02-00-00-00-00-03", "-"}, {true}},
    {{"6", "0.005", "Malformed", "48", "-", "MII"}, {false, false, false, false, false, true}},
};

class CaptureSheet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        // mkdtemp replaces the X characters in place, so it needs this writable string, which
        // afterwards holds the real path.
        std::string pattern = (fs::temp_directory_path() / "capture_sheet_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FDir = pattern;
        fs::create_directories(FDir / "program" / "SysFile");
        // The manager makes the capture folder at its start-up.
        fs::create_directories(CaptureFolder());
        FOldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        ::setenv("HOME", FDir.c_str(), 1);
        ::setenv("ORVELIN_PROGRAM_DIR", (FDir / "program").c_str(), 1);
        // The viewer path is looked up anew after this, now that the environment points into the
        // temporary folder.
        ethernet::ResetViewerPathLookup();
        MessageBoxes.clear();
        FSavedApp = framework::AppInstance;
        FApp = std::make_unique<ethernet::TMorveltMain>(0x400, "100GbE", 0);
        // The application object has to be in place before the sheet is built; the old pointer is
        // kept for TearDown.
        framework::AppInstance = FApp.get();
        FillCapture(FData);
        FSheet = std::make_unique<TFrame_ResultCapture>();
        FSheet->resize(1000, 640);
        FSheet->show();
        // The sheet is handed a pointer to the fixture's capture, already decoded. UpdateData then
        // fills the grids from it.
        FSheet->SetCaptureData(&FData);
        FSheet->OnShow();
        FSheet->UpdateData();
    }
    void TearDown() override
    {
        // The sheet goes first, since it works on the capture and the application. The viewer and
        // its thread are stopped next, before the folder they use is removed at the end.
        FSheet.reset();
        ethernet::CloseCaptureViewer(3000);
        ethernet::StopCaptureViewerThread(3000);
        // The global pointer is restored before the object it points to is destroyed.
        framework::AppInstance = FSavedApp;
        FApp.reset();
        ::setenv("HOME", FOldHome.c_str(), 1);
        ::unsetenv("ORVELIN_PROGRAM_DIR");
        ethernet::ResetViewerPathLookup();
        fs::remove_all(FDir);
    }

    fs::path CaptureFolder() const
    {
        return FDir / "Documents" / "Velmora" / "Orvelin" / "UserData" / "Capture Data";
    }
    std::vector<std::string> Exported(const std::string &extension) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        // With an error code a missing folder gives an empty list, not an exception. The list is
        // sorted because the order of directory entries is unspecified.
        for (const auto &e : fs::directory_iterator(CaptureFolder(), ec))
            if (e.path().extension() == extension)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The background of the byte grid's cell (data row, column).
    QColor DetailBackground(int row, int col)
    {
        // The colour is read from the painted picture, one pixel in from the cell's upper right
        // corner. Both the picture and the cell rectangle are relative to the viewport, so no
        // mapping is needed.
        FSheet->GridDetail->viewport()->repaint();
        const QImage image = FSheet->GridDetail->viewport()->grab().toImage();
        const QRect rect = FSheet->GridDetail->visualRect(FSheet->GridDetail->model()->index(row, col));
        return image.pixelColor(rect.right() - 1, rect.top() + 1);
    }

    fs::path FDir;
    std::string FOldHome;
    framework::TAppBase *FSavedApp = nullptr;
    std::unique_ptr<ethernet::TMorveltMain> FApp;
    ethernet::TCaptureData FData{0};
    // Declared after the capture and the application, so it would be destroyed before them even
    // without the reset in TearDown.
    std::unique_ptr<TFrame_ResultCapture> FSheet;
};

TEST_F(CaptureSheet, RecordTableTextsAndReds)
{
    QTableWidget &grid = *FSheet->GridTable;
    // Fatal, because kRows is indexed with the grid's rows below.
    ASSERT_EQ(grid.rowCount(), static_cast<int>(std::size(kRows)));
    const char *captions[] = {"No.", "Time (us)", "Type", "Size", "Summary", "Error"};
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(grid.horizontalHeaderItem(col)->text().toStdString(), captions[col]);
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int col = 0; col < 6; ++col) {
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(col));
            const QTableWidgetItem *item = grid.item(r, col);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text().toStdString(), kRows[r].texts[col]);
            EXPECT_EQ(item->foreground().color() == QColor(Qt::red), kRows[r].red[col]);
            // Time and Size are the right-aligned columns.
            const bool right = col == 1 || col == 3;
            EXPECT_EQ((item->textAlignment() & Qt::AlignRight) != 0, right);
        }
    for (auto *b :
         {FSheet->BtnWireshark, FSheet->BtnExport, FSheet->BtnSelectionUp, FSheet->BtnSelectionDown})
        EXPECT_TRUE(b->isEnabled());
}

TEST_F(CaptureSheet, AnEmptyCaptureShowsOneEmptyRowAndNoActions)
{
    ethernet::TCaptureData empty(0);
    // The null case comes last, so the sheet does not keep a pointer to the local capture when the
    // test ends. The cast lets the list deduce one pointer type.
    for (ethernet::TCaptureData *data : {&empty, static_cast<ethernet::TCaptureData *>(nullptr)}) {
        SCOPED_TRACE(data != nullptr ? "empty data" : "no data");
        FSheet->SetCaptureData(data);
        // The sheet is told that a trigger occurred, but with no record to point to the label
        // shows dashes and the jump stays off.
        FSheet->SetTriggered(true);
        FSheet->UpdateData();
        // The one row is a placeholder without items, which is why the item is null although the
        // row exists.
        EXPECT_EQ(FSheet->GridTable->rowCount(), 1);
        EXPECT_EQ(FSheet->GridTable->item(0, 0), nullptr);
        EXPECT_EQ(FSheet->GridDetail->rowCount(), 1);
        EXPECT_EQ(FSheet->LblTrigger->text().toStdString(), "Triggered (--)");
        EXPECT_FALSE(FSheet->BtnJumpTrigger->isEnabled());
        for (auto *b :
             {FSheet->BtnWireshark, FSheet->BtnExport, FSheet->BtnSelectionUp, FSheet->BtnSelectionDown})
            EXPECT_FALSE(b->isEnabled());
        // A step up must be harmless with nothing to select.
        FSheet->BtnSelectionClick(-1);
        EXPECT_EQ(FSheet->SelectedRow(), 0);
    }
}

TEST_F(CaptureSheet, SelectionMovesWithinTheRowsAndHighlightsTheRecordsBytes)
{
    // The five blocks of 320 bytes at 16 bytes per row.
    EXPECT_EQ(FSheet->GridDetail->rowCount(), 20);
    const QColor highlight = FSheet->GridDetail->palette().color(QPalette::Highlight);
    const QColor base = FSheet->GridDetail->palette().color(QPalette::Base);
    // Row 0 is the frame 0..71: byte 71 (row 4, offset 7: column 9) is in,
    // byte 72 (column 11) is not; the offset column never is.
    EXPECT_EQ(DetailBackground(0, 2), highlight);
    // The hex columns start at 2 and skip column 10 between the two halves: offset 7 is column 9,
    // offset 8 is column 11. The character columns start at 20 and skip 28 in the same way, so
    // offset 7 is also column 27.
    EXPECT_EQ(DetailBackground(4, 9), highlight);
    EXPECT_EQ(DetailBackground(4, 27), highlight);
    EXPECT_EQ(DetailBackground(4, 11), base);
    EXPECT_EQ(DetailBackground(0, 0), base);

    FSheet->BtnSelectionClick(-1); // Up on the first row stays there
    EXPECT_EQ(FSheet->SelectedRow(), 0);
    ui_test::Click(*FSheet->BtnSelectionDown);
    ui_test::Click(*FSheet->BtnSelectionDown);
    EXPECT_EQ(FSheet->SelectedRow(), 2);
    EXPECT_EQ(FSheet->GridTable->currentRow(), 2);
    // The third record is the frame from 84 to 151, and 151 = 9 * 16 + 7.
    EXPECT_EQ(DetailBackground(9, 9), highlight); // byte 151
    EXPECT_EQ(DetailBackground(9, 11), base);     // byte 152
    // More steps than there are rows: the selection stops at the last record, index 5.
    for (int i = 0; i < 10; ++i)
        FSheet->BtnSelectionClick(1);
    EXPECT_EQ(FSheet->SelectedRow(), 5);

    // A click in the table selects too.
    FSheet->GridTable->setCurrentCell(1, 3);
    EXPECT_EQ(FSheet->SelectedRow(), 1);

    // Red bytes: the error byte at 300 (row 18, offset 12: columns 15 and 33).
    const ethernet::ui::TDetailCell error = ethernet::ui::DetailCell(FData, 18, 15, 0, 0);
    EXPECT_EQ(error.Text.toStdString(), "FE");
    EXPECT_TRUE(error.Red);
    const ethernet::ui::TDetailCell errorDecode = ethernet::ui::DetailCell(FData, 18, 33, 0, 0);
    EXPECT_EQ(errorDecode.Text.toStdString(), "!");
    EXPECT_TRUE(errorDecode.Red);
    const ethernet::ui::TDetailCell plain = ethernet::ui::DetailCell(FData, 15, 0, 0, 0);
    // Row 15 starts at byte 240, hexadecimal F0. The trailing blank is the place where a marked
    // row has its star.
    EXPECT_EQ(plain.Text.toStdString(), "0000F0 ");
    EXPECT_FALSE(plain.Red);
    const ethernet::ui::TDetailCell term = ethernet::ui::DetailCell(FData, 17, 20, 0, 0); // byte 272
    // The terminate byte is a control byte as well, but a regular one, so it gets a letter and
    // stays black, unlike the error byte.
    EXPECT_EQ(term.Text.toStdString(), "T");
    EXPECT_FALSE(term.Red);
    // Row 20 would start at byte 320, just behind the last one.
    EXPECT_EQ(ethernet::ui::DetailCell(FData, 20, 2, 0, 0).Text.toStdString(), ""); // past the data
}

TEST_F(CaptureSheet, TriggerLabelAndJump)
{
    EXPECT_TRUE(FSheet->LblTrigger->isHidden());
    EXPECT_FALSE(FSheet->BtnJumpTrigger->isEnabled());
    FSheet->SetTriggered(true);
    EXPECT_FALSE(FSheet->LblTrigger->isHidden());
    EXPECT_EQ(FSheet->LblTrigger->text().toStdString(), "Triggered (No. 5)");
    ASSERT_TRUE(FSheet->BtnJumpTrigger->isEnabled());
    // The trigger marker sits on byte 271: the offset cell of its row is red.
    const ethernet::ui::TDetailCell marked = ethernet::ui::DetailCell(FData, 271 / 16, 0, 0, 0);
    // 271 / 16 is row 16, whose first byte is 256, hexadecimal 100.
    EXPECT_EQ(marked.Text.toStdString(), "000100*");
    EXPECT_TRUE(marked.Red);

    // A short byte grid, so that the jump has to scroll it.
    FSheet->hsplit_result->setSizes({400, 120});
    // Lets the splitter's new sizes take effect, so that the jump works with the short grid.
    QApplication::processEvents();
    FSheet->SelectRow(0);
    EXPECT_EQ(FSheet->DetailTopRow(), 0);
    ui_test::Click(*FSheet->BtnJumpTrigger);
    EXPECT_EQ(FSheet->SelectedRow(), 4);
    const int top = FSheet->DetailTopRow();
    // The grid must have moved, but not beyond row 16, which holds the trigger.
    EXPECT_GT(top, 0);
    EXPECT_LE(top, 271 / 16);
    // The scroll bar counts the data rows from 1, the top row from 0.
    EXPECT_EQ(FSheet->ScrlDetail->value(), top + 1);
}

TEST_F(CaptureSheet, DisplayFilter)
{
    struct Case {
        bool frame, gap, malformed;
        std::vector<std::string> types;
        const char *trigger;
    };
    // Records are numbered anew after filtering: the trigger frame is No. 5 of everything but No.
    // 3 among the frames. When its type is filtered out, the label falls back to dashes.
    const Case cases[] = {
        {true, false, false, {"Frame", "Frame", "Frame"}, "Triggered (No. 3)"},
        {false, false, true, {"Malformed"}, "Triggered (--)"},
        {false, true, false, {"Gap", "Gap"}, "Triggered (--)"},
        {true, true, true, {"Frame", "Gap", "Frame", "Gap", "Frame", "Malformed"}, "Triggered (No. 5)"},
    };
    FSheet->SetTriggered(true);
    for (const Case &c : cases) {
        FSheet->BtnDisplayFrame->SetChecked(c.frame);
        FSheet->BtnDisplayGap->SetChecked(c.gap);
        FSheet->BtnDisplayMalformed->SetChecked(c.malformed);
        // The toggles are set by code, so the click handler is called directly to apply the three
        // states together.
        FSheet->BtnDisplayClick();
        std::vector<std::string> types;
        for (int r = 0; r < FSheet->GridTable->rowCount(); ++r)
            types.push_back(FSheet->GridTable->item(r, 2)->text().toStdString());
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(FSheet->LblTrigger->text().toStdString(), c.trigger);
        // Filtering puts the selection back on the first row, since the old index may mean another
        // record or none.
        EXPECT_EQ(FSheet->SelectedRow(), 0);
    }
    // A toggle click filters too.
    ui_test::Click(*FSheet->BtnDisplayGap);
    // The last case left everything on, so dropping the two gaps leaves three frames and the
    // malformed record.
    EXPECT_EQ(FSheet->GridTable->rowCount(), 4);
}

TEST_F(CaptureSheet, WiresharkOnlyWithAViewerWhichGetsEachNewPcapFile)
{
    // No viewer is configured yet, so the button is hidden.
    EXPECT_TRUE(FSheet->BtnWireshark->isHidden());

    const fs::path script = FDir / "viewer";
    std::ofstream(script) << "#!/bin/sh\nexec </dev/null >/dev/null 2>&1\n"
                          << "echo \"$2\" >> '" << (FDir / "opened").string() << "'\n"
                          << "while :; do sleep 0.05; done\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(FDir / "program" / "SysFile" / "Orvelin.ini")
        << "[CaptureViewer]\nPath=" << script.string() << "\n";
    // The ini file was written after the first lookup. The lookup has to be reset, and OnShow run
    // again, before the button can appear.
    ethernet::ResetViewerPathLookup();
    FSheet->OnShow();
    ASSERT_FALSE(FSheet->BtnWireshark->isHidden());

    // Reads the whole log again every 10 ms until it has the wanted number of lines, for about ten
    // seconds at most. After that it returns what there is, so the caller has to check the result.
    const auto opened = [this](std::size_t wanted) {
        std::vector<std::string> names;
        for (int i = 0; i < 1000 && names.size() < wanted; ++i) {
            std::this_thread::sleep_for(10ms);
            names.clear();
            std::ifstream in(FDir / "opened");
            for (std::string line; std::getline(in, line);)
                names.push_back(fs::path(line).filename().string());
        }
        return names;
    };
    ui_test::Click(*FSheet->BtnWireshark);
    EXPECT_TRUE(ethernet::IsViewerRunning());
    EXPECT_TRUE(FApp->StopViewerWatcher);
    // Waits until the first viewer has written its line; the next click closes it, and the line
    // could be lost.
    ASSERT_EQ(opened(1).size(), 1U);
    ui_test::Click(*FSheet->BtnWireshark); // closes the first viewer, then opens the new file
    const std::vector<std::string> pcaps = Exported(".pcap");
    ASSERT_EQ(pcaps.size(), 2U);
    EXPECT_TRUE(Exported(".txt").empty());
    // The log is in launch order and the file list is sorted by name, so this also requires that a
    // later export gets a name that sorts later.
    EXPECT_EQ(opened(2), pcaps);
    // Three frames: the 24-byte head, then 16 bytes and the MAC bytes each.
    EXPECT_EQ(fs::file_size(CaptureFolder() / pcaps[0]), 24U + 16 + 64 + 16 + 60 + 16 + 64);
    EXPECT_TRUE(MessageBoxes.empty());
}

TEST_F(CaptureSheet, AFailedExportShowsTheErrorBox)
{
    // The documents folder is a file: nothing can be written under it.
    fs::remove_all(FDir / "Documents");
    // With a plain file in its place, the folder path below it can neither be opened nor created.
    std::ofstream(FDir / "Documents") << "x";
    ui_test::Click(*FSheet->BtnWireshark);
    // Exactly one box for the failed export, and no viewer is started on a file that does not
    // exist.
    EXPECT_EQ(MessageBoxes.size(), 1U);
    EXPECT_FALSE(ethernet::IsViewerRunning());
}

TEST_F(CaptureSheet, ExportOpensTheDialogAndWritesWhatItChose)
{
    EXPECT_EQ(FSheet->ExportFileTypes(), ethernet::kAllExportTypes);
    // Has to be called before the click that opens the dialog. That click does not return while
    // the modal dialog is open, so the timer fires inside the dialog's own event loop and finds it
    // as the active modal widget.
    const auto answer = [](bool ok, bool keepPcap) {
        QTimer::singleShot(0, [ok, keepPcap] {
            auto *dlg = dynamic_cast<TForm_CaptureExport *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle().toStdString(), "Capture Export");
            if (!keepPcap)
                ui_test::Click(*dlg->BtnLibpcap);
            ui_test::Click(ok ? *dlg->CmdOK() : *dlg->CmdCancel());
        });
    };
    // libpcap is unticked and then cancelled: the change is dropped, and no text file is written.
    answer(false, false);
    ui_test::Click(*FSheet->BtnExport);
    EXPECT_EQ(FSheet->ExportFileTypes(), ethernet::kAllExportTypes);
    EXPECT_TRUE(Exported(".txt").empty());

    // The selected record goes into the export, where index 2 appears as "No.3".
    FSheet->SelectRow(2);
    answer(true, false);
    ui_test::Click(*FSheet->BtnExport);
    // Bit 0 of the mask is the libpcap file; the other types stay chosen.
    const auto noPcap = static_cast<ethernet::TCaptureExportTypes>(ethernet::kAllExportTypes & ~1u);
    EXPECT_EQ(FSheet->ExportFileTypes(), noPcap);
    EXPECT_TRUE(Exported(".pcap").empty());
    const std::vector<std::string> texts = Exported(".txt");
    ASSERT_EQ(texts.size(), 1U);
    std::ifstream in(CaptureFolder() / texts[0]);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("=== Selected Bytes (No.3)"), std::string::npos);

    // The next dialog starts from the remembered choice.
    QTimer::singleShot(0, [noPcap] {
        auto *dlg = dynamic_cast<TForm_CaptureExport *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // The choice confirmed with OK is kept by the sheet and handed to the next dialog.
        EXPECT_EQ(dlg->FileTypes(), noPcap);
        ui_test::Click(*dlg->CmdCancel());
    });
    ui_test::Click(*FSheet->BtnExport);
}

TEST_F(CaptureSheet, ExportDialogOkOnlyWhileAToggleIsChecked)
{
    TForm_CaptureExport dlg(static_cast<QWidget *>(nullptr));
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Capture Export");
    EXPECT_EQ(dlg.size(), QSize(640, 210));
    EXPECT_TRUE(dlg.CmdApply()->isHidden());
    EXPECT_EQ(dlg.FileTypes(), ethernet::kAllExportTypes);
    framework::ui::TQvPanelButton *toggles[] = {dlg.BtnLibpcap, dlg.BtnTable, dlg.BtnSelected, dlg.BtnAll};
    const char *captions[] = {"libpcap", "Table", "Selected bytes", "All bytes"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(toggles[i]->text().toStdString(), captions[i]);
    // Unticking one after the other: OK goes off with the last one, and
    // comes back with any one.
    for (int i = 0; i < 4; ++i) {
        ui_test::Click(*toggles[i]);
        // The button stays on while toggles remain checked and goes off at i = 3, when the last
        // one is cleared.
        EXPECT_EQ(dlg.CmdOK()->isEnabled(), i < 3) << i;
    }
    EXPECT_EQ(dlg.FileTypes(), 0);
    ui_test::Click(*dlg.BtnSelected);
    EXPECT_TRUE(dlg.CmdOK()->isEnabled());
    // The file types form a mask with one bit for each kind, shifted by its enum value.
    EXPECT_EQ(dlg.FileTypes(), 1u << ethernet::cfDetailSelected);
    // Setting the mask from code has to refresh the OK button just as a click does.
    dlg.SetFileTypes(0);
    EXPECT_FALSE(dlg.CmdOK()->isEnabled());
}

TEST_F(CaptureSheet, CopyFromTheTableAndTheByteGrid)
{
    FSheet->SelectRow(1);
    // One handler serves both grids and decides by its argument: the table gives the selected
    // record as a line with tabs, the byte grid gives a dump of the record's bytes, here the 12
    // from position 72.
    FSheet->MenuCopyCellClick(FSheet->GridTable);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "2\t0.005\tGap\t12\t-\t-");
    FSheet->MenuCopyCellClick(FSheet->GridDetail);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), ethernet::CaptureByteDump(FData, 72, 12));
}

TEST_F(CaptureSheet, ScrollBarRanges)
{
    struct Case {
        int rows, visible;
        bool enabled;
        int max;
    };
    // rows count the fixed row.
    const Case cases[] = {{1, 10, false, 1}, {11, 10, false, 1}, {13, 10, true, 3}, {8193, 20, true, 8173}};
    // When the data rows do not fit, the last top row is rows - visible: 13 - 10 = 3 shows data
    // rows 3 to 12. Eleven rows hold ten data rows, which just fit, so the bar is off and its
    // range shrinks to 1.
    for (const Case &c : cases) {
        const ethernet::ui::TGridScroll s = ethernet::ui::GridScrollRange(c.rows, 1, c.visible);
        EXPECT_EQ(s.Enabled, c.enabled) << c.rows;
        EXPECT_EQ(s.Min, 1);
        EXPECT_EQ(s.Max, c.max) << c.rows;
        EXPECT_EQ(s.Page, c.visible);
    }
}

TEST_F(CaptureSheet, OffscreenScreenshotShowsTableGridAndErrors)
{
    FSheet->SetTriggered(true);
    FSheet->SelectRow(2);
    QApplication::processEvents();
    const QImage image = FSheet->grab().toImage();
    ASSERT_EQ(image.size(), QSize(1000, 640));
    // Saved before the pixel checks, so the picture is there to look at when one of them fails.
    image.save(QString::fromStdString((fs::path(ORVELIN_BUILD_TEST_DIR) / "capture_sheet.png").string()));
    const auto count = [&image](const QRect &area, const auto &match) {
        int n = 0;
        // The bottom and right of a QRect belong to the area, hence the comparison with <=.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += match(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    const QColor highlight = FSheet->GridDetail->palette().color(QPalette::Highlight);
    const auto red = [](const QColor &c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    const QRect table(FSheet->GridTable->mapTo(FSheet.get(), QPoint(0, 0)), FSheet->GridTable->size());
    const QRect detail(FSheet->GridDetail->mapTo(FSheet.get(), QPoint(0, 0)), FSheet->GridDetail->size());
    const QRect control(FSheet->PaneControl->mapTo(FSheet.get(), QPoint(0, 0)), FSheet->PaneControl->size());
    // Background colours are sampled from the picture itself, so the counts do not depend on a
    // fixed palette.
    const QColor background = image.pixelColor(table.center());
    EXPECT_GT(count(table, [&](const QColor &c) { return c != background; }), 1000);
    EXPECT_GT(count(table, red), 20);
    // The 68 bytes of the selected record must appear as a highlighted area.
    EXPECT_GT(count(detail, [&](const QColor &c) { return c == highlight; }), 1000);
    const QColor panel = image.pixelColor(control.bottomRight() - QPoint(2, 2));
    EXPECT_GT(count(control, [&](const QColor &c) { return c != panel; }), 1000);
}

} // namespace

// The application object lives on the stack, so that Qt (and the font
// set-up below it) is torn down before the leak check at exit.
int main(int argc, char **argv)
{
    // Qt reads the platform when the application object is built, so this has to come before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
