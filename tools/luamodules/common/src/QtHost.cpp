#include "luamodule/QtHost.h"

#include <QApplication>

namespace luamodule
{
namespace
{
QApplication *ownApplication = nullptr;
}

void EnsureQtApplication()
{
    static int argc = 1;
    static char name[] = "lua";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        ownApplication = new QApplication(argc, argv);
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
