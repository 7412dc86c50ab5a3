// The unit emulator's text configuration of one unit, one statement a line ('#' starts a comment):
//   module SLOT CHANNEL CHANNELS NAME [SERIAL [HW [APP [BOOT]]]]
//                                  one module record; versions as 1.2.3, "-" for an empty serial
//   mainframe NAME [SERIAL [APP]]  the unit's own record (slot 70)
//   channel SLOT CHANNEL NAME [SERIAL]   one channel's record (no slot record is implied)
//   doublewidth SLOT CHANNELS NAME [SERIAL]   a module listed at SLOT and SLOT+1
//   fpga SLOT CHANNEL INDEX NUMBER VERSION   FPGA entry INDEX (0-6) of the last record of SLOT/CHANNEL
//   pld SLOT CHANNEL NUMBER VERSION          its PLD entry
//   option SLOT CHANNEL INDEX NUMBER [HW]    its option entry INDEX (0-9)
//   item MODULE CHANNEL ITEM VALUE
//   data MODULE ID HEXBYTES
//   measure ITEM SIZE
//   monitor ITEM VALUE             (appended to the monitor list)
//   large TYPE SIZE                (bytes counting up from 0)
//   fault COMMAND KIND [VALUE]     KIND: short surplus echo silence close result
#include "emulator/unitlink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace emulator {
namespace {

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

bool UnitLinkUnit::applyStatement(const std::string &text, std::string &error)
{
    std::string line = text;
    if (auto hash = line.find('#'); hash != std::string::npos)
        line.erase(hash);
    std::istringstream in(line);
    std::string key;
    if (!(in >> key))
        return true;
    bool ok = false;
    if (key == "module") {
        long slot = 0, channel = 0, channels = 0;
        std::string name, serial, hw, app, boot;
        ok = static_cast<bool>(in >> slot >> channel >> channels >> name) && FitsName(name);
        in >> serial >> hw >> app >> boot;
        serial = Serial(serial);
        QVMODULEINFO m = slotRecord(static_cast<int32_t>(slot), static_cast<int32_t>(channels), name, serial);
        m.lChannelNumber = static_cast<int32_t>(channel);
        ok = ok && serial.size() <= 10 && channel >= 0 && channels >= 0 &&
             (hw.empty() || ParseVersion(hw, m.aHardwareVersion)) &&
             (app.empty() || ParseVersion(app, m.aApplicationVersion)) &&
             (boot.empty() || ParseVersion(boot, m.aBootVersion));
        if (ok)
            addModule(m);
    } else if (key == "mainframe") {
        std::string name, serial, app;
        ok = static_cast<bool>(in >> name) && FitsName(name);
        in >> serial >> app;
        serial = Serial(serial);
        QVMODULEINFO m = mainFrameRecord(name, serial);
        ok = ok && serial.size() <= 10 && (app.empty() || ParseVersion(app, m.aApplicationVersion));
        if (ok)
            addModule(m);
    } else if (key == "channel") {
        long slot = 0, channel = 0;
        std::string name, serial;
        ok = static_cast<bool>(in >> slot >> channel >> name) && FitsName(name) && channel > 0;
        in >> serial;
        serial = Serial(serial);
        ok = ok && serial.size() <= 10;
        if (ok)
            addModule(channelRecord(static_cast<int32_t>(slot), static_cast<int32_t>(channel), name, serial));
    } else if (key == "doublewidth") {
        long slot = 0, channels = 0;
        std::string name, serial;
        ok = static_cast<bool>(in >> slot >> channels >> name) && FitsName(name) && slot >= 1 && slot < 16 &&
             channels >= 0;
        in >> serial;
        serial = Serial(serial);
        ok = ok && serial.size() <= 10;
        if (ok)
            addDoubleWidth(static_cast<int32_t>(slot), static_cast<int32_t>(channels), name, serial);
    } else if (key == "fpga" || key == "pld" || key == "option") {
        long slot = 0, channel = 0, index = 0, value = 0;
        std::string version;
        ok = static_cast<bool>(in >> slot >> channel);
        if (key != "pld")
            ok = ok && static_cast<bool>(in >> index);
        ok = ok && static_cast<bool>(in >> value) && value >= 0 && value <= 0xFFFF && index >= 0 &&
             index < (key == "fpga" ? 7 : 10);
        in >> version;
        uint8_t parsed[3] = {0, 0, 0};
        ok = ok && (key == "option" ? version.empty() || ParseVersion(version, parsed)
                                    : ParseVersion(version, parsed));
        ok = ok && updateModule(static_cast<int32_t>(slot), static_cast<int32_t>(channel), [&](QVMODULEINFO &m) {
                 const auto number = static_cast<uint16_t>(value);
                 QVFPGAINFO *entry = key == "fpga" ? &m.aFPGAInfo[index] : key == "pld" ? &m.aPLDInfo[0] : nullptr;
                 if (entry != nullptr) {
                     entry->nFPGANumber = number;
                     std::memcpy(entry->aFPGAVersion, parsed, 3);
                 } else {
                     m.aOptionInfo[index].nOptionNumber = number;
                     std::memcpy(m.aOptionInfo[index].aHardwareVersion, parsed, 3);
                 }
             });
    } else if (key == "item") {
        unsigned long module = 0, channel = 0, item = 0;
        long value = 0;
        ok = static_cast<bool>(in >> module >> channel >> item >> value);
        if (ok)
            setItemValue(static_cast<uint32_t>(module), static_cast<uint16_t>(channel), static_cast<uint16_t>(item),
                         static_cast<int32_t>(value));
    } else if (key == "data") {
        unsigned long module = 0, id = 0;
        std::string hex;
        std::vector<uint8_t> bytes;
        ok = static_cast<bool>(in >> module >> id >> hex) && ParseHex(hex, bytes) && bytes.size() <= 0xFFFF;
        if (ok)
            setData(static_cast<uint32_t>(module), static_cast<uint16_t>(id), std::move(bytes));
    } else if (key == "measure") {
        unsigned long item = 0, size = 0;
        ok = static_cast<bool>(in >> item >> size);
        if (ok)
            setMeasureSize(static_cast<uint32_t>(item), static_cast<uint32_t>(size));
    } else if (key == "monitor") {
        unsigned long item = 0, value = 0;
        ok = static_cast<bool>(in >> item >> value);
        if (ok) {
            std::lock_guard<std::mutex> g(mutex_);
            monitor_.push_back({static_cast<uint16_t>(item), static_cast<uint32_t>(value)});
        }
    } else if (key == "large") {
        unsigned long type = 0, size = 0;
        ok = static_cast<bool>(in >> type >> size) && size <= (16u << 20);
        if (ok) {
            std::vector<uint8_t> bytes(size);
            for (std::size_t i = 0; i < size; ++i)
                bytes[i] = static_cast<uint8_t>(i);
            setLargeData(static_cast<uint16_t>(type), std::move(bytes));
        }
    } else if (key == "fault") {
        unsigned long command = 0;
        std::string kind;
        long value = -1;
        ok = static_cast<bool>(in >> command >> kind);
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
            ok = false;
        }
        if (ok)
            injectFault(f);
    } else {
        error = "unknown statement " + key;
        return false;
    }
    if (!ok)
        error = "bad " + key + " line";
    return ok;
}

} // namespace emulator
