/*
 * Runs the main window of one measurement channel: its title bar, result sheets, setting buttons,
 * dialogs, logs and remote commands. Calls from outside are queued by PostCall and PostUseFunction
 * and come back through WindowProc, which runs them guarded on the window's side.
 * OnStartupFinished enables the form and starts two timers: the slower one fetches results and
 * feeds the sheets and the log, the faster one follows the panel lock. One dialog at a time is
 * current in FCurrentDialog, and the setting buttons are off while it is set. Widgets exist only
 * under a QApplication, so the state is kept in plain members too and widget pointers are checked
 * before use.
 */
#include "framework/FormApp.h"

#include "ManagerCalls.h"
#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/CommControl.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/CommonRemote.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/OpelogCtrl.h"
#include "framework/Parameter.h"

#include "QvCmRecords.h"

#include "port/message.h"
#include "port/sync.h"
#include "port/ui/message_pump.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

namespace framework
{

namespace
{

constexpr UINT_PTR kUpdateTimerId = 1;
constexpr UINT_PTR kSystemTimerId = 2;
constexpr UINT kUpdateInterval = 500;
constexpr UINT kSystemInterval = 100;
constexpr int kFormWidth = 1162;
constexpr int kFormHeight = 663;
constexpr int kSettingPaneWidth = 186;
constexpr int kSettingPaneBorder = 8;
constexpr int kLedLogRunning = 13;

// Set by the plug-in; the plain push button without it.
TSettingButtonMaker &SettingButtonMaker()
{
    // One maker serves all forms. It is asked when a button is made, so setting it later does not
    // change buttons that already exist.
    static TSettingButtonMaker maker;
    return maker;
}

QWidget *MakeSettingButton(QWidget *pane, const std::string &caption, std::function<void()> onClick)
{
    // The maker may decline by returning null. The plain button is then made, which is why onClick
    // is moved only after the maker has been asked.
    const TSettingButtonMaker &maker = SettingButtonMaker();
    if (maker)
        if (QWidget *button = maker(pane, caption, onClick))
            return button;
    auto *button = new QPushButton(QString::fromLocal8Bit(caption.c_str()), pane);
    QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

// The lowest byte is red, then green, then blue: 0xFF8040 gives red 64, green 128 and blue 255.
QColor ToQColor(TColor c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

void SetLabelColor(QLabel *label, TColor color)
{
    if (label != nullptr && color != kColorNone)
        label->setStyleSheet(QStringLiteral("color: %1").arg(ToQColor(color).name()));
}

// The form itself: passes activation to the window.
class FormWidget : public QWidget
{
  public:
    explicit FormWidget(TForm_App &form) : FForm(form) {}

  protected:
    // When the window becomes active again, the open dialog gets the activation back, unless it is
    // busy with something of its own.
    void changeEvent(QEvent *e) override
    {
        if (e->type() == QEvent::ActivationChange && isActiveWindow())
            if (IFormDialog *dlg = FForm.GetActiveDialog(); dlg != nullptr && !dlg->Busy())
                dlg->RestoreActive();
        QWidget::changeEvent(e);
    }

  private:
    TForm_App &FForm;
};

} // namespace

// The widgets of the window (none without a QApplication).
struct TFormWidgets {
    // A parent widget may delete the form before this object goes. The QPointer then turns null
    // and the destructor does not delete it twice. The plain pointers below belong to the form's
    // widget tree and are valid only as long as it lives.
    QPointer<QWidget> Form;
    QWidget *PaneTitle = nullptr;
    QWidget *GrpTitle = nullptr;
    QLabel *PicIcon = nullptr;
    QLabel *LblTitle = nullptr;
    QWidget *GrpIndicators = nullptr;
    QHBoxLayout *IndicatorLayout = nullptr;
    QWidget *PaneSetting = nullptr;
    QLabel *LblSetting = nullptr;
    QTabWidget *ResultPages = nullptr;
    std::vector<QLabel *> Indicators;
    std::vector<QWidget *> Buttons;
    std::vector<QIcon> TabImages;
};

// The event resets itself when a waiter is released, so one set answers one wait.
TRemoteContext::TRemoteContext() : Event(std::make_unique<port::Event>(port::Event::Reset::Auto)) {}

TRemoteContext::~TRemoteContext() = default;

TForm_App::TForm_App(HWND parentWindow, HQVCHANNEL channel)
    : FParameters(std::make_unique<TParamMgr>(true)), FCommControl(std::make_unique<TCommControl>(channel)),
      FRemoteTable(std::make_unique<TAppRemote>()), FLogControl(std::make_unique<TLogControl>(this)),
      FOpelogControl(std::make_unique<TOpelogControl>()), FUi(std::make_unique<TFormWidgets>()),
      FParentWindow(parentWindow), FChannel(channel)
{
    // The callback reaches FCommControl through this, so the measurement control must not call it
    // once FCommControl is destroyed.
    FMeasControl = std::make_unique<TMeasControl>([this](std::uint32_t code, std::uint32_t &state) {
        return FCommControl->DoOperation(static_cast<std::int32_t>(code), state);
    });
    // The commands every application answers, before the application's own
    // table (which may register a header again to replace it).
    RegisterCommonCommands(*FRemoteTable, AppInstance != nullptr ? AppInstance->StartupMode : 0);
    // Without slot information, or with a slot number of 0 or less, FUnitID keeps its initial
    // value.
    if (AmIfGetSlotInfo != nullptr)
        if (const QVSLOTINFO *slot = AmIfGetSlotInfo(channel);
            slot != nullptr && slot->lpModuleInfo != nullptr)
            if (slot->lpModuleInfo->lSlotNumber > 0)
                FUnitID = slot->lpModuleInfo->lSlotNumber;

    // Both kinds of window below get the same procedure, so timers and posted calls work with and
    // without widgets.
    auto proc = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return WindowProc(hwnd, message, wParam, lParam);
    };
    // A plain QCoreApplication is not enough for widgets, hence the cast and not just a test for
    // an instance.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr) {
        auto *form = new FormWidget(*this);
        FUi->Form = form;
        form->setWindowFlags(Qt::FramelessWindowHint);
        // The Qt::Widget flag makes the form a child inside the parent and replaces the frameless
        // window flag set above.
        if (QWidget *parent = port::ui::WidgetOf(parentWindow))
            form->setParent(parent, Qt::Widget);
        form->resize(kFormWidth, kFormHeight);
        QFont font(QStringLiteral("MS UI Gothic"));
        font.setPixelSize(15);
        form->setFont(font);
        auto *outer = new QVBoxLayout(form);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);

        FUi->PaneTitle = new QWidget(form);
        FUi->PaneTitle->setFixedHeight(20);
        FUi->PaneTitle->setAutoFillBackground(true);
        auto *titleRow = new QHBoxLayout(FUi->PaneTitle);
        titleRow->setContentsMargins(0, 0, 0, 0);
        titleRow->setSpacing(0);
        FUi->GrpTitle = new QWidget(FUi->PaneTitle);
        FUi->GrpTitle->setFixedWidth(480);
        auto *grpRow = new QHBoxLayout(FUi->GrpTitle);
        grpRow->setContentsMargins(0, 0, 0, 0);
        FUi->PicIcon = new QLabel(FUi->GrpTitle);
        FUi->PicIcon->setFixedSize(25, 20);
        FUi->LblTitle = new QLabel(FUi->GrpTitle);
        QFont titleFont = font;
        titleFont.setPixelSize(13);
        titleFont.setBold(true);
        FUi->LblTitle->setFont(titleFont);
        grpRow->addWidget(FUi->PicIcon);
        grpRow->addWidget(FUi->LblTitle, 1);
        FUi->GrpIndicators = new QWidget(FUi->PaneTitle);
        FUi->IndicatorLayout = new QHBoxLayout(FUi->GrpIndicators);
        FUi->IndicatorLayout->setContentsMargins(0, 0, 0, 0);
        FUi->IndicatorLayout->addStretch(1);
        titleRow->addWidget(FUi->GrpTitle);
        titleRow->addWidget(FUi->GrpIndicators, 1);
        outer->addWidget(FUi->PaneTitle);

        auto *body = new QHBoxLayout;
        body->setContentsMargins(0, 0, 0, 0);
        body->setSpacing(0);
        FUi->ResultPages = new QTabWidget(form);
        QFont tabFont = font;
        tabFont.setPixelSize(26);
        FUi->ResultPages->tabBar()->setFont(tabFont);
        FUi->ResultPages->setIconSize(QSize(11, 11));
        body->addWidget(FUi->ResultPages, 1);
        FUi->PaneSetting = new QWidget(form);
        FUi->PaneSetting->setFixedWidth(kSettingPaneWidth);
        QFont settingFont = font;
        settingFont.setPixelSize(16);
        settingFont.setBold(true);
        FUi->PaneSetting->setFont(settingFont);
        FUi->LblSetting = new QLabel(QStringLiteral("Settings"), FUi->PaneSetting);
        FUi->LblSetting->setGeometry(kSettingPaneBorder, kSettingPaneBorder,
                                     kSettingPaneWidth - 2 * kSettingPaneBorder, 24);
        body->addWidget(FUi->PaneSetting);
        outer->addLayout(body, 1);
        // Keeps FActiveSheet in step when the user changes the tab. Without widgets
        // SetActiveSheetIndex and AddResultSheet set it themselves.
        QObject::connect(FUi->ResultPages, &QTabWidget::currentChanged, form,
                         [this](int index) { FActiveSheet = index; });

        FHandle = port::ui::AttachWindow(form, proc);
        // The form takes no input until OnStartupFinished enables it.
        form->setEnabled(false);
    } else {
        FHandle = port::CreateMessageWindow(proc);
    }
    SetTitle(FWindowTitle);
    Recolor();
    // The failure text serves as the sample, so the label is wide enough for the one text it
    // shows. The index is kept for OnUpdateTransIndicator.
    FTransIndicator = AddIndicator(kTransFailedText, kColorRed);
    // Registered last, when the handle and the widgets are in place. Zero means success, and the
    // destructor removes the receiver only in that case.
    if (AmIfAddEventReceiver != nullptr)
        FReceiverAdded = AmIfAddEventReceiver(&TForm_App::EventReceiver, this) == 0;
}

TForm_App::~TForm_App()
{
    // The manager must not call a receiver whose window is gone.
    if (FReceiverAdded && AmIfRemoveEventReceiver != nullptr)
        AmIfRemoveEventReceiver(&TForm_App::EventReceiver, this);
    if (FHandle != nullptr) {
        port::KillTimer(FHandle, kUpdateTimerId);
        port::KillTimer(FHandle, kSystemTimerId);
    }
    // Cleared before the dialogs are freed, so a DialogClosed call made while one is being
    // destroyed returns at once.
    FCurrentDialog = nullptr;
    FOwnedDialog.reset();
    FClosedDialogs.clear();
    // The sheets go before the form. Their widgets are children of the tab pages, and deleting the
    // form first would delete those widgets while the sheets still refer to them.
    FSheets.clear();
    if (FUi->Form) {
        delete FUi->Form.data(); // takes its handle with it
    } else if (FHandle != nullptr && port::IsWindow(FHandle)) {
        port::DestroyWindow(FHandle);
    }
}

LRESULT TForm_App::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Ticks bypass RunEntry because ServeTimer has its own guard, which holds back repeated
    // reports of one failure.
    if (message == port::WM_TIMER) {
        ServeTimer(wParam);
        return 0;
    }
    // A posted call that fails is reported and counts as served.
    bool handled = true;
    RunEntry([&] { handled = HandleAppIfMessage(message, wParam, lParam); });
    if (handled)
        return 0;
    return port::DefWindowProc(hwnd, message, wParam, lParam);
}

void TForm_App::ServeTimer(UINT_PTR id)
{
    if (id != kUpdateTimerId && id != kSystemTimerId)
        return;
    // Each timer remembers its last outcome in its own slot. A tick that fails twice in a row with
    // the same text is reported once; a good tick or a different text in between makes the next
    // failure count as new.
    const std::size_t k = id == kUpdateTimerId ? 0 : 1;
    std::string failure;
    const bool ran = GuardEntry(
        [&] {
            if (id == kUpdateTimerId)
                UpdateTimerTimer();
            else
                SystemTimerTimer();
        },
        [&](const std::string &message) { failure = message; });
    // Taken before the report: the box's own event loop runs further ticks.
    const bool repeated = !ran && FTickFailed[k] && FTickFailure[k] == failure;
    FTickFailed[k] = !ran;
    FTickFailure[k] = failure;
    if (!ran && !repeated)
        ReportFailure(failure);
}

void TForm_App::ReportFailure(const std::string &message)
{
    ShowMessage(message);
}

QWidget *TForm_App::Widget() const
{
    return FUi->Form.data();
}

// Returns 1 for events it does not deal with, and 0 when the form is gone or the redraw fails. The
// user value may outlive its form, so it is looked up in the application object before it is used.
int TForm_App::EventReceiver(void *userValue, DWORD eventId, void *)
{
    if (eventId != kEventPanelLock)
        return 1;
    auto *form = static_cast<TForm_App *>(userValue);
    if (AppInstance == nullptr || !AppInstance->FormExists(form))
        return 0;
    return form->RunEntry([form] { form->Redraw(); }) ? 1 : 0;
}

void TForm_App::Redraw()
{
    if (QWidget *w = FUi->Form.data())
        w->update();
}

void TForm_App::ShowMessage(const std::string &text)
{
    if (AppInstance != nullptr)
        AppInstance->ShowErrorMessage(this, text);
}

// --- Title bar ------------------------------------------------------------------

void TForm_App::SetTitle(const std::string &text)
{
    // The limit is in bytes, not characters. GetWindowInfo hands out a pointer into this string,
    // which a new title makes invalid.
    FWindowTitle = text.substr(0, 63);
    if (FUi->LblTitle != nullptr)
        FUi->LblTitle->setText(QString::fromLocal8Bit(FWindowTitle.c_str()));
}

void TForm_App::SetActive(bool value)
{
    FActive = value;
    Recolor();
    // A dialog follows its form: it is activated again with it, and loses only its pop-up when the
    // form becomes inactive.
    if (FCurrentDialog != nullptr) {
        if (value)
            FCurrentDialog->RestoreActive();
        else
            FCurrentDialog->ClosePopup();
    }
}

void TForm_App::SetTitleColor(TColor color)
{
    FActiveColor = color;
    Recolor();
}

void TForm_App::Recolor()
{
    if (FUi->PaneTitle == nullptr)
        return;
    QPalette pal = FUi->PaneTitle->palette();
    pal.setColor(QPalette::Window, ToQColor(FActive ? FActiveColor : FInactiveColor));
    FUi->PaneTitle->setPalette(pal);
    SetLabelColor(FUi->LblTitle, FActive ? FActiveCaptionColor : FInactiveCaptionColor);
}

void TForm_App::Show()
{
    FVisible = true;
    if (QWidget *w = FUi->Form.data())
        w->show();
}

// Returns the index that SetIndicator expects. The label and the FIndicators entry are added
// together, so one index fits both lists. The label stays hidden until its first text is set.
int TForm_App::AddIndicator(const std::string &sampleText, TColor initialColor)
{
    TIndicator ind;
    if (initialColor != kColorNone)
        ind.Color = initialColor;
    const QString sample = QString::fromLocal8Bit(sampleText.c_str());
    if (FUi->GrpIndicators != nullptr) {
        auto *label = new QLabel(FUi->GrpIndicators);
        QFont f = label->font();
        f.setPointSize(11);
        f.setBold(true);
        label->setFont(f);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The width is fixed from the sample, so later texts do not shift the neighbouring
        // indicators. Without widgets the number of bytes in the sample stands in for it.
        ind.Width = QFontMetrics(f).horizontalAdvance(sample);
        label->setFixedWidth(ind.Width);
        SetLabelColor(label, initialColor);
        label->hide();
        FUi->IndicatorLayout->addWidget(label);
        FUi->Indicators.push_back(label);
    } else {
        ind.Width = static_cast<int>(sampleText.size());
    }
    FIndicators.push_back(ind);
    return static_cast<int>(FIndicators.size()) - 1;
}

// An unknown index is ignored, and kColorNone keeps the present colour. An empty text leaves the
// indicator visible but blank, which is how OnUpdateTransIndicator clears it.
void TForm_App::SetIndicator(int index, const std::string &text, TColor color)
{
    if (index < 0 || index >= static_cast<int>(FIndicators.size()))
        return;
    TIndicator &ind = FIndicators[static_cast<std::size_t>(index)];
    ind.Text = text;
    ind.Visible = true;
    if (color != kColorNone)
        ind.Color = color;
    if (static_cast<std::size_t>(index) < FUi->Indicators.size()) {
        QLabel *label = FUi->Indicators[static_cast<std::size_t>(index)];
        label->setText(QString::fromLocal8Bit(text.c_str()));
        SetLabelColor(label, color);
        label->show();
    }
}

const TIndicator *TForm_App::GetIndicator(int index) const
{
    if (index < 0 || index >= static_cast<int>(FIndicators.size()))
        return nullptr;
    return &FIndicators[static_cast<std::size_t>(index)];
}

void TForm_App::OnUpdateTransIndicator(bool result, bool isShow)
{
    SetIndicator(FTransIndicator, isShow && !result ? kTransFailedText : "", kColorNone);
}

bool TForm_App::ReadTransceiverSettings(int mode, bool isShow)
{
    // The namespace is spelled out because this method hides the free function of the same name.
    // The callback lets that function read blocks through the communication control without
    // knowing it.
    const bool ok = framework::ReadTransceiverSettings(
        *FParameters, mode, [this](std::uint32_t block, std::span<std::uint8_t> buffer) {
            return FCommControl->ReadMeasData(block, buffer.data(),
                                              static_cast<std::uint32_t>(buffer.size()));
        });
    OnUpdateTransIndicator(ok, isShow);
    return ok;
}

// --- Records ----------------------------------------------------------------------

TMeasDataProvider *TForm_App::FetchMeasData()
{
    // With no provider the sheets are updated with null and logging is skipped. UpdateResults
    // takes ownership of an object returned from here.
    return nullptr;
}

bool TForm_App::IsReportGroup(int32_t group)
{
    switch (group) {
    case 4:
    case 7:
    case 10:
    case 12:
    case 35:
    case 37:
        return true;
    default:
        return false;
    }
}

void TForm_App::GetGroupName(int32_t group, std::string &name)
{
    SetIDTitle(group, name);
}

QVWINDOWINFO *TForm_App::GetWindowInfo()
{
    // The structure is a member that is built anew on each call, so the returned pointer shows the
    // values of the latest call. UpdateWindowInfo comes last and can change what was filled in
    // before it.
    FWindowInfo = QVWINDOWINFO{};
    FWindowInfo.hWindow = FHandle;
    FWindowInfo.lWindowSize = 1;
    FWindowInfo.lpszTitle = FWindowTitle.c_str();
    FWindowInfo.crTitleColor = FActiveColor;
    UpdateWindowInfo(FWindowInfo);
    return &FWindowInfo;
}

QVMODULESTATE *TForm_App::GetStateInfo()
{
    FStateInfo = QVMODULESTATE{};
    UpdateStateInfo(FStateInfo);
    return &FStateInfo;
}

// --- Start-up and ticks -------------------------------------------------------------

void TForm_App::OnStartupFinished()
{
    FEnabled = true;
    ApplyEnabled();
    FIsLogNG = false;
    FMeasControl->ResetAll(true);
    // The running flag keeps a second start-up message from setting the timer again. It stays
    // false if SetTimer fails, so a later call tries once more.
    if (!FUpdateTimerRunning && FHandle != nullptr)
        FUpdateTimerRunning = port::SetTimer(FHandle, kUpdateTimerId, kUpdateInterval, nullptr) != 0;
    if (!FSystemTimerRunning && FHandle != nullptr)
        FSystemTimerRunning = port::SetTimer(FHandle, kSystemTimerId, kSystemInterval, nullptr) != 0;
    // Must come before RegisterLogItems, which takes the items from FLastMeasData and does nothing
    // without it.
    UpdateResults();
    // Only the first start-up registers with renew set. Doing it again would clear the items and
    // lose the user's selection.
    if (!FInitialized)
        RegisterLogItems(true);
    FInitialized = true;
}

void TForm_App::UpdateTimerTimer()
{
    // A tick is a fresh call from the event loop, so dialogs parked by DialogClosed can be freed
    // here.
    FreeClosedDialogs();
    FMeasControl->PeriodicUpdate(kUpdateInterval);
    UpdateResults();
    if (TMeasDataProvider *data = FLastMeasData.get()) {
        // While there is room the log is written on each tick. When it runs out, the log is
        // stopped and the message shown once; FIsLogNG suppresses both until space is back. Then
        // only the flag is cleared, and nothing here starts the log again.
        if (FLogControl->IsFreeSpace()) {
            FIsLogNG = false;
            FLogControl->Update(static_cast<std::int32_t>(kUpdateInterval), *data, *FMeasControl);
        } else if (!FIsLogNG) {
            // Set before the message is shown, since further ticks can run while the box is open.
            FIsLogNG = true;
            StartStopLog(false);
            ShowMessage(kLogWriteErrorText);
        }
    }
    FMeasControl->SendStates();
}

void TForm_App::UpdateResults()
{
    TMeasDataProvider *provider = FetchMeasData();
    // The provider may return the object already held, with new contents. Resetting to the same
    // pointer would delete it while it is still in use.
    if (provider != FLastMeasData.get())
        FLastMeasData.reset(provider);
    const TMeasStatusBits bits = FMeasControl->StatusBits();
    // The alarms are evaluated before the sheets are drawn, and a newly raised one closes the open
    // dialog and shows a message first.
    SetSystemError(bits.Contains(msSystemError));
    SetCfpError(bits.Contains(msCfpError));
    for (std::size_t i = 0; i < FSheets.size(); ++i) {
        TSheetEntry &entry = FSheets[i];
        // Cleared first, so HasTabLed tells whether this very update set an LED. A sheet that sets
        // none keeps the icon its tab already has.
        entry.Sheet->ClearTabLed();
        entry.Sheet->UpdateResult(FLastMeasData.get(), *FMeasControl);
        if (!entry.Sheet->HasTabLed())
            continue;
        const int image = entry.Sheet->TabLed();
        if (image == entry.ImageIndex)
            continue; // an unchanged LED is not set again
        entry.ImageIndex = image;
        if (FUi->ResultPages != nullptr)
            FUi->ResultPages->setTabIcon(static_cast<int>(i), TabImage(image));
    }
}

// The tab image list: its first four images are the sheets' LED colours.
QIcon TForm_App::TabImage(int index) const
{
    // Built on first use, as pixmaps need the running QApplication. An index outside the list
    // gives an empty icon.
    if (FUi->TabImages.empty())
        for (std::uint32_t c : kLedImageColors) {
            QPixmap pm(11, 11);
            pm.fill(ToQColor(c));
            FUi->TabImages.emplace_back(pm);
        }
    if (index < 0 || index >= static_cast<int>(FUi->TabImages.size()))
        return {};
    return FUi->TabImages[static_cast<std::size_t>(index)];
}

void TForm_App::SetSystemError(bool value)
{
    // Only the change from false to true acts: the sequence true, true, false, true raises two
    // alarms. The member is updated before the message, so ticks that run while the box is open do
    // not see the change again.
    const bool raised = value && !FSystemError;
    FSystemError = value;
    if (!raised)
        return;
    FLogControl->AddEvent("System Alarm");
    HideDialog();
    if (AppInstance != nullptr)
        AppInstance->NotifySystemError(FChannel);
    ShowMessage(kSystemAlarmText);
}

void TForm_App::SetCfpError(bool value)
{
    const bool raised = value && !FCfpError;
    FCfpError = value;
    if (!raised)
        return;
    FLogControl->AddEvent("Optical Module Error");
    HideDialog();
    ShowMessage(kCfpErrorText);
}

void TForm_App::SetCfpStatus(std::uint8_t value)
{
    // Zero leaves the known status alone, and 3 counts as 1. Going from 1 to 3 is therefore no
    // change, while 2 followed by 3 is reported as an insertion.
    if (value == 0)
        return;
    if (value == 3)
        value = 1;
    if (value == FCfpStatus)
        return;
    const std::uint8_t old = FCfpStatus;
    FCfpStatus = value;
    OnCfpStatusChanged(old, value);
}

void TForm_App::OnCfpStatusChanged(std::uint8_t, std::uint8_t newStatus)
{
    if (newStatus == 1)
        FLogControl->AddEvent("Optical Module Inserted");
    else if (newStatus == 2)
        FLogControl->AddEvent("Optical Module Removed");
    else
        return;
    // Reached only for an insertion or a removal; other values return above and leave the dialog
    // open.
    HideDialog();
}

void TForm_App::SystemTimerTimer()
{
    const bool locked = AmIfIsPanelLock != nullptr && AmIfIsPanelLock() != 0;
    // Both returns leave FLocked false, so the next tick, 100 ms later, comes back here. A busy
    // modal dialog thus loses its pop-up on one tick, is closed on a following one, and the lock
    // is taken after that. A modeless dialog that is not busy stays open under local operation and
    // is locked along with the form.
    if (locked && !FLocked && FCurrentDialog != nullptr) {
        // The lock is taken on a later tick, once the dialog's pop-up or the
        // dialog itself is gone.
        if (FCurrentDialog->Busy()) {
            FCurrentDialog->ClosePopup();
            return;
        }
        const bool remote = AmIfIsRemote != nullptr && AmIfIsRemote() != 0;
        if (remote || FCurrentDialog->IsModal()) {
            FCurrentDialog->Close();
            return;
        }
    }
    if (locked != FLocked)
        Redraw();
    SetLocked(locked);
}

void TForm_App::SetLocked(bool locked)
{
    FLocked = locked;
    if (FCurrentDialog != nullptr)
        FCurrentDialog->SetLocked(locked);
    // This runs on each system tick that gets that far, so the form is also disabled while a
    // dialog is busy and enabled again soon after, without the dialog having to tell it.
    FEnabled = !locked && !(FCurrentDialog != nullptr && FCurrentDialog->Busy());
    ApplyEnabled();
}

void TForm_App::ApplyEnabled()
{
    if (QWidget *w = FUi->Form.data())
        w->setEnabled(FEnabled);
}

bool TForm_App::IsActiveChannel() const
{
    if (AmIfGetVisibleChannel == nullptr)
        return false;
    HQVCHANNEL first = nullptr;
    HQVCHANNEL second = nullptr;
    AmIfGetVisibleChannel(&first, &second);
    // Two channels can be visible at once. The null test matters because an unfilled place is null
    // as well and would match a form without a channel.
    return FChannel != nullptr && (FChannel == first || FChannel == second);
}

// --- Functions ------------------------------------------------------------------------

bool TForm_App::HasFunction(TMeasFunction func, TMeasOperation) const
{
    return FMeasControl->AllowedFunctions().Contains(func);
}

bool TForm_App::IsFunctionEnabled(TMeasFunction func, TMeasOperation) const
{
    return FMeasControl->IsEnabled(func);
}

bool TForm_App::AnyFunctionStarted() const
{
    return !FMeasControl->StartedFunctions().Empty();
}

TMeasFunctions TForm_App::GetMeasState() const
{
    return FMeasControl->StartedFunctions();
}

bool TForm_App::ExecuteFunction(TMeasFunction func, TMeasOperation ope, bool isRemote, const void *param)
{
    // A function held back by OnBeforeFunction counts as dealt with, so the caller gets true
    // although nothing was started or stopped.
    if (!OnBeforeFunction(func, ope))
        return true;
    if (ope == moResetEvent) {
        FMeasControl->ResetEvent(func, false);
        return true;
    }
    // Once the event reset is dealt with, an operation other than moStart is a stop.
    const bool isStart = ope == moStart;
    // A start begins with a stop, so a running function is restarted. OnPrepareFunction is called
    // between the two, while the function is stopped. The result of this first stop is not used.
    if (isStart)
        FMeasControl->StartStop(func, false, true);
    OnPrepareFunction(func, isStart, param);
    const bool result = FMeasControl->StartStop(func, isStart, true);
    if (result) {
        if (isStart)
            FMeasControl->ResetEvent(func, true);
        OnFunctionExecuted(func, isStart);
        // Only operation at the unit itself is noted. The command is written as remote text,
        // decoded from the same table that executes remote commands, and an empty text means there
        // is nothing to note.
        if (!isRemote && AmIfIsOpelogEnabled != nullptr && AmIfIsOpelogEnabled() != 0) {
            const std::string text =
                FRemoteTable->Decode(isStart ? rtOpeStart : rtOpeStop, func, *FParameters);
            if (!text.empty() && AmIfNotifyOpelogCommand != nullptr)
                AmIfNotifyOpelogCommand(FChannel, text.c_str());
        }
    }
    return result;
}

// --- Logs ------------------------------------------------------------------------------

void TForm_App::RegisterLogItems(bool renew)
{
    TMeasDataProvider *data = FLastMeasData.get();
    if (data == nullptr)
        return;
    std::vector<TItemQueryInfo> infos;
    data->EnumItemInfo(kAllMeasDataTypes, infos);
    // With renew the lists start empty and each item is registered as disabled. Without it the
    // items stay, and their present state is carried over.
    if (renew) {
        FLogControl->ClearItems();
        FOpelogControl->ClearItems();
    }
    for (const TItemQueryInfo &info : infos) {
        if (info.Flags.Contains(ciNoLog))
            continue;
        const TMeasDataType type = info.Info.DataType;
        // Read before RegisterItem is called below, so that the new registration keeps what the
        // user had chosen. The two logs have separate selections.
        const bool logEnabled = !renew && FLogControl->IsItemEnabled(type, info.ID);
        const bool opeEnabled = !renew && FOpelogControl->IsItemEnabled(type, info.ID);
        FLogControl->RegisterItem(info.Category, info.Name, type, info.ID, info.DataCount, logEnabled);
        FOpelogControl->RegisterItem(info.Name, info.Mnemonic, type, info.ID, opeEnabled);
    }
}

void TForm_App::StartStopLog(bool start)
{
    if (start)
        FLogControl->Start();
    else
        FLogControl->Stop();
    // The LED shows whether the log really runs, not what was asked for, so a start that did not
    // succeed leaves it off.
    if (AmIfSetLEDStatus != nullptr)
        AmIfSetLEDStatus(kLedLogRunning, FLogControl->Started() ? -1 : 0);
}

void TForm_App::ShowLogSettings()
{
    if (FCurrentDialog != nullptr || FDialogFactory == nullptr)
        return;
    // The dialog belongs to this function, not to FOwnedDialog. It can be freed on return because
    // ShowModalDialog comes back only after ShowModal has ended and the dialog is no longer
    // current.
    std::unique_ptr<ILogSettingDialog> dlg = FDialogFactory->CreateLogSetting(*this);
    if (!dlg)
        return;
    dlg->RegisterItems(*FLogControl, FLastMeasData.get());
    dlg->SetParameters(*FParameters);
    dlg->SetCommControl(FCommControl.get());
    ShowModalDialog(*dlg);
}

void TForm_App::ShowOpelogSettings()
{
    if (FCurrentDialog != nullptr || FDialogFactory == nullptr)
        return;
    std::unique_ptr<IOpelogSettingDialog> dlg = FDialogFactory->CreateOpelogSetting(*this);
    if (!dlg)
        return;
    dlg->RegisterItems(*FOpelogControl, FLastMeasData.get());
    dlg->SetParameters(*FParameters);
    ShowModalDialog(*dlg);
}

void TForm_App::WriteOpelogQuery()
{
    if (AmIfIsOpelogEnabled == nullptr || AmIfIsOpelogEnabled() == 0)
        return;
    const std::string query = FOpelogControl->GetQuery();
    if (query.empty())
        return;
    // The data type is selected before the query, which then refers to it. For CURRENT the
    // commands are :CALCulate:DATA:TYPE CURRENT and then :CALCulate:DATA? with the query, and
    // ACCUM repeats the pair.
    for (const char *type : {"CURRENT", "ACCUM"}) {
        if (AmIfWriteOpelogComment != nullptr)
            AmIfWriteOpelogComment(type, 1);
        if (AmIfNotifyOpelogCommand != nullptr) {
            AmIfNotifyOpelogCommand(FChannel, (std::string(":CALCulate:DATA:TYPE ") + type).c_str());
            AmIfNotifyOpelogCommand(FChannel, (":CALCulate:DATA? " + query).c_str());
        }
    }
}

int32_t TForm_App::RemoteCommand(const std::string &command, std::string &response)
{
    // An open dialog is asked to close first, so the command does not change settings underneath
    // it.
    HideDialog();
    return FRemoteTable->Execute(command, response, TRemoteSender{this, FParameters.get()});
}

// --- Setting buttons and dialogs --------------------------------------------------------

int TForm_App::AddSettingButton(std::int32_t id, const std::string &caption, TDialogClass dialogClass)
{
    const int index = static_cast<int>(FSettingButtons.size());
    TSettingButton b;
    b.Tag = id;
    b.Caption = caption;
    b.DialogClass = std::move(dialogClass);
    b.ButtonEnabled = true;
    // A button added while a dialog is open starts disabled like the others, and DialogClosed
    // enables it later.
    b.Enabled = FCurrentDialog == nullptr;
    int labelBottom = kSettingPaneBorder + 24;
    // QRect::bottom is the last row inside the rectangle, hence the 1. A label at 8 with height 24
    // gives 32, the same as the value without widgets, so the first button sits at 40 and is 186 -
    // 32 = 154 wide.
    if (FUi->LblSetting != nullptr)
        labelBottom = FUi->LblSetting->geometry().bottom() + 1;
    b.Left = 16;
    b.Width = kSettingPaneWidth - 32;
    b.Height = FButtonHeight;
    b.Top = labelBottom + index * (FButtonHeight + FButtonSpacing) + 8;
    if (FUi->PaneSetting != nullptr) {
        // The index is captured and not a reference, because FSettingButtons may move its entries
        // when it grows. RunEntry keeps a failing click from throwing into Qt's event loop.
        QWidget *button = MakeSettingButton(FUi->PaneSetting, caption, [this, index] {
            RunEntry([this, index] { SettingButtonClick(index); });
        });
        // A maker may have given the button another parent. Under the pane it is placed in the
        // pane's coordinates and deleted together with it.
        if (button->parentWidget() != FUi->PaneSetting)
            button->setParent(FUi->PaneSetting);
        button->setGeometry(b.Left, b.Top, b.Width, b.Height);
        button->setEnabled(b.Enabled);
        button->show();
        FUi->Buttons.push_back(button);
    }
    FSettingButtons.push_back(std::move(b));
    return index;
}

const TSettingButton *TForm_App::GetSettingButton(int index) const
{
    if (index < 0 || index >= static_cast<int>(FSettingButtons.size()))
        return nullptr;
    return &FSettingButtons[static_cast<std::size_t>(index)];
}

QWidget *TForm_App::GetSettingButtonWidget(int index) const
{
    if (index < 0 || index >= static_cast<int>(FUi->Buttons.size()))
        return nullptr;
    return FUi->Buttons[static_cast<std::size_t>(index)];
}

void TForm_App::SetSettingButtonMaker(TSettingButtonMaker maker)
{
    SettingButtonMaker() = std::move(maker);
}

void TForm_App::UpdateButtonStates()
{
    for (std::size_t i = 0; i < FSettingButtons.size(); ++i) {
        if (i < FUi->Buttons.size())
            FUi->Buttons[i]->setEnabled(FSettingButtons[i].Enabled);
    }
}

// ButtonEnabled holds what was asked for, Enabled what is shown now. The two differ while a dialog
// is open: Enabled is then false, and DialogClosed restores it from ButtonEnabled.
void TForm_App::EnableSettingButton(int index, bool value)
{
    if (index < 0 || index >= static_cast<int>(FSettingButtons.size()))
        return;
    TSettingButton &b = FSettingButtons[static_cast<std::size_t>(index)];
    b.ButtonEnabled = value;
    if (value) {
        b.Enabled = FCurrentDialog == nullptr;
        UpdateButtonStates();
        return;
    }
    b.Enabled = false;
    UpdateButtonStates();
    // When the last button is switched off, no setting may be changed any more, so an open dialog
    // is closed too.
    bool anyEnabled = false;
    for (const TSettingButton &other : FSettingButtons)
        anyEnabled = anyEnabled || other.ButtonEnabled;
    if (!anyEnabled)
        HideDialog();
}

void TForm_App::SettingButtonClick(int index)
{
    if (index < 0 || index >= static_cast<int>(FSettingButtons.size()))
        return;
    // A click while a dialog is open brings that dialog to the front and does not create a second
    // one.
    if (FCurrentDialog != nullptr) {
        FCurrentDialog->BringToFront();
        return;
    }
    if (FSystemError) {
        ShowMessage(kSystemAlarmText);
        return;
    }
    const TSettingButton &b = FSettingButtons[static_cast<std::size_t>(index)];
    if (!b.DialogClass)
        return;
    // Earlier dialogs can be freed here, since none is current and the click comes from a setting
    // button.
    FreeClosedDialogs();
    std::unique_ptr<IFormDialog> dlg = b.DialogClass(*this);
    if (!dlg)
        return;
    FOwnedDialog = std::move(dlg);
    FCurrentDialog = FOwnedDialog.get();
    // The dialog gets its button id, communication control and parameters before Show, so it has
    // them when it first appears. The id is what SettingChange later passes on.
    FCurrentDialog->SetButtonID(static_cast<std::uint32_t>(b.Tag));
    FCurrentDialog->SetCommControl(FCommControl.get());
    FCurrentDialog->SetParameters(*FParameters);
    for (std::size_t i = 0; i < FSettingButtons.size(); ++i)
        FSettingButtons[i].Enabled = false;
    UpdateButtonStates();
    FCurrentDialog->Show();
}

// Only asks the dialog to close. FCurrentDialog is cleared in DialogClosed, so a dialog that stays
// open also stays current.
void TForm_App::HideDialog()
{
    if (FCurrentDialog != nullptr)
        FCurrentDialog->Close();
}

// The caller owns the dialog and must keep it alive until this returns. The setting buttons are
// off meanwhile, and the result is that of ShowModal.
int TForm_App::ShowModalDialog(IFormDialog &dlg)
{
    HideDialog();
    FCurrentDialog = &dlg;
    for (TSettingButton &b : FSettingButtons)
        b.Enabled = false;
    UpdateButtonStates();
    const int result = dlg.ShowModal();
    // Covers a dialog that ended without calling DialogClosed. If it did call, the pointer has
    // changed and the clean-up is not done twice.
    if (FCurrentDialog == &dlg)
        DialogClosed(&dlg);
    return result;
}

void TForm_App::DialogClosed(IFormDialog *dlg)
{
    // A late or repeated call from a dialog that is not the current one must not release the
    // buttons under another dialog.
    if (dlg == nullptr || FCurrentDialog != dlg)
        return;
    FCurrentDialog = nullptr;
    // A modeless dialog is freed once the call it closes from has returned.
    if (FOwnedDialog.get() == dlg)
        FClosedDialogs.push_back(std::move(FOwnedDialog));
    // Buttons switched off by EnableSettingButton stay off; only those still wanted come back.
    for (TSettingButton &b : FSettingButtons)
        b.Enabled = b.ButtonEnabled;
    UpdateButtonStates();
}

void TForm_App::FreeClosedDialogs()
{
    FClosedDialogs.clear();
}

void TForm_App::SettingChange(IFormDialog &dlg, bool isAfter)
{
    OnSettingChanged(static_cast<std::int32_t>(dlg.ButtonID()), isAfter);
}

void TForm_App::FireSettingChanged(std::int32_t id, bool isAfter)
{
    OnSettingChanged(id, isAfter);
}

// --- Result sheets ------------------------------------------------------------------------

IResultSheet *TForm_App::AddResultSheet(std::int32_t id, const std::string &caption,
                                        TResultSheetClass sheetClass)
{
    if (!sheetClass)
        return nullptr;
    std::unique_ptr<IResultSheet> sheet = sheetClass(*this);
    if (!sheet)
        return nullptr;
    IResultSheet *raw = sheet.get();
    if (FUi->ResultPages != nullptr) {
        // A page is added even for a sheet that has no widget, so that tab numbers and positions
        // in FSheets stay the same. UpdateResults and SetActiveSheetIndex rely on this. The tab
        // widget takes ownership of the page.
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        if (QWidget *w = raw->Widget())
            layout->addWidget(w);
        FUi->ResultPages->addTab(page, QString::fromLocal8Bit(caption.c_str()));
    }
    // The image index starts at -1, which stands for no LED set yet, so the first LED of the sheet
    // differs from it and is put on the tab.
    FSheets.push_back(TSheetEntry{id, caption, std::move(sheet), -1});
    // Without widgets no tab signal arrives, so the first sheet is made active here.
    if (FActiveSheet < 0)
        FActiveSheet = 0;
    raw->SetCommControl(FCommControl.get());
    raw->OnShow();
    return raw;
}

IResultSheet *TForm_App::GetResultSheet(int index) const
{
    if (index < 0 || index >= static_cast<int>(FSheets.size()))
        return nullptr;
    return FSheets[static_cast<std::size_t>(index)].Sheet.get();
}

IResultSheet *TForm_App::GetActiveSheet() const
{
    return GetResultSheet(FActiveSheet);
}

void TForm_App::SetActiveSheetIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(FSheets.size()))
        return;
    // Set directly as well, since without a tab widget there is no signal to do it.
    FActiveSheet = index;
    if (FUi->ResultPages != nullptr)
        FUi->ResultPages->setCurrentIndex(index);
}

int TForm_App::SheetImageIndex(int index) const
{
    if (index < 0 || index >= static_cast<int>(FSheets.size()))
        return -1;
    return FSheets[static_cast<std::size_t>(index)].ImageIndex;
}

// --- Hand-over ------------------------------------------------------------------------------

bool TForm_App::PostCall(UINT message, const std::shared_ptr<TRemoteContext> &call)
{
    // The message carries only a number, and the call itself waits in FCalls. The shared pointer
    // keeps it alive even if the caller has stopped waiting by the time it is served.
    LPARAM id = 0;
    {
        std::lock_guard<std::mutex> lock(FCallLock);
        id = FNextCall++;
        // Entered before the message is posted, because the window may serve it before PostMessage
        // returns. The lock is released by then, so ServeCall does not have to wait for the
        // poster.
        FCalls.emplace(id, call);
    }
    if (port::PostMessage(FHandle, message, 0, id))
        return true;
    // The message will not arrive, so the entry is taken back and the caller learns of it from the
    // result.
    std::lock_guard<std::mutex> lock(FCallLock);
    FCalls.erase(id);
    return false;
}

bool TForm_App::PostUseFunction(TMeasFunction func, TMeasOperation ope, const void *param)
{
    TUseFunctionParam block;
    // When param is given it must point to at least as many readable bytes as the block holds;
    // they are copied, so the caller's buffer may go away after the call.
    if (param != nullptr) {
        block.present = true;
        std::memcpy(block.bytes, param, sizeof block.bytes);
    }
    // The lock is held over both the queueing and the post, so blocks and messages stay in the
    // same order. A block is queued even without a parameter, because HandleAppIfMessage takes one
    // for each message.
    std::lock_guard<std::mutex> lock(FCallLock);
    FFunctionParams.push_back(block);
    if (port::PostMessage(FHandle, WM_APPIF_USEFUNCTION, ope, func))
        return true;
    // Still under the same lock, so the last block is the one added above.
    FFunctionParams.pop_back();
    return false;
}

void TForm_App::ServeCall(UINT message, LPARAM id)
{
    std::shared_ptr<TRemoteContext> call;
    {
        std::lock_guard<std::mutex> lock(FCallLock);
        auto it = FCalls.find(id);
        if (it == FCalls.end())
            return;
        // Taken out of the table under the lock and served without it, so other callers can post
        // while a long command runs. An id that is no longer there is ignored.
        call = it->second;
        FCalls.erase(it);
    }
    if (message == WM_APPIF_REMOTE) {
        std::string response;
        int32_t result = QV_SCPI_SYSTEM_ERROR;
        // A failing handler answers as the same call on the plug-in's own
        // thread does, rather than leaving the caller to time out; the caller
        // has its answer before the failure is reported.
        std::string failure;
        const bool ran = GuardEntry([&] { result = RemoteCommand(call->CmdStr, response); },
                                    [&](const std::string &message) { failure = message; });
        if (!ran) {
            response.clear();
            result = QV_SCPI_SYSTEM_ERROR;
        }
        // The reply block holds kRemoteRespSize - 1 characters and its zero:
        // a longer reply is cut and does not count as answered.
        if (response.size() > kRemoteRespSize - 1) {
            response.resize(kRemoteRespSize - 1);
            // An error code the command itself returned is kept; only a success is turned into an
            // error.
            if (result == 0)
                result = QV_SCPI_SYSTEM_ERROR;
        }
        call->RespStr = std::move(response);
        call->RespCode = result;
        // Set after the text and the code are complete, since the waiting caller may read them at
        // once. The call is not touched after this.
        call->Event->set();
        if (!ran)
            ReportFailure(failure);
        return;
    }
    // A file save or open; the application object looks the channel up
    // again, so an unknown channel fails.
    bool done = false;
    if (!RunEntry([&] {
            if (AppInstance != nullptr)
                done = message == WM_APPIF_FILESAVE
                           ? AppInstance->DoSave(call->ChannelHandle, call->FileHandle, call->CmdStr,
                                                 call->FileType)
                           : AppInstance->DoLoad(call->ChannelHandle, call->FileHandle, call->CmdStr,
                                                 call->FileType);
        }))
        done = false;
    // Zero stands for success. A missing application object, a refused file and a failure inside
    // the call all give 202.
    call->RespCode = done ? 0 : 202;
    call->Event->set();
}

bool TForm_App::HandleAppIfMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_APPIF_REMOTE:
        ServeCall(message, lParam);
        return true;
    case WM_APPIF_INITSETTINGS:
        InitSettings();
        return true;
    case WM_APPIF_STARTUPFINISHED:
        OnStartupFinished();
        return true;
    case WM_APPIF_USEFUNCTION: {
        TUseFunctionParam block;
        {
            // The block is copied out and the lock released before the function runs, so a long
            // start does not hold up PostCall or PostUseFunction.
            std::lock_guard<std::mutex> lock(FCallLock);
            if (!FFunctionParams.empty()) {
                block = FFunctionParams.front();
                FFunctionParams.pop_front();
            }
        }
        // Matches PostUseFunction, which posts the operation as wParam and the function as lParam.
        // The call counts as local, so it can be noted in the operation log.
        ExecuteFunction(static_cast<TMeasFunction>(lParam), static_cast<TMeasOperation>(wParam), false,
                        block.present ? block.bytes : nullptr);
        return true;
    }
    case WM_APPIF_STARTSTOPLOG:
        StartStopLog(wParam != 0);
        return true;
    case WM_APPIF_FILESAVE:
    case WM_APPIF_FILEOPEN:
        ServeCall(message, lParam);
        return true;
    default:
        // The window procedure then passes the message on to the default handling.
        return false;
    }
}

} // namespace framework
