// The pickers and the text input box, run modally against a scripted
// cursor keypad and on-screen keyboard, with the file explorer replaced by
// the system-action recorder.
#include "QtTestSupport.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AmIf.h"
#include "framework/ui/AppSettingDialog.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/FormInterfaces.h"
#include "framework/ui/SelectDialogs.h"
#include "port/paths.h"
#include "port/system_action.h"

using namespace framework;

namespace
{

struct Script {
    // Cursor keypad: the values the operator sets, one report each.
    int keypadCalls = 0;
    QVCURSORKEYPADINFO keypad{};
    std::string keypadTitle;
    std::vector<std::int64_t> reports;
    // On-screen keyboard.
    int inputCalls = 0;
    std::string inputStart;
    uint32_t inputSize = 0;
    const char *typed = nullptr; // null: cancelled
    // Whether the window that opened the pop-up was enabled meanwhile.
    QWidget *watched = nullptr;
    // Starts as true, so a test expecting the window to be disabled fails if the pop-up was never
    // opened or no window was being watched.
    bool watchedEnabled = true;
};
Script g;

} // namespace

// Plays the operator without opening a window: all scripted reports go to the caller's notify
// function before this returns, so the dialog has processed each of them by the time its click
// handler continues. With an empty `reports` the call only records the request.
extern "C" int32_t AmIfShowCursorKeypadWindow(void *request)
{
    auto *r = static_cast<QVCURSORKEYPADINFO *>(request);
    ++g.keypadCalls;
    g.keypad = *r;
    // The title is kept as a string of its own, so a test can compare it after the call has
    // returned, whatever became of the caller's text by then.
    g.keypadTitle = r->lpszTitle;
    // The enabled state is sampled here, inside the call, because the dialog is enabled again once
    // the keypad has closed and a later look would miss it.
    if (g.watched != nullptr)
        g.watchedEnabled = g.watched->isEnabled();
    for (std::int64_t v : g.reports) {
        QVCURSORKEYPADNOTICE report{r->dwParamID, 1, v};
        r->lpfnNotify(&report, r->lpUserData);
    }
    return 1;
}

// Returns 0 for a cancelled entry and leaves the caller's buffer as it was; otherwise it writes
// the scripted text over the buffer and returns 1. The caller must therefore look at the result
// before it takes the text.
extern "C" int32_t AmIfInputString(HWND, char *text, uint32_t size)
{
    ++g.inputCalls;
    // Must be read before the copy below, since the same buffer carries the start text in and the
    // typed text out.
    g.inputStart = text;
    g.inputSize = size;
    if (g.watched != nullptr)
        g.watchedEnabled = g.watched->isEnabled();
    if (g.typed == nullptr)
        return 0;
    std::strncpy(text, g.typed, size);
    return 1;
}

namespace
{

using ui_test::Click;

// Gives each test a clean script, an empty folder of its own and a free owner form. A modal dialog
// blocks the test body, so the part that operates it is handed to WhenModal first, and the
// blocking call is made afterwards.
class SelectDialogsTest : public ::testing::Test
{
  protected:
    // Qt needs its application object before any widget is made, and SetUp already creates the
    // owner form.
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }
    void SetUp() override
    {
        g = Script{};
        // Process id and test name together keep the folders apart when several test processes run
        // at once. A folder left by an earlier run under the same name is removed first, because a
        // stray file would change the listings.
        dir = std::filesystem::temp_directory_path() /
              ("orvelin-pickers-" + std::to_string(QCoreApplication::applicationPid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        owner = std::make_unique<TForm_DialogBase>(static_cast<QWidget *>(nullptr));
    }
    void TearDown() override
    {
        // The timer's handler uses `owner`, so it is stopped before the owner is destroyed.
        modalTimer.stop();
        owner.reset();
        std::filesystem::remove_all(dir);
    }

    // The temporary stream is closed at the end of the statement, so the file is on disk before a
    // dialog lists the folder.
    void Touch(const std::string &name) { std::ofstream(dir / name) << "x"; }

    // Runs act on the modal window once the next dialog runs; the window
    // seen is kept in `seen`.
    void WhenModal(std::function<void(QWidget *)> act)
    {
        // A single shot with interval 0 fires as soon as an event loop runs. The test body runs
        // none itself, so the first one is the dialog's own modal loop, and `act` finds the dialog
        // already open.
        modalTimer.setSingleShot(true);
        modalTimer.setInterval(0);
        // Drops the handler of an earlier call. Without this, a second WhenModal in the same test
        // would run the old action as well as the new one on the new dialog.
        QObject::disconnect(&modalTimer, nullptr, nullptr, nullptr);
        QObject::connect(&modalTimer, &QTimer::timeout, [this, act] {
            seen = QApplication::activeModalWidget();
            // Taken while the dialog is open; the owner is released again by the time the modal
            // call returns.
            ownerBusyMeanwhile = owner->Busy();
            if (seen != nullptr)
                act(seen);
        });
        modalTimer.start();
    }

    std::filesystem::path dir;
    std::unique_ptr<TForm_DialogBase> owner;
    QTimer modalTimer;
    // The dialog may be gone once the modal call returns, so after that the pointer is good only
    // for a comparison with null.
    QWidget *seen = nullptr;
    bool ownerBusyMeanwhile = false;
};

// --- File of one folder ------------------------------------------------------------------

std::vector<std::string> Names(const QListWidget &list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.count(); ++i)
        names.push_back(list.item(i)->text().toStdString());
    return names;
}

// The folder holds near misses beside the real matches: `e.strx` and `x.str.bak` contain the
// extension without ending in it, and `folder.str` ends in it but is a directory.
TEST_F(SelectDialogsTest, FileListHoldsMatchingPlainFilesByNameWithoutCase)
{
    for (const char *name : {"b.STR", "a.str", "C.Str", "d.txt", "e.strx", "noext", "x.str.bak", "Ab.str"})
        Touch(name);
    std::filesystem::create_directory(dir / "folder.str");

    // Expected names are in order without regard to case: a plain byte comparison would put
    // `Ab.str` and `C.Str` ahead of `a.str`. The order of the extensions does not matter either,
    // as `d.txt` comes last although `.TXT` is given first. A lone "." does not pick up `noext`,
    // and an empty extension list matches nothing.
    const struct {
        std::vector<std::string> extensions;
        std::vector<std::string> listed;
    } cases[] = {
        {{".str"}, {"a.str", "Ab.str", "b.STR", "C.Str"}},
        {{".TXT", ".Str"}, {"a.str", "Ab.str", "b.STR", "C.Str", "d.txt"}},
        {{".bak", "."}, {"x.str.bak"}},
        {{".csv"}, {}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extensions.empty() ? "(none)" : c.extensions.front());
        TForm_FileSel form(nullptr);
        form.ListupFiles(dir.string(), c.extensions);
        EXPECT_EQ(Names(*form.LstFiles()), c.listed);
        // The folder is kept with a closing backslash, so a path is made by simply appending the
        // file name.
        EXPECT_EQ(form.Directory(), dir.string() + "\\");
        // Filling the list selects nothing, so OK stays off until a row is made current.
        EXPECT_FALSE(form.CmdOK()->isEnabled());
        if (!c.listed.empty()) {
            form.LstFiles()->setCurrentRow(0);
            EXPECT_TRUE(form.CmdOK()->isEnabled());
            EXPECT_EQ(form.SelectedPath(), dir.string() + "\\" + c.listed[0]);
        }
    }
}

TEST_F(SelectDialogsTest, ChosenPathKeepsTheNameAsTheFileSystemGaveIt)
{
    // Not valid UTF-8: the list shows it decoded, the path must not be.
    const std::string latin1 = "\xE9t\xE9.str";
    Touch(latin1);
    TForm_FileSel form(nullptr);
    form.ListupFiles(dir.string(), {".str"});
    ASSERT_EQ(form.LstFiles()->count(), 1);
    form.LstFiles()->setCurrentRow(0);
    const std::string path = form.SelectedPath();
    EXPECT_EQ(path, dir.string() + "\\" + latin1);
    // The joined path has a backslash before the name; nativePath has to turn it into one the file
    // system can open, with the name's bytes unchanged.
    EXPECT_TRUE(std::filesystem::exists(port::nativePath(path)));
}

TEST_F(SelectDialogsTest, EmptyOrMissingFolderListsNothingAndLeavesOkOff)
{
    // The first folder exists and is empty, the second does not exist. The first also ends in a
    // slash already, which counts as the closing separator, so no backslash is added to it;
    // "missing" gets one.
    for (const std::string &folder : {dir.string() + "/", (dir / "missing").string()}) {
        TForm_FileSel form(nullptr);
        form.ListupFiles(folder, {".str"});
        EXPECT_EQ(form.LstFiles()->count(), 0) << folder;
        EXPECT_FALSE(form.CmdOK()->isEnabled()) << folder;
        EXPECT_EQ(form.Directory(), dir.string() + "/" + (folder.back() == '/' ? "" : "missing\\"));
    }
}

// Sorted, the list holds `one.str` in row 0 and `two.STR` in row 1, with `zz.txt` filtered out.
// The first run accepts row 1 by a double click alone, without OK; the second cancels with a row
// selected, which must still give an empty path.
TEST_F(SelectDialogsTest, SelectFileGivesThePathOfTheChosenFile)
{
    Touch("one.str");
    Touch("two.STR");
    Touch("zz.txt");
    WhenModal([](QWidget *w) {
        auto *form = dynamic_cast<TForm_FileSel *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle().toStdString(), "Load Pattern");
        form->LstFiles()->setCurrentRow(1);
        // Emitting the signal stands in for a real double click, and the dialog has to close on
        // it; nothing else here ends the modal loop.
        emit form->LstFiles()->itemDoubleClicked(form->LstFiles()->item(1));
    });
    const std::string path = SelectFile(owner.get(), "Load Pattern", dir.string(), {".str"});
    EXPECT_EQ(path, dir.string() + "\\two.STR");
    EXPECT_TRUE(std::filesystem::exists(port::nativePath(path)));
    EXPECT_TRUE(ownerBusyMeanwhile);
    EXPECT_FALSE(owner->Busy());

    WhenModal([](QWidget *w) {
        auto *form = dynamic_cast<TForm_FileSel *>(w);
        ASSERT_NE(form, nullptr);
        form->LstFiles()->setCurrentRow(0);
        form->CmdCancel()->Click();
    });
    EXPECT_EQ(SelectFile(owner.get(), "Load Pattern", dir.string(), {".str"}), "");
    EXPECT_FALSE(owner->Busy());
}

// --- Busy owner --------------------------------------------------------------------------

TEST_F(SelectDialogsTest, BusyOwnerGetsNotChosenAndNoWindow)
{
    Touch("one.str");
    std::string text = "keep";
    std::vector<TMultiSelItem> items{{"A", true}, {"B", false}};
    // The routines report a cancel in different ways (empty path, modal result, false), so each is
    // wrapped to answer one question: was anything chosen?
    const struct {
        const char *routine;
        std::function<bool()> chosen;
    } cases[] = {
        {"SelectFile", [&] { return !SelectFile(owner.get(), "Open", dir.string(), {".str"}).empty(); }},
        {"TForm_ValueSelect",
         [&] {
             TForm_ValueSelect form(owner.get());
             form.AddValue(1, "One");
             return form.ShowModal() != kModalCancel;
         }},
        {"SelectMultiple", [&] { return SelectMultiple(owner.get(), "Items", items, 4, true); }},
        {"InputText", [&] { return InputText(owner.get(), "Name", text, dir.string(), 16); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.routine);
        owner->SetBusy(true);
        seen = nullptr;
        // Would close whatever ran; nothing may run at all.
        WhenModal([](QWidget *w) { static_cast<QDialog *>(w)->done(kModalOk); });
        EXPECT_FALSE(c.chosen());
        EXPECT_EQ(seen, nullptr);
        // With no dialog there was no event loop, so the timer is still pending; it is stopped so
        // that it cannot act on a window opened later.
        modalTimer.stop();
        EXPECT_TRUE(owner->Busy()); // the other pop-up still holds it
        owner->SetBusy(false);
    }
    EXPECT_EQ(text, "keep");
    EXPECT_TRUE(items[0].Checked);
    EXPECT_FALSE(items[1].Checked);
}

// --- Integer value by named buttons ------------------------------------------------------

TEST_F(SelectDialogsTest, ValueButtonsStandInTwoColumnsWithTheirNames)
{
    TForm_ValueSelect form(owner.get());
    form.ValueFormat = fpHex;
    form.ValueDigits = 2;
    EXPECT_TRUE(form.AddValue(0, "Off"));
    EXPECT_TRUE(form.AddValue(1, "On"));
    EXPECT_TRUE(form.AddValue(0x1F, "All & more"));
    // A value already present is refused and adds neither a button nor a label, so the counts
    // below stay at 3.
    EXPECT_FALSE(form.AddValue(1, "Again"));
    ASSERT_EQ(form.ValueButtons().size(), 3u);
    ASSERT_EQ(form.ValueLabels().size(), 3u);
    EXPECT_EQ(form.ValueButtons()[0]->objectName().toStdString(), "BtnValue");

    const struct {
        const char *caption;
        QPoint button;
        const char *name;
    } expected[] = {{"00", {16, 8}, "Off"}, {"01", {409, 8}, "On"}, {"1F", {16, 57}, "All & more"}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const auto *b = form.ValueButtons()[i];
        const auto *l = form.ValueLabels()[i];
        EXPECT_EQ(b->text().toStdString(), expected[i].caption);
        EXPECT_EQ(b->pos(), expected[i].button);
        EXPECT_EQ(b->size(), QSize(92, 35));
        EXPECT_EQ(l->pos(), expected[i].button + QPoint(101, 0));
        EXPECT_EQ(l->text().toStdString(), expected[i].name);
        EXPECT_TRUE(l->wordWrap());
    }
}

// With SingleClick a value button closes the dialog with OK; without it, the button only updates
// the line and the dialog waits. Start value 7 has no button, so the default text stands in for a
// name, while 2 shows "Two".
TEST_F(SelectDialogsTest, ValueLineShowsTheNameOrDefaultTextAndAButtonChooses)
{
    const struct {
        bool singleClick;
        std::int64_t start;
        const char *startName;
        int modal;
    } cases[] = {{true, 7, "User defined", kModalOk}, {false, 2, "Two", kModalCancel}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.singleClick);
        TForm_ValueSelect form(owner.get());
        form.DefaultText = "User defined";
        form.SingleClick = c.singleClick;
        form.Value = c.start;
        form.AddValue(1, "One");
        form.AddValue(2, "Two");
        form.AddValue(3, "Three");
        bool openAfterClick = false;
        std::string unit, edit, name, nameAfterClick;
        // The texts are copied out while the dialog is open and compared after ShowModal has
        // returned.
        WhenModal([&](QWidget *w) {
            ASSERT_EQ(w, &form);
            unit = form.LblValueUnit()->text().toStdString();
            edit = form.EditValue()->text().toStdString();
            name = form.TxtMnemonic()->text().toStdString();
            form.ValueButtons()[2]->Click();
            nameAfterClick = form.TxtMnemonic()->text().toStdString();
            openAfterClick = form.isVisible();
            // In the mode that stays open, nothing else would end the modal loop and the test
            // would hang.
            if (openAfterClick)
                form.CmdCancel()->click();
        });
        EXPECT_EQ(form.ShowModal(), c.modal);
        EXPECT_EQ(unit, "Dec");
        EXPECT_EQ(edit, std::to_string(c.start));
        EXPECT_EQ(name, c.startName);
        // True for the cancelled case as well: the click writes Value at once and Cancel does not
        // put the old one back. A caller has to go by the result of ShowModal before using Value.
        EXPECT_EQ(form.Value, 3);
        EXPECT_EQ(nameAfterClick, "Three");
        EXPECT_EQ(openAfterClick, !c.singleClick);
        EXPECT_TRUE(ownerBusyMeanwhile);
        EXPECT_FALSE(owner->Busy());
        // One scroll step equals the distance between two button rows.
        EXPECT_EQ(form.SbVert()->singleStep(), 49);
        EXPECT_EQ(form.minimumSize(), QSize(1001, 454));
    }
}

TEST_F(SelectDialogsTest, ValueEditOpensTheKeypadForAFreeValue)
{
    TForm_ValueSelect form(owner.get());
    form.ItemName = "EtherType";
    form.ValueFormat = fpHex;
    form.ValueDigits = 4;
    form.MinValue = 0;
    form.MaxValue = 0xFFFF;
    form.Value = 0x0800;
    form.DefaultText = "Other";
    form.AddValue(0x0800, "IPv4");
    form.AddValue(0x86DD, "IPv6");
    // The form is not shown in this test, so the value line is refreshed by hand after Value and
    // the names have been set.
    form.UpdateValueLine();
    EXPECT_EQ(form.EditValue()->text().toStdString(), "0800");
    EXPECT_EQ(form.TxtMnemonic()->text().toStdString(), "IPv4");

    // A value out of range is refused; the last accepted one is taken.
    g.watched = &form;
    // With a maximum of 0xFFFF, 0x10000 is one too high and must leave Value alone; 0x88B5 fits
    // and is taken. It has no button, so the line shows the default text.
    g.reports = {0x10000, 0x88B5};
    Click(*form.EditValue());
    ASSERT_EQ(g.keypadCalls, 1);
    EXPECT_EQ(g.keypadTitle, "EtherType");
    EXPECT_EQ(g.keypad.dwValueType, 0x20000000u);
    EXPECT_EQ(g.keypad.llMinimum, 0);
    EXPECT_EQ(g.keypad.llMaximum, 0xFFFF);
    EXPECT_EQ(g.keypad.llValue, 0x0800);
    EXPECT_FALSE(g.watchedEnabled); // busy while the keypad is open
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(form.Value, 0x88B5);
    EXPECT_EQ(form.EditValue()->text().toStdString(), "88B5");
    EXPECT_EQ(form.TxtMnemonic()->text().toStdString(), "Other");

    // Enter opens it too, with a shift key it does not.
    g.reports = {0x86DD};
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    QApplication::sendEvent(form.EditValue(), &shifted);
    EXPECT_EQ(g.keypadCalls, 1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.EditValue(), &enter);
    // An accepted key goes no further. If ignored, Return would travel on to the parent dialog,
    // where Qt lets it press the default button.
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(g.keypadCalls, 2);
    EXPECT_EQ(form.Value, 0x86DD);
    EXPECT_EQ(form.TxtMnemonic()->text().toStdString(), "IPv6");
}

// --- Several toggles ---------------------------------------------------------------------

TEST_F(SelectDialogsTest, TogglesFillRowsAndTheGroupHoldsAPartlyFilledLastRow)
{
    const struct {
        int count, perRow, rows, columns;
    } cases[] = {{5, 4, 2, 4}, {4, 4, 1, 4}, {1, 4, 1, 4}, {9, 3, 3, 3}, {3, 0, 1, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " at " + std::to_string(c.perRow));
        TForm_MultiSel form(owner.get());
        if (c.perRow > 0)
            form.SetButtonsPerRow(c.perRow);
        for (int i = 0; i < c.count; ++i)
            form.AddItem("Item " + std::to_string(i), false);
        form.Arrange();
        EXPECT_EQ(form.ButtonWidth(), 92);
        EXPECT_EQ(form.ButtonHeight(), 35);
        const QRect grp = form.GrpButtons()->geometry();
        // A cell is the 92 by 35 button plus a gap of 10, so 102 by 45, with a margin of 16 on
        // every side. The last gap falls away, which leaves 16 + 16 - 10 = 22 to add. For 5 at 4
        // that is 430 by 112, with the last button at 16, 61.
        EXPECT_EQ(grp.size(), QSize(c.columns * 102 + 22, c.rows * 45 + 22));
        const auto *last = form.Buttons().back();
        EXPECT_EQ(last->pos(), QPoint(16 + ((c.count - 1) % c.columns) * 102, 16 + (c.rows - 1) * 45));
        // Wholly inside its group, the group inside the window.
        EXPECT_TRUE(QRect(QPoint(0, 0), grp.size()).contains(last->geometry()));
        EXPECT_TRUE(form.rect().contains(grp));
        // QRect::bottom() is the last row inside the rectangle, so one more is the first row below
        // the group.
        EXPECT_EQ(form.GrpTotal()->y(), grp.bottom() + 1);
        // The lower group lines up with the right edge of the toggles; where it is wider than they
        // are, it starts at x 0 instead, so it does not run off the left side.
        EXPECT_EQ(form.GrpTotal()->geometry().right(), std::max(grp.right(), form.GrpTotal()->width() - 1));
        EXPECT_GE(form.GrpControl()->x(), grp.right() + 1);
        EXPECT_TRUE(form.rect().contains(form.GrpTotal()->geometry()));
        EXPECT_TRUE(form.rect().contains(form.GrpControl()->geometry()));
    }
}

TEST_F(SelectDialogsTest, ALongCaptionWidensEveryColumnAndShowsItsAmpersand)
{
    TForm_MultiSel form(owner.get());
    form.AddItem("Rx", false);
    const std::string caption = "Errored seconds & severely errored seconds";
    form.AddItem(caption, true);
    // The expected width is measured from the button's own font, as text widths differ between
    // machines. The assertion after it makes sure the caption really is wider than the standard
    // 92, or the test would prove nothing.
    const int needed =
        QFontMetrics(form.Buttons()[1]->font()).horizontalAdvance(QString::fromStdString(caption)) + 10;
    ASSERT_GT(needed, 92);
    EXPECT_EQ(form.ButtonWidth(), needed);
    EXPECT_EQ(form.Buttons()[0]->width(), 92); // buttons keep their own size
    // Qt reads a single & in a button text as the mark of a shortcut key, so it is doubled to be
    // shown.
    EXPECT_EQ(form.Buttons()[1]->text().toStdString(), "Errored seconds && severely errored seconds");
    EXPECT_EQ(form.Buttons()[1]->Style(), ui::btToggle);
    EXPECT_TRUE(form.Buttons()[1]->Checked());
    EXPECT_EQ(form.Buttons()[1]->property("Tag").toInt(), 1);
    form.Arrange();
    // The column grows to the widest caption even though the first button stays 92 wide, so the
    // second starts after the margin, the full column width and the gap.
    EXPECT_EQ(form.Buttons()[1]->x(), 16 + needed + 10);
}

// OK is on when at least one toggle is on, or regardless of them when all off is allowed. The rule
// has to hold for the initial states as well as after All on, All off and a click on a single
// toggle, so each path has its own case.
TEST_F(SelectDialogsTest, OkFollowsTheTogglesUnlessAllOffIsAllowed)
{
    enum Action { None, AllOn, AllOff, ClickFirst };
    const struct {
        bool allowAllOff;
        bool firstChecked;
        Action action;
        bool ok;
    } cases[] = {
        {false, false, None, false}, {false, true, None, true},        {false, true, AllOff, false},
        {false, false, AllOn, true}, {false, true, ClickFirst, false}, {true, false, None, true},
        {true, true, AllOff, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.allowAllOff) + std::to_string(c.firstChecked) +
                     std::to_string(c.action));
        TForm_MultiSel form(owner.get());
        form.SetAllowAllOff(c.allowAllOff);
        form.AddItem("A", c.firstChecked);
        form.AddItem("B", false);
        form.Arrange();
        switch (c.action) {
        case None:
            break;
        case AllOn:
            form.CmdAllOn()->Click();
            break;
        case AllOff:
            form.CmdAllOff()->Click();
            break;
        case ClickFirst:
            form.Buttons()[0]->Click();
            break;
        }
        EXPECT_EQ(form.CmdOK()->isEnabled(), c.ok);
        if (c.action == AllOn || c.action == AllOff) {
            for (const auto *b : form.Buttons())
                EXPECT_EQ(b->Checked(), c.action == AllOn);
        }
    }
}

// The toggles work on the dialog's own states. The caller's items change on OK, where A goes off
// and "C & D" goes on, and stay as that run left them when All on is followed by Cancel.
TEST_F(SelectDialogsTest, SelectMultipleWritesTheStatesBackOnlyOnOk)
{
    std::vector<TMultiSelItem> items{{"A", true}, {"B", false}, {"C & D", false}};
    WhenModal([](QWidget *w) {
        auto *form = dynamic_cast<TForm_MultiSel *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle().toStdString(), "Counters");
        EXPECT_EQ(form->Buttons().size(), 3u);
        EXPECT_EQ(form->GrpButtons()->width(), 2 * 102 + 22); // 2 a row
        form->Buttons()[0]->Click();
        form->Buttons()[2]->Click();
        form->CmdOK()->Click();
    });
    EXPECT_TRUE(SelectMultiple(owner.get(), "Counters", items, 2, false));
    EXPECT_FALSE(items[0].Checked);
    EXPECT_FALSE(items[1].Checked);
    EXPECT_TRUE(items[2].Checked);
    EXPECT_TRUE(ownerBusyMeanwhile);
    EXPECT_FALSE(owner->Busy());

    WhenModal([](QWidget *w) {
        auto *form = dynamic_cast<TForm_MultiSel *>(w);
        ASSERT_NE(form, nullptr);
        form->CmdAllOn()->Click();
        form->CmdCancel()->Click();
    });
    EXPECT_FALSE(SelectMultiple(owner.get(), "Counters", items, 0, false));
    EXPECT_FALSE(items[0].Checked);
    EXPECT_FALSE(items[1].Checked);
    EXPECT_TRUE(items[2].Checked);
}

// --- One line of text --------------------------------------------------------------------

TEST_F(SelectDialogsTest, InputTextTakesTheLineOnOkOnly)
{
    const struct {
        bool ok;
        const char *expected;
        bool result;
    } cases[] = {{true, "Stream B", true}, {false, "Stream A", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ok);
        std::string text = "Stream A";
        // Starts with the value that would fail, as does `maxLength`, so the checks after the call
        // also show that the action really ran.
        bool folderShown = true;
        int maxLength = 0;
        WhenModal([&](QWidget *w) {
            auto *box = dynamic_cast<TForm_InputBox *>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle().toStdString(), "Stream name");
            EXPECT_EQ(box->Text(), "Stream A");
            // Read while the box is open, since Qt reports a child as not visible once its window
            // is closed.
            folderShown = box->CmdOpenFolder()->isVisible();
            maxLength = box->MaxLength();
            box->EditInput()->setText("Stream B");
            (c.ok ? box->CmdOK() : box->CmdCancel())->Click();
        });
        EXPECT_EQ(InputText(owner.get(), "Stream name", text, "", 20), c.result);
        EXPECT_EQ(text, c.expected);
        EXPECT_FALSE(folderShown);
        EXPECT_EQ(maxLength, 20);
        EXPECT_TRUE(ownerBusyMeanwhile);
        EXPECT_FALSE(owner->Busy());
    }
}

TEST_F(SelectDialogsTest, EllipsisEditsTheTextWithTheOnScreenKeyboard)
{
    // The buffer is one larger than the limit, for the closing null: 24 gives 25. Without a limit
    // it is 32768, one more than the 32767 characters a QLineEdit takes by default.
    const struct {
        int maxLength;
        const char *typed;
        const char *after;
        uint32_t buffer;
    } cases[] = {
        {24, "Keyboard text", "Keyboard text", 25},
        {24, nullptr, "Start", 25},
        // No limit: the keyboard still gets the whole text, not an empty one.
        {0, "Keyboard text", "Keyboard text", 32768},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.maxLength) + (c.typed == nullptr ? " cancelled" : " typed"));
        // Reset for each case, because the call count is compared with 1 every time; `watched` and
        // `typed` have to be set after it.
        g = Script{};
        TForm_InputBox box(owner.get());
        box.SetMaxLength(c.maxLength);
        box.SetText("Start");
        EXPECT_EQ(box.MaxLength(), c.maxLength);
        g.watched = &box;
        g.typed = c.typed;
        box.CmdEdit()->Click();
        EXPECT_EQ(g.inputCalls, 1);
        EXPECT_EQ(g.inputStart, "Start");
        EXPECT_EQ(g.inputSize, c.buffer);
        EXPECT_FALSE(g.watchedEnabled);
        EXPECT_TRUE(box.isEnabled());
        EXPECT_EQ(box.Text(), c.after);
    }
}

// The prompt pushes the line and its button down and makes the window taller by the same amount,
// its own height plus 8. Clearing the title must bring back the exact first layout, so repeated
// changes do not add up.
TEST_F(SelectDialogsTest, APromptSitsAboveTheLineOnlyWhenGiven)
{
    TForm_InputBox box(owner.get());
    // The box is not shown here, so isVisible() would be false either way; isHidden() tells
    // whether the label itself was hidden.
    EXPECT_TRUE(box.LblPrompt()->isHidden());
    EXPECT_EQ(box.size(), QSize(714, 121));
    EXPECT_EQ(box.EditInput()->geometry(), QRect(16, 16, 521, 37));
    box.SetTitle("File name");
    EXPECT_EQ(box.Title(), "File name");
    EXPECT_FALSE(box.LblPrompt()->isHidden());
    const int shift = box.LblPrompt()->height() + 8;
    EXPECT_EQ(box.EditInput()->geometry(), QRect(16, 16 + shift, 521, 37));
    EXPECT_EQ(box.CmdEdit()->y(), 17 + shift);
    EXPECT_EQ(box.size(), QSize(714, 121 + shift));
    box.SetTitle("");
    EXPECT_TRUE(box.LblPrompt()->isHidden());
    EXPECT_EQ(box.size(), QSize(714, 121));
    EXPECT_EQ(box.EditInput()->geometry(), QRect(16, 16, 521, 37));
}

TEST_F(SelectDialogsTest, OpenSaveFolderShowsTheBaseFolderInTheExplorer)
{
    auto recorder = std::make_shared<port::RecordingActionRunner>();
    // The runner is shared by the whole process, so the previous one is kept and put back at the
    // end.
    auto previous = port::setActionRunner(recorder);
    // `{folder}` is a placeholder that is filled in when the action runs. It sits inside a longer
    // argument here, so the result must be one argument, "/root," followed directly by the folder.
    ASSERT_TRUE(port::setActionCommand(port::SystemAction::OpenFolder, {"explorer", "/root,{folder}"}));

    std::string text = "Log";
    WhenModal([](QWidget *w) {
        auto *box = dynamic_cast<TForm_InputBox *>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->CmdOpenFolder()->isVisible());
        box->CmdOpenFolder()->Click();
        EXPECT_TRUE(box->isVisible()); // the box stays open
        box->CmdCancel()->Click();
    });
    // Opening the folder does not count as an answer: the box is then cancelled and the call
    // returns false.
    EXPECT_FALSE(InputText(owner.get(), "Prefix", text, dir.string(), 32));
    const auto commands = recorder->commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].action, port::SystemAction::OpenFolder);
    EXPECT_EQ(commands[0].argv, (std::vector<std::string>{"explorer", "/root," + dir.string()}));

    // The configured command outlives the test unless cleared, and would otherwise apply to later
    // tests in the same process.
    port::clearActionCommands();
    port::setActionRunner(previous);
}

} // namespace
