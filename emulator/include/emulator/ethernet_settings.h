// The settings an Ethernet module holds: one parameter for every item the
// Ethernet application of its startup mode sends (the channel's own
// registration), each set from the setting packets the module keeps. A value
// the parameter does not take (outside its range, a list entry it lacks) is
// refused, as the module's firmware refuses it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>

namespace framework
{
class TParamMgr;
}
namespace ethernet
{
class TStreamData;
}

namespace emulator
{

class EthernetSettings
{
  public:
    EthernetSettings(int startupMode, bool bigEndian);
    ~EthernetSettings();
    EthernetSettings(const EthernetSettings &) = delete;
    EthernetSettings &operator=(const EthernetSettings &) = delete;

    int startupMode() const { return mode_; }
    bool bigEndian() const { return big_; }
    // The binary width of every item the module knows, by id.
    const std::map<uint16_t, uint16_t> &itemWidths() const { return widths_; }

    // Whether the item is known and its value would be taken; nothing changes.
    bool takes(uint16_t id, std::span<const uint8_t> value) const;
    // Sets the item's parameter; false (and nothing changes) as for takes.
    bool keep(uint16_t id, std::span<const uint8_t> value);

    // The parameters as they were last set (the registration's defaults
    // before any packet).
    const framework::TParamMgr &params() const { return *params_; }
    // Value of an integer or list item; `fallback` for a missing id.
    int64_t intValue(uint16_t id, int64_t fallback = 0) const;
    // The 16 streams as the settings describe them, read by the Ethernet
    // engine (rates, sizes, header patterns and their frame data); null when
    // the settings do not make streams (the engine refused them).
    std::unique_ptr<ethernet::TStreamData> streams() const;
    // Counts every kept item, so a reader knows whether anything changed.
    uint64_t revision() const { return revision_; }

  private:
    int mode_;
    bool big_;
    std::unique_ptr<framework::TParamMgr> params_;
    std::map<uint16_t, uint16_t> widths_;
    uint64_t revision_ = 0;
};

} // namespace emulator
