// The chart sheet over Ethernet counter blocks ticked like the channel
// window: a point a second only while the counter runs, invalid seconds as
// breaks in the line, an item change clearing its series at once, the
// counter tab's captions and values, the axis ranges, and the painted lines.
#include "framework/ui/ResultChart.h"

#include "SheetFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QValueAxis>

#include <memory>

using namespace framework;
using namespace framework::ui;
using namespace ethernet;
using namespace sheettest;

namespace
{

// Positions in the two blocks' item lists.
constexpr int kTxGoodBytesA = 6, kTxGoodFramesA = 8, kRxGoodFramesA = 17, kTxRateBpsA = 5;
constexpr int kTxGoodFramesB = 7, kRxGoodFramesB = 16;

class ResultChart : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Blocks.clear();
        Sheet = std::make_unique<TFrame_ResultChart100G>();
        Sheet->resize(976, 634);
        Sheet->OnShow();
        Sheet->show();
    }
    void TearDown() override { Blocks.clear(); }

    // One tick: Tx frames 100 x n, Rx frames 50 x n, Tx bytes 1000 x n
    // (current) and ten times that accumulated; `running` false sends
    // blocks without new data.
    void Tick(int n, bool running = true, bool txValid = true)
    {
        TCounterBlocks b;
        if (!running) {
            b.Current.Word(2, 0, 2);
            b.Accum.Word(2, 0, 2);
        }
        b.ListItem(cdCurrent, kTxGoodFramesA, 100u * n, txValid ? 1 : 0)
            .ListItem(cdCurrent, kRxGoodFramesA, 50u * n)
            .ListItem(cdCurrent, kTxGoodBytesA, 1000u * n)
            .ListItem(cdCurrent, kTxRateBpsA, 8000u * n)
            .ListItem(cdAccumulated, kTxGoodFramesB, 1000u * n)
            .ListItem(cdAccumulated, kRxGoodFramesB, 500u * n);
        b.Install();
        Channel.Tick(*Sheet);
    }
    void Choose(int index, std::int32_t item, std::int32_t lane = 0)
    {
        Sheet->SetItem(index, Channel.Data, mdCounter, item, lane);
    }
    // Valid point values by seconds back (-1: a null point).
    std::vector<double> Values(int index)
    {
        std::vector<double> out(60, -2);
        for (const TChartPoint &p : Sheet->Series(index).Points()) {
            const qint64 back = (Sheet->ChartTime() - p.X) / 1000;
            if (back >= 0 && back < 60)
                out[static_cast<std::size_t>(back)] = p.Valid ? p.Y : -1;
        }
        return out;
    }

    TChannel Channel;
    std::unique_ptr<TFrame_ResultChart100G> Sheet;
};

TEST_F(ResultChart, PointsEverySecondTickWhileRunning)
{
    Choose(0, ciTxGoodFrames);
    Choose(1, ciRxGoodFrames);
    Choose(2, ciTxGoodBytes);
    EXPECT_EQ(Sheet->Series(0).Title(), "Tx Good Frames (frame)");
    EXPECT_EQ(Sheet->Series(2).Title(), "Tx Good Bytes (byte)");

    // 20 ticks are 10 seconds; the Tx value of tick 14 (3 s back) is invalid.
    for (int n = 1; n <= 20; ++n) {
        Tick(n, true, n != 14);
        EXPECT_EQ(Sheet->ValidPoints(), n / 2);
    }
    const std::vector<double> tx = Values(0), rx = Values(1), bytes = Values(2);
    for (int p = 0; p < 60; ++p) {
        SCOPED_TRACE(p);
        const bool plotted = p < 10;
        EXPECT_EQ(tx[static_cast<std::size_t>(p)], plotted && p != 3 ? 100.0 * (20 - 2 * p) : -1);
        EXPECT_EQ(rx[static_cast<std::size_t>(p)], plotted ? 50.0 * (20 - 2 * p) : -1);
        EXPECT_EQ(bytes[static_cast<std::size_t>(p)], plotted ? 1000.0 * (20 - 2 * p) : -1);
    }
    // The invalid second breaks the Tx line in two; bars one per second.
    EXPECT_EQ(Sheet->Series(0).PieceCount(), 2);
    EXPECT_EQ(Sheet->Series(1).PieceCount(), 1);
    EXPECT_EQ(Sheet->Series(2).PieceCount(), 10);
    // Left axis over the lines, right axis over the bars.
    EXPECT_EQ(Sheet->LeftAxis->max(), 2000.0);
    EXPECT_EQ(Sheet->LeftRange.Increment, 100.0);
    EXPECT_EQ(Sheet->RightAxis->max(), 20000.0);
    EXPECT_EQ(Sheet->RightRange.Increment, 1000.0);
    EXPECT_EQ(Sheet->BottomAxis->max().toMSecsSinceEpoch(), Sheet->ChartTime());
    EXPECT_EQ(Sheet->BottomAxis->min().toMSecsSinceEpoch(), Sheet->ChartTime() - 60000);
    // The counter tab: the first two items.
    EXPECT_EQ(Sheet->LblCounter1->text(), "Tx Good Frames (frame) - Current");
    EXPECT_EQ(Sheet->LblValue1->text(), "2,000");
    EXPECT_EQ(Sheet->LblCounter2->text(), "Rx Good Frames (frame) - Current");
    EXPECT_EQ(Sheet->LblValue2->text(), "1,000");
    EXPECT_FALSE(Sheet->LblCounter1->isHidden());
    EXPECT_EQ(Sheet->TabLed(), -1);

    // Stopped: nothing moves.
    const qint64 time = Sheet->ChartTime();
    for (int n = 21; n <= 24; ++n)
        Tick(n, false);
    EXPECT_EQ(Sheet->ValidPoints(), 10);
    EXPECT_EQ(Sheet->ChartTime(), time);
    EXPECT_EQ(Values(0), tx);
    EXPECT_EQ(Sheet->LblValue1->text(), "2,000");

    // Stopped, another counter: its series is cleared and retitled at once.
    Choose(0, ciRxGoodFrames);
    EXPECT_TRUE(Sheet->Series(0).Points().empty());
    EXPECT_EQ(Sheet->Series(0).PieceCount(), 0);
    EXPECT_EQ(Sheet->Series(0).Title(), "Rx Good Frames (frame)");
    EXPECT_EQ(Values(1), rx);
    Tick(25, false);
    EXPECT_EQ(Sheet->LblCounter1->text(), "Rx Good Frames (frame) - Current");

    // "None": the series is emptied and the counter tab hides the item.
    Choose(1, -1);
    EXPECT_TRUE(Sheet->Series(1).Points().empty());
    EXPECT_FALSE(Sheet->Series(1).Active());
    Tick(26, false);
    EXPECT_TRUE(Sheet->LblCounter2->isHidden());
    EXPECT_TRUE(Sheet->LblValue2->isHidden());
    EXPECT_FALSE(Sheet->LblCounter1->isHidden());
}

TEST_F(ResultChart, CounterTabAccumulated)
{
    Choose(0, ciTxGoodFrames);
    Choose(1, ciTxRateBps);
    Tick(1);
    Tick(2);
    EXPECT_EQ(Sheet->LblValue1->text(), "200");
    EXPECT_EQ(Sheet->LblValue2->text(), "16,000");
    EXPECT_EQ(Sheet->LblCounter2->text(), "Tx Rate (bit/s) - Current");

    QTest::mouseClick(Sheet->BtnAccumu, Qt::LeftButton);
    EXPECT_TRUE(Sheet->BtnAccumu->Checked());
    EXPECT_FALSE(Sheet->BlnCurrent->Checked());
    Tick(3);
    EXPECT_EQ(Sheet->LblCounter1->text(), "Tx Good Frames (frame) - Accumulated");
    Tick(4);
    EXPECT_EQ(Sheet->LblValue1->text(), "4,000");
    // A rate has no accumulated value.
    EXPECT_EQ(Sheet->LblValue2->text(), "-----");

    QTest::mouseClick(Sheet->BlnCurrent, Qt::LeftButton);
    EXPECT_TRUE(Sheet->BlnCurrent->Checked());
    EXPECT_FALSE(Sheet->BtnAccumu->Checked());
}

TEST_F(ResultChart, ScreenshotAfterTenSeconds)
{
    Choose(0, ciTxGoodFrames);
    Choose(1, ciRxGoodFrames);
    Choose(2, ciTxGoodBytes);
    for (int n = 1; n <= 20; ++n)
        Tick(n);
    QApplication::processEvents();
    const QImage image = Grab(*Sheet, QStringLiteral("result_chart.png"));
    ASSERT_EQ(image.size(), QSize(976, 634));
    // The plot area (without the legend) in the sheet's coordinates.
    const QRect area = Sheet->Chart1->chart()->plotArea().toRect();
    const QRect plot(Sheet->Chart1->mapTo(Sheet.get(), area.topLeft()), area.size());
    EXPECT_GT(CountColor(image, plot, qRgb(0, 0, 255)), 100); // the Tx line
    EXPECT_GT(CountColor(image, plot, qRgb(0, 160, 0)), 100); // the Rx line
    EXPECT_GT(CountColor(image, plot, qRgb(255, 0, 0)), 500); // the bars
    // The older part of the window is empty: no line left of the plotted 10 s.
    const QPointF oldest = Sheet->Chart1->chart()->mapToPosition(
        QPointF(static_cast<double>(Sheet->ChartTime() - 15000), 0.0), Sheet->Series(0).Head());
    const QPoint at = Sheet->Chart1->mapTo(Sheet.get(), oldest.toPoint());
    EXPECT_EQ(CountColor(image, QRect(plot.left(), plot.top(), at.x() - plot.left(), plot.height()),
                         qRgb(0, 0, 255)),
              0);
}

} // namespace

int main(int argc, char **argv)
{
    return sheettest::RunSheetTests(argc, argv);
}
