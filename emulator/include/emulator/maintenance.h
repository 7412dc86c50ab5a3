// The maintenance side of an emulated unit controller: two flash devices
// in memory, the commands of the maintenance protocol, a log of every
// request, and faults that tests and the program inject.
#pragma once

#include "emulator/server.h"

#include "maint_frame.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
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
    uint8_t command = 0; // 0: the next request, whatever its command
    FaultKind kind = FaultKind::BadStatus;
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
    bool takeFault(uint8_t command, FaultKind &kind);

    mutable std::mutex mutex_;
    std::map<uint64_t, std::vector<uint8_t>> pages_; // (selector << 32 | page address) -> page
    std::deque<Fault> faults_;
    std::vector<ReceivedRequest> log_;
    uint32_t switchResult_ = 0;
};

} // namespace emulator
