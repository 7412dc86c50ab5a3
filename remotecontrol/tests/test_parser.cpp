#include "scpi/errors.h"
#include "scpi/parser.h"
#include "scpi_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scpi;
using testing_remote::Session;

namespace {

ParseResult parse_one(const std::string &text)
{
    UnitAssembler a;
    AssembledUnit u;
    EXPECT_EQ(a.assemble(text, true, true, &u), AssemblyError::None) << text;
    return parse_unit(u);
}

struct ParseCase {
    const char *text;
    UnitKind kind;
    int number;
    long value;
    int error; // the SCPI number or, when 0, the number of the internal code
    ParseClass cls;
    std::vector<std::string> path;
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

} // namespace

TEST_P(ParseTable, Classifies)
{
    const ParseCase &c = GetParam();
    ParseResult r = parse_one(c.text);
    EXPECT_EQ(r.kind, c.kind);
    if (c.kind != UnitKind::Manager) {
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.value, c.value);
    }
    int error = r.scpi_number != 0 ? r.scpi_number : (r.code != 0 ? number_for_code(r.code) : 0);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(r.cls, c.cls);
    EXPECT_EQ(r.register_path, c.path);
}

using K = UnitKind;
using C = ParseClass;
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
        ParseCase{"STAT:OPER:INST:ISUM:PTR 4", K::Internal, kStatPtr, 4, 0, C::Command, {"OPER", "INST", "ISUM"}},
        ParseCase{"STATUSXXXXXXX:OPER?", K::Manager, 0, 0, -113, C::Query, {}},
        ParseCase{"SENS:FREQ 1", K::Manager, 0, 0, -113, C::Command, {}}));

TEST(UnitAssembler, HeaderPathKindsAndParameters)
{
    UnitAssembler a;
    AssembledUnit u;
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
    ASSERT_EQ(a.assemble("TRM?", false, false, &u), AssemblyError::None);
    EXPECT_EQ(u.header_kind, HeaderKind::Common);
    EXPECT_EQ(a.path(), "");

    ASSERT_EQ(a.assemble("\t MMEM:NAME\t\"a  b\"  \r", true, true, &u), AssemblyError::None);
    EXPECT_EQ(u.full_header, "MMEM:NAME");
    EXPECT_EQ(u.parameters, "\"a  b\"");
    EXPECT_TRUE(u.has_parameters);
    EXPECT_EQ(u.levels, 1);

    // A new program message starts at the root again.
    ASSERT_EQ(a.assemble("SENS:FREQ 1", true, false, &u), AssemblyError::None);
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
    EXPECT_EQ(a.assemble(std::string(kMaxUnitLength + 1, 'A'), true, true, &u), AssemblyError::UnitTooLong);
    EXPECT_EQ(a.assemble("A " + std::string(kMaxUnitLength - 2, 'p'), true, true, &u), AssemblyError::None);
    EXPECT_EQ(a.assemble(std::string(kMaxFullHeader + 1, 'A'), true, true, &u), AssemblyError::HeaderTooLong);

    // A path that outgrows its buffer is refused, and the path is dropped.
    std::string level(1000, 'L');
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
        s.model.read_and_clear_esr();
        s.run(c.message);
        EXPECT_EQ(s.model.read_and_clear_esr() & c.esr_bit, c.esr_bit);
        EXPECT_EQ(s.model.next_error(), c.error);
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
    EXPECT_EQ(s.input_errors, 2);
    EXPECT_EQ(s.run("*ESE 4;*ESE?"), "4");
}
