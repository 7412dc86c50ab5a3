#include "ui/ProtocolDialogs.h"

#include "framework/FormApp.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <QLabel>
#include <QLineEdit>

namespace ethernet
{

TForm_ArpEnable::TForm_ArpEnable(framework::TForm_App &owner) : framework::TForm_DialogBase(owner)
{
    FormCreate();
}
TForm_ArpEnable::~TForm_ArpEnable() = default;
void TForm_ArpEnable::FormCreate() {}
void TForm_ArpEnable::InitControls() {}
bool TForm_ArpEnable::StoreValues()
{
    return true;
}
void TForm_ArpEnable::SetToggle(int, bool, TKind) {}
void TForm_ArpEnable::BtnToggleClick(int, TKind) {}
void TForm_ArpEnable::BtnAllClick(TKind, int) {}

TForm_GarpSetting::TForm_GarpSetting(framework::TForm_App &owner) : framework::TForm_DialogBase(owner) {}
TForm_GarpSetting::~TForm_GarpSetting() = default;
void TForm_GarpSetting::InitControls() {}
bool TForm_GarpSetting::StoreValues()
{
    return true;
}

TForm_PingSetting::TForm_PingSetting(framework::TForm_App &owner) : framework::TForm_DialogBase(owner)
{
    FormCreate();
}
TForm_PingSetting::~TForm_PingSetting() = default;
void TForm_PingSetting::FormCreate() {}
void TForm_PingSetting::InitControls() {}
bool TForm_PingSetting::StoreValues()
{
    return true;
}
void TForm_PingSetting::OnLinkChange(framework::ui::TParamLink &) {}
void TForm_PingSetting::UpdateIpMode() {}
void TForm_PingSetting::UpdateSizeLimits() {}
void TForm_PingSetting::UpdateSizeText() {}
void TForm_PingSetting::UpdateResolveMode() {}
void TForm_PingSetting::UpdateVlanStack() {}
void TForm_PingSetting::BtnCopyClick(int) {}
void TForm_PingSetting::BtnCopyVlanClick() {}

int ShowArpEnableDialog(framework::TForm_App &mainForm, TStreamData *streamData)
{
    TForm_ArpEnable dlg(mainForm);
    dlg.SetButtonID(kArpSettingGroup);
    dlg.SetCommControl(&mainForm.CommControl());
    dlg.SetStreamData(streamData);
    dlg.SetParameters(mainForm.Parameters());
    return mainForm.ShowModalDialog(dlg);
}

int ShowGarpSettingDialog(framework::TForm_App &mainForm)
{
    TForm_GarpSetting dlg(mainForm);
    dlg.SetButtonID(kArpSettingGroup);
    dlg.SetCommControl(&mainForm.CommControl());
    dlg.SetParameters(mainForm.Parameters());
    return mainForm.ShowModalDialog(dlg);
}

int ShowPingSettingDialog(framework::TForm_App &mainForm, TStreamData *streamData)
{
    TForm_PingSetting dlg(mainForm);
    dlg.SetButtonID(kPingSettingGroup);
    dlg.SetCommControl(&mainForm.CommControl());
    dlg.SetMainForm(&mainForm);
    dlg.SetStreamData(streamData);
    dlg.SetParameters(mainForm.Parameters());
    return mainForm.ShowModalDialog(dlg);
}

} // namespace ethernet
