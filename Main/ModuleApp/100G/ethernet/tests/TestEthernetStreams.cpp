// A module-application plug-in whose channel windows hold the Ethernet
// parameter table and, once the fresh channel's defaults are sent, export
// two streams into it and send the stream groups: what the manager's tests
// load to see streams reach an emulated module.
#include "app/EthernetParams.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "tests/TwoStreams.h"

#include "framework/AppBase.h"
#include "framework/FormApp.h"

#include <exception>
#include <memory>

namespace
{

class TStreamsForm : public framework::TForm_App
{
  public:
    TStreamsForm(HWND parent, HQVCHANNEL channel) : TForm_App(parent, channel)
    {
        ethernet::RegisterEthernetParameters(Parameters(), ORVELIN_APP_STARTUP_MODE);
    }

  protected:
    void OnInitSettings() override
    {
        try {
            ethernet::TStreamData data(FFrameDef.get());
            streamtest::MakeTwoStreams(data);
            ethernet::TStreamParams params(Parameters(), ethernet::StreamParamID,
                                           ethernet::StreamModifierParamID);
            data.ExportParams(params);
            for (std::uint32_t group : {ethernet::SETID_STREAM_EXT, ethernet::SETID_STREAM_MODIFIER,
                                        ethernet::SETID_STREAM, ethernet::SETID_STREAM_PROTOCOL})
                SendParameters(group, Parameters(), false);
        } catch (const std::exception &e) {
            framework::AppInstance->ShowErrorMessage(this, e.what());
        }
    }

  private:
    std::unique_ptr<ethernet::TFrameFormatDef> FFrameDef = ethernet::BuildFrameFormatDef();
};

struct MainBlock {
    MainBlock()
    {
        framework::AppInstance =
            new framework::TAppBase(ORVELIN_APP_ID, ORVELIN_APP_TITLE, ORVELIN_APP_STARTUP_MODE);
        framework::AppInstance->SetDefaultFileExtension(ORVELIN_APP_FILE_EXTENSION);
        framework::AppInstance->DefaultFormClass = [](HWND parent, HQVCHANNEL channel) {
            return std::unique_ptr<framework::TForm_App>(std::make_unique<TStreamsForm>(parent, channel));
        };
    }
} mainBlock;

} // namespace
