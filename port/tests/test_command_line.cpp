/*
 * Compares the tokens of splitCommandLine with a table of expected lists.
 */
#include "port/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(CommandLineSplit, GivesTheArgumentsOfTheCommandLine)
{
    struct Case {
        const char *text;
        std::vector<std::string> tokens;
    };
    // Backslashes are special only before a quote: each pair gives one, and an odd one left over
    // makes the quote literal. Two before a quote therefore give one backslash and open a quoted
    // part; three give a backslash and a plain quote. Shell characters are ordinary text.
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"1 40GbE_Fr OTU4_No /N", {"1", "40GbE_Fr", "OTU4_No", "/N"}},
        {"  1\t\t2   3 ", {"1", "2", "3"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"a b\"y", {"xa by"}},
        {"\"\" a", {"", "a"}},
        {"\"unterminated a b", {"unterminated a b"}},
        {"\"a \"\"q\"\" b\"", {"a \"q\" b"}},
        {R"(a\b c\\d)", {R"(a\b)", R"(c\\d)"}},
        {R"(\"a b)", {"\"a", "b"}},
        {R"(\\"a b")", {R"(\a b)"}},
        {R"(\\\"a b)", {R"(\"a)", "b"}},
        {R"(end\)", {R"(end\)"}},
        {"$(touch x) ;rm `y` |z &", {"$(touch", "x)", ";rm", "`y`", "|z", "&"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(port::splitCommandLine(c.text), c.tokens) << c.text;
}

} // namespace
