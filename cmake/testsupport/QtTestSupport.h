// What the Qt Widgets tests share: the application object their widgets
// need, and a left click at the widget's top left corner.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace ui_test
{

// Made once per test program; the platform comes from QT_QPA_PLATFORM.
inline void EnsureQtApplication()
{
    static int argc = 1;
    static char name[] = "orvelin_ui_test";
    static char *argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr)
        new QApplication(argc, argv);
}

inline void Click(QWidget &w)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QApplication::sendEvent(&w, &release);
}

} // namespace ui_test
