// Runs program messages through the whole Qt-free path: the driver's unit
// splitting, the handler's input buffer, assembly, parse and execution.
#pragma once

#include "scpi/executor.h"
#include "scpi/unit_input.h"
#include "scpi/unit_splitter.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testing_remote {

inline std::vector<scpi::RegisterDef> standard_registers()
{
    return {
        {0, "NONE", scpi::kParentStatusByte, 0x01, 0xFFFF, 0},
        {1, "NONE", scpi::kParentStatusByte, 0x02, 0xFFFF, 0},
        {2, "QUESTIONABLE", scpi::kParentStatusByte, 0x08, 0xFFFF, 0},
        {3, "OPERATION", scpi::kParentStatusByte, 0x80, 0xFFFF, 0},
    };
}

struct Session {
    scpi::StatusModel model;
    scpi::UnitAssembler assembler;
    scpi::UnitInput input;
    scpi::UnitSplitter splitter;
    std::unique_ptr<RMTTRANSDATA> block = std::make_unique<RMTTRANSDATA>();
    std::vector<std::string> manager_units; // raw texts handed to the manager
    std::vector<scpi::Execution::Action> actions;
    int input_errors = 0;

    Session() { model.regset(0, standard_registers()); }

    // One program message (an LF is added when missing); the replies of
    // its queries joined by ";".
    std::string run(std::string message)
    {
        if (message.empty() || message.back() != '\n')
            message += '\n';
        std::string replies;
        bool new_message = true;
        bool continued = false;
        input.reset();
        std::size_t at = 0;
        while (at < message.size()) {
            splitter.begin(input.read_target(), input.read_size(), block.get(), false, 0);
            scpi::UnitSplitter::Step step = scpi::UnitSplitter::Step::More;
            while (at < message.size() && !splitter.full() &&
                   (step = splitter.feed(std::uint8_t(message[at++]))) == scpi::UnitSplitter::Step::More) {
            }
            scpi::UnitInput::Outcome o = input.piece_read(splitter.stored(), false);
            if (o == scpi::UnitInput::Outcome::InputError) {
                ++input_errors;
                model.report_error(-110);
                break;
            }
            if (o != scpi::UnitInput::Outcome::Unit)
                continue;
            scpi::AssembledUnit unit;
            bool ended = input.ended_message();
            scpi::AssemblyError err = assembler.assemble(input.unit(), new_message, ended, &unit);
            input.restart();
            new_message = false;
            if (err == scpi::AssemblyError::EmptyHeader && continued)
                break; // a message that ends in ";"
            if (err != scpi::AssemblyError::None) {
                ++input_errors;
                model.report_error(-110);
                break;
            }
            continued = !ended;
            scpi::Execution e = scpi::execute(model, scpi::parse_unit(unit));
            actions.push_back(e.action);
            if (e.action == scpi::Execution::Action::ToManager)
                manager_units.push_back(unit.message);
            if (e.has_response) {
                if (!replies.empty())
                    replies += ';';
                replies += e.response;
            }
            if (ended)
                break;
        }
        return replies;
    }
};

} // namespace testing_remote
