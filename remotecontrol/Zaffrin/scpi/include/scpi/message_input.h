// The handler's side of reading program messages: after each gets, the
// input buffer's decision, the assembly of a finished unit, and what a bad
// unit does to its message. The PM window drives it; so do the tests and
// the fuzz target, so that these rules exist once.
#pragma once

#include "scpi/parser.h"
#include "scpi/unit_input.h"

#include "remote/RmtTransData.h"

#include <cstddef>

namespace scpi
{

class MessageInput
{
  public:
    enum class Event {
        ReadOn,       // ask for the next piece
        ReadOneByte,  // ask for exactly one more byte
        Unit,         // unit() is assembled; continues() tells whether more units follow
        EndOfMessage, // an empty unit behind ";": the message ends here
        InputError    // the unit is refused: error() is queued and the reader starts afresh
    };

    // The error queued for a refused unit ("Command header error").
    static constexpr int kInputError = -110;

    // Where the next gets writes, and how many bytes it may write.
    char *read_target() { return input_.read_target(); }
    std::size_t read_size() const { return input_.read_size(); }

    // The gets wrote `length` text bytes at read_target(); block_unit: the
    // driver set BlockFlag (the piece ends in a block header).
    Event piece_read(std::size_t length, bool gpib, bool block_unit);
    // The piece as the driver handed it over: its length from the count
    // the driver left in the transfer block, and its BlockFlag.
    Event piece_read(const RMTTRANSDATA &block, bool gpib)
    {
        return piece_read(piece_length(block), gpib, block.BlockFlag != 0);
    }
    std::size_t piece_length(const RMTTRANSDATA &block) const
    {
        return input_.piece_length(block.GetsLength);
    }

    const AssembledUnit &unit() const { return unit_; }
    bool continues() const { return continues_; }
    int error() const { return error_; }
    // After Event::InputError: the refused unit's terminator ended its
    // program message.
    bool refused_unit_ended_message() const { return refused_ended_; }
    // True while an over-long unit is dropped up to its LF.
    bool discarding() const { return input_.discarding(); }

    // Everything back to the start of a program message.
    void reset();

    UnitAssembler &assembler() { return assembler_; }

  private:
    UnitInput input_;
    UnitAssembler assembler_;
    AssembledUnit unit_;
    bool new_message_ = true;
    bool continues_ = false;
    int error_ = 0;
    bool refused_ended_ = false;
};

} // namespace scpi
