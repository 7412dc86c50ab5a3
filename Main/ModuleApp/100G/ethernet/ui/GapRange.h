// The gap and rate keypads of the stream editors: the limits of a gap value
// in the entry's input unit, its title, and the range line shortened to fit
// the keypad. The rules are free of Qt (the caller measures the texts);
// EditGapWithKeypad opens the keypad with them.
#pragma once

#include "engine/StreamData.h"

#include <functional>
#include <string>

class QWidget;

namespace ethernet
{

// Which gap value a keypad edits.
enum class TGapInput { Value = 0, Min = 1, Max = 2 };

struct TGapKeypadLimits {
    double Min = 0;
    double Max = 0;
    int Precision = 0; // decimals of the keypad
};

// MinGapBytes and MaxGapBytes of the entry in its input unit, the smaller
// first (a rate falls as the gap grows); the unit's decimals, none for the
// minimum and maximum of a byte gap.
TGapKeypadLimits GapKeypadLimits(const TStreamEntry &entry, TGapInput input);

// The unit's name and "Value", "Min" or "Max": "Gap Size Value", "Rate Max".
std::string GapKeypadTitle(TGapUnit unit, TGapInput input);

// A number of the range line: thousands separators, as many decimals as
// four significant digits need (none for a whole number and from 1000 on),
// at most `precision`.
std::string GapRangeNumber(double x, int precision);

// The first of "%s to %s (Step %s)", "%s to %s" and "%s to ..." (minimum,
// maximum, step) for which `fits` holds, or the last.
std::string ShortGapRangeText(double min_value, double max_value, double step, int precision,
                              const std::function<bool(const std::string &)> &fits);

// The plug-in's own keypad over a temporary real parameter with the limits,
// title and decimals above, opened at `value` (clamped into the limits).
// While it is open its step follows the entry's gap step at the keyed value
// and its range line is shortened when it does not fit. True on Enter, with
// `value` the keyed value clamped into the limits; false leaves it alone.
bool EditGapWithKeypad(QWidget *owner, const TStreamEntry &entry, TGapInput input, double &value);

// The same keypad for any gap: the title, limits and decimals given, the
// step at a keyed value from `step_of(value, precision)`.
bool EditGapKeypad(QWidget *owner, const std::string &title, const TGapKeypadLimits &limits,
                   const std::function<double(double value, int precision)> &step_of, double &value);

} // namespace ethernet
