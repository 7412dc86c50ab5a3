/*
 * Starts the utility in timed steps on the event loop: splash, load after a second, menu a second
 * later, quit when the menu closes.
 */
#include "SetupProgram.h"

#include "FrmMain.h"
#include "FrmMessage.h"
#include "FrmSplash.h"
#include "MaintenancePassword.h"
#include "SetupServices.h"

#include "port/msgbox.h"
#include "port/paths.h"
#include "port/system_action.h"
#include "port/ui/termination.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace delvoran
{

int RunDelvoran(int argc, char **argv)
{
    // Handled before QApplication exists, so setting the password needs no display.
    for (int n = 1; n < argc; ++n)
        if (std::strcmp(argv[n], "--set-password") == 0)
            return SetPasswordFromTerminal();

    QApplication app(argc, argv);
    const char *boxes = std::getenv("ORVELIN_BOXES");
    if (boxes == nullptr || std::strcmp(boxes, "stderr") != 0) {
        port::setMessageBoxService(port::qtMessageBoxService());
        SetErrorDialogPresenter(PresentErrorDialog);
    }
    SetLogPointerHook([](bool arrow) {
        if (arrow)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    Messages().Load(port::programPath(kMessagesFile));
    port::loadActionCommandsFile();

    SetupState state;
    // Declared out here so that a lock Load puts in it is held until the program ends, not just
    // until the timer's callback returns.
    std::optional<port::InstanceLock> lock;
    FrmSplash splash;
    FrmMain menu(state);
    bool ending = false;
    port::ui::OnTerminationRequest([&] {
        ending = true;
        // Rejecting the menu ends its exec, after which the timer's callback quits the
        // application.
        if (menu.isVisible())
            menu.reject();
        else
            app.quit();
    });
    splash.show();
    QTimer::singleShot(1000, &splash, [&] {
        if (ending)
            return;
        const bool loaded = menu.Load(lock);
        splash.hide();
        // loaded is copied because it belongs to the outer callback, which has returned by the
        // time this one runs.
        QTimer::singleShot(1000, &splash, [&, loaded] {
            if (loaded && !ending)
                menu.exec();
            app.quit();
        });
    });
    app.exec();
    return 0;
}

} // namespace delvoran
