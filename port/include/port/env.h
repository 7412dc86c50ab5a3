// Process environment, as the rest of the system sees it.
#pragma once

#include <optional>
#include <string>

namespace port
{

// The value of an environment variable, or nothing when it is unset or empty.
std::optional<std::string> environment(const char *name);

} // namespace port
