// The asynchronous I/O layer. The device handler calls the exports on its
// thread; one worker per open device runs the blocking driver calls in
// posting order and posts each completion (wParam = code, lParam = the
// driver's result) to the window named in the request. Terminate is the
// exception: wter_io calls the driver at once, so that a blocked gets
// returns -2 and its completion goes out before the terminate completion.
// A gets or read queued before a terminate that the worker had not begun
// yet ends with -2 too, without the driver: begun after the terminate, it
// would wait for input that the terminate had already ended.
#include "Pontrel.h"

#include "Ulvestra.h"
#include "port/library.h"
#include "port/message.h"
#include "remote/guarded.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace
{

constexpr int kPostRetryMs = 500;
constexpr intptr_t kStopped = -2; // what a driver call ended by a terminate returns

// The calls the layer makes into one device driver.
struct DriverOps {
    int (*open)();
    int (*close)();
    int (*ter)(int mode);
    intptr_t (*gets)(char *buffer, int size, RMTTRANSDATA *block);
    intptr_t (*puts)(const char *text, int length);
    intptr_t (*read)(char *buffer, int count, int size);
    intptr_t (*write)(const void *data, int count, int size);
    // Optional: terminator settings (Ethernet) and the flags kept by the driver (GPIB).
    int (*rterm)(short *mode);
    int (*wterm)(int mode);
    int (*write_accept)(int flag);
    int (*read_accept)(short *flag);
    int (*write_local)(int flag);
    int (*read_local)(short *flag);
    int (*read_llo)();
};

const DriverOps kEthernet = {
    net_open,
    net_close,
    net_ter,
    net_gets,
    [](const char *t, int n) -> intptr_t { return net_puts(t, n); },
    [](char *b, int c, int s) -> intptr_t { return net_read(b, c, s); },
    [](const void *d, int c, int s) -> intptr_t { return net_write(d, c, s); },
    net_rterm,
    net_wterm,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The GPIB driver is bound by name from its library when the device opens;
// every entry point must be there.
struct GpibDriver {
    std::optional<port::Library> library;
    DriverOps ops{};

    bool bind()
    {
        if (library)
            return true;
        auto lib = port::Library::open("Kelbrin.dll");
        if (!lib)
            return false;
        DriverOps o{};
        o.open = lib->function<int (*)()>("gpib_open");
        o.close = lib->function<int (*)()>("gpib_close");
        o.ter = lib->function<int (*)(int)>("gpib_ter");
        o.gets = lib->function<intptr_t (*)(char *, int, RMTTRANSDATA *)>("gpib_gets");
        o.puts = lib->function<intptr_t (*)(const char *, int)>("gpib_puts");
        o.read = lib->function<intptr_t (*)(char *, int, int)>("gpib_read");
        o.write = lib->function<intptr_t (*)(const void *, int, int)>("gpib_write");
        o.write_accept = lib->function<int (*)(int)>("gpib_write_accept_flag");
        o.read_accept = lib->function<int (*)(short *)>("gpib_read_accept_flag");
        o.write_local = lib->function<int (*)(int)>("gpib_write_local_flag");
        o.read_local = lib->function<int (*)(short *)>("gpib_read_local_flag");
        o.read_llo = lib->function<int (*)()>("gpib_read_llo_status");
        if (!o.open || !o.close || !o.ter || !o.gets || !o.puts || !o.read || !o.write || !o.write_accept ||
            !o.read_accept || !o.write_local || !o.read_local || !o.read_llo)
            return false;
        ops = o;
        library = std::move(lib);
        return true;
    }
};

enum Kind { kGets, kPuts, kRead, kWrite, kKinds };

struct Request {
    HWND window = nullptr;
    UINT message = 0;
    void *buffer = nullptr;
    int count = 0;
    int size = 0;
    RMTTRANSDATA *block = nullptr;
    unsigned terminates = 0; // input terminates before this request was queued
};

// Each terminate travels in a record of its own, owned by the worker once
// posted: two terminates in a row never share one.
struct TerRequest {
    HWND window = nullptr;
    UINT message = 0;
    intptr_t result = 0;
};

class IoLayer
{
  public:
    int open(int device);
    int close(int handle);
    int queue(Kind kind, const Request &r);
    int ter(HWND window, UINT message, int mode);

    int device() const { return device_.load(); }
    const DriverOps *ops() const { return ops_; }

    std::atomic<short> accept_flag{0};
    std::atomic<short> local_flag{0};

  private:
    void run_worker(std::promise<DWORD> ready);
    void complete(const Request &r, WPARAM code, intptr_t result);
    void post_to_worker(UINT message, LPARAM lParam);
    void stop_worker();
    bool begin_input(const Request &r);
    void end_input();
    // Runs a gets or read in the driver, unless a terminate came after its
    // request: then the driver's stopped result, -2.
    template <typename Call> intptr_t run_input(const Request &r, Call call)
    {
        if (!begin_input(r))
            return kStopped;
        const intptr_t result = call();
        end_input();
        return result;
    }

    std::mutex mutex_; // open and close
    std::atomic<int> device_{IO_DEVICE_NONE};
    int handle_ = -1;
    int next_handle_ = 0x100;
    const DriverOps *ops_ = nullptr;
    GpibDriver gpib_;
    std::thread worker_;
    std::atomic<DWORD> worker_id_{0};
    std::atomic<bool> pending_[kKinds] = {};
    Request requests_[kKinds];
    // The input terminates so far and the worker's gets or read in the
    // driver, shared by the handler's and the worker's thread.
    std::mutex input_mutex_;
    std::condition_variable input_ended_;
    unsigned terminates_ = 0;
    bool in_input_ = false;
    unsigned input_terminates_ = 0; // those before the one in the driver was queued
};

IoLayer layer;

void IoLayer::post_to_worker(UINT message, LPARAM lParam)
{
    while (!port::PostThreadMessage(worker_id_, message, 0, lParam))
        std::this_thread::sleep_for(std::chrono::milliseconds(kPostRetryMs));
}

void IoLayer::complete(const Request &r, WPARAM code, intptr_t result)
{
    // A completion that cannot be posted at once (a full queue) is tried
    // for a second more; to a window that is gone it is dropped.
    for (int i = 0; i < 20; ++i) {
        if (port::PostMessage(r.window, r.message, code, result))
            return;
        if (!port::IsWindow(r.window))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void IoLayer::run_worker(std::promise<DWORD> ready)
{
    MSG m;
    port::PeekMessage(&m, port::HWND_THREAD_ONLY, 0, 0, port::PM_NOREMOVE); // creates the queue
    ready.set_value(port::GetCurrentThreadId());
    const DriverOps &d = *ops_;
    while (port::GetMessage(&m, port::HWND_THREAD_ONLY, IOM_QUIT, IOM_TER) > 0) {
        if (m.message == IOM_QUIT)
            break;
        if (m.message == IOM_TER) {
            std::unique_ptr<TerRequest> t(reinterpret_cast<TerRequest *>(m.lParam));
            complete(Request{t->window, t->message}, IO_DONE_TER, t->result);
            continue;
        }
        Request &r = *reinterpret_cast<Request *>(m.lParam);
        // A request is free again before its completion goes out: the
        // handler asks for the next one as soon as it has the completion,
        // and a request still marked pending then is refused (and tried
        // again only by the handler's 50-ms timer). The completion goes to
        // the window the request named, copied before the next request may
        // take the record.
        const auto finish = [&](Kind kind, WPARAM code, intptr_t result) {
            const Request done = r;
            pending_[kind] = false;
            complete(done, code, result);
        };
        switch (m.message) {
        case IOM_GETS:
            finish(kGets, IO_DONE_GETS,
                   run_input(r, [&] { return d.gets(static_cast<char *>(r.buffer), r.size, r.block); }));
            break;
        case IOM_PUTS: {
            const char *text = static_cast<const char *>(r.buffer);
            finish(kPuts, IO_DONE_PUTS, d.puts(text, int(std::strlen(text) + 1)));
            break;
        }
        case IOM_READ:
            finish(kRead, IO_DONE_READ,
                   run_input(r, [&] { return d.read(static_cast<char *>(r.buffer), r.count, r.size); }));
            break;
        case IOM_WRITE:
            finish(kWrite, IO_DONE_WRITE, d.write(r.buffer, r.count, r.size));
            break;
        default:
            break;
        }
    }
    // Terminates posted behind the quit are not completed; their records go.
    while (port::PeekMessage(&m, port::HWND_THREAD_ONLY, IOM_TER, IOM_TER, port::PM_REMOVE))
        delete reinterpret_cast<TerRequest *>(m.lParam);
}

// False for an input request that a terminate came after: it is not begun.
bool IoLayer::begin_input(const Request &r)
{
    std::lock_guard<std::mutex> l(input_mutex_);
    if (r.terminates != terminates_)
        return false;
    in_input_ = true;
    input_terminates_ = r.terminates;
    return true;
}

void IoLayer::end_input()
{
    {
        std::lock_guard<std::mutex> l(input_mutex_);
        in_input_ = false;
    }
    input_ended_.notify_all();
}

int IoLayer::open(int device)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (device != IO_DEVICE_GPIB && device != IO_DEVICE_ETHERNET)
        return handle_; // RS-232C has no driver: nothing opens
    // One device at a time: the open one is closed before another opens.
    if (device_ != IO_DEVICE_NONE)
        return -1;
    if (device == IO_DEVICE_GPIB) {
        if (!gpib_.bind())
            return -10;
        ops_ = &gpib_.ops;
    } else {
        ops_ = &kEthernet;
    }
    std::promise<DWORD> ready;
    std::future<DWORD> id = ready.get_future();
    try {
        worker_ = std::thread([this, p = std::move(ready)]() mutable { run_worker(std::move(p)); });
    } catch (...) {
        return -10;
    }
    worker_id_ = id.get();
    for (auto &p : pending_)
        p = false;
    // A driver that cannot open its device fails the open: no worker stays.
    if (ops_->open() < 0) {
        post_to_worker(IOM_QUIT, 0);
        worker_.join();
        ops_ = nullptr;
        return -10;
    }
    handle_ = next_handle_++;
    device_ = device;
    return handle_;
}

void IoLayer::stop_worker()
{
    if (ops_)
        ops_->close(); // releases a blocked call first
    if (worker_.joinable()) {
        post_to_worker(IOM_QUIT, 0);
        worker_.join();
    }
    device_ = IO_DEVICE_NONE;
}

int IoLayer::close(int handle)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (device_ == IO_DEVICE_NONE)
        return -10;
    bool ours = handle == handle_;
    // A handle that is not the worker's still leaves the layer closed, with
    // its driver closed and its worker ended, so that the next open starts clean.
    stop_worker();
    return ours ? 0 : -10;
}

int IoLayer::queue(Kind kind, const Request &r)
{
    if (device_ == IO_DEVICE_NONE)
        return -10;
    bool expected = false;
    if (!pending_[kind].compare_exchange_strong(expected, true))
        return -10;
    requests_[kind] = r;
    {
        std::lock_guard<std::mutex> l(input_mutex_);
        requests_[kind].terminates = terminates_;
    }
    post_to_worker(IOM_GETS + UINT(kind), reinterpret_cast<LPARAM>(&requests_[kind]));
    return 0;
}

int IoLayer::ter(HWND window, UINT message, int mode)
{
    if (device_ == IO_DEVICE_NONE)
        return -10;
    auto t = std::make_unique<TerRequest>();
    t->window = window;
    t->message = message;
    // Bit 0 of the mode ends the waits for input.
    const bool input = (mode & 1) != 0;
    unsigned terminates = 0;
    if (input) {
        std::lock_guard<std::mutex> l(input_mutex_);
        terminates = ++terminates_;
    }
    t->result = ops_->ter(mode & 0xFF);
    if (input) {
        // A gets or read begun before this terminate that reached the
        // driver only after the driver's terminate looked is ended by
        // terminating again.
        std::unique_lock<std::mutex> l(input_mutex_);
        const auto ended = [&] { return !in_input_ || input_terminates_ >= terminates; };
        for (int i = 0; i < 50 && !input_ended_.wait_for(l, std::chrono::milliseconds(20), ended); ++i) {
            l.unlock();
            ops_->ter(mode & 0xFF);
            l.lock();
        }
    }
    post_to_worker(IOM_TER, reinterpret_cast<LPARAM>(t.release()));
    return 0;
}

template <typename F> int guarded(F f) noexcept
{
    return remote::guarded(f, -10);
}

bool open_device()
{
    return layer.device() != IO_DEVICE_NONE;
}

} // namespace

extern "C" {

int wfopen(int device)
{
    return guarded([=] { return layer.open(device); });
}
int wfclose(int handle)
{
    return guarded([=] { return layer.close(handle); });
}

int wfgets(HWND window, UINT message, char *buffer, int size, RMTTRANSDATA *block)
{
    return guarded([=] { return layer.queue(kGets, Request{window, message, buffer, 0, size, block}); });
}
int wfputs(HWND window, UINT message, const char *text)
{
    if (text == nullptr)
        return -10;
    return guarded([=] {
        return layer.queue(kPuts, Request{window, message, const_cast<char *>(text), 0, 0, nullptr});
    });
}
int wfread(HWND window, UINT message, char *buffer, int count, int size)
{
    return guarded([=] {
        return layer.queue(kRead, Request{window, message, buffer, count, size, nullptr});
    });
}
int wfwrite(HWND window, UINT message, const void *data, int count, int size)
{
    return guarded([=] {
        return layer.queue(kWrite, Request{window, message, const_cast<void *>(data), count, size, nullptr});
    });
}
int wter_io(HWND window, UINT message, int mode)
{
    return guarded([=] { return layer.ter(window, message, mode); });
}

int io_rtc(short *mode)
{
    if (!open_device())
        return -10;
    if (layer.device() == IO_DEVICE_ETHERNET && layer.ops()->rterm)
        return layer.ops()->rterm(mode);
    return 0;
}
int io_wtc(int mode)
{
    if (!open_device())
        return -10;
    if (layer.device() == IO_DEVICE_ETHERNET && layer.ops()->wterm)
        return layer.ops()->wterm(mode);
    return 0;
}
int io_rtm(int)
{
    return open_device() ? 0 : -10;
}
int io_wtm(int)
{
    return open_device() ? 0 : -10;
}
int wioctl(int, void *)
{
    return open_device() ? 0 : -10;
}

int write_accept_flag(int flag)
{
    if (!open_device())
        return -10;
    if (layer.device() == IO_DEVICE_GPIB)
        return layer.ops()->write_accept(flag);
    layer.accept_flag = short(flag);
    return 0;
}
int read_accept_flag(short *flag)
{
    if (!open_device() || flag == nullptr)
        return -10;
    if (layer.device() == IO_DEVICE_GPIB)
        return layer.ops()->read_accept(flag);
    *flag = layer.accept_flag;
    return 0;
}
int write_local_flag(int flag)
{
    if (!open_device())
        return -10;
    if (layer.device() == IO_DEVICE_GPIB)
        return layer.ops()->write_local(flag);
    layer.local_flag = short(flag);
    return 0;
}
int read_local_flag(short *flag)
{
    if (!open_device() || flag == nullptr)
        return -10;
    if (layer.device() == IO_DEVICE_GPIB)
        return layer.ops()->read_local(flag);
    *flag = layer.local_flag;
    return 0;
}
int read_llo_status(short *status)
{
    if (layer.device() != IO_DEVICE_GPIB || status == nullptr)
        return -10;
    *status = short(layer.ops()->read_llo());
    return 0;
}

} // extern "C"
