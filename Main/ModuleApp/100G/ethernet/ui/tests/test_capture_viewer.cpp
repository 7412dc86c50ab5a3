// The outside viewer: where it is found, how it is started, closed before a
// second start and let go at the application's exit. The viewer is always a
// small script the test writes: it records its arguments, its folder and its
// process id, then stays up until it is closed.
#include "framework/AppBase.h"
#include "port/process.h"
#include "ui/CaptureViewer.h"
#include "ui/MorveltMain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

// Short enough to be the whole command name the system keeps (15 characters).
constexpr const char *kScriptName = "fakeviewer";

class CaptureViewer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "capture_viewer_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FDir = pattern;
        fs::create_directories(FDir / "program" / "SysFile");
        fs::create_directories(FDir / "bin");
        fs::create_directories(FDir / "Capture Data");
        ::setenv("ORVELIN_PROGRAM_DIR", (FDir / "program").c_str(), 1);
        FOldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ethernet::ResetViewerPathLookup();
    }
    void TearDown() override
    {
        ethernet::StopCaptureViewerThread(3000);
        // Only the viewers this test started, by their recorded ids.
        for (int pid : FPids)
            if (Alive(pid))
                port::closeProcess(pid, 1000);
        ::setenv("PATH", FOldPath.c_str(), 1);
        ::unsetenv("ORVELIN_PROGRAM_DIR");
        ethernet::ResetViewerPathLookup();
        fs::remove_all(FDir);
    }

    // A viewer script at `path` that writes its record to `record`.
    static void WriteScript(const fs::path &path, const fs::path &record)
    {
        std::ofstream(path) << "#!/bin/sh\nexec </dev/null >/dev/null 2>&1\n"
                            << "{ echo \"$$\"; pwd; for a in \"$@\"; do echo \"$a\"; done; } > '"
                            << record.string() << ".tmp'\n"
                            << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n"
                            << "while :; do sleep 0.05; done\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    void Configure(const std::string &value)
    {
        std::ofstream(FDir / "program" / "SysFile" / "Orvelin.ini")
            << "[CaptureViewer]\nPath=" << value << "\n";
    }
    fs::path ConfiguredScript(const std::string &record)
    {
        const fs::path script = FDir / kScriptName;
        WriteScript(script, FDir / record);
        Configure(script.string());
        return script;
    }

    // pid, folder, then the arguments.
    std::vector<std::string> WaitForRecord(const fs::path &record)
    {
        for (int i = 0; i < 1000 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(10ms);
        std::ifstream in(record);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (!lines.empty())
            FPids.push_back(std::stoi(lines[0]));
        return lines;
    }
    static bool Alive(int pid)
    {
        for (int p : port::findProcesses(kScriptName))
            if (p == pid)
                return true;
        return false;
    }

    fs::path FDir;
    std::string FOldPath;
    std::vector<int> FPids;
};

TEST_F(CaptureViewer, PathFromTheSettingElseWiresharkOnPath)
{
    const fs::path onPath = FDir / "bin" / "wireshark";
    const fs::path configured = FDir / "viewer here";
    WriteScript(onPath, FDir / "unused");
    WriteScript(configured, FDir / "unused");
    ::setenv("PATH", ("/nonexistent:" + (FDir / "bin").string()).c_str(), 1);

    struct Case {
        const char *name;
        std::string setting; // written to the ini file; "-" writes none
        std::string path;
    };
    const Case cases[] = {
        {"setting", configured.string(), configured.string()},
        {"quoted setting", "\"" + configured.string() + "\"", configured.string()},
        {"missing file in setting", (FDir / "absent").string(), onPath.string()},
        {"no setting", "-", onPath.string()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(FDir / "program" / "SysFile" / "Orvelin.ini");
        if (c.setting != "-")
            Configure(c.setting);
        ethernet::ResetViewerPathLookup();
        EXPECT_EQ(ethernet::GetViewerPath(), c.path);
        EXPECT_TRUE(ethernet::IsViewerAvailable());
    }

    // Looked up once: a later change is not seen until the lookup is reset.
    Configure(configured.string());
    EXPECT_EQ(ethernet::GetViewerPath(), onPath.string());

    // Nothing anywhere: no viewer, and a start does nothing.
    fs::remove(onPath);
    fs::remove(FDir / "program" / "SysFile" / "Orvelin.ini");
    ethernet::ResetViewerPathLookup();
    EXPECT_FALSE(ethernet::IsViewerAvailable());
    EXPECT_FALSE(ethernet::StartCaptureViewer((FDir / "x.pcap").string()));
    EXPECT_FALSE(ethernet::IsViewerRunning());
}

TEST_F(CaptureViewer, StartsWithReadOptionInTheFilesFolderAndClosesBeforeTheNextStart)
{
    ConfiguredScript("first");
    // Blanks, quotes and shell characters reach the viewer as one argument.
    const fs::path file = FDir / "Capture Data" / "Capture $(touch x) 'q' ;.pcap";
    ASSERT_TRUE(ethernet::StartCaptureViewer(file.string()));
    EXPECT_TRUE(ethernet::IsViewerRunning());
    const std::vector<std::string> first = WaitForRecord(FDir / "first");
    ASSERT_EQ(first.size(), 4U);
    EXPECT_EQ(fs::canonical(first[1]), fs::canonical(FDir / "Capture Data"));
    EXPECT_EQ(std::vector<std::string>(first.begin() + 2, first.end()),
              (std::vector<std::string>{"-r", file.string()}));
    EXPECT_FALSE(fs::exists(FDir / "Capture Data" / "x"));
    const int firstPid = std::stoi(first[0]);
    EXPECT_TRUE(Alive(firstPid));

    // What the sheet does before a second start.
    EXPECT_TRUE(ethernet::CloseCaptureViewer(3000));
    EXPECT_FALSE(ethernet::IsViewerRunning());
    EXPECT_FALSE(Alive(firstPid));
    EXPECT_TRUE(ethernet::CloseCaptureViewer(3000)); // nothing runs: true at once

    WriteScript(FDir / kScriptName, FDir / "second");
    ASSERT_TRUE(ethernet::StartCaptureViewer((FDir / "b.pcap").string()));
    const std::vector<std::string> second = WaitForRecord(FDir / "second");
    ASSERT_EQ(second.size(), 4U);
    EXPECT_EQ(second[3], (FDir / "b.pcap").string());
    EXPECT_TRUE(ethernet::IsViewerRunning());
}

TEST_F(CaptureViewer, AViewerThatEndsByItselfIsNoLongerRunning)
{
    const fs::path script = FDir / "quick";
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    fs::permissions(script, fs::perms::owner_all);
    Configure(script.string());
    ASSERT_TRUE(ethernet::StartCaptureViewer((FDir / "a.pcap").string()));
    bool running = true;
    for (int i = 0; i < 1000 && running; ++i) {
        std::this_thread::sleep_for(10ms);
        running = ethernet::IsViewerRunning();
    }
    EXPECT_FALSE(running);
}

TEST_F(CaptureViewer, AProgramThatCannotStartIsReportedAndNothingRuns)
{
    const fs::path notExecutable = FDir / "viewer.txt";
    std::ofstream(notExecutable) << "not a program\n";
    Configure(notExecutable.string());
    EXPECT_TRUE(ethernet::IsViewerAvailable());
    EXPECT_FALSE(ethernet::StartCaptureViewer((FDir / "a.pcap").string()));
    EXPECT_FALSE(ethernet::IsViewerRunning());
}

// The application's exit stops the watcher through the slot a start
// installs; the viewer itself stays open for the operator.
TEST_F(CaptureViewer, ExitStopsTheWatcherAndLeavesTheViewerOpen)
{
    ConfiguredScript("record");
    ethernet::TMorveltMain app(0x400, "100GbE", 0);
    framework::TAppBase *saved = framework::AppInstance;
    framework::AppInstance = &app;
    EXPECT_FALSE(app.StopViewerWatcher);
    ASSERT_TRUE(ethernet::StartCaptureViewer((FDir / "a.pcap").string()));
    const std::vector<std::string> record = WaitForRecord(FDir / "record");
    ASSERT_EQ(record.size(), 4U);
    ASSERT_TRUE(app.StopViewerWatcher);

    app.OnExit();
    framework::AppInstance = saved;
    EXPECT_FALSE(ethernet::IsViewerRunning());
    EXPECT_TRUE(Alive(std::stoi(record[0])));
}

} // namespace
