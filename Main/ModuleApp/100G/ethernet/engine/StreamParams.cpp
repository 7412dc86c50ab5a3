/*
 * Gives typed access by id to one parameter manager, which is held by reference, so a write lands
 * directly in the caller's table. Single values take a ready id; byte runs take a stream and item,
 * which the id rule turns into the first id.
 */
#include "engine/StreamParams.h"

#include "framework/CommonParams.h"

namespace ethernet
{

// The manager must outlive this object, and so must anything the two rules capture by reference,
// since they run at each id lookup.
TStreamParams::TStreamParams(framework::TParamMgr &parameters, TItemRule item_id,
                             TModifierItemRule modifier_item_id)
    : FParameters(parameters), FItemID(std::move(item_id)), FModifierItemID(std::move(modifier_item_id))
{
}

std::int64_t TStreamParams::Int(std::uint16_t id, std::int64_t default_value) const
{
    return FParameters.GetIntValue(id, default_value);
}

void TStreamParams::SetInt(std::uint16_t id, std::int64_t value)
{
    FParameters.SetIntValue(id, value);
}

std::string TStreamParams::String(std::uint16_t id) const
{
    if (const auto *p = dynamic_cast<const framework::TStringParameter *>(FParameters.FindFromID(id)))
        return p->Value();
    return {};
}

void TStreamParams::SetString(std::uint16_t id, const std::string &value)
{
    // A parameter of another kind fails the cast, so the write is dropped without an error.
    if (auto *p = dynamic_cast<framework::TStringParameter *>(FParameters.FindFromID(id)))
        p->SetValue(value);
}

void TStreamParams::SetMac(std::uint16_t id, const framework::TMacAddress &address)
{
    if (auto *p = dynamic_cast<framework::TMacAddressParameter *>(FParameters.FindFromID(id)))
        p->SetValue(address);
}

void TStreamParams::StoreBytes(int stream_no, int first_item, int byte_count,
                               std::span<const std::uint8_t> bytes, std::size_t start)
{
    // The rule is asked for the first id only; byte 10 belongs to first_item + 1, position 2.
    framework::StoreBytesInBinaryParameters(FParameters, ItemID(stream_no, first_item), byte_count, bytes,
                                            start);
}

void TStreamParams::LoadBytes(int stream_no, int first_item, int byte_count, std::span<std::uint8_t> bytes,
                              std::size_t start) const
{
    framework::LoadBytesFromBinaryParameters(FParameters, ItemID(stream_no, first_item), byte_count, bytes,
                                             start);
}

} // namespace ethernet
