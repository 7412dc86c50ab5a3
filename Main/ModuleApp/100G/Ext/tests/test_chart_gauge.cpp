// The chart and gauge tabs of `gui`: the chart's methods and their errors,
// series and their list, saving a chart as PNG, the gauges' layout, values
// and red zone, the unbinding of series and gauges with their tab, and
// pictures of both kinds.
#include "ChartSheet.h"
#include "GaugeSheet.h"
#include "GuiFixture.h"

#include "framework/ui/RoundGauge.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QImageReader>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using corbane::TChartAxisIndex;
using corbane::TChartLabelDistribution;
using corbane::TChartSeries;
using corbane::TGaugePanel;
using corbane::TResultSheet_Chart;
using corbane::TResultSheet_Gauge;
using corbane_test::PumpFor;

// Gives the chart and gauge tests typed access to the tabs that a script made with gui.add_tab.
// The index is the tab's place in order of creation, from 0, and each test checks the pointer for
// null before it uses it. A test drives the tab through Lua with Exec and Eval and then compares
// what the script sees with what the C++ sheet and its Qt objects hold.
class ChartGauge : public corbane_test::Gui
{
  protected:
    TResultSheet_Chart *Chart(int index) { return Tab<TResultSheet_Chart>(index); }
    TResultSheet_Gauge *Gauges(int index) { return Tab<TResultSheet_Gauge>(index); }
    // A folder of the test's own for saved pictures.
    fs::path OutFolder()
    {
        // The folder is emptied on each call, so a picture left by an earlier run cannot satisfy a
        // test. Call it once per test and keep the path, because a second call deletes what was
        // saved in between.
        const fs::path dir = corbane_test::ProgramFolder() / "chart-out";
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }
};

// The IHDR of a PNG file: width, height, bit depth, colour type.
struct PngHeader {
    // The defaults stand for "not a PNG": a size of 0 x 0 cannot match a shown view, and -1 is no
    // colour type.
    uint32_t Width = 0, Height = 0;
    int BitDepth = 0, ColourType = -1;
};

// Reads the fixed start of a PNG without an image library: 8 bytes of signature, 4 of chunk
// length, 4 of chunk type, then 13 of IHDR data, which makes 29. The size written in the file can
// so be checked apart from Qt's own reader.
PngHeader ReadPngHeader(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char b[29] = {};
    in.read(reinterpret_cast<char *>(b), sizeof b);
    PngHeader h;
    if (in.gcount() != static_cast<std::streamsize>(sizeof b) || b[1] != 'P' || b[12] != 'I' || b[15] != 'R')
        return h;
    // PNG stores numbers with the high byte first. Each shifted byte is widened to uint32_t
    // beforehand, since a byte of 0x80 or more shifted by 24 would overflow an int. The bytes 00
    // 00 03 37 give 3 * 256 + 55 = 823.
    auto be32 = [&](int at) {
        return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
    };
    h.Width = be32(16);
    h.Height = be32(20);
    h.BitDepth = b[24];
    h.ColourType = b[25];
    return h;
}

// Runs one chart through a list of calls, good and bad, and compares the whole state after each.
// The rows share the chart and the Lua state, so a row's expectations include what the rows before
// it left behind, and their order matters.
TEST_F(ChartGauge, ChartMethodsAndTheirErrors)
{
    ASSERT_TRUE(Load("c = gui.add_tab('chart', 'Chart')\n"));
    TResultSheet_Chart *chart = Chart(0);
    ASSERT_NE(chart, nullptr);
    // The look at creation.
    EXPECT_EQ(chart->ChartTitle().toStdString(), "");
    EXPECT_TRUE(chart->LegendVisible());
    EXPECT_EQ(chart->Chart()->backgroundBrush().color(), QColor(Qt::white));
    EXPECT_EQ(Eval("type(c.series) .. #c.series"), "table0");
    // A new tab's onremove is its own clear_all, which is how its series get unbound when the tab
    // goes.
    EXPECT_EQ(Eval("c.onremove == c.clear_all"), "true");

    const std::string dir = OutFolder().string();
    ASSERT_EQ(Exec("dir = '" + dir + "'"), "");
    const char *kLogRange = "range must be larger than 0 on a logarithmic axis";
    // One step: the Lua text, its error, and the chart's state afterwards. xMin and xMax are
    // compared just for a fixed range, so rows with an automatic axis leave them at 0.
    struct Row {
        const char *chunk;
        std::string error; // exact, "" for none
        bool xAutomatic;
        double xMin, xMax;
        bool yLogarithmic;
        int series;
    };
    // A range of 0 to 0 means automatic, while other equal or reversed limits are refused and
    // change nothing. In the row with two calls that fails, the range 0 to 10 is taken and the
    // scale refused, so the next row must first return to the automatic range before the
    // logarithmic scale is accepted. Style and type names match in either case, but an
    // abbreviation such as 'lin' is refused. With a colon call Lua does not count self, so the max
    // of a range is argument 2; the last two rows use a dot and pass the wrong object as argument
    // 1.
    const Row rows[] = {
        {"c:set_x_range(2, 10)", "", false, 2, 10, false, 0},
        {"c:set_x_range(0, 0)", "", true, 0, 0, false, 0},
        {"c:set_x_range(5, 5)", "t:1: bad argument #2 to 'set_x_range' (max must be larger than min)", true,
         0, 0, false, 0},
        {"c:set_x_range(6, 5)", "t:1: bad argument #2 to 'set_x_range' (max must be larger than min)", true,
         0, 0, false, 0},
        // A logarithmic axis with a minimum of 0, both ways round.
        {"c:set_y_range(0, 10) c:set_y_scale('logarithmic')",
         std::string("t:1: bad argument #1 to 'set_y_scale' (") + kLogRange + ")", true, 0, 0, false, 0},
        {"c:set_y_range(0, 0) c:set_y_scale('logarithmic')", "", true, 0, 0, true, 0},
        {"c:set_y_range(0, 5)", std::string("t:1: bad argument #2 to 'set_y_range' (") + kLogRange + ")",
         true, 0, 0, true, 0},
        {"c:set_y_scale('linear') c:set_y_scale('LOG')", "", true, 0, 0, true, 0},
        {"c:set_y_scale('Linear')", "", true, 0, 0, false, 0},
        {"c:set_y_scale('lin')", "t:1: bad argument #1 to 'set_y_scale' (Invalid axis style)", true, 0, 0,
         false, 0},
        {"c:set_x_mark('x')", "t:1: bad argument #1 to 'set_x_mark' (Invalid axis style)", true, 0, 0, false,
         0},
        {"b = c:add_series('BAR', 'bars')", "", true, 0, 0, false, 1},
        {"c:add_series('pie', 'p')", "t:1: bad argument #1 to 'add_series' (Invalid series type)", true, 0, 0,
         false, 1},
        {"c:add_series()", "t:1: bad argument #1 to 'add_series' (string expected, got no value)", true, 0, 0,
         false, 1},
        {"l = c:add_series('Line', 42)", "", true, 0, 0, false, 2},
        {"c:save(dir .. '/x.jpg', 'jpg')", "t:1: bad argument #2 to 'save' (Invalid file format)", true, 0, 0,
         false, 2},
        {"c.set_title(b, 'x')", "t:1: bad argument #1 to 'set_title' (Not a valid tab)", true, 0, 0, false,
         2},
        {"b.add(c, 1, 1)", "t:1: bad argument #1 to 'add' (Not a valid chart series)", true, 0, 0, false, 2},
    };
    // The state is checked after refused calls too, so a call that reports an error and still
    // changes the chart is found.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.chunk);
        EXPECT_EQ(Exec(r.chunk), r.error);
        const auto &x = chart->Axis(TChartAxisIndex::XAxis);
        EXPECT_EQ(x.Automatic, r.xAutomatic);
        if (!r.xAutomatic) {
            EXPECT_EQ(x.Minimum, r.xMin);
            EXPECT_EQ(x.Maximum, r.xMax);
            EXPECT_EQ(chart->ShownMinimum(TChartAxisIndex::XAxis), r.xMin);
            EXPECT_EQ(chart->ShownMaximum(TChartAxisIndex::XAxis), r.xMax);
        }
        EXPECT_EQ(chart->Axis(TChartAxisIndex::YAxis).Logarithmic, r.yLogarithmic);
        // Qt has separate axis classes for the two scales, so the shown axis must be another
        // object after a change of scale. That is why it is fetched anew for each row instead of
        // being kept in a variable.
        EXPECT_EQ(chart->ShownAxis(TChartAxisIndex::YAxis)->type(),
                  r.yLogarithmic ? QAbstractAxis::AxisTypeLogValue : QAbstractAxis::AxisTypeValue);
        EXPECT_STREQ(chart->ValueFormat(TChartAxisIndex::YAxis), r.yLogarithmic ? ",0.##E-0" : "#,##0.###");
        EXPECT_EQ(chart->SeriesCount(), r.series);
        // The script's list and the chart's own count must agree, also after a refused add_series.
        EXPECT_EQ(Eval("#c.series"), std::to_string(r.series));
    }
    EXPECT_EQ(Eval("c.series[1] == b and c.series[2] == l and l.chart == c"), "true");
    // Series share one metatable kept in the Lua registry under this name.
    EXPECT_EQ(Eval("getmetatable(l) == debug.getregistry()['gui.series.mt']"), "true");

    // Titles and the legend.
    EXPECT_EQ(Exec("c:set_title('Rate\\nover time') c:set_x_title('s') c:set_y_title('Gbit/s') "
                   "c:show_legend(false)"),
              "");
    EXPECT_EQ(chart->ChartTitle().toStdString(), "Rate\nover time");
    EXPECT_EQ(chart->ShownAxis(TChartAxisIndex::XAxis)->titleText().toStdString(), "s");
    EXPECT_EQ(chart->ShownAxis(TChartAxisIndex::YAxis)->titleText().toStdString(), "Gbit/s");
    EXPECT_FALSE(chart->LegendVisible());
    // The argument is taken by Lua's notion of truth, so the number 1 shows the legend.
    EXPECT_EQ(Exec("c:show_legend(1)"), "");
    EXPECT_TRUE(chart->LegendVisible());
}

// Follows three series through adding points, changing their look, and removal, first singly and
// then all at once. The order of creation counts: it sets the C++ index, the place in c.series and
// the palette colour.
TEST_F(ChartGauge, SeriesPointsLabelsLookAndRemoval)
{
    ASSERT_TRUE(Load("c = gui.add_tab('chart', 'Chart')\n"
                     "a = c:add_series('line', 'volts')\n"
                     "b = c:add_series('bar', 'count')\n"
                     "d = c:add_series('line', 'third')\n"));
    TResultSheet_Chart *chart = Chart(0);
    ASSERT_NE(chart, nullptr);
    // These pointers belong to series that the script removes further down. Use bars no later than
    // b:remove() and line no later than clear_all().
    TChartSeries *line = chart->GetSeries(0);
    TChartSeries *bars = chart->GetSeries(1);

    // A line: width 2, round markers 3 x 3, no value marks; the palette.
    EXPECT_EQ(line->Line()->pen().width(), 2);
    EXPECT_TRUE(line->Line()->pointsVisible());
    EXPECT_EQ(line->Line()->markerSize(), 3);
    EXPECT_FALSE(line->Line()->pointLabelsVisible());
    EXPECT_EQ(line->Color(), TResultSheet_Chart::Palette()[0]);
    EXPECT_EQ(bars->Color(), TResultSheet_Chart::Palette()[1]);

    // Points are labelled with x as the series writes it.
    EXPECT_EQ(Exec("a:add(1.5, 2) a:add(1234.5, 3) a:add(-0.25, 1) b:add(2, 5)"), "");
    ASSERT_EQ(line->Points().size(), 3u);
    EXPECT_EQ(line->Points()[0].Label.toStdString(), "1.5");
    EXPECT_EQ(line->Points()[1].Label.toStdString(), "1,234.5");
    EXPECT_EQ(line->Points()[2].Label.toStdString(), "-0.25");
    EXPECT_EQ(line->Line()->count(), 3);
    // Automatic ranges over the data (the bars stand on 0), 0 to 5 rounded
    // out to the axis' round steps.
    EXPECT_EQ(chart->ShownMinimum(TChartAxisIndex::YAxis), 0);
    EXPECT_EQ(chart->ShownMaximum(TChartAxisIndex::YAxis), 6);
    // A fixed range is kept as it is.
    EXPECT_EQ(Exec("c:set_y_range(-1, 5.5)"), "");
    EXPECT_EQ(chart->ShownMinimum(TChartAxisIndex::YAxis), -1);
    EXPECT_EQ(chart->ShownMaximum(TChartAxisIndex::YAxis), 5.5);
    // "point": the bottom axis shows the labels at their x values.
    EXPECT_EQ(Exec("c:set_x_mark('Point')"), "");
    EXPECT_EQ(chart->Axis(TChartAxisIndex::XAxis).Distribution, TChartLabelDistribution::cdPoint);
    // The point layout uses a QCategoryAxis in place of the value axis, so the cast gives null if
    // the axis was not exchanged.
    auto *labels = qobject_cast<QCategoryAxis *>(chart->ShownAxis(TChartAxisIndex::XAxis));
    ASSERT_NE(labels, nullptr);
    // The labels stand in order of x, not in order of adding: -0.25 was added last and comes
    // first. They are those of the line series; the bar at x = 2 adds none.
    EXPECT_EQ(labels->categoriesLabels(), (QStringList{"-0.25", "1.5", "1,234.5"}));
    EXPECT_EQ(labels->endValue("1.5"), 1.5);
    EXPECT_EQ(Exec("c:set_x_mark('auto')"), "");
    EXPECT_EQ(chart->ShownAxis(TChartAxisIndex::XAxis)->type(), QAbstractAxis::AxisTypeValue);

    // The caption is the legend's text.
    auto legendText = [&](TChartSeries *s) {
        const auto markers = chart->Chart()->legend()->markers(s->Shown());
        return markers.isEmpty() ? std::string("<none>") : markers.front()->label().toStdString();
    };
    EXPECT_EQ(legendText(line), "volts");
    EXPECT_EQ(Exec("a.caption = 'amps'"), "");
    EXPECT_EQ(legendText(line), "amps");
    EXPECT_EQ(Eval("a.caption"), "amps");

    // Line styles and colours; bars keep their look.
    struct StyleRow {
        const char *chunk;
        const char *error;
        Qt::PenStyle style;
        int width;
    };
    // The rows build on each other. Dotted and dashed lines get width 0 and a solid one returns to
    // 2; the refused 'wavy' leaves the dash of the row before.
    const StyleRow styles[] = {
        {"a:set_line_style('DOT')", "", Qt::DotLine, 0},
        {"a:set_line_style('dash')", "", Qt::DashLine, 0},
        {"a:set_line_style('wavy')", "t:1: bad argument #1 to 'set_line_style' (Invalid line style)",
         Qt::DashLine, 0},
        {"a:set_line_style('Solid')", "", Qt::SolidLine, 2},
    };
    for (const StyleRow &r : styles) {
        SCOPED_TRACE(r.chunk);
        EXPECT_EQ(Exec(r.chunk), r.error);
        EXPECT_EQ(line->Line()->pen().style(), r.style);
        EXPECT_EQ(line->Line()->pen().width(), r.width);
    }
    // A bar series accepts the call without an error and stays solid, so a script can style its
    // series without asking for their type.
    EXPECT_EQ(Exec("b:set_line_style('dot')"), "");
    EXPECT_EQ(bars->LineStyle(), corbane::TChartLineStyle::Solid);
    EXPECT_EQ(Exec("a:set_color(10, 20, 30)"), "");
    EXPECT_EQ(line->Line()->pen().color(), QColor(10, 20, 30));
    // 256 is one above the largest colour part. Red, green and blue are arguments 1 to 3, as self
    // is not counted in a colon call.
    EXPECT_EQ(Exec("a:set_color(10, 20, 256)"),
              "t:1: bad argument #3 to 'set_color' (must be between 0 and 255)");
    EXPECT_EQ(Exec("a:clear()"), "");
    EXPECT_TRUE(line->Points().empty());
    EXPECT_EQ(line->Line()->count(), 0);

    // Removing the second of three keeps the list dense.
    EXPECT_EQ(Exec("b:remove()"), "");
    EXPECT_EQ(chart->SeriesCount(), 2);
    EXPECT_EQ(Eval("c.series[1] == a and c.series[2] == d and c.series[3] == nil"), "true");
    // A removed series keeps its Lua table but loses the link to its chart and to the C++ object.
    // Its methods then raise an error instead of reaching a series that is gone.
    EXPECT_EQ(Eval("b.chart"), "nil");
    EXPECT_EQ(Exec("b:add(1, 1)"), "t:1: calling 'add' on bad self (Not a valid chart series)");
    EXPECT_EQ(Exec("b:remove()"), "t:1: calling 'remove' on bad self (Not a valid chart series)");
    // Reading caption goes through the __index function, not through a method call, so Lua words
    // the error with an argument number. The leading "error: " comes from the helper that
    // evaluates the expression.
    EXPECT_EQ(Eval("b.caption"), "error: t:1: bad argument #1 to '__index' (Not a valid chart series)");

    // clear_all: every object unbound, a new empty list.
    EXPECT_EQ(Exec("old = c.series c:clear_all()"), "");
    EXPECT_EQ(chart->SeriesCount(), 0);
    EXPECT_EQ(Eval("#c.series .. ' ' .. tostring(c.series ~= old)"), "0 true");
    EXPECT_EQ(Exec("d:add(1, 1)"), "t:1: calling 'add' on bad self (Not a valid chart series)");
    // Unlike remove(), clear_all leaves the chart field of the series as it was. A script cannot
    // tell from that field whether the series is still bound.
    EXPECT_EQ(Eval("d.chart == c"), "true");
}

TEST_F(ChartGauge, SaveWritesAPngOfTheChart)
{
    ASSERT_TRUE(Load("c = gui.add_tab('chart', 'Chart')\n"
                     "s = c:add_series('line', 'up')\n"
                     "for i = 1, 10 do s:add(i, i * i) end\n"));
    TResultSheet_Chart *chart = Chart(0);
    ASSERT_NE(chart, nullptr);
    // The picture has the size of the chart's view, so the window must be shown and its layout
    // served before anything is saved or measured.
    form->resize(823, 393);
    form->show();
    PumpFor(50);
    const fs::path dir = OutFolder();
    ASSERT_EQ(Exec("dir = '" + dir.string() + "'"), "");
    struct Row {
        const char *call;
        const char *result;
    };
    // The format may be left out and is PNG then. A folder that does not exist makes save return
    // false without raising a Lua error, in contrast to an invalid format.
    const Row rows[] = {
        {"c:save(dir .. '/chart.png')", "true"},
        {"c:save(dir .. '/upper.png', 'PNG')", "true"},
        {"c:save(dir .. '/missing/chart.png')", "false"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Eval(r.call), r.result) << r.call;
    // The failed save must not have created the folder either.
    EXPECT_FALSE(fs::exists(dir / "missing"));

    const QSize size = chart->View()->size();
    for (const char *name : {"chart.png", "upper.png"}) {
        SCOPED_TRACE(name);
        const PngHeader header = ReadPngHeader(dir / name);
        EXPECT_EQ(header.Width, static_cast<uint32_t>(size.width()));
        EXPECT_EQ(header.Height, static_cast<uint32_t>(size.height()));
        EXPECT_EQ(header.BitDepth, 8);
        // The header alone would also match a file whose picture data is damaged, so the file is
        // decoded in full as well.
        QImageReader reader(QString::fromStdString((dir / name).string()));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), size);
        // An empty picture would have a colour or two; axes, line and smoothed text give many
        // more.
        EXPECT_GT(ui_test::CountColours(image), 8);
    }
}

// One or two gauges fill a single row. From three on there are two rows, the upper one takes the
// larger half, and the lower one is centred. With 5 gauges on 600 x 400 there are 3 columns of
// 200, and the 2 lower cells start at (600 - 2 * 200) / 2 = 100.
TEST_F(ChartGauge, GaugesAreLaidOutInOneOrTwoRows)
{
    ASSERT_TRUE(Load("g = gui.add_tab('gauge', 'Gauges')\n"));
    TResultSheet_Gauge *sheet = Gauges(0);
    ASSERT_NE(sheet, nullptr);
    sheet->resize(600, 400);
    struct Row {
        int count;
        std::vector<QPoint> cells; // top left of each cell
        QSize cell;
    };
    const Row rows[] = {
        {1, {{0, 0}}, {600, 400}},
        {2, {{0, 0}, {300, 0}}, {300, 400}},
        {3, {{0, 0}, {300, 0}, {150, 200}}, {300, 200}},
        {4, {{0, 0}, {300, 0}, {0, 200}, {300, 200}}, {300, 200}},
        {5, {{0, 0}, {200, 0}, {400, 0}, {100, 200}, {300, 200}}, {200, 200}},
        {6, {{0, 0}, {200, 0}, {400, 0}, {0, 200}, {200, 200}, {400, 200}}, {200, 200}},
    };
    // Each pass adds one gauge to the same tab, so the rows must stay in order of count without a
    // gap. The earlier gauges are checked again each time, because a new one moves them.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.count);
        EXPECT_EQ(Exec("x = g:add_gauge('G" + std::to_string(r.count) + "')"), "");
        ASSERT_EQ(sheet->GaugeCount(), r.count);
        EXPECT_EQ(Eval("#g.gauge"), std::to_string(r.count));
        for (int i = 0; i < r.count; ++i) {
            TGaugePanel *panel = sheet->GetGauge(i);
            EXPECT_EQ(panel->BoundsRect(), QRect(r.cells[static_cast<std::size_t>(i)], r.cell)) << i;
            // A square centred across the cell, its title right above it.
            const QRect gauge = panel->Gauge()->geometry();
            const QRect title = panel->TitleLabel()->geometry();
            EXPECT_EQ(gauge.width(), gauge.height());
            EXPECT_GE(gauge.width(), 100);
            EXPECT_EQ(gauge.center().x(), panel->BoundsRect().center().x());
            // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the first
            // row below the title.
            EXPECT_EQ(title.bottom() + 1, gauge.top());
            EXPECT_EQ(title.left(), panel->BoundsRect().left());
            EXPECT_EQ(title.width(), r.cell.width());
        }
    }
    // Six gauges are the limit. This error carries no "t:1:" position, unlike the argument errors,
    // and neither the sheet nor the script's list has grown after it.
    EXPECT_EQ(Exec("g:add_gauge('seventh')"), "Failed to create a gauge");
    EXPECT_EQ(sheet->GaugeCount(), 6);
    EXPECT_EQ(Eval("#g.gauge"), "6");
    EXPECT_EQ(Exec("g:add_gauge()"), "t:1: bad argument #1 to 'add_gauge' (string expected, got no value)");

    // Cells never go below the first gauge's minimum size.
    TGaugePanel *first = sheet->GetGauge(0);
    // The least cell is a square dial with the title's height on top, so its height follows from
    // its width.
    EXPECT_EQ(first->MinHeight(), first->MinWidth() + first->TitleHeight());
    EXPECT_LE(first->MinWidth(), 125);
    // With six gauges in 3 columns and 2 rows, 100 x 100 would leave cells of about 33 x 50, well
    // below the minimum.
    sheet->resize(100, 100);
    EXPECT_EQ(first->BoundsRect().size(), QSize(first->MinWidth(), first->MinHeight()));
}

// Two rows of cells taller than the window's page: the cells keep their
// minimum height and the page scrolls.
TEST_F(ChartGauge, AGaugeTabTooSmallForItsCellsScrolls)
{
    // Three gauges are the fewest that need two rows, hence the factor of 2 in the heights below.
    ASSERT_TRUE(Load("g = gui.add_tab('gauge', 'G') for i = 1, 3 do g:add_gauge('x') end\n"));
    form->resize(823, 393);
    form->show();
    PumpFor(50);
    TResultSheet_Gauge *sheet = Gauges(0);
    ASSERT_NE(sheet, nullptr);
    const int minHeight = sheet->GetGauge(0)->MinHeight();
    // A precondition of the test: if both rows fitted into the sheet there would be nothing to
    // scroll, and the checks after it would mean nothing.
    ASSERT_LT(sheet->height(), 2 * minHeight);
    EXPECT_EQ(sheet->Client()->height(), 2 * minHeight);
    // The third gauge is alone in the lower row, so its bottom edge is the end of the scrolled
    // content.
    EXPECT_EQ(sheet->GetGauge(2)->BoundsRect().bottom() + 1, 2 * minHeight);
    EXPECT_TRUE(sheet->ScrollBox()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(sheet->ScrollBox()->horizontalScrollBar()->isVisible());
    // The content takes the viewport's width, which is what the vertical bar leaves over. At the
    // full width of the sheet it would be too wide and bring up the horizontal bar as well.
    EXPECT_EQ(sheet->Client()->width(), sheet->ScrollBox()->viewport()->width());
}

TEST_F(ChartGauge, GaugeValuesRangesAndTheRedZone)
{
    ASSERT_TRUE(Load("g = gui.add_tab('gauge', 'Gauges')\nx = g:add_gauge('Rate')\n"));
    TResultSheet_Gauge *sheet = Gauges(0);
    ASSERT_NE(sheet, nullptr);
    TGaugePanel *panel = sheet->GetGauge(0);
    framework::ui::TRateGauge *gauge = panel->Gauge();
    // The defaults.
    EXPECT_EQ(panel->MinValue(), 0);
    EXPECT_EQ(panel->MaxValue(), 100);
    EXPECT_EQ(panel->Threshold(), 100);
    EXPECT_EQ(panel->Precision(), 2);
    EXPECT_EQ(panel->AnimationSpeed(), 3);
    EXPECT_EQ(gauge->MajorDivisions(), 10);
    EXPECT_EQ(Eval("x.caption .. ' ' .. tostring(x.tab == g)"), "Rate true");
    EXPECT_EQ(panel->TitleLabel()->text().toStdString(), "Rate");
    EXPECT_TRUE(panel->TitleLabel()->font().bold());
    EXPECT_EQ(Eval("getmetatable(x) == debug.getregistry()['gui.gauge.mt']"), "true");

    // Expected state after each chunk. sweep is the angle of the red zone, where the full range
    // takes 270; divisions is the range divided by the step.
    struct Row {
        const char *chunk;
        const char *readout;
        bool zone;
        int sweep;
        bool red;
        int divisions;
    };
    // Each row continues from the gauge of the row before. Values are held within the range: -5
    // reads 0.00 and 150 reads 100.00. A value above 0 that would round to nothing, such as 0.001,
    // reads 0.01. The text turns red above the threshold, not at it: 50 is green and 50.01 red.
    // For 0 to 200 with threshold 150 the zone is 50 / 200 * 270 = 67.5, rounded to 68, with 200 /
    // 25 = 8 divisions. A threshold below the minimum gives no zone but still a red text. A
    // negative precision works like 0.
    const Row rows[] = {
        {"x:set_value(12.344)", "12.34", false, 0, false, 10},
        {"x:set_value(12.345)", "12.35", false, 0, false, 10},
        {"x:set_value(0.001)", "0.01", false, 0, false, 10},
        {"x:set_value(-5)", "0.00", false, 0, false, 10},
        // Threshold = maximum: no zone, green up to the maximum.
        {"x:set_value(150)", "100.00", false, 0, false, 10},
        {"x:set_range(0, 100, 10, 50)", "100.00", true, 135, true, 10},
        {"x:set_value(50)", "50.00", true, 135, false, 10},
        {"x:set_value(50.01)", "50.01", true, 135, true, 10},
        {"x:set_range(0, 200, 25, 150) x:set_value(10)", "10.00", true, 68, false, 8},
        {"x:set_range(0, 200, 25, -1)", "10.00", false, 0, true, 8},
        {"x:set_range(10, 50)", "10.00", false, 0, false, 4},
        {"x:set_precision(0) x:set_value(12.5)", "13", false, 0, false, 4},
        {"x:set_precision(-3) x:set_value(12.4)", "12", false, 0, false, 4},
        // An empty range: no zone, the needle at the start, no fault.
        {"x:set_precision(2) x:set_range(20, 20, 10, 20) x:set_value(5)", "20.00", false, 0, false, 0},
        {"x:set_range(20, 20, 10, 10) x:set_value(30)", "20.00", false, 0, true, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.chunk);
        EXPECT_EQ(Exec(r.chunk), "");
        EXPECT_EQ(gauge->ReadoutText().toStdString(), r.readout);
        EXPECT_EQ(gauge->HasRedZone(), r.zone);
        EXPECT_EQ(gauge->RedZoneSweep(), r.sweep);
        EXPECT_EQ(gauge->ReadoutColor(), r.red ? QColor(255, 0, 0, 128) : QColor(0, 128, 0, 128));
        EXPECT_EQ(gauge->MajorDivisions(), r.divisions);
        // The panel and the dial each hold the value, and both must have the one limited to the
        // range.
        EXPECT_EQ(gauge->Value(), panel->Value());
        // Painting the dial runs the drawing code for each row, above all for the empty range,
        // where a division by maximum minus minimum would have a divisor of 0.
        EXPECT_FALSE(gauge->grab().isNull());
    }

    // The needle moves smoothly only for changes above 1 with the animation on.
    sheet->resize(400, 300);
    form->show();
    struct AnimationRow {
        const char *chunk;
        bool animating;
    };
    // The first row jumps because the animation is off, the second because 80 to 79.5 is a change
    // of just 0.5. The third, from 79.5 to 20, is large enough to move smoothly.
    const AnimationRow animations[] = {
        {"x:set_range(0, 100) x:set_animation(0) x:set_value(80)", false},
        {"x:set_animation(3) x:set_value(79.5)", false},
        {"x:set_value(20)", true},
    };
    for (const AnimationRow &r : animations) {
        SCOPED_TRACE(r.chunk);
        EXPECT_EQ(Exec(r.chunk), "");
        EXPECT_EQ(gauge->Animating(), r.animating);
    }
    EXPECT_EQ(gauge->AnimationFactor(), 3);
    // The needle advances while the queues are served, so the test has to pump until it rests. The
    // 2000 ms are an upper limit; the wait ends as soon as the animation does.
    EXPECT_TRUE(PumpFor(2000, [&] { return !gauge->Animating(); }));
    // The needle must end exactly on the value and not at the last step before it.
    EXPECT_EQ(gauge->NeedleValue(), 20);

    EXPECT_EQ(Exec("x.caption = 'Other'"), "");
    EXPECT_EQ(panel->TitleLabel()->text().toStdString(), "Other");
    EXPECT_EQ(Exec("x.set_value(g, 1)"), "t:1: bad argument #1 to 'set_value' (Not a valid gauge)");
    EXPECT_EQ(Exec("g.add_gauge(x, 'y')"), "t:1: bad argument #1 to 'add_gauge' (Not a valid tab)");
}

TEST_F(ChartGauge, RemovingGaugesAndTabsUnbindsTheirObjects)
{
    ASSERT_TRUE(Load("g = gui.add_tab('gauge', 'Gauges')\n"
                     "a = g:add_gauge('A') b = g:add_gauge('B') c = g:add_gauge('C')\n"));
    TResultSheet_Gauge *sheet = Gauges(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Exec("b:remove()"), "");
    EXPECT_EQ(sheet->GaugeCount(), 2);
    // C has moved up into the place of B, in the sheet and in the script's list alike.
    EXPECT_EQ(sheet->GetGauge(1)->GetTitle().toStdString(), "C");
    EXPECT_EQ(Eval("g.gauge[1] == a and g.gauge[2] == c and g.gauge[3] == nil and b.tab == nil"), "true");
    EXPECT_EQ(Exec("b:set_value(1)"), "t:1: calling 'set_value' on bad self (Not a valid gauge)");
    EXPECT_EQ(Exec("old = g.gauge g:clear_all()"), "");
    EXPECT_EQ(sheet->GaugeCount(), 0);
    EXPECT_EQ(Eval("#g.gauge .. ' ' .. tostring(g.gauge ~= old)"), "0 true");
    EXPECT_EQ(Exec("a:set_value(1)"), "t:1: calling 'set_value' on bad self (Not a valid gauge)");

    // The default onremove of both kinds, through remove and clear_tabs;
    // a script's own onremove still leaves no object bound.
    struct Row {
        const char *script;
        const char *removal;
        const char *calls; // of the script's own onremove
    };
    // The last column is the global n after the removal, "nil" where the script sets none. Both
    // tabs share one function in the third row, so it counts 2. In the last row the function
    // clears self.onremove first, so that the nested remove_tab does not call it again.
    const Row rows[] = {
        {"", "c:remove() g:remove()", "nil"},
        {"", "gui.clear_tabs()", "nil"},
        {"c.onremove = function() n = (n or 0) + 1 end g.onremove = c.onremove", "gui.clear_tabs()", "2"},
        // An onremove that removes its own tab: the outer removal finds the
        // tab gone and touches it no more.
        {"c.onremove = function(self) n = 1 self.onremove = nil gui.remove_tab(self) end",
         "c:remove() g:remove()", "1"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.script) + " | " + r.removal);
        ASSERT_TRUE(Load(std::string("c = gui.add_tab('chart', 'C') s = c:add_series('line', 's')\n"
                                     "g = gui.add_tab('gauge', 'G') x = g:add_gauge('x')\n") +
                         r.script + "\n"));
        // Two tabs and no more: loading a script has also dropped the tabs of the one before it.
        ASSERT_EQ(form->TabCount(), 2);
        EXPECT_EQ(Exec(r.removal), "");
        EXPECT_EQ(form->TabCount(), 0);
        // The four calls cover each kind of object: series, gauge, chart tab and gauge tab. All
        // must report a bad self, however their tab was removed.
        EXPECT_EQ(Exec("s:add(1, 1)"), "t:1: calling 'add' on bad self (Not a valid chart series)");
        EXPECT_EQ(Exec("x:set_value(1)"), "t:1: calling 'set_value' on bad self (Not a valid gauge)");
        EXPECT_EQ(Exec("c:save('x.png')"), "t:1: calling 'save' on bad self (Not a valid tab)");
        EXPECT_EQ(Exec("g:add_gauge('y')"), "t:1: calling 'add_gauge' on bad self (Not a valid tab)");
        EXPECT_EQ(Eval("n"), r.calls);
    }
}

// Pixels of the red zone's colour over the black dial.
int RedZonePixels(const QImage &shot)
{
    int n = 0;
    // One known pixel format, whatever the grab delivered.
    const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c(rgb.pixel(x, y));
            // Accepts a red of about 200 with almost no green or blue. The half-transparent red of
            // the readout falls outside: 255 at an alpha of 128 over black gives about 128.
            n += c.red() >= 190 && c.red() <= 210 && c.green() < 15 && c.blue() < 15 ? 1 : 0;
        }
    return n;
}

TEST_F(ChartGauge, ScreenshotsOfAChartAndOfFiveGauges)
{
    // The thresholds run from 65 to 85 and the values from 18 to 90, so just the fifth gauge, 90
    // over 85, is in its red zone. The animation is off so that the needles already rest when the
    // picture is taken.
    ASSERT_TRUE(Load("c = gui.add_tab('chart', 'Chart')\n"
                     "c:set_title('Throughput') c:set_x_title('Second') c:set_y_title('Gbit/s')\n"
                     "l = c:add_series('line', 'Tx')\n"
                     "b = c:add_series('bar', 'Errors')\n"
                     "for i = 1, 12 do l:add(i, 40 + 10 * math.sin(i / 2)) b:add(i, (i % 4) * 5) end\n"
                     "g = gui.add_tab('gauge', 'Gauges')\n"
                     "for i = 1, 5 do local x = g:add_gauge('Lane ' .. i, 0, 100, 10, 60 + i * 5)\n"
                     "  x:set_animation(0) x:set_value(i * 18) end\n"
                     "gui.add_button('Start', nil)\n"));
    form->resize(1000, 720);
    form->show();
    // Kept beyond the loop as the measure for the comparison at the end.
    int zone = 0;
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        form->ResultPages()->setCurrentIndex(page);
        PumpFor(50);
        const QImage shot = form->grab().toImage();
        EXPECT_EQ(shot.size(), form->size());
        EXPECT_GT(ui_test::CountColours(shot), 16);
        if (page == 1) {
            zone = RedZonePixels(shot);
            EXPECT_GT(zone, 1000);
        }
        EXPECT_TRUE(ui_test::SaveScreenshot(shot, std::string(ORVELIN_BUILD_TEST_DIR) + "/screenshots",
                                            page == 0 ? "addon-chart-tab.png" : "addon-gauge-tab.png"));
    }
    // The same gauges without a zone show hardly any of its colour.
    ASSERT_EQ(Exec("for _, x in ipairs(g.gauge) do x:set_range(0, 100) end"), "");
    PumpFor(50);
    // Compared with the count taken before, not with a fixed number, as smoothed edges may still
    // hit the colour here and there.
    EXPECT_LT(RedZonePixels(form->grab().toImage()) * 10, zone);
}

} // namespace
