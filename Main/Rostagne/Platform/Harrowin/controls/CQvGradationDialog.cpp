/*
 * Paints a dialog's background, border, title strip and close box from FrameStyle, and handles
 * dragging and closing without a native caption. Mouse events are classified by HitTest; a press
 * starts either a drag or a captured close-box click, and the ClosePressed and CloseHot flags
 * carry the result to the painting code. A completed click posts a close command to the attached
 * window handle, and WindowProc turns that into reject(), the same route a close request from
 * elsewhere takes. Colours and style should be set before the first show, since the plain
 * background brush is made then.
 */
#include "CQvGradationDialog.h"

#include "CQvCtCtrlBase.h"
#include "port/bitmap.h"
#include "port/message.h"
#include "port/ui/message_pump.h"

#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace
{
// The low four bits are clear, as WindowProc masks them off the incoming command before comparing.
constexpr UINT kScClose = 0xF060;

// Yields a null image when the bitmap's size cannot be had, so the caller then draws nothing and
// sees a width of 0.
QImage BitmapImage(HBITMAP bitmap)
{
    int w = 0;
    int h = 0;
    if (!port::bitmapSize(bitmap, &w, &h))
        return {};
    const uint32_t *pixels = port::bitmapPixels(bitmap);
    // This QImage constructor merely wraps the pixel buffer; copy() detaches the result, so it
    // stays valid if the bitmap goes away. Rows are w * 4 bytes with no padding.
    return QImage(reinterpret_cast<const uchar *>(pixels), w, h, w * 4, QImage::Format_ARGB32).copy();
}
} // namespace

CQvGradationDialog::CQvGradationDialog(uint32_t templateId, QWidget *parent)
    : QDialog(parent), m_templateId(templateId)
{
    // Without tracking, Qt sends moves while a button is held and the close box could not light up
    // on hover.
    setMouseTracking(true);
    m_window = port::ui::AttachWindow(
        this, [this](HWND, UINT m, WPARAM w, LPARAM l) { return WindowProc(m, w, l); });
}

CQvGradationDialog::~CQvGradationDialog()
{
    // The window's callback captures this, so the handle must not outlive the dialog.
    if (m_window)
        port::DestroyWindow(m_window);
}

void CQvGradationDialog::SetFrameStyle(uint32_t flags)
{
    FrameStyle = flags;
    // Without a background nothing is erased before painting either.
    setAttribute(Qt::WA_NoSystemBackground, (flags & QVGD_NO_BACKGROUND) != 0);
    update();
}

void CQvGradationDialog::SetTitle(const QString &text)
{
    Title = text;
    setWindowTitle(text);
    update(0, 0, width(), kTitleHeight);
}

void CQvGradationDialog::OnInitDialog()
{
    // The brush is a snapshot: changing BackColor1 later affects the gradient but not the plain
    // background, which needs a new BackgroundBrush.
    BackgroundBrush = QBrush(QvCtColor(BackColor1));
    if (!Title.isEmpty())
        setWindowTitle(Title);
}

// The mask drops the low four bits of a system command, which Windows reserves for itself: 0xF063
// still counts as 0xF060. Other messages are ignored and answered with 0.
LRESULT CQvGradationDialog::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    // A close request (the manager closing its modal dialogs, or the close
    // box) ends the dialog as cancelled.
    if (message == port::WM_CLOSE || (message == port::WM_SYSCOMMAND && (wParam & 0xFFF0) == kScClose)) {
        reject();
        return 0;
    }
    return 0;
}

QRect CQvGradationDialog::CloseBoxRect() const
{
    return QRect(width() - kCloseBoxSize, 0, kCloseBoxSize, kCloseBoxSize);
}

CQvGradationDialog::Hit CQvGradationDialog::HitTest(QPoint client) const
{
    // Tested before the caption because the box lies inside the strip. In a dialog 300 wide it
    // covers x 278 to 299, so (290, 10) hits the box and (100, 10) the caption.
    if ((FrameStyle & QVGD_CLOSE_BOX) && (FrameStyle & QVGD_TITLE) && CloseBoxRect().contains(client))
        return Hit::CloseBox;
    if (isWindow() && (FrameStyle & QVGD_TITLE) && QRect(0, 0, width(), kTitleHeight).contains(client))
        return Hit::Caption;
    return Hit::Client;
}

bool CQvGradationDialog::IsDialogActive() const
{
    if (isWindow())
        return isActiveWindow();
    const QWidget *parent = parentWidget();
    if (!parent)
        return false;
    // The last child in Qt's stacking order is the topmost.
    const QObjectList &children = parent->children();
    // Walks from the top of the stack and lets the first real child widget decide; non-widget
    // objects and separate windows sharing the parent are skipped.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto *w = qobject_cast<const QWidget *>(*it);
        if (w && !w->isWindow())
            return w == this;
    }
    return false;
}

// Layers are painted back to front: background, border, then title strip, which covers the top
// border and the upper 22 pixels of the side borders.
void CQvGradationDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect client = rect();
    if (FrameStyle & QVGD_GRADIENT) {
        QLinearGradient g(client.topLeft(), GradientHorizontal ? client.topRight() : client.bottomLeft());
        g.setColorAt(0, QvCtColor(BackColor1));
        g.setColorAt(1, QvCtColor(BackColor2));
        painter.fillRect(client, g);
    } else if (!(FrameStyle & QVGD_NO_BACKGROUND)) {
        // The fallback to BackColor1 serves a brush that is unset, which is the state of a default
        // QBrush.
        painter.fillRect(client, BackgroundBrush.style() == Qt::NoBrush ? QBrush(QvCtColor(BackColor1))
                                                                        : BackgroundBrush);
    }
    if ((FrameStyle & QVGD_BORDER) && BorderWidth > 0) {
        const int w = BorderWidth;
        const QColor c = QvCtColor(BorderColor);
        painter.fillRect(0, 0, client.width(), w, c);
        painter.fillRect(0, client.height() - w, client.width(), w, c);
        painter.fillRect(0, 0, w, client.height(), c);
        painter.fillRect(client.width() - w, 0, w, client.height(), c);
    }
    if (FrameStyle & QVGD_TITLE) {
        const bool active = IsDialogActive();
        QRect strip(0, 0, client.width(), kTitleHeight);
        QLinearGradient g(strip.topLeft(), strip.topRight());
        g.setColorAt(0, QvCtColor(active ? TitleActiveColor1 : TitleInactiveColor1));
        g.setColorAt(1, QvCtColor(active ? TitleActiveColor2 : TitleInactiveColor2));
        painter.fillRect(strip, g);
        int textLeft = 4;
        if (TitleBitmap) {
            QImage image = BitmapImage(TitleBitmap);
            painter.drawImage(TitleBitmapX, TitleBitmapY, image);
            // The text starts 4 pixels after the bitmap: with x 3 and a width of 16 it begins at
            // 23.
            textLeft = TitleBitmapX + image.width() + 4;
        }
        const QString text = Title.isEmpty() ? windowTitle() : Title;
        if (!text.isEmpty()) {
            QFont f = font();
            f.setPixelSize(18);
            f.setBold(true);
            f.setStyleStrategy(QFont::PreferAntialias);
            painter.setFont(f);
            painter.setPen(Qt::white);
            painter.drawText(QRect(textLeft, 0, strip.width() - textLeft, kTitleHeight),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
        // Painted after the text, whose rectangle runs to the right edge, so a long title ends up
        // beneath the box.
        if (FrameStyle & QVGD_CLOSE_BOX)
            PaintCloseBox(painter);
    }
}

void CQvGradationDialog::PaintCloseBox(QPainter &painter) const
{
    // The standard caption close control: a raised square with a cross,
    // sunken while pressed, lighter while hot, grey while inactive.
    const QRect box = CloseBoxRect().adjusted(2, 2, -2, -2);
    const bool active = IsDialogActive();
    QColor face = ClosePressed ? QColor(160, 160, 160)
                  : CloseHot   ? QColor(232, 232, 232)
                               : QColor(212, 208, 200);
    painter.fillRect(box, face);
    painter.setPen(ClosePressed ? QColor(64, 64, 64) : QColor(255, 255, 255));
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(ClosePressed ? QColor(255, 255, 255) : QColor(64, 64, 64));
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
    QPen cross(active ? Qt::black : QColor(128, 128, 128), 2);
    painter.setPen(cross);
    const QRect c = box.adjusted(5, 5, -5, -5).translated(ClosePressed ? 1 : 0, ClosePressed ? 1 : 0);
    painter.drawLine(c.topLeft(), c.bottomRight());
    painter.drawLine(c.topRight(), c.bottomLeft());
}

void CQvGradationDialog::SetCloseStates(int32_t pressed, int32_t hot)
{
    // Mouse moves call this constantly; leaving early when nothing changed saves a repaint per
    // move.
    if (pressed == ClosePressed && hot == CloseHot)
        return;
    ClosePressed = pressed;
    CloseHot = hot;
    update(CloseBoxRect());
}

void CQvGradationDialog::showEvent(QShowEvent *event)
{
    // The flag keeps a later hide and show from initialising again. Running here rather than in
    // the constructor lets an override of the virtual OnInitDialog take effect.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CQvGradationDialog::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        Hit hit = HitTest(p);
        if (hit == Hit::CloseBox) {
            m_closeCaptured = true;
            SetCloseStates(1, 1);
            return;
        }
        if (hit == Hit::Caption) {
            m_dragging = true;
            // The offset is taken from the frame's corner because move() positions a window by its
            // frame. Pressed at (110, 205) with the frame at (100, 200) it is (10, 5); a pointer
            // at (150, 225) then puts the frame at (140, 220).
            m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
            return;
        }
    }
    QDialog::mousePressEvent(event);
}

void CQvGradationDialog::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const bool inBox =
        (FrameStyle & QVGD_CLOSE_BOX) && (FrameStyle & QVGD_TITLE) && CloseBoxRect().contains(p);
    // During a captured press the box pops up when the pointer slides off and sinks again when it
    // returns, so the user can still back out before releasing.
    if (m_closeCaptured) {
        SetCloseStates(inBox ? 1 : 0, inBox ? 1 : 0);
        return;
    }
    if (m_dragging) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    if (FrameStyle & QVGD_CLOSE_BOX)
        SetCloseStates(ClosePressed, inBox ? 1 : 0);
    QDialog::mouseMoveEvent(event);
}

void CQvGradationDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_closeCaptured && event->button() == Qt::LeftButton) {
        m_closeCaptured = false;
        const QPoint p = event->position().toPoint();
        const bool inBox = CloseBoxRect().contains(p);
        SetCloseStates(0, inBox ? 1 : 0);
        // The click counts if the release is also inside the box. The command is posted, not
        // handled here, so the dialog ends after this mouse handler has returned.
        if (inBox && m_window) {
            const QPoint s = event->globalPosition().toPoint();
            // Packs the screen position as Windows does, y in the high word and x in the low:
            // (300, 100) gives 0x0064012C. The masks stop a negative coordinate from spilling into
            // the other half.
            const LPARAM point = static_cast<LPARAM>((static_cast<uint32_t>(s.y() & 0xFFFF) << 16) |
                                                     static_cast<uint32_t>(s.x() & 0xFFFF));
            port::PostMessage(m_window, port::WM_SYSCOMMAND, kScClose, point);
        }
        return;
    }
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void CQvGradationDialog::leaveEvent(QEvent *event)
{
    // A captured press keeps its state, which the move and release handlers settle.
    if (!m_closeCaptured && (FrameStyle & QVGD_CLOSE_BOX))
        SetCloseStates(ClosePressed, 0);
    QDialog::leaveEvent(event);
}

void CQvGradationDialog::changeEvent(QEvent *event)
{
    // Activation selects the strip's colours and the cross's, both within the title height, so
    // repainting that band is enough.
    if (event->type() == QEvent::ActivationChange && (FrameStyle & QVGD_TITLE))
        update(0, 0, width(), kTitleHeight);
    QDialog::changeEvent(event);
}
