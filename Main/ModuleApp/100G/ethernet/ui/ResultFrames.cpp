/*
 * Shows the test frame counters of sixteen flows in a table with Other and Total rows, and below
 * it two rate gauges and a bar chart of the maximum latency per flow. Settings and clicks only set
 * flags; UpdateResult reads the flow settings, rebuilds the columns if needed, applies the display
 * type and then writes values, in that order, because each step relies on the grid the previous
 * one left. FVisibleColIDs links the fixed column table to the grid and is used by layout and
 * output alike. The grid's own scroll bars are off, so a separate horizontal bar is kept in step
 * with it in both directions.
 */
#include "ui/ResultFrames.h"

#include "app/EthernetParams.h"
#include "framework/AppBase.h"
#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "ui/CommonGauge.h"
#include "ui/FrmMain.h"
#include "ui/Multiflow.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFont>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QValueAxis>

#include <algorithm>
#include <functional>

namespace ethernet
{

using namespace framework;

// The order matters. LayoutColumns merges neighbours with the same heading under one header, and
// treats a current column directly followed by the accumulated column of the same counter as a
// pair that the display type button can switch. The ID is what the list of hidden columns is
// matched against, and the last number is the column width in pixels.
const std::array<TFrameColumn, kFrameColumnCount> kFrameColumns = {{
    {ciTxTestFrame, cdCurrent, "Tx Test Frame", "Current", "TX_TF_CUR", 77},
    {ciTxTestFrame, cdAccumulated, "Tx Test Frame", "Accumulated", "TX_TF_ACC", 125},
    {ciRxTestFrame, cdCurrent, "Rx Test Frame", "Current", "RX_TF_CUR", 77},
    {ciRxTestFrame, cdAccumulated, "Rx Test Frame", "Accumulated", "RX_TF_ACC", 125},
    {ciTxTestBps, cdCurrent, "Tx Rate (Mbit/s)", "Current", "TX_TBPS_CUR", 77},
    {ciRxTestBps, cdCurrent, "Rx Rate (Mbit/s)", "Current", "RX_TBPS_CUR", 77},
    {ciSequenceErr, cdCurrent, "Sequence Error", "Current", "SERR_CUR", 77},
    {ciSequenceErr, cdAccumulated, "Sequence Error", "Accumulated", "SERR_ACC", 125},
    {ciLatencyCur, cdCurrent, "Latency (us)", "Current", "LAT_CUR", 112},
    {ciLatencyMax, cdAccumulated, "Latency (us)", "Maximum", "LAT_MAX", 112},
    {ciLatencyMin, cdAccumulated, "Latency (us)", "Minimum", "LAT_MIN", 112},
}};

namespace
{

// Columns 0 to 2 are No., Flow ID and Value. The counter at position p of the visible list
// therefore stands in grid column p + 3.
constexpr int kFixedCols = 3;
constexpr int kFirstFlowRow = 2;
// Rows 0 and 1 are headers and rows 2 to 17 the sixteen flows, so Other and Total follow at 18 and
// 19. These numbers must move together with the flow count.
constexpr int kOtherRow = 18;
constexpr int kTotalRow = 19;
constexpr int kResultFramesGridRows = 20;
constexpr int kResultFramesRowHeight = 21;
constexpr const char *kNoValue = "--------";
constexpr int kPaneHeight = 196;
// The grid has no fixed column: scrolling moves every column.
constexpr int kGridFixedCols = 0;
constexpr int kMargin = 4;
constexpr int kPaneGap = 6;
constexpr int kScrollBarHeight = 18;
// The gauge spacers stand under their captions and reach down to the
// pane's bottom edge less kSpacerBottom.
constexpr int kSpacerLeft = 10;
constexpr int kSpacerPitch = 160;
constexpr int kSpacerTop = 24;
constexpr int kSpacerWidth = 137;
constexpr int kSpacerBottom = 4;
constexpr int kChartLeft = 330;
constexpr int kChartWidth = 520;
constexpr int kSetupWidth = 90;
constexpr int kSetupHeight = 35;

QString ResultFramesQ(const char *s)
{
    return QString::fromLatin1(s);
}

// The Other counter of a flow counter; none for the sequence errors.
bool OtherCounter(TCounterIndex k, TCounterIndex &other)
{
    switch (k) {
    case ciTxTestFrame:
        other = ciTxTestFrameOther;
        return true;
    case ciRxTestFrame:
        other = ciRxTestFrameOther;
        return true;
    case ciTxTestBps:
        other = ciTxTestBpsOther;
        return true;
    case ciRxTestBps:
        other = ciRxTestBpsOther;
        return true;
    case ciLatencyCur:
        other = ciLatencyCurOther;
        return true;
    case ciLatencyMax:
        other = ciLatencyMaxOther;
        return true;
    case ciLatencyMin:
        other = ciLatencyMinOther;
        return true;
    // Without an Other counter the output argument is left unset, so callers have to look at the
    // result first.
    default:
        return false;
    }
}

bool HasTotal(TCounterIndex k)
{
    // Frames, rates and sequence errors can be added up over the flows. Latencies can not, so
    // their columns have no total.
    return k == ciTxTestFrame || k == ciRxTestFrame || k == ciTxTestBps || k == ciRxTestBps ||
           k == ciSequenceErr;
}

bool IsRate(TCounterIndex k)
{
    return k == ciTxTestBps || k == ciRxTestBps;
}

TCounterValue InMbps(TCounterIndex k, TCounterValue v)
{
    // Only a fixed-point rate is converted. Other counters and other value types pass through
    // unchanged.
    if (IsRate(k) && v.ValueType == cvFixed)
        v.IntValue = TestFrameRateMbps(v.IntValue);
    return v;
}

QString FlowNumberText(std::int64_t value, int format)
{
    // Format 1 is hexadecimal, 2 is binary, and any other number falls back to decimal.
    return QString::fromStdString(TIntParameter::ToDisplayValue(value,
                                                                format == 1   ? fpHex
                                                                : format == 2 ? fpBin
                                                                              : fpDecimal,
                                                                0));
}

std::string ParamText(TParamMgr &params, std::uint16_t id)
{
    // An unknown parameter reads as an empty text, the same as one without content.
    TParameter *p = params.FindFromID(id);
    return p ? p->GetDisplayValue() : std::string();
}

} // namespace

std::int64_t TestFrameRateMbps(std::int64_t bps)
{
    // A small rate is raised to 1 so that it does not read as no traffic: 400000 bit/s gives 1.
    // From one million on the division cuts off the rest, so 2900000 gives 2, and 0 stays 0.
    if (bps >= 1 && bps <= 999999)
        return 1;
    return bps / 1000000;
}

std::pair<double, double> LatencyAxisRange(const std::vector<double> &values)
{
    // No values, or nothing but zeros, would give an axis of zero width, so the range 0 to 1 is
    // used.
    if (values.empty() || std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; }))
        return {0.0, 1.0};
    const double lo = *std::min_element(values.begin(), values.end());
    const double hi = *std::max_element(values.begin(), values.end());
    // Zero stays within the axis, with a margin of one percent beyond the extremes: the values 5
    // and 10 give 0 to 10.1, and -2 and 10 give -2.02 to 10.1.
    return {lo < 0.0 ? lo * 1.01 : 0.0, hi > 0.0 ? hi * 1.01 : 0.0};
}

// Returns the indexes into kFrameColumns that are not named in the comma separated list. For
// example "TX_TF_ACC,SERR_CUR" removes 1 and 6 and leaves 0, 2, 3, 4, 5, 7, 8, 9 and 10. Names
// must match exactly, spaces included, and unknown names have no effect.
std::vector<int> VisibleFrameColumns(const std::string &hidden)
{
    std::vector<std::string> ids;
    std::string item;
    // The added comma closes the last name, which would otherwise stay in item and be lost.
    for (char c : hidden + ",") {
        if (c == ',') {
            ids.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    std::vector<int> visible;
    for (int n = 0; n < kFrameColumnCount; ++n)
        if (std::find(ids.begin(), ids.end(), kFrameColumns[static_cast<std::size_t>(n)].ID) == ids.end())
            visible.push_back(n);
    return visible;
}

TFrame_ResultFrames::TFrame_ResultFrames(TForm_App &owner, TForm_100GMain *window)
    : TFrame_ResultBase(owner), FWindow(window)
{
    Build();
}

TFrame_ResultFrames::TFrame_ResultFrames(QWidget *parent) : TFrame_ResultBase(parent)
{
    Build();
}

TFrame_ResultFrames::~TFrame_ResultFrames() = default;

// Creates the widgets with provisional positions; the grid comes first because the pane is placed
// below it. Columns, gauges and final sizes follow in OnShow, LayoutColumns and UpdateScrollBar.
void TFrame_ResultFrames::Build()
{
    setObjectName(QStringLiteral("Frame_ResultFrames"));
    GridRx = new TResultGrid(this);
    GridRx->setObjectName(QStringLiteral("GridRx"));
    GridRx->setGeometry(kMargin, 32, 1000, kResultFramesRowHeight * (kResultFramesGridRows + 2) + 2);
    GridRx->SetDefaultRowHeight(kResultFramesRowHeight);
    // The scroll position counts columns, like the left column of SbHorz.
    GridRx->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    GridRx->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridRx->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A vertical line marks the first column of each heading group, as collected by LayoutColumns,
    // and horizontal lines set off the Other and Total rows.
    GridRx->OnDrawCell = [this](QPainter &painter, int col, int row, const QRect &rect) {
        if (FColSeparators.count(col) != 0)
            DrawCellVertSep(painter, rect);
        if (row == kOtherRow || row == kTotalRow)
            DrawCellHorzSep(painter, rect);
    };
    connect(GridRx, &TResultGrid::TopLeftChanged, this, [this] { GridRxTopLeftChanged(); });

    SbHorz = new QScrollBar(Qt::Horizontal, this);
    SbHorz->setObjectName(QStringLiteral("SbHorz"));
    // Hidden explicitly, since OnShow asks isHidden to decide whether the gauges show their value
    // text.
    SbHorz->hide();
    connect(SbHorz, &QScrollBar::valueChanged, this, [this](int v) { SbHorzChange(v); });

    PaneChart = new QWidget(this);
    PaneChart->setObjectName(QStringLiteral("PaneChart"));
    PaneChart->setGeometry(kMargin, GridRx->geometry().bottom() + kPaneGap, 1000, kPaneHeight);
    // The filter reports the pane's own resizes, which PaneChartResize needs in order to place the
    // gauges, chart and button.
    PaneChart->installEventFilter(this);
    const char *captions[2] = {"Tx Rate (Gbit/s)", "Rx Rate (Gbit/s)"};
    const char *spacers[2] = {"SpcTxRate", "SpcRxRate"};
    for (int i = 0; i < 2; ++i) {
        auto *lbl = new QLabel(ResultFramesQ(captions[i]), PaneChart);
        lbl->setGeometry(4 + 160 * i, 0, 150, 20);
        lbl->setAlignment(Qt::AlignCenter);
        FGaugeSpacers[static_cast<std::size_t>(i)] = new QWidget(PaneChart);
        FGaugeSpacers[static_cast<std::size_t>(i)]->setObjectName(ResultFramesQ(spacers[i]));
        FGaugeSpacers[static_cast<std::size_t>(i)]->setGeometry(kSpacerLeft + kSpacerPitch * i, kSpacerTop,
                                                                kSpacerWidth,
                                                                kPaneHeight - kSpacerTop - kSpacerBottom);
    }

    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Flow ID vs Max Latency"));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    SeriesLatency = new QHorizontalBarSeries;
    SetLatency = new QBarSet(QStringLiteral("Max Latency"));
    SetLatency->setColor(Qt::red);
    SetLatency->setBorderColor(Qt::red);
    QStringList flows;
    // One bar per flow is created up front, because ShowChart replaces entries by index. Bar 0
    // carries the label 1.
    for (int i = 0; i < kMultiflowCount; ++i) {
        SetLatency->append(0.0);
        flows << QString::number(i + 1);
    }
    SeriesLatency->append(SetLatency);
    chart->addSeries(SeriesLatency);
    auto *flowAxis = new QBarCategoryAxis;
    flowAxis->append(flows);
    // Sixteen flow numbers share the pane's short height: a small font, and
    // whole numbers rather than elided ones.
    QFont flowFont = flowAxis->labelsFont();
    flowFont.setPixelSize(7);
    flowAxis->setLabelsFont(flowFont);
    flowAxis->setTruncateLabels(false);
    chart->addAxis(flowAxis, Qt::AlignLeft);
    SeriesLatency->attachAxis(flowAxis);
    AxisLatency = new QValueAxis;
    AxisLatency->setRange(0.0, 1.0);
    chart->addAxis(AxisLatency, Qt::AlignBottom);
    SeriesLatency->attachAxis(AxisLatency);
    // The view takes the chart, and the chart has already taken the series and axes, so the member
    // pointers to them must not be deleted separately.
    ChartLatency = new QChartView(chart, PaneChart);
    ChartLatency->setObjectName(QStringLiteral("ChartLatency"));
    ChartLatency->setGeometry(kChartLeft, 0, kChartWidth, kPaneHeight);

    BtnSetup = new framework::ui::TQvPanelButton(PaneChart);
    BtnSetup->setObjectName(QStringLiteral("BtnSetup"));
    BtnSetup->setText(QStringLiteral("Setup"));
    BtnSetup->setGeometry(kChartLeft + kChartWidth + 8, kPaneHeight - kSetupHeight - 5, kSetupWidth,
                          kSetupHeight);
    connect(BtnSetup, &framework::ui::TQvPanelButton::OnClick, this, [this] { BtnSetupClick(); });
}

void TFrame_ResultFrames::GetCounterSelTable(TNameIdTable &table)
{
    table.clear();
    // Offers every column under its full name together with its ID, for example "Tx Test Frame
    // Current" with TX_TF_CUR. VisibleFrameColumns matches the same IDs.
    for (const TFrameColumn &c : kFrameColumns)
        table.push_back({std::string(c.Heading) + " " + c.SubHeading, c.ID});
}

void TFrame_ResultFrames::OnShow()
{
    // Just the three leading columns are made here. The counter columns are added by LayoutColumns
    // at the next UpdateResult, which CounterSettingChanged requests below.
    GridRx->SetColCount(kFixedCols);
    GridRx->SetRowCount(kResultFramesGridRows);
    SetupGrid(GridRx, true);
    GridRx->SetColWidth(0, 40);
    GridRx->SetColWidth(1, 80);
    GridRx->SetColWidth(2, 100);
    GridRx->SetRowHeight(0, 2 * kResultFramesRowHeight);
    GridRx->SetRowHeight(1, 2 * kResultFramesRowHeight);
    // The widths are remembered because LayoutColumns sets a column to zero to hide it and needs
    // the old width to show it again.
    for (int c = 0; c < kFixedCols; ++c)
        FDefaultColWidths[static_cast<std::size_t>(c)] = GridRx->ColWidth(c);
    const int mode = AppInstance != nullptr ? AppInstance->StartupMode : 0;
    for (int i = 0; i < 2; ++i) {
        auto &g = FGauges[static_cast<std::size_t>(i)];
        // OnShow can run again, and a gauge from an earlier call would stay in the pane beside the
        // new one. Deleting a null pointer does nothing.
        delete g;
        g = mode == 4 ? CreateRateGauge(PaneChart, 0, 50, 40) : CreateRateGauge(PaneChart, 0, 110, 100);
        CenterGauge(g, FGaugeSpacers[static_cast<std::size_t>(i)]);
        g->setObjectName(i == 0 ? QStringLiteral("GaugeTxRate") : QStringLiteral("GaugeRxRate"));
        // The value text needs the full pane height, so it is off while the scroll bar takes part
        // of that height.
        g->SetValueTextVisible(SbHorz->isHidden());
        g->show();
    }
    // Marks the flow set type as not yet read, so ReadFlowInfo compares against no earlier
    // setting.
    FPrevSetType = -1;
    CounterSettingChanged();
    FDisplayTypeChanged = true;
}

// Works out the visible columns from the hide parameter but leaves the grid alone; the layout
// follows in the next UpdateResult. Without an owner form the list is empty and all columns are
// visible.
void TFrame_ResultFrames::CounterSettingChanged()
{
    std::string hidden;
    if (OwnerForm() != nullptr)
        hidden = ParamText(OwnerForm()->Channel().Parameters(), ID_COUNTER_HIDE_TF);
    FVisibleColIDs = VisibleFrameColumns(hidden);
    FVisibleColCount = static_cast<int>(FVisibleColIDs.size());
    FVisibleColsChanged = true;
}

void TFrame_ResultFrames::OnInitialize()
{
    if (CounterDisplayButton)
        CounterDisplayButton->SetDisplayType(cdtBoth);
    FDisplayTypeChanged = true;
}

// Turns an index into kFrameColumns into a grid column, or -1 if the column is hidden. With
// TX_TF_ACC hidden, table column 2 is at position 1 and so in grid column 4.
int TFrame_ResultFrames::GridColumnOf(int tableColumn) const
{
    for (std::size_t p = 0; p < FVisibleColIDs.size(); ++p)
        if (FVisibleColIDs[p] == tableColumn)
            return static_cast<int>(p) + kFixedCols;
    return -1;
}

void TFrame_ResultFrames::ReadFlowInfo()
{
    if (OwnerForm() == nullptr)
        return;
    TParamMgr &params = OwnerForm()->Channel().Parameters();
    FFlowInfo.ImportParams(params);
    // The set type decides whether flow IDs and field values exist, and with them which of the
    // leading columns are shown, so a change calls for a new layout.
    if (FFlowInfo.SetType != FPrevSetType) {
        FPrevSetType = FFlowInfo.SetType;
        FVisibleColsChanged = true;
    }
    FValueFormat = static_cast<int>(params.GetIntValue(ID_FLOW_VALUE_FORMAT, 0));
    const std::string format = ParamText(params, ID_FLOW_FIELD_FORMAT);
    const std::string field = ParamText(params, ID_FLOW_FIELD_NAME);
    // Finding the field's name means building a frame, so it is done only when the format or the
    // field has changed.
    if (format != FFieldFrameFormat || field != FFieldID) {
        FFieldFrameFormat = format;
        FFieldID = field;
        FFieldName.clear();
        if (FWindow != nullptr && FWindow->Ethernet().FrameDef() != nullptr) {
            // This frame is temporary: it gets the header list of the flow setting just to look up
            // the field. If the field is not found the name stays empty and the heading is plain
            // "Value".
            TFrameData frame;
            frame.SetFrameFormat(FWindow->Ethernet().FrameDef());
            frame.HeaderList().SetIDs(format);
            if (frame.FindField(field) != nullptr)
                FFieldName = frame.FieldName(field, true, " - ");
        }
    }
}

void TFrame_ResultFrames::LayoutColumns()
{
    // Unused leading columns get zero width instead of being removed, so the counters start at
    // grid column 3 in every case.
    GridRx->SetColWidth(1, FFlowInfo.HasFlowID() ? FDefaultColWidths[1] : 0);
    GridRx->SetColWidth(2, FFlowInfo.HasFieldValue() ? FDefaultColWidths[2] : 0);
    // Headings of the previous layout may span other columns, so spans and merged cells are undone
    // before new headers are placed.
    GridRx->clearSpans();
    GridRx->SetColCount(kFixedCols + FVisibleColCount);
    for (int c = 0; c < GridRx->ColCount(); ++c)
        for (int r = 0; r < kResultFramesGridRows; ++r)
            GridRx->SplitCells(c, r);
    AddColumnHeader(QStringLiteral("No."), GridRx, 0, 0, 1, 2, Qt::AlignCenter);
    AddColumnHeader(QStringLiteral("Flow ID"), GridRx, 1, 0, 1, 2, Qt::AlignCenter);
    AddColumnHeader(QStringLiteral("Value"), GridRx, 2, 0, 1, 2, Qt::AlignCenter);
    // The headers have just been reset to their plain texts. Clearing the remembered headings
    // makes ShowHeadings write the full ones again.
    FFlowHeading.clear();
    FValueHeading.clear();
    for (int i = 0; i < kMultiflowCount; ++i) {
        AddRowHeader(QString::number(i + 1), GridRx, 0, kFirstFlowRow + i, 1, 1,
                     Qt::AlignRight | Qt::AlignVCenter);
        for (int c : {1, 2}) {
            AddValueLabel(GridRx, c, kFirstFlowRow + i, Qt::AlignRight | Qt::AlignVCenter, false);
            UpdateCell(GridRx, c, kFirstFlowRow + i, ResultFramesQ(kNoValue));
        }
    }
    AddRowHeader(QStringLiteral("Other"), GridRx, 0, kOtherRow, 3, 1, Qt::AlignCenter);
    AddRowHeader(QStringLiteral("Total"), GridRx, 0, kTotalRow, 3, 1, Qt::AlignCenter);

    FColSeparators.clear();
    FAlternativeCols.clear();
    int pairStart = -1;
    int pairEnd = -1;
    for (int p = 0; p < FVisibleColCount; ++p) {
        const int c = p + kFixedCols;
        const TFrameColumn &col =
            kFrameColumns[static_cast<std::size_t>(FVisibleColIDs[static_cast<std::size_t>(p)])];
        GridRx->SetColWidth(c, col.Width);
        // The headings are compared as strings, since comparing the bare pointers would compare
        // addresses and not text.
        const bool groupStart =
            p == 0 ||
            std::string(
                kFrameColumns[static_cast<std::size_t>(FVisibleColIDs[static_cast<std::size_t>(p - 1)])]
                    .Heading) != col.Heading;
        if (groupStart) {
            // Counts the visible neighbours with the same heading. All three latency columns give
            // a span of 3; with Maximum hidden, Current and Minimum close up and share a span of
            // 2.
            int span = 1;
            while (p + span < FVisibleColCount &&
                   std::string(kFrameColumns[static_cast<std::size_t>(
                                                 FVisibleColIDs[static_cast<std::size_t>(p + span)])]
                                   .Heading) == col.Heading)
                ++span;
            FColSeparators.insert(c);
            AddColumnHeader(ResultFramesQ(col.Heading), GridRx, c, 0, span, 1, Qt::AlignCenter);
        }
        if (p + 1 < FVisibleColCount) {
            const TFrameColumn &next =
                kFrameColumns[static_cast<std::size_t>(FVisibleColIDs[static_cast<std::size_t>(p + 1)])];
            // A pair needs both columns visible and side by side. If one is hidden, the other is
            // an ordinary column that shows its value under any display type. The latency columns
            // belong to different counters and form no pair.
            if (next.Counter == col.Counter && col.DataType == cdCurrent && next.DataType == cdAccumulated) {
                FAlternativeCols.insert(c);
                FAlternativeCols.insert(c + 1);
                if (pairStart < 0)
                    pairStart = c;
                pairEnd = c + 1;
            }
        }
        AddColumnHeader(ResultFramesQ(col.SubHeading), GridRx, c, 1, 1, 1, Qt::AlignCenter);
        for (int r = kFirstFlowRow; r < kResultFramesGridRows; ++r)
            AddValueLabel(GridRx, c, r, Qt::AlignRight | Qt::AlignVCenter, false);
    }
    // With no pair there is nothing to switch, so the button is hidden but kept for a later
    // layout.
    if (pairEnd < 0) {
        if (CounterDisplayButton)
            CounterDisplayButton->hide();
    } else if (!CounterDisplayButton) {
        // The button covers the sub-headings from the first counter column to the end of the last
        // pair. With all columns visible that pair ends at grid column 10, which gives a width of
        // 10 - 3 + 1 = 8 columns.
        CounterDisplayButton =
            CreateDataTypeButton(GridRx, kFixedCols, 1, pairEnd - kFixedCols + 1, 1,
                                 [this](TCounterDisplayButton &) { FDisplayTypeChanged = true; });
    } else {
        PlaceDataTypeButton(CounterDisplayButton, GridRx, kFixedCols, 1, pairEnd - kFixedCols + 1, 1);
        CounterDisplayButton->show();
    }
    FPrevPairEnd = pairEnd;
    StripeGridRows(GridRx, kFixedCols, kFirstFlowRow);
    UpdateScrollBar(true);
    FVisibleColsChanged = false;
    // The rebuilt cells know nothing of the display type, so it has to be applied again;
    // UpdateResult does this right after the layout.
    FDisplayTypeChanged = true;
}

// Shows or hides the horizontal bar according to the column widths, then fits the pane, the gauges
// and the sheet's minimum height to the result. With reset the view returns to the first column;
// otherwise the position is kept as far as the new range allows.
void TFrame_ResultFrames::UpdateScrollBar(bool reset)
{
    const int view = GridRx->contentsRect().width();
    const int count = GridRx->ColCount();
    int total = 0;
    for (int c = 0; c < count; ++c)
        total += GridRx->ColWidth(c);
    const bool needed = total > view;
    const int paneTop = GridRx->geometry().bottom() + kPaneGap;
    if (needed) {
        // The page is what fits once scrolled to the end, so that the last
        // position brings the last column wholly into view.
        int page = 0;
        // Counts whole columns from the right. With all 14 columns at default widths and a view of
        // 1000 pixels, the last nine take 894 and a tenth would make 1019, so the page is 9 and
        // the last position is 13 - 9 + 1 = 5.
        for (int c = count - 1, w = 0; c >= kGridFixedCols; --c) {
            w += GridRx->ColWidth(c);
            if (w > view)
                break;
            ++page;
        }
        // A last column wider than the view would leave the page at 0, so at least one column is
        // counted.
        page = std::max(1, page);
        const int maximum = count - kGridFixedCols - 1;
        const int position = reset ? 0 : SbHorz->value();
        {
            // Changing range and value step by step would run SbHorzChange with half-set limits.
            // The signals are held back and the call is made once below, when everything is set.
            const QSignalBlocker block(SbHorz);
            SbHorz->setGeometry(GridRx->x(), GridRx->geometry().bottom() + 2, GridRx->width(),
                                kScrollBarHeight);
            SbHorz->setMinimum(0);
            // Qt's range leaves the page out: its maximum is the last position.
            SbHorz->setMaximum(std::max(0, maximum - page + 1));
            SbHorz->setPageStep(page);
            SbHorz->setValue(position);
        }
        SbHorz->show();
        // The pane moves down by the height of the bar and loses the same height, 196 - 18 = 178,
        // so its bottom edge stays where it was.
        PaneChart->setGeometry(PaneChart->x(), paneTop + kScrollBarHeight, GridRx->width(),
                               kPaneHeight - kScrollBarHeight);
        SbHorzChange(SbHorz->value());
    } else {
        SbHorz->hide();
        {
            const QSignalBlocker block(SbHorz);
            SbHorz->setValue(0);
        }
        GridRx->horizontalScrollBar()->setValue(0);
        PaneChart->setGeometry(PaneChart->x(), paneTop, GridRx->width(), kPaneHeight);
    }
    // The sheet asks its page for the height of its gauges and chart: the
    // page scrolls where it is lower.
    setMinimumHeight(PaneChart->geometry().bottom() + 1 + kMargin);
    for (TRateGauge *g : FGauges)
        if (g != nullptr)
            g->SetValueTextVisible(!needed);
    // Called directly because a pane whose size has not changed gets no resize event, while new
    // gauges still have to be placed.
    PaneChartResize();
}

void TFrame_ResultFrames::LayoutDisplayType()
{
    // A hidden button counts as both types. The test asks whether the button itself is hidden
    // within the sheet, so it also works while the sheet is not on screen.
    const TCounterDisplayType d = CounterDisplayButton && CounterDisplayButton->isVisibleTo(this)
                                      ? CounterDisplayButton->DisplayType()
                                      : cdtBoth;
    for (int c : FAlternativeCols) {
        if (FAlternativeCols.count(c - 1) != 0 && FAlternativeCols.count(c - 2) == 0 &&
            kFrameColumns[static_cast<std::size_t>(
                              FVisibleColIDs[static_cast<std::size_t>(c - 1 - kFixedCols)])]
                    .DataType == cdCurrent)
            continue; // the second column of a pair
        // Only the current column of a pair goes on from here, and the calls below start from it.
        // With pairs in grid columns 3 and 4 and in 5 and 6, just 3 and 5 are handled.
        const int p = c - kFixedCols;
        if (kFrameColumns[static_cast<std::size_t>(FVisibleColIDs[static_cast<std::size_t>(p)])].DataType !=
            cdCurrent)
            continue;
        SetCellDisplayType_Header(GridRx, c, 1, d);
        SetCellDisplayType_Range(GridRx, c, kFirstFlowRow, d, true);
    }
    FDisplayTypeChanged = false;
}

void TFrame_ResultFrames::ShowHeadings()
{
    QString suffix = FValueFormat == 1   ? QStringLiteral(" (hex)")
                     : FValueFormat == 2 ? QStringLiteral(" (bin)")
                                         : QString();
    const QString flow = QStringLiteral("Flow ID") + suffix;
    QString value = QStringLiteral("Value");
    if (!FFieldName.empty())
        value += QStringLiteral(" (") + QString::fromStdString(FFieldName) + QLatin1Char(')');
    value += suffix;
    // The headings are written only when their text changes. A field name comes before the number
    // format, as in "Value (name) (hex)".
    if (flow != FFlowHeading) {
        FFlowHeading = flow;
        UpdateCell(GridRx, 1, 0, flow);
    }
    if (value != FValueHeading) {
        FValueHeading = value;
        UpdateCell(GridRx, 2, 0, value);
    }
    for (int i = 0; i < kMultiflowCount; ++i) {
        // Slots beyond the configured flow count show dashes instead of values left in the arrays.
        const bool used = i < FFlowInfo.FlowCount;
        UpdateCell(GridRx, 1, kFirstFlowRow + i,
                   used ? FlowNumberText(FFlowInfo.FlowIDs[static_cast<std::size_t>(i)], FValueFormat)
                        : ResultFramesQ(kNoValue));
        UpdateCell(GridRx, 2, kFirstFlowRow + i,
                   used ? FlowNumberText(FFlowInfo.FieldValues[static_cast<std::size_t>(i)], FValueFormat)
                        : ResultFramesQ(kNoValue));
    }
}

void TFrame_ResultFrames::ShowColumn(TMeasData100G &data, int tableColumn, int c, TCounterDisplayType d,
                                     bool /*counterRunning*/)
{
    const TFrameColumn &col = kFrameColumns[static_cast<std::size_t>(tableColumn)];
    int target = c;
    // In a pair, a column whose type is not selected is skipped. With accumulated alone the value
    // goes into the first column of the pair: the accumulated Tx frames of grid column 4 are
    // written to column 3. Columns outside a pair ignore the display type.
    if (FAlternativeCols.count(c) != 0) {
        if (d == cdtCurrent && col.DataType != cdCurrent)
            return;
        if (d == cdtAccum && col.DataType != cdAccumulated)
            return;
        if (d == cdtAccum)
            target = c - 1;
    }
    const TCounterItemInfo &info = kCounterItems[col.Counter];
    for (int i = 0; i < kMultiflowCount; ++i)
        ShowCounterValue(GridRx, target, kFirstFlowRow + i, info,
                         InMbps(col.Counter, data.GetCounterValue(col.DataType, col.Counter, i, 0, false)));
    TCounterIndex other{};
    const bool hasOther = OtherCounter(col.Counter, other);
    // A counter without an Other part passes an empty value on to its Other cell.
    const TCounterValue otherValue =
        hasOther ? data.GetCounterValue(col.DataType, other, 0, 0, false) : TCounterValue{};
    ShowCounterValue(GridRx, target, kOtherRow, info, InMbps(col.Counter, otherValue));
    TCounterValue total;
    if (HasTotal(col.Counter)) {
        // The total is built from the unconverted values and turned into Mbit/s last. Three flows
        // of 400000 bit/s that sum to 1200000 show 1 each and also 1 in Total, so the displayed
        // rows need not add up.
        total =
            data.AccumulateItemLanes(mdCounter, col.Counter, col.DataType, info.StatType, 0, false).Counter;
        if (hasOther)
            total = CounterAdd(total, otherValue);
    }
    ShowCounterValue(GridRx, target, kTotalRow, info, InMbps(col.Counter, total));
}

void TFrame_ResultFrames::ShowChart(TMeasData100G &data)
{
    // The bars are not kept current while the chart is out of sight; the next update after it
    // appears sets them all.
    if (!ChartLatency->isVisible())
        return;
    std::vector<double> values;
    for (int i = 0; i < kMultiflowCount; ++i) {
        // The chart takes the accumulated maximum whatever columns or display type the table
        // shows. An invalid value becomes an empty bar.
        const TCounterValue v = data.GetCounterValue(cdAccumulated, ciLatencyMax, i, 0, false);
        const double us = IsValidCounter(v)
                              ? static_cast<double>(CounterValueAsFloat(kCounterItems[ciLatencyMax], v))
                              : 0.0;
        values.push_back(us);
        SetLatency->replace(i, us);
    }
    const auto [lo, hi] = LatencyAxisRange(values);
    AxisLatency->setRange(lo, hi);
}

void TFrame_ResultFrames::ShowGauges(TMeasData100G &data)
{
    const bool visible = isVisible();
    const TCounterIndex counters[2] = {ciTxTestBps, ciRxTestBps};
    const TCounterIndex others[2] = {ciTxTestBpsOther, ciRxTestBpsOther};
    for (int i = 0; i < 2; ++i) {
        TRateGauge *g = FGauges[static_cast<std::size_t>(i)];
        if (g == nullptr)
            continue;
        TCounterValue total = data.AccumulateItemLanes(mdCounter, counters[i], cdCurrent,
                                                       kCounterItems[counters[i]].StatType, 0, false)
                                  .Counter;
        // The gauge shows all traffic, flows and Other together. It works on the bit/s value, not
        // on the whole Mbit/s of the table: 9950000000 gives 9.95 Gbit/s.
        total = CounterAdd(total, data.GetCounterValue(cdCurrent, others[i], 0, 0, false));
        const double gbps =
            IsValidCounter(total)
                ? static_cast<double>(CounterValueAsFloat(kCounterItems[counters[i]], total)) / 1000000000.0
                : 0.0;
        ShowGaugeValue(g, visible, gbps);
    }
}

void TFrame_ResultFrames::UpdateResult(TMeasDataProvider *provider, TMeasControl &ctrl)
{
    // An exception ends this update and goes no further. A layout flag is cleared only at the end
    // of its layout, so one that was interrupted runs again at the next update.
    try {
        auto *data = dynamic_cast<TMeasData100G *>(provider);
        if (FWindow != nullptr && data != nullptr) {
            // The sheet's tab is taken away while the condition includes bit errors. The current
            // state is compared first, so the tab is touched only when it changes.
            const bool show = !data->Condition.HasBitError;
            if (FWindow->GetSheetTabVisible(kSheetTestFrames) != show)
                FWindow->SetSheetTabVisible(kSheetTestFrames, show);
        }
        ReadFlowInfo();
        // LayoutColumns sets FDisplayTypeChanged, so it must run before that flag is tested.
        if (FVisibleColsChanged)
            LayoutColumns();
        if (FDisplayTypeChanged)
            LayoutDisplayType();
        ShowCounterElapsed(ctrl);
        ShowHeadings();
        // Without data of the expected kind the layout, elapsed time and headings are still up to
        // date; only the values are left out.
        if (data == nullptr)
            return;
        const bool counterRunning = ctrl.IsStarted(mfCounter);
        const TCounterDisplayType d = CounterDisplayButton && CounterDisplayButton->isVisibleTo(this)
                                          ? CounterDisplayButton->DisplayType()
                                          : cdtBoth;
        for (int p = 0; p < FVisibleColCount; ++p)
            ShowColumn(*data, FVisibleColIDs[static_cast<std::size_t>(p)], p + kFixedCols, d, counterRunning);
        // Goes over the full column table and not just the visible part, so hiding a column does
        // not drop its errors. Current values count only while the counter measurement runs.
        for (const TFrameColumn &col : kFrameColumns) {
            if (col.DataType != cdAccumulated && !counterRunning)
                continue;
            for (int i = 0; i < kMultiflowCount; ++i)
                AccumulateErrorCounter(col.DataType, kCounterItems[col.Counter],
                                       data->GetCounterValue(col.DataType, col.Counter, i, 0, false));
        }
        ShowChart(*data);
        ShowGauges(*data);
    } catch (...) {
    }
}

void TFrame_ResultFrames::BtnSetupClick()
{
    try {
        if (OwnerForm() != nullptr)
            ShowMultiflowDialog(*OwnerForm(), FWindow);
    } catch (...) {
    }
}

void TFrame_ResultFrames::SbHorzChange(int position)
{
    const int maximum = GridRx->ColCount() - kGridFixedCols - 1;
    // Limits the position to the same last value UpdateScrollBar computes: with 14 columns and a
    // page of 9 that is 5.
    position = std::clamp(position, 0, std::max(0, maximum - SbHorz->pageStep() + 1));
    if (SbHorz->value() != position) {
        // Correcting the bar must not bring its signal back into this method.
        const QSignalBlocker block(SbHorz);
        SbHorz->setValue(position);
    }
    // The grid takes in a width change late: its range may not reach the
    // new left column yet.
    QScrollBar *grid = GridRx->horizontalScrollBar();
    if (grid->maximum() < kGridFixedCols + position)
        grid->setMaximum(kGridFixedCols + position);
    grid->setValue(kGridFixedCols + position);
    // The button lies over the sub-headings and has to follow them when the columns move.
    if (CounterDisplayButton)
        CounterDisplayButton->Reposition();
}

// The opposite direction of SbHorzChange: when the grid itself scrolls, the bar takes over its
// left column. The bar's signal is held back so that it does not scroll the grid again.
void TFrame_ResultFrames::GridRxTopLeftChanged()
{
    // Scrolled by items, the grid's scroll value is its left column.
    const int left = GridRx->horizontalScrollBar()->value();
    {
        const QSignalBlocker block(SbHorz);
        SbHorz->setValue(std::max(0, left - kGridFixedCols));
    }
    if (CounterDisplayButton)
        CounterDisplayButton->Reposition();
}

void TFrame_ResultFrames::PaneChartResize()
{
    const int h = PaneChart->height();
    for (std::size_t i = 0; i < FGaugeSpacers.size(); ++i) {
        // The spacers follow the pane: 196 pixels give a height of 168, and 178 with the scroll
        // bar shown give 150. The gauges are then centred on them, and the lower limit of 0 covers
        // a very low pane.
        FGaugeSpacers[i]->setGeometry(kSpacerLeft + kSpacerPitch * static_cast<int>(i), kSpacerTop,
                                      kSpacerWidth, std::max(0, h - kSpacerTop - kSpacerBottom));
        CenterGauge(FGauges[i], FGaugeSpacers[i]);
    }
    ChartLatency->setGeometry(kChartLeft, 0, kChartWidth, h);
    // Right of the chart, inside the pane.
    BtnSetup->move(std::min(std::max(kChartLeft + kChartWidth + 10, PaneChart->width() - kSetupWidth - 10),
                            PaneChart->width() - kSetupWidth - 2),
                   h - kSetupHeight - 5);
}

void TFrame_ResultFrames::resizeEvent(QResizeEvent *event)
{
    TFrame_ResultBase::resizeEvent(event);
    // Only the width follows the sheet; the grid's height is fixed. The scroll position is kept,
    // since a resize does not change the columns.
    GridRx->resize(std::max(0, width() - 2 * kMargin), GridRx->height());
    UpdateScrollBar(false);
}

bool TFrame_ResultFrames::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PaneChart && event->type() == QEvent::Resize)
        PaneChartResize();
    return TFrame_ResultBase::eventFilter(watched, event);
}

double TFrame_ResultFrames::LatencyBar(int flow) const
{
    // The flow is counted from 0, and a number outside the bars gives 0.0.
    return flow >= 0 && flow < SetLatency->count() ? SetLatency->at(flow) : 0.0;
}

std::pair<double, double> TFrame_ResultFrames::LatencyAxis() const
{
    return {AxisLatency->min(), AxisLatency->max()};
}

} // namespace ethernet
