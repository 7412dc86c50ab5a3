#include "luamodule/QtHost.h"

#include "port/library.h"

#include <QApplication>

namespace luamodule
{
namespace
{
QApplication *ownApplication = nullptr;
// An address inside the module this is built into.
const char moduleAnchor = 0;
bool keptLoaded = false;
} // namespace

bool EnsureQtApplication()
{
    static int argc = 1;
    static char name[] = "lua";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance() != nullptr) {
        // Failing to keep the module only matters if it is ever unloaded.
        if (QCoreApplication::instance() != ownApplication && !keptLoaded)
            keptLoaded = port::Library::keepUntilExit(&moduleAnchor);
        return true;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    ownApplication = new QApplication(argc, argv);
    return true;
}

void ReleaseQtApplication()
{
    delete ownApplication;
    ownApplication = nullptr;
}

bool HasQtApplication()
{
    return QCoreApplication::instance() != nullptr;
}

} // namespace luamodule
