// The per-stream parameters the header pattern and the field modifiers
// write, registered for a few streams with the ids, kinds and ranges of the
// Ethernet parameter table.
#pragma once

#include "engine/StreamParams.h"
#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace streamtest
{

// Gives tests a parameter table that holds per-stream items and little else, so header pattern and
// modifier code can run without the full Ethernet table. ItemID turns a stream and an item key
// into a parameter id, and ModifierItemID moves that id on to one of a stream's field modifiers.
// StreamParamTable registers its parameters under these ids and hands the same two functions to
// params, so the code under test and the accessors below meet at the same entries.
inline std::uint16_t ItemID(int s, int k)
{
    // The keys fall into six blocks, each with its own base and stride per stream, so one stream's
    // ids are not contiguous: ItemID(1, 70) is 2304 + 32 + 6 = 2342. The blocks stay apart for up
    // to 16 streams; with s = 16 the block from 1792 would run into the one at 2304.
    if (k < 40)
        return static_cast<std::uint16_t>(448 + 48 * s + k);
    if (k < 64)
        return static_cast<std::uint16_t>(2880 + 32 * s + k - 40);
    if (k < 85)
        return static_cast<std::uint16_t>(2304 + 32 * s + k - 64);
    if (k < 117)
        return static_cast<std::uint16_t>(1792 + 32 * s + k - 85);
    if (k < 121)
        return static_cast<std::uint16_t>(3456 + 4 * s + k - 117);
    // No upper bound is checked: the stride of 32 has room for k 121 to 152, and 153 would already
    // be the next stream's 121.
    return static_cast<std::uint16_t>(4096 + 32 * s + k - 121);
}

inline std::uint16_t ModifierItemID(int s, int k, int m)
{
    // These items repeat every 8 ids per modifier, and k names the item of modifier 0: (1, 70, 2)
    // gives 2342 + 16 = 2358.
    if (k >= 64 && k <= 84)
        return static_cast<std::uint16_t>(ItemID(s, k) + 8 * m);
    // Here the modifiers' copies of one item lie side by side, so key 145 with m = 2 is the id of
    // key 147, and 148 begins the next item.
    if (k >= 121 && k <= 150)
        return static_cast<std::uint16_t>(ItemID(s, k) + m);
    // Any other key has no copy per modifier; an id made up for it would hit an unrelated
    // parameter.
    throw std::invalid_argument("modifier item");
}

class StreamParamTable
{
  public:
    explicit StreamParamTable(int streams = 2) : params(mgr, ItemID, ModifierItemID)
    {
        using namespace framework;
        constexpr std::int64_t k32 = 4294967295;
        for (int s = 0; s < streams; ++s) {
            const auto id = [s](int k) { return ItemID(s, k); };
            const auto mod = [s](int k, int m) { return ModifierItemID(s, k, m); };
            // Only stream 0 starts enabled, here and in the second "Enable" at key 117.
            mgr.Add(std::make_unique<TBoolParameter>(id(0), "Enable", s == 0 ? 1 : 0, 8, 0));
            mgr.Add(
                std::make_unique<TIntParameter>(id(24), "Header Pattern Length", 2, 2, 255, fpDecimal, 8, 0));
            AddBinaryParameters(mgr, id(25), 8, "Header Pattern Data", false, 0);
            mgr.Add(std::make_unique<TIntParameter>(id(36), "Offset to Ethernet Type", 0, 0, 254, fpDecimal,
                                                    8, 0));
            mgr.Add(
                std::make_unique<TIntParameter>(id(37), "Offset to IP Header", 0, 0, 254, fpDecimal, 8, 0));
            mgr.Add(std::make_unique<TListParameter>(
                id(38), "IP Header Type", std::initializer_list<std::string>{"None", "IPv4", "IPv6", "ARP"},
                0, 8, 0));
            mgr.Add(
                std::make_unique<TIntParameter>(id(39), "Frame Type", 0, INT64_MIN, INT64_MAX, fpHex, 8, 0));
            // The 24 parameters fill the ItemID block of keys 40 to 63, just as the 32 further
            // down fill keys 85 to 116.
            AddBinaryParameters(mgr, id(40), 24, "Header Pattern Data Ext", false, 0);
            for (int m = 0; m < 3; ++m) {
                mgr.Add(std::make_unique<TBoolParameter>(mod(64, m), "Enable", 0, 8, 0));
                mgr.Add(
                    std::make_unique<TIntParameter>(mod(65, m), "Value from", 0, 0, k32, fpDecimal, 8, 0));
                mgr.Add(
                    std::make_unique<TIntParameter>(mod(66, m), "Value to", 255, 0, k32, fpDecimal, 8, 0));
                mgr.Add(
                    std::make_unique<TIntParameter>(mod(67, m), "Value step", 1, 1, k32, fpDecimal, 8, 0));
                mgr.Add(std::make_unique<TIntParameter>(mod(68, m), "Mask", 0xFFFF, 1, k32, fpHex, 8, 0));
                mgr.Add(std::make_unique<TListParameter>(
                    mod(69, m), "Type",
                    std::initializer_list<std::string>{"Fixed|OFF", "Increment|INCREMENT", "Random|RANDOM",
                                                       "Decrement|DECREMENT"},
                    0, 8, 0));
                mgr.Add(
                    std::make_unique<TIntParameter>(mod(70, m), "Byte Offset", 20, 8, 274, fpDecimal, 8, 0));
                mgr.Add(
                    std::make_unique<TStringParameter>(mod(145, m), "Field Name", "ETH_TYPE", 32, pfNoSet));
                // The defaults 0, 8 and 16 give the three modifiers different offsets from the
                // start.
                mgr.Add(std::make_unique<TIntParameter>(mod(148, m), "Field Offset", 8 * m, 0, 2135,
                                                        fpDecimal, 8, pfNoSet));
            }
            AddBinaryParameters(mgr, id(85), 32, "Header Pattern Data", false, 0);
            mgr.Add(std::make_unique<TBoolParameter>(id(117), "Enable", s == 0 ? 1 : 0, 8, 0));
            mgr.Add(
                std::make_unique<TIntParameter>(id(118), "Frame Type", 0, INT64_MIN, INT64_MAX, fpHex, 8, 0));
            mgr.Add(std::make_unique<TMacAddressParameter>(id(119), "Destination MAC Address Value", "", 0));
            mgr.Add(std::make_unique<TMacAddressParameter>(id(120), "Source MAC Address Value", "", 0));
            // From here on the keys belong to the block at 4096, whose entries carry pfNoSet, as
            // do the modifier keys 145 and 148; the other blocks use flags 0.
            mgr.Add(std::make_unique<TBoolParameter>(id(126), "User Header Pattern", 0, 8, pfNoSet));
            mgr.Add(std::make_unique<TBoolParameter>(id(127), "VLAN (Outer) Enable", 0, 8, pfNoSet));
            mgr.Add(std::make_unique<TBoolParameter>(id(131), "VLAN (Inner) Enable", 0, 8, pfNoSet));
            mgr.Add(std::make_unique<TBoolParameter>(id(135), "IP Enable", 0, 8, pfNoSet));
            mgr.Add(std::make_unique<TStringParameter>(id(143), "Frame Format", "NONE", 128, pfNoSet));
            mgr.Add(std::make_unique<TBinaryParameter>(id(144), "Modifier Order", false, pfNoSet));
        }
    }

    // The fallback -12345 lies outside the registered ranges except that of "Frame Type", so a
    // wrong key stands out in a failed comparison.
    std::int64_t Int(int s, int k) const { return mgr.GetIntValue(ItemID(s, k), -12345); }
    std::int64_t ModInt(int s, int k, int m) const
    {
        return mgr.GetIntValue(ModifierItemID(s, k, m), -12345);
    }
    void SetInt(int s, int k, std::int64_t v) { mgr.SetIntValue(ItemID(s, k), v); }
    void SetModInt(int s, int k, int m, std::int64_t v) { mgr.SetIntValue(ModifierItemID(s, k, m), v); }
    std::string String(int s, int k) const { return params.String(ItemID(s, k)); }
    void SetString(int s, int k, const std::string &v) { params.SetString(ItemID(s, k), v); }
    framework::TMacAddress Mac(int s, int k) const
    {
        framework::TMacAddress a{};
        // The cast to a reference throws std::bad_cast for another kind of parameter; keys 119 and
        // 120 hold MAC addresses.
        dynamic_cast<framework::TMacAddressParameter &>(*mgr.FindFromID(ItemID(s, k))).GetValue(a);
        return a;
    }
    // The reference points into the table, which owns the parameter, so it must not outlive this
    // object.
    framework::TBinaryParameter &Binary(int s, int k)
    {
        return dynamic_cast<framework::TBinaryParameter &>(*mgr.FindFromID(ItemID(s, k)));
    }

    // Must stay declared before params: members are initialised in declaration order, and params
    // is constructed from mgr.
    framework::TParamMgr mgr{true};
    ethernet::TStreamParams params;
};

} // namespace streamtest
