// The Ethernet remote driver. Three threads meet here: the receive thread
// (accepts one client at a time and fills the input ring), the I/O layer's
// worker (gets, read, puts, write) and the device handler's thread
// (terminate, settings, close). The ring has its own lock; sends take the
// send lock; terminate waits until no call is in progress.
#include "Ulvestra.h"

#include "port/env.h"
#include "port/message.h"
#include "port/tcp_server.h"
#include "remote/remote_log.h"
#include "scpi/unit_splitter.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr std::size_t kRingSize = 2000;
constexpr int kBlockByteWaitMs = 1000;
constexpr int kBlockWaitsInARow = 30;
constexpr int kNoticeRetryMs = 500;

void log(const std::string &text) { remote::log_line("remote_Ulvestra.log", "    :" + text); }

class NetDriver {
public:
    int open();
    int close();
    int ter(int mode);

    std::uint16_t port() const
    {
        std::uint16_t bound = bound_port_.load();
        return bound != 0 ? bound : port_.load();
    }
    void set_port(int port)
    {
        port_ = std::uint16_t(port);
    }
    std::atomic<std::uint16_t> term_mode{0};
    std::atomic<std::uint16_t> mode_word{0};
    std::atomic<std::uint16_t> notice_mask{0};
    void wai(HWND window, UINT message, int kind);

    intptr_t gets(char *buffer, int size, RMTTRANSDATA *block);
    int read(char *buffer, int count, int size);
    int puts(const char *text, int length);
    int write(const void *data, int count, int size);

private:
    enum class Wait { Byte, TimedOut, Stop };

    void receive_loop();
    bool serve_client(const std::shared_ptr<port::TcpStream> &client);
    void post_notice(int kind);
    Wait wait_byte(int timeout_ms, std::uint8_t *byte);
    int send(const void *data, std::size_t size);
    int send_terminator();
    void release_waiters();
    // No terminator mode, mode word, notice mask or window to notify.
    void reset_notices();

    // Marks one gets, read, puts or write in progress (the idle event).
    struct Busy {
        explicit Busy(NetDriver &d) : d(d)
        {
            std::lock_guard<std::mutex> l(d.ring_mutex_);
            ++d.calls_;
        }
        ~Busy()
        {
            std::lock_guard<std::mutex> l(d.ring_mutex_);
            if (--d.calls_ == 0)
                d.idle_cv_.notify_all();
        }
        NetDriver &d;
    };

    std::atomic<std::uint16_t> port_{NET_DEFAULT_PORT};
    std::atomic<std::uint16_t> bound_port_{0};

    std::mutex state_mutex_; // open and close
    std::unique_ptr<port::TcpServer> server_;
    std::thread receiver_;
    std::atomic<bool> running_{false};

    std::mutex client_mutex_;
    std::shared_ptr<port::TcpStream> client_;

    std::mutex ring_mutex_;
    std::condition_variable data_cv_, space_cv_, idle_cv_;
    std::array<std::uint8_t, kRingSize> ring_{};
    std::size_t read_index_ = 0, write_index_ = 0;
    int calls_ = 0;

    std::atomic<bool> terminated_{false}, closing_{false}, peer_closed_{false};
    std::atomic<int> reader_active_{0};

    std::mutex notice_mutex_;
    HWND window_ = nullptr;
    UINT messages_[4] = {0, 0, 0, 0};
    bool registered_ = false;

    std::mutex send_mutex_;
    scpi::UnitSplitter splitter_; // used by the worker only; keeps the skip after a block
};

NetDriver driver;

std::size_t ring_count(std::size_t r, std::size_t w) { return (w + kRingSize - r) % kRingSize; }

int NetDriver::open()
{
    std::lock_guard<std::mutex> l(state_mutex_);
    if (running_)
        return -10;
    {
        std::lock_guard<std::mutex> rl(ring_mutex_);
        read_index_ = write_index_ = 0;
    }
    reset_notices();
    terminated_ = false;
    closing_ = false;
    peer_closed_ = false;
    splitter_.reset_swallow();

    // Every local address, unless the environment names one (tests: 127.0.0.1).
    std::string address = port::environment("ORVELIN_NET_LISTEN_ADDRESS").value_or("0.0.0.0");
    std::string error;
    server_ = port::TcpServer::listen(address, port_, 5, &error);
    if (!server_) {
        log("listen() -> " + error);
        return -10;
    }
    bound_port_ = server_->port();
    running_ = true;
    try {
        receiver_ = std::thread([this] { receive_loop(); });
    } catch (...) {
        running_ = false;
        server_.reset();
        bound_port_ = 0;
        return -10;
    }
    return 0;
}

void NetDriver::release_waiters()
{
    std::lock_guard<std::mutex> l(ring_mutex_);
    data_cv_.notify_all();
    space_cv_.notify_all();
}

int NetDriver::close()
{
    std::lock_guard<std::mutex> l(state_mutex_);
    closing_ = true;
    release_waiters();
    if (!running_ && !receiver_.joinable())
        return 0;
    running_ = false;
    if (server_)
        server_->shutdown();
    {
        std::lock_guard<std::mutex> cl(client_mutex_);
        if (client_)
            client_->shutdown();
    }
    release_waiters();
    if (receiver_.joinable())
        receiver_.join();
    {
        std::lock_guard<std::mutex> cl(client_mutex_);
        client_.reset();
    }
    // The calls still running return -2 (closing); wait until they have.
    {
        std::unique_lock<std::mutex> rl(ring_mutex_);
        idle_cv_.wait(rl, [this] { return calls_ == 0; });
    }
    server_.reset();
    bound_port_ = 0;
    return 0;
}

int NetDriver::ter(int mode)
{
    if ((mode & 1) == 0)
        return 0;
    terminated_ = true;
    {
        std::unique_lock<std::mutex> rl(ring_mutex_);
        data_cv_.notify_all();
        space_cv_.notify_all();
        idle_cv_.wait(rl, [this] { return calls_ == 0; });
        read_index_ = write_index_ = 0;
        space_cv_.notify_all();
    }
    terminated_ = false;
    closing_ = false;
    if (mode == 0xF1)
        reset_notices();
    return 0;
}

void NetDriver::reset_notices()
{
    term_mode = 0;
    mode_word = 0;
    notice_mask = 0;
    std::lock_guard<std::mutex> nl(notice_mutex_);
    window_ = nullptr;
    registered_ = false;
    for (auto &m : messages_)
        m = 0;
}

void NetDriver::wai(HWND window, UINT message, int kind)
{
    if (kind < 0 || kind > 3)
        return;
    std::lock_guard<std::mutex> l(notice_mutex_);
    window_ = window;
    messages_[kind] = message;
    registered_ = true;
}

void NetDriver::post_notice(int kind)
{
    HWND window;
    UINT message;
    {
        std::lock_guard<std::mutex> l(notice_mutex_);
        if (!registered_ || ((notice_mask >> kind) & 1) == 0)
            return;
        window = window_;
        message = messages_[kind];
    }
    // Retried until it is taken, until the driver closes, or until the
    // window is gone (a post to it can never succeed).
    while (!port::PostMessage(window, message, 0, 0)) {
        if (!running_ || closing_ || !port::IsWindow(window))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kNoticeRetryMs));
    }
}

void NetDriver::receive_loop()
{
    while (running_) {
        std::unique_ptr<port::TcpStream> accepted;
        port::NetWait w = server_->accept(-1, &accepted);
        if (w == port::NetWait::TimedOut)
            continue;
        if (w != port::NetWait::Ready)
            break; // closing, or a failed accept
        std::shared_ptr<port::TcpStream> client(std::move(accepted));
        {
            std::lock_guard<std::mutex> l(client_mutex_);
            client_ = client;
        }
        if (!running_)
            client->shutdown();
        post_notice(NET_NOTICE_ACCEPT);
        bool go_on = serve_client(client);
        {
            std::lock_guard<std::mutex> l(client_mutex_);
            client_.reset();
        }
        if (!go_on)
            break;
    }
}

bool NetDriver::serve_client(const std::shared_ptr<port::TcpStream> &client)
{
    std::uint8_t chunk[kRingSize];
    for (;;) {
        std::size_t room;
        {
            std::unique_lock<std::mutex> l(ring_mutex_);
            space_cv_.wait(l, [this] {
                return !running_ || ring_count(read_index_, write_index_) < kRingSize - 1;
            });
            if (!running_)
                return false;
            room = kRingSize - 1 - ring_count(read_index_, write_index_);
        }
        std::size_t got = 0;
        port::NetWait w = client->read(chunk, room, -1, &got);
        if (w == port::NetWait::Ready) {
            std::lock_guard<std::mutex> l(ring_mutex_);
            peer_closed_ = false;
            for (std::size_t i = 0; i < got; ++i) {
                ring_[write_index_] = chunk[i];
                write_index_ = (write_index_ + 1) % kRingSize;
            }
            data_cv_.notify_all();
            continue;
        }
        if (w == port::NetWait::ShutDown)
            return false;
        if (w == port::NetWait::Failed) {
            log("recv() -> WSAGetLastError() Error Code:" + std::to_string(client->last_error()));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // The client has gone. A reader still taking the bytes it sent
        // gets up to 5 s to drain the ring before the notice goes out.
        peer_closed_ = true;
        for (int i = 0; i < 1000 && reader_active_ != 0 && running_; ++i) {
            {
                std::lock_guard<std::mutex> l(ring_mutex_);
                if (read_index_ == write_index_)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        post_notice(NET_NOTICE_CLOSE);
        client->shutdown();
        return running_;
    }
}

NetDriver::Wait NetDriver::wait_byte(int timeout_ms, std::uint8_t *byte)
{
    std::unique_lock<std::mutex> l(ring_mutex_);
    auto ready = [this] { return terminated_ || closing_ || read_index_ != write_index_; };
    if (timeout_ms < 0) {
        data_cv_.wait(l, ready);
    } else if (!data_cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), ready)) {
        return Wait::TimedOut;
    }
    if (terminated_ || closing_)
        return Wait::Stop;
    *byte = ring_[read_index_];
    read_index_ = (read_index_ + 1) % kRingSize;
    space_cv_.notify_all();
    return Wait::Byte;
}

intptr_t NetDriver::gets(char *buffer, int size, RMTTRANSDATA *block)
{
    Busy busy(*this);
    intptr_t result = reinterpret_cast<intptr_t>(buffer);
    if (buffer == nullptr || size <= 0)
        return result;
    reader_active_ = 1;
    splitter_.begin(buffer, std::size_t(size), block, term_mode == 1, mode_word);
    int timeouts = 0;
    while (!splitter_.full()) {
        bool block_data = splitter_.in_block_data();
        std::uint8_t b = 0;
        Wait w = wait_byte(block_data ? kBlockByteWaitMs : -1, &b);
        if (w == Wait::Stop) {
            result = -2;
            break;
        }
        if (w == Wait::TimedOut) {
            if (peer_closed_ || ++timeouts >= kBlockWaitsInARow)
                break;
            continue;
        }
        timeouts = 0;
        reader_active_ = 2;
        if (splitter_.feed(b) != scpi::UnitSplitter::Step::More)
            break;
    }
    reader_active_ = 0;
    return result;
}

int NetDriver::read(char *buffer, int count, int size)
{
    Busy busy(*this);
    if (buffer == nullptr || count <= 0 || size <= 0)
        return 0;
    long long total = static_cast<long long>(count) * size;
    if (total > 0x7FFFFFFF)
        return 0;
    reader_active_ = 1;
    int got = 0;
    int timeouts = 0;
    while (got < total) {
        std::uint8_t b = 0;
        Wait w = wait_byte(kBlockByteWaitMs, &b);
        if (w == Wait::Stop) {
            reader_active_ = 0;
            return -2;
        }
        if (w == Wait::TimedOut) {
            if (peer_closed_ || ++timeouts >= kBlockWaitsInARow)
                break;
            continue;
        }
        timeouts = 0;
        reader_active_ = 2;
        buffer[got++] = char(b);
    }
    if (got == total)
        splitter_.expect_block_end();
    reader_active_ = 0;
    return got;
}

int NetDriver::send(const void *data, std::size_t size)
{
    std::shared_ptr<port::TcpStream> client;
    {
        std::lock_guard<std::mutex> l(client_mutex_);
        client = client_;
    }
    if (!client)
        return -10;
    std::lock_guard<std::mutex> l(send_mutex_);
    std::size_t sent = client->write_all(data, size);
    return sent == size ? int(sent) : -10;
}

int NetDriver::send_terminator()
{
    if ((mode_word & scpi::kModeTerminator) == 0)
        return 0;
    return term_mode == 1 ? send("\r\n", 2) : send("\n", 1);
}

int NetDriver::puts(const char *text, int length)
{
    Busy busy(*this);
    if (terminated_)
        return -2;
    if (text == nullptr || length < 0)
        return -10;
    std::size_t n = 0;
    while (n < std::size_t(length) && text[n] != '\0') {
        if (text[n++] == '\n')
            break;
    }
    int sent = n > 0 ? send(text, n) : 0;
    if (sent < 0)
        return -10;
    int term = send_terminator();
    if (term < 0)
        return -10;
    return sent + term;
}

int NetDriver::write(const void *data, int count, int size)
{
    Busy busy(*this);
    if (terminated_)
        return -2;
    if (data == nullptr || count < 0 || size < 0)
        return -10;
    long long total = static_cast<long long>(count) * size;
    if (total > 0x7FFFFFFF)
        return -10;
    int sent = total > 0 ? send(data, std::size_t(total)) : 0;
    if (sent < 0)
        return -10;
    int term = send_terminator();
    if (term < 0)
        return -10;
    return sent + term;
}

template <typename F> auto guarded(F f, decltype(f()) on_error) noexcept -> decltype(f())
{
    try {
        return f();
    } catch (...) {
        return on_error;
    }
}

} // namespace

extern "C" {

int net_open(void) { return guarded([] { return driver.open(); }, -10); }
int net_close(void) { return guarded([] { return driver.close(); }, 0); }
int net_ter(int mode) { return guarded([mode] { return driver.ter(mode); }, 0); }
int net_timer(int) { return 0; }

int net_rport(short *port)
{
    if (port != nullptr)
        *port = short(driver.port());
    return 0;
}
int net_wport(int port)
{
    driver.set_port(port);
    return 0;
}
int net_rterm(short *mode)
{
    if (mode != nullptr)
        *mode = short(driver.term_mode.load());
    return 0;
}
int net_wterm(int mode)
{
    driver.term_mode = std::uint16_t(mode);
    return 0;
}
int net_rmod(short *mode)
{
    if (mode != nullptr)
        *mode = short(driver.mode_word.load());
    return 0;
}
int net_wmod(int mode)
{
    driver.mode_word = std::uint16_t(mode & (scpi::kModeTerminator | scpi::kModeBinary));
    return 0;
}
int net_rmk(short *mask)
{
    if (mask != nullptr)
        *mask = short(driver.notice_mask.load());
    return 0;
}
int net_wmk(int mask)
{
    driver.notice_mask = std::uint16_t(mask & 0x0F);
    return 0;
}
int net_wai(HWND window, UINT message, int kind)
{
    return guarded(
        [&] {
            driver.wai(window, message, kind);
            return 0;
        },
        0);
}

intptr_t net_gets(char *buffer, int size, RMTTRANSDATA *block)
{
    return guarded([&] { return driver.gets(buffer, size, block); }, intptr_t(-2));
}
int net_puts(const char *text, int length) { return guarded([&] { return driver.puts(text, length); }, -10); }
int net_read(char *buffer, int count, int size)
{
    return guarded([&] { return driver.read(buffer, count, size); }, -2);
}
int net_write(const void *data, int count, int size)
{
    return guarded([&] { return driver.write(data, count, size); }, -10);
}

} // extern "C"
