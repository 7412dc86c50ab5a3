// A stand-in first copy of the main program for the single-instance test:
// takes the instance the way the main program does, shows a minimised
// window as its main window and reports on standard output when another
// copy had it raised. Run again while the first holds the instance, it
// reports the box it showed and exits.
#include "CQvRostagne.h"

#include "port/msgbox.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto boxes = std::make_shared<port::RecordingMessageBox>();
    port::setMessageBoxService(boxes);
    CQvRostagne rostagne;
    if (!rostagne.TakeSingleInstance()) {
        for (const auto &box : boxes->boxes())
            std::printf("BOX %s|%s|%#x\n", box.text.c_str(), box.caption.c_str(), box.type);
        return 3;
    }
    QWidget window;
    window.resize(200, 100);
    window.showMinimized();
    rostagne.SetRaiseTarget(&window);
    rostagne.SetRaisedHandler([&] {
        std::printf("RAISED minimised=%d\n", window.isMinimized() ? 1 : 0);
        std::fflush(stdout);
        QTimer::singleShot(100, &app, &QApplication::quit);
    });
    std::printf("READY\n");
    std::fflush(stdout);
    QTimer::singleShot(30000, &app, &QApplication::quit);
    return app.exec();
}
