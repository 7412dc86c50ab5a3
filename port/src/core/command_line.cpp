/*
 * Splits a command line into arguments by the Windows quoting rules, in one pass with two flags:
 * inside a token, and inside quotes. Blanks separate tokens only outside quotes, and a quote left
 * open runs to the end of the text.
 */
#include "port/process.h"

namespace port
{

std::vector<std::string> splitCommandLine(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string token;
    bool inToken = false; // also true for an empty quoted argument
    bool quoted = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inToken)
                tokens.push_back(std::move(token));
            token.clear();
            inToken = false;
            ++i;
            continue;
        }
        inToken = true;
        // Backslashes are special only before a quote: each pair gives one, and an odd one left
        // over makes the quote literal. So \\\" (three) gives \" while C:\dir stays as it is.
        if (c == '\\') {
            std::size_t n = 0;
            while (i < text.size() && text[i] == '\\') {
                ++n;
                ++i;
            }
            if (i < text.size() && text[i] == '"') {
                token.append(n / 2, '\\');
                if (n % 2 == 1) {
                    token += '"';
                    ++i;
                }
                // An even count leaves the quote to group below.
            } else {
                token.append(n, '\\');
            }
            continue;
        }
        if (c == '"') {
            // Inside quotes a doubled quote is one literal quote, and the quoted part goes on.
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                token += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        token += c;
        ++i;
    }
    if (inToken)
        tokens.push_back(std::move(token));
    return tokens;
}

} // namespace port
