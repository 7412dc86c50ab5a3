// The add-on list over a Script folder made by the test in the program
// folder: which folders are listed under which title and version, in which
// order, the row chosen from the stored folder, the refusals of OK, its
// layout, and a picture.
#include "CQvSelectorDlg.h"
#include "NamedPipes.h"
#include "QtTestSupport.h"

#include "CQvButtons.h"

#include "port/msgbox.h"
#include "port/paths.h"
#include "port/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QHeaderView>
#include <QTreeWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

struct Folder {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files; // file name, contents
};

struct Row {
    std::string folder;
    std::string title;
    std::string version;
};

class AddOnList : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        program = fs::path(port::programDir());
        script = program / "Script";
        fs::remove_all(script);
        fs::create_directories(script);
        fs::create_directories(program / "SysFile");
        fs::remove(Ini());
        boxes = std::make_shared<port::RecordingMessageBox>();
        previousBoxes = port::setMessageBoxService(boxes);
    }
    void TearDown() override
    {
        port::setMessageBoxService(previousBoxes);
        fs::remove_all(script);
        fs::remove(Ini());
    }

    fs::path Ini() const { return program / "SysFile" / "Orvelin.ini"; }
    std::string PathOf(const std::string &folder) const { return (script / folder).string(); }

    void Make(const std::vector<Folder> &folders) const
    {
        for (const Folder &folder : folders) {
            fs::create_directories(script / folder.name);
            for (const auto &[name, text] : folder.files)
                std::ofstream(script / folder.name / name) << text;
        }
    }

    // The dialog shown (which initialises it).
    std::unique_ptr<CQvSelectorDlg> Show(HQVCHANNEL channel)
    {
        auto dlg = std::make_unique<CQvSelectorDlg>(nullptr, channel);
        dlg->show();
        QCoreApplication::processEvents();
        return dlg;
    }

    static int SelectedRow(const CQvSelectorDlg &dlg)
    {
        const QList<QTreeWidgetItem *> chosen = dlg.List()->selectedItems();
        return chosen.size() == 1 ? dlg.List()->indexOfTopLevelItem(chosen.front()) : -1;
    }

    fs::path program;
    fs::path script;
    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::MessageBoxService> previousBoxes;
};

// A stand-in for the add-on application's channel; the refusals come before
// any call with it.
HQVCHANNEL SomeChannel()
{
    static int node = 0;
    return reinterpret_cast<HQVCHANNEL>(&node);
}

const std::string kMainLua = "-- add-on\n";

} // namespace

// Which folders are listed, with what, in name order without regard to case.
TEST_F(AddOnList, ListsQualifyingFoldersSortedIgnoringCase)
{
    const std::string title253(253, 'T');
    const std::string long254(254, 'L');
    // A folder whose own property path would pass 259 characters.
    const std::string longName(259 - PathOf("").size() - 8, 'n');
    Make({
        {"delta", {{"Main.lua", kMainLua}}},
        {"Beta", {{"Main.lua", kMainLua}, {"Beta.property", "[Title]\nName=Beta Own\nVersion=2.0\n"}}},
        {"alpha", {{"Main.lua", kMainLua}, {"Main.property", "[Title]\nName=Alpha Tool\nVersion=1.02\n"}}},
        {"gamma",
         {{"Main.lua", kMainLua},
          {"Main.property", "[Title]\nName=Gamma Main\n"},
          {"gamma.property", "[Title]\nName=Gamma Own\nVersion=9\n"}}},
        {"epsilon", {{"Main.lua", kMainLua}, {"Main.property", "[Title]\nName=\nVersion=1\n"}}},
        {"zeta", {{"Main.property", "[Title]\nName=No Script\n"}}},
        {"Eta", {{"Main.lua", kMainLua}, {"Main.property", "[Title]\nName=" + title253 + "\n"}}},
        {"theta", {{"Main.lua", kMainLua}, {"Main.property", "[Title]\nName=" + long254 + "\n"}}},
        {"iota",
         {{"Main.lua", kMainLua}, {"Main.property", "[Title]\nName=Iota\nVersion=" + long254 + "\n"}}},
        {"Kappa", {{"Main.lua", kMainLua}, {"Main.property", "[Other]\nName=Elsewhere\n"}}},
        {longName, {{"Main.lua", kMainLua}}},
    });
    std::ofstream(script / "Lambda.property") << "[Title]\nName=A file, not a folder\n";

    const std::vector<Row> expected = {
        {"alpha", "Alpha Tool", "1.02"}, {"Beta", "Beta Own", "2.0"},        {"delta", "delta", "UNKNOWN"},
        {"Eta", title253, "UNKNOWN"},    {"gamma", "Gamma Main", "UNKNOWN"}, {"Kappa", "Kappa", "UNKNOWN"},
    };

    const std::vector<AddOnEntry> entries = CQvSelectorDlg::ReadScriptFolders(script.string());
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].path, PathOf(expected[i].folder)) << i;
        EXPECT_EQ(entries[i].title, expected[i].title) << i;
        EXPECT_EQ(entries[i].version, expected[i].version) << i;
    }

    // The dialog shows the same rows.
    auto dlg = Show(SomeChannel());
    QTreeWidget *list = dlg->List();
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        EXPECT_EQ(list->topLevelItem(i)->text(0).toStdString(), expected[static_cast<std::size_t>(i)].title);
        EXPECT_EQ(list->topLevelItem(i)->text(1).toStdString(),
                  expected[static_cast<std::size_t>(i)].version);
    }
}

// A property file that cannot be read, a pipe or a folder named
// Main.property, lists its add-on as one without a property file (the
// folder's name, version UNKNOWN), and at once: nothing waits for a writer
// of the pipe. A pipe named Main.lua is no script.
TEST_F(AddOnList, UnreadablePropertyFileListsTheAddOnAtOnce)
{
    Make({{"piped", {{"Main.lua", kMainLua}, {"piped.property", "[Title]\nName=Not This One\n"}}},
          {"foldered", {{"Main.lua", kMainLua}}},
          {"scriptpipe", {{"Main.property", "[Title]\nName=No Script\n"}}}});
    const std::string propertyPipe = (script / "piped" / "Main.property").string();
    const std::string scriptPipe = (script / "scriptpipe" / "Main.lua").string();
    ASSERT_EQ(::mkfifo(propertyPipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(scriptPipe.c_str(), 0600), 0);
    fs::create_directory(script / "foldered" / "Main.property");

    const auto read = test_pipes::RunReleasing({propertyPipe, scriptPipe}, 2000ms, [this] {
        return CQvSelectorDlg::ReadScriptFolders(script.string());
    });
    EXPECT_TRUE(read.inTime) << "the list waited on a pipe for " << read.took.count() << " ms";
    const std::vector<Row> expected = {{"foldered", "foldered", "UNKNOWN"}, {"piped", "piped", "UNKNOWN"}};
    ASSERT_EQ(read.value.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.value[i].path, PathOf(expected[i].folder)) << i;
        EXPECT_EQ(read.value[i].title, expected[i].title) << i;
        EXPECT_EQ(read.value[i].version, expected[i].version) << i;
    }
}

// The row of the stored folder: exact match only, else the first row.
TEST_F(AddOnList, SelectsTheStoredFolderExactlyElseTheFirstRow)
{
    Make({{"alpha", {{"Main.lua", kMainLua}}},
          {"beta", {{"Main.lua", kMainLua}}},
          {"gamma", {{"Main.lua", kMainLua}}}});
    struct Case {
        const char *what;
        std::string stored; // "" : no ini file
        int row;
    };
    const Case cases[] = {
        {"no ini file", "", 0},
        {"stored beta", PathOf("beta"), 1},
        {"stored gamma", PathOf("gamma"), 2},
        {"other case", PathOf("GAMMA"), 0},
        {"trailing separator", PathOf("gamma") + "/", 0},
        {"gone folder", PathOf("omega"), 0},
    };
    for (const Case &c : cases) {
        fs::remove(Ini());
        if (!c.stored.empty())
            port::writeProfileString(Ini().string(), "ExtendedApp", "CurrentAppDir", c.stored);
        auto dlg = Show(SomeChannel());
        EXPECT_EQ(SelectedRow(*dlg), c.row) << c.what;
        EXPECT_EQ(dlg->List()->currentItem(), dlg->List()->topLevelItem(c.row)) << c.what;
    }
}

// OK refuses without the add-on application whatever is selected, and
// without a selected row; the dialog stays open and nothing is stored.
TEST_F(AddOnList, OkRefusesWithoutChannelOrSelection)
{
    struct Case {
        const char *what;
        bool folders;
        bool channel;
        bool clearSelection;
        const char *message;
    };
    const Case cases[] = {
        {"no channel", true, false, false, "There is someting wrong on this unit"},
        {"no channel, empty list", false, false, false, "There is someting wrong on this unit"},
        {"nothing selected", true, true, true, "No Add-on is selected."},
        {"no Script folder", false, true, false, "No Add-on is selected."},
    };
    for (const Case &c : cases) {
        fs::remove_all(script);
        if (c.folders)
            Make({{"alpha", {{"Main.lua", kMainLua}}}});
        boxes = std::make_shared<port::RecordingMessageBox>();
        port::setMessageBoxService(boxes);
        auto dlg = Show(c.channel ? SomeChannel() : nullptr);
        if (c.clearSelection)
            dlg->List()->clearSelection();
        ui_test::Click(*dlg->OkButton());
        const auto shown = boxes->boxes();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].text, c.message) << c.what;
        EXPECT_EQ(shown[0].caption, "Rostagne") << c.what;
        EXPECT_EQ(shown[0].type, MB_OK) << c.what;
        EXPECT_TRUE(dlg->isVisible()) << c.what;
        EXPECT_FALSE(fs::exists(Ini())) << c.what;
    }
}

// Cancel ends the dialog as cancelled and stores nothing.
TEST_F(AddOnList, CancelChangesNothing)
{
    Make({{"alpha", {{"Main.lua", kMainLua}}}});
    auto dlg = Show(SomeChannel());
    ui_test::Click(*dlg->CancelButton());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), IDCANCEL);
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_FALSE(fs::exists(Ini()));
}

// Title, buttons, list edge, columns and 24-pixel rows; and a picture.
TEST_F(AddOnList, LayoutAndPicture)
{
    Make({{"alpha", {{"Main.lua", kMainLua}, {"Main.property", "[Title]\nName=Alpha Tool\nVersion=1.02\n"}}},
          {"beta", {{"Main.lua", kMainLua}}}});
    auto dlg = Show(SomeChannel());
    EXPECT_EQ(dlg->Title, QStringLiteral("Add-on List"));
    EXPECT_EQ(dlg->OkButton()->size(), QSize(70, 35));
    EXPECT_EQ(dlg->CancelButton()->size(), QSize(70, 35));
    EXPECT_EQ(dlg->OkButton()->geometry().right(), 369);
    EXPECT_EQ(dlg->CancelButton()->geometry().right(), 369);
    EXPECT_EQ(dlg->OkButton()->geometry().top(), 32);
    EXPECT_EQ(dlg->CancelButton()->geometry().top(), 66);
    EXPECT_EQ(dlg->List()->geometry(), QRect(QPoint(10, 32), QPoint(285, 269)));
    QTreeWidget *list = dlg->List();
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Title"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Version"));
    EXPECT_EQ(list->columnWidth(0), 170);
    EXPECT_EQ(list->columnWidth(1), 100);
    EXPECT_EQ(list->visualItemRect(list->topLevelItem(0)).height(), 24);
    EXPECT_EQ(list->visualItemRect(list->topLevelItem(1)).height(), 24);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);

    const QImage shot = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.size(), QSize(380, 280));
    EXPECT_GE(ui_test::CountColours(shot), 4);
    // The chosen row is drawn selected although the list may lack the focus.
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    const QPoint inRow = list->viewport()->mapTo(dlg.get(), QPoint(row.left() + 150, row.center().y()));
    const QColor drawn = QColor::fromRgb(shot.pixel(inRow));
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    // The style shades its selection by a step or two.
    EXPECT_LE(std::abs(drawn.red() - highlight.red()) + std::abs(drawn.green() - highlight.green()) +
                  std::abs(drawn.blue() - highlight.blue()),
              6);
    EXPECT_TRUE(ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, "addon-list.png"));
}
