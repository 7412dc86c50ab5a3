/*
 * Fills a 16-row grid with stream names, source addresses and reply states, and drives the start
 * and stop of GARP sending from a row of buttons above it. OnShow fetches the main form and clears
 * the state, so it has to run before a refresh or click can do anything. UpdateData then derives
 * the per-stream digest, writes the grid and records whether GARP can run at all. UpdateButtons
 * combines that result with the wait flags set by the click handlers and with the live running
 * state.
 */
#include "ui/ResultArp.h"

#include "app/EthernetParams.h"
#include "engine/AddressText.h"
#include "engine/StreamParams.h"
#include "framework/MeasControl.h"
#include "framework/ui/FormApp.h"
#include "ui/FrmMain.h"
#include "ui/ProtocolDialogs.h"
#include "ui/ResultProtocol.h"

#include <QLabel>
#include <QVBoxLayout>

#include <exception>

namespace ethernet
{
namespace ui
{

using namespace framework;
using framework::ui::TQvPanelButton;
using protocol_page::MakeButton;
using protocol_page::MakeLabel;

namespace
{

// Also the bound for indexing GarpData.Stream and Condition.Enabled; stream n is shown in grid row
// n + 1, below the header.
constexpr int kStreams = 16;
const char *const kNone = "-----";

struct TArpColumn {
    const char *Caption;
    int Width;
};
// The position in this table is the grid column number. UpdateData writes columns 1 to 6 by
// literal index and OnShow centres columns from 4 on, so a reordering here has to be carried
// through there.
constexpr TArpColumn kArpColumns[] = {
    {"No.", 35},           {"Name", 275},      {"Source MAC Address", 200}, {"Source IP Address", 260},
    {"ARP/ NA Reply", 60}, {"Ping Reply", 60}, {"GARP/ NS Send", 60},
};

QString ResultArpText(const std::string &s)
{
    return QString::fromStdString(s);
}

} // namespace

// The wait flags and the running state count only when garpMode is 1. For example, mode 1 with a
// valid stream, GARP on, no wait and started true gives {false, true}; the same inputs in mode 0
// give {true, false}.
TGarpButtons GarpButtonStates(int garpMode, bool validStream, bool isGarp, bool startWait, bool stopWait,
                              bool started)
{
    if (garpMode != 1)
        return {validStream && isGarp, false};
    if (startWait || stopWait || !validStream || !isGarp)
        return {false, false};
    return {!started, started};
}

// FMainForm is still null after construction and is set by OnShow, which is why the click handlers
// and Started test it.
TFrame_ResultARP::TFrame_ResultARP(TFrame_ResultProtocol &owner)
    : TFrame_ResultBase(*owner.MainOwner()), FProtocol(owner)
{
    Build();
}

TFrame_ResultARP::~TFrame_ResultARP() = default;

void TFrame_ResultARP::Build()
{
    setObjectName("Frame_ResultARP");
    if (PaneGeneral != nullptr)
        PaneGeneral->hide();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(8);

    // The button row, placed by hand so that it asks the page for no width.
    auto *top = new QWidget(this);
    top->setObjectName("PaneTop");
    top->setFixedHeight(40);
    BtnSetting = MakeButton(top, "BtnSetting", "Enable/Disable...");
    LblGARP = MakeLabel(top, "LblGARP", "GARP/NS Send");
    BtnStart = MakeButton(top, "BtnStart", "Start");
    BtnStop = MakeButton(top, "BtnStop", "Stop");
    // Stays off until the first UpdateButtons decides from the real state.
    BtnStop->setEnabled(false);
    BtnSetting2 = MakeButton(top, "BtnSetting2", "Settings");
    LblMode = MakeLabel(top, "LblMode", "Mode =");
    txtMode = MakeLabel(top, "txtMode", "-");
    LblSentCount = MakeLabel(top, "LblSentCount", "Sent Count : ");
    txtSentCount = MakeLabel(top, "txtSentCount", "-");
    int x = 0;
    // Keeps a running x: each call puts the widget there and advances by width plus gap.
    // BtnSetting takes 0 to 150, so LblGARP starts at 158 and BtnStart at 158 + 134 + 4 = 296. The
    // order of the calls is therefore the order on screen.
    const auto place = [&x](QWidget *w, int width, int gap) {
        w->setGeometry(x, 2, width, 35);
        x += width + gap;
    };
    // The labels as wide as their captions, the row within the page's width.
    place(BtnSetting, 150, 8);
    place(LblGARP, 134, 4);
    place(BtnStart, 80, 4);
    place(BtnStop, 80, 4);
    place(BtnSetting2, 90, 8);
    place(LblMode, 70, 4);
    place(txtMode, 80, 8);
    place(LblSentCount, 110, 4);
    place(txtSentCount, 100, 0);
    outer->addWidget(top);

    GridARP = new TResultGrid(this);
    GridARP->setObjectName("GridARP");
    outer->addWidget(GridARP, 1);

    connect(BtnSetting, &TQvPanelButton::OnClick, this, [this] { BtnSettingClick(); });
    connect(BtnSetting2, &TQvPanelButton::OnClick, this, [this] { BtnSetting2Click(); });
    connect(BtnStart, &TQvPanelButton::OnClick, this, [this] { btnStartClick(); });
    connect(BtnStop, &TQvPanelButton::OnClick, this, [this] { btnStopClick(); });
}

void TFrame_ResultARP::OnShow()
{
    // Drops waits and results of an earlier showing. Resetting the stream set makes the next
    // ImportStreams build a new one, so a pointer taken from StreamData() before this call must
    // not be kept. FGarpMode is left alone.
    FStartWait = FStopWait = FValidStream = FIsGarp = false;
    FMainForm = FProtocol.MainOwner();
    FStreamData.reset();
    // The grid: a header three default rows high, rows "1" to "16".
    SetupGrid(GridARP, false);
    GridARP->SetColCount(static_cast<int>(std::size(kArpColumns)));
    GridARP->SetRowCount(kStreams + 1);
    GridARP->SetRowHeight(0, 3 * GridARP->DefaultRowHeight());
    for (int c = 0; c < GridARP->ColCount(); ++c) {
        const TArpColumn &col = kArpColumns[c];
        GridARP->SetColWidth(c, col.Width);
        AddColumnHeader(QString::fromLatin1(col.Caption), GridARP, c, 0, 1, 1, Qt::AlignCenter);
        GridARP->Cell(c, 0)->setData(Qt::TextAlignmentRole, int(Qt::AlignCenter));
    }
    for (int r = 1; r <= kStreams; ++r) {
        AddRowHeader(QString::number(r), GridARP, 0, r, 1, 1, Qt::AlignCenter);
        for (int c = 1; c < GridARP->ColCount(); ++c)
            AddValueLabel(GridARP, c, r, c >= 4 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter, false);
    }
    StripeGridRows(GridARP, 1, 1);
    txtMode->setText(QStringLiteral("-"));
    txtSentCount->setText(QStringLiteral("-"));
    for (int r = 1; r <= kStreams; ++r)
        for (int c = 1; c < GridARP->ColCount(); ++c)
            UpdateCell(GridARP, c, r, QString::fromLatin1(kNone));
}

// Refreshes the buttons alone; the grid and the labels change through UpdateData, which needs the
// GARP data.
void TFrame_ResultARP::UpdateResult(TMeasDataProvider *, TMeasControl &)
{
    UpdateButtons();
}

void TFrame_ResultARP::OnInitialize()
{
    UpdateButtons();
}

TStreamData *TFrame_ResultARP::ImportStreams()
{
    return protocol_page::ImportStreams(FMainForm, FStreamData);
}

// Works from input to output: the digest is written into data first, then the grid is filled from
// it. When ImportStreams returns null, the digest already in data is shown and FValidStream keeps
// its last value.
void TFrame_ResultARP::UpdateData(TMeasData100G &data)
{
    try {
        // 1. The stream digest from the sheet's stream set.
        if (TStreamData *streams = ImportStreams()) {
            TStreamParams params(FMainForm->Ethernet().Parameters(), StreamParamID, StreamModifierParamID);
            // Cleared before the loop and then ORed per stream, so one valid stream out of 16 is
            // enough.
            FValidStream = false;
            for (int n = 0; n < kStreams; ++n) {
                TStreamEntry &entry = streams->Entry(n);
                TGarpData::TStream &s = data.GarpData.Stream[static_cast<std::size_t>(n)];
                // Two separate conditions: this one decides whether the reply columns show a
                // state, while entry.Enabled below decides whether name and addresses are shown.
                s.Enabled = entry.HeaderPattern.IsArpValidStream(params, n, asIPall);
                FValidStream = FValidStream || s.Enabled;
                if (entry.Enabled) {
                    s.Name = entry.Name();
                    s.Mac = MacAddressText(entry.SA.Value);
                    s.Ip = StreamIPv4FieldText("IPV4_SA", entry);
                    // A stream without an IPv4 source field gets its IPv6 source instead.
                    if (s.Ip == kNoAddressField)
                        s.Ip = StreamIPv6FieldText("IPV6_SA", entry);
                } else {
                    s.Name = s.Mac = s.Ip = kNone;
                }
            }
        }
        // 2-5. GARP on, mode and sent count.
        const TGarpData::TCondition &c = data.GarpData.Condition;
        FIsGarp = c.IsGarp;
        txtSentCount->setVisible(!c.SingleMode);
        LblSentCount->setVisible(!c.SingleMode);
        txtMode->setText(ResultArpText(c.Mode));
        const TCounterValue &sent = data.GarpData.SentCount;
        txtSentCount->setText(sent.Flags.Contains(cvValid) ? QString::number(sent.IntValue)
                                                           : QStringLiteral("-"));
        // 6. The grid.
        for (int n = 0; n < kStreams; ++n) {
            const TGarpData::TStream &s = data.GarpData.Stream[static_cast<std::size_t>(n)];
            const TGarpData::TEnabled &e = c.Enabled[static_cast<std::size_t>(n)];
            const int row = n + 1;
            UpdateCell(GridARP, 1, row, ResultArpText(s.Name));
            UpdateCell(GridARP, 2, row, ResultArpText(s.Mac));
            UpdateCell(GridARP, 3, row, ResultArpText(s.Ip));
            // A stream that cannot take part shows a dash whatever the module's condition says.
            UpdateCell(GridARP, 4, row, s.Enabled ? ResultArpText(e.Arp) : QStringLiteral("-"));
            UpdateCell(GridARP, 5, row, s.Enabled ? ResultArpText(e.Ping) : QStringLiteral("-"));
            UpdateCell(GridARP, 6, row, s.Enabled ? ResultArpText(e.Garp) : QStringLiteral("-"));
        }
    } catch (const std::exception &) {
        // A refresh keeps what it has shown so far.
    }
}

// Both the measurement control and the module's status must report GARP as running; the null test
// comes first because the rest dereferences the form.
bool TFrame_ResultARP::Started() const
{
    return FMainForm != nullptr && FMainForm->Ethernet().MeasControl().IsStarted(mfGARP) &&
           protocol_page::StatusActive(FMainForm, siGArp);
}

// Settles the wait flags before computing the buttons. After Start in mode 1, both buttons are off
// until Started() turns true; that call clears FStartWait and enables Stop. A stop wait lasts as
// long as the status is still active.
void TFrame_ResultARP::UpdateButtons()
{
    const bool started = Started();
    if (started)
        FStartWait = false;
    if (FStopWait)
        FStopWait = protocol_page::StatusActive(FMainForm, siGArp);
    const TGarpButtons b = GarpButtonStates(FGarpMode, FValidStream, FIsGarp, FStartWait, FStopWait, started);
    BtnStart->setEnabled(b.Start);
    BtnStop->setEnabled(b.Stop);
    SetTabLed(started ? kProtocolLedRunning : kProtocolLedIdle);
}

void TFrame_ResultARP::btnStartClick()
{
    if (FMainForm == nullptr)
        return;
    // Only mode 1 waits for the running state; in other modes GarpButtonStates ignores the flag.
    FStartWait = FGarpMode == 1;
    // A start the window refused waits for nothing.
    if (!FMainForm->Ethernet().ExecuteFunction(mfGARP, moStart, false, nullptr))
        FStartWait = false;
    UpdateButtons();
}

void TFrame_ResultARP::btnStopClick()
{
    if (FMainForm == nullptr)
        return;
    // Set in every mode; UpdateButtons clears it once the status is no longer active.
    FStopWait = true;
    if (!FMainForm->Ethernet().ExecuteFunction(mfGARP, moStop, false, nullptr))
        FStopWait = false;
    UpdateButtons();
}

// Brings the stream set up to date first, since the dialog works on that set; without one no
// dialog opens.
void TFrame_ResultARP::BtnSettingClick()
{
    if (FMainForm == nullptr)
        return;
    try {
        if (TStreamData *streams = ImportStreams())
            ShowArpEnableDialog(*FMainForm, streams);
    } catch (const std::exception &) {
    }
}

void TFrame_ResultARP::BtnSetting2Click()
{
    if (FMainForm == nullptr)
        return;
    try {
        ShowGarpSettingDialog(*FMainForm);
    } catch (const std::exception &) {
    }
}

} // namespace ui
} // namespace ethernet
