// The IEEE 488.2 device handler. Three hidden windows on the thread that
// called i488_cre carry every step: MAIN (operating state, message exchange,
// driver notices and completions, unit execution), PM (program-message
// input, unit by unit) and RM (response output). The windows reach the open
// device only through the driver commands below, which call the I/O layer
// (and, for the Ethernet mode word and notices, the Ethernet driver).
#include "handler.h"
#include "Kelbrin.h"
#include "Pontrel.h"
#include "Ulvestra.h"
#include "Zaffrin.h"
#include "mep.h"
#include "port/library.h"
#include "port/message.h"
#include "remote/guarded.h"
#include "remote/manager_calls.h"
#include "remote/remote_log.h"
#include "scpi/errors.h"
#include "scpi/executor.h"
#include "scpi/message_input.h"
#include "scpi/parser.h"
#include "scpi/unit_splitter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaffrin
{

namespace
{

// MAIN.
constexpr UINT kMsgUrq = 1025;
// The values 1040 to 1047 are tied to the driver commands: command() registers the GPIB notice
// 0x8100 + i under kMsgBi + i, so 0x8103 arrives as 1043, kMsgDcl. 1045 stays free because index 5
// has no notice. Renumbering one of them breaks that sum and the flag table in main_message.
constexpr UINT kMsgBi = 1040, kMsgBo = 1041, kMsgGet = 1042, kMsgDcl = 1043, kMsgRlc = 1044, kMsgIfc = 1046,
               kMsgSpas = 1047, kMsgComErr = 1048, kMsgAccept = 1049, kMsgClose = 1050;
// The first four are completion messages given to wter_io: each one names what MAIN has to do once
// the pending I/O has ended, so the value passed to command() selects the continuation.
constexpr UINT kMsgTerRst = 1072, kMsgTerEna = 1073, kMsgTerTer = 1074, kMsgTerWad = 1075, kMsgTerUrq = 1076,
               kMsgTerEnd = 1077;
// i488_urq called from another thread runs here.
constexpr UINT kMsgUrqRequest = 1078;
constexpr UINT kMsgUnit = 1088, kMsgEom = 1089, kMsgBlockDone = 1090, kMsgInputError = 1091,
               kMsgOutputDone = 1092;
// PM.
constexpr UINT kPmSelfTest = 1024, kPmGetsDone = 1056, kPmReadDone = 1057, kPmInit = 1104, kPmReset = 1105,
               kPmStart = 1106, kPmNext = 1107, kPmCancel = 1109;
// RM.
constexpr UINT kRmWriteDone = 1059, kRmInit = 1104, kRmReset = 1105, kRmOutput = 1108;

// The three windows use the same timer number; the window handle keeps their timers apart, so a
// KillTimer has to name the window that set the timer.
constexpr UINT_PTR kRetryTimer = 100;
constexpr UINT kRetryMs = 50;

// Registration flags.
constexpr std::uint16_t kRegBi = 0x0001, kRegBo = 0x0002, kRegGet = 0x0004, kRegGets = 0x0008,
                        kRegWrite = 0x0020, kRegDcl = 0x0200, kRegRlc = 0x0400, kRegIfc = 0x0800,
                        kRegSpas = 0x1000, kRegAccept = 0x4000, kRegClose = 0x8000;

// Notice codes.
enum Notice {
    // A notice's callback kind is its distance from kTurn, so kRst gives 3. kCommError is
    // translated by hand in notice(), because its distance of 9 would lie outside the eight bits
    // of mask_.
    kTurn = 0x5000,
    kRemote = 0x5001,
    kLocal = 0x5002,
    kRst = 0x5003,
    kTrg = 0x5004,
    kError = 0x5005,
    kCommError = 0x5009
};

// Set in the callback word for notices other than a plain turn or a communication error, and also
// for the turn that follows a block read.
constexpr std::uint32_t kNoticeFlag = 0x04000000;
constexpr std::size_t kTextCapacity = 0x22FFD;
// After this result neither a read nor a write is followed up: gets_done and read_done do not
// start again, and write_done leaves the output queue to the close handling.
constexpr intptr_t kConnectionLost = -12560;
constexpr intptr_t kTerminated = -2;
constexpr std::uint16_t kModeBinaryBits = 0x0300; // bits 8 and 9
constexpr std::uint16_t kModeTerminatorBits = 0x0C00;

const char *kLog = "remote_i488.log";

// A message of many units writes the lines of its first kLoggedUnits units;
// the lines of the units after them are left out and counted, and one line
// at the end of the message tells how many units were not logged. The
// message input (PM) counts the units, the unit's execution (MAIN) logs.
class UnitLog
{
  public:
    static constexpr std::uint64_t kLoggedUnits = 32;

    // A unit of the current message is handed over.
    void unit()
    {
        // The lock is needed because lines do not come from the handler's thread alone: the status
        // model logs its queue entries through log() as well.
        std::lock_guard<std::mutex> lock(mutex_);
        ++units_;
    }
    // The message is over: the summary line when units were left out.
    void message_end()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With 40 units in a message the lines of units 1 to 32 are written and the summary
        // reports 8. A message of exactly 32 units gets no summary.
        if (units_ > kLoggedUnits)
            remote::log_line(kLog, "... " + std::to_string(units_ - kLoggedUnits) + " more units not logged");
        // Starting again at zero also lets lines through that are logged between messages, since
        // line() writes while the count is at most kLoggedUnits.
        units_ = 0;
    }
    void line(std::string_view text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (units_ <= kLoggedUnits)
            remote::log_line(kLog, text);
    }

  private:
    std::mutex mutex_;
    std::uint64_t units_ = 0;
};

UnitLog unit_log;

void log(std::string_view text)
{
    unit_log.line(text);
}

// The GPIB driver's own entry points, bound by name from its library when a
// GPIB device first opens and kept for the process: the status listener
// may reach them from the manager's thread.
struct KelbrinCalls {
    int (*appli)(GPIB_APPLI) = nullptr;
    int (*wai)(HWND, UINT, int) = nullptr;
    int (*wad)(int) = nullptr;
    int (*dac)() = nullptr;
    int (*sta)(short *) = nullptr;
    int (*rom)(char *) = nullptr;
    int (*wom)(int) = nullptr;
    int (*wmk)(int) = nullptr;
    int (*wds)(int) = nullptr;
    int (*srq)(int) = nullptr;
    int (*rtl)() = nullptr;
    int (*bin_mode_on)() = nullptr;
};

// Published only after the whole table has been filled, so a thread that reads a non-null pointer
// here finds every entry point set.
std::atomic<const KelbrinCalls *> g_kelbrin{nullptr};

// Returns the bound table, or null when the library or one of its functions is missing. A failure
// is not remembered, so the next GPIB command tries again.
const KelbrinCalls *bind_kelbrin()
{
    if (const KelbrinCalls *k = g_kelbrin.load())
        return k;
    static std::mutex mutex;
    static std::optional<port::Library> library;
    static KelbrinCalls calls;
    std::lock_guard<std::mutex> l(mutex);
    // Checked again under the lock, because another thread may have finished binding between the
    // first test and the lock.
    if (const KelbrinCalls *k = g_kelbrin.load())
        return k;
    std::string why;
    auto lib = port::Library::open("Kelbrin.dll", &why);
    if (!lib) {
        log("Kelbrin.dll not loaded: " + why);
        return nullptr;
    }
    // The functions are collected in a local table first, so an incomplete library never leaves a
    // half-filled table in the static one.
    KelbrinCalls c;
    c.appli = lib->function<int (*)(GPIB_APPLI)>("gpib_appli");
    c.wai = lib->function<int (*)(HWND, UINT, int)>("gpib_wai");
    c.wad = lib->function<int (*)(int)>("gpib_wad");
    c.dac = lib->function<int (*)()>("gpib_dac");
    c.sta = lib->function<int (*)(short *)>("gpib_sta");
    c.rom = lib->function<int (*)(char *)>("gpib_rom");
    c.wom = lib->function<int (*)(int)>("gpib_wom");
    c.wmk = lib->function<int (*)(int)>("gpib_wmk");
    c.wds = lib->function<int (*)(int)>("gpib_wds");
    c.srq = lib->function<int (*)(int)>("gpib_srq");
    c.rtl = lib->function<int (*)()>("gpib_rtl");
    c.bin_mode_on = lib->function<int (*)()>("BinModeOn");
    if (!c.appli || !c.wai || !c.wad || !c.dac || !c.sta || !c.rom || !c.wom || !c.wmk || !c.wds || !c.srq ||
        !c.rtl || !c.bin_mode_on)
        return nullptr;
    calls = c;
    // The library object moves into static storage because the function pointers are good only
    // while the library stays loaded. The pointer to the table is stored last.
    library = std::move(lib);
    g_kelbrin = &calls;
    return &calls;
}

// Stored with the GPIB driver at open; the driver never calls it.
int gpib_callback(int, void *)
{
    return 0;
}

// One self-test call, living on the stack of send() while PM works on it. That holds because
// SendMessage returns only after PM has finished. The length is the buffer's capacity on entry and
// the reply's length on return.
struct SelfTestCall {
    const char *command;
    char *response;
    int *length;
    int result;
};

class Handler
{
  public:
    int cre();
    int ini(int iface, int address);
    int ena();
    int ter();
    int del(int mode);
    int rei(int iface);
    int urq();
    int wad(int address);
    int appli(I488_APPLI cb);
    int cmd(int mask);
    int puts(const char *text);
    int write(const void *data, int count, int size);
    int blk(int kind, void *data, int length, int extra);
    int send(const char *command, char *response, int *length);
    int mem() const { return op_ == I488_OP_STOP ? 0 : -1; }

    HWND window(int index) const
    {
        return index == 0 ? main_ : index == 1 ? pm_ : index == 2 ? rm_ : nullptr;
    }
    HandlerView view() const { return {op_, mep_, iface_, remote_, reg_}; }
    // The interface, for the one export that other threads call (i488_rport).
    int interface_any_thread() const { return iface_shared_.load(); }

  private:
    // Windows.
    LRESULT main_proc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT pm_proc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT rm_proc(UINT message, WPARAM wParam, LPARAM lParam);
    void main_message(UINT message, WPARAM wParam, LPARAM lParam);

    // Driver commands.
    int command(int code, intptr_t value = 0, UINT completion = 0);
    // RS-232C and the self-test fail this test. For them command() reports success without doing
    // anything, so callers need no branch of their own.
    bool has_driver() const { return iface_ == I488_IF_GPIB || iface_ == I488_IF_ETHERNET; }
    bool gpib() const { return iface_ == I488_IF_GPIB; }
    int open_device(bool set_address);
    void close_device();
    int status_word();
    void enable_input();

    // State.
    void handler_reset();
    void come_back();
    void reset_request();
    void schedule();
    int raise(int event);
    void query_error(int action);
    // Every interface other than GPIB steps through the Ethernet table, RS-232C included.
    MepTable table() const { return gpib() ? MepTable::Gpib : MepTable::Ethernet; }
    // RS-232C begins in the reading state, while the others wait in idle for a notice that a
    // message or a client has arrived.
    int initial_mep() const { return iface_ == I488_IF_RS232C ? kRead1 : kIdle; }
    int notice(int code, std::uint32_t detail = 0, std::uint32_t word = 0, bool word_given = false);
    void set_remote(bool on);
    void turn_result(int result);

    // Units.
    void on_unit();
    void execute_unit();
    void to_manager();
    void unit_error(int number, int detail, bool reported);
    void post_next();

    // Output queue.
    int queue_text(std::string_view text);
    int queue_binary(const void *data, std::size_t length);
    void clear_queue();

    // PM.
    void pm_reset();
    void pm_start();
    void read_unit();
    void block_read();
    void gets_done(intptr_t result);
    void read_done(intptr_t count);
    void pm_next();
    void self_test(SelfTestCall *call);
    // Ethernet clients.
    unsigned driver_client(int which) const;
    void client_gone();
    void client_accepted();
    void device_clear();
    bool keep_piece();
    bool post_main(UINT message);

    // RM.
    void rm_output();
    void write_done(intptr_t result);

    bool created_ = false;
    bool initialised_ = false;
    DWORD owner_ = 0;
    HWND main_ = nullptr, pm_ = nullptr, rm_ = nullptr;
    int iface_ = I488_IF_SELFTEST;
    // Copy of iface_ for other threads: the status listener and i488_rport read it without
    // entering the handler's thread. ini and rei have to set both.
    std::atomic<int> iface_shared_{I488_IF_SELFTEST};
    int address_ = 0;
    int op_ = I488_OP_STOP;
    int mep_ = kIdle;
    // Holds two kinds of bits: the notices registered with the driver, which come_back registers
    // again, and kRegGets and kRegWrite, which are set while a gets or a write is under way.
    std::uint16_t reg_ = 0;
    int handle_ = -1;
    int last_driver_error_ = 0;
    const KelbrinCalls *gpib_ = nullptr;
    bool remote_ = false;
    // Becomes true with the first notice that passes the mask and stays so until handler_reset.
    // Before that puts, write and blk refuse, since no one has been asked for a reply yet.
    bool delivered_ = false;
    // Set by a reply that is too large. main_proc raises the overflow event after the current
    // message has been handled, so the exchange state does not change in the middle of a unit.
    bool overflow_ = false;
    // An end of message or a unit that arrives while a reset is under way is noted here and
    // settled when kMsgTerRst comes.
    bool deferred_eom_ = false;
    bool deferred_unit_ = false;
    bool ter_done_ = false;
    I488_APPLI callback_ = nullptr;
    // One bit for each notice kind: the value 0x08 lets only kind 3 (kRst) through, 0xFF lets all
    // eight kinds through.
    std::uint8_t mask_ = 0xFF;
    I488_NOTICE_RECORD record_{};

    // The unit being executed and its parse.
    const scpi::AssembledUnit *unit_ = nullptr;
    scpi::ParseResult parsed_;
    // Carries the details of a unit's error across raise(), whose signature has room for the event
    // only. With reported set, the error is already in the status model and must not be entered a
    // second time.
    struct PendingError {
        int number = 0;
        int detail = 0;
        bool reported = false;
    } pending_error_;
    // Class of the unit's error, 1 to 3 for command, execution and device errors, 0 for none. The
    // first class set for a unit is kept by unit_error, and the self-test returns it to its
    // caller.
    int unit_error_class_ = 0;

    // PM.
    scpi::MessageInput input_;
    scpi::AssembledUnit self_unit_;
    int pm_state_ = 0; // 0 idle, 1 handed over, 2 gets pending, 3 block read pending
    bool continuation_ = false;
    bool error_flag_ = false;
    // A message between MAIN and PM could not be posted. The window whose retry timer is running
    // decides what is repeated: MAIN's timer posts kPmNext, PM's timer posts kMsgEom.
    bool pm_post_pending_ = false;
    // Ethernet: the client being served (the driver's number), whether it has
    // gone, and whether the input holds what a gets begun before it came left.
    unsigned client_ = 0;
    bool client_gone_ = false;
    bool input_stale_ = false;
    // GPIB: a gets or block read was under way at a device clear; the clear
    // cut it (it ends with -2), or it began after the clear and brings the
    // next message (a gets' piece then starts the input afresh).
    bool input_cleared_ = false;
    // A block read requested through i488_blk. It stays armed until PM starts it in place of the
    // next gets. An extra of -1 means that no value is passed to the driver, and extra_given
    // records that one has to be taken back.
    struct BlockTurn {
        bool armed = false;
        int kind = 0;
        void *data = nullptr;
        int length = 0;
        int extra = -1;
        bool extra_given = false;
    } turn_;

    // Output queue and RM.
    bool has_record_ = false;
    bool record_binary_ = false;
    std::string text_;
    const void *binary_ = nullptr;
    std::size_t binary_length_ = 0;
    // The driver reads from this buffer while a write is under way, so it may be refilled only
    // when writing_ is false.
    std::vector<char> out_;
    const void *out_data_ = nullptr;
    std::size_t out_length_ = 0;
    bool writing_ = false;
};

Handler handler;

// --- Driver commands -------------------------------------------------------

int Handler::command(int code, intptr_t value, UINT completion)
{
    // Runs one driver command for the current interface. The result is 0 or -1 whatever the driver
    // returned; the driver's own negative code is kept in last_driver_error_. Commands that finish
    // later deliver their result as a window message.
    if (!has_driver())
        return 0; // RS-232C and the self-test have no driver
    const bool eth = iface_ == I488_IF_ETHERNET;
    if (!eth && gpib_ == nullptr)
        gpib_ = bind_kelbrin();
    int r = 0;
    switch (code) {
    case 0x8000: // open
        if (!eth) {
            if (gpib_ == nullptr) {
                r = -10;
                break;
            }
            gpib_->appli(gpib_callback);
        }
        handle_ = wfopen(eth ? IO_DEVICE_ETHERNET : IO_DEVICE_GPIB);
        r = handle_ < 0 ? handle_ : 0;
        break;
    case 0x8001: // close
        r = wfclose(handle_);
        handle_ = -1;
        break;
    case 0x8003: // reset pending I/O
        r = wter_io(main_, completion, 0x8002);
        break;
    case 0x8004: // terminate pending I/O
        r = wter_io(main_, completion, eth ? 0x8001 : 0x8003);
        break;
    case 0x8005: // read one unit
        // The driver fills the input buffer directly, so input_ must not be reset between this
        // call and kPmGetsDone.
        r = wfgets(pm_, kPmGetsDone, input_.read_target(), int(input_.read_size()), &RmtTransData);
        break;
    case 0x8007: // read a block
        r = wfread(pm_, kPmReadDone, static_cast<char *>(turn_.data), turn_.length, 1);
        break;
    case 0x8008: // write the response
        r = wfwrite(rm_, kRmWriteDone, out_data_, int(out_length_), 1);
        break;
    case 0x800B:
        r = io_wtm(int(value));
        break;
    case 0x800D:
        r = io_wtc(int(value));
        break;
    case 0x8010:
    case 0x8011:
        if (eth)
            r = wioctl(code == 0x8010 ? 0 : 1, nullptr);
        break;
    case 0x8109:
        if (eth) {
            r = net_wai(main_, kMsgAccept, NET_NOTICE_ACCEPT);
            reg_ |= kRegAccept;
        }
        break;
    case 0x810A:
        if (eth) {
            r = net_wai(main_, kMsgClose, NET_NOTICE_CLOSE);
            reg_ |= kRegClose;
        }
        break;
    case 0x8100: // the GPIB notices: BI, BO, GET, DCL, RLC, -, IFC, SPAS
    case 0x8101:
    case 0x8102:
    case 0x8103:
    case 0x8104:
    case 0x8106:
    case 0x8107: {
        // Both tables are indexed by the code's distance from 0x8100. The entries -1 and 0 at
        // index 5 only hold the place, so that 0x8106 still finds IFC at index 6.
        static const int kKinds[8] = {GPIB_NOTICE_BI,  GPIB_NOTICE_BO,  GPIB_NOTICE_GET,
                                      GPIB_NOTICE_DCL, GPIB_NOTICE_RLC, -1,
                                      GPIB_NOTICE_IFC, GPIB_NOTICE_SPAS};
        static const std::uint16_t kFlags[8] = {kRegBi,  kRegBo, kRegGet, kRegDcl,
                                                kRegRlc, 0,      kRegIfc, kRegSpas};
        if (eth || gpib_ == nullptr)
            break;
        const int i = code - 0x8100;
        // The flag is set only after a successful registration, so come_back does not repeat one
        // that the driver refused.
        r = gpib_->wai(main_, kMsgBi + UINT(i), kKinds[i]);
        if (r >= 0)
            reg_ |= kFlags[i];
        break;
    }
    case 0x8200: // address
        if (!eth)
            r = gpib_ != nullptr ? gpib_->wad(int(value)) : -10;
        break;
    case 0x8201: // device clear acknowledge
        if (!eth)
            r = gpib_ != nullptr ? gpib_->dac() : -10;
        break;
    case 0x8203: // read the output mode
        if (!eth && gpib_ != nullptr && value != 0)
            r = gpib_->rom(reinterpret_cast<char *>(value));
        break;
    case 0x820A: // serial-poll status byte
        if (!eth)
            r = gpib_ != nullptr ? gpib_->wds(int(value)) : -10;
        break;
    case 0x820B: // service request
        if (!eth)
            r = gpib_ != nullptr ? gpib_->srq(int(value)) : -10;
        break;
    case 0x8204: // write the output mode
        if (eth) {
            short mode = 0;
            net_rmod(&mode);
            std::uint16_t m = std::uint16_t(mode);
            // On Ethernet only bit 0x4 of the value counts, and the rest of the mode word is read
            // first and kept. open_device passes 5, which clears the terminator bits; close_device
            // passes 1, which sets the terminator mode again.
            if (value & 0x4)
                m = std::uint16_t(m & ~kModeTerminatorBits);
            else
                m = std::uint16_t(m | scpi::kModeTerminator);
            r = net_wmod(m);
        } else {
            r = gpib_ != nullptr ? gpib_->wom(int(value)) : -10;
        }
        break;
    case 0x8206: // register all notices
        if (eth) {
            r = net_wmk(12);
            // The nested command has already reduced its result to -1, so the driver's code is
            // fetched from last_driver_error_. The caller of the outer command then finds the real
            // code there too. The first failure ends the sequence.
            if (r >= 0)
                r = command(0x8109) < 0 ? last_driver_error_ : 0;
            if (r >= 0)
                r = command(0x810A) < 0 ? last_driver_error_ : 0;
        } else if (gpib_ == nullptr) {
            r = -10;
        } else {
            r = gpib_->wmk(127);
            for (int c : {0x8100, 0x8101, 0x8102, 0x8103, 0x8104, 0x8106, 0x8107}) {
                if (r >= 0)
                    r = command(c) < 0 ? last_driver_error_ : 0;
            }
        }
        break;
    case 0x820C: // return to local
        // Ethernet has no remote line in this handler: the state is just the flag that status_word
        // reports as bit 0x80.
        if (eth)
            remote_ = false;
        else
            r = gpib_ != nullptr ? gpib_->rtl() : -10;
        break;
    case 0x8301:
        if (eth)
            remote_ = true;
        break;
    case 0x8303:
    case 0x8304:
        if (eth) {
            short mode = 0;
            net_rmod(&mode);
            std::uint16_t m = std::uint16_t(mode);
            // 0x8303 sets the given mode bits and 0x8304 clears them, leaving the others alone.
            // block_read and read_done use them as a pair around a binary read.
            m = code == 0x8303 ? std::uint16_t(m | value) : std::uint16_t(m & ~value);
            r = net_wmod(m);
        }
        break;
    default:
        // The GPIB-only commands (addresses, serial poll, service request,
        // the GPIB notices) need the GPIB driver's own entry points.
        if (!eth)
            r = -10;
        break;
    }
    if (r < 0) {
        last_driver_error_ = r;
        return -1;
    }
    return 0;
}

// Bit 0x80 means remote. GPIB takes it from the driver; elsewhere it is made from remote_. Without
// a bound GPIB driver the result is 0, which on_unit treats as local and refuses the unit.
int Handler::status_word()
{
    if (iface_ == I488_IF_GPIB) {
        short s = 0;
        if (gpib_ != nullptr)
            gpib_->sta(&s);
        return s;
    }
    return remote_ ? 0x80 : 0;
}

void Handler::enable_input()
{
    if (has_driver())
        write_accept_flag(1);
}

int Handler::open_device(bool set_address)
{
    // The GPIB address goes to the driver before the device is opened. After that come the
    // notices, the output mode and the last setting, and the first failure stops the sequence. The
    // device may then be open already, so ini closes it again.
    if (set_address && gpib() && command(0x8200, address_) < 0)
        return -1;
    if (command(0x8000) < 0 || command(0x8206) < 0 || command(0x8204, 5) < 0 || command(0x800D, 0) < 0)
        return -1;
    return 0;
}

void Handler::close_device()
{
    // Makes a second close harmless: command 0x8001 puts handle_ back to -1. The output mode is
    // restored while the device is still open.
    if (handle_ < 0)
        return;
    command(0x8204, 1);
    command(0x8001);
}

// --- State -------------------------------------------------------------------

void Handler::handler_reset()
{
    // Returns the exchange, the input, the output and the status to their starting values, leaving
    // the callback, the mask, the address and the open device as they are. It reads iface_ to
    // choose the first exchange state, so ini and rei set that before calling.
    op_ = I488_OP_STOP;
    reg_ = 0;
    delivered_ = false;
    overflow_ = false;
    deferred_eom_ = false;
    deferred_unit_ = false;
    pm_reset();
    turn_ = BlockTurn{};
    writing_ = false;
    mep_ = initial_mep();
    status().reset();
    status().reset_queue();
    parsed_ = scpi::ParseResult{};
    clear_queue();
    remote_ = false;
    client_ = 0;
    client_gone_ = false;
    input_stale_ = false;
    input_cleared_ = false;
}

// Puts the handler into operation after a completed enable, reset or reopening. The notices whose
// flags are still in reg_ are registered again, because the termination of pending I/O ends their
// registrations too; main_message keeps the flag of a GPIB notice ended that way.
void Handler::come_back()
{
    op_ = I488_OP_RUN;
    static const struct {
        std::uint16_t flag;
        int command;
    } kRegistrations[] = {{kRegBi, 0x8100},   {kRegBo, 0x8101},     {kRegGet, 0x8102},
                          {kRegDcl, 0x8103},  {kRegRlc, 0x8104},    {kRegIfc, 0x8106},
                          {kRegSpas, 0x8107}, {kRegAccept, 0x8109}, {kRegClose, 0x810A}};
    for (const auto &r : kRegistrations) {
        if (reg_ & r.flag)
            command(r.command);
    }
    // With a gets still under way its completion carries the input on; a second gets must not be
    // started into the same buffer.
    if ((reg_ & kRegGets) == 0)
        schedule();
}

// Begins a reset and returns at once. Until kMsgTerRst arrives op_ stays at I488_OP_RESET, in
// which on_unit and the end of a message only leave a note for later.
void Handler::reset_request()
{
    if (iface_ == I488_IF_SELFTEST)
        return;
    op_ = I488_OP_RESET;
    command(0x8010);
    command(0x8003, 0, kMsgTerRst);
}

// Starts the I/O that the exchange state asks for: PM reads in kRead1, RM writes in kResponse.
// Called after events that may have changed the state. The sends are synchronous, so the read or
// write has been tried when this returns.
void Handler::schedule()
{
    if (op_ != I488_OP_RUN)
        return;
    if (mep_ == kRead1) {
        port::SendMessage(pm_, kPmStart, 0, 0);
    } else if (mep_ == kResponse) {
        if (has_record_) {
            port::SendMessage(rm_, kRmOutput, 0, 0);
        } else {
            // The state expects a reply but nothing was queued, so the output counts as done and
            // reading can go on at once.
            raise(kEvOutDone);
            if (mep_ == kRead1)
                port::SendMessage(pm_, kPmStart, 0, 0);
        }
    }
}

// Takes one step in the exchange table and carries out its action. The new state is stored first,
// so the actions, their log lines and calls made from the callback see it. The result is 0 or the
// action.
int Handler::raise(int event)
{
    Transition t = mep_step(table(), mep_, event);
    mep_ = t.next;
    switch (t.action) {
    case kActNone:
        return 0;
    case kActUnitError:
        // pm_next sees this flag after the unit and drops the rest of the message.
        error_flag_ = true;
        if (!pending_error_.reported && pending_error_.number != 0)
            status().report_error(pending_error_.number);
        notice(kError, std::uint32_t(pending_error_.detail));
        reset_request();
        return t.action;
    default:
        query_error(t.action);
        // After an interrupted query (-410) or a queue overflow (-350) the exchange can go on from
        // its new state. The other query errors also reset the pending I/O.
        if (t.action == -410 || t.action == -350)
            return t.action;
        reset_request();
        return t.action;
    }
}

// Drops the reply together with its message-available bit, sets the query-error bit of the event
// status register and enters the error in the queue. Input is enabled again at the end, because
// the message that caused the error may not reach its normal end.
void Handler::query_error(int action)
{
    log(std::string("Query Error Occured, State(") + mep_state_name(mep_) + ")");
    status().clear_mav();
    status().set_esr_bits(scpi::kEsrQye);
    clear_queue();
    status().qset(action, std::nullopt);
    enable_input();
}

// Delivers a notice to the application and returns the callback's answer; without a callback or
// with the kind masked out the answer is 0, which counts as no error. A word passed by the caller
// is used as it is, apart from the interface bit.
int Handler::notice(int code, std::uint32_t detail, std::uint32_t word, bool word_given)
{
    int kind;
    switch (code) {
    case kTurn:
        kind = I488_NOTICE_TURN;
        break;
    case kCommError:
        kind = I488_NOTICE_COMM_ERROR;
        break;
    default:
        kind = code - kTurn;
        break;
    }
    if (callback_ == nullptr || ((mask_ >> kind) & 1) == 0)
        return 0;
    delivered_ = true;
    // The self-test has no remote state or trigger to tell of, so these notices end here.
    // delivered_ is set already, which lets the application queue replies.
    if (iface_ == I488_IF_SELFTEST &&
        (code == kRemote || code == kLocal || code == kTrg || (code == kError && detail == 0)))
        return 0;
    static const std::uint32_t kInterfaceBits[4] = {0x10000000, 0x40000000, 0x20000000, 0x80000000};
    std::uint32_t w = word_given ? word : (detail & 0xFFFF);
    if (!word_given && code != kTurn && code != kCommError)
        w |= kNoticeFlag;
    w |= kInterfaceBits[iface_ & 3];
    record_ = I488_NOTICE_RECORD{};
    record_.word = w;
    int result = callback_(kind, &record_);
    // The record is a member that the next notice uses again. Its word reads zero once the
    // callback has returned.
    record_.word = 0;
    return result;
}

// Reports a change only, so setting the same state for every unit of a message gives a single
// notice.
void Handler::set_remote(bool on)
{
    if (remote_ == on)
        return;
    remote_ = on;
    notice(on ? kRemote : kLocal);
}

// Turns the callback's answer into an error: 1 is a command error, 2 an execution error, 3 a
// device error, other values mean success. An error drops the queued replies and the current
// header path, and through error_flag_ the rest of the message.
void Handler::turn_result(int result)
{
    if (result < 1 || result > 3)
        return;
    static const int kBits[4] = {0, scpi::kEsrCme, scpi::kEsrExe, scpi::kEsrDde};
    status().set_esr_bits(kBits[result]);
    if (result == 1)
        reset_request();
    input_.assembler().clear_path();
    clear_queue();
    error_flag_ = true;
    unit_error_class_ = result;
}

// --- Units -------------------------------------------------------------------

void Handler::on_unit()
{
    // No unit is executed during a reset. kMsgTerRst later cancels it in PM and ends its message.
    if (op_ == I488_OP_RESET) {
        deferred_unit_ = true;
        return;
    }
    if (op_ != I488_OP_RUN)
        return;
    unit_error_class_ = 0;
    // GPIB learns of remote from its driver; on the other interfaces the arrival of a unit is what
    // switches to remote.
    if (!gpib())
        set_remote(true);
    raise(kEvUnit);
    if ((status_word() & 0x80) == 0) {
        notice(kError, 30);
    } else {
        execute_unit();
    }
    // Reached after errors too: PM holds the unit in state 1 and would read nothing more without
    // this message.
    post_next();
}

// Common path for a unit's error. An error class chosen earlier, as to_manager does, is left
// alone; otherwise it comes from the error number, with 1 where reduce_error gives none.
// pending_error_ is valid only during the raise() inside.
void Handler::unit_error(int number, int detail, bool reported)
{
    pending_error_ = PendingError{number, detail, reported};
    if (unit_error_class_ == 0) {
        int cls = scpi::reduce_error(number).cls;
        unit_error_class_ = cls > 0 ? cls : 1;
    }
    if (iface_ == I488_IF_SELFTEST) {
        // No exchange protocol runs here: the error is reported at once.
        if (!reported && number != 0)
            status().report_error(number);
        notice(kError, std::uint32_t(detail));
    } else {
        raise(kEvError);
    }
    pending_error_ = PendingError{};
}

// Parses the unit and runs it here or passes it to the manager. Manager units leave before the
// error check. A unit that failed to parse still goes through execute(), which turns the failure
// into the error number used below.
void Handler::execute_unit()
{
    scpi::parse_unit(*unit_, &parsed_);
    if (parsed_.kind == scpi::UnitKind::Manager) {
        to_manager();
        return;
    }
    if (parsed_.code != 0 || parsed_.scpi_number != 0) {
        scpi::Execution e = scpi::execute(status(), parsed_);
        unit_error(e.error, parsed_.code != 0 ? parsed_.code : (e.error & 0xFF), true);
        return;
    }
    // The exchange must know of the query before its reply is queued, so that the state fits once
    // the output is scheduled.
    if (parsed_.query)
        raise(kEvQuery);
    scpi::Execution e = scpi::execute(status(), parsed_);
    switch (e.action) {
    case scpi::Execution::Action::Done:
        if (e.has_response)
            queue_text(e.response);
        break;
    case scpi::Execution::Action::Notice:
        turn_result(notice(parsed_.number == scpi::kRst ? kRst : kTrg));
        break;
    case scpi::Execution::Action::ManagerCommon: {
        // One byte more than the length offered to the manager, and zero-filled, so the reply is
        // terminated even if the manager uses the full 0x4FFF bytes.
        std::vector<char> reply(0x5000, '\0');
        std::uint32_t length = 0x4FFF;
        int r =
            AmIfRequestCommonCommand != nullptr
                ? AmIfRequestCommonCommand(parsed_.number == scpi::kIdnQuery ? 1 : 14, reply.data(), &length)
                : -113;
        if (r != 0) {
            unit_error(r, r & 0xFF, false);
            break;
        }
        // The manager writes the length back, so it is limited again before it bounds the search
        // for the terminator.
        length = std::min<std::uint32_t>(length, 0x4FFF);
        queue_text(std::string_view(reply.data(), ::strnlen(reply.data(), length)));
        break;
    }
    case scpi::Execution::Action::Error:
        unit_error(e.error, 1, true);
        break;
    case scpi::Execution::Action::ToManager:
        break;
    }
}

// Hands the unit in RmtTransData to the manager and then gives the application its turn. Data
// serves as block input and as reply buffer in the same call, so the block is gone once a reply
// has been written.
void Handler::to_manager()
{
    RMTTRANSDATA &t = RmtTransData;
    std::vector<char> text(RMT_MESSAGE_SIZE, '\0');
    std::memcpy(text.data(), t.Message, ::strnlen(t.Message, RMT_MESSAGE_SIZE - 1));
    // The flag is read before it is cleared: it describes the block that came with this unit and
    // must not be seen by the next one.
    int mode = t.BlockFlag ? 1 : 0;
    t.BlockFlag = 0;
    t.ResponseLength = RMT_RESPONSE_CAPACITY;
    t.ResponseIsBinary = 0;
    t.PendingBlockLength = 0;
    if (AmIfReqExeDem == nullptr) {
        // No manager in this process: nobody knows the header.
        t.ResponseLength = 0;
    }
    int r = AmIfReqExeDem == nullptr
                ? -113
                : AmIfReqExeDem(mode, text.data(), t.Data, t.BlockLength, t.UnitContinues,
                                reinterpret_cast<int32_t *>(&t.ResponseIsBinary),
                                reinterpret_cast<char *>(t.Data), &t.ResponseLength,
                                reinterpret_cast<int32_t *>(&t.PendingBlockLength));
    t.ResponsePending = 0;
    t.ErrorClass = 0;
    // What the manager reports is never taken past the Data area.
    if (t.ResponseLength > RMT_RESPONSE_CAPACITY)
        t.ResponseLength = RMT_RESPONSE_CAPACITY;
    if (r != 0) {
        int cls = scpi::reduce_error(r).cls;
        // Where reduce_error gives no class, the hundreds of the code decide: -222 gives 2, and
        // 450 gives 4, which is limited to 3. The class is stored before unit_error runs, which
        // then keeps it.
        t.ErrorClass = std::uint8_t(cls > 0 ? cls : std::clamp((r < 0 ? -r : r) / 100, 1, 3));
        unit_error_class_ = t.ErrorClass;
        unit_error(scpi::reduce_error(r).number, r & 0xFF, false);
    } else if (t.ResponseLength != 0) {
        t.ResponsePending = 1;
        raise(kEvQuery);
    } else if (t.PendingBlockLength != 0 && gpib() && gpib_ != nullptr) {
        // The driver reads the further block straight into Data.
        gpib_->bin_mode_on();
    }
    // The application gets its turn after an error as well as after a success. It reads the
    // outcome from ErrorClass and ResponsePending, and its own answer may add an error.
    turn_result(notice(kTurn));
    log("*** [MainCmd_UserAck]");
}

// Posted and not sent: PM is usually still inside gets_done or read_done, waiting for MAIN to
// return, and must not take the next step within that call. If the post fails, MAIN's timer
// repeats it every 50 ms.
void Handler::post_next()
{
    if (iface_ == I488_IF_SELFTEST)
        return;
    if (!port::PostMessage(pm_, kPmNext, 0, 0)) {
        pm_post_pending_ = true;
        port::SetTimer(main_, kRetryTimer, kRetryMs, nullptr);
    }
}

// --- Output queue --------------------------------------------------------------

int Handler::queue_text(std::string_view text)
{
    // Replies of one message are joined with a semicolon, which counts towards the capacity: "1"
    // followed by "2" grows the text by 2 to "1;2". A reply that does not fit is refused whole,
    // and the ones before it stay queued.
    std::size_t grow = has_record_ && !text.empty() ? text.size() + 1 : text.size();
    if (text_.size() + grow > kTextCapacity) {
        overflow_ = true;
        return -1;
    }
    RmtTransData.SentAsBinary = 0;
    if (has_record_ && !text.empty())
        text_ += ';';
    text_.append(text.data(), text.size());
    has_record_ = true;
    // A text reply after a binary one turns the record back into text and drops the pointer to the
    // binary data.
    record_binary_ = false;
    binary_ = nullptr;
    binary_length_ = 0;
    status().set_mav();
    return 0;
}

// Keeps the pointer, not a copy, so the data must stay unchanged until the reply has been written.
// Text queued before it remains in text_, and rm_output sends it in front.
int Handler::queue_binary(const void *data, std::size_t length)
{
    has_record_ = true;
    record_binary_ = true;
    binary_ = data;
    binary_length_ = length;
    status().set_mav();
    return 0;
}

// Empties the record but leaves out_ alone, which a running write may still be using. The
// message-available bit is not touched here; callers clear it themselves.
void Handler::clear_queue()
{
    has_record_ = false;
    record_binary_ = false;
    text_.clear();
    binary_ = nullptr;
    binary_length_ = 0;
}

// --- PM ------------------------------------------------------------------------

void Handler::pm_reset()
{
    // Stops a pending retry as well, which would otherwise start a read after the reset. An armed
    // block turn and error_flag_ are kept; callers that want them gone clear them separately.
    if (pm_ != nullptr)
        port::KillTimer(pm_, kRetryTimer);
    pm_state_ = 0;
    continuation_ = false;
    input_.reset();
}

// Begins the input of a message if PM is idle, and does nothing while a unit or a read is still
// open, so schedule() may call it repeatedly. An armed block turn takes the place of the normal
// gets.
void Handler::pm_start()
{
    if (pm_state_ != 0)
        return;
    error_flag_ = false;
    if (turn_.armed) {
        if (turn_.extra != -1) {
            command(0x800B, turn_.extra);
            turn_.extra_given = true;
        }
        block_read();
    } else {
        read_unit();
    }
}

// State 2 has two meanings, told apart by kRegGets: with the flag a gets is under way, without it
// the start failed and the timer is to try again. PM's timer relies on this.
void Handler::read_unit()
{
    pm_state_ = 2;
    if (command(0x8005) == 0) {
        reg_ |= kRegGets;
        port::KillTimer(pm_, kRetryTimer);
    } else {
        port::SetTimer(pm_, kRetryTimer, kRetryMs, nullptr);
    }
}

// On Ethernet the driver has to be in binary mode before the read starts; read_done switches it
// back. After a failed start the timer repeats just the read, as the mode is already set.
void Handler::block_read()
{
    pm_state_ = 3;
    if (!gpib())
        command(0x8303, scpi::kModeBinary);
    if (command(0x8007) == 0)
        port::KillTimer(pm_, kRetryTimer);
    else
        port::SetTimer(pm_, kRetryTimer, kRetryMs, nullptr);
}

// Completion of a gets. A late one, arriving after PM has left state 2, is ignored. Otherwise the
// piece either needs more reading, ends the message, is refused or completes a unit for MAIN.
void Handler::gets_done(intptr_t result)
{
    if (pm_state_ != 2)
        return;
    reg_ &= std::uint16_t(~kRegGets);
    if (result < 0) {
        unit_log.message_end();
        pm_reset();
        if (input_cleared_) {
            // The read a device clear cut: no input error, and reading
            // starts again once the next message has been noticed.
            input_cleared_ = false;
            input_stale_ = false;
            if (op_ == I488_OP_RUN && mep_ == kRead1)
                pm_start();
            return;
        }
        // Other errors are tried again while the handler runs. After a termination, whoever asked
        // for it decides what comes next, and without a client there is nothing to read.
        if (result != kTerminated && result != kConnectionLost && op_ == I488_OP_RUN && !client_gone_)
            pm_start();
        return;
    }
    input_cleared_ = false; // a piece of the next message (keep_piece)
    if (!keep_piece())
        return;
    // Taken before piece_read, which can change it. It selects the driver enable below and the
    // detail that MAIN reports with an input error.
    const bool was_discarding = input_.discarding();
    switch (input_.piece_read(RmtTransData, gpib())) {
    case scpi::MessageInput::Event::ReadOn:
    case scpi::MessageInput::Event::ReadOneByte:
        if (was_discarding)
            enable_input();
        read_unit();
        return;
    case scpi::MessageInput::Event::EndOfMessage:
        // Idle has to be set before the send: MAIN handles the end of message within this call and
        // may start the next read, which pm_start refuses in another state.
        pm_state_ = 0;
        continuation_ = false;
        unit_log.message_end();
        port::SendMessage(main_, kMsgEom, 0, 0);
        return;
    case scpi::MessageInput::Event::InputError: {
        // A refused unit counts as a unit of its message; a flood of them
        // (";;;...") is one message until its terminator.
        const bool ended = input_.refused_unit_ended_message();
        unit_log.unit();
        status().report_error(input_.error());
        pm_reset();
        port::SendMessage(main_, kMsgInputError, was_discarding ? 0 : 1, 0);
        if (ended)
            unit_log.message_end();
        return;
    }
    case scpi::MessageInput::Event::Unit:
        break;
    }
    const scpi::AssembledUnit &unit = input_.unit();
    // Leaves room for the terminator; a longer message is cut to the size of the shared Message
    // field.
    std::size_t n = std::min<std::size_t>(unit.message.size(), RMT_MESSAGE_SIZE - 1);
    std::memcpy(RmtTransData.Message, unit.message.data(), n);
    RmtTransData.Message[n] = '\0';
    RmtTransData.MessageLength = std::uint32_t(n);
    continuation_ = input_.continues();
    RmtTransData.UnitContinues = continuation_ ? 1 : 0;
    // State, unit pointer and log count are in place before MAIN is called, because MAIN executes
    // the unit inside SendMessage and the answer, kPmNext, is accepted in state 1 only.
    pm_state_ = 1;
    unit_ = &unit;
    unit_log.unit();
    port::SendMessage(main_, kMsgUnit, 0, 0);
}

// Completion of a block read. The driver's mode and the extra setting are restored first, whatever
// the outcome, so that the next gets runs under normal conditions.
void Handler::read_done(intptr_t count)
{
    if (pm_state_ != 3)
        return;
    if (!gpib())
        command(0x8304, kModeBinaryBits);
    turn_.armed = false;
    if (turn_.extra_given) {
        command(0x800B, -1);
        turn_.extra_given = false;
    }
    if (input_cleared_) {
        // The block of a message that a device clear ended is dropped.
        input_cleared_ = false;
        pm_reset();
        if (op_ == I488_OP_RUN && mep_ == kRead1)
            pm_start();
        return;
    }
    if (count < 0) {
        pm_reset();
        if (count != kTerminated && count != kConnectionLost && op_ == I488_OP_RUN && !client_gone_)
            pm_start();
        return;
    }
    if (!keep_piece())
        return;
    // The reset clears continuation_, so after the turn pm_next treats the block as the end of its
    // message. State 1 is set afterwards, as pm_next expects it.
    pm_reset();
    pm_state_ = 1;
    port::SendMessage(main_, kMsgBlockDone, WPARAM(turn_.kind), LPARAM(count));
}

// PM's timer repeats kMsgEom and no other message, which fits because both callers pass kMsgEom.
// Another message sent this way would need a retry of its own.
bool Handler::post_main(UINT message)
{
    if (port::PostMessage(main_, message, 0, 0))
        return true;
    // Retried from PM's timer.
    pm_post_pending_ = true;
    port::SetTimer(pm_, kRetryTimer, kRetryMs, nullptr);
    return false;
}

// --- Ethernet clients ---------------------------------------------------------------

unsigned Handler::driver_client(int which) const
{
    // Selects one of the client numbers the driver keeps: client_accepted asks with 0 for the
    // client to serve, keep_piece asks with 1 and compares the answer with client_. Off Ethernet
    // the result is 0.
    unsigned serial = 0;
    if (iface_ == I488_IF_ETHERNET)
        net_rclient(which, &serial);
    return serial;
}

// The rest of a departed client's message is not read or executed, and
// nothing it asked for is queued any more.
void Handler::client_gone()
{
    if (iface_ != I488_IF_ETHERNET)
        return;
    client_gone_ = true;
    turn_ = BlockTurn{};
    // In states 2 and 3 the driver may still be writing into the buffer, so the input is left
    // until the completion, where client_gone_ makes keep_piece drop it. After state 0 is set
    // here, a kPmNext still in the queue is ignored.
    if (pm_state_ <= 1) {
        // A gets or read under way is dropped when it completes.
        unit_log.message_end();
        pm_state_ = 0;
        continuation_ = false;
        error_flag_ = false;
        input_.reset();
    }
}

// A new client starts with empty input and output.
void Handler::client_accepted()
{
    if (iface_ != I488_IF_ETHERNET)
        return;
    client_gone_ = false;
    client_ = driver_client(0);
    status().clear_mav();
    clear_queue();
    turn_ = BlockTurn{};
    // With PM busy the input cannot be cleared now. input_stale_ tells keep_piece to remove the
    // older part when the pending gets completes.
    if (pm_state_ == 0) {
        continuation_ = false;
        input_.reset();
    } else {
        input_stale_ = true;
    }
}

// GPIB: a device clear ends the message exchange under way, so that the next
// message starts fresh and no query error follows from the old one: the
// exchange goes to its initial state, and the unit handed over, the rest of
// its message and a block turn it armed are dropped (a read under way is
// dropped when it completes). Errors and status registers stay.
void Handler::device_clear()
{
    // The exchange state is set directly and not through an event, so no query error can arise
    // from the unfinished message.
    mep_ = initial_mep();
    error_flag_ = false;
    const bool extra_given = turn_.extra_given; // a block read under way restores it
    turn_ = BlockTurn{};
    turn_.extra_given = extra_given;
    // A gets or block read belongs to the driver until it completes, so only a mark is set for
    // gets_done or read_done. In other cases, a gets waiting for its retry included, the input can
    // be reset at once.
    if ((pm_state_ == 2 && (reg_ & kRegGets) != 0) || pm_state_ == 3) {
        input_cleared_ = true;
        input_stale_ = pm_state_ == 2;
        unit_log.message_end();
    } else {
        pm_reset();
    }
    // The interrupted message's end may never be taken: input goes on.
    enable_input();
}

// After a gets or read that took bytes: false when what it took is dropped,
// because its client has gone; a piece of the client being served that a
// gets begun before it came wrote behind older input starts the input afresh,
// as does a GPIB piece that a gets under way at a device clear brought.
bool Handler::keep_piece()
{
    if (iface_ == I488_IF_ETHERNET && (client_gone_ || driver_client(1) != client_)) {
        const bool restart = !client_gone_;
        unit_log.message_end();
        pm_reset();
        input_stale_ = false;
        turn_ = BlockTurn{};
        if (restart && op_ == I488_OP_RUN && mep_ == kRead1)
            pm_start();
        return false;
    }
    if (input_stale_ && pm_state_ == 2) {
        input_stale_ = false;
        // The new piece lies behind older input in the buffer. It is copied out because the reset
        // moves the read position to the front, and is then put there as if the gets had begun
        // with an empty buffer.
        const std::string piece(input_.read_target(), input_.piece_length(RmtTransData));
        input_.reset();
        continuation_ = false;
        std::memcpy(input_.read_target(), piece.data(), piece.size());
        if (piece.size() < input_.read_size())
            input_.read_target()[piece.size()] = '\0';
    }
    input_stale_ = false;
    return true;
}

// Continues after MAIN has finished a unit or block. A complete message is closed, a message with
// an error loses its remaining units, and otherwise the next unit is read. Outside state 1 the
// message is out of date and ignored.
void Handler::pm_next()
{
    if (pm_state_ != 1)
        return;
    if (!continuation_) {
        pm_state_ = 0;
        post_main(kMsgEom);
        // A block turn armed during the unit starts at once on GPIB. The end of message posted
        // before cannot start a second read, since PM is then in state 3. On Ethernet pm_start
        // takes the block up when MAIN schedules.
        if (gpib() && turn_.armed)
            block_read();
        unit_log.message_end();
        log("*** [Pm_NextInput INPUT_NEW]");
    } else if (error_flag_) {
        pm_state_ = 0;
        continuation_ = false;
        // Units already in the buffer behind the faulty one are dropped with it.
        input_.reset();
        post_main(kMsgEom);
        unit_log.message_end();
        log("*** [Pm_NextInput PmuErr_flg]");
    } else {
        read_unit();
        log("*** [Pm_NextInput INPUT_NEXT]");
    }
}

// Runs one command without a driver: assembles it as a complete message, lets MAIN execute it and
// copies the queued text to the caller. The result is the unit's error class, 0 for success, or -1
// if nothing was run.
void Handler::self_test(SelfTestCall *call)
{
    call->result = -1;
    // The capacity must be read before the length is set to zero, since both use the same
    // variable.
    const std::size_t capacity =
        call->length != nullptr && *call->length > 0 ? std::size_t(*call->length) : 0;
    if (call->length != nullptr)
        *call->length = 0;
    if (call->response != nullptr)
        call->response[0] = '\0';
    if (op_ != I488_OP_RUN || iface_ != I488_IF_SELFTEST || call->command == nullptr)
        return;
    // Looking one character past the limit lets the assembler see that a command is too long
    // without scanning an endless string.
    std::string_view text(call->command, ::strnlen(call->command, scpi::kMaxUnitLength + 1));
    scpi::AssemblyError err = input_.assembler().assemble(text, true, true, &self_unit_);
    if (err != scpi::AssemblyError::None) {
        status().report_error(scpi::MessageInput::kInputError);
        port::SendMessage(main_, kMsgInputError, 1, 0);
        pm_reset();
        return;
    }
    std::memcpy(RmtTransData.Message, self_unit_.message.data(), self_unit_.message.size());
    RmtTransData.Message[self_unit_.message.size()] = '\0';
    RmtTransData.MessageLength = std::uint32_t(self_unit_.message.size());
    RmtTransData.UnitContinues = 0;
    unit_ = &self_unit_;
    port::SendMessage(main_, kMsgUnit, 0, 0);
    pm_reset();
    call->result = unit_error_class_;
    // The queued reply goes to the caller instead of the driver.
    if (call->response != nullptr && call->length != nullptr) {
        // A reply that does not fit is cut and still terminated: with a capacity of 8, ten
        // characters become seven and a terminator, and the length returned is 7.
        std::size_t n = capacity > 0 ? std::min(text_.size(), capacity - 1) : 0;
        if (capacity > 0) {
            std::memcpy(call->response, text_.data(), n);
            call->response[n] = '\0';
        }
        *call->length = int(n);
    }
    status().clear_mav();
    clear_queue();
}

// --- RM ------------------------------------------------------------------------

void Handler::rm_output()
{
    // One write at a time: out_ and out_data_ belong to the driver until kRmWriteDone.
    if (writing_)
        return;
    if (!has_record_) {
        port::SendMessage(main_, kMsgOutputDone, 0, 0);
        return;
    }
    const char *binary = RmtTransData.SentAsBinary ? reinterpret_cast<const char *>(RmtTransData.Data)
                                                   : static_cast<const char *>(binary_);
    // Text is copied so that the queue may change during the write, and gets LF or CR LF behind
    // it: "1;2" leaves as "1;2" with the terminator. A binary reply gets no terminator added here.
    if (!record_binary_) {
        out_.assign(text_.begin(), text_.end());
        if (RmtTransData.CrLfTerminator == 1)
            out_.push_back('\r');
        out_.push_back('\n');
        out_data_ = out_.data();
        out_length_ = out_.size();
    } else if (text_.empty()) {
        out_data_ = binary;
        out_length_ = binary_length_;
    } else {
        // Earlier replies of the message, then the binary one.
        out_.assign(text_.begin(), text_.end());
        out_.push_back(';');
        out_.insert(out_.end(), binary, binary + binary_length_);
        out_data_ = out_.data();
        out_length_ = out_.size();
    }
    // Set before the command, so the state is right however early the completion comes. A failed
    // start takes both marks back and leaves the repetition to RM's timer, with the queue
    // untouched.
    writing_ = true;
    reg_ |= kRegWrite;
    if (command(0x8008) == 0) {
        port::KillTimer(rm_, kRetryTimer);
    } else {
        writing_ = false;
        reg_ &= std::uint16_t(~kRegWrite);
        port::SetTimer(rm_, kRetryTimer, kRetryMs, nullptr);
    }
    // Once the write has started: the worker sends while the lines go out.
    // The queue stays as it is until the write's completion comes back here.
    remote::log_lines(kLog, {"*****output*****", text_, "****************"});
}

// A write that failed for another reason while the handler runs is finished like a successful one:
// the reply is dropped and the exchange moves on instead of staying in the response state.
void Handler::write_done(intptr_t result)
{
    writing_ = false;
    reg_ &= std::uint16_t(~kRegWrite);
    if (result == kConnectionLost || (result < 0 && op_ != I488_OP_RUN))
        return;
    port::SendMessage(main_, kMsgOutputDone, 0, 0);
}

// --- Window procedures -------------------------------------------------------------

LRESULT Handler::main_proc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == port::WM_TIMER) {
        if (wParam == kRetryTimer && pm_post_pending_) {
            if (port::PostMessage(pm_, kPmNext, 0, 0)) {
                pm_post_pending_ = false;
                port::KillTimer(main_, kRetryTimer);
            }
        }
        return 0;
    }
    if (message == port::WM_CREATE || message == port::WM_DESTROY)
        return 0;
    if (message == kMsgUrqRequest)
        return urq() == 0 ? 1 : 2; // 0 stays the failed send
    main_message(message, wParam, lParam);
    // Checked after every handled message, because a reply can overflow inside the callback or a
    // common query. Raising it here lets the unit finish first.
    if (overflow_) {
        overflow_ = false;
        raise(kEvOverflow);
    }
    return 0;
}

// Carries out the steps of MAIN. Many cases test op_ first, because a completion or notice may
// arrive after the state it was meant for has passed.
void Handler::main_message(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A notice ending with -2 was cut off by a termination and did not happen. Its flag in reg_
    // stays, so that come_back registers it again.
    const bool terminated = lParam == -2;
    switch (message) {
    case kMsgUrq:
        if (gpib())
            command(0x820C);
        else if (iface_ == I488_IF_RS232C)
            set_remote(false);
        break;
    case kMsgBi:
    case kMsgBo:
    case kMsgGet:
    case kMsgDcl:
    case kMsgRlc:
    case kMsgIfc:
    case kMsgSpas: {
        if (terminated)
            break;
        if (!gpib()) {
            static const std::uint16_t kFlags[] = {kRegBi,  kRegBo, kRegGet, kRegDcl,
                                                   kRegRlc, 0,      kRegIfc, kRegSpas};
            reg_ &= std::uint16_t(~kFlags[message - kMsgBi]);
            break;
        }
        if (message == kMsgBi && op_ == I488_OP_RUN) {
            if (raise(kEvBi) != 0)
                log(std::string("BI interrupted, State(") + mep_state_name(mep_) + ")");
            // raise() may have begun a reset, so the state is tested again before new I/O is
            // started.
            if (op_ == I488_OP_RUN)
                schedule();
        } else if (message == kMsgBo) {
            if (raise(kEvBo) != 0)
                log(std::string("BO interrupted, State(") + mep_state_name(mep_) + ")");
            if (op_ == I488_OP_RUN)
                schedule();
        } else if (message == kMsgGet && op_ == I488_OP_RUN) {
            int r = raise(kEvTrigger);
            notice(kTrg);
            command(0x8201);
            // An interrupted query leaves the exchange usable, so work goes on after -410. For the
            // errors that led to a reset, come_back does the scheduling.
            if (r == 0 || r == -410)
                schedule();
        } else if (message == kMsgDcl) {
            // The output is cleared in every operating state, the exchange only while running. The
            // acknowledgement comes last, when the handler is ready for the next message.
            status().clear_mav();
            clear_queue();
            if (op_ == I488_OP_RUN)
                device_clear();
            command(0x8201);
        } else if (message == kMsgRlc) {
            notice((status_word() & 0x80) ? kRemote : kLocal);
        }
        break;
    }
    case kMsgComErr:
        if (iface_ == I488_IF_RS232C)
            notice(kCommError);
        break;
    case kMsgAccept:
        // Taken in any state: a client that connects while the enable is
        // still completing is read once the handler runs.
        if (terminated)
            break;
        // The client's number and empty buffers have to be in place before schedule() starts the
        // first read for it.
        client_accepted();
        raise(kEvAccept);
        schedule();
        break;
    case kMsgClose:
        if (terminated)
            break;
        set_remote(false);
        // A reply that its client did not stay for is not handed to the next one.
        status().clear_mav();
        clear_queue();
        client_gone();
        raise(kEvClose);
        break;
    case kMsgTerRst:
        if (op_ != I488_OP_RESET)
            break;
        // An end of message noted during the reset is replayed first, then a noted unit is
        // cancelled. Both have to be settled before come_back schedules, since pm_start does
        // nothing while PM still holds a unit.
        if (deferred_eom_) {
            deferred_eom_ = false;
            raise(kEvEom);
            log("Gpib Driver Recv Unlock [MainTer_Rst]");
            enable_input();
        }
        if (deferred_unit_) {
            // The unit read during the reset is dropped; its message ends here.
            deferred_unit_ = false;
            port::SendMessage(pm_, kPmCancel, 0, 0);
            raise(kEvEom);
        }
        come_back();
        break;
    case kMsgTerEna:
        if (op_ == I488_OP_INI)
            come_back();
        break;
    case kMsgTerTer:
        if (op_ == I488_OP_TER) {
            handler_reset();
            ter_done_ = true;
        }
        break;
    case kMsgTerWad:
    case kMsgTerUrq:
        if (op_ != I488_OP_INI)
            break;
        // A new address, or a return to local on Ethernet, takes effect by closing and reopening
        // the device. The reset comes before the opening, which fills reg_ again for come_back. If
        // the opening fails, op_ no longer admits normal calls; i488_del still works.
        handler_reset();
        close_device();
        if (open_device(message == kMsgTerWad) < 0) {
            op_ = I488_OP_DEADLOCK;
            break;
        }
        come_back();
        if (message == kMsgTerUrq)
            notice(kLocal);
        break;
    case kMsgUnit:
        on_unit();
        break;
    case kMsgEom:
        if (op_ == I488_OP_RESET) {
            deferred_eom_ = true;
            break;
        }
        if (op_ != I488_OP_RUN)
            break;
        // The driver is allowed to receive again only after the exchange has taken the end of
        // message and the reply or the next read has been started.
        log(std::string("Eom Occurred, State(") + mep_state_name(mep_) + ")");
        raise(kEvEom);
        schedule();
        log("Gpib Driver Recv Unlock [EOM]");
        enable_input();
        break;
    case kMsgBlockDone:
        if (op_ != I488_OP_RUN)
            break;
        {
            // The application receives the kind it passed to i488_blk in the low part of the word,
            // with the byte count in BlockLength. The word is passed ready-made, so notice() does
            // not cut it to 16 bits.
            std::uint32_t word = std::uint32_t(wParam) | kNoticeFlag;
            if (iface_ == I488_IF_ETHERNET)
                word |= 0x20000000;
            RmtTransData.DdmPending = 1;
            RmtTransData.BlockLength = std::uint32_t(lParam);
            turn_result(notice(kTurn, 0, word, true));
            post_next();
        }
        break;
    case kMsgInputError:
        if (op_ != I488_OP_RUN)
            break;
        status().clear_mav();
        status().set_esr_bits(scpi::kEsrCme);
        // Ethernet gets no new notice for a connected client, so it goes straight back to reading,
        // while the others return to their initial state.
        mep_ = iface_ == I488_IF_ETHERNET ? kRead1 : initial_mep();
        clear_queue();
        // PM passes 1 for the first refusal and 0 when it was already discarding, which gives
        // details 10 and 23.
        notice(kError, wParam == 1 ? 10 : 23);
        reset_request();
        log("Gpib Driver Recv Unlock [ERR]");
        enable_input();
        break;
    case kMsgOutputDone:
        if (op_ != I488_OP_RUN)
            break;
        // The reply is removed before the state moves on, so schedule() cannot send it a second
        // time.
        status().clear_mav();
        clear_queue();
        RmtTransData.Data[0] = 0;
        raise(kEvOutDone);
        schedule();
        break;
    default:
        break;
    }
}

LRESULT Handler::pm_proc(UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case port::WM_TIMER:
        // The timer serves three cases, tried in this order: an end of message that could not be
        // posted, a gets that did not start, and a block read that did not start. It runs on until
        // the repeated step succeeds.
        if (pm_post_pending_) {
            if (port::PostMessage(main_, kMsgEom, 0, 0))
                pm_post_pending_ = false;
        } else if (pm_state_ == 2 && (reg_ & kRegGets) == 0) {
            if (client_gone_) {
                pm_state_ = 0; // nothing more is read for a client that has gone
            } else {
                // read_unit stops or renews the timer itself, so the common stop below must be
                // skipped.
                read_unit();
                return 0;
            }
        } else if (pm_state_ == 3) {
            if (command(0x8007) != 0)
                return 0;
        }
        port::KillTimer(pm_, kRetryTimer);
        return 0;
    case kPmInit:
    case kPmReset:
        pm_reset();
        return 0;
    case kPmStart:
        pm_start();
        return 0;
    case kPmNext:
        pm_next();
        return 0;
    case kPmCancel:
        // Applies to a unit that was handed over but not executed. A read that has been started is
        // left to its completion.
        if (pm_state_ == 1) {
            pm_state_ = 0;
            input_.reset();
            error_flag_ = false;
        }
        return 0;
    case kPmGetsDone:
        gets_done(intptr_t(lParam));
        return 0;
    case kPmReadDone:
        read_done(intptr_t(lParam));
        return 0;
    case kPmSelfTest:
        self_test(reinterpret_cast<SelfTestCall *>(lParam));
        return 0;
    default:
        return 0;
    }
}

LRESULT Handler::rm_proc(UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case port::WM_TIMER:
        // Stopped before the attempt, because rm_output sets it again when the write cannot be
        // started.
        port::KillTimer(rm_, kRetryTimer);
        rm_output();
        return 0;
    case kRmInit:
    case kRmReset:
        writing_ = false;
        return 0;
    case kRmOutput:
        rm_output();
        return 0;
    case kRmWriteDone:
        write_done(intptr_t(lParam));
        return 0;
    default:
        return 0;
    }
}

// --- Exports ---------------------------------------------------------------------

int Handler::cre()
{
    // Creates the three windows, all or none. The calling thread becomes the owner and has to keep
    // dispatching messages, since completions and notices come through its queue.
    if (created_)
        return -1;
    main_ =
        port::CreateMessageWindow([this](HWND, UINT m, WPARAM w, LPARAM l) { return main_proc(m, w, l); });
    if (main_ == nullptr)
        return -1;
    pm_ = port::CreateMessageWindow([this](HWND, UINT m, WPARAM w, LPARAM l) { return pm_proc(m, w, l); });
    rm_ = port::CreateMessageWindow([this](HWND, UINT m, WPARAM w, LPARAM l) { return rm_proc(m, w, l); });
    if (pm_ == nullptr || rm_ == nullptr) {
        for (HWND *w : {&main_, &pm_, &rm_}) {
            if (*w)
                port::DestroyWindow(*w);
            *w = nullptr;
        }
        return -1;
    }
    owner_ = port::GetCurrentThreadId();
    created_ = true;
    initialised_ = false;
    op_ = I488_OP_STOP;
    callback_ = nullptr;
    mask_ = 0xFF;
    return 0;
}

// Selects the interface and opens the device without starting traffic; i488_ena does that. The
// address range 0 to 30 is that of GPIB primary addresses. After a failure initialised_ stays
// false, so the call can be repeated.
int Handler::ini(int iface, int address)
{
    if (!created_ || initialised_ || iface < 0 || iface > 3 || address < 0 || address > 30)
        return -1;
    iface_ = iface;
    iface_shared_ = iface;
    address_ = address;
    handler_reset();
    error_flag_ = false;
    RmtTransData.CrLfTerminator = 0; // replies end with LF until the manager says otherwise
    if (iface == I488_IF_GPIB) {
        // After every change of the status byte: the serial-poll byte, and
        // the service request on or off. Any thread may change it.
        status().set_listener([](int stb, bool service_request) {
            const KelbrinCalls *k = g_kelbrin.load();
            if (k == nullptr || handler.interface_any_thread() != I488_IF_GPIB)
                return;
            // Bit 0x40 is the request-for-service bit and goes to the driver separately: a status
            // byte of 0x50 is passed as 0x10, with the service request on or off beside it.
            k->wds(stb & ~0x40);
            k->srq(service_request ? 1 : 0);
        });
    } else {
        status().set_listener(nullptr);
    }
    if (open_device(true) < 0) {
        close_device();
        return -1;
    }
    initialised_ = true;
    status().reset();
    return 0;
}

// Needs the stopped state. With a driver, old I/O is terminated first and the handler runs only
// when kMsgTerEna arrives, so success here means that the enable has begun. The self-test runs at
// once.
int Handler::ena()
{
    if (!initialised_ || op_ != I488_OP_STOP)
        return -1;
    if (iface_ == I488_IF_SELFTEST) {
        op_ = I488_OP_RUN;
        return 0;
    }
    op_ = I488_OP_INI;
    command(0x8010);
    if (command(0x8004, 0, kMsgTerEna) < 0)
        come_back(); // no driver to wait for
    return 0;
}

// Ends operation and waits for it. The completion is a message to this same thread, so the queue
// is worked off here for up to ten seconds; without that dispatching ter_done_ would not be set.
int Handler::ter()
{
    if (op_ == I488_OP_RUN && iface_ != I488_IF_SELFTEST && has_driver()) {
        op_ = I488_OP_TER;
        ter_done_ = false;
        command(0x8010);
        if (command(0x8004, 0, kMsgTerTer) == 0) {
            // The terminate completion comes through this thread's queue.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!ter_done_ && std::chrono::steady_clock::now() < until) {
                port::WaitMessageTimeout(50);
                MSG m;
                while (!ter_done_ && port::PeekMessage(&m, nullptr, 0, 0, port::PM_REMOVE)) {
                    if (m.message == kMsgTerEnd)
                        ter_done_ = true;
                    else if (m.message == port::WM_QUIT) {
                        // The quit message has been taken out of the queue here and is put back
                        // for the caller's own message loop.
                        port::PostQuitMessage(int(m.wParam));
                        ter_done_ = true;
                    } else
                        port::DispatchMessage(&m);
                }
            }
        }
        // No completion within the time, or the termination could not be started: the state is
        // reset here without it.
        if (!ter_done_)
            handler_reset();
    }
    if (op_ != I488_OP_DEL)
        op_ = I488_OP_STOP;
    return 0;
}

// Mode 0 closes the device and keeps the windows and the callback, so that i488_rei can open
// again. Mode 1 also destroys the windows, after which i488_cre is needed.
int Handler::del(int mode)
{
    if (mode < 0 || mode > 1)
        return -1;
    op_ = I488_OP_DEL;
    close_device();
    if (mode == 1) {
        for (HWND *w : {&main_, &pm_, &rm_}) {
            if (*w)
                port::DestroyWindow(*w);
            *w = nullptr;
        }
        created_ = false;
        initialised_ = false;
        callback_ = nullptr;
    }
    return 0;
}

// Reopens after i488_del with mode 0, possibly on another interface, and enables. The reset puts
// op_ to stopped, as ena() requires; if the opening fails it returns to deleted, so the call can
// be repeated.
int Handler::rei(int iface)
{
    if (op_ != I488_OP_DEL || iface < 0 || iface > 3 || !created_)
        return -1;
    iface_ = iface;
    iface_shared_ = iface;
    handler_reset();
    if (open_device(false) < 0) {
        op_ = I488_OP_DEL;
        return -1;
    }
    initialised_ = true;
    return ena();
}

// Asks for local control. A call from another thread is carried over to the owner by a synchronous
// send and waits for its result.
int Handler::urq()
{
    if (created_ && port::GetCurrentThreadId() != owner_) {
        // The handler's state belongs to its own thread.
        return port::SendMessage(main_, kMsgUrqRequest, 0, 0) == 1 ? 0 : -1;
    }
    if (op_ != I488_OP_RUN)
        return -1;
    if (iface_ == I488_IF_ETHERNET) {
        // On Ethernet this reopens the device: the state stays at INI until kMsgTerUrq, where the
        // local notice is given. GPIB uses the driver's return-to-local call instead.
        op_ = I488_OP_INI;
        command(0x8010);
        command(0x8004, 0, kMsgTerUrq);
    } else if (iface_ == I488_IF_GPIB || iface_ == I488_IF_RS232C) {
        port::SendMessage(main_, kMsgUrq, 0, 0);
    }
    return 0;
}

// Returns once the termination of pending I/O has been requested; the new address is used when
// kMsgTerWad reopens the device. Further calls that need the running state fail until then.
int Handler::wad(int address)
{
    if (op_ != I488_OP_RUN || address < 0 || address > 30)
        return -1;
    address_ = address;
    op_ = I488_OP_INI;
    command(0x8010);
    command(0x8004, 0, kMsgTerWad);
    return 0;
}

int Handler::appli(I488_APPLI cb)
{
    if (op_ != I488_OP_STOP)
        return -1;
    callback_ = cb;
    return 0;
}

int Handler::cmd(int mask)
{
    if (op_ != I488_OP_RUN)
        return -1;
    mask_ = std::uint8_t(mask);
    return 0;
}

// Looks at most one character beyond the capacity: a text that long is then refused by queue_text
// as an overflow, without being read to its end.
int Handler::puts(const char *text)
{
    if (op_ != I488_OP_RUN || !delivered_ || text == nullptr)
        return -1;
    return queue_text(std::string_view(text, ::strnlen(text, kTextCapacity + 1)));
}

int Handler::write(const void *data, int count, int size)
{
    if (op_ != I488_OP_RUN || !delivered_ || data == nullptr || count < 0 || size < 0)
        return -1;
    // Multiplied in 64 bits, because the product of two ints may not fit in 32: 70000 times 70000
    // is 4900000000.
    unsigned long long total = static_cast<unsigned long long>(count) * unsigned(size);
    if (total > RMT_DATA_SIZE) {
        overflow_ = true;
        return -1;
    }
    return queue_binary(data, std::size_t(total));
}

// Only notes the request; PM starts the read when the current message has ended. The memory at
// data must stay valid until the turn that reports the block. A second call before the start
// replaces the first.
int Handler::blk(int kind, void *data, int length, int extra)
{
    if (op_ != I488_OP_RUN || !delivered_ || data == nullptr || length <= 0)
        return -1;
    turn_ = BlockTurn{true, kind, data, length, extra, false};
    return 0;
}

// Serves the self-test interface only. The result is 0 or the error class of the command, or -1
// when it could not be run.
int Handler::send(const char *command, char *response, int *length)
{
    if (!created_ || op_ != I488_OP_RUN || iface_ != I488_IF_SELFTEST || response == nullptr ||
        length == nullptr || *length <= 0)
        return -1;
    SelfTestCall call{command, response, length, -1};
    port::SendMessage(pm_, kPmSelfTest, 0, reinterpret_cast<LPARAM>(&call));
    return call.result;
}

char g_test_buffer[1024];

} // namespace

scpi::StatusModel &status()
{
    // Created on first use. The second static makes sure that the log hook is installed exactly
    // once, also when threads arrive here together.
    static scpi::StatusModel model;
    static bool logged = [] {
        model.set_queue_log([](int code) { log("scpi_qset [" + std::to_string(code) + "]"); });
        return true;
    }();
    (void)logged;
    return model;
}

HandlerView view()
{
    return handler.view();
}

} // namespace zaffrin

using zaffrin::handler;

extern "C" {

int i488_cre(void)
{
    return remote::guarded([] { return handler.cre(); }, -1);
}
int i488_ini(int interface_, int address)
{
    return remote::guarded([=] { return handler.ini(interface_, address); }, -1);
}
int i488_ena(void)
{
    return remote::guarded([] { return handler.ena(); }, -1);
}
int i488_ter(void)
{
    return remote::guarded([] { return handler.ter(); }, -1);
}
int i488_del(int mode)
{
    return remote::guarded([=] { return handler.del(mode); }, -1);
}
int i488_rei(int interface_)
{
    return remote::guarded([=] { return handler.rei(interface_); }, -1);
}
int i488_urq(void)
{
    return remote::guarded([] { return handler.urq(); }, -1);
}
int i488_wad(int address)
{
    return remote::guarded([=] { return handler.wad(address); }, -1);
}
int i488_wport(int port)
{
    // Passed to the Ethernet driver whatever the interface and state, so the port can be chosen
    // before i488_ini. The driver's result is not reported.
    net_wport(port);
    return 0;
}
int i488_rport(short *port)
{
    // May run on any thread, so it reads the shared copy of the interface and does not touch the
    // handler's other state.
    if (handler.interface_any_thread() != I488_IF_ETHERNET || port == nullptr)
        return -1;
    return net_rport(port) == 0 ? 0 : -1;
}
int i488_wspd(int)
{
    return 0;
}
int i488_wmod(int)
{
    return 0;
}
int i488_appli(I488_APPLI callback)
{
    return remote::guarded([=] { return handler.appli(callback); }, -1);
}
int i488_cmd(int mask)
{
    return remote::guarded([=] { return handler.cmd(mask); }, -1);
}
int i488_puts(int, const char *text)
{
    return remote::guarded([=] { return handler.puts(text); }, -1);
}
int i488_write(int, const void *data, int count, int size)
{
    return remote::guarded([=] { return handler.write(data, count, size); }, -1);
}
int i488_blk(int kind, void *data, int length, int extra)
{
    return remote::guarded([=] { return handler.blk(kind, data, length, extra); }, -1);
}
int i488_send(const char *command, char *response, int *length)
{
    return remote::guarded([=] { return handler.send(command, response, length); }, -1);
}
int i488_mem(int, int)
{
    // Gives 0 while the handler is stopped and -1 in the other operating states; both arguments
    // are ignored.
    return handler.mem();
}
HWND GetMYWINDID(int index)
{
    // Index 0 is MAIN, 1 is PM and 2 is RM. Another index gives null, as do all three before
    // i488_cre.
    return handler.window(index);
}
int Send_PostMessage(int index, UINT message, WPARAM wParam, LPARAM lParam)
{
    return port::PostMessage(handler.window(index), message, wParam, lParam);
}
void Save_RecvData(int, int) {}
int Test_Display(int, int, void **out)
{
    if (out != nullptr)
        *out = zaffrin::g_test_buffer;
    return 0;
}
void **GetBinWork(void **out)
{
    // Stores the address of the shared transfer record itself, not a copy, so writes through it
    // are seen by the handler. The function returns its own argument, which may be null.
    if (out != nullptr)
        *out = &RmtTransData;
    return out;
}

} // extern "C"
