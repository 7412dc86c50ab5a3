// The lane mapping, relative skew and error/alarm dialogs of the Ethernet
// window: the error-rate arithmetic as tables, and the dialogs on the
// offscreen platform behind the setting buttons of a real channel window,
// over stand-ins of the manager's cursor keypad, select window and message
// box and a module link that decodes the setting packets reaching the
// module (defined here).
#include "AmIf.h"
#include "QtTestSupport.h"
#include "app/ErrorAlarmRules.h"
#include "framework/AppBase.h"
#include "framework/CommonParams.h"
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/LaneMapping.h"
#include "framework/ui/RelativeSkew.h"
#include "ui/ErrorAlarm.h"
#include "ui/FrmMain.h"
#include "ui/MorveltMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStyle>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Each dialog test starts a real Ethernet application, opens a dialog through its setting button,
// works the widgets and compares what they show and what is sent. Control passes from a click into
// the AmIf functions below, which note the request in g_manager and reply with the answer the test
// queued there. On OK the settings come back as bytes, are decoded into packets and are read again
// through Sent and Values. Open has to run first, because it creates the channel and gives
// g_manager the parameter table used for decoding; TearDown takes both away again. The arithmetic
// test needs none of this and calls the rule functions directly.
HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

// One decoded data item. The items keep the order in which they were sent, so a test can compare
// the sequence as well as the values.
struct Packet {
    std::uint32_t group;
    std::vector<std::pair<std::uint16_t, std::int64_t>> items; // id, value as sent
};

// Limits and value are the raw integers of the request, without a decimal point: a field with two
// decimals that shows 9.00 works with 900.
struct KeypadCall {
    std::string title;
    std::int64_t min, max, value;
};

struct SelectCall {
    std::string title;
    std::vector<std::string> items;
    std::int64_t current;
};

// State shared between the tests and the AmIf functions. Assigning a fresh Manager clears the
// records and the queued answers together, so nothing leaks from one test into the next.
struct Manager {
    // Points into the channel's own parameters and is not owned. It must be set before a packet
    // with items is decoded, and must not outlive the application.
    const framework::TParamMgr *params = nullptr; // sizes the packet items
    std::vector<Packet> packets;
    std::vector<std::string> boxes;
    std::deque<int> boxAnswers; // empty: 1 (OK)
    std::vector<KeypadCall> keypad;
    // Not used up by a keypad: the same answer serves later keypads until the test changes it,
    // unlike the two queues of answers.
    std::optional<std::int64_t> keypadAnswer; // none: cancelled
    std::vector<SelectCall> select;
    std::deque<std::int64_t> selectAnswers; // empty: cancelled
} g_manager;

// Reads a number of `size` bytes, most significant first, as a signed value. The two bytes FF FE
// give v = 0xFFFE; the top bit is set, so the bits from 16 upwards are filled with ones and the
// result is -2. A size of 0 gives 0.
std::int64_t ReadBE(const std::uint8_t *p, int size)
{
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v = v << 8 | p[i];
    // Eight bytes already fill the result, and shifting by 64 would be undefined. The test for
    // size > 0 comes before p[0] is read, so an empty value touches no byte.
    if (size < 8 && size > 0 && (p[0] & 0x80) != 0) // sign-extend
        v |= ~std::uint64_t{0} << (8 * size);
    return static_cast<std::int64_t>(v);
}

} // namespace

extern "C" {

// Decodes each data item into a Packet. The group is in the first four bytes and the parameters
// start at byte 16, each with a two-byte id, two bytes that are skipped here, and the value. An
// unknown id ends the call with 5: the packet being decoded is dropped, while those decoded before
// it stay recorded.
int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t count, const QVDATAITEM *items)
{
    for (uint32_t i = 0; i < count; ++i) {
        const auto *p = static_cast<const std::uint8_t *>(items[i].lpData);
        Packet packet{static_cast<std::uint32_t>(ReadBE(p, 4)), {}};
        std::size_t at = 16;
        // Continues while a further four-byte item head fits; a shorter remainder at the end is
        // ignored.
        while (at + 4 <= items[i].dwSize) {
            const auto id = static_cast<std::uint16_t>(p[at] << 8 | p[at + 1]);
            // The value's length is taken from the parameter with this id, so the decoding depends
            // on the same table the channel uses.
            const framework::TParameter *param = g_manager.params->FindFromID(id);
            if (param == nullptr)
                return 5;
            const int size = param->BinarySize();
            packet.items.emplace_back(id, ReadBE(p + at + 4, size));
            // Steps over head and value: after a four-byte value the position moves from 16 to 24.
            at += 4 + static_cast<std::size_t>(size);
        }
        g_manager.packets.push_back(packet);
    }
    return 0;
}

int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t, int32_t *state)
{
    *state = 0;
    return 0;
}

// Answers at once instead of waiting for an operator. The text is recorded even when no answer is
// queued, so a test finds an unexpected box by comparing `boxes` with an empty list.
int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    g_manager.boxes.emplace_back(text);
    if (g_manager.boxAnswers.empty())
        return 1;
    const int answer = g_manager.boxAnswers.front();
    g_manager.boxAnswers.pop_front();
    return answer;
}

// Records the request, then hands the answer to the caller's notify function, as the entered value
// travels by that callback and not by the return value. The result is 1 only if the callback
// returns 0. The answer is not checked against the limits, so a test has to choose one that fits.
int32_t AmIfShowCursorKeypadWindow(void *request)
{
    auto *info = static_cast<QVCURSORKEYPADINFO *>(request);
    g_manager.keypad.push_back({info->lpszTitle, info->llMinimum, info->llMaximum, info->llValue});
    if (!g_manager.keypadAnswer)
        return 0;
    QVCURSORKEYPADNOTICE notice{info->dwParamID, 0, *g_manager.keypadAnswer};
    return info->lpfnNotify(&notice, info->lpUserData) == 0 ? 1 : 0;
}

// Copies the title and items, so the record stays valid after the caller's request is gone. A
// cancelled window returns 0 and leaves `result` untouched; otherwise the next queued index is
// written there and 1 is returned.
int32_t AmIfShowSelectWindow(void *request, void *result)
{
    auto *info = static_cast<QVSELECTWINDOWINFO *>(request);
    SelectCall call{info->lpszTitle, {}, info->llCurrentIndex};
    for (int i = 0; i < info->nItemCount; ++i)
        call.items.emplace_back(info->lplpszItems[i]);
    g_manager.select.push_back(call);
    if (g_manager.selectAnswers.empty())
        return 0;
    static_cast<QVSELECTWINDOWRESULT *>(result)->llSelectedIndex = g_manager.selectAnswers.front();
    g_manager.selectAnswers.pop_front();
    return 1;
}

} // extern "C"

namespace
{

using namespace ethernet;
using framework::ui::lpDescent;
using framework::ui::TForm_LaneMapping;
using framework::ui::TForm_RelativeSkew;
using framework::ui::TQvPanelButton;
using Texts = std::vector<std::string>;

// ------------------------------------------------------------------ arithmetic

TEST(ErrorAlarmArithmetic, MantissaAndExponentLimitsByPcsType)
{
    // The ranges belong together: with a largest exponent of 8, 1.00E-8, 0.10E-7 and 0.01E-6 are
    // all the same rate. The lower mantissa limit therefore falls by ten with each step away from
    // the largest exponent, down to 0.01. At E-0 the mantissa ends at 1.00, a rate of one.
    struct Case {
        int type;
        int minExp, maxExp, preferred;
        // Mantissa range in hundredths at E-0, at the largest exponent, one
        // and two below it.
        TRateFracRange atZero, atMax, belowMax, twoBelow;
    };
    const Case cases[] = {
        {pcsInvSh00, 0, 8, 5, {1, 100}, {100, 999}, {10, 999}, {1, 999}},
        {pcsInvSh11, 0, 8, 5, {1, 100}, {100, 999}, {10, 999}, {1, 999}},
        {pcsInvMarker, 0, 4, 2, {1, 100}, {100, 999}, {10, 999}, {1, 999}},
        {pcsBip, 6, 10, 8, {1, 100}, {100, 999}, {10, 999}, {1, 999}},
        {pcsInvBt00, 0, 9, 5, {1, 100}, {100, 999}, {10, 999}, {1, 999}},
        {pcsInvBt66, 0, 9, 5, {1, 100}, {100, 999}, {10, 999}, {1, 999}},
    };
    auto same = [](TRateFracRange a, TRateFracRange b) { return a.Min == b.Min && a.Max == b.Max; };
    for (const Case &c : cases) {
        const TPcsRateExponents e = PcsRateExponents(c.type);
        EXPECT_EQ(e.Min, c.minExp) << c.type;
        EXPECT_EQ(e.Max, c.maxExp) << c.type;
        EXPECT_EQ(e.Preferred, c.preferred) << c.type;
        // Exponent 0 is asked for pcsBip too, although its smallest exponent is 6, so the range
        // function has to answer outside the type's own exponents.
        EXPECT_TRUE(same(PcsRateFracRange(c.type, 0), c.atZero)) << c.type;
        EXPECT_TRUE(same(PcsRateFracRange(c.type, c.maxExp), c.atMax)) << c.type;
        EXPECT_TRUE(same(PcsRateFracRange(c.type, c.maxExp - 1), c.belowMax)) << c.type;
        EXPECT_TRUE(same(PcsRateFracRange(c.type, c.maxExp - 2), c.twoBelow)) << c.type;
    }
    // BIP at its top exponent E-6 stops at 7.40.
    EXPECT_TRUE(same(PcsRateFracRange(pcsBip, 6), {1, 740}));

    // Alternate Normal: the type's limit, never above what 73 stores.
    struct Alt {
        // Modes 4 and 0 are the numbers Open passes for 40GbE and 100GbE. The dialog tests meet
        // the same limits again: 156250000 and 7812500 for pcsInvSh00, 9537 and 4768 for BIP.
        int type, mode;
        std::int64_t max;
    };
    const Alt alts[] = {
        {pcsInvSh00, 4, 156250000}, {pcsInvSh00, 0, 7812500},   {pcsBip, 4, 9537},
        {pcsInvMarker, 0, 4768},    {pcsInvBt00, 4, 156250000}, {pcsInvBt2d, 0, 156250000},
    };
    for (const Alt &a : alts)
        EXPECT_EQ(AlternateNormalMaximum(a.type, a.mode, 156250000), a.max) << a.type << " " << a.mode;
}

// ------------------------------------------------------------------ the dialogs

class LaneDialogs : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }
    // The order matters: the dialog is hidden while its window still exists, then the application
    // is deleted, and the manager is cleared last because its `params` points into the deleted
    // channel. The null checks cover a test that ended before Open had added a channel.
    void TearDown() override
    {
        if (framework::AppInstance != nullptr && framework::AppInstance->FindChannel(kChannel) != nullptr)
            Window().HideDialog();
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
        g_manager = Manager();
    }

    // Creates the application with twenty lanes (100GbE) or four (40GbE) and adds the one channel
    // the tests use.
    void Open(bool build100g)
    {
        framework::SetNeedSwap(true);
        if (build100g)
            CreateEthernetApplication(0x400, "100GbE", 0, "E10");
        else
            CreateEthernetApplication(0x500, "40GbE", 4, "E4");
        framework::AppInstance->AddChannel(nullptr, kChannel);
        // Cleared after the channel is added, so requests recorded during start-up do not count in
        // a test. `params` has to follow, since the assignment sets it back to null.
        g_manager = Manager();
        g_manager.params = &Params();
    }

    // Needs Open first. The cast is to a reference, so a view of another class throws
    // std::bad_cast instead of giving a null pointer.
    framework::TForm_App &Window()
    {
        return dynamic_cast<framework::TForm_App &>(*framework::AppInstance->FindChannel(kChannel)->View());
    }
    // These are the channel's live parameters. A test that changes them before calling Dialog
    // chooses the state the dialog starts with.
    framework::TParamMgr &Params() { return Window().Channel().Parameters(); }

    // Clicks the setting button `id` and gives its dialog.
    template <class D> D &Dialog(std::int32_t id)
    {
        // The id is compared with the button's Tag, while SettingButtonClick takes the position in
        // the list. The ids used here, 15, 2 and 3, are also the groups in which the dialogs send
        // their settings.
        for (int i = 0; i < Window().GetSettingButtonCount(); ++i)
            if (Window().GetSettingButton(i)->Tag == id)
                Window().SettingButtonClick(i);
        auto *dialog = dynamic_cast<D *>(Window().GetActiveDialog());
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }

    // The packets of one group that reached the module.
    std::vector<Packet> Sent(std::uint32_t group) const
    {
        std::vector<Packet> out;
        for (const Packet &p : g_manager.packets)
            if (p.group == group)
                out.push_back(p);
        return out;
    }
    // Gives up the sending order for access by id. If an id came twice, the map would keep its
    // first value.
    static std::map<std::uint16_t, std::int64_t> Values(const Packet &p)
    {
        return {p.items.begin(), p.items.end()};
    }
    static Texts Captions(const TForm_LaneMapping &d)
    {
        Texts out;
        for (int i = 0; i < d.LaneCount(); ++i)
            out.push_back(d.LaneButton(i)->text().toStdString());
        return out;
    }
    // Picks item `answer` in the select window opened by a click on `w`.
    static SelectCall Choose(QWidget &w, std::int64_t answer)
    {
        // Replaces the whole queue, so an answer left over from an earlier click cannot be taken
        // by mistake.
        g_manager.selectAnswers = {answer};
        const std::size_t before = g_manager.select.size();
        ui_test::Click(w);
        EXPECT_EQ(g_manager.select.size(), before + 1);
        // back() on an empty vector is undefined, so the empty case gets its own result after the
        // check above has reported it.
        return g_manager.select.empty() ? SelectCall{} : g_manager.select.back();
    }
    static QImage Shot(QWidget &w, const char *file)
    {
        w.show();
        QApplication::processEvents();
        const QImage shot = w.grab().toImage();
        EXPECT_TRUE(ui_test::SaveScreenshot(shot, "tests", file));
        return shot;
    }
};

// One session in which each step starts from the captions the previous one left, so the steps
// cannot be reordered without changing the expected texts.
TEST_F(LaneDialogs, LaneMappingIn40GbEChoosesSwapsAndSendsItsGroup)
{
    Open(false);
    auto &d = Dialog<TForm_LaneMapping>(15);
    ASSERT_EQ(d.LaneCount(), 4);
    EXPECT_EQ(d.windowTitle().toStdString(), "Lane Mapping");
    EXPECT_EQ(d.findChild<QLabel *>("LblMarkerLeft")->text().toStdString(), "PCS Lane Marker");
    // Two columns of two cells.
    const QPoint origin = d.LaneButton(0)->pos();
    // Lanes run down the first column before the second: lane 1 is 49 pixels below lane 0, lane 2
    // is 185 to its right. Measuring from lane 0 keeps the check independent of where the block
    // sits in the dialog.
    const QPoint cells[] = {{0, 0}, {0, 49}, {185, 0}, {185, 49}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.LaneButton(i)->pos() - origin, cells[i]) << i;
        EXPECT_EQ(d.LaneLabel(i)->text().toStdString(), std::to_string(i));
    }
    EXPECT_EQ(Captions(d), (Texts{"Lane 0", "Lane 1", "Lane 2", "Lane 3"}));

    // Lane 0 takes marker 2; lane 2 gets lane 0's old marker.
    const SelectCall call = Choose(*d.LaneButton(0), 2);
    EXPECT_EQ(call.title, "Marker");
    EXPECT_EQ(call.items, (Texts{"Lane 0", "Lane 1", "Lane 2", "Lane 3"}));
    EXPECT_EQ(call.current, 0);
    EXPECT_EQ(Captions(d), (Texts{"Lane 2", "Lane 1", "Lane 0", "Lane 3"}));
    // Cancel changes nothing.
    ui_test::Click(*d.LaneButton(1));
    // Choose used up its only answer, so the window opened by this click returned 0 and the swap
    // from before must still stand.
    EXPECT_EQ(Captions(d), (Texts{"Lane 2", "Lane 1", "Lane 0", "Lane 3"}));

    d.BtnPresetClick(lpDescent);
    EXPECT_EQ(Captions(d), (Texts{"Lane 3", "Lane 2", "Lane 1", "Lane 0"}));
    // A rotation by -1 gives each lane the marker of the next one, and the last lane that of the
    // first: 3, 2, 1, 0 becomes 2, 1, 0, 3.
    d.BtnRotateClick(-1);
    EXPECT_EQ(Captions(d), (Texts{"Lane 2", "Lane 1", "Lane 0", "Lane 3"}));

    d.CmdOKClick();
    const std::vector<Packet> sent = Sent(15);
    ASSERT_EQ(sent.size(), 1u);
    // Compares the complete list, so an additional parameter or another order would fail as well.
    // Ids 400 to 403 carry the markers of lanes 0 to 3.
    EXPECT_EQ(sent[0].items,
              (std::vector<std::pair<std::uint16_t, std::int64_t>>{{400, 2}, {401, 1}, {402, 0}, {403, 3}}));
    EXPECT_EQ(g_manager.boxes, Texts{});
}

TEST_F(LaneDialogs, SwitchingOverlapOffAsksToInitializeOverlappingMarkers)
{
    Open(false);
    auto &d = Dialog<TForm_LaneMapping>(15);
    TQvPanelButton &overlap = *d.AllowOverlapButton();
    ui_test::Click(overlap);
    ASSERT_TRUE(overlap.Checked());
    // With overlap, lanes 0 and 1 both carry marker 3.
    Choose(*d.LaneButton(0), 3);
    Choose(*d.LaneButton(1), 3);
    // Nothing is swapped now: lane 3 keeps its marker too, so marker 3 appears three times and
    // markers 0 and 1 are gone.
    EXPECT_EQ(Captions(d), (Texts{"Lane 3", "Lane 3", "Lane 2", "Lane 3"}));
    EXPECT_EQ(g_manager.boxes, Texts{});

    g_manager.boxAnswers = {7}; // No
    ui_test::Click(overlap);
    EXPECT_EQ(g_manager.boxes, Texts{"There are overlapping lane markers. Initialize them?"});
    EXPECT_TRUE(overlap.Checked());
    EXPECT_EQ(Captions(d), (Texts{"Lane 3", "Lane 3", "Lane 2", "Lane 3"}));

    // Agreeing puts the whole mapping back into lane order and lets the button go off; refusing
    // above left both as they were.
    g_manager.boxAnswers = {6}; // Yes
    ui_test::Click(overlap);
    EXPECT_EQ(g_manager.boxes.size(), 2u);
    EXPECT_FALSE(overlap.Checked());
    EXPECT_EQ(Captions(d), (Texts{"Lane 0", "Lane 1", "Lane 2", "Lane 3"}));

    // Without duplicates nothing is asked; 3858 is stored but never sent.
    ui_test::Click(overlap);
    ui_test::Click(overlap);
    EXPECT_EQ(g_manager.boxes.size(), 2u);
    // The two clicks before switched overlap on and off again. This third one leaves it on, so
    // that OK has a 1 to store.
    ui_test::Click(overlap);
    d.CmdOKClick();
    EXPECT_EQ(Params().GetIntValue(framework::ID_ALLOW_OVERLAP, -1), 1);
    ASSERT_EQ(Sent(15).size(), 1u);
    EXPECT_EQ(Values(Sent(15)[0]).count(framework::ID_ALLOW_OVERLAP), 0u);
}

TEST_F(LaneDialogs, ScreenshotOfLaneMappingIn100GbEHoldsTwentyLanes)
{
    Open(true);
    auto &d = Dialog<TForm_LaneMapping>(15);
    ASSERT_EQ(d.LaneCount(), 20);
    EXPECT_EQ(d.LaneButton(19)->pos() - d.LaneButton(0)->pos(), QPoint(185, 9 * 49));
    EXPECT_EQ(d.LaneButton(10)->pos() - d.LaneButton(0)->pos(), QPoint(185, 0));
    // The extent depends on the widget style in use, so it is asked for instead of being written
    // as a number.
    const int scrollBar = d.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QImage shot = Shot(d, "lane_mapping_100GbE.png");
    EXPECT_EQ(shot.size(), QSize(712, 40 + 10 * 49 + scrollBar));
    EXPECT_GT(ui_test::CountColours(shot), 8);
}

TEST_F(LaneDialogs, RelativeSkewFollowsTheLaneTypeIn100GbE)
{
    Open(true);
    auto *lanes = dynamic_cast<framework::TLaneNoParameter *>(Params().FindFromID(framework::ID_SKEW_LANE));
    // Set before the dialog opens, because it takes the state of its lane buttons from the channel
    // at that moment.
    lanes->SetLaneSelected(0, false);
    lanes->SetLaneSelected(3, true);
    lanes->SetLaneSelected(7, true);
    auto &d = Dialog<TForm_RelativeSkew>(2);
    ASSERT_EQ(d.LaneCount(), 20);
    EXPECT_FALSE(d.LaneTypeButton()->isHidden());
    auto checked = [&d] {
        std::vector<int> on;
        for (int i = 0; i < d.LaneCount(); ++i)
            if (d.LaneButton(i)->Checked())
                on.push_back(i);
        return on;
    };
    // isHidden tells whether the button itself was hidden. isVisible would also be false for a
    // button whose dialog is not on the screen.
    auto shown = [&d] {
        int n = 0;
        for (int i = 0; i < d.LaneCount(); ++i)
            n += d.LaneButton(i)->isHidden() ? 0 : 1;
        return n;
    };
    EXPECT_EQ(checked(), (std::vector<int>{3, 7}));
    EXPECT_EQ(shown(), 20);
    // Five buttons form a row, so lane 7 is in row 1, column 2. With buttons of 96 by 35 and gaps
    // of 16 that is 224 to the right and 51 down.
    EXPECT_EQ(d.LaneButton(7)->pos() - d.LaneButton(0)->pos(), QPoint(2 * (96 + 16), 35 + 16));
    EXPECT_EQ(d.SkewBitParam().MaxValue(), 4224);

    // Physical Lane: ten buttons, only lane 0 on, up to 8448 bits.
    Choose(*d.LaneTypeButton(), 1);
    EXPECT_TRUE(d.PhysicalLane());
    EXPECT_EQ(shown(), 10);
    EXPECT_EQ(checked(), (std::vector<int>{0}));
    g_manager.keypadAnswer = 8000;
    ui_test::Click(*d.SkewBitEdit());
    ASSERT_EQ(g_manager.keypad.size(), 1u);
    EXPECT_EQ(g_manager.keypad[0].max, 8448);
    EXPECT_EQ(d.SkewBitEdit()->text().toStdString(), "8000");
    // 8448 bits last 819.200 ns on a physical lane, which is 10.3125 bits per ns, so 8000 bits
    // last 775.758 ns. A Tx lane runs at half that rate and reaches 819.200 ns at 4224 bits.
    EXPECT_EQ(d.SkewNsText()->text().toStdString(), "775.758");

    // Back to Tx Lane: 8000 bits become 4224, 819.200 ns.
    Choose(*d.LaneTypeButton(), 0);
    EXPECT_EQ(shown(), 20);
    EXPECT_EQ(d.SkewBitEdit()->text().toStdString(), "4224");
    EXPECT_EQ(d.SkewNsText()->text().toStdString(), "819.200");
    // The channel's own 52 keeps its range.
    EXPECT_EQ(dynamic_cast<framework::TIntParameter &>(*Params().FindFromID(framework::ID_SKEW)).MaxValue(),
              8448);

    // Physical again, 8448 bits, lanes 0 and 2: bits 0, 1, 4 and 5 go out.
    Choose(*d.LaneTypeButton(), 1);
    ui_test::Click(*d.LaneButton(2));
    g_manager.keypadAnswer = 8448;
    ui_test::Click(*d.SkewBitEdit());
    EXPECT_EQ(d.SkewNsText()->text().toStdString(), "819.200");
    d.CmdOKClick();
    const std::vector<Packet> sent = Sent(2);
    ASSERT_EQ(sent.size(), 1u);
    const auto values = Values(sent[0]);
    EXPECT_EQ(values.at(framework::ID_SKEW_TYPE), 1);
    EXPECT_EQ(values.at(framework::ID_SKEW), 8448);
    // Physical lane n stands for bits 2n and 2n + 1, and bit 0 is written leftmost: lanes 0 and 2
    // give 1100 1100 and then zeros up to twenty places.
    EXPECT_EQ(lanes->RemoteValue(), "#B11001100000000000000");
    EXPECT_EQ(g_manager.boxes, Texts{});
}

TEST_F(LaneDialogs, RelativeSkewIn40GbEHasNoLaneType)
{
    Open(false);
    auto &d = Dialog<TForm_RelativeSkew>(2);
    ASSERT_EQ(d.LaneCount(), 4);
    EXPECT_TRUE(d.LaneTypeButton()->isHidden());
    EXPECT_EQ(d.SkewBitParam().MaxValue(), 8448);
    d.BtnAllLanesOnClick();
    g_manager.keypadAnswer = 8448;
    ui_test::Click(*d.SkewBitEdit());
    EXPECT_EQ(d.SkewNsText()->text().toStdString(), "819.200");
    d.CmdOKClick();
    ASSERT_EQ(Sent(2).size(), 1u);
    EXPECT_EQ(Values(Sent(2)[0]).at(framework::ID_SKEW), 8448);
    EXPECT_EQ(Params().FindFromID(framework::ID_SKEW_LANE)->RemoteValue(), "#B1111");
}

// One long session: the choices on both pages remain in the dialog until OK, and the packet at the
// end is the sum of them.
TEST_F(LaneDialogs, ErrorAlarmRulesAsTheOperatorChangesThem)
{
    Open(true);
    auto &d = Dialog<TForm_ErrorAlarm>(3);
    auto hidden = [&d](const char *name) { return d.Control(name)->isHidden(); };
    ASSERT_EQ(d.LaneCount(), 20);
    // PCS Error first: Invalid Sync Header (00), Single.
    EXPECT_EQ(d.ModePages()->currentWidget()->objectName().toStdString(), "PagePcsError");
    EXPECT_FALSE(hidden("GrpPcsErrLane"));
    EXPECT_FALSE(hidden("EditPcsErrCount"));
    EXPECT_FALSE(d.Control("EditPcsErrCount")->isEnabled());
    EXPECT_TRUE(hidden("GrpPcsErrRate"));
    EXPECT_TRUE(hidden("GrpPcsErrAlt"));
    EXPECT_EQ(d.AltNorParam().MaxValue(), 7812500);

    // Ethernet Frame with Frame BERT off: LF and RF only, their timing All.
    Choose(*d.Control("BtnMode"), 0);
    EXPECT_EQ(d.ModePages()->currentWidget()->objectName().toStdString(), "PageEtherFrame");
    // RF is at position 1 only because PRBS Bit Error is not offered here. It is sent as 2, as the
    // value of 69 at the end shows, so position and stored value differ in the short list.
    EXPECT_EQ(Choose(*d.Control("BtnFrameErrType"), 1).items, (Texts{"LF", "RF"})); // RF
    EXPECT_TRUE(hidden("GrpFrameErrTiming"));
    EXPECT_FALSE(hidden("GrpMiiErrTiming"));
    EXPECT_EQ(Params().GetIntValue(70, -1), 0); // not stored yet

    // Timings by PCS timing.
    Choose(*d.Control("BtnMode"), 1);
    // What each timing shows. Single and Burst both show the count, but only Burst lets it be
    // edited; Alternate and Rate bring up their own group, and All shows none of the three.
    struct Timing {
        int index;
        bool count, countEnabled, alt, rate;
    };
    const Timing timings[] = {
        {ptBurst, true, true, false, false},   {ptAlternate, false, false, true, false},
        {ptRate, false, false, false, true},   {ptAll, false, false, false, false},
        {ptSingle, true, false, false, false},
    };
    for (const Timing &t : timings) {
        Choose(*d.Control("BtnPcsErrTiming"), t.index);
        EXPECT_EQ(!hidden("EditPcsErrCount"), t.count) << t.index;
        EXPECT_EQ(d.Control("EditPcsErrCount")->isEnabled(), t.countEnabled) << t.index;
        EXPECT_EQ(!hidden("GrpPcsErrAlt"), t.alt) << t.index;
        EXPECT_EQ(!hidden("GrpPcsErrRate"), t.rate) << t.index;
    }

    // BIP Error at Rate: exponents E-6 .. E-10, E-8 taken from E-2.
    Choose(*d.Control("BtnPcsErrTiming"), ptRate);
    Choose(*d.Control("BtnPcsErrType"), pcsBip);
    EXPECT_EQ(d.Control("BtnErrRateExp")->property("text").toString().toStdString(), "E-8");
    // The eleven entries make the position in the list equal to the exponent, so picking 10 gives
    // E-10 even though this type starts at E-6.
    const SelectCall exps = Choose(*d.Control("BtnErrRateExp"), 10); // E-10
    EXPECT_EQ(exps.items.size(), 11u);
    EXPECT_EQ(d.ErrRateFracParam().MinValue(), 1.00);
    Choose(*d.Control("BtnErrRateExp"), 9);
    EXPECT_EQ(d.ErrRateFracParam().MinValue(), 0.10);
    Choose(*d.Control("BtnErrRateExp"), 6);
    EXPECT_EQ(d.ErrRateFracParam().MinValue(), 0.01);
    EXPECT_EQ(d.ErrRateFracParam().MaxValue(), 7.40);
    EXPECT_EQ(d.AltNorParam().MaxValue(), 4768);
    // A mantissa of 9.00 at E-6 is lowered to 7.40.
    Choose(*d.Control("BtnErrRateExp"), 7);
    // The keypad works in hundredths, so 900 is 9.00. It is entered at E-7, where it fits; going
    // to E-6 afterwards is what forces the lowering.
    g_manager.keypadAnswer = 900;
    ui_test::Click(*d.Control("EditErrRateFrac"));
    EXPECT_EQ(static_cast<QLineEdit *>(d.Control("EditErrRateFrac"))->text().toStdString(), "9.00");
    Choose(*d.Control("BtnErrRateExp"), 6);
    EXPECT_EQ(static_cast<QLineEdit *>(d.Control("EditErrRateFrac"))->text().toStdString(), "7.40");

    // An invalid block type: no lanes, Single as fixed text.
    Choose(*d.Control("BtnPcsErrType"), pcsInvBt33);
    EXPECT_TRUE(hidden("GrpPcsErrLane"));
    EXPECT_TRUE(hidden("BtnPcsErrTiming"));
    EXPECT_FALSE(hidden("TxtTiming"));
    EXPECT_FALSE(hidden("EditPcsErrCount"));
    EXPECT_TRUE(hidden("GrpPcsErrRate"));

    // Lanes 1 and 19, then OK: what the module gets.
    d.BtnAllLanesOffClick();
    ui_test::Click(*d.LaneButton(1));
    ui_test::Click(*d.LaneButton(19));
    d.CmdOKClick();
    const std::vector<Packet> sent = Sent(3);
    ASSERT_EQ(sent.size(), 1u);
    const auto values = Values(sent[0]);
    // 69 and 70 are the frame page's RF and its timing All, sent although the PCS page is active.
    // 75 and 74 still carry E-6 and the lowered 7.40 although the timing is no longer Rate. Ids
    // not listed here are not checked.
    const std::map<std::uint16_t, std::int64_t> expected = {
        {64, 1}, {65, 6}, {66, 0}, {69, 2}, {70, 2}, {75, 6}, {74, 740},
    };
    for (const auto &[id, value] : expected)
        EXPECT_EQ(values.at(id), value) << id;
    EXPECT_EQ(Params().FindFromID(80)->RemoteValue(), "#B01000000000000000001");
    EXPECT_EQ(g_manager.boxes, Texts{});
}

TEST_F(LaneDialogs, FrameBertOffersThePrbsBitErrorWithItsTimings)
{
    Open(true);
    // Both values are set before the dialog opens: 98 switches Frame BERT on, and 64 at 0 makes
    // the frame page the first one shown.
    Params().SetIntValue(98, 1);
    Params().SetIntValue(64, 0);
    auto &d = Dialog<TForm_ErrorAlarm>(3);
    auto hidden = [&d](const char *name) { return d.Control(name)->isHidden(); };
    // LF at the start: its timing moved from Single to All.
    EXPECT_EQ(d.ModePages()->currentWidget()->objectName().toStdString(), "PageEtherFrame");
    EXPECT_TRUE(hidden("GrpFrameErrTiming"));
    EXPECT_EQ(Choose(*d.Control("BtnFrameErrType"), 0).items, (Texts{"PRBS Bit Error", "LF", "RF"}));
    EXPECT_FALSE(hidden("GrpFrameErrTiming"));
    EXPECT_TRUE(hidden("GrpMiiErrTiming"));
    EXPECT_TRUE(hidden("BtnFrameErrRate")); // All gave way to Single
    EXPECT_EQ(Choose(*d.Control("BtnFrameErrTiming"), 1).items, (Texts{"Single", "Rate"}));
    EXPECT_FALSE(hidden("BtnFrameErrRate"));
    d.CmdOKClick();
    ASSERT_EQ(Sent(3).size(), 1u);
    const auto values = Values(Sent(3)[0]);
    EXPECT_EQ(values.at(64), 0);
    EXPECT_EQ(values.at(69), 0);
    // The 1 is Rate, picked at position 1; the 0 in 69 is PRBS Bit Error, the first of three
    // entries.
    EXPECT_EQ(values.at(70), 1);
}

TEST_F(LaneDialogs, InvalidBlockTypesCapAlternateNormalAtWhatTheParameterStores)
{
    Open(false);
    auto &d = Dialog<TForm_ErrorAlarm>(3);
    Choose(*d.Control("BtnPcsErrTiming"), ptAlternate);
    // Sync header types stop at 156250000, BIP at 9537.
    EXPECT_EQ(d.AltNorParam().MaxValue(), 156250000);
    // 10000 fits below 156250000 but not below 9537, so changing to BIP has to lower the value
    // already entered.
    g_manager.keypadAnswer = 10000;
    ui_test::Click(*d.Control("EditErrAltNormal"));
    Choose(*d.Control("BtnPcsErrType"), pcsBip);
    EXPECT_EQ(static_cast<QLineEdit *>(d.Control("EditErrAltNormal"))->text().toStdString(), "9537");

    // An invalid block type offers no more than 73 itself stores.
    Choose(*d.Control("BtnPcsErrType"), pcsInvBt00);
    EXPECT_EQ(d.AltNorParam().MaxValue(), 156250000);
    // Drops the earlier keypad record, so that index 0 below is the request made for this type.
    g_manager.keypad.clear();
    g_manager.keypadAnswer = 156250000;
    ui_test::Click(*d.Control("EditErrAltNormal"));
    ASSERT_EQ(g_manager.keypad.size(), 1u);
    EXPECT_EQ(g_manager.keypad[0].max, 156250000);
    d.CmdOKClick();
    EXPECT_EQ(g_manager.boxes, Texts{});
    const std::vector<Packet> sent = Sent(3);
    ASSERT_EQ(sent.size(), 1u);
    // The entered Alternate value is sent in full although the timing sent with it has gone from
    // Alternate to Single.
    EXPECT_EQ(Values(sent[0]).at(73), 156250000);
    EXPECT_EQ(Values(sent[0]).at(65), pcsInvBt00);
    EXPECT_EQ(Values(sent[0]).at(66), ptSingle);
    EXPECT_EQ(Window().GetActiveDialog(), nullptr); // OK closed it
}

TEST_F(LaneDialogs, ScreenshotOfThePcsErrorPage)
{
    Open(true);
    // Stored before the dialog opens, so that the picture shows the page with the rate group.
    Params().SetIntValue(66, ptRate);
    auto &d = Dialog<TForm_ErrorAlarm>(3);
    ASSERT_EQ(d.ModePages()->currentWidget()->objectName().toStdString(), "PagePcsError");
    const QImage shot = Shot(d, "error_alarm_pcs_error.png");
    // The page control over four rows of five lanes, then 4 edges.
    EXPECT_EQ(shot.size(), QSize(712, 60 + 130 + 30 + 4 * 51 + 35 + 16 + 8));
    EXPECT_GT(ui_test::CountColours(shot), 8);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before. The tests then run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives until the tests have finished, since widgets need an application object. It also takes
    // Qt's own options out of argc and argv before GoogleTest reads them.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
