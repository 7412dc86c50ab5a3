// The header pattern and the field modifiers written into, and read back
// from, the parameters a channel really registers.
#include "app/EthernetParams.h"
#include "engine/FieldModifier.h"
#include "engine/FrameDef100G.h"
#include "engine/HeaderPattern.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ethernet;

TEST(StreamItemsInTheParameterTable, PatternAndModifiersRoundTrip)
{
    const auto def = BuildFrameFormatDef();
    for (int mode : {0, 4}) {
        // One table serves all header lists and streams of a mode. The lists run from the longest
        // to NONE, so each shorter pattern is written over what a longer one left at the same
        // stream, and leftovers that leaked into the import would show in the comparison.
        framework::TParamMgr mgr(true);
        RegisterEthernetParameters(mgr, mode);
        TStreamParams params(mgr, StreamParamID, StreamModifierParamID);
        for (const char *ids :
             {"MPLS_TP5,I_TAG,VLAN2,MPLS3,IPV6,ICMPV6_NA", "VLAN1,IPV4,ICMPV4_ECHO", "NONE"}) {
            for (int stream : {0, 15}) {
                SCOPED_TRACE(testing::Message() << mode << " " << ids << " stream " << stream);
                framework::TMacAddress da{0, 1, 2, 3, 4, 5};
                framework::TMacAddress sa{6, 7, 8, 9, 10, 11};
                THeaderPattern pattern(def.get(), &da, &sa);
                pattern.FrameData()->HeaderList().SetIDs(ids);
                pattern.UpdateBinary(1024);
                TFieldModifiers mods;
                for (int i = 0; i < kStreamModifierCount; ++i) {
                    mods[static_cast<std::size_t>(i)].Initialize(i, false);
                    // ETH_TYPE is looked up under each of the three header lists, so every
                    // modifier has a field before the export. Only modifier 1 is then given
                    // settings and compared.
                    mods[static_cast<std::size_t>(i)].SetField(pattern.FrameData()->FindField("ETH_TYPE"));
                }
                mods[1].SetType = ctDecrement;
                // Offset 4 plus length 12 ends exactly at the 16 bits of ETH_TYPE, and 4000 fits
                // 12 bits, whose largest value is 4095. The minimum is above the maximum, and the
                // checks below expect FixValues to leave that order alone.
                mods[1].Offset = 4;
                mods[1].Length = 12;
                mods[1].MinValue = 4000;
                mods[1].MaxValue = 100;
                mods[1].StepValue = 3;
                mods[1].FixValues();
                pattern.ExportParams(params, stream);
                ExportModifiers(params, stream, mods, pattern.Data);

                framework::TMacAddress da2 = da;
                framework::TMacAddress sa2 = sa;
                THeaderPattern back(def.get(), &da2, &sa2);
                back.ImportParams(params, stream);
                TFieldModifiers mods_back;
                ImportModifiers(params, stream, mods_back, back.FrameData());
                EXPECT_EQ(back.FrameData()->HeaderList().IDs(), ids);
                EXPECT_EQ(back.Length, pattern.Length);
                EXPECT_EQ(back.Data, pattern.Data);
                const TFieldModifier &m = mods_back[1];
                EXPECT_EQ(m.SetType, ctDecrement);
                EXPECT_EQ(m.FieldID, "ETH_TYPE");
                EXPECT_EQ(m.FieldOffset, mods[1].FieldOffset);
                EXPECT_EQ(m.Offset, 4);
                EXPECT_EQ(m.Length, 12);
                EXPECT_EQ(m.MinValue, 4000);
                EXPECT_EQ(m.MaxValue, 100);
                EXPECT_EQ(m.StepValue, 3);
                // The mask compares only the low 24 bits. A missing parameter would give the
                // default -1, which masks to 0xFFFFFF and fails.
                EXPECT_EQ(mgr.GetIntValue(StreamParamID(stream, 144), -1) & 0xFFFFFF, 0x020001);
            }
        }
    }
}
