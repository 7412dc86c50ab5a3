/*
 * Edits one list parameter through two buttons by splitting its item index: item 0 means Single,
 * and the items from 1 on are the repeat periods. InitControls splits the stored index into FMode
 * and FPeriodIndex, the click handlers change just those two fields and repaint through
 * ShowValues, and StoreValues joins them into one index again. Until StoreValues runs, the timing
 * parameter keeps its old selection.
 */
#include "otn/ui/DlgDelaySetting.h"

#include "otn/app/OtnParams.h"

#include "framework/ParamKinds.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/SettingDialogSupport.h"

#include <QLabel>

#include <string>
#include <vector>

namespace otn
{

namespace
{
namespace dialog = framework::ui::dialog;

framework::TListParameter &Timing(framework::TParamMgr &params)
{
    auto *p = dynamic_cast<framework::TListParameter *>(&dialog::RequireParam(params, ID_DELAY_TIMING));
    if (p == nullptr)
        throw framework::EParameterError("Parameter " + std::to_string(ID_DELAY_TIMING) + " is not a list");
    return *p;
}
} // namespace

TForm_DelaySetting::TForm_DelaySetting(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

void TForm_DelaySetting::FormCreate()
{
    setObjectName(QStringLiteral("Form_DelaySetting"));
    setWindowTitle(QStringLiteral("Delay Settings"));
    setFixedSize(712, 213);
    dialog::NewLabel(this, "LblMode", QStringLiteral("Mode"), {16, 16, 150, 35});
    FBtnMode =
        dialog::NewStyledButton(this, "BtnMode", QString(), {170, 16, 180, 35}, framework::ui::btSelect);
    FLblPeriod = dialog::NewLabel(this, "LblPeriod", QStringLiteral("Period"), {16, 64, 150, 35});
    FBtnPeriod =
        dialog::NewStyledButton(this, "BtnPeriod", QString(), {170, 64, 180, 35}, framework::ui::btSelect);
    connect(FBtnMode, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnModeClick(); });
    connect(FBtnPeriod, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnPeriodClick(); });
}

void TForm_DelaySetting::InitControls()
{
    const int index = Timing(*Parameters()).SelectedIndex();
    FMode = index > 0 ? 1 : 0;
    // Index 0 carries no period, so item 1 is what the first switch to Repeat offers.
    FPeriodIndex = index > 0 ? index : 1;
    ShowValues();
}

void TForm_DelaySetting::ShowValues()
{
    const framework::TListParameter &timing = Timing(*Parameters());
    FBtnMode->setText(FMode == 1 ? QStringLiteral("Repeat") : QStringLiteral("Single"));
    const bool repeat = FMode == 1;
    FLblPeriod->setVisible(repeat);
    FBtnPeriod->setVisible(repeat);
    // A list holding just item 0 has no period to show; the caption then stays as it was.
    if (FPeriodIndex >= 1 && FPeriodIndex < timing.ListCount())
        FBtnPeriod->setText(QString::fromStdString(timing.ListItem(FPeriodIndex)));
}

void TForm_DelaySetting::BtnModeClick()
{
    framework::TListParameter mode(0, "Delay Mode", {"Single", "Repeat"}, 0, 1, {});
    mode.SetSelectedIndex(FMode);
    int index = FMode;
    if (!framework::ui::EditListParameter(this, mode, index, false, 0))
        return;
    FMode = index == 1 ? 1 : 0;
    ShowValues();
}

void TForm_DelaySetting::BtnPeriodClick()
{
    const framework::TListParameter &timing = Timing(*Parameters());
    std::vector<std::string> items;
    for (int i = 1; i < timing.ListCount(); ++i)
        items.push_back(timing.ListItem(i));
    if (items.empty())
        return;
    framework::TListParameter period(0, "Delay Period", items, 0, 1, {});
    // The picker list leaves out item 0, so its indexes run one below FPeriodIndex: timing item 3
    // is entry 2 here. The min puts an index past the end on the last entry.
    int index = std::min(FPeriodIndex - 1, static_cast<int>(items.size()) - 1);
    period.SetSelectedIndex(index);
    if (!framework::ui::EditListParameter(this, period, index, false, 0))
        return;
    if (index >= 0 && index < static_cast<int>(items.size()))
        FPeriodIndex = index + 1;
    ShowValues();
}

bool TForm_DelaySetting::StoreValues()
{
    // Storing Single writes 0 and drops the period, so reopening on that value starts at item 1
    // again.
    Timing(*Parameters()).SetSelectedIndex(FMode == 1 ? FPeriodIndex : 0);
    return true;
}

} // namespace otn
