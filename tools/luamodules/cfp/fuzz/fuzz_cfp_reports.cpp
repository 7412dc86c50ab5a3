// Arbitrary register maps and pin words: the NVR snapshot, the FAWS read and
// both reports must hold up, with texts of bounded length.
#include "cfp/CfpModule.h"
#include "cfp/FakeMdio.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{

uint16_t word16(const uint8_t *data, size_t size, size_t &at)
{
    uint16_t value = 0;
    for (int i = 0; i < 2 && at < size; ++i)
        value = static_cast<uint16_t>((value << 8) | data[at++]);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto access = std::make_unique<cfp::testing::FakeMdio>();
    cfp::testing::FakeMdio &fake = *access;
    size_t at = 0;
    fake.alarmWord = word16(data, size, at) & ~(1u << cfp::alarmpin::kModAbs);
    if (word16(data, size, at) % 7 == 0)
        fake.FailAtAccess(1 + word16(data, size, at) % 200, 5);
    // Then (register, value) pairs; the register's high byte picks the NVR
    // or the FAWS area.
    while (at + 3 < size) {
        const uint16_t pick = word16(data, size, at);
        const uint16_t value = word16(data, size, at);
        const auto address = static_cast<uint16_t>((pick & 0x8000u ? 0x8000u : 0xA000u) | (pick & 0x03FFu));
        fake.registers[address] = value;
    }
    cfp::CfpModule module(std::move(access));
    module.ReadNvr();
    cfp::FawsRecord record{};
    cfp::FawsLaneTexts texts;
    module.ReadFaws(record, texts);
    for (const auto *side : {&texts.network, &texts.host})
        for (const std::string &text : *side)
            if (text.size() > 8)
                std::abort();
    std::string report;
    module.BuildNvr1Report(report);
    module.BuildNvr2Report(report);
    for (uint32_t period = 0; period < 0x10000; period += 0x101)
        if (cfp::FormatBitErrorRatio(static_cast<uint16_t>(period), static_cast<uint16_t>(size * 0x3F1))
                .size() > 8)
            std::abort();
    return 0;
}
