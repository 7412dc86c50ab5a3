/*
 * Turns each maintenance command into one request and one reply over a single TCP connection
 * shared by the whole process. A command that takes operands checks them first, then fills a
 * request header, hands it to exchange() and compares the reply header with what it asked for.
 * exchange() connects when no connection is open, so callers need no separate open step. Rejected
 * arguments send nothing and leave the connection as it was.
 */
#include "maint_client.h"

#include "crc32.h"
#include "environment.h"

#include "port/tcp_client.h"

#include <Yarrowd.h>

namespace yarrowd
{

using namespace maintcodec;

namespace
{

port::TcpClient &connection()
{
    static port::TcpClient c;
    return c;
}

// Negative time-outs count as 0 before they reach the socket: -1 becomes 0, 250 stays 250.
int clampTimeout(int32_t ms)
{
    return ms < 0 ? 0 : ms;
}

// Closing keeps a broken exchange from spilling into the next one: after a time-out, a late reply
// would otherwise be read as the answer to the following command.
int32_t fail(int32_t code)
{
    connection().close();
    return code;
}

int32_t sendCode(port::NetResult r)
{
    // A socket that takes no data within the connect time-out ends the
    // command instead of being waited for again and again.
    return r == port::NetResult::Closed ? SU_ERR_CONNECTION : SU_ERR_SEND;
}

int32_t receiveCode(port::NetResult r)
{
    switch (r) {
    case port::NetResult::Timeout:
        return SU_ERR_TIMEOUT;
    case port::NetResult::Closed:
        return SU_ERR_CONNECTION;
    default:
        return SU_ERR_RECEIVE;
    }
}

// The sum is taken in 64 bits because in 32 bits address 0xFFFFFFF0 with length 0x20 would wrap to
// 0x10. An area ending exactly at kFlashLimit still fits.
bool areaFits(uint32_t address, uint32_t length)
{
    return static_cast<uint64_t>(address) + length <= kFlashLimit;
}

bool plainSelector(int32_t s)
{
    return s == 0 || s == 1;
}

// A successful reply to `command` naming that selector and address.
bool acknowledges(const ReplyHeader &a, uint8_t command, uint8_t selector, uint32_t address)
{
    return a.command == command && a.status == 1 && a.selector == selector && a.a == address;
}

} // namespace

bool connectionOpen()
{
    return connection().isOpen();
}

void closeConnection()
{
    connection().close();
}

// A return of 0 means only that the reply arrived; its status, result and echoed fields are left
// for the caller to judge.
int32_t exchange(const RequestHeader &request, const uint8_t *requestData, int32_t connectTimeoutMs,
                 ReplyHeader &reply, uint8_t *replyData, std::size_t replyCapacity, int32_t ioTimeoutMs)
{
    if (request.length != 0 && requestData == nullptr)
        return SU_ERR_ARGUMENT;
    port::TcpClient &c = connection();
    const int connectMs = clampTimeout(connectTimeoutMs);
    const int ioMs = clampTimeout(ioTimeoutMs);
    if (!c.isOpen()) {
        const Environment &env = environment();
        std::string address =
            controllerAddress(env.localAddresses ? env.localAddresses() : std::vector<std::string>{});
        // The port moves by localPlanShift only for the loopback address; otherwise env.port is
        // used as it is.
        const int shift = address == "127.0.0.1" ? env.localPlanShift : 0;
        if (c.connect(address, static_cast<uint16_t>(env.port + shift), connectMs) != port::NetResult::Ok)
            return fail(SU_ERR_CONNECTION);
    }
    HeaderBytes head = encodeRequest(request);
    // Sending is bounded by the connect time-out too; ioMs applies to the receives alone.
    port::NetResult r = c.sendAll(head.data(), head.size(), connectMs);
    if (r == port::NetResult::Ok && request.length != 0)
        r = c.sendAll(requestData, request.length, connectMs);
    if (r != port::NetResult::Ok)
        return fail(sendCode(r));

    HeaderBytes in{};
    r = c.receiveExact(in.data(), in.size(), ioMs);
    if (r != port::NetResult::Ok)
        return fail(receiveCode(r));
    reply = decodeReply(in.data());
    if (replyData != nullptr) {
        // Tested before any data is read, so an announced length cannot overrun the buffer: 300
        // bytes for a capacity of 256 end in SU_ERR_REPLY.
        if (reply.length > replyCapacity)
            return fail(SU_ERR_REPLY);
        if (reply.length != 0) {
            r = c.receiveExact(replyData, reply.length, ioMs);
            if (r != port::NetResult::Ok)
                return fail(receiveCode(r));
        }
    } else if (reply.length != 0) {
        // Data nobody reads would be taken for the next reply: start afresh.
        c.close();
    }
    return 0;
}

int32_t readFlash(uint8_t *buffer, int32_t selector, uint32_t address, uint32_t length,
                  int32_t connectTimeoutMs, int32_t ioTimeoutMs)
{
    if (buffer == nullptr || !plainSelector(selector) || !areaFits(address, length))
        return SU_ERR_ARGUMENT;
    RequestHeader q;
    q.command = kReadFlash;
    q.selector = static_cast<uint8_t>(selector);
    q.a = address;
    q.b = length;
    ReplyHeader a;
    // A zero-length read still offers a buffer, so announced data is refused.
    uint8_t none = 0;
    int32_t rc = exchange(q, nullptr, connectTimeoutMs, a, length ? buffer : &none, length, ioTimeoutMs);
    if (rc != 0)
        return rc;
    // exchange() accepts a reply shorter than the capacity, so the exact length is checked here:
    // 100 bytes for a request of 128 are refused, although the buffer has already received them.
    if (!acknowledges(a, kReadFlash, q.selector, address) || a.result != 0 || a.length != length)
        return SU_ERR_REPLY;
    return 0;
}

int32_t writeFlash(const uint8_t *data, int32_t selector, uint32_t address, uint32_t length,
                   int32_t connectTimeoutMs, int32_t ioTimeoutMs)
{
    // Selectors 16 and 17 go out unchanged and add the crc32() value of the data in q.b; with 0
    // and 1 that field is 0.
    const bool withCrc = selector == 16 || selector == 17;
    if (!(plainSelector(selector) || withCrc) || address % kWriteAlignment != 0 || length % 2 != 0 ||
        !areaFits(address, length) || (length != 0 && data == nullptr))
        return SU_ERR_ARGUMENT;
    RequestHeader q;
    q.command = kWriteFlash;
    q.selector = static_cast<uint8_t>(selector);
    q.a = address;
    q.b = withCrc ? crc32(data, length) : 0;
    q.length = length;
    ReplyHeader a;
    int32_t rc = exchange(q, data, connectTimeoutMs, a, nullptr, 0, ioTimeoutMs);
    if (rc != 0)
        return rc;
    if (!acknowledges(a, kWriteFlash, q.selector, address) || a.result != 0 || a.length != 0)
        return SU_ERR_REPLY;
    return 0;
}

int32_t checkFlash(int32_t selector, uint32_t address, uint32_t length, uint32_t reference,
                   int32_t connectTimeoutMs, int32_t ioTimeoutMs)
{
    if (!plainSelector(selector) || !areaFits(address, length))
        return SU_ERR_ARGUMENT;
    RequestHeader q;
    q.command = kCheckFlash;
    q.selector = static_cast<uint8_t>(selector);
    q.a = address;
    // b holds the size of the flash area, while length counts the request data after the header,
    // here the 4 reference bytes.
    q.b = length;
    q.length = 4;
    uint8_t ref[4];
    putLe32(ref, reference);
    ReplyHeader a;
    int32_t rc = exchange(q, ref, connectTimeoutMs, a, nullptr, 0, ioTimeoutMs);
    if (rc != 0)
        return rc;
    if (!acknowledges(a, kCheckFlash, q.selector, address))
        return SU_ERR_REPLY;
    // Comes after the echo check, so a mismatch is reported only for a reply that names this
    // selector and address.
    if (a.result != 0)
        return SU_ERR_MISMATCH_FLASH;
    if (a.length != 0)
        return SU_ERR_REPLY;
    return 0;
}

namespace
{

// Serves commands without operands: the reply must carry 0 as selector and address, and one
// time-out covers connecting, sending and receiving.
int32_t plainCommand(uint8_t command, int32_t timeoutMs)
{
    RequestHeader q;
    q.command = command;
    ReplyHeader a;
    int32_t rc = exchange(q, nullptr, timeoutMs, a, nullptr, 0, timeoutMs);
    if (rc != 0)
        return rc;
    if (!acknowledges(a, command, 0, 0) || a.result != 0 || a.length != 0)
        return SU_ERR_REPLY;
    return 0;
}

} // namespace

int32_t killTasks(int32_t timeoutMs)
{
    return plainCommand(kKillTasks, timeoutMs);
}

int32_t resetFpga(int32_t timeoutMs)
{
    // The code is kept across the close, which happens whether or not the command succeeded.
    int32_t rc = plainCommand(kResetFpga, timeoutMs);
    closeConnection(); // the controller restarts
    return rc;
}

int32_t switchFpga(int32_t first, int32_t second, int32_t third, int32_t timeoutMs)
{
    if (first < 0 || first >= 8 || second < 0 || second >= 16 || third < 0 || third >= 16)
        return SU_ERR_ARGUMENT;
    RequestHeader q;
    q.command = kSwitchFpga;
    q.selector = static_cast<uint8_t>(first);
    q.a = static_cast<uint32_t>(second);
    q.b = static_cast<uint32_t>(third);
    ReplyHeader a;
    int32_t rc = exchange(q, nullptr, timeoutMs, a, nullptr, 0, timeoutMs);
    if (rc != 0)
        return rc;
    // Unlike the flash commands, this reply must carry 0 in both fields, not the values sent.
    if (!acknowledges(a, kSwitchFpga, 0, 0))
        return SU_ERR_REPLY;
    // A non-zero result is handed to the caller as the return value, ahead of the length check.
    if (a.result != 0)
        return static_cast<int32_t>(a.result);
    if (a.length != 0)
        return SU_ERR_REPLY;
    return 0;
}

} // namespace yarrowd
