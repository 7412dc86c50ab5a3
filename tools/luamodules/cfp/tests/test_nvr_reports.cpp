/*
 * Checks the two NVR text reports of the module against golden files and single lines picked out
 * of the text. Register words reach the module either through the fake and ReadNvr or straight
 * into the cache; a report is then built from the cache, after a look at the alarm pins.
 * Whole-file comparisons fix the layout, while the parameterised cases at the end store one word
 * each and look at one labelled line. The fake's access log shows that building a report reads no
 * registers.
 */
#include "CfpFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace
{

using cfp::testing::AccessKind;

// Returns the whole golden file as bytes. A file that can't be opened is recorded as a failure
// with its path, and the text then comes back empty, so the caller's comparison fails as well.
std::string golden(const std::string &name)
{
    const std::string path = std::string(ORVELIN_SOURCE_DIR) + "/tools/luamodules/cfp/tests/golden/" + name;
    // Binary mode keeps the "\r\n" line ends as they are on platforms that translate them in text
    // mode; the reports are compared byte for byte.
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The value of the line with this label (at any indent), "" without one.
std::string valueOf(const std::string &report, const std::string &label)
{
    for (size_t at = 0; at < report.size();) {
        const size_t end = report.find("\r\n", at);
        // On a last line without "\r\n", end is npos and the length is larger than what is left,
        // which substr cuts to the rest of the string.
        const std::string line = report.substr(at, end - at);
        const size_t start = line.find_first_not_of(' ');
        // A report line has its label padded with spaces to column 45, ": " at columns 45 and 46,
        // and the value from 47. The last test wants only spaces between the label and column 45,
        // so "Signal" does not match a "Signal coding" line. A line with an empty value is too
        // short to match and is passed over; the first match wins.
        if (start != std::string::npos && line.compare(start, label.size(), label) == 0 && line.size() > 47 &&
            line.compare(45, 2, ": ") == 0 && line.find_first_not_of(' ', start + label.size()) == 45)
            return line.substr(47);
        if (end == std::string::npos)
            break;
        at = end + 2;
    }
    return {};
}

// Adds to the shared fixture a way to fill the NVR registers and a builder for each report.
class NvrReportTest : public CfpFixture
{
  protected:
    // Puts the words in the fake's registers, then has the module read them into its cache, as the
    // reports look only there. ASSERT_EQ needs a void function and leaves only this one, so a test
    // body goes on after a failed load.
    void Load(std::initializer_list<std::pair<uint16_t, uint16_t>> registers)
    {
        for (const auto &[address, value] : registers)
            fake->registers[address] = value;
        ASSERT_EQ(module->ReadNvr(), 0);
    }
    std::string Nvr1()
    {
        // The text starts out filled so that a report that appends, or leaves the string alone on
        // an early return, shows up as a stray "old" in the comparison.
        std::string text = "old";
        module->BuildNvr1Report(text);
        return text;
    }
    std::string Nvr2()
    {
        std::string text = "old";
        module->BuildNvr2Report(text);
        return text;
    }
};

// Nothing is loaded here, so every value in both reports is the wording for a zero word.
TEST_F(NvrReportTest, AllRegistersZero)
{
    const std::string nvr1 = Nvr1();
    EXPECT_EQ(nvr1, golden("nvr1_zero.txt"));
    EXPECT_EQ(Nvr2(), golden("nvr2_zero.txt"));
    // The line count is checked apart from the golden text, so a golden file regenerated with a
    // line missing still fails.
    EXPECT_EQ(std::count(nvr1.begin(), nvr1.end(), '\n'), 89);
    EXPECT_EQ(valueOf(nvr1, "Connector Type"), "Undefined");
    // Zero lane counts are printed as 10 lanes, not as 0.
    EXPECT_EQ(valueOf(nvr1, "Number of Lanes Supported"), "Network 10 Lanes, Host 10 Lanes");
}

// One register set that reaches a non-zero word of every value table, with
// values above 0xFF in the code registers and above 0xFF in registers whose
// low byte is the data.
TEST_F(NvrReportTest, ARegisterSetThatReachesEveryTable)
{
    // One word can feed several lines. 0x01DB at 0x8001 has 0xC0, 0x10, 0x0A and 0x01 in its low
    // byte: power class 4, gear box type, DWDM on 50G-grid and CLEI code present. 0x6C at 0x801A
    // is 0x40 for NRZ plus 11 << 2 for 16QAM.
    Load({{0x8001, 0x01DB},
          {0x8002, 0x0107},
          {0x8003, 0x0101},
          {0x8006, 0x0102},
          {0x8007, 0x0108},
          {0x8008, 0x0015},
          {0x8009, 0x004A},
          {0x800A, 0x00EA},
          {0x800B, 140},
          {0x800C, 53},
          {0x800D, 40},
          {0x800E, 15},
          {0x800F, 7},
          {0x8012, 0x01C1},
          {0x8013, 0x00F0},
          {0x8014, 0x00C3},
          {0x8015, 0x002C},
          {0x8016, 0x0003},
          {0x8017, 0x00E8},
          {0x8018, 0x0023},
          {0x8019, 0x00AA},
          {0x801A, 0x006C},
          {0x801B, 35},
          {0x801C, 12},
          {0x801D, 120},
          {0x801E, 50},
          {0x801F, 70},
          {0x8020, 0x00FB},
          {0x806E, 0x0008},
          {0x806F, 0x0005},
          {0x8070, 0x000A},
          {0x8071, 0x005A},
          {0x8072, 2},
          {0x8073, 3},
          {0x8074, 0x0101},
          {0x8075, 0x0001},
          {0x8076, 250},
          {0x8077, 1},
          {0x8078, 0x0015},
          {0x8079, 0x00D1},
          {0x807A, 0x0024},
          // Thresholds, high byte first.
          {0x8080, 0x46},
          {0x8081, 0x80},
          {0x8082, 0x41},
          {0x8083, 0x00},
          {0x8084, 0xFB},
          {0x8085, 0x00},
          {0x8086, 0xF6},
          {0x8087, 0x00},
          {0x8088, 0x8D},
          {0x8089, 0xCC},
          {0x808A, 0x88},
          {0x808B, 0xB8},
          {0x808C, 0x7A},
          {0x808D, 0x12},
          {0x808E, 0x74},
          {0x808F, 0x04},
          {0x8090, 0x27},
          {0x8091, 0x10},
          {0x8092, 0x1F},
          {0x8093, 0x40},
          {0x8094, 0x01},
          {0x8095, 0xF4},
          {0x8096, 0x00},
          {0x8097, 0x01},
          {0x80A8, 0xFF},
          {0x80A9, 0xFF},
          {0x80AA, 0x75},
          {0x80AB, 0x30},
          {0x80AC, 0x03},
          {0x80AD, 0xE8},
          {0x80B0, 0x27},
          {0x80B1, 0x10},
          {0x80B2, 0x4E},
          {0x80B3, 0x20},
          {0x80B4, 0x00},
          {0x80B5, 0x01},
          {0x80B8, 0x32},
          {0x80B9, 0x00},
          {0x80BA, 0x2D},
          {0x80BB, 0x40},
          {0x80BE, 0x80},
          {0x80BF, 0x00},
          {0x80C0, 0x0161},
          {0x80C1, 0xA8},
          {0x80C2, 0x30},
          {0x80C3, 0xD4},
          {0x80C4, 0x01},
          {0x80C5, 0x3C},
          {0x80C6, 0x00},
          {0x80C7, 0x0A}});
    const std::string nvr1 = Nvr1();
    const std::string nvr2 = Nvr2();
    EXPECT_EQ(nvr1, golden("nvr1_values.txt"));
    EXPECT_EQ(nvr2, golden("nvr2_values.txt"));
    // 140 at 0x800B counts steps of 0.2 Gbps: 140 * 0.2 = 28.0.
    EXPECT_EQ(valueOf(nvr1, "Max Network Lane Bit Rate"), "28.0 Gbps");
    // The limits are signed bytes: 0xFB at 0x8020 is 251 - 256 = -5, and 70 at 0x801F stays 70.
    EXPECT_EQ(valueOf(nvr1, "Operating Case Temp Range"), "-5 degC ...70 degC");
    // Power words count 0.1 uW, shown in dBm. 0x2710 is 10000, or 1 mW, hence 0.0; 0x4E20 is 2 mW,
    // hence 3.0; 1 is 0.0001 mW, hence -40.0. The low alarm registers 0x80B6 and 0x80B7 are not
    // loaded, and zero power, which has no logarithm, is shown as -99.9.
    EXPECT_NE(nvr2.find("Laser Output Power High/Low Alarm/Warning Threshold\r\n"
                        "  High Alarm   : 0.0 dBm\r\n"
                        "  High Warning : 3.0 dBm\r\n"
                        "  Low Warning  : -40.0 dBm\r\n"
                        "  Low Alarm    : -99.9 dBm\r\n"),
              std::string::npos);
    // Temperatures are signed 16-bit words in 1/256 degC, joined from two registers: 0x46 and 0x80
    // give 0x4680 = 18048, and 18048 / 256 = 70.5. 0xFB00 is -1280, which gives -5.0.
    EXPECT_NE(nvr2.find("Transceiver Temp Alarm/Warning Threshold\r\n"
                        "  High Alarm   : 70.5 degC\r\n"
                        "  High Warning : 65.0 degC\r\n"
                        "  Low Warning  : -5.0 degC\r\n"
                        "  Low Alarm    : -10.0 degC\r\n"),
              std::string::npos);
}

// Tells the two early exits apart: an absent module yields a message, a failed pin read an empty
// text.
TEST_F(NvrReportTest, NoModuleInsertedAndAFailedAlarmRead)
{
    fake->alarmWord = 1u << cfp::alarmpin::kModAbs;
    EXPECT_EQ(Nvr1(), "CFP is not inserted.");
    EXPECT_EQ(Nvr2(), "CFP is not inserted.");
    // In this two-argument form 4 is the status, not an address. The pin word still has the absent
    // bit set, so the empty reports below come from the failed read.
    fake->FailAt(AccessKind::ReadAlarm, 4);
    EXPECT_EQ(Nvr1(), "");
    EXPECT_EQ(Nvr2(), "");
    // The reports read only the alarm pins; registers come from the cache.
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio).size(), 0u);
}

TEST_F(NvrReportTest, UnreadRegistersAreAddedToTheCacheAsZero)
{
    // One register goes straight into the cache without a ReadNvr, which leaves the others for the
    // report to find missing.
    module->Cache().Store(0x8002, 9);
    const std::string nvr1 = Nvr1();
    EXPECT_EQ(valueOf(nvr1, "Connector Type"), "MPO");
    // The single logged access is the pin read, so the missing registers were not fetched from the
    // fake. The size is tested first because log[0] needs an entry.
    EXPECT_TRUE(fake->log.size() == 1 && fake->log[0].kind == AccessKind::ReadAlarm);
    // The test never stored 0x807A, so its entry was made by building the report. Holds shows that
    // the entry exists, which a zero from Value alone would not prove.
    EXPECT_TRUE(module->Cache().Holds(0x807A));
    EXPECT_EQ(module->Cache().Value(0x807A), 0);
}

// One row of the table below: a word for one register and the text it must give on one line of the
// first report.
struct WordCase {
    uint16_t address;
    // The whole register word, not the bare field. Most rows set just the bits of one field, as 11
    // << 2 for 16QAM; 0x0109 at 0x8002 shows that the connector code is not cut to its low byte,
    // since 9 alone is "MPO".
    uint16_t value;
    const char *label;
    const char *word;
};

// The label of register 0x8074 in the report: the host lane's electrical
// signal type.
constexpr char kHostLaneSignalLabel[] = "Host Lane Signal Type";

// Stands apart from the fixture: each row builds its own module and fake, so no cached word
// carries over to the next row.
class ValueWords : public ::testing::TestWithParam<WordCase>
{
};

// Every word of every value table, each from the field it is read from.
TEST_P(ValueWords, AreTakenFromTheirField)
{
    auto access = std::make_unique<cfp::testing::FakeMdio>();
    // The module takes over the fake, whose alarm word starts at 0; the absent bit is therefore
    // clear and a full report is built.
    cfp::CfpModule module(std::move(access));
    const WordCase &c = GetParam();
    module.Cache().Store(c.address, c.value);
    std::string text;
    module.BuildNvr1Report(text);
    // A label that is not in the report gives "", which no row expects, so a misspelt label fails
    // too.
    EXPECT_EQ(valueOf(text, c.label), c.word) << std::hex << c.address << " = " << c.value;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Tables, ValueWords, ::testing::Values(
    WordCase{0x8001, 0x40, "Power Class", "2 (<= 16W max)"},
    WordCase{0x8001, 0x80, "Power Class", "3 (<= 24W max)"},
    WordCase{0x8001, 0xC0, "Power Class", "4 (<= 32W max)"},
    WordCase{0x8001, 0x10, "Lane Ratio Type", "Network Lane:Host Lane = n:m (Gear Box type),"},
    WordCase{0x8001, 0x20, "Lane Ratio Type", "Network Lane:Host Lane = n:n (Parallel type),"},
    WordCase{0x8001, 0x30, "Lane Ratio Type", "unknown"},
    WordCase{0x8001, 0x02, "WDM Type", "CWDM"},
    WordCase{0x8001, 0x04, "WDM Type", "LANWDM"},
    WordCase{0x8001, 0x06, "WDM Type", "DWDM on 200G-grid"},
    WordCase{0x8001, 0x08, "WDM Type", "DWDM on 100G-grid"},
    WordCase{0x8001, 0x0A, "WDM Type", "DWDM on 50G-grid"},
    WordCase{0x8001, 0x0C, "WDM Type", "DWDM on 25G-grid"},
    WordCase{0x8001, 0x0E, "WDM Type", "Other type WDM"},
    WordCase{0x8001, 0x01, "CLEI Code Presence", "Present"},
    WordCase{0x8002, 1, "Connector Type", "SC"},
    WordCase{0x8002, 7, "Connector Type", "LC"},
    WordCase{0x8002, 8, "Connector Type", "MT-RJ"},
    WordCase{0x8002, 9, "Connector Type", "MPO"},
    WordCase{0x8002, 0x0109, "Connector Type", "Undefined"},
    WordCase{0x8003, 1, "Ethernet Application Code", "100GE SMF 10km, 100GE-LR4"},
    WordCase{0x8003, 2, "Ethernet Application Code", "100GE SMF 40km, 100GE-ER4"},
    WordCase{0x8003, 3, "Ethernet Application Code", "100GE MMF 100m OM3, 100GE-SR10"},
    WordCase{0x8003, 4, "Ethernet Application Code", "Undefined"},
    WordCase{0x8003, 5, "Ethernet Application Code", "40GE SMF 10km, 40GE-LR4"},
    WordCase{0x8003, 7, "Ethernet Application Code", "40GE MMF 100m OM3, 40GE-SR4"},
    WordCase{0x8003, 13, "Ethernet Application Code", "40GE-CR4 Copper"},
    WordCase{0x8003, 14, "Ethernet Application Code", "100GE-CR10 Copper"},
    WordCase{0x8003, 15, "Ethernet Application Code", "40G BASE-FR"},
    WordCase{0x8006, 1, "SDH/SONET Application Code", "VSR2000-3R2"},
    WordCase{0x8006, 2, "SDH/SONET Application Code", "VSR2000-3R3"},
    WordCase{0x8006, 3, "SDH/SONET Application Code", "VSR2000-3R5"},
    WordCase{0x8006, 4, "SDH/SONET Application Code", "Reserved"},
    WordCase{0x8007, 1, "OTN Application Code", "VSR2000-3R2F"},
    WordCase{0x8007, 2, "OTN Application Code", "VSR2000-3R3F"},
    WordCase{0x8007, 3, "OTN Application Code", "VSR2000-3R5F"},
    WordCase{0x8007, 4, "OTN Application Code", "VSR2000-3L2F"},
    WordCase{0x8007, 5, "OTN Application Code", "VSR2000-3L3F"},
    WordCase{0x8007, 6, "OTN Application Code", "VSR2000-3L5F"},
    WordCase{0x8007, 7, "OTN Application Code", "C4S1-2D1(OTL3.4)"},
    WordCase{0x8007, 8, "OTN Application Code", "4|1-9D1F(OTL4.4)"},
    WordCase{0x8007, 9, "OTN Application Code", "Reserved"},
    WordCase{0x800A, 0x40, "Media Type", "MMF(OM3)"},
    WordCase{0x800A, 0x80, "Media Type", "Reserved"},
    WordCase{0x800A, 0xC0, "Media Type", "Copper"},
    WordCase{0x800A, 0x20, "Directionality", "BiDi"},
    WordCase{0x800A, 0x10, "Optical Multiplexing and De-multiplexing", "With Optical MUX/DEMUX"},
    WordCase{0x800A, 0x01, "Active Fiber per Connector", "1 TX Lane and 1 RX Lane"},
    WordCase{0x800A, 0x04, "Active Fiber per Connector", "4 TX Lanes and 4 RX Lanes"},
    WordCase{0x800A, 0x0A, "Active Fiber per Connector", "10 TX Lanes and 10 RX Lanes"},
    WordCase{0x800A, 0x0C, "Active Fiber per Connector", "12 TX Lanes and 12 RX Lanes"},
    WordCase{0x800A, 0x02, "Active Fiber per Connector", "Undefined"},
    WordCase{0x8018, 0x10, "Laser Source Technology", "FP"},
    WordCase{0x8018, 0x20, "Laser Source Technology", "DFB"},
    WordCase{0x8018, 0x30, "Laser Source Technology", "DBR"},
    WordCase{0x8018, 0x40, "Laser Source Technology", "Copper"},
    WordCase{0x8018, 0x50, "Laser Source Technology", "Reserved"},
    WordCase{0x8018, 0x01, "Transmitter Modulation Technology", "EML"},
    WordCase{0x8018, 0x02, "Transmitter Modulation Technology", "InP-MZ"},
    WordCase{0x8018, 0x03, "Transmitter Modulation Technology", "LN-MZ"},
    WordCase{0x8018, 0x04, "Transmitter Modulation Technology", "Copper"},
    WordCase{0x8018, 0x0F, "Transmitter Modulation Technology", "Reserved"},
    WordCase{0x8019, 0x80, "Wavelength Control", "Active Wavelength Control"},
    WordCase{0x8019, 0x40, "Cooled Transmitter", "Cooled or Semi-cooled transmitter"},
    WordCase{0x8019, 0x20, "Tunability", "Transmitter Tunable"},
    WordCase{0x8019, 0x10, "VOA Implemented", "Detector side VOA Implemented"},
    WordCase{0x8019, 0x04, "Detector Type", "PIN Detector"},
    WordCase{0x8019, 0x08, "Detector Type", "APD Detector"},
    WordCase{0x8019, 0x0C, "Detector Type", "Optical Amplifier + PIN Detector"},
    WordCase{0x8019, 0x02, "CDR with EDC", "CDR with EDC"},
    WordCase{0x801A, 0x40, "Modulation", "NRZ"},
    WordCase{0x801A, 0x80, "Modulation", "RZ"},
    WordCase{0x801A, 0xC0, "Modulation", "Reserved"},
    WordCase{0x801A, 1 << 2, "Signal coding", "ODB"},
    WordCase{0x801A, 2 << 2, "Signal coding", "DPSK"},
    WordCase{0x801A, 3 << 2, "Signal coding", "QPSK"},
    WordCase{0x801A, 4 << 2, "Signal coding", "DQPSK"},
    WordCase{0x801A, 5 << 2, "Signal coding", "DPQPSK"},
    WordCase{0x801A, 6 << 2, "Signal coding", "Reserved"},
    WordCase{0x801A, 11 << 2, "Signal coding", "16QAM"},
    WordCase{0x801A, 12 << 2, "Signal coding", "64QAM"},
    WordCase{0x801A, 13 << 2, "Signal coding", "256QAM"},
    WordCase{0x806E, 0x08, "Received Power Measurement type", "Average Power"},
    WordCase{0x806E, 0x04, "Transmitted Power Measurement type", "Average Power"},
    WordCase{0x8074, 1, kHostLaneSignalLabel, "CAUI"},
    WordCase{0x8074, 2, kHostLaneSignalLabel, "XLAUI"},
    WordCase{0x8074, 3, kHostLaneSignalLabel, "SFI5.2"},
    WordCase{0x8074, 4, kHostLaneSignalLabel, "Reserved"},
    WordCase{0x8075, 0xFE, "Heat Sink Type", "Flat top"}));
// clang-format on

} // namespace
