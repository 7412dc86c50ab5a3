// The PC side of the maintenance protocol: one library-wide connection to the
// unit controller, opened at the next command after none or a failure.
#pragma once

#include "maint_frame.h"

#include <cstddef>
#include <cstdint>

namespace yarrowd
{

// One request and one reply. Fails with the library's negative codes; a
// failure of the exchange itself (connect, send, receive, reply data that
// does not fit `replyCapacity`) closes the connection.
int32_t exchange(const maintcodec::RequestHeader &request, const uint8_t *requestData,
                 int32_t connectTimeoutMs, maintcodec::ReplyHeader &reply, uint8_t *replyData,
                 std::size_t replyCapacity, int32_t ioTimeoutMs);

bool connectionOpen();
void closeConnection();

int32_t readFlash(uint8_t *buffer, int32_t selector, uint32_t address, uint32_t length,
                  int32_t connectTimeoutMs, int32_t ioTimeoutMs);
int32_t writeFlash(const uint8_t *data, int32_t selector, uint32_t address, uint32_t length,
                   int32_t connectTimeoutMs, int32_t ioTimeoutMs);
int32_t checkFlash(int32_t selector, uint32_t address, uint32_t length, uint32_t reference,
                   int32_t connectTimeoutMs, int32_t ioTimeoutMs);
int32_t killTasks(int32_t timeoutMs);
int32_t resetFpga(int32_t timeoutMs);
int32_t switchFpga(int32_t first, int32_t second, int32_t third, int32_t timeoutMs);

} // namespace yarrowd
