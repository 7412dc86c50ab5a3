/*
 * Turns a flat list of module records into one plan per slot, and finds the slots that a
 * double-width module makes superfluous. PlanSlots groups the records by reported slot, gives each
 * group its number through RenumberSlot and lists its channels. The plans hold pointers to the
 * caller's records, so those records must outlive them. DoubleWidthPrunes works apart from that on
 * an array of slot infos.
 */
#include "composition/CmSlotPlan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

// In unit 1 the slot equal to ownUnit becomes 1 and the lower ones move up by one to make room.
// With ownUnit 3, reported slots 1, 2, 3, 4 become 2, 3, 1, 4.
uint32_t RenumberSlot(int32_t reported, uint32_t unitNumber, int ownUnit)
{
    const uint32_t s = static_cast<uint32_t>(reported);
    if (unitNumber != 1)
        return s;
    if (reported == ownUnit)
        return 1;
    if (reported < ownUnit)
        return s + 1;
    return s;
}

namespace
{

bool IsModuleSlot(int32_t s)
{
    return s >= 1 && s <= QV_UNIT_SLOT_COUNT;
}

bool IsChannelNumber(int32_t k)
{
    return k >= 1 && k <= QV_SLOT_CHANNEL_COUNT;
}

} // namespace

std::vector<CmSlotPlan> PlanSlots(const std::vector<QVMODULEINFO *> &records, uint32_t unitNumber,
                                  int ownUnit)
{
    std::vector<int32_t> order;
    // Slots keep the order of their first appearance; null records and slots outside the valid
    // range are dropped.
    for (const QVMODULEINFO *r : records)
        if (r != nullptr && IsModuleSlot(r->lSlotNumber) &&
            std::find(order.begin(), order.end(), r->lSlotNumber) == order.end())
            order.push_back(r->lSlotNumber);

    std::vector<CmSlotPlan> plans;
    for (const int32_t s : order) {
        CmSlotPlan plan;
        plan.reportedSlot = s;
        plan.slotNumber = RenumberSlot(s, unitNumber, ownUnit);

        // Channel number 0 marks the record of the slot itself, and the first such record wins.
        QVMODULEINFO *own = nullptr;
        for (QVMODULEINFO *r : records)
            if (r != nullptr && r->lSlotNumber == s && r->lChannelNumber == 0) {
                own = r;
                break;
            }
        auto channelRecord = [&](int32_t k) -> QVMODULEINFO * {
            for (QVMODULEINFO *r : records)
                if (r != nullptr && r->lSlotNumber == s && r->lChannelNumber == k)
                    return r;
            return nullptr;
        };

        if (own != nullptr) {
            plan.record = own;
            // The reported count is clamped because it drives the loop below: a negative count
            // gives no channels.
            plan.channelCount = std::clamp<int32_t>(own->lChannelCount, 0, QV_SLOT_CHANNEL_COUNT);
            // Numbers without a record still get an entry, with a null pointer.
            for (int32_t k = 1; k <= plan.channelCount; ++k)
                plan.channels.push_back({static_cast<uint32_t>(k), channelRecord(k)});
        } else {
            // Without a slot record the plan is built from channel records, in list order.
            // channelCount becomes the highest number seen, not the number of entries: channels 2
            // and 4 give two entries and a count of 4.
            for (QVMODULEINFO *r : records) {
                if (r == nullptr || r->lSlotNumber != s || !IsChannelNumber(r->lChannelNumber))
                    continue;
                const uint32_t k = static_cast<uint32_t>(r->lChannelNumber);
                if (std::any_of(plan.channels.begin(), plan.channels.end(),
                                [k](const CmChannelPlan &c) { return c.number == k; }))
                    continue;
                if (plan.record == nullptr)
                    plan.record = r;
                plan.channels.push_back({k, r});
                plan.channelCount = std::max<int32_t>(plan.channelCount, r->lChannelNumber);
            }
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

bool IsDoubleWidthModule(const QVMODULEINFO *record)
{
    if (record == nullptr)
        return false;
    // strnlen stops at the field size, so a name that fills the field without a terminator is
    // still read within bounds.
    const std::string_view name(record->szModuleName,
                                strnlen(record->szModuleName, sizeof record->szModuleName));
    return name.find("Vorrinax") != std::string_view::npos || name.find("Keltravo") != std::string_view::npos;
}

// A double-width module in slot s prunes slot s - 1, if that slot has an info: one in slot 4
// yields 3. Slot 1 has no lower neighbour, so the loop starts at 2.
std::vector<uint32_t> DoubleWidthPrunes(const std::array<const QVSLOTINFO *, QV_UNIT_SLOT_COUNT> &slots)
{
    std::vector<uint32_t> prunes;
    for (uint32_t s = 2; s <= QV_UNIT_SLOT_COUNT; ++s) {
        const QVSLOTINFO *slot = slots[s - 1];
        if (slot != nullptr && slots[s - 2] != nullptr && IsDoubleWidthModule(slot->lpModuleInfo))
            prunes.push_back(s - 1);
    }
    return prunes;
}
