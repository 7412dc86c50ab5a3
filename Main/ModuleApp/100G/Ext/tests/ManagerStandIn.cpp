/*
 * Stands in for the manager in tests by defining its C interface functions here. They share one
 * object: calls other than the panel lock query are written to its log, and optional handlers set
 * by a test supply replies and results. A test sets up the object, runs the code, then reads the
 * log. The other helpers prepare script files on disk and run the event loops while a test waits.
 */
#include "ManagerStandIn.h"

#include "AmIf.h"

#include "port/message.h"
#include "port/paths.h"

#include <QCoreApplication>

#include <chrono>
#include <fstream>
#include <thread>

namespace corbane_test
{

// Created at the first call and kept for the whole process, so state left by one test reaches the
// next unless Reset is called, as the Gui fixture does in SetUp.
ManagerStandIn &Manager()
{
    static ManagerStandIn manager;
    return manager;
}

std::vector<std::string> ManagerStandIn::Boxes() const
{
    std::vector<std::string> boxes;
    // rfind with position 0 can match only at the start, so this is a prefix test. It depends on
    // the "Box " that AmIfMessageBox writes.
    for (const std::string &entry : log)
        if (entry.rfind("Box ", 0) == 0)
            boxes.push_back(entry);
    return boxes;
}

std::filesystem::path ProgramFolder()
{
    return std::filesystem::path(port::programDir());
}

std::filesystem::path ScriptRoot()
{
    return ProgramFolder() / "Script";
}

void WriteFile(const std::filesystem::path &path, const std::string &text)
{
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the line ends exactly as given. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

void ResetScriptRoot()
{
    std::error_code ec;
    // Deletes everything below the script folder. Errors are ignored here, but the creation that
    // follows throws when it fails.
    std::filesystem::remove_all(ScriptRoot(), ec);
    std::filesystem::create_directories(ScriptRoot());
}

// Runs events until `done` holds or the time is up, and returns whether it held. Without `done` it
// waits the full time and returns true. With 0 ms no event is handled and the condition is tested
// just once.
bool PumpFor(int ms, const std::function<bool()> &done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The port layer's pending messages are pumped separately from Qt's events, so both get
        // their turn in each round.
        port::PumpPending();
        if (done && done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last test, as the condition may have come true during the final sleep.
    return done ? done() : true;
}

} // namespace corbane_test

using corbane_test::Manager;

extern "C" int32_t AmIfIsPanelLock(void)
{
    // Writes no log entry, so queries do not appear among the calls a test compares.
    return Manager().panelLock;
}

extern "C" int32_t AmIfSetLocal(void)
{
    Manager().log.push_back("SetLocal");
    // The lock follows the call, so a later AmIfIsPanelLock reports the new state.
    Manager().panelLock = 0;
    return 1;
}

extern "C" int32_t AmIfSetRemote(void)
{
    Manager().log.push_back("SetRemote");
    Manager().panelLock = 1;
    return 1;
}

extern "C" int32_t AmIfMessageBox(HWND, const char *text, const char *caption, uint32_t style)
{
    // An entry reads like "Box Title|Text|16", with the caption before the text although the
    // parameters come the other way round.
    Manager().log.push_back(std::string("Box ") + caption + "|" + text + "|" + std::to_string(style));
    return Manager().boxAnswer;
}

extern "C" int32_t AmIfUseFunction(HQVCHANNEL, uint32_t code, void *param, uint32_t)
{
    // A non-null parameter is read as a zero-terminated text; null leaves the entry ending in a
    // space, as in "Use 5 ".
    Manager().log.push_back("Use " + std::to_string(code) + " " +
                            (param != nullptr ? static_cast<const char *>(param) : ""));
    return 0;
}

// `length` holds the buffer's capacity on entry and the number of bytes written on return. With a
// capacity of 4, the reply "12345" is cut to "1234" and the length becomes 4. No terminating zero
// is added, so the caller must go by the length.
extern "C" int32_t AmIfRemoteCommand(const char *commands, char *response, DWORD *length, BOOL)
{
    Manager().log.push_back(std::string("Remote ") + commands);
    std::string reply;
    const int32_t result = Manager().remote ? Manager().remote(commands, reply) : 0;
    const std::size_t n = std::min<std::size_t>(reply.size(), *length);
    std::copy_n(reply.data(), n, response);
    *length = static_cast<DWORD>(n);
    return result;
}

extern "C" int32_t AmIfRequestCommonCommand(DWORD type, char *response, DWORD *length)
{
    Manager().log.push_back("Common " + std::to_string(type));
    std::string reply;
    // Without a handler the reply stays empty and the result is 0; the length is then set to 0 as
    // well.
    const int32_t result = Manager().common ? Manager().common(type, reply) : 0;
    const std::size_t n = std::min<std::size_t>(reply.size(), *length);
    std::copy_n(reply.data(), n, response);
    *length = static_cast<DWORD>(n);
    return result;
}

extern "C" int32_t AmIfShowCursorKeypadWindow(void *request)
{
    Manager().log.push_back("Keypad");
    // The handler receives the caller's own structure by reference, so its changes are seen by the
    // caller.
    return Manager().keypad ? Manager().keypad(*static_cast<QVCURSORKEYPADINFO *>(request)) : 0;
}

extern "C" int32_t AmIfShowSelectWindow(void *request, void *result)
{
    Manager().log.push_back("Select");
    return Manager().select ? Manager().select(*static_cast<const QVSELECTWINDOWINFO *>(request),
                                               *static_cast<QVSELECTWINDOWRESULT *>(result))
                            : 0;
}

extern "C" int32_t AmIfInputString(HWND, char *text, uint32_t size)
{
    Manager().log.push_back("Input");
    // The handler writes straight into the caller's buffer and must keep to `size`. Without one
    // the text is left as it was and the result is 0.
    return Manager().input ? Manager().input(text, size) : 0;
}
