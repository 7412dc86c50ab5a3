// The slave-mode relay: three workers pass the bytes of a master PC's unit
// link unchanged to the unit controller and back, and answer the master's
// launcher on the control port.
//
//   unit-controller worker  pings the controller until it answers, connects,
//                           then passes each block from it to the master
//   master worker           accepts one master on the communication port and
//                           passes each block from it to the controller
//   control worker          accepts one master on the control port and
//                           answers its restart and link-up requests
//
// Only masters between the settings' first and last master are served; any
// other peer is closed at once and logged.
#pragma once

#include "RelayLog.h"
#include "RelaySettings.h"

#include "port/icmp.h"
#include "support/Sockets.h"

#include <memory>
#include <vector>

// The control messages (big-endian but the result): request kind 1, length
// 4 and the command; response kind 0x1000, length 8, the command bytes as
// received and the result in little-endian order.
constexpr uint16_t kControlRequestKind = 1;
constexpr uint16_t kControlResponseKind = 0x1000;
constexpr uint32_t kControlRestartLink = 0x0701;
constexpr uint32_t kControlQueryLink = 0x0702;
constexpr int32_t kControlOk = 0;
constexpr int32_t kControlLinkDown = -5;
constexpr int32_t kControlInvalid = -2;
constexpr std::size_t kRelayBlock = 15000;
constexpr std::size_t kControlDiscardPiece = 1024;

class Relay
{
  public:
    Relay(const RelaySettings &settings, std::shared_ptr<port::Pinger> pinger, RelayLog &log);
    ~Relay();
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    // Prepares the three sockets and starts the workers; false (nothing
    // left running) when a socket or a thread cannot be made.
    bool Start();
    // Stops the workers and waits for them.
    void Stop();

  private:
    class BlockPasser;
    class NiosWorker;
    class MasterWorker;
    class ControlWorker;

    RelaySettings m_settings;
    std::shared_ptr<port::Pinger> m_pinger;
    RelayLog &m_log;
    support::ClientSocket m_nios;
    support::ServerSocket m_master;
    support::ServerSocket m_control;
    std::unique_ptr<NiosWorker> m_niosWorker;
    std::unique_ptr<MasterWorker> m_masterWorker;
    std::unique_ptr<ControlWorker> m_controlWorker;
};
