// The channel window of the Ethernet application (40GbE and 100GbE builds
// alike: what differs comes from the startup mode). It registers the
// parameter table, adds the setting buttons and the result sheets, owns the
// Ethernet measurement data and the frame format definition, and fills in
// the window's hooks: start-up, measurement start and stop, the periodic
// update and the rules that follow a settings change.
#pragma once

#include "app/EthernetParams.h"
#include "engine/ArpData.h"
#include "engine/CaptureData.h"
#include "engine/CaptureExport.h"
#include "engine/FrameDef.h"
#include "engine/MeasData100G.h"
#include "framework/FormApp.h"
#include "framework/ui/LogSetting.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ethernet
{

class TPlaceholderSheet;
namespace ui
{
class TFrame_ResultARP;
class TFrame_ResultPing;
} // namespace ui

// Setting buttons (their ids are their setting groups) and result sheets of
// the window, in the order they are added.
struct TMainButton {
    std::int32_t Id;
    const char *Caption;
};
inline constexpr TMainButton kMainButtons[] = {
    {SETID_STREAM, "Stream"},
    {SETID_LANE_MARKER, "Lane Mapping"},
    {SETID_SKEW, "Relative Skew"},
    {SETID_ERROR_ALARM, "Error/Alarm"},
    {SETID_COUNTER, "Counter/Capture"},
    {SETID_PORT, "Port"},
    {SETID_MDIO, "MDIO"},
    {SETID_CLOCK, "Clock"},
    {SETID_TRANSCEIVER, "Transceiver"},
};
struct TMainSheet {
    std::int32_t Id;
    const char *Caption;
};
inline constexpr std::int32_t kSheetTestFrames = 8199;
inline constexpr std::int32_t kSheetDistribution = 8200;
inline constexpr std::int32_t kSheetAllLanes = 8193;
inline constexpr std::int32_t kSheetIndividual = 8194;
inline constexpr std::int32_t kSheetOpt = 8196;
inline constexpr std::int32_t kSheetChart = 8197;
inline constexpr std::int32_t kSheetCapture = 8198;
inline constexpr std::int32_t kSheetProtocol = 8211;
inline constexpr TMainSheet kMainSheets[] = {
    {kSheetTestFrames, "Test Frames"},
    {kSheetDistribution, "Distribution"},
    {kSheetAllLanes, "All Lanes"},
    {kSheetIndividual, "Individual"},
    {kSheetOpt, "Opt"},
    {kSheetChart, "Chart"},
    {kSheetCapture, "Capture"},
    {kSheetProtocol, "Protocol"},
};

// The protocol functions the window adds, in the order it stops them.
inline constexpr framework::TMeasFunction kProtocolFunctions[] = {framework::mfREPLY, framework::mfGARP,
                                                                  framework::mfResolve, framework::mfPing};

class TForm_100GMain : public framework::TForm_App
{
  public:
    // The clock SendModuleTime reads: UTC, as time since the epoch.
    using TUtcClock = std::function<std::chrono::system_clock::time_point()>;

    TForm_100GMain(HWND parentWindow, HQVCHANNEL channel);
    ~TForm_100GMain() override;

    // Replaces the clock of every window (an empty one restores the PC's).
    static void SetUtcClock(TUtcClock clock);

    // The application's startup mode when the window was made: the one the
    // window's streams, capture and measurement data compute in.
    std::int32_t StartupMode() const { return FStartupMode; }
    const TFrameFormatDef *FrameDef() const { return FFrameDef.get(); }
    TArpManager &ArpResovleMng() { return *FArpResovleMng; }
    TCaptureManager &CaptureMng() { return *FCaptureMng; }
    TMeasData100G &EthernetData() { return *FMeasData; }
    bool IsInitSettingPing() const { return FIsInitSetting_Ping; }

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
    // The tab that holds the sheet with this id; a missing sheet is ignored
    // (and reads as hidden).
    void SetSheetTabVisible(std::int32_t sheetId, bool visible);
    bool GetSheetTabVisible(std::int32_t sheetId) const;
    // Parameter 98 "Frame BERT"; false when missing.
    bool IsFrameBert() const;
    // A stream can take part in ARP/NDP and GARP sending is on for one.
    bool ValidGarpStream();

    // The sheet behind an id (null for none).
    framework::IResultSheet *SheetById(std::int32_t sheetId) const;
    // The stand-in behind a sheet id (null for a real sheet or none).
    TPlaceholderSheet *PlaceholderSheet(std::int32_t sheetId) const;
    // The two pages of the Protocol sheet (null without it).
    ui::TFrame_ResultARP *ArpSheet() const;
    ui::TFrame_ResultPing *PingSheet() const;
    int SheetIndex(std::int32_t sheetId) const;

  private:
    void FormCreate();
    void ClearArpResults();
    void StreamButtonDialogs();
    // The capture manager's events.
    void CaptureSendStop();
    void CaptureDataNeeded();
    void CaptureDataChanged();

    std::int32_t FStartupMode = 0;
    std::unique_ptr<TMeasData100G> FOwnedMeasData; // until the window takes it over
    TMeasData100G *FMeasData = nullptr;
    std::unique_ptr<TFrameFormatDef> FFrameDef;
    std::unique_ptr<TArpManager> FArpResovleMng;
    std::unique_ptr<TCaptureManager> FCaptureMng;
    // The capture read pumps messages: it runs once at a time and stops when
    // the window goes meanwhile.
    bool FCaptureReading = false;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    std::unique_ptr<QObject> FCaptureContext; // the read's queued call dies with it
    bool FIsInitSetting_Ping = false;
    framework::TLogDialogFactory FDialogFactory;
    std::map<std::int32_t, bool> FTabVisible;
};

// The startup mode of `form` when it is an Ethernet channel window, else the
// running application's (0 before it exists).
std::int32_t StartupModeOf(const framework::TForm_App *form);

// The channel windows' settings loader, as stream setting files are read
// with it (LoadStreamSettingFile).
bool ReadChannelSettings(framework::TStream &stream, framework::TParamMgr &parameters);

// The channel (`form`'s unit, slot and port; 1, 1, 1 without a window) and
// the application (model name and installer version) a capture export names.
void SetCaptureExportSource(TCaptureExportInfo &info, const framework::TForm_App *form);

} // namespace ethernet
