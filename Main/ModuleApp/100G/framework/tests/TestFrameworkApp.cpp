// The smallest module-application plug-in: the framework's entry points and
// application object with a channel window that holds the parameters every
// application shares and reads the shared measurement data. Capture is
// offered but disabled, so that a refused start can be seen. Its main block
// is all a plug-in adds.
#include "framework/AppBase.h"
#include "framework/CommControl.h"
#include "framework/CommonParams.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/Parameter.h"

namespace
{

class TTestForm : public framework::TForm_App
{
  public:
    TTestForm(HWND parent, HQVCHANNEL channel) : TForm_App(parent, channel)
    {
        framework::CreateCommonParameters(Parameters(), ORVELIN_APP_STARTUP_MODE);
        MeasControl().Enable(framework::mfCapture, false);
    }

    // The window owns the object it is handed; the same one comes back each tick.
    framework::TMeasDataProvider *FetchMeasData() override
    {
        if (FData == nullptr)
            FData = new framework::TMeasDataProvider;
        FData->ReadData(CommControl(), MeasControl().StartedFunctions());
        FData->UpdateStatus(MeasControl());
        return FData;
    }

  private:
    framework::TMeasDataProvider *FData = nullptr;
};

struct MainBlock {
    MainBlock()
    {
        framework::AppInstance =
            new framework::TAppBase(ORVELIN_APP_ID, ORVELIN_APP_TITLE, ORVELIN_APP_STARTUP_MODE);
        framework::AppInstance->SetDefaultFileExtension(ORVELIN_APP_FILE_EXTENSION);
        framework::AppInstance->DefaultFormClass = [](HWND parent, HQVCHANNEL channel) {
            return std::unique_ptr<framework::TForm_App>(std::make_unique<TTestForm>(parent, channel));
        };
    }
} mainBlock;

} // namespace
