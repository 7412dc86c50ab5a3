// The unit emulator's TCP server: one listening port per protocol, one
// thread per accepted connection, and a protocol handler per connection
// that turns received bytes into replies. Handlers know nothing of sockets.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace emulator
{

// What a handler wants done after some received bytes.
struct HandlerOutput {
    std::vector<uint8_t> send; // bytes to send back now
    bool close = false;        // close the connection after sending
};

class ProtocolHandler
{
  public:
    virtual ~ProtocolHandler() = default;
    // Bytes as they arrive, split anywhere.
    virtual HandlerOutput onData(const uint8_t *data, std::size_t size) = 0;
};

using HandlerFactory = std::function<std::unique_ptr<ProtocolHandler>()>;

class Server
{
  public:
    Server() = default;
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Listens on address:port (0 = an ephemeral port) and serves each
    // connection with a handler from `factory`. False when it cannot listen.
    bool start(const std::string &address, uint16_t port, HandlerFactory factory);
    uint16_t port() const { return port_; }
    // Closes the listening socket and every connection, and joins the threads.
    void stop();

    int connectionsAccepted() const { return accepted_.load(); }
    // Connections open now (a peer's close is seen within 50 ms).
    int connectionsOpen() const;

    // Scripted loss of the unit. Closes every open connection now; the
    // listening socket stays.
    void dropConnections();
    // While refusing, every new connection is closed as soon as it is accepted.
    void setRefusing(bool refusing);
    bool refusing() const;
    int connectionsRefused() const { return refused_.load(); }
    // Drops every connection `ms` from now (and then refuses new ones when
    // `refuse`); a later call replaces the earlier one, 0 ms cancels it.
    void dropAfter(int ms, bool refuse);

  public:
    struct Impl; // the listening side, shared with the connection threads

  private:
    std::shared_ptr<Impl> impl_;
    std::thread acceptThread_;
    std::atomic<int> accepted_{0};
    std::atomic<int> refused_{0};
    uint16_t port_ = 0;
};

} // namespace emulator
