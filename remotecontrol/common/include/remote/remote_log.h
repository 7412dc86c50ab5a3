// The remote libraries' own log files under remote_log/ (relative to the
// working directory): one line per event, each opened for append and closed
// again; nothing is written when the folder is missing.
#pragma once

#include <string_view>

namespace remote
{

// Writes "MM/DD:hh:mm:ss " followed by `text` and a newline to
// remote_log/<file_name>, under a process-wide lock, with one open, one
// write and one close of the file (port::appendToFile).
void log_line(const char *file_name, std::string_view text);

} // namespace remote
