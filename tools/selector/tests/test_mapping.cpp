// The mapping diagram on a plain window and the OTU4 mapping dialog over a
// document whose own unit offers the mappings of each case.
#include "MapDiagram.h"
#include "Otu4MappingDlg.h"
#include "SelectorViewFixture.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using selector_test::SelectorViewTest;

namespace
{

// A window that draws its diagram's lines over white.
class DiagramWindow : public QWidget
{
  public:
    DiagramWindow()
    {
        resize(1000, 600);
        // The root node already exists here, because its default initialiser runs before this
        // body. The parent and the id count are class-wide and are set before Build calls Create,
        // so each window starts with its own numbering.
        CQvMapNode::DiagramParent = this;
        CQvMapNode::RestartIds();
    }
    // The tree is deleted here, before the QWidget base class deletes the child widgets that
    // remain.
    ~DiagramWindow() override { delete root; }
    // Call it once the tree is complete. The default root covers x 50 to 150 and y 50 to 95, and
    // the expected positions in the tests are counted from there.
    void Build(const QRect &rect = QRect(50, 50, 100, 45))
    {
        root->Create(rect);
        root->Layout();
    }
    // Paints the lines alone, without buttons, so a test can also look at pixels that a button
    // would cover.
    QImage Shot()
    {
        QImage image(size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(labelFont());
        root->DrawLines(painter);
        return image;
    }
    static QFont labelFont()
    {
        QFont font("Arial");
        // A size in pixels keeps the label's extent independent of the screen's resolution, which
        // the pixel scans below rely on.
        font.setPixelSize(13);
        return font;
    }
    CQvMapGroupNode *root = new CQvMapGroupNode("Root");
};

QRect Geometry(const CQvMapNode *node)
{
    return node->GetButton()->geometry();
}

// The nodes of a tree in order, each before its children.
void Walk(CQvMapNode *node, std::vector<CQvMapNode *> &out)
{
    out.push_back(node);
    // The cast tells groups from leaves; a leaf has no children to follow.
    if (auto *group = dynamic_cast<CQvMapGroupNode *>(node))
        for (CQvMapNode *child : group->Children)
            Walk(child, out);
}

// Turns the tree into text, one line per node, so that a whole layout is compared at once and a
// failure shows all of it. A node without a name is written as "-", and the label, "boxed" and
// "noline" follow only where they apply.
std::string Describe(CQvMapGroupNode &root)
{
    std::vector<CQvMapNode *> nodes;
    Walk(&root, nodes);
    std::string text;
    for (CQvMapNode *node : nodes) {
        const QRect r = Geometry(node);
        // Right and bottom are left plus width and top plus height, since QRect::right() is one
        // less. The root of 100 by 45 at 50,50 thus reads 50,50,150,95.
        text += (node->Name.empty() ? std::string("-") : node->Name) + " " + std::to_string(r.left()) + "," +
                std::to_string(r.top()) + "," + std::to_string(r.left() + r.width()) + "," +
                std::to_string(r.top() + r.height());
        if (!node->Label.empty())
            text += " " + node->Label;
        if (auto *group = dynamic_cast<CQvMapGroupNode *>(node); group != nullptr && group->Boxed)
            text += " boxed";
        if (node->DrawLine == 0)
            text += " noline";
        text += "\n";
    }
    return text;
}

// The limits leave some room, so a slightly blended pixel still counts as red.
bool IsRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}
bool IsBlack(QRgb p)
{
    return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60;
}

} // namespace

TEST(MapDiagram, LayoutCases)
{
    ui_test::EnsureQtApplication();
    {
        SCOPED_TRACE("a chain lies on one line");
        DiagramWindow w;
        auto *a = new CQvMapGroupNode("A");
        auto *b = new CQvMapGroupNode("B");
        w.root->AddChild(a);
        a->AddChild(b);
        b->AddChild(new CQvMapLeafNode("L", 1));
        w.Build();
        // Each column starts 50 after the previous one ends and is 110 wide: 150 + 50 = 200, then
        // 310 + 50 = 360 and 470 + 50 = 520.
        EXPECT_EQ(Describe(*w.root),
                  "Root 50,50,150,95\nA 200,50,310,95\nB 360,50,470,95\nL 520,50,630,95\n");
    }
    {
        SCOPED_TRACE("two leaves, a childless group");
        DiagramWindow w;
        auto *g = new CQvMapGroupNode("G");
        auto *empty = new CQvMapGroupNode("E");
        w.root->AddChild(g);
        w.root->AddChild(empty);
        g->AddChild(new CQvMapLeafNode("L1", 1));
        g->AddChild(new CQvMapLeafNode("L2", 2));
        w.Build();
        EXPECT_EQ(Geometry(g->Children[0]).top(), 50);
        // Rows are 45 high with a gap of 20, so the second starts at 50 + 65 = 115. The group's
        // height of 110 is 45 + 20 + 45.
        EXPECT_EQ(Geometry(g->Children[1]).top(), 115);
        EXPECT_EQ(g->GetHeight(), 110);
        EXPECT_EQ(g->CountRows(), 2);
        // The next sibling starts below the whole subtree of G: 50 + 110 + 20 = 180.
        EXPECT_EQ(Geometry(empty).top(), 180);
        // A group without children leads nowhere, so its button is disabled, but it still takes up
        // one row.
        EXPECT_FALSE(empty->GetButton()->isEnabled());
        EXPECT_TRUE(g->GetButton()->isEnabled());
        EXPECT_EQ(empty->GetHeight(), 45);
        EXPECT_EQ(empty->CountRows(), 1);
    }
    {
        SCOPED_TRACE("stretched over 2 + 1 rows; lines leave at each child's height");
        DiagramWindow w;
        auto *s = new CQvMapGroupNode("S");
        s->Stretch = 1;
        w.root->AddChild(s);
        auto *two = new CQvMapGroupNode("T");
        two->AddChild(new CQvMapLeafNode("a", 1));
        two->AddChild(new CQvMapLeafNode("b", 2));
        s->AddChild(two);
        s->AddChild(new CQvMapLeafNode("c", 3));
        w.Build();
        // Three rows give 3 * 45 + 2 * 20 = 175. The button spans them all, though S has only two
        // children.
        EXPECT_EQ(Geometry(s), QRect(200, 50, 110, 175));
        EXPECT_EQ(Geometry(s->Children[1]).top(), 180);
        const QImage shot = w.Shot();
        // The line to "c" (centre 202) runs from the stretched button's
        // right edge at 310 to 360.
        EXPECT_TRUE(IsBlack(shot.pixel(335, 202)));
        EXPECT_TRUE(IsBlack(shot.pixel(335, 72)));
        // The middle row, centred at 137, belongs to "b", a child of T and not of S, so no line
        // from S arrives there.
        EXPECT_FALSE(IsBlack(shot.pixel(335, 140)));
    }
    {
        SCOPED_TRACE("invisible nodes: one straight line through their centres");
        DiagramWindow w;
        auto *hidden = new CQvMapGroupNode();
        w.root->AddChild(hidden);
        hidden->AddChild(new CQvMapLeafNode("L", 1));
        w.Build();
        // A group made without a name gets a hidden button, but it keeps its place in the layout.
        EXPECT_TRUE(hidden->GetButton()->isHidden());
        const QImage shot = w.Shot();
        // The points lie before, inside and after the hidden button, which spans 200 to 310, all
        // at the row's centre 50 + 22 = 72.
        for (int x : {160, 255, 310, 355})
            EXPECT_TRUE(IsBlack(shot.pixel(x, 72))) << x;
        EXPECT_FALSE(IsBlack(shot.pixel(255, 80)));
    }
    {
        SCOPED_TRACE("a label of three characters; a child without line");
        DiagramWindow w;
        auto *labelled = new CQvMapLeafNode("L", 1);
        labelled->Label = "HHH";
        auto *noLine = new CQvMapLeafNode("N", 2, false);
        noLine->Label = "HHH";
        w.root->AddChild(labelled);
        w.root->AddChild(noLine);
        w.Build();
        EXPECT_TRUE(noLine->GetButton()->isVisible() || !w.isVisible());
        // The window is never shown, so isVisible would be false for any button in it; isHidden
        // tells whether this one was itself hidden.
        EXPECT_FALSE(noLine->GetButton()->isHidden());
        const QImage shot = w.Shot();
        // Midpoint (150 + 200) / 2 = 175, so the text starts at 166, its top
        // at 50 - 5 = 45.
        int leftmost = -1;
        // The scan stops at y 59, well above the connecting line around 72, so only the text can
        // be found.
        for (int x = 150; x < 200 && leftmost < 0; ++x)
            for (int y = 45; y < 60; ++y)
                if (qGray(shot.pixel(x, y)) < 128) {
                    leftmost = x;
                    break;
                }
        // The few pixels of tolerance allow for the blank margin a font leaves around a letter.
        EXPECT_GE(leftmost, 166);
        EXPECT_LE(leftmost, 169);
        int topmost = -1;
        // Starts at 30, above the expected top, so that text drawn too high would be caught as
        // well.
        for (int y = 30; y < 60 && topmost < 0; ++y)
            for (int x = 160; x < 190; ++x)
                if (qGray(shot.pixel(x, y)) < 128) {
                    topmost = y;
                    break;
                }
        EXPECT_GE(topmost, 45);
        EXPECT_LE(topmost, 49);
        // Nothing at all towards the second child (top 115).
        for (int y = 100; y < 160; ++y)
            for (int x = 150; x < 200; ++x)
                ASSERT_EQ(shot.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    }
}

TEST(MapDiagram, SelectionPaintsThePathRedAndReportsItsValue)
{
    ui_test::EnsureQtApplication();
    DiagramWindow w;
    auto *g = new CQvMapGroupNode("G");
    g->Stretch = 1;
    w.root->AddChild(g);
    auto *first = new CQvMapLeafNode("A", 4);
    auto *second = new CQvMapLeafNode("B", 7);
    g->AddChild(first);
    g->AddChild(second);
    w.Build();
    EXPECT_EQ(w.root->GetSelectedValue(), -1);
    const int idB = MapButtonId(second->GetButton());
    // Leaves count from 3000 and groups from 3500. A is 3000 and B 3001; the root is 3500 and G
    // 3501.
    EXPECT_EQ(idB, 3001);
    EXPECT_EQ(MapButtonId(g->GetButton()), 3501);
    // No node has this id, so the call reports false.
    EXPECT_FALSE(w.root->SelectById(3999));
    EXPECT_TRUE(w.root->SelectById(idB));
    EXPECT_EQ(w.root->GetSelectedValue(), 7);
    // Choosing a leaf also selects the groups above it, while its sibling stays unselected.
    EXPECT_TRUE(g->IsSelected());
    EXPECT_FALSE(first->IsSelected());
    const QImage shot = w.Shot();
    // G spans 50 to 160, so its middle is at 105. The line climbs from the root's centre 72 to
    // 105, and halfway across the gap, at x 175, it passes y 88.
    EXPECT_TRUE(IsRed(shot.pixel(175, 88))) << "root to the middle of the stretched G";
    EXPECT_TRUE(IsRed(shot.pixel(335, 137))) << "G to B";
    EXPECT_TRUE(IsBlack(shot.pixel(335, 72))) << "G to A";
    // A red line is 5 pixels wide, a black one 4.
    int red = 0;
    int black = 0;
    // At x 340 both lines run level through the gap, so the pixels counted down this column are
    // their widths.
    for (int y = 50; y < 160; ++y) {
        red += IsRed(shot.pixel(340, y)) ? 1 : 0;
        black += IsBlack(shot.pixel(340, y)) ? 1 : 0;
    }
    EXPECT_EQ(red, 5);
    EXPECT_EQ(black, 4);
    // A leaf value of 0 or less is never reported.
    second->Value = 0;
    EXPECT_EQ(w.root->GetSelectedValue(), -1);
}

namespace
{

class MappingDialogTest : public SelectorViewTest
{
  protected:
    // Sets up a new document whose unit 1 offers the given names. The tests pass the same 1 to the
    // dialog, and call this before building it.
    void Unit(std::vector<std::string> offer)
    {
        // The settings come first because the document is constructed on them.
        settings = std::make_unique<CQvSelectorSettings>(dir.File("Selector.ini"));
        doc = std::make_unique<selector_test::ScriptedDoc>(*settings);
        doc->OnNewDocument();
        doc->ModuleRecords[1] = {"OTU4_Fr", std::move(offer)};
    }
    // Runs the dialog; `during` acts on it once it is shown.
    int Run(CQvOtu4MappingDlg &dialog, const std::function<void(CQvOtu4MappingDlg &)> &during)
    {
        // exec blocks until the dialog ends, so the action is queued beforehand and runs once
        // exec's event loop turns.
        QTimer::singleShot(0, &dialog, [&] { during(dialog); });
        return dialog.exec();
    }
    static QPushButton *Find(CQvOtu4MappingDlg &dialog, const char *name, int nth = 0)
    {
        // The id test skips buttons that are not part of the diagram. nth is counted down only
        // when text and id both match, so 0 means the first match; the result is null when there
        // are too few.
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            if (b->text() == name && MapButtonId(b) >= 0 && nth-- == 0)
                return b;
        return nullptr;
    }
};

// In the full tree each of these six names stands for one client: PRBS and 100GbE directly, PRBS
// and GbE under ODTU4.1, PRBS and 10GbE under ODTU4.8.
const std::vector<std::string> kAllSix = {"OTU4_Fr",   "OTU4_100G", "OTU41_Pr",
                                          "OTU41_GBE", "OTU48_Pr",  "OTU48_10G"};

} // namespace

TEST_F(MappingDialogTest, TreesForEachOffer)
{
    // The nameless nodes fill columns 360 to 680, so every client lands in the column at 840. In
    // the full tree ODTUG4 runs from its first child's top at 180 to the bottom of its last
    // child's button at 355, not to the last PRBS at 420. OTU3_Fr adds no node in either case that
    // offers it.
    const struct {
        std::vector<std::string> offer;
        const char *tree;
    } cases[] = {
        {kAllSix, "OTU4 50,50,150,95\n"
                  "ODU4-OPU4 200,50,310,95\n"
                  "- 360,50,470,95\n- 520,50,630,95\n- 680,50,790,95\n"
                  "100GbE 840,50,950,95\n"
                  "PRBS 840,115,950,160\n"
                  "ODTUG4 360,180,470,355\n"
                  "ODTU4.1 520,180,630,225 x80\n"
                  "ODU0-OPU0 680,180,790,225 boxed\n"
                  "GbE 840,180,950,225\n"
                  "PRBS 840,245,950,290 noline\n"
                  "ODTU4.8 520,310,630,355 x10\n"
                  "ODU2e-OPU2e 680,310,790,355 boxed\n"
                  "10GbE 840,310,950,355\n"
                  "PRBS 840,375,950,420 noline\n"},
        {{"OTU41_GBE", "OTU3_Fr"},
         "OTU4 50,50,150,95\n"
         "ODU4-OPU4 200,50,310,95\n"
         "ODTUG4 360,50,470,95\n"
         "ODTU4.1 520,50,630,95 x80\n"
         "ODU0-OPU0 680,50,790,95 boxed\n"
         "GbE 840,50,950,95\n"},
        {{"OTU41_Pr", "OTU41_GBE"},
         "OTU4 50,50,150,95\n"
         "ODU4-OPU4 200,50,310,95\n"
         "ODTUG4 360,50,470,95\n" // the last child's height alone
         "ODTU4.1 520,50,630,95 x80\n"
         "ODU0-OPU0 680,50,790,95 boxed\n"
         "GbE 840,50,950,95\n"
         "PRBS 840,115,950,160 noline\n"},
        {{"OTU4_Fr"},
         "OTU4 50,50,150,95\n"
         "ODU4-OPU4 200,50,310,95\n"
         "- 360,50,470,95\n- 520,50,630,95\n- 680,50,790,95\n"
         "PRBS 840,50,950,95\n"},
        {{"OTU3_Fr"}, "OTU4 50,50,150,95\nODU4-OPU4 200,50,310,95\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tree);
        Unit(c.offer);
        CQvOtu4MappingDlg dialog(*doc, 1);
        EXPECT_EQ(dialog.windowTitle(), "Mapping Select");
        EXPECT_EQ(dialog.size(), QSize(1066, 645));
        EXPECT_EQ(Describe(dialog.Root()), c.tree);
        // With no mapping on offer, ODU4-OPU4 has no children and must be disabled.
        if (c.offer.size() == 1 && c.offer[0] == "OTU3_Fr") {
            EXPECT_FALSE(dialog.Root().Children[0]->GetButton()->isEnabled());
        }
        dialog.show();
        const QImage shot = dialog.grab().toImage();
        EXPECT_EQ(shot.size(), QSize(1066, 645));
        // More than a handful of colours shows that the dialog really painted something.
        EXPECT_GT(ui_test::CountColours(shot), 5);
        // Only the full tree is saved as a picture.
        if (c.offer == kAllSix)
            ui_test::SaveScreenshot(shot, orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR"),
                                    "selector_mapping_dialog.png");
    }
}

TEST_F(MappingDialogTest, TouchesAndKeys)
{
    Unit(kAllSix);
    {
        SCOPED_TRACE("a group keeps it open, a client ends it with OK");
        CQvOtu4MappingDlg dialog(*doc, 1);
        bool openAfterGroup = false;
        const int result = Run(dialog, [&](CQvOtu4MappingDlg &d) {
            Find(d, "ODTU4.1")->click();
            // Checked inside the callback, since the next click ends the dialog and the state in
            // between would be lost.
            openAfterGroup = d.isVisible() && d.GetSelection() == -1;
            // Find compares the whole text, so 100GbE and 10GbE do not match.
            Find(d, "GbE")->click();
        });
        EXPECT_TRUE(openAfterGroup);
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(dialog.GetSelection(), 10);
    }
    {
        SCOPED_TRACE("Return before a touch");
        CQvOtu4MappingDlg dialog(*doc, 1);
        const int result = Run(dialog, [](CQvOtu4MappingDlg &d) { QTest::keyClick(&d, Qt::Key_Return); });
        EXPECT_EQ(result, QDialog::Accepted);
        // Accepted alone does not mean that a mapping was chosen; the selection of -1 has to be
        // checked too.
        EXPECT_EQ(dialog.GetSelection(), -1);
    }
    {
        SCOPED_TRACE("Escape");
        CQvOtu4MappingDlg dialog(*doc, 1);
        const int result = Run(dialog, [](CQvOtu4MappingDlg &d) { QTest::keyClick(&d, Qt::Key_Escape); });
        EXPECT_EQ(result, QDialog::Rejected);
    }
    // Every opening numbers its buttons afresh: the last PRBS stays a client.
    for (int i = 0; i < 100; ++i) {
        CQvOtu4MappingDlg dialog(*doc, 1);
        // Index 2 is the third PRBS, the one under ODU2e-OPU2e.
        QPushButton *prbs = Find(dialog, "PRBS", 2);
        ASSERT_NE(prbs, nullptr);
        // The tree has six leaves, so the last one is 3000 + 5. If the count ran on, 100 openings
        // would use 600 numbers and pass 3500, where the groups begin.
        ASSERT_EQ(MapButtonId(prbs), 3005) << "opening " << i;
        prbs->click();
        ASSERT_EQ(dialog.GetSelection(), 11) << "opening " << i;
        // The dialog was never run with exec here; the click alone sets the result.
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
}
