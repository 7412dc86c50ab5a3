// The guard of every entry into a plug-in: the manager's calls (the ApIf*
// exports), the messages posted to a channel window, its timers, the
// manager's events and the window's own buttons. Whatever leaves the body
// as an exception is caught there, handed to a report (the channel's message
// box, which the manager writes to its log while the unit is remote or the
// panel locked) and turned into the failure the caller expects, so nothing
// unwinds into the manager or the event loop and the channel stays usable.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace framework
{

// The message of the exception being handled: what() of a standard
// exception, "Unknown error" for anything else. Call only inside a handler.
inline std::string CurrentExceptionMessage() noexcept
{
    try {
        throw;
    } catch (const std::exception &e) {
        try {
            return e.what();
        } catch (...) {
            return {};
        }
    } catch (...) {
        try {
            return "Unknown error";
        } catch (...) {
            return {};
        }
    }
}

// Runs `body()` and returns its result; when it throws, `report(message)` is
// called and `failed` returned instead. A report that throws is swallowed.
template <typename Result, typename Body, typename Report>
Result GuardEntry(Result failed, Body &&body, Report &&report) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        const std::string message = CurrentExceptionMessage();
        try {
            std::forward<Report>(report)(message);
        } catch (...) {
        }
    }
    return failed;
}

// The same for a body without a result: true when it ran through.
template <typename Body, typename Report> bool GuardEntry(Body &&body, Report &&report) noexcept
{
    return GuardEntry(
        false,
        [&body] {
            std::forward<Body>(body)();
            return true;
        },
        std::forward<Report>(report));
}

// A report for entries whose result code is the whole report.
inline void NoReport(const std::string &) noexcept {}

} // namespace framework
