// The capture commands: whether the capture triggered, where, how much it
// holds, its bytes and control bits, and the export of the capture into the
// capture folder with the plug-in's export file types.
#include "app/EthernetChannel.h"
#include "app/MorveltMain.h"
#include "app/RemoteCommands.h"
#include "app/RemotePort.h"
#include "engine/CaptureData.h"
#include "engine/CaptureExport.h"
#include "framework/AppBase.h"
#include "framework/CommonRemote.h"
#include "framework/ParamConv.h"

#include <array>

namespace ethernet
{

using namespace framework;

namespace
{

using Args = std::vector<std::string>;
using Replies = std::vector<std::string>;

// A reply is "#H" and two digits per byte, so 32767 bytes give 2 + 2 * 32767 = 65536 characters.
constexpr std::int64_t kMaxRxdCount = 32767;
// One digit per byte here: "#B" and 65534 bits give the same 65536 characters.
constexpr std::int64_t kMaxRxcCount = 65534;

// The export file types by slot (TCaptureExportType); slot 2 has no name.
constexpr std::array<const char *, 4> kExportTypeNames = {"LIBPCAP", "TEXT_TABLE", "", "TEXT_BYTES"};

// Null without an application object or when it is of another type, so the callers test the result
// before they use it.
TMorveltMain *Application()
{
    return dynamic_cast<TMorveltMain *>(AppInstance);
}

// The capture data of the window behind the call, or null.
TCaptureManager *CaptureOf(const TRemoteSender &sender)
{
    // The cast in RemoteFormOf gives null both for a call without a channel and for a channel of
    // another kind.
    EthernetChannel *form = RemoteFormOf(sender);
    return form != nullptr ? &form->CaptureMng() : nullptr;
}

// A query without arguments of the window's capture: one reply, or -110
// without a window behind the call.
template <typename Value>
std::int32_t CaptureQuery(const Args &args, Replies &response, const TRemoteSender &sender, Value value)
{
    // The window is looked up before the arguments are counted, so a call without one answers -110
    // even when it also has surplus arguments.
    TCaptureManager *mng = CaptureOf(sender);
    if (mng == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 0);
    response.push_back(value(*mng));
    return 0;
}

std::int32_t Triggered(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                       const TRemoteSender &sender)
{
    return CaptureQuery(args, response, sender,
                        [](TCaptureManager &mng) { return std::string(mng.Triggered() ? "1" : "0"); });
}

std::int32_t TriggerPosition(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                             const TRemoteSender &sender)
{
    return CaptureQuery(args, response, sender,
                        [](TCaptureManager &mng) { return std::to_string(mng.Data().TriggerOffset()); });
}

std::int32_t DataSize(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    return CaptureQuery(args, response, sender,
                        [](TCaptureManager &mng) { return std::to_string(mng.Data().DataSize()); });
}

// Start and count of a byte range of the capture: start at least 0, count
// 1..max_count, the range inside the captured bytes.
bool ByteRange(const Args &args, std::int64_t max_count, const TCaptureData &data, std::int32_t &start,
               std::int32_t &count)
{
    // Must come before args[0] and args[1] are read.
    CheckParamCount(args, 2);
    // Both numbers stay 64 bits wide until they are checked, so a huge argument is refused instead
    // of being cut down to a small one that would pass.
    const std::int64_t first = StrToIntParam(args[0]);
    const std::int64_t n = StrToIntParam(args[1]);
    if (n > max_count || !PartWithin(first, n, data.DataSize()))
        return false;
    // The outputs are written only for an accepted range; after a false return they still hold
    // what the caller put there.
    start = static_cast<std::int32_t>(first);
    count = static_cast<std::int32_t>(n);
    return true;
}

// A read of a byte range of the window's capture: -110 without a window,
// -220 for a range the capture does not hold; else one reply,
// `text(data, start, count)`.
template <typename Text>
std::int32_t CaptureRangeQuery(const Args &args, Replies &response, const TRemoteSender &sender,
                               std::int64_t max_count, Text text)
{
    TCaptureManager *mng = CaptureOf(sender);
    if (mng == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    const TCaptureData &data = mng->Data();
    std::int32_t start = 0;
    std::int32_t count = 0;
    // A refused range returns before `text` runs, so the readers below work only on positions the
    // capture holds, and no partial reply is left behind.
    if (!ByteRange(args, max_count, data, start, count))
        return QV_SCPI_PARAMETER_ERROR;
    response.push_back(text(data, start, count));
    return 0;
}

std::int32_t DataRxd(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                     const TRemoteSender &sender)
{
    return CaptureRangeQuery(args, response, sender, kMaxRxdCount,
                             [](const TCaptureData &data, std::int32_t start, std::int32_t count) {
                                 static constexpr char kDigits[] = "0123456789ABCDEF";
                                 // The digits follow the prefix without separators, in capture
                                 // order: the bytes 0x0A and 0xFF read as "#H0AFF".
                                 std::string text = "#H";
                                 text.reserve(2 + 2 * static_cast<std::size_t>(count));
                                 for (std::int32_t p = start; p < start + count; ++p) {
                                     const std::uint8_t byte = data.GetRXD(p);
                                     // High half first: 0x3C gives '3', then 'C'.
                                     text += kDigits[byte >> 4];
                                     text += kDigits[byte & 0x0F];
                                 }
                                 return text;
                             });
}

std::int32_t DataRxc(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                     const TRemoteSender &sender)
{
    return CaptureRangeQuery(args, response, sender, kMaxRxcCount,
                             [](const TCaptureData &data, std::int32_t start, std::int32_t count) {
                                 std::string text = "#B";
                                 text.reserve(2 + static_cast<std::size_t>(count));
                                 // One character per captured byte, where a nonzero control value
                                 // counts as 1: the values 1, 0, 0 read as "#B100".
                                 for (std::int32_t p = start; p < start + count; ++p)
                                     text += data.GetRXC(p) != 0 ? '1' : '0';
                                 return text;
                             });
}

std::int32_t ExportItems(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                         const TRemoteSender &)
{
    // The selection lives in the application object and not in a window, so the sender plays no
    // part and every window's StoreCapture exports the same types.
    TMorveltMain *app = Application();
    if (app == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        // One reply per selected type, in slot order whatever order the command named them in.
        // With slots 0 and 3 selected the replies are LIBPCAP and TEXT_BYTES.
        for (std::size_t slot = 0; slot < kExportTypeNames.size(); ++slot)
            if (Has(app->RemoteCaptureExportTypes, static_cast<int>(slot)) && *kExportTypeNames[slot] != '\0')
                response.push_back(kExportTypeNames[slot]);
        return 0;
    }
    // Collected aside and stored only once every name is known, so one wrong name leaves the
    // former selection as it was. Naming a type twice just sets its bit again.
    TCaptureExportTypes types = 0;
    for (const std::string &name : args) {
        std::size_t slot = 0;
        // The unnamed slot is passed over before the comparison; otherwise an empty argument would
        // match it and select slot 2.
        while (slot < kExportTypeNames.size() &&
               (*kExportTypeNames[slot] == '\0' || !SameText(name, kExportTypeNames[slot])))
            ++slot;
        if (slot == kExportTypeNames.size())
            return QV_SCPI_PARAMETER_ERROR;
        types = static_cast<TCaptureExportTypes>(types | Bit(static_cast<int>(slot)));
    }
    // Reached with 0 when the command had no arguments: an empty selection is refused, not stored.
    if (types == 0)
        return QV_SCPI_PARAMETER_ERROR;
    app->RemoteCaptureExportTypes = types;
    return 0;
}

std::int32_t StoreCapture(TRemoteCommandType, const Args &args, Replies &, std::int32_t,
                          const TRemoteSender &sender)
{
    // Both are needed: the window supplies the capture, the application the file types chosen with
    // ExportItems.
    EthernetChannel *form = RemoteFormOf(sender);
    TMorveltMain *app = Application();
    if (form == nullptr || app == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 1);
    // The name becomes a file in the capture folder: nothing that reaches
    // elsewhere.
    if (!IsPlainCaptureName(args[0]))
        return QV_SCPI_PARAMETER_ERROR;
    TCaptureExportInfo info;
    info.FileTypes = app->RemoteCaptureExportTypes;
    info.SelectedRow = -1;
    SetCaptureExportSource(info, form);
    // Set after SetCaptureExportSource, so the name from the command is the one that stands.
    info.BaseName = args[0];
    // An export that reports failure becomes a system error; nothing is sent back in the replies
    // either way.
    return ExportCaptureData(form->CaptureMng().Data(), info) ? 0 : QV_SCPI_SYSTEM_ERROR;
}

constexpr TRemoteCommandTypes kQuery = kRemoteQuery;

// The handlers ignore the tag, hence 0 in each row, and no row has a decoder. The uses column
// decides what a header accepts: the CALCulate rows are queries only, the ITEM row reads and sets
// the export types, and the last row is a command only.
const TRemoteCommandRow kCaptureTable[] = {
    {":CALCulate:CAPTure:TRIGger", kQuery, 0, &Triggered, nullptr},
    {":CALCulate:CAPTure:DATA:TRIGger:POSition", kQuery, 0, &TriggerPosition, nullptr},
    {":CALCulate:CAPTure:DATA:SIZE", kQuery, 0, &DataSize, nullptr},
    {":CALCulate:CAPTure:DATA:RXD", kQuery, 0, &DataRxd, nullptr},
    {":CALCulate:CAPTure:DATA:RXC", kQuery, 0, &DataRxc, nullptr},
    {":MMEMory:STORe:CAPTure:ITEM", kRemoteBoth, 0, &ExportItems, nullptr},
    {":MMEMory:STORe:CAPTure", kRemoteCommand, 0, &StoreCapture, nullptr},
};

} // namespace

// Tells whether a name can be used as a single file name. It only looks at the text and does not
// ask the file system, so an existing file of that name makes no difference.
bool IsPlainCaptureName(const std::string &name)
{
    // Two dots in a row are refused anywhere, so "a..b" fails too, while "a.b" passes.
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    // Both kinds of slash count on every platform, and the colon keeps out drive prefixes such as
    // "C:". The cast makes bytes from 0x80 up compare as large values; as a signed char they would
    // be negative and be refused like control characters.
    for (const char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

std::span<const TRemoteCommandRow> CaptureCommandTable()
{
    // The table has static storage, so the span stays valid for the whole run.
    return kCaptureTable;
}

} // namespace ethernet
