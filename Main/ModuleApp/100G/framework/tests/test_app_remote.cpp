// The remote command tree: registration, header lookup in long, short and
// mixed-case forms, command and query types, argument splitting, the result
// numbers of Execute, decoders, and a failing handler seen through the
// channel window's remote entry.
#include "framework/AppRemote.h"
#include "framework/Channel.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/Parameter.h"

#include "port/message.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using namespace framework;

namespace
{

using Strings = std::vector<std::string>;

// What the last handler call saw.
struct Call {
    int count = 0;
    TRemoteCommandType type = rcCommand;
    Strings params;
    std::int32_t tag = 0;
    TRemoteSender sender;
};
Call g_call;

std::int32_t record(TRemoteCommandType type, const Strings &params, Strings &response, std::int32_t tag,
                    const TRemoteSender &sender)
{
    ++g_call.count;
    g_call.type = type;
    g_call.params = params;
    g_call.tag = tag;
    g_call.sender = sender;
    // Replies are added for commands too: only a query may answer them.
    response = {"1", "2", "3"};
    return 0;
}

// Adds a reply, then fails to read its argument as a number.
std::int32_t convertError(TRemoteCommandType type, const Strings &params, Strings &response, std::int32_t tag,
                          const TRemoteSender &sender)
{
    record(type, params, response, tag, sender);
    response.push_back(IntToParamStr(0, 0, StrToIntParam(params.empty() ? "" : params[0])));
    return 0;
}

std::int32_t rangeError(TRemoteCommandType type, const Strings &params, Strings &response, std::int32_t tag,
                        const TRemoteSender &sender)
{
    record(type, params, response, tag, sender);
    throw EParamRangeError(OutOfRangeMessage("Skew", params.empty() ? "" : params[0]));
}

// Exactly one argument, echoed back for a query.
std::int32_t oneArgument(TRemoteCommandType type, const Strings &params, Strings &response, std::int32_t tag,
                         const TRemoteSender &sender)
{
    record(type, params, response, tag, sender);
    CheckParamCount(params, 1);
    response = {QuoteParamStr(UnquoteParamStr(params[0]))};
    return 0;
}

std::int32_t refused(TRemoteCommandType type, const Strings &params, Strings &response, std::int32_t tag,
                     const TRemoteSender &sender)
{
    record(type, params, response, tag, sender);
    return -221;
}

std::int32_t runtimeFailure(TRemoteCommandType, const Strings &, Strings &response, std::int32_t,
                            const TRemoteSender &)
{
    response = {"partial"};
    throw std::runtime_error("module gone");
}

std::int32_t outOfMemory(TRemoteCommandType, const Strings &, Strings &, std::int32_t, const TRemoteSender &)
{
    throw std::bad_alloc();
}

// The tree the tables below run against. ":SOUR:X" is registered after
// ":SOURce:Y" with another spelling of the shared keyword.
void registerCommands(TAppRemote &remote)
{
    remote.Add(":SOURce:SKEW:BIT", kRemoteBoth, record, 10);
    remote.Add(":SOURce:CLOCk", kRemoteCommand, record, 11);
    remote.Add(":SOURce:Y", kRemoteBoth, record, 12);
    remote.Add(":SOUR:X", kRemoteBoth, record, 13);
    remote.Add(":SOURce:STReam:HEADer:VARiable1", kRemoteBoth, record, 21);
    remote.Add(":SOURce:STReam:HEADer:VARiable2", kRemoteBoth, record, 22);
    remote.Add(":MEASure:VALue", kRemoteQuery, record, 30);
    remote.Add(":SENSe:DATA", kRemoteBoth, convertError, 40);
    remote.Add(":SENSe:RANGe", kRemoteBoth, rangeError, 41);
    remote.Add(":SENSe:COUNt", kRemoteBoth, oneArgument, 42);
    remote.Add(":SENSe:BUSY", kRemoteBoth, refused, 43);
    remote.Add(":SYSTem:FAIL", kRemoteBoth, runtimeFailure, 50);
    remote.Add(":SYSTem:MEMory", kRemoteBoth, outOfMemory, 51);
}

TEST(AppRemote, ExecuteFindsHandlersAndAnswers)
{
    struct Case {
        const char *line;
        std::int32_t result;
        const char *reply;
        std::int32_t tag; // 0: no handler may run
        TRemoteCommandType type;
        Strings params;
    } cases[] = {
        // Long, short and mixed-case forms; the leading ":" is optional.
        {":SOURce:SKEW:BIT 100", 0, "", 10, rcCommand, {"100"}},
        {":sour:skew:bit 100", 0, "", 10, rcCommand, {"100"}},
        {":SOURCE:SKEW:BIT 100", 0, "", 10, rcCommand, {"100"}},
        {"SoUrCe:sKeW:bIt 100", 0, "", 10, rcCommand, {"100"}},
        {":SOURce::SKEW:BIT 100", 0, "", 10, rcCommand, {"100"}},
        // Only the full or the exact short form matches.
        {":SOURC:SKEW:BIT 100", -113, "", 0, rcCommand, {}},
        {":SOU:SKEW:BIT 100", -113, "", 0, rcCommand, {}},
        // Path nodes, unknown and too long headers.
        {":SOURce", -113, "", 0, rcCommand, {}},
        {":SOURce:STReam:HEADer?", -113, "", 0, rcCommand, {}},
        {":SOURce:SKEW:BIT:MORE 1", -113, "", 0, rcCommand, {}},
        {":NOTHere 1", -113, "", 0, rcCommand, {}},
        {"", -113, "", 0, rcCommand, {}},
        {"?", -113, "", 0, rcCommand, {}},
        // Types the header does not allow.
        {":SOURce:CLOCk?", -113, "", 0, rcCommand, {}},
        {":SOURce:CLOCk INTernal", 0, "", 11, rcCommand, {"INTernal"}},
        {":MEASure:VALue 1", -113, "", 0, rcCommand, {}},
        // Queries answer their replies joined; commands never answer.
        {":MEAS:VAL?", 0, "1,2,3", 30, rcQuery, {}},
        {":SOURce:SKEW:BIT?", 0, "1,2,3", 10, rcQuery, {}},
        {":SOURce:SKEW:BIT ?", 0, "", 10, rcCommand, {"?"}},
        {":SOURce:SKEW:BIT? 1,2", 0, "1,2,3", 10, rcQuery, {"1", "2"}},
        // A second top-level "SOUR" is never reached: "SOUR" is the short
        // name of the first node.
        {":SOURce:Y 1", 0, "", 12, rcCommand, {"1"}},
        {":SOUR:Y 1", 0, "", 12, rcCommand, {"1"}},
        {":SOUR:X 1", -113, "", 0, rcCommand, {}},
        // A numeric suffix is part of the keyword.
        {":SOUR:STR:HEAD:VAR1 5", 0, "", 21, rcCommand, {"5"}},
        {":source:stream:header:variable2 5", 0, "", 22, rcCommand, {"5"}},
        {":SOURce:STReam:HEADer:VARiable 5", -113, "", 0, rcCommand, {}},
        {":SOUR:STR:HEAD:VAR 5", -113, "", 0, rcCommand, {}},
        {":SOUR:STR:HEAD:VAR3 5", -113, "", 0, rcCommand, {}},
        // Conversion and parameter errors: -220, nothing answered.
        {":SENS:DATA? abc", -220, "", 40, rcQuery, {"abc"}},
        {":SENS:DATA? #H1F", 0, "1,2,3,31", 40, rcQuery, {"#H1F"}},
        {":SENS:RANG 500", -220, "", 41, rcCommand, {"500"}},
        {":SENS:COUN? 1,2", -220, "", 42, rcQuery, {"1", "2"}},
        {":SENS:COUN?", -220, "", 42, rcQuery, {}},
        {":SENS:COUN? \"a,\"\"b\"\"\"", 0, "\"a,\"\"b\"\"\"", 42, rcQuery, {"a,\"b\""}},
        {":SENS:COUN?  \"a,b\" ", 0, "\"a,b\"", 42, rcQuery, {"\"a,b\""}},
        // A refusal keeps the handler's number and answers nothing.
        {":SENS:BUSY?", -221, "", 43, rcQuery, {}},
    };
    TAppRemote remote;
    registerCommands(remote);
    TParamMgr params(true);
    const TRemoteSender sender{nullptr, &params};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        g_call = Call{};
        std::string reply = "stale";
        EXPECT_EQ(remote.Execute(c.line, reply, sender), c.result);
        EXPECT_EQ(reply, c.reply);
        if (c.tag == 0) {
            EXPECT_EQ(g_call.count, 0);
            continue;
        }
        EXPECT_EQ(g_call.count, 1);
        EXPECT_EQ(g_call.tag, c.tag);
        EXPECT_EQ(g_call.type, c.type);
        EXPECT_EQ(g_call.params, c.params);
        EXPECT_EQ(g_call.sender.Params, &params);
        EXPECT_EQ(g_call.sender.Channel, nullptr);
    }
}

TEST(AppRemote, OtherExceptionsLeaveExecute)
{
    TAppRemote remote;
    registerCommands(remote);
    std::string reply = "stale";
    EXPECT_THROW(remote.Execute(":SYST:FAIL?", reply, {}), std::runtime_error);
    EXPECT_EQ(reply, "");
    EXPECT_THROW(remote.Execute(":SYST:MEM 1", reply, {}), std::bad_alloc);
}

TEST(AppRemote, RegistrationBuildsOneNodePerKeyword)
{
    TAppRemote remote;
    remote.Add(":SOURce:SKEW:BIT", kRemoteBoth, record, 1);
    remote.Add(":source:skew:LANE", kRemoteCommand, record, 2); // shares SOURce and SKEW
    remote.Add(":SOUR:X", kRemoteBoth, record, 3);              // a second top-level node
    remote.Add("", kRemoteBoth, record, 4);
    remote.Add(":::", kRemoteBoth, record, 5);

    const auto &root = remote.Root();
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[0]->LongName, "SOURce");
    EXPECT_EQ(root[0]->ShortName, "SOUR");
    EXPECT_EQ(root[0]->Entry.Handler, nullptr);
    EXPECT_EQ(root[1]->LongName, "SOUR");
    ASSERT_EQ(root[0]->List.size(), 1u);
    const auto &skew = *root[0]->List[0];
    ASSERT_EQ(skew.List.size(), 2u);
    EXPECT_EQ(skew.List[0]->LongName, "BIT");
    EXPECT_EQ(skew.List[1]->LongName, "LANE");

    TRemoteTableEntry entry;
    ASSERT_TRUE(remote.Find("SOUR:SKEW:LANE", entry));
    EXPECT_EQ(entry.Tag, 2);
    EXPECT_EQ(entry.Types, kRemoteCommand);
    EXPECT_FALSE(remote.Find("", entry));
    EXPECT_FALSE(remote.Find(":SOURce:SKEW", entry));

    // Registering a path again replaces its entry and keeps its children.
    remote.Add(":SOURCE:SKEW", kRemoteQuery, oneArgument, 7);
    ASSERT_TRUE(remote.Find(":SOUR:SKEW", entry));
    EXPECT_EQ(entry.Tag, 7);
    EXPECT_EQ(entry.Handler, &oneArgument);
    remote.Add(":SOURce:SKEW:BIT", kRemoteQuery, refused, 8);
    ASSERT_TRUE(remote.Find(":SOUR:SKEW:BIT", entry));
    EXPECT_EQ(entry.Tag, 8);
    EXPECT_EQ(entry.Handler, &refused);
    EXPECT_EQ(skew.List.size(), 2u);

    remote.Clear();
    EXPECT_TRUE(remote.Root().empty());
    EXPECT_FALSE(remote.Find(":SOUR:SKEW:BIT", entry));
}

TEST(AppRemote, SplitParameters)
{
    struct Case {
        const char *text;
        Strings params;
    } cases[] = {
        // Quoted text after a blank is an unquoted argument: trimmed, its
        // quotes kept, and its commas stay inside it.
        {R"(1, "a,b" ,x)", {"1", R"("a,b")", "x"}},
        {R"('it''s',2)", {"it's", "2"}},
        {R"(x 'p,q' ,y)", {"x 'p,q'", "y"}},
        {R"( 'p,"q' , "r')", {R"('p,"q')", R"("r')"}},
        // Leading, trailing and doubled commas; blanks.
        {",a", {"", "a"}},
        {"a,", {"a"}},
        {"a,,b", {"a", "", "b"}},
        {",", {""}},
        {"", {}},
        {" ", {""}},
        {"  1 ,  2  ", {"1", "2"}},
        // Quoted arguments: quotes removed, doubled quotes kept as one,
        // the other kind of quote is plain text.
        {R"("a,b",c)", {"a,b", "c"}},
        {R"("a""b",c)", {R"(a"b)", "c"}},
        {R"("""")", {R"(")"}},
        {R"("",x)", {"", "x"}},
        {R"("a",)", {"a"}},
        {R"('a"b,c',d)", {R"(a"b,c)", "d"}},
        {R"(" a ")", {" a "}},
        // The closing quote may stand apart from its comma or the end.
        {R"("abc" ,2)", {"abc", "2"}},
        {"\"a\" ,\t\"b\"  ", {"a", "\"b\""}},
        {R"('x'  )", {"x"}},
        // Any other lone quote is dropped and the argument goes on.
        {R"("a"b,c)", {"ab,c"}},
        {R"("a" b,c)", {"a b,c"}},
        // Unterminated quotes run to the end of the text.
        {R"("abc)", {"abc"}},
        {R"("a,b)", {"a,b"}},
        {R"(x "a,b)", {R"(x "a,b)"}},
        {R"(1,'a,b)", {"1", "a,b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitParameters(c.text), c.params);
    }
}

TEST(AppRemote, SplitCommandLineAndHeader)
{
    struct LineCase {
        const char *text;
        const char *header;
        const char *arguments;
        TRemoteCommandType type;
    } lines[] = {
        {":SOUR:SKEW:BIT 100", ":SOUR:SKEW:BIT", "100", rcCommand},
        {":SOUR:SKEW:BIT? ", ":SOUR:SKEW:BIT", "", rcQuery},
        {":SOUR:SKEW:BIT ?", ":SOUR:SKEW:BIT", "?", rcCommand},
        {"*IDN?", "*IDN", "", rcQuery},
        {":A  1, 2 ", ":A", " 1, 2 ", rcCommand},
        {" :A?", "", ":A?", rcCommand},
        {"?", "", "", rcQuery},
        {"", "", "", rcCommand},
    };
    for (const auto &c : lines) {
        SCOPED_TRACE(c.text);
        std::string header = "x", arguments = "x";
        TRemoteCommandType type = c.type == rcQuery ? rcCommand : rcQuery;
        SplitCommandLine(c.text, header, arguments, type);
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(arguments, c.arguments);
        EXPECT_EQ(type, c.type);
    }

    struct HeaderCase {
        const char *text;
        Strings pieces;
    } headers[] = {
        {":SOURce::CLOCk", {"SOURce", "CLOCk"}},
        {"SOURce:CLOCk:", {"SOURce", "CLOCk"}},
        {"::A", {"A"}},
        {":", {}},
        {"", {}},
        {"*IDN", {"*IDN"}},
    };
    for (const auto &c : headers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitCommandHeader(c.text), c.pieces);
    }

    EXPECT_EQ(JoinResponse({"1", "2", "3"}), "1,2,3");
    EXPECT_EQ(JoinResponse({"\"a b\"", ""}), "\"a b\",");
    EXPECT_EQ(JoinResponse({}), "");
}

// Decoders render "<header> <tag>" and note the parameter set they got.
const TParamMgr *g_decodedParams = nullptr;

std::string decodeA(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    g_decodedParams = &params;
    return header + " A" + std::to_string(tag);
}

std::string decodeB(const std::string &header, std::int32_t tag, TParamMgr &)
{
    return header + " B" + std::to_string(tag);
}

TEST(AppRemote, DecodeTakesTheFirstMatchingDecoder)
{
    TAppRemote remote;
    remote.AddDecoder(":SOURce:CLOCk", rtSetting, 5, decodeA);
    remote.AddDecoder(":SOURce:SKEW", rtSetting, 5, decodeB);
    remote.AddDecoder(":SOURce:NONE", rtSetting, 6, nullptr);
    remote.AddDecoder(":SOURce:LANE", rtSetting, 6, decodeB);
    remote.AddDecoder(":SOURce:STReam:STARt", rtOpeStart, 5, decodeB);
    remote.AddDecoder(":SOURce:STReam:STOP", rtOpeStop, 9, decodeA);

    TParamMgr params(true);
    struct Case {
        TRemoteDecodeType category;
        std::int32_t tag;
        const char *text;
    } cases[] = {
        {rtSetting, 5, ":SOURce:CLOCk A5"},
        {rtSetting, 6, ":SOURce:LANE B6"},
        {rtOpeStart, 5, ":SOURce:STReam:STARt B5"},
        {rtOpeStop, 9, ":SOURce:STReam:STOP A9"},
        {rtOpeStop, 5, ""},
        {rtOpeStart, 9, ""},
        {rtSetting, 7, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(remote.Decode(c.category, c.tag, params), c.text);
    }
    g_decodedParams = nullptr;
    remote.Decode(rtSetting, 5, params);
    EXPECT_EQ(g_decodedParams, &params);

    remote.Clear();
    EXPECT_TRUE(remote.Decoders().empty());
    EXPECT_EQ(remote.Decode(rtSetting, 5, params), "");
}

// A channel window whose remote entry answers from its tree.
class TreeForm : public TChannel
{
  public:
    TreeForm() : TChannel(nullptr, nullptr) { registerCommands(RemoteTable()); }

    int32_t RemoteCommand(const std::string &command, std::string &response) override
    {
        return RemoteTable().Execute(command, response, TRemoteSender{this, &Parameters()});
    }
};

TEST(AppRemote, WindowEntryAnswersEveryFailure)
{
    TreeForm form;
    struct Case {
        const char *line;
        std::int32_t result;
        const char *reply;
    } cases[] = {
        {":SOUR:SKEW:BIT?", 0, "1,2,3"}, {":SENS:DATA? abc", -220, ""}, {":SOURC:SKEW:BIT 1", -113, ""},
        {":SYST:FAIL?", -310, ""},       {":SYST:MEM 1", -310, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        g_call = Call{};
        auto call = std::make_shared<TRemoteContext>();
        call->CmdStr = c.line;
        call->RespStr = "stale";
        ASSERT_TRUE(form.PostCall(WM_APPIF_REMOTE, call));
        port::PumpPending();
        EXPECT_EQ(call->RespCode, c.result);
        EXPECT_EQ(call->RespStr, c.reply);
    }
    // The handler saw the window and its parameters.
    std::string reply;
    ASSERT_EQ(form.RemoteTable().Execute(":SOUR:Y 1", reply, {&form, &form.Parameters()}), 0);
    EXPECT_EQ(g_call.sender.Channel, &form);
    EXPECT_EQ(g_call.sender.Params, &form.Parameters());
}

} // namespace
