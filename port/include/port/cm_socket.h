// A non-blocking IPv4 TCP stream socket whose waits go through poll.
//
// The unit link's socket layer builds its send-all and receive-all
// operations on these primitives: one attempt to move bytes, and a bounded
// wait for the socket to become ready. Nothing here blocks without a limit,
// and writing to a peer that has gone never raises a signal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace port {

class CmSocket {
public:
    // The outcome of one attempt to move bytes.
    enum class Io {
        Ok,          // at least one byte moved
        WouldBlock,  // nothing can move now
        Closed,      // the peer closed (0 bytes) or reset the connection
        Error,       // any other error, or no socket
    };

    // What a wait saw.
    struct Events {
        bool readable = false;
        bool writable = false;
        bool closed = false;  // hang-up or reset reported
        bool error = false;   // another error reported
        int connectError = 0; // the pending connect's error (0: none)
    };

    CmSocket() = default;
    ~CmSocket();
    CmSocket(const CmSocket &) = delete;
    CmSocket &operator=(const CmSocket &) = delete;

    // Makes a non-blocking stream socket with address reuse and without
    // Nagle's delay. False when one is already held or none can be made.
    bool create();
    bool isOpen() const { return fd_ >= 0; }

    // Starts a connect to address (first byte first) and port. True when it
    // completed at once or is under way.
    bool startConnect(const uint8_t address[4], uint16_t port);
    // Waits for the connect under way; true when it completed without error.
    bool waitConnect(int timeoutMs);

    Io send(const uint8_t *data, std::size_t size, std::size_t &moved);
    Io receive(uint8_t *data, std::size_t size, std::size_t &moved);

    // Waits at most timeoutMs for the socket to become readable (or
    // writable). False on time-out, on a failed wait or with no socket.
    bool wait(int timeoutMs, bool forWrite, Events &events);

    // Shuts the socket down both ways and closes it.
    void close();

private:
    int fd_ = -1;
};

} // namespace port
