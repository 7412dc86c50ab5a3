// The selector's view in the test's process: its own program folder
// (ORVELIN_PROGRAM_DIR, Selector.ini, SysFile/), a document whose unit-list
// reads answer from a script (or the real one over communication), the main
// frame with the view, boxes and system actions recorded, and programs of the
// set played by the test folder's FakeLauncher (which writes its arguments
// and ends with the code it is given).
#pragma once

#include "SelMainFrm.h"
#include "SelectorDoc.h"
#include "SelectorPages.h"
#include "SelectorSettings.h"
#include "SelectorView.h"
#include "TempFolder.h"

#include "QtTestSupport.h"
#include "orvelin_test_folders.h"

#include "port/message.h"
#include "port/msgbox.h"
#include "port/system_action.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace selector_test
{

namespace fs = std::filesystem;

// A document whose reads give the scripted results in turn (0 once the
// script is used up), or with `realReads` read the units through
// communication; `onRead` runs at each read, on the worker.
class ScriptedDoc : public CQvSelectorDoc
{
  public:
    using CQvSelectorDoc::CQvSelectorDoc;
    int ReadUnitModules() override
    {
        ++reads;
        if (realReads)
            return CQvSelectorDoc::ReadUnitModules();
        int result = 0;
        {
            std::lock_guard lock(mutex_);
            if (!results_.empty()) {
                result = results_.front();
                results_.pop_front();
            }
        }
        if (onRead)
            onRead();
        return result;
    }
    void Script(std::vector<int> results)
    {
        std::lock_guard lock(mutex_);
        results_.insert(results_.end(), results.begin(), results.end());
    }
    std::atomic<int> reads{0};
    std::atomic<bool> realReads{false};
    std::function<void()> onRead;

  private:
    std::mutex mutex_;
    std::deque<int> results_;
};

inline std::vector<std::string> ReadLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class SelectorViewTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        ::setenv("ORVELIN_PROGRAM_DIR", dir.Path().c_str(), 1);
        fs::create_directories(dir.File("SysFile"));
        log = dir.File("programs.log");
        ::setenv("ORVELIN_FAKE_LAUNCHER_LOG", log.c_str(), 1);
        ::unsetenv("ORVELIN_FAKE_LAUNCHER_EXIT");
        ::unsetenv("ORVELIN_FAKE_LAUNCHER_NO_RESULT");
        ::unsetenv("ORVELIN_FAKE_LAUNCHER_DELAY_MS");
        boxes = std::make_shared<port::RecordingMessageBox>();
        oldBoxes = port::setMessageBoxService(boxes);
        actions = std::make_shared<port::RecordingActionRunner>();
        oldActions = port::setActionRunner(actions);
        port::clearActionCommands();
    }
    void TearDown() override
    {
        frame.reset(); // the view with it
        doc.reset();
        port::UseTestClock(false);
        port::setMessageBoxService(oldBoxes);
        port::setActionRunner(oldActions);
        port::clearActionCommands();
        ::unsetenv("ORVELIN_PROGRAM_DIR");
    }

    // Writes Selector.ini: [section] key=value lines, in order.
    void Ini(const std::vector<std::string> &lines)
    {
        std::ofstream ini(dir.File("Selector.ini"));
        for (const std::string &line : lines)
            ini << line << "\n";
    }

    // Puts FakeLauncher (or another program of the build) in the program
    // folder under `name`.
    void Program(const std::string &name, std::string built = {})
    {
        if (built.empty())
            built = std::string(orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR")) + "/FakeLauncher";
        fs::create_symlink(built, dir.File(name));
    }

    // Loads the settings, makes the document, the frame and the view;
    // `initial` runs the view's first display.
    void Make(bool initial = true, bool testClock = true, bool realReads = false)
    {
        port::UseTestClock(testClock);
        settings = std::make_unique<CQvSelectorSettings>(dir.File("Selector.ini"));
        settings->Load();
        doc = std::make_unique<ScriptedDoc>(*settings);
        doc->realReads = realReads;
        doc->OnNewDocument();
        view = new CQvSelectorView(*doc);
        frame = std::make_unique<CQvSelMainFrm>(view);
        frame->show();
        if (initial)
            view->OnInitialUpdate();
        Pump();
    }

    // Serves Qt and the port queue for a moment.
    static void Pump()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            port::PumpPending();
        }
    }

    // Pumps until `done` holds, at most `ms` milliseconds.
    static bool PumpUntil(const std::function<bool()> &done, int ms = 10000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Pump();
        return true;
    }

    // The running worker has ended and its result is handled.
    void Settle()
    {
        ASSERT_TRUE(PumpUntil([this] { return !view->IsWorkerRunning(); }));
    }

    // One tick of the unit-list timer on the test clock.
    void Tick()
    {
        Settle();
        port::AdvanceTestClock(1000);
        Pump();
        Settle();
    }

    TempFolder dir;
    std::string log;
    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::RecordingActionRunner> actions;
    std::unique_ptr<CQvSelectorSettings> settings;
    std::unique_ptr<ScriptedDoc> doc;
    std::unique_ptr<CQvSelMainFrm> frame;
    CQvSelectorView *view = nullptr; // the frame's

  private:
    std::shared_ptr<port::MessageBoxService> oldBoxes;
    std::shared_ptr<port::SystemActionRunner> oldActions;
};

} // namespace selector_test
