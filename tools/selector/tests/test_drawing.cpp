// The pictures, the drawing helpers, the picture buttons, the tab strip and
// the main frame, on offscreen images and windows.
#include "Drawing.h"
#include "ImageButton.h"
#include "ImageTabCtrl.h"
#include "SelMainFrm.h"

#include "QtTestSupport.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

class Drawing : public ::testing::Test
{
  protected:
    // Fonts and widgets need a running Qt application, so it is made before each test's body.
    void SetUp() override { ui_test::EnsureQtApplication(); }
};

// A picture of `width` x `height` whose columns below `split` are `left`,
// the column at `split` `mark`, and the rest `right`.
std::unique_ptr<QImage> Columns(int width, int height, int split, QColor left, QColor mark, QColor right)
{
    auto image = std::make_unique<QImage>(width, height, QImage::Format_ARGB32);
    // For width 97 and split 48, columns 0-47 get `left`, 48 gets `mark` and 49-96 get `right`;
    // the single marked column shows a cut that is off by one.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            image->setPixelColor(x, y, x < split ? left : x == split ? mark : right);
    return image;
}

QImage Blank(int width, int height)
{
    // A new QImage has undefined pixels; filling it lets the tests take alpha 0 as "not painted".
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

TEST_F(Drawing, TwoStatePicturesSplitIntoHalves)
{
    CQvStateImage even;
    ASSERT_TRUE(even.Load("UNITBUTTON1", "IMAGE", true));
    EXPECT_EQ(even.GetPrimary()->size(), QSize(48, 48));
    EXPECT_EQ(even.GetSecondary()->size(), QSize(48, 48));
    EXPECT_NE(even.GetPrimary(), even.GetSecondary());

    CQvStateImage odd;
    // An odd width halves to 97 / 2 = 48, so the right half covers columns 48-95 and column 96 is
    // dropped.
    ASSERT_TRUE(odd.LoadImage(Columns(97, 3, 48, Qt::red, Qt::green, Qt::blue), true));
    const QImage *left = odd.GetPrimary();
    const QImage *right = odd.GetSecondary();
    ASSERT_EQ(left->size(), QSize(48, 3));
    ASSERT_EQ(right->size(), QSize(48, 3));
    EXPECT_EQ(left->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(left->pixelColor(47, 2), QColor(Qt::red));
    EXPECT_EQ(right->pixelColor(0, 0), QColor(Qt::green)) << "the right half starts at x 48";
    EXPECT_EQ(right->pixelColor(47, 2), QColor(Qt::blue));

    CQvStateImage single;
    ASSERT_TRUE(single.Load("selectorback", "image", false));
    EXPECT_EQ(single.GetPrimary()->size(), QSize(1271, 722));
    EXPECT_EQ(single.GetPrimary(), single.GetSecondary());
}

TEST_F(Drawing, EmptyHolderGivesOnePlaceholder)
{
    CQvStateImage empty;
    EXPECT_FALSE(empty.Load("NOSUCHPICTURE", "IMAGE", true));
    // Zero for both sizes selects the default of 32 x 32; a size that is given, such as 20 x 10
    // below, is used as it is.
    QImage *first = empty.GetPrimary(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), QSize(32, 32));
    EXPECT_EQ(empty.GetPrimary(0, 0), first) << "made once and kept";
    EXPECT_EQ(first->pixelColor(16, 8), QColor(Qt::white));
    EXPECT_EQ(first->pixelColor(3, 16), QColor(255, 0, 0)) << "the frame";
    EXPECT_EQ(first->pixelColor(16, 16), QColor(255, 0, 0)) << "the cross";
    EXPECT_EQ(empty.GetSecondary(20, 10)->size(), QSize(20, 10));
}

TEST_F(Drawing, ResourcesByNameWithoutCase)
{
    struct Case {
        const char *name;
        const char *type;
        QSize size; // empty: none
    };
    // Sizes are those of the whole resource with both states side by side, so a 48 x 48 button is
    // listed as 96 x 48. The last two rows miss once by name and once by type; their empty braces
    // make QSize(-1, -1), which isEmpty accepts.
    const Case cases[] = {
        {"UNITBUTTON16", "IMAGE", {96, 48}},   {"unitbutton16", "IMAGE", {96, 48}},
        {"LabelSelector", "IMAGE", {168, 82}}, {"ETHERNETTAB", "IMAGE", {350, 69}},
        {"GBE40LABEL", "IMAGE", {336, 82}},    {"OTU4LABELSMALL", "IMAGE", {202, 44}},
        {"CHECKBOXON", "IMAGE", {52, 24}},     {"OTU4MAPSEBACK", "IMAGE", {1066, 645}},
        {"UNITBUTTON17", "IMAGE", {}},         {"UNITBUTTON1", "BITMAP", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QImage> image = LoadPngResource(c.name, c.type);
        if (c.size.isEmpty()) {
            EXPECT_EQ(image, nullptr);
        } else {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->size(), c.size);
        }
    }
    // The bytes begin like a PNG signature but hold no picture, so decoding has to give null and
    // not a partial image.
    EXPECT_EQ(DecodePngResource(QByteArray("\x89PNG not a picture")), nullptr);
    EXPECT_EQ(DecodePngResource(QByteArray()), nullptr);
}

TEST_F(Drawing, LabelPlaces)
{
    const QRect button(100, 50, 72, 86); // (100, 50)-(172, 136)
    struct Case {
        int place;
        QRect label;
    };
    // For the 168 x 82 label, place 1 is centred below: x = 100 + (72 - 168) / 2 = 52, y = 50 + 86
    // = 136. Place 2 lies 5 pixels to the right, x = 100 + 72 + 5 = 177, y = 50 + (86 - 82) / 2 =
    // 52. Place 3 ends at the top edge, y = 50 - 82 = -32, and place 4 at the left edge without a
    // gap, x = 100 - 168 = -68. Places 0 and 7 fall back to the button's corner.
    for (Case c : {Case{0, {100, 50, 168, 82}}, Case{1, {52, 136, 168, 82}}, Case{2, {177, 52, 168, 82}},
                   Case{3, {52, -32, 168, 82}}, Case{4, {-68, 52, 168, 82}}, Case{7, {100, 50, 168, 82}}}) {
        EXPECT_EQ(LabelRectFor(button, c.place, 168, 82), c.label) << "place " << c.place;
    }

    // Through a button: the label's size is its picture's primary half.
    QWidget parent;
    CQvImageButton unit("Unit ID", &parent);
    unit.setGeometry(button);
    CQvStateImage face, label;
    ASSERT_TRUE(face.Load("UNITBUTTON3", "IMAGE", true));
    ASSERT_TRUE(label.Load("GBE100LABEL", "IMAGE", true));
    unit.SetImages(&face, kLabelRight, &label, false, nullptr);
    EXPECT_TRUE(unit.HasLabel());
    // The corner form of QRect is inclusive, so the right edge is 177 + 168 - 1 = 344 and the
    // bottom 52 + 82 - 1 = 133.
    EXPECT_EQ(unit.GetLabelRect(), QRect(QPoint(177, 52), QPoint(344, 133)));
    unit.move(0, 0);
    // PlaceLabel works the rectangle out again from the button's new position: 72 + 5 = 77 and (86
    // - 82) / 2 = 2.
    unit.PlaceLabel();
    EXPECT_EQ(unit.GetLabelRect().topLeft(), QPoint(77, 2));

    // A missing label picture gives the placeholder's 32 x 32.
    CQvStateImage missing;
    unit.SetImages(&face, kLabelBelow, &missing, false, nullptr);
    // The 32-pixel placeholder is centred below the button: (72 - 32) / 2 = 20, and 86 is the
    // button's height.
    EXPECT_EQ(unit.GetLabelRect(), QRect(20, 86, 32, 32));
    unit.SetImages(&face, kLabelNone, nullptr, false, nullptr);
    EXPECT_FALSE(unit.HasLabel());
    EXPECT_EQ(unit.accessibleName(), "Unit ID");
}

TEST_F(Drawing, CacheKeysFontsPensAndBrushes)
{
    CQvGdiplusCache cache;
    // Sizes are tenths of a point, so 120 means 12.0; in the style, bit 1 is bold and bit 2
    // italic, so 3 is both. Equal pointers mean that the key found an entry already made.
    const QFont *bold = cache.GetFont("Arial", 120, 1);
    const QFont *boldItalic = cache.GetFont("Arial", 120, 3);
    ASSERT_NE(bold, boldItalic);
    EXPECT_TRUE(bold->bold());
    EXPECT_FALSE(bold->italic());
    EXPECT_TRUE(boldItalic->bold());
    EXPECT_TRUE(boldItalic->italic());
    EXPECT_DOUBLE_EQ(bold->pointSizeF(), 12.0);
    EXPECT_EQ(cache.GetFont("ARIAL", 120, 1), bold) << "faces compare without case";
    EXPECT_NE(cache.GetFont("Arial", 110, 1), bold);
    EXPECT_NE(cache.GetFont("No Such Face Anywhere", 90, 0), nullptr);
    // Four entries: bold, bold italic, the 11-point face and the unknown face. "ARIAL" shares the
    // first and adds none.
    EXPECT_EQ(cache.FontCount(), 4u);

    // The first argument packs the width into the upper 16 bits and the style into the lower ones:
    // 3 * 65536 + 1 is a dashed pen 3 wide. Colours have red in the lowest byte, so 0x0000FF is
    // red and 0xFF0000 blue.
    const QPen *dashed = cache.GetPen(3 * 65536 + 1, 0x0000FF, 255, false);
    EXPECT_EQ(dashed->width(), 3);
    EXPECT_EQ(dashed->style(), Qt::DashLine);
    EXPECT_EQ(dashed->color(), QColor(255, 0, 0));
    EXPECT_EQ(cache.GetPen(3 * 65536 + 1, 0x0000FF, 255, false), dashed);
    // Opacity belongs to the key; without it a second caller would get a pen of the wrong
    // strength.
    EXPECT_NE(cache.GetPen(3 * 65536 + 1, 0x0000FF, 100, false), dashed);

    // One colour at two opacities: two brushes, each painting its own.
    const QBrush *opaque = cache.GetBrush(0xFF0000, 255); // blue
    const QBrush *half = cache.GetBrush(0xFF0000, 128);
    ASSERT_NE(opaque, half);
    EXPECT_EQ(cache.GetBrush(0xFF0000, 255), opaque);
    QImage canvas = Blank(2, 1);
    QPainter p(&canvas);
    // Source mode writes the brush's colour and alpha as they are instead of blending, so the 128
    // can be read back from the canvas.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    GpFillRect(p, opaque, 0, 0, 1, 1);
    GpFillRect(p, half, 1, 0, 2, 1);
    p.end();
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(0, 0, 255, 255));
    EXPECT_EQ(canvas.pixelColor(1, 0).alpha(), 128);
    EXPECT_EQ(canvas.pixelColor(1, 0).blue(), 255);
}

TEST_F(Drawing, RotationsByPixel)
{
    // Red at (0, 0), blue at (1, 0).
    QImage source(2, 1, QImage::Format_ARGB32);
    source.setPixelColor(0, 0, Qt::red);
    source.setPixelColor(1, 0, Qt::blue);
    struct Case {
        int rotation;
        QPoint red, blue; // in a 4 x 4 canvas, the image drawn at (1, 1)
    };
    // The turn is counter-clockwise and the turned image keeps its upper left corner at (1, 1). At
    // 90 the 2 x 1 image becomes 1 x 2, with blue, the right pixel, on top at (1, 1) and red below
    // at (1, 2).
    for (Case c : {Case{0, {1, 1}, {2, 1}}, Case{90, {1, 2}, {1, 1}}, Case{180, {2, 1}, {1, 1}},
                   Case{270, {1, 1}, {1, 2}}}) {
        SCOPED_TRACE(c.rotation);
        QImage canvas = Blank(4, 4);
        QPainter p(&canvas);
        EXPECT_TRUE(GpDrawImage(p, &source, 1, 1, false, 0, c.rotation));
        p.end();
        EXPECT_EQ(canvas.pixelColor(c.red), QColor(Qt::red));
        EXPECT_EQ(canvas.pixelColor(c.blue), QColor(Qt::blue));
        // Counting the painted pixels catches smoothing or a shifted copy, which the two colour
        // checks alone would miss.
        int painted = 0;
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                painted += canvas.pixelColor(x, y).alpha() != 0 ? 1 : 0;
        EXPECT_EQ(painted, 2);
    }
    QImage canvas = Blank(4, 4);
    QPainter p(&canvas);
    // Only quarter turns are drawn; another angle is reported as false and must leave the canvas
    // untouched.
    EXPECT_FALSE(GpDrawImage(p, &source, 1, 1, false, 0, 45));
    p.end();
    EXPECT_EQ(canvas, Blank(4, 4)) << "45 draws nothing";

    // The colour key leaves out exactly the key's opaque pixels (red: 0x0000FF).
    QImage keyed = Blank(4, 4);
    QPainter k(&keyed);
    GpDrawImage(k, &source, 0, 0, true, 0x0000FF, 0);
    k.end();
    // The canvas began transparent, so alpha 0 here means that the red pixel was skipped.
    EXPECT_EQ(keyed.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(keyed.pixelColor(1, 0), QColor(Qt::blue));
}

TEST_F(Drawing, PartsStretchRectsAndLines)
{
    // Columns 0 and 1 are red, 2 is green and 3 is blue, in two rows.
    auto source = Columns(4, 2, 2, Qt::red, Qt::green, Qt::blue);
    QImage canvas = Blank(8, 8);
    QPainter p(&canvas);
    // Takes the 2 x 2 part from (2, 0) to (5, 5), so green lands in column 5 and blue in column 6.
    // The stretched copy ends at 3, which leaves (4, 4) untouched by both.
    GpDrawImagePart(p, source.get(), 5, 5, 2, 0, 2, 2);
    GpDrawImageStretched(p, source.get(), 0, 0, 4, 4);
    CQvGdiplusCache cache;
    // Width 1 with style 0 is a solid line; row 7 lies below both pictures, so the sample at (1,
    // 7) can only come from the line.
    GpDrawLine(p, cache.GetPen(1 * 65536, 0x00FF00, 255, false), 0, 7, 3, 7);
    p.end();
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(6, 6), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(4, 4).alpha(), 0);
    // The source has two rows, so red in row 3 proves that the height was stretched.
    EXPECT_EQ(canvas.pixelColor(0, 3), QColor(Qt::red)) << "stretched to 4 x 4";
    EXPECT_EQ(canvas.pixelColor(1, 7), QColor(0, 255, 0));

    QImage text = Blank(120, 40);
    QPainter t(&text);
    // The text mixes a two-byte UTF-8 letter and a tab. Glyph shapes depend on the installed
    // fonts, so the check asks only for some colour beside the background.
    GpDrawString(t, "Unit \xc3\xa9\t1", cache.GetFont("Arial", 140, 1), cache.GetBrush(0, 255), 2, 2, false);
    t.end();
    EXPECT_GT(ui_test::CountColours(text), 1) << "the text is drawn";
}

TEST_F(Drawing, CheckButtonKeepsItsCheck)
{
    QWidget parent;
    CQvImageCheckButton box("Previous setting", &parent);
    CQvStateImage face;
    ASSERT_TRUE(face.Load("CHECKBOXON", "IMAGE", true));
    box.SetImages(&face, kLabelNone, nullptr, false, nullptr);
    box.setGeometry(0, 0, 40, 30);
    parent.show();
    EXPECT_EQ(box.GetCheck(), 0);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(box.GetCheck(), 1) << "still checked after the release";
    // A click sets the check and does not toggle it; unchecking is left to SetCheck, as a group of
    // buttons needs when one of them is chosen.
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(box.GetCheck(), 1);
    box.SetCheck(0);
    EXPECT_EQ(box.GetCheck(), 0);
    box.SetCheck(1);
    EXPECT_EQ(box.GetCheck(), 1);
    // The value 2 is not taken as checked: it clears the check set just before.
    box.SetCheck(2);
    EXPECT_EQ(box.GetCheck(), 0);

    // A double click counts as a second click.
    int clicks = 0;
    QObject::connect(&box, &QPushButton::clicked, [&clicks] { ++clicks; });
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Qt reports the second press of a double click as this event in place of a press, so a button
    // that ignored it would count one click for the whole sequence.
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    for (QMouseEvent *e : {&press, &release, &twice, &release})
        QApplication::sendEvent(&box, e);
    EXPECT_EQ(clicks, 2);
}

namespace
{

// A page that paints its buttons' labels, as the pages do.
class LabelPage : public QWidget
{
  public:
    // Plain pointers for painting only; the buttons belong to the page as its Qt children.
    std::vector<CQvImageButton *> buttons;

  protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // A label can lie outside its button's rectangle, where the button itself cannot paint, so
        // the page draws it.
        for (CQvImageButton *b : buttons)
            b->PaintLabel(p, event->rect());
    }
};

} // namespace

TEST_F(Drawing, ButtonsWithLabelsRender)
{
    LabelPage page;
    page.resize(400, 200);
    CQvStateImage face, label, highlight;
    ASSERT_TRUE(face.Load("OTU4BUTTON", "IMAGE", true));
    ASSERT_TRUE(label.Load("OTU4LABEL", "IMAGE", true));
    ASSERT_TRUE(highlight.Load("LABELSELECTOR", "IMAGE", false));
    auto *button = new CQvImageButton("OTU4", &page);
    button->setGeometry(10, 10, 56, 56);
    button->SetImages(&face, kLabelRight, &label, true, &highlight);
    page.buttons.push_back(button);
    page.show();

    // grab renders the page together with its child buttons, so one shot holds the label, painted
    // by the page, and the face, painted by the button.
    const QImage shot = page.grab().toImage();
    const QRect labelRect = button->GetLabelRect();
    EXPECT_GT(ui_test::CountColours(shot.copy(labelRect)), 2) << "the label is painted";
    EXPECT_GT(ui_test::CountColours(shot.copy(button->geometry())), 2) << "the face is painted";

    // Disabled: the label's right half.
    const QImage enabledLabel = shot.copy(labelRect);
    button->setEnabled(false);
    // The same rectangle is cut out again, so a difference between the two shots comes from the
    // changed state and not from a moved label.
    const QImage disabledLabel = page.grab().toImage().copy(labelRect);
    EXPECT_NE(enabledLabel, disabledLabel);
}

TEST_F(Drawing, TabSwitchRedrawsBothTabs)
{
    CQvStateImage first, second;
    // Each 80 x 30 picture splits into a 40-pixel half for the selected tab and one for the other
    // state. The marked column 40 becomes the first column of the right half, away from the middle
    // columns that are sampled.
    ASSERT_TRUE(first.LoadImage(Columns(80, 30, 40, Qt::red, Qt::red, Qt::blue), true));
    ASSERT_TRUE(second.LoadImage(Columns(80, 30, 40, Qt::green, Qt::green, Qt::yellow), true));
    const std::vector<CQvStateImage *> images{&first, &second};
    CQvImageTabCtrl tabs;
    tabs.addTab("Ethernet");
    tabs.addTab("OTN");
    tabs.SetImageSet(&images);
    tabs.resize(tabs.sizeHint());
    EXPECT_EQ(tabs.tabRect(1), QRect(40, 0, 40, 30)) << "a tab is its picture's size";
    tabs.show();
    // The selected tab shows this palette colour in its bottom line, the others their own picture.
    const QColor face = tabs.palette().color(QPalette::Button);

    auto check = [&](int selected) {
        const QImage shot = tabs.grab().toImage();
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const QRect r = tabs.tabRect(i);
            const QColor expected =
                i == 0 ? (selected == 0 ? Qt::red : Qt::blue) : (selected == 1 ? Qt::green : Qt::yellow);
            EXPECT_EQ(shot.pixelColor(r.center()), expected);
            // QRect::bottom is the last row inside, here 29, so this sample and the next one look
            // at rows 29 and 28. Comparing with `i == selected` checks both that the selected tab
            // has the line and that the other has none.
            EXPECT_EQ(shot.pixelColor(r.center().x(), r.bottom()) == face, i == selected)
                << "the 3-pixel line";
            EXPECT_EQ(shot.pixelColor(r.center().x(), r.bottom() - 1) == face, i == selected);
        }
    };
    // The first check fixes the state before the switch; the second then shows that the tab losing
    // the selection changes its picture and drops its line too.
    check(0);
    tabs.setCurrentIndex(1);
    check(1);
}

TEST_F(Drawing, MainFrameIsFixedWithoutMenu)
{
    // Built without a view being passed in, the frame must still end up with a central widget
    // named SelectorView.
    CQvSelMainFrm frame;
    frame.show();
    EXPECT_EQ(frame.windowTitle(), "Orvelin Control Software");
    EXPECT_EQ(frame.size(), QSize(1280, 768));
    EXPECT_EQ(frame.pos(), QPoint(0, 0));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(frame.minimumSize(), frame.maximumSize());
    EXPECT_EQ(frame.menuWidget(), nullptr);
    const Qt::WindowFlags flags = frame.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    ASSERT_NE(frame.centralWidget(), nullptr);
    EXPECT_EQ(frame.centralWidget()->objectName(), "SelectorView");
}
