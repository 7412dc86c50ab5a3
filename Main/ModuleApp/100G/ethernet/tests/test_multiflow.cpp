// Flow counting settings read from and written into the parameters a channel
// really registers, and their reset and duplicate rules.
#include "app/EthernetParams.h"
#include "engine/Multiflow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ethernet;
using framework::TParamMgr;

namespace
{

// Per-flow parameters have consecutive identifiers, so position 3 is first + 3. The sum is
// computed as int, hence the cast back to 16 bits.
std::uint16_t id(std::uint16_t first, int i)
{
    return static_cast<std::uint16_t>(first + i);
}

} // namespace

// The free functions must agree with the methods for each type. Types 3 and -1 lie outside the
// known range 0 to 2 and must report neither a flow ID nor a field value.
TEST(MultiflowSetting, SetTypeTests)
{
    const struct {
        int set_type;
        bool flow_id, field_value;
    } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {3, false, false}, {-1, false, false}};
    for (const auto &c : cases) {
        TMultiflowSetting s;
        s.SetType = c.set_type;
        EXPECT_EQ(s.HasFlowID(), c.flow_id) << c.set_type;
        EXPECT_EQ(s.HasFieldValue(), c.field_value) << c.set_type;
        EXPECT_EQ(MultiflowTypeHasFlowID(c.set_type), c.flow_id) << c.set_type;
        EXPECT_EQ(MultiflowTypeHasFieldValue(c.set_type), c.field_value) << c.set_type;
    }
}

TEST(MultiflowSetting, DefaultsOfBothBuilds)
{
    // Both registrations must yield the same defaults: 16 flows, with each slot's ID and value
    // equal to its index.
    for (int mode : {0, 4}) {
        TParamMgr mgr(true);
        RegisterEthernetParameters(mgr, mode);
        TMultiflowSetting s;
        s.ImportParams(mgr);
        EXPECT_EQ(s.SetType, 0) << mode;
        EXPECT_EQ(s.FlowCount, 16) << mode;
        for (int i = 0; i < kMultiflowCount; ++i) {
            EXPECT_EQ(s.FlowIDs[static_cast<std::size_t>(i)], i) << mode;
            EXPECT_EQ(s.FieldValues[static_cast<std::size_t>(i)], i) << mode;
        }
    }
}

// Flows 3 and 9 enabled: they move to the front, the others follow in
// position order; written back, the first two flows are the enabled ones.
TEST(MultiflowSetting, EnabledFlowsPackedToTheFrontAndWrittenBack)
{
    const std::vector<int> order = {3, 9, 0, 1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
    for (int mode : {0, 4}) {
        SCOPED_TRACE(mode);
        TParamMgr mgr(true);
        RegisterEthernetParameters(mgr, mode);
        mgr.SetIntValue(ID_FLOW_COUNT_TYPE, 2);
        // The mask is 0x208. Its two set bits give the FlowCount of 2 expected after the import.
        mgr.SetIntValue(ID_FLOW_COUNT_ENABLE, (1 << 3) | (1 << 9));
        for (int pos = 0; pos < kMultiflowCount; ++pos) {
            mgr.SetIntValue(id(ID_FLOW_COUNT_FLOW_ID, pos), 100 + pos);
            // These values exceed a signed 32-bit int, so a narrowing or sign extension on the way
            // through the manager would turn them negative and fail the comparison.
            mgr.SetIntValue(id(ID_FLOW_COUNT_FIELD_VALUE, pos), 0xFFFFFF00 + pos);
        }

        TMultiflowSetting s;
        s.ImportParams(mgr);
        EXPECT_EQ(s.SetType, 2);
        EXPECT_EQ(s.FlowCount, 2);
        for (std::size_t n = 0; n < order.size(); ++n) {
            // Slot 0 must hold 103, slot 1 holds 109 and slot 2 holds 100, the first of the
            // disabled positions.
            EXPECT_EQ(s.FlowIDs[n], 100 + order[n]) << n;
            EXPECT_EQ(s.FieldValues[n], 0xFFFFFF00 + order[n]) << n;
        }

        // A second manager starts from defaults, so the values read below can only match if the
        // export wrote them.
        TParamMgr out(true);
        RegisterEthernetParameters(out, mode);
        s.ExportParams(out);
        EXPECT_EQ(out.GetIntValue(ID_FLOW_COUNT_TYPE, -1), 2);
        // The original positions 3 and 9 are not kept: two flows in use become the lowest two
        // bits.
        EXPECT_EQ(out.GetIntValue(ID_FLOW_COUNT_ENABLE, -1), 0x3);
        for (int i = 0; i < kMultiflowCount; ++i) {
            EXPECT_EQ(out.GetIntValue(id(ID_FLOW_COUNT_FLOW_ID, i), -1),
                      100 + order[static_cast<std::size_t>(i)])
                << i;
            EXPECT_EQ(out.GetIntValue(id(ID_FLOW_COUNT_FIELD_VALUE, i), -1),
                      0xFFFFFF00 + order[static_cast<std::size_t>(i)])
                << i;
        }

        // Packing an already packed set must change nothing, so a second import keeps the order.
        TMultiflowSetting again;
        again.ImportParams(out);
        EXPECT_EQ(again.FlowCount, 2);
        EXPECT_EQ(again.FlowIDs, s.FlowIDs);
        EXPECT_EQ(again.FieldValues, s.FieldValues);
    }
}

TEST(MultiflowSetting, ExportCountsEveryFlowCountAsBits)
{
    // A count n becomes n low bits, (1 << n) - 1, so 15 gives 0x7FFF.
    const struct {
        int flow_count;
        std::int64_t bits;
    } cases[] = {{0, 0}, {1, 0x1}, {15, 0x7FFF}, {16, 0xFFFF}};
    // The manager is shared by all cases. The first one, count 0, therefore has to clear the 16
    // flows enabled by default.
    TParamMgr mgr(true);
    RegisterEthernetParameters(mgr, 0);
    for (const auto &c : cases) {
        TMultiflowSetting s;
        s.FlowCount = c.flow_count;
        s.ExportParams(mgr);
        EXPECT_EQ(mgr.GetIntValue(ID_FLOW_COUNT_ENABLE, -1), c.bits) << c.flow_count;
        TMultiflowSetting back;
        back.ImportParams(mgr);
        EXPECT_EQ(back.FlowCount, c.flow_count);
    }
}

TEST(MultiflowSetting, Reset)
{
    // With a field value in the type, values restart as i modulo 2^field_size, and type 1 is
    // capped at that many distinct values: 2 bits leave 4 of 16 flows. Type 0 without init_all
    // changes neither count nor values. With init_all, the count drops to 1 and both IDs and
    // values are reset, whatever the type.
    const struct {
        int set_type, field_size;
        bool init_all;
        int flow_count_before;
        int flow_count;
        std::int64_t modulo; // field values i mod this; 0: unchanged
        bool ids_reset;
    } cases[] = {
        {1, 2, false, 16, 4, 4, false}, {0, 2, false, 16, 16, 0, false},   {2, 2, false, 3, 3, 4, false},
        {1, 1, false, 16, 2, 2, false}, {2, 32, false, 16, 16, 16, false}, {0, 3, true, 16, 1, 8, true},
        {1, 4, true, 5, 1, 16, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.set_type << " " << c.field_size << " " << c.init_all);
        TMultiflowSetting s;
        s.SetType = 2;
        s.FlowCount = c.flow_count_before;
        // The fill lies far above any reset result (0 to 15), so an untouched slot can't pass for
        // a reset one.
        for (int i = 0; i < kMultiflowCount; ++i) {
            s.FieldValues[static_cast<std::size_t>(i)] = 1000 + i;
            s.FlowIDs[static_cast<std::size_t>(i)] = 500 + i;
        }
        s.Reset(c.set_type, c.field_size, c.init_all);
        EXPECT_EQ(s.SetType, c.set_type);
        EXPECT_EQ(s.FlowCount, c.flow_count);
        for (int i = 0; i < kMultiflowCount; ++i) {
            const auto n = static_cast<std::size_t>(i);
            // Zero is tested first because i % 0 is undefined. With modulo 4, slot 6 expects 2.
            EXPECT_EQ(s.FieldValues[n], c.modulo == 0 ? 1000 + i : i % c.modulo) << i;
            EXPECT_EQ(s.FlowIDs[n], c.ids_reset ? i : 500 + i) << i;
        }
    }
}

TEST(MultiflowSetting, Duplicated)
{
    struct Flow {
        int id;
        std::int64_t value;
    };
    // The type picks what is compared: 0 the IDs, 1 the values, 2 the pair, where both must match.
    // Flows {1, 5} and {1, 6} thus clash for type 0 only. Fewer than two flows in use can't clash.
    const struct {
        int set_type;
        int flow_count;
        std::vector<Flow> flows;
        bool duplicated;
    } cases[] = {
        {2, 2, {{1, 5}, {1, 6}}, false},         {0, 2, {{1, 5}, {1, 6}}, true},
        {1, 2, {{1, 5}, {1, 6}}, false},         {1, 2, {{1, 5}, {2, 5}}, true},
        {2, 2, {{1, 5}, {2, 5}}, false},         {2, 3, {{1, 5}, {2, 6}, {1, 5}}, true},
        {0, 2, {{1, 5}, {2, 6}, {1, 5}}, false}, // the equal third flow is not in use
        {0, 1, {{1, 5}, {1, 5}}, false},         {0, 0, {{1, 5}, {1, 5}}, false},
    };
    for (const auto &c : cases) {
        TMultiflowSetting s;
        s.SetType = c.set_type;
        s.FlowCount = c.flow_count;
        // Every slot first gets a distinct ID and value, so only the flows listed in the case can
        // produce a duplicate.
        for (int i = 0; i < kMultiflowCount; ++i) {
            s.FlowIDs[static_cast<std::size_t>(i)] = 100 + i;
            s.FieldValues[static_cast<std::size_t>(i)] = 200 + i;
        }
        for (std::size_t i = 0; i < c.flows.size(); ++i) {
            s.FlowIDs[i] = c.flows[i].id;
            s.FieldValues[i] = c.flows[i].value;
        }
        EXPECT_EQ(s.Duplicated(), c.duplicated) << c.set_type << " " << c.flow_count;
    }
}
