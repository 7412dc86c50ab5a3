/*
 * Tests the TCP server against a plain blocking socket client, so that the client side does not
 * depend on the code under test. A server listens on a free loopback port and accept hands out a
 * stream, on which reads report data, timeout, peer close or local shutdown as separate results.
 * The shutdown test blocks a second thread in read and then in accept, and releases it from the
 * main thread.
 */
#include "port/tcp_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{

// A plain blocking client on 127.0.0.1.
class Client
{
  public:
    explicit Client(std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    }
    ~Client() { close(); }
    bool connected() const { return connected_; }
    // The ASSERT macro returns from the function on failure, so it needs a void function.
    void send(const std::string &s) { ASSERT_EQ(::send(fd_, s.data(), s.size(), 0), ssize_t(s.size())); }
    std::string recv_some()
    {
        char b[256];
        ssize_t n = ::recv(fd_, b, sizeof b, 0);
        // A closed connection and an error both give an empty string.
        return n > 0 ? std::string(b, size_t(n)) : std::string();
    }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // Resetting the descriptor lets the destructor run after an explicit close without closing
        // a number that may be in use again.
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

std::unique_ptr<port::TcpServer> listen_local()
{
    std::string err;
    auto s = port::TcpServer::listen("127.0.0.1", 0, 5, &err);
    EXPECT_TRUE(s) << err;
    return s;
}

} // namespace

TEST(TcpServer, EphemeralPortAcceptReadWrite)
{
    auto server = listen_local();
    ASSERT_TRUE(server);
    ASSERT_NE(server->port(), 0);

    std::unique_ptr<port::TcpStream> stream;
    EXPECT_EQ(server->accept(20, &stream), port::NetWait::TimedOut);
    EXPECT_FALSE(stream);

    Client c(server->port());
    ASSERT_TRUE(c.connected());
    ASSERT_EQ(server->accept(2000, &stream), port::NetWait::Ready);
    ASSERT_TRUE(stream);

    char buf[16];
    std::size_t n = 0;
    EXPECT_EQ(stream->read(buf, sizeof buf, 20, &n), port::NetWait::TimedOut);
    c.send("*IDN?\n");
    std::string got;
    // TCP keeps no message borders, so the 6 bytes may come in several reads.
    while (got.size() < 6) {
        ASSERT_EQ(stream->read(buf, sizeof buf, 2000, &n), port::NetWait::Ready);
        got.append(buf, n);
    }
    EXPECT_EQ(got, "*IDN?\n");

    EXPECT_EQ(stream->write_all("OK\n", 3), 3u);
    EXPECT_EQ(c.recv_some(), "OK\n");

    c.close();
    EXPECT_EQ(stream->read(buf, sizeof buf, 2000, &n), port::NetWait::Closed);
}

TEST(TcpServer, ShutdownReleasesBlockedReadAndAccept)
{
    auto server = listen_local();
    ASSERT_TRUE(server);
    Client c(server->port());
    std::unique_ptr<port::TcpStream> stream;
    ASSERT_EQ(server->accept(2000, &stream), port::NetWait::Ready);

    port::NetWait read_result = port::NetWait::Ready;
    // The result is a plain variable: the reader writes it and the main thread reads it after
    // join, which orders the two.
    std::thread reader([&] {
        char b[4];
        std::size_t n;
        read_result = stream->read(b, sizeof b, -1, &n);
    });
    // Gives the reader time to block. Its limit of -1 means no timeout, so shutdown has to end the
    // read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stream->shutdown();
    reader.join();
    EXPECT_EQ(read_result, port::NetWait::ShutDown);
    // The peer sees the connection end.
    EXPECT_EQ(c.recv_some(), "");

    port::NetWait accept_result = port::NetWait::Ready;
    std::thread acceptor([&] {
        std::unique_ptr<port::TcpStream> other;
        accept_result = server->accept(-1, &other);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server->shutdown();
    acceptor.join();
    EXPECT_EQ(accept_result, port::NetWait::ShutDown);
}

TEST(TcpServer, RefusesBadAddressAndBusyPort)
{
    std::string err;
    EXPECT_FALSE(port::TcpServer::listen("not-an-address", 0, 5, &err));
    EXPECT_NE(err.find("IPv4"), std::string::npos);

    auto first = listen_local();
    ASSERT_TRUE(first);
    // SO_REUSEADDR does not allow two listeners on one port.
    EXPECT_FALSE(port::TcpServer::listen("127.0.0.1", first->port(), 5, &err));
    EXPECT_NE(err.find("bind"), std::string::npos);
}
