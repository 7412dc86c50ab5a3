// The three-letter country codes offered for the country fields of trail
// trace identifiers and fault messages, ordered by code, with their English
// short names in capitals.
#pragma once

#include <string>

namespace otn
{

struct TCountryCodeInfo {
    std::string Code;
    std::string Name;
};

int CountryCodeCount();
// Empty code and name outside 0..CountryCodeCount()-1.
TCountryCodeInfo CountryCodeInfo(int index);

} // namespace otn
