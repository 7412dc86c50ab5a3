/*
 * Runs the MAC resolve and ping window of a channel and its small setup dialog. InitControls links
 * the controls to the parameters, Execute stores and sends them and then starts the module's
 * resolve function, and two timers redraw the grid from the shared resolve data. The window does
 * not work out results itself: it shows what FData holds, and ShownState bridges the time until
 * that data reports the start. The buttons, the timers and the closing steps all follow that
 * state. Closing during a run asks for an abort.
 */
#include "ui/ArpResolve.h"

#include "app/EthernetParams.h"
#include "engine/AddressText.h"
#include "ui/AddressFrames.h"
#include "ui/DialogControls.h"

#include "framework/AppBase.h"
#include "framework/CommControl.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <vector>

namespace ethernet
{

using framework::ui::TParamLink;
using framework::ui::TQvPanelButton;

namespace
{

constexpr int kTimerInterval = 500;
constexpr int kWidth = 990;
// Top of the grid, and the whole height of the window until LayoutGrid knows the height of the
// rows.
constexpr int kGridTop = 176;

// ID_RESOLVE_STREAM's values for the sets of streams.
constexpr int kAllStreams = -1;
// These are compared with the parameter's value, where a number from 0 up means that single
// stream.
constexpr int kIPv4Streams = -2;
constexpr int kIPv6Streams = -3;
// Its items after the 16 streams.
constexpr int kItemAll = 16;
// Positions in the list, used only to enable items; they are not values of the parameter.
constexpr int kItemIPv4 = 17;
constexpr int kItemIPv6 = 18;

struct TColumnDef {
    const char *Caption;
    int Width;
};
// Indexed by the form's column constants, so the entries must stay in that order. The widths add
// up to 950.
constexpr TColumnDef kColumns[TForm_ArpResolve::colCount] = {
    {"No.", 50},         {"Name", 260},   {"Destination IP Address", 250}, {"Resolve Result", 200},
    {"Ping Result", 60}, {"Status", 130},
};

const QColor kGrey = QColor::fromRgb(TForm_ArpResolve::kDisabledColor);
const QColor kBlue = QColor::fromRgb(TForm_ArpResolve::kNewMacColor);

} // namespace

// ------------------------------------------------------------------ TForm_ArpResolve

TForm_ArpResolve::TForm_ArpResolve(QWidget *owner) : framework::TForm_ResultPopup(owner)
{
    Build();
}

TForm_ArpResolve::~TForm_ArpResolve()
{
    // The links go before the temporary parameter they point at.
    ParamLinks().Clear();
}

void TForm_ArpResolve::Build()
{
    setObjectName(QStringLiteral("Form_ArpResolve"));
    setWindowTitle(QStringLiteral("MAC Resolve"));
    setFixedSize(kWidth, kGridTop);
    using dialog::NewButton;
    using dialog::NewLabel;
    NewLabel(this, "LblType", QStringLiteral("Resolve Type"), {12, 16, 150, 35});
    FBtnType =
        dialog::NewStyledButton(this, "BtnType", QString(), {165, 16, 260, 35}, framework::ui::btSelect);
    NewLabel(this, "LblTarget", QStringLiteral("Resolve Target"), {440, 16, 150, 35});
    FBtnTarget =
        dialog::NewStyledButton(this, "BtnTarget", QString(), {590, 16, 260, 35}, framework::ui::btSelect);
    NewLabel(this, "LblStream", QStringLiteral("Stream"), {12, 58, 150, 35});
    FBtnStream =
        dialog::NewStyledButton(this, "BtnStream", QString(), {165, 58, 260, 35}, framework::ui::btSelect);
    FBlnSetup = NewButton(this, "BlnSetup", QStringLiteral("Setup"), {440, 58, 130, 35});
    NewLabel(this, "LblGateway", QStringLiteral("Gateway IP Address"), {12, 100, 170, 28});
    NewLabel(this, "LblIPv4", QStringLiteral("(IPv4)"), {175, 100, 50, 28});
    FGrpIP = dialog::NewFrame<TFrame_AddressIPv4>(this, "GrpIP", 225, 100);
    NewLabel(this, "LblIPv6", QStringLiteral("(IPv6)"), {175, 134, 50, 28});
    FGrpIPv6 = dialog::NewFrame<TFrame_AddressIPv6>(this, "GrpIPv6", 225, 134);

    // The window's own Close replaces the base's: it stores the values.
    CmdCancel()->hide();
    CmdCancel()->SetCancel(false);
    FBtnExcute = NewButton(this, "BtnExcute", QStringLiteral("Exceute"), {880, 16, 96, 35});
    FBtnAbort = NewButton(this, "BtnAbort", QStringLiteral("Abort"), {880, 58, 96, 35});
    FBtnAbort->setEnabled(false);
    FBtnClose = NewButton(this, "BtnClose", QStringLiteral("Close"), {880, 126, 96, 35});
    FBtnClose->SetCancel(true);

    FGridARP = new framework::TResultGrid(this);
    FGridARP->setObjectName(QStringLiteral("GridARP"));
    FGridARP->SetColCount(colCount);
    // Row 0 holds the captions, so stream n is shown in row n + 1 throughout.
    FGridARP->SetRowCount(kStreamCount + 1);
    int width = 0;
    for (const TColumnDef &c : kColumns)
        width += c.Width;
    // The columns need 950 + 6 + 1 = 957, and from x = 12 that ends at 969, inside the window's
    // 990. The height stays 0 until LayoutGrid sets it.
    FGridARP->setGeometry(12, kGridTop, width + colCount + 1, 0);

    // Both timers are created stopped. InitControls starts FTimer2 to follow a run that may
    // already be going on; Execute starts FTimer1 for a run of this window.
    FTimer1 = new QTimer(this);
    FTimer1->setInterval(kTimerInterval);
    FTimer2 = new QTimer(this);
    FTimer2->setInterval(kTimerInterval);

    connect(FBtnExcute, &TQvPanelButton::OnClick, this, [this] { BtnExcuteClick(); });
    connect(FBtnAbort, &TQvPanelButton::OnClick, this, [this] { BtnAbortClick(); });
    connect(FBtnClose, &TQvPanelButton::OnClick, this, [this] { BtnCloseClick(); });
    connect(FBlnSetup, &TQvPanelButton::OnClick, this, [this] { BlnSetupClick(); });
    connect(FTimer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(FTimer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
}

void TForm_ArpResolve::LayoutGrid()
{
    framework::TResultGrid *g = FGridARP;
    SetupGrid(g);
    for (int c = 0; c < colCount; ++c) {
        g->SetColWidth(c, kColumns[c].Width);
        AddColumnHeader(QString::fromLatin1(kColumns[c].Caption), g, c, 0, 1, 1, Qt::AlignCenter);
        // A narrow column's caption is fitted like the values.
        UpdateCell(g, c, 0, QString::fromLatin1(kColumns[c].Caption));
    }
    for (int n = 0; n < kStreamCount; ++n) {
        AddRowHeader(QString::number(n + 1), g, colNo, n + 1, 1, 1, Qt::AlignCenter);
        // Starts at the name column, because the number column already has its row header.
        for (int c = colName; c < colCount; ++c)
            AddValueLabel(g, c, n + 1, c == colName ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter,
                          false);
    }
    // The window ends below the grid's last row.
    int height = 2;
    for (int row = 0; row < g->RowCount(); ++row)
        height += g->RowHeight(row);
    g->resize(g->width(), height);
    // Can only be done once the rows have their heights, so the final window size is set here and
    // not in Build.
    setFixedSize(kWidth, kGridTop + height + 12);
}

void TForm_ArpResolve::InitControls()
{
    framework::TParamMgr &params = *Parameters();
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // The old links go first, since one of them points at the FGatewayIPv6temp that is replaced
    // further down.
    links.Clear();
    // For parameters the window cannot do without: a missing one throws instead of leaving a
    // control without a link.
    auto find = [&params](std::uint16_t id) -> framework::TParameter & {
        framework::TParameter *p = params.FindFromID(id);
        if (p == nullptr)
            throw framework::EParameterError("Parameter " + std::to_string(id) + " not found");
        return *p;
    };
    links.AddLink(find(ID_RESOLVE_TYPE), *FBtnType);
    links.AddLink(find(ID_RESOLVE_TARGET), *FBtnTarget);
    if (auto *ipv4 = dynamic_cast<framework::TBinaryParameter *>(&find(ID_GATEWAY_IPV4)))
        links.Add(std::make_unique<framework::ui::TParamLink_IPv4>(*ipv4, FGrpIP->Edits()));
    links.AddLink(find(ID_RESOLVE_STREAM), *FBtnStream);
    // The edits work on a temporary hexadecimal string built from the IPv6 gateway parameters.
    // Nothing reaches the real parameters until StoreValues converts the string back.
    FGatewayIPv6temp = std::make_unique<framework::TStringParameter>(
        ID_GATEWAY_IPV6, find(ID_GATEWAY_IPV6).Title(), IPv6ParamsToHex(params, ID_GATEWAY_IPV6), 256, 0);
    FGatewayIPv6temp->SetValue(IPv6ParamsToHex(params, ID_GATEWAY_IPV6));
    links.Add(std::make_unique<framework::ui::TParamLink_IPv6>(*FGatewayIPv6temp, FGrpIPv6->Edits()));
    // Unlike the linked parameters these two may be missing or of another type. The pointers are
    // then null, and StoreValues skips them.
    FArpResolveParam = dynamic_cast<framework::TBitParameter *>(params.FindFromID(ID_RESOLVE_ON_OFF));
    FPingExcuteParam = dynamic_cast<framework::TBitParameter *>(params.FindFromID(ID_RESOLVE_PING_ON_OFF));
    links.ShowValues();
    LayoutGrid();
    FBtnStream->setEnabled(FIsAllStream);
    EnableStreamItems();
    UpdateData();
    if (FData != nullptr)
        FData->ImportArpResolveCondition(params);
    // Taken from the stored value before UpdateTarget runs, so that its first call finds no change
    // and keeps the results of an earlier run.
    FTarget = static_cast<int>(params.GetIntValue(ID_RESOLVE_TARGET, 0));
    // Set only after ShowValues, so filling the controls does not reach OnLinkChange.
    links.SetOnChange([this](TParamLink &link) { OnLinkChange(link); });
    UpdateTarget();
    FTimer2->start();
}

void TForm_ArpResolve::OnLinkChange(TParamLink &link)
{
    if (link.ID() == ID_RESOLVE_TARGET)
        UpdateTarget();
}

// Asks the links, because the parameter table receives the controls' values only in StoreValues.
int TForm_ArpResolve::CurrentTarget() const
{
    return static_cast<int>(ParamLinks().GetIntValue(ID_RESOLVE_TARGET));
}

void TForm_ArpResolve::UpdateTarget()
{
    const int target = CurrentTarget();
    // Results found for another target no longer apply. They are cleared for all streams or for
    // the window's own one, but only on a real change.
    if (target != FTarget && FData != nullptr) {
        if (FIsAllStream)
            FData->ClearArpResolveDataAll(true, false);
        else
            FData->ClearArpResolveData(true, FStreamNo);
    }
    FTarget = target;
    // The gateway addresses can be edited only for target 1.
    EnableGateway(FTarget == 1);
    UpdateData();
}

void TForm_ArpResolve::EnableGateway(bool enabled)
{
    for (QLineEdit *e : FGrpIP->Edits())
        framework::ui::EnableEdit(*e, enabled);
    for (QLineEdit *e : FGrpIPv6->Edits())
        framework::ui::EnableEdit(*e, enabled);
}

// Offers only choices that have something to resolve: single streams must be enabled, and the IPv4
// and IPv6 sets depend on what FData reports for that type. "All" stays selectable whatever the
// streams are.
void TForm_ArpResolve::EnableStreamItems()
{
    auto *list = Parameters() == nullptr
                     ? nullptr
                     : dynamic_cast<framework::TListParameter *>(Parameters()->FindFromID(ID_RESOLVE_STREAM));
    if (list == nullptr || FData == nullptr)
        return;
    for (int n = 0; n < kStreamCount && n < list->ListCount(); ++n)
        list->SetItemEnabled(n, FData->Stream[static_cast<std::size_t>(n)].Enabled);
    list->SetItemEnabled(kItemAll, true);
    list->SetItemEnabled(kItemIPv4, FData->IsVliadAll(asIPv4));
    list->SetItemEnabled(kItemIPv6, FData->IsVliadAll(asIPv6));
}

// Writes a bit for every stream, so nothing is left over from an earlier selection, and with on
// false all bits are cleared. If streams 0 and 3 are enabled with IPv4 and 1 with IPv6, selection
// -2 sets bits 0 and 3, and -3 sets only bit 1.
void TForm_ArpResolve::SetExecuteBits(framework::TBitParameter &param, bool on)
{
    // A window opened for one stream uses its own number and ignores the stream parameter.
    const int selection = FIsAllStream
                              ? static_cast<int>(Parameters()->GetIntValue(ID_RESOLVE_STREAM, kAllStreams))
                              : FStreamNo;
    for (int n = 0; n < kStreamCount; ++n) {
        bool bit = false;
        if (on && FData != nullptr) {
            const TArpData::TStream &s = FData->Stream[static_cast<std::size_t>(n)];
            switch (selection) {
            case kAllStreams:
                bit = s.Enabled;
                break;
            case kIPv4Streams:
                bit = s.Enabled && s.Iptype == asIPv4;
                break;
            case kIPv6Streams:
                bit = s.Enabled && s.Iptype == asIPv6;
                break;
            default:
                // A single stream is taken by number alone; whether it is enabled is not asked
                // here.
                bit = n == selection;
                break;
            }
        }
        param.SetBit(n, bit);
    }
}

bool TForm_ArpResolve::StoreValues()
{
    framework::TParamMgr &params = *Parameters();
    // Must come first, since the type and the stream selection are read back from the parameters
    // below.
    ParamLinks().SaveValues();
    // Type 0 sets only the resolve bits, 2 only the ping bits, and 1 both. The call is made for
    // the other types as well, to clear their bits.
    const std::int64_t type = params.GetIntValue(ID_RESOLVE_TYPE, 0);
    if (FArpResolveParam != nullptr)
        SetExecuteBits(*FArpResolveParam, type == 0 || type == 1);
    if (FPingExcuteParam != nullptr)
        SetExecuteBits(*FPingExcuteParam, type == 1 || type == 2);
    if (FGatewayIPv6temp)
        HexToIPv6Params(params, ID_GATEWAY_IPV6, FGatewayIPv6temp->Value());
    return true;
}

// Does more than answer: the first status other than psStop drops FStartPending for good. After a
// start the data may still say psStop, which reads as psWaitStart; once a running status has been
// seen, the next psStop is taken as the real end.
TResolveState TForm_ArpResolve::ShownState()
{
    if (FData == nullptr)
        return psStop;
    if (FData->NotifyStatus != psStop)
        FStartPending = false;
    // The resolve data follow the channel window's tick: until it has seen
    // the start, a run of this window reads as waiting for its start, so
    // that the timer keeps going, Execute stays off and a close aborts it.
    return FStartPending ? psWaitStart : FData->NotifyStatus;
}

void TForm_ArpResolve::UpdateButtons()
{
    const TResolveState state = ShownState();
    bool excute = false;
    bool abort = false;
    // In the waiting states and during the last read both buttons stay off, so no second command
    // can be given. Otherwise Execute is on in psStop, and Abort in the states that remain.
    if (state != psWaitStart && state != psWaitStop && state != psLastRead) {
        excute = state == psStop;
        abort = !excute;
    }
    FBtnExcute->setEnabled(excute);
    FBtnAbort->setEnabled(abort);
    FBtnType->setEnabled(excute);
    FBtnTarget->setEnabled(excute);
    FBlnSetup->setEnabled(excute);
    FBtnStream->setEnabled(excute && FIsAllStream);
    // Target 1 alone is not enough: the gateway is locked during a run like the other settings.
    EnableGateway(FTarget == 1 && excute);
}

// Called on every timer tick as well as after changes, so it must stay repeatable: it only copies
// FData into the cells and the buttons.
void TForm_ArpResolve::UpdateData()
{
    UpdateButtons();
    if (FData == nullptr)
        return;
    framework::TResultGrid *g = FGridARP;
    for (int n = 0; n < kStreamCount; ++n) {
        const int row = n + 1;
        const TArpData::TStream &s = FData->Stream[static_cast<std::size_t>(n)];
        const TArpData::TResult &r = FData->Result[static_cast<std::size_t>(n)];
        for (int c = colName; c < colCount; ++c)
            SetCellColor(g, c, row, kGrey, !s.Enabled);
        if (s.Enabled) {
            SetCellColor(g, colMac, row, kBlue, r.IsMacUpdate);
            SetCellError(g, colPing, row, r.PingError);
            SetCellError(g, colStatus, row, r.StatusError);
        }
        UpdateCell(g, colName, row, QString::fromStdString(s.Name));
        UpdateCell(g, colIp, row, QString::fromStdString(s.Ip));
        // The window for all streams shows the stored texts even of disabled streams; the window
        // for a single stream shows a placeholder for them.
        const bool shown = FIsAllStream || s.Enabled;
        UpdateCell(g, colMac, row, QString::fromStdString(shown ? r.Mac : arp_text::kNone));
        UpdateCell(g, colPing, row, QString::fromStdString(shown ? r.PingResult : arp_text::kNone));
        UpdateCell(g, colStatus, row, QString::fromStdString(shown ? r.Status : arp_text::kNone));
    }
}

void TForm_ArpResolve::BtnExcuteClick()
{
    if (FData == nullptr || FMainForm == nullptr || Parameters() == nullptr)
        return;
    framework::TParamMgr &params = *Parameters();
    try {
        // The order matters: the controls go into the parameters, FData takes its conditions from
        // them, and only then are they sent. An exception in any of these steps ends here, before
        // old results are cleared or a run is started.
        StoreValues();
        FData->ImportArpResolveCondition(params);
        FMainForm->Channel().CommControl().SendParameters(SETID_RESOLVE, params, nullptr);
    } catch (const framework::Exception &e) {
        // The module would resolve with settings it never got.
        if (framework::AppInstance != nullptr)
            framework::AppInstance->ShowErrorMessage(framework::ChannelOf(FMainForm), e.Message());
        return;
    }
    if (FIsAllStream)
        FData->ClearArpResolveDataAll(true, true);
    else
        FData->ClearArpResolveData(true, FStreamNo);
    UpdateData();
    // An earlier abort leaves this flag set, so it is reset before the new start.
    FData->Abort = false;
    // If the function is not started, nothing is pending and ShownState passes on the data's own
    // status. FTimer1 is started either way and stops itself at the first tick that finds psStop.
    FStartPending =
        FMainForm->Channel().ExecuteFunction(framework::mfResolve, framework::moStart, false, nullptr);
    UpdateButtons();
    FTimer1->start();
}

// Only requests the stop. The timers go on, so the grid follows the run until its status returns
// to psStop.
void TForm_ArpResolve::BtnAbortClick()
{
    if (FData != nullptr)
        FData->Abort = true;
    if (FMainForm != nullptr)
        FMainForm->Channel().ExecuteFunction(framework::mfResolve, framework::moStop, false, nullptr);
    UpdateButtons();
}

void TForm_ArpResolve::BtnCloseClick()
{
    try {
        StoreValues();
    } catch (const framework::Exception &e) {
        if (framework::AppInstance != nullptr)
            framework::AppInstance->ShowErrorMessage(framework::ChannelOf(FMainForm), e.Message());
    }
    // Reached after a failed store as well: the error is shown, but it does not keep the window
    // open.
    done(framework::kModalOk);
}

void TForm_ArpResolve::BlnSetupClick()
{
    if (Parameters() == nullptr)
        return;
    TForm_ArpResolveSetting setup(this);
    // The setup dialog works on the same parameter table, so its values go out with the next
    // Execute.
    setup.SetParameters(*Parameters());
    setup.ShowModal();
}

void TForm_ArpResolve::Timer1Timer()
{
    // From the first tick after Execute this timer takes over, so the two do not redraw side by
    // side.
    if (FTimer2->isActive())
        FTimer2->stop();
    // Drawn before the check, so the final results are on screen when the timer stops.
    UpdateData();
    if (ShownState() == psStop)
        FTimer1->stop();
}

// Follows a run that was going on when the window opened. With nothing running it stops at its
// first tick.
void TForm_ArpResolve::Timer2Timer()
{
    UpdateData();
    if (ShownState() == psStop)
        FTimer2->stop();
}

void TForm_ArpResolve::FormClose()
{
    // done may be called more than once, but the abort may be requested only the first time.
    if (FClosed)
        return;
    FClosed = true;
    // The pending start counts as running here, so a close right after Execute also aborts.
    if (ShownState() != psStop)
        BtnAbortClick();
    UpdateButtons();
    FTimer1->stop();
    FTimer2->stop();
}

// Close ends here directly and reject passes through here too, so the clean-up is tied to this one
// place, before the base ends the dialog.
void TForm_ArpResolve::done(int result)
{
    FormClose();
    framework::TForm_ResultPopup::done(result);
}

void TForm_ArpResolve::reject()
{
    // The base presses its Cancel, which this window hides.
    done(framework::kModalCancel);
}

// ------------------------------------------------------------------ TForm_ArpResolveSetting

TForm_ArpResolveSetting::TForm_ArpResolveSetting(QWidget *owner) : framework::TForm_DialogBase(owner)
{
    Build();
}

TForm_ArpResolveSetting::~TForm_ArpResolveSetting() = default;

void TForm_ArpResolveSetting::Build()
{
    setObjectName(QStringLiteral("Form_ArpResolveSetting"));
    setWindowTitle(QStringLiteral("MAC Resolve Setup"));
    CmdApply()->hide();
    using dialog::NewLabel;
    NewLabel(this, "LblARPCnt", QStringLiteral("ARP, NS Count"), {16, 16, 220, 30});
    FEditARPCnt = dialog::NewEdit(this, "EditARPCnt", {240, 16, 100, 30});
    NewLabel(this, "LblARPTime", QStringLiteral("ARP, NS/NA Timeout"), {16, 54, 220, 30});
    FEditARPTime = dialog::NewEdit(this, "EditARPTime", {240, 54, 100, 30});
    NewLabel(this, "LblARPTimeUnit", QStringLiteral("s"), {346, 54, 20, 30});
    NewLabel(this, "LblPingCnt", QStringLiteral("Ping Count"), {16, 92, 220, 30});
    FEditPingCnt = dialog::NewEdit(this, "EditPingCnt", {240, 92, 100, 30});
    NewLabel(this, "LblPingTime", QStringLiteral("Ping Timeout"), {16, 130, 220, 30});
    FEditPingTime = dialog::NewEdit(this, "EditPingTime", {240, 130, 100, 30});
    NewLabel(this, "LblPingTimeUnit", QStringLiteral("s"), {346, 130, 20, 30});
    NewLabel(this, "LblType", QStringLiteral("Payload Type"), {380, 16, 110, 30});
    FBtnType =
        dialog::NewStyledButton(this, "BtnType", QString(), {380, 50, 210, 35}, framework::ui::btSelect);
}

// The links are made here and not in the constructor, because the parameters are handed over only
// after construction. A missing parameter just leaves its control without a link, where the
// resolve window would throw.
int TForm_ArpResolveSetting::ShowModal()
{
    framework::ui::TParamLinkMgr &links = ParamLinks();
    if (framework::TParamMgr *params = Parameters()) {
        // Keeps a second showing from adding the same links twice.
        links.Clear();
        const std::pair<std::uint16_t, QWidget *> bindings[] = {
            {ID_RESOLVE_COUNT, FEditARPCnt},       {ID_RESOLVE_TIMEOUT, FEditARPTime},
            {ID_RESOLVE_PING_COUNT, FEditPingCnt}, {ID_RESOLVE_PING_TIMEOUT, FEditPingTime},
            {ID_RESOLVE_PAYLOAD_TYPE, FBtnType},
        };
        for (const auto &[id, control] : bindings)
            if (framework::TParameter *p = params->FindFromID(id))
                links.AddLink(*p, *control);
        links.ShowValues();
    }
    return framework::TForm_DialogBase::ShowModal();
}

bool TForm_ArpResolveSetting::StoreValues()
{
    // Writes to the parameter table only; sending is left to Execute in the resolve window.
    ParamLinks().SaveValues();
    return true;
}

void TForm_ArpResolveSetting::CmdOKClick()
{
    // Owned by the resolve window, not by a channel window: the base stores
    // and closes without sending.
    framework::TForm_DialogBase::CmdOKClick();
}

// ------------------------------------------------------------------ opener

int ShowArpResolve(QWidget *owner, framework::TForm_App &mainForm, TArpData &data,
                   framework::TParamMgr &params, bool isAllStream, TStreamNo streamNo)
{
    // InitControls reads the data, the all-streams flag and the stream number, so these are set
    // before the parameters are given and the window is shown. The dialog keeps plain pointers to
    // data and mainForm, which must stay valid until ShowModal returns.
    TForm_ArpResolve dlg(owner);
    dlg.SetArpResolveData(&data);
    dlg.SetMainForm(&mainForm);
    dlg.SetIsAllStream(isAllStream);
    dlg.SetStreamNo(streamNo);
    dlg.SetParameters(params);
    return dlg.ShowModal();
}

} // namespace ethernet
