// An inspection journal of the setting items the emulated modules keep: a
// test reads it to see what a module holds without asking the program that
// wrote the settings. One text line per item of every setting packet a
// module with a personality kept, the packet's lines written and flushed
// together:
//
//     UNIT SLOT GROUP ITEM HEX
//
// all decimal but HEX: the unit number (0 for the extension unit), the slot
// the write-data command named, the packet's group, the item id, and the
// item's value bytes as they came (the module's byte order), two lower-case
// hex digits a byte, "-" for an empty value. The file is appended to, so a
// later line for the same slot, group and item tells the value that holds.
#pragma once

#include "emulator/module_personality.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace emulator
{

class SettingsJournal
{
  public:
    // Opens `path` for appending; nothing (with `error` set) when it cannot.
    static std::shared_ptr<SettingsJournal> open(const std::string &path, std::string &error);
    ~SettingsJournal();
    SettingsJournal(const SettingsJournal &) = delete;
    SettingsJournal &operator=(const SettingsJournal &) = delete;

    // The items of one kept packet, in packet order; flushed before it returns.
    void packet(int unit, uint32_t slot, uint32_t group,
                const std::vector<std::pair<uint16_t, SettingItem>> &items);

    // One journal line (without its line feed) as `packet` writes it.
    static std::string Line(int unit, uint32_t slot, uint32_t group, uint16_t item,
                            const std::vector<uint8_t> &value);

  private:
    explicit SettingsJournal(std::FILE *file) : file_(file) {}

    std::mutex mutex_; // units serve their connections on threads of their own
    std::FILE *file_;
};

} // namespace emulator
