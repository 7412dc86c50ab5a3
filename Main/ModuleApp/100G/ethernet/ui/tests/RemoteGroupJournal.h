// Stand-ins of the manager's exports for the remote command tests of the
// window (with RemoteWindowFixture.h): the setting groups reaching the
// module are journalled one entry per group in sending order, a chosen
// group is refused, operations succeed and message boxes answer OK.
// Include it in one source per test program: it defines the entry points.
#pragma once

#include "AmIf.h"

#include <cstdint>
#include <vector>

namespace remotetest
{

inline std::vector<std::uint32_t> Groups; // one entry per group, in sending order
inline constexpr std::uint32_t kNoGroup = 0xFFFFFFFF;
inline std::uint32_t RefusedGroup = kNoGroup;

// A fresh journal, no group refused.
inline void ResetGroups()
{
    Groups.clear();
    RefusedGroup = kNoGroup;
}

} // namespace remotetest

extern "C" {

int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t count, const QVDATAITEM *items)
{
    using remotetest::Groups;
    for (uint32_t i = 0; i < count; ++i) {
        const auto *p = static_cast<const std::uint8_t *>(items[i].lpData);
        std::uint32_t group = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | p[2] << 8 | p[3];
        // Group 44 travels as group 1; its items are the streams' ids from 2880.
        const int first_item = items[i].dwSize >= 18 ? p[16] << 8 | p[17] : 0;
        if (group == 1 && first_item >= 2880 && first_item < 2880 + 32 * 16)
            group = 44;
        if (group == remotetest::RefusedGroup)
            return 5;
        if (Groups.empty() || Groups.back() != group)
            Groups.push_back(group);
    }
    return 0;
}

int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t, int32_t *state)
{
    *state = 0;
    return 0;
}

int32_t AmIfMessageBox(HWND, const char *, const char *, uint32_t)
{
    return 1;
}

} // extern "C"
