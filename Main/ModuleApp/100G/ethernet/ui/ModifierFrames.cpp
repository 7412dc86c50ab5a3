#include "ui/ModifierFrames.h"

namespace ethernet
{

const std::array<const char *, 4> kModifierTypeNames{"Off", "Increment", "Random", "Decrement"};
const std::array<const char *, 3> kValueFormatNames{"dec", "hex", "bin"};

TFrame_ModifierMac::TFrame_ModifierMac(QWidget *parent) : QFrame(parent) {}
TFrame_ModifierMac::~TFrame_ModifierMac() = default;
void TFrame_ModifierMac::SetPartName(const std::string &name)
{
    FPartName = name;
}
void TFrame_ModifierMac::SetHeaderName(const std::string &name)
{
    FHeaderName = name;
}
void TFrame_ModifierMac::ShowSettings(const TMacSetting &mac)
{
    FShown = mac;
}
void TFrame_ModifierMac::SaveSettings(TMacSetting &mac) const
{
    mac = FShown;
}
void TFrame_ModifierMac::SetRangeVisible(bool visible)
{
    (void)visible;
}
void TFrame_ModifierMac::BtnTypeClick() {}
void TFrame_ModifierMac::EditClick(int which)
{
    (void)which;
}
bool TFrame_ModifierMac::eventFilter(QObject *watched, QEvent *event)
{
    return QFrame::eventFilter(watched, event);
}
void TFrame_ModifierMac::UpdateFieldText() {}
void TFrame_ModifierMac::DoChange() {}

TModifierBitFigure::TModifierBitFigure(QWidget *parent) : QWidget(parent) {}
void TModifierBitFigure::SetRange(int field_size, int offset, int length)
{
    FFieldSize = field_size;
    FOffset = offset;
    FLength = length;
}
void TModifierBitFigure::paintEvent(QPaintEvent *event)
{
    (void)event;
}

TFrame_ModifierSetting::TFrame_ModifierSetting(QWidget *parent, bool show_figure)
    : QFrame(parent), FShowFigure(show_figure)
{
}
TFrame_ModifierSetting::~TFrame_ModifierSetting() = default;
void TFrame_ModifierSetting::SetField(TFrameData *frame_data, const std::string &field_id, int header_size,
                                      bool fix_values)
{
    (void)frame_data;
    (void)field_id;
    (void)header_size;
    (void)fix_values;
}
void TFrame_ModifierSetting::SetModifierInfo(const TFieldModifier &src)
{
    FInfo = src;
}
void TFrame_ModifierSetting::GetModifierInfo(TFieldModifier &dest) const
{
    (void)dest;
}
void TFrame_ModifierSetting::EditClick(int which)
{
    (void)which;
}
bool TFrame_ModifierSetting::eventFilter(QObject *watched, QEvent *event)
{
    return QFrame::eventFilter(watched, event);
}
void TFrame_ModifierSetting::DisplayValues() {}
void TFrame_ModifierSetting::DoChange() {}

TFrame_ModifierCustom::TFrame_ModifierCustom(QWidget *parent) : QFrame(parent) {}
TFrame_ModifierCustom::~TFrame_ModifierCustom() = default;
void TFrame_ModifierCustom::SetPartNo(int part_no)
{
    FPartNo = part_no;
}
void TFrame_ModifierCustom::SetMainForm(framework::TForm_App *main_form)
{
    FMainForm = main_form;
}
void TFrame_ModifierCustom::ShowSettings(const TFieldModifier &info, TFrameData *frame_data, int header_size)
{
    (void)info;
    FFrameData = frame_data;
    FHeaderSize = header_size;
}
void TFrame_ModifierCustom::SaveSettings(TFieldModifier &info)
{
    (void)info;
}
void TFrame_ModifierCustom::BtnTypeClick() {}
void TFrame_ModifierCustom::BtnFieldClick() {}
void TFrame_ModifierCustom::DoChange() {}

} // namespace ethernet
