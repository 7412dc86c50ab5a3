// The stand-in GPIB board: the eleven board calls and the status data that
// the GPIB driver binds by name, over a bus simulated in memory, with the
// controller's side served on 127.0.0.1 (protocol.h). A test tool: it is
// never part of the program folder.
//
// One board, addressed as "GPIB0".."GPIB3", holds the tester as its only
// device. The calls may come from several threads; one lock guards the
// bus, and ibsta/ibcntl are stored atomically after every call.
#include "gpib_board/protocol.h"

#include "port/env.h"
#include "port/tcp_client.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

extern "C" {
// One pair serves all threads, so a call on another thread overwrites what the last one left here.
__attribute__((visibility("default"))) int ibsta = 0;
__attribute__((visibility("default"))) long ibcntl = 0;
}

namespace
{

// ERR, TIMO and END say how one call ended and are added by that call. The bits from CMPL down
// come from the bus state in bits_locked().
constexpr int ERR = 0x8000, TIMO = 0x4000, END = 0x2000, CMPL = 0x0100, LOK = 0x80, REM = 0x40, TACS = 0x08,
              LACS = 0x04, DTAS = 0x02, DCAS = 0x01;
// The low byte of the same value is the EOS byte: with ibeos 0x040A a read stops after a byte
// 0x0A, with 0x000A it does not.
constexpr int kEosRead = 0x0400; // ibeos: stop a read at the EOS byte

// Time-out codes in milliseconds (0: no limit).
constexpr long kTimeouts[] = {0,   1,   1,    1,    1,     1,     3,      10,     30,
                              100, 300, 1000, 3000, 10000, 30000, 100000, 300000, 1000000};

// The end mark travels with its byte, so message boundaries survive while several messages wait in
// one queue.
struct Byte {
    std::uint8_t value;
    bool end;
};

// Methods ending in _locked expect the caller to hold mutex_. Whatever changes a state that a
// waiting call may depend on must notify cv_ afterwards, because the waiters sleep until then or
// until their time is up.
class Board
{
  public:
    ~Board() { stop_server(); }

    int find(const char *name);
    int wait(int mask);
    int read(void *buffer, long count);
    int write(const void *buffer, long count);
    int local();
    int online(int v);
    int rsv(int v);
    int set(int what, int v);

    void serve();

  private:
    int bits_locked(bool report_events);
    long timeout_ms_locked() const
    {
        // set() keeps tmo_ inside the table; the initial code 13 gives 10000 ms.
        return tmo_ >= 0 && tmo_ < int(std::size(kTimeouts)) ? kTimeouts[tmo_] : 300;
    }
    // Returns false only when the limit passed with pred still false. The limit counts from this
    // call, so a read() that waits several times gets the full time for each wait.
    template <typename Pred> bool wait_locked(std::unique_lock<std::mutex> &l, Pred pred)
    {
        long ms = timeout_ms_locked();
        if (ms == 0) {
            cv_.wait(l, pred);
            return true;
        }
        return cv_.wait_for(l, std::chrono::milliseconds(ms), pred);
    }
    // Ends each board call while mutex_ is still held. The stores are atomic because callers read
    // the two variables without that lock.
    int done(int sta, long count)
    {
        __atomic_store_n(&ibsta, sta, __ATOMIC_SEQ_CST);
        __atomic_store_n(&ibcntl, count, __ATOMIC_SEQ_CST);
        return sta;
    }
    std::string handle(const std::string &line);
    void start_server_locked();
    void stop_server();

    std::mutex mutex_;
    std::condition_variable cv_;
    int finds_ = 0;
    bool online_ = false;
    int pad_ = 0, eos_ = 0, eot_ = 1, tmo_ = 13;
    bool rem_ = false, lok_ = false, tacs_ = false, lacs_ = false;
    // Both events stay set until a call reports them through bits_locked(true), so one that
    // arrives between two calls is not lost.
    bool dcas_ = false, dtas_ = false;
    int rsv_ = 0;
    int fail_writes_ = 0;
    long ibloc_calls_ = 0, ibwrt_calls_ = 0;
    // WRITE fills to_device_ and read() empties it; write() fills from_device_ and READ empties
    // it.
    std::deque<Byte> to_device_, from_device_;

    std::thread server_;
    // Atomic because the server thread polls it without taking mutex_.
    std::atomic<bool> stop_{false};
    port::TcpAcceptor acceptor_;
};

Board &board()
{
    // Built at the first board call; its destructor at program exit joins the server thread.
    static Board b;
    return b;
}

// Builds the status from the bus state: with rem_ and lacs_ set it is 0x0100 | 0x40 | 0x04 =
// 0x0144. Pass true only where the result goes back to the caller, since that also uses up the two
// events.
int Board::bits_locked(bool report_events)
{
    int s = CMPL;
    if (rem_)
        s |= REM;
    if (lok_)
        s |= LOK;
    if (tacs_)
        s |= TACS;
    if (lacs_)
        s |= LACS;
    if (dcas_)
        s |= DCAS;
    if (dtas_)
        s |= DTAS;
    if (report_events)
        dcas_ = dtas_ = false; // reported once
    return s;
}

// Accepts exactly "GPIB0" to "GPIB3" and returns the digit as the descriptor. Any other name, a
// null one, or the absent variable set to "1" gives -1 with ERR.
int Board::find(const char *name)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (port::environment(gpib_board::kAbsentVariable).value_or("") == "1" || name == nullptr ||
        std::strlen(name) != 5 || std::strncmp(name, "GPIB", 4) != 0 || name[4] < '0' || name[4] > '3') {
        done(ERR, 0);
        return -1;
    }
    ++finds_;
    online_ = true;
    start_server_locked();
    done(bits_locked(false), 0);
    return name[4] - '0';
}

// TIMO in the mask is no event but asks for the time limit; without it the wait has none. CMPL is
// set in every status, so a mask holding it returns at once.
int Board::wait(int mask)
{
    std::unique_lock<std::mutex> l(mutex_);
    int events = mask & ~TIMO;
    // Must look without reporting: the predicate may run many times, and clearing the events here
    // would lose them before the status below is built.
    auto ready = [&] { return (bits_locked(false) & events) != 0; };
    bool got = (mask & TIMO) ? wait_locked(l, ready) : (cv_.wait(l, ready), true);
    int s = bits_locked(true);
    if (!got)
        s |= TIMO;
    return done(s, 0);
}

// Collects bytes over as many waits as needed until count is reached, END is seen or the EOS byte
// matches. On a time-out or a device clear the bytes already taken stay in the buffer and are
// counted in ibcntl.
int Board::read(void *buffer, long count)
{
    std::unique_lock<std::mutex> l(mutex_);
    auto *out = static_cast<std::uint8_t *>(buffer);
    long got = 0;
    bool end = false;
    while (got < count && !end) {
        if (got > 0)
            cv_.notify_all(); // what was taken so far may end a controller's write
        // Queued bytes count only while the device is addressed to listen; a device clear wakes
        // the read in either case.
        if (!wait_locked(l, [&] { return dcas_ || (lacs_ && !to_device_.empty()); })) {
            cv_.notify_all();
            return done(bits_locked(true) | ERR | TIMO, got);
        }
        // A device clear ends the read with the bytes taken before it.
        if (dcas_) {
            cv_.notify_all();
            // Reporting the clear also forgets it, so the next read waits for bytes instead of
            // failing again.
            return done(bits_locked(true) | ERR, got);
        }
        while (got < count && !to_device_.empty()) {
            Byte b = to_device_.front();
            to_device_.pop_front();
            out[got++] = b.value;
            // An EOS match is reported as END too. Bytes behind the ending one stay queued for the
            // next read.
            if (b.end || ((eos_ & kEosRead) && b.value == (eos_ & 0xFF))) {
                end = true;
                break;
            }
        }
    }
    cv_.notify_all(); // a controller's write waits until its bytes are taken
    return done(bits_locked(true) | (end ? END : 0), got);
}

// Returns once the bytes are queued, without waiting for the controller to fetch them.
int Board::write(const void *buffer, long count)
{
    std::unique_lock<std::mutex> l(mutex_);
    ++ibwrt_calls_;
    // A failure ordered by FAILWRITE comes before the wait for the talk address and queues
    // nothing.
    if (fail_writes_ > 0) {
        --fail_writes_;
        return done(bits_locked(true) | ERR, 0);
    }
    // READ or TALK from the controller sets tacs_ and lets the write go on.
    if (!wait_locked(l, [&] { return tacs_; }))
        return done(bits_locked(true) | ERR | TIMO, 0);
    const auto *in = static_cast<const std::uint8_t *>(buffer);
    for (long i = 0; i < count; ++i)
        from_device_.push_back(Byte{in[i], eot_ != 0 && i == count - 1});
    cv_.notify_all();
    return done(bits_locked(true) | (eot_ != 0 ? END : 0), count);
}

// Under lockout the device cannot leave remote by itself, so rem_ stays set; the returned status
// shows which it was.
int Board::local()
{
    std::lock_guard<std::mutex> l(mutex_);
    ++ibloc_calls_;
    if (!lok_)
        rem_ = false;
    cv_.notify_all();
    return done(bits_locked(false), 0);
}

// Going offline drops the unread input, which also lets a controller's WRITE that waits for those
// bytes finish. Replies already queued for the controller stay.
int Board::online(int v)
{
    std::lock_guard<std::mutex> l(mutex_);
    online_ = v != 0;
    if (!online_) {
        tacs_ = lacs_ = false;
        to_device_.clear();
    }
    cv_.notify_all();
    return done(bits_locked(false), 0);
}

int Board::rsv(int v)
{
    std::lock_guard<std::mutex> l(mutex_);
    rsv_ = v & 0xFF;
    return done(bits_locked(false), 0);
}

// what: 0 pad, 1 eos, 2 eot, 3 tmo.
int Board::set(int what, int v)
{
    std::lock_guard<std::mutex> l(mutex_);
    bool bad = false;
    switch (what) {
    case 0:
        // A refused value leaves the old setting in force and returns ERR.
        bad = v < 0 || v > 30;
        if (!bad)
            pad_ = v;
        break;
    case 1:
        eos_ = v;
        break;
    case 2:
        eot_ = v;
        break;
    default:
        // Valid codes are 0 to 17, the indexes of kTimeouts.
        bad = v < 0 || v >= int(std::size(kTimeouts));
        if (!bad)
            tmo_ = v;
        break;
    }
    return done(bits_locked(false) | (bad ? ERR : 0), 0);
}

// Turns one request line into one reply without its line end. The lock is held throughout except
// inside the waits of WRITE and READ, which release it so that the device's calls can run.
std::string Board::handle(const std::string &line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::unique_lock<std::mutex> l(mutex_);
    auto flag = [&](bool *target) {
        // Stays -1 when nothing follows the verb, so such a request is refused rather than read as
        // 0.
        int v = -1;
        in >> v;
        if (v != 0 && v != 1)
            return std::string("ERR value");
        *target = v == 1;
        cv_.notify_all();
        return std::string("OK");
    };
    if (verb == "REMOTE") {
        std::string r = flag(&rem_);
        // Leaving remote ends the lockout as well. Threads woken by flag() cannot look before the
        // lock is released, so they see both changes together.
        if (!rem_)
            lok_ = false;
        return r;
    }
    if (verb == "LLO")
        return flag(&lok_);
    if (verb == "GTL") {
        // Unlike local(), this works under lockout too, and it leaves lok_ as it is.
        rem_ = false;
        cv_.notify_all();
        return "OK";
    }
    if (verb == "WRITE") {
        std::string mode, hex, bytes;
        in >> mode >> hex;
        // Checked before the bus is touched, so a malformed request changes nothing.
        if ((mode != "END" && mode != "NOEND") || !gpib_board::from_hex(hex, &bytes))
            return "ERR bytes";
        lacs_ = true;
        tacs_ = false;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            to_device_.push_back(Byte{std::uint8_t(bytes[i]), mode == "END" && i + 1 == bytes.size()});
        cv_.notify_all();
        // The handshake: the write is over once the device has taken every
        // byte (or a device clear dropped them); it fails when the device
        // takes none for 10 s, however long a message it takes steadily.
        for (std::size_t left = to_device_.size(); !to_device_.empty(); left = to_device_.size())
            if (!cv_.wait_for(l, std::chrono::seconds(10), [&] { return to_device_.size() < left; }))
                return "ERR not taken";
        return "OK";
    }
    if (verb == "READ") {
        // Kept when the request names no time.
        long ms = 5000;
        in >> ms;
        tacs_ = true;
        lacs_ = false;
        cv_.notify_all();
        // Searches the whole queue, not just its last byte: the start of a second message may
        // already stand behind the END of the first.
        auto has_end = [&] {
            for (const Byte &b : from_device_)
                if (b.end)
                    return true;
            return false;
        };
        // Up to END, or until the device has sent nothing for <ms>: a long
        // reply that comes steadily is read whole however long it takes.
        for (std::size_t had = from_device_.size();
             !cv_.wait_for(l, std::chrono::milliseconds(ms), has_end) && from_device_.size() > had;)
            had = from_device_.size();
        std::string bytes;
        bool end = false;
        // Takes one message at most; what follows its END waits for the next READ. Without an END
        // everything queued is returned as NOEND.
        while (!from_device_.empty() && !end) {
            bytes += char(from_device_.front().value);
            end = from_device_.front().end;
            from_device_.pop_front();
        }
        return std::string("DATA ") + (end ? "END " : "NOEND ") + gpib_board::to_hex(bytes);
    }
    if (verb == "TALK") {
        tacs_ = true;
        lacs_ = false;
        cv_.notify_all();
        return "OK";
    }
    if (verb == "UNADDRESS") {
        tacs_ = lacs_ = false;
        cv_.notify_all();
        return "OK";
    }
    if (verb == "SPOLL") {
        int stb = rsv_;
        // The poll answers the request for service, so its bit goes: 0x51 is reported as "STB 81"
        // and 0x11 remains.
        rsv_ &= ~0x40;
        return "STB " + std::to_string(stb);
    }
    if (verb == "DCL") {
        // Stays set until reported, so a read started after the clear ends at once as well.
        dcas_ = true;
        to_device_.clear();
        cv_.notify_all();
        return "OK";
    }
    if (verb == "GET") {
        dtas_ = true;
        cv_.notify_all();
        return "OK";
    }
    if (verb == "FAILWRITE") {
        int n = -1;
        in >> n;
        if (n < 0)
            return "ERR value";
        fail_writes_ = n;
        return "OK";
    }
    if (verb == "STATE") {
        std::ostringstream out;
        out << "STATE REM=" << rem_ << " LOK=" << lok_ << " TACS=" << tacs_ << " LACS=" << lacs_
            << " ONLINE=" << online_ << " PAD=" << pad_ << " EOS=" << eos_ << " EOT=" << eot_
            << " TMO=" << tmo_ << " IBLOC=" << ibloc_calls_ << " IBWRT=" << ibwrt_calls_ << " RSV=" << rsv_
            << " FIND=" << finds_;
        return out.str();
    }
    return "ERR unknown request";
}

void Board::start_server_locked()
{
    // A joinable thread marks a running start; after a failed listen there is none, and the next
    // ibfind tries again.
    if (server_.joinable())
        return;
    long port = std::atol(port::environment(gpib_board::kPortVariable).value_or("0").c_str());
    if (port < 0 || port > 65535 || !acceptor_.listen("127.0.0.1", std::uint16_t(port)))
        return;
    if (auto file = port::environment(gpib_board::kPortFileVariable)) {
        // Written under another name and renamed once the inner block has closed it, so a program
        // waiting for the file never reads it half written.
        std::string tmp = *file + ".tmp";
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << acceptor_.port() << "\n";
        }
        std::rename(tmp.c_str(), file->c_str());
    }
    server_ = std::thread([this] { serve(); });
}

// The thread must be joined before the acceptor closes, as it still uses it. Do not hold mutex_
// here: the thread may need it to finish a request.
void Board::stop_server()
{
    stop_ = true;
    if (server_.joinable())
        server_.join();
    acceptor_.close();
}

// Serves one connection at a time, its requests in order. The 50-ms limits exist so that stop_ is
// noticed while nobody connects or sends.
void Board::serve()
{
    while (!stop_) {
        port::TcpClient client;
        port::NetResult r = acceptor_.accept(client, 50);
        if (r == port::NetResult::Timeout)
            continue;
        if (r != port::NetResult::Ok)
            break;
        // Keeps a request that arrives in pieces until its line end; an unfinished one is dropped
        // with its connection.
        std::string line;
        while (!stop_) {
            std::uint8_t chunk[4096];
            std::size_t got = 0;
            r = client.receiveSome(chunk, sizeof chunk, 50, got);
            if (r == port::NetResult::Timeout)
                continue;
            if (r != port::NetResult::Ok || got == 0)
                break;
            for (std::size_t i = 0; i < got; ++i) {
                if (chunk[i] != '\n') {
                    line += char(chunk[i]);
                    continue;
                }
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                std::string reply = handle(line) + "\n";
                line.clear();
                client.sendAll(reinterpret_cast<const std::uint8_t *>(reply.data()), reply.size(), 5000);
            }
        }
    }
}

} // namespace

#define BOARD_CALL extern "C" __attribute__((visibility("default")))

BOARD_CALL int ibfind(const char *name)
{
    return board().find(name);
}
// The descriptor is ignored here and in the calls below, because all names lead to the same board.
BOARD_CALL int ibpad(int, int v)
{
    return board().set(0, v);
}
BOARD_CALL int ibeos(int, int v)
{
    return board().set(1, v);
}
BOARD_CALL int ibeot(int, int v)
{
    return board().set(2, v);
}
BOARD_CALL int ibtmo(int, int v)
{
    return board().set(3, v);
}
BOARD_CALL int ibwait(int, int mask)
{
    return board().wait(mask);
}
BOARD_CALL int ibrd(int, void *buffer, long count)
{
    return board().read(buffer, count);
}
BOARD_CALL int ibwrt(int, const void *buffer, long count)
{
    return board().write(buffer, count);
}
BOARD_CALL int ibloc(int)
{
    return board().local();
}
BOARD_CALL int ibonl(int, int v)
{
    return board().online(v);
}
BOARD_CALL int ibrsv(int, int v)
{
    return board().rsv(v);
}
