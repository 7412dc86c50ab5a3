// A settings folder of a test's own for the settings text reader: made
// empty and put in place; on destruction the reader's folder is restored and
// the test's folder removed.
#pragma once

#include "../src/MivvelInternal.h"

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace mivvel
{

class TestFolder
{
  public:
    // A folder `name` under the system's temporary folder, of this test
    // alone: CTest runs the cases as processes side by side.
    explicit TestFolder(const std::string &name)
        : saved_(SettingsFolder()),
          dir_(std::filesystem::temp_directory_path() / (name + "." + std::to_string(std::random_device{}())))
    {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SetSettingsFolder(dir_.string());
    }
    ~TestFolder()
    {
        SetSettingsFolder(saved_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TestFolder(const TestFolder &) = delete;
    TestFolder &operator=(const TestFolder &) = delete;

    const std::filesystem::path &path() const { return dir_; }

  private:
    std::string saved_;
    std::filesystem::path dir_;
};

} // namespace mivvel
