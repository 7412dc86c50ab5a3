// The base of every result page of a channel window and the grid it builds
// its tables on. All sheets share one look: dark-grey header cells with
// white text, white value cells with black text that turns red on errors,
// striped value rows and status LEDs in four colours (grey: no valid data,
// green: normal, red: error or alarm now, amber: error or alarm earlier).
// A sheet lays out its grids in OnShow and writes the newest measurement
// data in UpdateResult; every write is skipped when the cell already shows
// it, so an idle sheet repaints nothing.
#pragma once

#include "framework/MeasData.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/FormInterfaces.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTableWidget>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QPainter;
class QResizeEvent;

namespace framework
{

class TCommControl;
class TMeasControl;

// The colours of the result look.
namespace ResultColor
{
inline const QColor Header{82, 86, 90};
inline const QColor HeaderText{255, 255, 255};
inline const QColor Value{255, 255, 255};
inline const QColor ValueText{0, 0, 0};
inline const QColor Error{255, 0, 0};
inline const QColor Stripe{226, 226, 232};
inline const QColor GridLine{0, 0, 0};
} // namespace ResultColor

// The four LED images, by index.
constexpr int kLedNoData = 0;
constexpr int kLedNormal = 1;
constexpr int kLedError = 2;
constexpr int kLedHistory = 3;
constexpr int kLedImageSize = 16;

// The window edges the text fitting leaves free (pixels).
constexpr int kCxEdge = 2;
constexpr int kCyEdge = 2;
constexpr int kCxBorder = 1;

// The four 16 x 16 LED images of the result look.
std::vector<QPixmap> MakeLedImages(int size = kLedImageSize);

// A result grid: cells addressed (column, row) with merged ranges, a font,
// colours and an LED image each. Headers are ordinary cells; the grid has
// no fixed rows or columns once SetupResultGrid has run.
class TResultGrid : public QTableWidget
{
    Q_OBJECT
  public:
    explicit TResultGrid(QWidget *parent = nullptr);

    int ColCount() const { return columnCount(); }
    int RowCount() const { return rowCount(); }
    void SetColCount(int n) { setColumnCount(n); }
    void SetRowCount(int n) { setRowCount(n); }
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);
    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }
    int RowHeight(int row) const { return rowHeight(row); }
    void SetRowHeight(int row, int height) { setRowHeight(row, height); }

    // The grid's background and the colour of fixed cells.
    QColor Color() const { return FColor; }
    void SetColor(const QColor &c);
    QColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(const QColor &c) { FFixedColor = c; }
    QColor GridLineColor() const { return FGridLineColor; }
    void SetGridLineColor(const QColor &c);

    // The cell's item, made on first use; null outside the grid.
    QTableWidgetItem *Cell(int col, int row);
    // The item when there is one.
    const QTableWidgetItem *CellIfAny(int col, int row) const;
    QString Cells(int col, int row) const;
    QFont CellFont(int col, int row) const;
    QColor CellColor(int col, int row) const;     // background
    QColor CellTextColor(int col, int row) const; // foreground
    Qt::Alignment CellAlignment(int col, int row) const;

    // Merging: (col, row) becomes the base cell of a col_span x row_span
    // range; splitting makes every cell of it single again.
    void MergeCells(int col, int row, int colSpan, int rowSpan);
    void SplitCells(int col, int row);
    // The base cell of the merged range holding (col, row), else the cell.
    QPoint BaseCell(int col, int row) const;
    // The span of a base cell (1 x 1 when not merged).
    QSize CellSpan(int col, int row) const;
    // The rectangle of a cell range in the grid's client coordinates (its
    // cells may be scrolled out: the rectangle then lies outside).
    QRect CellRangeRect(int col, int row, int colSpan, int rowSpan) const;
    // The rectangle of the (merged) cell.
    QRect CellRect(int col, int row) const;
    // The client area the cells are drawn in.
    QWidget *ClientArea() const { return viewport(); }

    // The images cells draw from (the LEDs); an index of -1 draws none.
    void SetImages(const std::vector<QPixmap> *images);
    const std::vector<QPixmap> *Images() const { return FImages; }
    int CellImage(int col, int row) const;
    // The image, centred both ways over the (merged) cell.
    void SetCellImage(int col, int row, int index);

    // Copy: the grid takes Ctrl+C and shows its selection only while it
    // has the focus.
    bool AllowClipboard() const { return FAllowClipboard; }
    void SetAllowClipboard(bool allow) { FAllowClipboard = allow; }
    // The selected cells, a tab between cells and a line break between rows.
    QString SelectionText() const;
    void CopySelectionToClipboard() const;

    // Drawn over each cell after the grid has drawn it.
    std::function<void(QPainter &painter, int col, int row, const QRect &rect)> OnDrawCell;

  signals:
    // The visible top-left cell changed (the grid scrolled).
    void TopLeftChanged();

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    std::map<std::pair<int, int>, QSize> FMerged; // base (col, row) -> span
    const std::vector<QPixmap> *FImages = nullptr;
    QColor FColor{255, 255, 255};
    QColor FFixedColor;
    QColor FGridLineColor{0, 0, 0};
    bool FAllowClipboard = false;
};

// The common look of every result grid: no tab stop, no scroll bars,
// disabled (it draws its normal fonts all the same), selection hidden, no
// fixed rows or columns, no border, black grid lines, 12-point bold.
void SetupResultGrid(TResultGrid *grid, const QColor &color);
// Writes a text into a cell at the largest of 12, 11 and 10 points that
// fits the (merged) cell, else at 9; size and text are written only when
// they differ from what the cell has.
void UpdateGridCell(TResultGrid *grid, int col, int row, const QString &text);
// Every second full-height row from `firstRow` down gets the stripe colour
// on its white cells from `firstCol` on; lower rows (separators) are
// skipped without changing the turn.
void StripeGridRows(TResultGrid *grid, int firstCol, int firstRow);
// The text colour of the (merged) cell's base cell, written when it differs.
void SetGridCellTextColor(TResultGrid *grid, int col, int row, const QColor &color);
// The heading, header and value cells the sheets and result pop-ups build.
void AddGridHeading(const QString &caption, TResultGrid *grid, int col, int row, int colSpan,
                    Qt::Alignment alignment);
void AddGridHeader(const QString &caption, TResultGrid *grid, int col, int row, int colSpan, int rowSpan,
                   Qt::Alignment alignment, bool bold);
void AddGridValue(TResultGrid *grid, int col, int row, Qt::Alignment alignment, bool fixedFont);

// A counter's error test of the sheets: the item is an error (or transmit
// error) counter and the value is valid and above zero or overflowed.
bool HasErrorCount(const TCounterItemInfo &info, const TCounterValue &value);
bool HasTxErrorCount(const TCounterItemInfo &info, const TCounterValue &value);

// What counter columns show.
enum TCounterDisplayType { cdtBoth, cdtCurrent, cdtAccum };

// The button over a counter column's header that switches it between the
// current and the accumulated value. It follows its cell when the grid
// scrolls and is clipped by the grid while the cell is partly out of view.
class TCounterDisplayButton : public ui::TQvFlatButton
{
    Q_OBJECT
  public:
    explicit TCounterDisplayButton(QWidget *owner = nullptr);

    TCounterDisplayType DisplayType() const { return FDisplayType; }
    // Sets the caption and repaints.
    void SetDisplayType(TCounterDisplayType type);
    // Both -> current -> accumulated -> both, then OnClick.
    void Click() override;
    // The cell the button stands over; it follows the grid's scrolling.
    void AttachTo(TResultGrid *grid, int col, int row);
    void Reposition();

    TResultGrid *ParentGrid() const { return FParentGrid.data(); }
    int OrgCol() const { return FOrgCol; }
    int OrgRow() const { return FOrgRow; }

    static QString Caption(TCounterDisplayType type);

  private:
    TCounterDisplayType FDisplayType = cdtBoth;
    QPointer<TResultGrid> FParentGrid;
    int FOrgCol = 0;
    int FOrgRow = 0;
};

// The image of a stand-alone LED; Tag is the LED drawn (-1: none yet).
class TLedImage : public QLabel
{
    Q_OBJECT
  public:
    explicit TLedImage(QWidget *parent = nullptr) : QLabel(parent) {}
    int Tag = -1;
};

using TDisplayTypeEvent = std::function<void(TCounterDisplayButton &button)>;

class TFrame_ResultBase : public QFrame, public IResultSheet
{
    Q_OBJECT
  public:
    // The channel window that owns the sheet (it places the sheet on a tab).
    explicit TFrame_ResultBase(TForm_App &owner);
    explicit TFrame_ResultBase(QWidget *parent = nullptr);
    ~TFrame_ResultBase() override;

    TForm_App *OwnerForm() const { return FOwnerForm; }

    // --- IResultSheet, then the sheet's own operations ------------------------------
    QWidget *Widget() override { return this; }
    void SetCommControl(TCommControl *comm) override { FCommControl = comm; }
    TCommControl *CommControl() const { return FCommControl; }
    // Once after placing; sheets build their grids here.
    void OnShow() override {}
    void UpdateResult(TMeasDataProvider *, TMeasControl &) override {}
    // Sheets reset their display choices here.
    void OnInitialize() override {}
    virtual int GetSubScreenNo() { return 0; }
    bool HasTabLed() const override { return true; }
    int TabLed() const override { return FTabLed; }
    void SetTabLed(int led) override { FTabLed = led; }

    // --- Grid building ----------------------------------------------------------------
    // The result look; with `allowCopy` the grid is enabled, copies with
    // Ctrl+C and the "Copy" menu, and shows its selection while focused.
    void SetupGrid(TResultGrid *grid, bool allowCopy);
    void AddTableHeading(const QString &caption, TResultGrid *grid, int col, int row, int colSpan,
                         Qt::Alignment alignment);
    void AddColumnHeader(const QString &caption, TResultGrid *grid, int col, int row, int colSpan,
                         int rowSpan, Qt::Alignment alignment);
    void AddRowHeader(const QString &caption, TResultGrid *grid, int col, int row, int colSpan, int rowSpan,
                      Qt::Alignment alignment);
    void AddValueLabel(TResultGrid *grid, int col, int row, Qt::Alignment alignment, bool fixedFont);
    // An LED cell: "-" until the first LED is shown.
    void AddLedLabel(TResultGrid *grid, int col, int row);
    // Widens (never narrows) the column to its widest text or the sample.
    void AdjustColumnWidth(TResultGrid *grid, int col, const QString &sample);

    static void UpdateCell(TResultGrid *grid, int col, int row, const QString &s);
    static void SetCellError(TResultGrid *grid, int col, int row, bool isError);
    static void ShowCounterValue(TResultGrid *grid, int col, int row, const TCounterItemInfo &info,
                                 const TCounterValue &value, bool isError);
    static void ShowCounterValue(TResultGrid *grid, int col, int row, const TCounterItemInfo &info,
                                 const TCounterValue &value);
    static int GetStatusLED(const TStatusItemInfo &info, const TStatusValue &value);
    static void ShowStatusValue(TResultGrid *grid, int col, int row, const TStatusItemInfo &info,
                                const TStatusValue &value);
    // The LED drawn only when it differs from the cell's marker (the LED
    // index + 1 blanks).
    static void ShowStatusValue(TResultGrid *grid, int col, int row, int ledIndex);

    TCounterDisplayButton *CreateDataTypeButton(TResultGrid *grid, int col, int row, int colSpan, int rowSpan,
                                                TDisplayTypeEvent event);
    // The counter pair (col, col + 1) of one row, merged for one value.
    void SetCellDisplayType(TResultGrid *grid, int col, int row, TCounterDisplayType type, bool renew);
    void SetCellDisplayType_Range(TResultGrid *grid, int col, int rowFrom, TCounterDisplayType type,
                                  bool renew);
    void SetCellDisplayType_Header(TResultGrid *grid, int col, int row, TCounterDisplayType type);
    static void PlaceDataTypeButton(TCounterDisplayButton *button, TResultGrid *grid, int col, int row,
                                    int colSpan, int rowSpan);

    // For OnDrawCell: the left-edge separator on the listed columns.
    static void CommonDrawCell(QPainter &painter, int col, int row, const QRect &rect,
                               const std::vector<int> &columns);
    // A line with the painter's pen along the cell's left edge, one pixel
    // left of it, from one pixel above its top to its bottom.
    static void DrawCellHorzSep(QPainter &painter, const QRect &rect);
    // A line along the cell's top edge, one pixel above it.
    static void DrawCellVertSep(QPainter &painter, const QRect &rect);

    // --- Totals and indicators beside or over a grid ----------------------------------------
    void SetHeaderLabel(QLabel *lbl, const QString &caption);
    void SetValueLabel(QLabel *txt, Qt::Alignment alignment);
    void SetLedLabel(TLedImage *img) { img->Tag = -1; }
    // A bordered value box at the bottom of the range (with a caption label
    // above it when `caption` is not empty); the box is returned.
    QLabel *CreateTotalValueLabel(TResultGrid *grid, int col, int row, int colSpan, int rowSpan,
                                  const QString &caption);
    TLedImage *CreateTotalLedLabel(TResultGrid *grid, int col, int row, int colSpan, int rowSpan);
    void ShowCounterValue(QLabel *lbl, const TCounterItemInfo &info, const TCounterValue &value,
                          bool isError);
    void ShowCounterValue(QLabel *lbl, const TCounterItemInfo &info, const TCounterValue &value);
    void ShowStatusValue(TLedImage *img, const TStatusItemInfo &info, const TStatusValue &value,
                         bool needBorder);
    void ShowStatusValue(TLedImage *img, int ledIndex, bool needBorder);

    // "Counter Elapsed Time": the counter measurement's time.
    void ShowCounterElapsed(const TMeasControl &ctrl);

    // --- Tab LED ------------------------------------------------------------------------------
    void ClearTabLed() override { FTabLed = HasTabLed() ? kLedNormal : -1; }
    // An error makes it red; a history error amber only while it is green.
    void RaiseTabLed(bool isHistory);
    void AccumulateErrorCounter(TCounterDataType counterType, const TCounterItemInfo &info,
                                const TCounterValue &value);
    void AccumulateErrorStatus(const TStatusItemInfo &info, const TStatusValue &value);
    void AccumulateErrorStatus(int ledIndex);
    // The LED over the lanes of a lane-resolved counter: red for a current
    // error (only looked at while the counter runs), amber for an
    // accumulated one, green when every valid value is clean, grey when no
    // lane has a valid value.
    static int AccumulateLaneStatus(TMeasDataProvider &data, std::int32_t counterId,
                                    const TCounterItemInfo &info, int laneCount, bool counterRunning);
    // The same over the lanes of a lane-resolved status.
    static int AccumulateLaneStatus(TMeasDataProvider &data, std::int32_t statusId,
                                    const TStatusItemInfo &info, int laneCount);

    // --- The form ----------------------------------------------------------------------------
    QWidget *PaneGeneral = nullptr;
    QLabel *LblCounterElapsed = nullptr;
    QLabel *TextCounterElapsed = nullptr;
    const std::vector<QPixmap> &LedImages() const { return FLedImages; }
    QMenu *PopupGrid = nullptr;
    QAction *MenuCopyCell = nullptr;
    // Copies the selected cells of the grid that opened the menu.
    void MenuCopyCellClick();

  protected:
    void resizeEvent(QResizeEvent *event) override;
    void PlaceGeneralPane();

  private:
    void Build();

    TForm_App *FOwnerForm = nullptr;
    TCommControl *FCommControl = nullptr;
    int FTabLed = -1;
    std::vector<QPixmap> FLedImages;
    QPointer<TResultGrid> FPopupSource;
};

} // namespace framework
