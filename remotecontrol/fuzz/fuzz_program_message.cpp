// Feeds arbitrary controller bytes through unit splitting, the handler's
// input buffer, assembly, parse and execution against the status model.
#include "scpi/executor.h"
#include "scpi/unit_input.h"
#include "scpi/unit_splitter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static auto block = std::make_unique<RMTTRANSDATA>();
    static scpi::UnitInput input;
    if (size < 1)
        return 0;
    // The first byte picks the gets size, the terminator mode and the mode word.
    const std::uint8_t control = data[0];
    const std::size_t sizes[] = {2, 3, 5, 8, 64, scpi::UnitInput::kBufferSize};
    const bool crlf = control & 0x08;
    const std::uint16_t mode = (control & 0x10 ? scpi::kModeTerminator : 0) | (control & 0x20 ? scpi::kModeBinary : 0);
    ++data;
    --size;

    scpi::StatusModel model;
    model.regset(control & 0x40, {{0, "NONE", 0xFFFF, 0x01, 0xFFFF, 0},
                                  {2, "QUESTIONABLE", 0xFFFF, 0x08, 0xFFFF, 0},
                                  {3, "OPERATION", 0xFFFF, 0x80, 0xFFFF, 0},
                                  {4, "INSTRUMENT|INST", 3, 0x2000, 0xFFFF, 0xFFFF},
                                  {5, "LOOP", 5, 0x01, 0xFFFF, 0xFFFF}});
    scpi::UnitAssembler assembler;
    scpi::UnitSplitter splitter;
    input.reset();
    bool new_message = true;
    std::size_t at = 0;
    while (at < size) {
        std::size_t gets_size = std::min(sizes[control % 6], input.read_size());
        splitter.begin(input.read_target(), gets_size, block.get(), crlf, mode);
        while (at < size && !splitter.full() &&
               splitter.feed(data[at++]) == scpi::UnitSplitter::Step::More) {
        }
        scpi::UnitInput::Outcome o = input.piece_read(splitter.stored(), control & 0x80);
        if (o != scpi::UnitInput::Outcome::Unit) {
            if (o == scpi::UnitInput::Outcome::InputError)
                new_message = true;
            continue;
        }
        scpi::AssembledUnit unit;
        bool ended = input.ended_message();
        scpi::AssemblyError err = assembler.assemble(input.unit(), new_message, ended, &unit);
        input.restart();
        new_message = ended;
        if (err != scpi::AssemblyError::None) {
            model.report_error(-110);
            new_message = true;
            continue;
        }
        scpi::execute(model, scpi::parse_unit(unit));
        model.setcdbit(4, unit.message.size() & 0xFFFF, unit.message.size() & 1);
    }
    while (model.error_count() > 0)
        model.next_error();
    return 0;
}
