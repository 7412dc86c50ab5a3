/*
 * Draws the relay's window over a background picture and turns its two buttons into quit codes.
 * The constructor takes the window's size from the picture and places the buttons by it;
 * paintEvent draws the texts, the last one relative to the Shutdown button. The button handlers
 * log their event first and then call the quit function, which by default ends the Qt event loop
 * with that code.
 */
#include "SeldaneWindow.h"

#include "RelayLog.h"

#include "port/msgbox.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace
{

QFont ArialBold(int points)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    f.setBold(true);
    return f;
}

} // namespace

SeldaneWindow::SeldaneWindow(int unitId, RelayLog &log, std::function<void(int)> quit)
    : m_unitId(unitId), m_log(log), m_quit(std::move(quit)),
      m_background(QStringLiteral(":/seldane/background.png"))
{
    // An empty function would throw when called, so the default is put in before the buttons are
    // connected.
    if (!m_quit)
        m_quit = [](int code) { QApplication::exit(code); };
    setWindowTitle(QStringLiteral("Orvelin Control Software"));
    // The size has to be set before the buttons are placed, since their positions come from
    // width() and height().
    setFixedSize(m_background.size());

    const QPixmap selector(QStringLiteral(":/seldane/selector.png"));
    m_selector = new QPushButton(QStringLiteral("Selector"), this);
    m_selector->setObjectName(QStringLiteral("Selector"));
    m_selector->setProperty("controlId", kSelectorId);
    m_selector->setFixedSize(selector.size());
    m_selector->setFont(ArialBold(16));
    m_selector->setStyleSheet(
        QStringLiteral("QPushButton { border-image: url(:/seldane/selector.png); color: "
                       "rgb(40, 60, 90); } QPushButton:pressed { color: rgb(0, 0, 0); }"));
    // Centred across, with the top edge at 60 % of the height: 360 in a window 600 high.
    m_selector->move((width() - selector.width()) / 2, height() * 60 / 100);

    const QPixmap shutdown(QStringLiteral(":/seldane/shutdown.png"));
    m_shutdown = new QPushButton(this);
    m_shutdown->setObjectName(QStringLiteral("Shutdown"));
    m_shutdown->setProperty("controlId", kShutdownId);
    m_shutdown->setFixedSize(shutdown.size());
    m_shutdown->setStyleSheet(QStringLiteral("QPushButton { border-image: url(:/seldane/shutdown.png); }"));
    // Two button sizes back from the bottom right corner leaves one button's width free on the
    // right and one height below.
    m_shutdown->move(width() - 2 * shutdown.width(), height() - 2 * shutdown.height());

    connect(m_selector, &QPushButton::clicked, this, &SeldaneWindow::OnSelector);
    connect(m_shutdown, &QPushButton::clicked, this, &SeldaneWindow::OnShutdown);
}

void SeldaneWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_background);

    // "Slave" in its band at 24 % of the height, the unit id 43 pixels below.
    const int band = height() * 24 / 100;
    p.setPen(Qt::white);
    p.setFont(ArialBold(28));
    const int slaveHeight = p.fontMetrics().height();
    p.drawText(QRect(0, band, width(), slaveHeight), Qt::AlignCenter, QStringLiteral("Slave"));
    p.setFont(ArialBold(16));
    p.drawText(QRect(0, band + slaveHeight + 43, width(), p.fontMetrics().height()), Qt::AlignCenter,
               QStringLiteral("Unit ID: %1").arg(m_unitId));

    // "Shut down" under its button.
    p.setPen(QColor(89, 89, 89));
    p.setFont(ArialBold(11));
    const QRect button = m_shutdown->geometry();
    const int textWidth = button.width() * 2;
    p.drawText(
        QRect(button.center().x() - textWidth / 2, button.bottom() + 4, textWidth, p.fontMetrics().height()),
        Qt::AlignCenter, QStringLiteral("Shut down"));
}

void SeldaneWindow::OnSelector()
{
    m_log.Write(kEvSelectorPressed);
    m_quit(2);
}

void SeldaneWindow::OnShutdown()
{
    // An answer other than OK leaves the window and the relay as they are, with nothing logged.
    if (port::messageBox(nullptr, "Do you want to shutdown the system?", "Orvelin Control Software",
                         MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;
    m_log.Write(kEvShutdownConfirmed);
    m_quit(1);
}
