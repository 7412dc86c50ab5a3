#include "ui/ArpResolve.h"

#include "framework/FormApp.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <QLineEdit>
#include <QTimer>

namespace ethernet
{

TForm_ArpResolve::TForm_ArpResolve(QWidget *owner) : framework::TForm_ResultPopup(owner)
{
    Build();
}

TForm_ArpResolve::~TForm_ArpResolve() = default;

void TForm_ArpResolve::Build() {}
void TForm_ArpResolve::InitControls() {}
bool TForm_ArpResolve::StoreValues()
{
    return true;
}
void TForm_ArpResolve::done(int result)
{
    framework::TForm_ResultPopup::done(result);
}
void TForm_ArpResolve::UpdateData() {}
void TForm_ArpResolve::UpdateButtons() {}
void TForm_ArpResolve::EnableStreamItems() {}
void TForm_ArpResolve::SetExecuteBits(framework::TBitParameter &, bool) {}
void TForm_ArpResolve::BtnExcuteClick() {}
void TForm_ArpResolve::BtnAbortClick() {}
void TForm_ArpResolve::BtnCloseClick() {}
void TForm_ArpResolve::BlnSetupClick() {}
void TForm_ArpResolve::Timer1Timer() {}
void TForm_ArpResolve::Timer2Timer() {}
void TForm_ArpResolve::OnLinkChange(framework::ui::TParamLink &) {}
void TForm_ArpResolve::UpdateTarget() {}
void TForm_ArpResolve::EnableGateway(bool) {}
void TForm_ArpResolve::FormClose() {}

TForm_ArpResolveSetting::TForm_ArpResolveSetting(QWidget *owner) : framework::TForm_DialogBase(owner)
{
    Build();
}

TForm_ArpResolveSetting::~TForm_ArpResolveSetting() = default;

void TForm_ArpResolveSetting::Build() {}
int TForm_ArpResolveSetting::ShowModal()
{
    return framework::TForm_DialogBase::ShowModal();
}
void TForm_ArpResolveSetting::CmdOKClick() {}
bool TForm_ArpResolveSetting::StoreValues()
{
    return true;
}

int ShowArpResolve(QWidget *owner, framework::TForm_App &mainForm, TArpData &data,
                   framework::TParamMgr &params, bool isAllStream, TStreamNo streamNo)
{
    TForm_ArpResolve dlg(owner);
    dlg.SetArpResolveData(&data);
    dlg.SetMainForm(&mainForm);
    dlg.SetIsAllStream(isAllStream);
    dlg.SetStreamNo(streamNo);
    dlg.SetParameters(params);
    return dlg.ShowModal();
}

} // namespace ethernet
