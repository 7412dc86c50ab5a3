// The no-frame window on its channel (offscreen) over an emulated no-frame
// module: the buttons and tabs of each build, which applied dialogs and
// functions start the chart anew, the loopback status and the lane count at
// the next tick, and the optical module's removal seen in the module's
// status: the log line, the open dialog closed and the transceiver settings
// read again.
#include "NoframeOverEmulator.h"

#include "noframe/ui/DlgCounterSetting.h"
#include "noframe/ui/DlgErrorAlarm.h"
#include "noframe/ui/DlgPortSetting.h"
#include "noframe/ui/DlgTestPattern.h"
#include "noframe/ui/FrmResultAll.h"

#include "framework/CommonParams.h"
#include "framework/LogCtrl.h"
#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"
#include "framework/ui/ResultCfp.h"
#include "framework/ui/ResultChart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace moduletest;
using namespace noframe;

// Counts what the channel asks its window to clear, and passes it on.
struct TChartClears : INoframeView {
    // Must point at the open window before the channel gets this view, because ClearChart uses it
    // without a check. It has to be set again whenever the window is reopened.
    TForm_NoframeMain *form = nullptr;
    int count = 0;
    void ClearChart() override
    {
        ++count;
        form->ClearChart();
    }
};

// Positions of the setting buttons on the window.
enum TButtonIndex { kTestPatternButton, kErrorAlarmButton, kCounterButton, kPortButton };

class NoframeMainForm : public TNoframeWindow
{
  protected:
    NoframeMainForm() : TNoframeWindow({.OpenWindow = false, .EmulatedModule = true}) {}

    void SetUp() override
    {
        // The base prepares the application first, then the window is opened, and only then can
        // the counter take the window's place as the channel's view.
        TNoframeWindow::SetUp();
        Open(kLisavet);
        clears.form = &Form();
        Channel().SetNoframeView(&clears);
    }
    void TearDown() override
    {
        // The window goes back in as the view before the base tears down, so closing no longer
        // runs through the counter. Without an application instance there is no channel to hand it
        // to.
        if (framework::AppInstance != nullptr)
            Channel().SetNoframeView(&Form());
        TNoframeWindow::TearDown();
    }
    framework::TListParameter &List(std::uint16_t id)
    {
        return dynamic_cast<framework::TListParameter &>(*Params().FindFromID(id));
    }
    // Opens a dialog from its setting button and presses OK.
    void ApplyDialog(int index)
    {
        OpenDialog<framework::TForm_DialogBase>(index).CmdOKClick();
        // OK must also have closed the dialog, so the next case starts with none active.
        EXPECT_EQ(Form().GetActiveDialog(), nullptr);
    }

    TChartClears clears;
};

TEST_F(NoframeMainForm, ButtonsAndTabsOfEveryBuild)
{
    for (const TBuild &build : {kLisavet, kOmbrique, kVantrell, kSulkor}) {
        SCOPED_TRACE(build.Title);
        // The counter still points at the window about to be closed, so the window itself is put
        // back as the view before Close.
        Channel().SetNoframeView(&Form());
        Close();
        Open(build);
        std::vector<std::pair<int, std::string>> buttons;
        // Tag and caption are compared as pairs in button order. The tags 10, 11 and 5 are the
        // same numbers that appear as "set 10", "set 11" and "set 5" when those dialogs are
        // applied.
        for (int i = 0; i < Form().GetSettingButtonCount(); ++i)
            buttons.emplace_back(Form().GetSettingButton(i)->Tag, Form().GetSettingButton(i)->Caption);
        EXPECT_EQ(buttons, (std::vector<std::pair<int, std::string>>{{10, "Test Pattern"},
                                                                     {11, "Error/Alarm"},
                                                                     {9, "Counter"},
                                                                     {5, "Port"},
                                                                     {13, "MDIO"},
                                                                     {6, "Clock"},
                                                                     {12, "Transceiver"}}));
        // Stops the test on a wrong count, since the three sheets are then fetched by position.
        ASSERT_EQ(Form().GetResultSheetCount(), 3);
        EXPECT_NE(dynamic_cast<TFrame_ResultAll *>(Form().GetResultSheet(0)), nullptr);
        EXPECT_NE(dynamic_cast<framework::ui::TFrame_ResultCfp *>(Form().GetResultSheet(1)), nullptr);
        EXPECT_NE(dynamic_cast<framework::ui::TFrame_ResultChart *>(Form().GetResultSheet(2)), nullptr);
        // No streams and no capture.
        const framework::TMeasFunctions allowed = Channel().MeasControl().AllowedFunctions();
        EXPECT_TRUE(allowed.Contains(framework::mfCounter));
        EXPECT_FALSE(allowed.Contains(framework::mfStream));
        EXPECT_FALSE(allowed.Contains(framework::mfCapture));
        EXPECT_TRUE(Channel().NoframeData().CommonData.HasCfp);
    }
    // SetUp's pointer belongs to a window closed in the loop, so it is renewed for the last
    // build's window before the counter becomes the view again.
    clears.form = &Form();
    Channel().SetNoframeView(&clears);
}

TEST_F(NoframeMainForm, WhatStartsTheChartAnew)
{
    struct TCase {
        const char *name;
        std::function<void()> what;
        int clears;
        std::vector<std::string> sent;
    };
    // The cases share one window and run in this order, so the counter is started and stopped
    // again before the first dialog is applied. The lambdas only run inside the loop, after the
    // count and the journal are cleared.
    const TCase cases[] = {
        {"counter start",
         [&] { Channel().ExecuteFunction(framework::mfCounter, framework::moStart, false, nullptr); },
         1,
         {}},
        {"counter stop",
         [&] { Channel().ExecuteFunction(framework::mfCounter, framework::moStop, false, nullptr); },
         0,
         {}},
        // Before and after the values go.
        {"Port applied", [&] { ApplyDialog(kPortButton); }, 2, {"set 5"}},
        // The chart's settings stay in the window.
        {"Counter applied", [&] { ApplyDialog(kCounterButton); }, 2, {}},
        {"Test Pattern applied", [&] { ApplyDialog(kTestPatternButton); }, 0, {"set 10"}},
        {"Error/Alarm applied", [&] { ApplyDialog(kErrorAlarmButton); }, 0, {"set 11"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        clears.count = 0;
        Current->journal.clear();
        c.what();
        // The count is compared exactly, so a chart cleared once too often fails just like one not
        // cleared at all.
        EXPECT_EQ(clears.count, c.clears);
        EXPECT_EQ(Sent(), c.sent);
    }
}

TEST_F(NoframeMainForm, LoopbackAndLaneCountFollowAtTheNextTick)
{
    List(ID_LOOPBACK_MODE).SetSelectedIndex(1);
    // Setting the list alone must not move the status bit. It changes in UpdateResults, and the
    // second round below checks that the bit is also taken away again.
    EXPECT_FALSE(Channel().MeasControl().StatusBits().Contains(framework::msLoopback));
    Channel().UpdateResults();
    EXPECT_TRUE(Channel().MeasControl().StatusBits().Contains(framework::msLoopback));
    List(ID_LOOPBACK_MODE).SetSelectedIndex(0);
    Channel().UpdateResults();
    EXPECT_FALSE(Channel().MeasControl().StatusBits().Contains(framework::msLoopback));
    EXPECT_EQ(Channel().NoframeData().LaneCount(), 10);
    List(ID_LANE_SELECT).SetSelectedIndex(1);
    Channel().UpdateResults();
    EXPECT_EQ(Channel().NoframeData().LaneCount(), 20);
}

TEST_F(NoframeMainForm, TheOpticalModuleRemovedIsLoggedClosesTheDialogAndRereadsTheTransceiver)
{
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() /
        ("noframe_cfp_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // A run that stopped at an ASSERT leaves its folder behind, and the same seed gives the same
    // name. Old log files would add their events to the ones collected below; a folder that does
    // not exist is no error here.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Channel().LogControl().SetDirectory(dir.string());
    // Logging starts before the module is inserted, because the insertion is the first event
    // expected in the log.
    Channel().StartStopLog(true);
    ASSERT_TRUE(Channel().LogControl().Started());

    // Inserted first: the module's state is known.
    Source().SetCfpAbsent(false);
    // The tick takes over the module's status. Removal is a change from inserted (1) to removed
    // (2), so the inserted state has to be seen first.
    Channel().UpdateResults();
    ASSERT_EQ(Channel().CfpStatus(), 1);
    OpenDialog<TForm_TestPattern>(kTestPatternButton);

    // Removed: the module answers no transceiver settings.
    const std::size_t reads = Source().ReadCount(framework::TRANSCEIVER_BLOCK_ID);
    Source().SetCfpAbsent(true);
    Channel().UpdateResults();
    EXPECT_EQ(Channel().CfpStatus(), 2);
    EXPECT_EQ(Form().GetActiveDialog(), nullptr);
    // Exactly one more read than before the removal: the settings are asked for again once, and
    // the failed answer does not lead to a second try within the tick.
    EXPECT_EQ(Source().ReadCount(framework::TRANSCEIVER_BLOCK_ID), reads + 1);
    // The indicator is found by its position, and a negative one would not be a valid index for
    // the call that follows.
    ASSERT_GE(Form().TransIndicator(), 0);
    const framework::TIndicator *indicator = Form().GetIndicator(Form().TransIndicator());
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->Visible);
    EXPECT_EQ(indicator->Text, "  Failed to read transceiver settings");

    // Logging ends before the files are read, so nothing is added to them meanwhile.
    Channel().StartStopLog(false);
    std::vector<std::string> events;
    // Searches subfolders as well, so the test does not depend on how the log names or arranges
    // its files.
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) {
            // Where the stream does not translate line ends, getline leaves the '\r' of a CRLF
            // pair on the line, and the comparison with the plain text would fail.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Keeps the line from the event text on, so whatever the log writes in front of it
            // does not matter.
            if (line.find("Optical Module") != std::string::npos)
                events.push_back(line.substr(line.find("Optical Module")));
        }
    }
    // Comparing the whole vector also checks the order and that neither event was logged twice.
    EXPECT_EQ(events, (std::vector<std::string>{"Optical Module Inserted", "Optical Module Removed"}));
    fs::remove_all(dir);
}

} // namespace
