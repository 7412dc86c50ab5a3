// The base of every setting dialog of a module application: OK, Apply and
// Cancel, the list of setting groups to send on the next apply, and the
// enabled state that follows the panel lock and the dialog's own pop-ups.
#pragma once

#include "framework/ui/FormInterfaces.h"

#include "framework/ui/Buttons.h"
#include "framework/ui/ParamLink.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

namespace framework
{

class TForm_App;
class TParamMgr;
class TCommControl;

class TForm_DialogBase : public QDialog, public virtual IFormDialog, public ui::IPopupEditHost
{
  public:
    // Owned by a channel window: the window is told before and after an
    // apply, sends the groups and is told when the dialog closes.
    explicit TForm_DialogBase(TForm_App &owner);
    // Opened from another dialog (or any other widget): applies without
    // the window's calls.
    explicit TForm_DialogBase(QWidget *owner);
    ~TForm_DialogBase() override;

    // --- IFormDialog -------------------------------------------------------------
    std::uint32_t ButtonID() const override { return FButtonID; }
    // Also resets the changed groups to [id].
    void SetButtonID(std::uint32_t id) override;
    void SetCommControl(TCommControl *comm) override { FCommControl = comm; }
    TCommControl *CommControl() const { return FCommControl; }
    // Stores the set and calls InitControls.
    void SetParameters(TParamMgr &params) override;
    void Show() override;
    int ShowModal() override;
    bool IsModal() const override { return FModal; }
    void Close() override;
    void BringToFront() override;
    bool Busy() const override { return FBusy; }
    void ClosePopup() override;
    void SetLocked(bool locked) override;
    void RestoreActive() override;

    bool Locked() const { return FLocked; }
    void SetBusy(bool busy);
    // Before and after a pop-up editor or child dialog of this dialog: the
    // first fails (and changes nothing) while one is open already.
    bool BeginPopupEdit();
    void EndPopupEdit();
    // The pop-up editors of its controls make the dialog busy.
    bool PopupBusy() const override { return FBusy; }
    void SetPopupBusy(bool busy) override { SetBusy(busy); }

    // --- The changed groups ------------------------------------------------------
    // The parameter's setting group, unless it has none.
    void AddChangedParameter(std::uint16_t paramId, bool atFront);
    // Listed once; at the front or at the end.
    void AddChangedGroup(std::uint16_t groupId, bool atFront);
    void ResetChangedGroups();
    const std::vector<std::uint16_t> &ChangedGroups() const { return FChangedGroups; }

    // Stores the values, sends the changed groups and tells the window;
    // false (after the error box) leaves the dialog open.
    virtual bool ApplySettings();

    // The window that owns the dialog, null for another owner.
    TForm_App *OwnerForm() const { return FOwnerForm; }
    // The startup mode of the owning window's channel; 0 for another owner.
    std::int32_t StartupMode() const;
    QWidget *OwnerWidget() const { return FOwnerWidget.data(); }
    TParamMgr *Parameters() const { return FParameters; }
    // The links of the dialog's controls, with the dialog as their window.
    ui::TParamLinkMgr &ParamLinks() const { return *FParamLinks; }

    ui::TQvPanelButton *CmdOK() const { return FCmdOK; }
    ui::TQvPanelButton *CmdApply() const { return FCmdApply; }
    // Cancel: Esc presses it.
    ui::TQvPanelButton *CmdCancel() const { return FCmdCancel; }

    void CmdOKClick();
    void CmdApplyClick();
    void CmdCancelClick();

  protected:
    // Binds the controls and shows their values; empty here.
    virtual void InitControls() {}
    // Writes the controls into the parameters; false cancels the apply.
    virtual bool StoreValues() { return true; }

    void done(int result) override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

  private:
    void Build();
    void FormClose();
    void UpdateEnabled();
    void ShowError(const std::string &text) const;

    TForm_App *FOwnerForm = nullptr;
    QPointer<QWidget> FOwnerWidget;
    TParamMgr *FParameters = nullptr;
    TCommControl *FCommControl = nullptr;
    std::uint32_t FButtonID = 0;
    std::vector<std::uint16_t> FChangedGroups;
    bool FLocked = false;
    bool FBusy = false;
    bool FModal = false;
    bool FClosing = false;
    std::unique_ptr<ui::TParamLinkMgr> FParamLinks;
    ui::TQvPanelButton *FCmdOK = nullptr;
    ui::TQvPanelButton *FCmdApply = nullptr;
    ui::TQvPanelButton *FCmdCancel = nullptr;
};

// The restore-active notice RestoreActive posts to the dialog itself.
constexpr int kRestoreActiveEvent = 0x8000 + 0x200;

} // namespace framework
