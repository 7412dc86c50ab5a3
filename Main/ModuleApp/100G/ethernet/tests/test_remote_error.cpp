// The error/alarm insertion and the counter and flow counting remote commands
// of the Ethernet channel window (100GbE build), run through the window's
// command tree over stand-ins of the manager's exports that journal the
// setting groups reaching the module and can refuse one group; and the
// error/alarm rules the dialog shares, as tables.
#include "AmIf.h"
#include "RemoteChannelFixture.h"
#include "RemoteGroupJournal.h"
#include "app/ErrorAlarmRules.h"
#include "app/EthernetChannel.h"
#include "app/EthernetParams.h"
#include "app/MorveltMain.h"
#include "app/RemoteCommands.h"
#include "app/RemoteError.h"
#include "app/RemotePort.h"
#include "framework/AppBase.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using remotetest::Groups;
using remotetest::RefusedGroup;
using Groups_t = std::vector<std::uint32_t>;
using ethernet::ID_ALTERNATE_ERROR;
using ethernet::ID_ALTERNATE_NORMAL;
using ethernet::ID_ERROR_ALARM_TYPE;
using ethernet::ID_ERROR_RATE_EXP;
using ethernet::ID_ERROR_RATE_FRAC;
using ethernet::ID_ETHERNET_ERROR_RATE;
using ethernet::ID_ETHERNET_ERROR_TIMING;
using ethernet::ID_ETHERNET_ERROR_TYPE;
using ethernet::ID_PCS_ERROR_TIMING;
using ethernet::ID_PCS_ERROR_TYPE;

// The tests share a pattern: commands run in order on one window, then the replies, the stored
// parameters and the journal of setting groups are compared. The journal is emptied after the base
// class has set up the window, so that it holds just what the test's own commands send.
class RemoteErrorCommands : public remotetest::TRemoteChannel
{
  protected:
    void SetUp() override
    {
        TRemoteChannel::SetUp();
        remotetest::ResetGroups(true);
    }

    // A parameter that does not exist reads as -1, a value no test expects, so a missing one fails
    // the comparison.
    std::int64_t Int(std::uint16_t id) { return Params().GetIntValue(id, -1); }
};

// Compares each row of the two command tables with what the window's command tree really holds, so
// a row that is dropped or overridden by another table is noticed.
TEST_F(RemoteErrorCommands, EveryHeaderIsRegisteredWithItsUsesTagAndDecoder)
{
    const framework::TAppRemote &remote = Channel().RemoteTable();
    for (const auto table : {ethernet::ErrorAlarmCommandTable(), ethernet::CounterCommandTable()})
        for (const ethernet::TRemoteCommandRow &row : table) {
            framework::TRemoteTableEntry entry;
            ASSERT_TRUE(remote.Find(row.Header, entry)) << row.Header;
            EXPECT_EQ(entry.Types, row.Types) << row.Header;
            EXPECT_EQ(entry.Tag, row.Tag) << row.Header;
            EXPECT_EQ(entry.Handler, row.Handler) << row.Header;
            // Decoders are counted by header and tag together. A row with a decoder must have
            // exactly one, as a second would be a double registration, and a row without one must
            // have none.
            int decoders = 0;
            for (const framework::TDecoderEntry &d : remote.Decoders())
                if (d.Header == row.Header && d.Tag == row.Tag)
                    ++decoders;
            EXPECT_EQ(decoders, row.Decoder != nullptr ? 1 : 0) << row.Header;
        }
    // The bit error counter shares the port table's Frame BERT handler and
    // logs nothing of its own.
    framework::TRemoteTableEntry berrors;
    ASSERT_TRUE(remote.Find(":CALCulate:COUNter:ETHer:BERRors", berrors));
    EXPECT_EQ(berrors.Handler, &ethernet::FrameBertHandler);
    EXPECT_EQ(berrors.Tag, 98);
    // The common measurement-function headers stay.
    framework::TRemoteTableEntry entry;
    // The tables add to headers that were there before; finding these two shows that the additions
    // did not displace them.
    EXPECT_TRUE(remote.Find(":SOURce:EALarm:STARt", entry));
    EXPECT_TRUE(remote.Find(":CALCulate:COUNter:STARt", entry));
}

TEST_F(RemoteErrorCommands, QueriesAnswerFromTheSetCommandsNeedTheWindow)
{
    // A decoder runs a handler over a parameter set alone: queries answer
    // from it, commands need the window; a set without the parameters has
    // nothing to answer.
    framework::TParamMgr empty(true);
    // The first sender has parameters but no window, the second has no window and an empty
    // parameter set. The commands below carry arguments that are accepted elsewhere, so the -110
    // comes from the sender and not from the argument.
    const framework::TRemoteSender setOnly{nullptr, &Params()};
    const framework::TRemoteSender nothing{nullptr, &empty};
    RunSenderTable({
        {":SOUR:EAL:TIM:RATE?", &setOnly, 0, "1.00E-2"},
        {":CALC:COUN:FLOW:FIEL:NFID?", &setOnly, 0, "16"},
        {":SOUR:EAL:TYPE RF", &setOnly, -110, ""},
        {":SOUR:EAL:TIM:RATE 1E-3", &setOnly, -110, ""},
        {":CALC:COUN:GAP 2,1", &setOnly, -110, ""},
        {":SOUR:EAL:TYPE?", &nothing, -110, ""},
        {":SOUR:EAL:TIM:RATE?", &nothing, -110, ""},
        {":SOUR:EAL:TIM:NORM?", &nothing, -110, ""},
        {":CALC:COUN:GAP?", &nothing, -110, ""},
        {":CALC:COUN:FLOW:FIEL?", &nothing, -110, ""},
        {":CALC:COUN:FLOW:FIEL:ID?", &nothing, -110, ""},
        {":CALC:COUN:FLOW:FIEL:NFID?", &nothing, -110, ""},
    });
    // The refused RF must not have reached the parameter set, nor any group the module.
    EXPECT_EQ(Remote(ID_ETHERNET_ERROR_TYPE), "LF");
    EXPECT_TRUE(Groups.empty());
}

TEST_F(RemoteErrorCommands, TypeAndTimingFollowTheCurrentKind)
{
    // Rows run in order and each builds on the state left by those before it. The kind chosen last
    // decides which parameters the type and timing queries read: RF answers from the Ethernet
    // pair, HIBER from the alarm, and the INV types and BIP from the PCS pair.
    RunTable({
        {":SOUR:EAL:TYPE?", 0, "INV_SH00"},
        {":SOUR:EAL:TIM:TYPE?", 0, "SINGLE"},
        // The Ethernet error types select Ethernet Frame, the alarm PCS Alarm.
        {":SOURce:EALarm:TYPE RF", 0, ""},
        {":SOUR:EAL:TYPE?", 0, "RF"},
        {":SOUR:EAL:TIM:TYPE?", 0, "SINGLE"},
        {":SOUR:EAL:TIM:TYPE rate", 0, ""},
        {":SOUR:EAL:TIM:TYPE?", 0, "RATE"},
        {":SOUR:EAL:TIM:TYPE BURST", -220, ""},
        {":SOUR:EAL:TYPE HIBER", 0, ""},
        {":SOUR:EAL:TYPE?", 0, "HIBER"},
        {":SOURce:EALarm:TIMing:TYPE?", 0, "ALL"},
        {":SOUR:EAL:TIM:TYPE SINGLE", -220, ""},
        // The invalid block types insert single errors only.
        {":SOUR:EAL:TYPE inv_bt00", 0, ""},
        {":SOUR:EAL:TYPE?", 0, "INV_BT00"},
        {":SOUR:EAL:TIM:TYPE ALTERNATE", -220, ""},
        {":SOUR:EAL:TIM:TYPE?", 0, "SINGLE"},
        {":SOUR:EAL:TYPE BIP", 0, ""},
        {":SOUR:EAL:TIM:TYPE BURST", 0, ""},
        {":SOUR:EAL:TIM:TYPE?", 0, "BURST"},
        // A type that does not allow the timing sets it back to Single.
        {":SOUR:EAL:TYPE INV_BT33", 0, ""},
        {":SOUR:EAL:TIM:TYPE?", 0, "SINGLE"},
        // Refusals, and the values after them.
        {":SOUR:EAL:TYPE NOSUCH", -220, ""},
        {":SOUR:EAL:TYPE SINGLE", -220, ""},
        {":SOUR:EAL:TYPE", -220, ""},
        {":SOUR:EAL:TYPE LF,RF", -220, ""},
        {":SOUR:EAL:TYPE? LF", -220, ""},
        {":SOUR:EAL:TIM:TYPE", -220, ""},
        {":SOUR:EAL:TYPE?", 0, "INV_BT33"},
    });
    // The last type chosen is a PCS one, yet the Ethernet type and timing still hold RF and RATE:
    // each kind keeps its own settings while another is current.
    EXPECT_EQ(Int(ID_ERROR_ALARM_TYPE), ethernet::eaPcsError);
    EXPECT_EQ(Remote(ID_ETHERNET_ERROR_TYPE), "RF");
    // Written with parentheses, the vector holds seven elements of value 3; braces would make it
    // the two elements 7 and 3. The seven are RF, rate, HIBER, inv_bt00, BIP, BURST and INV_BT33.
    EXPECT_EQ(Remote(ID_ETHERNET_ERROR_TIMING), "RATE");
    // Every accepted command sent group 3 once.
    EXPECT_EQ(Groups, Groups_t(7, 3));

    // An invalid block type is made current so that ALTERNATE is a known timing which this type
    // does not allow. The message repeats the argument as it was typed, as the lower-case type
    // below shows.
    Run(":SOUR:EAL:TYPE INV_BT00");
    EXPECT_EQ(MessageOf(ethernet::ErrorAlarmCommandTable(), ":SOURce:EALarm:TIMing:TYPE", {"ALTERNATE"}),
              "Invalid error/alarm setting: ALTERNATE");
    EXPECT_EQ(MessageOf(ethernet::ErrorAlarmCommandTable(), ":SOURce:EALarm:TYPE", {"bogus"}),
              "Invalid error/alarm setting: bogus");
}

TEST_F(RemoteErrorCommands, ARefusedGroupPutsTheSettingsBack)
{
    // The mantissa 750 differs from the default 100, so the check can tell a return to the
    // previous values from a fall back to the defaults.
    Params().SetIntValue(ID_ERROR_RATE_EXP, 2);
    Params().SetIntValue(ID_ERROR_RATE_FRAC, 750);
    RefusedGroup = 3;
    RunTable({
        {":SOUR:EAL:TYPE BIP", -310, ""},
        {":SOUR:EAL:TIM:RATE 5E-3", -310, ""},
        {":SOUR:EAL:TIM:NORM 10", -310, ""},
        {":SOUR:EAL:TIM:ERR 10", -310, ""},
    });
    EXPECT_EQ(Remote(ID_PCS_ERROR_TYPE), "INV_SH00");
    EXPECT_EQ(Int(ID_ERROR_RATE_EXP), 2);
    EXPECT_EQ(Int(ID_ERROR_RATE_FRAC), 750);
    EXPECT_EQ(Int(ID_ALTERNATE_NORMAL), 1);
    EXPECT_EQ(Int(ID_ALTERNATE_ERROR), 1);
    // Choosing a flow type also resets the flows, so undoing it takes more than the type itself:
    // 2819 must still hold 0xFFFF and not the 0 of a reset flow.
    RefusedGroup = 51;
    EXPECT_EQ(Run(":CALC:COUN:FLOW:TYPE USER_DEFINED"), -310);
    EXPECT_EQ(Remote(2816), "TEST_FRAME");
    EXPECT_EQ(Int(2819), 0xFFFF);
    // Refused groups do not enter the journal, so it stays empty throughout.
    EXPECT_TRUE(Groups.empty());
}

TEST_F(RemoteErrorCommands, ParameterHeadersKeepTheirRanges)
{
    // Each limit is tried on both sides, and a query after the refusals shows that the last
    // accepted value stands. Bit sets may be shorter than the set: with the first digit as bit 0,
    // #B101 sets bits 0 and 2 and reads back as 101 followed by 29 zeros.
    RunTable({
        {":SOURce:EALarm:TIMing:ERRor 256", 0, ""},
        {":SOUR:EAL:TIM:ERR?", 0, "256"},
        {":SOUR:EAL:TIM:ERR 257", -220, ""},
        {":SOUR:EAL:TIM:ERR 0", -220, ""},
        {":SOUR:EAL:TIM:ERR 1,2", -220, ""},
        {":SOUR:EAL:TIM:ERR?", 0, "256"},
        {":SOURce:EALarm:TIMing:BURSt 1", 0, ""},
        {":SOUR:EAL:TIM:BURS 256", 0, ""},
        {":SOUR:EAL:TIM:BURS 257", -220, ""},
        {":SOUR:EAL:TIM:BURS?", 0, "256"},
        {":CALCulate:COUNter:ETHer:OVERsize 32700", 0, ""},
        {":CALC:COUN:ETH:OVER 32701", -220, ""},
        {":CALC:COUN:ETH:OVER 1517", -220, ""},
        {":CALC:COUN:ETH:OVER?", 0, "32700"},
        {":CALC:COUN:ETH:OVER 1518", 0, ""},
        {":CALC:COUN:ETH:OVER?", 0, "1518"},
        {":CALCulate:COUNter:SERRor ON", 0, ""},
        {":CALC:COUN:SERR?", 0, "1"},
        {":CALC:COUN:SERR 2", -220, ""},
        {":CALC:COUN:SERR?", 0, "1"},
        // The lanes (20 in this build) and the trigger condition are bit
        // sets in "#B" form, the first digit bit 0.
        {":SOURce:EALarm:LANE?", 0, "#B10000000000000000000"},
        {":SOUR:EAL:LANE #B01000000000000000001", 0, ""},
        {":SOUR:EAL:LANE?", 0, "#B01000000000000000001"},
        {":SOUR:EAL:LANE #B2", -220, ""},
        {":SOUR:EAL:LANE 3", -220, ""},
        {":SOUR:EAL:LANE?", 0, "#B01000000000000000001"},
        {":CALCulate:TRIGger:CONDition?", 0, "#B" + std::string(32, '0')},
        {":CALC:TRIG:COND #B101", 0, ""},
        {":CALC:TRIG:COND?", 0, "#B101" + std::string(29, '0')},
        {":CALC:TRIG:COND #B111111111", 0, ""},
        {":CALC:TRIG:COND?", 0, "#B" + std::string(9, '1') + std::string(23, '0')},
        {":CALC:TRIG:COND #B12", -220, ""},
        {":CALC:TRIG:COND #H5", -220, ""},
        {":CALC:TRIG:COND?", 0, "#B" + std::string(9, '1') + std::string(23, '0')},
    });
    // One entry per accepted command in the order sent: the error and lane settings go out as
    // group 3, the counter and trigger settings as group 4. Queries and refused commands add
    // nothing.
    EXPECT_EQ(Groups, Groups_t({3, 3, 3, 4, 4, 4, 3, 4, 4}));
}

TEST_F(RemoteErrorCommands, AlternateNormalStopsAtTheTypesLimit)
{
    // The limit depends on the current type, so the row order matters. Choosing INV_MARKER cuts
    // the stored 7,812,500 down to 4,768. Moving on to BIP does not bring the old value back, and
    // its limit is 4,768 as well.
    RunTable({
        {":SOUR:EAL:TIM:NORM 7812500", 0, ""},
        {":SOUR:EAL:TIM:NORM?", 0, "7812500"},
        {":SOUR:EAL:TIM:NORM 7812501", -220, ""},
        {":SOUR:EAL:TIM:NORM 0", -220, ""},
        {":SOUR:EAL:TIM:NORM", -220, ""},
        {":SOUR:EAL:TIM:NORM x", -220, ""},
        {":SOUR:EAL:TIM:NORM?", 0, "7812500"},
        // Choosing the marker error lowers the length to its limit.
        {":SOUR:EAL:TYPE INV_MARKER", 0, ""},
        {":SOUR:EAL:TIM:NORM?", 0, "4768"},
        {":SOUR:EAL:TIM:NORM 4769", -220, ""},
        {":SOUR:EAL:TYPE BIP", 0, ""},
        {":SOUR:EAL:TIM:NORM 4768", 0, ""},
        {":SOUR:EAL:TIM:NORM 4769", -220, ""},
        // The invalid block types' limit lies above the parameter's own
        // maximum: that one binds.
        {":SOUR:EAL:TYPE INV_BT66", 0, ""},
        {":SOUR:EAL:TIM:NORM 156250000", 0, ""},
        {":SOUR:EAL:TIM:NORM 156250001", -220, ""},
        {":SOUR:EAL:TIM:NORM?", 0, "156250000"},
    });
}

// A rate is stored as a negative power of ten and a mantissa in hundredths. 5.5E-3 becomes
// exponent 3 and 550, and 0.3 becomes 1 and 300, as the mantissa is kept from 1.00 to 9.99. Digits
// past the second decimal are lost, so 1.234E-4 reads back as 1.23E-4. The names from the rate
// list, such as R1E_5, are taken too, in either case.
TEST_F(RemoteErrorCommands, PcsRatesSplitIntoExponentAndMantissa)
{
    struct Case {
        std::string Argument;
        std::int64_t Exponent;
        std::int64_t Frac;
        std::string Reply;
    };
    // The type is left at its default, INV_SH00, whose range from 1E-8 to 1 holds all of these
    // rates.
    const Case cases[] = {
        {"5.5E-3", 3, 550, "5.50E-3"},   {"1E-5", 5, 100, "1.00E-5"},  {"1", 0, 100, "1.00E-0"},
        {"1E-1", 1, 100, "1.00E-1"},     {"1E-2", 2, 100, "1.00E-2"},  {"1E-3", 3, 100, "1.00E-3"},
        {"1E-4", 4, 100, "1.00E-4"},     {"1E-6", 6, 100, "1.00E-6"},  {"1E-7", 7, 100, "1.00E-7"},
        {"1E-8", 8, 100, "1.00E-8"},     {"0.001", 3, 100, "1.00E-3"}, {"9.99E-4", 4, 999, "9.99E-4"},
        {"1.234E-4", 4, 123, "1.23E-4"}, {"R1E_5", 5, 100, "1.00E-5"}, {"r1e_2", 2, 100, "1.00E-2"},
        {"0.3", 1, 300, "3.00E-1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Run(":SOURce:EALarm:TIMing:RATE " + c.Argument), 0) << c.Argument;
        EXPECT_EQ(Int(ID_ERROR_RATE_EXP), c.Exponent) << c.Argument;
        EXPECT_EQ(Int(ID_ERROR_RATE_FRAC), c.Frac) << c.Argument;
        std::string reply;
        EXPECT_EQ(Run(":SOUR:EAL:TIM:RATE?", &reply), 0);
        EXPECT_EQ(reply, c.Reply) << c.Argument;
    }
    // One group for each rate set; the queries in between send none.
    EXPECT_EQ(Groups, Groups_t(std::size(cases), 3));
}

TEST_F(RemoteErrorCommands, PcsRatesStayInsideEachTypesRange)
{
    struct Case {
        const char *Type;
        // The limits are accepted, and the values next to them on the outer side refused. Top is
        // the largest rate and so has the smallest exponent.
        std::string Top, PastTop, Bottom, PastBottom;
        std::string TopReply, BottomReply;
    };
    // 1.001 must be refused although two decimals would make it 1.00, so the range has to be
    // checked on the rate as given and not on the stored digits. BIP is the one type here whose
    // top is not 1: 7.4E-6 passes and 7.41E-6 does not.
    const Case cases[] = {
        {"INV_SH00", "1", "1.01", "1E-8", "9.99E-9", "1.00E-0", "1.00E-8"},
        {"INV_SH11", "1.0", "1.001", "1.0E-8", "9.9E-9", "1.00E-0", "1.00E-8"},
        {"INV_MARKER", "1", "1.01", "1E-4", "9.99E-5", "1.00E-0", "1.00E-4"},
        {"BIP", "7.4E-6", "7.41E-6", "1E-10", "9.99E-11", "7.40E-6", "1.00E-10"},
        {"INV_BT00", "1", "1.01", "1E-9", "9.99E-10", "1.00E-0", "1.00E-9"},
        {"INV_BT2D", "1", "1.01", "1E-9", "9.99E-10", "1.00E-0", "1.00E-9"},
        {"INV_BT33", "1", "1.01", "1E-9", "9.99E-10", "1.00E-0", "1.00E-9"},
        {"INV_BT66", "1", "1.01", "1E-9", "9.99E-10", "1.00E-0", "1.00E-9"},
    };
    for (const Case &c : cases) {
        const std::string type = c.Type;
        // Each refusal follows an accepted value, and the closing query must still give the bottom
        // rate, so a refused rate that was partly stored would be seen.
        RunTable({
            {":SOUR:EAL:TYPE " + type, 0, ""},
            {":SOUR:EAL:TIM:RATE " + c.Top, 0, ""},
            {":SOUR:EAL:TIM:RATE?", 0, c.TopReply},
            {":SOUR:EAL:TIM:RATE " + c.PastTop, -220, ""},
            {":SOUR:EAL:TIM:RATE " + c.Bottom, 0, ""},
            {":SOUR:EAL:TIM:RATE?", 0, c.BottomReply},
            {":SOUR:EAL:TIM:RATE " + c.PastBottom, -220, ""},
            {":SOUR:EAL:TIM:RATE?", 0, c.BottomReply},
        });
    }
    // These rows go on from the last case, type INV_BT66 at 1.00E-9, which is the value the final
    // query expects.
    RunTable({
        {":SOUR:EAL:TIM:RATE 0", -220, ""},
        {":SOUR:EAL:TIM:RATE -1E-3", -220, ""},
        {":SOUR:EAL:TIM:RATE 2", -220, ""},
        {":SOUR:EAL:TIM:RATE x", -220, ""},
        {":SOUR:EAL:TIM:RATE nan", -220, ""},
        {":SOUR:EAL:TIM:RATE", -220, ""},
        {":SOUR:EAL:TIM:RATE 1E-3,1E-4", -220, ""},
        {":SOUR:EAL:TIM:RATE?", 0, "1.00E-9"},
    });
    EXPECT_EQ(MessageOf(ethernet::ErrorAlarmCommandTable(), ":SOURce:EALarm:TIMing:RATE", {"2"}),
              "Error Rate : parameter is out of range");
}

TEST_F(RemoteErrorCommands, EthernetRatesComeFromTheRateList)
{
    // This command picks the kind and sends a group of its own, so the journal is emptied before
    // the rates are counted.
    Run(":SOUR:EAL:TYPE BIT_ERROR");
    Groups.clear();
    // With an Ethernet error the rate must be given by its list name. The number 1E-5 is refused
    // even though it equals the rate in force, while the query still answers in number form. R1E_2
    // and R1E_10 lie outside the accepted names.
    RunTable({
        {":SOUR:EAL:TIM:RATE?", 0, "1.00E-5"},
        {":SOUR:EAL:TIM:RATE R1E_9", 0, ""},
        {":SOUR:EAL:TIM:RATE?", 0, "1.00E-9"},
        {":SOUR:EAL:TIM:RATE r1e_3", 0, ""},
        {":SOUR:EAL:TIM:RATE?", 0, "1.00E-3"},
        {":SOUR:EAL:TIM:RATE R1E_2", -220, ""},
        {":SOUR:EAL:TIM:RATE 1E-5", -220, ""},
        {":SOUR:EAL:TIM:RATE R1E_10", -220, ""},
        {":SOUR:EAL:TIM:RATE?", 0, "1.00E-3"},
    });
    EXPECT_EQ(Remote(ID_ETHERNET_ERROR_RATE), "R1E_3");
    EXPECT_EQ(Groups, Groups_t({3, 3}));
    EXPECT_EQ(MessageOf(ethernet::ErrorAlarmCommandTable(), ":SOURce:EALarm:TIMing:RATE", {"R1E_2"}),
              "Error Rate : parameter is out of range");
    // The alarm uses the Ethernet list too.
    Run(":SOUR:EAL:TYPE HIBER");
    RunTable({
        {":SOUR:EAL:TIM:RATE R1E_7", 0, ""},
        {":SOUR:EAL:TIM:RATE?", 0, "1.00E-7"},
    });
    // The PCS exponent and mantissa stay at their defaults: the Ethernet kinds keep their rate in
    // a parameter of their own.
    EXPECT_EQ(Int(ID_ERROR_RATE_EXP), 2);
    EXPECT_EQ(Int(ID_ERROR_RATE_FRAC), 100);
}

TEST_F(RemoteErrorCommands, GapDistributionStartAndStep)
{
    const auto *start = dynamic_cast<const framework::TIntParameter *>(Params().FindFromID(101));
    // The limits below are worked out from this parameter, so the test cannot go on without it.
    ASSERT_NE(start, nullptr);
    // The rule tried here is that start plus six steps may not pass max_gap. With a max_gap of
    // 100, say, the highest start would be 94 with step 1, and the widest step 16 from start 2 (98
    // / 6) but 15 from start 8 (92 / 6).
    const std::int64_t max_gap = start->MaxValue() + 6;
    const std::string last = std::to_string(max_gap - 6);
    const std::string widest = std::to_string((max_gap - 2) / 6);
    // The widest step depends on the start: the step refused with start 8 is the very one accepted
    // with start 2 a few rows earlier. Start and step are checked as a pair and stored together,
    // so after a refusal both keep their last accepted values.
    RunTable({
        {":CALCulate:COUNter:GAP?", 0, "2,1"},
        {":CALC:COUN:GAP " + last + ",1", 0, ""},
        {":CALC:COUN:GAP?", 0, last + ",1"},
        {":CALC:COUN:GAP " + std::to_string(max_gap - 5) + ",1", -220, ""},
        {":CALC:COUN:GAP 1,1", -220, ""},
        {":CALC:COUN:GAP 2," + widest, 0, ""},
        {":CALC:COUN:GAP?", 0, "2," + widest},
        {":CALC:COUN:GAP 2," + std::to_string((max_gap - 2) / 6 + 1), -220, ""},
        {":CALC:COUN:GAP 8," + std::to_string((max_gap - 8) / 6 + 1), -220, ""},
        {":CALC:COUN:GAP 8," + std::to_string((max_gap - 8) / 6), 0, ""},
        {":CALC:COUN:GAP 2,0", -220, ""},
        {":CALC:COUN:GAP 2", -220, ""},
        {":CALC:COUN:GAP 2,1,1", -220, ""},
        {":CALC:COUN:GAP?", 0, "8," + std::to_string((max_gap - 8) / 6)},
    });
    EXPECT_EQ(Groups, Groups_t({4, 4, 4}));
}

TEST_F(RemoteErrorCommands, FlowTypeResetsTheFlows)
{
    // A new type drops the flows back to a single one with value 0, whatever their number was;
    // TF_AND_UD carries two values per flow and so shows two zeros. The number of flows can be
    // read but not set here, and the attempt gives -113, the code for an unknown header.
    RunTable({
        {":CALC:COUN:FLOW:FIEL:NFID?", 0, "16"},
        {":CALCulate:COUNter:FLOW:TYPE USER_DEFINED", 0, ""},
        {":CALC:COUN:FLOW:TYPE?", 0, "USER_DEFINED"},
        {":CALC:COUN:FLOW:FIEL:ID?", 0, "MONITOR,USER_DEFINED,1,#H0"},
        {":CALC:COUN:FLOW:FIEL:NFID?", 0, "1"},
        {":CALC:COUN:FLOW:TYPE TF_AND_UD", 0, ""},
        {":CALC:COUN:FLOW:FIEL:ID?", 0, "MONITOR,TF_AND_UD,1,#H0,#H0"},
        {":CALC:COUN:FLOW:TYPE TEST_FRAME", 0, ""},
        {":CALC:COUN:FLOW:FIEL:ID?", 0, "MONITOR,TEST_FRAME,1,#H0"},
        {":CALC:COUN:FLOW:TYPE BOGUS", -220, ""},
        {":CALC:COUN:FLOW:FIEL:NFID 1", -113, ""},
        {":CALC:COUN:FLOW:TYPE?", 0, "TEST_FRAME"},
    });
    // The three accepted types each send group 51; BOGUS and the header without a set form send
    // nothing.
    EXPECT_EQ(Groups, Groups_t({51, 51, 51}));
}

TEST_F(RemoteErrorCommands, FlowValuesByType)
{
    std::string sixteen = "MONITOR,TEST_FRAME,16";
    std::string sixteenReply = sixteen;
    // The values go in as decimals and come back in hex. For i = 10 the command carries 65530 and
    // the reply #HFFFA. Together they are the sixteen highest 16-bit values, all different, as
    // equal flows are refused.
    for (int i = 0; i < 16; ++i) {
        sixteen += "," + std::to_string(0xFFF0 + i);
        sixteenReply += ",#HFFF" + std::string(1, "0123456789ABCDEF"[i]);
    }
    // The number after the type must lie from 1 to 16 and match the values that follow, and no two
    // flows may be equal. After this run of refusals the sixteen flows must still be there. The
    // last command writes a user-defined value and sets the number of flows to 1, so the query for
    // the stored type shows just the first of its old values.
    RunTable({
        {":CALC:COUN:FLOW:FIEL:ID monitor,TEST_FRAME,2,#H1,#HFFFF", 0, ""},
        {":CALC:COUN:FLOW:FIEL:ID?", 0, "MONITOR,TEST_FRAME,2,#H1,#HFFFF"},
        {":CALC:COUN:FLOW:FIEL:NFID?", 0, "2"},
        {":CALC:COUN:FLOW:FIEL:ID " + sixteen, 0, ""},
        {":CALC:COUN:FLOW:FIEL:ID?", 0, sixteenReply},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,TEST_FRAME,1,#H10000", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,TEST_FRAME,1,-1", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,TEST_FRAME,2,5,5", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,TEST_FRAME,2,5", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,TEST_FRAME,2,5,6,7", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,TEST_FRAME,0", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,TEST_FRAME,17,1", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITR,TEST_FRAME,1,5", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,BOGUS,1,5", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,TEST_FRAME,1", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID?", 0, sixteenReply},
        // The type argument says which values follow; the stored type stays.
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,USER_DEFINED,1,#H7", 0, ""},
        {":CALC:COUN:FLOW:FIEL:ID?", 0, "MONITOR,TEST_FRAME,1,#HFFF0"},
    });
    // The value went to the first user-defined flow, although the stored type is TEST_FRAME.
    EXPECT_EQ(Int(2836), 7);
    // For TF_AND_UD the values come in pairs, and it is the pair that must be unique: 1,5 and 1,6
    // may share the 1, but 1,5 twice is refused. An odd number of values leaves a flow incomplete
    // and is refused as well.
    RunTable({
        // Field values up to 2^length - 1 (16 bits by default).
        {":CALC:COUN:FLOW:TYPE USER_DEFINED", 0, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,USER_DEFINED,2,65535,0", 0, ""},
        {":CALC:COUN:FLOW:FIEL:ID?", 0, "MONITOR,USER_DEFINED,2,#HFFFF,#H0"},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,USER_DEFINED,1,65536", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,USER_DEFINED,2,9,9", -220, ""},
        {":CALC:COUN:FLOW:TYPE TF_AND_UD", 0, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,TF_AND_UD,2,1,5,1,6", 0, ""},
        {":CALC:COUN:FLOW:FIEL:ID?", 0, "MONITOR,TF_AND_UD,2,#H1,#H5,#H1,#H6"},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,TF_AND_UD,2,1,5,1,5", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,TF_AND_UD,2,1,5,2", -220, ""},
        {":CALC:COUN:FLOW:FIEL:ID?", 0, "MONITOR,TF_AND_UD,2,#H1,#H5,#H1,#H6"},
    });
    // Seven commands were accepted over both tables: three value lists in the first, then two
    // types and two value lists in the second.
    EXPECT_EQ(Groups, Groups_t(7, 51));
}

TEST_F(RemoteErrorCommands, UserDefinedFieldOfAHeaderOrTheWholeFrame)
{
    // Header and field names are taken in any case, and the header also without quotes; the reply
    // gives them in capitals with the header quoted. The offset counts from the start of the named
    // field.
    RunTable({
        {":CALC:COUN:FLOW:FIEL?", 0, "\"NONE\",ETH_TYPE,0,16"},
        {":CALCulate:COUNter:FLOW:FIELd \"ipv4\",ipv4_ttl,0,8", 0, ""},
        {":CALC:COUN:FLOW:FIEL?", 0, "\"IPV4\",IPV4_TTL,0,8"},
        {":CALC:COUN:FLOW:FIEL \"ipv4\",ipv4_ttl,7,1", 0, ""},
        {":CALC:COUN:FLOW:FIEL?", 0, "\"IPV4\",IPV4_TTL,7,1"},
    });
    // The TTL lies 176 bits into the frame: DA, SA, EtherType, 8 IPv4 bytes.
    EXPECT_EQ(Int(2817), 176 + 7);
    // 2817 holds the position in the frame and 3946 the start of the field. Their difference, 183
    // - 176 = 7, is the offset the query answers.
    EXPECT_EQ(Int(3946), 176);
    EXPECT_EQ(Int(2818), 1);
    // Offset plus length must stay within the field. The TTL has 8 bits, so 7,1 was the last fit,
    // while 0,9 and 8,1 run over. For the custom field the offset starts at 96 and the end may
    // reach bit 261,568: 261567,1 just fits and 261567,2 does not.
    RunTable({
        {":CALC:COUN:FLOW:FIEL \"ipv4\",ipv4_ttl,0,9", -220, ""},
        {":CALC:COUN:FLOW:FIEL \"ipv4\",ipv4_ttl,8,1", -220, ""},
        {":CALC:COUN:FLOW:FIEL \"ipv4\",ipv4_ttl,-1,1", -220, ""},
        {":CALC:COUN:FLOW:FIEL \"ipv4\",ipv4_ttl,0,0", -220, ""},
        {":CALC:COUN:FLOW:FIEL \"ipv4\",nosuch,0,8", -220, ""},
        {":CALC:COUN:FLOW:FIEL \"ipv4,none\",ipv4_ttl,0,8", -220, ""},
        {":CALC:COUN:FLOW:FIEL \"ipv4\",ipv4_ttl,0", -220, ""},
        {":CALC:COUN:FLOW:FIEL?", 0, "\"IPV4\",IPV4_TTL,7,1"},
        // The custom field is the whole frame, from behind DA and SA.
        {":CALC:COUN:FLOW:FIEL \"custom\",top,96,32", 0, ""},
        {":CALC:COUN:FLOW:FIEL?", 0, "\"CUSTOM\",TOP,96,32"},
        {":CALC:COUN:FLOW:FIEL CUSTOM,TOP,261567,1", 0, ""},
        {":CALC:COUN:FLOW:FIEL CUSTOM,TOP,261567,2", -220, ""},
        {":CALC:COUN:FLOW:FIEL CUSTOM,TOP,95,16", -220, ""},
        {":CALC:COUN:FLOW:FIEL CUSTOM,ETH_TYPE,96,16", -220, ""},
        {":CALC:COUN:FLOW:FIEL?", 0, "\"CUSTOM\",TOP,261567,1"},
        {":CALC:COUN:FLOW:FIEL CUSTOM,TOP,96,32", 0, ""},
    });
    EXPECT_EQ(Int(2817), 96);
    // The custom field begins at bit 0, so here position and offset are the same number.
    EXPECT_EQ(Int(3946), 0);
    EXPECT_EQ(Int(2818), 32);
    // Counted before the flow commands that follow, which would add to the journal.
    EXPECT_EQ(Groups, Groups_t(5, 51));
    // The flows follow the new length: values up to 2^32 - 1.
    RunTable({
        {":CALC:COUN:FLOW:TYPE USER_DEFINED", 0, ""},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,USER_DEFINED,1,4294967295", 0, ""},
        {":CALC:COUN:FLOW:FIEL:ID?", 0, "MONITOR,USER_DEFINED,1,#HFFFFFFFF"},
        {":CALC:COUN:FLOW:FIEL:ID MONITOR,USER_DEFINED,1,4294967296", -220, ""},
    });
}

TEST_F(RemoteErrorCommands, DecodersWriteTheSettingsAsCommands)
{
    // These settings differ from the defaults, so their decoded text has to come from the stored
    // parameters. The rows for settings left alone show the defaults.
    Run(":SOUR:EAL:TYPE BIP");
    Run(":SOUR:EAL:TIM:RATE 5.5E-7");
    Run(":CALC:COUN:FLOW:TYPE TF_AND_UD");
    // The values are given partly as decimals and partly in hex, while the decoder writes them all
    // in hex.
    Run(":CALC:COUN:FLOW:FIEL:ID MONITOR,TF_AND_UD,2,1,#HA,2,#HB");
    const framework::TAppRemote &remote = Channel().RemoteTable();
    struct Case {
        std::int32_t Tag;
        std::string Text;
    };
    // Each text is the long form of the header with the arguments a query would answer. The tag
    // selects the decoder, so a wrong tag in a command table would show up here as the wrong text.
    const Case cases[] = {
        {65, ":SOURce:EALarm:TYPE BIP"},
        {66, ":SOURce:EALarm:TIMing:TYPE SINGLE"},
        {72, ":SOURce:EALarm:TIMing:ERRor 1"},
        {73, ":SOURce:EALarm:TIMing:NORMal 1"},
        {74, ":SOURce:EALarm:TIMing:RATE 5.50E-7"},
        {67, ":SOURce:EALarm:TIMing:BURSt 1"},
        {96, ":CALCulate:COUNter:ETHer:OVERsize 1518"},
        {100, ":CALCulate:COUNter:SERRor 0"},
        {101, ":CALCulate:COUNter:GAP 2,1"},
        {2816, ":CALCulate:COUNter:FLOW:TYPE TF_AND_UD"},
        {2817, ":CALCulate:COUNter:FLOW:FIELd \"NONE\",ETH_TYPE,0,16"},
        {2819, ":CALCulate:COUNter:FLOW:FIELd:ID MONITOR,TF_AND_UD,2,#H1,#HA,#H2,#HB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(remote.Decode(framework::rtSetting, c.Tag, Params()), c.Text) << c.Tag;
}

// ---- The rules the error/alarm dialog shares ----------------------------------------

TEST(ErrorAlarmRules, RateLimitsByPcsType)
{
    struct Case {
        int Type;
        ethernet::TPcsRateExponents Exponents;
    };
    // The exponents stand without their minus sign, so Min belongs to the largest rate: BIP runs
    // from E-6 down to E-10. These are the same ranges the rate command is held to above.
    const Case cases[] = {
        {ethernet::pcsInvSh00, {0, 8, 5}},   {ethernet::pcsInvSh11, {0, 8, 5}},
        {ethernet::pcsInvMarker, {0, 4, 2}}, {ethernet::pcsBip, {6, 10, 8}},
        {ethernet::pcsInvBt00, {0, 9, 5}},   {ethernet::pcsInvBt2d, {0, 9, 5}},
        {ethernet::pcsInvBt33, {0, 9, 5}},   {ethernet::pcsInvBt66, {0, 9, 5}},
    };
    for (const Case &c : cases) {
        const ethernet::TPcsRateExponents e = ethernet::PcsRateExponents(c.Type);
        EXPECT_EQ(e.Min, c.Exponents.Min) << c.Type;
        EXPECT_EQ(e.Max, c.Exponents.Max) << c.Type;
        EXPECT_EQ(e.Preferred, c.Exponents.Preferred) << c.Type;
        // The mantissa limit at every exponent: 1.00 at E-0, 7.40 for BIP at
        // E-6, else 9.99.
        for (int exponent = 0; exponent <= 10; ++exponent) {
            // The limit is asked for at exponents outside a type's range too, and must still
            // answer by the same rule. E-0 comes first, so BIP gets 100 there like the rest.
            const int expected = exponent == 0                                 ? 100
                                 : c.Type == ethernet::pcsBip && exponent == 6 ? 740
                                                                               : 999;
            EXPECT_EQ(ethernet::PcsRateFracLimit(c.Type, exponent), expected) << c.Type << " E-" << exponent;
        }
    }
}

TEST(ErrorAlarmRules, AlternateNormalLimitByTypeAndBuild)
{
    struct Case {
        int Type;
        std::int64_t Limit100G, Limit40G;
    };
    // Types 2 and 3 have by far the shortest limit, and types 4 to 7 have one that does not depend
    // on the build.
    const Case cases[] = {
        {0, 7812500, 156250000},
        {1, 7812500, 156250000},
        {2, 4768, 9537},
        {3, 4768, 9537},
        {4, 1562500000, 1562500000},
        {5, 1562500000, 1562500000},
        {6, 1562500000, 1562500000},
        {7, 1562500000, 1562500000},
    };
    for (const Case &c : cases) {
        // The second argument selects the build: 0 is compared with the 100G column and 4 with the
        // 40G column.
        EXPECT_EQ(ethernet::AlternateNormalLimit(c.Type, 0), c.Limit100G) << c.Type;
        EXPECT_EQ(ethernet::AlternateNormalLimit(c.Type, 4), c.Limit40G) << c.Type;
    }
}

TEST(ErrorAlarmRules, TimingsTheTypesAllow)
{
    // Walks through every pairing of type and timing. Types 0 to 3 take any timing, the rest
    // Single alone. The loop relies on the timing values running without a gap from ptSingle to
    // ptAll.
    for (int type = 0; type < ethernet::kPcsErrorTypeCount; ++type)
        for (int timing = ethernet::ptSingle; timing <= ethernet::ptAll; ++timing)
            EXPECT_EQ(ethernet::PcsTimingAllowed(type, timing), timing == ethernet::ptSingle || type < 4)
                << type << "/" << timing;
}

TEST_F(RemoteErrorCommands, ConstrainErrorAlarmBringsTheSettingsInside)
{
    // The first six fields are stored before the call, and the last four are what must be found
    // after it. Kind and type are inputs that decide the limits.
    struct Case {
        int Kind, Type, Timing, Exponent, Frac;
        std::int64_t Normal;
        int TimingAfter, ExponentAfter, FracAfter;
        std::int64_t NormalAfter;
    };
    using namespace ethernet;
    // An exponent outside the type's range on either side goes to the type's smallest one: BIP
    // moves from 2 up to 6, INV_MARKER from 5 down to 0. Values already inside are left alone, so
    // BIP at E-7 keeps 999, since 740 binds at E-6 alone.
    const Case cases[] = {
        // BIP at E-2 moves to E-6, where 750 is lowered to 740.
        {eaPcsError, pcsBip, ptSingle, 2, 750, 1, ptSingle, 6, 740, 1},
        {eaPcsError, pcsBip, ptBurst, 7, 999, 5000, ptBurst, 7, 999, 4768},
        {eaPcsError, pcsBip, ptAll, 10, 999, 4768, ptAll, 10, 999, 4768},
        {eaPcsError, pcsInvMarker, ptAlternate, 5, 999, 4769, ptAlternate, 0, 100, 4768},
        {eaPcsError, pcsInvSh00, ptRate, 0, 999, 7812501, ptRate, 0, 100, 7812500},
        {eaPcsError, pcsInvSh11, ptRate, 8, 500, 7812500, ptRate, 8, 500, 7812500},
        // The invalid block types: Single only; 73's own maximum binds.
        {eaPcsError, pcsInvBt00, ptBurst, 2, 100, 156250000, ptSingle, 2, 100, 156250000},
        {eaPcsError, pcsInvBt66, ptAll, 10, 999, 1, ptSingle, 0, 100, 1},
        // Nothing is touched for the other kinds.
        {eaEthernetFrame, pcsBip, ptSingle, 2, 750, 9999, ptSingle, 2, 750, 9999},
        {eaPcsAlarm, pcsInvBt00, ptBurst, 2, 750, 9999, ptBurst, 2, 750, 9999},
    };
    framework::TParamMgr &p = Params();
    for (const Case &c : cases) {
        // The parameters are set directly and not by commands, because the commands would refuse
        // or correct these combinations before the rule could be tried.
        p.SetIntValue(ID_ERROR_ALARM_TYPE, c.Kind);
        p.SetIntValue(ID_PCS_ERROR_TYPE, c.Type);
        p.SetIntValue(ID_PCS_ERROR_TIMING, c.Timing);
        p.SetIntValue(ID_ERROR_RATE_EXP, c.Exponent);
        p.SetIntValue(ID_ERROR_RATE_FRAC, c.Frac);
        p.SetIntValue(ID_ALTERNATE_NORMAL, c.Normal);
        // The exponent has to be settled before the mantissa. In the first case 750 is allowed at
        // E-2 and becomes too large only once the exponent has moved to E-6, so the other order
        // would leave 7.50E-6, above the limit for BIP.
        ConstrainErrorAlarm(p);
        EXPECT_EQ(p.GetIntValue(ID_PCS_ERROR_TIMING, -1), c.TimingAfter) << c.Kind << "/" << c.Type;
        EXPECT_EQ(p.GetIntValue(ID_ERROR_RATE_EXP, -1), c.ExponentAfter) << c.Kind << "/" << c.Type;
        EXPECT_EQ(p.GetIntValue(ID_ERROR_RATE_FRAC, -1), c.FracAfter) << c.Kind << "/" << c.Type;
        EXPECT_EQ(p.GetIntValue(ID_ALTERNATE_NORMAL, -1), c.NormalAfter) << c.Kind << "/" << c.Type;
    }
}

} // namespace
