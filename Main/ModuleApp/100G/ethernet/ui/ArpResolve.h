// The MAC resolve window: runs the module's resolve function for all streams
// or one stream (ARP for IPv4, neighbour solicitation for IPv6, optionally
// followed by a ping) and shows the per-stream results; and its setup dialog
// with the counts and timeouts the module resolves with.
#pragma once

#include "engine/ArpData.h"
#include "engine/StreamData.h"

#include "framework/ui/AppSettingDialog.h"
#include "framework/ui/ResultPopup.h"

#include <QColor>

#include <memory>

class QLabel;
class QLineEdit;
class QTimer;
class QWidget;

namespace framework
{
class TForm_App;
class TParamMgr;
class TBitParameter;
class TStringParameter;
namespace ui
{
class TParamLink;
}
} // namespace framework

namespace ethernet
{

class TForm_ArpResolve : public framework::TForm_ResultPopup
{
  public:
    static constexpr int kStreamCount = kArpStreamCount;
    // The grid's columns.
    enum TColumn { colNo, colName, colIp, colMac, colPing, colStatus, colCount };
    // Text colours of the grid.
    static constexpr QRgb kDisabledColor = 0x808080; // grey
    static constexpr QRgb kNewMacColor = 0x0000FF;   // blue (as RGB)

    // Opened from a dialog (the stream setting dialog or the stream entry
    // editor), which is no Qt parent of the window.
    explicit TForm_ArpResolve(QWidget *owner);
    ~TForm_ArpResolve() override;

    TArpData *ArpResolveData() const { return FData; }
    void SetArpResolveData(TArpData *data) { FData = data; }
    bool IsAllStream() const { return FIsAllStream; }
    void SetIsAllStream(bool all) { FIsAllStream = all; }
    TStreamNo StreamNo() const { return FStreamNo; }
    void SetStreamNo(TStreamNo no) { FStreamNo = no; }
    framework::TForm_App *MainForm() const { return FMainForm; }
    void SetMainForm(framework::TForm_App *form) { FMainForm = form; }

    // The grid from the resolve data and the buttons from its state.
    void UpdateData();
    void UpdateButtons();
    void EnableStreamItems();
    // Bit n of `param` for the current selection (all streams, a family, one
    // stream) when `on`, else all clear.
    void SetExecuteBits(framework::TBitParameter &param, bool on);

    void BtnExcuteClick();
    void BtnAbortClick();
    void BtnCloseClick();
    void BlnSetupClick();
    void Timer1Timer();
    void Timer2Timer();

    framework::TResultGrid *GridARP() const { return FGridARP; }
    framework::ui::TQvPanelButton *BtnType() const { return FBtnType; }
    framework::ui::TQvPanelButton *BtnTarget() const { return FBtnTarget; }
    framework::ui::TQvPanelButton *BtnStream() const { return FBtnStream; }
    framework::ui::TQvPanelButton *BlnSetup() const { return FBlnSetup; }
    framework::ui::TQvPanelButton *BtnExcute() const { return FBtnExcute; }
    framework::ui::TQvPanelButton *BtnAbort() const { return FBtnAbort; }
    framework::ui::TQvPanelButton *BtnClose() const { return FBtnClose; }
    QWidget *GrpIP() const { return FGrpIP; }
    QWidget *GrpIPv6() const { return FGrpIPv6; }
    QTimer *Timer1() const { return FTimer1; }
    QTimer *Timer2() const { return FTimer2; }

  protected:
    void InitControls() override;
    bool StoreValues() override;
    void done(int result) override;

  private:
    void Build();
    void OnLinkChange(framework::ui::TParamLink &link);
    void UpdateTarget();
    void EnableGateway(bool enabled);
    void FormClose();

    TArpData *FData = nullptr;
    bool FIsAllStream = true;
    TStreamNo FStreamNo = 0;
    framework::TForm_App *FMainForm = nullptr;
    framework::TBitParameter *FArpResolveParam = nullptr;
    framework::TBitParameter *FPingExcuteParam = nullptr;
    int FTarget = 0;
    std::unique_ptr<framework::TStringParameter> FGatewayIPv6temp;
    bool FClosed = false;

    framework::TResultGrid *FGridARP = nullptr;
    framework::ui::TQvPanelButton *FBtnType = nullptr;
    framework::ui::TQvPanelButton *FBtnTarget = nullptr;
    framework::ui::TQvPanelButton *FBtnStream = nullptr;
    framework::ui::TQvPanelButton *FBlnSetup = nullptr;
    framework::ui::TQvPanelButton *FBtnExcute = nullptr;
    framework::ui::TQvPanelButton *FBtnAbort = nullptr;
    framework::ui::TQvPanelButton *FBtnClose = nullptr;
    QWidget *FGrpIP = nullptr;
    QWidget *FGrpIPv6 = nullptr;
    QTimer *FTimer1 = nullptr;
    QTimer *FTimer2 = nullptr;
};

// "MAC Resolve Setup": the counts, timeouts and payload the module resolves
// and pings with. Nothing is sent here: the resolve window sends group 49 at
// its next execution.
class TForm_ArpResolveSetting : public framework::TForm_DialogBase
{
  public:
    explicit TForm_ArpResolveSetting(QWidget *owner);
    ~TForm_ArpResolveSetting() override;

    int ShowModal() override;
    // Stores the values and closes with OK; sends nothing.
    void CmdOKClick();

    QLineEdit *EditARPCnt() const { return FEditARPCnt; }
    QLineEdit *EditARPTime() const { return FEditARPTime; }
    QLineEdit *EditPingCnt() const { return FEditPingCnt; }
    QLineEdit *EditPingTime() const { return FEditPingTime; }
    framework::ui::TQvPanelButton *BtnType() const { return FBtnType; }

  protected:
    bool StoreValues() override;

  private:
    void Build();

    QLineEdit *FEditARPCnt = nullptr;
    QLineEdit *FEditARPTime = nullptr;
    QLineEdit *FEditPingCnt = nullptr;
    QLineEdit *FEditPingTime = nullptr;
    framework::ui::TQvPanelButton *FBtnType = nullptr;
};

// How the stream setting dialog (all streams) and the stream entry editor
// (one stream) open the resolve window: modal, owned by `owner`, over the
// channel's resolve data and the opener's parameters; the modal result.
int ShowArpResolve(QWidget *owner, framework::TForm_App &mainForm, TArpData &data,
                   framework::TParamMgr &params, bool isAllStream, TStreamNo streamNo);

} // namespace ethernet
