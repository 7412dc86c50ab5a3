// The operation log end to end: a framework-built plug-in bound by the real
// manager to an emulated unit, logging started and stopped through the
// manager's commands and the record panel (offscreen), the file read back
// byte for byte.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvOlOpelogDlg.h"
#include "CQvRemoteControlDisplayDlg.h"
#include "CQvSoftKeyboardDlg.h"
#include "PluginOverEmulator.h"
#include "QtTestSupport.h"
#include "QvCmRecords.h"

#include "emulator/module_personality.h"
#include "port/paths.h"
#include "port/ui/message_pump.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Fixture that starts the plug-in with an empty log folder and keeps its first channel for the
// tests. Its helpers run commands by id, read the LED, find the visible panels and read the log
// files.
class OperationLog : public fakes::PluginOverEmulator
{
  protected:
    void SetUp() override
    {
        // Qt reads the platform name when the application object is built, so this has to come
        // first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        ui_test::EnsureQtApplication();
        folder = fs::path(port::documentsPath("Velmora\\Orvelin\\UserData\\Operation Log\\"));
        // Files left by an earlier run would upset the tests' file count.
        fs::remove_all(folder);
        fs::create_directories(folder);
        emulator::ModuleApplication app;
        // A fatal failure inside StartPlugin only leaves that function; the wrapper ends SetUp as
        // well.
        ASSERT_NO_FATAL_FAILURE(StartPlugin("TestFrameworkApp.dll", app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_GT(count, 0);
        channel = list[0];
    }

    static int32_t Exec(uint32_t id) { return AmIfExecCommand(AmIfGetCommandID_ByDllName(nullptr, id)); }
    static int32_t Led()
    {
        // Starts at -1, so a query that sets nothing is not mistaken for an LED that is off.
        int32_t status = -1;
        AmIfGetLEDStatus(15, &status);
        return status;
    }
    static std::vector<CQvOlOpelogDlg *> Panels()
    {
        std::vector<CQvOlOpelogDlg *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *panel = dynamic_cast<CQvOlOpelogDlg *>(w); panel != nullptr && panel->isVisible())
                out.push_back(panel);
        return out;
    }
    std::vector<fs::path> Files() const
    {
        std::vector<fs::path> out;
        for (const auto &entry : fs::directory_iterator(folder))
            out.push_back(entry.path());
        return out;
    }
    static std::string Read(const fs::path &path)
    {
        // Binary mode keeps the "\r\n" line ends as they are in the file.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Settle()
    {
        // The condition is never true, so messages are pumped for the full 50 ms. Deferred
        // deletions are then sent by hand, because processEvents alone does not deliver them
        // outside a running event loop.
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    fs::path folder;
    HQVCHANNEL channel = nullptr;
};

// Follows one log from start to close: two starts share a file and a panel, each kind of line is
// written, and the file is compared as a whole at the end.
TEST_F(OperationLog, OneFileOnePanelAndItsLinesUntilThePanelCloses)
{
    EXPECT_EQ(AmIfIsOpelogEnabled(), 0);
    Exec(20021);
    // The second start must find the file open and only raise the panel.
    Exec(20021);
    Settle();
    EXPECT_EQ(AmIfIsOpelogEnabled(), 1);
    EXPECT_EQ(Led(), 1);
    ASSERT_EQ(Panels().size(), 1u);
    const std::vector<fs::path> files = Files();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(name.rfind("OperationLog_", 0), 0u) << name;
    // Only the length is compared, as the time stamp differs on each run: 13 + 18 + 4 = 35
    // characters.
    EXPECT_EQ(name.size(), std::string("OperationLog_20240131T235959123.txt").size()) << name;

    // The channel and its slot are one unit: one entry line.
    const QVSLOTINFO *slot = AmIfGetSlotInfo(channel);
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->lpModuleInfo, nullptr);
    EXPECT_EQ(slot->lpModuleInfo->lSlotNumber, 1); // the unit entry number of slot 1
    AmIfNotifyOpelogCommand(channel, ":SOURce:STReam:STARt");
    // The slot's handle differs from the channel's, so the unit is looked up again, but entry 1 is
    // already noted and no second entry line follows.
    AmIfNotifyOpelogCommand(AmIfGetSlot(channel), ":SOURce:STReam:STOP");
    // An empty command writes no line.
    AmIfNotifyOpelogCommand(channel, "");
    // Kinds below 1 take the "*** " prefix, kinds from 1 up "### ".
    AmIfWriteOpelogComment("minus five", -5);
    AmIfWriteOpelogComment("seven", 7);

    // The comment typed on the keyboard ("..."), then Insert: a "### " line.
    CQvOlOpelogDlg *panel = Panels()[0];
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Operation Record Panel"));
    panel->CommentBox()->setText(QStringLiteral("panel "));
    // The click on "..." further down does not return until the keyboard closes. The steps are
    // therefore queued beforehand and run inside the keyboard's modal loop.
    QTimer::singleShot(0, [] {
        auto *keyboard = dynamic_cast<CQvSoftKeyboardDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(keyboard, nullptr);
        EXPECT_EQ(keyboard->Box()->text(), QStringLiteral("panel "));
        // Shift and two keys append "Ab"; shift acts on the first letter only.
        for (int id : {static_cast<int>(CQvSoftKeyboardDlg::kLeftShift), 4079, 4095})
            ui_test::Click(*keyboard->Button(id));
        ui_test::Click(*keyboard->Button(CQvSoftKeyboardDlg::kOk));
    });
    ui_test::Click(*panel->Button(CQvOlOpelogDlg::kEdit));
    EXPECT_EQ(panel->CommentBox()->text(), QStringLiteral("panel Ab"));
    EXPECT_EQ(panel->CommentBox()->maxLength(), 76);
    ui_test::Click(*panel->Button(CQvOlOpelogDlg::kInsert));
    // Insert leaves the text in the box.
    EXPECT_EQ(panel->CommentBox()->text(), QStringLiteral("panel Ab"));
    // Enter and Esc leave the panel open.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        // The panel overrides accept and reject with empty bodies, so neither key may close it.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(panel, &press);
    }
    Settle();
    ASSERT_EQ(Panels().size(), 1u);
    const QImage shot = panel->grab().toImage();
    // The grabbed image is in device pixels; dividing by the ratio gives the panel's own size on
    // any screen scale.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(566, 96));
    EXPECT_GT(ui_test::CountColours(shot), 4);
    EXPECT_TRUE(ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, "operation-record-panel.png"));

    // The close box: logging stops, the panel goes.
    port::PostMessage(panel->Handle(), port::WM_CLOSE, 0, 0);
    // The close message is only posted, so nothing has stopped until the queue is pumped.
    Settle();
    EXPECT_EQ(AmIfIsOpelogEnabled(), 0);
    EXPECT_EQ(Led(), 0);
    EXPECT_TRUE(Panels().empty());
    // The manager must have dropped its pointer to the deleted panel.
    EXPECT_EQ(QvAmHarrowin().Opelog.Panel(), nullptr);

    // The entry line appears once although two handles were used, and the empty command left no
    // trace.
    EXPECT_EQ(Read(files[0]), "*** Operation Log Start\r\n"
                              ":UENTry:ID 1\r\n"
                              ":SOURce:STReam:STARt\r\n"
                              ":SOURce:STReam:STOP\r\n"
                              "*** minus five\r\n"
                              "### seven\r\n"
                              "### panel Ab\r\n"
                              "*** Operation Log End\r\n");
}

// Stops through the panel's button, then checks that a start whose file cannot be opened changes
// nothing.
TEST_F(OperationLog, StopButtonAndAnUnwritableFolder)
{
    Exec(20021);
    Settle();
    ASSERT_EQ(Panels().size(), 1u);
    ui_test::Click(*Panels()[0]->Button(CQvOlOpelogDlg::kStop));
    Settle();
    EXPECT_EQ(AmIfIsOpelogEnabled(), 0);
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(Led(), 0);

    // The folder is a file now: the start fails quietly.
    fs::remove_all(folder);
    // The folder path ends in a separator; without that last character the name can be taken by a
    // plain file, so no log can be created beneath it.
    std::ofstream(folder.string().substr(0, folder.string().size() - 1)) << "x";
    // Called directly because the command's own result does not carry the error code.
    EXPECT_NE(QvAmHarrowin().Opelog.Start(), 0);
    Settle();
    EXPECT_EQ(AmIfIsOpelogEnabled(), 0);
    // Start returns on the error before it reaches the panel or the LED.
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(Led(), 0);
    EXPECT_TRUE(boxes->boxes().empty());
    // Frees the name so that the folder can be made again.
    fs::remove(folder.string().substr(0, folder.string().size() - 1));
}

// Switching the result display off must show the remote control display and lock the panel;
// switching it on hides the display again.
TEST_F(OperationLog, ResultDisplayOffShowsTheRemoteControlDisplay)
{
    auto shown = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (dynamic_cast<CQvRemoteControlDisplayDlg *>(w) != nullptr)
                return w->isVisible() ? 1 : 0;
        return -1; // not made
    };
    // 0 rather than -1: the window already exists and is merely hidden.
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(AmIfSetResultDisplay(0), 1);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(AmIfIsPanelLock(), 1);
    EXPECT_EQ(AmIfSetResultDisplay(1), 1);
    EXPECT_EQ(shown(), 0);
    // Ends the test with the panel unlocked, whatever the calls above left.
    AmIfSetPanelLock(0);
}

} // namespace
