// The stream commands: common stream settings, the per-stream items, the
// special stream headers, field modifiers and the recall of a stream file.
//
// Every command reads the 16 streams from the parameters, changes them and
// writes them all back. A command that fails leaves the parameters as they
// were before it: a refused setting packet must not leave values in the
// model that the module does not hold.
#include "ui/RemoteCommands.h"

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
#include "ui/FrmMain.h"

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

// Tag of the decoder row for the enable header. The setting row of the same header carries tag 0,
// because StreamEnable works on all 16 streams and needs no single parameter id.
constexpr std::uint16_t kStreamEnable1 = 448; // StreamParamID(0, 0)
// FrameSizeRange checks against these two limits itself, since it stores plain integers with
// SetIntValue and does not pass the text through SetRemoteValue.
constexpr int kMinFrameSize = 60;
constexpr int kMaxFrameSize = 32700;
// Lower limit for the byte count of a header command; while frame BERT is on it is also the one
// count HeaderBytes accepts.
constexpr int kMinHeaderBytes = 14;

// An explicit parameter set wins over the one of the window, so a decoder can run over a set that
// belongs to no window. Null when the sender has neither; the handlers turn that into -110.
TParamMgr *ParamsOf(const TRemoteSender &sender)
{
    if (sender.Params != nullptr)
        return sender.Params;
    return sender.Form != nullptr ? &sender.Form->Parameters() : nullptr;
}

// Null for a sender without a window and for a window of another class. Most queries need just the
// parameters and still work then, while settings that must reach the module answer -110.
TForm_100GMain *FormOf(const TRemoteSender &sender)
{
    return dynamic_cast<TForm_100GMain *>(sender.Form);
}

// The window's frame format definition; without a window (a decoder run
// over a parameter set) one built once for all.
const TFrameFormatDef &FrameDefOf(const TRemoteSender &sender)
{
    if (const TForm_100GMain *form = FormOf(sender); form != nullptr && form->FrameDef() != nullptr)
        return *form->FrameDef();
    // Built on the first call that needs it and kept until the program ends. TStreams hands a
    // pointer to the definition to its stream data, so the definition has to outlive every
    // TStreams made from it.
    static const std::unique_ptr<TFrameFormatDef> shared = BuildFrameFormatDef();
    return *shared;
}

TStreamParams StreamParamsOf(TParamMgr &params)
{
    return TStreamParams(params, StreamParamID, StreamModifierParamID);
}

bool FrameBertOn(const TParamMgr &params)
{
    return params.GetIntValue(ID_FRAME_BERT, 0) != 0;
}

// The stream selected by 3841 "Stream ID", 0..15.
int CurrentStream(const TParamMgr &params)
{
    // The parameter counts from 1, the code from 0. The clamp keeps the index usable whatever is
    // stored: 0 gives stream 0, 5 gives 4 and 20 gives 15, so callers index entries and build
    // parameter ids without another check.
    return static_cast<int>(std::clamp<std::int64_t>(params.GetIntValue(ID_STREAM_ID, 1), 1, kStreamCount)) -
           1;
}

// The 16 streams as the parameters hold them.
struct TStreams {
    TStreamParams Params;
    TStreamData Data;
    // Data is a working copy: changes to it reach the parameters only through ExportParams, so a
    // command can drop it on an error without cleaning up. Params must stay declared before Data,
    // in the order of the initializer list.
    TStreams(TParamMgr &params, const TFrameFormatDef &def)
        : Params(StreamParamsOf(params)), Data(&def, nullptr)
    {
        // Set before the import, so that the stream data already knows the mode while it takes
        // over the values.
        Data.FrameBERT = FrameBertOn(params);
        Data.ImportParams(Params);
    }
};

// The values of every parameter, to put back when a command fails.
class TParamSnapshot
{
  public:
    // Writes the values one after the other into one memory image, with no ids between them.
    // Restore depends on that order, so parameters must not be added, removed or moved while a
    // snapshot is alive.
    explicit TParamSnapshot(TParamMgr &params) : FParams(params)
    {
        for (int i = 0; i < params.Count(); ++i)
            params[i]->WriteBinary(FImage);
    }
    void Restore()
    {
        // Writing has left the position at the end of the image; without the rewind the first
        // ReadBinary would find nothing to read.
        FImage.SetPosition(0);
        for (int i = 0; i < FParams.Count(); ++i)
            FParams[i]->ReadBinary(FImage);
    }

  private:
    TParamMgr &FParams;
    TMemoryStream FImage;
};

// Runs a command handler; on any failure the parameters get their earlier
// values back. Queries run as they are.
template <TRemoteCommandHandler Handler>
std::int32_t Restoring(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                       const TRemoteSender &sender)
{
    // The handler is a template argument, so each instance is a plain function with the signature
    // the command table expects, and the handlers themselves need no undo code.
    TParamMgr *params = ParamsOf(sender);
    if (type != rcCommand || params == nullptr)
        return Handler(type, args, response, tag, sender);
    // Taken before the handler runs, because several handlers write parameters first and learn
    // only afterwards, from the checks or from the module, that the command fails.
    TParamSnapshot snapshot(*params);
    std::int32_t result = 0;
    try {
        result = Handler(type, args, response, tag, sender);
    } catch (...) {
        // An exception, such as one from a wrong argument count or a bad number, counts as a
        // failure too. It travels on unchanged, so the remote layer still sees the original error.
        snapshot.Restore();
        throw;
    }
    // Zero is the one success code; -110, -220 and -310 all lead to the restore, also when the
    // handler had not written anything yet.
    if (result != 0)
        snapshot.Restore();
    return result;
}

std::int64_t IntInRange(const std::string &text, std::int64_t min, std::int64_t max, bool &ok)
{
    const std::int64_t v = StrToIntParam(text);
    ok = ok && v >= min && v <= max;
    return v;
}

// Throws for an unknown id instead of returning an empty text, so a reply can't silently lose a
// value and shift the ones after it. StreamSettingsDecoder catches this exception and gives no
// text.
std::string RemoteValueOf(const TParamMgr &params, std::uint16_t id)
{
    const TParameter *p = params.FindFromID(id);
    if (p == nullptr)
        throw EParameterError("Unknown parameter " + std::to_string(id));
    return p->RemoteValue();
}

// Takes a stream counted from 0 and appends the values in the order of the list, which is the
// order the matching setting command expects its arguments in.
void ReplyItems(const TParamMgr &params, int s, std::initializer_list<int> items, Replies &response)
{
    for (int k : items)
        response.push_back(RemoteValueOf(params, StreamParamID(s, k)));
}

// Writes the streams back and sends them; -310 when the module refuses.
std::int32_t WriteAndSend(TForm_100GMain &form, TParamMgr &params, TStreams &streams, unsigned flags,
                          bool clear_resolve)
{
    // The export has to come first: SendStreamGroups sends what the parameters hold and knows
    // nothing of the working copy.
    streams.Data.ExportParams(streams.Params);
    return SendStreamGroups(form, params, flags, clear_resolve) ? 0 : -310;
}

// ---- Queries shared by the handlers and the decoder ---------------------------------

std::string FixedGapText(const TParamMgr &params, int s)
{
    // The gap is stored as whole bytes plus a fraction in 1/65536 byte. With 12 in the first item
    // and 32768 in the second the result is 12 + 0.5 = 12.5.
    const double gap =
        static_cast<double>(params.GetIntValue(StreamParamID(s, stream_item::kGapByteInt), 0)) +
        static_cast<double>(params.GetIntValue(StreamParamID(s, stream_item::kGapByteFrac), 0)) / 65536.0;
    return RealToParamStr(0, 5, gap);
}

std::string HeaderFormatText(TStreamEntry &entry)
{
    // An imported pattern is answered by the same word that Header accepts for raw bytes, so the
    // reply can be sent back as a command.
    if (entry.HeaderPattern.IsImported())
        return QuoteParamStr("CUSTOM");
    std::vector<std::string> ids = FromCommaText(entry.GetHeaderFormat());
    // NONE is dropped only next to other ids, so a format that consists of NONE alone still gives
    // "NONE" and not an empty text. NormalizeHeaderFormat refuses NONE inside a longer list, so
    // leaving it in would make the reply unusable as a command.
    if (ids.size() > 1)
        std::erase_if(ids, [](const std::string &id) { return SameText(id, "NONE"); });
    std::string text;
    for (const std::string &id : ids)
        text += (text.empty() ? "" : ",") + id;
    return QuoteParamStr(text);
}

std::string RawHeaderText(TStreamEntry &entry)
{
    // The buffer has room for the longest pattern, but only the bytes the export reports are
    // turned into text.
    std::array<std::uint8_t, kMaxPatternBytes> bytes{};
    const int count = entry.ExportPatternData(bytes);
    return BytesToHexParam(bytes, static_cast<std::size_t>(count), 0);
}

// Bytes 0..2 of item 144 "Modifier Order" name the slot of each modifier
// when they are a permutation of 0, 1, 2; otherwise modifier m is slot m.
int ModifierSlot(TStreamParams &streams, int s, int m)
{
    // With the order bytes 2, 0, 1 modifier 0 is found at position 1 and so uses slot 1, modifier
    // 1 uses slot 2 and modifier 2 slot 0. With 0, 0, 1 the second 0 is a duplicate, and each
    // modifier falls back to the slot of its own number.
    std::array<std::uint8_t, 8> order{};
    streams.LoadBytes(s, modifier_item::kOrder, 3, order, 0);
    std::array<bool, 3> seen{};
    for (int i = 0; i < 3; ++i) {
        if (order[static_cast<std::size_t>(i)] > 2 || seen[order[static_cast<std::size_t>(i)]])
            return m;
        seen[order[static_cast<std::size_t>(i)]] = true;
    }
    for (int i = 0; i < 3; ++i)
        if (order[static_cast<std::size_t>(i)] == m)
            return i;
    return m;
}

void ReplyModifier(TParamMgr &params, TStreams &streams, int s, int m, Replies &response)
{
    // The type and field name are read from the parameters and so need the slot, while the numbers
    // come from the imported stream data, which is indexed by the modifier number itself. Mixing
    // up the two indexes shows values of another modifier as soon as the order is not 0, 1, 2.
    const int slot = ModifierSlot(streams.Params, s, m);
    const auto *type = dynamic_cast<const TListParameter *>(
        params.FindFromID(StreamModifierParamID(s, modifier_item::kType, slot)));
    if (type == nullptr)
        throw EParameterError("Unknown modifier type");
    response.push_back(type->RemoteValue());
    // A fixed modifier replies with its type alone, matching the single argument Modifier takes
    // for that type. Other types give seven values: type, field, offset, length, minimum, maximum
    // and step.
    if (type->SelectedValue() == ctFixed)
        return;
    std::string name =
        UnquoteParamStr(RemoteValueOf(params, StreamModifierParamID(s, modifier_item::kFieldName, slot)));
    // No field name means that the modifier counts from the top of the header; Modifier reads TOP
    // for an imported pattern as the same null field.
    response.push_back(name.empty() ? "TOP" : name);
    const TFieldModifier &mod = streams.Data.Entry(s).Modifiers[static_cast<std::size_t>(m)];
    for (std::int64_t v :
         {std::int64_t{mod.Offset}, std::int64_t{mod.Length}, mod.MinValue, mod.MaxValue, mod.StepValue})
        response.push_back(std::to_string(v));
}

// ---- Common stream settings ----------------------------------------------------------

std::int32_t CommonSetting(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                           const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    // Queries need no window and no stream data, so they go straight to the common parameter
    // handler.
    if (type != rcCommand || params == nullptr)
        return ParamCommandHandler(type, args, response, tag, sender);
    TForm_100GMain *form = FormOf(sender);
    if (form == nullptr)
        return -110;
    const auto id = static_cast<std::uint16_t>(tag);
    Args value = args;
    // FRAME is accepted as another word for REPEAT. It is replaced before the frame BERT check,
    // which compares with the stored value, so FRAME also passes there when REPEAT is set.
    if (id == ID_DURATION_TYPE && value.size() == 1 && SameText(value[0], "FRAME"))
        value[0] = "REPEAT";
    // These two settings are frozen while frame BERT is on; a command that repeats the present
    // value still succeeds.
    if ((id == ID_DURATION_TYPE || id == stream_common_id::kTestPattern) &&
        !FrameBertAllows(*params, id, value))
        return -310;
    // Checked here, before the streams are exported, and it also guarantees that value[0] exists
    // further down.
    CheckParamCount(value, 1);
    TStreams streams(*params, FrameDefOf(sender));
    // The reset control units are written to the parameters before the common handler runs, so
    // that it finds them in place together with the new setting.
    streams.Data.ResetControlUnit();
    streams.Data.ExportParams(streams.Params);
    const std::int32_t result = ParamCommandHandler(type, value, response, tag, sender);
    // The window has a duration type parameter of its own, which follows the remote one. It gets
    // the translated word, REPEAT instead of FRAME, and only after the setting itself was
    // accepted.
    if (result == 0 && id == ID_DURATION_TYPE)
        if (TParameter *ui = params->FindFromID(ID_DURATION_TYPE_UI))
            ui->SetRemoteValue(value[0]);
    return result;
}

// ---- Per-stream items ----------------------------------------------------------------

bool IsLockedItem(int item)
{
    // The items frame BERT fixes. kSA + 1 and kDA + 1 are the variation types of the source and
    // destination address, behind the headers VARiable2:TYPE and VARiable1:TYPE.
    return item == stream_item::kBurst || item == stream_item::kSA + 1 || item == stream_item::kDA + 1 ||
           item == stream_item::kTestFrame;
}

std::int32_t StreamItem(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                        const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr)
        return -110;
    // The tag is an item number within a stream, not a parameter id. The id is worked out at each
    // call, because the same header addresses whichever stream was selected last by the ID
    // command.
    const std::uint16_t id = StreamParamID(CurrentStream(*params), tag);
    TParameter *p = params->FindFromID(id);
    if (p == nullptr)
        return -110;
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        response.push_back(p->RemoteValue());
        return 0;
    }
    TForm_100GMain *form = FormOf(sender);
    if (form == nullptr)
        return -110;
    // Must come before SetRemoteValue: the check compares the argument with the value the
    // parameter holds now, and after the write it would match itself.
    if (IsLockedItem(tag) && !FrameBertAllows(*params, id, args))
        return -310;
    CheckParamCount(args, 1);
    // The value goes into the parameter first and is judged afterwards: CommitStreamChange imports
    // the streams again and looks for errors. If it refuses, Restoring takes the value back.
    p->SetRemoteValue(args[0]);
    return CommitStreamChange(*form, *params);
}

// ---- Special stream headers ----------------------------------------------------------

std::int32_t StreamEnable(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                          const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr)
        return -110;
    // Replies with the numbers of the enabled streams counted from 1, for instance 1 and 3 when
    // entries 0 and 2 are on. With no stream enabled the reply stays empty.
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        for (int s = 0; s < kStreamCount; ++s)
            if (params->GetIntValue(StreamParamID(s, stream_item::kEnable), 0) != 0)
                response.push_back(std::to_string(s + 1));
        return 0;
    }
    TForm_100GMain *form = FormOf(sender);
    if (form == nullptr)
        return -110;
    if (args.empty())
        return -220;
    std::array<bool, kStreamCount> enable{};
    // The arguments are the complete new set: a stream that isn't named gets switched off. A
    // number given twice just sets the same flag again, and one bad number refuses the command
    // before any stream is changed.
    for (const std::string &a : args) {
        bool ok = true;
        const std::int64_t n = IntInRange(a, 1, kStreamCount, ok);
        if (!ok)
            return -220;
        enable[static_cast<std::size_t>(n - 1)] = true;
    }
    // Frame BERT runs on stream 1 alone, so the set must be exactly that stream. The flags are
    // counted, not the arguments, so "1,1" passes.
    if (FrameBertOn(*params) && (std::count(enable.begin(), enable.end(), true) != 1 || !enable[0]))
        return -220;
    TStreams streams(*params, FrameDefOf(sender));
    for (int s = 0; s < kStreamCount; ++s)
        streams.Data.Entry(s).Enabled = enable[static_cast<std::size_t>(s)];
    streams.Data.ResetControlUnit();
    // No flags, since switching streams changes neither header patterns nor modifiers; the two
    // basic stream groups are sent in any case.
    return WriteAndSend(*form, *params, streams, 0, true);
}

std::int32_t StreamID(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr || params->FindFromID(ID_STREAM_ID) == nullptr)
        return -110;
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        response.push_back(RemoteValueOf(*params, ID_STREAM_ID));
        return 0;
    }
    CheckParamCount(args, 1);
    bool ok = true;
    // With frame BERT on, stream 1 is the only one that can be selected.
    const std::int64_t n = IntInRange(args[0], 1, FrameBertOn(*params) ? 1 : kStreamCount, ok);
    if (!ok)
        return -220;
    // Selecting a stream is local: nothing is sent to the module. Later commands pick the number
    // up through CurrentStream.
    params->SetIntValue(ID_STREAM_ID, n);
    return 0;
}

std::int32_t FrameSizeRange(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                            const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr)
        return -110;
    const int s = CurrentStream(*params);
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        ReplyItems(*params, s, {stream_item::kFrameSizeMin, stream_item::kFrameSizeMax}, response);
        return 0;
    }
    TForm_100GMain *form = FormOf(sender);
    if (form == nullptr)
        return -110;
    CheckParamCount(args, 2);
    bool ok = true;
    const std::int64_t a = IntInRange(args[0], kMinFrameSize, kMaxFrameSize, ok);
    const std::int64_t b = IntInRange(args[1], kMinFrameSize, kMaxFrameSize, ok);
    if (!ok)
        return -220;
    // The two sizes may come in either order: "1518,64" is stored as minimum 64 and maximum 1518.
    params->SetIntValue(StreamParamID(s, stream_item::kFrameSizeMin), std::min(a, b));
    params->SetIntValue(StreamParamID(s, stream_item::kFrameSizeMax), std::max(a, b));
    return CommitStreamChange(*form, *params);
}

std::int32_t FrameSize(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                       const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr)
        return -110;
    CheckParamCount(args, 0);
    TStreams streams(*params, FrameDefOf(sender));
    const TStreamEntry &entry = streams.Data.Entry(CurrentStream(*params));
    // The reply is never smaller than the effective size of the entry. A set size of 64 with an
    // effective size of 70 gives 70. A type other than 0 replies with two sizes, each raised in
    // this way, type 0 with one.
    const int effective = entry.EffectiveFrameSize();
    if (entry.FrameSizeType != 0) {
        response.push_back(std::to_string(std::max(entry.FrameSizeMin, effective)));
        response.push_back(std::to_string(std::max(entry.FrameSizeMax, effective)));
    } else {
        response.push_back(std::to_string(std::max(entry.FrameSizeValue, effective)));
    }
    return 0;
}

// Writes the streams back as `gap_type` ("Gap Settings Type") says, then
// puts item 5 back as it was: the gap command changes one gap, not the type.
void ExportGap(TStreams &streams, TParamMgr &params, int s, int gap_type)
{
    TStreamEntry &entry = streams.Data.Entry(s);
    const int type_before = entry.GapSizeType;
    entry.GapSizeType = gap_type;
    // The export picks the gap values by the type in the entry, which is why the type is swapped
    // before it. It leaves the borrowed type in the parameter too, so both the entry and the
    // parameter are put back afterwards.
    streams.Data.ExportParams(streams.Params);
    entry.GapSizeType = type_before;
    params.SetIntValue(StreamParamID(s, stream_item::kGapSizeType), type_before);
}

std::int32_t GapValue(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr)
        return -110;
    const int s = CurrentStream(*params);
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        response.push_back(FixedGapText(*params, s));
        return 0;
    }
    TForm_100GMain *form = FormOf(sender);
    if (form == nullptr)
        return -110;
    CheckParamCount(args, 1);
    const double gap = StrToRealParam(args[0]);
    TStreams streams(*params, FrameDefOf(sender));
    TStreamEntry &entry = streams.Data.Entry(s);
    // Written as a negated "inside" test so that a NaN, for which every comparison is false, is
    // refused as well. The limits belong to the entry and are therefore read after the import.
    if (!(gap >= static_cast<double>(entry.MinGapBytes()) && gap <= static_cast<double>(entry.MaxGapBytes())))
        return -220;
    streams.Data.ResetControlUnit();
    // The command gives the gap in bytes, so the input value and the byte value are the same
    // number.
    entry.GapInputValue = gap;
    entry.GapByteValue = gap;
    ExportGap(streams, *params, s, 0);
    // A gap change touches neither header nor modifier, so the extra groups are not sent and the
    // resolved addresses are kept.
    return SendStreamGroups(*form, *params, 0, false) ? 0 : -310;
}

std::int32_t GapRange(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr)
        return -110;
    const int s = CurrentStream(*params);
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        ReplyItems(*params, s, {stream_item::kGapByteMinInt, stream_item::kGapByteMaxInt}, response);
        return 0;
    }
    TForm_100GMain *form = FormOf(sender);
    if (form == nullptr)
        return -110;
    CheckParamCount(args, 2);
    const double a = StrToRealParam(args[0]);
    const double b = StrToRealParam(args[1]);
    TStreams streams(*params, FrameDefOf(sender));
    TStreamEntry &entry = streams.Data.Entry(s);
    // Both ends are held to the byte limits of this entry; a NaN fails the test too.
    const auto inside = [&entry](double v) {
        return v >= static_cast<double>(entry.MinGapBytes()) && v <= static_cast<double>(entry.MaxGapBytes());
    };
    if (!inside(a) || !inside(b))
        return -220;
    streams.Data.ResetControlUnit();
    // The ends may come in either order. Input and byte values are set together, as for the fixed
    // gap, and type 1 then makes the export write the range.
    entry.GapInputMin = entry.GapByteMin = std::min(a, b);
    entry.GapInputMax = entry.GapByteMax = std::max(a, b);
    ExportGap(streams, *params, s, 1);
    return SendStreamGroups(*form, *params, 0, false) ? 0 : -310;
}

// Tag 16 (destination) or 21 (source): offset, length and count of the
// address variation.
std::int32_t AddressRange(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                          const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr)
        return -110;
    const int s = CurrentStream(*params);
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        // Offset, length and count are three consecutive items, so one tag is enough to reach them
        // for either address.
        ReplyItems(*params, s, {tag, tag + 1, tag + 2}, response);
        return 0;
    }
    TForm_100GMain *form = FormOf(sender);
    if (form == nullptr)
        return -110;
    CheckParamCount(args, 3);
    bool ok = true;
    const std::int64_t offset = IntInRange(args[0], 0, 5, ok);
    // Offset and length together must stay within the 6 address bytes: offset 4 leaves a length of
    // 1 or 2. The range depends on the offset, so it is used only when the offset has passed.
    const std::int64_t length = ok ? IntInRange(args[1], 1, 6 - offset, ok) : 0;
    // The count can't exceed the number of values the bytes can take: length 2 allows 1 to 65536.
    // Testing ok first keeps an unchecked length out of the shift; the largest valid one, 6,
    // shifts by 48 and fits in 64 bits.
    if (ok)
        IntInRange(args[2], 1, std::int64_t{1} << (8 * length), ok);
    if (!ok)
        return -220;
    params->SetIntValue(StreamParamID(s, tag), offset);
    params->SetIntValue(StreamParamID(s, tag + 1), length);
    params->SetIntValue(StreamParamID(s, tag + 2), StrToIntParam(args[2]));
    return CommitStreamChange(*form, *params);
}

std::int32_t EtherType(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                       const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr)
        return -110;
    const int s = CurrentStream(*params);
    TStreams streams(*params, FrameDefOf(sender));
    TStreamEntry &entry = streams.Data.Entry(s);
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        // The type is stored high byte first: the bytes 08 and 00 give #H0800. The value comes
        // from the header pattern and not from a parameter, so even the query imports the streams.
        const int value = entry.HeaderPattern.Data[0] << 8 | entry.HeaderPattern.Data[1];
        response.push_back("#H" + IntToHex(value, 4));
        return 0;
    }
    TForm_100GMain *form = FormOf(sender);
    if (form == nullptr)
        return -110;
    CheckParamCount(args, 1);
    bool ok = true;
    const std::int64_t value = IntInRange(args[0], 0, 0xFFFF, ok);
    if (!ok)
        return -220;
    // The pattern is changed behind the back of the entry, so FormatChanged has to follow before
    // the streams are written back.
    entry.HeaderPattern.SetEtherType(static_cast<std::uint16_t>(value));
    entry.FormatChanged();
    streams.Data.ResetControlUnit();
    return WriteAndSend(*form, *params, streams, kSendGroup52 | kSendGroup50, true);
}

// The "#H" header bytes of a PATTern or HEADer command; false for a count
// the stream cannot take.
bool HeaderBytes(const TParamMgr &params, const std::string &text, std::vector<std::uint8_t> &bytes)
{
    std::array<std::uint8_t, kMaxPatternBytes> buffer{};
    const int count = HexParamToBytes(text, buffer, 0);
    // A count below 14 or above the pattern buffer is refused. With frame BERT on exactly 14 bytes
    // are accepted, which leaves no room for further headers. The output vector is filled only on
    // success.
    if (count < kMinHeaderBytes || count > kMaxPatternBytes ||
        (FrameBertOn(params) && count != kMinHeaderBytes))
        return false;
    bytes.assign(buffer.begin(), buffer.begin() + count);
    return true;
}

std::int32_t HeaderPatternCmd(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                              const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr)
        return -110;
    TStreams streams(*params, FrameDefOf(sender));
    TStreamEntry &entry = streams.Data.Entry(CurrentStream(*params));
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        response.push_back(RawHeaderText(entry));
        return 0;
    }
    TForm_100GMain *form = FormOf(sender);
    if (form == nullptr)
        return -110;
    CheckParamCount(args, 1);
    std::vector<std::uint8_t> bytes;
    // The pattern is imported with true, as Header does for CUSTOM. A refusal costs nothing: just
    // the working copy was touched, and it is dropped.
    if (!HeaderBytes(*params, args[0], bytes) || !entry.ImportPatternData(bytes, true))
        return -220;
    streams.Data.ResetControlUnit();
    return WriteAndSend(*form, *params, streams, kSendGroup52 | kSendGroup50, true);
}

std::int32_t Header(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                    const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr)
        return -110;
    const TFrameFormatDef &def = FrameDefOf(sender);
    TStreams streams(*params, def);
    TStreamEntry &entry = streams.Data.Entry(CurrentStream(*params));
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        response.push_back(HeaderFormatText(entry));
        response.push_back(RawHeaderText(entry));
        return 0;
    }
    TForm_100GMain *form = FormOf(sender);
    if (form == nullptr)
        return -110;
    CheckParamCount(args, 2);
    std::vector<std::uint8_t> bytes;
    std::string format = args[0];
    // On success format holds the normalized id list, or is empty for a custom header. The check
    // gets the same definition the streams were built with, so both agree on the known headers.
    if (!HeaderBytes(*params, args[1], bytes) || !NormalizeHeaderFormat(format, def))
        return -220;
    const bool custom = format.empty();
    // The structure is set before the bytes are imported, so that they are read against the new
    // format and not against the one the stream had before.
    if (custom)
        entry.HeaderPattern.MakeImported();
    else
        entry.SetHeaderFormat(format);
    if (!entry.ImportPatternData(bytes, custom))
        return -220;
    streams.Data.ResetControlUnit();
    return WriteAndSend(*form, *params, streams, kSendGroup52 | kSendGroup50, true);
}

// Tag = modifier 0..2 (the VARiable headers 3, 4 and 5).
std::int32_t Modifier(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                      const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr || tag < 0 || tag >= kModifierCount)
        return -110;
    const int s = CurrentStream(*params);
    TStreams streams(*params, FrameDefOf(sender));
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        ReplyModifier(*params, streams, s, tag, response);
        return 0;
    }
    TForm_100GMain *form = FormOf(sender);
    if (form == nullptr)
        return -110;
    // A fixed type takes one argument and any other type seven; the exact count is checked below,
    // once the type is known.
    if (args.empty() || args.size() > 7)
        return -220;
    const int slot = ModifierSlot(streams.Params, s, tag);
    const auto *type_list = dynamic_cast<const TListParameter *>(
        params->FindFromID(StreamModifierParamID(s, modifier_item::kType, slot)));
    if (type_list == nullptr)
        return -110;
    // The words allowed for a type come from the list parameter of the slot. The position found
    // there is only an index; ItemValue turns it into the type value that is compared with
    // ctFixed.
    const int index = type_list->FindMnemonic(args[0]);
    if (index < 0)
        return -220;
    TStreamEntry &entry = streams.Data.Entry(s);
    TFieldModifier &mod = entry.Modifiers[static_cast<std::size_t>(tag)];
    const int set_type = type_list->ItemValue(index);
    if (set_type == ctFixed) {
        if (args.size() != 1)
            return -220;
        mod.SetType = ctFixed;
    } else {
        if (args.size() != 7)
            return -220;
        // An imported pattern has no named fields, so TOP is the only field accepted for it, and
        // it is stored as a null field.
        if (entry.HeaderPattern.IsImported()) {
            if (!SameText(args[1], "TOP"))
                return -220;
            mod.SetField(nullptr);
        } else {
            const TFieldData *field = entry.FindField(UpperCase(args[1]));
            if (field == nullptr)
                return -220;
            mod.SetField(field);
        }
        mod.SetType = set_type;
        bool ok = true;
        // The order matters: the limits are asked from the modifier at each step, after the field,
        // the type and the earlier values are in place. As soon as one value fails the rest is
        // skipped, so later limits are not worked out from a bad one.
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
        // Each value can be in range and the whole still be wrong, so the entry is validated as
        // well. The message is not used; the controller just gets -220.
        if (!ok || entry.Validate(message) < 0)
            return -220;
    }
    streams.Data.ExportParams(streams.Params);
    return SendStreamGroups(*form, *params, kSendGroup50, false) ? 0 : -310;
}

// A name a controller gives must stay inside the stream setting folder.
bool IsPlainFileName(const std::string &name)
{
    // The check gets a copy, so it can't alter the name the caller goes on to use. Two periods in
    // a row are refused anywhere, so "a..b" fails although a single period is allowed.
    std::string checked = name;
    return !name.empty() && IsValidFileNameText(checked, kFileNameAllowPeriod) &&
           name.find("..") == std::string::npos;
}

std::int32_t Recall(TRemoteCommandType, const Args &args, Replies &, std::int32_t,
                    const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    TForm_100GMain *form = FormOf(sender);
    if (params == nullptr || form == nullptr)
        return -110;
    // The second argument is optional and chooses the extension; without it the default extension
    // of the application is used.
    CheckParamCount(args.size(), 1, 2);
    std::string extension;
    if (args.size() == 2) {
        if (SameText(args[1], "E40G"))
            extension = ".E4";
        else if (SameText(args[1], "E100G"))
            extension = ".E10";
        else
            return -220;
    } else {
        extension = std::string(".") + (AppInstance != nullptr ? AppInstance->DefaultFileExtension : "");
    }
    if (!IsPlainFileName(args[0]))
        return -220;
    TStreams streams(*params, FrameDefOf(sender));
    // A file that can't be read or holds unfit values is answered with -310. The loader is given
    // the parameters as well as the stream data, so the values may already have changed by then,
    // and Restoring puts them back.
    try {
        LoadStreamSettingFile(*form, SettingFolder() + args[0] + extension, streams.Params, streams.Data);
    } catch (const EStreamError &) {
        return -310;
    } catch (const EParameterError &) {
        return -310;
    }
    // The loaded entries are brought up to date before they are exported. Patterns and modifiers
    // may all be new, so both extra groups are sent.
    streams.Data.Update();
    return WriteAndSend(*form, *params, streams, kSendGroup52 | kSendGroup50, true);
}

// ---- The table --------------------------------------------------------------------

constexpr TRemoteCommandHandler kCommon = &Restoring<&CommonSetting>;
constexpr TRemoteCommandHandler kItem = &Restoring<&StreamItem>;

// The tag means what the handler of the row takes it for: a parameter id for kCommon, an item
// number for kItem, the modifier number for the VARiable3 to 5 rows. RegisterCommandTable skips a
// null handler or decoder, which lets the enable header have a setting row and a separate decoder
// row.
const TRemoteCommandRow kStreamTable[] = {
    {":SOURce:STReam:TYPE", kRemoteBoth, ID_TRANSMISSION_TYPE, kCommon, &ParamDecoder},
    {":SOURce:STReam:DURation:TYPE", kRemoteBoth, ID_DURATION_TYPE, kCommon, &ParamDecoder},
    {":SOURce:STReam:DURation:REPeat:COUNt", kRemoteBoth, ID_DURATION_COUNT, kCommon, &ParamDecoder},
    {":SOURce:TPATtern:TYPE", kRemoteBoth, stream_common_id::kTestPattern, kCommon, &ParamDecoder},
    {":SOURce:TPATtern:WORD", kRemoteBoth, stream_common_id::kWord16, kCommon, &ParamDecoder},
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

    {":SOURce:STReam:ENABle", kRemoteBoth, 0, &Restoring<&StreamEnable>, nullptr},
    {":SOURce:STReam:ENABle", kRemoteBoth, kStreamEnable1, nullptr, &StreamSettingsDecoder},
    {":SOURce:STReam:ID", kRemoteBoth, 0, &Restoring<&StreamID>, nullptr},
    {":SOURce:STReam:FSIZe:RANGe", kRemoteBoth, 0, &Restoring<&FrameSizeRange>, nullptr},
    {":SOURce:STReam:FSIZe", kRemoteQuery, 0, &FrameSize, nullptr},
    {":SOURce:STReam:CONTrol:VALue", kRemoteBoth, 0, &Restoring<&GapValue>, nullptr},
    {":SOURce:STReam:CONTrol:RANGe", kRemoteBoth, 0, &Restoring<&GapRange>, nullptr},
    {":SOURce:STReam:HEADer:VARiable1:RANGe", kRemoteBoth, stream_item::kDA + 2, &Restoring<&AddressRange>,
     nullptr},
    {":SOURce:STReam:HEADer:VARiable2:RANGe", kRemoteBoth, stream_item::kSA + 2, &Restoring<&AddressRange>,
     nullptr},
    {":SOURce:STReam:HEADer:ETHer:TYPE", kRemoteBoth, 0, &Restoring<&EtherType>, nullptr},
    {":SOURce:STReam:HEADer:PATTern", kRemoteBoth, 0, &Restoring<&HeaderPatternCmd>, nullptr},
    {":SOURce:STReam:HEADer", kRemoteBoth, 0, &Restoring<&Header>, nullptr},
    {":SOURce:STReam:HEADer:VARiable3", kRemoteBoth, 0, &Restoring<&Modifier>, nullptr},
    {":SOURce:STReam:HEADer:VARiable4", kRemoteBoth, 1, &Restoring<&Modifier>, nullptr},
    {":SOURce:STReam:HEADer:VARiable5", kRemoteBoth, 2, &Restoring<&Modifier>, nullptr},
    {":MMEMory:STReam:RECall", kRemoteCommand, 0, &Restoring<&Recall>, nullptr},
};

} // namespace

std::span<const TRemoteCommandRow> StreamCommandTable()
{
    return kStreamTable;
}

void RegisterStreamCommands(TAppRemote &remote, int)
{
    RegisterCommandTable(remote, StreamCommandTable());
}

// Sends the groups one after the other and stops at the first refusal of the first three. The
// flags add the protocol and modifier groups; the other two are sent for every change, with
// SETID_STREAM last.
bool SendStreamGroups(TForm_100GMain &form, TParamMgr &params, unsigned flags, bool clear_resolve)
{
    const auto send = [&form, &params](std::uint32_t group) {
        try {
            // A parameter error while sending counts as a refusal, so callers have a single way of
            // failing, which they report as -310.
            return form.SendParameters(group, params, true);
        } catch (const EParameterError &) {
            return false;
        }
    };
    if ((flags & kSendGroup52) != 0 && !send(SETID_STREAM_PROTOCOL))
        return false;
    if ((flags & kSendGroup50) != 0 && !send(SETID_STREAM_MODIFIER))
        return false;
    if (!send(SETID_STREAM_EXT))
        return false;
    // The result is kept and not returned at once, so the window is told of the change and the
    // resolved addresses are cleared even when this last group is refused. A refusal further up
    // returns before both.
    const bool result = send(SETID_STREAM);
    form.OnSettingChanged(static_cast<std::int32_t>(SETID_STREAM), true);
    if (clear_resolve)
        form.ArpResovleMng().Data().ClearArpResolveDataAll(false, false);
    return result;
}

// Second half of a command that has written parameters directly. The streams are imported from
// those parameters, updated and checked, and written back and sent only without errors. The
// parameters are not undone here; that is left to Restoring around the handler.
std::int32_t CommitStreamChange(TForm_100GMain &form, TParamMgr &params)
{
    // Uses the definition of the window and not the shared one, so a window without a definition
    // is refused.
    if (form.FrameDef() == nullptr)
        return -110;
    TStreams streams(params, *form.FrameDef());
    streams.Data.ResetControlUnit();
    streams.Data.Update();
    if (streams.Data.HasError())
        return -310;
    return WriteAndSend(form, params, streams, kSendGroup52 | kSendGroup50, true);
}

bool FrameBertAllows(TParamMgr &params, std::uint16_t id, const std::vector<std::string> &arguments)
{
    if (!FrameBertOn(params))
        return true;
    const TParameter *p = params.FindFromID(id);
    // With frame BERT on, a command passes when its single argument is the value already set. An
    // unknown parameter or another number of arguments is refused.
    return p != nullptr && arguments.size() == 1 && SameText(arguments[0], p->RemoteValue());
}

// Checks a header list and rewrites it in the one form the program uses. True with an empty text
// means a custom header; on false the text is left as it was.
bool NormalizeHeaderFormat(std::string &text, const TFrameFormatDef &definition)
{
    const std::string upper = UpperCase(text);
    if (upper.empty())
        return false;
    if (upper == "CUSTOM") {
        text.clear();
        return true;
    }
    // NONE can stand alone but not inside a list. The test looks for the letters anywhere in the
    // text, so an id that merely contains them is refused as well.
    if (upper != "NONE" && upper.find("NONE") != std::string::npos)
        return false;
    THeaderList list;
    list.SetIDs(upper);
    if (!list.Validate(definition))
        return false;
    // A list that ends up without ids is handled like CUSTOM.
    if (list.Count() == 0) {
        text.clear();
        return true;
    }
    // The way through the structure and back makes the order and the ids uniform, however the
    // controller wrote them. A combination the structure can't hold throws and is refused.
    TFrameStructure structure;
    try {
        structure.Import(list);
    } catch (const EFieldDef &) {
        return false;
    }
    structure.Ethernet = true;
    // ARP is not an IP packet, so it can't carry ICMP, and it is not combined with IP over MPLS
    // either.
    if (structure.IP == ipArp && (structure.Icmp != icmpNone || structure.MplsIp > 0))
        return false;
    // ICMP needs an IP header below it. If the list names none, the matching version is added, so
    // ICMP for IPv4 alone comes back together with IPv4.
    if (structure.Icmp == icmpV4 && structure.IP == ipNone)
        structure.IP = ipV4;
    if (structure.Icmp == icmpV6 && structure.IP == ipNone)
        structure.IP = ipV6;
    THeaderList canonical;
    structure.Export(canonical);
    text = canonical.IDs();
    return true;
}

// Writes the stream settings as a block of command lines, from the parameters alone. The
// formatting helpers are the ones the queries use, so a line and the reply to its query agree.
std::string StreamSettingsDecoder(const std::string &, std::int32_t, TParamMgr &params)
{
    // There is no window here, so FrameDefOf falls back to the shared definition.
    const TRemoteSender sender{nullptr, &params};
    const bool frame_bert = FrameBertOn(params);
    // With frame BERT on just stream 1 is written, as the ID command would refuse the other
    // numbers.
    const int streams_shown = frame_bert ? 1 : kStreamCount;
    const auto join = [](const Replies &values) { return JoinResponse(values); };
    std::string text = ":SOURce:STReam:ENABle";
    {
        Replies enabled;
        for (int s = 0; s < streams_shown; ++s)
            if (params.GetIntValue(StreamParamID(s, stream_item::kEnable), 0) != 0)
                enabled.push_back(std::to_string(s + 1));
        // With no stream enabled the header stands without values.
        if (!enabled.empty())
            text += " " + join(enabled);
    }
    try {
        TStreams streams(params, FrameDefOf(sender));
        for (int s = 0; s < streams_shown; ++s) {
            TStreamEntry &entry = streams.Data.Entry(s);
            // The line break goes in front of a line, so the text does not end with an empty one.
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
            // Has to be the first line of the stream: the lines after it carry no stream number
            // and act on the stream selected last.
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
            line(":SOURce:STReam:HEADer", HeaderFormatText(entry) + "," + RawHeaderText(entry));
            line(":SOURce:STReam:HEADer:VARiable1:TYPE", items({stream_item::kDA + 1}));
            // Offset, length and count, in the order AddressRange reads them.
            line(":SOURce:STReam:HEADer:VARiable1:RANGe",
                 items({stream_item::kDA + 2, stream_item::kDA + 3, stream_item::kDA + 4}));
            line(":SOURce:STReam:HEADer:VARiable2:TYPE", items({stream_item::kSA + 1}));
            line(":SOURce:STReam:HEADer:VARiable2:RANGe",
                 items({stream_item::kSA + 2, stream_item::kSA + 3, stream_item::kSA + 4}));
            for (int m = 0; m < kModifierCount; ++m) {
                Replies values;
                ReplyModifier(params, streams, s, m, values);
                // Modifiers 0, 1 and 2 belong to VARiable3, 4 and 5; the numbers 1 and 2 are taken
                // by the destination and source address.
                const std::string header = ":SOURce:STReam:HEADer:VARiable" + std::to_string(m + 3);
                line(header.c_str(), JoinResponse(values));
            }
        }
    } catch (const EParameterError &) {
        // The lines collected so far are thrown away, so a caller gets the whole block or nothing,
        // not settings that break off in the middle of a stream.
        return {};
    } catch (const EConvertError &) {
        return {};
    }
    return text;
}

} // namespace ethernet
