// A temporary folder for one test, removed with the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class TempFolder
{
  public:
    TempFolder()
    {
        // mkdtemp overwrites the six X in place, so it needs a writable string; when it fails,
        // path_ stays empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "selector_test_XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    // Copies are barred because each one would remove the same folder when destroyed.
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::string File(const std::string &name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};
