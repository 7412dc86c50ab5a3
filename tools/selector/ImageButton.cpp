/*
 * Picture buttons whose label lies outside the widget, on the parent's surface. The button paints
 * its bevel and the face FaceFor chooses, while the label waits for the parent's paint handler to
 * call PaintLabel with its own painter. Showing, hiding, enabling or focusing the button therefore
 * invalidates labelRect_ on the parent. That rectangle is derived from geometry(), so PlaceLabel
 * has to run again after each move. The check variant keeps this scheme and swaps in a FaceFor
 * that latches.
 */
#include "ImageButton.h"

#include "Drawing.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

// For a button at (10,20) sized 100x40 and a 30x12 label, below gives x = 10 + 50 - 15 = 45, y =
// 60, and right gives x = 115, y = 20 + 20 - 6 = 34. Only the right side has a 5-pixel gap.
QRect LabelRectFor(const QRect &r, int32_t place, int32_t width, int32_t height)
{
    // Window-style edges: right and bottom lie just outside the button.
    const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
    int x, y;
    switch (place) {
    case kLabelBelow:
        x = left + (right - left) / 2 - width / 2;
        y = bottom;
        break;
    case kLabelRight:
        x = right + 5;
        y = top + (bottom - top) / 2 - height / 2;
        break;
    case kLabelAbove:
        x = left + (right - left) / 2 - width / 2;
        y = top - height;
        break;
    case kLabelLeft:
        x = left - width;
        y = top + (bottom - top) / 2 - height / 2;
        break;
    default:
        x = left;
        y = top;
        break;
    }
    return QRect(x, y, width, height);
}

CQvImageButton::CQvImageButton(const QString &accessibleName, QWidget *parent) : QPushButton(parent)
{
    setAccessibleName(accessibleName);
}

void CQvImageButton::SetImages(CQvStateImage *face, int32_t labelPlace, CQvStateImage *label, bool selectorOn,
                               CQvStateImage *selector)
{
    face_ = face;
    labelPlace_ = labelPlace;
    label_ = label;
    selectorOn_ = selectorOn;
    selector_ = selector;
    hasLabel_ = labelPlace != kLabelNone;
    // The primary half sets the label's size for both states. Without a label picture the earlier
    // size stays, which is zero on a fresh button.
    if (label_ != nullptr) {
        const QImage *primary = label_->GetPrimary();
        labelWidth_ = primary->width();
        labelHeight_ = primary->height();
    }
    PlaceLabel();
}

void CQvImageButton::PlaceLabel()
{
    // geometry() is in parent coordinates, so labelRect_ can be passed straight to the parent's
    // painter and update().
    if (hasLabel_)
        labelRect_ = LabelRectFor(geometry(), labelPlace_, labelWidth_, labelHeight_);
}

const QImage *CQvImageButton::FaceFor(bool &pushed)
{
    pushed = isDown() && face_ != nullptr;
    if (face_ == nullptr)
        return nullptr;
    return isEnabled() ? face_->GetPrimary() : face_->GetSecondary();
}

void CQvImageButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    bool pushed = false;
    const QImage *image = FaceFor(pushed);
    QStyleOptionButton frame;
    initStyleOption(&frame);
    frame.text.clear();
    frame.icon = QIcon();
    // initStyleOption takes the sunken state from isDown(), but the bevel must follow `pushed`,
    // which stays set on a checked button after release. The focus flag goes too, because the
    // focus frame is drawn by hand below.
    frame.state &= ~(QStyle::State_Sunken | QStyle::State_Raised | QStyle::State_HasFocus);
    frame.state |= pushed ? QStyle::State_Sunken : QStyle::State_Raised;
    painter.drawControl(QStyle::CE_PushButtonBevel, frame);
    if (image == nullptr)
        return;
    const int offset = pushed ? 2 : 0;
    const QRect inner = style()->subElementRect(QStyle::SE_PushButtonContents, &frame, this);
    // Centres the picture: 100 pixels of room and a 60-pixel picture give 50 - 30 = 20. A picture
    // larger than the room starts at the inner edge instead of at a negative offset.
    const int x = std::max(0, inner.width() / 2 - image->width() / 2);
    const int y = std::max(0, inner.height() / 2 - image->height() / 2);
    GpDrawImage(painter, image, inner.x() + x + offset, inner.y() + y + offset, false, 0, 0);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = inner.adjusted(1, 1, -2, -2).translated(offset, offset);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void CQvImageButton::DrawLabel(QPainter &painter)
{
    if (!hasLabel_)
        return;
    // The highlight is stretched over the label's rectangle and drawn first, so that the label
    // lies on top of it.
    if (selectorOn_ && selector_ != nullptr && QApplication::focusWidget() == this)
        GpDrawImageStretched(painter, selector_->GetPrimary(), labelRect_.x(), labelRect_.y(),
                             labelRect_.width(), labelRect_.height());
    if (label_ != nullptr) {
        const QImage *image = isEnabled() ? label_->GetPrimary() : label_->GetSecondary();
        GpDrawImagePart(painter, image, labelRect_.x(), labelRect_.y(), 0, 0, image->width(),
                        image->height());
    }
}

void CQvImageButton::PaintLabel(QPainter &painter, const QRect &update)
{
    // The visibility test makes the label vanish with its button, although the parent is the one
    // painting it.
    if (labelRect_.intersects(update) && isVisible())
        DrawLabel(painter);
}

void CQvImageButton::RefreshLabel()
{
    // The label is outside this widget's area, so the button's own update() would not reach it.
    if (QWidget *parent = parentWidget()) {
        parent->update(labelRect_);
    }
}

void CQvImageButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    if (hasLabel_)
        RefreshLabel();
}

void CQvImageButton::hideEvent(QHideEvent *event)
{
    QPushButton::hideEvent(event);
    // The parent's update is queued, so by the time it paints, PaintLabel finds the button hidden
    // and leaves the label out.
    if (hasLabel_)
        RefreshLabel();
}

void CQvImageButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // The label switches between its two halves.
    if (event->type() == QEvent::EnabledChange && isVisible())
        RefreshLabel();
}

void CQvImageButton::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    // Focus changes nothing but the highlight, so without a selector there is nothing to redraw.
    if (hasLabel_ && isVisible() && selectorOn_)
        RefreshLabel();
}

void CQvImageButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    if (hasLabel_ && isVisible() && selectorOn_)
        RefreshLabel();
}

// Qt delivers the second press of a quick pair as a double click. Handing it on as a plain press
// lets the release that follows complete another click.
void CQvImageButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A fast second touch counts as a second click.
    QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(),
                      event->globalPosition(), event->button(), event->buttons(), event->modifiers());
    mousePressEvent(&press);
}

CQvImageCheckButton::CQvImageCheckButton(const QString &accessibleName, QWidget *parent)
    : CQvImageButton(accessibleName, parent)
{
    // A press checks the button; it stays checked until the owner clears it.
    connect(this, &QPushButton::pressed, this, [this] { checked_ = true; });
}

void CQvImageCheckButton::SetCheck(int state)
{
    checked_ = state == 1;
    update();
}

const QImage *CQvImageCheckButton::FaceFor(bool &pushed)
{
    if (face_ == nullptr) {
        pushed = false;
        return nullptr;
    }
    // A disabled button looks raised and unchecked, but checked_ is kept and shows again once it
    // is enabled.
    if (!isEnabled()) {
        pushed = false;
        return face_->GetSecondary();
    }
    // Painting latches the check as well, since setDown(true) puts the button down without
    // emitting pressed.
    if (isDown() || checked_) {
        checked_ = true;
        pushed = true;
        return face_->GetPrimary();
    }
    pushed = false;
    return face_->GetSecondary();
}

void CQvImageCheckButton::Repaint()
{
    if (QWidget *parent = parentWidget()) {
        parent->repaint(geometry());
        if (hasLabel_)
            parent->repaint(labelRect_);
    }
}
