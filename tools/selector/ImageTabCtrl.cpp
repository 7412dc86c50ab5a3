/*
 * A tab bar that paints its tabs from a picture list instead of the style's shapes. The tab index
 * is also the index into that list, both when DrawItem picks a picture and when tabSizeHint
 * measures one. Only the list's address is stored, so the list must outlive its use here.
 */
#include "ImageTabCtrl.h"

#include "Drawing.h"

#include <QPainter>
#include <QPen>

CQvImageTabCtrl::CQvImageTabCtrl(QWidget *parent) : QTabBar(parent)
{
    setExpanding(false);
    setDrawBase(false);
}

void CQvImageTabCtrl::SetImageSet(const std::vector<CQvStateImage *> *images)
{
    images_ = images;
    // The tab bar lays its tabs out afresh after a change of a tab.
    if (count() > 0)
        setTabText(0, tabText(0));
    updateGeometry();
    update();
}

void CQvImageTabCtrl::DrawItem(QPainter &painter, int index, bool selected, bool whole, const QRect &rect)
{
    // A tab without a list entry or picture stays blank, without even the selection line.
    if (images_ == nullptr || index < 0 || static_cast<std::size_t>(index) >= images_->size())
        return;
    CQvStateImage *image = (*images_)[static_cast<std::size_t>(index)];
    if (image == nullptr)
        return;
    const QImage *picture = selected ? image->GetPrimary() : image->GetSecondary();
    if (picture == nullptr)
        return;
    if (whole) {
        const int x = std::max(0, rect.width() / 2 - picture->width() / 2);
        const int y = std::max(0, rect.height() / 2 - picture->height() / 2);
        GpDrawImage(painter, picture, rect.x() + x, rect.y() + y, false, 0, 0);
    }
    if (selected) {
        // The painter is shared by all tabs, so the pen must not leak into the next one. Flat caps
        // keep the thick line from running past the tab's sides.
        painter.save();
        QPen line(palette().color(QPalette::Button), 3);
        line.setCapStyle(Qt::FlatCap);
        painter.setPen(line);
        const int y = rect.y() + rect.height() - 1;
        painter.drawLine(rect.x(), y, rect.x() + rect.width(), y);
        painter.restore();
    }
}

void CQvImageTabCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (int i = 0; i < count(); ++i)
        DrawItem(painter, i, i == currentIndex(), true, tabRect(i));
}

void CQvImageTabCtrl::SetItemSize(const QSize &size)
{
    itemSize_ = size;
    updateGeometry();
    update();
}

QSize CQvImageTabCtrl::tabSizeHint(int index) const
{
    // A default QSize is invalid, which means no fixed size. The primary half then gives the size
    // in either state, so selecting a tab does not resize it.
    if (itemSize_.isValid())
        return itemSize_;
    if (images_ != nullptr && index >= 0 && static_cast<std::size_t>(index) < images_->size() &&
        (*images_)[static_cast<std::size_t>(index)] != nullptr) {
        const QImage *picture = (*images_)[static_cast<std::size_t>(index)]->GetPrimary();
        return picture->size();
    }
    return QTabBar::tabSizeHint(index);
}
