// The script's `gui` table over the add-on window: buttons and their
// objects, the boxes, the file selector and the status line, and the log
// and table tabs with their methods.
#include "GuiFixture.h"
#include "ResultSheets.h"

#include "framework/ui/SelectDialogs.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

#include <memory>
#include <string>

namespace
{

using corbane::TResultSheet_Log;
using corbane::TResultSheet_Table;
using corbane::TScriptButton;
using corbane_test::Manager;
using corbane_test::PumpFor;
using corbane_test::ScriptRoot;
using corbane_test::WriteFile;

// Adds typed access to the result tabs by index. Loading a script and running chunks come from the
// base fixture of the same name, whose Load each test has to call before it uses Exec or Eval.
class Gui : public corbane_test::Gui
{
  protected:
    TResultSheet_Log *Log(int index) { return Tab<TResultSheet_Log>(index); }
    TResultSheet_Table *Table(int index) { return Tab<TResultSheet_Table>(index); }
};

// Answers the next modal dialog with reject once it is up.
void RejectNextModal()
{
    // Arm this before the call that opens the dialog, because that call blocks until the dialog is
    // closed. It tries again every 50 ms while no modal dialog is up, so it belongs only before a
    // chunk that really opens one; otherwise it would go on and reject a later dialog.
    QTimer::singleShot(50, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
        else
            RejectNextModal();
    });
}

TEST_F(Gui, TheTableHoldsItsFunctionsAndFields)
{
    ASSERT_TRUE(Load(""));
    const char *names[] = {"add_button",         "add_tab",        "new_dialog",      "remove_tab",
                           "clear_buttons",      "clear_tabs",     "show_message",    "show_question",
                           "show_file_selector", "show_input_box", "set_status_text", "hide_status_bar",
                           "add_debug_log",      "clear_debug_log"};
    for (const char *name : names)
        EXPECT_EQ(Eval(std::string("type(gui.") + name + ")"), "function") << name;
    // With no button running the state reads "idle". The two debug log functions just have to
    // accept their arguments without an error.
    EXPECT_EQ(Eval("gui.state"), "idle");
    EXPECT_EQ(Eval("gui.application_type"), "Orvelin_Ext");
    EXPECT_EQ(Exec("gui.add_debug_log('x', 1) gui.clear_debug_log()"), "");
}

TEST_F(Gui, ButtonsTakeTheirArgumentsAsSpecified)
{
    struct Row {
        const char *chunk;
        const char *error; // exact, "" for none
        int buttons;       // on the tool bar afterwards
        const char *caption;
    };
    // A number is taken as the caption, as Lua converts it to a string, while a table is refused.
    // The function may be an explicit nil but must not be left out: Lua tells "nil" from "no
    // value". Surplus arguments are ignored.
    const Row rows[] = {
        {"b = gui.add_button(42, nil)", "", 1, "42"},
        {"b = gui.add_button('Run', function() end, 'extra', 7)", "", 1, "Run"},
        {"b = gui.add_button('Run')",
         "t:1: bad argument #2 to 'add_button' (function expected, got no value)", 0, nullptr},
        {"b = gui.add_button('Run', 5)",
         "t:1: bad argument #2 to 'add_button' (function expected, got number)", 0, nullptr},
        {"b = gui.add_button({}, nil)", "t:1: bad argument #1 to 'add_button' (string expected, got table)",
         0, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.chunk);
        // Loading the script again drops the button of the previous row, so the expected count is
        // 0 or 1 and not a running total.
        ASSERT_TRUE(Load(""));
        EXPECT_EQ(Exec(r.chunk), r.error);
        ASSERT_EQ(form->ButtonCount(), r.buttons);
        if (r.caption != nullptr) {
            EXPECT_EQ(form->GetButton(0)->text().toStdString(), r.caption);
            EXPECT_EQ(Eval("b.caption"), r.caption);
            // A new button is threaded unless the script changes it. The metatable is the one kept
            // in the registry under 'gui.button.mt', so objects can be told from plain tables.
            EXPECT_EQ(Eval("b.threaded"), "true");
            EXPECT_EQ(Eval("getmetatable(b) == debug.getregistry()['gui.button.mt']"), "true");
        }
    }
}

TEST_F(Gui, AButtonWithoutAFunctionWorksOnceOneIsSet)
{
    ASSERT_TRUE(Load("n = 0\nb = gui.add_button('Go', nil)\n"));
    TScriptButton *button = form->GetButton(0);
    // Clicking a button that has no function does nothing, and no error box appears either.
    button->Click();
    EXPECT_EQ(Eval("n"), "0");
    EXPECT_TRUE(Manager().Boxes().empty());
    ASSERT_EQ(Exec("b.func = function() n = n + 1 end"), "");
    // The function is looked up at the click, not fixed at creation. It has run to its end when
    // Click returns, so `n` can be read straight away.
    button->Click();
    EXPECT_EQ(Eval("n"), "1");
    // Properties and methods.
    EXPECT_EQ(Exec("b.caption = 7.5 b.enabled = false"), "");
    EXPECT_EQ(button->text().toStdString(), "7.5");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(Eval("b.enabled"), "false");
    EXPECT_EQ(Exec("b:enable(true) b.caption = {}"), "");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text().toStdString(), "");
    // Aborting a button that is not running is no error. The next call passes a plain table, and
    // with a dot that object counts as argument #1.
    EXPECT_EQ(Exec("b.abort(b)"), "");
    EXPECT_EQ(Exec("b.enable({})"), "t:1: bad argument #1 to 'enable' (Not a valid buton)");
}

TEST_F(Gui, ClearButtonsRefusesInsideACoroutineAndUnbindsOtherwise)
{
    // Button A keeps the default and runs its function in a coroutine; B has `threaded` set to
    // false and runs outside one. The same call is therefore refused for A and allowed for B.
    ASSERT_TRUE(Load("a = gui.add_button('A', function() gui.clear_buttons() end)\n"
                     "b = gui.add_button('B', function() gui.clear_buttons() end)\n"
                     "b.threaded = false\n"));
    ASSERT_EQ(form->ButtonCount(), 2);
    form->GetButton(0)->Click();
    // The error raised in a click has no calling chunk to return to, so it appears as a message
    // box. The recorded entry consists of title, text and flags, separated by bars. Both buttons
    // and their bindings are still in place after it.
    ASSERT_EQ(Manager().Boxes().size(), 1u);
    EXPECT_EQ(Manager().Boxes()[0], "Box Gui|attempt to remove buttons inside a running button|48");
    EXPECT_EQ(form->ButtonCount(), 2);
    EXPECT_EQ(Eval("type(a.button)"), "userdata");

    // B removes itself during its own click. The count drops to 0 and both script objects lose
    // their `button` value immediately, while the widgets live a little longer.
    form->GetButton(1)->Click();
    EXPECT_EQ(form->ButtonCount(), 0);
    EXPECT_EQ(Eval("a.button"), "nil");
    EXPECT_EQ(Eval("b.button"), "nil");
    EXPECT_EQ(Manager().Boxes().size(), 1u);
    // The removed buttons are freed once control is back in the loop.
    PumpFor(3000, [&] { return form->TbTop()->findChildren<TScriptButton *>().isEmpty(); });
    EXPECT_TRUE(form->TbTop()->findChildren<TScriptButton *>().isEmpty());
    // The script may hold on to its objects after the buttons are gone, and each kind of access
    // has to end in a script error. Only a part of the message is compared because the text around
    // it differs between methods and properties.
    for (const char *chunk : {"a:enable(true)", "a:abort()", "return a.caption", "b.enabled = true"}) {
        SCOPED_TRACE(chunk);
        const std::string error = Exec(chunk);
        EXPECT_NE(error.find("(Not a valid buton)"), std::string::npos) << error;
    }
}

TEST_F(Gui, BoxesAndSelectorsAnswerAsTheOperatorDid)
{
    struct Row {
        const char *chunk;
        int answer;
        const char *box;
        const char *result;
    };
    // The text picks the kind of box: with a question mark at the end it has flags 36 and answer 6
    // means true, 7 false; without one it has flags 33 and 1 means true, 2 false. A message
    // returns nothing, and a nil text gives an empty box.
    const Row rows[] = {
        {"r = gui.show_question('Go on?')", 6, "Box Gui|Go on?|36", "true"},
        {"r = gui.show_question('Go on?')", 7, "Box Gui|Go on?|36", "false"},
        {"r = gui.show_question('Go on')", 1, "Box Gui|Go on|33", "true"},
        {"r = gui.show_question('Go on')", 2, "Box Gui|Go on|33", "false"},
        {"r = gui.show_question(12, 'extra')", 1, "Box Gui|12|33", "true"},
        {"r = gui.show_message(nil)", 1, "Box Gui||0", "nil"},
        {"r = gui.show_message('Done')", 1, "Box Gui|Done|0", "nil"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.chunk);
        ASSERT_TRUE(Load(""));
        // Reset after Load, so that the list holds just the box of this chunk, and before the
        // answer is set, so that the reset cannot undo it.
        Manager().Reset();
        Manager().boxAnswer = r.answer;
        EXPECT_EQ(Exec(r.chunk), "");
        ASSERT_EQ(Manager().Boxes().size(), 1u);
        EXPECT_EQ(Manager().Boxes()[0], r.box);
        EXPECT_EQ(Eval("r"), r.result);
    }

    ASSERT_TRUE(Load(""));
    // `r` is set to 1 first, so the nil afterwards comes from the cancelled selector and not from
    // a variable that was never assigned. The call with the missing third argument fails before
    // any dialog opens and needs no timer.
    RejectNextModal();
    EXPECT_EQ(Exec("r = 1 r = gui.show_file_selector('Open', 'csv', '')"), "");
    EXPECT_EQ(Eval("r"), "nil");
    EXPECT_EQ(Exec("gui.show_file_selector('Open', 'csv')"),
              "t:1: bad argument #3 to 'show_file_selector' (string expected, got no value)");
    RejectNextModal();
    EXPECT_EQ(Exec("r = 1 r = gui.show_input_box('Name', 'abc', 8)"), "");
    EXPECT_EQ(Eval("r"), "nil");
    // The title is the prompt above the line; OK gives the edited text.
    bool promptShown = false;
    int maxLength = 0;
    std::string shownText;
    // Fires while Exec is blocked in the input box. The locals captured by reference outlive it,
    // because Exec returns only after the box is closed.
    QTimer::singleShot(50, [&] {
        auto *box = dynamic_cast<framework::TForm_InputBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The prompt counts as shown when it is not hidden, carries the title, and its lower edge
        // lies above the input line.
        promptShown = !box->LblPrompt()->isHidden() && box->LblPrompt()->text() == "Name" &&
                      box->EditInput()->y() > box->LblPrompt()->y() + box->LblPrompt()->height();
        maxLength = box->MaxLength();
        shownText = box->Text();
        // Six characters stay within the limit of 8 passed by the script, so the text comes back
        // whole.
        box->SetText("edited");
        box->CmdOK()->Click();
    });
    EXPECT_EQ(Exec("r = gui.show_input_box('Name', 'abc', 8, 'extra')"), "");
    EXPECT_TRUE(promptShown);
    EXPECT_EQ(maxLength, 8);
    EXPECT_EQ(shownText, "abc");
    EXPECT_EQ(Eval("r"), "edited");

    // Setting a text also brings up the status pane, and a number is shown as its text. Hiding is
    // a separate call.
    EXPECT_EQ(Exec("gui.set_status_text(3)"), "");
    EXPECT_FALSE(form->PaneStatus()->isHidden());
    EXPECT_EQ(form->TxtStatus()->text().toStdString(), "3");
    EXPECT_EQ(Exec("gui.hide_status_bar()"), "");
    EXPECT_TRUE(form->PaneStatus()->isHidden());
}

TEST_F(Gui, TabKindsAndTheirErrors)
{
    struct Row {
        const char *chunk;
        const char *error;
        int tabs;
    };
    // The kind is matched without regard to case, and the title is required but may be a number. A
    // dialog is no tab, so the last row leaves the count at 0.
    const Row rows[] = {
        {"t = gui.add_tab('LOG', 'Results')", "", 1},
        {"t = gui.add_tab('Table', 7, 'extra')", "", 1},
        {"t = gui.add_tab('pie', 'Pie')", "t:1: bad argument #1 to 'add_tab' (Invalid tab type)", 0},
        {"t = gui.add_tab('log')", "t:1: bad argument #2 to 'add_tab' (string expected, got no value)", 0},
        {"t = gui.add_tab('Chart', 'C')", "", 1},
        {"t = gui.add_tab('GAUGE', 'G')", "", 1},
        {"d = gui.new_dialog('D')", "", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.chunk);
        ASSERT_TRUE(Load(""));
        EXPECT_EQ(Exec(r.chunk), r.error);
        // The window's own count and the pages of the tab widget are kept separately and have to
        // agree, after a refused call too.
        EXPECT_EQ(form->TabCount(), r.tabs);
        EXPECT_EQ(form->ResultPages()->count(), r.tabs);
    }
    ASSERT_TRUE(Load("t = gui.add_tab('log', 'First')\n"));
    EXPECT_EQ(Eval("t.caption"), "First");
    EXPECT_EQ(Exec("t.caption = 2"), "");
    EXPECT_EQ(form->ResultPages()->tabText(0).toStdString(), "2");
    EXPECT_EQ(Eval("getmetatable(t) == debug.getregistry()['gui.tab.mt']"), "true");
}

TEST_F(Gui, RemovingTabsCallsOnremoveOnceInCreationOrder)
{
    // `a` and `b` leave a mark in `calls` when they are removed. `a` also reads its caption, which
    // shows that the tab still exists while its callback runs. A value that is not a function, as
    // in `c`, is passed over without an error.
    ASSERT_TRUE(
        Load("calls = ''\n"
             "a = gui.add_tab('log', 'A') a.onremove = function(t) calls = calls .. 'a' .. t.caption end\n"
             "b = gui.add_tab('table', 'B') b.onremove = function(t) calls = calls .. 'b' end\n"
             "c = gui.add_tab('log', 'C') c.onremove = 'not a function'\n"));
    ASSERT_EQ(form->TabCount(), 3);
    EXPECT_EQ(Exec("b:remove()"), "");
    EXPECT_EQ(Eval("calls"), "b");
    EXPECT_EQ(form->TabCount(), 2);
    EXPECT_EQ(Eval("b.tab"), "nil");
    // After the removal the object is a plain table with no tab behind it. With the colon the
    // message speaks of a bad self; with the dot the same object is argument #1.
    EXPECT_EQ(Exec("b:remove()"), "t:1: calling 'remove' on bad self (Not a valid tab)");
    EXPECT_EQ(Exec("b.add(b, 0, 0, 'x')"), "t:1: bad argument #1 to 'add' (Not a valid tab)");
    EXPECT_EQ(Exec("gui.clear_tabs()"), "");
    // "b" from the first removal, then "a" plus the caption "A". `b` is not called a second time,
    // and `c` adds nothing.
    EXPECT_EQ(Eval("calls"), "baA");
    EXPECT_EQ(form->TabCount(), 0);
    EXPECT_EQ(form->ResultPages()->count(), 0);
    EXPECT_EQ(Eval("a.tab"), "nil");
    EXPECT_EQ(Eval("c.tab"), "nil");

    // gui.remove_tab is the method; an error in onremove reaches the script.
    ASSERT_TRUE(Load("t = gui.add_tab('log', 'T') t.onremove = function() error('kept', 0) end\n"));
    // Level 0 keeps Lua from putting a position in front, so the message is exactly "kept". The
    // callback runs before the removal and its error stops it: the tab stays until `onremove` is
    // cleared and the call repeated.
    EXPECT_EQ(Exec("gui.remove_tab(t)"), "kept");
    EXPECT_EQ(form->TabCount(), 1);
    EXPECT_EQ(Exec("t.onremove = nil gui.remove_tab(t)"), "");
    EXPECT_EQ(form->TabCount(), 0);
}

TEST_F(Gui, LogTabs)
{
    ASSERT_TRUE(Load("t = gui.add_tab('log', 'Log')\n"));
    TResultSheet_Log *log = Log(0);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->Memo()->isReadOnly());
    EXPECT_TRUE(QFontInfo(log->Memo()->font()).fixedPitch());

    // Both "\n" and "\r\n" end a line, and a newline at the end of the text opens no empty one.
    // That makes three lines from the first call and one from the second, 4 in all.
    EXPECT_EQ(Exec("t:add('one\\ntwo\\r\\nthree\\n') t:add(4)"), "");
    EXPECT_EQ(Eval("t:lines()"), "4");
    EXPECT_EQ(log->Memo()->toPlainText().toStdString(), "one\ntwo\nthree\n4");
    struct Row {
        const char *expression;
        const char *value;
    };
    // Lines count from 1. Outside the range getline returns no value at all rather than nil: the
    // extra parentheses turn nothing into one nil, and select('#', ...) counts the values really
    // returned.
    const Row rows[] = {
        {"t:getline(1)", "one"},
        {"t:getline(4)", "4"},
        {"(t:getline(0))", "nil"},
        {"(t:getline(5))", "nil"},
        {"select('#', t:getline(0))", "0"},
        {"select('#', t:getline(2))", "1"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Eval(r.expression), r.value) << r.expression;
    EXPECT_EQ(Exec("t:setline(2, 'TWO') t:setline(9) t:setline(0, {})"), "");
    EXPECT_EQ(Eval("t:getline(2)"), "TWO");
    EXPECT_EQ(log->Memo()->toPlainText().toStdString(), "one\nTWO\nthree\n4");
    EXPECT_EQ(Exec("t:setline(1)"), "t:1: bad argument #2 to 'setline' (string expected, got no value)");
    EXPECT_EQ(Exec("t:add()"), "t:1: bad argument #1 to 'add' (string expected, got no value)");

    // At most 65,535 lines; then nothing more until the log is cleared.
    EXPECT_EQ(Exec("t:clear() t:add(string.rep('x\\n', 70000))"), "");
    EXPECT_EQ(Eval("t:lines()"), "65535");
    EXPECT_EQ(log->Memo()->document()->blockCount(), 65535);
    EXPECT_EQ(Exec("t:add('more')"), "");
    EXPECT_EQ(Eval("t:lines()"), "65535");
    EXPECT_EQ(Eval("t:getline(65535)"), "x");
    EXPECT_EQ(Exec("t:clear() t:add('after')"), "");
    EXPECT_EQ(Eval("t:lines()"), "1");
    EXPECT_EQ(log->Memo()->toPlainText().toStdString(), "after");

    // A table method on a log is a script error, nothing else (argument
    // numbers of a method call leave the object out).
    ASSERT_EQ(Exec("tt = gui.add_tab('table', 'T')"), "");
    // Both objects are valid tabs, just of the other kind. The kind is part of the check, and the
    // log keeps its single line.
    EXPECT_EQ(Exec("tt.set_size(t, 3, 3)"), "t:1: bad argument #1 to 'set_size' (Not a valid tab)");
    EXPECT_EQ(Exec("t.add(tt, 'x')"), "t:1: bad argument #1 to 'add' (Not a valid tab)");
    EXPECT_EQ(Eval("t:lines()"), "1");
}

TEST_F(Gui, TableTabs)
{
    ASSERT_TRUE(Load("t = gui.add_tab('table', 'Table')\n"));
    TResultSheet_Table *table = Table(0);
    ASSERT_NE(table, nullptr);
    QTableWidget *grid = table->Grid();
    // A new table has two columns and two rows, with one fixed row and one fixed column. The cells
    // cannot be edited by hand, and a selection is one connected block.
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ContiguousSelection);
    EXPECT_EQ(table->MenuCopySel()->text().toStdString(), "&Copy Selection");
    EXPECT_EQ(table->MenuCopyAll()->text().toStdString(), "Copy &All");

    struct SizeRow {
        const char *args;
        const char *error;
        int cols, rows, fixedCols, fixedRows;
    };
    const char *kInvalid = "invalid number of columns/rows for a table tab";
    // The arguments are columns, rows, fixed columns and fixed rows; the last two default to 1. At
    // least one free column and row must remain, so 3 fixed of 3 columns or 2 fixed of 2 rows is
    // refused, as are 0 columns and a negative count. All rows run on one table: a refused size
    // leaves it as it was, and the last one sets the size the checks below depend on.
    const SizeRow sizes[] = {
        {"3, 3, 3", kInvalid, 2, 2, 1, 1},
        {"0, 3", kInvalid, 2, 2, 1, 1},
        {"3, 3, 0, -1", kInvalid, 2, 2, 1, 1},
        {"3, 2, 1, 2", kInvalid, 2, 2, 1, 1},
        {"4, 5", "", 4, 5, 1, 1},
        {"3, 3, 0, 0", "", 3, 3, 0, 0},
        {"3, 4, 2, 2", "", 3, 4, 2, 2},
    };
    for (const SizeRow &r : sizes) {
        SCOPED_TRACE(r.args);
        EXPECT_EQ(Exec(std::string("t:set_size(") + r.args + ")"), r.error);
        EXPECT_EQ(table->ColCount(), r.cols);
        EXPECT_EQ(table->RowCount(), r.rows);
        EXPECT_EQ(table->FixedCols(), r.fixedCols);
        EXPECT_EQ(table->FixedRows(), r.fixedRows);
    }
    // Cells are addressed by column, then row. With two fixed columns and rows, (1, 3) is fixed
    // through its column alone, and (2, 2) is the first free cell.
    EXPECT_TRUE(table->IsFixed(1, 3));
    EXPECT_FALSE(table->IsFixed(2, 2));
    EXPECT_TRUE(table->CellFont(2, 1).bold());
    EXPECT_FALSE(table->CellFont(2, 2).bold());

    // Alignment: the first of l, c, r wins; else centred in header rows,
    // right everywhere else.
    struct TextRow {
        const char *call;
        int col, row;
        Qt::Alignment horizontal;
    };
    // The letters are tried in the order l, c, r, whatever their place in the string and whatever
    // their case: 'RC' is centred although R comes first. An unknown letter counts as none given.
    // Cell (0, 3) is in a fixed column but not in a header row, so it goes right.
    const TextRow texts[] = {
        {"t:add(2, 2, 'a', 'lr')", 2, 2, Qt::AlignLeft}, {"t:add(2, 3, 'b', 'RC')", 2, 3, Qt::AlignHCenter},
        {"t:add(2, 2, 'a')", 2, 2, Qt::AlignRight},      {"t:add(2, 0, 'h')", 2, 0, Qt::AlignHCenter},
        {"t:add(0, 3, 'f')", 0, 3, Qt::AlignRight},      {"t:add(1, 2, 5, 'x')", 1, 2, Qt::AlignRight},
    };
    for (const TextRow &r : texts) {
        SCOPED_TRACE(r.call);
        EXPECT_EQ(Exec(r.call), "");
        // The mask drops the vertical part of the alignment, which this test does not look at.
        EXPECT_EQ(table->Alignment(r.col, r.row) & Qt::AlignHorizontal_Mask, r.horizontal);
    }
    EXPECT_EQ(table->Text(1, 2).toStdString(), "5");
    // Cells outside the table are ignored without an error, in contrast to a colour part out of
    // range below.
    EXPECT_EQ(Exec("t:add(9, 0, 'out') t:add(-1, 0, 'out') t:set_text_color(0, 9, 1, 2, 3)"), "");

    // Columns only grow.
    const int before = grid->columnWidth(2);
    EXPECT_EQ(Exec("t:add(2, 3, string.rep('W', 40))"), "");
    const int wide = grid->columnWidth(2);
    EXPECT_GT(wide, before);
    // The short text replaces the 40 letters, yet the column keeps the width they needed.
    EXPECT_EQ(Exec("t:add(2, 3, 'x')"), "");
    EXPECT_EQ(grid->columnWidth(2), wide);

    // Colours.
    EXPECT_EQ(Exec("t:set_text_color(2, 2, 255, 128, 0)"), "");
    EXPECT_EQ(table->TextColor(2, 2), QColor(255, 128, 0));
    // The colour parts follow column and row, so red is argument #3 and green #4. A refused call
    // changes nothing: the cell still has the colour set before.
    EXPECT_EQ(Exec("t:set_text_color(2, 2, 0, 256, 0)"),
              "t:1: bad argument #4 to 'set_text_color' (must be between 0 and 255)");
    EXPECT_EQ(Exec("t:set_text_color(2, 2, -1, 0, 0)"),
              "t:1: bad argument #3 to 'set_text_color' (must be between 0 and 255)");
    EXPECT_EQ(table->TextColor(2, 2), QColor(255, 128, 0));

    // Fixed rows 2 -> 1: the former second header row is cleared.
    EXPECT_EQ(Exec("t:add(2, 1, 'second header') t:add(2, 0, 'first header')"), "");
    // The size is unchanged, only row 1 turns from header into data. It loses its text and the
    // bold font, while row 0 is still a header and keeps both.
    EXPECT_EQ(Exec("t:set_size(3, 4, 2, 1)"), "");
    EXPECT_EQ(table->Text(2, 1).toStdString(), "");
    EXPECT_EQ(table->Text(2, 0).toStdString(), "first header");
    EXPECT_FALSE(table->CellFont(2, 1).bold());

    // clear empties headers too and resets the colours.
    EXPECT_EQ(Exec("t:clear()"), "");
    for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < table->ColCount(); ++c)
            EXPECT_EQ(table->Text(c, r).toStdString(), "") << c << "," << r;
    // An uncoloured cell takes the grid's palette colour, so the expected value is read from there
    // and does not depend on the theme.
    EXPECT_EQ(table->TextColor(2, 2), grid->palette().color(QPalette::Text));

    // A log method on a table is a script error.
    EXPECT_EQ(Exec("lg = gui.add_tab('log', 'L') lg.lines(t)"),
              "t:1: bad argument #1 to 'lines' (Not a valid tab)");
}

TEST_F(Gui, ScreenshotsOfBothTabKinds)
{
    // The table has one header row and five lanes, one fixed column and three data columns. ipairs
    // starts at 1, so the headings go to columns 1 to 3 and leave the corner cell empty.
    ASSERT_TRUE(Load(
        "log = gui.add_tab('log', 'Log')\n"
        "for i = 1, 20 do log:add(string.format('%3d  frame %d received', i, i * 7)) end\n"
        "tab = gui.add_tab('table', 'Table')\n"
        "tab:set_size(4, 6)\n"
        "for c, h in ipairs({'Frames', 'Errors', 'State'}) do tab:add(c, 0, h) end\n"
        "for r = 1, 5 do tab:add(0, r, 'Lane ' .. r, 'l') tab:add(1, r, tostring(r * 1000))\n"
        "  tab:add(2, r, tostring(r % 2)) tab:set_text_color(2, r, 200, 0, 0) tab:add(3, r, 'ok', 'c') end\n"
        "gui.add_button('Start', nil)\n"));
    form->show();
    for (int page = 0; page < 2; ++page) {
        // A page that is not current is not painted, so each is brought to the front and the event
        // loop is run before the window is captured. The minimum of colours rules out an empty
        // picture.
        form->ResultPages()->setCurrentIndex(page);
        PumpFor(50);
        const QImage shot = form->grab().toImage();
        EXPECT_EQ(shot.size(), form->size());
        EXPECT_GT(ui_test::CountColours(shot), 8);
        EXPECT_TRUE(ui_test::SaveScreenshot(shot, std::string(ORVELIN_BUILD_TEST_DIR) + "/screenshots",
                                            page == 0 ? "addon-log-tab.png" : "addon-table-tab.png"));
    }
}

} // namespace
