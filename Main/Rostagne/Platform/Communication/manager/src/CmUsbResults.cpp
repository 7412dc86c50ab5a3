/*
 * Pairs each USB result with a communication code and a device-lost flag; results without their
 * own case report a loss.
 */
#include "CmUsbResults.h"

#include "Gessamy.h"
#include "QvTypes.h"

CmUsbOutcome CmMapUsbResult(int32_t usbResult)
{
    switch (usbResult) {
    case UC_OK:
        return {QV_OK, false};
    case UC_ERR_ARGUMENT:
        return {QV_CM_REFUSED, false};
    case UC_ERR_NOT_CONNECTED:
        return {QV_CM_NOT_CONNECTED, true};
    default:
        return {QV_CM_CLOSED, true};
    }
}
