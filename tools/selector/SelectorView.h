// The selector's one view: four picture tabs (Ethernet, OTN, Utility, multi
// unit) with their pages, the Shut down button and the installed version.
// It keeps the unit list fresh (one worker at a time, retried once a second
// by timer 2010), switches applications through the launcher and comes back
// when the main program ends (timer 2011), runs slave mode through the relay
// and shuts the PC down through the ShutDown system action.
//
// The timers are port timers of the view's window, so they follow port's
// message clock (and its test clock in tests). Every page refresh and flag
// change of an update runs on the UI thread: the worker posts its result to
// the view's window and ends.
#pragma once

#include "ImageTabCtrl.h"
#include "ProcessLauncher.h"
#include "SelectorDoc.h"

#include "QvTypes.h"
#include "port/handles.h"

#include <QRect>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CQvEthernetPage;
class CQvImageButton;
class CQvMultiUnitPage;
class CQvOtnPage;
class CQvUtilityPage;
class CQvSelectorPage;
struct QVCOMPOSITEINFO;

namespace port
{
class Process;
}

inline constexpr unsigned kUnitListTimer = 2010;
inline constexpr unsigned kMainProgramTimer = 2011;
inline constexpr int kShutDownButton = 1007;

// Where FindUnitChannel found a unit's module.
struct QVSELUNITCHANNEL {
    int UnitPlace = -1;
    int SlotIndex = -1;
    HQVCHANNEL Channel = nullptr;
};

class CQvSelectorView : public QWidget
{
  public:
    enum Tab : int { kEthernet = 0, kOtn = 1, kUtility = 2, kMultiUnit = 3 };

    explicit CQvSelectorView(CQvSelectorDoc &doc, QWidget *parent = nullptr);
    ~CQvSelectorView() override;

    // The first display, steps in order: UnitApp from the settings, the Shut
    // down button, the pages, the tabs, the start tab, the version, slave
    // mode when marked, the first unit-list update.
    void OnInitialUpdate();

    // Tab switching.
    void SelectPage(int index);
    void OnTabSelChanging();
    void OnTabSelChange();
    int CurrentTabIndex() const { return CurrentTab; }

    // The unit-list update.
    void StartUnitListUpdate();
    void EnableUnitControls(bool enable);
    int ConfirmUnitList();
    bool WaitForOwnUnit();
    static int FindUnitChannel(int unitId, const QVCOMPOSITEINFO &composition, QVSELUNITCHANNEL &out);
    // The SetNetworkAddress action {connection} {address} {mask}, waited for
    // without limit: true only when it ended with 0.
    bool SetLinkLocalAddress(const std::string &connectionName, const std::string &address,
                             const std::string &mask);
    std::string CheckApplicationId(const std::string &id) const;

    // The application switch.
    bool WriteSelUnitFile(const std::string &applicationList);
    void SwitchApplication(std::string applicationList);

    // Slave mode and shutdown.
    void GoSlave();
    void OnShutDownButton();
    void ShutdownSystem();

    // Keys and touches of the pages and dialogs: Esc consumed, Enter on a
    // listed button and a release inside one turned into its click, Shift+Tab
    // to the tab control. True when the event was taken.
    bool ForwardTouchClick(QWidget *page, QEvent *event, const std::vector<int> &enterIds,
                           const std::vector<int> &releaseIds);

    CQvSelectorDoc &Document() { return doc_; }
    CQvEthernetPage *EthernetPage() const { return ethernet_; }
    CQvOtnPage *OtnPage() const { return otn_; }
    CQvMultiUnitPage *MultiUnitPage() const { return multiUnit_; }
    CQvUtilityPage *UtilityPage() const { return utility_; }
    CQvImageTabCtrl *TabControl() const { return tabs_; }
    CQvImageButton *ShutDownButton() const { return shutDown_; }
    const std::string &GetVersionText() const { return VersionText; }
    QRect VersionRect() const { return versionRect_; }
    HWND Window() const { return hwnd_; }

    bool IsUpdateInProgress() const { return UpdateInProgress; }
    bool IsWorkerRunning() const { return WorkerRunning; }
    int GetRetriesLeft() const { return RetriesLeft; }
    int32_t GetLauncherResult() const { return LauncherResult; }
    bool IsWatching() const { return mainProcess_ != nullptr; }

    CQvProcessLauncher DelvoranLauncher;
    CQvProcessLauncher QuorlendLauncher;
    CQvProcessLauncher SwitchLauncher;
    CQvProcessLauncher RelayLauncher;

  protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    void OnTimer(unsigned id);
    void StartUnitListWorker();
    void UnitListWorker();
    void OnWorkerResult(int result);
    // The watcher's thread: waits for the main program, then tells the view's window.
    static void WatchMainProgram(std::shared_ptr<port::Process> process, HWND view);
    void OnMainProgramEnded();
    void RestoreMainWindow();
    void CreatePages();
    void ReadVersionText();
    void DrawVersionText(QPainter &painter, const QRect &update);
    CQvSelectorPage *PageOf(int index) const;
    QWidget *MainWindow();
    void EndWorker();

    CQvSelectorDoc &doc_;
    CQvSelectorSettings &settings_;
    HWND hwnd_ = nullptr;
    CQvImageTabCtrl *tabs_ = nullptr;
    CQvImageButton *shutDown_ = nullptr;
    QRect versionRect_;
    QWidget *pageArea_ = nullptr;
    CQvEthernetPage *ethernet_ = nullptr;
    CQvOtnPage *otn_ = nullptr;
    CQvMultiUnitPage *multiUnit_ = nullptr;
    CQvUtilityPage *utility_ = nullptr;
    std::vector<CQvStateImage *> tabImages_;
    int CurrentTab = 0;
    std::string VersionText;

    std::thread worker_;
    std::atomic<bool> WorkerRunning{false};
    std::atomic<bool> UpdateInProgress{false};
    int RetriesLeft = 0;

    int32_t LauncherResult = 0;
    std::shared_ptr<port::Process> mainProcess_;
    std::thread watcher_;
    bool WatchEnded = false;
};
