// The library's part of the process log: create prepares the program
// folders and configures and opens the log from [Log] of the settings file;
// exit writes its last line and closes it.
#pragma once

#include <functional>
#include <string>

// `programPath` gives the full path of a name in the program folder.
void CmSetUpLog(const std::string &settingsFile,
                const std::function<std::string(const std::string &)> &programPath);
void CmCloseLog();
