// The frame format, field selection and flow id dialogs on the offscreen
// platform, over a real channel window of the 100GbE build and stand-ins of
// the manager's cursor keypad and message box (defined here).
#include "AmIf.h"
#include "QtTestSupport.h"
#include "app/EthernetParams.h"
#include "engine/FrameData.h"
#include "engine/FrameDef100G.h"
#include "framework/AppBase.h"
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/FormInterfaces.h"
#include "ui/DlgFrameFormat.h"
#include "ui/FieldSel.h"
#include "ui/MorveltMain.h"
#include "ui/StreamFlowID.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

// A made-up handle that is never dereferenced in these tests: SetUp registers the channel under it
// and Window() finds the channel by it, so the two must use the same value.
HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

struct Manager {
    std::vector<std::string> boxes;
    // The cursor keypad's requests and the value it answers (none: cancelled).
    std::vector<QVCURSORKEYPADINFO> keypad;
    // Own copies of the titles, kept apart from the copied structures so that a test can read them
    // after the call, whatever became of the caller's text.
    std::vector<std::string> keypadTitles;
    std::optional<std::int64_t> keypadAnswer;
} g_manager;

} // namespace

// Answers within the call instead of opening a window. The request is recorded first, so a
// cancelled keypad is counted too; then the answer goes to the caller's callback. The value is
// passed on without comparing it with the minimum and maximum, which leaves the range check to the
// callback: a nonzero result from it means refused, and the caller gets 0, the same as for a
// cancel.
extern "C" int32_t AmIfShowCursorKeypadWindow(void *request)
{
    auto *info = static_cast<QVCURSORKEYPADINFO *>(request);
    g_manager.keypad.push_back(*info);
    g_manager.keypadTitles.emplace_back(info->lpszTitle);
    if (!g_manager.keypadAnswer)
        return 0;
    // The caller's parameter id is handed back unchanged, and its user data goes along as the
    // callback's second argument.
    QVCURSORKEYPADNOTICE notice{info->dwParamID, 0, *g_manager.keypadAnswer};
    return info->lpfnNotify(&notice, info->lpUserData) == 0 ? 1 : 0;
}

// Returns at once so that no test waits for a user. The text is kept and the caption is not, so
// tests can compare the message but not the title.
extern "C" int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    g_manager.boxes.emplace_back(text);
    return 1;
}

namespace
{

using framework::ui::TQvPanelButton;
using Texts = std::vector<std::string>;

// Gives each test its own application with one channel, whose window owns the dialogs. The dialogs
// are locals of the test bodies, so they are gone before TearDown deletes the application and,
// after that, before the fixture releases FDef.
class StreamDialogs : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }
    void SetUp() override
    {
        // The order matters: the application must exist before AddChannel is called through
        // AppInstance, and the channel must exist before Window(), Params() or Owner() is used.
        framework::SetNeedSwap(true);
        ethernet::CreateEthernetApplication(0x400, "100GbE", 0, "E10");
        framework::AppInstance->AddChannel(nullptr, kChannel);
        g_manager = Manager();
        FDef = ethernet::BuildFrameFormatDef();
    }
    void TearDown() override
    {
        delete framework::AppInstance;
        // Cleared so that no pointer to the deleted application is left behind before the next
        // SetUp.
        framework::AppInstance = nullptr;
    }

    framework::TForm_App &Window()
    {
        // The cast is to a reference, so a view of another type throws std::bad_cast and fails the
        // test there instead of passing a bad pointer on.
        return dynamic_cast<framework::TForm_App &>(*framework::AppInstance->FindChannel(kChannel)->View());
    }
    framework::TParamMgr &Params() { return Window().Channel().Parameters(); }
    QWidget *Owner() { return Window().Widget(); }

    // Runs the dialog's ShowModal with the script run once it is open.
    template <class D> static int RunModal(D &dialog, const std::function<void()> &script)
    {
        // A zero timer fires when an event loop runs, which here is the one inside ShowModal, so
        // it can be set before the blocking call. The script has to close the dialog, as each one
        // here does with a click on OK, Cancel or a field; otherwise ShowModal would not return.
        // With the dialog as context, the timer is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &dialog, script);
        return dialog.ShowModal();
    }

    // A screenshot of a shown widget, saved under build/tests.
    static QImage Shot(QWidget &w, const char *file)
    {
        w.show();
        // Lets the events queued by show() be handled, so the grab sees the widget laid out.
        QApplication::processEvents();
        const QImage image = w.grab().toImage();
        // The path is relative to the working directory. The folder is made first because
        // QImage::save does not create it.
        std::filesystem::create_directories("tests");
        image.save(QString::fromLatin1("tests/") + QString::fromLatin1(file));
        return image;
    }

    // How many different colours a region of the image holds.
    static int Colours(const QImage &image, const QRect &r)
    {
        // A set counts each colour once: a region of one flat colour gives 1, and a face with a
        // border and text gives at least 3. The rectangle must lie within the image, since pixel()
        // has no valid answer outside it.
        std::set<QRgb> seen;
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
        // <= in both loops.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                seen.insert(image.pixel(x, y));
        return static_cast<int>(seen.size());
    }

    // Owned here and handed to dialogs and frame data as a raw pointer, so it has to outlive them.
    std::unique_ptr<ethernet::TFrameFormatDef> FDef;
};

// ------------------------------------------------------------------ frame format

TQvPanelButton *Palette(QWidget &dialog, const std::string &name)
{
    // Looks the control up by its Qt object name, and gives null if there is none of that name and
    // type.
    return dialog.findChild<TQvPanelButton *>(QString::fromStdString(name));
}

Texts StackCaptions(const ethernet::TForm_DlgFrameFormat &dialog)
{
    Texts captions;
    for (const TQvPanelButton *b : dialog.HeaderButtons())
        captions.push_back(b->text().toStdString());
    return captions;
}

// Compares the whole caption, number included, so "VLAN (2)" does not match "VLAN (1)". Null means
// that the stack does not hold the header at that moment.
TQvPanelButton *StackButton(const ethernet::TForm_DlgFrameFormat &dialog, const std::string &caption)
{
    for (TQvPanelButton *b : dialog.HeaderButtons())
        if (b->text().toStdString() == caption)
            return b;
    return nullptr;
}

// Reads the selection back through the dialog's public list, as a caller would, and not from the
// buttons. This lets a test compare the data and the display separately.
std::string HeaderIDs(const ethernet::TForm_DlgFrameFormat &dialog)
{
    ethernet::THeaderList list;
    dialog.GetHeaderList(list);
    return list.IDs();
}

// Collects names into a set, so the result does not depend on the order of the palette table. Each
// name in the table must belong to a control of the dialog, as the result of Palette() is used
// without a check. Remove All is asked for by its own name after the table.
std::set<std::string> DisabledPalette(QWidget &dialog)
{
    std::set<std::string> names;
    for (const ethernet::TPaletteButtonDef &def : ethernet::kPaletteButtons)
        if (!Palette(dialog, def.Name)->isEnabled())
            names.insert(def.Name);
    if (!Palette(dialog, "BtnRemoveAll")->isEnabled())
        names.insert("BtnRemoveAll");
    return names;
}

// One row of the click test: a starting list, the clicks, and the state expected after the last of
// them.
struct StackCase {
    const char *name;
    const char *start; // header ids
    // Palette control names, or "-" + the caption of a stack button to click.
    Texts clicks;
    // The expected header ids, outermost first; a custom header leaves this empty.
    const char *ids;
    Texts stack;
    // The complete set of disabled controls, so a button left enabled by mistake fails the case
    // just as one wrongly disabled does.
    std::set<std::string> disabled;
};

// Each case gets a new dialog, so no state passes from one to the next. After the clicks three
// things are compared: the header list, the captions of the stack and the disabled palette
// buttons. A change to the rules in one of them that is not carried over to the others shows up
// here.
TEST_F(StreamDialogs, FrameFormatClicksBuildTheStack)
{
    // Some cases click once more than the limit allows to show that the extra click has no effect.
    // With "two VLANs at most", the first two clicks add VLAN (1) and VLAN (2), the third changes
    // nothing, and removing VLAN (2) leaves "VLAN1". In the first case the sixth label click finds
    // BtnMplsTp disabled, so five labels remain.
    const std::vector<StackCase> cases = {
        {"five MPLS-TP labels fill the layer",
         "NONE",
         {"BtnMplsTp", "BtnMplsTp", "BtnMplsTp", "BtnMplsTp", "BtnMplsTp", "BtnMplsTp"},
         "MPLS_TP5_NOCW,NONE",
         {"MPLS-TP (1)", "MPLS-TP (2)", "MPLS-TP (3)", "MPLS-TP (4)", "MPLS-TP (5)", "Ethernet"},
         {"BtnMplsTp", "BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA"}},
        {"removing the last label drops the control word",
         "MPLS_TP1,NONE",
         {"-MPLS-TP (1)"},
         "NONE",
         {"Ethernet"},
         {"BtnMplsTpCw", "BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA", "BtnRemoveAll"}},
        {"the control word goes alone",
         "MPLS_TP2,NONE",
         {"-Control Word"},
         "MPLS_TP2_NOCW,NONE",
         {"MPLS-TP (1)", "MPLS-TP (2)", "Ethernet"},
         {"BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA"}},
        {"MPLS removes ARP and refuses it",
         "NONE,ARP",
         {"BtnMplsIP", "BtnARP"},
         "NONE,MPLS1",
         {"Ethernet", "MPLS (1)"},
         {"BtnMplsTpCw", "BtnARP", "BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA"}},
        {"removing the B-TAG keeps the I-TAG",
         "B_TAG,NONE",
         {"-PBB (B-TAG)"},
         "I_TAG,NONE",
         {"PBB (I-TAG)", "Ethernet"},
         {"BtnMplsTpCw", "BtnPbbItag", "BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA"}},
        {"removing the I-TAG removes PBB",
         "B_TAG,NONE",
         {"-PBB (I-TAG)"},
         "NONE",
         {"Ethernet"},
         {"BtnMplsTpCw", "BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA", "BtnRemoveAll"}},
        {"two VLANs at most, removed from the inside",
         "NONE",
         {"BtnVlan", "BtnVlan", "BtnVlan", "-VLAN (2)"},
         "VLAN1",
         {"Ethernet", "VLAN (1)"},
         {"BtnMplsTpCw", "BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA"}},
        {"ICMPv6 NS, then IPv4 drops the ICMP",
         "NONE",
         {"BtnIPv6", "BtnIcmpV6", "BtnIcmpNS", "BtnIPv4"},
         "NONE,IPV4",
         {"Ethernet", "IPv4"},
         {"BtnMplsTpCw", "BtnIPv4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA"}},
        {"Echo after NA keeps ICMPv6",
         "NONE,IPV6,ICMPV6_NA",
         {"BtnIcmpEcho"},
         "NONE,IPV6,ICMPV6_ECHO",
         {"Ethernet", "IPv6", "ICMPv6", "Echo"},
         {"BtnMplsTpCw", "BtnIPv6", "BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho"}},
        {"removing the ICMP payload removes ICMP",
         "NONE,IPV4,ICMPV4_ECHO",
         {"-Echo"},
         "NONE,IPV4",
         {"Ethernet", "IPv4"},
         {"BtnMplsTpCw", "BtnIPv4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA"}},
        {"removing IP removes ICMP",
         "NONE,IPV6,ICMPV6_NS",
         {"-IPv6"},
         "NONE",
         {"Ethernet"},
         {"BtnMplsTpCw", "BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA", "BtnRemoveAll"}},
        {"Ethernet does nothing when clicked",
         "NONE",
         {"-Ethernet"},
         "NONE",
         {"Ethernet"},
         {"BtnMplsTpCw", "BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA", "BtnRemoveAll"}},
        {"Custom Header alone enables Remove All",
         "MPLS_TP1,B_TAG,VLAN2,MPLS3,IPV4,ICMPV4_ECHO",
         {"BtnCustomHeader"},
         "",
         {"Custom Header"},
         {"BtnMplsTpCw", "BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA"}},
        {"a palette button on a custom header brings Ethernet back",
         "",
         {"BtnCustomHeader", "BtnVlan"},
         "VLAN1",
         {"Ethernet", "VLAN (1)"},
         {"BtnMplsTpCw", "BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA"}},
        {"Remove All leaves Ethernet",
         "MPLS_TP3,I_TAG,VLAN1,MPLS2,IPV6,ICMPV6_ECHO",
         {"BtnRemoveAll"},
         "NONE",
         {"Ethernet"},
         {"BtnMplsTpCw", "BtnIcmpV4", "BtnIcmpV6", "BtnIcmpEcho", "BtnIcmpNS", "BtnIcmpNA", "BtnRemoveAll"}},
    };
    for (const StackCase &c : cases) {
        SCOPED_TRACE(c.name);
        ethernet::TForm_DlgFrameFormat dialog(Owner());
        dialog.SetFrameDef(FDef.get());
        ethernet::THeaderList start;
        start.SetIDs(c.start);
        dialog.SetHeaderList(start);
        dialog.show();
        for (const std::string &click : c.clicks) {
            // A leading "-" selects a stack button by the caption after it; other entries are
            // palette names. The lookup is done anew for each click because an earlier click may
            // have added or removed stack buttons.
            QWidget *target = click[0] == '-' ? StackButton(dialog, click.substr(1)) : Palette(dialog, click);
            // Stops the whole test, later cases included, since the next line dereferences the
            // target. The message names the click that was not found.
            ASSERT_NE(target, nullptr) << click;
            ui_test::Click(*target);
            QApplication::processEvents();
        }
        EXPECT_EQ(HeaderIDs(dialog), c.ids);
        EXPECT_EQ(StackCaptions(dialog), c.stack);
        EXPECT_EQ(DisabledPalette(dialog), c.disabled);
    }
}

// Uses a list that fills all seven layers, 14 buttons in total, to check the tags, the pixel
// positions and the drawing together.
TEST_F(StreamDialogs, FrameFormatStackTagsOrderAndLayout)
{
    ethernet::TForm_DlgFrameFormat dialog(Owner());
    ethernet::THeaderList list;
    list.SetIDs("MPLS_TP2,B_TAG,VLAN2,MPLS3,IPV6,ICMPV6_NA");
    dialog.SetHeaderList(list);
    std::vector<int> tags;
    for (const TQvPanelButton *b : dialog.HeaderButtons())
        tags.push_back(b->property("tag").toInt());
    // The tag divided by 16 is the layer, so these fall into layers 0 to 6 with 3, 2, 1, 2, 3, 1
    // and 2 buttons. The tags rise along the stack, which checks the order as well.
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 15, 16, 17, 32, 49, 50, 65, 66, 67, 82, 98, 101}));
    // Each button overlaps the one before by the border; a layer change adds the edge.
    const auto &buttons = dialog.HeaderButtons();
    EXPECT_EQ(buttons[0]->y(), 2);
    for (std::size_t i = 1; i < buttons.size(); ++i) {
        // Integer division drops the place within the layer: 2 and 15 both give 0, so they touch,
        // while 15 and 16 give 0 and 1 and get the wider step.
        const bool newLayer = tags[i] / 16 != tags[i - 1] / 16;
        // For buttons 30 high, the next one starts 29 lower within a layer and 31 lower when the
        // layer changes.
        EXPECT_EQ(buttons[i]->y(), buttons[i - 1]->y() + buttons[i - 1]->height() - 1 + (newLayer ? 2 : 0))
            << i;
        EXPECT_EQ(buttons[i]->width(), dialog.GrpFrameFormat()->width() - 4);
    }
    auto *payload = dialog.GrpFrameFormat()->findChild<QLabel *>(QStringLiteral("PicPayload"));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->text().toStdString(), "Test Pattern");
    // The payload box takes what is left of the frame: it overlaps the last header by one pixel,
    // as the buttons do among themselves, and ends 2 pixels above the bottom edge.
    EXPECT_EQ(payload->y(), buttons.back()->y() + buttons.back()->height() - 1);
    EXPECT_EQ(payload->y() + payload->height(), dialog.GrpFrameFormat()->height() - 2);

    const QImage image = Shot(dialog, "frame-format-deep.png");
    EXPECT_EQ(image.size(), QSize(712, 700));
    for (const TQvPanelButton *b : buttons) {
        // The button's geometry is relative to the group box, but the image is of the whole
        // dialog, so the corner has to be mapped before the region is read.
        const QRect r(dialog.GrpFrameFormat()->mapTo(&dialog, b->geometry().topLeft()), b->size());
        EXPECT_GE(Colours(image, r), 3) << b->text().toStdString();
    }
    EXPECT_GE(Colours(image, Palette(dialog, "BtnMplsTp")->geometry()), 3);
}

// The dialog is not shown in this test, so isVisible() would be false for all its controls.
// isVisibleTo(&dialog) tells instead whether a control would appear once the dialog is opened.
TEST_F(StreamDialogs, FrameFormatNotesAndCustomHeaderChoice)
{
    ethernet::TForm_DlgFrameFormat dialog(Owner());
    const auto text = [&dialog](const char *name) {
        return dialog.findChild<QLabel *>(QString::fromLatin1(name))->text().toStdString();
    };
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Frame Format");
    EXPECT_EQ(text("LblMplsTpInstruction"), "(Up to 5 labels)");
    EXPECT_EQ(text("LblVlanInstruction"), "(Up to 2 tags)");
    EXPECT_EQ(text("LblMplsInstruction"), "(Up to 3 labels)");
    EXPECT_EQ(text("LblCustomHeaderInstruction"), "(Cannot be combined with other headers)");
    EXPECT_FALSE(dialog.CmdApply()->isVisibleTo(&dialog));
    EXPECT_TRUE(Palette(dialog, "BtnCustomHeader")->isVisibleTo(&dialog));
    // Switching the custom header off must hide both the button and its note, or the note would
    // stand beside nothing.
    dialog.SetUseCustomHeader(false);
    EXPECT_FALSE(Palette(dialog, "BtnCustomHeader")->isVisibleTo(&dialog));
    EXPECT_FALSE(
        dialog.findChild<QLabel *>(QStringLiteral("LblCustomHeaderInstruction"))->isVisibleTo(&dialog));
}

// Follows the three recent entries through load, choice and save. The list changes inside the
// dialog when it is closed with OK, and SaveMru then writes it to the parameters, so several runs
// can come before one save.
TEST_F(StreamDialogs, RecentFormatsShownFontedAndKeptOnOk)
{
    // The three parameters hold the entries from the newest to the oldest, as header id lists; an
    // empty string is an unused place.
    auto &p0 = dynamic_cast<framework::TStringParameter &>(*Params().FindFromID(3845));
    auto &p1 = dynamic_cast<framework::TStringParameter &>(*Params().FindFromID(3846));
    auto &p2 = dynamic_cast<framework::TStringParameter &>(*Params().FindFromID(3847));
    // A long caption: 66 characters or more.
    const std::string deep = "MPLS_TP5,B_TAG,VLAN2,MPLS3,IPV6,ICMPV6_NA";
    p0.SetValue("VLAN1,IPV4");
    p1.SetValue(deep);
    p2.SetValue("");

    ethernet::TForm_DlgFrameFormat dialog(Owner());
    dialog.LoadMru(Params());
    // Captions are made from the frame definition, so loading without one shows no buttons. This
    // is why LoadMru is called again after SetFrameDef.
    EXPECT_FALSE(dialog.RecentButton(0)->isVisibleTo(&dialog)) << "no format definition yet";
    dialog.SetFrameDef(FDef.get());
    dialog.LoadMru(Params());
    auto *lblRecent = dialog.findChild<QLabel *>(QStringLiteral("LblRecent"));
    EXPECT_TRUE(lblRecent->isVisibleTo(&dialog));
    EXPECT_EQ(lblRecent->text().toStdString(), "Recent Used Frame Formats:");
    EXPECT_EQ(dialog.RecentButton(0)->text().toStdString(), "VLAN(1) + IPv4");
    EXPECT_EQ(dialog.RecentButton(0)->font().pointSize(), 12);
    const std::string long_caption = dialog.RecentButton(1)->text().toStdString();
    // This caption has exactly 66 characters, the shortest length that counts as long, so it tests
    // the edge at which the font goes from 12 to 11 points.
    EXPECT_EQ(long_caption, "MPLS-TP (5) + PBB (B-Tag) + VLAN(2) + MPLS(3) + IPv6 + ICMPv6 (NA)");
    EXPECT_GE(long_caption.size(), 66u);
    EXPECT_EQ(dialog.RecentButton(1)->font().pointSize(), 11);
    EXPECT_TRUE(dialog.RecentButton(1)->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.RecentButton(2)->isVisibleTo(&dialog));

    // Choosing the first entry again: the list stays as it was.
    int result = RunModal(dialog, [&dialog] {
        ui_test::Click(*dialog.RecentButton(0));
        ui_test::Click(*dialog.CmdOK());
    });
    EXPECT_EQ(result, framework::kModalOk);
    EXPECT_EQ(HeaderIDs(dialog), "VLAN1,IPV4");
    // The chosen format was already in front, so it must neither appear twice nor push the second
    // entry down.
    dialog.SaveMru(Params());
    EXPECT_EQ(p0.Value(), "VLAN1,IPV4");
    EXPECT_EQ(p1.Value(), deep);
    EXPECT_EQ(p2.Value(), "");

    // The second entry moves to the front.
    result = RunModal(dialog, [&dialog] {
        ui_test::Click(*dialog.RecentButton(1));
        ui_test::Click(*dialog.CmdOK());
    });
    EXPECT_EQ(result, framework::kModalOk);
    dialog.SaveMru(Params());
    // Choosing an entry moves it and does not copy it: "VLAN1,IPV4" takes the second place and the
    // third stays empty.
    EXPECT_EQ(p0.Value(), deep);
    EXPECT_EQ(p1.Value(), "VLAN1,IPV4");
    EXPECT_EQ(p2.Value(), "");

    // A new format pushes the others down; the last drops out.
    dialog.LoadMru(Params());
    // Two formats are accepted before one save. From deep, "VLAN1,IPV4" and empty, the first gives
    // "NONE,ARP", deep, "VLAN1,IPV4"; the second gives "VLAN2", "NONE,ARP", deep, and "VLAN1,IPV4"
    // falls off the end.
    for (const char *ids : {"NONE,ARP", "VLAN2"}) {
        result = RunModal(dialog, [&dialog, ids] {
            ethernet::THeaderList list;
            list.SetIDs(ids);
            dialog.SetHeaderList(list);
            ui_test::Click(*dialog.CmdOK());
        });
        EXPECT_EQ(result, framework::kModalOk);
    }
    dialog.SaveMru(Params());
    EXPECT_EQ(p0.Value(), "VLAN2");
    EXPECT_EQ(p1.Value(), "NONE,ARP");
    EXPECT_EQ(p2.Value(), deep);

    // Cancel keeps the list.
    result = RunModal(dialog, [&dialog] {
        ui_test::Click(*Palette(dialog, "BtnMplsTp"));
        ui_test::Click(*dialog.CmdCancel());
    });
    EXPECT_EQ(result, framework::kModalCancel);
    // Read from the dialog itself, since nothing was saved after the cancel. Had the cancelled run
    // been recorded, the format with the added MPLS-TP label would be in front.
    EXPECT_EQ(dialog.Mru(0), "VLAN2");
}

// VLAN1 is a known header and comes before the unknown one, so a list applied piece by piece would
// be left half changed. The test requires the old list whole and exactly one message, which names
// the unknown id.
TEST_F(StreamDialogs, ARecentFormatOfUnknownHeadersIsReportedAndChangesNothing)
{
    dynamic_cast<framework::TStringParameter &>(*Params().FindFromID(3845)).SetValue("VLAN1,BOGUS");
    ethernet::TForm_DlgFrameFormat dialog(Owner());
    dialog.SetFrameDef(FDef.get());
    ethernet::THeaderList list;
    list.SetIDs("NONE,IPV4");
    dialog.SetHeaderList(list);
    dialog.LoadMru(Params());
    dialog.show();
    ui_test::Click(*dialog.RecentButton(0));
    EXPECT_EQ(g_manager.boxes, Texts{"Unknown header ID BOGUS"});
    EXPECT_EQ(HeaderIDs(dialog), "NONE,IPV4");
}

// ------------------------------------------------------------------ field selection

// Two headers: one with direct fields and a group of two rows, one with
// an address pair.
std::unique_ptr<ethernet::TFrameFormatDef> SmallFormat()
{
    // Built so that each layout rule has a case: an ampersand in a name, a fourth direct field
    // that needs a second line, one caption wider than the others, rows of different lengths and a
    // second header below.
    auto def = std::make_unique<ethernet::TFrameFormatDef>();
    ethernet::TFrameHeader &a = def->NewLayer("A", true).NewHeader("HA", "Alpha");
    a.NewField("F1", "Rock & Roll");
    a.NewField("F2", "Two");
    a.NewField("F3", "Three");
    a.NewField("F4", "A longer field name");
    ethernet::THeaderGroup &g = a.NewGroup("Tags");
    ethernet::TFieldsRow &r1 = g.NewRow("First row");
    r1.NewField("R1A", "One A");
    // The one read-only field: it appears when no filter is given and is left out by the filter of
    // the click test.
    r1.NewField("R1B", "One B").Flags = {ethernet::ffRo};
    ethernet::TFieldsRow &r2 = g.NewRow("2");
    r2.NewField("R2A", "Two A");
    ethernet::TFrameHeader &b = def->NewLayer("B", true).NewHeader("HB", "Beta");
    b.NewField("B1", "Bee");
    return def;
}

TEST_F(StreamDialogs, FieldSelectionPlacesButtonsByTheRules)
{
    const auto def = SmallFormat();
    ethernet::TForm_FieldSel dialog(Owner());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Select Field");
    EXPECT_FALSE(dialog.CmdOK()->isVisibleTo(&dialog));
    // The id "UNKNOWN" is not in the definition and must be passed over without a button or a
    // label. The null filter lets all fields through, read-only ones included.
    dialog.SetFrameFormat(*def, ethernet::THeaderList{"HA", "UNKNOWN", "HB"}, nullptr);
    // The first fill does not rely on automatic placing, so the positions are worked out here
    // before they are read.
    dialog.Arrange();

    const auto buttons = dialog.SelectButtons();
    ASSERT_EQ(buttons.size(), 8u);
    Texts captions;
    for (const auto *b : buttons)
        captions.push_back(b->text().toStdString());
    // The ampersand is doubled because Qt takes a single one in a button's text as the mark of a
    // shortcut key and would not draw it.
    EXPECT_EQ(captions, (Texts{"Rock && Roll", "Two", "Three", "A longer field name", "One A", "One B",
                               "Two A", "Bee"}));

    const auto labels = dialog.Labels();
    // Two header names and two row names; the group name "Tags" gets no label of its own.
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0]->text().toStdString(), "Alpha");
    EXPECT_TRUE(labels[0]->font().bold());
    EXPECT_EQ(labels[1]->text().toStdString(), "First row");
    EXPECT_FALSE(labels[1]->font().bold());
    EXPECT_EQ(labels[3]->text().toStdString(), "Beta");

    const int h = dialog.ButtonHeight();
    const int w = dialog.ButtonWidth();
    const int lw = dialog.LabelWidth();
    const QFontMetrics fm(buttons[3]->font());
    // Button 3 has the longest caption, and all buttons share the width it needs, so the columns
    // line up.
    EXPECT_EQ(w, fm.horizontalAdvance(buttons[3]->text()) + 2 + 8) << "the widest caption sets the width";
    EXPECT_EQ(lw, std::max(labels[1]->width(), labels[2]->width()));
    // Heading at 16; its buttons 10 below; three a row.
    const int y0 = 16 + labels[0]->height() + 10;
    const int y1 = y0 + h + 10;
    const int yRow1 = y1 + h + 10;
    const int yRow2 = yRow1 + h + 10;
    const int yBeta = yRow2 + h + 10 + 8;
    struct Place {
        int x, y;
    };
    // Direct fields start at 32 and row fields at 32 plus the label width. With w at 100 the
    // direct columns are at 32, 142 and 252; the fourth field starts a new line at 32.
    const std::vector<Place> places = {
        {32, y0},
        {32 + (w + 10), y0},
        {32 + 2 * (w + 10), y0},
        {32, y1},
        {lw + 32, yRow1},
        {lw + 32 + (w + 10), yRow1},
        {lw + 32, yRow2},
        {32, yBeta + labels[3]->height() + 10},
    };
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(captions[i]);
        EXPECT_EQ(buttons[i]->pos(), QPoint(places[i].x, places[i].y));
        EXPECT_EQ(buttons[i]->width(), w);
    }
    EXPECT_EQ(labels[1]->pos(), QPoint(16, yRow1));
    EXPECT_EQ(labels[2]->pos(), QPoint(16, yRow2));
    EXPECT_EQ(labels[3]->pos(), QPoint(8, yBeta));
    // One step of the scroll bar moves by a button and its gap, so whole lines scroll by.
    EXPECT_EQ(dialog.SbVert()->singleStep(), h + 10);

    const QImage image = Shot(dialog, "field-select.png");
    EXPECT_EQ(image.size(), QSize(710, 560));
    // Buttons may reach past the edge of the window, so the region is cut to the image before its
    // pixels are read.
    for (const auto *b : buttons)
        EXPECT_GE(Colours(image, QRect(b->mapTo(&dialog, QPoint(0, 0)), b->size()).intersected(image.rect())),
                  3);
}

TEST_F(StreamDialogs, FieldSelectionClickReturnsTheFieldAndRefillRearranges)
{
    const auto def = SmallFormat();
    ethernet::TForm_FieldSel dialog(Owner());
    // This filter leaves out R1B, which makes six buttons from the seven fields of the header and
    // moves R2A from index 6 to 5.
    dialog.SetFrameFormat(*def, ethernet::THeaderList{"HA"},
                          [](const ethernet::TFieldDef &f) { return !f.Flags.Contains(ethernet::ffRo); });
    dialog.SetSelectedField("R2A");
    dialog.EnableField("F2", false);
    const int result = RunModal(dialog, [&dialog] {
        EXPECT_EQ(dialog.focusWidget(), dialog.SelectButtons()[5]) << "the preselected field";
        // The click on the disabled F2 comes first on purpose: if it had an effect, the dialog
        // would already have an answer before F3 is clicked.
        for (auto *b : dialog.SelectButtons())
            if (b->FieldID == "F2")
                ui_test::Click(*b); // disabled: no effect
        for (auto *b : dialog.SelectButtons())
            if (b->FieldID == "F3")
                ui_test::Click(*b);
    });
    EXPECT_EQ(result, framework::kModalOk);
    EXPECT_EQ(dialog.SelectedField(), "F3");
    EXPECT_EQ(dialog.SelectButtons().size(), 6u) << "the read-only field is left out";

    // Filled again while it holds buttons: arranged at once, from the top.
    dialog.SetFrameFormat(*def, ethernet::THeaderList{"HB"}, nullptr);
    const auto buttons = dialog.SelectButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->pos(), QPoint(32, 16 + dialog.Labels()[0]->height() + 10));
    EXPECT_EQ(buttons[0]->width(), dialog.ButtonWidth());
}

// Compares the dialog's offer with a list worked out separately from the same definitions, then
// checks a few fields by name.
TEST_F(StreamDialogs, StreamFieldSelectionLeavesOutTheOuterAddressesAndUnmodifiableFields)
{
    ethernet::TFrameData frame;
    frame.SetFrameFormat(FDef.get());
    frame.HeaderList().SetIDs("MPLS_TP1_NOCW,B_TAG,VLAN1");
    ethernet::TForm_StreamFieldSel dialog(Owner());
    dialog.SetFrameData(frame);
    Texts ids;
    for (const auto *b : dialog.SelectButtons())
        ids.push_back(b->FieldID);
    // What the catalogue offers, read from the definitions: everything not
    // read-only and with a modifier, but for the first DA and SA.
    Texts expected;
    // Counters over all headers of the frame, not per header: the outermost DA and SA are met
    // while the count is 0 and skipped, and those of inner headers are added. Here MPLS_TP_DA is
    // skipped and PBB_DA is kept.
    int da = 0, sa = 0;
    for (const std::string &id : frame.HeaderList().Items())
        FDef->FindHeader(id)->ForFields([&](const ethernet::TFieldDef &f) {
            // The address tags are tested before the flags, so an inner address is expected even
            // when it is read-only or has no modifier.
            if (f.HasTag("MAC_DA"))
                (da++ > 0 ? expected.push_back(f.ID) : void());
            else if (f.HasTag("MAC_SA"))
                (sa++ > 0 ? expected.push_back(f.ID) : void());
            else if (!f.Flags.Contains(ethernet::ffRo) && !f.Flags.Contains(ethernet::ffNoModifier))
                expected.push_back(f.ID);
            return true;
        });
    EXPECT_EQ(ids, expected);
    // Named checks beside the comparison above, which would also hold if a change to the
    // definitions altered both lists alike.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "MPLS_TP_DA"), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "PBB_DA"), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "ETH_SA"), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "PBB_B_TPID"), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "PBB_B_DEI"), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "PBB_B_VID"), 1);

    // A later MAC field is offered whatever its flags.
    ethernet::TFieldDef ro("X", "X");
    ro.Tags = "MAC_DA";
    ro.Flags = {ethernet::ffRo, ethernet::ffNoModifier};
    // The filter remembers what it has seen: the same field is refused at the first call and
    // accepted at the second. A filter that has been used must therefore not be reused for another
    // fill; get a new one for each.
    const auto filter = ethernet::TForm_StreamFieldSel::StreamModifierFilter();
    EXPECT_FALSE(filter(ro));
    EXPECT_TRUE(filter(ro));
}

// ------------------------------------------------------------------ flow id

TEST_F(StreamDialogs, FlowIdPresets)
{
    ethernet::TForm_StreamFlowID dialog(Owner());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Test Frame");
    const auto click = [&dialog](const char *name) {
        ui_test::Click(*dialog.findChild<TQvPanelButton *>(QString::fromLatin1(name)));
    };
    // Stream 0 is the base of the sequence and is set near the top so that the count wraps: 65534,
    // 65535, 0 and so on, up to 65549 - 65536 = 13 for stream 15. The 7 given to stream 5 must be
    // overwritten.
    dialog.SetFlowID(0, 65534);
    dialog.SetFlowID(5, 7);
    click("BtnPresetSequential");
    EXPECT_EQ(dialog.GetFlowID(0), 65534u);
    EXPECT_EQ(dialog.GetFlowID(1), 65535u);
    EXPECT_EQ(dialog.GetFlowID(2), 0u);
    EXPECT_EQ(dialog.GetFlowID(15), 13u);
    EXPECT_EQ(dialog.FlowIDEdit(15)->text().toStdString(), "13");
    EXPECT_EQ(dialog.FlowIDEdit(1)->text().toStdString(), "65535");

    // Tracking also starts from stream 0, giving its id to all 16 streams in place of the sequence
    // left by the step before.
    dialog.SetFlowID(0, 300);
    click("BtnTracking");
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(dialog.GetFlowID(n), 300u) << n;
        EXPECT_EQ(dialog.FlowIDEdit(n)->text().toStdString(), "300") << n;
    }

    click("BtnAllOn");
    for (int n = 0; n < 16; ++n) {
        EXPECT_TRUE(dialog.GetTestFrame(n)) << n;
        EXPECT_EQ(dialog.TestFrameButton(n)->text().toStdString(), "On");
    }
    // A click on a single button switches that stream alone; its neighbour at 3 stays on.
    ui_test::Click(*dialog.TestFrameButton(4));
    EXPECT_FALSE(dialog.GetTestFrame(4));
    EXPECT_EQ(dialog.TestFrameButton(4)->text().toStdString(), "Off");
    EXPECT_TRUE(dialog.GetTestFrame(3));
    click("BtnAllOff");
    for (int n = 0; n < 16; ++n) {
        EXPECT_FALSE(dialog.GetTestFrame(n)) << n;
        EXPECT_EQ(dialog.TestFrameButton(n)->text().toStdString(), "Off");
    }
}

TEST_F(StreamDialogs, FlowIdKeypadByClickAndEnter)
{
    ethernet::TForm_StreamFlowID dialog(Owner());
    dialog.show();
    dialog.SetFlowID(3, 42);

    g_manager.keypadAnswer = 65535;
    ui_test::Click(*dialog.FlowIDEdit(3));
    ASSERT_EQ(g_manager.keypad.size(), 1u);
    // A reference into the vector, which may move its elements when the next request is recorded.
    // Finish reading k before the keypad is opened again.
    const QVCURSORKEYPADINFO &k = g_manager.keypad[0];
    EXPECT_EQ(k.llMinimum, 0);
    EXPECT_EQ(k.llMaximum, 65535);
    EXPECT_EQ(k.llDefault, 42);
    EXPECT_EQ(k.llValue, 42);
    EXPECT_EQ(k.dwValueType, static_cast<std::uint32_t>(QVKEYPAD_DECIMAL));
    EXPECT_NE(g_manager.keypadTitles[0].find("Flow ID"), std::string::npos);
    // 65535 is the highest value allowed and must be accepted; 65536 is tried further down.
    EXPECT_EQ(dialog.GetFlowID(3), 65535u);
    EXPECT_EQ(dialog.FlowIDEdit(3)->text().toStdString(), "65535");

    // Enter without shift keys opens it; with Shift it does not.
    g_manager.keypadAnswer = 9;
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    // sendEvent delivers the key directly and returns after it has been handled, so the field does
    // not need the focus and the count can be checked at once.
    QApplication::sendEvent(dialog.FlowIDEdit(7), &shifted);
    EXPECT_EQ(g_manager.keypad.size(), 1u);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.FlowIDEdit(7), &enter);
    ASSERT_EQ(g_manager.keypad.size(), 2u);
    EXPECT_EQ(dialog.GetFlowID(7), 9u);

    // A value out of range is refused by the keypad's check; a cancelled
    // keypad changes nothing.
    for (const std::optional<std::int64_t> answer :
         {std::optional<std::int64_t>(65536), std::optional<std::int64_t>()}) {
        g_manager.keypadAnswer = answer;
        ui_test::Click(*dialog.FlowIDEdit(7));
        EXPECT_EQ(dialog.GetFlowID(7), 9u);
        EXPECT_EQ(dialog.FlowIDEdit(7)->text().toStdString(), "9");
    }
    // Two requests came from the steps above and two from the loop. Without this count, the
    // unchanged 9 could also mean that the keypad was never opened.
    EXPECT_EQ(g_manager.keypad.size(), 4u);
}

TEST_F(StreamDialogs, FlowIdLayoutCancelAndScreenshot)
{
    ethernet::TForm_StreamFlowID dialog(Owner());
    // Two blocks of eight rows, headings over both.
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(dialog.StreamLabel(n)->text().toStdString(), "Stream " + std::to_string(n + 1));
        const QPoint step = dialog.FlowIDEdit(n)->pos() - dialog.FlowIDEdit(0)->pos();
        // Streams run down the first block and then the second. For n = 11 the step is 310 across
        // and 120 down, which is the fourth row of the second block.
        EXPECT_EQ(step, QPoint(n / 8 * 310, n % 8 * 40));
        EXPECT_EQ(dialog.TestFrameButton(n)->pos() - dialog.TestFrameButton(0)->pos(), step);
        EXPECT_EQ(dialog.TestFrameButton(n)->property("tag").toInt(), n);
        EXPECT_TRUE(dialog.FlowIDEdit(n)->isReadOnly());
    }
    Texts headings;
    std::vector<int> xs;
    // "Test Frame" counts only as a child of the flow id group, since the same words may label
    // something elsewhere in the dialog; "Flow ID" needs no such check. The expected order is that
    // in which findChildren returns them, block by block.
    for (const QLabel *l : dialog.findChildren<QLabel *>())
        if (l->text() == QLatin1String("Flow ID") ||
            (l->text() == QLatin1String("Test Frame") &&
             l->parent()->objectName() == QLatin1String("GrpFlowID"))) {
            headings.push_back(l->text().toStdString());
            xs.push_back(l->x());
        }
    EXPECT_EQ(headings, (Texts{"Test Frame", "Flow ID", "Test Frame", "Flow ID"}));
    EXPECT_EQ(xs[2] - xs[0], 310);
    EXPECT_EQ(xs[3] - xs[1], 310);

    dialog.SetFlowID(0, 5);
    // Changes the ids and then cancels, to check that Cancel is reported even after an edit.
    const int result = RunModal(dialog, [&dialog] {
        ui_test::Click(*dialog.findChild<TQvPanelButton *>(QStringLiteral("BtnPresetSequential")));
        ui_test::Click(*dialog.findChild<TQvPanelButton *>(QStringLiteral("CmdCancel")));
    });
    EXPECT_EQ(result, framework::kModalCancel);

    const QImage image = Shot(dialog, "flow-id.png");
    EXPECT_EQ(image.size(), dialog.size());
    EXPECT_EQ(dialog.height(), dialog.findChild<QWidget *>(QStringLiteral("GrpFlowID"))->height() +
                                   dialog.findChild<QWidget *>(QStringLiteral("GrpControl"))->height());
    // The first and last stream of each block, so a block that is cut off at either end would be
    // noticed.
    for (int n : {0, 7, 8, 15}) {
        EXPECT_GE(Colours(image, QRect(dialog.TestFrameButton(n)->pos(), dialog.TestFrameButton(n)->size())),
                  3);
        // Two colours are enough here, for the background and the digits, where a button must also
        // show its border.
        EXPECT_GE(Colours(image, QRect(dialog.FlowIDEdit(n)->pos(), dialog.FlowIDEdit(n)->size())), 2);
    }
}

// Covers a pop-up opened from another dialog: the owner is marked busy while the pop-up is open
// and released afterwards, and an owner that is already busy refuses a second one.
TEST_F(StreamDialogs, FlowIdRunsAsAPopupOfItsOwnerDialog)
{
    framework::TForm_DialogBase owner(Owner());
    owner.show();
    ethernet::TForm_StreamFlowID dialog(&owner);
    // Noted by the script while the dialog is open and checked after it has closed, when the
    // owner's state has changed again.
    bool busyWhileOpen = false, enabledWhileOpen = false;
    int result = RunModal(dialog, [&] {
        busyWhileOpen = owner.Busy();
        enabledWhileOpen = dialog.isEnabled() && dialog.isVisible();
        ui_test::Click(*dialog.findChild<TQvPanelButton *>(QStringLiteral("CmdOK")));
    });
    EXPECT_EQ(result, framework::kModalOk);
    EXPECT_TRUE(busyWhileOpen);
    EXPECT_TRUE(enabledWhileOpen) << "the busy owner does not disable it";
    EXPECT_FALSE(owner.Busy());

    // An owner busy with another pop-up: Cancel without showing.
    owner.SetBusy(true);
    bool ran = false;
    // A way out as well as a check: if the dialog did open, this would record it and cancel, so
    // the test would fail instead of waiting for ever.
    QTimer::singleShot(0, &dialog, [&ran, &dialog] {
        ran = dialog.isVisible();
        dialog.CmdCancelClick();
    });
    result = dialog.ShowModal();
    // ShowModal may return before the timer has fired. Running the events now lets it fire while
    // ran, which it captures by reference, still exists.
    QApplication::processEvents();
    EXPECT_EQ(result, framework::kModalCancel);
    EXPECT_FALSE(ran);
    // The refused pop-up must leave the mark alone, as it belongs to the other one that is still
    // open.
    EXPECT_TRUE(owner.Busy());
}

} // namespace

int main(int argc, char **argv)
{
    // Widgets need a QApplication, so it is set up before any test can run. The command line is
    // left to GoogleTest, and the test result becomes the exit code.
    ui_test::EnsureQtApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
