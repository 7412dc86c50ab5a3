// The emulator's unit-link handler fed any request bytes, split in two; one
// module has a personality.
#include "emulator/unitlink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    emulator::UnitLinkUnit unit(size > 0 && (data[0] & 1));
    emulator::addDefaultModules(unit);
    unit.setLargeData(0x0700, std::vector<uint8_t>(3000, 1));
    // Slot 1 decodes setting packets and runs operations per function; other slots stay plain.
    unit.setItemWidth("app", 96, 4);
    unit.registerMeasureBlock("app", 0x0500, std::vector<uint8_t>(24, 2));
    unit.setPersonality(1, "app");
    auto handler = unit.handlerFactory()();
    const size_t half = size / 2;
    if (!handler->onData(data, half).close)
        handler->onData(data + half, size - half);
    return 0;
}
