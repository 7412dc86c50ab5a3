// The "GFP-T" dialog of the GbE-over-GFP-T build: the payload type (PTI),
// the user payload identifier (UPI, picked in "UPI Select") and the CSF
// replacement (setting group 36).
#pragma once

#include "framework/ui/AppSettingDialog.h"

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;

namespace framework::ui
{
class TQvPanelButton;
} // namespace framework::ui

namespace otn
{

// A UPI as its eight binary digits in two groups of four ("0000 0110").
std::string UpiBinaryText(int upi);

class TForm_GfpTSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_GfpTSetting(framework::TForm_App &owner);

    int UpiValue() const { return FUpiValue; }
    void BtnUPIClick();

    framework::ui::TQvPanelButton *BtnPti() const { return FBtnPti; }
    framework::ui::TQvPanelButton *BtnUPI() const { return FBtnUPI; }
    framework::ui::TQvPanelButton *BtnCsfReplacement() const { return FBtnCsfReplacement; }
    QLabel *TxtUPI() const { return FTxtUPI; }
    QLabel *TxtPresync() const { return FTxtPresync; }
    QLabel *TxtCsfRecovery() const { return FTxtCsfRecovery; }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    // The UPI in binary and its name for the PTI being edited.
    void UpdateUpi();
    int EditedPti() const;

    int FUpiValue = 0;
    framework::ui::TQvPanelButton *FBtnPti = nullptr;
    framework::ui::TQvPanelButton *FBtnUPI = nullptr;
    framework::ui::TQvPanelButton *FBtnCsfReplacement = nullptr;
    QLabel *FTxtUPI = nullptr;
    QLabel *FTxtPresync = nullptr;
    QLabel *FTxtCsfRecovery = nullptr;
};

// The modal UPI picker: a button for each UPI the PTI names, two a row,
// and the hexadecimal keypad for any other value.
class TForm_UpiSelect : public framework::TForm_DialogBase
{
  public:
    explicit TForm_UpiSelect(QWidget *owner);

    int PtiValue = 0;
    int UpiValue = 0;

    int ShowModal() override;
    void EditHexClick();

    QLineEdit *EditHex() const { return FEditHex; }
    QLabel *TxtMnemonic() const { return FTxtMnemonic; }
    // The value buttons of the last ShowModal, in value order.
    const std::vector<framework::ui::TQvPanelButton *> &ValueButtons() const { return FValueButtons; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void FormCreate();
    void BuildValues();
    // The hexadecimal value and its binary form and name.
    void UpdateTopLine();

    QLineEdit *FEditHex = nullptr;
    QLabel *FTxtMnemonic = nullptr;
    framework::ui::TQvPanelButton *FBtnValue = nullptr;
    QLabel *FLblButtonValue = nullptr;
    QWidget *FPlaceholder = nullptr;
    std::vector<framework::ui::TQvPanelButton *> FValueButtons;
    std::vector<QLabel *> FValueLabels;
};

} // namespace otn
