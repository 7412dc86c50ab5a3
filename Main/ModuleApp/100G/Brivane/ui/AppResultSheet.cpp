/*
 * Draws the viewer's five LED pictures in code and builds a window base around them, with a close
 * button that stays in the top right corner. The window creates the pictures once, at
 * construction, and SetupGrid and SetLedCell point a grid at that one set. Cell helpers forward to
 * the framework's grid functions with this viewer's fixed arguments.
 */
#include "Brivane/ui/AppResultSheet.h"

#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace brivane
{
namespace
{

constexpr int kCloseWidth = 90;
constexpr int kCloseHeight = 32;
constexpr int kCloseMargin = 8;

// A new QPixmap holds undefined pixels, so it is filled first; transparent lets the cell colour
// show around the shape.
QPixmap Blank()
{
    QPixmap pix(kLedSize, kLedSize);
    pix.fill(Qt::transparent);
    return pix;
}

// The outline is centred on the ellipse's edge: 1.5 to 14.5 with a 1-pixel pen covers 1 to 15.
// Ring reaches the same bounds with 2.5 to 13.5 and a 3-pixel pen, so the LEDs match in size.
QPixmap Disc(const QColor &fill, const QColor &edge)
{
    QPixmap pix = Blank();
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, kLedSize - 3, kLedSize - 3));
    return pix;
}

QPixmap Ring(const QColor &color)
{
    QPixmap pix = Blank();
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.5, 2.5, kLedSize - 5, kLedSize - 5));
    return pix;
}

QPixmap Square(const QColor &color, bool withE)
{
    QPixmap pix = Blank();
    QPainter p(&pix);
    p.fillRect(QRect(1, 1, kLedSize - 2, kLedSize - 2), color);
    if (withE) {
        // An "E" of three bars and a stem, in white.
        p.fillRect(QRect(5, 4, 2, 8), Qt::white);
        p.fillRect(QRect(5, 4, 6, 2), Qt::white);
        p.fillRect(QRect(5, 7, 5, 2), Qt::white);
        p.fillRect(QRect(5, 10, 6, 2), Qt::white);
    }
    return pix;
}

} // namespace

// The order must follow the kLed index constants, because grids pick a picture by its position.
std::vector<QPixmap> MakeViewerLedImages()
{
    return {Disc(Qt::white, QColor(128, 128, 128)), Ring(QColor(0, 176, 0)), Square(QColor(220, 0, 0), true),
            Square(QColor(255, 140, 0), false), Ring(QColor(220, 0, 0))};
}

TFrame_ResultBase::TFrame_ResultBase(QWidget *parent) : QWidget(parent), FLedImages(MakeViewerLedImages())
{
    FBtnClose = new QPushButton(QStringLiteral("Close"), this);
    FBtnClose->setObjectName(QStringLiteral("BtnClose"));
    FBtnClose->resize(kCloseWidth, kCloseHeight);
    connect(FBtnClose, &QPushButton::clicked, this, &QWidget::close);
}

// The button has no layout, so it is placed here: at width 400 its left edge is 400 - 90 - 8 =
// 302.
void TFrame_ResultBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FBtnClose->move(width() - kCloseWidth - kCloseMargin, kCloseMargin);
}

void TFrame_ResultBase::SetupGrid(TResultGrid *grid, bool allowCopy)
{
    framework::SetupResultGrid(grid, palette().color(QPalette::Window));
    grid->setTabKeyNavigation(false);
    grid->setEnabled(allowCopy);
    grid->SetAllowClipboard(allowCopy);
    grid->SetImages(&FLedImages);
}

void TFrame_ResultBase::SetHeadingCell(const QString &caption, TResultGrid *grid, int col, int row,
                                       int colSpan, int rowSpan, Qt::Alignment alignment)
{
    framework::AddGridHeader(caption, grid, col, row, colSpan, rowSpan, alignment, true);
}

void TFrame_ResultBase::SetValueCell(TResultGrid *grid, int col, int row, Qt::Alignment alignment)
{
    framework::AddGridValue(grid, col, row, alignment, false);
}

void TFrame_ResultBase::SetLedCell(TResultGrid *grid, int col, int row)
{
    // Set here as well, so an LED cell does not depend on SetupGrid having run on this grid.
    grid->SetImages(&FLedImages);
    SetValueCell(grid, col, row, Qt::AlignCenter);
    if (QTableWidgetItem *it = grid->Cell(col, row))
        it->setText(QStringLiteral("-"));
}

} // namespace brivane
