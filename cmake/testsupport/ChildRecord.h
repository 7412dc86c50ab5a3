// What the test child port_child writes with --record: NUL-ended fields,
// in its order (working folder, two variables, descriptors above 2, SIGTERM
// handling, blocked signals, then every argument after the program name).
#pragma once

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace child_record
{

// The number of fields before the arguments.
inline constexpr std::size_t kFixedFields = 6;

inline std::vector<std::string> ReadFields(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == '\0') {
            fields.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    return fields;
}

// The arguments the child saw.
inline std::vector<std::string> ReadArguments(const std::string &file)
{
    std::vector<std::string> fields = ReadFields(file);
    if (fields.size() <= kFixedFields)
        return {};
    return std::vector<std::string>(fields.begin() + kFixedFields, fields.end());
}

} // namespace child_record
