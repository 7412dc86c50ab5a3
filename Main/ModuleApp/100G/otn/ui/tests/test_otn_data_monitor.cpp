// The OTN "Data Monitor" sheet: the texts of its trail trace and fault
// message fields, then the sheet in the channel window, offscreen, over
// the unit emulator's OTN module: what each tick shows, the pause, the
// layer choice and the frame column the sheet sends to the module.
#include "ModuleWindowFixture.h"
#include "OtnWindowFixture.h"

#include "emulator/otn_module.h"
#include "otn/app/OtnParams.h"
#include "otn/engine/MeasDataOTN.h"
#include "otn/ui/FrmResultOhMonitor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <array>
#include <string>

namespace
{

using moduletest::Current;
using moduletest::Popups;
using namespace otn;
using namespace otnwindow;

using Rows8 = std::array<std::string, 8>;

TEST(DataMonitorTexts, TrailTraceRows)
{
    std::array<std::uint8_t, 64> b{};
    b[0] = 0;
    b[1] = 'A';
    b[2] = 'B';
    b[3] = 'C';
    for (int i = 4; i < 16; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('a' + i - 4);
    b[16] = 7;
    b[17] = 0x01; // not printable
    b[18] = 'X';
    b[19] = 'Y';
    for (int i = 32; i < 64; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('0' + (i - 32) % 10);
    Rows8 dashes;
    dashes.fill("--");
    EXPECT_EQ(TtiRows(false, b, false), dashes);
    EXPECT_EQ(TtiRows(false, b, true), dashes);
    const Rows8 ascii = TtiRows(true, b, true);
    EXPECT_EQ(ascii[0], "[0]=0 IS=\"ABC\"");
    EXPECT_EQ(ascii[1], "NS=\"abcdefghijkl\"");
    EXPECT_EQ(ascii[2], "[0]=7 IS=\".XY\"");
    EXPECT_EQ(ascii[3], "NS=\"............\"");
    EXPECT_EQ(ascii[4], "01234567");
    EXPECT_EQ(ascii[7], "45678901");
    const Rows8 hex = TtiRows(true, b, false);
    EXPECT_EQ(hex[0], "00 41 42 43 61 62 63 64");
    EXPECT_EQ(hex[2], "07 01 58 59 00 00 00 00");
    EXPECT_EQ(hex[7], "34 35 36 37 38 39 30 31");
}

TEST(DataMonitorTexts, FaultMessageRows)
{
    std::array<std::uint8_t, 128> b{};
    b[0] = 0x01;
    b[1] = 'U';
    b[2] = 'S';
    b[3] = 'A';
    b[4] = 'N';
    b[5] = 'E';
    b[6] = 'T';
    for (int i = 10; i < 128; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const auto invalid = FtflRows(false, b, true);
    for (const std::string &row : invalid)
        EXPECT_EQ(row, "--");
    const auto ascii = FtflRows(true, b, true);
    EXPECT_EQ(ascii[0], "01 Signal Fail");
    EXPECT_EQ(ascii[1], "CC=\"USA\" NSC=\"NET...\"");
    EXPECT_EQ(ascii[13], "xyz{|}~.");
    const auto hex = FtflRows(true, b, false);
    EXPECT_EQ(hex[1], "55 53 41 4E 45 54 00 00 00");
    EXPECT_EQ(hex[2], "0A 0B 0C 0D 0E 0F 10 11 12 13");
    EXPECT_EQ(hex[13], "78 79 7A 7B 7C 7D 7E 7F"); // the last row holds 8 bytes
}

class OtnDataMonitor : public moduletest::TModuleWindowOf<TOtnApp>
{
  protected:
    OtnDataMonitor() : TModuleWindowOf({.OpenWindow = false, .EmulatedModule = true}) {}

    void OpenBuild(const moduletest::TBuild &build)
    {
        Open(build);
        Form().Otn().OnStartupFinished();
    }
    TFrame_ResultOhMonitor &Sheet()
    {
        return dynamic_cast<TFrame_ResultOhMonitor &>(*Form().SheetById(kSheetDataMonitor));
    }
    void Tick() { Form().Otn().UpdateTimerTimer(); }
    static std::string Cell(const framework::TResultGrid *g, int col, int row)
    {
        return g->Cells(col, row).toStdString();
    }
};

TEST_F(OtnDataMonitor, EachTickShowsTheModulesOverheadUnlessPaused)
{
    OpenBuild(kHollisk);
    TFrame_ResultOhMonitor &s = Sheet();
    EXPECT_FALSE(Form().SheetById(kSheetDataMonitor)->HasTabLed());
    EXPECT_FALSE(s.BtnLayerL->isHidden());
    Tick();
    const TMeasDataOTN &data = Form().Otn().OtnData();
    for (int r = 1; r <= 4; ++r)
        for (int k = 1; k <= 16; ++k)
            ASSERT_EQ(Cell(s.GridOH, k, 2 * r), data.OhMonitorText(k - 1, r - 1, dlHO)) << r << "/" << k;
    EXPECT_EQ(s.TextPsiValue->text().toStdString(), data.PsiValueText(dlHO));
    const auto &sm = data.DataMonitor.TTI[0][0];
    EXPECT_EQ(Cell(s.FTtiGrid[0], 2, 1), TtiRows(sm.Valid, sm.Bytes, false)[0]);
    // Paused: what is shown stays; the format still follows the choice.
    s.CmdPause->Click();
    ASSERT_TRUE(s.Paused());
    framework::TFrame_ResultBase::UpdateCell(s.GridOH, 1, 2, QStringLiteral("XX"));
    s.BtnTtiAscii->Click();
    Tick();
    EXPECT_EQ(Cell(s.GridOH, 1, 2), "XX");
    EXPECT_EQ(Cell(s.FTtiGrid[0], 2, 1), TtiRows(sm.Valid, sm.Bytes, true)[0]);
    EXPECT_FALSE(s.CmdFrameNext->isEnabled());
    // A layer change releases the pause and shows the low-order layer.
    s.BtnLayerL->Click();
    EXPECT_FALSE(s.Paused());
    EXPECT_EQ(s.CurrentLayer(), 1);
    Tick();
    EXPECT_EQ(Cell(s.GridOH, 1, 2), data.OhMonitorText(0, 0, dlLO));
    EXPECT_EQ(s.MonitorTarget(), dmOther);
}

TEST_F(OtnDataMonitor, TheFrameColumnGoesToTheModule)
{
    OpenBuild(kHollisk);
    TFrame_ResultOhMonitor &s = Sheet();
    s.ShowPage(TFrame_ResultOhMonitor::pgFrame);
    struct Case {
        int layer;
        std::uint16_t param;
        std::int64_t max;
        int width;
    };
    for (const Case &c :
         {Case{0, ID_FRAME_MONITOR_COLUMN, 4065, 4080}, Case{1, ID_FRAME_MONITOR_COLUMN_LO, 3809, 3824}}) {
        SCOPED_TRACE(c.param);
        (c.layer == 0 ? s.BtnLayerH : s.BtnLayerL)->Click();
        Current->journal.clear();
        s.CmdFrameLast->Click();
        EXPECT_EQ(Params().GetIntValue(c.param, 0), c.max);
        EXPECT_EQ(ModuleItem(c.param), c.max);
        EXPECT_EQ(Sent().size(), 1u);
        // The 16 bytes shown end at the row's last byte.
        EXPECT_EQ(Cell(s.GridFrame, 16, 1), std::to_string(c.width));
        s.CmdFrameNext->Click();
        EXPECT_EQ(Params().GetIntValue(c.param, 0), c.max);
        s.CmdFrameFirst->Click();
        s.CmdFramePrev->Click();
        EXPECT_EQ(Params().GetIntValue(c.param, 0), 1);
        // An entry in row 3 keeps row 3 when the column moves.
        Popups.keypad.push_back(2 * c.width + 40);
        QTest::keyClick(s.EditFramePosition, Qt::Key_Return);
        EXPECT_EQ(Params().GetIntValue(c.param, 0), 40);
        EXPECT_EQ(s.EditFramePosition->text().toStdString(), std::to_string(2 * c.width + 40));
        s.CmdFrameNext->Click();
        EXPECT_EQ(s.EditFramePosition->text().toStdString(), std::to_string(2 * c.width + 41));
        EXPECT_EQ(Cell(s.GridFrame, 1, 5), std::to_string(2 * c.width + 41));
        Tick();
        EXPECT_EQ(s.EditFramePosition->text().toStdString(), std::to_string(2 * c.width + 41));
    }
}

TEST_F(OtnDataMonitor, ABuildWithoutLowOrderHidesTheLayerGroup)
{
    OpenBuild(kQuillan);
    EXPECT_TRUE(Sheet().BtnLayerH->isHidden());
    EXPECT_TRUE(Sheet().BtnLayerL->isHidden());
    EXPECT_TRUE(Sheet().FTabButtons[TFrame_ResultOhMonitor::pgStuff]->isHidden());
    Tick();
    EXPECT_EQ(Cell(Sheet().GridOH, 16, 8), Form().Otn().OtnData().OhMonitorText(15, 3, dlHO));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
