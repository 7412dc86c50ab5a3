// The setting dialog bases on the offscreen platform, over a channel window
// whose module link records the setting packets and whose setting buttons
// are panel buttons (the manager's exports, with a scripted cursor keypad,
// are defined here).
#include "AmIf.h"
#include "ChannelWindow.h"
#include "QtCoreTestSupport.h"
#include "QtTestSupport.h"
#include "framework/AppBase.h"
#include "framework/CommDef.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/AppSettingDialog.h"
#include "framework/ui/DlgScrollBase.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/SettingButtons.h"

#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace framework;

// Shared state between the extern "C" functions below, which have no context argument, and the
// tests that script and inspect them. A test sets what is refused, the panel lock or the keypad
// script, drives the dialog, then reads back the recorded groups and message boxes. SetUp assigns
// a fresh Manager, so nothing recorded or scripted in one test reaches the next.
struct Manager {
    std::vector<std::uint16_t> arrived; // the groups of the packets taken
    // Groups that AmIfWriteModuleData answers with 1 instead of recording.
    std::set<std::uint16_t> refused;
    std::vector<std::string> boxes;
    int panelLock = 0;
    // The cursor keypad: runs while the keypad is open.
    std::function<void()> keypad;
    int keypadCalls = 0;
} g_manager;

} // namespace

extern "C" int32_t AmIfIsPanelLock()
{
    return g_manager.panelLock;
}

// The script runs inside the call, so whoever opened the keypad stays blocked until the script
// returns. The result is 1 whatever the script did, and a test without a script gets an immediate
// return.
extern "C" int32_t AmIfShowCursorKeypadWindow(void *)
{
    ++g_manager.keypadCalls;
    if (g_manager.keypad)
        g_manager.keypad();
    return 1;
}

// Stops at the first refused item: groups ahead of it in the same call stay recorded, later ones
// are not looked at. With 3 refused, items 2, 3, 4 leave only 2 in arrived and return 1.
extern "C" int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t count, const QVDATAITEM *items)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (g_manager.refused.count(items[i].wDataID) != 0)
            return 1;
        g_manager.arrived.push_back(items[i].wDataID);
    }
    return 0;
}

// Keeps the text and returns at once, so a failing apply can be tested without a real box waiting
// for a user.
extern "C" int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    g_manager.boxes.emplace_back(text);
    return 1;
}

namespace
{

using Groups = std::vector<std::uint16_t>;
using Texts = std::vector<std::string>;

class Form : public TChannel
{
  public:
    using TChannel::TChannel;
    // Records the hook calls in order, as "2 before" or "2 after", in place of the base class's
    // handling. Before() and After() below must build the same format.
    void OnSettingChanged(int32_t id, bool isAfter) override
    {
        changes.push_back(std::to_string(id) + (isAfter ? " after" : " before"));
    }
    Texts changes;
};

// A dialog whose store step can refuse or raise a parameter error.
class TestDialog : public TForm_DialogBase
{
  public:
    using TForm_DialogBase::TForm_DialogBase;
    // Succeeds unless a test replaces it. StoreValues does not catch, so an exception thrown here
    // travels on to the code that applies the settings.
    std::function<bool()> store = [] { return true; };
    int initialised = 0;

  protected:
    void InitControls() override { ++initialised; }
    bool StoreValues() override { return store(); }
};

// Each test starts with one setting dialog already open, opened through the form's first setting
// button. The channel and form come from the TChannelWindow base.
class SettingDialogTest : public ::testing::Test, public test::TChannelWindow<Form>
{
  protected:
    // Qt widgets need an application object to exist before the first of them is constructed.
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }
    void SetUp() override
    {
        g_manager = Manager{};
        // Created before the window and deleted after it in TearDown, so the application object
        // outlives everything built by Make.
        AppInstance = new TAppBase(0x400, "100GbE", 0);
        Make(nullptr, reinterpret_cast<HQVCHANNEL>(0x101));
        // Has to come before AddSettingButton: the maker installed at that moment decides which
        // kind of button widget is made.
        ui::UsePanelSettingButtons();
        channel->HandleAppIfMessage(WM_APPIF_STARTUPFINISHED, 0, 0);
        groups = SendableGroups();
        // The tests index groups[0] to groups[3]. A fatal failure here keeps the test body from
        // running.
        ASSERT_GE(groups.size(), 4u);
        // Runs on every opening, so the dialog member always points to the latest one. Ownership
        // leaves with the returned unique_ptr, and the fixture keeps only a borrowed pointer.
        form->AddSettingButton(static_cast<std::int32_t>(groups[0]), "Test", [this](TForm_App &owner) {
            auto dlg = std::make_unique<TestDialog>(owner);
            dialog = dlg.get();
            return dlg;
        });
        form->SettingButtonClick(0);
        ASSERT_NE(dialog, nullptr);
        // Drops any packets recorded while the window was set up, so that tests count only what
        // they cause themselves.
        g_manager.arrived.clear();
    }
    void TearDown() override
    {
        // The maker is static and would otherwise stay in force for windows made by later tests.
        TForm_App::SetSettingButtonMaker({});
        Reset();
        // Pending events are handled after the window is gone but while AppInstance still exists.
        port::PumpPending();
        delete AppInstance;
        AppInstance = nullptr;
    }
    // Four groups of one parameter each, in the window's set.
    Groups SendableGroups() const
    {
        static const Groups kGroups = {2, 3, 4, 5};
        // The set data table outlives a single test while the parameters belong to the channel,
        // which is new each time. The flag therefore guards only the table entries; the parameters
        // are added on every call.
        static bool tableFilled = false;
        for (const std::uint16_t g : kGroups) {
            // The item number carries its group in the low digits: group 4 gets item 0x7004. Tests
            // below rely on this to name a parameter of a known group.
            const auto item = static_cast<std::uint16_t>(0x7000 + g);
            if (!tableFilled)
                AddSetDataEntry(g, item);
            channel->Parameters().Add(std::make_unique<TIntParameter>(item, "p", g, 0, 255, fpHex, 1, 0));
        }
        // Set after the loop, so that the first call enters all four groups and not just the
        // first.
        tableFilled = true;
        return kGroups;
    }

    TestDialog *dialog = nullptr;
    Groups groups;
};

// The id is promoted to int, so to_string gives its decimal digits, matching what Form records.
std::string Before(std::uint16_t id)
{
    return std::to_string(id) + " before";
}

std::string After(std::uint16_t id)
{
    return std::to_string(id) + " after";
}

TEST_F(SettingDialogTest, OpenedByTheWindowWithTheButtonsInPlace)
{
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->ButtonID(), groups[0]);
    EXPECT_EQ(dialog->Parameters(), &channel->Parameters());
    EXPECT_EQ(dialog->initialised, 1);
    EXPECT_EQ(dialog->size(), QSize(712, 213));
    const struct {
        ui::TQvPanelButton *button;
        const char *caption;
        int top;
        bool cancel;
    } cases[] = {{dialog->CmdOK(), "OK", 16, false},
                 {dialog->CmdApply(), "Apply", 64, false},
                 {dialog->CmdCancel(), "Cancel", 112, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.button->text(), QString::fromLatin1(c.caption));
        // The buttons form one column: tops 16, 64 and 112 are 48 apart, a height of 35 plus a gap
        // of 13.
        EXPECT_EQ(c.button->geometry(), QRect(610, c.top, 91, 35));
        EXPECT_EQ(c.button->Style(), ui::btNormal);
        EXPECT_EQ(c.button->Cancel(), c.cancel);
        EXPECT_TRUE(c.button->isVisible());
    }
}

TEST_F(SettingDialogTest, SettingButtonsArePanelButtonsClickedByMouseOrKey)
{
    // The cast gives null if the form made some other kind of widget, which the next check
    // reports.
    auto *button = qobject_cast<ui::TQvPanelButton *>(form->GetSettingButtonWidget(0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Test"));
    EXPECT_EQ(button->Style(), ui::btNormal);
    const TSettingButton *b = form->GetSettingButton(0);
    EXPECT_EQ(button->geometry(), QRect(b->Left, b->Top, b->Width, b->Height));
    EXPECT_EQ(button->geometry().size(), QSize(186 - 32, 45));
    EXPECT_FALSE(button->isEnabled()); // while its dialog is open

    dialog->CmdCancel()->click();
    EXPECT_EQ(form->GetActiveDialog(), nullptr);
    EXPECT_TRUE(button->isEnabled());

    // Enter on the focused button opens the dialog as a click does.
    form->Widget()->show();
    form->Widget()->activateWindow();
    // Keyboard focus needs an active window, so the test waits for activation before setting focus
    // and sending the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    // Cleared so that a non-null pointer after the key press proves the button's function ran
    // again.
    dialog = nullptr;
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(form->GetActiveDialog(), dialog);
    EXPECT_FALSE(button->isEnabled());

    // Without a maker the window makes plain push buttons.
    TForm_App::SetSettingButtonMaker({});
    form->AddSettingButton(groups[1], "Plain", nullptr);
    EXPECT_NE(qobject_cast<QPushButton *>(form->GetSettingButtonWidget(1)), nullptr);
    // Two buttons exist at this point, so index 2 is past the end and gives null rather than
    // failing.
    EXPECT_EQ(form->GetSettingButtonWidget(2), nullptr);
}

TEST_F(SettingDialogTest, ChangedGroupsAreListedOnceAtTheFrontOrEnd)
{
    // Built on a null QWidget pointer, so this dialog has no form behind it and only its list
    // handling is exercised.
    TestDialog d(static_cast<QWidget *>(nullptr));
    // Setting the id starts the list over with that one group.
    d.SetButtonID(5);
    EXPECT_EQ(d.ChangedGroups(), Groups({5}));
    d.AddChangedGroup(7, false);
    d.AddChangedGroup(3, true);
    d.AddChangedGroup(7, true);
    d.AddChangedGroup(5, false);
    d.AddChangedGroup(3, false);
    // From {5}: 7 goes to the end, giving {5, 7}, and 3 to the front, giving {3, 5, 7}. The last
    // three calls name groups already listed, and a repeated group keeps its place even when the
    // other end is asked for.
    EXPECT_EQ(d.ChangedGroups(), Groups({3, 5, 7}));

    // A parameter adds its group; one of a listed group or of none adds nothing.
    d.AddChangedParameter(0x7004, true);
    d.AddChangedParameter(0x7003, false);
    d.AddChangedParameter(0x7002, false);
    d.AddChangedParameter(0x6FFF, false);
    // 0x7004 puts group 4 in front, 0x7003 belongs to the listed group 3, 0x7002 appends group 2,
    // and 0x6FFF has no group.
    EXPECT_EQ(d.ChangedGroups(), Groups({4, 3, 5, 7, 2}));

    // A new id discards all the groups collected under the old one.
    d.SetButtonID(9);
    EXPECT_EQ(d.ChangedGroups(), Groups({9}));
}

TEST_F(SettingDialogTest, OkSendsTheGroupsInListOrderBetweenTheWindowsHooks)
{
    dialog->AddChangedGroup(groups[1], false);
    dialog->AddChangedGroup(groups[2], true);
    dialog->AddChangedGroup(groups[3], false);
    dialog->CmdOK()->click();

    // With groups {2, 3, 4, 5} the list starts as {2}, becomes {2, 3}, then {4, 2, 3}, then {4, 2,
    // 3, 5}, and the packets follow that order.
    EXPECT_EQ(g_manager.arrived, Groups({groups[2], groups[0], groups[1], groups[3]}));
    // The hooks are called once per apply with the dialog's own id, not once for each group sent.
    EXPECT_EQ(channel->changes, Texts({Before(groups[0]), After(groups[0])}));
    EXPECT_TRUE(g_manager.boxes.empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(form->GetActiveDialog(), nullptr);
}

TEST_F(SettingDialogTest, ARefusedGroupEndsTheApplyAndTheDialogStaysOpen)
{
    dialog->AddChangedGroup(groups[1], false);
    dialog->AddChangedGroup(groups[2], false);
    // The list is {2, 3, 4}: 2 is taken, 3 is refused and 4 is not tried. What was already sent is
    // not taken back.
    g_manager.refused = {groups[1]};
    dialog->CmdOK()->click();

    EXPECT_EQ(g_manager.arrived, Groups({groups[0]}));
    EXPECT_EQ(g_manager.boxes, Texts({"Error on setting data"}));
    // The after hook marks a completed apply, so a refusal leaves the before call without its
    // partner.
    EXPECT_EQ(channel->changes, Texts({Before(groups[0])}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(form->GetActiveDialog(), dialog);
    // A failed apply also cuts the list back to the dialog's own group; the extra groups must be
    // added again to be sent.
    EXPECT_EQ(dialog->ChangedGroups(), Groups({groups[0]}));

    // The next apply sends the dialog's own group only.
    g_manager.refused.clear();
    g_manager.arrived.clear();
    dialog->CmdApply()->click();
    EXPECT_EQ(g_manager.arrived, Groups({groups[0]}));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SettingDialogTest, AStoreThatFailsSendsNothingAndCallsNoHook)
{
    const struct {
        const char *name;
        std::function<bool()> store;
        const char *box;
    } cases[] = {
        {"false", [] { return false; }, "Error on setting data"},
        {"parameter error", []() -> bool { throw EParamRangeError("Out of range"); }, "Out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one dialog, so the boxes are cleared for each. The packets and hook
        // calls are left alone because they must stay empty throughout.
        g_manager.boxes.clear();
        dialog->store = c.store;
        // Added again for each case, since the failed apply before it reset the list. This also
        // shows the reset happening when the store step fails before anything is sent.
        dialog->AddChangedGroup(groups[1], false);
        dialog->CmdOK()->click();
        EXPECT_TRUE(g_manager.arrived.empty());
        EXPECT_TRUE(channel->changes.empty());
        // A plain false gives the general message, while a parameter error shows its own text.
        EXPECT_EQ(g_manager.boxes, Texts({c.box}));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->ChangedGroups(), Groups({groups[0]}));
    }
}

TEST_F(SettingDialogTest, EscapeCancelsWithoutSendingAndEnterPressesTheFocusedButton)
{
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Delivered straight to the dialog and handled before the call returns, so neither focus nor
    // an active window is needed.
    QApplication::sendEvent(dialog, &esc);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(form->GetActiveDialog(), nullptr);
    EXPECT_TRUE(g_manager.arrived.empty());
    EXPECT_TRUE(channel->changes.empty());

    // Opens a new dialog through the button's function, which also updates the dialog pointer used
    // from here on.
    form->SettingButtonClick(0);
    ASSERT_TRUE(dialog->isVisible());
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    dialog->CmdOK()->setFocus();
    // The keypad's Enter is a different key code from the Return key used in the setting button
    // test.
    QTest::keyClick(dialog->CmdOK(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(g_manager.arrived, Groups({groups[0]}));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SettingDialogTest, EnabledFollowsLockedAndBusy)
{
    const struct {
        bool locked, busy, enabled;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.locked) + std::to_string(c.busy));
        dialog->SetLocked(c.locked);
        dialog->SetBusy(c.busy);
        // Enabled only while neither flag is set, so clearing one must not enable a dialog that
        // the other still holds.
        EXPECT_EQ(dialog->isEnabled(), c.enabled);
        // The window follows its dialog.
        EXPECT_EQ(form->Widget()->isEnabled(), c.enabled);
    }
}

TEST_F(SettingDialogTest, AModalChildMakesItsParentBusyAndASecondIsRefused)
{
    TestDialog child(dialog);
    TestDialog second(dialog);
    // The start values are the opposite of what is expected, so the checks pass only if the
    // timer's function really ran.
    bool parentBusy = false, parentEnabled = true;
    int secondResult = -1;
    // Queued before ShowModal because that call blocks; the function then runs inside the child's
    // own event loop.
    QTimer::singleShot(0, &child, [&] {
        parentBusy = dialog->Busy();
        parentEnabled = dialog->isEnabled();
        // Returns at once with kModalCancel because the parent is already busy with the first
        // child, and the second dialog is never shown.
        secondResult = second.ShowModal();
        // Applying a child sends nothing: its owner is no window.
        EXPECT_TRUE(child.ApplySettings());
        // Ends the child's event loop, letting the ShowModal call below return kModalOk.
        child.CmdOK()->click();
    });
    EXPECT_EQ(child.ShowModal(), kModalOk);
    EXPECT_TRUE(parentBusy);
    EXPECT_FALSE(parentEnabled);
    EXPECT_EQ(secondResult, kModalCancel);
    EXPECT_FALSE(second.isVisible());
    EXPECT_FALSE(dialog->Busy());
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_TRUE(g_manager.arrived.empty());
    EXPECT_TRUE(channel->changes.empty());
}

TEST_F(SettingDialogTest, APopupEditorOfAControlMakesTheDialogBusy)
{
    auto *edit = new QWidget(dialog);
    // Given only the control, this marks the dialog around it busy. A true result must be paired
    // with EndPopupEdit, or the dialog stays disabled.
    ASSERT_TRUE(ui::BeginPopupEdit(edit));
    EXPECT_TRUE(dialog->Busy());
    EXPECT_FALSE(dialog->isEnabled());
    // One popup at a time: a second begin is refused while the first is open, and so is the modal
    // child below.
    EXPECT_FALSE(ui::BeginPopupEdit(edit));
    TestDialog child(dialog);
    EXPECT_EQ(child.ShowModal(), kModalCancel);
    ui::EndPopupEdit(edit);
    EXPECT_FALSE(dialog->Busy());
    EXPECT_TRUE(dialog->isEnabled());
}

TEST_F(SettingDialogTest, PanelLockClosesWhatTheDialogOpened)
{
    TestDialog child(dialog);
    TestDialog grandchild(&child);
    int grandResult = -1;
    // The timers nest like the dialogs: the outer one opens the grandchild from the child's event
    // loop, and the inner one fires in the grandchild's loop, when both are open.
    QTimer::singleShot(0, &child, [&] {
        QTimer::singleShot(0, &grandchild, [&] {
            // The window's panel lock.
            dialog->SetLocked(true);
            dialog->ClosePopup();
        });
        grandResult = grandchild.ShowModal();
    });
    // One ClosePopup on the outermost dialog unwinds the whole chain. The grandchild's ShowModal
    // returns first and sets grandResult, then the child's returns here, both as cancelled.
    EXPECT_EQ(child.ShowModal(), kModalCancel);
    EXPECT_EQ(grandResult, kModalCancel);
    EXPECT_FALSE(dialog->Busy());
    EXPECT_FALSE(dialog->isEnabled()); // still locked
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SettingDialogTest, PanelLockCancelsAnOpenPopupOnOneTickAndLocksOnTheNext)
{
    // The dialog's own group parameter, edited through the cursor keypad.
    TParameter *param = channel->Parameters().FindFromID(static_cast<std::uint16_t>(0x7000 + groups[0]));
    ASSERT_NE(param, nullptr);
    auto *edit = new QLineEdit(dialog);
    // The link ties the edit control to the parameter, so the mouse click further down opens the
    // cursor keypad for it.
    dialog->ParamLinks().AddLink(*param, *edit);
    dialog->ParamLinks().ShowValues();
    edit->show();

    // The keypad: a modal window of the dialog's owner window, open until
    // something closes it (or the test gives up).
    bool busyWhileOpen = false, lockedWhenClosed = true, gaveUp = false;
    int keypadResult = -1;
    g_manager.keypad = [&] {
        QDialog keypad(form->Widget()->window());
        // Keeps the test from hanging if nothing closes the keypad. With the keypad as context
        // object, the timer is dropped when the keypad is destroyed.
        QTimer::singleShot(3000, &keypad, [&] {
            gaveUp = true;
            keypad.reject();
        });
        busyWhileOpen = dialog->Busy();
        // Set before exec, so that a system tick served by the keypad's event loop finds the panel
        // locked.
        g_manager.panelLock = 1; // the panel is locked while the keypad is open
        keypadResult = keypad.exec();
        // Read as soon as exec returns, before another tick can run, to show that the closing tick
        // cancelled the popup without locking yet.
        lockedWhenClosed = channel->Locked() || dialog->Locked();
    };
    // Does not return until the keypad script has finished, so all its results can be checked
    // straight afterwards.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));

    EXPECT_EQ(g_manager.keypadCalls, 1);
    EXPECT_TRUE(busyWhileOpen);
    EXPECT_FALSE(gaveUp) << "the system tick did not close the keypad";
    EXPECT_EQ(keypadResult, QDialog::Rejected);
    EXPECT_FALSE(lockedWhenClosed) << "the lock is taken on a later tick";
    EXPECT_FALSE(dialog->Busy());

    // The next tick locks the window and the dialog, which stays open.
    ui_test::ServeEventsUntil([&] { return channel->Locked(); }, 3000);
    EXPECT_TRUE(channel->Locked());
    EXPECT_TRUE(dialog->Locked());
    EXPECT_FALSE(dialog->isEnabled());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(form->GetActiveDialog(), dialog);
    EXPECT_TRUE(g_manager.arrived.empty());
}

// --- The scrolling dialog ------------------------------------------------------------------

TEST_F(SettingDialogTest, ScrollDialogShowsTheBarOnlyForTallContent)
{
    TForm_ScrollBase d(static_cast<QWidget *>(nullptr));
    EXPECT_FALSE(d.CmdApply()->isVisible());
    // Cancel sits at top 64 here, the place Apply has in the plain setting dialog.
    EXPECT_EQ(d.CmdCancel()->geometry(), QRect(610, 64, 91, 35));
    const int client = d.PaneScroll()->height();
    ASSERT_EQ(client, 211);

    // Content that fits: no bar, placed at the top even when scrolled before.
    d.PaneInner()->setGeometry(0, -50, 500, 150);
    d.show();
    EXPECT_FALSE(d.SbVert()->isVisible());
    // Showing the dialog updates the scroll range by itself, which moves the pane from -50 back to
    // 0.
    EXPECT_EQ(d.PaneInner()->y(), 0);

    // Taller content: the bar, and controls scrolled into view.
    d.PaneInner()->resize(500, 600);
    auto *bottom = new QWidget(d.PaneInner());
    bottom->setGeometry(10, 560, 100, 30);
    auto *top = new QWidget(d.PaneInner());
    top->setGeometry(10, 20, 100, 30);
    // Called by hand because the content was resized after the dialog was shown.
    d.UpdateScrollRange();
    EXPECT_TRUE(d.SbVert()->isVisible());
    // The maximum is the full content height, not the height less the visible part. The page step
    // is 211 - 40 = 171, so a page keeps 40 pixels of the previous view.
    EXPECT_EQ(d.SbVert()->maximum(), 600);
    EXPECT_EQ(d.SbVert()->pageStep(), client - 40);

    d.EnsureVisible(bottom);
    // The control ends at 590; with a margin of 8 its lower edge must be at 598, so the pane moves
    // up by 598 - 211 = 387. The bar takes the same value, keeping pane and bar in step.
    EXPECT_EQ(d.PaneInner()->y(), -(560 + 30 + 8 - client));
    EXPECT_EQ(d.SbVert()->value(), 560 + 30 + 8 - client);
    d.EnsureVisible(top);
    // Scrolling up aligns the control's upper edge instead: 20 less the margin of 8 leaves an
    // offset of 12.
    EXPECT_EQ(d.PaneInner()->y(), -(20 - 8));
    // The link works the other way as well: moving the bar moves the pane.
    d.SbVert()->setValue(100);
    EXPECT_EQ(d.PaneInner()->y(), -100);

    // Content shrunk while scrolled: back to the top.
    d.PaneInner()->resize(500, 100);
    // A height of 100 fits into 211, so the offset of 100 left from the step before must be
    // cleared in both the pane and the hidden bar.
    d.UpdateScrollRange();
    EXPECT_FALSE(d.SbVert()->isVisible());
    EXPECT_EQ(d.PaneInner()->y(), 0);
    EXPECT_EQ(d.SbVert()->value(), 0);
}

} // namespace
