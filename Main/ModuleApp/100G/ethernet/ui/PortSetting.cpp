/*
 * Builds the port dialog, links its buttons to parameters and sends the result to the module. The
 * constructor only creates the widgets; InitControls then links them, shows the values and records
 * the Frame BERT state that ApplySettings compares with later. Without a Frame BERT change
 * ApplySettings leaves the work to the base class; with one it asks the user, stores the values,
 * sends the changed groups and then the groups that follow from the new mode. The VLAN hook is one
 * static object shared by all instances of the dialog.
 */
#include "ui/PortSetting.h"

#include "app/EthernetParams.h"
#include "app/RemotePort.h"
#include "ui/DialogControls.h"
#include "ui/FrmMain.h"

#include "framework/AppBase.h"
#include "framework/ParamErrors.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ParamLink.h"

#include <QApplication>
#include <QLabel>

#include <string>
#include <vector>

namespace ethernet
{

using framework::ui::TQvPanelButton;

namespace
{

// Parameters whose groups follow a Frame BERT change: the streams and the
// error/alarm settings.
constexpr std::uint16_t kFollowingParams[] = {ID_TRANSMISSION_TYPE, ID_ERROR_ALARM_TYPE,
                                              ID_ETHERNET_ERROR_TYPE};

const char *const kFrameBertQuestion = "The stream setting will be initialized.";
const char *const kSettingError = "Error on setting data";

// A function-local static is constructed on first use, so the hook can be set from another static
// initialiser without depending on the order in which they run.
TForm_PortSetting::TVlanDialogHook &VlanHook()
{
    static TForm_PortSetting::TVlanDialogHook hook;
    return hook;
}

} // namespace

std::unique_ptr<framework::IFormDialog> PortSettingDialog(TForm_100GMain &owner)
{
    return dialog::OpenSettingDialog<TForm_PortSetting>(owner);
}

TForm_PortSetting::TForm_PortSetting(TForm_100GMain &owner) : TForm_DialogBase(owner), FMainForm(owner)
{
    FormCreate();
}

TForm_PortSetting::~TForm_PortSetting() = default;

void TForm_PortSetting::SetVlanDialogHook(TVlanDialogHook hook)
{
    VlanHook() = std::move(hook);
}

const TForm_PortSetting::TVlanDialogHook &TForm_PortSetting::VlanDialogHook()
{
    return VlanHook();
}

void TForm_PortSetting::FormCreate()
{
    using dialog::NewLabel;
    using dialog::NewStyledButton;
    setObjectName(QStringLiteral("Form_PortSetting"));
    setWindowTitle(QStringLiteral("Port"));
    NewLabel(this, "LblMode", QStringLiteral("Mode"), {16, 16, 220, 35});
    FBtnMode = NewStyledButton(this, "BtnMode", QString(), {240, 16, 150, 35}, framework::ui::btSelect);
    NewLabel(this, "LblBert", QStringLiteral("Frame BERT"), {16, 64, 220, 35});
    FBtnBert = NewStyledButton(this, "BtnBert", QString(), {240, 64, 150, 35}, framework::ui::btToggle);
    NewLabel(this, "LblLfsReply", QStringLiteral("LFS Reply"), {16, 112, 220, 35});
    FBtnLfsReply =
        NewStyledButton(this, "BtnLfsReply", QString(), {240, 112, 150, 35}, framework::ui::btToggle);
    NewLabel(this, "LblFlowControl", QStringLiteral("Flow Control"), {16, 160, 220, 35});
    FBtnFlowControl =
        NewStyledButton(this, "BtnFlowControl", QString(), {240, 160, 150, 35}, framework::ui::btToggle);
    NewLabel(this, "LblMplstpCw", QStringLiteral("Rx MPLS-TP Control Word"), {16, 208, 220, 35});
    FBtnMplstpCw =
        NewStyledButton(this, "BtnMplstpCw", QString(), {240, 208, 150, 35}, framework::ui::btToggle);
    FLblVLAN = NewLabel(this, "LblVLAN", QStringLiteral("Filter Setting (VLAN)"), {410, 16, 180, 35});
    FBlnSetting = dialog::NewButton(this, "BlnSetting", QStringLiteral("VLAN"), {410, 64, 150, 35});
    QObject::connect(FBlnSetting, &TQvPanelButton::OnClick, this, [this] { BlnSettingClick(); });
    setFixedSize(712, 260);
}

void TForm_PortSetting::InitControls()
{
    framework::ui::TParamLinkMgr &links = ParamLinks();
    links.Clear();
    framework::TParamMgr &params = *Parameters();
    links.AddLink(dialog::RequireParam(params, ID_LOOPBACK_MODE), *FBtnMode);
    links.AddLink(dialog::RequireParam(params, ID_FRAME_BERT), *FBtnBert);
    links.AddLink(dialog::RequireParam(params, ID_LFS_REPLY), *FBtnLfsReply);
    links.AddLink(dialog::RequireParam(params, ID_FLOW_CONTROL), *FBtnFlowControl);
    links.AddLink(dialog::RequireParam(params, ID_MPLSTP_CW), *FBtnMplstpCw);
    links.ShowValues();
    // The baseline for ApplySettings. It is read after ShowValues, when the links hold the
    // parameter values and no edit by the user.
    FCurrentFrameBERT = links.GetIntValue(ID_FRAME_BERT) != 0;
    // Installed only after ShowValues, so loading the dialog does not count as a change; the
    // explicit call below gives the button its first state.
    links.SetOnChange([this](framework::ui::TParamLink &link) {
        if (link.ID() == ID_FRAME_BERT)
            UpdateVlanButton();
    });
    UpdateVlanButton();
}

// Reads the value held by the link, not the stored parameter, so the VLAN button and its label
// follow the toggle before anything is applied.
void TForm_PortSetting::UpdateVlanButton()
{
    const bool off = ParamLinks().GetIntValue(ID_FRAME_BERT) == 0;
    FBlnSetting->setVisible(off);
    FLblVLAN->setVisible(off);
}

bool TForm_PortSetting::StoreValues()
{
    ParamLinks().SaveValues();
    return true;
}

bool TForm_PortSetting::ApplySettings()
{
    const bool frameBert = ParamLinks().GetIntValue(ID_FRAME_BERT) != 0;
    framework::TForm_App *owner = OwnerForm();
    framework::TParamMgr *params = Parameters();
    if (frameBert == FCurrentFrameBERT || owner == nullptr || params == nullptr)
        return TForm_DialogBase::ApplySettings();
    // Nothing has been stored or sent at this point, so declining the question leaves the
    // parameters and the edits as they are.
    if (framework::AppInstance == nullptr ||
        !framework::AppInstance->ShowQuestion(framework::ChannelOf(owner), kFrameBertQuestion))
        return false;

    // The module takes the port group first; the streams are initialised
    // for the new mode only once it has accepted Frame BERT, so a refusal
    // leaves the streams (and 98) as the module has them.
    const std::vector<std::uint16_t> groups = ChangedGroups();
    // The group list above is a copy taken before the follow-up parameters are marked; the second
    // pass needs it to tell which groups have already gone out.
    bool result = false;
    try {
        if (!StoreValues()) {
            ResetChangedGroups();
            return false;
        }
        owner->SettingChange(*this, false);
        result = SendGroups(*owner, *params, groups);
        if (!result) {
            // StoreValues has already written the new mode, so the old one is put back to match
            // what the module still uses.
            params->SetIntValue(ID_FRAME_BERT, FCurrentFrameBERT ? 1 : 0);
        } else {
            // The new mode is now in force, so it becomes the baseline even if one of the
            // following groups is refused afterwards.
            FCurrentFrameBERT = frameBert;
            FrameBertChanged(framework::ChannelOf(owner), *params);
            std::vector<std::uint16_t> following;
            for (const std::uint16_t paramId : kFollowingParams) {
                AddChangedParameter(paramId, false);
            }
            // The list now holds the first groups as well as the newly marked ones. If group 5
            // went out first and the list is 5, 1 and 3, only 1 and 3 are sent here.
            for (const std::uint16_t group : ChangedGroups()) {
                bool listed = false;
                for (const std::uint16_t sent : groups)
                    listed = listed || sent == group;
                if (!listed)
                    following.push_back(group);
            }
            result = SendGroups(*owner, *params, following);
        }
        if (!result)
            framework::AppInstance->ShowErrorMessage(framework::ChannelOf(owner), kSettingError);
        else
            owner->SettingChange(*this, true);
    } catch (const framework::EParameterError &e) {
        framework::AppInstance->ShowErrorMessage(framework::ChannelOf(owner), e.Message());
        result = false;
    }
    // Reached after success, refusal and exception alike, so the next apply does not start with
    // groups left over from this one.
    ResetChangedGroups();
    return result;
}

bool TForm_PortSetting::SendGroups(framework::TForm_App &owner, framework::TParamMgr &params,
                                   const std::vector<std::uint16_t> &groups)
{
    for (const std::uint16_t group : groups) {
        bool sent = false;
        try {
            sent = owner.Channel().SendParameters(group, params, true);
        } catch (const framework::EParameterError &) {
            // A parameter error counts as a refusal, which keeps the caller to one failure path
            // that restores Frame BERT. Groups sent before the failing one are not taken back, and
            // an empty list succeeds.
            sent = false;
        }
        if (!sent)
            return false;
    }
    return true;
}

void TForm_PortSetting::BlnSettingClick()
{
    if (const TVlanDialogHook &hook = VlanHook())
        hook(*this);
}

} // namespace ethernet
