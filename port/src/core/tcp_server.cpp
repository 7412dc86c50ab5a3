/*
 * Serves TCP connections whose waits can be interrupted through a wake object. Streams pass theirs
 * to the socket when reading and writing, and shutdown() signals it.
 */
#include "port/tcp_server.h"

#include <cerrno>

namespace port
{

NetWait TcpStream::read(void *buffer, std::size_t size, int timeout_ms, std::size_t *received)
{
    *received = 0;
    if (shut_.load())
        return NetWait::ShutDown;
    NetResult r = socket_.receiveSome(static_cast<uint8_t *>(buffer), size, timeout_ms, *received, &wake_);
    if (r == NetResult::Error) {
        // What the remote driver counts as the client having gone.
        const int e = socket_.lastError();
        if (e == ECONNABORTED || e == EPIPE || e == ENOTCONN)
            return NetWait::Closed;
    }
    return r;
}

// A result below `size` is the only sign of a failure or an interruption, since the socket's own
// result is dropped.
std::size_t TcpStream::write_all(const void *data, std::size_t size)
{
    std::size_t sent = 0;
    socket_.sendAll(static_cast<const uint8_t *>(data), size, -1, sent, &wake_);
    return sent;
}

void TcpStream::shutdown()
{
    // The flag is set before the signal, so a reader that wakes and calls read() again gets
    // ShutDown.
    shut_.store(true);
    wake_.signal();
    socket_.shutdown();
}

NetWait TcpAcceptor::accept(int timeoutMs, std::unique_ptr<TcpStream> *client)
{
    client->reset();
    Socket accepted;
    NetResult r = socket_.accept(accepted, timeoutMs, &wake_);
    if (r != NetResult::Ok)
        return r;
    std::unique_ptr<TcpStream> stream(new TcpStream(std::move(accepted)));
    // The stream is dropped and `*client` stays null.
    if (!stream->wake_.valid())
        return NetWait::Failed;
    *client = std::move(stream);
    return NetWait::Ready;
}

} // namespace port
