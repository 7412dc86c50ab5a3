// The selector: the tester's start screen.
#include "SelectorApp.h"

#include "port/msgbox.h"
#include "port/ui/termination.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication qt(argc, argv);
    // With ORVELIN_BOXES=stderr (a run without anybody at the screen) boxes
    // are written to standard error and answered with their default button.
    const char *boxes = std::getenv("ORVELIN_BOXES");
    if (boxes != nullptr && std::strcmp(boxes, "stderr") == 0)
        port::setMessageBoxService(port::standardErrorMessageBoxService());
    else
        port::setMessageBoxService(port::qtMessageBoxService());

    CQvSelectorApp app;
    // A stop from outside closes the window the normal way: the settings
    // are saved as at every end.
    port::ui::OnTerminationRequest([&app] {
        if (CQvSelMainFrm *frame = app.MainFrame())
            frame->close();
        else
            QApplication::quit();
    });
    return app.Run();
}
