// The common commands inside one channel window: the operation-log lines
// their decoders give for a sent group and for an operator's start (none for
// a remote start), the log settings written to the operation log, the log
// item and measurement data commands over a small measurement data set, and
// the file-name check. The manager's module writes, operations and operation
// log are stand-ins defined here.
#include "framework/CommonRemote.h"

#include "framework/Channel.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/LogCtrl.h"
#include "framework/MeasData.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include "AmIf.h"
#include "port/message.h"
#include "port/numfmt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Recorder {
    std::vector<std::uint16_t> groups; // setting packets written, by group
    std::vector<std::int32_t> operations;
    std::vector<std::string> opelog;
    int32_t refuseGroup = -1;
    bool refuseAll = false;
};
Recorder *Rec = nullptr;

} // namespace

extern "C" {
int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t, const QVDATAITEM *items)
{
    if (Rec->refuseAll || items->wDataID == Rec->refuseGroup)
        return 1002;
    Rec->groups.push_back(items->wDataID);
    return 0;
}
int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t code, int32_t *)
{
    Rec->operations.push_back(code);
    return 0;
}
int32_t AmIfIsOpelogEnabled(void)
{
    return 1;
}
int32_t AmIfNotifyOpelogCommand(void *, const char *text)
{
    Rec->opelog.emplace_back(text);
    return 0;
}
int32_t AmIfWriteOpelogComment(const char *text, int32_t)
{
    Rec->opelog.push_back(std::string("# ") + text);
    return 0;
}
} // extern "C"

namespace
{

using namespace framework;

// Three items: a two-lane error counter without a current value, a status
// in history, and a counter kept out of the log.
class TSmallData : public TMeasDataProvider
{
  public:
    bool QueryItemInfo(const std::string &mnemonic, TItemQueryInfo &info, TMeasDataTypes) override
    {
        for (const TItemQueryInfo &i : Items())
            if (SameText(i.Mnemonic, mnemonic)) {
                info = i;
                return true;
            }
        return false;
    }
    void EnumItemInfo(TMeasDataTypes, std::vector<TItemQueryInfo> &infos) override { infos = Items(); }
    TMeasItemValue QueryItemData(TMeasDataType type, std::int32_t id, TCounterDataType, std::int32_t lane,
                                 int, bool) override
    {
        TMeasItemValue v;
        v.DataType = type;
        if (type == mdStatus) {
            v.Status.Flags = {cvValid};
            v.Status.Value = svHistory;
        } else {
            v.Counter.Flags = {cvValid};
            v.Counter.IntValue = id == 1 ? (lane == 0 ? 1234567 : 5) : 9;
        }
        return v;
    }

  private:
    static std::vector<TItemQueryInfo> Items()
    {
        static const TCounterItemInfo errors{
            "Errors", "", "ERRor COUNt", "Error", cfFixed,
            0,        0,  1e18L,         csAccum, TCounterInfoFlags{ciNoCurrent}};
        static const TStatusItemInfo link{"Link", "LINK", "Status", slPositive, {}};
        static const TCounterItemInfo hidden{"Hidden", "", "HIDden", "Error", cfFixed,
                                             0,        0,  1e18L,    csAccum, TCounterInfoFlags{ciNoLog}};
        std::vector<TItemQueryInfo> infos(3);
        FillQueryInfo(infos[0], mdCounter, 1, errors);
        infos[0].DataCount = 2;
        FillQueryInfo(infos[1], mdStatus, 2, link);
        FillQueryInfo(infos[2], mdCounter, 3, hidden);
        return infos;
    }
};

class TDataForm : public TChannel
{
  public:
    TDataForm() : TChannel(nullptr, reinterpret_cast<HQVCHANNEL>(0x10))
    {
        CreateCommonParameters(Parameters(), 0);
    }
    TMeasDataProvider *FetchMeasData() override { return WithData ? &Data() : nullptr; }
    TSmallData &Data()
    {
        if (FData == nullptr)
            FData = new TSmallData; // the window owns it once handed over
        return *FData;
    }
    bool WithData = true;

  private:
    TSmallData *FData = nullptr;
};

class CommonCommands : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Rec = &rec;
        form = std::make_unique<TDataForm>();
        form->UpdateResults();
        form->RegisterLogItems(true);
        rec = {};
    }
    void TearDown() override
    {
        form.reset();
        Rec = nullptr;
    }

    int32_t Run(const std::string &line, std::string &reply) { return form->RemoteCommand(line, reply); }

    struct Line {
        const char *line;
        int32_t result;
        const char *reply;
    };
    void RunLines(const std::vector<Line> &lines)
    {
        for (const Line &l : lines) {
            SCOPED_TRACE(l.line);
            std::string reply;
            EXPECT_EQ(Run(l.line, reply), l.result);
            EXPECT_EQ(reply, l.reply);
        }
    }

    Recorder rec;
    std::unique_ptr<TDataForm> form;
};

TEST_F(CommonCommands, SentGroupsAreLoggedAsTheCommandsThatSetThem)
{
    std::string title;
    SetIDTitle(15, title);
    form->Parameters().SetIntValue(ID_LANE_MARKER + 19, 3);
    ASSERT_TRUE(form->SendParameters(15, form->Parameters(), true));
    EXPECT_EQ(rec.opelog, (std::vector<std::string>{"", "# " + title,
                                                    ":SOURce:MAPPing:LANE 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,"
                                                    "15,16,17,18,3"}))
        << "one line for the whole mapping";

    // The transceiver lanes are never sent; listed, each kind is one line
    // per lane.
    rec.opelog.clear();
    form->Parameters().SetIntValue(TransceiverParamID(1, 0), 4);
    form->WriteOperationLog(12, form->Parameters());
    ASSERT_EQ(rec.opelog.size(), 2u + kTransceiverKindCount);
    std::string vod = ":SOURce:TRANsceiver:VOD 0,0";
    for (int lane = 1; lane < 10; ++lane)
        vod += "\r\n:SOURce:TRANsceiver:VOD " + std::to_string(lane) + (lane == 1 ? ",4" : ",0");
    EXPECT_EQ(rec.opelog[2], vod);
    EXPECT_EQ(rec.opelog[7].substr(0, 42), ":SENSe:TRANsceiver:EQUalizer:CONTrol 0,0\r\n")
        << "in table order";
}

TEST_F(CommonCommands, OnlyAnOperatorStartOrStopIsLogged)
{
    std::string reply;
    ASSERT_TRUE(form->ExecuteFunction(mfOptTx, moStart, false, nullptr));
    ASSERT_TRUE(form->ExecuteFunction(mfOptTx, moStop, false, nullptr));
    EXPECT_EQ(rec.opelog, (std::vector<std::string>{":SOURce:CFP:OPTical:ON", ":SOURce:CFP:OPTical:OFF"}));

    rec.opelog.clear();
    EXPECT_EQ(Run(":SOURce:CFP:OPTical:ON", reply), 0);
    EXPECT_EQ(Run(":CALCulate:COUNter:STARt", reply), 0);
    ASSERT_TRUE(form->ExecuteFunction(mfCounter, moStart, false, nullptr)) << "registered without decoders";
    EXPECT_TRUE(rec.opelog.empty());
    // An operator's or remote start is a stop and a start.
    EXPECT_EQ(rec.operations, (std::vector<std::int32_t>{30, 29, 30, 29, 1, 0, 1, 0}));
}

TEST_F(CommonCommands, EventsAndStatesOfTheFunctions)
{
    form->MeasControl().SetEvent(mfCounter);
    RunLines({{":CALC:COUN:STAR:EVEN?", 0, "1"}, {":CALC:COUN:STAR:EVEN?", 0, "0"}});

    form->MeasControl().Enable(mfCounter, false);
    form->MeasControl().SetAllowedFunctions({mfCounter, mfStream});
    // Disabled, and a function the window does not have.
    RunLines({{":CALCulate:COUNter:STARt", -221, ""},
              {":CALCulate:COUNter:STOP", -221, ""},
              {":SOURce:EALarm:STARt", -221, ""}});

    const struct {
        TMeasStatusBits bits;
        const char *link;
        const char *alarm;
    } states[] = {
        {{}, "0", "0"},
        {{msLink, msErrAlarmHistory}, "1", "2"},
        {{msErrAlarm, msErrAlarmHistory}, "0", "1"},
    };
    for (const auto &s : states) {
        form->MeasControl().SetStatusBits(s.bits);
        RunLines({{":CALCulate:LINK?", 0, s.link}, {":CALCulate:EALARM?", 0, s.alarm}});
    }
}

TEST_F(CommonCommands, LogItemsAndTheirOperationLogLines)
{
    RunLines({
        {":MMEMory:LOG:ITEM?", 0, "OFF"},
        {":MMEMory:LOG:ITEM LINK,\"ERRor COUNt\"", 0, ""},
        {":MMEMory:LOG:ITEM?", 0, "ERRor COUNt,LINK"}, // in the data's order
        {":MMEMory:LOG:ITEM LINK,HIDden", -220, ""},
        {":MMEMory:LOG:ITEM LINK,NONE", -220, ""},
        {":MMEMory:LOG:ITEM", -220, ""},
        {":MMEMory:LOG:ITEM?", 0, "ERRor COUNt,LINK"}, // nothing changed by a refusal
    });

    TLogCondition cond = form->LogControl().GetCondition(slNext);
    cond.FilePrefix = "a\"b";
    cond.Timing = ltPeriodic;
    cond.Interval = 60;
    form->LogControl().SetCondition(cond, slNext);
    WriteLogSettingsToOpelog(*form, form->LogControl());
    EXPECT_EQ(rec.opelog,
              (std::vector<std::string>{":MMEMory:LOG:TIMing E1MIN", ":MMEMory:LOG:PREFix \"a\"\"b\"",
                                        ":MMEMory:LOG:ITEM \"ERRor COUNt\",LINK"}));

    // A timing outside the table and no items: the prefix alone.
    rec.opelog.clear();
    cond.Interval = 5;
    form->LogControl().SetCondition(cond, slNext);
    RunLines({{":MMEMory:LOG:TIMing?", 0, "-----"},
              {":MMEMory:LOG:ITEM off", 0, ""},
              {":MMEMory:LOG:ITEM?", 0, "OFF"}});
    WriteLogSettingsToOpelog(*form, form->LogControl());
    EXPECT_EQ(rec.opelog, (std::vector<std::string>{":MMEMory:LOG:PREFix \"a\"\"b\""}));
}

TEST_F(CommonCommands, MeasurementDataQuery)
{
    port::NumberFormat format = port::numberFormat();
    const port::NumberFormat saved = format;
    format.thousands_separator = ",";
    port::setNumberFormat(format);
    RunLines({
        {":CALCulate:DATA? \"ERRor COUNt\",LINK", 0, "1234567,5,2"}, // accumulated by default
        {":CALCulate:DATA:TYPE CURRENT", 0, ""},
        {":CALCulate:DATA:TYPE?", 0, "CURRENT"},
        {":CALCulate:DATA? LINK,\"ERRor COUNt\",HIDden", 0, "2,--------,--------,9"},
        {":CALCulate:DATA? LINK,NONE", -220, ""},
        {":CALCulate:DATA?", -220, ""},
    });
    port::setNumberFormat(saved);

    form->WithData = false;
    form->UpdateResults();
    RunLines({{":CALCulate:DATA? LINK", -310, ""},
              {":MMEMory:LOG:ITEM?", -310, ""},
              {":SOURce:CFP:OPTical:STATus?", -310, ""}});
}

// The binary image and the flags of every parameter of the set.
std::vector<std::pair<std::vector<std::uint8_t>, TParamFlags>> Images(TParamMgr &params)
{
    std::vector<std::pair<std::vector<std::uint8_t>, TParamFlags>> images;
    for (int i = 0; i < params.Count(); ++i) {
        TMemoryStream image;
        params[i]->WriteBinary(image);
        images.emplace_back(image.Bytes(), params[i]->Flags());
    }
    return images;
}

TEST_F(CommonCommands, RefusedSendsAnswer310AndPutBackWhatTheCommandSet)
{
    // A skew the physical lanes allow, which the TX lane type would lower.
    RunLines({{":SOURce:SKEW:TYPE PHY_LANE", 0, ""}, {":SOURce:SKEW:BIT 5000", 0, ""}});
    // Every command below changes parameters before its send is refused: it
    // answers -310 and the set is as it was, values and flags (a lane left
    // unsent stays so).
    rec.refuseAll = true;
    const auto before = Images(form->Parameters());
    for (const char *line : {
             ":SOURce:MAPPing:LANE 19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0",
             ":SOURce:SKEW:TYPE TX_LANE",
             ":SOURce:SKEW:BIT 7",
             ":SOURce:TRANsceiver:VOD 2,5",
             ":SOURce:CLOCk:OUTPut:M10 LOCKED",
             ":SOURce:CLOCk:OUTPut:DIVide DIV16",
             ":SOURce:CLOCk INPUT_10MHZ",
         }) {
        SCOPED_TRACE(line);
        std::string reply;
        EXPECT_EQ(Run(line, reply), -310);
        EXPECT_TRUE(Images(form->Parameters()) == before);
    }
    rec.refuseAll = false;
    std::string reply;
    RunLines({{":SOURce:MAPPing:LANE?", 0, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19"},
              {":SOURce:SKEW:TYPE?", 0, "PHY_LANE"},
              {":SOURce:SKEW:BIT?", 0, "5000"},
              {":SOURce:TRANsceiver:VOD? 2", 0, "0"},
              {":SOURce:CLOCk?", 0, "INTERNAL"}});

    // A new clock is sent (as group 42, which the module knows as 6), then
    // every group from 0 with something to send but 42; the first refusal
    // ends it, and every function is stopped either way. The module took
    // the clock: it stays.
    rec.refuseGroup = 15;
    rec.groups.clear();
    rec.operations.clear();
    EXPECT_EQ(Run(":SOURce:CLOCk INPUT_10MHZ", reply), -310);
    EXPECT_EQ(rec.groups, (std::vector<std::uint16_t>{6, 2, 6}));
    // The running counter and optical output stopped; then the reset as at
    // start-up: the others stopped, those two started, the start-up code.
    EXPECT_EQ(rec.operations, (std::vector<std::int32_t>{1, 30, 5, 7, 11, 0, 29, 9}));
    rec.groups.clear();
    rec.refuseGroup = -1;
    EXPECT_EQ(Run(":SOURce:CLOCk INTERNAL", reply), 0);
    EXPECT_EQ(rec.groups, (std::vector<std::uint16_t>{6, 2, 6, 15, 6}));
    rec.groups.clear();
    EXPECT_EQ(Run(":SOURce:CLOCk INTERNAL", reply), 0);
    EXPECT_TRUE(rec.groups.empty());
}

// Answered at once; the window initialises its settings when it serves the
// messages, then runs its start-up again.
TEST_F(CommonCommands, MemoryInitializeIsPostedToTheWindow)
{
    RunLines({{":MMEMory:INITialize", 0, ""}, {":MMEMory:INITialize 1", -220, ""}});
    EXPECT_TRUE(rec.groups.empty());
    port::PumpPending();
    EXPECT_EQ(rec.groups, (std::vector<std::uint16_t>{2, 6, 6, 15, 6}))
        << "every group with something to send, in the window's order";
    EXPECT_TRUE(form->Enabled());
}

TEST(FileNameText, CharactersAllowedByFlag)
{
    const struct {
        const char *text;
        unsigned allow;
        bool valid;
        const char *kept;
    } cases[] = {
        {"test_1 a", 0, true, "test_1 a"},
        {"a:b", 0, false, "ab"},
        {"C:\\log/x", kFileNameAllowPath, true, "C:\\log/x"},
        {"a.b", 0, false, "ab"},
        {"a.b", kFileNameAllowPeriod, true, "a.b"},
        {"*a?", kFileNameAllowPeriod, false, "a"},
        {"*a?", kFileNameAllowWildcard, true, "*a?"},
        {"<\"a|b\">", 7, false, "ab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(IsValidFileNameText(text, c.allow), c.valid);
        EXPECT_EQ(text, c.kept);
    }
}

} // namespace
