// The window of an Ethernet channel (40GbE and 100GbE builds alike: what
// differs comes from the startup mode). It adds the setting buttons and the
// result sheets and shows what its channel (EthernetChannel) tells it; the
// dialogs and sheets reach the channel through Ethernet().
#pragma once

#include "app/EthernetChannel.h"
#include "app/EthernetParams.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/LogSetting.h"

#include <QObject>

#include <cstdint>
#include <map>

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

// Shows or hides the tab that holds `sheet` (null is ignored); the OTN
// window shares it.
void SetSheetTabVisible(framework::IResultSheet *sheet, bool visible);

class TForm_100GMain : public framework::TForm_App, public IEthernetView
{
  public:
    explicit TForm_100GMain(EthernetChannel &channel);
    ~TForm_100GMain() override;

    EthernetChannel &Ethernet() { return FEthernet; }
    const EthernetChannel &Ethernet() const { return FEthernet; }

    // --- What the channel tells the window -------------------------------------------
    void CounterSettingChanged() override;
    void ClearChart() override;
    void ProtocolSheetShown(bool shown) override { SetSheetTabVisible(kSheetProtocol, shown); }
    void ProtocolResults(TProtocolNotice notice) override;
    void CaptureChanged(bool dataChanged) override;

    // The tab that holds the sheet with this id; a missing sheet is ignored
    // (and reads as hidden).
    void SetSheetTabVisible(std::int32_t sheetId, bool visible);
    bool GetSheetTabVisible(std::int32_t sheetId) const;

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

    EthernetChannel &FEthernet;
    framework::TLogDialogFactory FDialogFactory;
    std::map<std::int32_t, bool> FTabVisible;
};

} // namespace ethernet
