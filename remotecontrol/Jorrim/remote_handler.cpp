// The remote handler. The handler thread owns the device handler (its
// windows, every notice and every call of the manager run there); the
// local-request thread serves RmtIfSetLocal; the manager's thread only
// starts, posts and stops.
#include "Jorrim.h"

#include "Pontrel.h"
#include "Zaffrin.h"
#include "port/library.h"
#include "port/message.h"
#include "port/sync.h"
#include "remote/guarded.h"
#include "remote/manager_calls.h"
#include "remote/remote_log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace
{

// Settings ids of the [Remote] block.
constexpr int kIdActiveIf = 2001;
constexpr int kIdEtherPort = 2008;
constexpr int kIdGpibAddress = 2009;
constexpr int kIdGpibIfName = 2010;
constexpr int kIdPerformance = 2011;
// ActiveIf values.
constexpr int kActiveGpib = 2;
constexpr int kActiveEthernet = 3;

// A return-to-local request that cannot be served yet is tried again every
// 10 ms, for at most 30 s (a callback that runs longer, or input that is
// never accepted, drops it).
constexpr int kLocalRetryMs = 10;
constexpr int kLocalRetries = 3000;

constexpr std::uint32_t kBlockRefused = 0;

// The GPIB driver ends its session when the end-session event is reset and
// sets it again once the board is offline.
constexpr std::uint32_t kEndSessionWaitMs = 30000;
constexpr const char *kEndSessionEvent = "_GPIB_ENDSESSION_EVENT_";

void log(const std::string &text)
{
    remote::log_line("remote_Jorrim.log", "    :" + text);
}

// One settings read: the reader library is loaded by name for it and freed
// again. 1 when the library or its export is missing.
int read_setting(int id, int *value)
{
    char text[64] = {};
    *value = -1;
    auto lib = port::Library::open("Mivvel.dll");
    if (!lib)
        return 1;
    auto mivvel = lib->function<int (*)(int, char *, int *)>("Mivvel");
    if (mivvel == nullptr)
        return 1;
    return mivvel(id, text, value);
}

struct Remote {
    std::mutex start_stop; // the handler's start, stop and i488_urq
    std::unique_ptr<port::Event> gate;
    int active = RMT_IF_NONE;
    int gpib_board = -1;
    int gpib_read_mode = 0;
    int gpib_address = -1;
    int ether_port = -1;
    std::thread handler;
    std::thread local;
    std::atomic<DWORD> handler_id{0};
    std::atomic<DWORD> local_id{0};
    std::atomic<int> busy{0};
    // GPIB: the driver's library (its board index and read mode are set
    // in it before the device opens) and its end-session event.
    std::optional<port::Library> gpib_driver;
    std::shared_ptr<port::Event> end_session;
    bool started = false;
};

Remote g_remote;

// --- Settings ------------------------------------------------------------------

// The board index and the read mode go into the GPIB driver's data.
void store_gpib_settings()
{
    if (!g_remote.gpib_driver)
        g_remote.gpib_driver = port::Library::open("Kelbrin.dll");
    if (!g_remote.gpib_driver)
        return; // the device then cannot open, which the start logs
    auto *board = static_cast<short *>(g_remote.gpib_driver->symbol("Kelbrin_GpibIfName"));
    auto *eoi = static_cast<short *>(g_remote.gpib_driver->symbol("Kelbrin_GpibEoi"));
    if (board != nullptr)
        *board = short(g_remote.gpib_board);
    if (eoi != nullptr)
        *eoi = short(g_remote.gpib_read_mode);
}

void read_settings()
{
    g_remote.active = RMT_IF_NONE;
    int value = -1;
    if (read_setting(kIdActiveIf, &value) == 1)
        return;
    if (value == kActiveGpib) {
        int board = -1, mode = -1, address = -1;
        if (read_setting(kIdGpibIfName, &board) == 1)
            return;
        g_remote.gpib_board = board;
        g_remote.gpib_read_mode = read_setting(kIdPerformance, &mode) == 0 ? mode : 0;
        store_gpib_settings();
        if (read_setting(kIdGpibAddress, &address) == 1)
            return;
        if (address < 0 || address > 30) {
            log("RmtIfCreateModule -> GpibAddrTovik unreadable (" + std::to_string(address) +
                "), no remote control");
            return;
        }
        g_remote.gpib_address = address;
        g_remote.active = RMT_IF_GPIB;
    } else if (value == kActiveEthernet) {
        int port = -1;
        if (read_setting(kIdEtherPort, &port) == 1)
            return;
        if (port < 0 || port > 65535) {
            log("RmtIfCreateModule -> EtherPort unreadable (" + std::to_string(port) +
                "), no remote control");
            return;
        }
        g_remote.ether_port = port;
        g_remote.active = RMT_IF_ETHERNET;
    }
}

// --- Callback ------------------------------------------------------------------

int turn()
{
    RMTTRANSDATA &t = RmtTransData;
    int result = 0;
    if (t.ResponsePending == 1 && t.ResponseLength != 0) {
        std::uint32_t n = std::min<std::uint32_t>(t.ResponseLength, RMT_RESPONSE_CAPACITY);
        if (t.ResponseIsBinary != 0) {
            t.SentAsBinary = 1;
            const bool crlf = t.CrLfTerminator == 1;
            const std::uint32_t term = crlf ? 2 : 1;
            // The terminator always lands inside Data: a reply that fills it
            // gives up its last byte(s) to it.
            if (n + term > RMT_DATA_SIZE)
                n = RMT_DATA_SIZE - term;
            if (crlf)
                t.Data[n++] = '\r';
            t.Data[n++] = '\n';
            if (n < RMT_DATA_SIZE)
                t.Data[n] = 0;
            t.ResponseLength = n;
            result = i488_write(0, t.Data, int(n), 1);
        } else {
            t.SentAsBinary = 0;
            t.Data[n] = 0; // a text reply ends at its length at the latest
            result = i488_puts(0, reinterpret_cast<const char *>(t.Data));
        }
        t.ResponsePending = 0;
    }
    if (t.PendingBlockLength != 0) {
        int r = i488_blk(20, t.Data, int(std::min<std::uint32_t>(t.PendingBlockLength, RMT_DATA_SIZE)), -1);
        t.PendingBlockLength = 0;
        t.DdmPending = 0;
        if (r != 0 && AmIfRequestCommonCommand != nullptr) {
            t.ResponseLength = RMT_RESPONSE_CAPACITY;
            AmIfRequestCommonCommand(kBlockRefused, reinterpret_cast<char *>(t.Data), &t.ResponseLength);
        }
    }
    if (t.DdmPending == 1 && AmIfReqExeDem != nullptr) {
        t.ResponseLength = RMT_RESPONSE_CAPACITY;
        AmIfReqExeDem(2, "", t.Data, t.BlockLength, t.UnitContinues,
                      reinterpret_cast<int32_t *>(&t.ResponseIsBinary), reinterpret_cast<char *>(t.Data),
                      &t.ResponseLength, reinterpret_cast<int32_t *>(&t.PendingBlockLength));
        t.PendingBlockLength = 0;
        t.DdmPending = 0;
    }
    return result;
}

int callback(int kind, const void *)
{
    struct Busy {
        Busy() { g_remote.busy = 1; }
        ~Busy() { g_remote.busy = 0; }
    } busy;
    g_remote.gate->wait();
    RMTTRANSDATA &t = RmtTransData;
    switch (kind) {
    case I488_NOTICE_TURN:
        return turn();
    case I488_NOTICE_REMOTE:
        if (AmIfSetRemote != nullptr)
            AmIfSetRemote();
        return 0;
    case I488_NOTICE_LOCAL:
        if (AmIfSetLocal != nullptr)
            AmIfSetLocal();
        return 0;
    case I488_NOTICE_RST:
    case I488_NOTICE_TRG:
        t.ResponseLength = 0x4FFF;
        if (AmIfRequestCommonCommand != nullptr)
            AmIfRequestCommonCommand(kind == I488_NOTICE_RST ? 2 : 13, reinterpret_cast<char *>(t.Data),
                                     &t.ResponseLength);
        return 0;
    case I488_NOTICE_ERROR:
    case I488_NOTICE_COMM_ERROR:
        return 0;
    default:
        return 1;
    }
}

// --- Threads -------------------------------------------------------------------

void handler_thread(port::Event *started)
{
    MSG m;
    port::PeekMessage(&m, nullptr, 0, 0, port::PM_NOREMOVE); // creates the queue
    g_remote.handler_id = port::GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> l(g_remote.start_stop);
        if (g_remote.active == RMT_IF_ETHERNET)
            i488_wport(g_remote.ether_port);
        i488_cre();
        if (i488_ini(g_remote.active, g_remote.active == RMT_IF_GPIB ? g_remote.gpib_address : 0) != 0 &&
            g_remote.active == RMT_IF_GPIB) {
            // No board: the remote control does not start.
            log("RmtIfCreateModule -> GPIB device not opened (-10), no remote control");
            i488_del(1);
            g_remote.started = false;
            started->set();
            return;
        }
        g_remote.started = true;
        i488_appli(callback);
        SCPI_REGDEF table[4] = {};
        const struct {
            const char *name;
            std::uint16_t bit;
        } rows[4] = {{"NONE", 0x01}, {"NONE", 0x02}, {"QUESTIONABLE", 0x08}, {"OPERATION", 0x80}};
        for (int i = 0; i < 4; ++i) {
            table[i].number = std::uint16_t(i);
            std::memcpy(table[i].name, rows[i].name, std::strlen(rows[i].name));
            table[i].parent = 0xFFFF;
            table[i].parentBit = rows[i].bit;
            table[i].ptrPreset = 0xFFFF;
            table[i].ntrPreset = 0;
        }
        scpi_regset(0, table, 4);
        i488_ena();
    }
    started->set();
    while (port::GetMessage(&m, nullptr, 0, 0) > 0) {
        if (m.hwnd == nullptr && m.message == RMT_MSG_END_HANDLER) {
            std::lock_guard<std::mutex> l(g_remote.start_stop);
            i488_ter();
            i488_del(1);
            return;
        }
        port::TranslateMessage(&m);
        port::DispatchMessage(&m);
    }
}

enum class Attempt { Done, Retry };

Attempt serve_local()
{
    if (g_remote.busy != 0)
        return Attempt::Retry; // after the callback has returned
    short accept = 0, local = 0;
    read_accept_flag(&accept);
    read_local_flag(&local);
    if (accept == 0) {
        write_local_flag(1);
        return Attempt::Retry;
    }
    if (g_remote.active == RMT_IF_GPIB) {
        short llo = 0;
        if (read_llo_status(&llo) == 0 && llo != 0)
            return Attempt::Done; // local lockout: dropped
    }
    if (local == 0) {
        write_local_flag(1); // input is refused from now on
        return Attempt::Retry;
    }
    int r;
    {
        std::lock_guard<std::mutex> l(g_remote.start_stop);
        r = i488_urq();
    }
    if (r == 0) {
        write_local_flag(0);
        return Attempt::Done;
    }
    return Attempt::Retry;
}

void local_thread(port::Event *started)
{
    MSG m;
    port::PeekMessage(&m, port::HWND_THREAD_ONLY, 0, 0, port::PM_NOREMOVE);
    g_remote.local_id = port::GetCurrentThreadId();
    started->set();
    int retries = -1; // -1: no request waiting
    for (;;) {
        if (retries >= 0 && !port::WaitMessageTimeout(kLocalRetryMs)) {
            // Nothing arrived meanwhile: try the waiting request again.
            if (serve_local() == Attempt::Done) {
                retries = -1;
            } else if (++retries >= kLocalRetries) {
                log("RmtIfSetLocal -> not served, dropped");
                retries = -1;
            }
            continue;
        }
        if (port::GetMessage(&m, port::HWND_THREAD_ONLY, RMT_MSG_LOCAL, RMT_MSG_END_LOCAL) <= 0)
            return;
        if (m.message == RMT_MSG_END_LOCAL)
            return;
        if (m.message == RMT_MSG_LOCAL)
            retries = serve_local() == Attempt::Done ? -1 : 0;
    }
}

} // namespace

extern "C" {

int RmtIfCreateModule(int)
{
    return remote::guarded(
        [] {
            if (g_remote.handler.joinable() || g_remote.local.joinable())
                return 0; // already running
            g_remote.gate = std::make_unique<port::Event>(port::Event::Reset::Manual, true);
            read_settings();
            if (g_remote.active == RMT_IF_NONE)
                return 0;
            port::Event started(port::Event::Reset::Manual, false);
            try {
                g_remote.handler = std::thread(handler_thread, &started);
            } catch (...) {
                g_remote.active = RMT_IF_NONE;
                return 1;
            }
            started.wait();
            if (!g_remote.started) {
                g_remote.handler.join();
                g_remote.active = RMT_IF_NONE;
                return 0;
            }
            g_remote.end_session = port::openNamedEvent(kEndSessionEvent);
            port::Event local_started(port::Event::Reset::Manual, false);
            try {
                g_remote.local = std::thread(local_thread, &local_started);
            } catch (...) {
                return 1;
            }
            local_started.wait();
            return 0;
        },
        1);
}

int RmtIfExitModule(void)
{
    return remote::guarded(
        [] {
            if (g_remote.active == RMT_IF_NONE ||
                (!g_remote.handler.joinable() && !g_remote.local.joinable()))
                return 0;
            // The GPIB driver's end-of-session event: only the GPIB driver
            // makes it, so with Ethernet there is nothing to wait for.
            if (g_remote.end_session)
                g_remote.end_session->reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            if (g_remote.end_session)
                g_remote.end_session->wait(kEndSessionWaitMs);
            if (g_remote.local.joinable()) {
                while (!port::PostThreadMessage(g_remote.local_id, RMT_MSG_END_LOCAL, 0, 0))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                g_remote.local.join();
            }
            // A callback held at the gate would keep the handler thread from ending.
            g_remote.gate->set();
            if (g_remote.handler.joinable()) {
                while (!port::PostThreadMessage(g_remote.handler_id, RMT_MSG_END_HANDLER, 0, 0))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                g_remote.handler.join();
            }
            g_remote.active = RMT_IF_NONE;
            g_remote.handler_id = 0;
            g_remote.local_id = 0;
            g_remote.end_session.reset();
            log("RmtIfExitModule -> End");
            return 0;
        },
        0);
}

int RmtIfSetLocal(void)
{
    if (g_remote.active != RMT_IF_NONE && g_remote.local_id != 0)
        port::PostThreadMessage(g_remote.local_id, RMT_MSG_LOCAL, 0, 0);
    return 0;
}

uint32_t RmtIfGetThreadID(void)
{
    return g_remote.local_id;
}

int RmtIfCommand(const char *command, char *response, int *length)
{
    return remote::guarded([=] { return i488_send(command, response, length) == 0 ? 0 : 1; }, 1);
}

int RmtIfRst(int mode)
{
    if (mode != 0 && mode != 1)
        return 1;
    if (!g_remote.gate)
        g_remote.gate = std::make_unique<port::Event>(port::Event::Reset::Manual, true);
    if (mode == 0)
        g_remote.gate->set();
    else
        g_remote.gate->reset();
    return 0;
}

int RmtIfStatusCtrl(int reg, int pattern, int set)
{
    if (g_remote.active == RMT_IF_NONE)
        return 0;
    return scpi_setcdbit(reg, pattern, set);
}

} // extern "C"
