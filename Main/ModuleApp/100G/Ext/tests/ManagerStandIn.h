// Stand-ins of the manager's exports the add-on calls: they record each call
// in one log, in order, and answer from the test's settings.
#pragma once

#include "QtTestSupport.h"

#include "AmIf.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace corbane_test
{

struct ManagerStandIn {
    std::vector<std::string>
        log; // "SetLocal", "SetRemote", "Box <caption>|<text>|<flags>", "Use <code> <text>", ...
    int32_t panelLock = 0;
    int32_t boxAnswer = 1;
    // Answers of the remote entries by line (default 0 and "").
    std::function<int32_t(const std::string &line, std::string &reply)> remote;
    std::function<int32_t(uint32_t type, std::string &reply)> common;
    // The pop-ups ("Keypad", "Select", "Input" in the log); none: cancelled.
    std::function<int32_t(QVCURSORKEYPADINFO &request)> keypad;
    std::function<int32_t(const QVSELECTWINDOWINFO &request, QVSELECTWINDOWRESULT &result)> select;
    std::function<int32_t(char *text, uint32_t size)> input;
    void Reset() { *this = ManagerStandIn{}; }
    std::vector<std::string> Boxes() const;
};

ManagerStandIn &Manager();

// A program folder of the test's own (ORVELIN_PROGRAM_DIR), its Script
// folder emptied before each test.
std::filesystem::path ProgramFolder();
std::filesystem::path ScriptRoot();
void WriteFile(const std::filesystem::path &path, const std::string &text);
void ResetScriptRoot();

// Serves Qt's and the port's queues for `ms` milliseconds, or until `done`.
bool PumpFor(int ms, const std::function<bool()> &done = {});

} // namespace corbane_test
