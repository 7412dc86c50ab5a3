// The TCP listener, and the wake-able stream of the remote driver.
//
// A server listens on one address and port (port 0 picks an ephemeral port;
// port() tells which) and hands out either kind of stream: a TcpStream,
// whose read() and write_all() shutdown() releases from any other thread,
// or a timed TcpClient (port/tcp_client.h). accept() waits with a time-out
// and shutdown() releases a blocked accept at once. Objects are created by
// factories and never half-built: a failed listen returns nothing and says
// why.
#pragma once

#include "port/socket.h"
#include "port/tcp_client.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace port {

// The remote driver names the socket results this way: Ready (Ok),
// TimedOut, Closed, ShutDown, Failed (Error).
using NetWait = NetResult;

// One accepted connection. read() and write_all() may run on different
// threads; shutdown() may be called from a third one.
class TcpStream {
public:
    TcpStream(const TcpStream &) = delete;
    TcpStream &operator=(const TcpStream &) = delete;

    // Reads at most `size` bytes, waiting up to timeout_ms (-1: no limit)
    // when nothing has come yet. On Ready, *received holds the count (at
    // least 1). A reset or aborted connection reads as Closed.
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
    friend class TcpServer;
    explicit TcpStream(Socket socket) : socket_(std::move(socket)) {}
    Socket socket_;
    WakeUp wake_;
    std::atomic<bool> shut_{false};
};

class TcpServer {
public:
    // Listens on `address` (dotted IPv4; "0.0.0.0" for every local address)
    // and `port` (0: an ephemeral one). Returns nothing on failure, with the
    // reason in *error when given.
    static std::unique_ptr<TcpServer> listen(const std::string &address, std::uint16_t port, int backlog,
                                             std::string *error = nullptr);
    TcpServer(const TcpServer &) = delete;
    TcpServer &operator=(const TcpServer &) = delete;

    // The port actually bound.
    std::uint16_t port() const { return socket_.localPort(); }

    // Waits up to timeout_ms (-1: no limit) for a client. On Ready, *client
    // holds the connection.
    NetWait accept(int timeout_ms, std::unique_ptr<TcpStream> *client);
    // The same for a timed stream: Ok with `client` connected.
    NetResult accept(int timeout_ms, TcpClient &client);

    // Releases a blocked accept; every later accept ends with ShutDown.
    // Safe from any thread.
    void shutdown();

private:
    TcpServer() = default;
    Socket socket_;
    WakeUp wake_;
};

} // namespace port
