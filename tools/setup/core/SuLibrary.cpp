/*
 * Opens the maintenance library on first use and hands out a table of its bound functions. One
 * function-local static holds the name, the open library and the table: Su() fills it, and later
 * calls return that same table. SetMaintenanceLibrary empties it under a new name, so the next
 * Su() loads again.
 */
#include "SuLibrary.h"

#include "SetupServices.h"

#include "port/library.h"
#include "port/msgbox.h"

#include <optional>

namespace delvoran
{

namespace
{

struct Loaded {
    std::string name = kMaintenanceLibrary;
    std::optional<port::Library> library;
    SuFunctions functions{};
};

Loaded &LoadedLibrary()
{
    static Loaded loaded;
    return loaded;
}

// Callers rely on this not returning: Su() dereferences the library right after its check.
[[noreturn]] void Missing(const std::string &what, const std::string &why)
{
    port::messageBox(nullptr, "File not found: " + what + (why.empty() ? "" : "\r\n" + why), "Delvoran",
                     MB_OK | MB_ICONSTOP);
    EndProgram(kEndMissingLibrary);
}

template <typename F> void Bind(const port::Library &library, const char *name, F &slot)
{
    std::string why;
    slot = library.function<F>(name, &why);
    if (slot == nullptr)
        Missing(std::string(name) + " in " + library.file(), why);
}

} // namespace

const SuFunctions &Su()
{
    Loaded &s = LoadedLibrary();
    if (s.library)
        return s.functions;
    std::string why;
    std::optional<port::Library> library = port::Library::open(s.name, &why);
    if (!library)
        Missing(s.name, why);
    SuFunctions f{};
    Bind(*library, "SuReadAll", f.SuReadAll);
    Bind(*library, "SuWriteAll", f.SuWriteAll);
    Bind(*library, "SuReadSerialNumber", f.SuReadSerialNumber);
    Bind(*library, "SuWriteSerialNumber", f.SuWriteSerialNumber);
    Bind(*library, "SuReadBoardInfo", f.SuReadBoardInfo);
    Bind(*library, "SuWriteBoardInfo", f.SuWriteBoardInfo);
    Bind(*library, "SuReadMac", f.SuReadMac);
    Bind(*library, "SuWriteMac", f.SuWriteMac);
    Bind(*library, "SuReadTranceiver", f.SuReadTranceiver);
    Bind(*library, "SuWriteTranceiver", f.SuWriteTranceiver);
    Bind(*library, "SuReadPlimsk", f.SuReadPlimsk);
    Bind(*library, "SuClearPlimsk", f.SuClearPlimsk);
    s.functions = f;
    // The library stays open beside the table because the bound pointers lead into it; its
    // presence also marks the table as filled.
    s.library = std::move(library);
    return s.functions;
}

void SetMaintenanceLibrary(std::string name)
{
    Loaded &s = LoadedLibrary();
    s.library.reset();
    // Su() returns a reference to this table, so one taken earlier shows null pointers from here
    // until the next Su().
    s.functions = {};
    s.name = std::move(name);
}

} // namespace delvoran
