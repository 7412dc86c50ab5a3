// Blocking TCP streams with poll-based time-outs (IPv4 only).
//
// A TcpClient owns one connected socket: made by connect() or handed out by
// TcpAcceptor::accept(). Every wait is bounded by the time-out the caller
// gives; nothing here retries for ever. Writing to a peer that has gone never
// raises a signal: it reports Closed or Error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace port
{

enum class NetResult {
    Ok,
    Timeout, // nothing arrived (or could be sent) within the time-out
    Closed,  // the peer closed the connection (a receive or send of 0 bytes)
    Error,   // the socket or the wait reported an error, or no socket is open
    Refused, // connect(): no connection could be made (refused, unreachable, bad address)
};

const char *toString(NetResult r);

class TcpClient
{
  public:
    TcpClient() = default;
    ~TcpClient();
    TcpClient(const TcpClient &) = delete;
    TcpClient &operator=(const TcpClient &) = delete;
    TcpClient(TcpClient &&other) noexcept;
    TcpClient &operator=(TcpClient &&other) noexcept;

    // Connects to a dotted IPv4 address (no name lookup). Address reuse is
    // allowed on the socket. Refused when the address is not dotted or the
    // peer refuses; Timeout when the connection is not made in time.
    NetResult connect(const std::string &ipv4, uint16_t port, int timeoutMs);

    bool isOpen() const { return fd_ >= 0; }

    // Sends every byte; each wait for the socket to take data lasts at most
    // timeoutMs.
    NetResult sendAll(const uint8_t *data, std::size_t size, int timeoutMs);

    // Receives exactly `size` bytes; each wait for data lasts at most
    // timeoutMs. On failure the bytes already received are lost.
    NetResult receiveExact(uint8_t *data, std::size_t size, int timeoutMs);

    // Receives what is there (1 to `capacity` bytes) after waiting at most
    // timeoutMs for the first byte; `received` holds the count on Ok.
    NetResult receiveSome(uint8_t *data, std::size_t capacity, int timeoutMs, std::size_t &received);

    // Shuts the connection down both ways and closes the socket.
    void close();

  private:
    explicit TcpClient(int fd) : fd_(fd) {}
    friend class TcpAcceptor;
    int fd_ = -1;
};

// A listening socket on a local IPv4 address.
class TcpAcceptor
{
  public:
    TcpAcceptor() = default;
    ~TcpAcceptor();
    TcpAcceptor(const TcpAcceptor &) = delete;
    TcpAcceptor &operator=(const TcpAcceptor &) = delete;

    // Listens on ipv4:port; port 0 takes an ephemeral port (see port()).
    bool listen(const std::string &ipv4, uint16_t port);
    uint16_t port() const { return port_; }
    bool isOpen() const { return fd_ >= 0; }

    // Waits at most timeoutMs for a connection; Ok with `client` connected.
    NetResult accept(TcpClient &client, int timeoutMs);

    void close();

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// The IPv4 addresses of the PC's interfaces, dotted.
std::vector<std::string> localIpv4Addresses();

} // namespace port
