// The TCP sockets of the support programs: blocking-style operations with
// time-outs over the platform's socket core (port::Socket), a client and a
// server, and a thread and worker base that runs one link in a loop.
//
// A socket may be used by two threads at once (one receiving, one sending)
// and closed by a third. Close shuts the connection down and signals the
// socket's wake-up, so every thread waiting on it returns 1 at once; the
// descriptor itself is freed only when the last call that holds it has
// returned, so a late call never reaches a descriptor number the system
// has meanwhile handed to another socket.
#pragma once

#include "port/socket.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace support
{

// The result of every socket operation.
enum SocketResult : int {
    kSocketOk = 0,
    kSocketClosed = 1,     // closed by the peer, or the socket was closed meanwhile
    kSocketTimeout = 2,    // the wait lasted the whole time-out
    kSocketEventError = 3, // the socket, its wake-up or the listener could not be made
    kSocketError = 4,      // no buffer, no socket, a refused connect or another error
};

class SocketBase
{
  public:
    SocketBase() = default;
    virtual ~SocketBase();
    SocketBase(const SocketBase &) = delete;
    SocketBase &operator=(const SocketBase &) = delete;

    // Close, then let the wake-up go: the socket needs its setter again.
    virtual void Release();
    // Connects or accepts (the client's Connect, the server's ListenAccept).
    virtual int Open(int timeoutMs) = 0;
    // Shuts the connection down, wakes every waiting thread and frees the
    // descriptor once no call holds it.
    virtual void Close();

    // Receives exactly `length` bytes; each wait lasts at most timeoutMs.
    virtual int ReceiveAll(uint8_t *buffer, std::size_t length, int timeoutMs, std::size_t *received);
    // Sends every byte; each wait lasts at most timeoutMs.
    virtual int SendAll(const uint8_t *data, std::size_t length, int timeoutMs, std::size_t *sent);
    // Receives 1 to `maximum` bytes: returns as soon as some have come.
    virtual int ReceiveSome(uint8_t *buffer, std::size_t maximum, int timeoutMs, std::size_t *received);

    // True while a connection is held.
    bool IsConnected() const;

  protected:
    struct Held {
        std::shared_ptr<port::Socket> socket;
        std::shared_ptr<port::WakeUp> wake;
        uint64_t generation = 0;
    };

    // Makes the wake-up (the setters); false when it cannot be made.
    bool CreateEvent();
    // A fresh wake-up for the connection about to be made, and the
    // generation it belongs to; false without the setter's wake-up.
    bool BeginOpen(std::shared_ptr<port::WakeUp> &wake, uint64_t &generation);
    // Makes `socket` the connection, unless a Close came after BeginOpen.
    bool Publish(std::shared_ptr<port::Socket> socket, uint64_t generation);
    // The connection and its wake-up for one call (no socket: none).
    Held Hold() const;
    // True when a Close has come since `generation`.
    bool ClosedSince(uint64_t generation) const;
    // Shuts down and lets go of what the lock guards; the caller holds it.
    virtual void CloseLocked();

    mutable std::mutex m_lock;
    bool m_hasEvent = false;
    std::shared_ptr<port::WakeUp> m_event;
    std::shared_ptr<port::Socket> m_socket;
    std::shared_ptr<port::Socket> m_pending; // a connect under way
    uint64_t m_generation = 0;               // counts the closes

  private:
    int Move(bool sending, uint8_t *buffer, std::size_t length, int timeoutMs, std::size_t *moved, bool some);
};

class ClientSocket : public SocketBase
{
  public:
    ~ClientSocket() override;
    // Makes the wake-up and keeps the peer; 0, or 3 (released) when the
    // wake-up cannot be made.
    int SetAddress(const std::array<uint8_t, 4> &address, uint16_t port);
    // Close, then connect with address reuse and without Nagle's delay:
    // 0, 2 after the time-out, 4 when refused, 3 when no socket can be made.
    int Connect(int timeoutMs);
    int Open(int timeoutMs) override { return Connect(timeoutMs); }

  private:
    std::array<uint8_t, 4> m_address{};
    uint16_t m_port = 0;
};

class ServerSocket : public SocketBase
{
  public:
    ~ServerSocket() override;
    // Makes the wake-up and keeps the port and the local address to listen
    // on ("0.0.0.0": any); 0, or 3 (released).
    int SetPort(uint16_t port, const std::string &listenAddress = "0.0.0.0");
    // Close, then listen (backlog 1) and accept one connection without time
    // limit; the listener is closed once connected, so a second peer is
    // refused while the first is held. 0; 3 when the listener cannot be
    // made or the accept fails; 1 when a Close came meanwhile.
    int ListenAccept();
    int Open(int) override { return ListenAccept(); }
    // The accepted peer's address (first byte first).
    std::array<uint8_t, 4> PeerAddress() const;

  protected:
    void CloseLocked() override;

  private:
    uint16_t m_port = 0;
    std::string m_listenAddress = "0.0.0.0";
    std::shared_ptr<port::Socket> m_listener;
    std::array<uint8_t, 4> m_peer{};
};

// A thread that runs the object's Run, then its Exit.
class ThreadBase
{
  public:
    ThreadBase() = default;
    virtual ~ThreadBase();
    ThreadBase(const ThreadBase &) = delete;
    ThreadBase &operator=(const ThreadBase &) = delete;

    // False when it runs already or no thread can be made.
    bool Start();
    // Waits without limit until the thread has ended.
    void WaitStopped();
    bool IsRunning() const { return m_running.load(); }

  protected:
    virtual void Run() = 0;
    virtual void Exit() {}

  private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

// Runs one link until stopped: open it (or sleep a second and try again),
// transfer one block after the other while connected, then close it.
class LinkWorker : public ThreadBase
{
  public:
    explicit LinkWorker(SocketBase &link, int openTimeoutMs = 0) : m_link(link), m_openTimeout(openTimeoutMs)
    {
    }

    // Sets the stop flag, releases the link socket (waking a blocked
    // receive, send or accept) and waits until the thread has ended.
    void Stop();
    // Stop without the wait: for stopping several workers that use each
    // other's sockets at once, before waiting for each.
    void RequestStop();
    bool IsConnected() const { return m_connected.load(); }
    // Ends the transfers at the next block.
    void ClearConnected() { m_connected.store(false); }
    bool IsStopping() const { return m_stop.load(); }

  protected:
    void Run() override;
    // True once the link is open.
    virtual bool Open() = 0;
    // Closes the link socket, then tells OnClosed.
    virtual void Close();
    // False when the transfer of a block failed.
    virtual bool Transfer() = 0;

    virtual void OnConnected() {}
    virtual void OnClosed() {}
    virtual void OnReceived(std::size_t) {}
    virtual void OnSent(std::size_t) {}

    // Sleeps up to ms, less when stopped meanwhile.
    void Pause(int ms);

    SocketBase &m_link;
    int m_openTimeout;

  private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_connected{false};
    std::mutex m_pauseLock;
    std::condition_variable m_pauseWake;
};

} // namespace support
