// What the channel window needs of the setting dialogs, the result sheets
// and the log setting dialogs. The bases of those (and every dialog and sheet
// of an application) implement these; the window creates them through the
// class functions below and never sees their widgets' insides.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace framework
{

class TForm_App;
class TParamMgr;
class TCommControl;
class TMeasControl;
class TMeasDataProvider;
class TLogControl;
class TOpelogControl;

// Modal results.
constexpr int kModalNone = 0;
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

// A setting dialog. A modeless one is owned by the window from its creation
// until it tells the window it closed (TForm_App::DialogClosed); a modal one
// belongs to whoever shows it.
class IFormDialog
{
  public:
    virtual ~IFormDialog() = default;

    // The id of the setting button that opened the dialog (its own group).
    virtual std::uint32_t ButtonID() const = 0;
    virtual void SetButtonID(std::uint32_t id) = 0;
    virtual void SetCommControl(TCommControl *comm) = 0;
    virtual void SetParameters(TParamMgr &params) = 0;

    virtual void Show() = 0;
    // The modal result; the dialog is current while this runs.
    virtual int ShowModal() = 0;
    virtual bool IsModal() const = 0;
    // Closes the dialog; it then calls the owner's DialogClosed.
    virtual void Close() = 0;
    virtual void BringToFront() = 0;

    // A pop-up editor or child dialog of this dialog is open.
    virtual bool Busy() const = 0;
    // Closes whatever the dialog has opened.
    virtual void ClosePopup() = 0;
    virtual void SetLocked(bool locked) = 0;
    virtual void RestoreActive() = 0;
};

// The log setting dialog ("Log").
class ILogSettingDialog : public virtual IFormDialog
{
  public:
    virtual void RegisterItems(TLogControl &log, TMeasDataProvider *data) = 0;
};

// The operation-log item dialog ("Operation Log Select").
class IOpelogSettingDialog : public virtual IFormDialog
{
  public:
    virtual void RegisterItems(TOpelogControl &opelog, TMeasDataProvider *data) = 0;
};

// Makes the two log dialogs of a window; an application without them gives
// none (the calls then show nothing).
class IDialogFactory
{
  public:
    virtual ~IDialogFactory() = default;
    virtual std::unique_ptr<ILogSettingDialog> CreateLogSetting(TForm_App &owner) = 0;
    virtual std::unique_ptr<IOpelogSettingDialog> CreateOpelogSetting(TForm_App &owner) = 0;
};

// A result page of the window.
class IResultSheet
{
  public:
    virtual ~IResultSheet() = default;

    // The sheet's widget, placed on its tab (may be null: an empty page).
    virtual QWidget *Widget() = 0;
    virtual void SetCommControl(TCommControl *comm) = 0;
    // Once, right after the sheet is placed on its tab.
    virtual void OnShow() = 0;
    // Every update tick; `data` may be null.
    virtual void UpdateResult(TMeasDataProvider *data, TMeasControl &ctrl) = 0;
    virtual void OnInitialize() = 0;
    virtual bool HasTabLed() const = 0;
    // The image index of the tab LED, -1 for none.
    virtual int TabLed() const = 0;
    virtual void SetTabLed(int led) = 0;
    // Before each update: green for a sheet with a tab LED, else none.
    virtual void ClearTabLed() { SetTabLed(HasTabLed() ? 1 : -1); }
};

// The colours of the four LED images of the sheets and of the window's tab
// images, 0x00BBGGRR: no valid data, normal, error or alarm now, error or
// alarm earlier.
inline constexpr std::uint32_t kLedImageColors[4] = {0x00808080, 0x0000C000, 0x000000FF, 0x0000A0FF};

// The class of a setting button's dialog or of a sheet: makes one for the
// window that owns it.
using TDialogClass = std::function<std::unique_ptr<IFormDialog>(TForm_App &owner)>;
using TResultSheetClass = std::function<std::unique_ptr<IResultSheet>(TForm_App &owner)>;

} // namespace framework
