// The lane mapping and relative skew dialogs: their preset, rotation,
// overlap and skew arithmetic as tables, and the dialogs behind the setting
// buttons of a channel of the framework's own class in the OTN modes, whose
// lanes and ranges follow the channel's startup mode (the manager's module
// write is a stand-in that lists the groups sent).
#include "AmIf.h"
#include "ChannelWindow.h"
#include "QtTestSupport.h"
#include "framework/AppBase.h"
#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/LaneMapping.h"
#include "framework/ui/RelativeSkew.h"

#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// The list only grows while a dialog is at work, and SetUp empties it, so a comparison with a
// one-element vector also proves that nothing was sent twice.
std::vector<std::uint16_t> g_groups; // the groups of the packets the module took

} // namespace

// Keeps only the ID of each item and ignores channel and payload. The ID of every item of a call
// is appended in order, and 0 is returned to the caller each time.
extern "C" int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t count, const QVDATAITEM *items)
{
    for (uint32_t i = 0; i < count; ++i)
        g_groups.push_back(items[i].wDataID);
    return 0;
}

// Answers 1 at once without showing anything, so a message box raised by a dialog cannot stall the
// run.
extern "C" int32_t AmIfMessageBox(HWND, const char *, const char *, uint32_t)
{
    return 1;
}

namespace
{

using namespace framework;
using namespace framework::ui;
using Markers = std::vector<int>;

// Both converters exist so that the tables can be written as plain int lists and compared as
// vectors, whatever container TLaneMarkers is.
Markers AsInts(const TLaneMarkers &m)
{
    return Markers(m.begin(), m.end());
}

TLaneMarkers AsMarkers(const Markers &m)
{
    return TLaneMarkers(m.begin(), m.end());
}

// ------------------------------------------------------------------ arithmetic

TEST(LaneArithmetic, PresetsAndRotationOfFourLanes)
{
    // Random exchanges lane i with the lane drawn; here always the last.
    const TLaneDraw last = [](int n) { return n - 1; };
    struct Case {
        const char *what;
        Markers got;
        Markers expected;
    };
    // The Random row traced with lane 3 always drawn: {0,1,2,3} becomes {3,1,2,0} after lane 0,
    // {3,0,2,1} after lane 1 and {3,0,1,2} after lane 2; lane 3 then exchanges with itself. For
    // rotation, -1 moves each marker one lane towards lane 0 and the first wraps to the end, while
    // 1 does the reverse.
    const Case cases[] = {
        {"Ascent", AsInts(LanePreset(lpAscent, 4, last)), {0, 1, 2, 3}},
        {"Descent", AsInts(LanePreset(lpDescent, 4, last)), {3, 2, 1, 0}},
        {"Odd/Even", AsInts(LanePreset(lpOddEven, 4, last)), {1, 0, 3, 2}},
        {"Random, last lane drawn", AsInts(LanePreset(lpRandom, 4, last)), {3, 0, 1, 2}},
        {"up", AsInts(RotateLanes(AsMarkers({0, 1, 2, 3}), -1)), {1, 2, 3, 0}},
        {"down", AsInts(RotateLanes(AsMarkers({0, 1, 2, 3}), 1)), {3, 0, 1, 2}},
        {"up of Descent", AsInts(RotateLanes(AsMarkers({3, 2, 1, 0}), -1)), {2, 1, 0, 3}},
        {"Odd/Even of 20, first and last pairs",
         [&] {
             const TLaneMarkers m = LanePreset(lpOddEven, 20, last);
             return Markers{m[0], m[1], m[18], m[19]};
         }(),
         {1, 0, 19, 18}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    // With a real generator every lane still carries one marker of its own.
    std::mt19937 generator(7);
    // The fixed seed keeps the run repeatable. The order itself is not checked, only that it is a
    // permutation: 20 distinct values in 20 lanes.
    const TLaneMarkers random = LanePreset(
        lpRandom, 20, [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(generator); });
    EXPECT_EQ(std::set<int>(random.begin(), random.end()).size(), 20u);
    EXPECT_FALSE(HasOverlappingMarkers(random));
}

TEST(LaneArithmetic, ChoosingAMarkerSwapsUnlessOverlapIsAllowed)
{
    struct Case {
        Markers before;
        int lane;
        int marker;
        bool overlap;
        Markers after;
        bool overlapping;
    };
    // In the first row lane 0 takes marker 2, so lane 2, which held it, gets lane 0's old marker
    // 0. With overlap allowed lane 2 keeps its 2 and the marker is there twice. In the third row
    // an overlap left from before survives the swap, because lane 1 still holds 3.
    const Case cases[] = {
        {{0, 1, 2, 3}, 0, 2, false, {2, 1, 0, 3}, false},
        {{0, 1, 2, 3}, 0, 2, true, {2, 1, 2, 3}, true},
        {{3, 3, 2, 0}, 2, 3, false, {2, 3, 3, 0}, true}, // only the first lane with 3 takes 2
        {{0, 1, 2, 3}, 3, 3, false, {0, 1, 2, 3}, false},
        {{0, 1, 2, 3}, 4, 0, false, {0, 1, 2, 3}, false}, // no such lane
    };
    for (const Case &c : cases) {
        const TLaneMarkers after = ChooseLaneMarker(AsMarkers(c.before), c.lane, c.marker, c.overlap);
        EXPECT_EQ(AsInts(after), c.after) << c.lane << " -> " << c.marker;
        EXPECT_EQ(HasOverlappingMarkers(after), c.overlapping) << c.lane << " -> " << c.marker;
    }
}

TEST(SkewArithmetic, RangesAndNanosecondsByModeAndLaneType)
{
    struct Case {
        int mode;
        bool physical;
        bool typeShown;
        std::int64_t maxBits;
        std::int64_t bits;
        const char *ns; // in the display form of 3856
    };
    // The first rows fix the bit rate behind the conversion: 4224 bits in 819.2 ns is 5.15625
    // Gbit/s for a logical lane. A physical lane has twice the range at twice the rate, so its
    // full range of 8448 bits gives the same time and 4224 bits gives half of it.
    const Case cases[] = {
        {0, false, true, 4224, 4224, "819.200"},
        {0, true, true, 8448, 8448, "819.200"},
        {0, true, true, 8448, 4224, "409.600"},
        {4, false, false, 8448, 8448, "819.200"},
        {1, false, true, 32000, 32000, "5723.997"},
        {1, true, true, 64000, 64000, "5723.997"},
        {6, false, false, 32000, 32000, "2975.470"},
        {2, false, false, 0, 100, "0.000"}, // no skew without framing
    };
    // Formatting through a parameter turns the result into text with three decimals, so the table
    // needs no tolerance for floating-point error.
    const framework::TRealParameter ns(framework::ID_SKEW_NS, "Skew (ns)", 0, 0, 1e6, 3, 0);
    for (const Case &c : cases) {
        EXPECT_EQ(SkewLaneTypeShown(c.mode), c.typeShown) << c.mode;
        EXPECT_EQ(SkewLimits(c.mode, c.physical).MaxBits, c.maxBits) << c.mode << c.physical;
        EXPECT_EQ(ns.ToDisplayValue(SkewNs(c.mode, c.physical, c.bits)), c.ns) << c.mode << c.physical;
    }
}

// ------------------------------------------------------------------ the dialogs

// ODU4-PRBS: 20 lanes, the lane type shown; ODU3-PRBS: 4 lanes without it.
struct TModeCase {
    int mode;
    int lanes;
    bool laneTypeShown;
    std::int64_t maxBits;
};
const TModeCase kModes[] = {{1, 20, true, 32000}, {6, 4, false, 32000}};

class LaneDialogsOfAChannel : public ::testing::TestWithParam<TModeCase>, public test::TChannelWindow<>
{
  protected:
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }
    // The application object comes first, as the window and its parameters are made for its mode.
    // The order of the two AddSettingButton calls sets the indexes the tests pass to Open: 0 for
    // the lane mapping, 1 for the skew.
    void SetUp() override
    {
        g_groups.clear();
        AppInstance = new TAppBase(0x600, "OTN", GetParam().mode);
        Make(nullptr, reinterpret_cast<HQVCHANNEL>(0x101));
        CreateCommonParameters(channel->Parameters(), GetParam().mode);
        form->AddSettingButton(static_cast<std::int32_t>(SETID_LANE_MARKER), "Lane Mapping",
                               [](TForm_App &owner) { return std::make_unique<TForm_LaneMapping>(owner); });
        form->AddSettingButton(static_cast<std::int32_t>(SETID_SKEW), "Relative Skew",
                               [](TForm_App &owner) { return std::make_unique<TForm_RelativeSkew>(owner); });
    }
    // Undoes SetUp backwards: the window goes first, then the pending messages run while
    // AppInstance still exists, and only then is it deleted.
    void TearDown() override
    {
        Reset();
        port::PumpPending();
        delete AppInstance;
        AppInstance = nullptr;
    }
    // Clicks the setting button and returns its dialog as the expected type. It throws because a
    // fatal gtest assertion needs a function returning void; the cast gives null both for no
    // dialog and for one of another type.
    template <class D> D &Open(int button)
    {
        form->SettingButtonClick(button);
        auto *dialog = dynamic_cast<D *>(form->GetActiveDialog());
        if (dialog == nullptr)
            throw std::runtime_error("the button opened no such dialog");
        return *dialog;
    }
};

TEST_P(LaneDialogsOfAChannel, LaneMappingFollowsTheChannelsModeAndSendsGroup15)
{
    const TModeCase &c = GetParam();
    auto &d = Open<TForm_LaneMapping>(0);
    ASSERT_EQ(d.LaneCount(), c.lanes);
    EXPECT_EQ(d.findChild<QLabel *>("LblMarkerLeft")->text().toStdString(), "Logical Lane Marker");
    d.BtnPresetClick(lpDescent);
    d.CmdOKClick();
    // Descent gives lane i the marker lanes - 1 - i, so with 20 lanes lane 0 holds 19 and lane 19
    // holds 0. The default of -1 is no valid marker, so a missing parameter fails too.
    for (int i = 0; i < c.lanes; ++i)
        EXPECT_EQ(channel->Parameters().GetIntValue(static_cast<std::uint16_t>(ID_LANE_MARKER + i), -1),
                  c.lanes - 1 - i)
            << i;
    EXPECT_EQ(g_groups, std::vector<std::uint16_t>{15});
}

TEST_P(LaneDialogsOfAChannel, RelativeSkewFollowsTheChannelsModeAndSendsGroup2)
{
    const TModeCase &c = GetParam();
    auto &d = Open<TForm_RelativeSkew>(1);
    ASSERT_EQ(d.LaneCount(), c.lanes);
    // isHidden tells whether the button itself was hidden, which does not depend on its parents
    // being on screen as isVisible would.
    EXPECT_EQ(!d.LaneTypeButton()->isHidden(), c.laneTypeShown);
    EXPECT_EQ(d.SkewBitParam().MaxValue(), c.maxBits);
    d.BtnAllLanesOnClick();
    d.CmdOKClick();
    // One binary digit per lane after the "#B": 20 ones in mode 1 and four in mode 6.
    EXPECT_EQ(channel->Parameters().FindFromID(ID_SKEW_LANE)->RemoteValue(),
              "#B" + std::string(c.lanes, '1'));
    EXPECT_EQ(g_groups, std::vector<std::uint16_t>{2});
}

INSTANTIATE_TEST_SUITE_P(OtnModes, LaneDialogsOfAChannel, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<TModeCase> &info) {
                             return "Mode" + std::to_string(info.param.mode);
                         });

} // namespace
