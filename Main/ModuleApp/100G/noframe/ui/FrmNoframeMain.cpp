/*
 * Builds the window of a no-frame channel and registers its class with the application. The
 * constructor adds the setting buttons and result tabs, handing over factories that take the owner
 * window, and then makes itself the channel's view. Through that view the channel can ask for the
 * chart to be cleared, which is passed on to the chart sheet.
 */
#include "noframe/ui/FrmNoframeMain.h"

#include "noframe/app/NoframeMain.h"
#include "noframe/ui/DlgCounterSetting.h"
#include "noframe/ui/DlgErrorAlarm.h"
#include "noframe/ui/DlgPortSetting.h"
#include "noframe/ui/DlgTestPattern.h"
#include "noframe/ui/FrmResultAll.h"

#include "framework/CommonParams.h"
#include "framework/ui/MdioSetting.h"
#include "framework/ui/ResultCfp.h"
#include "framework/ui/ResultChart.h"
#include "framework/ui/SettingButtons.h"
#include "framework/ui/Transceiver.h"
#include "ui/ClockSetting.h"

#include <memory>

namespace noframe
{

namespace
{

// Gives a factory for a sheet class whose constructor takes the owner window; the chart needs a
// second argument and so has its own lambda.
template <class TSheet> framework::TResultSheetClass SheetClass()
{
    return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
        return std::make_unique<TSheet>(owner);
    };
}

} // namespace

TForm_NoframeMain::TForm_NoframeMain(NoframeChannel &channel) : TForm_App(channel), FNoframe(channel)
{
    FormCreate();
    // Registered after FormCreate, so a call from the channel finds the tabs already added.
    FNoframe.SetNoframeView(this);
}

TForm_NoframeMain::~TForm_NoframeMain()
{
    // The channel is held by reference and not owned, so it must not be left with a pointer to a
    // destroyed window.
    FNoframe.SetNoframeView(nullptr);
}

void TForm_NoframeMain::FormCreate()
{
    // Steps 1, 2, 4, 6 and 7 are the channel's (parameters, commands, the
    // optical-module port, the functions, the measurement data).
    // 3. The setting buttons, top to bottom.
    AddSettingButton(SETID_TEST_PATTERN, "Test Pattern", TestPatternDialog);
    AddSettingButton(SETID_ERROR_ALARM, "Error/Alarm", ErrorAlarmDialog);
    AddSettingButton(SETID_COUNTER, "Counter", CounterSettingDialog);
    AddSettingButton(SETID_PORT, "Port", PortSettingDialog);
    // The MDIO button depends on the startup mode, while the "Opt" tab below asks the channel
    // itself.
    if (framework::IsCfpSupported(FNoframe.StartupMode()))
        AddSettingButton(framework::SETID_MDIO, "MDIO", framework::ui::MdioSettingDialog);
    AddSettingButton(framework::SETID_CLOCK, "Clock", ethernet::ClockSettingDialog);
    AddSettingButton(framework::SETID_TRANSCEIVER, "Transceiver", framework::ui::TransceiverDialog);
    // 5. The result tabs.
    AddResultSheet(kSheetStatistics, "Statistics", SheetClass<TFrame_ResultAll>());
    if (FNoframe.HasCfp())
        AddResultSheet(kSheetOpt, "Opt", SheetClass<framework::ui::TFrame_ResultCfp>());
    // The chart plots the counter of "Chart Item" on the lane of "Chart Item Lane".
    AddResultSheet(kSheetChart, "Chart",
                   [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
                       return std::make_unique<framework::ui::TFrame_ResultChart>(
                           owner, framework::ui::TChartItemParams{ID_CHART_ITEM, ID_CHART_ITEM_LANE});
                   });
}

void TForm_NoframeMain::ClearChart()
{
    // Without a chart sheet to be found there is nothing to clear.
    if (auto *chart = FindResultSheet<framework::ui::TFrame_ResultChart>())
        chart->ClearChart();
}

void CreateNoframeApplication(std::uint32_t id, const char *title, std::int32_t startupMode,
                              const char *extension)
{
    TAppNoframeMain *app = CreateNoframeChannels(id, title, startupMode, extension);
    // The application needs the form class to make a TForm_NoframeMain for a NoframeChannel.
    app->DefaultFormClass = framework::FormClass<TForm_NoframeMain, NoframeChannel>();
    framework::ui::UsePanelSettingButtons();
}

} // namespace noframe
