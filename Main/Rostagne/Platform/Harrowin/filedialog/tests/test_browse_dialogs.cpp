// The browser dialogs for plug-ins, offscreen over a stand-in drive: where
// they open, what they list, the checks of their OK and what they write into
// the caller's record; the remembered location through the exports.
#include "AmIf.h"
#include "CQvFlBrowseDlgs.h"
#include "QtTestSupport.h"

#include "port/msgbox.h"
#include "port/paths.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

// Makes a channel handle out of a plain number; the tests only compare it for equality.
HQVCHANNEL Channel(uintptr_t n)
{
    return reinterpret_cast<HQVCHANNEL>(n);
}

// One module offering settings (CND) and results (dat binary, csv).
struct Module {
    // Wires the records together by address: list points to entry, entry to types, and types to
    // setting and result. A copy of a Module would therefore still point into the original, and
    // the object must outlive the dialogs that are given its list.
    Module()
    {
        setting.dwDataTypeID = 40002;
        setting.lpszDataTypeName = "Setting";
        setting.bBinaryFileType = 1;
        setting.lpszBinaryFileExtension = "CND";
        setting.bSaveEnable = setting.bOpenEnable = 1;
        result.dwDataTypeID = 2;
        result.lpszDataTypeName = "Result";
        result.bBinaryFileType = 1;
        result.lpszBinaryFileExtension = "dat";
        result.bCSVFileType = 1;
        result.lpszCSVFileExtension = "csv";
        result.bSaveEnable = result.bOpenEnable = 1;
        entry.hChannel = Channel(0x51);
        entry.dwDataTypeCount = 2;
        entry.lppDataTypeInfo = types;
        list[0] = &entry;
    }
    QVFILEDATATYPEINFO setting{}, result{};
    QVFILEDATATYPEINFO *types[2] = {&setting, &result};
    QVFILEDIALOGMODULE entry{};
    QVFILEDIALOGMODULE *list[1] = {nullptr};
};

class BrowseDialogs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        boxes = std::make_shared<port::RecordingMessageBox>();
        previousBoxes = port::setMessageBoxService(boxes);
        root = fs::path(port::driveRoot('C'));
        // Clears what an interrupted earlier run may have left, so the listings compared below
        // hold just the files made here.
        fs::remove_all(root / "data");
        fs::create_directories(root / "data" / "sub");
        // c.txt matches neither data type, so a listing without it shows that the extension filter
        // works.
        for (const char *name : {"a.CND", "b.dat", "c.txt"})
            std::ofstream(root / "data" / name) << "x";
        location = CQvFlFileMng::Location{"C:\\", "data\\", ""};
    }
    void TearDown() override
    {
        std::error_code error;
        // SaveConfirmsAsTheRequestAsks takes the write permission from a.CND, and some platforms
        // refuse to delete a read-only file, so it is given back first. The error_code overloads
        // keep a failure here from throwing, so the message box service is still restored.
        fs::permissions(root / "data" / "a.CND", fs::perms::owner_write, fs::perm_options::add, error);
        fs::remove_all(root / "data", error);
        port::setMessageBoxService(previousBoxes);
    }
    std::vector<std::string> Listed(const CQvFlFileDlg &dialog) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.FileList()->count(); ++i)
            names.push_back(dialog.FileList()->item(i)->text().toStdString());
        return names;
    }
    // Installs a new recorder with the answers for the coming boxes, in the order they appear. It
    // also starts with no recorded boxes, which lets a loop count them per case. previousBoxes is
    // left alone, so TearDown still restores the original service.
    void Answer(std::vector<int> answers)
    {
        boxes = std::make_shared<port::RecordingMessageBox>(std::move(answers));
        port::setMessageBoxService(boxes);
    }

    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::MessageBoxService> previousBoxes;
    fs::path root;
    CQvFlFileMng::Location location;
    Module module;
};

// --- open --------------------------------------------------------------------

TEST_F(BrowseDialogs, OpenFallsBackToTheRootOfCForAFolderThatIsGone)
{
    location = CQvFlFileMng::Location{"C:\\", "gone\\deeper\\", "a.CND"};
    // The dialog takes the addresses of the request and the location and writes its outcome
    // through them. Both are therefore declared before it, here and in the later tests, so that
    // they are destroyed after it.
    QVFILEOPENDIALOGINFO request{};
    request.dwModuleCount = 1;
    request.lppModule = module.list;
    CQvFlOpenDlg dialog(&request, nullptr, &location);
    dialog.show();
    EXPECT_EQ(location.drive, "C:\\");
    // The fallback is written back into the caller's location as soon as the dialog is shown,
    // without an OK. The file name is dropped too, because it belonged to the folder that is gone.
    EXPECT_EQ(location.folder, "\\");
    EXPECT_EQ(location.fileName, "");
    ASSERT_NE(dialog.ChosenItem(), nullptr);
    // An item without a parent is a top-level one, so the drive itself is chosen.
    EXPECT_EQ(dialog.ChosenItem()->parent(), nullptr);
    EXPECT_EQ(dialog.ChosenItem()->text(0), QStringLiteral("C:"));
    EXPECT_EQ(dialog.NameBox()->text(), QString());
    EXPECT_EQ(dialog.Drives()->currentText(), QStringLiteral("C:"));
}

TEST_F(BrowseDialogs, OpenListsTheChosenModulesTypesAndWalksToTheFolder)
{
    // Differs from b.dat on the disk in case only. The row is still found, at index 1 behind
    // a.CND, while the name box keeps the spelling given here.
    location.fileName = "b.DAT";
    QVFILEOPENDIALOGINFO request{};
    request.dwModuleCount = 1;
    request.lppModule = module.list;
    request.bShowModule = 1;
    CQvFlOpenDlg dialog(&request, nullptr, &location);
    dialog.show();
    EXPECT_EQ(dialog.GetFolderPath(), "data\\");
    // With no data type selector, the listing covers the extensions of both types at once, CND and
    // dat.
    EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"a.CND", "b.dat"}));
    EXPECT_EQ(dialog.FileList()->currentRow(), 1);
    EXPECT_EQ(dialog.NameBox()->text(), QStringLiteral("b.DAT"));
    EXPECT_FALSE(dialog.NameBox()->isEnabled());
    EXPECT_FALSE(dialog.KeyboardButton()->isVisible());
    EXPECT_TRUE(dialog.Modules()->isVisible());
    EXPECT_FALSE(dialog.DataTypes()->isVisible());
    EXPECT_FALSE(dialog.AllButton()->isVisible());
    // The tree child "sub" was enumerated on the way.
    ASSERT_EQ(dialog.ChosenItem()->childCount(), 1);
    EXPECT_EQ(dialog.ChosenItem()->child(0)->text(0), QStringLiteral("sub"));

    // A request without modules offers no extensions, so nothing is listed even though the folder
    // has files.
    QVFILEOPENDIALOGINFO none{};
    CQvFlOpenDlg empty(&none, nullptr, &location);
    empty.show();
    EXPECT_TRUE(Listed(empty).empty());
    EXPECT_FALSE(empty.Modules()->isVisible());
}

TEST_F(BrowseDialogs, OpenConfirmsOnlyWhatTheRequestAllows)
{
    struct Case {
        const char *what;
        BOOL allowNotExist, confirmNotExist;
        bool deleteFile;
        std::vector<int> answers;
        int box; // 0 none, 12, 13
        bool accepted;
    };
    // The two flags work in steps. Without bAllowNotExist a missing file is refused with a
    // warning; with it, bConfirmNotExist decides between a question and silent acceptance. An
    // existing file passes with both flags at 0.
    const Case cases[] = {
        {"existing", 0, 0, false, {}, 0, true},
        {"missing", 0, 0, true, {}, 12, false},
        {"missing, confirm no", 1, 1, true, {IDNO}, 13, false},
        {"missing, confirm yes", 1, 1, true, {IDYES}, 13, true},
        {"missing, allowed", 1, 0, true, {}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Made again for each case, because the cases with deleteFile remove it.
        std::ofstream(root / "data" / "b.dat") << "x";
        Answer(c.answers);
        location = CQvFlFileMng::Location{"C:\\", "data\\", "b.dat"};
        QVFILEOPENDIALOGINFO request{};
        request.dwModuleCount = 1;
        request.lppModule = module.list;
        request.bAllowNotExist = c.allowNotExist;
        request.bConfirmNotExist = c.confirmNotExist;
        CQvFlOpenDlg dialog(&request, nullptr, &location);
        dialog.show();
        // The file has to be there while the dialog opens, so that it is listed and its name taken
        // over. Removing it only now makes the check behind OK the first to find it missing.
        if (c.deleteFile)
            fs::remove(root / "data" / "b.dat");
        ui_test::Click(*dialog.OkButton());
        const auto shown = boxes->boxes();
        ASSERT_EQ(shown.size(), c.box != 0 ? 1u : 0u);
        if (c.box == 12) {
            EXPECT_EQ(shown[0].text, "File doesn't exist.");
            EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
        }
        if (c.box == 13) {
            EXPECT_EQ(shown[0].text, "このファイルは存在しません。\n開きますか?");
            EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        }
        if (c.box != 0) {
            EXPECT_EQ(shown[0].caption, "Open");
        }
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            // The path is the location's three parts joined: "C:\", "data\" and "b.dat".
            EXPECT_STREQ(request.szFilePath, "C:\\data\\b.dat");
            EXPECT_EQ(request.hSelectChannel, Channel(0x51));
            EXPECT_EQ(request.stDataType.bOpenEnable, 1);
            // b.dat has the extension of the type with ID 2, yet the ID stays 0: opening reports
            // the channel and the open flag but no data type.
            EXPECT_EQ(request.stDataType.dwDataTypeID, 0u);
            EXPECT_EQ(location.folder, "data\\");
            EXPECT_EQ(location.fileName, "b.dat");
        } else {
            // The request started zeroed, so an empty path shows that a refused OK wrote nothing
            // into it.
            EXPECT_STREQ(request.szFilePath, "");
            EXPECT_EQ(location.fileName, "b.dat");
        }
    }
}

// The check is passed as a plain function pointer, which cannot capture, so the count has to live
// outside the test.
int g_checks = 0;
// Stands for a caller's own check that turns the file down by answering 0. It reads the path from
// the request, which pins the order: the dialog fills in the record before it asks. The user value
// must arrive unchanged.
BOOL Refuse(HWND, void *request, uint32_t user)
{
    ++g_checks;
    EXPECT_EQ(user, 77u);
    EXPECT_STREQ(static_cast<QVFILEOPENDIALOGINFO *>(request)->szFilePath, "C:\\data\\a.CND");
    return 0;
}

TEST_F(BrowseDialogs, OpenCheckAnsweringZeroKeepsItOpen)
{
    location.fileName = "a.CND";
    QVFILEOPENDIALOGINFO request{};
    request.dwModuleCount = 1;
    request.lppModule = module.list;
    request.lpfnCheck = &Refuse;
    request.dwUserData = 77;
    CQvFlOpenDlg dialog(&request, nullptr, &location);
    dialog.show();
    g_checks = 0;
    ui_test::Click(*dialog.OkButton());
    EXPECT_EQ(g_checks, 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The outputs stay written, the location untouched.
    EXPECT_STREQ(request.szFilePath, "C:\\data\\a.CND");
    EXPECT_EQ(location.folder, "data\\");
}

// Finds the exact length limit. The folder part is 3 + 5 + 3 * 81 = 251 characters, so "abcd.CND"
// makes 259 and is accepted, while "abcde.CND" makes 260 and is refused, as the terminating zero
// needs a place too.
TEST_F(BrowseDialogs, OpenRefusesAPathTheRecordCannotHold)
{
    fs::path deep = root / "data";
    std::string folder = "data\\";
    for (int i = 0; i < 3; ++i) {
        const std::string part(80, static_cast<char>('p' + i));
        deep /= part;
        folder += part + "\\";
    }
    fs::create_directories(deep);
    // "C:\" and the folder are 251 characters.
    ASSERT_EQ(3 + folder.size(), 251u);
    struct Case {
        const char *name;
        bool accepted;
    };
    for (const Case c : {Case{"abcd.CND", true}, Case{"abcde.CND", false}, Case{"abcdefghijk.CND", false}}) {
        SCOPED_TRACE(c.name);
        std::ofstream(deep / c.name) << "x";
        Answer({});
        location = CQvFlFileMng::Location{"C:\\", folder, c.name};
        QVFILEOPENDIALOGINFO request{};
        // Fills the buffer with a marker except for its last byte, which stays zero and keeps it a
        // valid string. A refusal that had already copied part of the path would overwrite the
        // first 'z'.
        std::memset(request.szFilePath, 'z', sizeof request.szFilePath - 1);
        request.dwModuleCount = 1;
        request.lppModule = module.list;
        CQvFlOpenDlg dialog(&request, nullptr, &location);
        dialog.show();
        // Makes sure the dialog really reached the deep folder and took the name. Had it fallen
        // back to the root, the OK would be testing a much shorter path.
        ASSERT_EQ(dialog.GetFolderPath(), folder);
        ASSERT_EQ(dialog.FileName(), c.name);
        ui_test::Click(*dialog.OkButton());
        const auto shown = boxes->boxes();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(request.szFilePath, "C:\\" + folder + c.name);
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "File name is too long.");
        EXPECT_EQ(shown[0].caption, "Open");
        EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(request.szFilePath[sizeof request.szFilePath - 1], '\0');
        EXPECT_EQ(request.szFilePath[0], 'z'); // not touched
    }
}

// Runs `act` on the browser dialog once an export shows it; a dialog still
// open after five seconds is cancelled, so that a fault fails the test
// instead of hanging it.
class WhenOpen
{
  public:
    // Has to be created before the export is called, because the export does not return until its
    // dialog closes. The timer then fires from the dialog's own event loop.
    explicit WhenOpen(std::function<void(CQvFlFileDlg &)> act) : m_act(std::move(act))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = dynamic_cast<CQvFlFileDlg *>(w);
                    dialog != nullptr && dialog->isVisible()) {
                    // Stopped before acting, since the action may run the event loop again and a
                    // further tick would act a second time.
                    m_poll.stop();
                    m_acted = true;
                    m_act(*dialog);
                    return;
                }
            // 500 ticks of 10 ms give the five seconds.
            if (++m_ticks > 500) {
                m_poll.stop();
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *dialog = dynamic_cast<QDialog *>(w); dialog != nullptr && dialog->isVisible())
                        dialog->reject();
            }
        });
        m_poll.start();
    }
    // Fails the test when no browser dialog ever appeared. The object is therefore kept in a block
    // that ends after the export has returned.
    ~WhenOpen() { EXPECT_TRUE(m_acted); }

  private:
    std::function<void(CQvFlFileDlg &)> m_act;
    QTimer m_poll;
    int m_ticks = 0;
    bool m_acted = false;
};

TEST_F(BrowseDialogs, ExportsShareTheRememberedLocationAndExPutsItBack)
{
    // RememberedLocation() returns a reference to the state the exports share, so the assignment
    // sets where the next dialog opens.
    CQvFlFileMng::RememberedLocation() = CQvFlFileMng::Location{"C:\\", "data\\", "a.CND"};
    QVFILEOPENDIALOGINFO request{};
    request.dwModuleCount = 1;
    request.lppModule = module.list;
    std::string seenFolder;
    std::ofstream(root / "data" / "sub" / "s.CND") << "x";
    {
        WhenOpen robot([&](CQvFlFileDlg &dialog) {
            seenFolder = dialog.GetFolderPath();
            dialog.FileList()->setCurrentRow(0);
            ui_test::Click(*dialog.OkButton());
        });
        // The Ex export gets its folder without a closing backslash, and the dialog still reports
        // "data\sub\". The one file there, s.CND, is row 0.
        EXPECT_EQ(AmIfFileOpenDialogEx(&request, "C:\\data\\sub"), 1);
    }
    EXPECT_EQ(seenFolder, "data\\sub\\");
    EXPECT_STREQ(request.szFilePath, "C:\\data\\sub\\s.CND");
    // The file was chosen in data\sub, yet the remembered folder and name are those from before
    // the call.
    EXPECT_EQ(CQvFlFileMng::RememberedLocation().folder, "data\\");
    EXPECT_EQ(CQvFlFileMng::RememberedLocation().fileName, "a.CND");

    {
        WhenOpen robot([&](CQvFlFileDlg &dialog) {
            // The list holds a.CND and b.dat, so row 1 is b.dat. Without Ex the accepted choice
            // replaces the remembered name.
            dialog.FileList()->setCurrentRow(1);
            ui_test::Click(*dialog.OkButton());
        });
        EXPECT_EQ(AmIfFileOpenDialog(&request), 1);
    }
    EXPECT_STREQ(request.szFilePath, "C:\\data\\b.dat");
    EXPECT_EQ(CQvFlFileMng::RememberedLocation().fileName, "b.dat");

    QVFILESAVEDIALOGINFO save{};
    save.dwModuleCount = 1;
    save.lppModule = module.list;
    std::string seenName;
    {
        WhenOpen robot([&](CQvFlFileDlg &dialog) {
            seenName = dialog.NameBox()->text().toStdString();
            ui_test::Click(*dialog.CancelButton());
        });
        EXPECT_EQ(AmIfFileSaveDialog(&save), 0);
    }
    // The save dialog lists only the chosen type's files (CND): the
    // remembered name is not among them, so the box starts empty.
    EXPECT_EQ(seenName, "");
    // A cancelled dialog returns 0 and leaves the remembered name alone, although its own name box
    // was empty.
    EXPECT_EQ(CQvFlFileMng::RememberedLocation().fileName, "b.dat");
}

// --- save --------------------------------------------------------------------

TEST_F(BrowseDialogs, SaveConfirmsAsTheRequestAsks)
{
    // Makes a.CND read-only for the cases that type "a"; TearDown undoes it.
    fs::permissions(root / "data" / "a.CND", fs::perms::owner_write, fs::perm_options::remove);
    // 256 - 8 - 3 - 11 - 1 leaves 233 letters, the longest name accepted for all modules. One
    // letter more is refused there, while a single module takes the same 234 letters even with
    // ".CND" added.
    const std::string longName(256 - std::string("C:\\data\\").size() - 3 - 11 - 1, 'L');
    struct Case {
        const char *what;
        BOOL all;
        std::string typed;
        BOOL allowOverwrite, confirmOverwrite, allowReadOnly, confirmReadOnly;
        std::vector<int> answers;
        std::vector<std::string> texts; // the boxes shown
        std::string path;               // empty: stays open
    };
    // Without bAllowOverwrite an existing file is simply refused, so this text asks nothing,
    // unlike the next one.
    const std::string exists = "File C:\\data\\b.CND already exists. ";
    const std::string overwrite = "File C:\\data\\a.CND already exists.\nDo you want to overwrite it?";
    // The overwrite check comes first and the read-only check only after it is passed, so {IDYES,
    // IDNO} agrees to the overwrite and then declines the replacement. In both pairs the allow
    // flag decides whether it is possible and the confirm flag whether to ask. Saving all modules
    // skips these checks and leaves the name without an extension.
    const Case cases[] = {
        {"extension added", 0, "test", 0, 0, 0, 0, {}, {}, "C:\\data\\test.CND"},
        {"extension kept", 0, "test.cnd", 0, 0, 0, 0, {}, {}, "C:\\data\\test.cnd"},
        {"forbidden", 0, "te:st", 0, 0, 0, 0, {}, {kQvFlForbiddenCharacters}, ""},
        {"exists", 0, "b", 0, 0, 0, 0, {}, {exists}, ""},
        {"overwrite allowed", 0, "b", 1, 0, 0, 0, {}, {}, "C:\\data\\b.CND"},
        {"overwrite no", 0, "a", 1, 1, 1, 0, {IDNO}, {overwrite}, ""},
        {"read-only", 0, "a", 1, 1, 0, 0, {IDYES}, {overwrite, "The file is read-only."}, ""},
        {"replace no", 0, "a", 1, 1, 1, 1, {IDYES, IDNO}, {overwrite, "Do you want to replace it?"}, ""},
        {"replace yes",
         0,
         "a",
         1,
         1,
         1,
         1,
         {IDYES, IDYES},
         {overwrite, "Do you want to replace it?"},
         "C:\\data\\a.CND"},
        {"all: no overwrite check", 1, "a.CND", 0, 0, 0, 0, {}, {}, "C:\\data\\a.CND"},
        {"all: no extension added", 1, "test", 0, 0, 0, 0, {}, {}, "C:\\data\\test"},
        {"all: longest", 1, longName, 0, 0, 0, 0, {}, {}, "C:\\data\\" + longName},
        {"all: one too long", 1, longName + "L", 0, 0, 0, 0, {}, {"File name is too long."}, ""},
        {"single: same length fits",
         0,
         longName + "L",
         0,
         0,
         0,
         0,
         {},
         {},
         "C:\\data\\" + longName + "L.CND"},
    };
    // A writable file beside the read-only a.CND: the cases typing "b" meet the overwrite check
    // alone.
    std::ofstream(root / "data" / "b.CND") << "x";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Answer(c.answers);
        location = CQvFlFileMng::Location{"C:\\", "data\\", ""};
        QVFILESAVEDIALOGINFO request{};
        request.dwModuleCount = 1;
        request.lppModule = module.list;
        request.bShowRange = request.bShowModule = request.bShowDataType = request.bShowFileType = 1;
        request.bAllModule = c.all;
        request.bAllowOverwrite = c.allowOverwrite;
        request.bConfirmOverwrite = c.confirmOverwrite;
        request.bAllowReadOnly = c.allowReadOnly;
        request.bConfirmReadOnly = c.confirmReadOnly;
        CQvFlSaveDlg dialog(&request, nullptr, &location);
        dialog.show();
        // Set after show(), so the typed name replaces whatever the dialog put in the box when it
        // opened.
        dialog.NameBox()->setText(QString::fromStdString(c.typed));
        ui_test::Click(*dialog.OkButton());
        std::vector<std::string> texts;
        for (const auto &box : boxes->boxes()) {
            texts.push_back(box.text);
            EXPECT_EQ(box.caption, "Save");
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, !c.path.empty());
        if (c.path.empty())
            continue;
        EXPECT_EQ(request.szFilePath, c.path);
        EXPECT_EQ(request.bAllModule, c.all);
        // Saving all modules names no single channel, so the handle is null.
        EXPECT_EQ(request.hSelectChannel, c.all ? nullptr : Channel(0x51));
        const QVFILEDATATYPEINFO &out = request.stDataType;
        EXPECT_EQ(out.dwDataTypeID, 40002u);
        EXPECT_STREQ(out.lpszDataTypeName, "Setting");
        EXPECT_EQ(out.bBinaryFileType, 1);
        // Compares the pointers, not the text: the record must carry the caller's own extension
        // string. The name above is compared as text.
        EXPECT_EQ(out.lpszBinaryFileExtension, module.setting.lpszBinaryFileExtension);
        EXPECT_EQ(out.bCSVFileType, 0);
        EXPECT_EQ(out.bTextFileType, 0);
        EXPECT_EQ(out.bSaveEnable, 1);
        // The offered type allows opening too, but the record describes a save, so only the save
        // flag is set.
        EXPECT_EQ(out.bOpenEnable, 0);
        EXPECT_EQ(out.bAllModule, c.all);
        // The first 8 characters are "C:\data\", so the rest is the bare file name, with any added
        // extension.
        EXPECT_EQ(location.fileName, c.path.substr(8));
    }
}

TEST_F(BrowseDialogs, SaveSwapsTheExtensionWithTheFileType)
{
    struct Case {
        BOOL all;
        const char *typed;
        const char *after;
    };
    // Switching from Binary to CSV takes off the old extension in any letter case and, for a
    // single module, adds the new one. "x.txt" does not end in ".dat", so nothing is removed and
    // it becomes "x.txt.csv". For all modules the name is left bare, and an empty name stays
    // empty.
    const Case cases[] = {
        {0, "x.dat", "x.csv"}, {1, "x.dat", "x"}, {0, "x.txt", "x.txt.csv"},
        {0, "x.DAT", "x.csv"}, {0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.all ? " all" : " single"));
        location = CQvFlFileMng::Location{"C:\\", "data\\", ""};
        QVFILESAVEDIALOGINFO request{};
        request.dwModuleCount = 1;
        request.lppModule = module.list;
        request.bShowRange = request.bShowModule = request.bShowDataType = request.bShowFileType = 1;
        request.bAllModule = c.all;
        CQvFlSaveDlg dialog(&request, nullptr, &location);
        dialog.show();
        // The data type is chosen before the name is typed, so the change seen afterwards comes
        // from the file type alone.
        dialog.DataTypes()->setCurrentIndex(1); // "Result": Binary dat, CSV csv
        ASSERT_EQ(dialog.FileTypes()->count(), 2);
        EXPECT_EQ(dialog.FileTypes()->itemText(0), QStringLiteral("Binary"));
        dialog.NameBox()->setText(QString::fromUtf8(c.typed));
        dialog.FileTypes()->setCurrentIndex(1);
        EXPECT_EQ(dialog.NameBox()->text().toStdString(), c.after);
        // The stored name has to follow the box, because the swap changes the text without the
        // user typing.
        EXPECT_EQ(dialog.FileName(), c.after);
    }
}

TEST_F(BrowseDialogs, SaveListsBySelectorsAndRange)
{
    QVFILESAVEDIALOGINFO request{};
    request.dwModuleCount = 1;
    request.lppModule = module.list;
    request.bShowRange = request.bShowModule = request.bShowDataType = request.bShowFileType = 1;
    CQvFlSaveDlg dialog(&request, nullptr, &location);
    dialog.show();
    EXPECT_EQ(dialog.Modules()->count(), 1);
    EXPECT_TRUE(dialog.Modules()->isEnabled());
    EXPECT_EQ(dialog.DataTypes()->count(), 2);
    // The first data type, "Setting", is saved in binary form only, which leaves one file type and
    // a listing of CND files.
    EXPECT_EQ(dialog.FileTypes()->count(), 1);
    EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"a.CND"}));
    // Switching to all modules empties and disables the module list but keeps both data types
    // selectable.
    dialog.AllButton()->click();
    EXPECT_EQ(dialog.Modules()->count(), 0);
    EXPECT_FALSE(dialog.Modules()->isEnabled());
    EXPECT_EQ(dialog.DataTypes()->count(), 2);
    EXPECT_TRUE(dialog.DataTypes()->isEnabled());
    // Down from "Single Module" with the modules list disabled: Data Type.
    EXPECT_EQ(dialog.OnCursorKey(Qt::Key_Down, dialog.SingleButton()), 1);
    EXPECT_EQ(dialog.OnCursorKey(Qt::Key_Down, dialog.FileList()), 0);
    EXPECT_EQ(dialog.OnCursorKey(Qt::Key_Up, dialog.SingleButton()), 0);

    QVFILESAVEDIALOGINFO bare{};
    bare.dwModuleCount = 1;
    bare.lppModule = module.list;
    bare.bShowDataType = 1;
    CQvFlSaveDlg plain(&bare, nullptr, &location);
    plain.show();
    EXPECT_FALSE(plain.AllButton()->isVisible());
    EXPECT_FALSE(plain.Modules()->isVisible());
    EXPECT_FALSE(plain.FileTypes()->isVisible());
    // The same key on the file list answered 0 in the full dialog; with the range and module
    // selectors hidden it answers 1.
    EXPECT_EQ(plain.OnCursorKey(Qt::Key_Down, plain.FileList()), 1);
}

TEST(FileDialogSettings, AddFileExtensionAndTheExcludedModule)
{
    struct Case {
        const char *name, *extension, *result;
    };
    // An extension counts as present only when the name ends in a dot and the extension, in any
    // letter case. "testCND" lacks the dot and "test.CND1" runs on past it, so both get ".CND"
    // added. An empty extension adds nothing, not even a dot.
    for (const Case &c : {Case{"test", "CND", "test.CND"}, Case{"test.cnd", "CND", "test.cnd"},
                          Case{"test.CND1", "CND", "test.CND1.CND"}, Case{"test", "", "test"},
                          Case{"testCND", "CND", "testCND.CND"}})
        EXPECT_EQ(AddFileExtension(c.name, c.extension), c.result) << c.name;
    const fs::path ini = fs::path(port::programDir()) / "SysFile" / "Orvelin.ini";
    fs::create_directories(ini.parent_path());
    // Removed first, so that the next check sees a missing file whatever an earlier run left
    // behind.
    fs::remove(ini);
    EXPECT_EQ(QvFlExcludedModuleCode(), "");
    std::ofstream(ini) << "[FileDialog]\nExcludedModule=MU100G\n";
    // The answer changes within one process once the file exists, so the setting must not be kept
    // from the first call.
    EXPECT_EQ(QvFlExcludedModuleCode(), "MU100G");
    fs::remove(ini);
}

TEST_F(BrowseDialogs, Screenshots)
{
    QVFILEOPENDIALOGINFO open{};
    open.dwModuleCount = 1;
    open.lppModule = module.list;
    open.bShowModule = 1;
    CQvFlOpenDlg openDialog(&open, nullptr, &location);
    openDialog.show();
    QVFILESAVEDIALOGINFO save{};
    save.dwModuleCount = 1;
    save.lppModule = module.list;
    save.bShowRange = save.bShowModule = save.bShowDataType = save.bShowFileType = 1;
    CQvFlSaveDlg saveDialog(&save, nullptr, &location);
    saveDialog.show();
    for (auto [dialog, file] : {std::pair<QWidget *, const char *>{&openDialog, "file-open.png"},
                                std::pair<QWidget *, const char *>{&saveDialog, "file-save.png"}}) {
        SCOPED_TRACE(file);
        const QImage shot = dialog->grab().toImage();
        // Both dialogs are expected at the same fixed size.
        EXPECT_EQ(shot.size(), QSize(734, 448));
        // More than two colours rules out a blank capture.
        EXPECT_GT(ui_test::CountColours(shot), 2);
        EXPECT_TRUE(ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, file));
    }
}

} // namespace
