/*
 * Simulates a module's measurement blocks from a scenario of counters. NoframeModule::block
 * encodes the requested block in the module's byte order and, for a growing scenario, first moves
 * it on by one period when the current block is read. AddNoframeModule joins the module to a unit
 * as the measurement source of a slot's application. The scenario is guarded by a mutex, so it can
 * be replaced or copied while blocks are being read.
 */
#include "emulator/noframe_module.h"

#include "emulator/unitlink.h"

#include "noframe/engine/MeasDataNoframe.h"
#include "noframe/engine/ParamsNoframe.h"

#include "framework/Parameter.h"

#include <utility>

namespace emulator
{

namespace
{

namespace record = noframe::record;

// Writes the low size bytes of value. With value 0x1234 and size 2, big-endian shifts by 8 and
// then 0 and gives 12 34; little-endian gives 34 12. The caller makes sure that at + size fits in
// out.
void Put(std::vector<uint8_t> &out, std::size_t at, uint64_t value, std::size_t size, bool bigEndian)
{
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t shift = 8 * (bigEndian ? size - 1 - i : i);
        out[at + i] = static_cast<uint8_t>(value >> shift);
    }
}

} // namespace

NoframeScenario DefaultNoframeScenario()
{
    NoframeScenario s;
    for (std::size_t lane = 0; lane < kNoframeLanes; ++lane)
        s.at(0, NoframeCounter::Clock, lane).value = 10000000;
    s.at(0, NoframeCounter::BitErrors, 0).value = 3;
    s.growing = true;
    return s;
}

std::vector<uint8_t> EncodeNoframeRecord(const NoframeScenario &scenario, uint32_t item, bool bigEndian)
{
    // An unknown item yields an empty vector, which block turns into nullopt.
    if (item != noframe::kMeasBlockCurrent && item != noframe::kMeasBlockAccumulated)
        return {};
    const std::size_t side = item == noframe::kMeasBlockCurrent ? 0 : 1;
    std::vector<uint8_t> out(record::kSize, 0);
    Put(out, record::kValidOffset, scenario.valid[side], 2, bigEndian);
    Put(out, record::kElapsedOffset, scenario.elapsed[side], 4, bigEndian);
    // The order must match the counter index of scenario.counters, since c selects both the offset
    // and the counter.
    constexpr std::size_t kOffsets[] = {record::kPatSyncLossOffset, record::kBitErrOffset,
                                        record::kClockOffset};
    for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t lane = 0; lane < kNoframeLanes; ++lane) {
            const NoframeCount &n = scenario.counters[side][c][lane];
            // Each lane's entry is packed: one flag byte, then the 8-byte value at an unaligned
            // offset.
            const std::size_t at = kOffsets[c] + lane * record::kPackedCounterSize;
            out[at] = n.flags;
            Put(out, at + 1, n.value, 8, bigEndian);
        }
    }
    return out;
}

NoframeModule::NoframeModule(NoframeScenario scenario) : scenario_(std::move(scenario)) {}

void NoframeModule::setScenario(NoframeScenario scenario)
{
    std::lock_guard<std::mutex> g(mutex_);
    scenario_ = std::move(scenario);
}

NoframeScenario NoframeModule::scenario() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return scenario_;
}

// The caller must hold mutex_. Values add up in the accumulated side, but flags are taken over
// from the latest period, not merged.
void NoframeModule::advance()
{
    ++periods_;
    for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t lane = 0; lane < kNoframeLanes; ++lane) {
            const NoframeCount &now = scenario_.counters[0][c][lane];
            NoframeCount &acc = scenario_.counters[1][c][lane];
            acc.value += now.value;
            acc.flags = now.flags;
        }
    }
    // Elapsed time moves on at every second period: after five periods it has grown by 2.
    if (periods_ % 2 == 0) {
        ++scenario_.elapsed[0];
        ++scenario_.elapsed[1];
    }
}

std::optional<std::vector<uint8_t>> NoframeModule::block(uint32_t item, bool bigEndian)
{
    std::lock_guard<std::mutex> g(mutex_);
    // Reading the accumulated block doesn't advance anything, so a client that reads both blocks
    // per cycle counts one period and not two.
    if (scenario_.growing && item == noframe::kMeasBlockCurrent)
        advance();
    std::vector<uint8_t> bytes = EncodeNoframeRecord(scenario_, item, bigEndian);
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

std::string NoframeApplicationName(uint32_t slot)
{
    return "NoFrame" + std::to_string(slot);
}

std::map<uint16_t, uint16_t> NoframeItemWidths(int startupMode)
{
    // The widths come from the engine's own parameter registration, so the packet decoder follows
    // it without a second table to maintain.
    framework::TParamMgr params(true);
    noframe::CreateNoframeParameters(params, startupMode);
    std::map<uint16_t, uint16_t> widths;
    for (int i = 0; i < params.Count(); ++i) {
        const framework::TParameter &p = *params.Item(i);
        widths[p.ID()] = static_cast<uint16_t>(p.BinarySize());
    }
    return widths;
}

std::shared_ptr<NoframeModule> AddNoframeModule(UnitLinkUnit &unit, uint32_t slot, bool bigEndian,
                                                int startupMode)
{
    ModuleApplication app;
    app.bigEndian = bigEndian;
    app.itemWidths = NoframeItemWidths(startupMode);
    // Makes writeSettingPacket refuse an id missing from the width table even when it is the
    // packet's last item.
    app.knownItemsOnly = true;
    auto module = std::make_shared<NoframeModule>(DefaultNoframeScenario());
    // The application and the caller share the module, so a later setScenario on the returned
    // pointer shows in the blocks the unit serves.
    app.source = module;
    const std::string name = NoframeApplicationName(slot);
    unit.defineApplication(name, std::move(app));
    unit.setPersonality(slot, name);
    return module;
}

} // namespace emulator
