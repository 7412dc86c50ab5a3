// The selector's settings record, kept in Selector.ini beside the program,
// and the path helpers every part of the selector uses.
//
// Selector.ini is shared: the launcher reads it when it starts and unit
// communication reads [Settings] UnitID in its filter mode 0. The selector
// writes only the keys of Save and SaveSlaveMode; the time-outs and the
// [ExecuteApp] and [Options] sections are set by hand and survive every run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The running program's path: with `full` the whole path, else its folder
// with the trailing separator.
std::string GetModulePath(bool full);
// The file name of `path`, with (`withExtension`) or without its extension.
std::string GetFileNamePart(const std::string &path, bool withExtension);
// The folder of `path` (up to its last separator) joined with `name`.
std::string ReplaceFileName(const std::string &path, const std::string &name);

enum class SelectorProgram { Rostagne, Launcher, Delvoran, Quorlend, Seldane };

class CQvSelectorSettings
{
  public:
    // Every field at its default; `iniPath` empty: the program's own path
    // with its base name + ".ini".
    explicit CQvSelectorSettings(const std::string &iniPath = {});
    virtual ~CQvSelectorSettings() = default;

    static constexpr int kUnits = 16;

    void Load();
    void LoadSlaveMode();
    void Save() const;
    void SaveSlaveMode() const;

    const std::string &GetIniPath() const { return IniPath; }
    std::string GetScreen() const { return Screen; }
    void SetScreen(const std::string &screen) { Screen = screen; }
    // n = 1..16; another n gives "" and changes nothing.
    std::string GetApplication(int n) const;
    void SetApplication(int n, const std::string &app);
    std::string GetOtu4Mapping(int n) const;
    void SetOtu4Mapping(int n, const std::string &app);
    std::string GetProgram(SelectorProgram role) const;
    // Rostagne, Delvoran, Quorlend or Seldane; the launcher has none ("").
    std::string GetOptions(SelectorProgram role) const;

  private:
    std::string IniPath;

  public:
    int32_t UnitID = 1;
    int32_t ReconnectRetry = 180;
    int32_t RestartWait = 10;
    int32_t SlaveRestartWait = 50;
    int32_t UnitIDWait = 20;
    int32_t SlaveMode = 0;
    int32_t PrevMapping = 0;

  private:
    std::string Screen = "Ethernet";
    std::array<std::string, kUnits> Application;
    std::array<std::string, kUnits> Otu4Mapping;
    std::array<std::string, 5> ProgramFile{"Rostagne.exe", "Launcher.exe", "Delvoran.exe", "Quorlend.exe",
                                           "Seldane.exe"};
    std::array<std::string, 5> ProgramOptions; // the launcher's entry stays empty
};
