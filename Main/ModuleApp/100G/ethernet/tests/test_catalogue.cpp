/*
 * Checks the frame catalogue built by BuildFrameFormatDef and the engine code that works on it.
 * One pair of tests walks the layers, headers and fields in definition order and compares them
 * with tables written by hand, so both content and order are fixed. Further tests turn
 * comma-separated header IDs into a TFrameStructure and back, and check lengths and checksums
 * against values worked out apart from the engine. The last test lays out each possible header
 * stack. Where a TFrameData is used, it is given the catalogue before its header list and its
 * fields are filled in.
 */
#include "engine/FrameData.h"
#include "engine/FrameDef100G.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ethernet;
using framework::TMemoryStream;

namespace
{

std::unique_ptr<TFrameFormatDef> Catalogue()
{
    // The unique_ptr makes the caller the sole owner. Tests hand the raw pointer from def.get() to
    // TFrameData objects declared after def, and C++ destroys locals in reverse order, so the
    // catalogue outlives the frames that were given its address.
    return BuildFrameFormatDef();
}

} // namespace

// Flattens the layer and header loops into one running index over a single table, so a header that
// is missing, added, moved or put in another layer shows up as a mismatch at its position.
TEST(Catalogue, LayersAndHeaders)
{
    auto def = Catalogue();
    // Mirrors what is compared for one header. The ID is the key that header lists use. Name may
    // be shared by several headers of a layer, and component is an empty string where the header
    // has no separate component name, as for NONE or IPV4.
    struct Row {
        const char *layer, *id, *name, *component;
        int bytes;
    };
    // The order must follow the catalogue, layer by layer, because rows are matched by position
    // and not looked up by ID. The sizes can be worked out by hand: MPLS_TP3 is 14 bytes of
    // addresses and type, 3 tags of 4 bytes and a 4-byte control word, which gives 30, while
    // MPLS_TP3_NOCW stops at 26.
    const Row rows[] = {
        {"MPLS-TP", "MPLS_TP1_NOCW", "MPLS-TP", "MPLS-TP w/o CW (1)", 18},
        {"MPLS-TP", "MPLS_TP2_NOCW", "MPLS-TP", "MPLS-TP w/o CW (2)", 22},
        {"MPLS-TP", "MPLS_TP3_NOCW", "MPLS-TP", "MPLS-TP w/o CW (3)", 26},
        {"MPLS-TP", "MPLS_TP4_NOCW", "MPLS-TP", "MPLS-TP w/o CW (4)", 30},
        {"MPLS-TP", "MPLS_TP5_NOCW", "MPLS-TP", "MPLS-TP w/o CW (5)", 34},
        {"MPLS-TP", "MPLS_TP1", "MPLS-TP", "MPLS-TP (1)", 22},
        {"MPLS-TP", "MPLS_TP2", "MPLS-TP", "MPLS-TP (2)", 26},
        {"MPLS-TP", "MPLS_TP3", "MPLS-TP", "MPLS-TP (3)", 30},
        {"MPLS-TP", "MPLS_TP4", "MPLS-TP", "MPLS-TP (4)", 34},
        {"MPLS-TP", "MPLS_TP5", "MPLS-TP", "MPLS-TP (5)", 38},
        {"PBB", "B_TAG", "PBB", "PBB (B-Tag)", 22},
        {"PBB", "I_TAG", "PBB", "PBB (I-Tag Only)", 18},
        {"Ethernet", "NONE", "Ethernet", "", 14},
        {"Ethernet", "VLAN1", "Ethernet", "VLAN(1)", 18},
        {"Ethernet", "VLAN2", "Ethernet", "VLAN(2)", 22},
        {"MPLS", "MPLS1", "MPLS", "MPLS(1)", 4},
        {"MPLS", "MPLS2", "MPLS", "MPLS(2)", 8},
        {"MPLS", "MPLS3", "MPLS", "MPLS(3)", 12},
        {"IP", "IPV4", "IPv4", "", 20},
        {"IP", "IPV6", "IPv6", "", 40},
        {"IP", "ARP", "ARP", "", 28},
        {"ICMP", "ICMPV4_ECHO", "ICMPv4", "ICMPv4 (Echo)", 8},
        {"ICMP", "ICMPV6_ECHO", "ICMPv6", "ICMPv6 (Echo)", 8},
        {"ICMP", "ICMPV6_NS", "ICMPv6", "ICMPv6 (NS)", 32},
        {"ICMP", "ICMPV6_NA", "ICMPv6", "ICMPv6 (NA)", 32},
    };
    // Declared outside both loops and advanced by the inner one, so it counts headers across
    // layers and does not restart at each layer.
    std::size_t i = 0;
    for (std::size_t l = 0; l < def->Count(); ++l) {
        const TFrameLayer &layer = def->Layer(l);
        // Each layer has to be optional. The stack test at the end relies on this when it leaves
        // out layers in every combination and still expects Validate to accept the result.
        EXPECT_TRUE(layer.AllowEmpty) << layer.Name;
        for (std::size_t h = 0; h < layer.Count(); ++h, ++i) {
            // An ASSERT and not an EXPECT, because the lines below index rows[i]. A catalogue with
            // more headers than rows ends the test here instead of reading past the array.
            ASSERT_LT(i, std::size(rows));
            const TFrameHeader &header = layer.Header(h);
            SCOPED_TRACE(rows[i].id);
            EXPECT_EQ(layer.Name, rows[i].layer);
            EXPECT_EQ(header.ID, rows[i].id);
            EXPECT_EQ(header.Name, rows[i].name);
            EXPECT_EQ(header.ComponentName, rows[i].component);
            // TotalSize is in bytes, whereas the field table further down counts bits. The two
            // tables can be checked against each other: in MPLS_TP1 the last field starts at bit
            // 160 and is 16 bits wide, so the header ends at bit 176, which is the 22 bytes listed
            // here.
            EXPECT_EQ(header.TotalSize(), rows[i].bytes);
        }
    }
    // Catches the opposite case to the bound check in the loop: rows left over because the
    // catalogue has fewer headers than the table.
    EXPECT_EQ(i, std::size(rows));
}

namespace
{

// These four sets are the flag combinations the field table uses. They are compared for equality
// with the flags of the definition, so a flag too many fails just as a missing one does.
constexpr TFieldFlags kNone{};
// The one set here that contains ffHidden, so in the table a hidden field also carries ffRo and
// ffNoModifier. It is used for values such as the bottom-of-stack bit, the IPv4 version and the
// checksums.
constexpr TFieldFlags kAll{ffRo, ffHidden, ffNoModifier};
constexpr TFieldFlags kRoNoMod{ffRo, ffNoModifier};
constexpr TFieldFlags kNoMod{ffNoModifier};

// Default and limits of a field once the catalogue is validated.
struct TExpected {
    // Chooses which of the other members count. When true, Default and Max are compared as
    // integers and Address is ignored; when false, Address is the default and the field is
    // expected to have no limits, so the zeros in Default and Max carry no meaning.
    bool IsInt;
    // Signed 64-bit, so that the largest value of a 32-bit field, 0xffffffff in ICMPV6_RES, is
    // held as a positive number. There is no member for the minimum because the test expects 0 for
    // every integer field.
    std::int64_t Default, Max;
    std::array<std::uint8_t, 4> Address;
};

// An integer field: a default, limits 0 and the largest value of its width.
constexpr TExpected I(std::int64_t def, std::int64_t max)
{
    // The maximum is passed in by hand and not derived from Bits, so the table states both on
    // their own. They have to agree: 3 bits go with 7, 13 bits with 0x1fff and 29 bits with
    // 0x1fffffff.
    return {true, def, max, {}};
}

// An address or a label: a byte default (zero after the bytes given) and no limits.
constexpr TExpected A(std::array<std::uint8_t, 4> bytes = {})
{
    // Four bytes are enough because the defaults in the table that are not zero are IPv4 addresses
    // such as 192.168.0.0. MAC, IPv6 and label rows use the empty argument, which yields four zero
    // bytes.
    return {false, 0, 0, bytes};
}

// Rows are filled in by position, so the order of these members is the order of the table's
// columns; moving a member means reordering all rows. The text members are pointers to string
// literals, which lets the whole table be constexpr.
struct TFieldRow {
    const char *Header, *ID, *Name, *Abbrev;
    const char *Place; // "group caption/row caption", empty for a direct entry
    // Each offset is the sum of the widths before it in the header. In MPLS_TP1 the label starts
    // at 112 and takes 20 bits, so Exp starts at 132, S at 135 and TTL at 136. A width of 0 is
    // allowed: PBB_B_RSV sits at 128 with no bits, and PBB_I_TPID therefore starts at 128 too.
    int Offset, Bits;  // bits from the start of the header
    TFieldStyle Style;
    TFieldFlags Flags; // after validation
    TExpected Values;
    const char *Tags;
    // Must be a key of the map in the test below, not the list text itself. Headers that offer the
    // same choices share a key, as the three Ethernet headers do with eth_type.
    const char *List; // key into the value lists of the test, empty for none
    // True just for the ICMP type fields, whose defaults 8, 128, 135 and 136 are among the values
    // of their lists. A list that is not strict may leave the default out: ETH_TYPE defaults to 0,
    // which eth_type does not contain.
    bool StrictList;
};

// One row per field, in the order the headers and their fields stand.
// clang-format off
constexpr TFieldRow kFieldRows[] = {
    {"MPLS_TP1_NOCW", "MPLS_TP_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"MPLS_TP1_NOCW", "MPLS_TP_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"MPLS_TP1_NOCW", "MPLS_TP_TYPE", "Type", "", "", 96, 16, fsHex, kNone, I(0x8847, 0xffff), "ETH_TYPE", "mplstp_type", false},
    {"MPLS_TP1_NOCW", "MPLS_TP_LABEL1", "Label", "", "MPLS-TP Tags/Tag 1", 112, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP1_NOCW", "MPLS_TP_EXP1", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 1", 132, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP1_NOCW", "MPLS_TP_BTM1", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 1", 135, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS_TP1_NOCW", "MPLS_TP_TTL1", "Time to Live", "TTL", "MPLS-TP Tags/Tag 1", 136, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP2_NOCW", "MPLS_TP_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"MPLS_TP2_NOCW", "MPLS_TP_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"MPLS_TP2_NOCW", "MPLS_TP_TYPE", "Type", "", "", 96, 16, fsHex, kNone, I(0x8847, 0xffff), "ETH_TYPE", "mplstp_type", false},
    {"MPLS_TP2_NOCW", "MPLS_TP_LABEL1", "Label", "", "MPLS-TP Tags/Tag 1", 112, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP2_NOCW", "MPLS_TP_EXP1", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 1", 132, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP2_NOCW", "MPLS_TP_BTM1", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 1", 135, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP2_NOCW", "MPLS_TP_TTL1", "Time to Live", "TTL", "MPLS-TP Tags/Tag 1", 136, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP2_NOCW", "MPLS_TP_LABEL2", "Label", "", "MPLS-TP Tags/Tag 2", 144, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP2_NOCW", "MPLS_TP_EXP2", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 2", 164, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP2_NOCW", "MPLS_TP_BTM2", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 2", 167, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS_TP2_NOCW", "MPLS_TP_TTL2", "Time to Live", "TTL", "MPLS-TP Tags/Tag 2", 168, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_TYPE", "Type", "", "", 96, 16, fsHex, kNone, I(0x8847, 0xffff), "ETH_TYPE", "mplstp_type", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_LABEL1", "Label", "", "MPLS-TP Tags/Tag 1", 112, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_EXP1", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 1", 132, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_BTM1", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 1", 135, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_TTL1", "Time to Live", "TTL", "MPLS-TP Tags/Tag 1", 136, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_LABEL2", "Label", "", "MPLS-TP Tags/Tag 2", 144, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_EXP2", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 2", 164, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_BTM2", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 2", 167, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_TTL2", "Time to Live", "TTL", "MPLS-TP Tags/Tag 2", 168, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_LABEL3", "Label", "", "MPLS-TP Tags/Tag 3", 176, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_EXP3", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 3", 196, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_BTM3", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 3", 199, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS_TP3_NOCW", "MPLS_TP_TTL3", "Time to Live", "TTL", "MPLS-TP Tags/Tag 3", 200, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_TYPE", "Type", "", "", 96, 16, fsHex, kNone, I(0x8847, 0xffff), "ETH_TYPE", "mplstp_type", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_LABEL1", "Label", "", "MPLS-TP Tags/Tag 1", 112, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_EXP1", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 1", 132, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_BTM1", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 1", 135, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_TTL1", "Time to Live", "TTL", "MPLS-TP Tags/Tag 1", 136, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_LABEL2", "Label", "", "MPLS-TP Tags/Tag 2", 144, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_EXP2", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 2", 164, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_BTM2", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 2", 167, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_TTL2", "Time to Live", "TTL", "MPLS-TP Tags/Tag 2", 168, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_LABEL3", "Label", "", "MPLS-TP Tags/Tag 3", 176, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_EXP3", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 3", 196, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_BTM3", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 3", 199, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_TTL3", "Time to Live", "TTL", "MPLS-TP Tags/Tag 3", 200, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_LABEL4", "Label", "", "MPLS-TP Tags/Tag 4", 208, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_EXP4", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 4", 228, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_BTM4", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 4", 231, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS_TP4_NOCW", "MPLS_TP_TTL4", "Time to Live", "TTL", "MPLS-TP Tags/Tag 4", 232, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_TYPE", "Type", "", "", 96, 16, fsHex, kNone, I(0x8847, 0xffff), "ETH_TYPE", "mplstp_type", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_LABEL1", "Label", "", "MPLS-TP Tags/Tag 1", 112, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_EXP1", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 1", 132, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_BTM1", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 1", 135, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_TTL1", "Time to Live", "TTL", "MPLS-TP Tags/Tag 1", 136, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_LABEL2", "Label", "", "MPLS-TP Tags/Tag 2", 144, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_EXP2", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 2", 164, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_BTM2", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 2", 167, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_TTL2", "Time to Live", "TTL", "MPLS-TP Tags/Tag 2", 168, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_LABEL3", "Label", "", "MPLS-TP Tags/Tag 3", 176, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_EXP3", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 3", 196, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_BTM3", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 3", 199, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_TTL3", "Time to Live", "TTL", "MPLS-TP Tags/Tag 3", 200, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_LABEL4", "Label", "", "MPLS-TP Tags/Tag 4", 208, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_EXP4", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 4", 228, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_BTM4", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 4", 231, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_TTL4", "Time to Live", "TTL", "MPLS-TP Tags/Tag 4", 232, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_LABEL5", "Label", "", "MPLS-TP Tags/Tag 5", 240, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_EXP5", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 5", 260, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_BTM5", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 5", 263, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS_TP5_NOCW", "MPLS_TP_TTL5", "Time to Live", "TTL", "MPLS-TP Tags/Tag 5", 264, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP1", "MPLS_TP_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"MPLS_TP1", "MPLS_TP_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"MPLS_TP1", "MPLS_TP_TYPE", "Type", "", "", 96, 16, fsHex, kNone, I(0x8847, 0xffff), "ETH_TYPE", "mplstp_type", false},
    {"MPLS_TP1", "MPLS_TP_LABEL1", "Label", "", "MPLS-TP Tags/Tag 1", 112, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP1", "MPLS_TP_EXP1", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 1", 132, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP1", "MPLS_TP_BTM1", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 1", 135, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS_TP1", "MPLS_TP_TTL1", "Time to Live", "TTL", "MPLS-TP Tags/Tag 1", 136, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP1", "CW_NIB", "First nibble", "nibble", "Control Word/PWMCW", 144, 4, fsDec, kNone, I(0, 15), "", "", false},
    {"MPLS_TP1", "CW_FLAG", "Flag", "", "Control Word/PWMCW", 148, 4, fsDec, kNone, I(0, 15), "", "", false},
    {"MPLS_TP1", "CW_FRG", "FRG", "", "Control Word/PWMCW", 152, 2, fsDec, kNone, I(0, 3), "", "", false},
    {"MPLS_TP1", "CW_LENGTH", "Length", "", "Control Word/PWMCW", 154, 6, fsDec, kNone, I(0, 63), "", "", false},
    {"MPLS_TP1", "CW_SEQ", "Sequence Number", "Seq Num", "Control Word/PWMCW", 160, 16, fsDec, kNone, I(0, 0xffff), "", "", false},
    {"MPLS_TP2", "MPLS_TP_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"MPLS_TP2", "MPLS_TP_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"MPLS_TP2", "MPLS_TP_TYPE", "Type", "", "", 96, 16, fsHex, kNone, I(0x8847, 0xffff), "ETH_TYPE", "mplstp_type", false},
    {"MPLS_TP2", "MPLS_TP_LABEL1", "Label", "", "MPLS-TP Tags/Tag 1", 112, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP2", "MPLS_TP_EXP1", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 1", 132, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP2", "MPLS_TP_BTM1", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 1", 135, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP2", "MPLS_TP_TTL1", "Time to Live", "TTL", "MPLS-TP Tags/Tag 1", 136, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP2", "MPLS_TP_LABEL2", "Label", "", "MPLS-TP Tags/Tag 2", 144, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP2", "MPLS_TP_EXP2", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 2", 164, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP2", "MPLS_TP_BTM2", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 2", 167, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS_TP2", "MPLS_TP_TTL2", "Time to Live", "TTL", "MPLS-TP Tags/Tag 2", 168, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP2", "CW_NIB", "First nibble", "nibble", "Control Word/PWMCW", 176, 4, fsDec, kNone, I(0, 15), "", "", false},
    {"MPLS_TP2", "CW_FLAG", "Flag", "", "Control Word/PWMCW", 180, 4, fsDec, kNone, I(0, 15), "", "", false},
    {"MPLS_TP2", "CW_FRG", "FRG", "", "Control Word/PWMCW", 184, 2, fsDec, kNone, I(0, 3), "", "", false},
    {"MPLS_TP2", "CW_LENGTH", "Length", "", "Control Word/PWMCW", 186, 6, fsDec, kNone, I(0, 63), "", "", false},
    {"MPLS_TP2", "CW_SEQ", "Sequence Number", "Seq Num", "Control Word/PWMCW", 192, 16, fsDec, kNone, I(0, 0xffff), "", "", false},
    {"MPLS_TP3", "MPLS_TP_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"MPLS_TP3", "MPLS_TP_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"MPLS_TP3", "MPLS_TP_TYPE", "Type", "", "", 96, 16, fsHex, kNone, I(0x8847, 0xffff), "ETH_TYPE", "mplstp_type", false},
    {"MPLS_TP3", "MPLS_TP_LABEL1", "Label", "", "MPLS-TP Tags/Tag 1", 112, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP3", "MPLS_TP_EXP1", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 1", 132, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP3", "MPLS_TP_BTM1", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 1", 135, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP3", "MPLS_TP_TTL1", "Time to Live", "TTL", "MPLS-TP Tags/Tag 1", 136, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP3", "MPLS_TP_LABEL2", "Label", "", "MPLS-TP Tags/Tag 2", 144, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP3", "MPLS_TP_EXP2", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 2", 164, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP3", "MPLS_TP_BTM2", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 2", 167, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP3", "MPLS_TP_TTL2", "Time to Live", "TTL", "MPLS-TP Tags/Tag 2", 168, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP3", "MPLS_TP_LABEL3", "Label", "", "MPLS-TP Tags/Tag 3", 176, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP3", "MPLS_TP_EXP3", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 3", 196, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP3", "MPLS_TP_BTM3", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 3", 199, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS_TP3", "MPLS_TP_TTL3", "Time to Live", "TTL", "MPLS-TP Tags/Tag 3", 200, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP3", "CW_NIB", "First nibble", "nibble", "Control Word/PWMCW", 208, 4, fsDec, kNone, I(0, 15), "", "", false},
    {"MPLS_TP3", "CW_FLAG", "Flag", "", "Control Word/PWMCW", 212, 4, fsDec, kNone, I(0, 15), "", "", false},
    {"MPLS_TP3", "CW_FRG", "FRG", "", "Control Word/PWMCW", 216, 2, fsDec, kNone, I(0, 3), "", "", false},
    {"MPLS_TP3", "CW_LENGTH", "Length", "", "Control Word/PWMCW", 218, 6, fsDec, kNone, I(0, 63), "", "", false},
    {"MPLS_TP3", "CW_SEQ", "Sequence Number", "Seq Num", "Control Word/PWMCW", 224, 16, fsDec, kNone, I(0, 0xffff), "", "", false},
    {"MPLS_TP4", "MPLS_TP_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"MPLS_TP4", "MPLS_TP_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"MPLS_TP4", "MPLS_TP_TYPE", "Type", "", "", 96, 16, fsHex, kNone, I(0x8847, 0xffff), "ETH_TYPE", "mplstp_type", false},
    {"MPLS_TP4", "MPLS_TP_LABEL1", "Label", "", "MPLS-TP Tags/Tag 1", 112, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP4", "MPLS_TP_EXP1", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 1", 132, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP4", "MPLS_TP_BTM1", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 1", 135, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP4", "MPLS_TP_TTL1", "Time to Live", "TTL", "MPLS-TP Tags/Tag 1", 136, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP4", "MPLS_TP_LABEL2", "Label", "", "MPLS-TP Tags/Tag 2", 144, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP4", "MPLS_TP_EXP2", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 2", 164, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP4", "MPLS_TP_BTM2", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 2", 167, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP4", "MPLS_TP_TTL2", "Time to Live", "TTL", "MPLS-TP Tags/Tag 2", 168, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP4", "MPLS_TP_LABEL3", "Label", "", "MPLS-TP Tags/Tag 3", 176, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP4", "MPLS_TP_EXP3", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 3", 196, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP4", "MPLS_TP_BTM3", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 3", 199, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP4", "MPLS_TP_TTL3", "Time to Live", "TTL", "MPLS-TP Tags/Tag 3", 200, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP4", "MPLS_TP_LABEL4", "Label", "", "MPLS-TP Tags/Tag 4", 208, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP4", "MPLS_TP_EXP4", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 4", 228, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP4", "MPLS_TP_BTM4", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 4", 231, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS_TP4", "MPLS_TP_TTL4", "Time to Live", "TTL", "MPLS-TP Tags/Tag 4", 232, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP4", "CW_NIB", "First nibble", "nibble", "Control Word/PWMCW", 240, 4, fsDec, kNone, I(0, 15), "", "", false},
    {"MPLS_TP4", "CW_FLAG", "Flag", "", "Control Word/PWMCW", 244, 4, fsDec, kNone, I(0, 15), "", "", false},
    {"MPLS_TP4", "CW_FRG", "FRG", "", "Control Word/PWMCW", 248, 2, fsDec, kNone, I(0, 3), "", "", false},
    {"MPLS_TP4", "CW_LENGTH", "Length", "", "Control Word/PWMCW", 250, 6, fsDec, kNone, I(0, 63), "", "", false},
    {"MPLS_TP4", "CW_SEQ", "Sequence Number", "Seq Num", "Control Word/PWMCW", 256, 16, fsDec, kNone, I(0, 0xffff), "", "", false},
    {"MPLS_TP5", "MPLS_TP_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"MPLS_TP5", "MPLS_TP_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"MPLS_TP5", "MPLS_TP_TYPE", "Type", "", "", 96, 16, fsHex, kNone, I(0x8847, 0xffff), "ETH_TYPE", "mplstp_type", false},
    {"MPLS_TP5", "MPLS_TP_LABEL1", "Label", "", "MPLS-TP Tags/Tag 1", 112, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP5", "MPLS_TP_EXP1", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 1", 132, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP5", "MPLS_TP_BTM1", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 1", 135, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP5", "MPLS_TP_TTL1", "Time to Live", "TTL", "MPLS-TP Tags/Tag 1", 136, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP5", "MPLS_TP_LABEL2", "Label", "", "MPLS-TP Tags/Tag 2", 144, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP5", "MPLS_TP_EXP2", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 2", 164, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP5", "MPLS_TP_BTM2", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 2", 167, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP5", "MPLS_TP_TTL2", "Time to Live", "TTL", "MPLS-TP Tags/Tag 2", 168, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP5", "MPLS_TP_LABEL3", "Label", "", "MPLS-TP Tags/Tag 3", 176, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP5", "MPLS_TP_EXP3", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 3", 196, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP5", "MPLS_TP_BTM3", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 3", 199, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP5", "MPLS_TP_TTL3", "Time to Live", "TTL", "MPLS-TP Tags/Tag 3", 200, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP5", "MPLS_TP_LABEL4", "Label", "", "MPLS-TP Tags/Tag 4", 208, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP5", "MPLS_TP_EXP4", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 4", 228, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP5", "MPLS_TP_BTM4", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 4", 231, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS_TP5", "MPLS_TP_TTL4", "Time to Live", "TTL", "MPLS-TP Tags/Tag 4", 232, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP5", "MPLS_TP_LABEL5", "Label", "", "MPLS-TP Tags/Tag 5", 240, 20, fsHex, kNone, I(16, 0xfffff), "MPLSTP", "", false},
    {"MPLS_TP5", "MPLS_TP_EXP5", "Experimental Use", "Exp", "MPLS-TP Tags/Tag 5", 260, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS_TP5", "MPLS_TP_BTM5", "Bottom of Stack", "S", "MPLS-TP Tags/Tag 5", 263, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS_TP5", "MPLS_TP_TTL5", "Time to Live", "TTL", "MPLS-TP Tags/Tag 5", 264, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS_TP5", "CW_NIB", "First nibble", "nibble", "Control Word/PWMCW", 272, 4, fsDec, kNone, I(0, 15), "", "", false},
    {"MPLS_TP5", "CW_FLAG", "Flag", "", "Control Word/PWMCW", 276, 4, fsDec, kNone, I(0, 15), "", "", false},
    {"MPLS_TP5", "CW_FRG", "FRG", "", "Control Word/PWMCW", 280, 2, fsDec, kNone, I(0, 3), "", "", false},
    {"MPLS_TP5", "CW_LENGTH", "Length", "", "Control Word/PWMCW", 282, 6, fsDec, kNone, I(0, 63), "", "", false},
    {"MPLS_TP5", "CW_SEQ", "Sequence Number", "Seq Num", "Control Word/PWMCW", 288, 16, fsDec, kNone, I(0, 0xffff), "", "", false},
    {"B_TAG", "PBB_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"B_TAG", "PBB_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"B_TAG", "PBB_B_TPID", "TPID", "", "/B-TAG", 96, 16, fsHex, kRoNoMod, I(0x88a8, 0xffff), "", "", false},
    {"B_TAG", "PBB_B_PCP", "PCP", "", "/B-TAG", 112, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"B_TAG", "PBB_B_DEI", "DEI", "", "/B-TAG", 115, 1, fsDec, kNoMod, I(0, 1), "", "", false},
    {"B_TAG", "PBB_B_VID", "VID", "", "/B-TAG", 116, 12, fsDec, kNone, I(0, 0xfff), "", "", false},
    {"B_TAG", "PBB_B_RSV", "reserved", "", "/B-TAG", 128, 0, fsLabel, kAll, A(), "", "", false},
    {"B_TAG", "PBB_I_TPID", "TPID", "", "/I-TAG", 128, 16, fsHex, kRoNoMod, I(0x88e7, 0xffff), "", "", false},
    {"B_TAG", "PBB_I_PCP", "PCP", "", "/I-TAG", 144, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"B_TAG", "PBB_I_DEI", "DEI", "", "/I-TAG", 147, 1, fsDec, kNoMod, I(0, 1), "", "", false},
    {"B_TAG", "PBB_I_RSV", "reserved", "", "/I-TAG", 148, 4, fsDec, kNoMod, I(0, 15), "", "", false},
    {"B_TAG", "PBB_I_SID", "SID", "", "/I-TAG", 152, 24, fsDec, kNone, I(0, 0xffffff), "", "", false},
    {"I_TAG", "PBB_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"I_TAG", "PBB_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"I_TAG", "PBB_I_TPID", "TPID", "", "/I-TAG", 96, 16, fsHex, kRoNoMod, I(0x88e7, 0xffff), "", "", false},
    {"I_TAG", "PBB_I_PCP", "PCP", "", "/I-TAG", 112, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"I_TAG", "PBB_I_DEI", "DEI", "", "/I-TAG", 115, 1, fsDec, kNoMod, I(0, 1), "", "", false},
    {"I_TAG", "PBB_I_RSV", "reserved", "", "/I-TAG", 116, 4, fsDec, kNoMod, I(0, 15), "", "", false},
    {"I_TAG", "PBB_I_SID", "SID", "", "/I-TAG", 120, 24, fsDec, kNone, I(0, 0xffffff), "", "", false},
    {"NONE", "ETH_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"NONE", "ETH_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"NONE", "ETH_TYPE", "Type", "", "", 96, 16, fsHex, kNone, I(0, 0xffff), "ETH_TYPE", "eth_type", false},
    {"VLAN1", "ETH_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"VLAN1", "ETH_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"VLAN1", "VLAN1_TPID", "TPID", "", "VLAN Tags/VLAN 1", 96, 16, fsHex, kNoMod, I(0x8100, 0xffff), "VLAN_I", "", false},
    {"VLAN1", "VLAN1_PCP", "PCP", "", "VLAN Tags/VLAN 1", 112, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"VLAN1", "VLAN1_CFI", "CFI", "", "VLAN Tags/VLAN 1", 115, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"VLAN1", "VLAN1_VID", "VID", "", "VLAN Tags/VLAN 1", 116, 12, fsDec, kNone, I(0, 0xfff), "", "", false},
    {"VLAN1", "ETH_TYPE", "Type", "", "", 128, 16, fsHex, kNone, I(0, 0xffff), "ETH_TYPE", "eth_type", false},
    {"VLAN2", "ETH_DA", "Destination Address", "DA", "", 0, 48, fsMac, kNone, A(), "MAC_DA", "", false},
    {"VLAN2", "ETH_SA", "Source Address", "SA", "", 48, 48, fsMac, kNone, A(), "MAC_SA", "", false},
    {"VLAN2", "VLAN1_TPID", "TPID", "", "VLAN Tags/VLAN 1", 96, 16, fsHex, kNoMod, I(0x88a8, 0xffff), "VLAN_O", "", false},
    {"VLAN2", "VLAN1_PCP", "PCP", "", "VLAN Tags/VLAN 1", 112, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"VLAN2", "VLAN1_CFI", "CFI", "", "VLAN Tags/VLAN 1", 115, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"VLAN2", "VLAN1_VID", "VID", "", "VLAN Tags/VLAN 1", 116, 12, fsDec, kNone, I(0, 0xfff), "", "", false},
    {"VLAN2", "VLAN2_TPID", "TPID", "", "VLAN Tags/VLAN 2", 128, 16, fsHex, kNoMod, I(0x8100, 0xffff), "VLAN_I", "", false},
    {"VLAN2", "VLAN2_PCP", "PCP", "", "VLAN Tags/VLAN 2", 144, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"VLAN2", "VLAN2_CFI", "CFI", "", "VLAN Tags/VLAN 2", 147, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"VLAN2", "VLAN2_VID", "VID", "", "VLAN Tags/VLAN 2", 148, 12, fsDec, kNone, I(0, 0xfff), "", "", false},
    {"VLAN2", "ETH_TYPE", "Type", "", "", 160, 16, fsHex, kNone, I(0, 0xffff), "ETH_TYPE", "eth_type", false},
    {"MPLS1", "MPLS_LABEL1", "Label", "", "MPLS Tags/Tag 1", 0, 20, fsHex, kNone, I(16, 0xfffff), "MPLSIP", "", false},
    {"MPLS1", "MPLS_EXP1", "Experimental Use", "Exp", "MPLS Tags/Tag 1", 20, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS1", "MPLS_BTM1", "Bottom of Stack", "S", "MPLS Tags/Tag 1", 23, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS1", "MPLS_TTL1", "Time to Live", "TTL", "MPLS Tags/Tag 1", 24, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS2", "MPLS_LABEL1", "Label", "", "MPLS Tags/Tag 1", 0, 20, fsHex, kNone, I(16, 0xfffff), "MPLSIP", "", false},
    {"MPLS2", "MPLS_EXP1", "Experimental Use", "Exp", "MPLS Tags/Tag 1", 20, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS2", "MPLS_BTM1", "Bottom of Stack", "S", "MPLS Tags/Tag 1", 23, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS2", "MPLS_TTL1", "Time to Live", "TTL", "MPLS Tags/Tag 1", 24, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS2", "MPLS_LABEL2", "Label", "", "MPLS Tags/Tag 2", 32, 20, fsHex, kNone, I(16, 0xfffff), "MPLSIP", "", false},
    {"MPLS2", "MPLS_EXP2", "Experimental Use", "Exp", "MPLS Tags/Tag 2", 52, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS2", "MPLS_BTM2", "Bottom of Stack", "S", "MPLS Tags/Tag 2", 55, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS2", "MPLS_TTL2", "Time to Live", "TTL", "MPLS Tags/Tag 2", 56, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS3", "MPLS_LABEL1", "Label", "", "MPLS Tags/Tag 1", 0, 20, fsHex, kNone, I(16, 0xfffff), "MPLSIP", "", false},
    {"MPLS3", "MPLS_EXP1", "Experimental Use", "Exp", "MPLS Tags/Tag 1", 20, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS3", "MPLS_BTM1", "Bottom of Stack", "S", "MPLS Tags/Tag 1", 23, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS3", "MPLS_TTL1", "Time to Live", "TTL", "MPLS Tags/Tag 1", 24, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS3", "MPLS_LABEL2", "Label", "", "MPLS Tags/Tag 2", 32, 20, fsHex, kNone, I(16, 0xfffff), "MPLSIP", "", false},
    {"MPLS3", "MPLS_EXP2", "Experimental Use", "Exp", "MPLS Tags/Tag 2", 52, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS3", "MPLS_BTM2", "Bottom of Stack", "S", "MPLS Tags/Tag 2", 55, 1, fsDec, kAll, I(0, 1), "", "", false},
    {"MPLS3", "MPLS_TTL2", "Time to Live", "TTL", "MPLS Tags/Tag 2", 56, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"MPLS3", "MPLS_LABEL3", "Label", "", "MPLS Tags/Tag 3", 64, 20, fsHex, kNone, I(16, 0xfffff), "MPLSIP", "", false},
    {"MPLS3", "MPLS_EXP3", "Experimental Use", "Exp", "MPLS Tags/Tag 3", 84, 3, fsDec, kNone, I(0, 7), "", "", false},
    {"MPLS3", "MPLS_BTM3", "Bottom of Stack", "S", "MPLS Tags/Tag 3", 87, 1, fsDec, kAll, I(1, 1), "", "", false},
    {"MPLS3", "MPLS_TTL3", "Time to Live", "TTL", "MPLS Tags/Tag 3", 88, 8, fsDec, kNone, I(128, 255), "", "", false},
    {"IPV4", "IPV4_VER", "Version", "", "", 0, 4, fsDec, kAll, I(4, 15), "", "", false},
    {"IPV4", "IPV4_HLEN", "Header Length", "IHL", "", 4, 4, fsDec, kAll, I(5, 15), "", "", false},
    {"IPV4", "IPV4_TOS", "ToS", "", "", 8, 8, fsBin, kNone, I(0, 255), "", "", false},
    {"IPV4", "IPV4_PLEN", "Packet Length", "Lengh", "", 16, 16, fsDec, kAll, I(0, 0xffff), "IPV4_Length", "", false},
    {"IPV4", "IPV4_ID", "Identification", "ID", "", 32, 16, fsDec, kAll, I(0, 0xffff), "", "", false},
    {"IPV4", "IPV4_FLAG", "Flags", "", "", 48, 3, fsDec, kAll, I(2, 7), "", "", false},
    {"IPV4", "IPV4_OFFSET", "Fragment Offset", "Frag. Offset", "", 51, 13, fsDec, kAll, I(0, 0x1fff), "", "", false},
    {"IPV4", "IPV4_TTL", "TTL", "", "", 64, 8, fsDec, kNone, I(64, 255), "", "", false},
    {"IPV4", "IPV4_PROT", "Protocol", "", "", 72, 8, fsDec, kNone, I(17, 255), "IPV4_PROT", "ipv4_prot", false},
    {"IPV4", "IPV4_CHKSUM", "Header Checksum", "Checksum", "", 80, 16, fsHex, kAll, I(0, 0xffff), "IPV4_Checksum", "", false},
    {"IPV4", "IPV4_SA", "Source Address", "SA", "", 96, 32, fsIPv4, kNone, A({192, 168, 0, 0}), "IPV4_SA", "", false},
    {"IPV4", "IPV4_DA", "Destination Address", "DA", "", 128, 32, fsIPv4, kNone, A({192, 168, 0, 0}), "IPV4_DA", "", false},
    {"IPV6", "IPV6_VER", "Version", "", "", 0, 4, fsDec, kAll, I(6, 15), "", "", false},
    {"IPV6", "IPV6_TCLASS", "Traffic Class", "", "", 4, 8, fsBin, kNone, I(0, 255), "", "", false},
    {"IPV6", "IPV6_FLABEL", "Flow Label", "", "", 12, 20, fsHex, kNone, I(0, 0xfffff), "", "", false},
    {"IPV6", "IPV6_PLEN", "Packet Length", "Length", "", 32, 16, fsDec, kAll, I(0, 0xffff), "IPV6_Length", "", false},
    {"IPV6", "IPV6_NEXT", "Next Header", "", "", 48, 8, fsDec, kNoMod, I(59, 255), "IPV6_NEXT", "ipv6_next", false},
    {"IPV6", "IPV6_HOP", "Hop Limit", "", "", 56, 8, fsDec, kNone, I(255, 255), "", "", false},
    {"IPV6", "IPV6_SA", "Source Address", "SA", "", 64, 128, fsIPv6, kNone, A(), "IPV4_SA", "", false},
    {"IPV6", "IPV6_DA", "Destination Address", "DA", "", 192, 128, fsIPv6, kNone, A(), "IPV4_DA", "", false},
    {"ARP", "HARD_TYPE", "Hardware Type", "", "", 0, 16, fsDec, kAll, I(1, 0xffff), "", "", false},
    {"ARP", "PROTO_TYPE", "Protocol Type", "", "", 16, 16, fsHex, kAll, I(0x800, 0xffff), "", "", false},
    {"ARP", "ARP_MLEN", "MAC Address Length", "MAC-Addr Len", "", 32, 8, fsDec, kAll, I(6, 255), "", "", false},
    {"ARP", "ARP_ILEN", "IP Address Length", "IP-Addr Len", "", 40, 8, fsDec, kAll, I(4, 255), "", "", false},
    {"ARP", "ARP_OPE", "Operation", "", "", 48, 16, fsDec, kNone, I(1, 0xffff), "", "arp_ope", false},
    {"ARP", "ARP_SMAC", "Sender MAC Address", "Sender MAC-Addr", "", 64, 48, fsMac, kNone, A(), "", "", false},
    {"ARP", "ARP_SIP", "Sender IP Address", "Sender IP-Addr", "", 112, 32, fsIPv4, kNone, A({192, 168, 0, 0}), "", "", false},
    {"ARP", "ARP_TMAC", "Target MAC Address", "Target MAC-Addr", "", 144, 48, fsMac, kNone, A(), "", "", false},
    {"ARP", "ARP_TIP", "Target IP Address", "Target IP-Addr", "", 192, 32, fsIPv4, kNone, A({192, 168, 0, 0}), "", "", false},
    {"ICMPV4_ECHO", "ICMPV4_TYPE", "Type", "", "", 0, 8, fsDec, kNoMod, I(8, 255), "", "icmpv4_type", true},
    {"ICMPV4_ECHO", "ICMPV4_CODE", "Code", "", "", 8, 8, fsHex, kNone, I(0, 255), "", "", false},
    {"ICMPV4_ECHO", "ICMPV4_CHKSUM", "Checksum", "Checksum", "", 16, 16, fsHex, kAll, I(0xffff, 0xffff), "", "", false},
    {"ICMPV4_ECHO", "ICMPV4_EC_ID", "Identifier", "ID", "/ECHO", 32, 16, fsHex, kNone, I(0, 0xffff), "", "", false},
    {"ICMPV4_ECHO", "ICMPV4_EC_SEQ", "Sequence No", "Seq No", "/ECHO", 48, 16, fsHex, kNone, I(0, 0xffff), "", "", false},
    {"ICMPV6_ECHO", "ICMPV6_TYPE", "Type", "", "", 0, 8, fsDec, kNoMod, I(128, 255), "ICMPV6_TYPE", "icmpv6_echo", true},
    {"ICMPV6_ECHO", "ICMPV6_CODE", "Code", "", "", 8, 8, fsHex, kNone, I(0, 255), "", "", false},
    {"ICMPV6_ECHO", "ICMPV6_CHKSUM", "Checksum", "Checksum", "", 16, 16, fsHex, kAll, I(0xffff, 0xffff), "", "", false},
    {"ICMPV6_ECHO", "ICMPV6_EC_ID", "Identifier", "ID", "/ECHO", 32, 16, fsHex, kNone, I(0, 0xffff), "", "", false},
    {"ICMPV6_ECHO", "ICMPV6_EC_SEQ", "Sequence No", "Seq No", "/ECHO", 48, 16, fsHex, kNone, I(0, 0xffff), "", "", false},
    {"ICMPV6_NS", "ICMPV6_TYPE", "Type", "", "", 0, 8, fsDec, kNoMod, I(135, 255), "ICMPV6_TYPE", "icmpv6_ns", true},
    {"ICMPV6_NS", "ICMPV6_CODE", "Code", "", "", 8, 8, fsHex, kNone, I(0, 255), "", "", false},
    {"ICMPV6_NS", "ICMPV6_CHKSUM", "Checksum", "Checksum", "", 16, 16, fsHex, kAll, I(0xffff, 0xffff), "", "", false},
    {"ICMPV6_NS", "ICMPV6_RES", "Reserve", "", "/NS", 32, 32, fsHex, kNoMod, I(0, 0xffffffff), "", "", false},
    {"ICMPV6_NS", "ICMPV6_NSNA_TADDR", "Target Address", "Target Addr", "/NS", 64, 128, fsIPv6, kNone, A(), "", "", false},
    {"ICMPV6_NS", "ICMPV6_OTYPE", "Option Type", "", "/NS", 192, 8, fsHex, kRoNoMod, I(1, 255), "", "", false},
    {"ICMPV6_NS", "ICMPV6_OLEN", "Option Length", "", "/NS", 200, 8, fsHex, kRoNoMod, I(1, 255), "", "", false},
    {"ICMPV6_NS", "ICMPV6_NSNA_SADDR", "Source Link Address", "Link Addr", "/NS", 208, 48, fsMac, kNone, A(), "", "", false},
    {"ICMPV6_NA", "ICMPV6_TYPE", "Type", "", "", 0, 8, fsDec, kNoMod, I(136, 255), "ICMPV6_TYPE", "icmpv6_na", true},
    {"ICMPV6_NA", "ICMPV6_CODE", "Code", "", "", 8, 8, fsHex, kNone, I(0, 255), "", "", false},
    {"ICMPV6_NA", "ICMPV6_CHKSUM", "Checksum", "Checksum", "", 16, 16, fsHex, kAll, I(0xffff, 0xffff), "", "", false},
    {"ICMPV6_NA", "ICMPV6_ROUT", "Router", "", "/NA", 32, 1, fsHex, kNoMod, I(0, 1), "", "", false},
    {"ICMPV6_NA", "ICMPV6_SOLIC", "Solicited", "", "/NA", 33, 1, fsHex, kNoMod, I(0, 1), "", "", false},
    {"ICMPV6_NA", "ICMPV6_OVER", "Override", "", "/NA", 34, 1, fsHex, kNoMod, I(0, 1), "", "", false},
    {"ICMPV6_NA", "ICMPV6_RES_2", "Reserve", "", "/NA", 35, 29, fsHex, kNoMod, I(0, 0x1fffffff), "", "", false},
    {"ICMPV6_NA", "ICMPV6_NSNA_TADDR", "Target Address", "Target Addr", "/NA", 64, 128, fsIPv6, kNone, A(), "", "", false},
    {"ICMPV6_NA", "ICMPV6_OTYPE", "Option Type", "", "/NA", 192, 8, fsHex, kRoNoMod, I(2, 255), "", "", false},
    {"ICMPV6_NA", "ICMPV6_OLEN", "Option Length", "", "/NA", 200, 8, fsHex, kRoNoMod, I(1, 255), "", "", false},
    {"ICMPV6_NA", "ICMPV6_NSNA_SADDR", "Source Link Address", "Link Addr", "/NA", 208, 48, fsMac, kNone, A(), "", "", false},
};
// clang-format on

std::string ListText(const TFieldDef &f)
{
    // Flattens a value list into one string, each item as value, equals sign, caption and
    // semicolon, so "1=ICMP;2=IGMP;" stands for two items. Comparing that string checks the
    // values, captions, number and order of the items at once.
    std::string s;
    // The list is optional. A field without one gives an empty string, the same as a field whose
    // list exists but has no items, so the caller checks has_value separately.
    if (f.List)
        for (const auto &item : *f.List)
            s += std::to_string(item.Value) + "=" + item.Caption + ";";
    return s;
}

} // namespace

// Walks all fields in definition order and pairs them with the table by position. For each field
// it compares the definition itself, its place in the header's groups and the bit offset it gets
// when the header is laid out alone.
TEST(Catalogue, EveryFieldOfEveryHeader)
{
    const auto &rows = kFieldRows;
    // Expected list texts in the format of ListText, with values in decimal: 34887 is 0x8847, the
    // default of MPLS_TP_TYPE. The empty key lets fields without a list go through the same lookup
    // as the rest.
    const std::map<std::string, std::string> lists = {
        {"", ""},
        {"mplstp_type", "34887=MPLS Unicast;34888=MPLS Multicast;"},
        {"eth_type", "2048=Internet IP;2054=ARP;33024=802.1Q TagType;33079=Novell, Inc.;33080=Novell, Inc.;"
                     "34525=IPv6;34827=PPP;34824=802.3 MAC Control Type;34825=Slow Protocols;"
                     "34887=MPLS Unicast;34888=MPLS Multicast;"},
        {"ipv4_prot", "1=ICMP;2=IGMP;6=TCP;17=UDP;"},
        {"ipv6_next", "0=HOPOPT;1=ICMP;2=IGMP;6=TCP;17=UDP;41=IPv6;43=Routing;44=Fragment;50=ESP;"
                      "51=Authentication;58=ICMPv6;59=IPv6-NoNxt;60=IPv6-Opts;"},
        {"arp_ope", "1=ARP Request;2=ARP Reply;3=RARP Request;4=RARP Reply;"},
        {"icmpv4_type", "0=Echo Reply Message;8=Echo Message;"},
        {"icmpv6_echo", "128=Echo Request;129=Echo Reply;"},
        {"icmpv6_ns", "135=Neighbor Solicitation;"},
        {"icmpv6_na", "136=Neighbor Advertisement;"},
    };

    // The fields collected below are kept as pointers into this catalogue, so it has to stay alive
    // until the loops are done.
    auto def = Catalogue();
    // Index of the next unused table row. It runs on across headers and layers, which is why the
    // rows must stand in catalogue order.
    std::size_t next = 0;
    for (std::size_t l = 0; l < def->Count(); ++l) {
        for (std::size_t h = 0; h < def->Layer(l).Count(); ++h) {
            const TFrameHeader &header = def->Layer(l).Header(h);
            // Made afresh for each header, so that header is the first in the frame and
            // FieldOffsetBits counts from its own start. It also keeps IDs unambiguous:
            // ICMPV6_TYPE, for one, occurs in three headers, and the lookup by ID has to find the
            // one under test.
            TFrameData data; // the header alone, to see where its fields are laid out
            data.SetFrameFormat(def.get());
            data.HeaderList().SetIDs(header.ID);
            std::vector<const TFieldDef *> fields;
            // The fields are gathered first and checked afterwards because Google Test's ASSERT
            // macros expand to a plain return, which does not compile in a lambda that returns
            // bool. The callback answers true each time so that the walk reaches the last field.
            header.ForFields([&](const TFieldDef &f) {
                fields.push_back(&f);
                return true;
            });
            for (const TFieldDef *f : fields) {
                // Guards the table access on the next line and names the first field that has no
                // row. Spare rows are caught after the loops.
                ASSERT_LT(next, std::size(rows)) << header.ID << "/" << f->ID << " has no row";
                const TFieldRow &r = rows[next++];
                SCOPED_TRACE(std::string(r.Header) + "/" + r.ID);
                // The header and the field ID end the test when they differ. After one inserted or
                // missing field, each later row would be set against the wrong field, and the
                // remaining failures would say nothing useful.
                ASSERT_EQ(header.ID, r.Header);
                ASSERT_EQ(f->ID, r.ID);
                EXPECT_EQ(f->Name, r.Name);
                EXPECT_EQ(f->Abbrev, r.Abbrev);
                const THeaderGroup *group = nullptr;
                const TFieldsRow *row = nullptr;
                // LocateField compares by pointer, so it needs the field taken from this very
                // header. A direct entry is expected to leave the group null, and for that reason
                // row is read on the next line just when group is set.
                ASSERT_TRUE(header.LocateField(f, &group, &row));
                // Builds the same "group/row" text as the table. A group without a caption still
                // gives a leading slash, as in "/NS", so it stays distinct from a direct entry,
                // whose text is empty.
                EXPECT_EQ(group ? group->Caption + "/" + row->Caption : std::string(), r.Place);
                EXPECT_EQ(data.FieldOffsetBits(f->ID), r.Offset);
                EXPECT_EQ(f->Bits, r.Bits);
                EXPECT_EQ(f->Style, r.Style);
                EXPECT_EQ(f->Flags, r.Flags);
                const TExpected &v = r.Values;
                // IsInt decides how the expected value is built, so the comparison covers the kind
                // of the value as well as its content: an integer 0 and an all-zero address are
                // built by different functions.
                EXPECT_EQ(f->DefaultValue,
                          v.IsInt ? TFieldValue::Int(v.Default) : TFieldValue::Address(v.Address));
                // Integer fields start at 0, while addresses and labels must have
                // default-constructed limits. The expected value is thus TFieldValue() and not an
                // integer 0 for them.
                EXPECT_EQ(f->MinValue, v.IsInt ? TFieldValue::Int(0) : TFieldValue());
                EXPECT_EQ(f->MaxValue, v.IsInt ? TFieldValue::Int(v.Max) : TFieldValue());
                EXPECT_EQ(f->Tags, r.Tags);
                // Checked before the lookup because map::at throws for a missing key. A mistyped
                // key in the table then reports its name instead of ending the test with an
                // out_of_range exception.
                ASSERT_EQ(lists.count(r.List), 1u) << r.List;
                EXPECT_EQ(ListText(*f), lists.at(r.List));
                // Tells a field without a list from one with an empty list, which the text
                // comparison above cannot do. A row expects a list exactly when its key is not the
                // empty string.
                EXPECT_EQ(f->List.has_value(), *r.List != '\0');
                EXPECT_EQ(f->StrictList, r.StrictList);
                EXPECT_TRUE(f->Prefix.empty() && f->Suffix.empty());
            }
        }
    }
    // The loop consumes one row per field, so a smaller number here means that the table describes
    // fields the catalogue no longer has.
    EXPECT_EQ(next, std::size(rows));
}

// Covers what the field table leaves out: the order of groups, rows and column titles within a
// header. Each header is flattened to one string and compared whole.
TEST(Catalogue, GroupsRowsAndColumns)
{
    auto def = Catalogue();
    // Group captions, row captions and column titles.
    auto groups_of = [&](const char *header) {
        std::string s;
        // The ID has to exist in the catalogue, since the result is dereferenced straight away.
        const TFrameHeader *h = def->FindHeader(header);
        for (std::size_t e = 0; e < h->Count(); ++e) {
            // A header's entries are either direct fields or groups, and the cast gives null for
            // those that are not groups. They are skipped, which is why NONE, made up of direct
            // fields alone, yields an empty string.
            const auto *g = dynamic_cast<const THeaderGroup *>(&h->Entry(e));
            if (!g)
                continue;
            s += "[" + g->Caption + "]";
            for (std::size_t r = 0; r < g->RowCount(); ++r)
                s += " <" + g->Row(r).Caption + ">";
            // Titles belong to the group and are listed once, however many rows it has. In the
            // headers checked here they match the fields of the first row, by abbreviation where
            // there is one and otherwise by name: the MPLS row gives "Label Exp S TTL" from Label,
            // Exp, S and TTL.
            for (const std::string &c : g->Columns)
                s += " " + c;
            // Closes each group, so two groups in one header, such as the tags and the control
            // word of MPLS_TP2, stay apart in the result.
            s += ";";
        }
        return s;
    };
    EXPECT_EQ(groups_of("MPLS_TP2"), "[MPLS-TP Tags] <Tag 1> <Tag 2> Label Exp S TTL;"
                                     "[Control Word] <PWMCW> nibble Flag FRG Length Seq Num;");
    // Two rows share one set of five titles. The B-TAG row has five fields too, counting its
    // reserved label of zero width, which keeps it as long as the I-TAG row.
    EXPECT_EQ(groups_of("B_TAG"), "[] <B-TAG> <I-TAG> TPID PCP DEI VID reserved;");
    EXPECT_EQ(groups_of("VLAN2"), "[VLAN Tags] <VLAN 1> <VLAN 2> TPID PCP CFI VID;");
    EXPECT_EQ(groups_of("NONE"), "");
    EXPECT_EQ(groups_of("MPLS3"), "[MPLS Tags] <Tag 1> <Tag 2> <Tag 3> Label Exp S TTL;");
    EXPECT_EQ(groups_of("ICMPV6_NA"),
              "[] <NA> Router Solicited Override Reserve Target Addr Option Type Option Length Link Addr;");
}

// The builders must produce the exact strings used as header IDs in the catalogue, because header
// lists are matched on them.
TEST(Catalogue, HeaderIdBuilders)
{
    // The second argument says whether there is a control word. The plain ID is the form with one;
    // leaving it out adds the suffix _NOCW.
    EXPECT_EQ(MplsTpHeaderID(3, false), "MPLS_TP3_NOCW");
    EXPECT_EQ(MplsTpHeaderID(5, true), "MPLS_TP5");
    EXPECT_EQ(PbbHeaderID(true), "B_TAG");
    EXPECT_EQ(PbbHeaderID(false), "I_TAG");
    EXPECT_EQ(EthernetHeaderID(0), "NONE");
    // A negative tag count is treated like zero, so the result is the untagged header and not a
    // made-up ID such as "VLAN-1".
    EXPECT_EQ(EthernetHeaderID(-1), "NONE");
    EXPECT_EQ(EthernetHeaderID(2), "VLAN2");
    EXPECT_EQ(MplsHeaderID(3), "MPLS3");
    // Without a message kind the result is the bare prefix. It is not an ID of the catalogue, and
    // Import refuses it in the test of unknown IDs below.
    EXPECT_EQ(Icmpv6HeaderID(idNone), "ICMPV6");
    EXPECT_EQ(Icmpv6HeaderID(idEcho), "ICMPV6_ECHO");
    EXPECT_EQ(Icmpv6HeaderID(idNS), "ICMPV6_NS");
    EXPECT_EQ(Icmpv6HeaderID(idNA), "ICMPV6_NA");
}

// Import reads a header list into the separate choices of a TFrameStructure, and Export writes
// those choices back as a list. Comparing the two strings shows that nothing is lost or reordered
// on the way.
TEST(FrameStructure, ImportExportRoundTrips)
{
    // Each list stands in layer order, the order Export has to produce for the strings to match.
    // Together they cover control word on and off, both PBB forms, tagged and untagged Ethernet,
    // stacks with missing layers and the empty list.
    const char *lists[] = {
        "MPLS_TP2,I_TAG,VLAN1,MPLS1,IPV4,ICMPV4_ECHO",
        "MPLS_TP5_NOCW,B_TAG,NONE,MPLS3,IPV6,ICMPV6_NA",
        "VLAN2,ARP",
        "NONE,IPV6,ICMPV6_ECHO",
        "NONE,IPV6,ICMPV6_NS",
        "",
    };
    for (const char *ids : lists) {
        THeaderList in;
        in.SetIDs(ids);
        TFrameStructure s;
        s.Import(in);
        THeaderList out;
        // The target starts out with an unrelated ID, so the comparison fails if Export adds to
        // the list instead of replacing it. This matters most for the empty case, where the result
        // must be empty.
        out.SetIDs("JUNK");
        s.Export(out);
        EXPECT_EQ(out.IDs(), ids);
    }

    THeaderList in;
    in.SetIDs("MPLS_TP2,I_TAG,VLAN1,MPLS1,IPV4,ICMPV4_ECHO");
    TFrameStructure s;
    s.Import(in);
    // One ID can set several members: MPLS_TP2 gives the tag count 2 and, having no _NOCW suffix,
    // also the control word, while VLAN1 sets both Ethernet and the count 1. A round trip alone
    // would not show how the values are stored.
    EXPECT_EQ(s.MplsTp, 2);
    EXPECT_TRUE(s.MplsTpCW);
    EXPECT_EQ(s.PBB, pbbItagOnly);
    EXPECT_TRUE(s.Ethernet);
    EXPECT_EQ(s.Vlan, 1);
    EXPECT_EQ(s.MplsIp, 1);
    EXPECT_EQ(s.IP, ipV4);
    EXPECT_EQ(s.Icmp, icmpV4);
    EXPECT_EQ(s.IcmpData, idEcho);

    // The structure is full at this point, so the check shows that Clear(true) resets the other
    // members to their defaults and leaves Ethernet set.
    s.Clear(true);
    // The lambda is called on the spot to build the expected value: a default structure with just
    // Ethernet switched on.
    EXPECT_EQ(s, [] {
        TFrameStructure e;
        e.Ethernet = true;
        return e;
    }());
}

TEST(FrameStructure, UnknownIdsAreRefused)
{
    // Besides a plain unknown word, these cover an ID in the wrong case after a valid one, tag
    // counts just outside the range (MPLS-TP has 1 to 5, MPLS 1 to 3) and the bare ICMPV6 prefix.
    // One bad ID is enough to refuse the list.
    for (const char *ids : {"FOO", "NONE,vlan1", "MPLS_TP6", "MPLS4", "ICMPV6", "MPLS_TP0_NOCW"}) {
        THeaderList in;
        in.SetIDs(ids);
        TFrameStructure s;
        try {
            s.Import(in);
            // Reached when Import returns normally, so accepting a bad list counts as a failure.
            // An exception of another type is not caught here and fails the test as well.
            ADD_FAILURE() << ids;
        } catch (const EFieldDef &e) {
            const std::string text = e.what();
            // Searching backwards from position 0 can match at the very start or not at all, which
            // makes this a test for the prefix. The ID after it varies, so the full text is
            // checked once below.
            EXPECT_EQ(text.rfind("Unknown header ID ", 0), 0u) << text;
        }
    }
    THeaderList foo;
    foo.SetIDs("FOO");
    TFrameStructure s;
    // The loop above has already established that FOO is refused; this pass fixes the complete
    // message, with the offending ID at its end.
    try {
        s.Import(foo);
    } catch (const EFieldDef &e) {
        EXPECT_STREQ(e.what(), "Unknown header ID FOO");
    }
}

TEST(InternetChecksum, Rfc1071)
{
    // A 20-byte IPv4 header with its checksum bytes, at index 10 and 11, set to zero as the
    // calculation requires. The UpdateLengthsAndChecksum test builds the same header from
    // catalogue defaults and expects the same checksum.
    const std::vector<std::uint8_t> header = {0x45, 0x00, 0x00, 0x6A, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                                              0x00, 0x00, 0xC0, 0xA8, 0x00, 0x00, 0xC0, 0xA8, 0x00, 0x00};
    // By hand: the big-endian words 4500, 006A, 4000, 4011, C0A8 and C0A8 add up to 246CB in hex.
    // Folding the carry back gives 46CB + 2 = 46CD, and its complement is B932.
    EXPECT_EQ(InternetChecksum(header), 0xB932);
    std::vector<std::uint8_t> with_sum = header;
    // The checksum is stored with the high byte first, like the other words of the header.
    with_sum[10] = 0xB9;
    with_sum[11] = 0x32;
    EXPECT_EQ(InternetChecksum(with_sum), 0x0000); // the sum is 0xFFFF before the complement

    // RFC 1071's own example, and an odd trailing byte as a high byte.
    const std::uint8_t rfc[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    // The words 0001, F203, F4F5 and F6F7 add up to 2DDF0 in hex, which folds to DDF2. The cast is
    // needed because ~ works on a promoted int and would otherwise set the upper bits as well, so
    // that the comparison with a 16-bit result would never hold.
    EXPECT_EQ(InternetChecksum(rfc, sizeof rfc), static_cast<std::uint16_t>(~0xDDF2));
    const std::uint8_t odd[] = {0x12, 0x34, 0x56};
    // The lone 0x56 counts as 0x5600, as if a zero byte followed it. The sum is 0x6834 with no
    // carry, and the complement is 0x97CB.
    EXPECT_EQ(InternetChecksum(odd, sizeof odd), static_cast<std::uint16_t>(~(0x1234 + 0x5600)));
    // No bytes give a sum of 0, whose complement is 0xFFFF. A null pointer has to be accepted
    // together with length 0.
    EXPECT_EQ(InternetChecksum(nullptr, 0), 0xFFFF);

    // Long runs of 0xFF keep folding correctly.
    const std::vector<std::uint8_t> ones(200000, 0xFF);
    // 100000 words of 0xFFFF add up to 6553500000, which is more than 32 bits can hold, so carries
    // must not get lost on the way. Folded, the sum is 0xFFFF again and its complement 0.
    EXPECT_EQ(InternetChecksum(ones), 0x0000);
}

// Checks the length fields for several stacks and frame sizes first, then the two settings of the
// checksum flag, and last a frame that has no IP header.
TEST(UpdateLengthsAndChecksum, SetsLengthsAndTheIpv4HeaderChecksum)
{
    auto def = Catalogue();
    // The expected length is the frame size less the headers in front of IP and less 4 more bytes.
    // IPv6 also leaves out its own 40 bytes: 128 - 14 - 40 - 4 = 70, while IPv4 keeps its header
    // in: 128 - 18 - 4 = 106. Frames too small for their headers must give 0 and not a negative
    // number. The smallest int is included because subtracting from it directly would overflow.
    struct {
        const char *ids;
        int frame_size;
        const char *field;
        std::int64_t value;
    } cases[] = {
        {"VLAN1,IPV4", 128, "IPV4_PLEN", 106},
        {"NONE,IPV6", 128, "IPV6_PLEN", 70},
        {"VLAN2,IPV6", 60, "IPV6_PLEN", 0},
        {"NONE,IPV4", 10, "IPV4_PLEN", 0},
        {"NONE,IPV4", std::numeric_limits<int>::min(), "IPV4_PLEN", 0},
        {"NONE,IPV6", std::numeric_limits<int>::min(), "IPV6_PLEN", 0},
        {"MPLS_TP1,NONE,MPLS2,IPV4", 200, "IPV4_PLEN", 200 - (22 + 14 + 8) - 4},
    };
    for (const auto &c : cases) {
        // A new frame for each case, so a length left by the previous one cannot make a check
        // pass.
        TFrameData data;
        data.SetFrameFormat(def.get());
        data.HeaderList().SetIDs(c.ids);
        UpdateLengthsAndChecksum(data, c.frame_size, false);
        EXPECT_EQ(data.FindField(c.field)->Value, TFieldValue::Int(c.value)) << c.ids;
    }

    TFrameData data;
    data.SetFrameFormat(def.get());
    data.HeaderList().SetIDs("VLAN1,IPV4,ICMPV4_ECHO");
    // A value that is not zero is put in first, so the check after the next call shows that
    // passing false writes 0 to the field and does not merely leave it alone.
    data.FindField("IPV4_CHKSUM")->Value.SetValue(0x1234);
    UpdateLengthsAndChecksum(data, 128, false);
    EXPECT_EQ(data.FindField("IPV4_CHKSUM")->Value, TFieldValue::Int(0));
    UpdateLengthsAndChecksum(data, 128, true);
    // Length 106 is 0x6A and the other fields keep their defaults, so these are the same 20 bytes
    // as in the InternetChecksum test, which leads to the same 0xB932.
    EXPECT_EQ(data.FindField("IPV4_CHKSUM")->Value, TFieldValue::Int(0xB932));
    // The ICMP checksum is left alone.
    EXPECT_EQ(data.FindField("ICMPV4_CHKSUM")->Value, TFieldValue::Int(0xFFFF));

    // A frame without IP is left as it is.
    TFrameData plain;
    plain.SetFrameFormat(def.get());
    plain.HeaderList().SetIDs("NONE");
    // The flag is true here, so the call is asked for a checksum although the stack has no IPv4
    // field to take it. It has to return without failing.
    UpdateLengthsAndChecksum(plain, 64, true);
    EXPECT_EQ(plain.TotalSize(), 14);
}

namespace
{

// The 16-bit one's-complement sum of big-endian words, written out here
// apart from the engine so that the checksum is checked by other code.
std::uint16_t OnesComplementSum(const std::vector<std::uint8_t> &bytes)
{
    // 64 bits wide, so the carries pile up in the upper part and can be folded once at the end; a
    // vector that fits in memory cannot overflow it.
    std::uint64_t sum = 0;
    // Steps by whole words. When the length is odd, the last byte becomes the high half and the
    // low half is 0, the same rule as in InternetChecksum.
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        sum += (std::uint64_t{bytes[i]} << 8) + (i + 1 < bytes.size() ? bytes[i + 1] : 0u);
    // A loop, because a fold can itself carry: 0x1FFFF becomes 0xFFFF + 1 = 0x10000, which needs a
    // second round to become 1.
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    // Returned without the complement, unlike InternetChecksum. The caller inverts it to get a
    // checksum, or compares it with 0xFFFF to verify a header.
    return static_cast<std::uint16_t>(sum);
}

} // namespace

TEST(UpdateLengthsAndChecksum, RebuildsOverAChecksumAlreadyInPlace)
{
    // A stream's header bytes are rebuilt on every frame-size change, so the
    // checksum of the second build must not include the first one's.
    auto def = Catalogue();
    TFrameData data;
    data.SetFrameFormat(def.get());
    // Two headers stand in front of IP, so the check below also depends on the IPv4 bytes being
    // taken from the right place in the frame. The ICMP header after it must not enter the sum.
    data.HeaderList().SetIDs("MPLS_TP1_NOCW,VLAN1,IPV4,ICMPV4_ECHO");
    // The time to live, type of service and both addresses are set away from their defaults, so
    // the result depends on the values stored in the frame and not just on those of the catalogue.
    data.FindField("IPV4_TTL")->Value.SetValue(7);
    data.FindField("IPV4_TOS")->Value.SetValue(0xB8);
    data.FindField("IPV4_SA")->Value.SetValue({10, 0, 0, 1});
    data.FindField("IPV4_DA")->Value.SetValue({172, 16, 254, 3});
    data.FindField("IPV4_CHKSUM")->Value.SetValue(0xBEEF); // stale, not zero
    const int ip_offset = data.HeaderOffsetBytes("IPV4");
    // The offset is used below to cut the header out of the saved bytes. A wrong one would make
    // all later checks fail for a misleading reason, so the test stops here.
    ASSERT_EQ(ip_offset, 18 + 18);

    std::uint16_t previous = 0;
    // The same frame object is reused for all sizes, so each pass starts with the checksum of the
    // one before. The size differs from pass to pass, and 1518 returns after 64, which covers both
    // growing and shrinking.
    for (int frame_size : {128, 1518, 64, 1518}) {
        SCOPED_TRACE(frame_size);
        UpdateLengthsAndChecksum(data, frame_size, true);
        // A new stream for each pass, so the bytes read back belong to this frame size alone and
        // the offset counts from their start.
        TMemoryStream out;
        data.SaveToStream(out);
        const std::vector<std::uint8_t> all = out.Bytes();
        // Cuts out the 20 bytes of the IPv4 header. The four headers together are 18 + 18 + 20 + 8
        // = 64 bytes, so the range lies within the saved data.
        const std::vector<std::uint8_t> ip(all.begin() + ip_offset, all.begin() + ip_offset + 20);
        // Puts the total length together from bytes 2 and 3 of the header, high byte first. For
        // 128 it must be 128 - 36 - 4 = 88.
        EXPECT_EQ((ip[2] << 8) | ip[3], frame_size - ip_offset - 4); // total length
        // Summing a header together with its correct checksum gives all ones. Had the old checksum
        // been part of the calculation, the sum would come out differently.
        EXPECT_EQ(OnesComplementSum(ip), 0xFFFF);                    // a header that verifies
        std::vector<std::uint8_t> zeroed = ip;
        // The checksum is defined over a header whose own checksum field is zero, so bytes 10 and
        // 11 are cleared in a copy before the value is worked out again.
        zeroed[10] = zeroed[11] = 0;
        // With 128 bytes the words fold to 0x4137 and the complement is 0xBEC8. The cast drops the
        // upper bits that ~ sets after promotion to int.
        const std::uint16_t expected = static_cast<std::uint16_t>(~OnesComplementSum(zeroed));
        EXPECT_EQ(data.FindField("IPV4_CHKSUM")->Value, TFieldValue::Int(expected));
        // Shows that the passes really differ: a new length must change the checksum. Without
        // this, a field that was never updated could go unnoticed if the expected values happened
        // to be equal.
        EXPECT_NE(expected, previous);
        previous = expected;
    }
}

// Builds every possible stack from the catalogue itself, then checks validation, size, saved bytes
// and the trip through TFrameStructure for each. Stacks that make little sense as real traffic,
// such as ICMP without IP, are included and must work as well.
TEST(Catalogue, EveryHeaderStackLaysOutAndRoundTrips)
{
    auto def = Catalogue();
    // Every choice of at most one header per layer, in layer order.
    std::vector<std::vector<std::string>> stacks{{}};
    // Starts from a single empty stack and extends it layer by layer. A layer with n headers turns
    // each stack into n + 1: one without the layer and one for each of its headers.
    for (std::size_t l = 0; l < def->Count(); ++l) {
        const TFrameLayer &layer = def->Layer(l);
        std::vector<std::vector<std::string>> next;
        for (const auto &stack : stacks) {
            // Keeps the stack as it is, which stands for leaving this layer out.
            next.push_back(stack);
            for (std::size_t h = 0; h < layer.Count(); ++h) {
                // Copies the unextended stack first and appends to the copy, so headers of the
                // same layer never end up together. Results go into next because growing stacks
                // here would invalidate the loop over it.
                next.push_back(stack);
                next.back().push_back(layer.Header(h).ID);
            }
        }
        stacks = std::move(next);
    }
    // One factor per layer, each its number of headers plus one, which makes 10560 stacks. A
    // header added to the catalogue changes this product, so the factor has to be adjusted with
    // it.
    ASSERT_EQ(stacks.size(), 11u * 3 * 4 * 4 * 4 * 5);

    // One frame serves for all stacks, with its header list replaced each time, so fields left
    // over from the previous stack would show up as a wrong size.
    TFrameData data;
    data.SetFrameFormat(def.get());
    for (const auto &ids : stacks) {
        data.HeaderList().Assign(ids);
        const std::string text = data.HeaderList().IDs();
        ASSERT_TRUE(data.HeaderList().Validate(*def)) << text;
        // The expected size is the plain sum of the header sizes, since headers follow one another
        // without gaps. The empty stack must therefore come to 0.
        int expected = 0;
        for (const std::string &id : ids)
            expected += def->FindHeader(id)->TotalSize();
        ASSERT_EQ(data.TotalSize(), expected) << text; // no clashing field ids either
        TMemoryStream out;
        data.SaveToStream(out);
        // The number of bytes written has to agree with the computed size, so that a header whose
        // fields do not fill whole bytes or are not written would be noticed.
        ASSERT_EQ(out.Size(), expected) << text;

        // Both objects are new in each pass, so the result depends on this stack alone. Since
        // layers may be missing in any combination, the structure has to keep the choices of
        // different layers independent of each other.
        TFrameStructure s;
        s.Import(data.HeaderList());
        THeaderList back;
        s.Export(back);
        ASSERT_EQ(back.IDs(), text);
    }
}
