/*
 * Turns each piece read into an event: UnitInput decides whether a unit is complete, UnitAssembler
 * builds it, and the flags kept here carry the message's state to the next unit. A refusal resets
 * everything.
 */
#include "scpi/message_input.h"

namespace scpi
{

void MessageInput::reset()
{
    input_.reset();
    assembler_.clear_path();
    new_message_ = true;
    continues_ = false;
}

MessageInput::Event MessageInput::piece_read(std::size_t length, bool gpib, bool block_unit)
{
    error_ = 0;
    refused_ended_ = false;
    switch (input_.piece_read(length, gpib, block_unit)) {
    case UnitInput::Outcome::ReadOn:
        return Event::ReadOn;
    case UnitInput::Outcome::ReadOneByte:
        return Event::ReadOneByte;
    case UnitInput::Outcome::InputError: // an over-long unit, dropped up to its LF
        reset();
        error_ = kInputError;
        return Event::InputError;
    case UnitInput::Outcome::Unit:
        break;
    }
    const bool ended = input_.ended_message();
    const bool nul = input_.unit_has_nul();
    const bool after_separator = continues_;
    AssemblyError err = assembler_.assemble(input_.unit(), new_message_, ended, &unit_);
    // unit() is a view into the input buffer, so the buffer restarts only after assemble has
    // copied it.
    input_.restart();
    // "*CLS;" followed by LF ends quietly here, while an empty first unit or one holding a NUL is
    // refused.
    if (err == AssemblyError::EmptyHeader && after_separator && !nul) {
        reset(); // a message that ends in ";"
        return Event::EndOfMessage;
    }
    if (err != AssemblyError::None || nul) {
        reset();
        error_ = kInputError;
        refused_ended_ = ended;
        return Event::InputError;
    }
    continues_ = !ended;
    new_message_ = ended;
    return Event::Unit;
}

} // namespace scpi
