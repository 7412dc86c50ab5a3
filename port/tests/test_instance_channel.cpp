/*
 * Exercises a named request channel over a Unix stream socket: one side listens under a name with
 * a handler, the other sends a line to that name and gets the handler's answer back. The fixture
 * points XDG_RUNTIME_DIR at a scratch folder, so the socket path derived from the name falls
 * inside it. Well-formed requests go through InstanceChannel::request, while RawExchange writes
 * raw bytes to the same socket. The channel object has to stay alive while requests are made,
 * because destroying it removes the socket file.
 */
#include "port/instance_channel.h"
#include "port/sync.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using port::InstanceChannel;

class InstanceChannelTest : public ::testing::Test
{
  protected:
    InstanceChannelTest() : runtime_("XDG_RUNTIME_DIR", dir_.path()) {}
    // Must stay declared before runtime_: members are initialised in declaration order, and
    // runtime_ takes its value from dir_.path().
    port_test::ScratchDir dir_;
    port_test::ScopedEnv runtime_;
};

TEST_F(InstanceChannelTest, EachRequestLineGetsTheHandlersAnswer)
{
    // Guards seen on both sides, so the check below holds whichever thread runs the handler.
    std::mutex m;
    std::vector<std::string> seen;
    auto channel = InstanceChannel::listen("BrivaneMutex", [&](const std::string &request) {
        std::lock_guard<std::mutex> g(m);
        seen.push_back(request);
        return request == "RELOAD" ? std::string("OK") : std::string("?");
    });
    ASSERT_TRUE(channel);
    const std::string path = InstanceChannel::pathFor("BrivaneMutex");
    EXPECT_EQ(path, port::InstanceLock::fileFor("BrivaneMutex") + ".raise");
    struct stat st {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask strips the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the owner may connect";

    EXPECT_EQ(InstanceChannel::request("BrivaneMutex", "RELOAD"), std::optional<std::string>("OK"));
    EXPECT_EQ(InstanceChannel::request("BrivaneMutex", "CLOSE"), std::optional<std::string>("?"));
    // Another name reaches nobody.
    EXPECT_EQ(InstanceChannel::request("Other", "RELOAD"), std::nullopt);
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(seen, (std::vector<std::string>{"RELOAD", "CLOSE"}));
    }
    channel.reset();
    EXPECT_FALSE(std::filesystem::exists(path)) << "the socket file goes with the channel";
    EXPECT_EQ(InstanceChannel::request("BrivaneMutex", "RELOAD", 200), std::nullopt);
}

TEST_F(InstanceChannelTest, AStaleSocketFileIsReplaced)
{
    const std::string path = InstanceChannel::pathFor("Selector");
    // Binding a Unix socket fails if its path already exists, so listen can only succeed here by
    // clearing this plain file away.
    port_test::writeText(path, "left by a copy that died");
    auto channel = InstanceChannel::listen("Selector", [](const std::string &) { return std::string("OK"); });
    ASSERT_TRUE(channel);
    EXPECT_EQ(InstanceChannel::request("Selector", "RAISE"), std::optional<std::string>("OK"));
}

TEST_F(InstanceChannelTest, ALongRuntimeFolderGivesWayToTheTemporaryFolder)
{
    // A component of 120 characters alone exceeds the 108 bytes that sun_path holds on Linux, so
    // no socket can be bound by its full path in this folder.
    const std::string deep = dir_.path() + "/" + std::string(120, 'r');
    std::filesystem::create_directories(deep);
    port_test::ScopedEnv runtime("XDG_RUNTIME_DIR", deep);
    port_test::ScopedEnv tmp("TMPDIR", dir_.path());
    const std::string path = InstanceChannel::pathFor("BrivaneMutex");
    ASSERT_LT(path.size(), 100u);
    // A search limited to position 0 makes this a prefix test.
    EXPECT_EQ(path.rfind(dir_.path() + "/orvelin-", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 6), ".raise");
    auto channel =
        InstanceChannel::listen("BrivaneMutex", [](const std::string &) { return std::string("OK"); });
    ASSERT_TRUE(channel);
    EXPECT_EQ(InstanceChannel::request("BrivaneMutex", "RELOAD"), std::optional<std::string>("OK"));
}

// Talks to the channel's socket by hand: what a peer that misbehaves sends.
std::string RawExchange(const std::string &path, const std::string &bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must be shorter than sun_path. No terminator is copied; the zeroed addr supplies
    // it.
    std::memcpy(addr.sun_path, path.data(), path.size());
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr), 0);
    // MSG_NOSIGNAL turns a connection closed by the listener into a failed check instead of a
    // SIGPIPE that ends the test process.
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buf[512];
    // Reads until the listener closes (0) or an error (-1). With the write side already shut, the
    // listener sees end of input and can answer a request that has no line end.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        answer.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
}

TEST_F(InstanceChannelTest, AnOverlongRequestIsDroppedAndTheNextOneServed)
{
    std::atomic<int> calls{0};
    auto channel = InstanceChannel::listen("BrivaneMutex", [&](const std::string &r) {
        ++calls;
        return "got " + r;
    });
    ASSERT_TRUE(channel);
    const std::string path = InstanceChannel::pathFor("BrivaneMutex");
    EXPECT_EQ(RawExchange(path, std::string(InstanceChannel::kMaxLine + 50, 'x') + "\n"), "");
    EXPECT_EQ(calls.load(), 0);
    // A request without its line end, and one with CR LF.
    EXPECT_EQ(RawExchange(path, "RELOAD"), "got RELOAD\n");
    // The handler gets "RAISE" without the CR, and "rest" after the line end is ignored; the
    // channel adds the newline to the answer.
    EXPECT_EQ(RawExchange(path, "RAISE\r\nrest"), "got RAISE\n");
    EXPECT_EQ(calls.load(), 2);
}

} // namespace
