/*
 * Works out the lanes in use from startup mode and selection: mode 2 with value 3 gives 20, mode 5
 * gives 4.
 */
#include "noframe/engine/CalcNoframe.h"

namespace noframe
{

bool HasLaneSelect(int startupMode)
{
    return startupMode != kMode40GbE && startupMode != kModeOtu3;
}

int GetSelectedLaneCount(int startupMode, int value)
{
    if (!HasLaneSelect(startupMode))
        return 4;
    switch (value) {
    case kLaneSelect10:
        return 10;
    case kLaneSelect20:
        return 20;
    default:
        return 0;
    }
}

} // namespace noframe
