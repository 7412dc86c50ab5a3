// Inside the settings text reader: the folder it reads from. Tests point it
// at a folder of their own; nothing else changes it after load.
#pragma once

#include <string>

namespace mivvel
{

// The folder, ended with a separator, captured when the library was loaded.
std::string SettingsFolder();
void SetSettingsFolder(const std::string &folder);

} // namespace mivvel
