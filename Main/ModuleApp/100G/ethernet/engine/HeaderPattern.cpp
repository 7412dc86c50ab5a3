/*
 * Holds a stream's header in two forms, fields in FFrameData and raw bytes in the two addresses
 * plus the first Length bytes of Data, and converts between them. UpdateBinary turns fields into
 * bytes and DecodeBinary turns bytes into fields, so edited fields must go through UpdateBinary
 * before the bytes are read or exported. Without frame data, or with an empty header list, the
 * bytes alone define the header. When the frame data reports a new format, OnFrameFormatChange
 * fills in the type fields that depend on the stack. ImportParams and ExportParams move the bytes
 * and the header list between the pattern and the stream's parameters.
 */
#include "engine/HeaderPattern.h"

#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/Stream.h"

#include <algorithm>
#include <string_view>

namespace ethernet
{

namespace
{

constexpr std::uint16_t kTypeMpls = 0x8847;
constexpr std::uint16_t kTypeMplsMulticast = 0x8848;
constexpr std::uint16_t kTpidC = 0x8100;
constexpr std::uint16_t kTpidS = 0x88A8;

// Tells the two standard tag types from a custom one; OnFrameFormatChange rewrites the standard
// ones and leaves the rest alone.
bool IsTpid(std::int64_t value)
{
    return value == kTpidC || value == kTpidS;
}

framework::TMacAddress AddressOf(const TFieldData &field)
{
    framework::TMacAddress address{};
    std::copy_n(field.Value.AddressValue.begin(), address.size(), address.begin());
    return address;
}

} // namespace

// Packs the stack into bit groups. Two MPLS-TP labels with control word, both PBB tags, one VLAN,
// one MPLS label and IPv4 give 0xA1112000: 0x20000000 + 0x80000000 + 0x01000000 + 0x00100000 +
// 0x00010000 + 0x2000.
std::uint32_t FrameTypeWord(const TFrameStructure &structure)
{
    // The label count has bits 28 to 30, enough for kMaxMplsTpLabels (5). A count of 8 would run
    // into bit 31, the control word flag.
    std::uint32_t word = static_cast<std::uint32_t>(structure.MplsTp) << 28;
    if (structure.MplsTpCW)
        word |= 0x80000000u;
    if (structure.PBB == pbbBoth)
        word |= 0x01000000u;
    else if (structure.PBB == pbbItagOnly)
        word |= 0x02000000u;
    word |= static_cast<std::uint32_t>(structure.Vlan) << 20;
    word |= static_cast<std::uint32_t>(structure.MplsIp) << 16;
    switch (structure.IP) {
    case ipV4:
        word |= 0x2000u;
        break;
    case ipV6:
        word |= 0x3000u;
        break;
    case ipArp:
        word |= 0x1000u;
        break;
    case ipNone:
        break;
    }
    return word;
}

// Addresses passed in are used in place, not copied, so they must outlive the pattern. With null
// the pointers lead into this object itself, which a memberwise copy would get wrong.
THeaderPattern::THeaderPattern(const TFrameFormatDef *frame_def, framework::TMacAddress *mac_da,
                               framework::TMacAddress *mac_sa)
    : PMacDA(mac_da != nullptr ? mac_da : &FOwnDA), PMacSA(mac_sa != nullptr ? mac_sa : &FOwnSA)
{
    // Must precede Initialize, which sets up the untagged Ethernet stack only when frame data
    // exists.
    if (frame_def != nullptr)
        CreateFrameData(frame_def);
    Initialize();
}

void THeaderPattern::CreateFrameData(const TFrameFormatDef *frame_def)
{
    FFrameData = std::make_unique<TFrameData>();
    FFrameData->SetFrameFormat(frame_def);
    // The callback holds this, so the pattern must stay at one address while the frame data lives.
    // It is installed after SetFrameFormat and so plays no part in that call.
    FFrameData->OnFormatChange = [this](TFrameData &sender) { OnFrameFormatChange(sender); };
}

// The two addresses are left alone, since they may belong to the stream's entry.
void THeaderPattern::Initialize()
{
    Length = 2;
    Data.fill(0);
    if (FFrameData) {
        FFrameData->HeaderList().SetIDs(EthernetHeaderID(0));
        FFrameData->Update(false);
    }
}

bool THeaderPattern::IsImported() const
{
    return !FFrameData || FFrameData->HeaderList().Count() == 0;
}

void THeaderPattern::MakeImported()
{
    if (FFrameData)
        FFrameData->HeaderList().Clear();
}

void THeaderPattern::SetEtherType(std::uint16_t value)
{
    Length = 2;
    // Network byte order: 0x0800 is stored as 0x08, 0x00.
    Data[0] = static_cast<std::uint8_t>(value >> 8);
    Data[1] = static_cast<std::uint8_t>(value & 0xFF);
    // With the header list empty, UpdateBinary returns at once and cannot overwrite these two
    // bytes from the fields.
    MakeImported();
}

// Reads the first two bytes after the addresses whatever the stack is, so a VLAN-tagged frame
// yields the tag type, such as 0x8100, and not the type behind the tag.
std::uint16_t THeaderPattern::GetEtherType() const
{
    return static_cast<std::uint16_t>(Data[0] << 8 | Data[1]);
}

// Dereferences FFrameData unchecked; a caller must have made sure that it exists.
bool THeaderPattern::HasHeader(const std::string &id) const
{
    const auto &items = FFrameData->HeaderList().Items();
    return std::any_of(items.begin(), items.end(),
                       [&](const std::string &item) { return framework::SameText(item, id); });
}

// Returns 0 when the stack dictates no type. That includes MPLS over IP, where the type has to
// announce the labels and OnFrameFormatChange picks the value itself.
std::uint16_t THeaderPattern::AutoEtherType() const
{
    if (!FFrameData || FFrameData->FindTag("MPLSIP", false) != nullptr)
        return 0;
    if (HasHeader("IPV4"))
        return 0x0800;
    if (HasHeader("IPV6"))
        return 0x86DD;
    if (HasHeader("ARP"))
        return 0x0806;
    return 0;
}

// 1 is the IP protocol number of ICMP; 0 means that the stack does not fix the protocol.
std::uint16_t THeaderPattern::AutoIPv4Type() const
{
    return FFrameData && HasHeader(kIcmpv4HeaderID) ? 1 : 0;
}

// 0x3A (58) is the next-header number of ICMPv6, the same for each of the three message kinds.
std::uint16_t THeaderPattern::AutoIPv6Type() const
{
    if (!FFrameData)
        return 0;
    for (TIcmpDataIndex i : {idEcho, idNS, idNA})
        if (HasHeader(Icmpv6HeaderID(i)))
            return 0x3A;
    return 0;
}

std::string THeaderPattern::FrameFormatStr() const
{
    std::string name;
    if (FFrameData && FFrameData->FrameFormat() != nullptr)
        name = FFrameData->HeaderList().MakeName(*FFrameData->FrameFormat(), " + ");
    return name.empty() ? "Custom Header Pattern" : name;
}

// Corrects fields that would contradict the new stack and keeps values that are still valid, so a
// user's choice survives a rebuild where it can.
void THeaderPattern::OnFrameFormatChange(TFrameData &sender)
{
    if (TFieldData *type = sender.FindTag("ETH_TYPE", true)) {
        if (sender.FindTag("MPLSIP", false) != nullptr) {
            // Both MPLS types are legal, so a chosen 0x8848 stays, while a leftover such as 0x0800
            // becomes 0x8847.
            const std::int64_t v = type->Value.IntValue;
            if (v != kTypeMpls && v != kTypeMplsMulticast)
                type->Value.SetValue(std::int64_t{kTypeMpls});
        } else if (const std::uint16_t automatic = AutoEtherType(); automatic != 0) {
            type->Value.SetValue(std::int64_t{automatic});
        }
    }
    if (TFieldData *f = sender.FindTag("IPV4_PROT", false); f != nullptr && AutoIPv4Type() != 0)
        f->Value.SetValue(std::int64_t{1});
    if (TFieldData *f = sender.FindTag("IPV6_NEXT", false); f != nullptr && AutoIPv6Type() != 0)
        f->Value.SetValue(std::int64_t{0x3A});
    if (TFieldData *f = sender.FindTag("ICMPV6_TYPE", false)) {
        for (TIcmpDataIndex i : {idEcho, idNS, idNA}) {
            if (!HasHeader(Icmpv6HeaderID(i)))
                continue;
            // The field of the chosen header: its value list is that header's.
            const auto &list = f->Def->List;
            const std::int64_t v = f->Value.IntValue;
            // A definition without a value list counts as not listed, so the field then takes its
            // default.
            const bool listed =
                list && std::any_of(list->begin(), list->end(),
                                    [v](const TFieldListItem &item) { return item.Value == v; });
            if (!listed)
                f->Value = f->Def->DefaultValue;
            break;
        }
    }
    // Inner tags get 0x8100 and outer tags 0x88A8, but only in place of one of these two: an inner
    // 0x88A8 becomes 0x8100, while 0x9100 stays as entered.
    if (TFieldData *f = sender.FindTag("VLAN_I", false); f != nullptr && IsTpid(f->Value.IntValue))
        f->Value.SetValue(std::int64_t{kTpidC});
    if (TFieldData *f = sender.FindTag("VLAN_O", false); f != nullptr && IsTpid(f->Value.IntValue))
        f->Value.SetValue(std::int64_t{kTpidS});
}

void THeaderPattern::UpdateBinary(int frame_size)
{
    // A custom pattern has no fields to serialise; its bytes are already the result.
    if (IsImported())
        return;
    FFrameData->EnsureUpdated(true);
    // Has to run before SaveToStream, or the saved bytes would carry the old length fields.
    UpdateLengthsAndChecksum(*FFrameData, frame_size, false);
    framework::TMemoryStream stream;
    FFrameData->SaveToStream(stream);
    const std::vector<std::uint8_t> &bytes = stream.Bytes();
    const std::size_t addresses = PMacDA->size() + PMacSA->size();
    // The comparison keeps the unsigned subtraction from wrapping when there are fewer bytes than
    // the two addresses take. Untagged Ethernet alone saves 14 bytes, which leaves a count of 2.
    const std::size_t count = bytes.size() > addresses ? bytes.size() - addresses : 0;
    // Checked before the addresses, Length or Data are written, so a failure leaves all three as
    // they were.
    if (count > kDataSize)
        throw framework::EParameterError(
            framework::FormatStr("Header pattern data size (%d) is larger than expected (%d)",
                                 {std::to_string(count), std::to_string(kDataSize)}));
    const auto da = std::min(bytes.size(), PMacDA->size());
    std::copy_n(bytes.begin(), da, PMacDA->begin());
    const auto sa = std::min(bytes.size() - da, PMacSA->size());
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(da), sa, PMacSA->begin());
    Length = static_cast<int>(count);
    // Nothing of an earlier, longer header stays behind the new one: the
    // field modifiers' windows read these bytes as fixed bits.
    std::fill(std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(da + sa), count, Data.begin()),
              Data.end(), std::uint8_t{0});
}

void THeaderPattern::DecodeBinary()
{
    if (!FFrameData)
        return;
    std::vector<std::uint8_t> bytes(PMacDA->begin(), PMacDA->end());
    bytes.insert(bytes.end(), PMacSA->begin(), PMacSA->end());
    // Length is a public member, so it is limited here to keep the copied range inside Data.
    const int length = std::clamp(Length, 0, kDataSize);
    bytes.insert(bytes.end(), Data.begin(), Data.begin() + length);
    framework::TMemoryStream stream(std::move(bytes));
    try {
        FFrameData->LoadFromStream(stream);
    } catch (const framework::EReadError &) {
        throw framework::EParameterError("Error on decoding frame data");
    }
}

// Takes over the other pattern's bytes, and its frame data if it has any. The addresses behind
// PMacDA and PMacSA are not assigned here.
void THeaderPattern::Copy(THeaderPattern &other)
{
    if (&other == this)
        return;
    Length = other.Length;
    Data = other.Data;
    if (other.FFrameData) {
        if (!FFrameData)
            CreateFrameData(other.FFrameData->FrameFormat());
        FFrameData->Copy(*other.FFrameData);
    } else if (FFrameData) {
        // The source has bytes only, so they are decoded into the fields of this pattern's present
        // header list, together with this pattern's own addresses.
        DecodeBinary();
    }
}

// Works in a fixed order: choose and validate the header list, load the bytes, rebuild the fields,
// then decode the bytes into them.
void THeaderPattern::ImportParams(const TStreamParams &parameters, int stream_no)
{
    using namespace pattern_item;
    std::string ids;
    // For a user pattern the stored format is not read and ids stays empty.
    if (FFrameData && !parameters.Bool(parameters.ItemID(stream_no, kUserPattern))) {
        ids = parameters.String(parameters.ItemID(stream_no, kFrameFormat));
        if (ids == EthernetHeaderID(0)) {
            // Written before the frame format was stored: the tag and IP flags.
            const bool outer = parameters.Bool(parameters.ItemID(stream_no, kOuterVlan));
            const bool inner = parameters.Bool(parameters.ItemID(stream_no, kInnerVlan));
            // One flag gives one tag, whichever flag it is. With only the outer flag and the IP
            // flag set, the result is the one-tag Ethernet ID followed by ",IPV4".
            ids = EthernetHeaderID(outer && inner ? 2 : outer || inner ? 1 : 0);
            if (parameters.Bool(parameters.ItemID(stream_no, kIpEnable)))
                ids += ",IPV4";
        }
        // A frame format from a file is peer data: a stack the catalogue
        // cannot build (an unknown id, a layer twice or out of order) is
        // refused before anything of the pattern changes.
        THeaderList list;
        list.SetIDs(ids);
        const TFrameFormatDef *definition = FFrameData->FrameFormat();
        if (definition == nullptr || !list.Validate(*definition))
            throw framework::EParameterError("Error on decoding frame data");
    }
    // Limited as a 64-bit value before narrowing, so a huge stored length becomes 256 and does not
    // wrap to a small number.
    Length = static_cast<int>(std::clamp<std::int64_t>(
        parameters.Int(parameters.ItemID(stream_no, kLength), Length), 0, kDataSize));
    // The two runs together cover the whole array: 64 + 192 = 256 bytes.
    parameters.LoadBytes(stream_no, kData, 64, Data, 0);
    parameters.LoadBytes(stream_no, kDataExt, 192, Data, 64);
    if (!FFrameData)
        return;
    FFrameData->HeaderList().SetIDs(ids);
    try {
        FFrameData->Update(false);
    } catch (const EFieldDef &) {
        throw framework::EParameterError("Error on decoding frame data");
    }
    // Comes after the rebuild because the bytes need the fields of the new stack; the stored
    // values then replace what the rebuild filled in.
    DecodeBinary();
}

// Writes Length and Data as they stand and does not call UpdateBinary, so pending field edits must
// be serialised first.
void THeaderPattern::ExportParams(TStreamParams &parameters, int stream_no)
{
    using namespace pattern_item;
    const auto id = [&](int item) { return parameters.ItemID(stream_no, item); };
    parameters.SetInt(id(kLength), Length);
    parameters.StoreBytes(stream_no, kData, 64, Data, 0);
    parameters.StoreBytes(stream_no, kDataExt, 192, Data, 64);
    if (FFrameData) {
        TFrameStructure structure;
        structure.Import(FFrameData->HeaderList());
        parameters.StoreBytes(stream_no, kDataAll, kDataSize, Data, 0);
        // The 32-bit word widened with its sign.
        const auto frame_type =
            static_cast<std::int64_t>(static_cast<std::int32_t>(FrameTypeWord(structure)));
        parameters.SetInt(id(kFrameType), frame_type);
        parameters.SetInt(id(kFrameTypeCopy), frame_type);
        parameters.SetString(id(kFrameFormat), FFrameData->HeaderList().IDs());

        // Offsets count from the first byte after the source address.
        const TFieldData *type = FFrameData->FindTag("ETH_TYPE", false);
        // Offset is in bits. An untagged type field at bit 96 gives 96 / 8 - 12 = 0, and one
        // behind a single 4-byte tag gives 128 / 8 - 12 = 4. A stack with MPLS-TP or without the
        // field also stores 0.
        parameters.SetInt(id(kEthTypeOffset),
                          structure.MplsTp == 0 && type != nullptr ? type->Offset / 8 - 12 : 0);
        parameters.SetInt(id(kIpType), structure.IP == ipV4 ? 1 : structure.IP == ipV6 ? 2 : 0);
        // The first match wins; IPv4 right behind untagged Ethernet starts at byte 14 and stores
        // 2. With neither header the offset item keeps its earlier value.
        for (const char *ip : {"IPV4", "IPV6"})
            if (const int offset = FFrameData->HeaderOffsetBytes(ip); offset >= 0) {
                parameters.SetInt(id(kIpOffset), offset - 12);
                break;
            }
        parameters.SetBool(id(kEnableCopy), parameters.Bool(id(kEnable)));
        if (const TFieldData *da = FFrameData->FindTag("MAC_DA", true))
            parameters.SetMac(id(kInnerDA), AddressOf(*da));
        if (const TFieldData *sa = FFrameData->FindTag("MAC_SA", true))
            parameters.SetMac(id(kInnerSA), AddressOf(*sa));
    }
    // ImportParams reads these flags to decide how to treat the stored format. Left set, they
    // would turn an exported untagged Ethernet into a tagged or IPv4 stack on the next import, or
    // make it skip the format.
    for (int item : {kUserPattern, kOuterVlan, kInnerVlan, kIpEnable})
        parameters.SetBool(id(item), false);
}

bool THeaderPattern::IsArpValidStream(const TStreamParams &parameters, int stream_no,
                                      TArpStreamType arp_type) const
{
    return IsArpValidStreamPre(parameters.Bool(parameters.ItemID(stream_no, pattern_item::kEnable)),
                               stream_no, arp_type);
}

// Takes the enable state from the caller, so it can be asked without parameters; the stream number
// has no effect on the result.
bool THeaderPattern::IsArpValidStreamPre(bool enabled, int, TArpStreamType arp_type) const
{
    if (!FFrameData)
        return false;
    TFrameStructure structure;
    structure.Import(FFrameData->HeaderList());
    // The IP header has to sit in a plain Ethernet frame, so MPLS-TP and PBB stacks are refused
    // whatever IP type they carry.
    if (structure.MplsTp > 0 || structure.PBB != pbbNone || !structure.Ethernet)
        return false;
    bool valid = false;
    switch (arp_type) {
    case asIPv4:
        valid = structure.IP == ipV4;
        break;
    case asIPv6:
        valid = structure.IP == ipV6;
        break;
    case asIPall:
        valid = structure.IP == ipV4 || structure.IP == ipV6;
        break;
    case asNone:
        break;
    }
    return valid && enabled;
}

// Unlike the ARP test, this ignores the IP type. A result of 0 covers both an untagged stream and
// one that does not qualify.
int THeaderPattern::IsVlanValidStream(const TStreamParams &parameters, int stream_no) const
{
    if (!FFrameData || !parameters.Bool(parameters.ItemID(stream_no, pattern_item::kEnable)))
        return 0;
    TFrameStructure structure;
    structure.Import(FFrameData->HeaderList());
    if (!structure.Ethernet || structure.MplsTp > 0 || structure.PBB != pbbNone)
        return 0;
    return structure.Vlan;
}

} // namespace ethernet
