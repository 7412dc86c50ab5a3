// The MDIO dialog's decoders as tables: versions, module states by the MDIO
// version, and vendor texts.
#include "framework/ui/MdioSetting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

using namespace framework::ui;

TEST(MdioDecoders, VersionsAndStates)
{
    EXPECT_EQ(MdioTenthsText(12), "1.2");
    EXPECT_EQ(MdioTenthsText(0), "0.0");
    EXPECT_EQ(MdioHundredthsText(305), "3.05");
    EXPECT_EQ(MdioHundredthsText(1234), "12.34");

    struct Case {
        std::uint16_t state;
        std::uint32_t version;
        const char *text;
    };
    const Case cases[] = {
        {0x6000, 11, "0110b: Ready"},
        {0x0060, 12, "0060h: Fault State"}, // bit 6 is the highest set bit
        {0x0020, 12, "0020h: Ready State"},
        {0x0001, 13, "0001h: Initialize State"},
        {0x01FF, 12, "01FFh: High-Power-down State"},
        {0xFE00, 12, "FE00h: Unknown"}, // only bits above 8
        {0x0000, 12, "0000h: Unknown"},
        {0x0000, 11, "0000b: Default value"},
        {0x9FFF, 10, "1001b: High Power Down"},
        {0xA000, 11, "1010b: Unknown"},
        {0xF0FF, 0, "1111b: Unknown"},
        {0x0020, 0, "0000b: Default value"}, // no version: the old decoding
    };
    for (const Case &c : cases)
        EXPECT_EQ(MdioStateText(c.state, c.version), c.text) << c.state << " v" << c.version;
}

TEST(MdioDecoders, VendorTexts)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char *text;
    };
    const Case cases[] = {
        {{'A', 'C', 'M', 'E', 0, 'X'}, "ACME"},
        {{'a', 0x1F, '~', 0x7F, 0xC3, ' '}, "a.~.. "},
        {std::vector<std::uint8_t>(20, 'Z'), "ZZZZZZZZZZZZZZZZ"}, // 16 at most
        {{0, 'A'}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MdioVendorText(c.bytes), c.text);
}

} // namespace
