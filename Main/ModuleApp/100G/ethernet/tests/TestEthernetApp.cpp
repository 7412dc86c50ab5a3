// A module-application plug-in whose channel windows hold the Ethernet
// parameter table and nothing else of the Ethernet application: what the
// manager's tests load to see the table reach an emulated module. Built with
// ORVELIN_TEST_SENDS_STREAMS, a window also exports two streams into the
// table once the fresh channel's defaults are sent, and sends the stream
// groups.
#include "app/EthernetParams.h"

#include "framework/AppBase.h"
#include "framework/Channel.h"

#ifdef ORVELIN_TEST_SENDS_STREAMS
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "tests/TwoStreams.h"

#include <exception>
#endif

#include <memory>

namespace
{

class TTableForm : public framework::TChannel
{
  public:
    TTableForm(HWND parent, HQVCHANNEL channel) : TChannel(parent, channel)
    {
        ethernet::RegisterEthernetParameters(Parameters(), ORVELIN_APP_STARTUP_MODE);
    }

#ifdef ORVELIN_TEST_SENDS_STREAMS
  protected:
    void OnInitSettings() override
    {
        try {
            ethernet::TStreamData data(ORVELIN_APP_STARTUP_MODE, FFrameDef.get());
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
#endif
};

struct MainBlock {
    MainBlock()
    {
        framework::AppInstance =
            new framework::TAppBase(ORVELIN_APP_ID, ORVELIN_APP_TITLE, ORVELIN_APP_STARTUP_MODE);
        framework::AppInstance->SetDefaultFileExtension(ORVELIN_APP_FILE_EXTENSION);
        framework::AppInstance->DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
            return std::unique_ptr<framework::TChannel>(std::make_unique<TTableForm>(parent, channel));
        };
    }
} mainBlock;

} // namespace
