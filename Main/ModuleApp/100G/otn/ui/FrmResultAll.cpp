/*
 * Shows the counters and status LEDs of an OTN measurement on ten pages, chosen by a row of
 * buttons that also carry a summary LED. Build creates the widgets, and the first OnShow fills the
 * grids to suit the running layers and client, recording them in FTables, FStatusTables and
 * FLaneTables. UpdateResult then walks these lists on every tick, writes the values and merges
 * their LED states into FPageState, from which the page buttons are lit. The
 * "Current"/"Accumulated" choice is shared by the counter tables: a click only sets a flag, and
 * the next tick rearranges the cells before it writes values.
 */
#include "otn/ui/FrmResultAll.h"

#include "otn/engine/CalcOTN.h"

#include "framework/CommonParams.h"
#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"
#include "framework/ui/Buttons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTabBar>

#include <algorithm>
#include <cmath>

namespace otn
{

using namespace framework;
using framework::ui::TQvPanelButton;

namespace
{

// The pages, in the page control's order.
enum TPage {
    // These values index both PanelList and FPageState, so their order must match the list of
    // pages that Build pushes into PanelList. The page buttons are created in a slightly different
    // order, which does no harm because they are linked by page pointer.
    pgLLD,
    pgOTU,
    pgODU,
    pgTCM,
    pgODUL,
    pgGFPT,
    pgGMP,
    pgPCS,
    pgEthernet,
    pgTestPattern,
    // Sizes FPageState. UpdateResult reads that vector once per PanelList entry, so a new page
    // needs a value above this one and an entry in Build.
    kPageCount
};

constexpr int kFrmResultAllRowHeight = 20;
constexpr int kButtonTop = 30; // below the elapsed time
constexpr int kButtonHeight = 32;
// 30 + 32 + 4 = 66 pixels from the top of the sheet.
constexpr int kPageTop = kButtonTop + kButtonHeight + 4;
constexpr int kMargin = 8;
constexpr int kLedWidth = 30;
constexpr int kCaptionWidth = 220;
constexpr int kFrmResultAllValueWidth = 130;
constexpr int kTcmCaptionWidth = 120;
constexpr int kTcmValueWidth = 84;
constexpr int kTcmRowHeight = 18;
// The lane tables' first header row: room for the caption, its unit and the total.
constexpr int kLaneHeaderRows = 4;
constexpr int kStatusCaptionWidth = 200;

// Marks the absent half of a counter pair. A pair holds the counter of the table's first column
// group and that of its second, for example second and frame, count and rate, or Tx and Rx.
constexpr std::uint8_t N = kNoCounter;
// With both halves absent the row carries no counter; AddCounterTable turns it into a thin gap,
// and the display and update loops skip it.
constexpr TCounterType kSeparator{N, N};

// --- The tables ----------------------------------------------------------------------------

const std::vector<TCounterType> kAlarmOtu = {
    {ciOtuLofSecond, N},
    {ciOtuOofSecond, ciOtuOofFrame},
    {ciOtuLomSecond, N},
    {ciOtuOomSecond, ciOtuOomFrame},
    {N, ciOtuSmTimFrame},
    {ciOtuSmBiaeSecond, ciOtuSmBiaeFrame},
    {ciOtuSmBdiSecond, ciOtuSmBdiFrame},
    {ciOtuSmIaeSecond, ciOtuSmIaeFrame},
};
// The first three rows must stay in front: with a 100GbE client OnShow cuts its copy of this list
// down to them.
const std::vector<TCounterType> kErrorOtu = {
    {ciOtuFasCount, N},
    {ciSmBIP8Count, ciSmBIP8Rate},
    {ciSmBEICount, ciSmBEIRate},
    {ciOtuFUEBCount, ciOtuFUEBRate},
    {ciOtuFCBCount, ciOtuFCBRate},
    {ciOtuFCB1SCount, N},
    {ciOtuFCB0SCount, N},
};
const std::vector<TCounterType> kAlarmOduh = {
    {ciOduhAisSecond, ciOduhAisFrame},     {ciOduhOciSecond, ciOduhOciFrame},
    {ciOduhLckSecond, ciOduhLckFrame},     {N, ciOduhPmTimFrame},
    {ciOduhPmBdiSecond, ciOduhPmBdiFrame}, {N, ciPlmFrame},
};
const std::vector<TCounterType> kErrorOduh = {
    {ciOduhPmBIP8Count, ciOduhPmBIP8Rate},
    {ciOduhPmBEICount, ciOduhPmBEIRate},
};
const std::vector<TCounterType> kAlarmOdul = {
    {ciOdulLoflomSecond, N},
    {ciOdulOofSecond, ciOdulOofFrame},
    {ciOdulOomSecond, ciOdulOomFrame},
    {ciOdulAisSecond, ciOdulAisFrame},
    {ciOdulOciSecond, ciOdulOciFrame},
    {ciOdulLckSecond, ciOdulLckFrame},
    {N, ciOdulPmTimFrame},
    {ciOdulPmBdiSecond, ciOdulPmBdiFrame},
    {N, ciOpulPlmFrame},
};
const std::vector<TCounterType> kErrorOdul = {
    {ciOdulFasCount, N},
    {ciOdulPmBIP8Count, ciOdulPmBIP8Rate},
    {ciOdulPmBEICount, ciOdulPmBEIRate},
};
const std::vector<TCounterType> kAlarmTestPattern = {{ciPatSyncLoss, N}};
const std::vector<TCounterType> kErrorTestPattern = {{ciBitErrorCount, ciBitErrorRate}};
const std::vector<TCounterType> kGmpH = {
    {ciGmphTxInc1, ciGmphRxInc1},
    {ciGmphTxDec1, ciGmphRxDec1},
    {ciGmphTxInc2, ciGmphRxInc2},
    {ciGmphTxDec2, ciGmphRxDec2},
    {ciGmphTxIncB2, ciGmphRxIncB2},
    {ciGmphTxDecB2, ciGmphRxDecB2},
    {N, ciGmphRxOvrInc},
    {N, ciGmphRxOvrDec},
    {N, ciGmphOffset},
    {N, ciGmphCrc8},
    {N, ciGmphCrc5},
};
const std::vector<TCounterType> kGmpL = {
    {ciGmplTxInc1, ciGmplRxInc1},
    {ciGmplTxDec1, ciGmplRxDec1},
    {ciGmplTxInc2, ciGmplRxInc2},
    {ciGmplTxDec2, ciGmplRxDec2},
    {ciGmplTxIncB2, ciGmplRxIncB2},
    {ciGmplTxDecB2, ciGmplRxDecB2},
    {N, ciGmplRxOvrInc},
    {N, ciGmplRxOvrDec},
    {N, ciGmplOffset},
    {N, ciGmplCrc8},
};
// The offset stands in the second group, so it appears in the "rate" columns while the two counts
// above it appear under "count".
const std::vector<TCounterType> kAmp = {{ciAmpInc, N}, {ciAmpDec, N}, {N, ciAmpOffset}};
// The second half is absent throughout this list and the next, because their tables are built with
// a single column group.
const std::vector<TCounterType> kAlarmGfpt = {{ciGfpSSigFailInterval, N}, {ciGfpCsfCoCliSigFail, N}};
const std::vector<TCounterType> kErrorGfpt = {
    {ciGfptSCrc, N},    {ciGfptCorCHec, N},        {ciGfptUncCHec, N},      {ciGfptCorTHec, N},
    {ciGfptUncTHec, N}, {ciGfpClosSignalFrame, N}, {ciGfpClosSyncFrame, N},
};
// The Ethernet table from "Errored Bytes" on.
const std::vector<TCounterType> kMacTail = {
    {ciTxErrorBytes, ciRxErrorBytes}, {ciTxGoodBytes, ciRxGoodBytes},   {ciTxFcsError, ciRxFcsError},
    {ciTxFragment, ciRxFragment},     {ciTxOverFcs, ciRxOverFcs},       {ciTxUndersize, ciRxUndersize},
    {ciTxOversize, ciRxOversize},     {ciTxGoodFrames, ciRxGoodFrames}, {ciTxRateBps, ciRxRateBps},
    {ciTxRatePerc, ciRxRatePerc},
};

// The TCM tables of TCM first..first + 2.
std::vector<TCounterType> TcmAlarms(int first)
{
    // Counter ids are computed as the TCM1 id plus n, so the ids of one counter must be
    // consecutive over the six TCMs. With first = 3, n runs over 3, 4 and 5 and gives TCM4 to
    // TCM6, five rows each and fifteen in all.
    std::vector<TCounterType> rows;
    for (int n = first; n < first + 3; ++n) {
        const auto at = [n](int base) { return static_cast<std::uint8_t>(base + n); };
        rows.push_back({N, at(ciTcm1TimFrame)});
        rows.push_back({at(ciTcm1BiaeSecond), at(ciTcm1BiaeFrame)});
        rows.push_back({at(ciTcm1BdiSecond), at(ciTcm1BdiFrame)});
        rows.push_back({at(ciTcm1IaeSecond), at(ciTcm1IaeFrame)});
        rows.push_back({at(ciTcm1LtcSecond), at(ciTcm1LtcFrame)});
    }
    return rows;
}
std::vector<TCounterType> TcmErrors(int first)
{
    // Uses the same id arithmetic as TcmAlarms, with two rows for each TCM and six in all.
    std::vector<TCounterType> rows;
    for (int n = first; n < first + 3; ++n) {
        rows.push_back({static_cast<std::uint8_t>(ciOduhPmTcm1BIP8Count + n),
                        static_cast<std::uint8_t>(ciOduhPmTcm1BIP8Rate + n)});
        rows.push_back({static_cast<std::uint8_t>(ciOduhPmTcm1BEICount + n),
                        static_cast<std::uint8_t>(ciOduhPmTcm1BEIRate + n)});
    }
    return rows;
}

// The widths of the lane tables' columns.
const std::vector<int> kLldWidths = {25, 25, 32, 58, 55, 90, 58, 110, 55, 90, 58, 110, 70, 120};
// One width per column as BuildLaneGrid counts them: the lane number, one status, one monitor and
// two columns for each of two counters make 1 + 1 + 1 + 4 = 7. The LLD list has 1 + 1 + 2 + 10 =
// 14 by the same sum.
const std::vector<int> kPcsWidths = {25, 25, 32, 58, 110, 70, 120};

bool Includes(TCounterDisplayType display, TCounterDataType type)
{
    // When one kind alone is shown, the two comparisons must agree: cdtCurrent admits cdCurrent,
    // and the accumulated display makes the left side false and so admits the other type.
    return display == cdtBoth || (display == cdtCurrent) == (type == cdCurrent);
}

QString LayerName(TMappingLayer layer)
{
    std::string name;
    GetLayerName(layer, name);
    return QString::fromStdString(name);
}

QString Removed(QString text, const std::vector<QString> &words)
{
    for (const QString &w : words)
        text.remove(w);
    return text;
}

} // namespace

TFrame_ResultAll::TFrame_ResultAll(TForm_App &owner) : TFrame_ResultBase(owner)
{
    Build();
}

TFrame_ResultAll::TFrame_ResultAll(QWidget *parent) : TFrame_ResultBase(parent)
{
    Build();
}

TFrame_ResultAll::~TFrame_ResultAll() = default;

QWidget *TFrame_ResultAll::AddPage(const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    // The tab text is not seen, since Build hides the tab bar; adding the page to the tab widget
    // also makes that widget its owner.
    LayerPageControl->addTab(page, QString::fromLatin1(name));
    return page;
}

TResultGrid *TFrame_ResultAll::AddGrid(QWidget *page, const char *name)
{
    auto *grid = new TResultGrid(page);
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetDefaultRowHeight(kFrmResultAllRowHeight);
    return grid;
}

// Creates the button of a page and links it into the page's PanelList entry. The entry must exist
// by then, or the button would stay unlinked, and SelectPage and the LED update would pass it
// over.
TQvPanelButton *TFrame_ResultAll::AddPageButton(const char *name, QWidget *page)
{
    auto *b = new TQvPanelButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->SetStyle(ui::btSelect);
    // Qt does not support exceptions that leave a slot, so they have to end inside the handler.
    connect(b, &ui::TQvButtonBase::OnClick, this, [this, b] {
        try {
            SelectPage(b);
        } catch (...) {
            // A click changes nothing it could not finish.
        }
    });
    for (TPanelSet &p : PanelList)
        if (p.panel == page)
            p.button = b;
    return b;
}

// Creates the pages, buttons and grids without looking at the layers or the client; rows and
// columns come later in OnShow. Pages are made first, then PanelList, then the page buttons,
// because each of these steps uses the result of the one before.
void TFrame_ResultAll::Build()
{
    setObjectName(QStringLiteral("Frame_ResultAll"));
    FImages = new ui::QvImageList(this);
    for (const QPixmap &led : LedImages())
        FImages->Add(led);

    LayerPageControl = new QTabWidget(this);
    LayerPageControl->setObjectName(QStringLiteral("LayerPageControl"));
    // Pages are switched by the sheet's own buttons through SelectPage, so the tabs themselves are
    // not offered.
    LayerPageControl->tabBar()->hide();
    LayerPageControl->setDocumentMode(true);
    pageLLD = AddPage("pageLLD");
    pageOTU = AddPage("pageOTU");
    pageODU = AddPage("pageODU");
    pageTCM = AddPage("pageTCM");
    pageODUL = AddPage("pageODUL");
    pageGFPT = AddPage("pageGFPT");
    pageGMP = AddPage("pageGMP");
    pagePCS = AddPage("pagePCS");
    pageEthernet = AddPage("pageEthernet");
    pageTestPattern = AddPage("pageTestPattern");
    // The fields after the panel are its button, filled in by AddPageButton, its grids and their
    // row counts, whether LayoutPages stacks the grids, and the height at which the stack begins.
    for (QWidget *p : {pageLLD, pageOTU, pageODU, pageTCM, pageODUL, pageGFPT, pageGMP, pagePCS, pageEthernet,
                       pageTestPattern})
        PanelList.push_back({p, nullptr, {}, {}, true, kMargin});

    btnLLD = AddPageButton("btnLLD", pageLLD);
    btnOTUH = AddPageButton("btnOTUH", pageOTU);
    btnODUH = AddPageButton("btnODUH", pageODU);
    btnTCM = AddPageButton("btnTCM", pageTCM);
    btnODUL = AddPageButton("btnODUL", pageODUL);
    btnGMP = AddPageButton("btnGMP", pageGMP);
    btnGFP = AddPageButton("btnGFP", pageGFPT);
    btnPCS = AddPageButton("btnPCS", pagePCS);
    btnMac = AddPageButton("btnMac", pageEthernet);
    btnTestPattern = AddPageButton("btnTestPattern", pageTestPattern);

    LblAlignment = new QLabel(pageLLD);
    LblAlignment->setObjectName(QStringLiteral("LblAlignment"));
    ImgAlignment = new TLedImage(pageLLD);
    ImgAlignment->setObjectName(QStringLiteral("ImgAlignment"));
    ImgLol = new TLedImage(pageLLD);
    ImgLol->setObjectName(QStringLiteral("ImgLol"));
    ImgLol->hide();
    GridRx = AddGrid(pageLLD, "GridRx");

    GridAlarmOTUH = AddGrid(pageOTU, "GridAlarmOTUH");
    GridErrorOTUH = AddGrid(pageOTU, "GridErrorOTUH");
    PanelMsim = new QWidget(pageODU);
    PanelMsim->setObjectName(QStringLiteral("PanelMsim"));
    LblMsim = new QLabel(PanelMsim);
    ImgMsim = new TLedImage(PanelMsim);
    GridAlarmODUH = AddGrid(pageODU, "GridAlarmODUH");
    GridErrorODUH = AddGrid(pageODU, "GridErrorODUH");
    GridAlarmTCML = AddGrid(pageTCM, "GridAlarmTCML");
    GridAlarmTCMR = AddGrid(pageTCM, "GridAlarmTCMR");
    GridErrorTCML = AddGrid(pageTCM, "GridErrorTCML");
    GridErrorTCMR = AddGrid(pageTCM, "GridErrorTCMR");
    GridAlarmODUL = AddGrid(pageODUL, "GridAlarmODUL");
    GridErrorODUL = AddGrid(pageODUL, "GridErrorODUL");
    btnGmpOtuH = new TQvPanelButton(pageGMP);
    btnGmpOtuH->setObjectName(QStringLiteral("btnGmpOtuH"));
    btnGmpOtuH->SetStyle(ui::btSelect);
    btnGmpOduL = new TQvPanelButton(pageGMP);
    btnGmpOduL->setObjectName(QStringLiteral("btnGmpOduL"));
    btnGmpOduL->SetStyle(ui::btSelect);
    // The structured binding is copied into a capture of its own, as C++17 does not let a lambda
    // capture such a name directly.
    for (auto [b, low] : {std::pair{btnGmpOtuH, false}, std::pair{btnGmpOduL, true}})
        connect(b, &ui::TQvButtonBase::OnClick, this, [this, low = low] {
            try {
                ShowGmpGrid(low);
            } catch (...) {
                // A click changes nothing it could not finish.
            }
        });
    GridGmpOtuH = AddGrid(pageGMP, "GridGmpOtuH");
    GridGmpOduL = AddGrid(pageGMP, "GridGmpOduL");
    GridGmpAmp = AddGrid(pageGMP, "GridGmpAmp");
    GridStatusGFPT = AddGrid(pageGFPT, "GridStatusGFPT");
    GridAlarmGFPT = AddGrid(pageGFPT, "GridAlarmGFPT");
    GridErrorGFPT = AddGrid(pageGFPT, "GridErrorGFPT");
    GridRxClient = AddGrid(pagePCS, "GridRxClient");
    GridStatusPCS = AddGrid(pageEthernet, "GridStatusPCS");
    GridAll = AddGrid(pageEthernet, "GridAll");
    GridAlarmTestPattern = AddGrid(pageTestPattern, "GridAlarmTestPattern");
    GridErrorTestPattern = AddGrid(pageTestPattern, "GridErrorTestPattern");
}

// --- Building -------------------------------------------------------------------------------

void TFrame_ResultAll::AddCounterTable(const QString &heading, TResultGrid *grid, int page,
                                       const std::vector<QString> &groups,
                                       const std::vector<QString> &removed,
                                       const std::vector<TCounterType> &rows, int valueWidth,
                                       int captionWidth)
{
    // The layout follows from the number of groups. Two groups give 1 + 2 * 2 = 5 columns and two
    // header rows; one group gives 3 columns and two header rows; an empty list gives 3 columns
    // and a single header row, with no group captions.
    const int groupCount = std::max<int>(1, static_cast<int>(groups.size()));
    const int headerRows = groups.empty() ? 1 : 2;
    grid->SetColCount(1 + 2 * groupCount);
    grid->SetRowCount(headerRows + static_cast<int>(rows.size()));
    SetupGrid(grid, true);
    grid->SetColWidth(0, captionWidth);
    for (int c = 1; c < grid->ColCount(); ++c)
        grid->SetColWidth(c, valueWidth);
    for (int r = 0; r < grid->RowCount(); ++r)
        grid->SetRowHeight(r, kFrmResultAllRowHeight);
    // The heading stands over the row headers, at the bottom of the header rows.
    AddTableHeading(heading, grid, 0, 0, 1, Qt::AlignLeft | Qt::AlignBottom);
    // The table heading spans both header rows in column 0, and the group captions stand in the
    // upper one, which is made twice as high.
    if (headerRows == 2) {
        grid->MergeCells(0, 0, 1, 2);
        grid->SetRowHeight(0, 2 * kFrmResultAllRowHeight);
        for (int g = 0; g < groupCount; ++g)
            AddColumnHeader(groups[static_cast<std::size_t>(g)], grid, 1 + 2 * g, 0, 2, 1, Qt::AlignCenter);
    }
    for (int g = 0; g < groupCount; ++g) {
        AddColumnHeader(QStringLiteral("Current"), grid, 1 + 2 * g, headerRows - 1, 1, 1, Qt::AlignCenter);
        AddColumnHeader(QStringLiteral("Accumulated"), grid, 2 + 2 * g, headerRows - 1, 1, 1,
                        Qt::AlignCenter);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TCounterType &t = rows[i];
        const int r = headerRows + static_cast<int>(i);
        // A separator row gets no cells or caption, just a height small enough to read as a gap.
        if (t.index1 == N && t.index2 == N) {
            grid->SetRowHeight(r, 2 * kCxBorder);
            continue;
        }
        // The caption comes from the first counter that exists, since the first half of a pair may
        // be absent. The words in removed are then cut out, so that a Tx counter's name can stand
        // for its whole Tx/Rx row.
        const std::uint8_t named = t.index1 != N ? t.index1 : t.index2;
        AddRowHeader(Removed(ItemName(kCounterItems[named].Name), removed), grid, 0, r, 1, 1,
                     Qt::AlignLeft | Qt::AlignVCenter);
        // A pair has two halves, so a table can have at most two groups; a third would read past
        // this array.
        const std::uint8_t cells[2] = {t.index1, t.index2};
        for (int g = 0; g < groupCount; ++g) {
            const int col = 1 + 2 * g;
            AddValueLabel(grid, col, r, Qt::AlignRight | Qt::AlignVCenter, false);
            AddValueLabel(grid, col + 1, r, Qt::AlignRight | Qt::AlignVCenter, false);
            if (cells[g] == N)
                grid->MergeCells(col, r, 2, 1); // nothing in this group: one empty cell
        }
    }
    StripeGridRows(grid, 1, headerRows);
    TCounterDisplayButton *button = CreateDataTypeButton(
        grid, 1, headerRows - 1, 2 * groupCount, 1, [this](TCounterDisplayButton &b) { DataTypeClicked(b); });
    // The table is registered in three places: the button list keeps the display choice in step,
    // FTables drives the updates, and PanelList drives the layout. A grid missing from one of them
    // would be left out of that work.
    CounterButtonList.push_back(button);
    FTables.push_back({grid, page, rows, groupCount, headerRows, button});
    PanelList[static_cast<std::size_t>(page)].grids.push_back(grid);
    PanelList[static_cast<std::size_t>(page)].row_count.push_back(grid->RowCount());
}

void TFrame_ResultAll::AddStatusTable(TResultGrid *grid, int page, const std::vector<TStatusIndex> &rows)
{
    // A status table has no header row, so row i of the grid is entry i of the list; UpdateResult
    // writes the LEDs on that footing.
    grid->SetColCount(2);
    grid->SetRowCount(static_cast<int>(rows.size()));
    SetupGrid(grid, false);
    grid->SetColWidth(0, kStatusCaptionWidth);
    grid->SetColWidth(1, kLedWidth);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        grid->SetRowHeight(r, kFrmResultAllRowHeight);
        AddRowHeader(ItemName(kStatusItems[rows[i]].Name), grid, 0, r, 1, 1,
                     Qt::AlignLeft | Qt::AlignVCenter);
        AddLedLabel(grid, 1, r);
    }
    // An empty list gives a grid without rows, which is hidden; LayoutPages then puts the Ethernet
    // counters at the left margin.
    grid->setVisible(!rows.empty());
    FStatusTables.push_back({grid, page, rows});
    PanelList[static_cast<std::size_t>(page)].grids.push_back(grid);
    PanelList[static_cast<std::size_t>(page)].row_count.push_back(grid->RowCount());
}

void TFrame_ResultAll::AddRotatedHeader(TResultGrid *grid, const QString &caption, int col)
{
    // The caption spans both header rows of one column, which gives the turned text its length.
    AddColumnHeader(caption, grid, col, 0, 1, 2, Qt::AlignCenter);
    // The grid leaves the caption to OnDrawCell, which turns it.
    if (QTableWidgetItem *it = grid->Cell(col, 0))
        it->setForeground(QColor(Qt::transparent));
    // DrawRotated and RotatedCaption recognise a turned header by this pair of grid and column;
    // other cells are left to the normal drawing.
    FRotated.insert({grid, col});
}

QString TFrame_ResultAll::RotatedCaption(const TResultGrid *grid, int col, int row) const
{
    // An empty string means that the cell has no turned caption.
    if (row != 0 || FRotated.count({grid, col}) == 0)
        return {};
    return grid->Cells(col, row);
}

void TFrame_ResultAll::DrawRotated(TResultGrid *grid, QPainter &painter, int col, int row,
                                   const QRect &rect) const
{
    if (row != 0 || FRotated.count({grid, col}) == 0)
        return;
    const QString text = grid->Cells(col, row);
    // The whole header cell is needed for the text's position, while rect limits where this call
    // may paint.
    const QRect merged = grid->CellRect(col, row);
    QFont f = grid->CellFont(col, row);
    // The largest size whose one line fits the cell's height.
    for (int size = 11; size >= 7; --size) {
        f.setPointSize(size);
        if (QFontMetrics(f).horizontalAdvance(text) <= merged.height() - 8)
            break;
    }
    painter.save();
    // The clip is set before the painter is moved and turned, because rect is in the grid's own
    // coordinates.
    painter.setClipRect(rect);
    painter.setPen(ResultColor::HeaderText);
    painter.setFont(f);
    painter.translate(merged.center());
    // After a turn by -90 degrees the painter's x axis points up the screen. The rectangle below
    // therefore takes the cell's height as its width, and text aligned left begins at the bottom
    // and reads upwards.
    painter.rotate(-90);
    const QRect turned(-merged.height() / 2, -merged.width() / 2, merged.height(), merged.width());
    painter.drawText(turned.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

// Builds a table with one row per Rx lane under two header rows, so lane n stands in row n + 2.
// Columns run in a fixed order, which ShowLaneTable repeats: lane number, statuses, monitors, then
// a current and an accumulated column for each counter. FLanes must be set before this is called.
void TFrame_ResultAll::BuildLaneGrid(TResultGrid *grid, int page, const std::vector<TStatusIndex> &statuses,
                                     const std::vector<TMonitorIndex> &monitors,
                                     const std::vector<TCounterIndex> &counters,
                                     const std::vector<int> &widths)
{
    const int cols = 1 + static_cast<int>(statuses.size() + monitors.size() + 2 * counters.size());
    grid->SetColCount(cols);
    grid->SetRowCount(FLanes + 2);
    SetupGrid(grid, true);
    // Both limits are checked, so a width list that is too short leaves the remaining columns at
    // their default width.
    for (int c = 0; c < cols && c < static_cast<int>(widths.size()); ++c)
        grid->SetColWidth(c, widths[static_cast<std::size_t>(c)]);
    grid->SetRowHeight(0, kLaneHeaderRows * kFrmResultAllRowHeight);
    for (int r = 1; r < grid->RowCount(); ++r)
        grid->SetRowHeight(r, kFrmResultAllRowHeight);
    AddRotatedHeader(grid, QStringLiteral("Rx Lane"), 0);
    for (int lane = 0; lane < FLanes; ++lane)
        AddRowHeader(QString::number(lane), grid, 0, lane + 2, 1, 1, Qt::AlignRight | Qt::AlignVCenter);
    int col = 1;
    for (TStatusIndex s : statuses) {
        AddRotatedHeader(grid, ItemName(kStatusItems[s].Name), col);
        for (int lane = 0; lane < FLanes; ++lane)
            AddLedLabel(grid, col, lane + 2);
        ++col;
    }
    for (TMonitorIndex m : monitors) {
        AddRotatedHeader(grid, ItemName(kMonitorItems[m].Name), col);
        for (int lane = 0; lane < FLanes; ++lane)
            AddValueLabel(grid, col, lane + 2, Qt::AlignRight | Qt::AlignVCenter, false);
        ++col;
    }
    // For the LLD table this is 1 + 1 + 2 = 4, for the PCS lanes 1 + 1 + 1 = 3.
    const int firstCounterCol = col;
    std::vector<TCounterColInfo> columns;
    std::vector<int> separators;
    for (TCounterIndex c : counters) {
        const TCounterItemInfo &info = kCounterItems[c];
        const QString unit = info.UnitName == "s" ? QStringLiteral("second") : ItemName(info.UnitName);
        AddColumnHeader(ItemName(info.Name) + QLatin1Char('\n') + unit, grid, col, 0, 2, 1,
                        Qt::AlignHCenter | Qt::AlignTop);
        if (QTableWidgetItem *it = grid->Cell(col, 0)) {
            QFont f = grid->CellFont(col, 0);
            f.setPointSize(10);
            it->setFont(f);
        }
        TTotalInfo &total = TotalInfo[c];
        // A counter measured in seconds gets a total LED but no total value, so the update has to
        // test the label for null.
        if (info.UnitName != "s")
            total.Value = CreateTotalValueLabel(grid, col, 0, 2, 1, QStringLiteral("Total (Accumulated)"));
        total.Led = CreateTotalLedLabel(grid, col, 0, 2, 1);
        AddColumnHeader(QStringLiteral("Current"), grid, col, 1, 1, 1, Qt::AlignCenter);
        AddColumnHeader(QStringLiteral("Accumulated"), grid, col + 1, 1, 1, 1, Qt::AlignCenter);
        for (int lane = 0; lane < FLanes; ++lane) {
            AddValueLabel(grid, col, lane + 2, Qt::AlignRight | Qt::AlignVCenter, false);
            AddValueLabel(grid, col + 1, lane + 2, Qt::AlignRight | Qt::AlignVCenter, false);
        }
        // The two entries of a counter must stay next to each other, current first:
        // ApplyDisplayType steps through this list in twos, and ShowLaneTable derives the grid
        // column from the position in it.
        columns.push_back({c, cdCurrent});
        columns.push_back({c, cdAccumulated});
        separators.push_back(col);
        col += 2;
    }
    StripeGridRows(grid, 1, 2);
    // The common drawing comes first, so that the turned caption is painted over the finished
    // cell. The separators are captured by value because the local vector is gone when the grid is
    // next drawn.
    grid->OnDrawCell = [this, grid, separators](QPainter &painter, int c, int r, const QRect &rect) {
        CommonDrawCell(painter, c, r, rect, separators);
        DrawRotated(grid, painter, c, r, rect);
    };
    TCounterDisplayButton *button =
        CreateDataTypeButton(grid, firstCounterCol, 1, 2 * static_cast<int>(counters.size()), 1,
                             [this](TCounterDisplayButton &b) { DataTypeClicked(b); });
    CounterButtonList.push_back(button);
    FLaneTables.push_back({grid, page, statuses, monitors, columns, firstCounterCol, button});
    PanelList[static_cast<std::size_t>(page)].grids.push_back(grid);
    PanelList[static_cast<std::size_t>(page)].row_count.push_back(grid->RowCount());
}

void TFrame_ResultAll::OnShow()
{
    // The tables are built on the first call alone; a second run would register the same grids
    // again in FTables, FLaneTables and PanelList.
    if (FShown)
        return;
    // The lane count sets the number of rows in the lane tables, so it has to be known before
    // BuildLaneGrid runs.
    FLanes = framework::GetLaneCount(RunningStartupMode());
    const TMappingClientType client = GetClientType();
    const bool ethernet = IsEthernetClient();
    const std::vector<QString> secondFrame = {QStringLiteral("second"), QStringLiteral("frame")};
    const std::vector<QString> countRate = {QStringLiteral("count"), QStringLiteral("rate")};
    const std::vector<QString> txRx = {QStringLiteral("Tx"), QStringLiteral("Rx")};
    const std::vector<QString> txRxWords = {QStringLiteral("Tx "), QStringLiteral("Rx ")};
    const QString alarm = QStringLiteral("Alarm");
    const QString error = QStringLiteral("Error");

    // Buttons: captions and which exist.
    struct Shown {
        TQvPanelButton *button;
        QString caption;
        bool visible;
    };
    // The entries stand in the order in which the buttons appear from left to right. ODU (L) takes
    // its caption from mlOduL but its presence from mlOdtu, the same layer that decides below
    // whether its tables are filled.
    const Shown buttons[] = {
        {btnLLD, LayerName(mlLld), IsLayerValid(mlLld)},
        {btnOTUH, LayerName(mlOtuH), IsLayerValid(mlOtuH)},
        {btnODUH, LayerName(mlOduH), IsLayerValid(mlOduH)},
        {btnTCM, QStringLiteral("TCM"), true},
        {btnODUL, LayerName(mlOduL), IsLayerValid(mlOdtu)},
        {btnGMP, LayerName(mlGmp), IsLayerValid(mlGmp)},
        {btnGFP, LayerName(mlGfpT), IsLayerValid(mlGfpT)},
        {btnPCS, QStringLiteral("PCS Lane"), client == mc100GbE && IsLayerValid(mlPCS)},
        {btnMac, QStringLiteral("Ethernet"), IsLayerValid(mlMAC)},
        {btnTestPattern, QStringLiteral("Test Pattern"), IsPrbsClient()},
    };
    int x = kMargin;
    for (const Shown &b : buttons) {
        b.button->setText(b.caption);
        b.button->setVisible(b.visible);
        b.button->SetImageList(FImages);
        b.button->SetImageIndex(kLedNoData);
        // A hidden button does not advance x, so the visible ones close up without gaps.
        if (!b.visible)
            continue;
        // The width is at least the caption plus the LED image and 36 pixels, in case the button's
        // own size hint is smaller.
        const int width =
            std::max(b.button->sizeHint().width(),
                     QFontMetrics(b.button->font()).horizontalAdvance(b.caption) + kLedImageSize + 36);
        b.button->setGeometry(x, kButtonTop, width, kButtonHeight);
        x += width + kMargin;
    }

    // LLD.
    SetHeaderLabel(LblAlignment, ItemName(kStatusItems[siAlignment].Name));
    SetLedLabel(ImgAlignment);
    SetLedLabel(ImgLol);
    BuildLaneGrid(GridRx, pgLLD, {siStability}, {miMarkerMap, miRelSkew},
                  {ciLofotlSecond, ciMldOofFrame, ciMldLorSecond, ciMldOorFrame, ciMldFasCount}, kLldWidths);
    // 8 + 20 + 6 = 34 pixels, which leaves a line above the lane table for the alignment label and
    // its LED.
    PanelList[pgLLD].top_offset = kMargin + kFrmResultAllRowHeight + 6;

    // OTU.
    std::vector<TCounterType> otuErrors = kErrorOtu;
    // Keeps the FAS, SM BIP8 and SM BEI rows and drops the FEC rows that follow them.
    if (client == mc100GbE)
        otuErrors.resize(3);
    AddCounterTable(alarm, GridAlarmOTUH, pgOTU, secondFrame, {}, kAlarmOtu, kFrmResultAllValueWidth,
                    kCaptionWidth);
    AddCounterTable(error, GridErrorOTUH, pgOTU, countRate, {}, otuErrors, kFrmResultAllValueWidth,
                    kCaptionWidth);

    // ODU (H).
    ALARM_DISPLAY_ORDER_ODUH = kAlarmOduh;
    // The client AIS row belongs to this table when there is no lower ODU to carry it; with an
    // ODTU layer and a client, the ODU (L) table below can show it instead.
    if (IsHoOnlyMode() || (ethernet && !IsLayerValid(mlOdtu)))
        ALARM_DISPLAY_ORDER_ODUH.push_back({ciClAisSecond, ciClAisFrame});
    if (ethernet && !IsLayerValid(mlOdtu))
        ALARM_DISPLAY_ORDER_ODUH.push_back({N, ciOpuhCsfFrame});
    ERROR_DISPLAY_ORDER_ODUH = kErrorOduh;
    // The MSIM line exists only with an ODTU layer. Its panel's hidden state later tells
    // UpdateResult whether to read the status at all.
    const bool msim = IsLayerValid(mlOdtu);
    PanelMsim->setVisible(msim);
    if (msim) {
        SetHeaderLabel(LblMsim, ItemName(kStatusItems[siMSIM].Name));
        SetLedLabel(ImgMsim);
        LblMsim->setGeometry(0, 0, 80, kFrmResultAllRowHeight);
        ImgMsim->setGeometry(84, 2, kLedImageSize, kLedImageSize);
        PanelMsim->setGeometry(kMargin, kMargin, 110, kFrmResultAllRowHeight);
        PanelList[pgODU].top_offset = kMargin + kFrmResultAllRowHeight + 6;
    }
    AddCounterTable(alarm, GridAlarmODUH, pgODU, secondFrame, {}, ALARM_DISPLAY_ORDER_ODUH,
                    kFrmResultAllValueWidth, kCaptionWidth);
    AddCounterTable(error, GridErrorODUH, pgODU, countRate, {}, ERROR_DISPLAY_ORDER_ODUH,
                    kFrmResultAllValueWidth, kCaptionWidth);

    // TCM.
    AddCounterTable(alarm, GridAlarmTCML, pgTCM, secondFrame, {}, TcmAlarms(0), kTcmValueWidth,
                    kTcmCaptionWidth);
    AddCounterTable(alarm, GridAlarmTCMR, pgTCM, secondFrame, {}, TcmAlarms(3), kTcmValueWidth,
                    kTcmCaptionWidth);
    AddCounterTable(error, GridErrorTCML, pgTCM, countRate, {}, TcmErrors(0), kTcmValueWidth,
                    kTcmCaptionWidth);
    AddCounterTable(error, GridErrorTCMR, pgTCM, countRate, {}, TcmErrors(3), kTcmValueWidth,
                    kTcmCaptionWidth);
    // The four TCM grids stand in two columns, so they are kept out of the stacking and placed by
    // PlaceTcmGrids. Their rows shrink by 18/20 in integer arithmetic: a 20 pixel row becomes 18,
    // and the doubled header row goes from 40 to 36.
    PanelList[pgTCM].autoLayout = false;
    // Six TCMs on one page: lower rows.
    for (TResultGrid *g : {GridAlarmTCML, GridAlarmTCMR, GridErrorTCML, GridErrorTCMR})
        for (int r = 0; r < g->RowCount(); ++r)
            g->SetRowHeight(r, g->RowHeight(r) * kTcmRowHeight / kFrmResultAllRowHeight);

    // ODU (L).
    if (IsLayerValid(mlOdtu)) {
        ALARM_DISPLAY_ORDER_ODUL = kAlarmOdul;
        if (IsLayerValid(mlOpuL))
            ALARM_DISPLAY_ORDER_ODUL.push_back({ciClAisSecond, ciClAisFrame});
        ALARM_DISPLAY_ORDER_ODUL.push_back({N, ciOpulCsfFrame});
        AddCounterTable(alarm, GridAlarmODUL, pgODUL, secondFrame, {}, ALARM_DISPLAY_ORDER_ODUL,
                        kFrmResultAllValueWidth, kCaptionWidth);
        AddCounterTable(error, GridErrorODUL, pgODUL, countRate, {}, kErrorOdul, kFrmResultAllValueWidth,
                        kCaptionWidth);
    }

    // GMP and AMP.
    if (IsLayerValid(mlGmp)) {
        // The group headers already say Tx and Rx, so both words are taken out of the row
        // captions.
        AddCounterTable(QStringLiteral("GMP"), GridGmpOtuH, pgGMP, txRx, txRxWords, kGmpH,
                        kFrmResultAllValueWidth, kCaptionWidth);
        // The two buttons make sense only when there are two GMP tables to choose from; the page
        // then starts at 2 * 8 + 32 = 48 pixels to leave room for them.
        const bool low = IsLayerValid(mlGmpL);
        if (low)
            AddCounterTable(QStringLiteral("GMP"), GridGmpOduL, pgGMP, txRx, txRxWords, kGmpL,
                            kFrmResultAllValueWidth, kCaptionWidth);
        btnGmpOtuH->setText(LayerName(mlOtuH));
        btnGmpOduL->setText(LayerName(mlOduL));
        btnGmpOtuH->setVisible(low);
        btnGmpOduL->setVisible(low);
        btnGmpOtuH->setGeometry(kMargin, kMargin, 92, kButtonHeight);
        btnGmpOduL->setGeometry(2 * kMargin + 92, kMargin, 92, kButtonHeight);
        if (low)
            PanelList[pgGMP].top_offset = 2 * kMargin + kButtonHeight;
    } else {
        btnGmpOtuH->hide();
        btnGmpOduL->hide();
    }
    GridGmpOduL->setVisible(IsLayerValid(mlGmpL));
    if (IsLayerValid(mlAmp))
        AddCounterTable(QStringLiteral("AMP"), GridGmpAmp, pgGMP, countRate, {}, kAmp,
                        kFrmResultAllValueWidth, kCaptionWidth);
    else
        GridGmpAmp->hide();

    // GFP-T.
    if (IsLayerValid(mlGfpT)) {
        AddStatusTable(GridStatusGFPT, pgGFPT, {siInvGfpT});
        // The single group is already headed "second", so the words " Frame" and " Interval" are
        // removed from the captions.
        AddCounterTable(alarm, GridAlarmGFPT, pgGFPT, {QStringLiteral("second")},
                        {QStringLiteral(" Frame"), QStringLiteral(" Interval")}, kAlarmGfpt,
                        kFrmResultAllValueWidth, kCaptionWidth);
        // Without group captions the table has a single header row, with the plain counts under
        // "Current" and "Accumulated".
        AddCounterTable(error, GridErrorGFPT, pgGFPT, {}, {}, kErrorGfpt, kFrmResultAllValueWidth,
                        kCaptionWidth);
    }

    // Client: PCS lanes and Ethernet.
    if (client == mc100GbE)
        BuildLaneGrid(GridRxClient, pgPCS, {siAmLock}, {miMarkerMapPcs}, {ciBipErr, ciAlgnMarker},
                      kPcsWidths);
    if (ethernet) {
        if (client == mc100GbE)
            STATUS_DISPLAY_ORDER_PCS = {siAlignmentPcs, siHiBer, siShLock};
        else if (client == mc10GbE)
            STATUS_DISPLAY_ORDER_PCS = {siHiBer, siShLock};
        AddStatusTable(GridStatusPCS, pgEthernet, STATUS_DISPLAY_ORDER_PCS);
        // The upper rows depend on the client's line code: 1GbE gets the 10B error row, the other
        // Ethernet clients get sync header, block, 66B and fault rows. The rows of kMacTail follow
        // in both cases.
        if (client == mc1GbE) {
            ERROR_DISPLAY_ORDER_MAC = {{N, ci10BErr}, kSeparator};
        } else {
            ERROR_DISPLAY_ORDER_MAC = {{N, ciInvalidSh},    {N, ciInvalidBlock}, {N, ci66BErr},
                                       kSeparator,          {ciTxLf, ciRxLf},    {ciTxRf, ciRxRf},
                                       {N, ciErrorSignals}, kSeparator};
        }
        ERROR_DISPLAY_ORDER_MAC.insert(ERROR_DISPLAY_ORDER_MAC.end(), kMacTail.begin(), kMacTail.end());
        AddCounterTable(error, GridAll, pgEthernet, txRx, txRxWords, ERROR_DISPLAY_ORDER_MAC, 120, 200);
        // Remembers the grid row of the oversize counter, two header rows included, because
        // UpdateResult rewrites its caption. With 1GbE two rows precede the tail and the counter
        // is seventh in it, so i is 8 and the row 10; for the other clients eight rows precede it,
        // which gives 14 and 16.
        for (std::size_t i = 0; i < ERROR_DISPLAY_ORDER_MAC.size(); ++i)
            if (ERROR_DISPLAY_ORDER_MAC[i].index2 == ciRxOversize)
                OversizeIndex = 2 + static_cast<int>(i);
        PanelList[pgEthernet].autoLayout = false;
    }

    // Test pattern.
    if (IsPrbsClient()) {
        AddCounterTable(alarm, GridAlarmTestPattern, pgTestPattern, secondFrame, {}, kAlarmTestPattern,
                        kFrmResultAllValueWidth, kCaptionWidth);
        AddCounterTable(error, GridErrorTestPattern, pgTestPattern, countRate, {}, kErrorTestPattern,
                        kFrmResultAllValueWidth, kCaptionWidth);
    }

    // The layout measures the finished tables, so it comes after the last one is built.
    LayoutPages();
    FPageState.assign(kPageCount, kLedNoData);
    // Set once the tables are complete: from here on resizeEvent may place the grids and
    // UpdateResult may write to them.
    FShown = true;
    // Starts on the high-order table and hides the low-order one, which was made visible above if
    // it exists.
    ShowGmpGrid(false);
    // Makes the first tick apply the display type to the new cells before values are written.
    FDisplayTypeChanged = true;
    SelectPage(btnLLD);
}

void TFrame_ResultAll::LayoutPages()
{
    // Clamped at zero, since the sheet can be lower than the 66 pixels above the pages.
    LayerPageControl->setGeometry(0, kPageTop, width(), std::max(0, height() - kPageTop));
    // Grids take the size of their cells.
    const auto fit = [](TResultGrid *g) {
        int w = 0;
        int h = 0;
        for (int c = 0; c < g->ColCount(); ++c)
            w += g->ColWidth(c);
        for (int r = 0; r < g->RowCount(); ++r)
            h += g->RowHeight(r);
        g->resize(w, h);
    };
    // Grids are resized on every page, but stacked only on those with automatic layout; the TCM
    // and Ethernet grids are placed further down, once their sizes are known.
    for (TPanelSet &p : PanelList) {
        for (TResultGrid *g : p.grids)
            fit(g);
        if (!p.autoLayout)
            continue;
        int y = p.top_offset;
        for (TResultGrid *g : p.grids) {
            // The two GMP tables are never shown together, so they share one place and y does not
            // advance for the second. The high-order grid was registered first and has already
            // been moved when this line reads its position.
            if (g == GridGmpOduL) {
                g->move(GridGmpOtuH->pos()); // in the place of the HO table
                continue;
            }
            // A hidden grid takes no space if it has no rows; a hidden grid with rows still keeps
            // its place.
            if (g->isHidden() && g->RowCount() == 0)
                continue;
            g->move(kMargin, y);
            y += g->height() + kMargin;
        }
    }
    PlaceTcmGrids();
    // Ethernet: the statuses beside the counters.
    GridStatusPCS->move(kMargin, kMargin);
    // With a status table 200 + 30 = 230 pixels wide, the counters begin at 8 + 230 + 8 = 246.
    GridAll->move(GridStatusPCS->RowCount() > 0 ? GridStatusPCS->x() + GridStatusPCS->width() + kMargin
                                                : kMargin,
                  kMargin);
    // LLD: the alignment LED over the lane table.
    LblAlignment->setGeometry(kMargin, kMargin, 80, kFrmResultAllRowHeight);
    ImgAlignment->setGeometry(kMargin + 84, kMargin + 2, kLedImageSize, kLedImageSize);
    // The display-type buttons follow their grids.
    for (const TTable &t : FTables)
        PlaceDataTypeButton(t.button, t.grid, 1, t.firstRow - 1, 2 * t.groups, 1);
    // The button spans the counter columns in the second header row; the columns list has two
    // entries per counter, so its size is the number of grid columns to cover.
    for (const TLaneTable &t : FLaneTables)
        PlaceDataTypeButton(t.button, t.grid, t.firstCounterCol, 1, static_cast<int>(t.columns.size()), 1);
}

// TCM: two columns of equal width over the page.
void TFrame_ResultAll::PlaceTcmGrids()
{
    // Three margins frame the two columns. A sheet 1000 pixels wide gives (1000 - 24) / 2 = 488
    // per column and puts the right one at 16 + 488 = 504.
    const int half = (width() - 3 * kMargin) / 2;
    GridAlarmTCML->move(kMargin, kMargin);
    GridAlarmTCMR->move(2 * kMargin + half, kMargin);
    // The error tables hang below the alarm tables, whose height must already be fitted. Two
    // header rows of 36 and 18 and fifteen rows of 18 make 324, so the errors start at 8 + 324 + 8
    // = 340.
    GridErrorTCML->move(kMargin, GridAlarmTCML->y() + GridAlarmTCML->height() + kMargin);
    GridErrorTCMR->move(2 * kMargin + half, GridErrorTCML->y());
    // The display-type buttons do not move with their grids, so they are placed again after each
    // move.
    for (const TTable &t : FTables)
        if (t.page == pgTCM)
            PlaceDataTypeButton(t.button, t.grid, 1, t.firstRow - 1, 2 * t.groups, 1);
}

void TFrame_ResultAll::resizeEvent(QResizeEvent *event)
{
    TFrame_ResultBase::resizeEvent(event);
    LayerPageControl->setGeometry(0, kPageTop, width(), std::max(0, height() - kPageTop));
    // A resize can arrive before the first OnShow, when the tables are still empty. Afterwards TCM
    // is the one page whose grid positions depend on the sheet's width.
    if (FShown)
        PlaceTcmGrids();
}

// --- Operations -------------------------------------------------------------------------------

int TFrame_ResultAll::GetSubScreenNo()
{
    // Counts the page buttons the build offers. isHidden looks at the button's own flag, so the
    // result stays the same while the sheet itself is not on screen.
    int n = 0;
    for (const TPanelSet &p : PanelList)
        if (p.button != nullptr && !p.button->isHidden())
            ++n;
    return n;
}

void TFrame_ResultAll::SelectPage(TQvPanelButton *button)
{
    for (const TPanelSet &p : PanelList) {
        if (p.button == nullptr)
            continue;
        // Setting the state on every button, not just on the chosen one, is what makes the
        // selection exclusive.
        p.button->SetChecked(p.button == button);
        if (p.button == button)
            LayerPageControl->setCurrentWidget(p.panel);
    }
}

void TFrame_ResultAll::ShowGmpGrid(bool lowOrder)
{
    // A request for the low-order table falls back to the high-order one when the low-order grid
    // was never filled.
    const bool low = lowOrder && GridGmpOduL->RowCount() > 0;
    GridGmpOtuH->setVisible(!low && GridGmpOtuH->RowCount() > 0);
    GridGmpOduL->setVisible(low);
    btnGmpOtuH->SetChecked(!low);
    btnGmpOduL->SetChecked(low);
    // The tables' buttons follow their grids.
    for (TCounterDisplayButton *b : CounterButtonList)
        if (b->ParentGrid() == GridGmpOtuH || b->ParentGrid() == GridGmpOduL)
            b->setVisible(!b->ParentGrid()->isHidden());
}

TCounterDisplayType TFrame_ResultAll::DisplayType() const
{
    // The first button can speak for the rest because DataTypeClicked and OnInitialize set them
    // alike. Without any table, before the first OnShow, both kinds count as shown.
    return CounterButtonList.empty() ? cdtBoth : CounterButtonList.front()->DisplayType();
}

// Copies the clicked button's choice to the other tables. The cells are not touched here: the flag
// makes the next UpdateResult rearrange them, so layout and values change in the same tick.
void TFrame_ResultAll::DataTypeClicked(TCounterDisplayButton &button)
{
    try {
        for (TCounterDisplayButton *b : CounterButtonList)
            if (b != &button)
                b->SetDisplayType(button.DisplayType());
    } catch (...) {
        // The next tick applies whatever the buttons show.
    }
    FDisplayTypeChanged = true;
}

void TFrame_ResultAll::OnInitialize()
{
    for (TCounterDisplayButton *b : CounterButtonList)
        b->SetDisplayType(cdtBoth);
    // The buttons are back to showing both kinds, but the cells follow only when the next tick
    // sees this flag.
    FDisplayTypeChanged = true;
}

void TFrame_ResultAll::ApplyDisplayType()
{
    const TCounterDisplayType display = DisplayType();
    // Each group owns a pair of columns, 1 and 2 for the first and 3 and 4 for the second, and its
    // header and value cells are switched together.
    for (const TTable &t : FTables) {
        for (int g = 0; g < t.groups; ++g) {
            const int col = 1 + 2 * g;
            SetCellDisplayType_Header(t.grid, col, t.firstRow - 1, display);
            for (std::size_t i = 0; i < t.rows.size(); ++i) {
                const TCounterType &row = t.rows[i];
                const std::uint8_t counter = g == 0 ? row.index1 : row.index2;
                if (counter == N)
                    continue; // an absent group keeps its one cell
                SetCellDisplayType(t.grid, col, t.firstRow + static_cast<int>(i), display, true);
            }
        }
    }
    for (const TLaneTable &t : FLaneTables) {
        // Steps by two because a counter has two entries, and the display type is applied to the
        // pair starting at its current column.
        for (std::size_t k = 0; k < t.columns.size(); k += 2) {
            const int col = t.firstCounterCol + static_cast<int>(k);
            SetCellDisplayType_Header(t.grid, col, 1, display);
            SetCellDisplayType_Range(t.grid, col, 2, display, true);
        }
    }
}

void TFrame_ResultAll::SetButtonLed(TQvPanelButton *button, int state)
{
    // The image is set only when the state has changed, so a steady LED causes no needless work on
    // each tick.
    if (button != nullptr && button->ImageIndex() != state)
        button->SetImageIndex(state);
}

void TFrame_ResultAll::ShowTable(TMeasDataOTN &data, const TTable &t, bool running, int &state)
{
    const TCounterDisplayType display = DisplayType();
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        const int r = t.firstRow + static_cast<int>(i);
        const std::uint8_t cells[2] = {t.rows[i].index1, t.rows[i].index2};
        for (int g = 0; g < t.groups; ++g) {
            const std::uint8_t counter = cells[g];
            // Absent halves and separator rows end here; the upper bound keeps the value valid as
            // an index into the catalogue.
            if (counter == N || counter >= kCounterCount)
                continue;
            const auto index = static_cast<TCounterIndex>(counter);
            const TCounterItemInfo &info = data.Catalogue().Counters[index];
            const int col = 1 + 2 * g;
            for (TCounterDataType type : {cdCurrent, cdAccumulated}) {
                // A counter may lack one of the two kinds of data; that cell is left as it is and
                // does not affect the LED.
                if (!HasCounterData(info, type))
                    continue;
                const TCounterValue v = data.GetCounterValue(type, index, 0, 0, false);
                // With both kinds shown, the type itself is the offset, so accumulated values go
                // to col + 1. With one kind shown, its value takes the first column of the pair,
                // where ApplyDisplayType has arranged the cell.
                if (Includes(display, type))
                    ShowCounterValue(t.grid, display == cdtBoth ? col + type : col, r, info, v);
                // Current values count towards the LED only while the counter measurement runs,
                // whereas accumulated ones still count after it has stopped. This does not depend
                // on which kinds are displayed, so hiding a column does not hide an error.
                if (running || type == cdAccumulated) {
                    AccumulateErrorCounter(type, info, v);
                    // An error in the current value lights the page as an error, one found only in
                    // the accumulated value as history.
                    if (HasErrorCount(info, v))
                        state = MergeLedState(state, type == cdCurrent ? kLedError : kLedHistory);
                }
            }
            if (info.Flags.Contains(ciError))
                state = MergeLedState(state, AccumulateLaneStatus(data, index, info, 1, running));
        }
    }
}

void TFrame_ResultAll::ShowLaneTable(TMeasDataOTN &data, const TLaneTable &t, bool running, int &state)
{
    const TCounterDisplayType display = DisplayType();
    // The grid has rows for FLanes lanes and the data may report another number; the smaller one
    // keeps both the cell and the data index in range.
    const int lanes = std::min(FLanes, static_cast<int>(data.GetLaneCount()));
    for (int lane = 0; lane < lanes; ++lane) {
        const int r = lane + 2;
        int col = 1;
        for (TStatusIndex s : t.statuses) {
            const TStatusItemInfo &info = data.Catalogue().Statuses[s];
            const TStatusValue v = data.GetStatusValue(s, lane, 0, false);
            // The column advances in the order in which BuildLaneGrid laid out statuses and
            // monitors, so both loops must change together.
            ShowStatusValue(t.grid, col++, r, info, v);
            AccumulateErrorStatus(info, v);
            state = MergeLedState(state, GetStatusLED(info, v));
        }
        for (TMonitorIndex m : t.monitors)
            ShowCounterValue(t.grid, col++, r, data.Catalogue().Monitors[m],
                             data.GetMonitorValue(m, lane, 0, false));
    }
    // The second LLD counter has k = 2 and 3 and a first counter column of 4, so its values go to
    // columns 6 and 7. With the accumulated value alone, the second becomes 7 - 1 = 6.
    for (std::size_t k = 0; k < t.columns.size(); ++k) {
        const TCounterColInfo &c = t.columns[k];
        const auto index = static_cast<TCounterIndex>(c.CounterIndex);
        const TCounterItemInfo &info = data.Catalogue().Counters[index];
        // With the accumulated value alone it stands in the pair's first column.
        const int col = t.firstCounterCol + static_cast<int>(k) - (display == cdtAccum ? 1 : 0);
        for (int lane = 0; lane < lanes; ++lane) {
            const TCounterValue v = data.GetCounterValue(c.DataType, index, lane, 0, false);
            if (Includes(display, c.DataType))
                ShowCounterValue(t.grid, col, lane + 2, info, v);
            if (running || c.DataType == cdAccumulated) {
                AccumulateErrorCounter(c.DataType, info, v);
                if (HasErrorCount(info, v))
                    state = MergeLedState(state, c.DataType == cdCurrent ? kLedError : kLedHistory);
            }
        }
        // The total and its LED belong to the counter, not to a column, so they are handled once,
        // on the accumulated entry of the pair.
        if (c.DataType != cdAccumulated)
            continue;
        const TTotalInfo &total = TotalInfo[c.CounterIndex];
        if (total.Value != nullptr)
            ShowCounterValue(
                total.Value, info,
                data.AccumulateItemLanes(mdCounter, index, cdAccumulated, info.StatType, 0, false).Counter);
        // The lanes' combined status is worked out even without a total LED, because an error
        // counter also passes it on to the page's button.
        const int led = AccumulateLaneStatus(data, index, info, lanes, running);
        if (total.Led != nullptr)
            ShowStatusValue(total.Led, led, false);
        if (info.Flags.Contains(ciError))
            state = MergeLedState(state, led);
    }
}

// Runs on every tick: elapsed time, pending display change, tables, single LEDs, page buttons,
// then the oversize caption. Exceptions end here, so a failure in the middle leaves the later
// steps to the next tick.
void TFrame_ResultAll::UpdateResult(TMeasDataProvider *measData, TMeasControl &measCtrl)
{
    try {
        // 1
        ShowCounterElapsed(measCtrl);
        // The elapsed time is shown even before the first OnShow, but there are no tables to fill
        // until then.
        if (!FShown)
            return;
        // 2
        if (FDisplayTypeChanged)
            ApplyDisplayType();
        // Cleared only after the cells have been rearranged, so if ApplyDisplayType throws, the
        // next tick tries again.
        FDisplayTypeChanged = false;
        auto *data = dynamic_cast<TMeasDataOTN *>(measData);
        // Without OTN data the sheet keeps the values and LEDs of the previous tick.
        if (data == nullptr)
            return;
        const bool running = measCtrl.IsStarted(mfCounter);
        // 3-4
        FPageState.assign(kPageCount, kLedNoData);
        // FPageState was reset just before, so a page's LED reflects this tick alone; several
        // tables may merge into the same page.
        for (const TTable &t : FTables)
            ShowTable(*data, t, running, FPageState[static_cast<std::size_t>(t.page)]);
        for (const TStatusTable &t : FStatusTables) {
            for (std::size_t i = 0; i < t.rows.size(); ++i) {
                const TStatusItemInfo &info = data->Catalogue().Statuses[t.rows[i]];
                const TStatusValue v = data->GetStatusValue(t.rows[i], 0, 0, false);
                ShowStatusValue(t.grid, 1, static_cast<int>(i), info, v);
                AccumulateErrorStatus(info, v);
                int &state = FPageState[static_cast<std::size_t>(t.page)];
                state = MergeLedState(state, GetStatusLED(info, v));
            }
        }
        for (const TLaneTable &t : FLaneTables)
            ShowLaneTable(*data, t, running, FPageState[static_cast<std::size_t>(t.page)]);
        // Handles an LED that stands outside the tables in the same way as a status row: show it,
        // pass it to the error bookkeeping and merge it into its page.
        const auto single = [&](TLedImage *img, TStatusIndex s, int page) {
            const TStatusItemInfo &info = data->Catalogue().Statuses[s];
            const TStatusValue v = data->GetStatusValue(s, 0, 0, false);
            ShowStatusValue(img, info, v, true);
            AccumulateErrorStatus(info, v);
            FPageState[static_cast<std::size_t>(page)] =
                MergeLedState(FPageState[static_cast<std::size_t>(page)], GetStatusLED(info, v));
        };
        single(ImgAlignment, siAlignment, pgLLD);
        if (!PanelMsim->isHidden())
            single(ImgMsim, siMSIM, pgODU);
        // Comes after the last merge, so a button changes at most once per tick and does not
        // flicker through intermediate states. Both vectors have one entry per page and share the
        // same index.
        for (std::size_t p = 0; p < PanelList.size(); ++p)
            SetButtonLed(PanelList[p].button, FPageState[p]);
        // 5
        if (OversizeIndex >= 0) {
            // The caption is rebuilt on each tick, so the row follows a changed oversize
            // threshold. OversizeIndex is below zero when there is no Ethernet table, and this
            // step is then skipped.
            QString name = ItemName(kCounterItems[ciTxOversize].Name);
            name.remove(QStringLiteral("Tx "));
            const std::string threshold =
                TIntParameter::ToDisplayValue(data->Condition.OversizeThreshold, fpDecimal, 0);
            UpdateCell(GridAll, 0, OversizeIndex,
                       QStringLiteral("%1 (>%2)").arg(name, QString::fromStdString(threshold)));
        }
    } catch (...) {
        // A tick shows what it could; the next one tries again.
    }
}

} // namespace otn
