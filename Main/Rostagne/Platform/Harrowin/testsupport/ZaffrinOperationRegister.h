// The device handler's status registers as the manager's tests set them up:
// the standard table (registers 0-3, register 3 OPERATION under bit 0x80 of
// the status byte) and the read-back of register 3's condition.
#pragma once

#include "Zaffrin.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace fakes::zaffrin
{

inline void RegisterStandardTable()
{
    const SCPI_REGDEF table[4] = {
        {0, "NONE", 0xFFFF, 0x01, 0xFFFF, 0},
        {1, "NONE", 0xFFFF, 0x02, 0xFFFF, 0},
        {2, "QUESTIONABLE", 0xFFFF, 0x08, 0xFFFF, 0},
        {3, "OPERATION", 0xFFFF, 0x80, 0xFFFF, 0},
    };
    ASSERT_EQ(scpi_regset(0, table, 4), 0);
}

inline uint16_t OperationCondition()
{
    SCPI_REGVAL v{};
    EXPECT_EQ(scpi_regval(3, &v), 0);
    return v.condition;
}

} // namespace fakes::zaffrin
