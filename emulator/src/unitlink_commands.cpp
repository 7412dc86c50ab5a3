// The unit's answers, one handler per command of the unit link. Every request
// is first held against the codec's command table: a frame whose length the
// table does not give for it is refused (a bare header with result -1) and
// changes nothing. Responses are sized from the same table.
#include "emulator/unitlink.h"

#include "codec/ByteIo.h"
#include "codec/Frame.h"
#include "codec/ModuleRecord.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <tuple>

namespace emulator
{
namespace
{

using Bytes = std::vector<uint8_t>;

// The unit's own results in lResult.
constexpr int32_t kUnitFailed = -1; // an unknown command, or a frame the command does not have
constexpr int32_t kNotHeld = -2;    // no module in that slot, no large data of that type
constexpr int32_t kBadItems = -3;   // an item that runs past the frame
constexpr int32_t kRefused = -4;    // a setting packet or operation code a module personality refuses

constexpr uint32_t kDefaultMeasureSize = 16; // bytes of a measurement item never sized
constexpr std::size_t kObjectNameSize = 64;
constexpr std::size_t kDataEntryHeadSize = 4;    // a data entry: u16 id, u16 size, then its bytes
constexpr std::size_t kMeasureEntryHeadSize = 8; // a measurement entry: u32 item, u32 size, then its bytes
constexpr std::size_t kMeasureRequestEntrySize = 12; // u32 item and two u32 parameters
constexpr std::size_t kVersionSize = 3;
constexpr std::size_t kMacSize = 6;
// Large data: a write chunk's flag, a read chunk request's flag and the
// offsets of the status and more-flag fields of the replies.
constexpr uint8_t kLastChunk = 0;
constexpr uint8_t kCancelChunk = 2;
constexpr uint16_t kCancelRead = 2;
constexpr uint16_t kSizeInBits = 5; // a write kind that counts its size in bits
constexpr uint16_t kChunkRefused = 1;
constexpr std::size_t kWriteStatusAt = 20;
constexpr std::size_t kReadMoreAt = 24;
constexpr std::size_t kLargePhaseAt = 14; // after the module and channel words
constexpr std::size_t kChunkLengthAt = 21;

// Where a request of a PerItem or DataSum command holds the count or sum
// that gives its length: first in the body, or after the module number, or
// after the module number and the item count.
constexpr std::size_t kCountFirst = cmframe::kRequestHeaderSize;
constexpr std::size_t kCountAfterModule = cmframe::kRequestHeaderSize + 4;
constexpr std::size_t kSumAfterCount = cmframe::kRequestHeaderSize + 8;

// One request being answered.
struct Call {
    uint32_t command;
    std::span<const uint8_t> frame;
    const CQvEndian &e;
    CmByteReader in; // at the body
    UnitLinkUnit::LargeState &large;
    int32_t result = 0;
};

QVMODULEINFO *FindModule(std::vector<QVMODULEINFO> &modules, uint32_t slot)
{
    for (QVMODULEINFO &m : modules)
        if (static_cast<uint32_t>(m.lSlotNumber) == slot && m.lChannelNumber == 0)
            return &m;
    return nullptr;
}

// The module applications a switch request names, by code.
constexpr const char *kSwitchApplications[] = {
    "100GbE_Fr", "OTU4_Fr",   "100GbE_No", "OTU4_No",   "40GbE_Fr", "40GbE_No",  "OTU3_Fr", "OTU3_No",
    "OTU3e1_Fr", "OTU3e1_No", "OTU4_100G", "OTU48_10G", "OTU48_Pr", "OTU41_GBE", "OTU41_Pr"};

int SwitchCode(const std::string &name)
{
    for (std::size_t i = 0; i < std::size(kSwitchApplications); ++i)
        if (name == kSwitchApplications[i])
            return static_cast<int>(i);
    return -1;
}

uint32_t Little32(const std::vector<uint8_t> &b, std::size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A switch of the module application: 28 little-endian bytes, setting group
// 0, 20 bytes after the length, one item, item id 1 (module application).
// The code, or -1 when the bytes are no switch request.
int SwitchRequestCode(uint16_t id, const std::vector<uint8_t> &b)
{
    if (id != 0 || b.size() != 28 || Little32(b, 0) != 0 || Little32(b, 4) != 20 || Little32(b, 8) != 1 ||
        Little32(b, 12) != 0 || (b[16] | b[17] << 8) != 1)
        return -1;
    return static_cast<int>(Little32(b, 20));
}

// The two client signals of one mapping switch without a reset.
bool SwitchesWithoutReset(int from, int to)
{
    return (from == 13 && to == 14) || (from == 14 && to == 13) || (from == 11 && to == 12) ||
           (from == 12 && to == 11);
}

// The response length the table gives for the command: with `items` records
// or items, or `data` bytes where the response carries a data sum or a length
// it announces.
std::size_t ResponseLength(uint32_t command, std::size_t items = 0, std::size_t data = 0)
{
    const CmLengthRule &rule = cmframe::FindCommand(command)->response;
    if (rule.kind == CmLength::Announced)
        return rule.base + (rule.perItem != 0 ? rule.perItem * items : data);
    return cmframe::FrameLength(rule, items, data);
}

// A cleared response of the table's length; the header is written last.
Bytes Sized(const Call &c, std::size_t items = 0, std::size_t data = 0)
{
    return Bytes(ResponseLength(c.command, items, data), 0);
}

CmByteWriter Body(Bytes &out, const CQvEndian &e)
{
    return CmByteWriter(out, e).Seek(cmframe::kResponseHeaderSize);
}

// Whether the frame has the length `rule` gives, its item count (PerItem) or
// data sum (DataSum) read from the u32 at `countAt`.
bool LengthAgrees(const CmLengthRule &rule, std::span<const uint8_t> frame, std::size_t countAt,
                  const CQvEndian &e)
{
    std::size_t n = 0;
    if (rule.kind == CmLength::PerItem || rule.kind == CmLength::DataSum) {
        CmByteReader r(frame, e);
        n = r.Seek(countAt).U32();
        if (!r.Ok())
            return false;
    }
    return rule.kind != CmLength::Special && frame.size() == cmframe::FrameLength(rule, n, n);
}

} // namespace

struct UnitLinkUnit::Handlers {
    using Answer = Bytes (*)(UnitLinkUnit &, Call &);
    using FrameForm = bool (*)(const Call &);

    struct Entry {
        uint32_t command;
        Answer answer;
        std::size_t countAt = 0;  // where a PerItem or DataSum request holds its count or sum
        FrameForm form = nullptr; // the frame forms of a Special command
    };

    static Bytes Acknowledge(UnitLinkUnit &, Call &c) { return Sized(c); }

    // The module the request names in its next u32; none (result -2) when no
    // slot record has that number.
    static QVMODULEINFO *NamedModule(UnitLinkUnit &u, Call &c)
    {
        QVMODULEINFO *m = FindModule(u.modules_, c.in.U32());
        if (m == nullptr)
            c.result = kNotHeld;
        return m;
    }

    static Bytes ModuleInfo(UnitLinkUnit &u, Call &c)
    {
        const std::size_t n = u.modules_.size();
        Bytes out = Sized(c, n);
        Body(out, c.e).U32(static_cast<uint32_t>(n));
        const std::size_t first = ResponseLength(c.command);
        for (std::size_t i = 0; i < n; ++i)
            cmrecord::WriteModuleRecord(
                u.modules_[i], std::span<uint8_t>(out).subspan(first + i * cmrecord::kModuleRecordSize), c.e);
        return out;
    }

    static Bytes WriteName(UnitLinkUnit &u, Call &c)
    {
        QVMODULEINFO *m = NamedModule(u, c);
        uint8_t name[cmrecord::kNameSize];
        c.in.Raw(name, sizeof name);
        if (m != nullptr)
            cmrecord::TrimName(name, c.command == XCMD_WMODULENAME ? m->szModuleName : m->szSerialNumber);
        return Sized(c);
    }

    static Bytes ReadName(UnitLinkUnit &u, Call &c)
    {
        Bytes out = Sized(c);
        const QVMODULEINFO *m = NamedModule(u, c);
        if (m == nullptr)
            return out;
        uint8_t field[cmrecord::kNameSize];
        std::memset(field, ' ', sizeof field);
        const char *text = c.command == XCMD_RMODULENAME ? m->szModuleName : m->szSerialNumber;
        std::memcpy(field, text, strnlen(text, sizeof field));
        Body(out, c.e).Raw(field, sizeof field);
        return out;
    }

    static Bytes ReadAllOptions(UnitLinkUnit &u, Call &c)
    {
        Bytes out = Sized(c);
        const QVMODULEINFO *m = NamedModule(u, c);
        if (m == nullptr)
            return out;
        for (std::size_t i = 0; i < std::size(m->aOptionInfo); ++i)
            cmrecord::WriteOptionEntry(m->aOptionInfo[i],
                                       std::span<uint8_t>(out).subspan(cmframe::kResponseHeaderSize +
                                                                       i * cmrecord::kOptionEntrySize),
                                       c.e);
        return out;
    }

    static Bytes WriteMac(UnitLinkUnit &u, Call &c)
    {
        c.in.Raw(u.mac_.data(), kMacSize);
        return Sized(c);
    }

    static Bytes ReadMac(UnitLinkUnit &u, Call &c)
    {
        Bytes out = Sized(c);
        Body(out, c.e).Raw(u.mac_.data(), kMacSize);
        return out;
    }

    static Bytes SetMode(UnitLinkUnit &u, Call &c)
    {
        u.mode_ = c.in.U32();
        return Sized(c);
    }

    static Bytes SetDipSwitches(UnitLinkUnit &u, Call &c)
    {
        if (QVMODULEINFO *m = NamedModule(u, c))
            for (uint16_t &d : m->aDipSW)
                d = c.in.U16();
        return Sized(c);
    }

    static Bytes GetDipSwitches(UnitLinkUnit &u, Call &c)
    {
        Bytes out = Sized(c);
        if (const QVMODULEINFO *m = NamedModule(u, c)) {
            CmByteWriter w = Body(out, c.e);
            for (uint16_t d : m->aDipSW)
                w.U16(d);
        }
        return out;
    }

    static Bytes SetHardwareVersion(UnitLinkUnit &u, Call &c)
    {
        const uint32_t slot = c.in.U32();
        const uint32_t index = c.in.U32();
        std::vector<uint8_t> v(kVersionSize);
        c.in.Raw(v.data(), v.size());
        u.hwVersions_[{slot, index}] = v;
        return Sized(c);
    }

    static Bytes GetHardwareVersion(UnitLinkUnit &u, Call &c)
    {
        const uint32_t slot = c.in.U32();
        const uint32_t index = c.in.U32();
        Bytes out = Sized(c);
        CmByteWriter w = Body(out, c.e);
        auto it = u.hwVersions_.find({slot, index});
        if (it != u.hwVersions_.end())
            w.Raw(it->second.data(), kVersionSize);
        else if (QVMODULEINFO *m = FindModule(u.modules_, slot))
            w.Raw(m->aHardwareVersion, kVersionSize);
        else
            c.result = kNotHeld;
        return out;
    }

    static std::tuple<uint32_t, uint32_t, uint32_t> ObjectKey(Call &c)
    {
        const uint32_t first = c.in.U32();
        const uint32_t kind = c.in.U32();
        const uint32_t second = c.in.U32();
        return {first, kind, second};
    }

    static Bytes SetObjectName(UnitLinkUnit &u, Call &c)
    {
        const auto key = ObjectKey(c);
        std::vector<uint8_t> name(kObjectNameSize);
        c.in.Raw(name.data(), name.size());
        u.objectNames_[key] = std::move(name);
        return Sized(c);
    }

    static Bytes GetObjectName(UnitLinkUnit &u, Call &c)
    {
        Bytes out = Sized(c);
        auto it = u.objectNames_.find(ObjectKey(c));
        if (it != u.objectNames_.end())
            Body(out, c.e).Raw(it->second.data(), kObjectNameSize);
        return out;
    }

    // 0x0101 writes each item and answers it with result 0; 0x0102 answers
    // each with the value held (0 for an item never written).
    static Bytes Items(UnitLinkUnit &u, Call &c)
    {
        const uint32_t slot = c.in.U32();
        const uint32_t n = c.in.U32();
        Bytes out = Sized(c, n);
        CmByteWriter w = Body(out, c.e);
        w.U32(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t channel = c.in.U16();
            const uint16_t id = c.in.U16();
            const int32_t value = c.in.I32();
            int32_t answer = 0;
            if (c.command == XCMD_SITEM) {
                u.items_[{slot, channel, id}] = value;
            } else if (auto it = u.items_.find({slot, channel, id}); it != u.items_.end()) {
                answer = it->second;
            }
            w.U16(channel).U16(id).I32(answer);
        }
        return out;
    }

    // A switch takes effect when the module is reset, one between the two
    // client signals of a mapping at once. False for a code without a name
    // or a slot without a module.
    static bool Switch(UnitLinkUnit &u, uint32_t slot, int code)
    {
        QVMODULEINFO *m = FindModule(u.modules_, slot);
        if (m == nullptr || code >= static_cast<int>(std::size(kSwitchApplications)))
            return false;
        const std::string current(m->szModuleName, strnlen(m->szModuleName, sizeof m->szModuleName));
        if (SwitchesWithoutReset(SwitchCode(current), code)) {
            Rename(u, slot, kSwitchApplications[code]);
            u.pendingSwitches_.erase(slot);
        } else {
            u.pendingSwitches_[slot] = code;
        }
        return true;
    }

    static void Rename(UnitLinkUnit &u, uint32_t slot, const char *name)
    {
        for (QVMODULEINFO &m : u.modules_)
            if (static_cast<uint32_t>(m.lSlotNumber) == slot) {
                std::memset(m.szModuleName, 0, sizeof m.szModuleName);
                std::strncpy(m.szModuleName, name, cmrecord::kNameSize);
            }
    }

    // The unit restarts: the switches written take effect, and the unit's
    // reset handler (its links dropped) runs after the answer is on its way.
    static Bytes ResetModule(UnitLinkUnit &u, Call &c)
    {
        for (const auto &[slot, code] : u.pendingSwitches_)
            Rename(u, slot, kSwitchApplications[code]);
        u.pendingSwitches_.clear();
        ++u.resets_;
        if (u.onReset_)
            u.onReset_();
        return Sized(c);
    }

    static Bytes WriteData(UnitLinkUnit &u, Call &c)
    {
        const uint32_t slot = c.in.U32();
        const uint32_t n = c.in.U32();
        c.in.U32(); // the data sum, held against the length already
        for (uint32_t i = 0; i < n && c.in.Ok(); ++i) {
            const uint16_t id = c.in.U16();
            const uint16_t size = c.in.U16();
            if (size > c.in.Remaining()) {
                c.result = kBadItems;
                break;
            }
            std::vector<uint8_t> bytes(size);
            c.in.Raw(bytes.data(), size);
            if (const int code = SwitchRequestCode(id, bytes); code >= 0) {
                if (!Switch(u, slot, code)) {
                    c.result = kRefused;
                    break;
                }
                continue;
            }
            if (ModulePersonality *p = u.PersonalityOf(slot)) {
                KeptPacket kept;
                if (!p->writeSettingPacket(u.applications_.at(p->application()), bytes,
                                           u.journal_ ? &kept : nullptr)) {
                    c.result = kRefused;
                    break;
                }
                if (u.journal_)
                    u.journal_->packet(u.journalUnit_, slot, kept.group, kept.items);
                continue;
            }
            u.data_[{slot, id}] = std::move(bytes);
        }
        return Sized(c);
    }

    // 0x0104 asks by id; 0x0105 sends each id with parameter bytes, which the
    // unit passes over. Both answer id, size and data per entry.
    static Bytes ReadData(UnitLinkUnit &u, Call &c)
    {
        const uint32_t slot = c.in.U32();
        const uint32_t n = std::min<uint32_t>(c.in.U32(), cmframe::kMaxItems);
        const bool extended = c.command == XCMD_READDATAEX;
        std::vector<uint16_t> ids;
        std::vector<std::vector<uint8_t>> params;
        if (!extended) {
            for (uint32_t i = 0; i < n && c.in.Remaining() >= 2; ++i)
                ids.push_back(c.in.U16());
        } else {
            c.in.U32();
            for (uint32_t i = 0; i < n && c.in.Ok(); ++i) {
                ids.push_back(c.in.U16());
                const std::size_t size = std::min<std::size_t>(c.in.U16(), c.in.Remaining());
                std::vector<uint8_t> param(size);
                c.in.Raw(param.data(), size);
                params.push_back(std::move(param));
            }
        }
        std::vector<uint8_t> entries;
        const std::vector<uint8_t> empty;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            uint16_t id = ids[k];
            // A module's application may answer a parameterised read itself.
            std::optional<MeasureSource::DataAnswer> answer;
            if (extended)
                answer = u.ModuleData(slot, id, params[k]);
            if (answer)
                id = answer->id;
            auto it = u.data_.find({slot, id});
            const std::vector<uint8_t> &bytes = answer                ? answer->bytes
                                                : it == u.data_.end() ? empty
                                                                      : it->second;
            const std::size_t size = std::min<std::size_t>(bytes.size(), 0xFFFF);
            uint8_t head[kDataEntryHeadSize];
            CmByteWriter(head, c.e).U16(id).U16(static_cast<uint16_t>(size));
            entries.insert(entries.end(), std::begin(head), std::end(head));
            entries.insert(entries.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        }
        Bytes out = Sized(c, ids.size(), entries.size());
        Body(out, c.e)
            .U32(static_cast<uint32_t>(ids.size()))
            .U32(extended ? static_cast<uint32_t>(entries.size()) : 0)
            .Raw(entries.data(), entries.size());
        return out;
    }

    // Each item answers its id, its size, then the id, the read count and the
    // two parameters as far as they fit, then bytes counting up from the read count.
    static Bytes ReadMeasure(UnitLinkUnit &u, Call &c)
    {
        const uint32_t n = std::min<uint32_t>(c.in.U32(), cmframe::kMaxItems);
        c.in.U32();
        std::vector<uint8_t> entries;
        for (uint32_t i = 0; i < n && c.in.Remaining() >= kMeasureRequestEntrySize; ++i) {
            const uint32_t item = c.in.U32();
            const uint32_t p1 = c.in.U32();
            const uint32_t p2 = c.in.U32();
            if (const std::optional<std::vector<uint8_t>> block = u.MeasureBlock(p1, item)) {
                uint8_t head[kMeasureEntryHeadSize];
                CmByteWriter(head, c.e).U32(item).U32(static_cast<uint32_t>(block->size()));
                entries.insert(entries.end(), std::begin(head), std::end(head));
                entries.insert(entries.end(), block->begin(), block->end());
                continue;
            }
            auto sz = u.measureSizes_.find(item);
            const uint32_t size = sz == u.measureSizes_.end() ? kDefaultMeasureSize : sz->second;
            const uint32_t reads = ++u.measureReads_[item];
            std::vector<uint8_t> entry(kMeasureEntryHeadSize + size);
            CmByteWriter w(entry, c.e);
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
        Bytes out = Sized(c, 0, entries.size());
        Body(out, c.e).U32(n).U32(static_cast<uint32_t>(entries.size())).Raw(entries.data(), entries.size());
        return out;
    }

    static Bytes Monitor(UnitLinkUnit &u, Call &c)
    {
        Bytes out = Sized(c, u.monitor_.size());
        CmByteWriter w = Body(out, c.e);
        w.U32(static_cast<uint32_t>(u.monitor_.size()));
        for (const QVMONITORITEM &m : u.monitor_)
            w.U16(m.wItemID).U32(m.dwValue);
        return out;
    }

    static Bytes WriteModuleIo(UnitLinkUnit &u, Call &c)
    {
        const uint32_t address = c.in.U32();
        u.io_[address] = c.in.U32();
        return Sized(c);
    }

    static Bytes ReadModuleIo(UnitLinkUnit &u, Call &c)
    {
        Bytes out = Sized(c);
        Body(out, c.e).U32(u.io_[c.in.U32()]);
        return out;
    }

    // A run time never reset reads 1000 + its index.
    static Bytes GetRuntime(UnitLinkUnit &u, Call &c)
    {
        const uint32_t index = c.in.U32();
        auto it = u.runtime_.find(index);
        Bytes out = Sized(c);
        Body(out, c.e).U32(it == u.runtime_.end() ? 1000 + index : it->second);
        return out;
    }

    static Bytes ResetRuntime(UnitLinkUnit &u, Call &c)
    {
        u.runtime_[c.in.U32()] = 0;
        return Sized(c);
    }

    static bool OperationForm(const Call &c)
    {
        return c.frame.size() == cmframe::kOperationRequestSize ||
               LengthAgrees(cmframe::kOperationListRequest, c.frame, kCountFirst, c.e);
    }

    // The single form echoes its value; the list answers each (slot, code)
    // with the unit's operation state, or on a module with a personality runs
    // the code on its function and answers that function's state.
    static Bytes Operation(UnitLinkUnit &u, Call &c)
    {
        if (c.frame.size() == cmframe::kOperationRequestSize) {
            Bytes out(cmframe::kOperationResponseSize, 0);
            Body(out, c.e).U32(c.in.U32());
            return out;
        }
        const uint32_t n = c.in.U32();
        Bytes out(cmframe::FrameLength(cmframe::kOperationListResponse, n, 0), 0);
        std::vector<std::pair<int32_t, int32_t>> entries(n);
        for (auto &[slot, code] : entries) {
            slot = c.in.I32();
            code = c.in.I32();
            const ModulePersonality *p = u.PersonalityOf(static_cast<uint32_t>(slot));
            if (p != nullptr && !ModulePersonality::Knows(static_cast<uint32_t>(code)))
                c.result = kRefused;
        }
        if (c.result != 0)
            return out; // a code a module does not know: no module changes
        CmByteWriter w = Body(out, c.e);
        w.U32(n);
        for (const auto &[slot, code] : entries) {
            int32_t state = u.operationState_;
            if (ModulePersonality *p = u.PersonalityOf(static_cast<uint32_t>(slot))) {
                p->operate(static_cast<uint32_t>(code), state);
                u.Operated(static_cast<uint32_t>(slot), static_cast<uint32_t>(code));
            }
            w.I32(slot).I32(code).I32(state);
        }
        return out;
    }

    static bool LargeDataForm(const Call &c)
    {
        CmByteReader r(c.frame, c.e);
        const uint16_t phase = r.Seek(kLargePhaseAt).U16();
        if (!r.Ok())
            return false;
        switch (phase) {
        case cmframe::kLargeWriteStart:
            return c.frame.size() == cmframe::kLargeWriteStartSize;
        case cmframe::kLargeWriteChunk: {
            const uint32_t n = r.Seek(kChunkLengthAt).U32();
            return r.Ok() && n <= cmframe::kLargeChunkMax &&
                   c.frame.size() == cmframe::kLargeWriteChunkHeadSize + n;
        }
        case cmframe::kLargeReadStart:
            return c.frame.size() == cmframe::kLargeReadStartSize;
        case cmframe::kLargeReadChunk:
            return c.frame.size() == cmframe::kLargeChunkRequestSize;
        default:
            return false;
        }
    }

    static Bytes LargeData(UnitLinkUnit &u, Call &c)
    {
        c.in.U16(); // module
        c.in.U16(); // channel
        switch (c.in.U16()) {
        case cmframe::kLargeWriteStart:
            return LargeWriteStart(c);
        case cmframe::kLargeWriteChunk:
            return LargeWriteChunk(u, c);
        case cmframe::kLargeReadStart:
            return LargeReadStart(u, c);
        default: // the chunk request: LargeDataForm lets no other phase through
            return LargeReadChunk(u, c);
        }
    }

    static Bytes LargeWriteStart(Call &c)
    {
        const uint16_t kind = c.in.U16();
        const uint32_t size = c.in.U32();
        c.large = LargeState{};
        c.large.writing = true;
        c.large.expected = kind == kSizeInBits ? (size + 7) / 8 : size;
        c.large.dataType = c.in.U16();
        return Bytes(cmframe::kLargeWriteReplySize, 0);
    }

    // A chunk outside a write is refused in the status word; the last chunk
    // keeps what was written under the transfer's data type.
    static Bytes LargeWriteChunk(UnitLinkUnit &u, Call &c)
    {
        c.in.U32(); // sequence number
        const uint8_t flag = c.in.U8();
        const uint32_t n = c.in.U32();
        Bytes out(cmframe::kLargeWriteReplySize, 0);
        if (!c.large.writing) {
            CmByteWriter(out, c.e).Seek(kWriteStatusAt).U16(kChunkRefused);
            return out;
        }
        if (flag == kCancelChunk) {
            c.large = LargeState{};
            return out;
        }
        const std::size_t at = c.large.bytes.size();
        c.large.bytes.resize(at + n);
        c.in.Raw(c.large.bytes.data() + at, n);
        if (flag == kLastChunk) {
            u.large_[c.large.dataType] = std::move(c.large.bytes);
            c.large = LargeState{};
        }
        return out;
    }

    // The unit sends what it holds of the type, whatever size was asked for.
    static Bytes LargeReadStart(UnitLinkUnit &u, Call &c)
    {
        c.in.U16(); // kind
        c.in.U32(); // size
        const uint16_t type = c.in.U16();
        c.large = LargeState{};
        c.large.reading = true;
        if (auto it = u.large_.find(type); it != u.large_.end())
            c.large.bytes = it->second;
        else
            c.result = kNotHeld;
        return Bytes(cmframe::kLargeReadStartReplySize, 0);
    }

    static Bytes LargeReadChunk(UnitLinkUnit &u, Call &c)
    {
        LargeState &large = c.large;
        if (c.in.U16() == kCancelRead || !large.reading) {
            large = LargeState{};
            return Bytes(cmframe::kResponseHeaderSize, 0);
        }
        const std::size_t n = std::min<std::size_t>(u.largeChunk_, large.bytes.size() - large.offset);
        const bool more = large.offset + n < large.bytes.size();
        Bytes out(cmframe::kLargeReadChunkReplyHeadSize, 0);
        CmByteWriter(out, c.e).Seek(kReadMoreAt).U8(more ? 1 : 0).U32(static_cast<uint32_t>(n));
        out.insert(out.end(), large.bytes.begin() + static_cast<std::ptrdiff_t>(large.offset),
                   large.bytes.begin() + static_cast<std::ptrdiff_t>(large.offset + n));
        large.offset += n;
        if (!more)
            large = LargeState{};
        return out;
    }

    static std::span<const Entry> Table()
    {
        static const Entry table[] = {
            {XCMD_MODULEINFO, ModuleInfo},
            {XCMD_KEEPALIVE, Acknowledge},
            {XCMD_WMODULENAME, WriteName},
            {XCMD_RMODULENAME, ReadName},
            {XCMD_WSERIALNO, WriteName},
            {XCMD_RSERIALNO, ReadName},
            {XCMD_WOPTION, Acknowledge},
            {XCMD_RALLOPTION, ReadAllOptions},
            {XCMD_WMACADDRESS, WriteMac},
            {XCMD_RMACADDRESS, ReadMac},
            {XCMD_CLEARHISTORY, Acknowledge},
            {XCMD_MODULEMODE, SetMode},
            {XCMD_RESETMODULE, ResetModule},
            {XCMD_SETDIPSW, SetDipSwitches},
            {XCMD_GETDIPSW, GetDipSwitches},
            {XCMD_SETHWVERSION, SetHardwareVersion},
            {XCMD_GETHWVERSION, GetHardwareVersion},
            {XCMD_FPGATYPE, Acknowledge},
            {XCMD_SETOBJECTNAME, SetObjectName},
            {XCMD_GETOBJECTNAME, GetObjectName},
            {XCMD_SITEM, Items, kCountAfterModule},
            {XCMD_RITEM, Items, kCountAfterModule},
            {XCMD_WRITEDATA, WriteData, kSumAfterCount},
            {XCMD_READDATA, ReadData, kCountAfterModule},
            {XCMD_READDATAEX, ReadData, kSumAfterCount},
            {XCMD_READMEASURE, ReadMeasure, kCountFirst},
            {XCMD_MONITOR, Monitor},
            {XCMD_WMODULEIO, WriteModuleIo},
            {XCMD_RMODULEIO, ReadModuleIo},
            {XCMD_GETRUNTIME, GetRuntime},
            {XCMD_RESETRUNTIME, ResetRuntime},
            {XCMD_LARGEDATA, LargeData, 0, LargeDataForm},
            {XCMD_OPERATION, Operation, 0, OperationForm},
        };
        return table;
    }

    static const Entry *Find(uint32_t command)
    {
        for (const Entry &entry : Table())
            if (entry.command == command)
                return &entry;
        return nullptr;
    }
};

std::vector<uint8_t> UnitLinkUnit::answer(uint32_t command, std::span<const uint8_t> frame, LargeState &large,
                                          int32_t &result)
{
    Call c{command, frame, endian_, CmByteReader(frame, endian_), large};
    c.in.Seek(cmframe::kRequestHeaderSize);
    const Handlers::Entry *entry = Handlers::Find(command);
    const CmCommandInfo *info = cmframe::FindCommand(command);
    const bool agrees =
        entry != nullptr && info != nullptr &&
        (entry->form != nullptr ? entry->form(c)
                                : LengthAgrees(info->request, frame, entry->countAt, endian_));
    if (!agrees) {
        result = kUnitFailed;
        return Bytes(cmframe::kResponseHeaderSize, 0);
    }
    Bytes out = entry->answer(*this, c);
    result = c.result;
    return out;
}

} // namespace emulator
