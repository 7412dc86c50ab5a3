#include "CQvSplashDlg.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

CQvSplashDlg::CQvSplashDlg(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_picture(Picture())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::StrongFocus);
    if (!m_picture.isNull())
        resize(m_picture.size());
    // Centred on the parent (on the screen without one).
    QRect around = parent != nullptr ? parent->frameGeometry() : QRect();
    if (around.isEmpty() && screen() != nullptr)
        around = screen()->geometry();
    QRect place(QPoint(), size());
    place.moveCenter(around.center());
    move(place.topLeft());
}

CQvSplashDlg::~CQvSplashDlg() = default;

QImage CQvSplashDlg::Picture()
{
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient background(0, 0, 0, kPictureHeight);
    background.setColorAt(0.0, QColor(12, 36, 82));
    background.setColorAt(1.0, QColor(4, 10, 28));
    painter.fillRect(picture.rect(), background);
    // A band of light across the middle and the product's name on it.
    QLinearGradient band(0, 0, kPictureWidth, 0);
    band.setColorAt(0.0, QColor(40, 120, 200, 0));
    band.setColorAt(0.5, QColor(90, 170, 240, 160));
    band.setColorAt(1.0, QColor(40, 120, 200, 0));
    painter.fillRect(QRect(0, 360, kPictureWidth, 6), band);
    painter.setPen(QColor(235, 240, 250));
    QFont title(QStringLiteral("Arial"), 64, QFont::Bold);
    painter.setFont(title);
    painter.drawText(QRect(0, 200, kPictureWidth, 150), Qt::AlignCenter, QStringLiteral("Orvelin"));
    QFont note(QStringLiteral("Arial"), 18);
    painter.setFont(note);
    painter.drawText(QRect(0, 390, kPictureWidth, 40), Qt::AlignCenter,
                     QStringLiteral("40/100 Gbit/s Ethernet and OTN transport tester"));
    return picture;
}

void CQvSplashDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void CQvSplashDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        hide();
    QWidget::mousePressEvent(event);
}

void CQvSplashDlg::keyPressEvent(QKeyEvent *event)
{
    hide();
    event->accept();
}
