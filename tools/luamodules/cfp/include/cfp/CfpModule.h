// The model of one CFP optical transceiver behind the MDIO analysis module:
// its management registers become flat records of small integers, lane texts
// and report texts, and records are packed back into registers. Every access
// goes through an MdioAccess; register addresses and values are 16 bits.
//
// Statuses: 0 is success; any other value is the status of the first access
// that failed, passed on unchanged.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>

namespace cfp
{

namespace layout
{
struct Register;
}

// The access layer: registers over MDIO and the module's hardware pins. Out
// values are written only when the access succeeds.
class MdioAccess
{
  public:
    virtual int32_t Connect(int port) = 0;
    virtual void Disconnect() = 0;
    virtual int32_t WriteMdio(uint16_t address, uint16_t value) = 0;
    virtual int32_t ReadMdio(uint16_t address, uint16_t &value) = 0;
    virtual int32_t ReadCtrl(uint32_t &word) = 0;
    virtual int32_t WriteCtrl(uint32_t word) = 0;
    virtual int32_t ReadAlarm(uint32_t &word) = 0;
    virtual void GetLog(std::string &text) = 0;
    virtual ~MdioAccess();
};

// Bits of the control pin word (ReadCtrl, WriteCtrl); all others are 0.
namespace ctrlpin
{
constexpr int kRefClock = 28; // 1 = 1/16, 0 = 1/64 of the lane rate
constexpr int kPrgCntl3 = 24;
constexpr int kPrgCntl2 = 20;
constexpr int kPrgCntl1 = 16;
constexpr int kVcc = 12;
constexpr int kTxDis = 8;
constexpr int kModLoPwr = 4;
constexpr int kModRstN = 0;
} // namespace ctrlpin

// Bits of the alarm pin word (ReadAlarm); all others are 0.
namespace alarmpin
{
constexpr int kPrgAlrm3 = 25;
constexpr int kPrgAlrm2 = 21;
constexpr int kPrgAlrm1 = 17;
constexpr int kGlbAlrm = 9;
constexpr int kRxLos = 5;
constexpr int kModAbs = 1; // 1 = no module inserted
} // namespace alarmpin

constexpr int kMaxLanes = 10;

// Records: flag entries are 0 or 1; when a record is packed into a register
// only an entry equal to 1 sets its flag bit. PRBS selectors: 0 off,
// 1 PRBS7, 2 PRBS15, 3 PRBS23, 4 PRBS31.
using CtrlPinRecord = std::array<int32_t, 8>;
using AlarmPinRecord = std::array<int32_t, 6>;
using NetworkTxControlRecord = std::array<int32_t, 18>;
using NetworkRxControlRecord = std::array<int32_t, 30>;
using HostControlRecord = std::array<int32_t, 13>;
using FawsRecord = std::array<int32_t, 409>;
using FawsEnableRecord = std::array<int32_t, 302>;

// The lanes' bit-error-ratio texts beside a FawsRecord (at most 8 characters).
struct FawsLaneTexts {
    std::array<std::string, kMaxLanes> network;
    std::array<std::string, kMaxLanes> host;
};

// The values of the registers read so far, by address. Reading an address
// that was never stored gives 0 and adds it.
class RegisterCache
{
  public:
    uint16_t Value(uint16_t address) { return values_[address]; }
    void Store(uint16_t address, uint16_t value) { values_[address] = value; }
    bool Holds(uint16_t address) const { return values_.count(address) != 0; }
    const std::map<uint16_t, uint16_t> &Values() const { return values_; }

  private:
    std::map<uint16_t, uint16_t> values_;
};

// The bit-error ratio of a counting-period word and an error-count word
// (each a 16-bit floating value: bits 9-0 times 2 to the power of bits
// 15-10), at most 8 characters: "Overflow", "--------" or "%1.2E".
std::string FormatBitErrorRatio(uint16_t period, uint16_t count);

class CfpModule
{
  public:
    // How the module waits between two register writes (500 ms when the
    // bit-error counting restarts); tests pass one that records and returns.
    using SleepFunction = std::function<void(std::chrono::milliseconds)>;

    // access must not be null; the module owns it.
    explicit CfpModule(std::unique_ptr<MdioAccess> access);
    ~CfpModule();
    CfpModule(const CfpModule &) = delete;
    CfpModule &operator=(const CfpModule &) = delete;

    void SetSleep(SleepFunction sleep);

    // The NVR snapshot (0x8001-0x80C7, into the cache) and the lane counts.
    int32_t ReadNvr();
    int32_t GetLaneCounts(int &network, int &host);
    // 0x8000, read fresh, is the CFP identifier 14.
    bool IsCfp();

    int32_t ReadCtrlPins(CtrlPinRecord &record);
    int32_t WriteCtrlPins(const CtrlPinRecord &record);
    int32_t ReadAlarmPins(AlarmPinRecord &record);

    int32_t ReadFaws(FawsRecord &record, FawsLaneTexts &texts);

    int32_t ReadNetworkTxControl(NetworkTxControlRecord &record);
    int32_t WriteNetworkTxControl(const NetworkTxControlRecord &record);
    int32_t ReadNetworkRxControl(NetworkRxControlRecord &record);
    int32_t WriteNetworkRxControl(const NetworkRxControlRecord &record);
    int32_t ReadHostControl(HostControlRecord &record);
    int32_t WriteHostControl(const HostControlRecord &record);
    int32_t ReadFawsEnables(FawsEnableRecord &record);
    int32_t WriteFawsEnables(const FawsEnableRecord &record);

    int32_t ResetBitErrorCount();

    // The module description and the threshold tables as text (lines end in
    // CR LF), from the cache; empty when the alarm pins can't be read.
    void BuildNvr1Report(std::string &text);
    void BuildNvr2Report(std::string &text);

    int32_t Connect(int port);
    void Disconnect();
    void GetLog(std::string &text);

    RegisterCache &Cache() { return cache_; }

  private:
    int32_t readCached(uint16_t address);
    int32_t writeAndReadBack(uint16_t address, uint16_t value);
    // Lanes firstLane to lanes - 1 of a register, each packed, written and
    // read back, up to the first failure.
    int32_t writeRegisters(const layout::Register &reg, int lanes, std::span<const int32_t> record,
                           int firstLane = 0);
    bool reportPresent(std::string &text);

    std::unique_ptr<MdioAccess> access_;
    RegisterCache cache_;
    int networkLaneCount_ = kMaxLanes;
    int hostLaneCount_ = kMaxLanes;
    SleepFunction sleep_;
};

} // namespace cfp
