// Load and unload of the manager library: the application object is
// initialised when the library is loaded and ended when it is unloaded.
#include "CQvAmApp.h"

namespace
{

struct LibraryLifetime {
    LibraryLifetime() { QvTheApp().InitInstance(); }
    // At process exit the thread's message queue is already gone.
    ~LibraryLifetime() { QvTheApp().ExitInstance(false); }
};

LibraryLifetime g_lifetime;

} // namespace
