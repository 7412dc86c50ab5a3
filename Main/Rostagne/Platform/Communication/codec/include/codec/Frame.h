// Unit-link frames: the request and response headers, the command table with
// each command's frame lengths, the shared limits and the result mapping.
#pragma once

#include "codec/Endian.h"

#include "QvTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Request header: wPacketType u16, dwBodySize u32, dwCommand u32 (10 bytes).
struct QVPACKETHEADER {
    uint16_t wPacketType;
    uint32_t dwBodySize;
    uint32_t dwCommand;
};

// Response header: the request header's fields and lResult i32 (14 bytes).
struct QVRESPONSEHEADER {
    uint16_t wPacketType;
    uint32_t dwBodySize;
    uint32_t dwCommand;
    int32_t lResult;
};

namespace cmframe
{

constexpr std::size_t kRequestHeaderSize = 10;
constexpr std::size_t kResponseHeaderSize = 14;
constexpr uint16_t kRequestPacketType = 0x0001;
constexpr uint16_t kResponsePacketType = 0x1000;
// The body size counts the command field and the body: frame length - 6.
constexpr std::size_t kBodySizeOffset = 6;

constexpr uint32_t kMaxItems = 185;      // item counts above this are refused
constexpr uint32_t kMaxItemBytes = 1500; // data sum, or 12 bytes per measurement item

// Result codes are the library's one set, QV_OK and QV_CM_* of QvTypes.h.

} // namespace cmframe

enum XCMD : uint32_t {
    XCMD_MODULEINFO = 0x0001,
    XCMD_KEEPALIVE = 0x0002,
    XCMD_WMODULENAME = 0x0010,
    XCMD_RMODULENAME = 0x0011,
    XCMD_WSERIALNO = 0x0012,
    XCMD_RSERIALNO = 0x0013,
    XCMD_WOPTION = 0x0014,
    XCMD_RALLOPTION = 0x0015,
    XCMD_WMACADDRESS = 0x0016,
    XCMD_RMACADDRESS = 0x0017,
    XCMD_CLEARHISTORY = 0x0018,
    XCMD_MODULEMODE = 0x0019,
    XCMD_RESETMODULE = 0x001A,
    XCMD_SETDIPSW = 0x001B,
    XCMD_GETDIPSW = 0x001C,
    XCMD_SETHWVERSION = 0x001D,
    XCMD_GETHWVERSION = 0x001E,
    XCMD_FPGATYPE = 0x0020,
    XCMD_SETOBJECTNAME = 0x0021,
    XCMD_GETOBJECTNAME = 0x0022,
    XCMD_SITEM = 0x0101,
    XCMD_RITEM = 0x0102,
    XCMD_WRITEDATA = 0x0103,
    XCMD_READDATA = 0x0104,
    XCMD_READDATAEX = 0x0105,
    XCMD_READMEASURE = 0x0106,
    XCMD_MONITOR = 0x0201,
    XCMD_WMODULEIO = 0x0301,
    XCMD_RMODULEIO = 0x0302,
    XCMD_GETRUNTIME = 0x0401,
    XCMD_RESETRUNTIME = 0x0402,
    XCMD_LARGEDATA = 0x0501,
    XCMD_OPERATION = 0x0601,
};

// How a frame length follows from the request: fixed, or base + per item * n,
// or base + the item data sum (Σ of data size + 4), or base then a length the
// response announces (or n records that it announces).
enum class CmLength : uint8_t { Fixed, PerItem, DataSum, Announced, Special };

struct CmLengthRule {
    CmLength kind;
    uint16_t base;
    uint16_t perItem; // PerItem: bytes per item; Announced: bytes per announced record (0 = L bytes)
};

struct CmCommandInfo {
    uint32_t command;
    std::string_view name;
    CmLengthRule request;
    CmLengthRule response;
    bool itemLimited; // item count above kMaxItems refused
};

namespace cmframe
{

// The command table in command order. XCMD_LARGEDATA and XCMD_OPERATION have
// several frame forms and are marked Special; their lengths are given by
// their own builders.
std::span<const CmCommandInfo> Commands();
const CmCommandInfo *FindCommand(uint32_t command);

// The frame forms of the two Special commands, whole frames in bytes.
// XCMD_OPERATION: one operation (one u32 each way), or a list of n (slot,
// code) pairs answered with n (slot, code, state) triples.
constexpr std::size_t kOperationRequestSize = 14;
constexpr std::size_t kOperationResponseSize = 18;
constexpr CmLengthRule kOperationListRequest{CmLength::PerItem, 14, 8};
constexpr CmLengthRule kOperationListResponse{CmLength::PerItem, 18, 12};
// XCMD_LARGEDATA: the phase word at offset 14 names the form.
constexpr uint16_t kLargeWriteStart = 1;
constexpr uint16_t kLargeWriteChunk = 2;
constexpr uint16_t kLargeReadStart = 4;
constexpr uint16_t kLargeReadChunk = 5;
constexpr std::size_t kLargeChunkMax = 1024; // data bytes of one chunk
constexpr std::size_t kLargeWriteStartSize = 24;
constexpr std::size_t kLargeWriteReplySize = 22;
constexpr std::size_t kLargeWriteChunkHeadSize = 25; // then the chunk's data
constexpr std::size_t kLargeReadStartSize = 32;
constexpr std::size_t kLargeReadStartReplySize = 14;
constexpr std::size_t kLargeChunkRequestSize = 18;
constexpr std::size_t kLargeReadChunkReplyHeadSize = 29; // then the chunk's data

// Frame length for n items (PerItem) or data sum (DataSum); for Fixed and the
// first part of Announced the base. 0 for Special.
std::size_t FrameLength(const CmLengthRule &rule, std::size_t items, std::size_t dataSum);

// The shared limits, checked before anything is sent: QV_OK or QV_CM_REFUSED.
// dataSum is Σ (data size + 4) for the data commands; for XCMD_READMEASURE
// the item bytes are 12 per item.
int CheckLimits(uint32_t command, std::size_t items, std::size_t dataSum);

// Request and response lengths of a command from the table, for n items or
// the data sum Σ where the rule counts them; for an announced response the
// fixed part that announces the rest. 0 for an unknown or a Special command.
std::size_t RequestLength(uint32_t command, std::size_t items = 0, std::size_t dataSum = 0);
std::size_t ResponseLength(uint32_t command, std::size_t items = 0, std::size_t dataSum = 0);
// The size of each record an announced response is followed by (539 for
// XCMD_MODULEINFO, 6 for XCMD_MONITOR); 0 when it announces a byte length
// or the command announces nothing.
std::size_t AnnouncedRecordSize(uint32_t command);

// The frame forms of the two Special commands as length rules over the
// sizes above. For the write chunk the data sum is the chunk's own data
// length (no per-item overhead).
enum class CmForm : uint8_t {
    OperationSingle, // operate module: one word out, one word back
    OperationList,   // n operations
    LargeWriteStart,
    LargeWriteChunk, // data length = chunk length
    LargeReadStart,
    LargeReadChunk,  // "send the next chunk": the reply announces the chunk's length
    LargeReadCancel, // the chunk request with the cancel flag
};

struct CmFormInfo {
    CmForm form;
    uint32_t command;
    CmLengthRule request;
    CmLengthRule response;
};

std::span<const CmFormInfo> Forms();
const CmFormInfo &FindForm(CmForm form);
std::size_t RequestLength(CmForm form, std::size_t items = 0, std::size_t dataSum = 0);
std::size_t ResponseLength(CmForm form, std::size_t items = 0, std::size_t dataSum = 0);

// Clears the first totalLength bytes of buffer and writes the request header.
// Returns false (writing nothing) when the buffer is shorter than totalLength
// or totalLength is shorter than a header.
bool MakeRequestHeader(std::span<uint8_t> buffer, uint32_t command, std::size_t totalLength,
                       const CQvEndian &endian);
// Clears the response buffer and writes the header the unit is expected to send.
bool MakeResponseHeader(std::span<uint8_t> buffer, uint32_t command, std::size_t totalLength,
                        const CQvEndian &endian);

// Reads a header from the first bytes of a frame; false when too short.
bool ReadRequestHeader(std::span<const uint8_t> frame, const CQvEndian &endian, QVPACKETHEADER &out);
bool ReadResponseHeader(std::span<const uint8_t> frame, const CQvEndian &endian, QVRESPONSEHEADER &out);

// The unit's result: 0 -> 0, -1..-4 -> 1301..1304, anything else -> 1001.
int ResultToError(int32_t lResult);

} // namespace cmframe
