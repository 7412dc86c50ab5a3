// The viewer program around its window: one instance at a time, the
// hand-over from a second start and the end asked for from outside.
//
//   Brivane [file [switch]]
//
// The first start holds the instance lock "BrivaneMutex" for its life and
// listens on its instance channel. A later start sends "RELOAD" there and
// ends at once with 0, showing nothing: the first one restores its window
// when minimised (else raises and activates it) and reloads its own file,
// as F10 does. A terminate request closes the window as Escape does. Every
// end gives 0.
#pragma once

#include <string>

namespace brivane
{

inline constexpr const char *kInstanceName = "BrivaneMutex";
inline constexpr const char *kReloadRequest = "RELOAD";

// The answer of the first instance's channel to a request line.
std::string AnswerInstanceRequest(const std::string &request, class TForm_ResultBrivane &window);

int RunBrivane(int argc, char **argv);

} // namespace brivane
