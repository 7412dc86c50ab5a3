// The TCP endpoint under a unit connection: a non-blocking socket with
// send-all and receive-all operations that move the whole buffer or stop
// with a result code, every wait bounded by the caller's time-out.
//
// Results: 0 all moved; 1205 socket error; 1206 a wait lasted the whole
// time-out; 1207 the peer closed or reset the connection; 1210 no socket.
// Every operation holds the socket lock from start to end, so a close from
// another thread waits for a running transfer to finish or time out.
#pragma once

#include "port/socket.h"
#include "port/sync.h"

#include <cstddef>
#include <cstdint>

class CQvCmSocket
{
  public:
    CQvCmSocket() = default;
    virtual ~CQvCmSocket();
    CQvCmSocket(const CQvCmSocket &) = delete;
    CQvCmSocket &operator=(const CQvCmSocket &) = delete;

    // 1 when a new socket was made; 0 when it cannot be made or one exists.
    int Create();
    // 1 when the connect completed or is under way, else 0.
    int StartConnect(const uint8_t address[4], uint16_t port);
    // 1 when the connect completed without error within the time-out.
    int WaitConnect(uint32_t timeoutMs);

    int SendAll(const void *buffer, std::size_t length, uint32_t timeoutMs, std::size_t &sent);
    int ReceiveAll(void *buffer, std::size_t length, uint32_t timeoutMs, std::size_t &received);
    // Receives what arrives within the time-out, up to `capacity` bytes:
    // 0 with the count when at least one byte came, else ReceiveAll's codes.
    int ReceiveSome(void *buffer, std::size_t capacity, uint32_t timeoutMs, std::size_t &received);

    int IsOpen();
    void Close();
    void CloseSocket();

    // 1 when the socket became ready for reading (or writing) within the
    // time-out; 0 on time-out, failure or without a socket.
    int WaitEvents(uint32_t timeoutMs, bool forWrite, port::NetEvents &events);

  private:
    port::CriticalSection m_lock;
    port::Socket m_socket;
};
