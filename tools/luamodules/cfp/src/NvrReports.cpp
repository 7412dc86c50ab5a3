// The two NVR reports: the module description (first table) and the alarm
// and warning thresholds (second table), both from the register cache.
#include "NumberText.h"

#include "cfp/CfpModule.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

namespace cfp
{

namespace
{

constexpr size_t kLabelField = 45;
constexpr const char *kEol = "\r\n";

// A word of a value table; a value with no word of its own gets the table's
// last word (its "any other" word).
struct Word {
    int value;
    const char *text;
};
// Can't equal a real value, as registers are 16 bits wide and are compared as unsigned.
constexpr int kOther = -1;

// The first match wins and kOther matches any value, so kOther must stand last or the words after
// it are never reached. In the connector table 7 gives LC and 5 gives Undefined. Without kOther an
// unlisted value yields an empty string, so the tables that lack it list each value their bit
// field can hold.
const char *lookUp(std::initializer_list<Word> words, unsigned value)
{
    for (const Word &word : words) {
        if (word.value == kOther || static_cast<unsigned>(word.value) == value)
            return word.text;
    }
    return "";
}

// Appends to the caller's string through a reference, so that string must outlive the object. It
// doesn't clear the string; reportPresent has done so before.
class Report
{
  public:
    explicit Report(std::string &text) : text_(text) {}

    void Header(std::string_view header)
    {
        text_ += header;
        text_ += kEol;
    }
    // The indent counts towards the field, so colons line up at any indent: 3 spaces and
    // "Modulation" make 13 characters, and 32 more fill the 45.
    void Line(int indent, std::string_view label, std::string_view value)
    {
        std::string field(static_cast<size_t>(indent), ' ');
        field += label;
        if (field.size() < kLabelField)
            field.resize(kLabelField, ' ');
        text_ += field;
        text_ += ": ";
        text_ += value;
        text_ += kEol;
    }

  private:
    std::string &text_;
};

// Both ends are inclusive: for 0x64, bits 7 to 6 give 1 and bits 5 to 4 give 2.
unsigned bits(uint16_t value, int high, int low)
{
    return (value >> low) & ((1u << (high - low + 1)) - 1u);
}

const char *presence(uint16_t value, int bit)
{
    return bits(value, bit, bit) != 0 ? "Supported" : "Not Supported";
}

// Reads the low byte as two's complement and ignores the high byte: 0xFB is -5.
int signedByte(uint16_t value)
{
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFFu));
}

} // namespace

// Opens both reports and empties the text, so a failed pin read leaves it empty, while a module
// that isn't inserted leaves the one message. Entry 5 of the pin record is bit 1 of the alarm
// word.
bool CfpModule::reportPresent(std::string &text)
{
    text.clear();
    AlarmPinRecord pins{};
    if (ReadAlarmPins(pins) != 0)
        return false;
    if (pins[5] == 1) {
        text = "CFP is not inserted.";
        return false;
    }
    return true;
}

// Register values come from the cache alone, so ReadNvr must have run before; only the alarm pins
// are read from the module here. The order of the statements is the order of the lines in the
// report.
void CfpModule::BuildNvr1Report(std::string &text)
{
    if (!reportPresent(text))
        return;
    Report report(text);
    RegisterCache &reg = cache_;
    // Joins two registers that each carry one byte in their low half, the high byte at the lower
    // address. 0xCC and 0xB0 give 0xCCB0, which is 52400.
    const auto twoRegisters = [&](uint16_t high) {
        return ((reg.Value(high) & 0xFFu) << 8) | (reg.Value(static_cast<uint16_t>(high + 1)) & 0xFFu);
    };
    // Pairs labels and bits by position. The labels alone drive the loop, so bitList needs at
    // least as many entries or the iterator runs past its end.
    const auto presenceLines = [&](int indent, uint16_t address,
                                   std::initializer_list<std::string_view> labels,
                                   std::initializer_list<int> bitList) {
        auto bit = bitList.begin();
        for (std::string_view label : labels)
            report.Line(indent, label, presence(reg.Value(address), *bit++));
    };

    // One register feeds four lines. With 0x64 they show power class 2, the n:n parallel type,
    // LANWDM and no CLEI code.
    const uint16_t r8001 = reg.Value(0x8001);
    report.Line(
        0, "Power Class",
        lookUp({{0, "1 (<= 8W max)"}, {1, "2 (<= 16W max)"}, {2, "3 (<= 24W max)"}, {3, "4 (<= 32W max)"}},
               bits(r8001, 7, 6)));
    report.Line(0, "Lane Ratio Type",
                lookUp({{0, "Network Lane:Host Lane = 1:n (Mux type)"},
                        {1, "Network Lane:Host Lane = n:m (Gear Box type),"},
                        {2, "Network Lane:Host Lane = n:n (Parallel type),"},
                        {3, "unknown"}},
                       bits(r8001, 5, 4)));
    report.Line(0, "WDM Type",
                lookUp({{0, "Non-WDM"},
                        {1, "CWDM"},
                        {2, "LANWDM"},
                        {3, "DWDM on 200G-grid"},
                        {4, "DWDM on 100G-grid"},
                        {5, "DWDM on 50G-grid"},
                        {6, "DWDM on 25G-grid"},
                        {7, "Other type WDM"}},
                       bits(r8001, 3, 1)));
    report.Line(0, "CLEI Code Presence", lookUp({{1, "Present"}, {0, "Not Present"}}, bits(r8001, 0, 0)));
    // The whole register is looked up here and not just its low byte, so 0x0107 is Undefined
    // although 7 is LC.
    report.Line(
        0, "Connector Type",
        lookUp({{1, "SC"}, {7, "LC"}, {8, "MT-RJ"}, {9, "MPO"}, {kOther, "Undefined"}}, reg.Value(0x8002)));
    report.Line(0, "Ethernet Application Code",
                lookUp({{1, "100GE SMF 10km, 100GE-LR4"},
                        {2, "100GE SMF 40km, 100GE-ER4"},
                        {3, "100GE MMF 100m OM3, 100GE-SR10"},
                        {5, "40GE SMF 10km, 40GE-LR4"},
                        {7, "40GE MMF 100m OM3, 40GE-SR4"},
                        {13, "40GE-CR4 Copper"},
                        {14, "100GE-CR10 Copper"},
                        {15, "40G BASE-FR"},
                        {kOther, "Undefined"}},
                       reg.Value(0x8003)));
    report.Line(0, "SDH/SONET Application Code",
                lookUp({{0, "Undefined type"},
                        {1, "VSR2000-3R2"},
                        {2, "VSR2000-3R3"},
                        {3, "VSR2000-3R5"},
                        {kOther, "Reserved"}},
                       reg.Value(0x8006)));
    report.Line(0, "OTN Application Code",
                lookUp({{0, "Undefined type"},
                        {1, "VSR2000-3R2F"},
                        {2, "VSR2000-3R3F"},
                        {3, "VSR2000-3R5F"},
                        {4, "VSR2000-3L2F"},
                        {5, "VSR2000-3L3F"},
                        {6, "VSR2000-3L5F"},
                        {7, "C4S1-2D1(OTL3.4)"},
                        {8, "4|1-9D1F(OTL4.4)"},
                        {kOther, "Reserved"}},
                       reg.Value(0x8007)));

    report.Header("Application Capable Rates Support");
    const uint16_t rates = reg.Value(0x8008);
    report.Line(2, "111.8   Gbps", presence(rates, 4));
    report.Line(2, "103.125 Gbps", presence(rates, 3));
    report.Line(3, "41.25  Gbps", presence(rates, 2));
    report.Line(3, "43     Gbps", presence(rates, 1));
    report.Line(3, "39.8   Gbps", presence(rates, 0));
    // These are the counts ReadNvr derived, not the raw nibbles, so a nibble of 0 is printed as
    // kMaxLanes.
    report.Line(0, "Number of Lanes Supported",
                "Network " + text::Int(networkLaneCount_) + " Lanes, Host " + text::Int(hostLaneCount_) +
                    " Lanes");

    report.Header("Media Properties");
    // 0x14 reads as SMF, Normal, With Optical MUX/DEMUX, and 4 TX and 4 RX lanes.
    const uint16_t media = reg.Value(0x800A);
    report.Line(2, "Media Type",
                lookUp({{0, "SMF"}, {1, "MMF(OM3)"}, {2, "Reserved"}, {3, "Copper"}}, bits(media, 7, 6)));
    report.Line(2, "Directionality", lookUp({{1, "BiDi"}, {0, "Normal"}}, bits(media, 5, 5)));
    report.Line(2, "Optical Multiplexing and De-multiplexing",
                lookUp({{1, "With Optical MUX/DEMUX"}, {0, "Without Optical MUX/DEMUX"}}, bits(media, 4, 4)));
    report.Line(2, "Active Fiber per Connector",
                lookUp({{0, "16 TX Lanes and 16 RX Lanes"},
                        {1, "1 TX Lane and 1 RX Lane"},
                        {4, "4 TX Lanes and 4 RX Lanes"},
                        {10, "10 TX Lanes and 10 RX Lanes"},
                        {12, "12 TX Lanes and 12 RX Lanes"},
                        {kOther, "Undefined"}},
                       bits(media, 3, 0)));
    // One count is 0.2 Gbps, so 129 prints as 25.8 Gbps.
    report.Line(0, "Max Network Lane Bit Rate", text::Fixed(reg.Value(0x800B) * 0.2, 1) + " Gbps");
    report.Line(0, "Max Host Lane Bit Rate", text::Fixed(reg.Value(0x800C) * 0.2, 1) + " Gbps");
    report.Line(0, "Max Single Mode Optical Fiber Length", text::Int(reg.Value(0x800D)) + " km");
    // One count is 10 m here, but 1 km in the line before and 1 m in the line after: 15 prints as
    // 150 m.
    report.Line(0, "Max Multi Mode Optical Fiber Length", text::Int(reg.Value(0x800E) * 10) + " m");
    report.Line(0, "Max Cupper Cable Length", text::Int(reg.Value(0x800F)) + " m");
    // One count is 0.025 nm, so a joined value of 52400 prints as 1310.000 nm. Each call covers
    // the given address and the next one.
    report.Line(0, "Min Wavelength per Active Fiber", text::Fixed(twoRegisters(0x8012) * 0.025, 3) + " nm");
    report.Line(0, "Max Wavelength per Active Fiber", text::Fixed(twoRegisters(0x8014) * 0.025, 3) + " nm");
    report.Line(0, "Max per Lane Optical Width", text::Int(twoRegisters(0x8016)) + " pm");

    report.Header("Device Technology");
    // Two four-bit codes share the register: 0x21 is DFB with EML, and codes from 5 up are
    // Reserved in both.
    const uint16_t laser = reg.Value(0x8018);
    report.Line(3, "Laser Source Technology",
                lookUp({{0, "VCSEL"}, {1, "FP"}, {2, "DFB"}, {3, "DBR"}, {4, "Copper"}, {kOther, "Reserved"}},
                       bits(laser, 7, 4)));
    report.Line(
        3, "Transmitter Modulation Technology",
        lookUp({{0, "DML"}, {1, "EML"}, {2, "InP-MZ"}, {3, "LN-MZ"}, {4, "Copper"}, {kOther, "Reserved"}},
               bits(laser, 3, 0)));
    // 0x44 reads as a cooled transmitter with a PIN detector, and the other lines show their word
    // for 0. Bit 0 isn't reported.
    const uint16_t device = reg.Value(0x8019);
    report.Line(3, "Wavelength Control",
                lookUp({{1, "Active Wavelength Control"}, {0, "No Wavelength Control"}}, bits(device, 7, 7)));
    report.Line(3, "Cooled Transmitter",
                lookUp({{1, "Cooled or Semi-cooled transmitter"}, {0, "Un-cooled Transmitter Device"}},
                       bits(device, 6, 6)));
    report.Line(3, "Tunability",
                lookUp({{1, "Transmitter Tunable"}, {0, "Transmitter not Tunable"}}, bits(device, 5, 5)));
    report.Line(3, "VOA Implemented",
                lookUp({{1, "Detector side VOA Implemented"}, {0, "Detector side VOA not Implemented"}},
                       bits(device, 4, 4)));
    report.Line(3, "Detector Type",
                lookUp({{0, "Undefined"},
                        {1, "PIN Detector"},
                        {2, "APD Detector"},
                        {3, "Optical Amplifier + PIN Detector"}},
                       bits(device, 3, 2)));
    report.Line(3, "CDR with EDC", lookUp({{1, "CDR with EDC"}, {0, "CDR without EDC"}}, bits(device, 1, 1)));

    report.Header("Signal Code");
    // 0x4C is NRZ with QPSK. Coding values 6 to 10, 14 and 15 are Reserved, and bits 1 and 0
    // aren't reported.
    const uint16_t signal = reg.Value(0x801A);
    report.Line(3, "Modulation",
                lookUp({{0, "Undefined"}, {1, "NRZ"}, {2, "RZ"}, {3, "Reserved"}}, bits(signal, 7, 6)));
    report.Line(3, "Signal coding",
                lookUp({{0, "Non-PSK"},
                        {1, "ODB"},
                        {2, "DPSK"},
                        {3, "QPSK"},
                        {4, "DQPSK"},
                        {5, "DPQPSK"},
                        {11, "16QAM"},
                        {12, "64QAM"},
                        {13, "256QAM"},
                        {kOther, "Reserved"}},
                       bits(signal, 5, 2)));
    report.Line(0, "Max Total Optical Output Power per connector",
                text::Int(reg.Value(0x801B) * 100) + " uW");
    report.Line(0, "Max Total Input per Network Lane", text::Int(reg.Value(0x801C) * 100) + " uW");
    // The two modes have different steps, 200 mW and 20 mW: 60 and 100 print as 12000 and 2000.
    report.Line(0, "Max Power Consumption",
                text::Int(reg.Value(0x801D) * 200) + " mW(Normal), " + text::Int(reg.Value(0x801E) * 20) +
                    " mW(Low Power Mode)");
    // The register at the higher address is printed first. With 0xFB in 0x8020 and 0x46 in 0x801F
    // the range is -5 to 70.
    report.Line(0, "Operating Case Temp Range",
                text::Int(signedByte(reg.Value(0x8020))) + " degC ..." +
                    text::Int(signedByte(reg.Value(0x801F))) + " degC");

    report.Header("Digital Diagnostic Monitoring Type");
    const uint16_t monitoring = reg.Value(0x806E);
    report.Line(3, "Received Power Measurement type",
                lookUp({{1, "Average Power"}, {0, "OMA"}}, bits(monitoring, 3, 3)));
    report.Line(3, "Transmitted Power Measurement type",
                lookUp({{1, "Average Power"}, {0, "OMA"}}, bits(monitoring, 2, 2)));

    report.Header("Digital Diagnostic Monitoring Capability");
    presenceLines(3, 0x806F,
                  {"Transceiver SOA Bias Current Monitor", "Transceiver Power Supply Voltage Monitor",
                   "Transceiver Temperature Monitor"},
                  {2, 1, 0});
    presenceLines(3, 0x8070,
                  {"Network Lane Received Power Monitor", "Network Lane Laser Output Power Monitor",
                   "Network Lane Laser Bias Current Monitor", "Network Lane Laser Temperature Monitor"},
                  {3, 2, 1, 0});

    report.Header("Module Enhanced Options");
    // ReadFaws tests two of these bits, 6 for host and 3 for network PRBS, before it reads error
    // counts.
    presenceLines(3, 0x8071,
                  {"Host Lane Loop-back", "Host Lane PRBS", "Host Lane Emphasis Control",
                   "Network Lane Loop-back", "Network Lane PRBS", "Decision Threshold Voltage Control",
                   "Decision Phase Control Functions", "Unidirectional TX/RX only Operation"},
                  {7, 6, 5, 4, 3, 2, 1, 0});
    presenceLines(3, 0x8078,
                  {"Active Decision Voltage & Phase function", "RX FIFO Reset", "RX FIFO Auto Reset",
                   "TX FIFO Reset", "TX FIFO Auto Reset"},
                  {4, 3, 2, 1, 0});
    // The lines don't follow the address order, and of these four times the turn-off time alone is
    // in milliseconds.
    report.Line(0, "Maximum High-Power-Up Time", text::Int(reg.Value(0x8072)) + " sec");
    report.Line(0, "Maximum TX-Turn-On Time", text::Int(reg.Value(0x8073)) + " sec");
    report.Line(0, "Maximum Tx-Turn-Off Time", text::Int(reg.Value(0x8076)) + " ms");
    report.Line(0, "Maximum High-Power-Down Time", text::Int(reg.Value(0x8077)) + " sec");
    report.Line(0, "Host Lane Signal Type",
                lookUp({{0, "Unspecified"}, {1, "CAUI"}, {2, "XLAUI"}, {3, "SFI5.2"}, {kOther, "Reserved"}},
                       reg.Value(0x8074)));
    report.Line(0, "Heat Sink Type",
                lookUp({{1, "Integrated Heat Sink"}, {0, "Flat top"}}, bits(reg.Value(0x8075), 0, 0)));

    // Shared by the two clock registers; the two lists must stay in step. Bits 3 and 1 have no
    // line.
    const std::initializer_list<std::string_view> clockLabels = {
        "1/16 of Host Lane Rate",    "1/16 of Network Lane Rate", "1/64 of Host Lane Rate",
        "1/64 of Network Lane Rate", "1/8 of Network Lane Rate",  "Monitor Clock Option"};
    const std::initializer_list<int> clockBits = {7, 6, 5, 4, 2, 0};
    report.Header("Transmitter Monitor Clock Options");
    presenceLines(2, 0x8079, clockLabels, clockBits);
    report.Header("Receiver Monitor Clock Options");
    presenceLines(2, 0x807A, clockLabels, clockBits);
}

// Like the first report, this one needs ReadNvr to have filled the cache. Each section is four
// thresholds of two registers each, and sections differ only in header, start address and scale.
void CfpModule::BuildNvr2Report(std::string &text)
{
    if (!reportPresent(text))
        return;
    Report report(text);
    enum class Scale { Temperature, Voltage, Current, Power };
    struct Section {
        const char *header;
        uint16_t first;
        Scale scale;
    };
    // The addresses must lie in the snapshot ReadNvr takes. These seven sections, at eight
    // registers each, use up its last two ranges, 0x8080 to 0x8097 and 0x80A8 to 0x80C7.
    static constexpr Section kSections[] = {
        {"Transceiver Temp Alarm/Warning Threshold", 0x8080, Scale::Temperature},
        {"Vcc High/Low Alarm/Warning Threshold", 0x8088, Scale::Voltage},
        {"SOA Bias Current High/Low Alarm/Warning Threshold", 0x8090, Scale::Current},
        {"Laser Bias Current High/Low Alarm/Warning Threshold", 0x80A8, Scale::Current},
        {"Laser Output Power High/Low Alarm/Warning Threshold", 0x80B0, Scale::Power},
        {"Laser Temp Alarm/Warning Threshold", 0x80B8, Scale::Temperature},
        {"Receive Optical High/Low Alarm/Warning Threshold", 0x80C0, Scale::Power},
    };
    // In the order the thresholds lie in the registers. The colon is part of each text, as these
    // lines don't go through Report::Line.
    static constexpr const char *kLines[] = {
        "  High Alarm   : ", "  High Warning : ", "  Low Warning  : ", "  Low Alarm    : "};
    for (const Section &section : kSections) {
        report.Header(section.header);
        for (int i = 0; i < 4; ++i) {
            // For the section at 0x80A8 and i = 2, the low warning, the pair is 0x80AC and 0x80AD.
            const auto high = static_cast<uint16_t>(section.first + 2 * i);
            const auto raw = static_cast<uint16_t>(((cache_.Value(high) & 0xFFu) << 8) |
                                                   (cache_.Value(static_cast<uint16_t>(high + 1)) & 0xFFu));
            std::string value;
            switch (section.scale) {
            // Steps of 1/256 degree: 0x4B00 prints as 75.0. The cast keeps the sign, so 0xFB00 is
            // -5.0 and not 251.0.
            case Scale::Temperature:
                value = text::Fixed(static_cast<int16_t>(raw) / 256.0, 1) + " degC";
                break;
            // 33000 prints as 3300.0 mV.
            case Scale::Voltage:
                value = text::Fixed(raw * 0.1, 1) + " mV";
                break;
            // Three decimals are needed to show the step of 0.002 mA: 500 prints as 1.000 and 501
            // as 1.002.
            case Scale::Current:
                value = text::Fixed(raw * 0.002, 3) + " mA";
                break;
            // A raw 0 needs its own text because its logarithm is minus infinity. 10000 is 1 mW
            // and prints 0.0, and 5000 prints -3.0.
            case Scale::Power:
                // The raw unit is 0.1 microwatt; no light at all prints -99.9.
                value = (raw == 0 ? std::string("-99.9") : text::Fixed(10.0 * std::log10(raw * 0.0001), 1)) +
                        " dBm";
                break;
            }
            text += kLines[i];
            text += value;
            text += kEol;
        }
    }
}

} // namespace cfp
