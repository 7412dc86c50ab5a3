// The "Capture" sheet: the decoded capture in two linked views, a table of
// its records (frames, gaps, malformed stretches) and below it a byte grid of
// the whole capture, 16 bytes a row, with the selected record highlighted.
// A side panel shows the trigger, moves the selection, filters the record
// types, exports the capture and opens it in the outside viewer. The channel
// window hands the sheet its capture data once and calls UpdateData whenever
// the data changes; the sheet has no tab LED.
#pragma once

#include "engine/CaptureData.h"
#include "engine/CaptureExport.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/ResultBase.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QString>
#include <QTableWidget>

#include <cstdint>

class QAction;
class QPainter;
class QStandardItemModel;

namespace ethernet
{
namespace ui
{

// The settings of a grid's scroll bar: the position is the grid's top row,
// counted with its fixed rows.
struct TGridScroll {
    bool Enabled = false;
    int Min = 0;
    int Max = 0; // the largest position
    int Page = 0;
};
TGridScroll GridScrollRange(int rowCount, int fixedRows, int visibleRows);

// The 37 columns of the byte grid.
enum TDetailColumnKind { dkOffset, dkBlank, dkData, dkSpacer, dkDecode };
struct TDetailColumn {
    TDetailColumnKind Kind;
    int Offset; // byte within the 16-byte row
};
inline constexpr int kDetailColumns = 37;
TDetailColumn DetailColumn(int col);
// The text of the column in the fixed row.
QString DetailHeaderText(int col);
// The sample whose width the column takes (empty: the default width).
QString DetailColumnSample(int col);

// What a cell of the byte grid shows for data row `row`; `selFirst` and
// `selCount` are the bytes of the selected record.
struct TDetailCell {
    QString Text;
    bool Red = false;
    bool Highlight = false;
};
TDetailCell DetailCell(const TCaptureData &data, int row, int col, std::int32_t selFirst,
                       std::int32_t selCount);

// The box an export of a capture without frames shows.
inline constexpr const char *kNoCaptureDataText = "There is no capture data to export.";

class TFrame_ResultCapture : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    explicit TFrame_ResultCapture(framework::TForm_App &owner);
    explicit TFrame_ResultCapture(QWidget *parent = nullptr);

    void OnShow() override;
    bool HasTabLed() const override { return false; }

    // Rebuilds both views from the capture data.
    void UpdateData();
    bool Triggered() const { return FTriggered; }
    void SetTriggered(bool triggered);
    TCaptureData *CaptureData() const { return FData; }
    void SetCaptureData(TCaptureData *data) { FData = data; }
    int SelectedRow() const { return FSelectedRow; }
    TCaptureExportTypes ExportFileTypes() const { return FExportFileTypes; }
    // The top row of the byte grid, a data row (0 is the first).
    int DetailTopRow() const;

    // Selects a visible row (limited to the rows there are) and brings its
    // bytes into view.
    void SelectRow(int row);

    void BtnJumpTriggerClick();
    void BtnSelectionClick(int tag);
    void BtnDisplayClick();
    void BtnWiresharkClick();
    void BtnExportClick();
    // From the table: its selection; from the byte grid: the byte dump of
    // the selected record.
    void MenuCopyCellClick(QTableWidget *source);
    void GridDetailDrawCell(QPainter &painter, int col, int row, const QRect &rect, bool focused);

    // --- The form -------------------------------------------------------------------
    QWidget *PaneResult = nullptr;
    QWidget *PaneResultTable = nullptr;
    QTableWidget *GridTable = nullptr;
    QScrollBar *ScrlTable = nullptr;
    QSplitter *hsplit_result = nullptr;
    QWidget *PaneResultDetail = nullptr;
    QHeaderView *HeaderDetail = nullptr;
    QTableWidget *GridDetail = nullptr;
    QScrollBar *ScrlDetail = nullptr;
    QWidget *PaneControl = nullptr;
    QLabel *LblTrigger = nullptr;
    framework::ui::TQvPanelButton *BtnJumpTrigger = nullptr;
    QLabel *LblSelection = nullptr;
    framework::ui::TQvPanelButton *BtnSelectionUp = nullptr;
    framework::ui::TQvPanelButton *BtnSelectionDown = nullptr;
    QLabel *LblDisplay = nullptr;
    framework::ui::TQvPanelButton *BtnDisplayFrame = nullptr;
    framework::ui::TQvPanelButton *BtnDisplayGap = nullptr;
    framework::ui::TQvPanelButton *BtnDisplayMalformed = nullptr;
    framework::ui::TQvPanelButton *BtnWireshark = nullptr;
    framework::ui::TQvPanelButton *BtnExport = nullptr;
    QAction *ActCopyTable = nullptr;
    QAction *ActCopyDetail = nullptr;

  protected:
    void resizeEvent(QResizeEvent *event) override;
    // A resized grid recomputes its scroll bar.
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Build();
    void UpdateTriggerLabel();
    void UpdateScrollBar(QTableWidget *grid, QScrollBar *bar);
    int VisibleRows(const QTableWidget *grid) const;
    // Scrolls the grid so that data rows first..last are in view, the first
    // of them when they do not all fit.
    static void ScrollIntoView(QTableWidget *grid, int visible, int first, int last);
    void LayoutColumns();
    // Whether the capture holds a frame to export; the "no data" box when
    // not.
    bool HasDataToExport();
    bool RunExport(TCaptureExportInfo &info);

    TCaptureData *FData = nullptr;
    int FSelectedRow = 0;
    bool FTriggered = false;
    TCaptureExportTypes FExportFileTypes = kAllExportTypes;
    QStandardItemModel *FHeaderModel = nullptr;
    bool FSyncing = false;
};

} // namespace ui
} // namespace ethernet
