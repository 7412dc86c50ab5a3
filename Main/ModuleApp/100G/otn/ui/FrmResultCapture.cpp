/*
 * Shows captured data on three stacked pages (overhead bytes, frame bytes and a GMP record count)
 * beside a column of controls that work on the page of the current capture type. OnShow builds the
 * controls, then the pages, and last selects the type held in the parameters. UpdateData hands
 * every result to all three pages; each stores its own part, and frame stepping, popups and export
 * then work from that stored part. Updates that come before OnShow has made the pages leave the
 * widgets alone.
 */
#include "otn/ui/FrmResultCapture.h"

#include "otn/app/OtnParams.h"
#include "otn/engine/MeasDataOTN.h"
#include "otn/ui/DlgCaptureSetting.h"
#include "otn/ui/DlgOhCapture.h"
#include "otn/ui/FrmMain.h"
#include "otn/ui/OhCaptureRules.h"

#include "framework/AppBase.h"
#include "framework/CommControl.h"
#include "framework/FolderUtil.h"
#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"
#include "framework/Stream.h"
#include "framework/ui/ParamLink.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <cstdio>

namespace otn
{

using framework::TResultGrid;
using framework::ui::TQvPanelButton;

namespace
{

// One heading column plus 16 byte columns. The 9 rows are row 0 plus a pair of grid rows for each
// of the four data rows.
constexpr int kGridCols = 17;
constexpr int kGridRows = 9;
constexpr int kHeaderColWidth = 32;
constexpr int kValueColWidth = 44; // the 17 columns fit beside the controls
constexpr int kValueRowHeight = 1 + 35;

QString FrmResultCaptureQ(const std::string &s)
{
    return QString::fromStdString(s);
}

TQvPanelButton *MakeButton(QWidget *parent, const char *caption, int x, int y, int w, int h)
{
    auto *b = new TQvPanelButton(parent);
    b->setText(QString::fromLatin1(caption));
    b->setGeometry(x, y, w, h);
    return b;
}

QLabel *MakeLabel(QWidget *parent, int x, int y, int w, int h)
{
    auto *l = new QLabel(parent);
    l->setGeometry(x, y, w, h);
    // The trigger position label shows its state through the Window colour of its palette, which
    // Qt paints on a plain label only with this set.
    l->setAutoFillBackground(true);
    return l;
}

QLineEdit *MakeReadOnlyEdit(QWidget *parent, int x, int y, int w, int h)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setGeometry(x, y, w, h);
    return e;
}

// The grid both pages share: a fixed column and a heading row, value cells
// in the grid's value colour.
void PrepareCaptureGrid(TResultGrid *grid, const QColor &color)
{
    // The general setup comes first, so that the counts and widths set below are the ones that
    // stay.
    framework::SetupResultGrid(grid, color);
    grid->SetColCount(kGridCols);
    grid->SetRowCount(kGridRows);
    grid->SetColWidth(0, kHeaderColWidth);
    for (int c = 1; c < kGridCols; ++c)
        grid->SetColWidth(c, kValueColWidth);
}

// The caption of a label button: "&" doubled; a one-byte label breaks its
// line after each "/" and each "&&" (a carriage return and line feed, the
// flat button's line break).
QString OhButtonCaption(const TOhLabelInfo &label)
{
    QString caption;
    // With Width 1 the name "A&B" becomes "A&&", a line break and "B"; with Width 2 it becomes
    // "A&&B" on one line. The doubling is needed because Qt takes a single "&" in a button text as
    // the mark of a shortcut key.
    for (char ch : label.Name) {
        if (ch == '&')
            caption += QStringLiteral("&&");
        else
            caption += QChar::fromLatin1(ch);
        if (label.Width == 1 && (ch == '/' || ch == '&'))
            caption += QStringLiteral("\r\n");
    }
    return caption;
}

// A label button's font made smaller until each line of its caption fits
// the button (a four-letter name over one byte column is wider than it).
void FitCaptionFont(QWidget *button, const QString &caption)
{
    QFont font = button->font();
    // A font set in points reports a pixel size of -1. The real size is taken from QFontInfo, so
    // that the loop below can step down from it.
    if (font.pixelSize() <= 0)
        font.setPixelSize(QFontInfo(font).pixelSize());
    const QStringList lines = caption.split(QStringLiteral("\r\n"));
    const auto widest = [&lines](const QFont &f) {
        const QFontMetrics fm(f);
        int w = 0;
        // TextShowMnemonic measures "&&" as the single "&" that is drawn.
        for (const QString &line : lines)
            w = std::max(w, fm.size(Qt::TextShowMnemonic, line).width());
        return w;
    };
    // Shrinks one pixel at a time and leaves 4 pixels of the button's width free. It stops at 8
    // pixels even if the caption is still too wide.
    while (font.pixelSize() > 8 && widest(font) > button->width() - 4)
        font.setPixelSize(font.pixelSize() - 1);
    button->setFont(font);
}

} // namespace

// Groups the digits from the right, so an insertion never shifts a place still to be handled:
// 1234567 gets a separator at index 4, then at index 1, and with a comma reads 1,234,567. The sign
// is left out of the grouping and put in front at the end. A separator of '\0' means no grouping.
std::string CountText(std::int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    const char sep = framework::ThousandSeparator();
    if (sep != '\0')
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<std::size_t>(i), 1, sep);
    return value < 0 ? "-" + digits : digits;
}

// --- OH page ---------------------------------------------------------------------------

void TResultPage_OH::Initialize()
{
    Widget = new QWidget(FParent.Pages);
    GridOH = new TResultGrid(Widget);
    PrepareCaptureGrid(GridOH, framework::ResultColor::Value);
    // High enough for two lines of text plus the edges, since the caption of a one-byte label can
    // break.
    const int labelHeight = 5 * framework::kCyEdge + 2 * QFontMetrics(GridOH->font()).height();
    GridOH->SetRowHeight(0, GridOH->DefaultRowHeight());
    for (int c = 1; c < kGridCols; ++c)
        FParent.AddColumnHeader(QString::number(c), GridOH, c, 0, 1, 1, Qt::AlignCenter);
    // Data row r takes two grid rows: 2r - 1 for the label buttons and 2r for the values. Row 3,
    // for example, lies in grid rows 5 and 6. The click handler and GotoFrame rely on the same
    // layout.
    for (int r = 1; r <= 4; ++r) {
        GridOH->SetRowHeight(2 * r - 1, labelHeight);
        GridOH->SetRowHeight(2 * r, kValueRowHeight);
        FParent.AddRowHeader(QString::number(r), GridOH, 0, 2 * r, 1, 1, Qt::AlignCenter);
        for (int c = 1; c < kGridCols; ++c)
            FParent.AddValueLabel(GridOH, c, 2 * r, Qt::AlignCenter, true);
    }
    // The value cells stand out as raised buttons.
    GridOH->OnDrawCell = [](QPainter &painter, int col, int row, const QRect &rect) {
        // Only value cells get the panel: even grid rows from 2 on, without the heading column.
        if (col < 1 || row < 2 || row % 2 != 0)
            return;
        const QRect r = rect.adjusted(1, 1, -1, -1);
        qDrawShadePanel(&painter, r, QApplication::palette(), false, 2);
    };
    FitGridToCells(GridOH);
    GridOH->move(0, 0);
    // The Qt signal gives the row first, while GridOHClickCell takes the column first.
    QObject::connect(GridOH, &QTableWidget::cellClicked, GridOH,
                     [this](int row, int col) { GridOHClickCell(col, row); });
    // The buttons are placed by the cell rectangles, so the row heights and column widths must be
    // final before this call.
    BuildOhButtons(mlOtuH);
    // No frames and no trigger: GotoFrame(0) then finds no valid frame, fills the cells with "--"
    // and disables the grid and its buttons.
    FOhData->Count = 0;
    FOhData->Trigger = -1;
    GotoFrame(0);
}

// Replaces all label buttons with those of the given layer and records the layer in FCurrentLayer,
// which the cell clicks use to look up a byte. The two must change together, or a click would open
// the popup of another layer's label.
void TResultPage_OH::BuildOhButtons(TMappingLayer layer)
{
    for (TOhButton *b : FOhButtons)
        delete b;
    FOhButtons.clear();
    FCurrentLayer = layer;
    const auto l = static_cast<std::uint8_t>(layer);
    const int count = GetOhLabelCount(l);
    for (int i = 0; i < count; ++i) {
        POhLabelInfo label = GetOhLabel(l, i);
        // Leaves out labels that do not fit the 4 by 16 byte area. Col 15 with Width 3 would end
        // in column 17 and is skipped, while Width 2 ends in 16 and is kept.
        if (label == nullptr || label->Row < 1 || label->Row > 4 || label->Col < 1 || label->Width < 1 ||
            label->Col + label->Width - 1 > 16)
            continue;
        auto *b = new TOhButton(GridOH->ClientArea());
        b->LabelInfo = label;
        b->setText(OhButtonCaption(*label));
        // The button spans the label's columns in the grid row above the values, one pixel smaller
        // on each side.
        b->setGeometry(
            GridOH->CellRangeRect(label->Col, 2 * label->Row - 1, label->Width, 1).adjusted(1, 1, -1, -1));
        FitCaptionFont(b, b->text());
        // Qt keeps a child hidden when it is added to a parent already on screen, as happens when
        // the layer changes later.
        b->show();
        // The handler keeps the label pointer, so the label table entry must live as long as the
        // button.
        QObject::connect(b, &framework::ui::TQvFlatButton::OnClick, GridOH,
                         [this, label] { OhButtonClick(*label); });
        FOhButtons.push_back(b);
    }
}

void TResultPage_OH::UpdateData(const TMeasDataOTN &data)
{
    *FOhData = data.CaptureData.OH;
    // The buttons are rebuilt only for a valid OH capture of another layer. Otherwise the present
    // buttons stay, even though the stored data has been replaced.
    if (data.CaptureData.Valid.Contains(cdOH) && FOhData->Cond.Layer != FCurrentLayer)
        BuildOhButtons(FOhData->Cond.Layer);
    GotoFrame(0);
}

// Shows one frame, counted from 0, and remembers the number even when no such frame exists. In
// that case every value reads "--" and the grid and buttons are disabled, so no popup can be
// opened from them.
void TResultPage_OH::GotoFrame(int frame_no)
{
    FCurrentFrame = frame_no;
    // The count is capped at the number of frames the capture can hold, so a larger count in the
    // data cannot lead past the end.
    const int count = std::min(FOhData->Count, kOhCaptureFrames);
    const bool valid = frame_no >= 0 && frame_no < count;
    for (int r = 1; r <= 4; ++r) {
        // Validity is decided for a whole row of a frame: its 16 bytes are either all shown or all
        // "--".
        const bool rowValid = valid && OhCaptureRowValid(*FOhData, frame_no, r);
        for (int c = 1; c <= 16; ++c) {
            const QString text =
                rowValid ? HexByteText(OhCaptureByte(*FOhData, frame_no, r, c)) : QStringLiteral("--");
            // Cells whose text stays the same are left alone, which saves work while stepping
            // through frames.
            if (GridOH->Cells(c, 2 * r) != text)
                framework::TFrame_ResultBase::UpdateCell(GridOH, c, 2 * r, text);
        }
    }
    GridOH->setEnabled(valid);
    for (TOhButton *b : FOhButtons)
        b->setEnabled(valid);
}

// Opens the popup that suits the clicked byte. The byte's label and its place within the label
// come from the table of the current layer; heading cells, label rows and bytes without a label
// are ignored.
void TResultPage_OH::GridOHClickCell(int col, int grid_row)
{
    if (col < 1 || col > 16 || grid_row < 2 || grid_row > 8 || grid_row % 2 != 0)
        return;
    if (FCurrentFrame < 0 || FCurrentFrame >= std::min(FOhData->Count, kOhCaptureFrames))
        return;
    // Turns the even grid rows 2, 4, 6 and 8 into data rows 1 to 4: for grid row 6, (6 - 1) / 2 is
    // 2 and the result is 3.
    const int row = (grid_row - 1) / 2 + 1;
    const TOhByteInfo *info = GetOhByte(static_cast<std::uint8_t>(FCurrentLayer), row, col);
    if (info == nullptr || info->Label == nullptr)
        return;
    const TOhLabelInfo &label = *info->Label;
    // These three kinds have special popups for their first byte (TTI) and third byte. The second
    // byte falls through to the plain byte popup below.
    if (label.Kind == olSM || label.Kind == olTCM || label.Kind == olPM) {
        if (info->Index == 2) {
            ShowThirdBytePopup(label, col);
            return;
        }
        if (info->Index == 0) {
            TForm_OTNMain &owner = FParent.MainForm();
            TForm_OhCaptureTTI dlg(owner);
            dlg.setWindowTitle(FrmResultCaptureQ(kOhCaptureCaption + label.Name + " TTI"));
            dlg.DataSize = FOhData->Count;
            dlg.TriggerPosition = FOhData->Trigger;
            // The offset is worked out from the captured data, so the dialog can line its bytes up
            // with the multiframe.
            dlg.Offset = MultiframeOffset(*FOhData, kTtiMultiframe);
            OhCaptureColumn(*FOhData, row, col, dlg.Data, dlg.DataValid);
            dlg.ShowSettings();
            owner.ShowModalDialog(dlg);
            return;
        }
    } else if (label.Kind == olFTFL) {
        ShowFtflPopup(label, row, col);
        return;
    }
    // Bytes of a wider label are numbered from 1 in the title: Index 1 gives the name followed by
    // "[2]".
    std::string name = label.Name;
    if (label.Width > 1)
        name += "[" + std::to_string(info->Index + 1) + "]";
    // The width is 1 whatever the label's width, because a cell click asks for one byte. A click
    // on the label button shows the label's bytes together.
    ShowBytePopup(name, row, 1, col);
}

void TResultPage_OH::OhButtonClick(const TOhLabelInfo &label)
{
    if (label.Kind == olFTFL) {
        ShowFtflPopup(label, label.Row, label.Col);
        return;
    }
    ShowBytePopup(label.Name, label.Row, label.Width, label.Col);
}

// Shows the given bytes over all captured frames, in a single-byte dialog for a width of 1 or less
// and otherwise in one with a column for each byte. Both are filled before ShowSettings, which
// comes before the modal call.
void TResultPage_OH::ShowBytePopup(const std::string &name, int row, int width, int col)
{
    TForm_OTNMain &owner = FParent.MainForm();
    const QString caption = FrmResultCaptureQ(kOhCaptureCaption + name);
    if (width <= 1) {
        TForm_OhCaptureByte dlg(owner);
        dlg.setWindowTitle(caption);
        dlg.DataSize = FOhData->Count;
        dlg.TriggerPosition = FOhData->Trigger;
        OhCaptureColumn(*FOhData, row, col, dlg.Data, dlg.DataValid);
        dlg.ShowSettings();
        owner.ShowModalDialog(dlg);
        return;
    }
    TForm_OhCaptureByteMulti dlg(owner);
    dlg.setWindowTitle(caption);
    dlg.DataSize = FOhData->Count;
    dlg.TriggerPosition = FOhData->Trigger;
    // A label wider than the dialog is cut to its first kMaxColumns bytes.
    dlg.Columns = std::min(width, TForm_OhCaptureByteMulti::kMaxColumns);
    // OhCaptureColumn delivers one byte column over all frames, while the dialog stores its data
    // by frame and then by column. This buffer holds a column while it is turned round.
    std::array<std::uint8_t, kOhCaptureFrames> bytes{};
    for (int k = 0; k < dlg.Columns && col + k <= 16; ++k) {
        OhCaptureColumn(*FOhData, row, col + k, bytes, dlg.DataValid);
        for (int f = 0; f < kOhCaptureFrames; ++f)
            dlg.Data[static_cast<std::size_t>(f)][static_cast<std::size_t>(k)] =
                bytes[static_cast<std::size_t>(f)];
    }
    dlg.ShowSettings();
    owner.ShowModalDialog(dlg);
}

// Takes the row and column apart from the label, because a cell click passes the clicked position
// and a button click passes the label's start.
void TResultPage_OH::ShowFtflPopup(const TOhLabelInfo &label, int row, int col)
{
    TForm_OTNMain &owner = FParent.MainForm();
    TForm_OhCaptureFTFL dlg(owner);
    dlg.setWindowTitle(FrmResultCaptureQ(kOhCaptureCaption + label.Name));
    dlg.DataSize = FOhData->Count;
    dlg.TriggerPosition = FOhData->Trigger;
    dlg.Offset = MultiframeOffset(*FOhData, kFtflMultiframe);
    dlg.FirstSide = FtflFirstSide(*FOhData);
    OhCaptureColumn(*FOhData, row, col, dlg.Data, dlg.DataValid);
    dlg.ShowSettings();
    owner.ShowModalDialog(dlg);
}

// Reached only for the byte with Index 2, hence the fixed "[3]" in the title. The column is that
// of the clicked byte, not the label's first column.
void TResultPage_OH::ShowThirdBytePopup(const TOhLabelInfo &label, int col)
{
    TForm_OTNMain &owner = FParent.MainForm();
    TForm_DialogOhCapture3rdByte dlg(owner);
    dlg.setWindowTitle(FrmResultCaptureQ(kOhCaptureCaption + label.Name + "[3]"));
    dlg.Kind = label.Kind;
    dlg.DataSize = FOhData->Count;
    dlg.TriggerPosition = FOhData->Trigger;
    OhCaptureColumn(*FOhData, label.Row, col, dlg.Data, dlg.DataValid);
    dlg.ShowSettings();
    owner.ShowModalDialog(dlg);
}

// Passes on the whole stored capture, not just the frame on show.
void TResultPage_OH::ExportData(const std::string &file_path)
{
    WriteOhCaptureCsv(file_path, *FOhData);
}

// --- Frame page ------------------------------------------------------------------------

void TResultPage_Frame::Initialize()
{
    Widget = new QWidget(FParent.Pages);
    GridFrame = new TResultGrid(Widget);
    PrepareCaptureGrid(GridFrame, framework::ResultColor::Value);
    // Each data row takes a row of position numbers (2r + 1) and a row of values (2r + 2) below
    // it, and its heading spans both. The position cells start empty because ShowColumns writes
    // their numbers.
    for (int r = 0; r < 4; ++r) {
        GridFrame->SetRowHeight(2 * r + 1, GridFrame->DefaultRowHeight());
        GridFrame->SetRowHeight(2 * r + 2, kValueRowHeight);
        FParent.AddRowHeader(QString::number(r + 1), GridFrame, 0, 2 * r + 1, 1, 2, Qt::AlignCenter);
        for (int c = 1; c < kGridCols; ++c) {
            FParent.AddColumnHeader(QString(), GridFrame, c, 2 * r + 1, 1, 1, Qt::AlignCenter);
            FParent.AddValueLabel(GridFrame, c, 2 * r + 2, Qt::AlignCenter, true);
            QFont f = GridFrame->Cell(c, 2 * r + 2)->font();
            f.setPointSize(14);
            GridFrame->Cell(c, 2 * r + 2)->setFont(f);
        }
    }
    // The positions stand above each row of values here, so the common heading row is folded away.
    // This must come before the grid is fitted to its cells.
    GridFrame->SetRowHeight(0, 0);
    FitGridToCells(GridFrame);
    GridFrame->move(0, 0);
    // The buttons go below the grid, so its height must be final by now.
    const int y = GridFrame->height() + 8;
    BtnPositionFirst = MakeButton(Widget, "<<", 0, y, 60, 40);
    BtnPositionPrev = MakeButton(Widget, "<", 64, y, 60, 40);
    EditFramePosition = MakeReadOnlyEdit(Widget, 132, y + 4, 120, 32);
    BtnPositionNext = MakeButton(Widget, ">", 260, y, 60, 40);
    BtnPositionLast = MakeButton(Widget, ">>", 324, y, 60, 40);
    // Must be set before GotoColumn(0) below, which reads this text as the old position.
    EditFramePosition->setText(QStringLiteral("1"));
    QObject::connect(BtnPositionFirst, &TQvPanelButton::OnClick, Widget, [this] { GotoColumn(0); });
    QObject::connect(BtnPositionPrev, &TQvPanelButton::OnClick, Widget,
                     [this] { GotoColumn(FCurrentColumn - 1); });
    QObject::connect(BtnPositionNext, &TQvPanelButton::OnClick, Widget,
                     [this] { GotoColumn(FCurrentColumn + 1); });
    // The step buttons may ask for a column outside the range, here or with -1 from the "<"
    // button; GotoColumn passes each request through ClampFrameColumn.
    QObject::connect(BtnPositionLast, &TQvPanelButton::OnClick, Widget,
                     [this] { GotoColumn(kFrameRowBytes - 1); });
    EditFramePosition->installEventFilter(&FParent);
    GotoColumn(0);
}

// Moves the 16-byte window to another start column. The position field is also state: its old text
// goes into the calculation of the new one, so it has to be read before it is overwritten.
void TResultPage_Frame::GotoColumn(int column)
{
    FCurrentColumn = ClampFrameColumn(column);
    const int old = EditFramePosition->text().toInt();
    EditFramePosition->setText(QString::number(FramePositionAfterMove(old, FCurrentColumn)));
    ShowColumns();
}

// Goes to a position typed by the user, counted from 1. The field is written first because
// GotoColumn works out the new position from the text it finds there.
void TResultPage_Frame::EnterPosition(int entry)
{
    EditFramePosition->setText(QString::number(std::clamp(entry, 1, kFrameCaptureBytes)));
    GotoColumn(FrameColumnOfEntry(entry));
}

// Changes only the frame; the window stays at the same column, so one place can be compared across
// frames.
void TResultPage_Frame::GotoFrame(int frame_no)
{
    FCurrentFrame = frame_no;
    ShowColumns();
}

void TResultPage_Frame::ShowColumns()
{
    // The frame must lie within both the reported count and the frames really present, as the two
    // are separate values.
    const bool haveFrame = FCurrentFrame >= 0 && FCurrentFrame < FFrameData.Count &&
                           FCurrentFrame < static_cast<int>(FFrameData.Frames.size());
    const TCaptureDataFrame_Frame *frame =
        haveFrame ? &FFrameData.Frames[static_cast<std::size_t>(FCurrentFrame)] : nullptr;
    for (int r = 0; r < 4; ++r)
        for (int k = 1; k <= 16; ++k) {
            // All four rows show the same 16 columns, each row kFrameRowBytes further on. With
            // FCurrentColumn at 32 the first row shows positions 33 to 48 and the second starts at
            // kFrameRowBytes + 33.
            const int position = r * kFrameRowBytes + FCurrentColumn + k; // 1-based
            framework::TFrame_ResultBase::UpdateCell(GridFrame, k, 2 * r + 1, QString::number(position));
            const int index = position - 1;
            // A frame can be captured in part: bytes from ValidCount on read "--", while their
            // position numbers are still shown.
            const bool valid = frame != nullptr && index < std::min(frame->ValidCount, kFrameCaptureBytes);
            framework::TFrame_ResultBase::UpdateCell(
                GridFrame, k, 2 * r + 2,
                valid ? HexByteText(frame->Bytes[static_cast<std::size_t>(index)]) : QStringLiteral("--"));
        }
}

void TResultPage_Frame::UpdateData(const TMeasDataOTN &data)
{
    FFrameData = data.CaptureData.Frame;
    GotoFrame(0);
}

void TResultPage_Frame::ExportData(const std::string &file_path)
{
    WriteFrameCaptureCsv(file_path, FFrameData);
}

// --- GMP page --------------------------------------------------------------------------

void TResultPage_Gmp::Initialize()
{
    Widget = new QWidget(FParent.Pages);
    auto *caption = new QLabel(QStringLiteral("Record Count"), Widget);
    caption->setGeometry(0, 8, 140, 32);
    TxtRecordCount = MakeLabel(Widget, 150, 8, 140, 32);
    TxtRecordCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TxtRecordCount->setText(QStringLiteral("--"));
    btnBrivaneViewer = MakeButton(Widget, "Capture-GMP Viewer", 0, 56, 290, 45);
    btnBrivaneViewer->setEnabled(false);
    QObject::connect(btnBrivaneViewer, &TQvPanelButton::OnClick, Widget,
                     [this] { FParent.MainForm().Otn().OpenGmpViewer(); });
}

// The viewer button, disabled at the start, opens up only when at least one record was captured,
// and closes again on an empty result.
void TResultPage_Gmp::UpdateData(const TMeasDataOTN &data)
{
    FGmpData = data.CaptureData.Gmp;
    TxtRecordCount->setText(FrmResultCaptureQ(CountText(FGmpData.Count)));
    btnBrivaneViewer->setEnabled(FGmpData.Count >= 1);
}

void TResultPage_Gmp::ExportData(const std::string &file_path)
{
    WriteGmpCaptureCsv(file_path, FGmpData);
}

// --- The sheet -------------------------------------------------------------------------

TFrame_ResultCapture::TFrame_ResultCapture(TForm_OTNMain &owner) : TFrame_ResultBase(owner), FMain(owner) {}

TFrame_ResultCapture::~TFrame_ResultCapture() = default;

void TFrame_ResultCapture::OnShow()
{
    // No counter time on this sheet.
    if (PaneGeneral != nullptr)
        PaneGeneral->hide();
    // Build creates the page stack, which every page takes as the parent of its widget, so it has
    // to run before the pages are initialized.
    Build();
    FResultPage[cdOH] = std::make_unique<TResultPage_OH>(*this);
    FResultPage[cdFrame] = std::make_unique<TResultPage_Frame>(*this);
    FResultPage[cdGMP] = std::make_unique<TResultPage_Gmp>(*this);
    // The pages enter the stack in the order of the array, so a page's stack index equals its
    // capture type. SetCaptureType relies on this.
    for (auto &page : FResultPage) {
        page->Initialize();
        Pages->addWidget(page->Widget);
    }
    // Comes last because it reads the selected page and writes to the controls.
    SetCaptureType(ParameterType());
}

void TFrame_ResultCapture::Build()
{
    constexpr int x = 8;
    constexpr int w = 200;
    BtnCaptureType = MakeButton(this, "OH", x, 30, w, 45);
    BtnSetup = MakeButton(this, "Settings", x, 80, w, 45);
    TxtSetLayer = MakeLabel(this, x, 130, w, 22);
    TxtSetTrigger = MakeLabel(this, x, 154, w, 40);
    TxtSetTrigger->setWordWrap(true);
    BtnManualTrigger = MakeButton(this, "Manual Trigger", x, 198, w, 45);

    GroupFrame = new QWidget(this);
    GroupFrame->setGeometry(x, 252, w, 110);
    TxtResultLayer = MakeLabel(GroupFrame, 0, 0, w, 22);
    BtnFramePrev = MakeButton(GroupFrame, "<", 0, 26, 36, 40);
    EditFrame = MakeReadOnlyEdit(GroupFrame, 40, 30, 60, 32);
    BtnFrameNext = MakeButton(GroupFrame, ">", 104, 26, 36, 40);
    TxtFrameCount = MakeLabel(GroupFrame, 0, 70, w, 22);
    auto *frameCaption = new QLabel(QStringLiteral("Frame"), GroupFrame);
    frameCaption->setGeometry(144, 30, w - 144, 32);

    GroupTrigger = new QWidget(this);
    GroupTrigger->setGeometry(x, 366, w, 110);
    TxtResultTrigger = MakeLabel(GroupTrigger, 0, 0, w, 22);
    TxtTriggerPosition = MakeLabel(GroupTrigger, 0, 26, w, 26);
    TxtTriggerPosition->setAlignment(Qt::AlignCenter);
    BtnJumpTrigger = MakeButton(GroupTrigger, "Jump to Trigger", 0, 56, w, 45);

    BtnExport = MakeButton(this, "Export", x, 480, w, 45);
    BtnOpenFolder = MakeButton(this, "Open Folder", x, 530, w, 45);

    Pages = new QStackedWidget(this);
    // Leaves 972 - 220 = 752 pixels of width, enough for the capture grids, whose columns add up
    // to 32 + 16 * 44 = 736.
    Pages->setGeometry(x + w + 12, 30, 972 - (x + w + 12), 577);

    connect(BtnCaptureType, &TQvPanelButton::OnClick, this, [this] { BtnCaptureTypeClick(); });
    connect(BtnSetup, &TQvPanelButton::OnClick, this, [this] { BtnSetupClick(); });
    connect(BtnManualTrigger, &TQvPanelButton::OnClick, this, [this] { BtnManualTriggerClick(); });
    // The page is looked up at the time of the click, so one set of buttons serves every capture
    // type. SelectFrame ignores a step past either end.
    connect(BtnFramePrev, &TQvPanelButton::OnClick, this,
            [this] { SelectFrame(Page(FCaptureType).GetCurrentFrame() - 1); });
    connect(BtnFrameNext, &TQvPanelButton::OnClick, this,
            [this] { SelectFrame(Page(FCaptureType).GetCurrentFrame() + 1); });
    connect(BtnJumpTrigger, &TQvPanelButton::OnClick, this,
            [this] { SelectFrame(Page(FCaptureType).GetTriggerFrame()); });
    connect(BtnExport, &TQvPanelButton::OnClick, this, [this] { BtnExportClick(); });
    connect(BtnOpenFolder, &TQvPanelButton::OnClick, this, [this] { BtnOpenFolderClick(); });
    EditFrame->installEventFilter(this);
}

// Makes the two read-only fields act like buttons: a mouse press or Enter opens a number editor,
// and the accepted value goes the normal way to the frame or position.
bool TFrame_ResultCapture::eventFilter(QObject *watched, QEvent *event)
{
    const bool isFrame = watched == EditFrame;
    // EditFrame gets its filter in Build, before the pages exist, so the page is tested before
    // FramePage() is used.
    const bool isPosition = FResultPage[cdFrame] && watched == FramePage().EditFramePosition;
    if (isFrame || isPosition) {
        bool click = event->type() == QEvent::MouseButtonPress;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Enter on the number pad carries the keypad modifier, which is masked out. With Ctrl,
            // Shift or Alt held the key does not count.
            click = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                    (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        }
        if (click) {
            if (isFrame) {
                EditFrameClick();
            } else {
                framework::TIntParameter param(0, "Position", FramePage().EditFramePosition->text().toInt(),
                                               1, kFrameCaptureBytes, framework::fpDecimal, 5, 0);
                std::int64_t value = param.Value();
                if (framework::ui::EditIntParameter(this, param, value))
                    FramePage().EnterPosition(static_cast<int>(value));
            }
            // The event ends here even if the editor was cancelled, so the field itself does not
            // handle it as well.
            return true;
        }
    }
    return TFrame_ResultBase::eventFilter(watched, event);
}

// A stored value outside the known types falls back to cdOH, so the result can be used as an
// index.
TCaptureDataType TFrame_ResultCapture::ParameterType() const
{
    const std::int64_t v = FMain.Otn().Parameters().GetIntValue(ID_CAPTURE_TYPE, 0);
    return v >= 0 && v < kCaptureDataTypeCount ? static_cast<TCaptureDataType>(v) : cdOH;
}

void TFrame_ResultCapture::UpdateResult(framework::TMeasDataProvider *, framework::TMeasControl &)
{
    // The OH page is created after the controls, so without it there is nothing to update yet.
    if (!FResultPage[cdOH])
        return;
    const TCaptureDataType type = ParameterType();
    // The parameter can change without a click on this sheet; the display then follows it.
    if (type != FCaptureType)
        SetCaptureType(type);
    // SetCaptureType has already written the setting texts, but from the old conditions, so they
    // are written again once the new ones are in.
    FCondition = FMain.Otn().OtnData().CaptureData.Condition;
    UpdateSettingText();
}

void TFrame_ResultCapture::UpdateData(const TMeasDataOTN &data)
{
    if (!FResultPage[cdOH])
        return;
    // Hidden pages get the data too, so a later change of type shows the latest capture at once.
    for (auto &page : FResultPage)
        page->UpdateData(data);
    // Runs after the pages, because the OH and frame pages have just gone back to their first
    // frame and the controls must show that.
    UpdateFrameControls();
}

// Leaves at most one type marked as triggered; a false flag clears them all. The flags are stored
// even before the pages exist, and OnShow then brings them to the screen through SetCaptureType.
void TFrame_ResultCapture::SetTrigger(TCaptureDataType capture_type, bool flag)
{
    for (int t = 0; t < kCaptureDataTypeCount; ++t)
        FTriggered[static_cast<std::size_t>(t)] = t == capture_type && flag;
    if (!FResultPage[cdOH])
        return;
    UpdateFrameControls();
}

void TFrame_ResultCapture::SetCaptureType(TCaptureDataType type)
{
    // Set first, since both update calls below read it to find their page and condition.
    FCaptureType = type;
    Pages->setCurrentIndex(static_cast<int>(type));
    BtnCaptureType->setText(QString::fromLatin1(CaptureTypeName(type)));
    // A GMP capture is shown as a record count, without frames to step through or a trigger to
    // jump to.
    GroupFrame->setVisible(type != cdGMP);
    GroupTrigger->setVisible(type != cdGMP);
    UpdateSettingText();
    UpdateFrameControls();
}

void TFrame_ResultCapture::UpdateSettingText()
{
    // This is the condition as last taken over by UpdateResult. UpdateFrameControls instead shows
    // the condition kept with the captured data, so the two texts can differ after a change of
    // settings.
    const TCaptureCondition &c = FCondition[static_cast<std::size_t>(FCaptureType)];
    TxtSetLayer->setText(c.LayerName.empty() ? QString() : FrmResultCaptureQ("Layer: " + c.LayerName));
    std::string trigger;
    if (!c.TriggerType.empty() || !c.TriggerPos.empty()) {
        trigger = "Trigger: " + c.TriggerType;
        if (!c.TriggerPos.empty())
            trigger += ", " + c.TriggerPos;
    }
    TxtSetTrigger->setText(FrmResultCaptureQ(trigger));
    // Needs both a running capture measurement and a condition that allows a manual trigger.
    BtnManualTrigger->setEnabled(FMain.Otn().MeasControl().IsStarted(framework::mfCapture) &&
                                 c.ManualTrigger);
}

// Brings the frame and trigger controls in line with the current page. Frame numbers are counted
// from 0 inside and from 1 on screen, so trigger frame 0 reads "1".
void TFrame_ResultCapture::UpdateFrameControls()
{
    const TResultPage &page = Page(FCaptureType);
    const int count = page.GetFrameCount();
    const int trigger = page.GetTriggerFrame();
    const TCaptureCondition cond = page.GetCondition();
    TxtResultLayer->setText(FrmResultCaptureQ(cond.LayerName));
    EditFrame->setText(FrmResultCaptureQ(CountText(page.GetCurrentFrame() + 1)));
    const bool any = count > 0;
    for (QWidget *w : {static_cast<QWidget *>(EditFrame), static_cast<QWidget *>(BtnFramePrev),
                       static_cast<QWidget *>(BtnFrameNext), static_cast<QWidget *>(BtnExport)})
        w->setEnabled(any);
    TxtFrameCount->setText(FrmResultCaptureQ("/ " + CountText(count)));
    TxtFrameCount->setVisible(any);
    TxtResultTrigger->setText(FrmResultCaptureQ("Trigger: " + cond.TriggerType));
    // A negative trigger means that the capture has none; there is then no frame to jump to.
    if (!any || trigger < 0) {
        TxtTriggerPosition->setText(QStringLiteral("--"));
        BtnJumpTrigger->setEnabled(false);
    } else {
        TxtTriggerPosition->setText(FrmResultCaptureQ(CountText(trigger + 1)));
        BtnJumpTrigger->setEnabled(true);
    }
    QPalette pal = TxtTriggerPosition->palette();
    // Yellow marks a trigger reported for the type on show. Otherwise the label takes its group's
    // background and does not stand out.
    pal.setColor(QPalette::Window, FTriggered[static_cast<std::size_t>(FCaptureType)]
                                       ? QColor(Qt::yellow)
                                       : GroupTrigger->palette().color(QPalette::Window));
    TxtTriggerPosition->setPalette(pal);
}

// The common way to a frame for the step buttons, the trigger jump and the number editor. An index
// outside the capture changes nothing, so callers need not check theirs.
void TFrame_ResultCapture::SelectFrame(int index)
{
    TResultPage &page = Page(FCaptureType);
    if (index < 0 || index >= page.GetFrameCount())
        return;
    // The page's GotoFrame does not touch the controls of the sheet, so the field is written here.
    EditFrame->setText(FrmResultCaptureQ(CountText(index + 1)));
    page.GotoFrame(index);
}

void TFrame_ResultCapture::CaptureTypeChosen(int index)
{
    auto *param =
        dynamic_cast<framework::TListParameter *>(FMain.Otn().Parameters().FindFromID(ID_CAPTURE_TYPE));
    if (param == nullptr || index < 0 || index >= param->ListCount())
        return;
    // The index is a place in the list, not a capture type; the type is the value stored with that
    // item.
    const int value = param->ItemValue(index);
    if (value < 0 || value >= kCaptureDataTypeCount)
        return;
    const auto type = static_cast<TCaptureDataType>(value);
    param->SetSelectedIndex(index);
    // The stop goes out with the code of the type that runs, not the one
    // just chosen (the channel picks the stop code from its capture manager).
    if (type != FCaptureType)
        FMain.Otn().ExecuteFunction(framework::mfCapture, framework::moStop, false, nullptr);
    // Must follow the stop, because it overwrites FCaptureType, which the test above compares with
    // the new type.
    SetCaptureType(type);
}

void TFrame_ResultCapture::BtnCaptureTypeClick()
{
    auto *param =
        dynamic_cast<framework::TListParameter *>(FMain.Otn().Parameters().FindFromID(ID_CAPTURE_TYPE));
    if (param == nullptr)
        return;
    // The list holds the types the build has: start at the shown one.
    int index = 0;
    // Looks up the place of the type on show; if the list does not hold it, the first entry is
    // preselected.
    for (int i = 0; i < param->ListCount(); ++i)
        if (param->ItemValue(i) == static_cast<int>(FCaptureType))
            index = i;
    if (framework::ui::EditListParameter(this, *param, index, false, 0))
        CaptureTypeChosen(index);
}

void TFrame_ResultCapture::BtnSetupClick()
{
    std::unique_ptr<framework::TForm_DialogBase> dlg;
    switch (FCaptureType) {
    case cdOH:
        dlg = std::make_unique<TForm_CaptureSetting_OH>(FMain);
        break;
    case cdFrame:
        dlg = std::make_unique<TForm_CaptureSetting_Frame>(FMain);
        break;
    case cdGMP:
        dlg = std::make_unique<TForm_CaptureSetting_GMP>(FMain);
        break;
    }
    // Still null if the type matches none of the cases; no dialog is opened then.
    if (dlg == nullptr)
        return;
    // The dialog needs its button ID, its connection and its parameters before it is shown. It is
    // destroyed when this function returns, after the modal call has ended.
    dlg->SetButtonID(SETID_CAPTURE);
    dlg->SetCommControl(&FMain.Channel().CommControl());
    dlg->SetParameters(FMain.Channel().Parameters());
    FMain.ShowModalDialog(*dlg);
}

void TFrame_ResultCapture::BtnManualTriggerClick()
{
    std::uint32_t state = 0;
    // The operation code depends on the capture type on show. The returned state is not used.
    FMain.Otn().CommControl().DoOperation(CaptureOperationCodes(FCaptureType).Trigger, state);
}

void TFrame_ResultCapture::EditFrameClick()
{
    TResultPage &page = Page(FCaptureType);
    const int count = page.GetFrameCount();
    // Without frames there is nothing to choose, and the clamp below needs an upper limit of at
    // least 1.
    if (count <= 0)
        return;
    framework::TIntParameter param(0, "Frame", std::clamp(page.GetCurrentFrame() + 1, 1, count), 1, count,
                                   framework::fpDecimal, 5, 0);
    std::int64_t value = param.Value();
    // The editor counts from 1 and SelectFrame from 0; a cancelled edit leaves the frame as it is.
    if (framework::ui::EditIntParameter(this, param, value))
        SelectFrame(static_cast<int>(value) - 1);
}

void TFrame_ResultCapture::BtnExportClick()
{
    const std::string file = MakeCaptureFileName(CaptureFilePrefix(FCaptureType), &FMain.Otn());
    // Qt stacks override cursors, so each way out of this function must restore exactly once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        Page(FCaptureType).ExportData(file);
    } catch (const framework::EStreamError &e) {
        // The normal cursor comes back before the error message is shown, or the user would face
        // the message with a wait cursor.
        QApplication::restoreOverrideCursor();
        // Keeps only the part after the last slash or backslash for the message: "data/a.csv"
        // becomes "a.csv". A name without either is used whole.
        const std::size_t slash = file.find_last_of("\\/");
        const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
        if (framework::AppInstance != nullptr)
            framework::AppInstance->ShowErrorMessage(&FMain.Otn(), name + ": " + e.Message());
        return;
    } catch (const std::exception &) {
        // Nothing else of a failed export leaves the button.
    }
    QApplication::restoreOverrideCursor();
}

void TFrame_ResultCapture::BtnOpenFolderClick()
{
    framework::OpenFolder(CaptureDataFolder());
}

} // namespace otn
