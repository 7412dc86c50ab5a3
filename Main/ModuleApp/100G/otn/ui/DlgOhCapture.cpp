/*
 * Shows the frames of an overhead capture in pop-up grids: as single hex bytes, as scrolling rows,
 * as status bits, or as decoded fault message and trail trace blocks. The caller fills a pop-up's
 * data fields and calls ShowSettings, which clamps the settings and fills the grids through
 * UpdateTable or ShowBlocks. Scrolling, the format buttons and block selection then run the same
 * fill step again over the stored data. The block pop-ups get their row texts from FtflBlockRows
 * and TtiBlockRows, free functions that need no widget. Byte arrays have a fixed length, so
 * DataSize is clamped to kOhCaptureFrames before it bounds an index.
 */
#include "otn/ui/DlgOhCapture.h"

#include "otn/ui/OhCaptureRules.h"

#include <algorithm>
#include <cstdio>

namespace otn
{

using framework::TResultGrid;

namespace
{

constexpr int kTop = 70;
constexpr int kDlgOhCaptureLeft = 16;

} // namespace

// Column widths and row heights must be set before this call, since the size is summed from them.
// Callers then read the grid's width and height to place whatever stands beside or below it.
void FitGridToCells(TResultGrid *grid)
{
    int w = 2, h = 2;
    for (int c = 0; c < grid->ColCount(); ++c)
        w += grid->ColWidth(c);
    for (int r = 0; r < grid->RowCount(); ++r)
        h += grid->RowHeight(r);
    grid->resize(w, h);
}

QString HexByteText(std::uint8_t b)
{
    // Two digits and the terminator. A byte prints as at most FF, so snprintf does not cut it.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", b);
    return QString::fromLatin1(text, 2);
}

namespace
{

// The low `bits` bits of a byte, most significant first.
QString Bits(std::uint8_t value, int bits)
{
    std::string text;
    BinaryText(value, bits, 0, text, ' ');
    return QString::fromStdString(text);
}

void SetBackground(TResultGrid *grid, int col, int row, const QColor &color)
{
    QTableWidgetItem *item = grid->Cell(col, row);
    // A position without an item is skipped, and an unchanged colour is not set again, which
    // spares item updates when a whole table is recoloured on each scroll step.
    if (item != nullptr && item->background().color() != color)
        item->setBackground(color);
}

} // namespace

void OhCaptureColumn(const TCaptureDataOH &data, int row, int col,
                     std::array<std::uint8_t, kOhCaptureFrames> &bytes,
                     std::array<bool, kOhCaptureFrames> &valid)
{
    for (int f = 0; f < kOhCaptureFrames; ++f) {
        bytes[static_cast<std::size_t>(f)] = OhCaptureByte(data, f, row, col);
        valid[static_cast<std::size_t>(f)] = OhCaptureRowValid(data, f, row);
    }
}

// --- One byte over 512 frames ------------------------------------------------------------

TForm_OhCaptureByte::TForm_OhCaptureByte(framework::TForm_App &owner) : TForm_ResultPopup(owner)
{
    Build();
}

TForm_OhCaptureByte::TForm_OhCaptureByte(QWidget *owner) : TForm_ResultPopup(owner)
{
    Build();
}

// Builds two 17 x 17 grids side by side, each with a header row, a header column and 16 x 16 value
// cells, so one grid holds 256 frames. ShowSettings relies on this layout to turn a frame index
// into a cell.
void TForm_OhCaptureByte::Build()
{
    int x = kDlgOhCaptureLeft;
    for (int half = 0; half < 2; ++half) {
        auto *grid = new TResultGrid(this);
        SetupGrid(grid);
        grid->SetColCount(17);
        grid->SetRowCount(17);
        grid->SetColWidth(0, 48);
        for (int c = 1; c < 17; ++c) {
            grid->SetColWidth(c, 30);
            AddColumnHeader(QString::number(c - 1), grid, c, 0, 1, 1, Qt::AlignCenter);
        }
        for (int r = 1; r < 17; ++r) {
            // The row header is the one-based number of the row's first frame, and the column
            // header 0 to 15 is added to it. In the right grid row 3 reads 256 + 2 * 16 + 1 = 289,
            // so column header 12 stands for frame 301.
            AddRowHeader(QString::number(half * 256 + (r - 1) * 16 + 1), grid, 0, r, 1, 1, Qt::AlignCenter);
            for (int c = 1; c < 17; ++c)
                AddValueLabel(grid, c, r, Qt::AlignCenter, true);
        }
        for (int r = 0; r < 17; ++r)
            grid->SetRowHeight(r, 20);
        // Has to follow the width and height loops; the new width then gives the x of the second
        // grid.
        FitGridToCells(grid);
        grid->move(x, kTop);
        x += grid->width() + 12;
        (half == 0 ? GridLeft : GridRight) = grid;
    }
    // x already includes the 12 pixel gap after the right grid. With grids 530 wide and 342 high,
    // x ends at 1100 and the window becomes 1116 x 428.
    setFixedSize(x + kDlgOhCaptureLeft, kTop + GridLeft->height() + 16);
}

// Visits every cell, not just the captured frames, so that texts and the yellow mark of an earlier
// call are overwritten. A cell is empty past DataSize, "-" for a frame that is not valid, and two
// hex digits otherwise.
void TForm_OhCaptureByte::ShowSettings()
{
    const int count = std::clamp(DataSize, 0, kOhCaptureFrames);
    for (int f = 0; f < kOhCaptureFrames; ++f) {
        TResultGrid *grid = f < 256 ? GridLeft : GridRight;
        // Frame index 300 goes to the right grid: column 300 % 16 + 1 = 13 and row (300 % 256) /
        // 16 + 1 = 3.
        const int col = f % 16 + 1;
        const int row = (f % 256) / 16 + 1;
        QString text;
        if (f < count)
            text = DataValid[static_cast<std::size_t>(f)] ? HexByteText(Data[static_cast<std::size_t>(f)])
                                                          : QStringLiteral("-");
        UpdateCell(grid, col, row, text);
        // The default TriggerPosition of -1 equals no frame index, so nothing is marked then.
        SetBackground(grid, col, row,
                      f == TriggerPosition ? QColor(Qt::yellow) : palette().color(QPalette::Window));
    }
}

// --- The scrolling tables ------------------------------------------------------------------

TForm_DialogOhCaptureBase::TForm_DialogOhCaptureBase(framework::TForm_App &owner) : TForm_ResultPopup(owner)
{
    Build();
}

TForm_DialogOhCaptureBase::TForm_DialogOhCaptureBase(QWidget *owner) : TForm_ResultPopup(owner)
{
    Build();
}

void TForm_DialogOhCaptureBase::Build()
{
    GridOhCapture = new TResultGrid(this);
    SetupGrid(GridOhCapture);
    GridOhCapture->move(kDlgOhCaptureLeft, kTop);
    ScrollBar1 = new QScrollBar(Qt::Vertical, this);
    ScrollBar1->setMinimum(0);
    ScrollBar1->hide();
    // UpdateTable is virtual, so moving the bar refills the table of the derived pop-up. The bar's
    // value is the zero-based index of the first frame shown.
    QObject::connect(ScrollBar1, &QScrollBar::valueChanged, this,
                     [this](int position) { UpdateTable(position); });
}

// Takes n + 1 widths: the header column 0 and n value columns. It also moves the scroll bar to the
// new right edge, and SetRowInfo later keeps that x.
void TForm_DialogOhCaptureBase::SetColInfo(const int *widths, int n)
{
    GridOhCapture->SetColCount(n + 1);
    int w = 2;
    for (int c = 0; c <= n; ++c) {
        GridOhCapture->SetColWidth(c, widths[c]);
        w += widths[c];
    }
    GridOhCapture->resize(w, GridOhCapture->height());
    ScrollBar1->setGeometry(GridOhCapture->x() + w, GridOhCapture->y(), 20, GridOhCapture->height());
    // The window can grow here but does not shrink, so a width set earlier is kept when the
    // columns need less.
    setFixedSize(std::max(width(), ScrollBar1->x() + ScrollBar1->width() + kDlgOhCaptureLeft), height());
}

// `rows` counts title rows too, while `visible` counts the rows that hold frames; the scroll range
// comes from `visible` and `data_count` alone.
void TForm_DialogOhCaptureBase::SetRowInfo(int rows, int visible, int data_count)
{
    GridOhCapture->SetRowCount(rows);
    for (int r = 0; r < rows; ++r)
        GridOhCapture->SetRowHeight(r, 20);
    const int h = 2 + rows * 20;
    GridOhCapture->resize(GridOhCapture->width(), h);
    ScrollBar1->setGeometry(ScrollBar1->x(), GridOhCapture->y(), 20, h);
    if (data_count > visible) {
        // The maximum is the last start index that still fills the table: 512 frames with 24
        // visible give 488, which shows indices 488 to 511. Lowering the maximum below the bar's
        // current value makes Qt move the value and emit valueChanged, so UpdateTable can run from
        // inside this call.
        ScrollBar1->setMaximum(data_count - visible);
        ScrollBar1->setPageStep(visible);
        ScrollBar1->show();
    } else {
        ScrollBar1->setMaximum(0);
        ScrollBar1->hide();
    }
    setFixedSize(width(), GridOhCapture->y() + h + 16);
}

// `titles` must have n + 1 entries, because the header column is titled as well.
void TForm_DialogOhCaptureBase::SetTitle(int row, const char *const *titles, int n)
{
    for (int c = 0; c <= n; ++c)
        AddColumnHeader(QString::fromLatin1(titles[c]), GridOhCapture, c, row, 1, 1, Qt::AlignCenter);
}

// Works from FStart, so UpdateTable sets FStart first and calls this last. Column 0 keeps its
// header colour.
void TForm_DialogOhCaptureBase::SetCellColor(int title_rows)
{
    const QColor window = palette().color(QPalette::Window);
    for (int r = title_rows; r < GridOhCapture->RowCount(); ++r) {
        // With two title rows and FStart 100, grid row 7 shows frame 100 + 7 - 2 = 105.
        const int frame = FStart + r - title_rows;
        for (int c = 1; c < GridOhCapture->ColCount(); ++c)
            SetBackground(GridOhCapture, c, r, frame == TriggerPosition ? QColor(Qt::yellow) : window);
    }
}

// --- All bytes of a field -----------------------------------------------------------------

void TForm_OhCaptureByteMulti::ShowSettings()
{
    // Data holds kMaxColumns bytes a frame, so the column count must stay within 1 to 9 before it
    // sizes the widths and indexes the bytes.
    Columns = std::clamp(Columns, 1, kMaxColumns);
    std::vector<int> widths(static_cast<std::size_t>(Columns + 1), 40);
    widths[0] = 50;
    SetColInfo(widths.data(), Columns);
    SetRowInfo(kRows, kRows, std::clamp(DataSize, 0, kOhCaptureFrames));
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c <= Columns; ++c) {
            if (c == 0)
                AddRowHeader(QString(), GridOhCapture, 0, r, 1, 1, Qt::AlignCenter);
            else
                AddValueLabel(GridOhCapture, c, r, Qt::AlignCenter, true);
        }
    // setValue emits valueChanged only when the value changes. A bar already at 0 would leave the
    // table unfilled, hence the direct call that follows.
    ScrollBar1->setValue(0);
    UpdateTable(0);
}

void TForm_OhCaptureByteMulti::UpdateTable(int start_index)
{
    // Stored for SetCellColor, which needs it to find the trigger row.
    FStart = std::max(0, start_index);
    const int count = std::clamp(DataSize, 0, kOhCaptureFrames);
    for (int r = 0; r < kRows; ++r) {
        const int f = FStart + r;
        const bool inData = f < count;
        // Frame numbers count from 1 and also appear on rows past the captured data, whose value
        // cells stay empty. Past the array's end the number is blank too.
        UpdateCell(GridOhCapture, 0, r, f < kOhCaptureFrames ? QString::number(f + 1) : QString());
        for (int c = 1; c <= Columns; ++c) {
            QString text;
            if (inData)
                text = DataValid[static_cast<std::size_t>(f)]
                           ? HexByteText(Data[static_cast<std::size_t>(f)][static_cast<std::size_t>(c - 1)])
                           : QStringLiteral("-");
            UpdateCell(GridOhCapture, c, r, text);
        }
    }
    SetCellColor(0);
}

// --- The status byte -----------------------------------------------------------------------

void TForm_DialogOhCapture3rdByte::ShowSettings()
{
    // Each list has five entries, the header column and four value columns, to match the 4 passed
    // to SetColInfo and SetTitle. The two sets differ because an olSM byte splits its low three
    // bits into two fields, while the other kinds show them as one field with a text beside it.
    static const int kSmWidths[] = {50, 120, 40, 40, 140};
    static const int kStatWidths[] = {50, 80, 40, 80, 240};
    static const char *const kSmBits[] = {"Bit", "1-4", "5", "6", "7-8"};
    static const char *const kSmNames[] = {"Name", "BEI/BIAE", "BDI", "IAE", "RES"};
    static const char *const kStatBits[] = {"Bit", "1-4", "5", "6-8", ""};
    static const char *const kStatNames[] = {"Name", "BEI/BIAE", "BDI", "STAT", ""};
    const bool sm = Kind == olSM;
    SetColInfo(sm ? kSmWidths : kStatWidths, 4);
    // The title rows add to the grid's height but not to the scroll range: 24 rows are drawn and
    // 22 of them hold frames.
    SetRowInfo(kTitleRows + kRows, kRows, std::clamp(DataSize, 0, kOhCaptureFrames));
    SetTitle(0, sm ? kSmBits : kStatBits, 4);
    SetTitle(1, sm ? kSmNames : kStatNames, 4);
    for (int r = kTitleRows; r < kTitleRows + kRows; ++r) {
        AddRowHeader(QString(), GridOhCapture, 0, r, 1, 1, Qt::AlignCenter);
        for (int c = 1; c <= 4; ++c)
            AddValueLabel(GridOhCapture, c, r, Qt::AlignCenter, true);
    }
    ScrollBar1->setValue(0);
    UpdateTable(0);
}

// Frame f stands on grid row kTitleRows + f - FStart. The four cells start as empty strings, so a
// row past the data clears whatever an earlier scroll position left there.
void TForm_DialogOhCapture3rdByte::UpdateTable(int start_index)
{
    FStart = std::max(0, start_index);
    const int count = std::clamp(DataSize, 0, kOhCaptureFrames);
    const bool sm = Kind == olSM;
    for (int r = 0; r < kRows; ++r) {
        const int f = FStart + r;
        const int row = kTitleRows + r;
        UpdateCell(GridOhCapture, 0, row, f < kOhCaptureFrames ? QString::number(f + 1) : QString());
        std::array<QString, 4> cells;
        if (f < count) {
            if (!DataValid[static_cast<std::size_t>(f)]) {
                cells.fill(QStringLiteral("-"));
            } else {
                const std::uint8_t b = Data[static_cast<std::size_t>(f)];
                // Bits takes the low bits, so each field is shifted down first; bit 1 of the
                // titles is the most significant. For 0x1D (0001 1101) bits 1-4 are 0001 and bit 5
                // is 1.
                cells[0] = Bits(static_cast<std::uint8_t>(b >> 4), 4);
                cells[1] = Bits(static_cast<std::uint8_t>(b >> 3), 1);
                if (sm) {
                    // For 0x1D the olSM columns get bit 6 = 1 and bits 7-8 = 01; in the other
                    // kinds the low three bits are shown together as 101.
                    cells[2] = Bits(static_cast<std::uint8_t>(b >> 2), 1);
                    cells[3] = Bits(b, 2);
                } else {
                    cells[2] = Bits(b, 3);
                    cells[3] = QString::fromLatin1(OhStatText(Kind, b));
                }
            }
        }
        for (int c = 1; c <= 4; ++c)
            UpdateCell(GridOhCapture, c, row, cells[static_cast<std::size_t>(c - 1)]);
    }
    SetCellColor(kTitleRows);
}

namespace
{

// The bytes of a block from frame `start`: before the capture, after it,
// not valid or valid.
struct TBlockBytes {
    // These are references, so the arrays must outlive the block; both users build it as a local
    // over their own parameters.
    const std::array<std::uint8_t, kOhCaptureFrames> &data;
    const std::array<bool, kOhCaptureFrames> &valid;
    int end;
    int start;

    // Returns -1 before frame 0, -2 from `end` on, 0 for a captured frame that is not valid and 1
    // for a valid one. The negative test comes first, so `valid` is indexed only within 0 to end -
    // 1.
    int State(int p) const
    {
        const int f = start + p;
        if (f < 0)
            return -1;
        if (f >= end)
            return -2;
        return valid[static_cast<std::size_t>(f)] ? 1 : 0;
    }
    // Does no range check: ask State first, since a negative frame would turn into a huge index.
    std::uint8_t Byte(int p) const { return data[static_cast<std::size_t>(start + p)]; }
    // A position before the capture gives two blanks, as wide as a byte, so the bytes after it
    // stay in their columns. One past the end gives nothing.
    std::string Hex(int p) const
    {
        switch (State(p)) {
        case -1:
            return "  ";
        case -2:
            return "";
        case 0:
            return "--";
        default:
            return HexByteText(Byte(p)).toStdString();
        }
    }
    // Bytes outside the printable ASCII range 32 to 126 become ".", the same mark as a byte that
    // is not valid, so the two look alike in this format.
    std::string Chr(int p) const
    {
        switch (State(p)) {
        case -1:
            return " ";
        case -2:
            return "";
        case 0:
            return ".";
        default:
            return Byte(p) >= 32 && Byte(p) <= 126 ? std::string(1, static_cast<char>(Byte(p))) : ".";
        }
    }
    std::string Chars(int from, int n) const
    {
        std::string s;
        for (int p = from; p < from + n; ++p)
            s += Chr(p);
        return s;
    }
    // n bytes from `from` in HEX, up to the capture's end.
    std::string HexRun(int from, int n) const
    {
        std::string s;
        // Positions rise with k, so once one is past the end the rest are too. Stopping there also
        // avoids trailing separators.
        for (int k = 0; k < n && State(from + k) != -2; ++k) {
            if (k > 0)
                s += ' ';
            s += Hex(from + k);
        }
        return s;
    }
};

} // namespace

// --- Fault messages -------------------------------------------------------------------------

std::array<std::string, 14> FtflBlockRows(const std::array<std::uint8_t, kOhCaptureFrames> &data,
                                          const std::array<bool, kOhCaptureFrames> &valid, int count,
                                          int start, bool ascii)
{
    // The clamp keeps State's end test inside the arrays whatever count is passed.
    const TBlockBytes b{data, valid, std::clamp(count, 0, kOhCaptureFrames), start};
    std::array<std::string, 14> rows;
    if (b.State(0) != -2) {
        rows[0] = b.Hex(0);
        // The fault text is added in both formats, but only for a valid byte; otherwise the row
        // holds just "--" or blanks.
        if (b.State(0) == 1) {
            std::string fault;
            FtflFaultText(b.Byte(0), true, fault);
            rows[0] += " " + fault;
        }
    }
    // Bytes 1 to 9 form one row: in ASCII three characters and then six, in HEX a single run of
    // nine.
    if (b.State(1) != -2)
        rows[1] = ascii ? "CC=\"" + b.Chars(1, 3) + "\" NSC=\"" + b.Chars(4, 6) + "\"" : b.HexRun(1, 9);
    for (int r = 0; r < 12; ++r) {
        // Rows step by ten bytes from byte 10. With count 200 and start 128, r = 6 begins at frame
        // 198 and shows two bytes, while r = 7 would begin at frame 208 and stays empty.
        const int from = 10 + r * 10;
        if (b.State(from) == -2)
            continue;
        // The block ends at byte 127, so the last row, from byte 120, has 8 bytes instead of 10.
        const int n = std::min(10, 128 - from);
        rows[static_cast<std::size_t>(2 + r)] = ascii ? b.Chars(from, n) : b.HexRun(from, n);
    }
    return rows;
}

TForm_OhCaptureFTFL::TForm_OhCaptureFTFL(framework::TForm_App &owner) : TForm_ResultPopup(owner)
{
    Build();
}

TForm_OhCaptureFTFL::TForm_OhCaptureFTFL(QWidget *owner) : TForm_ResultPopup(owner)
{
    Build();
}

// Lays out one header row and the 14 rows of FtflBlockRows, with three neighbouring blocks as
// columns 2 to 4. The grid is sized and moved before the address labels are made, because their
// positions come from its cell rectangles and its edges.
void TForm_OhCaptureFTFL::Build()
{
    GridFtfl = new TResultGrid(this);
    SetupGrid(GridFtfl);
    GridFtfl->SetColCount(5);
    GridFtfl->SetRowCount(15);
    GridFtfl->SetColWidth(0, 40);
    GridFtfl->SetColWidth(1, 90);
    for (int c = 2; c < 5; ++c)
        GridFtfl->SetColWidth(c, 290);
    for (int r = 0; r < 15; ++r)
        GridFtfl->SetRowHeight(r, 20);
    AddRowHeader(QStringLiteral("FIF"), GridFtfl, 0, 1, 2, 1, Qt::AlignCenter);
    AddRowHeader(QStringLiteral("OIF"), GridFtfl, 0, 2, 2, 1, Qt::AlignCenter);
    AddRowHeader(QStringLiteral("Operator Specific"), GridFtfl, 0, 3, 2, 12, Qt::AlignCenter);
    for (int c = 2; c < 5; ++c) {
        AddColumnHeader(QString(), GridFtfl, c, 0, 1, 1, Qt::AlignCenter);
        for (int r = 1; r < 15; ++r)
            AddValueLabel(GridFtfl, c, r, Qt::AlignLeft | Qt::AlignVCenter, true);
    }
    FitGridToCells(GridFtfl);
    constexpr int kAddrWidth = 48;
    GridFtfl->move(kDlgOhCaptureLeft + kAddrWidth + 4, kTop);
    // Address labels beside the rows of bytes 0, 1, 10 and 127.
    const int addrRows[4] = {1, 2, 3, 14};
    // Grid row 14 starts at byte 120, and its label gives the frame of the block's last byte, 127.
    for (std::size_t i = 0; i < 4; ++i) {
        const QRect row = GridFtfl->CellRect(2, addrRows[i]);
        const int y = GridFtfl->y() + row.y();
        LblAddrLeft[i] = new QLabel(this);
        LblAddrLeft[i]->setGeometry(kDlgOhCaptureLeft, y, kAddrWidth, row.height());
        LblAddrLeft[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        LblAddrRight[i] = new QLabel(this);
        LblAddrRight[i]->setGeometry(GridFtfl->x() + GridFtfl->width() + 4, y, kAddrWidth, row.height());
        LblAddrRight[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    const auto button = [this](const char *caption, int x) {
        auto *b = new framework::ui::TQvPanelButton(this);
        b->setText(QString::fromLatin1(caption));
        b->setGeometry(x, 16, 80, 40);
        return b;
    };
    BtnHex = button("HEX", kDlgOhCaptureLeft);
    BtnAscii = button("ASCII", kDlgOhCaptureLeft + 84);
    BtnPrev = button("<", kDlgOhCaptureLeft + 200);
    BtnNext = button(">", kDlgOhCaptureLeft + 284);
    BtnHex->SetChecked(true);
    // The handlers set both buttons themselves, so one format is on at a time. They do so before
    // ShowBlocks, which reads the format back through Ascii().
    QObject::connect(BtnHex, &framework::ui::TQvPanelButton::OnClick, this, [this] {
        BtnHex->SetChecked(true);
        BtnAscii->SetChecked(false);
        ShowBlocks();
    });
    QObject::connect(BtnAscii, &framework::ui::TQvPanelButton::OnClick, this, [this] {
        BtnAscii->SetChecked(true);
        BtnHex->SetChecked(false);
        ShowBlocks();
    });
    QObject::connect(BtnPrev, &framework::ui::TQvPanelButton::OnClick, this, [this] { MoveBlock(-1); });
    QObject::connect(BtnNext, &framework::ui::TQvPanelButton::OnClick, this, [this] { MoveBlock(1); });
    setFixedSize(GridFtfl->x() + GridFtfl->width() + 4 + kAddrWidth + kDlgOhCaptureLeft,
                 GridFtfl->y() + GridFtfl->height() + 16);
}

void TForm_OhCaptureFTFL::ShowSettings()
{
    Offset = std::clamp(Offset, 0, 127);
    // Rounds up to whole blocks, where Offset is the number of positions of block 0 that lie
    // before frame 0. 512 frames with Offset 28 give (512 + 28 + 127) / 128 = 5 blocks; with
    // Offset 0 they give 4.
    FBlockCount = (std::clamp(DataSize, 0, kOhCaptureFrames) + Offset + 127) / 128;
    FCurrentBlock = 0;
    ShowBlocks();
}

bool TForm_OhCaptureFTFL::MoveBlock(int delta)
{
    const int b = FCurrentBlock + delta;
    // The last position allowed has the final two blocks in the first two columns. With 5 blocks b
    // can reach 3, and the third column then lies past the data and is empty. A refused move
    // leaves the view as it was.
    if (b < 0 || b + 2 > FBlockCount)
        return false;
    FCurrentBlock = b;
    ShowBlocks();
    return true;
}

// Redraws all three columns, the address labels and the states of the arrow buttons, so it has to
// run after each change of block or format.
void TForm_OhCaptureFTFL::ShowBlocks()
{
    const bool ascii = Ascii();
    const QColor window = palette().color(QPalette::Window);
    for (int c = 0; c < 3; ++c) {
        const int block = FCurrentBlock + c;
        const int start = block * 128 - Offset;
        // The direction alternates from block to block, and FirstSide shifts its start: with
        // FirstSide 1 block 0 reads "Backward" and block 1 "Forward".
        UpdateCell(GridFtfl, 2 + c, 0,
                   QString::fromLatin1((block + FirstSide) % 2 == 0 ? "Forward" : "Backward"));
        const std::array<std::string, 14> rows = FtflBlockRows(Data, DataValid, DataSize, start, ascii);
        // Without max(start, 0) a TriggerPosition of -1 would fall inside a first block that
        // starts at -28, and that block would turn yellow with no trigger set.
        const bool trigger = TriggerPosition >= std::max(start, 0) && TriggerPosition < start + 128;
        for (int r = 0; r < 14; ++r) {
            UpdateCell(GridFtfl, 2 + c, r + 1, QString::fromStdString(rows[static_cast<std::size_t>(r)]));
            SetBackground(GridFtfl, 2 + c, r + 1, trigger ? QColor(Qt::yellow) : window);
        }
    }
    // The frames of the first two block columns' bytes 0, 1, 10 and 127,
    // shown only where they were captured.
    const int count = std::clamp(DataSize, 0, kOhCaptureFrames);
    const int addrBytes[4] = {0, 1, 10, 127};
    for (int c = 0; c < 2; ++c) {
        const int start = (FCurrentBlock + c) * 128 - Offset;
        const std::array<QLabel *, 4> &labels = c == 0 ? LblAddrLeft : LblAddrRight;
        for (std::size_t i = 0; i < 4; ++i) {
            // With Offset 28, block 0 starts at -28: bytes 0, 1 and 10 have no frame and their
            // labels are hidden, and byte 127 is frame 99. Block 1 gives 100, 101, 110 and 227.
            // These labels count frames from 0.
            const int frame = start + addrBytes[i];
            const bool inside = frame >= 0 && frame < count;
            labels[i]->setText(inside ? QString::number(frame) : QString());
            labels[i]->setVisible(inside);
        }
    }
    BtnPrev->setEnabled(FCurrentBlock > 0);
    // The same limit as in MoveBlock, written for the next block: (FCurrentBlock + 1) + 2 <=
    // FBlockCount.
    BtnNext->setEnabled(FCurrentBlock + 3 <= FBlockCount);
}

// --- Trail traces ---------------------------------------------------------------------------

std::array<std::string, 8> TtiBlockRows(const std::array<std::uint8_t, kOhCaptureFrames> &data,
                                        const std::array<bool, kOhCaptureFrames> &valid, int count, int start,
                                        bool ascii)
{
    const TBlockBytes b{data, valid, std::clamp(count, 0, kOhCaptureFrames), start};
    std::array<std::string, 8> rows;
    for (int r = 0; r < 8; ++r) {
        std::string &row = rows[static_cast<std::size_t>(r)];
        if (b.State(r * 8) == -2)
            continue; // after the last captured frame
        if (!ascii) {
            row = b.HexRun(r * 8, 8);
        } else if (r >= 4) {
            // The last 32 bytes have the same layout in both formats, 8 to a row, so r = 4 starts
            // at byte 32 and r = 7 at byte 56.
            row = b.Chars(32 + (r - 4) * 8, 8);
        } else if (r % 2 == 0) {
            // Rows 0 and 2 open the two 16-byte identifiers at bytes 0 and 16: one byte as a
            // number, then three characters.
            const int base = (r / 2) * 16;
            const int s0 = b.State(base);
            // s0 cannot be -2 here: for an even r the base equals r * 8, which the test at the top
            // of the loop has already checked. The blank therefore stands for a byte before the
            // capture.
            const std::string first = s0 == 1 ? std::to_string(b.Byte(base)) : s0 == 0 ? "." : " ";
            row = "[0]=" + first + " IS=\"" + b.Chars(base + 1, 3) + "\"";
        } else {
            // Rows 1 and 3 carry the remaining 12 characters of an identifier, from byte 4 or byte
            // 20.
            row = "NS=\"" + b.Chars((r / 2) * 16 + 4, 12) + "\"";
        }
    }
    return rows;
}

TForm_OhCaptureTTI::TForm_OhCaptureTTI(framework::TForm_App &owner) : TForm_ResultPopup(owner)
{
    Build();
}

TForm_OhCaptureTTI::TForm_OhCaptureTTI(QWidget *owner) : TForm_ResultPopup(owner)
{
    Build();
}

// Makes four grids of the same shape: three share the nine blocks as 4 + 4 + 1 columns, and the
// fourth repeats the current block. makeGrid sizes each grid before returning it, so the height of
// the first can place the ones below.
void TForm_OhCaptureTTI::Build()
{
    const auto makeGrid = [this](int blocks, int y) {
        auto *grid = new TResultGrid(this);
        SetupGrid(grid);
        // Blocks are chosen by clicking cells, and Qt gives a disabled widget no mouse events.
        grid->setEnabled(true);
        grid->SetColCount(2 + blocks);
        grid->SetRowCount(9);
        grid->SetColWidth(0, 40);
        grid->SetColWidth(1, 90);
        for (int c = 2; c < 2 + blocks; ++c)
            grid->SetColWidth(c, 200);
        for (int r = 0; r < 9; ++r)
            grid->SetRowHeight(r, 20);
        AddRowHeader(QStringLiteral("+0"), grid, 0, 1, 1, 2, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("SAPI"), grid, 1, 1, 1, 2, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("+16"), grid, 0, 3, 1, 2, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("DAPI"), grid, 1, 3, 1, 2, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("+32"), grid, 0, 5, 1, 4, Qt::AlignCenter);
        AddRowHeader(QStringLiteral("Operator Specific"), grid, 1, 5, 1, 4, Qt::AlignCenter);
        for (int c = 2; c < 2 + blocks; ++c) {
            AddColumnHeader(QString(), grid, c, 0, 1, 1, Qt::AlignCenter);
            for (int r = 1; r < 9; ++r)
                AddValueLabel(grid, c, r, Qt::AlignLeft | Qt::AlignVCenter, true);
        }
        FitGridToCells(grid);
        grid->move(kDlgOhCaptureLeft, y);
        return grid;
    };
    FGrid[0] = makeGrid(4, kTop);
    FGrid[1] = makeGrid(4, kTop + FGrid[0]->height() + 8);
    FGrid[2] = makeGrid(1, kTop + 2 * (FGrid[0]->height() + 8));
    LblCurrent = new QLabel(this);
    GridCurrent = makeGrid(1, FGrid[2]->y());
    GridCurrent->move(FGrid[2]->x() + FGrid[2]->width() + 16, FGrid[2]->y());
    LblCurrent->setGeometry(GridCurrent->x(), GridCurrent->y() - 22, 200, 20);
    for (int g = 0; g < 3; ++g)
        QObject::connect(FGrid[static_cast<std::size_t>(g)], &QTableWidget::cellClicked, this,
                         [this, g](int, int col) {
                             // Columns 0 and 1 are row headers. A click on column 4 of the second
                             // grid selects block 1 * 4 + 4 - 2 = 6.
                             if (col >= 2)
                                 SelectBlock(g * 4 + col - 2);
                         });
    BtnHex = new framework::ui::TQvPanelButton(this);
    BtnHex->setText(QStringLiteral("HEX"));
    BtnHex->setGeometry(kDlgOhCaptureLeft, 16, 80, 40);
    BtnAscii = new framework::ui::TQvPanelButton(this);
    BtnAscii->setText(QStringLiteral("ASCII"));
    BtnAscii->setGeometry(kDlgOhCaptureLeft + 84, 16, 80, 40);
    BtnHex->SetChecked(true);
    QObject::connect(BtnHex, &framework::ui::TQvPanelButton::OnClick, this, [this] {
        BtnHex->SetChecked(true);
        BtnAscii->SetChecked(false);
        ShowBlocks();
    });
    QObject::connect(BtnAscii, &framework::ui::TQvPanelButton::OnClick, this, [this] {
        BtnAscii->SetChecked(true);
        BtnHex->SetChecked(false);
        ShowBlocks();
    });
    setFixedSize(std::max(FGrid[0]->x() + FGrid[0]->width(), GridCurrent->x() + GridCurrent->width()) +
                     kDlgOhCaptureLeft,
                 FGrid[2]->y() + FGrid[2]->height() + 16);
}

void TForm_OhCaptureTTI::ShowSettings()
{
    Offset = std::clamp(Offset, 0, 63);
    // 512 frames fill exactly eight blocks when aligned. An offset pushes the last frames into a
    // ninth, so its grid shows only then: with Offset 20 block 8 starts at frame 492 and holds 20
    // frames.
    FGrid[2]->setVisible(Offset > 0);
    FCurrentBlock = 0;
    ShowBlocks();
}

void TForm_OhCaptureTTI::SelectBlock(int block)
{
    // The ninth block cannot be chosen while its grid is hidden; a rejected number keeps the
    // current selection.
    if (block < 0 || block >= kBlocks || (block == kBlocks - 1 && Offset == 0))
        return;
    FCurrentBlock = block;
    ShowBlocks();
}

// Redraws all nine blocks even when only the selection moved, because the highlight has to leave
// the old block as well as reach the new one.
void TForm_OhCaptureTTI::ShowBlocks()
{
    const bool ascii = Ascii();
    const QColor window = palette().color(QPalette::Window);
    const QColor selected = palette().color(QPalette::Highlight);
    for (int b = 0; b < kBlocks; ++b) {
        TResultGrid *grid = FGrid[static_cast<std::size_t>(b / 4)];
        const int col = 2 + b % 4;
        const int start = BlockStart(b);
        // The title is the block's first captured frame, counted from 0, so a block that starts
        // before the capture reads 0.
        UpdateCell(grid, col, 0, QString::number(std::max(start, 0)));
        const std::array<std::string, 8> rows = TtiBlockRows(Data, DataValid, DataSize, start, ascii);
        const bool trigger = TriggerPosition >= std::max(start, 0) && TriggerPosition < start + 64;
        for (int r = 0; r < 8; ++r) {
            UpdateCell(grid, col, r + 1, QString::fromStdString(rows[static_cast<std::size_t>(r)]));
            // The selection colour wins over the trigger colour, so the trigger's block is not
            // yellow while it is the current one.
            SetBackground(grid, col, r + 1,
                          b == FCurrentBlock ? selected
                          : trigger          ? QColor(Qt::yellow)
                                             : window);
        }
    }
    // The current block in the other format.
    LblCurrent->setText(QString::fromLatin1(ascii ? "HEX" : "ASCII"));
    const int start = BlockStart(FCurrentBlock);
    UpdateCell(GridCurrent, 2, 0, QString::number(std::max(start, 0)));
    // Passing !ascii gives the format that the buttons do not select, so the current block can be
    // read both ways at once.
    const std::array<std::string, 8> rows = TtiBlockRows(Data, DataValid, DataSize, start, !ascii);
    for (int r = 0; r < 8; ++r)
        UpdateCell(GridCurrent, 2, r + 1, QString::fromStdString(rows[static_cast<std::size_t>(r)]));
}

} // namespace otn
