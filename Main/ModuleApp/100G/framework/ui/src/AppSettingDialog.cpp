#include "framework/ui/AppSettingDialog.h"

#include "framework/AppBase.h"
#include "framework/CommDef.h"
#include "framework/ParamErrors.h"
#include "framework/ui/FormApp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFont>

#include <QVariant>

#include <algorithm>
#include <string>

namespace framework
{

namespace
{

constexpr int kClientWidth = 712;
constexpr int kClientHeight = 213;
constexpr int kButtonLeft = 610;
constexpr int kButtonWidth = 91;
constexpr int kButtonHeight = 35;

// The window of the control that owns a top-level widget.
QWidget *OwnerWindowOf(QWidget *w)
{
    QWidget *owner = w->parentWidget();
    if (auto *d = dynamic_cast<TForm_DialogBase *>(w))
        owner = d->OwnerWidget();
    return owner != nullptr ? owner->window() : nullptr;
}

// Marks the setting dialogs of every plug-in (each has a copy of this
// library, so their classes cannot be compared).
const char *const kSettingDialogProperty = "qvSettingDialog";

bool IsSettingDialog(const QWidget *w)
{
    return w->property(kSettingDialogProperty).toBool();
}

} // namespace

TForm_DialogBase::TForm_DialogBase(TForm_App &owner)
    : QDialog(nullptr), FOwnerForm(&owner), FOwnerWidget(owner.Widget())
{
    // The window owns the dialog, not its widget: no Qt parent.
    Build();
}

TForm_DialogBase::TForm_DialogBase(QWidget *owner) : QDialog(nullptr), FOwnerWidget(owner)
{
    // No Qt parent either: a busy (disabled) owner must leave its child
    // dialog usable.
    Build();
}

TForm_DialogBase::~TForm_DialogBase()
{
    // The links leave the controls while both still exist.
    FParamLinks.reset();
}

std::int32_t TForm_DialogBase::StartupMode() const
{
    return FOwnerForm != nullptr ? FOwnerForm->Channel().StartupMode() : 0;
}

void TForm_DialogBase::Build()
{
    setObjectName("Form_DialogBase");
    setProperty(kSettingDialogProperty, true);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("MS UI Gothic"));
    f.setPixelSize(16);
    setFont(f);
    setFixedSize(kClientWidth, kClientHeight);
    FParamLinks = std::make_unique<ui::TParamLinkMgr>(this);
    auto make = [this](const char *name, const char *caption, int top) {
        auto *b = new ui::TQvPanelButton(this);
        b->setText(QString::fromLatin1(caption));
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(kButtonLeft, top, kButtonWidth, kButtonHeight);
        return b;
    };
    FCmdOK = make("CmdOK", "OK", 16);
    FCmdApply = make("CmdApply", "Apply", 64);
    FCmdCancel = make("CmdCancel", "Cancel", 112);
    FCmdCancel->SetCancel(true);
    // OnClick: a mouse click, Enter on the focused button, the accelerator
    // and (for Cancel) Esc.
    connect(FCmdOK, &ui::TQvPanelButton::OnClick, this, [this] { CmdOKClick(); });
    connect(FCmdApply, &ui::TQvPanelButton::OnClick, this, [this] { CmdApplyClick(); });
    connect(FCmdCancel, &ui::TQvPanelButton::OnClick, this, [this] { CmdCancelClick(); });
    FChangedGroups.assign(1, static_cast<std::uint16_t>(FButtonID));
}

void TForm_DialogBase::SetButtonID(std::uint32_t id)
{
    FButtonID = id;
    ResetChangedGroups();
}

void TForm_DialogBase::SetParameters(TParamMgr &params)
{
    FParameters = &params;
    InitControls();
}

void TForm_DialogBase::Show()
{
    FModal = false;
    FClosing = false;
    if (QWidget *o = FOwnerWidget.data()) {
        const QPoint c = o->mapToGlobal(o->rect().center());
        move(c - QPoint(width() / 2, height() / 2));
    }
    QDialog::show();
    raise();
    activateWindow();
}

int TForm_DialogBase::ShowModal()
{
    auto *ownerDialog = dynamic_cast<TForm_DialogBase *>(FOwnerWidget.data());
    const bool popup = ownerDialog != nullptr && !ownerDialog->Busy();
    if (ownerDialog != nullptr && !popup)
        return kModalCancel;
    if (popup && !ownerDialog->BeginPopupEdit())
        return kModalCancel;
    QPointer<TForm_DialogBase> guard(ownerDialog);
    FModal = true;
    FClosing = false;
    const int result = exec();
    FModal = false;
    if (popup && guard)
        guard->EndPopupEdit();
    return result;
}

void TForm_DialogBase::Close()
{
    done(kModalCancel);
}

void TForm_DialogBase::BringToFront()
{
    raise();
    activateWindow();
}

bool TForm_DialogBase::BeginPopupEdit()
{
    if (FBusy)
        return false;
    SetBusy(true);
    return true;
}

void TForm_DialogBase::EndPopupEdit()
{
    SetBusy(false);
    BringToFront();
}

void TForm_DialogBase::SetBusy(bool busy)
{
    FBusy = busy;
    UpdateEnabled();
}

void TForm_DialogBase::SetLocked(bool locked)
{
    FLocked = locked;
    UpdateEnabled();
}

void TForm_DialogBase::UpdateEnabled()
{
    setEnabled(!(FLocked || FBusy));
}

void TForm_DialogBase::ClosePopup()
{
    if (!FBusy)
        return;
    // The manager's pop-up editors and message boxes: plain dialogs owned by
    // the dialog's own owner window (setting dialogs are no such pop-ups).
    if (QWidget *ownerWindow = OwnerWindowOf(this)) {
        std::vector<QPointer<QDialog>> boxes;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d != nullptr && d != this && !IsSettingDialog(d))
                boxes.emplace_back(d);
        for (const QPointer<QDialog> &d : boxes)
            if (d && d->isVisible() && OwnerWindowOf(d) == ownerWindow)
                d->reject();
    }
    // Every window opened for this dialog (message boxes and child dialogs,
    // a child's own pop-ups first), newest first; a scan that closed
    // something starts again, as closing may have opened or freed others.
    for (int pass = 0; pass < 64; ++pass) {
        bool changed = false;
        const QWidgetList all = QApplication::topLevelWidgets();
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            auto *d = qobject_cast<QDialog *>(*it);
            if (d == nullptr || d == this || !d->isVisible() || OwnerWindowOf(d) != this)
                continue;
            if (auto *child = dynamic_cast<TForm_DialogBase *>(d))
                child->ClosePopup();
            d->done(kModalCancel);
            changed = true;
            break;
        }
        if (!changed)
            return;
    }
}

void TForm_DialogBase::RestoreActive()
{
    QApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kRestoreActiveEvent)));
}

void TForm_DialogBase::AddChangedParameter(std::uint16_t paramId, bool atFront)
{
    const std::int64_t group = FindSetID(paramId);
    if (group >= 0)
        AddChangedGroup(static_cast<std::uint16_t>(group), atFront);
}

void TForm_DialogBase::AddChangedGroup(std::uint16_t groupId, bool atFront)
{
    if (std::find(FChangedGroups.begin(), FChangedGroups.end(), groupId) != FChangedGroups.end())
        return;
    if (atFront)
        FChangedGroups.insert(FChangedGroups.begin(), groupId);
    else
        FChangedGroups.push_back(groupId);
}

void TForm_DialogBase::ResetChangedGroups()
{
    FChangedGroups.assign(1, static_cast<std::uint16_t>(FButtonID));
}

void TForm_DialogBase::ShowError(const std::string &text) const
{
    if (AppInstance != nullptr)
        AppInstance->ShowErrorMessage(FOwnerForm != nullptr ? &FOwnerForm->Channel() : nullptr, text);
}

bool TForm_DialogBase::ApplySettings()
{
    TForm_App *owner = FOwnerForm;
    bool result = false;
    try {
        result = StoreValues();
        if (result && owner != nullptr) {
            owner->SettingChange(*this, false);
            const std::vector<std::uint16_t> groups = FChangedGroups;
            for (const std::uint16_t group : groups) {
                bool sent = false;
                if (FParameters != nullptr) {
                    // A packet the module refuses is a group that could not
                    // be sent, like one the window gives up on.
                    try {
                        sent = owner->Channel().SendParameters(group, *FParameters, true);
                    } catch (const EParameterError &) {
                        sent = false;
                    }
                }
                if (!sent) {
                    result = false;
                    break;
                }
            }
        }
        if (!result)
            ShowError(kSettingErrorText);
        else if (owner != nullptr)
            owner->SettingChange(*this, true);
    } catch (const EParameterError &e) {
        ShowError(e.Message());
        result = false;
    }
    ResetChangedGroups();
    return result;
}

void TForm_DialogBase::CmdOKClick()
{
    if (!ApplySettings())
        return;
    done(kModalOk);
}

void TForm_DialogBase::CmdApplyClick()
{
    ApplySettings();
}

void TForm_DialogBase::CmdCancelClick()
{
    done(kModalCancel);
}

void TForm_DialogBase::reject()
{
    // Esc presses Cancel (also where no button has seen the key first).
    if (FCmdCancel != nullptr && FCmdCancel->CanFocus())
        FCmdCancel->Click();
}

// Ends a modal dialog with the result, hides a modeless one.
void TForm_DialogBase::done(int result)
{
    QDialog::done(result);
    FormClose();
}

void TForm_DialogBase::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted())
        FormClose();
}

void TForm_DialogBase::FormClose()
{
    if (FClosing)
        return;
    FClosing = true;
    ClosePopup();
    // The window frees a modeless dialog once this call has returned.
    if (FOwnerForm != nullptr)
        FOwnerForm->DialogClosed(this);
}

void TForm_DialogBase::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // The owning form follows: a disabled dialog disables its window.
    if (QWidget *o = FOwnerWidget.data())
        o->window()->setEnabled(isEnabled());
}

bool TForm_DialogBase::event(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(kRestoreActiveEvent)) {
        BringToFront();
        if (FBusy) {
            const QWidgetList all = QApplication::topLevelWidgets();
            for (auto it = all.crbegin(); it != all.crend(); ++it) {
                QWidget *w = *it;
                if (w != this && OwnerWindowOf(w) == this && w->isEnabled() && w->isVisible()) {
                    w->raise();
                    w->activateWindow();
                    break;
                }
            }
        }
        return true;
    }
    return QDialog::event(event);
}

} // namespace framework
