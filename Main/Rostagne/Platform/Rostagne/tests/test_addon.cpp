// The add-on application as the main program runs it: the real manager binds
// Corbane on the extension unit's channel over emulated units; the system
// menu's add-on list hands the chosen folder over, the window takes the
// folder's title and runs its script, which requires the Lua modules of
// Script/Common and fills log, table, chart and gauge tabs; a picture of
// the window.
#include "CQvButtons.h"
#include "CQvCcCursorKeypadDlg.h"
#include "CQvSelectorDlg.h"
#include "CQvShortCutDlg.h"
#include "CQvSystemMenuDlg.h"
#include "MainWndFixture.h"

#include "QtTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace
{

// Writes a demo add-on folder and starts the main window before each test, then waits until the
// add-on's own window is enabled. The tests reach that window and its title through the channel
// handle in addOn.
class AddOn : public MainWndTest
{
  protected:
    void SetUp() override
    {
        // Must be set before the base SetUp, which writes it to Ver.txt.
        verText = "MU100G,INFO,TestFakeModuleApp.dll,Fake module\nExt,INFO,Corbane.dll,Add-on\n";
        MainWndTest::SetUp();
        // Only now is the program path known. Clearing the folder also keeps copy_file below from
        // failing on a module left by an interrupted run.
        fs::remove_all(program / "Script");
        fs::create_directories(program / "Script" / "Demo");
        // The test below checks this script's results by position and text: four tabs in this
        // order, two log lines after loading, three gauges, the Settings button and the Level
        // field with its range. Change both together.
        std::ofstream(program / "Script" / "Demo" / "Main.lua")
            << "gui.state = 'running'\nremote.command(':SOUR:FROM:ADDON')\n"
               "log = gui.add_tab('log', 'Log')\n"
               "local quessel = require 'Quessel'\nrequire 'riravodu'\n"
               "log:add('modules ' .. type(quessel.DlgOpen) .. ' ' .. riravodu.GetLaneNum())\n"
               "tab = gui.add_tab('table', 'Results')\n"
               "chart = gui.add_tab('chart', 'Chart')\n"
               "line = chart:add_series('line', 'Tx') bars = chart:add_series('bar', 'Errors')\n"
               "for i = 1, 8 do line:add(i, i * i) bars:add(i, i % 3) end\n"
               "png = gui.user_data_dir .. '/addon-chart.png'\n"
               "log:add('saved ' .. tostring(chart:save(png)) .. ' ' .. png)\n"
               "gauges = gui.add_tab('gauge', 'Gauges')\n"
               "for i = 1, 3 do gauges:add_gauge('Lane ' .. i, 0, 100, 10, 80):set_value(i * 30) end\n"
               "d = gui.new_dialog('Level')\n"
               "d:add_num_field('level', 'Level', 'dB', -5, 5, 1.5, 1)\n"
               "b = gui.add_button('Settings', function()\n"
               "  if d:show() then log:add('level ' .. d.level) end end)\n"
               "b.threaded = false\n";
        // The Lua modules the build puts in Script/Common, where a script's
        // require finds them.
        fs::create_directories(program / "Script" / "Common");
        for (const char *module : {"Quessel.so", "riravodu.so"})
            fs::copy_file(fs::path(ORVELIN_BUILD_PROGRAM_DIR) / "Script" / "Common" / module,
                          program / "Script" / "Common" / module);
        std::ofstream(program / "Script" / "Demo" / "Main.property")
            << "[Title]\nName=Demo Add-on\nVersion=1.0\n";
        // The script folder is complete before the window starts.
        Start();
        addOn = wnd->FindChannelHandle(2, 1, 1);
        ASSERT_NE(addOn, nullptr);
        // The window is enabled once the start-up notice reached it.
        ASSERT_TRUE(PumpUntil(
            [&] {
                QWidget *w = Window();
                return w != nullptr && w->isEnabled();
            },
            30000));
    }
    void TearDown() override
    {
        // The base fixture does not clear this folder, so it would otherwise stay behind for the
        // next test.
        fs::remove_all(program / "Script");
        MainWndTest::TearDown();
    }

    // Asks for the window on each call and gives null while the channel has no window information,
    // so it can be polled during start-up.
    QWidget *Window() const
    {
        const QVWINDOWINFO *info = AmIfGetWindowInfo(addOn);
        return info != nullptr ? port::ui::WidgetOf(info->hWindow) : nullptr;
    }
    std::string Title() const
    {
        const QVWINDOWINFO *info = AmIfGetWindowInfo(addOn);
        return info != nullptr && info->lpszTitle != nullptr ? info->lpszTitle : "<none>";
    }

    HQVCHANNEL addOn = nullptr;
};

// Runs as one chain in which each step needs the one before: choose the folder, wait for the
// script, look at the window and its tabs, then open the script's dialog and the keypad from it.
TEST_F(AddOn, TheListsChoiceLoadsTheScript)
{
    EXPECT_EQ(Title(), "Add-on");
    EXPECT_EQ(AmIfGetModuleState(addOn)->wChannelCond, 0);
    CQvShortCutDlg *bar = wnd->ShortCutDlg();
    ui_test::Click(*bar->Button(CQvShortCutDlg::IDC_SYSTEM_MENU));
    // The menu opens over time; its entry is clicked only once it has its full height.
    ASSERT_TRUE(PumpUntil([&] { return bar->SystemMenu().height() == CQvShortCutDlg::kMenuHeight; }));
    // Queued before the click below, because the click opens a modal list and the timer is served
    // by that list's own event loop. An ASSERT in here leaves only the lambda, not the test.
    QTimer::singleShot(0, [&] {
        auto *list = dynamic_cast<CQvSelectorDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        list->List()->setCurrentItem(list->List()->topLevelItem(0));
        ui_test::Click(*list->OkButton());
    });
    ui_test::Click(*bar->SystemMenu().Entry(1034));
    // The new title comes from Name in Main.property and shows that the folder has been taken
    // over.
    ASSERT_TRUE(PumpUntil([&] { return Title() == "Demo Add-on"; }));
    EXPECT_EQ(Ini("ExtendedApp", "CurrentAppDir"), (program / "Script" / "Demo").string());
    EXPECT_EQ(AmIfGetModuleState(addOn)->wChannelCond, 0x40);
    // The script's command reached the module channel's plug-in.
    bool sent = false;
    // Looks for the command in any of the recorded calls, as neither their number nor their order
    // matters here.
    for (const std::string &call : CallsStarting("ApIfRemoteControl"))
        sent = sent || call.find(":SOUR:FROM:ADDON") != std::string::npos;
    EXPECT_TRUE(sent);
    EXPECT_TRUE(boxes->boxes().empty());

    QWidget *window = Window();
    ASSERT_NE(window, nullptr);
    QLabel *title = nullptr;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->text() == "Demo Add-on")
            title = label;
    EXPECT_NE(title, nullptr);
    // Gives the window time to lay out and paint its new tabs before the picture is taken.
    Pump(50);
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.size(), window->size());
    EXPECT_GE(shot.width(), 400);
    EXPECT_GE(shot.height(), 200);
    EXPECT_GE(ui_test::CountColours(shot), 3);
    EXPECT_TRUE(ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, "addon-window.png"));

    // The script's tabs and button; the button's dialog opens the manager's
    // keypad from its number field.
    auto *pages = window->findChild<QTabWidget *>();
    ASSERT_NE(pages, nullptr);
    // Fatal on purpose, since the pages are fetched by index from here on.
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(1).toStdString(), "Results");
    EXPECT_EQ(pages->tabText(2).toStdString(), "Chart");
    EXPECT_EQ(pages->tabText(3).toStdString(), "Gauges");
    // The chart's picture where the script saved it, under the user data
    // folder; the gauge tab with its three gauges.
    auto *log = pages->widget(0)->findChild<QPlainTextEdit *>();
    ASSERT_NE(log, nullptr);
    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    ASSERT_TRUE(lines[1].startsWith(QStringLiteral("saved true "))) << lines[1].toStdString();
    // "saved true " is 11 characters long, so the rest of the line is the path.
    const QString png = lines[1].mid(11);
    EXPECT_TRUE(png.startsWith(QString::fromStdString((program / "home").string())));
    const QImage picture(png);
    EXPECT_FALSE(picture.isNull());
    EXPECT_GE(ui_test::CountColours(picture), 8);
    // The picture lies outside the Script folder, so TearDown would not remove it.
    fs::remove(png.toStdString());
    EXPECT_EQ(pages->widget(3)->findChildren<QLabel *>().size(), 3);
    QWidget *settings = nullptr;
    // Searches by the text property rather than by class, so it works for whatever widget the tool
    // bar uses; widgets without that property yield an empty string.
    for (QWidget *w : window->findChild<QToolBar *>()->findChildren<QWidget *>())
        if (w->property("text").toString() == "Settings")
            settings = w;
    ASSERT_NE(settings, nullptr);
    // Filled in by the nested timers and checked after the click has returned. The start values
    // differ from the expected ones, so the checks fail if the keypad never appears.
    int64_t keypadMin = 0, keypadMax = 0, keypadValue = 0;
    bool dialogDisabled = false;
    QTimer::singleShot(50, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName().toStdString(), "Form_CustomDlg");
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Level");
        auto *edit = dialog->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), "1.5");
        // The same pattern one level deeper: armed before the field is clicked, served while the
        // keypad is open. Closing the keypad lets the click on the field return, and only then is
        // OK pressed.
        QTimer::singleShot(50, [&, dialog] {
            auto *keypad = dynamic_cast<CQvCcCursorKeypadDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(keypad, nullptr);
            keypadMin = keypad->Request()->llMinimum;
            keypadMax = keypad->Request()->llMaximum;
            keypadValue = keypad->Request()->llValue;
            dialogDisabled = !dialog->isEnabled();
            keypad->EndWindow();
        });
        ui_test::Click(*edit);
        QWidget *ok = dialog->findChild<QWidget *>("CmdOK");
        ASSERT_NE(ok, nullptr);
        ui_test::Click(*ok);
    });
    ui_test::Click(*settings);
    // The keypad works in whole steps of the field's one decimal place, so -5, 5 and 1.5 arrive as
    // -50, 50 and 15.
    EXPECT_EQ(keypadMin, -50);
    EXPECT_EQ(keypadMax, 50);
    EXPECT_EQ(keypadValue, 15);
    EXPECT_TRUE(dialogDisabled);
    // The last line appears only if the dialog reported OK. The level is still 1.5 because the
    // keypad was closed without an entry.
    EXPECT_EQ(log->toPlainText().toStdString(),
              "modules function 10\n" + lines[1].toStdString() + "\nlevel 1.5");
    EXPECT_TRUE(boxes->boxes().empty());
}

} // namespace
