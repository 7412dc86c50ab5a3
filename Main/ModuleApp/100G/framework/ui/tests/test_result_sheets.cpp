// Result sheets on the offscreen platform: a counter sheet over a scripted
// measurement data provider (values, LEDs, tab LED, display types, what an
// idle update writes), the grid's look in pixels, the display-type button
// over a scrolled grid, copying, the channel window's tick over its sheets,
// and the result pop-up window.
#include "AmIf.h"
#include "ChannelWindow.h"
#include "QtTestSupport.h"
#include "framework/AppBase.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ResultBase.h"
#include "framework/ui/ResultPopup.h"

#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// Accepts each write and drops it, so settings changed by a sheet or a window stay inside the test
// process.
extern "C" int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t, const QVDATAITEM *)
{
    return 0;
}

// Returns at once instead of waiting for an answer, which would hang an unattended run.
extern "C" int32_t AmIfMessageBox(HWND, const char *, const char *, uint32_t)
{
    return 1;
}

namespace
{

using namespace framework;

// An overflowed count is still a valid one and carries both flags. The tests pass n = 0 with
// overflow to show that the flag alone is treated as an error.
TCounterValue Count(std::int64_t n, bool overflow = false)
{
    TCounterValue v;
    v.Flags = overflow ? TCounterValueFlags{cvValid, cvOverflow} : TCounterValueFlags{cvValid};
    v.IntValue = n;
    return v;
}

// A default value has no cvValid flag, which the sheet shows as dashes and the tab LED ignores.
TCounterValue NoCount()
{
    return TCounterValue{};
}

// With valid false the kind is still stored, so a test can build an active status that must be
// passed over because its flag is missing.
TStatusValue Status(TStatusValueKind kind, bool valid = true)
{
    TStatusValue v;
    if (valid)
        v.Flags = TCounterValueFlags{cvValid};
    v.Value = kind;
    return v;
}

// A provider whose counters and statuses the test sets per item and lane;
// everything else is not valid.
class ScriptedData : public TMeasDataProvider
{
  public:
    // Counters are looked up by item, current or accumulated, and lane; statuses by item and lane
    // alone, so the counter type does not matter for them. An entry that was not scripted comes
    // back as a default value without the valid flag.
    TMeasItemValue QueryItemData(TMeasDataType dataType, std::int32_t itemId, TCounterDataType counterType,
                                 std::int32_t laneNo, int, bool) override
    {
        TMeasItemValue v;
        v.DataType = dataType;
        if (dataType == mdCounter) {
            // find() rather than operator[], which would insert an entry for each lane that is
            // merely asked about.
            auto it = counters.find({itemId, counterType, laneNo});
            if (it != counters.end())
                v.Counter = it->second;
        } else if (dataType == mdStatus) {
            auto it = statuses.find({itemId, laneNo});
            if (it != statuses.end())
                v.Status = it->second;
        }
        return v;
    }

    void SetCounter(std::int32_t id, std::int32_t lane, TCounterValue current, TCounterValue accum)
    {
        counters[{id, cdCurrent, lane}] = current;
        counters[{id, cdAccumulated, lane}] = accum;
    }

    std::map<std::tuple<std::int32_t, TCounterDataType, std::int32_t>, TCounterValue> counters;
    std::map<std::pair<std::int32_t, std::int32_t>, TStatusValue> statuses;
};

TCounterItemInfo CounterInfo(std::string_view name, TCounterInfoFlags flags)
{
    TCounterItemInfo info;
    info.Name = name;
    info.Flags = flags;
    // Far above the counts used in these tests, of which the largest is 888888, so none of them
    // comes near the limit.
    info.MaxValue = 1e15L;
    return info;
}

TStatusItemInfo StatusInfo(std::string_view name, TStatusLogic logic)
{
    TStatusItemInfo info;
    info.Name = name;
    info.Logic = logic;
    return info;
}

// Four counter rows (an error counter, a plain counter, a transmit error
// counter, a second error counter), each with a status LED.
const TCounterItemInfo kCounters[] = {
    CounterInfo("Error", TCounterInfoFlags{ciError}),
    CounterInfo("Frame", TCounterInfoFlags{}),
    CounterInfo("Tx Error", TCounterInfoFlags{ciTxError}),
    CounterInfo("Lost", TCounterInfoFlags{ciError}),
};
// Entry i is the LED of counter row i. Sync has positive logic, so its alarm is the inactive
// state; for the other three the active state is the alarm.
const TStatusItemInfo kStatuses[] = {
    StatusInfo("Link", slNegative),
    StatusInfo("Sync", slPositive),
    StatusInfo("Lock", slNegative),
    StatusInfo("Align", slNegative),
};
// Has to agree with the length of both tables above, since the loops index them up to this bound.
constexpr int kRows = 4;
constexpr int kRowHeight = 28;

// A sheet in the way the applications build theirs: an item column, a
// current/accumulated pair with its display button and an LED column.
class CounterSheet : public TFrame_ResultBase
{
  public:
    using TFrame_ResultBase::TFrame_ResultBase;

    // Has to run before UpdateResult, OnInitialize or ApplyDisplayType, which use grid and button
    // without checking them. The fixture calls it itself, while in the channel window
    // AddResultSheet does.
    void OnShow() override
    {
        ++shown;
        // The sheet is the grid's parent and deletes it, so the plain pointer is just a reference
        // for the tests.
        grid = new TResultGrid(this);
        grid->SetColCount(4);
        grid->SetRowCount(kRows + 1);
        grid->SetDefaultRowHeight(kRowHeight);
        for (int r = 0; r < grid->RowCount(); ++r)
            grid->SetRowHeight(r, kRowHeight);
        const int widths[] = {160, 150, 150, 60};
        for (int c = 0; c < 4; ++c)
            grid->SetColWidth(c, widths[c]);
        grid->setGeometry(10, 40, 520, kRowHeight * (kRows + 1));
        AddTableHeading(QString(), grid, 0, 0, 1, Qt::AlignCenter);
        AddColumnHeader(QStringLiteral("Item"), grid, 0, 0, 1, 1, Qt::AlignCenter);
        // The captions of columns 1 and 2 stay empty here because SetCellDisplayType_Header writes
        // them below, "Current" and "Accumulated" for cdtBoth.
        AddColumnHeader(QString(), grid, 1, 0, 1, 1, Qt::AlignCenter);
        AddColumnHeader(QString(), grid, 2, 0, 1, 1, Qt::AlignCenter);
        AddColumnHeader(QStringLiteral("Status"), grid, 3, 0, 1, 1, Qt::AlignCenter);
        SetCellDisplayType_Header(grid, 1, 0, cdtBoth);
        for (int i = 0; i < kRows; ++i) {
            // The name is converted from pointer and length, so it does not have to end in a zero
            // character.
            AddRowHeader(
                QString::fromLatin1(kCounters[i].Name.data(), static_cast<int>(kCounters[i].Name.size())),
                grid, 0, i + 1, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
            AddValueLabel(grid, 1, i + 1, Qt::AlignRight | Qt::AlignVCenter, true);
            AddValueLabel(grid, 2, i + 1, Qt::AlignRight | Qt::AlignVCenter, true);
            AddLedLabel(grid, 3, i + 1);
        }
        // Starting at row 1 keeps the header out of the alternation: rows 1 and 3 stay plain, rows
        // 2 and 4 get the stripe.
        StripeGridRows(grid, 1, 1);
        // The button covers the header cells of columns 1 and 2. Its type has already advanced
        // when the callback runs, so clicks records the new type and ApplyDisplayType can read it
        // from the button.
        button = CreateDataTypeButton(grid, 1, 0, 2, 1, [this](TCounterDisplayButton &b) {
            clicks.push_back(b.DisplayType());
            ApplyDisplayType();
        });
    }

    // Fills one row per counter and feeds the same values into the tab LED. The LED is fed
    // whatever the display type is, so an error in the half that is not displayed still lights the
    // tab.
    void UpdateResult(TMeasDataProvider *data, TMeasControl &ctrl) override
    {
        // Comes before the null check, so the elapsed time goes on being shown when there is no
        // measurement data.
        ShowCounterElapsed(ctrl);
        if (data == nullptr)
            return;
        const bool running = ctrl.IsStarted(mfCounter);
        for (int i = 0; i < kRows; ++i) {
            const TCounterValue cur = data->QueryItemData(mdCounter, i, cdCurrent, 0, 0, false).Counter;
            const TCounterValue acc = data->QueryItemData(mdCounter, i, cdAccumulated, 0, 0, false).Counter;
            // With a single type the two columns are merged into one cell whose base is column 1,
            // so the chosen value goes there and column 2 is left alone.
            switch (button->DisplayType()) {
            case cdtBoth:
                ShowCounterValue(grid, 1, i + 1, kCounters[i], cur);
                ShowCounterValue(grid, 2, i + 1, kCounters[i], acc);
                break;
            case cdtCurrent:
                ShowCounterValue(grid, 1, i + 1, kCounters[i], cur);
                break;
            case cdtAccum:
                ShowCounterValue(grid, 1, i + 1, kCounters[i], acc);
                break;
            }
            // A current count is an error of this moment only while the counter runs. After a stop
            // the last value remains, and the tab should then show history from the accumulated
            // count instead of an alarm.
            if (running)
                AccumulateErrorCounter(cdCurrent, kCounters[i], cur);
            AccumulateErrorCounter(cdAccumulated, kCounters[i], acc);
            const TStatusValue st = data->QueryItemData(mdStatus, i, cdCurrent, 0, 0, false).Status;
            ShowStatusValue(grid, 3, i + 1, kStatuses[i], st);
            AccumulateErrorStatus(kStatuses[i], st);
        }
    }

    // The button is set first because ApplyDisplayType takes the type from it.
    void OnInitialize() override
    {
        button->SetDisplayType(cdtBoth);
        ApplyDisplayType();
    }

    // Brings the header pair and the value rows to the button's type. Both calls are needed, as
    // the header has captions to change and the rows have values to move.
    void ApplyDisplayType()
    {
        SetCellDisplayType_Header(grid, 1, 0, button->DisplayType());
        SetCellDisplayType_Range(grid, 1, 1, button->DisplayType(), true);
    }

    // The grid and the button are null until OnShow has run.
    TResultGrid *grid = nullptr;
    TCounterDisplayButton *button = nullptr;
    std::vector<TCounterDisplayType> clicks;
    int shown = 0;
};

class NoLedSheet : public TFrame_ResultBase
{
  public:
    using TFrame_ResultBase::TFrame_ResultBase;
    bool HasTabLed() const override { return false; }
};

// All clean, every LED green.
void ScriptCleanData(ScriptedData &data)
{
    // The normal state depends on the logic: positive logic needs svActive, negative logic
    // svInactive. Tests start from this and then spoil single entries.
    for (int i = 0; i < kRows; ++i) {
        data.SetCounter(i, 0, Count(0), Count(0));
        data.statuses[{i, 0}] = Status(kStatuses[i].Logic == slPositive ? svActive : svInactive);
    }
}

QImage Grab(QWidget *w)
{
    // One fixed pixel format without transparency lets the colours be compared exactly.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The colour at the centre of a cell, in the sheet's image.
QColor CellCentre(const QImage &img, QWidget *sheet, TResultGrid *grid, int col, int row)
{
    // The cell's rectangle is relative to the grid's client area, while the image shows the whole
    // sheet, so the point has to be mapped first.
    const QPoint p = grid->ClientArea()->mapTo(sheet, grid->CellRect(col, row).center());
    return img.pixelColor(p);
}

int CountPixels(const QImage &img, const QRect &rect, const std::function<bool(const QColor &)> &match)
{
    int n = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (match(img.pixelColor(x, y)))
                ++n;
    return n;
}

// The LED colours are stored with red in the lowest byte, the reverse of the usual Qt order:
// 0x0000FF becomes QColor(255, 0, 0).
QColor Rgb(std::uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

class ResultSheetTest : public ::testing::Test
{
  protected:
    // Widgets cannot be made before a QApplication exists, so this runs once ahead of the first
    // SetUp.
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }

    void SetUp() override
    {
        sheet = std::make_unique<CounterSheet>();
        sheet->OnShow();
        sheet->show();
        // Lets the pending show and layout events take effect before a test measures positions or
        // grabs pixels.
        QApplication::processEvents();
    }

    // One update as the channel window does it. The LED has to be cleared first because
    // accumulating can raise it but not lower it, so an old error would stay lit.
    void Update()
    {
        sheet->ClearTabLed();
        sheet->UpdateResult(&data, ctrl);
    }

    std::unique_ptr<CounterSheet> sheet;
    ScriptedData data;
    TMeasControl ctrl{[](std::uint32_t, std::uint32_t &) { return true; }};
};

// --- Values, LEDs and the tab LED -----------------------------------------------------------------

TEST_F(ResultSheetTest, StatusLedFollowsValidityAlarmAndHistory)
{
    struct Case {
        TStatusLogic logic;
        TStatusValue value;
        int led;
    };
    // Validity is decided before the logic: a missing flag and the kind svInvalid both give no
    // data. History comes out the same for both logics, and only active and inactive swap their
    // meaning.
    const Case cases[] = {
        {slPositive, Status(svActive, false), kLedNoData}, // flag missing
        {slPositive, Status(svInvalid), kLedNoData},
        {slPositive, Status(svInactive), kLedError}, // the abnormal state of positive logic
        {slNegative, Status(svActive), kLedError},
        {slPositive, Status(svHistory), kLedHistory},
        {slNegative, Status(svHistory), kLedHistory},
        {slPositive, Status(svActive), kLedNormal},
        {slNegative, Status(svInactive), kLedNormal},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFrame_ResultBase::GetStatusLED(StatusInfo("s", c.logic), c.value), c.led)
            << "logic " << c.logic << " state " << c.value.Value;
}

TEST_F(ResultSheetTest, TabLedErrorsWinAndHistoryOnlyLiftsGreen)
{
    const TCounterItemInfo error = kCounters[0];
    const TCounterItemInfo plain = kCounters[1];
    const TCounterItemInfo tx = kCounters[2];
    const TStatusItemInfo link = kStatuses[0]; // negative logic
    using Step = std::function<void(TFrame_ResultBase &)>;
    const Step accumError = [&](TFrame_ResultBase &s) {
        s.AccumulateErrorCounter(cdAccumulated, error, Count(3));
    };
    const Step currentError = [&](TFrame_ResultBase &s) {
        s.AccumulateErrorCounter(cdCurrent, error, Count(1));
    };
    const Step history = [&](TFrame_ResultBase &s) { s.AccumulateErrorStatus(link, Status(svHistory)); };
    const Step alarm = [&](TFrame_ResultBase &s) { s.AccumulateErrorStatus(link, Status(svActive)); };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        int led;
    };
    // Error ranks above history and history above normal, whatever the order of the reports: red
    // followed by history stays red, and history followed by an alarm turns red. Invalid counts,
    // plain counters and transmit errors leave the LED as it was.
    const Case cases[] = {
        {"nothing reported", {}, kLedNormal},
        {"accumulated error", {accumError}, kLedHistory},
        {"current error", {currentError}, kLedError},
        {"red, then history", {currentError, history, accumError}, kLedError},
        {"history, then alarm", {history, alarm}, kLedError},
        {"status history", {history}, kLedHistory},
        {"overflowed accumulated count",
         {[&](auto &s) { s.AccumulateErrorCounter(cdAccumulated, error, Count(0, true)); }},
         kLedHistory},
        {"count of a plain counter",
         {[&](auto &s) { s.AccumulateErrorCounter(cdCurrent, plain, Count(9)); }},
         kLedNormal},
        {"invalid error count",
         {[&](auto &s) { s.AccumulateErrorCounter(cdCurrent, error, NoCount()); }},
         kLedNormal},
        {"transmit errors do not light the tab",
         {[&](auto &s) { s.AccumulateErrorCounter(cdCurrent, tx, Count(4)); }},
         kLedNormal},
        {"LED indexes",
         {[](auto &s) { s.AccumulateErrorStatus(kLedHistory); },
          [](auto &s) { s.AccumulateErrorStatus(kLedNormal); }},
         kLedHistory},
    };
    for (const Case &c : cases) {
        // All cases share one sheet, so the previous case's LED has to go before the steps are
        // applied.
        sheet->ClearTabLed();
        for (const Step &step : c.steps)
            step(*sheet);
        EXPECT_EQ(sheet->TabLed(), c.led) << c.name;
    }
    NoLedSheet none;
    none.ClearTabLed();
    // A sheet whose HasTabLed() is false answers -1, which the channel window takes as no image
    // for the tab.
    EXPECT_EQ(none.TabLed(), -1);
}

TEST_F(ResultSheetTest, LaneCounterStatusLooksAtCurrentValuesOnlyWhileRunning)
{
    const TCounterItemInfo &error = kCounters[0];
    struct Lane {
        TCounterValue current, accum;
    };
    struct Case {
        const char *name;
        std::vector<Lane> lanes;
        bool running;
        int led;
    };
    // The worst valid lane decides. Accumulated errors give history, and current ones give an
    // error if the counter runs. No data needs every lane to be without a valid value; valid
    // current values alone are enough for normal while running, as the last case shows.
    const Case cases[] = {
        {"stopped, an accumulated error",
         {{Count(0), Count(0)}, {Count(0), Count(5)}, {Count(0), Count(0)}},
         false,
         kLedHistory},
        {"stopped, all clean",
         {{Count(0), Count(0)}, {Count(0), Count(0)}, {Count(0), Count(0)}},
         false,
         kLedNormal},
        {"stopped, no valid lane",
         {{NoCount(), NoCount()}, {NoCount(), NoCount()}, {NoCount(), NoCount()}},
         false,
         kLedNoData},
        {"stopped, current errors not looked at",
         {{Count(7), Count(0)}, {Count(7), Count(0)}},
         false,
         kLedNormal},
        {"stopped, overflowed", {{Count(0), Count(0)}, {Count(0), Count(0, true)}}, false, kLedHistory},
        {"running, a current error on a later lane",
         {{Count(0), Count(2)}, {Count(0), Count(0)}, {Count(1), Count(1)}},
         true,
         kLedError},
        {"running, only accumulated",
         {{Count(0), Count(0)}, {Count(0), Count(2)}, {Count(0), Count(0)}},
         true,
         kLedHistory},
        {"running, only current values valid",
         {{Count(0), NoCount()}, {Count(0), NoCount()}},
         true,
         kLedNormal},
    };
    for (const Case &c : cases) {
        // A provider per case holds just that case's lanes, so nothing scripted for a longer list
        // remains.
        ScriptedData lanes;
        for (std::size_t i = 0; i < c.lanes.size(); ++i)
            lanes.SetCounter(0, static_cast<std::int32_t>(i), c.lanes[i].current, c.lanes[i].accum);
        // The lane count is passed in because the provider cannot tell how many lanes it has.
        // Whether the counter runs is passed in as well, so no TMeasControl is needed.
        EXPECT_EQ(TFrame_ResultBase::AccumulateLaneStatus(lanes, 0, error, static_cast<int>(c.lanes.size()),
                                                          c.running),
                  c.led)
            << c.name;
    }
}

TEST_F(ResultSheetTest, LaneStatusIsRedForAnAlarmOnAnyLane)
{
    const TStatusItemInfo &link = kStatuses[0]; // negative logic: active is the alarm
    struct Case {
        const char *name;
        std::vector<TStatusValue> lanes;
        int led;
    };
    // A lane without valid data is passed over, so a normal lane beside it still gives normal.
    // Only when all lanes are invalid, by kind or by flag, is the result no data.
    const Case cases[] = {
        {"all normal", {Status(svInactive), Status(svInactive)}, kLedNormal},
        {"one in history", {Status(svInactive), Status(svHistory), Status(svInactive)}, kLedHistory},
        // History on an earlier lane does not hide an alarm on a later one.
        {"history, then an alarm", {Status(svHistory), Status(svActive)}, kLedError},
        {"none valid", {Status(svInvalid), Status(svActive, false)}, kLedNoData},
        {"an invalid lane beside a normal one", {Status(svInvalid), Status(svInactive)}, kLedNormal},
    };
    for (const Case &c : cases) {
        ScriptedData lanes;
        // Item 3 is just the key under which the lanes are stored. The logic comes from the info
        // passed along, here that of "Link".
        for (std::size_t i = 0; i < c.lanes.size(); ++i)
            lanes.statuses[{3, static_cast<std::int32_t>(i)}] = c.lanes[i];
        EXPECT_EQ(TFrame_ResultBase::AccumulateLaneStatus(lanes, 3, link, static_cast<int>(c.lanes.size())),
                  c.led)
            << c.name;
    }
}

TEST_F(ResultSheetTest, UpdateShowsCountsInRedAndAnIdenticalUpdateWritesNothing)
{
    ScriptCleanData(data);
    data.SetCounter(0, 0, Count(0), Count(12));   // accumulated errors
    data.SetCounter(1, 0, Count(5), Count(1500)); // a plain counter stays black
    data.SetCounter(2, 0, Count(3), Count(3));    // transmit errors: red
    data.SetCounter(3, 0, NoCount(), NoCount());  // not valid
    data.statuses[{1, 0}] = Status(svInactive);   // positive logic: alarm
    data.statuses[{2, 0}] = Status(svHistory);
    data.statuses[{3, 0}] = Status(svInvalid);
    int writes = 0;
    // Every change to a cell's text, colour or image reaches the model as dataChanged, so the
    // counter shows how much an update really wrote.
    QObject::connect(sheet->grid->model(), &QAbstractItemModel::dataChanged, [&writes] { ++writes; });

    Update();
    EXPECT_GT(writes, 0);
    // Item 1 stands in grid row 2 because row 0 is the header. Its alarm outranks the accumulated
    // errors and the history on the other rows.
    EXPECT_EQ(sheet->TabLed(), kLedError); // the alarm on row 2
    TResultGrid *g = sheet->grid;
    struct Expect {
        int col, row;
        const char *text;
        QColor color;
    };
    // Column 1 is current and column 2 accumulated. Colour depends on the counter's kind as well
    // as its value: 1500 plain frames stay black, while 3 transmit errors are red although they do
    // not light the tab.
    const Expect cells[] = {
        {1, 1, "0", ResultColor::ValueText},
        {2, 1, "12", ResultColor::Error},
        {1, 2, "5", ResultColor::ValueText},
        {2, 2, "1500", ResultColor::ValueText},
        {1, 3, "3", ResultColor::Error},
        {2, 3, "3", ResultColor::Error},
        {1, 4, "--------", ResultColor::ValueText},
        {2, 4, "--------", ResultColor::ValueText},
    };
    for (const Expect &e : cells) {
        EXPECT_EQ(g->Cells(e.col, e.row).toStdString(), e.text) << e.col << "," << e.row;
        EXPECT_EQ(g->CellTextColor(e.col, e.row), e.color) << e.col << "," << e.row;
    }
    // LED markers: the index + 1 blanks.
    const int leds[] = {kLedNormal, kLedError, kLedHistory, kLedNoData};
    // The marker text and the image must name the same LED, since the grid keeps the index in the
    // cell as blanks.
    for (int i = 0; i < kRows; ++i) {
        EXPECT_EQ(g->CellImage(3, i + 1), leds[i]);
        EXPECT_EQ(g->Cells(3, i + 1), QString(leds[i] + 1, QLatin1Char(' ')));
    }

    writes = 0;
    Update();
    // This holds only if text, colour and LED are each compared with what the cell already has
    // before being set. A tick repeats often, and needless writes would repaint the whole grid.
    EXPECT_EQ(writes, 0);

    // One count that turns into an error: its text and its colour, nothing else.
    data.SetCounter(0, 0, Count(4), Count(12));
    Update();
    // One signal for the text changing from "0" to "4" and one for the colour. The status cell and
    // the accumulated cell are unchanged and must stay silent.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(g->CellTextColor(1, 1), ResultColor::Error);
}

TEST_F(ResultSheetTest, CounterElapsedTimeShowsTheCounterMeasurement)
{
    EXPECT_EQ(sheet->LblCounterElapsed->text(), QStringLiteral("Counter Elapsed Time"));
    EXPECT_EQ(sheet->TextCounterElapsed->text(), QStringLiteral("00:00:00"));
    // 3723 seconds are 1 * 3600 + 2 * 60 + 3, shown as 01:02:03.
    ctrl.SetElapsedTime(mfCounter, 3723);
    Update();
    EXPECT_EQ(sheet->TextCounterElapsed->text(), QStringLiteral("01:02:03"));
}

// --- Cells ---------------------------------------------------------------------------------------------

TEST_F(ResultSheetTest, TextIsFittedAtTwelveElevenOrTenPointsElseNine)
{
    TResultGrid grid;
    SetupResultGrid(&grid, QColor(Qt::white));
    grid.SetColCount(3);
    grid.SetRowCount(1);
    const QString text = QStringLiteral("1,234,567,890");
    // Measures with a copy of the grid's font, so the grid itself keeps its size.
    auto widthAt = [&grid, &text](int points) {
        QFont f = grid.font();
        f.setPointSize(points);
        return QFontMetrics(f).horizontalAdvance(text);
    };
    // Edge and border are taken off on both sides, so a text fits when the column is at least its
    // width plus this margin.
    const int margin = 2 * kCxEdge + 2 * kCxBorder;
    struct Case {
        int width;
        int points;
    };
    // Each limit is tried exactly and, for 12 and 10 points, one pixel below it, where the next
    // smaller size has to be chosen. The 10 pixel column cannot hold the text even at 9 points,
    // yet 9 is used and the text is kept whole.
    const Case cases[] = {
        {widthAt(12) + margin, 12}, {widthAt(12) + margin - 1, 11}, {widthAt(11) + margin, 11},
        {widthAt(10) + margin, 10}, {widthAt(10) + margin - 1, 9},  {10, 9}, // never below 9
    };
    for (const Case &c : cases) {
        // The font is chosen while the cell is updated, so the column's width must be set first.
        grid.SetColWidth(0, c.width);
        UpdateGridCell(&grid, 0, 0, text);
        EXPECT_EQ(grid.CellFont(0, 0).pointSize(), c.points) << "width " << c.width;
        EXPECT_EQ(grid.Cells(0, 0), text);
    }
    // A merged cell measures over all its columns.
    grid.SetColWidth(1, (widthAt(12) + margin) / 2);
    // The extra pixel makes up for the integer division above: a needed width of 101 is split into
    // 50 and 51.
    grid.SetColWidth(2, (widthAt(12) + margin) / 2 + 1);
    grid.MergeCells(1, 0, 2, 1);
    UpdateGridCell(&grid, 1, 0, text);
    EXPECT_EQ(grid.CellFont(1, 0).pointSize(), 12);
    grid.SplitCells(1, 0);
    // Splitting leaves column 1 with about half the needed width. Updating with the same text must
    // fit it again and not skip the work because the text has not changed.
    UpdateGridCell(&grid, 1, 0, text);
    EXPECT_EQ(grid.CellFont(1, 0).pointSize(), 9);
}

TEST_F(ResultSheetTest, ColumnWidthGrowsToItsWidestTextAndNeverShrinks)
{
    TResultGrid *g = sheet->grid;
    const QFontMetrics fm(g->font());
    const int margin = 2 * kCxEdge + 2 * kCxBorder;
    const QString wide = QStringLiteral("Frame Check Sequence Errors");
    UpdateGridCell(g, 0, 2, wide);
    // The sample is narrower than the text in row 2, so the cell's content decides the width.
    sheet->AdjustColumnWidth(g, 0, QStringLiteral("x"));
    EXPECT_EQ(g->ColWidth(0), fm.horizontalAdvance(wide) + margin);
    const QString sample = wide + wide;
    sheet->AdjustColumnWidth(g, 0, sample);
    EXPECT_EQ(g->ColWidth(0), fm.horizontalAdvance(sample) + margin);
    UpdateGridCell(g, 0, 2, QStringLiteral("x"));
    // The wide text is gone and the sample is empty, but the earlier width has to stay, so that
    // columns do not jump as values come and go.
    sheet->AdjustColumnWidth(g, 0, QString());
    EXPECT_EQ(g->ColWidth(0), fm.horizontalAdvance(sample) + margin);
}

TEST_F(ResultSheetTest, StripesSkipSeparatorRowsWithoutChangingTheTurn)
{
    TResultGrid grid;
    SetupResultGrid(&grid, QColor(Qt::white));
    grid.SetDefaultRowHeight(24);
    grid.SetColCount(3);
    grid.SetRowCount(6);
    for (int r = 0; r < 6; ++r) {
        grid.SetRowHeight(r, r == 2 ? 4 : 24); // row 2 separates
        AddGridHeader(QStringLiteral("h"), &grid, 0, r, 1, 1, Qt::AlignLeft, false);
        for (int c = 1; c < 3; ++c)
            AddGridValue(&grid, c, r, Qt::AlignRight, false);
    }
    StripeGridRows(&grid, 0, 0);
    // The separator in row 2 gets no stripe and does not use up a turn: row 1 is striped, row 3 is
    // plain, and row 4 is striped again. Column 0 keeps the header colour throughout.
    const bool striped[] = {false, true, false, false, true, false};
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(grid.CellColor(0, r), ResultColor::Header) << "row " << r;
        for (int c = 1; c < 3; ++c)
            EXPECT_EQ(grid.CellColor(c, r), striped[r] ? ResultColor::Stripe : ResultColor::Value)
                << "row " << r;
    }
}

TEST_F(ResultSheetTest, DisplayTypeMergesTheCounterPairAndMovesItsText)
{
    TResultGrid *g = sheet->grid;
    UpdateGridCell(g, 1, 2, QStringLiteral("77"));
    sheet->SetCellDisplayType(g, 1, 2, cdtCurrent, false);
    EXPECT_EQ(g->CellSpan(1, 2), QSize(2, 1));
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("77")); // kept, refitted
    sheet->SetCellDisplayType(g, 1, 2, cdtBoth, false);
    EXPECT_EQ(g->CellSpan(1, 2), QSize(1, 1));
    EXPECT_EQ(g->Cells(1, 2), QString()); // the current value moved right
    EXPECT_EQ(g->Cells(2, 2), QStringLiteral("77"));
    // Merging keeps the text of the base cell, which is empty since the split. The 77 in column 2
    // is not pulled back, so the merged cell stays blank until the next update.
    sheet->SetCellDisplayType(g, 1, 2, cdtAccum, false);
    EXPECT_EQ(g->Cells(1, 2), QString());
    // The header pair follows.
    sheet->SetCellDisplayType_Header(g, 1, 0, cdtAccum);
    EXPECT_EQ(g->CellSpan(1, 0), QSize(2, 1));
    EXPECT_EQ(g->Cells(1, 0), QStringLiteral("Accumulated"));
    sheet->SetCellDisplayType_Header(g, 1, 0, cdtBoth);
    EXPECT_EQ(g->Cells(1, 0), QStringLiteral("Current"));
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral("Accumulated"));
}

TEST_F(ResultSheetTest, GridLooksLikeAResultGrid)
{
    ScriptCleanData(data);
    // Six wide digits give enough red pixels for the count below to be clearly above its limit of
    // 10.
    data.SetCounter(0, 0, Count(0), Count(888888));
    data.statuses[{1, 0}] = Status(svInactive); // alarm
    data.statuses[{2, 0}] = Status(svHistory);
    data.statuses[{3, 0}] = Status(svInvalid);
    Update();
    QApplication::processEvents();
    const QImage img = Grab(sheet.get());
    TResultGrid *g = sheet->grid;

    // The "Item" header: grey behind white text.
    const QRect item = g->CellRect(0, 0).translated(g->ClientArea()->mapTo(sheet.get(), QPoint(0, 0)));
    // Three pixels inside the corner is clear of both the grid line and the centred text, so the
    // plain background is read.
    EXPECT_EQ(img.pixelColor(item.left() + 3, item.top() + 3), ResultColor::Header);
    // Font smoothing mixes text with its background, so bright pixels are counted instead of
    // looking for pure white.
    EXPECT_GT(CountPixels(img, item, [](const QColor &c) { return c.lightness() > 200; }), 0);
    // Row 2 and 4 are striped, 1 and 3 white (a blank corner of the value cell).
    for (int row = 1; row <= kRows; ++row) {
        const QRect r = g->CellRect(1, row).translated(g->ClientArea()->mapTo(sheet.get(), QPoint(0, 0)));
        EXPECT_EQ(img.pixelColor(r.left() + 3, r.top() + 3),
                  row % 2 == 0 ? ResultColor::Stripe : ResultColor::Value)
            << "row " << row;
    }
    // The accumulated error count is drawn in red, the clean one in black.
    auto red = [](const QColor &c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
    // Offset of the grid's client area within the sheet, added to cell rectangles before they are
    // used on the sheet's image.
    const QPoint at = g->ClientArea()->mapTo(sheet.get(), QPoint(0, 0));
    EXPECT_GT(CountPixels(img, g->CellRect(2, 1).translated(at), red), 10);
    // The clean count beside it must have no red pixel at all, which also shows that the colour
    // belongs to the cell and not to the row.
    EXPECT_EQ(CountPixels(img, g->CellRect(1, 1).translated(at), red), 0);
    // The four LEDs.
    for (int i = 0; i < 4; ++i) {
        const int led[] = {kLedNormal, kLedError, kLedHistory, kLedNoData};
        EXPECT_EQ(CellCentre(img, sheet.get(), g, 3, i + 1), Rgb(kLedImageColors[led[i]])) << "row " << i + 1;
    }
    // Grid lines are black: the line under the "Item" cell.
    EXPECT_EQ(img.pixelColor(item.center().x(), item.bottom()), ResultColor::GridLine);
}

// --- The display-type button ---------------------------------------------------------------------

TEST_F(ResultSheetTest, DisplayButtonCyclesAndTheSheetFollows)
{
    TCounterDisplayButton *b = sheet->button;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), QStringLiteral("Current/Accumulated"));
    // The sheet starts with both, so three clicks go once round and end where they began.
    const QString captions[] = {QStringLiteral("Current"), QStringLiteral("Accumulated"),
                                QStringLiteral("Current/Accumulated")};
    for (const QString &caption : captions) {
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(b->text(), caption);
    }
    EXPECT_EQ(sheet->clicks, (std::vector<TCounterDisplayType>{cdtCurrent, cdtAccum, cdtBoth}));

    // Shown accumulated: one merged value a row.
    ScriptCleanData(data);
    data.SetCounter(0, 0, Count(1), Count(9));
    // Two clicks lead from both through current to accumulated, and the callback merges the cells
    // each time.
    b->Click();
    b->Click();
    Update();
    EXPECT_EQ(sheet->grid->CellSpan(1, 1), QSize(2, 1));
    EXPECT_EQ(sheet->grid->Cells(1, 1), QStringLiteral("9"));
    // Initialising goes back to both.
    sheet->OnInitialize();
    // Going back to both only splits the cells and moves the old text; the two values are right
    // once the next update has written them.
    Update();
    EXPECT_EQ(b->DisplayType(), cdtBoth);
    EXPECT_EQ(sheet->grid->Cells(1, 1), QStringLiteral("1"));
    EXPECT_EQ(sheet->grid->Cells(2, 1), QStringLiteral("9"));
}

TEST_F(ResultSheetTest, DisplayButtonIsClippedByTheGridWhileItsCellIsPartlyOutOfView)
{
    QWidget host;
    host.resize(400, 300);
    auto *grid = new TResultGrid(&host);
    SetupResultGrid(grid, QColor(Qt::white));
    grid->SetColCount(2);
    grid->SetRowCount(8);
    grid->SetDefaultRowHeight(30);
    for (int r = 0; r < 8; ++r)
        grid->SetRowHeight(r, 30);
    grid->SetColWidth(0, 100);
    grid->SetColWidth(1, 100);
    // At 30 pixels a row, 105 pixels show three and a half rows: row 3 begins at 90 and has 15 of
    // its 30 pixels in view.
    grid->setGeometry(20, 10, 200, 105); // rows 0-2 and half of row 3
    host.show();
    QApplication::processEvents();

    // Serves just as the owner of the two buttons. OnShow is not called, so it has no grid of its
    // own.
    CounterSheet owner;
    // A second button on the same grid, over a cell that stays in view:
    // every button follows the grid.
    auto *other = new TCounterDisplayButton(&owner);
    TFrame_ResultBase::PlaceDataTypeButton(other, grid, 0, 4, 1, 1);
    other->AttachTo(grid, 0, 4);
    auto *button = new TCounterDisplayButton(&owner);
    TFrame_ResultBase::PlaceDataTypeButton(button, grid, 1, 3, 1, 1);
    button->AttachTo(grid, 1, 3);
    EXPECT_EQ(button->parentWidget(), &host);
    // In the host's coordinates: 20 + 100 for column 1 and 10 + 3 * 30 = 100 for row 3. The button
    // is not clipped yet, because placing and attaching do not check the view.
    EXPECT_EQ(button->geometry(), QRect(120, 100, 100, 30));
    EXPECT_EQ(other->parentWidget(), &host); // placed even though out of view

    button->Reposition();
    EXPECT_EQ(button->parentWidget(), grid->ClientArea()); // half out: clipped
    // The same place measured from the client area, so the grid's offset of (20, 10) is gone. As a
    // child of that area the button is cut off at its edge.
    EXPECT_EQ(button->pos(), QPoint(100, 90));
    // QWidget::setParent() hides a widget, so the button has to be shown again after each change
    // of parent.
    EXPECT_TRUE(button->isVisibleTo(&host));

    grid->verticalScrollBar()->setValue(1); // row 3 now wholly in view
    EXPECT_EQ(button->parentWidget(), &host);
    // Scrolled by one row, row 3 begins at 60 and ends at 90, inside the 105 visible pixels. In
    // the host that is 10 + 60 = 70.
    EXPECT_EQ(button->geometry(), QRect(120, 70, 100, 30));
    EXPECT_TRUE(button->isVisibleTo(&host));
    EXPECT_EQ(other->parentWidget(), grid->ClientArea()); // row 4 half out
    // Row 4 has moved to where row 3 was, from 90 on, so this button is now the one that needs
    // clipping.
    EXPECT_EQ(other->pos(), QPoint(0, 90));

    grid->verticalScrollBar()->setValue(4); // row 3 above the top
    EXPECT_EQ(button->parentWidget(), grid->ClientArea());
    // With row 4 at the top, row 3 begins at -30. The button lies wholly above the client area and
    // is cut away without being hidden.
    EXPECT_EQ(button->pos(), QPoint(100, -30));
    grid->verticalScrollBar()->setValue(1);
    EXPECT_EQ(button->parentWidget(), &host);
    EXPECT_EQ(button->geometry(), QRect(120, 70, 100, 30));
}

// --- Copy, totals -----------------------------------------------------------------------------------

TEST_F(ResultSheetTest, CopyPutsTheSelectedCellsOnTheClipboard)
{
    TResultGrid *g = sheet->grid;
    // The true asks for copy support, which also leaves the grid enabled so that cells can be
    // selected.
    sheet->SetupGrid(g, true);
    EXPECT_TRUE(g->isEnabled());
    ScriptCleanData(data);
    data.SetCounter(0, 0, Count(1), Count(2));
    data.SetCounter(1, 0, Count(3), Count(4));
    Update();
    // The arguments are top, left, bottom and right: rows 1 and 2 with both of their value
    // columns.
    g->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 2), true);
    const QString expected = QStringLiteral("1\t2\n3\t4");

    QApplication::clipboard()->clear();
    // The signal is emitted by hand in place of a right click, which opens the menu. It is hidden
    // again at once so that no pop-up is left open over the rest of the test.
    emit g->customContextMenuRequested(QPoint(5, 5));
    sheet->PopupGrid->hide();
    ASSERT_EQ(sheet->PopupGrid->actions().size(), 1);
    EXPECT_EQ(sheet->MenuCopyCell->text(), QStringLiteral("Copy"));
    sheet->MenuCopyCell->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    // Cleared once more, or the text copied through the menu would let the keyboard check pass by
    // itself.
    QApplication::clipboard()->clear();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    // Sent straight to the grid, so the test does not depend on which widget has the keyboard
    // focus.
    QApplication::sendEvent(g, &copy);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
}

TEST_F(ResultSheetTest, TotalLabelsFitTheirTextAndDrawAnLedOnlyWhenItChanges)
{
    TResultGrid *g = sheet->grid;
    QLabel *total = sheet->CreateTotalValueLabel(g, 1, 1, 2, 2, QStringLiteral("Total"));
    const QRect range = g->CellRangeRect(1, 1, 2, 2);
    EXPECT_EQ(total->parentWidget(), g->ClientArea());
    // The label keeps 4 pixels from the left, right and bottom of the range and is one row high.
    // The + 1 is there because QRect::bottom() is the last pixel row inside the rectangle, not the
    // edge below it.
    EXPECT_EQ(total->geometry(),
              QRect(range.left() + 4, range.bottom() + 1 - 4 - kRowHeight, range.width() - 8, kRowHeight));
    EXPECT_EQ(total->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    sheet->ShowCounterValue(total, kCounters[0], Count(42));
    EXPECT_EQ(total->text(), QStringLiteral("42"));
    EXPECT_EQ(total->palette().color(QPalette::WindowText), ResultColor::Error);
    sheet->ShowCounterValue(total, kCounters[0], Count(0));
    EXPECT_EQ(total->palette().color(QPalette::WindowText), ResultColor::ValueText);

    TLedImage *led = sheet->CreateTotalLedLabel(g, 3, 1, 1, 1);
    // -1 means that no LED has been drawn yet, so the first status shown differs from it and is
    // painted.
    EXPECT_EQ(led->Tag, -1);
    EXPECT_EQ(led->size(), QSize(kLedImageSize, kLedImageSize));
    sheet->ShowStatusValue(led, kStatuses[0], Status(svActive), true); // alarm
    EXPECT_EQ(led->Tag, kLedError);
    // A pixmap gets a new cache key when it is replaced or painted on, so an equal key after the
    // second call shows that the same LED was not drawn twice.
    const qint64 drawn = led->pixmap().cacheKey();
    sheet->ShowStatusValue(led, kLedError, true);
    EXPECT_EQ(led->pixmap().cacheKey(), drawn);
    const QImage img = led->pixmap().toImage();
    EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), Rgb(kLedImageColors[kLedError]));
    sheet->SetLedLabel(led);
    sheet->ShowStatusValue(led, kLedError, false);
    EXPECT_NE(led->pixmap().cacheKey(), drawn);
}

// --- The channel window's tick ---------------------------------------------------------------------

class SheetForm : public TChannel
{
  public:
    using TChannel::TChannel;
    // Hands out the same object on every tick, so a test can change its values between two
    // updates.
    TMeasDataProvider *FetchMeasData() override { return data; }
    ScriptedData *data = nullptr; // owned by the window once fetched
};

// SetUp replaces the one of ResultSheetTest without calling it, so the inherited sheet stays null,
// and the inherited data and Update() must not be used here. The values come from channel->data.
// What is kept is the suite's setup with its QApplication.
class WindowSheetTest : public ResultSheetTest, public test::TChannelWindow<SheetForm>
{
  protected:
    void SetUp() override
    {
        AppInstance = new TAppBase(0x400, "100GbE", 0);
        Make(nullptr, reinterpret_cast<HQVCHANNEL>(0x101));
        channel->data = new ScriptedData;
        ScriptCleanData(*channel->data);
    }
    void TearDown() override
    {
        // The window and its channel go first, then pending work is run, and AppInstance is
        // deleted last, as both were made while it existed.
        Reset();
        port::PumpPending();
        delete AppInstance;
        AppInstance = nullptr;
    }
};

TEST_F(WindowSheetTest, EveryTickClearsUpdatesAndShowsEachSheetsTabLed)
{
    // The form calls the factory with itself as owner and returns the new sheet as its base type.
    // It also runs OnShow once, so the test must not call it again.
    auto *counters = dynamic_cast<CounterSheet *>(form->AddResultSheet(
        7, "Counter", [](TForm_App &owner) { return std::make_unique<CounterSheet>(owner); }));
    ASSERT_NE(counters, nullptr);
    form->AddResultSheet(8, "Other", [](TForm_App &owner) { return std::make_unique<NoLedSheet>(owner); });
    EXPECT_EQ(counters->shown, 1);
    EXPECT_EQ(counters->OwnerForm(), form);
    EXPECT_EQ(counters->CommControl(), &channel->CommControl());
    EXPECT_EQ(form->FindResultSheet<CounterSheet>(), counters);
    EXPECT_EQ(form->SheetImageIndex(0), -1); // no image until the first tick
    auto *tabs = form->Widget()->findChild<QTabWidget *>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->tabIcon(0).isNull());

    struct Tick {
        const char *name;
        std::function<void(ScriptedData &, TMeasControl &)> script;
        int led;
    };
    // The ticks build on one another: the third just starts the counter and leaves the count of 2
    // from the second, so the change from history to error comes from the running state alone.
    const Tick ticks[] = {
        {"clean", [](ScriptedData &, TMeasControl &) {}, kLedNormal},
        {"an accumulated error while stopped",
         [](ScriptedData &d, TMeasControl &c) {
             c.ModifyState(mfCounter, false);
             d.SetCounter(0, 0, Count(2), Count(2));
         },
         kLedHistory},
        {"the same error while the counter runs",
         [](ScriptedData &, TMeasControl &c) { c.ModifyState(mfCounter, true); }, kLedError},
        // The LED is worked out anew every tick.
        {"clean again", [](ScriptedData &d, TMeasControl &) { d.SetCounter(0, 0, Count(0), Count(0)); },
         kLedNormal},
    };
    for (const Tick &t : ticks) {
        // The script changes the data first, then UpdateResults lets each sheet work out its LED
        // and puts it on the tab.
        t.script(*channel->data, channel->MeasControl());
        channel->UpdateResults();
        EXPECT_EQ(form->SheetImageIndex(0), t.led) << t.name;
        EXPECT_EQ(form->SheetImageIndex(1), -1) << t.name;
        EXPECT_FALSE(tabs->tabIcon(0).isNull()) << t.name;
        EXPECT_TRUE(tabs->tabIcon(1).isNull()) << t.name;
        // In an image of 11 by 11 pixels, (5, 5) is the centre, inside the LED's coloured area.
        const QImage icon = tabs->tabIcon(0).pixmap(11, 11).toImage();
        EXPECT_EQ(icon.pixelColor(5, 5), Rgb(kLedImageColors[t.led])) << t.name;
    }
    EXPECT_EQ(counters->grid->Cells(1, 1), QStringLiteral("0"));

    // Initialising the settings brings the display type back to both.
    counters->button->Click();
    EXPECT_EQ(counters->button->DisplayType(), cdtCurrent);
    // Reaches the sheet through OnInitialize, which resets the button and splits the merged cells
    // again without waiting for a tick.
    channel->InitSettings();
    EXPECT_EQ(counters->button->DisplayType(), cdtBoth);
    EXPECT_EQ(counters->grid->CellSpan(1, 1), QSize(1, 1));
}

// --- The result pop-up ----------------------------------------------------------------------------------

TEST_F(ResultSheetTest, ResultPopupHasOnlyCloseAndEscClosesIt)
{
    QWidget owner;
    TForm_ResultPopup popup(&owner);
    // isHidden() tells an explicitly hidden button from one whose window is not open yet;
    // isVisible() would be false for all buttons before Show().
    EXPECT_TRUE(popup.CmdOK()->isHidden());
    EXPECT_TRUE(popup.CmdApply()->isHidden());
    EXPECT_EQ(popup.CmdApply()->y(), 16);
    EXPECT_EQ(popup.CmdCancel()->y(), 16);
    EXPECT_EQ(popup.CmdCancel()->text(), QStringLiteral("Close"));
    popup.Show();
    ASSERT_TRUE(popup.isVisible());
    QTest::keyClick(&popup, Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
}

TEST_F(ResultSheetTest, ResultPopupColoursCellsOnlyWhenTheColourChanges)
{
    QWidget owner;
    TForm_ResultPopup popup(&owner);
    TResultGrid grid(&popup);
    grid.SetColCount(2);
    grid.SetRowCount(2);
    popup.AddTableHeading(QStringLiteral("ARP"), &grid, 0, 0, 2, Qt::AlignLeft);
    EXPECT_FALSE(grid.isEnabled()); // no copy support
    EXPECT_EQ(grid.CellSpan(0, 0), QSize(2, 1));
    EXPECT_EQ(grid.Color(), popup.palette().color(QPalette::Window));
    popup.AddValueLabel(&grid, 0, 1, Qt::AlignLeft, false);
    popup.AddValueLabel(&grid, 1, 1, Qt::AlignLeft, false);
    // From here on the cell at column 0 is the base and the one at column 1 is covered, so a write
    // to either must end up in the base cell.
    grid.MergeCells(0, 1, 2, 1);
    int writes = 0;
    QObject::connect(grid.model(), &QAbstractItemModel::dataChanged, [&writes] { ++writes; });
    const QColor blue(0, 0, 255);
    struct Step {
        int col; // the covered cell writes to the base cell
        QColor color;
        bool on;
        QColor shown;
        int writes;
    };
    // The steps work on the same cell in turn. A write is expected when the shown colour differs:
    // blue is set once, the repeat writes nothing, switching off restores the text colour, and
    // switching off again with another colour has nothing left to change.
    const Step steps[] = {
        {1, blue, true, blue, 1},
        {0, blue, true, blue, 0},
        {0, blue, false, ResultColor::ValueText, 1},
        {1, ResultColor::Error, false, ResultColor::ValueText, 0},
    };
    for (const Step &s : steps) {
        // Reset each time, so the number belongs to one step and not to the sum of them.
        writes = 0;
        TForm_ResultPopup::SetCellColor(&grid, s.col, 1, s.color, s.on);
        EXPECT_EQ(grid.CellTextColor(0, 1), s.shown);
        EXPECT_EQ(writes, s.writes);
    }
    // Addresses the covered column on purpose: the error colour has to show up in the base cell
    // here too.
    TForm_ResultPopup::SetCellError(&grid, 1, 1, true);
    EXPECT_EQ(grid.CellTextColor(0, 1), ResultColor::Error);
    TForm_ResultPopup::UpdateCell(&grid, 0, 1, QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(grid.Cells(0, 1), QStringLiteral("00:11:22:33:44:55"));
}

} // namespace
