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
    BlockWriter(std::size_t size, bool bigEndian) : bytes_(size, 0), big_(bigEndian) {}
    void word(std::size_t at, uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i) {
            const int shift = big_ ? 8 * (size - 1 - i) : 8 * i;
            bytes_.at(at + static_cast<std::size_t>(i)) = static_cast<uint8_t>(value >> shift);
        }
    }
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
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
    bool big_;
};

bool isLatency(int counter)
{
    return (counter >= 91 && counter <= 93) || (counter >= 100 && counter <= 102);
}

// Signed nanoseconds as the module's time word: ns, us, ms (10 bits each),
// seconds, minutes (6 bits each), then the sign (1 positive).
uint64_t timeWord(int64_t ns)
{
    const bool positive = ns >= 0;
    uint64_t n = positive ? static_cast<uint64_t>(ns) : 0 - static_cast<uint64_t>(ns);
    const uint64_t nano = n % 1000, micro = n / 1000 % 1000, milli = n / 1000000 % 1000;
    const uint64_t secs = n / 1000000000;
    const uint64_t minutes = secs / 60 > 63 ? 63 : secs / 60;
    return nano | micro << 10 | milli << 20 | (secs % 60) << 30 | minutes << 36 |
           static_cast<uint64_t>(positive ? 1 : 0) << 42;
}

// A run of 9-byte items of one counter at consecutive places.
struct Run {
    std::size_t at;
    int counter;
    int places;
};

// The counter items that are not lane, bucket or flow items, in block order.
constexpr int kListCurrent[] = {3,  72, 73, 74, 75, 4,  6,  7,  8,  14, 10, 11, 12, 13, 25, 27, 28,
                                30, 32, 33, 34, 35, 36, 37, 52, 38, 15, 39, 16, 40, 49, 50, 51};
constexpr int kListAccum[] = {3,  72, 73, 74, 75, 6,  7,  8,  10, 11, 12, 13, 14, 27, 28, 29,
                              30, 32, 33, 34, 35, 36, 37, 52, 38, 15, 39, 16, 40, 49, 50, 51};
constexpr int kListTraffic[] = {18, 42, 17, 41, 20, 44, 19, 43, 21, 45, 54, 63, 55, 64,
                                56, 65, 57, 66, 58, 67, 59, 68, 60, 69, 61, 70, 62, 71};

constexpr Run kCurrentRuns[] = {
    {8, 0, 20},     {188, 1, 20},   {368, 2, 20},   {854, 80, 8},   {926, 81, 8},   {998, 82, 8},
    {1070, 83, 8},  {1142, 84, 16}, {1286, 85, 16}, {1430, 94, 1},  {1439, 95, 1},  {1448, 88, 16},
    {1592, 89, 16}, {1736, 98, 1},  {1745, 99, 1},  {1754, 90, 16}, {1916, 91, 16}, {2060, 100, 1},
};
constexpr Run kAccumRuns[] = {
    {8, 0, 20},     {188, 1, 20},   {368, 2, 20},   {845, 80, 8},   {917, 81, 8},
    {989, 82, 8},   {1061, 83, 8},  {1133, 84, 16}, {1277, 85, 16}, {1421, 94, 1},
    {1430, 95, 1},  {1439, 88, 16}, {1583, 89, 16}, {1727, 98, 1},  {1736, 99, 1},
    {1745, 90, 16}, {1907, 92, 16}, {2051, 93, 16}, {2195, 101, 1}, {2204, 102, 1},
};

template <std::size_t NRuns, std::size_t NList>
std::vector<uint8_t> counterBlock(std::size_t size,
                                  const std::map<EthernetScenario::Key, EthernetCount> &side, uint16_t update,
                                  uint32_t seconds, const Run (&runs)[NRuns], const int (&list)[NList],
                                  std::size_t trafficAt, bool big)
{
    BlockWriter w(size, big);
    w.word(2, update, 2);
    w.word(4, seconds, 4);
    const auto put = [&](std::size_t at, int counter, int place) {
        const auto it = side.find({counter, place});
        if (it == side.end())
            return; // not valid
        EthernetCount c = it->second;
        if (isLatency(counter))
            c.value = timeWord(static_cast<int64_t>(c.value));
        w.item(at, c, 8);
    };
    for (const Run &r : runs)
        for (int k = 0; k < r.places; ++k)
            put(r.at + 9 * static_cast<std::size_t>(k), r.counter, k);
    for (std::size_t i = 0; i < NList; ++i)
        put(548 + 9 * i, list[i], 0);
    for (std::size_t i = 0; i < std::size(kListTraffic); ++i)
        put(trafficAt + 9 * i, kListTraffic[i], 0);
    return w.take();
}

std::vector<uint8_t> monitorBlock(const EthernetScenario &s, bool big)
{
    BlockWriter w(261, big);
    const auto put = [&](std::size_t at, int monitor, int place, int size) {
        const auto it = s.monitors.find({monitor, place});
        if (it != s.monitors.end())
            w.item(at, it->second, size);
    };
    for (int k = 0; k < 20; ++k) {
        put(4 + 5 * static_cast<std::size_t>(k), 0, k, 4);
        put(104 + 5 * static_cast<std::size_t>(k), 1, k, 4);
    }
    for (int i = 0; i < 6; ++i)
        put(204 + 5 * static_cast<std::size_t>(i), 2 + i, 0, 4);
    for (int i = 0; i < 3; ++i)
        put(234 + 9 * static_cast<std::size_t>(i), 8 + i, 0, 8);
    return w.take();
}

std::vector<uint8_t> statusBlock(const EthernetScenario &s, bool big)
{
    BlockWriter w(68, big);
    for (std::size_t g = 0; g < 4; ++g)
        for (std::size_t k = 0; k < 4; ++k)
            w.word(4 + 16 * g + 4 * k, s.status[g][k], 4);
    return w.take();
}

std::vector<uint8_t> pingBlock(const EthernetScenario &s, bool big)
{
    BlockWriter w(940, big);
    w.word(2, s.pingValid, 2);
    w.word(4, s.pingStatus, 4);
    for (std::size_t i = 0; i < s.pingTotals.size(); ++i)
        w.word(8 + 4 * i, s.pingTotals[i], 4);
    w.word(40, s.pingHistoryMask, 4);
    for (std::size_t n = 0; n < s.pingHistory.size(); ++n) {
        const EthernetPingEntry &e = s.pingHistory[n];
        const std::size_t at = 44 + 28 * n;
        w.raw(at, e.address.data(), e.address.size());
        w.word(at + 16, e.size, 4);
        w.word(at + 20, e.ttl, 4);
        w.word(at + 24, e.time, 4);
    }
    return w.take();
}

constexpr std::size_t kArpSize = 388;

uint16_t arpMask(const EthernetScenario &s)
{
    uint16_t mask = 0;
    for (std::size_t n = 0; n < s.arp.size(); ++n)
        if (s.arp[n].valid)
            mask = static_cast<uint16_t>(mask | 1u << n);
    return mask;
}

std::vector<uint8_t> mdioBlock(const EthernetMdioInfo &m, bool bigEndian)
{
    if (!m.served)
        return {};
    BlockWriter w(90, bigEndian);
    w.word(2, m.status, 2);
    const std::pair<std::size_t, const EthernetMdioItem *> items[] = {{4, &m.mdioVersion},
                                                                      {9, &m.hardwareRevision},
                                                                      {24, &m.moduleHardware},
                                                                      {29, &m.moduleFirmware},
                                                                      {34, &m.moduleState}};
    for (const auto &[at, item] : items) {
        w.raw(at, &item->flags, 1);
        w.word(at + 1, item->value, 4);
    }
    const std::pair<std::size_t, const EthernetMdioText *> texts[] = {
        {39, &m.vendorName}, {56, &m.vendorPartNumber}, {73, &m.vendorSerialNumber}};
    for (const auto &[at, text] : texts) {
        w.raw(at, &text->flags, 1);
        w.raw(at + 1, text->bytes.data(), text->bytes.size());
    }
    std::vector<uint8_t> bytes = w.take();
    if (m.length < bytes.size())
        bytes.resize(m.length);
    return bytes;
}

} // namespace

std::vector<uint8_t> EncodeArpBlock(uint16_t validMask, const std::array<EthernetArpRecord, 16> &records,
                                    bool bigEndian)
{
    BlockWriter w(kArpSize, bigEndian);
    w.word(2, validMask, 2);
    for (std::size_t n = 0; n < records.size(); ++n) {
        const EthernetArpRecord &r = records[n];
        const std::size_t at = 4 + 24 * n;
        w.word(at, r.arpState, 4);
        w.raw(at + 4, r.mac.data(), r.mac.size());
        w.word(at + 12, r.pingState, 4);
        w.word(at + 16, r.pingReplies, 4);
        w.word(at + 20, r.pingRequests, 4);
    }
    return w.take();
}

std::vector<uint8_t> EncodeEthernetBlock(const EthernetScenario &s, uint32_t item, bool bigEndian)
{
    switch (item) {
    case ethernet_blocks::kCurrentCounters:
        return counterBlock(2330, s.current, s.currentUpdate, s.elapsedSeconds, kCurrentRuns, kListCurrent,
                            2078, bigEndian);
    case ethernet_blocks::kAccumCounters:
        return counterBlock(2465, s.accumulated, s.accumulatedUpdate, s.elapsedSeconds, kAccumRuns,
                            kListAccum, 2213, bigEndian);
    case ethernet_blocks::kMonitors:
        return monitorBlock(s, bigEndian);
    case ethernet_blocks::kStatuses:
        return statusBlock(s, bigEndian);
    case ethernet_blocks::kGarp: {
        BlockWriter w(8, bigEndian);
        w.word(2, s.garpValid, 2);
        w.word(4, s.garpCount, 4);
        return w.take();
    }
    case ethernet_blocks::kPing:
        return pingBlock(s, bigEndian);
    case ethernet_blocks::kArp:
        return EncodeArpBlock(arpMask(s), {}, bigEndian);
    case ethernet_blocks::kMdioInformation:
        return mdioBlock(s.mdio, bigEndian);
    default:
        return {};
    }
}

EthernetScenario DefaultEthernetScenario()
{
    EthernetScenario s;
    s.live = true;
    for (int lane = 0; lane < 20; ++lane) {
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

void EthernetModule::settingKept(uint32_t /*group*/, uint16_t id, std::span<const uint8_t> value)
{
    std::lock_guard<std::mutex> g(mutex_);
    if (settings_)
        settings_->keep(id, value);
}

void EthernetModule::setScenario(EthernetScenario scenario)
{
    std::lock_guard<std::mutex> g(mutex_);
    scenario_ = std::move(scenario);
    periods_ = 0;
}

EthernetScenario EthernetModule::scenario() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return scenario_;
}

std::optional<std::vector<uint8_t>> EthernetModule::block(uint32_t item, bool bigEndian)
{
    std::lock_guard<std::mutex> g(mutex_);
    if (scenario_.live)
        if (std::optional<std::vector<uint8_t>> live = liveBlock(item, bigEndian))
            return live;
    if (scenario_.growing && item == ethernet_blocks::kCurrentCounters) {
        ++periods_;
        if (periods_ % 2 == 0)
            ++scenario_.elapsedSeconds;
        for (const auto &[key, count] : scenario_.current)
            if (!isLatency(key.first))
                scenario_.accumulated[key].value += count.value;
    }
    if (item == ethernet_blocks::kArp) {
        if ((running_ & kResolveStatusBit) != 0)
            advanceResolve();
        return EncodeArpBlock(arpMask(scenario_), arpRecords_, bigEndian);
    }
    if (item == ethernet_blocks::kPing && scenario_.pingRun.scripted)
        return scriptedPingBlock(bigEndian);
    std::vector<uint8_t> bytes;
    if (item == ethernet_blocks::kStatuses) {
        EthernetScenario shown = scenario_;
        constexpr uint32_t all = kReplyStatusBit | kGarpStatusBit | kResolveStatusBit | kPingStatusBit;
        shown.status[0][3] |= all;
        shown.status[1][3] |= running_;
        if (settings_ || !scenario_.capture.image.controlWords.empty())
            shown.status[0][3] |= kCaptureStatusBit | kCaptureTriggerStatusBit;
        if (capturing_)
            shown.status[1][3] |= kCaptureStatusBit | (captureTriggered_ ? kCaptureTriggerStatusBit : 0);
        bytes = EncodeEthernetBlock(shown, item, bigEndian);
    } else {
        bytes = EncodeEthernetBlock(scenario_, item, bigEndian);
    }
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

void EthernetModule::operated(uint32_t code)
{
    static constexpr struct {
        uint32_t start, stop, bit;
    } functions[] = {{25, 26, kReplyStatusBit},
                     {27, 28, kGarpStatusBit},
                     {31, 32, kResolveStatusBit},
                     {33, 34, kPingStatusBit}};
    std::lock_guard<std::mutex> g(mutex_);
    if (scenario_.live)
        liveOperated(code);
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
            if (f.bit == kResolveStatusBit) {
                resolveReads_ = 0;
                arpRecords_ = {};
            }
            if (f.bit == kPingStatusBit) {
                pingReads_ = 0;
                pingRan_ = true;
            }
        } else if (code == f.stop) {
            running_ &= ~f.bit;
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
    const CaptureReplyFault fault =
        captureReads_++ == script.faultRead ? script.fault : CaptureReplyFault::None;
    const EthernetCaptureImage &image = script.image.controlWords.empty() ? captured_ : script.image;
    std::optional<std::vector<uint8_t>> bytes = EncodeCaptureReply(image, param, bigEndian, fault);
    if (!bytes)
        return std::nullopt;
    return DataAnswer{fault == CaptureReplyFault::WrongItem ? uint16_t{4} : id, std::move(*bytes)};
}

void EthernetModule::startCapture()
{
    const EthernetCaptureScript &script = scenario_.capture;
    if (!script.image.controlWords.empty() || !settings_) {
        captured_ = {};
        captureTriggered_ = script.triggers;
        return;
    }
    CaptureConditions conditions;
    conditions.trigger = static_cast<uint32_t>(settings_->intValue(ethernet::ID_TRIGGER_CONDITION, 0));
    conditions.oversize = static_cast<uint32_t>(settings_->intValue(ethernet::ID_OVERSIZE_THRESHOLD, 1518));
    conditions.undersize = static_cast<uint32_t>(settings_->intValue(ethernet::ID_UNDERSIZE_THRESHOLD, 64));
    std::vector<CaptureStream> streams;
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

std::vector<uint8_t> EthernetModule::scriptedPingBlock(bool bigEndian)
{
    EthernetScenario shown = scenario_;
    const EthernetPingScript &script = scenario_.pingRun;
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
        running_ &= ~kPingStatusBit;
    }
    return EncodeEthernetBlock(shown, ethernet_blocks::kPing, bigEndian);
}

void EthernetModule::advanceResolve()
{
    ++resolveReads_;
    bool executing = false;
    for (std::size_t n = 0; n < arpRecords_.size(); ++n) {
        const EthernetArpScript &script = scenario_.arp[n];
        EthernetArpRecord &r = arpRecords_[n];
        if (!script.valid)
            continue;
        r = EthernetArpRecord{};
        if (resolveReads_ <= script.executingReads) {
            r.arpState = 1;
            executing = true;
            continue;
        }
        if (!script.resolves) {
            r.arpState = 2;
            continue;
        }
        r.arpState = 3;
        r.mac = script.mac;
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
    if (scenario_.resolveEnds && !executing)
        running_ &= ~kResolveStatusBit;
}

std::string EthernetApplicationName(uint32_t slot)
{
    return slot == 1 ? std::string("Ethernet") : "Ethernet" + std::to_string(slot);
}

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
    unit.defineApplication(name, std::move(app));
    unit.setPersonality(slot, name);
    return module;
}

} // namespace emulator
