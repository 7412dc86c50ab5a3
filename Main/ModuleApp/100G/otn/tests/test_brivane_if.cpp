// The capture viewer: started on the GMP capture file with the product code,
// in the file's folder; closed politely and ended when it does not go; every
// viewer watched until it ends. The viewer is always a stand-in script the
// test writes as the program folder's "Brivane": it records its process id,
// its folder and its arguments, then stays up (or ignores the close request,
// or exits at once, as a second instance handing its file over does).
#include "otn/app/BrivaneIf.h"

#include "port/msgbox.h"
#include "port/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

constexpr const char *kViewer = "Brivane";

class OtnCaptureViewer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "otn_viewer_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::create_directories(dir / "Tmp");
        ::setenv("ORVELIN_PROGRAM_DIR", dir.c_str(), 1);
        boxes = std::make_shared<port::RecordingMessageBox>();
        saved = port::setMessageBoxService(boxes);
    }
    void TearDown() override
    {
        otn::StopCaptureViewerThread(3000);
        for (int pid : pids)
            if (Alive(pid))
                port::closeProcess(pid, 1000);
        port::setMessageBoxService(saved);
        ::unsetenv("ORVELIN_PROGRAM_DIR");
        fs::remove_all(dir);
    }

    // The viewer script: `body` runs after the record is written, `prelude`
    // before it.
    void WriteViewer(const std::string &record, const std::string &body = "while :; do sleep 0.05; done\n",
                     const std::string &prelude = "")
    {
        const fs::path script = dir / kViewer;
        const fs::path out = dir / record;
        std::ofstream(script) << "#!/bin/sh\nexec </dev/null >/dev/null 2>&1\n"
                              << prelude << "{ echo \"$$\"; pwd; for a in \"$@\"; do echo \"$a\"; done; } > '"
                              << out.string() << ".tmp'\n"
                              << "mv '" << out.string() << ".tmp' '" << out.string() << "'\n"
                              << body;
        fs::permissions(script, fs::perms::owner_all);
    }
    // pid, folder, then the arguments.
    std::vector<std::string> WaitForRecord(const std::string &record)
    {
        const fs::path file = dir / record;
        for (int i = 0; i < 1000 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(10ms);
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (!lines.empty())
            pids.push_back(std::stoi(lines[0]));
        return lines;
    }
    static bool Alive(int pid)
    {
        for (int p : port::findProcesses(kViewer))
            if (p == pid)
                return true;
        return false;
    }

    fs::path dir;
    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::MessageBoxService> saved;
    std::vector<int> pids;
};

otn::TCaptureDataGmp TwoRecords()
{
    otn::TCaptureDataGmp gmp;
    gmp.Frames.resize(2);
    gmp.Frames[1].Cm = 14528;
    gmp.Count = 2;
    gmp.Trigger = 1;
    return gmp;
}

TEST_F(OtnCaptureViewer, NoViewerStartsNothingAndSaysNothing)
{
    EXPECT_EQ(otn::CaptureViewerPath(), "");
    EXPECT_FALSE(otn::StartCaptureViewer((dir / "Tmp" / "BRIVANE.bin").string()));
    EXPECT_FALSE(otn::OpenGmpCaptureViewer(TwoRecords()));
    EXPECT_FALSE(otn::IsCaptureViewerRunning());
    EXPECT_TRUE(boxes->boxes().empty());
    // The file was still written for the viewer.
    EXPECT_EQ(fs::file_size(dir / "Tmp" / "BRIVANE.bin"), 48u);
}

TEST_F(OtnCaptureViewer, StartsOnTheGmpFileWithTheProductCodeInItsFolder)
{
    WriteViewer("record");
    EXPECT_EQ(otn::CaptureViewerPath(), (dir / kViewer).string());
    ASSERT_TRUE(otn::OpenGmpCaptureViewer(TwoRecords()));
    const std::vector<std::string> record = WaitForRecord("record");
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(fs::canonical(record[1]), fs::canonical(dir / "Tmp"));
    EXPECT_EQ(record[2], (dir / "Tmp" / "BRIVANE.bin").string());
    EXPECT_EQ(record[3], "/sOrvelin");
    EXPECT_TRUE(otn::IsCaptureViewerRunning());
    std::ifstream in(dir / "Tmp" / "BRIVANE.bin", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.substr(0, 16), std::string("B\0R\0V\0A\0\x02\0\0\0\x01\0\0\0", 16));

    // The window's exit: a polite request, not waited for; the viewer goes.
    // (Whether it has gone when the call returns is the watcher's race.)
    otn::CloseCaptureViewer(0);
    for (int i = 0; i < 300 && otn::IsCaptureViewerRunning(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(otn::IsCaptureViewerRunning());
    EXPECT_FALSE(Alive(std::stoi(record[0])));
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(OtnCaptureViewer, AViewerIgnoringTheCloseIsEndedAfterASecond)
{
    WriteViewer("record", "while :; do sleep 0.05; done\n", "trap '' TERM\n");
    ASSERT_TRUE(otn::StartCaptureViewer((dir / "Tmp" / "x.bin").string()));
    const std::vector<std::string> record = WaitForRecord("record");
    ASSERT_EQ(record.size(), 4u);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(otn::CloseCaptureViewer(3000));
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(took, 950ms);
    EXPECT_LT(took, 2500ms);
    EXPECT_FALSE(Alive(std::stoi(record[0])));
}

// The channel's exit asks the viewer to close without waiting, and the
// application's exit stops the watcher right after: the close still happens.
TEST_F(OtnCaptureViewer, ACloseFollowedAtOnceByTheStopStillEndsTheViewer)
{
    WriteViewer("record");
    ASSERT_TRUE(otn::StartCaptureViewer((dir / "Tmp" / "x.bin").string()));
    const std::vector<std::string> record = WaitForRecord("record");
    ASSERT_EQ(record.size(), 4u);
    otn::CloseCaptureViewer(0);
    otn::StopCaptureViewerThread(3000);
    EXPECT_FALSE(Alive(std::stoi(record[0])));
}

// The viewer is single-instance: a second start hands its file over and
// exits; the first stays watched, and a close reaches it.
TEST_F(OtnCaptureViewer, EveryStartedViewerIsWatchedUntilItEnds)
{
    WriteViewer("first");
    ASSERT_TRUE(otn::StartCaptureViewer((dir / "Tmp" / "a.bin").string()));
    const std::vector<std::string> first = WaitForRecord("first");
    ASSERT_EQ(first.size(), 4u);
    WriteViewer("second", "exit 0\n");
    ASSERT_TRUE(otn::StartCaptureViewer((dir / "Tmp" / "b.bin").string()));
    const std::vector<std::string> second = WaitForRecord("second");
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[2], (dir / "Tmp" / "b.bin").string());
    std::this_thread::sleep_for(200ms); // the second has ended meanwhile
    EXPECT_TRUE(otn::IsCaptureViewerRunning());
    EXPECT_TRUE(Alive(std::stoi(first[0])));

    WriteViewer("third");
    ASSERT_TRUE(otn::StartCaptureViewer((dir / "Tmp" / "c.bin").string()));
    const std::vector<std::string> third = WaitForRecord("third");
    ASSERT_EQ(third.size(), 4u);
    EXPECT_TRUE(otn::CloseCaptureViewer(3000));
    EXPECT_FALSE(Alive(std::stoi(first[0])));
    EXPECT_FALSE(Alive(std::stoi(third[0])));
    EXPECT_FALSE(otn::IsCaptureViewerRunning());
}

TEST_F(OtnCaptureViewer, FailuresAreShownAndStartNothing)
{
    // A viewer that cannot be run: "Error " and the system's error number.
    std::ofstream(dir / kViewer) << "not a program\n";
    fs::permissions(dir / kViewer, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(otn::StartCaptureViewer((dir / "Tmp" / "x.bin").string()));
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "Error 13");
    EXPECT_EQ(boxes->boxes()[0].caption, "");
    EXPECT_EQ(boxes->boxes()[0].type, MB_OK);
    EXPECT_FALSE(otn::IsCaptureViewerRunning());

    // No Tmp folder: the file cannot be written, the error is shown and no
    // viewer starts.
    WriteViewer("record");
    fs::remove_all(dir / "Tmp");
    EXPECT_FALSE(otn::OpenGmpCaptureViewer(TwoRecords()));
    ASSERT_EQ(boxes->boxes().size(), 2u);
    EXPECT_EQ(boxes->boxes()[1].text, "Cannot write file \"" + (dir / "").string() + "Tmp\\BRIVANE.bin\"");
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(dir / "record"));
    EXPECT_FALSE(otn::IsCaptureViewerRunning());
}

} // namespace
