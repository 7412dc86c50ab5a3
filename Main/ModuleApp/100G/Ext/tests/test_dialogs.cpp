// Script dialogs: the fields and the pop-ups they open (the manager's
// keypad, keyboard and select window stand in here and are answered by the
// test; the multi-select form is the framework's), show and its results,
// busy and lock, and the pop-ups closed when the window loses the activation.
#include "CustomDlg.h"
#include "FormApp.h"
#include "ManagerStandIn.h"
#include "ScriptChunks.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace
{

using corbane::TForm_CustomDlg;
using corbane_test::Manager;
using corbane_test::PumpFor;
using corbane_test::ScriptRoot;
using corbane_test::WriteFile;

// Every test starts with a new window running an empty script named "Dlg", and then feeds Lua
// chunks into that window's interpreter. Exec gives the error text, which is empty when the chunk
// ran through; Eval gives the value of an expression as text. The Lua global `d` carries the
// dialog from one chunk to the next within a test.
class Dialogs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        Manager().Reset();
        corbane_test::ResetScriptRoot();
        form = std::make_unique<corbane::TForm_App>(nullptr, nullptr);
        form->OnStartupFinished();
        WriteFile(ScriptRoot() / "Dlg" / "Main.lua", "");
        ASSERT_TRUE(form->ChooseScript("Dlg"));
    }
    void TearDown() override { form.reset(); }

    std::string Exec(const std::string &chunk)
    {
        return corbane_test::ExecChunk(form->Script().Lua(), chunk);
    }
    std::string Eval(const std::string &expression)
    {
        return corbane_test::EvalChunk(form->Script().Lua(), expression);
    }
    // The one dialog the script made.
    TForm_CustomDlg *Dialog() const
    {
        // Scans Qt's top-level widgets, which include hidden ones, so the dialog is found before
        // it is shown. form->CurrentDialog() serves the other case: it is the dialog being shown
        // and is null again once show has returned. The first match is taken, so a test must not
        // keep two dialogs alive when it calls this.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = dynamic_cast<TForm_CustomDlg *>(w))
                return d;
        return nullptr;
    }
    // Once the dialog shows: `act`, then OK or Cancel.
    void WhenShown(std::function<void(TForm_CustomDlg &)> act, bool ok)
    {
        // Has to be called before the chunk with d:show(), because show returns only after the
        // dialog is closed; the timer fires in the event loop that runs meanwhile. `act` is
        // captured by value since the caller's function object may be gone by then.
        QTimer::singleShot(20, [this, act, ok] {
            TForm_CustomDlg *d = form->CurrentDialog();
            // Not up yet: arm the timer again for another 20 ms. Giving up here would leave the
            // dialog open with nobody to press a button.
            if (d == nullptr || !d->isVisible()) {
                WhenShown(act, ok);
                return;
            }
            // `act` may itself open pop-ups that block. OK or Cancel is clicked once it has
            // returned, hence after those pop-ups are closed.
            act(*d);
            (ok ? d->CmdOK() : d->CmdCancel())->Click();
        });
    }

    std::unique_ptr<corbane::TForm_App> form;
};

TEST_F(Dialogs, FieldsShowTheirInitialValuesAndAreLaidOutInRows)
{
    // The arguments exercise the conversions: the text is cut to 3 characters, the checkbox takes
    // 1 as true, list positions count from 1, and position 9 in a list of two selects nothing.
    ASSERT_EQ(Exec("d = gui.new_dialog('Settings', 'extra')\n"
                   "d:add_num_field('n', '&Rate', 'Mbit/s', 0, 100000, 1234.5, 2)\n"
                   "d:add_text_field('t', 'Name', 'abcdef', 3)\n"
                   "d:add_checkbox('c', 'Enabled', 1)\n"
                   "d:add_list('l', 'Mode', {'one', 'two', 'three'}, 3)\n"
                   "d:add_list('e', 'Empty', {'one', 'two'}, 9)\n"
                   "d:add_multisel('m', 'Lanes', 'Choose...', {'L0', 'L1', 'L2'}, {true, false, true})\n"),
              "");
    TForm_CustomDlg *d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle().toStdString(), "Settings");
    ASSERT_EQ(d->Fields().size(), 6u);
    struct Row {
        int field;
        const char *shown;
        int top;
    };
    // Tops follow 16 + 49 * index, so field 5 sits at 16 + 245 = 261. The empty text in row 4
    // belongs to the list whose initial position was out of range.
    const Row rows[] = {{0, "1,234.50", 16}, {1, "abc", 65}, {2, "On", 114},
                        {3, "three", 163},   {4, "", 212},   {5, "Choose...", 261}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.field);
        corbane::TDialogField *field = d->Field(r.field);
        QWidget *editor = field->Editor();
        // An editor is either a line edit or a panel button. The static_cast relies on there being
        // no third kind, so a new field type with another editor needs its own branch here.
        const QString text = qobject_cast<QLineEdit *>(editor) != nullptr
                                 ? qobject_cast<QLineEdit *>(editor)->text()
                                 : static_cast<framework::ui::TQvPanelButton *>(editor)->text();
        EXPECT_EQ(text.toStdString(), r.shown);
        EXPECT_EQ(field->Top(), r.top);
        EXPECT_EQ(editor->geometry(), QRect(208, r.top, 217, 35));
    }
    // The ampersand of '&Rate' is not part of the name. The suffix label begins 8 pixels right of
    // the editor, at 208 + 217 + 8 = 433.
    EXPECT_EQ(d->Field(0)->Name(), "Rate");
    ASSERT_NE(d->Field(0)->SuffixLabel(), nullptr);
    EXPECT_EQ(d->Field(0)->SuffixLabel()->x(), 208 + 217 + 8);
    // The dialog grows from the third field on.
    EXPECT_EQ(d->height(), 16 + 6 * 49);
    EXPECT_EQ(d->width(), 643);

    // Results under their keys after OK.
    WhenShown([](TForm_CustomDlg &) {}, true);
    EXPECT_EQ(Eval("d:show()"), "true");
    // OK stores a result for each field even when nothing was edited. The number loses its display
    // format ("1,234.50" becomes 1234.5), the list without a selection yields 1, and the
    // multi-select yields one boolean per item, false included.
    const std::pair<const char *, const char *> results[] = {
        {"d.n", "1234.5"}, {"d.t", "abc"},     {"d.c", "true"},     {"d.l", "3"},       {"d.e", "1"},
        {"#d.m", "3"},     {"d.m[1]", "true"}, {"d.m[2]", "false"}, {"d.m[3]", "true"},
    };
    for (const auto &[expression, value] : results)
        EXPECT_EQ(Eval(expression), value) << expression;
    EXPECT_EQ(form->CurrentDialog(), nullptr);
}

TEST_F(Dialogs, ArgumentsOfTheAddMethods)
{
    ASSERT_EQ(Exec("d = gui.new_dialog()"), "");
    struct Row {
        const char *chunk;
        const char *error;
    };
    // In a call with a colon Lua leaves the object out of the argument count, so #5 is the fifth
    // value in the parentheses. With a dot the dialog itself is argument #1. The last two rows are
    // accepted: a nil state, a surplus argument and a maximum length of 0 are no errors.
    const Row rows[] = {
        {"d:add_multisel('m', 'M', 'B', {'a'}, nil)",
         "t:1: bad argument #5 to 'add_multisel' (table expected, got nil)"},
        {"d:add_multisel('m', 'M', 'B', 'a')",
         "t:1: bad argument #4 to 'add_multisel' (table expected, got string)"},
        {"d:add_text_field('t', 'T', 'x', -1)",
         "t:1: bad argument #4 to 'add_text_field' (maximum length must not be negative)"},
        {"d:add_num_field('n', 'N', '', 0)",
         "t:1: bad argument #5 to 'add_num_field' (number expected, got no value)"},
        {"d:add_list('l', 'L')", "t:1: bad argument #3 to 'add_list' (table expected, got no value)"},
        {"d.add_checkbox({}, 'c', 'C')", "t:1: bad argument #1 to 'add_checkbox' (Not a valid dialog)"},
        {"d:add_checkbox('c', 'C', nil, 'extra')", ""},
        {"d:add_text_field('t', 'T', 'xyz', 0)", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Exec(r.chunk), r.error) << r.chunk;
    // Only the two accepted calls left a field. The first of them sits at 16, so the refused calls
    // took up no row either.
    ASSERT_EQ(Dialog()->Fields().size(), 2u);
    EXPECT_EQ(Dialog()->Field(0)->Top(), 16);
    // The window goes at once while the Lua table `d` lives on. Later calls through it must end in
    // a script error and not touch the destroyed window.
    EXPECT_EQ(Exec("d:remove()"), "");
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(Exec("d:show()"), "t:1: calling 'show' on bad self (Not a valid dialog)");
}

TEST_F(Dialogs, TheNumberKeypadWorksOnTheScaledRangeRoundedAwayFromZero)
{
    // `add` holds minimum, maximum, initial value and precision as the script passes them. The
    // integers are what the keypad sees, scaled by ten to the precision: 1234.5 with precision 2
    // becomes 123450. A nil initial value starts at the minimum, -5 or -50 scaled. The expected
    // sign kind is 1 where the minimum is negative and 2 where it is not.
    struct Row {
        const char *add;
        uint32_t sign;
        int64_t min, max, value;
        uint32_t precision;
        int64_t refused; // a proposal the check refuses
        int64_t entered; // and one it takes
        const char *shown;
        const char *result;
    };
    const Row rows[] = {
        {"-5, 5, nil, 1", 1, -50, 50, -50, 1, 73, -49, "-4.9", "-4.9"},
        {"-5, 5, -1.2, 1", 1, -50, 50, -12, 1, -51, -12, "-1.2", "-1.2"},
        {"0, 2000, 1234.5, 2", 2, 0, 200000, 123450, 2, 200001, 100, "1.00", "1"},
        {"10, 20, 15", 2, 10, 20, 15, 0, 9, 20, "20", "20"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.add);
        Manager().Reset();
        ASSERT_EQ(
            Exec(std::string("d = gui.new_dialog('D') d:add_num_field('n', 'Level', 'dB', ") + r.add + ")"),
            "");
        QVCURSORKEYPADINFO seen{};
        bool busyInside = false, windowEnabledInside = true;
        std::string title;
        // Runs inside OpenEditor, in place of the real keypad. It captures locals of this loop
        // pass by reference, which holds because d:show() returns before the pass ends. The title
        // is copied to a string here because `seen` keeps just the pointer.
        Manager().keypad = [&](QVCURSORKEYPADINFO &request) {
            seen = request;
            title = request.lpszTitle != nullptr ? request.lpszTitle : "";
            busyInside = form->CurrentDialog()->Busy() && !form->CurrentDialog()->isEnabled();
            windowEnabledInside = form->isEnabled();
            QVCURSORKEYPADNOTICE notice{};
            notice.llValue = r.refused;
            // The check answers 2 for a value outside the range and 0 for one it takes. The
            // accepted proposal is the sole way the entered number gets back to the field: in the
            // first row 73 exceeds 50 and leaves no trace, then -49 is taken and shows as -4.9.
            EXPECT_EQ(request.lpfnNotify(&notice, request.lpUserData), 2);
            notice.llValue = r.entered;
            EXPECT_EQ(request.lpfnNotify(&notice, request.lpUserData), 0);
            return 1;
        };
        WhenShown([](TForm_CustomDlg &dlg) { dlg.Field(0)->OpenEditor(); }, true);
        EXPECT_EQ(Eval("d:show()"), "true");
        EXPECT_EQ(seen.dwSignKind, r.sign);
        EXPECT_EQ(seen.llMinimum, r.min);
        EXPECT_EQ(seen.llMaximum, r.max);
        EXPECT_EQ(seen.llValue, r.value);
        EXPECT_EQ(seen.llDefault, r.value);
        EXPECT_EQ(seen.dwPrecision, r.precision);
        EXPECT_EQ(seen.dwStep, 1u);
        EXPECT_EQ(seen.dwValueType, static_cast<uint32_t>(QVKEYPAD_DECIMAL));
        EXPECT_EQ(title, "Level");
        EXPECT_TRUE(busyInside);
        EXPECT_FALSE(windowEnabledInside);
        EXPECT_EQ(Eval("d.n"), r.result);
        // The pop-up disabled the window as well as the dialog, so both the lock-out and its end
        // are checked.
        EXPECT_TRUE(form->isEnabled());
        EXPECT_EQ(Exec("d:remove()"), "");
    }
}

TEST_F(Dialogs, TextListAndCancelledPopups)
{
    ASSERT_EQ(Exec("d = gui.new_dialog('D')\n"
                   "d:add_text_field('t', 'Name', 'abcdef', 3)\n"
                   "d:add_list('l', 'Mode', {'one', 'two', 'three'}, 1)\n"
                   "items = {} for i = 1, 26 do items[i] = 'item ' .. i end\n"
                   "d:add_list('big', 'Big', items, 2)\n"),
              "");
    uint32_t size = 0;
    std::string offered;
    // The size counts the terminating zero: a maximum of 3 characters gives a buffer of 4, which
    // "xyz" fills exactly. On entry the buffer holds the field's current text. A return of 1
    // accepts what is in it, 0 cancels.
    Manager().input = [&](char *text, uint32_t n) {
        size = n;
        offered = text;
        std::strcpy(text, "xyz");
        return 1;
    };
    std::vector<int32_t> columns, counts;
    std::vector<int64_t> current;
    // Indexes are zero-based here and one-based in the script, so the initial positions 1 and 2
    // arrive as 0 and 1, and a selected index of 2 reads back as 3.
    Manager().select = [&](const QVSELECTWINDOWINFO &request, QVSELECTWINDOWRESULT &result) {
        columns.push_back(request.nColumns);
        counts.push_back(request.nItemCount);
        current.push_back(request.llCurrentIndex);
        EXPECT_EQ(request.dwAlignment, 0x300u);
        EXPECT_EQ(request.lpEnableBits[0], 0xFF);
        // The manager opens no window with more than 5 columns.
        if (request.nColumns > 5)
            return 0;
        result.llSelectedIndex = 2;
        return 1;
    };
    WhenShown(
        [](TForm_CustomDlg &dlg) {
            for (int i = 0; i < 3; ++i)
                dlg.Field(i)->OpenEditor();
        },
        true);
    EXPECT_EQ(Eval("d:show()"), "true");
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(offered, "abc");
    EXPECT_EQ(Eval("d.t"), "xyz");
    EXPECT_EQ(Eval("d.l"), "3");
    EXPECT_EQ(Eval("d.big"), "2");
    EXPECT_EQ(columns, (std::vector<int32_t>{1, 6}));
    EXPECT_EQ(counts, (std::vector<int32_t>{3, 26}));
    EXPECT_EQ(current, (std::vector<int64_t>{0, 1}));

    // Cancel: false, the results as they were; the fields keep their values.
    Manager().input = [](char *text, uint32_t) {
        std::strcpy(text, "new");
        return 1;
    };
    WhenShown([](TForm_CustomDlg &dlg) { dlg.Field(0)->OpenEditor(); }, false);
    EXPECT_EQ(Eval("d:show()"), "false");
    EXPECT_EQ(Eval("d.t"), "xyz");
    // No edit this time: OK delivers the "new" typed before the cancelled show, which proves that
    // the field kept it while the result stayed "xyz".
    WhenShown([](TForm_CustomDlg &) {}, true);
    EXPECT_EQ(Eval("d:show()"), "true");
    EXPECT_EQ(Eval("d.t"), "new");

    // A cancelled keyboard leaves the field.
    Manager().input = [](char *text, uint32_t) {
        // The buffer is overwritten although the answer is 0. The return value alone decides, so
        // the text must not be read back without checking it.
        std::strcpy(text, "no");
        return 0;
    };
    WhenShown([](TForm_CustomDlg &dlg) { dlg.Field(0)->OpenEditor(); }, true);
    EXPECT_EQ(Eval("d:show()"), "true");
    EXPECT_EQ(Eval("d.t"), "new");
}

TEST_F(Dialogs, AKeyNamedLikeAMethodReplacesItAfterTheFirstOk)
{
    // Results go into the same table the methods are called on. Once OK has stored the boolean
    // under 'show', `d.show` no longer yields the method, and the dialog cannot be shown again by
    // d:show().
    ASSERT_EQ(Exec("d = gui.new_dialog('D') d:add_checkbox('show', 'Show', true)"), "");
    WhenShown([](TForm_CustomDlg &) {}, true);
    EXPECT_EQ(Eval("d:show()"), "true");
    EXPECT_EQ(Eval("d.show"), "true");
    EXPECT_EQ(Exec("d:show()"), "t:1: attempt to call method 'show' (a boolean value)");
}

TEST_F(Dialogs, TheMultiSelectFormAndDeactivation)
{
    ASSERT_EQ(Exec("d = gui.new_dialog('D')\n"
                   "d:add_multisel('m', 'Lanes', 'Lanes...', {'L0', 'L1', 'L2'}, {true}, false)\n"),
              "");
    bool okAfterAllOff = true, okAfterAllOn = false, busy = false;
    // The inner timer is armed before OpenEditor, which blocks until the multi-select form closes.
    // The other way round nothing would be left to close it.
    WhenShown(
        [&](TForm_CustomDlg &dlg) {
            QTimer::singleShot(20, [&] {
                auto *multi = dynamic_cast<framework::TForm_MultiSel *>(QApplication::activeModalWidget());
                ASSERT_NE(multi, nullptr);
                busy = form->CurrentDialog()->Busy() && !form->isEnabled();
                // The script gave {true} for three items, so one is on at first and OK is enabled.
                // With the last argument false, OK is disabled while all are off and comes back
                // when they are all on.
                EXPECT_TRUE(multi->CmdOK()->isEnabled());
                multi->CmdAllOff()->Click();
                okAfterAllOff = multi->CmdOK()->isEnabled();
                multi->CmdAllOn()->Click();
                okAfterAllOn = multi->CmdOK()->isEnabled();
                multi->CmdOK()->Click();
            });
            dlg.Field(0)->OpenEditor();
        },
        true);
    EXPECT_EQ(Eval("d:show()"), "true");
    EXPECT_TRUE(busy);
    EXPECT_FALSE(okAfterAllOff);
    EXPECT_TRUE(okAfterAllOn);
    EXPECT_EQ(Eval("d.m[1] and d.m[2] and d.m[3]"), "true");

    // Losing the activation cancels the form opened on the dialog.
    bool closed = false;
    WhenShown(
        [&](TForm_CustomDlg &dlg) {
            QTimer::singleShot(20, [&] {
                ASSERT_NE(QApplication::activeModalWidget(), nullptr);
                form->SetActive(false);
                closed = true;
            });
            dlg.Field(0)->OpenEditor();
            // Reached once SetActive(false) has closed the form. The dialog itself stays open and
            // is no longer busy, so the OK that follows still works and the earlier selection is
            // kept.
            EXPECT_FALSE(dlg.Busy());
        },
        true);
    EXPECT_EQ(Eval("d:show()"), "true");
    EXPECT_TRUE(closed);
    EXPECT_EQ(Eval("d.m[1]"), "true");
}

TEST_F(Dialogs, ThePanelLockReachesTheShownDialog)
{
    ASSERT_EQ(Exec("d = gui.new_dialog('D') d:add_checkbox('c', 'C', false)"), "");
    bool lockedDisabled = false, unlockedEnabled = false;
    WhenShown(
        [&](TForm_CustomDlg &dlg) {
            // The lock is polled, so the timer handler is called directly instead of waiting for
            // its tick. One call has to carry the state to the window and to the dialog alike, in
            // both directions.
            Manager().panelLock = 1;
            form->SystemTimerTimer();
            lockedDisabled = dlg.Locked() && !dlg.isEnabled() && !form->isEnabled();
            Manager().panelLock = 0;
            form->SystemTimerTimer();
            unlockedEnabled = !dlg.Locked() && dlg.isEnabled() && form->isEnabled();
            dlg.Field(0)->Editor()->setFocus();
            // The click turns the checkbox from false to true, which shows that the editor takes
            // input again after the unlock.
            static_cast<framework::ui::TQvPanelButton *>(dlg.Field(0)->Editor())->Click();
        },
        true);
    EXPECT_EQ(Eval("d:show()"), "true");
    EXPECT_TRUE(lockedDisabled);
    EXPECT_TRUE(unlockedEnabled);
    EXPECT_EQ(Eval("d.c"), "true");
}

TEST_F(Dialogs, ScreenshotOfEveryFieldKind)
{
    ASSERT_EQ(Exec("d = gui.new_dialog('Traffic settings')\n"
                   "d:add_num_field('rate', 'Rate', 'Gbit/s', 0, 100, 42.5, 1)\n"
                   "d:add_text_field('name', 'Name', 'Stream A', 16)\n"
                   "d:add_checkbox('on', 'Enabled', true)\n"
                   "d:add_list('mode', 'Mode', {'Fixed', 'Random', 'Ramp'}, 2)\n"
                   "d:add_multisel('lanes', 'Lanes', 'Select...', {'L0', 'L1', 'L2', 'L3'}, {true, true})\n"),
              "");
    QImage shot;
    WhenShown(
        [&](TForm_CustomDlg &dlg) {
            // Lets the pending layout and paint events run before the picture is taken. Its height
            // follows the row rule, 16 + 5 * 49 = 261, and the colour count guards against a blank
            // image.
            PumpFor(30);
            shot = dlg.grab().toImage();
        },
        false);
    EXPECT_EQ(Eval("d:show()"), "false");
    EXPECT_EQ(shot.size(), QSize(643, 16 + 5 * 49));
    EXPECT_GT(ui_test::CountColours(shot), 8);
    EXPECT_TRUE(ui_test::SaveScreenshot(shot, std::string(ORVELIN_BUILD_TEST_DIR) + "/screenshots",
                                        "addon-dialog.png"));
}

} // namespace
