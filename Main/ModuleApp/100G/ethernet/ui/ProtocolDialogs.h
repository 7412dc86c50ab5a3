// The setting dialogs of the protocol sheets: per-stream ARP/NDP reply, ping
// reply and GARP/NS sending (group 48), how GARP/NS frames are sent (group
// 48) and the ping test (group 53).
#pragma once

#include "engine/HeaderPattern.h"
#include "engine/StreamData.h"

#include "framework/ui/AppSettingDialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QWidget;

namespace framework
{
class TForm_App;
class TParamMgr;
class TBitParameter;
class TIntParameter;
class TListParameter;
class TStringParameter;
namespace ui
{
class TParamLink;
class TParamLink_Int;
} // namespace ui
} // namespace framework

namespace ethernet
{

class TForm_100GMain;
class TFrame_AdderssMac;
class TFrame_AddressIPv4;
class TFrame_AddressIPv6;

class TForm_ArpEnable : public framework::TForm_DialogBase
{
  public:
    static constexpr int kStreamCount = kStreamEntryCount;
    // The three kinds of toggles, in row order.
    enum TKind { kArpReply, kPingReply, kGarpSend, kKindCount };

    explicit TForm_ArpEnable(framework::TForm_App &owner);
    ~TForm_ArpEnable() override;

    TStreamData *StreamData() const { return FStreamData; }
    void SetStreamData(TStreamData *data) { FStreamData = data; }

    void SetToggle(int stream_no, bool state, TKind kind);
    // A toggle clicked: its caption follows its new state.
    void BtnToggleClick(int stream_no, TKind kind);
    // "All On" (tag 1) or "All Off" (tag 0) of a kind; disabled toggles too.
    void BtnAllClick(TKind kind, int tag);

    framework::ui::TQvPanelButton *Toggle(TKind kind, int stream_no) const
    {
        return FButtons.at(kind).at(static_cast<std::size_t>(stream_no));
    }
    framework::ui::TQvPanelButton *AllButton(TKind kind, bool on) const
    {
        return FAllButtons.at(kind).at(on);
    }
    QLabel *StreamLabel(int stream_no) const { return FStreamLabels.at(static_cast<std::size_t>(stream_no)); }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();

    TStreamData *FStreamData = nullptr;
    std::array<std::array<framework::ui::TQvPanelButton *, kStreamCount>, kKindCount> FButtons{};
    std::array<std::array<framework::ui::TQvPanelButton *, 2>, kKindCount> FAllButtons{};
    std::array<QLabel *, kStreamCount> FStreamLabels{};
    std::array<framework::TBitParameter *, kKindCount> FParams{};
};

class TForm_GarpSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_GarpSetting(framework::TForm_App &owner);
    ~TForm_GarpSetting() override;

    framework::ui::TQvPanelButton *BtnMode() const { return FBtnMode; }
    QLineEdit *EditInterval() const { return FEditInterval; }
    framework::ui::TQvPanelButton *BtnType() const { return FBtnType; }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    framework::ui::TQvPanelButton *FBtnMode = nullptr;
    QLineEdit *FEditInterval = nullptr;
    framework::ui::TQvPanelButton *FBtnType = nullptr;
};

class TForm_PingSetting : public framework::TForm_DialogBase
{
  public:
    // Rows of the VLAN edits.
    enum TVlanRow { kInner, kOuter };
    enum TVlanField { kTpid, kPcp, kVid };
    // Copy buttons' tags.
    enum TCopyTag { kCopySource = 0, kCopyTarget = 1, kCopyVlan = 2 };

    explicit TForm_PingSetting(framework::TForm_App &owner);
    ~TForm_PingSetting() override;

    framework::TForm_App *MainForm() const { return FMainForm; }
    void SetMainForm(framework::TForm_App *form) { FMainForm = form; }
    TStreamData *StreamData() const { return FStreamData; }
    void SetStreamData(TStreamData *data) { FStreamData = data; }

    void UpdateIpMode();
    void UpdateSizeLimits();
    void UpdateSizeText();
    void UpdateResolveMode();
    void UpdateVlanStack();
    // Source (tag 0) or target (tag 1) addresses from a chosen stream.
    void BtnCopyClick(int tag);
    void BtnCopyVlanClick();

    std::int64_t PacketSizeMax() const { return FPacketSizeMax; }
    int StackValue() const { return FStackValue; }
    // The working copies whose ranges the dialog narrows.
    framework::TIntParameter &SizeParam() const { return *FSizeParam; }
    framework::TIntParameter &SizeStepParam() const { return *FSizeStepParam; }
    framework::TIntParameter &CountParam() const { return *FCountParam; }

    framework::ui::TQvPanelButton *BtnMode() const { return FBtnMode; }
    framework::ui::TQvPanelButton *BtnInc() const { return FBtnInc; }
    QLineEdit *EditSize() const { return FEditSize; }
    QLabel *TxtSize() const { return FTxtSize; }
    QLineEdit *EditStep() const { return FEditStep; }
    QLineEdit *EditCount() const { return FEditCount; }
    TFrame_AdderssMac *GrpMacSa() const { return FGrpMacSa; }
    TFrame_AddressIPv4 *GrpIpSa() const { return FGrpIpSa; }
    TFrame_AddressIPv6 *GrpIPv6Sa() const { return FGrpIPv6Sa; }
    TFrame_AdderssMac *GrpMacDa() const { return FGrpMacDa; }
    TFrame_AddressIPv4 *GrpIpDa() const { return FGrpIpDa; }
    TFrame_AddressIPv6 *GrpIPv6Da() const { return FGrpIPv6Da; }
    framework::ui::TQvPanelButton *BtnResolve() const { return FBtnResolve; }
    framework::ui::TQvPanelButton *BtnStack() const { return FBtnStack; }
    QLineEdit *VlanEdit(TVlanRow row, TVlanField field) const { return FVlanEdits.at(row).at(field); }
    QLineEdit *VlanPlaceholder(TVlanRow row, TVlanField field) const
    {
        return FVlanPlaceholders.at(row).at(field);
    }
    framework::ui::TQvPanelButton *BtnCopySA() const { return FBtnCopySA; }
    framework::ui::TQvPanelButton *BtnCopyDA() const { return FBtnCopyDA; }
    framework::ui::TQvPanelButton *BtnCopyVlan() const { return FBtnCopyVlan; }
    QLineEdit *EditTimeout() const { return FEditTimeout; }
    framework::ui::TQvPanelButton *BtnPayload() const { return FBtnPayload; }

  protected:
    void InitControls() override;
    bool StoreValues() override;

  private:
    void FormCreate();
    void OnLinkChange(framework::ui::TParamLink &link);
    // The value a link holds now (0 without the link).
    std::int64_t LinkValue(std::uint16_t id) const;
    framework::ui::TParamLink_Int *IntLink(std::uint16_t id) const;
    // The chosen stream of the "Paste from" list; false when cancelled or
    // without streams. `valid(n)` enables stream n.
    bool ChooseStream(const std::function<bool(int)> &valid, int &stream_no);
    void ShowVlanRows();

    framework::TForm_App *FMainForm = nullptr;
    TStreamData *FStreamData = nullptr;
    std::int64_t FPacketSizeMax = 0;
    int FStackValue = 0;
    std::unique_ptr<framework::TIntParameter> FSizeParam;
    std::unique_ptr<framework::TIntParameter> FSizeStepParam;
    std::unique_ptr<framework::TIntParameter> FCountParam;
    std::unique_ptr<framework::TListParameter> FResolveParam;
    std::unique_ptr<framework::TStringParameter> FSAIPv6temp;
    std::unique_ptr<framework::TStringParameter> FDAIPv6temp;
    // [tag][field]: tag 0 inner, 1 outer.
    std::array<std::array<std::unique_ptr<framework::TIntParameter>, 3>, 2> FVlanParam;

    framework::ui::TQvPanelButton *FBtnMode = nullptr;
    framework::ui::TQvPanelButton *FBtnInc = nullptr;
    QLineEdit *FEditSize = nullptr;
    QLabel *FTxtSize = nullptr;
    QLineEdit *FEditStep = nullptr;
    QLineEdit *FEditCount = nullptr;
    TFrame_AdderssMac *FGrpMacSa = nullptr;
    TFrame_AddressIPv4 *FGrpIpSa = nullptr;
    TFrame_AddressIPv6 *FGrpIPv6Sa = nullptr;
    TFrame_AdderssMac *FGrpMacDa = nullptr;
    TFrame_AddressIPv4 *FGrpIpDa = nullptr;
    TFrame_AddressIPv6 *FGrpIPv6Da = nullptr;
    framework::ui::TQvPanelButton *FBtnResolve = nullptr;
    framework::ui::TQvPanelButton *FBtnStack = nullptr;
    std::array<std::array<QLineEdit *, 3>, 2> FVlanEdits{};
    std::array<std::array<QLineEdit *, 3>, 2> FVlanPlaceholders{};
    framework::ui::TQvPanelButton *FBtnCopySA = nullptr;
    framework::ui::TQvPanelButton *FBtnCopyDA = nullptr;
    framework::ui::TQvPanelButton *FBtnCopyVlan = nullptr;
    QLineEdit *FEditTimeout = nullptr;
    framework::ui::TQvPanelButton *FBtnPayload = nullptr;
};

// How the protocol sheets open the dialogs: owned by the Ethernet window,
// with its module link and parameters, shown by the window's modal run and
// freed; the modal result. The ARP/ICMP sheet passes its stream set (which
// it builds on demand, so it is never null there), the ping sheet its own;
// for a null set one is built over the channel's frame definition.
int ShowArpEnableDialog(TForm_100GMain &mainForm, TStreamData *streamData);
int ShowGarpSettingDialog(TForm_100GMain &mainForm);
int ShowPingSettingDialog(TForm_100GMain &mainForm, TStreamData *streamData);

} // namespace ethernet
