// The cursor keypad window end to end: a framework-built plug-in loaded by
// the real manager over an emulated module opens the manager's window from
// its setting dialog; what the operator types there reaches the module.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvCcCursorKeypadDlg.h"
#include "CQvCcKeypadDlg.h"
#include "CQvSoftKeyboardDlg.h"
#include "PluginOverEmulator.h"

#include "emulator/module_personality.h"
#include "framework/CommonParams.h"
#include "framework/Parameter.h"
#include "port/ui/message_pump.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kGroup = 58;
// The items behind the edits EdtLevel and EdtNarrow. SetUp gives both a width of eight bytes, the
// size Value64 builds.
constexpr uint16_t kLevelModule = 0x7E02, kNarrowModule = 0x7E04;

// The big-endian bytes of a 64-bit value, as the module holds them: 1500 is 0x05DC, so byte 6 is
// 0x05, byte 7 is 0xDC and the rest are zero. The cast to unsigned before the shift keeps the bit
// pattern of a negative value.
std::vector<uint8_t> Value64(int64_t v)
{
    std::vector<uint8_t> bytes(8);
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<std::size_t>(7 - i)] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
    return bytes;
}

// The keypad window on screen, or null. Hidden windows are passed over because a closed window
// object may still exist, and the tests take null as proof that the window has closed.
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
    // Has to be created before the call that opens the window, since that call blocks; the timer
    // then fires from the window's own event loop. The timer is a member, so leaving the scope
    // stops it and no late shot reaches a later test.
    Watchdog()
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (CQvCcCursorKeypadDlg *keypad = OpenKeypadWindow()) {
                // Set when a window was really found open, so a shot after a normal close does not
                // count as a failure.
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
        // A static setting, so it is made before any window exists. The tests press the keys of
        // the keypad page.
        CQvCcCursorKeypadDlg::SetKeypadFirst(true);
        emulator::ModuleApplication app;
        app.bigEndian = true;
        framework::TParamMgr params(true);
        framework::CreateCommonParameters(params, 0);
        for (int i = 0; i < params.Count(); ++i)
            app.itemWidths[params[i]->ID()] = static_cast<uint16_t>(params[i]->BinarySize());
        // The two items of the test plug-in are added by hand to the widths of the common
        // parameters, before StartPlugin takes the description.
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
        // Start-up must be reported first; until its messages are handled the window is disabled
        // and the click in OpenDialog would have no effect.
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
        // True when the window went away through the keys themselves; a window ended by the
        // watchdog leaves it false.
        bool closed = false;
    };
    // The order of the steps matters: the watchdog and the queued key presses must be in place
    // before the mouse click, because the click returns only when the keypad window has ended.
    Seen EditWithKeys(QWidget *dialog, const char *edit, const std::string &keys)
    {
        Seen seen;
        Watchdog watchdog;
        // A zero timer fires on the next pass of an event loop, here the one the keypad window
        // runs, so the window is already open when the lambda looks for it.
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
                // Digit keys have consecutive ids from 1001 for 0, so "5" becomes 1006. The tokens
                // must be separated by blanks, as only the first character of a digit token is
                // used.
                const int id = token == "."       ? kQvCcKeyPoint
                               : token == "Enter" ? kQvCcKeyEnter
                                                  : 1001 + (token[0] - '0');
                keypad->KeypadPage()->Key(id)->click();
            }
        });
        auto *line = dialog->findChild<QLineEdit *>(QString::fromLatin1(edit));
        // A fatal assertion cannot be used in a function that returns a value, so a missing edit
        // is reported here and the click is skipped.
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

// Follows one value through the chain: the keys 1 . 5 appear in the edit as 1.500 and reach the
// module as 1500, since the plug-in sends thousandths.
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
    // The edit nobody touched goes by the same rule: its 1.001 is held as 1001.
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
    // A refused entry still closes the window; the refusal shows in the unchanged edit.
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(dialog->findChild<QLineEdit *>("EdtNarrow")->text().toStdString(), "1.001");
    dialog->findChild<QAbstractButton *>("CmdOK")->click();
    // Neither the typed 1002 nor the lifted 1005 arrives: OK works from the value the edit kept.
    EXPECT_EQ(Item(kNarrowModule), Value64(1001));
}

// The export: a request outside the 13-digit field shows nothing; a press
// outside the running window closes it with the value unchanged.
TEST_F(CursorKeypadOverTheManager, ExportChecksTheRangeAndClosesOnAPressOutside)
{
    // Differs from the 55 put into the request, so finding 55 later proves that the lambda ran
    // while the window was open.
    int64_t seenValue = -1;
    QVCURSORKEYPADINFO info{};
    info.dwSignKind = 2;
    info.llMinimum = 0;
    // This maximum has 14 digits, one more than the field holds. The call must return 0 at once;
    // nothing is queued here that could close a window.
    info.llMaximum = 10000000000000;
    info.lpszTitle = "Outside";
    info.dwStep = 1;
    info.llValue = 55;
    EXPECT_EQ(AmIfShowCursorKeypadWindow(&info), 0);

    // The largest 13-digit number, so the same request is now accepted.
    info.llMaximum = 9999999999999;
    Watchdog watchdog;
    QTimer::singleShot(0, [&] {
        CQvCcCursorKeypadDlg *keypad = OpenKeypadWindow();
        if (keypad == nullptr)
            return;
        seenValue = info.llValue;
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(2, 2));
    });
    // The result 1 says that the window was shown, not that a value was entered; the value is
    // unchanged after the press outside.
    EXPECT_EQ(AmIfShowCursorKeypadWindow(&info), 1);
    EXPECT_EQ(seenValue, 55) << "the window ran";
    EXPECT_EQ(info.llValue, 55);
    EXPECT_EQ(OpenKeypadWindow(), nullptr);
    EXPECT_FALSE(watchdog.fired) << "closed by the press";
}

// Input as the operator gives it: through the window system to the top-level
// window, which Qt holds back while a modal window blocks it.
void RealClick(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    QWidget *top = w->window();
    // The centre of the widget is converted to the coordinates of its top-level window, because
    // the event is given to that window. The window must have been shown before, as windowHandle()
    // is null until the native window exists.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

void RealKey(QWidget *top, Qt::Key key)
{
    ASSERT_NE(top, nullptr);
    // The key goes to the window and Qt passes it on to the widget with the focus, as with a real
    // keyboard.
    QTest::keyClick(top->windowHandle(), key);
}

QWidget *VisibleWindow(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == objectName)
            return w;
    return nullptr;
}

// Null when no visible button has the text; RealClick then fails on its own assertion and does not
// use a null pointer.
QAbstractButton *ButtonWithText(QWidget *window, const QString &text)
{
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text() == text)
            return b;
    return nullptr;
}

// Found by its class. Returning a plain QWidget lets the function serve directly as the popup
// entry of a test case.
QWidget *OpenKeyboard()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (dynamic_cast<CQvSoftKeyboardDlg *>(w) != nullptr && w->isVisible())
            return w;
    return nullptr;
}

// Closes every pop-up and the nested dialog still open after five seconds, so
// that input that never arrived fails the test instead of hanging it.
class PopupWatchdog
{
  public:
    // The timer repeats, unlike the one in Watchdog, because one test opens several windows in a
    // row. Each expiry closes a single window and leaves the next for the following one.
    PopupWatchdog()
    {
        timer.setInterval(5000);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (CQvCcCursorKeypadDlg *keypad = OpenKeypadWindow()) {
                fired = true;
                keypad->EndWindow();
                return;
            }
            // Pop-ups come before the nested dialog that opened them: an inner modal loop has to
            // end before the outer one can return.
            for (QWidget *w : {VisibleWindow("SelectWindow"), VisibleWindow("Form_CustomKeypad"),
                               OpenKeyboard(), VisibleWindow("Form_NestedSetting")})
                if (auto *d = qobject_cast<QDialog *>(w)) {
                    fired = true;
                    // Rejecting the dialog ends its modal loop as a cancel, so the blocked call
                    // returns to the test.
                    d->reject();
                    return;
                }
        });
        timer.start();
    }
    QTimer timer;
    bool fired = false;
};

// A setting dialog run modally from another one (as the stream editor runs
// from the stream dialog) opens each kind of pop-up: the manager's cursor
// keypad, select window and keyboard, and the framework's own keypad. Each
// takes real clicks and keys while the dialog's modal loop runs, gives its
// value and closes; the close button and Escape cancel.
TEST_F(CursorKeypadOverTheManager, PopUpsOfAModalDialogTakeRealInput)
{
    QWidget *dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        const char *name;
        const char *control;                  // clicked in the nested dialog
        std::function<QWidget *()> popup;     // the open pop-up
        std::function<void(QWidget *)> input; // given to it
        const char *shows;                    // the control that shows the value
        const char *text;                     // its text afterwards
    };
    const auto cursorKeypad = [] { return static_cast<QWidget *>(OpenKeypadWindow()); };
    const auto cursorKey = [](QWidget *w, char digit) {
        // The same ids as in EditWithKeys: '2' gives 1003.
        const int id = digit == '.' ? kQvCcKeyPoint : 1001 + (digit - '0');
        RealClick(static_cast<CQvCcCursorKeypadDlg *>(w)->KeypadPage()->Key(id));
    };
    const auto ownKeypad = [] { return VisibleWindow("Form_CustomKeypad"); };
    const auto ownKey = [](QWidget *w, const char *text) {
        RealClick(ButtonWithText(w, QString::fromLatin1(text)));
    };
    // The cases run in this order in one nested dialog, and later ones rely on earlier ones. The
    // cancel cases expect the value entered before them: 2.500 after a discarded 7, and 42.0 after
    // a discarded 7 and 9.
    const Case cases[] = {
        {"cursor keypad: keys, then Enter", "EdtLevel", cursorKeypad,
         [&](QWidget *w) {
             cursorKey(w, '2');
             cursorKey(w, '.');
             cursorKey(w, '5');
             RealKey(w, Qt::Key_Return);
         },
         "EdtLevel", "2.500"},
        {"cursor keypad: its close button", "EdtLevel", cursorKeypad,
         [&](QWidget *w) {
             cursorKey(w, '7');
             RealClick(static_cast<CQvCcCursorKeypadDlg *>(w)->CloseButton());
         },
         "EdtLevel", "2.500"},
        {"select window: an item", "BtnChoice", [] { return VisibleWindow("SelectWindow"); },
         [](QWidget *w) { RealClick(ButtonWithText(w, QStringLiteral("Gamma"))); }, "BtnChoice", "Gamma"},
        {"keyboard: a key, then OK", "EdtLabel", OpenKeyboard,
         [](QWidget *w) {
             auto *keyboard = static_cast<CQvSoftKeyboardDlg *>(w);
             // One key gives a text of three characters, so the keyboard starts from the text
             // already in the edit and not from an empty line.
             RealClick(keyboard->Key(4079)); // "a"
             RealClick(keyboard->Button(CQvSoftKeyboardDlg::kOk));
         },
         "EdtLabel", "aba"},
        {"own keypad: keys, then Enter", "BtnOwnKeypad", ownKeypad,
         [&](QWidget *w) {
             ownKey(w, "4");
             ownKey(w, "2");
             RealKey(w, Qt::Key_Return);
         },
         "EdtOwnKeypad", "42.0"},
        {"own keypad: Escape", "BtnOwnKeypad", ownKeypad,
         [&](QWidget *w) {
             ownKey(w, "7");
             RealKey(w, Qt::Key_Escape);
         },
         "EdtOwnKeypad", "42.0"},
        {"own keypad: its close button", "BtnOwnKeypad", ownKeypad,
         [&](QWidget *w) {
             ownKey(w, "9");
             // findChild without a name returns the first tool button it finds, which here is the
             // close button.
             RealClick(w->findChild<QToolButton *>());
         },
         "EdtOwnKeypad", "42.0"},
    };
    struct Seen {
        bool opened = false;
        bool closed = false;
        std::string text;
    };
    // The results are collected inside the modal loops and checked after the dialogs have ended,
    // so a mismatch in one case does not keep the others from running.
    std::vector<Seen> seen(std::size(cases));
    bool nestedRan = false;
    PopupWatchdog watchdog;
    QTimer::singleShot(0, [&] {
        QWidget *nested = VisibleWindow("Form_NestedSetting");
        // Another active modal window, or none, means the dialog did not open as expected. Then
        // nestedRan stays false and the test reports it.
        if (nested == nullptr || QApplication::activeModalWidget() != nested)
            return;
        nestedRan = true;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case &c = cases[i];
            // Queued before the click for the same reason as the outer timer: the click below runs
            // the loop of the pop-up, and the input has to be given from within it.
            QTimer::singleShot(0, [&, i] {
                if (QWidget *popup = c.popup()) {
                    seen[i].opened = true;
                    c.input(popup);
                }
            });
            RealClick(nested->findChild<QWidget *>(QString::fromLatin1(c.control)));
            // The click has returned, so its pop-up must be gone by now; a window still found here
            // did not close on its input.
            seen[i].closed = c.popup() == nullptr;
            // The value may be shown by an edit or on a button: the choice "Gamma" becomes the
            // caption of BtnChoice, so the second lookup serves that case.
            if (auto *line = nested->findChild<QLineEdit *>(QString::fromLatin1(c.shows)))
                seen[i].text = line->text().toStdString();
            else if (auto *button = nested->findChild<QAbstractButton *>(QString::fromLatin1(c.shows)))
                seen[i].text = button->text().toStdString();
        }
        // Ends the modal loop of the nested dialog; without it the click that opened the dialog
        // would return only after the watchdog stepped in.
        RealKey(nested, Qt::Key_Escape);
    });
    // Blocks while the nested dialog runs, so all the cases have been played through when the
    // checks below begin.
    RealClick(dialog->findChild<QWidget *>(QStringLiteral("BtnNested")));
    EXPECT_TRUE(nestedRan) << "the nested dialog ran modally";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(seen[i].opened);
        EXPECT_TRUE(seen[i].closed);
        EXPECT_EQ(seen[i].text, cases[i].text);
    }
    EXPECT_FALSE(watchdog.fired) << "every pop-up closed by its input";
    EXPECT_EQ(VisibleWindow("Form_NestedSetting"), nullptr) << "Escape cancelled the nested dialog";
    // The outer dialog must be usable again once the modal one above it has closed.
    EXPECT_TRUE(dialog->isEnabled());
}

} // namespace
