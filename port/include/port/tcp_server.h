// The remote driver's stream: reads and writes that shutdown() releases from
// any other thread. Streams come from the one listener, TcpAcceptor
// (port/tcp_client.h), which the first remote driver spelt TcpServer.
#pragma once

#include "port/socket.h"
#include "port/tcp_client.h"

#include <atomic>
#include <cstddef>

namespace port
{

// The remote driver's names for the listener and the socket results:
// Ready (Ok), TimedOut, Closed, ShutDown, Failed (Error).
using TcpServer = TcpAcceptor;
using NetWait = NetResult;

// One accepted connection. read() and write_all() may run on different
// threads; shutdown() may be called from a third one.
class TcpStream
{
  public:
    TcpStream(const TcpStream &) = delete;
    TcpStream &operator=(const TcpStream &) = delete;

    // Reads at most `size` bytes, waiting up to timeout_ms (-1: no limit)
    // when nothing has come yet. On Ready, *received holds the count (at
    // least 1). A reset, aborted or unconnected stream reads as Closed.
    NetWait read(void *buffer, std::size_t size, int timeout_ms, std::size_t *received);

    // Sends every byte unless the peer goes away or shutdown() is called;
    // returns the bytes sent.
    std::size_t write_all(const void *data, std::size_t size);

    // Releases a blocked read and shuts the connection down both ways.
    // Safe from any thread, any number of times.
    void shutdown();

    // The socket error number of the last failed read or write (0 when none).
    int last_error() const { return socket_.lastError(); }

  private:
    friend class TcpAcceptor;
    explicit TcpStream(Socket socket) : socket_(std::move(socket)) {}
    Socket socket_;
    WakeUp wake_;
    std::atomic<bool> shut_{false};
};

} // namespace port
