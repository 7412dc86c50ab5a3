// The OTN page over a scripted document: which buttons show where, the
// OTU4 label and the previous-setting box, what a touch switches to.
#include "Otu4MappingDlg.h"
#include "SelectorViewFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

using selector_test::SelectorViewTest;

namespace
{

// Gives the OTN page a document with one unit's record and turns what the page shows into short
// strings that a table can compare. Page() replaces the records and refreshes the buttons, so a
// test can call it again for each offer. ChooseApplicationList() is tested without starting
// anything; the label touch goes through the real switch. A dialog's answer is armed before the
// call that may open it.
class OtnPageTest : public SelectorViewTest
{
  protected:
    CQvOtnPage *Page(const std::vector<std::string> &offer, int unit = 1)
    {
        Settle();
        // Only the given unit may have a record, otherwise the offer of an earlier call could
        // still show buttons. The default unit 1 is the own unit when the ini names none.
        doc->ModuleRecords.clear();
        doc->ModuleRecords[unit] = {"OTU4_Fr", offer};
        CQvOtnPage *page = view->OtnPage();
        page->RefreshButtons();
        return page;
    }
    // The shown buttons and their places (index into ButtonPlaces).
    static std::string Placement(CQvOtnPage *page)
    {
        std::string text;
        for (int id = 1040; id <= 1044; ++id) {
            CQvImageButton *b = page->Button(id);
            if (b->isHidden())
                continue;
            // Places count from 1 in the text. A button that lies in none of them gives "@-1",
            // which matches no expected string.
            int place = -1;
            for (int k = 0; k < 5; ++k)
                if (page->ButtonPlaces()[static_cast<std::size_t>(k)] == b->geometry())
                    place = k + 1;
            text += std::to_string(id) + "@" + std::to_string(place) + " ";
        }
        return text;
    }
    static std::string Label(CQvOtnPage *page)
    {
        return page->Button(1042)->property("labelKey").toString().toStdString();
    }
    // Answers the next modal dialog with `key`; whether one came.
    bool AnswerDialog(Qt::Key key)
    {
        // The return value says only that the answer is armed. Whether a dialog came is in
        // seenDialog, to be read after events have run; each call has a flag of its own, so an
        // older timer cannot change the new one.
        auto seen = std::make_shared<bool>(false);
        QTimer::singleShot(0, [seen, key] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                *seen = true;
                QTest::keyClick(modal, key);
            }
        });
        seenDialog = seen;
        return true;
    }
    std::shared_ptr<bool> seenDialog;
};

std::string OwnList(const std::string &app, int unit = 1)
{
    std::string list;
    // Builds the sixteen words with the application at the unit's position: OTU3_Fr for unit 2
    // gives "NONE OTU3_Fr NONE" and thirteen more NONE.
    for (int i = 1; i <= 16; ++i)
        list += (i > 1 ? " " : "") + (i == unit ? app : std::string("NONE"));
    return list;
}

void Release(QWidget *page, const QPoint &at)
{
    // A release alone is enough for the page to act on a label, so no press is sent. The point is
    // in page coordinates, as is the label rectangle.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(page, &release);
}

} // namespace

TEST_F(OtnPageTest, ButtonsPackIntoThePlaces)
{
    Ini({"[Settings]", "ReconnectRetry=1"});
    Make();
    CQvOtnPage *page = view->OtnPage();
    // The places of the template: OTU3 and OTU3 No Frame on the left, OTU4
    // and OTU4 No Frame on the right, the box under the left column.
    EXPECT_EQ(page->ButtonPlaces()[0], QRect(100, 87, 86, 86));
    EXPECT_EQ(page->ButtonPlaces()[1], QRect(100, 197, 86, 85));
    EXPECT_EQ(page->ButtonPlaces()[2], QRect(392, 87, 86, 86));
    EXPECT_EQ(page->ButtonPlaces()[3], QRect(392, 197, 86, 85));
    EXPECT_EQ(page->ButtonPlaces()[4], QRect(105, 323, 26, 22));
    // The application buttons fill the places in id order without gaps, while box 1044 stays in
    // place 5 and shows only together with 1042. A mapping id alone is enough for 1042. Ids are
    // case-sensitive: "otu3_fr" brings up no 1040.
    const struct {
        std::vector<std::string> offer;
        const char *shown;
    } cases[] = {
        {{"OTU3_Fr", "OTU3_No", "OTU4_Fr", "OTU4_No"}, "1040@1 1041@2 1042@3 1043@4 1044@5 "},
        {{"OTU4_No", "OTU3_Fr"}, "1040@1 1043@2 "},
        {{"OTU41_GBE"}, "1042@1 1044@5 "},
        {{"OTU48_10G", "OTU3_No", "otu3_fr"}, "1041@1 1042@2 1044@5 "},
        {{"100GbE_Fr"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(Placement(Page(c.offer)), c.shown);
    }
    // Without a record of the own unit nothing shows.
    Page({"OTU3_Fr"}, 2);
    // The record belongs to unit 2 while the own unit is 1, so the offer must not count.
    EXPECT_EQ(Placement(page), "");
    EXPECT_EQ(page->GetSavedMappingIndex(), -1);
}

TEST_F(OtnPageTest, SavedMappingAndTheBox)
{
    // An empty or unknown saved text falls back to the PRBS label and OTU4_Fr. A known mapping is
    // taken as saved even if the unit does not offer it, as with OTU41_Pr and OTU4_100G.
    const struct {
        const char *saved;
        int prev;
        const char *label;
        const char *app;
    } cases[] = {
        {"OTU48_10G", 1, "OTU4ODU48_10GbELabel", "OTU48_10G"},
        {"", 1, "OTU4ODU4_PRBSLabel", "OTU4_Fr"},
        {"Garbage", 1, "OTU4ODU4_PRBSLabel", "OTU4_Fr"},
        {"OTU41_Pr", 1, "OTU4ODU41_PRBSLabel", "OTU41_Pr"},
        {"OTU4_100G", 1, "OTU4ODU4_100GbELabel", "OTU4_100G"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saved);
        Ini({"[Settings]", "ReconnectRetry=1", "UnitID=16",
             std::string("PrevMapping=") + std::to_string(c.prev), std::string("Otu4Mapping16=") + c.saved});
        // The frame goes before the document it shows, and Make() then builds both anew from the
        // ini just written.
        frame.reset();
        doc.reset();
        Make();
        CQvOtnPage *page = Page({"OTU4_Fr", "OTU48_10G"}, 16);
        EXPECT_TRUE(page->PreviousSetting);
        EXPECT_EQ(Label(page), c.label);
        EXPECT_EQ(page->Button(1044)->property("faceKey").toString().toStdString(), "CHECKBOXON");
        // With the box on a touch takes the saved mapping without asking.
        AnswerDialog(Qt::Key_Escape);
        EXPECT_EQ(page->ChooseApplicationList(1042), OwnList(c.app, 16));
        // Lets the armed timer run while no dialog is open. Otherwise the flag would prove
        // nothing, and the timer could fire in a later case.
        QCoreApplication::processEvents();
        EXPECT_FALSE(*seenDialog);
    }
    // The box turned off: the label is the plain one and PrevMapping 0.
    CQvOtnPage *page = view->OtnPage();
    // The page is the one left by the last case, with OTU4_100G saved. Turning the box off changes
    // the label but keeps the mapping, so turning it on again brings the 100GbE label back.
    page->Button(1044)->click();
    EXPECT_FALSE(page->PreviousSetting);
    EXPECT_EQ(settings->PrevMapping, 0);
    EXPECT_EQ(Label(page), "OTU4LABEL");
    EXPECT_EQ(page->Button(1044)->property("faceKey").toString().toStdString(), "CHECKBOXOFF");
    page->Button(1044)->click();
    EXPECT_EQ(settings->PrevMapping, 1);
    EXPECT_EQ(Label(page), "OTU4ODU4_100GbELabel");
}

TEST_F(OtnPageTest, TouchesAndTheDialog)
{
    Program("Launcher");
    Ini({"[Settings]", "ReconnectRetry=1", "UnitID=2"});
    Make();
    CQvOtnPage *page = Page({"OTU3_Fr", "OTU3_No", "OTU4_No", "OTU41_GBE"}, 2);
    // These three buttons stand for one application each, so they give their list at once, without
    // a dialog.
    EXPECT_EQ(page->ChooseApplicationList(1040), OwnList("OTU3_Fr", 2));
    EXPECT_EQ(page->ChooseApplicationList(1041), OwnList("OTU3_No", 2));
    EXPECT_EQ(page->ChooseApplicationList(1043), OwnList("OTU4_No", 2));
    // Box off: the dialog asks. Escape or Return without a client: nothing.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        AnswerDialog(key);
        // An empty list means that nothing is to be started, unlike a list of sixteen NONE.
        EXPECT_EQ(page->ChooseApplicationList(1042), "");
        EXPECT_TRUE(*seenDialog);
    }
    // A client touched in the dialog.
    QTimer::singleShot(0, [] {
        // The click has to come from a timer, because ChooseApplicationList() blocks until the
        // dialog is closed.
        auto *dialog = dynamic_cast<CQvOtu4MappingDlg *>(QApplication::activeModalWidget());
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == "GbE")
                b->click();
    });
    EXPECT_EQ(page->ChooseApplicationList(1042), OwnList("OTU41_GBE", 2));

    // A touch on a label clicks its button, through the real switch.
    view->SelectPage(1);
    Pump();
    const QRect label = page->Button(1040)->GetLabelRect();
    ASSERT_TRUE(label.isValid());
    page->Button(1040)->setEnabled(false);
    Release(page, label.center());
    // Gives a wrongly started switch time to write the log before its absence is checked.
    Pump();
    EXPECT_FALSE(std::filesystem::exists(log)) << "a disabled button's label does nothing";
    page->Button(1040)->setEnabled(true);
    Release(page, label.center());
    // The switch finishes through the event loop, so the test pumps until the application is
    // stored for the own unit, 2.
    ASSERT_TRUE(PumpUntil([this] { return settings->GetApplication(2) == "OTU3_Fr"; }));
    // The mapping stays empty although OTU41_GBE was chosen through the dialog above.
    EXPECT_EQ(settings->GetOtu4Mapping(2), "");
}

TEST_F(OtnPageTest, Screenshot)
{
    // The saved mapping and this offer bring up all four application buttons and the box, so the
    // picture covers every place.
    Ini({"[Settings]", "ReconnectRetry=1", "PrevMapping=1", "Otu4Mapping1=OTU48_Pr"});
    Make();
    CQvOtnPage *page = Page({"OTU3_Fr", "OTU3_No", "OTU48_Pr", "OTU4_No"});
    view->SelectPage(1);
    Pump();
    const QImage shot = page->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(714, 393));
    EXPECT_GT(ui_test::CountColours(shot), 10);
    ui_test::SaveScreenshot(shot, orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR"),
                            "selector_otn_page.png");
}

TEST_F(OtnPageTest, EthernetPagePacksAndSwitchesTheOwnUnit)
{
    Ini({"[Settings]", "ReconnectRetry=1", "UnitID=16"});
    Make();
    Settle();
    doc->ModuleRecords[16] = {"100GbE_Fr", {"100GbE_Fr", "OTU4_Fr"}};
    CQvEthernetPage *page = view->EthernetPage();
    // Read before the refresh, because packing moves the buttons: 1032 must end up where 1030 was
    // at first.
    const QRect first = page->Button(1030)->geometry();
    page->RefreshButtons();
    for (int id : {1030, 1031, 1033})
        EXPECT_TRUE(page->Button(id)->isHidden()) << id;
    EXPECT_FALSE(page->Button(1032)->isHidden());
    EXPECT_EQ(page->Button(1032)->geometry(), first) << "in place 0";
    // The 75 spaces are replaced by fifteen times "NONE ", also 75 characters, so 100GbE_Fr
    // becomes the sixteenth word, for own unit 16.
    EXPECT_EQ(page->ApplicationList(1032), std::string(15 * 5, ' ').replace(0, 75, [] {
        std::string s;
        for (int i = 0; i < 15; ++i)
            s += "NONE ";
        return s;
    }()) + "100GbE_Fr");
}
