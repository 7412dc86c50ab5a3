// The child dialogs' shared event receiver (registration, ticks, control
// records to shown dialogs only), the show notice of nested dialogs and tab
// pages, and the module frame's black, unerased background.
#include "CQvAppModuleFrame.h"
#include "CQvChildDialog.h"
#include "CQvTabCtrl.h"

#include "port/message.h"
#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Shared by the two recorders below, which are plain function pointers and so have no object to
// keep a log in. SetUp empties it, so the counts in a test start from zero.
std::vector<std::string> g_entries;

// Takes the place of the real registration entry through SetReceiverEntries. It notes only whether
// the user pointer is null, and does not keep the callback: the tests call OnManagerEvent
// themselves.
int32_t RecordAdd(int (*)(void *, DWORD, void *), void *user)
{
    g_entries.push_back(user == nullptr ? "add NULL" : "add user");
    return 0;
}
int32_t RecordRemove(int (*)(void *, DWORD, void *), void *user)
{
    g_entries.push_back(user == nullptr ? "remove NULL" : "remove user");
    return 0;
}

// A control that writes down every operation the hub asks of it.
class RecordingControl : public IQvCtDialogControl
{
  public:
    // Joins the dialog's controls at once, so the dialog must not be null. The three identities
    // are what the control records are matched against.
    RecordingControl(CQvCtDialogBase *dialog, uint32_t a, uint32_t b, uint32_t c, QWidget *window = nullptr)
        : dialog_(dialog), first_(a), second_(b), third_(c), window_(window)
    {
        dialog_->AddControl(this);
    }
    ~RecordingControl() override
    {
        // Null once LeaveGroup has run. A control that outlives its dialog then does not call into
        // a destroyed object.
        if (dialog_ != nullptr)
            dialog_->RemoveControl(this);
    }
    void GetIdentities(uint32_t &a, uint32_t &b, uint32_t &c) const override
    {
        a = first_;
        b = second_;
        c = third_;
    }
    HWND GetControlWindow() const override { return window_ ? port::ui::WindowOf(window_) : nullptr; }
    void LeaveGroup() override
    {
        calls.push_back("leave");
        if (dialog_ != nullptr)
            dialog_->RemoveControl(this); // ignored while the dialog goes
        dialog_ = nullptr;
    }
    void OnDialogShown() override { calls.push_back("shown"); }
    void OnTick() override { calls.push_back("tick"); }
    void OnPhase(int32_t on, int32_t pair) override { Add("phase", on, pair); }
    void ReleaseFocus() override { calls.push_back("release focus"); }
    void ApplyValue(uint32_t s, uint32_t t, uint32_t v20, uint32_t v16) override
    {
        Add("value", s, t, v20, v16);
    }
    // Fixed values that no record in these tests carries in its pairs, so the log shows which half
    // of a pair came from the control itself. With only pair A in a record holding 24 and 28, the
    // entry reads "pairs 8 24 28 3 4". The read itself is not logged.
    void ReadPairs(uint32_t a[2], uint32_t b[2]) const override
    {
        a[0] = 1;
        a[1] = 2;
        b[0] = 3;
        b[1] = 4;
    }
    void ApplyPairs(uint32_t s, const uint32_t a[2], const uint32_t b[2]) override
    {
        Add("pairs", s, a[0], a[1], b[0], b[1]);
    }
    void ApplyBit3(uint32_t s, uint32_t v) override { Add("bit3", s, v); }
    void ApplyBit4(uint32_t s, uint32_t v) override { Add("bit4", s, v); }
    void AfterBit4Cleared(int32_t a, int32_t b) override { Add("bit4 cleared", a, b); }
    void ApplyBit5(uint32_t s, uint32_t v) override { Add("bit5", s, v); }
    void ApplyBit6(uint32_t s, uint32_t v) override { Add("bit6", s, v); }
    void ApplyBit7(uint32_t s, uint32_t v) override { Add("bit7", s, v); }
    void ApplyBit8(uint32_t s, uint32_t v) override { Add("bit8", s, v); }

    std::vector<std::string> calls;

  private:
    // Joins the name and the numbers with single spaces: Add("value", 8, 9, 20, 16) logs "value 8
    // 9 20 16".
    template <typename... V> void Add(const char *name, V... values)
    {
        std::string line = name;
        ((line += " " + std::to_string(values)), ...);
        calls.push_back(line);
    }
    CQvCtDialogBase *dialog_;
    uint32_t first_, second_, third_;
    QWidget *window_;
};

// A nested manager dialog that records the show notices it receives.
class NestedDialog : public CQvDialog
{
  public:
    // The plain widget flag makes this an embedded child instead of a window of its own, so
    // showing the parent shows it too unless it was hidden explicitly.
    explicit NestedDialog(QWidget *parent) : CQvDialog(300, parent) { setWindowFlags(Qt::Widget); }
    int notices = 0;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A wParam of 1 means being shown; notices of hiding carry 0 and are not counted. The
        // message still goes on to the base class.
        if (message == port::WM_SHOWWINDOW && wParam == 1)
            ++notices;
        return CQvDialog::WindowProc(message, wParam, lParam);
    }
};

class ChildDialogs : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // Static because QApplication keeps referring to argc and argv for as long as it lives.
        // The application is made once and is not deleted.
        static int argc = 1;
        static char name[] = "test_child_dialogs";
        static char *argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
        port::ui::InstallMessagePump();
    }
    // The recorders must be in place before a test builds its first child dialog, since that is
    // when the receiver is registered. The parent is shown so that a child's own show() makes it
    // visible at once.
    void SetUp() override
    {
        g_entries.clear();
        CQvCtDialogBase::SetReceiverEntries(&RecordAdd, &RecordRemove);
        parent.resize(400, 300);
        parent.show();
    }
    // Runs after the dialogs local to the test body are gone, so their removal still reaches
    // RecordRemove.
    void TearDown() override { CQvCtDialogBase::SetReceiverEntries(nullptr, nullptr); }

    QWidget parent;
};

TEST_F(ChildDialogs, TheSharedReceiverIsRegisteredOnceAndRemovedOnce)
{
    auto first = std::make_unique<CQvChildDialog>(176, &parent);
    auto second = std::make_unique<CQvChildDialog>(172, &parent);
    // One entry for two dialogs: the second finds the receiver registered. The null user pointer
    // fits a receiver that belongs to no single dialog.
    EXPECT_EQ(g_entries, std::vector<std::string>{"add NULL"});
    first.reset();
    EXPECT_EQ(g_entries, std::vector<std::string>{"add NULL"});
    EXPECT_TRUE(CQvCtDialogBase::ReceiverRegistered());
    second.reset();
    EXPECT_EQ(g_entries, (std::vector<std::string>{"add NULL", "remove NULL"}));
    EXPECT_FALSE(CQvCtDialogBase::ReceiverRegistered());
    // A new first child dialog registers it again.
    CQvChildDialog third(176, &parent);
    // The three entries are add, remove, add.
    EXPECT_EQ(g_entries.size(), 3u);
    EXPECT_EQ(g_entries.back(), "add NULL");
}

TEST_F(ChildDialogs, TicksReachTheControlsOfShownDialogsOnly)
{
    CQvChildDialog shown(176, &parent);
    // Has the same visible parent as the other dialog, so only its own hidden state can keep the
    // events from its control.
    CQvChildDialog hidden(172, &parent);
    shown.show();
    RecordingControl a(&shown, 1, 2, 3);
    RecordingControl b(&hidden, 1, 2, 3);
    a.calls.clear();
    // Kinds 2 to 5 are the four on/pair combinations: 2 and 4 switch on, 3 and 5 switch off, and 4
    // and 5 have pair set. Kinds 0 and 6 lie just outside the handled range and reach no control,
    // yet the receiver returns 1 for them as well.
    const struct {
        uint32_t kind;
        std::vector<std::string> expected;
    } cases[] = {
        {1, {"tick"}},
        {2, {"phase 1 0"}},
        {3, {"phase 0 0"}},
        {4, {"phase 1 1"}},
        {5, {"phase 0 1"}},
        {6, {}},
        {0, {}},
    };
    for (const auto &c : cases) {
        a.calls.clear();
        uint32_t kind = c.kind;
        EXPECT_EQ(CQvCtDialogBase::OnManagerEvent(nullptr, 10011, &kind), 1);
        EXPECT_EQ(a.calls, c.expected) << "kind " << c.kind;
    }
    EXPECT_TRUE(b.calls.empty());
    // No parameter, or another event: nothing.
    a.calls.clear();
    EXPECT_EQ(CQvCtDialogBase::OnManagerEvent(nullptr, 10011, nullptr), 1);
    uint32_t one = 1;
    EXPECT_EQ(CQvCtDialogBase::OnManagerEvent(nullptr, 10012, &one), 1);
    EXPECT_TRUE(a.calls.empty());
}

TEST_F(ChildDialogs, ControlRecordsApplyByIdentityAndFlag)
{
    CQvChildDialog dialog(176, &parent);
    dialog.show();
    RecordingControl target(&dialog, 7, 8, 9);
    // Differs from the target only in the second identity, 5 instead of 8, which is enough to keep
    // it out of all three records.
    RecordingControl other(&dialog, 7, 5, 9);
    QVCTCONTROLDATA records[3] = {};
    // Every flag, third identity matching.
    records[0] = {0x1FF, 7, 8, 9, 16, 20, {24, 28}, {32, 36}, 40, 44, 48, 52, 56, 60};
    // Bit 0 with a third identity that differs: the other flags still apply.
    records[1] = {0x003, 7, 8, 4, 16, 20, {24, 28}, {0, 0}, 0, 0, 0, 0, 0, 0};
    // Bit 4 with value 0: the control is also told it was cleared; only
    // pair B comes from the record.
    records[2] = {0x014, 7, 8, 9, 0, 0, {0, 0}, {32, 36}, 1, 0, 0, 0, 0, 0};
    QVCTCONTROLDATALIST list{3, records};
    target.calls.clear();
    EXPECT_EQ(CQvCtDialogBase::OnManagerEvent(nullptr, 10001, &list), 1);
    // Calls follow the record order, but within a record not the bit order: bit 6 comes right
    // after the value, ahead of the pairs. Bits 1 and 2 share one ApplyPairs call, in which a half
    // without its flag is filled from ReadPairs. The second record, 0x003, logs no value because
    // its third identity is 4, not 9. The third, 0x014, is bit 2 plus bit 4, so pair A stays at
    // the control's 1 and 2.
    EXPECT_EQ(target.calls,
              (std::vector<std::string>{"value 8 9 20 16", "bit6 8 52", "pairs 8 24 28 32 36", "bit3 8 40",
                                        "bit4 8 44", "bit5 8 48", "bit7 8 56", "bit8 8 60",
                                        // second record
                                        "pairs 8 24 28 3 4",
                                        // third record
                                        "pairs 8 1 2 32 36", "bit4 8 0", "bit4 cleared 0 1"}));
    EXPECT_TRUE(other.calls.empty());

    // A count of 0 (or no records) stops at once; a hidden dialog gets nothing.
    target.calls.clear();
    QVCTCONTROLDATALIST none{0, records};
    CQvCtDialogBase::OnManagerEvent(nullptr, 10001, &none);
    CQvCtDialogBase::OnManagerEvent(nullptr, 10001, nullptr);
    // The same list that gave twelve calls above now gives none.
    dialog.hide();
    CQvCtDialogBase::OnManagerEvent(nullptr, 10001, &list);
    EXPECT_TRUE(target.calls.empty());
}

TEST_F(ChildDialogs, AFocusedControlLetsTheFocusGoBeforeItIsSwitchedOff)
{
    CQvChildDialog dialog(176, &parent);
    dialog.show();
    auto *edit = new QLineEdit(&dialog);
    // Gives the plain Qt line edit a window handle, which the control can then report through
    // GetControlWindow.
    port::ui::AttachWindow(edit, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    edit->show();
    parent.activateWindow();
    // A widget gets the application's focus only while its window is the active one, so the parent
    // is made active before setFocus. The assertion below stops the test if that did not work, as
    // the cases depend on it.
    QApplication::setActiveWindow(&parent);
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    RecordingControl control(&dialog, 1, 1, 0, edit);
    // For both flags value40 decides whether the focus is released first: 0 releases it, 1 does
    // not. ApplyBit4 is nevertheless given the next field, 5 here. RecordingControl only logs the
    // release, so the edit keeps the focus from one case to the next.
    const struct {
        uint32_t flags, value40;
        std::vector<std::string> expected;
    } cases[] = {
        {0x008, 0, {"release focus", "bit3 1 0"}},
        {0x008, 1, {"bit3 1 1"}},
        {0x010, 0, {"release focus", "bit4 1 5"}},
        {0x010, 1, {"bit4 1 5"}},
    };
    for (const auto &c : cases) {
        QVCTCONTROLDATA record{c.flags, 1, 1, 0, 0, 0, {0, 0}, {0, 0}, c.value40, 5, 0, 0, 0, 0};
        QVCTCONTROLDATALIST list{1, &record};
        control.calls.clear();
        CQvCtDialogBase::OnManagerEvent(nullptr, 10001, &list);
        EXPECT_EQ(control.calls, c.expected) << c.flags << " " << c.value40;
    }
}

TEST_F(ChildDialogs, DestroyingADialogMakesItsControlsLeave)
{
    auto dialog = std::make_unique<CQvChildDialog>(176, &parent);
    RecordingControl a(dialog.get(), 1, 1, 1);
    RecordingControl b(dialog.get(), 2, 2, 2);
    // The controls outlive the dialog here. Each is told once, and its RemoveControl call from
    // within LeaveGroup must not upset the dialog's walk over its controls.
    dialog.reset();
    EXPECT_EQ(a.calls, std::vector<std::string>{"leave"});
    EXPECT_EQ(b.calls, std::vector<std::string>{"leave"});
}

TEST_F(ChildDialogs, ShowingTellsTheControlsAndTheVisibleNestedDialogsAndPages)
{
    CQvChildDialog dialog(176, &parent);
    RecordingControl control(&dialog, 1, 1, 1);
    auto *nestedShown = new NestedDialog(&dialog);
    auto *nestedHidden = new NestedDialog(&dialog);
    // An explicit hide is needed: a child that was merely never shown would appear together with
    // the dialog.
    nestedHidden->hide();
    auto *tabs = new CQvTabCtrl(&dialog);
    auto *pageShown = new NestedDialog(&dialog);
    auto *pageHidden = new NestedDialog(&dialog);
    pageHidden->hide();
    tabs->AddPage(QStringLiteral("A"), pageShown);
    tabs->AddPage(QStringLiteral("B"), pageHidden);
    // Drops notices that building the dialogs and adding the pages may have caused, so that only
    // dialog.show() is counted.
    nestedShown->notices = pageShown->notices = 0;

    dialog.show();
    EXPECT_EQ(control.calls, std::vector<std::string>{"shown"});
    // The nested dialog is told once as a direct child and the tab page
    // once as a child and once as a page.
    EXPECT_EQ(nestedShown->notices, 1);
    EXPECT_EQ(pageShown->notices, 2);
    EXPECT_EQ(nestedHidden->notices, 0);
    EXPECT_EQ(pageHidden->notices, 0);

    control.calls.clear();
    nestedShown->notices = pageShown->notices = 0;
    dialog.hide();
    EXPECT_TRUE(control.calls.empty());
    EXPECT_EQ(nestedShown->notices + pageShown->notices, 0);
    // IsShown follows the dialog's own show and hide; after the parent's round trip below it is
    // still 1.
    EXPECT_EQ(dialog.IsShown(), 0);

    // A parent being shown again is not the dialog's own show.
    dialog.show();
    control.calls.clear();
    parent.hide();
    parent.show();
    EXPECT_TRUE(control.calls.empty());
    EXPECT_EQ(dialog.IsShown(), 1);
}

TEST_F(ChildDialogs, TheModuleFramePaintsBlackWithoutErasing)
{
    CQvAppModuleFrame frame(&parent);
    frame.setGeometry(0, 0, 200, 100);
    frame.show();
    EXPECT_FALSE(frame.isWindow());
    EXPECT_NE(frame.WindowHandle(), nullptr);
    // With this attribute Qt does not fill the background, so the black found in the two opposite
    // corners of the 200 x 100 frame comes from its own painting.
    EXPECT_TRUE(frame.testAttribute(Qt::WA_NoSystemBackground));
    QImage image = frame.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(199, 99), QColor(Qt::black));
    // OK and Cancel do nothing.
    frame.accept();
    frame.reject();
    // The accept and reject of a plain QDialog would have hidden it.
    EXPECT_TRUE(frame.isVisible());
}

} // namespace
