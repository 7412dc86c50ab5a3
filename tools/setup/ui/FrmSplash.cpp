/*
 * Shows a frameless start picture of fixed size, painted with gradients and text in paintEvent, so
 * it needs no image file.
 */
#include "FrmSplash.h"

#include <QLinearGradient>
#include <QPainter>

namespace delvoran
{

FrmSplash::FrmSplash(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::SplashScreen)
{
    setObjectName("frmSplash");
    setGeometry(0, 0, kWidth, kHeight);
    setFixedSize(kWidth, kHeight);
}

void FrmSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(12, 40, 86));
    sky.setColorAt(1, QColor(3, 12, 30));
    p.fillRect(rect(), sky);
    // A band of light across the lower third.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 140, 210, 90));
    // At the fixed height of 768 the band starts at y = 512. The title's rectangle runs from 256 -
    // 60 = 196 to 316, where the subtitle's begins, so the two do not overlap.
    p.drawRect(0, height() * 2 / 3, width(), 6);
    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(48);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, height() / 3 - 60, width(), 120), Qt::AlignCenter, "Orvelin");
    QFont sub = font();
    sub.setPointSize(22);
    p.setFont(sub);
    p.setPen(QColor(170, 210, 240));
    p.drawText(QRect(0, height() / 3 + 60, width(), 60), Qt::AlignCenter, "Setup Utility");
}

} // namespace delvoran
