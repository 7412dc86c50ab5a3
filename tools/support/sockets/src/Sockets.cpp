/*
 * Runs timed TCP transfers that another thread can break off, and loops one link over them. m_lock
 * guards the pointers and the close counter but is not held while a call waits on the network; the
 * call works on shared copies instead. An open notes the counter in BeginOpen and stores its
 * connection only if it is unchanged, so a Close in between wins. A setter must run before the
 * first open and again after Release.
 */
#include "support/Sockets.h"

namespace support
{

// ---- base ---------------------------------------------------------------

SocketBase::~SocketBase()
{
    // Virtual calls no longer reach a derived class here, so ClientSocket and ServerSocket call
    // Release in their own destructors; for the server that is what still closes the listener
    // through its CloseLocked.
    SocketBase::Release();
}

void SocketBase::Release()
{
    std::lock_guard<std::mutex> g(m_lock);
    CloseLocked();
    m_event.reset();
    m_hasEvent = false;
}

void SocketBase::Close()
{
    std::lock_guard<std::mutex> g(m_lock);
    CloseLocked();
}

void SocketBase::CloseLocked()
{
    // Counted even when nothing is held, so that an open still under way finds out about this
    // close.
    ++m_generation;
    // Shutting down ends what the peer and the kernel still do with the
    // connection; the descriptor goes with the last holder.
    if (m_socket) {
        m_socket->shutdown();
        m_socket.reset();
    }
    if (m_pending) {
        m_pending->shutdown();
        m_pending.reset();
    }
    if (m_event)
        m_event->signal();
}

bool SocketBase::IsConnected() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_socket != nullptr;
}

bool SocketBase::CreateEvent()
{
    auto wake = std::make_shared<port::WakeUp>();
    if (!wake->valid())
        return false;
    std::lock_guard<std::mutex> g(m_lock);
    m_event = std::move(wake);
    m_hasEvent = true;
    return true;
}

bool SocketBase::BeginOpen(std::shared_ptr<port::WakeUp> &wake, uint64_t &generation)
{
    // A wake-up once signalled stays so: each connection gets its own.
    auto fresh = std::make_shared<port::WakeUp>();
    std::lock_guard<std::mutex> g(m_lock);
    // m_hasEvent is false before the setter and after Release, which is how a released socket
    // refuses to open again.
    if (!m_hasEvent || !fresh->valid())
        return false;
    m_event = fresh;
    wake = std::move(fresh);
    // Taken under the same lock that installs the wake-up: a later Close both signals this wake-up
    // and moves the counter.
    generation = m_generation;
    return true;
}

bool SocketBase::Publish(std::shared_ptr<port::Socket> socket, uint64_t generation)
{
    std::lock_guard<std::mutex> g(m_lock);
    // Check and store share one lock; with a gap between them a Close could pass unnoticed and
    // leave the new connection open.
    if (m_generation != generation)
        return false;
    m_pending.reset();
    m_socket = std::move(socket);
    return true;
}

SocketBase::Held SocketBase::Hold() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return Held{m_socket, m_event, m_generation};
}

bool SocketBase::ClosedSince(uint64_t generation) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_generation != generation;
}

int SocketBase::Move(bool sending, uint8_t *buffer, std::size_t length, int timeoutMs, std::size_t *moved,
                     bool some)
{
    if (moved != nullptr)
        *moved = 0;
    if (buffer == nullptr)
        return kSocketError;
    const Held held = Hold();
    if (!held.socket)
        return kSocketError;
    if (length == 0)
        return kSocketOk;
    std::size_t done = 0;
    port::NetResult r;
    if (some)
        r = held.socket->receiveSome(buffer, length, timeoutMs, done, held.wake.get());
    else if (sending)
        r = held.socket->sendAll(buffer, length, timeoutMs, done, held.wake.get());
    else
        r = held.socket->receiveAll(buffer, length, timeoutMs, done, held.wake.get());
    if (moved != nullptr)
        *moved = done;
    switch (r) {
    case port::NetResult::Ok:
        return kSocketOk;
    case port::NetResult::Timeout:
        return kSocketTimeout;
    case port::NetResult::Closed:
    case port::NetResult::ShutDown:
        return kSocketClosed;
    default:
        // An error that follows our own Close counts as closed: a call that took generation 4 and
        // now finds 5 returns kSocketClosed.
        return ClosedSince(held.generation) ? kSocketClosed : kSocketError;
    }
}

int SocketBase::ReceiveAll(uint8_t *buffer, std::size_t length, int timeoutMs, std::size_t *received)
{
    return Move(false, buffer, length, timeoutMs, received, false);
}

int SocketBase::SendAll(const uint8_t *data, std::size_t length, int timeoutMs, std::size_t *sent)
{
    // The send side only reads the buffer.
    return Move(true, const_cast<uint8_t *>(data), length, timeoutMs, sent, false);
}

int SocketBase::ReceiveSome(uint8_t *buffer, std::size_t maximum, int timeoutMs, std::size_t *received)
{
    return Move(false, buffer, maximum, timeoutMs, received, true);
}

// ---- client -------------------------------------------------------------

ClientSocket::~ClientSocket()
{
    Release();
}

int ClientSocket::SetAddress(const std::array<uint8_t, 4> &address, uint16_t port)
{
    if (!CreateEvent()) {
        Release();
        return kSocketEventError;
    }
    std::lock_guard<std::mutex> g(m_lock);
    m_address = address;
    m_port = port;
    return kSocketOk;
}

int ClientSocket::Connect(int timeoutMs)
{
    // Comes before BeginOpen because it raises the counter itself; the other way round this
    // connect would always look closed.
    Close();
    std::shared_ptr<port::WakeUp> wake;
    uint64_t generation = 0;
    if (!BeginOpen(wake, generation))
        return kSocketEventError;
    auto socket = std::make_shared<port::Socket>();
    if (!socket->create(true))
        return kSocketEventError;
    std::array<uint8_t, 4> address;
    uint16_t port;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // A Close since BeginOpen found no pending socket to shut down, so it is noticed here
        // before the connect starts.
        if (m_generation != generation)
            return kSocketClosed;
        m_pending = socket; // a Close meanwhile ends the wait below
        address = m_address;
        port = m_port;
    }
    if (!socket->startConnect(address.data(), port)) {
        Close();
        return kSocketError;
    }
    const port::NetResult r = socket->waitConnect(timeoutMs, wake.get());
    if (r != port::NetResult::Ok) {
        // Asked before the Close below, which raises the counter and would make every failure look
        // like a close.
        const bool closedMeanwhile = ClosedSince(generation);
        Close();
        if (r == port::NetResult::ShutDown || closedMeanwhile)
            return kSocketClosed;
        return r == port::NetResult::Timeout ? kSocketTimeout : kSocketError;
    }
    return Publish(std::move(socket), generation) ? kSocketOk : kSocketClosed;
}

// ---- server -------------------------------------------------------------

ServerSocket::~ServerSocket()
{
    Release();
}

int ServerSocket::SetPort(uint16_t port, const std::string &listenAddress)
{
    if (!CreateEvent()) {
        Release();
        return kSocketEventError;
    }
    std::lock_guard<std::mutex> g(m_lock);
    m_port = port;
    m_listenAddress = listenAddress;
    return kSocketOk;
}

void ServerSocket::CloseLocked()
{
    // A listener still open releases the thread blocked in accepting.
    if (m_listener) {
        m_listener->shutdown();
        m_listener.reset();
    }
    SocketBase::CloseLocked();
}

int ServerSocket::ListenAccept()
{
    Close();
    std::shared_ptr<port::WakeUp> wake;
    uint64_t generation = 0;
    if (!BeginOpen(wake, generation))
        return kSocketEventError;
    std::string address;
    uint16_t port;
    {
        std::lock_guard<std::mutex> g(m_lock);
        address = m_listenAddress;
        port = m_port;
    }
    auto listener = std::make_shared<port::Socket>();
    if (!listener->listen(address, port, 1))
        return kSocketEventError;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Close can shut down only a registered listener; if it came while this one was being
        // made, the listener is dropped here.
        if (m_generation != generation)
            return kSocketClosed;
        m_listener = listener;
    }
    auto client = std::make_shared<port::Socket>();
    const port::NetResult r = listener->accept(*client, -1, wake.get());
    {
        // Connected or not, the listener goes: a second peer is refused.
        std::lock_guard<std::mutex> g(m_lock);
        if (m_listener == listener)
            m_listener.reset();
    }
    listener.reset();
    if (r != port::NetResult::Ok) {
        const bool closedMeanwhile = ClosedSince(generation);
        Close();
        return r == port::NetResult::ShutDown || closedMeanwhile ? kSocketClosed : kSocketEventError;
    }
    std::array<uint8_t, 4> peer{};
    client->peerAddress(peer.data());
    std::lock_guard<std::mutex> g(m_lock);
    // The peer address and the socket are stored under one lock, so the address changes together
    // with the connection. After a Close, the accepted client is dropped on return.
    if (m_generation != generation)
        return kSocketClosed;
    m_peer = peer;
    m_socket = std::move(client);
    return kSocketOk;
}

std::array<uint8_t, 4> ServerSocket::PeerAddress() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_peer;
}

// ---- threads ------------------------------------------------------------

ThreadBase::~ThreadBase()
{
    // Only waits: nothing here tells Run to end, so a LinkWorker needs Stop before it is
    // destroyed.
    WaitStopped();
}

bool ThreadBase::Start()
{
    if (m_running.load())
        return false;
    // A thread that has ended still has to be joined: assigning to a joinable std::thread ends the
    // program.
    WaitStopped();
    // Set before the thread exists; set afterwards, it could overwrite the false of a Run that
    // ended quickly.
    m_running.store(true);
    try {
        m_thread = std::thread([this] {
            Run();
            Exit();
            m_running.store(false);
        });
    } catch (...) {
        m_running.store(false);
        return false;
    }
    return true;
}

void ThreadBase::WaitStopped()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void LinkWorker::Run()
{
    // m_stop is never set back to false, so a worker stopped once runs no further link. A failed
    // open waits a second; a link that ended is reopened at once.
    while (!m_stop.load()) {
        if (!Open()) {
            Pause(1000);
            continue;
        }
        m_connected.store(true);
        OnConnected();
        while (!m_stop.load() && m_connected.load() && Transfer()) {
        }
        m_connected.store(false);
        Close();
    }
}

void LinkWorker::Close()
{
    m_link.Close();
    OnClosed();
}

void LinkWorker::RequestStop()
{
    // The flag goes first: Release wakes the blocked thread, which must then see the stop instead
    // of opening again.
    m_stop.store(true);
    {
        // Taking the lock for a moment makes sure Pause has either not yet tested the flag or is
        // already waiting; otherwise the notify could fall between the two and the pause would
        // last its full time.
        std::lock_guard<std::mutex> g(m_pauseLock);
    }
    m_pauseWake.notify_all();
    // Release rather than Close: with the wake-up gone, an open that starts afterwards fails.
    m_link.Release();
}

void LinkWorker::Stop()
{
    RequestStop();
    WaitStopped();
}

void LinkWorker::Pause(int ms)
{
    std::unique_lock<std::mutex> g(m_pauseLock);
    m_pauseWake.wait_for(g, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

} // namespace support
