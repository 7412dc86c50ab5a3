// A scripted host of the error manager: channels with module states (or
// none), the lamps and tone it is given, the main window, the dialog run.
#pragma once

#include "CQvErErrorMng.h"

#include "port/msgbox.h"
#include "port/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace alarmtest
{

// Replaces the whole file, so keys from an earlier call do not linger. The temporary stream closes
// at the end of the statement, so the text is on disk before a manager made next reads it.
inline void WriteSettings(const std::string &text)
{
    const std::filesystem::path dir = std::filesystem::path(port::programDir()) / "SysFile";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Orvelin.ini") << text;
}

// The handle is only a number used as a map key; nothing here dereferences it.
inline HQVCHANNEL Channel(uintptr_t n)
{
    return reinterpret_cast<HQVCHANNEL>(n);
}

inline const HWND kMainWindow = reinterpret_cast<HWND>(0x5000);
// 2026-06-09 10:13:20 UTC
constexpr std::time_t kStart = 1781000000;

// Tests set the public fields to script what the manager sees, and read the counters and lists to
// learn what it did.
class FakeHost : public IQvErErrorHost
{
  public:
    HWND GetMainWindow() override { return mainWindow; }
    std::vector<HQVCHANNEL> GetChannels() override
    {
        // The map gives the channels in key order, so Channel(1) comes before Channel(2); the
        // tests about earlier and later channels rely on this.
        std::vector<HQVCHANNEL> list;
        for (const auto &[channel, state] : states)
            list.push_back(channel);
        return list;
    }
    HQVCHANNEL GetShownChannel() override { return shown; }
    QVMODULESTATE *GetModuleState(HQVCHANNEL channel) override
    {
        // An entry without a value is still listed as a channel but has a null state. The pointer
        // leads into the map, so a test that changes the entry changes what the pointer shows.
        auto it = states.find(channel);
        return it != states.end() && it->second ? &*it->second : nullptr;
    }
    // Reading a lamp that was never set adds it with the value 0.
    int32_t GetLEDStatus(uint32_t led) override { return leds[led]; }
    void SetLEDStatus(uint32_t led, int32_t on) override
    {
        leds[led] = on;
        ledOrder.push_back(led);
    }
    void SendUnitStatesEvent() override { ++unitStateEvents; }
    void SetAlarmTone(int32_t on, int32_t tone) override { this->tone = {on, tone}; }
    QVEXTENDCOMMANDSTATE *GetAppCommandState(uint32_t commandId) override
    {
        // Command 20008 is the one command with a state here, and only while measureState holds a
        // value.
        return commandId == 20008 && measureState ? &*measureState : nullptr;
    }
    int32_t IsMeasuring() override { return measuring; }
    bool IsRemote() override { return remote; }
    HWND GetActiveModalDialog() override { return modal; }
    void BringToTop(HWND window) override { broughtToTop.push_back(window); }
    void SendShowAlarm(HWND window) override
    {
        EXPECT_EQ(window, mainWindow);
        ++showAlarms;
    }
    int MessageBox(HWND, const char *text, const char *caption, UINT style) override
    {
        boxes.push_back(std::string(caption) + ": " + text);
        EXPECT_EQ(style, MB_YESNO);
        return answer;
    }
    // whileOpen stands for the modal loop: the dialog counts as open while it runs and as closed
    // once it returns. Without it the dialog closes at once.
    void RunDialog(CQvErErrorDlg &dialog, HWND owner) override
    {
        ++dialogRuns;
        dialogOwner = owner;
        if (whileOpen)
            whileOpen(dialog);
    }
    std::time_t Now() override { return now; }

    HWND mainWindow = kMainWindow;
    HQVCHANNEL shown = nullptr;
    std::map<HQVCHANNEL, std::optional<QVMODULESTATE>> states;
    std::map<uint32_t, int32_t> leds;
    std::vector<uint32_t> ledOrder;
    int unitStateEvents = 0;
    // Starts at a pair that no test expects, so a check that sets no tone cannot pass for {0, 0}.
    std::pair<int32_t, int32_t> tone{-1, -1};
    std::optional<QVEXTENDCOMMANDSTATE> measureState;
    int32_t measuring = 0;
    bool remote = false;
    HWND modal = nullptr;
    std::vector<HWND> broughtToTop;
    int showAlarms = 0;
    std::vector<std::string> boxes;
    int answer = IDYES;
    int dialogRuns = 0;
    HWND dialogOwner = nullptr;
    std::function<void(CQvErErrorDlg &)> whileOpen;
    std::time_t now = kStart;
};

inline QVMODULESTATE State(uint8_t state, uint16_t cond, uint16_t err = 0)
{
    return QVMODULESTATE{state, cond, err, 0, 0};
}

} // namespace alarmtest
