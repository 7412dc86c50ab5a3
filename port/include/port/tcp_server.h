// TCP listener and accepted stream connections.
//
// A server listens on one address and port (port 0 picks an ephemeral port;
// port() tells which). accept() and TcpStream::read() wait with a time-out,
// and shutdown() from any other thread releases a blocked accept or read at
// once. Objects are created by factories and never half-built: a failed
// listen returns nothing and says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace port {

// Result of a wait on a socket.
enum class NetWait {
    Ready,    // data (or a client) is there
    TimedOut, // nothing within the time-out
    Closed,   // the peer closed the stream (read only)
    ShutDown, // shutdown() was called on this object
    Failed    // a socket error
};

// One accepted connection. read() and write_all() may run on different
// threads; shutdown() may be called from a third one.
class TcpStream {
public:
    ~TcpStream();
    TcpStream(const TcpStream &) = delete;
    TcpStream &operator=(const TcpStream &) = delete;

    // Reads at most `size` bytes, waiting up to timeout_ms (-1: no limit).
    // On Ready, *received holds the count (at least 1).
    NetWait read(void *buffer, std::size_t size, int timeout_ms, std::size_t *received);

    // Sends every byte unless the peer goes away; returns the bytes sent.
    std::size_t write_all(const void *data, std::size_t size);

    // Releases a blocked read and shuts the connection down both ways.
    // Safe from any thread, any number of times.
    void shutdown();

    // The socket error number of the last failed read or write (0 when none).
    int last_error() const { return last_error_; }

private:
    friend class TcpServer;
    TcpStream(int fd, int wake_read, int wake_write);
    int fd_;
    int wake_read_;
    int wake_write_;
    int last_error_ = 0;
};

class TcpServer {
public:
    // Listens on `address` (dotted IPv4; "0.0.0.0" for every local address)
    // and `port` (0: an ephemeral one). Returns nothing on failure, with the
    // reason in *error when given.
    static std::unique_ptr<TcpServer> listen(const std::string &address, std::uint16_t port, int backlog,
                                             std::string *error = nullptr);
    ~TcpServer();
    TcpServer(const TcpServer &) = delete;
    TcpServer &operator=(const TcpServer &) = delete;

    // The port actually bound.
    std::uint16_t port() const { return port_; }

    // Waits up to timeout_ms (-1: no limit) for a client. On Ready, *client
    // holds the connection.
    NetWait accept(int timeout_ms, std::unique_ptr<TcpStream> *client);

    // Releases a blocked accept and stops listening. Safe from any thread.
    void shutdown();

private:
    TcpServer(int fd, int wake_read, int wake_write, std::uint16_t port);
    int fd_;
    int wake_read_;
    int wake_write_;
    std::uint16_t port_;
};

} // namespace port
