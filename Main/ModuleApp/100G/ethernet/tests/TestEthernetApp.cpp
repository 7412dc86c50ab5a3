// A module-application plug-in whose channel windows hold the Ethernet
// parameter table and nothing else of the Ethernet application: what the
// manager's tests load to see the table reach an emulated module.
#include "app/EthernetParams.h"

#include "framework/AppBase.h"
#include "framework/FormApp.h"

#include <memory>

namespace
{

class TTableForm : public framework::TForm_App
{
  public:
    TTableForm(HWND parent, HQVCHANNEL channel) : TForm_App(parent, channel)
    {
        ethernet::RegisterEthernetParameters(Parameters(), ORVELIN_APP_STARTUP_MODE);
    }
};

struct MainBlock {
    MainBlock()
    {
        framework::AppInstance =
            new framework::TAppBase(ORVELIN_APP_ID, ORVELIN_APP_TITLE, ORVELIN_APP_STARTUP_MODE);
        framework::AppInstance->SetDefaultFileExtension(ORVELIN_APP_FILE_EXTENSION);
        framework::AppInstance->DefaultFormClass = [](HWND parent, HQVCHANNEL channel) {
            return std::unique_ptr<framework::TForm_App>(std::make_unique<TTableForm>(parent, channel));
        };
    }
} mainBlock;

} // namespace
