// The selector's pictures and the drawing pieces its view, pages and
// dialogs share.
//
// Pictures are PNG images of type "IMAGE" built into the program under
// their image keys (drawn in code, PictureResources.cpp); a two-state
// picture holds its normal look in the left half and its disabled (or
// "off") look in the right half.
#pragma once

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QRect>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

class QPainter;

// The picture stored under `name` (without regard to case) with type
// `type`; null for an unknown name or type and for bytes that do not decode.
std::unique_ptr<QImage> LoadPngResource(const std::string &name, const std::string &type);
// The stored PNG bytes of a picture; null when there is none.
const QByteArray *FindPngResource(const std::string &name, const std::string &type);
// A picture from PNG bytes; null when they do not decode.
std::unique_ptr<QImage> DecodePngResource(const QByteArray &bytes);

// Colours are Windows colour values: red in the low byte.
QColor ColourOf(uint32_t colour, int alpha = 255);

// One named picture: a single image, or the two halves of a two-state one.
class CQvStateImage
{
  public:
    // Loads the resource (type "IMAGE" in the program); `split` cuts it in
    // two halves of width / 2. Whether a secondary image exists afterwards.
    bool Load(const std::string &name, const std::string &type, bool split);
    // The same for a picture at hand (null: the holder stays empty).
    bool LoadImage(std::unique_ptr<QImage> picture, bool split);
    // The image, or a placeholder of that size (32 for 0) made on first use
    // and kept in its place.
    QImage *GetPrimary(int width = 0, int height = 0);
    QImage *GetSecondary(int width = 0, int height = 0);
    void Clear();

  private:
    std::shared_ptr<QImage> primary_;
    std::shared_ptr<QImage> secondary_;
};

// White, a red 4-pixel frame and a red cross; 0 means 32.
std::shared_ptr<QImage> MakePlaceholderImage(int width, int height);

// Fonts, pens and brushes for one paint, made at most once per set of
// attributes and freed with the cache.
class CQvGdiplusCache
{
  public:
    CQvGdiplusCache() = default;
    virtual ~CQvGdiplusCache() = default;
    CQvGdiplusCache(const CQvGdiplusCache &) = delete;
    CQvGdiplusCache &operator=(const CQvGdiplusCache &) = delete;

    // Style bits: 1 bold, 2 italic, 4 underline, 8 strikeout. Faces compare
    // without case; an unknown face gives the generic sans-serif family.
    const QFont *GetFont(const std::string &face, int tenthsOfPoint, int style);
    // widthAndDash: width x 65536 + dash style (0 solid, 1 dash, 2 dot,
    // 3 dash-dot, 4 dash-dot-dot).
    const QPen *GetPen(uint32_t widthAndDash, uint32_t colour, int alpha, bool inset);
    const QBrush *GetBrush(uint32_t colour, int alpha);

    std::size_t FontCount() const { return fonts_.size(); }

  private:
    struct FontKey {
        std::string face; // lower case
        int size;
        int styleCode;
        int weight;
        bool operator<(const FontKey &o) const
        {
            return std::tie(face, size, styleCode, weight) < std::tie(o.face, o.size, o.styleCode, o.weight);
        }
    };
    std::map<std::pair<uint32_t, int>, std::shared_ptr<QBrush>> brushes_; // by colour and alpha
    std::map<std::tuple<uint32_t, uint32_t, int>, std::shared_ptr<QPen>> pens_;
    std::map<FontKey, std::shared_ptr<QFont>> fonts_;
};

// Draws `image` with its top-left corner at (x, y): rotation 0, 90 (a quarter
// to the left), 180 or 270 (a quarter to the right); any other rotation draws
// nothing (false). With `useKey`, opaque pixels of exactly `key` are left out.
bool GpDrawImage(QPainter &painter, const QImage *image, int x, int y, bool useKey, uint32_t key,
                 int rotation);
void GpDrawImageStretched(QPainter &painter, const QImage *image, double x, double y, double width,
                          double height);
void GpDrawImagePart(QPainter &painter, const QImage *image, int x, int y, int sourceX, int sourceY,
                     int sourceWidth, int sourceHeight);
// UTF-8 text with its top-left corner at (x, y); `vertical` runs it
// downwards, turned a quarter to the right.
void GpDrawString(QPainter &painter, const std::string &text, const QFont *font, const QBrush *brush,
                  double x, double y, bool vertical);
void GpFillRect(QPainter &painter, const QBrush *brush, int left, int top, int right, int bottom);
void GpDrawRect(QPainter &painter, const QPen *pen, int left, int top, int right, int bottom);
void GpDrawLine(QPainter &painter, const QPen *pen, int x1, int y1, int x2, int y2);

// Dialog units of the pages' and dialogs' template font to pixels: a
// horizontal unit is a quarter of the font's average character width (7),
// a vertical one an eighth of its height (12). Edges are converted one by
// one, rounded to the nearest pixel.
inline constexpr int kDialogCharWidth = 7;
inline constexpr int kDialogCharHeight = 12;
int DialogUnitsX(int units);
int DialogUnitsY(int units);
QRect DialogRect(int x, int y, int width, int height);
