/*
 * Appends setting packets to a text file, one line per item. open() hands out a shared journal, or
 * null with the reason in error, and packet() formats lines with Line() and writes them under a
 * mutex.
 */
#include "emulator/settings_journal.h"

#include <cerrno>
#include <cstring>

namespace emulator
{

std::shared_ptr<SettingsJournal> SettingsJournal::open(const std::string &path, std::string &error)
{
    std::FILE *file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        error = "cannot open the settings journal " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::shared_ptr<SettingsJournal>(new SettingsJournal(file));
}

SettingsJournal::~SettingsJournal()
{
    std::fclose(file_);
}

// Unit 1, slot 2, group 3, item 4 with bytes 0A FF gives "1 2 3 4 0aff". An empty value becomes
// "-", so the fifth field is never blank.
std::string SettingsJournal::Line(int unit, uint32_t slot, uint32_t group, uint16_t item,
                                  const std::vector<uint8_t> &value)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string line = std::to_string(unit) + ' ' + std::to_string(slot) + ' ' + std::to_string(group) + ' ' +
                       std::to_string(item) + ' ';
    if (value.empty())
        line += '-';
    for (uint8_t b : value) {
        line += kDigits[b >> 4];
        line += kDigits[b & 0x0F];
    }
    return line;
}

void SettingsJournal::packet(int unit, uint32_t slot, uint32_t group,
                             const std::vector<std::pair<uint16_t, SettingItem>> &items)
{
    std::string text;
    for (const auto &[id, item] : items)
        text += Line(unit, slot, group, id, item.value) + '\n';
    // One fputs under the lock keeps a packet's lines together.
    std::lock_guard<std::mutex> g(mutex_);
    std::fputs(text.c_str(), file_);
    std::fflush(file_);
}

} // namespace emulator
