// The lane rules of the no-frame builds. The 4-lane modules (40GbE and OTU3
// without framing, startup modes 5 and 7) have no lane selection; the 20-lane
// ones (100GbE and OTU4, modes 2 and 3) select 10 or 20 lanes with
// parameter 304 "Lane Select".
#pragma once

namespace noframe
{

// The startup modes of the four builds.
inline constexpr int kMode100GbE = 2;
inline constexpr int kModeOtu4 = 3;
inline constexpr int kMode40GbE = 5;
inline constexpr int kModeOtu3 = 7;

// The values of parameter 304.
inline constexpr int kLaneSelect10 = 2;
inline constexpr int kLaneSelect20 = 3;

bool HasLaneSelect(int startupMode);
// The lanes in use for a value of parameter 304: 4 in the modes without a
// lane selection, whatever the value; else 10, 20, or 0 for another value.
int GetSelectedLaneCount(int startupMode, int value);

} // namespace noframe
