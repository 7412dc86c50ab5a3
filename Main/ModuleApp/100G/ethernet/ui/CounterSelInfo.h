// The rows a result sheet offers the counter item selection: a caption and
// the short identifier that the sheet's hidden-rows parameter lists. A row
// without an identifier is a category (a separator in the sheet).
#pragma once

#include <string>
#include <vector>

namespace ethernet
{

struct TNameIdPair {
    std::string Name; // row caption
    std::string ID;   // identifier in the hidden-rows parameter; empty for a category
    bool IsEmpty() const { return ID.empty(); }
};

using TNameIdTable = std::vector<TNameIdPair>;

} // namespace ethernet
