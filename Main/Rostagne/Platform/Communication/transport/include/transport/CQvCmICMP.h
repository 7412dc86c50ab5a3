// ICMP echo of one unit connection: an echo to the controller's address is
// started, carried on in the background and its outcome waited for later,
// so that the echoes of every connection can be under way at once.
//
// The pinger is process-wide: LoadIcmp puts in the system's, tests put in
// their own with SetPinger.
#pragma once

#include "port/icmp.h"

#include <cstdint>
#include <future>
#include <memory>

class CQvCmICMP
{
  public:
    CQvCmICMP() = default;
    virtual ~CQvCmICMP();
    CQvCmICMP(const CQvCmICMP &) = delete;
    CQvCmICMP &operator=(const CQvCmICMP &) = delete;

    // 1 when the system pinger is available (or one was set), else 0.
    static int LoadIcmp();
    static void UnloadIcmp();
    static void SetPinger(std::shared_ptr<port::Pinger> pinger);

    // 1 when the reply event was made now, 0 when it already exists.
    int CreateReplyEvent();
    void CloseReplyEvent();
    // 1 when an echo was started; 0 without a reply event or pinger, or
    // while the previous echo has not completed.
    int SendPing(const uint8_t address[4], uint32_t timeoutMs);
    // Waits for the echo's outcome (bounded by its time-out and a margin);
    // 1 when it was answered.
    int WaitPingReply();

  private:
    bool m_hasEvent = false;
    uint32_t m_timeoutMs = 0;
    std::future<bool> m_pending;
};
