// The disabling overlay: its dot pattern and clear strips, input passing
// through it; and the panel lock of the started main window over the
// emulated unit and a framework-built plug-in: overlay shown over the client
// area, module frame disabled, an open combo list closed, all undone on
// unlock.
#include "CQvDisableDlg.h"
#include "CQvFunctionDlg.h"
#include "MainWndFixture.h"

#include "port/ui/message_pump.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QWindow>

namespace
{

TEST(DisableOverlay, DotsOnAClearGroundWithTwoClearStrips)
{
    EnsureApplication();
    QWidget owner;
    CQvDisableDlg overlay;
    overlay.resize(1280, 800);
    QImage image(1280, 800, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    overlay.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    const QColor dot = CQvDisableDlg::DotColor();

    // One 8 x 8 cell away from the strips: exactly the pattern's pixels.
    int set = 0;
    for (int y = 80; y < 88; ++y)
        for (int x = 400; x < 408; ++x) {
            const bool expected = (CQvDisableDlg::kPattern[std::size_t(y - 80)] & (0x80 >> (x - 400))) != 0;
            const QColor pixel = image.pixelColor(x, y);
            EXPECT_EQ(pixel == dot, expected) << x << "," << y;
            EXPECT_EQ(pixel.alpha() == 0, !expected) << x << "," << y;
            set += expected ? 1 : 0;
        }
    EXPECT_EQ(set, 8);
    // The rows with dots in the top strip's height, inside and outside the
    // two clear areas.
    const struct {
        int x, y;
        bool dot;
    } probes[] = {
        {2, 1, false},  {210, 3, false}, {212, 69, false}, {922, 1, false}, {1170, 71, false},
        {218, 1, true}, {216, 3, true},  {914, 1, true},   {922, 73, true}, {1178, 1, true},
    };
    for (const auto &p : probes)
        EXPECT_EQ(image.pixelColor(p.x, p.y).alpha() != 0, p.dot) << p.x << "," << p.y;

    // Input goes through to the windows below, whoever owns the overlay.
    overlay.setParent(&owner, Qt::Tool);
    overlay.show();
    ASSERT_NE(overlay.windowHandle(), nullptr);
    EXPECT_TRUE(overlay.windowHandle()->flags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TranslucentBackground));
}

// The main window started over the emulated units with the framework-built
// plug-in.
class PanelLock : public MainWndTest
{
  protected:
    void SetUp() override
    {
        verText = "MU100G,INFO,TestFrameworkApp.dll,100GbE\nExt,INFO,TestFrameworkApp.dll,Extension\n";
        MainWndTest::SetUp();
        Start();
        ASSERT_NE(AmIfGetCompositionInfo(), nullptr);
    }
};

// With nothing stored, the started window shows the manager's first channel
// in its 1172-pixel frame; the plug-in's full-width window takes both panes.
TEST_F(PanelLock, TheStartedWindowLaysOutTheFirstChannelFullWidth)
{
    EXPECT_EQ(wnd->ModuleFrame().width(), 1172);
    int32_t count = 0;
    HQVCHANNEL *list = AmIfGetChannelList(&count);
    ASSERT_GE(count, 2);
    HQVCHANNEL left = nullptr, right = nullptr;
    AmIfGetVisibleChannel(&left, &right);
    EXPECT_EQ(left, list[0]);
    EXPECT_EQ(right, nullptr);
    const HWND window = AmIfGetWindowInfo(list[0])->hWindow;
    EXPECT_EQ(wnd->LeftPaneWindow(), window);
    EXPECT_EQ(wnd->RightPaneWindow(), nullptr);
    QWidget *shown = port::ui::WidgetOf(window);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->geometry(), QRect(0, 0, 1170, wnd->ModuleFrame().height()));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(port::ui::WidgetOf(AmIfGetWindowInfo(list[1])->hWindow)->isVisible());
}

TEST_F(PanelLock, LockCoversTheClientAreaDisablesTheFrameAndClosesAnOpenList)
{
    HQVCHANNEL left = nullptr, right = nullptr;
    AmIfGetVisibleChannel(&left, &right);
    ASSERT_NE(left, nullptr);
    QWidget *channel = port::ui::WidgetOf(AmIfGetWindowInfo(left)->hWindow);
    ASSERT_NE(channel, nullptr);
    channel->setEnabled(true); // as after the start-up notice
    auto *combo = new QComboBox(channel);
    combo->addItems({QStringLiteral("A"), QStringLiteral("B")});
    combo->show();
    QApplication::setActiveWindow(wnd);
    combo->setFocus();
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());

    AmIfSetPanelLock(1);
    ASSERT_TRUE(PumpUntil([&] { return wnd->DisableDlg().isVisible(); }));
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_FALSE(wnd->ModuleFrame().isEnabled());
    EXPECT_EQ(wnd->DisableDlg().geometry(), wnd->ClientScreenRect());
    if (wnd->FunctionDlg() != nullptr) {
        EXPECT_FALSE(wnd->FunctionDlg()->isEnabled());
    }

    AmIfSetPanelLock(0);
    ASSERT_TRUE(PumpUntil([&] { return !wnd->DisableDlg().isVisible(); }));
    EXPECT_TRUE(wnd->ModuleFrame().isEnabled());
    // Unlocking again changes nothing.
    AmIfSetPanelLock(0);
    Pump(200);
    EXPECT_TRUE(wnd->ModuleFrame().isEnabled());
    EXPECT_FALSE(wnd->DisableDlg().isVisible());
}

} // namespace
