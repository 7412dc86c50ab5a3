// Log/Launcher.log (relative to the current folder): made anew with
// "[time] Log Start", then one "[time] line %4d: message" per entry, the file
// opened and closed for each. The time is the locale's date and time.
#pragma once

#include <string>

namespace launcher
{

class Log
{
  public:
    explicit Log(std::string path = "Log/Launcher.log") : m_path(std::move(path)) {}

    // Creates the file (and its folder) anew with the start line.
    void Start();
    // Appends one entry; printf-style.
    void Write(int line, const char *format, ...) __attribute__((format(printf, 3, 4)));

    const std::string &Path() const { return m_path; }

  private:
    void Append(const char *mode, const std::string &text);

    std::string m_path;
};

// The local time in the locale's date-and-time form.
std::string LocalTimeText();

} // namespace launcher
