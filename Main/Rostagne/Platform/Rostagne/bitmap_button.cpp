/*
 * Keeps four pictures and picks one afresh at each paint, from the button's state at that moment.
 */
#include "bitmap_button.h"

#include <QPainter>

BitmapButton::BitmapButton(QWidget *parent) : QAbstractButton(parent) {}

void BitmapButton::LoadBitmaps(const QImage &normal, const QImage &pressed, const QImage &focus,
                               const QImage &disabled)
{
    m_normal = normal;
    m_pressed = pressed;
    m_focus = focus;
    m_disabled = disabled;
    update();
}

const QImage &BitmapButton::CurrentPicture() const
{
    const QImage *picture = &m_normal;
    // The order ranks the states: disabled wins over pressed, and pressed over focus.
    if (!isEnabled())
        picture = &m_disabled;
    else if (isDown())
        picture = &m_pressed;
    else if (hasFocus())
        picture = &m_focus;
    return picture->isNull() ? m_normal : *picture;
}

void BitmapButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QImage &picture = CurrentPicture();
    if (!picture.isNull())
        painter.drawImage(0, 0, picture);
}

QSize BitmapButton::sizeHint() const
{
    // Only the normal picture sets the size, because paintEvent draws unscaled from the top left
    // corner.
    return m_normal.isNull() ? QSize(16, 16) : m_normal.size();
}
