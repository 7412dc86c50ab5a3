/*
 * Sounds the alarm tone on a worker thread, apart from the code that decides whether an alarm
 * exists. Callers store the user's setting and the wanted tone in atomics; the worker polls them
 * and plays the tone while both the setting and the tone flag are non-zero. OnCreate prepares the
 * test window and then starts the worker; OnExit joins the worker and then drops the window. That
 * order lets the worker use the window pointer without a lock.
 */
#include "CQvBzBuzzerMng.h"

#include "CQvFlFile.h"
#include "QvSysSettings.h"

#include "port/tone.h"

#include <chrono>

namespace
{

constexpr uint16_t kBuzzerIcon = 4003;
const QVCOMMANDDEF kCommand[] = {{CQvBzBuzzerMng::kCommandId, 1, "Buzzer Setting", "Buzzer Setting", 1, 0,
                                  kBuzzerIcon, kBuzzerIcon, kBuzzerIcon}};

constexpr uint32_t kStartupToneMs = 100;
constexpr uint32_t kStartupGapMs = 10;
constexpr uint32_t kCycleMs = 500;

std::mutex g_factoryLock;
CQvBzBuzzerMng::TestWindowFactory g_factory;

// Tones 0, 1, 2; 0 for any other value.
unsigned ToneFrequency(int32_t tone)
{
    switch (tone) {
    case 0:
        return 3000;
    case 1:
        return 3200;
    case 2:
        return 3400;
    default:
        return 0;
    }
}

} // namespace

CQvBzBuzzerMng::CQvBzBuzzerMng() : m_testMode(QvSysSettingOn(QvSysKey::BuzzerTestMode)) {}

CQvBzBuzzerMng::~CQvBzBuzzerMng()
{
    // A std::thread still joinable when destroyed ends the process, so the worker is joined here
    // even if OnExit was not called before.
    OnExit();
}

void CQvBzBuzzerMng::SetTestWindowFactory(TestWindowFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_factory = std::move(factory);
}

int CQvBzBuzzerMng::SaveSetting(CQvFlFile *file, uint32_t, uint32_t)
{
    if (file == nullptr)
        return QVFL_NULL_ARGUMENT;
    // Little-endian, as the setting files have always held it.
    const auto v = static_cast<uint32_t>(m_setting.load());
    // Lowest byte first: a setting of 1 is written as 1, 0, 0, 0, whatever the byte order of the
    // machine.
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return file->Write(bytes, sizeof bytes);
}

int CQvBzBuzzerMng::LoadSetting(CQvFlFile *file, uint32_t, uint32_t, void *)
{
    if (file == nullptr)
        return QVFL_NULL_ARGUMENT;
    uint8_t bytes[4] = {};
    const int32_t code = file->Read(bytes, sizeof bytes);
    // A failed read returns its code before the setting is touched, so the old value stays in
    // force.
    if (code != 0)
        return code;
    const uint32_t v =
        bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
    SetBuzzerSetting(static_cast<int32_t>(v));
    return 0;
}

QVEXTENDCOMMANDSTATE *CQvBzBuzzerMng::GetCommandState(uint32_t commandId)
{
    QVEXTENDCOMMANDSTATE *state = CQvSubMng::GetCommandState(commandId);
    if (state != nullptr && commandId == kCommandId)
        state->nCheck = m_setting.load();
    return state;
}

int CQvBzBuzzerMng::ExecCommand(uint32_t commandId)
{
    if (commandId != kCommandId)
        return 0;
    // Any non-zero setting counts as on, so a loaded 5 toggles to 0 and the next command gives 1.
    const int32_t now = m_setting.load() == 0 ? 1 : 0;
    m_setting.store(now);
    if (m_testMode && m_testWindow) {
        m_testWindow->Show(now != 0);
        m_testWindowShown = now != 0;
    }
    return 1;
}

int CQvBzBuzzerMng::OnCreate(uint32_t)
{
    SetCommandTable(kCommand, std::size(kCommand));
    if (m_testMode && !m_testWindow) {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        if (g_factory)
            m_testWindow = g_factory();
        if (m_testWindow)
            m_testWindow->Show(false);
        m_testWindowShown = false;
    }
    // A repeated OnCreate keeps the running worker; assigning over a joinable std::thread would
    // end the process.
    if (!m_thread.joinable()) {
        m_stop.store(false);
        m_thread = std::thread([this] { ThreadProc(); });
    }
    return 0;
}

int CQvBzBuzzerMng::OnExit()
{
    if (m_thread.joinable()) {
        {
            // Setting the flag under the lock keeps it from falling between Pause's check and its
            // wait, where the notification would be lost and the pause run its full time.
            std::lock_guard<std::mutex> lock(m_stopLock);
            m_stop.store(true);
        }
        m_stopped.notify_all();
        m_thread.join();
        m_stop.store(false);
    }
    // Released after the join, because PlayTone on the worker may still post to the window until
    // then.
    if (m_testWindow) {
        m_testWindow->Show(false);
        m_testWindow.reset();
        m_testWindowShown = false;
    }
    FreeCommandIcons();
    return 0;
}

void CQvBzBuzzerMng::Initialize()
{
    m_setting.store(0);
}

int CQvBzBuzzerMng::SetBuzzerSetting(int32_t setting)
{
    m_setting.store(setting);
    return 1;
}

int CQvBzBuzzerMng::SetAlarmTone(int32_t on, int32_t tone)
{
    // The tone is stored before the flag, so a worker that sees the flag go from off to on reads
    // the new tone.
    m_alarmTone.store(tone);
    m_alarmToneOn.store(on);
    return 1;
}

void CQvBzBuzzerMng::PlayTone(int32_t tone, uint32_t durationMs)
{
    const unsigned frequency = ToneFrequency(tone);
    if (!m_testMode) {
        if (frequency != 0)
            port::playTone(frequency, durationMs);
        return;
    }
    const LPARAM shown = frequency != 0 ? static_cast<LPARAM>(frequency) : static_cast<LPARAM>(tone);
    if (!m_testWindow)
        return;
    m_testWindow->PostTone(1, shown);
    std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
    m_testWindow->PostTone(0, shown);
}

void CQvBzBuzzerMng::Pause(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(m_stopLock);
    // The predicate ignores spurious wake-ups and returns at once when the stop flag is already
    // set.
    m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

void CQvBzBuzzerMng::ThreadProc()
{
    // Whatever the setting: the operator hears that the buzzer works.
    for (int32_t tone = 0; tone <= 2; ++tone) {
        PlayTone(tone, kStartupToneMs);
        Pause(kStartupGapMs);
    }
    while (!m_stop.load()) {
        // With an alarm sounding, a cycle is 500 ms of tone plus 500 ms of pause, about one
        // second; when silent, the values are polled about every 500 ms.
        if (m_setting.load() != 0 && m_alarmToneOn.load() != 0)
            PlayTone(m_alarmTone.load(), kCycleMs);
        Pause(kCycleMs);
    }
}
