/*
 * Wraps the Uc calls for one fixed device, turning a zero result into true and dropping the result
 * of the disconnect.
 */
#include "session/CQvCmUsbEncoder.h"

#include "Gessamy.h"

namespace
{
constexpr int32_t kEncoderDevice = 1;
}

bool CQvCmUsbEncoder::Connect()
{
    return UcIfConnect(kEncoderDevice) == 0;
}

bool CQvCmUsbEncoder::Read(uint32_t address, uint8_t out[3])
{
    return UcIfReadData(kEncoderDevice, static_cast<int32_t>(address), out, 3) == 0;
}

void CQvCmUsbEncoder::Disconnect()
{
    UcIfDisconnect(kEncoderDevice);
}
