// What the overhead editors share without a window: the fields of the
// third byte of an SM, PM or TCM field, the hexadecimal byte cells and the
// character texts written into a run of bytes.
#pragma once

#include "otn/engine/CalcOTN.h"

#include <cstdint>
#include <span>
#include <string>

namespace otn
{

// The four fields of the third byte: BEI (or BEI/BIAE) bits 7-4, BDI bit 3,
// then IAE bit 2 and RES bits 1-0 of an SM field, or STAT bits 2-0 of a PM
// or TCM field (Field4 unused).
struct TThirdByte {
    std::uint8_t Bei = 0;
    std::uint8_t Bdi = 0;
    std::uint8_t Field3 = 0; // IAE (SM) or STAT
    std::uint8_t Field4 = 0; // RES (SM)
};
TThirdByte DecodeThirdByte(TOhLabelKind kind, std::uint8_t value);
std::uint8_t EncodeThirdByte(TOhLabelKind kind, const TThirdByte &fields);

// A typed key of a hex cell: upper case, '\0' when it is no hex digit.
char HexCellKey(char key);
// A cell's text on validation: trimmed, upper case, padded with '0' to two
// characters; false unless exactly two hex digits result.
bool NormaliseHexCell(std::string &text);
// A cell read back as a hex number; 0 when it is not one.
std::uint8_t ReadHexCell(const std::string &text);
// Two upper-case hex digits.
std::string HexCellText(std::uint8_t value);

// The low byte of each character of a text (UTF-8 decoded) into the run,
// the rest of the run spaces; a longer text is cut.
void WriteCharacters(std::span<std::uint8_t> run, const std::string &text);
// The run as characters, "." for a byte outside 0x20..0x7E.
std::string CharacterText(std::span<const std::uint8_t> run);

// The default identifiers of the trail trace and fault message editors.
inline constexpr const char *kDefaultCountryCode = "JPN";
inline constexpr const char *kDefaultTtiNationalSegment = "Orvelin";
inline constexpr const char *kDefaultFtflNationalSegment = "Orveli";

} // namespace otn
