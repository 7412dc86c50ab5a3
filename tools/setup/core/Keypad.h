// The keypad's arithmetic (the form only shows it) and the character and
// range checks the forms share. Values are 64-bit: serial numbers have ten
// decimal digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace delvoran
{

enum class KeypadMode { Decimal = 1, Hexadecimal = 2 };

// Filled by the caller before it shows the keypad, read afterwards.
struct KeypadRequest {
    double minimum = 0;
    double maximum = 0;
    std::string value; // in: the field's text; out: the accepted value
    std::string title;
    int digits = 1;
    KeypadMode mode = KeypadMode::Decimal;
};

// Checks of the forms.
bool IsDigitText(std::string_view text);  // not empty; blanks and 0-9 only
bool IsHexText(std::string_view text);    // not empty; blanks, 0-9 and A-F only
uint64_t HexValue(std::string_view text); // up to the first blank; other characters count 0
bool InRange(double x, double minimum, double maximum);

class Keypad
{
  public:
    // Opens on a request: the value normalised (decimal: emptied when not a
    // digit text; hexadecimal: "0" when not a hexadecimal text), the display
    // empty.
    explicit Keypad(KeypadRequest &request);

    // " <min> to <max>" in the request's base.
    std::string RangeLine() const;
    const std::string &Display() const { return display_; }
    bool LettersShown() const { return request_.mode == KeypadMode::Hexadecimal; }

    // A digit '0'-'9' or, in hexadecimal, a letter 'A'-'F'.
    void Press(char key);
    void Backspace(); // "<="
    void Clear();     // "CLR"
    // "Enter": the value becomes the display's number within the digit
    // limit and the range; an empty display leaves it. The keypad closes.
    void Enter();

  private:
    uint64_t Number(std::string_view text) const;
    std::string Text(uint64_t n) const;
    // The number of a text, cut to the first `digits` digits.
    uint64_t Limited(std::string_view text) const;

    KeypadRequest &request_;
    std::string display_;
};

} // namespace delvoran
