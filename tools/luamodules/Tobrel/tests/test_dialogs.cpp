// The CTRL and FAWS enable dialogs in process: the test's Lua state requires
// riravodu, defines the fake CFP of the script tests, and a hand works each
// modal dialog with QTest.
#include "LuaModuleTestSupport.h"
#include "QtTestSupport.h"
#include "port/msgbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// Controls carry their numeric resource id as the Qt object name, so the search is by its decimal
// text and by type: an id that exists with another class counts as missing. The throw gives the id
// instead of letting a null reference through. Where an id occurs on several pages, pass the page
// as the scope, not the dialog.
template <typename T> T &Find(QWidget &scope, int id)
{
    auto *widget = scope.findChild<T *>(QString::number(id));
    if (widget == nullptr)
        throw std::runtime_error("no control " + std::to_string(id));
    return *widget;
}

// The page with this resource id (control ids repeat between pages).
QWidget &Page(QWidget &dialog, int id)
{
    return Find<QWidget>(dialog, id);
}

void Press(QWidget &scope, int id)
{
    Find<QPushButton>(scope, id).click();
}

// Joins the tab texts with a bar, so that one comparison checks number, order and wording, as in
// "0|1|2|3".
std::string Tabs(QTabBar &bar)
{
    std::string text;
    for (int i = 0; i < bar.count(); ++i)
        text += (i ? "|" : "") + bar.tabText(i).toStdString();
    return text;
}

// Each test gets a fresh Lua state with a fresh fake. The dialogs run for real; only the message
// boxes are replaced, by a recorder.
class CfpDialogs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The Qt application has to exist before the module creates a widget.
        ui_test::EnsureQtApplication();
        previous_ = port::setMessageBoxService(boxes_);
        ASSERT_EQ(lua_.Run("dofile([[" + std::string(ORVELIN_SOURCE_DIR) +
                           "/tools/luamodules/Tobrel/tests/lua/fake_cfp.lua]]) require 'riravodu' "
                           "riravodu.Open() fake.regs[0x8000] = 14"),
                  "");
    }
    // The message box service is shared by the process, so the former one goes back before the
    // next test.
    void TearDown() override { port::setMessageBoxService(previous_); }

    // Connects (the NVR read gives the lane counts), then shows the dialog
    // (ShowCtrl or ShowFaws) with the hand on it; its result.
    int Show(const char *function, std::function<void(QWidget &)> work)
    {
        // The log is emptied after connecting, so that Count sees only the calls made by the
        // dialog.
        EXPECT_EQ(lua_.Run("riravodu.Connect(1) fake.log = {}"), "");
        // The hand has to be set up before the Lua call, which blocks in the modal dialog until
        // `work` closes it. Every `work` must therefore end with a press or a close that ends the
        // dialog.
        lua_module_test::WhenModal(std::move(work));
        EXPECT_EQ(lua_.Run(std::string("result = riravodu.") + function + "()"), "");
        return static_cast<int>(lua_.Number("result"));
    }
    // Counts the logged calls that begin with the prefix. The blank matters: "write " takes the
    // register writes and leaves out "write_ctrl".
    double Count(const char *prefix) { return Eval("fake.count('" + std::string(prefix) + "')"); }
    // Goes through the global `v`, and the expression must give a number; for a register that may
    // be unset, add a fallback such as "or -1".
    double Eval(const std::string &expression)
    {
        EXPECT_EQ(lua_.Run("v = " + expression), "");
        return lua_.Number("v");
    }

    lua_module_test::LuaState lua_;
    std::shared_ptr<port::RecordingMessageBox> boxes_ = std::make_shared<port::RecordingMessageBox>();
    std::shared_ptr<port::MessageBoxService> previous_;
};

TEST_F(CfpDialogs, WithoutAModuleOnlyThePinsAreOfferedAndWritten)
{
    // Alarm word 2 sets entry 5 of the alarm record, which the dialog takes as no module. Bit 28
    // of the ctrl word is the reference clock entry, hence combo index 1 below.
    ASSERT_EQ(lua_.Run("fake.alarm = 2 fake.ctrl = 0x10000000"), "");
    std::string tabs;
    int combo = -1;
    const int result = Show("ShowCtrl", [&](QWidget &d) {
        EXPECT_EQ(d.windowTitle(), "CTRL");
        tabs = Tabs(Find<QTabBar>(d, 1064));
        combo = Find<QComboBox>(Page(d, 145), 1010).currentIndex();
        Find<QCheckBox>(Page(d, 145), 1007).setChecked(true);
        // Apply (3) writes the pins once and keeps the dialog open; Cancel (1067) then ends it
        // with 2 and writes nothing more. Checking Vcc adds bit 12, so 0x10000000 becomes
        // 0x10001000.
        Press(d, 3);
        Press(d, 1067);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(tabs, "Hardware Pin");
    EXPECT_EQ(combo, 1);
    EXPECT_EQ(Count("write_ctrl"), 1);
    EXPECT_EQ(Count("write "), 0);
    EXPECT_EQ(Eval("fake.ctrl"), 0x10001000);
}

TEST_F(CfpDialogs, FourNetworkLanesShapeTheLanePages)
{
    // The high half of the byte is the network lane count and the low half the host lane count:
    // 0x4A gives 4 and 10.
    ASSERT_EQ(lua_.Run("fake.regs[0x8009] = 0x4A"), "");
    std::string ctrlTabs, enabled, rxLanes, hostLanes;
    Show("ShowCtrl", [&](QWidget &d) {
        ctrlTabs = Tabs(Find<QTabBar>(d, 1064));
        // The ids in lane order; they jump from 1024 to 1032 between lanes 3 and 4. The boxes past
        // the lane count stay on the page, disabled.
        for (int id : {1021, 1022, 1023, 1024, 1032, 1033, 1034, 1035, 1036, 1037}) {
            auto &lane = Find<QCheckBox>(Page(d, 132), id);
            if (lane.isEnabled())
                enabled += lane.text().toStdString() + ",";
        }
        rxLanes = Tabs(Find<QTabBar>(Page(d, 134), 1065));
        hostLanes = Tabs(Find<QTabBar>(Page(d, 135), 1054));
        Press(d, 1066);
    });
    EXPECT_EQ(ctrlTabs, "Hardware Pin|Host Lane|Network Lane (Tx)|Network Lane (Rx)");
    EXPECT_EQ(enabled, "Lane 0,Lane 1,Lane 2,Lane 3,");
    EXPECT_EQ(rxLanes, "0|1|2|3");
    EXPECT_EQ(hostLanes, "0|1|2|3|4|5|6|7|8|9");

    std::string fawsTabs, networkLanes, fawsHostLanes;
    const int result = Show("ShowFaws", [&](QWidget &d) {
        EXPECT_EQ(d.windowTitle(), "FAWS Enable Registers");
        fawsTabs = Tabs(Find<QTabBar>(d, 1068));
        networkLanes = Tabs(Find<QTabBar>(Page(d, 140), 1054));
        fawsHostLanes = Tabs(Find<QTabBar>(Page(d, 142), 1063));
        Press(d, 1071);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(fawsTabs, "General FAWS|Host Lane FAWS|Network Lane FAWS");
    EXPECT_EQ(networkLanes, "0|1|2|3");
    EXPECT_EQ(fawsHostLanes, "0|1|2|3|4|5|6|7|8|9");
}

TEST_F(CfpDialogs, TypedAmplitudeIsWrittenAsItsLowByte)
{
    const int result = Show("ShowCtrl", [&](QWidget &d) {
        Find<QTabBar>(d, 1064).setCurrentIndex(3);
        QWidget &rx = Page(d, 134);
        Find<QTabBar>(rx, 1065).setCurrentIndex(2);
        auto &amplitude = Find<QLineEdit>(rx, 1055);
        amplitude.selectAll();
        // The field drops the letter and keeps "300", of which the register takes the low byte:
        // 300 - 256 = 44. Lane 2 is register 0xA282; lane 0 at 0xA280 must stay 0.
        QTest::keyClicks(&amplitude, "3x00");
        Press(d, 1066);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Eval("fake.regs[0xA282] % 256"), 44);
    EXPECT_EQ(Eval("fake.regs[0xA280] or -1"), 0);
}

TEST_F(CfpDialogs, MclkItemsMapToTheirValues)
{
    int result = Show("ShowCtrl", [&](QWidget &d) {
        Find<QComboBox>(Page(d, 132), 1027).setCurrentText("1/16 of Host");
        Press(d, 1066);
    });
    EXPECT_EQ(result, 0);
    // Dividing by 32 and taking the rest by 8 cuts out bits 5 to 7, the field of this combo.
    EXPECT_EQ(Eval("math.floor(fake.regs[0xA011] / 32) % 8"), 7);

    // A value with no item leaves the combo as it was.
    ASSERT_EQ(lua_.Run("fake.regs[0xA011] = 3 * 32"), "");
    QString shown;
    // The field now reads 3, which no item stands for, so the choice of the first show must still
    // be there.
    result = Show("ShowCtrl", [&](QWidget &d) {
        shown = Find<QComboBox>(Page(d, 132), 1027).currentText();
        Press(d, 1067);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(shown, "1/16 of Host");
}

TEST_F(CfpDialogs, AFailingHostWriteEndsOkWithItsStatus)
{
    // The write order is pins, host, network Tx, network Rx. The pins go out, the host write stops
    // at its first register with 9, and the registers after it must see no write at all.
    ASSERT_EQ(lua_.Run("fake.write_fail[0xA014] = 9"), "");
    const int result = Show("ShowCtrl", [&](QWidget &d) { Press(d, 1066); });
    EXPECT_EQ(result, 9);
    EXPECT_EQ(Count("write_ctrl"), 1);
    EXPECT_EQ(Count("write A014"), 1);
    EXPECT_EQ(Count("write A011"), 0);
    EXPECT_EQ(Count("write A013"), 0);
    EXPECT_EQ(Count("write A012"), 0);
    EXPECT_EQ(Count("write A28"), 0);
}

TEST_F(CfpDialogs, AllOnSetsAllTenNetworkLanes)
{
    ASSERT_EQ(lua_.Run("fake.regs[0x8009] = 0x4A"), "");
    bool laneShown = false;
    const int result = Show("ShowFaws", [&](QWidget &d) {
        Find<QTabBar>(d, 1068).setCurrentIndex(2);
        QWidget &network = Page(d, 140);
        Press(network, 1130);
        laneShown = Find<QCheckBox>(network, 1108).isChecked();
        Press(d, 1069);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(laneShown);
    // One write per lane and register group, A240 to A249 and A250 to A259, although only four
    // lanes have a tab.
    EXPECT_EQ(Count("write A24"), 10);
    EXPECT_EQ(Count("write A25"), 10);
    EXPECT_EQ(Eval("fake.regs[0xA249]"), 0xFFFF);
    EXPECT_EQ(Eval("fake.regs[0xA259]"), 0xE0DC);
    EXPECT_EQ(Eval("fake.regs[0xA429]"), 0);
}

TEST_F(CfpDialogs, DialogsReopenOnTheirLastTab)
{
    Show("ShowCtrl", [&](QWidget &d) {
        Find<QTabBar>(d, 1064).setCurrentIndex(2);
        Press(d, 1067);
    });
    Show("ShowFaws", [&](QWidget &d) {
        Find<QTabBar>(d, 1068).setCurrentIndex(1);
        d.close();
    });
    int ctrlTab = -1, fawsTab = -1;
    bool txShown = false;
    Show("ShowCtrl", [&](QWidget &d) {
        ctrlTab = Find<QTabBar>(d, 1064).currentIndex();
        // The tab bar and the page stack are separate widgets, so the visible page is checked
        // besides the index.
        txShown = Page(d, 132).isVisible() && !Page(d, 145).isVisible();
        Press(d, 1067);
    });
    const int result = Show("ShowFaws", [&](QWidget &d) {
        fawsTab = Find<QTabBar>(d, 1068).currentIndex();
        Press(d, 1071);
    });
    EXPECT_EQ(ctrlTab, 2);
    EXPECT_TRUE(txShown);
    EXPECT_EQ(fawsTab, 1);
    EXPECT_EQ(result, 2);
}

// Every page of both dialogs, grabbed offscreen.
TEST_F(CfpDialogs, ScreenshotsOfEveryPage)
{
    const std::string folder = std::string(ORVELIN_BUILD_TEST_DIR) + "/screenshots";
    // Walks the tabs of the open dialog and saves a picture of each; the size and colour limits
    // catch an empty or collapsed page.
    auto grabAll = [&](QWidget &d, int tabBar, const char *prefix) {
        auto &tabs = Find<QTabBar>(d, tabBar);
        for (int tab = 0; tab < tabs.count(); ++tab) {
            tabs.setCurrentIndex(tab);
            const QImage shot = d.grab().toImage();
            EXPECT_GT(shot.width(), 300) << prefix << tab;
            EXPECT_GT(shot.height(), 200) << prefix << tab;
            EXPECT_GT(ui_test::CountColours(shot), 3) << prefix << tab;
            EXPECT_TRUE(ui_test::SaveScreenshot(
                shot, folder, (std::string(prefix) + std::to_string(tab) + ".png").c_str()));
        }
    };
    int pages = 0;
    Show("ShowCtrl", [&](QWidget &d) {
        grabAll(d, 1064, "cfp_ctrl_tab");
        pages += Find<QTabBar>(d, 1064).count();
        Press(d, 1067);
    });
    Show("ShowFaws", [&](QWidget &d) {
        grabAll(d, 1068, "cfp_faws_tab");
        pages += Find<QTabBar>(d, 1068).count();
        Press(d, 1071);
    });
    // Four CTRL tabs and three FAWS tabs, which needs the fake to report a module as present.
    EXPECT_EQ(pages, 7);
}

} // namespace
