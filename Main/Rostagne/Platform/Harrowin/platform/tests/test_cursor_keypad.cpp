// The cursor keypad window end to end: a framework-built plug-in loaded by
// the real manager over an emulated module opens the manager's window from
// its setting dialog; what the operator types there reaches the module.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvCcCursorKeypadDlg.h"
#include "CQvCcKeypadDlg.h"
#include "PluginOverEmulator.h"

#include "emulator/module_personality.h"
#include "framework/CommonParams.h"
#include "framework/Parameter.h"
#include "port/ui/message_pump.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kGroup = 58;
constexpr uint16_t kLevelModule = 0x7E02, kNarrowModule = 0x7E04;

std::vector<uint8_t> Value64(int64_t v)
{
    std::vector<uint8_t> bytes(8);
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<std::size_t>(7 - i)] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
    return bytes;
}

CQvCcCursorKeypadDlg *OpenKeypadWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = dynamic_cast<CQvCcCursorKeypadDlg *>(w); window != nullptr && window->isVisible())
            return window;
    return nullptr;
}

// Ends a window still open after three seconds, so that a window that
// failed to close fails its test instead of hanging it.
class Watchdog
{
  public:
    Watchdog()
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (CQvCcCursorKeypadDlg *keypad = OpenKeypadWindow()) {
                fired = true;
                keypad->EndWindow();
            }
        });
        timer.start(3000);
    }
    QTimer timer;
    bool fired = false;
};

class CursorKeypadOverTheManager : public fakes::PluginOverEmulator
{
  protected:
    void SetUp() override
    {
        CQvCcCursorKeypadDlg::SetKeypadFirst(true);
        emulator::ModuleApplication app;
        app.bigEndian = true;
        framework::TParamMgr params(true);
        framework::CreateCommonParameters(params, 0);
        for (int i = 0; i < params.Count(); ++i)
            app.itemWidths[params[i]->ID()] = static_cast<uint16_t>(params[i]->BinarySize());
        app.itemWidths[kLevelModule] = 8;
        app.itemWidths[kNarrowModule] = 8;
        ASSERT_NO_FATAL_FAILURE(StartPlugin("TestKeypadApp.dll", app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_GT(count, 0);
        const CQvApIfAPIIF *plugin = QvAmHarrowin().AppModules.GetAppModuleIF(list[0]);
        ASSERT_NE(plugin, nullptr);
        const QVWINDOWINFO *info = plugin->ApIfGetWindowInfo(list[0]);
        ASSERT_NE(info, nullptr);
        window = port::ui::WidgetOf(info->hWindow);
        ASSERT_NE(window, nullptr);
        plugin->ApIfNotifyStartupFinished(list[0]);
        ASSERT_TRUE(PumpUntil([&] { return window->isEnabled(); }));
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Keypad"))
                settingButton = b;
        ASSERT_NE(settingButton, nullptr);
    }

    QWidget *OpenDialog()
    {
        settingButton->click();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("Form_KeypadSetting") && w->isVisible())
                return w;
        return nullptr;
    }

    // Opens the keypad window from the edit and clicks the keys of `keys`
    // ("0".."9", ".", "Enter") on it while it runs; what the window showed.
    struct Seen {
        bool opened = false;
        std::string title;
        std::string range;
        bool closed = false;
    };
    Seen EditWithKeys(QWidget *dialog, const char *edit, const std::string &keys)
    {
        Seen seen;
        Watchdog watchdog;
        QTimer::singleShot(0, [&] {
            CQvCcCursorKeypadDlg *keypad = OpenKeypadWindow();
            if (keypad == nullptr)
                return;
            seen.opened = true;
            seen.title = keypad->TitleText().toStdString();
            seen.range = keypad->RangeLine()->text().toStdString();
            std::istringstream in(keys);
            std::string token;
            while (in >> token) {
                const int id = token == "."       ? kQvCcKeyPoint
                               : token == "Enter" ? kQvCcKeyEnter
                                                  : 1001 + (token[0] - '0');
                keypad->KeypadPage()->Key(id)->click();
            }
        });
        auto *line = dialog->findChild<QLineEdit *>(QString::fromLatin1(edit));
        EXPECT_NE(line, nullptr) << edit;
        if (line != nullptr)
            QTest::mouseClick(line, Qt::LeftButton);
        seen.closed = OpenKeypadWindow() == nullptr && !watchdog.fired;
        return seen;
    }

    std::vector<uint8_t> Item(uint16_t id) const
    {
        const std::optional<emulator::ModulePersonality> module = unit.personality(1);
        const std::optional<emulator::SettingItem> item =
            module ? module->settingItem(kGroup, id) : std::nullopt;
        return item ? item->value : std::vector<uint8_t>{};
    }

    QWidget *window = nullptr;
    QAbstractButton *settingButton = nullptr;
};

TEST_F(CursorKeypadOverTheManager, TypedRealValueReachesTheModuleInThousandths)
{
    QWidget *dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    const Seen seen = EditWithKeys(dialog, "EdtLevel", "1 . 5 Enter");
    EXPECT_TRUE(seen.opened);
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(seen.title, "Level");
    EXPECT_EQ(seen.range, "0 to 10  (Step 0.001)") << "no unit: two blanks";
    EXPECT_EQ(dialog->findChild<QLineEdit *>("EdtLevel")->text().toStdString(), "1.500");
    dialog->findChild<QAbstractButton *>("CmdOK")->click();
    EXPECT_EQ(Item(kLevelModule), Value64(1500));
    EXPECT_EQ(Item(kNarrowModule), Value64(1001));
}

// The step grid lifts 1.002 to 1.005, above the maximum: the plug-in's
// callback refuses it (2) and the edit keeps its value.
TEST_F(CursorKeypadOverTheManager, RefusedValueKeepsTheCallersValue)
{
    QWidget *dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    const Seen seen = EditWithKeys(dialog, "EdtNarrow", "1 . 0 0 2 Enter");
    EXPECT_TRUE(seen.opened);
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(dialog->findChild<QLineEdit *>("EdtNarrow")->text().toStdString(), "1.001");
    dialog->findChild<QAbstractButton *>("CmdOK")->click();
    EXPECT_EQ(Item(kNarrowModule), Value64(1001));
}

// The export: a request outside the 13-digit field shows nothing; a press
// outside the running window closes it with the value unchanged.
TEST_F(CursorKeypadOverTheManager, ExportChecksTheRangeAndClosesOnAPressOutside)
{
    int64_t seenValue = -1;
    QVCURSORKEYPADINFO info{};
    info.dwSignKind = 2;
    info.llMinimum = 0;
    info.llMaximum = 10000000000000;
    info.lpszTitle = "Outside";
    info.dwStep = 1;
    info.llValue = 55;
    EXPECT_EQ(AmIfShowCursorKeypadWindow(&info), 0);

    info.llMaximum = 9999999999999;
    Watchdog watchdog;
    QTimer::singleShot(0, [&] {
        CQvCcCursorKeypadDlg *keypad = OpenKeypadWindow();
        if (keypad == nullptr)
            return;
        seenValue = info.llValue;
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(2, 2));
    });
    EXPECT_EQ(AmIfShowCursorKeypadWindow(&info), 1);
    EXPECT_EQ(seenValue, 55) << "the window ran";
    EXPECT_EQ(info.llValue, 55);
    EXPECT_EQ(OpenKeypadWindow(), nullptr);
    EXPECT_FALSE(watchdog.fired) << "closed by the press";
}

} // namespace
