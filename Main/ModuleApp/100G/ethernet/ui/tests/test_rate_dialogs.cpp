// The stream rate dialog and the test pattern dialog on the offscreen
// platform over the 100GbE channel window. Setting packets go into an
// emulated module (which may refuse a group); message boxes are recorded
// and questions answered from a script (ModuleOverEmulator.h).
#include "ModuleOverEmulator.h"
#include "app/EthernetParams.h"
#include "emulator/module_personality.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/CommControl.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/FormApp.h"
#include "ui/FrmMain.h"
#include "ui/FrmResultAll.h"
#include "ui/MorveltMain.h"
#include "ui/StreamRate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using ethernet::TForm_StreamRate;
using moduletest::Module;
using moduletest::Popups;
using Lines = std::vector<std::string>;
namespace item = ethernet::stream_item;

// Checks the rate dialog from both ends: what its widgets show, and what its actions leave in the
// channel's parameters, in the emulated module and in the recorded message boxes. A test puts
// streams into the parameters through EditParams or RateStreams, opens the dialog directly or
// through Prepared, and then acts on it. The journal and the boxes are shared records, so Forget
// has to run between two phases for an exact comparison to hold. Scripted answers must be queued
// before the call that asks the question.
constexpr int kOK = 1;
constexpr int kCancel = 2;
const char *const kUnitQuestion = "Control unit will be set to Rate(%). Gap size will be set to Fixed.";

TEST(StreamRateScale, PositionsAndRatesFollowTheScale)
{
    struct Row {
        int position;
        const char *shown;
    };
    // The scale has 90 positions per percent: 4500 * 110 / 9900 = 50, while position 1 is 0.0111 %
    // and reads "0.01" at two decimals.
    const Row rows[] = {{4500, "50.00"}, {1, "0.01"}, {9900, "110.00"}, {90, "1.00"}, {9000, "100.00"}};
    for (const Row &r : rows)
        EXPECT_EQ(QString::number(ethernet::RateOfPosition(r.position), 'f', 2).toStdString(), r.shown)
            << r.position;
    struct RateRow {
        double rate;
        int position;
    };
    // The way back gives whole positions: 0.015 % is 1.35 steps and lands on 1, 0.005 % is 0.45
    // steps and lands on 0.
    const RateRow rates[] = {{100.0, 9000}, {50.0, 4500}, {110.0, 9900}, {1.0, 90}, {0.015, 1}, {0.005, 0}};
    for (const RateRow &r : rates)
        EXPECT_EQ(ethernet::PositionOfRate(r.rate), r.position) << r.rate;
    // Zero is lifted to the rate of position 1, about 0.0111 %; 250 is cut to the top of the scale
    // and 42.5 passes unchanged.
    EXPECT_DOUBLE_EQ(ethernet::LimitRate(0.0), 110.0 / 9900);
    EXPECT_DOUBLE_EQ(ethernet::LimitRate(250.0), 110.0);
    EXPECT_DOUBLE_EQ(ethernet::LimitRate(42.5), 42.5);
}

class RateDialogs : public moduletest::TModuleWindow
{
  protected:
    // A refused packet returns 1, which the window shows.
    RateDialogs() : TModuleWindow({.AnswerQuestionsOnly = true, .RefusedCode = 1}) {}
    void SetUp() override
    {
        // The window has to be up first, because the stream set below is built from its start-up
        // mode and frame definition.
        TModuleWindow::SetUp();
        // The fast settings travel in a set made for the call.
        ethernet::TStreamData streams(Form().Ethernet().StartupMode(), Form().Ethernet().FrameDef());
        framework::TParamMgr fast(true);
        streams.ExportFastSettings(fast);
        // Registers the byte width of each exported fast item with the emulator, under the item's
        // ID.
        for (int i = 0; i < fast.Count(); ++i)
            Module->app.itemWidths[fast[i]->ID()] = static_cast<std::uint16_t>(fast[i]->BinarySize());
    }
    // The journal, the boxes shown and the answers left forgotten.
    static void Forget()
    {
        // Parameters and refused groups stay as they are. Queued answers are dropped too, so a
        // test queues its answers after this call.
        Module->journal.clear();
        Popups.boxes.clear();
        Popups.answers.clear();
    }

    void EditParams(const std::function<void(ethernet::TStreamData &)> &edit)
    {
        // The edit works on a copy of the stream data. Update runs on the edited copy, and
        // ExportParams writes it back through sp; without that last step Params() would keep its
        // old values.
        ethernet::TStreamParams sp(Params(), ethernet::StreamParamID, ethernet::StreamModifierParamID);
        ethernet::TStreamData data(Form().Ethernet().StartupMode(), Form().Ethernet().FrameDef(), &sp);
        edit(data);
        data.Update();
        data.ExportParams(sp);
    }
    // Streams 1 and 3 enabled in "Rate (%)" with fixed gaps, at 40 and 20 %.
    void RateStreams()
    {
        EditParams([](ethernet::TStreamData &d) {
            // Unit first, then the gap type, then the input values, with an Update after the first
            // two stages, so that 40 and 20 are entered with the percent unit already in force.
            // EditParams runs the Update for the last stage.
            d.Setting.GapUnit = ethernet::gtPerc;
            d.Update();
            for (int i : {0, 2}) {
                d.Entry(i).Enabled = true;
                d.Entry(i).GapSizeType = 0;
            }
            d.Entry(1).Enabled = false;
            d.Update();
            d.Entry(0).GapInputValue = 40;
            d.Entry(2).GapInputValue = 20;
        });
    }
    // A prepared dialog, the journal cleared.
    std::unique_ptr<TForm_StreamRate> Prepared()
    {
        // EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value: a failed set-up is reported and the dialog still comes back. Forget comes last,
        // so that anything recorded while opening does not count against the test.
        auto dlg = std::make_unique<TForm_StreamRate>(Form());
        EXPECT_TRUE(dlg->SetParams(Params(), Form().Ethernet().CommControl()));
        dlg->show();
        QApplication::processEvents();
        Forget();
        return dlg;
    }
};

TEST_F(RateDialogs, OpeningOnByteGapsAsksOnceAndSendsGroup1BeforeShowing)
{
    EditParams([](ethernet::TStreamData &d) {
        d.Entry(0).Enabled = true;
        d.Entry(0).GapSizeType = 1;
    });
    ASSERT_EQ(Params().GetIntValue(ethernet::ID_CONTROL_UNIT, -1), 0);
    {
        // Cancel must leave no trace: SetParams fails, no packet goes out, and the unit and the
        // gap type keep their values. The scope ends this dialog before the second one is built.
        Popups.answers = {kCancel};
        TForm_StreamRate dlg(Form());
        EXPECT_FALSE(dlg.SetParams(Params(), Form().Ethernet().CommControl()));
        EXPECT_EQ(Popups.boxes, Lines{kUnitQuestion});
        EXPECT_EQ(Module->journal, Lines{});
        EXPECT_EQ(Params().GetIntValue(ethernet::ID_CONTROL_UNIT, -1), 0);
        EXPECT_EQ(Params().GetIntValue(ethernet::StreamParamID(0, item::kGapSizeType), -1), 1);
    }
    Forget();
    Popups.answers = {kOK};
    TForm_StreamRate dlg(Form());
    EXPECT_TRUE(dlg.SetParams(Params(), Form().Ethernet().CommControl()));
    EXPECT_EQ(Popups.boxes, Lines{kUnitQuestion});
    // Guards the loop below, which would pass on an empty journal. How many "set 1" packets are
    // sent is left open.
    ASSERT_FALSE(Module->journal.empty());
    for (const std::string &line : Module->journal)
        EXPECT_EQ(line, "set 1");
    EXPECT_EQ(Params().GetIntValue(ethernet::ID_CONTROL_UNIT, -1), 1);
    EXPECT_EQ(Params().GetIntValue(ethernet::StreamParamID(0, item::kGapSizeType), -1), 0);
    // The two checks above read the window's parameters; this one reads the value that arrived in
    // the module.
    EXPECT_EQ(ModuleItem(ethernet::StreamParamID(0, item::kGapSizeType)), 0);
}

TEST_F(RateDialogs, RateStreamsOpenWithoutAQuestionAtTheStreamsRate)
{
    RateStreams();
    // The parameter counts streams from 1, StreamIndex from 0, so 3 becomes index 2. At 90
    // positions per percent its 20 % puts the bar at 1800.
    Params().SetIntValue(ethernet::ID_TX_RATE_STREAM_ID, 3);
    std::unique_ptr<TForm_StreamRate> dlg = Prepared();
    EXPECT_EQ(dlg->StreamIndex(), 2);
    EXPECT_EQ(dlg->BtnStream()->text().toStdString(), "Stream 3");
    EXPECT_TRUE(dlg->BtnStream()->isEnabled());
    EXPECT_EQ(dlg->EditRate()->text().toStdString(), "20.00");
    EXPECT_EQ(dlg->TbRate()->value(), 1800);
    EXPECT_TRUE(dlg->TbRate()->isEnabled());
}

TEST_F(RateDialogs, ADragSendsOnceOnReleaseAndAnArrowKeyOnce)
{
    RateStreams();
    std::unique_ptr<TForm_StreamRate> dlg = Prepared();
    QSlider *bar = dlg->TbRate();
    ASSERT_EQ(bar->value(), 3600);
    // Holding the slider down while its position changes imitates a drag: the text follows to
    // 50.00, but nothing is sent until the release.
    bar->setSliderDown(true);
    for (int p : {3700, 4000, 4500})
        bar->setSliderPosition(p);
    EXPECT_EQ(dlg->EditRate()->text().toStdString(), "50.00");
    EXPECT_EQ(Module->journal, Lines{});
    bar->setSliderDown(false);
    EXPECT_EQ(Module->journal, Lines{"set 17"});
    // The fast setting carries the gap in bytes, so the module's value is compared with the
    // stream's byte gap and not with the percentage.
    const std::int64_t gap_at_50 = ModuleItem(ethernet::ID_FAST_SETTING);
    EXPECT_EQ(gap_at_50, Params().GetIntValue(ethernet::StreamParamID(0, item::kGapByteInt), -1));

    Module->journal.clear();
    bar->setFocus();
    // One arrow key moves a full percent, 90 positions: 4500 becomes 4590.
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->value(), 4590);
    EXPECT_EQ(dlg->EditRate()->text().toStdString(), "51.00");
    EXPECT_EQ(Module->journal, Lines{"set 17"});
    // A higher rate leaves a smaller gap between frames.
    EXPECT_LT(ModuleItem(ethernet::ID_FAST_SETTING), gap_at_50);
    EXPECT_EQ(Popups.boxes, Lines{});
}

TEST_F(RateDialogs, ARefusedRateSendIsShown)
{
    RateStreams();
    std::unique_ptr<TForm_StreamRate> dlg = Prepared();
    // Refusal starts after the dialog is open, so it hits the key press alone. A refused packet
    // does not enter the journal, and the code in the box is the RefusedCode given to the fixture.
    Module->app.refusedGroups.insert(17);
    QTest::keyClick(dlg->TbRate(), Qt::Key_Right);
    EXPECT_EQ(Module->journal, Lines{});
    EXPECT_EQ(Popups.boxes, Lines{"Error on sending data (code=1)"});
}

TEST_F(RateDialogs, FrameBertOnDisablesTheStreamButtonAndControlsStream1)
{
    RateStreams();
    Params().SetIntValue(ethernet::ID_TX_RATE_STREAM_ID, 3);
    // Frame BERT overrides the stored stream 3: the dialog opens on index 0 and shows that
    // stream's 40 %.
    Params().SetIntValue(ethernet::ID_FRAME_BERT, 1);
    std::unique_ptr<TForm_StreamRate> dlg = Prepared();
    EXPECT_EQ(dlg->StreamIndex(), 0);
    EXPECT_FALSE(dlg->BtnStream()->isEnabled());
    EXPECT_EQ(dlg->BtnStream()->text().toStdString(), "Stream 1");
    EXPECT_EQ(dlg->EditRate()->text().toStdString(), "40.00");
}

TEST_F(RateDialogs, ADisabledStreamDisablesTheBarAndTheEntry)
{
    RateStreams();
    // RateStreams leaves Stream 2 disabled. The dialog still opens on it and names it, with both
    // rate inputs greyed.
    Params().SetIntValue(ethernet::ID_TX_RATE_STREAM_ID, 2);
    std::unique_ptr<TForm_StreamRate> dlg = Prepared();
    EXPECT_EQ(dlg->BtnStream()->text().toStdString(), "Stream 2");
    EXPECT_FALSE(dlg->TbRate()->isEnabled());
    EXPECT_FALSE(dlg->EditRate()->isEnabled());
}

TEST_F(RateDialogs, TheTxRateButtonPreparesTheDialogAndCancelLeavesTheChannel)
{
    // Byte gaps: the button's dialog asks first; Cancel shows nothing.
    auto *sheet = dynamic_cast<ethernet::TFrame_ResultAll *>(Form().SheetById(ethernet::kSheetAllLanes));
    ASSERT_NE(sheet, nullptr);
    // The answer has to be queued before the click, as the question comes up while the click is
    // handled.
    Popups.answers = {kCancel};
    sheet->BtnTxRate->Click();
    EXPECT_EQ(Popups.boxes, Lines{kUnitQuestion});
    EXPECT_EQ(Module->journal, Lines{});
    EXPECT_EQ(Params().GetIntValue(ethernet::ID_CONTROL_UNIT, -1), 0);
    EXPECT_EQ(Form().GetActiveDialog(), nullptr);
}

} // namespace
