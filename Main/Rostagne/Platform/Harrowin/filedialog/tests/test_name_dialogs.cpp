// The file-name input, file-name selection and progress windows of the
// manager's Save and Open commands, offscreen: the name checks, the boxes
// that refuse non-ASCII text, the opener of the save folder (recorded), the
// selection's OK and the progress bar; a screenshot of each.
#include "AmIf.h"
#include "CQvButtons.h"
#include "CQvFlNameDialogs.h"
#include "QtTestSupport.h"

#include "port/msgbox.h"
#include "port/paths.h"
#include "port/system_action.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

// Fixture that puts recording services in place of the message boxes and the system actions, so a
// test can check what a click asked for. The services found at the start are kept and put back at
// the end, because they are shared by the whole process.
class NameDialogs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed.
        ui_test::EnsureQtApplication();
        boxes = std::make_shared<port::RecordingMessageBox>();
        previousBoxes = port::setMessageBoxService(boxes);
        runner = std::make_shared<port::RecordingActionRunner>();
        previousRunner = port::setActionRunner(runner);
        // "{folder}" is the placeholder that the opener test expects to find replaced by the
        // folder path, as one argument.
        ASSERT_TRUE(
            port::setActionCommand(port::SystemAction::OpenFolder, {"folder-opener", "--root", "{folder}"}));
        folder = fs::path(port::programDir()) / "names";
        // Emptied first, because the selection test counts the files listed and leftovers of an
        // interrupted run would change the count.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        port::setActionRunner(previousRunner);
        port::setMessageBoxService(previousBoxes);
        fs::remove_all(folder);
    }

    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::MessageBoxService> previousBoxes;
    std::shared_ptr<port::RecordingActionRunner> runner;
    std::shared_ptr<port::SystemActionRunner> previousRunner;
    fs::path folder;
};

TEST_F(NameDialogs, InputChecksTheNameOnOK)
{
    struct Case {
        std::string name;
        bool accepted;
        const char *box; // null: none
    };
    // 240 characters is the longest name accepted and 241 the first refused. The empty name is
    // refused without a box, and each of the nine forbidden characters has a row of its own.
    const Case cases[] = {
        {std::string(240, 'n'), true, nullptr},
        {std::string(241, 'n'), false, kQvFlNameTooLong},
        {std::string(300, 'n'), false, kQvFlNameTooLong},
        {"Run1", true, nullptr},
        {"", false, nullptr},
        {"a/b", false, kQvFlForbiddenCharacters},
        {"a\\b", false, kQvFlForbiddenCharacters},
        {"a:b", false, kQvFlForbiddenCharacters},
        {"a*b", false, kQvFlForbiddenCharacters},
        {"a?b", false, kQvFlForbiddenCharacters},
        {"a\"b", false, kQvFlForbiddenCharacters},
        {"a<b", false, kQvFlForbiddenCharacters},
        {"a>b", false, kQvFlForbiddenCharacters},
        {"a|b", false, kQvFlForbiddenCharacters},
    };
    for (const Case &c : cases) {
        // The label is cut to eight characters plus the length, so the long names stay readable:
        // "nnnnnnnn (240)".
        SCOPED_TRACE(c.name.substr(0, 8) + " (" + std::to_string(c.name.size()) + ")");
        // A fresh recorder for each case, so that the count below holds only this case's boxes.
        // The service returned by the setter is dropped on purpose: previousBoxes must keep the
        // one from before the fixture.
        boxes = std::make_shared<port::RecordingMessageBox>();
        port::setMessageBoxService(boxes);
        CQvFlFileNameInputDlg dialog;
        dialog.show();
        dialog.NameBox()->setText(QString::fromStdString(c.name));
        ui_test::Click(*dialog.OkButton());
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        // A refused name leaves the dialog open, so the operator can correct it.
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        const auto shown = boxes->boxes();
        // An assertion rather than an expectation, since shown[0] is read next.
        ASSERT_EQ(shown.size(), c.box != nullptr ? 1u : 0u);
        if (c.box != nullptr) {
            EXPECT_EQ(shown[0].text, c.box);
            EXPECT_EQ(shown[0].caption, "");
            EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
            EXPECT_EQ(shown[0].owner, dialog.WindowHandle());
        }
        if (c.accepted) {
            EXPECT_EQ(dialog.FileName(), c.name);
        }
    }
}

TEST_F(NameDialogs, NameBoxesEmptyOnNonAsciiText)
{
    struct Case {
        QString text;
        QString kept;
    };
    // The last row has one full-width letter between two ASCII ones: the whole text goes, not just
    // the offending character.
    const Case cases[] = {
        {QStringLiteral("Run_1.CND"), QStringLiteral("Run_1.CND")},
        {QString::fromUtf8("Run\xC3\xA9"), QString()},
        {QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"), QString()},
        {QString::fromUtf8("a\xEF\xBC\xA1z"), QString()},
    };
    CQvMultibyteLessEditBox plain;
    CQvFileStringEditBox controlBox;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Starting from a valid text shows that a refused one clears the box instead of leaving
        // the earlier content.
        plain.setText(QStringLiteral("before"));
        plain.setText(c.text);
        EXPECT_EQ(plain.text(), c.kept);
        controlBox.setText(QStringLiteral("before"));
        controlBox.setText(c.text);
        EXPECT_EQ(controlBox.text(), c.kept);
    }
    // Typed at the end of a valid name, one character empties it all.
    plain.setText(QStringLiteral("abc"));
    plain.setFocus();
    // The key code is 0 and the character travels in the event's text, which is where a line edit
    // takes typed input from.
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xC3\xBC"));
    QApplication::sendEvent(&plain, &key);
    EXPECT_EQ(plain.text(), QString());
    // With input methods off, composed text cannot be entered into the box by that route.
    EXPECT_FALSE(plain.testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(NameDialogs, OpenSaveFolderStartsTheOpenerOnTheFolderOnly)
{
    CQvFlFileNameInputDlg input;
    input.SetSaveFolder(folder.string());
    input.show();
    ui_test::Click(*input.OpenFolderButton());
    CQvFlFileNameSelectDlg select;
    select.show();
    ui_test::Click(*select.OpenFolderButton()); // no folder: nothing
    select.SetFolder("/a folder/with \"quotes\" & $HOME");
    ui_test::Click(*select.OpenFolderButton());
    const auto commands = runner->commands();
    // Three clicks but two commands: the click without a folder must not reach the runner.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].argv, (std::vector<std::string>{"folder-opener", "--root", folder.string()}));
    EXPECT_EQ(commands[0].waitMs, 0);
    // Spaces, quotes, "&" and "$HOME" arrive unchanged in a single argument, so the path is
    // neither split nor expanded as a shell would do.
    EXPECT_EQ(commands[1].argv,
              (std::vector<std::string>{"folder-opener", "--root", "/a folder/with \"quotes\" & $HOME"}));
}

TEST_F(NameDialogs, SelectionListsTheFolderAndEnablesOkOnAChoice)
{
    {
        CQvFlFileNameSelectDlg empty;
        empty.SetFolder(folder.string());
        empty.SetExtension("CND");
        empty.show();
        EXPECT_EQ(empty.List()->count(), 0);
        EXPECT_FALSE(empty.OkButton()->isEnabled());
    }
    // Only two of the five are to be listed: "E10" and "CND1" do not end with "CND", and the dot
    // file is hidden. They are written after the first dialog has been checked against the empty
    // folder.
    for (const char *name : {"b.cnd", "A.CND", "c.E10", "d.CND1", ".hidden.CND"})
        std::ofstream(folder / name) << "x";
    CQvFlFileNameSelectDlg dialog;
    dialog.SetTitle(QStringLiteral("All Setups"));
    dialog.SetFolder(folder.string());
    dialog.SetExtension("CND");
    dialog.show();
    // Must stop the test on a mismatch, because item() returns null for a row that does not exist.
    ASSERT_EQ(dialog.List()->count(), 2);
    EXPECT_EQ(dialog.List()->item(0)->text(), QStringLiteral("A.CND"));
    EXPECT_EQ(dialog.List()->item(1)->text(), QStringLiteral("b.cnd"));
    EXPECT_EQ(dialog.List()->font().pixelSize(), 21);
    // Having files in the list is not enough; OK waits for a row to be chosen.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.List()->setCurrentRow(1);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.List()->clearSelection(); // stays enabled
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // Row 1 was chosen earlier, so the name returned must follow the latest choice.
    dialog.List()->setCurrentRow(0);
    ui_test::Click(*dialog.OkButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.FileName(), "A.CND");
}

TEST_F(NameDialogs, ProgressShowsTheBarForTwoOrMore)
{
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    CQvFlProgressDlg progress(&owner);
    progress.show();
    struct Case {
        int count;
        bool bar;
    };
    // The counts alternate between hidden and shown, so the bar must also disappear again after it
    // has been visible. The window is shown beforehand because isVisible() is false for a child of
    // a hidden parent.
    for (const Case c : {Case{1, false}, Case{2, true}, Case{0, false}, Case{5, true}}) {
        SCOPED_TRACE(c.count);
        progress.SetRange(c.count);
        EXPECT_EQ(progress.Bar()->isVisible(), c.bar);
        EXPECT_EQ(progress.Bar()->maximum(), c.count);
        EXPECT_TRUE(progress.Text()->isVisible());
    }
    // The last range was 5, so 3 lies inside it; QProgressBar ignores a value outside its range.
    progress.SetPos(3);
    EXPECT_EQ(progress.Bar()->value(), 3);
    EXPECT_EQ(progress.Text()->text(), QStringLiteral("Please wait..."));
    // A plain QDialog closes on Escape and may press its default button on Return; this window has
    // to stay up through both.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&progress, &press);
        EXPECT_TRUE(progress.isVisible());
    }
}

TEST_F(NameDialogs, Screenshots)
{
    CQvFlFileNameInputDlg input;
    input.SetTitle(QStringLiteral("File Name \"ALL\""));
    input.SetFileName("20261216T090000000_ALL.CND");
    input.show();
    // Written before the folder and extension are set, so that the list has an entry to show in
    // the picture.
    std::ofstream(folder / "Run1.CND") << "x";
    CQvFlFileNameSelectDlg select;
    select.SetTitle(QStringLiteral("All Setups"));
    select.SetFolder(folder.string());
    select.SetExtension("CND");
    select.show();
    CQvFlProgressDlg progress;
    progress.SetRange(2);
    progress.SetPos(1);
    progress.show();
    struct Shot {
        QWidget *window;
        QSize size;
        const char *file;
    };
    for (const Shot &s : {Shot{&input, QSize(658, 144), "file-name-input.png"},
                          Shot{&select, QSize(734, 394), "file-name-select.png"},
                          Shot{&progress, QSize(528, 192), "progress.png"}}) {
        SCOPED_TRACE(s.file);
        const QImage shot = s.window->grab().toImage();
        // grab() yields device pixels, so these exact sizes hold for a device pixel ratio of 1.
        EXPECT_EQ(shot.size(), s.size);
        // A window that painted nothing but its background would have a single colour and fail
        // here.
        EXPECT_GT(ui_test::CountColours(shot), 2);
        EXPECT_TRUE(ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, s.file));
    }
}

} // namespace
