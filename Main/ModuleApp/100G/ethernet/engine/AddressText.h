// Addresses held in parameters or in the header fields of a stream, as text
// and as hex, and the VLAN tags of the ping function packed into its two
// parameters.
//
// An IPv4 address lives in bytes 0..3 of one binary parameter (byte 0 the
// least significant, the first address byte); an IPv6 address in two binary
// parameters with consecutive ids, the first address byte at position 7 of
// the first one.
#pragma once

#include "engine/FrameData.h"
#include "engine/ParamIDs.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ethernet
{

// "00-1A-2B-3C-4D-5E".
std::string MacAddressText(const framework::TMacAddress &mac);

// 8 upper-case hex digits of bytes 0..3, byte 0 first; empty when `id` is no
// binary parameter.
std::string IPv4ParamToHex(const framework::TParamMgr &parameters, std::uint16_t id);
// Byte i := the hex pair at characters 2i, 2i + 1 of `text`; a pair that is
// not two hex digits, or not wholly inside the text, gives 0. Nothing when
// `id` is no binary parameter.
void HexToIPv4Param(framework::TParamMgr &parameters, std::uint16_t id, std::string_view text);
// "192.168.0.1"; empty when `id` is no binary parameter.
std::string IPv4ParamText(const framework::TParamMgr &parameters, std::uint16_t id);

// 32 hex digits: positions 7..0 of `id`, then positions 7..0 of `id` + 1 (a
// missing half gives no digits).
std::string IPv6ParamsToHex(const framework::TParamMgr &parameters, std::uint16_t id);
// Hex pair i goes to position 7 - i of `id` (i < 8) or 15 - i of `id` + 1;
// pairs as in HexToIPv4Param. Nothing unless both halves exist.
void HexToIPv6Params(framework::TParamMgr &parameters, std::uint16_t id, std::string_view text);
// IPv6ParamsToHex in groups of four digits, compressed.
std::string IPv6ParamsText(const framework::TParamMgr &parameters, std::uint16_t id);

// Groups separated by ":" written without leading zeros in upper case; the
// first run of zero groups (even a single one) becomes "::", later zero
// groups stay ":0"; all zero is "::0". "1:0:2:0:0:3:0:4" gives
// "1::2:0:0:3:0:4": the first run is taken, not the longest.
std::string CompressIPv6Text(std::string_view text);

// The text of an address field found in a stream's header; "(none)" for no
// field (a custom pattern, or the header is not chosen).
inline constexpr const char *kNoAddressField = "(none)";
std::string FieldIPv4Text(const TFieldData *field);
std::string FieldIPv6Text(const TFieldData *field);
// The first 6 address bytes of the field into `mac`; nothing for no field.
void CopyFieldMac(const TFieldData *field, framework::TMacAddress &mac);

// The same over a stream entry, whose FindField gives the field of its
// header (null for a custom pattern).
template <class Entry> std::string StreamIPv4FieldText(const std::string &field_id, Entry &entry)
{
    return FieldIPv4Text(entry.FindField(field_id));
}
template <class Entry> std::string StreamIPv6FieldText(const std::string &field_id, Entry &entry)
{
    return FieldIPv6Text(entry.FindField(field_id));
}
template <class Entry>
void CopyStreamFieldMac(const std::string &field_id, Entry &entry, framework::TMacAddress &mac)
{
    CopyFieldMac(entry.FindField(field_id), mac);
}

// One VLAN tag of the ping function.
struct TVlanTag {
    std::int64_t TPID = 0;
    std::int64_t PCP = 0;
    std::int64_t VID = 0;
};
// Tag 0 is the inner tag, tag 1 the outer.
using TPingVlanTags = std::array<TVlanTag, 2>;

// The tag word: TPID in the high 16 bits, PCP in bits 13..15, the DEI/CFI
// bit 0x1000 always set, VID in bits 0..11.
std::uint32_t PingVlanWord(const TVlanTag &tag);
// Tag 0 when "VLAN Length" is above 0, tag 1 when it is above 4; absent tags
// are all 0.
void ImportPingVlan(const framework::TParamMgr &parameters, TPingVlanTags &tags);
// "VLAN Length" := 0, 4 or 8 for `count` 0, 1, 2 (below 0 counts as 0, above
// 2 as 2); "VLAN Data" := the words of the tags in use.
void ExportPingVlan(framework::TParamMgr &parameters, int count, const TPingVlanTags &tags);

} // namespace ethernet
