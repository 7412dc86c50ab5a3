// The GPIB device driver's state and work, one object per process behind
// the Kelbrin exports. A worker polls the board: received bytes go into
// the input ring (block data straight into the transfer block's Data),
// responses go out while the device is addressed to talk, and bus events
// are posted to the device handler's window as notices.
#pragma once

#include "Kelbrin.h"
#include "port/library.h"
#include "port/sync.h"
#include "scpi/unit_splitter.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kelbrin
{

// ibsta bits.
inline constexpr int kErr = 0x8000, kTimo = 0x4000, kEnd = 0x2000, kLok = 0x80, kRem = 0x40, kAtn = 0x10,
                     kTacs = 0x08, kLacs = 0x04, kDtas = 0x02, kDcas = 0x01;
inline constexpr int kWaitMask = 0x70CF;
inline constexpr int kTimeout300ms = 10, kTimeout30s = 14;
inline constexpr int kEosLf = 0x40A; // stop a read at LF
inline constexpr std::size_t kRingEntries = 1024;
inline constexpr std::size_t kStagingSize = 1076;
inline constexpr std::size_t kChunk = 10000;

// The board library's calls and data, bound by name.
struct BoardCalls {
    int (*ibfind)(const char *) = nullptr;
    int (*ibpad)(int, int) = nullptr;
    int (*ibeos)(int, int) = nullptr;
    int (*ibeot)(int, int) = nullptr;
    int (*ibtmo)(int, int) = nullptr;
    int (*ibwait)(int, int) = nullptr;
    int (*ibrd)(int, void *, long) = nullptr;
    int (*ibwrt)(int, const void *, long) = nullptr;
    int (*ibloc)(int) = nullptr;
    int (*ibonl)(int, int) = nullptr;
    int (*ibrsv)(int, int) = nullptr;
    int *ibsta = nullptr;
    long *ibcntl = nullptr;
};

// Finds "#", a digit n (1-9) and n digits outside double quotes.
class HeaderScan
{
  public:
    // True when `byte` completes a header whose value is above 0.
    bool feed(std::uint8_t byte);
    void reset() { *this = HeaderScan{}; }
    std::uint64_t value() const { return value_; }

  private:
    bool quoted_ = false;
    int state_ = 0; // 0 text, 1 "#" seen, 2 digits
    int digits_left_ = 0;
    std::uint64_t value_ = 0;
};

class GpibDriver
{
  public:
    GpibDriver();
    ~GpibDriver();

    // Time-outs and bounds (tests shorten them).
    int block_wait_ms = 35000; // gets and read waiting for a block
    int local_tries = 100;     // ibloc calls of one return-to-local request
    int local_pause_ms = 10;   // between them
    int loop_pause_ms = 10;    // at the end of every worker turn

    // Read at open: board index and read mode.
    short board_index = 0;
    short read_mode = 0;
    // The transfer block; bound through the device handler's GetBinWork at
    // the worker's start when not set.
    RMTTRANSDATA *transfer = nullptr;

    int open();
    int close();
    int ter(int mode);

    int set_address(int address);
    int address() const { return address_; }
    short term_mode() const { return term_mode_; }
    void set_term_mode(int mode) { term_mode_ = short(mode); }
    char output_mode() const { return char(out_mode_.load()); }
    void set_output_mode(int mode) { out_mode_ = std::uint8_t(mode & 0x05); }
    short status() const { return status_; }
    char serial_poll_byte() const { return char(spoll_.load()); }
    void set_serial_poll_byte(int byte) { spoll_ = std::uint8_t(byte); }
    int srq(int on);
    void request_local() { rtl_requested_ = true; }
    short mask() const { return mask_; }
    void set_mask(int mask) { mask_ = short(mask & 0x7F); }
    void wai(HWND window, UINT message, int kind);
    void set_appli(GPIB_APPLI cb) { appli_ = cb; }
    void set_accept(int flag);
    short accept() const { return accept_; }
    void set_local(int flag) { local_ = short(flag); }
    short local() const { return local_; }

    intptr_t gets(char *buffer, int size, RMTTRANSDATA *block);
    intptr_t puts(const char *text, int length);
    intptr_t read();
    intptr_t write(const void *data, int count, int size);
    int bin_mode_on();

  private:
    enum class Block { Off, Announced, Requested };
    struct Entry {
        std::uint8_t value;
        bool end;
    };

    void run(std::promise<bool> ready);
    bool bind_board(std::string *file);
    int call_sta() const;
    long call_count() const;
    void update_status(int sta);
    void post(int kind, LPARAM lParam);
    void listen();
    void listen_block_end_mode();
    void listen_lf_mode();
    bool listen_lf_byte();
    void message_end();
    void clear_device();
    bool read_block_data(bool counted);
    void finish_block(bool trim);
    void store_block(const std::uint8_t *data, std::size_t n);
    void talk();
    void return_to_local();
    bool put(std::uint8_t value, bool end);
    bool take(Entry *e, std::uint32_t clears);
    bool stopping() const { return terminated_ || closing_; }
    // Waits for `e` or a terminate/close: true when `e` came.
    bool wait_for(port::Event &e, std::uint32_t ms);
    void clear_ring();

    struct Busy {
        explicit Busy(GpibDriver &d);
        ~Busy();
        GpibDriver &d;
    };

    std::mutex state_mutex_; // open, close, terminate
    std::optional<port::Library> board_library_;
    std::optional<port::Library> handler_library_;
    BoardCalls board_;
    std::thread worker_;
    std::atomic<bool> running_{false}, terminated_{false}, closing_{false};
    int ud_ = -1;
    std::shared_ptr<port::Event> end_session_;

    std::mutex drv_mutex_; // board access

    std::atomic<int> address_{0};
    std::atomic<short> term_mode_{0};
    std::atomic<std::uint8_t> out_mode_{1};
    std::atomic<short> status_{0};
    std::atomic<std::uint8_t> spoll_{0};
    std::atomic<bool> srq_on_{false};
    std::atomic<bool> rtl_requested_{false};
    std::atomic<short> accept_{1}, local_{0};
    std::atomic<short> mask_{0};
    GPIB_APPLI appli_ = nullptr;

    std::mutex notice_mutex_;
    HWND window_ = nullptr;
    UINT messages_[7] = {};
    bool registered_ = false;

    // The worker's own.
    bool remote_ = false;
    bool bo_armed_ = true, dcl_raised_ = false, get_raised_ = false;
    int last_rw_sta_ = 0;
    int skip_ = 0;           // after a block: 1 an LF (or CR LF) is skipped, 2 CR seen
    bool announced_ = false; // BI went out for the message under way (the ring filled)
    HeaderScan scan_;
    std::uint8_t staging_[kStagingSize] = {};
    std::unique_ptr<std::uint8_t[]> drop_; // block bytes beyond Data

    // Block state (worker, BinModeOn, gets and read).
    std::atomic<Block> block_{Block::Off};
    std::atomic<std::uint64_t> block_expected_{0}, block_received_{0};
    std::atomic<std::uint32_t> block_count_{0};

    // Ring.
    std::mutex ring_mutex_;
    Entry ring_[kRingEntries] = {};
    std::size_t rd_ = 0, wr_ = 0;
    int calls_ = 0;
    // Device clears so far (changed under the ring mutex): a gets under way
    // when one comes ends with the input it belonged to.
    std::atomic<std::uint32_t> clears_{0};

    port::Event data_{port::Event::Reset::Manual, false};
    port::Event space_{port::Event::Reset::Manual, true};
    port::Event puts_done_{port::Event::Reset::Manual, false};
    port::Event write_done_{port::Event::Reset::Manual, false};
    port::Event block_done_{port::Event::Reset::Manual, false};
    port::Event idle_{port::Event::Reset::Manual, true};
    port::Event input_enabled_{port::Event::Reset::Manual, true};
    port::Event stop_{port::Event::Reset::Manual, false};

    // Pending output, handed to the worker.
    std::atomic<bool> puts_pending_{false}, write_pending_{false};
    std::atomic<int> output_calls_{0}; // puts and write under way
    const std::uint8_t *puts_data_ = nullptr;
    std::size_t puts_length_ = 0;
    const std::uint8_t *write_data_ = nullptr;
    std::size_t write_length_ = 0;

    scpi::UnitSplitter splitter_; // gets only
};

} // namespace kelbrin
