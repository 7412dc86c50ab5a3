/*
 * Answers a binary maintenance protocol from an in-memory model of two flash areas. A protocol
 * handler gathers the received bytes, cuts them into whole requests and passes each to
 * MaintenanceUnit::handle, which logs it, runs the command, applies at most one injected fault and
 * encodes the reply. Flash pages, pending faults, the request log and the reset count belong to
 * the unit and share one mutex. That mutex is not recursive, so it is held in short scopes and
 * released before another locking method is called.
 */
#include "emulator/maintenance.h"

#include "crc32.h"
#include "maint_records.h"

#include <cstdio>
#include <utility>

namespace emulator
{

using namespace maintcodec;

namespace
{

// Requests larger than a whole flash are not taken in.
constexpr uint32_t kMaxRequestData = kFlashLimit;

class MaintenanceHandler : public ProtocolHandler
{
  public:
    explicit MaintenanceHandler(MaintenanceUnit &unit) : unit_(unit) {}

    HandlerOutput onData(const uint8_t *data, std::size_t size) override
    {
        HandlerOutput out;
        buffer_.insert(buffer_.end(), data, data + size);
        // One chunk may hold several requests or just part of one. Whole requests are answered in
        // order into the same output, and an unfinished tail stays in buffer_ for the next call.
        for (;;) {
            if (buffer_.size() < kHeaderSize)
                break;
            RequestHeader h = decodeRequest(buffer_.data());
            // Checked before waiting for the payload, so an oversized request closes the
            // connection as soon as its header is in, instead of filling the buffer.
            if (h.length > kMaxRequestData) {
                out.close = true;
                break;
            }
            if (buffer_.size() < kHeaderSize + h.length)
                break;
            std::vector<uint8_t> payload(buffer_.begin() + kHeaderSize,
                                         buffer_.begin() + kHeaderSize + h.length);
            uint8_t raw[kHeaderSize];
            std::copy(buffer_.begin(), buffer_.begin() + kHeaderSize, raw);
            buffer_.erase(buffer_.begin(), buffer_.begin() + kHeaderSize + h.length);
            MaintenanceUnit::Answer a = unit_.handle(h, raw, payload);
            out.send.insert(out.send.end(), a.bytes.begin(), a.bytes.end());
            if (a.close) {
                out.close = true;
                break;
            }
        }
        return out;
    }

  private:
    MaintenanceUnit &unit_;
    std::vector<uint8_t> buffer_;
};

} // namespace

uint8_t MaintenanceUnit::readByte(int selector, uint32_t address) const
{
    // The selector fills the upper 32 bits of the key and the page's base address the lower ones:
    // selector 1 with base 0 gives 0x100000000. A page that was not written reads as 0xFF. The
    // caller must hold mutex_.
    auto it = pages_.find((static_cast<uint64_t>(selector) << 32) | (address / kPage * kPage));
    return it == pages_.end() ? 0xFF : it->second[address % kPage];
}

void MaintenanceUnit::writeFlash(int selector, uint32_t address, const uint8_t *data, std::size_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < size && address + i < kFlashSize; ++i) {
        uint32_t a = static_cast<uint32_t>(address + i);
        auto &page = pages_[(static_cast<uint64_t>(selector) << 32) | (a / kPage * kPage)];
        // A new page starts as 0xFF throughout, so the bytes around the written ones read as they
        // did before the page existed.
        if (page.empty())
            page.assign(kPage, 0xFF);
        page[a % kPage] = data[i];
    }
}

std::vector<uint8_t> MaintenanceUnit::readFlash(int selector, uint32_t address, std::size_t size) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> out;
    out.reserve(size);
    for (std::size_t i = 0; i < size && address + i < kFlashSize; ++i)
        out.push_back(readByte(selector, static_cast<uint32_t>(address + i)));
    return out;
}

void MaintenanceUnit::injectFault(const Fault &fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(fault);
}

void MaintenanceUnit::setSwitchResult(uint32_t result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    switchResult_ = result;
}

std::optional<int> MaintenanceUnit::recordedUnitId() const
{
    // No lock is taken here because readFlash locks mutex_ itself; locking it twice in one thread
    // would deadlock.
    const std::vector<uint8_t> word = readFlash(0, kMaintainAddress + kUnitInfoOffset, 4);
    if (word.size() != 4)
        return std::nullopt;
    const uint32_t id = getLe32(word.data());
    if (id < kFirstUnitId || id > kLastUnitId)
        return std::nullopt;
    return static_cast<int>(id);
}

void MaintenanceUnit::setResetHandler(std::function<void()> onReset)
{
    std::lock_guard<std::mutex> lock(mutex_);
    onReset_ = std::move(onReset);
}

std::size_t MaintenanceUnit::resetCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return resets_;
}

std::vector<ReceivedRequest> MaintenanceUnit::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void MaintenanceUnit::clearRequests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

// The first match in injection order wins and is removed, so a fault acts once; injecting it twice
// affects two requests. Command 0 matches any command, and a fault without an address matches any
// address. The caller must hold mutex_.
bool MaintenanceUnit::takeFault(uint8_t command, uint32_t address, FaultKind &kind)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if ((it->command == 0 || it->command == command) && (!it->address || *it->address == address)) {
            kind = it->kind;
            faults_.erase(it);
            return true;
        }
    }
    return false;
}

MaintenanceUnit::Answer MaintenanceUnit::handle(const RequestHeader &q, const uint8_t *raw,
                                                const std::vector<uint8_t> &data)
{
    {
        // Logging comes first, so refused and faulted requests are recorded too. The scope ends
        // before the switch because readFlash and writeFlash lock the same mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        ReceivedRequest r;
        r.header = q;
        std::copy(raw, raw + kHeaderSize, r.raw.begin());
        r.data = data;
        log_.push_back(std::move(r));
    }
    ReplyHeader a;
    a.command = q.command;
    a.status = 1;
    std::vector<uint8_t> replyData;
    const int flash = q.selector & 0x0F;
    const bool flashOk = (flash == 0 || flash == 1);
    switch (q.command) {
    case kReadFlash:
        a.selector = q.selector;
        a.a = q.a;
        // The sum is taken in 64 bits: address 0xFFFFFFF0 plus 0x20 gives 0x100000010 and is
        // refused, where 32 bits would wrap to 0x10 and pass.
        if (!flashOk || static_cast<uint64_t>(q.a) + q.b > kFlashSize) {
            a.result = 1;
        } else {
            replyData = readFlash(flash, q.a, q.b);
            a.length = q.b;
        }
        break;
    case kWriteFlash: {
        a.selector = q.selector;
        a.a = q.a;
        const bool withCrc = (q.selector & kCrcSelectorFlag) != 0;
        if (!flashOk || static_cast<uint64_t>(q.a) + data.size() > kFlashSize)
            a.result = 1;
        else if (withCrc && crc32(data.data(), data.size()) != q.b)
            a.result = 2;
        else
            writeFlash(flash, q.a, data.data(), data.size());
        break;
    }
    case kCheckFlash: {
        a.selector = q.selector;
        a.a = q.a;
        // The reference is the CRC-32 the area should have.
        std::vector<uint8_t> area = readFlash(flash, q.a, q.b);
        uint32_t want = data.size() >= 4 ? getLe32(data.data()) : 0;
        // readFlash stops at the end of the flash, so an area reaching past it comes back shorter
        // than q.b and fails the check.
        a.result = (flashOk && area.size() == q.b && crc32(area.data(), area.size()) == want) ? 0 : 1;
        break;
    }
    case kKillTasks:
    case kResetFpga:
        break;
    case kSwitchFpga: {
        std::lock_guard<std::mutex> lock(mutex_);
        a.result = switchResult_;
        break;
    }
    default:
        a.status = 0;
        break;
    }

    FaultKind kind{};
    bool faulted;
    {
        // The fault is taken after the command has run, so a write answered with silence or a bad
        // status has still changed the flash.
        std::lock_guard<std::mutex> lock(mutex_);
        faulted = takeFault(q.command, q.a, kind);
    }
    Answer out;
    if (faulted) {
        switch (kind) {
        case FaultKind::BadStatus:
            a.status = 0;
            break;
        case FaultKind::Silence:
            return out;
        case FaultKind::Close:
            out.close = true;
            return out;
        case FaultKind::WrongEcho:
            // Flips one bit of the echoed address: 0 becomes 0x20000, and 0x20000 becomes 0.
            a.a ^= 0x20000;
            break;
        case FaultKind::ExtraData:
            replyData.insert(replyData.end(), {0xDE, 0xAD, 0xBE, 0xEF});
            // The length follows the grown data, so header and payload agree but are four bytes
            // longer than asked: a read of 16 is answered with 20.
            a.length = static_cast<uint32_t>(replyData.size());
            break;
        case FaultKind::Truncate:
            // a.length keeps its value, so after a read of 16 the header promises 16 bytes, 8
            // follow, and the connection closes.
            replyData.resize(replyData.size() / 2);
            out.close = true;
            break;
        }
    }
    if (q.command == kResetFpga && a.status == 1) {
        // The controller restarts: whoever follows it hears of it first.
        std::function<void()> onReset;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++resets_;
            onReset = onReset_;
        }
        // Called with mutex_ released, so the handler may call back into this unit without
        // deadlocking.
        if (onReset)
            onReset();
    }
    HeaderBytes h = encodeReply(a);
    out.bytes.assign(h.begin(), h.end());
    out.bytes.insert(out.bytes.end(), replyData.begin(), replyData.end());
    if (q.command == kResetFpga)
        out.close = true; // the controller restarts
    return out;
}

HandlerFactory MaintenanceUnit::handlerFactory()
{
    // The factory and its handlers keep a plain reference to this unit, which must outlive them.
    // Each handler has its own receive buffer.
    return [this] { return std::make_unique<MaintenanceHandler>(*this); };
}

} // namespace emulator
