#include "CQvAppModuleFrame.h"

#include "port/message.h"
#include "port/ui/message_pump.h"

#include <QFont>
#include <QPaintEvent>
#include <QPainter>

CQvAppModuleFrame::CQvAppModuleFrame(QWidget *parent) : QDialog(parent)
{
    // A child window of whatever it is put into.
    setWindowFlags(Qt::Widget);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    setFont(font);
    // No background erase: WM_PAINT alone paints the uncovered parts.
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAutoFillBackground(false);
    m_window = port::ui::AttachWindow(this, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
}

CQvAppModuleFrame::~CQvAppModuleFrame()
{
    if (m_window != nullptr)
        port::DestroyWindow(m_window);
}

void CQvAppModuleFrame::paintEvent(QPaintEvent *event)
{
    ++m_paints;
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
}
