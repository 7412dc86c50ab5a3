// Runs program messages through the whole Qt-free path: the driver's unit
// splitting, the handler's message input (buffer, assembly, bad units),
// parse and execution.
#pragma once

#include "scpi/executor.h"
#include "scpi/message_input.h"
#include "scpi/unit_splitter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testing_remote
{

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
    scpi::MessageInput input;
    scpi::UnitSplitter splitter;
    std::unique_ptr<RMTTRANSDATA> block = std::make_unique<RMTTRANSDATA>();
    std::vector<std::string> manager_units; // raw texts handed to the manager
    std::vector<scpi::Execution::Action> actions;
    int input_errors = 0;

    Session() { model.regset(0, standard_registers()); }

    // A byte stream of program messages, read on after a refused unit; the
    // replies of each message's queries joined by ";", one entry per message.
    std::vector<std::string> run_stream(std::string_view bytes)
    {
        std::vector<std::string> messages;
        std::string replies;
        bool open = false;
        auto end_message = [&] {
            messages.push_back(replies);
            replies.clear();
            open = false;
        };
        input.reset();
        std::size_t at = 0;
        int idle = 0; // reads in a row that took no byte
        while (at < bytes.size()) {
            if (idle > 3) {
                ADD_FAILURE() << "the input takes no more bytes at " << at;
                break;
            }
            const std::size_t from = at;
            splitter.begin(input.read_target(), input.read_size(), block.get(), false, 0);
            scpi::UnitSplitter::Step step = scpi::UnitSplitter::Step::More;
            at += splitter.feed(reinterpret_cast<const std::uint8_t *>(bytes.data()) + at, bytes.size() - at,
                                &step);
            if (step == scpi::UnitSplitter::Step::More)
                splitter.finish();
            idle = at == from ? idle + 1 : 0;
            open = true;
            // The piece as the handler takes it: by the count the driver
            // left in the transfer block.
            switch (input.piece_read(*block, false)) {
            case scpi::MessageInput::Event::ReadOn:
            case scpi::MessageInput::Event::ReadOneByte:
                continue;
            case scpi::MessageInput::Event::EndOfMessage:
                end_message();
                continue;
            case scpi::MessageInput::Event::InputError:
                ++input_errors;
                model.report_error(input.error());
                end_message();
                continue;
            case scpi::MessageInput::Event::Unit:
                break;
            }
            scpi::Execution e = scpi::execute(model, scpi::parse_unit(input.unit()));
            actions.push_back(e.action);
            if (e.action == scpi::Execution::Action::ToManager)
                manager_units.push_back(input.unit().message);
            if (e.has_response) {
                if (!replies.empty())
                    replies += ';';
                replies += e.response;
            }
            if (!input.continues())
                end_message();
        }
        if (open)
            end_message();
        return messages;
    }

    // One program message (an LF is added when missing); the replies of
    // its queries joined by ";".
    std::string run(std::string message)
    {
        if (message.empty() || message.back() != '\n')
            message += '\n';
        std::string joined;
        for (const std::string &r : run_stream(message)) {
            if (!r.empty() && !joined.empty())
                joined += ';';
            joined += r;
        }
        return joined;
    }
};

} // namespace testing_remote
