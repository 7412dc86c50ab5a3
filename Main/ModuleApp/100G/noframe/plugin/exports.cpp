// The main block of the no-frame plug-ins: Lisavet (OTU4), Ombrique
// (100GbE), Vantrell (OTU3) and Sulkor (40GbE) are this one file built with
// another identity.
#include "noframe/ui/FrmNoframeMain.h"

#include "framework/AppBase.h"

namespace
{

void MakeApplication()
{
    noframe::CreateNoframeApplication(ORVELIN_APP_ID, ORVELIN_APP_TITLE, ORVELIN_APP_STARTUP_MODE,
                                      ORVELIN_APP_FILE_EXTENSION);
}

const framework::TMainBlock mainBlock(MakeApplication);

} // namespace
