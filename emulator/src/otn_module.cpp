/*
 * Simulates an OTN module: its measurement records, its capture memory and the text statements
 * that script them. OtnModule holds a scenario under a mutex; block and moduleData encode parts of
 * it through the record and capture encoders, while operated follows start, stop and trigger
 * codes, which change the status bits and the capture replies. A growing scenario advances as it
 * is read. ApplyOtnStatement fills a scenario from parsed text, and AddOtnModule attaches a module
 * with default contents to a slot of a unit.
 */
#include "emulator/otn_module.h"

#include "emulator/unitlink.h"

#include "framework/AppBase.h"
#include "framework/Parameter.h"
#include "otn/app/OtnParams.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace emulator
{

using namespace otn;

namespace
{

// Writes at the record's offsets in the module's byte order.
class Writer
{
  public:
    Writer(std::size_t size, bool big) : bytes_(size, 0), big_(big) {}
    // Writes the low size bytes of value in the chosen byte order: 0x0102 in two bytes becomes 01
    // 02 if big_ is set, otherwise 02 01. Access goes through at(), so an offset beyond the record
    // throws instead of corrupting memory.
    void word(std::size_t at, uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i) {
            const int shift = big_ ? 8 * (size - 1 - i) : 8 * i;
            bytes_.at(at + static_cast<std::size_t>(i)) = static_cast<uint8_t>(value >> shift);
        }
    }
    void byte(std::size_t at, uint8_t value) { bytes_.at(at) = value; }
    // Unlike word and byte, this cuts the source off silently at the end of the record. It doesn't
    // know the bounds of a field inside the record, so a source longer than its field runs into
    // the next one.
    template <class C> void copy(std::size_t at, const C &from)
    {
        for (std::size_t i = 0; i < from.size() && at + i < bytes_.size(); ++i)
            bytes_[at + i] = from[i];
    }
    void count(std::size_t at, const OtnCount &c, int valueSize)
    {
        byte(at, c.flags);
        word(at + 1, c.value, valueSize);
    }
    // Moves the bytes out, so the writer is finished after this call.
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
    bool big_;
};

std::vector<uint8_t> CounterRecord(const OtnScenario &s, const TCounterRecord &layout, bool accumulated,
                                   bool big)
{
    Writer w(layout.Size, big);
    w.word(record::kValidAt, accumulated ? s.accumulatedValid : s.currentValid, 2);
    w.word(record::kTimeAt, s.time, 4);
    const auto &side = accumulated ? s.accumulated : s.current;
    // The offset runs on across fields and lanes, so the order of layout.Fields and each field's
    // Places fix where a counter lands. A field with 4 places moves the next field on by 4 *
    // kItemSize.
    std::size_t at = record::kCountersAt;
    for (std::size_t f = 0; f < layout.FieldCount; ++f) {
        const TRecordField &field = layout.Fields[f];
        for (int lane = 0; lane < field.Places; ++lane, at += record::kItemSize) {
            // A counter the scenario doesn't mention is written as zero with zero flags; its place
            // is still used up, so later counters keep their offsets.
            const auto it = side.find({field.Item, lane});
            w.count(at, it != side.end() ? it->second : OtnCount{0, 0}, 8);
        }
    }
    return w.take();
}

} // namespace

std::vector<uint8_t> EncodeOtnRecord(const OtnScenario &s, uint32_t item, bool big)
{
    // Counter records are looked up in the table first; index 1 of each pair is the accumulated
    // record. The other records have fixed layouts and are handled in the switch.
    for (std::size_t kind = 0; kind < kCounterRecords.size(); ++kind)
        for (std::size_t type = 0; type < 2; ++type)
            if (kCounterRecords[kind][type].Item == item)
                return CounterRecord(s, kCounterRecords[kind][type], type == 1, big);
    switch (item) {
    case record::kMonitors: {
        Writer w(record::kMonitorsSize, big);
        std::size_t at = record::kMonitorsAt;
        for (int m = 0; m < kMonitorCount; ++m)
            for (int lane = 0; lane < kLanePlaces; ++lane, at += record::kShortItemSize) {
                const auto it = s.monitors.find({m, lane});
                w.count(at, it != s.monitors.end() ? it->second : OtnCount{0, 0}, 4);
            }
        return w.take();
    }
    case record::kStatuses: {
        Writer w(record::kStatusesSize, big);
        // Status words follow a 4-byte head: word 2 is at offset 12 and word 3 at offset 16.
        for (std::size_t i = 0; i < s.status.size(); ++i)
            w.word(4 + 4 * i, s.status[i], 4);
        return w.take();
    }
    case record::kHoOverhead:
    case record::kLoOverhead: {
        const OtnOverheadMonitor &m = s.overhead[item == record::kLoOverhead ? 1 : 0];
        Writer w(record::kOverheadSize, big);
        w.byte(4, m.flags);
        w.byte(7, m.psi);
        // The overhead has the 64 bytes from 8 to 71, directly before the frame at 72.
        w.copy(8, m.overhead);
        w.copy(72, m.frame);
        return w.take();
    }
    case record::kTti: {
        Writer w(record::kTtiSize, big);
        w.byte(4, s.ttiValid);
        for (std::size_t k = 0; k < s.tti.size(); ++k)
            w.copy(8 + 64 * k, s.tti[k]);
        return w.take();
    }
    case record::kHoFtfl:
    case record::kLoFtfl: {
        const OtnFtflMonitor &m = s.ftfl[item == record::kLoFtfl ? 1 : 0];
        Writer w(record::kFtflSize, big);
        w.byte(4, m.flags);
        w.copy(8, m.forward);
        w.copy(136, m.backward);
        return w.take();
    }
    case record::kChannelMap: {
        Writer w(record::kChannelMapSize, big);
        w.byte(4, s.channelMapValid ? 1 : 0);
        w.copy(8, s.channelMap);
        return w.take();
    }
    case record::kStuffMax:
    case record::kStuffMin: {
        const OtnStuffMonitor &m = s.stuff[item == record::kStuffMin ? 1 : 0];
        Writer w(record::kStuffSize, big);
        w.word(2, m.echo, 2);
        w.word(4, m.cmt, 4);
        w.copy(8, m.map);
        return w.take();
    }
    case record::kDelay: {
        Writer w(record::kDelaySize, big);
        w.word(2, s.delayValid16, 2);
        w.word(4, s.delayValid32a, 4);
        w.word(8, s.delayValid32b, 4);
        // Three tables are filled side by side for the seven delays: 4 values (16 bytes), 5
        // history entries (20 bytes) and one count (4 bytes) per delay. For d = 2 these lie 32, 40
        // and 8 bytes into their tables.
        for (std::size_t d = 0; d < 7; ++d) {
            for (std::size_t v = 0; v < 4; ++v)
                w.word(record::kDelayValuesAt + 16 * d + 4 * v, s.delayValues[d][v], 4);
            for (std::size_t h = 0; h < 5; ++h)
                w.word(record::kDelayHistoryAt + 20 * d + 4 * h, s.delayHistory[d][h], 4);
            w.word(record::kDelayCountsAt + 4 * d, s.delayCounts[d], 4);
        }
        for (std::size_t k = 0; k < 8; ++k)
            w.word(record::kDelayTriggersAt + 4 * k, s.delayTriggers[k], 4);
        return w.take();
    }
    case record::kAps: {
        Writer w(record::kApsSize, big);
        w.word(2, s.apsValid, 2);
        for (std::size_t k = 0; k < s.apsTimes.size(); ++k)
            w.word(4 + 4 * k, s.apsTimes[k], 4);
        w.word(40, s.apsUpdates, 4);
        w.word(44, s.apsCount, 4);
        return w.take();
    }
    default:
        // Empty means that the item is not known; block relies on this to return nullopt.
        return {};
    }
}

namespace
{

// Reads two bytes without a bounds check; the caller must have checked that at + 1 is inside p.
uint16_t ParamWord(std::span<const uint8_t> p, std::size_t at, bool big)
{
    return big ? static_cast<uint16_t>(p[at] << 8 | p[at + 1])
               : static_cast<uint16_t>(p[at + 1] << 8 | p[at]);
}

// The capture type of an operation code 12-20 and what the code does there.
struct CaptureOperation {
    int type = -1;
    enum { Start, Stop, Trigger } what = Start;
};
// Codes come in threes per capture type, in the order start, stop, trigger. Code 16 gives (16 -
// 12) / 3 = 1 and (16 - 12) % 3 = 1, the stop of type 1. Outside 12-20 the type stays -1, which
// callers must test before using it as an index.
CaptureOperation CaptureOperationOf(uint32_t code)
{
    if (code < 12 || code > 20)
        return {};
    CaptureOperation op;
    op.type = static_cast<int>((code - 12) / 3);
    op.what = static_cast<decltype(op.what)>((code - 12) % 3);
    return op;
}

// The status bits of the capture types: running, triggered (none for GMP).
constexpr uint32_t kCaptureRunningBit[3] = {1u << 9, 1u << 11, 1u << 12};
// The zero for type 2 lets block OR the entry in without a special case.
constexpr uint32_t kCaptureTriggerBit[3] = {1u << 8, 1u << 10, 0};
constexpr uint32_t kDelayEndBit = 1u << 6;
constexpr uint32_t kApsEndBit = 1u << 7;

} // namespace

// Builds the reply to a capture read. The parameter holds two 16-bit words: first record and
// number of records for OH and GMP, frame index and part index for frames. A parameter under four
// bytes or an unknown item gives nullopt. The fault argument distorts chosen fields so that a
// client's checks can be exercised.
std::optional<std::vector<uint8_t>> EncodeOtnCaptureReply(const OtnCaptureScript &script, uint16_t item,
                                                          std::span<const uint8_t> param, bool big,
                                                          bool triggered, CaptureReplyFault fault)
{
    if (param.size() < 4)
        return std::nullopt;
    const uint32_t first = ParamWord(param, 0, big);
    const uint32_t second = ParamWord(param, 2, big);
    std::vector<uint8_t> out;
    // Common head of the replies: record count at 2, trigger position at 4 and total at 6. Without
    // a trigger the position is 0xFFFF.
    auto head = [&](std::size_t size, uint32_t n, uint16_t trigger, uint32_t total) {
        Writer w(size, big);
        w.word(2,
               fault == CaptureReplyFault::MoreThanAsked ? n + 1
               : fault == CaptureReplyFault::NoRecords   ? 0
                                                         : n,
               2);
        w.word(4, triggered ? trigger : 0xFFFF, 2);
        uint32_t t = total;
        if (fault == CaptureReplyFault::TotalTooLarge)
            t = 513; // beyond the 512 frames an OH capture holds
        else if (fault == CaptureReplyFault::BeyondTotal && n > 0)
            t = first + n - 1;
        w.word(6, t, 2);
        return w;
    };
    if (item == kOtnOhCaptureItem || item == kOtnGmpCaptureItem) {
        const bool oh = item == kOtnOhCaptureItem;
        const uint32_t total = static_cast<uint32_t>(oh ? script.oh.size() : script.gmp.size());
        // Testing first against total keeps the unsigned subtraction from wrapping. With 512
        // frames, a request for 50 from 500 is cut to 12, and one from 512 gets none.
        const uint32_t n = first >= total ? 0 : std::min(second, total - first);
        // Kept apart from n because the faults treat them differently: MoreThanAsked raises the
        // announced count but not the records carried, while NoRecords drops both to zero.
        const uint32_t carried = fault == CaptureReplyFault::NoRecords ? 0 : n;
        const std::size_t size = 12 + carried * (oh ? 68 : 8);
        Writer w = head(size, n, oh ? script.ohTrigger : script.gmpTrigger, total);
        for (uint32_t i = 0; i < carried; ++i) {
            if (oh) {
                const OtnCaptureScript::OhFrame &f = script.oh[first + i];
                // All frames come first and their valid-row words follow as a block. For 3 frames
                // the size is 12 + 3 * 68 = 216, with frames from 12 and row words from 12 + 192 =
                // 204.
                w.copy(12 + 64 * i, f.bytes);
                w.word(12 + 64 * carried + 4 * i, f.validRows, 4);
            } else {
                w.copy(12 + 8 * i, script.gmp[first + i]);
            }
        }
        out = w.take();
    } else if (item == kOtnFrameCaptureItem) {
        const uint32_t total =
            script.frameParts != 0 ? script.frameParts : static_cast<uint32_t>(script.frames.size() * 12);
        Writer w = head(1376, 0, script.frameTrigger, total);
        // The reply keeps its 1376 bytes (12 head, 1360 data, 4 valid words) even for a frame or
        // part that doesn't exist; data and valid words then stay zero.
        if (first < script.frames.size() && second < 12) {
            const OtnCaptureScript::Frame &f = script.frames[first];
            for (std::size_t k = 0; k < 1360 && second * 1360 + k < f.bytes.size(); ++k)
                w.byte(12 + k, f.bytes[second * 1360 + k]);
            w.word(1372, fault == CaptureReplyFault::ValidTooLarge ? 205 : f.validWords, 4);
        }
        out = w.take();
    } else {
        return std::nullopt;
    }
    // Drops the last byte while the head still describes the full reply.
    if (fault == CaptureReplyFault::Short && !out.empty())
        out.pop_back();
    return out;
}

OtnScenario DefaultOtnScenario()
{
    OtnScenario s;
    s.growing = true;
    // One period's counts: a few errors in a second's worth of bits.
    const struct {
        int counter;
        uint64_t value;
    } counts[] = {{ciSmBIP8Count, 2},     {ciSmBIP8Denom, 111809973568},
                  {ciOduhPmBIP8Count, 1}, {ciPmBIP8Denom, 104794445815},
                  {ciBitErrorCount, 3},   {ciBitErrorDenom, 104355975330}};
    for (const auto &c : counts) {
        s.current[{c.counter, 0}] = {c.value, 1};
        // The accumulated side starts at zero with the same flags and is filled by advance as the
        // current record is read.
        s.accumulated[{c.counter, 0}] = {0, 1};
    }
    // Every lane and single status measured, none in its alarm state.
    s.status[0] = 0xFFFFF; // stability lanes valid
    s.status[2] = 0x7FFF;  // single statuses valid
    s.status[4] = 0xFFFFF; // marker lock lanes valid
    s.overhead[0].flags = 0x7;
    s.overhead[0].psi = 0x21;
    // The capture memory: OH frames numbered in their MFAS byte with a PSI
    // of 0x21, every eighth frame with only two valid rows; two frames of
    // counting bytes, the second half valid; GMP records with a Cm(t)
    // moving around 14528 and a CRC error now and then.
    OtnCaptureScript &c = s.capture;
    c.oh.resize(512);
    for (std::size_t f = 0; f < c.oh.size(); ++f) {
        auto &bytes = c.oh[f].bytes;
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<uint8_t>(k);
        // The cast keeps the low 8 bits, so the number repeats every 256 frames: frame 300 carries
        // 44.
        bytes[6] = static_cast<uint8_t>(f); // MFAS
        bytes[3 * 16 + 14] = 0x21;          // PSI
        c.oh[f].validRows = f % 8 == 7 ? 2 : 4;
    }
    c.ohTrigger = 256;
    c.frames.resize(2);
    for (std::size_t f = 0; f < c.frames.size(); ++f)
        for (std::size_t k = 0; k < c.frames[f].bytes.size(); ++k)
            c.frames[f].bytes[k] = static_cast<uint8_t>((k + f) & 0xFF);
    c.frames[1].validWords = 102;
    c.frameTrigger = 1;
    c.gmp.resize(300);
    for (std::size_t i = 0; i < c.gmp.size(); ++i) {
        const uint16_t cm = static_cast<uint16_t>(14527 + i % 3);
        const uint16_t cnd = static_cast<uint16_t>(i % 8);
        // For i = 9 the record is 38 BF 23 11 38 BF 00 01: cm is 14527 (0x38BF), the third byte
        // takes its every-tenth value, the fourth is 17 + 0, and cnd is 9 % 8 = 1.
        c.gmp[i] = {static_cast<uint8_t>(cm >> 8),
                    static_cast<uint8_t>(cm),
                    static_cast<uint8_t>(i % 10 == 9 ? 0x23 : 0x03),
                    static_cast<uint8_t>(17 + i % 3),
                    static_cast<uint8_t>(cm >> 8),
                    static_cast<uint8_t>(cm),
                    static_cast<uint8_t>(cnd >> 8),
                    static_cast<uint8_t>(cnd)};
    }
    return s;
}

OtnModule::OtnModule(OtnScenario scenario) : scenario_(std::move(scenario)) {}

void OtnModule::setScenario(OtnScenario scenario)
{
    std::lock_guard<std::mutex> g(mutex_);
    scenario_ = std::move(scenario);
}

OtnScenario OtnModule::scenario() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return scenario_;
}

// The caller must hold mutex_. Counters in the current set add up, and a key missing from the
// accumulated side is created by the lookup. Flags are replaced by the latest ones, and time moves
// on at every second period.
void OtnModule::advance()
{
    ++periods_;
    for (const auto &[key, count] : scenario_.current) {
        OtnCount &acc = scenario_.accumulated[key];
        acc.value += count.value;
        acc.flags = count.flags;
    }
    if (periods_ % 2 == 0)
        ++scenario_.time;
}

std::optional<std::vector<uint8_t>> OtnModule::block(uint32_t item, bool bigEndian)
{
    std::lock_guard<std::mutex> g(mutex_);
    // Just one of the records drives the clock, so a client that fetches several records per cycle
    // still moves the scenario on by one period.
    if (scenario_.growing && item == record::kHoCurrent)
        advance();
    // On a live module a running delay or APS measurement has a new result
    // at every read; a scripted one shows what its script says.
    if (scenario_.growing && delayRunning_ && item == record::kDelay)
        for (uint32_t &count : scenario_.delayCounts)
            ++count;
    if (scenario_.growing && apsRunning_ && item == record::kAps) {
        ++scenario_.apsUpdates;
        ++scenario_.apsCount;
    }
    // Running bits are added to a copy, so they don't stay in the scenario and are gone from the
    // next read once the operation stops.
    OtnScenario shown;
    const OtnScenario *from = &scenario_;
    if (item == record::kStatuses) {
        uint32_t bits = 0;
        // The value -1 means that no capture runs and must not reach the bit tables as an index.
        if (captureRunning_ >= 0) {
            bits |= kCaptureRunningBit[captureRunning_];
            if (captureTriggered_)
                bits |= kCaptureTriggerBit[captureRunning_];
        }
        if (delayRunning_)
            bits |= kDelayEndBit;
        if (apsRunning_)
            bits |= kApsEndBit;
        if (bits != 0) {
            shown = scenario_;
            // The same bits go into words 2 and 3. A running, triggered capture of type 0 adds
            // 0x200 | 0x100 = 0x300 to both.
            shown.status[2] |= bits;
            shown.status[3] |= bits;
            from = &shown;
        }
    }
    std::vector<uint8_t> bytes = EncodeOtnRecord(*from, item, bigEndian);
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

void OtnModule::operated(uint32_t code)
{
    std::lock_guard<std::mutex> g(mutex_);
    switch (code) {
    // The odd code of each pair starts the measurement and the even one stops it: 21 sets
    // apsRunning_ and 22 clears it, and 23 and 24 do the same for the delay.
    case 21:
    case 22:
        apsRunning_ = code == 21;
        return;
    case 23:
    case 24:
        delayRunning_ = code == 23;
        return;
    default:
        break;
    }
    const CaptureOperation op = CaptureOperationOf(code);
    if (op.type < 0)
        return;
    switch (op.what) {
    case CaptureOperation::Start:
        captureRunning_ = op.type;
        // captureType_ outlives a stop, unlike captureRunning_, so the captured data can still be
        // read afterwards.
        captureType_ = op.type;
        // Type 2 doesn't trigger by itself at the start, whatever the script says.
        captureTriggered_ = scenario_.capture.triggers && op.type != 2;
        // Reads are counted from the start of a capture, which gives faultRead a fixed origin.
        captureReads_ = 0;
        break;
    case CaptureOperation::Stop:
        // A stop or trigger for a type other than the running one is ignored.
        if (captureRunning_ == op.type)
            captureRunning_ = -1;
        break;
    case CaptureOperation::Trigger:
        if (captureRunning_ == op.type)
            captureTriggered_ = true;
        break;
    }
}

std::optional<MeasureSource::DataAnswer> OtnModule::moduleData(uint16_t id, std::span<const uint8_t> param,
                                                               bool bigEndian)
{
    std::lock_guard<std::mutex> g(mutex_);
    // The capture items must have consecutive ids in the order of the capture types, because the
    // offset from kOtnOhCaptureItem is compared with captureType_ below.
    if (id < kOtnOhCaptureItem || id > kOtnGmpCaptureItem)
        return std::nullopt;
    const OtnCaptureScript &script = scenario_.capture;
    const CaptureReplyFault fault =
        captureReads_++ == script.faultRead ? script.fault : CaptureReplyFault::None;
    // The memory keeps what the last capture of the type found; a type not
    // captured since the module came up is empty.
    OtnCaptureScript empty;
    const OtnCaptureScript &memory = captureType_ == id - kOtnOhCaptureItem ? script : empty;
    std::optional<std::vector<uint8_t>> bytes =
        EncodeOtnCaptureReply(memory, id, param, bigEndian, captureTriggered_, fault);
    if (!bytes)
        return std::nullopt;
    // For WrongItem the data stays as asked and just the item id in the answer changes.
    return DataAnswer{fault == CaptureReplyFault::WrongItem ? uint16_t{3} : id, std::move(*bytes)};
}

int OtnModule::captureRunning() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return captureRunning_;
}

uint32_t OtnModule::captureReads() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return captureReads_;
}

std::string OtnApplicationName(uint32_t slot)
{
    return "OTN" + std::to_string(slot);
}

const std::map<uint16_t, uint16_t> &OtnItemWidths()
{
    // Built on the first call and kept for later ones, since registering all the parameters for
    // seven modes is repeated work with the same result.
    static const std::map<uint16_t, uint16_t> widths = [] {
        std::map<uint16_t, uint16_t> w;
        // The table follows the running application's build: each build is
        // registered under an application object of its own for the time
        // of its registration.
        framework::TAppBase *const running = framework::AppInstance;
        for (const int mode : {1, 6, 10, 11, 12, 13, 14}) {
            framework::TAppBase build(0x602, "OTN", mode);
            framework::AppInstance = &build;
            framework::TParamMgr params(true);
            otn::RegisterOtnParameters(params, mode);
            // The global pointer is put back before build goes out of scope, so it isn't left
            // pointing at a destroyed object.
            framework::AppInstance = running;
            for (int i = 0; i < params.Count(); ++i)
                w[params[i]->ID()] = static_cast<uint16_t>(params[i]->BinarySize());
        }
        return w;
    }();
    return widths;
}

std::shared_ptr<OtnModule> AddOtnModule(UnitLinkUnit &unit, uint32_t slot, bool bigEndian)
{
    ModuleApplication app;
    app.bigEndian = bigEndian;
    app.itemWidths = OtnItemWidths();
    auto module = std::make_shared<OtnModule>(DefaultOtnScenario());
    app.source = module;
    const std::string name = OtnApplicationName(slot);
    // The application is registered under the name first, and the slot is then pointed at that
    // name.
    unit.defineApplication(name, std::move(app));
    unit.setPersonality(slot, name);
    return module;
}

namespace
{

// Reads a value and optional flags from 0 to 3. With "5" alone the flags stay 1, because a read
// that meets the end of the input before any character leaves the variable as it was. With "5 x"
// the second read fails before the end, so the statement is refused.
bool ReadCount(std::istream &in, OtnCount &c)
{
    unsigned long long value = 0;
    if (!(in >> value))
        return false;
    c.value = value;
    unsigned flags = 1;
    if (in >> flags) {
        if (flags > 3)
            return false;
    } else if (!in.eof()) {
        return false;
    }
    c.flags = static_cast<uint8_t>(flags);
    return true;
}

// Two digits make one byte, so an odd length is refused, as is text for more than maxBytes. On
// failure out may hold the bytes decoded so far.
bool ReadHex(const std::string &text, std::vector<uint8_t> &out, std::size_t maxBytes)
{
    if (text.size() % 2 != 0 || text.size() / 2 > maxBytes)
        return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char *end = nullptr;
        const std::string pair = text.substr(i, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        // strtol stops at the first character that isn't a digit: for "1G" end points at G, so the
        // pair is refused instead of being read as 1.
        if (end == nullptr || *end != '\0')
            return false;
        out.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// A missing word leaves the array unchanged and succeeds just when optional is set. Shorter data
// is padded with zeros: "0A1B" into 64 bytes gives 0A 1B and 62 zeros. The array is first touched
// after the text has decoded, so bad hex doesn't alter it.
template <std::size_t N> bool ReadBytes(std::istream &in, std::array<uint8_t, N> &to, bool optional)
{
    std::string hex;
    if (!(in >> hex))
        return optional;
    std::vector<uint8_t> bytes;
    if (!ReadHex(hex, bytes, N))
        return false;
    to.fill(0);
    std::copy(bytes.begin(), bytes.end(), to.begin());
    return true;
}

bool ReadLayer(std::istream &in, std::size_t &layer)
{
    std::string name;
    if (!(in >> name) || (name != "ho" && name != "lo"))
        return false;
    layer = name == "lo" ? 1 : 0;
    return true;
}

// Needs all N values. They are stored as they are read, so a list that breaks off returns false
// with its first values already in place.
template <class T, std::size_t N> bool ReadAll(std::istream &in, std::array<T, N> &to)
{
    for (T &v : to)
        if (!(in >> v))
            return false;
    return true;
}

bool ReadOnOff(std::istream &in, bool &on)
{
    std::string word;
    if (!(in >> word) || (word != "on" && word != "off"))
        return false;
    on = word == "on";
    return true;
}

} // namespace

// Applies one statement to the scenario and returns false if it is unknown or malformed. Some
// branches leave the stream in hexadecimal mode or at its end, so the caller should give each
// statement a fresh stream.
bool ApplyOtnStatement(OtnScenario &s, const std::string &what, std::istream &in)
{
    const auto side = [&](std::string &name) {
        return static_cast<bool>(in >> name) && (name == "current" || name == "accumulated");
    };
    if (what == "counter") {
        std::string name;
        int number = 0, lane = 0;
        OtnCount c;
        // number is checked before IsLaneCounter uses it. A counter without lanes accepts lane 0
        // alone, which is the key under which CounterRecord looks it up.
        if (!side(name) || !(in >> number >> lane) || number < 0 || number >= kCounterCount || lane < 0 ||
            lane >= (IsLaneCounter(number) ? kLanePlaces : 1) || !ReadCount(in, c))
            return false;
        (name == "current" ? s.current : s.accumulated)[{number, lane}] = c;
        return true;
    }
    if (what == "valid") {
        std::string name;
        unsigned word = 0;
        if (!side(name) || !(in >> word) || word > 0xFFFF)
            return false;
        (name == "current" ? s.currentValid : s.accumulatedValid) = static_cast<uint16_t>(word);
        return true;
    }
    if (what == "time")
        return static_cast<bool>(in >> s.time);
    if (what == "grow")
        return ReadOnOff(in, s.growing);
    if (what == "monitor") {
        int number = 0, lane = 0;
        OtnCount c;
        // The value is limited to 32 bits because the monitors record stores it in four bytes,
        // unlike the 8-byte counters.
        if (!(in >> number >> lane) || number < 0 || number >= kMonitorCount || lane < 0 ||
            lane >= kLanePlaces || !ReadCount(in, c) || c.value > 0xFFFFFFFFull)
            return false;
        s.monitors[{number, lane}] = c;
        return true;
    }
    if (what == "status") {
        unsigned word = 0;
        uint32_t value = 0;
        if (!(in >> word >> std::hex >> value) || word >= s.status.size())
            return false;
        s.status[word] = value;
        return true;
    }
    if (what == "overhead") {
        std::size_t layer = 0;
        unsigned flags = 0, psi = 0;
        // Flags are decimal and the PSI is hexadecimal: "ho 7 21" sets flags 7 and PSI 0x21. The
        // base is switched back afterwards because std::hex stays in force on a stream.
        if (!ReadLayer(in, layer) || !(in >> flags >> std::hex >> psi >> std::dec) || flags > 7 || psi > 255)
            return false;
        // Works on a copy, so a bad byte string leaves the layer as it was. Byte strings that are
        // left out keep their old contents.
        OtnOverheadMonitor next = s.overhead[layer];
        next.flags = static_cast<uint8_t>(flags);
        next.psi = static_cast<uint8_t>(psi);
        if (!ReadBytes(in, next.overhead, true) || !ReadBytes(in, next.frame, true))
            return false;
        s.overhead[layer] = next;
        return true;
    }
    if (what == "tti") {
        unsigned valid = 0, index = 0;
        if (!(in >> std::hex >> valid >> std::dec) || valid > 255)
            return false;
        // The index and its bytes are optional together: "ff" alone sets the valid byte, while an
        // index without bytes is refused. The eof test tells a missing index from an unreadable
        // one.
        if (in >> index) {
            if (index >= s.tti.size() || !ReadBytes(in, s.tti[index], false))
                return false;
        } else if (!in.eof()) {
            return false;
        }
        s.ttiValid = static_cast<uint8_t>(valid);
        return true;
    }
    if (what == "ftfl") {
        std::size_t layer = 0;
        unsigned flags = 0;
        if (!ReadLayer(in, layer) || !(in >> flags) || flags > 3)
            return false;
        OtnFtflMonitor next = s.ftfl[layer];
        next.flags = static_cast<uint8_t>(flags);
        if (!ReadBytes(in, next.forward, true) || !ReadBytes(in, next.backward, true))
            return false;
        s.ftfl[layer] = next;
        return true;
    }
    if (what == "chmap") {
        unsigned valid = 0, slot = 0, byte = 0;
        if (!(in >> valid) || valid > 1)
            return false;
        s.channelMapValid = valid == 1;
        // Takes pairs of a decimal slot and a hexadecimal byte: "1 0 21 5 a3" sets slot 0 to 0x21
        // and slot 5 to 0xA3. Slots not named keep their values.
        while (in >> slot) {
            if (!(in >> std::hex >> byte >> std::dec) || slot >= s.channelMap.size() || byte > 255)
                return false;
            s.channelMap[slot] = static_cast<uint8_t>(byte);
        }
        // The loop ends when no slot can be read; that is correct at the end of the text but an
        // error if other characters are left.
        return in.eof();
    }
    if (what == "stuff") {
        std::string which, hex;
        unsigned echo = 0;
        uint32_t cmt = 0;
        if (!(in >> which >> std::hex >> echo >> std::dec >> cmt) || (which != "max" && which != "min") ||
            echo > 0xFFFF)
            return false;
        OtnStuffMonitor &m = s.stuff[which == "min" ? 1 : 0];
        std::vector<uint8_t> map;
        if (in >> hex) {
            if (!ReadHex(hex, map, record::kStuffMapSize))
                return false;
            // Padded with zeros to the full record size, so a short map also clears the rest of
            // the old one. Without a map word the old map stays.
            map.resize(record::kStuffMapSize, 0);
            m.map = map;
        }
        m.echo = static_cast<uint16_t>(echo);
        m.cmt = cmt;
        return true;
    }
    if (what == "delay") {
        std::string part;
        if (!(in >> part))
            return false;
        if (part == "valid") {
            uint32_t a = 0, b = 0, c = 0;
            if (!(in >> std::hex >> a >> b >> c) || a > 0xFFFF)
                return false;
            s.delayValid16 = static_cast<uint16_t>(a);
            s.delayValid32a = b;
            s.delayValid32b = c;
            return true;
        }
        if (part == "triggers")
            return ReadAll(in, s.delayTriggers);
        if (part == "counts")
            return ReadAll(in, s.delayCounts);
        unsigned delay = 0;
        // Delays are numbered from 1 to 7 in the text and from 0 in the arrays, so "value 3" fills
        // delayValues[2]. The parts without a delay number have returned before this point.
        if (!(in >> delay) || delay < 1 || delay > 7)
            return false;
        if (part == "value")
            return ReadAll(in, s.delayValues[delay - 1]);
        if (part == "history")
            return ReadAll(in, s.delayHistory[delay - 1]);
        return false;
    }
    if (what == "aps") {
        std::string part;
        if (!(in >> part))
            return false;
        if (part == "valid") {
            unsigned valid = 0;
            if (!(in >> std::hex >> valid) || valid > 0xFFFF)
                return false;
            s.apsValid = static_cast<uint16_t>(valid);
            return true;
        }
        if (part == "times")
            return ReadAll(in, s.apsTimes);
        if (part == "counts")
            return static_cast<bool>(in >> s.apsUpdates >> s.apsCount);
        return false;
    }
    return false;
}

} // namespace emulator
