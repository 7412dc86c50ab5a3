// The value model of the cursor keypad window: number bases, unit texts,
// conversions between a value and its digits, the range check and step grid,
// the one-digit cursor step, the 13-digit value field and the range line.
// Pure functions of a request record and a text; no window, no Qt.
//
// A value counts units of 10 to the power minus dwPrecision. The base is 2
// when bit 28 of dwValueType is set, else 16 when bit 29 is, else 10.
#pragma once

#include "AmIf.h"

#include <array>
#include <cstdint>
#include <string>

// One scale of a unit code (bits 16 to 27 of dwValueType and dwScaleKeys).
struct QvCcScale {
    uint32_t bit;
    const char *name;
    int exponent; // power of ten
};

// Searched in this order: pico, nano, micro, milli, kilo, mega, giga.
inline constexpr std::array<QvCcScale, 7> ScaleTable = {{
    {0x8000000, "pico", -12},
    {0x4000000, "nano", -9},
    {0x2000000, "micro", -6},
    {0x1000000, "m", -3},
    {0x10000, "k", 3},
    {0x20000, "M", 6},
    {0x40000, "G", 9},
}};

// The number base of a value type: 2, 16 or 10.
int QvCcValueBase(uint32_t valueType);

// The unit table (shared with the parameter access of the plug-ins): the
// text of the row whose code equals the whole argument, else null.
const char *FindValueUnit(uint32_t code);

// The scale letter of code's scale bits followed by the text of its base
// unit; empty when the base unit has no row. 0x20005 gives "Ms".
std::string ScaledUnitText(uint32_t code);

// Digits without grouping. Base 10: signed decimal. Base 16: upper-case
// digits of the magnitude, "-" in front of a negative value. Base 2: the
// digits from the highest set bit down; empty for 0 and negative values.
std::string ValueToText(int64_t value, int base);
// Blanks removed first. Base 10: the leading signed decimal number (digits
// after it ignored; 0 when there is none). Bases 16 and 2: the base's digits
// accumulated, most significant first, after trimming white space. Empty: 0.
int64_t TextToValue(const std::string &text, int base);

struct QvCcSignAndPrefix {
    std::string rest;
    std::string sign;   // "-" or empty
    std::string prefix; // "0x" or empty
};
// Every blank removed, then a leading "-", then a leading "0x".
QvCcSignAndPrefix SplitSignAndPrefix(const std::string &text);

struct QvCcFraction {
    std::string integer;
    std::string point; // "." or empty
    std::string fraction;
};
// Split at the first ".".
QvCcFraction SplitFraction(const std::string &text);

// Puts a value into [llMinimum, llMaximum] and onto the step grid anchored
// at llDefault (mirrored about zero for negative values). A value outside
// the range becomes the current value (llValue) unless clamp or
// bClampToRange is set. A step of 0 counts as 1.
int64_t ClampToStepGrid(const QVCURSORKEYPADINFO &info, int64_t value, bool clamp);

// The value after one cursor step up or down at caret position caret
// (counted from the right, 1 = last character) of fieldText, the text in the
// value field: the digit's weight rounded up to whole steps, crossing zero
// turns the sign, then ClampToStepGrid with clamp set. The caller stores it
// in llValue.
int64_t StepAtCaret(const QVCURSORKEYPADINFO &info, const std::string &fieldText, int caret, bool up);

// Groups the digits (threes in base 10, fours in 16 and 2; integer part from
// the right, fraction from the left), leading zeros dropped, "0x" in base 16.
std::string GroupDigits(const std::string &text, int base);

// The number text of the window: the digits, a point before the last
// precision digits, "_" padding to 13 positions (14 with a point) when
// maximum or minimum is not 0, then grouping when group is set.
std::string FormatValue(int64_t value, int precision, bool group, int64_t maximum, int64_t minimum, int base);

// The value field's text of llValue.
std::string CurrentValueText(const QVCURSORKEYPADINFO &info, bool group);

// Drops trailing "0", blank and "." characters of a text with a point.
std::string TrimFractionZeros(const std::string &text);
// Blanks of the integer part become ",", blanks of the fraction go; without
// a point after the first character every blank becomes ",".
std::string UseCommaGrouping(const std::string &text);

// The range line: "min to max unit (Step step scale)", shortened in three
// steps while longer than 33 characters.
std::string BuildRangeText(const QVCURSORKEYPADINFO &info, bool group);
