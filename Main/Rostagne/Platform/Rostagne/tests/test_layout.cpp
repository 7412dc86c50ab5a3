// Every window the program shows, on the 1280 x 800 panel of the offscreen
// screen ./run.sh uses: the main window over the real manager with both
// Ethernet plug-ins on the emulated modules (and, in the Chassis cases, the
// OTN, no-frame and add-on plug-ins of the whole default chassis), each tab
// of its channel windows, every setting dialog and what its buttons open (sub-dialogs,
// the manager's keypads, select and keyboard windows), the pop-ups of the
// result sheets, the system menu's dialogs, the splash and a message box.
// Each is walked by the screen check: no text drawn cut, no two sibling
// controls over each other, the window inside the screen and, for the
// panel's own windows, inside the main window.
//
// With ORVELIN_SHOTS_DIR set, a picture of the main window and of each
// window seen the first time is written there.
#include "MainWndFixture.h"

#include "CQvFunctionDlg.h"
#include "CQvShortCutDlg.h"
#include "CQvSplashDlg.h"
#include "CQvSystemMenuDlg.h"
#include "LayoutCheck.h"
#include "OwnProgramFolder.h"
#include "QtTestSupport.h"
#include "emulator/ethernet_module.h"

#include "port/ui/message_pump.h"

#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace
{

constexpr uint32_t kSave = 1027, kOpen = 1028, kLogSettings = 1032, kOperationRec = 1033, kAddOn = 1034,
                   kVersion = 1037;

} // namespace

class ScreenLayout : public MainWndTest
{
  protected:
    void SetUp() override
    {
        // Each case in a program folder of its own: the cases run side by side.
        ownFolder = own_folder::MoveToOwnProgramFolder();
        ui_test::QuietOffscreenPlatform();
        ethernetModules = true;
        everyModule = wholeChassis;
        if (wholeChassis) {
            // The product's version database: every module of the chassis
            // has its plug-in.
            std::ifstream db(fs::path(ORVELIN_BUILD_PROGRAM_DIR) / "Ver.txt");
            verText.assign(std::istreambuf_iterator<char>(db), std::istreambuf_iterator<char>());
        } else
            verText = "100GbE_Fr,INFO,Morvelt.dll,100GbE\n40GbE_Fr,INFO,Teskar.dll,40GbE\n"
                      "MU40G,INFO,Teskar.dll,40GbE\n";
        screenConfig = fs::path(ORVELIN_SOURCE_DIR) / "scripts" / "offscreen-screen.json";
        MainWndTest::SetUp();
        if (!wholeChassis) {
            // The screens checked are those of the Ethernet windows: the main
            // frame and the plan's two Ethernet modules stay of the default
            // chassis; more 40GbE modules follow them for the strip's later pages.
            std::vector<QVMODULEINFO> kept;
            for (const QVMODULEINFO &m : unit1.modules())
                if (m.lSlotNumber <= 2 || m.lSlotNumber == 70)
                    kept.push_back(m);
            unit1.clearModules();
            for (const QVMODULEINFO &m : kept)
                unit1.addModule(m);
            for (int slot = 3; slot <= moduleSlots; ++slot) {
                QVMODULEINFO module =
                    emulator::UnitLinkUnit::slotRecord(slot, 1, "MU40G", "EMU010000" + std::to_string(slot));
                module.aHardwareVersion[0] = 1;
                module.aFPGAInfo[0].nFPGANumber = 1;
                module.aFPGAInfo[0].aFPGAVersion[0] = 2;
                unit1.addModule(module);
                emulator::AddEthernetModule(unit1, static_cast<uint32_t>(slot), true,
                                            emulator::kEthernet40GMode);
            }
        }
        // The own unit alone, as the selector leaves it for ./run.sh.
        std::ofstream(program / "SysFile" / "SelUnit.txt") << "1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
        Start();
        // The strip holds the channels; a started channel window with its
        // sheets is shown.
        const int channels = wholeChassis ? kChassisChannels : 2;
        ASSERT_TRUE(PumpUntil(
            [&] {
                return wnd->FunctionDlg()->ChannelCount() >= channels && Shown() != nullptr &&
                       wnd->ModuleFrame().findChildren<QTabWidget *>().size() >= 2;
            },
            60000))
            << wnd->FunctionDlg()->ChannelCount() << " channels, a window shown: " << (Shown() != nullptr)
            << "\n"
            << ChannelState();
        Pump(1500);
        walker.Seen = [this](QWidget *window, int) { Check(window, false); };
        walker.MaxDepth = 3;
    }

    void TearDown() override
    {
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n"
                                    << ui_test::Listed({faults.begin(), faults.end()});
        MainWndTest::TearDown();
        // A failed case keeps its folder (logs, settings) to be looked at.
        if (!HasFailure() && !ownFolder.empty())
            fs::remove_all(ownFolder);
    }

    // The channel window shown (a window of the full width, alone in the
    // panes).
    QWidget *Shown() const
    {
        for (QObject *o : wnd->ModuleFrame().children())
            if (auto *w = qobject_cast<QWidget *>(o))
                if (w->isVisible() && w->findChild<QTabWidget *>() != nullptr)
                    return w;
        return nullptr;
    }
    // Clicks the strip's channel buttons, page by page, until `done` holds
    // after a click; the strip is back on its first page at the end.
    template <typename Done> void ClickChannels(Done &&done)
    {
        CQvFunctionDlg *strip = wnd->FunctionDlg();
        for (int page = 0; page < 4; ++page) {
            for (int i = 0; i < CQvFunctionDlg::kButtonCount; ++i) {
                CQvFunctionButton *b = strip->ChannelButton(i);
                if (b->text().isEmpty() || !b->isEnabled())
                    continue;
                ui_test::Click(*b);
                Pump(400);
                if (done())
                    break;
            }
            if (!strip->MoreButton()->isEnabled() || done())
                break;
            ui_test::Click(*strip->MoreButton());
            Pump(100);
        }
        while (strip->Page() != 0 && strip->MoreButton()->isEnabled()) {
            ui_test::Click(*strip->MoreButton());
            Pump(100);
        }
    }

    // Each channel's window in turn, shown by its strip button.
    std::vector<QWidget *> ChannelWindows()
    {
        std::vector<QWidget *> windows;
        ClickChannels([&] {
            if (QWidget *w = Shown();
                w != nullptr && std::find(windows.begin(), windows.end(), w) == windows.end())
                windows.push_back(w);
            return false;
        });
        std::string shown;
        for (const auto &b : boxes->boxes())
            shown += "  box: " + b.text + "\n";
        EXPECT_GE(windows.size(), wholeChassis ? std::size_t(kChassisChannels + 1) : 2u)
            << "the windows of every channel; " << wnd->FunctionDlg()->ChannelCount() << " channels\n"
            << shown;
        return windows;
    }

    // Shows a channel's window through its strip button.
    void ShowChannel(QWidget *channel)
    {
        if (Shown() != channel)
            ClickChannels([&] { return Shown() == channel; });
        ASSERT_EQ(Shown(), channel);
    }

    // Which slots of the two units have a channel and a window, and the
    // boxes shown: what a start that did not come up says.
    std::string ChannelState() const
    {
        std::string s;
        for (int u = 1; u <= 2; ++u)
            for (int slot = 1; slot <= 7; ++slot)
                s += std::to_string(u) + "/" + std::to_string(slot) + ": " +
                     (wnd->FindChannelHandle(u, slot, 1) != nullptr ? "handle " : "none ") +
                     (ChannelWindow(u, slot) != nullptr ? "window\n" : "-\n");
        for (const auto &b : boxes->boxes())
            s += "  box: " + b.text + "\n";
        return s;
    }
    // The window of the channel in `slot` of `unit`; null without one.
    QWidget *ChannelWindow(int unit, int slot, int channel = 1) const
    {
        const HQVCHANNEL handle = wnd->FindChannelHandle(unit, slot, channel);
        const QVWINDOWINFO *info = handle != nullptr ? AmIfGetWindowInfo(handle) : nullptr;
        return info != nullptr ? port::ui::WidgetOf(info->hWindow) : nullptr;
    }

    // The setting buttons of a channel window: the buttons of the pane
    // headed "Settings".
    static std::vector<QAbstractButton *> SettingButtons(QWidget *channel)
    {
        std::vector<QAbstractButton *> buttons;
        for (QLabel *l : channel->findChildren<QLabel *>())
            if (l->text() == "Settings")
                for (QAbstractButton *b : l->parentWidget()->findChildren<QAbstractButton *>())
                    if (b->isVisible() && b->isEnabled())
                        buttons.push_back(b);
        return buttons;
    }

    // Shows each tab of a channel's window and clicks the buttons of its
    // sheet: the pop-ups they open are walked one window deep.
    void ClickSheetButtons(QWidget *channel)
    {
        ShowChannel(channel);
        QTabWidget *tabs = channel->findChild<QTabWidget *>();
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            Pump(200);
            std::vector<QPointer<QAbstractButton>> buttons;
            for (QAbstractButton *b : tabs->currentWidget()->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->isEnabled() && qobject_cast<QCheckBox *>(b) == nullptr &&
                    qobject_cast<QRadioButton *>(b) == nullptr)
                    buttons.emplace_back(b);
            for (const QPointer<QAbstractButton> &b : buttons)
                if (b && b->isVisible() && b->isEnabled())
                    walker.Click(b, 1);
        }
        tabs->setCurrentIndex(0);
    }

    // Checks a shown window; `own` windows of the panel lie inside the main
    // window too. A picture of its first look is kept when asked for.
    void Check(QWidget *window, bool mainWindow)
    {
        const QRect screen = window->screen()->geometry();
        const QRect owner = mainWindow ? QRect() : wnd->frameGeometry();
        for (const std::string &f : ui_test::CheckWindow(window, screen, owner))
            faults.insert(f);
        if (!mainWindow && window->parentWidget() == nullptr &&
            (window->windowHandle() == nullptr || window->windowHandle()->transientParent() == nullptr) &&
            !(window->windowFlags() & Qt::WindowStaysOnTopHint))
            faults.insert(ui_test::WindowName(window) +
                          ": a window of its own, which the main window can cover");
        Shoot(window);
    }

    void Shoot(QWidget *window, std::string name = {})
    {
        const char *folder = std::getenv("ORVELIN_SHOTS_DIR");
        if (folder == nullptr)
            return;
        if (name.empty()) {
            name = window->metaObject()->className();
            if (!window->windowTitle().isEmpty())
                name += "-" + window->windowTitle().toStdString();
        }
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        if (!shot.insert(name).second)
            return;
        ui_test::SaveScreenshot(window->grab().toImage(), folder, (name + ".png").c_str());
    }

    // The slots of the own unit with an Ethernet module (the plan's two
    // unless a case asks for more).
    int moduleSlots = 2;
    // The emulator's whole default chassis instead: the strip's buttons of
    // its six modules (100GbE, 40GbE, two OTN, two no-frame) and of the
    // extension unit's add-on channel.
    bool wholeChassis = false;
    static constexpr int kChassisChannels = 6;
    std::set<std::string> faults;
    std::set<std::string> shot;
    fs::path ownFolder;
    ui_test::WindowWalker walker;
};

// The main window with each tab of both channel windows.
TEST_F(ScreenLayout, MainWindowWithEveryTab)
{
    EXPECT_EQ(wnd->frameGeometry(), QRect(0, 0, 1280, 800));
    int n = 0;
    for (QWidget *channel : ChannelWindows()) {
        ShowChannel(channel);
        ++n;
        QTabWidget *tabs = channel->findChild<QTabWidget *>();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            Pump(300);
            Check(wnd, true);
            Shoot(wnd, "main-channel" + std::to_string(n) + "-" + tabs->tabText(i).toStdString());
        }
        tabs->setCurrentIndex(0);
    }
    Pump(100);
}

// Each page of the function strip, with more channels than one page holds:
// the captions of every page's buttons.
class StripPagesLayout : public ScreenLayout
{
  protected:
    void SetUp() override
    {
        moduleSlots = 8;
        ScreenLayout::SetUp();
    }
};

TEST_F(StripPagesLayout, EveryPage)
{
    CQvFunctionDlg *strip = wnd->FunctionDlg();
    ASSERT_TRUE(PumpUntil([&] { return strip->ChannelCount() == moduleSlots; }, 60000))
        << strip->ChannelCount();
    ASSERT_TRUE(strip->MoreButton()->isEnabled());
    std::vector<int> pages;
    do {
        pages.push_back(strip->Page());
        Pump(100);
        int captions = 0;
        for (int i = 0; i < CQvFunctionDlg::kButtonCount; ++i)
            captions += strip->ChannelButton(i)->text().isEmpty() ? 0 : 1;
        // Six channels on the first page (the add-on button of the extension
        // unit, which has no plug-in here, is blank), the rest on the second.
        EXPECT_EQ(captions, pages.size() == 1 ? 6 : moduleSlots - 6) << "page " << strip->Page();
        for (const std::string &f : ui_test::CheckWindow(strip, wnd->screen()->geometry()))
            faults.insert("page " + std::to_string(strip->Page()) + ": " + f);
        Shoot(wnd, "main-strip-page-" + std::to_string(strip->Page()));
        ui_test::Click(*strip->MoreButton());
    } while (strip->Page() != 0 && pages.size() < 4);
    EXPECT_EQ(pages, (std::vector<int>{0, 1}));
}

// Every setting dialog of both channel windows and what its buttons open,
// one setting button per case (a dialog left open keeps the others
// disabled, so each starts from a fresh window).
class SettingDialogLayout : public ScreenLayout, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(SettingDialogLayout, DialogAndItsPopups)
{
    // Every sub-dialog, however deep it opens.
    walker.MaxDepth = 6;
    int opened = 0;
    for (QWidget *channel : ChannelWindows()) {
        ShowChannel(channel);
        for (QAbstractButton *b : SettingButtons(channel))
            if (b->text() == GetParam()) {
                const std::size_t before = walker.Windows.size();
                walker.Click(b);
                EXPECT_GT(walker.Windows.size(), before) << GetParam() << " opened no window";
                ++opened;
            }
    }
    EXPECT_GE(opened, 1) << "no button " << GetParam();
    // The windows a dialog opens only from its own sub-dialogs' buttons.
    const std::map<std::string, std::vector<std::string>> reached = {
        {"Counter/Capture", {"\"Counter Item\"", "\"Chart Item 1\"", "\"Gap Size Count Unit\""}},
    };
    if (const auto at = reached.find(GetParam()); at != reached.end()) {
        for (const std::string &title : at->second) {
            const bool seen =
                std::any_of(walker.Windows.begin(), walker.Windows.end(),
                            [&](const std::string &w) { return w.find(title) != std::string::npos; });
            EXPECT_TRUE(seen) << title << " not reached from " << GetParam() << "\n"
                              << ui_test::Listed(walker.Windows);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachButton, SettingDialogLayout,
                         ::testing::Values("Stream", "Lane Mapping", "Relative Skew", "Error/Alarm",
                                           "Counter/Capture", "Port", "MDIO", "Clock", "Transceiver"));

// The pop-ups the result sheets' buttons open.
TEST_F(ScreenLayout, SheetPopups)
{
    walker.MaxDepth = 2;
    for (QWidget *channel : ChannelWindows())
        ClickSheetButtons(channel);
}

// The dialogs of the system menu's entries.
TEST_F(ScreenLayout, SystemMenuDialogs)
{
    CQvShortCutDlg *bar = wnd->ShortCutDlg();
    CQvSystemMenuDlg &menu = bar->SystemMenu();
    for (uint32_t id : {kVersion, kLogSettings, kAddOn, kOperationRec, kSave, kOpen}) {
        ui_test::Click(*bar->Button(CQvShortCutDlg::IDC_SYSTEM_MENU));
        ASSERT_TRUE(PumpUntil([&] { return menu.height() == CQvShortCutDlg::kMenuHeight; }));
        // The menu lies over the bar and the panes: its own controls are
        // checked.
        for (const std::string &f : ui_test::CheckWindow(&menu, wnd->screen()->geometry()))
            faults.insert(f);
        if (menu.Entry(id)->isEnabled())
            walker.Click(menu.Entry(id));
        bar->ShowSystemMenu(FALSE);
        Pump(50);
    }
}

// The splash as the start-up shows it (over the main window not placed
// yet), and a message box without an owner.
TEST_F(ScreenLayout, SplashAndMessageBox)
{
    {
        QWidget unplaced;
        CQvSplashDlg splash(&unplaced);
        splash.show();
        Pump(50);
        const QRect screen = wnd->screen()->geometry();
        for (const std::string &f : ui_test::CheckWindow(&splash, screen, wnd->frameGeometry()))
            faults.insert(f);
        Shoot(&splash);
    }
    const auto previous = port::setMessageBoxService(
        port::qtMessageBoxService([](HWND owner) -> void * { return port::ui::WidgetOf(owner); }));
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            probe.stop();
            Check(box, false);
            box->reject();
        }
    });
    probe.start();
    port::messageBox(nullptr, "Cannot open application software. DLL file does not exist.", "Error",
                     MB_OK | MB_ICONERROR);
    port::setMessageBoxService(previous);
    EXPECT_FALSE(probe.isActive()) << "no box shown";
}

// The check itself on a table whose own drawing turns a caption (as the
// lanes sheet's headers are): a caption longer than its cell's height is
// named cut, one that fits passes.
namespace
{

class TurningDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->translate(option.rect.center());
        painter->rotate(-90);
        const QRect turned(-option.rect.height() / 2, -option.rect.width() / 2, option.rect.height(),
                           option.rect.width());
        painter->drawText(turned, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
    }
};

} // namespace

TEST(ScreenCheck, TurnedCaptionHeldToItsCell)
{
    EnsureApplication(fs::path(ORVELIN_SOURCE_DIR) / "scripts" / "offscreen-screen.json");
    for (const auto &[caption, cut] :
         {std::pair<const char *, bool>{"Lane", false}, {"Physical Lane Number", true}}) {
        QTableWidget table(1, 2);
        table.setItemDelegate(new TurningDelegate(&table));
        table.setGeometry(10, 10, 200, 120);
        table.setRowHeight(0, 60);
        table.setItem(0, 0, new QTableWidgetItem(QString::fromLatin1(caption)));
        table.show();
        QApplication::processEvents();
        const std::vector<std::string> faults = ui_test::CheckWindow(&table, table.screen()->geometry());
        const bool named = std::any_of(faults.begin(), faults.end(), [&](const std::string &f) {
            return f.find(std::string("text \"") + caption + "\" cut") != std::string::npos;
        });
        EXPECT_EQ(named, cut) << caption << "\n" << ui_test::Listed(faults);
    }
}

// The channel windows of a full strip: each window's tabs, whose LEDs came
// while the window was hidden, keep their captions whole once it is shown.
TEST_F(StripPagesLayout, WindowsShownLater)
{
    CQvFunctionDlg *strip = wnd->FunctionDlg();
    ASSERT_TRUE(PumpUntil([&] { return strip->ChannelCount() == moduleSlots; }, 60000))
        << strip->ChannelCount();
    // Every window's sheets have had their first results.
    Pump(3000);
    for (QWidget *channel : ChannelWindows()) {
        ShowChannel(channel);
        Pump(300);
        Check(wnd, true);
    }
}

// The emulator's whole default chassis as ./run.sh shows it: beside the
// Ethernet windows, the OTN windows of slots 3 (Quillan, ODU4 PRBS) and 4
// (Drabwell, ODTU4.1 ODU0 GbE), the no-frame windows of slots 5 (Lisavet,
// OTU4) and 6 (Sulkor, 40GbE) and the extension unit's add-on window
// (Corbane).
class ChassisLayout : public ScreenLayout
{
  protected:
    void SetUp() override
    {
        wholeChassis = true;
        ScreenLayout::SetUp();
    }

    struct Place {
        const char *name;
        int unit, slot;
    };
    static constexpr Place kWindows[] = {
        {"Quillan", 1, 3}, {"Drabwell", 1, 4}, {"Lisavet", 1, 5}, {"Sulkor", 1, 6}, {"Corbane", 2, 1},
    };

    QWidget *Window(const std::string &name) const
    {
        for (const Place &p : kWindows)
            if (name == p.name)
                return ChannelWindow(p.unit, p.slot);
        return nullptr;
    }
};

// Each of those windows in the main window with every tab, and the strip's
// pages with all eight channels.
TEST_F(ChassisLayout, EveryWindowWithEveryTab)
{
    for (const Place &p : kWindows) {
        QWidget *channel = ChannelWindow(p.unit, p.slot);
        ASSERT_NE(channel, nullptr) << p.name;
        ShowChannel(channel);
        // The add-on window without a script has no tab yet.
        QTabWidget *tabs = channel->findChild<QTabWidget *>();
        if (tabs != nullptr && tabs->count() == 0)
            tabs = nullptr;
        const int count = tabs != nullptr ? tabs->count() : 1;
        for (int i = 0; i < count; ++i) {
            if (tabs != nullptr)
                tabs->setCurrentIndex(i);
            Pump(300);
            Check(wnd, true);
            Shoot(wnd, std::string("main-") + p.name +
                           (tabs != nullptr ? "-" + tabs->tabText(i).toStdString() : ""));
        }
        if (tabs != nullptr)
            tabs->setCurrentIndex(0);
    }
    CQvFunctionDlg *strip = wnd->FunctionDlg();
    do {
        for (const std::string &f : ui_test::CheckWindow(strip, wnd->screen()->geometry()))
            faults.insert("page " + std::to_string(strip->Page()) + ": " + f);
        Shoot(wnd, "main-chassis-strip-page-" + std::to_string(strip->Page()));
        ui_test::Click(*strip->MoreButton());
        Pump(100);
    } while (strip->Page() != 0);
}

// The pop-ups of those windows' sheets.
TEST_F(ChassisLayout, SheetPopups)
{
    walker.MaxDepth = 2;
    for (const Place &p : kWindows) {
        QWidget *channel = ChannelWindow(p.unit, p.slot);
        ASSERT_NE(channel, nullptr) << p.name;
        if (channel->findChild<QTabWidget *>() != nullptr)
            ClickSheetButtons(channel);
    }
}

// Every setting dialog of one window and what its buttons open, to any
// depth; each dialog closed gives the column its buttons back.
class ChassisDialogLayout : public ChassisLayout, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ChassisDialogLayout, EverySettingDialog)
{
    walker.MaxDepth = 6;
    QWidget *channel = Window(GetParam());
    ASSERT_NE(channel, nullptr);
    ShowChannel(channel);
    const std::vector<QAbstractButton *> buttons = SettingButtons(channel);
    EXPECT_GE(buttons.size(), 7u);
    for (QAbstractButton *b : buttons) {
        const std::size_t before = walker.Windows.size();
        walker.Click(b);
        EXPECT_GT(walker.Windows.size(), before) << b->text().toStdString() << " opened no window";
        // A tick of the window's system timer that came while a pop-up
        // editor was open disabled the window; the next one (100 ms on)
        // enables it again.
        PumpUntil(
            [&] {
                return std::all_of(buttons.begin(), buttons.end(),
                                   [](QAbstractButton *o) { return o->isEnabled(); });
            },
            3000);
        for (QAbstractButton *other : buttons)
            EXPECT_TRUE(other->isEnabled())
                << other->text().toStdString() << " disabled after " << b->text().toStdString() << " closed";
    }
    // Pickers the dialogs open only from their own sub-dialogs' buttons.
    const std::map<std::string, std::vector<std::string>> reached = {
        {"Quillan", {"\"OH Preset - FTFL\"", "\"CC Select\"", "\"PSI[0]\"", "\"Error/Alarm Type\""}},
        {"Drabwell", {"\"UPI Select\"", "\"Error/Alarm Type\""}},
    };
    if (const auto at = reached.find(GetParam()); at != reached.end()) {
        for (const std::string &title : at->second) {
            EXPECT_TRUE(std::any_of(walker.Windows.begin(), walker.Windows.end(),
                                    [&](const std::string &w) { return w.find(title) != std::string::npos; }))
                << title << " not reached in " << GetParam() << "\n"
                << ui_test::Listed(walker.Windows);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachWindow, ChassisDialogLayout,
                         ::testing::Values("Quillan", "Drabwell", "Lisavet", "Sulkor"));
