#include "CQvSeparateString.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte picks the separator and the mode, the rest is the text.
    const uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    static const char *const separators[] = {",", ", ", "::", " ", "\"", "'"};
    const std::string separator = separators[(mode >> 1) % 6];

    // Joining the tokens gives the text back, whatever the quoting.
    CQvSeparateString split(text, separator, mode & 1);
    if (static_cast<std::string>(split) != text)
        std::abort();

    CQvRemotemParamSeparator params;
    params = text;
    for (int i = -1; i <= params.GetCount(); ++i) {
        std::string s;
        int n = 0;
        double d = 0;
        long l = 0;
        long error = 0;
        params.ToString(i, s);
        params.ToInteger(i, n);
        params.ToDouble(i, d);
        params.ToBoolean(i, n);
        params.ToCharacterData(i, s, error);
        params.ToDecimalNumericData(i, l, error);
        params.ToBooleanData(i, n, error, mode & 1);
        params.ToStringData(i, s, error);
    }
    return 0;
}
