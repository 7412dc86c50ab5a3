/*
 * Assembles the main window of an Ethernet channel from two tables, one of setting buttons and one
 * of result sheets, and passes the channel's notices on to the sheets. FormCreate turns each table
 * entry into a factory and adds it to the base window, then sets up the capture sheet and the
 * protocol tab. From then on sheets are found by their ID through SheetIndex, which relies on
 * their having been added in table order. The channel holds a pointer to the window as its view
 * from the end of construction until destruction. Tab visibility is kept in a map beside the
 * widgets and decides whether protocol notices are acted on.
 */
#include "ui/FrmMain.h"

#include "app/EthernetParams.h"
#include "framework/Parameter.h"
#include "framework/ui/LaneMapping.h"
#include "framework/ui/MdioSetting.h"
#include "framework/ui/RelativeSkew.h"
#include "framework/ui/ResultCfp.h"
#include "framework/ui/ResultChart.h"
#include "framework/ui/Transceiver.h"
#include "ui/ClockSetting.h"
#include "ui/CounterSetting.h"
#include "ui/ErrorAlarm.h"
#include "ui/FrmPlaceholders.h"
#include "ui/FrmResultAll.h"
#include "ui/FrmResultLanes.h"
#include "ui/PortSetting.h"
#include "ui/ResultArp.h"
#include "ui/ResultCapture.h"
#include "ui/ResultDistribution.h"
#include "ui/ResultFrames.h"
#include "ui/ResultPing.h"
#include "ui/ResultProtocol.h"
#include "ui/StreamRate.h"
#include "ui/StreamSetting.h"
#include "ui/TestPattern.h"
#include "ui/VlanSetting.h"

#include <QApplication>

#include <QTabWidget>
#include <QWidget>

namespace ethernet
{

namespace
{

// Wraps a sheet type as a factory; the sheet is made when the factory is called, not here. It fits
// only sheets that need nothing but the owner, the others get a lambda of their own below.
template <class TSheet> framework::TResultSheetClass SheetClass()
{
    return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
        return std::make_unique<TSheet>(owner);
    };
}

// The class of each tab's sheet of `window`; the sheets still to come stand
// in. The sheets that need the Ethernet window or its channel are handed
// `window` here.
framework::TResultSheetClass SheetClassOf(const TMainSheet &sheet, TForm_100GMain &window)
{
    switch (sheet.Id) {
    case kSheetAllLanes:
        return [&window](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
            auto sheet = std::make_unique<TFrame_ResultAll>(owner);
            // This callback stays in the sheet and refers to the window, so the window must
            // outlive the sheet's use of it.
            sheet->OpenStreamRateDialog = [&window] { return ethernet::OpenStreamRateDialog(window); };
            return sheet;
        };
    case kSheetIndividual:
        return SheetClass<TFrame_ResultLanes>();
    case kSheetOpt:
        return SheetClass<framework::ui::TFrame_ResultCfp>();
    case kSheetChart:
        // The chart's items are the channel's "Chart Item n" and "Chart Item No. n".
        return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
            return std::make_unique<framework::ui::TFrame_ResultChart100G>(
                owner, framework::ui::TChartItemParams{ID_CHART_ITEM, ID_CHART_ITEM_NO});
        };
    case kSheetDistribution:
        return SheetClass<ui::TFrame_ResultDistribution>();
    case kSheetCapture:
        return SheetClass<ui::TFrame_ResultCapture>();
    case kSheetProtocol:
        return [&window](framework::TForm_App &) -> std::unique_ptr<framework::IResultSheet> {
            return std::make_unique<ui::TFrame_ResultProtocol>(window);
        };
    case kSheetTestFrames:
        return [&window](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
            return std::make_unique<TFrame_ResultFrames>(owner, &window);
        };
    default:
        return PlaceholderSheetClass(sheet.Caption);
    }
}

// A setting dialog class; without a widget application there is no dialog.
template <class TDialog> framework::TDialogClass DialogClass()
{
    return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IFormDialog> {
        // The cast gives null both when there is no application object and when it is a plain
        // QCoreApplication, as in a run without widgets. Callers of the factory must therefore
        // expect a null dialog.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
            return nullptr;
        return std::make_unique<TDialog>(owner);
    };
}

// The dialog of each setting button but "Stream"; the dialogs still to come
// stand in.
framework::TDialogClass DialogClassOf(const TMainButton &button)
{
    switch (button.Id) {
    case SETID_LANE_MARKER:
        return DialogClass<framework::ui::TForm_LaneMapping>();
    case SETID_SKEW:
        return DialogClass<framework::ui::TForm_RelativeSkew>();
    case SETID_ERROR_ALARM:
        return DialogClass<TForm_ErrorAlarm>();
    default:
        return PlaceholderDialogClass(button.Caption);
    }
}

} // namespace

// The channel learns of the view only after FormCreate, so a notice it sends to the view finds the
// sheets in place.
TForm_100GMain::TForm_100GMain(EthernetChannel &channel) : TForm_App(channel), FEthernet(channel)
{
    FormCreate();
    FEthernet.SetEthernetView(this);
}

TForm_100GMain::~TForm_100GMain()
{
    // Withdrawn before the window goes, or the channel would keep a dangling view pointer.
    FEthernet.SetEthernetView(nullptr);
}

void TForm_100GMain::FormCreate()
{
    // 3-4. The setting buttons; "Stream" picks its dialog at each click.
    for (const TMainButton &b : kMainButtons) {
        if (b.Id == 1) {
            AddSettingButton(b.Id, b.Caption, [this](framework::TForm_App &) {
                // The mode is asked inside the lambda, so a change between test pattern and stream
                // operation takes effect at the next click without rebuilding the button.
                return FEthernet.IsFrameBert() ? TestPatternDialog(*this) : StreamSettingDialog(*this);
            });
        } else if (b.Id == 4) {
            AddSettingButton(b.Id, b.Caption,
                             [this](framework::TForm_App &) { return CounterSettingDialog(*this); });
        } else if (b.Id == 5) {
            AddSettingButton(b.Id, b.Caption,
                             [this](framework::TForm_App &) { return PortSettingDialog(*this); });
            // The hook is set on the class, not on one dialog, so it is in place before the first
            // port dialog is made.
            TForm_PortSetting::SetVlanDialogHook(ShowVlanSettingFromPort);
        } else if (b.Id == 6) {
            AddSettingButton(b.Id, b.Caption, ClockSettingDialog);
        } else if (b.Id == 12) {
            AddSettingButton(b.Id, b.Caption, framework::ui::TransceiverDialog);
        } else if (b.Id == 13) {
            AddSettingButton(b.Id, b.Caption, framework::ui::MdioSettingDialog);
        } else {
            AddSettingButton(b.Id, b.Caption, DialogClassOf(b));
        }
    }
    // 5. The result sheets, "All Lanes" active.
    for (const TMainSheet &s : kMainSheets) {
        // The sheets must be added in table order and without gaps, since SheetIndex takes the
        // table position for the sheet's index.
        AddResultSheet(s.Id, s.Caption, SheetClassOf(s, *this));
        FTabVisible[s.Id] = true;
    }
    // Has to follow the loop: SheetIndex answers -1 for a sheet not added yet.
    SetActiveSheetIndex(SheetIndex(kSheetAllLanes));
    // 10. The capture sheet shows the capture manager's data.
    if (auto *capture = FindResultSheet<ui::TFrame_ResultCapture>()) {
        // The sheet is given a pointer to the manager's own data, so later changes are announced
        // through CaptureChanged without handing it over again.
        capture->SetCaptureData(&FEthernet.CaptureMng().Data());
        capture->UpdateData();
    }
    SetSheetTabVisible(kSheetProtocol, FEthernet.ProtocolShown());

    SetDialogFactory(&FDialogFactory);
}

// The position in kMainSheets serves as the sheet's index. The comparison with the count covers
// the time while the window is being filled: with three sheets added, the ID of the fourth entry
// gives -1 rather than 3.
int TForm_100GMain::SheetIndex(std::int32_t sheetId) const
{
    for (int i = 0; i < static_cast<int>(std::size(kMainSheets)); ++i)
        if (kMainSheets[i].Id == sheetId && i < GetResultSheetCount())
            return i;
    return -1;
}

framework::IResultSheet *TForm_100GMain::SheetById(std::int32_t sheetId) const
{
    const int index = SheetIndex(sheetId);
    return index < 0 ? nullptr : GetResultSheet(index);
}

// Null as well when the ID belongs to a finished sheet, because the cast fails for it.
TPlaceholderSheet *TForm_100GMain::PlaceholderSheet(std::int32_t sheetId) const
{
    return dynamic_cast<TPlaceholderSheet *>(SheetById(sheetId));
}

// The ARP sheet is no entry of the sheet table but sits inside the protocol sheet, so it is
// reached in two steps; null when either is missing or of another type.
ui::TFrame_ResultARP *TForm_100GMain::ArpSheet() const
{
    auto *protocol = dynamic_cast<ui::TFrame_ResultProtocol *>(SheetById(kSheetProtocol));
    return protocol != nullptr ? dynamic_cast<ui::TFrame_ResultARP *>(protocol->ArpSheet()) : nullptr;
}

ui::TFrame_ResultPing *TForm_100GMain::PingSheet() const
{
    auto *protocol = dynamic_cast<ui::TFrame_ResultProtocol *>(SheetById(kSheetProtocol));
    return protocol != nullptr ? dynamic_cast<ui::TFrame_ResultPing *>(protocol->PingSheet()) : nullptr;
}

void TForm_100GMain::SetSheetTabVisible(std::int32_t sheetId, bool visible)
{
    const int index = SheetIndex(sheetId);
    if (index < 0)
        return;
    FTabVisible[sheetId] = visible;
    // The qualifier is needed: a plain call would find the member function of the same name, which
    // takes an ID and not a sheet.
    ethernet::SetSheetTabVisible(GetResultSheet(index), visible);
}

void SetSheetTabVisible(framework::IResultSheet *sheet, bool visible)
{
    if (sheet == nullptr)
        return;
    // The sheet's widget sits on a page of the window's tab widget.
    QWidget *w = sheet->Widget();
    // Climbs from the sheet's widget to the nearest tab widget that has it on a page. If the
    // sheet's widget is itself a tab widget, none of its own pages contains it, so the walk goes
    // on to the window's. A null widget ends the loop at once.
    for (QWidget *p = w; p != nullptr; p = p->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(p);
        if (tabs == nullptr)
            continue;
        // isAncestorOf is false for a widget and itself, so a sheet that is directly the page
        // needs the separate comparison.
        for (int t = 0; t < tabs->count(); ++t)
            if (QWidget *page = tabs->widget(t); page != nullptr && (page == w || page->isAncestorOf(w))) {
                tabs->setTabVisible(t, visible);
                return;
            }
    }
}

bool TForm_100GMain::GetSheetTabVisible(std::int32_t sheetId) const
{
    if (SheetIndex(sheetId) < 0)
        return false;
    // Answers from the map rather than the tab widget, so the result is the last state asked for,
    // even if no tab was found to change.
    const auto it = FTabVisible.find(sheetId);
    return it != FTabVisible.end() && it->second;
}

void TForm_100GMain::CounterSettingChanged()
{
    // A missing sheet, or one of another type, gives null from the cast and is passed over.
    if (auto *all = dynamic_cast<TFrame_ResultAll *>(SheetById(kSheetAllLanes)))
        all->CounterSettingChanged();
    if (auto *frames = dynamic_cast<TFrame_ResultFrames *>(SheetById(kSheetTestFrames)))
        frames->CounterSettingChanged();
}

void TForm_100GMain::ClearChart()
{
    if (auto *chart = dynamic_cast<framework::ui::TFrame_ResultChart *>(SheetById(kSheetChart)))
        chart->ClearChart();
}

void TForm_100GMain::CaptureChanged(bool dataChanged)
{
    if (auto *capture = FindResultSheet<ui::TFrame_ResultCapture>()) {
        // The trigger state goes to the sheet at each call, while the data is shown anew only when
        // it has changed.
        capture->SetTriggered(FEthernet.CaptureMng().Triggered());
        if (dataChanged)
            capture->UpdateData();
    }
}

void TForm_100GMain::ProtocolResults(TProtocolNotice notice)
{
    // Notices that come while the protocol tab is hidden are dropped, not queued for when it is
    // shown.
    if (!GetSheetTabVisible(kSheetProtocol))
        return;
    switch (notice) {
    case pnGarpUpdated:
        if (ui::TFrame_ResultARP *arp = ArpSheet()) {
            // The mode is read afresh at each notice and handed over before the data, with 0 as
            // the fallback given to the read.
            arp->SetGarpMode(static_cast<int>(FEthernet.Parameters().GetIntValue(ID_GARP_MODE, 0)));
            arp->UpdateData(FEthernet.EthernetData());
        }
        break;
    case pnPingUpdated:
        if (ui::TFrame_ResultPing *ping = PingSheet())
            ping->UpdateData(FEthernet.EthernetData());
        break;
    case pnPingCleared:
        if (ui::TFrame_ResultPing *ping = PingSheet())
            ping->ResultClear();
        break;
    case pnPingSettings:
        if (ui::TFrame_ResultPing *ping = PingSheet())
            ping->UpdateSettingData();
        break;
    }
}

} // namespace ethernet
