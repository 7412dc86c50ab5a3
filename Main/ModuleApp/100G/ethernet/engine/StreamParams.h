// The per-stream parameters of a channel, addressed by stream and item
// number. The parameter table owns the rule that turns an item into its
// parameter id; the engine knows items only and is handed the rule.
#pragma once

#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace ethernet
{

class TStreamParams
{
  public:
    // Id of item k of stream s; id of item k of modifier m of stream s.
    using TItemRule = std::function<std::uint16_t(int stream_no, int item)>;
    using TModifierItemRule = std::function<std::uint16_t(int stream_no, int item, int mod_no)>;

    TStreamParams(framework::TParamMgr &parameters, TItemRule item_id, TModifierItemRule modifier_item_id);

    framework::TParamMgr &Parameters() const { return FParameters; }
    std::uint16_t ItemID(int stream_no, int item) const { return FItemID(stream_no, item); }
    std::uint16_t ModifierItemID(int stream_no, int item, int mod_no) const
    {
        return FModifierItemID(stream_no, item, mod_no);
    }

    // By id. A missing parameter reads as the default (empty, zero) and is
    // not written; a value outside a parameter's range raises its range
    // error.
    std::int64_t Int(std::uint16_t id, std::int64_t default_value = 0) const;
    void SetInt(std::uint16_t id, std::int64_t value);
    bool Bool(std::uint16_t id) const { return Int(id) != 0; }
    void SetBool(std::uint16_t id, bool value) { SetInt(id, value ? 1 : 0); }
    std::string String(std::uint16_t id) const;
    void SetString(std::uint16_t id, const std::string &value);
    void SetMac(std::uint16_t id, const framework::TMacAddress &address);
    // Byte i goes to byte position i mod 8 of the binary parameter of item
    // first_item + i div 8 (those items have consecutive ids).
    void StoreBytes(int stream_no, int first_item, int byte_count, std::span<const std::uint8_t> bytes,
                    std::size_t start);
    // The reverse; every byte of `bytes` after the ones read is cleared.
    void LoadBytes(int stream_no, int first_item, int byte_count, std::span<std::uint8_t> bytes,
                   std::size_t start) const;

  private:
    framework::TParamMgr &FParameters;
    TItemRule FItemID;
    TModifierItemRule FModifierItemID;
};

} // namespace ethernet
