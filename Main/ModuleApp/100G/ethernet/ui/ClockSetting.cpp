/*
 * Lays out the clock dialog and works out what an accepted change has to send. InitControls ties
 * the edit and the buttons to the channel's parameters and keeps the clock source and the 10 MHz
 * output as they stood. StoreValues saves the controls and compares the result with those two kept
 * values, so InitControls has to run first. A changed 10 MHz output queues its own parameter,
 * while a changed clock source goes through ResendAllForNewClockSource, which takes the dialog
 * base class and so is not tied to this dialog.
 */
#include "ui/ClockSetting.h"

#include "ui/DialogControls.h"

#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/MeasControl.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <string>

namespace ethernet
{

namespace
{

} // namespace

std::unique_ptr<framework::IFormDialog> ClockSettingDialog(framework::TForm_App &owner)
{
    return dialog::OpenSettingDialog<TForm_ClockSetting>(owner);
}

TForm_ClockSetting::TForm_ClockSetting(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

TForm_ClockSetting::~TForm_ClockSetting() = default;

void TForm_ClockSetting::FormCreate()
{
    using dialog::NewLabel;
    using dialog::NewStyledButton;
    setObjectName(QStringLiteral("Form_ClockSetting"));
    setWindowTitle(QStringLiteral("Clock"));
    NewLabel(this, "LblOffset", QStringLiteral("Frequency Offset"), {16, 16, 230, 30});
    FEditOffset = dialog::NewEdit(this, "EditOffset", {250, 16, 100, 30});
    NewLabel(this, "LblOffsetUnit", QStringLiteral("ppm"), {356, 16, 40, 30});
    NewLabel(this, "LblClockSource", QStringLiteral("Clock Source"), {16, 60, 230, 35});
    FBtnClockSource =
        NewStyledButton(this, "BtnClockSource", QString(), {250, 60, 240, 35}, framework::ui::btSelect);
    FTxtClockSource = NewLabel(this, "TxtClockSource", QString(), {250, 60, 240, 35});
    FTxtClockSource->hide();
    NewLabel(this, "LblRefOutput", QStringLiteral("Tx Reference Clock Output"), {16, 108, 230, 35});
    FBtnRefOutput =
        NewStyledButton(this, "BtnRefOutput", QString(), {250, 108, 240, 35}, framework::ui::btSelect);
    NewLabel(this, "Lbl10MOutput", QStringLiteral("10 MHz Output"), {16, 156, 230, 35});
    FBtn10MOutput =
        NewStyledButton(this, "Btn10MOutput", QString(), {250, 156, 240, 35}, framework::ui::btSelect);
    setFixedSize(712, 213);
}

void ResendAllForNewClockSource(framework::TForm_DialogBase &dialog, std::uint16_t last_group)
{
    dialog.AddChangedParameter(framework::ID_CLOCK_SOURCE, true);
    // The clock source is already queued, so these groups follow it. With ButtonID 6 and
    // last_group 9, the loop adds 0 to 5 and 7 to 9.
    for (std::uint16_t group = 0; group <= last_group; ++group)
        if (group != dialog.ButtonID())
            dialog.AddChangedGroup(group, false);
    // Without an owner form there is no channel to stop, and the groups are still queued. With
    // one, the functions are stopped before ResetAll runs.
    if (framework::TForm_App *owner = dialog.OwnerForm()) {
        framework::TMeasControl &meas = owner->Channel().MeasControl();
        for (int f = 0; f < framework::kMeasFunctionCount; ++f)
            meas.StartStop(static_cast<framework::TMeasFunction>(f), false, false);
        meas.ResetAll(true);
    }
}

void TForm_ClockSetting::InitControls()
{
    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.Clear();
    framework::TParamMgr &params = *Parameters();
    links.AddLink(dialog::RequireParam(params, framework::ID_FREQUENCY_OFFSET), *FEditOffset);
    framework::TParameter &source = dialog::RequireParam(params, framework::ID_CLOCK_SOURCE);
    links.AddLink(source, *FBtnClockSource);
    links.AddLink(dialog::RequireParam(params, framework::ID_REFCLK_OUTPUT), *FBtnRefOutput);
    links.AddLink(dialog::RequireParam(params, framework::ID_10MHZ_OUTPUT), *FBtn10MOutput);
    // A single source is shown as text: there is nothing to choose.
    const auto *list = dynamic_cast<const framework::TListParameter *>(&source);
    // A parameter that is no list gives a null pointer here and keeps the button.
    const bool single = list != nullptr && list->ListCount() == 1;
    FBtnClockSource->setVisible(!single);
    FTxtClockSource->setVisible(single);
    if (single)
        FTxtClockSource->setText(QString::fromStdString(list->ListItem(0)));
    links.ShowValues();
    // Read after ShowValues, so these are the values the dialog opened with. The change handler is
    // set later still, which is why the offset's first state needs the explicit call at the end.
    FCurrentClockSource = links.GetIntValue(framework::ID_CLOCK_SOURCE);
    FCurrentClock10MH = links.GetIntValue(framework::ID_10MHZ_OUTPUT);
    links.SetOnChange([this](framework::ui::TParamLink &link) {
        if (link.ID() == framework::ID_CLOCK_SOURCE)
            UpdateOffsetEnabled();
    });
    UpdateOffsetEnabled();
}

void TForm_ClockSetting::UpdateOffsetEnabled()
{
    // The offset can be edited only while the source value is 0. The value comes from the links,
    // not the parameter, so a choice counts before it is stored.
    if (framework::ui::TParamLink *offset = ParamLinks().FindFromID(framework::ID_FREQUENCY_OFFSET))
        offset->SetEnabled(ParamLinks().GetIntValue(framework::ID_CLOCK_SOURCE) == 0);
}

bool TForm_ClockSetting::StoreValues()
{
    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.SaveValues();
    framework::TParamMgr &params = *Parameters();
    // The kept value is also the fallback, so a value that cannot be read counts as unchanged.
    const std::int64_t source = params.GetIntValue(framework::ID_CLOCK_SOURCE, FCurrentClockSource);
    if (source != FCurrentClockSource) {
        // Every group a channel sends, from 0 to the last one.
        const auto order = framework::SendAllOrder();
        ResendAllForNewClockSource(*this,
                                   static_cast<std::uint16_t>(*std::max_element(order.begin(), order.end())));
        // Moving the kept value on stops a second apply from resending for the same change.
        FCurrentClockSource = source;
    }
    const std::int64_t output = params.GetIntValue(framework::ID_10MHZ_OUTPUT, FCurrentClock10MH);
    if (output != FCurrentClock10MH) {
        AddChangedParameter(framework::ID_10MHZ_OUTPUT, false);
        FCurrentClock10MH = output;
    }
    return true;
}

} // namespace ethernet
