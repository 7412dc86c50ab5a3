// The selector's document from given records: the unit rows, the
// applications a module's options offer, the names rows show, the pictures.
#include "SelectorDoc.h"
#include "TempFolder.h"

#include "CmIf.h"
#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Makes CollectModules callable from the tests, which hand it a composition built in memory
// instead of reading units.
class OpenDoc : public CQvSelectorDoc
{
  public:
    using CQvSelectorDoc::CollectModules;
    using CQvSelectorDoc::CQvSelectorDoc;
};

class SelectorDocTest : public ::testing::Test
{
  protected:
    // The order of these members matters: the settings take their path from the folder and the
    // document refers to the settings, so each must be built before, and destroyed after, the one
    // that uses it.
    TempFolder dir;
    CQvSelectorSettings settings{dir.File("Selector.ini")};
    OpenDoc doc{settings};
};

} // namespace

TEST(SelectorDocStart, HoldsTheTableAndOnlyThisChassis)
{
    TempFolder dir;
    CQvSelectorSettings settings(dir.File("Selector.ini"));
    // The settings are filled before the document is made because its constructor already builds
    // the rows. Row 1 then shows the own unit with its saved application, although no module
    // record exists and HasOwnUnit is false.
    settings.UnitID = 5;
    settings.SetApplication(5, "OTU48_10G");
    CQvSelectorDoc doc(settings);
    EXPECT_EQ(doc.AppIds[12], "OTU48_10G");
    EXPECT_EQ(doc.AppNames[6], "ODU4-PRBS");
    EXPECT_EQ(doc.AppOptionCodes[8], "5");
    ASSERT_EQ(doc.UnitRows.size(), 16u);
    EXPECT_EQ(doc.UnitRows[0].UnitID, 5);
    EXPECT_EQ(doc.UnitRows[0].Name, "Unit 5 (This Chassis)");
    EXPECT_EQ(doc.UnitRows[0].Application, "ODTU4.8-ODU2e-10GbE");
    EXPECT_EQ(doc.UnitRows[15].No, 16);
    EXPECT_EQ(doc.UnitRows[15].Name, "None");
    EXPECT_FALSE(doc.HasOwnUnit());
}

TEST_F(SelectorDocTest, RowsFromTheRecords)
{
    settings.UnitID = 3;
    // Records are keyed by unit id, while UnitApp is indexed by unit id - 1, so UnitApp[6] belongs
    // to unit 7. The own unit 3 takes row 1 and the others follow by rising id: 1, 7, 9.
    doc.ModuleRecords[1] = {"100GbE_Fr", {"100GbE_Fr", "100GbE_No"}};
    doc.ModuleRecords[3] = {"OTU4_Fr", {"OTU4_Fr", "OTU4_No", "OTU4_100G"}};
    doc.ModuleRecords[7] = {"OTU3_Fr", {"OTU3_Fr", "OTU3_No"}};
    // A record without applications has no first one to fall back on, so its row shows "Don't
    // Activate".
    doc.ModuleRecords[9] = {"Odd", {}};
    doc.UnitApp[0] = "OTU4_Fr";     // not offered by unit 1: its first application
    doc.UnitApp[6] = kDontActivate; // stays
    doc.UnitApp[2] = "";            // none chosen: the first one
    ASSERT_TRUE(doc.BuildUnitRows());
    const struct {
        int no, unit;
        const char *name, *application;
    } rows[] = {{1, 3, "Unit 3 (This Chassis)", "ODU4-PRBS"},
                {2, 1, "Unit 1", "100GbE"},
                {3, 7, "Unit 7", "Don't Activate"},
                {4, 9, "Unit 9", "Don't Activate"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.UnitRows[i].No, rows[i].no);
        EXPECT_EQ(doc.UnitRows[i].UnitID, rows[i].unit);
        EXPECT_EQ(doc.UnitRows[i].Name, rows[i].name);
        EXPECT_EQ(doc.UnitRows[i].Application, rows[i].application);
    }
    // Rows past the last unit keep their running number but get unit id -1, which tells them from
    // real units.
    for (std::size_t i = 4; i < 16; ++i) {
        EXPECT_EQ(doc.UnitRows[i].No, static_cast<int>(i) + 1);
        EXPECT_EQ(doc.UnitRows[i].UnitID, -1);
        EXPECT_EQ(doc.UnitRows[i].Name, "None");
        EXPECT_EQ(doc.UnitRows[i].Application, "");
    }
    EXPECT_TRUE(doc.HasOwnUnit());

    // Without the own unit's record row 1 keeps its text.
    doc.UnitRows[0].Application = "kept";
    doc.ModuleRecords.erase(3);
    ASSERT_TRUE(doc.BuildUnitRows());
    EXPECT_EQ(doc.UnitRows[0].Application, "kept");
    EXPECT_EQ(doc.UnitRows[0].Name, "Unit 3 (This Chassis)");
    EXPECT_FALSE(doc.HasOwnUnit());

    // Stopped: false, and every look-up on the way gives "".
    doc.AbortRequested = true;
    // An unknown id normally gives "Don't Activate"; the empty string therefore shows that the
    // look-up was stopped, not that the id was missing.
    EXPECT_FALSE(doc.BuildUnitRows());
    EXPECT_EQ(doc.GetAppDisplayName("40GbE_Fr"), "");
}

TEST_F(SelectorDocTest, NamesRowsShow)
{
    const QVSELMODULEREC otu4{"OTU4_Fr", {"OTU4_Fr", "OTU4_No", "OTU4_100G"}};
    const QVSELMODULEREC none{"Odd", {}};
    // A saved id counts only when the record offers it: "100GbE_Fr" is a known application but not
    // in otu4, so the first entry, OTU4_Fr, is shown by its display name. The text "Don't
    // Activate" is kept although no record lists it.
    const struct {
        const char *saved;
        const QVSELMODULEREC *record;
        const char *shown;
    } cases[] = {{"100GbE_Fr", &otu4, "ODU4-PRBS"},
                 {"OTU4_100G", &otu4, "ODU4-100GbE"},
                 {"Don't Activate", &otu4, "Don't Activate"},
                 {"", &otu4, "ODU4-PRBS"},
                 {"OTU4_No", &none, "Don't Activate"}};
    for (const auto &c : cases)
        EXPECT_EQ(doc.ResolveUnitApplication(c.saved, *c.record), c.shown) << c.saved;
    // Ids compare with case, so "40gbe_fr" is as unknown as an empty id.
    for (const char *id : {"NONE", "", "none", "40gbe_fr"})
        EXPECT_EQ(doc.GetAppDisplayName(id), "Don't Activate") << id;
    EXPECT_EQ(doc.GetAppDisplayName("OTU41_GBE"), "ODTU4.1-ODU0-GbE");
    for (const char *id : {"OTU4_Fr", "OTU4_100G", "OTU41_Pr", "OTU41_GBE", "OTU48_Pr", "OTU48_10G"})
        EXPECT_TRUE(CQvSelectorDoc::IsOtu4MappingApp(id)) << id;
    // The prefix is not enough to qualify: OTU4_Fr is a mapping application and OTU4_No is not.
    for (const char *id : {"OTU4_No", "OTU3_Fr", "NONE", ""})
        EXPECT_FALSE(CQvSelectorDoc::IsOtu4MappingApp(id)) << id;
}

TEST_F(SelectorDocTest, OptionsGiveTheApplicationsInOptionThenTableOrder)
{
    QVMODULEINFO frame{}, otu4{}, both{}, again{};
    // The space in front and the tab behind must be trimmed for the main frame name to come out as
    // "Orvelin".
    std::strcpy(frame.szModuleName, " Orvelin\t");
    // The slot number in the module, not its place in aSlotInfo, becomes the record's key.
    otu4.lSlotNumber = 2;
    std::strcpy(otu4.szModuleName, "OTU4_Fr");
    otu4.aOptionInfo[0].nOptionNumber = 2;
    otu4.aOptionInfo[3].nOptionNumber = 5;
    both.lSlotNumber = 4;
    std::memcpy(both.szModuleName, "ABCDEFGHIJK", 11); // no terminator
    // Option 3 stands before option 1, so the 40GbE pair must come before the 100GbE pair; within
    // one option the order of the application table holds.
    both.aOptionInfo[0].nOptionNumber = 3;
    both.aOptionInfo[1].nOptionNumber = 1;
    again = otu4; // a second module with the same number replaces the first
    // Option 4 gives the OTU3 pair and the zeroed entry gives nothing, so a merge with the first
    // module's options would show up as extra OTU4 entries.
    again.aOptionInfo[0].nOptionNumber = 4;
    again.aOptionInfo[3].nOptionNumber = 0;
    QVSLOTINFO slotInfo[3]{};
    // The composition holds only pointers to these locals, so they must live until the last
    // CollectModules call.
    slotInfo[0].lpModuleInfo = &otu4;
    slotInfo[1].lpModuleInfo = &both;
    slotInfo[2].lpModuleInfo = &again;
    QVUNITINF unit{};
    unit.lpModuleInfo = &frame;
    // Only two of the slot pointers are set, so the walk also has to pass over null ones.
    unit.nSlotCount = 99; // more than the record holds: only its 16
    unit.aSlotInfo[0] = &slotInfo[0];
    unit.aSlotInfo[1] = &slotInfo[1];
    QVUNITINF other = unit;
    // The copied record still points to slotInfo[1] at its second place, but a count of 1 keeps
    // the walk from reaching it.
    other.nSlotCount = 1;
    other.aSlotInfo[0] = &slotInfo[2];
    QVCOMPOSITEINFO composition{};
    composition.nUnitCount = 2;
    composition.aUnitInfo[0] = &unit;
    composition.aUnitInfo[1] = &other;

    std::string mainFrame;
    ASSERT_TRUE(doc.CollectModules(composition, mainFrame));
    EXPECT_EQ(mainFrame, "Orvelin");
    ASSERT_EQ(doc.ModuleRecords.size(), 2u);
    EXPECT_EQ(doc.FindModuleRecord(4)->ModelName, "ABCDEFGHIJK");
    EXPECT_EQ(doc.FindModuleRecord(4)->Applications,
              (std::vector<std::string>{"40GbE_Fr", "40GbE_No", "100GbE_Fr", "100GbE_No"}));
    EXPECT_EQ(doc.FindModuleRecord(2)->Applications, (std::vector<std::string>{"OTU3_Fr", "OTU3_No"}));
    // With the records cleared and the unit count at 1, the replacing module is out of reach. Slot
    // 2 now shows the first module's own options: 2 gives the OTU4 pair and 5 adds OTU4_100G.
    doc.ModuleRecords.clear();
    composition.nUnitCount = 1;
    ASSERT_TRUE(doc.CollectModules(composition, mainFrame));
    EXPECT_EQ(doc.FindModuleRecord(2)->Applications,
              (std::vector<std::string>{"OTU4_Fr", "OTU4_No", "OTU4_100G"}));
    EXPECT_EQ(doc.FindModuleRecord(3), nullptr);
}

TEST_F(SelectorDocTest, PicturesByKey)
{
    ui_test::EnsureQtApplication();
    ASSERT_TRUE(doc.OnNewDocument());
    // Pins the number of loaded pictures, so adding or dropping one means changing this number
    // too.
    EXPECT_EQ(doc.Images.size(), 76u);
    CQvStateImage *unit16 = doc.GetImage("UNITBUTTON16");
    ASSERT_NE(unit16, nullptr);
    // Compares addresses, not pixels: a two-state picture holds two images, a single one gives the
    // same image for both states.
    EXPECT_NE(unit16->GetPrimary(), unit16->GetSecondary()) << "two states";
    EXPECT_EQ(unit16->GetPrimary()->size(), QSize(48, 48));
    CQvStateImage *back = doc.GetImage("SELECTORBACK");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPrimary(), back->GetSecondary()) << "one picture";
    EXPECT_EQ(doc.GetImage("NOSUCHKEY"), nullptr);
    EXPECT_EQ(doc.GetImage("unitbutton16"), nullptr) << "keys compare exactly";
}
