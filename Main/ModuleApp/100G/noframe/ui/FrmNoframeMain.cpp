#include "noframe/ui/FrmNoframeMain.h"

#include "noframe/app/NoframeMain.h"

#include "framework/CommonParams.h"
#include "framework/ui/MdioSetting.h"
#include "framework/ui/ResultCfp.h"
#include "framework/ui/ResultChart.h"
#include "framework/ui/SettingButtons.h"
#include "framework/ui/Transceiver.h"
#include "ui/ClockSetting.h"
#include "ui/FrmPlaceholders.h"

#include <memory>

namespace noframe
{

namespace
{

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
    FNoframe.SetNoframeView(this);
}

TForm_NoframeMain::~TForm_NoframeMain()
{
    FNoframe.SetNoframeView(nullptr);
}

void TForm_NoframeMain::FormCreate()
{
    // Steps 1, 2, 4, 6 and 7 are the channel's (parameters, commands, the
    // optical-module port, the functions, the measurement data).
    // 3. The setting buttons, top to bottom; the no-frame dialogs stand in
    // until they come.
    AddSettingButton(SETID_TEST_PATTERN, "Test Pattern", ethernet::PlaceholderDialogClass("Test Pattern"));
    AddSettingButton(SETID_ERROR_ALARM, "Error/Alarm", ethernet::PlaceholderDialogClass("Error/Alarm"));
    AddSettingButton(SETID_COUNTER, "Counter", ethernet::PlaceholderDialogClass("Counter"));
    AddSettingButton(SETID_PORT, "Port", ethernet::PlaceholderDialogClass("Port"));
    if (framework::IsCfpSupported(FNoframe.StartupMode()))
        AddSettingButton(framework::SETID_MDIO, "MDIO", framework::ui::MdioSettingDialog);
    AddSettingButton(framework::SETID_CLOCK, "Clock", ethernet::ClockSettingDialog);
    AddSettingButton(framework::SETID_TRANSCEIVER, "Transceiver", framework::ui::TransceiverDialog);
    // 5. The result tabs; "Statistics" stands in until it comes.
    AddResultSheet(kSheetStatistics, "Statistics", ethernet::PlaceholderSheetClass("Statistics"));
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
    if (auto *chart = FindResultSheet<framework::ui::TFrame_ResultChart>())
        chart->ClearChart();
}

void CreateNoframeApplication(std::uint32_t id, const char *title, std::int32_t startupMode,
                              const char *extension)
{
    TAppNoframeMain *app = CreateNoframeChannels(id, title, startupMode, extension);
    app->DefaultFormClass = framework::FormClass<TForm_NoframeMain, NoframeChannel>();
    framework::ui::UsePanelSettingButtons();
}

} // namespace noframe
