// What every form of the setup utility shares: the error dialog with its
// message table, the error log and the file test.
//
// The error dialog is shown by a presenter that the program puts in place
// (its window); without one, or when it cannot show the dialog, the dialog
// goes through the message-box service of port/, so that tests and a run
// without windows see it too.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace delvoran
{

// The message table: at most kMaxEntries pairs of a code text ("0x00020")
// and its message, from a text file of "code=message" lines (blank lines
// and lines starting with ';' are skipped; later pairs beyond the limit
// are left out).
class ErrorMessageTable
{
  public:
    static constexpr std::size_t kMaxEntries = 1024;

    // Reads the file; false when it cannot be read (the table stays empty).
    bool Load(const std::string &nativePath);
    // The message of a code, nothing when the code is unknown.
    const std::string *Find(std::string_view code) const;
    std::size_t size() const { return entries_.size(); }

  private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// The shipped message file, in the program folder.
inline constexpr const char *kMessagesFile = "SysFile\\DelvoranMessages.txt";

// The process's table; the program loads it at its start.
ErrorMessageTable &Messages();

// The texts of one error dialog.
struct ErrorDialogText {
    std::string code;    // the shown code: empty when the table does not know it
    std::string message; // empty when the table does not know the code
    std::string detail;
};

// The longest text the dialog shows as it is; a longer one is cut to
// kCutLength characters and "...".
inline constexpr std::size_t kMaxShownText = 200;
inline constexpr std::size_t kCutLength = 197;
std::string CutText(std::string_view text);

// The dialog texts of a code and a detail, with the table looked up and
// the long texts cut.
ErrorDialogText MakeErrorDialogText(std::string_view code, std::string_view detail);
// The line under the picture: "Error Code:" and the shown code.
std::string CodeLine(const ErrorDialogText &text);
// The text below it: the message, CR LF, the detail.
std::string BodyText(const ErrorDialogText &text);

// Shows one error dialog modally; false (with a description) when it could
// not be shown.
using ErrorDialogPresenter = std::function<bool(const ErrorDialogText &, std::string *why)>;
// Puts a presenter in place (empty: the message-box service); returns the
// one that was in place.
ErrorDialogPresenter SetErrorDialogPresenter(ErrorDialogPresenter presenter);

// The error dialog: "Error", "Error Code:" + code, message, detail. When it
// cannot be shown, the "System error is occurred." box says so.
void ShowErrorDialog(std::string_view code, std::string_view detail = {});

// The error log "Delvoran.log" in the program folder. Each line is the
// clock's time as "yyyy/mm/dd hh:nn:ss: " and the text; then the "System
// error is occurred." box titled "Orvelin" tells the operator. Always true.
using Clock = std::function<std::tm()>;
// Puts a clock in place (empty: the local time); returns the one in place.
Clock SetLogClock(Clock clock);
// The log's folder; empty: the program folder.
void SetLogFolder(std::string folder);
bool LogError(std::string_view text);
// Shows the normal arrow pointer while the log's box is up (true) and puts
// the pointer back afterwards (false); the program puts its window's in place.
using PointerHook = std::function<void(bool arrow)>;
PointerHook SetLogPointerHook(PointerHook hook);
// The line LogError() appends for a text at a time, without the line end.
std::string LogLine(const std::tm &time, std::string_view text);

// True when a regular file or a folder of that system path exists.
bool FileExists(std::string_view path);

// Ends the program at once with an exit code (after a failure the program
// cannot go on from: its box has been shown). The hook in place runs
// instead; it must not return (tests throw ProgramEnded).
struct ProgramEnded {
    int code;
};
using ProgramEndHook = std::function<void(int code)>;
ProgramEndHook SetProgramEndHook(ProgramEndHook hook);
[[noreturn]] void EndProgram(int code);
// The exit code after a failure the program ends on.
inline constexpr int kEndFailure = 1;

} // namespace delvoran
