// Dialogs of the control library: focus order, close box, painting,
// groups, input-mode notices, focus frames and the panel-button bitmaps.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvButtons.h"
#include "CQvCtCtrlBase.h"
#include "CQvDialog.h"
#include "CQvEditControls.h"
#include "CQvIPAddressEditBox.h"
#include "CQvTabCtrl.h"
#include "ControlsTestSupport.h"
#include "port/bitmap.h"
#include "port/message.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The input mode is shared by all controls and outlives a single dialog, so it is put back to
// navigate on both sides of each test. Otherwise a test that ends while editing would change how
// the next one's keys are read.
class ControlDialogs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EnsureApplication();
        ResetInputMode();
        // The panel buttons draw from the common bitmaps, which the manager's
        // create step makes.
        QvAmHarrowin().CommonControl.OnCreate(0);
    }
    void TearDown() override { ResetInputMode(); }
};

// The parent owns the field. The object name matters, since Names and FocusName identify widgets
// by it when orders are compared.
QLineEdit *Edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

std::vector<std::string> Names(const std::vector<QWidget *> &widgets)
{
    std::vector<std::string> names;
    for (QWidget *w : widgets)
        names.push_back(w->objectName().toStdString());
    return names;
}

std::string FocusName()
{
    // The marker text tells a lost focus apart from a focused widget that has no name.
    QWidget *f = QApplication::focusWidget();
    return f ? f->objectName().toStdString() : std::string("(none)");
}

// A dialog whose focus list holds a hidden and a disabled control, the same
// control twice, an embedded dialog walked in place, an embedded focus
// container (skipped) and a tab control whose current page is walked after it.
struct FocusFixture {
    RecordingDialog dialog;
    CQvDialog *inner = nullptr;
    CQvDialog *container = nullptr;
    CQvTabCtrl *tabs = nullptr;
    CQvDialog *page1 = nullptr;
    CQvDialog *page2 = nullptr;

    FocusFixture()
    {
        dialog.resize(400, 300);
        QLineEdit *a = Edit(&dialog, "a");
        QLineEdit *hidden = Edit(&dialog, "hidden");
        hidden->hide();
        QLineEdit *disabled = Edit(&dialog, "disabled");
        disabled->setEnabled(false);
        inner = new CQvDialog(1, &dialog);
        // Qt::Widget makes the dialog a plain child laid out within its parent instead of a window
        // of its own. The container and both pages need the same.
        inner->setWindowFlags(Qt::Widget);
        QLineEdit *d = Edit(inner, "d");
        QLineEdit *e = Edit(inner, "e");
        inner->FocusList = {d, e};
        container = new CQvDialog(2, &dialog);
        container->setWindowFlags(Qt::Widget);
        // This flag alone separates the container from inner: with it the dialog answers as a
        // focus container of its own, so the outer walk must pass over it and its field "skipped"
        // must not turn up.
        container->UseFocusList = 1;
        container->FocusList = {Edit(container, "skipped")};
        tabs = new CQvTabCtrl(&dialog);
        tabs->setObjectName("tabs");
        page1 = new CQvDialog(3, &dialog);
        page1->setWindowFlags(Qt::Widget);
        page1->FocusList = {Edit(page1, "g")};
        page2 = new CQvDialog(4, &dialog);
        page2->setWindowFlags(Qt::Widget);
        page2->FocusList = {Edit(page2, "h")};
        // The first page added belongs to the current tab and the second starts hidden, so "g" is
        // in the walk and "h" is not until the tab changes.
        tabs->AddPage("one", page1);
        tabs->AddPage("two", page2);
        QLineEdit *last = Edit(&dialog, "last");
        QWidget *noTabStop = Edit(&dialog, "notab");
        noTabStop->setFocusPolicy(Qt::ClickFocus);
        // The list mixes entries that count with ones that must drop out: "a" comes a second time,
        // "notab" takes focus by click only, and the last entry is null.
        dialog.FocusList = {a, hidden, disabled, inner, a, container, tabs, noTabStop, last, nullptr};
        int y = 0;
        const std::vector<QWidget *> placed{a, inner, container, tabs, page1, page2, last, noTabStop};
        for (QWidget *w : placed) {
            // Rows are 30 high and 32 apart, so the eight widgets do not overlap and the last ends
            // at 7 * 32 + 30 = 254, inside the dialog's height of 300.
            w->setGeometry(0, y, 200, 30);
            y += 32;
        }
        d->setGeometry(0, 0, 90, 25);
        e->setGeometry(100, 0, 90, 25);
    }
};

TEST_F(ControlDialogs, TabWalksTheFocusOrderSkippingHiddenDisabledAndContainers)
{
    FocusFixture f;
    ASSERT_TRUE(ShowActive(&f.dialog));
    // Traced through the list: "a" counts once, inner gives "d" and "e" in its place, the
    // container gives nothing, "tabs" is followed by its current page's "g", and "last" closes the
    // walk.
    EXPECT_EQ(Names(f.dialog.CollectFocusOrder()),
              (std::vector<std::string>{"a", "d", "e", "tabs", "g", "last"}));

    // The order is the same asked from inside the embedded dialog: its
    // container is the dialog that answers as one.
    EXPECT_EQ(Names(f.inner->CollectFocusOrder()), Names(f.dialog.CollectFocusOrder()));

    f.dialog.findChild<QLineEdit *>("a")->setFocus();
    Pump();
    std::vector<std::string> forward;
    // Six presses for six eligible widgets, starting from "a", so the sixth one shows the wrap
    // back to the start.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward.push_back(FocusName());
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"d", "e", "tabs", "g", "last", "a"}));

    // Shift+Tab on the first control wraps to the last.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusName(), "last");

    // The other tab's page takes the first page's place.
    f.tabs->setCurrentIndex(1);
    Pump();
    // Only the page entry differs: "h" stands where "g" stood, which shows that the order is
    // worked out on each call and not kept from before.
    EXPECT_EQ(Names(f.dialog.CollectFocusOrder()),
              (std::vector<std::string>{"a", "d", "e", "tabs", "h", "last"}));
}

TEST_F(ControlDialogs, TabWithNothingEligibleMovesNothing)
{
    RecordingDialog dialog;
    QLineEdit *focused = Edit(&dialog, "outside");
    QLineEdit *hidden = Edit(&dialog, "hidden");
    QLineEdit *disabled = Edit(&dialog, "disabled");
    hidden->hide();
    disabled->setEnabled(false);
    dialog.FocusList = {hidden, disabled};
    ASSERT_TRUE(ShowActive(&dialog));
    focused->setFocus();
    Pump();
    // The event is built and sent by hand because its accept flag has to be read afterwards. Tab
    // must count as consumed even though no widget in the list can take the focus.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(focused, &tab);
    EXPECT_TRUE(tab.isAccepted());
    EXPECT_EQ(FocusName(), "outside");
}

TEST_F(ControlDialogs, AFocusedAddressFieldCountsAsTheBox)
{
    RecordingDialog dialog;
    QLineEdit *first = Edit(&dialog, "first");
    auto *ip = new CQvIPAddressEditBox(&dialog);
    ip->setObjectName("ip");
    ip->setGeometry(0, 40, 200, 30);
    QLineEdit *after = Edit(&dialog, "after");
    after->setGeometry(0, 80, 200, 30);
    dialog.FocusList = {first, ip, after};
    ASSERT_TRUE(ShowActive(&dialog));
    // The focus sits on a field inside the box, while the list names only the box. MoveFocus has
    // to trace the field back to its box to find the place to go on from.
    ip->Field(2)->setFocus();
    Pump();
    dialog.MoveFocus(false);
    EXPECT_EQ(FocusName(), "after");
    ip->Field(3)->setFocus();
    Pump();
    // The argument true moves backwards, here from the last field straight to "first" and not to
    // another field of the same box.
    dialog.MoveFocus(true);
    EXPECT_EQ(FocusName(), "first");
}

TEST_F(ControlDialogs, CloseBoxPressMoveOutReleaseDoesNotClose)
{
    RecordingDialog dialog;
    dialog.SetFrameStyle(QVGD_TITLE | QVGD_CLOSE_BOX);
    ASSERT_TRUE(ShowActive(&dialog));
    const QPoint inBox = dialog.CloseBoxRect().center();
    const QPoint outside(10, 100);

    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, inBox);
    EXPECT_EQ(dialog.ClosePressed, 1);
    QTest::mouseMove(&dialog, outside);
    // This move says outright that the left button is still held while no button changes, which is
    // the state of a drag out of the pressed box.
    QMouseEvent move(QEvent::MouseMove, QPointF(outside), dialog.mapToGlobal(QPointF(outside)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    EXPECT_EQ(dialog.ClosePressed, 0);
    EXPECT_EQ(dialog.CloseHot, 0);
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, outside);
    Pump();
    EXPECT_TRUE(dialog.isVisible());
    // Checked after the pump, since the close command is posted and would not have arrived before
    // it.
    EXPECT_TRUE(dialog.Taken(port::WM_SYSCOMMAND).empty());

    // Pressed and released inside, the box posts the close command.
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, inBox);
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, inBox);
    Pump();
    // Exactly one command is expected although the box was pressed twice in this test, as the
    // first press ended outside.
    ASSERT_EQ(dialog.Taken(port::WM_SYSCOMMAND).size(), 1u);
    EXPECT_EQ(dialog.Taken(port::WM_SYSCOMMAND)[0].wParam, 0xF060u);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ControlDialogs, OnlyATopLevelDialogHasADragArea)
{
    // Both dialogs have the same size and frame style, so any difference in the hits comes from
    // one being a window and the other a child.
    CQvGradationDialog top(1, nullptr);
    top.resize(200, 100);
    top.SetFrameStyle(QVGD_TITLE | QVGD_CLOSE_BOX);
    QWidget host;
    auto *child = new CQvGradationDialog(2, &host);
    child->setWindowFlags(Qt::Widget);
    child->resize(200, 100);
    child->SetFrameStyle(QVGD_TITLE | QVGD_CLOSE_BOX);
    struct Case {
        CQvGradationDialog *dialog;
        QPoint at;
        CQvGradationDialog::Hit hit;
    } cases[] = {
        {&top, {10, 10}, CQvGradationDialog::Hit::Caption},
        {&top, {190, 10}, CQvGradationDialog::Hit::CloseBox},
        {&top, {10, 30}, CQvGradationDialog::Hit::Client},
        {child, {10, 10}, CQvGradationDialog::Hit::Client},
        {child, {190, 10}, CQvGradationDialog::Hit::CloseBox},
    };
    // With a width of 200, x = 190 lies in the close box at the right end of the title, and y = 30
    // lies below the title. The child loses its caption, which would drag it, but keeps its close
    // box.
    for (const Case &c : cases)
        EXPECT_EQ(c.dialog->HitTest(c.at), c.hit) << c.at.x() << "," << c.at.y();
    // Without the close-box style the same point belongs to the caption.
    top.SetFrameStyle(QVGD_TITLE);
    EXPECT_EQ(top.HitTest({190, 10}), CQvGradationDialog::Hit::Caption);
}

TEST_F(ControlDialogs, PaintsSolidBackgroundBorderAndTitleStrip)
{
    CQvGradationDialog dialog(1, nullptr);
    dialog.resize(120, 80);
    dialog.BackColor1 = 0x00112233; // RGB(0x33,0x22,0x11)
    // White differs clearly from the first colour, so the corner pixel checked below would show it
    // if the background ran from one colour to the other.
    dialog.BackColor2 = 0x00FFFFFF;
    ASSERT_TRUE(ShowActive(&dialog));
    QImage plain = Grab(&dialog);
    EXPECT_EQ(plain.pixel(60, 40), qRgb(0x33, 0x22, 0x11));
    EXPECT_EQ(plain.pixel(119, 79), qRgb(0x33, 0x22, 0x11));

    dialog.BorderWidth = 3;
    dialog.BorderColor = 0x000000FF; // red
    dialog.SetFrameStyle(QVGD_BORDER | QVGD_TITLE);
    QImage framed = Grab(&dialog);
    // A border of 3 in a width of 120 covers columns 0 to 2 and 117 to 119, so column 3 already
    // shows the background.
    EXPECT_EQ(framed.pixel(0, 40), qRgb(255, 0, 0));
    EXPECT_EQ(framed.pixel(2, 40), qRgb(255, 0, 0));
    EXPECT_EQ(framed.pixel(117, 40), qRgb(255, 0, 0));
    EXPECT_EQ(framed.pixel(3, 40), qRgb(0x33, 0x22, 0x11));
    // The strip runs from the active pair's first colour (black) to its
    // second (210,210,210), over the border.
    EXPECT_LE(qRed(framed.pixel(0, 12)), 2);
    // The bounds leave a few steps of room, because the pixels at the ends of a gradient need not
    // hit the end colours exactly.
    EXPECT_GE(qRed(framed.pixel(119, 12)), 205);
    // Row 22 is below the strip and row 12 is inside it, so the strip must end between the two.
    EXPECT_EQ(framed.pixel(60, 22), qRgb(0x33, 0x22, 0x11));
}

TEST_F(ControlDialogs, ModalDialogIsRegisteredWhileItRuns)
{
    RecordingDialog dialog;
    bool sawModal = false;
    HWND seen = nullptr;
    // DoModal blocks, so the state while it runs can be seen only from a timer served by its own
    // event loop. The accept call is also what lets DoModal return.
    QTimer::singleShot(50, &dialog, [&] {
        sawModal = dialog.IsModalRunning();
        seen = dialog.RegisteredModalWindow();
        dialog.accept();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(sawModal);
    EXPECT_EQ(seen, dialog.WindowHandle());
    EXPECT_FALSE(dialog.IsModalRunning());
    EXPECT_EQ(dialog.RegisteredModalWindow(), nullptr);
}

TEST_F(ControlDialogs, CloseRequestEndsAModalDialog)
{
    RecordingDialog dialog;
    QTimer::singleShot(50, &dialog, [&] { port::PostMessage(dialog.WindowHandle(), port::WM_CLOSE, 0, 0); });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    // The request ends the modal loop but leaves the window in place, so the handle is still valid
    // and the dialog object remains usable.
    EXPECT_TRUE(port::IsWindow(dialog.WindowHandle()));
}

TEST_F(ControlDialogs, DialogAnswersTheLibraryMessages)
{
    RecordingDialog dialog;
    HWND h = dialog.WindowHandle();
    EXPECT_EQ(port::SendMessage(h, QVCT_WM_DIALOG_QUERY, 1, 0), 1);
    // The reply to query 1 follows UseFocusList at the time of asking: 1 before this line and 0
    // after it.
    dialog.UseFocusList = 0;
    EXPECT_EQ(port::SendMessage(h, QVCT_WM_DIALOG_QUERY, 1, 0), 0);
    EXPECT_EQ(port::SendMessage(h, QVCT_WM_DIALOG_QUERY, 2, 7), 0);
    // An answer of 0 means that nobody took the notice, which a control's NotifyDisabled passes on
    // as false.
    EXPECT_EQ(port::SendMessage(h, QVCT_WM_DISABLED, 0, 1), 0);
    EXPECT_EQ(port::SendMessage(h, port::WM_HELP, 0, 0), 1);
    // The old mode travels in wParam and the new one in lParam, and the dialog hands them on in
    // that order.
    port::SendMessage(h, QVCT_WM_INPUTMODE_CHANGED, 1, 3);
    EXPECT_EQ(dialog.modeNotifies, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}}));
}

// --- Groups ------------------------------------------------------------------

struct Member : CQvCtCtrlBase {
    Member() : CQvCtCtrlBase(&window) {}
    QWidget window;
};

std::vector<CQvCtCtrlBase *> List(const CQvCtCtrlGroup &g)
{
    // Copies the members in order with repeats kept, so a comparison checks the sequence and the
    // duplicates together.
    return {g.Members().begin(), g.Members().end()};
}

TEST_F(ControlDialogs, GroupAddRemoveAndSetGroup)
{
    Member a, b, stranger;
    CQvCtCtrlGroup group;
    a.SetGroup(&group);
    b.SetGroup(&group);
    // Setting the present group again moves the control to the end.
    a.SetGroup(&group);
    EXPECT_EQ(List(group), (std::vector<CQvCtCtrlBase *>{&b, &a}));
    EXPECT_EQ(group.GetCount(), 2);

    // Removing a control that was never added must leave both the list and the count alone.
    group.Remove(&stranger);
    EXPECT_EQ(List(group), (std::vector<CQvCtCtrlBase *>{&b, &a}));
    EXPECT_EQ(group.GetCount(), 2);

    group.SetLocked(true);
    // While the group is locked, Remove has no effect. The count stays at 2 and "a" is still there
    // for the steps that follow.
    group.Remove(&a);
    EXPECT_EQ(group.GetCount(), 2);
    group.SetLocked(false);

    // Added twice, listed twice; one Remove takes both links.
    group.Add(&b);
    EXPECT_EQ(List(group), (std::vector<CQvCtCtrlBase *>{&b, &a, &b}));
    EXPECT_EQ(group.GetCount(), 3);
    // The count falls from 3 to 1 here, because both entries of "b" go at once.
    group.Remove(&b);
    EXPECT_EQ(List(group), (std::vector<CQvCtCtrlBase *>{&a}));
    EXPECT_EQ(group.GetCount(), 1);
}

TEST_F(ControlDialogs, DestroyedGroupDetachesItsMembersAndMembersLeaveOnDestruction)
{
    Member a;
    auto group = std::make_unique<CQvCtCtrlGroup>();
    {
        // The inner scope ends while the group still exists. If the member did not leave on
        // destruction, the group would go on listing a dead control.
        Member shortLived;
        shortLived.SetGroup(group.get());
        a.SetGroup(group.get());
        EXPECT_EQ(group->GetCount(), 2);
    }
    EXPECT_EQ(List(*group), (std::vector<CQvCtCtrlBase *>{&a}));
    // The opposite order: the group goes first, and the member that remains must end up with a
    // null group and not with a stale pointer.
    group.reset();
    EXPECT_EQ(a.GetGroup(), nullptr);
}

TEST_F(ControlDialogs, UnboundControlReportsFailureAndWritesThroughItsGroup)
{
    Member m;
    QVPARAMINFO info{};
    uint8_t byte = 1;
    // Nothing is bound yet, so reading the information, reading the value and writing must each
    // report failure.
    EXPECT_FALSE(m.ReadItemInfo(info));
    EXPECT_FALSE(m.ReadItemValue(&byte, 1));
    EXPECT_FALSE(m.WriteItemValue(&byte, 1));

    FakeSource source;
    // An item of one byte matches the one-byte write below. The channel can be null because
    // FakeSource looks at the id alone.
    source.Add(5, 2, 1);
    m.BindItem(&source, nullptr, 5, 0);
    CQvCtCtrlGroup group;
    m.SetGroup(&group);
    EXPECT_TRUE(m.WriteItemValue(&byte, 1));
    // The source logs each write it accepts, so one entry means that going through the group did
    // not write the value twice.
    ASSERT_EQ(source.writes.size(), 1u);
    EXPECT_EQ(source.writes[0].second, std::vector<uint8_t>{1});
    // FakeSource answers an unknown id with QVPARAM_NO_ENTRY, and the control must turn that into
    // false.
    m.BindItem(&source, nullptr, 99, 0); // no such item: the write fails
    EXPECT_FALSE(m.WriteItemValue(&byte, 1));
}

// --- Input mode and focus frames ----------------------------------------------

TEST_F(ControlDialogs, EveryModeChangePostsOldAndNewModeToTheParent)
{
    RecordingDialog dialog;
    auto *edit = new CQvStringEditBox(1, &dialog);
    auto *list = new CQvListBox(1, &dialog);
    list->addItems({"x", "y"});
    auto *tree = new CQvTreeView(&dialog);
    new QTreeWidgetItem(tree, QStringList{"root"});
    auto *combo = new CQvComboBox(1, &dialog);
    combo->addItems({"p", "q"});
    auto *radio = new CQvRadioButton(1, &dialog);
    auto *tabs = new CQvTabCtrl(&dialog);
    tabs->AddPage("one", nullptr);
    auto *ip = new CQvIPAddressEditBox(&dialog);
    ASSERT_TRUE(ShowActive(&dialog));

    using Modes = std::vector<std::pair<int32_t, int32_t>>;
    // The expected pairs are old and new mode. One Enter takes the combo box through two changes,
    // from 1 to 3 and then from 3 to 2, while the others make a single change.
    struct Case {
        const char *name;
        QWidget *control;
        Modes onEnter;
    } cases[] = {
        {"edit", edit, {{1, 2}}},   {"list", list, {{1, 3}}},
        {"tree", tree, {{1, 3}}},   {"combo", combo, {{1, 3}, {3, 2}}},
        {"radio", radio, {{1, 3}}}, {"tabs", tabs, {{1, 3}}},
        {"ip", ip, {{1, 2}}},
    };
    for (const Case &c : cases) {
        c.control->setFocus();
        Pump();
        // Moving the focus can itself end a mode and post a notice. The pump above delivers such
        // notices and the clear below drops them, so only those caused by Enter are counted.
        ResetInputMode();
        dialog.modeNotifies.clear();
        // The address box gets its keys through its fields, so the key goes to the first field and
        // not to the box.
        QTest::keyClick(ip == c.control ? ip->Field(0) : c.control, Qt::Key_Return);
        Pump();
        EXPECT_EQ(dialog.modeNotifies, c.onEnter) << c.name;
        // Escape returns to navigate and says so once.
        dialog.modeNotifies.clear();
        QTest::keyClick(ip == c.control ? ip->Field(0) : c.control, Qt::Key_Escape);
        Pump();
        // Escape starts from the mode that Enter ended in: for the combo box that is 2, so the one
        // expected notice is 2 to 1.
        EXPECT_EQ(dialog.modeNotifies, (Modes{{c.onEnter.back().second, 1}})) << c.name;
        EXPECT_EQ(QvCtInputMode(), QVCT_MODE_NAVIGATE) << c.name;
    }
    // A change to the present mode posts nothing.
    dialog.modeNotifies.clear();
    // The last Escape has already left the mode at navigate, so this asks for the mode that is in
    // force.
    edit->ChangeInputMode(QVCT_MODE_NAVIGATE);
    Pump();
    EXPECT_TRUE(dialog.modeNotifies.empty());
}

TEST_F(ControlDialogs, FocusFrameIsFourGreenPixelsWhileEditing)
{
    RecordingDialog dialog;
    auto *edit = new CQvStringEditBox(1, &dialog);
    edit->setGeometry(10, 10, 120, 30);
    auto *list = new CQvListBox(1, &dialog);
    list->setGeometry(10, 50, 120, 80);
    list->addItems({"x", "y"});
    auto *other = new QPushButton(&dialog);
    other->setGeometry(10, 140, 60, 30);
    ASSERT_TRUE(ShowActive(&dialog));

    // Two kinds of control go through the same steps, as the frame must look alike on both.
    for (QWidget *control : {static_cast<QWidget *>(edit), static_cast<QWidget *>(list)}) {
        control->setFocus();
        Pump();
        QImage idle = Grab(control);
        EXPECT_FALSE(IsFocusGreen(idle.pixel(0, 0)));

        QTest::keyClick(control, Qt::Key_Return);
        Pump();
        QImage editing = Grab(control);
        const int w = editing.width();
        const int h = editing.height();
        // Checks the middle of all four sides. In a width of 120, columns 0 to 3 and 116 to 119
        // must be green, and the check after the loop shows that column 4 is not.
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(IsFocusGreen(editing.pixel(i, h / 2))) << i;
            EXPECT_TRUE(IsFocusGreen(editing.pixel(w - 1 - i, h / 2))) << i;
            EXPECT_TRUE(IsFocusGreen(editing.pixel(w / 2, i))) << i;
            EXPECT_TRUE(IsFocusGreen(editing.pixel(w / 2, h - 1 - i))) << i;
        }
        EXPECT_FALSE(IsFocusGreen(editing.pixel(4, h / 2)));

        // Editing, but the focus elsewhere: no frame.
        other->setFocus();
        Pump();
        // The mode is stored directly once the focus has gone, so the missing focus is the only
        // thing that can keep the frame away.
        QvCtStoreInputMode(QVCT_MODE_TEXT);
        EXPECT_FALSE(IsFocusGreen(Grab(control).pixel(0, 0)));
        ResetInputMode();
    }
}

TEST_F(ControlDialogs, TabAndAddressMarksFollowTheMode)
{
    RecordingDialog dialog;
    auto *tabs = new CQvTabCtrl(&dialog);
    tabs->AddPage("first", nullptr);
    tabs->AddPage("second", nullptr);
    tabs->setGeometry(10, 10, 200, 30);
    auto *ip = new CQvIPAddressEditBox(&dialog);
    ip->setGeometry(10, 60, 200, 30);
    ASSERT_TRUE(ShowActive(&dialog));

    tabs->setFocus();
    Pump();
    const QRect tab = tabs->tabRect(0);
    QImage navigate = Grab(tabs);
    // Grabbed pixels are opaque, so full alpha is set here to make the two values comparable.
    const QRgb buttonText = tabs->palette().color(QPalette::ButtonText).rgb() | 0xFF000000u;
    // In navigate mode the tab's outer ring is painted in the face colour and the ring inside it
    // in the text colour, so the mark is found one pixel in from the left edge.
    EXPECT_EQ(navigate.pixel(tab.left() + 1, tab.center().y()), buttonText);
    EXPECT_FALSE(IsFocusGreen(navigate.pixel(tab.left(), tab.center().y())));

    QTest::keyClick(tabs, Qt::Key_Return);
    QImage select = Grab(tabs);
    // Select mode paints two green rings from the edge inwards: columns 0 and 1 of the tab are
    // green and column 2 is not.
    EXPECT_TRUE(IsFocusGreen(select.pixel(tab.left(), tab.center().y())));
    EXPECT_TRUE(IsFocusGreen(select.pixel(tab.left() + 1, tab.center().y())));
    EXPECT_FALSE(IsFocusGreen(select.pixel(tab.left() + 2, tab.center().y())));

    ip->Field(0)->setFocus();
    Pump();
    EXPECT_EQ(QvCtInputMode(), QVCT_MODE_NAVIGATE); // leaving the tabs ended selection
    EXPECT_FALSE(IsFocusGreen(Grab(ip).pixel(0, 0)));
    QTest::keyClick(ip->Field(0), Qt::Key_Return);
    QImage entry = Grab(ip);
    // Row 15 is the middle of a box 30 high. The box has the same two-pixel frame as the tab, in
    // place of the four pixels of the edit and list controls.
    EXPECT_TRUE(IsFocusGreen(entry.pixel(0, 15)));
    EXPECT_TRUE(IsFocusGreen(entry.pixel(1, 15)));
    EXPECT_FALSE(IsFocusGreen(entry.pixel(2, 15)));
}

TEST_F(ControlDialogs, ControlDisabledWithoutAFocusWindowTellsItsParent)
{
    RecordingDialog dialog; // never shown: no window of the thread holds the focus
    // An earlier test may have left the focus on some widget, and the notice checked here depends
    // on there being none.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    std::vector<std::pair<const char *, CQvCtCtrlBase *>> controls = {
        {"edit", new CQvStringEditBox(1, &dialog)}, {"list", new CQvListBox(1, &dialog)},
        {"combo", new CQvComboBox(1, &dialog)},     {"button", new CQvButton(&dialog)},
        {"radio", new CQvRadioButton(1, &dialog)},  {"check", new CQvCheckBox(1, &dialog)},
        {"tabs", new CQvTabCtrl(&dialog)},          {"ip", new CQvIPAddressEditBox(&dialog)},
    };
    for (auto &[name, control] : controls) {
        // Clears the log for each control, so that the count of one below cannot include messages
        // from the round before.
        dialog.Forget();
        control->ControlWidget()->setEnabled(false);
        auto notes = dialog.Taken(QVCT_WM_DISABLED);
        // Exactly one message for each control, carrying its window handle in wParam, so the
        // parent can tell which control was disabled.
        ASSERT_EQ(notes.size(), 1u) << name;
        EXPECT_EQ(notes[0].wParam, reinterpret_cast<WPARAM>(control->GetControlWindow())) << name;
        EXPECT_EQ(notes[0].lParam, 1) << name;
        // The dialog answers 0, so the control learns nobody took it.
        EXPECT_FALSE(control->NotifyDisabled()) << name;
    }
    // The touch button answers for itself.
    CQvTouchButton touch(0, &dialog);
    dialog.Forget();
    // It returns true without the dialog seeing a message, unlike the controls above, which depend
    // on the parent's answer.
    EXPECT_TRUE(touch.NotifyDisabled());
    EXPECT_TRUE(dialog.Taken(QVCT_WM_DISABLED).empty());
}

// --- Panel buttons -------------------------------------------------------------

TEST_F(ControlDialogs, PanelBitmapsHaveThePartSizes)
{
    const int widths[3] = {2, 1, 7};
    for (uint32_t id = 256; id <= 267; ++id) {
        auto *bitmap = static_cast<HBITMAP>(AmIfGetCommonBitmapHandle(id));
        ASSERT_NE(bitmap, nullptr) << id;
        int w = 0;
        int h = 0;
        ASSERT_TRUE(port::bitmapSize(bitmap, &w, &h));
        // The twelve ids are four sets of three parts, and the remainder picks the width: 256
        // gives 2, 257 gives 1, 258 gives 7, and 259 starts again with 2.
        EXPECT_EQ(w, widths[(id - 256) % 3]) << id;
        EXPECT_EQ(h, 35) << id;
    }
    // The ids just outside both ends of the range must give null and not a neighbouring part.
    EXPECT_EQ(AmIfGetCommonBitmapHandle(255), nullptr);
    EXPECT_EQ(AmIfGetCommonBitmapHandle(268), nullptr);
}

TEST_F(ControlDialogs, DisabledPanelButtonDrawsGreyTextOnDisabledPartsWithoutFrame)
{
    RecordingDialog dialog;
    auto *button = new CQvPanelButton(1, &dialog);
    button->setText("MMMMMMMM");
    // The height equals that of the part bitmaps, 35, so row 17 is the middle of the button.
    button->setGeometry(10, 10, 120, 35);
    button->setEnabled(false);
    ASSERT_TRUE(ShowActive(&dialog));
    QImage image = Grab(button);
    // Disabled outline (163,163,163) on the left edge, no green anywhere.
    EXPECT_EQ(image.pixel(0, 17), qRgb(163, 163, 163));
    bool grey = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            EXPECT_FALSE(IsFocusGreen(image.pixel(x, y)));
            // One pixel of pure grey anywhere is enough, so the check does not depend on the font
            // or on where the text falls.
            grey = grey || image.pixel(x, y) == qRgb(128, 128, 128);
        }
    EXPECT_TRUE(grey);

    button->setEnabled(true);
    button->setFocus();
    Pump();
    QImage focused = Grab(button);
    // Enabled and focused, the same left edge turns from the disabled outline to green. Columns 0
    // and 3 are checked, so the frame reaches at least four pixels in.
    EXPECT_EQ(focused.pixel(0, 17), qRgb(0, 192, 0));
    EXPECT_EQ(focused.pixel(3, 17), qRgb(0, 192, 0));
}

} // namespace
