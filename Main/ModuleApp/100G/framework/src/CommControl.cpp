/*
 * Packs parameter values into binary packets for the module and carries reads, writes and
 * operations to it through the AmIf function pointers. A send walks the set table, writes the
 * matching parameters into a TCommSetData behind its header and hands the buffer over by channel
 * handle, while reads and operations go by the connection fetched in the constructor. Each pointer
 * is tested for null before its call, so an unbound entry point becomes a failure result. Refused
 * sends are reported by EParameterError, refused reads and operations by false.
 */
#include "framework/CommControl.h"

#include "framework/CommDef.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/Parameter.h"

#include "ManagerCalls.h"

#include <cstring>
#include <string>

namespace framework
{

namespace
{

// Stands in for the module's result code when the write entry point is not bound, so Send throws
// with code=2 in its text.
constexpr int32_t kLinkMissing = 2;

} // namespace

// ---- TCommStream ------------------------------------------------------------

void TCommStream::WriteLong(std::uint32_t value)
{
    WriteNetValue(*this, value, 4);
}

void TCommStream::WriteShort(std::uint16_t value)
{
    WriteNetValue(*this, value, 2);
}

// ---- TCommSetData -----------------------------------------------------------

TCommSetData::TCommSetData(std::uint32_t group_id, std::uint16_t target_slot)
    : FSlot(target_slot), FGroupID(group_id)
{
    // Writes the header at once, which needs FGroupID set; the initializer list has done that by
    // now.
    Clear();
}

// Starts a packet with four 4-byte words: group id, data length, item count and a zero. Length and
// count are not known yet, so their positions are kept for Finish to fill in.
void TCommSetData::Clear()
{
    FStream.Clear();
    FItemCount = 0;
    FStream.WriteLong(FGroupID);
    FLengthPos = FStream.Position();
    FStream.WriteLong(0);
    FCountPos = FStream.Position();
    FStream.WriteLong(0);
    FStream.WriteLong(0);
    FDataStart = FStream.Position();
}

void TCommSetData::BeginItem(std::uint16_t item_id)
{
    FStream.WriteShort(item_id);
    FStream.WriteShort(FSlot);
}

// Goes back and fills in the two header words. The length leaves out the header: one item with its
// 4-byte prefix and an 8-byte value gives 12. The position then returns to the end, so it does not
// stay inside the header.
void TCommSetData::Finish()
{
    const std::int64_t end = FStream.Position();
    FStream.SetPosition(FLengthPos);
    FStream.WriteLong(static_cast<std::uint32_t>(end - FDataStart));
    FStream.SetPosition(FCountPos);
    FStream.WriteLong(FItemCount);
    FStream.SetPosition(end);
}

// ---- TCommControl -----------------------------------------------------------

TCommControl::TCommControl(HQVCHANNEL hChannel)
    : FChannel(hChannel), FConnection(AmIfGetConnection != nullptr ? AmIfGetConnection(hChannel) : nullptr)
{
}

// Looks the numbers up once and caches them. Both are set to 0 before the lookup, so a channel
// without slot information reports 0 for both, and that fallback is kept because 0 passes the
// check on the next call.
void TCommControl::LoadSlotInfo()
{
    if (FSlotNo >= 0 && FChannelNo >= 0)
        return;
    FSlotNo = 0;
    FChannelNo = 0;
    const QVCHANNELINFO *info = AmIfGetChannelInfo != nullptr ? AmIfGetChannelInfo(FChannel) : nullptr;
    if (info == nullptr || info->lpSlotInfo == nullptr)
        return;
    FChannelNo = static_cast<std::int32_t>(info->dwChannelID);
    FSlotNo = static_cast<std::int32_t>(info->lpSlotInfo->dwSlotID);
}

std::int32_t TCommControl::SlotNo()
{
    LoadSlotInfo();
    return FSlotNo;
}

std::int32_t TCommControl::ChannelNo()
{
    LoadSlotInfo();
    return FChannelNo;
}

void TCommControl::Send(const TCommSetData &packet, std::uint32_t mapped_id)
{
    QVDATAITEM item{};
    item.wDataID = static_cast<std::uint16_t>(mapped_id);
    item.lpData = const_cast<std::uint8_t *>(packet.GetBuffer());
    item.dwSize = static_cast<std::uint32_t>(packet.GetSize());
    const int32_t r = AmIfWriteModuleData != nullptr ? AmIfWriteModuleData(FChannel, 1, &item) : kLinkMissing;
    if (r != 0)
        throw EParameterError("Error on sending data (code=" + std::to_string(r) + ")");
}

// Failure shows as an exception from Send, not as false. Packets sent before it have already gone
// out, and param_list then also names parameters of the packet that failed.
bool TCommControl::SendParameters(std::uint32_t group_id, const TParamMgr &params,
                                  std::vector<TParameter *> *param_list)
{
    const auto slot = static_cast<std::uint16_t>(SlotNo());
    const std::uint32_t mapped = MapSetID(group_id);
    TCommSetData packet(mapped, slot);
    for (const auto &row : SetDataTable()) {
        if (row.SetID != group_id)
            continue;
        TParameter *p = params.FindFromID(row.ItemID);
        // Parameters flagged pfNoSet, or not created in this mode, are left out without an error.
        if (p == nullptr || p->HasFlag(pfNoSet))
            continue;
        // The 4 added to the size in the check below is the item id and slot number that BeginItem
        // writes ahead of the value.
        const auto size = static_cast<std::size_t>(p->BinarySize());
        // A packet that holds nothing yet takes the item whatever its size:
        // items are never split, and an empty packet is never sent.
        if (packet.ItemCount() > 0 && size + packet.GetSize() + 4 > kMaxPacketSize) {
            // Finish has to come before Send, or the length and count would go out as 0; Clear
            // then writes a new header for the items that follow.
            packet.Finish();
            Send(packet, mapped);
            packet.Clear();
        }
        packet.BeginItem(row.ItemID);
        p->WriteBinary(packet.Stream());
        packet.EndItem();
        if (param_list != nullptr)
            param_list->push_back(p);
    }
    packet.Finish();
    if (packet.ItemCount() > 0)
        Send(packet, mapped);
    return true;
}

// resp_size carries the buffer's capacity in and the answer's size out. It is changed only on
// success.
bool TCommControl::ReadDataEx(std::uint16_t item_id, void *param_buf, std::uint32_t param_size,
                              void *resp_buf, std::uint32_t &resp_size)
{
    if (AmIfReadModuleDataEx == nullptr)
        return false;
    QVDATAITEM request{item_id, param_buf, param_size};
    QVDATAITEM response{item_id, resp_buf, resp_size};
    std::uint32_t count = 1;
    if (AmIfReadModuleDataEx(FConnection, static_cast<std::uint32_t>(SlotNo()), 1, &request, &count,
                             &response) != 0)
        return false;
    // An answer without an entry, or one for another item, is no answer.
    if (count < 1 || response.wDataID != item_id)
        return false;
    resp_size = response.dwSize;
    return true;
}

// A read with a 4-byte address in module order and an answer of the value's
// width, turned into host order.
template <class T, class Convert>
bool TCommControl::ReadAddressed(std::uint16_t item_id, std::uint32_t address, T &resp_data, Convert convert)
{
    std::uint32_t param = HostToNetLong(address);
    T answer = 0;
    std::uint32_t size = sizeof answer;
    if (!ReadDataEx(item_id, &param, sizeof param, &answer, size))
        return false;
    // An answer shorter than the value holds only part of it: no value.
    if (size < sizeof answer)
        return false;
    // Reached only with a complete answer, so a failed read leaves the caller's value as it was.
    resp_data = convert(answer);
    return true;
}

bool TCommControl::ReadDataEx32(std::uint16_t item_id, std::uint32_t address, std::uint32_t &resp_data)
{
    return ReadAddressed(item_id, address, resp_data, NetToHostLong);
}

bool TCommControl::ReadDataEx64(std::uint16_t item_id, std::uint32_t address, std::int64_t &resp_data)
{
    return ReadAddressed(item_id, address, resp_data, NetToHostInt64);
}

bool TCommControl::ReadMeasData(std::uint32_t item_id, void *resp_buf, std::uint32_t buf_size)
{
    std::uint32_t resp_size = 0;
    return ReadMeasData(item_id, resp_buf, buf_size, resp_size);
}

// The buffer is cleared before anything can fail, so old data does not stay in it when the entry
// point is missing. resp_size is set on success only, which is why the shorter overload starts it
// at 0.
bool TCommControl::ReadMeasData(std::uint32_t item_id, void *resp_buf, std::uint32_t buf_size,
                                std::uint32_t &resp_size)
{
    if (resp_buf != nullptr)
        std::memset(resp_buf, 0, buf_size);
    if (AmIfReadMeasureData == nullptr)
        return false;
    // The slot number goes as it stands, in host order.
    std::uint32_t param[2] = {static_cast<std::uint32_t>(SlotNo()), 0};
    QVMEASUREREQUEST request{item_id, param, sizeof param};
    QVMEASURERESULT response{item_id, resp_buf, buf_size};
    std::uint32_t count = 1;
    if (AmIfReadMeasureData(FConnection, static_cast<std::uint32_t>(SlotNo()), 1, &request, &count,
                            &response) != 0)
        return false;
    resp_size = response.dwSize;
    return true;
}

bool TCommControl::DoOperation(std::int32_t code, std::uint32_t &result_state)
{
    if (AmIfInstructOperation == nullptr)
        return false;
    std::int32_t state = static_cast<std::int32_t>(result_state);
    const bool ok = AmIfInstructOperation(FConnection, SlotNo(), code, &state) == 0;
    // The state is handed back even when the operation was refused; it stays untouched only when
    // the entry point is missing.
    result_state = static_cast<std::uint32_t>(state);
    return ok;
}

} // namespace framework
