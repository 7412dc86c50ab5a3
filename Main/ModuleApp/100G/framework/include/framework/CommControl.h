// The channel's link to its module, through the manager: setting groups
// packed into setting packets and written, module data and measurement
// blocks read, operations instructed.
//
// A setting packet is one data item of module data; every integer in it is
// in module byte order (NeedSwap()):
//   0  group id (after MapSetID)   32 bits
//   4  bytes of all items          32 bits
//   8  item count                  32 bits
//   12 zero                        32 bits
//   16 items: parameter id (16 bits), slot number (16 bits), binary value
#pragma once

#include "framework/Stream.h"

#include "QvTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace framework
{

class TParamMgr;
class TParameter;

// A memory stream that writes integers in module byte order.
class TCommStream : public TMemoryStream
{
  public:
    void WriteLong(std::uint32_t value);
    void WriteShort(std::uint16_t value);
};

// Builds one setting packet.
class TCommSetData
{
  public:
    static constexpr std::size_t kHeadSize = 16;

    TCommSetData(std::uint32_t group_id, std::uint16_t target_slot);

    // Empties the packet and writes the head with zero length and count.
    void Clear();
    void BeginItem(std::uint16_t item_id);
    void EndItem() { ++FItemCount; }
    // Patches the length and count words.
    void Finish();

    TCommStream &Stream() { return FStream; }
    std::uint32_t ItemCount() const { return FItemCount; }
    std::size_t GetSize() const { return static_cast<std::size_t>(FStream.Size()); }
    const std::uint8_t *GetBuffer() const { return FStream.Memory(); }

  private:
    TCommStream FStream;
    std::uint16_t FSlot;
    std::uint32_t FGroupID;
    std::int64_t FLengthPos = 4;
    std::int64_t FCountPos = 8;
    std::int64_t FDataStart = kHeadSize;
    std::uint32_t FItemCount = 0;
};

class TCommControl
{
  public:
    // Packets are kept at or under this size; an item that does not fit
    // even an empty packet travels alone in a larger one.
    static constexpr std::size_t kMaxPacketSize = 1500;

    explicit TCommControl(HQVCHANNEL hChannel);

    HQVCHANNEL Channel() const { return FChannel; }
    HQVCONNECTION Connection() const { return FConnection; }
    // From the manager's channel record on first use; 0 when the record or
    // its slot is missing.
    std::int32_t SlotNo();
    std::int32_t ChannelNo();

    // Sends the group's parameters found in `params` (those without
    // pfNoSet), in table order, as one or more packets; `param_list` (may
    // be null) receives every parameter packed. A group with nothing to send
    // sends nothing. A refused write raises EParameterError "Error on sending
    // data (code=%d)"; nothing more of the group is sent.
    bool SendParameters(std::uint32_t group_id, const TParamMgr &params,
                        std::vector<TParameter *> *param_list);

    // One module data read; on success `resp_size` becomes the size of the
    // answer, otherwise it stays as it was.
    bool ReadDataEx(std::uint16_t item_id, void *param_buf, std::uint32_t param_size, void *resp_buf,
                    std::uint32_t &resp_size);
    // A 4-byte address in module order, a 4- or 8-byte answer in host order.
    bool ReadDataEx32(std::uint16_t item_id, std::uint32_t address, std::uint32_t &resp_data);
    bool ReadDataEx64(std::uint16_t item_id, std::uint32_t address, std::int64_t &resp_data);
    // A measurement block; the buffer is zero-filled first and stays so on
    // failure.
    bool ReadMeasData(std::uint32_t item_id, void *resp_buf, std::uint32_t buf_size);
    // The same; on success `resp_size` becomes the size the answer reported.
    bool ReadMeasData(std::uint32_t item_id, void *resp_buf, std::uint32_t buf_size,
                      std::uint32_t &resp_size);
    bool DoOperation(std::int32_t code, std::uint32_t &result_state);

  private:
    void LoadSlotInfo();
    template <class T, class Convert>
    bool ReadAddressed(std::uint16_t item_id, std::uint32_t address, T &resp_data, Convert convert);
    void Send(const TCommSetData &packet, std::uint32_t mapped_id);

    HQVCHANNEL FChannel;
    HQVCONNECTION FConnection;
    std::int32_t FSlotNo = -1;
    std::int32_t FChannelNo = -1;
};

} // namespace framework
