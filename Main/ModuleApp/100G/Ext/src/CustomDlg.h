// The dialogs a script assembles field by field (numbers, texts, on/off
// switches, lists and multi-selections) and the pop-up editors the fields
// open: the manager's keypad, keyboard and select window, and the
// framework's multi-select form.
#pragma once

#include "framework/ui/Buttons.h"
#include "framework/ui/ParamLink.h"
#include "framework/ui/SelectDialogs.h"

#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace corbane
{

class TForm_App;
class TForm_CustomDlg;

// --- Pop-up editors -----------------------------------------------------------------------

bool BeginPopup(QWidget *control);
void EndPopup(QWidget *control);
// The keypad over value scaled by 10^decimals, rounded half away from zero.
bool EditNumber(QWidget *control, const std::string &title, double &value, double minimum, double maximum,
                int decimals);
bool EditText(QWidget *control, std::string &text, int maxLength);
// index counts from 0; columns 0: (count + 4) div 5.
bool SelectItem(QWidget *control, const std::string &title, int &index, const std::vector<std::string> &items,
                int columns);
bool SelectItems(QWidget *control, const std::string &title, std::vector<framework::TMultiSelItem> &items,
                 int buttonsPerRow, bool allowAllOff);

// "1,234.50": thousands separators and `precision` decimals.
std::string FormatNumber(double value, int precision);
// At most max bytes of text, never cut inside a character.
std::string CutText(const std::string &text, int max);

// --- Fields -------------------------------------------------------------------------------

class TDialogField
{
  public:
    // The field keeps the dialog by reference and the dialog owns its fields through FFields, so a
    // field must not outlive the dialog it was made for.
    TDialogField(TForm_CustomDlg &dialog, const std::string &key, const std::string &caption);
    // Virtual because the dialog holds its fields as unique_ptr<TDialogField>: deleting a text or
    // list field through the base must still run its own destructor and free its strings and
    // vectors.
    virtual ~TDialogField() = default;

    const std::string &Key() const { return FKey; }
    const std::string &Name() const { return FName; }
    int Top() const { return FTop; }
    // Pushes the field's result (a plain frame: Lua API calls only).
    virtual void PushResult(lua_State *L) const = 0;
    // Empty by default, so a kind without a pop-up needs no override. The checkbox is that case:
    // its button holds the whole value.
    virtual void OpenEditor() {}
    virtual QWidget *Editor() const = 0;
    QLabel *CaptionLabel() const { return FLabel; }
    // Null until something sets FSuffix, so test it before use.
    QLabel *SuffixLabel() const { return FSuffix; }

    // Places the row's controls at top.
    void Place(int top);

  protected:
    TForm_CustomDlg &FDialog;
    QLabel *FSuffix = nullptr;

  private:
    std::string FKey;
    std::string FName;
    int FTop = 0;
    // Unlike FSuffix this has no initialiser, so the constructor has to set it before CaptionLabel
    // is called.
    QLabel *FLabel;
};

// The number is held in FValue, apart from the line edit. GetNumber returns FValue without parsing
// the edit's text, so writing to the edit alone leaves the result of GetNumber unchanged.
class TDialogField_Number : public TDialogField
{
  public:
    TDialogField_Number(TForm_CustomDlg &dialog, const std::string &key, const std::string &caption,
                        const std::string &suffix, double minValue, double maxValue, double value,
                        int precision);
    void PushResult(lua_State *L) const override;
    void OpenEditor() override;
    QWidget *Editor() const override { return FEdit; }
    double GetNumber() const { return FValue; }
    void SetNumber(double value);

  private:
    QLineEdit *FEdit;
    // Initialised in this order whatever the constructor's list says, so the initialiser of FValue
    // may use both limits, while neither limit may use FValue.
    double FMinValue, FMaxValue, FValue;
    int FPrecision;
};

// Like the number field, this keeps its value apart from the control: GetText returns FText, not
// the edit's text, and the reference is good only while the field lives.
class TDialogField_Text : public TDialogField
{
  public:
    TDialogField_Text(TForm_CustomDlg &dialog, const std::string &key, const std::string &caption,
                      const std::string &text, int maxLength);
    void PushResult(lua_State *L) const override;
    void OpenEditor() override;
    QWidget *Editor() const override { return FEdit; }
    const std::string &GetText() const { return FText; }
    void SetText(const std::string &text);

  private:
    QLineEdit *FEdit;
    int FMaxLength;
    std::string FText;
};

// Has no value member: GetValue asks the button for Checked(), so there is no second copy of the
// state to keep in step.
class TDialogField_Checkbox : public TDialogField
{
  public:
    TDialogField_Checkbox(TForm_CustomDlg &dialog, const std::string &key, const std::string &caption,
                          bool value);
    void PushResult(lua_State *L) const override;
    QWidget *Editor() const override { return FButton; }
    bool GetValue() const { return FButton->Checked(); }
    void SetValue(bool value);

  private:
    framework::ui::TQvPanelButton *FButton;
};

// GetValue gives the index, not the text. FSelectedIndex has meaning only together with FItems, so
// a change to one has to keep the other in step.
class TDialogField_List : public TDialogField
{
  public:
    TDialogField_List(TForm_CustomDlg &dialog, const std::string &key, const std::string &caption,
                      std::vector<std::string> items, int index);
    void PushResult(lua_State *L) const override;
    void OpenEditor() override;
    QWidget *Editor() const override { return FButton; }
    int GetValue() const { return FSelectedIndex; }
    void SetValue(int index);

  private:
    framework::ui::TQvPanelButton *FButton;
    std::vector<std::string> FItems;
    int FSelectedIndex = 0;
};

// Items() hands out the field's own list by reference, so a caller that needs the choices after
// the dialog is gone has to copy them.
class TDialogField_Multisel : public TDialogField
{
  public:
    TDialogField_Multisel(TForm_CustomDlg &dialog, const std::string &key, const std::string &caption,
                          const std::string &buttonCaption, std::vector<framework::TMultiSelItem> items,
                          bool allowAllOff);
    void PushResult(lua_State *L) const override;
    void OpenEditor() override;
    QWidget *Editor() const override { return FButton; }
    const std::vector<framework::TMultiSelItem> &Items() const { return FItems; }

  private:
    framework::ui::TQvPanelButton *FButton;
    std::vector<framework::TMultiSelItem> FItems;
    bool FAllowAllOff;
};

// --- The dialog ---------------------------------------------------------------------------

class TForm_CustomDlg : public framework::ui::OwnedDialog, public framework::ui::IPopupEditHost
{
  public:
    explicit TForm_CustomDlg(TForm_App &owner);
    ~TForm_CustomDlg() override;

    void AddNumField(const std::string &key, const std::string &caption, const std::string &suffix,
                     double minValue, double maxValue, double iniValue, int precision);
    void AddTextField(const std::string &key, const std::string &caption, const std::string &iniText,
                      int maxLength);
    void AddCheckBox(const std::string &key, const std::string &caption, bool iniValue);
    void AddList(const std::string &key, const std::string &caption, std::vector<std::string> items,
                 int iniIndex);
    void AddMultiSel(const std::string &key, const std::string &labelCaption,
                     const std::string &buttonCaption, std::vector<framework::TMultiSelItem> items,
                     bool allowEmpty);

    // DialogShown, the modal run, ClosePopup and DialogClosed.
    int ShowModal();

    // Locked and busy are separate states: TForm_App hands its panel lock down with SetLocked, and
    // reads Busy to keep itself disabled while this dialog is busy.
    bool Locked() const { return FLocked; }
    void SetLocked(bool locked);
    bool Busy() const { return FBusy; }
    void SetBusy(bool busy);
    // Cancels the pop-ups open over the dialog (only while busy).
    void ClosePopup();
    // Brings the dialog, and while busy its newest pop-up, to the front.
    void RestoreActive();

    // The pop-up host interface works on the same FBusy as Busy, and its setter goes through
    // SetBusy, so both views of the state agree.
    bool PopupBusy() const override { return FBusy; }
    void SetPopupBusy(bool busy) override { SetBusy(busy); }

    // The vector may move its storage when a field is added, but the fields stay where they are
    // because it holds pointers. A TDialogField pointer thus survives later additions; an iterator
    // may not.
    const std::vector<std::unique_ptr<TDialogField>> &Fields() const { return FFields; }
    TDialogField *Field(int index) const;
    QWidget *PaneClient() const { return FPaneClient; }
    QWidget *PaneCtrl() const { return FPaneCtrl; }
    QWidget *PlaceHolder() const { return FPlaceHolder; }
    framework::ui::TQvPanelButton *CmdOK() const { return FCmdOK; }
    framework::ui::TQvPanelButton *CmdCancel() const { return FCmdCancel; }
    TForm_App &Window() const { return FWindow; }
    bool Destroying() const { return FDestroying; }
    // Removed while shown: freed once ShowModal has returned.
    bool RemoveWhenClosed() const { return FRemoveWhenClosed; }
    // One way: it can set the flag but not clear it. TForm_App::RemoveDialog sets it for a visible
    // dialog, because deleting the dialog there would pull it away under its own modal run.
    void SetRemoveWhenClosed() { FRemoveWhenClosed = true; }

  private:
    // Takes ownership: the unique_ptr is moved in, so a caller that needs the field afterwards has
    // to take its raw pointer first.
    void AddField(std::unique_ptr<TDialogField> field);
    void UpdateEnabled();
    // Qt calls this for objects the filter was installed on; returning true stops the event, false
    // lets it go on to watched.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Stays valid because the window deletes its remaining dialogs in its own destructor, before
    // its members go.
    TForm_App &FWindow;
    QWidget *FPaneClient;
    QWidget *FPaneCtrl;
    framework::ui::TQvPanelButton *FCmdOK;
    framework::ui::TQvPanelButton *FCmdCancel;
    QWidget *FPlaceHolder;
    bool FLocked = false;
    bool FBusy = false;
    bool FDestroying = false;
    bool FRemoveWhenClosed = false;
    // Members are destroyed before base classes, so the fields are freed ahead of the widgets that
    // the base class deletes as children.
    std::vector<std::unique_ptr<TDialogField>> FFields;
};

} // namespace corbane
