/*
 * Builds the parameter set of a no-frame channel and the remote commands that work on it, both on
 * top of the framework's common ones. The handlers find the parameters through the remote sender,
 * by id and kind, so the parameters must have been created before a command can act on them. The
 * lane selection is the shared state behind much of the code: it sets how wide the error lane set
 * is for a remote command, and changing it remotely resets the settings that depend on it and then
 * sends the affected groups to the module.
 */
#include "noframe/engine/ParamsNoframe.h"

#include "noframe/engine/CalcNoframe.h"
#include "noframe/engine/MeasDataNoframe.h"

#include "framework/Channel.h"
#include "framework/CommControl.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/CommonRemote.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"

#include "QvRemoteCodes.h"

#include <algorithm>
#include <memory>

namespace noframe
{

using framework::pfNoPrint;
using framework::pfNoReset;
using framework::pfNoSave;
using framework::pfNoSet;
using framework::TBoolParameter;
using framework::TLaneNoParameter;
using framework::TListParameter;
using framework::TParamMgr;
using framework::TRemoteSender;

namespace
{

constexpr int kListSize = 8;

// The list is handed to the parameter manager, which owns it; the pointer returned is only for
// adding further items.
TListParameter *AddList(TParamMgr &params, std::uint16_t id, const char *title,
                        std::initializer_list<std::pair<const char *, int>> items,
                        framework::TParamFlags flags)
{
    auto *list = params.Add(
        std::make_unique<TListParameter>(id, title, std::vector<std::string>{}, 0, kListSize, flags));
    for (const auto &[text, value] : items) {
        // With {"None", -1} as the first item, AddItem would store the position 0, which is also
        // the id of the first counter; the second call puts the -1 back.
        const int index = list->AddItem(text, value);
        if (value < 0) // AddItem takes a negative value for the item's position
            list->SetItemValue(index, value);
    }
    return list;
}

// Gives nullptr both when the id is absent and when the parameter is of another kind, so callers
// need a single check.
template <class P> P *Find(TParamMgr &params, std::uint16_t id)
{
    return dynamic_cast<P *>(params.FindFromID(id));
}

// The sender's own parameter set takes precedence over the channel's; nullptr when the sender has
// neither.
TParamMgr *ParamsOf(const TRemoteSender &sender)
{
    if (sender.Params != nullptr)
        return sender.Params;
    return sender.Channel != nullptr ? &sender.Channel->Parameters() : nullptr;
}

// The startup mode the parameters were made for.
int ModeOf(const TParamMgr &params)
{
    // The selected position itself serves as the mode number, so the items of that list must stand
    // in mode order.
    if (const auto *p = dynamic_cast<const TListParameter *>(params.FindFromID(framework::ID_STARTUP_MODE)))
        return p->SelectedIndex();
    return framework::RunningStartupMode();
}

// A refused send and a parameter error thrown on the way end in the same code, so a handler can
// pass the result on as its reply.
std::int32_t SendGroup(framework::TChannel &channel, std::uint32_t group, const TParamMgr &params)
{
    try {
        return channel.CommControl().SendParameters(group, params, nullptr) ? 0 : QV_SCPI_SYSTEM_ERROR;
    } catch (const framework::EParameterError &) {
        return QV_SCPI_SYSTEM_ERROR;
    }
}

} // namespace

void CreateNoframeParameters(TParamMgr &params, int startupMode)
{
    framework::CreateCommonParameters(params, startupMode);
    // Values and positions differ here: PRBS9 is at position 1 but has the value 4. Code that
    // looks for a certain pattern has to compare values, as the square wave rules do.
    AddList(params, ID_TEST_PATTERN, "Test Pattern",
            {{"PRBS7", 1},
             {"PRBS9", 4},
             {"PRBS15", 2},
             {"PRBS23", 3},
             {"PRBS31", 0},
             {"Square Wave|SQUARE", kSquareWave}},
            0);
    params.Add(
        std::make_unique<TBoolParameter>(ID_PRBS_INVERT_TX, "PRBS Invert Tx", 0, kListSize, pfNoPrint));
    params.Add(std::make_unique<TBoolParameter>(ID_PRBS_INVERT_RX, "PRBS Invert Rx", 0, kListSize, 0));
    AddList(params, ID_ERROR_ALARM_TYPE, "Error/Alarm Type", {{"Error", 0}}, pfNoReset | pfNoSet | pfNoSave);
    AddList(params, ID_ERROR_TYPE, "Error Type", {{"Bit Errors", 0}}, 0);
    AddList(params, ID_ERROR_TIMING, "Error Timing", {{"Single", 0}}, 0);
    params.Add(std::make_unique<TLaneNoParameter>(ID_ERROR_LANE, "Lane No.",
                                                  framework::GetLaneCount(startupMode), 0));
    AddList(params, ID_LOOPBACK_MODE, "Loopback Mode", {{"Normal|NORmal", 0}, {"Loopback|LOOPback", 1}}, 0);
    // The parameter exists in every mode; a mode without a lane selection only keeps it from being
    // printed. Finding it therefore does not show that the lanes can be selected, which is why the
    // mapping functions ask HasLaneSelect as well.
    AddList(params, ID_LANE_SELECT, "Lane Select", {{"10 Lane", kLaneSelect10}, {"20 Lane", kLaneSelect20}},
            HasLaneSelect(startupMode) ? 0 : pfNoPrint);
    // The chart's counters: the counter table's, but those kept off the chart.
    auto *chart = AddList(params, ID_CHART_ITEM, "Chart Item", {{"None", -1}}, pfNoSet | pfNoPrint);
    std::vector<framework::TItemQueryInfo> counters;
    TMeasDataNoframe::EnumCounterInfo(counters);
    for (const framework::TItemQueryInfo &c : counters)
        if (!c.Flags.Contains(framework::ciNoChart))
            chart->AddItem(c.Name, c.ID);
    // Starts out empty and is filled by the same function that can rebuild it for another
    // selection.
    auto *lane = AddList(params, ID_CHART_ITEM_LANE, "Chart Item Lane", {}, pfNoSet | pfNoPrint);
    FillLaneItems(*lane, startupMode, kLaneSelect20);
}

void RegisterNoframeCommands(framework::TAppRemote &remote, int startupMode)
{
    using framework::kRemoteBoth;
    framework::RegisterCommonCommands(remote, startupMode);
    framework::AddParamCommand(remote, ":SOURce:TPATtern:TYPE", ID_TEST_PATTERN, kRemoteBoth);
    remote.Add(":SENSe:TPATtern:TYPE", kRemoteBoth, &framework::ParamCommandHandler, ID_TEST_PATTERN);
    framework::AddParamCommand(remote, ":SOURce:TPATtern:INVert", ID_PRBS_INVERT_TX, kRemoteBoth);
    framework::AddParamCommand(remote, ":SENSe:TPATtern:INVert", ID_PRBS_INVERT_RX, kRemoteBoth);
    framework::AddRemoteSetting(remote, ":SOURce:EALarm:LANE", framework::rtSetting, kRemoteBoth,
                                &framework::ParamDecoder, &ErrorLaneHandler, ID_ERROR_LANE);
    framework::AddRemoteSetting(remote, ":SOURce:MAPPing", framework::rtSetting, kRemoteBoth,
                                &LaneMappingDecoder, &LaneMappingHandler, ID_LANE_SELECT);
    // The handler ignores its tag and works on the lane selection directly, so 0 will do. This
    // header shares the handler of the SOURce form but is added without a decoder.
    remote.Add(":SENSe:MAPPing", kRemoteBoth, &LaneMappingHandler, 0);
}

void FillLaneItems(TListParameter &list, int startupMode, int value)
{
    // Without this a second call would append to the old lanes instead of replacing them.
    list.ClearItems();
    const int n = GetSelectedLaneCount(startupMode, value);
    for (int k = 0; k < n; ++k)
        list.AddItem("Lane " + std::to_string(k), k);
}

void EnableSquareWave(TParamMgr &params, bool enable)
{
    if (auto *pattern = Find<TListParameter>(params, ID_TEST_PATTERN)) {
        // The item is looked up by value because its position is not fixed anywhere; a negative
        // index means the list has no such item.
        const int index = pattern->IndexOfValue(kSquareWave);
        if (index >= 0)
            pattern->SetItemEnabled(index, enable);
    }
}

void ResetLaneDependents(framework::TChannel *channel, TParamMgr &params, int /*startupMode*/,
                         std::vector<std::uint16_t> &changedIds)
{
    changedIds.clear();
    // Only a selected square wave is given up; a PRBS pattern survives the change of lanes. An id
    // is recorded only if its setting really changed, so nothing is sent needlessly.
    if (auto *pattern = Find<TListParameter>(params, ID_TEST_PATTERN);
        pattern != nullptr && pattern->SelectedValue() == kSquareWave) {
        pattern->SetSelectedIndex(pattern->DefaultIndex());
        changedIds.push_back(ID_TEST_PATTERN);
    }
    if (auto *lanes = Find<TLaneNoParameter>(params, ID_ERROR_LANE);
        lanes != nullptr && lanes->Value() != lanes->DefaultValue()) {
        lanes->SetValue(lanes->DefaultValue());
        changedIds.push_back(ID_ERROR_LANE);
    }
    // The chart settings are never sent.
    if (auto *chartLane = Find<TListParameter>(params, ID_CHART_ITEM_LANE);
        chartLane != nullptr && chartLane->SelectedIndex() != chartLane->DefaultIndex())
        chartLane->SetSelectedIndex(chartLane->DefaultIndex());
    // Comes last so that the channel follows with the settings already reset. A null channel, or
    // one without this interface, is skipped by the cast.
    if (auto *owner = dynamic_cast<INoframeLanes *>(channel))
        owner->FollowLaneSelection();
}

std::string LaneMappingText(const TParamMgr &params, int startupMode)
{
    const auto *select = dynamic_cast<const TListParameter *>(params.FindFromID(ID_LANE_SELECT));
    if (select == nullptr)
        return {};
    std::string text = framework::GetStartupModeCode(startupMode);
    // Position 0 is the 10 lane item; LaneMappingHandler relies on the same order when it turns
    // the text back into a position.
    if (HasLaneSelect(startupMode))
        text += select->SelectedIndex() == 0 ? "10" : "20";
    return text;
}

// Narrows the lane set to the selected lanes, lets the common parameter handler do the work, and
// has a local guard restore the width on every way out.
std::int32_t ErrorLaneHandler(framework::TRemoteCommandType cmdType, const std::vector<std::string> &params,
                              std::vector<std::string> &response, std::int32_t tag,
                              const TRemoteSender &sender)
{
    TParamMgr *set = ParamsOf(sender);
    auto *lanes = set != nullptr ? Find<TLaneNoParameter>(*set, static_cast<std::uint16_t>(tag)) : nullptr;
    if (lanes == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    // A command takes, a query replies, exactly as many lanes as are
    // selected. The set is as wide as before afterwards, whatever happens,
    // and keeps the lanes beyond the selection unless a command set it anew.
    const int bitCount = lanes->BitCount();
    const std::int64_t value = lanes->Value();
    // Starts as a failure, so that an early return or an exception makes the guard put the old
    // value back.
    std::int32_t result = QV_SCPI_COMMAND_HEADER_ERROR;
    struct TRestore {
        TLaneNoParameter &Lanes;
        int BitCount;
        std::int64_t Value;
        const std::int32_t &Result;
        framework::TRemoteCommandType Type;
        ~TRestore()
        {
            // The value is read before the width changes, and the width is restored before the
            // value is written, since the old value may hold lanes that the narrow range would not
            // take.
            const std::int64_t now = Lanes.Value();
            Lanes.SetBitCount(BitCount);
            Lanes.SetValue(Type == framework::rcCommand && Result == 0 ? now : Value);
        }
    } restore{*lanes, bitCount, value, result, cmdType};
    if (const auto *select = Find<TListParameter>(*set, ID_LANE_SELECT)) {
        // For 10 lanes the mask below is 0x3FF, so a value of 0xFFFFF becomes 0x3FF. The clamp to
        // 62 keeps the shift within a signed 64-bit number.
        const int count = GetSelectedLaneCount(ModeOf(*set), select->SelectedValue());
        // The lanes beyond the count leave the value first (a narrower range
        // would clamp it, selecting every lane).
        lanes->SetValue(value & ((std::int64_t{1} << std::clamp(count, 0, 62)) - 1));
        lanes->SetBitCount(count);
    }
    // A set with more lanes than are in use is refused, not cut to them
    // (the lane kind alone ignores the characters beyond its lanes).
    if (cmdType == framework::rcCommand && params.size() == 1 &&
        params[0].size() > lanes->GetRemoteValue().size())
        return QV_SCPI_PARAMETER_ERROR;
    // Must be stored before returning: the guard reads this variable, and with the initial failure
    // code still in it a successful command would be undone.
    result = framework::ParamCommandHandler(cmdType, params, response, tag, sender);
    return result;
}

std::int32_t LaneMappingHandler(framework::TRemoteCommandType cmdType, const std::vector<std::string> &params,
                                std::vector<std::string> &response, std::int32_t /*tag*/,
                                const TRemoteSender &sender)
{
    TParamMgr *set = ParamsOf(sender);
    auto *select = set != nullptr ? Find<TListParameter>(*set, ID_LANE_SELECT) : nullptr;
    if (select == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    const int mode = ModeOf(*set);
    const std::string code = framework::GetStartupModeCode(mode);
    switch (cmdType) {
    case framework::rcQuery:
        framework::CheckParamCount(params, 0);
        response.push_back(LaneMappingText(*set, mode));
        return 0;
    case framework::rcCommand: {
        framework::CheckParamCount(params, 1);
        // A mode without a lane selection still answers the query, with its bare code, but refuses
        // the command.
        if (!HasLaneSelect(mode))
            return QV_SCPI_SYSTEM_ERROR;
        int index = -1;
        if (framework::MatchMnemonic(code + "10", params[0]))
            index = 0;
        else if (framework::MatchMnemonic(code + "20", params[0]))
            index = 1;
        if (index < 0)
            return QV_SCPI_PARAMETER_ERROR;
        // Selecting the current mapping again leaves the test pattern and the error lanes alone
        // and sends nothing.
        if (index == select->SelectedIndex())
            return 0;
        // Has to precede the reset, in which the channel adopts the lane selection as it then
        // stands.
        select->SetSelectedIndex(index);
        std::vector<std::uint16_t> changed;
        ResetLaneDependents(sender.Channel, *set, mode, changed);
        // Each group once: the lane selection's first, then those of the
        // settings it changed, in their order.
        std::vector<std::uint32_t> groups;
        // A negative result means the parameter belongs to no group; it is tested before the cast,
        // which would turn it into a large group number.
        const auto addGroup = [&groups](std::uint16_t id) {
            const std::int64_t group = framework::FindSetID(id);
            if (group >= 0 &&
                std::find(groups.begin(), groups.end(), static_cast<std::uint32_t>(group)) == groups.end())
                groups.push_back(static_cast<std::uint32_t>(group));
        };
        addGroup(ID_LANE_SELECT);
        for (std::uint16_t id : changed)
            addGroup(id);
        if (sender.Channel == nullptr)
            return QV_SCPI_SYSTEM_ERROR;
        // The first group that fails ends the sending, and its code becomes the reply.
        for (std::uint32_t group : groups)
            if (const std::int32_t r = SendGroup(*sender.Channel, group, *set); r != 0)
                return r;
        return 0;
    }
    }
    // Reached only for a command type that is neither a query nor a command.
    return QV_SCPI_COMMAND_HEADER_ERROR;
}

// Yields a complete command line that LaneMappingHandler accepts again, as both build the text
// from the mode's code and "10" or "20". It is empty where the handler would refuse the command
// for lack of a lane selection.
std::string LaneMappingDecoder(const std::string &header, std::int32_t /*tag*/, TParamMgr &params)
{
    const int mode = ModeOf(params);
    if (!HasLaneSelect(mode) || params.FindFromID(ID_LANE_SELECT) == nullptr)
        return {};
    return header + " " + LaneMappingText(params, mode);
}

} // namespace noframe
