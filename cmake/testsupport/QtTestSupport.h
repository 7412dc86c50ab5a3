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

#include <cstdio>
#include <string>

namespace ui_test
{

// The offscreen platform says once per window that it cannot raise it or
// pass size hints on; a walk over hundreds of windows buries a failure's
// own lines under them. Those two lines are dropped, every other message
// goes on to Qt's own handler.
inline void QuietOffscreenPlatform()
{
    static QtMessageHandler previous = nullptr;
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (type == QtWarningMsg &&
                (text == QLatin1String("This plugin does not support raise()") ||
                 text == QLatin1String("This plugin does not support propagateSizeHints()")))
                return;
            if (previous != nullptr)
                previous(type, context, text);
            else
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        });
}

// Made once per test program; the platform comes from QT_QPA_PLATFORM.
inline void EnsureQtApplication()
{
    static int argc = 1;
    static char name[] = "orvelin_ui_test";
    static char *argv[] = {name, nullptr};
    QuietOffscreenPlatform();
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
