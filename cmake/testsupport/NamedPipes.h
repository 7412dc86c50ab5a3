// Named pipes where a program expects a file, for the tests that show that
// a reader does not wait on one. The test makes the pipe itself (mkfifo). A
// reader that does wait in its open is let go by `ReleaseReaders`: the pipe
// opened and closed once from both ends, which never blocks, so that the
// waiting open goes on and reads an empty file. A test of such a reader then
// fails instead of hanging.
#pragma once

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace test_pipes
{

// Opens `pipe` for reading and writing at once (which does not wait for a
// peer) and closes it again; nothing happens when it cannot be opened.
inline void ReleaseReaders(const std::string &pipe)
{
    std::fstream both(pipe, std::ios::in | std::ios::out | std::ios::binary);
}

template <typename T> struct Timed {
    T value;
    bool inTime = false; // `work` ended within the limit, without a release
    std::chrono::milliseconds took{0};
};

// Runs `work` on a thread of its own. When it has not ended within `limit`,
// the pipes are released every 20 ms until it has.
template <typename F>
auto RunReleasing(const std::vector<std::string> &pipes, std::chrono::milliseconds limit, F work)
{
    using Value = decltype(work());
    const auto start = std::chrono::steady_clock::now();
    std::future<Value> result = std::async(std::launch::async, std::move(work));
    const bool inTime = result.wait_for(limit) == std::future_status::ready;
    while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        for (const std::string &pipe : pipes)
            ReleaseReaders(pipe);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return Timed<Value>{result.get(), inTime, took};
}

} // namespace test_pipes
