// The launcher's run: switch the module applications of the units to the
// wanted ones, reset the modules that need it, make the relays of the other
// units restart their unit link, wait until every unit is back, check the
// result, restart the USB network adapter once when the own unit stays away,
// and start the chosen program.
#pragma once

#include "LauncherCommandLine.h"
#include "LauncherLog.h"
#include "LauncherSettings.h"

#include "QvTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct QVCOMPOSITEINFO;

namespace launcher
{

// States of a position besides the code found on the unit.
constexpr int kStateNotWanted = 999;
constexpr int kStateFailed = -2;
constexpr int kStateNoWorker = -11;

// The relay's control port of unit k: 169.254.0.k:63803 on the units'
// network, 127.0.0.1:60100+k on the local plan, moved with the plan's other
// ports by `localPlanShift` (port/local_plan.h).
constexpr uint16_t kRelayControlPort = 63803;
constexpr uint16_t kLocalRelayControlBase = 60100;
struct RelayEndpoint {
    std::array<uint8_t, 4> address;
    uint16_t port;
};
RelayEndpoint RelayAddress(int unit, bool unitsNetwork, int localPlanShift = 0);

// The hardware id of the PC's USB network adapter.
constexpr const char *kAdapterHardwareId = "USB\\Vid_0b95&Pid_772a";

// The 28-byte switch request of a module to an application code.
std::array<uint8_t, 28> SwitchRequest(uint16_t slotIndex, int32_t code);

// The relay control commands.
constexpr uint32_t kRelayRestartLink = 1793;
constexpr uint32_t kRelayQueryLink = 1794;

struct Paths {
    std::string settings;  // Selector.ini
    std::string log;       // Log/Launcher.log
    std::string devconLog; // Log/Launcher_devcon.log
};
Paths DefaultPaths();

class Launcher
{
  public:
    explicit Launcher(Paths paths = DefaultPaths(), bool unitsNetwork = false);

    // The whole run; the exit code.
    int32_t Run(const std::vector<std::string> &arguments);

    // The positions' states after a run (index k-1).
    const std::array<int, kPositions> &States() const { return m_state; }

  private:
    struct Found {
        int code = kStateFailed;
        int unit = -1;
        int slot = -1;
        HQVCHANNEL channel = nullptr;
    };

    bool Wanted(int index) const { return m_cmd.names[static_cast<std::size_t>(index)] != kNoApplication; }
    bool ModuleChange();
    Found CurrentModuleCode(const QVCOMPOSITEINFO *composition, int position);
    bool SetCurrentApp(const Found &found, int code);
    bool RestartRelays();
    bool RelayExchange(int unit, uint32_t command, int attempts, bool &wrongResponse);
    void WaitReconnect();
    void WaitSlaveReconnect();
    void WaitMasterReconnect();
    void CheckModule();
    bool CheckRounds();
    void RestartAdapter();
    void DevconLine(const char *text);
    void ResetStates();
    int32_t Result();
    int32_t StartProgram();

    Paths m_paths;
    bool m_unitsNetwork;
    Log m_log;
    Settings m_settings;
    CommandLine m_cmd;
    int m_restartWait = 10;
    std::array<int, kPositions> m_expected{};
    std::array<int, kPositions> m_state{};
    std::array<int, kPositions> m_resetFlag{};
    std::atomic<bool> m_timeOut{false};
    bool m_adapterRestarted = false;
};

} // namespace launcher
