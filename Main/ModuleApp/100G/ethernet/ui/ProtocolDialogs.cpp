/*
 * Implements the ARP/ICMP reply, GARP/NS and ping setting dialogs and the functions that open them
 * modally. The constructors create the widgets, InitControls loads them from the parameter set and
 * StoreValues writes them back. The ping dialog edits clones and temporary parameters where the
 * range or form on screen differs from the stored one, and its change hook keeps ranges, address
 * frames and VLAN rows in step. A stream set, passed in or built by the opener, decides which
 * streams can be chosen and supplies the data for the copy buttons. It has to be in place before
 * InitControls runs and must outlive the dialog.
 */
#include "ui/ProtocolDialogs.h"

#include "app/EthernetParams.h"
#include "app/RemoteProtocol.h"
#include "engine/AddressText.h"
#include "engine/StreamParams.h"
#include "ui/AddressFrames.h"
#include "ui/DialogControls.h"
#include "ui/FrmMain.h"

#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/PanelFonts.h"
#include "framework/ui/ParamLink.h"

#include "port/numfmt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>
#include <string>

namespace ethernet
{

using framework::ui::TParamLink;
using framework::ui::TParamLink_Int;
using framework::ui::TParamLink_List;
using framework::ui::TQvPanelButton;

namespace
{

constexpr std::int64_t kInnerTpid = 0x8100;
constexpr std::int64_t kOuterTpid = 0x88A8;
constexpr const char *kPlaceholderText = "----";

// Turns a missing parameter into an EParameterError that names the ID, so callers can use the
// result as a reference without testing for null.
framework::TParameter &Find(framework::TParamMgr &params, std::uint16_t paramId)
{
    framework::TParameter *p = params.FindFromID(paramId);
    if (p == nullptr)
        throw framework::EParameterError("Parameter " + std::to_string(paramId) + " not found");
    return *p;
}

// Adds a check of the class to Find: an ID that exists but has another kind throws here instead of
// handing a null pointer to a link or a cached field.
template <class P> P &FindAs(framework::TParamMgr &params, std::uint16_t paramId)
{
    auto *p = dynamic_cast<P *>(&Find(params, paramId));
    if (p == nullptr)
        throw framework::EParameterError("Parameter " + std::to_string(paramId) + " has another kind");
    return *p;
}

// Gives the caller its own copy with the concrete type. The cast is checked while the first
// pointer still owns the copy, so a wrong kind throws without leaking it; only after that does
// ownership move to the typed pointer.
template <class P> std::unique_ptr<P> CloneAs(const framework::TParameter &param)
{
    std::unique_ptr<framework::TParameter> copy = param.Clone();
    auto *p = dynamic_cast<P *>(copy.get());
    if (p == nullptr)
        throw framework::EParameterError("Parameter " + std::to_string(param.ID()) + " has another kind");
    copy.release();
    return std::unique_ptr<P>(p);
}

QLabel *Caption(QWidget *parent, const char *name, const char *text, const QRect &geometry)
{
    QLabel *l = dialog::NewLabel(parent, name, QString::fromLatin1(text), geometry);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

TQvPanelButton *SelectButton(QWidget *parent, const char *name, const QRect &geometry)
{
    return dialog::NewStyledButton(parent, name, QString(), geometry, framework::ui::btSelect);
}

TQvPanelButton *ToggleButton(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    return dialog::NewStyledButton(parent, name, text, geometry, framework::ui::btToggle);
}

// Moves OK and Cancel to the right edge of a dialog of `width` and hides Apply.
void PlaceDialogButtons(framework::TForm_DialogBase &dlg, int width, int height)
{
    dlg.setFixedSize(width, height);
    // The last 101 pixels of the width are kept for the button column: a dialog 960 wide gets its
    // buttons at x = 859.
    const int left = width - 101;
    dlg.CmdOK()->move(left, 16);
    dlg.CmdCancel()->move(left, 64);
    dlg.CmdApply()->hide();
}

TStreamParams StreamParamsOf(framework::TParamMgr &params)
{
    return TStreamParams(params, StreamParamID, StreamModifierParamID);
}

} // namespace

// ------------------------------------------------------------------ TForm_ArpEnable

namespace
{
constexpr const char *kKindCaptions[TForm_ArpEnable::kKindCount] = {"ARP/NA Reply", "Ping Reply",
                                                                    "GARP/NS Send"};
constexpr const char *kKindNames[TForm_ArpEnable::kKindCount] = {"ARPReply", "PingReply", "GARPSend"};
constexpr std::uint16_t kKindParams[TForm_ArpEnable::kKindCount] = {ID_ARP_REPLY, ID_PING_REPLY,
                                                                    ID_GARP_SEND};
// The stream cell's pitch (the spacer's size) and the layout inside it.
constexpr int kCellWidth = 300;
constexpr int kCellHeight = 42;
// These widths fill the cell exactly: 90 + 3 * (66 + 4) = 300. Widening the label, a toggle or the
// gap therefore needs a larger kCellWidth, or the second column overlaps the first.
constexpr int kProtocolDialogsLabelWidth = 90;
constexpr int kToggleWidth = 66;
constexpr int kToggleGap = 4;
constexpr int kHeaderHeight = 40;
} // namespace

TForm_ArpEnable::TForm_ArpEnable(framework::TForm_App &owner) : framework::TForm_DialogBase(owner)
{
    FormCreate();
}

TForm_ArpEnable::~TForm_ArpEnable() = default;

void TForm_ArpEnable::FormCreate()
{
    setObjectName(QStringLiteral("Form_ArpEnable"));
    setWindowTitle(QStringLiteral("ARP/ICMP Enable/Disable"));
    auto *grp = new QWidget(this);
    grp->setObjectName(QStringLiteral("GrpFlowID"));
    grp->setGeometry(8, 8, 2 * kCellWidth, kHeaderHeight + 8 * kCellHeight);
    // Streams run down a column of eight and then continue in the next one. Index 10 (Stream 11)
    // gets x = 1 * 300 = 300 and y = 40 + 2 * 42 = 124.
    for (int n = 0; n < kStreamCount; ++n) {
        const int x = (n / 8) * kCellWidth;
        const int y = kHeaderHeight + (n % 8) * kCellHeight;
        // The first stream of a column also creates the captions above it, one per kind, at the
        // same x offsets as the toggles below.
        if (n % 8 == 0)
            for (int k = 0; k < kKindCount; ++k) {
                // Drawn smaller where the caption's lines do not fit.
                QLabel *l = new framework::ui::TFitLabel(QString::fromLatin1(kKindCaptions[k]), grp);
                l->setObjectName(QString::fromLatin1(n == 0 ? "LblColumn" : "LblColumn2"));
                l->setGeometry(x + kProtocolDialogsLabelWidth + k * (kToggleWidth + kToggleGap), 0,
                               kToggleWidth, kHeaderHeight);
                l->setWordWrap(true);
                l->setAlignment(Qt::AlignCenter);
            }
        FStreamLabels[static_cast<std::size_t>(n)] = dialog::NewLabel(
            grp, "LblStream", QStringLiteral("Stream %1").arg(n + 1), {x, y, kProtocolDialogsLabelWidth, 35});
        for (int k = 0; k < kKindCount; ++k) {
            // The object name joins the kind and the stream number counted from 1, so index 10 of
            // the first kind is BtnARPReply11.
            const std::string name = "Btn" + std::string(kKindNames[k]) + std::to_string(n + 1);
            TQvPanelButton *b = ToggleButton(
                grp, name.c_str(), QStringLiteral("On"),
                {x + kProtocolDialogsLabelWidth + k * (kToggleWidth + kToggleGap), y, kToggleWidth, 35});
            b->SetChecked(true);
            FButtons[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)] = b;
            // The kind and index are captured by value, because the loop variables are gone by the
            // time the button is clicked.
            const auto kind = static_cast<TKind>(k);
            connect(b, &TQvPanelButton::OnClick, this, [this, n, kind] { BtnToggleClick(n, kind); });
        }
    }
    auto *control = new QWidget(this);
    control->setObjectName(QStringLiteral("GrpControl"));
    control->setGeometry(2 * kCellWidth + 20, 8, 220, 3 * 90);
    for (int k = 0; k < kKindCount; ++k) {
        dialog::NewLabel(control, "LblAll", QString::fromLatin1(kKindCaptions[k]), {0, k * 90, 220, 30});
        // The tag is both the state to set and the index into FAllButtons: 1 is All On at the
        // left, 0 is All Off at the right.
        for (int tag = 1; tag >= 0; --tag) {
            const std::string name = "Btn" + std::string(kKindNames[k]) + (tag != 0 ? "AllOn" : "AllOff");
            TQvPanelButton *b = dialog::NewButton(
                control, name.c_str(), tag != 0 ? QStringLiteral("All On") : QStringLiteral("All Off"),
                {tag != 0 ? 0 : 110, k * 90 + 32, 100, 35});
            b->setProperty("Tag", tag);
            FAllButtons[static_cast<std::size_t>(k)][static_cast<std::size_t>(tag)] = b;
            const auto kind = static_cast<TKind>(k);
            connect(b, &TQvPanelButton::OnClick, this, [this, kind, tag] { BtnAllClick(kind, tag); });
        }
    }
    // The width adds up the grid, a gap, the control column, a gap and the button column: 600 + 20
    // + 220 + 20 + 101 = 961. The height is 40 + 336 + 24 = 400.
    PlaceDialogButtons(*this, 2 * kCellWidth + 20 + 220 + 20 + 101, kHeaderHeight + 8 * kCellHeight + 24);
}

// Fills the toggles straight from the bit parameters, without parameter links. The parameters are
// looked up once and kept in FParams for StoreValues, so those pointers must stay valid while the
// dialog is in use.
void TForm_ArpEnable::InitControls()
{
    ParamLinks().Clear();
    framework::TParamMgr &params = *Parameters();
    for (int k = 0; k < kKindCount; ++k)
        FParams[static_cast<std::size_t>(k)] = &FindAs<framework::TBitParameter>(params, kKindParams[k]);
    const TStreamParams sp = StreamParamsOf(params);
    for (int n = 0; n < kStreamCount; ++n) {
        // Without a stream set no stream counts as valid, and all the toggles end up disabled.
        const bool valid =
            FStreamData != nullptr && FStreamData->Entry(n).HeaderPattern.IsArpValidStream(sp, n, asIPall);
        for (int k = 0; k < kKindCount; ++k) {
            const auto kind = static_cast<TKind>(k);
            SetToggle(n, FParams[static_cast<std::size_t>(k)]->Bit(n), kind);
            // Only the operation is blocked for a stream that is not valid; its stored bit is
            // still shown, and StoreValues writes it back.
            Toggle(kind, n)->setEnabled(valid);
        }
    }
}

// The single place where checked state and caption are set together, used by loading, single
// clicks and the All buttons, so the two cannot drift apart.
void TForm_ArpEnable::SetToggle(int stream_no, bool state, TKind kind)
{
    TQvPanelButton *b = Toggle(kind, stream_no);
    b->SetChecked(state);
    b->setText(state ? QStringLiteral("On") : QStringLiteral("Off"));
}

// Takes the button's present checked state as the wanted one and passes it back through SetToggle
// to bring the On/Off caption into line.
void TForm_ArpEnable::BtnToggleClick(int stream_no, TKind kind)
{
    SetToggle(stream_no, Toggle(kind, stream_no)->Checked(), kind);
}

// Changes only the widgets; the parameters follow in StoreValues. The loop does not look at the
// enabled state, so it covers disabled toggles too.
void TForm_ArpEnable::BtnAllClick(TKind kind, int tag)
{
    for (int n = 0; n < kStreamCount; ++n)
        SetToggle(n, tag != 0, kind);
}

// Bit n of a kind's parameter belongs to the stream with index n, the same mapping InitControls
// reads. A null entry in FParams is skipped.
bool TForm_ArpEnable::StoreValues()
{
    ParamLinks().SaveValues();
    for (int k = 0; k < kKindCount; ++k)
        if (framework::TBitParameter *p = FParams[static_cast<std::size_t>(k)])
            for (int n = 0; n < kStreamCount; ++n)
                p->SetBit(n, Toggle(static_cast<TKind>(k), n)->Checked());
    return true;
}

// ------------------------------------------------------------------ TForm_GarpSetting

TForm_GarpSetting::TForm_GarpSetting(framework::TForm_App &owner) : framework::TForm_DialogBase(owner)
{
    setObjectName(QStringLiteral("Form_GarpSetting"));
    setWindowTitle(QStringLiteral("GARP/NS Settings"));
    dialog::NewLabel(this, "LblMode", QStringLiteral("Mode"), {16, 16, 140, 35});
    FBtnMode = SelectButton(this, "BtnMode", {160, 16, 200, 35});
    dialog::NewLabel(this, "LblInterval", QStringLiteral("Interval"), {16, 64, 140, 30});
    FEditInterval = dialog::NewEdit(this, "EditInterval", {160, 64, 100, 30});
    dialog::NewLabel(this, "LblIntervalUnit", QStringLiteral("s"), {266, 64, 20, 30});
    dialog::NewLabel(this, "LblType", QStringLiteral("ARP Type"), {16, 112, 140, 35});
    FBtnType = SelectButton(this, "BtnType", {160, 112, 200, 35});
    CmdApply()->hide();
}

TForm_GarpSetting::~TForm_GarpSetting() = default;

// The three controls are linked directly to the window's parameters, so StoreValues needs nothing
// beyond SaveValues. Clearing first keeps a repeated call from adding the links twice.
void TForm_GarpSetting::InitControls()
{
    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.Clear();
    framework::TParamMgr &params = *Parameters();
    links.AddLink(Find(params, ID_GARP_MODE), *FBtnMode);
    links.AddLink(Find(params, ID_GARP_INTERVAL), *FEditInterval);
    links.AddLink(Find(params, ID_GARP_TYPE), *FBtnType);
    links.ShowValues();
}

bool TForm_GarpSetting::StoreValues()
{
    ParamLinks().SaveValues();
    return true;
}

// ------------------------------------------------------------------ TForm_PingSetting

TForm_PingSetting::TForm_PingSetting(framework::TForm_App &owner) : framework::TForm_DialogBase(owner)
{
    FormCreate();
}

TForm_PingSetting::~TForm_PingSetting()
{
    // The links go before the working parameters they point at.
    ParamLinks().Clear();
}

void TForm_PingSetting::FormCreate()
{
    using dialog::NewLabel;
    setObjectName(QStringLiteral("Form_PingSetting"));
    setWindowTitle(QStringLiteral("Ping Settings"));

    Caption(this, "LblPingTest", "Ping Test", {12, 8, 200, 26});
    NewLabel(this, "LblMode", QStringLiteral("IP Mode"), {24, 36, 120, 35});
    FBtnMode = SelectButton(this, "BtnMode", {150, 36, 160, 35});
    FBtnInc = ToggleButton(this, "BtnInc", QStringLiteral("Increment"), {330, 36, 130, 35});
    NewLabel(this, "LblSize", QStringLiteral("Packet Size"), {24, 80, 120, 30});
    FEditSize = dialog::NewEdit(this, "EditSize", {150, 80, 90, 30});
    FTxtSize = NewLabel(this, "txtSize", QString(), {248, 80, 140, 30});
    NewLabel(this, "LblStep", QStringLiteral("step"), {392, 80, 44, 30});
    FEditStep = dialog::NewEdit(this, "EditStep", {436, 80, 90, 30});
    NewLabel(this, "LblCount", QStringLiteral("Send Count"), {546, 80, 100, 30});
    FEditCount = dialog::NewEdit(this, "EditCount", {650, 80, 90, 30});

    Caption(this, "LblSource", "Source", {12, 120, 200, 26});
    NewLabel(this, "LblMacSa", QStringLiteral("MAC Address"), {24, 148, 120, 25});
    FGrpMacSa = dialog::NewFrame<TFrame_AdderssMac>(this, "GrpMacSa", 150, 148);
    NewLabel(this, "LblIpSa", QStringLiteral("IP Address"), {24, 182, 120, 25});
    FGrpIpSa = dialog::NewFrame<TFrame_AddressIPv4>(this, "GrpIpSa", 150, 182);
    // The IPv4 and IPv6 frames share one position for the source, and again for the target below.
    // UpdateIpMode shows one of each pair.
    FGrpIPv6Sa = dialog::NewFrame<TFrame_AddressIPv6>(this, "GrpIPv6Sa", 150, 182);
    FBtnCopySA =
        dialog::NewButton(this, "BtnCopySA", QStringLiteral("Copy/Paste from..."), {640, 146, 200, 35});

    Caption(this, "LblTarget", "Target", {12, 216, 200, 26});
    NewLabel(this, "LblMacDa", QStringLiteral("MAC Address"), {24, 244, 120, 25});
    FGrpMacDa = dialog::NewFrame<TFrame_AdderssMac>(this, "GrpMacDa", 150, 244);
    FBtnResolve = ToggleButton(this, "BtnResolve", QStringLiteral("MAC Resolve"), {330, 240, 150, 35});
    NewLabel(this, "LblIpDa", QStringLiteral("IP Address"), {24, 282, 120, 25});
    FGrpIpDa = dialog::NewFrame<TFrame_AddressIPv4>(this, "GrpIpDa", 150, 282);
    FGrpIPv6Da = dialog::NewFrame<TFrame_AddressIPv6>(this, "GrpIPv6Da", 150, 282);
    FBtnCopyDA =
        dialog::NewButton(this, "BtnCopyDA", QStringLiteral("Copy/Paste from..."), {640, 240, 200, 35});

    Caption(this, "LblVlan", "VLAN", {12, 316, 200, 26});
    NewLabel(this, "LblStack", QStringLiteral("VLAN Stack"), {24, 344, 120, 35});
    FBtnStack = SelectButton(this, "BtnStack", {150, 344, 90, 35});
    NewLabel(this, "LblTpid", QStringLiteral("TPID"), {340, 316, 80, 26});
    NewLabel(this, "LblPcp", QStringLiteral("PCP"), {430, 316, 50, 26});
    NewLabel(this, "LblVid", QStringLiteral("VID"), {490, 316, 80, 26});
    static constexpr const char *kEditNames[2][3] = {{"EditInTpid", "EditInPcp", "EditInVid"},
                                                     {"EditOutTpid", "EditOutPcp", "EditOutVid"}};
    // The field positions match the TPID, PCP and VID headings above, and the array order has to
    // match the TVlanField values used as indices elsewhere.
    static constexpr int kFieldX[3] = {340, 430, 490};
    static constexpr int kFieldWidth[3] = {80, 50, 80};
    for (int row = 0; row < 2; ++row) {
        // The outer row sits above the inner one.
        const int y = row == kOuter ? 344 : 382;
        NewLabel(this, row == kOuter ? "LblOuter" : "LblInner",
                 row == kOuter ? QStringLiteral("(Outer)") : QStringLiteral("(Inner)"), {260, y, 76, 30});
        for (int f = 0; f < 3; ++f) {
            const QRect r(kFieldX[f], y, kFieldWidth[f], 30);
            FVlanEdits[static_cast<std::size_t>(row)][static_cast<std::size_t>(f)] =
                dialog::NewEdit(this, kEditNames[row][f], r);
            // A disabled edit with dashes lies on the same rectangle as the real one. ShowVlanRows
            // shows either of the two, so an unused tag keeps its place in the layout without
            // showing a value.
            QLineEdit *ph = dialog::NewEdit(this, "EditPlaceholder", r);
            ph->setText(QString::fromLatin1(kPlaceholderText));
            ph->setAlignment(Qt::AlignCenter);
            framework::ui::EnableEdit(*ph, false);
            FVlanPlaceholders[static_cast<std::size_t>(row)][static_cast<std::size_t>(f)] = ph;
        }
    }
    FBtnCopyVlan =
        dialog::NewButton(this, "BtnCopyVlan", QStringLiteral("Copy/Paste from..."), {640, 344, 200, 35});

    Caption(this, "LblDetail", "Detail", {12, 420, 200, 26});
    NewLabel(this, "LblTimeout", QStringLiteral("Timeout"), {24, 450, 120, 30});
    FEditTimeout = dialog::NewEdit(this, "EditTimeout", {150, 450, 90, 30});
    NewLabel(this, "LblTimeoutUnit", QStringLiteral("s"), {246, 450, 20, 30});
    NewLabel(this, "LblPayload", QStringLiteral("Payload Type"), {300, 450, 120, 35});
    FBtnPayload = SelectButton(this, "BtnPayload", {420, 448, 220, 35});

    // The click handlers below get their tag from the lambda and do not read this property.
    FBtnCopySA->setProperty("Tag", int{kCopySource});
    FBtnCopyDA->setProperty("Tag", int{kCopyTarget});
    FBtnCopyVlan->setProperty("Tag", int{kCopyVlan});
    connect(FBtnCopySA, &TQvPanelButton::OnClick, this, [this] { BtnCopyClick(kCopySource); });
    connect(FBtnCopyDA, &TQvPanelButton::OnClick, this, [this] { BtnCopyClick(kCopyTarget); });
    connect(FBtnCopyVlan, &TQvPanelButton::OnClick, this, [this] { BtnCopyVlanClick(); });
    PlaceDialogButtons(*this, 960, 500);
}

// Prepares the working parameters, links them to the edits, shows the values and only then brings
// the dependent controls up to date. The order matters: the links refer to the working parameters,
// and the update methods find their links by ID.
void TForm_PingSetting::InitControls()
{
    framework::ui::TParamLinkMgr &links = ParamLinks();
    // The hook goes first, so rebuilding the links cannot run OnLinkChange on a half-built dialog.
    // The old links go next, because the assignments below destroy the working parameters they
    // point at.
    links.SetOnChange(nullptr);
    links.Clear();
    framework::TParamMgr &params = *Parameters();

    // Size, step and count are edited in clones, since their ranges are adjusted while the user
    // types. IntLink later looks these links up under the IDs of the originals.
    FSizeParam = CloneAs<framework::TIntParameter>(Find(params, ID_PING_PACKET_SIZE));
    FSizeStepParam = CloneAs<framework::TIntParameter>(Find(params, ID_PING_SIZE_STEP));
    FCountParam = CloneAs<framework::TIntParameter>(Find(params, ID_PING_SEND_COUNT));
    const framework::TParameter &resolve = Find(params, ID_PING_MAC_RESOLVE);
    // The toggle gets a two-entry list of its own under a separate ID. Its index, 0 or 1, is
    // copied back to the real parameter in StoreValues, and OnLinkChange watches for the separate
    // ID.
    FResolveParam = std::make_unique<framework::TListParameter>(
        ID_PING_MAC_RESOLVE_CHOICE, resolve.Title(),
        std::initializer_list<std::string>{"MAC Resolve|0", "MAC Resolve|1"}, 0, 1, 0);
    // Any stored value other than 0 selects the second entry, so the toggle has just two states.
    FResolveParam->SetSelectedIndex(params.GetIntValue(ID_PING_MAC_RESOLVE, 0) != 0 ? 1 : 0);
    FSAIPv6temp = std::make_unique<framework::TStringParameter>(
        ID_PING_SOURCE_IPV6, Find(params, ID_PING_SOURCE_IPV6).Title(), std::string(), 256, 0);
    // The IPv6 links work on one hex string, so the address is converted into a temporary string
    // parameter here and converted back in StoreValues.
    FSAIPv6temp->SetValue(IPv6ParamsToHex(params, ID_PING_SOURCE_IPV6));
    FDAIPv6temp = std::make_unique<framework::TStringParameter>(
        ID_PING_TARGET_IPV6, Find(params, ID_PING_TARGET_IPV6).Title(), std::string(), 256, 0);
    FDAIPv6temp->SetValue(IPv6ParamsToHex(params, ID_PING_TARGET_IPV6));
    TPingVlanTags tags;
    ImportPingVlan(params, tags);
    for (int tag = 0; tag < 2; ++tag) {
        const TVlanTag &t = tags[static_cast<std::size_t>(tag)];
        auto &row = FVlanParam[static_cast<std::size_t>(tag)];
        // The VLAN field parameters all have ID 0 and cannot be told apart by ID. They are reached
        // by row and field index instead, and their changes fall to the default case of
        // OnLinkChange.
        row[kTpid] =
            std::make_unique<framework::TIntParameter>(0, "VLAN TPID", 0, 0, 0xFFFF, framework::fpHex, 2, 0);
        row[kPcp] =
            std::make_unique<framework::TIntParameter>(0, "VLAN PCP", 0, 0, 7, framework::fpDecimal, 1, 0);
        row[kVid] =
            std::make_unique<framework::TIntParameter>(0, "VLAN VID", 0, 0, 4095, framework::fpDecimal, 2, 0);
        // The imported tags are brought into the range of each field before they are shown: a VID
        // of 5000, for example, becomes 4095.
        row[kTpid]->SetValue(std::clamp<std::int64_t>(t.TPID, 0, 0xFFFF));
        row[kPcp]->SetValue(std::clamp<std::int64_t>(t.PCP, 0, 7));
        row[kVid]->SetValue(std::clamp<std::int64_t>(t.VID, 0, 4095));
    }

    links.AddLink(Find(params, ID_PING_IP_MODE), *FBtnMode);
    links.AddLink(Find(params, ID_PING_SIZE_INCREMENT), *FBtnInc);
    links.AddLink(*FSizeParam, *FEditSize);
    links.AddLink(*FSizeStepParam, *FEditStep);
    links.AddLink(*FCountParam, *FEditCount);
    links.Add(std::make_unique<framework::ui::TParamLink_Mac>(
        FindAs<framework::TMacAddressParameter>(params, ID_PING_SOURCE_MAC), *FGrpMacSa->EditHi(),
        *FGrpMacSa->EditLo()));
    links.Add(std::make_unique<framework::ui::TParamLink_IPv4>(
        FindAs<framework::TBinaryParameter>(params, ID_PING_SOURCE_IPV4), FGrpIpSa->Edits()));
    links.Add(std::make_unique<framework::ui::TParamLink_IPv6>(*FSAIPv6temp, FGrpIPv6Sa->Edits()));
    links.AddLink(*FResolveParam, *FBtnResolve);
    links.Add(std::make_unique<framework::ui::TParamLink_Mac>(
        FindAs<framework::TMacAddressParameter>(params, ID_PING_TARGET_MAC), *FGrpMacDa->EditHi(),
        *FGrpMacDa->EditLo()));
    links.Add(std::make_unique<framework::ui::TParamLink_IPv4>(
        FindAs<framework::TBinaryParameter>(params, ID_PING_TARGET_IPV4), FGrpIpDa->Edits()));
    links.Add(std::make_unique<framework::ui::TParamLink_IPv6>(*FDAIPv6temp, FGrpIPv6Da->Edits()));
    links.AddLink(Find(params, ID_PING_VLAN_STACK), *FBtnStack);
    for (int f = 0; f < 3; ++f)
        for (int tag = 0; tag < 2; ++tag)
            links.AddLink(*FVlanParam[static_cast<std::size_t>(tag)][static_cast<std::size_t>(f)],
                          *FVlanEdits[static_cast<std::size_t>(tag)][static_cast<std::size_t>(f)]);
    links.AddLink(Find(params, ID_PING_TIMEOUT), *FEditTimeout);
    links.AddLink(Find(params, ID_PING_PAYLOAD_TYPE), *FBtnPayload);
    links.ShowValues();
    // Taken from the window's own parameter and not from the clone, so adjusting the range of the
    // size link does not move this limit.
    FPacketSizeMax = FindAs<framework::TIntParameter>(params, ID_PING_PACKET_SIZE).MaxValue();
    // Set to the stored stack before the first UpdateVlanStack. That call then sees no change and
    // leaves the imported tags alone instead of replacing them with defaults.
    FStackValue = static_cast<int>(params.GetIntValue(ID_PING_VLAN_STACK, 0));
    links.SetOnChange([this](TParamLink &link) { OnLinkChange(link); });
    // ShowValues ran without the hook, so the dependent controls are brought into line by hand,
    // once for each of them.
    UpdateIpMode();
    UpdateVlanStack();
    UpdateResolveMode();
    UpdateSizeText();
}

std::int64_t TForm_PingSetting::LinkValue(std::uint16_t paramId) const
{
    return ParamLinks().GetIntValue(paramId);
}

// Returns null when the link does not exist or is not an integer link, so callers test the result
// before they use it.
TParamLink_Int *TForm_PingSetting::IntLink(std::uint16_t paramId) const
{
    return dynamic_cast<TParamLink_Int *>(ParamLinks().FindFromID(paramId));
}

// Sends a change to the one update method that depends on it. Links that nothing else depends on,
// such as timeout or payload type, need no case.
void TForm_PingSetting::OnLinkChange(TParamLink &link)
{
    switch (link.ID()) {
    case ID_PING_IP_MODE:
        UpdateIpMode();
        break;
    case ID_PING_SEND_COUNT:
    case ID_PING_PACKET_SIZE:
    case ID_PING_SIZE_INCREMENT:
    case ID_PING_SIZE_STEP:
        UpdateSizeText();
        break;
    case ID_PING_VLAN_STACK:
        UpdateVlanStack();
        break;
    case ID_PING_MAC_RESOLVE_CHOICE:
        UpdateResolveMode();
        break;
    default:
        break;
    }
}

// Only the visibility switches; the links of the hidden frames stay, so StoreValues saves both
// address families. The mode also affects the smallest packet size, hence the new limits.
void TForm_PingSetting::UpdateIpMode()
{
    const bool ipv4 = LinkValue(ID_PING_IP_MODE) == 0;
    FGrpIpSa->setVisible(ipv4);
    FGrpIpDa->setVisible(ipv4);
    FGrpIPv6Sa->setVisible(!ipv4);
    FGrpIPv6Da->setVisible(!ipv4);
    UpdateSizeLimits();
}

// Recomputes the ranges that depend on IP mode and VLAN stack. UpdateVlanStack must have set
// FStackValue before it calls this, because the smallest size is worked out from that field and
// not from the link.
void TForm_PingSetting::UpdateSizeLimits()
{
    // Before InitControls has created the working parameters there is nothing to limit.
    if (!FSizeParam)
        return;
    const std::int64_t smallest = MinPingPacketSize(LinkValue(ID_PING_IP_MODE), FStackValue);
    if (TParamLink_Int *size = IntLink(ID_PING_PACKET_SIZE))
        size->AdjustRange(smallest, FSizeParam->MaxValue());
    // The upper limit of the send count depends on the span from the smallest size to the maximum,
    // so it is renewed whenever the smallest size changes.
    if (TParamLink_Int *count = IntLink(ID_PING_SEND_COUNT))
        count->AdjustRange(FCountParam->MinValue(), PingPacketSizeCount(FPacketSizeMax, smallest));
    UpdateSizeText();
}

// Shows the size of the last packet next to the start size and limits the step to what still fits.
// With increment off, the text repeats the start size and the step edit is disabled.
void TForm_PingSetting::UpdateSizeText()
{
    TParamLink_Int *sizeLink = IntLink(ID_PING_PACKET_SIZE);
    TParamLink_Int *stepLink = IntLink(ID_PING_SIZE_STEP);
    TParamLink_Int *countLink = IntLink(ID_PING_SEND_COUNT);
    if (sizeLink == nullptr || stepLink == nullptr || countLink == nullptr)
        return;
    const bool increment = LinkValue(ID_PING_SIZE_INCREMENT) == 1;
    framework::ui::EnableEdit(*FEditStep, increment);
    const std::int64_t size = sizeLink->IntValue();
    const std::string &sep = port::numberFormat().thousands_separator;
    QPalette pal = FTxtSize->palette();
    // The normal colour comes from the dialog's palette. The label's own palette may still hold
    // the red of an earlier call.
    QColor colour = palette().color(QPalette::WindowText);
    std::int64_t shown = size;
    if (increment) {
        // The first packet has the start size, so the step is applied one time fewer than the
        // count: size 100, step 10 and count 5 end at 10 * 4 + 100 = 140. If that passes the
        // maximum, the maximum is shown in red.
        const std::int64_t last = stepLink->IntValue() * (countLink->IntValue() - 1) + size;
        if (last <= FPacketSizeMax) {
            shown = last;
        } else {
            shown = FPacketSizeMax;
            colour = Qt::red;
        }
    }
    FTxtSize->setText(QString::fromStdString("to  " + port::formatInteger(shown, sep)));
    pal.setColor(QPalette::WindowText, colour);
    FTxtSize->setPalette(pal);
    const std::int64_t stepMin = FSizeStepParam->MinValue();
    // One step may at most reach the maximum size: with a maximum of 1500 and a size of 1400, the
    // step goes up to 100. The lower bound takes over where the remaining room is smaller, so the
    // range is never inverted.
    stepLink->AdjustRange(stepMin,
                          size == FPacketSizeMax ? stepMin : std::max(stepMin, FPacketSizeMax - size));
}

// With MAC Resolve on, the target MAC edits are locked. Their text stays and is still saved
// through the link.
void TForm_PingSetting::UpdateResolveMode()
{
    const bool resolve = LinkValue(ID_PING_MAC_RESOLVE_CHOICE) == 1;
    framework::ui::EnableEdit(*FGrpMacDa->EditHi(), !resolve);
    framework::ui::EnableEdit(*FGrpMacDa->EditLo(), !resolve);
}

// Called on a change of the stack, after a VLAN copy and once while loading. Default tags are
// written only if the value differs from FStackValue, so a repeated call does not overwrite what
// the user typed.
void TForm_PingSetting::UpdateVlanStack()
{
    const int now = static_cast<int>(LinkValue(ID_PING_VLAN_STACK));
    if (now != FStackValue) {
        auto setDefaults = [this](TVlanRow row, std::int64_t tpid) {
            // Only the TPID differs between the rows; PCP and VID both start at 0.
            const std::int64_t values[3] = {tpid, 0, 0};
            for (int f = 0; f < 3; ++f) {
                QLineEdit *edit = VlanEdit(row, static_cast<TVlanField>(f));
                edit->setText(QString::fromStdString(
                    FVlanParam[row][static_cast<std::size_t>(f)]->ToDisplayValue(values[f])));
            }
        };
        // Only tags that have just come into use get defaults. From 0 to 2 both rows are filled,
        // with 0x8100 inside and 0x88A8 outside; from 1 to 2 only the outer row is, and from 2 to
        // 1 the inner row keeps its text.
        if (FStackValue == 0 && now >= 1)
            setDefaults(kInner, kInnerTpid);
        if (FStackValue < 2 && now == 2)
            setDefaults(kOuter, kOuterTpid);
        // Updated before the two calls below, since both work from this field.
        FStackValue = now;
    }
    ShowVlanRows();
    UpdateSizeLimits();
}

// The inner row is used from a stack of 1 and the outer row only from 2, so a single tag is edited
// in the lower, inner row.
void TForm_PingSetting::ShowVlanRows()
{
    for (int row = 0; row < 2; ++row) {
        const bool used = row == kInner ? FStackValue >= 1 : FStackValue >= 2;
        for (int f = 0; f < 3; ++f) {
            QLineEdit *edit = VlanEdit(static_cast<TVlanRow>(row), static_cast<TVlanField>(f));
            edit->setVisible(used);
            framework::ui::EnableEdit(*edit, used);
            VlanPlaceholder(static_cast<TVlanRow>(row), static_cast<TVlanField>(f))->setVisible(!used);
        }
    }
}

// SaveValues must come first: it brings the edits into the linked parameters and the working
// copies, and the rest of the method carries those copies over to the window's parameter set.
bool TForm_PingSetting::StoreValues()
{
    framework::TParamMgr &params = *Parameters();
    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.SaveValues();
    HexToIPv6Params(params, ID_PING_SOURCE_IPV6, FSAIPv6temp->Value());
    HexToIPv6Params(params, ID_PING_TARGET_IPV6, FDAIPv6temp->Value());
    const bool increment = params.GetIntValue(ID_PING_SIZE_INCREMENT, 0) == 1;
    // Two parameters depend on the step. This one gets 0 when increment is off, while
    // ID_PING_SIZE_STEP below keeps the entered step, so it is there again when increment is
    // switched back on. The flag is already the newly saved one.
    params.SetIntValue(ID_PING_PACKET_SIZE_STEP, increment ? FSizeStepParam->Value() : 0);
    TPingVlanTags tags;
    for (int tag = 0; tag < 2; ++tag) {
        const auto &row = FVlanParam[static_cast<std::size_t>(tag)];
        tags[static_cast<std::size_t>(tag)] = {row[kTpid]->Value(), row[kPcp]->Value(), row[kVid]->Value()};
    }
    // The stack is read back from the parameter that SaveValues has just written. Both tags are
    // passed along whatever its value.
    ExportPingVlan(params, static_cast<int>(params.GetIntValue(ID_PING_VLAN_STACK, 0)), tags);
    params.SetIntValue(ID_PING_MAC_RESOLVE, FResolveParam->SelectedIndex());
    params.SetIntValue(ID_PING_PACKET_SIZE, FSizeParam->Value());
    params.SetIntValue(ID_PING_SIZE_STEP, FSizeStepParam->Value());
    params.SetIntValue(ID_PING_SEND_COUNT, FCountParam->Value());
    return true;
}

// Lets the user pick a stream from a list in which those rejected by the predicate are disabled.
// Returns false without a stream set, when the choice is cancelled or when the item value lies
// outside the stream range; the caller may use stream_no only after true.
bool TForm_PingSetting::ChooseStream(const std::function<bool(int)> &valid, int &stream_no)
{
    if (FStreamData == nullptr)
        return false;
    framework::TListParameter list(0, "Paste from", std::initializer_list<std::string>{}, 0, 1, 0);
    int first = -1;
    for (int n = 0; n < kStreamEntryCount; ++n) {
        // Captions count from 1 while the item value keeps the index from 0, so "Stream 1" yields
        // 0.
        list.AddItem("Stream " + std::to_string(n + 1) + "|S" + std::to_string(n + 1), n);
        const bool enabled = valid(n);
        list.SetItemEnabled(n, enabled);
        if (enabled && first < 0)
            first = n;
    }
    // The list opens on the first stream that can be chosen, or on the first entry if there is
    // none.
    int index = first < 0 ? 0 : first;
    list.SetSelectedIndex(index);
    if (!framework::ui::EditListParameter(this, list, index, false, 0))
        return false;
    stream_no = list.ItemValue(index);
    return stream_no >= 0 && stream_no < kStreamEntryCount;
}

// Copies the MAC and IP address of a stream into the source or target edits, depending on the tag.
// Only streams valid for the IP mode now shown in the dialog are offered, even if that mode has
// not been stored yet.
void TForm_PingSetting::BtnCopyClick(int tag)
{
    if (FStreamData == nullptr || Parameters() == nullptr)
        return;
    const TArpStreamType family = LinkValue(ID_PING_IP_MODE) == 0 ? asIPv4 : asIPv6;
    const TStreamParams sp = StreamParamsOf(*Parameters());
    int n = 0;
    const bool chosen = ChooseStream(
        [&](int s) { return FStreamData->Entry(s).HeaderPattern.IsArpValidStream(sp, s, family); }, n);
    if (!chosen)
        return;
    TStreamEntry &entry = FStreamData->Entry(n);
    const bool source = tag == kCopySource;
    // The edits hold the links' values: the parameters change only on OK.
    const framework::TMacAddress mac = source ? entry.SA.Value : entry.DA.Value;
    const std::string macText = framework::TMacAddressParameter::ToDisplayValue(mac);
    TFrame_AdderssMac *macFrame = source ? FGrpMacSa : FGrpMacDa;
    // The display text is split into two halves of six characters, one for each MAC edit. This
    // relies on ToDisplayValue giving twelve characters without separators.
    macFrame->EditHi()->setText(QString::fromStdString(macText.substr(0, 6)));
    macFrame->EditLo()->setText(QString::fromStdString(macText.substr(6, 6)));
    if (family == asIPv4) {
        // If the stream has no such address field, the IP edits keep their text; the MAC has
        // already been copied by then.
        if (const TFieldData *f = entry.FindField(source ? "IPV4_SA" : "IPV4_DA")) {
            const std::vector<QLineEdit *> &edits = (source ? FGrpIpSa : FGrpIpDa)->Edits();
            for (int i = 0; i < 4; ++i)
                edits[static_cast<std::size_t>(i)]->setText(
                    QString::number(f->Value.AddressValue[static_cast<std::size_t>(i)]));
        }
    } else if (const TFieldData *f = entry.FindField(source ? "IPV6_SA" : "IPV6_DA")) {
        const std::vector<QLineEdit *> &edits = (source ? FGrpIPv6Sa : FGrpIPv6Da)->Edits();
        for (int i = 0; i < 8; ++i) {
            // Two bytes form one group, high byte first: 0x20 and 0x01 give 0x2001. Padding to
            // four digits shows 0x000A as "000A".
            const unsigned word = unsigned{f->Value.AddressValue[static_cast<std::size_t>(2 * i)]} << 8 |
                                  f->Value.AddressValue[static_cast<std::size_t>(2 * i + 1)];
            edits[static_cast<std::size_t>(i)]->setText(
                QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0')).toUpper());
        }
    }
}

// Takes over the number of tags and their fields from an enabled stream. The stack is switched
// first, so that the defaults set for newly used rows are then overwritten by the copied values.
void TForm_PingSetting::BtnCopyVlanClick()
{
    if (FStreamData == nullptr || Parameters() == nullptr)
        return;
    int n = 0;
    if (!ChooseStream([this](int s) { return FStreamData->Entry(s).Enabled; }, n))
        return;
    const TStreamParams sp = StreamParamsOf(*Parameters());
    TStreamEntry &entry = FStreamData->Entry(n);
    const int count = entry.HeaderPattern.IsVlanValidStream(sp, n);
    if (auto *stack = dynamic_cast<TParamLink_List *>(ParamLinks().FindFromID(ID_PING_VLAN_STACK)))
        stack->SelectValue(count);
    // Called directly, so the rows are ready whether or not the selection raised a change. If it
    // did, FStackValue already matches and no defaults are set again.
    UpdateVlanStack();
    for (int j = 1; j <= count; ++j) {
        // The last tag of the stream is the inner one. With two tags, VLAN1 goes to the outer row
        // and VLAN2 to the inner; a single VLAN1 goes to the inner row. With a count of 0 nothing
        // is copied.
        const TVlanRow row = j == count ? kInner : kOuter;
        const std::string prefix = "VLAN" + std::to_string(j) + "_";
        const char *names[3] = {"TPID", "PCP", "VID"};
        for (int f = 0; f < 3; ++f) {
            // Stays empty when the stream lacks the field, which clears the edit instead of
            // leaving the default there.
            QString text;
            if (const TFieldData *field = entry.FindField(prefix + names[f]))
                text = f == kTpid ? QStringLiteral("%1")
                                        .arg(field->Value.IntValue & 0xFFFF, 4, 16, QLatin1Char('0'))
                                        .toUpper()
                                  : QString::number(field->Value.IntValue);
            VlanEdit(row, static_cast<TVlanField>(f))->setText(text);
        }
    }
}

// ------------------------------------------------------------------ openers

namespace
{

// The dialog's stream set: the sheet's, or one built from the window's
// parameters when the sheet has none yet.
TStreamData *StreamSetFor(TForm_100GMain &mainForm, TStreamData *given, std::unique_ptr<TStreamData> &own)
{
    // A set passed in is used as it is and stays with its owner; `own` is filled only when the set
    // is built here.
    if (given != nullptr)
        return given;
    // Without a frame definition no set can be built. The dialogs accept the null: the ARP toggles
    // are disabled and the copy buttons do nothing.
    if (mainForm.Ethernet().FrameDef() == nullptr)
        return nullptr;
    const TStreamParams sp = StreamParamsOf(mainForm.Channel().Parameters());
    own =
        std::make_unique<TStreamData>(mainForm.Ethernet().StartupMode(), mainForm.Ethernet().FrameDef(), &sp);
    // The pointer is valid only as long as the caller keeps `own`.
    return own.get();
}

} // namespace

int ShowArpEnableDialog(TForm_100GMain &mainForm, TStreamData *streamData)
{
    // Declared before the dialog and therefore destroyed after it, so the dialog's stream pointer
    // does not outlive a set built here.
    std::unique_ptr<TStreamData> own;
    TForm_ArpEnable dlg(mainForm);
    dlg.SetButtonID(SETID_REPLY);
    dlg.SetCommControl(&mainForm.Channel().CommControl());
    // Set before the parameters, because InitControls needs the stream set to decide which toggles
    // are enabled.
    dlg.SetStreamData(StreamSetFor(mainForm, streamData, own));
    dlg.SetParameters(mainForm.Channel().Parameters());
    return mainForm.ShowModalDialog(dlg);
}

// Needs no stream set, as this dialog works on parameters alone. It shares its button ID with the
// ARP dialog.
int ShowGarpSettingDialog(TForm_100GMain &mainForm)
{
    TForm_GarpSetting dlg(mainForm);
    dlg.SetButtonID(SETID_REPLY);
    dlg.SetCommControl(&mainForm.Channel().CommControl());
    dlg.SetParameters(mainForm.Channel().Parameters());
    return mainForm.ShowModalDialog(dlg);
}

int ShowPingSettingDialog(TForm_100GMain &mainForm, TStreamData *streamData)
{
    // As in ShowArpEnableDialog, the holder comes before the dialog so that it is destroyed last.
    std::unique_ptr<TStreamData> own;
    TForm_PingSetting dlg(mainForm);
    dlg.SetButtonID(SETID_PING);
    dlg.SetCommControl(&mainForm.Channel().CommControl());
    dlg.SetMainForm(&mainForm);
    dlg.SetStreamData(StreamSetFor(mainForm, streamData, own));
    dlg.SetParameters(mainForm.Channel().Parameters());
    return mainForm.ShowModalDialog(dlg);
}

} // namespace ethernet
