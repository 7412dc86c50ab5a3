/*
 * Compares the layer model of each build with a table of expected rows, and also checks the
 * cleaning of hex cell text and the regrouping of a row in the framework's setting table. The
 * layer functions read the running mode at every call, so a TRunningBuild has to exist before them
 * and its scope bounds their answers; without one they answer as the fallback model. The setting
 * table outlives a test, so the test that changes it also puts it back.
 */
#include "RunningBuild.h"
#include "otn/engine/CalcOTN.h"

#include "framework/CommDef.h"

#include <gtest/gtest.h>

#include <string>

using namespace otn;
using namespace otn_test;

namespace
{

// The valid layers as "layer=name" in layer order.
std::string LayersText()
{
    // An invalid layer must also have an empty name, which is checked here and leaves it out of
    // the text. A layer missing from a build, or one too many, then shows up as a plain difference
    // between two strings.
    std::string text;
    for (int layer = 0; layer < kMappingLayerCount; ++layer) {
        std::string name;
        GetLayerName(static_cast<std::uint8_t>(layer), name);
        if (!IsLayerValid(static_cast<std::uint8_t>(layer))) {
            EXPECT_EQ(name, "") << "layer " << layer;
            continue;
        }
        text += (text.empty() ? "" : " ") + std::to_string(layer) + "=" + name;
    }
    return text;
}

struct ModeRow {
    int mode;
    TMappingOtuType otu;
    const char *layers;
    TMappingLoType lo;
    TMappingClientType client;
    int tp, ts;
    int psi_ho, psi_lo;
    bool ho_only;
    long double line_rate;
    std::int64_t max_gap;
    int min_gap_jumbo; // frame size 16001
    std::int64_t max_frames;
};

// The PRBS rows share their limits: no line rate, a largest gap of 12 and one frame. Modes 0 and 1
// differ in ho_only alone. The port and slot counts are 0 where no LO type is set.
const ModeRow kModeRows[] = {
    {0, mtOTU4, "0=LLD 1=OTU4 2=ODU4 3=OPU4 11=PRBS 12=Test Pattern", mtNone, mcPRBS, 0, 0, 254, 0, false, 0,
     12, 9, 1},
    {1, mtOTU4, "0=LLD 1=OTU4 2=ODU4 3=OPU4 11=PRBS 12=Test Pattern", mtNone, mcPRBS, 0, 0, 254, 0, true, 0,
     12, 9, 1},
    {6, mtOTU3, "0=LLD 1=OTU3 2=ODU3 3=OPU3 11=PRBS 12=Test Pattern", mtNone, mcPRBS, 0, 0, 254, 0, true, 0,
     12, 9, 1},
    {10, mtOTU4, "0=LLD 1=OTU4 2=ODU4 3=OPU4 7=GMP 11=100GbE 13=PCS 14=MAC", mtNone, mc100GbE, 0, 0, 7, 0,
     false, 1e11L, 1500017328128, 10, (std::int64_t{1} << 40) - 1},
    {11, mtOTU4, "0=LLD 1=OTU4 2=ODU4 3=OPU4 4=ODTU4.8 5=ODU2e 6=OPU2e 7=GMP 11=10GbE 13=PCS 14=MAC", mtOdu2e,
     mc10GbE, 10, 8, 33, 3, false, 1e10L, 150000107520, 9, (std::int64_t{1} << 37) - 1},
    {12, mtOTU4, "0=LLD 1=OTU4 2=ODU4 3=OPU4 4=ODTU4.8 5=ODU2e 6=OPU2e 7=GMP 11=PRBS 12=Test Pattern",
     mtOdu2e, mcPRBS, 10, 8, 33, 3, false, 0, 12, 9, 1},
    {13, mtOTU4,
     "0=LLD 1=OTU4 2=ODU4 3=OPU4 4=ODTU4.1 5=ODU0 6=OPU0 7=GMP 8=GMP (L) 10=GFP-T 11=GbE 13=PCS 14=MAC",
     mtOdu0, mc1GbE, 80, 1, 33, 7, false, 1e9L, 15000010752, 9, (std::int64_t{1} << 34) - 1},
    {14, mtOTU4, "0=LLD 1=OTU4 2=ODU4 3=OPU4 4=ODTU4.1 5=ODU0 6=OPU0 7=GMP 8=GMP (L) 11=PRBS 12=Test Pattern",
     mtOdu0, mcPRBS, 80, 1, 33, 7, false, 0, 12, 9, 1},
};

} // namespace

TEST(OtnLayerModel, EachBuildHasItsLayersClientSlotsAndLimits)
{
    for (const ModeRow &row : kModeRows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        TRunningBuild build(row.mode);
        EXPECT_EQ(GetOtuType(), row.otu);
        EXPECT_EQ(LayersText(), row.layers);
        EXPECT_EQ(GetLoType(), row.lo);
        EXPECT_EQ(GetClientType(), row.client);
        EXPECT_EQ(IsPrbsClient(), row.client == mcPRBS);
        EXPECT_EQ(IsEthernetClient(), row.client != mcPRBS);
        EXPECT_EQ(GetTpCount(), row.tp);
        EXPECT_EQ(GetTsCount(), row.ts);
        EXPECT_EQ(GetDefaultPsi0Value(mlOtuH), row.psi_ho);
        EXPECT_EQ(GetDefaultPsi0Value(mlOduL), row.psi_lo);
        EXPECT_EQ(IsHoOnlyMode(), row.ho_only);
        EXPECT_EQ(ClientLineRate(), row.line_rate);
        EXPECT_EQ(ClientMaxGapBytes(), row.max_gap);
        // The two calls stand on either side of a limit: the least gap is 9 at 16000 bytes, and in
        // the 100GbE row it becomes 10 at 16001.
        EXPECT_EQ(ClientMinGapBytes(16001), row.min_gap_jumbo);
        EXPECT_EQ(ClientMinGapBytes(16000), 9);
        EXPECT_EQ(ClientMaxFrameCount(), row.max_frames);

        // The running build's model is the table's row of its mode.
        const TLayerModel model = LayerModelOf(row.mode);
        EXPECT_TRUE(model.Valid);
        EXPECT_EQ(model.ValidLayers, GetValidLayers());
        EXPECT_EQ(model.TpCount, row.tp);
        for (int layer = 0; layer < kMappingLayerCount; ++layer) {
            // The HO and LO defaults are kept under mlOtuH and mlOduL; any other layer has 0.
            if (layer != mlOtuH && layer != mlOduL) {
                EXPECT_EQ(model.DefaultPsi0Value[static_cast<std::size_t>(layer)], 0) << layer;
            }
        }

        // AMP and anything past the enumeration never exist.
        EXPECT_FALSE(IsLayerValid(mlAmp));
        EXPECT_FALSE(IsLayerValid(15));
        EXPECT_FALSE(IsLayerValid(16));
        EXPECT_FALSE(IsLayerValid(255));
        // The name starts as x because GetLayerName must overwrite it even for a layer that does
        // not exist.
        std::string name = "x";
        GetLayerName(16, name);
        EXPECT_EQ(name, "");
        EXPECT_EQ(GetDefaultPsi0Value(200), 0);
    }
}

TEST(OtnLayerModel, ModesOutsideTheTableGetTheFallbackAndEveryCallReadsTheRunningMode)
{
    // Mode 0 has a row of its own and also serves as the fallback, so a mode without a row must
    // give the same layers, names and PSI values.
    const TLayerModel fallback = LayerModelOf(0);
    for (int mode : {-1, 2, 5, 7, 15, 1000}) {
        const TLayerModel model = LayerModelOf(mode);
        EXPECT_EQ(model.ValidLayers, fallback.ValidLayers) << mode;
        EXPECT_EQ(model.LayerNames, fallback.LayerNames) << mode;
        EXPECT_EQ(model.DefaultPsi0Value, fallback.DefaultPsi0Value) << mode;
    }
    // Builds switched within one process give each its own answers.
    {
        // The block ends this build before the next one starts. Once the second is gone too, no
        // application object is left, and the calls after it must answer with no ports and a PRBS
        // client.
        TRunningBuild build(kDrabwell);
        EXPECT_EQ(GetTpCount(), 80);
    }
    {
        TRunningBuild build(kHollisk);
        EXPECT_EQ(GetTpCount(), 10);
    }
    // Without an application object the fallback model answers.
    EXPECT_EQ(GetTpCount(), 0);
    EXPECT_EQ(GetClientType(), mcPRBS);
}

TEST(OtnHexCells, CellTextsAreTrimmedPaddedAndChecked)
{
    struct Case {
        const char *in;
        const char *out;
        bool valid;
    };
    // Blanks and tabs go from both ends, then a zero on the left fills the text up to two
    // characters; the case is kept. Longer text stays as it is and is reported invalid, such as 1
    // 2 with its inner blank.
    for (const Case &c : {Case{" A ", "0A", true}, Case{"", "00", true}, Case{"7", "07", true},
                          Case{"fF", "fF", true}, Case{"123", "123", false}, Case{"G", "0G", false},
                          Case{" 1 2", "1 2", false}, Case{"\t", "00", true}}) {
        std::string text = c.in;
        // Starts as the opposite of the expected answer, so a call that does not set it fails.
        bool valid = !c.valid;
        NormaliseHexByte(text, valid);
        EXPECT_EQ(text, c.out) << '"' << c.in << '"';
        EXPECT_EQ(valid, c.valid) << '"' << c.in << '"';
    }
    std::string mask;
    HexByteEditMask(mask);
    EXPECT_EQ(mask, ">AA");
    for (char c : std::string("09afAF")) {
        char key = c;
        FilterHexKey(key);
        EXPECT_EQ(key, c);
    }
    for (char c : std::string("gG -x.")) {
        char key = c;
        FilterHexKey(key);
        EXPECT_EQ(key, '\0') << c;
    }
}

TEST(OtnSettingGroups, ChangeSetDataEntryMovesTheFirstRowOnly)
{
    // 96 "Oversize" is a built-in row of group 4; the OTN window sends it
    // with group 9.
    const auto table = framework::SetDataTable();
    const std::size_t rows = table.size();
    int first = -1;
    for (std::size_t i = 0; i < rows; ++i)
        if (table[i].ItemID == 96) {
            first = static_cast<int>(i);
            break;
        }
    ASSERT_GE(first, 0);
    ASSERT_EQ(framework::FindSetID(96), 4);
    EXPECT_EQ(framework::ChangeSetDataEntry(96, 9), first);
    EXPECT_EQ(framework::FindSetID(96), 9);
    EXPECT_EQ(framework::SetDataTable()[static_cast<std::size_t>(first)].SetID, 9u);

    // An id without a row changes nothing and answers the row count.
    std::vector<framework::TSetDataEntry> before(framework::SetDataTable().begin(),
                                                 framework::SetDataTable().end());
    // The row count can't be an index of the table, so a caller can tell a miss from a change by
    // comparing with the size.
    EXPECT_EQ(framework::ChangeSetDataEntry(65000, 7), static_cast<int>(rows));
    const auto after = framework::SetDataTable();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].SetID, before[i].SetID);
        EXPECT_EQ(after[i].ItemID, before[i].ItemID);
    }
    // Group 4 is put back, or tests that run later in the same process would find the row in group
    // 9.
    EXPECT_EQ(framework::ChangeSetDataEntry(96, 4), first); // as built again
}
