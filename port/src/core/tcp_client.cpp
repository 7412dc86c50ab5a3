/*
 * Gives a TCP client and acceptor calls that wait no longer than a time limit. Each call passes
 * its work to the owned socket, and a negative limit counts as zero. An accepted connection is
 * placed in a client supplied by the caller.
 */
#include "port/tcp_client.h"

namespace port
{

namespace
{

int bounded(int timeoutMs)
{
    return timeoutMs < 0 ? 0 : timeoutMs;
}

} // namespace

NetResult TcpClient::connect(const std::string &ipv4, uint16_t port, int timeoutMs)
{
    // An earlier connection is dropped first, even if the new address then turns out to be
    // malformed.
    close();
    uint8_t address[4];
    if (!parseIpv4(ipv4, address))
        return NetResult::Refused;
    if (!socket_.create(false))
        return NetResult::Error;
    NetResult r =
        socket_.startConnect(address, port) ? socket_.waitConnect(bounded(timeoutMs)) : NetResult::Refused;
    // A timeout closes the socket too, so no half-made connection is left behind.
    if (r != NetResult::Ok)
        close();
    return r;
}

NetResult TcpClient::sendAll(const uint8_t *data, std::size_t size, int timeoutMs)
{
    // The count is dropped, so after a failure the caller cannot tell how much went out.
    std::size_t sent = 0;
    return socket_.sendAll(data, size, bounded(timeoutMs), sent);
}

NetResult TcpClient::receiveExact(uint8_t *data, std::size_t size, int timeoutMs)
{
    std::size_t received = 0;
    return socket_.receiveAll(data, size, bounded(timeoutMs), received);
}

NetResult TcpClient::receiveSome(uint8_t *data, std::size_t capacity, int timeoutMs, std::size_t &received)
{
    return socket_.receiveSome(data, capacity, bounded(timeoutMs), received);
}

bool TcpAcceptor::listen(const std::string &ipv4, uint16_t port)
{
    return socket_.listen(ipv4, port, 8);
}

// Returns null on failure. An acceptor without a valid wake_ is not handed out, because accept()
// passes it to the socket's wait.
std::unique_ptr<TcpAcceptor> TcpAcceptor::listen(const std::string &address, uint16_t port, int backlog,
                                                 std::string *error)
{
    auto acceptor = std::make_unique<TcpAcceptor>();
    if (!acceptor->wake_.valid()) {
        if (error)
            *error = "no wake-up descriptor";
        return nullptr;
    }
    if (!acceptor->socket_.listen(address, port, backlog, error))
        return nullptr;
    return acceptor;
}

NetResult TcpAcceptor::accept(TcpClient &client, int timeoutMs)
{
    return socket_.accept(client.socket_, bounded(timeoutMs), &wake_);
}

} // namespace port
