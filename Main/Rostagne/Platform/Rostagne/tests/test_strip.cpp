// The function strip: the state word of a channel and of the add-on channel
// and their pictures, the choice of the visible pair, and the strip in the
// running main window over emulated compositions (paging, captions, state
// pictures, the receiver's reload and refresh, from any thread).
#include "MainWndFixture.h"

#include "CQvFunctionDlg.h"
#include "QtTestSupport.h"
#include "function_strip_bitmaps.h"

#include "QvApIf.h"
#include "QvCmRecords.h"

#include <QImage>

#include <set>
#include <thread>

namespace
{

QVMODULESTATE State(uint8_t channelState, uint16_t cond)
{
    QVMODULESTATE s{};
    s.byChannelState = channelState;
    s.wChannelCond = cond;
    return s;
}

using Pictures = std::pair<uint32_t, uint32_t>;

} // namespace

// Condition bits of a channel's state record → state word → pictures.
TEST(FunctionStripStates, ChannelStateWordAndItsPictures)
{
    const struct {
        const char *what;
        bool record;
        uint8_t channelState;
        uint16_t cond;
        uint32_t word;
        Pictures pictures;
    } cases[] = {
        {"no record: the channel alone", false, 0, 0, 0x01, {306, 310}},
        {"no link, state bit 0x04 set", true, 0x04, 0x0000, 0x01, {306, 310}},
        {"state bit 0x04 clear counts as link", true, 0x00, 0x0000, 0x03, {308, 304}},
        {"link, through, receive (162)", true, 0x04, 0x0109, 0xA3, {346, 347}},
        {"through with transmit shares 162's row", true, 0x04, 0x0105, 0x63, {346, 347}},
        {"error without link", true, 0x04, 0x0400, 0x05, {305, 309}},
        {"link, error, transmit and receive", true, 0x04, 0x050C, 0xC7, {324, 325}},
        {"receive only", true, 0x04, 0x0008, 0x81, {326, 327}},
        {"transmit with link", true, 0x04, 0x0104, 0x43, {318, 319}},
        {"loopback", true, 0x04, 0x0200, 0x11, {378, 379}},
        {"loopback with transmit, link and error", true, 0x04, 0x0704, 0x57, {376, 377}},
        {"loopback under through is through", true, 0x04, 0x0201, 0x21, {398, 399}},
        {"through, error", true, 0x04, 0x0401, 0x25, {400, 401}},
        {"bits outside the table are ignored", true, 0xFF, 0x08F8, 0x81, {326, 327}},
    };
    for (const auto &c : cases) {
        const QVMODULESTATE s = State(c.channelState, c.cond);
        const uint32_t word = QvFunctionChannelState(c.record ? &s : nullptr);
        EXPECT_EQ(word, c.word) << c.what;
        EXPECT_EQ(QvFunctionPictures(word), c.pictures) << c.what;
    }
}

TEST(FunctionStripStates, AddOnStateWordAndItsPictures)
{
    const struct {
        const char *what;
        bool record;
        uint16_t cond;
        uint32_t word;
        Pictures pictures;
    } cases[] = {
        {"error: both bits", true, 0x00C0, 0x300, {405, 404}}, {"stopped", true, 0x0080, 0x200, {406, 407}},
        {"running", true, 0x0040, 0x100, {402, 403}},          {"neither", true, 0x0F3F, 0, {207, 209}},
        {"no record", false, 0x00C0, 0, {207, 209}},
    };
    for (const auto &c : cases) {
        const QVMODULESTATE s = State(0, c.cond);
        const uint32_t word = QvFunctionAddOnState(c.record ? &s : nullptr);
        EXPECT_EQ(word, c.word) << c.what;
        EXPECT_EQ(QvFunctionAddOnPictures(word), c.pictures) << c.what;
    }
}

// Every state a channel can reach has its pictures; the table holds 48 keys
// on 32 picture pairs, and every picture id draws at its size.
TEST(FunctionStripStates, EveryReachableStateHasPicturesOfTheRightSize)
{
    ui_test::EnsureQtApplication();
    std::set<uint32_t> words;
    for (int channelState = 0; channelState < 2; ++channelState)
        for (uint32_t cond = 0; cond < 0x800; ++cond) {
            const QVMODULESTATE s = State(channelState != 0 ? 0x04 : 0, static_cast<uint16_t>(cond));
            words.insert(QvFunctionChannelState(&s));
        }
    EXPECT_EQ(words.size(), 48u);
    std::set<Pictures> pairs;
    std::set<uint32_t> ids;
    for (uint32_t word : words) {
        const Pictures p = QvFunctionPictures(word);
        ASSERT_NE(p.first, 0u) << word;
        pairs.insert(p);
        ids.insert(p.first);
        ids.insert(p.second);
    }
    EXPECT_EQ(pairs.size(), 32u);
    EXPECT_EQ(ids.size(), 64u);
    for (uint32_t id : {207u, 208u, 209u, 210u, 211u, 212u, 402u, 403u, 404u, 405u, 406u, 407u})
        ids.insert(id);
    for (uint32_t id : ids) {
        const QImage image = FunctionStripBitmap(id);
        EXPECT_EQ(image.size(), QSize(103, 92)) << id;
    }
    EXPECT_EQ(FunctionStripBitmap(196).size(), QSize(108, 800));
    EXPECT_TRUE(FunctionStripBitmap(303).isNull());
    EXPECT_TRUE(FunctionStripBitmap(0).isNull());

    // Normal pictures have a grey face, shown ones a light green face.
    const QColor normal = FunctionStripBitmap(346).pixelColor(60, 60);
    const QColor shown = FunctionStripBitmap(347).pixelColor(60, 60);
    EXPECT_EQ(normal.red(), normal.green());
    EXPECT_GT(shown.green(), shown.red() + 30);
    // The connector: green with link, magenta without.
    EXPECT_EQ(FunctionStripBitmap(308).pixelColor(8, 8), QColor(0, 170, 0));
    EXPECT_EQ(FunctionStripBitmap(306).pixelColor(8, 8), QColor(255, 0, 255));
}

// The pair the panes get when a channel's button is pressed.
TEST(FunctionStripPairs, ChoiceOfTheVisiblePair)
{
    int a, b, c; // distinct addresses stand for channel handles
    auto *A = reinterpret_cast<HQVCHANNEL>(&a);
    auto *B = reinterpret_cast<HQVCHANNEL>(&b);
    auto *C = reinterpret_cast<HQVCHANNEL>(&c);
    const struct {
        const char *what;
        HQVCHANNEL pressed;
        bool fullWidth;
        HQVCHANNEL left, right, active;
        HQVCHANNEL newLeft, newRight;
    } cases[] = {
        {"full width takes both panes", C, true, A, B, A, C, nullptr},
        {"full width even when visible", B, true, A, B, A, B, nullptr},
        {"visible on the left: pair kept", A, false, A, B, B, A, B},
        {"visible on the right: pair kept", B, false, A, B, A, A, B},
        {"third, left active", C, false, A, B, A, A, C},
        {"third, right active", C, false, A, B, B, B, C},
        {"third, none active", C, false, A, B, nullptr, B, C},
        {"third, right pane empty keeps the left", C, false, A, nullptr, nullptr, A, C},
        {"no pane yet", C, false, nullptr, nullptr, nullptr, nullptr, C},
    };
    for (const auto &t : cases) {
        const auto pair = QvFunctionChoosePair(t.pressed, t.fullWidth, t.left, t.right, t.active);
        EXPECT_EQ(pair.first, t.newLeft) << t.what;
        EXPECT_EQ(pair.second, t.newRight) << t.what;
    }
}

// The strip of the running main window over a first unit of `slotCount` slots
// (slot 1 with two channels, the others with one) and a second unit whose
// first channel is the add-on channel; the fake plug-in on every channel.
class StripTest : public MainWndTest
{
  protected:
    void StartWithSlots(int slotCount)
    {
        for (int s = 2; s <= slotCount; ++s) {
            unit1.addModule(
                emulator::UnitLinkUnit::slotRecord(s, 1, "MU100G", "EMU00001" + std::to_string(s)));
            unit1.addModule(
                emulator::UnitLinkUnit::channelRecord(s, 1, "MU100G", "EMU00001" + std::to_string(s)));
        }
        Start();
        ASSERT_NE(wnd->FunctionDlg(), nullptr);
        strip = wnd->FunctionDlg();
    }

    // Until every channel was told that start-up has finished.
    void Settle()
    {
        int32_t count = 0;
        AmIfGetChannelList(&count);
        ASSERT_TRUE(PumpUntilStartedUp(size_t(count)));
    }

    // Replaces the fake plug-in's answers (read at each call).
    void Script(const std::string &answers)
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        std::ofstream(program / ("script-" + name + ".ini")) << "[Answers]\nApIfIsUsableFunction=1\n"
                                                             << answers;
    }

    // The page's buttons as (enabled, caption) in order.
    std::vector<std::pair<bool, std::string>> Buttons() const
    {
        std::vector<std::pair<bool, std::string>> seen;
        for (int b = 0; b < CQvFunctionDlg::kButtonCount; ++b) {
            const CQvFunctionButton *button = strip->ChannelButton(b);
            seen.emplace_back(button->isEnabled(), button->text().toStdString());
        }
        return seen;
    }

    // The first channel of a slot of a unit (unit index 0 or 1).
    static HQVCHANNEL FirstChannelOf(int unit, int slotIndex)
    {
        const QVCOMPOSITEINFO *composition = AmIfGetCompositionInfo();
        const QVSLOTINFO *slot = composition->aUnitInfo[unit]->aSlotInfo[slotIndex];
        return slot->aChannelInfo[0]->hChannel;
    }

    CQvFunctionDlg *strip = nullptr;
};

namespace
{

std::string Caption(int unit)
{
    char text[40];
    std::snprintf(text, sizeof text, "Fake channel\n(Unit %02d)", unit);
    return text;
}

} // namespace

// Six channels: one page, "More" disabled; the seventh button is the add-on
// channel with its title alone; a slot number of 3 reads "(Unit 03)".
TEST_F(StripTest, SixChannelsFitOnePage)
{
    StartWithSlots(6);
    EXPECT_EQ(strip->geometry(), QRect(1172, 0, 108, 800));
    EXPECT_EQ(strip->ChannelCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(strip->Channel(i), FirstChannelOf(0, i)) << i;
    EXPECT_EQ(strip->Channel(6), nullptr);
    EXPECT_EQ(strip->AddOnChannel(), FirstChannelOf(1, 0));
    const std::vector<std::pair<bool, std::string>> page0 = {
        {true, Caption(1)}, {true, Caption(2)}, {true, Caption(3)},    {true, Caption(4)},
        {true, Caption(5)}, {true, Caption(6)}, {true, "Fake channel"}};
    EXPECT_EQ(Buttons(), page0);
    EXPECT_EQ(strip->ChannelButton(2)->text().toStdString(), "Fake channel\n(Unit 03)");
    for (int b = 0; b < 7; ++b)
        EXPECT_EQ(strip->ChannelButton(b)->geometry(), QRect(5, 72 + 92 * b, 103, 92)) << b;
    EXPECT_EQ(strip->MoreButton()->geometry(), QRect(5, 716, 103, 84));
    EXPECT_FALSE(strip->MoreButton()->isEnabled());
    strip->OnNextPage();
    EXPECT_EQ(strip->Page(), 0);
    EXPECT_EQ(Buttons(), page0);
}

// Seven channels: page 1 shows the seventh alone, the next press returns to
// page 0; the click on "More" is what pages.
TEST_F(StripTest, SevenChannelsPageTheSeventhAlone)
{
    StartWithSlots(7);
    EXPECT_EQ(strip->ChannelCount(), 7);
    ASSERT_TRUE(strip->MoreButton()->isEnabled());
    ui_test::Click(*strip->MoreButton());
    EXPECT_EQ(strip->Page(), 1);
    const std::vector<std::pair<bool, std::string>> page1 = {
        {true, Caption(7)}, {false, ""}, {false, ""}, {false, ""}, {false, ""}, {false, ""}, {false, ""}};
    EXPECT_EQ(Buttons(), page1);
    EXPECT_EQ(strip->StateWord(1), 0u);
    EXPECT_EQ(strip->ButtonPictures(1), Pictures(207, 209));
    ui_test::Click(*strip->MoreButton());
    EXPECT_EQ(strip->Page(), 0);
    EXPECT_EQ(Buttons()[6], std::make_pair(true, std::string("Fake channel")));
}

// Without a second unit there is no add-on channel: the seventh button of
// page 0 is empty and disabled, and seven channels of the first unit still
// page. (The extension link always brings a second unit here, so the test
// hides it from one reload and puts the record back at once.)
TEST_F(StripTest, WithoutSecondUnitTheFirstStillPages)
{
    StartWithSlots(7);
    QVCOMPOSITEINFO *composition = AmIfGetCompositionInfo();
    ASSERT_NE(composition, nullptr);
    const QVCOMPOSITEINFO saved = *composition;
    composition->nUnitCount = 1;
    std::fill(std::begin(composition->aUnitInfo) + 1, std::end(composition->aUnitInfo), nullptr);
    strip->MoreButton()->setEnabled(false); // as the strip is created
    strip->ReadChannels();
    *composition = saved;

    EXPECT_EQ(strip->ChannelCount(), 7);
    EXPECT_EQ(strip->AddOnChannel(), nullptr);
    EXPECT_EQ(Buttons()[6], std::make_pair(false, std::string()));
    EXPECT_EQ(strip->ButtonPictures(6), Pictures(207, 209));
    ASSERT_TRUE(strip->MoreButton()->isEnabled());
    ui_test::Click(*strip->MoreButton());
    EXPECT_EQ(strip->Page(), 1);
    EXPECT_EQ(Buttons()[0], std::make_pair(true, Caption(7)));
}

// Sixteen channels: pages 0 (1-6 and the add-on), 1 (7-13), 2 (14-16), 0.
TEST_F(StripTest, SixteenChannelsOnThreePages)
{
    StartWithSlots(16);
    EXPECT_EQ(strip->ChannelCount(), 16);
    const std::vector<std::vector<std::pair<bool, std::string>>> pages = {
        {{true, Caption(1)},
         {true, Caption(2)},
         {true, Caption(3)},
         {true, Caption(4)},
         {true, Caption(5)},
         {true, Caption(6)},
         {true, "Fake channel"}},
        {{true, Caption(7)},
         {true, Caption(8)},
         {true, Caption(9)},
         {true, Caption(10)},
         {true, Caption(11)},
         {true, Caption(12)},
         {true, Caption(13)}},
        {{true, Caption(14)},
         {true, Caption(15)},
         {true, Caption(16)},
         {false, ""},
         {false, ""},
         {false, ""},
         {false, ""}},
    };
    EXPECT_EQ(Buttons(), pages[0]);
    for (int expected : {1, 2, 0}) {
        strip->OnNextPage();
        EXPECT_EQ(strip->Page(), expected);
        EXPECT_EQ(Buttons(), pages[static_cast<size_t>(expected)]) << "page " << expected;
    }
}

// The state pictures follow the plug-in's state records when the manager
// reports new states (10016 with 0); the visible channel shows its shown
// picture; only changed buttons are reloaded unless forced.
TEST_F(StripTest, StatePicturesFollowTheModuleStates)
{
    StartWithSlots(3);
    Settle();
    HQVCHANNEL left = nullptr, right = nullptr;
    AmIfGetVisibleChannel(&left, &right);
    ASSERT_EQ(left, strip->Channel(0));
    ASSERT_EQ(right, nullptr);
    // Zeroed records: state bit 0x04 clear reads as link.
    EXPECT_EQ(strip->StateWord(0), 0x03u);
    EXPECT_EQ(strip->ButtonPictures(0), Pictures(304, 304)) << "visible: the shown picture";
    EXPECT_EQ(strip->ButtonPictures(1), Pictures(308, 304));
    EXPECT_EQ(strip->StateWord(6), 0u);
    EXPECT_EQ(strip->ButtonPictures(6), Pictures(207, 209));

    Script("ChannelState=4\nChannelCond." + fakes::Hex(strip->Channel(1)) + "=265\nChannelCond." +
           fakes::Hex(strip->AddOnChannel()) + "=192\n");
    int32_t zero = 0;
    AmIfSendEvent(10016, &zero);
    ASSERT_TRUE(PumpUntil([&] { return strip->StateWord(1) == 0xA3u; }));
    EXPECT_EQ(strip->ButtonPictures(1), Pictures(346, 347));
    EXPECT_EQ(strip->StateWord(0), 0x01u);
    EXPECT_EQ(strip->ButtonPictures(0), Pictures(310, 310));
    EXPECT_EQ(strip->StateWord(6), 0x300u);
    EXPECT_EQ(strip->ButtonPictures(6), Pictures(405, 404));

    // Another channel made visible, the main window not told (its receiver
    // out of the way): a refresh without a state change leaves the
    // pictures; the forced one of the labels shows the new pair.
    AmIfRemoveEventReceiver(&CQvMainWnd::OnManagerEvent, wnd);
    ASSERT_EQ(AmIfSetVisibleChannel(strip->Channel(2), nullptr), 1);
    AmIfSendEvent(10016, &zero);
    Pump(50);
    EXPECT_EQ(strip->ButtonPictures(0), Pictures(310, 310));
    EXPECT_EQ(strip->ButtonPictures(2), Pictures(306, 310));
    strip->UpdateLabels();
    EXPECT_EQ(strip->ButtonPictures(0), Pictures(306, 310));
    EXPECT_EQ(strip->ButtonPictures(2), Pictures(310, 310));

    // Through the main window, a change of the visible pair redraws at once
    // (10006, then 1126).
    AmIfAddEventReceiver(&CQvMainWnd::OnManagerEvent, wnd);
    ASSERT_EQ(AmIfSetVisibleChannel(strip->Channel(1), nullptr), 1);
    ASSERT_TRUE(PumpUntil([&] { return strip->ButtonPictures(1) == Pictures(347, 347); }));
    EXPECT_EQ(strip->ButtonPictures(2), Pictures(306, 310));
}

// A press brings the channel into the panes (full-width windows: alone) and
// makes it the active channel; a button without channel does nothing.
TEST_F(StripTest, PressShowsTheChannelAndMakesItActive)
{
    StartWithSlots(3);
    Settle();
    EXPECT_EQ(strip->ActiveChannel(), nullptr);
    ui_test::Click(*strip->ChannelButton(2));
    HQVCHANNEL left = nullptr, right = nullptr;
    AmIfGetVisibleChannel(&left, &right);
    EXPECT_EQ(left, strip->Channel(2));
    EXPECT_EQ(right, nullptr);
    EXPECT_EQ(strip->ActiveChannel(), strip->Channel(2));
    EXPECT_EQ(wnd->LeftPaneWindow(), AmIfGetWindowInfo(strip->Channel(2))->hWindow);
    EXPECT_TRUE(PumpUntil([&] { return strip->ButtonPictures(2) == Pictures(304, 304); })) << "now shown";

    strip->OnChannelButton(1051); // slot 4: none
    AmIfGetVisibleChannel(&left, &right);
    EXPECT_EQ(left, strip->Channel(2));
    EXPECT_EQ(strip->ActiveChannel(), strip->Channel(2));

    strip->OnChannelButton(1054); // the add-on channel
    AmIfGetVisibleChannel(&left, &right);
    EXPECT_EQ(left, strip->AddOnChannel());
    EXPECT_EQ(strip->ActiveChannel(), strip->AddOnChannel());
}

// 10016 with a non-zero value reloads the channels and returns to page 0;
// the work is posted, so a sender on another thread touches no widget.
TEST_F(StripTest, ReloadIsPostedToTheStripsThread)
{
    StartWithSlots(7);
    strip->OnNextPage();
    ASSERT_EQ(strip->Page(), 1);
    int32_t one = 1;
    AmIfSendEvent(10016, &one);
    EXPECT_EQ(strip->Page(), 1) << "nothing done inside the call";
    ASSERT_TRUE(PumpUntil([&] { return strip->Page() == 0; }));
    EXPECT_EQ(strip->ChannelCount(), 7);

    strip->OnNextPage();
    ASSERT_EQ(strip->Page(), 1);
    const int labels = strip->LabelUpdates();
    std::thread sender([&] { AmIfSendEvent(10016, &one); });
    sender.join();
    EXPECT_EQ(strip->Page(), 1);
    EXPECT_EQ(strip->LabelUpdates(), labels);
    ASSERT_TRUE(PumpUntil([&] { return strip->Page() == 0; }));
    EXPECT_EQ(strip->LabelUpdates(), labels + 1);
}

// The receiver keeps itself registered at the manager's disconnect (10255)
// and ignores other events; removed, it no longer reloads.
TEST_F(StripTest, ReceiverStaysAtDisconnectAndGoesWhenRemoved)
{
    StartWithSlots(7);
    int32_t drop = 1;
    EXPECT_EQ(CQvFunctionDlg::OnManagerEvent(strip, 10255, &drop), 0);
    EXPECT_EQ(drop, 0);
    EXPECT_EQ(CQvFunctionDlg::OnManagerEvent(strip, 10255, nullptr), 0);
    int32_t one = 1;
    strip->OnNextPage();
    EXPECT_EQ(CQvFunctionDlg::OnManagerEvent(strip, 10006, &one), 0);
    Pump(30);
    EXPECT_EQ(strip->Page(), 1);

    strip->RemoveEventReceiver();
    AmIfSendEvent(10016, &one);
    Pump(50);
    EXPECT_EQ(strip->Page(), 1);
}

// An offscreen picture of the main window: the strip at the right edge,
// "Top Menu" in silver on its dark background, the channel buttons' faces.
TEST_F(StripTest, ScreenshotShowsTheStrip)
{
    StartWithSlots(6);
    Settle();
    const QImage shot = wnd->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(1280, 800));
    const QImage column = shot.copy(1172, 0, 108, 800);
    std::set<QRgb> colours;
    for (int y = 0; y < column.height(); y += 2)
        for (int x = 0; x < column.width(); x += 2)
            colours.insert(column.pixel(x, y));
    EXPECT_GT(colours.size(), 20u) << "not blank";
    int silver = 0;
    for (int y = 34; y < 52; ++y)
        for (int x = 0; x < 108; ++x)
            silver += column.pixelColor(x, y) == QColor(192, 192, 192) ? 1 : 0;
    EXPECT_GT(silver, 10) << "Top Menu";
    EXPECT_EQ(column.pixelColor(5 + 8, 72 + 92 * 1 + 80), FunctionStripBitmap(308).pixelColor(8, 80))
        << "second button's face";

    EXPECT_EQ(column.pixelColor(60, 716 + 80), FunctionStripBitmap(211).pixelColor(55, 80))
        << "More disabled";
    column.save(QString::fromStdString((program / "strip-shot.png").string()));
}
