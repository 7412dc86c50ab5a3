// The window of one bound channel: the title bar with its indicators, the
// column of setting buttons and the dialogs they open, the result sheets
// with their tab LEDs. Everything else of the channel (parameters, module
// link, measurement, remote commands, logs, the posted calls and the ticks)
// is the channel's (framework/Channel.h); the window hears from it through
// IChannelView and reads it through Channel().
#pragma once

#include "framework/AppBase.h"
#include "framework/Channel.h"
#include "framework/ui/FormInterfaces.h"

#include "port/handles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QIcon;
class QWidget;

namespace framework
{

// One button of the setting column. `Tag` is the setting group (or button
// id) of the dialog it opens; `ButtonEnabled` is what the application wants,
// `Enabled` what the button is now (off while a dialog is open).
struct TSettingButton {
    std::int32_t Tag = 0;
    std::string Caption;
    TDialogClass DialogClass;
    bool ButtonEnabled = true;
    bool Enabled = true;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// One label of the title bar.
struct TIndicator {
    std::string Text;
    TColor Color = kColorNone;
    bool Visible = false;
    int Width = 0; // fixed by the sample text
};

struct TFormWidgets;

// Makes the widget of one setting button on the window's setting pane;
// `onClick` runs for every click of it (by the mouse or by its keys). The
// window places it, shows it and follows its enabled state.
using TSettingButtonMaker =
    std::function<QWidget *(QWidget *pane, const std::string &caption, std::function<void()> onClick)>;

class TForm_App : public IChannelView
{
  public:
    // The window of `channel`, on the channel's parent window. Made
    // disabled; the channel's first start-up notice enables it.
    explicit TForm_App(TChannel &channel);
    ~TForm_App() override;
    TForm_App(const TForm_App &) = delete;
    TForm_App &operator=(const TForm_App &) = delete;

    TChannel &Channel() { return FChannelObject; }
    const TChannel &Channel() const { return FChannelObject; }

    int ButtonHeight() const { return FButtonHeight; }
    int ButtonSpacing() const { return FButtonSpacing; }
    // The height of the setting buttons added from now on.
    void SetButtonHeight(int height) { FButtonHeight = height; }
    // The window's handle: attached to its widget; null without widgets.
    HWND Handle() const { return FHandle; }
    bool Visible() const { return FVisible; }
    const std::string &Title() const { return FChannelObject.Title(); }
    TColor TitleColor() const { return FActiveColor; }
    // The window's widget; null in a process without a QApplication (the
    // channel then has its message handle only).
    QWidget *Widget() const;

    // The channel's title: at most 63 characters are kept.
    void SetTitle(const std::string &text) { FChannelObject.SetTitle(text); }
    void SetTitleColor(TColor color);
    void Show();

    // --- Title bar ------------------------------------------------------------------
    // A hidden, empty label whose width is fixed by `sampleText`; its index.
    int AddIndicator(const std::string &sampleText, TColor initialColor);
    // Shows the label; an index out of range is ignored.
    void SetIndicator(int index, const std::string &text, TColor color);
    const TIndicator *GetIndicator(int index) const;
    int IndicatorCount() const { return static_cast<int>(FIndicators.size()); }
    int TransIndicator() const { return FTransIndicator; }
    void OnUpdateTransIndicator(bool result, bool isShow);

    // --- Setting buttons and dialogs ------------------------------------------------------
    int AddSettingButton(std::int32_t id, const std::string &caption, TDialogClass dialogClass);
    int GetSettingButtonCount() const { return static_cast<int>(FSettingButtons.size()); }
    // Null out of range.
    const TSettingButton *GetSettingButton(int index) const;
    void EnableSettingButton(int index, bool value);
    // The button's widget; null out of range or without widgets.
    QWidget *GetSettingButtonWidget(int index) const;
    // The maker of every setting button added from now on, in any window of
    // this plug-in (which sets it once, in its main block); an empty one
    // makes plain push buttons.
    static void SetSettingButtonMaker(TSettingButtonMaker maker);
    // What a click on the button does.
    void SettingButtonClick(int index);
    IFormDialog *GetActiveDialog() const { return FCurrentDialog; }
    void HideDialog();
    // Closes the open dialog, then shows `dlg` modally as the current one.
    int ShowModalDialog(IFormDialog &dlg);
    // Called by a dialog when it closes.
    void DialogClosed(IFormDialog *dlg);
    // A dialog's values are about to be sent (false) or were sent (true):
    // the channel's rules after a settings change run.
    void SettingChange(IFormDialog &dlg, bool isAfter);
    void FireSettingChanged(std::int32_t id, bool isAfter);
    // Makes the log dialogs; null shows none.
    void SetDialogFactory(IDialogFactory *factory) { FDialogFactory = factory; }

    // --- Result sheets --------------------------------------------------------------------
    IResultSheet *AddResultSheet(std::int32_t id, const std::string &caption, TResultSheetClass sheetClass);
    int GetResultSheetCount() const { return static_cast<int>(FSheets.size()); }
    IResultSheet *GetResultSheet(int index) const;
    template <typename T> T *FindResultSheet() const
    {
        for (const auto &s : FSheets)
            if (auto *t = dynamic_cast<T *>(s.Sheet.get()))
                return t;
        return nullptr;
    }
    template <typename T> void ActivateResultSheet()
    {
        for (std::size_t i = 0; i < FSheets.size(); ++i)
            if (dynamic_cast<T *>(FSheets[i].Sheet.get()) != nullptr) {
                SetActiveSheetIndex(static_cast<int>(i));
                return;
            }
    }
    IResultSheet *GetActiveSheet() const;
    int GetActiveSheetIndex() const { return FActiveSheet; }
    void SetActiveSheetIndex(int index);
    // The tab image of the sheet at `index` (-1 none).
    int SheetImageIndex(int index) const;

    // --- What the channel tells the window ------------------------------------------------
    HWND WindowHandle() const override { return FHandle; }
    void TitleChanged(const std::string &title) override;
    void FillWindowInfo(QVWINDOWINFO &info) override;
    void EnabledChanged(bool enabled) override;
    void ActiveChanged(bool active) override;
    void ResultsUpdated(TMeasDataProvider *data, TMeasControl &ctrl) override;
    void BeforeRemoteCommand() override { HideDialog(); }
    void CloseDialog() override { HideDialog(); }
    bool DialogOpen() const override { return FCurrentDialog != nullptr; }
    bool DialogBusy() const override;
    bool PrepareLock(bool remote) override;
    void LockChanged(bool locked) override;
    void TransceiverIndicator(bool result, bool isShow) override { OnUpdateTransIndicator(result, isShow); }
    void CfpStatusChanged(std::uint8_t, std::uint8_t) override {}
    void ShowLogSettings() override;
    void ShowOpelogSettings() override;
    void Redraw() override;
    void Tick() override { FreeClosedDialogs(); }
    void SettingsInitialized() override;

  private:
    QIcon TabImage(int index) const;
    void UpdateButtonStates();
    void Recolor();
    void FreeClosedDialogs();

    struct TSheetEntry {
        std::int32_t Tag = 0;
        std::string Caption;
        std::unique_ptr<IResultSheet> Sheet;
        int ImageIndex = -1;
    };

    TChannel &FChannelObject;
    std::unique_ptr<TFormWidgets> FUi;
    HWND FHandle = nullptr;
    bool FVisible = false;
    int FButtonHeight = 45;
    int FButtonSpacing = 16;
    TColor FActiveColor = kColorBtnFace;
    TColor FInactiveColor = kColorBtnShadow;
    TColor FActiveCaptionColor = kColorBtnText;
    TColor FInactiveCaptionColor = kColorBtnText;
    std::vector<TSettingButton> FSettingButtons;
    std::vector<TIndicator> FIndicators;
    int FTransIndicator = -1;
    std::vector<TSheetEntry> FSheets;
    int FActiveSheet = -1;
    // The open setting dialog; FOwnedDialog holds it when it is modeless.
    IFormDialog *FCurrentDialog = nullptr;
    std::unique_ptr<IFormDialog> FOwnedDialog;
    // Closed modeless dialogs, freed once their own call has returned.
    std::vector<std::unique_ptr<IFormDialog>> FClosedDialogs;
    IDialogFactory *FDialogFactory = nullptr;
};

// The channel of a window, for the calls that take the channel (message
// boxes of the application object); null for none.
inline const TChannel *ChannelOf(const TForm_App *form)
{
    return form != nullptr ? &form->Channel() : nullptr;
}
inline TChannel *ChannelOf(TForm_App *form)
{
    return form != nullptr ? &form->Channel() : nullptr;
}

// The window class `Window` for TAppBase::DefaultFormClass: the shown
// window of each channel. `Window` is made from the channel as the
// application's channel class (`Channel`, which DefaultChannelClass makes)
// made it.
template <typename Window, typename Channel = TChannel> TAppBase::FormFactory FormClass()
{
    return [](TChannel &channel) -> std::unique_ptr<IChannelView> {
        auto window = std::make_unique<Window>(static_cast<Channel &>(channel));
        window->Show();
        return window;
    };
}

} // namespace framework
