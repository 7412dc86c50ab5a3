// DlgOpen in process: the test's Lua state requires Quessel from the build's
// Script/Common/, and a hand works the modal dialog with QTest.
#include "LuaModuleTestSupport.h"
#include "QtTestSupport.h"
#include "port/msgbox.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace
{

// Looks a list up by its control id, which the dialog sets as a decimal object name. A missing
// list throws because gtest's ASSERT macros work only in functions returning void.
QListWidget &List(QWidget &dialog, int id)
{
    auto *list = dialog.findChild<QListWidget *>(QString::number(id));
    if (list == nullptr)
        throw std::runtime_error("no list " + std::to_string(id));
    return *list;
}

constexpr int kLaneNo = 1002;
// Indexed by lambda number, so entry 0 is a filler that AllLists steps over.
constexpr int kLambdaList[] = {0, 1001, 1003, 1004, 1005};

// The lanes of a list, "sel" marking the selected ones with a star.
std::string Lanes(QListWidget &list)
{
    std::string text;
    for (int row = 0; row < list.count(); ++row) {
        if (!text.empty())
            text += ' ';
        text += list.item(row)->text().toStdString();
        if (list.item(row)->isSelected())
            text += '*';
    }
    return text;
}

// A click on a lane in a list, as the operator makes it.
void ClickLane(QListWidget &list, int lane)
{
    const auto items = list.findItems(QString::number(lane), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    // The click uses viewport coordinates, so the item must be scrolled into view before its
    // rectangle is taken; the lambda lists are at most 110 pixels high.
    list.scrollToItem(items[0]);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(items[0]).center());
}

// click() runs the connected slots before it returns, so a case can read the lists straight after
// a press. A missing button fails the test but ends only this function; the caller goes on.
void Press(QWidget &dialog, int id)
{
    auto *button = dialog.findChild<QPushButton *>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

std::string AllLists(QWidget &dialog)
{
    std::string text = "[" + Lanes(List(dialog, kLaneNo)) + "]";
    for (int k = 1; k <= 4; ++k)
        text += " [" + Lanes(List(dialog, kLambdaList[k])) + "]";
    return text;
}

// One run of the dialog: the table goes in, work plays the operator, and the fields after it are
// what must come out. Result 1 is OK, 2 is Cancel.
struct LaneCase {
    const char *name;
    const char *table; // the script's table, a Lua constructor
    // Works the dialog and closes it; gives what it saw.
    std::function<std::string(QWidget &)> work;
    std::string seen;
    int result;
    const char *after; // table.concat of the table afterwards
    size_t boxes;
};

// Cases print as their names.
void PrintTo(const LaneCase &c, std::ostream *out)
{
    *out << c.name;
}

// Table entry n stands for lane n - 1, so lanes 0 to 4 go to lambda 1, lanes 5 to 9 to lambda 2,
// and so on.
const char *kByFive = "{1,1,1,1,1,2,2,2,2,2,3,3,3,3,3,4,4,4,4,4}";

const LaneCase kCases[] = {
    {"AMappingConfirmedComesBackUnchanged", kByFive,
     [](QWidget &d) {
         std::string seen = AllLists(d);
         Press(d, 1006);
         return seen;
     },
     "[] [0 1 2 3 4] [5 6 7 8 9] [10 11 12 13 14] [15 16 17 18 19]", 1,
     "1,1,1,1,1,2,2,2,2,2,3,3,3,3,3,4,4,4,4,4", 0},
    {"OkIsRefusedUntilEveryLaneIsAssigned", "{}",
     [](QWidget &d) {
         // With all 20 lanes unassigned, OK raises the message box and leaves the dialog open,
         // hence "1 20".
         Press(d, 1006);
         std::string seen = std::to_string(d.isVisible()) + " " + std::to_string(List(d, kLaneNo).count());
         // Lambda 4 first: the lanes then fill each lambda from the top of "LaneNo".
         for (int id : {10, 8, 6, 4}) {
             // Moved lanes leave the list, so rows 0 to 4 are the next five lanes in each round: 0
             // to 4 go to lambda 4, then 5 to 9 to lambda 3.
             for (int lane = 0; lane < 5; ++lane)
                 List(d, kLaneNo).item(lane)->setSelected(true);
             Press(d, id);
         }
         Press(d, 1006);
         return seen;
     },
     "1 20", 1, "4,4,4,4,4,3,3,3,3,3,2,2,2,2,2,1,1,1,1,1", 1},
    {"ASixthSelectedLaneIsDeselected", "{}",
     [](QWidget &d) {
         for (int lane = 0; lane < 6; ++lane)
             ClickLane(List(d, kLaneNo), lane);
         std::string seen = Lanes(List(d, kLaneNo)).substr(0, 16);
         Press(d, 1007);
         return seen;
     },
     "0* 1* 2* 3* 4* 5", 2, "", 0},
    {"AFullerLambdaTakesOnlyItsFreePlaces", "{1,1,1}",
     [](QWidget &d) {
         for (int lane = 3; lane <= 6; ++lane)
             ClickLane(List(d, kLaneNo), lane);
         // Lambda 1 holds lanes 0 to 2 and has two places left: of the selected 3 to 6, lanes 3
         // and 4 move, while 5 and 6 stay behind, still selected.
         Press(d, 4);
         std::string seen = Lanes(List(d, kLambdaList[1])) + " | " + Lanes(List(d, kLaneNo)).substr(0, 7);
         Press(d, 7); // nothing selected in lambda 2: nothing moves
         Press(d, 4); // lambda 1 is full now
         seen += " | " + std::to_string(List(d, kLaneNo).count());
         Press(d, 1007);
         return seen;
     },
     "0 1 2 3 4 | 5* 6* 7 | 15", 2, "1,1,1", 0},
    {"ALaneMovedBackGoesToItsNumericPlace", "{1,1,1,0,1,1,1,1,2,2,2,2,3,2,2,0,3,3,3,4}",
     [](QWidget &d) {
         std::string seen = Lanes(List(d, kLaneNo));
         // Lambda 3 starts with 12, 16, 17 and 18. Sent back to a list of 3 and 15, lanes 12 and
         // 17 must give 3 12 15 17; sorting as text would put 12 before 3.
         ClickLane(List(d, kLambdaList[3]), 12);
         ClickLane(List(d, kLambdaList[3]), 17);
         Press(d, 9);
         seen += " | " + AllLists(d);
         Press(d, 1007);
         return seen;
     },
     "3 15 | [3 12 15 17] [0 1 2 4 5 6 7] [8 9 10 11 13 14] [16 18] [19]", 2,
     "1,1,1,0,1,1,1,1,2,2,2,2,3,2,2,0,3,3,3,4", 0},
    {"TheCloseBoxIsCancel", kByFive,
     [](QWidget &d) {
         for (int lane = 0; lane < 5; ++lane)
             ClickLane(List(d, kLambdaList[1]), lane);
         Press(d, 5);
         std::string seen = Lanes(List(d, kLaneNo));
         // Closing the window makes QDialog call reject(), which the dialog overrides to end with
         // 2. The table stays as it was although the lists have already changed.
         d.close();
         return seen;
     },
     "0 1 2 3 4", 2, "1,1,1,1,1,2,2,2,2,2,3,3,3,3,3,4,4,4,4,4", 0},
    {"TableValuesAreTruncatedAndOutsideValuesUnassigned", "{2.7,7,-1,'x',4.99,1}",
     [](QWidget &d) {
         // 2.7 becomes 2 and 4.99 becomes 4, while 7, -1 and the string x leave lanes 1 to 3
         // unassigned.
         std::string seen = AllLists(d);
         Press(d, 1007);
         return seen;
     },
     "[1 2 3 6 7 8 9 10 11 12 13 14 15 16 17 18 19] [5] [0] [] [4]", 2, "2.7,7,-1,x,4.99,1", 0},
    {"OverfullLambdasAreShownAndAccepted", "{1,1,1,1,1,1,1,1,1,1,2,2,2,2,2,2,2,2,2,2}",
     [](QWidget &d) {
         // The limit of five applies to moves, not to the starting mapping or to OK, so ten lanes
         // in one lambda pass through.
         std::string seen = AllLists(d);
         Press(d, 1006);
         return seen;
     },
     "[] [0 1 2 3 4 5 6 7 8 9] [10 11 12 13 14 15 16 17 18 19] [] []", 1,
     "1,1,1,1,1,1,1,1,1,1,2,2,2,2,2,2,2,2,2,2", 0},
    {"ClearPutsEveryLaneBackUnassigned", kByFive,
     [](QWidget &d) {
         Press(d, 3);
         std::string seen = AllLists(d);
         Press(d, 1007);
         return seen;
     },
     "[0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19] [] [] [] []", 2,
     "1,1,1,1,1,2,2,2,2,2,3,3,3,3,3,4,4,4,4,4", 0},
};

class LaneMapping : public ::testing::TestWithParam<LaneCase>
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        // The recorder replaces the message box service so that the warnings of a refused OK can
        // be counted; TearDown puts the previous service back for later tests.
        previous_ = port::setMessageBoxService(boxes_);
        ASSERT_EQ(lua_.Run("require 'Quessel'"), "");
    }
    void TearDown() override { port::setMessageBoxService(previous_); }

    lua_module_test::LuaState lua_;
    std::shared_ptr<port::RecordingMessageBox> boxes_ = std::make_shared<port::RecordingMessageBox>();
    std::shared_ptr<port::MessageBoxService> previous_;
};

TEST_P(LaneMapping, WorksTheDialog)
{
    const LaneCase &c = GetParam();
    std::string seen;
    // Registered before the script runs, because DlgOpen stays inside exec() until the dialog
    // closes.
    lua_module_test::WhenModal([&](QWidget &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Virtual Lane Mapping");
        seen = c.work(dialog);
        // A case that leaves the dialog open would keep exec() from returning, so Cancel ends it.
        if (dialog.isVisible())
            Press(dialog, 1007);
    });
    ASSERT_EQ(lua_.Run(std::string("t = ") + c.table + " result = Quessel.DlgOpen(0, t)"), "");
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(lua_.Number("result"), c.result);
    EXPECT_EQ(lua_.Eval("table.concat(t, ',')"), c.after);
    const auto boxes = boxes_->boxes();
    ASSERT_EQ(boxes.size(), c.boxes);
    for (const auto &box : boxes) {
        EXPECT_EQ(box.text, "There is a lane belonging to no lambda.");
        EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
    }
}

INSTANTIATE_TEST_SUITE_P(Quessel, LaneMapping, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(QuesselModule, WithoutATableNoDialogOpens)
{
    ui_test::EnsureQtApplication();
    lua_module_test::LuaState lua;
    // The second call does pass a table, but 5 is the topmost argument, so it gives -1 as well.
    ASSERT_EQ(lua.Run("require 'Quessel' a = Quessel.DlgOpen() b = Quessel.DlgOpen({}, 5)"), "");
    EXPECT_EQ(lua.Number("a"), -1);
    EXPECT_EQ(lua.Number("b"), -1);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
}

TEST(QuesselModule, ScreenshotOfTheDialog)
{
    ui_test::EnsureQtApplication();
    lua_module_test::LuaState lua;
    QImage shot;
    lua_module_test::WhenModal([&](QWidget &dialog) {
        shot = dialog.grab().toImage();
        Press(dialog, 1007);
    });
    ASSERT_EQ(lua.Run(std::string("require 'Quessel' Quessel.DlgOpen(") + kByFive + ")"), "");
    EXPECT_GT(shot.width(), 200);
    EXPECT_GT(shot.height(), 200);
    EXPECT_GT(ui_test::CountColours(shot), 3);
    EXPECT_TRUE(ui_test::SaveScreenshot(shot, std::string(ORVELIN_BUILD_TEST_DIR) + "/screenshots",
                                        "quessel_lane_mapping.png"));
}

} // namespace
