/*
 * Works out limits, title and range text for a gap keypad and runs the keypad over a temporary
 * real parameter. EditGapWithKeypad gathers the entry's limits, title and step rule and hands them
 * to EditGapKeypad, which knows nothing of stream entries. While the keypad is open, two callbacks
 * feed it: one renews the step, the other shortens the range line through ShortGapRangeText. The
 * caller's value changes only after the keypad is accepted.
 */
#include "ui/GapRange.h"

#include "engine/Calc100G.h"
#include "framework/ParamKinds.h"
#include "framework/ui/CustomKeypad.h"

#include <QFontMetrics>
#include <QLabel>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace ethernet
{

TGapKeypadLimits GapKeypadLimits(const TStreamEntry &entry, TGapInput input)
{
    const TGapUnit unit = entry.GapInputUnit;
    TGapKeypadLimits limits;
    limits.Min = entry.ByteToGapSize(static_cast<double>(entry.MinGapBytes()), unit);
    limits.Max = entry.ByteToGapSize(static_cast<double>(entry.MaxGapBytes()), unit);
    // EditGapKeypad passes these limits to std::clamp, whose behaviour is undefined when the lower
    // bound is above the upper one.
    if (limits.Min > limits.Max)
        std::swap(limits.Min, limits.Max);
    limits.Precision = unit == gtByte && input != TGapInput::Value ? 0 : GapUnitInfo[unit].Precision;
    return limits;
}

std::string GapKeypadTitle(TGapUnit unit, TGapInput input)
{
    // Indexed by the numeric value of TGapInput, so the order here must follow Value = 0, Min = 1,
    // Max = 2.
    static const std::array<const char *, 3> kWhat = {"Value", "Min", "Max"};
    return std::string(GapUnitInfo[unit].Caption) + " " + kWhat[static_cast<std::size_t>(input)];
}

std::string GapRangeNumber(double x, int precision)
{
    int decimals = 0;
    const double magnitude = std::fabs(x);
    // With precision 3, 12.345 fails against 1000 and 100 and passes against 10, so it gets 2
    // decimals. The negated test also lets a NaN stop at the precision.
    if (magnitude != std::trunc(magnitude))
        while (decimals < precision && !(magnitude >= std::pow(10.0, 3 - decimals)))
            ++decimals;
    return framework::TRealParameter::ToDisplayValue(x, decimals);
}

std::string ShortGapRangeText(double min_value, double max_value, double step, int precision,
                              const std::function<bool(const std::string &)> &fits)
{
    const std::string lo = GapRangeNumber(min_value, precision);
    const std::string hi = GapRangeNumber(max_value, precision);
    const std::array<std::string, 3> forms = {lo + " to " + hi + " (Step " + GapRangeNumber(step, precision) +
                                                  ")",
                                              lo + " to " + hi, lo + " to ..."};
    for (const std::string &text : forms)
        if (fits(text))
            return text;
    // Reached when even the shortest form does not fit; it is returned all the same, so the result
    // can be too wide.
    return forms.back();
}

bool EditGapWithKeypad(QWidget *owner, const TStreamEntry &entry, TGapInput input, double &value)
{
    return EditGapKeypad(
        owner, GapKeypadTitle(entry.GapInputUnit, input), GapKeypadLimits(entry, input),
        [&entry](double keyed, int precision) { return entry.StepOfGap(keyed, precision); }, value);
}

bool EditGapKeypad(QWidget *owner, const std::string &title, const TGapKeypadLimits &limits,
                   const std::function<double(double value, int precision)> &step_of, double &value)
{
    const int precision = limits.Precision;
    double keyed = std::clamp(value, limits.Min, limits.Max);
    framework::TRealParameter param(0, title, keyed, limits.Min, limits.Max, precision, 0);
    param.SetValue(keyed);
    param.SetStepValue(step_of(keyed, precision));
    const auto on_change = [&step_of, precision](framework::ui::TForm_CustomKeypad &keypad) {
        keypad.SetIncrement(step_of(keypad.CurrentValue(), precision));
    };
    const auto on_format_range = [limits, precision](framework::ui::TForm_CustomKeypad &keypad,
                                                     std::string &text, QLabel &label, QFont &font) {
        const QFontMetrics metrics(font);
        // The label's edge is taken off on both sides, and text exactly as wide as the room still
        // counts as fitting.
        const int room = label.width() - 2 * framework::ui::TForm_CustomKeypad::kEdgeWidth;
        if (metrics.horizontalAdvance(QString::fromStdString(text)) <= room)
            return;
        text = ShortGapRangeText(
            limits.Min, limits.Max, keypad.Increment(), std::min(precision, keypad.Precision()),
            [&metrics, room](const std::string &candidate) {
                return metrics.horizontalAdvance(QString::fromStdString(candidate)) <= room;
            });
    };
    if (!framework::ui::EditRealWithKeypad(owner, param, keyed, on_format_range, on_change))
        return false;
    // The output is written here alone, after the early return, so a cancelled keypad leaves the
    // caller's value as it was.
    value = std::clamp(keyed, limits.Min, limits.Max);
    return true;
}

} // namespace ethernet
