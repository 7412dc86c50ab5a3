/*
 * Runs the window that hosts a script: it builds the title, tool bar, result pages and status line
 * and keeps the buttons, tabs and dialogs added to them. ChooseScript records a path and title,
 * OnStartupFinished enables the window and loads the script, and a button click goes on to
 * FScript->ExecuteButton. Removed buttons are freed through a posted message and a visible dialog
 * after its modal run, since either may still be in use. A timer polls the panel lock, and
 * SetLocked combines it with start-up and the current dialog's busy state to enable or disable the
 * window.
 */
#include "FormApp.h"

#include "CustomDlg.h"
#include "ManagerCalls.h"

#include "framework/ui/FormInterfaces.h"
#include "framework/ui/PanelFonts.h"
#include "framework/ui/SelectDialogs.h"

#include "port/message.h"
#include "port/ui/message_pump.h"

#include <lua.hpp>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace corbane
{

namespace
{

constexpr int kClientWidth = 823;
constexpr int kClientHeight = 393;
// One less than the 64 bytes of FWindowTitleText, which leaves room for the closing zero.
constexpr int kTitleChars = 63;

// The system colours of the title bar.
const QColor kBtnFace{0xF0, 0xF0, 0xF0};
const QColor kBtnText{0x00, 0x00, 0x00};
const QColor kBtnShadow{0xA0, 0xA0, 0xA0};

// Packs the colour with red in the lowest byte, the reverse of the usual RRGGBB order: red 0x12,
// green 0x34, blue 0x56 gives 0x563412. Alpha is dropped.
uint32_t ToColorRef(const QColor &c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

// Reads up to the first zero byte, because it passes c_str() without a length.
QString FromAnsi(const std::string &text)
{
    return QString::fromLocal8Bit(text.c_str());
}

// Characters that the local 8-bit encoding lacks do not survive this conversion.
std::string ToAnsi(const QString &text)
{
    return text.toLocal8Bit().toStdString();
}

// The system's edge width and height.
constexpr int kEdge = 2;

} // namespace

// --- The script button ----------------------------------------------------------------------

TScriptButton::TScriptButton(TForm_App &owner, QWidget *parent)
    : framework::ui::TQvPanelButton(parent), FHandler(nullptr), FTag(LUA_NOREF)
{
    FHandler = new TButtonHandler(this);
    // The separator is a sibling of the button, not its child, so that the tool bar can lay it out
    // as an item of its own. Its parent may therefore delete it first, which is why FSeparator is
    // a QPointer.
    auto *separator = new QWidget(parent != nullptr ? parent : &owner);
    separator->setFixedSize(4 * kEdge, 35);
    FSeparator = separator;
}

// ButtonGone decides who frees the handler: on true it is deleted here, on false it is left alive
// and the button merely forgets it.
TScriptButton::~TScriptButton()
{
    if (FHandler != nullptr && FHandler->ButtonGone())
        delete FHandler;
    FHandler = nullptr;
    // The QPointer reads null if the parent has already deleted the separator, and deleting null
    // does nothing.
    delete FSeparator.data();
}

// --- The window -----------------------------------------------------------------------------

TForm_App::TForm_App(HWND parentWindow, HQVCHANNEL channel)
    : QWidget(nullptr), FParentWindow(parentWindow), FChannel(channel)
{
    FThreadID = port::GetCurrentThreadId();
    FScript = std::make_unique<TAppScript>(*this);

    setWindowTitle(QStringLiteral("Add-on"));
    setWindowFlags(Qt::FramelessWindowHint);
    // Passing Qt::Widget replaces the frameless flag set above, so the window becomes an ordinary
    // child inside the parent. Without a parent widget it stays a frameless top-level window.
    if (QWidget *parent = port::ui::WidgetOf(parentWindow))
        setParent(parent, Qt::Widget);
    resize(kClientWidth, kClientHeight);
    QFont font = framework::ui::PanelFont(16);
    setFont(font);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBtnFace);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    FPaneTitle = new QWidget(this);
    FPaneTitle->setObjectName(QStringLiteral("PaneTitle"));
    FPaneTitle->setFixedHeight(20);
    FPaneTitle->setAutoFillBackground(true);
    auto *titleRow = new QHBoxLayout(FPaneTitle);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    FPicIcon = new QLabel(FPaneTitle);
    FPicIcon->setFixedSize(25, 20);
    FPicIcon->setAlignment(Qt::AlignCenter);
    FPicIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
    FLblTitle = new QLabel(FPaneTitle);
    FLblTitle->setFont(framework::ui::PanelFont(13, true));
    FLblTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FCmdOpen = new QPushButton(QStringLiteral("Open..."), FPaneTitle);
    FCmdOpen->setFixedSize(53, 20);
    FCmdOpen->setFont(framework::ui::PanelFont(12));
    titleRow->addWidget(FPicIcon);
    titleRow->addWidget(FLblTitle, 1);
    titleRow->addWidget(FCmdOpen, 0, Qt::AlignTop | Qt::AlignRight);
    outer->addWidget(FPaneTitle);
    connect(FCmdOpen, &QPushButton::clicked, this, [this] { CmdOpenClick(); });

    FTbTop = new QToolBar(this);
    FTbTop->setObjectName(QStringLiteral("TbTop"));
    FTbTop->setContentsMargins(4, 4, 4, 4);
    // The 35 of a script button plus the margin of 4 above and below: 43.
    FTbTop->setMinimumHeight(35 + 2 * 4);
    FTbTop->setMovable(false);
    FTbTop->setFloatable(false);
    outer->addWidget(FTbTop);

    FResultPages = new QTabWidget(this);
    FResultPages->setFont(framework::ui::PanelFont(20));
    outer->addWidget(FResultPages, 1);

    FPaneStatus = new QWidget(this);
    auto *statusRow = new QHBoxLayout(FPaneStatus);
    statusRow->setContentsMargins(8, 2, 2, 2);
    FTxtStatus = new QLabel(FPaneStatus);
    FTxtStatus->setFont(framework::ui::PanelFont(15));
    statusRow->addWidget(FTxtStatus, 1);
    FPaneStatus->hide();
    outer->addWidget(FPaneStatus);

    FPanelDummy = new QWidget(this);
    FPanelDummy->setFixedHeight(33);
    outer->addWidget(FPanelDummy);

    FDlgOpen =
        new QFileDialog(this, QString(), QString(), QStringLiteral("Lua script (*.lua);;All files (*)"));
    FDlgOpen->setDefaultSuffix(QStringLiteral("lua"));
    FDlgOpen->setFileMode(QFileDialog::ExistingFile);
    FDlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
    FDlgOpen->setOption(QFileDialog::ReadOnly, false);
    FDlgOpen->setSizeGripEnabled(true);

    // Needs FLblTitle, so it has to come after the title pane is built.
    SetTitle(ToAnsi(windowTitle()));
    // The colours and the active flag must be set before UpdateTitleColors, which picks one pair
    // of them by FActive.
    FActive = true;
    FActiveColor = kBtnFace;
    FActiveCaptionColor = kBtnText;
    FInactiveColor = kBtnShadow;
    FInactiveCaptionColor = kBtnText;
    UpdateTitleColors();
    FCmdOpen->setVisible(IsTestMode());
    // Stays disabled until OnStartupFinished; the lock poll started below leaves the enabled state
    // alone until FInitialized is set.
    setEnabled(false);

    // Messages posted to FHandle arrive in WindowProc, so the handle has to exist before
    // RemoveAllButtons posts to it.
    FHandle = port::ui::AttachWindow(this, [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        return WindowProc(message, wParam, lParam);
    });

    FSystemTimer.setInterval(100);
    connect(&FSystemTimer, &QTimer::timeout, this, [this] { SystemTimerTimer(); });
    FSystemTimer.start();
    show();
}

TForm_App::~TForm_App()
{
    // Stopped first so that no lock poll reaches a dialog or the script host during the teardown.
    FSystemTimer.stop();
    FCurrentDialog = nullptr;
    while (!FDialogs.empty()) {
        TForm_CustomDlg *dialog = FDialogs.back();
        // Taken off the list before the delete, so HasDialog and RemoveDialog no longer find a
        // dialog that is being destroyed.
        FDialogs.pop_back();
        delete dialog;
    }
    // The buttons go before the script host, whose state their handlers name.
    for (TScriptButton *button : FButtons)
        delete button;
    FButtons.clear();
    // Buttons whose free message has not been handled yet. An entry reads null if its button is
    // already gone, and deleting null does nothing.
    for (const QPointer<TScriptButton> &button : FFreeing)
        delete button.data();
    FFreeing.clear();
    RunningHandlers().clear();
    // Reset by hand so that the script host goes while the window's widgets still exist; the
    // QWidget base deletes the child widgets only after this destructor body.
    FScript.reset();
    if (FHandle != nullptr)
        port::DestroyWindow(FHandle);
}

// Handles the window's three private messages; they and all others return 0.
LRESULT TForm_App::WindowProc(UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case kWmAppIfInitSettings:
        OnInitialize();
        return 0;
    case kWmAppIfStartupFinished:
        OnStartupFinished();
        return 0;
    case kWmScriptButtonFree: {
        auto *button = reinterpret_cast<TScriptButton *>(lParam);
        // The pointer in lParam is only compared until a match is found. If the button was
        // destroyed in the meantime its QPointer is null, nothing matches and the stale address is
        // not followed.
        auto it = std::find_if(FFreeing.begin(), FFreeing.end(),
                               [button](const QPointer<TScriptButton> &p) { return p.data() == button; });
        if (it != FFreeing.end()) {
            FFreeing.erase(it);
            // Freed once the message (perhaps inside the button's own click) is done.
            button->deleteLater();
        }
        return 0;
    }
    default:
        return 0;
    }
}

// The lock may already have been polled before start-up ended, so the first enabling respects
// FLocked. Once FInitialized is set, SetLocked controls the enabled state and ChooseScript loads
// at once.
void TForm_App::OnStartupFinished()
{
    setEnabled(!FLocked);
    FInitialized = true;
    ReloadScript();
    RedrawAll();
}

// Before start-up has finished this only records the path and title, and OnStartupFinished does
// the loading through ReloadScript. Later calls load immediately.
bool TForm_App::ChooseScript(const std::string &folder)
{
    TScriptInfo info;
    ReadScriptInfo(folder, info);
    FScriptPath = info.Path;
    SetTitle(info.Title);
    if (FInitialized)
        ReloadScript();
    return true;
}

// Without a chosen path nothing happens, not even to the status line. Otherwise the status is
// hidden and emptied before the load, so text of the previous run does not remain.
void TForm_App::ReloadScript()
{
    if (FScriptPath.empty())
        return;
    ShowStatusBar(false);
    SetStatusText("");
    FDlgOpen->selectFile(FromAnsi(FScriptPath));
    FScript->Load(FScriptPath);
}

void TForm_App::CmdOpenClick()
{
    if (FDlgOpen->exec() != QDialog::Accepted || FDlgOpen->selectedFiles().isEmpty())
        return;
    OpenChosenFile(ToAnsi(FDlgOpen->selectedFiles().front()));
}

// A file named Main.lua, in any letter case, stands for its whole folder: for
// /scripts/demo/MAIN.LUA the manager function gets /scripts/demo and nothing is loaded here.
// Another file is loaded directly and leaves FScriptPath as it was, so ReloadScript still returns
// to the script picked by ChooseScript.
void TForm_App::OpenChosenFile(const std::string &path)
{
    const QFileInfo file(FromAnsi(path));
    if (file.fileName().compare(QStringLiteral("Main.lua"), Qt::CaseInsensitive) == 0) {
        std::string folder = ToAnsi(file.absolutePath());
        if (AmIfUseFunction != nullptr)
            AmIfUseFunction(FChannel, 30064, folder.data(), static_cast<uint32_t>(-1));
        return;
    }
    FScript->Load(path);
}

// The buffer is cleared and at most 63 bytes are copied, so it always ends in a zero. A title of
// 70 bytes is cut to 63 in FWindowTitleText and FWindowTitle, while the label gets the full text.
void TForm_App::SetTitle(const std::string &text)
{
    std::memset(FWindowTitleText, 0, sizeof FWindowTitleText);
    const std::size_t n = std::min<std::size_t>(text.size(), kTitleChars);
    std::memcpy(FWindowTitleText, text.data(), n);
    FWindowTitle.assign(FWindowTitleText, std::strlen(FWindowTitleText));
    FLblTitle->setText(FromAnsi(text));
}

// --- Buttons --------------------------------------------------------------------------------

TScriptButton *TForm_App::AddButton(const std::string &caption)
{
    auto *button = new TScriptButton(*this, FTbTop);
    button->setText(FromAnsi(caption));
    // Adds 8 * 2 = 16 to the text width, with 92 as the least width: a text of 60 gives 76 and so
    // 92, a text of 100 gives 116.
    const int captionWidth = QFontMetrics(button->font()).horizontalAdvance(button->text()) + 8 * kEdge;
    button->setFixedSize(std::max(92, captionWidth), 35);
    AddToToolbar(button);
    connect(button, &framework::ui::TQvButtonBase::OnClick, this,
            [this, button] { ScriptButtonClick(button); });
    // The order of this list is the index that GetButton takes.
    FButtons.push_back(button);
    return button;
}

void TForm_App::AddToToolbar(TScriptButton *button)
{
    // To the right of everything on the tool bar, its separator right after it.
    FTbTop->addWidget(button);
    FTbTop->addWidget(button->Separator());
}

void TForm_App::ScriptButtonClick(TScriptButton *button)
{
    FScript->ExecuteButton(button->Handler());
}

// Counts from 0; an index outside the list gives null, which callers have to test.
TScriptButton *TForm_App::GetButton(int index) const
{
    if (index < 0 || index >= ButtonCount())
        return nullptr;
    return FButtons[static_cast<std::size_t>(index)];
}

// Takes the buttons off the list at once but does not delete them, since the call may come from
// inside a click on one of them. They stay disabled on the tool bar until WindowProc handles their
// message.
void TForm_App::RemoveAllButtons()
{
    for (TScriptButton *button : FButtons) {
        // The handler lets go of its coroutine now: no timer of a removed
        // button resumes a run, whatever happens to the state meanwhile.
        if (button->Handler() != nullptr)
            button->Handler()->Abandon();
        button->setEnabled(false);
        // Has to be listed before the message is handled, because WindowProc frees only buttons it
        // finds in FFreeing.
        FFreeing.emplace_back(button);
        port::PostMessage(FHandle, kWmScriptButtonFree, 0, reinterpret_cast<LPARAM>(button));
    }
    FButtons.clear();
}

// --- Tabs -----------------------------------------------------------------------------------

QWidget *TForm_App::AddTab(QWidget *sheet, const std::string &caption)
{
    // The sheet is wrapped in a page of its own. The tab widget knows the page and FTabs knows the
    // sheet; RemoveTab gets from one to the other through parentWidget, so the sheet must not be
    // moved to another parent.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    sheet->setParent(page);
    sheet->setObjectName(QString());
    layout->addWidget(sheet);
    FResultPages->addTab(page, FromAnsi(caption));
    FTabs.push_back(sheet);
    return sheet;
}

QWidget *TForm_App::GetTab(int index) const
{
    if (index < 0 || index >= TabCount())
        return nullptr;
    return FTabs[static_cast<std::size_t>(index)];
}

// The sheet is looked up by address before it is used, so one that is unknown or already removed
// is ignored.
void TForm_App::RemoveTab(QWidget *sheet)
{
    auto it = std::find(FTabs.begin(), FTabs.end(), sheet);
    if (it == FTabs.end())
        return;
    FTabs.erase(it);
    QWidget *page = sheet->parentWidget();
    const int index = FResultPages->indexOf(page);
    if (index >= 0)
        FResultPages->removeTab(index);
    // removeTab only takes the page out of the tab widget. Deleting the page also deletes the
    // sheet, its child, so the caller's pointer is dead afterwards.
    delete page;
}

void TForm_App::RemoveAllTabs()
{
    // Goes backwards because each removal shifts the later pages down by one.
    for (int i = FResultPages->count() - 1; i >= 0; --i) {
        QWidget *page = FResultPages->widget(i);
        FResultPages->removeTab(i);
        delete page;
    }
    FTabs.clear();
}

// --- Dialogs and status ---------------------------------------------------------------------

int TForm_App::ShowMessage(const std::string &text, uint32_t flags)
{
    // Without the manager's message box function no box appears and the result is 0.
    if (AmIfMessageBox == nullptr)
        return 0;
    return AmIfMessageBox(FHandle, text.c_str(), FWindowTitle.c_str(), flags);
}

// The mode counts as saving if it holds an s in either case: "S" and "save" save, "open" and an
// empty mode open. Cancelling empties result, so an old path in it does not survive.
void TForm_App::ShowFileSelector(const std::string &title, const std::string &extension, std::string &result,
                                 const std::string &mode, const std::string &initialPath)
{
    std::string lower = mode;
    // Goes through unsigned char because tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool save = lower.find('s') != std::string::npos;
    QFileDialog dialog(this);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!title.empty())
        dialog.setWindowTitle(FromAnsi(title));
    dialog.setDefaultSuffix(FromAnsi(extension));
    // The extension is given without its dot: "csv" becomes the filter "*.csv (*.csv)".
    dialog.setNameFilter(extension.empty() ? QStringLiteral("All files (*)")
                                           : FromAnsi("*." + extension + " (*." + extension + ")"));
    // With the error code a path that cannot be examined counts as no directory instead of
    // throwing. It is then split like a file path into a folder and a suggested name.
    std::error_code ec;
    if (!initialPath.empty() && std::filesystem::is_directory(initialPath, ec)) {
        dialog.setDirectory(FromAnsi(initialPath));
    } else if (!initialPath.empty()) {
        const QFileInfo info(FromAnsi(initialPath));
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        result = ToAnsi(dialog.selectedFiles().front());
    else
        result.clear();
}

// text is replaced only when the box returns 1; on any other result it keeps its old value and the
// caller gets false.
bool TForm_App::ShowStringEditor(const std::string &title, std::string &text, int maxLength)
{
    framework::TForm_InputBox box(this);
    box.SetTitle(FromAnsi(title).toStdString());
    box.SetText(text);
    box.SetMaxLength(maxLength);
    if (box.ShowModal() != 1)
        return false;
    text = box.Text();
    return true;
}

void TForm_App::SetStatusText(const std::string &text)
{
    FTxtStatus->setText(FromAnsi(text));
}

void TForm_App::ShowStatusBar(bool visible)
{
    FPaneStatus->setVisible(visible);
}

// --- State ----------------------------------------------------------------------------------

void TForm_App::UpdateTitleColors()
{
    QPalette pal = FPaneTitle->palette();
    pal.setColor(QPalette::Window, FActive ? FActiveColor : FInactiveColor);
    FPaneTitle->setPalette(pal);
    QPalette text = FLblTitle->palette();
    text.setColor(QPalette::WindowText, FActive ? FActiveCaptionColor : FInactiveCaptionColor);
    FLblTitle->setPalette(text);
}

// update() only queues a repaint, so calling this from the timer is cheap and nothing is painted
// before it returns.
void TForm_App::RedrawAll()
{
    update();
    for (QWidget *child : findChildren<QWidget *>())
        child->update();
}

void TForm_App::SetActive(bool active)
{
    FActive = active;
    UpdateTitleColors();
    // Losing the activation closes the pop-ups over the current dialog.
    if (!active && FCurrentDialog != nullptr)
        FCurrentDialog->ClosePopup();
}

// The poll calls this on each tick, not just on a change, and the enabled state is worked out anew
// each time. A window disabled for a busy dialog thus comes back within about 100 ms of the dialog
// becoming idle, provided the panel is unlocked.
void TForm_App::SetLocked(bool locked)
{
    FLocked = locked;
    if (FCurrentDialog != nullptr)
        FCurrentDialog->SetLocked(locked);
    // Before start-up ends the window stays disabled whatever the lock says;
    // a busy dialog keeps it disabled too.
    const bool busy = FCurrentDialog != nullptr && FCurrentDialog->Busy();
    if (FInitialized)
        setEnabled(!locked && !busy);
}

// --- Script dialogs -------------------------------------------------------------------------

TForm_CustomDlg *TForm_App::NewDialog()
{
    auto *dialog = new TForm_CustomDlg(*this);
    FDialogs.push_back(dialog);
    return dialog;
}

// Compares addresses only and does not look into the dialog, so it can tell whether a kept pointer
// is still on the list.
bool TForm_App::HasDialog(const TForm_CustomDlg *dialog) const
{
    return std::find(FDialogs.begin(), FDialogs.end(), dialog) != FDialogs.end();
}

// The dialog leaves the list before anything else, so a second removal of the same pointer returns
// early instead of deleting twice.
void TForm_App::RemoveDialog(TForm_CustomDlg *dialog)
{
    auto it = std::find(FDialogs.begin(), FDialogs.end(), dialog);
    if (it == FDialogs.end())
        return;
    FDialogs.erase(it);
    // A dialog removed while shown is cancelled; whoever shows it frees it
    // once its modal run has returned.
    if (dialog->isVisible()) {
        // Set before done(), so the flag is already there when the modal run ends and its caller
        // checks it.
        dialog->SetRemoveWhenClosed();
        dialog->done(framework::kModalCancel);
        return;
    }
    delete dialog;
}

// The lock is handed over at once, so a dialog opened on a locked panel does not wait for the next
// poll.
void TForm_App::DialogShown(TForm_CustomDlg *dialog)
{
    FCurrentDialog = dialog;
    dialog->SetLocked(FLocked);
}

// Clears the pointer only if this dialog is still the current one; if another has been shown
// since, that one stays current.
void TForm_App::DialogClosed(TForm_CustomDlg *dialog)
{
    if (FCurrentDialog == dialog)
        FCurrentDialog = nullptr;
}

// A missing lock function counts as unlocked. The redraw happens only on the change from unlocked
// to locked, while SetLocked runs on every tick.
void TForm_App::SystemTimerTimer()
{
    const bool locked = AmIfIsPanelLock != nullptr && AmIfIsPanelLock() != 0;
    if (locked && !FLocked)
        RedrawAll();
    SetLocked(locked);
}

// Returns a pointer to a member, good as long as the window lives; the texts are literals and need
// no freeing.
QVAPPINFO *TForm_App::GetAppInfo()
{
    FAppInfo.dwApplicationID = 0;
    FAppInfo.lpszApplicationName = "Add-on";
    FAppInfo.lpszVersion = "1.00";
    FAppInfo.lpszCreatedDate = __DATE__;
    FAppInfo.lpszCopyright = "Copyright (C) Velmora Corporation";
    return &FAppInfo;
}

QVWINDOWINFO *TForm_App::GetWindowInfo()
{
    FWindowInfo.hWindow = FHandle;
    FWindowInfo.lWindowSize = 1;
    // Points into the window's own buffer, so a later SetTitle changes the text seen through a
    // pointer handed out earlier.
    FWindowInfo.lpszTitle = FWindowTitleText;
    FWindowInfo.crTitleColor = ToColorRef(FActiveColor);
    return &FWindowInfo;
}

QVMODULESTATE *TForm_App::GetStateInfo()
{
    // Starts from zeros on each call, so ssIdle, which sets nothing, reports a wChannelCond of 0
    // and no value of an earlier state remains.
    FStateInfo = QVMODULESTATE{};
    switch (FScript->State()) {
    case ssStop:
        FStateInfo.wChannelCond = 0x80;
        break;
    case ssRunning:
        FStateInfo.wChannelCond = 0x40;
        break;
    case ssError:
        FStateInfo.wChannelCond = 0xC0;
        break;
    case ssIdle:
        break;
    }
    return &FStateInfo;
}

bool TForm_App::PreTranslateMessage(const MSG &message)
{
    // Keys reach this window's controls through Qt; there is nothing to take
    // out of the manager's loop here.
    (void)message;
    return false;
}

} // namespace corbane
