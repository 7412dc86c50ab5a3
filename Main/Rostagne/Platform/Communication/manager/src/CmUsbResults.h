// The USB library's results as the communication library gives them: 0
// stays 0, a bad argument is refused, a device that is not open or any
// other failure is a lost device, which is closed and (for the data and
// program calls) noticed as a connection loss with no unit.
#pragma once

#include <cstdint>

struct CmUsbOutcome {
    int32_t result;
    bool deviceLost;
};

CmUsbOutcome CmMapUsbResult(int32_t usbResult);
