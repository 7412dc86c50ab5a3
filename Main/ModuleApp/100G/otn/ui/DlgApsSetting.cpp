#include "otn/ui/DlgApsSetting.h"

#include "otn/app/OtnParams.h"
#include "otn/engine/CalcOTN.h"

#include "framework/ParamKinds.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/SettingDialogSupport.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace otn
{

namespace
{
namespace dialog = framework::ui::dialog;

// The error-free periods offered, in milliseconds.
constexpr std::array<int, 12> kErrorFreePeriods = {1, 10, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
} // namespace

std::string FormatPeriodMs(int ms)
{
    return ms < 1000 ? std::to_string(ms) + "ms" : std::to_string(ms / 1000) + "s";
}

TForm_ApsSetting::TForm_ApsSetting(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

void TForm_ApsSetting::FormCreate()
{
    setObjectName(QStringLiteral("Form_ApsSetting"));
    setWindowTitle(QStringLiteral("APS Settings"));
    setFixedSize(712, 260);
    const int left = 16, value = 280;
    dialog::NewLabel(this, "LblMode", QStringLiteral("Mode"), {left, 16, 260, 30});
    dialog::NewLabel(this, "TxtMode", QStringLiteral("Repeat"), {value, 16, 200, 30});
    FLblStartTrigger = dialog::NewLabel(this, "LblStartTrigger", QString(), {left, 54, 260, 35});
    FBtnStartTrigger = dialog::NewStyledButton(this, "BtnStartTrigger", QString(), {value, 54, 200, 35},
                                               framework::ui::btSelect);
    FLblStopTrigger = dialog::NewLabel(this, "LblStopTrigger", QString(), {left, 98, 260, 35});
    FBtnStopTrigger = dialog::NewStyledButton(this, "BtnStopTrigger", QString(), {value, 98, 200, 35},
                                              framework::ui::btSelect);
    dialog::NewLabel(this, "LblErrorFree", QStringLiteral("Error Free Period"), {left, 142, 260, 35});
    FBtnErrorFree = dialog::NewStyledButton(this, "BtnErrorFree", QString(), {value, 142, 200, 35},
                                            framework::ui::btSelect);
    dialog::NewLabel(this, "LblThreshold", QStringLiteral("Threshold"), {left, 188, 260, 30});
    FEditThreshold = dialog::NewEdit(this, "EditThreshold", {value, 188, 120, 30});
    FEditThreshold->setReadOnly(true);
    dialog::NewLabel(this, "LblThresholdUnit", QStringLiteral("ms"), {value + 126, 188, 40, 30});
    connect(FBtnErrorFree, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnErrorFreeClick(); });
}

void TForm_ApsSetting::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    std::string layer;
    GetLayerName(mlOtuH, layer);
    FLblStartTrigger->setText(QString::fromStdString("Start Trigger (" + layer + ")"));
    FLblStopTrigger->setText(QString::fromStdString("Stop Trigger (" + layer + ")"));
    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.Clear();
    links.AddLink(dialog::RequireParam(params, ID_APS_START_TRIGGER), *FBtnStartTrigger);
    links.AddLink(dialog::RequireParam(params, ID_APS_STOP_TRIGGER), *FBtnStopTrigger);
    links.AddLink(dialog::RequireParam(params, ID_APS_THRESHOLD), *FEditThreshold);
    links.ShowValues();
    dialog::RequireParam(params, ID_APS_ERROR_FREE);
    FErrorFreeValue =
        static_cast<int>(std::clamp<std::int64_t>(params.GetIntValue(ID_APS_ERROR_FREE, 1), 1, 1000));
    FBtnErrorFree->setText(QString::fromStdString(FormatPeriodMs(FErrorFreeValue)));
}

void TForm_ApsSetting::BtnErrorFreeClick()
{
    std::vector<std::string> items;
    for (int ms : kErrorFreePeriods)
        items.push_back(FormatPeriodMs(ms));
    framework::TListParameter period(0, "Error Free Period", items, 0, 1, {});
    const auto *at = std::find(kErrorFreePeriods.begin(), kErrorFreePeriods.end(), FErrorFreeValue);
    int index =
        at != kErrorFreePeriods.end() ? static_cast<int>(std::distance(kErrorFreePeriods.begin(), at)) : 0;
    period.SetSelectedIndex(index);
    if (!framework::ui::EditListParameter(this, period, index, false, 0))
        return;
    if (index < 0 || index >= static_cast<int>(kErrorFreePeriods.size()))
        return;
    FErrorFreeValue = kErrorFreePeriods[static_cast<std::size_t>(index)];
    FBtnErrorFree->setText(QString::fromStdString(FormatPeriodMs(FErrorFreeValue)));
}

bool TForm_ApsSetting::StoreValues()
{
    ParamLinks().SaveValues();
    Parameters()->SetIntValue(ID_APS_ERROR_FREE, FErrorFreeValue);
    return true;
}

} // namespace otn
