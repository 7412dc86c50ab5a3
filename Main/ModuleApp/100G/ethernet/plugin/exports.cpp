// The main block of the Ethernet plug-ins: Teskar (40GbE) and Morvelt
// (100GbE) are this one file built with another identity.
#include "ui/MorveltMain.h"

#include "framework/AppBase.h"

namespace
{

void MakeApplication()
{
    ethernet::CreateEthernetApplication(ORVELIN_APP_ID, ORVELIN_APP_TITLE, ORVELIN_APP_STARTUP_MODE,
                                        ORVELIN_APP_FILE_EXTENSION);
}

const framework::TMainBlock mainBlock(MakeApplication);

} // namespace
