// A real Seldane process for tests: its own program folder (Seldane.ini)
// and home (the log under Documents), started offscreen from the build's
// program folder; and loopback peers for it.
#pragma once

#include "FreePorts.h"

#include "port/process.h"
#include "port/socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace seldane_test
{

using Clock = std::chrono::steady_clock;

using free_ports::FreePort;

// Connects `s` to 127.0.0.1:port, trying again while the relay starts.
inline bool ConnectTo(port::Socket &s, uint16_t port, int withinMs = 5000)
{
    const uint8_t loopback[4] = {127, 0, 0, 1};
    const auto end = Clock::now() + std::chrono::milliseconds(withinMs);
    while (Clock::now() < end) {
        s.close();
        if (s.create(true) && s.startConnect(loopback, port) && s.waitConnect(500) == port::NetResult::Ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    s.close();
    return false;
}

// True when the peer closes within the time (a receive ends with 0 bytes).
inline bool ClosedByPeer(port::Socket &s, int withinMs)
{
    uint8_t b[256];
    std::size_t n = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(withinMs);
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        const port::NetResult r = s.receiveSome(b, sizeof b, static_cast<int>(left), n);
        if (r == port::NetResult::Closed || r == port::NetResult::Error)
            return true;
        if (r == port::NetResult::Timeout)
            return false;
    }
    return false;
}

class SeldaneProcess
{
  public:
    SeldaneProcess()
    {
        static int counter = 0;
        m_dir =
            std::filesystem::temp_directory_path() /
            ("orvelin_seldane_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
    }
    ~SeldaneProcess()
    {
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Writes Seldane.ini from the keys given.
    void Settings(const std::map<std::string, std::string> &keys)
    {
        std::ofstream ini(m_dir / "Seldane.ini");
        ini << "[Seldane]\n";
        for (const auto &[k, v] : keys)
            ini << k << "=" << v << "\n";
    }

    bool Start(std::vector<std::string> arguments = {"2", "-debug"})
    {
        port::ProcessStart what;
        what.program = std::string(orvelin_test_folders::folder("ORVELIN_BUILD_PROGRAM_DIR")) + "/Seldane";
        what.arguments = std::move(arguments);
        what.environment = {{"ORVELIN_PROGRAM_DIR", m_dir.string()},
                            {"HOME", m_dir.string()},
                            {"QT_QPA_PLATFORM", "offscreen"}};
        std::string error;
        m_process = port::Process::start(what, &error);
        EXPECT_TRUE(m_process) << error;
        return m_process != nullptr;
    }

    // Asks the relay to end and returns its exit code (-1 when it had to be killed).
    int Stop()
    {
        if (!m_process)
            return -1;
        const bool closed = m_process->close(5000);
        const int code = closed ? m_process->exitCode().value_or(-1) : -1;
        m_process.reset();
        return code;
    }

    port::Process *Process() { return m_process.get(); }

    std::filesystem::path LogPath() const
    {
        return m_dir / "Documents" / "Velmora" / "Orvelin" / "Seldane.log";
    }
    std::filesystem::path Folder() const { return m_dir; }

    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::ifstream f(LogPath());
        for (std::string line; std::getline(f, line);)
            lines.push_back(line);
        return lines;
    }

    // How many lines end in ":<text>" (with the peer text when given).
    int Count(const std::string &text, const std::string &peer = {}) const
    {
        int n = 0;
        for (const std::string &l : LogLines()) {
            const std::string tail = (peer.empty() ? std::string() : peer) + ":" + text;
            if (l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
                ++n;
        }
        return n;
    }

    // Waits until at least `count` lines end in the text.
    bool WaitFor(const std::string &text, int count = 1, int withinMs = 5000,
                 const std::string &peer = {}) const
    {
        const auto end = Clock::now() + std::chrono::milliseconds(withinMs);
        while (Clock::now() < end) {
            if (Count(text, peer) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return Count(text, peer) >= count;
    }

  private:
    std::filesystem::path m_dir;
    std::unique_ptr<port::Process> m_process;
};

} // namespace seldane_test
