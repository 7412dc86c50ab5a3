// The main block of the OTN plug-ins: the seven builds are this one file
// built with another identity (id, startup mode, title, file extension).
#include "otn/ui/OtnMain.h"

#include "framework/AppBase.h"

namespace
{

void MakeApplication()
{
    otn::CreateOtnApplication(ORVELIN_APP_ID, ORVELIN_APP_TITLE, ORVELIN_APP_STARTUP_MODE,
                              ORVELIN_APP_FILE_EXTENSION);
}

const framework::TMainBlock mainBlock(MakeApplication);

} // namespace
