/*
 * Lays out and refreshes a sheet of LED rows, one block of rows per protocol layer, under buttons
 * that fold the block's grids. The widgets are created once; OnShow then picks rows and visibility
 * from the build's layers and client type, places the buttons, and fills the grids below them.
 * Laying out a row also records it in FLedRows, and UpdateResult walks that list on each tick to
 * read the measurement data, paint the LED and feed the sheet's accumulated error state. The
 * layout steps depend on each other: row lists first, then button positions, then grids, since the
 * grids take their place and width from the buttons.
 */
#include "otn/ui/FrmResultSummary.h"

#include "otn/engine/CalcOTN.h"

#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"
#include "framework/ui/Buttons.h"

#include <algorithm>
#include <cmath>

namespace otn
{

using namespace framework;
using framework::ui::TQvFlatButton;

namespace
{

constexpr int kFrmResultSummaryRowHeight = 20;
constexpr int kFrmResultSummaryLedWidth = 30;
constexpr int kFrmResultSummaryButtonHeight = 28;
constexpr int kFrmResultSummaryTop = 30; // below the elapsed time
constexpr int kFrmResultSummaryGap = 6;
constexpr int kFrmResultSummaryTcmCaptionWidth = 100;
constexpr int kTcmColWidth = 25;
constexpr int kTcmCount = 6;
// The TCM grid is 100 + 6 * 25 = 250 pixels wide. LayoutLayerGrid subtracts this width when it
// sizes GridODU4, so that both grids fit under one button.
constexpr int kTcmGridWidth = kFrmResultSummaryTcmCaptionWidth + kTcmCount * kTcmColWidth;

// The three columns of layer grids: left edge and width.
struct TColumn {
    int Left, Width;
};
// The columns must not overlap: the first ends at 4 + 400 = 404 and the second starts at 410, the
// second ends at 680 and the third starts at 686. PlaceButtons indexes this table with the column
// number of its entries.
constexpr TColumn kColumns[] = {{4, 400}, {410, 270}, {686, TFrame_ResultCommonStatus::kPanelWidth}};

// The rows of the TCM grid: the TCM1 counter of each row, its neighbours
// for TCM2..TCM6 following it.
constexpr TCounterIndex kTcmRows[] = {ciTcm1TimFrame,      ciTcm1BiaeSecond, ciTcm1BdiSecond,
                                      ciTcm1IaeSecond,     ciTcm1LtcSecond,  ciOduhPmTcm1BIP8Count,
                                      ciOduhPmTcm1BEICount};

// The value indexes kCounterItems without a range check, so callers must pass a valid counter
// index; CounterLed, in contrast, accepts out-of-range values.
QString CounterCaption(std::int32_t counter)
{
    // The two FEC counters go by their mnemonics.
    if (counter == ciOtuFUEBCount || counter == ciOtuFCBCount)
        return ItemName(kCounterItems[static_cast<std::size_t>(counter)].Mnemonic);
    return ItemName(kCounterItems[static_cast<std::size_t>(counter)].Name);
}

QString StatusCaption(std::int32_t status)
{
    return ItemName(kStatusItems[static_cast<std::size_t>(status)].Name);
}

QString FrmResultSummaryLayerName(TMappingLayer layer)
{
    std::string name;
    GetLayerName(layer, name);
    return QString::fromStdString(name);
}

// Reads one lane only. Plain status rows pass lane 0; LaneStatusLed calls this once per lane for
// statuses that differ between lanes.
int StatusLed(TMeasDataOTN &data, std::int32_t status, int lane)
{
    const auto index = static_cast<TStatusIndex>(status);
    return TFrame_ResultBase::GetStatusLED(data.Catalogue().Statuses[index],
                                           data.GetStatusValue(index, lane, 0, false));
}

// A per-lane status over all its lanes: an error on any lane beats a
// history on any other.
int LaneStatusLed(TMeasDataOTN &data, std::int32_t status)
{
    // Starting from "no data" lets the first lane that has a state decide the result, and a status
    // without data on all lanes keeps that value.
    int led = kLedNoData;
    for (int lane = 0; lane < kLanePlaces; ++lane)
        led = MergeLedState(led, StatusLed(data, status, lane));
    return led;
}

// Decides in LayoutClientGrid whether a status row is read over all lanes or from lane 0 alone. A
// per-lane status left out here would show only its first lane.
bool IsLaneStatus(std::int32_t status)
{
    return status == siStability || status == siAmLock;
}

} // namespace

// Yields the LED of a counter merged over its lanes. An index outside 0..kCounterCount - 1 gives
// "no data" instead of reaching the catalogue lookup, which is not checked here.
int CounterLed(TMeasDataOTN &data, std::int32_t counter, bool counterRunning)
{
    if (counter < 0 || counter >= kCounterCount)
        return kLedNoData;
    TItemQueryInfo info;
    // The lane count comes from the item description. A failed query or a DataCount of 0 both give
    // one lane, so at least lane 0 is evaluated.
    const int lanes = data.QueryItemInfo(mdCounter, counter, info) ? std::max(info.DataCount, 1) : 1;
    return TFrame_ResultBase::AccumulateLaneStatus(
        data, counter, data.Catalogue().Counters[static_cast<std::size_t>(counter)], lanes, counterRunning);
}

// --- TOrItem ---------------------------------------------------------------------------

TOrItem::TOrItem(bool pair, std::int32_t c1, std::int32_t c2, QString text, TItemType type,
                 TFrame_ResultBase *owner)
    : isPair(pair), counter1(c1), counter2(c2), caption(std::move(text)), tp(type), parent(owner)
{
}

// Gives one LED for a row that stands for one or two items. counter1 and counter2 are counter or
// status indices depending on tp, and counter2 is read only when isPair is set, which is why
// single items can pass 0 there.
int TOrItem::GetLedStatus(TMeasDataOTN &data, TMeasControl &ctrl) const
{
    const bool running = ctrl.IsStarted(mfCounter);
    if (tp == tpCounter) {
        int led = CounterLed(data, counter1, running);
        if (isPair)
            led = MergeLedState(led, CounterLed(data, counter2, running));
        return led;
    }
    int led = StatusLed(data, counter1, 0);
    if (isPair) {
        const int second = StatusLed(data, counter2, 0);
        // For a pair of statuses the second one can only make the row worse: it counts when it is
        // an error or a history, and any other state is turned into "no data" so that the first
        // status decides.
        led = MergeLedState(led, second == kLedError || second == kLedHistory ? second : kLedNoData);
    }
    return led;
}

// --- The sheet -----------------------------------------------------------------------------

TFrame_ResultSummary::TFrame_ResultSummary(TForm_App &owner) : TFrame_ResultCommonStatus(owner)
{
    Build();
}

TFrame_ResultSummary::TFrame_ResultSummary(QWidget *parent) : TFrame_ResultCommonStatus(parent)
{
    Build();
}

TFrame_ResultSummary::~TFrame_ResultSummary() = default;

// Creates the buttons and grids once and gives them no rows or positions; both depend on the build
// and the client type and are set in OnShow. The button texts are defaults that OnShow replaces
// for several layers.
void TFrame_ResultSummary::Build()
{
    setObjectName(QStringLiteral("Frame_ResultSummary"));
    const auto button = [this](const char *name, const char *caption, void (TFrame_ResultSummary::*click)()) {
        auto *b = new TQvFlatButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(caption));
        // The handler is a member function pointer captured by value. Exceptions are stopped
        // inside the lambda because Qt does not support letting them travel through its signal and
        // event code.
        connect(b, &ui::TQvButtonBase::OnClick, this, [this, click] {
            try {
                (this->*click)();
            } catch (...) {
                // A click changes nothing it could not finish.
            }
        });
        return b;
    };
    const auto grid = [this](const char *name) {
        auto *g = new TResultGrid(this);
        g->setObjectName(QString::fromLatin1(name));
        return g;
    };
    btnLLD = button("btnLLD", "LLD", &TFrame_ResultSummary::btnLLDClick);
    GridLLD_L = grid("GridLLD_L");
    GridLLD_R = grid("GridLLD_R");
    btnOTU4 = button("btnOTU4", "OTU4", &TFrame_ResultSummary::btnOTU4Click);
    GridOTU4_L = grid("GridOTU4_L");
    GridOTU4_R = grid("GridOTU4_R");
    btnODU4 = button("btnODU4", "ODU4", &TFrame_ResultSummary::btnODU4Click);
    GridODU4 = grid("GridODU4");
    GridODU4TCM = grid("GridODU4TCM");
    btnOPU4 = button("btnOPU4", "OPU4", &TFrame_ResultSummary::btnOPU4Click);
    GridOPU4 = grid("GridOPU4");
    btnODU2e = button("btnODU2e", "ODU2e", &TFrame_ResultSummary::btnODU2eClick);
    GridODU2e = grid("GridODU2e");
    GridODU2eR = grid("GridODU2eR");
    btnGMPH = button("btnGMPH", "GMP(H)", &TFrame_ResultSummary::btnGMPHClick);
    GridGMPH = grid("GridGMPH");
    btnGMPL = button("btnGMPL", "GMP(L)", &TFrame_ResultSummary::btnGMPLClick);
    GridGMPL = grid("GridGMPL");
    btnGFPT = button("btnGFPT", "GFP-T", &TFrame_ResultSummary::btnGFPTClick);
    GridGFPT = grid("GridGFPT");
    btnClient = button("btnClient", "Client", &TFrame_ResultSummary::btnClientClick);
    GridClient = grid("GridClient");
    btnTestPattern = button("btnTestPattern", "Test Pattern", &TFrame_ResultSummary::btnTestPatternClick);
    GridTestPattern = grid("GridTestPattern");
}

// Rebuilds the sheet's content from the current layers and client type, so it can run repeatedly
// on the same widgets. It also makes the grids of valid layers visible again, which undoes any
// folding done with Toggle.
void TFrame_ResultSummary::OnShow()
{
    // 1
    TFrame_ResultCommonStatus::OnShow();
    // The recorded rows hold plain pointers into ListGmpH, ListGmpL and ListGfpt, whose items are
    // destroyed and created anew further down. Emptying the list first leaves no row pointing to a
    // deleted item, and no row recorded twice.
    FLedRows.clear();

    // 2. The layer buttons.
    const auto layerButton = [](TQvFlatButton *b, TMappingLayer layer,
                                std::initializer_list<QWidget *> grids) {
        const bool valid = IsLayerValid(layer);
        if (valid)
            b->setText(FrmResultSummaryLayerName(layer));
        // This visibility is what later steps test: PlaceButtons and the layout methods skip a
        // layer whose button is hidden, so an absent layer takes no space and records no LED rows.
        b->setVisible(valid);
        for (QWidget *g : grids)
            g->setVisible(valid);
    };
    layerButton(btnLLD, mlLld, {GridLLD_L, GridLLD_R});
    layerButton(btnOTU4, mlOtuH, {GridOTU4_L, GridOTU4_R});
    layerButton(btnODU4, mlOduH, {GridODU4, GridODU4TCM});
    layerButton(btnOPU4, mlOpuH, {GridOPU4});
    const bool lo = IsLayerValid(mlOdtu);
    btnODU2e->setVisible(lo);
    GridODU2e->setVisible(lo);
    GridODU2eR->setVisible(lo);
    if (lo)
        btnODU2e->setText(FrmResultSummaryLayerName(mlOduL));
    const bool gmp = IsLayerValid(mlGmp);
    // The low-order GMP block needs both layers to be valid, so it cannot appear without the
    // high-order one.
    const bool gmpL = gmp && IsLayerValid(mlGmpL);
    btnGMPH->setVisible(gmp);
    GridGMPH->setVisible(gmp);
    if (gmp)
        btnGMPH->setText(FrmResultSummaryLayerName(mlGmp));
    btnGMPL->setVisible(gmpL);
    GridGMPL->setVisible(gmpL);
    layerButton(btnGFPT, mlGfpT, {GridGFPT});

    // 3. Rows by build.
    const TMappingClientType client = GetClientType();
    const bool ethernet = IsEthernetClient();
    // opu4_order is assigned in all three branches below, but the status list only in the first,
    // so it has to be emptied here or an entry of an earlier call would remain.
    opu4_status_order.clear();
    if (lo) {
        opu4_order = {ciPlmFrame};
        opu4_status_order = {siMSIM};
    } else if (ethernet) {
        opu4_order = {ciPlmFrame, ciClAisSecond, ciOpuhCsfFrame};
    } else {
        opu4_order = {ciPlmFrame, ciClAisSecond};
    }
    odu2e_order = {ciOdulLoflomSecond, ciOdulOofSecond,   ciOdulFasCount,   ciOdulOomSecond,
                   ciOdulAisSecond,    ciOdulOciSecond,   ciOdulLckSecond,  ciOdulPmTimFrame,
                   ciOdulPmBdiSecond,  ciOdulPmBIP8Count, ciOdulPmBEICount, ciOpulPlmFrame,
                   ciClAisSecond,      ciOpulCsfFrame};
    // The search cannot fail because the list assigned just above contains ciClAisSecond. Keep it
    // that way: erasing at end() is undefined behaviour. Without the low-order OPU layer the list
    // shrinks from 14 to 13 rows.
    if (!IsLayerValid(mlOpuL))
        odu2e_order.erase(std::find(odu2e_order.begin(), odu2e_order.end(), ciClAisSecond));
    client_order_v2.clear();
    if (ethernet) {
        btnClient->setText(QStringLiteral("Client-Ethernet"));
        btnClient->setVisible(true);
        GridClient->setVisible(true);
        btnTestPattern->setVisible(false);
        GridTestPattern->setVisible(false);
        // The rows shared by the Ethernet clients other than 1GbE. They are appended last, so such
        // a client has 2 + 3 + 8 = 13 rows, and 100GbE with its four extra rows has 17.
        const TSummaryItem tail[] = {{ciRxLf, tpCounter},         {ciRxRf, tpCounter},
                                     {ciErrorSignals, tpCounter}, {ciRxFcsError, tpCounter},
                                     {ciRxFragment, tpCounter},   {ciRxOverFcs, tpCounter},
                                     {ciRxUndersize, tpCounter},  {ciRxOversize, tpCounter}};
        if (client == mc1GbE) {
            client_order_v2 = {{ci10BErr, tpCounter},      {ciRxFcsError, tpCounter},
                               {ciRxFragment, tpCounter},  {ciRxOverFcs, tpCounter},
                               {ciRxUndersize, tpCounter}, {ciRxOversize, tpCounter}};
        } else {
            client_order_v2 = {{ciInvalidSh, tpCounter}, {siShLock, tpStatus}};
            if (client == mc100GbE)
                client_order_v2.insert(client_order_v2.end(), {{ciAlgnMarker, tpCounter},
                                                               {siAmLock, tpStatus},
                                                               {siAlignmentPcs, tpStatus},
                                                               {ciBipErr, tpCounter}});
            client_order_v2.insert(client_order_v2.end(),
                                   {{ciInvalidBlock, tpCounter}, {siHiBer, tpStatus}, {ci66BErr, tpCounter}});
            client_order_v2.insert(client_order_v2.end(), std::begin(tail), std::end(tail));
        }
    } else {
        btnClient->setVisible(false);
        GridClient->setVisible(false);
        btnTestPattern->setVisible(true);
        GridTestPattern->setVisible(true);
    }

    // 4. The lists of combined rows.
    ListGmpH.clear();
    ListGmpL.clear();
    ListGfpt.clear();
    // Builds one combined row. The last argument says whether a and b are counter or status
    // indices; the two index ranges are separate, so a wrong type would read an unrelated item.
    const auto item = [this](bool pair, std::int32_t a, std::int32_t b, const char *caption, TItemType tp) {
        return std::make_unique<TOrItem>(pair, a, b, QString::fromLatin1(caption), tp, this);
    };
    ListGmpH.push_back(item(false, ciGmphCrc8, 0, "CRC8 Error", tpCounter));
    ListGmpH.push_back(item(false, ciGmphCrc5, 0, "CRC5 Error", tpCounter));
    ListGmpH.push_back(item(true, ciGmphRxOvrInc, ciGmphRxOvrDec, "Inc/Dec Over", tpCounter));
    ListGmpL.push_back(item(false, ciGmplCrc8, 0, "CRC8 Error", tpCounter));
    ListGmpL.push_back(item(true, ciGmplRxOvrInc, ciGmplRxOvrDec, "Inc/Dec Over", tpCounter));
    ListGfpt.push_back(item(true, ciGfptCorCHec, ciGfptUncCHec, "cHEC", tpCounter));
    ListGfpt.push_back(item(true, ciGfptCorTHec, ciGfptUncTHec, "tHEC", tpCounter));
    // The only status in these lists. UpdateResult recognises it by its tp and lets it count
    // towards the error state even while the grid is folded.
    if (client == mc1GbE)
        ListGfpt.push_back(item(false, siInvGfpT, 0, "Invalid GFP-T Frame", tpStatus));
    ListGfpt.push_back(item(false, ciGfptSCrc, 0, "Superblock CRC", tpCounter));
    ListGfpt.push_back(item(false, ciGfpSSigFailInterval, 0, "SSF", tpCounter));
    ListGfpt.push_back(item(false, ciGfpCsfCoCliSigFail, 0, "CSF", tpCounter));

    // 5. "Others": the optical module's LOS.
    SetupLedGrid(GridOthers, 1, 100);
    // This row is not recorded in FLedRows, since it shows a common status from another table than
    // the layer rows; UpdateResult refreshes it separately at the same cell.
    AddRowHeader(ItemName(kCommonStatusItems[siCfpLos].Name), GridOthers, 0, 0, 1, 1,
                 Qt::AlignLeft | Qt::AlignVCenter);
    AddLedLabel(GridOthers, 1, 0);
    AdjustColumnWidth(GridOthers, 0, QString());
    GridOthers->resize(GridOthers->ColWidth(0) + kFrmResultSummaryLedWidth, kFrmResultSummaryRowHeight);
    GridOthers->setVisible(true);
    LblOthers->setVisible(true);

    // 6. The grids, under their buttons.
    PlaceButtons();
    std::vector<TLayerRow> lld;
    for (TCounterIndex c : {ciLofotlSecond, ciMldOofFrame, ciMldFasCount, ciMldLorSecond, ciMldOorFrame})
        lld.push_back({c, tpCounter});
    // Five counters and this status make 6 rows, split 3 and 3. PlaceButtons has the same 6 and 3
    // written out, so a change here must be repeated there.
    lld.push_back({siAlignment, tpStatus});
    LayoutLayerGrid(btnLLD, GridLLD_L, GridLLD_R, lld, 3);
    std::vector<TLayerRow> otu;
    // The two FEC counters are left out for a 100GbE client, giving 11 rows instead of 13.
    // PlaceButtons reserves height with the same two numbers.
    for (TCounterIndex c : {ciOtuLofSecond, ciOtuOofSecond, ciOtuFasCount, ciOtuLomSecond, ciOtuOomSecond,
                            ciOtuSmTimFrame, ciOtuSmBiaeSecond, ciOtuSmBdiSecond, ciOtuSmIaeSecond,
                            ciSmBIP8Count, ciSmBEICount, ciOtuFUEBCount, ciOtuFCBCount})
        if (client != mc100GbE || (c != ciOtuFUEBCount && c != ciOtuFCBCount))
            otu.push_back({c, tpCounter});
    LayoutLayerGrid(btnOTU4, GridOTU4_L, GridOTU4_R, otu, 6);
    std::vector<TLayerRow> odu;
    // These 7 rows stand beside the TCM grid, which has 7 rows and a header. PlaceButtons
    // therefore reserves 1 + 7 rows for the block.
    for (TCounterIndex c : {ciOduhAisSecond, ciOduhOciSecond, ciOduhLckSecond, ciOduhPmTimFrame,
                            ciOduhPmBdiSecond, ciOduhPmBIP8Count, ciOduhPmBEICount})
        odu.push_back({c, tpCounter});
    LayoutLayerGrid(btnODU4, GridODU4, nullptr, odu, 0);
    LayoutTcmGrids();
    std::vector<TLayerRow> opu;
    for (std::int32_t c : opu4_order)
        opu.push_back({c, tpCounter});
    for (std::int32_t s : opu4_status_order)
        opu.push_back({s, tpStatus});
    LayoutLayerGrid(btnOPU4, GridOPU4, nullptr, opu, 0);
    std::vector<TLayerRow> low;
    for (std::int32_t c : odu2e_order)
        low.push_back({c, tpCounter});
    // Rounds half the row count up, so the left grid takes the extra row: 14 rows split 7 and 7,
    // while 13 give trunc(6.5 + 0.5) = 7 on the left and 6 on the right. PlaceButtons uses the
    // same formula.
    LayoutLayerGrid(btnODU2e, GridODU2e, GridODU2eR, low,
                    static_cast<int>(std::trunc(static_cast<double>(low.size()) * 0.5 + 0.5)));
    LayoutListGrid(btnGMPH, GridGMPH, ListGmpH);
    LayoutListGrid(btnGMPL, GridGMPL, ListGmpL);
    LayoutListGrid(btnGFPT, GridGFPT, ListGfpt);
    LayoutLayerGrid(btnTestPattern, GridTestPattern, nullptr,
                    {{ciPatSyncLoss, tpCounter}, {ciBitErrorCount, tpCounter}}, 0);
    LayoutClientGrid();
}

// Stacks the visible buttons down their columns and leaves room for the grids below each. It must
// run after the row lists are filled and the visibility is set, and before the grids are laid out.
// Folding a grid later does not call it again, so the other blocks stay where they are.
void TFrame_ResultSummary::PlaceButtons()
{
    // How tall each layer's grids stand under its button.
    const auto rowsOf = [](std::size_t rows, int split) {
        // With a split the two grids stand side by side and the taller one counts: 13 rows split
        // at 6 need max(6, 7) = 7 rows.
        return split > 0 ? std::max<int>(split, static_cast<int>(rows) - split) : static_cast<int>(rows);
    };
    const bool client100 = GetClientType() == mc100GbE;
    const std::size_t low = odu2e_order.size();
    struct Entry {
        TQvFlatButton *button;
        int column, rows;
    };
    const Entry entries[] = {
        {btnLLD, 0, rowsOf(6, 3)},
        {btnOTU4, 0, rowsOf(client100 ? 11 : 13, 6)},
        {btnODU4, 0, 1 + 7},
        {btnOPU4, 0, static_cast<int>(opu4_order.size() + opu4_status_order.size())},
        {btnODU2e, 1, rowsOf(low, static_cast<int>(std::trunc(static_cast<double>(low) * 0.5 + 0.5)))},
        {btnGMPH, 1, static_cast<int>(ListGmpH.size())},
        {btnGMPL, 1, static_cast<int>(ListGmpL.size())},
        {btnGFPT, 1, static_cast<int>(ListGfpt.size())},
        {btnClient, 2, static_cast<int>(client_order_v2.size())},
        {btnTestPattern, 2, 2},
    };
    int y[3] = {kFrmResultSummaryTop, kFrmResultSummaryTop, kFrmResultSummaryTop};
    for (const Entry &e : entries) {
        // isHidden tells whether the button itself was hidden. isVisible would also be false while
        // the sheet around it is not on screen, and the whole layout would then be skipped.
        if (e.button->isHidden())
            continue;
        const TColumn &c = kColumns[e.column];
        e.button->setGeometry(c.Left, y[e.column], c.Width, kFrmResultSummaryButtonHeight);
        // Advances the column past the button, a 2 pixel gap, the rows and the space before the
        // next block. For the first block, with 3 rows, that is 30 + 28 + 2 + 60 + 6 = 126 for the
        // next button. The grids are later moved to 2 pixels below their button, matching the gap
        // counted here.
        y[e.column] +=
            kFrmResultSummaryButtonHeight + 2 + e.rows * kFrmResultSummaryRowHeight + kFrmResultSummaryGap;
    }
    // The common status panel goes below whatever the third column holds. With a 1GbE client and
    // its 6 rows this is at 30 + 28 + 2 + 120 + 6 = 186.
    PanelStatus->move(kColumns[2].Left, y[2]);
}

// Gives a grid its two columns, caption and LED, and sizes it to fit its rows exactly. A row count
// of 0 is allowed and leaves a grid of height 0, as used for the right half of an unsplit block.
void TFrame_ResultSummary::SetupLedGrid(TResultGrid *grid, int rows, int captionWidth)
{
    grid->SetColCount(2);
    grid->SetRowCount(rows);
    grid->SetDefaultRowHeight(kFrmResultSummaryRowHeight);
    SetupGrid(grid, false);
    grid->SetColWidth(0, captionWidth);
    grid->SetColWidth(1, kFrmResultSummaryLedWidth);
    for (int r = 0; r < rows; ++r)
        grid->SetRowHeight(r, kFrmResultSummaryRowHeight);
    grid->resize(captionWidth + kFrmResultSummaryLedWidth, rows * kFrmResultSummaryRowHeight);
}

void TFrame_ResultSummary::AddLedRow(TResultGrid *grid, int row, const QString &caption, TRowKind kind,
                                     std::int32_t item, const TOrItem *pair)
{
    AddRowHeader(caption, grid, 0, row, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    AddLedLabel(grid, 1, row);
    // Makes the row live: UpdateResult paints just the cells recorded here. The item pointer is
    // not owned and must stay valid until FLedRows is cleared.
    FLedRows.push_back({grid, 1, row, kind, item, pair});
}

// Fills one layer's block. Rows before split go to the left grid and the rest to the right one;
// without a right grid, or with a split outside 1..count - 1, everything goes to the left. The
// button must already have its final geometry.
void TFrame_ResultSummary::LayoutLayerGrid(TQvFlatButton *button, TResultGrid *left, TResultGrid *right,
                                           const std::vector<TLayerRow> &rows, int split)
{
    if (button->isHidden())
        return;
    const int count = static_cast<int>(rows.size());
    const bool twoGrids = right != nullptr && split > 0 && split < count;
    // One grid fills the button's width. For two, 65 is two 30 pixel LED columns and the 5 pixel
    // gap: a 400 pixel button gives captions of 335 / 2 = 167. GridODU4 leaves room for the TCM
    // grid: 400 - 250 - 35 = 115, so 145 + 5 + 250 again makes 400.
    int captionWidth = button->width() - kFrmResultSummaryLedWidth;
    if (twoGrids)
        captionWidth = (button->width() - 65) / 2;
    else if (left == GridODU4)
        captionWidth = button->width() - kTcmGridWidth - 35;
    const int leftRows = twoGrids ? split : count;
    SetupLedGrid(left, leftRows, captionWidth);
    left->move(button->x(), button->y() + button->height() + 2);
    if (right != nullptr) {
        // An unused right grid gets 0 rows and is hidden. Toggle checks the row count, so
        // unfolding the block does not bring the empty grid back.
        SetupLedGrid(right, twoGrids ? count - split : 0, captionWidth);
        right->move(left->x() + left->width() + 5, left->y());
        right->setVisible(twoGrids);
    }
    for (int i = 0; i < count; ++i) {
        const TLayerRow &r = rows[static_cast<std::size_t>(i)];
        TResultGrid *grid = i < leftRows ? left : right;
        const int row = i < leftRows ? i : i - leftRows;
        if (r.tp == tpCounter)
            AddLedRow(grid, row, CounterCaption(r.item), rkCounter, r.item, nullptr);
        else
            AddLedRow(grid, row, StatusCaption(r.item), rkStatus, r.item, nullptr);
    }
}

// Fills the TCM matrix, with one column per TCM level and one row per counter. It must follow the
// layout of GridODU4, whose position and width place this grid.
void TFrame_ResultSummary::LayoutTcmGrids()
{
    if (btnODU4->isHidden())
        return;
    TResultGrid *g = GridODU4TCM;
    g->SetColCount(1 + kTcmCount);
    g->SetRowCount(1 + static_cast<int>(std::size(kTcmRows)));
    g->SetDefaultRowHeight(kFrmResultSummaryRowHeight);
    SetupGrid(g, false);
    g->SetColWidth(0, kFrmResultSummaryTcmCaptionWidth);
    for (int n = 1; n <= kTcmCount; ++n) {
        g->SetColWidth(n, kTcmColWidth);
        AddColumnHeader(QString::number(n), g, n, 0, 1, 1, Qt::AlignCenter);
    }
    AddColumnHeader(QString(), g, 0, 0, 1, 1, Qt::AlignCenter);
    for (int r = 0; r < g->RowCount(); ++r)
        g->SetRowHeight(r, kFrmResultSummaryRowHeight);
    for (std::size_t r = 0; r < std::size(kTcmRows); ++r) {
        const int row = static_cast<int>(r) + 1;
        QString caption = CounterCaption(kTcmRows[r]);
        // One row serves six levels, so the digit of the TCM1 caption becomes the letter i. Each
        // "1" in the caption is replaced, not just the level number.
        caption.replace(QLatin1Char('1'), QLatin1Char('i'));
        AddRowHeader(caption, g, 0, row, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
        for (int n = 1; n <= kTcmCount; ++n) {
            AddLedLabel(g, n, row);
            // Relies on the six levels of a counter having consecutive indices: column 3 reads the
            // TCM1 index + 2. Inserting an index between them would show the wrong counter.
            FLedRows.push_back({g, n, row, rkCounter, kTcmRows[r] + n - 1, nullptr});
        }
    }
    g->setGeometry(GridODU4->x() + GridODU4->width() + 5, GridODU4->y(), kTcmGridWidth,
                   g->RowCount() * kFrmResultSummaryRowHeight);
}

// Lays out a block of combined rows. The rows keep raw pointers to the list's items, so the list
// must not be changed afterwards without clearing FLedRows first. The items live on the heap, so
// the pointers do not depend on where the vector stores its elements.
void TFrame_ResultSummary::LayoutListGrid(TQvFlatButton *button, TResultGrid *grid,
                                          const std::vector<std::unique_ptr<TOrItem>> &list)
{
    if (button->isHidden())
        return;
    SetupLedGrid(grid, static_cast<int>(list.size()), button->width() - kFrmResultSummaryLedWidth);
    grid->move(button->x(), button->y() + button->height() + 2);
    for (std::size_t i = 0; i < list.size(); ++i)
        AddLedRow(grid, static_cast<int>(i), list[i]->caption, rkPair, 0, list[i].get());
}

void TFrame_ResultSummary::LayoutClientGrid()
{
    // Reset before the early return, so that without an Ethernet client UpdateResult does not
    // write into a row remembered from an earlier layout.
    OversizeIndex = -1;
    if (btnClient->isHidden())
        return;
    SetupLedGrid(GridClient, static_cast<int>(client_order_v2.size()),
                 btnClient->width() - kFrmResultSummaryLedWidth);
    GridClient->move(btnClient->x(), btnClient->y() + btnClient->height() + 2);
    for (std::size_t i = 0; i < client_order_v2.size(); ++i) {
        const TSummaryItem &s = client_order_v2[i];
        const int row = static_cast<int>(i);
        QString caption = s.tp == tpCounter ? CounterCaption(s.item) : StatusCaption(s.item);
        caption.remove(QStringLiteral("Tx "), Qt::CaseInsensitive);
        caption.remove(QStringLiteral("Rx "), Qt::CaseInsensitive);
        // The kind fixes how the row is read on each tick: counters over the lanes they report,
        // lane statuses over all lane places, other statuses from lane 0.
        const TRowKind kind = s.tp == tpCounter ? rkCounter : IsLaneStatus(s.item) ? rkLaneStatus : rkStatus;
        AddLedRow(GridClient, row, caption, kind, s.item, nullptr);
        // The row is remembered because its caption carries the current threshold, which
        // UpdateResult writes again on each tick.
        if (s.tp == tpCounter && s.item == ciRxOversize)
            OversizeIndex = row;
    }
}

// Refreshes the LEDs from the latest data. It does nothing beyond the base class's part while
// FShown is false or when the data is null or of another type, as the dynamic_cast then gives
// null.
void TFrame_ResultSummary::UpdateResult(TMeasDataProvider *measData, TMeasControl &measCtrl)
{
    try {
        // 1
        TFrame_ResultCommonStatus::UpdateResult(measData, measCtrl);
        auto *data = dynamic_cast<TMeasDataOTN *>(measData);
        if (!FShown || data == nullptr)
            return;
        const bool running = measCtrl.IsStarted(mfCounter);
        // 2
        const int los =
            GetStatusLED(kCommonStatusItems[siCfpLos], data->GetCommonStatusValue(siCfpLos, 0, 0, false));
        ShowStatusValue(GridOthers, 1, 0, los);
        AccumulateErrorStatus(los);
        // 3-6
        for (const TLedRow &r : FLedRows) {
            int led = kLedNoData;
            bool statusRow = false;
            // Besides the LED, each kind settles whether the row is a status, which matters below
            // for folded grids. A combined row takes this from its item.
            switch (r.kind) {
            case rkCounter:
                led = CounterLed(*data, r.item, running);
                break;
            case rkStatus:
                led = StatusLed(*data, r.item, 0);
                statusRow = true;
                break;
            case rkLaneStatus:
                led = LaneStatusLed(*data, r.item);
                statusRow = true;
                break;
            case rkPair:
                led = r.pair->GetLedStatus(*data, measCtrl);
                statusRow = r.pair->tp == tpStatus;
                break;
            }
            // The LED is painted even when the grid is folded, so it is up to date as soon as the
            // grid is opened again.
            ShowStatusValue(r.grid, r.col, r.row, led);
            // A hidden grid's counters stay silent; its statuses do not.
            if (statusRow || !r.grid->isHidden())
                AccumulateErrorStatus(led);
        }
        // 7
        if (OversizeIndex >= 0) {
            // The caption is built from the transmit counter's name without its "Tx ", and
            // replaces the one set in LayoutClientGrid. Doing this on each tick lets a changed
            // threshold appear without a new layout.
            QString name = ItemName(kCounterItems[ciTxOversize].Name);
            name.remove(QStringLiteral("Tx "));
            const std::string threshold =
                TIntParameter::ToDisplayValue(data->Condition.OversizeThreshold, fpDecimal, 0);
            UpdateCell(GridClient, 0, OversizeIndex,
                       QStringLiteral("%1 (>%2)").arg(name, QString::fromStdString(threshold)));
        }
    } catch (...) {
        // A tick shows what it could; the next one tries again.
    }
}

// Folds or unfolds a block. The first grid alone decides the direction and the second follows it,
// so the two cannot drift apart. Folding also affects UpdateResult: the counters of a hidden grid
// no longer add to the accumulated error state.
void TFrame_ResultSummary::Toggle(TResultGrid *grid, TResultGrid *other)
{
    const bool show = grid->isHidden();
    grid->setVisible(show);
    if (other != nullptr && other->RowCount() > 0)
        other->setVisible(show);
}

void TFrame_ResultSummary::btnLLDClick()
{
    Toggle(GridLLD_L, GridLLD_R);
}
void TFrame_ResultSummary::btnOTU4Click()
{
    Toggle(GridOTU4_L, GridOTU4_R);
}
void TFrame_ResultSummary::btnODU4Click()
{
    // The TCM grid folds together with GridODU4; its row count is fixed above 0, so the check in
    // Toggle lets it follow.
    Toggle(GridODU4, GridODU4TCM);
}
void TFrame_ResultSummary::btnOPU4Click()
{
    Toggle(GridOPU4);
}
void TFrame_ResultSummary::btnODU2eClick()
{
    Toggle(GridODU2e, GridODU2eR);
}
void TFrame_ResultSummary::btnGMPHClick()
{
    Toggle(GridGMPH);
}
void TFrame_ResultSummary::btnGMPLClick()
{
    Toggle(GridGMPL);
}
void TFrame_ResultSummary::btnGFPTClick()
{
    Toggle(GridGFPT);
}
void TFrame_ResultSummary::btnClientClick()
{
    Toggle(GridClient);
}
void TFrame_ResultSummary::btnTestPatternClick()
{
    Toggle(GridTestPattern);
}

} // namespace otn
