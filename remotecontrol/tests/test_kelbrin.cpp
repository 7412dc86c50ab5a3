// The GPIB driver over the stand-in board, a controller on 127.0.0.1 on the
// bus's other side. The worker, the ring and the blocking calls run on
// their own threads; the test thread owns the notice window.
#include "Kelbrin.h"
#include "src/gpib_driver.h"

#include "gpib_board/controller.h"
#include "port/library.h"
#include "port/message.h"
#include "port/sync.h"
#include "port/system_action.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr UINT kFirstNotice = 2000; // kind n arrives as 2000 + n

// The transfer block with guard bytes behind it: nothing may write there.
struct GuardedBlock {
    RMTTRANSDATA block;
    std::uint8_t guard[64];
};

std::string board_file()
{
    return std::string(ORVELIN_BUILD_TEST_DIR) + "/TestGpibBoard.so";
}

class Kelbrin : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("kelbrin-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "remote_log");
        fs::current_path(folder_);
        setenv("ORVELIN_GPIB_LIBRARY", board_file().c_str(), 1);
        setenv(gpib_board::kPortFileVariable, (folder_ / "board.port").c_str(), 1);
        // Kept loaded, so that one board (and its controller side) serves every test.
        board_ = new std::optional<port::Library>(port::Library::open(board_file()));
        block_ = new GuardedBlock;
    }
    static void TearDownTestSuite()
    {
        delete board_;
        delete block_;
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(folder_);
    }

    void SetUp() override
    {
        ASSERT_TRUE(board_->has_value());
        std::memset(block_, 0, sizeof *block_);
        std::memset(block_->guard, 0xA5, sizeof block_->guard);
        window_ = port::CreateMessageWindow(
            [](HWND h, UINT m, WPARAM w, LPARAM l) { return port::DefWindowProc(h, m, w, l); });
        ASSERT_NE(window_, nullptr);
        driver_ = std::make_unique<kelbrin::GpibDriver>();
        driver_->transfer = &block_->block;
        driver_->local_tries = 5;
        driver_->local_pause_ms = 1;
        driver_->block_wait_ms = 5000;
    }
    void TearDown() override
    {
        if (driver_)
            driver_->close();
        driver_.reset();
        if (controller_) {
            controller_->lockout(false);
            controller_->remote(false);
            controller_->unaddress();
            controller_->fail_writes(0);
        }
        port::DestroyWindow(window_);
        for (std::uint8_t g : block_->guard)
            ASSERT_EQ(g, 0xA5);
    }

    // Opens in the read mode, registers every notice and takes the device remote.
    void open(short read_mode)
    {
        driver_->read_mode = read_mode;
        if (controller_) {
            ASSERT_TRUE(controller_->remote(false));
        }
        ASSERT_EQ(driver_->open(), 0);
        driver_->set_mask(127);
        for (int kind = 0; kind < 7; ++kind)
            driver_->wai(window_, kFirstNotice + kind, kind);
        if (!controller_) {
            auto port = gpib_board::read_port_file((folder_ / "board.port").string());
            ASSERT_TRUE(port.has_value());
            controller_ = std::make_unique<gpib_board::Controller>();
            ASSERT_TRUE(controller_->connect(*port));
        }
        ASSERT_TRUE(controller_->remote(true));
        ASSERT_EQ(wait_notice(GPIB_NOTICE_RLC), 1);
    }

    // Notices of each kind that arrive within ms.
    std::map<int, int> notices(int ms)
    {
        std::map<int, int> out;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            MSG m;
            while (port::PeekMessage(&m, window_, kFirstNotice, kFirstNotice + 6, port::PM_REMOVE)) {
                ++out[int(m.message - kFirstNotice)];
                last_lparam_[int(m.message - kFirstNotice)] = m.lParam;
            }
            port::WaitMessageTimeout(5);
        }
        return out;
    }
    // Waits up to 3 s for one notice of the kind; how many came by then.
    int wait_notice(int kind)
    {
        int count = 0;
        auto until = std::chrono::steady_clock::now() + 3s;
        while (count == 0 && std::chrono::steady_clock::now() < until) {
            MSG m;
            while (port::PeekMessage(&m, window_, kFirstNotice, kFirstNotice + 6, port::PM_REMOVE)) {
                if (int(m.message - kFirstNotice) == kind)
                    ++count;
                last_lparam_[int(m.message - kFirstNotice)] = m.lParam;
            }
            if (count == 0)
                port::WaitMessageTimeout(5);
        }
        return count;
    }

    // One unit, or "no unit" when none comes within 5 s (the driver is then
    // closed, which releases the gets).
    std::string gets(int size = 256)
    {
        std::vector<char> buffer(std::size_t(size), 'x');
        auto call = std::async(std::launch::async,
                               [&] { return driver_->gets(buffer.data(), size, &block_->block); });
        if (call.wait_for(5s) != std::future_status::ready) {
            driver_->close();
            call.wait();
            return "no unit";
        }
        intptr_t r = call.get();
        EXPECT_EQ(r, reinterpret_cast<intptr_t>(buffer.data()));
        return std::string(buffer.data(), ::strnlen(buffer.data(), std::size_t(size))) +
               (std::memchr(buffer.data(), 0, std::size_t(size)) ? std::string(1, '\0') : "");
    }

    static std::string log_text()
    {
        std::ifstream in(folder_ / "remote_log" / "remote_Kelbrin.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static inline fs::path folder_;
    static inline std::optional<port::Library> *board_ = nullptr;
    static inline GuardedBlock *block_ = nullptr;
    static inline std::unique_ptr<gpib_board::Controller> controller_;
    std::unique_ptr<kelbrin::GpibDriver> driver_;
    HWND window_ = nullptr;
    std::map<int, LPARAM> last_lparam_;
};

// What the controller sends, in a read mode, and the units gets returns
// (each with its closing NUL).
struct Input {
    const char *name;
    short read_mode;
    std::string sent;
    bool end;
    std::vector<std::string> units;
};

TEST_F(Kelbrin, UnitsFromTheBusInBothReadModes)
{
    const std::vector<Input> cases = {
        {"end without LF", 1, "*IDN?", true, {std::string("*IDN?\n\0", 7)}},
        {"end after LF", 1, "*IDN?\n", true, {std::string("*IDN?\n\0", 7)}},
        {"two units", 1, "*ESE 32;*ESE?", true, {std::string("*ESE 32;\0", 9), std::string("*ESE?\n\0", 7)}},
        {"LF mode", 0, "*IDN?\n", false, {std::string("*IDN?\n\0", 7)}},
        {"quoted ;", 0, "A \"x;y\"\n", false, {std::string("A \"x;y\"\n\0", 9)}},
        // "#0" starts no block: its digits are text.
        {"#0 in END mode", 1, "A #05abcde", true, {std::string("A #05abcde\n\0", 12)}},
        {"#0 in LF mode", 0, "A #05abcde\n", false, {std::string("A #05abcde\n\0", 12)}},
    };
    for (const Input &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.read_mode);
        ASSERT_TRUE(controller_->write(c.sent, c.end));
        for (const std::string &unit : c.units)
            EXPECT_EQ(gets(), unit);
        EXPECT_EQ(wait_notice(GPIB_NOTICE_BI), 1);
        EXPECT_EQ(driver_->accept(), 0); // until the handler takes input again
        driver_->close();
    }
}

TEST_F(Kelbrin, EndOnAFullBufferKeepsLfAndNulInside)
{
    open(1);
    ASSERT_TRUE(controller_->write("ABCDEFG", true));
    // Room for six bytes and the NUL: the unit ends full, nothing behind it.
    std::vector<char> buffer(8, 'x');
    buffer[7] = 'G';
    std::string got;
    intptr_t r = driver_->gets(buffer.data(), 7, &block_->block);
    EXPECT_EQ(r, reinterpret_cast<intptr_t>(buffer.data()));
    EXPECT_EQ(std::string(buffer.data(), 7), std::string("ABCDEF\0", 7));
    EXPECT_EQ(buffer[7], 'G');
    // The last byte with END still gets its LF.
    EXPECT_EQ(gets(), std::string("G\n\0", 3));
}

TEST_F(Kelbrin, BlocksGoStraightIntoData)
{
    struct Case {
        const char *name;
        short read_mode;
        std::string header;
        std::string data;
        std::string tail;
    };
    const std::vector<Case> cases = {
        {"LF mode, LF inside", 0, "#18", std::string("ab\ncd\nef", 8), "\n"},
        {"LF mode, CR LF behind", 0, ":DATA #212", "0123456789\n\n", "\r\n"},
        {"END mode", 1, "#18", std::string("ab\ncd\nef", 8), "\n"},
        {"END mode, 25,000 bytes", 1, "#525000", std::string(25000, 'z'), "\n"},
        {"END mode, 64 KiB", 1, "#565536", std::string(65536, 'y'), "\n"},
        {"LF mode, 64 KiB", 0, "#565536", std::string(65536, 'y'), "\n"},
        // Only what lies beyond the announced length is dropped.
        {"END mode, END on an LF of the data", 1, "#13", "ab\n", ""},
        {"END mode, LF as the last data byte", 1, "#13", "ab\n", "\n"},
        {"END mode, CR LF as the last data bytes", 1, "#14", "ab\r\n", "\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.read_mode);
        // The controller's write ends once the device has taken every byte:
        // in LF mode the terminator behind the block waits for the next input.
        auto sent = std::async(std::launch::async,
                               [&] { return controller_->write(c.header + c.data + c.tail, true); });
        EXPECT_EQ(gets(), c.header + "\n" + std::string(1, '\0'));
        EXPECT_EQ(block_->block.BlockFlag, 1);
        ASSERT_EQ(block_->block.BlockLength, c.data.size());
        EXPECT_EQ(std::string(reinterpret_cast<char *>(block_->block.Data), c.data.size()), c.data);
        // The next message starts clean: the terminator behind the block is gone.
        driver_->set_accept(1);
        ASSERT_TRUE(sent.get());
        ASSERT_TRUE(controller_->write("*OPC?\n", true));
        EXPECT_EQ(gets(), std::string("*OPC?\n\0", 7));
        driver_->close();
    }
}

TEST_F(Kelbrin, ABlockLongerThanDataIsBoundedAndTheRestDropped)
{
    open(1);
    const std::size_t length = RMT_DATA_SIZE + 20000;
    std::string data(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        data[i] = char('a' + i % 26);
    const std::string header = "#8" + std::to_string(length);
    ASSERT_TRUE(controller_->write(header, false));
    for (std::size_t at = 0; at < length; at += 1 << 20) {
        std::size_t n = std::min<std::size_t>(1 << 20, length - at);
        ASSERT_TRUE(controller_->write(data.substr(at, n), at + n == length));
    }
    // The unit ends without its terminator, so that the handler refuses it
    // whole; Data holds what fits and nothing is written past it.
    EXPECT_EQ(gets(), header + std::string(1, '\0'));
    EXPECT_EQ(block_->block.BlockFlag, 0);
    EXPECT_EQ(block_->block.BlockLength, 0u);
    EXPECT_EQ(std::memcmp(block_->block.Data, data.data(), RMT_DATA_SIZE), 0);
}

// A message longer than the input ring: the handler reads only once it has
// heard of a message, so the message is announced (BI, once) before its end,
// and every unit comes through in order. Of a message one byte longer than
// the ring holds, only the last byte meets the full ring, right after its
// end was announced.
TEST_F(Kelbrin, AMessageLongerThanTheRingIsAnnouncedBeforeItsEnd)
{
    const std::string last = "*ESE 77\n";
    for (short read_mode : {short(1), short(0)})
        for (std::size_t length : {3 * kelbrin::kRingEntries, kelbrin::kRingEntries}) {
            SCOPED_TRACE(std::string(read_mode == 1 ? "END mode, " : "LF mode, ") + std::to_string(length) +
                         " bytes");
            open(read_mode);
            std::string message;
            int units = 0;
            for (std::string unit = "*ESE 0;"; message.size() + unit.size() + last.size() <= length;
                 unit = "*ESE " + std::to_string(++units % 256) + ";")
                message += unit;
            // Blanks before the last unit's header make the length exact.
            const std::string lastUnit = std::string(length - message.size() - last.size(), ' ') + last;
            message += lastUnit;
            ASSERT_EQ(message.size(), length);
            auto sent = std::async(std::launch::async, [&] { return controller_->write(message, true); });
            ASSERT_EQ(wait_notice(GPIB_NOTICE_BI), 1) << "the message was not announced, or twice";
            for (int i = 0; i < units; ++i)
                ASSERT_EQ(gets(), "*ESE " + std::to_string(i % 256) + ";" + std::string(1, '\0')) << i;
            EXPECT_EQ(gets(), lastUnit + std::string(1, '\0'));
            EXPECT_TRUE(sent.get());
            EXPECT_EQ(notices(200)[GPIB_NOTICE_BI], 0) << "announced twice";
            EXPECT_EQ(driver_->accept(), 0);
            driver_->close();
        }
}

// A device clear drops the message it interrupted: what the handler has not
// read of it, a unit or block that a gets has begun (the gets ends with -2),
// and the next message starts clean. A clear that comes while the driver
// reads is seen in that read's status only.
TEST_F(Kelbrin, ADeviceClearDropsTheInterruptedMessage)
{
    const struct {
        const char *name;
        short read_mode;
        std::string sent; // without END
        bool gets_begun;
    } cases[] = {
        {"END mode, unread units", 1, "*ESE 5;*IDN?;", false},
        {"LF mode, unread units", 0, "*ESE 5;*IDN?;", false},
        {"END mode, a unit begun", 1, "*ESE 5", true},
        {"END mode, a block begun", 1, "D #3100" + std::string(50, 'b'), true},
        {"LF mode, a block begun", 0, "D #3100" + std::string(50, 'b'), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.read_mode);
        ASSERT_TRUE(controller_->write(c.sent, false));
        char buffer[256];
        std::future<intptr_t> begun;
        if (c.gets_begun) {
            begun = std::async(std::launch::async,
                               [&] { return driver_->gets(buffer, sizeof buffer, &block_->block); });
            EXPECT_EQ(begun.wait_for(300ms), std::future_status::timeout);
        }
        ASSERT_TRUE(controller_->clear());
        EXPECT_EQ(wait_notice(GPIB_NOTICE_DCL), 1);
        if (c.gets_begun) {
            const bool ended = begun.wait_for(3s) == std::future_status::ready;
            if (!ended)
                driver_->close(); // which releases it
            ASSERT_TRUE(ended) << "the gets begun before the clear goes on";
            EXPECT_EQ(begun.get(), -2);
        }
        ASSERT_TRUE(controller_->write("*ESE?\n", true));
        EXPECT_EQ(gets(), std::string("*ESE?\n\0", 7));
        driver_->close();
    }
}

// A reply that has not gone out when the controller clears the device is
// dropped: its write returns, and the controller never reads it.
TEST_F(Kelbrin, ADeviceClearDropsAReplyNotSent)
{
    open(1);
    const std::string text = "OLD REPLY\n";
    block_->block.SentAsBinary = 0;
    auto w = std::async(std::launch::async, [&] { return driver_->write(text.data(), int(text.size()), 1); });
    EXPECT_EQ(w.wait_for(100ms), std::future_status::timeout); // nobody reads yet
    ASSERT_TRUE(controller_->clear());
    const bool returned = w.wait_for(3s) == std::future_status::ready;
    if (!returned)
        driver_->close(); // which releases it
    ASSERT_TRUE(returned) << "the write still waits to be sent";
    EXPECT_EQ(w.get(), reinterpret_cast<intptr_t>(text.data()));
    const auto r = controller_->read(500);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, "");
    EXPECT_FALSE(r.end);
}

TEST_F(Kelbrin, BusEventsRaiseTheirNoticesOnce)
{
    open(0);
    // Device clear: once while it is reported.
    ASSERT_TRUE(controller_->clear());
    auto n = notices(300);
    EXPECT_EQ(n[GPIB_NOTICE_DCL], 1);
    // Trigger.
    ASSERT_TRUE(controller_->trigger());
    n = notices(300);
    EXPECT_EQ(n[GPIB_NOTICE_GET], 1);
    EXPECT_EQ(n[GPIB_NOTICE_DCL], 0);
    // Talk addressed twice with nothing sent between: BO once.
    ASSERT_TRUE(controller_->write("*IDN?\n", false));
    EXPECT_EQ(gets(), std::string("*IDN?\n\0", 7));
    ASSERT_TRUE(controller_->talk());
    ASSERT_TRUE(controller_->unaddress());
    ASSERT_TRUE(controller_->talk());
    n = notices(300);
    EXPECT_EQ(n[GPIB_NOTICE_BO], 1);
    // After a listener phase it is raised again.
    driver_->set_accept(1);
    ASSERT_TRUE(controller_->write("*OPC?\n", false));
    EXPECT_EQ(gets(), std::string("*OPC?\n\0", 7));
    ASSERT_TRUE(controller_->talk());
    n = notices(300);
    EXPECT_EQ(n[GPIB_NOTICE_BO], 1);
    EXPECT_EQ(n[GPIB_NOTICE_IFC] + n[GPIB_NOTICE_SPAS], 0);
    // Go to local from the controller: RLC with REM clear.
    ASSERT_TRUE(controller_->go_to_local());
    EXPECT_EQ(wait_notice(GPIB_NOTICE_RLC), 1);
    EXPECT_EQ(last_lparam_[GPIB_NOTICE_RLC] & GPIB_STATUS_REM, 0);
}

TEST_F(Kelbrin, AddressesAndServiceRequest)
{
    const struct {
        int address;
        int result;
    } addresses[] = {{0, 0}, {30, 0}, {31, 0}, {32, -10}, {-1, -10}};
    for (const auto &a : addresses)
        EXPECT_EQ(driver_->set_address(a.address), a.result) << a.address;
    EXPECT_EQ(driver_->address(), 31);
    ASSERT_EQ(driver_->set_address(7), 0);
    open(0);
    EXPECT_EQ(controller_->state()["PAD"], 7);

    driver_->set_serial_poll_byte(0x11);
    EXPECT_EQ(driver_->srq(1), 0);
    EXPECT_EQ(controller_->serial_poll(), 0x51);
    EXPECT_EQ(driver_->srq(0), 0);
    EXPECT_EQ(controller_->serial_poll(), 0x11);
    EXPECT_EQ(driver_->serial_poll_byte(), 0x11);
}

TEST_F(Kelbrin, TerminateAndCloseReleaseAWaitingGets)
{
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "terminate");
        open(1);
        char buffer[64];
        auto waiting = std::async(std::launch::async,
                                  [&] { return driver_->gets(buffer, sizeof buffer, &block_->block); });
        EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
        EXPECT_EQ(close ? driver_->close() : driver_->ter(0), 0);
        ASSERT_EQ(waiting.wait_for(3s), std::future_status::ready);
        EXPECT_EQ(waiting.get(), -2);
        if (!close) {
            // The driver goes on after a terminate.
            ASSERT_TRUE(controller_->write("*CLS", true));
            EXPECT_EQ(gets(), std::string("*CLS\n\0", 6));
            driver_->close();
        }
    }
}

TEST_F(Kelbrin, RepliesReachTheControllerWithEnd)
{
    open(1);
    // A text reply whose first write fails is sent at the next talk address.
    ASSERT_TRUE(controller_->fail_writes(1));
    const long writes = controller_->state()["IBWRT"];
    const std::string text = "ORVELIN,TESTER,0,1.00\n";
    block_->block.SentAsBinary = 0;
    auto w = std::async(std::launch::async, [&] { return driver_->write(text.data(), int(text.size()), 1); });
    auto r = controller_->read();
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.end);
    EXPECT_EQ(r.bytes, text);
    ASSERT_EQ(w.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(w.get(), reinterpret_cast<intptr_t>(text.data()));
    EXPECT_EQ(controller_->state()["IBWRT"], writes + 2);

    // Binary replies in 10,000-byte chunks: END on the last byte, whatever the length.
    for (std::size_t length : {std::size_t(20000), std::size_t(12345), std::size_t(65536)}) {
        SCOPED_TRACE(length);
        std::string data(length, '\0');
        for (std::size_t i = 0; i < length; ++i)
            data[i] = char(i * 7);
        block_->block.SentAsBinary = 1;
        auto b =
            std::async(std::launch::async, [&] { return driver_->write(data.data(), int(data.size()), 1); });
        auto got = controller_->read();
        EXPECT_TRUE(got.end);
        EXPECT_EQ(got.bytes.size(), length);
        EXPECT_EQ(got.bytes, data);
        ASSERT_EQ(b.wait_for(3s), std::future_status::ready);
        EXPECT_EQ(b.get(), reinterpret_cast<intptr_t>(data.data()));
    }
}

TEST_F(Kelbrin, ReturnToLocalIsBoundedUnderLocalLockout)
{
    open(0);
    ASSERT_TRUE(controller_->lockout(true));
    long before = controller_->state()["IBLOC"];
    driver_->request_local();
    std::this_thread::sleep_for(300ms);
    auto s = controller_->state();
    EXPECT_EQ(s["IBLOC"], before + 5);
    EXPECT_EQ(s["REM"], 1);
    EXPECT_NE(driver_->status() & GPIB_STATUS_LOK, 0);
    EXPECT_NE(
        log_text().find("gpib_rtl -> the controller holds the device remote, request dropped after 5 ibloc"),
        std::string::npos);
    // Without the lockout one ibloc takes the device to local.
    ASSERT_TRUE(controller_->lockout(false));
    before = controller_->state()["IBLOC"];
    driver_->request_local();
    EXPECT_EQ(wait_notice(GPIB_NOTICE_RLC), 1);
    EXPECT_EQ(last_lparam_[GPIB_NOTICE_RLC] & GPIB_STATUS_REM, 0);
    EXPECT_EQ(controller_->state()["IBLOC"], before + 1);
}

TEST_F(Kelbrin, OpenStartsTheHelperProgramWithoutWaiting)
{
    auto recorder = std::make_shared<port::RecordingActionRunner>();
    auto previous = port::setActionRunner(recorder);
    ASSERT_TRUE(port::setActionCommand(port::SystemAction::StartGpibHelper, {"blue.exe", "{args}"}));
    open(0);
    const auto commands = recorder->commands();
    port::setActionCommand(port::SystemAction::StartGpibHelper, {});
    port::setActionRunner(previous);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].action, port::SystemAction::StartGpibHelper);
    EXPECT_EQ(commands[0].argv, std::vector<std::string>{"blue.exe"});
    EXPECT_EQ(commands[0].waitMs, 0);
}

TEST_F(Kelbrin, TheEndSessionEventEndsTheWorkerWithTheBoardOffline)
{
    open(0);
    auto event = port::openNamedEvent(GPIB_ENDSESSION_EVENT);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(controller_->state()["ONLINE"], 1);
    event->reset();
    EXPECT_EQ(event->wait(3000), port::WaitResult::Signalled);
    EXPECT_EQ(controller_->state()["ONLINE"], 0);
    EXPECT_EQ(driver_->close(), 0);
}

TEST_F(Kelbrin, ABoardThatCannotBeOpenedFailsTheOpen)
{
    const std::string port_lib = std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/OrvelinPort.so";
    const struct {
        const char *name;
        std::string library;
        bool absent;
        std::string line;
    } cases[] = {
        {"no library", "/nonexistent/libgpib.so.0", false,
         "gpib_open -> GPIB library /nonexistent/libgpib.so.0 not loaded"},
        {"no board calls", port_lib, false, "gpib_open -> GPIB library " + port_lib + " has no ibfind"},
        {"no board", board_file(), true, "gpib_open -> ibfind(GPIB0) failed, no GPIB device"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setenv("ORVELIN_GPIB_LIBRARY", c.library.c_str(), 1);
        if (c.absent)
            setenv(gpib_board::kAbsentVariable, "1", 1);
        EXPECT_EQ(driver_->open(), -10);
        unsetenv(gpib_board::kAbsentVariable);
        EXPECT_NE(log_text().find(c.line), std::string::npos) << log_text();
        // Nothing waits: a blocking call returns at once.
        EXPECT_EQ(driver_->close(), 0);
    }
    setenv("ORVELIN_GPIB_LIBRARY", board_file().c_str(), 1);
}

} // namespace
