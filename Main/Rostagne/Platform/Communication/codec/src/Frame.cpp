/*
 * Holds the length rules of the protocol's commands and builds and reads the frame headers. Two
 * constant tables drive it: one keyed by command, and one keyed by form for the two commands whose
 * frames come in several shapes. The length functions look up a row and hand its rule to
 * FrameLength. A sender works out the total length, makes the header with it and then fills in the
 * body, in that order, because making the header clears the whole frame.
 */
#include "codec/Frame.h"
#include "codec/ByteIo.h"
#include "codec/ModuleRecord.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace cmframe
{
namespace
{

constexpr CmLengthRule Fixed(std::size_t n)
{
    return {CmLength::Fixed, static_cast<uint16_t>(n), 0};
}
constexpr CmLengthRule PerItem(uint16_t base, uint16_t per)
{
    return {CmLength::PerItem, base, per};
}
constexpr CmLengthRule DataSum(std::size_t base)
{
    return {CmLength::DataSum, static_cast<uint16_t>(base), 0};
}
// The base is the part known in advance, and per is the size of one record in the part the reply
// announces. A per of 0 means the table gives no record size.
constexpr CmLengthRule Announced(std::size_t base, std::size_t per)
{
    return {CmLength::Announced, static_cast<uint16_t>(base), static_cast<uint16_t>(per)};
}
constexpr CmLengthRule Special()
{
    return {CmLength::Special, 0, 0};
}

// Each row gives the request rule, the response rule and whether CheckLimits applies. Lengths
// count the whole frame, header included: a request of 10 is just type, size and command (2 + 4 +
// 4), and a response of 14 adds only the 4-byte result. Rows marked Special have no single length;
// their rules are in kForms.
constexpr std::array kCommands{
    CmCommandInfo{XCMD_MODULEINFO, "XCMD_MODULEINFO", Fixed(10), Announced(18, cmrecord::kModuleRecordSize),
                  false},
    CmCommandInfo{XCMD_KEEPALIVE, "XCMD_KEEPALIVE", Fixed(14), Fixed(14), false},
    CmCommandInfo{XCMD_WMODULENAME, "XCMD_WMODULENAME", Fixed(24), Fixed(14), false},
    CmCommandInfo{XCMD_RMODULENAME, "XCMD_RMODULENAME", Fixed(14), Fixed(24), false},
    CmCommandInfo{XCMD_WSERIALNO, "XCMD_WSERIALNO", Fixed(24), Fixed(14), false},
    CmCommandInfo{XCMD_RSERIALNO, "XCMD_RSERIALNO", Fixed(14), Fixed(24), false},
    CmCommandInfo{XCMD_WOPTION, "XCMD_WOPTION", Fixed(22), Fixed(14), false},
    CmCommandInfo{XCMD_RALLOPTION, "XCMD_RALLOPTION", Fixed(14), Fixed(14 + 10 * cmrecord::kOptionEntrySize),
                  false},
    CmCommandInfo{XCMD_WMACADDRESS, "XCMD_WMACADDRESS", Fixed(16), Fixed(14), false},
    CmCommandInfo{XCMD_RMACADDRESS, "XCMD_RMACADDRESS", Fixed(10), Fixed(20), false},
    CmCommandInfo{XCMD_CLEARHISTORY, "XCMD_CLEARHISTORY", Fixed(16), Fixed(14), false},
    CmCommandInfo{XCMD_MODULEMODE, "XCMD_MODULEMODE", Fixed(14), Fixed(14), false},
    CmCommandInfo{XCMD_RESETMODULE, "XCMD_RESETMODULE", Fixed(10), Fixed(14), false},
    CmCommandInfo{XCMD_SETDIPSW, "XCMD_SETDIPSW", Fixed(20), Fixed(14), false},
    CmCommandInfo{XCMD_GETDIPSW, "XCMD_GETDIPSW", Fixed(14), Fixed(20), false},
    CmCommandInfo{XCMD_SETHWVERSION, "XCMD_SETHWVERSION", Fixed(21), Fixed(14), false},
    CmCommandInfo{XCMD_GETHWVERSION, "XCMD_GETHWVERSION", Fixed(18), Fixed(17), false},
    CmCommandInfo{XCMD_FPGATYPE, "XCMD_FPGATYPE", Fixed(30), Fixed(14), false},
    CmCommandInfo{XCMD_SETOBJECTNAME, "XCMD_SETOBJECTNAME", Fixed(86), Fixed(14), false},
    CmCommandInfo{XCMD_GETOBJECTNAME, "XCMD_GETOBJECTNAME", Fixed(22), Fixed(78), false},
    CmCommandInfo{XCMD_SITEM, "XCMD_SITEM", PerItem(18, 8), PerItem(18, 8), true},
    CmCommandInfo{XCMD_RITEM, "XCMD_RITEM", PerItem(18, 8), PerItem(18, 8), true},
    CmCommandInfo{XCMD_WRITEDATA, "XCMD_WRITEDATA", DataSum(22), Fixed(14), true},
    CmCommandInfo{XCMD_READDATA, "XCMD_READDATA", PerItem(18, 2), DataSum(22), true},
    CmCommandInfo{XCMD_READDATAEX, "XCMD_READDATAEX", DataSum(22), Announced(22, 0), true},
    CmCommandInfo{XCMD_READMEASURE, "XCMD_READMEASURE", PerItem(18, 12), Announced(22, 0), true},
    CmCommandInfo{XCMD_MONITOR, "XCMD_MONITOR", Fixed(10), Announced(18, 6), false},
    CmCommandInfo{XCMD_WMODULEIO, "XCMD_WMODULEIO", Fixed(18), Fixed(14), false},
    CmCommandInfo{XCMD_RMODULEIO, "XCMD_RMODULEIO", Fixed(14), Fixed(18), false},
    CmCommandInfo{XCMD_GETRUNTIME, "XCMD_GETRUNTIME", Fixed(14), Fixed(18), false},
    CmCommandInfo{XCMD_RESETRUNTIME, "XCMD_RESETRUNTIME", Fixed(14), Fixed(14), false},
    CmCommandInfo{XCMD_LARGEDATA, "XCMD_LARGEDATA", Special(), Special(), false},
    CmCommandInfo{XCMD_OPERATION, "XCMD_OPERATION", Special(), Special(), true},
};

// Rules for the shapes of XCMD_OPERATION and XCMD_LARGEDATA. The command alone cannot tell these
// apart, so the caller has to name the form.
constexpr std::array kForms{
    CmFormInfo{CmForm::OperationSingle, XCMD_OPERATION, Fixed(kOperationRequestSize),
               Fixed(kOperationResponseSize)},
    CmFormInfo{CmForm::OperationList, XCMD_OPERATION, kOperationListRequest, kOperationListResponse},
    CmFormInfo{CmForm::LargeWriteStart, XCMD_LARGEDATA, Fixed(kLargeWriteStartSize),
               Fixed(kLargeWriteReplySize)},
    CmFormInfo{CmForm::LargeWriteChunk, XCMD_LARGEDATA, DataSum(kLargeWriteChunkHeadSize),
               Fixed(kLargeWriteReplySize)},
    CmFormInfo{CmForm::LargeReadStart, XCMD_LARGEDATA, Fixed(kLargeReadStartSize),
               Fixed(kLargeReadStartReplySize)},
    CmFormInfo{CmForm::LargeReadChunk, XCMD_LARGEDATA, Fixed(kLargeChunkRequestSize),
               Announced(kLargeReadChunkReplyHeadSize, 0)},
    CmFormInfo{CmForm::LargeReadCancel, XCMD_LARGEDATA, Fixed(kLargeChunkRequestSize),
               Fixed(kResponseHeaderSize)},
};

bool MakeHeader(std::span<uint8_t> buffer, uint16_t type, uint32_t command, std::size_t totalLength,
                const CQvEndian &endian, bool response)
{
    const std::size_t headerSize = response ? kResponseHeaderSize : kRequestHeaderSize;
    // Refusing a total shorter than the header also keeps a length of 0, as returned for an
    // unknown command, from reaching the size calculation below.
    if (totalLength < headerSize || buffer.size() < totalLength)
        return false;
    // The whole frame is cleared, not just the header, so body bytes the caller leaves alone go
    // out as 0. Anything already written to the body is lost.
    std::memset(buffer.data(), 0, totalLength);
    CmByteWriter w(buffer.first(totalLength), endian);
    w.U16(type).U32(static_cast<uint32_t>(totalLength - kBodySizeOffset)).U32(command);
    // A new response starts with result 0, which ResultToError reads as success.
    if (response)
        w.I32(0);
    return w.Ok();
}

} // namespace

std::span<const CmCommandInfo> Commands()
{
    return kCommands;
}

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. It is null for an unknown command.
const CmCommandInfo *FindCommand(uint32_t command)
{
    auto it = std::find_if(kCommands.begin(), kCommands.end(),
                           [command](const CmCommandInfo &c) { return c.command == command; });
    return it == kCommands.end() ? nullptr : &*it;
}

std::span<const CmFormInfo> Forms()
{
    return kForms;
}

const CmFormInfo &FindForm(CmForm form)
{
    for (const CmFormInfo &f : kForms)
        if (f.form == form)
            return f;
    // A form added without a row in kForms would silently get the lengths of the first row,
    // OperationSingle.
    return kForms.front(); // every form is in the table
}

std::size_t RequestLength(uint32_t command, std::size_t items, std::size_t dataSum)
{
    const CmCommandInfo *info = FindCommand(command);
    return info != nullptr ? FrameLength(info->request, items, dataSum) : 0;
}

std::size_t ResponseLength(uint32_t command, std::size_t items, std::size_t dataSum)
{
    const CmCommandInfo *info = FindCommand(command);
    return info != nullptr ? FrameLength(info->response, items, dataSum) : 0;
}

// Gives 6 for XCMD_MONITOR, for example. A 0 can mean an unknown command, a response that is not
// of the announced kind, or an announced one without a record size, as with XCMD_READDATAEX.
std::size_t AnnouncedRecordSize(uint32_t command)
{
    const CmCommandInfo *info = FindCommand(command);
    return info != nullptr && info->response.kind == CmLength::Announced ? info->response.perItem : 0;
}

std::size_t RequestLength(CmForm form, std::size_t items, std::size_t dataSum)
{
    return FrameLength(FindForm(form).request, items, dataSum);
}

std::size_t ResponseLength(CmForm form, std::size_t items, std::size_t dataSum)
{
    return FrameLength(FindForm(form).response, items, dataSum);
}

// Three items of XCMD_READDATA give a request of 18 + 2 * 3 = 24 bytes, and dataSum plays no part.
// For the announced kind the result is only the fixed part, so a receiver must expect more bytes
// to follow. Special gives 0, which means that no length is known here.
std::size_t FrameLength(const CmLengthRule &rule, std::size_t items, std::size_t dataSum)
{
    switch (rule.kind) {
    case CmLength::Fixed:
    case CmLength::Announced:
        return rule.base;
    case CmLength::PerItem:
        return rule.base + rule.perItem * items;
    case CmLength::DataSum:
        return rule.base + dataSum;
    case CmLength::Special:
        break;
    }
    return 0;
}

// QV_OK here means only that no limit was broken: unknown commands and those without the item
// limit pass as well.
int CheckLimits(uint32_t command, std::size_t items, std::size_t dataSum)
{
    const CmCommandInfo *info = FindCommand(command);
    if (info == nullptr || !info->itemLimited)
        return QV_OK;
    // Checking the count first also keeps the multiplication by 12 below within bounds.
    if (items > kMaxItems)
        return QV_CM_REFUSED;
    switch (command) {
    case XCMD_WRITEDATA:
    case XCMD_READDATA:
    case XCMD_READDATAEX:
        return dataSum > kMaxItemBytes ? QV_CM_REFUSED : QV_OK;
    // The size follows from the count here, at 12 bytes an item, so the caller's dataSum is
    // ignored.
    case XCMD_READMEASURE:
        return items * 12 > kMaxItemBytes ? QV_CM_REFUSED : QV_OK;
    default:
        return QV_OK;
    }
}

bool MakeRequestHeader(std::span<uint8_t> buffer, uint32_t command, std::size_t totalLength,
                       const CQvEndian &endian)
{
    return MakeHeader(buffer, kRequestPacketType, command, totalLength, endian, false);
}

bool MakeResponseHeader(std::span<uint8_t> buffer, uint32_t command, std::size_t totalLength,
                        const CQvEndian &endian)
{
    return MakeHeader(buffer, kResponsePacketType, command, totalLength, endian, true);
}

// True means only that the fields were present; their values are not compared with the frame or
// the command table. A frame cut off after 6 bytes gives the type and size, a command of 0 and
// false.
bool ReadRequestHeader(std::span<const uint8_t> frame, const CQvEndian &endian, QVPACKETHEADER &out)
{
    CmByteReader r(frame, endian);
    out.wPacketType = r.U16();
    out.dwBodySize = r.U32();
    out.dwCommand = r.U32();
    return r.Ok();
}

bool ReadResponseHeader(std::span<const uint8_t> frame, const CQvEndian &endian, QVRESPONSEHEADER &out)
{
    CmByteReader r(frame, endian);
    out.wPacketType = r.U16();
    out.dwBodySize = r.U32();
    out.dwCommand = r.U32();
    out.lResult = r.I32();
    return r.Ok();
}

int ResultToError(int32_t lResult)
{
    if (lResult == 0)
        return QV_OK;
    // The results -1 to -4 map onto consecutive error codes, so -3 becomes QV_CM_UNIT_RESULT_1 +
    // 2. Other nonzero values, positive ones included, share the general error.
    if (lResult >= -4 && lResult <= -1)
        return QV_CM_UNIT_RESULT_1 + (-lResult - 1);
    return QV_CM_GENERAL;
}

} // namespace cmframe
