// Where each record entry lives in its register: one table per register,
// read by the decoder and by the packer alike, so that every mapping is
// written once. A lane register's table describes lane 0; lane n is the
// register at address + n and its entries lie laneStep further on per lane.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace cfp::layout
{

enum class Coding : uint8_t {
    Flag,     // one bit; packing sets it only for an entry equal to 1
    Selector, // PRBS selector: enable bit (bit + 2) and pattern bits (bit + 1, bit)
    Field,    // an unsigned field; packing leaves it 0 for values it can't hold
    Cut,      // an unsigned field; packing keeps the entry's low bits
    Signed,   // the whole 16-bit register as a signed value (decoded only)
    Unsigned, // the whole 16-bit register (decoded only)
};

struct Field {
    int entry;
    uint8_t bit; // the field's lowest bit
    uint8_t width;
    Coding coding;
};

struct Register {
    uint16_t address; // lane 0's register for a lane register
    int laneStep;     // entries between two lanes; 0 for a module register
    std::span<const Field> fields;
};

constexpr Field Flag(int entry, int bit)
{
    return {entry, static_cast<uint8_t>(bit), 1, Coding::Flag};
}
constexpr Field Selector(int entry, int enableBit)
{
    return {entry, static_cast<uint8_t>(enableBit - 2), 3, Coding::Selector};
}
constexpr Field Field3(int entry, int lowBit)
{
    return {entry, static_cast<uint8_t>(lowBit), 3, Coding::Field};
}

// Flags for the given bits, on consecutive entries step apart.
template <size_t N> constexpr std::array<Field, N> Flags(int firstEntry, int step, const int (&bits)[N])
{
    std::array<Field, N> fields{};
    for (size_t i = 0; i < N; ++i)
        fields[i] = Flag(firstEntry + static_cast<int>(i) * step, bits[i]);
    return fields;
}

// Entry value of one field from a register or pin word.
int32_t Decode(const Field &field, uint32_t word);
// The field's bits, in place, for an entry value.
uint32_t Pack(const Field &field, int32_t value);
// Decode every field of a register (of lane `lane`) into the record.
void DecodeInto(const Register &reg, int lane, uint32_t word, std::span<int32_t> record);
// Pack every field of a register (of lane `lane`) from the record.
uint32_t PackFrom(const Register &reg, int lane, std::span<const int32_t> record);

// Pin words.
inline constexpr auto kCtrlPinFields = Flags(0, 1, {28, 16, 20, 24, 12, 8, 4, 0});
inline constexpr auto kAlarmPinFields = Flags(0, 1, {17, 21, 25, 9, 5, 1});
inline constexpr Register kCtrlPins{0, 0, kCtrlPinFields};
inline constexpr Register kAlarmPins{0, 0, kAlarmPinFields};

// NetworkTxControlRecord.
inline constexpr Field kTxControlFields[] = {
    Selector(0, 14), Flag(1, 11), Flag(2, 10), Flag(3, 9), Flag(4, 8), Field3(5, 5), Field3(6, 1), Flag(7, 0),
};
inline constexpr auto kTxLaneDisableFields = Flags(8, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
inline constexpr Register kTxControl{0xA011, 0, kTxControlFields};
inline constexpr Register kTxLaneDisable{0xA013, 0, kTxLaneDisableFields};

// NetworkRxControlRecord.
inline constexpr Field kRxControlFields[] = {
    Flag(0, 15), Selector(1, 14), Flag(2, 11), Flag(3, 10),  Flag(4, 9),
    Flag(5, 8),  Field3(6, 5),    Flag(7, 4),  Field3(8, 1), Flag(9, 0),
};
inline constexpr Field kRxLaneFields[] = {{10, 8, 8, Coding::Cut}, {20, 0, 8, Coding::Cut}};
inline constexpr Register kRxControl{0xA012, 0, kRxControlFields};
inline constexpr Register kRxLane{0xA280, 1, kRxLaneFields};

// HostControlRecord.
inline constexpr Field kHostControlFields[] = {Selector(0, 14), Flag(1, 10), Selector(2, 7)};
inline constexpr Field kHostLaneFields[] = {{3, 0, 4, Coding::Cut}};
inline constexpr Register kHostControl{0xA014, 0, kHostControlFields};
inline constexpr Register kHostLane{0xA440, 1, kHostLaneFields};

// FawsRecord (decoded only). Entries 0-5 are the alarm pins; 6-44 stay 0.
inline constexpr auto kFawsModuleStateFields = Flags(45, 1, {8, 7, 6, 5, 4, 3, 2, 1, 0});
inline constexpr auto kFawsGeneralStatusFields = Flags(54, 1, {13, 10, 9, 8, 7, 6, 5, 4, 3});
inline constexpr auto kFawsFaultStatusFields = Flags(63, 1, {6, 5, 1});
inline constexpr auto kFawsAlarmsFields = Flags(66, 1, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
inline constexpr auto kFawsAuxAlarmsFields = Flags(78, 1, {7, 6, 5, 4, 3, 2, 1, 0});
inline constexpr Field kFawsMonitor1Fields[] = {{86, 0, 16, Coding::Signed}};
inline constexpr Field kFawsMonitor2Fields[] = {{87, 0, 16, Coding::Unsigned}};
inline constexpr Field kFawsMonitor3Fields[] = {{88, 0, 16, Coding::Unsigned}};
// In the order ReadFaws reads them.
inline constexpr Register kFawsModule[] = {
    {0xA022, 0, kFawsModuleStateFields}, {0xA023, 0, kFawsGeneralStatusFields},
    {0xA024, 0, kFawsFaultStatusFields}, {0xA025, 0, kFawsAlarmsFields},
    {0xA026, 0, kFawsAuxAlarmsFields},   {0xA02F, 0, kFawsMonitor1Fields},
    {0xA030, 0, kFawsMonitor2Fields},    {0xA031, 0, kFawsMonitor3Fields},
};

constexpr int kFawsNetworkLaneStep = 29;
constexpr int kFawsNetworkFirst = 89;
inline constexpr auto kFawsLaneAlarmsFields =
    Flags(kFawsNetworkFirst, 1, {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
inline constexpr auto kFawsLaneStatusFields = Flags(kFawsNetworkFirst + 16, 1, {15, 14, 13, 7, 6, 4, 3, 2});
inline constexpr Field kFawsLaneMonitor1Fields[] = {{kFawsNetworkFirst + 24, 0, 16, Coding::Unsigned}};
inline constexpr Field kFawsLaneMonitor2Fields[] = {{kFawsNetworkFirst + 25, 0, 16, Coding::Unsigned}};
inline constexpr Field kFawsLaneMonitor3Fields[] = {{kFawsNetworkFirst + 26, 0, 16, Coding::Signed}};
inline constexpr Field kFawsLaneMonitor4Fields[] = {{kFawsNetworkFirst + 27, 0, 16, Coding::Unsigned}};
inline constexpr Register kFawsNetworkLane[] = {
    {0xA220, kFawsNetworkLaneStep, kFawsLaneAlarmsFields},
    {0xA230, kFawsNetworkLaneStep, kFawsLaneStatusFields},
    {0xA2A0, kFawsNetworkLaneStep, kFawsLaneMonitor1Fields},
    {0xA2B0, kFawsNetworkLaneStep, kFawsLaneMonitor2Fields},
    {0xA2C0, kFawsNetworkLaneStep, kFawsLaneMonitor3Fields},
    {0xA2D0, kFawsNetworkLaneStep, kFawsLaneMonitor4Fields},
};
// Entry 89 + 29n + 28 is the place of network lane n's text.
constexpr int kFawsNetworkTextOffset = 28;

constexpr int kFawsHostLaneStep = 3;
inline constexpr auto kFawsHostLaneFields = Flags(379, 1, {1, 0});
inline constexpr Register kFawsHostLane{0xA410, kFawsHostLaneStep, kFawsHostLaneFields};
// Entry 381 + 3n is the place of host lane n's text.

// FawsEnableRecord. In each four-bit group the record order is high alarm,
// high warning, low alarm, low warning; the bit order swaps the last two.
inline constexpr auto kEnableGlobalFields = Flags(0, 1, {15, 13, 10, 9, 8, 7, 6, 5, 4, 3});
inline constexpr auto kEnableStateFields = Flags(10, 1, {8, 7, 6, 5, 4, 3, 2, 1, 0});
inline constexpr auto kEnableFaultFields = Flags(19, 1, {6, 5, 1});
inline constexpr auto kEnableAlarmsFields = Flags(22, 1, {11, 10, 8, 9, 7, 6, 4, 5, 3, 2, 0, 1});
inline constexpr auto kEnableAuxAlarmsFields = Flags(34, 1, {7, 6, 4, 5, 3, 2, 0, 1});
// In the order the enable registers are read and written.
inline constexpr Register kEnableModule[] = {
    {0xA029, 0, kEnableGlobalFields}, {0xA028, 0, kEnableStateFields},     {0xA02A, 0, kEnableFaultFields},
    {0xA02B, 0, kEnableAlarmsFields}, {0xA02C, 0, kEnableAuxAlarmsFields},
};
inline constexpr auto kEnableLaneAlarmsFields =
    Flags(42, 10, {15, 14, 12, 13, 11, 10, 8, 9, 7, 6, 4, 5, 3, 2, 0, 1});
inline constexpr auto kEnableLaneStatusFields = Flags(42 + 160, 10, {15, 14, 13, 7, 6, 4, 3, 2});
inline constexpr Register kEnableNetworkAlarms{0xA240, 1, kEnableLaneAlarmsFields};
inline constexpr Register kEnableNetworkStatus{0xA250, 1, kEnableLaneStatusFields};
inline constexpr auto kEnableHostLaneFields = Flags(282, 10, {1, 0});
inline constexpr Register kEnableHostLane{0xA420, 1, kEnableHostLaneFields};

} // namespace cfp::layout
