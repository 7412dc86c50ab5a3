// Feeds arbitrary controller bytes through unit splitting, the handler's
// message input (buffer, assembly, bad units), parse and execution against
// the status model, and checks what must hold whatever the bytes:
//   - a unit handed on has at most 20,479 characters;
//   - no gets writes past its buffer, and a block never past Data;
//   - nothing after a dropped (over-long) unit runs before its LF.
//
// Input: a control byte (gets size, terminator mode, mode word, GPIB), a
// repeat byte, then the body: all of it but its last byte is sent once, or
// many times for a high repeat byte (up to 160,000 bytes), then that last
// byte once.
// Short inputs reach the unit and buffer limits that way.
//
// Run from the source root, the seeds in fuzz/corpus/program_message are
// read first (never written: new inputs stay in the fuzzer's own corpus).
#include "FuzzSeeds.h"
#include "scpi/executor.h"
#include "scpi/message_input.h"
#include "scpi/unit_splitter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr std::size_t kMaxStream = 160000;
constexpr std::size_t kCanary = 16;

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz_seeds::AddSeeds(argc, argv, "remotecontrol/fuzz/corpus/program_message", "1024");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static auto block = std::make_unique<RMTTRANSDATA>();
    static scpi::MessageInput input;
    if (size < 2)
        return 0;
    const std::uint8_t control = data[0];
    // Most inputs are sent as they are; repeat bytes from 0xF1 up send the
    // body 10,001 to 150,001 times.
    const std::size_t copies = data[1] <= 0xF0 ? 1 : 1 + std::size_t(data[1] - 0xF0) * 10000;
    data += 2;
    size -= 2;
    if (size == 0)
        return 0;
    const std::size_t repeated = size > 1 ? size - 1 : 1;
    std::vector<std::uint8_t> stream;
    for (std::size_t i = 0; i < copies && stream.size() < kMaxStream; ++i)
        stream.insert(stream.end(), data, data + std::min(repeated, kMaxStream - stream.size()));
    if (size > 1)
        stream.push_back(data[size - 1]);

    // The first byte picks the gets size, the terminator mode and the mode word.
    const std::size_t sizes[] = {2, 3, 5, 8, 64, scpi::UnitInput::kBufferSize};
    const bool crlf = control & 0x08;
    const bool gpib = control & 0x80;
    const std::uint16_t mode =
        (control & 0x10 ? scpi::kModeTerminator : 0) | (control & 0x20 ? scpi::kModeBinary : 0);

    scpi::StatusModel model;
    model.regset(control & 0x40, {{0, "NONE", 0xFFFF, 0x01, 0xFFFF, 0},
                                  {2, "QUESTIONABLE", 0xFFFF, 0x08, 0xFFFF, 0},
                                  {3, "OPERATION", 0xFFFF, 0x80, 0xFFFF, 0},
                                  {4, "INSTRUMENT|INST", 3, 0x2000, 0xFFFF, 0xFFFF},
                                  {5, "LOOP", 5, 0x01, 0xFFFF, 0xFFFF}});
    scpi::UnitSplitter splitter;
    scpi::ParseResult parsed;
    input.reset();
    std::size_t at = 0;
    while (at < stream.size()) {
        // The gets gets less room than the buffer has; the rest is a canary.
        // Near the buffer's end the gets keeps at least the two bytes that
        // hold one byte and its NUL, as the driver's gets always has.
        std::size_t room = input.read_size();
        std::size_t gets_size = std::min(sizes[control % 6], room >= kCanary + 2 ? room - kCanary : room);
        char *target = input.read_target();
        std::memset(target + gets_size, 0x5A, std::min(kCanary, room - gets_size));
        splitter.begin(target, gets_size, block.get(), crlf, mode);
        scpi::UnitSplitter::Step step = scpi::UnitSplitter::Step::More;
        std::size_t from = at;
        at += splitter.feed(stream.data() + at, stream.size() - at, &step);
        if (step == scpi::UnitSplitter::Step::More)
            splitter.finish();
        for (std::size_t i = gets_size; i < std::min(gets_size + kCanary, room); ++i)
            check(target[i] == 0x5A);
        check(splitter.stored() < gets_size);
        check(block->BlockLength <= RMT_DATA_SIZE);

        const bool was_discarding = input.discarding();
        check(block->GetsLength == splitter.stored());
        scpi::MessageInput::Event e = input.piece_read(*block, gpib);
        if (was_discarding) {
            // Only the LF that ends the dropped unit ends the dropping.
            check(e == scpi::MessageInput::Event::ReadOn || e == scpi::MessageInput::Event::InputError);
            if (e == scpi::MessageInput::Event::InputError)
                check(at > from && (stream[at - 1] == '\n' || gpib));
        }
        if (e == scpi::MessageInput::Event::InputError) {
            model.report_error(input.error());
            continue;
        }
        if (e != scpi::MessageInput::Event::Unit)
            continue;
        check(input.unit().message.size() <= 20479);
        scpi::parse_unit(input.unit(), &parsed);
        scpi::execute(model, parsed);
        model.setcdbit(4, input.unit().message.size() & 0xFFFF, input.unit().message.size() & 1);
    }
    while (model.error_count() > 0)
        model.next_error();
    return 0;
}
