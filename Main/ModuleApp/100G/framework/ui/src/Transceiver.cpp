/*
 * Builds the transceiver setting dialog: a row of edits per lane, a column per parameter kind, and
 * a tracking toggle above each column. FormCreate makes the controls for kMaxChannels lanes;
 * InitControls later links the lanes in use to their parameters through the dialog's link manager
 * and hides the other rows. Changes then reach LinkChanged, which copies lane 0 to the other lanes
 * for a kind whose tracking is on. StoreValues saves through the same links.
 */
#include "framework/ui/Transceiver.h"

#include "framework/ParamErrors.h"
#include "framework/Parameter.h"
#include "framework/ui/DialogControls.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/SettingDialogSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <string>

namespace framework::ui
{

namespace
{

// Row `lane` has its top at 92 + lane * 36, so lane 2 starts at 164.
constexpr int kRowTop = 92;
constexpr int kRowHeight = 36;
// Column k starts at 90 + k * 84, so kind 3 is at 342; edits 76 wide leave a gap of 8 between
// columns.
constexpr int kEditLeft = 90;
constexpr int kEditPitch = 84;

// Entry k names the control of kind k, here and in kTrackNames, so both lists must keep the order
// of the kind index that TransceiverParamID and TrackingParamID take.
const char *const kEditNames[framework::kTransceiverKindCount] = {
    "EditTxVod", "EditTxPreEmp1st", "EditTxPreEmpPre", "EditTxPreEmp2nd", "EditRxEqControl", "EditRxDcGain"};
const char *const kTrackNames[framework::kTransceiverKindCount] = {
    "ChkTrackTxVod",        "ChkTrackTxPreEmph1st", "ChkTrackTxPreEmphPre",
    "ChkTrackTxPreEmph2nd", "ChkTrackRxControl",    "ChkTrackRxDcGain"};

} // namespace

// ------------------------------------------------------------------ TFrame_TransceiverCh

TFrame_TransceiverCh::TFrame_TransceiverCh(QWidget *parent) : QWidget(parent)
{
    FLblNo = dialog::NewLabel(this, "LblNo", QString(), {0, 0, 80, 30});
    for (int k = 0; k < framework::kTransceiverKindCount; ++k)
        FEdits[static_cast<std::size_t>(k)] =
            dialog::NewEdit(this, kEditNames[k], {kEditLeft + k * kEditPitch, 0, 76, 30});
    resize(kEditLeft + framework::kTransceiverKindCount * kEditPitch, 30);
}

// Only adds links to the manager it is given; InitControls empties that manager first and calls
// this for the visible lanes alone.
void TFrame_TransceiverCh::SetParameters(int ch_no, framework::ui::TParamLinkMgr &links,
                                         framework::TParamMgr &params)
{
    FLblNo->setText(QStringLiteral("Lane %1").arg(ch_no));
    for (int k = 0; k < framework::kTransceiverKindCount; ++k)
        links.AddLink(dialog::RequireParam(params, framework::TransceiverParamID(ch_no, k)), *Edit(k));
}

// ------------------------------------------------------------------ TForm_Transceiver

std::unique_ptr<framework::IFormDialog> TransceiverDialog(framework::TForm_App &owner)
{
    return dialog::OpenSettingDialog<TForm_Transceiver>(owner);
}

TForm_Transceiver::TForm_Transceiver(framework::TForm_App &owner) : TForm_DialogBase(owner)
{
    FormCreate();
}

TForm_Transceiver::~TForm_Transceiver() = default;

void TForm_Transceiver::FormCreate()
{
    using dialog::NewLabel;
    setObjectName(QStringLiteral("Form_Transceiver"));
    setWindowTitle(QStringLiteral("Transceiver"));
    NewLabel(this, "LblVod", QStringLiteral("VOD"), {kEditLeft, 4, 76, 20});
    NewLabel(this, "LblPreEmphasis", QStringLiteral("Pre-Emphasis"), {kEditLeft + kEditPitch, 4, 240, 20});
    NewLabel(this, "LblFirst", QStringLiteral("First"), {kEditLeft + kEditPitch, 24, 76, 20});
    NewLabel(this, "LblPre", QStringLiteral("Pre"), {kEditLeft + 2 * kEditPitch, 24, 76, 20});
    NewLabel(this, "LblSecond", QStringLiteral("Second"), {kEditLeft + 3 * kEditPitch, 24, 76, 20});
    NewLabel(this, "LblRxEqualizer", QStringLiteral("Rx Equalizer"),
             {kEditLeft + 4 * kEditPitch, 4, 160, 20});
    NewLabel(this, "LblControl", QStringLiteral("Control"), {kEditLeft + 4 * kEditPitch, 24, 76, 20});
    NewLabel(this, "LblDcGain", QStringLiteral("DC Gain"), {kEditLeft + 5 * kEditPitch, 24, 76, 20});
    NewLabel(this, "LblTracking", QStringLiteral("Tracking"), {8, 48, 80, 35});
    for (int k = 0; k < framework::kTransceiverKindCount; ++k)
        FTrack[static_cast<std::size_t>(k)] =
            dialog::NewStyledButton(this, kTrackNames[k], QString(), {kEditLeft + k * kEditPitch, 48, 76, 35},
                                    framework::ui::btToggle);
    for (int lane = 0; lane < kMaxChannels; ++lane) {
        auto *row = new TFrame_TransceiverCh(this);
        row->setObjectName(QStringLiteral("GrpCh%1").arg(lane));
        row->move(8, kRowTop + lane * kRowHeight);
        FChannel[static_cast<std::size_t>(lane)] = row;
    }
    // With six kinds the width is 90 + 6 * 84 + 130 = 724; InitControls lowers the height when
    // fewer lanes are in use.
    setFixedSize(kEditLeft + framework::kTransceiverKindCount * kEditPitch + 130,
                 kRowTop + kMaxChannels * kRowHeight + 8);
}

void TForm_Transceiver::InitControls()
{
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // The links are built anew below, so those of an earlier run must go first or a control would
    // be linked twice.
    links.Clear();
    framework::TParamMgr &params = *Parameters();
    const int mode = StartupMode();
    // The cap keeps later lane indices within the rows that FormCreate made.
    FChannelCount = std::min(framework::GetLaneCount(mode), kMaxChannels);
    // From the first opening on, the shown lanes go to the module with group 12.
    for (int lane = 0; lane < FChannelCount; ++lane) {
        for (int k = 0; k < framework::kTransceiverKindCount; ++k) {
            framework::TParameter &p = dialog::RequireParam(params, framework::TransceiverParamID(lane, k));
            // Takes away pfNoSet alone; the parameter's other flags stay as they are.
            p.SetFlags(static_cast<framework::TParamFlags>(p.Flags() & ~framework::pfNoSet));
        }
    }
    // Tracking() reads the toggles through these links, so they must exist before ApplyTracking
    // runs at the end.
    for (int k = 0; k < framework::kTransceiverKindCount; ++k)
        links.AddLink(dialog::RequireParam(params, framework::TrackingParamID(k)), *TrackButton(k));
    for (int lane = 0; lane < kMaxChannels; ++lane) {
        TFrame_TransceiverCh *row = Channel(lane);
        if (lane < FChannelCount) {
            row->show();
            row->SetParameters(lane, links, params);
        } else {
            row->hide();
        }
    }
    // The top of the first hidden row becomes the window's height, for example 92 + 4 * 36 = 236
    // with four lanes, unless the Cancel button reaches lower. With all rows in use there is no
    // row at index FChannelCount, hence the test.
    if (FChannelCount < kMaxChannels)
        setFixedHeight(std::max(Channel(FChannelCount)->y(), CmdCancel()->geometry().bottom() + 8));
    // The stored values are shown before this run's handler is set; the tracking state is then
    // applied once per kind, so that enabled edits and copies match what was loaded.
    links.ShowValues();
    links.SetOnChange([this](framework::ui::TParamLink &link) { LinkChanged(link); });
    for (int k = 0; k < framework::kTransceiverKindCount; ++k)
        ApplyTracking(k);
}

bool TForm_Transceiver::Tracking(int kind) const
{
    return ParamLinks().GetIntValue(framework::TrackingParamID(kind)) != 0;
}

// A change of a tracking toggle or of a lane 0 edit has an effect; other lanes are ignored, so the
// values CopyLane0 writes to them cannot start another copy.
void TForm_Transceiver::LinkChanged(framework::ui::TParamLink &link)
{
    int kind = 0;
    int lane = 0;
    if (framework::DecodeTrackingParamID(link.ID(), kind))
        ApplyTracking(kind);
    else if (framework::DecodeTransceiverParamID(link.ID(), lane, kind) && lane == 0)
        CopyLane0(kind);
}

// Lane 0 stays editable in either state. Switching tracking off enables the other lanes again and
// leaves them the values copied last, as CopyLane0 then returns at once.
void TForm_Transceiver::ApplyTracking(int kind)
{
    const bool on = Tracking(kind);
    for (int lane = 1; lane < FChannelCount; ++lane) {
        if (framework::ui::TParamLink *link =
                ParamLinks().FindFromID(framework::TransceiverParamID(lane, kind)))
            link->SetEnabled(!on);
    }
    CopyLane0(kind);
}

void TForm_Transceiver::CopyLane0(int kind)
{
    if (!Tracking(kind))
        return;
    framework::ui::TParamLinkMgr &links = ParamLinks();
    auto *lane0 = dynamic_cast<framework::ui::TParamLink_Int *>(
        links.FindFromID(framework::TransceiverParamID(0, kind)));
    // Null when lane 0 has no link for this kind or the link is not an integer one; there is then
    // nothing to copy.
    if (lane0 == nullptr)
        return;
    for (int lane = 1; lane < FChannelCount; ++lane) {
        if (auto *link = dynamic_cast<framework::ui::TParamLink_Int *>(
                links.FindFromID(framework::TransceiverParamID(lane, kind)))) {
            link->SetCurrentValue(lane0->CurrentValue());
            link->Update();
        }
    }
}

bool TForm_Transceiver::StoreValues()
{
    ParamLinks().SaveValues();
    return true;
}

} // namespace framework::ui
