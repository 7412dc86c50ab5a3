// The pure steps of turning a connection's module records into slots and
// channels: slot renumbering, the slots and channels to create, and the
// double-width rule. The composition applies the results to its nodes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "composition/CmRecordLayout.h"

struct CmChannelPlan {
    uint32_t number = 0;            // 1 to 8
    QVMODULEINFO *record = nullptr; // null: the channel shares the slot's record
};

struct CmSlotPlan {
    uint32_t slotNumber = 0;        // after renumbering, 1 to 16
    int32_t reportedSlot = 0;       // as the unit reported it
    QVMODULEINFO *record = nullptr; // the slot's record (own or first channel record)
    int32_t channelCount = 0;       // 0 to 8
    std::vector<CmChannelPlan> channels;
};

// The slot number a module reported as `reported` gets on unit `unitNumber`
// when the PC sits in unit `ownUnit`: on unit 1 the own unit's slot becomes
// 1 and the slots below it move up by one; other units keep their numbers.
uint32_t RenumberSlot(int32_t reported, uint32_t unitNumber, int ownUnit);

// The slots and channels of one connection's records, in order of first
// occurrence of each slot number 1 to 16. Channel numbers outside 1 to 8
// are refused (no place for them); a channel number met twice keeps its
// first record; a channel count above 8 is taken as 8.
std::vector<CmSlotPlan> PlanSlots(const std::vector<QVMODULEINFO *> &records, uint32_t unitNumber,
                                  int ownUnit);

// True when the record names a module that takes two slots.
bool IsDoubleWidthModule(const QVMODULEINFO *record);

// The slot numbers that the double-width rule removes from a unit whose
// slot s is `slots[s-1]` (null: no slot): s-1 for every double-width module
// in a slot s above 1 when slot s-1 exists. Ascending.
std::vector<uint32_t> DoubleWidthPrunes(const std::array<const QVSLOTINFO *, QV_UNIT_SLOT_COUNT> &slots);
