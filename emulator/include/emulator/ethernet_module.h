// The measurement blocks of an Ethernet (40GbE/100GbE) module, served from a
// scenario: counters by number and place (lane, frame-size or gap-size
// bucket, flow) on the current and the accumulated side, the update words
// and elapsed seconds of the counter blocks, monitors, the status and
// history words, the GARP/NS count and the ping totals and history. Blocks
// are written field by field in the module's byte order.
//
// A scenario may grow: every read of the current counters is then one
// module period whose current values are added to the accumulated side, and
// every second period is one more elapsed second.
//
// A live scenario (the default one of ./run.sh) behaves as a module does: it
// counts what its settings send while the stream function runs, in periods
// of one second of a steady clock from the counter start, its counter,
// stream and error/alarm functions show in the status blocks as the
// operations left them, and an unscripted resolve or ping answers for the
// configured addresses.
#pragma once

#include "emulator/ethernet_capture.h"
#include "emulator/ethernet_settings.h"
#include "emulator/ethernet_traffic.h"
#include "emulator/module_personality.h"
#include "engine/MeasBlockLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace emulator
{

// The module's blocks, laid out as engine/MeasBlockLayout.h gives them.
namespace ethernet_blocks
{
constexpr uint32_t kCurrentCounters = ethernet::kBlockCurrentCounters;
constexpr uint32_t kAccumCounters = ethernet::kBlockAccumCounters;
constexpr uint32_t kMonitors = ethernet::kBlockMonitors;
constexpr uint32_t kStatuses = ethernet::kBlockStatuses;
constexpr uint32_t kGarp = ethernet::kBlockGarp;
constexpr uint32_t kArp = ethernet::arp_block::kItem;
constexpr uint32_t kPing = ethernet::kBlockPing;
constexpr uint32_t kMdioInformation = ethernet::mdio_block::kItem;
// The statuses every application reads (stream and error/alarm insertion
// running, error/alarm detected, ...) are the framework's block
// (framework::kMeasBlockCommonStatus, framework/MeasData.h).
} // namespace ethernet_blocks

// The module data item of an MDIO register read.
constexpr uint16_t kMdioReadItem = ethernet::mdio_block::kReadItem;

// Bits of the single statuses (status word 3) that show the protocol
// functions running: reply, GARP, resolve, ping.
constexpr uint32_t kReplyStatusBit = 1u << ethernet::SingleStatusBit(ethernet::siReply);
constexpr uint32_t kGarpStatusBit = 1u << ethernet::SingleStatusBit(ethernet::siGArp);
constexpr uint32_t kResolveStatusBit = 1u << ethernet::SingleStatusBit(ethernet::siResolve);
constexpr uint32_t kPingStatusBit = 1u << ethernet::SingleStatusBit(ethernet::siPing);
// The capture's bits: triggered, running (valid with a capture image).
constexpr uint32_t kCaptureTriggerStatusBit = 1u << ethernet::SingleStatusBit(ethernet::siCaptureTrigger);
constexpr uint32_t kCaptureStatusBit = 1u << ethernet::SingleStatusBit(ethernet::siCapture);

// How one stream's resolve runs once the resolve function starts, counted
// in reads of block 0x3301: executing for `executingReads` reads, then done
// with `mac` or timed out; when done and `pingRequests` is not 0, the ping
// executes (no reply yet, all requests sent) for `pingReads` more reads and
// then is done with `pingReplies` replies. Stopping the function stops what
// still executes; the rest keeps its last state.
struct EthernetArpScript {
    bool valid = false; // the stream's record is valid
    uint32_t executingReads = 0;
    bool resolves = true;
    std::array<uint8_t, 6> mac{};
    uint32_t pingReads = 0;
    uint32_t pingRequests = 0;
    uint32_t pingReplies = 0;
};

// How a ping run goes once the ping function starts, counted in reads of
// block 0x3302: executing (state 3, no totals, no history) for
// `executingReads` reads, then ended in `endStatus` (4 done, 2 ARP timed
// out, ...) with the scenario's totals and history, the function stopped by
// the module itself. Unscripted, the block always shows the scenario.
struct EthernetPingScript {
    bool scripted = false;
    uint32_t executingReads = 0;
    uint32_t endStatus = 4;
};

// One item: the flag byte (bit 0 valid, bit 1 overflow) and its value. The
// latency counters (numbers 91-93 and 100-102) hold signed nanoseconds and
// go out as time items.
struct EthernetCount {
    uint64_t value = 0;
    uint8_t flags = 1;
};

struct EthernetPingEntry {
    std::array<uint8_t, 16> address{}; // an IPv4 address in the first four
    uint32_t size = 0;
    uint32_t ttl = 0;
    uint32_t time = 0; // 0xFFFFFFFF: no reply
};

// The transceiver's MDIO information record (block 0x3106): the status word
// (bit 0 valid), flagged 32-bit items and flagged 16-byte texts. `length`
// cuts the answer short when below the record's 90 bytes.
struct EthernetMdioItem {
    uint8_t flags = 1;
    uint32_t value = 0;
};
struct EthernetMdioText {
    uint8_t flags = 1;
    std::array<uint8_t, 16> bytes{};
};
struct EthernetMdioInfo {
    bool served = false;
    uint16_t status = 1;
    EthernetMdioItem mdioVersion, hardwareRevision, moduleHardware, moduleFirmware, moduleState;
    EthernetMdioText vendorName, vendorPartNumber, vendorSerialNumber;
    std::size_t length = 90;
};

struct EthernetScenario {
    using Key = std::pair<int, int>; // counter or monitor number, place
    std::map<Key, EthernetCount> current;
    std::map<Key, EthernetCount> accumulated;
    uint16_t currentUpdate = 1; // 0: no new data
    uint16_t accumulatedUpdate = 1;
    uint32_t elapsedSeconds = 0;
    std::map<Key, EthernetCount> monitors;
    // Valid, state, history A, history B; each: SH lock lanes, AM lock
    // lanes, skew stability lanes, the single statuses (bit 0 link ... bit 8 ping).
    std::array<std::array<uint32_t, 4>, 4> status{};
    uint16_t garpValid = 1;
    uint32_t garpCount = 0;
    uint16_t pingValid = 0;
    uint32_t pingStatus = 0;
    std::array<uint32_t, 8> pingTotals{};
    uint32_t pingHistoryMask = 0;
    std::array<EthernetPingEntry, 32> pingHistory{};
    std::array<EthernetArpScript, 16> arp{};
    // The capture memory served through item 3 once a capture has run.
    EthernetCaptureScript capture;
    // The resolve function stops by itself once no scripted stream executes.
    bool resolveEnds = false;
    EthernetPingScript pingRun;
    bool growing = false;
    // Counts, function states, resolve and ping from the module's own
    // settings and operations (the scenario's counters are not served).
    bool live = false;
    EthernetMdioInfo mdio;
    // MDIO registers by address, read through module data item 1 (a 4-byte
    // address, a 4-byte answer); an address not listed is refused.
    std::map<uint32_t, uint32_t> mdioRegisters;
};

// What ./run.sh serves: the link up, all lanes locked, a live module that
// counts nothing until its counter and stream functions run.
EthernetScenario DefaultEthernetScenario();

// The block of the scenario for `item`; empty for an item it does not serve.
// Block 0x3301 shows every stream stopped (the scripts run in EthernetModule).
std::vector<uint8_t> EncodeEthernetBlock(const EthernetScenario &scenario, uint32_t item, bool bigEndian);

// One stream's record of block 0x3301 (states as the module numbers them:
// resolve 0 stop, 1 executing, 2 timeout, 3 done; ping 0 stop, 1 executing, 2 done).
struct EthernetArpRecord {
    uint32_t arpState = 0;
    std::array<uint8_t, 6> mac{};
    uint32_t pingState = 0;
    uint32_t pingReplies = 0;
    uint32_t pingRequests = 0;
};
std::vector<uint8_t> EncodeArpBlock(uint16_t validMask, const std::array<EthernetArpRecord, 16> &records,
                                    bool bigEndian);

// The MAC address a live module resolves for an IP address (version 4 or
// 6): locally administered, 02-00 (02-06 for IPv6) and the address's last
// four bytes (the first four of an IPv4 address).
std::array<uint8_t, 6> EthernetResolvedMac(int ipVersion, const std::array<uint8_t, 16> &ip);

// Startup modes of the Ethernet applications (the module's line rate).
constexpr int kEthernet100GMode = 0;
constexpr int kEthernet40GMode = 4;

class EthernetModule : public MeasureSource
{
  public:
    // With a startup mode the module holds the settings of that mode's
    // application and refuses what it would not take; without one (-1) it
    // takes every setting and holds none.
    explicit EthernetModule(EthernetScenario scenario = {}, int startupMode = -1, bool bigEndian = true);

    void setScenario(EthernetScenario scenario);
    EthernetScenario scenario() const;
    std::optional<std::vector<uint8_t>> block(uint32_t item, bool bigEndian) override;
    // The reply, GARP, resolve and ping codes (25-28, 31-34) start and stop
    // those functions; a resolve start runs the streams' scripts afresh.
    void operated(uint32_t code) override;
    // The status bits of the functions now running.
    uint32_t runningFunctions() const;
    // A live module's time: nanoseconds of a steady clock (tests pass their
    // own).
    using Clock = std::function<int64_t()>;
    void setClock(Clock clock);
    // A live module's counter, stream and error/alarm functions.
    bool counterRunning() const;
    bool streamRunning();
    // The capture (operations 10, 11): a start records the frames of the
    // enabled streams (CaptureStreamFrames, with the trigger condition and
    // frame size thresholds of the settings), or takes the scenario's
    // scripted image; the capture runs, triggered once its trigger frame is
    // in the memory (by the script, for a scripted image), until stopped,
    // and item 3 answers from the memory.
    // Item 1 reads an MDIO register of the scenario.
    std::optional<DataAnswer> moduleData(uint16_t id, std::span<const uint8_t> param,
                                         bool bigEndian) override;
    uint32_t captureReads() const;
    bool takesSetting(uint16_t id, std::span<const uint8_t> value) override;
    void settingKept(uint32_t group, uint16_t id, std::span<const uint8_t> value) override;
    // The startup mode it was made for, -1 without one.
    int startupMode() const { return settings_ ? settings_->startupMode() : -1; }
    // Reads the module's settings under its lock (only with a startup mode).
    template <class F> auto withSettings(F &&f) const
    {
        std::lock_guard<std::mutex> g(mutex_);
        return f(static_cast<const EthernetSettings *>(settings_.get()));
    }

  private:
    void advanceResolve();
    std::vector<uint8_t> scriptedPingBlock(bool bigEndian);
    // The live module (ethernet_module_live.cpp).
    bool liveOperated(uint32_t code);
    void advanceLive(int64_t now);
    std::optional<std::vector<uint8_t>> liveBlock(uint32_t item, bool bigEndian);
    void liveCounters(EthernetScenario &shown, int64_t now) const;
    std::vector<uint8_t> commonStatusBlock(bool bigEndian) const;
    void advanceLiveResolve();
    std::vector<uint8_t> livePingBlock(bool bigEndian);

    mutable std::mutex mutex_;
    EthernetScenario scenario_;
    uint64_t periods_ = 0;
    uint32_t running_ = 0;
    uint32_t resolveReads_ = 0;
    uint32_t pingReads_ = 0;
    bool pingRan_ = false;
    std::array<EthernetArpRecord, 16> arpRecords_{};
    void startCapture();
    bool capturing_ = false;
    uint32_t captureReads_ = 0;
    EthernetCaptureImage captured_;
    bool captureTriggered_ = false;
    std::unique_ptr<EthernetSettings> settings_;

    Clock clock_;
    EthernetLoad load_;
    uint64_t loadRevision_ = ~uint64_t{0};
    EthernetTraffic traffic_;
    bool counting_ = false;
    int64_t counterStart_ = 0;
    int64_t counterStop_ = 0;
    bool errorInsertion_ = false;
    uint32_t pingSent_ = 0;
    bool pingResolving_ = false;
};

class UnitLinkUnit;
// The application name of the Ethernet module in `slot`: "Ethernet" in slot
// 1, "Ethernet<slot>" in the others (each module has a source of its own).
std::string EthernetApplicationName(uint32_t slot);
// Gives the module in `slot` an Ethernet personality of the startup mode
// (in the unit's byte order): the item widths of that mode's setting
// packets, its settings, and the live default scenario; the module is
// returned for changes.
std::shared_ptr<EthernetModule> AddEthernetModule(UnitLinkUnit &unit, uint32_t slot, bool bigEndian,
                                                  int startupMode = kEthernet100GMode);

} // namespace emulator
