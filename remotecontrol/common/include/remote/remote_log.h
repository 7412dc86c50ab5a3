// The remote libraries' own log files under remote_log/ (relative to the
// working directory): one line per event (an output is one event of three
// lines), the file opened for append and closed again each time; nothing is
// written when the folder is missing.
#pragma once

#include <initializer_list>
#include <string_view>

namespace remote
{

// Writes "MM/DD:hh:mm:ss " followed by `text` and a newline to
// remote_log/<file_name>, under a process-wide lock, with one open, one
// write and one close of the file (port::appendToFile).
void log_line(const char *file_name, std::string_view text);

// The lines of one event, each as log_line writes it, with one stamp and
// in one append: no other line comes between them.
void log_lines(const char *file_name, std::initializer_list<std::string_view> texts);

} // namespace remote
