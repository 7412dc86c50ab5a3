// Timed TCP streams over the socket core (IPv4 only).
//
// A TcpClient owns one connected socket: made by connect() or handed out by
// TcpServer::accept(). Every wait is bounded by the time-out the caller
// gives (a negative time-out counts as 0); nothing here retries for ever.
// Writing to a peer that has gone never raises a signal: it reports Closed
// or Error.
#pragma once

#include "port/socket.h"

#include <cstddef>
#include <cstdint>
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
    friend class TcpServer;
    Socket socket_;
};

} // namespace port
