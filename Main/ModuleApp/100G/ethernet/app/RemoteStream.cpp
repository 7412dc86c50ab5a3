// The stream commands: common stream settings, the per-stream items, the
// special stream headers, field modifiers and the recall of a stream file.
//
// Every command reads the 16 streams from the parameters, changes them and
// writes them all back. A command that fails leaves the parameters as they
// were before it: a refused setting packet must not leave values in the
// model that the module does not hold.
#include "app/RemoteCommands.h"

#include "app/EthernetChannel.h"
#include "app/EthernetParams.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "engine/StreamFiles.h"
#include "framework/AppBase.h"
#include "framework/CommonRemote.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include <algorithm>
#include <array>
#include <memory>

namespace ethernet
{

using namespace framework;

namespace
{

using Args = std::vector<std::string>;
using Replies = std::vector<std::string>;

// These two sizes bound both ends of the frame size range command, inclusive. The single frame
// size is a plain stream item and does not go through them.
constexpr int kMinFrameSize = 60;
constexpr int kMaxFrameSize = 32700;
// 14 bytes is a bare Ethernet header: two 6-byte MAC addresses and the 2-byte type. Shorter header
// texts are refused, and with frame BERT on this is also the longest one taken.
constexpr int kMinHeaderBytes = 14;

// The window's frame format definition; without a window (a decoder run
// over a parameter set) one built once for all.
const TFrameFormatDef &FrameDefOf(const TRemoteSender &sender)
{
    // Both tests are needed: a sender may have no window, and a window may not have its definition
    // yet. Either case falls through to the shared definition.
    if (const EthernetChannel *form = RemoteFormOf(sender); form != nullptr && form->FrameDef() != nullptr)
        return *form->FrameDef();
    // Built on first use and kept until the program ends, so the returned reference stays valid
    // for any caller. The language guarantees that a function-local static is initialised once,
    // even with concurrent first calls.
    static const std::unique_ptr<TFrameFormatDef> shared = BuildFrameFormatDef();
    return *shared;
}

// Binds the parameter set to the two functions that turn a stream and an item, or a stream, a
// modifier item and a slot, into a parameter number. Import, export and byte access in the stream
// code go through this object.
TStreamParams StreamParamsOf(TParamMgr &params)
{
    return TStreamParams(params, StreamParamID, StreamModifierParamID);
}

// Frame BERT narrows what the commands accept: only stream 1 can be selected or enabled, the
// header must be exactly 14 bytes, and some settings can only be repeated with the value they
// already have.
bool FrameBertOn(const TParamMgr &params)
{
    return params.GetIntValue(ID_FRAME_BERT, 0) != 0;
}

// The stream selected by 3841 "Stream ID", 0..15.
int CurrentStream(const TParamMgr &params)
{
    // The parameter counts from 1 and the code from 0. The clamp keeps a stray value usable as an
    // index: 0 gives stream index 0, 7 gives 6 and 20 gives 15.
    return static_cast<int>(std::clamp<std::int64_t>(params.GetIntValue(ID_STREAM_ID, 1), 1, kStreamCount)) -
           1;
}

// The 16 streams as the parameters hold them.
struct TStreams {
    // Params reaches the live parameters, while Data is a working copy. Changes to Data stay local
    // until ExportParams, so a handler can return early on a bad argument without having touched
    // the parameters.
    TStreamParams Params;
    TStreamData Data;
    // The definition is handed on by address, so it must outlive this object. That holds for both
    // sources used here, the window's own definition and the static one from FrameDefOf.
    TStreams(TParamMgr &params, const TFrameFormatDef &def)
        : Params(StreamParamsOf(params)),
          Data(AppInstance != nullptr ? AppInstance->StartupMode : 0, &def, nullptr)
    {
        // The frame BERT flag is set before the import, so that the entries are read in with the
        // mode already known.
        Data.FrameBERT = FrameBertOn(params);
        Data.ImportParams(Params);
    }
};

// What a stream handler works with: the call, the parameters, the window
// (never null for a command) and the selected stream.
struct TStreamCall {
    // Query or command. Most handlers branch on it first and answer a query without changing a
    // parameter.
    TRemoteCommandType Type;
    // The arguments and the reply list are references to the caller's objects, so a TStreamCall
    // must not be kept beyond the call it was made for.
    const Args &Arguments;
    Replies &Response;
    // Its meaning depends on the table row: a parameter number for the common settings, an item
    // number for the per-stream ones, a modifier index for VARiable3 to VARiable5, and 0 where the
    // handler needs none.
    std::int32_t Tag;
    const TRemoteSender &Sender;
    TParamMgr &Params;
    EthernetChannel *Form;
    // Zero-based index, taken once when the call starts. A stream ID command therefore takes
    // effect from the next command on.
    int Stream;
};
using TStreamHandler = std::int32_t (*)(TStreamCall &call);

// A handler through the tables' guard, on the selected stream.
template <TStreamHandler Body>
std::int32_t StreamHandler(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                           const TRemoteSender &sender)
{
    // The handler is a template argument, so each instance is an ordinary function whose address
    // fits the command table. The lambda captures by reference, which works because the body runs
    // within this call.
    return RunGuarded(type, sender, [&](TParamMgr &params, EthernetChannel *form) {
        TStreamCall call{type, args, response, tag, sender, params, form, CurrentStream(params)};
        return Body(call);
    });
}

// Clears `ok` on a value outside the inclusive range but does not set it, so several checks can
// share one flag that the caller starts at true. The value is returned even when it is out of
// range, so callers must look at `ok` before relying on it.
std::int64_t IntInRange(const std::string &text, std::int64_t min, std::int64_t max, bool &ok)
{
    const std::int64_t v = StrToIntParam(text);
    ok = ok && v >= min && v <= max;
    return v;
}

// Throws for an unknown number instead of returning an empty text, so a reply cannot silently lose
// a field and shift those after it. StreamSettingsDecoder catches this exception.
std::string RemoteValueOf(const TParamMgr &params, std::uint16_t id)
{
    const TParameter *p = params.FindFromID(id);
    if (p == nullptr)
        throw EParameterError("Unknown parameter " + std::to_string(id));
    return p->RemoteValue();
}

// Appends to `response` in the order of `items`, which is the order the controller sees. If an
// item is unknown the exception leaves the earlier values in the list.
void ReplyItems(const TParamMgr &params, int s, std::initializer_list<int> items, Replies &response)
{
    for (int k : items)
        response.push_back(RemoteValueOf(params, StreamParamID(s, k)));
}

// Writes the streams back and sends them; -310 when the module refuses.
std::int32_t WriteAndSend(EthernetChannel &form, TParamMgr &params, TStreams &streams, unsigned flags,
                          bool clear_resolve)
{
    // The export has to come first: SendStreamGroups is given the parameters, not the working
    // copy, so anything not exported would not be sent.
    streams.Data.ExportParams(streams.Params);
    return SendStreamGroups(form, params, flags, clear_resolve) ? 0 : QV_SCPI_SYSTEM_ERROR;
}

// ---- Queries shared by the handlers and the decoder ---------------------------------

std::string FixedGapText(const TParamMgr &params, int s)
{
    // The gap is stored as whole bytes plus a fraction in 1/65536 byte. For example 12 and 32768
    // give 12 + 32768 / 65536 = 12.5.
    const double gap =
        static_cast<double>(params.GetIntValue(StreamParamID(s, stream_item::kGapByteInt), 0)) +
        static_cast<double>(params.GetIntValue(StreamParamID(s, stream_item::kGapByteFrac), 0)) / 65536.0;
    return RealToParamStr(0, 5, gap);
}

// An imported header has no list of protocol headers to name, so it is reported as CUSTOM, the
// same word NormalizeHeaderFormat accepts in a command.
std::string HeaderFormatText(TStreamEntry &entry)
{
    if (entry.HeaderPattern.IsImported())
        return QuoteParamStr("CUSTOM");
    return HeaderFormatReply(entry.GetHeaderFormat());
}

// The buffer has the largest pattern size, but only the bytes the entry reports as exported go
// into the text.
std::string RawHeaderText(TStreamEntry &entry)
{
    std::array<std::uint8_t, kMaxPatternBytes> bytes{};
    const int count = entry.ExportPatternData(bytes);
    return BytesToHexParam(bytes, static_cast<std::size_t>(count), 0);
}

// Bytes 0..2 of item 144 "Modifier Order" name the slot of each modifier
// when they are a permutation of 0, 1, 2; otherwise modifier m is slot m.
int ModifierSlot(TStreamParams &streams, int s, int m)
{
    // The stored bytes run from slot to modifier and the search below inverts them. With 2, 0, 1
    // modifier 0 is in slot 1, modifier 1 in slot 2 and modifier 2 in slot 0.
    std::array<std::uint8_t, 8> order{};
    streams.LoadBytes(s, modifier_item::kOrder, 3, order, 0);
    std::array<bool, 3> seen{};
    for (int i = 0; i < 3; ++i) {
        // The range test must stand before the lookup, because the byte is used as an index into
        // `seen`. A repeated byte such as in 0, 0, 1 also makes the order unusable, and then each
        // modifier is taken to be in its own slot.
        if (order[static_cast<std::size_t>(i)] > 2 || seen[order[static_cast<std::size_t>(i)]])
            return m;
        seen[order[static_cast<std::size_t>(i)]] = true;
    }
    for (int i = 0; i < 3; ++i)
        if (order[static_cast<std::size_t>(i)] == m)
            return i;
    return m;
}

// Two numberings meet here: type and field name are read from the parameters by slot, while the
// imported entry is indexed by the modifier itself. Mixing them up would report another modifier's
// values whenever the order is not 0, 1, 2.
void ReplyModifier(TParamMgr &params, TStreams &streams, int s, int m, Replies &response)
{
    const int slot = ModifierSlot(streams.Params, s, m);
    const auto *type = dynamic_cast<const TListParameter *>(
        params.FindFromID(StreamModifierParamID(s, modifier_item::kType, slot)));
    if (type == nullptr)
        throw EParameterError("Unknown modifier type");
    response.push_back(type->RemoteValue());
    // A fixed modifier has no range, so its reply is the type alone. The others reply seven
    // values, in the order in which the command takes them.
    if (type->SelectedValue() == ctFixed)
        return;
    std::string name =
        UnquoteParamStr(RemoteValueOf(params, StreamModifierParamID(s, modifier_item::kFieldName, slot)));
    // An empty field name means the modifier is not tied to a header field. It is reported as TOP,
    // the word SetCountedRange expects for an imported header.
    response.push_back(name.empty() ? "TOP" : name);
    const TFieldModifier &mod = streams.Data.Entry(s).Modifiers[static_cast<std::size_t>(m)];
    for (std::int64_t v :
         {std::int64_t{mod.Offset}, std::int64_t{mod.Length}, mod.MinValue, mod.MaxValue, mod.StepValue})
        response.push_back(std::to_string(v));
}

// A query of stream items: no arguments, their remote values.
std::int32_t ReplyStreamItems(TStreamCall &c, std::initializer_list<int> items)
{
    CheckParamCount(c.Arguments, 0);
    ReplyItems(c.Params, c.Stream, items, c.Response);
    return 0;
}

// Both limits are inclusive and come from the entry itself, so they must be asked of the stream
// being changed.
bool GapInRange(const TStreamEntry &entry, double bytes)
{
    return bytes >= static_cast<double>(entry.MinGapBytes()) &&
           bytes <= static_cast<double>(entry.MaxGapBytes());
}

// ---- Common stream settings ----------------------------------------------------------

std::int32_t CommonSetting(TStreamCall &c)
{
    // The tag is the parameter number here, so a query needs no stream data and goes straight to
    // the general handler.
    if (c.Type != rcCommand)
        return ParamCommandHandler(c.Type, c.Arguments, c.Response, c.Tag, c.Sender);
    const auto id = static_cast<std::uint16_t>(c.Tag);
    Args value = c.Arguments;
    // FRAME is another word for REPEAT. It is replaced before the frame BERT check, which compares
    // the argument with the stored value, so either word is recognised as no change.
    if (id == ID_DURATION_TYPE && value.size() == 1 && SameText(value[0], "FRAME"))
        value[0] = "REPEAT";
    if ((id == ID_DURATION_TYPE || id == ID_TEST_PATTERN) && !FrameBertAllows(c.Params, id, value))
        return QV_SCPI_SYSTEM_ERROR;
    CheckParamCount(value, 1);
    TStreams streams(c.Params, FrameDefOf(c.Sender));
    // The control unit reset is exported before the general handler runs, so the parameters
    // already carry it when the new value is set.
    streams.Data.ResetControlUnit();
    streams.Data.ExportParams(streams.Params);
    const std::int32_t result = ParamCommandHandler(c.Type, value, c.Response, c.Tag, c.Sender);
    // The duration type has a second parameter, which follows only after the command has
    // succeeded. It gets the translated word, so FRAME arrives there as REPEAT.
    if (result == 0 && id == ID_DURATION_TYPE)
        if (TParameter *ui = c.Params.FindFromID(ID_DURATION_TYPE_UI))
            ui->SetRemoteValue(value[0]);
    return result;
}

// ---- Per-stream items ----------------------------------------------------------------

bool IsLockedItem(int item)
{
    // Items that frame BERT holds fixed: burst, the variation types of both MAC addresses, and the
    // test frame. StreamItem still accepts a command for them that repeats the present value.
    return item == stream_item::kBurst || item == stream_item::kSA + 1 || item == stream_item::kDA + 1 ||
           item == stream_item::kTestFrame;
}

std::int32_t StreamItem(TStreamCall &c)
{
    // The tag is an item number and has to be combined with the selected stream to get the
    // parameter number.
    const std::uint16_t id = StreamParamID(c.Stream, c.Tag);
    TParameter *p = c.Params.FindFromID(id);
    if (p == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (c.Type == rcQuery)
        return ReplyStreamItems(c, {c.Tag});
    if (IsLockedItem(c.Tag) && !FrameBertAllows(c.Params, id, c.Arguments))
        return QV_SCPI_SYSTEM_ERROR;
    CheckParamCount(c.Arguments, 1);
    if (c.Tag == stream_item::kBurstGap) {
        // The stream's own gap limits, not raised to them by the rebuild.
        TStreams streams(c.Params, FrameDefOf(c.Sender));
        const TStreamEntry &entry = streams.Data.Entry(c.Stream);
        const std::int64_t gap = StrToIntParam(c.Arguments[0]);
        if (gap < entry.MinGapBytes() || gap > entry.MaxGapBytes())
            return QV_SCPI_PARAMETER_ERROR;
    }
    // The value goes straight into the parameter, and CommitStreamChange then rebuilds all streams
    // from the parameters. The order matters: a rebuild before this line would not see the new
    // value.
    p->SetRemoteValue(c.Arguments[0]);
    return CommitStreamChange(*c.Form, c.Params);
}

// ---- Special stream headers ----------------------------------------------------------

std::int32_t StreamEnable(TStreamCall &c)
{
    if (c.Type == rcQuery) {
        CheckParamCount(c.Arguments, 0);
        // Replies the one-based numbers of the enabled streams. With none enabled the list stays
        // empty and the query still succeeds.
        for (int s = 0; s < kStreamCount; ++s)
            if (c.Params.GetIntValue(StreamParamID(s, stream_item::kEnable), 0) != 0)
                c.Response.push_back(std::to_string(s + 1));
        return 0;
    }
    if (c.Arguments.empty())
        return QV_SCPI_PARAMETER_ERROR;
    // The command gives the complete set, not a change to it: streams that are not named end up
    // disabled. The order and repeats do not matter, so 3,1,3 enables streams 1 and 3.
    std::array<bool, kStreamCount> enable{};
    for (const std::string &a : c.Arguments) {
        bool ok = true;
        const std::int64_t n = IntInRange(a, 1, kStreamCount, ok);
        if (!ok)
            return QV_SCPI_PARAMETER_ERROR;
        enable[static_cast<std::size_t>(n - 1)] = true;
    }
    // With frame BERT on the only list accepted is one that amounts to stream 1 alone. Counting
    // the flags instead of the arguments lets 1,1 pass as well.
    if (FrameBertOn(c.Params) && (std::count(enable.begin(), enable.end(), true) != 1 || !enable[0]))
        return QV_SCPI_PARAMETER_ERROR;
    TStreams streams(c.Params, FrameDefOf(c.Sender));
    for (int s = 0; s < kStreamCount; ++s)
        streams.Data.Entry(s).Enabled = enable[static_cast<std::size_t>(s)];
    streams.Data.ResetControlUnit();
    // Flags 0 leave out the protocol and modifier groups, since enabling a stream changes neither
    // its header nor its modifiers.
    return WriteAndSend(*c.Form, c.Params, streams, 0, true);
}

std::int32_t StreamID(TStreamCall &c)
{
    if (c.Params.FindFromID(ID_STREAM_ID) == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (c.Type == rcQuery) {
        CheckParamCount(c.Arguments, 0);
        c.Response.push_back(RemoteValueOf(c.Params, ID_STREAM_ID));
        return 0;
    }
    CheckParamCount(c.Arguments, 1);
    bool ok = true;
    // With frame BERT on the upper limit drops to 1, so no other stream can become the target of
    // later commands.
    const std::int64_t n = IntInRange(c.Arguments[0], 1, FrameBertOn(c.Params) ? 1 : kStreamCount, ok);
    if (!ok)
        return QV_SCPI_PARAMETER_ERROR;
    // Selecting a stream sends nothing to the module. It only changes what CurrentStream returns
    // for the commands that follow.
    c.Params.SetIntValue(ID_STREAM_ID, n);
    return 0;
}

std::int32_t FrameSizeRange(TStreamCall &c)
{
    if (c.Type == rcQuery)
        return ReplyStreamItems(c, {stream_item::kFrameSizeMin, stream_item::kFrameSizeMax});
    CheckParamCount(c.Arguments, 2);
    bool ok = true;
    const std::int64_t a = IntInRange(c.Arguments[0], kMinFrameSize, kMaxFrameSize, ok);
    const std::int64_t b = IntInRange(c.Arguments[1], kMinFrameSize, kMaxFrameSize, ok);
    if (!ok)
        return QV_SCPI_PARAMETER_ERROR;
    // The two sizes may come in either order: 1518,64 is stored as minimum 64 and maximum 1518.
    c.Params.SetIntValue(StreamParamID(c.Stream, stream_item::kFrameSizeMin), std::min(a, b));
    c.Params.SetIntValue(StreamParamID(c.Stream, stream_item::kFrameSizeMax), std::max(a, b));
    return CommitStreamChange(*c.Form, c.Params);
}

std::int32_t FrameSize(TStreamCall &c)
{
    CheckParamCount(c.Arguments, 0);
    TStreams streams(c.Params, FrameDefOf(c.Sender));
    const TStreamEntry &entry = streams.Data.Entry(c.Stream);
    // The reply gives the size in use, not just the configured one. If 64 is configured but the
    // entry needs 78, the reply is 78. With a size type other than 0 both ends of the range are
    // raised in the same way.
    const int effective = entry.EffectiveFrameSize();
    if (entry.FrameSizeType != 0) {
        c.Response.push_back(std::to_string(std::max(entry.FrameSizeMin, effective)));
        c.Response.push_back(std::to_string(std::max(entry.FrameSizeMax, effective)));
    } else {
        c.Response.push_back(std::to_string(std::max(entry.FrameSizeValue, effective)));
    }
    return 0;
}

// Writes the streams back as `gap_type` ("Gap Settings Type") says, then
// puts item 5 back as it was: the gap command changes one gap, not the type.
void ExportGap(TStreams &streams, TParamMgr &params, int s, int gap_type)
{
    TStreamEntry &entry = streams.Data.Entry(s);
    const int type_before = entry.GapSizeType;
    // The type is changed only for the duration of the export, so that the gap is written in the
    // form the command set. Afterwards it has to be restored in both places, because the export
    // has put the temporary type into the parameters too.
    entry.GapSizeType = gap_type;
    streams.Data.ExportParams(streams.Params);
    entry.GapSizeType = type_before;
    params.SetIntValue(StreamParamID(s, stream_item::kGapSizeType), type_before);
}

std::int32_t GapValue(TStreamCall &c)
{
    if (c.Type == rcQuery) {
        CheckParamCount(c.Arguments, 0);
        c.Response.push_back(FixedGapText(c.Params, c.Stream));
        return 0;
    }
    CheckParamCount(c.Arguments, 1);
    const double gap = StrToRealParam(c.Arguments[0]);
    TStreams streams(c.Params, FrameDefOf(c.Sender));
    TStreamEntry &entry = streams.Data.Entry(c.Stream);
    // Checked before anything is changed or exported, so a refused gap leaves the parameters
    // alone.
    if (!GapInRange(entry, gap))
        return QV_SCPI_PARAMETER_ERROR;
    streams.Data.ResetControlUnit();
    // The input value and the byte value get the same number, because the command gives the gap in
    // bytes. Setting only one would leave the entry with two different gaps.
    entry.GapInputValue = gap;
    entry.GapByteValue = gap;
    ExportGap(streams, c.Params, c.Stream, 0);
    // A gap does not alter the headers, so the protocol and modifier groups are left out and
    // resolved addresses are kept.
    return SendStreamGroups(*c.Form, c.Params, 0, false) ? 0 : QV_SCPI_SYSTEM_ERROR;
}

std::int32_t GapRange(TStreamCall &c)
{
    if (c.Type == rcQuery)
        return ReplyStreamItems(c, {stream_item::kGapByteMinInt, stream_item::kGapByteMaxInt});
    CheckParamCount(c.Arguments, 2);
    const double a = StrToRealParam(c.Arguments[0]);
    const double b = StrToRealParam(c.Arguments[1]);
    TStreams streams(c.Params, FrameDefOf(c.Sender));
    TStreamEntry &entry = streams.Data.Entry(c.Stream);
    // Both ends must lie within the limits on their own. Their order is free, since the smaller
    // one becomes the minimum below.
    if (!GapInRange(entry, a) || !GapInRange(entry, b))
        return QV_SCPI_PARAMETER_ERROR;
    streams.Data.ResetControlUnit();
    entry.GapInputMin = entry.GapByteMin = std::min(a, b);
    entry.GapInputMax = entry.GapByteMax = std::max(a, b);
    ExportGap(streams, c.Params, c.Stream, 1);
    return SendStreamGroups(*c.Form, c.Params, 0, false) ? 0 : QV_SCPI_SYSTEM_ERROR;
}

// Tag 16 (destination) or 21 (source): offset, length and count of the
// address variation.
std::int32_t AddressRange(TStreamCall &c)
{
    if (c.Type == rcQuery)
        return ReplyStreamItems(c, {c.Tag, c.Tag + 1, c.Tag + 2});
    CheckParamCount(c.Arguments, 3);
    bool ok = true;
    const std::int64_t offset = IntInRange(c.Arguments[0], 0, 5, ok);
    // Each limit depends on the argument before it, so a failed check stops the next one;
    // otherwise a bad length could make the shift below invalid. Offset 4 leaves 6 - 4 = 2 bytes,
    // and a length of 2 allows a count up to 1 << 16 = 65536. The longest length, 6, gives 1 <<
    // 48, which still fits in 64 bits.
    const std::int64_t length = ok ? IntInRange(c.Arguments[1], 1, 6 - offset, ok) : 0;
    const std::int64_t count = ok ? IntInRange(c.Arguments[2], 1, std::int64_t{1} << (8 * length), ok) : 0;
    if (!ok)
        return QV_SCPI_PARAMETER_ERROR;
    // Offset, length and count are neighbouring items, so the tag of the first one serves both
    // addresses. The query above replies them in the same order.
    c.Params.SetIntValue(StreamParamID(c.Stream, c.Tag), offset);
    c.Params.SetIntValue(StreamParamID(c.Stream, c.Tag + 1), length);
    c.Params.SetIntValue(StreamParamID(c.Stream, c.Tag + 2), count);
    return CommitStreamChange(*c.Form, c.Params);
}

std::int32_t EtherType(TStreamCall &c)
{
    TStreams streams(c.Params, FrameDefOf(c.Sender));
    TStreamEntry &entry = streams.Data.Entry(c.Stream);
    if (c.Type == rcQuery) {
        CheckParamCount(c.Arguments, 0);
        // The type is stored high byte first, as on the wire: bytes 08 and 00 are reported as
        // #H0800.
        const int value = entry.HeaderPattern.Data[0] << 8 | entry.HeaderPattern.Data[1];
        c.Response.push_back("#H" + IntToHex(value, 4));
        return 0;
    }
    CheckParamCount(c.Arguments, 1);
    bool ok = true;
    const std::int64_t value = IntInRange(c.Arguments[0], 0, 0xFFFF, ok);
    if (!ok)
        return QV_SCPI_PARAMETER_ERROR;
    entry.HeaderPattern.SetEtherType(static_cast<std::uint16_t>(value));
    // The new type can change what the bytes after it mean, so the entry is told before the
    // streams are exported.
    entry.FormatChanged();
    streams.Data.ResetControlUnit();
    // Header changes send the protocol and modifier groups too, and drop the resolved addresses,
    // which were found for the old header.
    return WriteAndSend(*c.Form, c.Params, streams, kSendGroup52 | kSendGroup50, true);
}

// The "#H" header bytes of a PATTern or HEADer command; false for a count
// the stream cannot take.
bool HeaderBytes(const TParamMgr &params, const std::string &text, std::vector<std::uint8_t> &bytes)
{
    std::array<std::uint8_t, kMaxPatternBytes> buffer{};
    const int count = HexParamToBytes(text, buffer, 0);
    // The count is checked before the copy, so `bytes` is changed only when the function returns
    // true. With frame BERT on exactly 14 bytes are accepted.
    if (count < kMinHeaderBytes || count > kMaxPatternBytes ||
        (FrameBertOn(params) && count != kMinHeaderBytes))
        return false;
    bytes.assign(buffer.begin(), buffer.begin() + count);
    return true;
}

std::int32_t HeaderPatternCmd(TStreamCall &c)
{
    TStreams streams(c.Params, FrameDefOf(c.Sender));
    TStreamEntry &entry = streams.Data.Entry(c.Stream);
    if (c.Type == rcQuery) {
        CheckParamCount(c.Arguments, 0);
        c.Response.push_back(RawHeaderText(entry));
        return 0;
    }
    CheckParamCount(c.Arguments, 1);
    std::vector<std::uint8_t> bytes;
    // The length check must stay first, because it also fills `bytes` for the import. A pattern
    // the entry refuses has changed only the working copy, which is dropped on return.
    if (!HeaderBytes(c.Params, c.Arguments[0], bytes) || !entry.ImportPatternData(bytes, true))
        return QV_SCPI_PARAMETER_ERROR;
    streams.Data.ResetControlUnit();
    return WriteAndSend(*c.Form, c.Params, streams, kSendGroup52 | kSendGroup50, true);
}

std::int32_t Header(TStreamCall &c)
{
    const TFrameFormatDef &def = FrameDefOf(c.Sender);
    TStreams streams(c.Params, def);
    TStreamEntry &entry = streams.Data.Entry(c.Stream);
    if (c.Type == rcQuery) {
        CheckParamCount(c.Arguments, 0);
        c.Response.push_back(HeaderFormatText(entry));
        c.Response.push_back(RawHeaderText(entry));
        return 0;
    }
    CheckParamCount(c.Arguments, 2);
    std::vector<std::uint8_t> bytes;
    std::string format = c.Arguments[0];
    if (!HeaderBytes(c.Params, c.Arguments[1], bytes) || !NormalizeHeaderFormat(format, def))
        return QV_SCPI_PARAMETER_ERROR;
    // NormalizeHeaderFormat returns true with an empty text for a custom header, so empty means
    // custom here and not a missing argument.
    const bool custom = format.empty();
    // The kind of header is settled before the bytes are imported, so the import below already
    // works on the entry's new format.
    if (custom)
        entry.HeaderPattern.MakeImported();
    else
        entry.SetHeaderFormat(format);
    if (!entry.ImportPatternData(bytes, custom))
        return QV_SCPI_PARAMETER_ERROR;
    streams.Data.ResetControlUnit();
    return WriteAndSend(*c.Form, c.Params, streams, kSendGroup52 | kSendGroup50, true);
}

// The counted range of a modifier that counts (arguments 1..6: field name,
// offset, length, start, end, step) within its field's limits; false for
// any argument outside them.
bool SetCountedRange(TStreamEntry &entry, TFieldModifier &mod, int set_type, const Args &args)
{
    // An imported header has no named fields, so only TOP is accepted and the modifier is tied to
    // none. Otherwise the field must exist in the stream's present header, which means the header
    // has to be set before its modifiers.
    if (entry.HeaderPattern.IsImported()) {
        if (!SameText(args[1], "TOP"))
            return false;
        mod.SetField(nullptr);
    } else {
        const TFieldData *field = entry.FindField(UpperCase(args[1]));
        if (field == nullptr)
            return false;
        mod.SetField(field);
    }
    mod.SetType = set_type;
    bool ok = true;
    // The limits are asked of the modifier itself, after its field, type and earlier values are
    // stored. The order offset, length, range, step must therefore be kept. A value out of range
    // may be stored here, but the caller then gives up the whole working copy.
    mod.Offset = static_cast<int>(IntInRange(args[2], mod.OffsetMin(), mod.OffsetMax(), ok));
    if (ok)
        mod.Length = static_cast<int>(IntInRange(args[3], mod.LengthMin(), mod.LengthMax(), ok));
    if (ok) {
        mod.MinValue = IntInRange(args[4], mod.RangeValueMin(), mod.RangeValueMax(), ok);
        mod.MaxValue = IntInRange(args[5], mod.RangeValueMin(), mod.RangeValueMax(), ok);
    }
    if (ok)
        mod.StepValue = IntInRange(args[6], mod.RangeStepMin(), mod.RangeStepMax(), ok);
    std::string message;
    // Values that are each within their limits can still clash, so the entry is validated as a
    // whole as well. A negative result is a refusal; the message text is not passed on.
    return ok && entry.Validate(message) >= 0;
}

// Tag = modifier 0..2 (the VARiable headers 3, 4 and 5).
std::int32_t Modifier(TStreamCall &c)
{
    if (c.Tag < 0 || c.Tag >= kModifierCount)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    TStreams streams(c.Params, FrameDefOf(c.Sender));
    if (c.Type == rcQuery) {
        CheckParamCount(c.Arguments, 0);
        ReplyModifier(c.Params, streams, c.Stream, c.Tag, c.Response);
        return 0;
    }
    if (c.Arguments.empty() || c.Arguments.size() > 7)
        return QV_SCPI_PARAMETER_ERROR;
    // The slot is needed only to find the list parameter that knows the type names. The entry's
    // modifiers are indexed by the tag directly.
    const int slot = ModifierSlot(streams.Params, c.Stream, c.Tag);
    const auto *type_list = dynamic_cast<const TListParameter *>(
        c.Params.FindFromID(StreamModifierParamID(c.Stream, modifier_item::kType, slot)));
    if (type_list == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    const int index = type_list->FindMnemonic(c.Arguments[0]);
    if (index < 0)
        return QV_SCPI_PARAMETER_ERROR;
    TStreamEntry &entry = streams.Data.Entry(c.Stream);
    TFieldModifier &mod = entry.Modifiers[static_cast<std::size_t>(c.Tag)];
    const int set_type = type_list->ItemValue(index);
    // A fixed modifier takes the type alone and the others need all seven arguments, so any count
    // between the two is refused.
    if (set_type == ctFixed) {
        if (c.Arguments.size() != 1)
            return QV_SCPI_PARAMETER_ERROR;
        mod.SetType = ctFixed;
    } else if (c.Arguments.size() != 7 || !SetCountedRange(entry, mod, set_type, c.Arguments)) {
        return QV_SCPI_PARAMETER_ERROR;
    }
    streams.Data.ExportParams(streams.Params);
    // Only the modifier group is added to the two groups that are sent every time. The header
    // bytes stay as they are, so resolved addresses are kept.
    return SendStreamGroups(*c.Form, c.Params, kSendGroup50, false) ? 0 : QV_SCPI_SYSTEM_ERROR;
}

// A name a controller gives must stay inside the stream setting folder.
bool IsPlainFileName(const std::string &name)
{
    std::string checked = name;
    // Periods are allowed in names, so two in a row need their own test; it also refuses a
    // harmless name like a..b. The check works on a copy, so the caller's name stays as given.
    return !name.empty() && IsValidFileNameText(checked, kFileNameAllowPeriod) &&
           name.find("..") == std::string::npos;
}

std::int32_t Recall(TStreamCall &c)
{
    const Args &args = c.Arguments;
    CheckParamCount(args.size(), 1, 2);
    std::string extension;
    // The second argument names the module type whose files are meant and picks the extension.
    // Without it the application's own extension is used.
    if (args.size() == 2) {
        if (SameText(args[1], "E40G"))
            extension = ".E4";
        else if (SameText(args[1], "E100G"))
            extension = ".E10";
        else
            return QV_SCPI_PARAMETER_ERROR;
    } else {
        extension = std::string(".") + (AppInstance != nullptr ? AppInstance->DefaultFileExtension : "");
    }
    if (!IsPlainFileName(args[0]))
        return QV_SCPI_PARAMETER_ERROR;
    TStreams streams(c.Params, FrameDefOf(c.Sender));
    // A file that cannot be read or holds unusable values is reported as a system error, while a
    // bad name or module type above is a parameter error.
    try {
        LoadStreamSettingFile(ReadChannelSettings, SettingFolder() + args[0] + extension, streams.Params,
                              streams.Data);
    } catch (const EStreamError &) {
        return QV_SCPI_SYSTEM_ERROR;
    } catch (const EParameterError &) {
        return QV_SCPI_SYSTEM_ERROR;
    }
    // The loaded values are brought up to date before they are exported, because WriteAndSend
    // writes the streams as they stand.
    streams.Data.Update();
    return WriteAndSend(*c.Form, c.Params, streams, kSendGroup52 | kSendGroup50, true);
}

// ---- The table --------------------------------------------------------------------

constexpr TRemoteCommandHandler kCommon = &StreamHandler<&CommonSetting>;
// One handler serves all plain stream items; the row's tag tells it which one.
constexpr TRemoteCommandHandler kItem = &StreamHandler<&StreamItem>;

// Rows without a handler or without a decoder carry nullptr there. STReam:ENABle has two rows for
// this reason: the first handles the command, the second supplies the text for all stream settings
// through StreamSettingsDecoder. DURation:FRAMes sets the same parameter as DURation:REPeat:COUNt
// and has no decoder, so the count is not written out twice.
const TRemoteCommandRow kStreamTable[] = {
    {":SOURce:STReam:TYPE", kRemoteBoth, ID_TRANSMISSION_TYPE, kCommon, &ParamDecoder},
    {":SOURce:STReam:DURation:TYPE", kRemoteBoth, ID_DURATION_TYPE, kCommon, &ParamDecoder},
    {":SOURce:STReam:DURation:REPeat:COUNt", kRemoteBoth, ID_DURATION_COUNT, kCommon, &ParamDecoder},
    {":SOURce:TPATtern:TYPE", kRemoteBoth, ID_TEST_PATTERN, kCommon, &ParamDecoder},
    {":SOURce:TPATtern:WORD", kRemoteBoth, ID_TEST_PATTERN_WORD16, kCommon, &ParamDecoder},
    {":SOURce:STReam:DURation:FRAMes", kRemoteBoth, ID_DURATION_COUNT, kCommon, nullptr},

    {":SOURce:STReam:FSIZe:TYPE", kRemoteBoth, stream_item::kFrameSizeType, kItem, nullptr},
    {":SOURce:STReam:FSIZe:VALue", kRemoteBoth, stream_item::kFrameSizeValue, kItem, nullptr},
    {":SOURce:STReam:CONTrol:TYPE", kRemoteBoth, stream_item::kGapSizeType, kItem, nullptr},
    {":SOURce:STReam:COUNt", kRemoteBoth, stream_item::kFrameCount, kItem, nullptr},
    {":SOURce:STReam:BURSt:ENABle", kRemoteBoth, stream_item::kBurst, kItem, nullptr},
    {":SOURce:STReam:BURSt:CONTrol:VALue", kRemoteBoth, stream_item::kBurstGap, kItem, nullptr},
    {":SOURce:STReam:BURSt:SIZE", kRemoteBoth, stream_item::kBurstSize, kItem, nullptr},
    {":SOURce:STReam:HEADer:ETHer:SA", kRemoteBoth, stream_item::kSA, kItem, nullptr},
    {":SOURce:STReam:HEADer:VARiable2:TYPE", kRemoteBoth, stream_item::kSA + 1, kItem, nullptr},
    {":SOURce:STReam:HEADer:ETHer:DA", kRemoteBoth, stream_item::kDA, kItem, nullptr},
    {":SOURce:STReam:HEADer:VARiable1:TYPE", kRemoteBoth, stream_item::kDA + 1, kItem, nullptr},
    {":SOURce:STReam:ERRor:TYPE", kRemoteBoth, stream_item::kErrorInsertion, kItem, nullptr},
    {":SOURce:STReam:TFRame:ENABle", kRemoteBoth, stream_item::kTestFrame, kItem, nullptr},
    {":SOURce:STReam:TFRame:FID", kRemoteBoth, stream_item::kFlowID, kItem, nullptr},

    {":SOURce:STReam:ENABle", kRemoteBoth, 0, &StreamHandler<&StreamEnable>, nullptr},
    {":SOURce:STReam:ENABle", kRemoteBoth, StreamParamID(0, stream_item::kEnable), nullptr,
     &StreamSettingsDecoder},
    {":SOURce:STReam:ID", kRemoteBoth, 0, &StreamHandler<&StreamID>, nullptr},
    {":SOURce:STReam:FSIZe:RANGe", kRemoteBoth, 0, &StreamHandler<&FrameSizeRange>, nullptr},
    {":SOURce:STReam:FSIZe", kRemoteQuery, 0, &StreamHandler<&FrameSize>, nullptr},
    {":SOURce:STReam:CONTrol:VALue", kRemoteBoth, 0, &StreamHandler<&GapValue>, nullptr},
    {":SOURce:STReam:CONTrol:RANGe", kRemoteBoth, 0, &StreamHandler<&GapRange>, nullptr},
    {":SOURce:STReam:HEADer:VARiable1:RANGe", kRemoteBoth, stream_item::kDA + 2,
     &StreamHandler<&AddressRange>, nullptr},
    {":SOURce:STReam:HEADer:VARiable2:RANGe", kRemoteBoth, stream_item::kSA + 2,
     &StreamHandler<&AddressRange>, nullptr},
    {":SOURce:STReam:HEADer:ETHer:TYPE", kRemoteBoth, 0, &StreamHandler<&EtherType>, nullptr},
    {":SOURce:STReam:HEADer:PATTern", kRemoteBoth, 0, &StreamHandler<&HeaderPatternCmd>, nullptr},
    {":SOURce:STReam:HEADer", kRemoteBoth, 0, &StreamHandler<&Header>, nullptr},
    {":SOURce:STReam:HEADer:VARiable3", kRemoteBoth, 0, &StreamHandler<&Modifier>, nullptr},
    {":SOURce:STReam:HEADer:VARiable4", kRemoteBoth, 1, &StreamHandler<&Modifier>, nullptr},
    {":SOURce:STReam:HEADer:VARiable5", kRemoteBoth, 2, &StreamHandler<&Modifier>, nullptr},
    {":MMEMory:STReam:RECall", kRemoteCommand, 0, &StreamHandler<&Recall>, nullptr},
};

} // namespace

// The view points at a static table, so it stays valid for the whole run.
std::span<const TRemoteCommandRow> StreamCommandTable()
{
    return kStreamTable;
}

void RegisterStreamCommands(TAppRemote &remote, int)
{
    RegisterCommandTable(remote, StreamCommandTable());
}

bool SendStreamGroups(EthernetChannel &form, TParamMgr &params, unsigned flags, bool clear_resolve)
{
    // A parameter error while sending counts as a refusal, so callers have only one kind of
    // failure to handle.
    const auto send = [&form, &params](std::uint32_t group) {
        try {
            return form.SendParameters(group, params, true);
        } catch (const EParameterError &) {
            return false;
        }
    };
    // The first refusal ends the sequence, so later groups are not sent on top of one the module
    // did not take. The stream group comes last, after the groups with its headers, modifiers and
    // extensions.
    if ((flags & kSendGroup52) != 0 && !send(SETID_STREAM_PROTOCOL))
        return false;
    if ((flags & kSendGroup50) != 0 && !send(SETID_STREAM_MODIFIER))
        return false;
    if (!send(SETID_STREAM_EXT))
        return false;
    const bool result = send(SETID_STREAM);
    form.OnSettingChanged(static_cast<std::int32_t>(SETID_STREAM), true);
    if (clear_resolve)
        form.ArpResovleMng().Data().ClearArpResolveDataAll(false, false);
    return result;
}

std::int32_t CommitStreamChange(EthernetChannel &form, TParamMgr &params)
{
    // Unlike the handlers, this does not fall back to the shared definition: the window must have
    // its own before a change can be sent.
    if (form.FrameDef() == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    // Callers set the parameters first. Building the streams anew picks those changes up, Update
    // brings the dependent values in line, and an entry left with an error stops the command
    // before anything is exported or sent.
    TStreams streams(params, *form.FrameDef());
    streams.Data.ResetControlUnit();
    streams.Data.Update();
    if (streams.Data.HasError())
        return QV_SCPI_SYSTEM_ERROR;
    return WriteAndSend(form, params, streams, kSendGroup52 | kSendGroup50, true);
}

bool FrameBertAllows(TParamMgr &params, std::uint16_t id, const std::vector<std::string> &arguments)
{
    // Without frame BERT every value passes here, and range and count checks are left to the
    // caller. With it, only a single argument equal to the present value passes, so a controller
    // can resend a setting but not change it.
    if (!FrameBertOn(params))
        return true;
    const TParameter *p = params.FindFromID(id);
    return p != nullptr && arguments.size() == 1 && SameText(arguments[0], p->RemoteValue());
}

std::string HeaderFormatReply(const std::string &ids)
{
    std::vector<std::string> list = FromCommaText(ids);
    // NONE is dropped only from a list with other entries: NONE,IPV4 becomes IPV4, while NONE
    // alone stays and tells the controller that there are no further headers.
    if (list.size() > 1)
        std::erase_if(list, [](const std::string &id) { return SameText(id, "NONE"); });
    std::string text;
    for (const std::string &id : list)
        text += (text.empty() ? "" : ",") + id;
    return QuoteParamStr(text);
}

// Brings a header list into one fixed form. The text is changed only when the result is true, and
// an empty text then stands for a custom header.
bool NormalizeHeaderFormat(std::string &text, const TFrameFormatDef &definition)
{
    const std::string upper = UpperCase(text);
    if (upper.empty())
        return false;
    if (upper == "CUSTOM") {
        text.clear();
        return true;
    }
    // NONE is accepted only by itself; as part of a longer list it would contradict the other
    // entries.
    if (upper != "NONE" && upper.find("NONE") != std::string::npos)
        return false;
    THeaderList list;
    list.SetIDs(upper);
    if (!list.Validate(definition))
        return false;
    if (list.Count() == 0) {
        text.clear();
        return true;
    }
    TFrameStructure structure;
    // The list goes through the frame structure, which keeps what the headers mean and not how
    // they were written. An order or combination the structure cannot hold raises EFieldDef and is
    // refused.
    try {
        structure.Import(list);
    } catch (const EFieldDef &) {
        return false;
    }
    structure.Ethernet = true;
    // ARP sits directly on Ethernet in place of IP, so it cannot be combined with ICMP or with IP
    // inside MPLS.
    if (structure.IP == ipArp && (structure.Icmp != icmpNone || structure.MplsIp > 0))
        return false;
    // ICMP needs an IP header to carry it. If the list names none, the matching version is filled
    // in: IPv4 for ICMPv4 and IPv6 for ICMPv6.
    if (structure.Icmp == icmpV4 && structure.IP == ipNone)
        structure.IP = ipV4;
    if (structure.Icmp == icmpV6 && structure.IP == ipNone)
        structure.IP = ipV6;
    THeaderList canonical;
    structure.Export(canonical);
    text = canonical.IDs();
    return true;
}

std::string StreamSettingsDecoder(const std::string &, std::int32_t, TParamMgr &params)
{
    // There is no window here, only a parameter set, so FrameDefOf supplies the shared definition.
    const TRemoteSender sender{nullptr, &params};
    const bool frame_bert = FrameBertOn(params);
    // With frame BERT on only stream 1 can be used, so the other streams are left out of the text.
    const int streams_shown = frame_bert ? 1 : kStreamCount;
    const auto join = [](const Replies &values) { return JoinResponse(values); };
    std::string text = ":SOURce:STReam:ENABle";
    {
        Replies enabled;
        for (int s = 0; s < streams_shown; ++s)
            if (params.GetIntValue(StreamParamID(s, stream_item::kEnable), 0) != 0)
                enabled.push_back(std::to_string(s + 1));
        if (!enabled.empty())
            text += " " + join(enabled);
    }
    try {
        TStreams streams(params, FrameDefOf(sender));
        for (int s = 0; s < streams_shown; ++s) {
            TStreamEntry &entry = streams.Data.Entry(s);
            const auto line = [&text](const char *header, const std::string &values) {
                text += "\r\n";
                text += header;
                text += " " + values;
            };
            const auto items = [&params, s](std::initializer_list<int> list) {
                Replies values;
                ReplyItems(params, s, list, values);
                return JoinResponse(values);
            };
            // The ID line must open each stream's block, because the commands after it act on the
            // selected stream when the text is played back.
            line(":SOURce:STReam:ID", std::to_string(s + 1));
            line(":SOURce:STReam:FSIZe:TYPE", items({stream_item::kFrameSizeType}));
            line(":SOURce:STReam:FSIZe:VALue", items({stream_item::kFrameSizeValue}));
            line(":SOURce:STReam:FSIZe:RANGe",
                 items({stream_item::kFrameSizeMin, stream_item::kFrameSizeMax}));
            line(":SOURce:STReam:CONTrol:TYPE", items({stream_item::kGapSizeType}));
            line(":SOURce:STReam:CONTrol:VALue", FixedGapText(params, s));
            line(":SOURce:STReam:CONTrol:RANGe",
                 items({stream_item::kGapByteMinInt, stream_item::kGapByteMaxInt}));
            line(":SOURce:STReam:COUNt", items({stream_item::kFrameCount}));
            line(":SOURce:STReam:BURSt:ENABle", items({stream_item::kBurst}));
            line(":SOURce:STReam:BURSt:CONTrol:VALue", items({stream_item::kBurstGap}));
            line(":SOURce:STReam:BURSt:SIZE", items({stream_item::kBurstSize}));
            line(":SOURce:STReam:ERRor:TYPE", items({stream_item::kErrorInsertion}));
            line(":SOURce:STReam:TFRame:ENABle", items({stream_item::kTestFrame}));
            line(":SOURce:STReam:TFRame:FID", items({stream_item::kFlowID}));
            // The header has to stand before the VARiable3 to VARiable5 lines: SetCountedRange
            // looks up their field names in the header the stream has at that moment.
            line(":SOURce:STReam:HEADer", HeaderFormatText(entry) + "," + RawHeaderText(entry));
            line(":SOURce:STReam:HEADer:VARiable1:TYPE", items({stream_item::kDA + 1}));
            line(":SOURce:STReam:HEADer:VARiable1:RANGe",
                 items({stream_item::kDA + 2, stream_item::kDA + 3, stream_item::kDA + 4}));
            line(":SOURce:STReam:HEADer:VARiable2:TYPE", items({stream_item::kSA + 1}));
            line(":SOURce:STReam:HEADer:VARiable2:RANGe",
                 items({stream_item::kSA + 2, stream_item::kSA + 3, stream_item::kSA + 4}));
            for (int m = 0; m < kModifierCount; ++m) {
                Replies values;
                ReplyModifier(params, streams, s, m, values);
                // The modifiers follow the two address variations in the numbering, so modifiers
                // 0, 1 and 2 appear as VARiable3, 4 and 5.
                const std::string header = ":SOURce:STReam:HEADer:VARiable" + std::to_string(m + 3);
                line(header.c_str(), JoinResponse(values));
            }
        }
    } catch (const EParameterError &) {
        // One unreadable parameter empties the whole text, so a caller does not get a partial list
        // of settings that looks complete.
        return {};
    } catch (const EConvertError &) {
        return {};
    }
    return text;
}

} // namespace ethernet
