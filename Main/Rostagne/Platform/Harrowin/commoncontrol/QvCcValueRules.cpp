/*
 * Converts between 64-bit values and the digit texts of the keypad window, and moves values within
 * a range and step grid. A value becomes text in layers: ValueToText gives bare digits,
 * FormatValue adds the point and the padding, GroupDigits adds the blanks. Sign and prefix are
 * split off before padding or grouping, so that these work on the digits alone, and are put back
 * in front. StepAtCaret reads the weight of a digit from the shown text and ends in
 * ClampToStepGrid. BuildRangeText reuses the same layers for the limits and the step. Nothing is
 * kept between calls, and the request record is only read.
 */
#include "QvCcValueRules.h"

#include <cstdio>

namespace
{

std::string RemoveBlanks(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

// Accepts hexadecimal digits whatever the base in use, so the caller must still refuse a result
// that is not below its base.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int GroupSize(int base)
{
    return base == 10 ? 3 : 4;
}

// A step of 0 would divide by zero: it counts as one unit.
int64_t StepOf(const QVCURSORKEYPADINFO &info)
{
    return info.dwStep != 0 ? static_cast<int64_t>(info.dwStep) : 1;
}

// Every format passed here takes five strings in the order minimum, maximum, unit, step, suffix.
// The first snprintf call only measures; its count leaves out the terminating zero, hence the
// extra byte that the final resize drops again.
std::string Format(const char *format, const std::string &minimum, const std::string &maximum,
                   const std::string &unit, const std::string &step, const std::string &suffix)
{
    const int n = std::snprintf(nullptr, 0, format, minimum.c_str(), maximum.c_str(), unit.c_str(),
                                step.c_str(), suffix.c_str());
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, minimum.c_str(), maximum.c_str(), unit.c_str(),
                  step.c_str(), suffix.c_str());
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace

int QvCcValueBase(uint32_t valueType)
{
    if ((valueType & QVKEYPAD_BINARY) != 0)
        return 2;
    if ((valueType & QVKEYPAD_HEX) != 0)
        return 16;
    return 10;
}

std::string ScaledUnitText(uint32_t code)
{
    // FindValueUnit compares the whole code, so the scale bits have to be masked off to reach the
    // row of the base unit.
    const char *unit = FindValueUnit(code & 0xFFFFu);
    if (unit == nullptr)
        return {};
    const char *letter = "";
    switch (code & 0xFFFF0000u) {
    case 0x10000:
        letter = "k";
        break;
    case 0x20000:
        letter = "M";
        break;
    case 0x40000:
        letter = "G";
        break;
    case 0x1000000:
        letter = "m";
        break;
    case 0x2000000:
        letter = "u";
        break;
    case 0x4000000:
        letter = "n";
        break;
    case 0x8000000:
        letter = "p";
        break;
    // The switch compares all upper 16 bits at once, so two scale bits together match no case and
    // the unit stands without a letter.
    default:
        break;
    }
    return std::string(letter) + unit;
}

std::string ValueToText(int64_t value, int base)
{
    if (base == 10)
        return std::to_string(value);
    if (base == 2 && value <= 0)
        return {};
    // The magnitude, so that a negative hexadecimal value keeps to the field
    // (sign and digits) instead of sixteen two's-complement digits.
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude does
    // not fit a signed value. -255 gives 255 here and "-FF" at the end.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const uint64_t radix = base == 2 ? 2 : 16;
    std::string digits;
    // The body runs at least once so that 0 gives "0". Remainders come lowest digit first, so each
    // goes in at the front.
    do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[magnitude % radix]);
        magnitude /= radix;
    } while (magnitude != 0);
    return negative ? "-" + digits : digits;
}

int64_t TextToValue(const std::string &text, int base)
{
    std::string t = RemoveBlanks(text);
    if (base == 10) {
        std::size_t i = 0;
        bool negative = false;
        if (i < t.size() && (t[i] == '-' || t[i] == '+'))
            negative = t[i++] == '-';
        uint64_t v = 0;
        // Stops at the first character that is no digit: "12.5" gives 12. The sum is unsigned, so
        // too many digits wrap around instead of overflowing a signed value.
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            v = v * 10 + static_cast<uint64_t>(t[i] - '0');
        return static_cast<int64_t>(negative ? 0 - v : v);
    }
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    std::size_t first = 0;
    std::size_t last = t.size();
    while (first < last && space(t[first]))
        ++first;
    while (last > first && space(t[last - 1]))
        --last;
    // A leading "-" reads back what ValueToText writes for a negative value.
    bool negative = false;
    if (first < last && t[first] == '-') {
        negative = true;
        ++first;
    }
    uint64_t v = 0;
    for (std::size_t i = first; i < last; ++i) {
        const int d = DigitValue(t[i]);
        // The "x" of a prefix ends the number too: "0x1F" reads as 0, so a prefix must be split
        // off beforehand.
        if (d < 0 || d >= base)
            break;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    return static_cast<int64_t>(negative ? 0 - v : v);
}

QvCcSignAndPrefix SplitSignAndPrefix(const std::string &text)
{
    QvCcSignAndPrefix out;
    out.rest = RemoveBlanks(text);
    // The sign is taken before the prefix, the order in which GroupDigits and FormatValue join
    // them: "-0x1F" gives "-", "0x" and "1F".
    if (!out.rest.empty() && out.rest[0] == '-') {
        out.sign = "-";
        out.rest.erase(0, 1);
    }
    if (out.rest.compare(0, 2, "0x") == 0) {
        out.prefix = "0x";
        out.rest.erase(0, 2);
    }
    return out;
}

QvCcFraction SplitFraction(const std::string &text)
{
    QvCcFraction out;
    const std::size_t point = text.find('.');
    if (point == std::string::npos) {
        out.integer = text;
        return out;
    }
    out.integer = text.substr(0, point);
    // Kept apart from the fraction so that "5." and "5" can both be joined again unchanged.
    out.point = ".";
    out.fraction = text.substr(point + 1);
    return out;
}

int64_t ClampToStepGrid(const QVCURSORKEYPADINFO &info, int64_t value, bool clamp)
{
    int64_t v = value;
    bool changed = false;
    if (v > info.llMaximum) {
        v = info.llMaximum;
        changed = true;
    }
    if (v < info.llMinimum) {
        v = info.llMinimum;
        changed = true;
    }
    // Without clamping, an out-of-range value is dropped for the current one, which goes through
    // the grid below but not through the range check again.
    if (changed && !clamp && info.bClampToRange == 0)
        v = info.llValue;
    const int64_t step = StepOf(info);
    const int64_t r = info.llDefault != 0 ? info.llDefault % step : 0;
    const int64_t g = v >= 0 ? r : -r;
    // The division truncates, so v moves towards the anchor g. With step 5 and default 12, r is 2:
    // 14 gives 12, and -14, with g at -2, gives -12.
    v = (v - g) / step * step + g;
    // Truncation can fall below the minimum: with minimum 3, step 5 and default 0, 3 becomes 0 and
    // then 5. The maximum is not compared again after this.
    if (v < info.llMinimum)
        v += step;
    return v;
}

int64_t StepAtCaret(const QVCURSORKEYPADINFO &info, const std::string &fieldText, int caret, bool up)
{
    const int base = QvCcValueBase(info.dwValueType);
    // The number of characters to the right of the caret. In "12.345" caret 5 stands on the "2"
    // and leaves ".345", so three digits are counted and the weight is 1000. Caret 4, on the
    // point, gives the same weight.
    const std::size_t right = caret > 1 ? static_cast<std::size_t>(caret - 1) : 0;
    const std::string tail =
        right < fieldText.size() ? fieldText.substr(fieldText.size() - right) : fieldText;
    std::size_t n = 0;
    for (char c : tail)
        if (c != ' ' && c != '.')
            ++n;
    // A 1 followed by n zeros, read in the value's own base, is the digit's weight: two zeros give
    // 100 in base 10 and 256 in base 16.
    const int64_t f = TextToValue("1" + std::string(n, '0'), base);
    const int64_t step = StepOf(info);
    // Rounds the weight up to a multiple of the step, so that a move is at least one step: weight
    // 1000 with step 300 gives 1200, with step 5000 it gives 5000.
    int64_t d = f / step * step;
    if (d == 0 || d < f)
        d += step;
    const int64_t v = info.llValue;
    int64_t result;
    // Crossing zero starts from the mirrored value: -3 up by 10 gives 13, and 3 down by 10 gives
    // -13. Landing exactly on 0 counts as no crossing.
    if (up)
        result = v < 0 && v + d > 0 ? -v + d : v + d;
    else
        result = v > 0 && v - d < 0 ? -v - d : v - d;
    return ClampToStepGrid(info, result, true);
}

std::string GroupDigits(const std::string &text, int base)
{
    if (text.empty())
        return {};
    QvCcSignAndPrefix parts = SplitSignAndPrefix(text);
    // Set rather than appended, so a text that already carries the prefix does not get a second
    // one.
    if (base == 16)
        parts.prefix = "0x";
    QvCcFraction number = SplitFraction(parts.rest);
    // Only zeros are dropped. The "_" padding of FormatValue stays and is grouped like digits. An
    // integer part of zeros alone shrinks to one "0".
    const std::size_t nonZero = number.integer.find_first_not_of('0');
    number.integer = nonZero == std::string::npos ? std::string() : number.integer.substr(nonZero);
    if (number.integer.empty())
        number.integer = "0";
    const std::size_t size = static_cast<std::size_t>(GroupSize(base));
    std::string integer;
    for (std::size_t i = 0; i < number.integer.size(); ++i) {
        // Counts the digits still to come, so groups line up at the point: "1234567" gets blanks
        // before the 2 and the 5.
        if (i > 0 && (number.integer.size() - i) % size == 0)
            integer += ' ';
        integer += number.integer[i];
    }
    std::string fraction;
    for (std::size_t i = 0; i < number.fraction.size(); ++i) {
        if (i > 0 && i % size == 0)
            fraction += ' ';
        fraction += number.fraction[i];
    }
    return parts.sign + parts.prefix + integer + number.point + fraction;
}

// Example: 1234 with precision 3, a maximum of 10000 and grouping becomes "1.234", then nine "_"
// in front make 14 positions, and grouping gives "_ ___ ___ __1.234".
std::string FormatValue(int64_t value, int precision, bool group, int64_t maximum, int64_t minimum, int base)
{
    std::string t = ValueToText(value, base);
    std::size_t w = maximum != 0 || minimum != 0 ? 13 : 0;
    if (precision > 0) {
        QvCcSignAndPrefix parts = SplitSignAndPrefix(t);
        const std::size_t p = static_cast<std::size_t>(precision);
        // Leaves at least one digit before the point: 5 with precision 3 becomes "0005" and then
        // "0.005".
        if (parts.rest.size() < p + 1)
            parts.rest.insert(0, p + 1 - parts.rest.size(), '0');
        parts.rest.insert(parts.rest.size() - p, ".");
        t = parts.sign + parts.prefix + parts.rest;
    }
    const std::size_t point = t.find('.');
    if (point != std::string::npos && point > 0)
        ++w;
    if (w > 0) {
        QvCcSignAndPrefix parts = SplitSignAndPrefix(t);
        if (parts.rest.size() < w)
            parts.rest.insert(0, w - parts.rest.size(), '_');
        t = parts.sign + parts.prefix + parts.rest;
    }
    if (group)
        t = GroupDigits(t, base);
    return t;
}

std::string CurrentValueText(const QVCURSORKEYPADINFO &info, bool group)
{
    return FormatValue(info.llValue, static_cast<int>(info.dwPrecision), group, info.llMaximum,
                       info.llMinimum, QvCcValueBase(info.dwValueType));
}

std::string TrimFractionZeros(const std::string &text)
{
    const std::size_t point = text.find('.');
    if (point == std::string::npos)
        return text;
    std::string out = text;
    // The size check protects the integer part: "100.000" loses its fraction and its point, then
    // stops at "100".
    while (out.size() > point && (out.back() == '0' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

std::string UseCommaGrouping(const std::string &text)
{
    const std::size_t point = text.find('.');
    std::string out;
    if (point != std::string::npos && point > 0) {
        // "1 234.567 8" becomes "1,234.5678".
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != ' ')
                out += text[i];
            else if (i < point)
                out += ',';
        }
        return out;
    }
    for (char c : text)
        out += c == ' ' ? ',' : c;
    return out;
}

std::string BuildRangeText(const QVCURSORKEYPADINFO &info, bool group)
{
    const int base = QvCcValueBase(info.dwValueType);
    std::string suffix;
    int e0 = 0;
    for (const QvCcScale &row : ScaleTable)
        if ((info.dwValueType & row.bit) != 0) {
            suffix = row.name;
            e0 = row.exponent;
            break;
        }
    uint32_t displayCode = info.dwValueType;
    int e1 = e0;
    // Scale keys of 0x10000000 and above offer none.
    const uint32_t keys = info.dwScaleKeys < 0x10000000u ? info.dwScaleKeys : 0;
    // Runs from giga down to pico, so the largest offered scale is the one shown.
    for (auto row = ScaleTable.rbegin(); keys != 0 && row != ScaleTable.rend(); ++row)
        if ((keys & row->bit) != 0) {
            displayCode = row->bit | (info.dwValueType & 0xFFFFu);
            e1 = row->exponent;
            break;
        }
    const char *unitText = FindValueUnit(displayCode);
    const std::string unit = unitText != nullptr ? unitText : "";
    // Changing the scale only moves the point. From milli (-3) with precision 3 to kilo (3), q is
    // 9, so 5000000000 is shown as 5.
    const int q = static_cast<int>(info.dwPrecision) + e1 - e0;
    auto polish = [](const std::string &t) { return UseCommaGrouping(TrimFractionZeros(t)); };
    // Passing 0 for both limits turns the "_" padding off.
    const std::string minimum = polish(FormatValue(info.llMinimum, q, group, 0, 0, base));
    const std::string maximum = polish(FormatValue(info.llMaximum, q, group, 0, 0, base));
    // The step keeps the precision and scale of the record, which is why the suffix names that
    // scale behind it.
    const std::string step = polish(FormatValue(static_cast<int64_t>(info.dwStep),
                                                static_cast<int>(info.dwPrecision), group, 0, 0, base));
    static constexpr const char *kFormats[] = {
        "%s to %s %s (Step %s%s)",
        "%s to %s %s(Step %s%s)",
        "%s to %s %s(Step%s%s)",
        "%s to %s%s(Step%s%s)",
    };
    std::string text;
    // Each format has one blank less than the one before. The last is kept even when it is still
    // too long.
    for (const char *format : kFormats) {
        text = Format(format, minimum, maximum, unit, step, suffix);
        if (text.size() <= 33)
            break;
    }
    return text;
}
