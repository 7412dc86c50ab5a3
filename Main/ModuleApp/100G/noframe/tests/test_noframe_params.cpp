// The no-frame parameter table of every build (the identity each build
// reports, what differs by lane count, a golden dump of the whole table),
// the lane rules, and the remote headers with their handlers and
// operation-log lines on a parameter set.
#include "ParamDump.h"

#include "noframe/app/NoframeMain.h"
#include "noframe/engine/CalcNoframe.h"
#include "noframe/engine/ParamsNoframe.h"

#include "framework/AppBase.h"
#include "framework/CommDef.h"
#include "framework/CommonRemote.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace noframe;
using framework::pfNoPrint;
using framework::TLaneNoParameter;
using framework::TListParameter;
using framework::TParamMgr;
using framework::TRemoteSender;

// One row per build. Three rows share the id 0x604, so the tests below hand the mode, not the id,
// to whatever has to tell the builds apart.
struct TBuild {
    const char *name;
    std::uint32_t id;
    int mode;
    const char *title;
    const char *extension;
    int lanes;         // of the error lane set
    // True means the lane selection exists for the operator: HasLaneSelect(mode) has to agree, and
    // parameter 304 must lack pfNoPrint.
    bool lanesPrinted; // 304 in the report
    int chartLanes;    // items of 3896
    const char *code;  // the lane-mapping reply with the default selection
};
// A row added here also needs a golden file named noframe_params_<name>.txt, as the dump test
// builds its path from the name.
constexpr TBuild kBuilds[] = {
    {"Lisavet", 0x604, 3, "OTU4 No Frame", "NO4", 20, true, 20, "OTU4_N10"},
    {"Ombrique", 0x603, 2, "100GbE No Frame", "N10", 20, true, 20, "E100G_N10"},
    {"Vantrell", 0x604, 7, "OTU3 No Frame", "NO3", 4, false, 4, "OTU3_N"},
    {"Sulkor", 0x604, 5, "40GbE No Frame", "N4", 4, false, 4, "E40G_N"},
};

// Gives null from the cast both for an absent id and for a parameter of another kind, and turns
// either into an exception that names the id.
TListParameter &List(TParamMgr &params, std::uint16_t id)
{
    auto *p = dynamic_cast<TListParameter *>(params.FindFromID(id));
    if (p == nullptr)
        throw std::runtime_error("no list " + std::to_string(id));
    return *p;
}

// Call only on a set that CreateNoframeParameters has filled, as the result of the cast is
// dereferenced at once.
TLaneNoParameter &Lanes(TParamMgr &params)
{
    return *dynamic_cast<TLaneNoParameter *>(params.FindFromID(ID_ERROR_LANE));
}

// Binary mode keeps line ends as they are on disk, so the comparison is byte for byte. A file that
// can't be opened reads as an empty string.
std::string ReadFile(const fs::path &path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST(NoframeParams, EachBuildsIdentityAndLanes)
{
    for (const TBuild &b : kBuilds) {
        SCOPED_TRACE(b.name);
        TAppNoframeMain *app = CreateNoframeChannels(b.id, b.title, b.mode, b.extension);
        // The manager tells the three builds of one id apart by the startup mode.
        const QVAPPINFO *info = app->GetAppInfo();
        // An assertion that ends the test, because the lines below read through the pointer.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->dwApplicationID, static_cast<std::uint32_t>(b.mode));
        EXPECT_STREQ(info->lpszApplicationName, b.title);
        EXPECT_STREQ(app->DefaultFileExtension, b.extension);
        EXPECT_EQ(app->StartupMode, b.mode);
        // The application is released through the framework's global pointer, which is then
        // cleared so that the next build does not start with a dangling one.
        delete framework::AppInstance;
        framework::AppInstance = nullptr;

        TParamMgr params(true);
        CreateNoframeParameters(params, b.mode);
        EXPECT_EQ(Lanes(params).LaneCount(), b.lanes);
        // The flag has the opposite sense to the table's field: a build with lanesPrinted true
        // must not carry pfNoPrint.
        EXPECT_EQ(params.FindFromID(ID_LANE_SELECT)->HasFlag(pfNoPrint), !b.lanesPrinted);
        EXPECT_EQ(HasLaneSelect(b.mode), b.lanesPrinted);
        EXPECT_EQ(List(params, ID_CHART_ITEM_LANE).ListCount(), b.chartLanes);
        // Lanes are numbered from zero, so a list of 20 ends with "Lane 19" and one of 4 with
        // "Lane 3".
        EXPECT_EQ(List(params, ID_CHART_ITEM_LANE).ListItem(b.chartLanes - 1),
                  "Lane " + std::to_string(b.chartLanes - 1));
        // The chart's counters, from the counter table, without the clock.
        EXPECT_EQ(paramdump::Items(List(params, ID_CHART_ITEM)),
                  (std::vector<std::string>{"None|None=-1", "Pattern Sync Loss|Pattern Sync Loss=0",
                                            "Bit Errors (Count)|Bit Errors (Count)=1",
                                            "Bit Errors (Rate)|Bit Errors (Rate)=3"}));
        EXPECT_EQ(LaneMappingText(params, b.mode), b.code);
    }
}

TEST(NoframeParams, EachBuildsTableMatchesItsGoldenDump)
{
    for (const TBuild &b : kBuilds) {
        SCOPED_TRACE(b.name);
        TParamMgr params(true);
        CreateNoframeParameters(params, b.mode);
        const std::string dump = paramdump::Dump(params);
        const fs::path golden = fs::path(ORVELIN_SOURCE_DIR) / "Main/ModuleApp/100G/noframe/tests/data" /
                                (std::string("noframe_params_") + b.name + ".txt");
        const std::string expected = ReadFile(golden);
        // On a mismatch the new dump goes to the build directory under the golden file's name,
        // ready to be compared. The golden file in the source tree is left alone.
        if (dump != expected)
            std::ofstream(fs::path(ORVELIN_BUILD_TEST_DIR) / golden.filename(), std::ios::binary) << dump;
        // Without this, a missing golden file would pass if the dump came out empty too.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(dump, expected);
    }
}

TEST(NoframeParams, SelectedLaneCounts)
{
    struct TCase {
        int mode;
        int value;
        int lanes;
    };
    // The second number is the value of the selected item, not its index. In modes 2 and 3 the
    // value 2 means 10 lanes, 3 means 20 and others tried give 0; modes 5 and 7 answer 4 whatever
    // the value, even -1.
    const TCase cases[] = {{3, 2, 10}, {3, 3, 20}, {3, 0, 0}, {2, 2, 10}, {2, 3, 20}, {2, 14, 0},
                           {5, 2, 4},  {5, 3, 4},  {5, 0, 4}, {7, 3, 4},  {7, -1, 4}};
    for (const TCase &c : cases)
        EXPECT_EQ(GetSelectedLaneCount(c.mode, c.value), c.lanes) << c.mode << " " << c.value;
}

TEST(NoframeParams, ALaneChangeResetsWhatDependsOnIt)
{
    TParamMgr params(true);
    CreateNoframeParameters(params, 3);
    // The 999 is there to be cleared: ResetLaneDependents must replace the list's old content, not
    // append to it.
    std::vector<std::uint16_t> changed{999};
    // Nothing to reset: nothing changes.
    ResetLaneDependents(nullptr, params, 3, changed);
    EXPECT_TRUE(changed.empty());

    TListParameter &pattern = List(params, ID_TEST_PATTERN);
    pattern.SelectValue(kSquareWave);
    // Bits 0 and 19, so the first and the last of the 20 lanes are set.
    Lanes(params).SetValue(0x80001);
    List(params, ID_CHART_ITEM_LANE).SetSelectedIndex(13);
    ResetLaneDependents(nullptr, params, 3, changed);
    // The chart lane is reset as well, from 13 to 0, but is not reported. The order counts: the
    // pattern comes before the lane set.
    EXPECT_EQ(changed, (std::vector<std::uint16_t>{ID_TEST_PATTERN, ID_ERROR_LANE}));
    EXPECT_EQ(pattern.ListItem(pattern.SelectedIndex()), "PRBS7");
    // The leftmost digit is lane 0. There are twenty digits although ten lanes are selected,
    // because the set is read here directly and not through ErrorLaneHandler.
    EXPECT_EQ(Lanes(params).RemoteValue(), "#B10000000000000000000");
    EXPECT_EQ(List(params, ID_CHART_ITEM_LANE).ListItem(List(params, ID_CHART_ITEM_LANE).SelectedIndex()),
              "Lane 0");
    // Another pattern stays.
    pattern.SelectValue(0);
    // The list still holds two ids from the call before. The lane set already stands at lane 0, so
    // it isn't reported again.
    ResetLaneDependents(nullptr, params, 3, changed);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(pattern.SelectedValue(), 0);

    // ItemEnabled takes an index while the pattern is known by its value, hence the conversion.
    const int square = pattern.IndexOfValue(kSquareWave);
    EnableSquareWave(params, false);
    EXPECT_FALSE(pattern.ItemEnabled(square));
    EXPECT_TRUE(pattern.ItemEnabled(0));
    EnableSquareWave(params, true);
    EXPECT_TRUE(pattern.ItemEnabled(square));
}

// A handler's result and replies on the parameter set alone.
struct TReply {
    std::int32_t result;
    std::vector<std::string> response;
};
// The sender carries a null first member and only the parameter set, so a handler runs here
// without a channel to send through.
TReply Call(framework::TRemoteCommandHandler handler, framework::TRemoteCommandType type,
            const std::vector<std::string> &args, std::int32_t tag, TParamMgr &params)
{
    TReply r;
    r.result = handler(type, args, r.response, tag, TRemoteSender{nullptr, &params});
    return r;
}

TEST(NoframeParams, TheErrorLaneSetIsAsWideAsTheLanesInUse)
{
    TParamMgr params(true);
    CreateNoframeParameters(params, 3);
    TLaneNoParameter &lanes = Lanes(params);
    // A lane set from a file with a lane beyond the ten selected.
    lanes.SetValue((1 << 15) | (1 << 2));
    TReply r = Call(&ErrorLaneHandler, framework::rcQuery, {}, ID_ERROR_LANE, params);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.response, (std::vector<std::string>{"#B0010000000"}));
    EXPECT_EQ(lanes.LaneCount(), 20);
    EXPECT_EQ(lanes.Value(), (1 << 15) | (1 << 2));
    // Also after a handler that raises.
    EXPECT_THROW(Call(&ErrorLaneHandler, framework::rcQuery, {"#B1"}, ID_ERROR_LANE, params),
                 framework::EParameterError);
    EXPECT_EQ(lanes.LaneCount(), 20);
    EXPECT_EQ(lanes.Value(), (1 << 15) | (1 << 2));
    // 20 lanes selected: twenty digits.
    List(params, ID_LANE_SELECT).SetSelectedIndex(1);
    r = Call(&ErrorLaneHandler, framework::rcQuery, {}, ID_ERROR_LANE, params);
    EXPECT_EQ(r.response, (std::vector<std::string>{"#B00100000000000010000"}));
    // A tag that names no parameter gives an error result instead of an exception.
    EXPECT_EQ(Call(&ErrorLaneHandler, framework::rcQuery, {}, 999, params).result, -110);
}

TEST(NoframeParams, LaneMappingOnAParameterSet)
{
    struct TCase {
        int mode;
        framework::TRemoteCommandType type;
        std::vector<std::string> args;
        std::int32_t result;
        std::vector<std::string> response;
        int selected; // index of 304 afterwards
    };
    // Codes match without regard to case. An unknown code, or one of another build, gives -220; a
    // build without a lane selection answers -310 to a command, even for the code it reports
    // itself.
    const TCase cases[] = {
        {3, framework::rcQuery, {}, 0, {"OTU4_N10"}, 0},
        {3, framework::rcCommand, {"otu4_n10"}, 0, {}, 0}, // already selected: nothing sent
        {3, framework::rcCommand, {"OTU4_N30"}, -220, {}, 0},
        {3, framework::rcCommand, {"E100G_N20"}, -220, {}, 0},
        {2, framework::rcQuery, {}, 0, {"E100G_N10"}, 0},
        {5, framework::rcQuery, {}, 0, {"E40G_N"}, 0},
        {5, framework::rcCommand, {"E40G_N"}, -310, {}, 0},
        {7, framework::rcCommand, {"OTU3_N10"}, -310, {}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.mode);
        // A new set for each case, so no case depends on the selection an earlier one left.
        TParamMgr params(true);
        CreateNoframeParameters(params, c.mode);
        const TReply r = Call(&LaneMappingHandler, c.type, c.args, 0, params);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.response, c.response);
        EXPECT_EQ(List(params, ID_LANE_SELECT).SelectedIndex(), c.selected);
    }
    TParamMgr params(true);
    CreateNoframeParameters(params, 3);
    // A wrong number of arguments throws, unlike a wrong code, which comes back as a result.
    EXPECT_THROW(Call(&LaneMappingHandler, framework::rcQuery, {"x"}, 0, params),
                 framework::EParamCountError);
    EXPECT_THROW(Call(&LaneMappingHandler, framework::rcCommand, {}, 0, params), framework::EParamCountError);
    // With the lane selection taken out of the set, even a query fails with -110.
    params.Remove(ID_LANE_SELECT);
    EXPECT_EQ(Call(&LaneMappingHandler, framework::rcQuery, {}, 0, params).result, -110);
}

TEST(NoframeParams, RemoteHeadersAndTheirOperationLogLines)
{
    // Mode 3 has a lane selection and mode 5 has none; the headers are the same for both, and only
    // the log lines differ.
    for (int mode : {3, 5}) {
        SCOPED_TRACE(mode);
        framework::TAppRemote remote;
        RegisterNoframeCommands(remote, mode);
        const struct {
            const char *header;
            framework::TRemoteCommandHandler handler;
            std::int32_t tag;
        } headers[] = {
            {":SOURce:TPATtern:TYPE", &framework::ParamCommandHandler, ID_TEST_PATTERN},
            {":SENSe:TPATtern:TYPE", &framework::ParamCommandHandler, ID_TEST_PATTERN},
            {":SOURce:TPATtern:INVert", &framework::ParamCommandHandler, ID_PRBS_INVERT_TX},
            {":SENSe:TPATtern:INVert", &framework::ParamCommandHandler, ID_PRBS_INVERT_RX},
            {":SOURce:EALarm:LANE", &ErrorLaneHandler, ID_ERROR_LANE},
            {":SOURce:MAPPing", &LaneMappingHandler, ID_LANE_SELECT},
            {":SENSe:MAPPing", &LaneMappingHandler, 0},
        };
        // The two TYPE headers share one parameter, whereas each INVert header has its own. The
        // :SENSe:MAPPing entry carries tag 0, not the id of the lane selection.
        for (const auto &h : headers) {
            framework::TRemoteTableEntry entry;
            ASSERT_TRUE(remote.Find(h.header, entry)) << h.header;
            EXPECT_EQ(entry.Types, framework::kRemoteBoth) << h.header;
            EXPECT_EQ(entry.Handler, h.handler) << h.header;
            EXPECT_EQ(entry.Tag, h.tag) << h.header;
        }
        TParamMgr params(true);
        CreateNoframeParameters(params, mode);
        // Fixes the pattern to the item of value 0, PRBS31, so the expected text does not hang on
        // the default.
        List(params, ID_TEST_PATTERN).SelectValue(0);
        using framework::rtSetting;
        EXPECT_EQ(remote.Decode(rtSetting, ID_TEST_PATTERN, params), ":SOURce:TPATtern:TYPE PRBS31");
        EXPECT_EQ(remote.Decode(rtSetting, ID_PRBS_INVERT_TX, params), ":SOURce:TPATtern:INVert 0");
        EXPECT_EQ(remote.Decode(rtSetting, ID_PRBS_INVERT_RX, params), ":SENSe:TPATtern:INVert 0");
        EXPECT_EQ(remote.Decode(rtSetting, ID_ERROR_LANE, params),
                  mode == 3 ? ":SOURce:EALarm:LANE #B10000000000000000000" : ":SOURce:EALarm:LANE #B1000");
        // The lane mapping is logged only where there is a lane selection.
        EXPECT_EQ(remote.Decode(rtSetting, ID_LANE_SELECT, params),
                  mode == 3 ? ":SOURce:MAPPing OTU4_N10" : "");
        // Counts decoders under the :SENSe headers that share a parameter with a :SOURce header.
        // One such entry would give a single change a second log form. The rfind call with
        // position 0 is a prefix test.
        int sense = 0;
        for (const framework::TDecoderEntry &d : remote.Decoders())
            sense += d.Header.rfind(":SENSe:TPATtern:TYPE", 0) == 0 || d.Header == ":SENSe:MAPPing";
        EXPECT_EQ(sense, 0);
    }
}

} // namespace
