// The running main window on a real (virtual) X display: a copy of the
// screen where the window lies has the client area's size and shows more
// than one colour.
#include "MainWndFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <set>

class MainWndScreen : public MainWndTest
{
  protected:
    void SetUp() override
    {
        // The channel windows of a framework-built plug-in.
        verText = "MU100G,INFO,TestFrameworkApp.dll,100GbE\nExt,INFO,TestFrameworkApp.dll,Extension\n";
        MainWndTest::SetUp();
    }
};

TEST_F(MainWndScreen, ScreenCopyOfTheRunningWindow)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    Start();
    Pump(500); // mapped, started and painted
    const QRect client = wnd->ClientScreenRect();
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, client.x(), client.y(), client.width(), client.height())
                             .toImage();
    EXPECT_EQ(image.size(), QSize(1280, 800));
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    EXPECT_GE(colours.size(), 2u) << "a blank copy";
    image.save(QString::fromStdString((program / "main-window.png").string()));
}
