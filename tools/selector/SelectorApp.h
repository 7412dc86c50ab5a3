// The selector's process frame: one instance at a time, the settings loaded
// at the start and saved at the end, the main window in between.
#pragma once

#include "SelMainFrm.h"
#include "SelectorDoc.h"
#include "SelectorSettings.h"
#include "SelectorView.h"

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

    // Takes the instance, loads the settings, creates the document and the
    // main window with its view, shows it and runs the view's first display. False ends the program at once
    // (a second instance: after the box "Control Software is already running.").
    bool InitInstance();
    // Saves the settings; the process's exit code.
    int ExitInstance(int code);
    // InitInstance, the event loop, ExitInstance: the process's exit code.
    int Run();

    CQvSelMainFrm *MainFrame() const { return frame_.get(); }
    CQvSelectorDoc *Document() const { return doc_.get(); }
    CQvSelectorView *View() const { return view_; }

    CQvSelectorSettings Settings;

  private:
    std::optional<port::InstanceLock> lock_;
    std::unique_ptr<CQvSelectorDoc> doc_;
    std::unique_ptr<CQvSelMainFrm> frame_;
    CQvSelectorView *view_ = nullptr; // the frame's
};
