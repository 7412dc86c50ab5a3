// One channel of the Ethernet application (40GbE and 100GbE builds alike:
// what differs comes from the startup mode), apart from its window. It
// registers the parameter table and the remote commands, owns the Ethernet
// measurement data, the frame format definition and the ARP and capture
// managers, and fills in the channel's hooks: start-up, measurement start
// and stop, the periodic reading and the rules that follow a settings
// change. What the sheets show of it, its window hears through
// IEthernetView.
#pragma once

#include "app/EthernetParams.h"
#include "engine/ArpData.h"
#include "engine/CaptureData.h"
#include "engine/CaptureExport.h"
#include "engine/FrameDef.h"
#include "engine/MeasData100G.h"
#include "framework/Channel.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace ethernet
{

// The protocol functions the channel adds, in the order it stops them.
inline constexpr framework::TMeasFunction kProtocolFunctions[] = {framework::mfREPLY, framework::mfGARP,
                                                                  framework::mfResolve, framework::mfPing};

// What an Ethernet channel tells its window, beyond the framework's notices
// (framework::IChannelView).
class IEthernetView
{
  public:
    virtual ~IEthernetView() = default;
    // The counter settings changed: the sheets that show counters follow.
    virtual void CounterSettingChanged() = 0;
    // The chart starts anew.
    virtual void ClearChart() = 0;
    // The Protocol sheet is shown or hidden (hidden while "Frame BERT" is on).
    virtual void ProtocolSheetShown(bool shown) = 0;
    // Protocol results the Protocol sheet shows.
    enum TProtocolNotice { pnGarpUpdated, pnPingUpdated, pnPingCleared, pnPingSettings };
    virtual void ProtocolResults(TProtocolNotice notice) = 0;
    // The capture manager's trigger state was read (each tick), or its
    // data changed as well.
    virtual void CaptureChanged(bool dataChanged) = 0;
};

class EthernetChannel : public framework::TChannel
{
  public:
    // The clock SendModuleTime reads: UTC, as time since the epoch.
    using TUtcClock = std::function<std::chrono::system_clock::time_point()>;

    EthernetChannel(HWND parentWindow, HQVCHANNEL channel);
    ~EthernetChannel() override;

    // Replaces the clock of every channel (an empty one restores the PC's).
    static void SetUtcClock(TUtcClock clock);

    // The window, told what the sheets show; null for none.
    void SetEthernetView(IEthernetView *view);

    const TFrameFormatDef *FrameDef() const { return FFrameDef.get(); }
    TArpManager &ArpResovleMng() { return *FArpResovleMng; }
    TCaptureManager &CaptureMng() { return *FCaptureMng; }
    TMeasData100G &EthernetData() { return *FMeasData; }
    bool IsInitSettingPing() const { return FIsInitSetting_Ping; }
    // Whether the Protocol sheet is shown (not while "Frame BERT" is on).
    bool ProtocolShown() const { return FProtocolShown; }

    // --- Hooks ----------------------------------------------------------------------
    void UpdateStateInfo(QVMODULESTATE &state) override;
    void OnSettingChanged(std::int32_t group, bool isAfter) override;
    void OnInitSettings() override;
    bool OnBeforeFunction(framework::TMeasFunction func, framework::TMeasOperation ope) override;
    void OnPrepareFunction(framework::TMeasFunction func, bool isStart, const void *param) override;
    void OnFunctionExecuted(framework::TMeasFunction func, bool isStart) override;
    framework::TMeasDataProvider *FetchMeasData() override;
    void OnCfpStatusChanged(std::uint8_t oldStatus, std::uint8_t newStatus) override;
    void OnStartupFinished() override;
    void OnExit() override;
    bool LoadSettings(framework::TStream &stream, framework::APP_SAVE_FILE_HEADER &header,
                      std::uint32_t fileType) override;
    // Every stream of the file must import (its header stack decodes).
    void CheckLoadedSettings(framework::TParamMgr &loaded) override;
    bool GetModuleTime(QVTIMEINFO &timeInfo) override;

    // --- Own operations -------------------------------------------------------------
    void SendModuleTime();
    void CounterSettingChanged();
    void ClearChart();
    void UpdateProtocolState(bool force);
    void RestartReplyFunctions(bool isAfter);
    void UpdateGarpResult();
    void RestartPing(bool isAfter);
    void UpdatePingResult();
    // Parameter 98 "Frame BERT"; false when missing.
    bool IsFrameBert() const;
    // A stream can take part in ARP/NDP and GARP sending is on for one.
    bool ValidGarpStream();

  private:
    void ClearArpResults();
    void Notify(IEthernetView::TProtocolNotice notice);
    // The capture manager's events.
    void CaptureSendStop();
    void CaptureDataNeeded();
    void CaptureDataChanged();

    IEthernetView *FEthernetView = nullptr;
    std::unique_ptr<TMeasData100G> FOwnedMeasData; // until the channel takes it over
    TMeasData100G *FMeasData = nullptr;
    std::unique_ptr<TFrameFormatDef> FFrameDef;
    std::unique_ptr<TArpManager> FArpResovleMng;
    std::unique_ptr<TCaptureManager> FCaptureMng;
    // The capture read pumps messages: it runs once at a time and stops when
    // the channel goes meanwhile.
    bool FCaptureReading = false;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    std::unique_ptr<QObject> FCaptureContext; // the read's queued call dies with it
    bool FIsInitSetting_Ping = false;
    bool FProtocolShown = true;
};

// The channels' settings loader, as stream setting files are read with it
// (LoadStreamSettingFile).
bool ReadChannelSettings(framework::TStream &stream, framework::TParamMgr &parameters);

// The channel (its unit, slot and port; 1, 1, 1 without one) and the
// application (model name and installer version) a capture export names.
void SetCaptureExportSource(TCaptureExportInfo &info, const framework::TChannel *channel);

} // namespace ethernet
