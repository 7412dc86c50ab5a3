#include "engine/Multiflow.h"

#include <algorithm>

namespace ethernet
{

using framework::TParamMgr;

namespace
{

std::uint16_t flowIDParam(int pos)
{
    return static_cast<std::uint16_t>(ID_FLOW_COUNT_FLOW_ID + pos);
}
std::uint16_t fieldValueParam(int pos)
{
    return static_cast<std::uint16_t>(ID_FLOW_COUNT_FIELD_VALUE + pos);
}

} // namespace

bool MultiflowTypeHasFlowID(int set_type)
{
    return set_type == 0 || set_type == 2;
}

bool MultiflowTypeHasFieldValue(int set_type)
{
    return set_type == 1 || set_type == 2;
}

void TMultiflowSetting::ImportParams(const TParamMgr &params)
{
    SetType = static_cast<int>(params.GetIntValue(ID_FLOW_COUNT_TYPE, 0));
    const std::int64_t enable = params.GetIntValue(ID_FLOW_COUNT_ENABLE, 0);
    FlowCount = 0;
    int next = 0;
    for (bool enabled : {true, false}) {
        for (int pos = 0; pos < kMultiflowCount; ++pos) {
            if ((((enable >> pos) & 1) != 0) != enabled)
                continue;
            const auto n = static_cast<std::size_t>(next++);
            FieldValues[n] = params.GetIntValue(fieldValueParam(pos), 0);
            FlowIDs[n] = static_cast<int>(params.GetIntValue(flowIDParam(pos), 0));
            if (enabled)
                ++FlowCount;
        }
    }
}

void TMultiflowSetting::ExportParams(TParamMgr &params) const
{
    params.SetIntValue(ID_FLOW_COUNT_TYPE, SetType);
    const int count = std::clamp(FlowCount, 0, kMultiflowCount);
    params.SetIntValue(ID_FLOW_COUNT_ENABLE, (std::int64_t{1} << count) - 1);
    for (int i = 0; i < kMultiflowCount; ++i) {
        params.SetIntValue(fieldValueParam(i), FieldValues[static_cast<std::size_t>(i)]);
        params.SetIntValue(flowIDParam(i), FlowIDs[static_cast<std::size_t>(i)]);
    }
}

void TMultiflowSetting::Reset(int set_type, int field_size, bool init_all)
{
    SetType = set_type;
    if (!init_all && !MultiflowTypeHasFieldValue(set_type))
        return;
    // The field is 1..32 bits wide; keep the shift defined for any input.
    const std::int64_t m = std::int64_t{1} << std::clamp(field_size, 0, 62);
    FlowCount = init_all ? 1 : static_cast<int>(std::min<std::int64_t>(FlowCount, m));
    for (int i = 0; i < kMultiflowCount; ++i) {
        FieldValues[static_cast<std::size_t>(i)] = i % m;
        if (init_all)
            FlowIDs[static_cast<std::size_t>(i)] = i;
    }
}

bool TMultiflowSetting::Duplicated() const
{
    const bool by_id = HasFlowID();
    const bool by_value = HasFieldValue();
    if (!by_id && !by_value)
        return false;
    const auto count = static_cast<std::size_t>(std::clamp(FlowCount, 0, kMultiflowCount));
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            if ((!by_id || FlowIDs[i] == FlowIDs[j]) && (!by_value || FieldValues[i] == FieldValues[j]))
                return true;
        }
    }
    return false;
}

} // namespace ethernet
