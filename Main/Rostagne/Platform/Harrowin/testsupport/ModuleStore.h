// What an emulated module holds of a framework-built plug-in's parameter
// table: a module application that knows every parameter of the table in
// its binary width, and the items the module has stored, by group and id.
#pragma once

#include "emulator/module_personality.h"
#include "emulator/unitlink.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace fakes
{

using ModuleStore = std::map<std::pair<uint32_t, uint16_t>, std::vector<uint8_t>>;

// The binary image of a parameter as a setting packet carries it.
inline std::vector<uint8_t> BinaryOf(const framework::TParameter &p)
{
    framework::TMemoryStream stream;
    p.WriteBinary(stream);
    return stream.Bytes();
}

// A big-endian module application with the table's item widths.
inline emulator::ModuleApplication TableApplication(const framework::TParamMgr &table)
{
    emulator::ModuleApplication app;
    app.bigEndian = true;
    for (int i = 0; i < table.Count(); ++i)
        app.itemWidths[table[i]->ID()] = static_cast<uint16_t>(table[i]->BinarySize());
    return app;
}

// Every item the module of `slot` holds, by (group, id).
inline ModuleStore StoredItems(const emulator::UnitLinkUnit &unit, int slot = 1)
{
    ModuleStore store;
    const std::optional<emulator::ModulePersonality> module = unit.personality(slot);
    if (!module)
        return store;
    for (uint32_t group = 0; group <= 60; ++group)
        for (const auto &[id, item] : module->settingGroup(group))
            store[{group, id}] = item.value;
    return store;
}

} // namespace fakes
