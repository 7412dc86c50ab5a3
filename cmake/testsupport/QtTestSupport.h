// What the Qt Widgets tests share: the application object their widgets
// need, a left click at the widget's top left corner, and the colours and
// file of a screenshot.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QSet>
#include <QString>
#include <QWidget>

#include <string>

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

// How many colours a screenshot holds, every second pixel of every second row.
inline int CountColours(const QImage &shot)
{
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    return static_cast<int>(colours.size());
}

// Saves a screenshot as `name` in the build's test folder; whether it was written.
inline bool SaveScreenshot(const QImage &shot, const std::string &folder, const char *name)
{
    QDir().mkpath(QString::fromStdString(folder));
    return shot.save(QString::fromStdString(folder + "/" + name));
}

} // namespace ui_test
