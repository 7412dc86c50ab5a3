// The counter records of a no-frame (PRBS-only) module, served from a
// scenario: per side (current, accumulated) the valid word, the elapsed
// seconds and the packed counters of each lane (pattern-sync loss in 100 ns,
// bit errors, clock). Records are written field by field in the module's
// byte order, at the offsets the no-frame engine reads them by
// (noframe/engine/MeasDataNoframe.h).
//
// A growing scenario adds one module period with every read of the current
// record: the current values are added to the accumulated side, and every
// second period is one more second of elapsed time.
#pragma once

#include "emulator/module_personality.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace emulator
{

// One packed counter: the flag byte (bit 0 valid, bit 1 overflow) and its count.
struct NoframeCount {
    uint64_t value = 0;
    uint8_t flags = 1;
};

constexpr std::size_t kNoframeLanes = 20;
enum class NoframeCounter : uint8_t { PatSyncLoss, BitErrors, Clock };

struct NoframeScenario {
    using Lanes = std::array<NoframeCount, kNoframeLanes>;
    // By side (0 current, 1 accumulated), then by NoframeCounter.
    std::array<std::array<Lanes, 3>, 2> counters{};
    std::array<uint16_t, 2> valid = {1, 1}; // 0: the module holds no counter data
    std::array<uint32_t, 2> elapsed = {0, 0};
    bool growing = false;

    NoframeCount &at(int side, NoframeCounter counter, std::size_t lane)
    {
        return counters[static_cast<std::size_t>(side)][static_cast<std::size_t>(counter)][lane];
    }
    const NoframeCount &at(int side, NoframeCounter counter, std::size_t lane) const
    {
        return counters[static_cast<std::size_t>(side)][static_cast<std::size_t>(counter)][lane];
    }
};

// What ./run.sh serves: valid data on every lane, the clock rising by
// 10,000,000 and the bit errors of lane 0 by 3 with every read.
NoframeScenario DefaultNoframeScenario();

// The 548-byte record of the scenario for item 12292 (current) or 12293
// (accumulated); empty for another item.
std::vector<uint8_t> EncodeNoframeRecord(const NoframeScenario &scenario, uint32_t item, bool bigEndian);

class NoframeModule : public MeasureSource
{
  public:
    explicit NoframeModule(NoframeScenario scenario = {});

    void setScenario(NoframeScenario scenario);
    NoframeScenario scenario() const;
    std::optional<std::vector<uint8_t>> block(uint32_t item, bool bigEndian) override;

  private:
    void advance();

    mutable std::mutex mutex_;
    NoframeScenario scenario_;
    uint64_t periods_ = 0;
};

// The startup modes of the two no-frame modules of the default chassis.
constexpr int kNoframeOtu4Mode = 3;
constexpr int kNoframe40GMode = 5;

class UnitLinkUnit;
// "NoFrame<slot>": each module has a source of its own.
std::string NoframeApplicationName(uint32_t slot);
// Gives the module in `slot` a no-frame personality of the startup mode
// (the setting items of the no-frame parameter table, in the unit's byte
// order) with the growing default scenario; the module is returned for
// changes.
std::shared_ptr<NoframeModule> AddNoframeModule(UnitLinkUnit &unit, uint32_t slot, bool bigEndian,
                                                int startupMode);
// The binary width of every setting item of a no-frame channel of that mode.
std::map<uint16_t, uint16_t> NoframeItemWidths(int startupMode);

} // namespace emulator
