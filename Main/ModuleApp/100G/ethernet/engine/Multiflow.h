// The receive side's flow counting settings: up to 16 flows, each told apart
// by its test-frame flow id, by the value of a user-defined field of the
// received frames, or by both. The flows in use are always the first
// FlowCount entries.
#pragma once

#include "engine/ParamIDs.h"
#include "framework/Parameter.h"

#include <array>
#include <cstdint>

namespace ethernet
{

using TFlowCountNo = int; // 0..15

inline constexpr int kMultiflowCount = 16;

// Set types: 0 test-frame flow id, 1 user-defined field value, 2 both.
bool MultiflowTypeHasFlowID(int set_type);
bool MultiflowTypeHasFieldValue(int set_type);

struct TMultiflowSetting {
    int SetType = 0;
    int FlowCount = 0; // 0..16
    std::array<std::int64_t, kMultiflowCount> FieldValues{};
    std::array<int, kMultiflowCount> FlowIDs{};

    bool HasFlowID() const { return MultiflowTypeHasFlowID(SetType); }
    bool HasFieldValue() const { return MultiflowTypeHasFieldValue(SetType); }

    // The enabled flows first (in position order), then the others.
    void ImportParams(const framework::TParamMgr &params);
    // Flows 0 .. FlowCount - 1 enabled, every entry's id and value written.
    void ExportParams(framework::TParamMgr &params) const;
    // New set type. Unless init_all, nothing more for a type without field
    // value; else, with M = 2^field_size, FieldValues[i] := i mod M and
    // FlowCount := 1 (init_all, which also sets FlowIDs[i] := i) or
    // min(FlowCount, M).
    void Reset(int set_type, int field_size, bool init_all);
    // Two flows in use that identify alike: by flow id, field value or both,
    // as the set type says.
    bool Duplicated() const;
};

} // namespace ethernet
