// The selector's pictures, drawn in code at their stored sizes and kept as
// PNG images of type "IMAGE" under their image keys. A two-state picture is
// twice as wide as what is shown: its normal look on the left, its disabled
// (or "off") look on the right.
#include "Drawing.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <mutex>
#include <string_view>
#include <vector>

namespace
{

// Draw paints Back and Highlight once over the whole picture; the other kinds go through DrawFace
// twice, once per half. Button, Command and Tool share one look and differ just by their sizes in
// the table.
enum class Kind { Back, Highlight, Button, Label, Tab, Command, Tool, Arrow, Check };

// One row of the table. The text is a caption for buttons, labels and tabs, but for Arrow and
// Check it picks the shape through the words "up" and "on". The width counts both halves: 96 x 48
// for a unit button means two faces of 48 x 48.
struct Picture {
    std::string_view key;
    int width; // of the stored picture
    int height;
    Kind kind;
    std::string_view text;
};

// clang-format off
constexpr Picture kPictures[] = {
    {"LABELSELECTOR", 168, 82, Kind::Highlight, ""},
    {"SELECTORBACK", 1271, 722, Kind::Back, ""},
    {"ETHERNETBACK", 714, 393, Kind::Back, ""},
    {"OTNBACK", 714, 393, Kind::Back, ""},
    {"MULTIUNITBACK", 714, 393, Kind::Back, ""},
    {"UTILITYBACK", 714, 393, Kind::Back, ""},
    {"UNITIDSELECTIONBACK", 593, 294, Kind::Back, ""},
    {"APPLISELECTIONBACK", 740, 375, Kind::Back, ""},
    {"OTU4MAPSEBACK", 1066, 645, Kind::Back, ""},
    {"ETHERNETTAB", 350, 69, Kind::Tab, "Ethernet"},
    {"OTNTAB", 350, 69, Kind::Tab, "OTN"},
    {"MULTIUNITTAB", 350, 69, Kind::Tab, "Multi Unit"},
    {"UTILITYTAB", 350, 69, Kind::Tab, "Utility"},
    {"GOSLAVEBUTTON", 64, 32, Kind::Tool, "Slave"},
    {"SHUTDOWNBUTTON", 64, 32, Kind::Tool, "Off"},
    {"SHUTDOWNLABEL", 240, 20, Kind::Label, "Shut down"},
    {"NOTUSEDBUTTON", 96, 48, Kind::Button, "-"},
    {"NOTUSEDLABEL", 336, 82, Kind::Label, "Not Used"},
    {"UNITBUTTON1", 96, 48, Kind::Button, "1"},
    {"UNITBUTTON2", 96, 48, Kind::Button, "2"},
    {"UNITBUTTON3", 96, 48, Kind::Button, "3"},
    {"UNITBUTTON4", 96, 48, Kind::Button, "4"},
    {"UNITBUTTON5", 96, 48, Kind::Button, "5"},
    {"UNITBUTTON6", 96, 48, Kind::Button, "6"},
    {"UNITBUTTON7", 96, 48, Kind::Button, "7"},
    {"UNITBUTTON8", 96, 48, Kind::Button, "8"},
    {"UNITBUTTON9", 96, 48, Kind::Button, "9"},
    {"UNITBUTTON10", 96, 48, Kind::Button, "10"},
    {"UNITBUTTON11", 96, 48, Kind::Button, "11"},
    {"UNITBUTTON12", 96, 48, Kind::Button, "12"},
    {"UNITBUTTON13", 96, 48, Kind::Button, "13"},
    {"UNITBUTTON14", 96, 48, Kind::Button, "14"},
    {"UNITBUTTON15", 96, 48, Kind::Button, "15"},
    {"UNITBUTTON16", 96, 48, Kind::Button, "16"},
    {"GBE40BUTTON", 96, 48, Kind::Button, "40G"},
    {"GBE40LABEL", 336, 82, Kind::Label, "40GbE"},
    {"GBE40LABELSMALL", 202, 44, Kind::Label, "40GbE"},
    {"GBE40NOFRMBUTTON", 96, 48, Kind::Button, "40G"},
    {"GBE40NOFRMLABEL", 336, 82, Kind::Label, "40GbE No Frame"},
    {"GBE40NOFRMLABELSMALL", 202, 44, Kind::Label, "40GbE No Frame"},
    {"GBE100BUTTON", 96, 48, Kind::Button, "100G"},
    {"GBE100LABEL", 336, 82, Kind::Label, "100GbE"},
    {"GBE100LABELSMALL", 202, 44, Kind::Label, "100GbE"},
    {"GBE100NOFRMBUTTON", 96, 48, Kind::Button, "100G"},
    {"GBE100NOFRMLABEL", 336, 82, Kind::Label, "100GbE No Frame"},
    {"GBE100NOFRMLABELSMALL", 202, 44, Kind::Label, "100GbE No Frame"},
    {"OTU3BUTTON", 96, 48, Kind::Button, "OTU3"},
    {"OTU3LABEL", 336, 82, Kind::Label, "OTU3"},
    {"OTU3LABELSMALL", 202, 44, Kind::Label, "OTU3"},
    {"OTU3NOFRMBUTTON", 96, 48, Kind::Button, "OTU3"},
    {"OTU3NOFRMLABEL", 336, 82, Kind::Label, "OTU3 No Frame"},
    {"OTU3NOFRMLABELSMALL", 202, 44, Kind::Label, "OTU3 No Frame"},
    {"OTU4BUTTON", 96, 48, Kind::Button, "OTU4"},
    {"OTU4LABEL", 336, 82, Kind::Label, "OTU4"},
    {"OTU4LABELSMALL", 202, 44, Kind::Label, "OTU4"},
    {"OTU4NOFRMBUTTON", 96, 48, Kind::Button, "OTU4"},
    {"OTU4NOFRMLABEL", 336, 82, Kind::Label, "OTU4 No Frame"},
    {"OTU4NOFRMLABELSMALL", 202, 44, Kind::Label, "OTU4 No Frame"},
    {"QUORLENDBUTTON", 64, 32, Kind::Tool, "Test"},
    {"QUORLENDLABEL", 336, 82, Kind::Label, "Self Test"},
    {"SETUPBUTTON", 64, 32, Kind::Tool, "Setup"},
    {"SETUPLABEL", 336, 82, Kind::Label, "Setup"},
    {"STARTBUTTON", 180, 21, Kind::Command, "Start"},
    {"UPDATEBUTTON", 180, 21, Kind::Command, "Update"},
    {"UPBUTTON", 58, 20, Kind::Arrow, "up"},
    {"DOWNBUTTON", 58, 20, Kind::Arrow, "down"},
    {"SELECTBUTTON", 180, 21, Kind::Command, "Select"},
    {"OTU4ODU41_GbELabel", 336, 82, Kind::Label, "ODTU4.1 / ODU0 / GbE"},
    {"OTU4ODU41_PRBSLabel", 336, 82, Kind::Label, "ODTU4.1 / ODU0 / PRBS"},
    {"OTU4ODU48_10GbELabel", 336, 82, Kind::Label, "ODTU4.8 / ODU2e / 10GbE"},
    {"OTU4ODU48_PRBSLabel", 336, 82, Kind::Label, "ODTU4.8 / ODU2e / PRBS"},
    {"OTU4ODU4_100GbELabel", 336, 82, Kind::Label, "ODU4 / 100GbE"},
    {"OTU4ODU4_PRBSLabel", 336, 82, Kind::Label, "ODU4 / PRBS"},
    {"CHECKBOXON", 52, 24, Kind::Check, "on"},
    {"CHECKBOXOFF", 52, 24, Kind::Check, "off"},
    {"PREVIOUSSETTING", 300, 30, Kind::Label, "Previous setting"},
};
// clang-format on

const QColor kNavy(24, 52, 96);
const QColor kFace(52, 120, 196);
const QColor kFaceOff(150, 150, 150);
const QColor kTextOn(255, 255, 255);
const QColor kTextOff(210, 210, 210);

// Writes one line of bold text sized by the rectangle: 42 percent of its height, cut to whole
// pixels, and no less than 8. A 48 pixel button gets 20, an 82 pixel label 34 and a 20 pixel one
// 8.
void DrawText(QPainter &p, const QRectF &r, std::string_view text, const QColor &colour, Qt::Alignment align)
{
    QFont font("Arial");
    font.setBold(true);
    font.setPixelSize(std::max(8, static_cast<int>(r.height() * 0.42)));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, align | Qt::TextSingleLine, QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

// One face of a two-state picture, `on` the normal look.
void DrawFace(QPainter &p, const Picture &pic, const QRectF &r, bool on)
{
    const QColor face = on ? kFace : kFaceOff;
    const QColor text = on ? kTextOn : kTextOff;
    QPainterPath rounded;
    switch (pic.kind) {
    case Kind::Label:
        // A label paints no background, so the transparent fill from Draw stays around the text;
        // the inset keeps the text 4 pixels off the sides.
        DrawText(p, r.adjusted(4, 0, -4, 0), pic.text, on ? QColor(20, 20, 20) : QColor(140, 140, 140),
                 Qt::AlignLeft | Qt::AlignVCenter);
        break;
    case Kind::Tab: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, on ? face.lighter(130) : QColor(200, 200, 200));
        g.setColorAt(1, on ? face : QColor(170, 170, 170));
        // The shape reaches 6 pixels below the face, past the picture's edge, so much of the lower
        // rounding is cut off and the tab seems to stand on what lies under it.
        rounded.addRoundedRect(r.adjusted(1, 1, -1, 6), 10, 10);
        p.fillPath(rounded, g);
        DrawText(p, r, pic.text, on ? kTextOn : QColor(90, 90, 90), Qt::AlignCenter);
        break;
    }
    case Kind::Check:
        p.fillRect(r, on ? QColor(240, 240, 240) : QColor(200, 200, 200));
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.drawRect(r.adjusted(2, 2, -2, -2));
        // The tick shows in both halves of the "on" picture; the disabled half just has a greyer
        // box. drawLine takes whole pixels here, so on the left 26 x 24 face the tick runs from
        // (7, 12) through (13, 19) to (19, 5).
        if (pic.text == "on") {
            p.setPen(QPen(kNavy, 3));
            p.drawLine(r.left() + 0.3 * r.width(), r.center().y(), r.center().x(), r.bottom() - 5);
            p.drawLine(r.center().x(), r.bottom() - 5, r.right() - 0.25 * r.width(), r.top() + 5);
        }
        break;
    case Kind::Arrow: {
        p.fillRect(r, face);
        const bool up = pic.text == "up";
        QPolygonF arrow;
        const qreal cx = r.center().x(), top = r.top() + 4, bottom = r.bottom() - 4;
        // Two base points, then the tip. On the left 29 x 20 face an up arrow has its base at
        // (6.5, 16) and (22.5, 16) and its tip at (14.5, 4); a down arrow swaps the two heights.
        arrow << QPointF(cx - 8, up ? bottom : top) << QPointF(cx + 8, up ? bottom : top)
              << QPointF(cx, up ? top : bottom);
        p.setBrush(text);
        p.setPen(Qt::NoPen);
        p.drawPolygon(arrow);
        break;
    }
    // Button, Command and Tool end here; Back and Highlight never do, since Draw paints them
    // itself.
    default:
        // The 2 pixel outline is centred on this path, so the 1 pixel inset keeps it inside the
        // face and off the neighbouring half.
        rounded.addRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
        p.fillPath(rounded, face);
        p.setPen(QPen(face.darker(150), 2));
        p.drawPath(rounded);
        DrawText(p, r, pic.text, text, Qt::AlignCenter);
        break;
    }
}

QImage Draw(const Picture &pic)
{
    QImage image(pic.width, pic.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing them to transparent keeps rounded corners and
    // the space around label text see-through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(0, 0, pic.width, pic.height);
    switch (pic.kind) {
    case Kind::Back: {
        QLinearGradient g(whole.topLeft(), whole.bottomLeft());
        g.setColorAt(0, QColor(226, 234, 244));
        g.setColorAt(1, QColor(188, 204, 226));
        p.fillRect(whole, g);
        p.setPen(QPen(kNavy, 2));
        p.drawRect(whole.adjusted(1, 1, -1, -1));
        break;
    }
    case Kind::Highlight: {
        QPainterPath rounded;
        rounded.addRoundedRect(whole.adjusted(1, 1, -1, -1), 8, 8);
        p.fillPath(rounded, QColor(255, 214, 90, 200));
        break;
    }
    default: {
        // The right face takes what the left one leaves, so an odd width would still be covered to
        // the last column.
        const int half = pic.width / 2;
        DrawFace(p, pic, QRectF(0, 0, half, pic.height), true);
        DrawFace(p, pic, QRectF(half, 0, pic.width - half, pic.height), false);
        break;
    }
    }
    return image;
}

bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The size check above keeps the index valid for both texts. tolower is undefined for negative
    // values other than EOF, hence the casts.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The PNG bytes of every picture, made on first use and kept.
const std::vector<QByteArray> &Stored()
{
    static std::once_flag once;
    static std::vector<QByteArray> bytes;
    // One thread draws the pictures while others that arrive meanwhile wait. The vector is not
    // changed afterwards, so pointers into it stay good.
    std::call_once(once, [] {
        // The order of kPictures must be kept, because FindPngResource picks from this vector with
        // its table index.
        for (const Picture &pic : kPictures) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            Draw(pic).save(&buffer, "PNG");
            bytes.push_back(png);
        }
    });
    return bytes;
}

} // namespace

// Scans the table for the name, ignoring case, and returns the stored PNG at the same position, or
// null for another type or an unknown name. The first match causes the whole table to be drawn, so
// a QGuiApplication must exist by then for the fonts. The array stays owned here.
const QByteArray *FindPngResource(const std::string &name, const std::string &type)
{
    if (!SameNoCase(type, "IMAGE"))
        return nullptr;
    for (std::size_t i = 0; i < std::size(kPictures); ++i)
        if (SameNoCase(kPictures[i].key, name))
            return &Stored()[i];
    return nullptr;
}
