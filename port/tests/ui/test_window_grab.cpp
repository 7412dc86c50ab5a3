/*
 * Checks finding the widget behind a window handle, measuring its frame, grabbing its pixels into
 * a port bitmap and saving a bitmap as PNG. The fixture attaches a small widget of one known
 * colour for each test, so that expected pixels can be written down. Bitmaps that a test obtains
 * are released with port::deleteBitmap.
 */
#include "port/ui/window_grab.h"

#include "port/bitmap.h"
#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <cstdio>
#include <filesystem>

namespace
{

class WindowGrab : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_window_grab";
        static char *argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }
    void SetUp() override
    {
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(10, 20, 30));
        widget.setPalette(palette);
        widget.setAutoFillBackground(true);
        widget.resize(40, 30);
        widget.show();
        // Handles the events that show() has queued before the window is attached and measured.
        QApplication::processEvents();
        window = port::ui::AttachWindow(&widget, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        ASSERT_NE(window, nullptr);
    }

    QWidget widget;
    HWND window = nullptr;
};

TEST_F(WindowGrab, FindsTheWidgetAndItsFrame)
{
    EXPECT_EQ(port::ui::WidgetOf(window), &widget);
    port::ui::ScreenRect rect;
    ASSERT_TRUE(port::ui::WindowFrameRect(window, &rect));
    const QRect frame = widget.frameGeometry();
    EXPECT_EQ(rect.left, frame.left());
    EXPECT_EQ(rect.top, frame.top());
    // The right and bottom edges are exclusive. A frame at left 0 with width 40 gives 40, while
    // QRect::right() would give 39.
    EXPECT_EQ(rect.right, frame.left() + frame.width());
    EXPECT_EQ(rect.bottom, frame.top() + frame.height());
}

TEST_F(WindowGrab, PixelsBeyondTheFrameStayZero)
{
    const QSize frame = widget.frameGeometry().size();
    // The grab starts two columns and one row before the lower right corner. With a 40 by 30 frame
    // that is (38, 29), so only the first two of the twelve pixels lie on the widget.
    HBITMAP bitmap = port::ui::GrabWindow(window, frame.width() - 2, frame.height() - 1, 4, 3);
    ASSERT_NE(bitmap, nullptr);
    const uint32_t *pixels = port::bitmapPixels(bitmap);
    // qRgb sets full alpha, giving 0xFF0A141E, so a covered pixel differs from an untouched zero
    // even in its alpha.
    const uint32_t colour = qRgb(10, 20, 30);
    const uint32_t expected[12] = {colour, colour, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(pixels[i], expected[i]) << i;
    port::deleteBitmap(bitmap);
}

TEST_F(WindowGrab, RefusesUnknownWindowsAndEmptySizes)
{
    port::ui::ScreenRect rect{1, 2, 3, 4};
    // A valid address that was never attached as a window.
    HWND other = reinterpret_cast<HWND>(&rect);
    EXPECT_EQ(port::ui::WidgetOf(other), nullptr);
    EXPECT_FALSE(port::ui::WindowFrameRect(other, &rect));
    // A refused call leaves the caller's rectangle as it was.
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(port::ui::GrabWindow(other, 0, 0, 5, 5), nullptr);
    EXPECT_EQ(port::ui::GrabWindow(window, 0, 0, 0, 5), nullptr);
    EXPECT_EQ(port::ui::GrabWindow(window, 0, 0, 5, -1), nullptr);
}

TEST_F(WindowGrab, WritesABitmapAsPng)
{
    const std::string path = (std::filesystem::temp_directory_path() / "orvelin_window_grab.png").string();
    HBITMAP bitmap = port::createBitmap(2, 1);
    // Opaque blue, then red at alpha 0x80: swapped channels, lost alpha or premultiplied colours
    // would change the values read back.
    port::bitmapPixels(bitmap)[0] = 0xFF0000FF;
    port::bitmapPixels(bitmap)[1] = 0x80FF0000;
    ASSERT_TRUE(port::ui::SaveBitmapAsPng(bitmap, path));
    QImage image(QString::fromStdString(path));
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(image.pixel(1, 0), 0x80FF0000u);
    // Removed here so that the last check can tell that a refused save creates no file.
    std::filesystem::remove(path);

    EXPECT_FALSE(port::ui::SaveBitmapAsPng(bitmap, "/nonexistent-folder/x.png"));
    port::deleteBitmap(bitmap);
    EXPECT_FALSE(port::ui::SaveBitmapAsPng(bitmap, path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
