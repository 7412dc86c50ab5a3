// A capture of the 100GbE window over an emulated module that holds the
// window's settings: the streams set up in the window are sent, the capture
// started and stopped by the update ticks, the module's memory read and
// decoded into the capture sheet; ":MMEMory:STORe:CAPTure" writes a pcap that
// tshark reads packet by packet with the streams' headers. A capture without
// frames exports nothing: -310 over remote, the box on the panel, no file.
#include "ModuleOverEmulator.h"

#include "app/EthernetParams.h"
#include "engine/CaptureData.h"
#include "engine/CaptureExport.h"
#include "engine/StreamData.h"
#include "framework/MeasControl.h"
#include "port/paths.h"
#include "ui/ResultCapture.h"

#include "TsharkFields.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern "C" int32_t ApIfRemoteControl(HQVCHANNEL channel, const char *command, char *reply, int32_t *length);

namespace
{

using framework::mfCapture;
using framework::moStart;
using moduletest::Module;
using moduletest::Popups;

moduletest::TOptions WithModuleSettings()
{
    moduletest::TOptions o;
    o.EmulatedModule = true;
    o.PacketsMustDecode = true;
    return o;
}

// tshark's fields of every packet of the file, one line a packet.
std::vector<std::string> TsharkLines(const fs::path &file)
{
    const std::string out =
        tsharktest::Fields(file, file.parent_path() / "tshark-home",
                           "-o ip.check_checksum:TRUE -e eth.dst -e eth.src -e ip.src -e ip.dst "
                           "-e ip.checksum.status -e udp.srcport -e _ws.col.Protocol",
                           ',');
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

class CaptureOverModule : public moduletest::TModuleWindow
{
  protected:
    CaptureOverModule() : TModuleWindow(WithModuleSettings()) {}

    void SetUp() override
    {
        FDir = fs::temp_directory_path() / ("capture_over_module_" + std::to_string(::getpid()));
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        FOldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        ::setenv("HOME", FDir.c_str(), 1);
        TModuleWindow::SetUp();
        fs::create_directories(Folder()); // the manager makes it at start-up
    }
    void TearDown() override
    {
        TModuleWindow::TearDown();
        ::setenv("HOME", FOldHome.c_str(), 1);
        fs::remove_all(FDir);
    }

    fs::path Folder() const { return port::nativePath(ethernet::CaptureDataFolder()); }
    std::vector<std::string> FilesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(Folder()))
            names.push_back(e.path().filename().string());
        return names;
    }

    // Stream 0 IPv4 (protocol UDP) of 128 bytes, the payload Word16 0x0400
    // (so UDP ports 1024); stream 1 (when `two`) a custom pattern
    // of 64 bytes; both with 12-byte gaps. Without streams, none is enabled.
    void SendStreams(int streams)
    {
        const ethernet::TStreamParams sp(Params(), ethernet::StreamParamID, ethernet::StreamModifierParamID);
        ethernet::TStreamData data(Form().Ethernet().StartupMode(), Form().Ethernet().FrameDef(), &sp);
        data.Setting.TestPattern = 2;
        data.Setting.Word16 = 0x0400;
        ethernet::TStreamEntry &udp = data.Entry(0);
        udp.Enabled = streams > 0;
        udp.SetHeaderFormat("NONE,IPV4"); // protocol 17: UDP
        udp.FindField("ETH_TYPE")->Value.SetValue(std::int64_t{0x0800});
        udp.FindField("ETH_DA")->Value.SetValue({0x02, 0x00, 0x5E, 0x00, 0x53, 0x01});
        udp.FindField("ETH_SA")->Value.SetValue({0x02, 0x00, 0x5E, 0x00, 0x53, 0x02});
        udp.FindField("IPV4_SA")->Value.SetValue({192, 0, 2, 1});
        udp.FindField("IPV4_DA")->Value.SetValue({198, 51, 100, 7});
        udp.FrameSizeValue = 128;
        ethernet::TStreamEntry &custom = data.Entry(1);
        custom.Enabled = streams > 1;
        const std::uint8_t pattern[] = {0x02, 0x00, 0x5E, 0x00, 0x53, 0x03, 0x02, 0x00,
                                        0x5E, 0x00, 0x53, 0x04, 0x88, 0xB5, 0xDE, 0xAD};
        custom.ImportPatternData(pattern, true);
        custom.FrameSizeValue = 64;
        data.Update();
        ethernet::TStreamParams out(Params(), ethernet::StreamParamID, ethernet::StreamModifierParamID);
        data.ExportParams(out);
        Form().Ethernet().SendAllSettings();
    }

    // Start, then the ticks: the window stops the running capture and reads
    // the memory once the module no longer runs it.
    void RunCapture()
    {
        ASSERT_TRUE(Form().Ethernet().ExecuteFunction(mfCapture, moStart, false, nullptr));
        for (int tick = 0; tick < 10 && Form().Ethernet().CaptureMng().State() != ethernet::csStop; ++tick) {
            Form().Ethernet().UpdateResults();
            QApplication::processEvents();
        }
        ASSERT_EQ(Form().Ethernet().CaptureMng().State(), ethernet::csStop);
    }
    ethernet::ui::TFrame_ResultCapture &Sheet()
    {
        return *Form().FindResultSheet<ethernet::ui::TFrame_ResultCapture>();
    }

    fs::path FDir;
    std::string FOldHome;
};

TEST_F(CaptureOverModule, TheStoredPcapHoldsTheFramesOfTheConfiguredStreams)
{
    ORVELIN_REQUIRE_TSHARK();
    SendStreams(2);
    RunCapture();
    const ethernet::TCaptureData &data = Form().Ethernet().CaptureMng().Data();
    std::size_t frames = 0;
    for (const ethernet::TCaptureRecord &r : data.Records())
        frames += r.RecType == ethernet::crFrame ? 1 : 0;
    // 564 pairs of 8 + 128 + 12 + 8 + 64 + 12 bytes and one more UDP frame.
    EXPECT_EQ(frames, 1129u);
    EXPECT_EQ(data.DataSize(), 131072);
    // The sheet shows them: the idles before the first frame, then the UDP
    // frame.
    EXPECT_EQ(Sheet().GridTable->item(1, 2)->text().toStdString(), "Frame");
    EXPECT_EQ(Sheet().GridTable->item(1, 3)->text().toStdString(), "136");
    EXPECT_EQ(Sheet().GridTable->item(1, 4)->text().toStdString(), "02-00-5E-00-53-02 to 02-00-5E-00-53-01");

    ASSERT_EQ(Remote(":MMEM:STOR:CAPT:ITEM LIBPCAP"), 0);
    ASSERT_EQ(Remote(":MMEM:STOR:CAPT two_streams"), 0);
    const fs::path pcap = Folder() / "two_streams.pcap";
    ASSERT_TRUE(fs::exists(pcap));
    const std::vector<std::string> lines = TsharkLines(pcap);
    ASSERT_EQ(lines.size(), frames);
    EXPECT_EQ(lines[0], "02:00:5e:00:53:01,02:00:5e:00:53:02,192.0.2.1,198.51.100.7,1,1024,UDP");
    EXPECT_EQ(lines[1].substr(0, 35), "02:00:5e:00:53:03,02:00:5e:00:53:04");
    EXPECT_EQ(lines[2], lines[0]);
    EXPECT_TRUE(Popups.boxes.empty());
}

TEST_F(CaptureOverModule, AnEmptyCaptureExportsNothingOverRemote)
{
    SendStreams(0);
    RunCapture();
    EXPECT_EQ(Form().Ethernet().CaptureMng().Data().DataSize(), 0);
    ASSERT_EQ(Remote(":MMEM:STOR:CAPT:ITEM LIBPCAP,TEXT_TABLE,TEXT_BYTES"), 0);
    EXPECT_EQ(Remote(":MMEM:STOR:CAPT empty"), -310);
    // The same through the plug-in's remote entry, whose result the manager
    // queues as the error.
    char reply[64] = {};
    std::int32_t length = sizeof reply;
    EXPECT_EQ(ApIfRemoteControl(moduletest::kChannel, ":MMEMory:STORe:CAPTure empty", reply, &length), -310);
    EXPECT_TRUE(FilesInFolder().empty());
    EXPECT_TRUE(Popups.boxes.empty()); // remote shows nothing
}

TEST_F(CaptureOverModule, AnEmptyCaptureOnThePanelShowsTheBoxAndWritesNothing)
{
    // Idle characters only: rows on the sheet, but no frame.
    emulator::EthernetScenario idle;
    idle.capture.image = emulator::BuildCaptureImage({}, 4);
    Module->source->setScenario(idle);
    RunCapture();
    ASSERT_EQ(Form().Ethernet().CaptureMng().Data().DataSize(), 256);
    ASSERT_TRUE(Sheet().BtnExport->isEnabledTo(&Sheet()));
    // (The buttons' handlers: the window waits for its start-up, so its
    // widgets take no clicks here.)
    Sheet().BtnExportClick(); // the box comes before the dialog
    Sheet().BtnWiresharkClick();
    EXPECT_EQ(Popups.boxes,
              (std::vector<std::string>{ethernet::ui::kNoCaptureDataText, ethernet::ui::kNoCaptureDataText}));
    EXPECT_TRUE(FilesInFolder().empty());

    // Nothing captured at all: the buttons are off, and the export itself
    // still refuses.
    Popups.boxes.clear();
    SendStreams(0);
    Module->source->setScenario({});
    RunCapture();
    EXPECT_FALSE(Sheet().BtnExport->isEnabledTo(&Sheet()));
    Sheet().BtnExportClick();
    EXPECT_EQ(Popups.boxes, std::vector<std::string>{ethernet::ui::kNoCaptureDataText});
    EXPECT_TRUE(FilesInFolder().empty());
}

} // namespace
