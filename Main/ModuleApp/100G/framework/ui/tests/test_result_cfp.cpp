// The optical module sheet over status and monitor blocks decoded by the
// framework's measurement data: the status rows of a CFP or a QSFP+ module,
// the notice without a usable module, the power rows of 40GbE and 100GbE,
// the output lamp and the title-bar indicator, and the On/Off buttons
// reaching the module with their operation-log line.
#include "framework/ui/ResultCfp.h"

#include "ResultSheetFixture.h"
#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/ui/FormApp.h"
#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace framework;
using namespace framework::ui;
using namespace sheettest;

namespace
{

// Both logs are globals that outlive a fixture, so ResultCfpWindow::SetUp empties them before each
// of its tests; otherwise the exact comparison with {29, 30} would see codes left by an earlier
// click.
std::vector<std::int32_t> Operations; // the codes the module was told
std::vector<std::string> Opelog;
bool OpelogEnabled = false;

} // namespace

extern "C" int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t code, int32_t *state)
{
    Operations.push_back(code);
    // A caller that does not want the resulting state may pass null. With a pointer given, the
    // state is set to 0 along with the returned 0.
    if (state)
        *state = 0;
    return 0;
}

// The window test clicks first with the flag off and then with it on, to show that the operation
// is sent either way and that just the log line depends on this answer.
extern "C" int32_t AmIfIsOpelogEnabled(void)
{
    return OpelogEnabled ? 1 : 0;
}

extern "C" int32_t AmIfNotifyOpelogCommand(void *, const char *text)
{
    // The text is copied into a std::string, so the caller's buffer need not live beyond the call.
    Opelog.emplace_back(text);
    return 0;
}

namespace
{

// The common blocks are all the sheet reads.
using TCfpChannel = TDataChannel<TMeasDataProvider>;

// Bits of the optical status block.
enum : std::uint32_t {
    bAbsent = 1u << 0,
    bLos = 1u << 1,
    bAlarm1 = 1u << 2,
    bGlobal = 1u << 5,
    bCfp = 1u << 7,
    bQsfpAdapter = 1u << 8,
    bQsfp = 1u << 9,
    bOutput = 1u << 12,
    // Bits 0 to 12 set, which covers each bit named above up to bOutput. A test that wants one
    // status to be unknown clears its bit from this mask.
    bAll = 0x1FFF,
};

// The optical statuses (valid and current masks) and the received power
// of `lanes` lanes (in 0.1 uW; 0 reads as no value).
void Install(std::uint32_t valid, std::uint32_t current, int lanes = 0, std::uint32_t power = 0)
{
    // The valid mask lies at offset 4 and the current mask at offset 8, four bytes each. The rest
    // of the block is not written here.
    TBlock status(20);
    status.Word(4, valid, 4).Word(8, current, 4);
    Blocks[kMeasBlockCfpStatus] = status.Bytes();
    // Four bytes of head and ten lanes of five bytes make 54. More than ten lanes would write past
    // the end of the block.
    TBlock monitor(54);
    monitor.Word(2, static_cast<std::uint64_t>(lanes), 2);
    for (int k = 0; k < lanes; ++k) {
        // A lane is a flag byte followed by its power in four bytes, so lane 2 has its flag at
        // offset 14 and its power at 15. Each lane gets 10000 more than the one before: a power of
        // 10000 gives 10000, 20000 and 30000.
        monitor.Bytes()[4 + 5 * static_cast<std::size_t>(k)] = 1;
        monitor.Word(5 + 5 * static_cast<std::size_t>(k), power + static_cast<std::uint32_t>(k) * 10000u, 4);
    }
    Blocks[kMeasBlockCfpMonitor] = monitor.Bytes();
}

class ResultCfp : public ::testing::Test
{
  protected:
    void SetUp() override { Blocks.clear(); }
    void TearDown() override { Blocks.clear(); }
    // The sheet is built from the startup mode alone and meets the channel's data at the first
    // Tick. HasCfp therefore has to be set before that Tick. The sheet is shown because
    // isVisible() stays false for the children of a hidden widget.
    std::unique_ptr<TFrame_ResultCfp> Make(TCfpChannel &channel, int startupMode)
    {
        channel.Data.CommonData.HasCfp = true;
        auto sheet = std::make_unique<TFrame_ResultCfp>(startupMode);
        sheet->OnShow();
        sheet->show();
        return sheet;
    }
};

TEST_F(ResultCfp, ModuleKinds)
{
    struct Case {
        const char *name;
        std::uint32_t current;
        bool absent;
        const char *heading;
        std::vector<const char *> rows;
        int led; // of row 1
        int tabLed;
    };
    const std::vector<const char *> cfpRows = {"LOS", "Programmable Alarm 1", "Programmable Alarm 2",
                                               "Programmable Alarm 3", "Global Alarm"};
    const std::vector<const char *> qsfpRows = {"LOS", "Tx Fault", "Temp Alarm", "Rx Power Alarm",
                                                "Global Alarm"};
    // Each case follows the one before on the same sheet.
    const Case cases[] = {
        {"CFP, clean", bCfp | bOutput, false, "CFP Status", cfpRows, kLedNormal, kLedNormal},
        {"CFP, alarm 1", bCfp | bAlarm1 | bOutput, false, "CFP Status", cfpRows, kLedError, kLedError},
        {"QSFP+ relabels", bQsfp | bAlarm1 | bOutput, false, "QSFP+ Status", qsfpRows, kLedError, kLedError},
        {"adapter without module", bQsfpAdapter | bAlarm1, true, "QSFP+ Status", qsfpRows, kLedError,
         kLedNoData},
        {"module absent", bAbsent | bCfp, true, "CFP Status", cfpRows, kLedNormal, kLedNoData},
    };
    TCfpChannel channel;
    auto sheet = Make(channel, 0);
    // Sharing one sheet also checks the way back: the last case must turn the QSFP+ heading and
    // row names into those of the CFP again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Install(bAll, c.current);
        channel.Tick(*sheet);
        EXPECT_EQ(sheet->PaneAbsent->isVisible(), c.absent);
        EXPECT_EQ(sheet->PanePresent->isVisible(), !c.absent);
        EXPECT_EQ(sheet->LblCfpStatus->text().toStdString(), c.heading);
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(sheet->GridCfpStatus->Cells(0, row).toStdString(),
                      c.rows[static_cast<std::size_t>(row)]);
        // An LED cell carries its image index as index + 1 blanks, so index 0 is one blank and can
        // be told from an empty cell.
        EXPECT_EQ(sheet->GridCfpStatus->Cells(1, 1), QString(c.led + 1, QLatin1Char(' ')));
        // The tab does not simply copy the rows: with an adapter but no module, row 1 is still
        // kLedError while the tab shows kLedNoData.
        EXPECT_EQ(sheet->TabLed(), c.tabLed);
    }
    EXPECT_EQ(sheet->PaneAbsent->text(), "No optical module is inserted in measurement port.");
}

TEST_F(ResultCfp, PowerRowsByLineRate)
{
    struct Case {
        int startupMode;
        int rows;
    };
    for (const Case c : {Case{4, 4}, Case{0, 10}}) {
        SCOPED_TRACE(c.startupMode);
        // The startup mode goes in at construction, so each row count needs a sheet of its own.
        TCfpChannel channel;
        auto sheet = Make(channel, c.startupMode);
        EXPECT_EQ(sheet->FMaxWaveCount, c.rows);
        EXPECT_EQ(sheet->GridRxPower->RowCount(), c.rows + 1);
        EXPECT_EQ(sheet->GridRxPower->Cells(0, 0), "Network Lane");
        EXPECT_EQ(sheet->GridRxPower->Cells(1, 0), "Optical Power (dBm)");
        // 1 mW is 0 dBm, 2 mW 3.01 dBm, ...; lanes beyond the module's are empty.
        Install(bAll, bCfp | bOutput, 3, 10000);
        channel.Tick(*sheet);
        // The value is 10 * log10(power / 1 mW). Lane 1 has 20000 units of 0.1 uW, which is 2 mW
        // and 3.01 dBm; lane 2 has 3 mW and 4.77 dBm.
        const std::vector<QString> expected = {"0.00", "3.01", "4.77"};
        for (int lane = 0; lane < c.rows; ++lane) {
            // Lanes count from 0 but row 0 holds the titles, so lane n stands in row n + 1.
            EXPECT_EQ(sheet->GridRxPower->Cells(0, lane + 1), QString::number(lane));
            EXPECT_EQ(sheet->GridRxPower->Cells(1, lane + 1),
                      lane < 3 ? expected[static_cast<std::size_t>(lane)] : QStringLiteral("--------"));
        }
    }
}

TEST_F(ResultCfp, OutputLampAndIndicator)
{
    struct Case {
        const char *name;
        std::uint32_t valid, current;
        bool lampShown;
        int lamp;
        const char *indicator;
    };
    // In the third case the output bit is missing from the valid mask, so its 0 in the current
    // mask must not be read as "off": the lamp is hidden and the indicator stays empty.
    const Case cases[] = {
        {"output on", bAll, bCfp | bOutput, true, 1, ""},
        {"output off", bAll, bCfp, true, 0, "Optical Output Off"},
        {"not known", bAll & ~bOutput, bCfp, false, 0, ""},
        // The indicator follows the output without a module too.
        {"no module, off", bAll, 0, true, 0, "Optical Output Off"},
        {"no module, on", bAll, bOutput, true, 1, ""},
    };
    TCfpChannel channel;
    auto sheet = Make(channel, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.valid, c.current);
        channel.Tick(*sheet);
        // isVisibleTo() asks whether the lamp would show if the pane did. isVisible() would be
        // false whenever the pane itself is hidden, whatever the lamp's own state.
        EXPECT_EQ(sheet->PicTxOutput->isVisibleTo(sheet->PanePresent), c.lampShown);
        EXPECT_EQ(sheet->PicTxOutput->Tag, c.lamp);
        EXPECT_EQ(sheet->IndicatorText.toStdString(), c.indicator);
    }
}

class ResultCfpWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Blocks.clear();
        Operations.clear();
        Opelog.clear();
        // AppInstance is set before the channel, the window and the sheet are made, and TearDown
        // deletes it after they are gone.
        AppInstance = new TAppBase(0x400, "100GbE", 0);
        Channel = std::make_unique<framework::TChannel>(nullptr, reinterpret_cast<HQVCHANNEL>(0x101));
        Form = std::make_unique<TForm_App>(*Channel);
        Sheet = std::make_unique<TFrame_ResultCfp>(*Form);
        Sheet->OnShow();
        Sheet->show();
    }
    void TearDown() override
    {
        // Reverse order of creation: the sheet was built on the form and the form on the channel,
        // both by reference.
        Sheet.reset();
        Form.reset();
        Channel.reset();
        port::PumpPending();
        delete AppInstance;
        AppInstance = nullptr;
        OpelogEnabled = false;
        Blocks.clear();
    }
    std::unique_ptr<framework::TChannel> Channel;
    std::unique_ptr<TForm_App> Form; // the channel's window
    std::unique_ptr<TFrame_ResultCfp> Sheet;
};

TEST_F(ResultCfpWindow, ButtonsSwitchTheOutputAndIndicatorFollows)
{
    // The index is used for the lookup on the next line, so a negative one has to end the test
    // here.
    ASSERT_GE(Sheet->FOptIndicator, 0);
    const TIndicator *indicator = Form->GetIndicator(Sheet->FOptIndicator);
    ASSERT_NE(indicator, nullptr);
    const TColor color = indicator->Color;
    EXPECT_EQ(color, kColorRed);

    QTest::mouseClick(Sheet->BtnOptTxOn, Qt::LeftButton);
    QTest::mouseClick(Sheet->BtnOptTxOff, Qt::LeftButton);
    EXPECT_EQ(Operations, (std::vector<std::int32_t>{29, 30}));
    EXPECT_TRUE(Opelog.empty());

    OpelogEnabled = true;
    QTest::mouseClick(Sheet->BtnOptTxOn, Qt::LeftButton);
    EXPECT_EQ(Operations.back(), 29);
    // The common command table's line for the optical output.
    EXPECT_EQ(Form->Channel().RemoteTable().Decode(rtOpeStart, 4, Form->Channel().Parameters()),
              ":SOURce:CFP:OPTical:ON");
    EXPECT_EQ(Opelog, std::vector<std::string>{":SOURce:CFP:OPTical:ON"});

    // This channel just feeds measurement data to the sheet. The indicator that changes belongs to
    // Form, which the sheet was built on.
    TCfpChannel channel;
    channel.Data.CommonData.HasCfp = true;
    Install(bAll, bCfp);
    channel.Tick(*Sheet);
    EXPECT_EQ(Form->GetIndicator(Sheet->FOptIndicator)->Text, "Optical Output Off");
    // The red colour was there before the first tick and stays; turning the output off changes the
    // text alone.
    EXPECT_EQ(Form->GetIndicator(Sheet->FOptIndicator)->Color, color);
    Install(bAll, bCfp | bOutput);
    channel.Tick(*Sheet);
    EXPECT_EQ(Form->GetIndicator(Sheet->FOptIndicator)->Text, "");
}

} // namespace

int main(int argc, char **argv)
{
    return sheettest::RunSheetTests(argc, argv);
}
