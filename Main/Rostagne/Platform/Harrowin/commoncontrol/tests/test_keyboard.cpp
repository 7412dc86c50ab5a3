// The on-screen keyboard offscreen: a table of key presses and what the
// caller's buffer holds afterwards, the keyboard layout around every end,
// the labels, sizes and focus cycle, the copy into the caller's buffer, and
// a screenshot.
#include "AmIf.h"
#include "CQvSoftKeyboardDlg.h"
#include "QtTestSupport.h"

#include "port/keyboard_layout.h"
#include "port/message.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kA = 4079;
constexpr int kB = 4095;
constexpr int kOne = 4053;
constexpr int kSeven = 4059;
constexpr int kBksp = 4065;

class Keyboard : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        layouts = std::make_shared<port::RecordingKeyboardLayouts>();
        // The setter returns the layouts in force until now; TearDown puts them back.
        previous = port::setKeyboardLayouts(layouts);
    }
    void TearDown() override { port::setKeyboardLayouts(previous); }

    // Runs AmIfInputString over `buffer` while `steps` act on the open keyboard.
    int32_t Run(char *buffer, uint32_t size, const std::function<void(CQvSoftKeyboardDlg &)> &steps)
    {
        // AmIfInputString blocks until the keyboard closes, so the steps are queued first and run
        // inside its event loop. They are captured by value, which keeps them valid whenever the
        // timer fires.
        QTimer::singleShot(0, [steps] {
            auto *keyboard = dynamic_cast<CQvSoftKeyboardDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(keyboard, nullptr);
            steps(*keyboard);
            // A failed ASSERT inside the steps returns early with the keyboard still open. Ending
            // it here lets AmIfInputString return, so the test reports the failure instead of
            // hanging.
            if (QApplication::activeModalWidget() == keyboard)
                keyboard->done(QDialog::Rejected); // the case forgot to end it
        });
        return AmIfInputString(nullptr, buffer, size);
    }

    std::shared_ptr<port::RecordingKeyboardLayouts> layouts;
    std::shared_ptr<port::KeyboardLayouts> previous;
};

void Press(CQvSoftKeyboardDlg &k, int id)
{
    ui_test::Click(*k.Button(id));
}

void Escape(CQvSoftKeyboardDlg &k)
{
    // Sent to the dialog itself, past whichever key has the focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&k, &press);
}

TEST_F(Keyboard, KeyPressesAndTheCallersBuffer)
{
    enum End { Ok, Cancel, Esc };
    struct Case {
        const char *name;
        const char *initial;
        uint32_t size;
        std::vector<int> keys; // 0 ends the dialog as `end` says
        End end;
        int32_t result;
        const char *buffer;
        const char *shown = nullptr; // the box at the end; null: as the buffer
    };
    const int S = CQvSoftKeyboardDlg::kLeftShift, R = CQvSoftKeyboardDlg::kRightShift,
              C = CQvSoftKeyboardDlg::kCaps, L = CQvSoftKeyboardDlg::kLeft, G = CQvSoftKeyboardDlg::kRight;
    // The size includes the terminator, so size 5 takes four characters. In "insertion point in
    // the middle" Left gives x|y, a gives xa|y, backspace returns to x|y, and b makes "xby". Caps
    // and shift together give a lower-case letter again, and caps alone does not affect digits.
    const std::vector<Case> cases = {
        {"shift is one-shot", "", 10, {S, kA, kB}, Ok, 1, "Ab"},
        {"caps and shift cancel out", "", 10, {C, R, kA}, Ok, 1, "a"},
        {"caps leaves digits", "", 10, {C, kOne, kSeven, kA}, Ok, 1, "17A"},
        {"shifted 7 types an ampersand", "", 10, {S, kSeven}, Ok, 1, "&"},
        {"backspace at the start", "xy", 10, {L, L, kBksp}, Ok, 1, "xy"},
        {"left stops at the start", "xy", 10, {L, L, L, kA}, Ok, 1, "axy"},
        {"right stops at the end", "xy", 10, {G, kA}, Ok, 1, "xya"},
        {"insertion point in the middle", "xy", 10, {L, kA, kBksp, kB}, Ok, 1, "xby"},
        {"size 5 takes 4", "", 5, {kA, kA, kA, kA, kA, kA}, Ok, 1, "aaaa"},
        // Nothing can be copied into a buffer of no size.
        {"size 0 has no limit", "", 0, {kA, kA, kA, kA, kA, kA}, Ok, 1, "", "aaaaaa"},
        {"cancel leaves the buffer", "keep", 10, {kA}, Cancel, 0, "keep"},
        {"escape leaves the buffer", "keep", 10, {kA}, Esc, 0, "keep"},
        {"OK on empty", "", 10, {}, Ok, 1, ""},
        {"a long initial text stays, cut on copy", "abcdefgh", 5, {}, Ok, 1, "abcd", "abcdefgh"},
    };
    for (const Case &c : cases) {
        // A new recorder for each case, so that its call list holds this run alone. The return
        // value is ignored on purpose: the layouts to restore were saved in SetUp.
        layouts = std::make_shared<port::RecordingKeyboardLayouts>();
        port::setKeyboardLayouts(layouts);
        char buffer[32];
        // The filler makes bytes the copy did not touch visible and keeps a missing terminator
        // from passing as one.
        std::memset(buffer, '#', sizeof buffer);
        std::strcpy(buffer, c.initial);
        QString shown;
        const int32_t result = Run(buffer, c.size, [&](CQvSoftKeyboardDlg &k) {
            for (int id : c.keys)
                Press(k, id);
            // Read before the dialog ends, as the shown text can be longer than what is copied:
            // "abcdefgh" stays whole in the box while size 5 receives "abcd".
            shown = k.Box()->text();
            // Enter does nothing.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&k, &enter);
            ASSERT_TRUE(k.isVisible()) << c.name;
            if (c.end == Ok)
                Press(k, CQvSoftKeyboardDlg::kOk);
            else if (c.end == Cancel)
                Press(k, CQvSoftKeyboardDlg::kCancel);
            else
                Escape(k);
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_STREQ(buffer, c.buffer) << c.name;
        // For size 0 the index would wrap around. With "Ab" in a buffer of 10, byte 9 held the
        // filler before, so this also shows that the copy fills the rest with zeros.
        if (c.end == Ok && c.size > 0) {
            EXPECT_EQ(buffer[c.size - 1], '\0') << c.name; // terminated within size
        }
        // After a cancel the box holds the typed text and the buffer the old one, so the two are
        // compared for OK alone.
        if (c.result == 1) {
            EXPECT_EQ(shown.toStdString(), c.shown != nullptr ? c.shown : c.buffer) << c.name;
        }
        // US layout while open, the previous one back after every end.
        EXPECT_EQ(layouts->calls(),
                  (std::vector<std::string>{"active 1", "load 00000409 2", "activate 1", "unload 2"}))
            << c.name;
        EXPECT_EQ(layouts->current(), 1u) << c.name;
    }
}

TEST_F(Keyboard, CopyIsTerminatedAndNeverSplitsACharacter)
{
    struct Case {
        std::string text;
        int size;
        std::vector<char> expected;
    };
    // In UTF-8 the accented letter takes two bytes. Size 3 leaves room for two bytes of text, "a"
    // and half the letter, so the letter is dropped whole and zeros fill the rest. Bytes from the
    // given size on must still be '#', and size 0 writes nothing.
    const std::vector<Case> cases = {
        {"abc", 4, {'a', 'b', 'c', 0, '#'}},
        {"abcd", 4, {'a', 'b', 'c', 0, '#'}},
        {"ab", 4, {'a', 'b', 0, 0, '#'}},
        {"a\xC3\xA9", 3, {'a', 0, 0, '#', '#'}},
        {"a\xC3\xA9", 4, {'a', '\xC3', '\xA9', 0, '#'}},
        {"abc", 0, {'#', '#', '#', '#', '#'}},
    };
    for (const Case &c : cases) {
        std::vector<char> buffer(5, '#');
        CQvSoftKeyboardDlg::CopyText(c.text, buffer.data(), c.size);
        EXPECT_EQ(buffer, c.expected) << c.text << " " << c.size;
    }
}

TEST_F(Keyboard, LabelsSizesFocusCycleAndScreenshot)
{
    char buffer[8] = "";
    Run(buffer, 8, [&](CQvSoftKeyboardDlg &k) {
        EXPECT_EQ(k.windowTitle(), QStringLiteral("Keyboard"));
        EXPECT_EQ(CQvSoftKeyboardDlg::KeyMap().size(), 49u);
        // The ampersand is doubled because Qt reads a single one in a button label as a mnemonic
        // mark; the key itself reports one.
        EXPECT_EQ(CQvSoftKeyboardDlg::KeyMap().at(4059).ShiftedLabel, QStringLiteral("&&"));
        EXPECT_EQ(k.Key(kA)->text(), QStringLiteral("a"));
        Press(k, CQvSoftKeyboardDlg::kCaps);
        EXPECT_EQ(k.Key(kA)->text(), QStringLiteral("A"));
        EXPECT_EQ(k.Key(kSeven)->text(), QStringLiteral("7"));
        // With caps already on, shift turns the letters back to lower case but moves the digits to
        // their symbols, since caps does not act on digits.
        Press(k, CQvSoftKeyboardDlg::kLeftShift);
        EXPECT_EQ(k.Key(kA)->text(), QStringLiteral("a"));
        EXPECT_EQ(k.Key(kSeven)->text(), QStringLiteral("&"));
        EXPECT_EQ(k.Shift(true)->GetCheck(), 1);
        EXPECT_EQ(k.Key(4065)->text(), QStringLiteral("BKSP"));
        EXPECT_EQ(k.Key(4101)->text(), QStringLiteral("Space"));

        EXPECT_EQ(k.Key(4048)->size(), QSize(35, 35));
        EXPECT_EQ(k.Key(4065)->size(), QSize(70, 35));
        // Widths are multiples of the 35-pixel key: BKSP takes two and the space bar eleven. The
        // shift keys, at 80 by 36, are the exception.
        EXPECT_EQ(k.Key(4101)->size(), QSize(385, 35));
        EXPECT_EQ(k.Caps()->size(), QSize(70, 35));
        EXPECT_EQ(k.Button(CQvSoftKeyboardDlg::kOk)->size(), QSize(70, 35));
        EXPECT_EQ(k.Shift(false)->size(), QSize(80, 36));

        // The 49 mapped keys plus caps, two shifts, left, right, OK and Cancel make 56.
        ASSERT_EQ(k.FocusList.size(), 56u);
        EXPECT_EQ(k.FocusList[0], k.Key(4048));
        // Gives the position in the focus order, or the list's size when the widget is absent; the
        // check on the text box below uses this to show it is not in the cycle.
        auto at = [&](QWidget *w) {
            return std::find(k.FocusList.begin(), k.FocusList.end(), w) - k.FocusList.begin();
        };
        EXPECT_EQ(at(k.Caps()), at(k.Key(4078)) + 1);
        EXPECT_EQ(at(k.Shift(false)), at(k.Key(4090)) + 1);
        EXPECT_EQ(at(k.Shift(true)), at(k.Key(4100)) + 1);
        EXPECT_EQ(at(k.Button(CQvSoftKeyboardDlg::kLeft)), at(k.Key(4101)) + 1);
        EXPECT_EQ(k.FocusList.back(), k.Button(CQvSoftKeyboardDlg::kCancel));
        EXPECT_EQ(at(k.Box()), static_cast<long>(k.FocusList.size()));

        const QImage shot = k.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        // Divided by the device pixel ratio, so the size holds on scaled displays as well.
        EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(900, 270));
        EXPECT_GT(ui_test::CountColours(shot), 8);
        EXPECT_TRUE(ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, "keyboard.png"));
        Press(k, CQvSoftKeyboardDlg::kCancel);
    });
}

// A dialog that records the input-mode notices of its edit box.
class ModeRecorder : public CQvDialog
{
  public:
    ModeRecorder() : CQvDialog(0, nullptr) {}
    // Stores the mode pairs in the order they arrive, so the test can check the order along with
    // the values.
    void OnInputModeNotify(int32_t oldMode, int32_t newMode) override { seen.emplace_back(oldMode, newMode); }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

TEST_F(Keyboard, EditBoxPostsItsInputModeChangesAndSelectsAllWhenNotEditing)
{
    ModeRecorder dialog;
    // The dialog is the parent and deletes the box, so the test does not.
    auto *box = new CQvInputPosStringEditBox(&dialog);
    box->setText(QStringLiteral("abc"));
    box->setCursorPosition(1);
    // Going to mode 2 leaves the text unselected with the insertion point in it; coming back to
    // mode 1 selects everything.
    box->OnInputModeChanged(1, 2);
    EXPECT_FALSE(box->hasSelectedText());
    box->OnInputModeChanged(2, 1);
    EXPECT_EQ(box->selectedText(), QStringLiteral("abc"));
    // The notices are posted, not called directly, so the queues must be run before the dialog has
    // seen them.
    for (int i = 0; i < 5; ++i) {
        port::PumpPending();
        QApplication::processEvents();
    }
    EXPECT_EQ(dialog.seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {2, 1}}));
}

} // namespace
