// The numeric keypad, offscreen: what the keys and the computer keyboard do
// to the input, the value read from it, the modal editor of a real
// parameter, the drag strip and what the drawn pads show.
#include "QtTestSupport.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/ParamKinds.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/CustomKeypad.h"
#include "framework/ui/FormInterfaces.h"
#include "framework/ui/ParamLink.h"

using namespace framework;
using namespace framework::ui;

namespace
{

constexpr TKeypardFormat kDec = TKeypardFormat::kfDec;
constexpr TKeypardFormat kHex = TKeypardFormat::kfHex;

// A setting dialog as the pop-ups see it.
class Dialog : public QWidget, public IPopupEditHost
{
  public:
    bool PopupBusy() const override { return busy; }
    void SetPopupBusy(bool b) override { busy = b; }
    bool busy = false;
};

// Types a script on the keypad: characters through the computer keyboard,
// '<' Backspace, '\r' Enter, '\x1b' Esc; '#' clicks "CLR" and 'X' the close
// button (neither has a key).
void Type(TForm_CustomKeypad &kp, const std::string &script)
{
    for (char c : script) {
        if (c == '<')
            QTest::keyClick(&kp, Qt::Key_Backspace);
        else if (c == '\r')
            QTest::keyClick(&kp, Qt::Key_Return);
        else if (c == '\x1b')
            QTest::keyClick(&kp, Qt::Key_Escape);
        else if (c == '#')
            kp.BtnClear()->Click();
        else if (c == 'X')
            kp.BtnClose()->click();
        else
            QTest::keyClicks(&kp, QString(QLatin1Char(c)));
    }
}

// A shown keypad of that format, range, precision and step with a script
// typed on it.
void Prepare(TForm_CustomKeypad &kp, TKeypardFormat format, double min, double max, int precision,
             double increment, const std::string &typed)
{
    // Format, range and precision are set before the script runs, as they decide which characters
    // the keypad takes; a key typed earlier would be judged by other limits.
    kp.SetNumberFormat(format);
    kp.SetRange(min, max);
    kp.SetPrecision(precision);
    kp.SetIncrement(increment);
    kp.show();
    Type(kp, typed);
}

class KeypadTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }
};

// Compares three things after each script: the raw input, the grouped text on the label, and the
// Enter key, which must be enabled exactly when there is input.
TEST_F(KeypadTest, KeysBuildTheInputWithinTheDigitSignAndDecimalRules)
{
    struct Case {
        const char *what;
        double min, max;
        int precision;
        TKeypardFormat format;
        const char *typed;
        const char *input;
        const char *display;
    };
    // A maximum of 1000 gives three integer digits, so "9999.555" loses the fourth 9 and, with two
    // decimals, the third 5. The sign takes a place as well: with 1000000 there are six, "12345"
    // and the minus fill them, the 6 is refused and ".5" still goes in, giving "-12345.5". In
    // hexadecimal 0xFFFF gives four digits, so the E of "abCDE" is dropped. Groups are counted
    // from the right, hence "0x1 2345".
    const Case cases[] = {
        {"a 4th integer digit and a 3rd decimal refused", 1, 1000, 2, kDec, "9999.555", "999.55", "999.55"},
        {"a maximum of 100 allows two integer digits", 0, 100, 0, kDec, "100", "10", "10"},
        {"no leading zero", 0, 100, 0, kDec, "07", "7", "7"},
        {"point on an empty input", 1, 1000, 2, kDec, ".", "0.", "0."},
        {"one point only", 1, 1000, 2, kDec, "1..2", "1.2", "1.2"},
        {"no point without decimals", 0, 100, 0, kDec, "5.", "5", "5"},
        {"backspace past the point", 1, 1000, 2, kDec, ".<", "0", "0"},
        {"backspace clears a lone sign", -10, 10, 0, kDec, "5-<", "", ""},
        {"sign on an empty input does nothing", -10, 10, 0, kDec, "-", "", ""},
        {"sign toggles", -10, 10, 0, kDec, "5--", "5", "5"},
        {"the sign counts as a character", -100, 100, 0, kDec, "1-2", "-1", "-1"},
        {"no sign with a minimum of 0", 0, 10, 0, kDec, "5-", "5", "5"},
        {"a bound of 0 takes one digit", 0, 0, 1, kDec, "12.55", "1.5", "1.5"},
        {"hex letters refused in decimal", 0, 65535, 0, kDec, "1A2", "12", "12"},
        {"groups of three", 0, 1e9, 0, kDec, "1234567", "1234567", "1 234 567"},
        {"the sign groups with the digits", -1e6, 1e6, 2, kDec, "12345-6.5", "-12345.5", "-12 345.5"},
        {"CLR", 0, 100, 0, kDec, "12#", "", ""},
        {"hex letters either case, four digits", 0, 0xFFFF, 0, kHex, "abCDE", "ABCD", "0xABCD"},
        {"hex groups of four", 0, 0xFFFFFFFF, 0, kHex, "12345", "12345", "0x1 2345"},
        {"no point or sign in hex", -10, 0xFFFF, 2, kHex, "1.-2", "12", "0x12"},
    };
    for (const Case &c : cases) {
        // A new keypad for each row, so no input or sign is carried over from the row before.
        TForm_CustomKeypad kp;
        Prepare(kp, c.format, c.min, c.max, c.precision, 1, c.typed);
        EXPECT_EQ(kp.CurrentInput(), c.input) << c.what;
        EXPECT_EQ(kp.LblNumber()->text().toStdString(), c.display) << c.what;
        EXPECT_EQ(kp.BtnEnter()->isEnabled(), *c.input != '\0') << c.what;
    }
}

// Uses CanFocus to tell whether a key is in use under a given format, minimum and precision.
TEST_F(KeypadTest, KeysShownFollowTheFormatTheMinimumAndThePrecision)
{
    struct Case {
        TKeypardFormat format;
        double min;
        int precision;
        bool letters, decimal, sign;
    };
    // The point needs decimals and the sign a negative minimum, each on its own. Hexadecimal
    // overrules both, as the last row shows with -10 and two decimals.
    const Case cases[] = {
        {kDec, 0, 0, false, false, false},
        {kDec, 0, 2, false, true, false},
        {kDec, -10, 0, false, false, true},
        {kDec, -10, 2, false, true, true},
        // The point and the sign lie where E and F are.
        {kHex, -10, 2, true, false, false},
    };
    for (const Case &c : cases) {
        TForm_CustomKeypad kp;
        Prepare(kp, c.format, c.min, 100, c.precision, 1, "");
        const std::string at =
            "case min " + std::to_string(c.min) + " precision " + std::to_string(c.precision);
        // Indices 0 to 9 are the digit keys and must work in both formats; 10 to 15 are the
        // letters A to F, in use only in hexadecimal.
        for (int d = 0; d < 16; ++d)
            EXPECT_EQ(kp.BtnPad(d)->CanFocus(), d < 10 || c.letters) << at << " digit " << d;
        EXPECT_EQ(kp.BtnDecimal()->CanFocus(), c.decimal) << at;
        EXPECT_EQ(kp.BtnSign()->CanFocus(), c.sign) << at;
    }

    // Once shown, the point key stays in sight, disabled, without a caption.
    TForm_CustomKeypad kp;
    kp.SetRange(0, 100);
    kp.SetPrecision(2);
    kp.show();
    kp.SetPrecision(0);
    EXPECT_TRUE(kp.BtnDecimal()->isVisible());
    EXPECT_FALSE(kp.BtnDecimal()->isEnabled());
    // The disabled text has the colour of the key's face, so the caption is still drawn but cannot
    // be seen.
    EXPECT_EQ(kp.BtnDecimal()->ColorTextDisabled(), kp.BtnDecimal()->Color());
}

// Goes through the keys' own Click instead of the keyboard, and reaches the letter keys by their
// index.
TEST_F(KeypadTest, ClickedKeysDoWhatTheirKeysDo)
{
    TForm_CustomKeypad kp;
    kp.SetRange(-1e6, 1e6);
    kp.SetPrecision(2);
    kp.show();
    for (int d : {1, 0, 2})
        kp.BtnPad(d)->Click();
    kp.BtnDecimal()->Click();
    kp.BtnPad(5)->Click();
    kp.BtnSign()->Click();
    EXPECT_EQ(kp.CurrentInput(), "-102.5");
    // Back removes the last character of the number, the 5, although the sign was the key pressed
    // last.
    kp.BtnBack()->Click();
    EXPECT_EQ(kp.CurrentInput(), "-102.");

    TForm_CustomKeypad hex;
    hex.SetNumberFormat(kHex);
    hex.SetRange(0, 0xFFFFFFFF);
    hex.show();
    // The index is the digit's value, so 15, 10, 0 and 13 must read "FA0D".
    for (int d : {15, 10, 0, 13})
        hex.BtnPad(d)->Click();
    EXPECT_EQ(hex.CurrentInput(), "FA0D");
}

// Typed input is held as a whole number and a power of ten, and without input the stored value
// counts. CurrentValue gives the value as it is; RoundedValue takes it to the step and into the
// range.
TEST_F(KeypadTest, ValueOfTheInputAndItsRounding)
{
    struct Case {
        const char *what;
        TKeypardFormat format;
        double min, max, increment;
        const char *typed;
        double stored;
        std::int64_t mantissa;
        int exponent;
        double current, rounded;
    };
    // "999.55" becomes 99955 with exponent -2. With a step of 0.5, 7.3 is 14.6 steps and goes up
    // to 15, or 7.5, while 7.2 is 14.4 steps and goes down to 14, or 7.0. Negative values round to
    // the nearest step too: -5.7 gives -6 and -5.3 gives -5. Swapped bounds still work as the
    // range 0 to 10.
    const Case cases[] = {
        {"typed decimals", kDec, 1, 1000, 0.05, "999.55", 0, 99955, -2, 999.55, 999.55},
        {"a point without decimals", kDec, 0, 10, 1, "3.", 0, 3, 0, 3, 3},
        {"hexadecimal", kHex, 0, 0xFFFF, 1, "FF", 0, 255, 0, 255, 255},
        {"no input: the stored value", kDec, 0, 10, 0.5, "", 7.3, 0, 0, 7.3, 7.5},
        {"rounds down below half a step", kDec, 0, 10, 0.5, "", 7.2, 0, 0, 7.2, 7.0},
        {"limited to the range", kDec, 0, 10, 1, "", 12, 0, 0, 12, 10},
        {"bounds given the wrong way round", kDec, 10, 0, 1, "", -2, 0, 0, -2, 0},
        {"step 0: no rounding", kDec, 0, 10, 0, "", 7.37, 0, 0, 7.37, 7.37},
        {"step 0: still limited", kDec, 0, 10, 0, "", 12.5, 0, 0, 12.5, 10},
        {"negative, less than half a step", kDec, -10, 10, 1, "", -5.3, 0, 0, -5.3, -5},
        {"negative, more than half a step", kDec, -10, 10, 1, "", -5.7, 0, 0, -5.7, -6},
    };
    for (const Case &c : cases) {
        TForm_CustomKeypad kp;
        // The stored value may lie outside the range and is not altered: 12 with a maximum of 10
        // reads back as 12 from CurrentValue and as 10 from RoundedValue.
        kp.SetCurrentValue(c.stored);
        Prepare(kp, c.format, c.min, c.max, c.format == kDec ? 2 : 0, c.increment, c.typed);
        EXPECT_EQ(kp.Mantissa(), c.mantissa) << c.what;
        EXPECT_EQ(kp.Exponent(), c.exponent) << c.what;
        EXPECT_DOUBLE_EQ(kp.CurrentValue(), c.current) << c.what;
        const double rounded = kp.RoundedValue();
        // With a step of 0, a division by the step would give infinity or NaN; those rows must
        // skip the rounding and still be limited.
        EXPECT_TRUE(std::isfinite(rounded)) << c.what;
        EXPECT_DOUBLE_EQ(rounded, c.rounded) << c.what;
    }
}

// Both calls replace the digits but keep the number of decimals the operator has typed, so the
// same value can be written differently after a different input.
TEST_F(KeypadTest, FixValueAndMantissaRewriteTheInputWithItsDecimals)
{
    struct Case {
        const char *what;
        TKeypardFormat format;
        double min, max, increment;
        const char *typed;
        bool fix;              // FixValue, else Mantissa := mantissa
        std::int64_t mantissa; // unused by FixValue
        const char *input;
        const char *display;
    };
    // Typed "1.3" with a step of 0.25 is 5.2 steps, rounds to 1.25 and is cut, not rounded, to one
    // decimal: "1.2". After "1.25" there are two decimals, so a mantissa of 5 reads "0.05" and
    // -123 reads "-1.23"; after "1.2" there is one, so -5 reads "-0.5". With no input the mantissa
    // is a whole number.
    const Case cases[] = {
        {"rounded, then cut to the typed decimal", kDec, 0, 10, 0.25, "1.3", true, 0, "1.2", "1.2"},
        {"a step of the last decimal stays as typed", kDec, 1, 1000, 0.01, "999.55", true, 0, "999.55",
         "999.55"},
        {"to the step", kDec, 0, 100, 5, "7", true, 0, "5", "5"},
        {"into the range", kDec, 0, 50, 5, "99", true, 0, "50", "50"},
        {"zeros before the point", kDec, 0, 10, 1, "1.25", false, 5, "0.05", "0.05"},
        {"negative", kDec, -10, 10, 1, "1.25", false, -123, "-1.23", "-1.23"},
        {"negative below 1", kDec, -10, 10, 1, "1.2", false, -5, "-0.5", "-0.5"},
        {"no input: whole", kDec, 0, 10000, 1, "", false, 1234, "1234", "1 234"},
        {"hexadecimal", kHex, 0, 0xFFFF, 1, "F", false, 255, "FF", "0xFF"},
    };
    for (const Case &c : cases) {
        TForm_CustomKeypad kp;
        Prepare(kp, c.format, c.min, c.max, c.format == kDec ? 2 : 0, c.increment, c.typed);
        if (c.fix)
            kp.FixValue();
        else
            kp.SetMantissa(c.mantissa);
        EXPECT_EQ(kp.CurrentInput(), c.input) << c.what;
        EXPECT_EQ(kp.LblNumber()->text().toStdString(), c.display) << c.what;
        // Holds for the row with nothing typed too, as setting the mantissa counts as input.
        EXPECT_TRUE(kp.BtnEnter()->isEnabled()) << c.what;
    }
}

TEST_F(KeypadTest, OnChangeFollowsEveryTakenDigitAndMayCutTheDecimals)
{
    TForm_CustomKeypad kp;
    kp.SetRange(0, 100);
    kp.SetPrecision(2);
    std::vector<std::string> seen;
    kp.SetOnChange([&](TForm_CustomKeypad &sender) {
        // Records the label, so the test also shows that the display is up to date by the time the
        // handler runs.
        seen.push_back(sender.LblNumber()->text().toStdString());
        // An owner that narrows the decimals while the operator types.
        if (sender.CurrentInput() == "1.25")
            sender.SetPrecision(1);
    });
    kp.show();
    Type(kp, "123.257");
    // "3" and "7" are refused and report nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "12", "12.", "12.2", "12.25"}));
    EXPECT_EQ(kp.CurrentInput(), "12.25");

    seen.clear();
    Type(kp, "#1.25");
    // CLR reports the empty text as well. The handler's SetPrecision(1) cuts "1.25" to "1.2"
    // without a further report, so the list ends with the text from before the cut.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "1", "1.", "1.2", "1.25"}));
    EXPECT_EQ(kp.CurrentInput(), "1.2");
    EXPECT_EQ(kp.LblNumber()->text().toStdString(), "1.2");
    EXPECT_EQ(kp.Precision(), 1);
    // Outside OnChange a new precision leaves the input alone.
    kp.SetOnChange({});
    // Lowering the precision to 0 would take the decimal away if it cut the input here; the input
    // must stay "1.2".
    kp.SetPrecision(0);
    EXPECT_EQ(kp.CurrentInput(), "1.2");
}

TEST_F(KeypadTest, RangeLineAndItsOwner)
{
    TForm_CustomKeypad kp;
    kp.SetRange(-5, 1000);
    kp.SetPrecision(2);
    kp.SetIncrement(0.5);
    // Bounds and step are written with as many decimals as the precision says, even where they are
    // whole numbers.
    EXPECT_EQ(kp.LblRange()->text().toStdString(), "-5.00 to 1000.00 (Step 0.50)");

    TForm_CustomKeypad hex;
    hex.SetNumberFormat(kHex);
    hex.SetRange(0, 0xFFFF);
    hex.SetIncrement(1);
    // In hexadecimal they are padded with zeros to the four digits of the maximum.
    EXPECT_EQ(hex.LblRange()->text().toStdString(), "0000 to FFFF (Step 0001)");

    int calls = 0;
    // The handler receives the default text and may change it in place. Setting it formats the
    // line at once, which is why one call is expected before anything else changes.
    kp.SetOnFormatRange([&](TForm_CustomKeypad &, std::string &text, QLabel &label, QFont &font) {
        ++calls;
        EXPECT_EQ(&label, kp.LblRange());
        text = "[" + text + "]";
        font.setPixelSize(9);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(kp.LblRange()->text().toStdString(), "[-5.00 to 1000.00 (Step 0.50)]");
    EXPECT_EQ(kp.LblRange()->font().pixelSize(), 9);
    kp.SetIncrement(0.5); // the same step: nothing to refresh
    kp.SetIncrement(0.25);
    // Two calls in all: one from setting the handler and one from the new step 0.25.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(kp.LblRange()->text().toStdString(), "[-5.00 to 1000.00 (Step 0.25)]");
}

// Runs EditRealWithKeypad with a script typed into the keypad once it is
// open; during reports what the open keypad showed.
struct Edited {
    bool result = false;
    double value = 0;
    bool opened = false;
    QPoint pos;
    std::string title, range;
    void *tag = nullptr;
    bool ownerBusy = false, ownerEnabled = false, enterEnabled = false;
    // Becomes null by itself when the keypad is destroyed, so a test can check afterwards that it
    // was freed without touching it.
    QPointer<TForm_CustomKeypad> keypad;
};

// Works round a call that blocks: EditRealWithKeypad returns only when its keypad closes, so the
// script is queued beforehand on a timer and runs inside the keypad's own event loop. The results
// are copied out there, while the keypad still exists.
Edited Edit(QWidget &owner, TRealParameter &param, double value, const std::string &script,
            TKeypardFormatRangeEvent on_format_range = {}, TKeypadNotifyEvent on_change = {})
{
    Edited e;
    e.value = value;
    QObject scope; // a keypad that never opened leaves no timer behind
    QTimer::singleShot(0, &scope, [&] {
        auto *kp = qobject_cast<TForm_CustomKeypad *>(QApplication::activeModalWidget());
        // Some other modal window, or none, is active; `opened` then stays false and the caller
        // sees it.
        if (kp == nullptr)
            return;
        e.opened = true;
        e.keypad = kp;
        e.pos = kp->pos();
        e.title = kp->Title();
        e.range = kp->LblRange()->text().toStdString();
        e.tag = kp->TagObject();
        // A plain QWidget owner fails this cast and leaves ownerBusy false; its enabled state is
        // recorded below instead.
        if (auto *host = dynamic_cast<Dialog *>(&owner))
            e.ownerBusy = host->busy;
        e.ownerEnabled = owner.isEnabled();
        Type(*kp, script);
        e.enterEnabled = kp->BtnEnter()->isEnabled();
        // Without this the modal loop would go on and the test would hang.
        if (kp->isVisible()) // a script that left it open
            kp->done(kModalNone);
    });
    // The value is written back through e.value, so the test can compare it with the one it passed
    // in, whatever the result is.
    e.result = EditRealWithKeypad(&owner, param, e.value, std::move(on_format_range), std::move(on_change));
    return e;
}

TEST_F(KeypadTest, EditRealWithKeypadWritesTheValueBackAndIsTrueOnlyOnEnter)
{
    TRealParameter gap(1, "Gap", 12, 0, 1000, 2, 0);
    gap.SetStepValue(0.01);
    struct Case {
        const char *script;
        bool result;
        double value;
    };
    // The result tells how the keypad was closed, not whether the value changed: "7" and Esc gives
    // false, and still 7. In the last row Enter has no input and leaves the keypad open, so the
    // Esc that follows closes it and 5 remains.
    const Case cases[] = {
        {"12.5\r", true, 12.5}, {"7\x1b", false, 7}, // Esc: written back all the same
        {"\x1b", false, 5},                          // nothing typed: the value as it was
        {"3X", false, 3},                            // the close button
        {"\r\x1b", false, 5},                        // Enter needs input
    };
    for (const Case &c : cases) {
        Dialog owner;
        const Edited e = Edit(owner, gap, 5, c.script);
        ASSERT_TRUE(e.opened) << c.script;
        EXPECT_EQ(e.result, c.result) << c.script;
        EXPECT_DOUBLE_EQ(e.value, c.value) << c.script;
        // 378 is the keypad's width, so its left edge is at 1280 - 378 - 2 = 900.
        EXPECT_EQ(e.pos, QPoint(1280 - 378 - 2, 72));
        EXPECT_EQ(e.title, "Gap");
        EXPECT_EQ(e.range, "0.00 to 1000.00 (Step 0.01)");
        EXPECT_EQ(e.tag, &gap);
        // The owner was busy while the keypad was open; the next line checks that it has been
        // released afterwards.
        EXPECT_TRUE(e.ownerBusy);
        EXPECT_FALSE(owner.busy);
        EXPECT_TRUE(e.keypad.isNull()) << "the keypad is freed";
    }
}

// A second pop-up over a busy owner is turned down at once: false, the value untouched, and no
// event loop in which the script could run.
TEST_F(KeypadTest, EditRealWithKeypadOpensNothingWhileTheOwnerIsBusy)
{
    TRealParameter gap(1, "Gap", 12, 0, 1000, 2, 0);
    Dialog owner;
    owner.busy = true;
    const Edited e = Edit(owner, gap, 5, "7\r");
    EXPECT_FALSE(e.opened);
    EXPECT_FALSE(e.result);
    EXPECT_EQ(e.value, 5);
    // The flag belongs to whoever set it, so a refused call must not clear it.
    EXPECT_TRUE(owner.busy);
}

TEST_F(KeypadTest, EditRealWithKeypadOverAPlainWindowKeepsTheKeypadUsable)
{
    // Any other window is disabled while the keypad is open; the keypad
    // must not go with it.
    TRealParameter level(2, "Level", 0, -10, 10, 1, 0);
    QWidget owner;
    owner.show();
    std::vector<double> changes;
    const Edited e = Edit(
        owner, level, 1, "4-\r",
        [](TForm_CustomKeypad &, std::string &text, QLabel &, QFont &) { text = "custom " + text; },
        [&](TForm_CustomKeypad &kp) { changes.push_back(kp.CurrentValue()); });
    ASSERT_TRUE(e.opened);
    EXPECT_FALSE(e.ownerEnabled);
    EXPECT_TRUE(e.result);
    EXPECT_DOUBLE_EQ(e.value, -4);
    // The sign key reports a change just as a digit does: 4 first, then -4.
    EXPECT_EQ(changes, (std::vector<double>{4, -4}));
    // No step is set on this parameter, and the line is expected to name 0.1, one unit of its
    // single decimal.
    EXPECT_EQ(e.range, "custom -10.0 to 10.0 (Step 0.1)");
    // The owner must be given back enabled, or its window would stay dead after the keypad closes.
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(KeypadTest, TheStripLeftOfTheCloseButtonDragsTheWindow)
{
    TForm_CustomKeypad kp;
    struct Case {
        QPoint at;
        bool caption;
    };
    // The close button covers x 338..371, y 6..39.
    const Case cases[] = {
        {{0, 0}, true},     {{337, 39}, true},   {{200, 20}, true}, {{338, 10}, false},
        {{337, 40}, false}, {{100, 200}, false}, {{375, 2}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kp.HitTestCaption(c.at), c.caption) << c.at.x() << "," << c.at.y();

    kp.show();
    const QPoint start = kp.pos();
    QTest::mousePress(&kp, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    // Built by hand so that the event says the left button is held during the move. The global
    // position is worked out before the window moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 30), kp.mapToGlobal(QPointF(130, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&kp, &move);
    QTest::mouseRelease(&kp, Qt::LeftButton, Qt::NoModifier, QPoint(130, 30));
    // The pointer went from (100, 10) to (130, 30), so the window must follow by the same (30,
    // 20).
    EXPECT_EQ(kp.pos(), start + QPoint(30, 20));

    // Below the strip a press moves nothing.
    const QPoint here = kp.pos();
    QTest::mousePress(&kp, Qt::LeftButton, Qt::NoModifier, QPoint(100, 110));
    QMouseEvent move2(QEvent::MouseMove, QPointF(150, 150), kp.mapToGlobal(QPointF(150, 150)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&kp, &move2);
    QTest::mouseRelease(&kp, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    EXPECT_EQ(kp.pos(), here);
}

// Pixels of c (within a small distance) inside r less its bevel.
int CaptionPixels(const QImage &img, const QRect &r, const QColor &c)
{
    int n = 0;
    for (int y = r.top() + 3; y <= r.bottom() - 3; ++y)
        for (int x = r.left() + 3; x <= r.right() - 3; ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                    std::abs(p.blue() - c.blue()) <
                60)
                ++n;
        }
    return n;
}

// Checks the drawn pad rather than the state of its keys: a key in use shows its face and a
// caption, and a key not in use leaves neither behind. The pictures are also saved to the test
// folder.
TEST_F(KeypadTest, ScreenshotsOfTheDecimalAndHexPadsShowTheirKeys)
{
    const QColor face(149, 149, 151);
    const QColor clearFace(175, 110, 110);
    const QColor enterFace(126, 126, 152);
    const QColor dark(53, 53, 69);
    struct Pad {
        const char *file;
        TKeypardFormat format;
        const char *typed;
    };
    for (const Pad &pad : {Pad{"keypad-decimal.png", kDec, "12"}, Pad{"keypad-hex.png", kHex, "A"}}) {
        TForm_CustomKeypad kp;
        kp.SetTitle("Gap");
        // The minimum of -10 and the two decimals bring out the sign and the point on the decimal
        // pad; the hexadecimal pad has neither, in spite of the same minimum.
        Prepare(kp, pad.format, -10, pad.format == kDec ? 1000 : 0xFFFF, pad.format == kDec ? 2 : 0, 1,
                pad.typed);
        const QImage img = kp.grab().toImage();
        ASSERT_EQ(img.size(), QSize(378, 359));
        img.save(QString::fromStdString(
            (std::filesystem::path(orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR")) / pad.file)
                .string()));

        std::vector<TQvColorButton *> shown;
        std::vector<TQvColorButton *> hidden;
        // On the decimal pad, indices 10 to 13 must leave nothing to see. 14 and 15 go into
        // neither list, because the keys that lie over them would be found there.
        for (int d = 0; d < 16; ++d)
            if (d < 10 || pad.format == kHex)
                shown.push_back(kp.BtnPad(d));
            else if (d < 14) // E and F lie under the point and the sign
                hidden.push_back(kp.BtnPad(d));
        if (pad.format == kDec) {
            shown.push_back(kp.BtnDecimal());
            shown.push_back(kp.BtnSign());
        }
        for (TQvColorButton *key : shown) {
            const QRect r = key->geometry();
            const std::string name = key->text().toStdString() + " in " + pad.file;
            // Five pixels in from the corner is past the bevel and short of the caption, so it
            // reads the bare face.
            EXPECT_EQ(img.pixelColor(r.topLeft() + QPoint(5, 5)), face) << name;
            EXPECT_GT(CaptionPixels(img, r, Qt::black), 0) << name;
        }
        for (TQvColorButton *key : hidden) {
            const QRect r = key->geometry();
            // The place of a hidden key must show something other than a key's face, and no black
            // caption.
            EXPECT_NE(img.pixelColor(r.topLeft() + QPoint(5, 5)), face) << key->text().toStdString();
            EXPECT_EQ(CaptionPixels(img, r, Qt::black), 0) << key->text().toStdString();
        }
        const QRect clear = kp.BtnClear()->geometry();
        EXPECT_EQ(img.pixelColor(clear.topLeft() + QPoint(5, 5)), clearFace);
        EXPECT_GT(CaptionPixels(img, clear, Qt::white), 0);
        const QRect back = kp.BtnBack()->geometry();
        EXPECT_EQ(img.pixelColor(back.topLeft() + QPoint(5, 5)), face);
        EXPECT_GT(CaptionPixels(img, back, dark), 0);
        const QRect enter = kp.BtnEnter()->geometry();
        EXPECT_EQ(enter.size(), QSize(65, 101));
        EXPECT_EQ(img.pixelColor(enter.topLeft() + QPoint(5, 5)), enterFace);
        EXPECT_GT(CaptionPixels(img, enter, dark), 0);

        // The number in its field, the title above.
        EXPECT_GT(CaptionPixels(img, kp.LblNumber()->geometry(), Qt::black), 0);
        EXPECT_GT(CaptionPixels(img, kp.LblTitle()->geometry(), Qt::black), 0);

        // Enter with no input shows no caption.
        kp.BtnClear()->Click();
        // Grabs the pad anew, as `img` still holds the picture with input; the place of the Enter
        // key has not changed, so its rectangle can be used again.
        EXPECT_EQ(CaptionPixels(kp.grab().toImage(), enter, dark), 0) << pad.file;
    }
}

} // namespace
