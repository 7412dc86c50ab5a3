#include "CQvDisableDlg.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

namespace
{
constexpr Qt::WindowFlags kOverlayFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
}

CQvDisableDlg::CQvDisableDlg(QWidget *owner) : QDialog(owner, kOverlayFlags)
{
    // The ground is see-through: only the dots are painted.
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFocusPolicy(Qt::NoFocus);
}

CQvDisableDlg::~CQvDisableDlg() = default;

QImage CQvDisableDlg::PatternImage(QColor dot)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (kPattern[static_cast<std::size_t>(y)] & (0x80u >> x))
                image.setPixelColor(x, y, dot);
    return image;
}

QColor CQvDisableDlg::DotColor()
{
    return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
}

// Whoever holds the overlay may give it other window flags (a new owner);
// it always shows as a frameless window that takes neither input nor focus.
void CQvDisableDlg::EnsureOverlayFlags()
{
    if ((windowFlags() & kOverlayFlags) != kOverlayFlags && isWindow())
        setWindowFlags(windowFlags() | kOverlayFlags);
    setAttribute(Qt::WA_TranslucentBackground, true);
}

void CQvDisableDlg::setVisible(bool visible)
{
    if (visible)
        EnsureOverlayFlags();
    QDialog::setVisible(visible);
}

void CQvDisableDlg::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setBrushOrigin(0, 0);
    painter.fillRect(event->rect(), QBrush(PatternImage(DotColor())));
    painter.fillRect(kClearLeft, Qt::transparent);
    painter.fillRect(kClearRight, Qt::transparent);
}
