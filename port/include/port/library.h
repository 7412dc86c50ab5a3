// Shared libraries loaded at run time and their functions bound by name.
//
// Names are the system's own: "ModuleAppDll\Teskar.dll" is the library
// <program folder>/ModuleAppDll/Teskar.so that the build makes. A final
// ".dll" (any case) becomes ".so", a name without extension gets ".so";
// relative names lie in the program folder and match existing files without
// case. A bare name ("libm.so.6") that is not in the program folder is left to
// the system's library search. Libraries are loaded with every symbol bound at
// once and kept local, so a missing symbol fails the load, not a later call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace port
{

class Library
{
  public:
    // Loads the library; nothing, and the reason in `error`, when it fails.
    static std::optional<Library> open(std::string_view name, std::string *error = nullptr);

    // The native file that `open` loads for `name`.
    static std::string fileFor(std::string_view name);

    Library(Library &&other) noexcept;
    Library &operator=(Library &&other) noexcept;
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
    ~Library(); // unloads

    // The address of an exported symbol, or nullptr (reason in `error`).
    void *symbol(const char *name, std::string *error = nullptr) const;

    // A function bound by name: `lib.function<int (*)(int)>("Init")`.
    template <typename F> F function(const char *name, std::string *error = nullptr) const
    {
        return reinterpret_cast<F>(symbol(name, error));
    }

    // Unloads now; the object is empty afterwards.
    void close();

    const std::string &file() const { return file_; }

  private:
    Library(void *handle, std::string file);

    void *handle_ = nullptr;
    std::string file_;
};

} // namespace port
