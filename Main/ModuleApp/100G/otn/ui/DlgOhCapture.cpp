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
constexpr int kLeft = 16;

QString HexText(std::uint8_t b)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", b);
    return QString::fromLatin1(text, 2);
}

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
    if (item != nullptr && item->background().color() != color)
        item->setBackground(color);
}

void FitGrid(TResultGrid *grid)
{
    int w = 2, h = 2;
    for (int c = 0; c < grid->ColCount(); ++c)
        w += grid->ColWidth(c);
    for (int r = 0; r < grid->RowCount(); ++r)
        h += grid->RowHeight(r);
    grid->resize(w, h);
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

void TForm_OhCaptureByte::Build()
{
    int x = kLeft;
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
            AddRowHeader(QString::number(half * 256 + (r - 1) * 16 + 1), grid, 0, r, 1, 1, Qt::AlignCenter);
            for (int c = 1; c < 17; ++c)
                AddValueLabel(grid, c, r, Qt::AlignCenter, true);
        }
        for (int r = 0; r < 17; ++r)
            grid->SetRowHeight(r, 20);
        FitGrid(grid);
        grid->move(x, kTop);
        x += grid->width() + 12;
        (half == 0 ? GridLeft : GridRight) = grid;
    }
    resize(x + kLeft, kTop + GridLeft->height() + 16);
}

void TForm_OhCaptureByte::ShowSettings()
{
    const int count = std::clamp(DataSize, 0, kOhCaptureFrames);
    for (int f = 0; f < kOhCaptureFrames; ++f) {
        TResultGrid *grid = f < 256 ? GridLeft : GridRight;
        const int col = f % 16 + 1;
        const int row = (f % 256) / 16 + 1;
        QString text;
        if (f < count)
            text = DataValid[static_cast<std::size_t>(f)] ? HexText(Data[static_cast<std::size_t>(f)])
                                                          : QStringLiteral("-");
        UpdateCell(grid, col, row, text);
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
    GridOhCapture->move(kLeft, kTop);
    ScrollBar1 = new QScrollBar(Qt::Vertical, this);
    ScrollBar1->setMinimum(0);
    ScrollBar1->hide();
    QObject::connect(ScrollBar1, &QScrollBar::valueChanged, this,
                     [this](int position) { UpdateTable(position); });
}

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
    resize(std::max(width(), ScrollBar1->x() + ScrollBar1->width() + kLeft), height());
}

void TForm_DialogOhCaptureBase::SetRowInfo(int rows, int visible, int data_count)
{
    GridOhCapture->SetRowCount(rows);
    for (int r = 0; r < rows; ++r)
        GridOhCapture->SetRowHeight(r, 20);
    const int h = 2 + rows * 20;
    GridOhCapture->resize(GridOhCapture->width(), h);
    ScrollBar1->setGeometry(ScrollBar1->x(), GridOhCapture->y(), 20, h);
    if (data_count > visible) {
        ScrollBar1->setMaximum(data_count - visible);
        ScrollBar1->setPageStep(visible);
        ScrollBar1->show();
    } else {
        ScrollBar1->setMaximum(0);
        ScrollBar1->hide();
    }
    resize(width(), GridOhCapture->y() + h + 16);
}

void TForm_DialogOhCaptureBase::SetTitle(int row, const char *const *titles, int n)
{
    for (int c = 0; c <= n; ++c)
        AddColumnHeader(QString::fromLatin1(titles[c]), GridOhCapture, c, row, 1, 1, Qt::AlignCenter);
}

void TForm_DialogOhCaptureBase::SetCellColor(int title_rows)
{
    const QColor window = palette().color(QPalette::Window);
    for (int r = title_rows; r < GridOhCapture->RowCount(); ++r) {
        const int frame = FStart + r - title_rows;
        for (int c = 1; c < GridOhCapture->ColCount(); ++c)
            SetBackground(GridOhCapture, c, r, frame == TriggerPosition ? QColor(Qt::yellow) : window);
    }
}

// --- All bytes of a field -----------------------------------------------------------------

void TForm_OhCaptureByteMulti::ShowSettings()
{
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
    ScrollBar1->setValue(0);
    UpdateTable(0);
}

void TForm_OhCaptureByteMulti::UpdateTable(int start_index)
{
    FStart = std::max(0, start_index);
    const int count = std::clamp(DataSize, 0, kOhCaptureFrames);
    for (int r = 0; r < kRows; ++r) {
        const int f = FStart + r;
        const bool inData = f < count;
        UpdateCell(GridOhCapture, 0, r, f < kOhCaptureFrames ? QString::number(f + 1) : QString());
        for (int c = 1; c <= Columns; ++c) {
            QString text;
            if (inData)
                text = DataValid[static_cast<std::size_t>(f)]
                           ? HexText(Data[static_cast<std::size_t>(f)][static_cast<std::size_t>(c - 1)])
                           : QStringLiteral("-");
            UpdateCell(GridOhCapture, c, r, text);
        }
    }
    SetCellColor(0);
}

// --- The status byte -----------------------------------------------------------------------

void TForm_DialogOhCapture3rdByte::ShowSettings()
{
    static const int kSmWidths[] = {50, 120, 40, 40, 140};
    static const int kStatWidths[] = {50, 80, 40, 80, 240};
    static const char *const kSmBits[] = {"Bit", "1-4", "5", "6", "7-8"};
    static const char *const kSmNames[] = {"Name", "BEI/BIAE", "BDI", "IAE", "RES"};
    static const char *const kStatBits[] = {"Bit", "1-4", "5", "6-8", ""};
    static const char *const kStatNames[] = {"Name", "BEI/BIAE", "BDI", "STAT", ""};
    const bool sm = Kind == olSM;
    SetColInfo(sm ? kSmWidths : kStatWidths, 4);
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
                cells[0] = Bits(static_cast<std::uint8_t>(b >> 4), 4);
                cells[1] = Bits(static_cast<std::uint8_t>(b >> 3), 1);
                if (sm) {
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

} // namespace otn
