/*
 * Runs a TCP listener whose accept thread gives each client its own thread and a fresh handler.
 * The handler is fed the received bytes, and its output is sent back. These threads share one Impl
 * and wait at most 50 ms per receive or accept, so they soon notice the stopping flag or a raised
 * generation. stop() must join them before it lets go of the Impl.
 */
#include "emulator/server.h"

#include "port/tcp_client.h"

#include <chrono>
#include <list>
#include <optional>

namespace emulator
{

struct Server::Impl {
    port::TcpAcceptor acceptor;
    HandlerFactory factory;
    std::atomic<bool> stopping{false};
    std::atomic<bool> refusing{false};
    std::atomic<uint64_t> generation{0}; // raised to drop every open connection
    std::atomic<int> open{0};            // connections being served
    std::mutex dropMutex;
    std::optional<std::chrono::steady_clock::time_point> dropAt;
    bool refuseAfterDrop = false;
    std::mutex mutex;
    std::list<std::thread> connections;
};

namespace
{

void serve(port::TcpClient client, std::unique_ptr<ProtocolHandler> handler, Server::Impl &impl,
           uint64_t generation)
{
    ++impl.open;
    uint8_t buf[65536];
    // The generation was read when the client was accepted. With 0 passed in, a raise to 1 ends
    // this loop at its next check.
    while (!impl.stopping.load() && impl.generation.load() == generation) {
        std::size_t got = 0;
        port::NetResult r = client.receiveSome(buf, sizeof buf, 50, got);
        if (r == port::NetResult::Timeout)
            continue;
        if (r != port::NetResult::Ok)
            break;
        HandlerOutput out = handler->onData(buf, got);
        if (!out.send.empty() &&
            client.sendAll(out.send.data(), out.send.size(), 2000) != port::NetResult::Ok)
            break;
        if (out.close)
            break;
    }
    // Closing before the count falls means a count of zero never includes a socket still open
    // here.
    client.close();
    --impl.open;
}

} // namespace

Server::~Server()
{
    stop();
}

int Server::connectionsOpen() const
{
    const std::shared_ptr<Impl> impl = impl_;
    return impl ? impl->open.load() : 0;
}

// Any running listener is stopped first, so a failed listen leaves the server stopped. The
// accepted and refused counters carry on across restarts.
bool Server::start(const std::string &address, uint16_t port, HandlerFactory factory)
{
    stop();
    auto impl = std::make_shared<Impl>();
    if (!impl->acceptor.listen(address, port))
        return false;
    impl->factory = std::move(factory);
    port_ = impl->acceptor.port();
    impl_ = impl;
    acceptThread_ = std::thread([this, impl] {
        while (!impl->stopping.load()) {
            {
                std::lock_guard<std::mutex> lock(impl->dropMutex);
                if (impl->dropAt && std::chrono::steady_clock::now() >= *impl->dropAt) {
                    impl->dropAt.reset();
                    // refusing is set before the generation rises, so refusing() already reads
                    // true when a client sees this drop.
                    if (impl->refuseAfterDrop)
                        impl->refusing.store(true);
                    ++impl->generation;
                }
            }
            port::TcpClient client;
            port::NetResult r = impl->acceptor.accept(client, 50);
            if (r == port::NetResult::Error)
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(10)); // no busy loop on a failing socket
            if (r != port::NetResult::Ok)
                continue;
            if (impl->refusing.load()) {
                ++refused_;
                client.close();
                continue;
            }
            ++accepted_;
            std::lock_guard<std::mutex> lock(impl->mutex);
            // std::ref is needed because std::thread copies its arguments. The factory runs on the
            // accept thread with the list locked.
            impl->connections.emplace_back(serve, std::move(client), impl->factory(), std::ref(*impl),
                                           impl->generation.load());
        }
    });
    return true;
}

// The accept thread is joined first so that no connection is added after the swap. Calling this
// from a handler would make a thread join itself.
void Server::stop()
{
    if (!impl_)
        return;
    impl_->stopping.store(true);
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::list<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        threads.swap(impl_->connections);
    }
    for (auto &t : threads)
        t.join();
    impl_->acceptor.close();
    impl_.reset();
    port_ = 0;
}

void Server::dropConnections()
{
    if (impl_)
        ++impl_->generation;
}

void Server::setRefusing(bool refusing)
{
    if (impl_)
        impl_->refusing.store(refusing);
}

bool Server::refusing() const
{
    return impl_ && impl_->refusing.load();
}

// A later call replaces the pending drop, and zero or less cancels it.
void Server::dropAfter(int ms, bool refuse)
{
    if (!impl_)
        return;
    std::lock_guard<std::mutex> lock(impl_->dropMutex);
    if (ms <= 0) {
        impl_->dropAt.reset();
        return;
    }
    impl_->dropAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    impl_->refuseAfterDrop = refuse;
}

} // namespace emulator
