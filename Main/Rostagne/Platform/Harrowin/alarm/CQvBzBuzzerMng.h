// The buzzer: the user's on/off setting (command 20006, AmIfSet/
// GetBuzzerSetting, 4 bytes in setting files) and a worker thread that plays
// the start-up tones and then, every 500 ms, the alarm tone the error manager
// asks for, through the port's tone output. In test mode ([Buzzer] TestMode)
// the tones are shown in a small test window instead.
//
// The setting, the alarm tone and the stop flag are written on the UI thread
// and read by the worker: they are atomics; a change takes effect at the next
// cycle.
#pragma once

#include "CQvSubMng.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The message the test window gets for each tone: wParam 1 on, 0 off;
// lParam the frequency.
inline constexpr UINT WM_BZ_TEST_TONE = 1124;

// The buzzer test window (modeless, no owner): its format "On - %d Hz", then
// "Off".
class IQvBzTestWindow
{
  public:
    virtual ~IQvBzTestWindow() = default;
    virtual void Show(bool visible) = 0;
    // Posts the tone message; any thread.
    virtual void PostTone(WPARAM on, LPARAM frequency) = 0;
};

class CQvBzBuzzerMng : public CQvSubMng
{
  public:
    static constexpr uint32_t kCommandId = 20006;
    using TestWindowFactory = std::function<std::unique_ptr<IQvBzTestWindow>()>;

    // Reads [Buzzer] TestMode.
    CQvBzBuzzerMng();
    ~CQvBzBuzzerMng() override;

    // Makes the test window of test mode (none: no window, nothing posted).
    // Process-wide; set before OnCreate.
    static void SetTestWindowFactory(TestWindowFactory factory);

    int SaveSetting(CQvFlFile *file, uint32_t flag, uint32_t value) override;
    int LoadSetting(CQvFlFile *file, uint32_t flag, uint32_t value, void *result) override;
    QVEXTENDCOMMANDSTATE *GetCommandState(uint32_t commandId) override;
    int ExecCommand(uint32_t commandId) override;
    int OnCreate(uint32_t createMode) override;
    int OnExit() override;
    void Initialize() override;

    // 1.
    int SetBuzzerSetting(int32_t setting);
    int32_t GetBuzzerSetting() const { return m_setting.load(); }
    // 1. Read by the worker at its next cycle.
    int SetAlarmTone(int32_t on, int32_t tone);
    int32_t GetAlarmToneOn() const { return m_alarmToneOn.load(); }
    int32_t GetAlarmTone() const { return m_alarmTone.load(); }
    bool IsTestMode() const { return m_testMode; }
    bool IsTestWindowShown() const { return m_testWindowShown; }
    bool IsRunning() const { return m_thread.joinable(); }

    // Normal mode: tones 0, 1, 2 sound 3000, 3200, 3400 Hz for the duration
    // (blocking), other values nothing. Test mode: other values are the
    // frequency itself; the window gets "on", the duration passes, then
    // "off"; without a window nothing happens.
    void PlayTone(int32_t tone, uint32_t durationMs);

  private:
    void ThreadProc();
    // Waits `ms` or until the stop flag is set.
    void Pause(uint32_t ms);

    std::atomic<int32_t> m_setting{0};
    std::atomic<int32_t> m_alarmToneOn{0};
    std::atomic<int32_t> m_alarmTone{0};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_stopLock;
    std::condition_variable m_stopped;
    bool m_testMode = false;
    std::unique_ptr<IQvBzTestWindow> m_testWindow;
    bool m_testWindowShown = false;
};
