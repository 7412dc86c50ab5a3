// The real viewer as the OTN application starts and closes it: started on
// a capture file the application wrote, a second start handed over, and
// the close request ending it well within the grace time before a kill.
#include "otn/app/BrivaneIf.h"
#include "otn/engine/CaptureData.h"

#include "port/instance_channel.h"
#include "port/msgbox.h"

#include "viewer_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{

using brivane_test::WaitListening;

TEST(ViewerFromOtn, StartedOnTheCaptureFileHandedOverAndClosedByRequest)
{
    const fs::path dir =
        fs::temp_directory_path() / ("brivane_otn_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    ::setenv("ORVELIN_PROGRAM_DIR", orvelin_test_folders::folder("ORVELIN_BUILD_PROGRAM_DIR"), 1);
    ::setenv("ORVELIN_BOXES", "stderr", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto boxes = std::make_shared<port::RecordingMessageBox>();
    auto saved = port::setMessageBoxService(boxes);

    ASSERT_FALSE(otn::CaptureViewerPath().empty()) << "the build puts Brivane into the program folder";
    otn::TCaptureDataGmp data;
    data.Count = 40;
    data.Trigger = 7;
    data.Frames.resize(40);
    const std::string file = (dir / "BRIVANE.bin").string();
    ASSERT_TRUE(otn::WriteGmpCaptureFile(file, data));

    ASSERT_TRUE(otn::StartCaptureViewer(file));
    ASSERT_TRUE(WaitListening(10000));
    EXPECT_TRUE(otn::IsCaptureViewerRunning());
    // A second start hands over and ends; the first stays.
    ASSERT_TRUE(otn::StartCaptureViewer(file));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(otn::IsCaptureViewerRunning());
    EXPECT_TRUE(WaitListening(1000));

    const auto asked = Clock::now();
    EXPECT_TRUE(otn::CloseCaptureViewer(3000));
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(1000)) << "closed by the request, not ended";
    EXPECT_FALSE(otn::IsCaptureViewerRunning());
    EXPECT_EQ(port::InstanceChannel::request("BrivaneMutex", "PING", 300), std::nullopt);
    EXPECT_TRUE(boxes->boxes().empty());

    otn::StopCaptureViewerThread(3000);
    port::setMessageBoxService(saved);
    ::unsetenv("ORVELIN_PROGRAM_DIR");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
