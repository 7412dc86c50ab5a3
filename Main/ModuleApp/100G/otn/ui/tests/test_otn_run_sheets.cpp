// The Delay and APS sheets and their setting dialogs on the offscreen
// platform over the shared module stand-ins with the unit emulator's OTN
// module: clearing, the settings, a run with its record and log, the
// export and the judged switching times.
#include "ModuleWindowFixture.h"
#include "OtnWindowFixture.h"

#include "emulator/otn_module.h"
#include "framework/CommDef.h"
#include "framework/MeasControl.h"
#include "otn/app/OtnParams.h"
#include "otn/ui/DlgApsSetting.h"
#include "otn/ui/DlgDelaySetting.h"
#include "otn/ui/FrmMain.h"
#include "otn/ui/FrmResultAps.h"
#include "otn/ui/FrmResultDelay.h"

#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

using framework::mfAPS;
using framework::mfDelay;
using moduletest::Popups;
using namespace otn;
using namespace otnwindow;
namespace fs = std::filesystem;

// Bit 6 of status word 3. The single delay run below sets it along with the record, and the next
// tick then ends the measurement.
constexpr std::uint32_t kRunSheetDelayEndBit = 1u << 6;

// Column first, then row, as in the grid's own Cells(). The std::string lets a failed comparison
// print the text.
std::string Cell(framework::TResultGrid *grid, int col, int row)
{
    return grid->Cells(col, row).toStdString();
}

TEST(FormatPeriodMs, MillisecondsBelowASecondElseSeconds)
{
    // 999 and 1000 are the two sides of the change of unit.
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "1ms"}, {10, "10ms"}, {900, "900ms"}, {999, "999ms"}, {1000, "1s"}};
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(FormatPeriodMs(ms), text) << ms;
}

// Drives the sheets as a user would, through their buttons and dialogs, with the emulated module
// behind them. Scenario changes what the module reports, Tick lets the channel take it in, and the
// test then reads the sheet; Sent looks the other way, at what a dialog has stored. Popups holds
// the answers for selection popups and the message boxes that came up.
class OtnRunSheets : public moduletest::TModuleWindowOf<TOtnApp>
{
  protected:
    OtnRunSheets() : TModuleWindowOf({.OpenWindow = false, .EmulatedModule = true}) {}

    OtnChannel &Channel() { return Form().Otn(); }
    template <class Sheet> Sheet &SheetOf(std::int32_t id)
    {
        auto *sheet = dynamic_cast<Sheet *>(Form().SheetById(id));
        // The cast gives null both for an unknown id and for a sheet of another type. Throwing
        // ends the test there instead of going on with a null sheet.
        if (sheet == nullptr)
            throw std::runtime_error("no such sheet");
        sheet->OnShow();
        return *sheet;
    }
    void Tick() { Channel().UpdateTimerTimer(); }
    void Scenario(const std::function<void(emulator::OtnScenario &)> &change)
    {
        // Takes a copy, changes it and puts the whole scenario back. Successive calls therefore
        // add up: the second call in the single delay run keeps the values and validity masks set
        // by the first.
        emulator::OtnScenario s = OtnModule->source->scenario();
        change(s);
        OtnModule->source->setScenario(s);
    }
    static std::int64_t Sent(std::uint32_t group, std::uint16_t item)
    {
        // Reads the item back under the mapped group id, so a dialog test sees what its OK button
        // has stored and not just what the widgets show.
        return ModuleValue(framework::MapSetID(group), item);
    }

    // The test's own folders. The export test relies on a log folder that starts empty, as it
    // expects exactly one file there, and it deletes that folder afterwards.
    TOwnFolders folders;
};

TEST_F(OtnRunSheets, TheDelaySheetStartsClearedAndItsDialogSwitchesSingleToRepeat)
{
    Open(kQuillan);
    Channel().OnStartupFinished();
    auto &sheet = SheetOf<TFrame_ResultDelay>(kSheetDelay);
    EXPECT_EQ(sheet.txtMode->text().toStdString(), "-");
    EXPECT_EQ(sheet.txtPeriod->text().toStdString(), "-");
    // One caption column and four value columns here, three value columns in GridDelay2: together
    // the seven delay values. The 11 rows are two header rows, then current, maximum, minimum and
    // average, then five history rows, so History 5 stands in row 10.
    EXPECT_EQ(sheet.GridDelay1->ColCount(), 5);
    EXPECT_EQ(sheet.GridDelay1->RowCount(), 11);
    EXPECT_EQ(sheet.GridDelay2->ColCount(), 4);
    EXPECT_EQ(sheet.GridDelay3->RowCount(), 9);
    EXPECT_EQ(Cell(sheet.GridDelay1, 1, 0), "Delay Time (us)");
    EXPECT_EQ(Cell(sheet.GridDelay1, 4, 1), "TCM3");
    EXPECT_EQ(Cell(sheet.GridDelay2, 0, 10), "History 5");
    EXPECT_EQ(Cell(sheet.GridDelay3, 0, 8), "Rx Delay Frame (TCM6)");
    EXPECT_EQ(sheet.GridDelay1->width(), 700);
    for (framework::TResultGrid *grid : {sheet.GridDelay1, sheet.GridDelay2})
        for (int r = 2; r < grid->RowCount(); ++r)
            for (int c = 1; c < grid->ColCount(); ++c)
                EXPECT_EQ(Cell(grid, c, r), "--------") << c << "," << r;
    EXPECT_EQ(Cell(sheet.GridDelay3, 1, 1), "--------");

    WithModal<TForm_DelaySetting>(*sheet.btnSetting, [](TForm_DelaySetting &d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Delay Settings");
        EXPECT_EQ(d.BtnMode()->text().toStdString(), "Single");
        EXPECT_TRUE(d.BtnPeriod()->isHidden());
        EXPECT_TRUE(d.LblPeriod()->isHidden());
        // The choice is queued before the click, because the popup opens and is answered during
        // it. Choices count from 0, so 1 picks the second entry.
        Popups.select = {1};
        ui_test::Click(*d.BtnMode());
        EXPECT_EQ(d.BtnMode()->text().toStdString(), "Repeat");
        EXPECT_FALSE(d.BtnPeriod()->isHidden());
        EXPECT_EQ(d.BtnPeriod()->text().toStdString(), "1s");
        // "1s", "10s", "1min", "15min": the third is "1min".
        Popups.select = {2};
        ui_test::Click(*d.BtnPeriod());
        EXPECT_EQ(d.BtnPeriod()->text().toStdString(), "1min");
        ui_test::Click(*d.CmdOK());
    });
    EXPECT_EQ(Popups.selectTitles.size(), 2u);
    // Mode and period are stored together as one number: Repeat at 1min gives 5, and Single gives
    // 0 further down, whatever period was chosen before.
    EXPECT_EQ(Sent(SETID_DELAY, ID_DELAY_TIMING), 5);

    // Reopened on a repeat: its period; back to single stores index 0.
    WithModal<TForm_DelaySetting>(*sheet.btnSetting, [](TForm_DelaySetting &d) {
        EXPECT_EQ(d.BtnMode()->text().toStdString(), "Repeat");
        EXPECT_EQ(d.BtnPeriod()->text().toStdString(), "1min");
        Popups.select = {0};
        ui_test::Click(*d.BtnMode());
        EXPECT_TRUE(d.BtnPeriod()->isHidden());
        ui_test::Click(*d.CmdOK());
    });
    EXPECT_EQ(Sent(SETID_DELAY, ID_DELAY_TIMING), 0);
}

TEST_F(OtnRunSheets, ASingleDelayRunShowsItsRecordStopsAndIsExported)
{
    Open(kDrabwell);
    Channel().OnStartupFinished();
    Scenario([](emulator::OtnScenario &s) {
        s.growing = false;
        s.delayValid16 = 0xFFFF;
        s.delayValid32a = s.delayValid32b = 0xFFFFFFFF;
        // Current, maximum, minimum and average for PM and TCM1 to TCM6. Only the current value
        // differs between them, 150 for PM up to 156 for TCM6, so a value in the wrong column is
        // noticed.
        for (std::size_t i = 0; i < 7; ++i)
            s.delayValues[i] = {static_cast<std::uint32_t>(150 + i), 225, 100, 125000};
        s.delayTriggers = {7, 1, 2, 3, 4, 5, 6, 7};
    });
    auto &sheet = SheetOf<TFrame_ResultDelay>(kSheetDelay);
    // There is no result yet, so null is passed and the call brings the buttons and the tab LED in
    // line with the state of the measurement.
    sheet.UpdateResult(nullptr, Channel().MeasControl());
    EXPECT_TRUE(sheet.btnStart->isEnabled());
    EXPECT_FALSE(sheet.btnStop->isEnabled());
    EXPECT_FALSE(sheet.btnExport->isEnabled());
    EXPECT_EQ(sheet.TabLed(), kRunLedIdle);

    ui_test::Click(*sheet.btnStart);
    EXPECT_TRUE(Channel().MeasControl().IsStarted(mfDelay));
    EXPECT_FALSE(sheet.btnStart->isEnabled());
    EXPECT_TRUE(sheet.btnStop->isEnabled());
    EXPECT_FALSE(sheet.btnExport->isEnabled());
    EXPECT_EQ(sheet.TabLed(), kRunLedRunning);

    // The module ends the single measurement with its record.
    Scenario([](emulator::OtnScenario &s) {
        s.delayCounts[0] = 1;
        s.status[2] = 0x7FFF;
        s.status[3] = kRunSheetDelayEndBit;
    });
    // The record and the end bit arrive in the same tick, so the run must be over and its values
    // on the sheet without a click on Stop.
    Tick();
    EXPECT_FALSE(Channel().MeasControl().IsStarted(mfDelay));
    sheet.UpdateResult(nullptr, Channel().MeasControl());
    EXPECT_EQ(sheet.txtMode->text().toStdString(), "Single");
    EXPECT_EQ(sheet.txtPeriod->text().toStdString(), "-");
    // Current, max, min, average of PM; the current of TCM3 and TCM6.
    EXPECT_EQ(Cell(sheet.GridDelay1, 1, 2), "175.2");
    // One frame counts as 1.168 us here: 225 gives 262.8, 100 gives 116.8 and the current 150
    // gives 175.2. The average comes in thousandths, so 125000 is 125 frames or 146.0. TCM3 has
    // 153, which is 178.704 and shown as 178.7.
    EXPECT_EQ(Cell(sheet.GridDelay1, 1, 3), "262.8");
    EXPECT_EQ(Cell(sheet.GridDelay1, 1, 4), "116.8");
    EXPECT_EQ(Cell(sheet.GridDelay1, 1, 5), "146.0");
    EXPECT_EQ(Cell(sheet.GridDelay1, 4, 2), "178.7");
    EXPECT_EQ(Cell(sheet.GridDelay2, 3, 2), "182.2");
    EXPECT_EQ(Cell(sheet.GridDelay3, 1, 1), "7");
    EXPECT_EQ(Cell(sheet.GridDelay3, 1, 8), "7");
    EXPECT_EQ(Cell(sheet.GridDelay3, 1, 2), "1");
    EXPECT_TRUE(sheet.btnStart->isEnabled());
    // Export was off both before and during the run; it becomes available with the first finished
    // record.
    EXPECT_TRUE(sheet.btnExport->isEnabled());
    EXPECT_EQ(sheet.TabLed(), kRunLedIdle);

    ui_test::Click(*sheet.btnExport);
    EXPECT_TRUE(Popups.boxes.empty());
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(folders.LogDir()))
        files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix of the file
    // name.
    EXPECT_EQ(files[0].filename().string().rfind("Delay_", 0), 0u);

    QWidget *window = Form().Widget();
    Form().SetActiveSheetIndex(Form().SheetIndex(kSheetDelay));
    window->resize(1400, 800);
    window->show();
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.size(), window->size());
    EXPECT_GT(ui_test::CountColours(shot), 3);
    EXPECT_TRUE(ui_test::SaveScreenshot(shot, "tests", "otn_delay_sheet.png"));

    // An export that cannot be written names the file and says so.
    fs::remove_all(folders.LogDir());
    // With the log folder gone the file cannot be created, and the single message box must name
    // the file the export tried to write.
    ui_test::Click(*sheet.btnExport);
    ASSERT_EQ(Popups.boxes.size(), 1u);
    EXPECT_EQ(Popups.boxes[0], ExportFailedText(Channel().DelayLog().LastFileName()));
    EXPECT_NE(Popups.boxes[0].find("Delay_"), std::string::npos);
}

TEST_F(OtnRunSheets, ApsTimesOverTheThresholdAreRed)
{
    Open(kQuillan);
    Channel().OnStartupFinished();
    Params().SetIntValue(ID_APS_THRESHOLD, 50);
    // Current 60 ms, max 60, min 20, average 40 (in 0.1 us), then history.
    Scenario([](emulator::OtnScenario &s) {
        s.growing = false;
        s.apsValid = 0xFFFF;
        // Nine times for rows 1 to 9, in steps of 0.1 us, so 600000 is 60 ms and lies over the
        // threshold of 50 while 200000 is 20 ms and lies under it.
        s.apsTimes = {600000, 600000, 200000, 400000, 200000, 600000, 0, 0, 0};
        s.apsUpdates = 1;
        s.apsCount = 3;
    });
    auto &sheet = SheetOf<TFrame_ResultAPS>(kSheetAps);
    EXPECT_EQ(sheet.txtCount->text().toStdString(), "-");
    EXPECT_EQ(Cell(sheet.GridAPS, 1, 0), "Switching Time (ms)");
    EXPECT_EQ(Cell(sheet.GridAPS, 1, 9), "--------");
    ui_test::Click(*sheet.btnStart);
    ASSERT_TRUE(Channel().MeasControl().IsStarted(mfAPS));
    Tick();
    EXPECT_EQ(sheet.txtCount->text().toStdString(), "3");
    EXPECT_EQ(sheet.txtThreshold->text().toStdString(), Channel().OtnData().APS.Condition.Threshold);
    const QColor red = framework::ResultColor::Error;
    // The average is judged as the maximum is.
    const std::vector<std::pair<int, bool>> rows = {{1, true}, {2, true},  {3, false}, {4, true}, {5, false},
                                                    {6, true}, {7, false}, {8, false}, {9, false}};
    // Row 4 is the case to remember: the average of 40 ms is below the threshold of 50 but still
    // red, because the maximum of 60 ms is over it. The three history rows without a time stay
    // uncoloured.
    for (const auto &[row, over] : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(sheet.GridAPS->CellTextColor(1, row) == red, over);
    }
    // Compared with the data's own formatting, so this checks which value the cell shows and not
    // how it is written.
    EXPECT_EQ(Cell(sheet.GridAPS, 1, 1),
              Channel().OtnData().FormatApsTimeValue(Channel().OtnData().APS.Time.Value[0].Value));
    ui_test::Click(*sheet.btnStop);
    EXPECT_FALSE(Channel().MeasControl().IsStarted(mfAPS));
}

TEST_F(OtnRunSheets, TheApsDialogNamesTheLayerAndStoresTheErrorFreePeriod)
{
    Open(kQuillan);
    Channel().OnStartupFinished();
    auto &sheet = SheetOf<TFrame_ResultAPS>(kSheetAps);
    WithModal<TForm_ApsSetting>(*sheet.btnSetting, [](TForm_ApsSetting &d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "APS Settings");
        std::string layer;
        // The expected labels are built from the layer name looked up here, so they follow the
        // name table instead of repeating its text.
        GetLayerName(mlOtuH, layer);
        EXPECT_EQ(d.LblStartTrigger()->text().toStdString(), "Start Trigger (" + layer + ")");
        EXPECT_EQ(d.LblStopTrigger()->text().toStdString(), "Stop Trigger (" + layer + ")");
        EXPECT_EQ(d.BtnStartTrigger()->text().toStdString(), "LOF");
        // The twelve periods; the eleventh is 900 ms.
        Popups.select = {10};
        ui_test::Click(*d.BtnErrorFree());
        EXPECT_EQ(d.BtnErrorFree()->text().toStdString(), "900ms");
        // The legend, drawn by the dialog, below the settings.
        ASSERT_NE(d.PicLegend(), nullptr);
        EXPECT_FALSE(d.PicLegend()->pixmap().isNull());
        // The legend has to start below the last setting and end inside the dialog, otherwise it
        // would cover the threshold field or be cut off.
        EXPECT_GT(d.PicLegend()->y(), d.EditThreshold()->geometry().bottom());
        EXPECT_LE(d.PicLegend()->geometry().bottom(), d.height());
        SaveScreenshot(d, "otn_aps_settings.png");
        ui_test::Click(*d.CmdOK());
    });
    // The period itself is stored, 900 in milliseconds, and not its place 10 in the list.
    EXPECT_EQ(Sent(SETID_APS, ID_APS_ERROR_FREE), 900);
}

} // namespace
