// Plimsk [-KILL]: the running-time counter. Without an argument it counts
// until it is closed; "-KILL" (any case, blanks around it allowed) closes
// the counter that runs. A second counter is refused with a message box.
// The exit code is 0 in every case.
#include "RunningTimeCounter.h"

#include "port/env.h"
#include "port/msgbox.h"

#include <QApplication>

#include <string>

namespace
{

// The box goes on screen when there is one; otherwise (and with
// ORVELIN_BOXES=stderr) the default service writes it to standard error.
void ShowAlreadyRunning(int argc, char **argv)
{
    const bool display =
        port::environment("DISPLAY").has_value() || port::environment("WAYLAND_DISPLAY").has_value();
    const bool toStderr = port::environment("ORVELIN_BOXES").value_or("") == "stderr";
    if (display && !toStderr) {
        QApplication app(argc, argv);
        std::shared_ptr<port::MessageBoxService> before =
            port::setMessageBoxService(port::qtMessageBoxService());
        port::messageBox(nullptr, "Plimsk is already running.", "Plimsk", MB_OK);
        port::setMessageBoxService(before);
        return;
    }
    port::messageBox(nullptr, "Plimsk is already running.", "Plimsk", MB_OK);
}

} // namespace

int main(int argc, char **argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return plimsk::RunPlimsk(commandLine, [&] { ShowAlreadyRunning(argc, argv); });
}
