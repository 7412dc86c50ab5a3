// The running-time count of one unit model: a count of 600-second periods
// kept in a text file (section Quendal, key Plimsk) and a thread that adds
// one every period while it runs. Applying the count needs the unit's
// sub-CPU connection, which this system never makes: a stored count stays
// in the file for a later apply.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CmRunningTime
{
  public:
    static constexpr unsigned kPeriodSeconds = 600; // seconds per stored count

    explicit CmRunningTime(unsigned secondMs);
    ~CmRunningTime();
    CmRunningTime(const CmRunningTime &) = delete;
    CmRunningTime &operator=(const CmRunningTime &) = delete;

    // One second of the count: true when a stored count is due (and the
    // seconds start again).
    static bool Second(unsigned &seconds);

    // Writes the stored count back and hands a non-zero one to the unit's
    // counter: 0, or QV_CM_GENERAL when the file cannot be written; without
    // the sub-CPU connection QV_CM_UNIT_RESULT_1.
    static int Apply(const std::string &file, bool subCpuConnected);
    // Starts the counting thread on `file` unless it runs.
    void Start(const std::string &file);
    // Ends the counting thread; false when none ran.
    bool Stop();

  private:
    void Loop(const std::string &file);

    const unsigned m_secondMs;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
};
