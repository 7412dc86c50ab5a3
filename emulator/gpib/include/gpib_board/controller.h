// A controller of the stand-in GPIB board, for tests and the command-line
// tool: the requests of protocol.h as calls. No test assertions inside.
#pragma once

#include "gpib_board/protocol.h"
#include "port/tcp_client.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace gpib_board
{

// The port a board wrote into its port file, once it is there (waits up to
// timeout_ms); nothing otherwise.
inline std::optional<std::uint16_t> read_port_file(const std::string &path, int timeout_ms = 5000)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        std::ifstream in(path);
        long port = 0;
        if (in >> port && port > 0 && port < 65536)
            return std::uint16_t(port);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

class Controller
{
  public:
    struct Reply {
        bool ok = false;
        bool end = false;
        std::string bytes;
    };

    // The longest wait for an answer the board always gives by itself (a
    // safety bound only: the board ends the wait first, or the connection
    // ends with it).
    static constexpr int kUntilTheBoardAnswers = 10 * 60 * 1000;

    bool connect(std::uint16_t port)
    {
        for (int i = 0; i < 100; ++i) {
            if (client_.connect("127.0.0.1", port, 1000) == port::NetResult::Ok)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool open() const { return client_.isOpen(); }

    // One request line; its reply line without the LF (empty when none came).
    std::string request(const std::string &line, int timeout_ms = 10000)
    {
        std::string text = line + "\n";
        if (client_.sendAll(reinterpret_cast<const std::uint8_t *>(text.data()), text.size(), 2000) !=
            port::NetResult::Ok)
            return {};
        std::string out;
        std::uint8_t b = 0;
        while (client_.receiveExact(&b, 1, timeout_ms) == port::NetResult::Ok) {
            if (b == '\n')
                return out;
            out += char(b);
        }
        return {};
    }
    bool simple(const std::string &line, int timeout_ms = 10000) { return request(line, timeout_ms) == "OK"; }

    bool remote(bool on) { return simple(on ? "REMOTE 1" : "REMOTE 0"); }
    bool lockout(bool on) { return simple(on ? "LLO 1" : "LLO 0"); }
    bool go_to_local() { return simple("GTL"); }
    // The board answers a write once the device has taken its last byte, or
    // when the device has taken none for 10 s: its answer is awaited as
    // long as the board lives.
    bool write(const std::string &bytes, bool end)
    {
        return simple(std::string("WRITE ") + (end ? "END " : "NOEND ") + to_hex(bytes),
                      kUntilTheBoardAnswers);
    }
    bool talk() { return simple("TALK"); }
    bool unaddress() { return simple("UNADDRESS"); }
    bool clear() { return simple("DCL"); }
    bool trigger() { return simple("GET"); }
    bool fail_writes(int n) { return simple("FAILWRITE " + std::to_string(n)); }

    // Addressed to talk, the device's bytes up to END, or until the device
    // has sent nothing for `timeout_ms`.
    Reply read(int timeout_ms = 5000)
    {
        Reply r;
        std::string line = request("READ " + std::to_string(timeout_ms), kUntilTheBoardAnswers);
        if (line.rfind("DATA ", 0) != 0)
            return r;
        std::string rest = line.substr(5);
        std::size_t space = rest.find(' ');
        std::string flag = rest.substr(0, space);
        std::string hex = space == std::string::npos ? std::string() : rest.substr(space + 1);
        r.end = flag == "END";
        r.ok = from_hex(hex, &r.bytes);
        return r;
    }
    // The serial-poll byte, -1 when the poll failed.
    int serial_poll()
    {
        std::string line = request("SPOLL");
        if (line.rfind("STB ", 0) != 0)
            return -1;
        return std::stoi(line.substr(4));
    }
    // The board's state as key=value pairs.
    std::map<std::string, long> state()
    {
        std::map<std::string, long> out;
        std::string line = request("STATE");
        if (line.rfind("STATE", 0) != 0)
            return out;
        std::size_t at = 5;
        while (at < line.size()) {
            std::size_t start = line.find_first_not_of(' ', at);
            if (start == std::string::npos)
                break;
            std::size_t stop = line.find(' ', start);
            std::string pair =
                line.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
            std::size_t eq = pair.find('=');
            if (eq != std::string::npos)
                out[pair.substr(0, eq)] = std::stol(pair.substr(eq + 1));
            at = stop == std::string::npos ? line.size() : stop;
        }
        return out;
    }

  private:
    port::TcpClient client_;
};

} // namespace gpib_board
