// The protocol header catalogue of the Ethernet application, the compact
// summary of a header list (TFrameStructure), and the IP length and IPv4
// header checksum fields of a frame.
#pragma once

#include "engine/FrameData.h"
#include "engine/FrameDef.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace ethernet
{

// Builds and validates the catalogue: layers MPLS-TP, PBB, Ethernet, MPLS,
// IP and ICMP. The caller owns the result; it is never changed afterwards.
std::unique_ptr<TFrameFormatDef> BuildFrameFormatDef();

constexpr int kMaxMplsTpLabels = 5;
constexpr int kMaxMplsLabels = 3;

std::string MplsTpHeaderID(int n, bool with_cw);
std::string PbbHeaderID(bool b_tag);
std::string EthernetHeaderID(int n);
std::string MplsHeaderID(int n);

enum TIcmpDataIndex { idNone, idEcho, idNS, idNA };
std::string Icmpv6HeaderID(TIcmpDataIndex i);
inline const char *const kIcmpv4HeaderID = "ICMPV4_ECHO";

enum TPbbType { pbbNone, pbbBoth, pbbItagOnly };
enum TIpType { ipNone, ipV4, ipV6, ipArp };
enum TIcmpType { icmpNone, icmpV4, icmpV6 };

struct TFrameStructure {
    int MplsTp = 0;        // MPLS-TP label count, 0 = none
    bool MplsTpCW = false; // with control word
    TPbbType PBB = pbbNone;
    bool Ethernet = false;
    int Vlan = 0;   // 0..2
    int MplsIp = 0; // MPLS label count, 0 = none
    TIpType IP = ipNone;
    TIcmpType Icmp = icmpNone;
    TIcmpDataIndex IcmpData = idNone;

    void Clear(bool has_ethernet);
    // EFieldDef "Unknown header ID <id>" for an id of no catalogue header.
    void Import(const THeaderList &header_list);
    void Export(THeaderList &header_list) const;

    bool operator==(const TFrameStructure &) const = default;
};

// Sets the IPv4/IPv6 length fields and the IPv4 header checksum for a frame
// of frame_size bytes (destination address through the frame check sequence).
void UpdateLengthsAndChecksum(TFrameData &frame_data, int frame_size, bool with_checksum);

// The one's-complement checksum of RFC 1071.
std::uint16_t InternetChecksum(std::span<const std::uint8_t> bytes);
inline std::uint16_t InternetChecksum(const std::uint8_t *bytes, std::size_t count)
{
    return InternetChecksum(std::span<const std::uint8_t>(bytes, count));
}

} // namespace ethernet
