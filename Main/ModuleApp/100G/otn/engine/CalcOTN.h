// The OTN layer model and what follows from it: which layers, LO channels
// and tributary slots a build has, the overhead byte map of its HO and LO
// layers with the overhead texts, the error and alarm insertion rules, burst
// limits and frame rates, the tributary-slot assignment, the stream gap and
// rate conversion and the expected GMP Cm(t).
//
// One source builds seven OTN applications that differ only in their startup
// mode. Every operation below that depends on the build reads the running
// application's startup mode (framework::RunningStartupMode) on each call;
// LayerModelOf gives the model of any mode as a value.
#pragma once

#include "framework/MeasControl.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace framework
{
class TParamMgr;
}

namespace otn
{

// --- Layer model ---------------------------------------------------------------

enum TMappingOtuType { mtOTU4, mtOTU3 };
enum TMappingLoType { mtNone, mtOdu0, mtOdu2e };
enum TMappingLayer {
    mlLld,
    mlOtuH,
    mlOduH,
    mlOpuH,
    mlOdtu,
    mlOduL,
    mlOpuL,
    mlGmp,
    mlGmpL,
    mlAmp,
    mlGfpT,
    mlClient,
    mlPRBS,
    mlPCS,
    mlMAC
};
inline constexpr int kMappingLayerCount = mlMAC + 1;
using TMappingLayers = framework::TSet16<TMappingLayer>;
enum TMappingClientType { mcNone, mcPRBS, mc100GbE, mc10GbE, mc1GbE };
using TMappingClientTypes = framework::TSet16<TMappingClientType>;

// Display names of the client types ("" for mcNone).
extern const char *const ClientTypeNames[5];

struct TLayerModel {
    bool Valid = false;
    TMappingOtuType OtuType = mtOTU4;
    TMappingLayers ValidLayers;
    std::array<std::string, kMappingLayerCount> LayerNames; // "" for absent layers
    TMappingLoType LoType = mtNone;
    TMappingClientType ClientType = mcNone;
    int TpCount = 0; // LO channels (tributary ports); 0 without ODTU
    int TsCount = 0; // tributary slots per LO channel; 0 without ODTU
    // Default PSI[0]: the HO overhead's at mlOtuH, the LO overhead's at
    // mlOduL, every other entry 0.
    std::array<std::uint8_t, kMappingLayerCount> DefaultPsi0Value{};
};

// The model of a startup mode: 1, 6 and 10-14 have their own; any other mode
// has OTU4 with the PRBS client directly in the OPU4.
TLayerModel LayerModelOf(int mode);

TMappingLayers GetValidLayers();
// False for any value above 15.
bool IsLayerValid(std::uint8_t layer);
// "" for an absent layer or a value outside the enumeration.
void GetLayerName(std::uint8_t layer, std::string &name);
TMappingOtuType GetOtuType();
TMappingLoType GetLoType();
TMappingClientType GetClientType();
bool IsEthernetClient();
bool IsPrbsClient();
// Startup mode 1 or 6: the test pattern sits directly in the OPU4 or OPU3.
bool IsHoOnlyMode();
int GetTpCount();
int GetTsCount();
std::uint8_t GetDefaultPsi0Value(std::uint8_t layer);

// Client limits: line rate in bit/s (0 without an Ethernet client), the
// largest and smallest stream gap in bytes and the largest burst frame count.
long double ClientLineRate();
std::int64_t ClientMaxGapBytes();
int ClientMinGapBytes(int frame_size);
std::int64_t ClientMaxFrameCount();

// --- Overhead byte map -----------------------------------------------------------

enum TOhLabelKind { olOther, olSM, olFTFL, olTCM, olPM, olPSI };
enum TOhLabelFlag { ofPreset, ofOverwrite };
using TOhLabelFlags = framework::TSet16<TOhLabelFlag>;

// A named field of the 4 x 16-byte overhead area.
struct TOhLabelInfo {
    std::string Name;
    int Row = 0;   // 1..4
    int Col = 0;   // 1..16, the first byte
    int Width = 0; // bytes
    TOhLabelKind Kind = olOther;
    int TcmNo = 0; // 1..6 for olTCM, else 0
    // Always empty in the map: the bytes carry the rights.
    TOhLabelFlags Flags;
};
using POhLabelInfo = const TOhLabelInfo *;

// One byte of the grid.
struct TOhByteInfo {
    POhLabelInfo Label = nullptr; // the field covering the byte
    int Index = 0;                // the byte's position within the field, from 0
    TOhLabelFlags Flags;          // may be preset / overwritten
};

struct TOhStructure {
    bool Valid = false;
    std::array<TOhLabelInfo, 64> Labels;
    int LabelCount = 0;
    // Bytes[row - 1][col - 1].
    std::array<std::array<TOhByteInfo, 16>, 4> Bytes{};
};

// The map of mlOtuH (HO) or mlOduL (LO) of the running build, built on its
// first request and kept (the pointers stay valid); null for any other
// layer and for a layer the build does not have.
const TOhStructure *BuildOhStructure(std::uint8_t layer);
int GetOhLabelCount(std::uint8_t layer);
// Null outside 0 <= index < GetOhLabelCount(layer).
POhLabelInfo GetOhLabel(std::uint8_t layer, int index);
// Null outside rows 1..4 and columns 1..16.
const TOhByteInfo *GetOhByte(std::uint8_t layer, int row, int col);

// Trail trace access point identifier (16 bytes).
struct TOhTTI_API {
    static constexpr int kB0 = 0;
    static constexpr int kISC = 1;
    static constexpr int kNS = 4;
    std::array<std::uint8_t, 16> Bytes{};
    std::uint8_t &B0() { return Bytes[kB0]; }
    std::span<std::uint8_t> ISC() { return std::span(Bytes).subspan(kISC, kNS - kISC); }
    std::span<std::uint8_t> NS() { return std::span(Bytes).subspan(kNS); }
};
// Trail trace (64 bytes): SAPI at 0, DAPI at 16, the operator part at 32.
struct TOhTTI {
    TOhTTI_API SAPI;
    TOhTTI_API DAPI;
    std::array<std::uint8_t, 32> Ope{};
};
static_assert(sizeof(TOhTTI_API) == 16 && sizeof(TOhTTI) == 64);
// One FTFL message (128 bytes): FIF at 0, OIF from 1, OSF from 10.
struct TohFtflMessage {
    static constexpr int kFIF = 0;
    static constexpr int kOIF = 1;
    static constexpr int kOSF = 10;
    std::array<std::uint8_t, 128> Bytes{};
    std::uint8_t &FIF() { return Bytes[kFIF]; }
    std::span<std::uint8_t> OIF() { return std::span(Bytes).subspan(kOIF, kOSF - kOIF); }
    std::span<std::uint8_t> OSF() { return std::span(Bytes).subspan(kOSF); }
};
struct TohFTFL {
    TohFtflMessage Forward;
    TohFtflMessage Backward;
};
static_assert(sizeof(TohFtflMessage) == 128 && sizeof(TohFTFL) == 256);

// Texts of overhead codes. A code without a text gives the fallback text
// ("Reserved", or "Unused" for payload types) when show_reserved is set,
// else "".
void FtflFaultText(std::uint8_t code, bool show_reserved, std::string &text);
void PayloadTypeText(std::uint8_t code, bool show_reserved, std::string &text);
void OduStatText(std::uint8_t code, bool show_reserved, std::string &text);
void TcmStatText(std::uint8_t code, bool show_reserved, std::string &text);
void GfpUpiText(std::uint8_t pti, std::uint8_t upi, bool show_reserved, std::string &text);

// `count` bytes from index `start` (those outside the data are left out) as
// two upper-case hex digits each, joined by `separator`.
void HexBytesText(std::span<const std::uint8_t> data, int start, std::string &text,
                  std::string_view separator, int count);
// The same; a byte whose validity entry is 0 or missing reads "--". An empty
// validity array marks every byte valid.
void FormatHexBytes(std::span<const std::uint8_t> data, std::span<const std::uint8_t> valid,
                    std::string &text, std::string_view separator, int count, int start);
// One character per byte: the byte when it is 32..126, else `substitute`.
void AsciiBytesText(std::span<const std::uint8_t> data, int start, std::string &text, char substitute,
                    int count);
void AsciiBytesText(std::span<const std::uint8_t> data, std::string &text, char substitute);
// The same; invalid bytes give `substitute`.
void FormatAsciiBytes(std::span<const std::uint8_t> data, std::span<const std::uint8_t> valid,
                      std::string &text, char substitute, int count, int start);
// The low `bits` bits (at most 8), most significant first, with `separator`
// after every `group` digits but the last (none when group <= 0).
void BinaryText(std::uint8_t value, int bits, int group, std::string &text, char separator);

// --- Error and alarm insertion ---------------------------------------------------

enum TThroughCondition {
    tcNormal,
    tcTransparent,
    tcAnalyzed,
    tcOvrAll,
    tcOvrOTU,
    tcOvrODU,
    tcOvrOPU,
    tcOvrByte
};
using TThroughConditions = framework::TSet16<TThroughCondition>;
// Alarm timing codes (0 All, 1 Alternate, 2 Burst, 3 Single) or error timing
// codes (0 Single, 1 Rate, 2 Alternate, 3 Rate (Random), 4 Burst, 5 All).
using TTimingSet = framework::TSet16<int>;

// A set of the codes 0..255.
class TCodeSet
{
  public:
    constexpr TCodeSet() = default;
    // The codes first..last.
    static constexpr TCodeSet Range(int first, int last)
    {
        TCodeSet s;
        for (int c = first; c <= last; ++c)
            s.Include(c);
        return s;
    }
    constexpr TCodeSet(std::initializer_list<int> codes)
    {
        for (int c : codes)
            Include(c);
    }
    constexpr bool Contains(int code) const
    {
        return code >= 0 && code < 256 && (FWords[Word(code)] & Bit(code)) != 0;
    }
    constexpr void Include(int code)
    {
        if (code >= 0 && code < 256)
            FWords[Word(code)] |= Bit(code);
    }
    constexpr void Exclude(int code)
    {
        if (code >= 0 && code < 256)
            FWords[Word(code)] &= ~Bit(code);
    }
    constexpr bool Empty() const { return (FWords[0] | FWords[1] | FWords[2] | FWords[3]) == 0; }
    friend constexpr TCodeSet operator|(TCodeSet a, const TCodeSet &b)
    {
        for (int i = 0; i < 4; ++i)
            a.FWords[i] |= b.FWords[i];
        return a;
    }
    friend constexpr bool operator==(const TCodeSet &, const TCodeSet &) = default;

  private:
    static constexpr int Word(int code) { return code / 64; }
    static constexpr std::uint64_t Bit(int code) { return std::uint64_t{1} << (code % 64); }
    std::array<std::uint64_t, 4> FWords{};
};

struct TErrorAlarmTypeInfo {
    TCodeSet Types;
    TMappingLayer Layer;
    TMappingClientTypes Clients; // empty: any client
    TTimingSet Timings;
    int DefaultTiming;
    TThroughConditions ThroughConds;
};

// The rows in search order.
extern const std::array<TErrorAlarmTypeInfo, 7> AlarmTypeInfos;
extern const std::array<TErrorAlarmTypeInfo, 23> ErrorTypeInfos;

// The first row holding the code, null when none; kind 0 alarm, 1 error
// (null for any other kind).
const TErrorAlarmTypeInfo *FindAlarmTypeInfo(int code);
const TErrorAlarmTypeInfo *FindErrorTypeInfo(int code);
const TErrorAlarmTypeInfo *FindErrorAlarmTypeInfo(int kind, int code);

// From "Port Mode" (2 OTU-Through), "OTU-Through Type" (0 Transparent, 1 OH
// Overwrite, 2 Analyzed) and "OH Overwrite Type" (0 all, 1 OH 1Byte, 2 OTU,
// 3 ODU, 4 OPU).
TThroughCondition ThroughConditionOf(int port_mode, int through_type, int overwrite_type);
// ThroughConditionOf of the parameters 112, 115 and 116.
TThroughCondition GetThroughCondition(const framework::TParamMgr &params);
bool IsTypeInfoUsable(const TErrorAlarmTypeInfo &entry, TThroughCondition cond);
// The codes offered on a layer (empty when the build lacks it).
void GetAlarmTypesOfLayer(TMappingLayer layer, TThroughCondition cond, TCodeSet &codes);
void GetErrorTypesOfLayer(TMappingLayer layer, TThroughCondition cond, TCodeSet &codes);
// mlLld for a code without a row; alarm 48 is the lowest OPU's.
TMappingLayer AlarmTypeLayer(int code);
TMappingLayer ErrorTypeLayer(int code);
TMappingLayer ErrorAlarmTypeLayer(int kind, int code);
// "OPU" for both OPU layers, "Ethernet" for PCS and MAC, else the layer name.
void ErrorAlarmLayerName(TMappingLayer layer, std::string &name);
bool IsAlarmTypeAvailable(int code, TThroughCondition cond);
bool IsErrorTypeAvailable(int code, TThroughCondition cond);
void GetAlarmTimings(int code, TTimingSet &timings);
void GetErrorTimings(int code, TTimingSet &timings);
int DefaultTiming(int kind, int code);
// The enabled "Error Rate" entries first..last (0 = 1.0E-2 .. 7 = 1.0E-9).
void ErrorRateRange(int code, int &first, int &last);
bool IsLaneErrorAlarmType(int kind, int code);

struct TQvBurstInfo {
    int MaxValue = 0;
    std::string UnitName;
    bool NeedTimeConversion = false;
};
void GetBurstInfo(int kind, int code, TQvBurstInfo &info);
int BurstMaxValue(int kind, int code);
// Frames per second of the code's layer when its burst is counted in frames,
// else 0.
long double BurstFrameRate(int kind, int code);
// Frames per second of a layer: the HO frame rate up to the HO OPU, the LO
// rate from the ODTU to GFP-T, the client layers by whether an ODTU exists.
long double LayerFrameRate(TMappingLayer layer);

// --- Tributary slots -------------------------------------------------------------

inline constexpr int kTsSlotCount = 80;
inline constexpr int kTsListSize = 8;
inline constexpr std::uint8_t kNoTp = 255;

using TTsNoArray = std::array<int, kTsListSize>;         // slot numbers
using TChNoMap = std::array<std::uint8_t, kTsSlotCount>; // the TP of each slot
using TTsSet = std::array<bool, kTsSlotCount>;           // a set of slots

struct TChAssignInfo {
    int MainTp = 0;
    TTsNoArray MainTs{};
    TChNoMap ChNoMap{};
};

// Byte j of a run is bits 8 (j mod 8) of the integer parameter first + j div 8
// (least significant byte first). Read: a missing parameter reads as zeros
// and gives false. Write: the bytes of the last parameter past the run are
// zero; a missing parameter is left out; a value outside a parameter's range
// raises its range error.
bool ReadParamBytes(const framework::TParamMgr &params, std::uint16_t first, std::span<std::uint8_t> bytes);
void WriteParamBytes(framework::TParamMgr &params, std::uint16_t first, std::span<const std::uint8_t> bytes);

// Transmit side: "Tx Main TP" 1632 and the map in "Tx TS" 1633..1642. The
// read fails without LO channels, when a slot names no TP of the build or a
// TP has more than its slots; MainTs takes the main TP's slots in ascending
// order (the rest 0).
bool ReadTxTsAssignment(const framework::TParamMgr &params, TChAssignInfo &info);
void WriteTxTsAssignment(framework::TParamMgr &params, const TChAssignInfo &info);
// Receive side: "Rx Auto Detect TP No." 1644 and "Rx TS [n]" 1645..; the map
// is all kNoTp. The read fails without LO channels.
bool ReadRxTsAssignment(const framework::TParamMgr &params, TChAssignInfo &info);
void WriteRxTsAssignment(framework::TParamMgr &params, const TChAssignInfo &info);

// The default map around a TP: the first TsCount slots of the list carry
// it, the others take the other TPs round-robin. Slots outside 0..79 and
// entries past the eighth are left out; a tp that is no TP of the build
// leaves the list's slots at kNoTp.
void FillTsMap(int tp, std::span<const int> ts_list, TChNoMap &map);
// Sorts the first TsCount entries.
void SortTsList(TTsNoArray &list);
// The slots 0..79 among the first n entries (n < 0: TsCount; at most 8).
TTsSet TsListToSet(std::span<const int> list, int n);
bool IsValidTsMap(const TChNoMap &map);
bool IsValidTsNo(int ts);
bool IsValidTpNo(int tp);
// Whether a selection (kind 0 by TP, 1 by the first slot of the list, 2 by
// a list of TsCount slots) is complete and free of other TPs; the slots of
// the selection and those in conflict with it.
bool CheckTsSelection(const TChNoMap &map, int kind, int tp, TTsSet &conflict, TTsSet &selected,
                      std::span<const int> ts_list);

// Stuff monitor map of a data-monitor layer (mlOduL is LO, every other
// layer HO): kind 2 LO, 1 HO with ODTU, 0 HO without.
using TStuffMapGeometry = std::array<int, 6>; // columns, rows, cell width, cell height, two more
int StuffMapKind(TMappingLayer layer);
int StuffMapBitCount(TMappingLayer layer);
void GetStuffMapGeometry(TMappingLayer layer, TStuffMapGeometry &geometry);

// --- Hex byte cells --------------------------------------------------------------

void HexByteEditMask(std::string &mask);
// A character that is no hex digit becomes '\0' (ignored).
void FilterHexKey(char &key);
// Trims, pads on the left with '0' to two characters; valid when two hex
// digits result.
void NormaliseHexByte(std::string &text, bool &valid);

// --- Stream gap and GMP Cm(t) ----------------------------------------------------

// The values of "Stream Control Unit" (parameter 27).
// Fixed to int: a unit read from a setting may be any number, which the
// conversions treat as no gap.
enum TGapUnit : int { gtByte, gtPerc, gtFps, gtGbps };
struct TGapUnitInfo {
    const char *Caption;
    const char *UnitName;
    int Precision; // decimals shown
};
extern const TGapUnitInfo GapUnitInfos[4];

// The gap in bytes of a value in a unit; 0 where the value cannot be one (a
// rate of 0 or less, no client line rate for fps and Gbit/s).
long double GapFromUnit(int frame_size, TGapUnit unit, long double value);
// The value in a unit of a gap; 0 when the frame period is not positive.
long double GapToUnit(int frame_size, TGapUnit unit, long double gap);
// The smallest meaningful change of a value (the gap register keeps 20
// significant bits); 10^-precision when the value gives no positive gap.
long double GapStep(int frame_size, TGapUnit unit, int precision, long double value);

// Index 0 the HO mapping, 1 the LO mapping.
struct TGmpCmResult {
    std::array<int, 3> Ppm{}; // HO server, LO ODU or client, LO client
    std::array<bool, 2> Valid{};
    std::array<long double, 2> Cm{};
    std::array<long double, 2> CnFraction{};
};
void CalcGmpCm(TGmpCmResult &result);

} // namespace otn
