// The port dialog (button 5): loopback mode, Frame BERT, LFS reply, flow
// control and the Rx MPLS-TP control word (group 5). A Frame BERT change
// asks first and reinitialises the streams (groups 1 and 3 follow). The
// "VLAN" button, shown while Frame BERT is off, opens the VLAN receive
// filter dialog through a hook.
#pragma once

#include "framework/ui/AppSettingDialog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace framework
{
class TForm_App;
class TParamMgr;
} // namespace framework

namespace ethernet
{

class TForm_100GMain;

class TForm_PortSetting : public framework::TForm_DialogBase
{
  public:
    // Opens the VLAN receive filter dialog: owned by `dialog`, its main form
    // the channel window, over the dialog's parameter set, shown modally.
    using TVlanDialogHook = std::function<void(TForm_PortSetting &dialog)>;

    explicit TForm_PortSetting(TForm_100GMain &owner);
    ~TForm_PortSetting() override;

    // The Ethernet window that owns the dialog (the VLAN dialog's main form).
    TForm_100GMain &MainForm() const { return FMainForm; }

    // The hook BlnSettingClick calls (none: the button does nothing).
    static void SetVlanDialogHook(TVlanDialogHook hook);
    static const TVlanDialogHook &VlanDialogHook();

    bool ApplySettings() override;
    void BlnSettingClick();

    bool CurrentFrameBERT() const { return FCurrentFrameBERT; }

    framework::ui::TQvPanelButton *BtnMode() const { return FBtnMode; }
    framework::ui::TQvPanelButton *BtnBert() const { return FBtnBert; }
    framework::ui::TQvPanelButton *BtnLfsReply() const { return FBtnLfsReply; }
    framework::ui::TQvPanelButton *BtnFlowControl() const { return FBtnFlowControl; }
    framework::ui::TQvPanelButton *BtnMplstpCw() const { return FBtnMplstpCw; }
    framework::ui::TQvPanelButton *BlnSetting() const { return FBlnSetting; }
    QLabel *LblVLAN() const { return FLblVLAN; }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void UpdateVlanButton();
    // Sends the groups in order; false at the first the module refuses.
    static bool SendGroups(framework::TForm_App &owner, framework::TParamMgr &params,
                           const std::vector<std::uint16_t> &groups);

    TForm_100GMain &FMainForm;
    bool FCurrentFrameBERT = false;
    framework::ui::TQvPanelButton *FBtnMode = nullptr;
    framework::ui::TQvPanelButton *FBtnBert = nullptr;
    framework::ui::TQvPanelButton *FBtnLfsReply = nullptr;
    framework::ui::TQvPanelButton *FBtnFlowControl = nullptr;
    framework::ui::TQvPanelButton *FBtnMplstpCw = nullptr;
    framework::ui::TQvPanelButton *FBlnSetting = nullptr;
    QLabel *FLblVLAN = nullptr;
};

std::unique_ptr<framework::IFormDialog> PortSettingDialog(TForm_100GMain &owner);

} // namespace ethernet
