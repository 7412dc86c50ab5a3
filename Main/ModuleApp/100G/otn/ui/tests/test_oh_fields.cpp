// The overhead editors' window-free parts: the third byte's fields, the hex
// byte cells, the character texts and the country-code table.
#include "otn/ui/CcInfo.h"
#include "otn/ui/OhFields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{

using namespace otn;

// Each kind is run through all 256 values, so the split into fields must keep every bit of the
// byte, the reserved ones included.
TEST(ThirdByte, EncodeOfDecodeGivesEveryByteBack)
{
    for (TOhLabelKind kind : {olSM, olPM, olTCM})
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(EncodeThirdByte(kind, DecodeThirdByte(kind, static_cast<std::uint8_t>(v))), v)
                << "kind " << kind;
}

TEST(ThirdByte, FieldsOfSmAndStatusKinds)
{
    // 0xF5 is 1111 0 1 01: BEI takes the high four bits, BDI the next one, and for SM the rest
    // splits into one bit and two.
    const TThirdByte sm = DecodeThirdByte(olSM, 0xF5);
    EXPECT_EQ(sm.Bei, 0xF);
    EXPECT_EQ(sm.Bdi, 0);
    EXPECT_EQ(sm.Field3, 1); // IAE
    EXPECT_EQ(sm.Field4, 1); // RES 01
    // 0x9E is 1001 1 110. For PM the low three bits form one field, so Field3 is 6 and Field4 has
    // no bits left.
    const TThirdByte pm = DecodeThirdByte(olPM, 0x9E);
    EXPECT_EQ(pm.Bei, 0x9);
    EXPECT_EQ(pm.Bdi, 1);
    EXPECT_EQ(pm.Field3, 6); // STAT 110
    EXPECT_EQ(pm.Field4, 0);
    // Fields wider than their bits are cut.
    EXPECT_EQ(EncodeThirdByte(olTCM, {0x1F, 3, 0xF, 3}), 0xFF);
    // 2 is binary 10 and 4 is 100. Cut to one bit and two bits, both leave 0.
    EXPECT_EQ(EncodeThirdByte(olSM, {0, 0, 2, 4}), 0x00);
}

TEST(HexCells, KeysValidationAndReadBack)
{
    EXPECT_EQ(HexCellKey('a'), 'A');
    EXPECT_EQ(HexCellKey('7'), '7');
    EXPECT_EQ(HexCellKey('G'), '\0');
    EXPECT_EQ(HexCellKey(' '), '\0');

    const struct {
        const char *typed;
        const char *shown;
        bool valid;
    } cases[] = {{"a", "0A", true},  {"", "00", true},    {" 7 ", "07", true},
                 {"fF", "FF", true}, {"G1", "G1", false}, {"123", "123", false}};
    for (const auto &c : cases) {
        // NormaliseHexCell rewrites its argument, so each case works on its own copy. A text it
        // rejects, such as "G1", stays as typed.
        std::string text = c.typed;
        EXPECT_EQ(NormaliseHexCell(text), c.valid) << c.typed;
        EXPECT_EQ(text, c.shown) << c.typed;
    }
    EXPECT_EQ(ReadHexCell("0A"), 0x0A);
    EXPECT_EQ(ReadHexCell("ff"), 0xFF);
    // Bad text reads as 0. "1 " is bad here although NormaliseHexCell trims blanks, so cell texts
    // need normalising first.
    for (const char *bad : {"", "G1", "1 ", "-1", "100"})
        EXPECT_EQ(ReadHexCell(bad), 0) << bad;
    EXPECT_EQ(HexCellText(0x0B), "0B");
}

TEST(CharacterTexts, WrittenPaddedAndShownWithDots)
{
    std::array<std::uint8_t, 12> ns{};
    WriteCharacters(ns, "ABC");
    EXPECT_EQ(std::string(ns.begin(), ns.end()), "ABC         ");
    // A character, not its UTF-8 bytes: "é" is one byte 0xE9, shown as ".".
    std::array<std::uint8_t, 3> cc{};
    // Four characters go into three bytes, so the Z is dropped.
    WriteCharacters(cc, "\xC3\xA9XYZ");
    EXPECT_EQ(cc, (std::array<std::uint8_t, 3>{0xE9, 'X', 'Y'}));
    EXPECT_EQ(CharacterText(cc), ".XY");
    // 0x20 and 0x7E are the ends of the range shown as it is; their outer neighbours become dots.
    const std::array<std::uint8_t, 4> odd{0x1F, 0x20, 0x7E, 0x7F};
    EXPECT_EQ(CharacterText(odd), ". ~.");
}

TEST(CountryCodes, TableOrderAndNames)
{
    ASSERT_EQ(CountryCodeCount(), 238);
    EXPECT_EQ(CountryCodeInfo(0).Code, "ABW");
    EXPECT_EQ(CountryCodeInfo(237).Code, "ZWE");
    for (int i = 1; i < CountryCodeCount(); ++i) {
        const TCountryCodeInfo info = CountryCodeInfo(i);
        // Strictly less also rules out a code listed twice.
        EXPECT_LT(CountryCodeInfo(i - 1).Code, info.Code) << i;
        EXPECT_EQ(info.Code.size(), 3u) << i;
        EXPECT_FALSE(info.Name.empty()) << info.Code;
        EXPECT_EQ(info.Name.find(", "), std::string::npos) << info.Code;
        for (char c : info.Name)
            EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80 && (c < 'a' || c > 'z')) << info.Code;
    }
    for (int outside : {-1, 238}) {
        EXPECT_EQ(CountryCodeInfo(outside).Code, "");
        EXPECT_EQ(CountryCodeInfo(outside).Name, "");
    }
    // An unlisted code gives "(missing)", which can't be confused with the empty name of an index
    // outside the table.
    const auto name = [](const std::string &code) {
        for (int i = 0; i < CountryCodeCount(); ++i)
            if (CountryCodeInfo(i).Code == code)
                return CountryCodeInfo(i).Name;
        return std::string("(missing)");
    };
    EXPECT_EQ(name("KOR"), "KOREA,REPUBLIC OF");
    EXPECT_EQ(name("TWN"), "TAIWAN,PROVINCE OF CHINA");
    EXPECT_EQ(name("FXX"), "FRANCE,METROPOLITAN");
    EXPECT_EQ(name("SGS"), "SOUTH GEORGIA AND THE SOUTH SANDWICH ISLANDS");
    EXPECT_EQ(name("ROM"), "ROMANIA");
    EXPECT_EQ(name("CIV"), "COTE D'IVOIRE");
    EXPECT_EQ(name("JPN"), "JAPAN");
    EXPECT_EQ(name("ROU"), "(missing)");
}

} // namespace
