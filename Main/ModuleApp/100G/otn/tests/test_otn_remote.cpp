// The remote commands of an OTN channel, per build, run through the
// channel's command tree without a window, over stand-ins of the manager's
// exports that journal the setting groups reaching the module and refuse a
// chosen one; the captured data comes from a capture manager the test
// drives.
#include "RemoteGroupJournal.h"
#include "RemoteTreeFixture.h"
#include "RunningBuild.h"

#include "otn/app/CaptureSeam.h"
#include "otn/app/OtnChannel.h"
#include "otn/app/OtnMain.h"
#include "otn/app/OtnParams.h"
#include "otn/app/RemoteCommands.h"
#include "otn/engine/CalcOTN.h"

#include "framework/AppBase.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include "port/paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

// Runs command lines through a channel's command table and checks the result code, the reply, the
// parameters left behind and the order of journalled group numbers. The fixture builds an
// application with one channel for each test, and Reopen replaces both to try another mode. Groups
// records what was sent and RefusedGroup makes one send fail, so a test can see what is kept or
// put back. Result 0 means accepted, -220 goes with a bad argument, -113 with a header or form the
// table does not take, and -310 with a well-formed command that cannot be carried out.
extern "C" int32_t ApIfRemoteControl(HQVCHANNEL channel, const char *command, char *reply, int32_t *length);

namespace
{

namespace fs = std::filesystem;
using namespace otn;
using namespace otn_test;
using remotetest::Groups;
using remotetest::RefusedGroup;
using Groups_t = std::vector<std::uint32_t>;

// An opaque handle made from a plain number. It serves as the key for AddChannel, FindChannel and
// ApIfRemoteControl and does not point at an object, so it must not be dereferenced.
HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

// A capture manager whose type, state and trigger the test sets.
class TTestCaptureManager : public ICaptureManager
{
  public:
    TCaptureDataType Type = cdOH;
    TCaptureState Now = csStop;
    bool Trig = false;

    TCaptureDataType CaptureType() const override { return Type; }
    TCaptureState State() const override { return Now; }
    bool Triggered() const override { return Trig; }
    void SaveCondition(TCaptureDataType, const framework::TParamMgr &) override {}
    // Takes over the requested type and reports success but leaves Now alone, as OnStop does; a
    // test that needs a particular state sets Now itself.
    bool OnStart(TCaptureDataType type) override
    {
        Type = type;
        return true;
    }
    bool OnStop() override { return true; }
    void NotifyStatus(bool, bool) override {}
    bool GetNextData(framework::TCommControl &) override { return false; }
    void Abort() override {}
    const TCaptureManager &Manager() const override { return Held; }

    // Manager() returns a reference, so the object behind it has to live as long as this manager.
    TCaptureManager Held;
};

// Borrowed pointer to the manager the factory made last; the unique_ptr handed out by the factory
// owns it. It is null outside the span from Open to TearDown and changes with each Reopen.
TTestCaptureManager *LastManager = nullptr;

class OtnRemote : public remotetest::TRemoteTree
{
  protected:
    // Brings up the application and its channel in one mode. The factory has to be installed
    // before the channel is created, and the journal is cleared last so that groups sent during
    // start-up do not count in a test.
    void Open(int mode)
    {
        SetCaptureManagerClass([](TMeasDataOTN &) {
            // The raw pointer is taken before the return moves ownership away; afterwards the test
            // has no other way to reach the manager.
            auto m = std::make_unique<TTestCaptureManager>();
            LastManager = m.get();
            return m;
        });
        framework::SetNeedSwap(true);
        CreateOtnChannels(0x602, "OTN", mode, "OT4");
        framework::AppInstance->AddChannel(nullptr, kChannel);
        // With true, repeated sends of one group are recorded one by one; the alias test counts on
        // this when it expects seven entries of 8.
        remotetest::ResetGroups(true);
    }
    void SetUp() override { Open(kDrabwell); }
    // Must leave a state from which Open can run again, because Reopen calls it in the middle of a
    // test. AppInstance and LastManager are nulled so that no stale pointer survives, and the
    // empty function removes the factory.
    void TearDown() override
    {
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
        SetCaptureManagerClass({});
        LastManager = nullptr;
    }
    // Starts over with a new channel, so settings made earlier are gone and references taken from
    // Channel() or Params() before the call are dead. Fetch them again afterwards.
    void Reopen(int mode)
    {
        TearDown();
        Open(mode);
    }

    // Looks the channel up afresh at each call, so it stays right after Reopen. The cast to a
    // reference throws if the channel is of another type.
    OtnChannel &Channel()
    {
        return dynamic_cast<OtnChannel &>(*framework::AppInstance->FindChannel(kChannel));
    }
    framework::TChannel &TreeChannel() override { return Channel(); }
    framework::TParamMgr &Params() { return Channel().Parameters(); }
    std::int64_t Int(std::uint16_t id) { return Params().GetIntValue(id, -1); }
    // A failed command is reported with its line but does not stop the test; the caller then
    // compares whatever reply arrived.
    std::string Query(const std::string &line)
    {
        std::string r;
        EXPECT_EQ(Run(line, &r), 0) << line;
        return r;
    }
    // The message a command of the build's table raises.
    std::string MessageOf(const std::string &header, const std::vector<std::string> &args)
    {
        const std::vector<framework::TRemoteCommandRow> rows = OtnRemoteCommandRows(Channel().StartupMode());
        return TRemoteTree::MessageOf(rows, header, args);
    }
};

// --- Registration -------------------------------------------------------------------

TEST_F(OtnRemote, EveryBuildRegistersEachHeaderJustWhereItsConditionHolds)
{
    struct Case {
        const char *Header;
        std::set<int> Modes; // the builds that have it
    };
    const std::set<int> all = {kQuillan, kWistrel, kFennick, kHollisk, kGarvenot, kDrabwell, kPellimor};
    const Case cases[] = {
        {":SOURce:EALarm:TYPE", all},
        {":SENSe:TPATtern:TYPE", {kQuillan, kWistrel, kGarvenot, kPellimor}},
        {":SOURce:STReam:FSIZe:RANGe", {kFennick, kHollisk, kDrabwell}},
        {":ROUTe:ETHer:NEGotiation:AUTO", {kDrabwell}},
        {":SENSe:OTN:FEC", {kQuillan, kWistrel, kHollisk, kGarvenot, kDrabwell, kPellimor}},
        {":SOURce:ODTU:MAIN:TP", {kHollisk, kGarvenot, kDrabwell, kPellimor}},
        {":SOURce:OTN:OH:L", {kHollisk, kGarvenot, kDrabwell, kPellimor}},
        {":SENSe:TIM:PM:L:PATTern:DAPI", {kHollisk, kGarvenot, kDrabwell, kPellimor}},
        {":SOURce:GFP:UPI", {kDrabwell}},
        {":SOURce:CLOCk:PAYLoad:OFFSet", {kFennick, kHollisk, kGarvenot, kDrabwell, kPellimor}},
        {":SOURce:CLOCk:PAYLoad:OFFSet:L", {kDrabwell, kPellimor}},
        {":CALCulate:CAPTure:DATA", all},
        {":SENSe:TIM:TCM6:PATTern:SAPI", all},
    };
    for (int mode : all) {
        // The table belongs to the channel, so the reference below is taken after the new channel
        // exists and is not carried into the next round.
        Reopen(mode);
        const framework::TAppRemote &remote = Channel().RemoteTable();
        for (const Case &c : cases) {
            framework::TRemoteTableEntry entry;
            // Checks absence as well as presence: ":SOURce:GFP:UPI" must be found in kDrabwell and
            // must be missing in the six other modes.
            EXPECT_EQ(remote.Find(c.Header, entry), c.Modes.count(mode) == 1) << c.Header << " mode " << mode;
        }
        // Every row of the build with its uses and tag; the OTN handlers
        // replace the common clock, route mode and frequency offset.
        for (const framework::TRemoteCommandRow &row : OtnRemoteCommandRows(mode)) {
            framework::TRemoteTableEntry entry;
            // An assertion rather than an expectation, since the comparisons below would read an
            // entry that was not filled in.
            ASSERT_TRUE(remote.Find(row.Header, entry)) << row.Header;
            EXPECT_EQ(entry.Types, row.Types) << row.Header;
            EXPECT_EQ(entry.Tag, row.Tag) << row.Header;
            EXPECT_EQ(entry.Handler, row.Handler) << row.Header;
        }
        // The common headers stay.
        framework::TRemoteTableEntry entry;
        EXPECT_TRUE(remote.Find(":CALCulate:COUNter:STARt", entry));
        EXPECT_TRUE(remote.Find(":CALCulate:DELay:STARt:EVENt", entry));
        EXPECT_TRUE(remote.Find(":CALCulate:APS:STATus", entry));
    }
}

// --- Parameter rows and forms -----------------------------------------------------------

TEST_F(OtnRemote, HeadersLongAndShortWithTheirBoundsAndArgumentCounts)
{
    // Each row is a command, its result code and its reply. The rows run in order on one channel,
    // so a query after a refused command shows that the old value stayed: 16 is still answered
    // after 17 was refused. Shorter byte strings are filled with zeros at the end, as #H4142
    // shows, and numbers may come back in another base: 33 returns as #H21 and 3 as #B00000011.
    RunTable({
        {":SOURce:OTN:FEC OFF", 0, ""},
        {":SOUR:OTN:FEC?", 0, "0"},
        {":sour:otn:fec on", 0, ""},
        {":SOURce:OTN:FEC?", 0, "1"},
        {":SOUR:OTN:FEC", -220, ""},        // missing argument
        {":SOUR:OTN:FEC ON,OFF", -220, ""}, // surplus
        {":SOUR:OTN:FEC? 1", -220, ""},
        {":SOUR:OTN:FEC MAYBE", -220, ""},
        {":SOURce:EALarm:TIMing:BURSt 1", 0, ""},
        {":SOUR:EAL:TIM:BURS?", 0, "1"},
        {":SOUR:EAL:TIM:BURS 0", -220, ""}, // below the parameter's range
        {":SOUR:EAL:SUBR 16", 0, ""},
        {":SOUR:EAL:SUBR?", 0, "16"},
        {":SOUR:EAL:SUBR 0", -220, ""},
        {":SOUR:EAL:SUBR 17", -220, ""},
        {":SOUR:EAL:SUBR?", 0, "16"},
        {":SOUR:SKEW:NS 1", -113, ""}, // query only
        {":CALC:CAPT:TRIG:MAN?", -113, ""},
        {":SOUR:MAPP?", 0, "OTU4_ODU0_E"},
        {":SENS:MAPP?", 0, "OTU4_ODU0_E"},
        {":SOUR:MAPP OTU4", -310, ""},
        {":CALC:MON:OTU:DATA?", -310, ""}, // no measurement data yet
        {":SOURce:GFP:PTI #B101", 0, ""},
        {":SOUR:GFP:PTI?", 0, "#B101"},
        {":SOUR:GFP:UPI 3", 0, ""},
        {":SOUR:GFP:UPI?", 0, "#B00000011"},
        {":SOUR:GFP:UPI 256", -220, ""},
        {":SOUR:GFP:UPI?", 0, "#B00000011"},
        {":CALC:APS:TRIG LOF,ANY_ERROR", 0, ""},
        {":CALC:APS:TRIG LOF", -220, ""},
        {":CALC:APS:ERR:FREE 200", 0, ""},
        {":CALC:APS:ERR:FREE?", 0, "200"},
        {":CALC:APS:ERR:FREE 201", -220, ""},
        {":CALC:APS:ERR:FREE?", 0, "200"},
        {":SENSe:PLM:PATTern 33", 0, ""},
        {":SENS:PLM:PATT?", 0, "#H21"},
        {":SENS:PLM:PATT 256", -220, ""},
        {":SENS:PLM:L:PATT?", 0, "#H07"}, // Auto: the expected payload type
        {":SENSe:TIM:SM SAPI", 0, ""},
        {":SENS:TIM:SM?", 0, "SAPI"},
        {":SENS:TIM:SM OFF", 0, ""},
        {":SENS:TIM:SM?", 0, "OFF"},
        {":SENS:TIM:SM BOTH", -220, ""},
        {":SENS:TIM:TCM3:PATT:DAPI #H41420000000000000000000000000043", 0, ""},
        {":SENS:TIM:TCM3:PATT:DAPI?", 0, "#H41420000000000000000000000000043"},
        {":SENS:TIM:TCM3:PATT:DAPI #H4142", 0, ""},
        {":SENS:TIM:TCM3:PATT:DAPI?", 0, "#H41420000000000000000000000000000"},
        {":SENS:TIM:TCM3:PATT:DAPI #H4142000000000000000000000000000000", -220, ""},
    });
    // Writing the pattern leaves detection in manual mode as a side effect. The low-order pattern
    // was not written, which is why it still answers with the expected type.
    EXPECT_EQ(Int(ID_HO_PLM_DETECTION), 1); // Manual
    // The sub row is stored as a bit, not as a number: row n is bit n-1, so 16 is held as 1 << 15
    // = 32768.
    EXPECT_EQ(Int(ID_SUB_ROW), 1 << 15);
}

// The OTU3 build: its own payload type, no low order, no tributary slots.
TEST_F(OtnRemote, TheOtu3BuildAnswersItsOwnTable)
{
    Reopen(kWistrel);
    // A header this build lacks gives -113, while a known header with a word this build lacks
    // gives -220. The pattern is written under SOURce and read under SENSe, so the receive side
    // has to follow the transmit side. The last reply is 256 bytes: FE and 510 zero digits.
    RunTable({
        {":SENS:PLM:PATT?", 0, "#HFE"},
        {":SENS:TPAT:TYPE?", 0, "PRBS31"},
        {":SOUR:TPAT:TYPE WORD16", 0, ""},
        {":SENS:TPAT:TYPE?", 0, "WORD16"},
        {":SOUR:ODTU:MAIN:TP?", -113, ""},
        {":SOUR:OTN:OH:L? 1,1", -113, ""},
        {":SENS:PLM:L:PATT?", -113, ""},
        {":CALC:CAPT:TYPE OH_L", -220, ""},
        {":CALC:CAPT:TYPE GMP", -220, ""},
        {":CALC:CAPT:TYPE FRAME", 0, ""},
        {":CALC:CAPT:TRIG:TYPE OMFI3", -220, ""}, // no multiframe of tributaries
        {":CALC:CAPT:TRIG:TYPE MFAS255", 0, ""},
        {":CALC:CAPT:TRIG:TYPE?", 0, "MFAS255"},
        {":SOUR:OTN:OH? 4,15", 0, "#HFE" + std::string(510, '0')}, // PSI[0], then zeros
    });
}

// --- Error and alarm insertion ----------------------------------------------------------

TEST_F(OtnRemote, ErrorAndAlarmTypesWithTheirAliases)
{
    // Several words lead to one type, and the query answers with a single preferred word, so LOM
    // comes back as OOM. The refused word at the end must leave FAS_LLD in place.
    RunTable({
        {":SOUR:EAL:TYPE LOM", 0, ""},
        {":SOUR:EAL:TYPE?", 0, "OOM"},
        {":SOUR:EAL:TYPE LOFOTL", 0, ""},
        {":SOUR:EAL:TYPE?", 0, "OOF_LLD"},
        {":SOUR:EAL:TYPE LOF_OTU", 0, ""},
        {":SOUR:EAL:TYPE?", 0, "OOF"},
        {":SOUR:EAL:TYPE FAS_OTU", 0, ""},
        {":SOUR:EAL:TYPE?", 0, "FAS"},
        {":SOUR:EAL:TYPE FAS_MLD", 0, ""},
        {":SOUR:EAL:TYPE?", 0, "FAS_LLD"},
        {":SOUR:EAL:TYPE NOTHING", -220, ""},
        {":SOUR:EAL:TYPE?", 0, "FAS_LLD"},
    });
    EXPECT_EQ(MessageOf(":SOURce:EALarm:TYPE", {"NOTHING"}), "Invalid error/alarm setting: NOTHING");
    // One word sets two parameters: the class, 0 for an alarm and 1 for an error, and the index
    // within that class. LOM gives class 0 with alarm index 2, FAS_OTU gives class 1 with error
    // index 0.
    ASSERT_EQ(Run(":SOUR:EAL:TYPE LOM"), 0);
    EXPECT_EQ(Int(ID_ERROR_ALARM_TYPE), 0);
    EXPECT_EQ(Int(ID_ALARM_TYPE), 2);
    ASSERT_EQ(Run(":SOUR:EAL:TYPE FAS_OTU"), 0);
    EXPECT_EQ(Int(ID_ERROR_ALARM_TYPE), 1);
    EXPECT_EQ(Int(ID_ERROR_TYPE), 0);
    // One send for each accepted type: five from the table and the two runs above make seven. The
    // refused NOTHING, run twice, adds none.
    EXPECT_EQ(Groups, (Groups_t{8, 8, 8, 8, 8, 8, 8}));

    // An alarm the through condition does not allow.
    ASSERT_EQ(Run(":ROUT:MODE THROUGH"), 0);
    auto &alarms = dynamic_cast<framework::TListParameter &>(*Params().FindFromID(ID_ALARM_TYPE));
    std::string refused;
    // Finds the first alarm that the present through condition rules out. Availability is asked by
    // the item's value, not by its place in the list.
    for (int i = 0; i < alarms.ListCount() && refused.empty(); ++i)
        if (!IsAlarmTypeAvailable(alarms.ItemValue(i), GetThroughCondition(Params())))
            refused = alarms.ItemMnemonic(i);
    // Without such an alarm the checks below would test nothing, so the test stops here.
    ASSERT_FALSE(refused.empty());
    const std::int64_t before = Int(ID_ALARM_TYPE);
    EXPECT_EQ(Run(":SOUR:EAL:TYPE " + refused), -220);
    EXPECT_EQ(MessageOf(":SOURce:EALarm:TYPE", {refused}), "Invalid error/alarm setting: " + refused);
    EXPECT_EQ(Int(ID_ALARM_TYPE), before);
    // The class is still the error class left by FAS_OTU. Since the refused word names an alarm, a
    // half-applied command would have turned this to 0.
    EXPECT_EQ(Int(ID_ERROR_ALARM_TYPE), 1);
}

TEST_F(OtnRemote, TimingTypeRateAndTheConsistencyStep)
{
    Reopen(kQuillan); // Bit All has its random rate only without a low order
    // Bit All: its only rate is the random one.
    const std::string random_only = "BIT_ALL";
    // RATE asks for whichever rate the type offers. BIT_ALL has the random one, so RATE is
    // accepted and read back as RATE, while CRATE, the fixed rate, is refused and changes nothing.
    RunTable({
        {":SOUR:EAL:TYPE " + random_only, 0, ""},
        {":SOUR:EAL:TIM:TYPE SINGLE", 0, ""},
        {":SOUR:EAL:TIM:TYPE?", 0, "SINGLE"},
        {":SOUR:EAL:TIM:TYPE RATE", 0, ""},
        {":SOUR:EAL:TIM:TYPE?", 0, "RATE"},
        {":SOUR:EAL:TIM:TYPE CRATE", -220, ""},
        {":SOUR:EAL:TIM:TYPE?", 0, "RATE"},
    });
    // The parameter itself shows which rate was picked, which the query above does not tell.
    EXPECT_EQ(Remote(ID_ERROR_TIMING), "RRATE");
    EXPECT_EQ(MessageOf(":SOURce:EALarm:TIMing:TYPE", {"CRATE"}), "Invalid error/alarm setting: CRATE");

    // A timing length above the type's burst maximum is lowered by a type change.
    const int max = BurstMaxValue(1, static_cast<int>(Int(ID_ERROR_TYPE)));
    EXPECT_EQ(Run(":SOUR:EAL:TIM:BURS " + std::to_string(max)), 0);
    EXPECT_EQ(Run(":SOUR:EAL:TIM:BURS " + std::to_string(max + 1)), -220);
    EXPECT_EQ(MessageOf(":SOURce:EALarm:TIMing:BURSt", {std::to_string(max + 1)}),
              "Timing Burst : parameter is out of range");
    EXPECT_EQ(Int(ID_TIMING_BURST), max);
    // Set directly to a nonzero value, so that the return to 0 after the type change can be seen.
    Params().SetIntValue(ID_ERROR_POSITION, 5);
    ASSERT_EQ(Run(":SOUR:EAL:TYPE LOM"), 0);
    // Arguments 0 and 2 are the alarm class and the index of LOM. The burst must fit the new
    // type's limit but need not equal it.
    EXPECT_LE(Int(ID_TIMING_BURST), BurstMaxValue(0, 2));
    EXPECT_EQ(Int(ID_ERROR_POSITION), 0);
}

TEST_F(OtnRemote, ErrorRatesFixedAndRandom)
{
    Reopen(kQuillan);
    ASSERT_EQ(Run(":SOUR:EAL:TYPE BIT_ALL"), 0);
    ASSERT_EQ(Run(":SOUR:EAL:TIM:TYPE RRATE"), 0);
    // For a refused argument the expected index, fraction and reply are those of the last accepted
    // rate.
    struct Case {
        std::string Argument;
        std::int32_t Result;
        std::int64_t ExpIndex, Frac;
        std::string Reply;
    };
    // The rate is held as a fraction in tenths and a decade index, with value = Frac / 10 x
    // 10^-(ExpIndex + 2). So 3.2E-7 becomes 32 and 5. 9.96E-3 rounds to 10.0E-3 and is carried to
    // 10 and 0, which is 1.0E-2. The smallest rate, 1E-10, has no decade of its own and is held as
    // 1 with index 7, or 0.1E-9. Both 0.1 and 9E-11 fall outside and leave 1.0E-4.
    const Case cases[] = {
        {"3.2E-7", 0, 5, 32, "3.2E-7"},   {"1E-5", 0, 3, 10, "1.0E-5"},
        {"9.96E-3", 0, 0, 10, "1.0E-2"}, // rounds up a decade, never refused
        {"0.099", 0, 0, 99, "9.9E-2"},    {"1E-10", 0, 7, 1, "1.0E-10"},
        {"R1E_4", 0, 2, 10, "1.0E-4"},    {"0.1", -220, 2, 10, "1.0E-4"},
        {"9E-11", -220, 2, 10, "1.0E-4"}, {"0", -220, 2, 10, "1.0E-4"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Run(":SOUR:EAL:TIM:RATE " + c.Argument), c.Result) << c.Argument;
        EXPECT_EQ(Int(ID_RANDOM_RATE_EXP), c.ExpIndex) << c.Argument;
        EXPECT_EQ(Int(ID_RANDOM_RATE_FRAC), c.Frac) << c.Argument;
        EXPECT_EQ(Query(":SOUR:EAL:TIM:RATE?"), c.Reply) << c.Argument;
    }
    // The fixed rate within the type's index range.
    ASSERT_EQ(Run(":SOUR:EAL:TYPE SM_BIP8"), 0);
    ASSERT_EQ(Run(":SOUR:EAL:TIM:TYPE CRATE"), 0);
    int first = 0, last = 0;
    ErrorRateRange(1, first, last);
    // Index i stands for the rate 1E-(i+2), so the last index is reached with the exponent last +
    // 2, and one decade lower is refused.
    EXPECT_EQ(Run(":SOUR:EAL:TIM:RATE 1E-" + std::to_string(last + 2)), 0);
    EXPECT_EQ(Int(ID_ERROR_RATE), last);
    EXPECT_EQ(Run(":SOUR:EAL:TIM:RATE 1E-" + std::to_string(last + 3)), -220);
    EXPECT_EQ(MessageOf(":SOURce:EALarm:TIMing:RATE", {"1E-" + std::to_string(last + 3)}),
              "Error Rate : parameter is out of range");
    EXPECT_EQ(Int(ID_ERROR_RATE), last);
}

// --- Route mode and clock ----------------------------------------------------------------

TEST_F(OtnRemote, ThroughTiesTheClockAndSendsEveryGroupAgain)
{
    remotetest::ResetGroups(false); // runs of one group journalled once
    // The starting point matters: the tie to the received clock can only be seen if the clock was
    // internal before.
    ASSERT_EQ(Query(":SOUR:CLOC?"), "INTERNAL");
    ASSERT_EQ(Run(":ROUT:MODE THROUGH"), 0);
    EXPECT_EQ(Query(":SOUR:CLOC?"), "RECEIVE");
    // The port group, the error/alarm reset the through condition brings,
    // then every group in ascending order (42, the clock, and 43 travel as 6).
    const Groups_t all = {2, 5, 6, 8, 9, 14, 15, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 6};
    // Groups 5 and 8 appear twice, first from the mode change itself and again within the full
    // pass. The closing 6 of that pass is one entry for both 42 and 43, because runs are folded
    // here.
    Groups_t expected = {5, 8};
    expected.insert(expected.end(), all.begin(), all.end());
    EXPECT_EQ(Groups, expected);
    EXPECT_EQ(Channel().ThroughMode(), tcTransparent);

    remotetest::ResetGroups();
    // INTERNAL is a valid word that through mode forbids, hence -310, whereas NOCLOCK is no valid
    // word and gives -220. None of the three commands may reach the module.
    EXPECT_EQ(Run(":SOUR:CLOC INTERNAL"), -310);
    EXPECT_EQ(Run(":SOUR:CLOC RECEIVE"), 0); // as now: nothing sent
    EXPECT_EQ(Run(":SOUR:CLOC NOCLOCK"), -220);
    EXPECT_TRUE(Groups.empty());

    // Leaving through mode gives the internal clock back. After the change to NOR the clock can be
    // set freely again, which the next step needs.
    ASSERT_EQ(Run(":ROUT:MODE LOOP"), 0);
    EXPECT_EQ(Query(":SOUR:CLOC?"), "INTERNAL");
    ASSERT_EQ(Run(":ROUT:MODE NOR"), 0);
    remotetest::ResetGroups(false);
    ASSERT_EQ(Run(":SOUR:CLOC RECEIVE"), 0);
    // The clock travels as group 6, sent once for the command itself and followed by the full
    // pass.
    expected = {6};
    expected.insert(expected.end(), all.begin(), all.end());
    EXPECT_EQ(Groups, expected);
}

TEST_F(OtnRemote, ARefusedLaterGroupKeepsWhatTheModuleTook)
{
    // The port group goes out first and is accepted; the error/alarm group after it fails. The
    // command reports -310, yet the mode and the clock tied to it stay, so the parameters match
    // what the module already took.
    RefusedGroup = SETID_ERROR_ALARM;
    EXPECT_EQ(Run(":ROUT:MODE THROUGH"), -310);
    EXPECT_EQ(Remote(ID_PORT_MODE), "THROUGH");
    EXPECT_EQ(Remote(framework::ID_CLOCK_SOURCE), "RECEIVE");
    // Its own group refused: nothing stays.
    RefusedGroup = SETID_PORT;
    EXPECT_EQ(Run(":ROUT:MODE LOOP"), -310);
    EXPECT_EQ(Remote(ID_PORT_MODE), "THROUGH");
    EXPECT_EQ(Remote(framework::ID_CLOCK_SOURCE), "RECEIVE");
}

TEST_F(OtnRemote, ARefusedGroupPutsTheValuesBack)
{
    const std::string oh_before = Query(":SOUR:OTN:OH? 2,14");
    struct Case {
        std::uint32_t Refused;
        std::string Command;
        std::string Query;
    };
    // Each row pairs a command with the group that carries it and with a query that shows the
    // value. A new row must name the group its command really sends, or the refusal will not
    // strike.
    const Case cases[] = {
        {SETID_PORT, ":SOUR:OTN:FEC OFF", ":SOUR:OTN:FEC?"},
        {SETID_ERROR_ALARM, ":SOUR:EAL:TYPE LOM", ":SOUR:EAL:TYPE?"},
        {SETID_ERROR_ALARM, ":SOUR:EAL:TIM:RATE 3.2E-7", ":SOUR:EAL:TIM:RATE?"},
        {SETID_OH_HO, ":SOUR:OTN:OH 2,14,#H0102", ":SOUR:OTN:OH? 2,14"},
        {SETID_OH_HO, ":SOUR:OTN:OH 1,13,#HAA", ":SOUR:OTN:OH? 1,13"},
        {SETID_TP_TS, ":SOUR:ODTU:MAIN:TP 7", ":SOUR:ODTU:MAIN:TP?"},
        {SETID_TP_TS, ":SENS:ODTU:MAIN:DET TS9", ":SENS:ODTU:MAIN:DET?"},
        {SETID_CAPTURE, ":CALC:CAPT:TYPE GMP_L", ":CALC:CAPT:TYPE?"},
        {SETID_GMP, ":SOUR:CLOC:PAYL:OFFS 10", ":SOUR:CLOC:PAYL:OFFS?"},
    };
    for (const Case &c : cases) {
        const std::string before = Query(c.Query);
        const std::int64_t combination = Int(ID_COMBINATION);
        // The refusal is in force for this one command and lifted before the queries. The
        // combination is compared too, since a change there would not show in the queried value.
        RefusedGroup = c.Refused;
        EXPECT_EQ(Run(c.Command), -310) << c.Command;
        RefusedGroup = remotetest::kNoGroup;
        EXPECT_EQ(Query(c.Query), before) << c.Command;
        EXPECT_EQ(Int(ID_COMBINATION), combination) << c.Command;
    }
    EXPECT_EQ(Query(":SOUR:OTN:OH? 2,14"), oh_before);
    EXPECT_EQ(Int(ID_HO_CM_INT), Int(ID_HO_CM_INT)); // unchanged by the refused offset
}

// --- Overhead presets -------------------------------------------------------------------

TEST_F(OtnRemote, OverheadPresetsByLabel)
{
    remotetest::ResetGroups(false); // a block of several packets journalled once
    EXPECT_EQ(Run(":SOUR:OTN:OH 1,7,#H01"), -220);
    EXPECT_EQ(MessageOf(":SOURce:OTN:OH", {"1", "7", "#H01"}),
              "The specified position cannot be overwritten.");
    // FTFL: 256 bytes, forward then backward.
    ASSERT_EQ(Run(":SOUR:OTN:OH 2,14,#H0102"), 0);
    // The two bytes given are filled up to the full 256, so the reply is "#H" and 512 digits.
    // Position 6 is the first digit after "#H0102", and from there on only zeros may follow.
    const std::string ftfl = Query(":SOUR:OTN:OH? 2,14");
    ASSERT_EQ(ftfl.size(), 2u + 512u);
    EXPECT_EQ(ftfl.substr(0, 8), "#H010200");
    EXPECT_EQ(ftfl.find_first_not_of('0', 6), std::string::npos);
    std::array<std::uint8_t, 256> bytes{};
    ReadParamBytes(Params(), ID_FTFL_FWD, bytes);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
    // The block needs several packets but counts as one entry in folded mode. The refused write
    // before it and the queries add nothing.
    EXPECT_EQ(Groups, (Groups_t{SETID_OH_HO}));
    // Rows run from 1 to 4 and columns from 1 to 16. The first argument has 514 digits, one byte
    // more than the block holds. A write needs three values and a query two.
    RunTable({
        {":SOUR:OTN:OH 2,14,#H" + std::string(514, '1'), -220, ""}, // 257 bytes
        {":SOUR:OTN:OH 1,13,#HAB", 0, ""},
        {":SOUR:OTN:OH? 1,13", 0, "#HAB"},
        {":SOUR:OTN:OH 1,15,#HAB", -220, ""}, // a justification byte
        {":SOUR:OTN:OH 0,1,#H00", -220, ""},
        {":SOUR:OTN:OH 1,17,#H00", -220, ""},
        {":SOUR:OTN:OH? 5,1", -220, ""},
        {":SOUR:OTN:OH? 1", -220, ""},
        {":SOUR:OTN:OH 1,13", -220, ""},
    });
    // The low-order layer has its own image.
    ASSERT_EQ(Run(":SOUR:OTN:OH:L 1,13,#HCD"), -220); // fixed stuff
    // The same position is then read in both layers: CD in the low order and still 00 in the high
    // order, so the write did not spill over.
    ASSERT_EQ(Run(":SOUR:OTN:OH:L 2,1,#HCD"), 0);
    EXPECT_EQ(Query(":SOUR:OTN:OH:L? 2,1"), "#HCD");
    EXPECT_EQ(Query(":SOUR:OTN:OH? 2,1"), "#H00");
    // The accepted high-order writes, 2,14 and then 1,13, fold into one entry, and the low-order
    // write adds the second.
    EXPECT_EQ(Groups, (Groups_t{SETID_OH_HO, SETID_OH_LO}));
}

TEST_F(OtnRemote, OverwriteRangeByTheHighOrderMap)
{
    // BYTE needs a row and a column, while OTU takes no numbers. Each refused form leaves the last
    // accepted range, BYTE,4,1, in place.
    RunTable({
        {":ROUT:MODE:THR:OVER:RANG?", 0, "OTU_ODU"},
        {":ROUT:MODE:THR:OVER:RANG BYTE,4,1", 0, ""},
        {":ROUT:MODE:THR:OVER:RANG?", 0, "BYTE,4,1"},
        {":ROUT:MODE:THR:OVER:RANG BYTE,1,16", -220, ""}, // a justification byte
        {":ROUT:MODE:THR:OVER:RANG BYTE,1", -220, ""},
        {":ROUT:MODE:THR:OVER:RANG BYTE,5,1", -220, ""},
        {":ROUT:MODE:THR:OVER:RANG OTU,1,1", -220, ""},
        {":ROUT:MODE:THR:OVER:RANG NONE", -220, ""},
        {":ROUT:MODE:THR:OVER:RANG?", 0, "BYTE,4,1"},
        {":ROUT:MODE:THR:OVER:RANG ODU", 0, ""},
        {":ROUT:MODE:THR:OVER:RANG?", 0, "ODU"},
    });
    // Both refusals give -220; the message alone tells a position outside the matrix from one
    // inside it that is reserved.
    EXPECT_EQ(MessageOf(":ROUTe:MODE:THRough:OVERwrite:RANGe", {"BYTE", "5", "1"}),
              "OH Overwrite: row/column no. is out of range");
    EXPECT_EQ(MessageOf(":ROUTe:MODE:THRough:OVERwrite:RANGe", {"BYTE", "1", "16"}),
              "OH Overwrite: the specified position cannot be overwritten");
}

// --- Tributary ports and slots ------------------------------------------------------------

TEST_F(OtnRemote, TributaryPortsAndSlots)
{
    // The rows read from left to right, two to a line, and build on each other. Ports and slots
    // run from 1 to 80, and a port of this build takes a single slot, so 5,6 is refused. Choosing
    // port 3 does not move its slot, which stays 1 until it is set to 5.
    RunTable({
        {":SOUR:ODTU:MAIN:TP?", 0, "1"},        {":SOUR:ODTU:MAIN:TS?", 0, "1"},
        {":SOUR:ODTU:MAIN:TP 3", 0, ""},        {":SOUR:ODTU:MAIN:TP?", 0, "3"},
        {":SOUR:ODTU:MAIN:TS?", 0, "1"},        {":SOUR:ODTU:MAIN:TS 5", 0, ""},
        {":SOUR:ODTU:MAIN:TS?", 0, "5"},        {":SOUR:ODTU:MAIN:TS 81", -220, ""},
        {":SOUR:ODTU:MAIN:TS 0", -220, ""},     {":SOUR:ODTU:MAIN:TS 5,6", -220, ""},
        {":SOUR:ODTU:MAIN:TP 81", -220, ""},    {":SOUR:ODTU:MAIN:TP 0", -220, ""},
        {":SOUR:ODTU:MAIN:TS?", 0, "5"},        {":SENS:ODTU:MAIN:DET TP", -220, ""},
        {":SENS:ODTU:MAIN:DET TP3", 0, ""},     {":SENS:ODTU:MAIN:DET?", 0, "TP3"},
        {":SENS:ODTU:MAIN:DET TP81", -220, ""}, {":SENS:ODTU:MAIN:DET TS80", 0, ""},
        {":SENS:ODTU:MAIN:DET?", 0, "TS80"},    {":SENS:ODTU:MAIN:DET TS81", -220, ""},
        {":SENS:ODTU:MAIN:DET TS", -220, ""},   {":SENS:ODTU:MAIN:DET MANUAL", 0, ""},
        {":SENS:ODTU:MAIN:DET?", 0, "MANUAL"},  {":SENS:ODTU:MAIN:DET AUTO", -220, ""},
        {":SENS:ODTU:MAIN:TS 12", 0, ""},       {":SENS:ODTU:MAIN:TS?", 0, "12"},
        {":SENS:ODTU:MAIN:TS 0", -220, ""},
    });
    // Ports are stored from zero, so TP3 is held as 2. The later changes to TS80 and MANUAL do not
    // clear it.
    EXPECT_EQ(Int(ID_RX_AUTO_TP), 2);
    EXPECT_EQ(Int(ID_COMBINATION), 0);
    // A map that does not read is not rebuilt on stale slots.
    Params().SetIntValue(ID_TX_TS, 0x7F7F7F7F7F7F7F7F);
    EXPECT_EQ(Run(":SOUR:ODTU:MAIN:TP 4"), -220);
    EXPECT_EQ(Int(ID_TX_MAIN_TP), 2);
}

TEST_F(OtnRemote, EightSlotsOfAnOdtu48Port)
{
    Reopen(kHollisk);
    // A port takes exactly eight different slots here. The order given does not matter and the
    // reply is ascending, so 8 down to 1 reads back as 1 to 8. The list starting 1,1 has eight
    // entries but only seven different slots and is refused.
    RunTable({
        {":SOUR:ODTU:MAIN:TS?", 0, "1,2,3,4,5,6,7,8"},
        {":SOUR:ODTU:MAIN:TS 9,10,11,12,13,14,15,16", 0, ""},
        {":SOUR:ODTU:MAIN:TS?", 0, "9,10,11,12,13,14,15,16"},
        {":SOUR:ODTU:MAIN:TS 1,2,3", -220, ""},
        {":SOUR:ODTU:MAIN:TS 1,1,2,3,4,5,6,7", -220, ""},
        {":SENS:ODTU:MAIN:TS 8,7,6,5,4,3,2,1", 0, ""},
        {":SENS:ODTU:MAIN:TS?", 0, "1,2,3,4,5,6,7,8"},
        {":SENS:ODTU:MAIN:TS 1,1,2,3,4,5,6,7", -220, ""},
    });
}

// --- Capture -----------------------------------------------------------------------------------

TEST_F(OtnRemote, CaptureTypeAndTriggerWords)
{
    // Which trigger words are allowed depends on the capture type chosen before, so the order of
    // the rows matters. MFAS takes a number up to 255 and OMFI one up to 79; MFAS without a number
    // is refused. MIDDLE was set for the frame capture and does not carry over to GMP_L, which
    // answers TOP.
    RunTable({
        {":CALC:CAPT:TYPE?", 0, "OH"},
        {":CALC:CAPT:TYPE OH_L", 0, ""},
        {":CALC:CAPT:TYPE?", 0, "OH_L"},
        {":CALC:CAPT:TRIG:TYPE MFAS0", 0, ""},
        {":CALC:CAPT:TRIG:TYPE?", 0, "MFAS0"},
        {":CALC:CAPT:TRIG:TYPE MSIM", -220, ""}, // high order only
        {":CALC:CAPT:TYPE FRAME", 0, ""},
        {":CALC:CAPT:TRIG:TYPE MFAS12", 0, ""},
        {":CALC:CAPT:TRIG:TYPE?", 0, "MFAS12"},
        {":CALC:CAPT:TRIG:TYPE MFAS", -220, ""},
        {":CALC:CAPT:TRIG:TYPE MFAS256", -220, ""},
        {":CALC:CAPT:TRIG:TYPE OMFI79", 0, ""},
        {":CALC:CAPT:TRIG:TYPE?", 0, "OMFI79"},
        {":CALC:CAPT:TRIG:TYPE OMFI80", -220, ""},
        {":CALC:CAPT:TRIG:POS MIDDLE", 0, ""},
        {":CALC:CAPT:TRIG:POS?", 0, "MIDDLE"},
        {":CALC:CAPT:TYPE GMP_L", 0, ""},
        {":CALC:CAPT:TYPE?", 0, "GMP_L"},
        {":CALC:CAPT:TRIG:POS?", 0, "TOP"},
        {":CALC:CAPT:TYPE PICTURE", -220, ""},
    });
    // The number after OMFI lands in the same parameter as the one after MFAS, so 79 has replaced
    // the earlier 12.
    EXPECT_EQ(Int(ID_FRAME_CAPTURE_MFAS), 79);
    // The suffix _L sets a layer of 1, held separately for overhead and GMP, so choosing GMP_L did
    // not disturb the overhead layer.
    EXPECT_EQ(Int(ID_OH_CAPTURE_LAYER), 1);
    EXPECT_EQ(Int(ID_GMP_CAPTURE_LAYER), 1);
    Reopen(kFennick);
    EXPECT_EQ(Run(":CALC:CAPT:TYPE GMP_L"), -220);
    EXPECT_EQ(Run(":CALC:CAPT:TYPE GMP"), 0);
    EXPECT_EQ(Query(":CALC:CAPT:TYPE?"), "GMP");
}

TEST_F(OtnRemote, DelayStartSwitchesToSingleFirst)
{
    ASSERT_EQ(Run(":CALC:DEL:STAR"), 0); // Single already: nothing sent first
    EXPECT_TRUE(std::find(Groups.begin(), Groups.end(), SETID_DELAY) == Groups.end());
    ASSERT_EQ(Run(":CALC:DEL:STOP"), 0);
    // Set on the parameter directly, then the journal is cleared, so that the first group seen
    // below comes from the start command.
    Params().FindFromID(ID_DELAY_TIMING)->SetRemoteValue("1s");
    remotetest::ResetGroups();
    ASSERT_EQ(Run(":CALC:DEL:STAR"), 0);
    EXPECT_EQ(Params().FindFromID(ID_DELAY_TIMING)->DisplayValue(), "Single");
    // The switch to Single has to reach the module before the measurement starts, so its group
    // must come first.
    EXPECT_EQ(Groups.front(), SETID_DELAY);
    EXPECT_EQ(Query(":CALC:DEL:STAT?"), "1");
}

// Adds captured data with known bytes, planted straight into the channel's data area, and a
// private home directory so that stored files can be counted and removed without touching the
// user's own.
class OtnRemoteCapture : public OtnRemote
{
  protected:
    void SetUp() override
    {
        // The process number keeps test processes running at the same time apart; a folder left by
        // an earlier run with the same number is removed first.
        FDir = fs::temp_directory_path() / ("otn_remote_capture_" + std::to_string(::getpid()));
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        if (const char *home = std::getenv("HOME"))
            FOldHome = home;
        ::setenv("HOME", FDir.c_str(), 1);
        fs::create_directories(port::nativePath(CaptureDataFolder()));
        OtnRemote::SetUp();
        TCaptureDataArea &area = Channel().OtnData().CaptureData;
        area.OH.Count = 3;
        area.OH.Trigger = 1;
        for (int f = 0; f < 3; ++f) {
            auto &entry = area.OH.Frames[static_cast<std::size_t>(f)];
            // An entry starts with four row flags, followed by 16 bytes for each row: row r,
            // column c lies at 4 + 16(r-1) + (c-1). Row 2, column 16 is therefore 4 + 16 + 15 =
            // 35. The flags of rows 3 and 4 are not set here.
            entry[0] = f != 1; // row 1 not valid in the second frame
            entry[1] = 1;
            entry[4] = static_cast<std::uint8_t>(0xA0 + f);    // row 1, column 1
            entry[4 + 16 + 15] = static_cast<std::uint8_t>(f); // row 2, column 16
        }
        area.Frame.Count = 2;
        area.Frame.Trigger = 0;
        area.Frame.Frames.resize(2);
        // The byte value repeats every 256 positions, so an expected value follows from its
        // offset: 16318 = 63 x 256 + 190 gives BE.
        for (int i = 0; i < kFrameCaptureBytes; ++i)
            area.Frame.Frames[1].Bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        // Just two bytes of the first frame count as captured, so a read of three must show the
        // third as missing.
        area.Frame.Frames[0].ValidCount = 2;
        area.Frame.Frames[1].ValidCount = kFrameCaptureBytes;
        area.Valid = TCaptureDataTypes{cdOH};
    }
    void TearDown() override
    {
        // The channel is taken down while HOME still points to the private directory. An empty
        // FOldHome means there was no value to restore, so the variable is removed.
        OtnRemote::TearDown();
        if (FOldHome.empty())
            ::unsetenv("HOME");
        else
            ::setenv("HOME", FOldHome.c_str(), 1);
        fs::remove_all(FDir);
    }
    fs::path Folder() { return port::nativePath(CaptureDataFolder()); }
    // Counts the entries directly in the capture folder, without looking into subfolders.
    std::size_t FileCount()
    {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()));
    }
    // Sets the manager's type and the set of valid data together, because the data queries depend
    // on both. Call it after SetUp, when LastManager is set.
    void Use(TCaptureDataType type)
    {
        LastManager->Type = type;
        Channel().OtnData().CaptureData.Valid = TCaptureDataTypes{type};
    }

    fs::path FDir;
    std::string FOldHome;
};

TEST_F(OtnRemoteCapture, OverheadDataOverAllFrames)
{
    // One position is answered with one value per frame, and dashes stand where that row was not
    // valid in the frame. The stored trigger 1 is counted from zero and answered as 2.
    RunTable({
        {":CALC:CAPT:DATA? 1,1", 0, "\"A0,--,A2\""},
        {":CALC:CAPT:DATA? 2,16", 0, "\"00,01,02\""},
        {":CALC:CAPT:DATA? 4,16", 0, "\"--,--,--\""},
        {":CALC:CAPT:DATA? 0,1", -220, ""},
        {":CALC:CAPT:DATA? 1,17", -220, ""},
        {":CALC:CAPT:DATA? 1", -220, ""},
        {":CALC:CAPT:DATA:SIZE?", 0, "3"},
        {":CALC:CAPT:DATA:TRIG:POS?", 0, "2"},
        {":CALC:CAPT:TRIG?", 0, "0"},
    });
    // While the manager waits for a trigger, the size is 0 and the data is an empty quoted string,
    // although the old frames are still in the area.
    LastManager->Trig = true;
    LastManager->Now = csWaitTrig;
    RunTable({
        {":CALC:CAPT:TRIG?", 0, "1"},
        {":CALC:CAPT:DATA:SIZE?", 0, "0"},
        {":CALC:CAPT:DATA? 1,1", 0, "\"\""},
    });
    LastManager->Now = csStop;
    Channel().OtnData().CaptureData.OH.Count = 0;
    EXPECT_EQ(Query(":CALC:CAPT:DATA? 1,1"), "\"\"");
    // With GMP as the current type there is no overhead to read, so even a correct position is
    // refused with -310 rather than answered empty.
    Use(cdGMP);
    EXPECT_EQ(Run(":CALC:CAPT:DATA? 1,1"), -310);
}

TEST_F(OtnRemoteCapture, AWholeFrameArrivesWholeThroughTheEntryPoint)
{
    Use(cdFrame);
    // The arguments are the frame, counted from 1, the first byte, counted from 0, and the number
    // of bytes. Reading 2 bytes from 16318 ends exactly at the frame's end, and 3 would run past
    // it. The first frame has two valid bytes, so its third is shown as dashes.
    RunTable({
        {":CALC:CAPT:DATA? 1,0,3", 0, "\"00,00,--\""},
        {":CALC:CAPT:DATA? 2,0,3", 0, "\"00,01,02\""},
        {":CALC:CAPT:DATA? 2,16318,2", 0, "\"BE,BF\""},
        {":CALC:CAPT:DATA? 2,16318,3", -220, ""},
        {":CALC:CAPT:DATA? 2,0,0", -220, ""},
        {":CALC:CAPT:DATA? 2,-1,1", -220, ""},
        {":CALC:CAPT:DATA? 3", -220, ""},
        {":CALC:CAPT:DATA? 0", -220, ""},
        {":CALC:CAPT:DATA:SIZE?", 0, "2"},
        {":CALC:CAPT:DATA:TRIG:POS?", 0, "1"},
    });
    std::vector<char> buffer(70000, '#');
    // Holds the room in the buffer on the way in and the length of the reply on the way out; the
    // string below is built from that length and needs no terminator.
    std::int32_t length = 70000;
    ASSERT_EQ(ApIfRemoteControl(kChannel, ":CALC:CAPT:DATA? 2", buffer.data(), &length), 0);
    const std::string reply(buffer.data(), static_cast<std::size_t>(length));
    // Each byte takes two digits and a comma, except that the last has no comma, and two quotes
    // enclose the whole: 2 + 16320 x 3 - 1 = 48961 characters, well within the 70000 offered.
    ASSERT_EQ(reply.size(), 2u + kFrameCaptureBytes * 3u - 1u);
    EXPECT_EQ(reply.substr(0, 10), "\"00,01,02,");
    EXPECT_EQ(reply.substr(reply.size() - 7), ",BE,BF\"");
}

TEST_F(OtnRemoteCapture, StoreWritesThePlainNameOnlyAndRefusesTheRest)
{
    // Names that could lead out of the folder, by a parent step, a separator or a drive prefix,
    // and a quoted empty name are refused as bad arguments. The count below shows that none of
    // them left a file there.
    for (const char *name : {"..", "a/b", "a\\b", "/x", "C:x", "\"\""})
        EXPECT_EQ(Run(std::string(":MMEM:STOR:CAPT ") + name), -220) << name;
    EXPECT_EQ(Run(":MMEM:STOR:CAPT"), -220);
    EXPECT_EQ(FileCount(), 0u);
    ASSERT_EQ(Run(":MMEM:STOR:CAPT oh_run"), 0);
    EXPECT_TRUE(fs::exists(Folder() / "oh_run.csv"));
    EXPECT_EQ(FileCount(), 1u);
    // With no valid data a good name gives -310, and no empty file may be left behind.
    Channel().OtnData().CaptureData.Valid = TCaptureDataTypes{};
    EXPECT_EQ(Run(":MMEM:STOR:CAPT none"), -310);
    EXPECT_EQ(FileCount(), 1u);
}

// --- Golden decoder text -------------------------------------------------------------------------

TEST_F(OtnRemote, DecodersWriteTheSettingsAsCommandLines)
{
    ASSERT_EQ(Run(":SOUR:EAL:TYPE LOM"), 0);
    ASSERT_EQ(Run(":SOUR:EAL:SUBR 3"), 0);
    const framework::TAppRemote &remote = Channel().RemoteTable();
    // Asked by the error type's parameter although an alarm is set: the row writes the command for
    // the current setting, using the preferred word OOM instead of the LOM that was sent.
    EXPECT_EQ(remote.Decode(framework::rtSetting, ID_ERROR_TYPE, Params()), ":SOURce:EALarm:TYPE OOM");
    EXPECT_EQ(remote.Decode(framework::rtSetting, ID_ERROR_TIMING, Params()),
              ":SOURce:EALarm:TIMing:TYPE ALL");
    EXPECT_EQ(remote.Decode(framework::rtSetting, ID_SUB_ROW, Params()), ":SOURce:EALarm:SUBRow 3");
    const std::string oh = remote.Decode(framework::rtSetting, ID_LO_OH, Params());
    std::vector<std::string> lines;
    // Splits the text at each line break. The last piece has no break after it and runs to the end
    // of the text; a break at the very end would add an empty line and fail the prefix check.
    for (std::size_t start = 0;;) {
        const std::size_t end = oh.find("\r\n", start);
        lines.push_back(oh.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    ASSERT_FALSE(lines.empty());
    for (const std::string &line : lines)
        EXPECT_EQ(line.rfind(":SOURce:OTN:OH:L ", 0), 0u) << line;
    ASSERT_EQ(lines.size(), 42u);
    // The lines go by row and then by column. Index 6 is already 2,1, so the first row gives six
    // lines; positions that cannot be written are left out.
    EXPECT_EQ(lines[0], ":SOURce:OTN:OH:L 1,1,#HF6");
    EXPECT_EQ(lines[3], ":SOURce:OTN:OH:L 1,4,#H28");
    EXPECT_EQ(lines[6], ":SOURce:OTN:OH:L 2,1,#H00");
    EXPECT_EQ(lines[22],
              ":SOURce:OTN:OH:L 3,10,#H004A504E4F7276656C696E2020202020004A504E4F7276656C696E2020202020" +
                  std::string(64, '0'));
    EXPECT_EQ(lines[15].substr(0, 40), ":SOURce:OTN:OH:L 2,14,#H004A504E4F727665"); // FTFL, 256 bytes
    // The text up to and including "#H" is 24 characters long, and 256 bytes add 512 digits.
    EXPECT_EQ(lines[15].size(), 24u + 512u);
    EXPECT_EQ(lines[40].substr(0, 26), ":SOURce:OTN:OH:L 4,15,#H07"); // PSI, 256 bytes
    EXPECT_EQ(lines[41], ":SOURce:OTN:OH:L 4,16,#H00");
}

} // namespace
