/*
 * Paints nothing itself, returns a null QImage as the picture, and hands mouse and key presses on
 * to QWidget's default handling.
 */
#include "CQvSplashDlg.h"

#include <QKeyEvent>
#include <QMouseEvent>

CQvSplashDlg::CQvSplashDlg(QWidget *parent) : QWidget(parent) {}
CQvSplashDlg::~CQvSplashDlg() = default;

QImage CQvSplashDlg::Picture()
{
    return QImage();
}

void CQvSplashDlg::paintEvent(QPaintEvent *) {}

void CQvSplashDlg::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void CQvSplashDlg::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
