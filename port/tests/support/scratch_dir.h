// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace port_test
{

// The folder lives exactly as long as the object, so files in it should be closed before the
// object goes.
class ScratchDir
{
  public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvelin-test-XXXXXX").string();
        // mkdtemp overwrites the six X characters in the string's own buffer, so `pattern` holds
        // the real name only after the call.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir()
    {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor, which would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }
    std::string operator/(const std::string &rel) const { return path_ + "/" + rel; }

  private:
    std::string path_;
};

inline void writeText(const std::string &path, const std::string &text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv
{
  public:
    // Only the pointer to the name is kept, so the name must outlive the object.
    ScopedEnv(const char *name, const std::string &value) : name_(name)
    {
        if (const char *old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

  private:
    const char *name_;
    bool had_ = false;
    std::string old_;
};

} // namespace port_test
