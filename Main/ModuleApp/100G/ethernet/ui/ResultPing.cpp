/*
 * Shows the ping settings, the running totals and a history of replies, and starts and stops the
 * ping function. Build creates the widgets once, while OnShow sizes the grids, lays them out and
 * resets every cell to dashes, so it has to run before values are written. From then on
 * UpdateSettingData fills the upper grids from the parameters, and UpdateData fills the lower ones
 * from the measured data through free functions that turn values into text. The buttons follow the
 * wait flags set by the click handlers, which UpdateButtons clears as the reported state catches
 * up.
 */
#include "ui/ResultPing.h"

#include "app/EthernetParams.h"
#include "engine/AddressText.h"
#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"
#include "framework/ui/FormApp.h"
#include "port/numfmt.h"
#include "ui/FrmMain.h"
#include "ui/ProtocolDialogs.h"
#include "ui/ResultProtocol.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace ethernet
{
namespace ui
{

using namespace framework;
using framework::ui::TQvPanelButton;
using protocol_page::MakeLabel;

namespace
{

// Stands in every cell that has no value: nothing measured yet, a parameter not found, or a field
// that does not apply.
const char *const kResultPingNone = "-----";

// A column's header text and pixel width. The caption stays empty in the grids that have no header
// row.
struct TColumn {
    const char *Caption;
    int Width;
};
constexpr TColumn kSettingColumns[] = {{"", 180}, {"", 430}};
// The order is fixed by UpdateSettingData, which writes each value by row number; moving a title
// here means changing the row there.
constexpr const char *kSettingRows[] = {"IP Mode",           "Packet Size",        "Source MAC Address",
                                        "Source IP Address", "Target MAC Address", "Target IP Address"};
constexpr TColumn kVlanColumns[] = {{"", 60}, {"TPID (hex)", 100}, {"PCP", 65}, {"VID", 65}};
constexpr TColumn kTotalColumns[] = {{"", 140}, {"", 145}};
// Row 0 is the status and row i + 1 holds Total.Value[i], so the titles must keep the order of
// that array.
constexpr const char *kTotalRows[] = {"Status",          "Tx ARP(Req) / NDP(NS)", "Rx ARP(Reply) / NDP(NA)",
                                      "Tx Ping Request", "Rx Ping Reply",         "Time Min [ms]",
                                      "Time Max [ms]",   "Time Ave [ms]",         "Timeout"};
constexpr TColumn kHistColumns[] = {
    {"No.", 35}, {"Reply From", 300}, {"Size", 70}, {"TTL", 70}, {"Time [ms]", 110}};

// The totals' rows of the three times.
constexpr int kFirstTimeValue = 4;
// These bounds index Total.Value, not the grid: indexes 4 to 6 appear in grid rows 5 to 7, below
// the status row.
constexpr int kLastTimeValue = 6;
// Times up to and including this value are shown as "< 10" instead of a number.
constexpr std::int64_t kShortTime = 10;
// Rows low enough that the sheet, with a page of history, fits the window.
constexpr int kPingRowHeight = 22;

// The separator is read at each call, so a changed number format shows at the next update of the
// cell.
std::string Grouped(std::int64_t v)
{
    return port::formatInteger(v, port::numberFormat().thousands_separator);
}

// The array's length comes from the template argument, so a column added to a table widens its
// grid in Layout without further changes.
template <std::size_t N> int GridWidth(const TColumn (&cols)[N])
{
    int w = 0;
    for (const TColumn &c : cols)
        w += c.Width;
    return w;
}

// Adds up the real row heights because they can differ: the totals grid has nine rows, two of them
// double, which makes 11 x 22 = 242 pixels.
int GridHeight(const TResultGrid *grid)
{
    int h = 0;
    for (int r = 0; r < grid->RowCount(); ++r)
        h += grid->RowHeight(r);
    return h;
}

QString ResultPingText(const std::string &s)
{
    return QString::fromStdString(s);
}

// The cast gives null both for an id that is not found and for a parameter of another type, so
// either case shows dashes.
std::string MacText(const TParamMgr &params, std::uint16_t id)
{
    const auto *p = dynamic_cast<const TMacAddressParameter *>(params.FindFromID(id));
    if (p == nullptr)
        return kResultPingNone;
    TMacAddress mac{};
    p->GetValue(mac);
    return MacAddressText(mac);
}

// IPv4 uses the first four bytes, in decimal. IPv6 joins the 16 bytes in pairs, high byte first,
// without leading zeros: 0x20 and 0x01 give "2001", 0x00 and 0x01 give "1". The eight groups are
// then shortened by CompressIPv6Text.
std::string HistAddressText(const TPingData::THist &hist)
{
    char buf[8];
    std::string text;
    if (hist.IsIpv4) {
        for (std::size_t i = 0; i < 4; ++i) {
            std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(hist.Address[i]));
            text += (i > 0 ? "." : "") + std::string(buf);
        }
        return text;
    }
    for (std::size_t i = 0; i < 16; i += 2) {
        std::snprintf(buf, sizeof buf, "%X",
                      static_cast<unsigned>(hist.Address[i] << 8 | hist.Address[i + 1]));
        text += (i > 0 ? ":" : "") + std::string(buf);
    }
    return CompressIPv6Text(text);
}

} // namespace

// The order of the checks matters. Without valid totals the text is dashes even after a stop; with
// them, an abort by the user hides whatever status is reported, "Done" included.
std::string PingStatusText(const TPingData::TTotal &total, bool aborted)
{
    if (!total.Valid)
        return kResultPingNone;
    if (aborted)
        return "Aborted";
    switch (total.Status) {
    case spsArpExec:
        return "Resolving...";
    case spsARpTimeout:
        return "Resolve Timeout";
    case spsPingExec:
        return "Pinging...";
    case spsDone:
        return "Done";
    case spsStop:
    default:
        return kResultPingNone;
    }
}

// An index outside the array gives dashes, like invalid totals. The short-time rule covers just
// the three times: a 7 at index 4 reads "< 10", while a 7 at index 3 is a packet count and reads
// "7".
std::string PingTotalValueText(const TPingData::TTotal &total, int index)
{
    if (!total.Valid || index < 0 || index >= static_cast<int>(total.Value.size()))
        return kResultPingNone;
    const std::int64_t v = total.Value[static_cast<std::size_t>(index)];
    if (index >= kFirstTimeValue && index <= kLastTimeValue && v <= kShortTime)
        return "< 10";
    return std::to_string(v);
}

// An entry that timed out keeps its address but has no size or TTL to show. The timeout mark is a
// special value of Time, so it is tested before the time is treated as a number.
TPingHistTexts PingHistTexts(const TPingData::THist &hist)
{
    if (!hist.Valid)
        return {kResultPingNone, kResultPingNone, kResultPingNone, kResultPingNone};
    const bool timeout = hist.Time == kPingTimeout;
    TPingHistTexts t;
    t.From = HistAddressText(hist);
    t.Size = timeout ? kResultPingNone : std::to_string(hist.Size);
    t.Ttl = timeout ? kResultPingNone : std::to_string(hist.Ttl);
    t.Time = timeout ? "timeout" : hist.Time > kShortTime ? std::to_string(hist.Time) : "< 10";
    return t;
}

// The last size is reached after count - 1 steps and is capped at maxSize. Size 800, step 100 and
// count 5 would end at 1200; with a maximum of 1000 the text says "800 to 1000".
std::string PingPacketSizeText(bool increment, std::int64_t size, std::int64_t step, std::int64_t count,
                               std::int64_t maxSize)
{
    if (!increment)
        return "Fixed " + Grouped(size) + ", count " + Grouped(count);
    const std::int64_t last = std::min(maxSize, size + step * (count - 1));
    return "Increment " + Grouped(size) + " to " + Grouped(last) + " (step " + Grouped(step) + "), count " +
           Grouped(count);
}

std::string PingTimeoutText(std::int64_t seconds)
{
    return "(Timeout : " + std::to_string(seconds) + " s)";
}

// Returns false, with the bar hidden, when there are no rows, no page, or a page larger than the
// data; the caller must then provide another way to scroll. The range runs to dataRows - 1, beyond
// the last useful top row, so SbVertChange has to cut the position.
bool SetupHistScroll(QScrollBar &bar, int dataRows, int page)
{
    if (dataRows < 1 || page < 1 || page > dataRows) {
        bar.hide();
        return false;
    }
    bar.setRange(0, dataRows - 1);
    bar.setPageStep(page);
    // When the bar stood elsewhere, this emits valueChanged, and SbVertChange then unhides the
    // rows hidden by earlier scrolling.
    bar.setValue(0);
    bar.show();
    return true;
}

// The protocol sheet must already have its main window, since the base class takes it by
// reference. FMainForm is assigned later, in OnShow, which is why the handlers test it for null.
TFrame_ResultPing::TFrame_ResultPing(TFrame_ResultProtocol &owner)
    : TFrame_ResultBase(*owner.MainOwner()), FProtocol(owner)
{
    Build();
}

TFrame_ResultPing::~TFrame_ResultPing() = default;

// Creates widgets and connections only; rows, columns and geometry follow in OnShow. Each widget
// has a Qt parent and is deleted with it, so the destructor has nothing to free.
void TFrame_ResultPing::Build()
{
    setObjectName("Frame_ResultPing");
    if (PaneGeneral != nullptr)
        PaneGeneral->hide();
    PaneTop = new QWidget(this);
    PaneTop->setObjectName("PaneTop");
    BtnSetting = protocol_page::MakeButton(PaneTop, "BtnSetting", "Settings");
    BtnStart = protocol_page::MakeButton(PaneTop, "BtnStart", "Start");
    BtnStop = protocol_page::MakeButton(PaneTop, "BtnStop", "Stop");
    for (TQvPanelButton *b : {BtnSetting, BtnStart, BtnStop})
        b->setFixedSize(120, 35);
    BtnStop->setEnabled(false);
    PaneSetting = new QWidget(this);
    PaneSetting->setObjectName("PaneSetting");
    LblSetting = MakeLabel(PaneSetting, "LblSetting", "Settings");
    GridSetting = new TResultGrid(PaneSetting);
    GridSetting->setObjectName("GridSetting");
    LblVlan = MakeLabel(PaneSetting, "LblVlan", "VLAN");
    GridVlan = new TResultGrid(PaneSetting);
    GridVlan->setObjectName("GridVlan");
    PaneResult = new QWidget(this);
    PaneResult->setObjectName("PaneResult");
    LblTotal = MakeLabel(PaneResult, "LblTotal", "Total");
    GridTotal = new TResultGrid(PaneResult);
    GridTotal->setObjectName("GridTotal");
    LblHistory = MakeLabel(PaneResult, "LblHistory", "History");
    TxtTimeout = MakeLabel(PaneResult, "TxtTimeout", "");
    TxtTimeout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The history grid and its scroll bar share a pane, so Layout places them as one block.
    PaneHist = new QWidget(PaneResult);
    PaneHist->setObjectName("PaneHist");
    GridHist = new TResultGrid(PaneHist);
    GridHist->setObjectName("GridHist");
    SbVert = new QScrollBar(Qt::Vertical, PaneHist);
    SbVert->setObjectName("SbVert");

    connect(BtnSetting, &TQvPanelButton::OnClick, this, [this] { BtnSettingClick(); });
    connect(BtnStart, &TQvPanelButton::OnClick, this, [this] { btnStartClick(); });
    connect(BtnStop, &TQvPanelButton::OnClick, this, [this] { btnStopClick(); });
    connect(SbVert, &QScrollBar::valueChanged, this, [this](int v) { SbVertChange(v); });
}

// The grids are filled first, since Layout reads their row heights, and the cells are cleared
// last, once their labels exist. Wait and abort flags from an earlier showing are dropped here
// too.
void TFrame_ResultPing::OnShow()
{
    FStartWait = FStopWait = FAbort = false;
    FMainForm = FProtocol.MainOwner();
    // Streams kept from an earlier showing are discarded, so the next ImportStreams starts with an
    // empty holder.
    FStreamData.reset();

    // Generic in the column table because the arrays differ in length. The column count is set
    // before the widths, which need the columns to exist.
    const auto setup = [this](TResultGrid *grid, const auto &cols, int rows) {
        SetupGrid(grid, false);
        grid->SetDefaultRowHeight(kPingRowHeight);
        grid->SetColCount(static_cast<int>(std::size(cols)));
        grid->SetRowCount(rows);
        for (int c = 0; c < grid->ColCount(); ++c)
            grid->SetColWidth(c, cols[static_cast<std::size_t>(c)].Width);
    };
    // Draws a line along the top edge of every row but the first, one pixel above the cell's
    // rectangle. The callback captures the grid that stores it, so the pointer does not outlive
    // its target.
    const auto rowLines = [](TResultGrid *grid) {
        grid->OnDrawCell = [grid](QPainter &painter, int, int row, const QRect &rect) {
            if (row == 0)
                return;
            painter.setPen(grid->GridLineColor());
            painter.drawLine(rect.left() - 1, rect.top() - 1, rect.right(), rect.top() - 1);
        };
    };
    // Settings: titles and values, no header row.
    setup(GridSetting, kSettingColumns, static_cast<int>(std::size(kSettingRows)));
    for (int r = 0; r < GridSetting->RowCount(); ++r) {
        AddRowHeader(QString::fromLatin1(kSettingRows[r]), GridSetting, 0, r, 1, 1,
                     Qt::AlignLeft | Qt::AlignVCenter);
        AddValueLabel(GridSetting, 1, r, Qt::AlignLeft | Qt::AlignVCenter, false);
    }
    rowLines(GridSetting);
    // VLAN: header, "Outer", "Inner".
    setup(GridVlan, kVlanColumns, 3);
    for (int c = 0; c < GridVlan->ColCount(); ++c)
        AddColumnHeader(QString::fromLatin1(kVlanColumns[c].Caption), GridVlan, c, 0, 1, 1, Qt::AlignCenter);
    AddRowHeader(QStringLiteral("Outer"), GridVlan, 0, 1, 1, 1, Qt::AlignCenter);
    AddRowHeader(QStringLiteral("Inner"), GridVlan, 0, 2, 1, 1, Qt::AlignCenter);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c < GridVlan->ColCount(); ++c)
            AddValueLabel(GridVlan, c, r, Qt::AlignCenter, false);
    // Totals, no header row; the two ARP/NDP rows twice as high.
    setup(GridTotal, kTotalColumns, static_cast<int>(std::size(kTotalRows)));
    for (int r = 0; r < GridTotal->RowCount(); ++r) {
        AddRowHeader(QString::fromLatin1(kTotalRows[r]), GridTotal, 0, r, 1, 1,
                     Qt::AlignLeft | Qt::AlignVCenter);
        AddValueLabel(GridTotal, 1, r, Qt::AlignRight | Qt::AlignVCenter, false);
    }
    GridTotal->setWordWrap(true); // the two high rows take their titles on two lines
    // Must come before Layout, which takes the height of the totals grid and of the result pane
    // from the rows.
    GridTotal->SetRowHeight(1, 2 * GridTotal->DefaultRowHeight());
    GridTotal->SetRowHeight(2, 2 * GridTotal->DefaultRowHeight());
    GridTotal->Cell(0, 1)->setData(Qt::TextAlignmentRole, int(Qt::AlignLeft | Qt::AlignVCenter));
    rowLines(GridTotal);
    // History: header, then entries 1 to 32.
    setup(GridHist, kHistColumns, kPingHistRows + 1);
    for (int c = 0; c < GridHist->ColCount(); ++c)
        AddColumnHeader(QString::fromLatin1(kHistColumns[c].Caption), GridHist, c, 0, 1, 1, Qt::AlignCenter);
    // Grid row r shows entry number r, which is Hist[r - 1] in the data; row 0 is the header.
    for (int r = 1; r <= kPingHistRows; ++r) {
        AddRowHeader(QString::number(r), GridHist, 0, r, 1, 1, Qt::AlignCenter);
        for (int c = 1; c < GridHist->ColCount(); ++c)
            AddValueLabel(GridHist, c, r,
                          c == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter,
                          false);
    }
    StripeGridRows(GridHist, 1, 1);
    Layout();
    FHistTop = 0;
    if (!SetupHistScroll(*SbVert, kPingHistRows, kPingHistPage))
        GridHist->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); // the grid scrolls by itself

    // Everything cleared.
    TxtTimeout->setText(QStringLiteral("(Timeout : -- s)"));
    // The settings stay dashed until UpdateSettingData is called; OnShow itself does not read the
    // parameters.
    for (int r = 0; r < GridSetting->RowCount(); ++r)
        UpdateCell(GridSetting, 1, r, QString::fromLatin1(kResultPingNone));
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c < GridVlan->ColCount(); ++c)
            UpdateCell(GridVlan, c, r, QString::fromLatin1(kResultPingNone));
    ResultClear();
}

// Places everything in fixed pixels from the column tables and row heights. The settings grid is
// 610 wide, so the VLAN grid starts at 8 + 610 + 24 = 642 and, being 290 wide, ends at 932. Wider
// columns move everything to their right.
void TFrame_ResultPing::Layout()
{
    const int margin = 8;
    PaneTop->setGeometry(0, 0, 960, 51);
    BtnSetting->move(margin, 8);
    BtnStart->move(margin + 140, 8);
    BtnStop->move(margin + 270, 8);

    const int settingW = GridWidth(kSettingColumns);
    const int vlanW = GridWidth(kVlanColumns);
    LblSetting->setGeometry(margin, 0, 200, 24);
    GridSetting->setGeometry(margin, 26, settingW, GridHeight(GridSetting));
    const int vlanX = margin + settingW + 24;
    // The VLAN grid level with the second settings row, its caption above it.
    GridVlan->setGeometry(vlanX, 26 + GridSetting->RowHeight(0), vlanW, GridHeight(GridVlan));
    LblVlan->setGeometry(vlanX, GridVlan->y() - 24, 200, 24);
    // The pane must hold the taller of the two grids. The VLAN grid starts lower, so its offset
    // counts: 22 + 66 = 88 against 132 for the settings, giving 26 + 132 = 158.
    const int settingH = 26 + std::max(GridSetting->height(), GridVlan->y() - 26 + GridVlan->height());
    PaneSetting->setGeometry(0, PaneTop->height(), vlanX + vlanW + margin, settingH + 8);

    LblTotal->setGeometry(margin, 0, 200, 24);
    GridTotal->setGeometry(margin, 26, GridWidth(kTotalColumns), GridHeight(GridTotal));
    // The history pane: a header and a page of entries, its right edge level
    // with the VLAN grid's.
    const int histW = GridWidth(kHistColumns);
    const int barW = SbVert->sizeHint().width();
    const int histH = (kPingHistPage + 1) * GridHist->RowHeight(0);
    // Measured back from the VLAN grid's right edge: 932 - 585 = 347, less the bar's width. The
    // totals grid ends at 293, so wider history columns soon run into it.
    const int histX = vlanX + vlanW - (histW + barW);
    PaneHist->setGeometry(histX, 26, histW + barW, histH);
    GridHist->setGeometry(0, 0, histW, histH);
    SbVert->setGeometry(histW, 0, barW, histH);
    LblHistory->setGeometry(histX, 0, 200, 24);
    TxtTimeout->setGeometry(histX + histW + barW - 240, 0, 240, 24);
    PaneResult->setGeometry(0, PaneSetting->y() + PaneSetting->height(), PaneSetting->width(),
                            26 + std::max(GridTotal->height(), histH) + margin);
}

// Refreshes the button state alone and ignores both arguments; the measured values come in through
// UpdateData.
void TFrame_ResultPing::UpdateResult(TMeasDataProvider *, TMeasControl &)
{
    UpdateButtons();
}

void TFrame_ResultPing::OnInitialize()
{
    UpdateButtons();
}

// Rewrites all result cells at each call. FAbort is passed along because the measured data does
// not tell a stop by the user from other states in this text.
void TFrame_ResultPing::UpdateData(const TMeasData100G &data)
{
    const TPingData &ping = data.PingData;
    UpdateCell(GridTotal, 1, 0, ResultPingText(PingStatusText(ping.Total, FAbort)));
    for (int i = 0; i < static_cast<int>(ping.Total.Value.size()); ++i)
        UpdateCell(GridTotal, 1, i + 1, ResultPingText(PingTotalValueText(ping.Total, i)));
    for (int n = 0; n < kPingHistRows; ++n) {
        const TPingHistTexts t = PingHistTexts(ping.Hist[static_cast<std::size_t>(n)]);
        UpdateCell(GridHist, 1, n + 1, ResultPingText(t.From));
        UpdateCell(GridHist, 2, n + 1, ResultPingText(t.Size));
        UpdateCell(GridHist, 3, n + 1, ResultPingText(t.Ttl));
        UpdateCell(GridHist, 4, n + 1, ResultPingText(t.Time));
    }
}

// Does nothing before the first OnShow, when there is neither a window to read from nor a sized
// grid to write to.
void TFrame_ResultPing::UpdateSettingData()
{
    if (FMainForm == nullptr)
        return;
    const TParamMgr &params = FMainForm->Ethernet().Parameters();
    TxtTimeout->setText(ResultPingText(PingTimeoutText(params.GetIntValue(ID_PING_TIMEOUT, 0))));
    const TParameter *mode = params.FindFromID(ID_PING_IP_MODE);
    UpdateCell(GridSetting, 1, 0,
               mode != nullptr ? ResultPingText(mode->DisplayValue()) : QString::fromLatin1(kResultPingNone));
    const auto *size = dynamic_cast<const TIntParameter *>(params.FindFromID(ID_PING_PACKET_SIZE));
    // Also serves as the upper limit when the size parameter is not found as an integer; an
    // increasing sequence then cannot be shown ending above its start.
    const std::int64_t sizeValue = params.GetIntValue(ID_PING_PACKET_SIZE, 0);
    UpdateCell(GridSetting, 1, 1,
               ResultPingText(PingPacketSizeText(params.GetIntValue(ID_PING_SIZE_INCREMENT, 0) == 1,
                                                 sizeValue, params.GetIntValue(ID_PING_SIZE_STEP, 0),
                                                 params.GetIntValue(ID_PING_SEND_COUNT, 0),
                                                 size != nullptr ? size->MaxValue() : sizeValue)));
    UpdateCell(GridSetting, 1, 2, ResultPingText(MacText(params, ID_PING_SOURCE_MAC)));
    // With address resolution on, the target MAC parameter is not what the user should read as the
    // target, so the row keeps its dashes.
    UpdateCell(GridSetting, 1, 4,
               params.GetIntValue(ID_PING_MAC_RESOLVE, 0) != 0
                   ? QString::fromLatin1(kResultPingNone)
                   : ResultPingText(MacText(params, ID_PING_TARGET_MAC)));
    // Mode 0 selects the IPv4 parameters and any other value the IPv6 ones, for source and target
    // alike.
    const bool ipv4 = params.GetIntValue(ID_PING_IP_MODE, 0) == 0;
    UpdateCell(GridSetting, 1, 3,
               ResultPingText(ipv4 ? IPv4ParamText(params, ID_PING_SOURCE_IPV4)
                                   : IPv6ParamsText(params, ID_PING_SOURCE_IPV6)));
    UpdateCell(GridSetting, 1, 5,
               ResultPingText(ipv4 ? IPv4ParamText(params, ID_PING_TARGET_IPV4)
                                   : IPv6ParamsText(params, ID_PING_TARGET_IPV6)));
    // VLAN: tag 1 (outer) with two tags, tag 0 (inner) with one or two.
    TPingVlanTags tags{};
    ImportPingVlan(params, tags);
    const std::int64_t stack = params.GetIntValue(ID_PING_VLAN_STACK, 0);
    // A null tag means the row is not in use and gives three dashed cells. The TPID is formatted
    // beforehand, hence the null test inside that call as well.
    const auto showTag = [this](int row, const TVlanTag *tag) {
        char tpid[8];
        std::snprintf(tpid, sizeof tpid, "%X", static_cast<unsigned>(tag != nullptr ? tag->TPID : 0));
        UpdateCell(GridVlan, 1, row,
                   tag != nullptr ? QString::fromLatin1(tpid) : QString::fromLatin1(kResultPingNone));
        UpdateCell(GridVlan, 2, row,
                   tag != nullptr ? QString::number(tag->PCP) : QString::fromLatin1(kResultPingNone));
        UpdateCell(GridVlan, 3, row,
                   tag != nullptr ? QString::number(tag->VID) : QString::fromLatin1(kResultPingNone));
    };
    // With one tag the outer row is dashed and the inner row shows it; a stack value other than 1
    // or 2 dashes both rows.
    showTag(1, stack == 2 ? &tags[1] : nullptr);
    showTag(2, stack == 1 || stack == 2 ? &tags[0] : nullptr);
}

// Writes to the cells only, leaving the flags and the scroll position alone. The grids must have
// been set up by OnShow.
void TFrame_ResultPing::ResultClear()
{
    for (int r = 0; r < GridTotal->RowCount(); ++r)
        UpdateCell(GridTotal, 1, r, QString::fromLatin1(kResultPingNone));
    for (int r = 1; r <= kPingHistRows; ++r)
        for (int c = 1; c < GridHist->ColCount(); ++c)
            UpdateCell(GridHist, c, r, QString::fromLatin1(kResultPingNone));
}

TStreamData *TFrame_ResultPing::ImportStreams()
{
    return protocol_page::ImportStreams(FMainForm, FStreamData);
}

bool TFrame_ResultPing::PingStatusActive() const
{
    return protocol_page::StatusActive(FMainForm, siPing);
}

// Needs both the measurement control to list ping as started and the ping status to be active.
// Between an accepted start and the first active status it is still false, a gap that FStartWait
// covers.
bool TFrame_ResultPing::Started() const
{
    return FMainForm != nullptr && FMainForm->Ethernet().MeasControl().IsStarted(mfPing) &&
           PingStatusActive();
}

// Start is offered when ping is idle, Stop when it runs, and neither while a request is pending. A
// start request ends once ping is seen running, a stop request once its status is no longer
// active. After a click on Stop, both buttons therefore stay disabled until the status goes
// inactive, and then Start returns.
void TFrame_ResultPing::UpdateButtons()
{
    const bool started = Started();
    if (started)
        FStartWait = false;
    if (FStopWait)
        FStopWait = PingStatusActive();
    const bool waiting = FStartWait || FStopWait;
    BtnStart->setEnabled(!waiting && !started);
    BtnStop->setEnabled(!waiting && started);
    SetTabLed(started ? kProtocolLedRunning : kProtocolLedIdle);
}

void TFrame_ResultPing::btnStartClick()
{
    if (FMainForm == nullptr)
        return;
    // Set before the request, so a button update made during the call would already find the start
    // pending. Clearing FAbort lets the status row show the new run's own state.
    FStartWait = true;
    FAbort = false;
    // A start the window refused waits for nothing.
    if (!FMainForm->Ethernet().ExecuteFunction(mfPing, moStart, false, nullptr))
        FStartWait = false;
    UpdateButtons();
}

void TFrame_ResultPing::btnStopClick()
{
    if (FMainForm == nullptr)
        return;
    // Stays set until the next start or showing, so valid totals read "Aborted" after the run has
    // ended.
    FAbort = true;
    FStopWait = true;
    if (!FMainForm->Ethernet().ExecuteFunction(mfPing, moStop, false, nullptr))
        FStopWait = false;
    UpdateButtons();
}

// Turns the bar position into the number of hidden entries. With 32 entries and a page of 8, say,
// the maximum is 31 and the last top is 31 - 8 + 1 = 24, which leaves entries 25 to 32 in view.
void TFrame_ResultPing::SbVertChange(int position)
{
    const int last = SbVert->maximum() - SbVert->pageStep() + 1;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    const int top = std::clamp(position, 0, std::max(0, last));
    if (top != SbVert->value()) {
        // Without the block, moving the bar back to the cut position would call this handler a
        // second time.
        const QSignalBlocker block(SbVert);
        SbVert->setValue(top);
    }
    FHistTop = top;
    // The header row stays; the entries above the first shown are hidden.
    for (int r = 1; r <= kPingHistRows; ++r)
        GridHist->setRowHidden(r, r <= top);
}

// The dialog opens only when the streams could be imported. A standard exception from the import
// or the dialog ends the click without a message and does not travel on into Qt's event handling.
void TFrame_ResultPing::BtnSettingClick()
{
    if (FMainForm == nullptr)
        return;
    try {
        if (TStreamData *streams = ImportStreams())
            ShowPingSettingDialog(*FMainForm, streams);
    } catch (const std::exception &) {
    }
}

} // namespace ui
} // namespace ethernet
