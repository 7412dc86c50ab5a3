// Stand-ins of the manager's exports for the remote command tests of the
// window (with RemoteWindowFixture.h): the setting groups reaching the
// module are journalled in sending order, a chosen group is refused,
// operations succeed and message boxes answer OK.
// Include it in one source per test program: it defines the entry points.
#pragma once

#include "AmIf.h"

#include <cstdint>
#include <vector>

namespace remotetest
{

// One entry per run of packets of a group, in sending order; or, per call,
// the groups a call carries once the call went through.
inline std::vector<std::uint32_t> Groups;
inline bool GroupsPerCall = false;
inline constexpr std::uint32_t kNoGroup = 0xFFFFFFFF;
inline std::uint32_t RefusedGroup = kNoGroup;

// A fresh journal, no group refused.
inline void ResetGroups(bool perCall = false)
{
    Groups.clear();
    GroupsPerCall = perCall;
    RefusedGroup = kNoGroup;
}

} // namespace remotetest

extern "C" {

int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t count, const QVDATAITEM *items)
{
    using remotetest::Groups;
    std::vector<std::uint32_t> carried;
    std::vector<std::uint32_t> &to = remotetest::GroupsPerCall ? carried : Groups;
    for (uint32_t i = 0; i < count; ++i) {
        const auto *p = static_cast<const std::uint8_t *>(items[i].lpData);
        std::uint32_t group = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | p[2] << 8 | p[3];
        // Group 44 travels as group 1; its items are the streams' ids from 2880.
        const int first_item = items[i].dwSize >= 18 ? p[16] << 8 | p[17] : 0;
        if (group == 1 && first_item >= 2880 && first_item < 2880 + 32 * 16)
            group = 44;
        if (group == remotetest::RefusedGroup)
            return 5;
        if (to.empty() || to.back() != group)
            to.push_back(group);
    }
    Groups.insert(Groups.end(), carried.begin(), carried.end());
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
