// A controller on 127.0.0.1 for the remote tests: the TCP client side of a
// remote session, line by line. No test assertions inside, so that it may
// run on a thread of its own.
#pragma once

#include "port/tcp_client.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace testing_remote
{

class Controller
{
  public:
    // Tries for about 2 s: the listener may still be opening.
    explicit Controller(uint16_t port, int line_timeout_ms = 5000) : line_timeout_ms_(line_timeout_ms)
    {
        for (int i = 0; i < 100 && client_.connect("127.0.0.1", port, 1000) != port::NetResult::Ok; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bool open() const { return client_.isOpen(); }
    bool send(const std::string &text)
    {
        return client_.sendAll(reinterpret_cast<const uint8_t *>(text.data()), text.size(), 2000) ==
               port::NetResult::Ok;
    }
    // Bytes up to and with the next LF; what came before the time-out otherwise.
    std::string line()
    {
        std::string out;
        uint8_t b = 0;
        while (client_.receiveExact(&b, 1, line_timeout_ms_) == port::NetResult::Ok) {
            out += char(b);
            if (b == '\n')
                return out;
        }
        return out;
    }
    std::string query(const std::string &text)
    {
        send(text);
        return line();
    }
    // Exactly n bytes, or nothing.
    std::string exact(std::size_t n)
    {
        std::string out(n, '\0');
        if (client_.receiveExact(reinterpret_cast<uint8_t *>(out.data()), n, 10000) != port::NetResult::Ok)
            return {};
        return out;
    }
    // True when nothing arrives within ms.
    bool quiet(int ms)
    {
        uint8_t b = 0;
        std::size_t got = 0;
        return client_.receiveSome(&b, 1, ms, got) == port::NetResult::Timeout;
    }
    // True when the tester closes the connection within ms.
    bool closed(int ms)
    {
        uint8_t b = 0;
        std::size_t got = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            port::NetResult r = client_.receiveSome(&b, 1, 100, got);
            if (r != port::NetResult::Timeout && got == 0)
                return true;
        }
        return false;
    }

  private:
    port::TcpClient client_;
    int line_timeout_ms_;
};

} // namespace testing_remote
