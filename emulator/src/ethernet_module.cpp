/*
 * Plays an Ethernet module of the emulated unit, answering block reads, data requests and
 * operation codes from a scenario of ready values and scripts. operated() starts and stops
 * functions and fills the capture memory, which moduleData() then serves; block() encodes the rest
 * through EncodeEthernetBlock. The scripted ping and address resolution advance by reads, not by
 * time, so the number of reads a client makes decides what it sees. The methods called from
 * outside take one mutex, while startCapture, scriptedPingBlock and advanceResolve rely on their
 * caller holding it.
 */
#include "emulator/ethernet_module.h"

#include "app/EthernetParams.h"
#include "emulator/unitlink.h"
#include "engine/StreamData.h"

#include <initializer_list>

namespace emulator
{
namespace
{

// A block being written, field by field, in the module's byte order.
class BlockWriter
{
  public:
    // Starts zeroed, so a field that is not written reads as zero; the encoders use this for items
    // the scenario lacks.
    BlockWriter(std::size_t size, bool bigEndian) : bytes_(size, 0), big_(bigEndian) {}
    // Writes the low size bytes of value and drops the rest: 0x1234 in two bytes is 12 34 in big
    // endian, 34 12 otherwise. A position past the block throws through at() instead of writing
    // outside it.
    void word(std::size_t at, uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i) {
            const int shift = big_ ? 8 * (size - 1 - i) : 8 * i;
            bytes_.at(at + static_cast<std::size_t>(i)) = static_cast<uint8_t>(value >> shift);
        }
    }
    // The flag byte comes first, so an item takes size + 1 bytes.
    void item(std::size_t at, const EthernetCount &c, int size)
    {
        bytes_.at(at) = c.flags;
        word(at + 1, c.value, size);
    }
    void raw(std::size_t at, const uint8_t *data, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            bytes_.at(at + i) = data[i];
    }
    // Moves the bytes out, so this has to be the last call on a writer.
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
    bool big_;
};

// Signed nanoseconds as the module's time word: ns, us, ms (10 bits each),
// seconds, minutes (6 bits each), then the sign (1 positive).
uint64_t timeWord(int64_t ns)
{
    const bool positive = ns >= 0;
    // Negating as unsigned gives the right magnitude even for the lowest int64_t, where a signed
    // negation would overflow.
    uint64_t n = positive ? static_cast<uint64_t>(ns) : 0 - static_cast<uint64_t>(ns);
    const uint64_t nano = n % 1000, micro = n / 1000 % 1000, milli = n / 1000000 % 1000;
    const uint64_t secs = n / 1000000000;
    // Minutes stop at 63, the most six bits hold, while the seconds go on: 64 min 5 s is sent as
    // 63 min 5 s.
    const uint64_t minutes = secs / 60 > 63 ? 63 : secs / 60;
    // 1500 ns becomes 500 | 1 << 10 = 1524 with bit 42 set; -1500 ns is 1524 with that bit clear.
    return nano | micro << 10 | milli << 20 | (secs % 60) << 30 | minutes << 36 |
           static_cast<uint64_t>(positive ? 1 : 0) << 42;
}

// A counter block by its layout: the update word, the elapsed seconds, then
// every item the scenario holds (the others stay invalid).
std::vector<uint8_t> counterBlock(const ethernet::TCounterBlockLayout &layout,
                                  const std::map<EthernetScenario::Key, EthernetCount> &side, uint16_t update,
                                  uint32_t seconds, bool big)
{
    using ethernet::kItemSize;
    BlockWriter w(layout.Size, big);
    w.word(ethernet::counter_block::kUpdateAt, update, 2);
    w.word(ethernet::counter_block::kSecondsAt, seconds, 4);
    // The scenario keeps time counters as signed nanoseconds, and they become time words only
    // here, on a copy, so the stored value stays usable for other reads.
    const auto put = [&](std::size_t at, int counter, int place) {
        const auto it = side.find({counter, place});
        if (it == side.end())
            return; // not valid
        EthernetCount c = it->second;
        if (ethernet::IsTimeCounter(counter))
            c.value = timeWord(static_cast<int64_t>(c.value));
        w.item(at, c, 8);
    };
    // A run is one counter with several places side by side. The two lists below hold a different
    // counter at each position, so their place is 0.
    for (const ethernet::TBlockRun &r : layout.Runs)
        for (int k = 0; k < r.Places; ++k)
            put(r.At + kItemSize * static_cast<std::size_t>(k), r.Item, k);
    for (std::size_t i = 0; i < layout.List.size(); ++i)
        put(layout.ListAt + kItemSize * i, layout.List[i], 0);
    for (std::size_t i = 0; i < ethernet::kTrafficCounterList.size(); ++i)
        put(layout.TrafficAt + kItemSize * i, ethernet::kTrafficCounterList[i], 0);
    return w.take();
}

// The form of a run sets both the width of the value and the step between places, so the two have
// to agree. Monitors the scenario lacks stay zero.
std::vector<uint8_t> monitorBlock(const EthernetScenario &s, bool big)
{
    BlockWriter w(ethernet::kMonitorsSize, big);
    for (const ethernet::TBlockRun &r : ethernet::kMonitorRuns)
        for (int k = 0; k < r.Places; ++k) {
            const auto it = s.monitors.find({r.Item, k});
            if (it != s.monitors.end())
                w.item(r.At + ethernet::ItemSize(r.Form) * static_cast<std::size_t>(k), it->second,
                       r.Form == ethernet::bfShort ? 4 : 8);
        }
    return w.take();
}

std::vector<uint8_t> statusBlock(const EthernetScenario &s, bool big)
{
    using namespace ethernet::status_block;
    BlockWriter w(ethernet::kStatusesSize, big);
    for (std::size_t g = 0; g < kGroupCount; ++g)
        for (std::size_t k = 0; k < kWordCount; ++k)
            w.word(WordAt(g, k), s.status[g][k], static_cast<int>(kWordSize));
    return w.take();
}

// The history entries are written whatever pingHistoryMask says. While a scripted ping runs,
// clearing the mask is all that marks them as absent.
std::vector<uint8_t> pingBlock(const EthernetScenario &s, bool big)
{
    using namespace ethernet::ping_block;
    BlockWriter w(ethernet::kPingSize, big);
    w.word(kValidAt, s.pingValid, 2);
    w.word(kStatusAt, s.pingStatus, 4);
    for (std::size_t i = 0; i < s.pingTotals.size(); ++i)
        w.word(kTotalsAt + 4 * i, s.pingTotals[i], 4);
    w.word(kHistoryMaskAt, s.pingHistoryMask, 4);
    for (std::size_t n = 0; n < s.pingHistory.size(); ++n) {
        const EthernetPingEntry &e = s.pingHistory[n];
        const std::size_t at = kHistoryAt + kEntrySize * n;
        w.raw(at + kAddress, e.address.data(), e.address.size());
        w.word(at + kSize, e.size, 4);
        w.word(at + kTtl, e.ttl, 4);
        w.word(at + kTime, e.time, 4);
    }
    return w.take();
}

// Bit n stands for record n, so valid entries 0 and 2 give 5. It follows the script alone, not how
// far a resolve has come.
uint16_t arpMask(const EthernetScenario &s)
{
    uint16_t mask = 0;
    for (std::size_t n = 0; n < s.arp.size(); ++n)
        if (s.arp[n].valid)
            mask = static_cast<uint16_t>(mask | 1u << n);
    return mask;
}

// An unserved block comes back empty, which block() turns into no answer. Otherwise the full block
// is laid out first and then cut.
std::vector<uint8_t> mdioBlock(const EthernetMdioInfo &m, bool bigEndian)
{
    if (!m.served)
        return {};
    using namespace ethernet::mdio_block;
    BlockWriter w(kSize, bigEndian);
    w.word(kStatusAt, m.status, 2);
    const std::pair<std::size_t, const EthernetMdioItem *> items[] = {{kMdioVersionAt, &m.mdioVersion},
                                                                      {kHwRevisionAt, &m.hardwareRevision},
                                                                      {kModuleHwAt, &m.moduleHardware},
                                                                      {kModuleFwAt, &m.moduleFirmware},
                                                                      {kModuleStateAt, &m.moduleState}};
    for (const auto &[at, item] : items) {
        w.raw(at, &item->flags, 1);
        w.word(at + 1, item->value, 4);
    }
    const std::pair<std::size_t, const EthernetMdioText *> texts[] = {
        {kVendorNameAt, &m.vendorName},
        {kVendorPartAt, &m.vendorPartNumber},
        {kVendorSerialAt, &m.vendorSerialNumber}};
    for (const auto &[at, text] : texts) {
        w.raw(at, &text->flags, 1);
        w.raw(at + 1, text->bytes.data(), text->bytes.size());
    }
    std::vector<uint8_t> bytes = w.take();
    // A shorter length cuts the tail off, even in the middle of a field; a longer one adds
    // nothing.
    if (m.length < bytes.size())
        bytes.resize(m.length);
    return bytes;
}

} // namespace

// Writes all 16 records whatever the mask says, so the block keeps its size. The mask is passed
// apart from the records because validity comes from the scenario and progress from the module.
std::vector<uint8_t> EncodeArpBlock(uint16_t validMask, const std::array<EthernetArpRecord, 16> &records,
                                    bool bigEndian)
{
    using namespace ethernet::arp_block;
    BlockWriter w(kSize, bigEndian);
    w.word(kMaskOffset, validMask, 2);
    for (std::size_t n = 0; n < records.size(); ++n) {
        const EthernetArpRecord &r = records[n];
        const std::size_t at = kRecordOffset + kRecordSize * n;
        w.word(at + kArpState, r.arpState, 4);
        w.raw(at + kMac, r.mac.data(), r.mac.size());
        w.word(at + kPingState, r.pingState, 4);
        w.word(at + kPingReplies, r.pingReplies, 4);
        w.word(at + kPingRequests, r.pingRequests, 4);
    }
    return w.take();
}

// Depends on its arguments alone. Whatever the module knows about running functions has to be put
// into a copy of the scenario first, as block() and scriptedPingBlock() do. An unknown item gives
// an empty block.
std::vector<uint8_t> EncodeEthernetBlock(const EthernetScenario &s, uint32_t item, bool bigEndian)
{
    switch (item) {
    case ethernet_blocks::kCurrentCounters:
        return counterBlock(ethernet::kCurrentCounterLayout, s.current, s.currentUpdate, s.elapsedSeconds,
                            bigEndian);
    case ethernet_blocks::kAccumCounters:
        return counterBlock(ethernet::kAccumCounterLayout, s.accumulated, s.accumulatedUpdate,
                            s.elapsedSeconds, bigEndian);
    case ethernet_blocks::kMonitors:
        return monitorBlock(s, bigEndian);
    case ethernet_blocks::kStatuses:
        return statusBlock(s, bigEndian);
    case ethernet_blocks::kGarp: {
        BlockWriter w(ethernet::kGarpSize, bigEndian);
        w.word(ethernet::garp_block::kValidAt, s.garpValid, 2);
        w.word(ethernet::garp_block::kCountAt, s.garpCount, 4);
        return w.take();
    }
    case ethernet_blocks::kPing:
        return pingBlock(s, bigEndian);
    case ethernet_blocks::kArp:
        // The scenario has no resolve progress, so the records are blank. EthernetModule::block()
        // answers this item itself with its own records.
        return EncodeArpBlock(arpMask(s), {}, bigEndian);
    case ethernet_blocks::kMdioInformation:
        return mdioBlock(s.mdio, bigEndian);
    default:
        return {};
    }
}

// With live set, block() asks liveBlock first; the monitors and statuses given here serve the
// items it declines.
EthernetScenario DefaultEthernetScenario()
{
    EthernetScenario s;
    s.live = true;
    for (int lane = 0; lane < 20; ++lane) {
        // Both monitors cover 20 lanes. Lane 5 gets the values 5 and 1, each with flag byte 1.
        s.monitors[{0, lane}] = {static_cast<uint64_t>(lane), 1};
        s.monitors[{1, lane}] = {static_cast<uint64_t>(lane % 4), 1};
    }
    s.monitors[{8, 0}] = {103125000000ull / 10, 1}; // 10.3125 GHz
    s.monitors[{9, 0}] = {0, 1};
    // Every lane and single status measured; the link up: a state bit set is
    // the status's alarm (link lost, lock lost), so none is set.
    s.status[0] = {0xFFFFF, 0xFFFFF, 0xFFFFF, 0x1FF};
    s.status[1] = {0, 0, 0, 0};
    return s;
}

// A negative startupMode means no settings: every setting is then accepted, none is kept, and a
// capture has no streams to build from.
EthernetModule::EthernetModule(EthernetScenario scenario, int startupMode, bool bigEndian)
    : scenario_(std::move(scenario))
{
    if (startupMode >= 0)
        settings_ = std::make_unique<EthernetSettings>(startupMode, bigEndian);
}

bool EthernetModule::takesSetting(uint16_t id, std::span<const uint8_t> value)
{
    std::lock_guard<std::mutex> g(mutex_);
    return !settings_ || settings_->takes(id, value);
}

// The kept value is first used when the next capture starts; an image already built does not
// change.
void EthernetModule::settingKept(uint32_t /*group*/, uint16_t id, std::span<const uint8_t> value)
{
    std::lock_guard<std::mutex> g(mutex_);
    if (settings_)
        settings_->keep(id, value);
}

// Restarts only the period count of growing counters. Running functions, ARP records and read
// counts carry on under the new scenario.
void EthernetModule::setScenario(EthernetScenario scenario)
{
    std::lock_guard<std::mutex> g(mutex_);
    scenario_ = std::move(scenario);
    periods_ = 0;
}

// Returns a copy made under the lock, so the caller can look at it while block() goes on changing
// the original.
EthernetScenario EthernetModule::scenario() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return scenario_;
}

// A read can change state: it grows counters and steps the ARP and ping scripts, so reading twice
// is not the same as reading once. Live data has first say, then the scripts, then the fixed
// scenario values.
std::optional<std::vector<uint8_t>> EthernetModule::block(uint32_t item, bool bigEndian)
{
    std::lock_guard<std::mutex> g(mutex_);
    // liveBlock can decline an item with nullopt, and the scenario then answers it.
    if (scenario_.live)
        if (std::optional<std::vector<uint8_t>> live = liveBlock(item, bigEndian))
            return live;
    // Each read of the current counters counts as one period, and every second one adds a second.
    // The accumulated side gains the current values, except for time counters, whose values are
    // not summed.
    if (scenario_.growing && item == ethernet_blocks::kCurrentCounters) {
        ++periods_;
        if (periods_ % 2 == 0)
            ++scenario_.elapsedSeconds;
        for (const auto &[key, count] : scenario_.current)
            if (!ethernet::IsTimeCounter(key.first))
                scenario_.accumulated[key].value += count.value;
    }
    if (item == ethernet_blocks::kArp) {
        // Once the resolve has stopped, the records stay as they were and can still be read.
        if ((running_ & kResolveStatusBit) != 0)
            advanceResolve();
        return EncodeArpBlock(arpMask(scenario_), arpRecords_, bigEndian);
    }
    if (item == ethernet_blocks::kPing && scenario_.pingRun.scripted)
        return scriptedPingBlock(bigEndian);
    std::vector<uint8_t> bytes;
    if (item == ethernet_blocks::kStatuses) {
        // Running bits go into a copy; in the scenario itself they would outlast the function that
        // set them.
        EthernetScenario shown = scenario_;
        constexpr uint32_t all = kReplyStatusBit | kGarpStatusBit | kResolveStatusBit | kPingStatusBit;
        // In the fourth word, group 0 says which statuses are measured and group 1 which are set,
        // so a stopped function reads as measured and off.
        shown.status[0][3] |= all;
        shown.status[1][3] |= running_;
        // The capture bits count as measured only where a capture can give an image, from the
        // settings or from a script.
        if (settings_ || !scenario_.capture.image.controlWords.empty())
            shown.status[0][3] |= kCaptureStatusBit | kCaptureTriggerStatusBit;
        if (capturing_)
            shown.status[1][3] |= kCaptureStatusBit | (captureTriggered_ ? kCaptureTriggerStatusBit : 0);
        bytes = EncodeEthernetBlock(shown, item, bigEndian);
    } else {
        bytes = EncodeEthernetBlock(scenario_, item, bigEndian);
    }
    // Covers both an unknown item and an MDIO block that is not served.
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

void EthernetModule::operated(uint32_t code)
{
    // Each row pairs a start code and a stop code with the running bit they set and clear. Capture
    // has its own flags and is handled before the table.
    static constexpr struct {
        uint32_t start, stop, bit;
    } functions[] = {{25, 26, kReplyStatusBit},
                     {27, 28, kGarpStatusBit},
                     {31, 32, kResolveStatusBit},
                     {33, 34, kPingStatusBit}};
    std::lock_guard<std::mutex> g(mutex_);
    if (scenario_.live)
        liveOperated(code);
    // The memory is filled in full at the start. Stopping only clears the flag, so the image can
    // still be read afterwards. The read count restarts, which makes the script's faultRead count
    // from this start.
    if (code == 10) {
        capturing_ = true;
        captureReads_ = 0;
        startCapture();
    } else if (code == 11) {
        capturing_ = false;
    }
    for (const auto &f : functions) {
        if (code == f.start) {
            running_ |= f.bit;
            // A new resolve starts blank, or results of the last one would show before its first
            // read.
            if (f.bit == kResolveStatusBit) {
                resolveReads_ = 0;
                arpRecords_ = {};
            }
            // pingRan_ stays set after the run, which lets scriptedPingBlock tell a finished ping
            // from one that was never started.
            if (f.bit == kPingStatusBit) {
                pingReads_ = 0;
                pingRan_ = true;
            }
        } else if (code == f.stop) {
            running_ &= ~f.bit;
            // Stopping withdraws only what is still in progress: state 1 goes back to 0, while
            // settled states 2 and 3 and their results stay.
            if (f.bit == kResolveStatusBit)
                for (EthernetArpRecord &r : arpRecords_) {
                    if (r.arpState == 1)
                        r.arpState = 0;
                    if (r.pingState == 1)
                        r.pingState = 0;
                }
        }
    }
}

// Serves two items, an MDIO register by address and a range of capture memory. Any other item, a
// request under four bytes and an unknown register get no answer.
std::optional<MeasureSource::DataAnswer>
EthernetModule::moduleData(uint16_t id, std::span<const uint8_t> param, bool bigEndian)
{
    std::lock_guard<std::mutex> g(mutex_);
    if (id == kMdioReadItem) {
        if (param.size() < 4)
            return std::nullopt;
        uint32_t address = 0;
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
            // Bytes 00 01 00 02 give address 0x00010002 in big endian and 0x02000100 otherwise.
            address |= static_cast<uint32_t>(param[static_cast<std::size_t>(i)]) << shift;
        }
        const auto found = scenario_.mdioRegisters.find(address);
        if (found == scenario_.mdioRegisters.end())
            return std::nullopt;
        BlockWriter w(4, bigEndian);
        w.word(0, found->second, 4);
        return DataAnswer{id, w.take()};
    }
    if (id != kCaptureItem)
        return std::nullopt;
    const EthernetCaptureScript &script = scenario_.capture;
    // The count before the increment is compared, so faultRead 0 hits the first read of a capture.
    // A read with too short a request counts as well.
    const CaptureReplyFault fault =
        captureReads_++ == script.faultRead ? script.fault : CaptureReplyFault::None;
    // A scripted image takes precedence over one built from the settings.
    const EthernetCaptureImage &image = script.image.controlWords.empty() ? captured_ : script.image;
    std::optional<std::vector<uint8_t>> bytes = EncodeCaptureReply(image, param, bigEndian, fault);
    if (!bytes)
        return std::nullopt;
    // WrongItem changes just the id of the answer; its bytes are those of a normal reply.
    return DataAnswer{fault == CaptureReplyFault::WrongItem ? uint16_t{4} : id, std::move(*bytes)};
}

// Runs with the mutex held. With a scripted image or without settings nothing is built, and the
// script also decides whether the capture triggers. Otherwise the streams are taken from the
// settings as they are now.
void EthernetModule::startCapture()
{
    const EthernetCaptureScript &script = scenario_.capture;
    if (!script.image.controlWords.empty() || !settings_) {
        captured_ = {};
        captureTriggered_ = script.triggers;
        return;
    }
    CaptureConditions conditions;
    // The fallback 0 matches no trigger class, so without a condition the capture is filled but
    // never triggers.
    conditions.trigger = static_cast<uint32_t>(settings_->intValue(ethernet::ID_TRIGGER_CONDITION, 0));
    conditions.oversize = static_cast<uint32_t>(settings_->intValue(ethernet::ID_OVERSIZE_THRESHOLD, 1518));
    conditions.undersize = static_cast<uint32_t>(settings_->intValue(ethernet::ID_UNDERSIZE_THRESHOLD, 64));
    std::vector<CaptureStream> streams;
    // Without stream data the list stays empty, which gives an empty image and no trigger.
    if (std::unique_ptr<ethernet::TStreamData> data = settings_->streams())
        streams = CaptureStreamsOf(*data, settings_->params());
    StreamCapture capture = CaptureStreamFrames(streams, conditions);
    captured_ = std::move(capture.image);
    captureTriggered_ = capture.triggered.has_value();
}

uint32_t EthernetModule::captureReads() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return captureReads_;
}

uint32_t EthernetModule::runningFunctions() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return running_;
}

// With executingReads 2, the first two reads after the start show status 3 and zero totals, and
// the third shows endStatus with the scenario's totals. A ping stopped early goes straight to that
// end result; one never started shows all zeros.
std::vector<uint8_t> EthernetModule::scriptedPingBlock(bool bigEndian)
{
    EthernetScenario shown = scenario_;
    const EthernetPingScript &script = scenario_.pingRun;
    // Only reads during a run count, so reads before the start or after the end do not shift the
    // script.
    if ((running_ & kPingStatusBit) != 0)
        ++pingReads_;
    const bool executing = (running_ & kPingStatusBit) != 0 && pingReads_ <= script.executingReads;
    if (!pingRan_ || executing) {
        shown.pingValid = pingRan_ ? 1 : 0;
        shown.pingStatus = pingRan_ ? 3 : 0;
        shown.pingTotals = {};
        shown.pingHistoryMask = 0;
    } else {
        shown.pingValid = 1;
        shown.pingStatus = script.endStatus;
        // The ping ends by itself on this read, with no stop code, and the next status read shows
        // it as off.
        running_ &= ~kPingStatusBit;
    }
    return EncodeEthernetBlock(shown, ethernet_blocks::kPing, bigEndian);
}

// Called once per ARP read while a resolve runs. With executingReads 2 and pingReads 1, an entry
// is in state 1 on reads 1 and 2, resolved with its ping running on read 3, and finished on read
// 4.
void EthernetModule::advanceResolve()
{
    ++resolveReads_;
    bool executing = false;
    for (std::size_t n = 0; n < arpRecords_.size(); ++n) {
        const EthernetArpScript &script = scenario_.arp[n];
        EthernetArpRecord &r = arpRecords_[n];
        if (!script.valid)
            continue;
        // Each valid record is rebuilt from the script and the read count, so nothing from an
        // earlier step lingers.
        r = EthernetArpRecord{};
        if (resolveReads_ <= script.executingReads) {
            r.arpState = 1;
            executing = true;
            continue;
        }
        // An entry that does not resolve settles in state 2 and is never pinged.
        if (!script.resolves) {
            r.arpState = 2;
            continue;
        }
        r.arpState = 3;
        r.mac = script.mac;
        // With no requests the ping state stays 0, and the entry does not hold the resolve open.
        if (script.pingRequests == 0)
            continue;
        r.pingRequests = script.pingRequests;
        if (resolveReads_ - script.executingReads <= script.pingReads) {
            r.pingState = 1;
            executing = true;
        } else {
            r.pingState = 2;
            r.pingReplies = script.pingReplies;
        }
    }
    // Without resolveEnds the function keeps running until its stop code, even when every entry
    // has settled. With it, a scenario with no valid entry ends on the first read.
    if (scenario_.resolveEnds && !executing)
        running_ &= ~kResolveStatusBit;
}

// Slot 1 carries no number: slots 1 and 2 give Ethernet and Ethernet2.
std::string EthernetApplicationName(uint32_t slot)
{
    return slot == 1 ? std::string("Ethernet") : "Ethernet" + std::to_string(slot);
}

// The module is made before the application is complete because the item widths come from its
// settings. The returned pointer and app.source share one module, so the caller can change the
// scenario while the unit serves it.
std::shared_ptr<EthernetModule> AddEthernetModule(UnitLinkUnit &unit, uint32_t slot, bool bigEndian,
                                                  int startupMode)
{
    ModuleApplication app;
    app.bigEndian = bigEndian;
    auto module = std::make_shared<EthernetModule>(DefaultEthernetScenario(), startupMode, bigEndian);
    module->withSettings([&app](const EthernetSettings *settings) {
        app.itemWidths = settings->itemWidths();
        return 0;
    });
    app.knownItemsOnly = true;
    app.source = module;
    const std::string name = EthernetApplicationName(slot);
    // app is moved from here and must not be used afterwards. The personality below refers to the
    // application by this name, so it is defined first.
    unit.defineApplication(name, std::move(app));
    unit.setPersonality(slot, name);
    return module;
}

} // namespace emulator
