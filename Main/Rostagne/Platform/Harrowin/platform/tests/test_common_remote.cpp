// The commands every module application answers, sent through the plug-in's
// ApIfRemoteControl to a framework-built plug-in bound by the manager to an
// emulated module that speaks as the application: the 100GbE build (startup
// mode 0) and the 40GbE build (startup mode 4), each with a table of command
// lines, results and replies, and what reached the module. Then the
// plug-in's setting dialog, driven through its widgets: the setting packets
// its OK sends, a group the module refuses and a store step that refuses.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "PluginOverEmulator.h"
#include "QtTestSupport.h"

#include "emulator/module_personality.h"
#include "framework/CommonParams.h"
#include "framework/Parameter.h"
#include "port/ui/message_pump.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

// One row of a command table. The reply is compared on a failure as well, so a refused command
// states "" and thereby demands that it left no text behind.
struct Line {
    const char *command;
    int32_t result;
    const char *reply;
};

// The module's common status block with the stream running.
std::vector<uint8_t> StreamRunningStatus()
{
    // Read as big-endian 32-bit words, bytes 4 to 7 and bytes 8 to 11 each give 1, which matches
    // the bigEndian flag that Start sets.
    std::vector<uint8_t> block(20, 0);
    block[7] = 1;  // valid
    block[11] = 1; // current
    return block;
}

// Start fills app, channel and remote, so it has to run before any of the helpers. The tests then
// send through remote and compare the replies with what the emulated module holds, read back by
// Item and Packets.
class CommonRemote : public fakes::PluginOverEmulator
{
  protected:
    // Loads `plugin` (built for startup `mode`) on the unit's module, which
    // knows the binary width of every common parameter.
    void Start(const std::string &plugin, int mode)
    {
        // Values are held most significant byte first, which is why the expected vectors in this
        // file carry the number in their last bytes.
        app.bigEndian = true;
        framework::TParamMgr params(true);
        framework::CreateCommonParameters(params, mode);
        framework::CreateMdioParameters(params);
        // The widths come from a parameter set built for the same mode as the plug-in, so that
        // both sides agree on the size of each value. They must be complete before StartPlugin
        // takes app.
        for (int i = 0; i < params.Count(); ++i)
            app.itemWidths[params[i]->ID()] = static_cast<uint16_t>(params[i]->BinarySize());
        // These ids get their eight bytes by hand; ExpectRegisterWrites later reads 243, 244 and
        // 246 at that width.
        for (uint16_t id = 243; id <= 246; ++id)
            app.itemWidths[id] = 8;
        app.blocks[12802] = StreamRunningStatus();
        // A fatal assertion leaves just the function it stands in. The wrapper makes a failed
        // start end this function too, before it uses a plug-in that is not there.
        ASSERT_NO_FATAL_FAILURE(StartPlugin(plugin, app));
        // The module's answers to an MDIO read (item 1) and a debug read
        // (item 2); a read it had no answer for would come back empty, a
        // failed read.
        unit.setData(1, 1, {0x00, 0x00, 0xAB, 0xCD});
        // The last two bytes are 1 * 256 + 7 = 263, the decimal reply kCommonLines expects from
        // :DEBug:READ?, while the item above is expected in hexadecimal as #HABCD.
        unit.setData(1, 2, {0x00, 0x00, 0x01, 0x07});
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_GT(count, 0);
        channel = list[0];
        remote = QvAmHarrowin().AppModules.GetAppModuleIF(channel);
        ASSERT_NE(remote, nullptr);
        ASSERT_NE(remote->ApIfRemoteControl, nullptr);
    }

    // Sends one command line and gives back its result. The length goes in as the room in the
    // buffer, less one byte for a terminator, and must come back as the length of the reply: the
    // text is cut from the buffer by that number, so a refused command has to set it to 0.
    int32_t Send(const std::string &command, std::string &reply)
    {
        char buffer[4096] = {};
        int32_t length = sizeof buffer - 1;
        const int32_t result = remote->ApIfRemoteControl(channel, command.c_str(), buffer, &length);
        reply.assign(buffer, static_cast<std::size_t>(length));
        return result;
    }

    // Sends the lines in order to the same plug-in, so settings carry over from line to line and a
    // query can depend on a command further up. A mismatch is reported with its command and the
    // remaining lines still run.
    void Run(const std::vector<Line> &lines)
    {
        for (const Line &l : lines) {
            SCOPED_TRACE(l.command);
            std::string reply;
            EXPECT_EQ(Send(l.command, reply), l.result);
            EXPECT_EQ(reply, l.reply);
        }
    }

    // The value the module holds for the item; empty when it has none.
    std::vector<uint8_t> Item(uint32_t group, uint16_t id) const
    {
        // The module is looked up anew on each call, so the value is the one held at this moment.
        // With no module or no such item the empty vector fails against eight expected bytes, and
        // no empty optional is read.
        const std::optional<emulator::ModulePersonality> module = unit.personality(1);
        const std::optional<emulator::SettingItem> item =
            module ? module->settingItem(group, id) : std::nullopt;
        return item ? item->value : std::vector<uint8_t>{};
    }

    // Taken before and after a command, the count shows whether the command sent anything.
    std::size_t Packets() const
    {
        const std::optional<emulator::ModulePersonality> module = unit.personality(1);
        return module ? module->packetsWritten() : 0;
    }

    // The stream's start event once the update tick has seen the stream
    // running on the module: "1" once, then "0".
    void ExpectStartEventReadOnce()
    {
        std::string reply;
        ASSERT_NE(remote->ApIfNotifyStartupFinished, nullptr);
        remote->ApIfNotifyStartupFinished(channel);
        // The reply changes once the plug-in has handled its update messages, so the query is
        // repeated while messages are pumped. Both the result and the text are tested, since a
        // failed query also returns.
        ASSERT_TRUE(PumpUntil([&] { return Send(":SOURce:STReam:STATus?", reply) == 0 && reply == "1"; }));
        // Reading the event clears it: the second query has to answer 0 although the stream still
        // runs.
        Run({{":SOURce:STReam:STARt:EVENt?", 0, "1"}, {":SOURce:STReam:STARt:EVENt?", 0, "0"}});
    }

    // The eight-byte form of a value up to 255: Value8(19) is seven zero bytes followed by 19.
    static std::vector<uint8_t> Value8(uint8_t low) { return {0, 0, 0, 0, 0, 0, 0, low}; }

    // Kept after the start so that a test can alter a field, such as refusedGroups, and pass the
    // whole description to the unit again with defineApplication.
    emulator::ModuleApplication app; // as the unit was given it
    HQVCHANNEL channel = nullptr;
    const CQvApIfAPIIF *remote = nullptr;
};

// The lines both builds answer alike.
const std::vector<Line> kCommonLines = {
    {":MDIO:READ? #H10", 0, "#HABCD"},
    {":MDIO:READ #H10", -113, ""},
    {":MMEMory:LOG:TIMing e10s", 0, ""},
    {":MMEMory:LOG:TIMing?", 0, "E10S"},
    {":MMEM:LOG:TIM ERROR", 0, ""},
    {":MMEMory:LOG:TIMing?", 0, "ERROR"},
    {":MMEMory:LOG:TIMing E5S", -220, ""},
    {":MMEMory:LOG:PREFix \"a:b\"", -220, ""},
    {":MMEMory:LOG:PREFix test1", 0, ""},
    {":MMEMory:LOG:PREFix?", 0, "\"test1\""},
    {":CALCulate:CAPTure:STARt", -221, ""},
    {":CALCulate:CAPTure:STATus?", 0, "0"},
    {":CALCulate:COUNter:STATus?", 0, "1"},
    {":CALCulate:COUNter:STOP", 0, ""},
    {":CALCulate:COUNter:STARt 1", -220, ""},
    {":CALCulate:EALARM?", 0, "0"},
    {":ROUTe:MODE?", -110, ""},
    {":MDIO:WRITe #H10,#H1234", 0, ""},
    {":MDIO:WRITe 1,70000", -220, ""},
    {":DEBug:WRITe #H200010,7", 0, ""},
    {":DEBug:WRITe 1", -220, ""},
    {":DEBug:READ?", 0, "263"},
    {":DEBug:READ? #H200010,1", -220, ""},
};

// The register writes of the lines above, as the module holds them.
void ExpectRegisterWrites(const std::function<std::vector<uint8_t>(uint32_t, uint16_t)> &item)
{
    // The values are checked after all of kCommonLines has run, so they also prove that the
    // refused writes in that table changed nothing. The reader is passed in as a function because
    // Item is a protected member of the fixture.
    EXPECT_EQ(item(13, 240), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1}));
    // The data of ":MDIO:WRITe #H10,#H1234". The later 70000 does not fit in 16 bits; it is
    // refused and must not replace this value.
    EXPECT_EQ(item(13, 242), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x12, 0x34}));
    // The first argument of ":DEBug:WRITe #H200010,7"; its second argument, 7, is expected in item
    // 246. The incomplete ":DEBug:WRITe 1" that follows leaves both alone.
    EXPECT_EQ(item(13, 243), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0x20, 0x00, 0x10}));
    EXPECT_EQ(item(13, 244), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 32}));
    EXPECT_EQ(item(13, 246), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 7}));
}

// This build takes twenty lanes in the mapping and ten, 0 to 9, for VOD. The skew limit depends on
// the type: 5000 is refused for TX_LANE but accepted for PHY_LANE, and going back to TX_LANE clips
// the stored 5000 to 4224. The order of the skew lines is therefore part of the test.
TEST_F(CommonRemote, HundredGigabitBuild)
{
    ASSERT_NO_FATAL_FAILURE(Start("TestFrameworkApp.dll", 0));
    Run({
        {":SOURce:MAPPing:LANE 19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0", 0, ""},
        {":SOURce:MAPPing:LANE 3,2,1,0", -220, ""},
        {":SOURce:SKEW:TYPE TX_LANE", 0, ""},
        {":SOURce:SKEW:BIT 5000", -220, ""},
        {":SOURce:SKEW:BIT 4224", 0, ""},
        {":SOURce:SKEW:TYPE PHY_LANE", 0, ""},
        {":SOURce:SKEW:BIT?", 0, "4224"},
        {":SOURce:SKEW:BIT 5000", 0, ""},
        {":SOURce:SKEW:TYPE?", 0, "PHY_LANE"},
        {":SOURce:SKEW:TYPE TX_LANE", 0, ""},
        {":SOURce:SKEW:BIT?", 0, "4224"},
        {":SOURce:TRANsceiver:VOD 9,6", 0, ""},
        {":SOURce:TRANsceiver:VOD? 9", 0, "6"},
        {":SOURce:TRANsceiver:VOD 10,1", -220, ""},
    });
    // Each lane has an item of its own, counted from 400: the first entry of the list, 19, is in
    // item 400 and the last, 0, in item 419. The refused four-entry list has not disturbed them.
    EXPECT_EQ(Item(15, 400), Value8(19));
    EXPECT_EQ(Item(15, 419), Value8(0));
    // 0x1080 is 16 * 256 + 128 = 4224.
    EXPECT_EQ(Item(2, 52), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x10, 0x80}))
        << "the skew clipped to 4224";
    // The id fits 256 + 4 * lane: lane 9 gives 292 here, and lane 2 gives 264 in the 40GbE test.
    EXPECT_EQ(Item(12, 292), Value8(6)) << "VOD lane 9";

    // Counted directly before the clock lines, so that the packets of the settings above do not
    // enter the comparison.
    const std::size_t before = Packets();
    Run({{":SOURce:CLOCk INTERNAL", 0, ""}, {":SOURce:CLOCk?", 0, "INTERNAL"}});
    EXPECT_EQ(Packets(), before) << "the clock already selected sends nothing";
    Run(kCommonLines);
    ExpectRegisterWrites([this](uint32_t group, uint16_t id) { return Item(group, id); });
    ExpectStartEventReadOnce();
}

// With four lanes the same commands have other limits: a mapping needs four entries from 0 to 3,
// VOD takes lane 2 but not lane 4, and the skew type command is answered with -113. The second
// mapping query shows that the two refused lists left the first one in place.
TEST_F(CommonRemote, FortyGigabitBuild)
{
    ASSERT_NO_FATAL_FAILURE(Start("TestFrameworkApp40.dll", 4));
    Run({
        {":SOURce:MAPPing:LANE 3,2,1,0", 0, ""},
        {":SOURce:MAPPing:LANE?", 0, "3,2,1,0"},
        {":SOURce:MAPPing:LANE 3,2,1", -220, ""},
        {":SOURce:MAPPing:LANE 4,2,1,0", -220, ""},
        {":SOURce:MAPPing:LANE?", 0, "3,2,1,0"},
        {":SOURce:SKEW:TYPE TX_LANE", -113, ""},
        {":SOURce:SKEW:BIT 2000", 0, ""},
        {":SOURce:TRANsceiver:VOD 2,5", 0, ""},
        {":SOURce:TRANsceiver:VOD 4,5", -220, ""},
        {":SOURce:TRANsceiver:VOD 2,7", -220, ""},
        {":SOURce:TRANsceiver:VOD? 2", 0, "5"},
        {":SOURce:TRANsceiver:VOD?", -220, ""},
    });
    EXPECT_EQ(Item(15, 400), Value8(3));
    EXPECT_EQ(Item(15, 403), Value8(0));
    EXPECT_EQ(Item(12, 264), Value8(5)) << "VOD lane 2";

    const std::size_t before = Packets();
    Run({{":SOURce:CLOCk INTERNAL", 0, ""}});
    EXPECT_EQ(Packets(), before) << "the clock already selected sends nothing";
    // Duplicates are accepted.
    Run({{":SOURce:MAPPing:LANE 1,1,1,1", 0, ""}, {":SOURce:MAPPing:LANE?", 0, "1,1,1,1"}});
    // Item 403 held 0 after the first mapping, so the 1 proves that the list with duplicates
    // reached the module and was not just stored in the plug-in.
    EXPECT_EQ(Item(15, 403), Value8(1));
    Run(kCommonLines);
    ExpectRegisterWrites([this](uint32_t group, uint16_t id) { return Item(group, id); });
    ExpectStartEventReadOnce();
}

// --- The plug-in's setting dialog --------------------------------------------------------

class SettingDialogOverTheManager : public CommonRemote
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Start("TestFrameworkApp.dll", 0));
        const QVWINDOWINFO *info = remote->ApIfGetWindowInfo(channel);
        ASSERT_NE(info, nullptr);
        window = port::ui::WidgetOf(info->hWindow);
        ASSERT_NE(window, nullptr);
        remote->ApIfNotifyStartupFinished(channel);
        // The window stays disabled until start-up has been reported and its messages are handled.
        // Waiting matters because QAbstractButton::click() does nothing on a disabled button.
        ASSERT_TRUE(PumpUntil([&] { return window->isEnabled(); }));
        // The button is found by its caption, so a changed caption in the test plug-in ends in the
        // assertion below.
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Test"))
                settingButton = b;
        ASSERT_NE(settingButton, nullptr);
        EXPECT_STREQ(settingButton->metaObject()->className(), "framework::ui::TQvPanelButton");
    }

    // Clicks the setting button; the dialog it opened.
    QWidget *OpenDialog()
    {
        // The click handler runs inside click() and returns with the dialog still open, so the
        // dialog can be looked up straight away. The result is null when none opened; callers
        // assert on it.
        settingButton->click();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("Form_TestSetting") && w->isVisible())
                return w;
        return nullptr;
    }

    static void Click(QWidget *dialog, const char *name)
    {
        auto *b = dialog->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }

    std::vector<uint32_t> PacketGroups() const
    {
        const std::optional<emulator::ModulePersonality> module = unit.personality(1);
        return module ? module->packetGroups() : std::vector<uint32_t>{};
    }

    // The groups of the packets that came since `from` of them.
    std::vector<uint32_t> GroupsSince(std::size_t from) const
    {
        // With 15 groups in all and a start of 12, the last three are returned. A start at or past
        // the end gives an empty list, the expected outcome when nothing was sent.
        const std::vector<uint32_t> all = PacketGroups();
        return from < all.size()
                   ? std::vector<uint32_t>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end())
                   : std::vector<uint32_t>{};
    }

    // The texts add up over the whole test, so a second refusal is expected as two equal entries
    // and not as one.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const port::RecordingMessageBox::Box &b : boxes->boxes())
            texts.push_back(b.text);
        return texts;
    }

    // The window's own record of what it was told about setting changes, in order. Like the boxes
    // it accumulates during a test.
    QStringList Changes() const { return window->property("settingChanges").toStringList(); }

    QWidget *window = nullptr;
    QAbstractButton *settingButton = nullptr;
};

using Groups = std::vector<uint32_t>;
using Texts = std::vector<std::string>;

TEST_F(SettingDialogOverTheManager, OkSendsTheGroupsInListOrderAsPacketsTheModuleDecodes)
{
    QWidget *dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(settingButton->isEnabled());
    Click(dialog, "BtnSkewType"); // Tx Lane -> Physical Lane
    Click(dialog, "BtnRefClock"); // 1/64 -> 1/16
    // Taken after the two clicks and right before OK, so the difference holds just the packets
    // that OK caused.
    const std::size_t before = PacketGroups().size();
    Click(dialog, "CmdOK");

    // Group 15 is sent although no click touched it: OK sends its groups whether or not they were
    // changed.
    EXPECT_EQ(GroupsSince(before), Groups({2, 6, 15}));
    EXPECT_EQ(Item(2, framework::ID_SKEW_TYPE), Value8(1));
    EXPECT_EQ(Item(6, framework::ID_REFCLK_OUTPUT), Value8(0));
    EXPECT_EQ(Item(15, framework::ID_LANE_MARKER + 19), Value8(19));
    EXPECT_EQ(Changes(), QStringList({"2 before", "2 after"}));
    EXPECT_EQ(Boxes(), Texts{});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(settingButton->isEnabled());
}

TEST_F(SettingDialogOverTheManager, ARefusedGroupOrStoreKeepsTheDialogOpenWithTheError)
{
    // The refusal is set after SetUp, because group 6 had to get through during start-up; the
    // value that start-up left there is checked below.
    app.refusedGroups = {6};
    unit.defineApplication("App", app);
    QWidget *dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, "BtnSkewType");
    Click(dialog, "BtnRefClock");
    std::size_t before = PacketGroups().size();
    Click(dialog, "CmdOK");

    EXPECT_EQ(GroupsSince(before), Groups({2})) << "group 6 refused, 15 not sent";
    // Sending stops at the first refusal and nothing is rolled back: group 2 keeps its new value
    // while group 6 still holds the old one.
    EXPECT_EQ(Item(2, framework::ID_SKEW_TYPE), Value8(1));
    EXPECT_EQ(Item(6, framework::ID_REFCLK_OUTPUT), Value8(1)) << "as start-up sent it";
    EXPECT_EQ(Boxes(), Texts({"Error on setting data"}));
    // Group 2 itself was accepted, yet "2 after" is missing, so the window hears it when the whole
    // send has succeeded.
    EXPECT_EQ(Changes(), QStringList({"2 before"}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(settingButton->isEnabled());

    // A store step that refuses sends nothing and tells the window nothing.
    app.refusedGroups.clear();
    // The module accepts every group again, so the next failure can come from the store step
    // alone.
    unit.defineApplication("App", app);
    auto *store = dialog->findChild<QCheckBox *>(QStringLiteral("ChkStore"));
    ASSERT_NE(store, nullptr);
    store->setChecked(false);
    before = PacketGroups().size();
    Click(dialog, "CmdOK");
    EXPECT_EQ(GroupsSince(before), Groups{});
    EXPECT_EQ(Boxes(), Texts({"Error on setting data", "Error on setting data"}));
    EXPECT_EQ(Changes(), QStringList({"2 before"}));
    EXPECT_TRUE(dialog->isVisible());

    // Cancel closes it and gives the button back.
    Click(dialog, "CmdCancel");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(settingButton->isEnabled());
}

TEST_F(SettingDialogOverTheManager, AListSettingIsPickedInTheManagersSelectWindowAndReachesTheModule)
{
    QWidget *dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // While the select window runs: its labels, then a click on one.
    QStringList labels;
    bool clicked = false;
    // The select window runs its own event loop inside the click on BtnClockSource, which does not
    // return before the window closes. The work is therefore queued first and runs within that
    // loop.
    QTimer::singleShot(0, [&] {
        QWidget *window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->objectName(), QStringLiteral("SelectWindow"));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Clock Source"));
        QAbstractButton *pick = nullptr;
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->isVisible()) {
                labels << b->text();
                if (b->text() == QStringLiteral("10 MHz Input"))
                    pick = b;
            }
        // The click waits until the loop has ended, so that the labels are complete before the
        // window goes away.
        if (pick != nullptr) {
            ui_test::Click(*pick);
            clicked = true;
        }
        // Without the expected label nothing would end the window, and the click that opened it
        // would not return.
        if (!clicked)
            window->close();
    });
    Click(dialog, "BtnClockSource");
    EXPECT_TRUE(clicked);
    EXPECT_EQ(labels, QStringList({"Internal", "10 MHz Input", "Tx Reference Clock Input", "Sync Input",
                                   "Received"}));
    const std::size_t before = PacketGroups().size();
    Click(dialog, "CmdOK");
    // The clock source's group travels as group 6, ahead of the output's.
    EXPECT_EQ(GroupsSince(before), Groups({2, 6, 6, 15}));
    // "10 MHz Input" is the second label, index 1 counted from zero, yet the module receives 2:
    // the value sent is not the zero-based position in the list.
    EXPECT_EQ(Item(6, framework::ID_CLOCK_SOURCE), Value8(2));
    EXPECT_EQ(Boxes(), Texts{});
}

} // namespace
