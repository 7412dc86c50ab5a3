// Parameter-control links and the pop-up editors, against a scripted
// stand-in for the manager's keypad, select window and on-screen keyboard.
#include "QtTestSupport.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AmIf.h"
#include "framework/Exception.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/ParamLink.h"

using namespace framework;
using namespace framework::ui;

namespace
{

// The tests write the operator's side here (reports, chosen, typed, whileOpen) before they trigger
// an editor, and the three AmIf functions below write back what the editor handed them. Counts and
// captures add up until the script is replaced, so a test that needs a clean start assigns
// Script{} again.
struct Script {
    // Keypad: the values the operator sets, one report each.
    int keypadCalls = 0;
    // Copied before the first report is played, so llValue stays the value the editor handed over.
    // The title is kept apart as a string because the copied struct holds only a pointer to it.
    QVCURSORKEYPADINFO keypad{};
    std::string keypadTitle;
    std::vector<std::int64_t> reports;
    // What the request's lpfnNotify returned for each report, in order: the tests expect 0 for a
    // kept value and 2 for a refused one.
    std::vector<int32_t> answers;
    // Called while the keypad counts as open, before any report, so a test can look at the window
    // or try a second pop-up at that moment.
    std::function<void()> whileOpen;
    // Select window.
    int selectCalls = 0;
    QVSELECTWINDOWINFO select{};
    std::vector<std::string> items;
    std::vector<std::uint8_t> enableMap;
    // A position in the list as shown, not the parameter's own item index; the two differ once
    // items are hidden. Negative means closed without a choice.
    int32_t chosen = -1;
    // On-screen keyboard.
    int inputCalls = 0;
    std::string inputStart;
    uint32_t inputSize = 0;
    const char *typed = nullptr; // null: cancelled
};
Script g;

} // namespace

extern "C" int32_t AmIfShowCursorKeypadWindow(void *request)
{
    auto *r = static_cast<QVCURSORKEYPADINFO *>(request);
    ++g.keypadCalls;
    g.keypad = *r;
    g.keypadTitle = r->lpszTitle;
    if (g.whileOpen) {
        // Runs once: a pop-up opened from it finds no hook.
        auto hook = std::move(g.whileOpen);
        // A moved-from std::function has no guaranteed state, so it is emptied explicitly;
        // otherwise a nested keypad could find something callable here.
        g.whileOpen = nullptr;
        hook();
    }
    for (std::int64_t v : g.reports) {
        r->llValue = v;
        QVCURSORKEYPADNOTICE report{r->dwParamID, 1, v};
        // The editor's own callback judges the value and keeps it in the context behind
        // lpUserData, so a refused report does not end the loop and later ones still count.
        g.answers.push_back(r->lpfnNotify(&report, r->lpUserData));
    }
    // The keypad closes as accepted even when there were no reports or all were refused. Editors
    // therefore return true in those cases too.
    return 1;
}

extern "C" int32_t AmIfShowSelectWindow(void *request, void *result)
{
    auto *r = static_cast<QVSELECTWINDOWINFO *>(request);
    ++g.selectCalls;
    g.select = *r;
    g.items.assign(r->lplpszItems, r->lplpszItems + r->nItemCount);
    // One bit per item, rounded up to whole bytes: 12 items take (12 + 7) / 8 = 2 bytes, 5 items
    // take 1.
    g.enableMap.assign(r->lpEnableBits, r->lpEnableBits + (r->nItemCount + 7) / 8);
    if (g.chosen < 0)
        return 0;
    auto *answer = static_cast<QVSELECTWINDOWRESULT *>(result);
    answer->dwParamID = r->dwParamID;
    answer->llSelectedIndex = g.chosen;
    return 1;
}

extern "C" int32_t AmIfInputString(HWND, char *text, uint32_t size)
{
    ++g.inputCalls;
    g.inputStart = text;
    g.inputSize = size;
    if (g.typed == nullptr)
        return 0;
    // strncpy fills the rest with zeros when the typed text is shorter, but writes no terminator
    // when it fills size. The four bytes of "x\xC3\xA9z" with size 4 are such a case, so
    // InputString has to bound what it reads back.
    std::strncpy(text, g.typed, size);
    return 1;
}

namespace
{

// A setting dialog as the pop-ups see it.
class Dialog : public QWidget, public IPopupEditHost
{
  public:
    bool PopupBusy() const override { return busy; }
    void SetPopupBusy(bool b) override
    {
        // Each call is counted, even one that repeats the current state, so one complete pop-up
        // shows as exactly two changes: set and cleared.
        busy = b;
        ++busyChanges;
    }
    bool busy = false;
    int busyChanges = 0;
};

using ui_test::Click;

void Key(QWidget &w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    // sendEvent delivers the key before it returns, so the pop-up has already opened and closed
    // when the caller checks its results.
    QApplication::sendEvent(&w, &press);
}

// The member order matters on teardown: links is destroyed before dialog, so the links let go of
// their controls before the dialog deletes the edits and buttons it owns as children.
class ParamLinkTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }
    void SetUp() override
    {
        // The script is global and would otherwise carry counts, reports and captures over from
        // the test before.
        g = Script{};
        links.SetOnChange([this](TParamLink &link) { changed.push_back(link.ID()); });
    }

    Dialog dialog;
    TParamLinkMgr links{&dialog};
    std::vector<std::uint16_t> changed;
};

TEST_F(ParamLinkTest, IntegerLinkOpensTheKeypadAndKeepsTheLastValueInRange)
{
    TIntParameter port(7, "Port", 0x10, 0, 65535, fpHex, 2, 0);
    auto *edit = new QLineEdit(&dialog);
    auto &link = static_cast<TParamLink_Int &>(links.AddLink(port, *edit));
    links.ShowValues();
    EXPECT_TRUE(edit->isReadOnly());

    // 70000 lies above the maximum of 65535 and is refused with 2; 1000 is accepted with 0 and
    // becomes the link's value.
    g.reports = {70000, 1000};
    Click(*edit);
    ASSERT_EQ(g.keypadCalls, 1);
    EXPECT_EQ(g.keypad.dwValueType, 0x20000000u);
    EXPECT_EQ(g.keypad.dwSignKind, 2);
    EXPECT_EQ(g.keypad.llMinimum, 0);
    EXPECT_EQ(g.keypad.llMaximum, 65535);
    EXPECT_EQ(g.keypad.dwParamID, 7u);
    EXPECT_EQ(g.keypad.llValue, 0x10);
    EXPECT_EQ(g.keypad.dwPrecision, 0);
    EXPECT_EQ(g.keypadTitle, "Port");
    EXPECT_EQ(g.answers, (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(link.CurrentValue(), 1000);
    EXPECT_EQ(edit->text().toStdString(), port.ToDisplayValue(1000));
    EXPECT_EQ(port.Value(), 0x10); // the parameter waits for SaveValues
    EXPECT_EQ(changed, (std::vector<std::uint16_t>{7}));
    EXPECT_FALSE(dialog.busy);
    // Busy was set before the keypad opened and cleared after it closed. Checking only the flag
    // would not show that it had ever been set.
    EXPECT_EQ(dialog.busyChanges, 2);

    // Enter opens it too; with a shift key or a refused value nothing changes.
    g.reports = {-1};
    Key(*edit, Qt::Key_Return);
    Key(*edit, Qt::Key_Return, Qt::ShiftModifier);
    // One call from the click and one from the plain Return key. The count was not reset in
    // between, so the shifted Return added nothing.
    EXPECT_EQ(g.keypadCalls, 2);
    EXPECT_EQ(link.CurrentValue(), 1000);
    EXPECT_EQ(changed.size(), 2u); // an accepted pop-up reports a change even when nothing was set

    links.SaveValues();
    EXPECT_EQ(port.Value(), 1000);
}

// Calls the keypad callback directly. Both limits are inclusive, and a refused value leaves the
// context's previous value in place: 65535 replaces the 5, while 70000 and -1 leave it.
TEST_F(ParamLinkTest, KeypadCallbackAcceptsOnlyValuesInRange)
{
    struct Case {
        std::int64_t value;
        int32_t result;
        std::int64_t kept;
    } cases[] = {{70000, 2, 5}, {-1, 2, 5}, {0, 0, 0}, {65535, 0, 65535}, {1000, 0, 1000}};
    for (const Case &c : cases) {
        QVCURSORKEYPADCONTEXT context{5, 0, 65535};
        QVCURSORKEYPADNOTICE report{1, 0, c.value};
        EXPECT_EQ(ValidateKeypadValue(&report, &context), c.result) << c.value;
        EXPECT_EQ(context.value, c.kept) << c.value;
    }
}

// The keypad works in whole numbers, so a real is multiplied by 10^precision on the way in and
// divided on the way out: 1.5 with 3 digits goes in as 1500, and a reported 2250 comes back as
// 2.25. With no report the value is still rounded: -0.25 with one digit becomes -3 and returns as
// -0.3.
TEST_F(ParamLinkTest, RealValuesGoToTheKeypadScaledAndRoundedHalfAwayFromZero)
{
    struct Case {
        int precision;
        double min, max, value;
        std::vector<std::int64_t> reports;
        // The scaled start value. -1.15 * 100 falls just short of -115 in floating point, so
        // cutting off the fraction would give -114; rounding gives -115.
        std::int64_t handed;
        // Expected to be 1 where the minimum is negative and 2 where it is zero.
        int32_t sign;
        double result;
    } cases[] = {
        {3, 0.0, 10.0, 1.5, {2250}, 1500, 2, 2.25},
        // Unedited negative values come back as they went.
        {2, -5.0, 5.0, -1.15, {}, -115, 1, -1.15},
        {1, -5.0, 5.0, -0.25, {}, -3, 1, -0.3},
        {2, -5.0, 5.0, 1.25, {-499}, 125, 1, -4.99},
        {1, 0.0, 5.0, 1.25, {}, 13, 2, 1.3},
    };
    for (const Case &c : cases) {
        g = Script{};
        TRealParameter level(3, "Level", 0.0, c.min, c.max, c.precision, 0);
        g.reports = c.reports;
        double value = c.value;
        ASSERT_TRUE(EditRealParameter(&dialog, level, value)) << c.value;
        EXPECT_EQ(g.keypad.dwValueType, 0u);
        EXPECT_EQ(g.keypad.dwPrecision, c.precision);
        EXPECT_EQ(g.keypad.dwSignKind, c.sign);
        // The cast drops fractions, so the cases use limits that scale to whole numbers, such as
        // -5.0 with 2 digits to -500.
        EXPECT_EQ(g.keypad.llMinimum, static_cast<std::int64_t>(c.min * std::pow(10, c.precision)));
        EXPECT_EQ(g.keypad.llDefault, 0);
        EXPECT_EQ(g.keypad.llValue, c.handed) << c.value;
        EXPECT_DOUBLE_EQ(value, c.result) << c.value;
    }
}

// The positions exchanged with the window count only the shown items. With item 1 of five hidden,
// default item 3 moves to position 2, and a choice of position 1 comes back as item 2.
TEST_F(ParamLinkTest, SelectWindowListsTheShownItems)
{
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back("Item " + std::to_string(i));
    TListParameter many(4, "Mode", twelve, 0, 1, 0);
    TListParameter five(5, "Rate", {"A", "B", "Ccc", "D", "E"}, 3, 1, 0);
    five.SetItemEnabled(1, false);

    struct Case {
        TListParameter *param;
        bool hide;
        // Zero leaves the number of columns to the editor, which gives 3 for twelve items and 1
        // for four or five; 2 is passed on as it is.
        int columns;
        int index;
        int32_t chosen;
        // currentPos is -1 when the current item is itself hidden, as in the third case. maxLength
        // is the longest shown label, 7 for "Item 10".
        int count, shownColumns, defaultPos, currentPos, maxLength;
        // Bit n stands for shown position n, and a clear bit is a disabled item: 0xFD has bit 1
        // clear. Bits past the last item are set, so four enabled items still give 0xFF.
        std::uint8_t map;
        bool result;
        int after;
    } cases[] = {
        {&many, false, 0, 11, 2, 12, 3, 0, 11, 7, 0xFF, true, 2},
        {&five, true, 0, 0, 1, 4, 1, 2, 0, 3, 0xFF, true, 2}, // the hidden item 1 is skipped
        {&five, true, 2, 1, 0, 4, 2, 2, -1, 3, 0xFF, true, 0},
        {&five, false, 0, 4, -1, 5, 1, 3, 4, 3, 0xFD, false, 4}, // closed without a choice
    };
    for (const Case &c : cases) {
        g = Script{};
        g.chosen = c.chosen;
        int index = c.index;
        EXPECT_EQ(EditListParameter(&dialog, *c.param, index, c.hide, c.columns), c.result);
        ASSERT_EQ(g.selectCalls, 1);
        EXPECT_EQ(g.select.nItemCount, c.count);
        EXPECT_EQ(g.select.nColumns, c.shownColumns);
        EXPECT_EQ(g.select.llDefaultIndex, c.defaultPos);
        EXPECT_EQ(g.select.llCurrentIndex, c.currentPos);
        EXPECT_EQ(g.select.nMaxLabelLength, c.maxLength);
        EXPECT_EQ(g.select.dwAlignment, 768u);
        EXPECT_EQ(g.enableMap.front(), c.map);
        EXPECT_EQ(index, c.after);
    }
    // The script still holds the last case, where nothing is hidden, so the disabled "B" is listed
    // too.
    EXPECT_EQ(g.items, (std::vector<std::string>{"A", "B", "Ccc", "D", "E"}));
}

TEST_F(ParamLinkTest, ToggleButtonFlipsWithoutAPopup)
{
    TBoolParameter on(9, "Scramble", 0, 1, 0);
    auto *panel = new TQvPanelButton(&dialog);
    panel->SetStyle(btToggle);
    auto &link = static_cast<TParamLink_List &>(links.AddLink(on, *panel));
    EXPECT_TRUE(link.IsToggle());
    links.ShowValues();
    EXPECT_EQ(panel->text(), "Off");
    for (int expected : {1, 0}) {
        panel->Click();
        EXPECT_EQ(link.CurrentValue(), expected);
        EXPECT_EQ(panel->Checked(), expected == 1);
        EXPECT_EQ(panel->text(), expected ? "On" : "Off");
    }
    // Checked before the check box and plain button below are clicked, because the list is not
    // cleared within a test and their links would add to it.
    EXPECT_EQ(changed, (std::vector<std::uint16_t>{9, 9}));
    EXPECT_EQ(g.selectCalls + g.keypadCalls, 0);
    links.SaveValues();
    // Two clicks bring the value back to where it began, so the saved parameter is off again.
    EXPECT_FALSE(on.BoolValue());

    // A check box toggles the same way.
    TBoolParameter other(19, "Other", 0, 1, 0);
    auto *box = new QCheckBox(&dialog);
    links.AddLink(other, *box);
    box->click();
    EXPECT_EQ(box->text(), "On");
    links.SaveValues();
    EXPECT_TRUE(other.BoolValue());

    // A plain button opens the select window; "&" shows doubled.
    TListParameter mode(10, "Mode", {"R&D", "Other"}, 1, 1, 0);
    auto *button = new QPushButton(&dialog);
    links.AddLink(mode, *button);
    links.ShowValues();
    g.chosen = 0;
    button->click();
    EXPECT_EQ(g.selectCalls, 1);
    // Qt takes a single "&" in a button's text as a shortcut marker, so the label must be doubled
    // to show one.
    EXPECT_EQ(button->text(), "R&&D");
    EXPECT_EQ(links.GetIntValue(10), mode.ItemValue(0));
}

// A disabled current item is replaced by the enabled item holding the default value, or else by
// the next enabled one, wrapping at the end. The result says whether the selection moved; with
// nothing enabled the search must stop and leave it alone.
TEST_F(ParamLinkTest, AdjustSelectionEndsWhenNoItemFits)
{
    struct Case {
        std::vector<bool> enabled;
        int current;
        std::int64_t defaultValue;
        bool result;
        int after;
    } cases[] = {
        {{true, true, true}, 1, 0, false, 1},     // already enabled
        {{true, false, true}, 1, 0, true, 0},     // to the default item
        {{true, false, true}, 1, 77, true, 2},    // no item holds 77: step on
        {{false, false, true}, 1, 0, true, 2},    // default item disabled: step on
        {{true, false, false}, 2, -1, true, 0},   // wraps to the first
        {{false, false, false}, 1, 0, false, 1},  // none enabled: stays
        {{false, false, false}, 1, -1, false, 1}, // none enabled, no default
    };
    for (const Case &c : cases) {
        TListParameter list(11, "Lane", {"A|a", "B|b", "C|c"}, 0, 1, 0);
        for (int i = 0; i < 3; ++i) {
            // Values equal indices here, so default value 0 names the first item, while 77 and -1
            // match none.
            list.SetItemValue(i, i);
            list.SetItemEnabled(i, c.enabled[static_cast<std::size_t>(i)]);
        }
        QPushButton button;
        TParamLink_List link(list, button);
        link.SetCurrentValue(c.current);
        EXPECT_EQ(link.AdjustSelection(c.defaultValue), c.result) << c.current << " " << c.defaultValue;
        EXPECT_EQ(link.CurrentValue(), c.after) << c.current << " " << c.defaultValue;
        // Selecting by value ignores the enabled state: item 1 is disabled in most of the cases
        // and is still taken. A value no item holds, such as 99, changes nothing.
        link.SelectValue(1);
        EXPECT_EQ(link.CurrentValue(), 1);
        link.SelectValue(99);
        EXPECT_EQ(link.CurrentValue(), 1);
    }
}

// Each address is spread over several edits, and short entries are padded on the left within their
// own edit. "1A2B" and "3C" join to 001A2B and 00003C, not to one run of digits.
TEST_F(ParamLinkTest, AddressLinksSplitAndJoinTheirEdits)
{
    TMacAddressParameter mac(12, "Source", "000000000000", 0);
    QLineEdit hi, lo;
    TParamLink_Mac macLink(mac, hi, lo);
    hi.setText("1A2B");
    lo.setText("3C");
    macLink.SaveValue();
    EXPECT_EQ(mac.DisplayValue(), "001A2B00003C");
    macLink.ShowValue();
    EXPECT_EQ(hi.text(), "001A2B");
    EXPECT_EQ(lo.text(), "00003C");
    EXPECT_EQ(macLink.ValidateChar('c'), 'C');
    EXPECT_EQ(macLink.ValidateChar('g'), 0);
    hi.setText("XYZ");
    EXPECT_THROW(macLink.SaveValue(), EParameterError);

    // The low half opens a hexadecimal keypad of its own.
    g.reports = {0xABCDEF};
    Click(lo);
    EXPECT_EQ(g.keypad.dwValueType, 0x20000000u);
    // 16777215 is 0xFFFFFF, the largest value that fits the six hexadecimal digits of one half.
    EXPECT_EQ(g.keypad.llMaximum, 16777215);
    EXPECT_EQ(g.keypadTitle, "Source (Low)");
    EXPECT_EQ(lo.text(), "ABCDEF");

    TStringParameter v6(13, "Address", "", 32, 0);
    std::vector<QLineEdit *> six;
    for (int i = 0; i < 8; ++i)
        six.push_back(new QLineEdit(&dialog));
    TParamLink_IPv6 v6Link(v6, six);
    six[0]->setText("FE80");
    six[7]->setText("1");
    v6Link.SaveValue();
    // The six edits left empty count as 0000 and "1" as 0001, so the text always has 8 * 4 = 32
    // digits.
    EXPECT_EQ(v6.Value(), "FE800000000000000000000000000001");
    v6Link.ShowValue();
    EXPECT_EQ(six[7]->text(), "0001");

    TBinaryParameter v4(14, "Gateway", false, 0);
    std::vector<QLineEdit *> four;
    for (int i = 0; i < 4; ++i)
        four.push_back(new QLineEdit(&dialog));
    TParamLink_IPv4 v4Link(v4, four);
    four[0]->setText("192");
    four[1]->setText("x");
    four[2]->setText("257");
    four[3]->setText("7");
    v4Link.SaveValue();
    EXPECT_EQ(v4.Bytes(0), 192);
    EXPECT_EQ(v4.Bytes(1), 0);
    // Text that is no number is stored as 0, and a number above 255 keeps its low byte: 257 - 256
    // = 1.
    EXPECT_EQ(v4.Bytes(2), 1);
    EXPECT_EQ(v4.Bytes(3), 7);
}

TEST_F(ParamLinkTest, AdjustRangeClampsTheShownValue)
{
    TIntParameter count(15, "Count", 0, 0, 1000, fpDecimal, 4, 0);
    QLineEdit edit;
    TParamLink_Int link(count, edit);
    // Typed straight into the edit, so AdjustRange has to read the shown text to find a value
    // above 100.
    edit.setText("150");
    EXPECT_TRUE(link.AdjustRange(0, 100));
    EXPECT_EQ(link.CurrentValue(), 100);
    EXPECT_EQ(edit.text(), "100");
    // The result tells whether the value had to move. 100 already lies within 0 to 200, and
    // widening the range does not bring back the earlier 150.
    EXPECT_FALSE(link.AdjustRange(0, 200));
    EXPECT_EQ(edit.text(), "100");
    EXPECT_TRUE(link.AdjustRange(120, 200));
    EXPECT_EQ(edit.text(), "120");
}

TEST_F(ParamLinkTest, SecondPopupWhileBusyOpensNothing)
{
    TIntParameter a(16, "A", 0, 0, 10, fpDecimal, 2, 0);
    TListParameter b(17, "B", {"x", "y"}, 0, 1, 0);
    bool second = true;
    int secondIndex = 0;
    std::string secondText;
    g.whileOpen = [&] {
        std::int64_t v = 0;
        // Each editor must return false for the next one to be tried, so a false result covers all
        // three. second starts as true so that a hook that never ran would fail the check.
        second = EditIntParameter(&dialog, a, v) || EditListParameter(&dialog, b, secondIndex, false, 0) ||
                 InputString(&dialog, secondText, 8);
    };
    g.reports = {3};
    std::int64_t value = 0;
    EXPECT_TRUE(EditIntParameter(&dialog, a, value));
    EXPECT_FALSE(second);
    EXPECT_EQ(g.keypadCalls, 1);
    EXPECT_EQ(g.selectCalls + g.inputCalls, 0);
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(dialog.busy);

    // A window that is no setting dialog is disabled while the pop-up is open.
    QWidget plain;
    // Starts as true for the same reason: only a hook that really ran while the window was
    // disabled can make it false.
    bool enabledWhileOpen = true;
    g.whileOpen = [&] { enabledWhileOpen = plain.isEnabled(); };
    EXPECT_TRUE(EditIntParameter(&plain, a, value));
    EXPECT_FALSE(enabledWhileOpen);
    EXPECT_TRUE(plain.isEnabled());
}

// The limit counts UTF-8 bytes, and a character that would cross it is dropped whole. The text is
// cut before the keyboard opens and stays cut after a cancel: two three-byte characters with a
// limit of 5 leave one.
TEST_F(ParamLinkTest, InputStringNeverCutsACharacter)
{
    struct Case {
        std::string text;
        int max;
        const char *typed;
        std::string start;
        bool result;
        std::string after;
    } cases[] = {
        {"ab", 8, "hello", "ab", true, "hello"},
        {"a\xC3\xA9", 2, nullptr, "a", false, "a"}, // é would be cut
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, nullptr, "\xE2\x82\xAC", false, "\xE2\x82\xAC"},
        {"", 3, "x\xC3\xA9z", "", true, "x\xC3\xA9"}, // the keyboard's text, cut whole
        {"", 2, "x\xC3\xA9", "", true, "x"},
    };
    for (const Case &c : cases) {
        g = Script{};
        g.typed = c.typed;
        std::string text = c.text;
        EXPECT_EQ(InputString(&dialog, text, c.max), c.result) << c.text;
        EXPECT_EQ(g.inputStart, c.start) << c.text;
        // One byte more than the limit, for the terminating zero.
        EXPECT_EQ(g.inputSize, static_cast<uint32_t>(c.max + 1));
        EXPECT_EQ(text, c.after) << c.text;
    }

    TStringParameter name(18, "Name", "old", 4, 0);
    auto *edit = new QLineEdit(&dialog);
    links.AddLink(name, *edit);
    links.ShowValues();
    EXPECT_EQ(edit->maxLength(), 4);
    g = Script{};
    g.typed = "new";
    Click(*edit);
    EXPECT_EQ(g.inputStart, "old");
    EXPECT_EQ(edit->text(), "new");
    // Only the link reports changes; the direct InputString calls in the loop above left the list
    // empty.
    EXPECT_EQ(changed, (std::vector<std::uint16_t>{18}));
}

TEST_F(ParamLinkTest, ManagerCreatesSavesAndDetaches)
{
    TIntParameter port(20, "Port", 5, 0, 10, fpDecimal, 2, 0);
    TRealParameter level(21, "Level", 1.0, 0.0, 5.0, 1, 0);
    TMacAddressParameter mac(22, "Mac", "000000000000", 0);
    TListParameter list(23, "List", {"a", "b"}, 0, 1, 0);
    QLineEdit edit;
    QPushButton button;
    struct Case {
        TParameter *param;
        QWidget *control;
        std::string error;
    } cases[] = {
        {&port, &button, "Cannot create a link with QPushButton and a TIntParameter parameter \"Port\""},
        {&mac, &edit, "Cannot create a link with QLineEdit and a TMacAddressParameter parameter \"Mac\""},
        {&list, &edit, "Cannot create a link with QLineEdit and a TListParameter parameter \"List\""},
    };
    for (const Case &c : cases) {
        try {
            links.AddLink(*c.param, *c.control);
            // Reached only when AddLink accepted a pair it should refuse; the exception skips this
            // line.
            ADD_FAILURE() << c.error;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.error);
        }
    }
    // A refused AddLink must leave no half-made link behind in the manager.
    EXPECT_EQ(links.Count(), 0);

    auto *portEdit = new QLineEdit(&dialog);
    auto *levelEdit = new QLineEdit(&dialog);
    links.AddLink(port, *portEdit);
    auto &levelLink = links.AddLink(level, *levelEdit);
    levelLink.SetFlags(lfNoAutoSave);
    links.ShowValues();
    EXPECT_EQ(portEdit->text(), "5");
    // lfNoAutoSave takes the link out of ShowValues as well as SaveValues: the edit stays empty
    // here, and the "2.0" typed below never reaches the parameter, which keeps 1.0.
    EXPECT_EQ(levelEdit->text(), "");

    // The first error stops SaveValues.
    portEdit->setText("11");
    levelEdit->setText("2.0");
    EXPECT_THROW(links.SaveValues(), EParamRangeError);
    portEdit->setText("7");
    links.SaveValues();
    EXPECT_EQ(port.Value(), 7);
    EXPECT_DOUBLE_EQ(level.Value(), 1.0);
    EXPECT_EQ(links.GetIntValue(20), 7);
    EXPECT_EQ(links.GetIntValue(99), 0);

    // A removed link is no longer the manager's; a freed one leaves its edit alone.
    auto removed = links.Remove(20);
    // Remove hands the link over to the caller, so it outlives its place in the manager until the
    // reset below destroys it.
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->Owner(), nullptr);
    EXPECT_EQ(links.FindFromID(20), nullptr);
    removed.reset();
    links.Clear();
    // Both edits still exist as children of the dialog, but their links are gone, so neither the
    // click nor the Return key may reach a freed link or open a keypad.
    Click(*portEdit);
    Key(*levelEdit, Qt::Key_Return);
    EXPECT_EQ(g.keypadCalls, 0);

    QCheckBox box;
    TBoolParameter flag(24, "Flag", 0, 1, 0);
    {
        TParamLinkMgr other(&dialog);
        other.AddLink(flag, box);
    }
    box.click();
    // The manager destroyed its link at the end of the block. Had the link still been attached,
    // the click would have set the text to "On".
    EXPECT_EQ(box.text(), "");
}

} // namespace
