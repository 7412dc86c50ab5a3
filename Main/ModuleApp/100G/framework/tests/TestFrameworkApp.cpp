// The smallest module-application plug-in: the framework's entry points and
// application object with the base channel window. Its main block is all a
// plug-in adds.
#include "framework/AppBase.h"

namespace
{

struct MainBlock {
    MainBlock()
    {
        framework::AppInstance =
            new framework::TAppBase(ORVELIN_APP_ID, ORVELIN_APP_TITLE, ORVELIN_APP_STARTUP_MODE);
        framework::AppInstance->SetDefaultFileExtension(ORVELIN_APP_FILE_EXTENSION);
    }
} mainBlock;

} // namespace
