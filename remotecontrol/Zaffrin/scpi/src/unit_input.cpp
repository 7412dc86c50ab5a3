#include "scpi/unit_input.h"

#include <algorithm>
#include <cstring>

namespace scpi
{

UnitInput::UnitInput() : buffer_(kBufferSize + 2, '\0') {}

void UnitInput::restart()
{
    position_ = 0;
    unit_length_ = 0;
    one_more_ = false;
    has_nul_ = false;
    quote_ = 0;
    scanned_ = 0;
    buffer_[0] = '\0';
}

void UnitInput::reset()
{
    restart();
    discarding_ = false;
    ended_message_ = false;
}

std::size_t UnitInput::read_size() const
{
    std::size_t left = kBufferSize - position_;
    return one_more_ && left > 2 ? 2 : left;
}

std::size_t UnitInput::piece_length(std::size_t count) const
{
    std::size_t allowed = read_size();
    allowed = allowed > 0 ? allowed - 1 : 0;
    const char *p = buffer_.data() + position_;
    std::size_t n = std::min(count, allowed);
    return n + ::strnlen(p + n, allowed - n);
}

namespace
{
char scan_quotes(char quote, std::string_view text)
{
    for (char c : text) {
        if (quote == 0) {
            if (c == '"' || c == '\'')
                quote = c;
        } else if (c == quote) {
            quote = 0; // a doubled quote closes and opens again
        }
    }
    return quote;
}
} // namespace

bool ends_inside_quotes(std::string_view text)
{
    return scan_quotes(0, text) != 0;
}

UnitInput::Outcome UnitInput::piece_read(std::size_t length, bool gpib, bool block_unit)
{
    // The driver's count is not trusted past what it was allowed to write.
    std::size_t allowed = read_size();
    allowed = allowed > 0 ? allowed - 1 : 0;
    if (length > allowed)
        length = allowed;
    char *p = read_target();
    if (std::memchr(p, '\0', length) != nullptr)
        has_nul_ = true;
    if (gpib && length > 0) {
        char last = p[length - 1];
        if (last != '\n' && last != ';' && last != '#')
            p[length++] = '\n'; // the buffer keeps two spare bytes for this
    }
    position_ += length;
    buffer_[position_] = '\0';
    bool after_hash = one_more_;
    one_more_ = false;

    char last = position_ > 0 ? buffer_[position_ - 1] : '\0';
    if (discarding_) {
        if (length > 0 && last == '\n' && !block_unit) {
            reset();
            return Outcome::InputError;
        }
        restart();
        return Outcome::ReadOn;
    }
    if (length == 0)
        return Outcome::ReadOn;

    // The quote state before the last character, scanning only what is new.
    quote_ = scan_quotes(quote_, std::string_view(buffer_.data() + scanned_, position_ - 1 - scanned_));
    scanned_ = position_ - 1;
    bool read_on =
        (after_hash && last != '\n' && last != ';') || ((last == ';' || last == '#') && quote_ != 0);
    if (read_on) {
        // No room left for another byte: the unit is too long.
        if (kBufferSize - position_ < 2) {
            restart();
            discarding_ = true;
        }
        return Outcome::ReadOn;
    }
    if (last == '#') {
        // The byte after "#" must still fit; a gets with no room would take
        // nothing and the unit would never end.
        if (kBufferSize - position_ < 2) {
            restart();
            discarding_ = true;
            return Outcome::ReadOn;
        }
        one_more_ = true;
        return Outcome::ReadOneByte;
    }
    if (last == ';') {
        unit_length_ = position_ - 1;
        ended_message_ = false;
        return Outcome::Unit;
    }
    if (last == '\n') {
        unit_length_ = position_ - 1;
        if (unit_length_ > 0 && buffer_[unit_length_ - 1] == '\r')
            --unit_length_;
        ended_message_ = true;
        return Outcome::Unit;
    }
    // Anything else: the buffer filled without a terminator. The rest of the
    // message is read and dropped up to its LF.
    restart();
    discarding_ = true;
    return Outcome::ReadOn;
}

} // namespace scpi
