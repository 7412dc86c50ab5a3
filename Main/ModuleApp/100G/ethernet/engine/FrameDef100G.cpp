/*
 * Builds the catalogue of protocol headers a test frame can be made of and converts between lists
 * of header ids and a compact frame structure. Constant field tables feed the Add functions, which
 * turn them into layers, headers, groups, rows and fields of one TFrameFormatDef, finished by
 * naming the columns and validating. The header id functions are the link between the halves: the
 * builders name headers with them, and Import and Export recognise and write the same strings.
 * Separately, the IP length and checksum fields of a concrete frame are found by tag and filled
 * in, lengths first because the checksum covers them.
 */
#include "engine/FrameDef100G.h"

#include <algorithm>
#include <array>
#include <optional>

namespace ethernet
{

namespace
{

// ---------------------------------------------------------------- field tables

struct TListSpec {
    // 64 bits wide like TFieldSpec::Default, so list values and defaults share one type.
    std::int64_t Value;
    const char *Caption;
};

// Compile-time description of one field, copied into a TFieldDef by AddField. The tables use
// designated initializers, which C++ requires in declaration order, so moving a member here breaks
// every table that names it together with one it has passed. Members left out keep the defaults
// given here, for example decimal style and no flags.
struct TFieldSpec {
    const char *ID = "";
    const char *Name = "";
    const char *Abbrev = "";
    int Bits = 0;
    TFieldStyle Style = fsDec;
    TFieldFlags Flags{};
    // Optional so that a default of 0 differs from no default: without a value AddField goes on to
    // AddressDefault, and if that is empty too it leaves the new field's own default alone.
    std::optional<std::int64_t> Default{};
    // Bytes in network order, used when Default is unset. Being a view, it must point at an array
    // with static storage, as kIpv4Default has.
    std::span<const std::uint8_t> AddressDefault{};
    const char *Tags = "";
    // A view as well, so the list has to be a namespace-scope array that lives as long as the
    // table.
    std::span<const TListSpec> List{};
    bool StrictList = false;
    bool BottomOfStack = false; // default 1 in the last row of a label stack, else 0
};

// Flag sets shared by the tables below. Changing one changes every field that uses it, across
// protocols.
constexpr TFieldFlags kRoHidden{ffRo, ffHidden};
constexpr TFieldFlags kRoNoMod{ffRo, ffNoModifier};
constexpr TFieldFlags kNoMod{ffNoModifier};
constexpr TFieldFlags kHidden{ffHidden};

constexpr std::array<std::uint8_t, 4> kIpv4Default{192, 168, 0, 0};

// A subset of kEthTypeList, since the type field of an MPLS-TP header announces a label stack and
// nothing else.
constexpr TListSpec kMplsTpTypeList[] = {{0x8847, "MPLS Unicast"}, {0x8848, "MPLS Multicast"}};

// Captions for well-known values, not a full set of what the field may hold: kEthType leaves
// StrictList false and starts at 0, which is not listed.
constexpr TListSpec kEthTypeList[] = {
    {0x0800, "Internet IP"},
    {0x0806, "ARP"},
    {0x8100, "802.1Q TagType"},
    {0x8137, "Novell, Inc."},
    {0x8138, "Novell, Inc."},
    {0x86DD, "IPv6"},
    {0x880B, "PPP"},
    {0x8808, "802.3 MAC Control Type"},
    {0x8809, "Slow Protocols"},
    {0x8847, "MPLS Unicast"},
    {0x8848, "MPLS Multicast"},
};

// IP protocol numbers; 17 (UDP) is the default of the Protocol field that uses this list.
constexpr TListSpec kIpv4ProtList[] = {{1, "ICMP"}, {2, "IGMP"}, {6, "TCP"}, {17, "UDP"}};

// Includes 59, "no next header", which is the default of the Next Header field.
constexpr TListSpec kIpv6NextList[] = {
    {0, "HOPOPT"},  {1, "ICMP"},        {2, "IGMP"},       {6, "TCP"},  {17, "UDP"},
    {41, "IPv6"},   {43, "Routing"},    {44, "Fragment"},  {50, "ESP"}, {51, "Authentication"},
    {58, "ICMPv6"}, {59, "IPv6-NoNxt"}, {60, "IPv6-Opts"},
};

constexpr TListSpec kArpOpeList[] = {
    {1, "ARP Request"}, {2, "ARP Reply"}, {3, "RARP Request"}, {4, "RARP Reply"}};

// Used with StrictList, so the default in kIcmpv4Head has to be one of these; it is 8, the echo
// request.
constexpr TListSpec kIcmpv4TypeList[] = {{0, "Echo Reply Message"}, {8, "Echo Message"}};
// ICMPv6 types are split into one list per header variant, because the rows that follow the type
// differ between echo, NS and NA.
constexpr TListSpec kIcmpv6EchoTypeList[] = {{128, "Echo Request"}, {129, "Echo Reply"}};
constexpr TListSpec kIcmpv6NsTypeList[] = {{135, "Neighbor Solicitation"}};
constexpr TListSpec kIcmpv6NaTypeList[] = {{136, "Neighbor Advertisement"}};

// The address pair opening every MPLS-TP, PBB and Ethernet header; the id
// is the prefix followed by "_DA" / "_SA".
constexpr TFieldSpec kAddressPair[] = {
    {.ID = "_DA",
     .Name = "Destination Address",
     .Abbrev = "DA",
     .Bits = 48,
     .Style = fsMac,
     .Tags = "MAC_DA"},
    {.ID = "_SA", .Name = "Source Address", .Abbrev = "SA", .Bits = 48, .Style = fsMac, .Tags = "MAC_SA"},
};

// Carries the tag ETH_TYPE, as the type field of the Ethernet header does, so a frame holding both
// headers has two fields with that tag.
constexpr TFieldSpec kMplsTpType[] = {
    {.ID = "MPLS_TP_TYPE",
     .Name = "Type",
     .Bits = 16,
     .Style = fsHex,
     .Default = 0x8847,
     .Tags = "ETH_TYPE",
     .List = kMplsTpTypeList},
};

// One label row; ids take the row number k at their end.
constexpr TFieldSpec kMplsTpTagRow[] = {
    {.ID = "MPLS_TP_LABEL", .Name = "Label", .Bits = 20, .Style = fsHex, .Default = 16, .Tags = "MPLSTP"},
    {.ID = "MPLS_TP_EXP", .Name = "Experimental Use", .Abbrev = "Exp", .Bits = 3, .Default = 0},
    {.ID = "MPLS_TP_BTM",
     .Name = "Bottom of Stack",
     .Abbrev = "S",
     .Bits = 1,
     .Flags = kRoHidden,
     .BottomOfStack = true},
    {.ID = "MPLS_TP_TTL", .Name = "Time to Live", .Abbrev = "TTL", .Bits = 8, .Default = 128},
};

// The widths add up to one 32-bit word: 4 + 4 + 2 + 6 + 16.
constexpr TFieldSpec kControlWordRow[] = {
    {.ID = "CW_NIB", .Name = "First nibble", .Abbrev = "nibble", .Bits = 4, .Default = 0},
    {.ID = "CW_FLAG", .Name = "Flag", .Bits = 4, .Default = 0},
    {.ID = "CW_FRG", .Name = "FRG", .Bits = 2, .Default = 0},
    {.ID = "CW_LENGTH", .Name = "Length", .Bits = 6, .Default = 0},
    {.ID = "CW_SEQ", .Name = "Sequence Number", .Abbrev = "Seq Num", .Bits = 16, .Default = 0},
};

// 16 + 3 + 1 + 12 bits make the 4-byte tag. The reserved entry has 0 bits and adds nothing to that
// size, but gives the row five entries, as many as the I-TAG row in the same group.
constexpr TFieldSpec kPbbBTagRow[] = {
    {.ID = "PBB_B_TPID", .Name = "TPID", .Bits = 16, .Style = fsHex, .Flags = kRoNoMod, .Default = 0x88A8},
    {.ID = "PBB_B_PCP", .Name = "PCP", .Bits = 3, .Default = 0},
    {.ID = "PBB_B_DEI", .Name = "DEI", .Bits = 1, .Flags = kNoMod, .Default = 0},
    {.ID = "PBB_B_VID", .Name = "VID", .Bits = 12, .Default = 0},
    {.ID = "PBB_B_RSV", .Name = "reserved", .Bits = 0, .Style = fsLabel, .Flags = kHidden},
};

// 16 + 3 + 1 + 4 + 24 bits, a 6-byte tag. The TPID is read-only because it is what identifies the
// tag.
constexpr TFieldSpec kPbbITagRow[] = {
    {.ID = "PBB_I_TPID", .Name = "TPID", .Bits = 16, .Style = fsHex, .Flags = kRoNoMod, .Default = 0x88E7},
    {.ID = "PBB_I_PCP", .Name = "PCP", .Bits = 3, .Default = 0},
    {.ID = "PBB_I_DEI", .Name = "DEI", .Bits = 1, .Flags = kNoMod, .Default = 0},
    {.ID = "PBB_I_RSV", .Name = "reserved", .Bits = 4, .Flags = kNoMod, .Default = 0},
    {.ID = "PBB_I_SID", .Name = "SID", .Bits = 24, .Default = 0},
};

// One VLAN row; ids are "VLAN" + row number + the suffix. The TPID default
// and tag depend on the row (see VlanTpid).
constexpr TFieldSpec kVlanRow[] = {
    {.ID = "_TPID", .Name = "TPID", .Bits = 16, .Style = fsHex, .Flags = kNoMod},
    {.ID = "_PCP", .Name = "PCP", .Bits = 3, .Default = 0},
    {.ID = "_CFI", .Name = "CFI", .Bits = 1, .Flags = kRoHidden, .Default = 1},
    {.ID = "_VID", .Name = "VID", .Bits = 12, .Default = 0},
};

// Kept apart from the address pair because the VLAN tags go between the two; AddEthernetLayer adds
// it last.
constexpr TFieldSpec kEthType[] = {
    {.ID = "ETH_TYPE",
     .Name = "Type",
     .Bits = 16,
     .Style = fsHex,
     .Default = 0,
     .Tags = "ETH_TYPE",
     .List = kEthTypeList},
};

// Same 32-bit layout as the MPLS-TP row (20 + 3 + 1 + 8) with its own ids and label tag. The
// bottom-of-stack bit has no default here, since it depends on the row's place in the stack;
// AddLabelRows sets it.
constexpr TFieldSpec kMplsTagRow[] = {
    {.ID = "MPLS_LABEL", .Name = "Label", .Bits = 20, .Style = fsHex, .Default = 16, .Tags = "MPLSIP"},
    {.ID = "MPLS_EXP", .Name = "Experimental Use", .Abbrev = "Exp", .Bits = 3, .Default = 0},
    {.ID = "MPLS_BTM",
     .Name = "Bottom of Stack",
     .Abbrev = "S",
     .Bits = 1,
     .Flags = kRoHidden,
     .BottomOfStack = true},
    {.ID = "MPLS_TTL", .Name = "Time to Live", .Abbrev = "TTL", .Bits = 8, .Default = 128},
};

// The fields add up to 160 bits, or 20 bytes, which is the five 32-bit words stated by the hidden
// header length. Adding option fields would make that default wrong. The flags default 2 is binary
// 010, the don't-fragment bit. Packet length and checksum start at 0 and are filled in by
// UpdateLengthsAndChecksum through their tags.
constexpr TFieldSpec kIpv4Fields[] = {
    {.ID = "IPV4_VER", .Name = "Version", .Bits = 4, .Flags = kRoHidden, .Default = 4},
    {.ID = "IPV4_HLEN",
     .Name = "Header Length",
     .Abbrev = "IHL",
     .Bits = 4,
     .Flags = kRoHidden,
     .Default = 5},
    {.ID = "IPV4_TOS", .Name = "ToS", .Bits = 8, .Style = fsBin, .Default = 0},
    {.ID = "IPV4_PLEN",
     .Name = "Packet Length",
     .Abbrev = "Lengh",
     .Bits = 16,
     .Flags = kRoHidden,
     .Default = 0,
     .Tags = "IPV4_Length"},
    {.ID = "IPV4_ID", .Name = "Identification", .Abbrev = "ID", .Bits = 16, .Flags = kRoHidden, .Default = 0},
    {.ID = "IPV4_FLAG", .Name = "Flags", .Bits = 3, .Flags = kRoHidden, .Default = 2},
    {.ID = "IPV4_OFFSET",
     .Name = "Fragment Offset",
     .Abbrev = "Frag. Offset",
     .Bits = 13,
     .Flags = kRoHidden,
     .Default = 0},
    {.ID = "IPV4_TTL", .Name = "TTL", .Bits = 8, .Default = 64},
    {.ID = "IPV4_PROT",
     .Name = "Protocol",
     .Bits = 8,
     .Default = 17,
     .Tags = "IPV4_PROT",
     .List = kIpv4ProtList},
    {.ID = "IPV4_CHKSUM",
     .Name = "Header Checksum",
     .Abbrev = "Checksum",
     .Bits = 16,
     .Style = fsHex,
     .Flags = kRoHidden,
     .Default = 0,
     .Tags = "IPV4_Checksum"},
    {.ID = "IPV4_SA",
     .Name = "Source Address",
     .Abbrev = "SA",
     .Bits = 32,
     .Style = fsIPv4,
     .AddressDefault = kIpv4Default,
     .Tags = "IPV4_SA"},
    {.ID = "IPV4_DA",
     .Name = "Destination Address",
     .Abbrev = "DA",
     .Bits = 32,
     .Style = fsIPv4,
     .AddressDefault = kIpv4Default,
     .Tags = "IPV4_DA"},
};

// The IPv6 addresses carry the IPv4 tags, so that a tag search finds the IP
// source or destination whatever the version.
constexpr TFieldSpec kIpv6Fields[] = {
    {.ID = "IPV6_VER", .Name = "Version", .Bits = 4, .Flags = kRoHidden, .Default = 6},
    {.ID = "IPV6_TCLASS", .Name = "Traffic Class", .Bits = 8, .Style = fsBin, .Default = 0},
    {.ID = "IPV6_FLABEL", .Name = "Flow Label", .Bits = 20, .Style = fsHex, .Default = 0},
    {.ID = "IPV6_PLEN",
     .Name = "Packet Length",
     .Abbrev = "Length",
     .Bits = 16,
     .Flags = kRoHidden,
     .Default = 0,
     .Tags = "IPV6_Length"},
    {.ID = "IPV6_NEXT",
     .Name = "Next Header",
     .Bits = 8,
     .Flags = kNoMod,
     .Default = 59,
     .Tags = "IPV6_NEXT",
     .List = kIpv6NextList},
    {.ID = "IPV6_HOP", .Name = "Hop Limit", .Bits = 8, .Default = 255},
    {.ID = "IPV6_SA",
     .Name = "Source Address",
     .Abbrev = "SA",
     .Bits = 128,
     .Style = fsIPv6,
     .Tags = "IPV4_SA"},
    {.ID = "IPV6_DA",
     .Name = "Destination Address",
     .Abbrev = "DA",
     .Bits = 128,
     .Style = fsIPv6,
     .Tags = "IPV4_DA"},
};

// Fixed to Ethernet and IPv4: hardware type 1, protocol type 0x0800 and address lengths 6 and 4
// are hidden and read-only, and agree with the MAC and IPv4 styles of the address fields. Those
// four fields leave Bits at 0, so the table describes them by style alone.
constexpr TFieldSpec kArpFields[] = {
    {.ID = "HARD_TYPE", .Name = "Hardware Type", .Bits = 16, .Flags = kRoHidden, .Default = 1},
    {.ID = "PROTO_TYPE",
     .Name = "Protocol Type",
     .Bits = 16,
     .Style = fsHex,
     .Flags = kRoHidden,
     .Default = 0x0800},
    {.ID = "ARP_MLEN",
     .Name = "MAC Address Length",
     .Abbrev = "MAC-Addr Len",
     .Bits = 8,
     .Flags = kRoHidden,
     .Default = 6},
    {.ID = "ARP_ILEN",
     .Name = "IP Address Length",
     .Abbrev = "IP-Addr Len",
     .Bits = 8,
     .Flags = kRoHidden,
     .Default = 4},
    {.ID = "ARP_OPE", .Name = "Operation", .Bits = 16, .Default = 1, .List = kArpOpeList},
    {.ID = "ARP_SMAC", .Name = "Sender MAC Address", .Abbrev = "Sender MAC-Addr", .Style = fsMac},
    {.ID = "ARP_SIP",
     .Name = "Sender IP Address",
     .Abbrev = "Sender IP-Addr",
     .Style = fsIPv4,
     .AddressDefault = kIpv4Default},
    {.ID = "ARP_TMAC", .Name = "Target MAC Address", .Abbrev = "Target MAC-Addr", .Style = fsMac},
    {.ID = "ARP_TIP",
     .Name = "Target IP Address",
     .Abbrev = "Target IP-Addr",
     .Style = fsIPv4,
     .AddressDefault = kIpv4Default},
};

// ICMP: type, code, checksum, then one group with one row.
constexpr TFieldSpec kIcmpv4Head[] = {
    {.ID = "ICMPV4_TYPE",
     .Name = "Type",
     .Bits = 8,
     .Flags = kNoMod,
     .Default = 8,
     .List = kIcmpv4TypeList,
     .StrictList = true},
    {.ID = "ICMPV4_CODE", .Name = "Code", .Bits = 8, .Style = fsHex, .Default = 0},
    {.ID = "ICMPV4_CHKSUM",
     .Name = "Checksum",
     .Abbrev = "Checksum",
     .Bits = 16,
     .Style = fsHex,
     .Flags = kRoHidden,
     .Default = 0xFFFF},
};

// The second 32-bit word of an echo message, after type, code and checksum.
constexpr TFieldSpec kIcmpv4EchoRow[] = {
    {.ID = "ICMPV4_EC_ID", .Name = "Identifier", .Abbrev = "ID", .Bits = 16, .Style = fsHex, .Default = 0},
    {.ID = "ICMPV4_EC_SEQ",
     .Name = "Sequence No",
     .Abbrev = "Seq No",
     .Bits = 16,
     .Style = fsHex,
     .Default = 0},
};

// Builds the type field for the ICMPv6 header variants, which differ in default and list but share
// id and tag. The list is strict, so def must be one of its values, as 128 is in the echo list.
constexpr TFieldSpec Icmpv6Type(std::int64_t def, std::span<const TListSpec> list)
{
    return {.ID = "ICMPV6_TYPE",
            .Name = "Type",
            .Bits = 8,
            .Flags = kNoMod,
            .Default = def,
            .Tags = "ICMPV6_TYPE",
            .List = list,
            .StrictList = true};
}

// Code and checksum are common to the ICMPv6 heads below, so a change here reaches each of them.
constexpr TFieldSpec kIcmpv6Code{
    .ID = "ICMPV6_CODE", .Name = "Code", .Bits = 8, .Style = fsHex, .Default = 0};
// Has no tag, so UpdateLengthsAndChecksum does not find it and leaves its value as it is.
constexpr TFieldSpec kIcmpv6Checksum{.ID = "ICMPV6_CHKSUM",
                                     .Name = "Checksum",
                                     .Abbrev = "Checksum",
                                     .Bits = 16,
                                     .Style = fsHex,
                                     .Flags = kRoHidden,
                                     .Default = 0xFFFF};

// The order in these arrays is the order in which the fields are added: type, code, checksum, 4
// bytes in all.
constexpr TFieldSpec kIcmpv6EchoHead[] = {Icmpv6Type(128, kIcmpv6EchoTypeList), kIcmpv6Code, kIcmpv6Checksum};
constexpr TFieldSpec kIcmpv6NsHead[] = {Icmpv6Type(135, kIcmpv6NsTypeList), kIcmpv6Code, kIcmpv6Checksum};
constexpr TFieldSpec kIcmpv6NaHead[] = {Icmpv6Type(136, kIcmpv6NaTypeList), kIcmpv6Code, kIcmpv6Checksum};

constexpr TFieldSpec kIcmpv6EchoRow[] = {
    {.ID = "ICMPV6_EC_ID", .Name = "Identifier", .Abbrev = "ID", .Bits = 16, .Style = fsHex, .Default = 0},
    {.ID = "ICMPV6_EC_SEQ",
     .Name = "Sequence No",
     .Abbrev = "Seq No",
     .Bits = 16,
     .Style = fsHex,
     .Default = 0},
};

// The next three fields are shared by the NS and NA rows. Their ids therefore occur in two
// headers, and a lookup needs the header as well to tell them apart.
constexpr TFieldSpec kNsnaTarget{
    .ID = "ICMPV6_NSNA_TADDR", .Name = "Target Address", .Abbrev = "Target Addr", .Style = fsIPv6};
// Counted in units of 8 bytes: the type (1 byte), this length (1 byte) and a MAC address (6 bytes)
// make exactly one unit, hence the read-only 1.
constexpr TFieldSpec kNsnaOptLen{
    .ID = "ICMPV6_OLEN", .Name = "Option Length", .Bits = 8, .Style = fsHex, .Flags = kRoNoMod, .Default = 1};
constexpr TFieldSpec kNsnaSource{
    .ID = "ICMPV6_NSNA_SADDR", .Name = "Source Link Address", .Abbrev = "Link Addr", .Style = fsMac};

// The option type is written out in each row rather than shared because it differs: 1, source
// link-layer address, in a solicitation and 2, target link-layer address, in an advertisement.
constexpr TFieldSpec kIcmpv6NsRow[] = {
    {.ID = "ICMPV6_RES", .Name = "Reserve", .Bits = 32, .Style = fsHex, .Flags = kNoMod},
    kNsnaTarget,
    {.ID = "ICMPV6_OTYPE", .Name = "Option Type", .Bits = 8, .Style = fsHex, .Flags = kRoNoMod, .Default = 1},
    kNsnaOptLen,
    kNsnaSource,
};

// The three flag bits and the 29 reserved bits fill the same 32 bits that the solicitation holds
// in one reserved field.
constexpr TFieldSpec kIcmpv6NaRow[] = {
    {.ID = "ICMPV6_ROUT", .Name = "Router", .Bits = 1, .Style = fsHex, .Flags = kNoMod},
    {.ID = "ICMPV6_SOLIC", .Name = "Solicited", .Bits = 1, .Style = fsHex, .Flags = kNoMod},
    {.ID = "ICMPV6_OVER", .Name = "Override", .Bits = 1, .Style = fsHex, .Flags = kNoMod},
    {.ID = "ICMPV6_RES_2", .Name = "Reserve", .Bits = 29, .Style = fsHex, .Flags = kNoMod},
    kNsnaTarget,
    {.ID = "ICMPV6_OTYPE", .Name = "Option Type", .Bits = 8, .Style = fsHex, .Flags = kRoNoMod, .Default = 2},
    kNsnaOptLen,
    kNsnaSource,
};

// ---------------------------------------------------------------- builders

template <typename Container>
TFieldDef &AddField(Container &container, const TFieldSpec &field, const std::string &id)
{
    // The id is passed separately because rows that repeat need a prefix or number added to
    // field.ID. Ids may recur in different headers, as MPLS_LABEL1 does in each MPLS header.
    TFieldDef &f = container.NewField(id, field.Name);
    f.Abbrev = field.Abbrev;
    f.Bits = field.Bits;
    f.Style = field.Style;
    f.Flags = field.Flags;
    f.Tags = field.Tags;
    // Tests whether a default is present, not whether it is nonzero, so a default of 0 is set too.
    // BottomOfStack is not handled here; a table that uses it has to go through AddLabelRows.
    if (field.Default)
        f.DefaultValue.SetValue(*field.Default);
    else if (!field.AddressDefault.empty())
        f.DefaultValue.SetValue(field.AddressDefault);
    for (const TListSpec &item : field.List)
        f.AddToList(item.Value, item.Caption);
    f.StrictList = field.StrictList;
    return f;
}

// For tables whose ids are already complete. Container may be a header or a row, as both offer
// NewField.
template <typename Container> void AddFields(Container &container, std::span<const TFieldSpec> specs)
{
    for (const TFieldSpec &field : specs)
        AddField(container, field, field.ID);
}

// With prefix "ETH" the ids become ETH_DA and ETH_SA, destination first as on the wire.
void AddAddressPair(TFrameHeader &header, const std::string &prefix)
{
    for (const TFieldSpec &field : kAddressPair)
        AddField(header, field, prefix + field.ID);
}

// A label stack of n rows "Tag 1".."Tag n"; ids end with the row number.
void AddLabelRows(THeaderGroup &group, std::span<const TFieldSpec> row_specs, int n)
{
    // Counts from 1 because k goes into both captions and ids. For n = 2 the rows are "Tag 1" with
    // MPLS_LABEL1 and "Tag 2" with MPLS_LABEL2, and the bottom-of-stack bits are 0 and 1.
    for (int k = 1; k <= n; ++k) {
        TFieldsRow &row = group.NewRow("Tag " + std::to_string(k));
        for (const TFieldSpec &field : row_specs) {
            TFieldDef &f = AddField(row, field, field.ID + std::to_string(k));
            // Set after AddField, since the table cannot know which row is last. In a stack of one
            // label the first row is also the last and gets 1.
            if (field.BottomOfStack)
                f.DefaultValue.SetValue(std::int64_t{k == n ? 1 : 0});
        }
    }
}

// Creates a separate header for each label count, once without and once with a control word,
// because the set of rows in a header is fixed when it is built. A frame then picks one of them by
// id.
void AddMplsTpLayer(TFrameFormatDef &def)
{
    TFrameLayer &layer = def.NewLayer("MPLS-TP", true);
    for (bool with_cw : {false, true}) {
        for (int n = 1; n <= kMaxMplsTpLabels; ++n) {
            TFrameHeader &h = layer.NewHeader(MplsTpHeaderID(n, with_cw), "MPLS-TP");
            h.ComponentName = (with_cw ? "MPLS-TP (" : "MPLS-TP w/o CW (") + std::to_string(n) + ")";
            AddAddressPair(h, "MPLS_TP");
            AddFields(h, kMplsTpType);
            AddLabelRows(h.NewGroup("MPLS-TP Tags"), kMplsTpTagRow, n);
            // Added after the label group, since the control word follows the bottom of the stack.
            if (with_cw)
                AddFields(h.NewGroup("Control Word").NewRow("PWMCW"), kControlWordRow);
        }
    }
}

// Creates two variants: B-tag plus I-tag, and I-tag alone. The I-tag row is in both, and the B-tag
// row has to be added before it because it is the outer tag.
void AddPbbLayer(TFrameFormatDef &def)
{
    TFrameLayer &layer = def.NewLayer("PBB", true);
    for (bool b_tag : {true, false}) {
        TFrameHeader &h = layer.NewHeader(PbbHeaderID(b_tag), "PBB");
        h.ComponentName = b_tag ? "PBB (B-Tag)" : "PBB (I-Tag Only)";
        AddAddressPair(h, "PBB");
        THeaderGroup &group = h.NewGroup("");
        if (b_tag)
            AddFields(group.NewRow("B-TAG"), kPbbBTagRow);
        AddFields(group.NewRow("I-TAG"), kPbbITagRow);
    }
}

// Creates the untagged header and those with one or two VLAN tags. The bound 2 is repeated in
// TFrameStructure::Import, so raising it here alone would give headers that Import rejects as
// unknown.
void AddEthernetLayer(TFrameFormatDef &def)
{
    TFrameLayer &layer = def.NewLayer("Ethernet", true);
    for (int n = 0; n <= 2; ++n) {
        TFrameHeader &h = layer.NewHeader(EthernetHeaderID(n), "Ethernet");
        if (n > 0)
            h.ComponentName = "VLAN(" + std::to_string(n) + ")";
        AddAddressPair(h, "ETH");
        // The untagged header gets no group at all, so its type field directly follows the
        // addresses.
        if (n > 0) {
            THeaderGroup &group = h.NewGroup("VLAN Tags");
            for (int k = 1; k <= n; ++k) {
                TFieldsRow &row = group.NewRow("VLAN " + std::to_string(k));
                const std::string prefix = "VLAN" + std::to_string(k);
                for (const TFieldSpec &field : kVlanRow) {
                    TFieldDef &f = AddField(row, field, prefix + field.ID);
                    // Recognises the TPID entry by its address in the table. This works because
                    // field is a reference, not a copy, and because the TPID comes first in
                    // kVlanRow; keep both if the table or the loop changes.
                    if (&field != &kVlanRow[0])
                        continue;
                    // The inner (last) tag is a C-tag, an outer one an S-tag.
                    const bool inner = k == n;
                    // With n = 2, VLAN1_TPID is 0x88A8 tagged VLAN_O and VLAN2_TPID is 0x8100
                    // tagged VLAN_I. With n = 1 the single tag counts as inner and gets 0x8100.
                    f.DefaultValue.SetValue(std::int64_t{inner ? 0x8100 : 0x88A8});
                    f.Tags = inner ? "VLAN_I" : "VLAN_O";
                }
            }
        }
        AddFields(h, kEthType);
    }
}

// One header per stack depth, from MPLS1 up to kMaxMplsLabels. It holds the label group alone,
// without addresses or a type field.
void AddMplsLayer(TFrameFormatDef &def)
{
    TFrameLayer &layer = def.NewLayer("MPLS", true);
    for (int n = 1; n <= kMaxMplsLabels; ++n) {
        TFrameHeader &h = layer.NewHeader(MplsHeaderID(n), "MPLS");
        h.ComponentName = "MPLS(" + std::to_string(n) + ")";
        AddLabelRows(h.NewGroup("MPLS Tags"), kMplsTagRow, n);
    }
}

void AddIpLayer(TFrameFormatDef &def)
{
    TFrameLayer &layer = def.NewLayer("IP", true);
    // The ids IPV4, IPV6 and ARP are literals that Import and Export repeat; change them in all
    // three places together.
    AddFields(layer.NewHeader("IPV4", "IPv4"), kIpv4Fields);
    AddFields(layer.NewHeader("IPV6", "IPv6"), kIpv6Fields);
    AddFields(layer.NewHeader("ARP", "ARP"), kArpFields);
}

// Adds one ICMP variant: the head fields go directly into the header, the rest into one row of an
// unnamed group. The ICMPv6 variants share the name "ICMPv6", so id and component tell them apart.
void AddIcmpHeader(TFrameLayer &layer, const std::string &id, const char *name, const char *component,
                   std::span<const TFieldSpec> head, const char *row, std::span<const TFieldSpec> row_fields)
{
    TFrameHeader &h = layer.NewHeader(id, name);
    h.ComponentName = component;
    AddFields(h, head);
    AddFields(h.NewGroup("").NewRow(row), row_fields);
}

void AddIcmpLayer(TFrameFormatDef &def)
{
    TFrameLayer &layer = def.NewLayer("ICMP", true);
    AddIcmpHeader(layer, kIcmpv4HeaderID, "ICMPv4", "ICMPv4 (Echo)", kIcmpv4Head, "ECHO", kIcmpv4EchoRow);
    AddIcmpHeader(layer, Icmpv6HeaderID(idEcho), "ICMPv6", "ICMPv6 (Echo)", kIcmpv6EchoHead, "ECHO",
                  kIcmpv6EchoRow);
    AddIcmpHeader(layer, Icmpv6HeaderID(idNS), "ICMPv6", "ICMPv6 (NS)", kIcmpv6NsHead, "NS", kIcmpv6NsRow);
    AddIcmpHeader(layer, Icmpv6HeaderID(idNA), "ICMPv6", "ICMPv6 (NA)", kIcmpv6NaHead, "NA", kIcmpv6NaRow);
}

// Runs as a separate pass after all layers are built, so that each group already has its full set
// of rows when its column names are made.
void MakeAllColumnNames(TFrameFormatDef &def)
{
    for (std::size_t l = 0; l < def.Count(); ++l) {
        TFrameLayer &layer = def.Layer(l);
        for (std::size_t h = 0; h < layer.Count(); ++h) {
            TFrameHeader &header = layer.Header(h);
            for (std::size_t e = 0; e < header.Count(); ++e)
                if (auto *group = dynamic_cast<THeaderGroup *>(&header.Entry(e)))
                    group->MakeColumnNames();
        }
    }
}

} // namespace

// Creates the whole definition and hands ownership to the caller. Layers are added from the
// outermost to the innermost, the same order in which Export writes ids. Validation comes last so
// that it sees the finished definition; if a step throws, the partly built object is freed by its
// unique_ptr.
std::unique_ptr<TFrameFormatDef> BuildFrameFormatDef()
{
    auto def = std::make_unique<TFrameFormatDef>();
    AddMplsTpLayer(*def);
    AddPbbLayer(*def);
    AddEthernetLayer(*def);
    AddMplsLayer(*def);
    AddIpLayer(*def);
    AddIcmpLayer(*def);
    MakeAllColumnNames(*def);
    def->ValidateDef();
    return def;
}

// ---------------------------------------------------------------- header ids

std::string MplsTpHeaderID(int n, bool with_cw)
{
    // For n = 2 this gives MPLS_TP2 with a control word and MPLS_TP2_NOCW without. The count is
    // not checked against kMaxMplsTpLabels.
    return "MPLS_TP" + std::to_string(n) + (with_cw ? "" : "_NOCW");
}

std::string PbbHeaderID(bool b_tag)
{
    // B_TAG stands for the header holding both tags, not for a B-tag alone.
    return b_tag ? "B_TAG" : "I_TAG";
}

std::string EthernetHeaderID(int n)
{
    // Every n below 1 gives NONE, which is the untagged Ethernet header, not the absence of one.
    return n < 1 ? "NONE" : "VLAN" + std::to_string(n);
}

std::string MplsHeaderID(int n)
{
    return "MPLS" + std::to_string(n);
}

std::string Icmpv6HeaderID(TIcmpDataIndex i)
{
    switch (i) {
    case idEcho:
        return "ICMPV6_ECHO";
    case idNS:
        return "ICMPV6_NS";
    case idNA:
        return "ICMPV6_NA";
    case idNone:
        break;
    }
    // Reached for idNone. No header is built under this id and Import does not accept it, so
    // IcmpData must name a variant when Icmp is icmpV6.
    return "ICMPV6";
}

// ---------------------------------------------------------------- TFrameStructure

void TFrameStructure::Clear(bool has_ethernet)
{
    *this = TFrameStructure();
    // Set after the assignment above, which has just put all members back to their initial values.
    Ethernet = has_ethernet;
}

void TFrameStructure::Import(const THeaderList &header_list)
{
    // Starts without Ethernet, so that the flag ends up true just when the list contains an
    // Ethernet header. The order of the list does not matter; if two ids set the same member, the
    // later one wins. An unknown id throws and leaves the members set so far in place.
    Clear(false);
    for (const std::string &id : header_list.Items()) {
        bool known = false;
        // Finds the count by building each possible id and comparing whole strings, so the id
        // format stays in the header id functions. A count above the limit matches nothing and
        // ends in the exception below.
        for (int n = 1; n <= kMaxMplsTpLabels && !known; ++n) {
            for (bool cw : {false, true}) {
                if (id == MplsTpHeaderID(n, cw)) {
                    MplsTp = n;
                    MplsTpCW = cw;
                    known = true;
                    // Leaves the control word loop; the outer loop then stops on known.
                    break;
                }
            }
        }
        for (int n = 0; n <= 2 && !known; ++n) {
            if (id == EthernetHeaderID(n)) {
                Ethernet = true;
                Vlan = n;
                known = true;
            }
        }
        for (int n = 1; n <= kMaxMplsLabels && !known; ++n) {
            if (id == MplsHeaderID(n)) {
                MplsIp = n;
                known = true;
            }
        }
        for (TIcmpDataIndex i : {idEcho, idNS, idNA}) {
            if (!known && id == Icmpv6HeaderID(i)) {
                Icmp = icmpV6;
                IcmpData = i;
                known = true;
            }
        }
        // An id matched by one of the loops must not reach the chain below, whose last branch
        // throws.
        if (known)
            continue;
        if (id == PbbHeaderID(true))
            PBB = pbbBoth;
        else if (id == PbbHeaderID(false))
            PBB = pbbItagOnly;
        else if (id == "IPV4")
            IP = ipV4;
        else if (id == "IPV6")
            IP = ipV6;
        else if (id == "ARP")
            IP = ipArp;
        else if (id == kIcmpv4HeaderID) {
            Icmp = icmpV4;
            IcmpData = idEcho;
        } else
            throw EFieldDef("Unknown header ID " + id);
    }
}

// Writes at most one id per layer, from the outermost to the innermost header, whatever order an
// imported list had.
void TFrameStructure::Export(THeaderList &header_list) const
{
    std::vector<std::string> ids;
    if (MplsTp > 0)
        ids.push_back(MplsTpHeaderID(MplsTp, MplsTpCW));
    if (PBB != pbbNone)
        ids.push_back(PbbHeaderID(PBB == pbbBoth));
    // Vlan counts just when Ethernet is set; a tag count without Ethernet writes nothing.
    if (Ethernet)
        ids.push_back(EthernetHeaderID(Vlan));
    if (MplsIp > 0)
        ids.push_back(MplsHeaderID(MplsIp));
    switch (IP) {
    case ipV4:
        ids.push_back("IPV4");
        break;
    case ipV6:
        ids.push_back("IPV6");
        break;
    case ipArp:
        ids.push_back("ARP");
        break;
    case ipNone:
        break;
    }
    if (Icmp == icmpV4)
        ids.push_back(kIcmpv4HeaderID);
    else if (Icmp == icmpV6)
        ids.push_back(Icmpv6HeaderID(IcmpData));
    // Handed over in one call, once the list is complete.
    header_list.Assign(ids);
}

// ---------------------------------------------------------------- lengths and checksum

void UpdateLengthsAndChecksum(TFrameData &frame_data, int frame_size, bool with_checksum)
{
    // 64-bit arithmetic: no size handed in can overflow the differences.
    const std::int64_t size = frame_size;
    // A frame without an IPv4 header has no such tag, and the step is skipped. The length runs
    // from the start of the IP header to the frame end less 4 bytes: with a frame of 64 and the
    // header at offset 14 it is 64 - 14 - 4 = 46. A frame too short gives 0, not a negative value.
    if (TFieldData *f = frame_data.FindTag("IPV4_Length", false)) {
        const std::int64_t offset = frame_data.HeaderOffsetBytes(f->HeaderID);
        f->Value.SetValue(std::max<std::int64_t>(0, size - offset - 4));
    }
    if (TFieldData *f = frame_data.FindTag("IPV6_Length", false)) {
        const std::int64_t offset = frame_data.HeaderOffsetBytes(f->HeaderID);
        const TFrameHeader *h = frame_data.FindHeader(f->HeaderID);
        // IPv6 counts the payload without its own header, unlike IPv4. With a frame of 64, offset
        // 14 and the 40-byte header, 64 - (14 + 40 + 4) leaves 6.
        const std::int64_t header_size = h ? h->TotalSize() : 0;
        f->Value.SetValue(std::max<std::int64_t>(0, size - (offset + header_size + 4)));
    }
    if (TFieldData *f = frame_data.FindTag("IPV4_Checksum", false)) {
        // The checksum is computed over a header whose checksum field is 0, so the old value has
        // to be cleared before the dump. Without with_checksum the field stays 0. This step must
        // also follow the length update, because the length is among the dumped bytes.
        f->Value.SetValue(std::int64_t{0});
        if (with_checksum) {
            framework::TMemoryStream bytes;
            frame_data.DumpHeader(bytes, f->HeaderID);
            f->Value.SetValue(std::int64_t{InternetChecksum(bytes.Bytes())});
        }
    }
}

// Ones' complement of the ones' complement sum of big-endian 16-bit words. The bytes FF FF 00 02
// add up to 0x10001, fold to 0x0002 and give 0xFFFD. Empty input gives 0xFFFF.
std::uint16_t InternetChecksum(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    std::size_t i = 0;
    // Written as i + 1 < size rather than i < size - 1, which would wrap around for an empty span.
    for (; i + 1 < bytes.size(); i += 2) {
        sum += static_cast<std::uint32_t>(bytes[i]) << 8 | bytes[i + 1];
        // Fold early so that any length fits in 32 bits.
        if (sum & 0x80000000u)
            sum = (sum & 0xFFFF) + (sum >> 16);
    }
    // An odd last byte is the high half of a word padded with zero, so a lone 0x12 counts as
    // 0x1200.
    if (i < bytes.size())
        sum += static_cast<std::uint32_t>(bytes[i]) << 8;
    // Two folds are needed, as the first can itself carry: 0x1FFFF becomes 0x10000, and the second
    // fold turns that into 0x0001.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum = (sum >> 16) + (sum & 0xFFFF);
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

} // namespace ethernet
