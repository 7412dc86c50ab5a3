/*
 * Reads an environment variable, treating one set to empty text as absent.
 */
#include "port/env.h"

#include <cstdlib>

namespace port
{

std::optional<std::string> environment(const char *name)
{
    const char *v = std::getenv(name);
    if (v == nullptr || *v == '\0')
        return std::nullopt;
    return std::string(v);
}

} // namespace port
