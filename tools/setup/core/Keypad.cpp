/*
 * Turns key presses into a bounded number, held as text in the request's base, and tests
 * characters and ranges for the forms. A press or a backspace parses the display to a 64-bit
 * number and formats it again, so the display stays in normal form. The request is held by
 * reference and must outlive the keypad; its value changes only on opening and on Enter.
 */
#include "Keypad.h"

#include "QvText.h"

#include <cmath>
#include <cstdio>

namespace delvoran
{

bool IsDigitText(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c != ' ' && (c < '0' || c > '9'))
            return false;
    return true;
}

bool IsHexText(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c != ' ' && (c < '0' || c > '9') && (c < 'A' || c > 'F'))
            return false;
    return true;
}

uint64_t HexValue(std::string_view text)
{
    uint64_t value = 0;
    for (char c : text) {
        if (c == ' ')
            break;
        // Any other character adds 0 but still shifts the value: "1G" gives 16.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return value;
}

bool InRange(double x, double minimum, double maximum)
{
    return minimum <= x && x <= maximum;
}

Keypad::Keypad(KeypadRequest &request) : request_(request)
{
    if (request_.mode == KeypadMode::Decimal && !IsDigitText(request_.value))
        request_.value.clear();
    if (request_.mode == KeypadMode::Hexadecimal && !IsHexText(request_.value))
        request_.value = "0";
    // A limit of 0 would cut every entry to an empty text, and a negative one would turn into a
    // huge size_t in Limited().
    if (request_.digits < 1)
        request_.digits = 1;
}

std::string Keypad::RangeLine() const
{
    // The display has no sign or fraction: a bound is cut to a whole number and a negative one
    // shows as 0.
    auto text = [this](double v) { return Text(v <= 0 ? 0 : static_cast<uint64_t>(v)); };
    return " " + text(request_.minimum) + " to " + text(request_.maximum);
}

uint64_t Keypad::Number(std::string_view text) const
{
    if (request_.mode == KeypadMode::Hexadecimal)
        return HexValue(text);
    uint64_t value = 0;
    for (char c : text)
        if (c >= '0' && c <= '9')
            value = value * 10 + static_cast<uint64_t>(c - '0');
    return value;
}

std::string Keypad::Text(uint64_t n) const
{
    if (request_.mode == KeypadMode::Decimal)
        return std::to_string(n);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(n));
    return buf;
}

uint64_t Keypad::Limited(std::string_view text) const
{
    // Leading zeros are no digits of the number.
    std::size_t first = 0;
    // The last character stays even when it is 0, so "000" leaves "0". With a limit of 3,
    // "0012345" becomes "123".
    while (first + 1 < text.size() && text[first] == '0')
        ++first;
    text.remove_prefix(first);
    const auto limit = static_cast<std::size_t>(request_.digits);
    if (text.size() > limit)
        text = text.substr(0, limit);
    return Number(text);
}

void Keypad::Press(char key)
{
    const bool digit = key >= '0' && key <= '9';
    const bool letter = key >= 'A' && key <= 'F' && request_.mode == KeypadMode::Hexadecimal;
    if (!digit && !letter)
        return;
    // The key goes to the end and Limited() cuts from the end, so a key pressed on a full display
    // changes nothing.
    const std::string text = qvtext::TrimBlanks(display_) + key;
    display_ = Text(Limited(text));
}

void Keypad::Backspace()
{
    if (display_.empty())
        return;
    display_.pop_back();
    // Removing the only digit gives an empty text, which counts as 0: the display then shows "0",
    // which Enter accepts, unlike the blank left by Clear().
    display_ = Text(Number(display_));
}

void Keypad::Clear()
{
    display_.clear();
}

void Keypad::Enter()
{
    if (display_.empty())
        return;
    const auto n = static_cast<double>(Limited(qvtext::TrimBlanks(display_)));
    double clamped = n;
    // With a range of 1 to 30, 45 becomes 30 and 0 becomes 1. The maximum is applied last.
    if (clamped < request_.minimum)
        clamped = request_.minimum;
    if (clamped > request_.maximum)
        clamped = request_.maximum;
    request_.value = Text(clamped <= 0 ? 0 : static_cast<uint64_t>(std::llround(clamped)));
}

} // namespace delvoran
