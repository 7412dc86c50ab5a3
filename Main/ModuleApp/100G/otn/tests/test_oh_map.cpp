/*
 * Checks the overhead byte map, the code-to-text functions, the byte formatters and the layout of
 * the trace and fault records. The map tests put a TRunningBuild in scope first, because the map
 * lookups take only a layer and their answer follows the build that is active. One helper renders
 * the byte grid as text to compare with a golden string, and another walks the label list and
 * checks it against the same grid. The text, formatter and record tests need no build and compare
 * results with literal values.
 */
#include "RunningBuild.h"
#include "otn/engine/CalcOTN.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace otn;
using namespace otn_test;

namespace
{

// The sets are compared for equality, so an overwrite-only byte gives 'O'. No golden row has that
// letter, so such a byte shows up as a mismatch.
char FlagsChar(TOhLabelFlags flags)
{
    if (flags == TOhLabelFlags{ofPreset, ofOverwrite})
        return 'B';
    if (flags == TOhLabelFlags{ofPreset})
        return 'P';
    if (flags == TOhLabelFlags{ofOverwrite})
        return 'O';
    return '-';
}

// The map row by row, each field as "name:" and one flag letter a byte (B
// preset and overwrite, P preset only, - none), read off the byte grid.
std::string MapText(std::uint8_t layer)
{
    std::string text;
    for (int row = 1; row <= 4; ++row) {
        // Starting from null in every row makes the first cell open a field, so the name is
        // printed again even if a label ran on from the row above.
        POhLabelInfo field = nullptr;
        for (int col = 1; col <= 16; ++col) {
            const TOhByteInfo *cell = GetOhByte(layer, row, col);
            // The message takes the place of the whole map, so the comparison with the golden text
            // fails and names the first bad cell.
            if (cell == nullptr || cell->Label == nullptr)
                return "no cell " + std::to_string(row) + "," + std::to_string(col);
            // Labels are compared by address and not by name, which keeps neighbours of the same
            // name apart: "RES:BB RES:B RES:B" is three labels at columns 13-14, 15 and 16.
            if (cell->Label != field) {
                field = cell->Label;
                text += (col == 1 ? "" : " ") + field->Name + ":";
            }
            text += FlagsChar(cell->Flags);
        }
        text += "\n";
    }
    return text;
}

// Every label covers exactly the cells that point at it, in label order.
void ExpectLabelsMatchTheGrid(std::uint8_t layer)
{
    const int count = GetOhLabelCount(layer);
    int covered = 0;
    for (int i = 0; i < count; ++i) {
        POhLabelInfo label = GetOhLabel(layer, i);
        // A failed assertion leaves only this helper; the calling test goes on with its next map.
        ASSERT_NE(label, nullptr);
        // The rights live on the cells, since the two ends of a field can differ from its middle,
        // as in "SM:B-B". The label's own set stays empty.
        EXPECT_TRUE(label->Flags.Empty()) << label->Name;
        // A TCM number other than zero and the TCM kind must come together; one without the other
        // fails.
        EXPECT_EQ(label->TcmNo != 0, label->Kind == olTCM) << label->Name;
        for (int k = 0; k < label->Width; ++k) {
            const TOhByteInfo *cell = GetOhByte(layer, label->Row, label->Col + k);
            ASSERT_NE(cell, nullptr) << label->Name;
            EXPECT_EQ(cell->Label, label) << label->Name;
            EXPECT_EQ(cell->Index, k) << label->Name;
            ++covered;
        }
    }
    // The grid has 4 rows of 16 bytes, so the label widths must add up to 64.
    EXPECT_EQ(covered, 64);
    // The index one past the last label and a negative index both give null.
    EXPECT_EQ(GetOhLabel(layer, count), nullptr);
    EXPECT_EQ(GetOhLabel(layer, -1), nullptr);
}

const char *const kRows23 = "RES:BB PM&TCM:- TCM/ACT:B TCM6:B-B TCM5:B-B TCM4:B-B FTFL:B ";

struct MapCase {
    int mode;
    TMappingLayer layer;
    // The label count, which is the number of "name:" entries in the golden text. For example, 7 +
    // 9 + 7 + 6 over the four rows gives 29; the low-order maps have 27 because one seven-byte
    // Fixed Stuff field replaces SM, GCC0 and RES.
    int labels;
    std::string golden;
};

const MapCase kMaps[] = {
    {kQuillan, mlOtuH, 29,
     "FAS:BBBBB- MFAS:- SM:B-B GCC0:BB RES:BB RES:B RES:B\n"
     "RES:BB PM&TCM:- TCM/ACT:B TCM6:B-B TCM5:B-B TCM4:B-B FTFL:B RES:B RES:B\n"
     "TCM3:B-B TCM2:B-B TCM1:B-B PM:B-B EXP:BB RES:B RES:B\n"
     "GCC1:BB GCC2:BB APS/PCC:BBBB RES:BBBBBB PSI:B RES:B\n"},
    // OTU3 keeps the sixth FAS byte.
    {kWistrel, mlOtuH, 29,
     "FAS:BBBBBB MFAS:- SM:B-B GCC0:BB RES:BB RES:B RES:B\n"
     "RES:BB PM&TCM:- TCM/ACT:B TCM6:B-B TCM5:B-B TCM4:B-B FTFL:B RES:B RES:B\n"
     "TCM3:B-B TCM2:B-B TCM1:B-B PM:B-B EXP:BB RES:B RES:B\n"
     "GCC1:BB GCC2:BB APS/PCC:BBBB RES:BBBBBB PSI:B RES:B\n"},
    {kFennick, mlOtuH, 29,
     "FAS:BBBBB- MFAS:- SM:B-B GCC0:BB RES:BB JC4:- JC1:-\n"
     "RES:BB PM&TCM:- TCM/ACT:B TCM6:B-B TCM5:B-B TCM4:B-B FTFL:B JC5:- JC2:-\n"
     "TCM3:B-B TCM2:B-B TCM1:B-B PM:B-B EXP:BB JC6:- JC3:-\n"
     "GCC1:BB GCC2:BB APS/PCC:BBBB RES:BBBBBB PSI:P RES:P\n"},
    {kHollisk, mlOtuH, 29,
     "FAS:BBBBB- MFAS:- SM:B-B GCC0:BB RES:BB JC4:- JC1:-\n"
     "RES:BB PM&TCM:- TCM/ACT:B TCM6:B-B TCM5:B-B TCM4:B-B FTFL:B JC5:- JC2:-\n"
     "TCM3:B-B TCM2:B-B TCM1:B-B PM:B-B EXP:BB JC6:- JC3:-\n"
     "GCC1:BB GCC2:BB APS/PCC:BBBB RES:BBBBBB PSI:P OMFI:-\n"},
    {kDrabwell, mlOduL, 27,
     "FAS:BBBBBB MFAS:- Fixed Stuff:------- JC4:- JC1:-\n"
     "RES:BB PM&TCM:- TCM/ACT:B TCM6:B-B TCM5:B-B TCM4:B-B FTFL:B JC5:- JC2:-\n"
     "TCM3:B-B TCM2:B-B TCM1:B-B PM:B-B EXP:BB JC6:- JC3:-\n"
     "GCC1:BB GCC2:BB APS/PCC:BBBB RES:BBBBBB PSI:P RES:P\n"},
    {kGarvenot, mlOduL, 27,
     "FAS:BBBBBB MFAS:- Fixed Stuff:------- RES:P JC1:-\n"
     "RES:BB PM&TCM:- TCM/ACT:B TCM6:B-B TCM5:B-B TCM4:B-B FTFL:B RES:P JC2:-\n"
     "TCM3:B-B TCM2:B-B TCM1:B-B PM:B-B EXP:BB RES:P JC3:-\n"
     "GCC1:BB GCC2:BB APS/PCC:BBBB RES:BBBBBB PSI:P NJO:-\n"},
};

} // namespace

TEST(OtnOverheadMap, EachMapHasItsFieldsAndRights)
{
    for (const MapCase &c : kMaps) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " layer " + std::to_string(c.layer));
        // Must stay alive through the checks below, which name a layer but no mode.
        TRunningBuild build(c.mode);
        EXPECT_EQ(MapText(static_cast<std::uint8_t>(c.layer)), c.golden);
        EXPECT_EQ(GetOhLabelCount(static_cast<std::uint8_t>(c.layer)), c.labels);
        ExpectLabelsMatchTheGrid(static_cast<std::uint8_t>(c.layer));
    }
}

TEST(OtnOverheadMap, FieldsCarryTheirKindsAndTheGridEndsAtItsEdges)
{
    TRunningBuild build(kQuillan);
    // Rows and columns count from 1. In row 2 the fields before FTFL take 2 + 1 + 1 + 3 + 3 + 3 =
    // 13 bytes, which puts it at column 14.
    const TOhByteInfo *ftfl = GetOhByte(mlOtuH, 2, 14);
    ASSERT_NE(ftfl, nullptr);
    EXPECT_EQ(ftfl->Label->Name, "FTFL");
    EXPECT_EQ(ftfl->Label->Kind, olFTFL);
    EXPECT_EQ(ftfl->Label->Width, 1);

    // Column 11 is the middle of PM, which spans columns 10 to 12: Col still gives the start of
    // the field, Index is 11 - 10 = 1, and this byte has no rights.
    const TOhByteInfo *pm = GetOhByte(mlOtuH, 3, 11);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->Label->Name, "PM");
    EXPECT_EQ(pm->Label->Kind, olPM);
    EXPECT_EQ(pm->Label->Col, 10);
    EXPECT_EQ(pm->Index, 1);
    EXPECT_TRUE(pm->Flags.Empty());

    struct Kind {
        int row, col;
        TOhLabelKind kind;
        // Zero for fields that are not TCM.
        int tcm;
    };
    for (const Kind &k :
         {Kind{1, 8, olSM, 0}, Kind{2, 5, olTCM, 6}, Kind{2, 11, olTCM, 4}, Kind{3, 1, olTCM, 3},
          Kind{3, 7, olTCM, 1}, Kind{4, 15, olPSI, 0}, Kind{1, 1, olOther, 0}}) {
        const TOhByteInfo *cell = GetOhByte(mlOtuH, k.row, k.col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Label->Kind, k.kind) << k.row << "," << k.col;
        EXPECT_EQ(cell->Label->TcmNo, k.tcm) << k.row << "," << k.col;
    }

    // One step outside each edge: rows 0 and 5, columns 0 and 17, then both coordinates negative.
    for (auto [row, col] : {std::pair{0, 1}, {5, 1}, {1, 0}, {1, 17}, {-1, -1}})
        EXPECT_EQ(GetOhByte(mlOtuH, row, col), nullptr) << row << "," << col;
    // Only the HO and LO layers have a map, and LO only where the build has it.
    for (int l : {0, 2, 3, 5, 6, 16}) {
        const auto layer = static_cast<std::uint8_t>(l);
        // The layer is printed as an int because a uint8_t would be streamed as a character.
        EXPECT_EQ(BuildOhStructure(layer), nullptr) << int(layer);
        EXPECT_EQ(GetOhLabelCount(layer), 0) << int(layer);
        EXPECT_EQ(GetOhLabel(layer, 0), nullptr) << int(layer);
        EXPECT_EQ(GetOhByte(layer, 1, 1), nullptr) << int(layer);
    }
}

TEST(OtnOverheadMap, MapsAreKeptSoTheirPointersStayValid)
{
    // Declared outside the blocks so that the pointer outlives the build it was obtained under.
    const TOhStructure *drabwell_ho = nullptr;
    {
        TRunningBuild build(kDrabwell);
        drabwell_ho = BuildOhStructure(mlOtuH);
        ASSERT_NE(drabwell_ho, nullptr);
        EXPECT_TRUE(drabwell_ho->Valid);
        EXPECT_EQ(BuildOhStructure(mlOtuH), drabwell_ho);
    }
    {
        TRunningBuild build(kQuillan);
        // The first map still exists here, so a different address proves that the other build got
        // its own map and did not refill the old one.
        EXPECT_NE(BuildOhStructure(mlOtuH), drabwell_ho);
    }
    TRunningBuild build(kDrabwell);
    EXPECT_EQ(BuildOhStructure(mlOtuH), drabwell_ho);
    // Bytes counts from 0, so [3][15] is row 4, column 16. The label is read through the pointer
    // taken under the first build.
    EXPECT_EQ(drabwell_ho->Bytes[3][15].Label->Name, "OMFI");
}

TEST(OtnOverheadTexts, CodesGiveTheirTextsAndOthersTheFallbackWhenAsked)
{
    using TextFn = void (*)(std::uint8_t, bool, std::string &);
    struct Case {
        TextFn fn;
        int code;
        bool show;
        const char *text;
    };
    // The flag matters only for codes without a text of their own: fault code 3 gives "Reserved"
    // when asked and an empty string otherwise. The fallback word depends on the function,
    // "Unused" for payload types. Codes 128 and 143 are the tested ends of the proprietary range,
    // with 127 and 144 just outside it.
    const Case cases[] = {
        {FtflFaultText, 0, false, "No Fault"},
        {FtflFaultText, 2, false, "Signal Degrade"},
        {FtflFaultText, 3, true, "Reserved"},
        {FtflFaultText, 3, false, ""},
        {PayloadTypeText, 0, false, ""},
        {PayloadTypeText, 0, true, "Unused"},
        {PayloadTypeText, 7, false, "1000BASE-X into OPU0 mapping"},
        {PayloadTypeText, 17, false, "Bit stream without octet timing mapping"},
        {PayloadTypeText, 18, true, "Unused"},
        {PayloadTypeText, 33, false, "ODU multiplex structure supporting ODTUk.ts or ODTUk.ts and ODTUjk"},
        {PayloadTypeText, 85, false, "Not available"},
        {PayloadTypeText, 102, false, "Not available"},
        {PayloadTypeText, 255, false, "Not available"},
        {PayloadTypeText, 127, true, "Unused"},
        {PayloadTypeText, 128, false, "Reserved codes for proprietary use"},
        {PayloadTypeText, 0x81, false, "Reserved codes for proprietary use"},
        {PayloadTypeText, 143, false, "Reserved codes for proprietary use"},
        {PayloadTypeText, 144, false, ""},
        {PayloadTypeText, 253, false, "NULL test signal mapping"},
        {PayloadTypeText, 254, false, "PRBS test signal mapping"},
        {OduStatText, 1, false, "Normal path signal"},
        {OduStatText, 0, true, "Reserved"},
        {OduStatText, 7, false, "ODUk-AIS"},
        {TcmStatText, 0, false, "no source TC"},
        {TcmStatText, 2, false, "in use with IAE"},
        {TcmStatText, 3, true, "Reserved"},
        {TcmStatText, 4, false, ""},
        {TcmStatText, 6, false, "ODUk-OCI"},
    };
    for (const Case &c : cases) {
        // The old content proves that the function replaces the string even when the result is
        // empty.
        std::string text = "stale";
        c.fn(static_cast<std::uint8_t>(c.code), c.show, text);
        EXPECT_EQ(text, c.text) << c.code << (c.show ? " shown" : "");
    }

    struct Upi {
        int pti, upi;
        bool show;
        const char *text;
    };
    // The same upi means different things under different pti values: 1 is "Frame-mapped Ethernet"
    // under pti 0 but a client signal fail under pti 4.
    for (const Upi &c :
         {Upi{0, 1, false, "Frame-mapped Ethernet"}, Upi{5, 6, false, "Transparent Gbit Ethernet"},
          Upi{0, 7, true, "Reserved"}, Upi{0, 14, false, ""},
          Upi{5, 21, false, "Transparent transcoded FC-1200"},
          Upi{4, 3, false, "Client defect clear indication (DCI)"}, Upi{4, 6, true, "Reserved"},
          Upi{4, 1, false, "Client signal fail (loss of client signal)"}, Upi{1, 1, true, "Reserved"},
          Upi{2, 1, false, ""}}) {
        std::string text = "stale";
        GfpUpiText(static_cast<std::uint8_t>(c.pti), static_cast<std::uint8_t>(c.upi), c.show, text);
        EXPECT_EQ(text, c.text) << c.pti << "/" << c.upi;
    }
}

TEST(OtnOverheadTexts, BytesFormatAsHexPrintableAndBinary)
{
    const std::vector<std::uint8_t> data = {0x00, 0x4F, 0x54, 0x4E, 0x7F, 0xA5, 0x20};
    std::string text;
    HexBytesText(data, 1, text, " ", 3);
    EXPECT_EQ(text, "4F 54 4E");
    HexBytesText(data, 5, text, ":", 10); // only up to the last byte
    EXPECT_EQ(text, "A5:20");
    // The skipped indexes still use up the count: four entries from -2 are -2, -1, 0 and 1, and
    // only the last two yield bytes.
    HexBytesText(data, -2, text, "", 4); // indexes before the data are left out
    EXPECT_EQ(text, "004F");
    HexBytesText(data, 0, text, " ", 0);
    EXPECT_EQ(text, "");

    const std::vector<std::uint8_t> valid = {1, 1, 0, 1};
    // Here the count comes before the start index, the reverse of HexBytesText.
    FormatHexBytes(data, valid, text, " ", 6, 0);
    EXPECT_EQ(text, "00 4F -- 4E -- --");      // entry 0 and past the validity array
    FormatHexBytes(data, {}, text, " ", 2, 4); // no validity array: all valid
    EXPECT_EQ(text, "7F A5");

    AsciiBytesText(data, 0, text, '.', 7);
    // 0x00, 0x7F and 0xA5 are replaced, while the space 0x20 counts as printable and stays.
    EXPECT_EQ(text, ".OTN.. ");
    AsciiBytesText(data, 2, text, '?', 2);
    EXPECT_EQ(text, "TN");
    // Without a start and a count the whole vector is formatted.
    AsciiBytesText(data, text, '_');
    EXPECT_EQ(text, "_OTN__ ");
    // Five entries from index 1: entry 2 is marked invalid, and entries 4 and 5 lie past the
    // validity array, so these three become '*'.
    FormatAsciiBytes(data, valid, text, '*', 5, 1);
    EXPECT_EQ(text, "O*N**");

    struct Bin {
        int value, bits, group;
        char sep;
        const char *text;
    };
    // The low bits are taken, highest first: 0x0A in 4 bits is "1010". A group of 0 means no
    // separators, 0 bits give an empty string, and a request for 12 bits stops at the 8 a byte
    // has.
    for (const Bin &c : {Bin{0x0A, 8, 4, ' ', "0000 1010"}, Bin{0x0A, 4, 0, ' ', "1010"},
                         Bin{0xC5, 8, 2, '_', "11_00_01_01"}, Bin{0x05, 3, 1, ',', "1,0,1"},
                         Bin{0xFF, 0, 4, ' ', ""}, Bin{0x81, 12, 8, ' ', "10000001"}}) {
        std::string bits;
        BinaryText(static_cast<std::uint8_t>(c.value), c.bits, c.group, bits, c.sep);
        EXPECT_EQ(bits, c.text) << c.value << "/" << c.bits;
    }
}

TEST(OtnOverheadRecords, TraceAndFaultRecordsHaveTheirByteLayout)
{
    TOhTTI tti;
    tti.SAPI.B0() = 0x11;
    tti.SAPI.ISC()[0] = 'J';
    tti.DAPI.NS()[0] = 'N';
    tti.Ope[31] = 0x7E;
    // Reading the record as raw bytes shows that there is no padding: SAPI starts at 0, DAPI at 16
    // and Ope at 32, so Ope[31] is byte 63.
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(&tti);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 'J');
    EXPECT_EQ(bytes[16 + 4], 'N');
    EXPECT_EQ(bytes[63], 0x7E);
    EXPECT_EQ(tti.SAPI.ISC().size(), 3u);
    // Together with B0 and the 3 bytes of ISC, these 12 fill the 16 bytes before DAPI.
    EXPECT_EQ(tti.SAPI.NS().size(), 12u);

    TohFTFL ftfl;
    ftfl.Backward.FIF() = 2;
    ftfl.Forward.OIF()[0] = 'X';
    ftfl.Forward.OSF()[0] = 'Y';
    const auto *f = reinterpret_cast<const std::uint8_t *>(&ftfl);
    // Forward takes the first 128 bytes: one ahead of OIF, 9 for OIF from byte 1 and 118 for OSF
    // from byte 10. Backward therefore starts at 128 with its FIF.
    EXPECT_EQ(f[128], 2);
    EXPECT_EQ(f[1], 'X');
    EXPECT_EQ(f[10], 'Y');
    EXPECT_EQ(ftfl.Forward.OIF().size(), 9u);
    EXPECT_EQ(ftfl.Forward.OSF().size(), 118u);
}
