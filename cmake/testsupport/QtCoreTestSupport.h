// A Qt core application for tests of code that runs from the event loop
// without widgets (a channel without its window).
#pragma once

#include <QCoreApplication>

namespace ui_test
{

// Made once per test program; a widget application made earlier serves too.
inline void EnsureCoreApplication()
{
    static int argc = 1;
    static char name[] = "orvelin_core_test";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
}

} // namespace ui_test
