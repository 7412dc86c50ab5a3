/*
 * Paints the function strip's pictures with QPainter and hands them out by id through
 * FunctionStripBitmap. On the first request for an id, Draw searches the channel table, where the
 * matching entry's key decides the symbol and the matching column decides the face colour. Ids
 * outside the table go through a switch of fixed pictures. The result is kept in a cache, so later
 * requests paint nothing. The table is expanded from the compact rows of kRows, which makes kRows
 * the one place where channel ids are assigned.
 */
#include "function_strip_bitmaps.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <map>

namespace
{

// Rows by the bits 0x10, 0x20, 0x40 and 0x80; columns by 0x02 and 0x04
// (keys 0, 0x02, 0x04, 0x06). A row may stand for several bit sets that
// share their pictures.
struct PictureRow {
    std::array<uint8_t, 3> bits; // 0xFF: unused
    // First index is the column, second is 0 for the normal and 1 for the shown picture.
    std::array<std::array<uint16_t, 2>, 4> ids;
};

constexpr uint8_t kNone = 0xFF;
// The rows name 12 bit sets in all, and 12 times 4 columns fills the 48 entries of the table
// exactly. Another bit set therefore needs a larger array size in BuildTable, in
// kFunctionPictureTable and in the header. No row has 0x10 and 0x20 together.
constexpr std::array<PictureRow, 8> kRows = {{
    {{0x00, kNone, kNone}, {{{306, 310}, {308, 304}, {305, 309}, {307, 311}}}},
    {{0x80, kNone, kNone}, {{{326, 327}, {314, 315}, {328, 329}, {316, 317}}}},
    {{0x40, kNone, kNone}, {{{330, 331}, {318, 319}, {332, 333}, {320, 321}}}},
    {{0xC0, kNone, kNone}, {{{334, 335}, {322, 323}, {336, 337}, {324, 325}}}},
    {{0x20, kNone, kNone}, {{{398, 399}, {394, 395}, {400, 401}, {396, 397}}}},
    {{0x60, 0xA0, 0xE0}, {{{358, 359}, {346, 347}, {360, 361}, {348, 349}}}},
    {{0x10, kNone, kNone}, {{{378, 379}, {362, 363}, {380, 381}, {364, 365}}}},
    {{0x50, 0x90, 0xD0}, {{{390, 391}, {374, 375}, {392, 393}, {376, 377}}}},
}};

// Expands each used bit set of a row into four entries. For example bits 0x80 with column 3 give
// key 0x80 | 6 = 0x86 and the ids 316 and 317.
constexpr std::array<FunctionPictureEntry, 48> BuildTable()
{
    std::array<FunctionPictureEntry, 48> table{};
    size_t n = 0;
    for (const PictureRow &row : kRows)
        for (uint8_t bits : row.bits) {
            if (bits == kNone)
                continue;
            for (size_t column = 0; column < 4; ++column)
                table[n++] = FunctionPictureEntry{static_cast<uint8_t>(bits | (column * 2)),
                                                  row.ids[column][0], row.ids[column][1]};
        }
    return table;
}

const QColor kGreyFace(192, 192, 192);
const QColor kGreenFace(176, 236, 176);
const QColor kDarkFace(112, 112, 112);

QImage NewPicture(int width, int height)
{
    // A new QImage has undefined pixels, so it is filled before anything is painted on it.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::black);
    return image;
}

// A raised face with a light top-left and a dark bottom-right edge.
void DrawFace(QPainter &p, const QColor &face, int width, int height)
{
    p.fillRect(0, 0, width, height, face);
    // The light lines stop one pixel before the far edge and the dark ones start one pixel in, so
    // the two shades do not cross where the edges meet. The last pair adds a softer shadow one
    // pixel further inside.
    p.setPen(face.lighter(140));
    p.drawLine(0, 0, width - 2, 0);
    p.drawLine(0, 0, 0, height - 2);
    p.setPen(face.darker(160));
    p.drawLine(1, height - 1, width - 1, height - 1);
    p.drawLine(width - 1, 1, width - 1, height - 1);
    p.setPen(face.darker(125));
    p.drawLine(2, height - 2, width - 2, height - 2);
    p.drawLine(width - 2, 2, width - 2, height - 2);
}

// Draws a horizontal arrow whose head points left or right by comparing the x values; equal ones
// count as left. The tip lies 2 beyond the end point and the base 4 before it: from x 30 to 46 the
// head spans 42 to 48. The painter is left with neither pen nor brush.
void DrawArrow(QPainter &p, QPointF from, QPointF to, const QColor &colour)
{
    p.setPen(QPen(colour, 2));
    p.drawLine(from, to);
    const qreal dir = to.x() > from.x() ? 1 : -1;
    QPolygonF head;
    head << to + QPointF(dir * 2, 0) << to + QPointF(-dir * 4, -4) << to + QPointF(-dir * 4, 4);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
    p.setBrush(Qt::NoBrush);
}

// The channel symbol at the top left: the connector (green with link,
// magenta without, outlined red with an error), then the traffic arrows or
// the through or loopback sign.
void DrawChannelSymbol(QPainter &p, uint8_t key)
{
    const QRectF connector(6, 6, 18, 12);
    p.setPen(QPen((key & 0x04) != 0 ? QColor(255, 0, 0) : QColor(0, 0, 0), (key & 0x04) != 0 ? 2 : 1));
    p.setBrush((key & 0x02) != 0 ? QColor(0, 170, 0) : QColor(255, 0, 255));
    p.drawRect(connector);
    p.setBrush(Qt::NoBrush);
    p.fillRect(QRectF(10, 10, 10, 4), QColor(40, 40, 40));

    const QColor ink(0, 0, 0);
    const bool transmit = (key & 0x40) != 0;
    const bool receive = (key & 0x80) != 0;
    // Without through or loopback, each direction has its own arrow: transmit leads away from the
    // connector at height 9, receive comes back to it at height 16, and both can appear together.
    if ((key & 0x30) == 0) {
        if (transmit)
            DrawArrow(p, QPointF(30, 9), QPointF(46, 9), ink);
        if (receive)
            DrawArrow(p, QPointF(46, 16), QPointF(30, 16), ink);
        return;
    }
    p.setPen(QPen(ink, 2));
    if ((key & 0x20) != 0) {
        // Through: a line passing straight over the connector's side.
        DrawArrow(p, QPointF(28, 12), QPointF(48, 12), ink);
        p.drawLine(QPointF(28, 7), QPointF(28, 17));
    } else {
        // Loopback: a turn back to the connector.
        QPainterPath path;
        // The arc's box is centred on x 40 and spans y 8 to 17, so starting at 90 degrees and
        // sweeping 180 clockwise joins the upper line at (40, 8) to the lower one at (40, 17). The
        // path is stroked before the arrow because DrawArrow drops the pen.
        path.moveTo(28, 8);
        path.lineTo(40, 8);
        path.arcTo(QRectF(36, 8, 8, 9), 90, -180);
        path.lineTo(32, 17);
        p.drawPath(path);
        DrawArrow(p, QPointF(34, 17), QPointF(29, 17), ink);
    }
    // One block stands for either direction, so 0x60, 0xA0 and 0xE0 look the same; that is why
    // they can share a row of ids.
    if (transmit || receive)
        p.fillRect(QRectF(52, 9, 5, 6), ink); // traffic on the through or looped path
}

QImage ChannelPicture(uint8_t key, bool shown)
{
    QImage image = NewPicture(kFunctionPictureWidth, kFunctionPictureHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawFace(p, shown ? kGreenFace : kGreyFace, image.width(), image.height());
    DrawChannelSymbol(p, key);
    return image;
}

enum class AddOnSign { Play, Warning, Pause };

QImage AddOnPicture(AddOnSign sign, bool shown)
{
    QImage image = NewPicture(kFunctionPictureWidth, kFunctionPictureHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawFace(p, shown ? kGreenFace : kGreyFace, image.width(), image.height());
    // Clears the pen left by DrawFace, so the play and pause shapes get no outline; the warning
    // sign sets its own.
    p.setPen(Qt::NoPen);
    switch (sign) {
    case AddOnSign::Play: {
        QPolygonF play;
        play << QPointF(8, 6) << QPointF(22, 13) << QPointF(8, 20);
        p.setBrush(QColor(0, 140, 0));
        p.drawPolygon(play);
        break;
    }
    case AddOnSign::Warning: {
        QPolygonF warning;
        warning << QPointF(15, 5) << QPointF(25, 22) << QPointF(5, 22);
        p.setBrush(QColor(240, 200, 0));
        p.setPen(QPen(QColor(200, 0, 0), 1.5));
        p.drawPolygon(warning);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(15, 10), QPointF(15, 16));
        p.drawPoint(QPointF(15, 19));
        break;
    }
    case AddOnSign::Pause:
        p.setBrush(QColor(0, 0, 160));
        p.drawRect(QRectF(8, 6, 5, 15));
        p.drawRect(QRectF(16, 6, 5, 15));
        break;
    }
    return image;
}

QImage PlainPicture(const QColor &face)
{
    QImage image = NewPicture(kFunctionPictureWidth, kFunctionPictureHeight);
    QPainter p(&image);
    DrawFace(p, face, image.width(), image.height());
    return image;
}

QImage MorePicture(const QColor &face, const QColor &ink)
{
    QImage image = PlainPicture(face);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRect(0, 20, image.width(), 30), Qt::AlignCenter, QStringLiteral("More"));
    QPolygonF arrow;
    // The arrow is centred on x 51.5, half of the picture width of 103, to sit under the centred
    // text.
    arrow << QPointF(38, 58) << QPointF(65, 58) << QPointF(51.5, 74);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(arrow);
    return image;
}

QImage BackPicture()
{
    QImage image = NewPicture(kFunctionBackWidth, kFunctionBackHeight);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, QColor(52, 60, 78));
    gradient.setColorAt(1, QColor(18, 22, 32));
    p.fillRect(image.rect(), gradient);
    // The flat band covers the gradient in rows 0 to 63, and the line at 64 closes it off, leaving
    // 4 pixels free at either side.
    p.fillRect(QRect(0, 0, image.width(), 64), QColor(30, 36, 50));
    p.setPen(QColor(120, 128, 144));
    p.drawLine(4, 64, image.width() - 5, 64);
    return image;
}

QImage Draw(uint32_t id)
{
    // The first match wins. An id shared by several keys, such as 358 for 0x60, 0xA0 and 0xE0, is
    // thus drawn from the first of them, which is right only as long as those keys give the same
    // picture. The table's ids do not overlap those of the switch.
    for (const FunctionPictureEntry &entry : kFunctionPictureTable) {
        if (entry.normal == id)
            return ChannelPicture(entry.key, false);
        if (entry.shown == id)
            return ChannelPicture(entry.key, true);
    }
    switch (id) {
    case IDB_FUNCTION_BACK:
        return BackPicture();
    case IDB_CHANNEL_NONE:
        return PlainPicture(kGreyFace);
    case IDB_CHANNEL_NONE_PRESSED:
        return PlainPicture(kGreenFace);
    case IDB_CHANNEL_NONE_DISABLED:
        return PlainPicture(kDarkFace);
    case IDB_MORE:
        return MorePicture(kGreyFace, Qt::black);
    case IDB_MORE_PRESSED:
        return MorePicture(kGreenFace, Qt::black);
    case IDB_MORE_DISABLED:
        return MorePicture(kDarkFace, QColor(160, 160, 160));
    case IDB_ADDON_RUN:
        return AddOnPicture(AddOnSign::Play, false);
    case IDB_ADDON_RUN_SHOWN:
        return AddOnPicture(AddOnSign::Play, true);
    case IDB_ADDON_ERROR:
        return AddOnPicture(AddOnSign::Warning, false);
    case IDB_ADDON_ERROR_SHOWN:
        return AddOnPicture(AddOnSign::Warning, true);
    case IDB_ADDON_STOP:
        return AddOnPicture(AddOnSign::Pause, false);
    case IDB_ADDON_STOP_SHOWN:
        return AddOnPicture(AddOnSign::Pause, true);
    default:
        return {};
    }
}

} // namespace

const std::array<FunctionPictureEntry, 48> kFunctionPictureTable = BuildTable();

QImage FunctionStripBitmap(uint32_t id)
{
    // Drawn once per id, on the UI thread.
    static std::map<uint32_t, QImage> cache;
    // An unknown id is cached too, as a null image. The map has no lock, so calls must stay on one
    // thread. The returned QImage shares its pixels with the cached one until either is changed,
    // so painting on it leaves the cache untouched.
    auto it = cache.find(id);
    if (it == cache.end())
        it = cache.emplace(id, Draw(id)).first;
    return it->second;
}
