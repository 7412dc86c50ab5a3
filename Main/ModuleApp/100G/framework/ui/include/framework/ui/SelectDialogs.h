// The small pickers the setting dialogs open as pop-ups: a file of one
// folder (SelectFile), an integer value by named buttons
// (TForm_ValueSelect), several toggles at once (SelectMultiple) and one line
// of text (InputText).
//
// The opening routines run the pop-up protocol of their owner
// (ui::BeginPopupEdit / EndPopupEdit): while the owner is busy with another
// pop-up, nothing is shown and the routine reports "not chosen" (an empty
// path, false). TForm_ValueSelect, a setting dialog itself, does the same in
// ShowModal when its owner is a setting dialog.
#pragma once

#include "framework/ParamKinds.h"
#include "framework/ui/DlgScrollBase.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

namespace framework
{

namespace ui
{

class TQvPanelButton;

// A modal dialog of the plug-in's own that is no setting dialog. It has an
// owner but no Qt parent, so that the owner, disabled while the dialog runs,
// leaves it usable; ShowModal centres it on the owner's window and gives
// kModalOk or kModalCancel (Esc and the window's close button cancel).
class OwnedDialog : public QDialog
{
  public:
    explicit OwnedDialog(QWidget *owner);

    QWidget *Owner() const { return FOwner.data(); }
    int ShowModal();

    void accept() override;
    void reject() override;

  protected:
    // The client size of a dialog border: fixed.
    void SetClientSize(int width, int height);

  private:
    QPointer<QWidget> FOwner;
};

} // namespace ui

// --- File of one folder ------------------------------------------------------------------

// "Open": the plain files of one folder whose extension is one of a list.
class TForm_FileSel : public ui::OwnedDialog
{
  public:
    explicit TForm_FileSel(QWidget *owner);

    // Lists the plain files (no folders) of folder whose extension, with
    // its dot, equals one of extensions without regard to case ("*.STR"
    // matches ".str"). The names are sorted without regard to case (ties in
    // byte order): the file system here returns them in no useful order.
    void ListupFiles(const std::string &folder, const std::vector<std::string> &extensions);
    // The listed folder with a trailing separator ("\" added unless it ends
    // with one).
    const std::string &Directory() const { return FDirectory; }
    // Directory() + the selected name; empty when nothing is selected.
    std::string SelectedPath() const;

    QListWidget *LstFiles() const { return FLstFiles; }
    ui::TQvPanelButton *CmdOK() const { return FCmdOK; }
    ui::TQvPanelButton *CmdCancel() const { return FCmdCancel; }

  private:
    void UpdateOK();

    std::string FDirectory;
    // The listed names as the file system gave them (the list shows them
    // decoded).
    std::vector<std::string> FNames;
    QListWidget *FLstFiles = nullptr;
    ui::TQvPanelButton *FCmdOK = nullptr;
    ui::TQvPanelButton *FCmdCancel = nullptr;
};

// The chosen file's full path, empty when none was chosen (Cancel, an
// empty folder, or an owner busy with another pop-up).
std::string SelectFile(QWidget *owner, const std::string &caption, const std::string &folder,
                       const std::vector<std::string> &extensions);

// --- Integer value by named buttons ------------------------------------------------------

// Two columns of value buttons, each with its name beside it, under a value
// line (the value and its name); a click on the value opens the cursor
// keypad for a free value in MinValue..MaxValue.
class TForm_ValueSelect : public TForm_ScrollBase
{
  public:
    explicit TForm_ValueSelect(QWidget *owner);

    // The title of the edited item (the keypad's title).
    std::string ItemName;
    // The chosen value.
    std::int64_t Value = 0;
    // The range of a free value.
    std::int64_t MinValue = 0;
    std::int64_t MaxValue = 0;
    TIntParamFormat ValueFormat = fpDecimal;
    // Digits of the display form.
    int ValueDigits = 0;
    // Shown for a value that has no name.
    std::string DefaultText;
    // A value button closes the dialog with OK.
    bool SingleClick = true;
    // When set, the value line's name of every value (instead of its
    // button's name or DefaultText).
    std::function<std::string(std::int64_t)> ValueText;

    // Adds a value button; a value is added once (false for a second time).
    bool AddValue(std::int64_t val, const std::string &name);
    int ShowModal() override;

    // The value line: the value's display form, its name or DefaultText.
    void UpdateValueLine();
    // The free value through the cursor keypad; the value line follows.
    void EditValueClick();

    QWidget *PaneValue() const { return FPaneValue; }
    QLabel *LblValueUnit() const { return FLblValueUnit; }
    QLineEdit *EditValue() const { return FEditValue; }
    QLabel *TxtMnemonic() const { return FTxtMnemonic; }
    QWidget *Placeholder() const { return FPlaceholder; }
    // The value buttons and their name labels, in the order added.
    const std::vector<ui::TQvPanelButton *> &ValueButtons() const { return FButtons; }
    const std::vector<QLabel *> &ValueLabels() const { return FLabels; }

  private:
    class EditFilter;
    void ValueClick(std::int64_t val);
    void FitInner();
    std::string DisplayValue(std::int64_t val) const;

    std::map<std::int64_t, std::string> FValues;
    QWidget *FPaneValue = nullptr;
    QLabel *FLblValueUnit = nullptr;
    QLineEdit *FEditValue = nullptr;
    QLabel *FTxtMnemonic = nullptr;
    QWidget *FPlaceholder = nullptr;
    std::vector<ui::TQvPanelButton *> FButtons;
    std::vector<QLabel *> FLabels;
    EditFilter *FEditFilter = nullptr;
};

// --- Several toggles ---------------------------------------------------------------------

// One toggle of SelectMultiple: its caption and whether it is on.
struct TMultiSelItem {
    std::string Text;
    bool Checked = false;
};

class TForm_MultiSel : public ui::OwnedDialog
{
  public:
    explicit TForm_MultiSel(QWidget *owner);

    int ButtonsPerRow() const { return FButtonsPerRow; }
    void SetButtonsPerRow(int count) { FButtonsPerRow = count; }
    bool AllowAllOff() const { return FAllowAllOff; }
    void SetAllowAllOff(bool allow) { FAllowAllOff = allow; }

    // A toggle showing caption literally ("&" is no accelerator here).
    void AddItem(const std::string &caption, bool checked);
    // Places the toggles, ButtonsPerRow a row, and the groups around them,
    // then runs the dialog.
    int ShowModal();
    // The layout ShowModal shows.
    void Arrange();
    // OK is enabled while a toggle is on, or always with AllowAllOff.
    void UpdateOK();
    // "All On" / "All Off".
    void SetAll(bool checked);

    const std::vector<ui::TQvPanelButton *> &Buttons() const { return FButtons; }
    int ButtonWidth() const { return FButtonWidth; }
    int ButtonHeight() const { return FButtonHeight; }
    QWidget *GrpButtons() const { return FGrpButtons; }
    QWidget *GrpTotal() const { return FGrpTotal; }
    QWidget *GrpControl() const { return FGrpControl; }
    ui::TQvPanelButton *CmdAllOn() const { return FCmdAllOn; }
    ui::TQvPanelButton *CmdAllOff() const { return FCmdAllOff; }
    ui::TQvPanelButton *CmdOK() const { return FCmdOK; }
    ui::TQvPanelButton *CmdCancel() const { return FCmdCancel; }

  private:
    std::vector<ui::TQvPanelButton *> FButtons;
    int FButtonsPerRow = 4;
    bool FAllowAllOff = true;
    int FButtonWidth = 0;
    int FButtonHeight = 0;
    QWidget *FGrpButtons = nullptr;
    QWidget *FPlaceholder = nullptr;
    QWidget *FGrpTotal = nullptr;
    QWidget *FGrpControl = nullptr;
    ui::TQvPanelButton *FCmdAllOn = nullptr;
    ui::TQvPanelButton *FCmdAllOff = nullptr;
    ui::TQvPanelButton *FCmdOK = nullptr;
    ui::TQvPanelButton *FCmdCancel = nullptr;
};

// True on OK, each item's Checked then holding its toggle's state; the list
// is left as it was otherwise. buttons_per_row above 0 replaces the 4 a row.
bool SelectMultiple(QWidget *owner, const std::string &caption, std::vector<TMultiSelItem> &list,
                    int buttons_per_row, bool allow_all_off);

// --- One line of text --------------------------------------------------------------------

// "Input Text": the line, "..." for the on-screen keyboard and, with a base
// folder, "Open Save Folder" to show that folder in the file explorer.
class TForm_InputBox : public ui::OwnedDialog
{
  public:
    explicit TForm_InputBox(QWidget *owner);

    std::string Text() const;
    void SetText(const std::string &text);
    // Characters of the line; 0 or less: no limit.
    int MaxLength() const;
    void SetMaxLength(int length);
    // The prompt above the line; empty (the default): no prompt, the line
    // at the top.
    std::string Title() const;
    void SetTitle(const std::string &prompt);
    const std::string &BaseDirectory() const { return FBaseDirectory; }
    // "Open Save Folder" is shown exactly when the folder is not empty.
    void SetBaseDirectory(const std::string &folder);

    // "...": the text through the on-screen keyboard, taken on its OK.
    void CmdEditClick();
    // "Open Save Folder": the base folder in the file explorer.
    void CmdOpenFolderClick();

    QWidget *PaneClient() const { return FPaneClient; }
    QWidget *PaneCtrl() const { return FPaneCtrl; }
    QLineEdit *EditInput() const { return FEditInput; }
    QLabel *LblPrompt() const { return FLblPrompt; }
    ui::TQvPanelButton *CmdEdit() const { return FCmdEdit; }
    ui::TQvPanelButton *CmdOpenFolder() const { return FCmdOpenFolder; }
    ui::TQvPanelButton *CmdOK() const { return FCmdOK; }
    ui::TQvPanelButton *CmdCancel() const { return FCmdCancel; }

  private:
    std::string FBaseDirectory;
    QWidget *FPaneClient = nullptr;
    QWidget *FPaneCtrl = nullptr;
    QLineEdit *FEditInput = nullptr;
    QLabel *FLblPrompt = nullptr;
    ui::TQvPanelButton *FCmdEdit = nullptr;
    ui::TQvPanelButton *FCmdOpenFolder = nullptr;
    ui::TQvPanelButton *FCmdOK = nullptr;
    ui::TQvPanelButton *FCmdCancel = nullptr;
};

// True on OK, with text updated; text is left as it was otherwise.
bool InputText(QWidget *owner, const std::string &caption, std::string &text, const std::string &base_folder,
               int max_length);

} // namespace framework
