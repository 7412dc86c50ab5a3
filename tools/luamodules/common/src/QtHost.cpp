#include "luamodule/QtHost.h"

#include <QApplication>

namespace luamodule
{
namespace
{
QApplication *ownApplication = nullptr;
}

bool EnsureQtApplication()
{
    static int argc = 1;
    static char name[] = "lua";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance() != nullptr)
        return true;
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
