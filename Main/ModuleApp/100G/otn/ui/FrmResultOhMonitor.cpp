/*
 * Shows the monitored OTN overhead on five pages: overhead bytes with PSI, trail traces, fault
 * reports, a frame window and the stuff positions. OnShow builds the widgets once the valid layers
 * are known, then LayerChanged labels them for one of two layers. From then on UpdateResult copies
 * measured data into the grids, unless the display is paused. The page, the layer and the Max/Min
 * choice together decide the monitor target, and a change of layer or target ends a pause.
 * DrawStuffMap rebuilds both the map picture and the sorted position list, and the paging and
 * click code work on that list.
 */
#include "otn/ui/FrmResultOhMonitor.h"

#include "otn/app/OtnParams.h"
#include "otn/ui/DlgOhCapture.h"
#include "otn/ui/FrmMain.h"

#include "framework/AppBase.h"
#include "framework/CommDef.h"
#include "framework/Exception.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/ParamLink.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <span>

namespace otn
{

using framework::TResultGrid;
using framework::ui::TQvPanelButton;

namespace
{

// The button row starts at y 30 and is 40 high, so it ends at 70 and leaves a gap of 10 above the
// pages.
constexpr int kFrmResultOhMonitorPageTop = 80;
const char *const kTtiNames[8] = {"SM", "PM", "TCM1", "TCM2", "TCM3", "TCM4", "TCM5", "TCM6"};
// The legend colours of the channel monitor.
const QColor kMainTpColor(255, 200, 120);
const QColor kDummyTpColor(200, 220, 255);
// The stuff position list: 5 columns of 12 rows.
constexpr int kStuffListCols = 5;
// With the five columns this gives 5 * 12 = 60 positions a page, the figure FStuffInPage is set
// to.
constexpr int kStuffListRows = 12;
const QColor kStuffMapColor(0xD0, 0xFF, 0xD0);
const QColor kStuffLineColor(0x80, 0x80, 0x80);

// Layer index 0 is the high-order side, anything else the low-order one. The map geometry and the
// bit limit in DrawStuffMap both go through this function, so they describe the same layer.
TMappingLayer StuffLayerOf(int layer_index)
{
    return layer_index == 0 ? mlOtuH : mlOduL;
}

QString FrmResultOhMonitorQ(const std::string &s)
{
    return QString::fromStdString(s);
}

// The callers in this file choose start and count so that the range stays inside the array; the
// last FTFL row is shortened for that reason.
std::string Hex(std::span<const std::uint8_t> bytes, int start, int count)
{
    std::string text;
    HexBytesText(bytes, start, text, " ", count);
    return text;
}

std::string Ascii(std::span<const std::uint8_t> bytes, int start, int count)
{
    std::string text;
    AsciiBytesText(bytes, start, text, '.', count);
    return text;
}

std::string Quoted(std::span<const std::uint8_t> bytes, int start, int count)
{
    return "\"" + Ascii(bytes, start, count) + "\"";
}

} // namespace

// Cuts the 64 trace bytes into eight texts, one for each value row of a TTI column. Hex gives
// eight plain rows of 8 bytes. ASCII follows the identifier fields instead, so its first four rows
// cover 4, 12, 4 and 12 bytes. Without valid data each row reads "--".
std::array<std::string, 8> TtiRows(bool valid, const std::array<std::uint8_t, 64> &bytes, bool ascii)
{
    std::array<std::string, 8> rows;
    if (!valid) {
        rows.fill("--");
        return rows;
    }
    const std::span<const std::uint8_t> b(bytes);
    if (!ascii) {
        for (int r = 0; r < 8; ++r)
            rows[static_cast<std::size_t>(r)] = Hex(b, r * 8, 8);
        return rows;
    }
    // Two 16-byte identifiers, two rows each. For api = 1 the base is 16: row 2 shows byte 16 as a
    // decimal number and bytes 17 to 19 as IS, row 3 shows bytes 20 to 31 as NS.
    for (int api = 0; api < 2; ++api) {
        const int base = api * 16;
        rows[static_cast<std::size_t>(api * 2)] =
            "[0]=" + std::to_string(bytes[static_cast<std::size_t>(base)]) + " IS=" + Quoted(b, base + 1, 3);
        rows[static_cast<std::size_t>(api * 2 + 1)] = "NS=" + Quoted(b, base + 4, 12);
    }
    // The second half of the trace, bytes 32 to 63, has no inner fields and is the same 8-byte
    // split as in hex.
    for (int r = 4; r < 8; ++r)
        rows[static_cast<std::size_t>(r)] = Ascii(b, 32 + (r - 4) * 8, 8);
    return rows;
}

// Cuts the 128 bytes of a fault report into 14 texts: the fault byte with its meaning, the 9
// identifier bytes, then twelve rows of operator bytes. The row order has to match the row headers
// that BuildPages puts on the FTFL grids.
std::array<std::string, 14> FtflRows(bool valid, const std::array<std::uint8_t, 128> &bytes, bool ascii)
{
    std::array<std::string, 14> rows;
    if (!valid) {
        rows.fill("--");
        return rows;
    }
    const std::span<const std::uint8_t> b(bytes);
    std::string fault;
    FtflFaultText(bytes[0], true, fault);
    rows[0] = Hex(b, 0, 1) + " " + fault;
    rows[1] = ascii ? "CC=" + Quoted(b, 1, 3) + " NSC=" + Quoted(b, 4, 6) : Hex(b, 1, 9);
    for (int r = 0; r < 12; ++r) {
        const int start = 10 + r * 10;
        // The last row starts at 10 + 11 * 10 = 120 and has only 8 bytes left, so the count is cut
        // from 10 to 8 to stay inside the array.
        const int count = std::min(10, 128 - start);
        rows[static_cast<std::size_t>(2 + r)] = ascii ? Ascii(b, start, count) : Hex(b, start, count);
    }
    return rows;
}

// Finds the index of the stuff position nearest to a click on the map, or -1 when the click misses
// the cells or there are no positions. The positions must be in ascending order, since a binary
// search runs over them.
int StuffPositionAt(const std::vector<int> &positions, const TStuffMapGeometry &geometry, int x, int y)
{
    const int cols = geometry[0];
    const int rows = geometry[1];
    const int cw = geometry[2];
    const int ch = geometry[3];
    // Outside the cells first: a division would carry a click left of the
    // map into its first column.
    if (positions.empty() || cw <= 0 || ch <= 0 || x < kStuffMapLeft || y < kStuffMapTop ||
        x >= kStuffMapLeft + cols * cw || y >= kStuffMapTop + rows * ch)
        return -1;
    // Pixels become a cell number counted row by row. With 80 columns and cells of 6 by 10 pixels,
    // a click 13 right of and 25 below the map corner is column 2, row 2, so 2 + 2 * 80 = 162.
    const int target = (x - kStuffMapLeft) / cw + (y - kStuffMapTop) / ch * cols;
    const auto at = std::lower_bound(positions.begin(), positions.end(), target);
    // The click lies behind the last position, so the last one is the nearest. The list is not
    // empty here, which keeps the index at 0 or above.
    if (at == positions.end())
        return static_cast<int>(positions.size()) - 1;
    int index = static_cast<int>(at - positions.begin());
    // Compares the neighbours on both sides; a tie goes to the lower one. With positions 3 and 10
    // and target 6 the search stops at 10, but 6 - 3 = 3 is less than 10 - 6 = 4, so index 0 is
    // returned.
    if (index > 0 && target - positions[static_cast<std::size_t>(index - 1)] <= *at - target)
        --index;
    return index;
}

void TStuffMapImage::SetImage(const QImage &image)
{
    FImage = image;
    update();
}

// Draws unscaled from the corner. LayerChanged sizes the widget to the bitmap, so mouse
// coordinates are bitmap pixels and StuffMapClick needs no conversion.
void TStuffMapImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, FImage);
}

// Rounds up and never goes below one page: 61 positions at 60 a page give (61 + 59) / 60 = 2, and
// 0 positions give 1. ShowStuffPage relies on that minimum for its clamp range.
int StuffPageCount(int positions, int in_page)
{
    if (in_page <= 0)
        return 1;
    return std::max(1, (positions + in_page - 1) / in_page);
}

TFrame_ResultOhMonitor::TFrame_ResultOhMonitor(TForm_OTNMain &owner) : TFrame_ResultBase(owner), FMain(owner)
{
}

// Makes a button of the common height 40. The parent widget owns it, so the stored pointers are
// never deleted here.
TQvPanelButton *TFrame_ResultOhMonitor::Toggle(QWidget *parent, const char *caption, int x, int y, int w)
{
    auto *b = new TQvPanelButton(parent);
    b->setText(QString::fromLatin1(caption));
    b->setGeometry(x, y, w, 40);
    return b;
}

// The order matters. Build makes the buttons and the page stack, the layer checks then set the
// flags that BuildPages uses for its layout, and LayerChanged comes after that because it writes
// into the finished grids.
void TFrame_ResultOhMonitor::OnShow()
{
    Build();
    // 1. The layer group only with a low-order layer.
    FHasLowOrder = IsLayerValid(mlOduL);
    std::string name;
    GetLayerName(mlOtuH, name);
    BtnLayerH->setText(FrmResultOhMonitorQ(name));
    GetLayerName(mlOduL, name);
    BtnLayerL->setText(FrmResultOhMonitorQ(name));
    BtnLayerH->setVisible(FHasLowOrder);
    BtnLayerL->setVisible(FHasLowOrder);
    // 2.-8.
    FHasChMonitor = IsLayerValid(mlOdtu);
    FHasStuffMonitor = IsLayerValid(mlGmp);
    BuildPages();
    FTabButtons[pgStuff]->setVisible(FHasStuffMonitor);
    ShowPage(pgOH);
    // 9.
    FCurrentTarget = dmOther;
    // Passing false records the layer in the parameter but sends nothing, so opening the page does
    // not trigger a transfer of its own.
    LayerChanged(0, false);
    UpdatePauseControls();
}

// Creates what is common to the pages: tab buttons, layer buttons, Pause and the empty page stack.
// The loop index serves as the page number, so the captions must keep the order in which the pages
// are later added to the stack.
void TFrame_ResultOhMonitor::Build()
{
    static const char *const kTabs[5] = {"OH", "TTI", "FTFL", "Frame", "Stuff"};
    for (int i = 0; i < 5; ++i) {
        FTabButtons[static_cast<std::size_t>(i)] = Toggle(this, kTabs[i], 8 + i * 88, 30, 80);
        // ShowPage comes first because TargetChanged derives the target from the page number that
        // ShowPage stores.
        connect(FTabButtons[static_cast<std::size_t>(i)], &TQvPanelButton::OnClick, this, [this, i] {
            ShowPage(i);
            TargetChanged();
        });
    }
    BtnLayerH = Toggle(this, "", 470, 30, 110);
    BtnLayerL = Toggle(this, "", 584, 30, 110);
    connect(BtnLayerH, &TQvPanelButton::OnClick, this, [this] { LayerClick(0); });
    connect(BtnLayerL, &TQvPanelButton::OnClick, this, [this] { LayerClick(1); });
    CmdPause = Toggle(this, "Pause", 860, 30, 100);
    CmdPause->SetStyle(framework::ui::btToggle);
    connect(CmdPause, &TQvPanelButton::OnClick, this, [this] { UpdatePauseControls(); });
    Pages = new QStackedWidget(this);
    Pages->setGeometry(8, kFrmResultOhMonitorPageTop, 960, 527);
}

// Fills the page stack in the order OH, TTI, FTFL, Frame, Stuff, which ShowPage depends on when it
// uses the page number as stack index. FHasChMonitor must be set before, as it moves the PSI
// texts.
void TFrame_ResultOhMonitor::BuildPages()
{
    const auto valueGrid = [this](QWidget *parent, int cols, int rows) {
        auto *grid = new TResultGrid(parent);
        framework::SetupResultGrid(grid, framework::ResultColor::Value);
        grid->SetColCount(cols);
        grid->SetRowCount(rows);
        return grid;
    };
    // 3. OH.
    auto *oh = new QWidget(Pages);
    // Column 0 and row 0 hold headers. Each of the four overhead rows takes two grid rows, labels
    // in 2r - 1 and values in 2r, so overhead row 3 uses grid rows 5 and 6. LayerChanged and
    // UpdateResult use the same formula.
    GridOH = valueGrid(oh, 17, 9);
    GridOH->SetColWidth(0, 32);
    for (int c = 1; c < 17; ++c) {
        GridOH->SetColWidth(c, 56);
        AddColumnHeader(QString::number(c), GridOH, c, 0, 1, 1, Qt::AlignCenter);
    }
    // Room for two lines of text plus edges, measured with the grid's own font so that labels
    // still fit when the font changes.
    const int labelHeight = 5 * framework::kCyEdge + 2 * QFontMetrics(GridOH->font()).height();
    for (int r = 1; r <= 4; ++r) {
        GridOH->SetRowHeight(2 * r - 1, labelHeight);
        GridOH->SetRowHeight(2 * r, 36);
        AddRowHeader(QString::number(r), GridOH, 0, 2 * r, 1, 1, Qt::AlignCenter);
        for (int c = 1; c < 17; ++c)
            AddValueLabel(GridOH, c, 2 * r, Qt::AlignCenter, true);
    }
    FitGridToCells(GridOH);
    // PSI below the grid, or right of the channel monitor where there is one.
    const int belowOh = GridOH->height() + 8;
    // The two channel grids start 376 apart and occupy the left part below the overhead grid, so
    // the PSI texts move to x 756, clear of both.
    const int psiX = FHasChMonitor ? 756 : 0;
    auto *psi = new QLabel(QStringLiteral("PSI[0]:"), oh);
    psi->setGeometry(psiX, belowOh + 4, 70, 28);
    TextPsiValue = new QLabel(oh);
    TextPsiValue->setGeometry(psiX + 74, belowOh + 4, 60, 28);
    TextPsiDescr = new QLabel(oh);
    TextPsiDescr->setWordWrap(true);
    // Below the grid as wide as the longest payload type text (code 0x21);
    // beside the channel monitor in lines.
    TextPsiDescr->setGeometry(FHasChMonitor ? psiX : 140, FHasChMonitor ? belowOh + 36 : belowOh + 4,
                              FHasChMonitor ? 200 : 820, FHasChMonitor ? 80 : 28);
    if (FHasChMonitor)
        BuildChannelMonitor(oh, belowOh);
    Pages->addWidget(oh);
    // 5. TTI: two grids of four fields.
    auto *tti = new QWidget(Pages);
    for (int g = 0; g < 2; ++g) {
        // Grid g and column c show field g * 4 + c - 2. For g = 1 and c = 3 that is field 5, TCM4.
        // ShowTti does the reverse with k / 4 and 2 + k % 4, so both must change together.
        TResultGrid *grid = valueGrid(tti, 6, 9);
        grid->SetColWidth(0, 40);
        grid->SetColWidth(1, 90);
        for (int c = 2; c < 6; ++c)
            grid->SetColWidth(c, 205);
        grid->SetRowHeight(0, grid->DefaultRowHeight() * 3 / 2);
        for (int c = 2; c < 6; ++c)
            AddColumnHeader(FrmResultOhMonitorQ(std::string(kTtiNames[g * 4 + c - 2]) + "-TTI"), grid, c, 0,
                            1, 1, Qt::AlignCenter);
        // The numbers are byte offsets into the trace. At 8 bytes a row, the two identifiers span
        // 2 rows each and the operator part 4, which matches the rows that TtiRows returns.
        AddRowHeader(QStringLiteral("0"), grid, 0, 1, 1, 2, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("SAPI"), grid, 1, 1, 1, 2, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("16"), grid, 0, 3, 1, 2, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("DAPI"), grid, 1, 3, 1, 2, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("32"), grid, 0, 5, 1, 4, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("Operator Specific"), grid, 1, 5, 1, 4, Qt::AlignCenter);
        for (int r = 1; r < 9; ++r)
            for (int c = 2; c < 6; ++c)
                AddValueLabel(grid, c, r, Qt::AlignLeft | Qt::AlignVCenter, true);
        FitGridToCells(grid);
        grid->move(0, g * (grid->height() + 8));
        FTtiGrid[static_cast<std::size_t>(g)] = grid;
    }
    const int ttiY = 2 * (FTtiGrid[0]->height() + 8);
    BtnTtiHex = Toggle(tti, "HEX", 0, ttiY, 80);
    BtnTtiAscii = Toggle(tti, "ASCII", 84, ttiY, 80);
    BtnTtiHex->SetChecked(true);
    // The handlers only keep the two buttons exclusive. The texts change at the next UpdateResult,
    // where ShowTti reads the ASCII button, and this also happens during a pause.
    connect(BtnTtiHex, &TQvPanelButton::OnClick, this, [this] {
        BtnTtiHex->SetChecked(true);
        BtnTtiAscii->SetChecked(false);
    });
    connect(BtnTtiAscii, &TQvPanelButton::OnClick, this, [this] {
        BtnTtiAscii->SetChecked(true);
        BtnTtiHex->SetChecked(false);
    });
    Pages->addWidget(tti);
    // 6. FTFL: forward and backward.
    auto *ftfl = new QWidget(Pages);
    for (int g = 0; g < 2; ++g) {
        TResultGrid *grid = valueGrid(ftfl, 3, 15);
        grid->SetColWidth(0, 40);
        grid->SetColWidth(1, 90);
        grid->SetColWidth(2, 300);
        for (int r = 0; r < 15; ++r)
            grid->SetRowHeight(r, 22);
        AddColumnHeader(QString::fromLatin1(g == 0 ? "Forward" : "Backward"), grid, 2, 0, 1, 1,
                        Qt::AlignCenter);
        AddRowHeader(QStringLiteral("0"), grid, 0, 1, 1, 1, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("FIF"), grid, 1, 1, 1, 1, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("1"), grid, 0, 2, 1, 1, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("OIF"), grid, 1, 2, 1, 1, Qt::AlignCenter);
        // Byte offsets 10, 20 and so on up to 120, equal to the start that FtflRows computes for
        // the same row.
        for (int r = 0; r < 12; ++r)
            AddRowHeader(QString::number(10 + r * 10), grid, 0, 3 + r, 1, 1, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("Operator Specific"), grid, 1, 3, 1, 12, Qt::AlignCenter);
        for (int r = 1; r < 15; ++r)
            AddValueLabel(grid, 2, r, Qt::AlignLeft | Qt::AlignVCenter, true);
        FitGridToCells(grid);
        grid->move(g * (grid->width() + 8), 0);
        FFtflGrid[static_cast<std::size_t>(g)] = grid;
    }
    const int ftflY = FFtflGrid[0]->height() + 8;
    BtnFtflHex = Toggle(ftfl, "HEX", 0, ftflY, 80);
    BtnFtflAscii = Toggle(ftfl, "ASCII", 84, ftflY, 80);
    BtnFtflHex->SetChecked(true);
    connect(BtnFtflHex, &TQvPanelButton::OnClick, this, [this] {
        BtnFtflHex->SetChecked(true);
        BtnFtflAscii->SetChecked(false);
    });
    connect(BtnFtflAscii, &TQvPanelButton::OnClick, this, [this] {
        BtnFtflAscii->SetChecked(true);
        BtnFtflHex->SetChecked(false);
    });
    Pages->addWidget(ftfl);
    // 4. Frame.
    auto *frame = new QWidget(Pages);
    GridFrame = valueGrid(frame, 17, 9);
    GridFrame->SetColWidth(0, 32);
    for (int c = 1; c < 17; ++c)
        GridFrame->SetColWidth(c, 56);
    // The common header row is collapsed, because each of the four frame rows has a header row of
    // its own directly above its values.
    GridFrame->SetRowHeight(0, 0);
    for (int r = 0; r < 4; ++r) {
        GridFrame->SetRowHeight(2 * r + 1, GridFrame->DefaultRowHeight());
        GridFrame->SetRowHeight(2 * r + 2, 36);
        AddRowHeader(QString::number(r + 1), GridFrame, 0, 2 * r + 1, 1, 2, Qt::AlignCenter);
        for (int c = 1; c < 17; ++c) {
            // Left blank here; the numbers depend on the layer and the chosen column, so
            // ShowFrameHeaders writes them.
            AddColumnHeader(QString(), GridFrame, c, 2 * r + 1, 1, 1, Qt::AlignCenter);
            AddValueLabel(GridFrame, c, 2 * r + 2, Qt::AlignCenter, true);
        }
    }
    FitGridToCells(GridFrame);
    const int fy = GridFrame->height() + 8;
    CmdFrameFirst = Toggle(frame, "<<", 0, fy, 60);
    CmdFramePrev = Toggle(frame, "<", 64, fy, 60);
    EditFramePosition = new QLineEdit(frame);
    EditFramePosition->setReadOnly(true);
    EditFramePosition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditFramePosition->setGeometry(132, fy + 4, 120, 32);
    EditFramePosition->setText(QStringLiteral("1"));
    // The field is read-only, so typing does not change it. The filter turns a click or Enter into
    // a number dialog instead.
    EditFramePosition->installEventFilter(this);
    CmdFrameNext = Toggle(frame, ">", 260, fy, 60);
    CmdFrameLast = Toggle(frame, ">>", 324, fy, 60);
    // Looks the parameter up at each click rather than once, because the layer decides which one
    // applies. Without the parameter both ends are 1.
    const auto range = [this](bool max) {
        const auto *p = dynamic_cast<const framework::TIntParameter *>(
            FMain.Otn().Parameters().FindFromID(FrameColumnParam()));
        return p == nullptr ? std::int64_t{1} : (max ? p->MaxValue() : p->MinValue());
    };
    connect(CmdFrameFirst, &TQvPanelButton::OnClick, this, [this, range] { SetFrameColumnNo(range(false)); });
    // The step may leave the allowed range at either end; SetFrameColumnNo clamps it.
    connect(CmdFramePrev, &TQvPanelButton::OnClick, this, [this] { SetFrameColumnNo(FrameColumnNo() - 1); });
    connect(CmdFrameNext, &TQvPanelButton::OnClick, this, [this] { SetFrameColumnNo(FrameColumnNo() + 1); });
    connect(CmdFrameLast, &TQvPanelButton::OnClick, this, [this, range] { SetFrameColumnNo(range(true)); });
    Pages->addWidget(frame);
    // 8. Stuff (the page exists in every build; its tab only with GMP).
    BuildStuffPage();
}

// Builds a Tx and an Rx grid of 8 rows by 10 slots, all cells starting as unassigned. It runs only
// when FHasChMonitor is set, so any code that touches FChGrid has to check that flag first.
void TFrame_ResultOhMonitor::BuildChannelMonitor(QWidget *page, int top)
{
    constexpr int kCellWidth = 30;
    constexpr int kCellHeight = 16;
    for (int side = 0; side < 2; ++side) {
        const int x = side * 376;
        LblCh[static_cast<std::size_t>(side)] =
            new QLabel(QString::fromLatin1(side == 0 ? "Tx" : "Rx"), page);
        LblCh[static_cast<std::size_t>(side)]->setGeometry(x, top, 28, kCellHeight);
        auto *grid = new TResultGrid(page);
        framework::SetupResultGrid(grid, framework::ResultColor::Value);
        grid->SetColCount(11);
        grid->SetRowCount(9);
        grid->SetColWidth(0, 36);
        for (int c = 1; c < 11; ++c) {
            grid->SetColWidth(c, kCellWidth);
            AddColumnHeader(QStringLiteral("+%1").arg(c), grid, c, 0, 1, 1, Qt::AlignCenter);
        }
        AddColumnHeader(QStringLiteral("TS"), grid, 0, 0, 1, 1, Qt::AlignCenter);
        for (int r = 0; r < 9; ++r)
            grid->SetRowHeight(r, kCellHeight);
        for (int r = 1; r < 9; ++r) {
            // Row and column headers add up to the slot number counted from 1: the cell in row
            // "20" under "+4" is slot 24, which has index 23 in the channel map.
            AddRowHeader(QString::number((r - 1) * 10), grid, 0, r, 1, 1, Qt::AlignCenter);
            for (int c = 1; c < 11; ++c) {
                AddValueLabel(grid, c, r, Qt::AlignCenter, true);
                UpdateCell(grid, c, r, QStringLiteral("--"));
                grid->Cell(c, r)->setBackground(kDummyTpColor);
            }
        }
        FitGridToCells(grid);
        grid->move(x + 30, top);
        FChGrid[static_cast<std::size_t>(side)] = grid;
    }
    LblMainTp = new QLabel(QStringLiteral("Main TP"), page);
    LblMainTp->setGeometry(756, top + 118, 96, 24);
    LblDummyTp = new QLabel(QStringLiteral("Dummy TP"), page);
    LblDummyTp->setGeometry(856, top + 118, 104, 24);
    for (auto [label, color] : {std::pair{LblMainTp, kMainTpColor}, std::pair{LblDummyTp, kDummyTpColor}}) {
        label->setAlignment(Qt::AlignCenter);
        // A label paints no background of its own by default, so without this the Window colour
        // set below would not be seen.
        label->setAutoFillBackground(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, color);
        label->setPalette(pal);
    }
}

// Builds the map on the left and the Max/Min choice, position list and page buttons on the right.
// It runs even where the Stuff tab is hidden, because UpdatePauseControls accesses the map widget
// without a null check.
void TFrame_ResultOhMonitor::BuildStuffPage()
{
    auto *stuff = new QWidget(Pages);
    PicStuffMap = new TStuffMapImage(stuff);
    PicStuffMap->move(0, 0);
    PicStuffMap->installEventFilter(this);
    constexpr int x = 560;
    BtnStuffMax = Toggle(stuff, "Max", x, 0, 80);
    BtnStuffMin = Toggle(stuff, "Min", x + 84, 0, 80);
    BtnStuffMax->SetChecked(true);
    // The pair is set before TargetChanged, which reads the Max button to pick the target.
    connect(BtnStuffMax, &TQvPanelButton::OnClick, this, [this] {
        BtnStuffMax->SetChecked(true);
        BtnStuffMin->SetChecked(false);
        TargetChanged();
    });
    connect(BtnStuffMin, &TQvPanelButton::OnClick, this, [this] {
        BtnStuffMin->SetChecked(true);
        BtnStuffMax->SetChecked(false);
        TargetChanged();
    });
    auto *cm = new QLabel(QStringLiteral("Cm(t):"), stuff);
    cm->setGeometry(x + 184, 6, 60, 28);
    TxtCmValue = new QLabel(QStringLiteral("-"), stuff);
    TxtCmValue->setGeometry(x + 248, 6, 140, 28);
    GridStuffPosition = new TResultGrid(stuff);
    framework::SetupResultGrid(GridStuffPosition, framework::ResultColor::Value);
    GridStuffPosition->SetColCount(kStuffListCols);
    GridStuffPosition->SetRowCount(kStuffListRows);
    for (int c = 0; c < kStuffListCols; ++c)
        GridStuffPosition->SetColWidth(c, 70);
    for (int r = 0; r < kStuffListRows; ++r) {
        GridStuffPosition->SetRowHeight(r, 24);
        for (int c = 0; c < kStuffListCols; ++c)
            AddValueLabel(GridStuffPosition, c, r, Qt::AlignRight | Qt::AlignVCenter, true);
    }
    FitGridToCells(GridStuffPosition);
    GridStuffPosition->move(x, 52);
    FStuffInPage = kStuffListCols * kStuffListRows;
    const int y = 52 + GridStuffPosition->height() + 12;
    BtnStuffFirst = Toggle(stuff, "<<", x, y, 60);
    BtnStuffPrev = Toggle(stuff, "<", x + 64, y, 60);
    EditStuffPosition = new QLineEdit(stuff);
    EditStuffPosition->setReadOnly(true);
    EditStuffPosition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditStuffPosition->setGeometry(x + 128, y + 4, 100, 32);
    EditStuffPosition->setText(QStringLiteral("1"));
    EditStuffPosition->installEventFilter(this);
    BtnStuffNext = Toggle(stuff, ">", x + 232, y, 60);
    BtnStuffLast = Toggle(stuff, ">>", x + 296, y, 60);
    TxtStuffPageCount = new QLabel(QStringLiteral("/ 1"), stuff);
    TxtStuffPageCount->setGeometry(x + 128, y + 44, 100, 28);
    // The four page buttons pass their index unchecked, for example -1 from "<" on the first page;
    // ShowStuffPage brings it into range.
    connect(BtnStuffFirst, &TQvPanelButton::OnClick, this, [this] { ShowStuffPage(0); });
    connect(BtnStuffPrev, &TQvPanelButton::OnClick, this, [this] { ShowStuffPage(FStuffPage - 1); });
    connect(BtnStuffNext, &TQvPanelButton::OnClick, this, [this] { ShowStuffPage(FStuffPage + 1); });
    connect(BtnStuffLast, &TQvPanelButton::OnClick, this, [this] { ShowStuffPage(FStuffPageCount - 1); });
    Pages->addWidget(stuff);
}

// Handles the three watched widgets: a press on the map, and a press or Enter in the two read-only
// position fields. Returning true ends the event there; anything else goes on to the base class.
bool TFrame_ResultOhMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PicStuffMap && event->type() == QEvent::MouseButtonPress && PicStuffMap->isEnabled()) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        StuffMapClick(at.x(), at.y());
        return true;
    }
    if (watched == EditStuffPosition) {
        bool click = event->type() == QEvent::MouseButtonPress;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            click = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        }
        if (click) {
            // A temporary parameter only gives the dialog its value and limits. The user sees
            // pages from 1, while FStuffPage counts from 0, hence the + 1 here and the - 1
            // afterwards.
            framework::TIntParameter param(0, "Stuff Position Page", FStuffPage + 1, 1, FStuffPageCount,
                                           framework::fpDecimal, 5, 0);
            std::int64_t value = param.Value();
            if (framework::ui::EditIntParameter(this, param, value))
                ShowStuffPage(static_cast<int>(value) - 1);
            return true;
        }
    }
    // UpdatePauseControls disables this field during a pause, since the frozen bytes could not
    // follow a new position. The stuff page field has no such condition and can be used while
    // paused.
    if (watched == EditFramePosition && EditFramePosition->isEnabled()) {
        bool click = event->type() == QEvent::MouseButtonPress;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            click = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        }
        if (click) {
            const int w = FrameRowWidth();
            // The position counts through all four rows of the frame, so the upper limit is 4 *
            // 4080 = 16320 on the high-order layer. Text that is no number converts to 0 and is
            // raised to 1.
            framework::TIntParameter param(0, "Position",
                                           std::clamp(EditFramePosition->text().toInt(), 1, 4 * w), 1, 4 * w,
                                           framework::fpDecimal, 5, 0);
            std::int64_t value = param.Value();
            if (framework::ui::EditIntParameter(this, param, value))
                EnterFramePosition(static_cast<int>(value));
            return true;
        }
    }
    return TFrame_ResultBase::eventFilter(watched, event);
}

// Switches the stack and the tab marks, and may force the high-order layer. It does not update the
// monitor target itself; the tab handler calls TargetChanged afterwards.
void TFrame_ResultOhMonitor::ShowPage(int index)
{
    // Without a stuff monitor the highest page allowed is the Frame page.
    FPage = std::clamp(index, 0, static_cast<int>(FHasStuffMonitor ? pgStuff : pgFrame));
    Pages->setCurrentIndex(FPage);
    for (int i = 0; i < 5; ++i)
        FTabButtons[static_cast<std::size_t>(i)]->SetChecked(i == FPage);
    // The Stuff page has a low-order layer only with a low-order GMP.
    const bool loOff = FPage == pgStuff && !IsLayerValid(mlGmpL);
    BtnLayerL->setEnabled(!loOff);
    // Goes through the button so that LayerClick does the full layer change. FPage is already the
    // Stuff page by then, so the target chosen there is the right one.
    if (loOff && BtnLayerL->Checked())
        BtnLayerH->Click();
}

// The check marks are set before the early return, so a click on the layer already shown still
// leaves exactly one button marked.
void TFrame_ResultOhMonitor::LayerClick(int layer_index)
{
    BtnLayerH->SetChecked(layer_index == 0);
    BtnLayerL->SetChecked(layer_index == 1);
    if (layer_index == FCurrentLayer)
        return;
    LayerChanged(layer_index);
    TargetChanged();
    // Needed besides TargetChanged: away from the Stuff page the target stays dmOther and nothing
    // would end the pause, so the grids would keep the old layer's values under the new labels.
    SetPaused(false);
}

// Relabels the overhead and frame grids for the layer. With a stuff monitor it also creates a
// blank map of the layer's size and stores the layer in the module's parameter, which is sent only
// if asked for.
void TFrame_ResultOhMonitor::LayerChanged(int layer_index, bool send)
{
    FCurrentLayer = std::clamp(layer_index, 0, 1);
    BtnLayerH->SetChecked(FCurrentLayer == 0);
    BtnLayerL->SetChecked(FCurrentLayer == 1);
    // The label rows of the layer's overhead fields.
    for (int r = 1; r <= 4; ++r) {
        // Labels of the previous layer may span several columns. The cells are split and blanked
        // first, so no old span or text remains where the new layer has no field.
        GridOH->SplitCells(1, 2 * r - 1);
        for (int c = 1; c < 17; ++c) {
            GridOH->SplitCells(c, 2 * r - 1);
            UpdateCell(GridOH, c, 2 * r - 1, QString());
        }
    }
    const auto layer = static_cast<std::uint8_t>(FCurrentLayer == 0 ? mlOtuH : mlOduL);
    for (int i = 0; i < GetOhLabelCount(layer); ++i) {
        POhLabelInfo label = GetOhLabel(layer, i);
        // Skips fields that do not fit the 4 by 16 grid. A field at column 15 with width 2 ends at
        // 16 and is kept; width 3 would end at 17 and is dropped.
        if (label == nullptr || label->Row < 1 || label->Row > 4 || label->Col < 1 || label->Width < 1 ||
            label->Col + label->Width - 1 > 16)
            continue;
        AddColumnHeader(FrmResultOhMonitorQ(label->Name), GridOH, label->Col, 2 * label->Row - 1,
                        label->Width, 1, Qt::AlignCenter);
    }
    // The row width and the column parameter both change with the layer, so the old row is not
    // carried over and the position starts again in the first row.
    ShowFrameHeaders(false);
    if (!FHasStuffMonitor)
        return;
    // 3. The map of the layer, empty until data comes; the module monitors
    // the layer's stuff from now on.
    GetStuffMapGeometry(StuffLayerOf(FCurrentLayer), FStuffGeometry);
    // The cells plus the left margin for row labels and the top margin for column labels. There is
    // no margin at the right or bottom, so drawing has to stay inside the last cell there.
    FStuffBitmap = QImage(FStuffGeometry[0] * FStuffGeometry[2] + kStuffMapLeft,
                          FStuffGeometry[1] * FStuffGeometry[3] + kStuffMapTop, QImage::Format_RGB32);
    PicStuffMap->resize(FStuffBitmap.size());
    FStuffInPage = kStuffListCols * kStuffListRows;
    // Empties the position list as well as the picture. UpdateStuffPages must follow, or the list
    // and page count would still show the previous layer.
    DrawStuffMap(nullptr, false);
    UpdateStuffPages();
    if (auto *layer = dynamic_cast<framework::TListParameter *>(
            FMain.Otn().Parameters().FindFromID(ID_STUFF_MONITOR_LAYER)))
        layer->SetSelectedIndex(FCurrentLayer);
    if (send)
        SendGroupOf(ID_STUFF_MONITOR_LAYER);
}

// Derives the monitor target from page, layer and Max/Min choice. The pages other than Stuff share
// dmOther, so moving between them keeps a pause, while entering or leaving the Stuff page ends it.
void TFrame_ResultOhMonitor::TargetChanged()
{
    TDataMonitorTarget target = dmOther;
    if (FPage == pgStuff) {
        const bool max = BtnStuffMax->Checked();
        if (FCurrentLayer == 0)
            target = max ? dmStuffHoMax : dmStuffHoMin;
        else
            target = max ? dmStuffLoMax : dmStuffLoMin;
    }
    if (target == FCurrentTarget)
        return;
    FCurrentTarget = target;
    SetPaused(false);
}

// The controls are updated here by hand, so that the result does not depend on whether setting the
// check mark raises a click.
void TFrame_ResultOhMonitor::SetPaused(bool paused)
{
    CmdPause->SetChecked(paused);
    UpdatePauseControls();
}

// Frame navigation works only while running, because it needs new data from the module. The map
// works the other way round: it takes clicks only while paused, when the positions stand still.
void TFrame_ResultOhMonitor::UpdatePauseControls()
{
    const bool on = !Paused();
    for (QWidget *w : {static_cast<QWidget *>(EditFramePosition), static_cast<QWidget *>(CmdFrameFirst),
                       static_cast<QWidget *>(CmdFramePrev), static_cast<QWidget *>(CmdFrameNext),
                       static_cast<QWidget *>(CmdFrameLast)})
        w->setEnabled(on);
    PicStuffMap->setEnabled(!on);
}

std::uint16_t TFrame_ResultOhMonitor::FrameColumnParam() const
{
    return FCurrentLayer == 0 ? ID_FRAME_MONITOR_COLUMN : ID_FRAME_MONITOR_COLUMN_LO;
}

// Columns in one frame row, 4080 for the OTU frame and 3824 for the ODU. Positions in the frame
// are counted as row * width + column, so each conversion must use the width of the current layer.
int TFrame_ResultOhMonitor::FrameRowWidth() const
{
    return FCurrentLayer == 0 ? 4080 : 3824;
}

std::int64_t TFrame_ResultOhMonitor::FrameColumnNo() const
{
    return FMain.Otn().Parameters().GetIntValue(FrameColumnParam(), 1);
}

// Stores the column, refreshes the headers from the stored value and then sends the parameter
// group. The stored value is clamped, so the headers show what was really set. If the layer has no
// such parameter, nothing happens.
void TFrame_ResultOhMonitor::SetFrameColumnNo(std::int64_t value)
{
    framework::TParamMgr &params = FMain.Otn().Parameters();
    auto *p = dynamic_cast<framework::TIntParameter *>(params.FindFromID(FrameColumnParam()));
    if (p == nullptr)
        return;
    p->SetValue(std::clamp(value, p->MinValue(), p->MaxValue()));
    ShowFrameHeaders(true);
    SendGroupOf(FrameColumnParam());
}

// Sends the whole parameter group that contains id. A negative group means the id belongs to none,
// and nothing is sent. A framework exception ends here as a message, so callers continue with the
// value they have set.
void TFrame_ResultOhMonitor::SendGroupOf(std::uint16_t id)
{
    // A refused value is shown and kept.
    try {
        const std::int64_t group = framework::FindSetID(id);
        if (group >= 0)
            FMain.Otn().SendParameters(static_cast<std::uint32_t>(group), FMain.Otn().Parameters(), true);
    } catch (const framework::Exception &e) {
        if (framework::AppInstance != nullptr)
            framework::AppInstance->ShowErrorMessage(&FMain.Otn(), e.Message());
    }
}

// Writes the position field and the numbers over the four value rows from the column parameter.
// The row is not stored anywhere else: keep_row takes it from the text of the field, so that text
// must be valid before the call.
void TFrame_ResultOhMonitor::ShowFrameHeaders(bool keep_row)
{
    const int c = static_cast<int>(FrameColumnNo());
    const int w = FrameRowWidth();
    // At width 4080 the text 8165 gives (8165 - 1) / 4080 = 2, the third row. The - 1 keeps
    // position 4080, the last of the first row, in row 0.
    const int row = keep_row ? std::clamp((EditFramePosition->text().toInt() - 1) / w, 0, 3) : 0;
    EditFramePosition->setText(QString::number(row * w + c));
    // The numbering runs on through the frame: with column 5, the third row starts at 2 * 4080 + 5
    // = 8165.
    for (int i = 0; i < 4; ++i)
        for (int k = 1; k <= 16; ++k)
            UpdateCell(GridFrame, k, 2 * i + 1, QString::number(i * w + c + k - 1));
}

// Splits a position into row and column. Entry 8165 at width 4080 gives 8164 % 4080 + 1 = 5 as the
// column to send, while the row stays in the text.
void TFrame_ResultOhMonitor::EnterFramePosition(int entry)
{
    const int w = FrameRowWidth();
    const int e = std::clamp(entry, 1, 4 * w);
    // Must be written before SetFrameColumnNo, whose header update reads the row back from this
    // text. If the column gets clamped there, the text is rewritten to match.
    EditFramePosition->setText(QString::number(e));
    SetFrameColumnNo((e - 1) % w + 1);
}

void TFrame_ResultOhMonitor::UpdateResult(framework::TMeasDataProvider *, framework::TMeasControl &)
{
    // No widgets exist until OnShow has run, so an earlier result is ignored.
    if (Pages == nullptr)
        return;
    const TMeasDataOTN &data = FMain.Otn().OtnData();
    const auto layer = static_cast<TDataMonitorLayer>(FCurrentLayer);
    // Headers and controls are refreshed even during a pause, so they follow the parameter and the
    // pause state; only the measured values are frozen.
    ShowFrameHeaders(true);
    UpdatePauseControls();
    if (!Paused()) {
        for (int r = 1; r <= 4; ++r)
            for (int k = 1; k <= 16; ++k)
                UpdateCell(GridOH, k, 2 * r, FrmResultOhMonitorQ(data.OhMonitorText(k - 1, r - 1, layer)));
        for (int i = 0; i < 4; ++i)
            for (int k = 1; k <= 16; ++k)
                UpdateCell(GridFrame, k, 2 * i + 2,
                           FrmResultOhMonitorQ(data.FrameMonitorText(k - 1, i, layer)));
        TextPsiValue->setText(FrmResultOhMonitorQ(data.PsiValueText(layer)));
        TextPsiDescr->setText(FrmResultOhMonitorQ(data.PsiMnemonic(layer)));
        if (FHasChMonitor)
            ShowChannels(data);
        if (FPage == pgStuff && FHasStuffMonitor) {
            const TDataMonitor::TStuff &stuff = data.DataMonitor.Stuff;
            // After a switch the data may still belong to the former target. It is then treated as
            // invalid, so a Min map is not shown under Max or a map of one layer under the other.
            const bool valid = stuff.Valid && stuff.DataType == FCurrentTarget;
            DrawStuffMap(&data, valid);
            UpdateStuffPages();
            TxtCmValue->setText(valid ? QString::number(stuff.Cmt) : QStringLiteral("-"));
        }
        // Kept as copies so that the two calls at the end can redraw the paused bytes when the
        // user changes between hex and ASCII.
        FTtiData = data.DataMonitor.TTI[static_cast<std::size_t>(FCurrentLayer)];
        FFtflData = data.DataMonitor.FTFL[static_cast<std::size_t>(FCurrentLayer)];
    }
    ShowTti();
    ShowFtfl();
}

// Fills both channel grids from the slot maps. Slot 23 goes to column 4, row 3, and channel 4 is
// shown as 5, since the display counts from 1.
void TFrame_ResultOhMonitor::ShowChannels(const TMeasDataOTN &data)
{
    const TDataMonitor::TChannel &ch = data.DataMonitor.CH;
    const int tpCount = GetTpCount();
    // The module reports no error per slot: no cell text turns red.
    for (int side = 0; side < 2; ++side) {
        const bool valid = side == 0 ? ch.TxValid : ch.Valid;
        const TChNoMap &map = side == 0 ? ch.Tx.ChNoMap : ch.Map;
        const int mainTp = side == 0 ? ch.Tx.MainTp : ch.RxMainTp;
        TResultGrid *grid = FChGrid[static_cast<std::size_t>(side)];
        for (int slot = 0; slot < kTsSlotCount; ++slot) {
            const int tp = map[static_cast<std::size_t>(slot)];
            // A slot counts as assigned only with valid data and a channel number below the
            // present channel count; otherwise it shows "--" in the dummy colour.
            const bool assigned = valid && tp != kNoTp && tp < tpCount;
            const int col = slot % 10 + 1;
            const int row = slot / 10 + 1;
            UpdateCell(grid, col, row, assigned ? QString::number(tp + 1) : QStringLiteral("--"));
            const QColor color = assigned && tp == mainTp ? kMainTpColor : kDummyTpColor;
            // Sets the background only when it differs, which spares the cell an update at each
            // result.
            if (grid->CellColor(col, row) != color)
                grid->Cell(col, row)->setBackground(color);
        }
    }
    // The transmit side is the module's own only in the normal condition.
    const bool tx = data.Condition.ThroughMode == tcNormal;
    FChGrid[0]->setVisible(tx);
    LblCh[0]->setVisible(tx);
}

// Draws the map and collects the positions of the set bits. Null data or an invalid result gives
// an empty map with grid lines and labels. Callers run UpdateStuffPages next, because the position
// list has been replaced.
void TFrame_ResultOhMonitor::DrawStuffMap(const TMeasDataOTN *data, bool valid)
{
    // LayerChanged creates the bitmap only with a stuff monitor; without one there is nothing to
    // paint on.
    if (FStuffBitmap.isNull())
        return;
    const int cols = FStuffGeometry[0];
    const int rows = FStuffGeometry[1];
    const int cw = FStuffGeometry[2];
    const int ch = FStuffGeometry[3];
    const int colStep = FStuffGeometry[4];
    const int rowStep = FStuffGeometry[5];
    const QRect map(kStuffMapLeft, kStuffMapTop, cols * cw, rows * ch);
    QPainter p(&FStuffBitmap);
    p.fillRect(FStuffBitmap.rect(), palette().color(QPalette::Window));
    p.fillRect(map, kStuffMapColor);
    FStuffPosition.clear();
    if (valid && data != nullptr) {
        // The map may have more cells than the layer has bits, or fewer, so the smaller number
        // bounds both the bit query and the drawing. Walking upwards also leaves the list sorted,
        // as StuffPositionAt requires.
        const int limit = std::min(cols * rows, StuffMapBitCount(StuffLayerOf(FCurrentLayer)));
        for (int pos = 0; pos < limit; ++pos) {
            if (data->GetStuffBit(pos) == 0)
                continue;
            p.fillRect(kStuffMapLeft + pos % cols * cw, kStuffMapTop + pos / cols * ch, cw, ch, Qt::blue);
            FStuffPosition.push_back(pos);
        }
    }
    // Dotted lines at every label step.
    p.setPen(QPen(kStuffLineColor, 1, Qt::DotLine));
    // The test of the step inside the condition is needed: with a step of 0 the counter would not
    // advance and the loop would not end.
    for (int c = colStep; colStep > 0 && c < cols; c += colStep)
        p.drawLine(map.left() + c * cw, map.top(), map.left() + c * cw, map.bottom());
    for (int r = rowStep; rowStep > 0 && r < rows; r += rowStep)
        p.drawLine(map.left(), map.top() + r * ch, map.right(), map.top() + r * ch);
    // The labels: "+n" over the columns, the row's first position left of it.
    QFont font = p.font();
    font.setPointSize(10);
    p.setFont(font);
    p.setPen(Qt::black);
    std::vector<int> colLabels = {1};
    for (int n = colStep; colStep > 0 && n < cols; n += colStep)
        colLabels.push_back(n);
    // The last column gets a label even when it is no multiple of the step, and only one. With 80
    // columns and a step of 10 the loop ends at 70 and 80 is added here.
    if (colLabels.back() != cols)
        colLabels.push_back(cols);
    for (int n : colLabels) {
        // Over its column, kept inside the bitmap at the right.
        const QString text = QStringLiteral("+%1").arg(n);
        const int w = p.fontMetrics().horizontalAdvance(text);
        const int x = std::min(map.left() + (n - 1) * cw - 4, FStuffBitmap.width() - w);
        p.drawText(QRect(x, 0, w, kStuffMapTop), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    std::vector<int> rowLabels;
    for (int r = 0; rowStep > 0 && r < rows; r += rowStep)
        rowLabels.push_back(r);
    // The last row is labelled too. With a step of 0 the list is still empty here, and the test
    // for that comes first because back() needs an element.
    if (rowLabels.empty() || rowLabels.back() != rows - 1)
        rowLabels.push_back(rows - 1);
    for (int r : rowLabels) {
        // A long number takes a smaller font to stay in the margin.
        const QString text = QString::number(r * cols);
        QFont fit = font;
        // Stops at 6 points even if the text is still too wide, so the loop ends for any number.
        while (fit.pointSize() > 6 && QFontMetrics(fit).horizontalAdvance(text) > kStuffMapLeft - 3)
            fit.setPointSize(fit.pointSize() - 1);
        p.setFont(fit);
        p.drawText(QRect(0, std::min(map.top() + r * ch + ch / 2 - 8, FStuffBitmap.height() - 16),
                         kStuffMapLeft - 3, 16),
                   Qt::AlignRight | Qt::AlignVCenter, text);
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // Qt draws a one-pixel outline one pixel wider and higher than the rectangle. Moving it up and
    // left by one puts the right and bottom lines on the last pixels of the bitmap instead of
    // outside it.
    p.drawRect(map.adjusted(-1, -1, -1, -1));
    // Finishes painting before the image is handed over, because copying a QImage with an active
    // painter makes a deep copy instead of sharing the data.
    p.end();
    PicStuffMap->SetImage(FStuffBitmap);
}

// Recounts the pages for the new list and shows the old page number again. If the list became
// shorter, ShowStuffPage falls back to the last page.
void TFrame_ResultOhMonitor::UpdateStuffPages()
{
    FStuffPageCount = otn::StuffPageCount(static_cast<int>(FStuffPosition.size()), FStuffInPage);
    TxtStuffPageCount->setText(QStringLiteral("/ %1").arg(FStuffPageCount));
    ShowStuffPage(FStuffPage);
}

// Fills the list row by row. On page 1, n = 7 reads entry 60 + 7 = 67 into column 2, row 1.
// Numbers are shown from 1, so they equal the sum of the row and column labels on the map. Cells
// after the last position are blanked.
void TFrame_ResultOhMonitor::ShowStuffPage(int index)
{
    FStuffPage = std::clamp(index, 0, FStuffPageCount - 1);
    EditStuffPosition->setText(QString::number(FStuffPage + 1));
    for (int n = 0; n < FStuffInPage; ++n) {
        const std::size_t at = static_cast<std::size_t>(FStuffPage) * static_cast<std::size_t>(FStuffInPage) +
                               static_cast<std::size_t>(n);
        UpdateCell(GridStuffPosition, n % kStuffListCols, n / kStuffListCols,
                   at < FStuffPosition.size() ? QString::number(FStuffPosition[at] + 1) : QString());
    }
}

// Opens the list page with the position nearest to the click; index 75 at 60 a page is page 1.
// While running, the list could change under the user, so clicks have no effect then.
void TFrame_ResultOhMonitor::StuffMapClick(int x, int y)
{
    if (!Paused())
        return;
    const int index = StuffPositionAt(FStuffPosition, FStuffGeometry, x, y);
    if (index >= 0 && FStuffInPage > 0)
        ShowStuffPage(index / FStuffInPage);
}

// Writes the stored traces, not the live data, in the form chosen by the ASCII button. Field k
// goes to grid k / 4, column 2 + k % 4, so field 5 is in the second grid, column 3.
void TFrame_ResultOhMonitor::ShowTti()
{
    const bool ascii = BtnTtiAscii->Checked();
    for (int k = 0; k < 8; ++k) {
        const TDataMonitor::TBytes64 &f = FTtiData[static_cast<std::size_t>(k)];
        const std::array<std::string, 8> rows = TtiRows(f.Valid, f.Bytes, ascii);
        TResultGrid *grid = FTtiGrid[static_cast<std::size_t>(k / 4)];
        for (int r = 0; r < 8; ++r)
            UpdateCell(grid, 2 + k % 4, r + 1, FrmResultOhMonitorQ(rows[static_cast<std::size_t>(r)]));
    }
}

// Works like ShowTti for the two stored fault reports: index 0 fills the Forward grid, index 1 the
// Backward one. The 14 rows start below the header row.
void TFrame_ResultOhMonitor::ShowFtfl()
{
    const bool ascii = BtnFtflAscii->Checked();
    for (int d = 0; d < 2; ++d) {
        const TDataMonitor::TFtfl &f = FFtflData[static_cast<std::size_t>(d)];
        const std::array<std::string, 14> rows = FtflRows(f.Valid, f.Bytes, ascii);
        for (int r = 0; r < 14; ++r)
            UpdateCell(FFtflGrid[static_cast<std::size_t>(d)], 2, r + 1,
                       FrmResultOhMonitorQ(rows[static_cast<std::size_t>(r)]));
    }
}

} // namespace otn
