/*
 * Runs the selector's window: four tabbed pages, the reading of the unit list, and the start of
 * the other programs. The first display builds the pages and starts a read on a worker thread; the
 * worker posts its result to the window, and a one-second timer repeats the read until it succeeds
 * or the retries run out. A switch writes the unit file, runs the launcher, then minimises the
 * window until a watcher thread posts that the main program has ended. Neither thread touches the
 * widgets: what they find is acted on in WindowProc and OnTimer.
 */
#include "SelectorView.h"

#include "CmIf.h"
#include "CsvFile.h"
#include "ImageButton.h"
#include "SelectorPages.h"
#include "TextFile.h"

#include "port/message.h"
#include "port/msgbox.h"
#include "port/process.h"
#include "port/system_action.h"
#include "port/ui/message_pump.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{

// Posted by the unit-list worker: wParam its result (0, 1, 2).
constexpr UINT kWorkerDone = port::WM_APP + 10;
// Posted by the watcher once the main program has ended.
constexpr UINT kMainProgramEnded = port::WM_APP + 11;

// Length of one wait in WatchMainProgram; the watcher waits again until the process ends, so this
// is no limit on its run.
constexpr int kWaitSliceMs = 5000;
constexpr int kTabWidth = 179;
constexpr int kTabHeight = 70;
constexpr const char *kSwitchFailed = "Cannot switch the application.";
constexpr const char *kSelectorCaption = "Selector";

// Where the controls of the form lie, in the view's client coordinates.
const QRect kTabPlace(28, 36, 4 * kTabWidth, kTabHeight);
// The pages begin right below the tabs: 36 + 70 = 106.
const QRect kPagePlace(28, 36 + kTabHeight, kPageWidth, kPageHeight);
const QRect kShutDownPlace(1160, 600, 48, 44);
const QRect kVersionPlace(28, 660, 420, 24);

// Makes the selector the reaper of the main program, which the launcher
// leaves behind when it ends: once, before the first launcher run.
void AdoptOrphans()
{
    // A function's static is initialised on the first call only, which gives the "once"; later
    // calls do nothing.
    static const bool done = port::becomeChildSubreaper();
    (void)done;
}

std::string UnitToken(int32_t id)
{
    return std::to_string(id);
}

} // namespace

CQvSelectorView::CQvSelectorView(CQvSelectorDoc &doc, QWidget *parent)
    : QWidget(parent), doc_(doc), settings_(doc.Settings())
{
    setObjectName("SelectorView");
    // The handler captures this view, which is why the destructor destroys the window handle
    // before the members go.
    hwnd_ = port::ui::AttachWindow(this, [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        return WindowProc(message, wParam, lParam);
    });
    tabs_ = new CQvImageTabCtrl(this);
    tabs_->setObjectName("SelectorTabs");
    tabs_->setGeometry(kTabPlace);
    pageArea_ = new QWidget(this);
    pageArea_->setGeometry(kPagePlace);
    shutDown_ = new CQvImageButton("Shut down", this);
    shutDown_->setGeometry(kShutDownPlace);
    versionRect_ = kVersionPlace;
    connect(shutDown_, &QPushButton::clicked, this, [this] { OnShutDownButton(); });
}

CQvSelectorView::~CQvSelectorView()
{
    // The end of the view: a running read stops at its next check, the
    // programs started last are asked to close.
    doc_.AbortRequested = true;
    // Joined only after the abort flag is set, as the join lasts as long as the read does. The
    // worker uses doc_ and hwnd_, so it has to end first.
    EndWorker();
    SwitchLauncher.CloseWindows();
    DelvoranLauncher.CloseWindows();
    QuorlendLauncher.CloseWindows();
    RelayLauncher.CloseWindows();
    // The watcher holds the process itself and finds the window gone.
    if (watcher_.joinable())
        watcher_.detach();
    // Stop hearing the window before the members go.
    if (hwnd_ != nullptr)
        port::DestroyWindow(hwnd_);
}

// Blocks the caller until the worker function has returned; without a thread it does nothing. A
// std::thread that is still joinable must not be assigned to or destroyed, as that ends the
// program.
void CQvSelectorView::EndWorker()
{
    if (worker_.joinable())
        worker_.join();
}

QWidget *CQvSelectorView::MainWindow()
{
    return window();
}

// Meeting point of the window's timers and of the messages posted by the two threads, so that
// their results are handled on the window's own thread.
LRESULT CQvSelectorView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case port::WM_TIMER:
        OnTimer(static_cast<unsigned>(wParam));
        return 0;
    case kWorkerDone:
        OnWorkerResult(static_cast<int>(wParam));
        return 0;
    case kMainProgramEnded:
        // The end is handled through a 10 ms timer: OnTimer passes it to OnMainProgramEnded, which
        // stops the timer again.
        port::SetTimer(hwnd_, kMainProgramTimer, 10, nullptr);
        return 0;
    default:
        return port::DefWindowProc(hwnd_, message, wParam, lParam);
    }
    (void)lParam;
}

// --- First display -----------------------------------------------------

void CQvSelectorView::OnInitialUpdate()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The title bar offers Close (and minimise) only: the main frame's own.
    for (int i = 1; i <= kSelectorUnitRows; ++i)
        doc_.UnitApp[static_cast<std::size_t>(i - 1)] = CheckApplicationId(settings_.GetApplication(i));
    shutDown_->SetImages(doc_.GetImage("SHUTDOWNBUTTON"), kLabelBelow, doc_.GetImage("SHUTDOWNLABEL"), false,
                         nullptr);
    // Has to come before SelectPage and the first unit-list update, which work on the pages.
    CreatePages();

    // Images and names below are in tab order, and that order must agree with kEthernet, kOtn,
    // kUtility and kMultiUnit, which serve as tab indexes.
    tabImages_ = {doc_.GetImage("ETHERNETTAB"), doc_.GetImage("OTNTAB"), doc_.GetImage("UTILITYTAB"),
                  doc_.GetImage("MULTIUNITTAB")};
    tabs_->SetItemSize(QSize(kTabWidth, kTabHeight));
    tabs_->SetImageSet(&tabImages_);
    for (const char *name : {"Ethernet", "OTN", "Utility", "Multi Unit"}) {
        const int index = tabs_->addTab(QString());
        tabs_->setTabToolTip(index, name);
        tabs_->setAccessibleTabName(index, name);
    }
    // Connected after the tabs are added, because QTabBar makes the first added tab current and
    // signals it.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int) { OnTabSelChange(); });

    const std::string screen = settings_.GetScreen();
    // The Multi Unit tab is stored as "MultiPort", as SelectPage writes it. Any unknown name opens
    // the Ethernet tab.
    CurrentTab = screen == "OTN"         ? kOtn
                 : screen == "Utility"   ? kUtility
                 : screen == "MultiPort" ? kMultiUnit
                                         : kEthernet;
    {
        // Signals are held back here so that the page is shown by the one SelectPage call below.
        const QSignalBlocker quiet(tabs_);
        tabs_->setCurrentIndex(CurrentTab);
    }
    SelectPage(CurrentTab);
    tabs_->setFocus();

    ReadVersionText();
    // GoSlave stores 1 before the relay program runs and 0 after an ordinary return, so a 1 found
    // here means that slave mode was not left that way and is entered again.
    if (settings_.SlaveMode == 1)
        GoSlave();
    // When the Multi Unit tab was opened above, SelectPage has already started an update, and this
    // call returns at once while that one is still going.
    StartUnitListUpdate();
    QApplication::restoreOverrideCursor();
}

void CQvSelectorView::CreatePages()
{
    ethernet_ = new CQvEthernetPage(doc_, *this, pageArea_);
    otn_ = new CQvOtnPage(doc_, *this, pageArea_);
    multiUnit_ = new CQvMultiUnitPage(doc_, *this, pageArea_);
    utility_ = new CQvUtilityPage(doc_, *this, pageArea_);
    for (CQvSelectorPage *page :
         std::initializer_list<CQvSelectorPage *>{ethernet_, otn_, multiUnit_, utility_}) {
        page->hide();
        // Sends the events of each page through eventFilter first, where keys and touches are
        // turned into clicks.
        page->installEventFilter(this);
    }
}

void CQvSelectorView::ReadVersionText()
{
    CQvCsvFile file;
    std::string version;
    // Field 3 of the "ALLVERSION" row is the version; if several rows match, the last one wins.
    // Without the file the text is just "Version ".
    if (file.ReadAll(GetModulePath(false) + "Ver.txt", 0, 0) == 1) {
        for (std::size_t row = 0; row < file.GetRowCount(); ++row)
            if (file.GetField(row, 0) == "Orvelin" && file.GetField(row, 1) == "ALLVERSION")
                version = file.GetField(row, 3);
    }
    VersionText = "Version " + version;
}

void CQvSelectorView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The background goes first, since the button's label and the version text are drawn over it.
    if (CQvStateImage *back = doc_.GetImage("SELECTORBACK"))
        GpDrawImage(painter, back->GetPrimary(), 0, 0, false, 0, 0);
    shutDown_->PaintLabel(painter, event->rect());
    DrawVersionText(painter, event->rect());
}

void CQvSelectorView::DrawVersionText(QPainter &painter, const QRect &update)
{
    // Nothing is drawn when the repainted area does not touch the text.
    if (!versionRect_.intersects(update))
        return;
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    CQvGdiplusCache cache;
    GpDrawString(painter, VersionText, cache.GetFont("Microsoft Sans Serif", 102, 1),
                 cache.GetBrush(0x666666, 255), versionRect_.x(), versionRect_.y(), false);
}

// Turns a stored id into one the document knows: an exact match is returned as it is, anything
// else becomes kDontActivate.
std::string CQvSelectorView::CheckApplicationId(const std::string &id) const
{
    for (const std::string &known : doc_.AppIds)
        if (known == id)
            return id;
    return kDontActivate;
}

// --- Tabs --------------------------------------------------------------

CQvSelectorPage *CQvSelectorView::PageOf(int index) const
{
    // An index that is no tab, such as the -1 QTabBar gives when it has none, yields null, and the
    // callers test for it.
    switch (index) {
    case kEthernet:
        return ethernet_;
    case kOtn:
        return otn_;
    case kUtility:
        return utility_;
    case kMultiUnit:
        return multiUnit_;
    default:
        return nullptr;
    }
}

// Notes the tab being left, which OnTabSelChange then hides. It must run before the tab changes:
// run afterwards, OnTabSelChange would see no difference and leave the old page on view.
void CQvSelectorView::OnTabSelChanging()
{
    CurrentTab = tabs_->currentIndex();
}

void CQvSelectorView::OnTabSelChange()
{
    const int selection = tabs_->currentIndex();
    if (selection == CurrentTab)
        return;
    if (CQvSelectorPage *page = PageOf(CurrentTab); page != nullptr && page->isVisible())
        page->hide();
    CurrentTab = selection;
    SelectPage(selection);
}

void CQvSelectorView::SelectPage(int index)
{
    CQvSelectorPage *page = PageOf(index);
    // A page already on view is left alone, so selecting it again neither moves the focus nor
    // starts another read.
    if (page == nullptr || page->isVisible())
        return;
    page->show();
    switch (index) {
    case kEthernet:
        page->setFocus();
        settings_.SetScreen("Ethernet");
        break;
    case kOtn:
        page->setFocus();
        settings_.SetScreen("OTN");
        // A setup run from the Utility page calls for a fresh unit list; the flag is cleared so
        // that it causes one read and not one at each visit.
        if (utility_ != nullptr && utility_->SetupRun) {
            StartUnitListUpdate();
            utility_->SetupRun = false;
        }
        break;
    case kUtility:
        page->setFocus();
        settings_.SetScreen("Utility");
        break;
    case kMultiUnit:
        settings_.SetScreen("MultiPort");
        // Unlike the other tabs, this one asks for a new read each time its page is shown.
        StartUnitListUpdate();
        page->setFocus();
        break;
    }
}

// --- Unit-list update ----------------------------------------------------

void CQvSelectorView::StartUnitListUpdate()
{
    // One update at a time: the flag stays set from here until a result of 1 or 2, the last retry
    // or a failed thread start clears it.
    if (UpdateInProgress)
        return;
    UpdateInProgress = true;
    port::KillTimer(hwnd_, kUnitListTimer);
    EnableUnitControls(false);
    // A worker may still be running from an update that was given up. It is not doubled; the timer
    // starts another once it has ended.
    if (!WorkerRunning)
        StartUnitListWorker();
    // Counted down once a second by OnTimer. With the default of 180, the first 179 ticks may
    // start a new read and the 180th gives up.
    RetriesLeft = settings_.ReconnectRetry;
    // Tested again because StartUnitListWorker clears the flag when it cannot create a thread; a
    // timer set then would run for no update.
    if (UpdateInProgress)
        port::SetTimer(hwnd_, kUnitListTimer, 1000, nullptr);
}

void CQvSelectorView::StartUnitListWorker()
{
    EndWorker(); // the last one has ended: it cleared WorkerRunning as its last step
    WorkerRunning = true;
    try {
        worker_ = std::thread([this] { UnitListWorker(); });
    } catch (const std::system_error &) {
        // std::thread throws when no thread can be made. The update is then called off, and only
        // the unit ID button is enabled again.
        WorkerRunning = false;
        port::KillTimer(hwnd_, kUnitListTimer);
        UpdateInProgress = false;
        if (multiUnit_ != nullptr)
            if (CQvImageButton *unitId = multiUnit_->Button(CQvMultiUnitPage::kUnitId))
                unitId->setEnabled(true);
    }
}

// Runs on the worker thread. WorkerRunning is cleared last because StartUnitListWorker takes it as
// the sign that a join will return at once.
void CQvSelectorView::UnitListWorker()
{
    const int result = doc_.ReadUnitModules();
    // The refreshes are the UI thread's: the result goes there.
    port::PostMessage(hwnd_, kWorkerDone, static_cast<WPARAM>(result), 0);
    doc_.AbortRequested = false;
    WorkerRunning = false;
}

// Handles the worker's result on the window's thread: 1 refreshes the pages and enables the
// controls, 2 fills the grid but enables only the unit ID button. A result of 0 matches neither
// branch, so the timer keeps running and the read is tried again.
void CQvSelectorView::OnWorkerResult(int result)
{
    if (result == 1) {
        // Stopped first, so no further tick can start a read for an update that is finished.
        port::KillTimer(hwnd_, kUnitListTimer);
        if (ethernet_ != nullptr)
            ethernet_->RefreshButtons();
        if (otn_ != nullptr)
            otn_->RefreshButtons();
        if (multiUnit_ != nullptr)
            multiUnit_->FillGrid();
        UpdateInProgress = false;
        EnableUnitControls(true);
    } else if (result == 2 && multiUnit_ != nullptr) {
        port::KillTimer(hwnd_, kUnitListTimer);
        UpdateInProgress = false;
        multiUnit_->FillGrid();
        if (CQvImageButton *unitId = multiUnit_->Button(CQvMultiUnitPage::kUnitId))
            unitId->setEnabled(true);
    }
}

void CQvSelectorView::OnTimer(unsigned id)
{
    if (id == kUnitListTimer) {
        --RetriesLeft;
        if (RetriesLeft > 0) {
            // A read can take longer than a second; ticks that meet a running worker only use up a
            // retry.
            if (!WorkerRunning)
                StartUnitListWorker();
        } else {
            port::KillTimer(hwnd_, kUnitListTimer);
            // The retries are used up. A running worker is told to stop and given a second to
            // notice, which holds up the window for that time. The worker clears the flag itself
            // when it ends, so without one it must be cleared here, or the next read would start
            // with the abort already asked for.
            doc_.AbortRequested = true;
            if (WorkerRunning)
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            else
                doc_.AbortRequested = false;
            UpdateInProgress = false;
            if (multiUnit_ != nullptr)
                if (CQvImageButton *unitId = multiUnit_->Button(CQvMultiUnitPage::kUnitId))
                    unitId->setEnabled(true);
        }
    } else if (id == kMainProgramTimer) {
        OnMainProgramEnded();
    }
}

// Switches the controls off while the unit list is being read and on again after a full result.
// Each page is tested for null before its buttons are touched.
void CQvSelectorView::EnableUnitControls(bool enable)
{
    shutDown_->setEnabled(enable);
    if (ethernet_ != nullptr)
        for (int id = CQvEthernetPage::kFirstButton; id < CQvEthernetPage::kFirstButton + 4; ++id)
            ethernet_->Button(id)->setEnabled(enable);
    if (otn_ != nullptr)
        for (int id = CQvOtnPage::kFirstButton; id < CQvOtnPage::kFirstButton + 4; ++id)
            otn_->Button(id)->setEnabled(enable);
    if (multiUnit_ != nullptr) {
        // Switching on leaves the Start, Select and Go Slave buttons to their own update methods;
        // switching off applies to them without condition.
        if (enable) {
            multiUnit_->UpdateStartButton();
            multiUnit_->UpdateSelectButton();
            multiUnit_->UpdateGoSlaveButton();
        } else {
            for (int id : {CQvMultiUnitPage::kStart, CQvMultiUnitPage::kSelect, CQvMultiUnitPage::kGoSlave})
                multiUnit_->Button(id)->setEnabled(false);
        }
        for (int id : {CQvMultiUnitPage::kUpdate, CQvMultiUnitPage::kUp, CQvMultiUnitPage::kDown})
            multiUnit_->Button(id)->setEnabled(enable);
        multiUnit_->Grid()->setEnabled(enable);
        multiUnit_->Button(CQvMultiUnitPage::kUnitId)->setEnabled(enable);
    }
    if (utility_ != nullptr)
        for (int id : {CQvUtilityPage::kSelfTest, CQvUtilityPage::kSetup})
            utility_->Button(id)->setEnabled(enable);
}

// Reads the unit list on the calling thread, so the window does not respond meanwhile. The first
// read is followed by up to ReconnectRetry more, a second apart: 180 means at most 181 reads. It
// returns the first result other than 0, or 0 when every read gave that.
int CQvSelectorView::ConfirmUnitList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int result = 0;
    for (int attempt = 0; attempt <= settings_.ReconnectRetry; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        result = doc_.ReadUnitModules();
        if (result != 0)
            break;
    }
    QApplication::restoreOverrideCursor();
    return result;
}

// Looks for this selector's own unit up to RestartWait times, pausing a second after each miss, so
// a false result takes at least that many seconds. With RestartWait at 0 it returns false without
// looking.
bool CQvSelectorView::WaitForOwnUnit()
{
    for (int attempt = 0; attempt < settings_.RestartWait; ++attempt) {
        bool found = false;
        // Every attempt opens and closes its own session: CmIfExit answers a successful CmIfCreate
        // and CmIfDisconnect a successful CmIfConnect, whether or not the unit was found.
        if (CmIfCreate(0) == 0) {
            if (CmIfSetUnitFilterMode(0) == 0 && CmIfConnect() == 0) {
                QVSELUNITCHANNEL place;
                if (const QVCOMPOSITEINFO *composition = CmIfGetCompositionInfo())
                    found = FindUnitChannel(settings_.UnitID, *composition, place) == 1;
                CmIfDisconnect();
            }
            CmIfExit();
        }
        if (found)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    return false;
}

// Finds the first module whose lSlotNumber equals `unitId`, or with -1 the first module of any
// number, that has a channel. It returns 1 with `out` filled in, or -2 with `out` untouched. For
// example, number 3 at slot index 2 of the first unit gives UnitPlace 0 and SlotIndex 2.
int CQvSelectorView::FindUnitChannel(int unitId, const QVCOMPOSITEINFO &composition, QVSELUNITCHANNEL &out)
{
    // The counts come from the composition data; the clamps keep the loops within 4 units and 16
    // slots whatever they say.
    const int units = std::clamp(composition.nUnitCount, 0, 4);
    for (int u = 0; u < units; ++u) {
        const QVUNITINF *unit = composition.aUnitInfo[u];
        if (unit == nullptr)
            continue;
        const int slotCount = std::clamp(unit->nSlotCount, 0, 16);
        for (int s = 0; s < slotCount; ++s) {
            const QVSLOTINFO *slot = unit->aSlotInfo[s];
            if (slot == nullptr || slot->lpModuleInfo == nullptr)
                continue;
            if (unitId != -1 && slot->lpModuleInfo->lSlotNumber != unitId)
                continue;
            // A matching module without a usable first channel does not end the search; a later
            // match may still be taken.
            if (slot->nChannelCount < 1 || slot->aChannelInfo[0] == nullptr)
                continue;
            out.UnitPlace = u;
            out.SlotIndex = s;
            out.Channel = slot->aChannelInfo[0]->hChannel;
            return 1;
        }
    }
    return -2;
}

bool CQvSelectorView::SetLinkLocalAddress(const std::string &connectionName, const std::string &address,
                                          const std::string &mask)
{
    // Waits without a time limit for the action to end, so the caller is held until then; any
    // outcome but success gives false.
    return port::runSystemAction(port::SystemAction::SetNetworkAddress, {connectionName, address, mask},
                                 port::kWaitForever)
        .succeeded();
}

// --- Application switch ------------------------------------------------

bool CQvSelectorView::WriteSelUnitFile(const std::string &applicationList)
{
    // The leading :: is needed to reach the free function, which this member of the same name
    // hides.
    return ::WriteSelUnitFile(settings_.UnitID, applicationList, GetModulePath(false));
}

// Switches the units to the applications in `applicationList`, where the token at position i
// belongs to unit i and "NONE" gives it no new application. The launcher's result is either a
// failure code with the top bit set or the process id of the started main program.
void CQvSelectorView::SwitchApplication(std::string applicationList)
{
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The file is written before the launcher runs; if that fails, nothing is started and only the
    // cursor has to be put back.
    if (!WriteSelUnitFile(applicationList)) {
        port::messageBox(hwnd_, kSwitchFailed, kSelectorCaption, MB_OK | MB_ICONEXCLAMATION);
        QApplication::restoreOverrideCursor();
        return;
    }
    const std::string folder = GetModulePath(false);
    SwitchLauncher.Program = folder + settings_.GetProgram(SelectorProgram::Launcher);
    SwitchLauncher.Arguments.clear();
    SwitchLauncher.Arguments.push_back(UnitToken(settings_.UnitID));
    SwitchLauncher.Arguments.push_back(applicationList);
    // The number follows the switch directly: a RestartWait of 10 gives "/T10".
    SwitchLauncher.Arguments.push_back("/T" + std::to_string(settings_.RestartWait));
    SwitchLauncher.Arguments.push_back("/A\"" + folder + settings_.GetProgram(SelectorProgram::Rostagne) +
                                       "\"");
    SwitchLauncher.Arguments.push_back("/C" + settings_.GetOptions(SelectorProgram::Rostagne));
    SwitchLauncher.OwnWindow = MainWindow();
    AdoptOrphans();
    LauncherResult = SwitchLauncher.Run(false, false, true);
    // A run that ended without its 32-bit result is a failed one.
    if (SwitchLauncher.LastExitKind() != CQvProcessLauncher::ExitKind::Result)
        LauncherResult = -1;
    QApplication::restoreOverrideCursor();

    // Taken as unsigned so that the bits can be compared. With the top bit set, 0xFFFE in the
    // upper half and a lower half other than 0 means some units failed, so 0xFFFE0003 shows the
    // long message and 0xFFFE0000 shows none. -1 and -3 have their own messages; other failures
    // return silently. In all these cases the window stays up and the settings stay unchanged.
    const auto code = static_cast<uint32_t>(LauncherResult);
    if ((code & 0x80000000u) != 0) {
        if ((code & 0xFFFF0000u) == 0xFFFE0000u) {
            if ((code & 0xFFFFu) != 0)
                port::messageBox(
                    hwnd_,
                    "Cannot switch the application on some unit(s).\n\nPlease touch \"Update\" "
                    "button for\nconfirming which units disappear\nfrom list.\nDisappeared units "
                    "may have\nnetwork problem.",
                    kSelectorCaption, MB_OK | MB_ICONEXCLAMATION);
        } else if (code == 0xFFFFFFFFu) {
            port::messageBox(hwnd_, kSwitchFailed, kSelectorCaption, MB_OK | MB_ICONEXCLAMATION);
        } else if (code == 0xFFFFFFFDu) {
            port::messageBox(hwnd_, "Failed to switch the application.", kSelectorCaption,
                             MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }

    QWidget *main = MainWindow();
    // Disabled as well as minimised, so it takes no input while the main program runs;
    // RestoreMainWindow undoes both.
    main->setEnabled(false);
    main->showMinimized();
    const std::vector<std::string> tokens = SplitApplicationList(applicationList);
    // Bounded by both the row limit and the list, so a short list leaves the remaining units alone
    // and extra tokens are ignored.
    for (int i = 1; i <= kSelectorUnitRows && static_cast<std::size_t>(i) <= tokens.size(); ++i) {
        const std::string &token = tokens[static_cast<std::size_t>(i - 1)];
        if (token != "NONE") {
            if (i == settings_.UnitID) {
                // The first row is the selector's own unit, so its display is updated here without
                // a new read.
                QVSELUNITROW &own = doc_.UnitRows[0];
                own.Application = doc_.GetAppDisplayName(token);
                if (own.UnitID >= 1 && own.UnitID <= kSelectorUnitRows)
                    doc_.UnitApp[static_cast<std::size_t>(own.UnitID - 1)] = token;
            }
            // Changes the settings in memory; this method does not write them to the file.
            settings_.SetApplication(i, token);
            if (CQvSelectorDoc::IsOtu4MappingApp(token))
                settings_.SetOtu4Mapping(i, token);
        } else {
            // The row that shows unit i decides, not the row at position i:
            // rows run own unit first, then the others by number.
            for (const QVSELUNITROW &row : doc_.UnitRows)
                if (row.UnitID == i) {
                    // "NONE" clears the stored application only if the unit's row says it is not
                    // to be activated. Otherwise the stored choice is kept.
                    if (row.Application == kDontActivate)
                        settings_.SetApplication(i, "");
                    break;
                }
        }
    }

    // From here on the result is a process id. If no process can be adopted from it, there is no
    // end to wait for, and the window comes back at once.
    mainProcess_ = port::Process::adopt(LauncherResult);
    if (!mainProcess_) {
        RestoreMainWindow();
        return;
    }
    WatchEnded = false;
    // The previous watcher has to be joined before the variable is given a new thread.
    if (watcher_.joinable())
        watcher_.join();
    try {
        // The thread gets its own share of the process and a copy of the handle, and no pointer to
        // the view. That is what lets the destructor detach it.
        watcher_ = std::thread(&CQvSelectorView::WatchMainProgram, mainProcess_, hwnd_);
    } catch (const std::system_error &) {
        mainProcess_.reset();
        RestoreMainWindow();
    }
}

void CQvSelectorView::WatchMainProgram(std::shared_ptr<port::Process> process, HWND view)
{
    // Only a timeout repeats the wait; any other outcome, a failed wait included, counts as the
    // end and is posted.
    while (process->wait(kWaitSliceMs) == port::ProcessWait::Timeout)
        std::this_thread::yield();
    // Timers are set by the window's own thread: the end goes there.
    port::PostMessage(view, kMainProgramEnded, 0, 0);
}

void CQvSelectorView::OnMainProgramEnded()
{
    // The timer would fire again every 10 ms, so it is stopped before anything else.
    port::KillTimer(hwnd_, kMainProgramTimer);
    WatchEnded = true;
    if (watcher_.joinable())
        watcher_.join();
    mainProcess_.reset();
    RestoreMainWindow();
}

void CQvSelectorView::RestoreMainWindow()
{
    QWidget *main = MainWindow();
    main->showNormal();
    main->setEnabled(true);
}

// --- Slave mode and shutdown --------------------------------------------

void CQvSelectorView::GoSlave()
{
    RelayLauncher.Program = GetModulePath(false) + settings_.GetProgram(SelectorProgram::Seldane);
    RelayLauncher.Arguments.clear();
    const std::string options = settings_.GetOptions(SelectorProgram::Seldane);
    // The relay program gets a single argument: the configured options if there are any, else the
    // unit number.
    RelayLauncher.Arguments.push_back(options.empty() ? UnitToken(settings_.UnitID) : options);
    // Stored before the program runs, so that a selector started again in the meantime returns to
    // slave mode.
    settings_.SlaveMode = 1;
    settings_.SaveSlaveMode();
    RelayLauncher.OwnWindow = MainWindow();
    const int32_t code = RelayLauncher.Run(true, false, true);
    // 1 asks for a shutdown. SlaveMode stays 1 in the file then, so the next start goes straight
    // back to slave mode; any other result ends the mode and stores 0.
    if (code == 1) {
        ShutdownSystem();
        return;
    }
    settings_.SlaveMode = 0;
    settings_.SaveSlaveMode();
    MainWindow()->showNormal();
}

void CQvSelectorView::OnShutDownButton()
{
    // MB_DEFBUTTON2 makes Cancel the default, so a stray Enter does not shut the system down.
    if (port::messageBox(hwnd_, "Do you want to shutdown the system?", kSelectorCaption,
                         MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK)
        ShutdownSystem();
}

void CQvSelectorView::ShutdownSystem()
{
    // No privileges to take here: the configured ShutDown action powers the
    // PC off (refused and logged when none is configured).
    if (!port::runSystemAction(port::SystemAction::ShutDown, {}, port::kWaitForever).succeeded())
        return;
    // Lets a running read stop early, so that the join in the destructor is short.
    doc_.AbortRequested = true;
    // Queued, since this can be called from within OnInitialUpdate by way of GoSlave: the window
    // closes only after the running handler has returned.
    QMetaObject::invokeMethod(MainWindow(), "close", Qt::QueuedConnection);
}

// --- Keys and touches -----------------------------------------------------

bool CQvSelectorView::ForwardTouchClick(QWidget *page, QEvent *event, const std::vector<int> &enterIds,
                                        const std::vector<int> &releaseIds)
{
    // Turns keys and touches on a page into button clicks. `enterIds` are the buttons that Enter
    // presses when they have the focus, `releaseIds` those clicked when the left button is
    // released over them. True means the event is used up and the page does not see it.
    auto *owner = dynamic_cast<CQvSelectorPage *>(page);
    if (owner == nullptr)
        return false;
    auto click = [](CQvImageButton *button) {
        // Queued so that the button's handler, which may run another program or change the page,
        // starts after this event has been dealt with.
        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    };
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Escape is swallowed and has no effect on the pages.
        if (key->key() == Qt::Key_Escape)
            return true;
        // Shift+Tab leaves the page for the tab bar.
        if (key->key() == Qt::Key_Backtab) {
            tabs_->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            for (int id : enterIds)
                if (CQvImageButton *button = owner->Button(id); button != nullptr && button->hasFocus()) {
                    click(button);
                    return true;
                }
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The position is relative to the page, as is the geometry of a button placed directly on
        // it, so the two can be compared. Disabled and hidden buttons are passed over.
        for (int id : releaseIds)
            if (CQvImageButton *button = owner->Button(id);
                button != nullptr && button->isEnabled() && button->isVisible() &&
                button->geometry().contains(mouse->position().toPoint())) {
                click(button);
                return true;
            }
    }
    return false;
}

// Gives each page its own list of buttons. False lets the event go on to the page as usual.
bool CQvSelectorView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    if (watched == ethernet_)
        return ForwardTouchClick(ethernet_, event, {1030, 1031, 1032, 1033}, {1030, 1031, 1032, 1033});
    if (watched == utility_)
        return ForwardTouchClick(utility_, event, {CQvUtilityPage::kSelfTest, CQvUtilityPage::kSetup},
                                 {CQvUtilityPage::kSelfTest, CQvUtilityPage::kSetup});
    // No release list here: a mouse release goes on to the page's HandleTouch, which is asked only
    // about events not already used up.
    if (watched == otn_)
        return ForwardTouchClick(otn_, event, {1040, 1041, 1042, 1043}, {}) || otn_->HandleTouch(event);
    // Only the keys are handled for this page; its mouse releases pass through unchanged.
    if (watched == multiUnit_)
        return ForwardTouchClick(multiUnit_, event, {1050, 1051, 1052, 1053, 1054, 1006}, {});
    return false;
}
