// The OTN "Summary" and "Statistics" sheets in the channel window of each
// build, offscreen, over the unit emulator's OTN module and its scenario,
// refreshed by the window's own update tick: which pages, grids and rows
// each build has, the LEDs of pages, rows, pairs and the tab, the one
// display type of all counter tables, the oversize captions, the screen
// check of every page and two screenshots.
#include "ModuleWindowFixture.h"
#include "OtnWindowFixture.h"

#include "LayoutCheck.h"
#include "emulator/otn_module.h"
#include "framework/MeasControl.h"
#include "framework/ui/Buttons.h"
#include "otn/app/OtnParams.h"
#include "otn/engine/MeasDataOTN.h"
#include "otn/ui/FrmResultAll.h"
#include "otn/ui/FrmResultSummary.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTabWidget>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

using framework::mfCounter;
using framework::moStart;
using framework::TCounterDisplayType;
using framework::TResultGrid;
using moduletest::TBuild;
using namespace otn;
using namespace otnwindow;

using Strings = std::vector<std::string>;

// Shared ground of the sheet tests. A test opens a build with OpenBuild, may put its own numbers
// into the emulator with SetScenario, and calls Tick, after which the sheets show the new state
// and their captions, cells and LEDs can be read. Scenario, then tick, then look: that order
// matters, since the sheets take up module data in the tick. A test that loops over cases calls
// Close at the end of each round and fetches the sheets anew after the next OpenBuild.
class OtnSheets : public moduletest::TModuleWindowOf<TOtnApp>
{
  protected:
    // With OpenWindow off the constructor leaves the window to OpenBuild, so that one test can go
    // through several builds in turn. The scenario helpers below reach the emulator through
    // OtnModule, hence EmulatedModule.
    OtnSheets() : TModuleWindowOf({.NumberFormat = true, .OpenWindow = false, .EmulatedModule = true}) {}

    // The build's window, started, with the counter measurement running.
    void OpenBuild(const TBuild &build)
    {
        // The startup handler runs before the counter measurement is asked for. The function has
        // to return void because ASSERT_TRUE leaves it with a plain return.
        Open(build);
        Form().Otn().OnStartupFinished();
        ASSERT_TRUE(Form().Otn().ExecuteFunction(mfCounter, moStart, false, nullptr));
        Form().Otn().MeasControl().ModifyState(mfCounter, true);
    }
    // Calls the timer's handler directly, so the refresh has happened when the call returns and no
    // test waits for a real timer.
    void Tick() { Form().Otn().UpdateTimerTimer(); }
    TFrame_ResultSummary &Summary()
    {
        // The cast to a reference throws std::bad_cast if the id belongs to another kind of sheet.
        // The pointer is dereferenced unchecked, so a window with this sheet must be open.
        return dynamic_cast<TFrame_ResultSummary &>(*Form().SheetById(kSheetSummary));
    }
    TFrame_ResultAll &Statistics()
    {
        return dynamic_cast<TFrame_ResultAll &>(*Form().SheetById(kSheetStatistics));
    }
    emulator::OtnScenario Scenario() { return OtnModule->source->scenario(); }
    void SetScenario(const emulator::OtnScenario &s) { OtnModule->source->setScenario(s); }
    // The emulator's scenario standing still, every count of it valid and 0.
    emulator::OtnScenario Quiet()
    {
        // Starts from the default scenario and resets only the counts. The status words keep their
        // default values, so a test about statuses sets the words it depends on. With growing off,
        // repeated ticks see the same numbers.
        emulator::OtnScenario s = emulator::DefaultOtnScenario();
        s.growing = false;
        // Bound by reference, so the zero lands in the map itself; only the value member changes
        // and the rest of each entry stays as it was. Tests then overwrite single entries with
        // {value, 1}.
        for (auto &[key, count] : s.current)
            count.value = 0;
        for (auto &[key, count] : s.accumulated)
            count.value = 0;
        return s;
    }

    static std::string Text(const QString &s) { return s.toStdString(); }
    // The captions of the visible buttons among `buttons`, in their order.
    template <class B> static Strings Shown(std::initializer_list<B *> buttons)
    {
        // isHidden() asks about the button itself. isVisible() would also be false while a parent
        // is not on screen, such as a page that is not the current one, and would drop buttons
        // that the build does have.
        Strings captions;
        for (B *b : buttons)
            if (!b->isHidden())
                captions.push_back(Text(b->text()));
        return captions;
    }
    // Column 0 of a grid from `first` down (separators, two pixels high, left out).
    static Strings Rows(const TResultGrid *grid, int first = 0)
    {
        // Because separators are dropped, a position in this list is not a grid row number; use
        // RowOf to address a cell. Callers pass the number of header rows as `first`, for instance
        // 2 for the OTU error table and 1 for the TCM grid.
        Strings rows;
        for (int r = first; r < grid->RowCount(); ++r)
            if (grid->RowHeight(r) > 2)
                rows.push_back(Text(grid->Cells(0, r)));
        return rows;
    }
    // The LED a cell shows (-1: none yet).
    static int Led(const TResultGrid *grid, int col, int row) { return grid->CellImage(col, row); }
    // The row of a caption in column 0.
    static int RowOf(const TResultGrid *grid, const std::string &caption)
    {
        // Looks at the header rows too and returns the first match. The -1 for a missing caption
        // is not caught by the callers here, which pass the row straight on to the cell lookup.
        for (int r = 0; r < grid->RowCount(); ++r)
            if (Text(grid->Cells(0, r)) == caption)
                return r;
        return -1;
    }
};

TEST_F(OtnSheets, EachBuildHasItsPagesGridsAndRows)
{
    // What one build is expected to show. The Statistics and Summary buttons are listed apart
    // because their captions differ, such as "Ethernet" on one sheet and "Client-Ethernet" on the
    // other.
    struct Case {
        TBuild build;
        Strings pages;   // the Statistics buttons
        Strings summary; // the Summary buttons
        Strings opu;
        Strings otuErrors;
        std::string oduAlarmsLast;
        Strings client; // empty: no client grid
        int lanes;
    };
    // Both client lists end in the same five frame rows, with the oversize row last. Its caption
    // carries the limit in force when the window opens, 1,518.
    const Strings fennickClient = {"Invalid Sync Header",
                                   "Sync Header Lock",
                                   "Invalid Algn Marker",
                                   "Marker Lock",
                                   "Alignment Status",
                                   "BIP Error",
                                   "Invalid Block",
                                   "High BER",
                                   "66B Block Error",
                                   "LF",
                                   "RF",
                                   "Error Signals",
                                   "FCS Errors",
                                   "Fragments",
                                   "Oversize & FCS Errors",
                                   "Undersize",
                                   "Oversize (>1,518)"};
    const Strings gbeClient = {"10B Code Error",        "FCS Errors", "Fragments",
                               "Oversize & FCS Errors", "Undersize",  "Oversize (>1,518)"};
    const Strings allOtuErrors = {"FAS",           "SM-BIP8",          "SM-BEI",          "FEC-Uncorr EBs",
                                  "FEC-Corr Bits", "FEC-Corr 0 to 1s", "FEC-Corr 1 to 0s"};
    // The differences between builds are the point of this table. kFennick's OTU errors stop at
    // SM-BEI, without the four FEC rows. For kDrabwell and kPellimor the OPU grid of the Summary
    // ends in MSIM while the ODU alarm table of Statistics ends in PLM, which is why the two are
    // separate fields.
    const Case cases[] = {
        {kQuillan,
         {"LLD", "OTU4", "ODU4", "TCM", "Test Pattern"},
         {"LLD", "OTU4", "ODU4", "OPU4", "Test Pattern"},
         {"PLM", "Client-AIS"},
         allOtuErrors,
         "Client-AIS",
         {},
         20},
        {kFennick,
         {"LLD", "OTU4", "ODU4", "TCM", "GMP", "PCS Lane", "Ethernet"},
         {"LLD", "OTU4", "ODU4", "OPU4", "GMP", "Client-Ethernet"},
         {"PLM", "Client-AIS", "CSF"},
         {"FAS", "SM-BIP8", "SM-BEI"},
         "CSF",
         fennickClient,
         20},
        {kDrabwell,
         {"LLD", "OTU4", "ODU4", "TCM", "ODU0", "GMP", "GFP-T", "Ethernet"},
         {"LLD", "OTU4", "ODU4", "OPU4", "ODU0", "GMP", "GMP(L)", "GFP-T", "Client-Ethernet"},
         {"PLM", "MSIM"},
         allOtuErrors,
         "PLM",
         gbeClient,
         20},
        {kPellimor,
         {"LLD", "OTU4", "ODU4", "TCM", "ODU0", "GMP", "Test Pattern"},
         {"LLD", "OTU4", "ODU4", "OPU4", "ODU0", "GMP", "GMP(L)", "Test Pattern"},
         {"PLM", "MSIM"},
         allOtuErrors,
         "PLM",
         {},
         20},
        {kWistrel,
         {"LLD", "OTU3", "ODU3", "TCM", "Test Pattern"},
         {"LLD", "OTU3", "ODU3", "OPU3", "Test Pattern"},
         {"PLM", "Client-AIS"},
         allOtuErrors,
         "Client-AIS",
         {},
         4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.build.Title);
        OpenBuild(c.build);
        Tick();
        TFrame_ResultAll &all = Statistics();
        TFrame_ResultSummary &sum = Summary();
        // Summary first, Statistics beside it.
        EXPECT_EQ(Form().SheetIndex(kSheetSummary), 0);
        EXPECT_EQ(Form().SheetIndex(kSheetStatistics), 1);

        // The captions come back in the order of this list, not by screen position, so the
        // expected pages must be written in the same order.
        EXPECT_EQ(Shown({all.btnLLD, all.btnOTUH, all.btnODUH, all.btnTCM, all.btnODUL, all.btnGMP,
                         all.btnGFP, all.btnPCS, all.btnMac, all.btnTestPattern}),
                  c.pages);
        // The number of sub-screens has to equal the number of page buttons shown: 5 for kQuillan,
        // 7 for kFennick, 8 for kDrabwell. The Summary reports 0 further down although it has
        // buttons as well.
        EXPECT_EQ(all.GetSubScreenNo(), static_cast<int>(c.pages.size()));
        EXPECT_EQ(Rows(all.GridErrorOTUH, 2), c.otuErrors);
        EXPECT_EQ(Rows(all.GridAlarmODUH, 2).back(), c.oduAlarmsLast);
        // Two header rows and then one row per lane, numbered from 0. With 20 lanes there are 22
        // rows and row 21 reads "19"; with 4 lanes there are 6 rows and row 5 reads "3".
        EXPECT_EQ(all.GridRx->RowCount(), c.lanes + 2);
        EXPECT_EQ(Text(all.GridRx->Cells(0, c.lanes + 1)), std::to_string(c.lanes - 1));

        EXPECT_EQ(Shown({sum.btnLLD, sum.btnOTU4, sum.btnODU4, sum.btnOPU4, sum.btnODU2e, sum.btnGMPH,
                         sum.btnGMPL, sum.btnGFPT, sum.btnClient, sum.btnTestPattern}),
                  c.summary);
        EXPECT_EQ(Rows(sum.GridOPU4), c.opu);
        EXPECT_EQ(sum.GetSubScreenNo(), 0);
        // Without a client grid neither sheet has an oversize row, and -1 in both indexes says so.
        // Code that rewrites the caption must test for it before using the index as a row.
        if (c.client.empty()) {
            EXPECT_TRUE(sum.GridClient->isHidden());
            EXPECT_EQ(sum.OversizeIndex, -1);
            EXPECT_EQ(all.OversizeIndex, -1);
        } else {
            EXPECT_EQ(Rows(sum.GridClient), c.client);
        }
        Close();
    }
}

TEST_F(OtnSheets, TheSplitGridsAndTheTcmGridOfTheSummary)
{
    // Of the builds in the table above, kDrabwell is the one that has the ODU0, GMP(L) and GFP-T
    // groups together, so one window covers all the split and low-order grids.
    OpenBuild(kDrabwell);
    Tick();
    TFrame_ResultSummary &sum = Summary();
    EXPECT_EQ(Rows(sum.GridLLD_L), (Strings{"LOF Lane", "OOF", "FAS-LLD"}));
    EXPECT_EQ(Rows(sum.GridLLD_R), (Strings{"LOR", "OOR", "ILA/OLA"}));
    EXPECT_EQ(Rows(sum.GridOTU4_L), (Strings{"LOF", "OOF", "FAS", "LOM", "OOM", "SM-TIM"}));
    EXPECT_EQ(Rows(sum.GridOTU4_R),
              (Strings{"SM-BIAE", "SM-BDI", "SM-IAE", "SM-BIP8", "SM-BEI", "FUEB", "FCB"}));
    // The ODU0 grid: 14 rows, split 7/7.
    EXPECT_EQ(Rows(sum.GridODU2e), (Strings{"LOFLOM", "OOF", "FAS", "OOM", "ODU-AIS", "ODU-OCI", "ODU-LCK"}));
    EXPECT_EQ(Rows(sum.GridODU2eR),
              (Strings{"PM-TIM", "PM-BDI", "PM-BIP8", "PM-BEI", "PLM", "Client-AIS", "CSF"}));
    EXPECT_EQ(Rows(sum.GridODU4),
              (Strings{"ODU-AIS", "ODU-OCI", "ODU-LCK", "PM-TIM", "PM-BDI", "PM-BIP8", "PM-BEI"}));
    EXPECT_EQ(Rows(sum.GridODU4TCM, 1), (Strings{"TCMi-TIM", "TCMi-BIAE", "TCMi-BDI", "TCMi-IAE", "TCMi-LTC",
                                                 "TCMi-BIP8", "TCMi-BEI"}));
    // One caption column and six TCM levels. Row 0 holds the level numbers, so column 6 is headed
    // "6", and the row check above starts at row 1.
    EXPECT_EQ(sum.GridODU4TCM->ColCount(), 7);
    EXPECT_EQ(Text(sum.GridODU4TCM->Cells(6, 0)), "6");
    EXPECT_EQ(Rows(sum.GridGMPH), (Strings{"CRC8 Error", "CRC5 Error", "Inc/Dec Over"}));
    EXPECT_EQ(Rows(sum.GridGMPL), (Strings{"CRC8 Error", "Inc/Dec Over"}));
    EXPECT_EQ(Rows(sum.GridGFPT),
              (Strings{"cHEC", "tHEC", "Invalid GFP-T Frame", "Superblock CRC", "SSF", "CSF"}));
    EXPECT_EQ(Rows(sum.GridOthers), (Strings{"LOS"}));
    // Every grid: the caption and a 30-pixel LED cell; split grids share the button's width.
    EXPECT_EQ(sum.GridOTU4_L->ColWidth(1), 30);
    // The 65 pixels are two LED columns of 30 and the gap of 5 between the halves. For a button
    // 365 wide each caption column gets 150, and 150 + 30 + 5 + 150 + 30 is 365 again.
    EXPECT_EQ(sum.GridOTU4_L->ColWidth(0), (sum.btnOTU4->width() - 65) / 2);
    EXPECT_EQ(sum.GridGMPH->ColWidth(0), sum.btnGMPH->width() - 30);
    // Here the TCM grid stands beside the ODU4 grid under the same button, so its width goes off
    // as well, together with one LED column of 30 and the gap of 5.
    EXPECT_EQ(sum.GridODU4->ColWidth(0), sum.btnODU4->width() - sum.GridODU4TCM->width() - 35);
    // QRect::bottom() is the last pixel row inside the button, so + 1 gives the first one below it
    // and + 2 is the space left above the grid.
    EXPECT_EQ(sum.GridOTU4_L->y(), sum.btnOTU4->geometry().bottom() + 1 + 2);
    EXPECT_EQ(sum.GridOTU4_R->x(), sum.GridOTU4_L->x() + sum.GridOTU4_L->width() + 5);
    // Every LED shows a state once the tick has run.
    EXPECT_EQ(Led(sum.GridOTU4_R, 1, RowOf(sum.GridOTU4_R, "SM-BIP8")), framework::kLedError);
    // No scenario was set in this test, so both LEDs come from the emulator's default one: SM-BIP8
    // has errors there and ILA/OLA is in order.
    EXPECT_EQ(Led(sum.GridLLD_R, 1, RowOf(sum.GridLLD_R, "ILA/OLA")), framework::kLedNormal);
}

TEST_F(OtnSheets, TheGmpPageSwitchesBetweenTheHighAndTheLowOrderTable)
{
    // No tick is needed here: which table is shown, and which rows it has, is settled when the
    // window opens and changes with the buttons alone.
    OpenBuild(kDrabwell);
    TFrame_ResultAll &all = Statistics();
    EXPECT_EQ(Text(all.btnGmpOtuH->text()), "OTU4");
    EXPECT_EQ(Text(all.btnGmpOduL->text()), "ODU0");
    EXPECT_FALSE(all.btnGmpOtuH->isHidden());
    EXPECT_FALSE(all.GridGmpOtuH->isHidden());
    EXPECT_TRUE(all.GridGmpOduL->isHidden());
    EXPECT_EQ(Rows(all.GridGmpOtuH, 2),
              (Strings{"Inc 1", "Dec 1", "Inc 2", "Dec 2", "Inc >2", "Dec >2", "Inc Over", "Dec Over",
                       "Offset (ppm)", "CRC8 Error", "CRC5 Error"}));
    ui_test::Click(*all.btnGMP);
    ui_test::Click(*all.btnGmpOduL);
    // Both tables and both buttons are looked at after a click, since the switch has to hide the
    // one table and uncheck its button as well as bring up the other.
    EXPECT_TRUE(all.GridGmpOtuH->isHidden());
    EXPECT_FALSE(all.GridGmpOduL->isHidden());
    EXPECT_TRUE(all.btnGmpOduL->Checked());
    EXPECT_FALSE(all.btnGmpOtuH->Checked());
    // The low-order table ends at CRC8 Error where the high-order one goes on to CRC5 Error, the
    // same difference as between the two GMP grids of the Summary.
    EXPECT_EQ(Rows(all.GridGmpOduL, 2).back(), "CRC8 Error");
    ui_test::Click(*all.btnGmpOtuH);
    EXPECT_FALSE(all.GridGmpOtuH->isHidden());
    EXPECT_TRUE(all.GridGmpOduL->isHidden());
    // The GFP-T page with its status and its tables.
    EXPECT_EQ(Rows(all.GridStatusGFPT), (Strings{"Invalid GFP-T Frame"}));
    EXPECT_EQ(Rows(all.GridAlarmGFPT, 2), (Strings{"SSF", "CSF"}));
    EXPECT_EQ(Rows(all.GridErrorGFPT, 1),
              (Strings{"Superblock CRC", "Corrected cHEC", "Uncorrected cHEC", "Corrected tHEC",
                       "Uncorrected tHEC", "Loss of Client Signal", "Loss of Sync"}));
    // A page button shows its page, the others go unchecked.
    ui_test::Click(*all.btnTCM);
    EXPECT_EQ(all.LayerPageControl->currentWidget(), all.pageTCM);
    EXPECT_TRUE(all.btnTCM->Checked());
    EXPECT_FALSE(all.btnGMP->Checked());
    // Only the distance between the left and right halves is compared. It must be the same for the
    // alarm and the error tables, so that their right halves line up under each other.
    EXPECT_EQ(all.GridAlarmTCMR->x() - all.GridAlarmTCML->x(),
              all.GridErrorTCMR->x() - all.GridErrorTCML->x());
}

// The page LEDs of Statistics: a current error beats a history, a history
// beats a clean page.
TEST_F(OtnSheets, APageButtonShowsTheWorstStateOfItsPage)
{
    // The current error and the history sit on two different counters of the OTU page, so the
    // expected LED can only come out right if the button gathers the state over several rows.
    struct Case {
        const char *name;
        std::uint64_t currentBip8, accumulatedFas;
        int otu;
    };
    const Case cases[] = {
        {"error and history", 2, 5, framework::kLedError},
        {"history only", 0, 5, framework::kLedHistory},
        {"error only", 2, 0, framework::kLedError},
        {"clean", 0, 0, framework::kLedNormal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenBuild(kQuillan);
        emulator::OtnScenario s = Quiet();
        // All four entries are written, including the zeros, so that each case has exactly the
        // current and accumulated numbers it names. In the first case SM-BIP8 has 2 now and FAS
        // has 5 accumulated, and the button has to show the error.
        s.current[{ciSmBIP8Count, 0}] = {c.currentBip8, 1};
        s.current[{ciOtuFasCount, 0}] = {0, 1};
        s.accumulated[{ciOtuFasCount, 0}] = {c.accumulatedFas, 1};
        s.accumulated[{ciSmBIP8Count, 0}] = {0, 1};
        SetScenario(s);
        Tick();
        EXPECT_EQ(Statistics().btnOTUH->ImageIndex(), c.otu);
        // The ODU page has its valid, clean PM-BIP8 only.
        EXPECT_EQ(Statistics().btnODUH->ImageIndex(), framework::kLedNormal);
        Close();
    }
}

TEST_F(OtnSheets, APairIsRedWhenEitherPartIsRed)
{
    // "Inc/Dec Over" is one row of the Summary fed by two counters, so each counter is raised
    // alone once to show that neither is overlooked.
    struct Case {
        std::uint64_t inc, dec;
        int led;
    };
    for (const Case &c : {Case{1, 0, framework::kLedError}, Case{0, 3, framework::kLedError},
                          Case{0, 0, framework::kLedNormal}}) {
        // Packs both counts into one number for the failure text: 1 and 0 give 10, 0 and 3 give 3,
        // 0 and 0 give 0.
        SCOPED_TRACE(c.inc * 10 + c.dec);
        OpenBuild(kFennick);
        emulator::OtnScenario s = Quiet();
        s.current[{ciGmphRxOvrInc, 0}] = {c.inc, 1};
        s.current[{ciGmphRxOvrDec, 0}] = {c.dec, 1};
        // The accumulated counts stay 0 in each case, so no history can colour the LED and the
        // third case has to be normal.
        s.accumulated[{ciGmphRxOvrInc, 0}] = {0, 1};
        s.accumulated[{ciGmphRxOvrDec, 0}] = {0, 1};
        SetScenario(s);
        Tick();
        TFrame_ResultSummary &sum = Summary();
        EXPECT_EQ(Led(sum.GridGMPH, 1, RowOf(sum.GridGMPH, "Inc/Dec Over")), c.led);
        Close();
    }
}

// A hidden grid's counters leave the tab LED alone; its statuses still raise it.
TEST_F(OtnSheets, AHiddenGridKeepsOnlyItsStatusesInTheTabLed)
{
    struct Case {
        const char *name;
        bool statusAlarm; // ILA/OLA (LLD) in alarm, else an SM-BIP8 error (OTU)
        bool hide;
        int tab;
    };
    // Each case has a single cause of trouble, so the tab LED can be traced to it. Hiding turns
    // the LED to normal for the counter error only; the ILA/OLA alarm keeps it red with its grid
    // hidden.
    const Case cases[] = {
        {"counter error shown", false, false, framework::kLedError},
        {"counter error hidden", false, true, framework::kLedNormal},
        {"status alarm shown", true, false, framework::kLedError},
        {"status alarm hidden", true, true, framework::kLedError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenBuild(kQuillan);
        emulator::OtnScenario s = Quiet();
        if (c.statusAlarm)
            s.status[3] = 1u << 0; // siAlignment now
        else
            s.current[{ciSmBIP8Count, 0}] = {4, 1};
        SetScenario(s);
        // The group button is clicked before the tick, because the tab LED read below is the one
        // worked out by that tick with the grid already hidden.
        TFrame_ResultSummary &sum = Summary();
        if (c.hide)
            ui_test::Click(c.statusAlarm ? *sum.btnLLD : *sum.btnOTU4);
        EXPECT_EQ(sum.GridLLD_L->isHidden(), c.hide && c.statusAlarm);
        EXPECT_EQ(sum.GridOTU4_L->isHidden(), c.hide && !c.statusAlarm);
        // Both halves of the split OTU4 group must go together, while the grids of the other group
        // stay as they were.
        EXPECT_EQ(sum.GridOTU4_R->isHidden(), c.hide && !c.statusAlarm);
        Tick();
        EXPECT_EQ(sum.TabLed(), c.tab);
        Close();
    }
}

// A per-lane client status: an error on any lane beats a history on an
// earlier one.
TEST_F(OtnSheets, AnErrorOnAnyLaneBeatsAHistoryOnAnEarlierOne)
{
    // `now` and `history` are masks with one bit per lane, bit 0 for lane 0. The mask 0xFFFFF used
    // below has 20 bits set, lanes 0 to 19, which is why lane 19 is tried as the last one.
    struct Case {
        const char *name;
        std::uint32_t now, history;
        int led;
    };
    const Case cases[] = {
        {"history on lane 3, error on lane 9", 1u << 9, 1u << 3, framework::kLedError},
        {"history on lane 3", 0, 1u << 3, framework::kLedHistory},
        {"error on lane 19", 1u << 19, 0, framework::kLedError},
        {"locked", 0, 0, framework::kLedNormal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenBuild(kFennick);
        emulator::OtnScenario s = Quiet();
        s.status[4] = 0xFFFFF; // marker lock: every lane valid
        s.status[5] = c.now;
        s.status[10] = c.history;
        s.status[11] = 0xFFFFF;
        SetScenario(s);
        Tick();
        TFrame_ResultSummary &sum = Summary();
        // One LED stands for 20 lanes. In the first case a search that stopped at the first lane
        // not in order would find the history of lane 3 and never reach the error of lane 9.
        EXPECT_EQ(Led(sum.GridClient, 1, RowOf(sum.GridClient, "Marker Lock")), c.led);
        // The lane table of the PCS page shows each lane.
        EXPECT_EQ(Led(Statistics().GridRxClient, 1, 2 + 9),
                  c.now & (1u << 9) ? framework::kLedError : framework::kLedNormal);
        Close();
    }
}

TEST_F(OtnSheets, OneDisplayTypeForEveryTable)
{
    OpenBuild(kQuillan);
    emulator::OtnScenario s = Quiet();
    // The four counts 1, 7, 2 and 9 all differ, so a cell's text tells which counter it shows and
    // whether it is the current or the accumulated count.
    s.current[{ciMldFasCount, 0}] = {1, 1};
    s.accumulated[{ciMldFasCount, 0}] = {7, 1};
    s.current[{ciSmBIP8Count, 0}] = {2, 1};
    s.accumulated[{ciSmBIP8Count, 0}] = {9, 1};
    SetScenario(s);
    TFrame_ResultAll &all = Statistics();
    ASSERT_GE(all.CounterButtonList.size(), 6u);
    // A counter takes two columns, current and accumulated. The LOF Lane pair starts at column 4
    // and FAS-LLD 8 columns further, so it fills columns 12 and 13.
    const int fas = 4 + 8; // the FAS-LLD pair of the lane table
    const int bip8 = RowOf(all.GridErrorOTUH, "SM-BIP8");
    struct Step {
        framework::TCounterDisplayButton *clicked; // null: settings initialised
        TCounterDisplayType type;
        std::string laneFirst, laneSecond, otuFirst, otuSecond;
    };
    // The steps build on each other: a click moves the type on from both to current, the next from
    // current to accumulated. The clicks go to the last and then the first button, which gives
    // this result only if all the buttons share one type. The final step shows that initialising
    // the settings brings back both.
    const Step steps[] = {
        {nullptr, framework::cdtBoth, "1", "7", "2", "9"},
        {all.CounterButtonList.back(), framework::cdtCurrent, "1", "", "2", ""},
        {all.CounterButtonList.front(), framework::cdtAccum, "7", "", "9", ""},
        {nullptr, framework::cdtBoth, "1", "7", "2", "9"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(static_cast<int>(step.type));
        if (step.clicked != nullptr)
            ui_test::Click(*step.clicked);
        else
            Form().SettingsInitialized();
        for (framework::TCounterDisplayButton *b : all.CounterButtonList)
            EXPECT_EQ(b->DisplayType(), step.type);
        Tick();
        EXPECT_EQ(Text(all.GridRx->Cells(fas, 2)), step.laneFirst);
        // With a single type the pair is merged into one cell spanning two columns, so the second
        // cell is read only when both counts are shown.
        if (step.type == framework::cdtBoth) {
            EXPECT_EQ(Text(all.GridRx->Cells(fas + 1, 2)), step.laneSecond);
        }
        EXPECT_EQ(Text(all.GridErrorOTUH->Cells(1, bip8)), step.otuFirst);
        if (step.type == framework::cdtBoth) {
            EXPECT_EQ(Text(all.GridErrorOTUH->Cells(2, bip8)), step.otuSecond);
        }
        EXPECT_EQ(all.GridRx->CellSpan(fas, 2).width(), step.type == framework::cdtBoth ? 1 : 2);
    }
    // The lane counters' totals over all lanes, with their LED.
    EXPECT_EQ(Text(all.TotalInfo[ciMldFasCount].Value->text()), "7");
    // Lane 0 alone has counts here, so the total over the lanes equals its accumulated 7, while
    // the LED is red because of its current count of 1.
    EXPECT_EQ(all.TotalInfo[ciMldFasCount].Led->Tag, framework::kLedError);
    EXPECT_EQ(all.TotalInfo[ciLofotlSecond].Value, nullptr); // a counter of seconds has no total
    EXPECT_EQ(Text(all.GridRx->Cells(fas, 0)), "FAS-LLD\ncount");
    EXPECT_EQ(Text(all.GridRx->Cells(4, 0)), "LOF Lane\nsecond");
    EXPECT_EQ(all.RotatedCaption(all.GridRx, 0, 0), QStringLiteral("Rx Lane"));
}

TEST_F(OtnSheets, TheOversizeCaptionsFollowTheThresholdAtTheNextTick)
{
    OpenBuild(kFennick);
    Tick();
    TFrame_ResultSummary &sum = Summary();
    TFrame_ResultAll &all = Statistics();
    // Must hold before the indexes are used as rows below, since -1 stands for a sheet without the
    // oversize row.
    ASSERT_GE(sum.OversizeIndex, 0);
    ASSERT_GE(all.OversizeIndex, 0);
    EXPECT_EQ(Text(sum.GridClient->Cells(0, sum.OversizeIndex)), "Oversize (>1,518)");
    EXPECT_EQ(Text(all.GridAll->Cells(0, all.OversizeIndex)), "Oversize (>1,518)");
    // Only the parameter changes here. The captions are rebuilt in the following tick, from 9000
    // to "9,000" with the thousands separator.
    Params().SetIntValue(ID_OVERSIZE, 9000);
    Tick();
    EXPECT_EQ(Text(sum.GridClient->Cells(0, sum.OversizeIndex)), "Oversize (>9,000)");
    EXPECT_EQ(Text(all.GridAll->Cells(0, all.OversizeIndex)), "Oversize (>9,000)");
    EXPECT_EQ(Rows(all.GridStatusPCS), (Strings{"Alignment Status", "High BER", "Sync Header Lock"}));
}

// The screen check on every page of both sheets of every build: no text
// cut, no two controls over each other, everything inside the window.
TEST_F(OtnSheets, EveryPageFitsTheWindow)
{
    // kHollisk and kGarvenot are included here although the table of pages above leaves them out.
    for (const TBuild &build : {kQuillan, kFennick, kDrabwell, kHollisk, kGarvenot, kPellimor, kWistrel}) {
        SCOPED_TRACE(build.Title);
        OpenBuild(build);
        QWidget *window = Form().Widget();
        // The window is really shown and the pending events are handled, so that the check
        // measures positions and sizes the layout has settled on.
        window->show();
        Tick();
        QApplication::processEvents();
        auto *tabs = window->findChild<QTabWidget *>();
        ASSERT_NE(tabs, nullptr);
        const QRect screen(0, 0, 1280, 800); // the panel ./run.sh shows
        tabs->setCurrentIndex(Form().SheetIndex(kSheetSummary));
        QApplication::processEvents();
        // Each finding is reported as its own failure with the page in front, so one run lists the
        // troubles of all pages instead of stopping at the first.
        for (const std::string &f : ui_test::CheckWindow(Form().SheetById(kSheetSummary)->Widget(), screen))
            ADD_FAILURE() << "Summary: " << f;
        tabs->setCurrentIndex(Form().SheetIndex(kSheetStatistics));
        TFrame_ResultAll &all = Statistics();
        for (const TPanelSet &p : all.PanelList) {
            // Entries without a button, or with a hidden one, are pages this build does not offer,
            // and selecting them would check something the user cannot reach.
            if (p.button == nullptr || p.button->isHidden())
                continue;
            // The events are handled after each change of page too, as a page that has just become
            // current may still have to be laid out.
            all.SelectPage(p.button);
            QApplication::processEvents();
            for (const std::string &f : ui_test::CheckWindow(&all, screen))
                ADD_FAILURE() << Text(p.button->text()) << ": " << f;
        }
        Close();
    }
}

// The two pictures: their size and regions that are not blank.
TEST_F(OtnSheets, Screenshots)
{
    struct Case {
        TBuild build;
        std::int32_t sheet;
        const char *file;
    };
    for (const Case &c : {Case{kFennick, kSheetStatistics, "otn_statistics_lld_Fennick.png"},
                          Case{kDrabwell, kSheetSummary, "otn_summary_Drabwell.png"}}) {
        SCOPED_TRACE(c.file);
        OpenBuild(c.build);
        QWidget *window = Form().Widget();
        window->show();
        window->findChild<QTabWidget *>()->setCurrentIndex(Form().SheetIndex(c.sheet));
        Tick();
        Tick();
        QApplication::processEvents();
        QWidget *sheet = Form().SheetById(c.sheet)->Widget();
        const QImage shot = sheet->grab().toImage();
        // A grabbed pixmap is measured in device pixels and the widget in logical ones, so this
        // holds at a device pixel ratio of 1.
        EXPECT_EQ(shot.size(), sheet->size());
        EXPECT_GE(shot.width(), 960);
        EXPECT_GE(shot.height(), 560);
        ASSERT_TRUE(shot.save(QString::fromStdString((std::filesystem::current_path() / c.file).string())));
        // Each quarter of the upper half holds grid colours (header grey, white
        // cells, LEDs), not the sheet's background alone.
        for (int q = 0; q < 3; ++q) {
            std::set<QRgb> colours;
            // The upper half is cut into three strips side by side and every third pixel is
            // sampled. At a width of 960 the strips start at x = 0, 320 and 640. More than three
            // colours are asked for in each one, so an empty strip fails by itself.
            for (int y = 70; y < shot.height() / 2; y += 3)
                for (int x = q * shot.width() / 3; x < (q + 1) * shot.width() / 3; x += 3)
                    colours.insert(shot.pixel(x, y));
            EXPECT_GT(colours.size(), 3u) << "third " << q;
        }
        // The red of an LED in error somewhere (the SM-BIP8 errors of the scenario).
        bool red = false;
        // `!red` in both loop conditions ends the search at the first hit. The limits leave some
        // room around pure red, yet keep out white and grey, whose green and blue are as high as
        // their red.
        for (int y = 0; y < shot.height() && !red; ++y)
            for (int x = 0; x < shot.width() && !red; ++x) {
                const QColor p(shot.pixel(x, y));
                red = p.red() > 200 && p.green() < 60 && p.blue() < 60;
            }
        EXPECT_TRUE(red);
        Close();
    }
}

} // namespace
