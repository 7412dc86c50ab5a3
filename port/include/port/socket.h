// The one descriptor core under every TCP socket of the system (IPv4 only).
//
// A Socket owns one non-blocking, close-on-exec descriptor: a stream made by
// create() and a connect, a listener made by listen(), or a stream handed out
// by accept(). Every operation tries once before it waits, every wait is
// bounded by the time-out the caller gives (a negative time-out waits without
// a limit) and ends at once when the caller's WakeUp is signalled. Writing to
// a peer that has gone never raises a signal.
//
// The facades over it: TcpClient (port/tcp_client.h: timed streams),
// TcpServer and TcpStream (port/tcp_server.h: the one listener, and the
// wake-able stream of the remote driver), and the unit link's CQvCmSocket.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace port
{

// The result of every socket operation.
enum class NetResult {
    Ok,         // the bytes moved, the connection was made, or the wait saw the socket ready
    WouldBlock, // a single attempt: nothing can move now
    Timeout,    // a wait lasted the whole time-out
    Closed,     // the peer closed (a receive of 0 bytes) or reset the connection
    Error,      // any other socket or wait error, or no socket is held
    Refused,    // connect: no connection could be made (refused, unreachable, bad address)
    ShutDown,   // the caller's WakeUp was signalled

    // The remote driver's spellings of the same results (port/tcp_server.h).
    Ready = Ok,
    TimedOut = Timeout,
    Failed = Error,
};

const char *toString(NetResult r);

// What a wait saw on the socket.
struct NetEvents {
    bool readable = false;
    bool writable = false;
    bool closed = false; // hang-up, or a reset reported
    bool error = false;  // another error reported
};

// Ends the waits of the sockets it is passed to, from any thread. Once
// signalled it stays signalled: every later wait ends at once.
class WakeUp
{
  public:
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp &) = delete;
    WakeUp &operator=(const WakeUp &) = delete;

    // False when no descriptor could be made; such a WakeUp never wakes.
    bool valid() const { return fd_ >= 0; }
    void signal();

  private:
    friend class Socket;
    int fd_ = -1;
};

class Socket
{
  public:
    Socket() = default;
    ~Socket();
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    Socket(Socket &&other) noexcept;
    Socket &operator=(Socket &&other) noexcept;

    bool isOpen() const { return fd_ >= 0; }

    // Makes a stream socket with address reuse, and without Nagle's delay
    // when noDelay is set. False when one is already held (it stays) or none
    // can be made.
    bool create(bool noDelay);

    // Starts a connect to address (first byte first) and port. True when it
    // completed at once or is under way.
    bool startConnect(const uint8_t address[4], uint16_t port);
    // Waits for the connect under way: Ok when it completed without error,
    // Timeout, ShutDown when `wake` was signalled, or Refused for any error
    // (or no socket).
    NetResult waitConnect(int timeoutMs, const WakeUp *wake = nullptr);

    // Listens on a dotted address and a port (0: an ephemeral one); accepted
    // streams get no Nagle delay. False with the reason in *error when given.
    bool listen(const std::string &address, uint16_t port, int backlog, std::string *error = nullptr);
    // The port bound by listen() (0 when none).
    uint16_t localPort() const;
    // The connected peer's IPv4 address (first byte first); false when
    // there is none.
    bool peerAddress(uint8_t out[4]) const;
    // Takes a waiting client into `client`; Ok, Timeout, ShutDown or Error.
    NetResult accept(Socket &client, int timeoutMs, const WakeUp *wake = nullptr);

    // One attempt: Ok with `moved` >= 1, WouldBlock, Closed or Error.
    NetResult sendOnce(const uint8_t *data, std::size_t size, std::size_t &moved);
    NetResult receiveOnce(uint8_t *data, std::size_t size, std::size_t &moved);

    // Waits for the socket to become readable (or writable): Ok with what
    // was seen, Timeout, ShutDown, or Error (a failed wait, no socket).
    NetResult wait(bool forWrite, int timeoutMs, NetEvents *events = nullptr, const WakeUp *wake = nullptr);

    // Sends every byte; each wait for room lasts at most timeoutMs, so a
    // transfer that keeps moving may take longer in all. `sent` holds the
    // count moved, also on failure.
    NetResult sendAll(const uint8_t *data, std::size_t size, int timeoutMs, std::size_t &sent,
                      const WakeUp *wake = nullptr);
    // Receives what is there, 1 to `capacity` bytes: tries once and waits
    // only when nothing has come yet, at most timeoutMs in all.
    NetResult receiveSome(uint8_t *data, std::size_t capacity, int timeoutMs, std::size_t &received,
                          const WakeUp *wake = nullptr);
    // Receives exactly `size` bytes; each wait lasts at most timeoutMs.
    // `received` holds the count moved, also on failure.
    NetResult receiveAll(uint8_t *data, std::size_t size, int timeoutMs, std::size_t &received,
                         const WakeUp *wake = nullptr);

    // The error number of the last failed attempt (0 when none).
    int lastError() const { return lastError_.load(); }

    // Shuts the connection down both ways; the descriptor stays held.
    // Safe from another thread while one waits.
    void shutdown();
    // Shuts down and closes the descriptor.
    void close();

  private:
    explicit Socket(int fd) : fd_(fd) {}
    NetResult moveOnce(bool sending, uint8_t *data, std::size_t size, std::size_t &moved);
    NetResult moveAll(bool sending, uint8_t *data, std::size_t size, int timeoutMs, std::size_t &moved,
                      const WakeUp *wake);
    NetResult failed(int error, NetResult result);

    int fd_ = -1;
    uint16_t localPort_ = 0;
    std::atomic<int> lastError_{0};
};

// A dotted IPv4 address as four bytes, first byte first.
bool parseIpv4(const std::string &text, uint8_t out[4]);

// The IPv4 addresses of the PC's interfaces, dotted (port/net_interfaces.h).
std::vector<std::string> localIpv4Addresses();

} // namespace port
