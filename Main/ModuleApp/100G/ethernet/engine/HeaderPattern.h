// The header bytes of one stream as the module sends them: the destination
// and source addresses (kept by the stream's entry) and up to 256 further
// bytes, built from a frame data over the header catalogue or taken as raw
// bytes (a custom pattern), and their per-stream parameters.
#pragma once

#include "engine/FrameData.h"
#include "engine/FrameDef.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamParams.h"
#include "framework/ParamKinds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ethernet
{

// Which streams an address resolution covers.
enum TArpStreamType { asNone, asIPv4, asIPv6, asIPall };

// Per-stream items of the header pattern.
namespace pattern_item
{
inline constexpr int kEnable = 0;
inline constexpr int kLength = 24;
inline constexpr int kData = 25; // 8 parameters: bytes 0..63
inline constexpr int kEthTypeOffset = 36;
inline constexpr int kIpOffset = 37;
inline constexpr int kIpType = 38;
inline constexpr int kFrameType = 39;
inline constexpr int kDataExt = 40; // 24 parameters: bytes 64..255
inline constexpr int kDataAll = 85; // 32 parameters: bytes 0..255
inline constexpr int kEnableCopy = 117;
inline constexpr int kFrameTypeCopy = 118;
inline constexpr int kInnerDA = 119;
inline constexpr int kInnerSA = 120;
inline constexpr int kUserPattern = 126;
inline constexpr int kOuterVlan = 127;
inline constexpr int kInnerVlan = 131;
inline constexpr int kIpEnable = 135;
inline constexpr int kFrameFormat = 143;
} // namespace pattern_item

// The header-stack flags the module reads (items 39 and 118).
std::uint32_t FrameTypeWord(const TFrameStructure &structure);

class THeaderPattern
{
  public:
    static constexpr int kDataSize = 256;

    // Frame data over `frame_def` when one is given. The addresses live
    // where `mac_da` and `mac_sa` point (the pattern's own when null).
    THeaderPattern(const TFrameFormatDef *frame_def, framework::TMacAddress *mac_da,
                   framework::TMacAddress *mac_sa);
    THeaderPattern(const THeaderPattern &) = delete;
    THeaderPattern &operator=(const THeaderPattern &) = delete;

    framework::TMacAddress *PMacDA;
    framework::TMacAddress *PMacSA;
    int Length = 2; // bytes after the two addresses
    std::array<std::uint8_t, kDataSize> Data{};

    TFrameData *FrameData() const { return FFrameData.get(); }

    // Length 2, all bytes zero; with frame data untagged Ethernet ("NONE").
    void Initialize();
    // Custom: no frame data or an empty header list.
    bool IsImported() const;
    // Clears the header list; the frame data stays.
    void MakeImported();
    // A custom pattern of the EtherType alone.
    void SetEtherType(std::uint16_t value);
    std::uint16_t GetEtherType() const;

    std::uint16_t AutoEtherType() const;
    std::uint16_t AutoIPv4Type() const;
    std::uint16_t AutoIPv6Type() const;
    // "VLAN(1) + IPv4 + ICMPv4 (Echo)"; "Custom Header Pattern" without headers.
    std::string FrameFormatStr() const;

    // Fills the fields that follow from the header stack after a rebuild.
    void OnFrameFormatChange(TFrameData &sender);
    // Serialises the frame data for a frame of `frame_size` bytes (IPv4
    // checksum 0: the module fills it in). EParameterError when the bytes
    // after the addresses exceed 256; the pattern then keeps its contents.
    void UpdateBinary(int frame_size);
    // Loads the addresses and Data[0 .. Length - 1] into the frame data;
    // EParameterError "Error on decoding frame data" when they run out.
    void DecodeBinary();
    void Copy(THeaderPattern &other);

    void ImportParams(const TStreamParams &parameters, int stream_no);
    void ExportParams(TStreamParams &parameters, int stream_no);

    bool IsArpValidStream(const TStreamParams &parameters, int stream_no, TArpStreamType arp_type) const;
    bool IsArpValidStreamPre(bool enabled, int stream_no, TArpStreamType arp_type) const;
    // The number of VLAN tags of an enabled stream with a plain Ethernet
    // stack (no MPLS-TP, no PBB); else 0.
    int IsVlanValidStream(const TStreamParams &parameters, int stream_no) const;

  private:
    void CreateFrameData(const TFrameFormatDef *frame_def);
    bool HasHeader(const std::string &id) const;

    std::unique_ptr<TFrameData> FFrameData;
    framework::TMacAddress FOwnDA{};
    framework::TMacAddress FOwnSA{};
};

} // namespace ethernet
