// The "ARP/ICMP" sheet of the Protocol sheet: for each of the 16 streams its
// name, source addresses and whether the module answers ARP/NDP and ping for
// it and sends gratuitous ARP or NDP NS; the GARP mode and sent count; the
// start and stop of GARP sending and the buttons of its two setting dialogs.
#pragma once

#include "engine/MeasData100G.h"
#include "engine/StreamData.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/ResultBase.h"

#include <memory>

class QLabel;

namespace ethernet
{

class TForm_100GMain;

namespace ui
{

class TFrame_ResultProtocol;

// Whether GARP Start and Stop are enabled.
struct TGarpButtons {
    bool Start = false;
    bool Stop = false;
};
// The button rule: Single mode (not 1) enables Start alone, when a stream
// can take part and GARP is on for one; Repeat mode enables nothing while a
// start or stop waits for the module or no stream can take part, else Start
// while stopped and Stop while started.
TGarpButtons GarpButtonStates(int garpMode, bool validStream, bool isGarp, bool startWait, bool stopWait,
                              bool started);

class TFrame_ResultARP : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    explicit TFrame_ResultARP(TFrame_ResultProtocol &owner);
    ~TFrame_ResultARP() override;

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *data, framework::TMeasControl &ctrl) override;
    void OnInitialize() override;
    bool HasTabLed() const override { return true; }

    // The refresh with the channel's GARP data (its stream digest is filled
    // here from the sheet's stream set).
    void UpdateData(TMeasData100G &data);
    // Parameter 1732 "Mode" (0 Single, 1 Repeat), set by the window before
    // each refresh.
    int GarpMode() const { return FGarpMode; }
    void SetGarpMode(int mode) { FGarpMode = mode; }
    // A stream can take part in ARP/NDP and GARP is on for one.
    bool ValidStream() const { return FValidStream && FIsGarp; }
    bool StartWait() const { return FStartWait; }
    bool StopWait() const { return FStopWait; }

    // The sheet's stream set, brought up to date from the window's
    // parameters, or made from them when there is none yet; null while the
    // window has no frame definition.
    TStreamData *ImportStreams();
    TStreamData *StreamData() const { return FStreamData.get(); }

    void BtnSettingClick();
    void BtnSetting2Click();
    void btnStartClick();
    void btnStopClick();
    void UpdateButtons();

    framework::ui::TQvPanelButton *BtnSetting = nullptr;
    framework::ui::TQvPanelButton *BtnStart = nullptr;
    framework::ui::TQvPanelButton *BtnStop = nullptr;
    framework::ui::TQvPanelButton *BtnSetting2 = nullptr;
    QLabel *LblGARP = nullptr;
    QLabel *LblMode = nullptr;
    QLabel *txtMode = nullptr;
    QLabel *LblSentCount = nullptr;
    QLabel *txtSentCount = nullptr;
    framework::TResultGrid *GridARP = nullptr;

  private:
    void Build();
    bool Started() const;

    TFrame_ResultProtocol &FProtocol;
    TForm_100GMain *FMainForm = nullptr;
    std::unique_ptr<TStreamData> FStreamData;
    int FGarpMode = 0;
    bool FStartWait = false;
    bool FStopWait = false;
    bool FValidStream = false;
    bool FIsGarp = false;
};

} // namespace ui
} // namespace ethernet
