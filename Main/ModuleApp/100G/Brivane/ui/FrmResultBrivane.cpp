/*
 * Shows the records of a capture file in a grid that holds at most 20 of them, and moves that page
 * through the file. LoadFile reads and decodes the file, replaces FData only on success and calls
 * ShowContents, which fits the rows and controls to the record count. The paging buttons, scroll
 * bar, trigger jump and keypad go through GoToPosition, which clamps FPosition and has FillGrid
 * redraw the rows from FData. BuildGrid must run before the first load, since FillGrid writes into
 * cells that already exist. FPosition counts from 1, scroll bar values and record indexes from 0.
 */
#include "Brivane/ui/FrmResultBrivane.h"

#include "port/file.h"
#include "port/msgbox.h"
#include "port/numfmt.h"
#include "port/paths.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace brivane
{

// BuildGrid merges equal row-0 headings of neighbouring columns only: the two OH entries share one
// cell, while the two CRC entries, columns 3 and 9, stay apart.
const TColumnInfo ColumnInfo[kColumnCount] = {{55, "No.", ""},
                                              {50, "OH", "JC1"},
                                              {50, "OH", "JC2"},
                                              {50, "CRC", "JC3"},
                                              {52, "Valid/Invalid", "JC1"},
                                              {52, "Valid/Invalid", "JC2"},
                                              {175, "Status", ""},
                                              {90, "Cm(t)", ""},
                                              {80, "CnD Sum", "JC4/JC5"},
                                              {50, "CRC", "JC6"}};

namespace
{

// These indexes must follow the order of ColumnInfo: FillGrid places values by them, while
// headings and widths come from the array.
constexpr int kColNo = 0;
constexpr int kColJc1 = 1;
constexpr int kColJc2 = 2;
constexpr int kColCrcJc3 = 3;
constexpr int kColValidJc1 = 4;
constexpr int kColValidJc2 = 5;
constexpr int kColState = 6;
constexpr int kColCm = 7;
constexpr int kColCnD = 8;
constexpr int kColCrcJc6 = 9;

// Layout in pixels: 22 rows of 21 make the grid 462 high, so from top 52 it ends at 514, inside
// the client height of 526. The column widths add up to 704, so with the scroll bar the right edge
// is at 10 + 704 + 18 = 732.
constexpr int kGridLeft = 10;
constexpr int kGridTop = 52;
constexpr int kRowHeight = 21;
constexpr int kScrollWidth = 18;

const QColor kTriggerRow{255, 255, 0};

QString Hex2(std::uint8_t v)
{
    // The base-16 digits come out in lower case, hence toUpper; 10 gives "0A".
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

// "%6.0n": the number with the thousands separators, at least six characters.
QString Number6(std::int64_t v)
{
    QString s = QString::fromStdString(port::formatInteger(v, port::numberFormat().thousands_separator));
    // Pads on the left and cuts nothing: "42" gets four blanks, a text longer than six stays
    // whole.
    return s.rightJustified(6, QLatin1Char(' '));
}

// An empty why is the test for success. The result can be set together with a why, when the bytes
// were read but the codec refused them.
struct ReadOutcome {
    std::optional<gmpfile::ReadResult> result;
    std::string why;
};

// The whole file, read for records the head announces (no more than the
// largest count allows); the codec checks what came.
ReadOutcome ReadCaptureFile(const std::string &nativeName)
{
    ReadOutcome out;
    int fd = -1;
    if (port::openRegularFile(nativeName, &fd) != port::FileCause::None) {
        out.why = "Cannot open file \"" + nativeName + "\"";
        return out;
    }
    std::vector<std::uint8_t> bytes(gmpfile::kHeadSize);
    std::size_t got = 0;
    bool ok = port::readFile(fd, bytes.data(), bytes.size(), &got) == port::FileCause::None;
    bytes.resize(got);
    // A file shorter than the head skips the record part; the bytes that came still go to the
    // codec for its verdict.
    if (ok && got == gmpfile::kHeadSize) {
        // The record count sits in bytes 8 to 11, lowest byte first: 2C 01 00 00 gives 0x12C =
        // 300. The shifts make this independent of the machine's byte order.
        const std::uint32_t count =
            static_cast<std::uint32_t>(bytes[8]) | static_cast<std::uint32_t>(bytes[9]) << 8 |
            static_cast<std::uint32_t>(bytes[10]) << 16 | static_cast<std::uint32_t>(bytes[11]) << 24;
        // The count is capped before the multiplication, so a huge count in the head cannot ask
        // for more than kMaxRecords records.
        std::uint64_t want =
            static_cast<std::uint64_t>(std::min(count, gmpfile::kMaxRecords)) * gmpfile::kRecordSize;
        // Reading in pieces of 1 MiB lets the buffer grow with the data that really arrives, not
        // with what the head announces. A short piece ends the loop, with the buffer cut to the
        // bytes received.
        constexpr std::size_t kChunk = 1 << 20;
        while (ok && want > 0) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(want, kChunk));
            const std::size_t at = bytes.size();
            bytes.resize(at + piece);
            ok = port::readFile(fd, bytes.data() + at, piece, &got) == port::FileCause::None;
            bytes.resize(at + got);
            if (got < piece)
                break;
            want -= piece;
        }
    }
    port::closeFile(fd);
    if (!ok) {
        out.why = "Cannot read file \"" + nativeName + "\"";
        return out;
    }
    out.result = gmpfile::Read(bytes);
    if (out.result->Error != gmpfile::ReadError::None)
        out.why = std::string(gmpfile::ErrorText(out.result->Error)) + ": \"" + nativeName + "\"";
    return out;
}

} // namespace

// The match is case-sensitive. With neither name the struct's defaults stay: the empty caption and
// Designed place make the constructor keep its own caption and not move the window.
TViewerMode SelectViewerMode(const std::string &argument)
{
    TViewerMode m;
    if (argument.find("Orveli") != std::string::npos) {
        m.Mode = 0;
        m.Caption = QStringLiteral("GMP Capture Viewer");
        m.Place = TViewerMode::At;
        m.TopLeft = QPoint(180, 110);
    } else if (argument.find("Sorwent") != std::string::npos) {
        m.Mode = 1;
        m.Caption = QStringLiteral("Brivane Viewer");
        m.Place = TViewerMode::Centred;
    }
    return m;
}

// The order of the steps matters: the caption is set before the keypad takes its title from it,
// and the load comes last because it resizes the grid and shows or hides controls. Without a file,
// or after a failed load, the empty grid stays.
TForm_ResultBrivane::TForm_ResultBrivane(const TViewerMode &mode, const std::string &fileName,
                                         QWidget *parent)
    : TFrame_ResultBase(parent), FMode(mode), FFileName(fileName)
{
    setObjectName(QStringLiteral("TForm_ResultBrivane"));
    setWindowFlags(Qt::Window | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowTitle(QString::fromLatin1(kFormCaption));

    // Caption and place by the mode.
    if (!mode.Caption.isEmpty())
        setWindowTitle(mode.Caption);
    if (mode.Place == TViewerMode::At) {
        move(mode.TopLeft);
    } else if (mode.Place == TViewerMode::Centred) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect s = screen->availableGeometry();
            // Adding the left and top keeps the window inside the available area when that does
            // not start at 0, 0. An area of 1920 by 1040 at 0, 0 gives 564, 257.
            move(s.left() + (s.width() - kClientWidth) / 2, s.top() + (s.height() - kClientHeight) / 2);
        }
    }

    LblFrame = new QLabel(QStringLiteral("Frame"), this);
    LblFrame->setGeometry(10, 8, 52, 32);
    BtnPrev = new QPushButton(QStringLiteral("<"), this);
    BtnPrev->setObjectName(QStringLiteral("BtnPrev"));
    BtnPrev->setGeometry(64, 8, 36, 32);
    txtPosition = new QLineEdit(this);
    txtPosition->setObjectName(QStringLiteral("txtPosition"));
    // The box only displays the position; the event filter turns clicks and digit keys into a call
    // of the keypad.
    txtPosition->setReadOnly(true);
    txtPosition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtPosition->setGeometry(104, 8, 120, 32);
    txtPosition->installEventFilter(this);
    BtnNext = new QPushButton(QStringLiteral(">"), this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnNext->setGeometry(228, 8, 36, 32);
    LblTrigger = new QLabel(QStringLiteral("Trigger Position"), this);
    LblTrigger->setGeometry(284, 8, 120, 32);
    LblTriggerNo = new QLabel(this);
    LblTriggerNo->setObjectName(QStringLiteral("LblTriggerNo"));
    LblTriggerNo->setGeometry(404, 8, 90, 32);
    btnJump = new QPushButton(QStringLiteral("Jump to Trigger"), this);
    btnJump->setObjectName(QStringLiteral("btnJump"));
    btnJump->setGeometry(500, 8, 140, 32);
    GridBrivane = new TResultGrid(this);
    GridBrivane->setObjectName(QStringLiteral("GridBrivane"));
    ScrollBar1 = new QScrollBar(Qt::Vertical, this);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setPageStep(10);
    ScrollBar1->setRange(0, 0);

    connect(BtnNext, &QPushButton::clicked, this, [this] { GoToPosition(FPosition + 1, true); });
    connect(BtnPrev, &QPushButton::clicked, this, [this] { GoToPosition(FPosition - 1, true); });
    // The bar's value 0 is position 1. The bar already stands where the user put it, so it is not
    // asked to follow.
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int v) { GoToPosition(v + 1, false); });
    // The trigger is an index from 0 and is used here as a position from 1: index 100, shown as
    // number 101, moves to position 100 and so stands in the second record row, below the record
    // before it, unless the clamp stops earlier.
    connect(btnJump, &QPushButton::clicked, this, [this] {
        if (FData.Trigger)
            GoToPosition(*FData.Trigger, true);
    });

    // The keypad, hidden until the position box asks for it.
    FKeypad = new TForm_CustomKeypad(this);
    FKeypad->SetTitle(windowTitle() + QStringLiteral(" - Frame"));
    FKeypad->SetListener(this);
    FKeypad->move(geometry().topRight());

    BuildGrid();
    if (!FFileName.empty())
        LoadFile(FFileName);
}

void TForm_ResultBrivane::BuildGrid()
{
    TResultGrid *g = GridBrivane;
    SetupGrid(g, true);
    g->SetColCount(kColumnCount);
    g->SetRowCount(kHeadRows + kPageRows);
    g->SetDefaultRowHeight(kRowHeight);
    int width = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        g->SetColWidth(c, ColumnInfo[c].Width);
        width += ColumnInfo[c].Width;
    }
    for (int r = 0; r < g->RowCount(); ++r)
        g->SetRowHeight(r, kRowHeight);
    // The headings: a row-0 heading equal to the next column's spans both,
    // a column without a row-1 heading spans both rows.
    for (int c = 0; c < kColumnCount;) {
        // For c = 1 the next heading is also "OH", so span becomes 2, "JC1" and "JC2" go under it
        // one by one, and the walk continues at c = 3.
        const QString h0 = QString::fromLatin1(ColumnInfo[c].Heading0);
        int span = 1;
        while (c + span < kColumnCount && h0 == QLatin1String(ColumnInfo[c + span].Heading0))
            ++span;
        const bool twoRows = ColumnInfo[c].Heading1[0] == '\0';
        SetHeadingCell(h0, g, c, 0, span, twoRows ? 2 : 1, Qt::AlignCenter);
        if (!twoRows)
            for (int k = c; k < c + span; ++k)
                SetHeadingCell(QString::fromLatin1(ColumnInfo[k].Heading1), g, k, 1, 1, 1, Qt::AlignCenter);
        c += span;
    }
    for (int r = kHeadRows; r < g->RowCount(); ++r) {
        // Row 2 is the first record row, so r - 1 numbers the empty grid 1 to 20 until a load
        // writes real record numbers.
        SetHeadingCell(QString::number(r - 1), g, kColNo, r, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
        for (int c = 1; c < kColumnCount; ++c)
            SetValueCell(g, c, r, Qt::AlignCenter);
    }
    g->setGeometry(kGridLeft, kGridTop, width, g->RowHeight(0) * g->RowCount());
    ScrollBar1->setGeometry(kGridLeft + width, kGridTop, kScrollWidth, g->height());
    FPosition = 1;
}

// Reads the name given to the constructor. LoadFile does not store its argument, so after a load
// of another file this goes back to the first one.
bool TForm_ResultBrivane::Reload()
{
    if (FFileName.empty())
        return false;
    return LoadFile(FFileName);
}

bool TForm_ResultBrivane::LoadFile(const std::string &fileName)
{
    std::error_code ec;
    const std::string here = std::filesystem::current_path(ec).string();
    const std::string native = port::nativePath(fileName, here);
    ReadOutcome outcome = ReadCaptureFile(native);
    if (!outcome.why.empty()) {
        // The window keeps what it showed.
        port::messageBox(nullptr, outcome.why, windowTitle().toStdString(), MB_OK | MB_ICONERROR);
        return false;
    }
    // Reached only with an empty why, which ReadCaptureFile leaves just when the codec reported no
    // error, so the result is set.
    FData = std::move(outcome.result->Data);
    // Must be set before ShowContents, as FillGrid does nothing while it is false.
    FLoaded = true;
    ShowContents();
    return true;
}

// The highest position that still fills the page: 300 records give 281, so the last page shows 281
// to 300. The subtraction is signed, so a count below 19 goes negative and is lifted to 1 instead
// of wrapping.
std::int64_t TForm_ResultBrivane::LastPosition() const
{
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(FData.Count) - (kPageRows - 1));
}

void TForm_ResultBrivane::ShowContents()
{
    const std::uint32_t n = FData.Count;
    // Exactly 20 records still fit without paging. With fewer, the grid shrinks to one row a
    // record, so FillGrid never asks for a record past the end.
    const bool paged = n > static_cast<std::uint32_t>(kPageRows);
    const int rows = kHeadRows + (paged ? kPageRows : static_cast<int>(n));
    TResultGrid *g = GridBrivane;
    const int oldRows = g->RowCount();
    g->SetRowCount(rows);
    // Only rows added now need heights and cells. After a file of 5 records (7 rows), one of 300
    // sets up rows 7 to 21.
    for (int r = oldRows; r < rows; ++r) {
        g->SetRowHeight(r, kRowHeight);
        SetHeadingCell(QString(), g, kColNo, r, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
        for (int c = 1; c < kColumnCount; ++c)
            SetValueCell(g, c, r, Qt::AlignCenter);
    }
    g->resize(g->width(), g->RowHeight(0) * rows);
    ScrollBar1->setGeometry(ScrollBar1->x(), ScrollBar1->y(), kScrollWidth, g->height());
    for (QWidget *w : {static_cast<QWidget *>(ScrollBar1), static_cast<QWidget *>(BtnPrev),
                       static_cast<QWidget *>(BtnNext)})
        w->setVisible(paged);
    // A disabled box also keeps the event filter from opening the keypad when there is nothing to
    // page.
    txtPosition->setEnabled(paged);
    btnJump->setVisible(paged && FData.Trigger.has_value());
    LblTrigger->setVisible(FData.Trigger.has_value());
    LblTriggerNo->setVisible(FData.Trigger.has_value());
    // The position stays within the new records.
    GoToPosition(FPosition, true);
}

void TForm_ResultBrivane::GoToPosition(std::int64_t p, bool moveScrollBar)
{
    FPosition = std::clamp<std::int64_t>(p, 1, LastPosition());
    if (moveScrollBar) {
        // Without the blocker, valueChanged would call this method again. After a load the bar may
        // still have the old maximum and cut the value; FillGrid sets it once more after the new
        // maximum.
        const QSignalBlocker block(ScrollBar1);
        ScrollBar1->setValue(static_cast<int>(FPosition - 1));
    }
    FillGrid();
}

void TForm_ResultBrivane::FillGrid()
{
    if (!FLoaded)
        return;
    TResultGrid *g = GridBrivane;
    const int rows = g->RowCount();
    {
        // Lowering the maximum can change the value by itself, which would signal and re-enter
        // GoToPosition.
        const QSignalBlocker block(ScrollBar1);
        // The last record index less the rows plus 3: n - 20 once paged.
        ScrollBar1->setMaximum(std::max(0, static_cast<int>(FData.Count) - 1 - rows + 3));
        ScrollBar1->setValue(static_cast<int>(FPosition - 1));
    }
    for (int r = kHeadRows; r < rows; ++r) {
        // At position 281 the rows 2 to 21 show indexes 280 to 299. The clamp in GoToPosition
        // keeps the last index below the count.
        const auto k = static_cast<std::uint32_t>(FPosition - 1 + (r - kHeadRows));
        const gmpfile::Record rec = FData.At(k);
        g->Cell(kColNo, r)->setText(QString::number(static_cast<qint64>(k) + 1));
        g->Cell(kColJc1, r)->setText(Hex2(rec.OH_JC1));
        g->Cell(kColJc2, r)->setText(Hex2(rec.OH_JC2));
        const std::pair<int, std::uint8_t> leds[] = {{kColCrcJc3, rec.CRC_JC3},
                                                     {kColValidJc1, rec.Valid_JC1},
                                                     {kColValidJc2, rec.Valid_JC2},
                                                     {kColCrcJc6, rec.CRC_JC6}};
        for (const auto &[col, flag] : leds) {
            g->Cell(col, r)->setText(QString());
            g->Cell(col, r)->setTextAlignment(Qt::AlignCenter);
            g->SetCellImage(col, r, flag != 0 ? kLedNormal : kLedError);
        }
        g->Cell(kColState, r)->setText(QString::fromLatin1(gmpfile::StatusText(rec.Status)));
        g->Cell(kColCm, r)->setText(Number6(rec.CmValue()));
        g->Cell(kColCnD, r)->setText(Number6(rec.CnDSum()));
        for (int col : {kColJc1, kColJc2, kColCm, kColCnD})
            g->Cell(col, r)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->Cell(kColState, r)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const bool trigger = FData.Trigger && *FData.Trigger == k;
        // Stripes follow the screen row, not the record, so they stand still while paging; the
        // trigger colour moves with its record.
        const QColor back = trigger ? kTriggerRow : r % 2 != 0 ? kStripeOdd : kStripeEven;
        for (int c = 1; c < kColumnCount; ++c)
            g->Cell(c, r)->setBackground(back);
    }
    if (FData.Trigger)
        LblTriggerNo->setText(QString::number(static_cast<qint64>(*FData.Trigger) + 1));
    txtPosition->setText(
        QString::fromStdString(port::formatInteger(FPosition, port::numberFormat().thousands_separator)));
}

void TForm_ResultBrivane::OpenKeypad(int firstDigit)
{
    // The box shows the position again: typed characters are never kept.
    txtPosition->setText(
        QString::fromStdString(port::formatInteger(FPosition, port::numberFormat().thousands_separator)));
    // The upper bound is the same as LastPosition for a paged file, 1 to 281 for 300 records, so
    // Enter accepts just the positions that need no clamping.
    FKeypad->SetRange(1, static_cast<std::int64_t>(FData.Count) - (kPageRows - 1));
    FKeypad->SetValue(static_cast<std::uint64_t>(firstDigit));
    // Mode 1 places the keypad beside the window wherever that stands; mode 0 uses a fixed screen
    // position.
    const QPoint place = FMode.Mode == 1 ? frameGeometry().topRight() : kModeZeroKeypadPlace;
    FKeypad->Open(place);
}

void TForm_ResultBrivane::KeypadClosed(TForm_CustomKeypad &keypad)
{
    if (keypad.Result() != TForm_CustomKeypad::kResultEnter)
        return;
    const std::uint64_t v = keypad.Value();
    // The cap keeps the cast from turning a huge value negative, which would go to the first page;
    // GoToPosition then clamps it to the last one.
    GoToPosition(v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v), true);
}

void TForm_ResultBrivane::BringForwardAndReload()
{
    if (isMinimized())
        showNormal();
    else {
        raise();
        activateWindow();
    }
    Reload();
}

// Shared by keyPressEvent and the event filter; true means the key was used and must go no
// further.
bool TForm_ResultBrivane::HandleWindowKey(int key)
{
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    if (key == Qt::Key_F10) {
        Reload();
        return true;
    }
    return false;
}

void TForm_ResultBrivane::keyPressEvent(QKeyEvent *event)
{
    if (!HandleWindowKey(event->key()))
        TFrame_ResultBase::keyPressEvent(event);
}

bool TForm_ResultBrivane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtPosition && txtPosition->isEnabled()) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            OpenKeypad(0);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                OpenKeypad(0);
                return true;
            }
            // 0 is left out because the keypad takes the value 0 as nothing entered. Key_7 less
            // Key_0 gives 7, the digit already typed when the keypad opens.
            if (key >= Qt::Key_1 && key <= Qt::Key_9) {
                OpenKeypad(key - Qt::Key_0);
                return true;
            }
        }
    }
    // With the focus in the box, keys reach the box before the window, so Escape and F10 are taken
    // here.
    if (watched == txtPosition && event->type() == QEvent::KeyPress &&
        HandleWindowKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return TFrame_ResultBase::eventFilter(watched, event);
}

} // namespace brivane
