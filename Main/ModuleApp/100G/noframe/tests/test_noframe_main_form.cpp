// The no-frame window on its channel (offscreen), over stand-ins of the
// manager's exports: the buttons and tabs of each build, which settings and
// functions start the chart anew, the loopback status at the next tick, and
// the optical module's removal re-reading the transceiver settings.
#include "noframe/app/NoframeMain.h"
#include "noframe/ui/FrmNoframeMain.h"

#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"
#include "framework/ui/ResultCfp.h"
#include "framework/ui/ResultChart.h"
#include "ui/FrmPlaceholders.h"

#include "AmIf.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t, int32_t *state)
{
    *state = 0;
    return 0;
}

extern "C" int32_t AmIfMessageBox(HWND, const char *, const char *, uint32_t)
{
    return 1;
}

namespace
{

using namespace noframe;

// What the window is told to clear.
struct TChartClears : INoframeView {
    int count = 0;
    void ClearChart() override { ++count; }
};

class NoframeMainForm : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "noframe_main_form";
        static char *argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }
    void Open(int mode)
    {
        CreateNoframeChannels(0x604, "No Frame", mode, "NO4");
        channel = std::make_unique<NoframeChannel>(nullptr, reinterpret_cast<HQVCHANNEL>(0x100));
        auto window = std::make_unique<TForm_NoframeMain>(*channel);
        form = window.get();
        channel->AttachWindow(std::move(window));
    }
    void TearDown() override
    {
        form = nullptr;
        channel.reset();
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
    }
    TChartClears clears;
    std::unique_ptr<NoframeChannel> channel;
    TForm_NoframeMain *form = nullptr;
};

TEST_F(NoframeMainForm, ButtonsAndTabsOfEveryBuild)
{
    for (int mode : {3, 2, 7, 5}) {
        SCOPED_TRACE(mode);
        Open(mode);
        std::vector<std::pair<int, std::string>> buttons;
        for (int i = 0; i < form->GetSettingButtonCount(); ++i)
            buttons.emplace_back(form->GetSettingButton(i)->Tag, form->GetSettingButton(i)->Caption);
        EXPECT_EQ(buttons, (std::vector<std::pair<int, std::string>>{{10, "Test Pattern"},
                                                                     {11, "Error/Alarm"},
                                                                     {9, "Counter"},
                                                                     {5, "Port"},
                                                                     {13, "MDIO"},
                                                                     {6, "Clock"},
                                                                     {12, "Transceiver"}}));
        ASSERT_EQ(form->GetResultSheetCount(), 3);
        auto *statistics = dynamic_cast<ethernet::TPlaceholderSheet *>(form->GetResultSheet(0));
        ASSERT_NE(statistics, nullptr);
        EXPECT_EQ(statistics->Caption(), "Statistics");
        EXPECT_NE(dynamic_cast<framework::ui::TFrame_ResultCfp *>(form->GetResultSheet(1)), nullptr);
        EXPECT_NE(dynamic_cast<framework::ui::TFrame_ResultChart *>(form->GetResultSheet(2)), nullptr);
        // No streams and no capture.
        const framework::TMeasFunctions allowed = channel->MeasControl().AllowedFunctions();
        EXPECT_TRUE(allowed.Contains(framework::mfCounter));
        EXPECT_FALSE(allowed.Contains(framework::mfStream));
        EXPECT_FALSE(allowed.Contains(framework::mfCapture));
        EXPECT_TRUE(channel->NoframeData().CommonData.HasCfp);
        TearDown();
    }
}

TEST_F(NoframeMainForm, WhatStartsTheChartAnew)
{
    Open(3);
    form->ClearChart(); // the window's own answer reaches the chart sheet
    channel->SetNoframeView(&clears);
    struct TCase {
        const char *name;
        std::function<void()> what;
        int clears;
    };
    const TCase cases[] = {
        {"counter start",
         [&] { channel->ExecuteFunction(framework::mfCounter, framework::moStart, false, nullptr); }, 1},
        {"counter stop",
         [&] { channel->ExecuteFunction(framework::mfCounter, framework::moStop, false, nullptr); }, 0},
        {"error/alarm start",
         [&] { channel->ExecuteFunction(framework::mfErrAlarm, framework::moStart, false, nullptr); }, 0},
        {"Port before and after",
         [&] { channel->OnSettingChanged(5, false), channel->OnSettingChanged(5, true); }, 2},
        {"Counter after", [&] { channel->OnSettingChanged(9, true); }, 1},
        {"Test Pattern", [&] { channel->OnSettingChanged(10, false), channel->OnSettingChanged(10, true); },
         0},
        {"Error/Alarm", [&] { channel->OnSettingChanged(11, true); }, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        clears.count = 0;
        c.what();
        EXPECT_EQ(clears.count, c.clears);
    }
    channel->SetNoframeView(form);
}

TEST_F(NoframeMainForm, LoopbackAndTheOpticalModule)
{
    Open(3);
    auto &loopback =
        dynamic_cast<framework::TListParameter &>(*channel->Parameters().FindFromID(ID_LOOPBACK_MODE));
    loopback.SetSelectedIndex(1);
    EXPECT_FALSE(channel->MeasControl().StatusBits().Contains(framework::msLoopback));
    channel->UpdateResults();
    EXPECT_TRUE(channel->MeasControl().StatusBits().Contains(framework::msLoopback));
    loopback.SetSelectedIndex(0);
    channel->UpdateResults();
    EXPECT_FALSE(channel->MeasControl().StatusBits().Contains(framework::msLoopback));
    // The lane count follows 304 at the tick.
    dynamic_cast<framework::TListParameter &>(*channel->Parameters().FindFromID(ID_LANE_SELECT))
        .SetSelectedIndex(1);
    channel->UpdateResults();
    EXPECT_EQ(channel->NoframeData().LaneCount(), 20);

    // Inserted, then removed: the transceiver settings are read again; the
    // read fails here (the module answers nothing), which the indicator shows.
    channel->SetCfpStatus(1);
    channel->SetCfpStatus(2);
    EXPECT_EQ(channel->CfpStatus(), 2);
    ASSERT_GE(form->TransIndicator(), 0);
    const framework::TIndicator *indicator = form->GetIndicator(form->TransIndicator());
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->Visible);
    EXPECT_EQ(indicator->Text, "  Failed to read transceiver settings");
}

} // namespace
