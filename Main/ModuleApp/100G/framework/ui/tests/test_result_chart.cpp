// The chart sheet's arithmetic as tables (axis ranges, titles, font
// fitting), and the items a chart takes from the channel parameters its
// application names, over a provider with two counters of its own.
#include "AmIf.h"
#include "ChannelWindow.h"
#include "framework/AppBase.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ResultChart.h"

#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

#include <memory>
#include <string>
#include <vector>

// Reports success without storing anything, so parameter changes made by the tests have no effect
// outside the process.
extern "C" int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t, const QVDATAITEM *)
{
    return 0;
}

// Answers at once, so a test that reaches a message box does not wait for a user.
extern "C" int32_t AmIfMessageBox(HWND, const char *, const char *, uint32_t)
{
    return 1;
}

namespace
{

using namespace framework;
using namespace framework::ui;

TEST(ChartArithmetic, AxisRanges)
{
    struct Case {
        double dataMax;
        double max;
        bool exp;
        double increment;
    };
    // Zero and negative maxima fall back to an axis from 0 to 1 without an increment. Otherwise
    // the maximum is kept and the increment is a tenth of its leading power of ten: 2000 gives
    // 1000 / 10 = 100, and 99 gives 10 / 10 = 1. The pairs 9999999 and 1e7, and 2e-7 and 1e-7,
    // enclose the two limits of the exponent format.
    const Case cases[] = {
        {0.0, 1.0, false, 0.0},
        {5.0, 5.0, false, 0.1},
        {99.0, 99.0, false, 1.0},
        {2000.0, 2000.0, false, 100.0},
        {9999999.0, 9999999.0, false, 100000.0},
        {1e7, 1e7, true, 1e6},
        {1e-7, 1e-7, true, 1e-8},
        {2e-7, 2e-7, false, 1e-8},
        {-3.0, 1.0, false, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dataMax);
        const TChartAxisRange r = ChartAxisRange(c.dataMax);
        EXPECT_EQ(r.Min, 0.0);
        EXPECT_EQ(r.Max, c.max);
        EXPECT_EQ(r.ExpFormat, c.exp);
        // The increment may carry rounding from its calculation, so it is compared with a
        // tolerance, while the maximum must come through exactly.
        EXPECT_DOUBLE_EQ(r.Increment, c.increment);
    }
}

TEST(ChartArithmetic, TitlesAndFontFitting)
{
    // The unit is appended in brackets unless the name already ends with it or there is no unit.
    EXPECT_EQ(ChartSeriesTitle("Tx Good Frames", "frame"), "Tx Good Frames (frame)");
    EXPECT_EQ(ChartSeriesTitle("Tx Rate (bit/s)", "bit/s"), "Tx Rate (bit/s)");
    EXPECT_EQ(ChartSeriesTitle("Pattern Sync Loss", ""), "Pattern Sync Loss");
    // Lane -1 stands for all lanes. The number is left out when the item has a single lane, as
    // with the count of 1 below.
    EXPECT_EQ(ChartItemTitle("BIP Error", -1, 20), "BIP Error All");
    EXPECT_EQ(ChartItemTitle("BIP Error", 3, 20), "BIP Error #3");
    EXPECT_EQ(ChartItemTitle("Tx Good Frames", 0, 1), "Tx Good Frames");

    QFont f(QStringLiteral("MS UI Gothic"));
    const QString text = QStringLiteral("Tx Good Frames (frame) - Current");
    // Widths are measured with whatever font the machine supplies for the name, so no pixel count
    // is fixed in the test. Measuring also changes the pixel size of f itself.
    const auto width = [&](int size) {
        f.setPixelSize(size);
        return QFontMetrics(f).horizontalAdvance(text);
    };
    // Wide enough: the largest; just too narrow for 48: 47 or less; too
    // narrow for anything: the smallest, never below it.
    EXPECT_EQ(FitFontSize(f, text, width(48) + 1, 48, 28), 48);
    // The text must be narrower than the room, not equal to it, so its exact width at 48 already
    // calls for a smaller size.
    EXPECT_LT(FitFontSize(f, text, width(48), 48, 28), 48);
    // Room equal to the width at 29 rejects 29 by the same rule and leaves 28, the lower limit.
    EXPECT_EQ(FitFontSize(f, text, width(29), 48, 28), 28);
    EXPECT_EQ(FitFontSize(f, text, 1, 120, 70), 70);
}

// Two counters of the application: "Lane Errors" over four lanes and
// "Frames" without lanes.
class TwoCounters : public TMeasDataProvider
{
  public:
    bool QueryItemInfo(TMeasDataType dataType, std::int32_t itemId, TItemQueryInfo &info) override
    {
        if (dataType != mdCounter || itemId < 0 || itemId > 1)
            return TMeasDataProvider::QueryItemInfo(dataType, itemId, info);
        // The caller may reuse one info object for several queries, so it is reset before the
        // fields are filled.
        info = TItemQueryInfo{};
        info.Info.DataType = mdCounter;
        info.ID = itemId;
        info.Name = itemId == 0 ? "Lane Errors" : "Frames";
        info.Info.Counter.UnitName = itemId == 0 ? "bit" : "frame";
        // The count decides whether a title names a lane: with 4 the test expects "Lane Errors #2
        // (bit)", with 1 just "Frames (frame)".
        info.DataCount = itemId == 0 ? 4 : 1;
        return true;
    }
    using TMeasDataProvider::QueryItemInfo;
};

// Where the test application keeps its chart items: list parameters of
// counter ids (None -1, Lane Errors 0, Frames 1) and of lanes.
constexpr TChartItemParams kItemParams{0x7100, 0x7110};

class ChartItemParams : public ::testing::Test, public test::TChannelWindow<>
{
  protected:
    void SetUp() override
    {
        AppInstance = new TAppBase(0x400, "100GbE", 0);
        Make(nullptr, reinterpret_cast<HQVCHANNEL>(0x101));
        // The counter stands still: an update chooses items and plots nothing.
        channel->MeasControl().ModifyState(mfCounter, false);
        // Chart item i takes its counter from id Item + i and its lane from LaneNo + i, so item 1
        // reads 0x7101 and 0x7111.
        for (int i = 0; i < 3; ++i) {
            auto item = std::make_unique<TListParameter>(static_cast<std::uint16_t>(kItemParams.Item + i),
                                                         "Item", std::vector<std::string>{}, 0, 4, 0);
            // A negative item value given to AddItem means the item's position.
            item->SetItemValue(item->AddItem("None", 0), -1);
            item->AddItem("Lane Errors", 0);
            item->AddItem("Frames", 1);
            // Ownership moves to the channel's parameters and item is null from here on; Select()
            // finds the parameter again by its id.
            channel->Parameters().Add(std::move(item));
            channel->Parameters().Add(
                std::make_unique<TListParameter>(static_cast<std::uint16_t>(kItemParams.LaneNo + i), "Lane",
                                                 std::vector<std::string>{"0", "1", "2", "3"}, 0, 4, 0));
        }
    }
    void TearDown() override
    {
        Reset();
        port::PumpPending();
        delete AppInstance;
        AppInstance = nullptr;
    }
    void Select(std::uint16_t id, int value)
    {
        // The id must be one added in SetUp, because the result of the lookup is dereferenced
        // unchecked. A parameter of another type makes the reference cast throw std::bad_cast.
        dynamic_cast<TListParameter &>(*channel->Parameters().FindFromID(id)).SelectValue(value);
    }
    void Update(TFrame_ResultChart &sheet) { sheet.UpdateResult(&data, channel->MeasControl()); }

    TwoCounters data;
};

TEST_F(ChartItemParams, EachUpdateChoosesTheItemsTheApplicationNamed)
{
    TFrame_ResultChart100G sheet(*form, kItemParams);
    sheet.OnShow();
    Select(kItemParams.Item, 0);
    Select(kItemParams.LaneNo, 2);
    Select(kItemParams.Item + 1, 1);
    Select(kItemParams.Item + 2, -1);
    Update(sheet);
    struct Case {
        int index;
        std::int32_t item, lane;
        const char *title;
        bool active;
    };
    // The lane parameters of items 1 and 2 were not touched and still hold their first entry,
    // hence lane 0.
    const Case cases[] = {
        {0, 0, 2, "Lane Errors #2 (bit)", true},
        {1, 1, 0, "Frames (frame)", true},
        {2, -1, 0, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(sheet.Item(c.index).ItemId, c.item);
        EXPECT_EQ(sheet.Item(c.index).LaneNo, c.lane);
        EXPECT_EQ(sheet.Series(c.index).Title().toStdString(), c.title);
        EXPECT_EQ(sheet.Series(c.index).Active(), c.active);
    }

    // Another lane of the same counter starts its series again at the next update.
    sheet.Series(0).AddPoint(1000, 5.0, true);
    Select(kItemParams.LaneNo, 3);
    // Selecting a lane changes just the parameter. The series keeps its point until UpdateResult
    // compares the choice with the item it shows.
    EXPECT_EQ(sheet.Series(0).Points().size(), 1u);
    Update(sheet);
    EXPECT_EQ(sheet.Series(0).Title().toStdString(), "Lane Errors #3 (bit)");
    EXPECT_TRUE(sheet.Series(0).Points().empty());
}

TEST_F(ChartItemParams, WithoutItemParametersOnlySetItemChooses)
{
    TFrame_ResultChart sheet(*form);
    sheet.OnShow();
    // The parameter exists and has a value, but this sheet was built without kItemParams and so
    // must not look at it.
    Select(kItemParams.Item, 1);
    Update(sheet);
    EXPECT_EQ(sheet.Item(0).ItemId, TChartItem::kNotChosen);
    EXPECT_EQ(sheet.Series(0).Title().toStdString(), "");

    // The choice made here has to survive the next update, which without item parameters has
    // nothing to replace it with.
    sheet.SetItem(0, data, mdCounter, 0, -1);
    Update(sheet);
    EXPECT_EQ(sheet.Item(0).ItemId, 0);
    EXPECT_EQ(sheet.Series(0).Title().toStdString(), "Lane Errors All (bit)");
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
