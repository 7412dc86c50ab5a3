// Byte runs in integer parameters, the tributary-slot assignment and the
// stuff monitor map sizes.
#include "otn/engine/CalcOTN.h"

#include "framework/Parameter.h"

#include <algorithm>

namespace otn
{

namespace
{

constexpr std::uint16_t ID_TX_MAIN_TP = 1632;
// Packed by ReadParamBytes and WriteParamBytes, eight slots to a parameter and one byte per slot
// holding its TP number.
constexpr std::uint16_t ID_TX_TS = 1633; // ten parameters
constexpr std::uint16_t ID_RX_AUTO_TP = 1644;
// Not packed, unlike the transmit side: each parameter holds one slot number of the received TP.
constexpr std::uint16_t ID_RX_TS = 1645; // eight parameters

// The entries of a slot list that count: the first TsCount, at most eight.
std::span<const int> UsedEntries(std::span<const int> list, int n)
{
    // Clamped before the conversion, since a negative n would become a huge size. The second limit
    // keeps first() inside a list shorter than n.
    const std::size_t used = static_cast<std::size_t>(std::clamp(n, 0, kTsListSize));
    return list.first(std::min(used, list.size()));
}

// Slots per TP; false when a slot names no TP of the build.
bool CountSlots(const TChNoMap &map, int tp_count, std::array<int, 256> &counts)
{
    // With 256 counters any byte value is a usable index, including values that name no TP.
    counts.fill(0);
    bool ok = true;
    for (std::uint8_t tp : map) {
        ++counts[tp];
        if (tp >= tp_count)
            ok = false;
    }
    return ok;
}

} // namespace

// Byte j comes from parameter first + j / 8, lowest byte first: byte 10 is bits 16 to 23 of
// parameter first + 1. A missing parameter gives eight zero bytes and a false result, but the
// remaining bytes are still read.
bool ReadParamBytes(const framework::TParamMgr &params, std::uint16_t first, std::span<std::uint8_t> bytes)
{
    bool complete = true;
    std::uint64_t value = 0;
    for (std::size_t j = 0; j < bytes.size(); ++j) {
        if (j % 8 == 0) {
            // Kept wider than 16 bits so that an id past 0xFFFF counts as missing and does not
            // wrap round to a low parameter.
            const std::size_t id = first + j / 8;
            const framework::TParameter *p =
                id <= 0xFFFF ? params.FindFromID(static_cast<std::uint16_t>(id)) : nullptr;
            if (p == nullptr)
                complete = false;
            value = p != nullptr ? static_cast<std::uint64_t>(params.GetIntValue(p->ID(), 0)) : 0;
        }
        bytes[j] = static_cast<std::uint8_t>(value >> (8 * (j % 8)));
    }
    return complete;
}

// The inverse of ReadParamBytes. Parameters that do not exist are skipped, and a last group of
// fewer than eight bytes leaves the upper bytes of its parameter zero.
void WriteParamBytes(framework::TParamMgr &params, std::uint16_t first, std::span<const std::uint8_t> bytes)
{
    for (std::size_t k = 0; k * 8 < bytes.size(); ++k) {
        const std::size_t id = first + k;
        if (id > 0xFFFF)
            break;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 8 && k * 8 + i < bytes.size(); ++i)
            value |= std::uint64_t{bytes[k * 8 + i]} << (8 * i);
        if (params.FindFromID(static_cast<std::uint16_t>(id)) != nullptr)
            params.SetIntValue(static_cast<std::uint16_t>(id), static_cast<std::int64_t>(value));
    }
}

// MainTs is not stored but derived from the map. Without any TP info is left untouched; with an
// invalid map the call fails after MainTp and ChNoMap have already been overwritten and MainTs
// zeroed.
bool ReadTxTsAssignment(const framework::TParamMgr &params, TChAssignInfo &info)
{
    const int tp_count = GetTpCount();
    if (tp_count <= 0)
        return false;
    info.MainTp = static_cast<int>(params.GetIntValue(ID_TX_MAIN_TP, 0));
    ReadParamBytes(params, ID_TX_TS, info.ChNoMap);
    info.MainTs.fill(0);
    if (!IsValidTsMap(info.ChNoMap))
        return false;
    std::size_t n = 0;
    // Collects the main TP's slots in ascending order until the list is full. If it owns slots 3
    // and 7, the list starts 3, 7 and the rest stays 0, which is also a slot number, so the
    // entries in use must be known by count.
    for (int ts = 0; ts < kTsSlotCount && n < info.MainTs.size(); ++ts)
        if (info.ChNoMap[static_cast<std::size_t>(ts)] == info.MainTp)
            info.MainTs[n++] = ts;
    return true;
}

void WriteTxTsAssignment(framework::TParamMgr &params, const TChAssignInfo &info)
{
    WriteParamBytes(params, ID_TX_TS, info.ChNoMap);
    params.SetIntValue(ID_TX_MAIN_TP, info.MainTp);
}

// The reverse of the transmit side: the slot list is what is stored, and the map is only cleared
// to kNoTp. The slot numbers are not range-checked here.
bool ReadRxTsAssignment(const framework::TParamMgr &params, TChAssignInfo &info)
{
    if (GetTpCount() <= 0)
        return false;
    info.MainTp = static_cast<int>(params.GetIntValue(ID_RX_AUTO_TP, 0));
    info.MainTs.fill(0);
    const int ts_count = std::min(GetTsCount(), kTsListSize);
    for (int n = 0; n < ts_count; ++n)
        info.MainTs[static_cast<std::size_t>(n)] =
            static_cast<int>(params.GetIntValue(static_cast<std::uint16_t>(ID_RX_TS + n), 0));
    info.ChNoMap.fill(kNoTp);
    return true;
}

void WriteRxTsAssignment(framework::TParamMgr &params, const TChAssignInfo &info)
{
    params.SetIntValue(ID_RX_AUTO_TP, info.MainTp);
    const int ts_count = std::min(GetTsCount(), kTsListSize);
    for (int n = 0; n < ts_count; ++n)
        params.SetIntValue(static_cast<std::uint16_t>(ID_RX_TS + n),
                           info.MainTs[static_cast<std::size_t>(n)]);
}

// Gives the listed slots to tp and deals the others out to the remaining TPs in turn. With 4 TPs,
// tp 1 and slots 0 and 2 listed, slots 1, 3, 4 and 5 get TPs 0, 2, 3 and 0.
void FillTsMap(int tp, std::span<const int> ts_list, TChNoMap &map)
{
    const int tp_count = GetTpCount();
    const bool valid_tp = IsValidTpNo(tp);
    map.fill(kNoTp);
    std::array<bool, kTsSlotCount> listed{};
    for (int ts : UsedEntries(ts_list, GetTsCount()))
        if (IsValidTsNo(ts)) {
            // Marked even when tp is invalid: the slot then stays at kNoTp and is not dealt out
            // below.
            listed[static_cast<std::size_t>(ts)] = true;
            map[static_cast<std::size_t>(ts)] = valid_tp ? static_cast<std::uint8_t>(tp) : kNoTp;
        }
    // The other TPs in turn, ascending, the main TP left out.
    int next = 0;
    for (int ts = 0; ts < kTsSlotCount; ++ts) {
        if (listed[static_cast<std::size_t>(ts)])
            continue;
        int candidate = -1;
        // At most one round over the TPs. With no TPs the loop never runs, which also avoids the
        // division by zero; with the main TP as the only one no candidate is found and the slot
        // keeps kNoTp.
        for (int tries = 0; tries < tp_count; ++tries) {
            const int t = (next + tries) % tp_count;
            if (!valid_tp || t != tp) {
                candidate = t;
                break;
            }
        }
        if (candidate < 0)
            continue; // no other TP
        map[static_cast<std::size_t>(ts)] = static_cast<std::uint8_t>(candidate);
        next = (candidate + 1) % tp_count;
    }
}

void SortTsList(TTsNoArray &list)
{
    const int n = std::min(GetTsCount(), kTsListSize);
    // Besides needing no sorting, a count below 2 may be zero or negative, which would give
    // std::sort a bad range. Entries beyond n are left as they are.
    if (n < 2)
        return;
    std::sort(list.begin(), list.begin() + n);
}

// A negative n stands for the slot count of the build. Slots out of range are dropped and
// duplicates merge.
TTsSet TsListToSet(std::span<const int> list, int n)
{
    TTsSet set{};
    for (int ts : UsedEntries(list, n < 0 ? GetTsCount() : n))
        if (IsValidTsNo(ts))
            set[static_cast<std::size_t>(ts)] = true;
    return set;
}

bool IsValidTsMap(const TChNoMap &map)
{
    const int ts_count = GetTsCount();
    if (ts_count <= 0)
        return false;
    std::array<int, 256> counts;
    if (!CountSlots(map, GetTpCount(), counts))
        return false;
    // Only an upper limit: a TP may hold fewer slots than ts_count, or none. CheckTsSelection is
    // stricter and wants the exact number for kinds 0 and 1.
    return std::all_of(counts.begin(), counts.end(), [&](int c) { return c <= ts_count; });
}

bool IsValidTsNo(int ts)
{
    return ts >= 0 && ts < kTsSlotCount;
}

bool IsValidTpNo(int tp)
{
    return tp >= 0 && tp < GetTpCount();
}

// Kind 0 checks the slots of tp, kind 1 those of the TP owning the first listed slot, and kind 2
// the list itself against the map. Both sets are cleared first and then filled as results; other
// kinds return false with both empty.
bool CheckTsSelection(const TChNoMap &map, int kind, int tp, TTsSet &conflict, TTsSet &selected,
                      std::span<const int> ts_list)
{
    conflict.fill(false);
    selected.fill(false);
    const int ts_count = GetTsCount();
    const auto add_selected_to_conflict = [&] {
        for (int ts = 0; ts < kTsSlotCount; ++ts)
            if (selected[static_cast<std::size_t>(ts)])
                conflict[static_cast<std::size_t>(ts)] = true;
    };

    if (kind == 0 || kind == 1) {
        bool valid = true;
        if (kind == 1) {
            if (ts_list.empty() || !IsValidTsNo(ts_list[0]))
                return false;
            // Replaces the caller's tp. If the slot has no valid TP, the scan below still selects
            // every slot with the same map value, and all of them end up in conflict.
            tp = map[static_cast<std::size_t>(ts_list[0])];
            if (!IsValidTpNo(tp)) {
                conflict[static_cast<std::size_t>(ts_list[0])] = true;
                valid = false;
            }
        } else if (!IsValidTpNo(tp)) {
            valid = false;
        }
        int n = 0;
        for (int ts = 0; ts < kTsSlotCount; ++ts)
            if (map[static_cast<std::size_t>(ts)] == tp) {
                selected[static_cast<std::size_t>(ts)] = true;
                ++n;
            }
        // With ts_count 8, a TP holding only 7 slots fails and all 7 are reported as conflicts.
        if (valid && n == ts_count)
            return true;
        add_selected_to_conflict();
        return false;
    }

    if (kind != 2)
        return false;
    int list_tp = -1;
    bool mixed = false;
    for (int ts : UsedEntries(ts_list, ts_count)) {
        if (!IsValidTsNo(ts))
            continue;
        selected[static_cast<std::size_t>(ts)] = true;
        const int slot_tp = map[static_cast<std::size_t>(ts)];
        // The first usable slot sets the TP the others must match; a slot without a valid TP
        // spoils the list at any position.
        if (!IsValidTpNo(slot_tp) || (list_tp >= 0 && slot_tp != list_tp))
            mixed = true;
        if (list_tp < 0)
            list_tp = slot_tp;
    }
    if (mixed) {
        add_selected_to_conflict();
        return false;
    }
    if (list_tp < 0)
        return false;
    bool clear = true;
    // The list must cover all slots of its TP. If TP 3 holds slots 0, 1 and 2 and the list is 0,
    // 1, slot 2 becomes the conflict.
    for (int ts = 0; ts < kTsSlotCount; ++ts)
        if (!selected[static_cast<std::size_t>(ts)] && map[static_cast<std::size_t>(ts)] == list_tp) {
            conflict[static_cast<std::size_t>(ts)] = true;
            clear = false;
        }
    return clear;
}

// The result indexes both kBits and kGeometry, so their rows must keep the same order.
int StuffMapKind(TMappingLayer layer)
{
    if (layer == mlOduL)
        return 2;
    return IsLayerValid(mlOdtu) ? 1 : 0;
}

int StuffMapBitCount(TMappingLayer layer)
{
    static constexpr int kBits[] = {190, 15200, 15232};
    return kBits[StuffMapKind(layer)];
}

void GetStuffMapGeometry(TMappingLayer layer, TStuffMapGeometry &geometry)
{
    // The first two numbers of each row multiply to 190, 15200 and 15300. The first two match
    // kBits; the last leaves 68 places more than its 15232 bits.
    static constexpr TStuffMapGeometry kGeometry[] = {
        {10, 19, 10, 10, 10, 5},
        {95, 160, 5, 3, 20, 20},
        {100, 153, 5, 3, 20, 20},
    };
    geometry = kGeometry[StuffMapKind(layer)];
}

} // namespace otn
