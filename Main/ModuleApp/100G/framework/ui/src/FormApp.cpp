/*
 * Forms the window of one channel: a title bar with indicators, the result pages, and a pane of
 * setting buttons that open dialogs. The channel calls in with title, activity, lock and result
 * changes, while button clicks go out through its RunEntry and come back to SettingButtonClick.
 * State is kept in plain lists beside the widgets, so the methods also work when no QApplication
 * exists and no widget was built. At most one dialog is current, in FCurrentDialog; setting it
 * greys the setting buttons, and DialogClosed releases them again.
 */
#include "framework/ui/FormApp.h"
#include "framework/ui/PanelFonts.h"

#include "framework/CommControl.h"
#include "framework/LogCtrl.h"
#include "framework/MeasControl.h"
#include "framework/OpelogCtrl.h"
#include "framework/Parameter.h"

#include "port/message.h"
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
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

namespace framework
{

namespace
{

constexpr int kFormWidth = 1162;
constexpr int kFormHeight = 663;
constexpr int kSettingPaneWidth = 186;
constexpr int kSettingPaneBorder = 8;

// Set by the plug-in; the plain push button without it.
TSettingButtonMaker &SettingButtonMaker()
{
    // One maker serves all windows of the process. Setting it later does not replace buttons that
    // already exist.
    static TSettingButtonMaker maker;
    return maker;
}

QWidget *MakeSettingButton(QWidget *pane, const std::string &caption, std::function<void()> onClick)
{
    // The maker gets onClick without a move, so the callback is still there for the plain button
    // when the maker returns null.
    const TSettingButtonMaker &maker = SettingButtonMaker();
    if (maker)
        if (QWidget *button = maker(pane, caption, onClick))
            return button;
    auto *button = new QPushButton(QString::fromLocal8Bit(caption.c_str()), pane);
    QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

QColor ToQColor(TColor c)
{
    // TColor holds red in its lowest byte: 0xFF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

void SetLabelColor(QLabel *label, TColor color)
{
    // kColorNone means no change, so the label keeps the colour it had.
    if (label != nullptr && color != kColorNone)
        label->setStyleSheet(QStringLiteral("color: %1").arg(ToQColor(color).name()));
}

// The form itself: passes activation to the window.
class FormWidget : public QWidget
{
  public:
    explicit FormWidget(TForm_App &form) : FForm(form) {}

  protected:
    void changeEvent(QEvent *e) override
    {
        // The event comes for gaining and for losing activation; isActiveWindow keeps only the
        // gain. A busy dialog is left alone.
        if (e->type() == QEvent::ActivationChange && isActiveWindow())
            if (IFormDialog *dlg = FForm.GetActiveDialog(); dlg != nullptr && !dlg->Busy())
                dlg->RestoreActive();
        QWidget::changeEvent(e);
    }

  private:
    TForm_App &FForm;
};

// The result pages. The tab bar does not measure a tab again when one LED
// picture replaces another, and a tab whose LED came while the window was
// hidden kept the width of its bare caption and drew the caption cut: the
// tabs are laid out again, LEDs and all, whenever the pages are shown.
class ResultPagesWidget : public QTabWidget
{
  public:
    using QTabWidget::QTabWidget;

  protected:
    void showEvent(QShowEvent *e) override
    {
        QTabWidget::showEvent(e);
        setIconSize(iconSize());
    }
};

} // namespace

// The widgets of the window (none without a QApplication).
struct TFormWidgets {
    // A Qt parent may delete the form first. The QPointer then turns null, which keeps the
    // destructor from deleting it twice.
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
    // Indicators and Buttons run parallel to FIndicators and FSettingButtons: the same index means
    // the same item, so entries must be added to both lists together.
    std::vector<QLabel *> Indicators;
    std::vector<QWidget *> Buttons;
    std::vector<QIcon> TabImages;
};

TForm_App::TForm_App(TChannel &channel) : FChannelObject(channel), FUi(std::make_unique<TFormWidgets>())
{
    // The channel serves the posted calls and ticks on a handle of its own;
    // this one is the window's for the manager, which places it.
    auto proc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return port::DefWindowProc(hwnd, message, wParam, lParam);
    };
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr) {
        auto *form = new FormWidget(*this);
        FUi->Form = form;
        form->setWindowFlags(Qt::FramelessWindowHint);
        // Inside a host window the form becomes an ordinary child: setParent replaces the window
        // flags, so the frameless hint only lasts for a form standing alone.
        if (QWidget *parent = port::ui::WidgetOf(channel.ParentWindow()))
            form->setParent(parent, Qt::Widget);
        form->resize(kFormWidth, kFormHeight);
        form->setFont(ui::PanelFont(ui::kPanelTextPixels));
        auto *outer = new QVBoxLayout(form);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);

        FUi->PaneTitle = new QWidget(form);
        FUi->PaneTitle->setFixedHeight(20);
        // Lets the palette colour set in Recolor show; a child widget otherwise paints no
        // background of its own.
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
        FUi->LblTitle->setFont(ui::PanelFont(ui::kTitlePixels, true));
        grpRow->addWidget(FUi->PicIcon);
        grpRow->addWidget(FUi->LblTitle, 1);
        FUi->GrpIndicators = new QWidget(FUi->PaneTitle);
        FUi->IndicatorLayout = new QHBoxLayout(FUi->GrpIndicators);
        FUi->IndicatorLayout->setContentsMargins(0, 0, 0, 0);
        // The stretch comes first in the row, so the labels added later by AddIndicator gather at
        // the right edge.
        FUi->IndicatorLayout->addStretch(1);
        titleRow->addWidget(FUi->GrpTitle);
        titleRow->addWidget(FUi->GrpIndicators, 1);
        outer->addWidget(FUi->PaneTitle);

        auto *body = new QHBoxLayout;
        body->setContentsMargins(0, 0, 0, 0);
        body->setSpacing(0);
        FUi->ResultPages = new ResultPagesWidget(form);
        FUi->ResultPages->tabBar()->setFont(ui::PageCaptionFont());
        FUi->ResultPages->setIconSize(QSize(11, 11));
        body->addWidget(FUi->ResultPages, 1);
        FUi->PaneSetting = new QWidget(form);
        FUi->PaneSetting->setFixedWidth(kSettingPaneWidth);
        FUi->PaneSetting->setFont(ui::PanelFont(ui::kSettingCaptionPixels, true));
        FUi->LblSetting = new QLabel(QStringLiteral("Settings"), FUi->PaneSetting);
        FUi->LblSetting->setGeometry(kSettingPaneBorder, kSettingPaneBorder,
                                     kSettingPaneWidth - 2 * kSettingPaneBorder, 24);
        body->addWidget(FUi->PaneSetting);
        outer->addLayout(body, 1);
        // Keeps FActiveSheet equal to the tab the user picks. With the form as context, the
        // connection ends when the form is deleted.
        QObject::connect(FUi->ResultPages, &QTabWidget::currentChanged, form,
                         [this](int index) { FActiveSheet = index; });

        FHandle = port::ui::AttachWindow(form, proc);
        form->setEnabled(channel.Enabled());
    }
    // These calls need the title label and the indicator row, so they come after the widgets are
    // built. Without widgets they still set up the stored state.
    TitleChanged(channel.Title());
    Recolor();
    // The indicator starts hidden and its index is kept for OnUpdateTransIndicator; the text given
    // here only fixes its width.
    FTransIndicator = AddIndicator(kTransFailedText, kColorRed);
}

TForm_App::~TForm_App()
{
    // The channel is detached first so that it no longer calls into a window being torn down. A
    // different view set in the meantime stays in place.
    if (FChannelObject.View() == this)
        FChannelObject.SetView(nullptr);
    // With the pointer cleared, a DialogClosed call made while a dialog is being destroyed returns
    // at once. Dialogs and sheets go before the form because sheet widgets sit in its pages.
    FCurrentDialog = nullptr;
    FOwnedDialog.reset();
    FClosedDialogs.clear();
    FSheets.clear();
    if (FUi->Form)
        delete FUi->Form.data(); // takes its handle with it
}

QWidget *TForm_App::Widget() const
{
    return FUi->Form.data();
}

void TForm_App::Redraw()
{
    if (QWidget *w = FUi->Form.data())
        w->update();
}

// --- Title bar ------------------------------------------------------------------

void TForm_App::TitleChanged(const std::string &title)
{
    if (FUi->LblTitle != nullptr)
        FUi->LblTitle->setText(QString::fromLocal8Bit(title.c_str()));
}

void TForm_App::ActiveChanged(bool value)
{
    // Recolor asks the channel for its state and does not use value, so the channel must have
    // switched its own state before it calls here.
    Recolor();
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
    pal.setColor(QPalette::Window, ToQColor(FChannelObject.Active() ? FActiveColor : FInactiveColor));
    FUi->PaneTitle->setPalette(pal);
    SetLabelColor(FUi->LblTitle, FChannelObject.Active() ? FActiveCaptionColor : FInactiveCaptionColor);
}

void TForm_App::Show()
{
    FVisible = true;
    if (QWidget *w = FUi->Form.data())
        w->show();
}

int TForm_App::AddIndicator(const std::string &sampleText, TColor initialColor)
{
    TIndicator ind;
    // Without an initial colour the indicator keeps the default of TIndicator.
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
        // The width is measured once from the sample in the bold font and then fixed, so later
        // texts do not shift the neighbouring labels. The sample should therefore be the longest
        // text expected.
        ind.Width = QFontMetrics(f).horizontalAdvance(sample);
        label->setFixedWidth(ind.Width);
        SetLabelColor(label, initialColor);
        label->hide();
        FUi->IndicatorLayout->addWidget(label);
        FUi->Indicators.push_back(label);
    } else {
        // With no font to measure, the width is the length of the sample in bytes.
        ind.Width = static_cast<int>(sampleText.size());
    }
    FIndicators.push_back(ind);
    return static_cast<int>(FIndicators.size()) - 1;
}

void TForm_App::SetIndicator(int index, const std::string &text, TColor color)
{
    // An index out of range is ignored, here and in the other methods that take one.
    if (index < 0 || index >= static_cast<int>(FIndicators.size()))
        return;
    TIndicator &ind = FIndicators[static_cast<std::size_t>(index)];
    ind.Text = text;
    ind.Visible = true;
    // kColorNone keeps the former colour, in the stored entry and on the label alike.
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
    // The text appears only for a failed result with isShow set. The other three combinations
    // write an empty text, which leaves the label shown but blank and its place in the row
    // reserved.
    SetIndicator(FTransIndicator, isShow && !result ? kTransFailedText : "", kColorNone);
}

// --- What the channel tells the window ------------------------------------------------------

void TForm_App::FillWindowInfo(QVWINDOWINFO &info)
{
    // Without a window of its own the handle already in info is left as the caller set it.
    if (FHandle != nullptr)
        info.hWindow = FHandle;
    info.crTitleColor = FActiveColor;
}

void TForm_App::ResultsUpdated(TMeasDataProvider *data, TMeasControl &ctrl)
{
    for (std::size_t i = 0; i < FSheets.size(); ++i) {
        TSheetEntry &entry = FSheets[i];
        // Cleared before the update so that HasTabLed tells whether this very update set an LED. A
        // sheet that sets none keeps its former icon.
        entry.Sheet->ClearTabLed();
        entry.Sheet->UpdateResult(data, ctrl);
        if (!entry.Sheet->HasTabLed())
            continue;
        const int image = entry.Sheet->TabLed();
        // ImageIndex starts at -1. A sheet reporting image 2 in two updates running gets its icon
        // set in the first one only.
        if (image == entry.ImageIndex)
            continue; // an unchanged LED is not set again
        entry.ImageIndex = image;
        if (FUi->ResultPages != nullptr)
            FUi->ResultPages->setTabIcon(static_cast<int>(i), TabImage(image));
    }
}

void TForm_App::SettingsInitialized()
{
    for (TSheetEntry &entry : FSheets)
        entry.Sheet->OnInitialize();
}

// The tab image list: its first four images are the sheets' LED colours.
QIcon TForm_App::TabImage(int index) const
{
    // The images are made on first use, since a QPixmap needs the running application;
    // ResultsUpdated asks for one only when the pages exist.
    if (FUi->TabImages.empty())
        for (std::uint32_t c : kLedImageColors) {
            QPixmap pm(11, 11);
            pm.fill(ToQColor(c));
            FUi->TabImages.emplace_back(pm);
        }
    // An index outside the list gives an empty icon, which takes the picture off the tab.
    if (index < 0 || index >= static_cast<int>(FUi->TabImages.size()))
        return {};
    return FUi->TabImages[static_cast<std::size_t>(index)];
}

bool TForm_App::DialogBusy() const
{
    return FCurrentDialog != nullptr && FCurrentDialog->Busy();
}

bool TForm_App::PrepareLock(bool remote)
{
    if (FCurrentDialog == nullptr)
        return true;
    // Only the popup of a busy dialog is closed; the dialog itself stays open. False tells the
    // caller that something was still in the way at the time of this call.
    if (FCurrentDialog->Busy()) {
        FCurrentDialog->ClosePopup();
        return false;
    }
    // A remote lock closes any dialog, a local one only a modal dialog. An idle modeless dialog
    // may stay open under a local lock, and LockChanged then passes the new state on to it.
    if (remote || FCurrentDialog->IsModal()) {
        FCurrentDialog->Close();
        return false;
    }
    return true;
}

void TForm_App::LockChanged(bool locked)
{
    if (FCurrentDialog != nullptr)
        FCurrentDialog->SetLocked(locked);
}

void TForm_App::EnabledChanged(bool enabled)
{
    if (QWidget *w = FUi->Form.data())
        w->setEnabled(enabled);
}

// --- Log dialogs ---------------------------------------------------------------------------

void TForm_App::ShowLogSettings()
{
    // An open dialog is kept and the request dropped. This test has to come first, because
    // ShowModalDialog would close that dialog.
    if (FCurrentDialog != nullptr || FDialogFactory == nullptr)
        return;
    std::unique_ptr<ILogSettingDialog> dlg = FDialogFactory->CreateLogSetting(*this);
    if (!dlg)
        return;
    dlg->RegisterItems(FChannelObject.LogControl(), FChannelObject.MeasData());
    dlg->SetParameters(FChannelObject.Parameters());
    dlg->SetCommControl(&FChannelObject.CommControl());
    // The dialog belongs to this function and is freed on return. ShowModalDialog has dropped it
    // from FCurrentDialog by then, so no pointer to it stays behind.
    ShowModalDialog(*dlg);
}

void TForm_App::ShowOpelogSettings()
{
    if (FCurrentDialog != nullptr || FDialogFactory == nullptr)
        return;
    std::unique_ptr<IOpelogSettingDialog> dlg = FDialogFactory->CreateOpelogSetting(*this);
    if (!dlg)
        return;
    dlg->RegisterItems(FChannelObject.OpelogControl(), FChannelObject.MeasData());
    dlg->SetParameters(FChannelObject.Parameters());
    ShowModalDialog(*dlg);
}

// --- Setting buttons and dialogs --------------------------------------------------------

int TForm_App::AddSettingButton(std::int32_t id, const std::string &caption, TDialogClass dialogClass)
{
    const int index = static_cast<int>(FSettingButtons.size());
    TSettingButton b;
    b.Tag = id;
    b.Caption = caption;
    b.DialogClass = std::move(dialogClass);
    // ButtonEnabled is what was asked for through EnableSettingButton, Enabled what holds now.
    // They differ while a dialog is open, and DialogClosed restores the second from the first.
    b.ButtonEnabled = true;
    b.Enabled = FCurrentDialog == nullptr;
    int labelBottom = kSettingPaneBorder + 24;
    // QRect::bottom is the last row inside the label, hence the 1: y 8 and height 24 give a bottom
    // of 31 and a labelBottom of 32.
    if (FUi->LblSetting != nullptr)
        labelBottom = FUi->LblSetting->geometry().bottom() + 1;
    b.Left = 16;
    b.Width = kSettingPaneWidth - 32;
    b.Height = FButtonHeight;
    // With a button height of 30 and a spacing of 6 the button of index 2 lands at 32 + 2 * 36 + 8
    // = 112.
    b.Top = labelBottom + index * (FButtonHeight + FButtonSpacing) + 8;
    if (FUi->PaneSetting != nullptr) {
        // The callback holds the index and not a pointer to the entry, because FSettingButtons may
        // move its entries when it grows.
        QWidget *button = MakeSettingButton(FUi->PaneSetting, caption, [this, index] {
            FChannelObject.RunEntry([this, index] { SettingButtonClick(index); });
        });
        if (button->parentWidget() != FUi->PaneSetting)
            button->setParent(FUi->PaneSetting);
        button->setGeometry(b.Left, b.Top, b.Width, b.Height);
        button->setEnabled(b.Enabled);
        // A child added to a parent already on screen stays hidden until shown, and setParent
        // hides a widget too.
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

void TForm_App::EnableSettingButton(int index, bool value)
{
    if (index < 0 || index >= static_cast<int>(FSettingButtons.size()))
        return;
    TSettingButton &b = FSettingButtons[static_cast<std::size_t>(index)];
    b.ButtonEnabled = value;
    if (value) {
        // While a dialog is open the button stays grey; DialogClosed enables it later from
        // ButtonEnabled.
        b.Enabled = FCurrentDialog == nullptr;
        UpdateButtonStates();
        return;
    }
    b.Enabled = false;
    UpdateButtonStates();
    // Once the last permitted button is switched off, the open dialog is closed as well. With
    // three buttons, two of them already off, disabling the third does this.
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
    if (FCurrentDialog != nullptr) {
        FCurrentDialog->BringToFront();
        return;
    }
    if (FChannelObject.SystemError()) {
        FChannelObject.ShowMessage(kSystemAlarmText);
        return;
    }
    const TSettingButton &b = FSettingButtons[static_cast<std::size_t>(index)];
    if (!b.DialogClass)
        return;
    // Dialogs set aside by DialogClosed are destroyed here, in a later click and outside the call
    // that closed them.
    FreeClosedDialogs();
    std::unique_ptr<IFormDialog> dlg = b.DialogClass(*this);
    if (!dlg)
        return;
    FOwnedDialog = std::move(dlg);
    // The dialog is made current before it is shown, so that a close reported during Show is
    // recognised by DialogClosed.
    FCurrentDialog = FOwnedDialog.get();
    FCurrentDialog->SetButtonID(static_cast<std::uint32_t>(b.Tag));
    FCurrentDialog->SetCommControl(&FChannelObject.CommControl());
    FCurrentDialog->SetParameters(FChannelObject.Parameters());
    for (std::size_t i = 0; i < FSettingButtons.size(); ++i)
        FSettingButtons[i].Enabled = false;
    UpdateButtonStates();
    FCurrentDialog->Show();
}

void TForm_App::HideDialog()
{
    // Close alone does not reset FCurrentDialog; that happens in DialogClosed.
    if (FCurrentDialog != nullptr)
        FCurrentDialog->Close();
}

int TForm_App::ShowModalDialog(IFormDialog &dlg)
{
    HideDialog();
    // A modal dialog stays the property of the caller and never enters FOwnedDialog, so
    // DialogClosed does not set it aside for deletion.
    FCurrentDialog = &dlg;
    for (TSettingButton &b : FSettingButtons)
        b.Enabled = false;
    UpdateButtonStates();
    const int result = dlg.ShowModal();
    // Covers a dialog that returned without reporting its close; after a report the pointer no
    // longer matches and this is skipped.
    if (FCurrentDialog == &dlg)
        DialogClosed(&dlg);
    return result;
}

void TForm_App::DialogClosed(IFormDialog *dlg)
{
    // A repeated report, or one from a dialog that is no longer current, changes nothing.
    if (dlg == nullptr || FCurrentDialog != dlg)
        return;
    FCurrentDialog = nullptr;
    // A modeless dialog is freed once the call it closes from has returned.
    if (FOwnedDialog.get() == dlg)
        FClosedDialogs.push_back(std::move(FOwnedDialog));
    for (TSettingButton &b : FSettingButtons)
        b.Enabled = b.ButtonEnabled;
    UpdateButtonStates();
}

void TForm_App::FreeClosedDialogs()
{
    // Destroys the dialogs, so it must not run from inside a method of one of them.
    FClosedDialogs.clear();
}

void TForm_App::SettingChange(IFormDialog &dlg, bool isAfter)
{
    // The button ID is the Tag handed over in SettingButtonClick, so the channel receives the id
    // given to AddSettingButton.
    FChannelObject.OnSettingChanged(static_cast<std::int32_t>(dlg.ButtonID()), isAfter);
}

void TForm_App::FireSettingChanged(std::int32_t id, bool isAfter)
{
    FChannelObject.OnSettingChanged(id, isAfter);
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
    // Taken before the sheet moves into FSheets, as the unique_ptr is empty afterwards.
    IResultSheet *raw = sheet.get();
    if (FUi->ResultPages != nullptr) {
        // The page fills with its sheet and scrolls it when the sheet asks
        // for more height than the page has.
        auto *page = new QScrollArea;
        page->setFrameShape(QFrame::NoFrame);
        page->setWidgetResizable(true);
        page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (QWidget *w = raw->Widget())
            page->setWidget(w);
        FUi->ResultPages->addTab(page, QString::fromLocal8Bit(caption.c_str()));
    }
    // Tab and entry are both appended, and the early returns come before either, so tab i always
    // belongs to sheet i. The -1 stands for no LED set yet.
    FSheets.push_back(TSheetEntry{id, caption, std::move(sheet), -1});
    // With pages, adding the first tab already selects it and sets the index; without them this
    // line does so.
    if (FActiveSheet < 0)
        FActiveSheet = 0;
    // The sheet is in the list and has its comm control before OnShow runs, so it can use both
    // from there.
    raw->SetCommControl(&FChannelObject.CommControl());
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
    // A negative index, as before the first sheet is added, gives null.
    return GetResultSheet(FActiveSheet);
}

void TForm_App::SetActiveSheetIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(FSheets.size()))
        return;
    // Set directly because without pages there is no currentChanged signal to do it; with pages
    // the signal writes the same index again.
    FActiveSheet = index;
    if (FUi->ResultPages != nullptr)
        FUi->ResultPages->setCurrentIndex(index);
}

int TForm_App::SheetImageIndex(int index) const
{
    // The caller gets -1 both for a bad index and for a sheet without an LED so far.
    if (index < 0 || index >= static_cast<int>(FSheets.size()))
        return -1;
    return FSheets[static_cast<std::size_t>(index)].ImageIndex;
}

} // namespace framework
