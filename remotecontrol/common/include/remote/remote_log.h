// The remote libraries' own log files under remote_log/ (relative to the
// working directory): one line per event (an output is one event of three
// lines), the file opened for append and closed again each time; nothing is
// written when the folder is missing.
//
// Each file is bounded: when an event would take it past the size limit it
// is rotated first (name.log -> name.log.1 -> ... -> name.log.<files>, the
// oldest removed) and the event starts the new name.log. The bounds are
// section [RemoteLog] of SysFile/Orvelin.ini, found like the folder from
// the working directory (the program folder): MaxSize, bytes per file
// (default 1 MiB; 0 or less is the default), and Files, the rotated files
// kept (default 3, at most 9; 0 keeps none). They are read at the first
// line of the process.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace remote
{

struct LogBounds {
    std::uintmax_t max_size;
    int kept_files;
};

// The bounds in force (read from the settings at the first use).
LogBounds log_bounds();
// Reads the bounds from the settings again.
void reload_log_settings();

// Writes "MM/DD:hh:mm:ss " followed by `text` and a newline to
// remote_log/<file_name>, under a process-wide lock, with one open, one
// write and one close of the file (port::appendToFile), rotating the file
// first when the line would take it past its bound.
void log_line(const char *file_name, std::string_view text);

// The lines of one event, each as log_line writes it, with one stamp and
// in one append: no other line comes between them.
void log_lines(const char *file_name, std::initializer_list<std::string_view> texts);

} // namespace remote
