/*
 * Maps error numbers through small constant tables: internal codes become SCPI numbers, and a SCPI
 * number is reduced to the number and class that are reported. The text and the event status bit
 * are looked up separately by number. The tables are searched from the top, so the first matching
 * row wins, and no state is kept.
 */
#include "scpi/errors.h"

#include <iterator>

namespace scpi
{

namespace
{

struct CodeRow {
    int code;
    int number;
};
constexpr CodeRow kCodes[] = {
    {1, -113},  {2, -120},  {3, -120},  {4, -120},  {5, -130},  {6, -140},  {7, -140},  {8, -120},
    {9, -150},  {10, -160}, {11, -140}, {12, -108}, {13, -104}, {14, -103}, {15, -100}, {16, -100},
    {20, -222}, {21, -222}, {22, -220}, {30, -201}, {40, -221}, {41, -310},
};

struct ReduceRow {
    int number;
    int reported;
    int cls;
};
// Several numbers share one reported number, and the class belongs to that one: -120 is reported
// as -220 in class 2 although it lies in the -100 range.
constexpr ReduceRow kReduce[] = {
    {-100, -110, 1}, {-101, -104, 1}, {-102, -102, 1}, {-103, -102, 1}, {-104, -104, 1}, {-105, -220, 2},
    {-108, -108, 1}, {-109, -220, 2}, {-110, -110, 1}, {-111, -102, 1}, {-112, -112, 1}, {-120, -220, 2},
    {-121, -104, 1}, {-130, -220, 2}, {-140, -220, 2}, {-150, -220, 2}, {-160, -220, 2}, {-200, -221, 2},
    {-220, -220, 2}, {-221, -221, 2}, {-222, -220, 2}, {-300, -221, 2}, {-310, -310, 3}, {-350, -350, 3},
    {-400, -220, 2}, {-410, -220, 2}, {-420, -220, 2}, {-430, -220, 2}, {-999, -220, 2}, {-144, -220, 2},
};

struct TextRow {
    int number;
    const char *text;
};
constexpr TextRow kTexts[] = {
    {-101, "Invalid character"},     {-102, "Syntax error"},         {-104, "Data type error"},
    {-108, "Parameter not allowed"}, {-110, "Command header error"}, {-112, "Program nemonic too long"},
    {-113, "Undefined header"},      {-220, "Parameter error"},      {-221, "Setting conflict"},
    {-310, "System error"},          {-350, "Queue overflow"},
};

int class_of_range(int number)
{
    if (number <= -100 && number >= -199)
        return 1;
    if (number <= -200 && number >= -299)
        return 2;
    if (number <= -300 && number >= -399)
        return 3;
    return 0;
}

} // namespace

int number_for_code(int code)
{
    for (const auto &r : kCodes)
        if (r.code == code)
            return r.number;
    return 0;
}

Reduced reduce_error(int number)
{
    for (const auto &r : kReduce)
        if (r.number == number)
            return {r.reported, r.cls};
    // A number without a row is kept as it is, so -113 stays -113 in class 1.
    return {number, class_of_range(number)};
}

const char *builtin_error_text(int number)
{
    for (const auto &r : kTexts)
        if (r.number == number)
            return r.text;
    return nullptr;
}

int esr_bit_for_error(int number)
{
    switch (class_of_range(number)) {
    case 1:
        return 0x20;
    case 2:
        return 0x10;
    case 3:
        return 0x08;
    default:
        // 0 sets the same bit as a command error; numbers outside the three ranges, such as -400,
        // set none.
        return number == 0 ? 0x20 : 0;
    }
}

} // namespace scpi
