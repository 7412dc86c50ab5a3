// The capture commands of an OTN channel: the capture type and trigger
// settings (group 40 between the settings-changed hooks) and the queries on
// the captured data, read from the channel's capture manager and its
// measurement data; and the data monitor query.
#include "otn/app/OtnChannel.h"
#include "otn/app/OtnParams.h"
#include "otn/app/RemoteCommands.h"
#include "otn/engine/CaptureData.h"

#include "app/RemotePort.h"
#include "framework/CommControl.h"
#include "framework/Exception.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"

#include <algorithm>
#include <array>
#include <span>

namespace otn
{

using namespace framework;

namespace
{

using Args = std::vector<std::string>;
using Replies = std::vector<std::string>;

// CaptureTrigger compares the channel's startup mode with this value to choose the upper limit of
// the OMFI number.
constexpr int kModeOtu4Odu0 = 6;
// These two list values of the frame trigger carry a number, held apart from the list in 1701.
// Both share that one parameter, so selecting either overwrites the number of the other.
constexpr int kFrameTriggerMfas = 2;
constexpr int kFrameTriggerOmfi = 3;

// The words of ":CALCulate:CAPTure:TYPE".
struct TCaptureWord {
    const char *Word;
    TCaptureDataType Type;
    int Layer; // -1: the type has no layer
};
// Searched both ways: a command looks up the word to get type and layer, a query looks up type and
// layer to get the word. Each pair therefore has to stand here once, and the -1 of FRAME has to
// match the layer the query uses for cdFrame.
constexpr std::array<TCaptureWord, 5> kCaptureWords = {{
    {"OH", cdOH, 0},
    {"OH_L", cdOH, 1},
    {"FRAME", cdFrame, -1},
    {"GMP", cdGMP, 0},
    {"GMP_L", cdGMP, 1},
}};

// Call it only for a type that has a layer: cdFrame would get the GMP layer id. The callers ensure
// this by testing for cdFrame or for a layer of at least 0 first.
std::uint16_t LayerIdOf(TCaptureDataType type)
{
    return type == cdOH ? ID_OH_CAPTURE_LAYER : ID_GMP_CAPTURE_LAYER;
}

// A list value outside the enumeration is read as cdOH, so the result can index kTriggerIds
// without a further check.
TCaptureDataType CaptureTypeOf(TParamMgr &params)
{
    const int v = OtnParam<TListParameter>(params, ID_CAPTURE_TYPE).SelectedValue();
    return v >= 0 && v < kCaptureDataTypeCount ? static_cast<TCaptureDataType>(v) : cdOH;
}

std::int32_t CaptureType(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                         const TRemoteSender &sender)
{
    // The channel pointer is used only on the command path. The query branch works from the
    // parameters alone, which is what lets CaptureTypeDecoder run it with nothing but a parameter
    // set.
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        TListParameter &types = OtnParam<TListParameter>(params, ID_CAPTURE_TYPE);
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            const TCaptureDataType t = CaptureTypeOf(params);
            // The frame type reads no layer parameter and takes -1, the layer of its row in
            // kCaptureWords. With GMP and layer 1 selected, the search below finds "GMP_L".
            const int layer =
                t == cdFrame ? -1 : OtnParam<TListParameter>(params, LayerIdOf(t)).SelectedValue();
            for (const TCaptureWord &w : kCaptureWords)
                if (w.Type == t && w.Layer == layer) {
                    response.push_back(w.Word);
                    return 0;
                }
            // Reached when the selected layer is neither 0 nor 1, so that no row fits.
            return QV_SCPI_SYSTEM_ERROR;
        }
        CheckParamCount(args, 1);
        for (const TCaptureWord &w : kCaptureWords) {
            if (!SameText(w.Word, args[0]))
                continue;
            // Type and layer are both looked up in their lists before anything is selected, so a
            // rejected word leaves the parameters as they were. "OH_L" fails here or below if the
            // build's lists lack the type or layer 1.
            if (types.IndexOfValue(w.Type) < 0)
                return QV_SCPI_PARAMETER_ERROR;
            if (w.Layer >= 0) {
                TListParameter &layer = OtnParam<TListParameter>(params, LayerIdOf(w.Type));
                if (layer.IndexOfValue(w.Layer) < 0)
                    return QV_SCPI_PARAMETER_ERROR;
                layer.SelectValue(w.Layer);
            }
            types.SelectValue(w.Type);
            // The validity tests read the layer from 1696 and 1702, so they have to follow the
            // layer selection above. A trigger that the new layer rules out falls back to 0: with
            // OH trigger 40 set on layer 1, the word "OH" selects layer 0, where 40 is invalid,
            // and the trigger becomes 0.
            TListParameter &oh = OtnParam<TListParameter>(params, ID_OH_CAPTURE_TRIGGER);
            if (!IsOhCaptureTriggerValid(params, oh.SelectedValue()))
                oh.SelectValue(0);
            // The GMP trigger is checked in the same way: 52 is dropped to 0 once the GMP layer is
            // 1. Both triggers are checked whatever the word, since both are parameters of the one
            // capture group that is sent next.
            TListParameter &gmp = OtnParam<TListParameter>(params, ID_GMP_CAPTURE_TRIGGER);
            if (!IsGmpCaptureTriggerValid(params, gmp.SelectedValue()))
                gmp.SelectValue(0);
            return SendOtnGroupHooked(*channel, SETID_CAPTURE, params);
        }
        return QV_SCPI_PARAMETER_ERROR;
    });
}

// Builds the text from the reply of the query branch of CaptureType, so the words are kept in one
// place.
std::string CaptureTypeDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &CaptureType);
}

// The trigger type and trigger position parameters of each capture type.
struct TTriggerIds {
    std::uint16_t Type;
    std::uint16_t Position;
};
// Indexed by TCaptureDataType, so the rows have to stand in the order of its enumerators. A new
// capture type needs its own row here.
constexpr TTriggerIds kTriggerIds[kCaptureDataTypeCount] = {
    {ID_OH_CAPTURE_TRIGGER, ID_OH_CAPTURE_POSITION},
    {ID_FRAME_CAPTURE_TRIGGER, ID_FRAME_CAPTURE_POSITION},
    {ID_GMP_CAPTURE_TRIGGER, ID_GMP_CAPTURE_POSITION},
};

// A keyword followed directly by a decimal number of at most 3 digits; -1
// otherwise.
int CaptureKeywordNumber(const std::string &text, const char *keyword)
{
    // The keyword is compared without regard to case and at least one digit must follow. "MFAS12"
    // gives 12 and "MFAS007" gives 7, while "MFAS", "MFAS 1" and "MFAS1000" give -1. Three digits
    // at most keep the result within 999, so the sum cannot overflow.
    const std::string k = keyword;
    if (text.size() <= k.size() || text.size() > k.size() + 3 || !SameText(text.substr(0, k.size()), k))
        return -1;
    int n = 0;
    for (std::size_t i = k.size(); i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// ":CALCulate:CAPTure:TRIGger:TYPE" (tag 1698) and ":...:POSition" (1697)
// of the current capture type.
std::int32_t CaptureTrigger(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                            const TRemoteSender &sender)
{
    // One handler serves both commands, and the tag decides which parameter of the current type it
    // works on. Any tag other than 1698 is treated as the position.
    const bool is_type = tag == ID_OH_CAPTURE_TRIGGER;
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        const TCaptureDataType t = CaptureTypeOf(params);
        TListParameter &list =
            OtnParam<TListParameter>(params, is_type ? kTriggerIds[t].Type : kTriggerIds[t].Position);
        const bool frame_type = is_type && t == cdFrame;
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            // The reply is the selected item's remote text. For the two numbered frame triggers
            // the value of 1701 is appended without a separator, the same form that
            // CaptureKeywordNumber reads back.
            std::string reply = list.RemoteValue();
            const int v = list.SelectedValue();
            if (frame_type && (v == kFrameTriggerMfas || v == kFrameTriggerOmfi))
                reply += std::to_string(params.GetIntValue(ID_FRAME_CAPTURE_MFAS, 0));
            response.push_back(reply);
            return 0;
        }
        CheckParamCount(args, 1);
        // The numbered triggers are handled before the general search, because their argument is a
        // keyword joined to a number and not a plain list word. Other frame triggers pass through
        // this loop and are searched for below.
        if (frame_type) {
            for (const int code : {kFrameTriggerMfas, kFrameTriggerOmfi}) {
                const char *word = code == kFrameTriggerMfas ? "MFAS" : "OMFI";
                // Only the first four characters decide whether the argument belongs to this
                // trigger; a shorter argument simply does not match. Once they match, the loop
                // body returns in every case, so a bare "MFAS" is a parameter error and never
                // reaches the mnemonic search.
                if (!SameText(args[0].substr(0, 4), word))
                    continue;
                // The limits are inclusive: MFAS takes 0 to 255, OMFI 0 to 31 in startup mode 6
                // and 0 to 79 in the others. "OMFI40" is thus accepted or refused depending on the
                // mode.
                const int max =
                    code == kFrameTriggerMfas ? 255 : (channel->StartupMode() == kModeOtu4Odu0 ? 31 : 79);
                const int n = CaptureKeywordNumber(args[0], word);
                // Everything is checked before the first change, so a bad number or a trigger the
                // list lacks leaves both the list and 1701 untouched.
                if (n < 0 || n > max || list.IndexOfValue(code) < 0)
                    return QV_SCPI_PARAMETER_ERROR;
                list.SelectValue(code);
                params.SetIntValue(ID_FRAME_CAPTURE_MFAS, n);
                return SendOtnGroupHooked(*channel, SETID_CAPTURE, params);
            }
        }
        int found = -1;
        // The search does not stop at a matching mnemonic that is invalid on the selected layer
        // but goes on, so a later item that also matches can still be taken. Stopping at the first
        // match would refuse a word whose valid item stands further down the list.
        for (int i = 0; i < list.ListCount() && found < 0; ++i) {
            if (!MatchMnemonic(list.ItemMnemonic(i), args[0]))
                continue;
            const int v = list.ItemValue(i);
            // Positions and frame triggers have no layer rule and pass at once. OH and GMP
            // triggers are checked against the layer now selected, which means the capture type
            // and layer have to be set before the trigger.
            const bool valid =
                !is_type || t == cdFrame ||
                (t == cdOH ? IsOhCaptureTriggerValid(params, v) : IsGmpCaptureTriggerValid(params, v));
            if (valid)
                found = i;
        }
        if (found < 0)
            return QV_SCPI_PARAMETER_ERROR;
        list.SetSelectedIndex(found);
        return SendOtnGroupHooked(*channel, SETID_CAPTURE, params);
    });
}

std::string CaptureTriggerDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &CaptureTrigger);
}

// The channel behind a capture query; null for none.
OtnChannel *OtnChannelOf(const TRemoteSender &sender)
{
    // The result is null both when the sender has no channel and when its channel is of another
    // kind, so callers need just one test.
    return dynamic_cast<OtnChannel *>(sender.Channel);
}

// The captured data of the manager's type: whether it is complete, its
// count and trigger.
struct TCaptured {
    bool Valid = false;
    std::int32_t Count = 0;
    std::int32_t Trigger = -1;
};

// The type comes from the capture manager and not from parameter 3922. For a type not marked valid
// the defaults are returned, count 0 and trigger -1, so callers can use the fields without testing
// Valid first.
TCaptured CapturedOf(OtnChannel &channel)
{
    const TCaptureDataArea &area = channel.OtnData().CaptureData;
    const TCaptureDataType t = channel.CaptureMng().CaptureType();
    TCaptured c;
    c.Valid = area.Valid.Contains(t);
    if (!c.Valid)
        return c;
    // The counts are limited to the size of the frame storage, and a negative count becomes 0.
    // CaptureData relies on this: it uses Count as the bound for its frame indexes.
    switch (t) {
    case cdOH:
        c.Count = std::clamp(area.OH.Count, 0, kOhCaptureFrames);
        c.Trigger = area.OH.Trigger;
        break;
    case cdFrame:
        c.Count = std::clamp(area.Frame.Count, 0, static_cast<std::int32_t>(area.Frame.Frames.size()));
        c.Trigger = area.Frame.Trigger;
        break;
    case cdGMP:
        c.Count = std::clamp(area.Gmp.Count, 0, static_cast<std::int32_t>(area.Gmp.Frames.size()));
        c.Trigger = area.Gmp.Trigger;
        break;
    }
    return c;
}

bool Stopped(OtnChannel &channel)
{
    return channel.CaptureMng().State() == csStop;
}

// A query without arguments on the sending OTN channel: its one reply.
template <class Reply>
std::int32_t ChannelQuery(const Args &args, Replies &response, const TRemoteSender &sender, Reply &&reply)
{
    // The channel is tested before the arguments, so a sender without an OTN channel gets the
    // header error even if it also passed arguments. The reply function then gets a valid
    // reference.
    OtnChannel *channel = OtnChannelOf(sender);
    if (channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 0);
    response.push_back(reply(*channel));
    return 0;
}

std::int32_t Triggered(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                       const TRemoteSender &sender)
{
    return ChannelQuery(args, response, sender,
                        [](OtnChannel &c) { return std::string(c.CaptureMng().Triggered() ? "1" : "0"); });
}

std::int32_t TriggerPosition(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                             const TRemoteSender &sender)
{
    return ChannelQuery(args, response, sender, [](OtnChannel &channel) {
        // The stored trigger index counts from 0 and the reply from 1, which leaves 0 to mean no
        // trigger: index 4 is reported as 5, and -1 as 0.
        const TCaptured c = CapturedOf(channel);
        return std::to_string((c.Valid ? c.Trigger : -1) + 1);
    });
}

std::int32_t DataSize(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    return ChannelQuery(args, response, sender, [](OtnChannel &channel) {
        // The size is 0 until the capture has stopped, in line with CaptureData, which hands out
        // no data before then.
        return std::to_string(Stopped(channel) ? CapturedOf(channel).Count : 0);
    });
}

std::string HexByte(std::uint8_t b)
{
    // The high digit comes first and there are always two: 0x0A gives "0A".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[b >> 4], kDigits[b & 15]};
}

// ":CALCulate:CAPTure:DATA?": OH row, column; frame number[, offset[, length]].
std::int32_t CaptureData(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                         const TRemoteSender &sender)
{
    OtnChannel *channel = OtnChannelOf(sender);
    if (channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    // Before the capture has stopped, the answer is an empty quoted string and not an error. This
    // comes ahead of the argument checks, so wrong arguments go unreported in that state.
    if (!Stopped(*channel)) {
        response.push_back(QuoteParamStr(""));
        return 0;
    }
    const TCaptureDataArea &area = channel->OtnData().CaptureData;
    const TCaptured c = CapturedOf(*channel);
    std::string text;
    // The comma depends on text being non-empty, which works because each value added is two
    // characters long, "--" included.
    const auto add = [&text](const std::string &value) {
        if (!text.empty())
            text += ',';
        text += value;
    };
    switch (channel->CaptureMng().CaptureType()) {
    case cdOH: {
        CheckParamCount(args, 2);
        const std::int64_t row = StrToIntParam(args[0]);
        const std::int64_t col = StrToIntParam(args[1]);
        if (row < 1 || row > 4 || col < 1 || col > 16)
            return QV_SCPI_PARAMETER_ERROR;
        // Gives one byte per captured frame, at the requested row and column. An entry starts with
        // four row flags, followed by 16 bytes for each row: row 2, column 3 is at index 4 + 16 +
        // 2 = 22. A row whose flag is 0 yields "--", so the number of values stays equal to the
        // frame count.
        for (int f = 0; f < c.Count; ++f) {
            const auto &entry = area.OH.Frames[static_cast<std::size_t>(f)];
            add(entry[static_cast<std::size_t>(row - 1)] != 0
                    ? HexByte(entry[static_cast<std::size_t>(4 + (row - 1) * 16 + (col - 1))])
                    : std::string("--"));
        }
        break;
    }
    case cdFrame: {
        const int n = CheckParamCount(args, 1, 3);
        const std::int64_t frame = StrToIntParam(args[0]);
        const std::int64_t offset = n >= 2 ? StrToIntParam(args[1]) : 0;
        // Without a length the rest of the frame; an offset outside it has none.
        const std::int64_t length = n >= 3 ? StrToIntParam(args[2])
                                    : offset >= 0 && offset <= kFrameCaptureBytes
                                        ? kFrameCaptureBytes - offset
                                        : 0;
        // Frame numbers count from 1, so with no captured frames each number is refused. This test
        // has to precede the access to Frames and the conversion of length to an unsigned size
        // below.
        if (frame < 1 || frame > c.Count || !PartWithin(offset, length, kFrameCaptureBytes))
            return QV_SCPI_PARAMETER_ERROR;
        const TCaptureDataFrame_Frame &f = area.Frame.Frames[static_cast<std::size_t>(frame - 1)];
        // Each byte takes two characters and a comma.
        text.reserve(static_cast<std::size_t>(length) * 3);
        // Bytes from ValidCount onwards were not captured and read "--", so the reply still has
        // the requested length.
        for (std::int64_t i = offset; i < offset + length; ++i)
            add(i < f.ValidCount ? HexByte(f.Bytes[static_cast<std::size_t>(i)]) : std::string("--"));
        break;
    }
    // GMP data has no byte form here; it can be had through StoreCapture.
    case cdGMP:
        return QV_SCPI_SYSTEM_ERROR;
    }
    response.push_back(QuoteParamStr(text));
    return 0;
}

std::int32_t ManualTrigger(TRemoteCommandType, const Args &args, Replies &, std::int32_t,
                           const TRemoteSender &sender)
{
    OtnChannel *channel = OtnChannelOf(sender);
    if (channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 0);
    std::uint32_t state = 0;
    // The type is that of parameter 3922, unlike in the data queries, which ask the capture
    // manager.
    const auto code =
        static_cast<std::int32_t>(CaptureOperationCodes(CaptureTypeOf(channel->Parameters())).Trigger);
    return channel->CommControl().DoOperation(code, state) ? 0 : QV_SCPI_SYSTEM_ERROR;
}

// ":MMEMory:STORe:CAPTure name": a plain name only, so the file stays in the
// capture folder.
std::int32_t StoreCapture(TRemoteCommandType, const Args &args, Replies &, std::int32_t,
                          const TRemoteSender &sender)
{
    OtnChannel *channel = OtnChannelOf(sender);
    if (channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 1);
    // The name goes unchanged into the path built below, so this test has to stay ahead of it.
    if (!ethernet::IsPlainCaptureName(args[0]))
        return QV_SCPI_PARAMETER_ERROR;
    const TCaptured c = CapturedOf(*channel);
    // A file is written only from a stopped capture with complete data and at least one frame;
    // otherwise nothing is created.
    if (!Stopped(*channel) || !c.Valid || c.Count < 1)
        return QV_SCPI_SYSTEM_ERROR;
    const TCaptureDataArea &area = channel->OtnData().CaptureData;
    const std::string file = CaptureDataFolder() + "\\" + args[0] + ".csv";
    // A writer can fail by returning false or by throwing EStreamError, and both end in the same
    // system error. Other exceptions pass on to the caller.
    try {
        switch (channel->CaptureMng().CaptureType()) {
        case cdOH:
            return WriteOhCaptureCsv(file, area.OH) ? 0 : QV_SCPI_SYSTEM_ERROR;
        case cdFrame:
            return WriteFrameCaptureCsv(file, area.Frame) ? 0 : QV_SCPI_SYSTEM_ERROR;
        case cdGMP:
            return WriteGmpCaptureCsv(file, area.Gmp) ? 0 : QV_SCPI_SYSTEM_ERROR;
        }
    } catch (const EStreamError &) {
        return QV_SCPI_SYSTEM_ERROR;
    }
    return QV_SCPI_SYSTEM_ERROR;
}

// ":CALCulate:MONitor:OTU:DATA? [offset, length]": the data monitor read
// once, the entries of the type in 3905, "--" where the monitor holds no
// valid data.
std::int32_t MonitorData(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                         const TRemoteSender &sender)
{
    OtnChannel *channel = OtnChannelOf(sender);
    if (channel == nullptr || channel->MeasData() == nullptr)
        return QV_SCPI_SYSTEM_ERROR;
    const int n = CheckParamCount(args, 0, 2);
    TMeasDataOTN &data = channel->OtnData();
    // The fetch has to come before the entries are built, as m refers to the data it fills in.
    data.FetchDataMonitor(channel->CommControl(), dmOther);
    const TDataMonitor &m = data.DataMonitor;
    // The full list for the type is built first and then cut to offset and length. Both therefore
    // count entries, and "--" holds the place of an invalid one so that positions do not shift.
    std::vector<std::string> entries;
    const auto bytes = [&entries](bool valid, std::span<const std::uint8_t> b) {
        for (std::uint8_t v : b)
            entries.push_back(valid ? HexByte(v) : std::string("--"));
    };
    const int type = OtnParam<TListParameter>(channel->Parameters(), ID_DATA_MONITOR_TYPE).SelectedValue();
    switch (type) {
    case 0: // FRAME
    case 1: // FRAME_L
        // Four rows of 16 columns, row by row: entry 17 is column 1 of row 1, both counted from 0.
        // FrameMonitorText supplies the text of each entry.
        for (int i = 0; i < 64; ++i)
            entries.push_back(data.FrameMonitorText(i % 16, i / 16, type == 0 ? dlHO : dlLO));
        break;
    case 12: // FTFL
    case 13: // FTFL_L
        // The halves follow each other in one list, and each has its own valid flag, so one may
        // show bytes while the other shows "--".
        for (const TDataMonitor::TFtfl &half : m.FTFL[type == 12 ? 0 : 1])
            bytes(half.Valid, half.Bytes);
        break;
    case 2: // MSI: a slot's port with bit 7 set, 00 for a slot that carries none
        // Bit 7 of a map entry marks a slot without a port, and the reply turns its meaning round:
        // 0x05 is sent as "85", and 0x85 as "00".
        for (std::uint8_t port : m.CH.Map)
            entries.push_back(m.CH.Valid
                                  ? HexByte(static_cast<std::uint8_t>((port & 0x80u) != 0 ? 0 : port | 0x80u))
                                  : std::string("--"));
        break;
    case 11: // TTI_PM_L
        bytes(m.TTI[1][1].Valid, m.TTI[1][1].Bytes);
        break;
    default:
        // Types 3 to 10 map to indexes 0 to 7 of the first TTI set; type 5 reads index 2.
        if (type >= 3 && type <= 10) { // TTI_SM, TTI_PM, TTI_TCM1..6
            const TDataMonitor::TBytes64 &tti = m.TTI[0][static_cast<std::size_t>(type - 3)];
            bytes(tti.Valid, tti.Bytes);
            break;
        }
        return QV_SCPI_SYSTEM_ERROR;
    }
    const auto count = static_cast<std::int64_t>(entries.size());
    const std::int64_t offset = n >= 1 ? StrToIntParam(args[0]) : 0;
    // Without a length the rest of the list is taken: offset 60 of 64 entries leaves 4. An offset
    // outside the list gets length 0 and is left to the range check.
    const std::int64_t length = n >= 2                           ? StrToIntParam(args[1])
                                : offset >= 0 && offset <= count ? count - offset
                                                                 : 0;
    // A bad range leaves by exception here, where CaptureData returns a parameter error, and no
    // reply is added.
    if (!PartWithin(offset, length, count))
        throw EParamRangeError("Offset and length are out of range");
    std::string text;
    for (std::int64_t i = offset; i < offset + length; ++i) {
        if (i > offset)
            text += ',';
        text += entries[static_cast<std::size_t>(i)];
    }
    response.push_back(QuoteParamStr(text));
    return 0;
}

} // namespace

// The third column is the tag given to the handler. Of the handlers here only CaptureTrigger reads
// it, to tell type from position, so those two rows must keep their tags. Rows for settings, which
// can be both queried and set, have a decoder; the pure queries and actions have none.
std::vector<TRemoteCommandRow> OtnCaptureCommandRows()
{
    return {
        {":CALCulate:CAPTure:TYPE", kRemoteBoth, ID_OH_CAPTURE_LAYER, &CaptureType, &CaptureTypeDecoder},
        {":CALCulate:CAPTure:TRIGger:TYPE", kRemoteBoth, ID_OH_CAPTURE_TRIGGER, &CaptureTrigger,
         &CaptureTriggerDecoder},
        {":CALCulate:CAPTure:TRIGger:POSition", kRemoteBoth, ID_OH_CAPTURE_POSITION, &CaptureTrigger,
         &CaptureTriggerDecoder},
        {":CALCulate:CAPTure:TRIGger", kRemoteQuery, 0, &Triggered, nullptr},
        {":CALCulate:CAPTure:DATA:TRIGger:POSition", kRemoteQuery, 0, &TriggerPosition, nullptr},
        {":CALCulate:CAPTure:DATA:SIZE", kRemoteQuery, 0, &DataSize, nullptr},
        {":CALCulate:CAPTure:DATA", kRemoteQuery, 0, &CaptureData, nullptr},
        {":CALCulate:CAPTure:TRIGger:MANual", kRemoteCommand, 0, &ManualTrigger, nullptr},
        {":MMEMory:STORe:CAPTure", kRemoteCommand, 0, &StoreCapture, nullptr},
        {":CALCulate:MONitor:OTU:DATA", kRemoteQuery, 0, &MonitorData, nullptr},
    };
}

} // namespace otn
