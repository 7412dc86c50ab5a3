// The device handler's input buffer: collects the pieces that the driver's
// gets delivers until one program message unit is complete, and decides by
// its last character whether to read on, to read one more byte (after "#"),
// to discard an over-long unit up to its LF, or to hand the unit over.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace scpi
{

class UnitInput
{
  public:
    static constexpr std::size_t kBufferSize = 143360;

    enum class Outcome {
        ReadOn,      // ask the driver for the next piece
        ReadOneByte, // ask for exactly one more byte (read_size() is 2)
        Unit,        // unit() is complete
        InputError   // an over-long unit has been dropped up to its LF
    };

    UnitInput();

    // Back to an empty unit (the discard state is kept).
    void restart();
    // Empty unit and no discard.
    void reset();

    // Where the next gets writes and how many bytes it may write (NUL included).
    char *read_target() { return buffer_.data() + position_; }
    std::size_t read_size() const;

    // How many bytes the gets wrote at read_target(), from the count the
    // driver stored in the transfer block (GetsLength: a NUL among the
    // bytes is text) and what it wrote behind them up to its closing NUL
    // (the LF the GPIB driver puts behind a unit ended by END); never more
    // than the gets may write.
    std::size_t piece_length(std::size_t count) const;

    // The gets wrote `length` text bytes at read_target() (the driver's
    // count: a NUL among them is text). gpib: the driver ends units at END
    // without a terminator of its own.
    // block_unit: the piece ended in a block header (the driver set
    // BlockFlag): its LF is the driver's, not the message's, so it does not
    // end the dropping of an over-long unit.
    Outcome piece_read(std::size_t length, bool gpib, bool block_unit = false);

    // After Outcome::Unit: the unit without its terminator (and the CR
    // before an LF), and whether it ended the program message.
    std::string_view unit() const { return {buffer_.data(), unit_length_}; }
    bool ended_message() const { return ended_message_; }
    bool discarding() const { return discarding_; }
    // After Outcome::Unit: the unit holds a NUL byte (it is refused alone;
    // the NUL never hides its terminator).
    bool unit_has_nul() const { return has_nul_; }

  private:
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t unit_length_ = 0;
    bool ended_message_ = false;
    bool discarding_ = false;
    bool one_more_ = false;
    bool has_nul_ = false;
    // Quote state of buffer_[0..scanned_), kept so that each byte is looked at once.
    char quote_ = 0;
    std::size_t scanned_ = 0;
};

// True when the end of `text` stands inside a quoted string ("..." or
// '...', a doubled quote being part of the string).
bool ends_inside_quotes(std::string_view text);

} // namespace scpi
