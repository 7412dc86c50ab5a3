/*
 * Models how a module takes setting packets and operation codes. writeSettingPacket decodes and
 * checks a whole packet, lets the measurement source refuse it, and then stores the items by group
 * and item id, from where settingItem and settingGroup read them back. operate looks a code up in
 * the function table and keeps a running flag for the function it belongs to. A refused packet or
 * an unknown code leaves the stored state as it was.
 */
#include "emulator/module_personality.h"

#include "codec/ByteIo.h"
#include "codec/Endian.h"

namespace emulator
{
namespace
{

constexpr std::size_t kPacketHeadSize = 16;
constexpr std::size_t kItemHeadSize = 4; // u16 id, u16 slot

} // namespace

std::span<const FunctionCodes> FunctionCodeTable()
{
    // No code appears in two rows, so the first match is the right one. The four Capture rows
    // share a single running flag, because operate indexes running_ by function and not by row.
    static const FunctionCodes table[] = {
        {ModuleFunction::Counter, 0, 1},
        {ModuleFunction::Stream, 4, 5},
        {ModuleFunction::ErrAlarm, 6, 7},
        {ModuleFunction::Capture, 10, 11},
        {ModuleFunction::OptTx, 29, 30},
        {ModuleFunction::Delay, 23, 24},
        {ModuleFunction::Aps, 21, 22},
        {ModuleFunction::Reply, 25, 26},
        {ModuleFunction::Garp, 27, 28},
        {ModuleFunction::Resolve, 31, 32},
        {ModuleFunction::Ping, 33, 34},
        // The OTN modules' captures of overhead, frames and GMP records.
        {ModuleFunction::Capture, 12, 13},
        {ModuleFunction::Capture, 15, 16},
        {ModuleFunction::Capture, 18, 19},
    };
    return table;
}

namespace
{
// The OTN captures' manual triggers: they leave the function as it is (their
// start and stop codes are rows of the function table).
bool IsCaptureTrigger(uint32_t code)
{
    for (const CaptureCodes &c : kOtnCaptureCodes)
        if (c.trigger == code)
            return true;
    return false;
}
} // namespace

bool ModulePersonality::writeSettingPacket(const ModuleApplication &app, std::span<const uint8_t> packet,
                                           KeptPacket *kept)
{
    const CQvEndian endian(app.bigEndian);
    CmByteReader in(packet, endian);
    const uint32_t group = in.U32();
    const uint32_t length = in.U32();
    const uint32_t count = in.U32();
    in.U32();
    // Ok() is tested first: on a packet shorter than the head the unsigned subtraction would wrap.
    if (!in.Ok() || packet.size() - kPacketHeadSize != length)
        return false;
    if (app.refusedGroups.count(group) != 0)
        return false;
    std::vector<std::pair<uint16_t, SettingItem>> decoded;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t id = in.U16();
        SettingItem item;
        item.slot = in.U16();
        if (!in.Ok())
            return false;
        auto width = app.itemWidths.find(id);
        // An item without a known width can still be taken if it is the last one, since it then
        // owns all the remaining bytes. With two items and an unknown first one, the start of the
        // second can't be found and the packet is refused.
        std::size_t size = in.Remaining();
        if (width != app.itemWidths.end())
            size = width->second;
        else if (i + 1 != count || app.knownItemsOnly)
            return false; // where the next item starts is unknown, or an item the module lacks
        if (size > in.Remaining())
            return false;
        item.value.resize(size);
        in.Raw(item.value.data(), size);
        decoded.emplace_back(id, std::move(item));
    }
    if (in.Remaining() != 0)
        return false;
    // The source is asked about all items before any is stored, so a refusal of the last item
    // doesn't leave the earlier ones behind.
    if (app.source)
        for (const auto &[id, item] : decoded)
            if (!app.source->takesSetting(id, item.value))
                return false;
    for (const auto &[id, item] : decoded) {
        if (app.source)
            app.source->settingKept(group, id, item.value);
        // If an id occurs twice in a packet, the later item replaces the earlier one here, while
        // kept receives both.
        items_[{group, id}] = item;
    }
    if (kept != nullptr) {
        kept->group = group;
        kept->items = std::move(decoded);
    }
    ++packets_;
    groups_.push_back(group);
    return true;
}

std::optional<SettingItem> ModulePersonality::settingItem(uint32_t group, uint16_t item) const
{
    auto it = items_.find({group, item});
    if (it == items_.end())
        return std::nullopt;
    return it->second;
}

std::map<uint16_t, SettingItem> ModulePersonality::settingGroup(uint32_t group) const
{
    std::map<uint16_t, SettingItem> out;
    // Keys sort by group and then by item, so a group's items lie side by side and the walk ends
    // at the first key of another group.
    for (auto it = items_.lower_bound({group, 0}); it != items_.end() && it->first.first == group; ++it)
        out.emplace(it->first.second, it->second);
    return out;
}

bool ModulePersonality::Knows(uint32_t code)
{
    if (code == kStartupResetCode || IsCaptureTrigger(code))
        return true;
    for (const FunctionCodes &f : FunctionCodeTable())
        if (code == f.start || code == f.stop)
            return true;
    return false;
}

bool ModulePersonality::operate(uint32_t code, int32_t &state)
{
    // Unknown codes leave before state is written, so the caller's value stays untouched when
    // false is returned.
    if (!Knows(code))
        return false;
    if (code == kStartupResetCode) {
        ++resets_;
        state = kFunctionStopped;
        return true;
    }
    if (IsCaptureTrigger(code)) {
        // A trigger changes no flag; it reports whether a capture is running at this moment.
        state = running(ModuleFunction::Capture) ? kFunctionRunning : kFunctionStopped;
        return true;
    }
    for (const FunctionCodes &f : FunctionCodeTable()) {
        if (code != f.start && code != f.stop)
            continue;
        bool &r = running_[static_cast<std::size_t>(f.function)];
        r = code == f.start;
        state = r ? kFunctionRunning : kFunctionStopped;
        return true;
    }
    return false;
}

} // namespace emulator
