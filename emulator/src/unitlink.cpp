/*
 * Plays the unit's side of a framed request and reply link. A LinkHandler collects the bytes of
 * one connection, cuts out whole requests and passes each to UnitLinkUnit::handle(), which logs
 * it, applies scripted closes and faults, gets the reply from answer() and writes its header.
 * Modules, stores, applications, faults and the log belong to the unit and are shared by its
 * connections, so public methods lock mutex_ while private helpers expect it to be held already.
 * Callbacks also run under that lock and must not call back into a locking method.
 */
#include "emulator/unitlink.h"

#include "codec/ByteIo.h"
#include "codec/Frame.h"
#include "codec/ModuleRecord.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace emulator
{
namespace
{

// Requests longer than this are not from the client: the connection is closed.
constexpr std::size_t kMaxRequest = 1 << 20;

// The unit's main frame is listed at this slot, its modules at 1 to 16.
constexpr int32_t kMainFrameSlot = 70;
// Both ends are inclusive. The main frame's slot 70 lies outside, so moveModule() and
// firstModuleSlot() pass it over.
constexpr int32_t kFirstModuleSlot = 1;
constexpr int32_t kLastModuleSlot = 16;
// Measurement items answer at most this many bytes each.
constexpr uint32_t kMaxMeasureSize = 4096;

// Holds what belongs to a single connection: the bytes of a request still incomplete, and the
// large-transfer state handed to each handle() call. The unit is held by reference and must
// outlive the handler.
class LinkHandler : public ProtocolHandler
{
  public:
    explicit LinkHandler(UnitLinkUnit &unit) : unit_(unit) {}

    HandlerOutput onData(const uint8_t *data, std::size_t size) override
    {
        HandlerOutput out;
        buffer_.insert(buffer_.end(), data, data + size);
        // One read may carry several requests or only part of one. Whole requests are answered in
        // order with their replies joined, and a partial one stays in buffer_ for the next call.
        while (buffer_.size() >= cmframe::kRequestHeaderSize) {
            QVPACKETHEADER h{};
            cmframe::ReadRequestHeader(buffer_, unit_.endian(), h);
            // The size field leaves out the first kBodySizeOffset bytes, so they are added back.
            // Widening before the addition keeps a huge field from wrapping to a small total where
            // size_t has 64 bits.
            const std::size_t total = static_cast<std::size_t>(h.dwBodySize) + cmframe::kBodySizeOffset;
            if (h.dwBodySize < 4 || total > kMaxRequest) {
                // Replies already gathered from earlier requests in the same read still go out,
                // because serve() sends before it looks at close.
                out.close = true;
                return out;
            }
            if (buffer_.size() < total)
                break;
            UnitLinkUnit::Answer a = unit_.handle(buffer_.data(), total, large_);
            // The request is removed only after handle() returns, since handle() reads it in place
            // from buffer_.
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total));
            out.send.insert(out.send.end(), a.bytes.begin(), a.bytes.end());
            if (a.close) {
                out.close = true;
                return out;
            }
        }
        return out;
    }

  private:
    UnitLinkUnit &unit_;
    std::vector<uint8_t> buffer_;
    UnitLinkUnit::LargeState large_;
};

} // namespace

UnitLinkUnit::UnitLinkUnit(bool bigEndian) : endian_(bigEndian) {}

void UnitLinkUnit::addModule(const QVMODULEINFO &record)
{
    std::lock_guard<std::mutex> g(mutex_);
    modules_.push_back(record);
}

void UnitLinkUnit::clearModules()
{
    std::lock_guard<std::mutex> g(mutex_);
    modules_.clear();
}

// The record starts zeroed, so fields not set here, the channel number among them, stay 0. At most
// kNameSize characters of each string are copied.
QVMODULEINFO UnitLinkUnit::slotRecord(int32_t slot, int32_t channels, const std::string &name,
                                      const std::string &serial)
{
    QVMODULEINFO m{};
    m.lSlotNumber = slot;
    m.lChannelCount = channels;
    std::strncpy(m.szModuleName, name.c_str(), cmrecord::kNameSize);
    std::strncpy(m.szSerialNumber, serial.c_str(), cmrecord::kNameSize);
    return m;
}

QVMODULEINFO UnitLinkUnit::channelRecord(int32_t slot, int32_t channel, const std::string &name,
                                         const std::string &serial)
{
    QVMODULEINFO m = slotRecord(slot, 0, name, serial);
    m.lChannelNumber = channel;
    return m;
}

QVMODULEINFO UnitLinkUnit::mainFrameRecord(const std::string &name, const std::string &serial)
{
    return slotRecord(kMainFrameSlot, 0, name, serial);
}

// Lists the module twice under the same name and serial, so slot 3 gives records at 3 and 4. Both
// are added under one lock, so modules() never returns just one half.
void UnitLinkUnit::addDoubleWidth(int32_t slot, int32_t channels, const std::string &name,
                                  const std::string &serial)
{
    std::lock_guard<std::mutex> g(mutex_);
    modules_.push_back(slotRecord(slot, channels, name, serial));
    modules_.push_back(slotRecord(slot + 1, channels, name, serial));
}

// Searches from the back, so the newest record wins when slot and channel occur twice. Channel 0
// finds a record made by slotRecord(). The change function runs with mutex_ held and must not call
// the unit's locking methods.
bool UnitLinkUnit::updateModule(int32_t slot, int32_t channel,
                                const std::function<void(QVMODULEINFO &)> &change)
{
    std::lock_guard<std::mutex> g(mutex_);
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
        if (it->lSlotNumber == slot && it->lChannelNumber == channel) {
            change(*it);
            return true;
        }
    }
    return false;
}

// Takes the first match in the order of adding, not the lowest slot: records at 70, 5 and 2 give
// 5.
std::optional<int32_t> UnitLinkUnit::firstModuleSlot() const
{
    std::lock_guard<std::mutex> g(mutex_);
    for (const QVMODULEINFO &m : modules_)
        if (m.lSlotNumber >= kFirstModuleSlot && m.lSlotNumber <= kLastModuleSlot)
            return m.lSlotNumber;
    return std::nullopt;
}

// Checks everything before changing anything: both slots in range, a module at the old slot, and
// none at the new one. Moving a module onto its own slot succeeds without a change. Only records
// with exactly the old slot move, so a double-width module at 3 and 4 needs a call for each half.
bool UnitLinkUnit::moveModule(int32_t from, int32_t to)
{
    if (from < kFirstModuleSlot || from > kLastModuleSlot || to < kFirstModuleSlot || to > kLastModuleSlot)
        return false;
    std::lock_guard<std::mutex> g(mutex_);
    const auto inSlot = [](int32_t slot) {
        return [slot](const QVMODULEINFO &m) { return m.lSlotNumber == slot; };
    };
    if (std::none_of(modules_.begin(), modules_.end(), inSlot(from)))
        return false;
    if (from == to)
        return true;
    if (std::any_of(modules_.begin(), modules_.end(), inSlot(to)))
        return false;
    for (QVMODULEINFO &m : modules_)
        if (m.lSlotNumber == from)
            m.lSlotNumber = to;
    const auto oldSlot = static_cast<uint32_t>(from);
    const auto newSlot = static_cast<uint32_t>(to);
    // Every store keyed by the module first: its entries of the old slot
    // move under the new one, in place of any left there.
    const auto rekey = [&](auto &store, auto slotOf, auto withSlot) {
        // Moved entries wait in a separate container, so the loop never meets an entry it has just
        // rekeyed.
        std::remove_reference_t<decltype(store)> moved;
        for (auto it = store.begin(); it != store.end();) {
            if (slotOf(it->first) == oldSlot) {
                moved.emplace(withSlot(it->first, newSlot), std::move(it->second));
                it = store.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = moved.begin(); it != moved.end(); ++it) {
            // emplace() leaves an existing key untouched, so the stale entry has to be erased
            // first. Moving slot 2 to 5 lets the data of {2, 7} replace that of {5, 7}.
            store.erase(it->first);
            store.emplace(it->first, std::move(it->second));
        }
    };
    const auto plainSlot = [](uint32_t key) { return key; };
    const auto plainWith = [](uint32_t, uint32_t slot) { return slot; };
    // Stores keyed by module need a call here, or their entries stay behind at the old slot.
    // measureSizes_ and large_ are keyed by item and data type, so a move does not concern them.
    rekey(personalities_, plainSlot, plainWith);
    rekey(pendingSwitches_, plainSlot, plainWith);
    rekey(
        items_, [](const auto &key) { return std::get<0>(key); },
        [](auto key, uint32_t slot) {
            std::get<0>(key) = slot;
            return key;
        });
    rekey(
        data_, [](const auto &key) { return key.first; },
        [](auto key, uint32_t slot) {
            key.first = slot;
            return key;
        });
    return true;
}

void UnitLinkUnit::setResetHandler(std::function<void()> onReset)
{
    std::lock_guard<std::mutex> g(mutex_);
    onReset_ = std::move(onReset);
}

std::size_t UnitLinkUnit::resetCount() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return resets_;
}

// handle() calls the hook after logging the request and before answering it, with mutex_ held. A
// hook that calls requests() or another locking method would deadlock.
void UnitLinkUnit::setRequestHook(std::function<void(uint32_t command)> onRequest)
{
    std::lock_guard<std::mutex> g(mutex_);
    onRequest_ = std::move(onRequest);
}

// With n = 3 the next two requests pass the countdown, and the third closes its connection without
// a reply after running the callback. The count covers requests from all connections together. A
// new call replaces the old script, and n = 0 cancels it along with its callback.
void UnitLinkUnit::closeAfterRequests(uint32_t n, std::function<void()> then)
{
    std::lock_guard<std::mutex> g(mutex_);
    closeCountdown_ = n;
    onScriptedClose_ = n == 0 ? std::function<void()>{} : std::move(then);
}

// Returns a copy, so the caller can read it without the lock while the list changes.
std::vector<QVMODULEINFO> UnitLinkUnit::modules() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return modules_;
}

void UnitLinkUnit::setItemValue(uint32_t module, uint16_t channel, uint16_t item, int32_t value)
{
    std::lock_guard<std::mutex> g(mutex_);
    items_[{module, channel, item}] = value;
}

std::optional<int32_t> UnitLinkUnit::itemValue(uint32_t module, uint16_t channel, uint16_t item) const
{
    std::lock_guard<std::mutex> g(mutex_);
    auto it = items_.find({module, channel, item});
    if (it == items_.end())
        return std::nullopt;
    return it->second;
}

void UnitLinkUnit::setData(uint32_t module, uint16_t id, std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> g(mutex_);
    data_[{module, id}] = std::move(bytes);
}

std::optional<std::vector<uint8_t>> UnitLinkUnit::data(uint32_t module, uint16_t id) const
{
    std::lock_guard<std::mutex> g(mutex_);
    auto it = data_.find({module, id});
    if (it == data_.end())
        return std::nullopt;
    return it->second;
}

void UnitLinkUnit::setMeasureSize(uint32_t item, uint32_t size)
{
    std::lock_guard<std::mutex> g(mutex_);
    // Larger sizes are capped rather than rejected: 5000 is stored as 4096.
    measureSizes_[item] = std::min<uint32_t>(size, kMaxMeasureSize);
}

void UnitLinkUnit::setMonitor(std::vector<QVMONITORITEM> entries)
{
    std::lock_guard<std::mutex> g(mutex_);
    monitor_ = std::move(entries);
}

void UnitLinkUnit::setLargeData(uint16_t dataType, std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> g(mutex_);
    large_[dataType] = std::move(bytes);
}

std::optional<std::vector<uint8_t>> UnitLinkUnit::largeData(uint16_t dataType) const
{
    std::lock_guard<std::mutex> g(mutex_);
    auto it = large_.find(dataType);
    if (it == large_.end())
        return std::nullopt;
    return it->second;
}

void UnitLinkUnit::setLargeChunk(uint32_t bytes)
{
    std::lock_guard<std::mutex> g(mutex_);
    // The lower bound of 1 keeps the chunk size from ever being zero.
    largeChunk_ = std::clamp<uint32_t>(bytes, 1, static_cast<uint32_t>(cmframe::kLargeChunkMax));
}

void UnitLinkUnit::setOperationState(int32_t state)
{
    std::lock_guard<std::mutex> g(mutex_);
    operationState_ = state;
}

// Replaces the whole entry, so item widths, blocks and a source set earlier under this name are
// lost. Define the application first and add to it afterwards.
void UnitLinkUnit::defineApplication(const std::string &name, ModuleApplication app)
{
    std::lock_guard<std::mutex> g(mutex_);
    applications_[name] = std::move(app);
}

void UnitLinkUnit::setItemWidth(const std::string &application, uint16_t item, uint16_t width)
{
    std::lock_guard<std::mutex> g(mutex_);
    // An unknown name creates an empty application here, which setPersonality() will then accept.
    // registerMeasureBlock() and setMeasureSource() do the same.
    applications_[application].itemWidths[item] = width;
}

void UnitLinkUnit::registerMeasureBlock(const std::string &application, uint32_t item,
                                        std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> g(mutex_);
    if (bytes.size() > kMaxMeasureSize)
        bytes.resize(kMaxMeasureSize);
    applications_[application].blocks[item] = std::move(bytes);
}

void UnitLinkUnit::setMeasureSource(const std::string &application, std::shared_ptr<MeasureSource> source)
{
    std::lock_guard<std::mutex> g(mutex_);
    applications_[application].source = std::move(source);
}

std::shared_ptr<MeasureSource> UnitLinkUnit::measureSource(const std::string &application) const
{
    std::lock_guard<std::mutex> g(mutex_);
    auto it = applications_.find(application);
    return it == applications_.end() ? nullptr : it->second.source;
}

std::optional<ModuleApplication> UnitLinkUnit::application(const std::string &name) const
{
    std::lock_guard<std::mutex> g(mutex_);
    auto it = applications_.find(name);
    if (it == applications_.end())
        return std::nullopt;
    return it->second;
}

// Refuses a name with no application, because ModuleData(), MeasureBlock() and Operated() look it
// up with at(), which throws on a missing key. A personality the module already had is replaced by
// a new one.
bool UnitLinkUnit::setPersonality(uint32_t module, const std::string &application)
{
    std::lock_guard<std::mutex> g(mutex_);
    if (applications_.count(application) == 0)
        return false;
    personalities_.insert_or_assign(module, ModulePersonality(application));
    return true;
}

std::optional<ModulePersonality> UnitLinkUnit::personality(uint32_t module) const
{
    std::lock_guard<std::mutex> g(mutex_);
    auto it = personalities_.find(module);
    if (it == personalities_.end())
        return std::nullopt;
    return it->second;
}

void UnitLinkUnit::setSettingsJournal(std::shared_ptr<SettingsJournal> journal, int unit)
{
    std::lock_guard<std::mutex> g(mutex_);
    journal_ = std::move(journal);
    journalUnit_ = unit;
}

// Takes no lock. The pointer refers into personalities_, so use it only while mutex_ is held and
// the entry has not been moved or erased.
ModulePersonality *UnitLinkUnit::PersonalityOf(uint32_t module)
{
    auto it = personalities_.find(module);
    return it == personalities_.end() ? nullptr : &it->second;
}

// Gives nullopt when the module has no personality or its application has no source. Otherwise the
// source answers in the application's byte order, which is set apart from the link's endian_. The
// caller holds mutex_.
std::optional<MeasureSource::DataAnswer> UnitLinkUnit::ModuleData(uint32_t module, uint16_t id,
                                                                  std::span<const uint8_t> param)
{
    auto p = personalities_.find(module);
    if (p == personalities_.end())
        return std::nullopt;
    const ModuleApplication &app = applications_.at(p->second.application());
    if (!app.source)
        return std::nullopt;
    return app.source->moduleData(id, param, app.bigEndian);
}

// The live source is asked first, and the registered blocks serve only when there is no source or
// it has nothing for the item. The caller holds mutex_.
std::optional<std::vector<uint8_t>> UnitLinkUnit::MeasureBlock(uint32_t module, uint32_t item)
{
    auto p = personalities_.find(module);
    if (p == personalities_.end())
        return std::nullopt;
    const ModuleApplication &app = applications_.at(p->second.application());
    if (app.source) {
        std::optional<std::vector<uint8_t>> bytes = app.source->block(item, app.bigEndian);
        if (bytes) {
            // Source bytes do not pass through registerMeasureBlock(), so the size limit is
            // applied to them here.
            if (bytes->size() > kMaxMeasureSize)
                bytes->resize(kMaxMeasureSize);
            return bytes;
        }
    }
    auto block = app.blocks.find(item);
    if (block == app.blocks.end())
        return std::nullopt;
    return block->second;
}

void UnitLinkUnit::Operated(uint32_t module, uint32_t code)
{
    auto p = personalities_.find(module);
    if (p == personalities_.end())
        return;
    const ModuleApplication &app = applications_.at(p->second.application());
    if (app.source)
        app.source->operated(code);
}

void UnitLinkUnit::injectFault(const LinkFault &fault)
{
    std::lock_guard<std::mutex> g(mutex_);
    faults_.push_back(fault);
}

std::vector<LinkRequest> UnitLinkUnit::requests() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return {log_.begin(), log_.end()};
}

// Known commands have a running count that survives the trimming of the log. Others are counted in
// the log itself, so requests that have already dropped out of it are missing from the result.
std::size_t UnitLinkUnit::requestCount(uint32_t command) const
{
    std::lock_guard<std::mutex> g(mutex_);
    if (cmframe::FindCommand(command) != nullptr) {
        auto it = counts_.find(command);
        return it == counts_.end() ? 0 : it->second;
    }
    return static_cast<std::size_t>(std::count_if(
        log_.begin(), log_.end(), [command](const LinkRequest &r) { return r.command == command; }));
}

void UnitLinkUnit::clearRequests()
{
    std::lock_guard<std::mutex> g(mutex_);
    // received_ is left alone, so sequence numbers keep rising after a clear.
    log_.clear();
    counts_.clear();
}

// Keeps the latest kRequestLogFrames requests. The caller holds mutex_.
void UnitLinkUnit::logRequest(uint32_t command, std::span<const uint8_t> frame)
{
    LinkRequest r;
    if (log_.size() == kRequestLogFrames) {
        // The oldest entry's buffer takes the new frame: a full log allocates nothing more.
        r = std::move(log_.front());
        log_.pop_front();
    }
    r.command = command;
    r.sequence = ++received_;
    r.frame.assign(frame.begin(), frame.end());
    log_.push_back(std::move(r));
    if (cmframe::FindCommand(command) != nullptr)
        ++counts_[command];
}

// Takes the oldest fault that fits, where command 0 fits any request, and removes it so that it
// strikes once. With faults queued for 0 and then 5, a first request 5 takes the former and a
// second takes the latter.
bool UnitLinkUnit::takeFault(uint32_t command, LinkFault &fault)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->command == 0 || it->command == command) {
            fault = *it;
            faults_.erase(it);
            return true;
        }
    }
    return false;
}

HandlerFactory UnitLinkUnit::handlerFactory()
{
    // The factory captures this, so the unit must outlive the server that uses it as well as the
    // handlers made.
    return [this] { return std::make_unique<LinkHandler>(*this); };
}

// The lock is held throughout, so requests from different connections are handled one at a time.
// Logging comes first, so even a request that gets no reply shows up in requests(). A scripted
// close returns before takeFault(), which leaves queued faults for later requests.
UnitLinkUnit::Answer UnitLinkUnit::handle(const uint8_t *frame, std::size_t length, LargeState &large)
{
    std::lock_guard<std::mutex> g(mutex_);
    QVPACKETHEADER h{};
    cmframe::ReadRequestHeader({frame, length}, endian_, h);
    logRequest(h.dwCommand, {frame, length});
    if (onRequest_)
        onRequest_(h.dwCommand);

    Answer a;
    // Zero means no script is armed. Testing it first keeps the counter from wrapping below zero.
    if (closeCountdown_ != 0 && --closeCountdown_ == 0) {
        // The callback is taken out of the member before it runs, so it fires once and may own
        // things that are released afterwards.
        if (onScriptedClose_)
            std::exchange(onScriptedClose_, {})();
        a.close = true;
        return a;
    }
    LinkFault fault;
    const bool faulty = takeFault(h.dwCommand, fault);
    if (faulty && fault.kind == LinkFaultKind::Close) {
        a.close = true;
        return a;
    }
    // No bytes and no close: the connection stays open while the client waits. answer() is skipped
    // too, so the request has no effect on the unit.
    if (faulty && fault.kind == LinkFaultKind::Silence)
        return a;
    int32_t result = 0;
    // The remaining faults only alter the reply, so the request is still carried out in full.
    std::vector<uint8_t> bytes = answer(h.dwCommand, {frame, length}, large, result);
    if (faulty && fault.kind == LinkFaultKind::CustomBody) {
        // Cuts the reply down to its header and appends the fault's body. The header is written
        // later, so its size field matches the new body.
        bytes.resize(cmframe::kResponseHeaderSize);
        bytes.insert(bytes.end(), fault.body.begin(), fault.body.end());
    }
    // Guarantees room for the header fields, so an empty answer goes out as a bare header.
    if (bytes.size() < cmframe::kResponseHeaderSize)
        bytes.resize(cmframe::kResponseHeaderSize);
    uint32_t command = h.dwCommand;
    if (faulty && fault.kind == LinkFaultKind::WrongCommand)
        command = h.dwCommand + 1;
    if (faulty && fault.kind == LinkFaultKind::UnitResult)
        result = fault.result;
    // Written once the body, command and result are final. The size leaves out kBodySizeOffset
    // bytes, the same rule onData() applies to requests.
    CmByteWriter(bytes, endian_)
        .Seek(0)
        .U16(cmframe::kResponsePacketType)
        .U32(static_cast<uint32_t>(bytes.size() - cmframe::kBodySizeOffset))
        .U32(command)
        .I32(result);
    // Cutting after the header is written makes the size field promise more than arrives. With 8
    // bytes to cut, a 30-byte reply sends 22, and a cut of 30 or more sends nothing.
    if (faulty && fault.kind == LinkFaultKind::ShortReply)
        bytes.resize(bytes.size() > fault.bytes ? bytes.size() - fault.bytes : 0);
    // These extra bytes are not counted in the size field, so they trail the reply as stray data.
    if (faulty && fault.kind == LinkFaultKind::Surplus)
        bytes.insert(bytes.end(), fault.bytes, 0xA5);
    a.bytes = std::move(bytes);
    return a;
}

// Adds a main frame record and one two-channel module in slot 1. It appends without clearing, so a
// second call lists both again.
void addDefaultModules(UnitLinkUnit &unit)
{
    QVMODULEINFO frame{};
    frame.lSlotNumber = kMainFrameSlot;
    std::strcpy(frame.szModuleName, "Orvelin");
    std::strcpy(frame.szSerialNumber, "EMU0000070");
    frame.aApplicationVersion[0] = 1;
    unit.addModule(frame);
    QVMODULEINFO module{};
    module.lSlotNumber = 1;
    module.lChannelCount = 2;
    std::strcpy(module.szModuleName, "MU100G");
    std::strcpy(module.szSerialNumber, "EMU0000001");
    module.aHardwareVersion[0] = 1;
    module.aFPGAInfo[0].nFPGANumber = 1;
    module.aFPGAInfo[0].aFPGAVersion[0] = 2;
    module.aOptionInfo[0].nOptionNumber = 5;
    unit.addModule(module);
}

} // namespace emulator
