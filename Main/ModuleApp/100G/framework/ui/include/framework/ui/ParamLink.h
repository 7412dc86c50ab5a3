// Links between parameters and the controls of a setting dialog. A link
// shows its parameter in its control(s), keeps the value being edited apart
// from the parameter until SaveValue, and opens the manager's pop-up editors
// (cursor keypad, select window, on-screen keyboard) when the operator
// touches the control. Edits bound to a link are read-only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>

#include "AmIf.h"

class QObject;
class QWidget;

namespace framework
{
class TParameter;
class TIntParameter;
class TRealParameter;
class TListParameter;
class TMacAddressParameter;
class TBinaryParameter;
class TStringParameter;
} // namespace framework

namespace framework::ui
{

// A window that pop-up editors make busy instead of disabling it (the
// setting dialogs). BeginPopupEdit fails while it is busy.
class IPopupEditHost
{
  public:
    virtual ~IPopupEditHost() = default;
    virtual bool PopupBusy() const = 0;
    virtual void SetPopupBusy(bool busy) = 0;
    // The window handle that owns the manager's pop-ups (null: the main
    // window).
    virtual HWND PopupOwnerHandle() const { return nullptr; }
};

using TParamLinkFlags = std::uint8_t;
// ShowValues and SaveValues skip the link; the dialog handles it itself.
constexpr TParamLinkFlags lfNoAutoSave = 0x01;

class TParamLinkMgr;
class TParamLink;
using TParamChangeEvent = std::function<void(TParamLink &link)>;

class TParamLink
{
  public:
    virtual ~TParamLink();
    TParamLink(const TParamLink &) = delete;
    TParamLink &operator=(const TParamLink &) = delete;

    TParameter &Parameter() const { return *FParameter; }
    TParamLinkMgr *Owner() const { return FOwner; }
    TParamLinkFlags Flags() const { return FFlags; }
    void SetFlags(TParamLinkFlags flags) { FFlags = flags; }
    std::uint16_t ID() const;
    bool Enabled() const { return GetEnabled(); }

    virtual bool GetEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Current value := the value shown in the control.
    virtual void FetchValue() {}
    // Current value := the parameter's value, then Update.
    virtual void ShowValue() = 0;
    // Shows the current value in the control.
    virtual void Update() {}
    // Runs the pop-up editor; sender is the control touched.
    virtual void OpenEditor(QObject *sender) { (void)sender; }
    // Stores the current value into the parameter (parameter errors pass on).
    virtual void SaveValue() = 0;
    virtual std::int64_t IntValue() { return 0; }

    // Tells the owner that the operator changed the value.
    void Changed();

  protected:
    explicit TParamLink(TParameter &param) : FParameter(&param) {}
    // The owner's window: the owner of the pop-ups this link opens.
    QWidget *OwnerWindow() const;

  private:
    friend class TParamLinkMgr;
    TParameter *FParameter;
    TParamLinkMgr *FOwner = nullptr;
    TParamLinkFlags FFlags = 0;
};

// A link whose controls are edits: they become read-only; a click or Enter
// opens the editor, typed keys pass ValidateChar.
class TParamLink_Edit : public TParamLink
{
  public:
    ~TParamLink_Edit() override;
    bool GetEnabled() const override;
    void SetEnabled(bool enabled) override;

    QLineEdit *Edit() const { return FEdit; }

    // A typed key of code 32 or above; returns the key to pass or 0.
    virtual char EditKeyPress(QObject *sender, char key);
    // Enter without a shift key opens the editor; true when swallowed.
    virtual bool EditKeyDown(QObject *sender, int key, bool shifted);
    // Accepts every key; links change it (upper case) or cancel it (0).
    virtual char ValidateChar(char key) { return key; }

  protected:
    TParamLink_Edit(TParameter &param, QLineEdit &edit);
    void InstallEvents(QLineEdit &edit);
    // The position (Tag) of sender among the installed edits, or -1.
    int EditIndex(QObject *sender) const;
    QLineEdit *EditAt(int index) const;

  private:
    class Filter;
    QPointer<QLineEdit> FEdit;
    std::vector<QPointer<QLineEdit>> FInstalledEvents;
    std::unique_ptr<Filter> FFilter;
};

class TParamLink_Int : public TParamLink_Edit
{
  public:
    TParamLink_Int(TIntParameter &param, QLineEdit &edit);
    void FetchValue() override;
    void ShowValue() override;
    void Update() override;
    void OpenEditor(QObject *sender) override;
    void SaveValue() override;
    std::int64_t IntValue() override;
    char ValidateChar(char key) override;

    std::int64_t CurrentValue() const { return FCurrentValue; }
    void SetCurrentValue(std::int64_t value) { FCurrentValue = value; }
    // New range of the parameter; the current value is clamped into it.
    // True when it had to be clamped.
    bool AdjustRange(std::int64_t min_value, std::int64_t max_value);

  private:
    TIntParameter *FIntParameter;
    std::int64_t FCurrentValue = 0;
};

class TParamLink_Real : public TParamLink_Edit
{
  public:
    TParamLink_Real(TRealParameter &param, QLineEdit &edit);
    void FetchValue() override;
    void ShowValue() override;
    void Update() override;
    void OpenEditor(QObject *sender) override;
    void SaveValue() override;
    char ValidateChar(char key) override;

    double CurrentValue() const { return FCurrentValue; }
    void SetCurrentValue(double value) { FCurrentValue = value; }

  private:
    TRealParameter *FRealParameter;
    double FCurrentValue = 0;
};

class TParamLink_Str : public TParamLink_Edit
{
  public:
    TParamLink_Str(TStringParameter &param, QLineEdit &edit);
    void FetchValue() override;
    void ShowValue() override;
    void Update() override;
    void OpenEditor(QObject *sender) override;
    void SaveValue() override;

    const std::string &CurrentValue() const { return FCurrentValue; }
    void SetCurrentValue(std::string value) { FCurrentValue = std::move(value); }

  private:
    TStringParameter *FStringParameter;
    std::string FCurrentValue;
};

// A list (or boolean) parameter on a button: a checkable button toggles,
// any other opens the select window.
class TParamLink_List : public TParamLink
{
  public:
    TParamLink_List(TListParameter &param, QAbstractButton &button, int columns = 0,
                    bool hide_disabled_item = false);
    ~TParamLink_List() override;
    bool GetEnabled() const override;
    void SetEnabled(bool enabled) override;
    void FetchValue() override;
    void ShowValue() override;
    void Update() override;
    void OpenEditor(QObject *sender) override;
    void SaveValue() override;
    std::int64_t IntValue() override;

    int CurrentValue() const { return FCurrentValue; }
    void SetCurrentValue(int value) { FCurrentValue = value; }
    int ListColumns() const { return FListColumns; }
    void SetListColumns(int columns) { FListColumns = columns; }
    bool HideDisabledItem() const { return FHideDisabledItem; }
    void SetHideDisabledItem(bool hide) { FHideDisabledItem = hide; }
    bool IsToggle() const { return FIsToggle; }

    // Moves the current item off a disabled one: to the item of
    // default_value when one holds it and is enabled, else to the next
    // enabled item. With no item enabled the current item stays. True when
    // the current item changed.
    bool AdjustSelection(std::int64_t default_value);
    // The item holding value becomes current (enabled or not).
    void SelectValue(std::int64_t value);

  private:
    void Click();
    TListParameter *FListParameter;
    QPointer<QAbstractButton> FButton;
    QMetaObject::Connection FClick;
    bool FIsToggle;
    int FCurrentValue;
    int FListColumns;
    bool FHideDisabledItem;
};

// A MAC address in two edits of 6 hexadecimal digits (high, low).
class TParamLink_Mac : public TParamLink_Edit
{
  public:
    TParamLink_Mac(TMacAddressParameter &param, QLineEdit &edit_hi, QLineEdit &edit_lo);
    void ShowValue() override;
    void OpenEditor(QObject *sender) override;
    void SaveValue() override;
    char ValidateChar(char key) override;

  private:
    TMacAddressParameter *FMacParameter;
    int FDigits = 6;
};

// A 4-byte address of a binary parameter in four decimal edits.
class TParamLink_IPv4 : public TParamLink_Edit
{
  public:
    TParamLink_IPv4(TBinaryParameter &param, const std::vector<QLineEdit *> &edits);
    void ShowValue() override;
    void OpenEditor(QObject *sender) override;
    void SaveValue() override;
    char ValidateChar(char key) override;

  private:
    TBinaryParameter *FBinaryParameter;
};

// 32 hexadecimal digits of a string parameter in eight edits of four.
class TParamLink_IPv6 : public TParamLink_Edit
{
  public:
    TParamLink_IPv6(TStringParameter &param, const std::vector<QLineEdit *> &edits);
    void ShowValue() override;
    void OpenEditor(QObject *sender) override;
    void SaveValue() override;
    char ValidateChar(char key) override;

  private:
    TStringParameter *FStringParameter;
};

class TParamLinkMgr
{
  public:
    explicit TParamLinkMgr(QWidget *owner);
    ~TParamLinkMgr();
    TParamLinkMgr(const TParamLinkMgr &) = delete;
    TParamLinkMgr &operator=(const TParamLinkMgr &) = delete;

    QWidget *OwnerWindow() const { return FOwner; }
    const TParamChangeEvent &OnChange() const { return FOnChange; }
    void SetOnChange(TParamChangeEvent event) { FOnChange = std::move(event); }
    int Count() const { return static_cast<int>(FLinks.size()); }
    TParamLink *Item(int index) const;
    TParamLink *operator[](int index) const { return Item(index); }

    TParamLink &Add(std::unique_ptr<TParamLink> link);
    // CreateParamLink, then Add; EGeneralError when no link fits.
    TParamLink &AddLink(TParameter &param, QWidget &ctrl);
    // The link leaves the list unfreed (no owner); null when none.
    std::unique_ptr<TParamLink> Remove(std::uint16_t ID);
    void Clear();
    TParamLink *FindFromID(std::uint16_t ID) const;
    // That link's IntValue; 0 when there is none.
    std::int64_t GetIntValue(std::uint16_t ID) const;
    void ShowValues();
    // The first parameter error stops it and passes on.
    void SaveValues();
    void DoChange(TParamLink &link);

  private:
    QPointer<QWidget> FOwner;
    std::vector<std::unique_ptr<TParamLink>> FLinks;
    TParamChangeEvent FOnChange;
};

// The link that fits param and control, or null: integer, real and string
// parameters on an edit, list parameters on a button.
std::unique_ptr<TParamLink> CreateParamLink(TParameter &param, QWidget &control);

// The pop-up protocol: a setting dialog becomes busy (false when it already
// is), any other window is disabled; EndPopupEdit undoes it.
bool BeginPopupEdit(QWidget *owner);
void EndPopupEdit(QWidget *owner);
std::string PopupTitle(const std::string &title);

enum TKeypadFormat : int { kfDecimal, kfHex, kfBinary };

bool ShowCursorKeypad(QWidget *owner, const TParameter &param, TKeypadFormat format, std::int64_t min_value,
                      std::int64_t max_value, std::int64_t default_value, std::int64_t &value, int precision,
                      int step);
// The keypad's callback; context is a QVCURSORKEYPADCONTEXT.
extern "C" int32_t ValidateKeypadValue(const QVCURSORKEYPADNOTICE *report, void *context);

struct QVCURSORKEYPADCONTEXT {
    std::int64_t value;
    std::int64_t minValue;
    std::int64_t maxValue;
};

bool EditIntParameter(QWidget *owner, const TIntParameter &param, std::int64_t &value);
bool EditRealParameter(QWidget *owner, const TRealParameter &param, double &value);
bool EditListParameter(QWidget *owner, const TListParameter &param, int &index, bool hide_disabled,
                       int columns);
bool EditStringParameter(QWidget *owner, const TStringParameter &param, std::string &text);
// The on-screen keyboard with at most max_length bytes of text, never cut
// inside a character; text takes what the keyboard left in any case.
bool InputString(QWidget *owner, std::string &text, int max_length);
void EnableEdit(QLineEdit &edit, bool enabled);

} // namespace framework::ui
