// The key tables of the controls per input mode, and their item binding.
#include "CQvButtons.h"
#include "CQvCtCtrlBase.h"
#include "CQvEditControls.h"
#include "CQvIPAddressEditBox.h"
#include "ControlsTestSupport.h"
#include "port/message.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The input mode is state shared by the whole process, so it is reset on both sides of a test. The
// reset in TearDown matters when an ASSERT leaves a test body early and skips the reset at the end
// of its loop; otherwise the next test would start in text entry or selection.
class ControlKeys : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EnsureApplication();
        ResetInputMode();
    }
    void TearDown() override { ResetInputMode(); }
};

// A key press, optionally with Shift; `text` for typed characters.
struct Key {
    int key;
    // Left empty for keys that type nothing, so {Qt::Key_Return} sends a bare key code, while
    // {Qt::Key_X, "x"} also carries the character an edit box inserts.
    const char *text = "";
    bool shift = false;
};

// Events go straight to the target, not through the focus, so later keys still reach it if an
// earlier key moved the focus; a test that wants to follow the focus must pass the focus widget
// key by key. sendEvent is synchronous and takes no ownership, which is why the events can live on
// the stack. Pump runs after each press and release so that posted work is done before the next
// key.
void Press(QWidget *target, const std::vector<Key> &keys)
{
    for (const Key &k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, k.shift ? Qt::ShiftModifier : Qt::NoModifier, k.text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k.key, k.shift ? Qt::ShiftModifier : Qt::NoModifier, k.text);
        QApplication::sendEvent(target, &release);
        Pump();
    }
}

// Walks the rows from top to bottom, so the result is in ascending order and can be compared
// directly with an expected list, whatever order the rows were selected in.
std::vector<int> SelectedRows(const QListWidget &list)
{
    std::vector<int> rows;
    for (int r = 0; r < list.count(); ++r)
        if (list.item(r)->isSelected())
            rows.push_back(r);
    return rows;
}

// --- Edit box --------------------------------------------------------------------

TEST_F(ControlKeys, EditBoxKeyTable)
{
    // Each case starts from the item text "abc" in navigate mode. In "Enter opens at the end", the
    // first Enter only opens the entry, "d" lands behind "abc", and the second Enter stores
    // "abcd". With Left as the first key the caret goes back to the front, so "z" gives "zabc".
    struct Case {
        const char *name;
        bool plain;
        std::vector<Key> keys;
        // What the box displays, kept apart from `stored` because the two differ while an entry is
        // open: after typing "x" the box shows "x" but the item still holds "abc".
        std::string shown;
        // The modes are plain numbers in these tables: 1 is navigate, 2 is text entry or an open
        // combo list, 3 is selection.
        int32_t mode;
        std::string stored; // the item's text afterwards
    } cases[] = {
        {"typing in navigate starts text entry", false, {{Qt::Key_X, "x"}}, "x", 2, "abc"},
        {"Escape restores the item's text", false, {{Qt::Key_X, "x"}, {Qt::Key_Escape}}, "abc", 1, "abc"},
        {"Escape leaves a plain box's text", true, {{Qt::Key_X, "x"}, {Qt::Key_Escape}}, "x", 1, "abc"},
        {"Enter opens at the end, Enter commits",
         false,
         {{Qt::Key_Return}, {Qt::Key_D, "d"}, {Qt::Key_Return}},
         "abcd",
         1,
         "abcd"},
        {"Tab in text entry moves nothing", false, {{Qt::Key_Return}, {Qt::Key_Tab}}, "abc", 2, "abc"},
        {"Left first restores the saved caret",
         false,
         {{Qt::Key_Return}, {Qt::Key_Left}, {Qt::Key_Z, "z"}, {Qt::Key_Return}},
         "zabc",
         1,
         "zabc"},
    };
    for (const Case &c : cases) {
        FakeSource source; // outlives the dialog and the controls bound to it
        RecordingDialog dialog;
        source.Add(7, 2, 16);
        source.SetText(7, "abc");
        auto *edit = new CQvStringEditBox(c.plain ? 1 : 0, &dialog);
        // A second widget that can take the focus. Without it Tab would have nowhere to go, and
        // the check that the focus stays on the edit box would prove nothing.
        auto *other = new QLineEdit(&dialog);
        other->move(0, 40);
        edit->BindItem(&source, nullptr, 7, 0);
        edit->setText("abc");
        edit->UpdateValue();
        // The dialog has to be active before setFocus, since Qt gives the keyboard focus only
        // within the active window; the focus check below depends on it.
        ASSERT_TRUE(ShowActive(&dialog));
        edit->setFocus();
        Pump();
        Press(edit, c.keys);
        EXPECT_EQ(edit->text().toStdString(), c.shown) << c.name;
        EXPECT_EQ(QvCtInputMode(), c.mode) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), edit) << c.name;
        EXPECT_EQ(source.Text(7), c.stored) << c.name;
        // SetUp and TearDown run once for the whole table, so the mode has to be put back here or
        // the next case would begin in the mode this one ended in.
        ResetInputMode();
    }
}

// Leaving the box counts as giving up: the item's text comes back, nothing is written and the mode
// returns to navigate. The text is eight characters in an eight byte value, so reading it must
// stop at the value's size and not wait for a terminator.
TEST_F(ControlKeys, EditBoxLosingTheFocusDropsAnUncommittedEntry)
{
    FakeSource source; // outlives the dialog and the controls bound to it
    RecordingDialog dialog;
    source.Add(7, 2, 8);
    source.SetText(7, "12345678"); // fills the value: no terminator
    auto *edit = new CQvStringEditBox(0, &dialog);
    auto *other = new QLineEdit(&dialog);
    other->move(0, 40);
    edit->BindItem(&source, nullptr, 7, 0);
    edit->UpdateValue();
    EXPECT_EQ(edit->text().toStdString(), "12345678");
    ASSERT_TRUE(ShowActive(&dialog));
    edit->setFocus();
    Pump();
    Press(edit, {{Qt::Key_Return}, {Qt::Key_9, "9"}});
    // The entry is still open here, as no second Enter was sent; this focus change is the only
    // thing that ends it.
    other->setFocus();
    Pump();
    EXPECT_EQ(edit->text().toStdString(), "12345678");
    EXPECT_TRUE(source.writes.empty());
    EXPECT_EQ(QvCtInputMode(), QVCT_MODE_NAVIGATE);
}

// --- List box ---------------------------------------------------------------------

struct ListFixture {
    FakeSource source; // outlives the dialog and the controls bound to it
    RecordingDialog dialog;
    CQvListBox *list;
    // Entries 0..4, entry 2 not offered: rows show entries 0, 1, 3, 4.
    explicit ListFixture(bool multiple, uint8_t value)
    {
        // Bit n of the mask offers entry n: 0x1B is binary 11011, so bits 0, 1, 3 and 4 are set
        // and entry 2 is left out. From there on rows and entry numbers differ, entry 3 being row
        // 2.
        FakeItem &item = source.AddList(9, {"e0", "e1", "e2", "e3", "e4"}, 1, {0x1B});
        // The value is a bit mask too, indexed by entry number and not by row: 0x08 means entry 3.
        item.value = {value};
        list = new CQvListBox(0, &dialog);
        QvCtSetControlId(list, 300);
        // Set before UpdateValue, because the selection mode decides how many set bits become
        // selected rows: 0x19 selects three rows in a multiple list, while 0x18 selects just the
        // first of its two in a single one.
        if (multiple)
            list->setSelectionMode(QAbstractItemView::MultiSelection);
        list->BindItem(&source, nullptr, 9, 0);
        list->UpdateValue();
        list->setGeometry(0, 0, 150, 120);
    }
    size_t Notices() const { return dialog.Taken(port::WM_COMMAND).size(); }
};

TEST_F(ControlKeys, ListBoxReadsTheMaskItWrites)
{
    struct Case {
        bool multiple;
        uint8_t value;
        std::vector<int> rows;
    } cases[] = {
        {false, 0x08, {2}},      // entry 3 is row 2
        {false, 0x18, {2}},      // single selection: only the first
        {true, 0x19, {0, 2, 3}}, // entries 0, 3, 4
        {false, 0x04, {}},       // entry 2 is not offered
        {true, 0x00, {}},
    };
    for (const Case &c : cases) {
        ListFixture f(c.multiple, c.value);
        // The cast makes the message show a number, as a uint8_t would be streamed as a character.
        EXPECT_EQ(SelectedRows(*f.list), c.rows) << int(c.value);
        EXPECT_EQ(f.list->RowEntries(), (std::vector<int>{0, 1, 3, 4}));
        ASSERT_TRUE(f.list->Commit());
        // What it writes back is what it read, less unoffered or extra bits.
        uint8_t expected = 0;
        // Maps rows back to entry bits through RowEntries. For 0x19 the rows 0, 2 and 3 are
        // entries 0, 3 and 4, giving 0x01 | 0x08 | 0x10 = 0x19 again. For 0x18 only row 2 is
        // selected, so 0x08 is written; for 0x04 no row is, so 0 is written.
        for (int r : c.rows)
            expected |= static_cast<uint8_t>(1u << f.list->RowEntries()[static_cast<size_t>(r)]);
        EXPECT_EQ(f.source.writes.back().second, std::vector<uint8_t>{expected}) << int(c.value);
    }
}

TEST_F(ControlKeys, ListBoxKeyTable)
{
    struct Case {
        const char *name;
        bool multiple;
        uint8_t value;
        std::vector<Key> keys;
        std::vector<int> rows;
        // The current row, checked apart from the selection: Space on the selected row 1 empties
        // `rows` but leaves the caret at 1, and in a multiple list the arrows move the caret
        // alone.
        int caret;
        // The first Enter only switches from navigate to selection. In a single list the next
        // Enter commits and returns to 1; in a multiple list it toggles the caret row and stays in
        // 3.
        int32_t mode;
        // WM_COMMAND messages caused by the keys. Entering selection sends none, but an arrow
        // sends one even when the selection cannot move. "Enter commits the moved selection"
        // expects 3: two Downs and the committing Enter.
        size_t notices;
        // Values written to the item, in order. Two Downs from 0x01 reach row 2, which is entry 3,
        // so Enter writes 0x08. Escape writes as well: it puts the saved mask 0x02 back into the
        // item, yet adds no notice of its own.
        std::vector<std::vector<uint8_t>> writes;
    } cases[] = {
        {"Down on the last row changes nothing but notifies",
         false,
         0x10,
         {{Qt::Key_Return}, {Qt::Key_Down}},
         {3},
         3,
         3,
         1,
         {}},
        {"Down moves the selection", false, 0x01, {{Qt::Key_Return}, {Qt::Key_Down}}, {1}, 1, 3, 1, {}},
        {"Enter commits the moved selection",
         false,
         0x01,
         {{Qt::Key_Return}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Return}},
         {2},
         2,
         1,
         3,
         {{0x08}}},
        {"Escape restores the saved selection",
         false,
         0x02,
         {{Qt::Key_Return}, {Qt::Key_Down}, {Qt::Key_Escape}},
         {1},
         1,
         1,
         1,
         {{0x02}}},
        {"Space clears, then selects the caret",
         false,
         0x02,
         {{Qt::Key_Return}, {Qt::Key_Space}},
         {},
         1,
         3,
         1,
         {}},
        {"Tab counts as Down, Shift+Tab as Up",
         false,
         0x01,
         {{Qt::Key_Return}, {Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Tab, "", true}},
         {1},
         1,
         3,
         3,
         {}},
        {"Navigate mode swallows Space", false, 0x01, {{Qt::Key_Space}}, {0}, 0, 1, 0, {}},
        {"Multiple: arrows move only the caret, Space toggles",
         true,
         0x01,
         {{Qt::Key_Return}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Space}},
         {0, 2},
         2,
         3,
         3,
         {}},
        {"Multiple: Enter toggles like Space",
         true,
         0x00,
         {{Qt::Key_Return}, {Qt::Key_Return}},
         {0},
         0,
         3,
         1,
         {}},
    };
    for (const Case &c : cases) {
        ListFixture f(c.multiple, c.value);
        ASSERT_TRUE(ShowActive(&f.dialog));
        f.list->setFocus();
        // A list with nothing selected may have no current row. NoUpdate places the caret without
        // selecting, so the case with value 0x00 still starts empty and its second Enter turns row
        // 0 on, not off.
        if (f.list->currentRow() < 0)
            f.list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        Pump();
        // Drops what was recorded while the dialog was shown and focused, so that the counts below
        // cover the keys alone.
        f.dialog.Forget();
        Press(f.list, c.keys);
        EXPECT_EQ(SelectedRows(*f.list), c.rows) << c.name;
        EXPECT_EQ(f.list->currentRow(), c.caret) << c.name;
        EXPECT_EQ(QvCtInputMode(), c.mode) << c.name;
        EXPECT_EQ(f.Notices(), c.notices) << c.name;
        std::vector<std::vector<uint8_t>> writes;
        for (auto &w : f.source.writes)
            writes.push_back(w.second);
        EXPECT_EQ(writes, c.writes) << c.name;
        if (c.notices > 0) {
            const RecordedMessage m = f.dialog.Taken(port::WM_COMMAND).front();
            // The low word carries the control id given in the fixture, the high word the
            // notification code 1: 300 + 65536 = 65836.
            EXPECT_EQ(m.wParam, 300u | (1u << 16)) << c.name;
        }
        ResetInputMode();
    }
}

// --- Tree view --------------------------------------------------------------------

struct TreeFixture {
    RecordingDialog dialog;
    CQvTreeView *tree;
    QTreeWidgetItem *a, *a1, *a2, *b;
    explicit TreeFixture(bool multiple)
    {
        tree = new CQvTreeView(&dialog);
        tree->MultiSelect = multiple ? 1 : 0;
        tree->setGeometry(0, 0, 200, 150);
        a = new QTreeWidgetItem(tree, QStringList{"a"});
        a1 = new QTreeWidgetItem(a, QStringList{"a1"});
        a2 = new QTreeWidgetItem(a, QStringList{"a2"});
        b = new QTreeWidgetItem(tree, QStringList{"b"});
        // With `a` open the visible order is a, a1, a2, b, which is the order Down walks. The
        // items belong to the tree through their parents and the tree to the dialog, so the raw
        // pointers hold for as long as the fixture does.
        a->setExpanded(true);
    }
    // Asks the tree class for the state of each item and collects in visible order, so expected
    // lists must name their items in that order as well.
    std::vector<QTreeWidgetItem *> Selected() const
    {
        std::vector<QTreeWidgetItem *> out;
        for (QTreeWidgetItem *i : {a, a1, a2, b})
            if (CQvTreeView::IsItemSelected(i))
                out.push_back(i);
        return out;
    }
};

TEST_F(ControlKeys, TreeViewKeyTable)
{
    // Indexes for the `items` array in the loop, whose order must match. The table cannot hold
    // item pointers, because a new fixture creates the items for each case.
    enum Item { A, A1, A2, B };
    struct Case {
        const char *name;
        bool multiple;
        // Up and Down stop at the ends and do not wrap: in the case with four Downs, three go from
        // a over a1 and a2 to b, and the fourth has no effect.
        std::vector<Key> keys;
        // Entering selection puts the caret on `a` without selecting it, which is why cases that
        // never move expect caret A and an empty `selected`. A move selects the item it reaches,
        // and Space toggles the one under the caret.
        Item caret;
        std::vector<Item> selected;
        bool aExpanded;
        int32_t mode;
        size_t chosen; // 1224 notices
    } cases[] = {
        {"Left on an expanded item collapses without moving",
         false,
         {{Qt::Key_Return}, {Qt::Key_Left}},
         A,
         {},
         false,
         3,
         0},
        {"Down moves and selects", false, {{Qt::Key_Return}, {Qt::Key_Down}}, A1, {A1}, true, 3, 0},
        {"Up at the first item moves nothing", false, {{Qt::Key_Return}, {Qt::Key_Up}}, A, {}, true, 3, 0},
        {"Right on an expanded item moves down",
         false,
         {{Qt::Key_Return}, {Qt::Key_Right}},
         A1,
         {A1},
         true,
         3,
         0},
        {"Down at the last item moves nothing",
         false,
         {{Qt::Key_Return}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}},
         B,
         {B},
         true,
         3,
         0},
        {"Enter chooses the caret item",
         false,
         {{Qt::Key_Return}, {Qt::Key_Down}, {Qt::Key_Return}},
         A1,
         {A1},
         true,
         1,
         1},
        {"Space toggles the caret item", false, {{Qt::Key_Return}, {Qt::Key_Space}}, A, {A}, true, 3, 0},
        {"Tab posts Down", false, {{Qt::Key_Return}, {Qt::Key_Tab}}, A1, {A1}, true, 3, 0},
        {"Escape returns to navigate", false, {{Qt::Key_Return}, {Qt::Key_Escape}}, A, {}, true, 1, 0},
        {"Multiple: Enter toggles like Space",
         true,
         {{Qt::Key_Return}, {Qt::Key_Return}},
         A,
         {A},
         true,
         3,
         0},
    };
    for (const Case &c : cases) {
        TreeFixture f(c.multiple);
        QTreeWidgetItem *items[] = {f.a, f.a1, f.a2, f.b};
        ASSERT_TRUE(ShowActive(&f.dialog));
        f.tree->setFocus();
        Pump();
        f.dialog.Forget();
        Press(f.tree, c.keys);
        EXPECT_EQ(f.tree->Caret(), items[c.caret]) << c.name;
        std::vector<QTreeWidgetItem *> selected;
        for (Item i : c.selected)
            selected.push_back(items[i]);
        EXPECT_EQ(f.Selected(), selected) << c.name;
        EXPECT_EQ(f.a->isExpanded(), c.aExpanded) << c.name;
        EXPECT_EQ(QvCtInputMode(), c.mode) << c.name;
        // Only Enter in a single selection tree chooses: it tells the dialog once and goes back to
        // navigate. In a multiple tree the same key toggles the item, stays in mode 3 and sends
        // nothing of this kind.
        EXPECT_EQ(f.dialog.Taken(QVCT_WM_TREE_CHOSEN).size(), c.chosen) << c.name;
        ResetInputMode();
    }
}

// A change is announced to the parent before it is made, and a nonzero answer stops it. Refused,
// there is one notification and b stays unselected; allowed, a second one follows the change.
TEST_F(ControlKeys, TreeViewParentCanRefuseASelectionChange)
{
    TreeFixture f(false);
    f.dialog.notifyAnswer = 1;
    f.tree->SetItemSelection(f.b, QVCT_TVIS_SELECTED, QVCT_TVIS_SELECTED);
    EXPECT_FALSE(CQvTreeView::IsItemSelected(f.b));
    auto notes = f.dialog.Taken(port::WM_NOTIFY);
    ASSERT_EQ(notes.size(), 1u); // changing only: refused before the change
    f.dialog.notifyAnswer = 0;
    // Taken leaves the record as it is, so without this the notification of the refused attempt
    // would be counted again and the last check would see 3.
    f.dialog.Forget();
    f.tree->SetItemSelection(f.b, QVCT_TVIS_SELECTED, QVCT_TVIS_SELECTED);
    EXPECT_TRUE(CQvTreeView::IsItemSelected(f.b));
    EXPECT_EQ(f.dialog.Taken(port::WM_NOTIFY).size(), 2u);
}

// --- Combo box --------------------------------------------------------------------

struct ComboFixture {
    FakeSource source; // outlives the dialog and the controls bound to it
    RecordingDialog dialog;
    CQvComboBox *combo;
    // Entries 0..3, entry 1 not offered: rows show entries 0, 2, 3.
    explicit ComboFixture(uint8_t value)
    {
        // Same scheme as the list box: 0x0D is binary 1101, so entries 0, 2 and 3 are offered and
        // become rows 0, 1 and 2.
        FakeItem &item = source.AddList(11, {"c0", "c1", "c2", "c3"}, 2, {0x0D});
        // Unlike the list box, the value is an entry number and not a mask, stored in two bytes
        // with the low one first: entry 3 is {3, 0}.
        item.value = {value, 0};
        combo = new CQvComboBox(0, &dialog);
        combo->BindItem(&source, nullptr, 11, 0);
        combo->setGeometry(0, 0, 150, 30);
    }
};

TEST_F(ControlKeys, ComboBoxKeyTable)
{
    struct Case {
        const char *name;
        uint8_t value;
        std::vector<Key> keys;
        // An entry number, not a row: one Down from entry 0 gives 2, as entry 1 is not offered. In
        // "Down past unoffered entries", Down goes to 2, Right to 3, the last Down stays there,
        // and Enter writes {3, 0}.
        int32_t entry; // the selected entry number
        int32_t mode;
        // The expected KeyboardMoved flag. An arrow or Tab sets it even if the selection cannot
        // move, as with Up on the first entry. Enter and unrelated keys such as F2 clear it, while
        // Escape after a Down leaves it at 1.
        int32_t moved;
        // Enter writes only when the entry differs from the item's value. Escape writes nothing
        // here, in contrast to the list box.
        std::vector<std::vector<uint8_t>> writes;
    } cases[] = {
        {"Enter opens the list", 0, {{Qt::Key_Return}}, 0, 2, 0, {}},
        {"Up on the first entry keeps it and sets the flag",
         0,
         {{Qt::Key_Return}, {Qt::Key_Up}},
         0,
         2,
         1,
         {}},
        {"Down past unoffered entries, Enter writes",
         0,
         {{Qt::Key_Return}, {Qt::Key_Down}, {Qt::Key_Right}, {Qt::Key_Down}, {Qt::Key_Return}},
         3,
         1,
         0,
         {{3, 0}}},
        {"Enter on the present value writes nothing", 2, {{Qt::Key_Return}, {Qt::Key_Return}}, 2, 1, 0, {}},
        {"Escape restores the remembered selection",
         2,
         {{Qt::Key_Return}, {Qt::Key_Down}, {Qt::Key_Escape}},
         2,
         1,
         1,
         {}},
        {"Tab counts as Down, Shift+Tab as Up",
         0,
         {{Qt::Key_Return}, {Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Tab, "", true}},
         2,
         2,
         1,
         {}},
        {"Other keys clear the flag", 0, {{Qt::Key_Return}, {Qt::Key_Down}, {Qt::Key_F2}}, 2, 2, 0, {}},
    };
    for (const Case &c : cases) {
        ComboFixture f(c.value);
        ASSERT_TRUE(ShowActive(&f.dialog));
        f.combo->setFocus();
        Pump();
        Press(f.combo, c.keys);
        EXPECT_EQ(f.combo->CurrentValue(), c.entry) << c.name;
        EXPECT_EQ(QvCtInputMode(), c.mode) << c.name;
        EXPECT_EQ(f.combo->KeyboardMoved(), c.moved) << c.name;
        std::vector<std::vector<uint8_t>> writes;
        for (auto &w : f.source.writes)
            writes.push_back(w.second);
        EXPECT_EQ(writes, c.writes) << c.name;
        // Some cases end with the list still open, so it is closed before the fixture is destroyed
        // and the next case shows a new dialog.
        f.combo->hidePopup();
        ResetInputMode();
    }
}

TEST_F(ControlKeys, ComboBoxKeepsEntryNumbersAndRefusesMoreEntriesThanItsTable)
{
    ComboFixture f(3);
    f.combo->UpdateValue();
    // Three of four entries are offered. Row 1 therefore shows "c2", and the value 3 is reported
    // as entry 3 although it sits in row 2.
    ASSERT_EQ(f.combo->count(), 3);
    EXPECT_EQ(f.combo->itemText(1).toStdString(), "c2");
    EXPECT_EQ(f.combo->CurrentValue(), 3);

    // An item reporting more entries than the 32 the box can number.
    std::vector<std::string> labels(40);
    std::vector<const char *> texts;
    // `labels` already has its full size, so the strings do not move while `texts` collects
    // pointers into them; growing it in this loop could leave those pointers dangling. Each label
    // is assigned before its pointer is taken for the same reason.
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i] = "x" + std::to_string(i);
        texts.push_back(labels[i].c_str());
    }
    f.source.AddList(12, texts, 1);
    // Has no parent and is declared after the fixture, so it is destroyed before the source it is
    // bound to.
    CQvComboBox wide(0);
    wide.BindItem(&f.source, nullptr, 12, 0);
    wide.UpdateValue();
    EXPECT_EQ(wide.count(), 32);
}

// --- Buttons ----------------------------------------------------------------------

TEST_F(ControlKeys, CheckStyleButtonTogglesOncePerSpacePress)
{
    RecordingDialog dialog;
    auto *button = new CQvButton(&dialog);
    button->setCheckable(true);
    QvCtSetControlId(button, 77);
    ASSERT_TRUE(ShowActive(&dialog));
    button->setFocus();
    Pump();
    // Press() cannot be used here, since it follows each press with a release and never marks a
    // repeat. This sends the halves separately, so that a held key can be played as one press and
    // two repeats.
    auto space = [&](QEvent::Type type, bool repeat) {
        QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, " ", repeat);
        QApplication::sendEvent(button, &e);
        Pump();
    };
    space(QEvent::KeyPress, false);
    space(QEvent::KeyPress, true);
    space(QEvent::KeyPress, true);
    EXPECT_TRUE(button->isChecked());
    space(QEvent::KeyRelease, false);
    space(QEvent::KeyPress, false);
    space(QEvent::KeyRelease, false);
    EXPECT_FALSE(button->isChecked());
    auto commands = dialog.Taken(port::WM_COMMAND);
    // Four presses went in, two of them repeats, and two commands come out, one per toggle. ASSERT
    // is needed because the lines below index into the result.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].wParam, 77u);
    // This button passes its window in lParam; the panel and the check box in the next test send 0
    // there.
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(button->GetControlWindow()));
}

TEST_F(ControlKeys, PanelAndCheckBoxClicksTellTheParent)
{
    FakeSource source; // outlives the dialog and the controls bound to it
    RecordingDialog dialog;
    source.Add(30, 2, 2);
    auto *panel = new CQvPanelCheckBox(0, &dialog);
    QvCtSetControlId(panel, 41);
    auto *plainPanel = new CQvPanelButton(1, &dialog);
    // The plain panel has no control id, so its click is counted through the Qt signal. It must
    // not show up among the ids compared at the end.
    int clicks = 0;
    QObject::connect(plainPanel, &QPushButton::clicked, [&] { ++clicks; });
    auto *check = new CQvCheckBox(0, &dialog);
    QvCtSetControlId(check, 42);
    check->Inverted = 1;
    check->BindItem(&source, nullptr, 30, 0);
    ASSERT_TRUE(ShowActive(&dialog));

    panel->setFocus();
    Press(panel, {{Qt::Key_Return}});
    EXPECT_EQ(panel->GetCheck(), 1);
    Press(panel, {{Qt::Key_Return}});
    EXPECT_EQ(panel->GetCheck(), 0);
    plainPanel->setFocus();
    Press(plainPanel, {{Qt::Key_Return}});
    EXPECT_EQ(clicks, 1);

    // Inverted: the value 0 shows checked; unchecking writes 1, checking 0.
    EXPECT_TRUE(check->isChecked());
    check->setFocus();
    Press(check, {{Qt::Key_Space}});
    Press(check, {{Qt::Key_Space}});
    ASSERT_EQ(source.writes.size(), 2u);
    EXPECT_EQ(source.writes[0].second, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(source.writes[1].second, (std::vector<uint8_t>{0, 0}));

    std::vector<WPARAM> ids;
    for (const RecordedMessage &m : dialog.Taken(port::WM_COMMAND)) {
        ids.push_back(m.wParam);
        EXPECT_EQ(m.lParam, 0);
    }
    // Messages come in the order of the key presses: the panel switched on and off, then the check
    // box toggled twice.
    EXPECT_EQ(ids, (std::vector<WPARAM>{41, 41, 42, 42}));
}

// Four radio buttons share one item, and a button's position in the group is the value it stands
// for: checking the third writes {2, 0}. The buttons are owned by the dialog, and the vector only
// refers to them.
struct RadioFixture {
    FakeSource source; // outlives the dialog and the controls bound to it
    RecordingDialog dialog;
    std::vector<CQvRadioButton *> radios;
    QLineEdit *outside;
    RadioFixture()
    {
        source.Add(20, 1, 2);
        for (int i = 0; i < 4; ++i) {
            auto *r = new CQvRadioButton(0, &dialog);
            QvCtSetControlId(r, 1001 + i);
            r->setGeometry(0, i * 30, 100, 25);
            r->BindItem(&source, nullptr, 20, 0);
            radios.push_back(r);
        }
        QvCtSetGroupStart(radios[0], true);
        outside = new QLineEdit(&dialog);
        // A group runs from one start mark to the next, so marking the line edit ends the group
        // after the fourth button.
        QvCtSetGroupStart(outside, true);
        outside->setGeometry(0, 150, 100, 25);
    }
};

TEST_F(ControlKeys, RadioGroupKeyTable)
{
    struct Case {
        const char *name;
        int start;
        std::vector<Key> keys;
        // Focus and check are separate: from button 1, Down and Right take the focus to 3 while
        // button 0 stays checked and nothing is written. Checking takes Enter, which also returns
        // to navigate, or Space, which stays in selection.
        int focus;
        int checked; // the item's value 0 checks the first when shown
        int32_t mode;
        std::vector<std::vector<uint8_t>> writes;
    } cases[] = {
        {"Enter in navigate only enters selection", 2, {{Qt::Key_Return}}, 2, 0, 3, {}},
        {"Arrows move the focus without checking",
         1,
         {{Qt::Key_Return}, {Qt::Key_Down}, {Qt::Key_Right}},
         3,
         0,
         3,
         {}},
        {"Up on the first member stays", 0, {{Qt::Key_Return}, {Qt::Key_Up}}, 0, 0, 3, {}},
        {"Enter checks the third and writes 2", 2, {{Qt::Key_Return}, {Qt::Key_Return}}, 2, 2, 1, {{2, 0}}},
        {"Space checks and stays in selection", 1, {{Qt::Key_Return}, {Qt::Key_Space}}, 1, 1, 3, {{1, 0}}},
        {"Escape leaves selection", 3, {{Qt::Key_Return}, {Qt::Key_Escape}}, 3, 0, 1, {}},
    };
    for (const Case &c : cases) {
        RadioFixture f;
        ASSERT_TRUE(ShowActive(&f.dialog));
        f.radios[static_cast<size_t>(c.start)]->setFocus();
        Pump();
        // Each key goes to whichever member holds the focus by then.
        for (const Key &k : c.keys)
            Press(QApplication::focusWidget(), {k});
        EXPECT_EQ(QApplication::focusWidget(), f.radios[static_cast<size_t>(c.focus)]) << c.name;
        // Looks at all four, so a button left checked beside the expected one fails the case too.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.radios[static_cast<size_t>(i)]->isChecked(), i == c.checked) << c.name << " " << i;
        EXPECT_EQ(QvCtInputMode(), c.mode) << c.name;
        std::vector<std::vector<uint8_t>> writes;
        for (auto &w : f.source.writes)
            writes.push_back(w.second);
        EXPECT_EQ(writes, c.writes) << c.name;
        ResetInputMode();
    }
}

TEST_F(ControlKeys, RadioGroupShowsTheItemsValue)
{
    RadioFixture f;
    // Changes the item behind the controls' backs, so each button has to be told to read it again
    // through UpdateValue.
    f.source.items[20].value = {3, 0};
    for (CQvRadioButton *r : f.radios)
        r->UpdateValue();
    EXPECT_EQ(f.radios[0]->GroupMembers().size(), 4u);
    EXPECT_TRUE(f.radios[3]->isChecked());
    EXPECT_FALSE(f.radios[0]->isChecked());
    // A signed value with its top bit set is negative: no member matches.
    f.source.items[20].value = {0xFF, 0xFF};
    for (CQvRadioButton *r : f.radios)
        r->UpdateValue();
    // Button 3 was checked a moment ago, so this also shows that the group can return to having
    // none checked.
    for (CQvRadioButton *r : f.radios)
        EXPECT_FALSE(r->isChecked());
}

// --- IP address box ---------------------------------------------------------------

TEST_F(ControlKeys, AddressBoxKeepsTheLastAcceptedAddress)
{
    RecordingDialog dialog;
    auto *ip = new CQvIPAddressEditBox(&dialog);
    ip->setGeometry(0, 0, 200, 30);
    auto *other = new QLineEdit(&dialog);
    other->setGeometry(0, 40, 200, 30);
    ASSERT_TRUE(ShowActive(&dialog));

    // Blank on gaining the focus: 0.0.0.0 is kept.
    ip->Field(0)->setFocus();
    Pump();
    // A blank box counts as address 0 for the saved value, yet its fields stay empty; gaining the
    // focus does not fill in zeros.
    EXPECT_EQ(ip->SavedAddress(), 0u);
    EXPECT_TRUE(ip->IsBlank());

    ip->SetAddress(0xC0A80001); // 192.168.0.1
    Press(ip->Field(0), {{Qt::Key_Return}});
    EXPECT_EQ(QvCtInputMode(), QVCT_MODE_TEXT);
    // The first Enter opened text entry, this one accepts the address on display and returns to
    // navigate. The first field is the high byte: 0xC0, 0xA8, 0x00, 0x01.
    Press(ip->Field(0), {{Qt::Key_Return}});
    EXPECT_EQ(ip->SavedAddress(), 0xC0A80001u);
    EXPECT_EQ(QvCtInputMode(), QVCT_MODE_NAVIGATE);

    // A new address typed and left without Enter is undone.
    ip->Field(3)->setFocus();
    Pump();
    ip->Field(3)->setText("9");
    other->setFocus();
    Pump();
    uint32_t shown = 0;
    ASSERT_TRUE(ip->GetAddress(shown));
    EXPECT_EQ(shown, 0xC0A80001u);

    // Escape undoes too; an incomplete address is not accepted.
    ip->Field(1)->setFocus();
    Pump();
    Press(ip->Field(1), {{Qt::Key_Return}});
    ip->Field(1)->clear();
    // With the second field empty there is no complete address, so this Enter accepts nothing and
    // the saved one is shown again.
    Press(ip->Field(1), {{Qt::Key_Return}});
    ASSERT_TRUE(ip->GetAddress(shown));
    EXPECT_EQ(shown, 0xC0A80001u);
}

} // namespace
