// A library with one entry point, built without the plug-in skeleton's
// visibility rules: the export check must name the helper and the standard
// library's template instances that it exports as well.
#include <cstdint>
#include <map>
#include <string>

extern "C" int32_t LeakedHelper(int32_t value)
{
    static std::map<int32_t, std::string> seen;
    seen[value] = std::to_string(value);
    return static_cast<int32_t>(seen.size());
}

extern "C" int32_t ApIfCreate(uintptr_t option)
{
    return LeakedHelper(static_cast<int32_t>(option)) > 0 ? 0 : 1;
}
