// The window of an OTN channel (the seven builds alike: what it shows and
// offers follows the build's layers and client). It adds the setting
// buttons and result sheets the build has and follows what its channel
// (OtnChannel) tells it; the dialogs and sheets reach the channel through
// Otn().
#pragma once

#include "otn/app/OtnChannel.h"
#include "otn/app/OtnParams.h"

#include "framework/ui/FormApp.h"
#include "framework/ui/LogSetting.h"

#include <array>
#include <cstdint>

namespace otn
{

// Setting buttons (their ids are the setting groups they send) and result
// sheets of the window, in the order they are added when the build has them.
struct TOtnMainButton {
    std::int32_t Id;
    const char *Caption;
};
inline constexpr std::int32_t kButtonStream = 32;
inline constexpr std::int32_t kButtonTestPattern = 7;
inline constexpr std::int32_t kButtonGfpT = 36;
inline constexpr std::int32_t kButtonTpTs = 37;
inline constexpr std::int32_t kButtonOhPreset = 33;
inline constexpr std::int32_t kButtonLaneMapping = 15;
inline constexpr std::int32_t kButtonRelativeSkew = 2;
inline constexpr std::int32_t kButtonErrorAlarm = 8;
inline constexpr std::int32_t kButtonCounter = 9;
inline constexpr std::int32_t kButtonPortClock = 5;
inline constexpr std::int32_t kButtonMdio = 13;
inline constexpr std::int32_t kButtonTransceiver = 12;
inline constexpr TOtnMainButton kOtnMainButtons[] = {
    {kButtonStream, "Stream"},
    {kButtonTestPattern, "Test Pattern"},
    {kButtonGfpT, "GFP-T"},
    {kButtonTpTs, "TP/TS"},
    {kButtonOhPreset, "OH Preset"},
    {kButtonLaneMapping, "Lane Mapping"},
    {kButtonRelativeSkew, "Relative Skew"},
    {kButtonErrorAlarm, "Error/Alarm"},
    {kButtonCounter, "Counter"},
    {kButtonPortClock, "Port/Clock"},
    {kButtonMdio, "MDIO"},
    {kButtonTransceiver, "Transceiver"},
};

struct TOtnMainSheet {
    std::int32_t Id;
    const char *Caption;
};
inline constexpr std::int32_t kSheetSummary = 8201;
inline constexpr std::int32_t kSheetStatistics = 8193;
inline constexpr std::int32_t kSheetDataMonitor = 8195;
inline constexpr std::int32_t kSheetOpt = 8196;
inline constexpr std::int32_t kSheetDelay = 8209;
inline constexpr std::int32_t kSheetAps = 8210;
inline constexpr std::int32_t kSheetCapture = 8198;
inline constexpr std::int32_t kSheetChart = 8197;
inline constexpr TOtnMainSheet kOtnMainSheets[] = {
    {kSheetSummary, "Summary"}, {kSheetStatistics, "Statistics"}, {kSheetDataMonitor, "Data Monitor"},
    {kSheetOpt, "Opt"},         {kSheetDelay, "Delay"},           {kSheetAps, "APS"},
    {kSheetCapture, "Capture"}, {kSheetChart, "Chart"},
};

class TForm_OTNMain : public framework::TForm_App, public IOtnView
{
  public:
    explicit TForm_OTNMain(OtnChannel &channel);
    ~TForm_OTNMain() override;

    OtnChannel &Otn() { return FOtn; }
    const OtnChannel &Otn() const { return FOtn; }

    // --- What the channel tells the window -------------------------------------------
    void EnableOtnButton(TOtnButton button, bool enabled) override;
    void DelaySheetShown(bool shown) override;
    void ClearChart() override;
    void DelayUpdated(const TMeasDataOTN &data) override;
    void ApsUpdated(const TMeasDataOTN &data) override;
    void CaptureTrigger(TCaptureDataType type, bool triggered) override;
    void CaptureDataChanged(const TMeasDataOTN &data) override;
    TDataMonitorTarget MonitorTarget() const override;

    // The index among the setting buttons of a button the build has; -1 otherwise.
    int ButtonIndex(TOtnButton button) const { return FButtonIndex[static_cast<std::size_t>(button)]; }
    int SettingButtonIndex(std::int32_t id) const;
    // The sheet behind an id (null for one the build lacks), its index, and
    // whether its tab is shown.
    framework::IResultSheet *SheetById(std::int32_t sheetId) const;
    int SheetIndex(std::int32_t sheetId) const;
    bool GetSheetTabVisible(std::int32_t sheetId) const;

  private:
    void FormCreate();
    int AddButton(const TOtnMainButton &button);

    OtnChannel &FOtn;
    framework::TLogDialogFactory FDialogFactory;
    // By TOtnButton.
    std::array<int, obErrorAlarm + 1> FButtonIndex{};
    std::array<std::int32_t, std::size(kOtnMainSheets)> FSheetIds{};
    int FSheetCount = 0;
    bool FDelayTabShown = true;
};

} // namespace otn
