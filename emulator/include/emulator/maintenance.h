// The maintenance side of an emulated unit controller: two flash devices
// in memory, the commands of the maintenance protocol, a log of every
// request, faults that tests and the program inject, and the unit id of the
// unit-information record in its flash, which the unit link of the same
// unit takes when the controller is reset (EmulatedUnit::shareMaintenance).
#pragma once

#include "emulator/server.h"

#include "maint_frame.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace emulator
{

enum class FaultKind {
    BadStatus, // reply with status 0
    Silence,   // no reply; the connection stays open
    Close,     // close the connection instead of replying
    WrongEcho, // reply with a different address
    ExtraData, // announce 4 data bytes more than expected, and send them
    Truncate,  // send the header and half the data, then close
};

struct Fault {
    Fault() = default;
    Fault(uint8_t command_, FaultKind kind_, std::optional<uint32_t> address_ = std::nullopt)
        : command(command_), kind(kind_), address(address_)
    {
    }
    uint8_t command = 0; // 0: the next request, whatever its command
    FaultKind kind = FaultKind::BadStatus;
    // Set: only a request for this flash address (its address field) is
    // faulty, e.g. the write of one record among several.
    std::optional<uint32_t> address;
};

struct ReceivedRequest {
    maintcodec::RequestHeader header;
    maintcodec::HeaderBytes raw{};
    std::vector<uint8_t> data;
};

class MaintenanceUnit
{
  public:
    static constexpr uint32_t kFlashSize = maintcodec::kFlashLimit;

    // Flash contents (erased bytes read 0xFF).
    void writeFlash(int selector, uint32_t address, const uint8_t *data, std::size_t size);
    std::vector<uint8_t> readFlash(int selector, uint32_t address, std::size_t size) const;

    void injectFault(const Fault &fault);
    // The result the next switch FPGA commands answer with (0 = success).
    void setSwitchResult(uint32_t result);

    // The unit id the unit-information record of the maintain record holds
    // in flash 0 (its first word, little-endian), when it lies in 1..16;
    // nothing for an erased (0xFF) or any other word.
    std::optional<int> recordedUnitId() const;
    // Runs whenever a reset FPGA command is answered as accepted, before the
    // answer goes out (not under the unit's lock; an empty one stops it).
    void setResetHandler(std::function<void()> onReset);
    std::size_t resetCount() const;

    std::vector<ReceivedRequest> requests() const;
    void clearRequests();

    struct Answer {
        std::vector<uint8_t> bytes;
        bool close = false;
    };
    // One complete request: the reply to send (or none) and whether to close.
    Answer handle(const maintcodec::RequestHeader &request, const uint8_t *raw,
                  const std::vector<uint8_t> &data);

    // A handler for the server, bound to this unit.
    HandlerFactory handlerFactory();

  private:
    static constexpr uint32_t kPage = 4096;
    uint8_t readByte(int selector, uint32_t address) const;
    bool takeFault(uint8_t command, uint32_t address, FaultKind &kind);

    mutable std::mutex mutex_;
    std::map<uint64_t, std::vector<uint8_t>> pages_; // (selector << 32 | page address) -> page
    std::deque<Fault> faults_;
    std::vector<ReceivedRequest> log_;
    uint32_t switchResult_ = 0;
    std::function<void()> onReset_;
    std::size_t resets_ = 0;
};

} // namespace emulator
