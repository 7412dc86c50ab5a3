// The stream entry editor on the offscreen platform, over a real channel
// window of the 100GbE build, its frame format and a working stream set, with
// stand-ins of the manager's message box and cursor keypad (defined here):
// the gap keypads' limits and range lines, the header page's order and
// pattern text, pattern files, Prev/Next and what Cancel restores.
#include "AmIf.h"
#include "QtTestSupport.h"
#include "app/EthernetParams.h"
#include "engine/ArpData.h"
#include "engine/Calc100G.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "engine/StreamFiles.h"
#include "framework/AppBase.h"
#include "framework/ParamConv.h"
#include "framework/ui/CustomKeypad.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/FormInterfaces.h"
#include "port/numfmt.h"
#include "ui/FrmMain.h"
#include "ui/GapRange.h"
#include "ui/HeaderTabs.h"
#include "ui/MorveltMain.h"
#include "ui/StreamEntry.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

// A made-up non-null handle that serves purely as the key under which SetUp adds the channel and
// Window() finds it again. No real window stands behind it.
HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

// State shared between the tests and the AmIf functions below, which have C linkage and no access
// to the fixture. Tests set the answers before they trigger a dialog and read the records
// afterwards. StreamEntryEditor::SetUp replaces the whole object, so nothing carries over from one
// editor test to the next.
struct Manager {
    std::vector<std::string> boxes;
    // Answers to questions in turn (1 yes); none left: yes.
    std::deque<int> answers;
    // Not used up when read: the same value answers each later keypad until a test changes it.
    // Left empty, it makes the keypad act as cancelled.
    std::optional<std::int64_t> keypadAnswer;
    // Copies of the requests in the order of opening, so a test can check the limits the editor
    // asked for.
    std::vector<QVCURSORKEYPADINFO> keypad;
    // The keyboard's text (none: cancelled).
    std::optional<std::string> keyboardAnswer;
    // Buffer sizes passed in, one per opening, so the length also counts how often the keyboard
    // came up.
    std::vector<std::uint32_t> keyboardSizes;
} g_manager;

} // namespace

// Answers at once instead of showing a window. The value goes back through the caller's notify
// callback, and a callback result of 0 counts as accepted and is returned as 1. llMinimum and
// llMaximum are not checked here, so a value out of range reaches the callback as it is and has to
// be turned down there.
extern "C" int32_t AmIfShowCursorKeypadWindow(void *request)
{
    auto *info = static_cast<QVCURSORKEYPADINFO *>(request);
    // Recorded before the answer is looked at, so a cancelled opening is counted too.
    g_manager.keypad.push_back(*info);
    if (!g_manager.keypadAnswer)
        return 0;
    QVCURSORKEYPADNOTICE notice{info->dwParamID, 0, *g_manager.keypadAnswer};
    return info->lpfnNotify(&notice, info->lpUserData) == 0 ? 1 : 0;
}

extern "C" int32_t AmIfInputString(HWND, char *text, uint32_t size)
{
    g_manager.keyboardSizes.push_back(size);
    if (!g_manager.keyboardAnswer)
        return 0;
    // The size includes the terminating zero: with 81, at most 80 characters of the answer arrive
    // and a longer one is cut.
    std::snprintf(text, size, "%s", g_manager.keyboardAnswer->c_str());
    return 1;
}

// Records only the text; title and flags are ignored. Errors and questions both come through here,
// so a plain message also takes the front answer if one is queued.
extern "C" int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    g_manager.boxes.emplace_back(text);
    if (g_manager.answers.empty())
        return 6;
    const int answer = g_manager.answers.front();
    // Each answer serves one box. Once the queue is empty the function is back to 6, so a test
    // that needs a No must queue a 7 for each question.
    g_manager.answers.pop_front();
    return answer;
}

namespace
{

namespace fs = std::filesystem;
using namespace ethernet;
using Texts = std::vector<std::string>;

// ------------------------------------------------------------------ gap range helpers

class GapRangeHelpers : public ::testing::Test
{
  protected:
    // Sets up just an application object and a number format; these helpers are tested without a
    // channel window or an editor.
    void SetUp() override
    {
        framework::AppInstance = new framework::TAppBase(0x400, "100GbE", 0);
        // The number format belongs to the process, not to the fixture, so the old one is kept for
        // TearDown to put back.
        FSaved = port::numberFormat();
        // A point for decimals and a comma between thousands, so expected texts such as "1,235"
        // and "12.50" do not depend on the machine's locale.
        port::setNumberFormat({'.', ","});
    }
    void TearDown() override
    {
        port::setNumberFormat(FSaved);
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
    }
    port::NumberFormat FSaved;
};

// The expected limits are worked out from bytes on the line. A 64-byte frame with its 8 bytes of
// preamble is 72, so the least gap of 9 gives 81 bytes per frame. Full rate is taken at 84 bytes
// (12 bytes of gap), hence 84 / 81 = 103.7 % at most. 100 Gbit/s is 12.5e9 bytes per second, hence
// 12.5e9 / 81 frames per second and 81 / 12.5e9 seconds.
TEST_F(GapRangeHelpers, KeypadLimitsInTheInputUnitSmallerFirst)
{
    TStreamData data(0, nullptr);
    TStreamEntry &entry = data.Entry(0);
    entry.FrameSizeType = 0;
    entry.FrameSizeValue = 64;
    // Has to be asked for the same mode, 0, that the stream data above was built with, as the
    // upper limits follow from it.
    const double max_bytes = static_cast<double>(MaxGapBytesOfMode(0));
    // 64-byte frames: 9 bytes at least; the rates fall as the gap grows.
    const struct {
        TGapUnit unit;
        TGapInput input;
        double min, max;
        int precision;
        const char *title;
    } cases[] = {
        {gtByte, TGapInput::Value, 9, max_bytes, 5, "Gap Size Value"},
        {gtByte, TGapInput::Min, 9, max_bytes, 0, "Gap Size Min"},
        {gtByte, TGapInput::Max, 9, max_bytes, 0, "Gap Size Max"},
        {gtPerc, TGapInput::Value, 84.0 / (max_bytes + 72) * 100, 84.0 / 81 * 100, 9, "Rate Value"},
        {gtPerc, TGapInput::Min, 84.0 / (max_bytes + 72) * 100, 84.0 / 81 * 100, 9, "Rate Min"},
        {gtFps, TGapInput::Max, 12.5e9 / (max_bytes + 72), 12.5e9 / 81, 3, "Rate Max"},
        {gtSec, TGapInput::Value, 81 / 12.5e9, (max_bytes + 72) / 12.5e9, 9, "Interval Value"},
    };
    // For bytes and seconds the least gap gives Min, while for percent and frames per second it
    // gives Max. The limits must therefore be swapped for the rates, or the keypad would get a
    // range with its ends reversed. In bytes, Value takes five decimals but Min and Max take whole
    // numbers.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        entry.GapInputUnit = c.unit;
        const TGapKeypadLimits limits = GapKeypadLimits(entry, c.input);
        EXPECT_DOUBLE_EQ(limits.Min, c.min);
        EXPECT_DOUBLE_EQ(limits.Max, c.max);
        EXPECT_EQ(limits.Precision, c.precision);
        EXPECT_EQ(GapKeypadTitle(c.unit, c.input), c.title);
    }
    // Frames above 16,000 bytes need 10 bytes of gap.
    entry.GapInputUnit = gtByte;
    // The first size above the 16,000 limit, so a comparison that is off by one would show here.
    entry.FrameSizeValue = 16001;
    EXPECT_DOUBLE_EQ(GapKeypadLimits(entry, TGapInput::Value).Min, 10);
}

// Whole numbers get no decimals. Others get as many as four significant digits need, but no more
// than the precision: 0.000123456 needs seven (0.0001235) and is cut to five (0.00012) when the
// precision is 5. Digits before the point are not dropped, so 1234.6 becomes 1,235.
TEST_F(GapRangeHelpers, RangeNumbersKeepFourSignificantDigits)
{
    const struct {
        double x;
        int precision;
        const char *text;
    } cases[] = {
        {12.5, 5, "12.50"},          {9, 5, "9"},
        {1234.6, 5, "1,235"},        {1500017328128.0, 5, "1,500,017,328,128"},
        {0.5, 9, "0.5000"},          {0.000123456, 9, "0.0001235"},
        {0.000123456, 5, "0.00012"}, {103.703703704, 9, "103.7"},
        {-2.25, 3, "-2.250"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GapRangeNumber(c.x, c.precision), c.text) << c.x << " / " << c.precision;
}

// The forms are tried from long to short: range with step (36 characters), range alone (22), then
// the lower limit with dots. The last one is returned even when it does not fit, as the room of 1
// shows, so the caller never gets an empty line.
TEST_F(GapRangeHelpers, ShortRangeTextTakesTheFirstFormThatFits)
{
    // Builds the test for fitting that the function is handed. Counting characters in place of
    // measuring a font keeps the limits exact.
    const auto widest = [](std::size_t room) {
        return [room](const std::string &text) { return text.size() <= room; };
    };
    const struct {
        std::size_t room;
        const char *text;
    } cases[] = {
        {100, "9 to 1,500,017,328,128 (Step 0.1250)"},
        {36, "9 to 1,500,017,328,128 (Step 0.1250)"},
        {35, "9 to 1,500,017,328,128"},
        {22, "9 to 1,500,017,328,128"},
        {21, "9 to ..."},
        {1, "9 to ..."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortGapRangeText(9, 1500017328128.0, 0.125, 5, widest(c.room)), c.text) << c.room;
}

// ------------------------------------------------------------------ the editor

class StreamEntryEditor : public ::testing::Test
{
  protected:
    // Qt widgets need an application object before the first of them is built; one is enough for
    // the whole suite.
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }
    void SetUp() override
    {
        // The process id keeps test runs going on at the same time apart. The directory is emptied
        // first in case an earlier process with the same id left files in it.
        FDir = fs::temp_directory_path() / ("orvelin_stream_entry_" + std::to_string(::getpid()));
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        // Copied into a string at once, because the pointer from getenv may no longer hold the old
        // value after setenv. HOME then leads to the temporary directory, which is where the
        // export test looks for its file.
        FOldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        ::setenv("HOME", FDir.c_str(), 1);
        framework::SetNeedSwap(true);
        CreateEthernetApplication(0x400, "100GbE", 0, "E10");
        // Must come before any use of Window() or Main(), which look the channel up and use the
        // result without a null check.
        framework::AppInstance->AddChannel(nullptr, kChannel);
        // Cleared after the application and its window are built, so a box raised while they start
        // does not count in a test.
        g_manager = Manager();
        FStreams = std::make_unique<TStreamParams>(Params(), StreamParamID, StreamModifierParamID);
        // Holds a plain pointer to FStreams, which therefore has to be built first and destroyed
        // last.
        FData = std::make_unique<TStreamData>(Main().Ethernet().StartupMode(), Main().Ethernet().FrameDef(),
                                              FStreams.get());
        // Counts the editor's requests to redraw its owner. The tests use it to tell an accepted
        // edit from a cancelled or refused one.
        FOwner.UpdateDisplay = [this] { ++FRefreshes; };
    }
    void TearDown() override
    {
        // Users go before what they use. The editor points to the stream data and is a child of
        // the channel window; if the application went first, Qt would delete the editor along with
        // its parent and FEditor would delete it a second time.
        FEditor.reset();
        FData.reset();
        FStreams.reset();
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
        ::setenv("HOME", FOldHome.c_str(), 1);
        fs::remove_all(FDir);
    }

    // Casting to a reference throws on a window of another type, so a wrong setup ends the test
    // right here rather than further on.
    framework::TForm_App &Window()
    {
        return dynamic_cast<framework::TForm_App &>(*framework::AppInstance->FindChannel(kChannel)->View());
    }
    TForm_100GMain &Main() { return dynamic_cast<TForm_100GMain &>(Window()); }
    framework::TParamMgr &Params() { return Window().Channel().Parameters(); }

    // Builds an editor without running it as a modal dialog, so a test can click and check step by
    // step. The previous editor is destroyed, so a reference from an earlier call must not be used
    // after this one. Tests that need another owner callback set it in FOwner beforehand.
    TForm_StreamEntry &Open(int stream_no)
    {
        FEditor = std::make_unique<TForm_StreamEntry>(Window().Widget());
        FEditor->SetMainForm(&Window());
        FEditor->SetStreamData(FData.get());
        FEditor->SetArpResolveData(&Main().Ethernet().ArpResovleMng().Data());
        FEditor->SetEntryOwner(FOwner);
        FEditor->SetParameters(Params());
        // Last of the setters, once the form has its data, owner and parameters: this picks the
        // stream to show.
        FEditor->SetEntry(stream_no, FData->Entry(stream_no));
        return *FEditor;
    }

    // The header stack of a stream, brought up to date.
    void SetFormat(int stream_no, const std::vector<std::string> &ids)
    {
        // Replaces the whole stack rather than adding to it. Tests call this before FindField,
        // since a field such as IPV4_TTL can be found only while its header is in the stack.
        TFrameData &frame = *FData->Entry(stream_no).HeaderPattern.FrameData();
        frame.HeaderList().Assign(ids);
        frame.EnsureUpdated(true);
        FData->Update();
    }

    // Hidden pages stay in the tab widget, so they are skipped here and the result is what a user
    // sees, from left to right. Needs an editor from Open.
    std::vector<std::string> TabOrder() const
    {
        std::vector<std::string> names;
        QTabWidget &pages = *FEditor->HeaderPages();
        for (int i = 0; i < pages.count(); ++i)
            if (pages.isTabVisible(i))
                names.push_back(pages.tabText(i).toStdString());
        return names;
    }

    // A pattern file of `count` bytes 0, 1, 2 ...
    std::string PatternFile(int count)
    {
        const fs::path path = FDir / ("pattern_" + std::to_string(count) + ".txt");
        // Binary, so that the line ends written below reach the file unchanged on every platform.
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < count; ++i) {
            char hex[4];
            // Two digits, a blank and the terminating zero fill the four characters exactly. The
            // mask keeps it at two digits: byte 256 is written as 00 again.
            std::snprintf(hex, sizeof hex, "%02X ", i & 0xFF);
            out << hex;
            if (i % 16 == 15)
                out << "\r\n";
        }
        return path.string();
    }

    // Runs `script` once the next modal window is open.
    static void WhenModal(std::function<void(QWidget &)> script)
    {
        // Has to be called before the code that opens the window, as that call does not return
        // until the window closes. The zero timer fires from the window's own event loop, and the
        // script must close the window or the test hangs. Locals the script captures by reference
        // must outlive that call.
        QTimer::singleShot(0, [script] {
            QWidget *w = QApplication::activeModalWidget();
            // Inside the lambda this leaves only the lambda, not the test.
            ASSERT_NE(w, nullptr);
            script(*w);
        });
    }

    fs::path FDir;
    std::string FOldHome;
    std::unique_ptr<TStreamParams> FStreams;
    std::unique_ptr<TStreamData> FData;
    std::unique_ptr<TForm_StreamEntry> FEditor;
    TStreamEntryOwner FOwner;
    int FRefreshes = 0;
};

TEST_F(StreamEntryEditor, ImportedPatternHidesTheHeaderTabsAndPutsThePatternFirst)
{
    SetFormat(0, {EthernetHeaderID(0), "IPV4"});
    TForm_StreamEntry &editor = Open(0);
    EXPECT_EQ(TabOrder(), (Texts{"Ethernet", "IPv4", "Modifiers", "Header Pattern"}));
    // The editor is not shown, so isVisible() would be false for every widget; isVisibleTo() tells
    // whether the button would appear with its page.
    EXPECT_FALSE(editor.BtnImport()->isVisibleTo(editor.PageHeaderPattern()));

    ASSERT_TRUE(editor.ImportPatternFile(PatternFile(20)));
    EXPECT_EQ(TabOrder(), (Texts{"Header Pattern", "Modifiers"}));
    EXPECT_EQ(editor.HeaderPages()->currentWidget(), editor.PageHeaderPattern());
    EXPECT_TRUE(editor.BtnImport()->isVisibleTo(editor.PageHeaderPattern()));
    // Sixteen bytes a line with a double blank after the eighth, so 20 bytes make one full line
    // and four more.
    EXPECT_EQ(editor.TxtHeaderPattern()->toPlainText().toStdString(),
              "00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F\n10 11 12 13");
    EXPECT_EQ(FRefreshes, 1);
    EXPECT_EQ(g_manager.boxes, Texts{});
}

TEST_F(StreamEntryEditor, PatternTextMarksCountedBytesAndTheIcmpChecksum)
{
    TStreamEntry &entry = FData->Entry(0);
    SetFormat(0, {EthernetHeaderID(0), "IPV6", Icmpv6HeaderID(idEcho)});
    entry.DA.SetType = ctIncrement;
    entry.DA.Offset = 3;
    entry.DA.Length = 2;
    FData->Update();
    TForm_StreamEntry &editor = Open(0);
    // Counted DA bytes 3 and 4; 14 + 40 header bytes, the ICMPv6 type and
    // code, then the checksum (bytes 56 and 57); the automatic Ether type
    // and next header.
    const std::string lines[] = {"00 00 00 XX XX 00 00 00  00 00 00 00 86 DD 60 00",
                                 "00 00 00 06 3A FF 00 00  00 00 00 00 00 00 00 00",
                                 "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00",
                                 "00 00 00 00 00 00 80 00  XX XX 00 00 00 00"};
    // The text edit gives plain line feeds, while HeaderPatternText separates the same lines with
    // a carriage return and a line feed.
    EXPECT_EQ(editor.TxtHeaderPattern()->toPlainText().toStdString(),
              lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3]);
    EXPECT_EQ(HeaderPatternText(entry), lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3]);

    // An active custom modifier over the hop limit (byte 21).
    entry.Modifiers[1].SetField(entry.FindField("IPV6_HOP"));
    entry.Modifiers[1].SetType = ctRandom;
    // Back to fixed, so DA bytes 3 and 4 show their value again and the modifier's byte is the
    // only XX in the two lines compared.
    entry.DA.SetType = ctFixed;
    FData->Update();
    const std::string modified = HeaderPatternText(entry);
    // A full line has 48 characters and its line end two, so the second line starts at 50.
    // Searching from there finds the end of that line, and the comparison covers two lines. Byte
    // 21 is the sixth on the second one.
    EXPECT_EQ(modified.substr(0, modified.find("\r\n", 50)),
              "00 00 00 00 00 00 00 00  00 00 00 00 86 DD 60 00\r\n"
              "00 00 00 06 3A XX 00 00  00 00 00 00 00 00 00 00");
}

TEST_F(StreamEntryEditor, PrevAndNextStopAtTheEnds)
{
    const struct {
        int stream;
        const char *label;
        bool prev, next;
    } cases[] = {{0, "Stream 1", false, true}, {7, "Stream 8", true, true}, {15, "Stream 16", true, false}};
    // Stream numbers count from 0 and labels from 1, so 15 is shown as "Stream 16" and is the
    // last.
    for (const auto &c : cases) {
        TForm_StreamEntry &editor = Open(c.stream);
        EXPECT_EQ(editor.LblStreamNo()->text().toStdString(), c.label);
        EXPECT_EQ(editor.BtnPrev()->isEnabled(), c.prev) << c.label;
        EXPECT_EQ(editor.BtnNext()->isEnabled(), c.next) << c.label;
    }
    // Next moves on and takes the shown stream's backup.
    TForm_StreamEntry &editor = Open(14);
    ui_test::Click(*editor.BtnNext());
    EXPECT_EQ(editor.StreamNo(), 15);
    // The same object, not a copy: the editor changes the stream set directly, which is why Cancel
    // needs a backup.
    EXPECT_EQ(editor.Entry(), &FData->Entry(15));
    EXPECT_FALSE(editor.BtnNext()->isEnabled());
}

TEST_F(StreamEntryEditor, CancelAfterPrevRestoresOnlyTheStreamShown)
{
    const int before1 = FData->Entry(1).FrameSizeValue;
    // If the value were 300 already, the final check could not tell a restored stream from an
    // edited one.
    ASSERT_NE(before1, 300);
    int result = -1;
    // The whole session is scripted up front, because EditStreamEntry blocks until the dialog
    // closes. Moving to another stream settles the edits of the one left: the 200 on stream 3
    // stays, while Cancel takes back the 300 on stream 2.
    WhenModal([this](QWidget &w) {
        auto &editor = dynamic_cast<TForm_StreamEntry &>(w);
        g_manager.keypadAnswer = 200;
        ui_test::Click(*editor.EditFrameSize()); // stream 3
        ui_test::Click(*editor.BtnPrev());
        EXPECT_EQ(editor.StreamNo(), 1);
        g_manager.keypadAnswer = 300;
        ui_test::Click(*editor.EditFrameSize()); // stream 2
        EXPECT_EQ(FData->Entry(1).FrameSizeValue, 300);
        ui_test::Click(*editor.CmdCancel());
    });
    result = EditStreamEntry(Window().Widget(), &Window(), Params(), *FData,
                             &Main().Ethernet().ArpResovleMng().Data(), 2, FOwner);
    EXPECT_EQ(result, framework::kModalCancel);
    EXPECT_EQ(FData->Entry(2).FrameSizeValue, 200);
    EXPECT_EQ(FData->Entry(1).FrameSizeValue, before1);
    EXPECT_EQ(FRefreshes, 2);
    EXPECT_EQ(g_manager.boxes, Texts{});
}

TEST_F(StreamEntryEditor, OkKeepsTheEditsAndARefusedCheckStays)
{
    TStreamEntry &entry = FData->Entry(0);
    SetFormat(0, {EthernetHeaderID(0), "IPV4"});
    // Two modifiers on one field: an error.
    for (int i = 0; i < 2; ++i) {
        TFieldModifier &m = entry.Modifiers[static_cast<std::size_t>(i)];
        m.SetField(entry.FindField("IPV4_TTL"));
        m.SetType = ctIncrement;
    }
    FData->Update();
    std::string message;
    // A negative result is an error, which the user cannot answer away. A warning is put as a
    // question instead, as AWarningOfTheCheckAsksAndNoStays shows.
    ASSERT_LT(entry.Validate(message), 0);
    TForm_StreamEntry &editor = Open(0);
    ui_test::Click(*editor.BtnNext());
    EXPECT_EQ(editor.StreamNo(), 0);
    ui_test::Click(*editor.CmdOK());
    EXPECT_EQ(editor.result(), 0);
    // One box for Next and one for OK. No answer is queued, so both boxes return yes, and the
    // editor still neither moves nor closes.
    EXPECT_EQ(g_manager.boxes, (Texts{message, message}));
}

// The first twelve bytes go to the two MAC addresses and the rest to the pattern, so its length is
// the file's less 12: 14 gives 2 and 267 gives 255. The sizes just outside, 13 and 268, must be
// refused and leave the stream as it was.
TEST_F(StreamEntryEditor, PatternImportTakesFourteenToTwoHundredSixtySevenBytes)
{
    const struct {
        int bytes;
        const char *message; // none: taken
        int pattern_length;
    } cases[] = {
        {13, "Data is too short", 0}, {14, nullptr, 2}, {267, nullptr, 255}, {268, "Data is too long", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        // The cases share stream 0, so an import taken by the case before has to be undone first.
        FData->Entry(0).HeaderPattern.Initialize();
        FData->Entry(0).HeaderPattern.FrameData()->HeaderList().Assign({EthernetHeaderID(0)});
        FData->Update();
        TForm_StreamEntry &editor = Open(0);
        const std::string before = HeaderPatternText(FData->Entry(0));
        g_manager.boxes.clear();
        const bool taken = editor.ImportPatternFile(PatternFile(c.bytes));
        EXPECT_EQ(taken, c.message == nullptr);
        TStreamEntry &entry = FData->Entry(0);
        if (c.message != nullptr) {
            EXPECT_EQ(g_manager.boxes, Texts{c.message});
            EXPECT_FALSE(entry.HeaderPattern.IsImported());
            EXPECT_EQ(HeaderPatternText(entry), before);
        } else {
            EXPECT_EQ(g_manager.boxes, Texts{});
            EXPECT_TRUE(entry.HeaderPattern.IsImported());
            EXPECT_EQ(entry.HeaderPattern.Length, c.pattern_length);
            EXPECT_EQ(entry.DA.Value, (framework::TMacAddress{0, 1, 2, 3, 4, 5}));
            EXPECT_EQ(entry.SA.Value, (framework::TMacAddress{6, 7, 8, 9, 10, 11}));
            std::array<std::uint8_t, kMaxPatternBytes> bytes{};
            // The export puts the addresses and the pattern together again, so it returns the size
            // of the file read. For 267 bytes the last one is 266 & 0xFF, which is 10.
            ASSERT_EQ(entry.ExportPatternData(bytes), c.bytes);
            EXPECT_EQ(bytes[static_cast<std::size_t>(c.bytes - 1)], (c.bytes - 1) & 0xFF);
        }
    }
    // A file that is no pattern, and one that is not there.
    const fs::path bad = FDir / "bad.txt";
    // Ends in a single digit, so the last byte is incomplete. The unnamed stream closes at the end
    // of this statement, so the text is in the file before the import reads it.
    std::ofstream(bad) << "00 11 2";
    TForm_StreamEntry &editor = Open(0);
    g_manager.boxes.clear();
    EXPECT_FALSE(editor.ImportPatternFile(bad.string()));
    EXPECT_FALSE(editor.ImportPatternFile((FDir / "missing.txt").string()));
    EXPECT_EQ(g_manager.boxes, (Texts{"Error on reading data", "Error on reading data"}));
}

TEST_F(StreamEntryEditor, PatternExportAsksBeforeOverwriting)
{
    SetFormat(4, {EthernetHeaderID(0)});
    TForm_StreamEntry &editor = Open(4);
    fs::create_directories(FDir / "Documents" / "Velmora" / "Orvelin" / "UserData" / "Stream");
    // Stream number 4 gives 005: the file name counts from 1 like the label, with three digits.
    const fs::path file =
        FDir / "Documents" / "Velmora" / "Orvelin" / "UserData" / "Stream" / "Stream_005.txt";
    ui_test::Click(*editor.BtnExport());
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(g_manager.boxes, Texts{});
    std::array<std::uint8_t, kMaxPatternBytes> read{};
    EXPECT_EQ(ReadHexPatternFile(file.string(), read), 14);

    // Two characters that no export would write, so the file size tells whether the export touched
    // the file.
    std::ofstream(file) << "00";
    g_manager.answers = {7}; // No
    ui_test::Click(*editor.BtnExport());
    EXPECT_EQ(fs::file_size(file), 2u);
    g_manager.answers = {6}; // Yes
    ui_test::Click(*editor.BtnExport());
    EXPECT_EQ(ReadHexPatternFile(file.string(), read), 14);
    EXPECT_EQ(g_manager.boxes, (Texts{"Overwrite existing files?", "Overwrite existing files?"}));
}

TEST_F(StreamEntryEditor, GapKeypadShowsTheUnitsRangeAndClampsTheValue)
{
    TStreamEntry &entry = FData->Entry(0);
    const struct {
        TGapUnit unit;
        const char *typed;
        double stored;
        const char *title;
        const char *shown;
    } cases[] = {
        {gtByte, "5", 9, "Gap Size Value", "9.00000"},
        {gtByte, "100", 100, "Gap Size Value", "100.00000"},
        {gtPerc, "50", 50, "Rate Value", "50.000000000"},
        {gtPerc, "200", 84.0 / 81 * 100, "Rate Value", "103.703703704"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The unit is a setting of the whole stream set; Update() passes it on to the entry, which
        // the check below makes sure of before the keypad opens.
        FData->Setting.GapUnit = c.unit;
        FData->Update();
        ASSERT_EQ(entry.GapInputUnit, c.unit);
        TForm_StreamEntry &editor = Open(0);
        std::string title;
        // Gap values use the program's own keypad window, not the manager's cursor keypad, so the
        // digits are pressed by a script. Typed values outside the range are moved to the nearest
        // limit rather than refused: 5 bytes becomes 9, and 200 % becomes 84 / 81 * 100.
        WhenModal([&](QWidget &w) {
            auto &keypad = dynamic_cast<framework::ui::TForm_CustomKeypad &>(w);
            title = keypad.Title();
            for (const char *k = c.typed; *k != '\0'; ++k)
                keypad.BtnPadClick(*k - '0');
            keypad.BtnEnterClick();
        });
        ui_test::Click(*editor.EditGap(TGapInput::Value));
        EXPECT_EQ(title, c.title);
        EXPECT_NEAR(entry.GapInputValue, c.stored, 1e-6);
        // The field shows as many decimals as the keypad's precision for the unit: five for bytes,
        // nine for percent.
        EXPECT_EQ(editor.EditGap(TGapInput::Value)->text().toStdString(), c.shown);
    }
}

TEST_F(StreamEntryEditor, TheByteGapKeypadShortensItsRangeLine)
{
    TForm_StreamEntry &editor = Open(0);
    std::string range;
    WhenModal([&](QWidget &w) {
        auto &keypad = dynamic_cast<framework::ui::TForm_CustomKeypad &>(w);
        range = keypad.LblRange()->text().toStdString();
        keypad.BtnCloseClick();
    });
    const double before = FData->Entry(0).GapInputValue;
    ui_test::Click(*editor.EditGap(TGapInput::Value));
    // Fixed with five decimals the line would not fit.
    EXPECT_EQ(range, "9 to 1500017328128 (Step 0.00002)");
    EXPECT_EQ(FData->Entry(0).GapInputValue, before);
    EXPECT_EQ(FRefreshes, 0);
}

TEST_F(StreamEntryEditor, AWarningOfTheCheckAsksAndNoStays)
{
    TStreamEntry &entry = FData->Entry(0);
    SetFormat(0, {EthernetHeaderID(0), "IPV4"});
    // 0 to 10 in steps of 3 ends at 9.
    TFieldModifier &m = entry.Modifiers[0];
    m.SetField(entry.FindField("IPV4_TTL"));
    m.SetType = ctIncrement;
    m.MinValue = 0;
    m.MaxValue = 10;
    m.StepValue = 3;
    FData->Update();
    TForm_StreamEntry &editor = Open(0);
    g_manager.answers = {7}; // No
    ui_test::Click(*editor.BtnNext());
    EXPECT_EQ(editor.StreamNo(), 0);
    ASSERT_EQ(g_manager.boxes.size(), 1u);
    EXPECT_NE(g_manager.boxes[0].find("will be changed into 9"), std::string::npos) << g_manager.boxes[0];
    // Set again so that the second Next meets the same warning, whatever the first check left in
    // the modifier.
    m.MaxValue = 10;
    g_manager.answers = {6}; // Yes
    ui_test::Click(*editor.BtnNext());
    EXPECT_EQ(editor.StreamNo(), 1);
    // Yes accepts the correction: the steps go 0, 3, 6, 9, so 9 is stored before the editor moves
    // on.
    EXPECT_EQ(entry.Modifiers[0].MaxValue, 9);
    EXPECT_EQ(g_manager.boxes.size(), 2u);
}

TEST_F(StreamEntryEditor, ControlPageFollowsBurstAndSizeType)
{
    TStreamEntry &entry = FData->Entry(2);
    const struct {
        bool burst;
        int size_type;
        const char *count_label, *count_unit;
    } cases[] = {{false, 0, "Number of Frames", "frame"}, {true, 1, "Number of Bursts", "burst"}};
    for (const auto &c : cases) {
        entry.Burst = c.burst;
        entry.FrameSizeType = c.size_type;
        FData->Update();
        TForm_StreamEntry &editor = Open(2);
        EXPECT_EQ(editor.LblFrameCount()->text().toStdString(), c.count_label);
        EXPECT_EQ(editor.LblFrameCountUnit()->text().toStdString(), c.count_unit);
        EXPECT_EQ(editor.EditBurstGap()->isEnabled(), c.burst);
        EXPECT_EQ(editor.EditFrameSize()->isVisibleTo(&editor), c.size_type == 0);
        EXPECT_EQ(editor.EditGap(TGapInput::Value)->isVisibleTo(&editor), true);
        EXPECT_EQ(editor.EditGap(TGapInput::Max)->isEnabled(), false);
    }
    // The burst toggle (on from the last case) edits the entry, not the
    // parameter of stream 1 it is templated on.
    ASSERT_TRUE(entry.Burst);
    // Read before the click, to compare with afterwards. Were the button tied to the parameter
    // itself, editing stream 3 would change stream 1.
    const std::string template_burst =
        Params().FindFromID(StreamParamID(0, stream_item::kBurst))->DisplayValue();
    TForm_StreamEntry &editor = Open(2);
    auto *burst = editor.findChild<QAbstractButton *>(QStringLiteral("BtnBurst"));
    ASSERT_NE(burst, nullptr);
    ui_test::Click(*burst);
    EXPECT_FALSE(entry.Burst);
    EXPECT_EQ(editor.LblFrameCount()->text().toStdString(), "Number of Frames");
    EXPECT_EQ(Params().FindFromID(StreamParamID(0, stream_item::kBurst))->DisplayValue(), template_burst);
    EXPECT_EQ(FRefreshes, 1);
}

TEST_F(StreamEntryEditor, FrameFormatDialogChangesTheStackAndResetsTheModifiers)
{
    TStreamEntry &entry = FData->Entry(0);
    SetFormat(0, {EthernetHeaderID(0), "IPV4"});
    entry.Modifiers[0].SetField(entry.FindField("IPV4_TTL"));
    entry.Modifiers[0].SetType = ctIncrement;
    FData->Update();
    TForm_StreamEntry &editor = Open(0);
    // Picks IPv6 in the format dialog and confirms. The modifier set above points to an IPv4 field
    // that the new stack no longer has, so it must not stay active.
    WhenModal([](QWidget &w) {
        ui_test::Click(*w.findChild<QWidget *>(QStringLiteral("BtnIPv6")));
        ui_test::Click(*dynamic_cast<framework::TForm_DialogBase &>(w).CmdOK());
    });
    ui_test::Click(*editor.BtnFrameFormat());
    EXPECT_EQ(entry.HeaderPattern.FrameData()->HeaderList().IDs(),
              THeaderList({EthernetHeaderID(0), "IPV6"}).IDs());
    EXPECT_FALSE(entry.Modifiers[0].IsActive());
    EXPECT_EQ(editor.BtnFrameFormat()->text().toStdString(), entry.HeaderPattern.FrameFormatStr());
    EXPECT_EQ(TabOrder(), (Texts{"Ethernet", "IPv6", "Modifiers", "Header Pattern"}));
    // From the ninth byte on, byte n starts at character 3n + 1 because of the double blank, so 37
    // is byte 12, the Ether type. 86 DD stands for IPv6.
    EXPECT_EQ(HeaderPatternText(entry).substr(37, 5), "86 DD");
    EXPECT_EQ(FRefreshes, 1);
    EXPECT_EQ(g_manager.boxes, Texts{});
}

TEST_F(StreamEntryEditor, MacResolveIsRefusedWhilePingRunsAndStopsWhenTheSendFails)
{
    int sends = 0;
    bool send_result = false;
    // Set before Open, which hands the owner to the editor. It returns false throughout, so the
    // second attempt gets as far as sending and no further.
    FOwner.SendStreamSettings = [&] {
        ++sends;
        return send_result;
    };
    TForm_StreamEntry &editor = Open(3);
    Window().Channel().MeasControl().ModifyState(framework::mfPing, true);
    editor.BtnArpResolveClick();
    EXPECT_EQ(g_manager.boxes, Texts{"Cannot execute \"MAC Resolve\", during \"Protocol Ping\" executing"});
    EXPECT_EQ(sends, 0);
    Window().Channel().MeasControl().ModifyState(framework::mfPing, false);
    editor.BtnArpResolveClick();
    EXPECT_EQ(sends, 1);
    // After the failed send nothing was resolved, so the owner is not redrawn and no dialog is
    // left open.
    EXPECT_EQ(FRefreshes, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(StreamEntryEditor, NameAndBurstGapEditorsWriteTheEntry)
{
    TStreamEntry &entry = FData->Entry(5);
    entry.Burst = true;
    entry.FrameSizeValue = 64;
    FData->Update();
    TForm_StreamEntry &editor = Open(5);
    // Auto naming on: a click on the name does nothing, "..." opens the keyboard.
    ui_test::Click(*editor.EditName());
    EXPECT_EQ(g_manager.keyboardSizes, std::vector<std::uint32_t>{});
    g_manager.keyboardAnswer = "Voice";
    ui_test::Click(*editor.findChild<QWidget *>(QStringLiteral("CmdEditName")));
    EXPECT_EQ(g_manager.keyboardSizes, std::vector<std::uint32_t>{81});
    EXPECT_EQ(entry.UserName, "Voice");
    // Typing a name switches automatic naming off; otherwise the next update could replace the
    // typed name.
    EXPECT_FALSE(entry.AutoName);
    EXPECT_EQ(editor.EditName()->text().toStdString(), "Voice");
    // Now the name edit opens it; Cancel keeps the name.
    g_manager.keyboardAnswer.reset();
    ui_test::Click(*editor.EditName());
    EXPECT_EQ(g_manager.keyboardSizes.size(), 2u);
    EXPECT_EQ(entry.UserName, "Voice");

    // The burst gap: from the stream's least gap up to 65535.
    g_manager.keypadAnswer = 500;
    ui_test::Click(*editor.EditBurstGap());
    ASSERT_EQ(g_manager.keypad.size(), 1u);
    EXPECT_EQ(g_manager.keypad[0].llMinimum, 9);
    EXPECT_EQ(g_manager.keypad[0].llMaximum, 65535);
    EXPECT_EQ(entry.BurstGap, 500);
    EXPECT_EQ(editor.EditBurstGap()->text().toStdString(), "500");
    // The keypad function above passes the 5 on unchecked, so the refusal comes from the code
    // behind its callback. Unlike the gap keypad, this one keeps the old value instead of moving
    // to the limit.
    g_manager.keypadAnswer = 5; // below the least gap: refused by the keypad
    ui_test::Click(*editor.EditBurstGap());
    EXPECT_EQ(entry.BurstGap, 500);
    // One for the name and one for the gap of 500; the cancelled keyboard and the refused 5 add
    // none.
    EXPECT_EQ(FRefreshes, 2);
}

} // namespace
