/*
 * Draws the left, middle and right pieces that buttons are painted from and hands them out by
 * name. A name joins the set, a letter for enabled or disabled, a letter for down or up, and the
 * piece letter. ButtonPieceName builds it and ButtonPieceNames lists the valid ones. ButtonPiece
 * looks for the combination that yields a given name, draws it with DrawPiece in the colours from
 * LookOf, and keeps the image in a cache shared by its callers.
 */
#include "framework/ui/ButtonImages.h"

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>

#include <utility>

namespace framework::ui
{
namespace
{

constexpr int kPieceHeight = 35;
constexpr int kEndWidth = 6;
constexpr int kMiddleWidth = 4;

struct PieceLook {
    QColor face;
    QColor light;
    QColor dark;
};

// The colours of one state of a set.
PieceLook LookOf(const QString &set, bool enabled, bool down)
{
    PieceLook look;
    if (set == QLatin1String("IDB_FLATBTN_")) {
        look.face = down ? QColor(0x10, 0x28, 0x50) : QColor(0x20, 0x40, 0x78);
        look.light = QColor(0x50, 0x70, 0xA8);
        look.dark = QColor(0x08, 0x10, 0x28);
    } else if (set == QLatin1String("IDB_SELECTBTN_")) {
        look.face = down ? QColor(0xF0, 0xB0, 0x40) : QColor(0xE8, 0xE0, 0xC8);
        look.light = QColor(0xFF, 0xF8, 0xE8);
        look.dark = QColor(0x80, 0x70, 0x50);
    } else {
        look.face = down ? QColor(0x70, 0x98, 0xD8) : QColor(0xE0, 0xE0, 0xE0);
        look.light = QColor(0xFF, 0xFF, 0xFF);
        look.dark = QColor(0x60, 0x60, 0x60);
    }
    if (!enabled) {
        look.face = look.face.lighter(115);
        look.light = look.light.lighter(110);
        look.dark = QColor(0xA0, 0xA0, 0xA0);
    }
    // Swapped after the disabled tint, so a pressed piece has its dark edge on top and looks sunk
    // in both states.
    if (down)
        std::swap(look.light, look.dark);
    return look;
}

QImage DrawPiece(const QString &set, bool enabled, bool down, char piece)
{
    // The middle piece has the same pixels in each column, so it can be stretched sideways; only
    // the ends carry vertical edges.
    const int width = piece == 'M' ? kMiddleWidth : kEndWidth;
    QImage image(width, kPieceHeight, QImage::Format_RGB888);
    const PieceLook look = LookOf(set, enabled, down);
    image.fill(look.face);
    QPainter painter(&image);
    painter.setPen(look.light);
    painter.drawLine(0, 0, width - 1, 0);
    painter.setPen(look.dark);
    painter.drawLine(0, kPieceHeight - 1, width - 1, kPieceHeight - 1);
    if (piece == 'L') {
        painter.setPen(look.light);
        painter.drawLine(0, 0, 0, kPieceHeight - 2);
    } else if (piece == 'R') {
        painter.setPen(look.dark);
        painter.drawLine(width - 1, 0, width - 1, kPieceHeight - 1);
    }
    return image;
}

const char *const kSets[] = {"IDB_PANELBTN_", "IDB_SELECTBTN_", "IDB_FLATBTN_"};
const char kPieces[] = {'L', 'M', 'R'};

} // namespace

QString ButtonPieceName(const char *set, bool enabled, bool down, char piece)
{
    // Set IDB_PANELBTN_, enabled, not down and 'L' give IDB_PANELBTN_EU_L.
    return QString::fromLatin1("%1%2%3_%4")
        .arg(QLatin1String(set), QLatin1String(enabled ? "E" : "D"), QLatin1String(down ? "D" : "U"))
        .arg(QLatin1Char(piece));
}

QStringList ButtonPieceNames()
{
    QStringList names;
    for (const char *set : kSets) {
        const bool flat = QLatin1String(set) == QLatin1String("IDB_FLATBTN_");
        for (bool enabled : {true, false}) {
            if (flat && !enabled)
                continue; // the flat set has enabled pieces only
            for (bool down : {false, true})
                for (char piece : kPieces)
                    names << ButtonPieceName(set, enabled, down, piece);
        }
    }
    return names;
}

QImage ButtonPiece(const QString &name)
{
    static QMutex mutex;
    static QHash<QString, QImage> cache;
    // Held through lookup, drawing and insertion, so that two threads neither touch the hash at
    // once nor draw one piece twice.
    QMutexLocker lock(&mutex);
    if (auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    for (const char *set : kSets) {
        for (bool enabled : {true, false}) {
            for (bool down : {false, true}) {
                for (char piece : kPieces) {
                    if (ButtonPieceName(set, enabled, down, piece) != name)
                        continue;
                    // A disabled flat name gets a null image, as an unknown name does; neither is
                    // cached.
                    if (QLatin1String(set) == QLatin1String("IDB_FLATBTN_") && !enabled)
                        return {};
                    QImage image = DrawPiece(QLatin1String(set), enabled, down, piece);
                    cache.insert(name, image);
                    return image;
                }
            }
        }
    }
    return {};
}

} // namespace framework::ui
