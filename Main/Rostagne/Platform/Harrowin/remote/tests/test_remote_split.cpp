// Program messages split into units, and one unit taken apart and run by a
// handler derived from CQvRemote with tables of the test's own.
#include "CQvRemote.h"
#include "CQvRmRemoteCommandList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{

struct Unit {
    uint32_t kind;
    std::string text;
    bool operator==(const Unit &o) const { return kind == o.kind && text == o.text; }
};

std::ostream &operator<<(std::ostream &out, const Unit &u)
{
    return out << (u.kind == CQvRmRemoteCommand::SCPI ? "scpi:" : "native:") << u.text;
}

std::vector<Unit> SplitUnits(const char *message, const std::string &context)
{
    CQvRmRemoteCommandList list;
    list.Split(message, context);
    std::vector<Unit> units;
    for (std::size_t i = 0; i < list.GetCount(); ++i)
        units.push_back({list.GetAt(i)->GetKind(), list.GetAt(i)->GetText()});
    return units;
}

constexpr uint32_t S = CQvRmRemoteCommand::SCPI;
constexpr uint32_t N = CQvRmRemoteCommand::NATIVE;

TEST(RemoteSplit, MessagesGiveTheirUnits)
{
    struct Case {
        const char *message;
        std::string context;
        std::vector<Unit> units;
    };
    const Case cases[] = {
        {":SYST:DATE?;TIME?", "", {{S, ":SYST:DATE?"}, {S, ":SYST:TIME?"}}},
        // A unit with a path of its own keeps it, also without a leading colon.
        {":SOUR:STR:STAR:AUN;STOP:AUN", "", {{S, ":SOUR:STR:STAR:AUN"}, {S, "STOP:AUN"}}},
        // A later common command is an SCPI unit and takes the path.
        {":SYST:DATE?;*OPC", "", {{S, ":SYST:DATE?"}, {S, ":SYST:*OPC"}}},
        // A message that starts with a common command is native throughout.
        {"*RST;:SYST:TIME?;TIME?", ":SYST:", {{N, "*RST"}, {N, ":SYST:TIME?"}, {N, "TIME?"}}},
        {"  *IDN? ; TRM 1 ", "", {{N, "*IDN?"}, {N, "TRM 1"}}},
        // The context goes to the first unit only; the next takes the path of the one before.
        {"TIME?;:MOD:ID?;ID 1", ":SYST:", {{S, ":SYST:TIME?"}, {S, ":MOD:ID?"}, {S, ":MOD:ID 1"}}},
        {"DATE?;TIME?", ":SYST:", {{S, ":SYST:DATE?"}, {S, ":SYST:TIME?"}}},
        // Only the header before the first blank counts for the path.
        {"TERM 1:2", ":SYST:", {{S, ":SYST:TERM 1:2"}}},
        // ";" inside either quote does not split; the other quote does not close.
        {":MMEM:STOR 'a;b',SETUP;:SYST:TIME?", "", {{S, ":MMEM:STOR 'a;b',SETUP"}, {S, ":SYST:TIME?"}}},
        {":MMEM:REC \"x';y\";CAT?", "", {{S, ":MMEM:REC \"x';y\""}, {S, ":MMEM:CAT?"}}},
        {":MMEM:REC 'a;b", "", {{S, ":MMEM:REC 'a;b"}}},
        // Trimmed; empty units dropped, the path carried past them.
        {"   :SYST:DATE?\t;;  ;\tTIME?  ", "", {{S, ":SYST:DATE?"}, {S, ":SYST:TIME?"}}},
        // The walk ends at CR or LF.
        {":SYST:DATE?\n:SYST:TIME?", "", {{S, ":SYST:DATE?"}}},
        {":SYST:DATE?;TIME?\r;DATE?", "", {{S, ":SYST:DATE?"}, {S, ":SYST:TIME?"}}},
        // Messages without units.
        {"", ":SYST:", {}},
        {" \t ", "", {}},
        {" ;; ; ", "", {}},
        {"\r\n:SYST:TIME?", "", {}},
        {"\n", "", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitUnits(c.message, c.context), c.units) << c.message;
    EXPECT_TRUE(SplitUnits(nullptr, ":SYST:").empty());
}

TEST(RemoteSplit, PathOfAnScpiUnit)
{
    const std::pair<const char *, const char *> cases[] = {
        {":SYST:TIME?", ":SYST:"}, {"TIME?", ""},   {":SYST:TERM 1", ":SYST:"},
        {":A:B:C", ":A:B:"},       {"TRM 1:2", ""}, {"STOP:AUN", "STOP:"},
    };
    for (const auto &[text, path] : cases)
        EXPECT_EQ(CQvRmSCPICommand(text).GetPath(), path) << text;
}

// --- one unit in a handler -------------------------------------------------

const QVREMOTEKEYWORD kKeywords[] = {
    {"SYSTem", "SYST"}, {"TIME", "TIME"},  {"TERMination", "TERM"},  {"MMEMory", "MMEM"},
    {"LOG", "LOG"},     {"STARt", "STAR"}, {"ABCDEFGHIJKL", "ABCD"}, {nullptr, nullptr},
};

const QVREMOTECOMMANDDEF kCommands[] = {
    {1, ":SYST:TIME", "RTM", QVRM_FORM_QUERY, QVRM_FORM_QUERY},
    {2, ":SYST:TERM", "TRM", QVRM_FORM_QUERY | QVRM_FORM_SETTING, QVRM_FORM_QUERY | QVRM_FORM_SETTING},
    {3, ":MMEM:LOG:STAR", "", QVRM_FORM_SETTING, 0},
    {4, ":SYST:ABCD", "", QVRM_FORM_QUERY, 0},
    {5, "", "TMCNT", 0, QVRM_FORM_QUERY},
    {0, nullptr, nullptr, 0, 0},
};

// Answers with the items and the result it is given and records what it ran.
class ScriptedHandler : public CQvRemote
{
  public:
    ScriptedHandler() : CQvRemote(kCommands, kKeywords) {}

    struct Item {
        std::string text;
        bool quoted = false;
        bool integer = false;
        long value = 0;
    };
    std::vector<Item> items;
    int32_t result = 0;

    uint32_t ranId = 0;
    std::string ranParameters;
    uint32_t ranKindAndForm = 0;

  protected:
    int32_t ExecuteCommand(HQVCHANNEL, uint32_t id, const std::string &parameters,
                           uint32_t kindAndForm) override
    {
        ranId = id;
        ranParameters = parameters;
        ranKindAndForm = kindAndForm;
        for (const Item &item : items) {
            if (item.integer)
                AppendInteger(item.value);
            else
                AppendReply(item.text, item.quoted);
        }
        return result;
    }
};

ScriptedHandler::Item Text(const char *text, bool quoted = false)
{
    return {text, quoted, false, 0};
}

ScriptedHandler::Item Integer(long value)
{
    return {"", false, true, value};
}

const HQVCHANNEL kAny = reinterpret_cast<HQVCHANNEL>(static_cast<intptr_t>(-1));

TEST(RemoteHandler, HeadersFindTheirCommandOrAnswerTheError)
{
    struct Case {
        const char *unit;
        int32_t code;
        uint32_t id; // 0: the executor does not run
        uint32_t kindAndForm;
        const char *parameters;
    };
    const Case cases[] = {
        {":SYST:TIME?", 0, 1, 0x11, ""},
        // Long and short forms, any case, each node whole.
        {":system:time?", 0, 1, 0x11, ""},
        {":SYSTEM:TIME?", 0, 1, 0x11, ""},
        {":Syst:Time?", 0, 1, 0x11, ""},
        {":SYST::TIME?", 0, 1, 0x11, ""},
        {":SYSTE:TIME?", 113, 0, 0, ""},
        {":SYST:TIMEX?", 113, 0, 0, ""},
        {":SYST:TIME", 113, 0, 0, ""}, // a query-only command set
        {":MMEM:LOG:STAR?", 113, 0, 0, ""},
        {":MMEMORY:LOG:START", 0, 3, 0x21, ""},
        {":TIME", 113, 0, 0, ""}, // known nodes, no such command
        // The header's shape.
        {"SYST:TIME?", 110, 0, 0, ""},
        {":1SYST:TIME?", 110, 0, 0, ""},
        {"::SYST:TIME?", 110, 0, 0, ""},
        {":SYST:*OPC", 101, 0, 0, ""},
        {":SYST:TI-ME?", 101, 0, 0, ""},
        {":SYST?:TIME", 101, 0, 0, ""},
        // Nodes of 12 characters are looked up, 13 are too long unless an
        // unknown node comes first.
        {":SYST:ABCDEFGHIJKL?", 0, 4, 0x11, ""},
        {":SYST:ABCDEFGHIJKLM?", 112, 0, 0, ""},
        {":SYSTE:ABCDEFGHIJKLM?", 113, 0, 0, ""},
        {":ABCDEFGHIJKLM:SYSTE?", 112, 0, 0, ""},
        // Native headers: the name alone, any case.
        {"RTM?", 0, 1, 0x12, ""},
        {"rtm?", 0, 1, 0x12, ""},
        {"RTM", 113, 0, 0, ""},
        {"TRM   1 , 2 ", 0, 2, 0x22, "1 , 2"},
        {"TMCNT?", 0, 5, 0x12, ""},
        {"FOO?", 113, 0, 0, ""},
        {"?", 113, 0, 0, ""}, // an empty name matches no row without a native form
        // Parameters after the first blank, leading white space removed.
        {"  :SYST:TERM \t 1  ", 0, 2, 0x21, "1"},
        {":SYST:TERM? 'a b'", 0, 2, 0x11, "'a b'"},
        // Not a unit at all.
        {"*", 102, 0, 0, ""},
        {"* 1", 102, 0, 0, ""},
        {"", 101, 0, 0, ""},
        {" \t ", 101, 0, 0, ""},
    };
    for (const Case &c : cases) {
        ScriptedHandler handler;
        char reply[32];
        DWORD length = sizeof reply;
        EXPECT_EQ(handler.Execute(kAny, c.unit, reply, &length), c.code) << c.unit;
        EXPECT_EQ(handler.ranId, c.id) << c.unit;
        EXPECT_EQ(handler.ranKindAndForm, c.kindAndForm) << c.unit;
        EXPECT_EQ(handler.ranParameters, c.parameters) << c.unit;
    }
}

TEST(RemoteHandler, RefusesMissingArguments)
{
    ScriptedHandler handler;
    char reply[8];
    DWORD length = sizeof reply;
    EXPECT_EQ(handler.Execute(kAny, nullptr, reply, &length), 101);
    EXPECT_EQ(handler.Execute(nullptr, ":SYST:TIME?", reply, &length), 101);
    EXPECT_EQ(handler.Execute(kAny, ":SYST:TIME?", nullptr, &length), 101);
    EXPECT_EQ(handler.Execute(kAny, ":SYST:TIME?", reply, nullptr), 101);
    EXPECT_EQ(handler.ranId, 0u);
}

TEST(RemoteHandler, RepliesAreItemsSeparatedByCommas)
{
    struct Case {
        const char *unit;
        std::vector<ScriptedHandler::Item> items;
        const char *reply;
    };
    const Case cases[] = {
        {":SYST:TIME?", {Integer(12), Integer(4), Integer(-5)}, "12,4,-5"},
        // A native query's reply starts with its header as received.
        {"rtm?", {Text("26,01,02")}, "rtm 26,01,02"},
        {"TMCNT?", {Text("000123")}, "TMCNT 000123"},
        // A native setting's does not.
        {"TRM 1", {Text("x")}, "x"},
        {":SYST:TERM?", {Text("a", true), Integer(3), Text("b,c", true)}, "\"a\",3,\"b,c\""},
        {":SYST:TERM", {}, ""},
    };
    for (const Case &c : cases) {
        ScriptedHandler handler;
        handler.items = c.items;
        char reply[32];
        std::memset(reply, '#', sizeof reply);
        DWORD length = sizeof reply;
        ASSERT_EQ(handler.Execute(kAny, c.unit, reply, &length), 0) << c.unit;
        EXPECT_EQ(length, std::strlen(c.reply)) << c.unit;
        EXPECT_STREQ(reply, c.reply) << c.unit;
    }
}

TEST(RemoteHandler, OverflowAnswers310WithTheNeededLength)
{
    // "12,34,56": 8 bytes.
    const std::vector<ScriptedHandler::Item> items = {Text("12"), Text("34"), Text("56")};
    struct Case {
        DWORD capacity;
        int32_t code;
        const char *written; // the buffer's first 8 bytes after the call
    };
    const Case cases[] = {
        {5, 310, "12,34###"},
        {0, 310, "########"},
        // An exact fit is a reply without a terminator.
        {8, 0, "12,34,56"},
    };
    for (const Case &c : cases) {
        ScriptedHandler handler;
        handler.items = items;
        char reply[9];
        std::memset(reply, '#', sizeof reply);
        DWORD length = c.capacity;
        EXPECT_EQ(handler.Execute(kAny, ":SYST:TIME?", reply, &length), c.code) << c.capacity;
        EXPECT_EQ(length, 8u) << c.capacity;
        EXPECT_EQ(std::string(reply, 8), c.written) << c.capacity;
        EXPECT_EQ(reply[8], '#') << c.capacity;
    }
}

TEST(RemoteHandler, ExecutorErrorsPassUnchanged)
{
    for (int32_t code : {220, 108, -221, 310}) {
        ScriptedHandler handler;
        handler.items = {Text("partial")};
        handler.result = code;
        char reply[16];
        DWORD length = sizeof reply;
        EXPECT_EQ(handler.Execute(kAny, ":SYST:TERM 5", reply, &length), code);
        EXPECT_EQ(length, 0u) << code;
        EXPECT_EQ(handler.ranParameters, "5");
    }
}

} // namespace
