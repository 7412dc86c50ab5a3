// The add-on's window: a title pane with the script's title, the tool bar of
// script buttons, the result pages and a status line, over the script host.
// Its own class; only the name is the framework window's.
#pragma once

#include "AppScript.h"
#include "ScriptInfo.h"

#include "framework/ui/Buttons.h"

#include "QvApIf.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;
class QToolBar;
class QFileDialog;

namespace corbane
{

// The window's private messages (the framework's numbers for the first two).
constexpr unsigned kWmAppIfInitSettings = 0x901;
constexpr unsigned kWmAppIfStartupFinished = 0x902;
constexpr unsigned kWmScriptButtonFree = 0x903;

class TForm_App;
class TForm_CustomDlg;

// A tool-bar button whose click runs its script function.
class TScriptButton : public framework::ui::TQvPanelButton
{
    Q_OBJECT
  public:
    TScriptButton(TForm_App &owner, QWidget *parent);
    ~TScriptButton() override;

    TButtonHandler *Handler() const { return FHandler; }
    QWidget *Separator() const { return FSeparator; }
    // The registry reference of the button's object table (LUA_NOREF: none).
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

  private:
    TButtonHandler *FHandler;
    QPointer<QWidget> FSeparator;
    int FTag;
};

class TForm_App : public QWidget
{
    Q_OBJECT
  public:
    TForm_App(HWND parentWindow, HQVCHANNEL channel);
    ~TForm_App() override;

    void OnStartupFinished();
    void OnInitialize() {}
    void OnExit() {}

    bool ChooseScript(const std::string &folder);
    void ReloadScript();
    void CmdOpenClick();
    // What CmdOpenClick does with a chosen file.
    void OpenChosenFile(const std::string &path);

    TScriptButton *AddButton(const std::string &caption);
    TScriptButton *GetButton(int index) const;
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    void RemoveAllButtons();

    QWidget *AddTab(QWidget *sheet, const std::string &caption);
    QWidget *GetTab(int index) const;
    int TabCount() const { return static_cast<int>(FTabs.size()); }
    void RemoveTab(QWidget *sheet);
    void RemoveAllTabs();

    int ShowMessage(const std::string &text, uint32_t flags);
    void ShowFileSelector(const std::string &title, const std::string &extension, std::string &result,
                          const std::string &mode, const std::string &initialPath);
    bool ShowStringEditor(const std::string &title, std::string &text, int maxLength);
    void SetStatusText(const std::string &text);
    void ShowStatusBar(bool visible);

    // Script dialogs: made owned by the window, freed by RemoveDialog or
    // with the window; the one shown is the current dialog.
    TForm_CustomDlg *NewDialog();
    void RemoveDialog(TForm_CustomDlg *dialog);
    bool HasDialog(const TForm_CustomDlg *dialog) const;
    void DialogShown(TForm_CustomDlg *dialog);
    void DialogClosed(TForm_CustomDlg *dialog);
    TForm_CustomDlg *CurrentDialog() const { return FCurrentDialog; }

    void SetTitle(const std::string &text);
    std::string Title() const { return FWindowTitle; }
    void SetActive(bool active);
    bool Active() const { return FActive; }
    void SetLocked(bool locked);
    bool Locked() const { return FLocked; }

    QVAPPINFO *GetAppInfo();
    QVWINDOWINFO *GetWindowInfo();
    QVMODULESTATE *GetStateInfo();
    bool PreTranslateMessage(const MSG &message);

    // The 100 ms poll of the panel lock.
    void SystemTimerTimer();

    TAppScript &Script() { return *FScript; }
    const std::string &ScriptPath() const { return FScriptPath; }
    HQVCHANNEL Channel() const { return FChannel; }
    HWND Handle() const { return FHandle; }
    bool Initialized() const { return FInitialized; }
    DWORD ThreadID() const { return FThreadID; }
    QColor TitleColor() const { return FActiveColor; }

    QLabel *LblTitle() const { return FLblTitle; }
    QPushButton *CmdOpen() const { return FCmdOpen; }
    QToolBar *TbTop() const { return FTbTop; }
    QTabWidget *ResultPages() const { return FResultPages; }
    QWidget *PaneStatus() const { return FPaneStatus; }
    QLabel *TxtStatus() const { return FTxtStatus; }
    QTimer &SystemTimer() { return FSystemTimer; }

  private:
    void UpdateTitleColors();
    void RedrawAll();
    void ScriptButtonClick(TScriptButton *button);
    void AddToToolbar(TScriptButton *button);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    bool FInitialized = false;
    HWND FParentWindow = nullptr;
    HQVCHANNEL FChannel = nullptr;
    DWORD FThreadID = 0;
    QVAPPINFO FAppInfo{};
    QVWINDOWINFO FWindowInfo{};
    QVMODULESTATE FStateInfo{};
    char FWindowTitleText[64] = {};
    std::string FWindowTitle;
    bool FActive = true;
    QColor FActiveColor, FInactiveColor, FActiveCaptionColor, FInactiveCaptionColor;
    bool FLocked = false;
    std::unique_ptr<TAppScript> FScript;
    std::string FScriptPath;
    std::vector<TScriptButton *> FButtons;
    std::vector<QWidget *> FTabs;
    std::vector<TForm_CustomDlg *> FDialogs;
    TForm_CustomDlg *FCurrentDialog = nullptr;
    std::vector<QPointer<TScriptButton>> FFreeing;
    HWND FHandle = nullptr;

    QWidget *FPaneTitle = nullptr;
    QLabel *FPicIcon = nullptr;
    QLabel *FLblTitle = nullptr;
    QPushButton *FCmdOpen = nullptr;
    QToolBar *FTbTop = nullptr;
    QTabWidget *FResultPages = nullptr;
    QWidget *FPaneStatus = nullptr;
    QLabel *FTxtStatus = nullptr;
    QWidget *FPanelDummy = nullptr;
    QFileDialog *FDlgOpen = nullptr;
    QTimer FSystemTimer;
};

// The single add-on window (null before the bind and after the exit).
extern TForm_App *AddOnForm;

} // namespace corbane
