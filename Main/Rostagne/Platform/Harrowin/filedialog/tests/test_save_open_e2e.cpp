// Save and Open of the manager with the real dialogs, end to end: a
// framework-built plug-in on the two channels of an emulated module, the
// settings of all modules saved under a name typed on the on-screen keyboard
// (the progress bar shown for the two modules), the file listed by Open and
// the settings back in both channels.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvCcSelectDlg.h"
#include "CQvFlNameDialogs.h"
#include "CQvSoftKeyboardDlg.h"
#include "PluginOverEmulator.h"

#include "emulator/module_personality.h"
#include "framework/CommonParams.h"
#include "framework/Parameter.h"
#include "port/paths.h"
#include "port/ui/message_pump.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr uint16_t kLevelModule = 0x7E02, kNarrowModule = 0x7E04;

// Plays the operator: answers each window of the flow as it comes up.
class Operator : public QObject
{
  public:
    Operator()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] { Step(); });
        timer.start();
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [this] {
            timedOut = true;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QDialog *>(w); dialog != nullptr && dialog->isVisible())
                    dialog->done(QDialog::Rejected);
        });
        deadline.start(15000);
        qApp->installEventFilter(this);
    }
    ~Operator() override { qApp->removeEventFilter(this); }

    std::vector<int> selects; // the item chosen in each select window, in turn
    std::string typed;        // what the keyboard types
    std::string chosenFile;   // what the file list gives
    std::vector<std::string> selectTitles;
    std::string proposedName; // what the name box showed first
    std::string inputTitle;
    std::vector<std::string> listed; // the file list
    bool progressBarShown = false;
    bool timedOut = false;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The bar comes up on the open progress window with its range.
        if (event->type() == QEvent::Show)
            if (auto *bar = qobject_cast<QProgressBar *>(watched))
                if (dynamic_cast<CQvFlProgressDlg *>(bar->parentWidget()) != nullptr &&
                    bar->parentWidget()->isVisible() && bar->maximum() == 2)
                    progressBarShown = true;
        return false;
    }

  private:
    void Step()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto *keyboard = dynamic_cast<CQvSoftKeyboardDlg *>(w)) {
                keyboard->Box()->clear();
                for (char c : typed)
                    for (const auto &[id, key] : CQvSoftKeyboardDlg::KeyMap())
                        if (key.Normal == c) {
                            keyboard->Key(static_cast<int>(id))->click();
                            break;
                        }
                keyboard->OnOkKey();
                return;
            }
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto *select = dynamic_cast<CQvCcSelectDlg *>(w)) {
                selectTitles.push_back(select->Title.toStdString());
                const std::size_t n = selectTitles.size() - 1;
                if (n < selects.size())
                    select->Item(selects[n])->click();
                return;
            }
            if (auto *input = dynamic_cast<CQvFlFileNameInputDlg *>(w)) {
                if (!keyboardUsed) {
                    keyboardUsed = true;
                    proposedName = input->NameBox()->text().toStdString();
                    inputTitle = input->Title.toStdString();
                    QPushButton *button = input->KeyboardButton();
                    QTimer::singleShot(0, button, [button] { button->click(); });
                } else if (input->NameBox()->text().toStdString() == typed) {
                    QPushButton *ok = input->OkButton();
                    QTimer::singleShot(0, ok, [ok] { ok->click(); });
                }
                return;
            }
            if (auto *files = dynamic_cast<CQvFlFileNameSelectDlg *>(w)) {
                listed.clear();
                for (int i = 0; i < files->List()->count(); ++i)
                    listed.push_back(files->List()->item(i)->text().toStdString());
                const auto found =
                    files->List()->findItems(QString::fromStdString(chosenFile), Qt::MatchExactly);
                if (!found.empty()) {
                    files->List()->setCurrentItem(found.front());
                    files->OkButton()->click();
                }
                return;
            }
        }
    }

    QTimer timer, deadline;
    bool keyboardUsed = false;
};

class SaveOpenOverTheManager : public fakes::PluginOverEmulator
{
  protected:
    void SetUp() override
    {
        emulator::ModuleApplication app;
        app.bigEndian = true;
        framework::TParamMgr params(true);
        framework::CreateCommonParameters(params, 0);
        for (int i = 0; i < params.Count(); ++i)
            app.itemWidths[params[i]->ID()] = static_cast<uint16_t>(params[i]->BinarySize());
        app.itemWidths[kLevelModule] = 8;
        app.itemWidths[kNarrowModule] = 8;
        settingFolder = fs::path(port::documentsPath("Velmora\\Orvelin\\UserData\\Setting\\"));
        // Made when the manager loads; emptied for this run.
        fs::remove_all(settingFolder);
        fs::create_directories(settingFolder);
        ASSERT_NO_FATAL_FAILURE(StartPlugin("TestKeypadApp.dll", app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        for (int32_t i = 0; i < count; ++i) {
            const CQvApIfAPIIF *plugin = QvAmHarrowin().AppModules.GetAppModuleIF(list[i]);
            ASSERT_NE(plugin, nullptr);
            plugin->ApIfNotifyStartupFinished(list[i]);
            // The module's two channels in unit 1 (the fixture's extension
            // unit has a third, which Save and Open do not offer).
            const QVCHANNELINFO *info = AmIfGetChannelInfo(list[i]);
            if (info != nullptr && info->lpSlotInfo != nullptr && info->lpSlotInfo->lpUnitInfo != nullptr &&
                info->lpSlotInfo->lpUnitInfo->dwUnitID == 1)
                channels.push_back(list[i]);
        }
        ASSERT_EQ(channels.size(), 2u);
        PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    }

    // The plug-in's "Keypad" setting dialog of a channel's window.
    QWidget *OpenSetting(HQVCHANNEL channel)
    {
        const CQvApIfAPIIF *plugin = QvAmHarrowin().AppModules.GetAppModuleIF(channel);
        const QVWINDOWINFO *info = plugin != nullptr ? plugin->ApIfGetWindowInfo(channel) : nullptr;
        QWidget *window = info != nullptr ? port::ui::WidgetOf(info->hWindow) : nullptr;
        if (window == nullptr)
            return nullptr;
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Keypad")) {
                b->click();
                break;
            }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("Form_KeypadSetting") && w->isVisible())
                return w;
        return nullptr;
    }
    // Stores a level through the dialog (what the operator would type).
    void SetLevel(HQVCHANNEL channel, const char *level)
    {
        QWidget *dialog = OpenSetting(channel);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>("EdtLevel")->setText(QString::fromLatin1(level));
        dialog->findChild<QAbstractButton *>("CmdOK")->click();
        ASSERT_FALSE(dialog->isVisible());
    }
    // The level the dialog shows.
    std::string Level(HQVCHANNEL channel)
    {
        QWidget *dialog = OpenSetting(channel);
        if (dialog == nullptr)
            return "(no dialog)";
        const std::string shown = dialog->findChild<QLineEdit *>("EdtLevel")->text().toStdString();
        dialog->findChild<QAbstractButton *>("CmdOK")->click();
        return shown;
    }

    fs::path settingFolder;
    std::vector<HQVCHANNEL> channels;
};

TEST_F(SaveOpenOverTheManager, SaveAllUnderATypedNameThenOpenItBack)
{
    ASSERT_NO_FATAL_FAILURE(SetLevel(channels[0], "1.234"));
    ASSERT_NO_FATAL_FAILURE(SetLevel(channels[1], "4.321"));
    ASSERT_EQ(Level(channels[0]), "1.234");
    ASSERT_EQ(Level(channels[1]), "4.321");
    {
        Operator op;
        op.selects = {0, 0}; // "All", then "Setting" when asked
        op.typed = "run48";
        AmIfExecCommand(AmIfGetCommandID_ByDllName(nullptr, 20003));
        EXPECT_FALSE(op.timedOut);
        // The targets, then the data type of all modules.
        EXPECT_EQ(op.selectTitles, (std::vector<std::string>{"Save", "Save ALL"}));
        EXPECT_EQ(op.inputTitle, "File Name \"ALL\"");
        EXPECT_EQ(op.proposedName.size(), std::string("20261216T090000000_ALL.CND").size())
            << op.proposedName;
        EXPECT_TRUE(op.progressBarShown);
    }
    const fs::path saved = settingFolder / "run48.CND";
    ASSERT_TRUE(fs::is_regular_file(saved));
    EXPECT_GT(fs::file_size(saved), 0u);
    // Each channel of the module has a file of its own beside it.
    EXPECT_TRUE(fs::is_regular_file(settingFolder / "run48_U010101.E10"));
    EXPECT_TRUE(fs::is_regular_file(settingFolder / "run48_U010102.E10"));
    EXPECT_TRUE(boxes->boxes().empty());

    ASSERT_NO_FATAL_FAILURE(SetLevel(channels[0], "0.007"));
    ASSERT_NO_FATAL_FAILURE(SetLevel(channels[1], "0.008"));
    ASSERT_EQ(Level(channels[0]), "0.007");
    {
        Operator op;
        op.selects = {0}; // "All"
        op.chosenFile = "run48.CND";
        AmIfExecCommand(AmIfGetCommandID_ByDllName(nullptr, 20002));
        EXPECT_FALSE(op.timedOut);
        EXPECT_EQ(op.selectTitles, (std::vector<std::string>{"Open"}));
        EXPECT_EQ(op.listed, (std::vector<std::string>{"run48.CND"}));
    }
    EXPECT_EQ(Level(channels[0]), "1.234");
    EXPECT_EQ(Level(channels[1]), "4.321");
}

} // namespace
