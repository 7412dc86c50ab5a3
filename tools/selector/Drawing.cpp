/*
 * Turns stored PNG pictures, colour values and dialog units into Qt images, drawing objects and
 * pixel rectangles, and paints with them. CQvStateImage holds one decoded picture or its two
 * halves and makes a placeholder when asked for one it lacks. CQvGdiplusCache hands out raw
 * pointers to fonts, pens and brushes that it owns, so they must not be used after the cache is
 * gone. The Gp functions take those pointers and skip drawing when one is null. Those that change
 * the painter's state save and restore it, so one call does not affect the next.
 */
#include "Drawing.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTransform>

#include <cctype>

std::unique_ptr<QImage> DecodePngResource(const QByteArray &bytes)
{
    auto image = std::make_unique<QImage>();
    if (bytes.isEmpty() || !image->loadFromData(bytes, "PNG"))
        return nullptr;
    return image;
}

std::unique_ptr<QImage> LoadPngResource(const std::string &name, const std::string &type)
{
    const QByteArray *bytes = FindPngResource(name, type);
    return bytes != nullptr ? DecodePngResource(*bytes) : nullptr;
}

QColor ColourOf(uint32_t colour, int alpha)
{
    // 0xFF8000 gives red 0, green 128 and blue 255, as red sits in the low byte.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF), alpha);
}

// --- state images -----------------------------------------------------------

std::shared_ptr<QImage> MakePlaceholderImage(int width, int height)
{
    // Negative sizes also fall back to 32.
    if (width <= 0)
        width = 32;
    if (height <= 0)
        height = 32;
    auto image = std::make_shared<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::white);
    QPainter p(image.get());
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(255, 0, 0), 4);
    p.setPen(pen);
    // The 4-pixel pen is centred on the path, so an inset of 2 keeps the frame inside the picture:
    // at width 32 the left edge covers 0 to 4.
    p.drawRect(QRectF(2, 2, width - 4, height - 4));
    p.drawLine(QPointF(0, 0), QPointF(width, height));
    p.drawLine(QPointF(width, 0), QPointF(0, height));
    return image;
}

bool CQvStateImage::Load(const std::string &name, const std::string &type, bool split)
{
    return LoadImage(LoadPngResource(name, type), split);
}

bool CQvStateImage::LoadImage(std::unique_ptr<QImage> picture, bool split)
{
    // Clearing first means a failed load leaves no old picture behind; the getters then give
    // placeholders.
    Clear();
    if (!picture)
        return false;
    if (!split) {
        // Unsplit, both states share one image, so a change made through one pointer shows in the
        // other.
        primary_ = std::shared_ptr<QImage>(std::move(picture));
        secondary_ = primary_;
        return true;
    }
    // Integer division drops the last column of an odd width: 65 gives two halves of 32.
    const int half = picture->width() / 2;
    const int height = picture->height();
    // Each half is copied into an image of its own, so the source picture can be freed on return.
    auto cut = [&](int from) {
        auto part = std::make_shared<QImage>(half, height, QImage::Format_ARGB32_Premultiplied);
        part->setDotsPerMeterX(picture->dotsPerMeterX());
        part->setDotsPerMeterY(picture->dotsPerMeterY());
        part->fill(Qt::transparent);
        QPainter p(part.get());
        // Source mode copies the pixels with their alpha instead of blending them over the fill.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), *picture, QRect(from, 0, half, height));
        return part;
    };
    primary_ = cut(0);
    secondary_ = cut(half);
    return true;
}

QImage *CQvStateImage::GetPrimary(int width, int height)
{
    // The size counts only when the placeholder is made; later calls get the same image whatever
    // size they pass. The holder keeps ownership, and the pointer ends with Clear or the next
    // load.
    if (!primary_)
        primary_ = MakePlaceholderImage(width, height);
    return primary_.get();
}

QImage *CQvStateImage::GetSecondary(int width, int height)
{
    if (!secondary_)
        secondary_ = MakePlaceholderImage(width, height);
    return secondary_.get();
}

void CQvStateImage::Clear()
{
    primary_.reset();
    secondary_.reset();
}

// --- the paint cache ----------------------------------------------------------

namespace
{

// The generic sans-serif family, found once and kept.
const QString &GenericSansSerif()
{
    // Looked up on the first call only. It asks the font system, so the GUI application must exist
    // by then.
    static const QString family = [] {
        QFont probe;
        probe.setStyleHint(QFont::SansSerif);
        return probe.defaultFamily();
    }();
    return family;
}

std::string Lower(const std::string &s)
{
    std::string out = s;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // UTF-8 bytes can be where char is signed.
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Qt::PenStyle DashOf(uint32_t dash)
{
    switch (dash) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

} // namespace

const QFont *CQvGdiplusCache::GetFont(const std::string &face, int tenthsOfPoint, int style)
{
    int styleCode = 0;
    if (style == 2 || style == 3)
        styleCode = 2;
    else if (style == 4 || style == 8)
        styleCode = style;
    // Bold is keyed through the weight and italic through the code: style 3 gives code 2 with
    // weight 700, style 1 gives code 0 with weight 700.
    const int weight = (style == 1 || style == 3) ? 700 : 400;
    const FontKey key{Lower(face), tenthsOfPoint, styleCode, weight};
    if (auto found = fonts_.find(key); found != fonts_.end())
        return found->second.get();

    const QString wanted = QString::fromUtf8(face.c_str());
    // A substitute font is stored under the face that was asked for, so an unknown face costs one
    // family look-up per key.
    const QString family = QFontDatabase::hasFamily(wanted) ? wanted : GenericSansSerif();
    auto font = std::make_shared<QFont>(family);
    // Sizes come in tenths of a point: 105 means 10.5 points.
    font->setPointSizeF(tenthsOfPoint * 0.1);
    font->setBold((style & 1) != 0);
    font->setItalic((style & 2) != 0);
    font->setUnderline((style & 4) != 0);
    font->setStrikeOut((style & 8) != 0);
    fonts_.emplace(key, font);
    // The map shares ownership of the font, so this pointer stays valid while further fonts are
    // added.
    return font.get();
}

const QPen *CQvGdiplusCache::GetPen(uint32_t widthAndDash, uint32_t colour, int alpha, bool inset)
{
    // Qt strokes on the centre of the path: an inset pen cannot be asked
    // for, the flag only comes with the pen's attributes.
    (void)inset;
    // The inset flag is left out of the key because it does not change the pen.
    const auto key = std::make_tuple(widthAndDash, colour, alpha);
    if (auto found = pens_.find(key); found != pens_.end())
        return found->second.get();
    auto pen = std::make_shared<QPen>(ColourOf(colour, alpha));
    // The width is in the high 16 bits: 0x00020001 is a dashed pen 2 wide. Qt draws width 0 as a
    // one-pixel line at every scale.
    pen->setWidth(static_cast<int>(widthAndDash >> 16));
    pen->setStyle(DashOf(widthAndDash & 0xFFFF));
    pens_.emplace(key, pen);
    return pen.get();
}

const QBrush *CQvGdiplusCache::GetBrush(uint32_t colour, int alpha)
{
    // Keyed by colour and alpha both: a second opacity of one colour gets a
    // brush of its own.
    const auto key = std::make_pair(colour, alpha);
    if (auto found = brushes_.find(key); found != brushes_.end())
        return found->second.get();
    auto brush = std::make_shared<QBrush>(ColourOf(colour, alpha));
    brushes_.emplace(key, brush);
    return brush.get();
}

// --- drawing helpers ----------------------------------------------------------

bool GpDrawImage(QPainter &painter, const QImage *image, int x, int y, bool useKey, uint32_t key,
                 int rotation)
{
    if (image == nullptr || image->isNull())
        return false;
    // Refused before the painter is touched, so a false result leaves it unchanged.
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        return false;
    QImage keyed;
    const QImage *source = image;
    if (useKey) {
        // The conversion makes a separate copy with one plain QRgb per pixel, so the caller's
        // image keeps its key colour. Alpha 255 in the match leaves translucent pixels of the same
        // colour alone.
        keyed = image->convertToFormat(QImage::Format_ARGB32);
        const QRgb match = qRgba(static_cast<int>(key & 0xFF), static_cast<int>((key >> 8) & 0xFF),
                                 static_cast<int>((key >> 16) & 0xFF), 255);
        for (int row = 0; row < keyed.height(); ++row) {
            auto *line = reinterpret_cast<QRgb *>(keyed.scanLine(row));
            for (int col = 0; col < keyed.width(); ++col)
                if (line[col] == match)
                    line[col] = qRgba(0, 0, 0, 0);
        }
        source = &keyed;
    }
    const int w = source->width();
    const int h = source->height();
    // Each case shifts the origin so that the turned picture still has its top-left corner at (x,
    // y). A 40 x 20 picture at 90 starts from (x, y + 40) and covers 20 across and 40 down.
    painter.save();
    switch (rotation) {
    case 90: // top-left to (x, y + w), top-right to (x, y)
        painter.translate(x, y + w);
        painter.rotate(-90);
        break;
    case 180:
        painter.translate(x + w, y + h);
        painter.rotate(180);
        break;
    case 270: // top-left to (x + h, y), bottom-left to (x, y)
        painter.translate(x + h, y);
        painter.rotate(90);
        break;
    default:
        painter.translate(x, y);
        break;
    }
    painter.drawImage(QPoint(0, 0), *source);
    painter.restore();
    return true;
}

void GpDrawImageStretched(QPainter &painter, const QImage *image, double x, double y, double width,
                          double height)
{
    if (image != nullptr && !image->isNull())
        painter.drawImage(QRectF(x, y, width, height), *image);
}

void GpDrawImagePart(QPainter &painter, const QImage *image, int x, int y, int sourceX, int sourceY,
                     int sourceWidth, int sourceHeight)
{
    if (image != nullptr && !image->isNull())
        painter.drawImage(QPoint(x, y), *image, QRect(sourceX, sourceY, sourceWidth, sourceHeight));
}

void GpDrawString(QPainter &painter, const std::string &text, const QFont *font, const QBrush *brush,
                  double x, double y, bool vertical)
{
    if (font == nullptr || brush == nullptr)
        return;
    // Control characters are dropped; a UTF-8 sequence stays whole.
    QString shown;
    // Tabs and line breaks are control characters too, so the text comes out as one line.
    // Surrogate halves have another category and pass, which keeps characters beyond 16 bits
    // intact.
    for (QChar c : QString::fromUtf8(text.c_str()))
        if (!c.isNull() && c.category() != QChar::Other_Control)
            shown += c;
    painter.save();
    painter.setFont(*font);
    painter.setPen(QPen(brush->color()));
    painter.translate(x, y);
    // Turning about (x, y) puts vertical text to the left of x, running down from y.
    if (vertical)
        painter.rotate(90);
    const QFontMetrics metrics(*font);
    // drawText expects the baseline, so the ascent moves the top of the line to the origin.
    painter.drawText(QPointF(0, metrics.ascent()), shown);
    painter.restore();
}

void GpFillRect(QPainter &painter, const QBrush *brush, int left, int top, int right, int bottom)
{
    // Right and bottom are exclusive: left 10 and right 14 fill columns 10 to 13.
    if (brush != nullptr)
        painter.fillRect(QRect(left, top, right - left, bottom - top), *brush);
}

void GpDrawRect(QPainter &painter, const QPen *pen, int left, int top, int right, int bottom)
{
    if (pen == nullptr)
        return;
    painter.save();
    painter.setPen(*pen);
    painter.setBrush(Qt::NoBrush);
    // Qt draws the outline at left + width, so with a one-pixel pen it includes column right and
    // row bottom, one further than GpFillRect reaches.
    painter.drawRect(QRect(left, top, right - left, bottom - top));
    painter.restore();
}

void GpDrawLine(QPainter &painter, const QPen *pen, int x1, int y1, int x2, int y2)
{
    if (pen == nullptr)
        return;
    painter.save();
    painter.setPen(*pen);
    painter.drawLine(x1, y1, x2, y2);
    painter.restore();
}

namespace
{
int MulDivRound(int value, int numerator, int denominator)
{
    // Worked in 64 bits so the product cannot overflow. Halves round away from zero: 14 / 4 gives
    // 4 and -14 / 4 gives -4. The denominator must be positive.
    const long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product >= 0 ? product + denominator / 2 : product - denominator / 2) /
                            denominator);
}
} // namespace

int DialogUnitsX(int units)
{
    // Four horizontal units make 7 pixels.
    return MulDivRound(units, kDialogCharWidth, 4);
}

int DialogUnitsY(int units)
{
    // Eight vertical units make 12 pixels.
    return MulDivRound(units, kDialogCharHeight, 8);
}

QRect DialogRect(int x, int y, int width, int height)
{
    const int left = DialogUnitsX(x);
    const int top = DialogUnitsY(y);
    // The size is the difference of two rounded edges, so rectangles that touch in dialog units
    // also touch in pixels. The same width can therefore vary by a pixel: 65 units are 113 pixels
    // at x = 10 but 114 at x = 113.
    return QRect(left, top, DialogUnitsX(x + width) - left, DialogUnitsY(y + height) - top);
}
