/*
 * Packs and unpacks the 16-byte headers field by field at fixed offsets, so neither the host's
 * byte order nor struct padding reaches the wire.
 */
#include "maint_frame.h"

namespace maintcodec
{

void putLe32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t getLe32(const uint8_t *p)
{
    // Each byte is widened before the shift: promoted to int only, a top byte of 0x80 or more
    // would overflow when shifted by 24.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

HeaderBytes encodeRequest(const RequestHeader &h)
{
    // Zero-filled because bytes 1 and 2 of a request belong to no field; decodeRequest skips them
    // too.
    HeaderBytes out{};
    out[0] = h.command;
    out[3] = h.selector;
    putLe32(&out[4], h.a);
    putLe32(&out[8], h.b);
    putLe32(&out[12], h.length);
    return out;
}

RequestHeader decodeRequest(const uint8_t *bytes)
{
    RequestHeader h;
    h.command = bytes[0];
    h.selector = bytes[3];
    h.a = getLe32(bytes + 4);
    h.b = getLe32(bytes + 8);
    h.length = getLe32(bytes + 12);
    return h;
}

HeaderBytes encodeReply(const ReplyHeader &h)
{
    HeaderBytes out{};
    out[0] = h.command;
    out[1] = h.spare;
    out[2] = h.status;
    out[3] = h.selector;
    putLe32(&out[4], h.a);
    putLe32(&out[8], h.result);
    putLe32(&out[12], h.length);
    return out;
}

ReplyHeader decodeReply(const uint8_t *bytes)
{
    ReplyHeader h;
    h.command = bytes[0];
    h.spare = bytes[1];
    h.status = bytes[2];
    h.selector = bytes[3];
    h.a = getLe32(bytes + 4);
    h.result = getLe32(bytes + 8);
    h.length = getLe32(bytes + 12);
    return h;
}

} // namespace maintcodec
