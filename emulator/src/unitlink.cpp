#include "emulator/unitlink.h"

#include "codec/ByteIo.h"
#include "codec/Frame.h"
#include "codec/ModuleRecord.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace emulator {
namespace {

// Requests longer than this are not from the client: the connection is closed.
constexpr std::size_t kMaxRequest = 1 << 20;

QVMODULEINFO *FindModule(std::vector<QVMODULEINFO> &modules, uint32_t slot)
{
    for (QVMODULEINFO &m : modules)
        if (static_cast<uint32_t>(m.lSlotNumber) == slot && m.lChannelNumber == 0)
            return &m;
    return nullptr;
}

class LinkHandler : public ProtocolHandler {
public:
    explicit LinkHandler(UnitLinkUnit &unit) : unit_(unit) {}

    HandlerOutput onData(const uint8_t *data, std::size_t size) override
    {
        HandlerOutput out;
        buffer_.insert(buffer_.end(), data, data + size);
        while (buffer_.size() >= cmframe::kRequestHeaderSize) {
            QVPACKETHEADER h{};
            cmframe::ReadRequestHeader(buffer_, unit_.endian(), h);
            const std::size_t total = static_cast<std::size_t>(h.dwBodySize) + cmframe::kBodySizeOffset;
            if (h.dwBodySize < 4 || total > kMaxRequest) {
                out.close = true;
                return out;
            }
            if (buffer_.size() < total)
                break;
            UnitLinkUnit::Answer a = unit_.handle(buffer_.data(), total, large_);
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

QVMODULEINFO UnitLinkUnit::slotRecord(int32_t slot, int32_t channels, const std::string &name,
                                      const std::string &serial)
{
    QVMODULEINFO m{};
    m.lSlotNumber = slot;
    m.lChannelCount = channels;
    std::strncpy(m.szModuleName, name.c_str(), 10);
    std::strncpy(m.szSerialNumber, serial.c_str(), 10);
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
    return slotRecord(70, 0, name, serial);
}

void UnitLinkUnit::addDoubleWidth(int32_t slot, int32_t channels, const std::string &name, const std::string &serial)
{
    std::lock_guard<std::mutex> g(mutex_);
    modules_.push_back(slotRecord(slot, channels, name, serial));
    modules_.push_back(slotRecord(slot + 1, channels, name, serial));
}

bool UnitLinkUnit::updateModule(int32_t slot, int32_t channel, const std::function<void(QVMODULEINFO &)> &change)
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

void UnitLinkUnit::closeAfterRequests(uint32_t n, std::function<void()> then)
{
    std::lock_guard<std::mutex> g(mutex_);
    closeCountdown_ = n;
    onScriptedClose_ = n == 0 ? std::function<void()>{} : std::move(then);
}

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
    measureSizes_[item] = std::min<uint32_t>(size, 4096);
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
    largeChunk_ = std::clamp<uint32_t>(bytes, 1, 1024);
}

void UnitLinkUnit::setOperationState(int32_t state)
{
    std::lock_guard<std::mutex> g(mutex_);
    operationState_ = state;
}

void UnitLinkUnit::injectFault(const LinkFault &fault)
{
    std::lock_guard<std::mutex> g(mutex_);
    faults_.push_back(fault);
}

std::vector<LinkRequest> UnitLinkUnit::requests() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return log_;
}

std::size_t UnitLinkUnit::requestCount(uint32_t command) const
{
    std::lock_guard<std::mutex> g(mutex_);
    return static_cast<std::size_t>(
        std::count_if(log_.begin(), log_.end(), [command](const LinkRequest &r) { return r.command == command; }));
}

void UnitLinkUnit::clearRequests()
{
    std::lock_guard<std::mutex> g(mutex_);
    log_.clear();
}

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
    return [this] { return std::make_unique<LinkHandler>(*this); };
}

UnitLinkUnit::Answer UnitLinkUnit::handle(const uint8_t *frame, std::size_t length, LargeState &large)
{
    std::lock_guard<std::mutex> g(mutex_);
    QVPACKETHEADER h{};
    cmframe::ReadRequestHeader({frame, length}, endian_, h);
    log_.push_back({h.dwCommand, std::vector<uint8_t>(frame, frame + length)});

    Answer a;
    if (closeCountdown_ != 0 && --closeCountdown_ == 0) {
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
    if (faulty && fault.kind == LinkFaultKind::Silence)
        return a;
    int32_t result = 0;
    std::vector<uint8_t> bytes = reply(h.dwCommand, frame, length, large, result);
    if (faulty && fault.kind == LinkFaultKind::CustomBody) {
        bytes.resize(cmframe::kResponseHeaderSize);
        bytes.insert(bytes.end(), fault.body.begin(), fault.body.end());
    }
    if (bytes.size() < cmframe::kResponseHeaderSize)
        bytes.resize(cmframe::kResponseHeaderSize);
    uint32_t command = h.dwCommand;
    if (faulty && fault.kind == LinkFaultKind::WrongCommand)
        command = h.dwCommand + 1;
    if (faulty && fault.kind == LinkFaultKind::UnitResult)
        result = fault.result;
    CmByteWriter(bytes, endian_).Seek(0).U16(cmframe::kResponsePacketType).U32(
        static_cast<uint32_t>(bytes.size() - cmframe::kBodySizeOffset)).U32(command).I32(result);
    if (faulty && fault.kind == LinkFaultKind::ShortReply)
        bytes.resize(bytes.size() > fault.bytes ? bytes.size() - fault.bytes : 0);
    if (faulty && fault.kind == LinkFaultKind::Surplus)
        bytes.insert(bytes.end(), fault.bytes, 0xA5);
    a.bytes = std::move(bytes);
    return a;
}

std::vector<uint8_t> UnitLinkUnit::reply(uint32_t command, const uint8_t *frame, std::size_t length,
                                         LargeState &large, int32_t &result)
{
    const CQvEndian &e = endian_;
    CmByteReader in({frame, length}, e);
    in.Seek(cmframe::kRequestHeaderSize);
    std::vector<uint8_t> out;
    auto sized = [&](std::size_t n) {
        out.assign(n, 0);
        CmByteWriter w(out, e);
        w.Seek(cmframe::kResponseHeaderSize);
        return w;
    };
    switch (command) {
    case XCMD_MODULEINFO: {
        out.assign(18 + modules_.size() * cmrecord::kModuleRecordSize, 0);
        CmByteWriter(out, e).Seek(14).U32(static_cast<uint32_t>(modules_.size()));
        for (std::size_t i = 0; i < modules_.size(); ++i)
            cmrecord::WriteModuleRecord(modules_[i],
                                        std::span<uint8_t>(out).subspan(18 + i * cmrecord::kModuleRecordSize), e);
        return out;
    }
    case XCMD_KEEPALIVE:
        sized(14);
        return out;
    case XCMD_WMODULENAME:
    case XCMD_WSERIALNO: {
        const uint32_t slot = in.U32();
        uint8_t name[10];
        in.Raw(name, 10);
        QVMODULEINFO *m = FindModule(modules_, slot);
        if (m == nullptr) {
            result = -2;
        } else {
            cmrecord::TrimName(name, command == XCMD_WMODULENAME ? m->szModuleName : m->szSerialNumber);
        }
        sized(14);
        return out;
    }
    case XCMD_RMODULENAME:
    case XCMD_RSERIALNO: {
        const uint32_t slot = in.U32();
        CmByteWriter w = sized(24);
        QVMODULEINFO *m = FindModule(modules_, slot);
        if (m == nullptr) {
            result = -2;
            return out;
        }
        uint8_t field[10];
        std::memset(field, ' ', sizeof field);
        const char *text = command == XCMD_RMODULENAME ? m->szModuleName : m->szSerialNumber;
        std::memcpy(field, text, strnlen(text, 10));
        w.Raw(field, 10);
        return out;
    }
    case XCMD_WOPTION:
        sized(14);
        return out;
    case XCMD_RALLOPTION: {
        const uint32_t slot = in.U32();
        sized(424);
        QVMODULEINFO *m = FindModule(modules_, slot);
        if (m == nullptr) {
            result = -2;
            return out;
        }
        for (int i = 0; i < 10; ++i)
            cmrecord::WriteOptionEntry(m->aOptionInfo[i], std::span<uint8_t>(out).subspan(14 + 41 * i), e);
        return out;
    }
    case XCMD_WMACADDRESS:
        in.Raw(mac_.data(), 6);
        sized(14);
        return out;
    case XCMD_RMACADDRESS:
        sized(20).Raw(mac_.data(), 6);
        return out;
    case XCMD_CLEARHISTORY:
    case XCMD_RESETMODULE:
    case XCMD_FPGATYPE:
        sized(14);
        return out;
    case XCMD_MODULEMODE:
        mode_ = in.U32();
        sized(14);
        return out;
    case XCMD_SETDIPSW:
    case XCMD_GETDIPSW: {
        const uint32_t slot = in.U32();
        QVMODULEINFO *m = FindModule(modules_, slot);
        if (command == XCMD_SETDIPSW) {
            sized(14);
            if (m == nullptr)
                result = -2;
            else
                for (uint16_t &d : m->aDipSW)
                    d = in.U16();
            return out;
        }
        CmByteWriter w = sized(20);
        if (m == nullptr)
            result = -2;
        else
            w.U16(m->aDipSW[0]).U16(m->aDipSW[1]).U16(m->aDipSW[2]);
        return out;
    }
    case XCMD_SETHWVERSION: {
        const uint32_t slot = in.U32();
        const uint32_t index = in.U32();
        std::vector<uint8_t> v(3);
        in.Raw(v.data(), 3);
        hwVersions_[{slot, index}] = v;
        sized(14);
        return out;
    }
    case XCMD_GETHWVERSION: {
        const uint32_t slot = in.U32();
        const uint32_t index = in.U32();
        CmByteWriter w = sized(17);
        auto it = hwVersions_.find({slot, index});
        if (it != hwVersions_.end())
            w.Raw(it->second.data(), 3);
        else if (QVMODULEINFO *m = FindModule(modules_, slot))
            w.Raw(m->aHardwareVersion, 3);
        else
            result = -2;
        return out;
    }
    case XCMD_SETOBJECTNAME:
    case XCMD_GETOBJECTNAME: {
        const uint32_t a = in.U32();
        const uint32_t kind = in.U32();
        const uint32_t b = in.U32();
        if (command == XCMD_SETOBJECTNAME) {
            std::vector<uint8_t> name(64);
            in.Raw(name.data(), 64);
            objectNames_[{a, kind, b}] = name;
            sized(14);
        return out;
        }
        CmByteWriter w = sized(78);
        auto it = objectNames_.find({a, kind, b});
        if (it != objectNames_.end())
            w.Raw(it->second.data(), 64);
        return out;
    }
    case XCMD_SITEM:
    case XCMD_RITEM: {
        const uint32_t slot = in.U32();
        const uint32_t n = std::min<uint32_t>(in.U32(), static_cast<uint32_t>(in.Remaining() / 8));
        CmByteWriter w = sized(18 + 8 * static_cast<std::size_t>(n));
        w.U32(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t channel = in.U16();
            const uint16_t id = in.U16();
            const int32_t value = in.I32();
            if (command == XCMD_SITEM) {
                items_[{slot, channel, id}] = value;
                w.U16(channel).U16(id).I32(0);
            } else {
                auto it = items_.find({slot, channel, id});
                w.U16(channel).U16(id).I32(it == items_.end() ? 0 : it->second);
            }
        }
        return out;
    }
    case XCMD_WRITEDATA: {
        const uint32_t slot = in.U32();
        const uint32_t n = in.U32();
        in.U32();
        for (uint32_t i = 0; i < n && in.Ok(); ++i) {
            const uint16_t id = in.U16();
            const uint16_t size = in.U16();
            if (size > in.Remaining()) {
                result = -3;
                break;
            }
            std::vector<uint8_t> bytes(size);
            in.Raw(bytes.data(), size);
            data_[{slot, id}] = std::move(bytes);
        }
        sized(14);
        return out;
    }
    case XCMD_READDATA:
    case XCMD_READDATAEX: {
        const uint32_t slot = in.U32();
        const uint32_t n = std::min<uint32_t>(in.U32(), 185);
        std::vector<uint16_t> ids;
        if (command == XCMD_READDATA) {
            for (uint32_t i = 0; i < n && in.Remaining() >= 2; ++i)
                ids.push_back(in.U16());
        } else {
            in.U32();
            for (uint32_t i = 0; i < n && in.Ok(); ++i) {
                ids.push_back(in.U16());
                in.Skip(in.U16());
            }
        }
        std::vector<uint8_t> entries;
        for (uint16_t id : ids) {
            auto it = data_.find({slot, id});
            const std::vector<uint8_t> empty;
            const std::vector<uint8_t> &bytes = it == data_.end() ? empty : it->second;
            const std::size_t size = std::min<std::size_t>(bytes.size(), 0xFFFF);
            std::vector<uint8_t> head(4);
            CmByteWriter(head, e).U16(id).U16(static_cast<uint16_t>(size));
            entries.insert(entries.end(), head.begin(), head.end());
            entries.insert(entries.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        }
        CmByteWriter w = sized(22);
        w.U32(static_cast<uint32_t>(ids.size())).U32(command == XCMD_READDATA ? 0 : static_cast<uint32_t>(entries.size()));
        out.insert(out.end(), entries.begin(), entries.end());
        return out;
    }
    case XCMD_READMEASURE: {
        const uint32_t n = std::min<uint32_t>(in.U32(), 185);
        in.U32();
        std::vector<uint8_t> entries;
        for (uint32_t i = 0; i < n && in.Remaining() >= 12; ++i) {
            const uint32_t item = in.U32();
            const uint32_t p1 = in.U32();
            const uint32_t p2 = in.U32();
            auto sz = measureSizes_.find(item);
            const uint32_t size = sz == measureSizes_.end() ? 16 : sz->second;
            const uint32_t reads = ++measureReads_[item];
            std::vector<uint8_t> entry(8 + size);
            CmByteWriter w(entry, e);
            w.U32(item).U32(size);
            const uint32_t words[4] = {item, reads, p1, p2};
            uint32_t k = 0;
            for (uint32_t word : words) {
                if (k + 4 > size)
                    break;
                w.U32(word);
                k += 4;
            }
            for (; k < size; ++k)
                w.U8(static_cast<uint8_t>(reads + k));
            entries.insert(entries.end(), entry.begin(), entry.end());
        }
        CmByteWriter w = sized(22);
        w.U32(n).U32(static_cast<uint32_t>(entries.size()));
        out.insert(out.end(), entries.begin(), entries.end());
        return out;
    }
    case XCMD_MONITOR: {
        sized(18);
        CmByteWriter(out, e).Seek(14).U32(static_cast<uint32_t>(monitor_.size()));
        for (const QVMONITORITEM &m : monitor_) {
            uint8_t entry[6];
            CmByteWriter(entry, e).U16(m.wItemID).U32(m.dwValue);
            out.insert(out.end(), entry, entry + 6);
        }
        return out;
    }
    case XCMD_WMODULEIO: {
        const uint32_t address = in.U32();
        io_[address] = in.U32();
        sized(14);
        return out;
    }
    case XCMD_RMODULEIO: {
        const uint32_t address = in.U32();
        sized(18).U32(io_[address]);
        return out;
    }
    case XCMD_GETRUNTIME: {
        const uint32_t index = in.U32();
        auto it = runtime_.find(index);
        sized(18).U32(it == runtime_.end() ? 1000 + index : it->second);
        return out;
    }
    case XCMD_RESETRUNTIME:
        runtime_[in.U32()] = 0;
        sized(14);
        return out;
    case XCMD_OPERATION: {
        if (length == 14) {
            sized(18).U32(in.U32());
            return out;
        }
        const uint32_t n = std::min<uint32_t>(in.U32(), static_cast<uint32_t>(in.Remaining() / 8));
        CmByteWriter w = sized(18 + 12 * static_cast<std::size_t>(n));
        w.U32(n);
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t slot = in.I32();
            const int32_t code = in.I32();
            w.I32(slot).I32(code).I32(operationState_);
        }
        return out;
    }
    case XCMD_LARGEDATA: {
        in.U16(); // module
        in.U16(); // channel
        const uint16_t phase = in.U16();
        if (phase == 1) {
            const uint16_t kind = in.U16();
            const uint32_t size = in.U32();
            large = LargeState{};
            large.writing = true;
            large.expected = kind == 5 ? (size + 7) / 8 : size;
            large.dataType = in.U16();
            sized(22);
            return out;
        }
        if (phase == 2) {
            in.U32(); // sequence number
            const uint8_t flag = in.U8();
            const uint32_t n = std::min<uint32_t>(in.U32(), static_cast<uint32_t>(in.Remaining()));
            CmByteWriter w = sized(22);
            if (!large.writing) {
                w.Seek(20).U16(1);
                return out;
            }
            if (flag == 2) {
                large = LargeState{};
                return out;
            }
            const std::size_t at = large.bytes.size();
            large.bytes.resize(at + n);
            in.Raw(large.bytes.data() + at, n);
            if (flag == 0) {
                large_[large.dataType] = std::move(large.bytes);
                large = LargeState{};
            }
            return out;
        }
        if (phase == 4) {
            const uint16_t kind = in.U16();
            const uint32_t size = in.U32();
            const uint16_t type = in.U16();
            large = LargeState{};
            large.reading = true;
            auto it = large_.find(type);
            (void)kind;
            (void)size;
            // The unit sends what it holds, whatever size was asked for.
            if (it != large_.end())
                large.bytes = it->second;
            else
                result = -2;
            sized(14);
        return out;
        }
        if (phase == 5) {
            const uint16_t flag = in.U16();
            if (flag == 2 || !large.reading) {
                large = LargeState{};
                sized(14);
        return out;
            }
            const std::size_t n = std::min<std::size_t>(largeChunk_, large.bytes.size() - large.offset);
            const bool more = large.offset + n < large.bytes.size();
            CmByteWriter w = sized(29);
            w.Seek(24).U8(more ? 1 : 0).U32(static_cast<uint32_t>(n));
            out.insert(out.end(), large.bytes.begin() + static_cast<std::ptrdiff_t>(large.offset),
                       large.bytes.begin() + static_cast<std::ptrdiff_t>(large.offset + n));
            large.offset += n;
            if (!more)
                large = LargeState{};
            return out;
        }
        result = -1;
        sized(14);
        return out;
    }
    default:
        result = -1;
        sized(14);
        return out;
    }
}

void addDefaultModules(UnitLinkUnit &unit)
{
    QVMODULEINFO frame{};
    frame.lSlotNumber = 70;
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
