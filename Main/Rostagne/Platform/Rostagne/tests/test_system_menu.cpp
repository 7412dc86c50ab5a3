// The system menu of the running main window over the real manager, two
// emulated units and the fake plug-in: the entries' captions, checks and
// enables under panel lock and the log LED, what each choice runs, closing
// on a click outside, the add-on list's events, and a picture.
#include "MainWndFixture.h"

#include "CQvFunctionDlg.h"
#include "CQvSelectorDlg.h"
#include "CQvShortCutDlg.h"
#include "CQvSystemMenuDlg.h"
#include "CQvVersionDlg.h"
#include "QtTestSupport.h"

#include "CQvButtons.h"
#include "QvCommand.h"
#include "QvFlDialogs.h"

#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <map>

namespace
{

constexpr uint32_t kSave = 1027, kOpen = 1028, kScreenCopy = 1029, kInitialize = 1030, kLog = 1031,
                   kLogSettings = 1032, kOperationRec = 1033, kAddOn = 1034, kPanelLock = 1035,
                   kUnlock = 1036, kVersion = 1037, kMinimize = 1038, kEmpty = 1039, kExit = 1040;

// The entries that follow a manager command's state, with that command.
const std::map<uint32_t, uint32_t> kCommandEntries = {
    {kSave, 20003}, {kOpen, 20002}, {kScreenCopy, 20004}, {kInitialize, 20005}, {kOperationRec, 20021},
};

// The manager's file dialogs as far as Save gets: the selection windows are
// answered with their first item until a name is asked for or listed,
// which is cancelled; from then on every window is cancelled.
class RecordingDialogs : public IQvFlDialogs
{
  public:
    int32_t ShowSelectWindow(const QVFLSELECTREQUEST &request, int32_t *chosen) override
    {
        trace.push_back(std::string("select ") + (request.lpszTitle != nullptr ? request.lpszTitle : ""));
        if (nameAsked)
            return 0;
        *chosen = 0;
        return 1;
    }
    int RunFileNameInput(const std::string &title, const std::string &, std::string &) override
    {
        trace.push_back("name " + title);
        nameAsked = true;
        return IDCANCEL;
    }
    int RunFileNameSelect(const std::string &title, const std::string &, const std::string &,
                          std::string &) override
    {
        trace.push_back("list " + title);
        nameAsked = true;
        return IDCANCEL;
    }
    int RunSaveDialog(void *) override { return IDCANCEL; }
    int RunOpenDialog(void *, CQvFlFileMng::Location &) override { return IDCANCEL; }

    std::vector<std::string> trace;
    bool nameAsked = false;
};

std::vector<std::pair<uint32_t, uint32_t>> g_events; // event id, the 32-bit value it pointed to

int RecordEvent(void *, DWORD eventId, void *parameter)
{
    if (eventId == 10016 || eventId == 10006)
        g_events.emplace_back(eventId,
                              parameter != nullptr ? *static_cast<const uint32_t *>(parameter) : 99u);
    return 0;
}

} // namespace

class SystemMenu : public MainWndTest
{
  protected:
    void SetUp() override
    {
        MainWndTest::SetUp();
        fs::remove_all(program / "Script");
        Start();
        ASSERT_TRUE(PumpUntilStartedUp(3));
        bar = wnd->ShortCutDlg();
        menu = &bar->SystemMenu();
    }
    void TearDown() override
    {
        AmIfRemoveEventReceiver(&RecordEvent, nullptr);
        QvAmHarrowin().Files.SetDialogs(nullptr);
        AmIfSetPanelLock(0);
        AmIfSetLEDStatus(13, 0);
        fs::remove_all(program / "Script");
        MainWndTest::TearDown();
    }

    void Open()
    {
        ui_test::Click(*bar->Button(CQvShortCutDlg::IDC_SYSTEM_MENU));
        ASSERT_TRUE(PumpUntil([&] { return menu->height() == CQvShortCutDlg::kMenuHeight; }));
        ASSERT_EQ(bar->IsSystemMenuVisible(), 1);
    }
    // Clicks an open menu's entry; the menu is closed afterwards.
    void Choose(uint32_t id)
    {
        ASSERT_TRUE(menu->Entry(id)->isEnabled()) << id;
        ui_test::Click(*menu->Entry(id));
        EXPECT_EQ(bar->IsSystemMenuVisible(), 0) << id;
        EXPECT_EQ(bar->Button(CQvShortCutDlg::IDC_SYSTEM_MENU)->UpBitmap(), 182u) << id;
    }
    // The ids of the enabled entries.
    std::vector<uint32_t> Enabled() const
    {
        std::vector<uint32_t> ids;
        for (uint32_t id = kSave; id <= kExit; ++id)
            if (menu->Entry(id)->isEnabled())
                ids.push_back(id);
        return ids;
    }
    static bool CommandEnabled(uint32_t command)
    {
        const QVEXTENDCOMMANDSTATE *state = AmIfGetCommandState(AmIfGetCommandID_ByDllName(nullptr, command));
        return state != nullptr && state->nEnable != 0;
    }

    CQvShortCutDlg *bar = nullptr;
    CQvSystemMenuDlg *menu = nullptr;
};

// Captions, checks, enables and visibility of every entry for each panel
// lock and log LED setting.
TEST_F(SystemMenu, EntriesFollowPanelLockAndLogLed)
{
    struct Case {
        bool lock;
        int32_t led13;
        const char *logCaption;
        int32_t logChecked;
    };
    const Case cases[] = {
        {false, 0, "Log On", 0}, {false, 1, "Log Off", 1}, {true, 1, "Log Off", 1}, {true, 0, "Log On", 0}};
    const std::map<uint32_t, const char *> captions = {
        {kSave, "Save"},
        {kOpen, "Open"},
        {kScreenCopy, "Screen Copy"},
        {kInitialize, "Initialize"},
        {kLogSettings, "Log Settings"},
        {kOperationRec, "Operation REC"},
        {kAddOn, "Add-on\nSelect"},
        {kPanelLock, "Panel Lock"},
        {kUnlock, "Local/Panel Unlock"},
        {kVersion, "Version"},
        {kMinimize, "Minimize"},
        {kExit, "Exit"},
    };
    for (const Case &c : cases) {
        const std::string what =
            std::string(c.lock ? "locked" : "unlocked") + ", LED 13 " + std::to_string(c.led13);
        AmIfSetPanelLock(c.lock ? 1 : 0);
        AmIfSetLEDStatus(13, c.led13);
        Pump(30);
        Open();

        std::vector<uint32_t> expected;
        if (c.lock) {
            expected = {kUnlock};
        } else {
            for (uint32_t id = kSave; id <= kExit; ++id) {
                auto command = kCommandEntries.find(id);
                if (command != kCommandEntries.end() ? CommandEnabled(command->second)
                                                     : id != kUnlock && id != kEmpty)
                    expected.push_back(id);
            }
        }
        EXPECT_EQ(Enabled(), expected) << what;
        EXPECT_EQ(menu->Entry(kLog)->text().toStdString(), c.logCaption) << what;
        EXPECT_EQ(menu->Entry(kLog)->Checked(), c.logChecked) << what;
        for (const auto &[id, caption] : captions)
            EXPECT_EQ(menu->Entry(id)->text().toStdString(), caption) << what << " " << id;
        EXPECT_FALSE(menu->Entry(kEmpty)->isVisible()) << what;
        for (uint32_t id = kSave; id <= kExit; ++id) {
            if (id != kEmpty) {
                EXPECT_TRUE(menu->Entry(id)->isVisible()) << what << " " << id;
            }
        }
        bar->ShowSystemMenu(FALSE);
    }
}

// The layout of the entries and the Exit colours.
TEST_F(SystemMenu, EntriesInTwoColumnsOfSeven)
{
    Open();
    for (int i = 0; i < CQvSystemMenuDlg::kEntryCount; ++i) {
        const int k = i / 2;
        const QRect expected(i % 2 == 0 ? 13 : 105, 4 + 53 * k, 90, 45);
        EXPECT_EQ(menu->Entry(kSave + static_cast<uint32_t>(i))->geometry(), expected) << i;
    }
    EXPECT_EQ(menu->Entry(kExit)->EnabledTextColor(), QColor(153, 159, 25));
    EXPECT_EQ(menu->Entry(kExit)->DisabledTextColor(), QColor(100, 100, 100));
    EXPECT_EQ(menu->Entry(kSave)->EnabledTextColor(), QColor(173, 179, 173));

    const QImage shot = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.size(), QSize(209, 375));
    EXPECT_EQ(shot.pixel(5, 200), qRgb(51, 62, 51));
    EXPECT_EQ(shot.pixel(0, 200), qRgb(154, 158, 154));
    EXPECT_EQ(shot.pixel(208, 200), qRgb(33, 32, 33));
    EXPECT_EQ(shot.pixel(100, 374), qRgb(33, 32, 33));
    EXPECT_EQ(shot.pixel(100, 0), qRgb(51, 62, 51)); // no top edge
    EXPECT_GE(ui_test::CountColours(shot), 5);
    EXPECT_TRUE(ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, "system-menu.png"));
}

// Panel Lock locks and leaves only Local/Panel Unlock; choosing it unlocks
// and the next opening enables the others again.
TEST_F(SystemMenu, PanelLockAndUnlockThroughTheMenu)
{
    Open();
    Choose(kPanelLock);
    EXPECT_EQ(AmIfIsPanelLock(), 1);
    Pump(50);
    Open();
    EXPECT_EQ(Enabled(), std::vector<uint32_t>{kUnlock});
    Choose(kUnlock);
    EXPECT_EQ(AmIfIsPanelLock(), 0);
    Pump(50);
    Open();
    for (uint32_t id : {kLog, kLogSettings, kAddOn, kPanelLock, kVersion, kMinimize, kExit})
        EXPECT_TRUE(menu->Entry(id)->isEnabled()) << id;
    EXPECT_FALSE(menu->Entry(kUnlock)->isEnabled());
}

// Log On/Off runs Log Stop while LED 13 is on, else Log Start.
TEST_F(SystemMenu, LogEntryRunsStopOrStartByLed13)
{
    struct Case {
        int32_t led13;
        uint32_t runs;   // the plug-in function of the command run
        uint32_t absent; // the other one
    };
    for (const Case &c : {Case{1, 30016, 30015}, Case{0, 30015, 30016}}) {
        AmIfSetLEDStatus(13, c.led13);
        Pump(30);
        Open();
        const std::size_t before = CallsStarting("ApIfUseFunction").size();
        Choose(kLog);
        ASSERT_TRUE(PumpUntil([&] { return CallsStarting("ApIfUseFunction").size() > before; })) << c.led13;
        Pump(50);
        int runs = 0, absent = 0;
        const auto calls = CallsStarting("ApIfUseFunction");
        for (std::size_t i = before; i < calls.size(); ++i) {
            runs += calls[i].find(" " + std::to_string(c.runs) + " ") != std::string::npos ? 1 : 0;
            absent += calls[i].find(" " + std::to_string(c.absent) + " ") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(runs, 3) << c.led13; // each bound channel
        EXPECT_EQ(absent, 0) << c.led13;
    }
}

// A press outside the open menu closes it; one on an entry runs the entry.
TEST_F(SystemMenu, ClickOutsideCloses)
{
    Open();
    ui_test::Click(wnd->ModuleFrame());
    EXPECT_EQ(bar->IsSystemMenuVisible(), 0);
    EXPECT_EQ(bar->Button(CQvShortCutDlg::IDC_SYSTEM_MENU)->UpBitmap(), 182u);

    Open();
    ui_test::Click(*wnd->FunctionDlg());
    EXPECT_EQ(bar->IsSystemMenuVisible(), 0);

    // A press on the menu itself keeps it open.
    Open();
    ui_test::Click(*menu);
    EXPECT_EQ(bar->IsSystemMenuVisible(), 1);
}

// Save enters the manager's own Save flow, which asks for the file name.
TEST_F(SystemMenu, SaveEntersTheManagersSaveFlow)
{
    RecordingDialogs dialogs;
    QvAmHarrowin().Files.SetDialogs(&dialogs);
    ASSERT_TRUE(CommandEnabled(20003));
    Open();
    Choose(kSave);
    Pump(30);
    int names = 0;
    for (const std::string &step : dialogs.trace)
        names += step.rfind("name ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(names, 1);
    EXPECT_TRUE(dialogs.nameAsked);
}

// Operation REC starts the operation log.
TEST_F(SystemMenu, OperationRecStartsTheOperationLog)
{
    ASSERT_EQ(AmIfIsOpelogEnabled(), 0);
    Open();
    Choose(kOperationRec);
    ASSERT_TRUE(PumpUntil([] { return AmIfIsOpelogEnabled() != 0; }));
    AmIfExecCommand(AmIfGetCommandID_ByDllName(nullptr, 20022));
    Pump(30);
}

// Exit asks as every close does; No keeps the program running.
TEST_F(SystemMenu, ExitAsks)
{
    boxes->script({IDNO});
    Open();
    Choose(kExit);
    ASSERT_TRUE(PumpUntil([&] { return !boxes->boxes().empty(); }));
    const auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "OK to quit the application?");
    EXPECT_EQ(shown[0].caption, "Exit");
    EXPECT_FALSE(wnd->ExitOperationDone());
    EXPECT_TRUE(wnd->isVisible());
}

// Minimize minimises the main window.
TEST_F(SystemMenu, MinimizeMinimisesTheMainWindow)
{
    Open();
    Choose(kMinimize);
    EXPECT_TRUE(PumpUntil([&] { return wnd->isMinimized(); }));
}

// The add-on list: Cancel sends no events; OK hands the folder to the
// add-on application (unit 2, slot 1, channel 1), stores it and sends 10016
// and then 10006, each pointing at 0.
TEST_F(SystemMenu, AddOnListCancelAndOk)
{
    fs::create_directories(program / "Script" / "first");
    fs::create_directories(program / "Script" / "second");
    std::ofstream(program / "Script" / "first" / "Main.lua") << "-- one\n";
    std::ofstream(program / "Script" / "second" / "Main.lua") << "-- two\n";
    const std::string second = (program / "Script" / "second").string();
    ASSERT_NE(AmIfAddEventReceiver(&RecordEvent, nullptr), 0);
    HQVCHANNEL addOn = wnd->FindChannelHandle(2, 1, 1);
    ASSERT_NE(addOn, nullptr);

    struct Case {
        bool ok;
        std::vector<std::pair<uint32_t, uint32_t>> events;
    };
    for (const Case &c : {Case{false, {}}, Case{true, {{10016, 0}, {10006, 0}}}}) {
        Open();
        std::string title;
        QTimer::singleShot(0, [&] {
            auto *list = dynamic_cast<CQvSelectorDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(list, nullptr);
            title = list->Title.toStdString();
            list->List()->setCurrentItem(list->List()->topLevelItem(1));
            // The manager's own 10016 (its alarm check, once a second) may
            // come while the list is open or closing: only what follows the
            // list's end counts, whenever the check falls.
            QObject::connect(list, &QObject::destroyed, [] { g_events.clear(); });
            ui_test::Click(c.ok ? *list->OkButton() : *list->CancelButton());
        });
        g_events = {{0, 0}};
        const std::size_t before = CallsStarting("ApIfUseFunction").size();
        Choose(kAddOn);
        const auto events = g_events;
        EXPECT_EQ(title, "Add-on List");
        EXPECT_EQ(events, c.events) << c.ok;
        std::vector<std::string> handed;
        const auto calls = CallsStarting("ApIfUseFunction");
        for (std::size_t i = before; i < calls.size(); ++i)
            if (calls[i].find(" 30064 ") != std::string::npos)
                handed.push_back(calls[i]);
        if (c.ok) {
            EXPECT_EQ(handed, std::vector<std::string>{"ApIfUseFunction " + fakes::Hex(addOn) + " 30064 \"" +
                                                       second + "\" 1"});
            EXPECT_EQ(Ini("ExtendedApp", "CurrentAppDir"), second);
        } else {
            EXPECT_TRUE(handed.empty());
            EXPECT_EQ(Ini("ExtendedApp", "CurrentAppDir"), "<none>");
        }
    }
}

// The other choices, each run once from the open menu: what reaches the
// manager, the plug-in or the operator.
TEST_F(SystemMenu, ChoicesRunTheirOperations)
{
    RecordingDialogs dialogs;
    QvAmHarrowin().Files.SetDialogs(&dialogs);
    const fs::path screenCopies = fs::path(port::userDataDir()) / "Screen Copy";
    fs::remove_all(screenCopies);
    fs::create_directories(screenCopies); // the manager writes into it, it does not make it
    boxes->setFallback(IDNO);

    struct Case {
        uint32_t id;
        std::function<void()> before; // e.g. answers a modal window
        std::function<bool()> done;
        std::function<void()> check;
    };
    std::string modal;
    std::size_t base = 0; // the plug-in's calls before the case
    const auto countCalls = [&](const std::string &code) {
        int n = 0;
        const auto calls = CallsStarting("ApIfUseFunction");
        for (std::size_t i = base; i < calls.size(); ++i)
            n += calls[i].find(" " + code + " ") != std::string::npos ? 1 : 0;
        return n;
    };
    const Case cases[] = {
        {kOpen,
         {},
         [&] { return !dialogs.trace.empty(); },
         [&] { EXPECT_EQ(dialogs.trace.front(), "select Open"); }},
        {kInitialize,
         {},
         [&] { return !boxes->boxes().empty(); },
         [&] {
             ASSERT_EQ(boxes->boxes().size(), 1u);
             EXPECT_EQ(boxes->boxes()[0].text, "OK to initialize all settings?");
             EXPECT_EQ(countCalls("30008"), 0);
         }},
        {kLogSettings,
         {},
         [&] { return countCalls("30017") > 0; },
         [&] { EXPECT_EQ(countCalls("30017"), 1); }},
        {kScreenCopy,
         {},
         [&] {
             std::error_code error;
             return fs::exists(screenCopies, error) && !fs::is_empty(screenCopies, error);
         },
         [&] {
             int pngs = 0;
             for (const auto &file : fs::directory_iterator(screenCopies))
                 pngs += file.path().extension() == ".png" ? 1 : 0;
             EXPECT_EQ(pngs, 1);
         }},
        {kVersion,
         [&] {
             QTimer::singleShot(0, [&] {
                 QWidget *shown = QApplication::activeModalWidget();
                 modal = dynamic_cast<CQvVersionDlg *>(shown) != nullptr ? "version" : "other";
                 if (auto *dialog = qobject_cast<QDialog *>(shown))
                     dialog->reject();
             });
         },
         [&] { return !modal.empty(); }, [&] { EXPECT_EQ(modal, "version"); }},
    };
    for (const Case &c : cases) {
        boxes = std::make_shared<port::RecordingMessageBox>();
        boxes->setFallback(IDNO);
        port::setMessageBoxService(boxes);
        base = CallsStarting("ApIfUseFunction").size();
        Open();
        if (c.before)
            c.before();
        Choose(c.id);
        EXPECT_TRUE(PumpUntil(c.done)) << c.id;
        c.check();
    }
}
