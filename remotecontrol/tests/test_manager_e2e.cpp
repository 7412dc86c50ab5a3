// A controller on 127.0.0.1 against the whole stack: the manager started
// and connected over emulated units whose modules name the fake plug-in,
// its remote sub-manager starting the remote handler, the device handler
// on the handler thread and the Ethernet driver. The test's thread is the
// manager's UI thread and serves its queue while the controller talks.
#include "ManagerRemote.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::EthernetPluginRemote;
using e2e::EthernetPluginRemote40;
using e2e::ManagerRemote;
using e2e::OtnPluginRemote;
using testing_remote::Controller;

TEST_F(ManagerRemote, ControllerSessionThroughTheManager)
{
    const std::vector<std::string> replies = Talk([port = listening] {
        std::vector<std::string> r;
        Controller c(port, 15000);
        if (!c.open())
            return r;
        r.push_back(c.query("*IDN?\n"));
        r.push_back(c.query("*ESE 32;*ESE?\n"));
        c.send("BAD:HEAD 1\n");
        r.push_back(c.query("SYST:ERR?\n"));
        r.push_back(c.query("SYST:ERR?\n"));
        // The manager's own terminator command sets CR LF for what follows.
        c.send(":SYST:TERM 1\n");
        r.push_back(c.query("*ESE?;*OPC?\n"));
        r.push_back(c.query("*IDN?\n"));
        return r;
    });
    ASSERT_EQ(replies.size(), 6u);
    ASSERT_GT(replies[0].size(), 1u);
    EXPECT_NE(replies[0].find(','), std::string::npos) << replies[0]; // the manager's identity
    EXPECT_EQ(replies[0].substr(replies[0].size() - 2).find('\r'), std::string::npos);
    EXPECT_EQ(replies[0].back(), '\n');
    EXPECT_EQ(replies[1], "32\n");
    // The manager classes a header it does not know as a header error.
    EXPECT_EQ(replies[2], "-110,\"Command header error\"\n");
    EXPECT_EQ(replies[3], "0,\"No error\"\n");
    EXPECT_EQ(replies[4], "32;1\r\n");
    EXPECT_EQ(replies[5], replies[0].substr(0, replies[0].size() - 1) + "\r\n");
}

TEST_F(ManagerRemote, UnitsTheManagerDoesNotTakeReachThePlugIn)
{
    const std::vector<std::string> replies = Talk([port = listening] {
        std::vector<std::string> r;
        Controller c(port, 15000);
        if (!c.open())
            return r;
        r.push_back(c.query(":MEAS:A?\n"));
        // Two units of one message: one response, one terminator.
        r.push_back(c.query(":MEAS:A?;:MEAS:B?\n"));
        // The path of the first unit carries to the second.
        r.push_back(c.query(":MEAS:A?;B?\n"));
        // An own command and a plug-in unit in one message.
        r.push_back(c.query("*ESE 4;:MEAS:B?;*ESE?\n"));
        r.push_back(c.query("SYST:ERR?\n"));
        return r;
    });
    EXPECT_EQ(replies, (std::vector<std::string>{"a\n", "a;b\n", "a;b\n", "b;4\n", "0,\"No error\"\n"}));
}

namespace
{

// The framework-built plug-in on a module that speaks as its application:
// the common commands answer from the plug-in's own tree.
class FrameworkRemote : public ManagerRemote
{
  protected:
    FrameworkRemote() { plugin = "TestFrameworkApp.dll"; }

    void PrepareUnit() override
    {
        emulator::ModuleApplication app;
        framework::TParamMgr params(true);
        framework::CreateCommonParameters(params, 0);
        framework::CreateMdioParameters(params);
        for (int i = 0; i < params.Count(); ++i)
            app.itemWidths[params[i]->ID()] = static_cast<uint16_t>(params[i]->BinarySize());
        unit1.defineApplication("App", app);
        ASSERT_TRUE(unit1.setPersonality(1, "App"));
        // The module's answer to an MDIO read (a read it has no answer for
        // comes back empty, a failed read).
        unit1.setData(1, 1, {0x00, 0x00, 0xAB, 0xCD});
    }
};

} // namespace

TEST_F(FrameworkRemote, CommonCommandsAnswerFromThePlugInAndReachTheModule)
{
    const std::vector<std::string> replies = Talk([port = listening] {
        std::vector<std::string> r;
        Controller c(port, 15000);
        if (!c.open())
            return r;
        c.send(":SOURce:MAPPing:LANE 19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0\n");
        r.push_back(c.query(":SOURce:MAPPing:LANE?\n"));
        r.push_back(c.query(":MDIO:READ? #H10\n"));
        c.send(":SOURce:SKEW:BIT 5000\n");
        r.push_back(c.query("SYST:ERR?\n"));
        r.push_back(c.query(":MMEM:LOG:PREF test1;:MMEM:LOG:PREF?\n"));
        r.push_back(c.query(":SOURce:TRANsceiver:VOD 9,6;:SOURce:TRANsceiver:VOD? 9\n"));
        r.push_back(c.query("SYST:ERR?\n"));
        return r;
    });
    EXPECT_EQ(replies, (std::vector<std::string>{"19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0\n",
                                                 "#HABCD\n", "-220,\"Parameter error\"\n", "\"test1\"\n",
                                                 "6\n", "0,\"No error\"\n"}));
    const std::optional<emulator::ModulePersonality> module = unit1.personality(1);
    ASSERT_TRUE(module.has_value());
    const std::optional<emulator::SettingItem> marker = module->settingItem(15, 400);
    ASSERT_TRUE(marker.has_value());
    EXPECT_EQ(marker->value, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 19}));
    const std::optional<emulator::SettingItem> vod = module->settingItem(12, 292);
    ASSERT_TRUE(vod.has_value());
    EXPECT_EQ(vod->value, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 6}));
}

TEST_F(EthernetPluginRemote, TheModulesCountersComeBackThroughTheDataQuery)
{
    ExpectCountersThroughTheDataQuery();
}

TEST_F(EthernetPluginRemote40, TheModulesCountersComeBackThroughTheDataQuery)
{
    ExpectCountersThroughTheDataQuery();
}

TEST_F(EthernetPluginRemote, ControllerSetsTwoStreamsAndReadsThemBack)
{
    const std::vector<std::string> replies = Talk([port = listening] {
        std::vector<std::string> r;
        Controller c(port, 15000);
        if (!c.open())
            return r;
        c.send(":SOURce:STReam:ENABle 1,2\n");
        c.send(":SOUR:STR:ID 2;:SOUR:STR:FSIZ:VAL 1518;:SOUR:STR:HEAD:ETH:DA #H0A0B0C0D0E0F\n");
        c.send(":SOUR:STR:ID 1;:SOUR:STR:FSIZ:RANG 1024,128;:SOUR:STR:FSIZ:TYPE RANDOM\n");
        r.push_back(c.query(":SOUR:STR:ENAB?;:SOUR:STR:FSIZ?\n"));
        r.push_back(c.query(":SOUR:STR:ID 2;:SOUR:STR:FSIZ?;:SOUR:STR:HEAD:ETH:DA?\n"));
        c.send(":SOUR:STR:CONT:VAL 8\n");
        r.push_back(c.query("SYST:ERR?\n"));
        r.push_back(c.query("SYST:ERR?\n"));
        return r;
    });
    EXPECT_EQ(replies, (std::vector<std::string>{"1,2;128,1024\n", "1518;#H0A0B0C0D0E0F\n",
                                                 "-220,\"Parameter error\"\n", "0,\"No error\"\n"}));
    // What the module holds: stream 2's effective frame size and
    // destination address, stream 1's random frame size range.
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 0)), 1u);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 2)), 1518u);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 14)), 0x0A0B0C0D0E0Fu);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(0, 1)), 1u);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(0, 3)), 128u);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(0, 4)), 1024u);
    ExpectNoMessageBox();
}

TEST_F(EthernetPluginRemote, ControllerSetsErrorInsertionAndReadsACounterRun)
{
    ASSERT_NO_FATAL_FAILURE(FinishStartUp());

    const std::vector<std::string> replies = Talk([port = listening] {
        std::vector<std::string> r;
        Controller c(port, 15000);
        if (!c.open())
            return r;
        c.send(":SOURce:EALarm:TYPE BIP;:SOUR:EAL:TIM:TYPE BURST;:SOUR:EAL:TIM:BURS 16\n");
        c.send(":SOUR:EAL:TIM:RATE 5.5E-7;:SOUR:EAL:TIM:NORM 4768\n");
        c.send(":CALC:COUN:ETH:OVER 9000;:CALC:COUN:FLOW:TYPE USER_DEFINED\n");
        r.push_back(c.query(":SOUR:EAL:TYPE?;:SOUR:EAL:TIM:TYPE?;:SOUR:EAL:TIM:BURS?;:SOUR:EAL:TIM:RATE?\n"));
        r.push_back(c.query(":CALC:COUN:ETH:OVER?;:CALC:COUN:FLOW:FIEL:ID?\n"));
        c.send(":SOUR:EAL:TIM:NORM 4769\n");
        r.push_back(c.query("SYST:ERR?\n"));
        c.send(":CALCulate:COUNter:STARt\n");
        r.push_back(c.query(":CALC:COUN:STAT?\n")); // running
        r.push_back(AwaitReply(c, ":CALCulate:DATA? TGFRAME\n", "10000000\n", 100));
        r.push_back(c.query(":CALCulate:DATA? TGFRAME,RGFRAME,RFCS\n"));
        c.send(":CALCulate:COUNter:STOP\n");
        r.push_back(c.query(":SOUR:EAL:TIM:NORM?\n"));
        r.push_back(c.query("SYST:ERR?\n"));
        return r;
    });
    EXPECT_EQ(replies,
              (std::vector<std::string>{"BIP;BURST;16;5.50E-7\n", "9000;MONITOR,USER_DEFINED,1,#H0\n",
                                        "-220,\"Parameter error\"\n", "1\n", "10000000\n",
                                        "10000000,9999960,40\n", "4768\n", "0,\"No error\"\n"}));
    // What the module holds.
    EXPECT_EQ(Item(3, 64), 1u);
    EXPECT_EQ(Item(3, 65), 3u);
    EXPECT_EQ(Item(3, 66), 1u);
    EXPECT_EQ(Item(3, 67), 16u);
    EXPECT_EQ(Item(3, 73), 4768u);
    EXPECT_EQ(Item(3, 74), 550u);
    EXPECT_EQ(Item(3, 75), 7u);
    EXPECT_EQ(Item(4, 96), 9000u);
    EXPECT_EQ(Item(51, 2816), 1u);
    EXPECT_EQ(Item(51, 2819), 1u);
    ExpectNoMessageBox();
}

// A capture of 1,024 blocks read whole by a controller: the largest byte and
// control-bit reads (65,536 characters each) arrive whole over TCP.
class EthernetPluginRemoteCapture : public EthernetPluginRemote
{
  protected:
    EthernetPluginRemoteCapture()
    {
        std::vector<emulator::EthernetCaptureFrame> frames;
        for (uint8_t k = 1; k <= 3; ++k) {
            emulator::EthernetCaptureFrame f;
            f.bytes.assign(100u * k, 0);
            for (std::size_t i = 0; i < f.bytes.size(); ++i)
                f.bytes[i] = static_cast<uint8_t>(i * 5 + k);
            f.idleBefore = 20;
            frames.push_back(f);
        }
        capture.image = emulator::BuildCaptureImage(frames, 1024);
    }
};

TEST_F(EthernetPluginRemoteCapture, ControllerReadsTheLargestCaptureRepliesWhole)
{
    ASSERT_NO_FATAL_FAILURE(FinishStartUp());

    const std::vector<std::string> replies = Talk([port = listening] {
        std::vector<std::string> r;
        Controller c(port, 15000);
        if (!c.open())
            return r;
        c.send(":CALCulate:CAPTure:STARt\n");
        // Stopped by the window once the module runs it, then read.
        r.push_back(AwaitReply(c, ":CALC:CAPT:DATA:SIZE?\n", "65536\n", 200));
        r.push_back(c.query(":CALC:CAPT:DATA:RXD? 0,32767\n"));
        r.push_back(c.query(":CALC:CAPT:DATA:RXC? 2,65534\n"));
        c.send(":CALC:CAPT:DATA:RXD? 0,32768\n"); // one byte more than a read may ask
        r.push_back(c.query("SYST:ERR?\n"));
        return r;
    });
    std::string rxd = "#H";
    for (std::size_t p = 0; p < 32767; ++p) {
        static const char digits[] = "0123456789ABCDEF";
        rxd += digits[capture.image.data[p] >> 4];
        rxd += digits[capture.image.data[p] & 15];
    }
    std::string rxc = "#B";
    for (std::size_t p = 2; p < 2 + 65534; ++p)
        rxc += ((capture.image.controlBits[p / 8] >> (7 - p % 8)) & 1) != 0 ? '1' : '0';
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0], "65536\n");
    // (Compared whole without printing 65,536 characters on a failure.)
    EXPECT_EQ(replies[1].size(), 65537u);
    EXPECT_TRUE(replies[1] == rxd + "\n");
    EXPECT_EQ(replies[2].size(), 65537u);
    EXPECT_TRUE(replies[2] == rxc + "\n");
    // The read past its count had no reply, only the error.
    EXPECT_EQ(replies[3], "-220,\"Parameter error\"\n");
    ExpectNoMessageBox();
}

// *RST and :MMEM:INIT initialise the channel, which sends every setting
// group to the module again. A module that refuses a group ends that with
// the send error: under remote control no box waits for a click, the
// message is in the log, and the process and the channel go on answering.
TEST_F(EthernetPluginRemote, InitialisingOverAModuleThatRefusesKeepsTheChannel)
{
    for (const char *command : {"*RST\n", ":MMEM:INIT\n"}) {
        SCOPED_TRACE(command);
        const std::vector<std::string> replies = Talk([this, port = listening, command] {
            std::vector<std::string> r;
            Controller c(port, 15000);
            if (!c.open())
                return r;
            c.send(":SOURce:STReam:ENABle 1,2\n");
            r.push_back(c.query(":SOUR:STR:ENAB?\n"));
            RefuseGroups({1});
            c.send(command);
            // Served after the initialisation the command posted.
            r.push_back(c.query(":SOUR:STR:ENAB?\n"));
            r.push_back(c.query("*OPC?\n"));
            r.push_back(c.query("SYST:ERR?\n"));
            return r;
        });
        EXPECT_EQ(replies, (std::vector<std::string>{"1,2\n", "1\n", "1\n", "0,\"No error\"\n"}));
        RefuseGroups({});
    }
    ExpectNoMessageBox();
    // Both channels by *RST, the target by :MMEM:INIT.
    EXPECT_EQ(RefusalsLogged(), 3) << LogText();
}

// A recall whose settings the module refuses: the error is answered at once
// (no box holds the window while the controller waits) and logged; the
// channel answers the next command.
TEST_F(EthernetPluginRemote, RecallTheModuleRefusesAnswersAtOnceWithoutABox)
{
    struct Case {
        const char *store;
        const char *recall;
        const char *error;
    };
    // The all-settings open goes on over a channel file its application
    // refused (every channel is tried) and then answers the error.
    const Case cases[] = {
        {":MMEM:STOR \"refused\",SETUP\n", ":MMEM:REC \"refused\"\n", "-310,\"System error\"\n"},
        {":MMEM:STOR:AUN \"refusedall\",SETUP\n", ":MMEM:REC:AUN \"refusedall\"\n",
         "-310,\"System error\"\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.recall);
        RefuseGroups({});
        struct Outcome {
            std::vector<std::string> replies;
            std::chrono::milliseconds took{0};
        };
        const Outcome outcome = Talk([this, port = listening, k] {
            Outcome o;
            Controller c(port, 15000);
            if (!c.open())
                return o;
            c.send(k.store);
            o.replies.push_back(c.query("SYST:ERR?\n"));
            RefuseGroups({1});
            const auto start = std::chrono::steady_clock::now();
            c.send(k.recall);
            o.replies.push_back(c.query("SYST:ERR?\n"));
            o.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                           start);
            o.replies.push_back(c.query(":SOUR:STR:ENAB?\n"));
            return o;
        });
        EXPECT_EQ(outcome.replies, (std::vector<std::string>{"0,\"No error\"\n", k.error, "1\n"}));
        EXPECT_LT(outcome.took.count(), 1000);
    }
    ExpectNoMessageBox();
    // One channel by :MMEM:REC, both by :MMEM:REC:AUN.
    EXPECT_EQ(RefusalsLogged(), 3) << LogText();
}

// Drabwell under a controller on TCP: error/alarm insertion, the tributary
// port and slot, the route mode's tie to the clock, a refused argument in
// SYST:ERR?, a counter run read with the data query, the trail trace and the
// slot map (MSI) of the data monitor; what the module holds.
TEST_F(OtnPluginRemote, ControllerSetsUpAnOtnChannelAndReadsACounterRun)
{
    ASSERT_NO_FATAL_FAILURE(FinishStartUp());

    const std::vector<std::string> replies = Talk([port = listening] {
        std::vector<std::string> r;
        Controller c(port, 15000);
        if (!c.open())
            return r;
        c.send(":SOURce:EALarm:TYPE LOM;:SOUR:EAL:TIM:TYPE BURST;:SOUR:EAL:SUBR 3\n");
        r.push_back(c.query(":SOUR:EAL:TYPE?;:SOUR:EAL:TIM:TYPE?;:SOUR:EAL:SUBR?\n"));
        c.send(":SOUR:ODTU:MAIN:TP 3;:SOUR:ODTU:MAIN:TS 5;:SENS:ODTU:MAIN:DET TP3\n");
        r.push_back(c.query(":SOUR:ODTU:MAIN:TP?;:SOUR:ODTU:MAIN:TS?;:SENS:ODTU:MAIN:DET?\n"));
        c.send(":SOUR:ODTU:MAIN:TS 81\n");
        r.push_back(c.query("SYST:ERR?\n"));
        r.push_back(c.query(":SOUR:ODTU:MAIN:TS?\n"));
        c.send(":ROUTe:MODE THROUGH\n");
        r.push_back(c.query(":SOURce:CLOCk?\n"));
        c.send(":SOUR:CLOC INTERNAL\n");
        r.push_back(c.query("SYST:ERR?\n"));
        c.send(":ROUTe:MODE NORMAL;:SOUR:EAL:TYPE FAS_OTU\n");
        r.push_back(c.query(":SOUR:EAL:TYPE?;:SOURce:CLOCk?\n"));
        c.send(":CALCulate:COUNter:STARt\n");
        r.push_back(c.query(":CALC:COUN:STAT?\n"));
        r.push_back(AwaitReply(c, ":CALCulate:DATA? SM_BIP8\n", "250\n", 100));
        c.send(":CALCulate:COUNter:STOP\n");
        r.push_back(c.query("SYST:ERR?\n"));
        c.send(":CALCulate:MONitor:OTU:TYPE TTI_SM\n");
        r.push_back(c.query(":CALCulate:MONitor:OTU:DATA? 0,4\n"));
        c.send(":CALC:MON:OTU:DATA? 60,5\n");
        r.push_back(c.query("SYST:ERR?\n"));
        c.send(":CALCulate:MONitor:OTU:TYPE MSI\n");
        r.push_back(c.query(":CALC:MON:OTU:DATA? 0,4\n"));
        return r;
    });
    EXPECT_EQ(replies, (std::vector<std::string>{
                           "OOM;BURST;3\n", "3;5;TP3\n", "-220,\"Parameter error\"\n", "5\n", "RECEIVE\n",
                           "-310,\"System error\"\n", "FAS;RECEIVE\n", "1\n", "250\n", "0,\"No error\"\n",
                           "\"00,4F,54,4E\"\n", "-220,\"Parameter error\"\n", "\"83,00,80,00\"\n"}));
    // What the module holds: the error/alarm group and the tributary slots.
    EXPECT_EQ(Item(8, 160), 1u);
    EXPECT_EQ(Item(8, 163), 0u);
    EXPECT_EQ(Item(8, 170), 1u); // the change into the through condition reset the insertion
    EXPECT_EQ(Item(37, 1632), 2u);
    EXPECT_EQ(Item(37, 1644), 2u);
    ExpectNoMessageBox();
}
