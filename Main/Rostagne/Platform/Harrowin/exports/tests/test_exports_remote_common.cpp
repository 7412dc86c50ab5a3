// The common-command entry point through the library, before any unit is
// connected: identification has no module to name, options none to list,
// reset and trigger no manager command to run, and the driver keeps the
// commands of its own.
#include "AmIf.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

TEST(AmIfRequestCommonCommand, WithoutUnitsOrCommands)
{
    struct Case {
        uint32_t type;
        int32_t result;
        uint32_t length; // after a call with 64
        const char *response;
    };
    const Case cases[] = {
        {1, -310, 0, "unchanged"},  // *IDN?: no unit with a module
        {14, 0, 0, ""},             // *OPT?: an empty composition has no options
        {2, 310, 64, "unchanged"},  // *RST: no measurement stop
        {13, 310, 0, "unchanged"},  // *TRG: no counter start
        {6, -500, 64, "unchanged"}, // *CLS
        {0, -500, 64, "unchanged"},
        {3, -500, 64, "unchanged"},
        {12, -500, 64, "unchanged"},
        {99, -500, 64, "unchanged"},
    };
    for (const Case &c : cases) {
        char response[64] = "unchanged";
        uint32_t length = sizeof response;
        EXPECT_EQ(AmIfRequestCommonCommand(c.type, response, &length), c.result) << c.type;
        EXPECT_EQ(length, c.length) << c.type;
        EXPECT_STREQ(response, c.response) << c.type;
    }
}

} // namespace
