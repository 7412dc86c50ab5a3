// The module commands of the unit link. Every reply field is read through a
// bounds-checked reader, and every entry the unit sends is checked against
// the bytes received and the caller's buffer before it is copied.
#include "session/CQvCmConnection.h"

#include "CmFramePair.h"
#include "CmHexDump.h"
#include "codec/Frame.h"
#include "codec/ModuleRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// The unit may not announce more follow-on data than this for one reply.
constexpr uint32_t kMaxAnnouncedLength = 65534;

} // namespace

// Runs one command from start to end: frames sized for the command, body written, exchange, reply
// decoded. It returns the result of Exchange unchanged. It takes no lock itself, because no
// further receive follows the response; commands that read more bytes after it build their frames
// themselves and hold m_exchangeLock.
int CQvCmConnection::FixedExchange(uint32_t command, const std::function<void(CmByteWriter &)> &body,
                                   const std::function<void(CmByteReader &)> &reply)
{
    CmFramePair frames = CmFramePair::ForCommand(command, m_context.endian);
    // Commands without a body pass {}, as ResetModule does. An empty std::function tests false
    // here; calling it would throw.
    if (body) {
        CmByteWriter w = frames.Body();
        body(w);
    }
    const int r = Exchange(frames);
    // The reply is decoded only after a good exchange, so the caller's output buffers stay
    // untouched on failure.
    if (r == QV_OK && reply) {
        CmByteReader rd = frames.Reply();
        reply(rd);
    }
    return r;
}

// The name goes out as exactly 10 raw bytes. No terminator is looked for, so the caller's array
// must be 10 bytes long even for a shorter name.
int CQvCmConnection::WriteModuleName(uint32_t module, const uint8_t name[10])
{
    return FixedExchange(XCMD_WMODULENAME, [&](CmByteWriter &w) { w.U32(module).Raw(name, 10); }, {});
}

// Fills all 10 bytes and adds no terminator; a caller that wants a C string needs an eleventh byte
// of its own.
int CQvCmConnection::ReadModuleName(uint32_t module, uint8_t name[10])
{
    return FixedExchange(
        XCMD_RMODULENAME, [&](CmByteWriter &w) { w.U32(module); }, [&](CmByteReader &r) { r.Raw(name, 10); });
}

int CQvCmConnection::WriteModuleSerialNumber(uint32_t module, const uint8_t serial[10])
{
    return FixedExchange(XCMD_WSERIALNO, [&](CmByteWriter &w) { w.U32(module).Raw(serial, 10); }, {});
}

int CQvCmConnection::ReadModuleSerialNumber(uint32_t module, uint8_t serial[10])
{
    return FixedExchange(
        XCMD_RSERIALNO, [&](CmByteWriter &w) { w.U32(module); }, [&](CmByteReader &r) { r.Raw(serial, 10); });
}

int CQvCmConnection::WriteModuleOption(uint32_t value1, uint32_t value2, uint32_t value3)
{
    return FixedExchange(XCMD_WOPTION, [&](CmByteWriter &w) { w.U32(value1).U32(value2).U32(value3); }, {});
}

// The reply is ten option entries back to back, and all ten are decoded on success, so the
// caller's array must have room for ten.
int CQvCmConnection::ReadModuleAllOption(uint32_t module, QVOPTIONINFO options[10])
{
    const CQvEndian &e = m_context.endian;
    return FixedExchange(
        XCMD_RALLOPTION, [&](CmByteWriter &w) { w.U32(module); },
        [&](CmByteReader &r) {
            for (int i = 0; i < 10; ++i) {
                // Each entry is taken out as raw bytes first, because ReadOptionEntry applies the
                // link's byte order to the fields itself.
                uint8_t raw[cmrecord::kOptionEntrySize];
                r.Raw(raw, sizeof raw);
                cmrecord::ReadOptionEntry(raw, e, options[i]);
            }
        });
}

int CQvCmConnection::WriteModuleMACAddress(const uint8_t mac[6])
{
    return FixedExchange(XCMD_WMACADDRESS, [&](CmByteWriter &w) { w.Raw(mac, 6); }, {});
}

int CQvCmConnection::ReadModuleMACAddress(uint8_t mac[6])
{
    return FixedExchange(XCMD_RMACADDRESS, {}, [&](CmByteReader &r) { r.Raw(mac, 6); });
}

int CQvCmConnection::ClearModuleCustomizeHistory(uint32_t module, uint16_t fpgaNumber)
{
    return FixedExchange(XCMD_CLEARHISTORY, [&](CmByteWriter &w) { w.U32(module).U16(fpgaNumber); }, {});
}

int CQvCmConnection::SetModuleMode(uint32_t mode)
{
    return FixedExchange(XCMD_MODULEMODE, [&](CmByteWriter &w) { w.U32(mode); }, {});
}

// The switch sits in the context shared by the connections, so clearing it here also affects error
// handling on the others that use this context.
int CQvCmConnection::ResetModule()
{
    // The unit restarts and may drop the link: no error disconnect for this
    // exchange. The switch comes back only when the reset was answered.
    const int saved = m_context.onErrorDisconnect.exchange(0);
    const int r = FixedExchange(XCMD_RESETMODULE, {}, {});
    if (r == QV_OK)
        m_context.onErrorDisconnect.store(saved);
    return r;
}

// The words are written one by one, each as a 16-bit number in the link's byte order; with the
// module number the body is 4 + 3 * 2 = 10 bytes.
int CQvCmConnection::SetDipSW(uint32_t module, const uint16_t words[3])
{
    return FixedExchange(
        XCMD_SETDIPSW, [&](CmByteWriter &w) { w.U32(module).U16(words[0]).U16(words[1]).U16(words[2]); }, {});
}

int CQvCmConnection::GetDipSW(uint32_t module, uint16_t words[3])
{
    return FixedExchange(
        XCMD_GETDIPSW, [&](CmByteWriter &w) { w.U32(module); },
        [&](CmByteReader &r) {
            // Read word by word so that each is converted from the link's byte order; a raw copy
            // of the six bytes would leave them as they came.
            for (int i = 0; i < 3; ++i)
                words[i] = r.U16();
        });
}

int CQvCmConnection::SetHardwereVersion(uint32_t module, uint32_t index, const uint8_t version[3])
{
    return FixedExchange(XCMD_SETHWVERSION,
                         [&](CmByteWriter &w) { w.U32(module).U32(index).Raw(version, 3); }, {});
}

int CQvCmConnection::GetHardwereVersion(uint32_t module, uint32_t index, uint8_t version[3])
{
    return FixedExchange(
        XCMD_GETHWVERSION, [&](CmByteWriter &w) { w.U32(module).U32(index); },
        [&](CmByteReader &r) { r.Raw(version, 3); });
}

int CQvCmConnection::SetFPGAType(const uint8_t first[4], const uint8_t second[16])
{
    return FixedExchange(XCMD_FPGATYPE, [&](CmByteWriter &w) { w.Raw(first, 4).Raw(second, 16); }, {});
}

// Only kinds 0 and 1 exist for the object name commands. Kind 2, for example, returns
// QV_CM_REFUSED before a frame is built, so nothing reaches the unit.
int CQvCmConnection::SetObjectName(uint32_t number1, uint32_t kind, uint32_t number2, const uint8_t name[64])
{
    if (kind > 1)
        return QV_CM_REFUSED;
    return FixedExchange(XCMD_SETOBJECTNAME,
                         [&](CmByteWriter &w) { w.U32(number1).U32(kind).U32(number2).Raw(name, 64); }, {});
}

int CQvCmConnection::ReadObjectName(uint32_t number1, uint32_t kind, uint32_t number2, uint8_t name[64])
{
    // The same limit as in SetObjectName; a refused call leaves the name buffer as it was.
    if (kind > 1)
        return QV_CM_REFUSED;
    return FixedExchange(
        XCMD_GETOBJECTNAME, [&](CmByteWriter &w) { w.U32(number1).U32(kind).U32(number2); },
        [&](CmByteReader &r) { r.Raw(name, 64); });
}

int CQvCmConnection::WriteModuleIO(uint32_t address, uint32_t value)
{
    return FixedExchange(XCMD_WMODULEIO, [&](CmByteWriter &w) { w.U32(address).U32(value); }, {});
}

int CQvCmConnection::ReadModuleIO(uint32_t address, uint32_t *value)
{
    return FixedExchange(
        XCMD_RMODULEIO, [&](CmByteWriter &w) { w.U32(address); }, [&](CmByteReader &r) { *value = r.U32(); });
}

int CQvCmConnection::GetModuleRuntime(uint32_t index, uint32_t *value)
{
    return FixedExchange(
        XCMD_GETRUNTIME, [&](CmByteWriter &w) { w.U32(index); }, [&](CmByteReader &r) { *value = r.U32(); });
}

int CQvCmConnection::ResetModuleRuntime(uint32_t index)
{
    return FixedExchange(XCMD_RESETRUNTIME, [&](CmByteWriter &w) { w.U32(index); }, {});
}

// The frames are chosen by form, not by command number, so FixedExchange cannot be used.
// InstructOperationList is the counterpart with the list form. The value is written only on
// success.
int CQvCmConnection::OperateModule(uint32_t operation, uint32_t *value)
{
    CmFramePair frames = CmFramePair::ForForm(cmframe::CmForm::OperationSingle, m_context.endian);
    frames.Body().U32(operation);
    const int r = Exchange(frames);
    if (r == QV_OK)
        *value = frames.Reply().U32();
    return r;
}

// ---- item lists --------------------------------------------------------------

namespace
{

// The reply's entry count m, then `visit` with a reader at each of the first
// min(expected, m) entries, which lie `stride` bytes apart after the count.
uint32_t ForEachReplyEntry(const CmFramePair &frames, uint32_t expected, std::size_t stride,
                           const std::function<void(uint32_t, CmByteReader &)> &visit)
{
    CmByteReader rd = frames.Reply();
    const uint32_t m = rd.U32();
    // The entries start right behind the count, so this offset is the base for all the seeks
    // below.
    const std::size_t first = rd.Offset();
    // Bounded by both counts: with 3 expected and 5 announced, three entries are visited and 5 is
    // returned, so the caller's array is not overrun and the caller can still see the difference.
    const uint32_t common = std::min(expected, m);
    for (uint32_t i = 0; i < common; ++i) {
        // An absolute seek keeps the entries aligned whatever the visitor reads. With a stride of
        // 8, entry 2 is at first + 16 even if the visitor of entry 1 stopped early.
        rd.Seek(first + stride * i);
        visit(i, rd);
    }
    return m;
}

} // namespace

// Reading and writing share one layout: 16-bit channel, 16-bit item id, 32-bit value, 8 bytes an
// entry. A read sends 0 as the value. The caller's items serve as input and output, so their ids,
// values and results are overwritten by the reply.
int CQvCmConnection::ItemExchange(uint32_t command, uint32_t module, uint32_t channel, uint32_t count,
                                  QVPARAMITEM *items, bool write)
{
    // Checked before the count is used to size the frames.
    if (cmframe::CheckLimits(command, count, 0) != QV_OK)
        return QV_CM_REFUSED;
    const CQvEndian &e = m_context.endian;
    CmFramePair frames = CmFramePair::ForCommand(command, e, count);
    CmByteWriter w = frames.Body();
    w.U32(module).U32(count);
    for (uint32_t i = 0; i < count; ++i)
        w.U16(static_cast<uint16_t>(channel)).U16(items[i].wItemID).I32(write ? items[i].lValue : 0);

    // Held until the surplus is drained, as DrainSurplus requires; otherwise another exchange
    // could start in between and its response could be taken for surplus.
    port::CriticalSectionGuard exchange(m_exchangeLock);
    const int r = Exchange(frames);
    if (r != QV_OK)
        return r;
    const uint32_t m = ForEachReplyEntry(frames, count, 8, [&](uint32_t i, CmByteReader &rd) {
        // The first word of the entry is only stepped over; it is not compared with the channel
        // that was sent.
        rd.U16();
        items[i].wItemID = rd.U16();
        const int32_t value = rd.I32();
        // The same four bytes mean different things. After a write they are the unit's result for
        // the item, translated into lResult, and lValue is cleared, so the caller loses the
        // written value. After a read they are the value itself.
        if (write) {
            items[i].lValue = 0;
            items[i].lResult = cmframe::ResultToError(value);
        } else {
            items[i].lValue = value;
            items[i].lResult = 0;
        }
    });
    DrainSurplus(cmframe::FindCommand(command)->name);
    // The counts are compared only after the entries are stored. With 4 items sent and 3 answered,
    // the first three are updated, the fourth keeps its old content and the call returns
    // QV_CM_MISMATCH.
    return m != count ? QV_CM_MISMATCH : QV_OK;
}

int CQvCmConnection::WriteItems(uint32_t module, uint32_t channel, uint32_t count, QVPARAMITEM *items)
{
    return ItemExchange(XCMD_SITEM, module, channel, count, items, true);
}

int CQvCmConnection::ReadItems(uint32_t module, uint32_t channel, uint32_t count, QVPARAMITEM *items)
{
    return ItemExchange(XCMD_RITEM, module, channel, count, items, false);
}

namespace
{

// Size of the data entries on the wire: each has a 4-byte head (id and size) before its data, so
// sizes 10 and 6 give 14 + 10 = 24. The cast comes before the addition so that, with a 64-bit
// size_t, a very large dwSize does not wrap to a small sum.
std::size_t DataSum(uint32_t count, const QVDATAITEM *items)
{
    std::size_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += static_cast<std::size_t>(items[i].dwSize) + 4;
    return sum;
}

// Entries of id (u16), size (u16) and data, one after another in `bytes`.
// Copies entry i into items[i] for i below `limit` when it fits the caller's
// buffer; false when an entry runs past the bytes or exceeds its buffer.
bool ParseDataEntries(CmByteReader &r, uint32_t limit, QVDATAITEM *items)
{
    // Remembers that an entry did not fit while the loop goes on, so one buffer that is too small
    // does not cost the caller the later entries.
    bool ok = true;
    for (uint32_t i = 0; i < limit; ++i) {
        const uint16_t id = r.U16();
        const uint16_t size = r.U16();
        // Without a full entry there is no telling where the next one starts, so parsing ends
        // here.
        if (!r.Ok() || size > r.Remaining())
            return false;
        // On entry dwSize is the capacity of the buffer. With a capacity of 8 and an entry of 12,
        // the 12 bytes are skipped, the next entry is read from its proper place, and the final
        // result is false. The skipped item keeps its id and dwSize.
        if (size > items[i].dwSize || (size > 0 && items[i].lpData == nullptr)) {
            r.Skip(size);
            ok = false;
            continue;
        }
        items[i].wDataID = id;
        // From here dwSize is the received length and no longer the capacity; a caller that uses
        // the item again must set it back.
        items[i].dwSize = size;
        r.Raw(items[i].lpData, size);
    }
    return ok && r.Ok();
}

} // namespace

// The channel is not sent. The body holds module, count and the byte sum of the entries, then the
// entries themselves.
int CQvCmConnection::WriteData(uint32_t module, uint32_t /*channel*/, uint32_t count, const QVDATAITEM *items)
{
    const std::size_t sum = DataSum(count, items);
    if (cmframe::CheckLimits(XCMD_WRITEDATA, count, sum) != QV_OK)
        return QV_CM_REFUSED;
    CmFramePair frames = CmFramePair::ForCommand(XCMD_WRITEDATA, m_context.endian, count, sum);
    CmByteWriter w = frames.Body();
    w.U32(module).U32(count).U32(static_cast<uint32_t>(sum));
    for (uint32_t i = 0; i < count; ++i) {
        w.U16(items[i].wDataID).U16(static_cast<uint16_t>(items[i].dwSize));
        if (items[i].dwSize > 0) {
            // Refused while the frame is still being built; the exchange comes last, so nothing
            // has been sent.
            if (items[i].lpData == nullptr)
                return QV_CM_REFUSED;
            w.Raw(items[i].lpData, items[i].dwSize);
        }
    }
    return Exchange(frames);
}

// On entry each dwSize gives the capacity of its buffer. The capacities go into the limit check
// and the frame pair, but the request itself carries only the ids.
int CQvCmConnection::ReadData(uint32_t module, uint32_t /*channel*/, uint32_t count, QVDATAITEM *items)
{
    const std::size_t sum = DataSum(count, items);
    if (cmframe::CheckLimits(XCMD_READDATA, count, sum) != QV_OK)
        return QV_CM_REFUSED;
    CmFramePair frames = CmFramePair::ForCommand(XCMD_READDATA, m_context.endian, count, sum);
    CmByteWriter w = frames.Body();
    w.U32(module).U32(count);
    for (uint32_t i = 0; i < count; ++i)
        w.U16(items[i].wDataID);

    port::CriticalSectionGuard exchange(m_exchangeLock);
    const int r = Exchange(frames);
    if (r != QV_OK)
        return r;
    CmByteReader rd = frames.Reply();
    const uint32_t m = rd.U32();
    rd.U32(); // not used
    // Bounded by the caller's array and by the announced count. The result tells only whether the
    // entries read were complete and fitted their buffers.
    const bool fits = ParseDataEntries(rd, std::min(count, m), items);
    DrainSurplus("XCMD_READDATA");
    return fits ? QV_OK : QV_CM_MISMATCH;
}

// The answer comes in two parts: a response with entry count and byte length, then a second
// receive for the entries. On entry *resultCount is the number of places in result, and each
// dwSize there is a buffer capacity.
int CQvCmConnection::ReadDataEx(uint32_t module, uint32_t count, const QVDATAITEM *request,
                                uint32_t *resultCount, QVDATAITEM *result)
{
    if (count != 1)
        LogDebug(
            "!!!!!!! Warning !!!!!!! ReadModuleDataEx() called with multi item. !!!!!!! Warning !!!!!!!");
    const std::size_t sum = DataSum(count, request);
    if (cmframe::CheckLimits(XCMD_READDATAEX, count, sum) != QV_OK)
        return QV_CM_REFUSED;
    const CQvEndian &e = m_context.endian;
    CmFramePair frames = CmFramePair::ForCommand(XCMD_READDATAEX, e, count, sum);
    CmByteWriter w = frames.Body();
    w.U32(module).U32(count).U32(static_cast<uint32_t>(sum));
    for (uint32_t i = 0; i < count; ++i) {
        w.U16(request[i].wDataID).U16(static_cast<uint16_t>(request[i].dwSize));
        if (request[i].dwSize > 0) {
            if (request[i].lpData == nullptr)
                return QV_CM_REFUSED;
            w.Raw(request[i].lpData, request[i].dwSize);
        }
    }

    // Covers both receives, so that no other exchange can take the entry bytes that follow the
    // response.
    port::CriticalSectionGuard exchange(m_exchangeLock);
    int r = Exchange(frames);
    if (r != QV_OK)
        return r;
    CmByteReader hr = frames.Reply();
    const uint32_t m = hr.U32();
    const uint32_t announced = hr.U32();
    // The length comes from the unit, so it is checked before the vector is sized by it.
    if (announced > kMaxAnnouncedLength) {
        // Not read into memory: what follows is surplus to the link.
        DrainSurplus("XCMD_READDATAEX");
        return QV_CM_MISMATCH;
    }
    std::vector<uint8_t> data(announced);
    bool fits = true;
    // An announced length of 0 needs no receive. The parser then gets an empty range: an entry
    // count of 0 is fine, while a count above 0 with room in result ends as a mismatch.
    if (announced != 0) {
        std::size_t got = 0;
        r = Receive(data.data(), announced, m_context.receiveTimeoutMs, got);
        if (r != QV_OK)
            return r;
        if (DebugOn()) {
            LogDebug("XCMD_READDATAEX ItemData : " + CmHexDump(data.data(), data.size()));
        }
    }
    CmByteReader rd(data, e);
    // *resultCount is still the capacity here and becomes the unit's count just after, so the
    // order matters. With 2 places and 5 entries, two are parsed and 5 is returned; the caller
    // must not read past its own capacity.
    fits = ParseDataEntries(rd, std::min(*resultCount, m), result);
    *resultCount = m;
    DrainSurplus("XCMD_READDATAEX");
    return fits ? QV_OK : QV_CM_MISMATCH;
}

// Like ReadDataEx, a response with count and length followed by a second receive, but the entries
// have 32-bit ids and sizes. *resultCount goes in as the capacity of result.
int CQvCmConnection::ReadMeasureData(uint32_t /*module*/, uint32_t count, const QVMEASUREREQUEST *request,
                                     uint32_t *resultCount, QVMEASURERESULT *result)
{
    if (cmframe::CheckLimits(XCMD_READMEASURE, count, 0) != QV_OK)
        return QV_CM_REFUSED;
    const CQvEndian &e = m_context.endian;
    CmFramePair frames = CmFramePair::ForCommand(XCMD_READMEASURE, e, count);
    CmByteWriter w = frames.Body();
    // The second number is the byte length of the list that follows: three 32-bit fields an item,
    // so 3 items give 36.
    w.U32(count).U32(12 * count);
    for (uint32_t i = 0; i < count; ++i) {
        // A null lpParam sends two zeros; otherwise it must point to at least two values.
        const uint32_t *p = request[i].lpParam;
        w.U32(request[i].dwItemID).U32(p ? p[0] : 0).U32(p ? p[1] : 0);
    }

    port::CriticalSectionGuard exchange(m_exchangeLock);
    int r = Exchange(frames);
    if (r == QV_OK) {
        QVRESPONSEHEADER h{};
        cmframe::ReadResponseHeader(frames.response, e, h);
        CmByteReader hr = frames.Reply();
        const uint32_t m = hr.U32();
        const uint32_t announced = hr.U32();
        if (h.dwCommand != XCMD_READMEASURE) {
            r = QV_CM_MISMATCH;
        } else if (announced < 1 || announced > kMaxAnnouncedLength) {
            // Unlike in ReadDataEx, a length of 0 is a mismatch here. The unit's count is still
            // handed back.
            r = QV_CM_MISMATCH;
            *resultCount = m;
        } else {
            std::vector<uint8_t> data(announced);
            std::size_t got = 0;
            r = Receive(data.data(), announced, m_context.receiveTimeoutMs, got);
            if (r != QV_OK)
                return r;
            if (DebugOn()) {
                LogDebug("XCMD_READMEASURE ItemData : " + CmHexDump(data.data(), data.size()));
            }
            CmByteReader rd(data, e);
            const uint32_t common = std::min(*resultCount, m);
            for (uint32_t i = 0; i < common; ++i) {
                const uint32_t id = rd.U32();
                const uint32_t size = rd.U32();
                if (!rd.Ok() || size > rd.Remaining()) {
                    r = QV_CM_MISMATCH; // an entry that runs past the data received
                    break;
                }
                result[i].dwItemID = id;
                // Data is copied only when its size equals the buffer's dwSize exactly; a shorter
                // entry is skipped as well. With dwSize 8 and 4 bytes received the buffer stays
                // untouched, though the id above is already stored.
                if (size == result[i].dwSize && result[i].lpData != nullptr)
                    rd.Raw(result[i].lpData, size);
                else
                    rd.Skip(size);
            }
            *resultCount = m;
        }
    }
    // Mismatches come through here too, so that the rest of a rejected reply does not stay in
    // front of the next response.
    DrainSurplus("XCMD_READMEASURE");
    return r;
}

// The response holds only the number of records; each record then arrives in a receive of its own.
// *count is the capacity on entry and the number of items on return.
int CQvCmConnection::ReadMonitorData(uint32_t *count, QVMONITORITEM *items)
{
    const CQvEndian &e = m_context.endian;
    CmFramePair frames = CmFramePair::ForCommand(XCMD_MONITOR, e);

    port::CriticalSectionGuard exchange(m_exchangeLock);
    int r = Exchange(frames);
    if (r != QV_OK)
        return r;
    const uint32_t n = frames.Reply().U32();
    const uint32_t capacity = *count;
    std::vector<uint8_t> entry(cmframe::AnnouncedRecordSize(XCMD_MONITOR)); // u16 item id, u32 value
    // Runs over all announced records, not just those that fit. With a capacity of 10 and 12
    // announced, the last two are received and dropped, so they do not stay on the link.
    for (uint32_t i = 0; i < n; ++i) {
        std::size_t got = 0;
        r = Receive(entry.data(), entry.size(), m_context.receiveTimeoutMs, got);
        // A record cut short is a failure, since its fields could not be decoded.
        if (r == QV_OK && got < entry.size())
            r = QV_CM_SHORT_RECEIVE;
        // Items before the failure stay valid and are counted: a failure at i = 4 with enough
        // capacity returns 4.
        if (r != QV_OK) {
            *count = std::min(i, capacity);
            return r;
        }
        if (i < capacity) {
            CmByteReader rd(entry, e);
            items[i].wItemID = rd.U16();
            items[i].dwValue = rd.U32();
        }
    }
    // On overflow *count stays as given, which is then also the number of items filled. The link
    // is closed only if the error disconnect is switched on.
    if (n > capacity) {
        if (m_context.onErrorDisconnect.load())
            ErrorDisconnect("XCMD_MONITOR over flow");
        r = QV_CM_CAPACITY;
    } else {
        *count = n;
        r = QV_OK;
    }
    // The records came in after the exchange and show that the link is alive; an overflow reaches
    // this line too.
    ClearKeepAliveCount();
    return r;
}

// Sends slot and code for each item and gets back slot, code and state, which overwrite the
// caller's items.
int CQvCmConnection::InstructOperationList(uint32_t count, QVOPERATIONITEM *items)
{
    // The frames are built by form, so the limit is tested directly here instead of through
    // CheckLimits.
    if (count > cmframe::kMaxItems)
        return QV_CM_REFUSED;
    CmFramePair frames = CmFramePair::ForForm(cmframe::CmForm::OperationList, m_context.endian, count);
    CmByteWriter w = frames.Body();
    w.U32(count);
    for (uint32_t i = 0; i < count; ++i)
        w.I32(items[i].lSlot).I32(items[i].lCode);

    port::CriticalSectionGuard exchange(m_exchangeLock);
    const int r = Exchange(frames);
    if (r != QV_OK)
        return r;
    // A reply entry is 12 bytes against 8 in the request, because the state is added. The returned
    // count is not compared; items beyond it keep the caller's content.
    ForEachReplyEntry(frames, count, 12, [&](uint32_t i, CmByteReader &rd) {
        items[i].lSlot = rd.I32();
        items[i].lCode = rd.I32();
        items[i].lState = rd.I32();
        if (DebugOn()) {
            char text[128];
            std::snprintf(text, sizeof text, "XCMD_OPERATION Result[%d] Slot = %d Code = %d State = %d",
                          static_cast<int>(i + 1), items[i].lSlot, items[i].lCode, items[i].lState);
            LogDebug(text);
        }
    });
    DrainSurplus("XCMD_OPERATION");
    return QV_OK;
}
