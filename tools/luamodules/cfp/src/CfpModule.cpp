/*
 * Moves control, alarm and identity data between a module behind MdioAccess and flat integer
 * records, with the layout tables deciding which bits land in which entry. ReadNvr comes first: it
 * fills the register cache and sets the lane counts that bound the network lane reads and appear
 * in the first report. Some reads go through the cache so that later steps can decode the last
 * good values, while others decode a local value and leave the cache alone. Record writes to MDIO
 * registers end in writeAndReadBack, so the cache then holds what the module answers. A status of
 * 0 means success.
 */
#include "cfp/CfpModule.h"

#include "RegisterLayout.h"

#include <thread>
#include <utility>

namespace cfp
{

MdioAccess::~MdioAccess() = default;

namespace
{

constexpr uint16_t kIdentifier = 0x8000;
constexpr uint16_t kCfpIdentifier = 14;
constexpr uint16_t kLaneCounts = 0x8009;
constexpr uint16_t kEnhancedOptions = 0x8071;
constexpr uint16_t kNetworkPrbsSupported = 1u << 3;
constexpr uint16_t kHostPrbsSupported = 1u << 6;
constexpr uint16_t kNetworkBerPeriod = 0xA038;
constexpr uint16_t kHostBerPeriod = 0xA039;
constexpr uint16_t kNetworkBerCount = 0xA290;
constexpr uint16_t kHostBerCount = 0xA430;
// The enable bit of the PRBS selector in bits 14 to 12, in both the network receive and the host
// control register.
constexpr uint16_t kCheckerEnable = 1u << 14;
constexpr auto kCheckerRestartWait = std::chrono::milliseconds(500);
constexpr const char *kNoRatio = "--------";

struct Range {
    uint16_t first;
    uint16_t last;
};
// The NVR snapshot, in the order it is read.
constexpr Range kNvrRanges[] = {
    {0x8001, 0x8003}, {0x8006, 0x800F}, {0x8012, 0x8020}, {0x806E, 0x807A}, // 41 registers
    {0x8080, 0x8097}, {0x80A8, 0x80C7},                                     // 56 registers
};

// Zero or a nibble above kMaxLanes counts as kMaxLanes, so the result lies in 1 to kMaxLanes and
// can bound lane loops and record indexes.
int laneCount(unsigned nibble)
{
    return nibble == 0 || nibble > kMaxLanes ? kMaxLanes : static_cast<int>(nibble);
}

uint16_t laneAddress(const layout::Register &reg, int lane)
{
    return static_cast<uint16_t>(reg.address + lane);
}

// Keeps the first failure of a sequence that goes on after it.
void keepFirst(int32_t &first, int32_t status)
{
    if (first == 0)
        first = status;
}

} // namespace

// Takes ownership of the access object, which must not be null because the methods use it
// unchecked. The wait is a real thread sleep until SetSleep replaces it.
CfpModule::CfpModule(std::unique_ptr<MdioAccess> access)
    : access_(std::move(access)),
      sleep_([](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); })
{
}

CfpModule::~CfpModule() = default;

void CfpModule::SetSleep(SleepFunction sleep)
{
    sleep_ = std::move(sleep);
}

// Stores only a value that was really read, so after a failure the cache keeps the earlier one for
// this address. ReadFaws relies on that.
int32_t CfpModule::readCached(uint16_t address)
{
    uint16_t value = 0;
    const int32_t status = access_->ReadMdio(address, value);
    if (status == 0)
        cache_.Store(address, value);
    return status;
}

// The read-back puts the module's own answer in the cache, which may differ from the value
// written. The two are not compared, and a failed read-back is returned although the write went
// through.
int32_t CfpModule::writeAndReadBack(uint16_t address, uint16_t value)
{
    const int32_t status = access_->WriteMdio(address, value);
    return status != 0 ? status : readCached(address);
}

// The loop runs from firstLane up to but not including lanes, so lanes is an end and not a count:
// lanes 4 with firstLane 3 writes lane 3 alone. Each register is packed whole from the record, so
// bits that no field covers go out as 0. The first failure ends the loop.
int32_t CfpModule::writeRegisters(const layout::Register &reg, int lanes, std::span<const int32_t> record,
                                  int firstLane)
{
    int32_t status = 0;
    for (int lane = firstLane; lane < lanes && status == 0; ++lane)
        status = writeAndReadBack(laneAddress(reg, lane),
                                  static_cast<uint16_t>(layout::PackFrom(reg, lane, record)));
    return status;
}

int32_t CfpModule::ReadNvr()
{
    int32_t status = 0;
    for (const Range &range : kNvrRanges) {
        for (uint32_t address = range.first; status == 0 && address <= range.last; ++address)
            status = readCached(static_cast<uint16_t>(address));
    }
    // Network lanes are in bits 7 to 4 and host lanes in bits 3 to 0: 0x0044 gives 4 and 4. This
    // runs after a failure too, with what the cache then gives for the register.
    const uint16_t counts = cache_.Value(kLaneCounts);
    networkLaneCount_ = laneCount((counts >> 4) & 0xFu);
    hostLaneCount_ = laneCount(counts & 0xFu);
    return status;
}

int32_t CfpModule::GetLaneCounts(int &network, int &host)
{
    network = networkLaneCount_;
    host = hostLaneCount_;
    return 0;
}

// Asks the module each time instead of the cache. A failed read and a different identifier both
// give false.
bool CfpModule::IsCfp()
{
    uint16_t value = 0;
    return access_->ReadMdio(kIdentifier, value) == 0 && value == kCfpIdentifier;
}

int32_t CfpModule::ReadCtrlPins(CtrlPinRecord &record)
{
    uint32_t word = 0;
    const int32_t status = access_->ReadCtrl(word);
    if (status == 0)
        layout::DecodeInto(layout::kCtrlPins, 0, word, record);
    return status;
}

// Builds the whole word from the record, where only entries equal to 1 set a bit. Entries 0 and 1
// go to bits 28 and 16, so with just these two set the word is 0x10010000.
int32_t CfpModule::WriteCtrlPins(const CtrlPinRecord &record)
{
    return access_->WriteCtrl(layout::PackFrom(layout::kCtrlPins, 0, record));
}

int32_t CfpModule::ReadAlarmPins(AlarmPinRecord &record)
{
    uint32_t word = 0;
    const int32_t status = access_->ReadAlarm(word);
    if (status == 0)
        layout::DecodeInto(layout::kAlarmPins, 0, word, record);
    return status;
}

// One status runs through the whole method: after the first failure nothing more is read, but
// registers are still decoded from the cache. Only a failed pin read returns early, with record
// and texts untouched.
int32_t CfpModule::ReadFaws(FawsRecord &record, FawsLaneTexts &texts)
{
    AlarmPinRecord pins{};
    int32_t status = ReadAlarmPins(pins);
    if (status != 0)
        return status;
    std::copy(pins.begin(), pins.end(), record.begin());

    // Module part: read in one go, then decoded from the cache, which keeps
    // the last values read when a read failed.
    for (const layout::Register &reg : layout::kFawsModule) {
        if (status == 0)
            status = readCached(reg.address);
    }
    for (const layout::Register &reg : layout::kFawsModule)
        layout::DecodeInto(reg, 0, cache_.Value(reg.address), record);

    // Lanes at or above the lane counts are neither read nor decoded.
    for (int lane = 0; lane < networkLaneCount_ && status == 0; ++lane) {
        // For lane 2 the first table row is register 0xA222, and its fields go to entries 89 + 2 *
        // 29 = 147 onwards.
        for (const layout::Register &reg : layout::kFawsNetworkLane) {
            if (status == 0)
                status = readCached(laneAddress(reg, lane));
        }
    }
    for (int lane = 0; lane < networkLaneCount_; ++lane) {
        for (const layout::Register &reg : layout::kFawsNetworkLane)
            layout::DecodeInto(reg, lane, cache_.Value(laneAddress(reg, lane)), record);
    }
    for (int lane = 0; lane < hostLaneCount_ && status == 0; ++lane)
        status = readCached(laneAddress(layout::kFawsHostLane, lane));
    for (int lane = 0; lane < hostLaneCount_; ++lane)
        layout::DecodeInto(layout::kFawsHostLane, lane,
                           cache_.Value(laneAddress(layout::kFawsHostLane, lane)), record);

    // Bit-error ratios of the lanes whose PRBS the module supports.
    struct Side {
        uint16_t supported;
        uint16_t period;
        uint16_t count;
        int lanes;
        std::array<std::string, kMaxLanes> &texts;
    };
    const Side sides[] = {
        {kNetworkPrbsSupported, kNetworkBerPeriod, kNetworkBerCount, networkLaneCount_, texts.network},
        {kHostPrbsSupported, kHostBerPeriod, kHostBerCount, hostLaneCount_, texts.host},
    };
    for (const Side &side : sides) {
        // The option bits come from the cache, where ReadNvr puts them. An earlier failure,
        // including one on the network side, also gives the host lanes the placeholder.
        if (status != 0 || (cache_.Value(kEnhancedOptions) & side.supported) == 0) {
            for (int lane = 0; lane < side.lanes; ++lane)
                side.texts[static_cast<size_t>(lane)] = kNoRatio;
            continue;
        }
        // A ratio needs the period, shared by the lanes of a side, and the lane's own count. If a
        // read fails here, the lanes not yet formatted keep the text the caller passed in.
        status = readCached(side.period);
        for (int lane = 0; lane < side.lanes && status == 0; ++lane) {
            const auto address = static_cast<uint16_t>(side.count + lane);
            status = readCached(address);
            if (status == 0)
                side.texts[static_cast<size_t>(lane)] =
                    FormatBitErrorRatio(cache_.Value(side.period), cache_.Value(address));
        }
    }
    return status;
}

// Both registers are tried even if the first read fails, and one that can't be read leaves its
// entries alone. When IsCfp says no, the result is 0 and the record is unchanged.
int32_t CfpModule::ReadNetworkTxControl(NetworkTxControlRecord &record)
{
    if (!IsCfp())
        return 0;
    int32_t first = 0;
    for (const layout::Register *reg : {&layout::kTxControl, &layout::kTxLaneDisable}) {
        uint16_t value = 0;
        const int32_t status = access_->ReadMdio(reg->address, value);
        if (status == 0)
            layout::DecodeInto(*reg, 0, value, record);
        keepFirst(first, status);
    }
    return first;
}

int32_t CfpModule::WriteNetworkTxControl(const NetworkTxControlRecord &record)
{
    const int32_t status = writeRegisters(layout::kTxControl, 1, record);
    if (status != 0)
        return status;
    // Only the lanes the module has are disabled.
    const uint32_t lanes = (1u << networkLaneCount_) - 1u;
    // With 4 network lanes the mask is 0xF, which drops the disable flags of lanes 4 to 9.
    const uint32_t disable = layout::PackFrom(layout::kTxLaneDisable, 0, record) & lanes;
    return writeAndReadBack(layout::kTxLaneDisable.address, static_cast<uint16_t>(disable));
}

int32_t CfpModule::ReadNetworkRxControl(NetworkRxControlRecord &record)
{
    if (!IsCfp())
        return 0;
    uint16_t value = 0;
    const int32_t controlStatus = access_->ReadMdio(layout::kRxControl.address, value);
    if (controlStatus == 0)
        layout::DecodeInto(layout::kRxControl, 0, value, record);
    int32_t status = 0;
    for (int lane = 0; lane < networkLaneCount_ && status == 0; ++lane) {
        status = access_->ReadMdio(laneAddress(layout::kRxLane, lane), value);
        if (status == 0)
            layout::DecodeInto(layout::kRxLane, lane, value, record);
    }
    // A failed control read doesn't stop the lane reads, but its status wins over theirs.
    return controlStatus != 0 ? controlStatus : status;
}

int32_t CfpModule::WriteNetworkRxControl(const NetworkRxControlRecord &record)
{
    const int32_t status = writeRegisters(layout::kRxControl, 1, record);
    return status != 0 ? status : writeRegisters(layout::kRxLane, networkLaneCount_, record);
}

int32_t CfpModule::ReadHostControl(HostControlRecord &record)
{
    if (!IsCfp())
        return 0;
    int32_t status = readCached(layout::kHostControl.address);
    if (status == 0)
        layout::DecodeInto(layout::kHostControl, 0, cache_.Value(layout::kHostControl.address), record);
    for (int lane = 0; lane < kMaxLanes && status == 0; ++lane) {
        const uint16_t address = laneAddress(layout::kHostLane, lane);
        status = readCached(address);
        if (status == 0)
            layout::DecodeInto(layout::kHostLane, lane, cache_.Value(address), record);
    }
    return status;
}

int32_t CfpModule::WriteHostControl(const HostControlRecord &record)
{
    const int32_t status = writeRegisters(layout::kHostControl, 1, record);
    return status != 0 ? status : writeRegisters(layout::kHostLane, kMaxLanes, record);
}

// Entries of lanes at or above the lane counts are left as the caller set them. WriteFawsEnables
// sends kMaxLanes lanes, so a record meant for it needs values there too.
int32_t CfpModule::ReadFawsEnables(FawsEnableRecord &record)
{
    const auto readInto = [&](const layout::Register &reg, int lane) {
        uint16_t value = 0;
        const int32_t status = access_->ReadMdio(laneAddress(reg, lane), value);
        if (status == 0)
            layout::DecodeInto(reg, lane, value, record);
        return status;
    };
    int32_t status = 0;
    for (const layout::Register &reg : layout::kEnableModule) {
        if (status == 0)
            status = readInto(reg, 0);
    }
    for (const layout::Register *reg : {&layout::kEnableNetworkAlarms, &layout::kEnableNetworkStatus}) {
        for (int lane = 0; lane < networkLaneCount_ && status == 0; ++lane)
            status = readInto(*reg, lane);
    }
    for (int lane = 0; lane < hostLaneCount_ && status == 0; ++lane)
        status = readInto(layout::kEnableHostLane, lane);
    return status;
}

int32_t CfpModule::WriteFawsEnables(const FawsEnableRecord &record)
{
    // The first four module registers are all written, whatever fails among
    // them; their first failure is still the result.
    int32_t first = 0;
    const auto &module = layout::kEnableModule;
    for (size_t i = 0; i + 1 < std::size(module); ++i)
        keepFirst(first, writeRegisters(module[i], 1, record));
    // From the last module register on, a failure ends the sequence.
    int32_t status = writeRegisters(module[std::size(module) - 1], 1, record);
    // Lane by lane, both network registers of a lane one after the other.
    for (int lane = 0; lane < kMaxLanes && status == 0; ++lane) {
        for (const layout::Register *reg : {&layout::kEnableNetworkAlarms, &layout::kEnableNetworkStatus}) {
            if (status == 0)
                status = writeRegisters(*reg, lane + 1, record, lane);
        }
    }
    if (status == 0)
        status = writeRegisters(layout::kEnableHostLane, kMaxLanes, record);
    keepFirst(first, status);
    return first;
}

int32_t CfpModule::ResetBitErrorCount()
{
    // The counters restart when a checker is switched off and on again.
    uint16_t value = 0;
    if (access_->ReadMdio(layout::kRxControl.address, value) == 0 && (value & kCheckerEnable) != 0) {
        // Only the enable bit changes and the pattern bits stay: 0x5000 becomes 0x1000, then
        // 0x5000 again.
        access_->WriteMdio(layout::kRxControl.address, static_cast<uint16_t>(value & ~kCheckerEnable));
        sleep_(kCheckerRestartWait);
        access_->WriteMdio(layout::kRxControl.address, value);
    }
    const int32_t status = access_->ReadMdio(layout::kHostControl.address, value);
    if (status != 0 || (value & kCheckerEnable) == 0)
        return status;
    const int32_t off =
        access_->WriteMdio(layout::kHostControl.address, static_cast<uint16_t>(value & ~kCheckerEnable));
    sleep_(kCheckerRestartWait);
    // Not skipped when the first write failed, as the checker might otherwise stay off.
    const int32_t on = access_->WriteMdio(layout::kHostControl.address, value);
    // The count restarted only when both writes went through.
    return off != 0 ? off : on;
}

int32_t CfpModule::Connect(int port)
{
    return access_->Connect(port);
}

void CfpModule::Disconnect()
{
    access_->Disconnect();
}

void CfpModule::GetLog(std::string &text)
{
    access_->GetLog(text);
}

} // namespace cfp
