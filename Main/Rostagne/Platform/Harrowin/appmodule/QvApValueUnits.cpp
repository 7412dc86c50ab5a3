// The unit table of parameter values, shared by the parameter access and the
// cursor keypad's value rules.
#include "CQvApParameterAccess.h"

// --- value units ---------------------------------------------------------------

namespace
{

struct ValueUnit {
    uint32_t code;
    const char *text;
};

// The codes of one base unit share their low part: 0x5 is s, 0x1000005 ms and 0x2000005 us. The
// order carries no meaning for the lookup.
constexpr ValueUnit kValueUnits[36] = {
    {0x1, "%"},        {0x2, "pics"},      {0x3, "dB"},      {0x4000004, "nm"}, {0x2000005, "us"},
    {0x6, "inv"},      {0x7, "Block"},     {0x8, "E-"},      {0x9, "WAR"},      {0xA, "row"},
    {0x8000005, "ps"}, {0xB, "hm"},        {0xC, "Vpp"},     {0x5, "s"},        {0x1000005, "ms"},
    {0xD, "UI"},       {0x100000D, "mUI"}, {0xE, "Clock"},   {0xF, "V"},        {0x100000F, "mV"},
    {0x10, "Time"},    {0x40011, "GHz"},   {0x20011, "MHz"}, {0x11, "Hz"},      {0x12, "\u03A9"},
    {0x13, "bits"},    {0x14, "bit"},      {0x15, "dBm"},    {0x10011, "kHz"},  {0x40016, "Gbit/s"},
    {0x17, "ppm"},     {0x2000018, "uW"},  {0x19, "V/W"},    {0x20, "A/W"},     {0x10016, "kbit/s"},
    {0x16, "bit/s"},
};

} // namespace

// Compares the whole code, so 0x30011 gives null although 0x11, 0x10011 and 0x20011 are known. The
// text is a literal of the table, which the caller must not free.
const char *FindValueUnit(uint32_t code)
{
    for (const ValueUnit &unit : kValueUnits)
        if (unit.code == code)
            return unit.text;
    return nullptr;
}
