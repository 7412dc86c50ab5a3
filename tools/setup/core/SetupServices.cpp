/*
 * Gives the forms a table of error messages, a modal error dialog, an error log and a way to end
 * the program. Replaceable functions sit in one state under a mutex; showing and logging copy them
 * under the lock and call them after releasing it, so a hook may call back in here without a
 * deadlock. The message table and the end hook lie outside that lock. Until the table is loaded, a
 * dialog shows its detail without code or message.
 */
#include "SetupServices.h"

#include "QvText.h"
#include "port/crt.h"
#include "port/msgbox.h"
#include "port/paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace delvoran
{

namespace
{

struct ServiceState {
    std::mutex mutex;
    ErrorDialogPresenter presenter;
    Clock clock;
    std::string logFolder;
    PointerHook pointer;
};

// Built on the first call, so the setters work even from another file's static initialisers.
ServiceState &State()
{
    static ServiceState state;
    return state;
}

constexpr const char *kSystemError = "System error is occurred.\r\nExit this program.";

} // namespace

bool ErrorMessageTable::Load(const std::string &nativePath)
{
    entries_.clear();
    std::ifstream in(nativePath, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    // Only stored pairs count against the limit, not skipped lines.
    while (std::getline(in, line) && entries_.size() < kMaxEntries) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = qvtext::TrimBlanks(line);
        if (trimmed.empty() || trimmed[0] == ';')
            continue;
        // Splits at the first '=', so a message may hold more of them: "0x1=a=b" gives the message
        // "a=b".
        const std::size_t eq = trimmed.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        entries_.emplace_back(qvtext::TrimBlanks(trimmed.substr(0, eq)),
                              qvtext::TrimBlanks(trimmed.substr(eq + 1)));
    }
    return true;
}

// The pointer leads into the table and holds only until the next Load(). Codes must match exactly,
// and the first of two equal codes wins.
const std::string *ErrorMessageTable::Find(std::string_view code) const
{
    for (const auto &[c, message] : entries_)
        if (c == code)
            return &message;
    return nullptr;
}

ErrorMessageTable &Messages()
{
    static ErrorMessageTable table;
    return table;
}

std::string CutText(std::string_view text)
{
    if (text.size() <= kMaxShownText)
        return std::string(text);
    // A text of 200 characters stays whole; one of 201 becomes 197 and three dots, 200 again.
    return std::string(text.substr(0, kCutLength)) + "...";
}

ErrorDialogText MakeErrorDialogText(std::string_view code, std::string_view detail)
{
    ErrorDialogText out;
    // For an unknown code the code line is just "Error Code:", and the detail alone tells what
    // failed.
    if (const std::string *message = Messages().Find(code)) {
        out.code = std::string(code);
        out.message = CutText(*message);
    }
    out.detail = CutText(detail);
    return out;
}

std::string CodeLine(const ErrorDialogText &text)
{
    return "Error Code:" + text.code;
}

std::string BodyText(const ErrorDialogText &text)
{
    return text.message + "\r\n" + text.detail;
}

ErrorDialogPresenter SetErrorDialogPresenter(ErrorDialogPresenter presenter)
{
    std::lock_guard lock(State().mutex);
    // The swap leaves the former presenter in the parameter, which is returned so that a caller
    // can put it back later. The other setters that return a hook work the same way.
    std::swap(State().presenter, presenter);
    return presenter;
}

void ShowErrorDialog(std::string_view code, std::string_view detail)
{
    const ErrorDialogText text = MakeErrorDialogText(code, detail);
    ErrorDialogPresenter presenter;
    {
        std::lock_guard lock(State().mutex);
        presenter = State().presenter;
    }
    if (!presenter) {
        port::messageBox(nullptr, CodeLine(text) + "\r\n" + BodyText(text), "Error", MB_OK | MB_ICONHAND);
        return;
    }
    std::string why;
    if (!presenter(text, &why))
        port::messageBox(nullptr, std::string(kSystemError) + "\r\n" + why, "Error", MB_OK | MB_ICONHAND);
}

Clock SetLogClock(Clock clock)
{
    std::lock_guard lock(State().mutex);
    std::swap(State().clock, clock);
    return clock;
}

void SetLogFolder(std::string folder)
{
    std::lock_guard lock(State().mutex);
    State().logFolder = std::move(folder);
}

std::string LogLine(const std::tm &time, std::string_view text)
{
    return port::crt_strftime("%Y/%m/%d %H:%M:%S: ", time) + std::string(text);
}

PointerHook SetLogPointerHook(PointerHook hook)
{
    std::lock_guard lock(State().mutex);
    std::swap(State().pointer, hook);
    return hook;
}

bool LogError(std::string_view text)
{
    Clock clock;
    std::string folder;
    PointerHook pointer;
    {
        std::lock_guard lock(State().mutex);
        clock = State().clock;
        folder = State().logFolder;
        pointer = State().pointer;
    }
    // The hook is called in pairs around the box, true before and false after, through the same
    // copy even if another hook is put in place meanwhile.
    if (pointer)
        pointer(true);
    const std::tm now = clock ? clock() : port::local_time_now();
    if (folder.empty())
        folder = port::programDir();
    const std::string path = port::nativePath("Delvoran.log", folder);
    std::ofstream log(path, std::ios::binary | std::ios::app);
    if (log)
        log << LogLine(now, text) << "\r\n";
    // Closing writes out the buffer, so a late write error shows in the test below, as does a file
    // that could not be opened.
    log.close();
    if (!log) {
        // The text that could not be logged becomes the title of the box, so the operator still
        // sees it.
        port::messageBox(nullptr, std::string(kSystemError) + "\r\ncannot write " + path, std::string(text),
                         MB_OK | MB_ICONHAND);
    } else {
        port::messageBox(nullptr, kSystemError, "Orvelin", MB_OK);
    }
    if (pointer)
        pointer(false);
    return true;
}

bool FileExists(std::string_view path)
{
    std::error_code ec;
    // With an error code, exists() answers false instead of throwing when the path cannot be
    // examined.
    return std::filesystem::exists(port::nativePath(path), ec);
}

namespace
{
ProgramEndHook &EndHook()
{
    static ProgramEndHook hook;
    return hook;
}
} // namespace

ProgramEndHook SetProgramEndHook(ProgramEndHook hook)
{
    std::swap(EndHook(), hook);
    return hook;
}

void EndProgram(int code)
{
    // A hook has to leave by an exception or end the process itself; if it came back, the exit
    // below would follow.
    if (EndHook())
        EndHook()(code);
    // _Exit() runs no destructors or atexit handlers, so the C streams are flushed by hand. This
    // does not reach a std::ofstream that is still open: close it before ending the program.
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace delvoran
