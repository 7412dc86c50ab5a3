/*
 * Opens shared libraries through dlopen from names that may be written the Windows way, and owns
 * the handle until the object is closed or destroyed. A name first gets its .so ending and is then
 * looked for at the program's path, with the system's search as the fallback for bare names.
 * Static helpers find the library file that holds an address and can pin it until the process
 * ends. Failures are reported through an optional string, and pending dlerror text is cleared
 * before each load or lookup so that an old error is not reported.
 */
#include "port/library.h"

#include "port/paths.h"

#include <dlfcn.h>

#include <utility>

namespace port
{
namespace
{

bool endsWithNoCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && namesEqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string withSoExtension(std::string_view name)
{
    // "Foo.DLL" becomes "Foo.so".
    if (endsWithNoCase(name, ".dll"))
        return std::string(name.substr(0, name.size() - 4)) + ".so";
    // Only a dot in the last part counts as an extension: "v1.2/foo" becomes "v1.2/foo.so", while
    // "foo.bin" stays.
    std::size_t sep = name.find_last_of("/\\");
    std::string_view last = sep == std::string_view::npos ? name : name.substr(sep + 1);
    if (last.find('.') == std::string_view::npos)
        return std::string(name) + ".so";
    return std::string(name);
}

std::string lastError()
{
    // dlerror hands out the pending text once and clears it, so it must be read once and kept.
    const char *e = ::dlerror();
    return e != nullptr ? std::string(e) : std::string("unknown error");
}

} // namespace

std::string Library::fileFor(std::string_view name)
{
    if (name.empty())
        return std::string();
    std::string file = withSoExtension(name);
    // A name with a directory or a colon is never left to the system's search; its program path is
    // returned even if no such file exists.
    bool bare = file.find_first_of("/\\") == std::string::npos && file.find(':') == std::string::npos;
    std::string inProgram = programPath(file);
    if (bare && !findExisting(inProgram))
        return file; // the system's search
    return inProgram;
}

std::optional<Library> Library::open(std::string_view name, std::string *error, Residence residence)
{
    std::string file = fileFor(name);
    if (file.empty()) {
        if (error != nullptr)
            *error = "no library name";
        return std::nullopt;
    }
    ::dlerror();
    // With RTLD_NODELETE a later dlclose leaves the library's code and static data in place.
    const int stays = residence == Residence::UntilExit ? RTLD_NODELETE : 0;
    // RTLD_NOW makes a missing function fail here, not at its first call; RTLD_LOCAL keeps the
    // library's symbols out of the lookups of others.
    void *handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | stays);
    if (handle == nullptr) {
        if (error != nullptr)
            *error = lastError();
        return std::nullopt;
    }
    return Library(handle, std::move(file));
}

bool Library::keepUntilExit(const void *address, std::string *error)
{
    ::Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0') {
        if (error != nullptr)
            *error = "no loaded library holds the address";
        return false;
    }
    // Opening what is loaded already, without loading anything, marks it
    // never to be unloaded; the extra handle is not needed afterwards.
    ::dlerror();
    void *handle = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (handle == nullptr) {
        if (error != nullptr)
            *error = lastError();
        return false;
    }
    ::dlclose(handle);
    return true;
}

std::string Library::fileHolding(const void *address)
{
    ::Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    return info.dli_fname;
}

Library::Library(void *handle, std::string file) : handle_(handle), file_(std::move(file)) {}

// The source is left with a null handle, so the library is closed once.
Library::Library(Library &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), file_(std::move(other.file_))
{
}

Library &Library::operator=(Library &&other) noexcept
{
    // Moving onto itself would close the very handle it is about to take.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        file_ = std::move(other.file_);
    }
    return *this;
}

Library::~Library()
{
    close();
}

void Library::close()
{
    if (handle_ != nullptr)
        ::dlclose(handle_);
    handle_ = nullptr;
}

void *Library::symbol(const char *name, std::string *error) const
{
    if (handle_ == nullptr || name == nullptr) {
        if (error != nullptr)
            *error = handle_ == nullptr ? "library not loaded" : "no symbol name";
        return nullptr;
    }
    ::dlerror();
    void *p = ::dlsym(handle_, name);
    if (p == nullptr && error != nullptr) {
        // A symbol may exist and have the value null; dlerror then has no text, which tells this
        // case from a missing symbol.
        const char *e = ::dlerror();
        *error = e != nullptr ? std::string(e) : std::string(name) + ": symbol is null";
    }
    return p;
}

} // namespace port
