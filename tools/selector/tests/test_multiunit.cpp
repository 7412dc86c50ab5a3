// The multi-unit page and the Application Selection dialog over a scripted
// document: the start list, the current row, the grid's key and touch
// rules, the enabling, and what the dialog offers and stores.
#include "AppSelectDlg.h"
#include "Otu4MappingDlg.h"
#include "SelectorViewFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using selector_test::SelectorViewTest;

namespace
{

// Drives the multi-unit page directly and reads the outcome back from the grid, the buttons and
// the document. Each test calls Units() first, because it scripts the document and sets the page
// pointer that the other helpers dereference. Rows are counted from 1 in the helpers, as in
// CurrentRow(), while the grid's own items are counted from 0. A test that opens a dialog arms its
// answer with OnDialog() beforehand, since the opening call does not return until the dialog is
// closed.
class MultiUnitTest : public SelectorViewTest
{
  protected:
    // Own unit 3 (OTN), unit 1 (Ethernet), unit 5 (OTN, not to run).
    void Units()
    {
        Ini({"[Settings]", "ReconnectRetry=1", "UnitID=3"});
        Make();
        Settle();
        doc->ModuleRecords[1] = {"40GbE_Fr", {"40GbE_Fr", "100GbE_Fr"}};
        doc->ModuleRecords[3] = {"OTU4_Fr", {"OTU3_Fr", "OTU41_GBE", "OTU48_10G"}};
        doc->ModuleRecords[5] = {"OTU4_Fr", {"OTU4_Fr", "OTU4_No"}};
        // ModuleRecords is keyed by unit number, but UnitApp is indexed by unit number minus one:
        // unit 5 has record 5 and application 4.
        doc->UnitApp[0] = "100GbE_Fr";
        doc->UnitApp[2] = "OTU48_10G";
        doc->UnitApp[4] = kDontActivate;
        // The rows are derived from the records and applications set above, so they must be built
        // after those and before FillGrid() shows them. The own unit comes first: the row order is
        // 3, 1, 5.
        ASSERT_TRUE(doc->BuildUnitRows());
        page = view->MultiUnitPage();
        page->FillGrid();
    }
    // Runs `during` on the next modal dialog; whether one came.
    std::shared_ptr<bool> OnDialog(std::function<void(QWidget *)> during)
    {
        auto seen = std::make_shared<bool>(false);
        // The timer fires inside the event loop of the dialog, so it must be armed before the call
        // that opens one. If none opens, it fires at the next event processing and leaves the flag
        // false. The flag is shared, so a late timer still has valid memory to write to.
        QTimer::singleShot(0, [seen, during] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                *seen = true;
                during(modal);
            }
        });
        return seen;
    }
    std::vector<int> SelectedRows() const
    {
        std::vector<int> rows;
        for (const QModelIndex &index : page->Grid()->selectionModel()->selectedRows())
            rows.push_back(index.row() + 1);
        return rows;
    }
    QPoint CellCentre(int row) const
    {
        // The rectangle is in viewport coordinates, so mouse events at this point go to the grid's
        // viewport and not to the grid itself.
        return page->Grid()->visualItemRect(page->Grid()->item(row - 1, 1)).center();
    }
    CQvMultiUnitPage *page = nullptr;
};

} // namespace

TEST_F(MultiUnitTest, GridLayout)
{
    Units();
    QTableWidget *grid = page->Grid();
    EXPECT_EQ(grid->rowCount(), 16);
    EXPECT_EQ(grid->columnCount(), 3);
    const int dpi = page->logicalDpiX();
    // Widths are given in 1/1440 inch, and adding 720 rounds to the nearest pixel. At 96 dpi, 700
    // gives 67920 / 1440 = 47, where plain division would give 46.
    EXPECT_EQ(grid->columnWidth(0), (700 * dpi + 720) / 1440);
    EXPECT_EQ(grid->columnWidth(2), (3600 * dpi + 720) / 1440);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text().toStdString(), "Unit ID");
    EXPECT_NE(grid->horizontalHeader()->styleSheet().indexOf("#80FF80"), -1);
    EXPECT_EQ(grid->item(0, 0)->textAlignment(), static_cast<int>(Qt::AlignCenter));
    EXPECT_EQ(grid->item(0, 2)->textAlignment(), static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));
    // The document holds the id OTU48_10G for this unit; the grid shows its display name instead.
    EXPECT_EQ(grid->item(0, 2)->text().toStdString(), "ODTU4.8-ODU2e-10GbE");
    EXPECT_EQ(grid->item(2, 2)->text().toStdString(), "Don't Activate");
    EXPECT_EQ(page->CurrentRow(), 1);
    EXPECT_EQ(SelectedRows(), std::vector<int>{1});
}

// The start list has sixteen words in unit order, not row order: row 1 is unit 3 and fills the
// third word, row 2 is unit 1 and fills the first. A row set to "Don't Activate" gives NONE, just
// like a unit without a row.
TEST_F(MultiUnitTest, StartList)
{
    Units();
    // Rows: unit 3 (own), unit 1, unit 5 "Don't Activate".
    EXPECT_EQ(page->StartList(),
              "100GbE_Fr NONE OTU48_10G NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE");
    // Only the first row filled.
    doc->ModuleRecords.erase(1);
    doc->ModuleRecords.erase(5);
    // UnitApp still names an application for unit 1, but without a record the unit gets no row, so
    // its word becomes NONE.
    ASSERT_TRUE(doc->BuildUnitRows());
    EXPECT_EQ(page->StartList(),
              "NONE NONE OTU48_10G NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE");
    page->UpdateStartButton();
    EXPECT_TRUE(page->Button(CQvMultiUnitPage::kStart)->isEnabled());
    // Only the row's text changes here, while UnitApp keeps OTU48_10G. The button and the list
    // must therefore both follow the row.
    doc->UnitRows[0].Application = kDontActivate;
    page->UpdateStartButton();
    EXPECT_FALSE(page->Button(CQvMultiUnitPage::kStart)->isEnabled());
    std::string allNone = "NONE";
    for (int i = 1; i < 16; ++i)
        allNone += " NONE";
    EXPECT_EQ(page->StartList(), allNone);
}

TEST_F(MultiUnitTest, RowsMoveOneAtATime)
{
    Units();
    view->SelectPage(3);
    Settle();
    // With the unit controls on, the Select button checked below depends on whether the current
    // row is filled: enabled on row 3, disabled on row 4.
    view->EnableUnitControls(true);
    page->OnUp();
    EXPECT_EQ(page->CurrentRow(), 1) << "Up on row 1";
    page->OnDown();
    page->OnDown();
    EXPECT_EQ(page->CurrentRow(), 3);
    EXPECT_TRUE(page->Button(CQvMultiUnitPage::kSelect)->isEnabled());
    page->OnDown();
    EXPECT_EQ(page->CurrentRow(), 4);
    EXPECT_FALSE(page->Button(CQvMultiUnitPage::kSelect)->isEnabled()) << "an empty row";
    // Twelve steps lead from row 4 to row 16; the other eight press against the end and must not
    // wrap or leave the grid.
    for (int i = 0; i < 20; ++i)
        page->OnDown();
    EXPECT_EQ(page->CurrentRow(), 16) << "Down on row 16";
    EXPECT_EQ(SelectedRows(), std::vector<int>{16});

    // Shift with a touch or an arrow still selects one row.
    QWidget *viewport = page->Grid()->viewport();
    // The current row is 16, so an ordinary Shift range would cover rows 2 to 16. Only the touched
    // row may be selected.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, CellCentre(2));
    Pump();
    EXPECT_EQ(SelectedRows(), std::vector<int>{2});
    EXPECT_TRUE(page->Button(CQvMultiUnitPage::kSelect)->isEnabled());
    page->Grid()->setFocus();
    // Two steps from row 2 end on row 4, and rows 2 and 3 must not stay selected behind it.
    QTest::keyClick(page->Grid(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(page->Grid(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(), std::vector<int>{4});

    // A double-click on an empty row opens nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, CellCentre(6));
    EXPECT_FALSE(page->Button(CQvMultiUnitPage::kSelect)->isEnabled());
    // Escape closes a dialog that opens against expectation, so the test fails on the flag instead
    // of hanging in a modal loop.
    auto opened = OnDialog([](QWidget *d) { QTest::keyClick(d, Qt::Key_Escape); });
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, CellCentre(6));
    // The timer has to run before the flag is read, otherwise the flag would be false in either
    // case.
    Pump();
    EXPECT_FALSE(*opened);

    // Enter on the grid moves the focus on, like Tab.
    frame->activateWindow();
    // hasFocus() is true only in the active window, so without the activation above the last check
    // would pass whatever Return did.
    page->Grid()->setFocus();
    QTest::keyClick(page->Grid(), Qt::Key_Return);
    EXPECT_EQ(page->CurrentRow(), 6);
    EXPECT_FALSE(page->Grid()->hasFocus());
}

TEST_F(MultiUnitTest, SelectThroughTheDialogAndTheUnitIdPicture)
{
    Units();
    // Row 2 (unit 1): 100GbE checked at first; 40GbE touched.
    page->OnDown();
    auto opened = OnDialog([](QWidget *d) {
        auto *dialog = dynamic_cast<CQvAppSelectDlg *>(d);
        // The button matching the row's present application, 100GbE_Fr from UnitApp, is checked
        // when the dialog opens.
        EXPECT_EQ(dialog->CheckedId(), 1062);
        dialog->Button(1060)->click();
    });
    page->OnSelect();
    EXPECT_TRUE(*opened);
    // One touch stores two forms: the display name in the row and the id in UnitApp. The grid cell
    // is updated too, without a call to FillGrid() here.
    EXPECT_EQ(doc->UnitRows[1].Application, "40GbE");
    EXPECT_EQ(doc->UnitApp[0], "40GbE_Fr");
    EXPECT_EQ(page->Grid()->item(1, 2)->text().toStdString(), "40GbE");

    for (int id : {12, 1, 16}) {
        settings->UnitID = id;
        page->UpdateUnitIdButton();
        EXPECT_EQ(page->Button(CQvMultiUnitPage::kUnitId)->property("faceKey").toString().toStdString(),
                  "UNITBUTTON" + std::to_string(id));
    }
    view->SelectPage(3);
    Pump();
    const QImage shot = page->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(714, 393));
    // A page that failed to paint would have only a few colours, so the count tells a drawn page
    // from a blank one.
    EXPECT_GT(ui_test::CountColours(shot), 10);
    ui_test::SaveScreenshot(shot, orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR"),
                            "selector_multiunit_page.png");
}

TEST_F(MultiUnitTest, SelectionDialogOffersAndStores)
{
    Units();
    // Each case sets up row 3 afresh and compares what the dialog shows and checks; those with a
    // touch also compare what is stored. Leaving the mapping dialog by Escape or Return still
    // stores ODU4-PRBS with OTU4_Fr, while touching GbE stores ODTU4.1-ODU0-GbE with OTU41_GBE.
    const struct {
        const char *name;
        int unit; // the row's unit
        std::vector<std::string> offer;
        const char *application; // the row's text
        const char *shown;       // visible buttons 1060-1068
        int checked;             // the checked button, 0 none
        int touch;               // 0: none
        Qt::Key mapping;         // the mapping dialog's answer (Key_unknown: GbE touched)
        const char *storedName, *storedId;
    } cases[] = {
        {"framed OTU4 for a mapping alone", 5, {"OTU41_GBE"}, "", "1066 1068", 0, 0, Qt::Key_Escape, "", ""},
        {"a mapping's row checks framed OTU4",
         5,
         {"OTU48_10G", "OTU3_Fr"},
         "ODTU4.8-ODU2e-10GbE",
         "1064 1066 1068",
         1066,
         0,
         Qt::Key_Escape,
         "",
         ""},
        {"mapping dialog cancelled",
         5,
         {"OTU4_Fr", "OTU41_GBE"},
         "",
         "1066 1068",
         0,
         1066,
         Qt::Key_Escape,
         "ODU4-PRBS",
         "OTU4_Fr"},
        {"mapping dialog left with Return",
         5,
         {"OTU4_Fr", "OTU41_GBE"},
         "",
         "1066 1068",
         0,
         1066,
         Qt::Key_Return,
         "ODU4-PRBS",
         "OTU4_Fr"},
        {"a client chosen",
         5,
         {"OTU4_Fr", "OTU41_GBE"},
         "",
         "1066 1068",
         0,
         1066,
         Qt::Key_unknown,
         "ODTU4.1-ODU0-GbE",
         "OTU41_GBE"},
        {"own row: no Not Used, Don't Activate checks nothing",
         3,
         {"OTU3_Fr", "OTU3_No"},
         "Don't Activate",
         "1064 1065",
         0,
         0,
         Qt::Key_Escape,
         "",
         ""},
        {"another unit's Don't Activate",
         5,
         {"OTU3_Fr"},
         "Don't Activate",
         "1064 1068",
         1068,
         0,
         Qt::Key_Escape,
         "",
         ""},
        {"Not Used touched",
         5,
         {"OTU3_Fr"},
         "OTU3",
         "1064 1068",
         1064,
         1068,
         Qt::Key_Escape,
         "Don't Activate",
         "Don't Activate"},
        {"no record", 7, {}, "", "1068", 0, 0, Qt::Key_Escape, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        doc->ModuleRecords.erase(7);
        // Unit 7 stands for the case without a record. Assigning through the index would create
        // one, so it is left out.
        if (c.unit != 7)
            doc->ModuleRecords[c.unit] = {"x", c.offer};
        doc->UnitRows[2] = {3, c.unit, "Unit", c.application};
        // Cleared so that an id stored by an earlier case cannot satisfy this one: two cases in a
        // row expect OTU4_Fr for unit 5.
        doc->UnitApp[static_cast<std::size_t>(c.unit - 1)] = "";
        CQvAppSelectDlg dialog(3, *doc, nullptr);
        std::string shown;
        // The dialog is not shown here, so isVisible() would be false for every button. isHidden()
        // reports only what was hidden explicitly.
        for (int id = 1060; id <= 1068; ++id)
            if (!dialog.Button(id)->isHidden())
                shown += (shown.empty() ? "" : " ") + std::to_string(id);
        EXPECT_EQ(shown, c.shown);
        int checked = 0;
        for (int id = 1060; id <= 1068; ++id)
            if (dialog.Button(id)->GetCheck() != 0)
                checked = id;
        EXPECT_EQ(checked, c.checked);
        // The packing check needs an application button, so a dialog with Not Used alone is left
        // out. std::stoi stops at the first space: "1064 1066 1068" gives 1064, the button
        // expected in place 0.
        if (!shown.empty() && shown != "1068") {
            EXPECT_EQ(dialog.Button(std::stoi(shown))->geometry(), dialog.Places()[0])
                << "packed from place 0";
        }
        if (c.touch == 0)
            continue;
        std::shared_ptr<bool> asked;
        // Only the OTU4 touch brings up a second dialog. For other touches the pointer stays null
        // and no timer is left pending for a later case.
        if (c.touch == CQvAppSelectDlg::kOtu4)
            asked = OnDialog([key = c.mapping](QWidget *d) {
                if (key != Qt::Key_unknown) {
                    QTest::keyClick(d, key);
                    return;
                }
                for (QPushButton *b : d->findChildren<QPushButton *>())
                    if (b->text() == "GbE")
                        b->click();
            });
        dialog.OnAppButton(c.touch);
        if (asked) {
            EXPECT_TRUE(*asked);
        }
        // The selection dialog is accepted even when the mapping dialog was cancelled, because the
        // PRBS default is stored then.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(doc->UnitRows[2].Application, c.storedName);
        EXPECT_EQ(doc->UnitApp[static_cast<std::size_t>(c.unit - 1)], c.storedId);
    }
    CQvAppSelectDlg dialog(1, *doc, nullptr);
    dialog.show();
    const QImage shot = dialog.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(740, 375));
    EXPECT_GT(ui_test::CountColours(shot), 10);
    ui_test::SaveScreenshot(shot, orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR"),
                            "selector_application_dialog.png");
}
