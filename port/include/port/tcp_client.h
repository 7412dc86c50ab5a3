// Timed TCP streams over the socket core (IPv4 only), and the one listener.
//
// A TcpClient owns one connected socket: made by connect() or handed out by
// TcpAcceptor::accept(). Every wait is bounded by the time-out the caller
// gives (a negative time-out counts as 0); nothing here retries for ever.
// Writing to a peer that has gone never raises a signal: it reports Closed
// or Error.
#pragma once

#include "port/socket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace port
{

class TcpClient
{
  public:
    TcpClient() = default;
    TcpClient(TcpClient &&other) noexcept = default;
    TcpClient &operator=(TcpClient &&other) noexcept = default;

    // Connects to a dotted IPv4 address (no name lookup). Address reuse is
    // allowed on the socket. Refused when the address is not dotted or the
    // peer refuses; Timeout when the connection is not made in time.
    NetResult connect(const std::string &ipv4, uint16_t port, int timeoutMs);

    bool isOpen() const { return socket_.isOpen(); }

    // Sends every byte; each wait for the socket to take data lasts at most
    // timeoutMs.
    NetResult sendAll(const uint8_t *data, std::size_t size, int timeoutMs);

    // Receives exactly `size` bytes; each wait for data lasts at most
    // timeoutMs. On failure the bytes already received are lost.
    NetResult receiveExact(uint8_t *data, std::size_t size, int timeoutMs);

    // Receives what is there (1 to `capacity` bytes), waiting at most
    // timeoutMs when nothing has come yet; `received` holds the count on Ok.
    NetResult receiveSome(uint8_t *data, std::size_t capacity, int timeoutMs, std::size_t &received);

    // Shuts the connection down both ways and closes the socket.
    void close() { socket_.close(); }

  private:
    friend class TcpAcceptor;
    Socket socket_;
};

class TcpStream; // port/tcp_server.h

// The listening socket on a local IPv4 address. It hands out timed streams
// (TcpClient) or the remote driver's wake-able TcpStream (port/tcp_server.h),
// and shutdown() releases a blocked accept from any other thread.
class TcpAcceptor
{
  public:
    TcpAcceptor() = default;
    TcpAcceptor(const TcpAcceptor &) = delete;
    TcpAcceptor &operator=(const TcpAcceptor &) = delete;

    // Listens on ipv4:port (backlog 8); port 0 takes an ephemeral port (see port()).
    bool listen(const std::string &ipv4, uint16_t port);
    // The same as a factory that never hands out a half-built listener:
    // nothing on failure, with the reason in *error when given.
    static std::unique_ptr<TcpAcceptor> listen(const std::string &address, uint16_t port, int backlog,
                                               std::string *error = nullptr);

    uint16_t port() const { return socket_.localPort(); }
    bool isOpen() const { return socket_.isOpen(); }

    // Waits at most timeoutMs (negative: 0, as every timed wait) for a
    // connection; Ok with `client` connected.
    NetResult accept(TcpClient &client, int timeoutMs);
    // The same for a wake-able stream, whose waits have no limit when the
    // time-out is negative; Ok (Ready) with *client set.
    NetResult accept(int timeoutMs, std::unique_ptr<TcpStream> *client);

    // Releases a blocked accept; every later accept ends with ShutDown.
    // Safe from any thread.
    void shutdown() { wake_.signal(); }

    void close() { socket_.close(); }

  private:
    Socket socket_;
    WakeUp wake_;
};

} // namespace port
