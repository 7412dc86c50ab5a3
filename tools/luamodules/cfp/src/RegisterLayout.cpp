/*
 * Turns register words into record entries and back by walking a register's field table.
 * DecodeInto and PackFrom loop over the fields and hand each one to Decode or Pack. Decoding
 * leaves entries that have no field in the table alone, and packing leaves bits without a field at
 * 0. Indexes aren't checked, so the record must cover each entry the table reaches for the given
 * lane.
 */
#include "RegisterLayout.h"

namespace cfp::layout
{

namespace
{

uint32_t mask(const Field &field)
{
    // Full width stands apart because shifting a 32-bit value by 32 is undefined.
    return field.width >= 32 ? 0xFFFFFFFFu : (1u << field.width) - 1u;
}

int entryOf(const Register &reg, const Field &field, int lane)
{
    return field.entry + lane * reg.laneStep;
}

} // namespace

int32_t Decode(const Field &field, uint32_t word)
{
    const uint32_t raw = (word >> field.bit) & mask(field);
    switch (field.coding) {
    case Coding::Selector:
        // A disabled generator or checker reads 0 whatever its pattern bits say.
        return (raw & 4u) != 0 ? static_cast<int32_t>(raw & 3u) + 1 : 0;
    case Coding::Signed:
        return static_cast<int16_t>(static_cast<uint16_t>(raw));
    case Coding::Flag:
    case Coding::Field:
    case Coding::Cut:
    case Coding::Unsigned:
        break;
    }
    return static_cast<int32_t>(raw);
}

uint32_t Pack(const Field &field, int32_t value)
{
    uint32_t raw = 0;
    switch (field.coding) {
    case Coding::Flag:
        raw = value == 1 ? 1u : 0u;
        break;
    case Coding::Selector:
        // Mirrors Decode: 2 packs to binary 101 and decodes to 2 again. A value outside 1 to 4
        // packs to 0, which is disabled.
        raw = value >= 1 && value <= 4 ? 4u | static_cast<uint32_t>(value - 1) : 0u;
        break;
    case Coding::Field:
        raw = value >= 0 && static_cast<uint32_t>(value) <= mask(field) ? static_cast<uint32_t>(value) : 0u;
        break;
    case Coding::Cut:
    case Coding::Signed:
    case Coding::Unsigned:
        raw = static_cast<uint32_t>(value) & mask(field);
        break;
    }
    return raw << field.bit;
}

void DecodeInto(const Register &reg, int lane, uint32_t word, std::span<int32_t> record)
{
    for (const Field &field : reg.fields)
        record[static_cast<size_t>(entryOf(reg, field, lane))] = Decode(field, word);
}

uint32_t PackFrom(const Register &reg, int lane, std::span<const int32_t> record)
{
    uint32_t word = 0;
    for (const Field &field : reg.fields)
        word |= Pack(field, record[static_cast<size_t>(entryOf(reg, field, lane))]);
    return word;
}

} // namespace cfp::layout
