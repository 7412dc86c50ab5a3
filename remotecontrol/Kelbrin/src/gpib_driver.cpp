#include "gpib_driver.h"

#include "port/env.h"
#include "port/message.h"
#include "port/system_action.h"
#include "remote/remote_log.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace kelbrin
{

namespace
{

constexpr intptr_t kStopped = -2;

void log(const std::string &text)
{
    remote::log_line("remote_Kelbrin.log", "    :" + text);
}

void pause_ms(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Counts a puts or write while it runs.
struct OutputCall {
    explicit OutputCall(std::atomic<int> &n) : n(n) { ++n; }
    ~OutputCall() { --n; }
    OutputCall(const OutputCall &) = delete;
    OutputCall &operator=(const OutputCall &) = delete;
    std::atomic<int> &n;
};

} // namespace

bool HeaderScan::feed(std::uint8_t byte)
{
    if (state_ == 1) {
        if (byte >= '1' && byte <= '9') {
            state_ = 2;
            digits_left_ = byte - '0';
            value_ = 0;
            return false;
        }
        state_ = 0;
    } else if (state_ == 2) {
        if (byte >= '0' && byte <= '9') {
            value_ = value_ * 10 + std::uint64_t(byte - '0');
            if (--digits_left_ > 0)
                return false;
            state_ = 0;
            return value_ > 0;
        }
        state_ = 0;
    }
    if (byte == '"')
        quoted_ = !quoted_;
    else if (byte == '#' && !quoted_)
        state_ = 1;
    else if (byte == '\n' && !quoted_)
        reset();
    return false;
}

GpibDriver::Busy::Busy(GpibDriver &d) : d(d)
{
    std::lock_guard<std::mutex> l(d.ring_mutex_);
    if (d.calls_++ == 0)
        d.idle_.reset();
}

GpibDriver::Busy::~Busy()
{
    std::lock_guard<std::mutex> l(d.ring_mutex_);
    if (--d.calls_ == 0)
        d.idle_.set();
}

GpibDriver::GpibDriver() : drop_(new std::uint8_t[kChunk]) {}

GpibDriver::~GpibDriver()
{
    close();
}

// --- Board library ------------------------------------------------------------

bool GpibDriver::bind_board(std::string *file)
{
    *file = port::environment("ORVELIN_GPIB_LIBRARY").value_or("libgpib.so.0");
    std::string why;
    auto lib = port::Library::open(*file, &why);
    if (!lib) {
        log("gpib_open -> GPIB library " + *file + " not loaded: " + why);
        return false;
    }
    BoardCalls b;
    const char *missing = nullptr;
    auto bind = [&](auto &target, const char *name) {
        target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(lib->symbol(name));
        if (target == nullptr && missing == nullptr)
            missing = name;
    };
    bind(b.ibfind, "ibfind");
    bind(b.ibpad, "ibpad");
    bind(b.ibeos, "ibeos");
    bind(b.ibeot, "ibeot");
    bind(b.ibtmo, "ibtmo");
    bind(b.ibwait, "ibwait");
    bind(b.ibrd, "ibrd");
    bind(b.ibwrt, "ibwrt");
    bind(b.ibloc, "ibloc");
    bind(b.ibonl, "ibonl");
    bind(b.ibrsv, "ibrsv");
    bind(b.ibsta, "ibsta");
    bind(b.ibcntl, "ibcntl");
    if (missing != nullptr) {
        log("gpib_open -> GPIB library " + *file + " has no " + missing);
        return false;
    }
    std::lock_guard<std::mutex> d(drv_mutex_);
    board_ = b;
    board_library_ = std::move(lib);
    return true;
}

int GpibDriver::call_sta() const
{
    return __atomic_load_n(board_.ibsta, __ATOMIC_SEQ_CST);
}

long GpibDriver::call_count() const
{
    return __atomic_load_n(board_.ibcntl, __ATOMIC_SEQ_CST);
}

// --- Open, close, terminate -------------------------------------------------------

int GpibDriver::open()
{
    std::lock_guard<std::mutex> l(state_mutex_);
    if (running_ || worker_.joinable())
        return -10;
    std::string file;
    if (!bind_board(&file))
        return -10;
    end_session_ = port::createNamedEvent(GPIB_ENDSESSION_EVENT, true);
    end_session_->set();
    // The helper program is only started, never waited for; with no
    // command configured nothing runs.
    port::runSystemAction(port::SystemAction::StartGpibHelper, {}, 0);

    clear_ring();
    term_mode_ = 0;
    out_mode_ = 1;
    mask_ = 0;
    {
        std::lock_guard<std::mutex> nl(notice_mutex_);
        window_ = nullptr;
        registered_ = false;
        std::fill(std::begin(messages_), std::end(messages_), 0u);
    }
    terminated_ = false;
    closing_ = false;
    stop_.reset();
    input_enabled_.set();
    accept_ = 1;
    local_ = 0;
    status_ = 0;
    srq_on_ = false;
    rtl_requested_ = false;
    puts_pending_ = false;
    write_pending_ = false;
    block_ = Block::Off;
    running_ = true;

    std::promise<bool> ready;
    std::future<bool> started = ready.get_future();
    try {
        worker_ = std::thread([this, p = std::move(ready)]() mutable { run(std::move(p)); });
    } catch (...) {
        running_ = false;
        std::lock_guard<std::mutex> d(drv_mutex_);
        board_library_.reset();
        end_session_.reset();
        return -10;
    }
    if (!started.get()) {
        running_ = false;
        worker_.join();
        std::lock_guard<std::mutex> d(drv_mutex_);
        board_library_.reset();
        handler_library_.reset();
        end_session_.reset();
        return -10;
    }
    return 0;
}

int GpibDriver::close()
{
    std::lock_guard<std::mutex> l(state_mutex_);
    if (!worker_.joinable())
        return 0;
    closing_ = true;
    stop_.set();
    idle_.wait();
    running_ = false;
    input_enabled_.set();
    worker_.join();
    {
        // A service request from another thread may still be at the board.
        std::lock_guard<std::mutex> d(drv_mutex_);
        board_library_.reset();
        board_ = BoardCalls{};
    }
    handler_library_.reset();
    end_session_.reset();
    return 0;
}

int GpibDriver::ter(int)
{
    std::lock_guard<std::mutex> l(state_mutex_);
    input_enabled_.reset();
    terminated_ = true;
    stop_.set();
    idle_.wait();
    // Every event back to its start, the ring empty.
    puts_pending_ = false;
    write_pending_ = false;
    puts_done_.reset();
    write_done_.reset();
    block_done_.reset();
    clear_ring();
    stop_.reset();
    terminated_ = false;
    closing_ = false;
    input_enabled_.set();
    return 0;
}

void GpibDriver::clear_ring()
{
    std::lock_guard<std::mutex> l(ring_mutex_);
    rd_ = wr_ = 0;
    data_.reset();
    space_.set();
}

// --- Settings ---------------------------------------------------------------------

int GpibDriver::set_address(int address)
{
    if (address < 0 || address >= 32)
        return -10;
    address_ = address;
    return 0;
}

int GpibDriver::srq(int on)
{
    std::lock_guard<std::mutex> d(drv_mutex_);
    if (!running_ || ud_ < 0)
        return 0;
    if (on) {
        board_.ibrsv(ud_, spoll_ | 0x40);
        srq_on_ = true;
    } else if (srq_on_) {
        board_.ibrsv(ud_, spoll_ & ~0x40);
        srq_on_ = false;
    }
    return 0;
}

void GpibDriver::set_accept(int flag)
{
    std::lock_guard<std::mutex> d(drv_mutex_);
    accept_ = short(flag);
}

void GpibDriver::wai(HWND window, UINT message, int kind)
{
    if (kind < 0 || kind > 6)
        return;
    std::lock_guard<std::mutex> l(notice_mutex_);
    window_ = window;
    messages_[kind] = message;
    registered_ = true;
}

void GpibDriver::post(int kind, LPARAM lParam)
{
    HWND window;
    UINT message;
    {
        std::lock_guard<std::mutex> l(notice_mutex_);
        if (!registered_ || ((mask_ >> kind) & 1) == 0)
            return;
        window = window_;
        message = messages_[kind];
    }
    port::PostMessage(window, message, 0, lParam);
}

// --- Worker -------------------------------------------------------------------------

void GpibDriver::update_status(int sta)
{
    short s = 0;
    if (sta & kTacs)
        s |= GPIB_STATUS_TACS;
    if (sta & kLacs)
        s |= GPIB_STATUS_LACS;
    if (sta & kAtn)
        s |= GPIB_STATUS_ATN;
    if (sta & kLok)
        s |= GPIB_STATUS_LOK;
    if (sta & kRem)
        s |= GPIB_STATUS_REM;
    status_ = s;
}

void GpibDriver::run(std::promise<bool> ready)
{
    RMTTRANSDATA *t = transfer;
    if (t == nullptr) {
        // The transfer block is the device handler's.
        auto lib = port::Library::open("Zaffrin.dll");
        auto get = lib ? lib->function<void **(*)(void **)>("GetBinWork") : nullptr;
        void *p = nullptr;
        if (get != nullptr)
            get(&p);
        t = static_cast<RMTTRANSDATA *>(p);
        handler_library_ = std::move(lib);
    }
    if (t == nullptr) {
        log("gpib_open -> no transfer block (GetBinWork of Zaffrin)");
        ready.set_value(false);
        return;
    }
    const std::string name = "GPIB" + std::to_string(board_index >= 0 && board_index <= 3 ? board_index : 0);
    {
        std::lock_guard<std::mutex> d(drv_mutex_);
        transfer = t;
        ud_ = board_.ibfind(name.c_str());
        if (ud_ >= 0) {
            board_.ibeot(ud_, out_mode_ & 1);
            board_.ibeos(ud_, read_mode == 1 ? 0 : kEosLf);
            board_.ibtmo(ud_, kTimeout300ms);
            board_.ibpad(ud_, address_);
        }
    }
    if (ud_ < 0) {
        log("gpib_open -> ibfind(" + name + ") failed, no GPIB device");
        ready.set_value(false);
        return;
    }
    remote_ = false;
    bo_armed_ = true;
    dcl_raised_ = get_raised_ = false;
    last_rw_sta_ = 0;
    skip_ = 0;
    announced_ = false;
    scan_.reset();
    ready.set_value(true);

    while (running_) {
        // 1. The remote handler ends the session by resetting the event.
        if (end_session_->wait(1) == port::WaitResult::Timeout)
            break;
        // 2. Bus state.
        int sta = board_.ibwait(ud_, kWaitMask);
        sta = call_sta();
        input_enabled_.wait();
        if (!running_)
            break;
        update_status(sta);
        // 3. Device clear, once per appearance.
        if ((sta | last_rw_sta_) & kDcas) {
            if (!dcl_raised_) {
                dcl_raised_ = true;
                clear_device();
                post(GPIB_NOTICE_DCL, 0);
            }
            if (block_ != Block::Off) {
                block_ = Block::Off;
                block_done_.set();
            }
        } else {
            dcl_raised_ = false;
        }
        last_rw_sta_ = 0;
        // 4. Listener.
        if (sta & kLacs) {
            bo_armed_ = true;
            if (remote_ && accept_ == 1 && local_ == 0)
                listen();
        }
        // 5. Talker: BO once per listener phase, then pending output.
        if (sta & kTacs) {
            if (bo_armed_) {
                bo_armed_ = false;
                post(GPIB_NOTICE_BO, 0);
            }
            talk();
        }
        // 6. Trigger, once per appearance.
        if (sta & kDtas) {
            if (!get_raised_) {
                get_raised_ = true;
                post(GPIB_NOTICE_GET, 0);
            }
        } else {
            get_raised_ = false;
        }
        // 7. Return to local.
        if (rtl_requested_.exchange(false) && remote_)
            return_to_local();
        // 8. Remote/local changes.
        const bool rem = (status_ & GPIB_STATUS_REM) != 0;
        if (rem && !remote_) {
            remote_ = true;
            post(GPIB_NOTICE_RLC, status_);
        } else if (!rem && remote_) {
            remote_ = false;
            block_ = Block::Off;
            post(GPIB_NOTICE_RLC, status_);
        }
        pause_ms(loop_pause_ms);
    }
    accept_ = 1;
    {
        std::lock_guard<std::mutex> d(drv_mutex_);
        board_.ibonl(ud_, 0);
        ud_ = -1;
    }
    end_session_->set();
}

void GpibDriver::listen()
{
    if (read_mode == 1)
        listen_block_end_mode();
    else
        listen_lf_mode();
}

// Block bytes go to Data as long as it has room; the rest is read and dropped.
void GpibDriver::store_block(const std::uint8_t *data, std::size_t n)
{
    std::uint64_t at = block_received_;
    if (at < RMT_DATA_SIZE) {
        std::size_t room = std::size_t(std::min<std::uint64_t>(n, RMT_DATA_SIZE - at));
        std::memcpy(transfer->Data + at, data, room);
    }
    block_received_ = at + n;
}

// The block is over: its count is what Data holds, without a trailing
// CR LF or LF beyond the announced length.
void GpibDriver::finish_block(bool trim)
{
    std::uint64_t n = std::min<std::uint64_t>(block_received_, RMT_DATA_SIZE);
    if (trim) {
        std::uint64_t expected = block_expected_;
        if (n > expected && transfer->Data[n - 1] == '\n')
            --n;
        if (n > expected && transfer->Data[n - 1] == '\r')
            --n;
    }
    block_count_ = std::uint32_t(n);
    block_ = Block::Off;
    // Input stops before the reader can see the block: the handler takes
    // input again only after it.
    message_end();
    block_done_.set();
}

// A message's end stops input and is noticed before the reader can see it:
// the handler's next enable is never overtaken, and it hears of the message
// before its last unit arrives. A message that filled the ring before its
// end was announced then already (put), and is not announced twice.
void GpibDriver::message_end()
{
    accept_ = 0;
    if (!announced_)
        post(GPIB_NOTICE_BI, 0);
    announced_ = false;
}

// A device clear drops what the device holds of the controller's input and
// of its own output: the bytes of the interrupted message that the handler
// has not read (and a gets under way, which ends with -2), and a reply that
// has not gone out (its puts or write returns as sent). The bus's next
// message then starts clean and no old reply answers it.
void GpibDriver::clear_device()
{
    {
        std::lock_guard<std::mutex> l(ring_mutex_);
        rd_ = wr_ = 0;
        ++clears_;
        space_.set();
        data_.set(); // a waiting gets wakes and sees the clear
    }
    scan_.reset();
    skip_ = 0;
    announced_ = false;
    if (puts_pending_.exchange(false))
        puts_done_.set();
    if (write_pending_.exchange(false))
        write_done_.set();
    // The dropped reply's call returns before input goes on, so that its
    // completion reaches the handler ahead of the next message.
    for (int i = 0; i < 1000 && output_calls_ > 0 && !stopping(); ++i)
        pause_ms(1);
}

// Block data into Data, in chunks of at most 10,000 bytes under T30s:
// counted (LF mode) up to the announced length, otherwise up to END. False
// when a device clear ended it: the block is dropped with its message.
bool GpibDriver::read_block_data(bool counted)
{
    bool cleared = false;
    {
        std::lock_guard<std::mutex> d(drv_mutex_);
        board_.ibtmo(ud_, kTimeout30s);
    }
    for (;;) {
        std::uint64_t at = block_received_;
        if (counted && at >= block_expected_)
            break;
        std::size_t n = counted ? std::size_t(std::min<std::uint64_t>(block_expected_ - at, kChunk)) : kChunk;
        std::uint8_t *target = at + n <= RMT_DATA_SIZE ? transfer->Data + at : drop_.get();
        int sta;
        long got;
        {
            std::lock_guard<std::mutex> d(drv_mutex_);
            board_.ibrd(ud_, target, long(n));
            sta = call_sta();
            got = std::clamp<long>(call_count(), 0, long(n));
        }
        last_rw_sta_ |= sta;
        if (sta & kDcas) {
            cleared = true;
            break;
        }
        if (target == drop_.get())
            store_block(drop_.get(), std::size_t(got));
        else
            block_received_ = at + std::uint64_t(got);
        if ((sta & (kEnd | kTimo | kErr)) || !running_ || stopping())
            break;
    }
    std::lock_guard<std::mutex> d(drv_mutex_);
    board_.ibtmo(ud_, kTimeout300ms);
    if (counted)
        board_.ibeos(ud_, kEosLf);
    return !cleared;
}

void GpibDriver::listen_block_end_mode()
{
    if (block_ == Block::Announced || block_ == Block::Requested) {
        if (read_block_data(false))
            finish_block(true);
        return;
    }
    int sta;
    long got;
    {
        std::lock_guard<std::mutex> d(drv_mutex_);
        board_.ibrd(ud_, staging_, long(kStagingSize));
        sta = call_sta();
        got = std::clamp<long>(call_count(), 0, long(kStagingSize));
    }
    last_rw_sta_ |= sta;
    // What a read ended by a device clear took came before the clear.
    if (got == 0 || (sta & kDcas))
        return;
    const bool end = (sta & kEnd) != 0;
    std::size_t text_end = std::size_t(got);
    bool block_started = false;
    for (std::size_t i = 0; i < std::size_t(got); ++i) {
        if (scan_.feed(staging_[i])) {
            text_end = i + 1;
            block_started = true;
            block_expected_ = scan_.value();
            block_received_ = 0;
            block_count_ = 0;
            block_done_.reset();
            block_ = Block::Announced;
            break;
        }
    }
    const bool ends = end && !block_started;
    for (std::size_t i = 0; i < text_end; ++i) {
        const bool last = ends && i + 1 == text_end;
        if (last)
            message_end();
        if (!put(staging_[i], last))
            return;
    }
    if (block_started)
        store_block(staging_ + text_end, std::size_t(got) - text_end);
    if (end) {
        scan_.reset();
        if (block_ == Block::Announced)
            finish_block(true); // END ends the block, complete or not
    }
}

void GpibDriver::listen_lf_mode()
{
    if (block_ == Block::Announced || block_ == Block::Requested) {
        if (read_block_data(true)) {
            skip_ = 1;
            finish_block(false);
        }
        return;
    }
    // One byte a read, and as many reads in this turn as bytes come, up to a
    // staging buffer's worth (what one read of the END mode takes).
    for (std::size_t i = 0; i < kStagingSize && listen_lf_byte(); ++i) {
    }
}

// One byte from the bus; false when the turn ends here (no byte, the
// message's end, a block header, any other bus event, or input refused).
bool GpibDriver::listen_lf_byte()
{
    std::uint8_t b = 0;
    int sta;
    long got;
    {
        std::lock_guard<std::mutex> d(drv_mutex_);
        board_.ibrd(ud_, &b, 1);
        sta = call_sta();
        got = call_count();
    }
    last_rw_sta_ |= sta;
    if (got != 1 || (sta & kDcas))
        return false;
    const bool end = (sta & kEnd) != 0;
    const bool more = (sta & (kErr | kTimo | kDcas | kDtas)) == 0 &&
                      (sta & (kLacs | kRem)) == (kLacs | kRem) && !end && running_ && !stopping();
    if (skip_ != 0) {
        // The LF (or CR LF) behind a block belongs to it.
        if (skip_ == 1 && b == '\r') {
            skip_ = 2;
            return more;
        }
        const bool lf = b == '\n';
        skip_ = 0;
        if (lf)
            return more;
    }
    bool header = false;
    if (scan_.feed(b)) {
        header = true;
        block_expected_ = scan_.value();
        block_received_ = 0;
        block_count_ = 0;
        block_done_.reset();
        block_ = Block::Announced;
        std::lock_guard<std::mutex> d(drv_mutex_);
        board_.ibeos(ud_, 0); // LF bytes in the block do not end the read
    }
    if (end) {
        // Before the reader can see the message's end.
        message_end();
        scan_.reset();
    }
    return put(b, end) && more && !header && accept_ == 1 && local_ == 0;
}

void GpibDriver::talk()
{
    if (puts_pending_) {
        int sta;
        {
            std::lock_guard<std::mutex> d(drv_mutex_);
            board_.ibwrt(ud_, puts_data_, long(puts_length_));
            sta = call_sta();
        }
        last_rw_sta_ |= sta;
        if ((sta & kErr) == 0) {
            puts_pending_ = false;
            puts_done_.set();
        }
    }
    if (!write_pending_)
        return;
    if (transfer->SentAsBinary == 1) {
        {
            std::lock_guard<std::mutex> d(drv_mutex_);
            board_.ibeos(ud_, 0);
            board_.ibtmo(ud_, kTimeout30s);
            board_.ibeot(ud_, 0);
        }
        std::size_t sent = 0;
        while (sent < write_length_) {
            std::size_t n = std::min(kChunk, write_length_ - sent);
            int sta;
            long got;
            {
                std::lock_guard<std::mutex> d(drv_mutex_);
                // END goes with the last byte, whatever the length.
                if (sent + n == write_length_)
                    board_.ibeot(ud_, out_mode_ & 1);
                board_.ibwrt(ud_, write_data_ + sent, long(n));
                sta = call_sta();
                got = std::clamp<long>(call_count(), 0, long(n));
            }
            last_rw_sta_ |= sta;
            sent += std::size_t(got);
            if ((sta & (kErr | kTimo)) || got == 0 || stopping())
                break;
        }
        {
            std::lock_guard<std::mutex> d(drv_mutex_);
            board_.ibtmo(ud_, kTimeout300ms);
            board_.ibeos(ud_, read_mode == 1 ? 0 : kEosLf);
            board_.ibeot(ud_, out_mode_ & 1);
        }
        write_pending_ = false;
        write_done_.set();
        return;
    }
    int sta;
    {
        std::lock_guard<std::mutex> d(drv_mutex_);
        board_.ibwrt(ud_, write_data_, long(write_length_));
        sta = call_sta();
    }
    last_rw_sta_ |= sta;
    if ((sta & kErr) == 0) {
        write_pending_ = false;
        write_done_.set();
    }
}

// ibloc until the device leaves remote, for a bounded time: a controller
// that holds the device remote (local lockout) keeps it there.
void GpibDriver::return_to_local()
{
    std::lock_guard<std::mutex> d(drv_mutex_);
    for (int i = 0; i < local_tries; ++i) {
        board_.ibloc(ud_);
        int sta = call_sta();
        update_status(sta);
        if ((sta & kRem) == 0)
            return;
        if (i + 1 < local_tries)
            pause_ms(local_pause_ms);
    }
    log("gpib_rtl -> the controller holds the device remote, request dropped after " +
        std::to_string(local_tries) + " ibloc");
}

// --- Ring -------------------------------------------------------------------------------

bool GpibDriver::wait_for(port::Event &e, std::uint32_t ms)
{
    auto which = port::waitForAny({&e, &stop_}, ms);
    return which && *which == 0;
}

bool GpibDriver::put(std::uint8_t value, bool end)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> l(ring_mutex_);
            if (stopping())
                return false;
            if ((wr_ + 1) % kRingEntries != rd_) {
                ring_[wr_] = Entry{value, end};
                wr_ = (wr_ + 1) % kRingEntries;
                data_.set();
                return true;
            }
            space_.reset();
        }
        // A message longer than the ring is announced before its end: the
        // handler reads only once it has heard of it, and makes the room.
        // Its last byte comes after its end was announced (message_end).
        if (!announced_ && !end) {
            announced_ = true;
            post(GPIB_NOTICE_BI, 0);
        }
        if (!wait_for(space_, port::kInfinite))
            return false;
    }
}

bool GpibDriver::take(Entry *e, std::uint32_t clears)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> l(ring_mutex_);
            if (stopping() || clears_ != clears)
                return false;
            if (rd_ != wr_) {
                *e = ring_[rd_];
                rd_ = (rd_ + 1) % kRingEntries;
                space_.set();
                if (rd_ == wr_)
                    data_.reset();
                return true;
            }
        }
        if (!wait_for(data_, port::kInfinite))
            return false;
    }
}

// --- Blocking calls ---------------------------------------------------------------------

intptr_t GpibDriver::gets(char *buffer, int size, RMTTRANSDATA *block)
{
    Busy busy(*this);
    const intptr_t result = reinterpret_cast<intptr_t>(buffer);
    if (block != nullptr) {
        block->BlockFlag = 0;
        block->BlockLength = 0;
    }
    if (buffer == nullptr || size <= 0)
        return result;
    const bool crlf = term_mode_ == 1;
    const std::uint16_t mode = (out_mode_ & 0x04) ? scpi::kModeTerminator : 0;
    const std::uint32_t clears = clears_;
    splitter_.begin(buffer, std::size_t(size), block, crlf, mode);
    while (!splitter_.full()) {
        Entry e;
        if (!take(&e, clears))
            return kStopped;
        scpi::UnitSplitter::Step step = splitter_.feed(e.value);
        if (stopping())
            return kStopped;
        if (splitter_.in_block_data()) {
            // The header is complete: the worker reads the block into Data.
            if (!wait_for(block_done_, std::uint32_t(block_wait_ms)))
                return stopping() ? kStopped : result;
            if (clears_ != clears)
                return kStopped; // a device clear dropped the block
            // A block too long for Data has no BlockFlag: its unit is refused.
            if (block != nullptr && block->BlockFlag != 0)
                block->BlockLength = block_count_;
            splitter_.reset_swallow();
            return result;
        }
        if (step != scpi::UnitSplitter::Step::More)
            return result;
        if (e.end) {
            // END ends the unit: LF and NUL behind it, inside the buffer.
            // With no room left the unit ends as it is.
            std::size_t n = splitter_.stored();
            if (n + 2 <= std::size_t(size)) {
                buffer[n] = '\n';
                buffer[n + 1] = '\0';
            }
            return result;
        }
    }
    return result;
}

intptr_t GpibDriver::puts(const char *text, int length)
{
    Busy busy(*this);
    OutputCall output(output_calls_);
    if (stopping())
        return kStopped;
    if (text == nullptr || length < 0)
        return -10;
    // The text ends at its NUL at the latest: no NUL goes onto the bus.
    puts_length_ = ::strnlen(text, std::size_t(length));
    puts_data_ = reinterpret_cast<const std::uint8_t *>(text);
    puts_done_.reset();
    puts_pending_ = true;
    if (!wait_for(puts_done_, port::kInfinite)) {
        puts_pending_ = false;
        return kStopped;
    }
    return reinterpret_cast<intptr_t>(text);
}

intptr_t GpibDriver::read()
{
    Busy busy(*this);
    if (stopping())
        return kStopped;
    bool done = wait_for(block_done_, std::uint32_t(block_wait_ms));
    if (!done && stopping())
        return kStopped;
    {
        std::lock_guard<std::mutex> d(drv_mutex_);
        if (running_ && ud_ >= 0)
            board_.ibeos(ud_, read_mode == 1 ? 0 : kEosLf);
    }
    block_ = Block::Off;
    return done ? intptr_t(block_count_) : 0;
}

intptr_t GpibDriver::write(const void *data, int count, int size)
{
    Busy busy(*this);
    OutputCall output(output_calls_);
    if (stopping())
        return kStopped;
    if (data == nullptr || count < 0 || size < 0)
        return -10;
    long long total = static_cast<long long>(count) * size;
    if (total > 0x7FFFFFFF)
        return -10;
    write_length_ = std::size_t(total);
    write_data_ = static_cast<const std::uint8_t *>(data);
    write_done_.reset();
    write_pending_ = true;
    if (!wait_for(write_done_, port::kInfinite)) {
        write_pending_ = false;
        return kStopped;
    }
    return reinterpret_cast<intptr_t>(data);
}

int GpibDriver::bin_mode_on()
{
    std::lock_guard<std::mutex> d(drv_mutex_);
    std::uint32_t n = transfer != nullptr ? transfer->PendingBlockLength : 0;
    block_expected_ = n;
    block_received_ = 0;
    block_count_ = 0;
    block_done_.reset();
    block_ = Block::Requested;
    if (!running_ || ud_ < 0)
        return 0;
    return board_.ibeos(ud_, 0);
}

} // namespace kelbrin
