/*
 * Keeps a count in a profile file and raises it from a thread that wakes once a second of
 * m_secondMs milliseconds. The file is the only store: the thread reads and writes it anew for
 * each period, and Apply reads it on the caller's thread.
 */
#include "CmRunningTime.h"

#include "QvTypes.h"

#include "port/profile.h"

#include <chrono>
#include <cstdlib>
#include <limits>

namespace
{

uint32_t ReadStoredCount(const std::string &file)
{
    const std::string text = port::profileString(file, "Quendal", "Plimsk", "0");
    char *end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // Text without leading digits and values beyond 32 bits count as 0: "abc" and "4294967296"
    // give 0, while "12x" gives 12.
    if (end == text.c_str() || v > std::numeric_limits<uint32_t>::max())
        return 0;
    return static_cast<uint32_t>(v);
}

bool WriteStoredCount(const std::string &file, uint64_t count)
{
    return port::writeProfileString(file, "Quendal", "Plimsk", std::to_string(count));
}

} // namespace

CmRunningTime::CmRunningTime(unsigned secondMs) : m_secondMs(secondMs) {}

CmRunningTime::~CmRunningTime()
{
    Stop();
}

bool CmRunningTime::Second(unsigned &seconds)
{
    // From 0, calls 1 to 599 return false; call 600 returns true and sets the seconds back to 0.
    if (++seconds < kPeriodSeconds)
        return false;
    seconds = 0;
    return true;
}

int CmRunningTime::Apply(const std::string &file, bool subCpuConnected)
{
    const uint32_t count = ReadStoredCount(file);
    // Writing the count back proves that the file can be written and replaces unreadable text with
    // a plain number.
    if (!WriteStoredCount(file, count))
        return QV_CM_GENERAL;
    if (count == 0)
        return QV_OK;
    // The unit's counter is reached only through the sub-CPU connection of
    // unit 1; without it the stored count stays for a later apply.
    if (!subCpuConnected)
        return QV_CM_UNIT_RESULT_1;
    return QV_CM_GENERAL;
}

void CmRunningTime::Start(const std::string &file)
{
    if (m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = false;
    }
    m_thread = std::thread([this, file] { Loop(file); });
}

bool CmRunningTime::Stop()
{
    if (!m_thread.joinable())
        return false;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined without the lock held, as the loop needs it to leave its wait. Seconds of an
    // unfinished period are dropped.
    m_thread.join();
    m_stop = false;
    return true;
}

void CmRunningTime::Loop(const std::string &file)
{
    const auto second = std::chrono::milliseconds(m_secondMs);
    unsigned seconds = 0;
    std::unique_lock<std::mutex> g(m_lock);
    for (;;) {
        if (m_wake.wait_for(g, second, [this] { return m_stop; }))
            return;
        if (!Second(seconds))
            continue;
        const uint32_t count = ReadStoredCount(file);
        // At the 32-bit maximum the count stays, since one more would be read back as 0.
        WriteStoredCount(file, count == std::numeric_limits<uint32_t>::max() ? count : count + 1ull);
    }
}
