// The select window offscreen: layout, labels, enable bits, keyboard, the
// answer, the screenshot; the exports over the platform object.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvCcSelectDlg.h"
#include "QtTestSupport.h"
#include "QvCcWindows.h"

#include "port/bitmap.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// A request over texts that the test keeps alive.
struct Request {
    // info points into texts, pointers, enableBits and title, so a Request has to stay where it
    // was built for as long as a window uses it.
    std::vector<std::string> texts;
    std::vector<const char *> pointers;
    std::vector<uint8_t> enableBits;
    std::string title = "Choice";
    QVSELECTWINDOWINFO info{};

    // A column count of 0 asks for a single row. The index -1 names no item, and enable bits stay
    // null until Disable is called, which leaves the items clickable.
    Request(std::vector<std::string> items, int32_t columns) : texts(std::move(items))
    {
        // The pointers come from the member, since the items parameter has already been moved
        // from. texts must not change after this loop, or the stored c_str() pointers go stale.
        for (const std::string &t : texts)
            pointers.push_back(t.c_str());
        // The window copies this id into its result, so tests look for 31 in dwParamID, even after
        // Escape.
        info.dwParamID = 31;
        info.lpszTitle = title.c_str();
        info.lplpszItems = pointers.data();
        info.nItemCount = static_cast<int32_t>(texts.size());
        info.nColumns = columns;
        info.llCurrentIndex = -1;
        info.dwAlignment = 0x300;
    }
    void SetTitle(std::string text)
    {
        title = std::move(text);
        // Assigning a new string can move its buffer, so the pointer is taken again.
        info.lpszTitle = title.c_str();
    }
    // Clears the item's bit in a bitmap with one byte per eight items, lowest bit first. With 4
    // items the first call allocates (4 + 7) / 8 = 1 byte of 0xFF, and Disable(1) turns it into
    // 0xFD.
    void Disable(int index)
    {
        // Later calls must keep the bits already cleared, so the fill with ones happens once.
        if (enableBits.empty())
            enableBits.assign((texts.size() + 7) / 8, 0xFF);
        enableBits[static_cast<std::size_t>(index / 8)] &= static_cast<uint8_t>(~(1u << (index % 8)));
        info.lpEnableBits = enableBits.data();
    }
};

std::vector<std::string> Items(int count, const std::string &stem = "Item")
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(stem + std::to_string(i));
    return out;
}

// sendEvent delivers straight to the target before returning, so the effect can be checked on the
// next line. The release is needed as well because a Qt button acts on Space when the key comes
// up.
void Key(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Runs the window on a request; `act` runs once the window is up and must
// end it (or leave it to the closing fallback, which presses Escape).
int32_t RunWindow(Request &request, QVSELECTWINDOWRESULT &result,
                  const std::function<void(CQvCcSelectDlg &)> &act, QWidget *owner = nullptr)
{
    CQvCcSelectDlg window(owner);
    // Queued before Run, the callback fires inside the event loop that Run starts. The captures by
    // reference hold because Run blocks until the window has ended.
    QTimer::singleShot(0, &window, [&] {
        window.activateWindow();
        // Activation may arrive some events later. The wait is bounded at 50 rounds of at most 10
        // ms, after which act runs even if the window is still inactive.
        for (int i = 0; i < 50 && !window.isActiveWindow(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        act(window);
        // A failed ASSERT inside act returns from that lambda alone, so the window could still be
        // open here. Rejecting it from a fresh event lets Run return with 0 instead of hanging the
        // test.
        if (window.isVisible())
            QTimer::singleShot(0, &window, [&] { window.reject(); });
    });
    return window.Run(&request.info, &result);
}

class SelectWindow : public ::testing::Test
{
  protected:
    // Widgets need the application object, so it comes first. OnCreate then gives each test a
    // created common control, which the exports test later takes down and creates again.
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        QvAmHarrowin().CommonControl.OnCreate(0);
    }
};

TEST_F(SelectWindow, GridOfRowsAndColumns)
{
    // Rows are the count divided by the columns, rounded up: 21 items in 2 columns need 11 rows,
    // and 0 columns puts 7 or 50 items in one row.
    struct Case {
        int count, columns, rows;
    } cases[] = {{7, 0, 1}, {7, 5, 2}, {21, 2, 11}, {50, 0, 1}, {10, 5, 2}};
    for (const Case &c : cases) {
        Request request(Items(c.count), c.columns);
        QVSELECTWINDOWRESULT result{};
        RunWindow(request, result, [&](CQvCcSelectDlg &w) {
            // The width depends on the installed font, so the expected geometry is built from the
            // window's own value instead of a fixed number.
            const int b = w.ButtonWidth();
            const int perRow = c.columns == 0 ? c.count : c.columns;
            // The loop covers the whole pool of buttons, because those past the item count must
            // exist with their numeric object name yet stay hidden.
            for (int i = 0; i < CQvCcSelectDlg::kItemCount; ++i) {
                CQvTouchButton *button = w.Item(i);
                EXPECT_EQ(button->objectName().toInt(), 4141 + i);
                ASSERT_EQ(button->isVisible(), i < c.count) << i;
                if (i >= c.count)
                    continue;
                // Buttons are 35 high, 15 apart across and 20 apart down, from a margin of 30. For
                // 7 items in 5 columns, item 6 is in column 1 of row 1, at x = b + 45 and y = 85.
                EXPECT_EQ(button->geometry(),
                          QRect((i % perRow) * (b + 15) + 30, (i / perRow) * 55 + 30, b, 35))
                    << c.count << "/" << c.columns << " item " << i;
                EXPECT_EQ(button->text(), QString::fromStdString(request.texts[static_cast<std::size_t>(i)]));
            }
            // The title bar's height varies with the platform, so it is measured and added to the
            // expected height. Two rows give 2 * 55 + 40 = 150 below it.
            const int frameHeight = w.frameGeometry().height() - w.height();
            EXPECT_EQ(w.frameGeometry().width(), perRow * (b + 15) + 45) << c.count;
            EXPECT_EQ(w.frameGeometry().height(), c.rows * 55 + frameHeight + 40) << c.count;
            EXPECT_EQ(w.TitleMargin(), 0);
        });
    }
}

TEST_F(SelectWindow, ButtonWidthFollowsTheWidestBoldLine)
{
    // The cases fit the next multiple of 35 strictly above the text width, but at least 70. So 69
    // still fits in 70, 70 already needs 105, and 400 gives 12 * 35 = 420.
    struct Case {
        int widest, width;
    } cases[] = {{0, 70},   {10, 70},   {20, 70},   {69, 70},  {70, 105},
                 {90, 105}, {104, 105}, {105, 140}, {400, 420}};
    for (const Case &c : cases)
        EXPECT_EQ(CQvCcSelectDlg::ButtonWidthFor(c.widest), c.width) << c.widest;

    // The window measures with its bold font, over both lines of every item.
    Request request({"A", "Much longer label line\nB", "C\nSecond line that is widest of all"}, 0);
    QVSELECTWINDOWRESULT result{};
    RunWindow(request, result, [&](CQvCcSelectDlg &w) {
        EXPECT_TRUE(w.MeasureFont().bold());
        const QFontMetrics m(w.MeasureFont());
        // Which of the two long lines is wider depends on the font, so both are measured. One is a
        // first line and the other a second line, so neither position may be skipped.
        const int widest = std::max(m.horizontalAdvance("Much longer label line"),
                                    m.horizontalAdvance("Second line that is widest of all"));
        EXPECT_EQ(w.ButtonWidth(), CQvCcSelectDlg::ButtonWidthFor(widest));
        EXPECT_EQ(w.Item(0)->width(), w.ButtonWidth());
    });
}

TEST_F(SelectWindow, LabelLinesSplitAndCut)
{
    // Longer than the limit of 250 that LineLimit yields for 0 and for anything above 250, so the
    // cut and the three dots show.
    const std::string long300(300, 'x');
    const std::string e = "\xC3\xA9"; // two bytes
    // The text splits at its first line break, then each line is cut to maxLength bytes on its
    // own. Dots are added only after a cut: "abcd" with limit 4 stays whole. With limit 2, "a"
    // plus a two-byte character would be cut inside that character, so the cut moves back to "a".
    struct Case {
        std::string text;
        int32_t maxLength;
        std::string line1, line2;
    } cases[] = {
        {"ab\ncd", 0, "ab", "cd"},
        {"\nab", 0, "\nab", ""}, // a break at the start: one line
        {"ab\n", 0, "ab", ""},
        {"a\nb\nc", 0, "a", "b\nc"},
        {long300, 0, std::string(250, 'x') + "...", ""},
        {long300, 251, std::string(250, 'x') + "...", ""},
        {long300, 300, std::string(250, 'x') + "...", ""}, // above 250: 250
        {std::string(250, 'x'), 0, std::string(250, 'x'), ""},
        {"abcdef", 4, "abcd...", ""},
        {"abcd", 4, "abcd", ""},
        {"abcdef\nxy", 3, "abc...", "xy"},
        {"ab\nwxyz", 3, "ab", "wxy..."},
        {"a" + e + e, 2, "a...", ""}, // never inside a character
        {"a" + e + e, 3, "a" + e + "...", ""},
    };
    for (const Case &c : cases) {
        const auto lines = CQvCcSelectDlg::LabelLines(c.text.c_str(), CQvCcSelectDlg::LineLimit(c.maxLength));
        EXPECT_EQ(lines[0], c.line1) << c.text.substr(0, 20) << " " << c.maxLength;
        EXPECT_EQ(lines[1], c.line2) << c.text.substr(0, 20) << " " << c.maxLength;
    }
    // A null text counts as an empty label, so a caller need not check for it.
    const auto none = CQvCcSelectDlg::LabelLines(nullptr, 250);
    EXPECT_EQ(none[0], "");

    // In the window: captions of one or two lines.
    Request request({"ab\ncd", "\nab", long300}, 0);
    QVSELECTWINDOWRESULT result{};
    RunWindow(request, result, [&](CQvCcSelectDlg &w) {
        EXPECT_EQ(w.Item(0)->text(), "ab\ncd");
        // The break at the start does not split, so item 1 keeps it in its first line and has an
        // empty second one.
        EXPECT_EQ(w.LabelLine(1, 1), "");
        EXPECT_EQ(w.Item(1)->text(), "\nab");
        // 250 characters are kept and three dots follow.
        EXPECT_EQ(w.Item(2)->text().size(), 253);
    });
}

TEST_F(SelectWindow, WideTitleWidensTheWindowAndShiftsTheGrid)
{
    Request request(Items(2), 0);
    request.SetTitle(std::string(60, 'W') + "\n" + std::string(20, 'W'));
    QVSELECTWINDOWRESULT result{};
    RunWindow(request, result, [&](CQvCcSelectDlg &w) {
        // The title is measured with the system's title font, not the bold font used for the
        // buttons.
        const QFontMetrics caption(QFontDatabase::systemFont(QFontDatabase::TitleFont));
        const int titleWidth = caption.horizontalAdvance(QString(80, 'W')); // the break does not count
        const int grid = 2 * (w.ButtonWidth() + 15) + 45;
        // The margin formula below applies only when the title needs more room than the grid, so
        // the test stops here if the font makes 80 letters too narrow.
        ASSERT_GT(titleWidth + 60, grid);
        // The extra width is split evenly: a grid of 245 under a title needing 845 would get a
        // margin of (845 - 245) / 2 = 300 on the left.
        EXPECT_EQ(w.TitleMargin(), (titleWidth + 60 - grid) / 2);
        EXPECT_EQ(w.frameGeometry().width(), titleWidth + 60);
        EXPECT_EQ(w.Item(0)->x(), w.TitleMargin() + 30);
        EXPECT_EQ(w.Item(1)->x(), w.TitleMargin() + 30 + w.ButtonWidth() + 15);
        EXPECT_EQ(w.Title.toStdString(), request.title);
    });
}

TEST_F(SelectWindow, CentredOnTheMainWindowAndKeptInTheWorkArea)
{
    // Owner positions are set relative to the work area, because a panel or task bar can move its
    // origin away from 0,0.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(work.left() + 100, work.top() + 80, 400, 300);
    owner.show();
    Request request(Items(3), 0);
    QVSELECTWINDOWRESULT result{};
    RunWindow(
        request, result,
        [&](CQvCcSelectDlg &w) {
            const QRect frame = w.frameGeometry();
            const QRect main = owner.frameGeometry();
            // Centring uses the outer frames, decorations included, so both sides must be
            // frameGeometry and not geometry.
            EXPECT_EQ(frame.left(), main.center().x() - frame.width() / 2);
            EXPECT_EQ(frame.top(), main.center().y() - frame.height() / 2);
        },
        &owner);

    // Far down to the right: the window's right and bottom edges stay inside.
    owner.setGeometry(work.right() - 50, work.bottom() - 40, 300, 200);
    RunWindow(
        request, result,
        [&](CQvCcSelectDlg &w) {
            const QRect frame = w.frameGeometry();
            // QRect::right() and bottom() give the last pixel inside the rectangle, so equal
            // values mean the edges touch without overlap.
            EXPECT_EQ(frame.right(), work.right());
            EXPECT_EQ(frame.bottom(), work.bottom());
        },
        &owner);
    // Far up to the left: left and top at the work area's.
    owner.setGeometry(work.left() - 600, work.top() - 500, 300, 200);
    RunWindow(
        request, result,
        [&](CQvCcSelectDlg &w) {
            EXPECT_EQ(w.frameGeometry().left(), work.left());
            EXPECT_EQ(w.frameGeometry().top(), work.top());
        },
        &owner);
}

TEST_F(SelectWindow, AClickChoosesAnEnabledItemOnly)
{
    Request request(Items(4), 2);
    request.Disable(1);
    QVSELECTWINDOWRESULT result{};
    // -7 is no item index, so finding it afterwards proves that the result was not written.
    result.llSelectedIndex = -7;
    bool stayedOpen = false;
    bool registered = false;
    int32_t answer = RunWindow(request, result, [&](CQvCcSelectDlg &w) {
        EXPECT_TRUE(w.Item(0)->isEnabled());
        EXPECT_FALSE(w.Item(1)->isEnabled());
        registered = w.RegisteredModalWindow() != nullptr;
        // The order matters: the click on the disabled item must leave the window open and the
        // result unwritten before the click on item 3 ends the run.
        ui_test::Click(*w.Item(1));
        stayedOpen = w.isVisible();
        EXPECT_EQ(result.llSelectedIndex, -7);
        ui_test::Click(*w.Item(3));
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(registered);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(result.dwParamID, 31u);
    EXPECT_EQ(result.llSelectedIndex, 3);

    // A disabled item cannot be chosen by keyboard either.
    request.info.llCurrentIndex = 1;
    result.llSelectedIndex = -7;
    // Neither key ends the window, so RunWindow's fallback rejects it, which is where the answer 0
    // comes from.
    answer = RunWindow(request, result, [&](CQvCcSelectDlg &w) {
        Key(w.Item(1), Qt::Key_Return);
        Key(w.Item(1), Qt::Key_Space);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(result.llSelectedIndex, -7);
}

TEST_F(SelectWindow, KeyboardFocusEnterAndEscape)
{
    Request request(Items(5), 0);
    request.info.llCurrentIndex = 2;
    QVSELECTWINDOWRESULT result{};
    result.llSelectedIndex = -7;
    // Escape: 0, the index unwritten, the id copied.
    int32_t answer = RunWindow(request, result, [&](CQvCcSelectDlg &w) {
        // The window opens with the focus on the item named by llCurrentIndex, which the Enter
        // case below also starts from.
        EXPECT_EQ(w.focusWidget(), w.Item(2));
        Key(&w, Qt::Key_Escape);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(result.llSelectedIndex, -7);
    EXPECT_EQ(result.dwParamID, 31u);

    // The close box.
    answer = RunWindow(request, result, [&](CQvCcSelectDlg &w) { w.close(); });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(result.llSelectedIndex, -7);

    // Enter picks the focused item; the focus moves with Tab first.
    answer = RunWindow(request, result, [&](CQvCcSelectDlg &w) {
        ASSERT_EQ(w.focusWidget(), w.Item(2));
        // Tab moves the focus from item 2 to item 3, so the later answer of 3 shows that Enter
        // follows the focus and not the initial index.
        Key(w.Item(2), Qt::Key_Tab);
        ASSERT_EQ(w.focusWidget(), w.Item(3));
        Key(w.Item(3), Qt::Key_Return);
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(result.llSelectedIndex, 3);

    // Accepting without an item gives no result.
    result.llSelectedIndex = -7;
    // accept() alone does not yield 1; a chosen item is needed too, so this ends like a cancel.
    answer = RunWindow(request, result, [&](CQvCcSelectDlg &w) { w.accept(); });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(result.llSelectedIndex, -7);

    // An index outside the items focuses none of them; the high half is not read.
    request.info.llCurrentIndex = (int64_t{1} << 32) | 4;
    // The index is 4294967300, whose low 32 bits are 4, so item 4 takes the focus.
    RunWindow(request, result, [&](CQvCcSelectDlg &w) { EXPECT_EQ(w.focusWidget(), w.Item(4)); });
}

TEST_F(SelectWindow, ScreenshotShowsTheButtons)
{
    Request request({"10GBASE-R", "40GBASE-R\nLAN", "100GBASE-R", "Off"}, 2);
    request.Disable(3);
    QVSELECTWINDOWRESULT result{};
    QImage shot;
    QSize size;
    QRect enabled;
    QRect disabled;
    RunWindow(request, result, [&](CQvCcSelectDlg &w) {
        // The window is gone once RunWindow returns, so the picture and the rectangles are copied
        // out while it is still up.
        shot = w.grab().toImage();
        size = w.size();
        enabled = w.Item(1)->geometry();
        disabled = w.Item(3)->geometry();
    });
    ASSERT_FALSE(shot.isNull());
    // grab() renders in device pixels, so the size is divided by the pixel ratio before it is
    // compared with the widget's logical size.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), size);
    const std::string folder = std::string(ORVELIN_BUILD_TEST_DIR);
    QDir().mkpath(QString::fromStdString(folder));
    EXPECT_TRUE(shot.save(QString::fromStdString(folder + "/select-window.png")));
    // The background, the button faces, outlines and captions: many colours,
    // and the first button's black outline where its frame is drawn.
    QSet<QRgb> colours;
    // Every second pixel in both directions is enough for counting colours and reads a quarter of
    // the image.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    // Offset 17 is the middle row of a 35 pixel button, on its left edge and away from the
    // corners.
    EXPECT_EQ(shot.pixel(enabled.left(), enabled.top() + 17), qRgb(0, 0, 0));         // outline
    EXPECT_EQ(shot.pixel(disabled.left(), disabled.top() + 17), qRgb(163, 163, 163)); // disabled
}

TEST_F(SelectWindow, ExportsReachTheManager)
{
    CQvAmHarrowin &platform = QvAmHarrowin();
    // The bitmaps live between OnCreate and OnExit: the handle is null after the exit and valid
    // again once the control is recreated.
    platform.CommonControl.OnExit();
    EXPECT_EQ(AmIfGetCommonBitmapHandle(256), nullptr);
    platform.CommonControl.OnCreate(0);
    // These are the ends of two id ranges, 256 to 267 and 512 to 523; the next loop asks for the
    // ids just outside them.
    for (uint32_t id : {256u, 267u, 512u, 523u})
        EXPECT_TRUE(port::isBitmap(static_cast<HBITMAP>(AmIfGetCommonBitmapHandle(id)))) << id;
    for (uint32_t id : {255u, 268u, 511u, 524u})
        EXPECT_EQ(AmIfGetCommonBitmapHandle(id), nullptr) << id;
    EXPECT_EQ(AmIfHideCursorKeypadWindow(), 1);

    // Refused: no window.
    Request refused(Items(11), 1);
    QVSELECTWINDOWRESULT result{};
    // Eleven items in one column are turned down by the export, although the dialog itself lays
    // out 11 rows of two columns in the grid test.
    EXPECT_EQ(AmIfShowSelectWindow(&refused.info, &result), 0);
    EXPECT_EQ(AmIfShowSelectWindow(nullptr, &result), 0);
    EXPECT_EQ(AmIfShowSelectWindow(&refused.info, nullptr), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Accepted: the real window, picked by a click.
    Request request(Items(3), 0);
    // The export creates the window itself, so the callback cannot be handed one and finds it as
    // the active modal widget. It must be queued before the call, which blocks until the click.
    QTimer::singleShot(0, [] {
        auto *w = dynamic_cast<CQvCcSelectDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        ui_test::Click(*w->Item(2));
    });
    EXPECT_EQ(AmIfShowSelectWindow(&request.info, &result), 1);
    EXPECT_EQ(result.dwParamID, 31u);
    EXPECT_EQ(result.llSelectedIndex, 2);

    // A keypad range beyond the field: 0 without a window; one within: 1.
    QVCURSORKEYPADINFO keypad{};
    // This maximum has 14 digits, one more than the 13 the field holds; 9999999999999 is the
    // largest that fits.
    keypad.llMaximum = 10000000000000LL;
    EXPECT_EQ(AmIfShowCursorKeypadWindow(&keypad), 0);
    keypad.llMaximum = 9999999999999LL;
    keypad.llValue = 5;
    EXPECT_EQ(AmIfShowCursorKeypadWindow(&keypad), 1);
    EXPECT_EQ(keypad.llValue, 5);
}

} // namespace
