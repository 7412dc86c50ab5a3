// The Ethernet remote driver. Three threads meet here: the receive thread
// (accepts one client at a time and fills the input ring), the I/O layer's
// worker (gets, read, puts, write) and the device handler's thread
// (terminate, settings, close).
//
// The ring is a single-producer, single-consumer buffer: its lock guards
// only the positions. The receive thread writes into the free part and the
// worker parses the filled part in place, each outside the lock, and each
// publishes what it did under the lock. The worker is woken once a unit can
// be complete (an LF or ";" arrived, or a "#" that may start a block header:
// a block's unit ends after its data), once as many bytes as it can use (a
// block's data, the rest of its header, or a quarter ring) are there, or
// when the client has gone; not for every byte.
//
// Every wait is bounded by a short slice, so terminate and close release a
// blocked call (a write to a client that stopped reading included) within
// that slice while the connection stays.
#include "Ulvestra.h"

#include "port/env.h"
#include "port/message.h"
#include "port/tcp_client.h"
#include "remote/guarded.h"
#include "remote/remote_log.h"
#include "scpi/unit_splitter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{

// Large enough that a controller's full batch of units never makes the
// receive thread wait for space.
constexpr std::size_t kRingSize = 65536;
constexpr std::size_t kWakeThreshold = kRingSize / 4;
constexpr int kBlockByteWaitMs = 1000;
constexpr int kBlockWaitsInARow = 30;
// After a block's last counted byte the unit ends; the terminator behind
// it is taken into the unit only when it comes within this time (bytes of
// one write that the receive thread has not yet put into the ring).
constexpr int kBlockEndWaitMs = 200;
constexpr int kNoticeRetryMs = 500;
// The longest a socket wait lasts before the thread looks at its flags.
constexpr int kSliceMs = 50;
// Sends go out in pieces small enough that a socket reported writable takes
// a whole piece at once: a send that times out has then sent nothing of it.
constexpr std::size_t kSendPiece = 1024;
constexpr int kStopped = -2;

void log(const std::string &text)
{
    remote::log_line("remote_Ulvestra.log", "    :" + text);
}

class NetDriver
{
  public:
    int open();
    int close();
    int ter(int mode);

    std::uint16_t port() const
    {
        std::uint16_t bound = bound_port_.load();
        return bound != 0 ? bound : port_.load();
    }
    void set_port(int port) { port_ = std::uint16_t(port); }
    std::atomic<std::uint16_t> term_mode{0};
    std::atomic<std::uint16_t> mode_word{0};
    std::atomic<std::uint16_t> notice_mask{0};
    void wai(HWND window, UINT message, int kind);

    intptr_t gets(char *buffer, int size, RMTTRANSDATA *block);
    int read(char *buffer, int count, int size);
    int puts(const char *text, int length);
    int write(const void *data, int count, int size);
    unsigned client(int which);

  private:
    enum class Wait { Bytes, TimedOut, Stop };

    // The filled part of the ring that the worker may read, in one piece.
    struct View {
        const std::uint8_t *data = nullptr;
        std::size_t size = 0;
        bool new_session = false; // the ring was cleared since the last view
        unsigned client = 0;      // whose bytes they are
    };

    void receive_loop();
    bool serve_client(const std::shared_ptr<port::TcpClient> &client);
    void start_session();
    void post_notice(int kind);
    Wait wait_bytes(std::size_t wanted, int timeout_ms, View *view);
    // Takes n bytes of the view's client.
    void consume(std::size_t n, unsigned client);
    bool reader_can_go(std::size_t wanted) const;
    int send(const void *data, std::size_t size);
    int send_terminator();
    void release_waiters();
    // No terminator mode, mode word, notice mask or window to notify.
    void reset_notices();
    bool stopping() const { return terminated_ || closing_; }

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

    std::mutex state_mutex_;     // open and close
    port::TcpAcceptor acceptor_; // the receive thread's while it runs
    std::thread receiver_;
    std::atomic<bool> running_{false};

    std::mutex client_mutex_;
    std::shared_ptr<port::TcpClient> client_;

    // Ring positions count every byte since open; index = position % size.
    std::mutex ring_mutex_;
    std::condition_variable data_cv_, space_cv_, idle_cv_;
    std::array<std::uint8_t, kRingSize> ring_{};
    std::uint64_t read_pos_ = 0, write_pos_ = 0;
    std::uint64_t unit_end_ = 0;      // just behind the last LF, ";" or "#" received
    std::uint64_t session_start_ = 0; // bytes before it belong to a client that has gone
    std::uint64_t session_ = 0, reader_session_ = 0;
    std::size_t wanted_ = 0; // > 0 while the worker waits for that many bytes
    // The client accepted last, and the one whose bytes the worker took last.
    unsigned accepted_client_ = 0, reader_client_ = 0;
    bool receiver_waits_ = false;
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

int NetDriver::open()
{
    std::lock_guard<std::mutex> l(state_mutex_);
    if (running_)
        return -10;
    {
        std::lock_guard<std::mutex> rl(ring_mutex_);
        read_pos_ = write_pos_ = unit_end_ = session_start_ = 0;
        ++session_;
        reader_client_ = 0;
    }
    reset_notices();
    terminated_ = false;
    closing_ = false;
    peer_closed_ = false;

    // Every local address, unless the environment names one (tests: 127.0.0.1).
    std::string address = port::environment("ORVELIN_NET_LISTEN_ADDRESS").value_or("0.0.0.0");
    if (!acceptor_.listen(address, port_)) {
        log("listen() -> " + address + ":" + std::to_string(port_.load()) + " failed");
        return -10;
    }
    bound_port_ = acceptor_.port();
    running_ = true;
    try {
        receiver_ = std::thread([this] { receive_loop(); });
    } catch (...) {
        running_ = false;
        acceptor_.close();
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
    acceptor_.close();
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
        // The ring is emptied, and the worker drops its skip after a block.
        read_pos_ = session_start_ = write_pos_;
        ++session_;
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
        auto client = std::make_shared<port::TcpClient>();
        port::NetResult r = acceptor_.accept(*client, kSliceMs);
        if (r == port::NetResult::Timeout)
            continue;
        if (r != port::NetResult::Ok)
            break; // a failed accept ends the thread
        start_session();
        {
            std::lock_guard<std::mutex> l(client_mutex_);
            client_ = client;
        }
        post_notice(NET_NOTICE_ACCEPT);
        bool go_on = serve_client(client);
        {
            std::lock_guard<std::mutex> l(client_mutex_);
            client_.reset();
        }
        // The socket is shut down and closed by the last user: this
        // thread, or a send still running.
        if (!go_on)
            break;
    }
}

// A new client's bytes never meet those of the client before: what is
// left of them in the ring is dropped, and the worker starts its next unit
// afresh (no block or skip state carried over).
void NetDriver::start_session()
{
    std::lock_guard<std::mutex> l(ring_mutex_);
    session_start_ = write_pos_;
    ++session_;
    ++accepted_client_;
    peer_closed_ = false;
    // With no call in progress nobody reads the old bytes in place: their
    // room is free at once. Otherwise the worker frees it at its next wait.
    if (calls_ == 0)
        read_pos_ = write_pos_;
}

bool NetDriver::reader_can_go(std::size_t wanted) const
{
    std::uint64_t from = std::max(read_pos_, session_start_);
    std::uint64_t filled = write_pos_ - from;
    return filled > 0 && (filled >= wanted || unit_end_ > from || peer_closed_);
}

bool NetDriver::serve_client(const std::shared_ptr<port::TcpClient> &client)
{
    for (;;) {
        std::size_t room;
        std::size_t at;
        {
            std::unique_lock<std::mutex> l(ring_mutex_);
            auto free_space = [this] { return kRingSize - 1 - std::size_t(write_pos_ - read_pos_); };
            if (free_space() == 0) {
                receiver_waits_ = true;
                space_cv_.wait(l, [&] { return !running_ || free_space() > 0; });
                receiver_waits_ = false;
            }
            if (!running_)
                return false;
            at = std::size_t(write_pos_ % kRingSize);
            room = std::min(free_space(), kRingSize - at);
        }
        std::size_t got = 0;
        port::NetResult r = client->receiveSome(ring_.data() + at, room, kSliceMs, got);
        if (r == port::NetResult::Ok) {
            const std::uint8_t *p = ring_.data() + at;
            std::size_t end = got;
            // A unit can be complete behind an LF or ";", or behind the
            // data of a block whose header starts at "#".
            while (end > 0 && p[end - 1] != '\n' && p[end - 1] != ';' && p[end - 1] != '#')
                --end;
            bool wake = false;
            {
                std::lock_guard<std::mutex> l(ring_mutex_);
                if (end > 0)
                    unit_end_ = write_pos_ + end;
                write_pos_ += got;
                peer_closed_ = false;
                wake = wanted_ > 0 && reader_can_go(wanted_);
            }
            // Outside the lock: a worker woken inside it would first wait
            // for the lock.
            if (wake)
                data_cv_.notify_one();
            continue;
        }
        if (!running_)
            return false;
        if (r == port::NetResult::Timeout)
            continue;
        if (r == port::NetResult::Error) {
            log("recv() -> WSAGetLastError() Error Code:" + std::to_string(errno));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // The client has gone. A reader still taking the bytes it sent
        // gets up to 5 s to drain the ring before the notice goes out.
        {
            std::lock_guard<std::mutex> l(ring_mutex_);
            peer_closed_ = true;
            data_cv_.notify_all();
        }
        for (int i = 0; i < 1000 && reader_active_ != 0 && running_; ++i) {
            {
                std::lock_guard<std::mutex> l(ring_mutex_);
                if (read_pos_ >= write_pos_)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        post_notice(NET_NOTICE_CLOSE);
        return running_;
    }
}

NetDriver::Wait NetDriver::wait_bytes(std::size_t wanted, int timeout_ms, View *view)
{
    wanted = std::clamp<std::size_t>(wanted, 1, kWakeThreshold);
    std::unique_lock<std::mutex> l(ring_mutex_);
    auto ready = [&] { return stopping() || reader_can_go(wanted); };
    wanted_ = wanted;
    bool woken = timeout_ms < 0 ? (data_cv_.wait(l, ready), true)
                                : data_cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), ready);
    wanted_ = 0;
    if (stopping())
        return Wait::Stop;
    view->new_session = reader_session_ != session_;
    if (view->new_session) {
        reader_session_ = session_;
        read_pos_ = std::max(read_pos_, session_start_);
        if (receiver_waits_)
            space_cv_.notify_one();
    }
    std::size_t filled = std::size_t(write_pos_ - read_pos_);
    if (!woken && filled == 0)
        return Wait::TimedOut;
    std::size_t at = std::size_t(read_pos_ % kRingSize);
    view->data = ring_.data() + at;
    view->size = std::min(filled, kRingSize - at);
    view->client = accepted_client_;
    return view->size > 0 ? Wait::Bytes : Wait::TimedOut;
}

void NetDriver::consume(std::size_t n, unsigned client)
{
    if (n == 0)
        return;
    std::lock_guard<std::mutex> l(ring_mutex_);
    read_pos_ += n;
    reader_client_ = client;
    if (receiver_waits_)
        space_cv_.notify_one();
}

intptr_t NetDriver::gets(char *buffer, int size, RMTTRANSDATA *block)
{
    Busy busy(*this);
    intptr_t result = reinterpret_cast<intptr_t>(buffer);
    if (buffer == nullptr || size <= 0)
        return result;
    reader_active_ = 1;
    const bool crlf = term_mode == 1;
    const std::uint16_t mode = mode_word;
    splitter_.begin(buffer, std::size_t(size), block, crlf, mode);
    int timeouts = 0;
    bool ended = false;
    while (!ended && !splitter_.full()) {
        const bool block_data = splitter_.in_block_data();
        const bool block_end = splitter_.awaiting_block_end();
        View v;
        Wait w = wait_bytes(splitter_.bytes_wanted(),
                            block_end    ? kBlockEndWaitMs
                            : block_data ? kBlockByteWaitMs
                                         : -1,
                            &v);
        if (w == Wait::Stop) {
            result = kStopped;
            break;
        }
        if (v.new_session) {
            // What was read of this unit came from a client that has gone:
            // a block cut short ends here, as it would at a time-out; text
            // without its terminator is dropped. The new client's bytes
            // start afresh, with no skip behind an old block.
            splitter_.reset_swallow();
            if (block_data && splitter_.stored() > 0) {
                ended = true;
                break;
            }
            splitter_.begin(buffer, std::size_t(size), block, crlf, mode);
        }
        if (w == Wait::TimedOut) {
            // Nothing behind a complete block: its unit ends here, and the
            // terminator is skipped should it come later.
            if (block_end || peer_closed_ || ++timeouts >= kBlockWaitsInARow)
                break;
            continue;
        }
        timeouts = 0;
        reader_active_ = 2;
        scpi::UnitSplitter::Step step;
        consume(splitter_.feed(v.data, v.size, &step), v.client);
        ended = step != scpi::UnitSplitter::Step::More;
    }
    if (!ended)
        splitter_.finish();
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
    std::size_t got = 0;
    int timeouts = 0;
    while (got < std::size_t(total)) {
        View v;
        Wait w = wait_bytes(std::size_t(total) - got, kBlockByteWaitMs, &v);
        if (w == Wait::Stop) {
            reader_active_ = 0;
            return kStopped;
        }
        if (w == Wait::TimedOut) {
            if (peer_closed_ || ++timeouts >= kBlockWaitsInARow)
                break;
            continue;
        }
        timeouts = 0;
        reader_active_ = 2;
        std::size_t n = std::min(v.size, std::size_t(total) - got);
        std::memcpy(buffer + got, v.data, n);
        consume(n, v.client);
        got += n;
    }
    if (got == std::size_t(total))
        splitter_.expect_block_end();
    reader_active_ = 0;
    return int(got);
}

int NetDriver::send(const void *data, std::size_t size)
{
    std::shared_ptr<port::TcpClient> client;
    {
        std::lock_guard<std::mutex> l(client_mutex_);
        client = client_;
    }
    if (!client)
        return -10;
    {
        // A reply to what a client that has gone sent reaches nobody: not
        // the client connected since, which has not been read yet.
        std::lock_guard<std::mutex> rl(ring_mutex_);
        if (reader_client_ != 0 && reader_client_ != accepted_client_)
            return -10;
    }
    std::lock_guard<std::mutex> l(send_mutex_);
    const auto *p = static_cast<const std::uint8_t *>(data);
    std::size_t sent = 0;
    while (sent < size) {
        if (stopping())
            return kStopped;
        std::size_t n = std::min(kSendPiece, size - sent);
        port::NetResult r = client->sendAll(p + sent, n, kSliceMs);
        if (r == port::NetResult::Ok)
            sent += n;
        else if (r != port::NetResult::Timeout)
            return -10;
    }
    return int(sent);
}

unsigned NetDriver::client(int which)
{
    std::lock_guard<std::mutex> l(ring_mutex_);
    return which == 0 ? accepted_client_ : reader_client_;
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
        return kStopped;
    if (text == nullptr || length < 0)
        return -10;
    std::size_t n = 0;
    while (n < std::size_t(length) && text[n] != '\0') {
        if (text[n++] == '\n')
            break;
    }
    int sent = n > 0 ? send(text, n) : 0;
    if (sent < 0)
        return sent;
    int term = send_terminator();
    if (term < 0)
        return term;
    return sent + term;
}

int NetDriver::write(const void *data, int count, int size)
{
    Busy busy(*this);
    if (terminated_)
        return kStopped;
    if (data == nullptr || count < 0 || size < 0)
        return -10;
    long long total = static_cast<long long>(count) * size;
    if (total > 0x7FFFFFFF)
        return -10;
    int sent = total > 0 ? send(data, std::size_t(total)) : 0;
    if (sent < 0)
        return sent;
    int term = send_terminator();
    if (term < 0)
        return term;
    return sent + term;
}

using remote::guarded;

} // namespace

extern "C" {

int net_open(void)
{
    return guarded([] { return driver.open(); }, -10);
}
int net_close(void)
{
    return guarded([] { return driver.close(); }, 0);
}
int net_ter(int mode)
{
    return guarded([mode] { return driver.ter(mode); }, 0);
}
int net_timer(int)
{
    return 0;
}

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
int net_puts(const char *text, int length)
{
    return guarded([&] { return driver.puts(text, length); }, -10);
}
int net_read(char *buffer, int count, int size)
{
    return guarded([&] { return driver.read(buffer, count, size); }, -2);
}
int net_write(const void *data, int count, int size)
{
    return guarded([&] { return driver.write(data, count, size); }, -10);
}
int net_rclient(int which, unsigned int *serial)
{
    if (serial == nullptr || which < 0 || which > 1)
        return -10;
    *serial = driver.client(which);
    return 0;
}

} // extern "C"
