// The selector's process frame: one instance at a time, the settings loaded
// at the start and saved at the end, the main window in between.
#pragma once

#include "SelMainFrm.h"
#include "SelectorSettings.h"

#include "port/sync.h"

#include <memory>
#include <optional>

inline constexpr const char *kSelectorInstanceName = "Orvelin_Selector";
inline constexpr const char *kSelectorAlreadyRunning = "Control Software is already running.";

class CQvSelectorApp
{
  public:
    // `iniPath` empty: Selector.ini beside the program.
    explicit CQvSelectorApp(const std::string &iniPath = {}) : Settings(iniPath) {}

    // Takes the instance, loads the settings, creates and shows the main
    // window. False ends the program at once (a second instance: after the
    // box "Control Software is already running.").
    bool InitInstance();
    // Saves the settings; the process's exit code.
    int ExitInstance(int code);
    // InitInstance, the event loop, ExitInstance: the process's exit code.
    int Run();

    CQvSelMainFrm *MainFrame() const { return frame_.get(); }

    CQvSelectorSettings Settings;

  private:
    std::optional<port::InstanceLock> lock_;
    std::unique_ptr<CQvSelMainFrm> frame_;
};
