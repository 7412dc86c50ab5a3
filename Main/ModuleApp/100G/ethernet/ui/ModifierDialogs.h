// The two dialogs that a field's modifier button opens from the stream entry
// editor: TForm_StreamModifierMac for the DA and SA address counters (numbers
// 0 and 1) and TForm_StreamModifierCustom for a custom modifier (numbers 2-4,
// or -1 for a field with none yet: the operator chooses a slot to add it to
// or replace).
#pragma once

#include "engine/FieldModifier.h"
#include "engine/FrameData.h"
#include "framework/ui/AppSettingDialog.h"

#include <array>
#include <memory>
#include <string>

class QLabel;

namespace framework
{
class TForm_App;
class TListParameter;
} // namespace framework

namespace ethernet
{

class TFrame_ModifierMac;
class TFrame_ModifierSetting;

class TForm_StreamModifierMac : public framework::TForm_DialogBase
{
  public:
    // owner: the window the dialog is a pop-up of (the stream setting
    // dialog); main_form: the channel window whose error box it uses.
    TForm_StreamModifierMac(QWidget *owner, framework::TForm_App *main_form);
    ~TForm_StreamModifierMac() override;

    // 0 "DA", 1 "SA"; other numbers change nothing.
    void SetField(int mod_no, const std::string &header_name);
    void SetData(const TMacSetting &data);
    void GetData(TMacSetting &data);

    QLabel *TxtModifierNo() const { return FTxtModifierNo; }
    QLabel *TxtFieldInfo() const { return FTxtFieldInfo; }
    TFrame_ModifierMac *GrpMac() const { return FGrpMac; }

  private:
    void GrpMacChange();

    TMacSetting FData;
    framework::TForm_App *FMainForm = nullptr;
    QLabel *FTxtModifierNo = nullptr;
    QLabel *FTxtFieldInfo = nullptr;
    TFrame_ModifierMac *FGrpMac = nullptr;
};

class TForm_StreamModifierCustom : public framework::TForm_DialogBase
{
  public:
    TForm_StreamModifierCustom(QWidget *owner, framework::TForm_App *main_form);
    ~TForm_StreamModifierCustom() override;

    // old_number: the modifier button's number (2-4 are slots 0-2; -1 for a
    // field without modifier).
    void SetField(int old_number, const std::string &field_id, TFrameData *frame_data);
    // Once for each of the three slots.
    void SetData(int mod_no, const TFieldModifier &data);
    // OK (1) or Cancel (0); a new modifier left "Off" closes as Cancel.
    int ShowModal() override;
    // The slot chosen (an existing modifier keeps its own).
    int GetNewNumber() const { return FNewNum; }
    void GetData(TFieldModifier &data) const { data = FModData; }

    framework::ui::TQvPanelButton *BtnModifierNo() const { return FBtnModifierNo; }
    QLabel *TxtModifierNo() const { return FTxtModifierNo; }
    QLabel *TxtFieldInfo() const { return FTxtFieldInfo; }
    framework::ui::TQvPanelButton *BtnType() const { return FBtnType; }
    TFrame_ModifierSetting *GrpModifierSetting() const { return FGrpModifierSetting; }
    // The "Modifier" list of a new modifier (null for an existing one).
    framework::TListParameter *ModifierParam() const { return FModifierParam.get(); }
    framework::TListParameter *TypeParam() const { return FTypeParam.get(); }

  protected:
    bool StoreValues() override;

  private:
    void TypeChanged();

    int FOldNum = -1;
    int FNewNum = -1;
    TFieldModifier FModData;
    std::string FFieldID;
    TFrameData *FFrameData = nullptr;
    std::array<std::string, kStreamModifierCount> FFieldIDs{};
    std::unique_ptr<framework::TListParameter> FModifierParam;
    std::unique_ptr<framework::TListParameter> FTypeParam;
    framework::TForm_App *FMainForm = nullptr;
    framework::ui::TQvPanelButton *FBtnModifierNo = nullptr;
    QLabel *FTxtModifierNo = nullptr;
    QLabel *FTxtFieldInfo = nullptr;
    framework::ui::TQvPanelButton *FBtnType = nullptr;
    TFrame_ModifierSetting *FGrpModifierSetting = nullptr;
};

} // namespace ethernet
