/*
 * Paints the pictures of a small input window in code instead of loading them. QvCcImage maps a
 * bitmap id to one of four painters: the window background, the close cross, the two-part tab and
 * the arrow buttons. Each painter starts from a transparent image of a fixed size and returns it
 * by value, with a flag choosing between its two looks. Coordinates are plain pixels tied to the
 * size constants, so a changed size needs its painter changed too.
 */
#include "QvCcArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace
{

constexpr QSize kWindowSize(378, 359);
constexpr QSize kTabSize(82, 38);
constexpr QSize kCloseSize(35, 35);
constexpr QSize kUpDownSize(128, 68);
constexpr QSize kLeftRightSize(80, 150);

QImage Blank(QSize size)
{
    // A new QImage holds undefined pixels until it is filled. The alpha channel keeps areas that
    // are not painted, such as rounded corners, transparent.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// The window: a light title strip, the black band of the range line, the
// white value area, and the dark brushed panel of the pages; the small
// pointer mark under the tab tells which page shows.
QImage Background(bool cursorPage)
{
    QImage image = Blank(kWindowSize);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(58, 60, 66));
    QLinearGradient strip(0, 0, 0, 44);
    strip.setColorAt(0, QColor(236, 236, 240));
    strip.setColorAt(1, QColor(196, 198, 204));
    p.fillRect(QRect(0, 0, 378, 44), strip);
    p.fillRect(QRect(10, 46, 264, 24), Qt::black);
    p.fillRect(QRect(10, 70, 264, 32), Qt::white);
    // One lighter line in every three rows over the dark fill gives the brushed look. The lines
    // span x 8 to 369, the same as the outline drawn below.
    for (int y = 112; y < 352; y += 3)
        p.fillRect(QRect(8, y, 362, 1), QColor(70, 72, 78));
    p.setPen(QColor(30, 30, 34));
    p.drawRect(QRect(8, 112, 361, 240));
    // The mark under the left (cursor) or right (keypad) half of the tab.
    const int x = cursorPage ? 306 : 346;
    p.setBrush(QColor(230, 230, 230));
    p.setPen(Qt::NoPen);
    // The base of the triangle rests on the panel's top edge at 112 and its tip points up to 105.
    p.drawPolygon(QPolygonF({QPointF(x - 6, 112), QPointF(x + 6, 112), QPointF(x, 105)}));
    p.setPen(QColor(20, 20, 20));
    p.setBrush(Qt::NoBrush);
    // An outline drawn with a 1 pixel pen covers one pixel more than the rectangle's size, so it
    // is reduced by 1 to stay inside the image.
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

QImage Cross()
{
    QImage image = Blank(kCloseSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(90, 90, 96));
    p.setPen(QColor(40, 40, 44));
    // The margin of 1 leaves room for the smoothed edge within the 35 pixels.
    p.drawRoundedRect(QRectF(1, 1, 33, 33), 5, 5);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(25, 25));
    p.drawLine(QPointF(25, 10), QPointF(10, 25));
    return image;
}

// Two halves, the cursor symbol left and the keypad symbol right; the lit
// half is light.
QImage Tab(bool cursorLit)
{
    QImage image = Blank(kTabSize);
    QPainter p(&image);
    const QColor lit(232, 232, 236);
    const QColor dark(96, 96, 104);
    // Two halves of 41 fill the width of 82.
    p.fillRect(QRect(0, 0, 41, 38), cursorLit ? lit : dark);
    p.fillRect(QRect(41, 0, 41, 38), cursorLit ? dark : lit);
    p.setPen(QColor(30, 30, 30));
    p.drawRect(QRect(0, 0, 81, 37));
    // Switched on only after the straight fills and the frame, which stay sharp without it.
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(cursorLit ? QColor(40, 40, 40) : QColor(200, 200, 200));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(20, 7), QPointF(28, 17), QPointF(12, 17)}));
    p.drawPolygon(QPolygonF({QPointF(20, 31), QPointF(28, 21), QPointF(12, 21)}));
    p.setBrush(cursorLit ? QColor(200, 200, 200) : QColor(40, 40, 40));
    // A 3 by 3 block of squares, 6 wide at steps of 8, covers x 51 to 73, the middle of the right
    // half.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRect(QRectF(51 + c * 8, 8 + r * 8, 6, 6));
    return image;
}

enum class Arrow { Up, Down, Left, Right };

// Both states share one shape and differ in colours: a pressed button has a dark face with a light
// arrow, a released one the reverse. The direction also picks the image size, wide for up and
// down, tall for left and right.
QImage ArrowFace(Arrow arrow, bool pressed)
{
    const bool vertical = arrow == Arrow::Up || arrow == Arrow::Down;
    QImage image = Blank(vertical ? kUpDownSize : kLeftRightSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(image.rect()).adjusted(1, 1, -1, -1);
    QLinearGradient face(0, 0, 0, r.height());
    face.setColorAt(0, pressed ? QColor(70, 72, 80) : QColor(214, 216, 222));
    face.setColorAt(1, pressed ? QColor(110, 112, 120) : QColor(150, 152, 160));
    p.setBrush(face);
    p.setPen(QColor(30, 30, 34));
    p.drawRoundedRect(r, 8, 8);
    const QPointF c = r.center();
    // Distance from the centre to the tip. For Up the centre is (64, 34), so the tip is at y = 16,
    // the base at 34 + 14.4 = 48.4, and the base reaches 25.2 to each side.
    const double s = 18;
    QPolygonF tri;
    switch (arrow) {
    case Arrow::Up:
        tri = {QPointF(c.x(), c.y() - s), QPointF(c.x() + s * 1.4, c.y() + s * 0.8),
               QPointF(c.x() - s * 1.4, c.y() + s * 0.8)};
        break;
    case Arrow::Down:
        tri = {QPointF(c.x(), c.y() + s), QPointF(c.x() + s * 1.4, c.y() - s * 0.8),
               QPointF(c.x() - s * 1.4, c.y() - s * 0.8)};
        break;
    case Arrow::Left:
        tri = {QPointF(c.x() - s, c.y()), QPointF(c.x() + s * 0.8, c.y() - s * 1.4),
               QPointF(c.x() + s * 0.8, c.y() + s * 1.4)};
        break;
    case Arrow::Right:
        tri = {QPointF(c.x() + s, c.y()), QPointF(c.x() - s * 0.8, c.y() - s * 1.4),
               QPointF(c.x() - s * 0.8, c.y() + s * 1.4)};
        break;
    }
    p.setBrush(pressed ? QColor(230, 230, 230) : QColor(40, 40, 44));
    p.setPen(Qt::NoPen);
    p.drawPolygon(tri);
    return image;
}

} // namespace

// Paints anew on each call. An unknown id gives a null image, which a caller can test with
// isNull().
QImage QvCcImage(uint32_t bitmapId)
{
    switch (bitmapId) {
    // Ids 4043 and 4044 are the tab and background of the cursor page, 4051 and 4045 those of the
    // keypad page.
    case 4043:
        return Tab(true);
    case 4051:
        return Tab(false);
    case 4044:
        return Background(true);
    case 4045:
        return Background(false);
    case 4050:
        return Cross();
    // The arrow ids don't run in order: released Up is 4059 while pressed Up is 4052. The other
    // directions follow in pairs, released before pressed.
    case 4059:
        return ArrowFace(Arrow::Up, false);
    case 4052:
        return ArrowFace(Arrow::Up, true);
    case 4053:
        return ArrowFace(Arrow::Down, false);
    case 4054:
        return ArrowFace(Arrow::Down, true);
    case 4055:
        return ArrowFace(Arrow::Left, false);
    case 4056:
        return ArrowFace(Arrow::Left, true);
    case 4057:
        return ArrowFace(Arrow::Right, false);
    case 4058:
        return ArrowFace(Arrow::Right, true);
    default:
        return {};
    }
}
