// The measurement records of an OTN module, served from a scenario: counters
// by counter number and lane on the current and the accumulated side, the
// data-valid words and the measurement time of the counter records, the
// monitors, the status masks, the overhead/frame/PSI, TTI and FTFL monitor
// bytes, the channel map, the stuff maps with their Cm(t), and the delay
// and APS values. Records are written field by field in the module's byte
// order, by the field lists the OTN engine reads them by
// (otn/engine/MeasRecordLayout.h).
//
// A scenario may grow: every read of the current HO counters is then one
// module period whose current values are added to the accumulated side, and
// every second period is one more second of measurement time.
#pragma once

#include "emulator/ethernet_capture.h"
#include "emulator/module_personality.h"
#include "otn/engine/MeasRecordLayout.h"

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace emulator
{

// One item: the flag byte (bit 0 valid, bit 1 overflow) and its count.
struct OtnCount {
    uint64_t value = 0;
    uint8_t flags = 1;
};

struct OtnOverheadMonitor {
    uint8_t flags = 0; // bit 0 OH, bit 1 frame, bit 2 PSI valid
    uint8_t psi = 0;
    std::array<uint8_t, 64> overhead{};
    std::array<uint8_t, 64> frame{};
};

struct OtnFtflMonitor {
    uint8_t flags = 0; // bit 0 forward, bit 1 backward valid
    std::array<uint8_t, 128> forward{};
    std::array<uint8_t, 128> backward{};
};

struct OtnStuffMonitor {
    uint16_t echo = 0; // 256 x LO + minimum
    uint32_t cmt = 0;
    std::vector<uint8_t> map = std::vector<uint8_t>(otn::record::kStuffMapSize, 0);
};

// The capture memory of the module: what a capture of each type finds.
// A started OH or frame capture triggers at once when `triggers` is set
// (else only by its manual trigger operation); the replies carry the
// type's trigger index once triggered, else none (0xFFFF).
struct OtnCaptureScript {
    struct OhFrame {
        std::array<uint8_t, 64> bytes{}; // row by row
        uint32_t validRows = 4;
    };
    struct Frame {
        std::vector<uint8_t> bytes = std::vector<uint8_t>(16320, 0);
        uint32_t validWords = 204; // valid bytes / 80
    };
    std::vector<OhFrame> oh;
    std::vector<Frame> frames;
    uint32_t frameParts = 0;                 // total parts a frame capture reports; 0: 12 a frame
    std::vector<std::array<uint8_t, 8>> gmp; // the module's 8-byte records
    uint16_t ohTrigger = 0xFFFF;
    uint16_t frameTrigger = 0xFFFF;
    uint16_t gmpTrigger = 0xFFFF;
    bool triggers = true;
    CaptureReplyFault fault = CaptureReplyFault::None;
    uint32_t faultRead = 0; // the read (from 0 after a start) that goes wrong
};

// The capture operation codes: OH 12/13/14, frame 15/16/17, GMP 18/19/20
// (start, stop, manual trigger).
constexpr uint16_t kOtnOhCaptureItem = 4;
constexpr uint16_t kOtnFrameCaptureItem = 5;
constexpr uint16_t kOtnGmpCaptureItem = 6;

// The answer of a capture read {first, count} (OH, GMP) or {frame, part}
// (frame): a 12-byte head (records at 2, trigger at 4, total at 6), then
// the records; nothing for a parameter shorter than 4 bytes.
std::optional<std::vector<uint8_t>> EncodeOtnCaptureReply(const OtnCaptureScript &script, uint16_t item,
                                                          std::span<const uint8_t> param, bool bigEndian,
                                                          bool triggered,
                                                          CaptureReplyFault fault = CaptureReplyFault::None);

struct OtnScenario {
    using Key = std::pair<int, int>; // counter or monitor number, lane (0 for a single one)
    std::map<Key, OtnCount> current;
    std::map<Key, OtnCount> accumulated;
    uint16_t currentValid = 1; // data-valid words of the counter records (0: no data)
    uint16_t accumulatedValid = 1;
    uint32_t time = 0;
    std::map<Key, OtnCount> monitors;
    // The twelve 32-bit masks of record 12801, from byte 4 in order.
    std::array<uint32_t, 12> status{};
    std::array<OtnOverheadMonitor, 2> overhead{}; // HO, LO
    uint8_t ttiValid = 0;                         // bit k: HO TTI k; bit 1 also the LO PM TTI
    std::array<std::array<uint8_t, 64>, 9> tti{}; // SM, PM, TCM1..TCM6, LO PM
    std::array<OtnFtflMonitor, 2> ftfl{};         // HO, LO
    bool channelMapValid = false;
    std::array<uint8_t, 80> channelMap{};   // per slot: bit 7 carried, bits 0-6 the port
    std::array<OtnStuffMonitor, 2> stuff{}; // maximum (12555), minimum (12556)
    // Delay (12294): the 80 validity bits, per delay PM, TCM1..TCM6 the
    // values a (current), b (maximum), c (minimum), d (average, in 1/1000),
    // five history values, the eight trigger counts, the seven measurement counts.
    uint16_t delayValid16 = 0;
    uint32_t delayValid32a = 0;
    uint32_t delayValid32b = 0;
    std::array<std::array<uint32_t, 4>, 7> delayValues{};
    std::array<std::array<uint32_t, 5>, 7> delayHistory{};
    std::array<uint32_t, 8> delayTriggers{};
    std::array<uint32_t, 7> delayCounts{};
    // APS (12295): validity bits, then current, maximum, minimum, average
    // and five more times (in 0.1 us), the update and the measurement count.
    uint16_t apsValid = 0;
    std::array<uint32_t, 9> apsTimes{};
    uint32_t apsUpdates = 0;
    uint32_t apsCount = 0;
    OtnCaptureScript capture;
    bool growing = false;
};

// What ./run.sh serves: valid data, every lane locked, SM-BIP8, PM-BIP8 and
// bit errors with their denominators rising with every read; a capture
// memory of 512 OH frames, 2 frames and 300 GMP records.
OtnScenario DefaultOtnScenario();

// The record of the scenario for `item`; empty for an item it does not serve.
std::vector<uint8_t> EncodeOtnRecord(const OtnScenario &scenario, uint32_t item, bool bigEndian);

class OtnModule : public MeasureSource
{
  public:
    explicit OtnModule(OtnScenario scenario = {});

    void setScenario(OtnScenario scenario);
    OtnScenario scenario() const;
    std::optional<std::vector<uint8_t>> block(uint32_t item, bool bigEndian) override;
    // The capture operations (12-20), the delay (23/24) and APS (21/22).
    void operated(uint32_t code) override;
    // The capture memory (items 4-6).
    std::optional<DataAnswer> moduleData(uint16_t id, std::span<const uint8_t> param,
                                         bool bigEndian) override;

    // The capture type running (0 OH, 1 frame, 2 GMP), -1 none.
    int captureRunning() const;
    uint32_t captureReads() const;

  private:
    void advance();

    mutable std::mutex mutex_;
    OtnScenario scenario_;
    uint64_t periods_ = 0;
    int captureRunning_ = -1;
    int captureType_ = -1; // of the last start
    bool captureTriggered_ = false;
    uint32_t captureReads_ = 0;
    bool delayRunning_ = false;
    bool apsRunning_ = false;
};

class UnitLinkUnit;
// "OTN<slot>": each module has a source of its own.
std::string OtnApplicationName(uint32_t slot);
// The binary width of every setting item the OTN applications send (the
// seven builds' parameter tables together; an item has one width in all).
const std::map<uint16_t, uint16_t> &OtnItemWidths();
// Gives the module in `slot` an OTN personality (in the unit's byte order)
// with the growing default scenario and the OTN setting items; the module
// is returned for changes.
std::shared_ptr<OtnModule> AddOtnModule(UnitLinkUnit &unit, uint32_t slot, bool bigEndian);
// The slots of the default composition's OTN modules ("OTU4_Fr", "OTU41_GBE").
inline constexpr uint32_t kOtnDefaultSlots[] = {3, 4};

// One `otn APP ...` configuration statement (the words after APP) applied
// to a scenario; false for a statement it does not take.
bool ApplyOtnStatement(OtnScenario &scenario, const std::string &what, std::istream &in);

} // namespace emulator
