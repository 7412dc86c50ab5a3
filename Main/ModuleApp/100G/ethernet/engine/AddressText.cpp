/*
 * Converts addresses between binary parameters, header fields and text, and packs ping VLAN tags
 * into two integer parameters and back. Parameter access goes through one typed lookup, so a
 * missing id and one of another kind end the same way. Both IPv6 text paths, from parameters and
 * from a header field, first write colon-separated hex groups and then share one compression step.
 * The import and export of VLAN tags use the same word layout, the inner tag in the low 32 bits
 * and the outer in the high 32. No state is kept between calls.
 */
#include "engine/AddressText.h"

#include "QvText.h"

#include <vector>

namespace ethernet
{

using framework::TBinaryParameter;
using framework::TParamMgr;

namespace
{

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHexByte(std::string &out, std::uint8_t b)
{
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0F];
}

std::string upperHex(std::uint32_t value)
{
    // No width is given, so leading zeros vanish: 0x0DB8 becomes "DB8".
    return qvtext::Format("%X", value);
}

// Hex pair `index` of `text`: 0 unless both characters are inside the text
// and are hex digits.
std::uint8_t hexPair(std::string_view text, std::size_t index)
{
    const std::size_t at = 2 * index;
    // Tested before either character is read. In a text of 7 characters pair 3 would need
    // characters 6 and 7, so it gives 0.
    if (at + 2 > text.size())
        return 0;
    const int hi = qvtext::HexDigit(text[at]);
    const int lo = qvtext::HexDigit(text[at + 1]);
    if (hi < 0 || lo < 0)
        return 0;
    return static_cast<std::uint8_t>(hi * 16 + lo);
}

// The cast of a null pointer is null too, so callers need just one check. The pointer is writable
// even though the manager is const.
TBinaryParameter *binaryParam(const TParamMgr &parameters, std::uint16_t id)
{
    return dynamic_cast<TBinaryParameter *>(parameters.FindFromID(id));
}

// A group of an address text read as hex; 0 when it is not a number of at
// most 8 hex digits.
std::uint32_t groupValue(std::string_view part)
{
    // Eight hex digits fill the 32-bit value exactly; a ninth would overflow it.
    if (part.size() > 8)
        return 0;
    std::uint32_t value = 0;
    for (char c : part) {
        const int d = qvtext::HexDigit(c);
        if (d < 0)
            return 0;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

} // namespace

std::string MacAddressText(const framework::TMacAddress &mac)
{
    std::string out;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i > 0)
            out += '-';
        appendHexByte(out, mac[i]);
    }
    return out;
}

std::string IPv4ParamToHex(const TParamMgr &parameters, std::uint16_t id)
{
    const TBinaryParameter *p = binaryParam(parameters, id);
    if (p == nullptr)
        return {};
    std::string out;
    for (int i = 0; i < 4; ++i)
        appendHexByte(out, p->Bytes(i));
    return out;
}

void HexToIPv4Param(TParamMgr &parameters, std::uint16_t id, std::string_view text)
{
    TBinaryParameter *p = binaryParam(parameters, id);
    if (p == nullptr)
        return;
    // All four bytes are written whatever the text length: "C0A8" sets 192.168.0.0.
    for (int i = 0; i < 4; ++i)
        p->SetBytes(i, hexPair(text, static_cast<std::size_t>(i)));
}

std::string IPv4ParamText(const TParamMgr &parameters, std::uint16_t id)
{
    const TBinaryParameter *p = binaryParam(parameters, id);
    if (p == nullptr)
        return {};
    return qvtext::Format("%d.%d.%d.%d", p->Bytes(0), p->Bytes(1), p->Bytes(2), p->Bytes(3));
}

std::string IPv6ParamsToHex(const TParamMgr &parameters, std::uint16_t id)
{
    std::string out;
    for (std::uint16_t half : {id, static_cast<std::uint16_t>(id + 1)}) {
        const TBinaryParameter *p = binaryParam(parameters, half);
        if (p == nullptr)
            continue;
        for (int pos = 7; pos >= 0; --pos)
            appendHexByte(out, p->Bytes(pos));
    }
    return out;
}

void HexToIPv6Params(TParamMgr &parameters, std::uint16_t id, std::string_view text)
{
    TBinaryParameter *high = binaryParam(parameters, id);
    TBinaryParameter *low = binaryParam(parameters, static_cast<std::uint16_t>(id + 1));
    // Checked before the first write, so an address is never half replaced.
    if (high == nullptr || low == nullptr)
        return;
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t b = hexPair(text, static_cast<std::size_t>(i));
        if (i < 8)
            high->SetBytes(7 - i, b);
        else
            low->SetBytes(15 - i, b);
    }
}

// When neither half exists the hex is empty, and the compression turns that into "::0".
std::string IPv6ParamsText(const TParamMgr &parameters, std::uint16_t id)
{
    const std::string hex = IPv6ParamsToHex(parameters, id);
    std::string grouped;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        if (i > 0)
            grouped += ':';
        grouped += hex.substr(i, 4);
    }
    return CompressIPv6Text(grouped);
}

std::string CompressIPv6Text(std::string_view text)
{
    std::vector<std::uint32_t> groups;
    std::size_t start = 0;
    // The bound includes the text's size, so an empty text makes one harmless pass; start then
    // moves past the end and the loop stops.
    while (start <= text.size()) {
        std::size_t end = text.find(':', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            groups.push_back(groupValue(text.substr(start, end - start)));
        start = end + 1;
    }

    // Zeros of the first run write nothing at once; the next non-zero group or the end of the text
    // writes the "::". For "1:0:2:0" the output grows as "1", "1", "1::2", "1::2:0".
    enum { noRunYet, inFirstRun, afterFirstRun } state = noRunYet;
    std::string out;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const std::uint32_t g = groups[k];
        if (g != 0) {
            if (k == 0) {
                out += upperHex(g);
            } else if (state == inFirstRun) {
                out += "::" + upperHex(g);
                state = afterFirstRun;
            } else {
                out += ":" + upperHex(g);
            }
        } else if (state == noRunYet) {
            state = inFirstRun;
        } else if (state == afterFirstRun) {
            out += ":0";
        }
    }
    // Must come before the trailing-run test, which would otherwise turn an all-zero address into
    // "::".
    if (out.empty())
        return "::0";
    if (state == inFirstRun)
        out += "::";
    return out;
}

std::string FieldIPv4Text(const TFieldData *field)
{
    if (field == nullptr)
        return kNoAddressField;
    const auto &a = field->Value.AddressValue;
    return qvtext::Format("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
}

std::string FieldIPv6Text(const TFieldData *field)
{
    if (field == nullptr)
        return kNoAddressField;
    const auto &a = field->Value.AddressValue;
    std::string text;
    for (std::size_t i = 0; i < 16; i += 2) {
        if (i > 0)
            text += ':';
        // Two bytes form one group, high byte first: 0x20 and 0x01 give 32 * 256 + 1 = 8193,
        // written "2001".
        text += upperHex(static_cast<std::uint32_t>(a[i] * 256 + a[i + 1]));
    }
    return CompressIPv6Text(text);
}

void CopyFieldMac(const TFieldData *field, framework::TMacAddress &mac)
{
    if (field == nullptr)
        return;
    for (std::size_t i = 0; i < mac.size(); ++i)
        mac[i] = field->Value.AddressValue[i];
}

// Each field is masked to its width, so an oversized value cannot spill into its neighbour. TPID
// 0x8100, PCP 5 and VID 100 give 0x8100B064.
std::uint32_t PingVlanWord(const TVlanTag &tag)
{
    return (static_cast<std::uint32_t>(tag.TPID & 0xFFFF) << 16) |
           (static_cast<std::uint32_t>(tag.PCP & 7) << 13) | 0x1000u |
           static_cast<std::uint32_t>(tag.VID & 0xFFF);
}

namespace
{

// Reverses PingVlanWord; bit 0x1000 is dropped because packing sets it again.
TVlanTag tagOfWord(std::uint32_t word)
{
    return TVlanTag{.TPID = word >> 16, .PCP = (word >> 13) & 7, .VID = word & 0xFFF};
}

} // namespace

void ImportPingVlan(const TParamMgr &parameters, TPingVlanTags &tags)
{
    const std::int64_t length = parameters.GetIntValue(ID_PING_VLAN_LENGTH, 0);
    // Taken as unsigned bits, since an outer TPID such as 0x8100 sets the top bit and makes the
    // stored signed value negative.
    const auto data = static_cast<std::uint64_t>(parameters.GetIntValue(ID_PING_VLAN_DATA, 0));
    tags[0] = length > 0 ? tagOfWord(static_cast<std::uint32_t>(data)) : TVlanTag{};
    tags[1] = length > 4 ? tagOfWord(static_cast<std::uint32_t>(data >> 32)) : TVlanTag{};
}

void ExportPingVlan(TParamMgr &parameters, int count, const TPingVlanTags &tags)
{
    const int length = count <= 0 ? 0 : count == 1 ? 4 : 8;
    // Words of tags not in use stay 0, so a count of 1 clears any outer tag stored earlier.
    std::uint64_t data = 0;
    if (length > 0)
        data |= PingVlanWord(tags[0]);
    if (length > 4)
        data |= static_cast<std::uint64_t>(PingVlanWord(tags[1])) << 32;
    parameters.SetIntValue(ID_PING_VLAN_LENGTH, length);
    parameters.SetIntValue(ID_PING_VLAN_DATA, static_cast<std::int64_t>(data));
}

} // namespace ethernet
