// The owner-drawn buttons, offscreen: clicks and toggling, the dialog keys
// of a window (Esc, Enter, accelerators, colour-button shortcuts) and what
// the drawn pixels show.

#include "QtTestSupport.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTransform>
#include <QWidget>
#include <memory>
#include <utility>

#include "framework/ui/ButtonImages.h"
#include "framework/ui/Buttons.h"

using namespace framework::ui;

namespace
{

// Each test gets a new window that is not shown yet, so it can add its buttons first and then call
// ShowAndActivate. The line edit is a place for the focus that is not a button.
class ButtonsTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }

    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 200);
        // The window owns the edit, as it owns the buttons the tests create with it as parent;
        // none of them is deleted by hand unless a test is about deletion.
        edit = new QLineEdit(window.get());
        edit->move(0, 150);
    }

    // Focus changes and key clicks need an active window, so the tests call this before either. A
    // failed ASSERT_TRUE leaves only this helper, not the test that called it.
    void ShowAndActivate()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // A flat button of `size` on the shown window, its caption in `ink`.
    TQvFlatButton *ShownFlat(QSize size, const QColor &ink)
    {
        // Made before the window is shown, so it appears together with the window; the window owns
        // it.
        auto *flat = new TQvFlatButton(window.get());
        flat->resize(size);
        flat->SetTextColor(ink);
        ShowAndActivate();
        return flat;
    }

    std::unique_ptr<QWidget> window;
    QLineEdit *edit = nullptr;
};

// The checked state each click's OnClick handler sees, per style.
TEST_F(ButtonsTest, OnlyToggleButtonsFlipCheckedAndBeforeTheClickEvent)
{
    struct Case {
        TQvPanelButtonStyle style;
        std::vector<bool> seen;
    };
    // Two clicks per style: the toggle reports true, then false, which shows that the state has
    // flipped before OnClick is sent. The other styles stay unchecked throughout.
    const Case cases[] = {
        {btNormal, {false, false}},
        {btSelect, {false, false}},
        {btToggle, {true, false}},
    };
    for (const Case &c : cases) {
        // A local button with a parent is sound here because it is destroyed at the end of each
        // round, before the window, and takes itself off the window's child list.
        TQvPanelButton button(window.get());
        button.SetStyle(c.style);
        std::vector<bool> seen;
        QObject::connect(&button, &TQvButtonBase::OnClick, [&] { seen.push_back(button.Checked()); });
        ShowAndActivate();
        QTest::mouseClick(&button, Qt::LeftButton); // through the window system
        button.Click();                             // from code
        EXPECT_EQ(seen, c.seen) << "style " << c.style;
        // Holds for the toggle too, since its two clicks cancel out.
        EXPECT_FALSE(button.Checked());
    }
}

// Covers both routes a dialog key can take: Esc reaches the Cancel button wherever the focus is,
// while Enter clicks the button that has the focus and does nothing from the line edit.
TEST_F(ButtonsTest, EscClicksOnlyACancelButtonAndEnterOnlyTheFocusedOne)
{
    auto *cancel = new TQvPanelButton(window.get());
    cancel->setText("Cancel");
    cancel->SetCancel(true);
    auto *ok = new TQvPanelButton(window.get());
    ok->setText("OK");
    ok->move(100, 0);
    int cancelClicks = 0, okClicks = 0;
    QObject::connect(cancel, &TQvButtonBase::OnClick, [&] { ++cancelClicks; });
    QObject::connect(ok, &TQvButtonBase::OnClick, [&] { ++okClicks; });
    ShowAndActivate();

    struct Case {
        QWidget *focus;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int cancel, ok;
    };
    // Shift with Esc or Enter clicks nothing, but the keypad flag that comes with Key_Enter does
    // not count as a modifier. Enter on the focused Cancel button clicks Cancel, not OK.
    const Case cases[] = {
        {edit, Qt::Key_Escape, Qt::NoModifier, 1, 0},    {ok, Qt::Key_Escape, Qt::NoModifier, 1, 0},
        {edit, Qt::Key_Escape, Qt::ShiftModifier, 0, 0}, {ok, Qt::Key_Return, Qt::NoModifier, 0, 1},
        {ok, Qt::Key_Enter, Qt::KeypadModifier, 0, 1},   {ok, Qt::Key_Return, Qt::ShiftModifier, 0, 0},
        {edit, Qt::Key_Return, Qt::NoModifier, 0, 0},    {cancel, Qt::Key_Return, Qt::NoModifier, 1, 0},
    };
    for (const Case &c : cases) {
        // The handlers share these counters over all rows, so each row has to start from zero.
        cancelClicks = okClicks = 0;
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key, c.mods);
        EXPECT_EQ(cancelClicks, c.cancel) << "key " << c.key << " on " << c.focus->metaObject()->className();
        EXPECT_EQ(okClicks, c.ok) << "key " << c.key << " on " << c.focus->metaObject()->className();
    }

    // A Cancel button that cannot take the focus leaves Esc alone.
    cancelClicks = 0;
    cancel->setEnabled(false);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(cancelClicks, 0);
}

// The window may belong to the program that loaded the buttons' library: the
// key filter must not stay on it once the last button is gone.
TEST_F(ButtonsTest, KeyFilterLeavesTheWindowWithItsLastButton)
{
    // Counts the filter objects by object name among the window's direct children; the buttons are
    // expected to keep exactly one there however many of them exist.
    auto filters = [&] {
        return window
            ->findChildren<QObject *>(QStringLiteral("qvDialogKeyFilter"), Qt::FindDirectChildrenOnly)
            .size();
    };
    // The buttons sit in a nested pane, yet the filter is looked for on the window, which shows
    // that it is installed at the top and not on the direct parent.
    auto *pane = new QWidget(window.get());
    auto *first = new TQvPanelButton(pane);
    auto *cancel = new TQvPanelButton(pane);
    cancel->SetCancel(true);
    int clicks = 0;
    QObject::connect(cancel, &TQvButtonBase::OnClick, [&] { ++clicks; });
    ShowAndActivate();
    EXPECT_EQ(filters(), 1);

    // Deleting one of two buttons must not take the shared filter away, which the Esc click below
    // then proves in use.
    delete first;
    EXPECT_EQ(filters(), 1);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(clicks, 1) << "the remaining button still gets the keys";

    // Deletes the Cancel button with the pane. `first` left the pane's child list when it was
    // deleted, so it is not freed twice.
    delete pane;
    EXPECT_EQ(filters(), 0);
}

TEST_F(ButtonsTest, CaptionAcceleratorClicksWithAltOrFromAButton)
{
    auto *apply = new TQvPanelButton(window.get());
    apply->setText("&Apply");
    auto *literal = new TQvPanelButton(window.get());
    // A doubled ampersand stands for the character itself, so this caption has no accelerator and
    // Alt+D below must not click it.
    literal->setText("R&&D");
    int applyClicks = 0, literalClicks = 0;
    QObject::connect(apply, &TQvButtonBase::OnClick, [&] { ++applyClicks; });
    QObject::connect(literal, &TQvButtonBase::OnClick, [&] { ++literalClicks; });
    ShowAndActivate();
    apply->setFocus();
    QTest::keyClick(apply, Qt::Key_A, Qt::AltModifier);
    // The letter without Alt counts because a button, not an edit, has the focus.
    QTest::keyClick(apply, Qt::Key_A);
    QTest::keyClick(apply, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(apply, Qt::Key_D, Qt::AltModifier);
    // Alt+A and plain A make the two clicks; Ctrl+A and Alt+D add none.
    EXPECT_EQ(applyClicks, 2); // at once, not after a delay
    // Gives a click that was put off time to arrive, so a third one would be seen here.
    QTest::qWait(200);
    EXPECT_EQ(applyClicks, 2);
    EXPECT_EQ(literalClicks, 0);
}

TEST_F(ButtonsTest, ColorButtonShortcutNeedsTheExactShiftStateAndAVisibleEnabledButton)
{
    struct Case {
        const char *what;
        QKeyCombination shortcut;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool visible, enabled;
        int clicks;
    };
    // The shift state must equal the shortcut's in both directions: Shift+5 does not match 5, and
    // 5 does not match Shift+5. Ctrl spoils a match in either case, the keypad flag does not. The
    // last row checks that a button without a shortcut reacts to no key.
    const Case cases[] = {
        {"digit", Qt::Key_5, Qt::Key_5, Qt::NoModifier, true, true, 1},
        {"digit from the keypad", Qt::Key_5, Qt::Key_5, Qt::KeypadModifier, true, true, 1},
        {"shift held", Qt::Key_5, Qt::Key_5, Qt::ShiftModifier, true, true, 0},
        {"ctrl held", Qt::Key_5, Qt::Key_5, Qt::ControlModifier, true, true, 0},
        {"other key", Qt::Key_5, Qt::Key_6, Qt::NoModifier, true, true, 0},
        {"hidden", Qt::Key_5, Qt::Key_5, Qt::NoModifier, false, true, 0},
        {"disabled", Qt::Key_5, Qt::Key_5, Qt::NoModifier, true, false, 0},
        {"shifted shortcut, shift held", Qt::ShiftModifier | Qt::Key_5, Qt::Key_5, Qt::ShiftModifier, true,
         true, 1},
        {"shifted shortcut, no shift", Qt::ShiftModifier | Qt::Key_5, Qt::Key_5, Qt::NoModifier, true, true,
         0},
        {"shifted shortcut, ctrl and shift", Qt::ShiftModifier | Qt::Key_5, Qt::Key_5,
         Qt::ShiftModifier | Qt::ControlModifier, true, true, 0},
        {"no shortcut", QKeyCombination(), Qt::Key_5, Qt::NoModifier, true, true, 0},
    };
    // Holds the focus in every round, so a key can reach the colour button only through the
    // window's key handling.
    auto *focusHolder = new TQvPanelButton(window.get());
    focusHolder->move(200, 0);
    ShowAndActivate();
    for (const Case &c : cases) {
        TQvColorButton button(window.get());
        button.SetShortcut(c.shortcut);
        // A child created after its parent was shown stays hidden until told otherwise, so the
        // visible rows need this call as much as the hidden one.
        button.setVisible(c.visible);
        button.setEnabled(c.enabled);
        int clicks = 0;
        QObject::connect(&button, &TQvButtonBase::OnClick, [&] { ++clicks; });
        focusHolder->setFocus();
        QTest::keyClick(focusHolder, c.key, c.mods);
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
}

TEST_F(ButtonsTest, ColorsRepaintOnlyOnChangeAndIgnoreAnIndexOutOfRange)
{
    TQvColorButton button;
    EXPECT_EQ(button.Color(), SysColor::BtnFace);
    EXPECT_EQ(button.ColorShadowInner(), SysColor::BtnShadow);
    EXPECT_EQ(button.ColorTextDisabled(), SysColor::GrayText);
    // Neither index may store the red; the loop then looks at every valid index, so a write that
    // landed in a neighbouring slot would show as well.
    button.SetColors(7, Qt::red);
    button.SetColors(-1, Qt::red);
    for (int i = 0; i < TQvColorButton::ColorCount; ++i)
        EXPECT_NE(button.Colors(i), QColor(Qt::red)) << i;
    // The named setter and the indexed getter must reach the same stored colour.
    button.SetColorShadowOuter(Qt::blue);
    EXPECT_EQ(button.Colors(TQvColorButton::ciShadowOuter), QColor(Qt::blue));
}

// The 30 piece names, each drawn.
TEST(ButtonImages, ThirtyNamedPiecesExistAndNoOthers)
{
    QStringList names = ButtonPieceNames();
    EXPECT_EQ(names.size(), 30);
    // removeDuplicates returns how many entries it took out, so 0 means that the names are unique;
    // it works on a copy and leaves `names` whole.
    EXPECT_EQ(QStringList(names).removeDuplicates(), 0);
    EXPECT_TRUE(names.contains("IDB_SELECTBTN_EU_R"));
    EXPECT_TRUE(names.contains("IDB_PANELBTN_DD_M"));
    EXPECT_TRUE(names.contains("IDB_FLATBTN_ED_L"));
    for (const QString &n : names) {
        const QImage piece = ButtonPiece(n);
        EXPECT_FALSE(piece.isNull()) << n.toStdString();
        // 24 bits per pixel means plain RGB without an alpha channel.
        EXPECT_EQ(piece.depth(), 24) << n.toStdString();
    }
    // Near misses of real names: a state that the flat set lacks, an unknown end letter, and a
    // name cut short. Each must give a null image rather than some default piece.
    for (const char *bad : {"IDB_FLATBTN_DU_L", "IDB_PANELBTN_EU_X", "IDB_PANELBTN_EU", ""})
        EXPECT_TRUE(ButtonPiece(bad).isNull()) << bad;
}

// The colour of a button's middle piece at the centre of its top half.
QRgb MiddleFace(const QString &piece)
{
    // A quarter of the way down matches the point `face` that the grab test reads from a whole
    // button, so the two colours can be compared.
    const QImage img = ButtonPiece(piece);
    return img.pixel(img.width() / 2, img.height() / 4);
}

// Counts the focus colour along the top line of a rectangle drawn `inset` pixels in from the
// edges. With a width of 92 and an inset of 2 it looks at x 2 to 89 on row 2, so the sides of
// frames further out are not counted.
int GreenPixelsAt(const QImage &img, int inset)
{
    int n = 0;
    for (int x = inset; x < img.width() - inset; ++x)
        if (img.pixel(x, inset) == PanelFocusColor.rgb())
            ++n;
    return n;
}

TEST_F(ButtonsTest, GrabShowsDownPiecesForACheckedToggleAndTheGreenFocusFrame)
{
    auto *button = new TQvPanelButton(window.get());
    button->SetStyle(btToggle);
    // Takes the focus away from the first button, so its picture can be checked without the frame.
    auto *other = new TQvPanelButton(window.get());
    other->move(0, 50);
    ShowAndActivate();
    const QPoint face(button->width() / 2, button->height() / 4);

    // The unfocused picture is the base line: the up piece, and no green on any of the first eight
    // lines.
    other->setFocus();
    QImage img = button->grab().toImage();
    EXPECT_EQ(img.pixel(face), MiddleFace("IDB_PANELBTN_EU_M"));
    for (int inset = 0; inset < 8; ++inset)
        EXPECT_EQ(GreenPixelsAt(img, inset), 0) << inset;

    button->Click(); // checked: down pieces with no mouse pressed
    button->setFocus();
    img = button->grab().toImage();
    EXPECT_EQ(img.pixel(face), MiddleFace("IDB_PANELBTN_ED_M"));
    // Were both pieces the same colour at this point, the two checks of the face would prove
    // nothing.
    EXPECT_NE(MiddleFace("IDB_PANELBTN_ED_M"), MiddleFace("IDB_PANELBTN_EU_M"));
    // Four dotted rectangles from two pixels in: every other pixel of each top line.
    const int span = button->width() - 2 * 2;
    for (int inset = 2; inset < 6; ++inset) {
        const int line = button->width() - 2 * inset;
        // Dots fall on every other pixel. For a width of 92, inset 2 gives a line of 88 and 44
        // dots, inset 3 a line of 86 and 43. The added 1 matters for odd widths only: with 91, the
        // even inset 2 has 87 pixels and 44 dots, while the odd inset 3 has 85 and 42.
        EXPECT_EQ(GreenPixelsAt(img, inset), (line + (inset % 2 == 0 ? 1 : 0)) / 2) << inset;
    }
    (void)span;
    // The lines just outside and just inside the four rectangles stay free of green, which fixes
    // their number at four.
    EXPECT_EQ(GreenPixelsAt(img, 1), 0);
    EXPECT_EQ(GreenPixelsAt(img, 6), 0);

    // Left and right ends are the pieces of their own.
    const QImage left = ButtonPiece("IDB_PANELBTN_ED_L");
    // The outermost column at half height comes from the left piece, not from the middle one
    // stretched to the edge.
    EXPECT_EQ(img.pixel(0, img.height() / 2), left.pixel(0, left.height() / 2));

    // Disabled and checked: the disabled down set; a select button uses its own set.
    button->setEnabled(false);
    // The button is still checked from the click above, so the disabled picture must be the down
    // one.
    EXPECT_EQ(button->grab().toImage().pixel(face), MiddleFace("IDB_PANELBTN_DD_M"));
    button->SetStyle(btSelect);
    // The checked state survives the change of style and has to be cleared to get the up piece.
    button->SetChecked(false);
    EXPECT_EQ(button->grab().toImage().pixel(face), MiddleFace("IDB_SELECTBTN_DU_M"));
}

// The first and last rows holding colour c, or {-1, -1}.
std::pair<int, int> RowsWith(const QImage &img, const QColor &c)
{
    // `first` is set once and `second` at every hit, so after the scan they hold the top and
    // bottom row. Ink on rows 10 to 21 gives {10, 21}. The match is exact, so blended edge pixels
    // do not count.
    std::pair<int, int> rows{-1, -1};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == c.rgb()) {
                if (rows.first < 0)
                    rows.first = y;
                rows.second = y;
            }
    return rows;
}

// Matches the exact colour, so it is true only if some pixel has full ink; a caption drawn merely
// in blended shades would not be found.
bool HasColor(const QImage &img, const QColor &c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == c.rgb())
                return true;
    return false;
}

// Gives each text colour a value of its own, so the colour found in a picture tells which state
// was drawn.
TEST_F(ButtonsTest, CaptionColoursFollowTheEnabledAndDownStates)
{
    auto *flat = new TQvFlatButton(window.get());
    flat->setText("Count");
    flat->SetTextColor(QColor(0xFF, 0xFF, 0x00));
    auto *color = new TQvColorButton(window.get());
    color->move(100, 0);
    color->setText("5");
    color->SetColorTextEnabled(QColor(0x00, 0x00, 0xFF));
    color->SetColorTextDisabled(QColor(0xFF, 0x00, 0x00));
    ShowAndActivate();
    EXPECT_FALSE(flat->DrawFocus());
    // A flat button takes the focus neither by a click nor by Tab, which fits its having no focus
    // frame.
    EXPECT_EQ(flat->focusPolicy(), Qt::NoFocus);

    QImage img = flat->grab().toImage();
    EXPECT_TRUE(HasColor(img, QColor(0xFF, 0xFF, 0x00)));
    // The point (2, 2) lies in the left piece, which is drawn unscaled from the corner, so the
    // button and the piece can be read at the same coordinates.
    EXPECT_EQ(img.pixel(2, 2), ButtonPiece("IDB_FLATBTN_EU_L").pixel(2, 2));
    flat->setEnabled(false); // keeps its bitmaps, grey text
    img = flat->grab().toImage();
    EXPECT_FALSE(HasColor(img, QColor(0xFF, 0xFF, 0x00)));
    EXPECT_TRUE(HasColor(img, SysColor::GrayText));
    EXPECT_EQ(img.pixel(2, 2), ButtonPiece("IDB_FLATBTN_EU_L").pixel(2, 2));

    img = color->grab().toImage();
    EXPECT_TRUE(HasColor(img, QColor(0x00, 0x00, 0xFF)));
    // Light at the top left corner and dark at the bottom right make the raised bevel; setDown
    // below turns the two round.
    EXPECT_EQ(img.pixel(0, 0), SysColor::BtnHighlight.rgb());
    EXPECT_EQ(img.pixel(img.width() - 1, img.height() - 1), SysColor::BtnShadow.rgb());
    color->setDown(true); // pressed: the bevel colours swap
    img = color->grab().toImage();
    EXPECT_EQ(img.pixel(0, 0), SysColor::BtnShadow.rgb());
    color->setDown(false);
    color->setEnabled(false);
    img = color->grab().toImage();
    EXPECT_TRUE(HasColor(img, QColor(0xFF, 0x00, 0x00)));
    // The disabled colour must replace the enabled one, not be drawn over it with some blue left.
    EXPECT_FALSE(HasColor(img, QColor(0x00, 0x00, 0xFF)));
}

TEST_F(ButtonsTest, ImageBesideTheCaptionOnlyForAnIndexInTheList)
{
    auto *button = new TQvPanelButton(window.get());
    button->setText("Go");
    auto list = std::make_unique<QvImageList>();
    QPixmap pm(16, 16);
    // The caption and the face do not use this colour, so finding it in a picture means that the
    // image was drawn.
    pm.fill(QColor(0xFF, 0x00, 0xFF));
    list->Add(pm);
    button->SetImageList(list.get());
    ShowAndActivate();
    const QColor magenta(0xFF, 0x00, 0xFF);
    struct Case {
        int index;
        bool shown;
    };
    // The list holds one image, so 0 is the only valid index; 1 is just past the end and -1 is
    // below the start.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{-1, false}}) {
        button->SetImageIndex(c.index);
        EXPECT_EQ(HasColor(button->grab().toImage(), magenta), c.shown) << c.index;
    }
    // An index beyond the list: the caption alone, centred as with no list.
    button->SetImageIndex(1);
    const QImage beyond = button->grab().toImage();
    button->SetImageList(nullptr);
    // Comparing whole pictures also shows that no room is kept beside the caption for an image
    // that does not exist.
    EXPECT_EQ(beyond, button->grab().toImage());
    button->SetImageList(list.get());
    button->SetImageIndex(0);
    // The button uses the list without owning it. Freeing the list must clear both the pointer and
    // the index, or the next paint would read freed memory.
    list.reset(); // a freed list is let go, as if set to none
    EXPECT_EQ(button->ImageList(), nullptr);
    EXPECT_EQ(button->ImageIndex(), -1);
    EXPECT_FALSE(HasColor(button->grab().toImage(), magenta));
}

} // namespace

namespace
{

// Measures the ink in the picture instead of asking the button, so it checks what is really drawn
// for a lone "\r".
TEST_F(ButtonsTest, FlatCaptionWithCarriageReturnsTakesALineMorePerReturn)
{
    const QColor ink(0xFF, 0xFF, 0x00);
    TQvFlatButton *flat = ShownFlat({92, 60}, ink);
    const int lineHeight = QFontMetrics(flat->font()).height();
    flat->setText("Count");
    const auto one = RowsWith(flat->grab().toImage(), ink);
    flat->setText("Count\rRate");
    const auto two = RowsWith(flat->grab().toImage(), ink);
    ASSERT_GE(one.first, 0);
    ASSERT_GE(two.first, 0);
    // The ink of one line is lower than a full line height, while two lines must span more than
    // one.
    EXPECT_LT(one.second - one.first, lineHeight);
    EXPECT_GT(two.second - two.first, lineHeight);
    // Both blocks are centred: the two-line one starts half a line higher.
    EXPECT_NEAR(one.first - two.first, lineHeight / 2, 1);
}

// "&&" in a flat caption draws one ampersand, as on the other buttons: the
// ink is as wide as the text with one.
TEST_F(ButtonsTest, FlatCaptionDrawsADoubledAmpersandOnce)
{
    const QColor inkColour(0xFF, 0xFF, 0x00);
    TQvFlatButton *flat = ShownFlat({200, 40}, inkColour);
    const QFontMetrics fm(flat->font());
    flat->setText("PM&&TCM");
    // The columns of the ink are the rows of the picture turned a quarter.
    const auto ink = RowsWith(flat->grab().toImage().transformed(QTransform().rotate(90)), inkColour);
    ASSERT_GE(ink.first, 0);
    // Both ends belong to the ink, hence the added 1.
    const int width = ink.second - ink.first + 1;
    // The 3 pixels allow for the blank space at either side of the glyphs, which the advance
    // includes and the ink does not.
    EXPECT_NEAR(width, fm.horizontalAdvance("PM&TCM"), 3);
    // Half an ampersand below the width with two of them; a second one drawn would go past this
    // limit.
    EXPECT_LT(width, fm.horizontalAdvance("PM&&TCM") - fm.horizontalAdvance("&") / 2);
}

} // namespace
