// The main program of the measuring system.
#include "CQvRostagne.h"

#include "port/msgbox.h"
#include "port/ui/message_pump.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Boxes are shown as windows, owned by the widget of their owner; with
    // ORVELIN_BOXES=stderr they are written to standard error and answered
    // with their default button (a run without anybody at the screen).
    const char *boxes = std::getenv("ORVELIN_BOXES");
    if (boxes == nullptr || std::strcmp(boxes, "stderr") != 0)
        port::setMessageBoxService(
            port::qtMessageBoxService([](HWND owner) -> void * { return port::ui::WidgetOf(owner); }));
    CQvRostagne theApp;
    return theApp.Run();
}
