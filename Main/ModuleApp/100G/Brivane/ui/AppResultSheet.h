// The viewer's result-sheet base: a window with a "Close" button at its top
// right and the five LED pictures its grids draw from, and the helpers that
// give a grid the result look. The grid and its cells are the framework's
// (framework::ui TResultGrid and its cell helpers); this adds what a
// stand-alone viewer window needs on top.
#pragma once

#include "framework/ui/ResultBase.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <vector>

class QPushButton;

namespace brivane
{

using framework::TResultGrid;

// The LED pictures, by index.
constexpr int kLedNoData = 0;  // white disc
constexpr int kLedNormal = 1;  // green ring
constexpr int kLedError = 2;   // red square with an "E"
constexpr int kLedHistory = 3; // orange square
constexpr int kLedRedRing = 4; // red ring
constexpr int kLedCount = 5;
constexpr int kLedSize = 16;

// The five 16 x 16 LED pictures.
std::vector<QPixmap> MakeViewerLedImages();

// The row stripes: light grey on odd grid rows, white on even ones.
inline const QColor kStripeOdd{226, 226, 232};
inline const QColor kStripeEven{255, 255, 255};

class TFrame_ResultBase : public QWidget
{
    Q_OBJECT
  public:
    explicit TFrame_ResultBase(QWidget *parent = nullptr);

    const std::vector<QPixmap> &LedImages() const { return FLedImages; }
    QPushButton *CloseButton() const { return FBtnClose; }

    // The result look: no tab stop, no scroll bars, no selection shown, no
    // fixed cells, no border, the window's colour behind, black lines,
    // 12-point bold, header cells dark grey. With `allowCopy` the grid is
    // enabled and takes the clipboard shortcuts, otherwise it is disabled.
    void SetupGrid(TResultGrid *grid, bool allowCopy);
    // A heading cell: merged when a span is above 1, dark grey, white text.
    static void SetHeadingCell(const QString &caption, TResultGrid *grid, int col, int row, int colSpan,
                               int rowSpan, Qt::Alignment alignment);
    // A value cell: white, black text.
    static void SetValueCell(TResultGrid *grid, int col, int row, Qt::Alignment alignment);
    // An LED cell: the grid draws from LedImages; white, text "-".
    void SetLedCell(TResultGrid *grid, int col, int row);

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    std::vector<QPixmap> FLedImages;
    QPushButton *FBtnClose = nullptr;
};

} // namespace brivane
