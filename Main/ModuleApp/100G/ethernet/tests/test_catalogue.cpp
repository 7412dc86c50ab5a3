#include "engine/FrameData.h"
#include "engine/FrameDef100G.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace ethernet;
using framework::TMemoryStream;

namespace
{

std::unique_ptr<TFrameFormatDef> Catalogue()
{
    return BuildFrameFormatDef();
}

// "ID:bits" of every field of a header, in walk order.
std::string Layout(const TFrameHeader &h)
{
    std::string s;
    h.ForFields([&](const TFieldDef &f) {
        s += (s.empty() ? "" : " ") + f.ID + ":" + std::to_string(f.Bits);
        return true;
    });
    return s;
}

} // namespace

TEST(Catalogue, LayersAndHeaders)
{
    auto def = Catalogue();
    struct Row {
        const char *layer, *id, *name, *component;
        int bytes;
    };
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
    std::size_t i = 0;
    for (std::size_t l = 0; l < def->Count(); ++l) {
        const TFrameLayer &layer = def->Layer(l);
        EXPECT_TRUE(layer.AllowEmpty) << layer.Name;
        for (std::size_t h = 0; h < layer.Count(); ++h, ++i) {
            ASSERT_LT(i, std::size(rows));
            const TFrameHeader &header = layer.Header(h);
            SCOPED_TRACE(rows[i].id);
            EXPECT_EQ(layer.Name, rows[i].layer);
            EXPECT_EQ(header.ID, rows[i].id);
            EXPECT_EQ(header.Name, rows[i].name);
            EXPECT_EQ(header.ComponentName, rows[i].component);
            EXPECT_EQ(header.TotalSize(), rows[i].bytes);
        }
    }
    EXPECT_EQ(i, std::size(rows));
}

TEST(Catalogue, FieldLayoutOfEachKindOfHeader)
{
    auto def = Catalogue();
    struct {
        const char *id, *layout;
    } cases[] = {
        {"MPLS_TP2", "MPLS_TP_DA:48 MPLS_TP_SA:48 MPLS_TP_TYPE:16 "
                     "MPLS_TP_LABEL1:20 MPLS_TP_EXP1:3 MPLS_TP_BTM1:1 MPLS_TP_TTL1:8 "
                     "MPLS_TP_LABEL2:20 MPLS_TP_EXP2:3 MPLS_TP_BTM2:1 MPLS_TP_TTL2:8 "
                     "CW_NIB:4 CW_FLAG:4 CW_FRG:2 CW_LENGTH:6 CW_SEQ:16"},
        {"B_TAG", "PBB_DA:48 PBB_SA:48 PBB_B_TPID:16 PBB_B_PCP:3 PBB_B_DEI:1 PBB_B_VID:12 PBB_B_RSV:0 "
                  "PBB_I_TPID:16 PBB_I_PCP:3 PBB_I_DEI:1 PBB_I_RSV:4 PBB_I_SID:24"},
        {"I_TAG", "PBB_DA:48 PBB_SA:48 PBB_I_TPID:16 PBB_I_PCP:3 PBB_I_DEI:1 PBB_I_RSV:4 PBB_I_SID:24"},
        {"NONE", "ETH_DA:48 ETH_SA:48 ETH_TYPE:16"},
        {"VLAN2", "ETH_DA:48 ETH_SA:48 VLAN1_TPID:16 VLAN1_PCP:3 VLAN1_CFI:1 VLAN1_VID:12 "
                  "VLAN2_TPID:16 VLAN2_PCP:3 VLAN2_CFI:1 VLAN2_VID:12 ETH_TYPE:16"},
        {"MPLS2", "MPLS_LABEL1:20 MPLS_EXP1:3 MPLS_BTM1:1 MPLS_TTL1:8 MPLS_LABEL2:20 MPLS_EXP2:3 MPLS_BTM2:1 "
                  "MPLS_TTL2:8"},
        {"IPV4", "IPV4_VER:4 IPV4_HLEN:4 IPV4_TOS:8 IPV4_PLEN:16 IPV4_ID:16 IPV4_FLAG:3 IPV4_OFFSET:13 "
                 "IPV4_TTL:8 IPV4_PROT:8 IPV4_CHKSUM:16 IPV4_SA:32 IPV4_DA:32"},
        {"IPV6", "IPV6_VER:4 IPV6_TCLASS:8 IPV6_FLABEL:20 IPV6_PLEN:16 IPV6_NEXT:8 IPV6_HOP:8 IPV6_SA:128 "
                 "IPV6_DA:128"},
        {"ARP", "HARD_TYPE:16 PROTO_TYPE:16 ARP_MLEN:8 ARP_ILEN:8 ARP_OPE:16 ARP_SMAC:48 ARP_SIP:32 "
                "ARP_TMAC:48 ARP_TIP:32"},
        {"ICMPV4_ECHO", "ICMPV4_TYPE:8 ICMPV4_CODE:8 ICMPV4_CHKSUM:16 ICMPV4_EC_ID:16 ICMPV4_EC_SEQ:16"},
        {"ICMPV6_ECHO", "ICMPV6_TYPE:8 ICMPV6_CODE:8 ICMPV6_CHKSUM:16 ICMPV6_EC_ID:16 ICMPV6_EC_SEQ:16"},
        {"ICMPV6_NS", "ICMPV6_TYPE:8 ICMPV6_CODE:8 ICMPV6_CHKSUM:16 ICMPV6_RES:32 ICMPV6_NSNA_TADDR:128 "
                      "ICMPV6_OTYPE:8 ICMPV6_OLEN:8 ICMPV6_NSNA_SADDR:48"},
        {"ICMPV6_NA",
         "ICMPV6_TYPE:8 ICMPV6_CODE:8 ICMPV6_CHKSUM:16 ICMPV6_ROUT:1 ICMPV6_SOLIC:1 ICMPV6_OVER:1 "
         "ICMPV6_RES_2:29 ICMPV6_NSNA_TADDR:128 ICMPV6_OTYPE:8 ICMPV6_OLEN:8 ICMPV6_NSNA_SADDR:48"},
    };
    for (const auto &c : cases) {
        const TFrameHeader *h = def->FindHeader(c.id);
        ASSERT_NE(h, nullptr) << c.id;
        EXPECT_EQ(Layout(*h), c.layout) << c.id;
    }
}

TEST(Catalogue, FieldFacts)
{
    auto def = Catalogue();
    const TFieldFlags none{};
    const TFieldFlags all{ffRo, ffHidden, ffNoModifier};
    const TFieldFlags ro_nomod{ffRo, ffNoModifier};
    const TFieldFlags nomod{ffNoModifier};
    struct {
        const char *header, *field, *name, *abbrev;
        TFieldStyle style;
        TFieldFlags flags;
        TFieldValue def;
        const char *tags;
    } cases[] = {
        {"MPLS_TP1", "MPLS_TP_DA", "Destination Address", "DA", fsMac, none, TFieldValue::Address({}),
         "MAC_DA"},
        {"I_TAG", "PBB_SA", "Source Address", "SA", fsMac, none, TFieldValue::Address({}), "MAC_SA"},
        {"MPLS_TP1", "MPLS_TP_TYPE", "Type", "Type", fsHex, none, TFieldValue::Int(0x8847), "ETH_TYPE"},
        {"MPLS_TP3", "MPLS_TP_LABEL3", "Label", "Label", fsHex, none, TFieldValue::Int(16), "MPLSTP"},
        {"MPLS_TP3", "MPLS_TP_EXP2", "Experimental Use", "Exp", fsDec, none, TFieldValue::Int(0), ""},
        {"MPLS_TP3", "MPLS_TP_BTM2", "Bottom of Stack", "S", fsDec, all, TFieldValue::Int(0), ""},
        {"MPLS_TP3", "MPLS_TP_BTM3", "Bottom of Stack", "S", fsDec, all, TFieldValue::Int(1), ""},
        {"MPLS_TP3", "MPLS_TP_TTL1", "Time to Live", "TTL", fsDec, none, TFieldValue::Int(128), ""},
        {"MPLS_TP1", "CW_NIB", "First nibble", "nibble", fsDec, none, TFieldValue::Int(0), ""},
        {"MPLS_TP1", "CW_SEQ", "Sequence Number", "Seq Num", fsDec, none, TFieldValue::Int(0), ""},
        {"B_TAG", "PBB_B_TPID", "TPID", "TPID", fsHex, ro_nomod, TFieldValue::Int(0x88A8), ""},
        {"B_TAG", "PBB_B_DEI", "DEI", "DEI", fsDec, nomod, TFieldValue::Int(0), ""},
        {"B_TAG", "PBB_B_RSV", "reserved", "reserved", fsLabel, all, TFieldValue::Address({}), ""},
        {"I_TAG", "PBB_I_TPID", "TPID", "TPID", fsHex, ro_nomod, TFieldValue::Int(0x88E7), ""},
        {"I_TAG", "PBB_I_RSV", "reserved", "reserved", fsDec, nomod, TFieldValue::Int(0), ""},
        {"VLAN1", "VLAN1_TPID", "TPID", "TPID", fsHex, nomod, TFieldValue::Int(0x8100), "VLAN_I"},
        {"VLAN2", "VLAN1_TPID", "TPID", "TPID", fsHex, nomod, TFieldValue::Int(0x88A8), "VLAN_O"},
        {"VLAN2", "VLAN2_TPID", "TPID", "TPID", fsHex, nomod, TFieldValue::Int(0x8100), "VLAN_I"},
        {"VLAN2", "VLAN2_CFI", "CFI", "CFI", fsDec, all, TFieldValue::Int(1), ""},
        {"VLAN1", "ETH_TYPE", "Type", "Type", fsHex, none, TFieldValue::Int(0), "ETH_TYPE"},
        {"MPLS3", "MPLS_LABEL2", "Label", "Label", fsHex, none, TFieldValue::Int(16), "MPLSIP"},
        {"MPLS3", "MPLS_BTM3", "Bottom of Stack", "S", fsDec, all, TFieldValue::Int(1), ""},
        {"MPLS1", "MPLS_BTM1", "Bottom of Stack", "S", fsDec, all, TFieldValue::Int(1), ""},
        {"IPV4", "IPV4_HLEN", "Header Length", "IHL", fsDec, all, TFieldValue::Int(5), ""},
        {"IPV4", "IPV4_TOS", "ToS", "ToS", fsBin, none, TFieldValue::Int(0), ""},
        {"IPV4", "IPV4_PLEN", "Packet Length", "Lengh", fsDec, all, TFieldValue::Int(0), "IPV4_Length"},
        {"IPV4", "IPV4_FLAG", "Flags", "Flags", fsDec, all, TFieldValue::Int(2), ""},
        {"IPV4", "IPV4_OFFSET", "Fragment Offset", "Frag. Offset", fsDec, all, TFieldValue::Int(0), ""},
        {"IPV4", "IPV4_TTL", "TTL", "TTL", fsDec, none, TFieldValue::Int(64), ""},
        {"IPV4", "IPV4_PROT", "Protocol", "Protocol", fsDec, none, TFieldValue::Int(17), "IPV4_PROT"},
        {"IPV4", "IPV4_CHKSUM", "Header Checksum", "Checksum", fsHex, all, TFieldValue::Int(0),
         "IPV4_Checksum"},
        {"IPV4", "IPV4_SA", "Source Address", "SA", fsIPv4, none, TFieldValue::Address({192, 168, 0, 0}),
         "IPV4_SA"},
        {"IPV6", "IPV6_VER", "Version", "Version", fsDec, all, TFieldValue::Int(6), ""},
        {"IPV6", "IPV6_FLABEL", "Flow Label", "Flow Label", fsHex, none, TFieldValue::Int(0), ""},
        {"IPV6", "IPV6_PLEN", "Packet Length", "Length", fsDec, all, TFieldValue::Int(0), "IPV6_Length"},
        {"IPV6", "IPV6_NEXT", "Next Header", "Next Header", fsDec, nomod, TFieldValue::Int(59), "IPV6_NEXT"},
        {"IPV6", "IPV6_HOP", "Hop Limit", "Hop Limit", fsDec, none, TFieldValue::Int(255), ""},
        {"IPV6", "IPV6_DA", "Destination Address", "DA", fsIPv6, none, TFieldValue::Address({}), "IPV4_DA"},
        {"ARP", "HARD_TYPE", "Hardware Type", "Hardware Type", fsDec, all, TFieldValue::Int(1), ""},
        {"ARP", "PROTO_TYPE", "Protocol Type", "Protocol Type", fsHex, all, TFieldValue::Int(0x0800), ""},
        {"ARP", "ARP_MLEN", "MAC Address Length", "MAC-Addr Len", fsDec, all, TFieldValue::Int(6), ""},
        {"ARP", "ARP_ILEN", "IP Address Length", "IP-Addr Len", fsDec, all, TFieldValue::Int(4), ""},
        {"ARP", "ARP_OPE", "Operation", "Operation", fsDec, none, TFieldValue::Int(1), ""},
        {"ARP", "ARP_SMAC", "Sender MAC Address", "Sender MAC-Addr", fsMac, none, TFieldValue::Address({}),
         ""},
        {"ARP", "ARP_TIP", "Target IP Address", "Target IP-Addr", fsIPv4, none,
         TFieldValue::Address({192, 168, 0, 0}), ""},
        {"ICMPV4_ECHO", "ICMPV4_TYPE", "Type", "Type", fsDec, nomod, TFieldValue::Int(8), ""},
        {"ICMPV4_ECHO", "ICMPV4_CODE", "Code", "Code", fsHex, none, TFieldValue::Int(0), ""},
        {"ICMPV4_ECHO", "ICMPV4_CHKSUM", "Checksum", "Checksum", fsHex, all, TFieldValue::Int(0xFFFF), ""},
        {"ICMPV4_ECHO", "ICMPV4_EC_SEQ", "Sequence No", "Seq No", fsHex, none, TFieldValue::Int(0), ""},
        {"ICMPV6_ECHO", "ICMPV6_TYPE", "Type", "Type", fsDec, nomod, TFieldValue::Int(128), "ICMPV6_TYPE"},
        {"ICMPV6_ECHO", "ICMPV6_EC_ID", "Identifier", "ID", fsHex, none, TFieldValue::Int(0), ""},
        {"ICMPV6_NS", "ICMPV6_TYPE", "Type", "Type", fsDec, nomod, TFieldValue::Int(135), "ICMPV6_TYPE"},
        {"ICMPV6_NS", "ICMPV6_RES", "Reserve", "Reserve", fsHex, nomod, TFieldValue::Int(0), ""},
        {"ICMPV6_NS", "ICMPV6_NSNA_TADDR", "Target Address", "Target Addr", fsIPv6, none,
         TFieldValue::Address({}), ""},
        {"ICMPV6_NS", "ICMPV6_OTYPE", "Option Type", "Option Type", fsHex, ro_nomod, TFieldValue::Int(1), ""},
        {"ICMPV6_NS", "ICMPV6_OLEN", "Option Length", "Option Length", fsHex, ro_nomod, TFieldValue::Int(1),
         ""},
        {"ICMPV6_NS", "ICMPV6_NSNA_SADDR", "Source Link Address", "Link Addr", fsMac, none,
         TFieldValue::Address({}), ""},
        {"ICMPV6_NA", "ICMPV6_TYPE", "Type", "Type", fsDec, nomod, TFieldValue::Int(136), "ICMPV6_TYPE"},
        {"ICMPV6_NA", "ICMPV6_ROUT", "Router", "Router", fsHex, nomod, TFieldValue::Int(0), ""},
        {"ICMPV6_NA", "ICMPV6_RES_2", "Reserve", "Reserve", fsHex, nomod, TFieldValue::Int(0), ""},
        {"ICMPV6_NA", "ICMPV6_OTYPE", "Option Type", "Option Type", fsHex, ro_nomod, TFieldValue::Int(2), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.header) + "/" + c.field);
        const TFrameHeader *h = def->FindHeader(c.header);
        ASSERT_NE(h, nullptr);
        const TFieldDef *f = h->FindField(c.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Name, c.name);
        EXPECT_EQ(f->GetAbbrev(), c.abbrev);
        EXPECT_EQ(f->Style, c.style);
        EXPECT_TRUE(f->Flags == c.flags);
        EXPECT_EQ(f->DefaultValue, c.def);
        EXPECT_EQ(f->Tags, c.tags);
        EXPECT_TRUE(f->Prefix.empty() && f->Suffix.empty());
    }
}

TEST(Catalogue, ValueListsAndColumns)
{
    auto def = Catalogue();
    auto list_of = [&](const char *header, const char *field) {
        std::string s;
        const TFieldDef *f = def->FindHeader(header)->FindField(field);
        if (!f->List)
            return std::string("(none)");
        for (const auto &item : *f->List)
            s += std::to_string(item.Value) + "=" + item.Caption + ";";
        return s + (f->StrictList ? "strict" : "");
    };
    EXPECT_EQ(
        list_of("NONE", "ETH_TYPE"),
        "2048=Internet IP;2054=ARP;33024=802.1Q TagType;33079=Novell, Inc.;33080=Novell, Inc.;34525=IPv6;"
        "34827=PPP;34824=802.3 MAC Control Type;34825=Slow Protocols;34887=MPLS Unicast;"
        "34888=MPLS Multicast;");
    EXPECT_EQ(list_of("MPLS_TP1_NOCW", "MPLS_TP_TYPE"), "34887=MPLS Unicast;34888=MPLS Multicast;");
    EXPECT_EQ(list_of("IPV4", "IPV4_PROT"), "1=ICMP;2=IGMP;6=TCP;17=UDP;");
    EXPECT_EQ(list_of("IPV6", "IPV6_NEXT"),
              "0=HOPOPT;1=ICMP;2=IGMP;6=TCP;17=UDP;41=IPv6;43=Routing;44=Fragment;50=ESP;51=Authentication;"
              "58=ICMPv6;59=IPv6-NoNxt;60=IPv6-Opts;");
    EXPECT_EQ(list_of("ARP", "ARP_OPE"), "1=ARP Request;2=ARP Reply;3=RARP Request;4=RARP Reply;");
    EXPECT_EQ(list_of("ICMPV4_ECHO", "ICMPV4_TYPE"), "0=Echo Reply Message;8=Echo Message;strict");
    EXPECT_EQ(list_of("ICMPV6_ECHO", "ICMPV6_TYPE"), "128=Echo Request;129=Echo Reply;strict");
    EXPECT_EQ(list_of("ICMPV6_NS", "ICMPV6_TYPE"), "135=Neighbor Solicitation;strict");
    EXPECT_EQ(list_of("ICMPV6_NA", "ICMPV6_TYPE"), "136=Neighbor Advertisement;strict");
    EXPECT_EQ(list_of("IPV4", "IPV4_TTL"), "(none)");

    // Group captions, row captions and column titles.
    auto groups_of = [&](const char *header) {
        std::string s;
        const TFrameHeader *h = def->FindHeader(header);
        for (std::size_t e = 0; e < h->Count(); ++e) {
            const auto *g = dynamic_cast<const THeaderGroup *>(&h->Entry(e));
            if (!g)
                continue;
            s += "[" + g->Caption + "]";
            for (std::size_t r = 0; r < g->RowCount(); ++r)
                s += " <" + g->Row(r).Caption + ">";
            for (const std::string &c : g->Columns)
                s += " " + c;
            s += ";";
        }
        return s;
    };
    EXPECT_EQ(groups_of("MPLS_TP2"), "[MPLS-TP Tags] <Tag 1> <Tag 2> Label Exp S TTL;"
                                     "[Control Word] <PWMCW> nibble Flag FRG Length Seq Num;");
    EXPECT_EQ(groups_of("B_TAG"), "[] <B-TAG> <I-TAG> TPID PCP DEI VID reserved;");
    EXPECT_EQ(groups_of("VLAN2"), "[VLAN Tags] <VLAN 1> <VLAN 2> TPID PCP CFI VID;");
    EXPECT_EQ(groups_of("NONE"), "");
    EXPECT_EQ(groups_of("MPLS3"), "[MPLS Tags] <Tag 1> <Tag 2> <Tag 3> Label Exp S TTL;");
    EXPECT_EQ(groups_of("ICMPV6_NA"),
              "[] <NA> Router Solicited Override Reserve Target Addr Option Type Option Length Link Addr;");
}

TEST(Catalogue, HeaderIdBuilders)
{
    EXPECT_EQ(MplsTpHeaderID(3, false), "MPLS_TP3_NOCW");
    EXPECT_EQ(MplsTpHeaderID(5, true), "MPLS_TP5");
    EXPECT_EQ(PbbHeaderID(true), "B_TAG");
    EXPECT_EQ(PbbHeaderID(false), "I_TAG");
    EXPECT_EQ(EthernetHeaderID(0), "NONE");
    EXPECT_EQ(EthernetHeaderID(-1), "NONE");
    EXPECT_EQ(EthernetHeaderID(2), "VLAN2");
    EXPECT_EQ(MplsHeaderID(3), "MPLS3");
    EXPECT_EQ(Icmpv6HeaderID(idNone), "ICMPV6");
    EXPECT_EQ(Icmpv6HeaderID(idEcho), "ICMPV6_ECHO");
    EXPECT_EQ(Icmpv6HeaderID(idNS), "ICMPV6_NS");
    EXPECT_EQ(Icmpv6HeaderID(idNA), "ICMPV6_NA");
}

TEST(FrameStructure, ImportExportRoundTrips)
{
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
        out.SetIDs("JUNK");
        s.Export(out);
        EXPECT_EQ(out.IDs(), ids);
    }

    THeaderList in;
    in.SetIDs("MPLS_TP2,I_TAG,VLAN1,MPLS1,IPV4,ICMPV4_ECHO");
    TFrameStructure s;
    s.Import(in);
    EXPECT_EQ(s.MplsTp, 2);
    EXPECT_TRUE(s.MplsTpCW);
    EXPECT_EQ(s.PBB, pbbItagOnly);
    EXPECT_TRUE(s.Ethernet);
    EXPECT_EQ(s.Vlan, 1);
    EXPECT_EQ(s.MplsIp, 1);
    EXPECT_EQ(s.IP, ipV4);
    EXPECT_EQ(s.Icmp, icmpV4);
    EXPECT_EQ(s.IcmpData, idEcho);

    s.Clear(true);
    EXPECT_EQ(s, [] {
        TFrameStructure e;
        e.Ethernet = true;
        return e;
    }());
}

TEST(FrameStructure, UnknownIdsAreRefused)
{
    for (const char *ids : {"FOO", "NONE,vlan1", "MPLS_TP6", "MPLS4", "ICMPV6", "MPLS_TP0_NOCW"}) {
        THeaderList in;
        in.SetIDs(ids);
        TFrameStructure s;
        try {
            s.Import(in);
            ADD_FAILURE() << ids;
        } catch (const EFieldDef &e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("Unknown header ID ", 0), 0u) << text;
        }
    }
    THeaderList foo;
    foo.SetIDs("FOO");
    TFrameStructure s;
    try {
        s.Import(foo);
    } catch (const EFieldDef &e) {
        EXPECT_STREQ(e.what(), "Unknown header ID FOO");
    }
}

TEST(InternetChecksum, Rfc1071)
{
    const std::vector<std::uint8_t> header = {0x45, 0x00, 0x00, 0x6A, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                                              0x00, 0x00, 0xC0, 0xA8, 0x00, 0x00, 0xC0, 0xA8, 0x00, 0x00};
    EXPECT_EQ(InternetChecksum(header), 0xB932);
    std::vector<std::uint8_t> with_sum = header;
    with_sum[10] = 0xB9;
    with_sum[11] = 0x32;
    EXPECT_EQ(InternetChecksum(with_sum), 0x0000); // the sum is 0xFFFF before the complement

    // RFC 1071's own example, and an odd trailing byte as a high byte.
    const std::uint8_t rfc[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    EXPECT_EQ(InternetChecksum(rfc, sizeof rfc), static_cast<std::uint16_t>(~0xDDF2));
    const std::uint8_t odd[] = {0x12, 0x34, 0x56};
    EXPECT_EQ(InternetChecksum(odd, sizeof odd), static_cast<std::uint16_t>(~(0x1234 + 0x5600)));
    EXPECT_EQ(InternetChecksum(nullptr, 0), 0xFFFF);

    // Long runs of 0xFF keep folding correctly.
    const std::vector<std::uint8_t> ones(200000, 0xFF);
    EXPECT_EQ(InternetChecksum(ones), 0x0000);
}

TEST(UpdateLengthsAndChecksum, SetsLengthsAndTheIpv4HeaderChecksum)
{
    auto def = Catalogue();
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
        TFrameData data;
        data.SetFrameFormat(def.get());
        data.HeaderList().SetIDs(c.ids);
        UpdateLengthsAndChecksum(data, c.frame_size, false);
        EXPECT_EQ(data.FindField(c.field)->Value, TFieldValue::Int(c.value)) << c.ids;
    }

    TFrameData data;
    data.SetFrameFormat(def.get());
    data.HeaderList().SetIDs("VLAN1,IPV4,ICMPV4_ECHO");
    data.FindField("IPV4_CHKSUM")->Value.SetValue(0x1234);
    UpdateLengthsAndChecksum(data, 128, false);
    EXPECT_EQ(data.FindField("IPV4_CHKSUM")->Value, TFieldValue::Int(0));
    UpdateLengthsAndChecksum(data, 128, true);
    EXPECT_EQ(data.FindField("IPV4_CHKSUM")->Value, TFieldValue::Int(0xB932));
    // The ICMP checksum is left alone.
    EXPECT_EQ(data.FindField("ICMPV4_CHKSUM")->Value, TFieldValue::Int(0xFFFF));

    // A frame without IP is left as it is.
    TFrameData plain;
    plain.SetFrameFormat(def.get());
    plain.HeaderList().SetIDs("NONE");
    UpdateLengthsAndChecksum(plain, 64, true);
    EXPECT_EQ(plain.TotalSize(), 14);
}

TEST(Catalogue, EveryHeaderStackLaysOutAndRoundTrips)
{
    auto def = Catalogue();
    // Every choice of at most one header per layer, in layer order.
    std::vector<std::vector<std::string>> stacks{{}};
    for (std::size_t l = 0; l < def->Count(); ++l) {
        const TFrameLayer &layer = def->Layer(l);
        std::vector<std::vector<std::string>> next;
        for (const auto &stack : stacks) {
            next.push_back(stack);
            for (std::size_t h = 0; h < layer.Count(); ++h) {
                next.push_back(stack);
                next.back().push_back(layer.Header(h).ID);
            }
        }
        stacks = std::move(next);
    }
    ASSERT_EQ(stacks.size(), 11u * 3 * 4 * 4 * 4 * 5);

    TFrameData data;
    data.SetFrameFormat(def.get());
    for (const auto &ids : stacks) {
        data.HeaderList().Assign(ids);
        const std::string text = data.HeaderList().IDs();
        ASSERT_TRUE(data.HeaderList().Validate(*def)) << text;
        int expected = 0;
        for (const std::string &id : ids)
            expected += def->FindHeader(id)->TotalSize();
        ASSERT_EQ(data.TotalSize(), expected) << text; // no clashing field ids either
        TMemoryStream out;
        data.SaveToStream(out);
        ASSERT_EQ(out.Size(), expected) << text;

        TFrameStructure s;
        s.Import(data.HeaderList());
        THeaderList back;
        s.Export(back);
        ASSERT_EQ(back.IDs(), text);
    }
}
