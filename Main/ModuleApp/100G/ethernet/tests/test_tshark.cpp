// Frames built from the header catalogue, dissected by tshark: what tshark
// decodes must be what the model set. And the pcap the export writes of a
// capture the emulated module made of configured streams, read packet by
// packet.
#include "PcapWriter.h"
#include "app/EthernetParams.h"
#include "emulator/ethernet_capture.h"
#include "engine/CaptureData.h"
#include "engine/FrameData.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace ethernet;
using framework::TMemoryStream;
namespace fs = std::filesystem;

namespace
{

// One frame to build and what must be read back from it. The test puts in the headers first and
// runs setup afterwards, so setup may only name fields of the headers in header_ids. The order of
// expected is also the order of the columns asked of tshark.
struct PeerCase {
    const char *name;
    const char *header_ids;
    int frame_size; // destination address through FCS
    std::function<void(TFrameData &)> setup;
    std::vector<std::pair<const char *, const char *>> expected; // tshark field, decoded value
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by name and headers
// instead of as raw bytes.
void PrintTo(const PeerCase &c, std::ostream *os)
{
    *os << c.name << " (" << c.header_ids << ")";
}

// An unknown id is recorded as a fatal failure before the pointer is used. ASSERT_NE leaves only
// this function, though, so the calling setup goes on with its remaining fields.
void Set(TFrameData &d, const std::string &id, std::int64_t value)
{
    TFieldData *f = d.FindField(id);
    ASSERT_NE(f, nullptr) << id;
    f->Value.SetValue(value);
}

// A braced list of several bytes cannot become an integer, so it selects this overload. The cases
// pass 6 bytes for a MAC address, 4 for IPv4 and 16 for IPv6, in the order in which they are
// written in text.
void Set(TFrameData &d, const std::string &id, std::initializer_list<std::uint8_t> address)
{
    TFieldData *f = d.FindField(id);
    ASSERT_NE(f, nullptr) << id;
    f->Value.SetValue(address);
}

// The expected eth.dst and eth.src strings of the cases repeat these bytes, so a change here must
// be made there too.
void SetMacs(TFrameData &d)
{
    Set(d, "ETH_DA", {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30});
    Set(d, "ETH_SA", {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
}

// Inside single quotes the shell takes everything literally except the quote itself. That one
// closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string ShellQuote(const std::string &s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Keeps empty pieces, because an empty tshark column still has to hold its place. An empty string
// gives no pieces at all.
std::vector<std::string> Split(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    // getline reports no piece after a final separator, so it is added here: "a||" yields "a" and
    // "" from the loop and a third, empty piece from this line. Without it a row whose last field
    // is empty would come out one column short.
    if (!s.empty() && s.back() == sep)
        parts.emplace_back();
    return parts;
}

// The shell's own lookup answers with exit status 0 when the program is on the PATH, and its
// output is thrown away.
bool HaveTshark()
{
    return std::system("command -v tshark >/dev/null 2>&1") == 0;
}

// tshark at hand (or the reason it is not), a folder of the test's own.
class TsharkRun : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Both ways out return from SetUp before dir is set, and GoogleTest then leaves out the
        // test body but still calls TearDown.
        if (!HaveTshark()) {
            // The set-up script installs tshark, so in CI its absence is a
            // fault of the machine, not a reason to pass.
            if (std::getenv("CI") != nullptr)
                GTEST_FAIL() << "tshark is not installed under CI (scripts/setup-deps.sh installs it)";
            GTEST_SKIP() << "tshark is not installed (Debian package tshark); frames are not dissected";
        }
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folder.
        std::random_device rd;
        dir = fs::temp_directory_path() / ("ethernet_tshark_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // An empty path means that SetUp left early and there is nothing to remove. The error_code
        // form of remove_all keeps a failed clean-up from throwing out of TearDown.
        if (!dir.empty()) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }

    // Runs tshark on the file; returns the first packet's line split per field.
    std::vector<std::string> Dissect(const fs::path &pcap, const std::vector<std::string> &fields)
    {
        // Cuts the output at the first line end before splitting, so further packets are ignored.
        // If tshark printed nothing, the result is an empty vector, which the caller's size check
        // catches.
        std::string output = DissectAll(pcap, fields);
        const std::size_t eol = output.find('\n');
        if (eol != std::string::npos)
            output.resize(eol);
        return Split(output, '|');
    }
    // The same, a line per packet.
    std::string DissectAll(const fs::path &pcap, const std::vector<std::string> &fields)
    {
        // tshark only reads here; a private home keeps it from touching the
        // caller's profile (the tests run as root in CI).
        std::string cmd =
            "HOME=" + ShellQuote(dir.string()) + " XDG_CONFIG_HOME=" + ShellQuote(dir.string()) +
            " tshark -n -r " + ShellQuote(pcap.string()) +
            " -o ip.check_checksum:TRUE -T fields -E separator='|' -E occurrence=a -E aggregator=,";
        // Columns are printed in the order of the -e options, which lets callers match values to
        // fields by index. A field that occurs several times in a packet fills one column, joined
        // by commas: two MPLS labels read "1000,1048575".
        for (const std::string &f : fields)
            cmd += " -e " + f;
        // Messages go to a file, so that warnings cannot mix with the field lines in the pipe, and
        // the text is still at hand if the run fails.
        const fs::path err = dir / "tshark.err";
        cmd += " 2>" + ShellQuote(err.string());
        std::string output;
        if (FILE *pipe = popen(cmd.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            // The pipe is read to its end before pclose; closing it earlier could break off tshark
            // while it is still writing.
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, n);
            // This is the wait status rather than the bare exit code, so an exit code of 1 is
            // usually reported as 256.
            const int rc = pclose(pipe);
            if (rc != 0) {
                std::ifstream e(err);
                ADD_FAILURE() << "tshark failed (" << rc
                              << "): " << std::string(std::istreambuf_iterator<char>(e), {});
            }
        }
        return output;
    }

    // Stays empty until SetUp has found tshark; TearDown relies on that.
    fs::path dir;
};

// The parameter interface is added here and not in TsharkRun, so that the capture test can use the
// same folder and tshark helpers without a parameter.
class TsharkPeer : public TsharkRun, public ::testing::WithParamInterface<PeerCase>
{
};

} // namespace

TEST_P(TsharkPeer, DecodesWhatTheModelSet)
{
    const PeerCase &c = GetParam();
    // The frame data is given a raw pointer to the definition, so def is declared first and is
    // destroyed last.
    auto def = BuildFrameFormatDef();
    TFrameData data;
    data.SetFrameFormat(def.get());
    data.HeaderList().SetIDs(c.header_ids);
    ASSERT_TRUE(data.HeaderList().Validate(*def));
    c.setup(data);
    // Runs after setup, because lengths and checksums depend on the headers and values chosen
    // there. The expected ip.len values follow from frame_size: it is what remains after the 4
    // bytes of FCS and the headers before IP.
    UpdateLengthsAndChecksum(data, c.frame_size, true);

    TMemoryStream bytes;
    data.SaveToStream(bytes);
    ASSERT_EQ(bytes.Size(), data.TotalSize());
    // The capture holds the frame without its FCS; the payload is zeros.
    std::vector<std::uint8_t> frame = bytes.Bytes();
    // Checked first because resize would otherwise cut headers off without a word. For a frame
    // size of 64 the headers may take up to 60 bytes, and the rest is filled with zeros.
    ASSERT_LE(frame.size(), static_cast<std::size_t>(c.frame_size - 4));
    frame.resize(static_cast<std::size_t>(c.frame_size - 4), 0);

    const fs::path pcap = dir / "frames.pcap";
    ASSERT_TRUE(test::WritePcap(pcap.string(), {frame}));

    std::vector<std::string> fields;
    for (const auto &e : c.expected)
        fields.push_back(e.first);
    const std::vector<std::string> got = Dissect(pcap, fields);
    // Fatal, since the loop below indexes got by the number of fields.
    ASSERT_EQ(got.size(), fields.size()) << "tshark printed too few fields";
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(got[i], c.expected[i].second) << fields[i];
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, TsharkPeer,
    ::testing::Values(
        PeerCase{
            "PlainEthernet",
            "NONE",
            64,
            [](TFrameData &d) {
                SetMacs(d);
                // 0x88B5 is the EtherType reserved for local experiments, so the zero payload is
                // not dissected as some known protocol.
                Set(d, "ETH_TYPE", 0x88B5);
            },
            {{"eth.dst", "02:00:5e:10:20:30"}, {"eth.src", "02:aa:bb:cc:dd:ee"}, {"eth.type", "0x88b5"}}},
        PeerCase{"Vlan",
                 "VLAN1,IPV4",
                 128,
                 [](TFrameData &d) {
                     SetMacs(d);
                     Set(d, "VLAN1_PCP", 5);
                     Set(d, "VLAN1_VID", 100);
                     // ETH_TYPE is the type that follows the tags: 0x0800 is expected in
                     // vlan.etype, while eth.type shows the tag's 0x8100. The IP length is 128 - 4
                     // - 14 - 4 = 106.
                     Set(d, "ETH_TYPE", 0x0800);
                 },
                 {{"eth.type", "0x8100"},
                  {"vlan.priority", "5"},
                  {"vlan.id", "100"},
                  {"vlan.etype", "0x0800"},
                  {"ip.len", "106"},
                  {"ip.checksum.status", "1"}}},
        PeerCase{"TwoVlans",
                 "VLAN2,IPV4",
                 256,
                 [](TFrameData &d) {
                     SetMacs(d);
                     // VLAN1 is the outer tag and VLAN2 the inner one, as the ids 10 and 4000 show
                     // in the expected fields. Two tags leave 256 - 4 - 14 - 8 = 230 bytes for IP.
                     Set(d, "VLAN1_VID", 10);
                     Set(d, "VLAN2_VID", 4000);
                     Set(d, "VLAN2_PCP", 7);
                     Set(d, "ETH_TYPE", 0x0800);
                 },
                 // The outer S-tag is dissected as 802.1ad, the inner C-tag as 802.1Q.
                 {{"eth.type", "0x88a8"},
                  {"ieee8021ad.id", "10"},
                  {"ieee8021ad.priority", "0"},
                  {"ieee8021ah.etype", "0x8100"},
                  {"vlan.id", "4000"},
                  {"vlan.priority", "7"},
                  {"vlan.etype", "0x0800"},
                  {"ip.len", "230"},
                  {"ip.checksum.status", "1"}}},
        PeerCase{"Mpls",
                 "NONE,MPLS2,IPV4",
                 100,
                 [](TFrameData &d) {
                     SetMacs(d);
                     Set(d, "ETH_TYPE", 0x8847);
                     Set(d, "MPLS_LABEL1", 1000);
                     Set(d, "MPLS_EXP1", 3);
                     Set(d, "MPLS_TTL1", 10);
                     // The largest 20-bit label, 1048575 in decimal. The bottom-of-stack bits are
                     // not set in this setup, yet 0 and then 1 are expected, so the model must
                     // mark the last entry itself. The IP length is 100 - 4 - 14 - 8 = 74.
                     Set(d, "MPLS_LABEL2", 0xFFFFF);
                     Set(d, "MPLS_TTL2", 20);
                 },
                 {{"eth.type", "0x8847"},
                  {"mpls.label", "1000,1048575"},
                  {"mpls.exp", "3,0"},
                  {"mpls.bottom", "0,1"},
                  {"mpls.ttl", "10,20"},
                  {"ip.len", "74"},
                  {"ip.checksum.status", "1"}}},
        PeerCase{"ProviderBackbone",
                 "B_TAG,NONE,IPV4",
                 128,
                 [](TFrameData &d) {
                     Set(d, "PBB_DA", {0x02, 0x0B, 0x00, 0x00, 0x00, 0x01});
                     Set(d, "PBB_SA", {0x02, 0x0B, 0x00, 0x00, 0x00, 0x02});
                     Set(d, "PBB_B_PCP", 3);
                     Set(d, "PBB_B_VID", 100);
                     Set(d, "PBB_I_PCP", 5);
                     // tshark prints the service id in decimal: 0x012345 is 74565. Before IP stand
                     // 12 bytes of outer addresses, 4 of B-tag, 6 of I-tag, 12 of inner addresses
                     // and 2 of type, 36 in all, so ip.len is 128 - 4 - 36 = 88.
                     Set(d, "PBB_I_SID", 0x012345);
                     SetMacs(d);
                     Set(d, "ETH_TYPE", 0x0800);
                 },
                 {{"eth.dst", "02:0b:00:00:00:01"},
                  {"eth.type", "0x88a8"},
                  {"ieee8021ad.priority", "3"},
                  {"ieee8021ad.id", "100"},
                  {"ieee8021ah.priority", "5"},
                  {"ieee8021ah.isid", "74565"},
                  {"ieee8021ah.cdst", "02:00:5e:10:20:30"},
                  {"ieee8021ah.csrc", "02:aa:bb:cc:dd:ee"},
                  {"ieee8021ah.etype", "0x0800"},
                  {"ip.len", "88"},
                  {"ip.checksum.status", "1"}}},
        PeerCase{"Ipv4",
                 "NONE,IPV4",
                 128,
                 [](TFrameData &d) {
                     // Protocol 17 and the don't-fragment flag are expected although they are not
                     // set here, so this case also checks values the model supplies itself.
                     SetMacs(d);
                     Set(d, "ETH_TYPE", 0x0800);
                     Set(d, "IPV4_SA", {10, 0, 0, 1});
                     Set(d, "IPV4_DA", {172, 16, 254, 3});
                     Set(d, "IPV4_TTL", 33);
                     Set(d, "IPV4_TOS", 0xB8);
                 },
                 {{"ip.version", "4"},
                  {"ip.hdr_len", "20"},
                  {"ip.dsfield", "0xb8"},
                  {"ip.len", "110"},
                  {"ip.flags.df", "1"},
                  {"ip.ttl", "33"},
                  {"ip.proto", "17"},
                  {"ip.src", "10.0.0.1"},
                  {"ip.dst", "172.16.254.3"},
                  {"ip.checksum.status", "1"}}},
        PeerCase{"Ipv6",
                 "NONE,IPV6",
                 128,
                 [](TFrameData &d) {
                     SetMacs(d);
                     Set(d, "ETH_TYPE", 0x86DD);
                     Set(d, "IPV6_SA", {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01});
                     Set(d, "IPV6_DA",
                         {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x11, 0x22, 0xFF, 0xFE, 0x33, 0x44, 0x55});
                     // A full 20-bit flow label, which tshark prints padded to six digits. The
                     // payload length leaves out the fixed 40-byte header: 128 - 4 - 14 - 40 = 70.
                     Set(d, "IPV6_FLABEL", 0xABCDE);
                     Set(d, "IPV6_HOP", 7);
                 },
                 {{"ipv6.version", "6"},
                  {"ipv6.flow", "0x0abcde"},
                  {"ipv6.plen", "70"},
                  {"ipv6.nxt", "59"},
                  {"ipv6.hlim", "7"},
                  {"ipv6.src", "2001:db8::1"},
                  {"ipv6.dst", "fe80::211:22ff:fe33:4455"}}},
        PeerCase{"Arp",
                 "NONE,ARP",
                 64,
                 [](TFrameData &d) {
                     // A broadcast destination, hence no SetMacs. The hardware and protocol types
                     // and sizes are left to the model, and the 42 bytes of headers are padded to
                     // 60.
                     Set(d, "ETH_DA", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
                     Set(d, "ETH_SA", {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
                     Set(d, "ETH_TYPE", 0x0806);
                     Set(d, "ARP_OPE", 2);
                     Set(d, "ARP_SMAC", {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
                     Set(d, "ARP_SIP", {192, 168, 1, 10});
                     Set(d, "ARP_TMAC", {0x02, 0x01, 0x02, 0x03, 0x04, 0x05});
                     Set(d, "ARP_TIP", {192, 168, 1, 1});
                 },
                 {{"eth.dst", "ff:ff:ff:ff:ff:ff"},
                  {"eth.type", "0x0806"},
                  {"arp.hw.type", "1"},
                  {"arp.proto.type", "0x0800"},
                  {"arp.hw.size", "6"},
                  {"arp.proto.size", "4"},
                  {"arp.opcode", "2"},
                  {"arp.src.hw_mac", "02:aa:bb:cc:dd:ee"},
                  {"arp.src.proto_ipv4", "192.168.1.10"},
                  {"arp.dst.hw_mac", "02:01:02:03:04:05"},
                  {"arp.dst.proto_ipv4", "192.168.1.1"}}},
        PeerCase{"IcmpEcho",
                 "VLAN1,IPV4,ICMPV4_ECHO",
                 98,
                 [](TFrameData &d) {
                     SetMacs(d);
                     Set(d, "VLAN1_VID", 2);
                     Set(d, "ETH_TYPE", 0x0800);
                     // Needed by hand: the plain IPv4 case expects protocol 17, and with that
                     // tshark would not dissect the bytes after IP as ICMP.
                     Set(d, "IPV4_PROT", 1);
                     Set(d, "IPV4_SA", {10, 0, 0, 1});
                     Set(d, "IPV4_DA", {10, 0, 0, 2});
                     Set(d, "ICMPV4_EC_ID", 0x1234);
                     Set(d, "ICMPV4_EC_SEQ", 7);
                 },
                 {{"ip.proto", "1"},
                  {"ip.len", "76"},
                  {"ip.checksum.status", "1"},
                  {"icmp.type", "8"},
                  {"icmp.code", "0"},
                  {"icmp.ident", "4660"},
                  {"icmp.seq", "7"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The capture memory as the emulated module fills it from a VLAN/IPv4/ICMP
// stream and a custom-pattern stream with FCS errors, read by the capture
// manager in chunks of 16 blocks, decoded and written by the export's pcap
// writer: one packet per captured frame, the headers as configured.
TEST_F(TsharkRun, ReadsTheExportedCaptureOfTheModulesStreams)
{
    framework::SetNeedSwap(true);
    framework::TParamMgr table(true);
    RegisterEthernetParameters(table, 0);
    TStreamParams params(table, StreamParamID, StreamModifierParamID);
    auto def = BuildFrameFormatDef();
    TStreamData streams(0, def.get(), &params);
    TStreamEntry &echo = streams.Entry(0);
    echo.Enabled = true;
    // Comes before the field lookups below, which are used without a null check and need the VLAN,
    // IPv4 and ICMP headers in place.
    echo.SetHeaderFormat("VLAN1,IPV4,ICMPV4_ECHO");
    echo.FindField("ETH_DA")->Value.SetValue({0x02, 0x00, 0x5E, 0x10, 0x20, 0x30});
    echo.FindField("ETH_SA")->Value.SetValue({0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
    echo.FindField("VLAN1_VID")->Value.SetValue(std::int64_t{5});
    echo.FindField("IPV4_PROT")->Value.SetValue(std::int64_t{1});
    echo.FindField("IPV4_SA")->Value.SetValue({10, 0, 0, 1});
    echo.FindField("IPV4_DA")->Value.SetValue({10, 0, 0, 2});
    echo.FrameSizeValue = 100;
    TStreamEntry &custom = streams.Entry(1);
    custom.Enabled = true;
    // The 14 bytes of a plain Ethernet header: destination, source and type 0x88B5. They reappear
    // in the second line of the tshark output.
    const std::uint8_t pattern[] = {0x02, 0, 0, 0, 0, 0x01, 0x02, 0, 0, 0, 0, 0x02, 0x88, 0xB5};
    custom.ImportPatternData(pattern, true);
    custom.ErrorInsertion = 1;
    // The streams are brought up to date and written to the table before the capture, which takes
    // its streams from both.
    streams.Update();
    streams.ExportParams(params);

    emulator::CaptureConditions conditions;
    // 40 blocks are 2,560 bytes, so a block is 64 bytes. A pair takes 120 + 84 = 204 bytes; 12
    // pairs fill 2,448, and a thirteenth would need 2,652.
    conditions.blocks = 40;
    const emulator::StreamCapture capture =
        emulator::CaptureStreamFrames(emulator::CaptureStreamsOf(streams, table), conditions);
    // 8 + 100 + 12 and 8 + 64 + 12 bytes a pair: 12 pairs in 2,560 bytes.
    ASSERT_EQ(capture.macStarts.size(), 24u);

    TCaptureManager mng(0);
    ASSERT_TRUE(mng.OnStart(0));
    // The status goes on and then off before any block is read. The loop below needs the manager
    // in csAnalyze and would not run at all otherwise.
    mng.NotifyStatus(true, false);
    mng.NotifyStatus(false, false);
    // Three reads of 16 blocks cover the 40. The limit of 10 ends the loop if the manager never
    // leaves csAnalyze, so the state check after it fails instead of the test hanging.
    for (int reads = 0; mng.State() == csAnalyze && reads < 10; ++reads) {
        // Asks for 16 blocks from the one the manager wants next; the same count must go to
        // ApplyReply. With 40 blocks the block number fits its single byte.
        const std::uint8_t param[4] = {0, static_cast<std::uint8_t>(mng.NextBlock()), 0, 16};
        const auto reply = emulator::EncodeCaptureReply(capture.image, param, true);
        ASSERT_TRUE(reply);
        mng.ApplyReply(*reply, 16);
    }
    ASSERT_EQ(mng.State(), csStop);
    const fs::path pcap = dir / "capture.pcap";
    ASSERT_TRUE(mng.Data().CreatePcapFile(pcap.string()));

    const std::vector<std::string> lines =
        Split(DissectAll(pcap, {"frame.len", "eth.dst", "eth.src", "vlan.id", "ip.src", "ip.dst",
                                "ip.checksum.status", "icmp.type", "eth.type"}),
              '\n');
    ASSERT_EQ(lines.size(), 25u); // and the empty piece after the last line
    EXPECT_EQ(lines[0], "100|02:00:5e:10:20:30|02:aa:bb:cc:dd:ee|5|10.0.0.1|10.0.0.2|1|8|0x8100");
    // The custom frame has no VLAN, IP or ICMP header, so those five columns are empty.
    EXPECT_EQ(lines[1], "64|02:00:00:00:00:01|02:00:00:00:00:02||||||0x88b5");
    for (std::size_t i = 2; i < 24; ++i)
        EXPECT_EQ(lines[i], lines[i % 2]) << i;
    EXPECT_EQ(lines[24], "");
}
