/*
 * Fills %s and %d placeholders from a list of ready-made texts, and raises the list index error
 * with a message built that way.
 */
#include "framework/Exception.h"

namespace framework
{

std::string FormatStr(std::string_view format, std::initializer_list<std::string_view> args)
{
    std::string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            char k = format[i + 1];
            if (k == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
            if (k == 's' || k == 'd') {
                // Both letters take the next argument as it is. With none left the placeholder
                // vanishes from the output, and arguments left over are ignored.
                if (next != args.end())
                    out.append(*next++);
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

void ThrowListIndexError(long long index)
{
    throw EListError(FormatStr("List index out of bounds (%d)", {std::to_string(index)}));
}

} // namespace framework
