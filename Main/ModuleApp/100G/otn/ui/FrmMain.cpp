/*
 * Builds the window of one OTN channel from two static tables, one of setting buttons and one of
 * result sheets, and leaves out the entries that do not fit the running build. Construction fills
 * the window first, noting the position at which buttons and sheets were added, and then registers
 * the window as the channel's view. After that the channel calls in through the IOtnView methods,
 * which turn a button or sheet id into its position and pass the call on. Updates meant for a
 * button or sheet that was not added are dropped here.
 */
#include "otn/ui/FrmMain.h"

#include "otn/engine/CalcOTN.h"
#include "otn/ui/DlgChSetting.h"
#include "otn/ui/DlgCounterSetting.h"
#include "otn/ui/DlgErrorAlarm.h"
#include "otn/ui/DlgGfpT.h"
#include "otn/ui/DlgOhSetting.h"
#include "otn/ui/DlgPortSetting.h"
#include "otn/ui/DlgStream.h"
#include "otn/ui/DlgTestPattern.h"
#include "otn/ui/FrmResultAll.h"
#include "otn/ui/FrmResultAps.h"
#include "otn/ui/FrmResultCapture.h"
#include "otn/ui/FrmResultDelay.h"
#include "otn/ui/FrmResultOhMonitor.h"
#include "otn/ui/FrmResultSummary.h"

#include "framework/CommonParams.h"
#include "framework/ui/LaneMapping.h"
#include "framework/ui/MdioSetting.h"
#include "framework/ui/RelativeSkew.h"
#include "framework/ui/ResultCfp.h"
#include "framework/ui/ResultChart.h"
#include "framework/ui/SettingDialogSupport.h"
#include "framework/ui/Transceiver.h"
#include "ui/FrmMain.h"
#include "ui/FrmPlaceholders.h"

namespace otn
{

namespace
{

// Whether the build has the button.
bool HasButton(std::int32_t id, bool hasCfp)
{
    // Stream and Test Pattern test the same condition with opposite signs, so a build gets exactly
    // one of the two. FormCreate relies on this when it gives both the same slot in FButtonIndex.
    switch (id) {
    case kButtonStream:
        return IsEthernetClient();
    case kButtonTestPattern:
        return !IsEthernetClient();
    case kButtonGfpT:
        return IsLayerValid(mlGfpT);
    case kButtonTpTs:
        return IsLayerValid(mlOdtu);
    case kButtonMdio:
        return hasCfp;
    default:
        return true;
    }
}

// The dialog of each setting button; the OTN dialogs still to come stand in.
framework::TDialogClass DialogClassOf(const TOtnMainButton &button)
{
    using framework::ui::dialog::OpenSettingDialog;
    switch (button.Id) {
    case kButtonLaneMapping:
        return OpenSettingDialog<framework::ui::TForm_LaneMapping, framework::TForm_App>;
    case kButtonRelativeSkew:
        return OpenSettingDialog<framework::ui::TForm_RelativeSkew, framework::TForm_App>;
    case kButtonMdio:
        return framework::ui::MdioSettingDialog;
    case kButtonTestPattern:
        return OpenSettingDialog<TForm_TestPattern, framework::TForm_App>;
    case kButtonGfpT:
        return OpenSettingDialog<TForm_GfpTSetting, framework::TForm_App>;
    case kButtonTransceiver:
        return framework::ui::TransceiverDialog;
    case kButtonOhPreset:
        return OpenSettingDialog<TForm_OhSetting, framework::TForm_App>;
    case kButtonErrorAlarm:
        return OpenSettingDialog<TForm_ErrorAlarm, framework::TForm_App>;
    case kButtonCounter:
        return OpenSettingDialog<TForm_CounterSetting, framework::TForm_App>;
    case kButtonPortClock:
        return OpenSettingDialog<TForm_PortSetting, framework::TForm_App>;
    case kButtonStream:
        return OpenSettingDialog<TForm_Stream, framework::TForm_App>;
    case kButtonTpTs:
        return OpenSettingDialog<TForm_ChSetting, framework::TForm_App>;
    // An id without a case of its own opens a placeholder under the button's caption, so a new
    // entry in kOtnMainButtons needs a case here before it opens a real dialog.
    default:
        return ethernet::PlaceholderDialogClass(button.Caption);
    }
}

// The class of each tab's sheet; the OTN sheets still to come stand in.
framework::TResultSheetClass SheetClassOf(const TOtnMainSheet &sheet)
{
    switch (sheet.Id) {
    case kSheetSummary:
        return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
            return std::make_unique<TFrame_ResultSummary>(owner);
        };
    case kSheetStatistics:
        return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
            return std::make_unique<TFrame_ResultAll>(owner);
        };
    // The factory is handed the framework's form type while this sheet takes the OTN window, hence
    // the downcast. Being a reference cast, it throws std::bad_cast for another kind of owner
    // instead of yielding null.
    case kSheetDataMonitor:
        return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
            return std::make_unique<TFrame_ResultOhMonitor>(dynamic_cast<TForm_OTNMain &>(owner));
        };
    case kSheetCapture:
        return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
            return std::make_unique<TFrame_ResultCapture>(dynamic_cast<TForm_OTNMain &>(owner));
        };
    case kSheetDelay:
        return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
            return std::make_unique<TFrame_ResultDelay>(owner);
        };
    case kSheetAps:
        return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
            return std::make_unique<TFrame_ResultAPS>(owner);
        };
    case kSheetOpt:
        return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
            return std::make_unique<framework::ui::TFrame_ResultCfp>(owner);
        };
    case kSheetChart:
        // The chart's item is the channel's "Chart Item" on its "Chart Item Lane".
        return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
            return std::make_unique<framework::ui::TFrame_ResultChart>(
                owner, framework::ui::TChartItemParams{ID_CHART_ITEM, ID_CHART_ITEM_LANE});
        };
    default:
        return ethernet::PlaceholderSheetClass(sheet.Caption);
    }
}

} // namespace

// The view is registered last, so that a call from the channel finds the button indexes and sheet
// ids already filled. The window keeps a reference to the channel, which must therefore outlive
// it.
TForm_OTNMain::TForm_OTNMain(OtnChannel &channel) : TForm_App(channel), FOtn(channel)
{
    FormCreate();
    FOtn.SetOtnView(this);
}

// Unregisters while the members still exist; otherwise the channel would keep a pointer to a
// destroyed window and call into it.
TForm_OTNMain::~TForm_OTNMain()
{
    FOtn.SetOtnView(nullptr);
}

void TForm_OTNMain::FormCreate()
{
    // 2. The setting buttons the build has, their indexes kept, two pixels
    // lower than the framework's, so that the longest column fits its pane.
    SetButtonHeight(ButtonHeight() - 2);
    // The array starts out as zeros, and 0 is the index of the first button. Filling it with -1
    // before the loop is what lets ButtonIndex tell an absent button from that one.
    FButtonIndex.fill(-1);
    const bool hasCfp = FOtn.HasCfp();
    for (const TOtnMainButton &b : kOtnMainButtons) {
        if (!HasButton(b.Id, hasCfp))
            continue;
        const int index = AddButton(b);
        switch (b.Id) {
        case kButtonStream:
        case kButtonTestPattern:
            FButtonIndex[obTestPattern] = index;
            break;
        case kButtonGfpT:
            FButtonIndex[obGfpT] = index;
            break;
        case kButtonOhPreset:
            FButtonIndex[obOhPreset] = index;
            break;
        case kButtonLaneMapping:
            FButtonIndex[obLaneMapping] = index;
            break;
        case kButtonRelativeSkew:
            FButtonIndex[obRelativeSkew] = index;
            break;
        case kButtonErrorAlarm:
            FButtonIndex[obErrorAlarm] = index;
            break;
        // The remaining buttons have no slot in FButtonIndex, so the channel cannot enable them
        // through EnableOtnButton; SettingButtonIndex still finds them by id.
        default:
            break;
        }
    }
    // 3. The result sheets, "Opt" only with an optical module port.
    FSheetIds.fill(0);
    for (const TOtnMainSheet &s : kOtnMainSheets) {
        // Skipping an entry moves the later sheets down by one: Delay has index 4 with "Opt" and
        // index 3 without it. Sheets must therefore be looked up by id, not by their place in
        // kOtnMainSheets.
        if (s.Id == kSheetOpt && !hasCfp)
            continue;
        AddResultSheet(s.Id, s.Caption, SheetClassOf(s));
        // FSheetIds runs parallel to the framework's list of sheets, so an id is stored right
        // after its sheet is added and in the same order. The array has one place per table entry,
        // enough for a single run of FormCreate.
        FSheetIds[static_cast<std::size_t>(FSheetCount++)] = s.Id;
    }
    SetDialogFactory(&FDialogFactory);
}

int TForm_OTNMain::AddButton(const TOtnMainButton &button)
{
    AddSettingButton(button.Id, button.Caption, DialogClassOf(button));
    // The new button's index is taken to be the last one, which holds as long as buttons are
    // appended.
    return GetSettingButtonCount() - 1;
}

int TForm_OTNMain::SettingButtonIndex(std::int32_t id) const
{
    for (int i = 0; i < GetSettingButtonCount(); ++i)
        if (GetSettingButton(i)->Tag == id)
            return i;
    return -1;
}

int TForm_OTNMain::SheetIndex(std::int32_t sheetId) const
{
    // Both counts bound the search, so the index returned is valid for FSheetIds as well as for
    // GetResultSheet.
    for (int i = 0; i < FSheetCount && i < GetResultSheetCount(); ++i)
        if (FSheetIds[static_cast<std::size_t>(i)] == sheetId)
            return i;
    return -1;
}

framework::IResultSheet *TForm_OTNMain::SheetById(std::int32_t sheetId) const
{
    const int index = SheetIndex(sheetId);
    return index < 0 ? nullptr : GetResultSheet(index);
}

bool TForm_OTNMain::GetSheetTabVisible(std::int32_t sheetId) const
{
    if (SheetIndex(sheetId) < 0)
        return false;
    // Delay is the one tab that can be hidden while its sheet exists; the answer comes from the
    // remembered flag, not from the tab widget.
    return sheetId != kSheetDelay || FDelayTabShown;
}

// --- What the channel tells the window ------------------------------------------------

void TForm_OTNMain::EnableOtnButton(TOtnButton button, bool enabled)
{
    const int index = ButtonIndex(button);
    if (index >= 0)
        EnableSettingButton(index, enabled);
}

void TForm_OTNMain::DelaySheetShown(bool shown)
{
    FDelayTabShown = shown;
    ethernet::SetSheetTabVisible(SheetById(kSheetDelay), shown);
}

void TForm_OTNMain::ClearChart()
{
    if (auto *chart = dynamic_cast<framework::ui::TFrame_ResultChart *>(SheetById(kSheetChart)))
        chart->ClearChart();
}

void TForm_OTNMain::DelayUpdated(const TMeasDataOTN &data)
{
    // SheetById may return null, and dynamic_cast passes null through, so this one test covers
    // both an absent sheet and one of another type.
    if (auto *sheet = dynamic_cast<TFrame_ResultMeasRun *>(SheetById(kSheetDelay)))
        sheet->UpdateData(data);
}

void TForm_OTNMain::ApsUpdated(const TMeasDataOTN &data)
{
    if (auto *sheet = dynamic_cast<TFrame_ResultMeasRun *>(SheetById(kSheetAps)))
        sheet->UpdateData(data);
}

TDataMonitorTarget TForm_OTNMain::MonitorTarget() const
{
    if (auto *sheet = dynamic_cast<TFrame_ResultOhMonitor *>(SheetById(kSheetDataMonitor)))
        return sheet->MonitorTarget();
    // Without a data monitor sheet there is no selection to report, so the channel gets dmOther.
    return dmOther;
}

void TForm_OTNMain::CaptureTrigger(TCaptureDataType type, bool triggered)
{
    if (auto *sheet = dynamic_cast<TFrame_ResultCapture *>(SheetById(kSheetCapture)))
        sheet->SetTrigger(type, triggered);
}

void TForm_OTNMain::CaptureDataChanged(const TMeasDataOTN &data)
{
    if (auto *sheet = dynamic_cast<TFrame_ResultCapture *>(SheetById(kSheetCapture)))
        sheet->UpdateData(data);
}

} // namespace otn
