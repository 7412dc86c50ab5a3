// Shared libraries loaded at run time and their functions bound by name.
//
// Names are the system's own: "ModuleAppDll\Teskar.dll" is the library
// <program folder>/ModuleAppDll/Teskar.so that the build makes. A final
// ".dll" (any case) becomes ".so", a name without extension gets ".so";
// relative names lie in the program folder and match existing files without
// case. A bare name ("libm.so.6") that is not in the program folder is left to
// the system's library search. Libraries are loaded with every symbol bound at
// once and kept local, so a missing symbol fails the load, not a later call.
//
// A library whose code leaves pointers into itself in the process's shared
// state (Qt's font cache holds the family names of its fonts, its meta-type
// registry the type records, a style or translator its tables) must stay
// mapped until the process ends: it is opened `Residence::UntilExit`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace port
{

class Library
{
  public:
    enum class Residence {
        UntilClosed, // unmapped once the last handle to it is closed
        // Never unmapped while the process runs: closing lets go of the
        // handle only, and a later open gets the same code, its static
        // data as it was left.
        UntilExit,
    };

    // Loads the library; nothing, and the reason in `error`, when it fails.
    static std::optional<Library> open(std::string_view name, std::string *error = nullptr,
                                       Residence residence = Residence::UntilClosed);

    // The native file that `open` loads for `name`.
    static std::string fileFor(std::string_view name);

    // Keeps the loaded library that holds `address` (a function or datum of
    // its own) mapped until the process ends, however and by whomever it was
    // opened: later closes, a loader's own included, no longer unmap it.
    // False (reason in `error`) when no loaded library holds the address.
    static bool keepUntilExit(const void *address, std::string *error = nullptr);

    // The file of the loaded library that holds `address`; "" when none does.
    static std::string fileHolding(const void *address);

    Library(Library &&other) noexcept;
    Library &operator=(Library &&other) noexcept;
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
    ~Library(); // closes

    // The address of an exported symbol, or nullptr (reason in `error`).
    void *symbol(const char *name, std::string *error = nullptr) const;

    // A function bound by name: `lib.function<int (*)(int)>("Init")`.
    template <typename F> F function(const char *name, std::string *error = nullptr) const
    {
        return reinterpret_cast<F>(symbol(name, error));
    }

    // Unloads now (lets go of the handle only when the library was opened
    // to stay until exit); the object is empty afterwards.
    void close();

    const std::string &file() const { return file_; }

  private:
    Library(void *handle, std::string file);

    void *handle_ = nullptr;
    std::string file_;
};

} // namespace port
