/*
 * Checks how program message text becomes commands, replies and queued errors. The lower tests
 * drive UnitAssembler and parse_unit directly: the assembler splits one unit into header and
 * parameters and carries the header path from unit to unit, so the order of its calls matters. The
 * tests on Session send whole messages or byte streams and look at the replies, the units handed
 * to the manager, the input errors and the error queue. Two further tables pin the mapping from
 * internal codes to SCPI numbers and the reduction of those numbers to the ones reported.
 */
#include "scpi/errors.h"
#include "scpi/parser.h"
#include "scpi_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scpi;
using testing_remote::Session;

namespace
{

// Assembles the text as the only unit of its message (both flags true), so no header path from an
// earlier unit plays a part. The check on assembly is not fatal because the function has to return
// a result.
ParseResult parse_one(const std::string &text)
{
    UnitAssembler a;
    AssembledUnit u;
    EXPECT_EQ(a.assemble(text, true, true, &u), AssemblyError::None) << text;
    return parse_unit(u);
}

// One header with what parse_unit should make of it. A value of -1 stands for no accepted number,
// as in queries and refused parameters; path holds the register levels between STAT and the final
// keyword.
struct ParseCase {
    const char *text;
    UnitKind kind;
    int number;
    long value;
    int error; // the SCPI number or, when 0, the number of the internal code
    ParseClass cls;
    std::vector<std::string> path;
};

class ParseTable : public ::testing::TestWithParam<ParseCase>
{
};

} // namespace

TEST_P(ParseTable, Classifies)
{
    const ParseCase &c = GetParam();
    ParseResult r = parse_one(c.text);
    EXPECT_EQ(r.kind, c.kind);
    // For units left to the manager the number and value are not compared; the zeros in those rows
    // are only fillers.
    if (c.kind != UnitKind::Manager) {
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.value, c.value);
    }
    // A SCPI number set by the parser wins; otherwise the internal code is translated. A code
    // without a row gives 0 and would look like no error here.
    int error = r.scpi_number != 0 ? r.scpi_number : (r.code != 0 ? number_for_code(r.code) : 0);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(r.cls, c.cls);
    EXPECT_EQ(r.register_path, c.path);
}

using K = UnitKind;
using C = ParseClass;
// Range and syntax are told apart: "*SRE 256" is a well-formed number out of range and gives -220
// as an execution error, while "*SRE 1X" gives -121 as a command error. Register levels come back
// in the spelling sent, so OPERATION is not shortened to OPER.
INSTANTIATE_TEST_SUITE_P(
    Headers, ParseTable,
    ::testing::Values(
        ParseCase{"*ESE 32", K::Common, kEse, 32, 0, C::Command, {}},
        ParseCase{"*ese 1", K::Common, kEse, 1, 0, C::Command, {}},
        ParseCase{"*ESE?", K::Common, kEseQuery, -1, 0, C::Query, {}},
        ParseCase{"*ESE +007", K::Common, kEse, 7, 0, C::Command, {}},
        ParseCase{"*SRE 256", K::Common, kSre, -1, -220, C::ExecutionError, {}},
        ParseCase{"*SRE -1", K::Common, kSre, -1, -220, C::ExecutionError, {}},
        ParseCase{"*SRE 1,2", K::Common, kSre, -1, -108, C::CommandError, {}},
        ParseCase{"*SRE 1X", K::Common, kSre, -1, -121, C::CommandError, {}},
        ParseCase{"*SRE 99999999999999999999", K::Common, kSre, -1, -220, C::ExecutionError, {}},
        ParseCase{"*ESE", K::Common, kEse, -1, -108, C::CommandError, {}},
        ParseCase{"*ESR? 3", K::Common, kEsrQuery, -1, -108, C::CommandError, {}},
        ParseCase{"*XYZ", K::Manager, 0, 0, -113, C::Command, {}},
        ParseCase{"SYST:ERR?", K::Internal, kSystError, -1, 0, C::Query, {}},
        ParseCase{":SYSTEM:ERROR?", K::Internal, kSystError, -1, 0, C::Query, {}},
        ParseCase{"syst:vers?", K::Internal, kSystVersion, -1, 0, C::Query, {}},
        ParseCase{"SYST:ERR:NEXT?", K::Manager, 0, 0, -113, C::Query, {}},
        ParseCase{"SYST:ERR", K::Manager, 0, 0, -113, C::Command, {}},
        ParseCase{"STAT:PRES", K::Internal, kStatPreset, -1, 0, C::Command, {}},
        ParseCase{"STAT:OPER:PRES", K::Manager, 0, 0, -113, C::Command, {}},
        ParseCase{"STAT:QUES?", K::Internal, kStatEvent, -1, 0, C::Query, {"QUES"}},
        ParseCase{"STAT:OPER:EVEN?", K::Internal, kStatEvent, -1, 0, C::Query, {"OPER"}},
        ParseCase{"STATUS:OPERATION:ENABLE 16", K::Internal, kStatEnable, 16, 0, C::Command, {"OPERATION"}},
        ParseCase{"STAT:OPER:ENAB 65536", K::Internal, kStatEnable, -1, -220, C::ExecutionError, {"OPER"}},
        ParseCase{"STAT:OPER:COND?", K::Internal, kStatCondition, -1, 0, C::Query, {"OPER"}},
        ParseCase{"STAT:QUES:NTRANSITION?", K::Internal, kStatNtrQuery, -1, 0, C::Query, {"QUES"}},
        ParseCase{
            "STAT:OPER:INST:ISUM:PTR 4", K::Internal, kStatPtr, 4, 0, C::Command, {"OPER", "INST", "ISUM"}},
        ParseCase{"STATUSXXXXXXX:OPER?", K::Manager, 0, 0, -113, C::Query, {}},
        ParseCase{"SENS:FREQ 1", K::Manager, 0, 0, -113, C::Command, {}}));

TEST(UnitAssembler, HeaderPathKindsAndParameters)
{
    UnitAssembler a;
    AssembledUnit u;
    // The second flag says that this is the first unit of the message, the third that it is the
    // last. More units follow here, so the path "STAT:OPER" is kept and "PTR?" is completed from
    // it.
    ASSERT_EQ(a.assemble("STAT:OPER:ENAB 1", true, false, &u), AssemblyError::None);
    EXPECT_EQ(a.path(), "STAT:OPER");
    ASSERT_EQ(a.assemble("PTR?", false, true, &u), AssemblyError::None);
    EXPECT_EQ(u.header_kind, HeaderKind::Relative);
    EXPECT_EQ(u.full_header, "STAT:OPER:PTR?");
    EXPECT_EQ(u.message, "PTR?"); // the manager sees the raw text
    EXPECT_EQ(a.path(), "");      // a relative unit that ends the message clears it

    ASSERT_EQ(a.assemble(":syst:err?", true, false, &u), AssemblyError::None);
    EXPECT_EQ(u.header_kind, HeaderKind::Absolute);
    EXPECT_EQ(u.full_header, ":SYST:ERR?");
    EXPECT_EQ(a.path(), ":SYST");
    // A header classed as Common drops the stored path even in the middle of a message.
    ASSERT_EQ(a.assemble("TRM?", false, false, &u), AssemblyError::None);
    EXPECT_EQ(u.header_kind, HeaderKind::Common);
    EXPECT_EQ(a.path(), "");

    // Blanks, tabs and the CR around the unit are stripped, but the two spaces inside the quotes
    // must survive.
    ASSERT_EQ(a.assemble("\t MMEM:NAME\t\"a  b\"  \r", true, true, &u), AssemblyError::None);
    EXPECT_EQ(u.full_header, "MMEM:NAME");
    EXPECT_EQ(u.parameters, "\"a  b\"");
    EXPECT_TRUE(u.has_parameters);
    EXPECT_EQ(u.levels, 1);

    // A new program message starts at the root again.
    ASSERT_EQ(a.assemble("SENS:FREQ 1", true, false, &u), AssemblyError::None);
    // The unit before left the path open, so FREQ would be relative to it if the first-unit flag
    // did not start it at the root. It counts as Absolute although it has no leading colon.
    ASSERT_EQ(a.assemble("*OPC", true, true, &u), AssemblyError::None);
    ASSERT_EQ(a.assemble("FREQ", true, true, &u), AssemblyError::None);
    EXPECT_EQ(u.header_kind, HeaderKind::Absolute);
}

TEST(UnitAssembler, RefusesEmptyAndOverlongUnits)
{
    UnitAssembler a;
    AssembledUnit u;
    EXPECT_EQ(a.assemble("   ", true, true, &u), AssemblyError::EmptyHeader);
    EXPECT_EQ(a.assemble("", true, true, &u), AssemblyError::EmptyHeader);
    // The unit's length is judged before its header: this text is all header, yet the result is
    // UnitTooLong. The next line fills the limit exactly, since "A " takes two of the characters.
    EXPECT_EQ(a.assemble(std::string(kMaxUnitLength + 1, 'A'), true, true, &u), AssemblyError::UnitTooLong);
    EXPECT_EQ(a.assemble("A " + std::string(kMaxUnitLength - 2, 'p'), true, true, &u), AssemblyError::None);
    EXPECT_EQ(a.assemble(std::string(kMaxFullHeader + 1, 'A'), true, true, &u), AssemblyError::HeaderTooLong);

    // A path that outgrows its buffer is refused, and the path is dropped.
    std::string level(1000, 'L');
    // The first unit stores a path of 1000 + 1 + 1000 = 2001 characters, which fits. The relative
    // unit after it would bring the path to 3002.
    ASSERT_EQ(a.assemble(level + ":" + level + ":X 1", true, false, &u), AssemblyError::None);
    EXPECT_EQ(a.assemble(level + ":X 1", false, false, &u), AssemblyError::HeaderTooLong);
    EXPECT_EQ(a.path(), "");
}

TEST(ProgramMessages, HandlerAndManagerUnits)
{
    struct Case {
        const char *message;
        const char *replies;
        std::vector<std::string> to_manager;
    };
    // A ";" inside quotes does not split a unit. The manager gets "FREQ:CENT 2" as sent, without
    // the SENS path in front. The 129 from *ESR? is 128 (power on) plus 1 (operation complete, set
    // by *OPC).
    const Case cases[] = {
        {"*ESE 32;*ESE?", "32", {}},
        {"STAT:OPER:ENAB 1;PTR?", "65535", {}},
        {"SYST:ERR?", "0,\"No error\"", {}},
        {":SYST:ERR?", "0,\"No error\"", {}},
        {"SYST:ERROR?", "0,\"No error\"", {}},
        {"SYST:VERS?", "1999.0", {}},
        {"SYST:ERR:NEXT?", "", {"SYST:ERR:NEXT?"}},
        {"MMEM:NAME \"a;b\";*OPC;*ESR?", "129", {"MMEM:NAME \"a;b\""}},
        {"SENS:FREQ 1;FREQ:CENT 2", "", {"SENS:FREQ 1", "FREQ:CENT 2"}},
        {"*OPC?;", "1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Session s;
        EXPECT_EQ(s.run(c.message), c.replies);
        EXPECT_EQ(s.manager_units, c.to_manager);
        // Units passed to the manager leave the queue empty too, although parse_unit gives -113
        // for a header such as SYST:ERR:NEXT?.
        EXPECT_EQ(s.model.error_count(), 0u);
    }
}

TEST(ProgramMessages, ErrorsReachTheQueueReduced)
{
    struct Case {
        const char *message;
        const char *error;
        int esr_bit;
    };
    // Errors arrive in their reduced form: "*ESE 3X" fails in the parser with -121 and is queued
    // as -104. The bits are those of the standard event status register, 0x10 for execution errors
    // and 0x20 for command errors.
    const Case cases[] = {
        {"*SRE 256", "-220,\"Parameter error\"", 0x10},
        {"*SRE 1,2", "-108,\"Parameter not allowed\"", 0x20},
        {"*ESE 3X", "-104,\"Data type error\"", 0x20},
        {" ;*OPC", "-110,\"Command header error\"", 0x20},
        {"STAT:NOPE:COND?", "-113,\"Undefined header\"", 0x20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Session s;
        // A new session already has the power-on bit set; reading the register clears it, so what
        // is read below comes from this message.
        s.model.read_and_clear_esr();
        s.run(c.message);
        EXPECT_EQ(s.model.read_and_clear_esr() & c.esr_bit, c.esr_bit);
        EXPECT_EQ(s.model.next_error(), c.error);
        // One bad unit must queue exactly one error.
        EXPECT_EQ(s.model.next_error(), "0,\"No error\"");
    }
}

TEST(ProgramMessages, OverlongUnitIsAnInputErrorAndTheNextMessageWorks)
{
    Session s;
    std::string huge(UnitInput::kBufferSize + 10, 'A');
    EXPECT_EQ(s.run(huge + ";*ESE 4"), "");
    EXPECT_EQ(s.input_errors, 1);
    EXPECT_EQ(s.model.next_error(), "-110,\"Command header error\"");
    // Past the transfer block's Message, but within the input buffer.
    EXPECT_EQ(s.run(std::string(kMaxUnitLength + 1, 'B')), "");
    // The count runs on within the session, so 2 means one more error for this unit.
    EXPECT_EQ(s.input_errors, 2);
    EXPECT_EQ(s.run("*ESE 4;*ESE?"), "4");
}

TEST(UnitAssembler, LimitsOnBothSides)
{
    struct Case {
        const char *what;
        std::string unit;
        AssemblyError result;
        std::size_t path; // the stored path's length afterwards
    };
    // "A " and parameters: the unit's whole length counts.
    auto unit_of = [](std::size_t n) { return "A " + std::string(n - 2, 'p'); };
    // A header path of n characters: the header up to its last ":".
    auto path_of = [](std::size_t n) { return std::string(n, 'P') + ":X 1"; };
    // The sizes are written out, so a changed constant fails here while the checks built on
    // kMaxUnitLength would follow it. A header without a colon becomes the path itself, hence
    // length 1 for "A"; a refused unit leaves the path empty.
    const Case cases[] = {
        {"unit 20,479", unit_of(20479), AssemblyError::None, 1},
        {"unit 20,480", unit_of(20480), AssemblyError::UnitTooLong, 0},
        {"path 2,047", path_of(2047), AssemblyError::None, 2047},
        {"path 2,048", path_of(2048), AssemblyError::HeaderTooLong, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UnitAssembler a;
        AssembledUnit u;
        EXPECT_EQ(a.assemble(c.unit, true, false, &u), c.result);
        EXPECT_EQ(a.path().size(), c.path);
    }
}

TEST(ErrorTables, EveryCodeMapsToItsNumber)
{
    // Several codes share a number, so the mapping cannot be turned round.
    const std::pair<int, int> rows[] = {
        {1, -113},
        {2, -120},
        {3, -120},
        {4, -120},
        {5, -130},
        {6, -140},
        {7, -140},
        {8, -120},
        {9, -150},
        {10, -160},
        {11, -140},
        {12, -108},
        {13, -104},
        {14, -103},
        {15, -100},
        {16, -100},
        {20, -222},
        {21, -222},
        {22, -220},
        {30, -201},
        {40, -221},
        {41, -310},
        // Codes without a row give no number.
        {0, 0},
        {17, 0},
        {19, 0},
        {23, 0},
        {31, 0},
        {42, 0},
    };
    for (const auto &[code, number] : rows)
        EXPECT_EQ(number_for_code(code), number) << "code " << code;
}

TEST(ErrorTables, EveryNumberIsReducedToItsReportAndClass)
{
    struct Row {
        int number, reported, cls;
    };
    // The class belongs to the reported number, not to the one passed in: -105 is reported as -220
    // and so has class 2. For numbers that are kept, -1xx, -2xx and -3xx give 1, 2 and 3, and
    // others give 0.
    const Row rows[] = {
        {-100, -110, 1},
        {-101, -104, 1},
        {-102, -102, 1},
        {-103, -102, 1},
        {-104, -104, 1},
        {-105, -220, 2},
        {-108, -108, 1},
        {-109, -220, 2},
        {-110, -110, 1},
        {-111, -102, 1},
        {-112, -112, 1},
        {-120, -220, 2},
        {-121, -104, 1},
        {-130, -220, 2},
        {-140, -220, 2},
        {-150, -220, 2},
        {-160, -220, 2},
        {-200, -221, 2},
        {-220, -220, 2},
        {-221, -221, 2},
        {-222, -220, 2},
        {-300, -221, 2},
        {-310, -310, 3},
        {-350, -350, 3},
        {-400, -220, 2},
        {-410, -220, 2},
        {-420, -220, 2},
        {-430, -220, 2},
        {-999, -220, 2},
        {-144, -220, 2},
        // Not reduced: -113 and numbers without a row keep their number and range class.
        {-113, -113, 1},
        {-106, -106, 1},
        {-201, -201, 2},
        {-301, -301, 3},
        {-440, -440, 0},
        {5, 5, 0},
    };
    for (const Row &r : rows) {
        Reduced got = reduce_error(r.number);
        EXPECT_EQ(got.number, r.reported) << r.number;
        EXPECT_EQ(got.cls, r.cls) << r.number;
    }
}

// Building a std::string from a plain pointer would stop at the first NUL. The array's size N
// counts the closing NUL, so N - 1 keeps the embedded ones: "A\0B" has N = 4 and gives 3
// characters.
template <std::size_t N> std::string with_nul(const char (&text)[N])
{
    return std::string(text, N - 1);
}

TEST(ProgramMessages, BadUnitsFailAloneAndBlocksGoOn)
{
    struct Case {
        std::string stream;
        std::vector<std::string> replies; // per message
        int input_errors;
        std::vector<std::string> to_manager;
    };
    // A refused unit closes its message with an empty reply, and what follows its ";" answers as a
    // message of its own: one LF, two replies. In "#15abcde" the 1 is the number of length digits
    // and the 5 the length, so five bytes belong to the block; the manager's unit ends before
    // them.
    const Case cases[] = {
        // A NUL makes its own unit fail; the next messages run.
        {with_nul("*ESE 3\0\n*ESE 9;*ESE?\n*ESE?\n"), {"", "9", "9"}, 1, {}},
        {with_nul("*ESE 1\0;*ESE 2;*ESE?\n"), {"", "2"}, 1, {}},
        {with_nul("*ESE 4;\0*ESE 5;*ESE?\n"), {"", "4"}, 1, {}},
        // The message goes on after a block followed by ";".
        {"DATA #15abcde;*ESE 7;*ESE?\n", {"7"}, 0, {"DATA #15"}},
        {"DATA #15abcde\r\n*ESE?\n", {"", "0"}, 0, {"DATA #15"}},
        // An empty unit behind ";" ends the message; one in front is refused.
        {"*ESE 5;;*ESE?\n", {"", "5"}, 0, {}},
        {";*ESE?\n", {"", "0"}, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stream);
        Session s;
        EXPECT_EQ(s.run_stream(c.stream), c.replies);
        EXPECT_EQ(s.input_errors, c.input_errors);
        EXPECT_EQ(s.manager_units, c.to_manager);
        // Each input error must have queued one -110, and nothing else may be left behind them.
        for (int i = 0; i < c.input_errors; ++i)
            EXPECT_EQ(s.model.next_error(), "-110,\"Command header error\"");
        EXPECT_EQ(s.model.next_error(), "0,\"No error\"");
    }
}

TEST(ProgramMessages, ABlockInsideADroppedUnitDoesNotEndTheDropping)
{
    Session s;
    // "#11z" is a complete one-byte block inside the overlong unit. Dropping must still run to the
    // LF and take "*ESE 1" with it, so the next message reads 0.
    std::string stream(143400, 'A');
    stream += " #11zX;*ESE 1\n*ESE?\n";
    EXPECT_EQ(s.run_stream(stream), (std::vector<std::string>{"", "0"}));
    EXPECT_EQ(s.input_errors, 1);
}

TEST(ProgramMessages, AnOverlongRunOfHashesIsDroppedWhateverWhereTheBufferEnds)
{
    // Each "#" asks for one more byte; wherever the buffer's last byte falls
    // the unit is dropped up to its LF and the next message runs.
    for (std::size_t lead = 0; lead < 3; ++lead) {
        SCOPED_TRACE(lead);
        Session s;
        // The hashes alone exceed the buffer by four bytes, so the unit overflows with any lead;
        // the lead only shifts which byte of the run comes last in the buffer.
        std::string stream = std::string(lead, 'A') + std::string(UnitInput::kBufferSize + 4, '#');
        stream += "\n*ESE 1;*ESE?\n";
        EXPECT_EQ(s.run_stream(stream), (std::vector<std::string>{"", "1"}));
        EXPECT_EQ(s.input_errors, 1);
    }
}
