// The unit emulator's text configuration of one unit, one statement a line ('#' starts a comment):
//   module SLOT CHANNEL CHANNELS NAME [SERIAL [HW [APP [BOOT]]]]
//                                  one module record; versions as 1.2.3, "-" for an empty serial
//   mainframe NAME [SERIAL [APP]]  the unit's own record (slot 70)
//   channel SLOT CHANNEL NAME [SERIAL]   one channel's record (no slot record is implied)
//   doublewidth SLOT CHANNELS NAME [SERIAL]   a module listed at SLOT and SLOT+1
//   fpga SLOT CHANNEL INDEX NUMBER VERSION   FPGA entry INDEX (0-6) of the last record of SLOT/CHANNEL
//   pld SLOT CHANNEL NUMBER VERSION          its PLD entry
//   option SLOT CHANNEL INDEX NUMBER [HW]    its option entry INDEX (0-9)
//   optionfpga SLOT CHANNEL INDEX ENTRY NUMBER VERSION   FPGA entry ENTRY (0-3) of that option entry
//   item MODULE CHANNEL ITEM VALUE
//   data MODULE ID HEXBYTES
//   measure ITEM SIZE
//   monitor ITEM VALUE             (appended to the monitor list)
//   large TYPE SIZE                (bytes counting up from 0)
//   fault COMMAND KIND [VALUE]     KIND: short surplus echo silence close result
//   application APP order big|little   byte order of the application's module data (defines APP)
//   application APP item ID WIDTH      binary width of one of its setting items
//   application APP block ITEM HEXBYTES   one of its measurement blocks
//   application APP ethernet [default]   APP serves the Ethernet blocks from a scenario: empty, or
//                                  the live one ./run.sh shows
//   ethernet APP counter current|accumulated NUMBER PLACE VALUE [FLAGS]   one counter item (FLAGS:
//                                  bit 0 valid, bit 1 overflow; 1 unless given; latencies in ns)
//   ethernet APP monitor NUMBER PLACE VALUE [FLAGS]
//   ethernet APP status GROUP WORD VALUE   GROUP 0 valid, 1 state, 2/3 history; WORD 0-2 lanes, 3 singles
//   ethernet APP update CURRENT ACCUMULATED   the update words (0: no new data)
//   ethernet APP elapsed SECONDS | grow on|off | garp VALID COUNT | ping VALID STATUS T0 .. T7
//   ethernet APP history N A.B.C.D SIZE TTL TIME   ping history entry N (0-31), its mask bit set
//   ethernet APP arp STREAM READS MAC|timeout [PINGREADS REQUESTS REPLIES]   the resolve script of
//                                  stream 0-15 (its record valid): executing for READS reads of
//                                  0x3301 after the resolve starts, then done with MAC
//                                  (00-11-22-33-44-55) or timed out; then the ping
//   ethernet APP arpend on|off     the resolve function stops by itself once no script executes
//   ethernet APP pingrun READS done|timeout   the ping run: executing for READS reads of 0x3302 after
//                                  the ping starts, then done (or its ARP timed out) with the
//                                  scenario's totals and history, the function stopped
//   application APP otn [default]  APP serves the OTN records from a scenario: empty, or the growing
//                                  one ./run.sh shows; it takes the OTN applications' setting items
//   otn APP counter current|accumulated NUMBER LANE VALUE [FLAGS]   one counter item (FLAGS: bit 0
//                                  valid, bit 1 overflow; 1 unless given; LANE 0 for a single counter)
//   otn APP valid current|accumulated WORD   the data-valid word of that type's records (0: no data)
//   otn APP time SECONDS | grow on|off
//   otn APP monitor NUMBER LANE VALUE [FLAGS]
//   otn APP status WORD HEX        mask WORD (0-11) of the status record, from byte 4
//   otn APP overhead ho|lo FLAGS PSI [OHHEX [FRAMEHEX]]   overhead monitor (FLAGS bit 0 OH, 1 frame,
//                                  2 PSI valid; PSI in hex; up to 64 bytes each)
//   otn APP tti VALIDHEX [N HEX]   TTI valid bits and TTI N (0-7 SM..TCM6, 8 LO PM)
//   otn APP ftfl ho|lo FLAGS [FWDHEX [BWDHEX]]
//   otn APP chmap VALID [SLOT HEX]...   the channel map's valid bit and slot bytes
//   otn APP stuff max|min ECHOHEX CMT [MAPHEX]
//   otn APP delay valid HEX16 HEX32 HEX32 | value N A B C D | history N H1..H5 | triggers T0..T7
//                                  | counts C1..C7   (N 1 PM, 2..7 TCM1..TCM6)
//   otn APP aps valid HEX | times CUR MAX MIN AVE H1..H5 | counts UPDATES MEASUREMENTS
//   personality MODULE APP         the module in that slot speaks as APP (defined above)
#include "emulator/unitlink.h"

#include "emulator/ethernet_module.h"
#include "emulator/otn_module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace emulator
{
namespace
{

bool ParseHex(const std::string &text, std::vector<uint8_t> &out)
{
    if (text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char *end = nullptr;
        const std::string pair = text.substr(i, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (end == nullptr || *end != '\0')
            return false;
        out.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

bool ParseVersion(const std::string &text, uint8_t (&out)[3])
{
    unsigned a = 0, b = 0, c = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u%c", &a, &b, &c, &tail) != 3 || a > 255 || b > 255 || c > 255)
        return false;
    out[0] = static_cast<uint8_t>(a);
    out[1] = static_cast<uint8_t>(b);
    out[2] = static_cast<uint8_t>(c);
    return true;
}

bool FitsName(const std::string &text)
{
    return !text.empty() && text.size() <= 10;
}

std::string Serial(const std::string &text)
{
    return text == "-" ? std::string() : text;
}

} // namespace

std::istringstream StatementWords(const std::string &line)
{
    return std::istringstream(line.substr(0, line.find('#')));
}

bool UnitLinkUnit::loadConfig(const std::string &path, std::string &error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        std::string why;
        if (!applyStatement(line, why)) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

// One parser per statement: each reads its arguments from `in` and applies
// them, false when they are bad.
struct UnitLinkUnit::Statements {
    using Parser = bool (*)(UnitLinkUnit &, std::istringstream &);

    static bool Module(UnitLinkUnit &u, std::istringstream &in)
    {
        long slot = 0, channel = 0, channels = 0;
        std::string name, serial, hw, app, boot;
        bool ok = static_cast<bool>(in >> slot >> channel >> channels >> name) && FitsName(name);
        in >> serial >> hw >> app >> boot;
        serial = Serial(serial);
        QVMODULEINFO m = slotRecord(static_cast<int32_t>(slot), static_cast<int32_t>(channels), name, serial);
        m.lChannelNumber = static_cast<int32_t>(channel);
        ok = ok && serial.size() <= 10 && channel >= 0 && channels >= 0 &&
             (hw.empty() || ParseVersion(hw, m.aHardwareVersion)) &&
             (app.empty() || ParseVersion(app, m.aApplicationVersion)) &&
             (boot.empty() || ParseVersion(boot, m.aBootVersion));
        if (ok)
            u.addModule(m);
        return ok;
    }

    static bool MainFrame(UnitLinkUnit &u, std::istringstream &in)
    {
        std::string name, serial, app;
        bool ok = static_cast<bool>(in >> name) && FitsName(name);
        in >> serial >> app;
        serial = Serial(serial);
        QVMODULEINFO m = mainFrameRecord(name, serial);
        ok = ok && serial.size() <= 10 && (app.empty() || ParseVersion(app, m.aApplicationVersion));
        if (ok)
            u.addModule(m);
        return ok;
    }

    static bool Channel(UnitLinkUnit &u, std::istringstream &in)
    {
        long slot = 0, channel = 0;
        std::string name, serial;
        bool ok = static_cast<bool>(in >> slot >> channel >> name) && FitsName(name) && channel > 0;
        in >> serial;
        serial = Serial(serial);
        ok = ok && serial.size() <= 10;
        if (ok)
            u.addModule(
                channelRecord(static_cast<int32_t>(slot), static_cast<int32_t>(channel), name, serial));
        return ok;
    }

    static bool DoubleWidth(UnitLinkUnit &u, std::istringstream &in)
    {
        long slot = 0, channels = 0;
        std::string name, serial;
        bool ok = static_cast<bool>(in >> slot >> channels >> name) && FitsName(name) && slot >= 1 &&
                  slot < 16 && channels >= 0;
        in >> serial;
        serial = Serial(serial);
        ok = ok && serial.size() <= 10;
        if (ok)
            u.addDoubleWidth(static_cast<int32_t>(slot), static_cast<int32_t>(channels), name, serial);
        return ok;
    }

    // fpga, pld and option change one entry of the last record of a slot and channel.
    enum class Entry { Fpga, Pld, Option };

    template <Entry kind> static bool VersionEntry(UnitLinkUnit &u, std::istringstream &in)
    {
        long slot = 0, channel = 0, index = 0, value = 0;
        std::string version;
        bool ok = static_cast<bool>(in >> slot >> channel);
        if (kind != Entry::Pld)
            ok = ok && static_cast<bool>(in >> index);
        ok = ok && static_cast<bool>(in >> value) && value >= 0 && value <= 0xFFFF && index >= 0 &&
             index < (kind == Entry::Fpga ? 7 : 10);
        in >> version;
        uint8_t parsed[3] = {0, 0, 0};
        ok = ok && (kind == Entry::Option ? version.empty() || ParseVersion(version, parsed)
                                          : ParseVersion(version, parsed));
        return ok && u.updateModule(static_cast<int32_t>(slot), static_cast<int32_t>(channel),
                                    [&](QVMODULEINFO &m) {
                                        const auto number = static_cast<uint16_t>(value);
                                        QVFPGAINFO *entry = kind == Entry::Fpga  ? &m.aFPGAInfo[index]
                                                            : kind == Entry::Pld ? &m.aPLDInfo[0]
                                                                                 : nullptr;
                                        if (entry != nullptr) {
                                            entry->nFPGANumber = number;
                                            std::memcpy(entry->aFPGAVersion, parsed, 3);
                                        } else {
                                            m.aOptionInfo[index].nOptionNumber = number;
                                            std::memcpy(m.aOptionInfo[index].aHardwareVersion, parsed, 3);
                                        }
                                    });
    }

    static bool OptionFpga(UnitLinkUnit &u, std::istringstream &in)
    {
        long slot = 0, channel = 0, index = 0, entry = 0, value = 0;
        std::string version;
        uint8_t parsed[3] = {0, 0, 0};
        const bool ok = static_cast<bool>(in >> slot >> channel >> index >> entry >> value >> version) &&
                        index >= 0 && index < 10 && entry >= 0 && entry < 4 && value >= 0 &&
                        value <= 0xFFFF && ParseVersion(version, parsed);
        return ok && u.updateModule(static_cast<int32_t>(slot), static_cast<int32_t>(channel),
                                    [&](QVMODULEINFO &m) {
                                        QVFPGAINFO &fpga = m.aOptionInfo[index].aFPGAInfo[entry];
                                        fpga.nFPGANumber = static_cast<uint16_t>(value);
                                        std::memcpy(fpga.aFPGAVersion, parsed, 3);
                                    });
    }

    static bool Item(UnitLinkUnit &u, std::istringstream &in)
    {
        unsigned long module = 0, channel = 0, item = 0;
        long value = 0;
        if (!(in >> module >> channel >> item >> value))
            return false;
        u.setItemValue(static_cast<uint32_t>(module), static_cast<uint16_t>(channel),
                       static_cast<uint16_t>(item), static_cast<int32_t>(value));
        return true;
    }

    static bool Data(UnitLinkUnit &u, std::istringstream &in)
    {
        unsigned long module = 0, id = 0;
        std::string hex;
        std::vector<uint8_t> bytes;
        if (!(in >> module >> id >> hex) || !ParseHex(hex, bytes) || bytes.size() > 0xFFFF)
            return false;
        u.setData(static_cast<uint32_t>(module), static_cast<uint16_t>(id), std::move(bytes));
        return true;
    }

    static bool Measure(UnitLinkUnit &u, std::istringstream &in)
    {
        unsigned long item = 0, size = 0;
        if (!(in >> item >> size))
            return false;
        u.setMeasureSize(static_cast<uint32_t>(item), static_cast<uint32_t>(size));
        return true;
    }

    static bool Monitor(UnitLinkUnit &u, std::istringstream &in)
    {
        unsigned long item = 0, value = 0;
        if (!(in >> item >> value))
            return false;
        std::lock_guard<std::mutex> g(u.mutex_);
        u.monitor_.push_back({static_cast<uint16_t>(item), static_cast<uint32_t>(value)});
        return true;
    }

    static bool Large(UnitLinkUnit &u, std::istringstream &in)
    {
        unsigned long type = 0, size = 0;
        if (!(in >> type >> size) || size > (16u << 20))
            return false;
        std::vector<uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i);
        u.setLargeData(static_cast<uint16_t>(type), std::move(bytes));
        return true;
    }

    static bool Fault(UnitLinkUnit &u, std::istringstream &in)
    {
        unsigned long command = 0;
        std::string kind;
        long value = -1;
        if (!(in >> command >> kind))
            return false;
        in >> value;
        LinkFault f;
        f.command = static_cast<uint32_t>(command);
        if (kind == "short" || kind == "surplus") {
            f.kind = kind == "short" ? LinkFaultKind::ShortReply : LinkFaultKind::Surplus;
            f.bytes = value > 0 ? static_cast<uint32_t>(value) : 3;
        } else if (kind == "echo") {
            f.kind = LinkFaultKind::WrongCommand;
        } else if (kind == "silence") {
            f.kind = LinkFaultKind::Silence;
        } else if (kind == "close") {
            f.kind = LinkFaultKind::Close;
        } else if (kind == "result") {
            f.kind = LinkFaultKind::UnitResult;
            f.result = static_cast<int32_t>(value);
        } else {
            return false;
        }
        u.injectFault(f);
        return true;
    }

    static bool Application(UnitLinkUnit &u, std::istringstream &in)
    {
        std::string name, what;
        if (!(in >> name >> what))
            return false;
        if (what == "order") {
            std::string order;
            if (!(in >> order) || (order != "big" && order != "little"))
                return false;
            std::lock_guard<std::mutex> g(u.mutex_);
            u.applications_[name].bigEndian = order == "big";
            return true;
        }
        if (what == "ethernet") {
            std::string kind;
            in >> kind;
            if (!kind.empty() && kind != "default")
                return false;
            u.setMeasureSource(name, std::make_shared<EthernetModule>(
                                         kind == "default" ? DefaultEthernetScenario() : EthernetScenario{}));
            return true;
        }
        if (what == "otn") {
            std::string kind;
            in >> kind;
            if (!kind.empty() && kind != "default")
                return false;
            u.setMeasureSource(
                name, std::make_shared<OtnModule>(kind == "default" ? DefaultOtnScenario() : OtnScenario{}));
            for (const auto &[item, width] : OtnItemWidths())
                u.setItemWidth(name, item, width);
            return true;
        }
        unsigned long item = 0;
        if (!(in >> item))
            return false;
        if (what == "item") {
            unsigned long width = 0;
            if (!(in >> width) || item > 0xFFFF || width > 0xFFFF)
                return false;
            u.setItemWidth(name, static_cast<uint16_t>(item), static_cast<uint16_t>(width));
            return true;
        }
        std::string hex;
        std::vector<uint8_t> bytes;
        if (what != "block" || !(in >> hex) || !ParseHex(hex, bytes) || item > 0xFFFFFFFFul)
            return false;
        u.registerMeasureBlock(name, static_cast<uint32_t>(item), std::move(bytes));
        return true;
    }

    // One count and its optional flag byte.
    static bool ReadCount(std::istringstream &in, EthernetCount &c)
    {
        long long value = 0;
        if (!(in >> value))
            return false;
        c.value = static_cast<uint64_t>(value);
        unsigned flags = 1;
        if (in >> flags) {
            if (flags > 3)
                return false;
        } else if (!in.eof()) {
            return false;
        }
        c.flags = static_cast<uint8_t>(flags);
        return true;
    }

    static bool EthernetScenarioLine(EthernetScenario &s, const std::string &what, std::istringstream &in)
    {
        if (what == "counter") {
            std::string side;
            int number = 0, place = 0;
            EthernetCount c;
            if (!(in >> side >> number >> place) || (side != "current" && side != "accumulated") ||
                !ReadCount(in, c))
                return false;
            (side == "current" ? s.current : s.accumulated)[{number, place}] = c;
            return true;
        }
        if (what == "monitor") {
            int number = 0, place = 0;
            EthernetCount c;
            if (!(in >> number >> place) || !ReadCount(in, c))
                return false;
            s.monitors[{number, place}] = c;
            return true;
        }
        if (what == "status") {
            unsigned group = 0, word = 0;
            uint32_t value = 0;
            if (!(in >> group >> word >> std::hex >> value) || group > 3 || word > 3)
                return false;
            s.status[group][word] = value;
            return true;
        }
        if (what == "update")
            return static_cast<bool>(in >> s.currentUpdate >> s.accumulatedUpdate);
        if (what == "elapsed")
            return static_cast<bool>(in >> s.elapsedSeconds);
        if (what == "grow") {
            std::string on;
            if (!(in >> on) || (on != "on" && on != "off"))
                return false;
            s.growing = on == "on";
            return true;
        }
        if (what == "garp")
            return static_cast<bool>(in >> s.garpValid >> s.garpCount);
        if (what == "ping") {
            if (!(in >> s.pingValid >> s.pingStatus))
                return false;
            for (uint32_t &t : s.pingTotals)
                if (!(in >> t))
                    return false;
            return true;
        }
        if (what == "arp") {
            unsigned n = 0;
            std::string result;
            EthernetArpScript a;
            a.valid = true;
            if (!(in >> n >> a.executingReads >> result) || n > 15)
                return false;
            if (result == "timeout") {
                a.resolves = false;
            } else {
                unsigned m[6] = {};
                char tail = 0;
                if (std::sscanf(result.c_str(), "%2x-%2x-%2x-%2x-%2x-%2x%c", &m[0], &m[1], &m[2], &m[3],
                                &m[4], &m[5], &tail) != 6)
                    return false;
                for (std::size_t i = 0; i < 6; ++i)
                    a.mac[i] = static_cast<uint8_t>(m[i]);
            }
            if (in >> a.pingReads) {
                if (!(in >> a.pingRequests >> a.pingReplies))
                    return false;
            } else if (!in.eof()) {
                return false;
            }
            s.arp[n] = a;
            return true;
        }
        if (what == "arpend") {
            std::string on;
            if (!(in >> on) || (on != "on" && on != "off"))
                return false;
            s.resolveEnds = on == "on";
            return true;
        }
        if (what == "pingrun") {
            EthernetPingScript p;
            std::string end;
            if (!(in >> p.executingReads >> end) || (end != "done" && end != "timeout"))
                return false;
            p.scripted = true;
            p.endStatus = end == "done" ? 4 : 2;
            s.pingRun = p;
            return true;
        }
        if (what == "history") {
            unsigned n = 0, a = 0, b = 0, c = 0, d = 0;
            std::string address;
            EthernetPingEntry e;
            char tail = 0;
            if (!(in >> n >> address >> e.size >> e.ttl >> e.time) || n > 31 ||
                std::sscanf(address.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 ||
                b > 255 || c > 255 || d > 255)
                return false;
            e.address = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                         static_cast<uint8_t>(d)};
            s.pingHistory[n] = e;
            s.pingHistoryMask |= 1u << n;
            return true;
        }
        return false;
    }

    static bool Ethernet(UnitLinkUnit &u, std::istringstream &in)
    {
        std::string name, what;
        if (!(in >> name >> what))
            return false;
        const auto module = std::dynamic_pointer_cast<EthernetModule>(u.measureSource(name));
        if (!module)
            return false;
        EthernetScenario s = module->scenario();
        if (!EthernetScenarioLine(s, what, in))
            return false;
        module->setScenario(std::move(s));
        return true;
    }

    static bool Otn(UnitLinkUnit &u, std::istringstream &in)
    {
        std::string name, what;
        if (!(in >> name >> what))
            return false;
        const auto module = std::dynamic_pointer_cast<OtnModule>(u.measureSource(name));
        if (!module)
            return false;
        OtnScenario s = module->scenario();
        if (!ApplyOtnStatement(s, what, in))
            return false;
        module->setScenario(std::move(s));
        return true;
    }

    static bool Personality(UnitLinkUnit &u, std::istringstream &in)
    {
        unsigned long module = 0;
        std::string application;
        return static_cast<bool>(in >> module >> application) &&
               u.setPersonality(static_cast<uint32_t>(module), application);
    }

    static Parser Find(const std::string &key)
    {
        static const std::pair<const char *, Parser> table[] = {
            {"module", Module},
            {"mainframe", MainFrame},
            {"channel", Channel},
            {"doublewidth", DoubleWidth},
            {"fpga", VersionEntry<Entry::Fpga>},
            {"pld", VersionEntry<Entry::Pld>},
            {"option", VersionEntry<Entry::Option>},
            {"optionfpga", OptionFpga},
            {"item", Item},
            {"data", Data},
            {"measure", Measure},
            {"monitor", Monitor},
            {"large", Large},
            {"fault", Fault},
            {"application", Application},
            {"ethernet", Ethernet},
            {"otn", Otn},
            {"personality", Personality},
        };
        for (const auto &[name, parser] : table)
            if (key == name)
                return parser;
        return nullptr;
    }
};

bool UnitLinkUnit::applyStatement(const std::string &text, std::string &error)
{
    std::istringstream in = StatementWords(text);
    std::string key;
    if (!(in >> key))
        return true;
    const Statements::Parser parser = Statements::Find(key);
    if (parser == nullptr) {
        error = "unknown statement " + key;
        return false;
    }
    if (!parser(*this, in)) {
        error = "bad " + key + " line";
        return false;
    }
    return true;
}

} // namespace emulator
