/*
 * Turns the module's resolve block into per-stream results and display texts, and runs the state
 * machine that decides when a block is wanted. ApplyArpResolveData draws on two earlier imports:
 * the stream digest gives each result its enabled flag, and the condition gives the resolve type
 * and the bits of the streams that take part. TArpManager::NotifyStatus advances on each tick and
 * raises OnDataNeeded, while GetData reads, decodes and applies one block. A resolved MAC is
 * flagged by IsMacUpdate, which ExportStream requires before it writes the address into a stream.
 */
#include "engine/ArpData.h"

#include "engine/AddressText.h"
#include "engine/StreamData.h"

#include "framework/CommControl.h"
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace ethernet
{

using namespace framework;

namespace
{

// One bit for each of the 16 streams; the on/off parameter is masked with it, so higher bits never
// reach FExcute.
constexpr std::uint16_t kAllStreams = 0xFFFF;

// A state word's low byte; a value the module does not define reads as
// stopped (the peer's bytes are not trusted).
TArpStatus ArpStatusOf(std::uint32_t word)
{
    // 0x00000103 gives 3, which is asDone, while 7 lies past the last enumerator and gives asStop.
    // The range test needs asDone to stay the highest value.
    const std::uint32_t v = word & 0xFFu;
    return v <= asDone ? static_cast<TArpStatus>(v) : asStop;
}

TIcmpStatus IcmpStatusOf(std::uint32_t word)
{
    // The ping states end at 2, so a 3, which ArpStatusOf accepts as done, reads as isStop here.
    const std::uint32_t v = word & 0xFFu;
    return v <= isDone ? static_cast<TIcmpStatus>(v) : isStop;
}

std::string CountsText(std::uint32_t replies, std::uint32_t requests)
{
    // Two 32-bit numbers take at most 10 digits each, so with the slash and the terminator 22
    // characters are enough.
    char text[32];
    std::snprintf(text, sizeof text, "%u/%u", replies, requests);
    return text;
}

} // namespace

bool DecodeArpBlock(std::span<const std::uint8_t> bytes, TArpBlock &block)
{
    // Reset before the size check, so a rejected block leaves the caller with an empty mask rather
    // than old records.
    block = TArpBlock{};
    if (bytes.size() != arp_block::kSize)
        return false;
    TMemoryStream in(bytes);
    // Each read seeks to an absolute offset, so the fields can be fetched in any order.
    const auto word = [&in](std::size_t at, int size) {
        in.Seek(static_cast<std::int64_t>(at), TSeekOrigin::soBeginning);
        return static_cast<std::uint32_t>(ReadNetValue(in, size));
    };
    block.ValidMask = static_cast<std::uint16_t>(word(arp_block::kMaskOffset, 2));
    for (std::size_t n = 0; n < block.Record.size(); ++n) {
        const std::size_t at = arp_block::kRecordOffset + arp_block::kRecordSize * n;
        TArpRecord &r = block.Record[n];
        r.ArpState = word(at + arp_block::kArpState, 4) & 0xFFu;
        for (std::size_t i = 0; i < r.Mac.size(); ++i)
            r.Mac[i] = bytes[at + arp_block::kMac + i];
        r.PingState = word(at + arp_block::kPingState, 4) & 0xFFu;
        r.PingReplies = word(at + arp_block::kPingReplies, 4);
        r.PingRequests = word(at + arp_block::kPingRequests, 4);
    }
    return true;
}

// ---- TArpData -----------------------------------------------------------------------

TArpData::TArpData()
{
    // With is_meas false the loop reaches every stream, although FExcute does not exist yet and
    // Executes would answer false for all of them.
    ClearArpResolveDataAll(false, false);
    NotifyStatus = psStop;
}

// Defined here because the header only forward-declares TBitParameter, and the unique_ptr needs
// the complete type to delete it.
TArpData::~TArpData() = default;

// A restart keeps the results on display; only a plain clear resets them.
void TArpData::Clear(bool restart)
{
    if (!restart)
        ClearArpResolveDataAll(false, false);
}

void TArpData::ImportArpResolveCondition(const TParamMgr &params)
{
    Condition.ResovleType = static_cast<std::int32_t>(params.GetIntValue(ID_RESOLVE_TYPE, 0));
    Condition.ArpTarget = static_cast<std::int32_t>(params.GetIntValue(ID_RESOLVE_TARGET, 0));
    // Created on the first import and reused afterwards, so the non-owning pointer in Condition
    // stays valid for the life of this object.
    if (!FExcute) {
        FExcute = std::make_unique<TBitParameter>(ID_RESOLVE_ON_OFF, "MAC Resolve On/Off", kArpStreamCount, 0,
                                                  false, TParamFlags{});
        Condition.Excute = FExcute.get();
    }
    // Ping only has its own on/off parameter; the two types that resolve share the other one.
    const std::uint16_t source = Condition.ResovleType == 2 ? ID_RESOLVE_PING_ON_OFF : ID_RESOLVE_ON_OFF;
    FExcute->SetValue(params.GetIntValue(source, 0) & kAllStreams);
}

void TArpData::ClearStream()
{
    for (TStream &s : Stream) {
        s.Enabled = false;
        s.Name = "-";
        s.Ip = "-";
        s.Iptype = asNone;
    }
}

void TArpData::ImportStream(TStreamData &data, const TStreamParams &params, int stream_no)
{
    if (stream_no < 0 || stream_no >= kArpStreamCount)
        return;
    TStream &s = Stream[static_cast<std::size_t>(stream_no)];
    TStreamEntry &entry = data.Entry(stream_no);
    const THeaderPattern &pattern = entry.HeaderPattern;
    // For a stream that is not valid the other fields stay as they were, so ClearStream has to
    // come first when streams may have dropped out.
    s.Enabled = pattern.IsArpValidStream(params, stream_no, asIPall);
    if (!s.Enabled)
        return;
    s.Name = entry.Name();
    s.Ip = StreamIPv4FieldText("IPV4_DA", entry);
    if (s.Ip == kNoAddressField)
        s.Ip = StreamIPv6FieldText("IPV6_DA", entry);
    // IPv4 is asked first and wins if the pattern passes both tests.
    s.Iptype = pattern.IsArpValidStream(params, stream_no, asIPv4)   ? asIPv4
               : pattern.IsArpValidStream(params, stream_no, asIPv6) ? asIPv6
                                                                     : asNone;
    if (const TFieldData *da = entry.FindField("ETH_DA"))
        std::copy_n(da->Value.AddressValue.begin(), s.DA.size(), s.DA.begin());
}

void TArpData::ExportStream(TStreamData &data, TStreamParams &, int stream_no, bool is_remote)
{
    if (stream_no < 0 || stream_no >= kArpStreamCount)
        return;
    const TResult &r = Result[static_cast<std::size_t>(stream_no)];
    // The flag is only tested here. It stays set until one of the ClearArpResolveUpdateFlag
    // methods, a clear or a later block resets it, so a repeated export writes the same address
    // again.
    if (!r.IsMacUpdate || !r.Enabled)
        return;
    TStreamEntry &entry = data.Entry(stream_no);
    if (is_remote) {
        entry.DA.Value = r.mac_address;
    } else if (TFieldData *da = entry.FindField("ETH_DA")) {
        da->Value.SetValue(std::span<const std::uint8_t>(r.mac_address));
    }
}

bool TArpData::ReadArpResolveData(TCommControl &comm)
{
    std::vector<std::uint8_t> bytes(arp_block::kSize, 0);
    std::uint32_t answered = 0;
    TArpBlock block;
    // The buffer always has the full size, so a short answer is caught by comparing answered, not
    // by the decoder. Any failure clears all streams, including those that take no part.
    if (!comm.ReadMeasData(arp_block::kItem, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                           answered) ||
        answered != arp_block::kSize || !DecodeArpBlock(bytes, block)) {
        ClearArpResolveDataAll(false, false);
        return false;
    }
    ApplyArpResolveData(block);
    return true;
}

void TArpData::ApplyArpResolveData(const TArpBlock &block)
{
    for (int n = 0; n < kArpStreamCount; ++n) {
        const bool valid = ((block.ValidMask >> n) & 1u) != 0;
        // With a mask of 0x0005 only streams 0 and 2 carry data. A participating stream without
        // its bit is cleared, while one that takes no part keeps its earlier result either way.
        if (!valid) {
            if (Executes(n))
                ClearArpResolveData(false, n);
            continue;
        }
        if (!Executes(n))
            continue;
        const TArpRecord &record = block.Record[static_cast<std::size_t>(n)];
        TResult &r = Result[static_cast<std::size_t>(n)];
        r.Update = true;
        r.Enabled = Stream[static_cast<std::size_t>(n)].Enabled;
        r.Valid = true;
        r.PingResult = arp_text::kNone;
        r.PingError = false;
        r.ArpStatus = ArpStatusOf(record.ArpState);
        r.PingStatus = IcmpStatusOf(record.PingState);
        // The bytes in mac_address remain, but ExportStream ignores them once IsMacUpdate is
        // false.
        const auto forgetMac = [&r] {
            r.IsMac = false;
            r.IsMacUpdate = false;
            r.Mac = arp_text::kNone;
        };
        switch (Condition.ResovleType) {
        case 0:
            forgetMac();
            ResolveStep(r, record);
            break;
        case 1:
            // ResolveStep sets IsMacUpdate but never clears it, so an address flagged by an
            // earlier block has to be dropped here when this one is not done.
            if (r.ArpStatus != asDone)
                forgetMac();
            ResolveStep(r, record);
            // The ping may set the status only once the MAC is known; until then the text and
            // error flag from ResolveStep stand.
            PingStep(r, record, r.ArpStatus == asDone);
            break;
        case 2:
            forgetMac();
            PingStep(r, record, true);
            break;
        default:
            break;
        }
    }
}

void TArpData::ResolveStep(TResult &r, const TArpRecord &record)
{
    r.IsMac = r.ArpStatus == asDone;
    if (r.IsMac) {
        r.Mac = BytesToHex(record.Mac, "-");
        r.mac_address = record.Mac;
    } else {
        r.Mac = arp_text::kNone;
    }
    // Abort relabels only streams that had not finished; a timeout or a resolved address keeps its
    // own text.
    if (Abort && (r.ArpStatus == asStop || r.ArpStatus == asExecuting)) {
        r.Status = arp_text::kAborted;
        r.StatusError = false;
    } else {
        switch (r.ArpStatus) {
        case asStop:
            r.Status = arp_text::kUnresolved;
            break;
        case asExecuting:
            r.Status = arp_text::kResolving;
            break;
        case asTimeout:
            r.Status = arp_text::kResolveFailure;
            break;
        case asDone:
            r.Status = arp_text::kDone;
            break;
        }
        r.StatusError = r.ArpStatus == asTimeout;
    }
    if (r.IsMac)
        r.IsMacUpdate = true;
}

void TArpData::PingStep(TResult &r, const TArpRecord &record, bool set_status)
{
    r.PingResult =
        r.PingStatus != isStop ? CountsText(record.PingReplies, record.PingRequests) : arp_text::kNone;
    // Leaving here keeps PingError false, as ApplyArpResolveData set it, and the status of the
    // resolve step.
    if (!set_status)
        return;
    if (Abort && (r.PingStatus == isStop || r.PingStatus == isExecuting)) {
        r.Status = arp_text::kAborted;
    } else {
        switch (r.PingStatus) {
        case isStop:
            r.Status = arp_text::kNone;
            break;
        case isExecuting:
            r.Status = arp_text::kPinging;
            break;
        case isDone:
            // One reply is enough: counts of 1/4 read as done, 0/4 as a ping failure.
            r.Status = record.PingReplies > 0 ? arp_text::kDone : arp_text::kPingFailure;
            break;
        }
    }
    r.StatusError = r.PingError = r.Status == arp_text::kPingFailure;
}

void TArpData::ClearArpResolveData(bool restart, int stream_no)
{
    if (stream_no < 0 || stream_no >= kArpStreamCount)
        return;
    TResult &r = Result[static_cast<std::size_t>(stream_no)];
    r.Update = r.Enabled = r.Valid = r.IsMac = r.IsMacUpdate = r.PingError = r.StatusError = false;
    r.ArpStatus = asStop;
    r.PingStatus = isStop;
    r.Ip = r.Mac = r.PingResult = arp_text::kNone;
    // Only the types that resolve can show "Unresolved" after a restart; ping only starts with
    // "-".
    const bool resolves = Condition.ResovleType == 0 || Condition.ResovleType == 1;
    r.Status = restart && Stream[static_cast<std::size_t>(stream_no)].Enabled && resolves
                   ? arp_text::kUnresolved
                   : arp_text::kNone;
}

void TArpData::ClearArpResolveDataAll(bool restart, bool is_meas)
{
    for (int n = 0; n < kArpStreamCount; ++n)
        if (!is_meas || Executes(n))
            ClearArpResolveData(restart, n);
}

void TArpData::ClearArpResolveUpdateFlag(int stream_no)
{
    if (stream_no >= 0 && stream_no < kArpStreamCount)
        Result[static_cast<std::size_t>(stream_no)].IsMacUpdate = false;
}

void TArpData::ClearArpResolveUpdateFlagAll()
{
    for (TResult &r : Result)
        r.IsMacUpdate = false;
}

// "1" while running, which hides any failure; afterwards "2" if at least one enabled stream
// failed, otherwise "0".
std::string TArpData::GetRemoteStatus(bool started) const
{
    if (started)
        return "1";
    for (const TResult &r : Result)
        if (r.Enabled && r.StatusError)
            return "2";
    return "0";
}

// Gives one digit per stream in stream order, such as "0,2,1,...": 0 for success, 2 for a timeout
// or failed ping, 1 for a stream that is disabled or has not finished.
std::string TArpData::GetRemoteResult(bool is_arp) const
{
    std::string text;
    for (const TResult &r : Result) {
        if (!text.empty())
            text += ",";
        if (!r.Enabled)
            text += "1";
        else if (is_arp)
            text += r.ArpStatus == asTimeout ? "2" : r.ArpStatus == asDone ? "0" : "1";
        else
            text += r.PingStatus != isDone ? "1" : r.PingError ? "2" : "0";
    }
    return text;
}

// A single stream of the given type is enough for true.
bool TArpData::IsVliadAll(TArpStreamType iptype) const
{
    for (const TStream &s : Stream)
        if (s.Iptype == iptype)
            return true;
    return false;
}

bool TArpData::Executes(int stream_no) const
{
    return FExcute && FExcute->Bit(stream_no);
}

// ---- TArpManager --------------------------------------------------------------------

TArpManager::TArpManager(TChannel *owner) : Owner(owner), FData(std::make_unique<TArpData>())
{
    FData->NotifyStatus = psStop;
}

bool TArpManager::OnStart()
{
    FData->Abort = false;
    State = psStop;
    FData->NotifyStatus = psStop;
    // The listeners run while State is still psStop; psWaitStart is set only after they return.
    if (OnDataChanged)
        OnDataChanged(*this);
    State = psWaitStart;
    return true;
}

bool TArpManager::OnStop()
{
    // Only a waiting or running resolve can be stopped. In the other states State is left alone
    // and the result is false.
    const bool stopping = State == psWaitStart || State == psStart;
    if (stopping)
        State = psWaitStop;
    FData->NotifyStatus = State;
    return stopping;
}

// An undisturbed run goes psWaitStart, psStart, psLastRead, psStop. The first tick with start true
// enters psStart, the first with false enters psLastRead, and the next with false ends the run.
// Data is requested on each of these ticks except the last.
void TArpManager::NotifyStatus(bool start)
{
    const auto needData = [this] {
        if (OnDataNeeded)
            OnDataNeeded(*this);
    };
    switch (State) {
    case psWaitStart:
        if (start) {
            State = psStart;
            needData();
        }
        break;
    case psStart:
        needData();
        if (!start)
            State = psLastRead;
        break;
    // After OnStop the tick has to report false before the final data is requested; ticks with
    // true are passed over.
    case psWaitStop:
        if (!start) {
            needData();
            State = psLastRead;
        }
        break;
    case psLastRead:
        if (!start) {
            // Runs one tick after the final request. Remote is cleared after the callback, so the
            // addresses are applied once per remote resolve.
            if (Remote) {
                if (OnApplyResolved)
                    OnApplyResolved(*this);
                Remote = false;
            }
            State = psStop;
        }
        break;
    case psStop:
        break;
    }
    FData->NotifyStatus = State;
}

bool TArpManager::GetData(TCommControl &comm)
{
    // The outcome of the read is not passed on; a failed read shows only as cleared results.
    FData->ReadArpResolveData(comm);
    return false;
}

} // namespace ethernet
