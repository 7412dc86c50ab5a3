// The viewer's keypad, offscreen: what its keys and the keyboard do to the
// number, when Enter may be pressed, and how it closes.
#include "QtTestSupport.h"
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "Brivane/ui/CustomKeypad.h"
#include "framework/ui/Buttons.h"

using brivane::TForm_CustomKeypad;

namespace
{

// Copies the result and the value during the call, so a test can tell what the keypad already held
// when it told its listener.
struct Listener : brivane::IKeypad {
    int calls = 0;
    int result = 0;
    std::uint64_t value = 0;
    void KeypadClosed(TForm_CustomKeypad &k) override
    {
        ++calls;
        result = k.Result();
        value = k.Value();
    }
};

class KeypadTest : public ::testing::Test
{
  protected:
    // Qt needs its application object before a widget is made.
    void SetUp() override { ui_test::EnsureQtApplication(); }
};

// Plays a script on the keypad: digits press their key; '<' "<<", 'C'
// "CLR", 'b' the Backspace key, 'd' the Delete key, 'k' the digit 7 key
// of the keyboard.
void Play(TForm_CustomKeypad &pad, const std::string &script)
{
    // On-screen keys are clicked, while 'b', 'd' and 'k' arrive as key events, so both ways of
    // input are covered. A character without a branch is skipped.
    for (char c : script) {
        if (c >= '0' && c <= '9')
            ui_test::Click(*pad.DigitKey(c - '0'));
        else if (c == '<')
            ui_test::Click(*pad.BackKey());
        else if (c == 'C')
            ui_test::Click(*pad.ClearKey());
        else if (c == 'b')
            QTest::keyClick(&pad, Qt::Key_Backspace);
        else if (c == 'd')
            QTest::keyClick(&pad, Qt::Key_Delete);
        else if (c == 'k')
            QTest::keyClick(&pad, Qt::Key_7);
    }
}

// A script and the state expected once the whole of it has been played.
struct Script {
    const char *keys;
    std::int64_t max; // the range is 1 .. max
    const char *display;
    std::uint64_t value;
    bool enter;
};

TEST_F(KeypadTest, KeysDisplayAndEnterByTheRange)
{
    // The limit is tested before a digit is added. Nine nines stand at 999,999,999, so the next
    // digit is dropped; 999,999,998 is still below, so a 0 makes it 9,999,999,980, and an eleventh
    // digit is dropped again. That value needs more than 32 bits. A leading 0 leaves the value 0
    // and the display empty.
    const Script cases[] = {
        {"1234", 981, "1 234", 1234, false},
        {"1234", 1234, "1 234", 1234, true},
        {"1234<", 981, "123", 123, true},
        {"1234C", 981, "", 0, false},
        {"0", 981, "", 0, false},
        {"982", 981, "982", 982, false},
        {"981", 981, "981", 981, true},
        {"1", 981, "1", 1, true},
        {"12b", 981, "1", 1, true},
        {"12d", 981, "1", 1, true},
        {"k", 981, "7", 7, true},
        // A digit at 999,999,999 is ignored.
        {"9999999995", 999'999'980, "999 999 999", 999'999'999, false},
        // Below it, a tenth digit is still taken, and that value never passes.
        {"9999999980", 999'999'980, "9 999 999 980", 9'999'999'980ULL, false},
        {"99999999805", 999'999'980, "9 999 999 980", 9'999'999'980ULL, false},
        {"9999999980<", 999'999'980, "999 999 998", 999'999'998, false},
    };
    for (const Script &c : cases) {
        // A new keypad for each script, so nothing typed carries over.
        TForm_CustomKeypad pad;
        pad.SetRange(1, c.max);
        Play(pad, c.keys);
        EXPECT_EQ(pad.DisplayText().toStdString(), c.display) << c.keys;
        EXPECT_EQ(pad.Value(), c.value) << c.keys;
        EXPECT_EQ(pad.EnterKey()->isEnabled(), c.enter) << c.keys;
    }
}

TEST_F(KeypadTest, RangeLineTitleAndPresetDigit)
{
    TForm_CustomKeypad pad;
    pad.SetTitle(QStringLiteral("GMP Capture Viewer - Frame"));
    pad.SetRange(1, 981);
    EXPECT_EQ(pad.RangeText().toStdString(), "1 to 981 (Step 1)");
    EXPECT_EQ(pad.Title().toStdString(), "GMP Capture Viewer - Frame");
    pad.SetValue(5);
    EXPECT_EQ(pad.DisplayText().toStdString(), "5");
    EXPECT_TRUE(pad.EnterKey()->isEnabled());
    // A narrower range re-checks Enter.
    pad.SetRange(10, 981);
    EXPECT_FALSE(pad.EnterKey()->isEnabled());
}

// One way to close the keypad, with the number of listener calls and the result it should give: 1
// for Enter, 2 for closing without it.
struct CloseCase {
    const char *name;
    std::function<void(TForm_CustomKeypad &)> act;
    int calls;
    int result;
};

TEST_F(KeypadTest, ClosesWithItsResultAndTellsTheListenerAfterStoringIt)
{
    const CloseCase cases[] = {
        {"Enter button", [](TForm_CustomKeypad &p) { ui_test::Click(*p.EnterKey()); }, 1, 1},
        {"close button", [](TForm_CustomKeypad &p) { ui_test::Click(*p.CloseKey()); }, 1, 2},
        {"Escape", [](TForm_CustomKeypad &p) { QTest::keyClick(&p, Qt::Key_Escape); }, 1, 2},
        {"Enter key", [](TForm_CustomKeypad &p) { QTest::keyClick(&p, Qt::Key_Return); }, 1, 1},
    };
    for (const CloseCase &c : cases) {
        // The owner is declared before the keypad and so destroyed after it. The other way round,
        // Qt's parent would delete a child that lives on the stack.
        QWidget owner;
        owner.show();
        TForm_CustomKeypad pad(&owner);
        Listener l;
        pad.SetListener(&l);
        pad.SetRange(1, 981);
        pad.Open(QPoint(904, 71));
        ASSERT_TRUE(pad.isVisible());
        EXPECT_EQ(pad.pos(), QPoint(904, 71));
        // 42 lies within 1 to 981, which the Enter button needs to be enabled.
        Play(pad, "42");
        c.act(pad);
        EXPECT_FALSE(pad.isVisible()) << c.name;
        EXPECT_EQ(l.calls, c.calls) << c.name;
        // l.result was copied inside the call; a result stored after telling the listener would
        // show here as a wrong value.
        EXPECT_EQ(l.result, c.result) << c.name;
        EXPECT_EQ(l.value, 42u) << c.name;
        EXPECT_EQ(pad.Result(), c.result) << c.name;
    }
}

// The key skips the range check that disables the button, so a listener can be given a value
// outside the range and has to limit it itself.
TEST_F(KeypadTest, TheEnterKeyClosesWithEnterWhileTheButtonIsDisabled)
{
    TForm_CustomKeypad pad;
    Listener l;
    pad.SetListener(&l);
    pad.SetRange(1, 981);
    pad.Open(QPoint(0, 0));
    Play(pad, "5000");
    ASSERT_FALSE(pad.EnterKey()->isEnabled());
    ui_test::Click(*pad.EnterKey());
    EXPECT_TRUE(pad.isVisible()) << "the disabled button does nothing";
    EXPECT_EQ(l.calls, 0);
    // Key_Enter is the one on the number pad; the test above uses Key_Return, the main one.
    QTest::keyClick(&pad, Qt::Key_Enter);
    EXPECT_FALSE(pad.isVisible());
    EXPECT_EQ(l.calls, 1);
    EXPECT_EQ(l.result, TForm_CustomKeypad::kResultEnter);
    EXPECT_EQ(l.value, 5000u);
}

TEST_F(KeypadTest, LosingTheFocusClosesWithoutTellingTheListener)
{
    QWidget other;
    other.setGeometry(0, 0, 200, 200);
    other.show();
    TForm_CustomKeypad pad;
    Listener l;
    pad.SetListener(&l);
    pad.SetRange(1, 981);
    pad.Open(QPoint(400, 50));
    // Activation arrives through the event loop. Without this wait the keypad might not have the
    // focus yet, and could not lose it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pad));
    Play(pad, "12");
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pad.isVisible(); }, 2000));
    EXPECT_EQ(l.calls, 0);
    // 0 differs from both closing results, although "12" had been typed.
    EXPECT_EQ(pad.Result(), 0);
}

TEST(KeypadDisplay, GroupedByBlanks)
{
    // Groups of three are counted from the right. Zero gives an empty text, which is what a
    // cleared keypad displays.
    const std::pair<std::uint64_t, const char *> cases[] = {{0, ""},
                                                            {7, "7"},
                                                            {999, "999"},
                                                            {1000, "1 000"},
                                                            {1234567, "1 234 567"},
                                                            {9'999'999'980ULL, "9 999 999 980"}};
    for (const auto &[v, text] : cases)
        EXPECT_EQ(TForm_CustomKeypad::GroupedText(v).toStdString(), text) << v;
}

} // namespace
