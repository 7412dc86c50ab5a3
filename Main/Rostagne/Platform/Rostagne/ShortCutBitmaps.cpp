/*
 * Paints the bar's pictures in code and keeps them for reuse. Bitmap looks the id up in its map
 * and, on a miss, calls Draw, whose switch picks a helper with its text, colours or state. The
 * helpers start from a Blank canvas and paint over it; the text and symbol buttons share one frame
 * through DarkButton, which runs the caller's drawing last.
 */
#include "ShortCutBitmaps.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <map>

namespace shortcut_art
{
namespace
{

const QColor kBarGrey(63, 63, 63);
const QColor kButtonFace(38, 38, 38);
const QColor kButtonEdge(90, 90, 90);
const QColor kWhite(255, 255, 255);
const QColor kGreyText(128, 128, 128);
const QColor kUnlit(80, 80, 80);
const QColor kUnlitText(150, 150, 150);

QImage Blank(int w, int h, QColor fill)
{
    // The format has no alpha, so smoothed edges blend with the fill and the corners outside a
    // rounded shape keep that colour.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QFont ArtFont(int pixels, bool bold = true)
{
    QFont font("Arial");
    // Pixels, not points, keep the text the same size in these fixed pictures whatever the
    // screen's resolution.
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QImage Background()
{
    QImage image = Blank(1172, 72, kBarGrey);
    QPainter p(&image);
    p.setPen(QColor(110, 110, 110));
    // Row 71 is the last of the 72, so the line closes the bar's lower edge.
    p.drawLine(0, 71, 1171, 71);
    return image;
}

QImage SystemMenu(bool open)
{
    QImage image = Blank(214, 51, kBarGrey);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kWhite, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(14, 13, 24, 24));
    // The arrow points down while the menu is closed, up while it is open.
    const qreal tip = open ? 18 : 32;
    // y grows downwards: closed, the base is at 20 and the tip at 32; open, they are at 30 and 18.
    const qreal base = open ? 30 : 20;
    p.setBrush(kWhite);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(20, base), QPointF(32, base), QPointF(26, tip)}));
    p.setPen(kWhite);
    p.setFont(ArtFont(20));
    p.drawText(QRect(48, 0, 166, 51), Qt::AlignLeft | Qt::AlignVCenter, "System Menu");
    return image;
}

// A dark button: its frame, then what `draw` puts on it in `ink`.
template <typename Draw> QImage DarkButton(QColor ink, Draw &&draw)
{
    QImage image = Blank(66, 35, kBarGrey);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(kButtonEdge);
    p.setBrush(kButtonFace);
    // The half-pixel offset puts the one-pixel outline on pixel centres, from 0.5 to 65.5 across,
    // so it stays sharp and inside the 66 by 35 canvas.
    p.drawRoundedRect(QRectF(0.5, 0.5, 65, 34), 4, 4);
    draw(p, ink);
    return image;
}

QImage TextButton(const char *text, QColor ink)
{
    return DarkButton(ink, [text](QPainter &p, QColor c) {
        p.setPen(c);
        p.setFont(ArtFont(15));
        p.drawText(QRect(0, 0, 66, 35), Qt::AlignCenter, text);
    });
}

QImage StartButton(QColor ink)
{
    return DarkButton(ink, [](QPainter &p, QColor c) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The tip at 17.5 is half of the 35 rows, level with the middle of the left side from 9 to
        // 26.
        p.drawPolygon(QPolygonF({QPointF(26, 9), QPointF(26, 26), QPointF(42, 17.5)}));
    });
}

QImage StopButton(QColor ink)
{
    return DarkButton(ink, [](QPainter &p, QColor c) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(25, 10, 16, 15));
    });
}

QImage Square(QColor colour)
{
    QImage image = Blank(14, 14, kBarGrey);
    QPainter p(&image);
    p.setPen(QColor(30, 30, 30));
    p.setBrush(colour);
    // Without smoothing, a one-pixel outline reaches one pixel beyond the given width and height,
    // so 13 fills all 14 columns and rows.
    p.drawRect(0, 0, 13, 13);
    return image;
}

QImage TextLamp(int w, const char *text, QColor face, QColor ink)
{
    QImage image = Blank(w, 19, kBarGrey);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(QRectF(0, 0, w, 19), 3, 3);
    p.setPen(ink);
    p.setFont(ArtFont(12));
    p.drawText(QRect(0, 0, w, 19), Qt::AlignCenter, text);
    return image;
}

QImage Separator()
{
    QImage image = Blank(2, 60, QColor(30, 30, 30));
    QPainter p(&image);
    p.setPen(QColor(100, 100, 100));
    // Column 0 keeps the dark fill and column 1 turns lighter, which gives a two-tone groove.
    p.drawLine(1, 0, 1, 59);
    return image;
}

QImage Draw(uint32_t id)
{
    switch (id) {
    case 195:
        return Background();
    case 182:
        return SystemMenu(false);
    case 218:
        return SystemMenu(true);
    case 192:
        return TextButton("OFF", kWhite);
    case 193:
        return TextButton("OFF", kGreyText);
    case 194:
        return TextButton("ON", kWhite);
    case 213:
        return TextButton("ON", kGreyText);
    case 214:
        return StartButton(kWhite);
    case 215:
        return StartButton(kGreyText);
    case 216:
        return StopButton(kWhite);
    case 217:
        return StopButton(kGreyText);
    case 295:
        return Square(kUnlit);
    case 297:
        return Square(QColor(40, 110, 255));
    case 298:
        return Square(QColor(255, 140, 0));
    case 299:
        return Square(QColor(0, 220, 230));
    case 312:
        return Square(QColor(160, 60, 220));
    case 287:
        return TextLamp(32, "Link", kUnlit, kUnlitText);
    case 288:
        return TextLamp(32, "Link", QColor(0, 170, 60), kWhite);
    case 184:
        return TextLamp(64, "Loopback", kUnlit, kUnlitText);
    case 185:
        return TextLamp(64, "Loopback", QColor(110, 190, 255), kWhite);
    case 286:
        return TextLamp(131, "Error/Alarm", kUnlit, kUnlitText);
    case 285:
        return TextLamp(131, "Error/Alarm", QColor(220, 30, 30), kWhite);
    case 296:
        return TextLamp(131, "Error/Alarm", QColor(255, 140, 0), kWhite);
    case 303:
        return TextLamp(30, "Log", kUnlit, kUnlitText);
    case 302:
        return TextLamp(30, "Log", QColor(0, 150, 150), kWhite);
    case 183:
        return Separator();
    default:
        return {};
    }
}

} // namespace

const QImage &Bitmap(uint32_t id)
{
    // Map insertions leave existing elements in place, so references handed out earlier stay
    // valid. Nothing locks the map, so calls must stay on one thread.
    static std::map<uint32_t, QImage> drawn;
    auto it = drawn.find(id);
    // An unknown id is stored too, as a null image, and is not tried again.
    if (it == drawn.end())
        it = drawn.emplace(id, Draw(id)).first;
    return it->second;
}

} // namespace shortcut_art
