#include "ui/ModifierDialogs.h"

#include "framework/ParamKinds.h"
#include "ui/ModifierFrames.h"

namespace ethernet
{

TForm_StreamModifierMac::TForm_StreamModifierMac(QWidget *owner, framework::TForm_App *main_form)
    : framework::TForm_DialogBase(owner), FMainForm(main_form)
{
}
TForm_StreamModifierMac::~TForm_StreamModifierMac() = default;
void TForm_StreamModifierMac::SetField(int mod_no, const std::string &header_name)
{
    (void)mod_no;
    (void)header_name;
}
void TForm_StreamModifierMac::SetData(const TMacSetting &data)
{
    FData = data;
}
void TForm_StreamModifierMac::GetData(TMacSetting &data)
{
    data = FData;
}
void TForm_StreamModifierMac::GrpMacChange() {}

TForm_StreamModifierCustom::TForm_StreamModifierCustom(QWidget *owner, framework::TForm_App *main_form)
    : framework::TForm_DialogBase(owner), FMainForm(main_form)
{
}
TForm_StreamModifierCustom::~TForm_StreamModifierCustom() = default;
void TForm_StreamModifierCustom::SetField(int old_number, const std::string &field_id, TFrameData *frame_data)
{
    FOldNum = old_number - 2;
    FFieldID = field_id;
    FFrameData = frame_data;
}
void TForm_StreamModifierCustom::SetData(int mod_no, const TFieldModifier &data)
{
    (void)mod_no;
    (void)data;
}
int TForm_StreamModifierCustom::ShowModal()
{
    return 0;
}
bool TForm_StreamModifierCustom::StoreValues()
{
    return true;
}
void TForm_StreamModifierCustom::TypeChanged() {}

} // namespace ethernet
