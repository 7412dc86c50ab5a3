// MAC address resolution (ARP for IPv4, neighbour solicitation for IPv6)
// and ping of the 16 traffic streams' destination or gateway addresses.
//
// The module does the work (function mfResolve); TArpData keeps the resolve
// condition, a digest of the streams and the per-stream results read from
// block 0x3301 with their display texts; TArpManager runs the resolve as a
// state machine driven by the channel window's update tick.
#pragma once

#include "engine/HeaderPattern.h"
#include "engine/MeasBlockLayout.h"
#include "engine/ParamIDs.h"
#include "framework/ParamKinds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace framework
{
class TCommControl;
class TParamMgr;
class TBitParameter;
class TChannel;
} // namespace framework

namespace ethernet
{

class TStreamData;
class TStreamParams;

// The module's resolve state of a stream (block 0x3301).
enum TArpStatus { asStop, asExecuting, asTimeout, asDone };
// Its ping state.
enum TIcmpStatus { isStop, isExecuting, isDone };
// The resolve manager's state.
enum TResolveState { psStop, psWaitStart, psStart, psWaitStop, psLastRead };

// Status texts; "Aborted " keeps its trailing blank.
namespace arp_text
{
inline constexpr const char *kNone = "-";
inline constexpr const char *kUnresolved = "Unresolved";
inline constexpr const char *kResolving = "Resolving...";
inline constexpr const char *kResolveFailure = "Resolve Failure";
inline constexpr const char *kDone = "Done";
inline constexpr const char *kAborted = "Aborted ";
inline constexpr const char *kPinging = "Pinging...";
inline constexpr const char *kPingFailure = "Ping Failure";
} // namespace arp_text

inline constexpr int kArpStreamCount = static_cast<int>(arp_block::kRecordCount);

// One stream's record of block 0x3301, decoded.
struct TArpRecord {
    std::uint32_t ArpState = 0; // low byte of the word
    framework::TMacAddress Mac{};
    std::uint32_t PingState = 0; // low byte of the word
    std::uint32_t PingReplies = 0;
    std::uint32_t PingRequests = 0;
};

struct TArpBlock {
    std::uint16_t ValidMask = 0;
    std::array<TArpRecord, kArpStreamCount> Record{};
};

// Decodes a whole block in module byte order (framework::NeedSwap()); false
// when `bytes` is not exactly arp_block::kSize long.
bool DecodeArpBlock(std::span<const std::uint8_t> bytes, TArpBlock &block);

class TArpData
{
  public:
    struct TCondition {
        std::int32_t ResovleType = 0;               // 0 resolve only, 1 resolve and ping, 2 ping only
        std::int32_t ArpTarget = 0;                 // 0 destination IP address, 1 gateway IP address
        framework::TBitParameter *Excute = nullptr; // bit n: stream n takes part
    };
    struct TStream {
        bool Enabled = false;
        std::string Name = "-";
        std::string Ip = "-";
        framework::TMacAddress DA{};
        TArpStreamType Iptype = asNone;
    };
    struct TResult {
        bool Update = false;
        bool Enabled = false;
        bool Valid = false;
        std::string Ip = "-";
        std::string Mac = "-";
        std::string PingResult = "-";
        std::string Status = "-";
        bool IsMac = false;
        bool IsMacUpdate = false;
        framework::TMacAddress mac_address{};
        bool PingError = false;
        TArpStatus ArpStatus = asStop;
        TIcmpStatus PingStatus = isStop;
        bool StatusError = false;
    };

    TArpData();
    ~TArpData();
    TArpData(const TArpData &) = delete;
    TArpData &operator=(const TArpData &) = delete;

    TCondition Condition;
    std::array<TStream, kArpStreamCount> Stream{};
    std::array<TResult, kArpStreamCount> Result{};
    bool Abort = false;
    TResolveState NotifyStatus = psStop;

    void Clear(bool restart);
    void ImportArpResolveCondition(const framework::TParamMgr &params);
    void ClearStream();
    void ImportStream(TStreamData &data, const TStreamParams &params, int stream_no);
    void ExportStream(TStreamData &data, TStreamParams &params, int stream_no, bool is_remote);
    bool ReadArpResolveData(framework::TCommControl &comm);
    // Applies a decoded block (the part of ReadArpResolveData after the read).
    void ApplyArpResolveData(const TArpBlock &block);
    void ClearArpResolveData(bool restart, int stream_no);
    void ClearArpResolveDataAll(bool restart, bool is_meas);
    void ClearArpResolveUpdateFlag(int stream_no);
    void ClearArpResolveUpdateFlagAll();
    std::string GetRemoteStatus(bool started) const;
    std::string GetRemoteResult(bool is_arp) const;
    bool IsVliadAll(TArpStreamType iptype) const;

    // Bit n of Excute; false before the first import.
    bool Executes(int stream_no) const;

  private:
    void ResolveStep(TResult &result, const TArpRecord &record);
    void PingStep(TResult &result, const TArpRecord &record, bool set_status);

    std::unique_ptr<framework::TBitParameter> FExcute;
};

class TArpManager
{
  public:
    using TEvent = std::function<void(TArpManager &)>;

    // `owner` is the channel window (may be null in tests).
    explicit TArpManager(framework::TChannel *owner);

    TResolveState State = psStop;
    bool Remote = false;
    framework::TChannel *Owner;
    TEvent OnDataChanged;
    TEvent OnDataNeeded;
    // Called on the last tick of a remote resolve, before Remote is cleared:
    // the owner writes the resolved addresses into the streams.
    TEvent OnApplyResolved;

    TArpData &Data() { return *FData; }
    const TArpData &Data() const { return *FData; }

    bool OnStart();
    bool OnStop();
    void NotifyStatus(bool start);
    bool GetData(framework::TCommControl &comm);
    void Abort() {}

  private:
    std::unique_ptr<TArpData> FData;
};

} // namespace ethernet
