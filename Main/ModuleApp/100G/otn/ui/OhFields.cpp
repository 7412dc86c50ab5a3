/*
 * Converts between raw overhead bytes and what an editor shows: bit fields, two-digit hex cells
 * and character runs. The functions are stateless, and the hex ones follow a cell's life from key
 * filter through validation to reading back.
 */
#include "otn/ui/OhFields.h"

#include <cctype>
#include <cstdio>

namespace otn
{

TThirdByte DecodeThirdByte(TOhLabelKind kind, std::uint8_t value)
{
    TThirdByte f;
    f.Bei = static_cast<std::uint8_t>(value >> 4);
    f.Bdi = static_cast<std::uint8_t>(value >> 3 & 1);
    // As SM, 0xAD gives 10, 1, 1, 1; as another kind, the low three bits stay together and Field3
    // is 5.
    if (kind == olSM) {
        f.Field3 = static_cast<std::uint8_t>(value >> 2 & 1);
        f.Field4 = static_cast<std::uint8_t>(value & 3);
    } else {
        f.Field3 = static_cast<std::uint8_t>(value & 7);
    }
    return f;
}

std::uint8_t EncodeThirdByte(TOhLabelKind kind, const TThirdByte &f)
{
    // The masks keep an oversized field from spilling into its neighbours.
    unsigned v = (f.Bei & 0xFu) << 4 | (f.Bdi & 1u) << 3;
    if (kind == olSM)
        v |= (f.Field3 & 1u) << 2 | (f.Field4 & 3u);
    else
        v |= f.Field3 & 7u;
    return static_cast<std::uint8_t>(v);
}

char HexCellKey(char key)
{
    FilterHexKey(key);
    return static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
}

bool NormaliseHexCell(std::string &text)
{
    // The text is changed in place even when the result is false, so pass a copy if the old text
    // matters.
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool valid = false;
    NormaliseHexByte(text, valid);
    return valid;
}

std::uint8_t ReadHexCell(const std::string &text)
{
    if (text.empty() || text.size() > 2)
        return 0;
    unsigned v = 0;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
            return 0;
        // "1F" gives 1 * 16 + 15 = 31; the two-character limit keeps the value within a byte.
        v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) != 0
                                               ? c - '0'
                                               : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
    }
    return static_cast<std::uint8_t>(v);
}

std::string HexCellText(std::uint8_t value)
{
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", value);
    return hex;
}

void WriteCharacters(std::span<std::uint8_t> run, const std::string &text)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size() && n < run.size();) {
        // One character: its code point's low byte.
        const auto lead = static_cast<unsigned char>(text[i]);
        unsigned code = lead;
        std::size_t len = 1;
        if (lead >= 0xF0)
            code = lead & 0x07u, len = 4;
        else if (lead >= 0xE0)
            code = lead & 0x0Fu, len = 3;
        else if (lead >= 0xC0)
            code = lead & 0x1Fu, len = 2;
        // The bytes C3 A9 give 3 << 6 | 0x29 = 0xE9. The second bound stops a sequence cut off at
        // the end of the text from reading past it.
        for (std::size_t k = 1; k < len && i + k < text.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        // Code points above 0xFF lose their upper bits here: U+20AC is stored as 0xAC.
        run[n++] = static_cast<std::uint8_t>(code);
        i += len;
    }
    for (; n < run.size(); ++n)
        run[n] = ' ';
}

std::string CharacterText(std::span<const std::uint8_t> run)
{
    std::string text;
    AsciiBytesText(run, text, '.');
    return text;
}

} // namespace otn
