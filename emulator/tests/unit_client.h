// A plain unit-link client for the emulator's tests: one TCP connection and
// the module-record command, read with the communication library's codec;
// and the setting packets a module application writes.
#pragma once

#include "codec/ByteIo.h"
#include "codec/Frame.h"
#include "codec/ModuleRecord.h"
#include "port/tcp_client.h"

#include <optional>
#include <utility>
#include <vector>

namespace emutest
{

struct PacketItem {
    uint16_t id;
    std::vector<uint8_t> value;
};

// A setting packet as the module application builds it: the 16-byte head
// (group, data length, item count, zero), then id, slot and value per item,
// every integer in the module's order. `lengthSkew` makes the head's data
// length disagree with the items, for a packet a module must refuse.
inline std::vector<uint8_t> SettingPacket(bool bigEndian, uint32_t group, uint16_t slot,
                                          const std::vector<PacketItem> &items, uint32_t lengthSkew = 0)
{
    std::size_t data = 0;
    for (const PacketItem &i : items)
        data += 4 + i.value.size();
    std::vector<uint8_t> packet(16 + data);
    const CQvEndian e(bigEndian);
    CmByteWriter w(packet, e);
    w.U32(group)
        .U32(static_cast<uint32_t>(data) + lengthSkew)
        .U32(static_cast<uint32_t>(items.size()))
        .U32(0);
    for (const PacketItem &i : items)
        w.U16(i.id).U16(slot).Raw(i.value.data(), i.value.size());
    return packet;
}

class UnitClient
{
  public:
    explicit UnitClient(bool bigEndian = true) : endian_(bigEndian) {}

    bool connect(uint16_t port) { return tcp_.connect("127.0.0.1", port, 2000) == port::NetResult::Ok; }

    // The unit's module records, or nothing when the connection closed (or
    // the reply was not a well-formed answer).
    std::optional<std::vector<QVMODULEINFO>> moduleInfo()
    {
        std::vector<uint8_t> reply;
        QVRESPONSEHEADER h{};
        if (!headerOnlyRequest(XCMD_MODULEINFO, reply, h) || h.dwBodySize < 12 || h.dwBodySize > (1u << 20))
            return std::nullopt;
        reply.resize(h.dwBodySize + cmframe::kBodySizeOffset);
        if (tcp_.receiveExact(reply.data() + cmframe::kResponseHeaderSize,
                              reply.size() - cmframe::kResponseHeaderSize, 2000) != port::NetResult::Ok)
            return std::nullopt;
        CmByteReader in(reply, endian_);
        in.Seek(cmframe::kResponseHeaderSize);
        const uint32_t count = in.U32();
        if (reply.size() != 18 + count * cmrecord::kModuleRecordSize)
            return std::nullopt;
        std::vector<QVMODULEINFO> records(count);
        for (uint32_t i = 0; i < count; ++i)
            if (!cmrecord::ReadModuleRecord(
                    std::span<const uint8_t>(reply).subspan(18 + i * cmrecord::kModuleRecordSize), endian_,
                    records[i]))
                return std::nullopt;
        return records;
    }

    // Writes data items (id, bytes) to module `slot` with the write-data
    // command: the unit's result, or nothing when no well-formed answer came.
    std::optional<int32_t> writeData(uint32_t slot,
                                     const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> &items)
    {
        uint32_t sum = 0; // the data sum counts each item's id and size too
        for (const auto &item : items)
            sum += static_cast<uint32_t>(4 + item.second.size());
        const std::size_t body = 12 + sum;
        std::vector<uint8_t> request(cmframe::kRequestHeaderSize + body);
        cmframe::MakeRequestHeader(request, XCMD_WRITEDATA, request.size(), endian_);
        CmByteWriter w(std::span<uint8_t>(request).subspan(cmframe::kRequestHeaderSize), endian_);
        w.U32(slot).U32(static_cast<uint32_t>(items.size())).U32(sum);
        for (const auto &[id, bytes] : items)
            w.U16(id).U16(static_cast<uint16_t>(bytes.size())).Raw(bytes.data(), bytes.size());
        if (tcp_.sendAll(request.data(), request.size(), 2000) != port::NetResult::Ok)
            return std::nullopt;
        std::vector<uint8_t> reply(cmframe::kResponseHeaderSize);
        if (tcp_.receiveExact(reply.data(), reply.size(), 2000) != port::NetResult::Ok)
            return std::nullopt;
        QVRESPONSEHEADER h{};
        if (!cmframe::ReadResponseHeader(reply, endian_, h) || h.dwCommand != XCMD_WRITEDATA ||
            h.dwBodySize + cmframe::kBodySizeOffset < cmframe::kResponseHeaderSize || h.dwBodySize > 1024)
            return std::nullopt;
        std::vector<uint8_t> rest(h.dwBodySize + cmframe::kBodySizeOffset - cmframe::kResponseHeaderSize);
        if (!rest.empty() && tcp_.receiveExact(rest.data(), rest.size(), 2000) != port::NetResult::Ok)
            return std::nullopt;
        return h.lResult;
    }

    // Orders a module reset: the unit's result, or nothing when no
    // well-formed answer came.
    std::optional<int32_t> resetModule()
    {
        std::vector<uint8_t> reply;
        QVRESPONSEHEADER h{};
        if (!headerOnlyRequest(XCMD_RESETMODULE, reply, h))
            return std::nullopt;
        return h.lResult;
    }

    // True when the unit closes the connection within `ms`.
    bool closedWithin(int ms)
    {
        uint8_t byte = 0;
        std::size_t got = 0;
        return tcp_.receiveSome(&byte, 1, ms, got) == port::NetResult::Closed;
    }

  private:
    // Sends a request without a body and reads the answer's header of that
    // command into `reply` and `h`.
    bool headerOnlyRequest(uint32_t command, std::vector<uint8_t> &reply, QVRESPONSEHEADER &h)
    {
        std::vector<uint8_t> request(cmframe::kRequestHeaderSize);
        cmframe::MakeRequestHeader(request, command, request.size(), endian_);
        if (tcp_.sendAll(request.data(), request.size(), 2000) != port::NetResult::Ok)
            return false;
        reply.assign(cmframe::kResponseHeaderSize, 0);
        if (tcp_.receiveExact(reply.data(), reply.size(), 2000) != port::NetResult::Ok)
            return false;
        return cmframe::ReadResponseHeader(reply, endian_, h) && h.dwCommand == command;
    }

    CQvEndian endian_;
    port::TcpClient tcp_;
};

} // namespace emutest
