// The unit emulator's text configuration, one statement a line ('#' starts a comment):
//   module SLOT CHANNEL CHANNELS NAME [SERIAL]
//   item MODULE CHANNEL ITEM VALUE
//   data MODULE ID HEXBYTES
//   measure ITEM SIZE
//   monitor ITEM VALUE
//   large TYPE SIZE                (bytes counting up from 0)
//   fault COMMAND KIND [VALUE]     KIND: short surplus echo silence close result
#include "emulator/unitlink.h"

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
    std::vector<QVMONITORITEM> monitor;
    while (std::getline(file, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string key;
        if (!(in >> key))
            continue;
        bool ok = false;
        if (key == "module") {
            long slot = 0, channel = 0, channels = 0;
            std::string name, serial;
            ok = static_cast<bool>(in >> slot >> channel >> channels >> name);
            in >> serial;
            if (ok && name.size() <= 10 && serial.size() <= 10) {
                QVMODULEINFO m{};
                m.lSlotNumber = static_cast<int32_t>(slot);
                m.lChannelNumber = static_cast<int32_t>(channel);
                m.lChannelCount = static_cast<int32_t>(channels);
                std::strncpy(m.szModuleName, name.c_str(), 10);
                std::strncpy(m.szSerialNumber, serial.c_str(), 10);
                addModule(m);
            } else {
                ok = false;
            }
        } else if (key == "item") {
            unsigned long module = 0, channel = 0, item = 0;
            long value = 0;
            ok = static_cast<bool>(in >> module >> channel >> item >> value);
            if (ok)
                setItemValue(static_cast<uint32_t>(module), static_cast<uint16_t>(channel),
                             static_cast<uint16_t>(item), static_cast<int32_t>(value));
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
            if (ok)
                monitor.push_back({static_cast<uint16_t>(item), static_cast<uint32_t>(value)});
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
        }
        if (!ok) {
            error = path + ":" + std::to_string(number) + ": bad line";
            return false;
        }
    }
    if (!monitor.empty())
        setMonitor(std::move(monitor));
    return true;
}

} // namespace emulator
