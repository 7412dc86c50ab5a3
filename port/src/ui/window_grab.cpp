/*
 * Finds the position and the picture of widgets known by window handle, and stores bitmaps as PNG.
 * Handles are resolved by WidgetOf(), which answers only on the window's own thread, so the calls
 * that take a handle fail elsewhere. Pixels travel as 32-bit ARGB words from the rendered image
 * through the bitmap to the file.
 */
#include "port/ui/window_grab.h"

#include "port/bitmap.h"
#include "port/ui/message_pump.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <cstring>

namespace port::ui
{

// The right and bottom edges are exclusive: a frame at left 10 with width 100 gives 110, where
// QRect::right() would give 109.
bool WindowFrameRect(HWND window, ScreenRect *rect)
{
    QWidget *widget = WidgetOf(window);
    if (widget == nullptr || rect == nullptr)
        return false;
    QRect frame = widget->frameGeometry();
    // The geometry of a child widget is relative to its parent, so its screen position is mapped
    // from its own origin.
    if (!widget->isWindow())
        frame = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    *rect = ScreenRect{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    return true;
}

bool PrimaryScreenSize(int *width, int *height)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return false;
    const QRect geometry = screen->geometry();
    if (width != nullptr)
        *width = geometry.width();
    if (height != nullptr)
        *height = geometry.height();
    return true;
}

// `x` and `y` count from the corner of the frame, not of the client area.
HBITMAP GrabWindow(HWND window, int x, int y, int width, int height)
{
    QWidget *widget = WidgetOf(window);
    if (widget == nullptr || width < 1 || height < 1)
        return nullptr;
    widget->repaint();
    const QRect frame = widget->isWindow() ? widget->frameGeometry() : widget->geometry();
    // A frame at (100, 100) with its client area at (108, 130) gives the offset (8, 30).
    const QPoint client = widget->isWindow() ? widget->geometry().topLeft() - frame.topLeft() : QPoint(0, 0);

    // The whole window with its frame, then the part asked for.
    QImage whole(frame.size(), QImage::Format_ARGB32);
    // A new QImage is uninitialised, and render() does not draw the window frame, so that border
    // keeps this colour.
    whole.fill(widget->palette().color(QPalette::Window));
    {
        QPainter painter(&whole);
        widget->render(&painter, client, QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }

    HBITMAP bitmap = port::createBitmap(width, height);
    uint32_t *pixels = port::bitmapPixels(bitmap);
    if (pixels == nullptr)
        return nullptr;
    for (int row = 0; row < height; ++row) {
        // Parts outside the window are not written. With y at -5, rows 0 to 4 are skipped and row
        // 5 takes source row 0.
        const int sy = y + row;
        if (sy < 0 || sy >= whole.height())
            continue;
        const auto *line = reinterpret_cast<const uint32_t *>(whole.constScanLine(sy));
        for (int column = 0; column < width; ++column) {
            const int sx = x + column;
            if (sx >= 0 && sx < whole.width())
                pixels[static_cast<std::size_t>(row) * width + column] = line[sx];
        }
    }
    return bitmap;
}

bool SaveBitmapAsPng(HBITMAP bitmap, const std::string &nativePath)
{
    int width = 0, height = 0;
    const uint32_t *pixels = port::bitmapPixels(bitmap);
    if (pixels == nullptr || !port::bitmapSize(bitmap, &width, &height))
        return false;
    QImage image(width, height, QImage::Format_ARGB32);
    // Copied row by row, since QImage decides where each of its own rows starts.
    for (int row = 0; row < height; ++row)
        std::memcpy(image.scanLine(row), pixels + static_cast<std::size_t>(row) * width,
                    static_cast<std::size_t>(width) * sizeof(uint32_t));
    QImageWriter writer(QString::fromStdString(nativePath), "png");
    return writer.write(image);
}

} // namespace port::ui
