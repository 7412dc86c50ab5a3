// The rotary encoder of the key board (USB device 1), read for the unit's
// own module record.
#pragma once

#include "session/CQvCmLinkContext.h"

class CQvCmUsbEncoder : public CQvCmEncoderReader
{
  public:
    bool Connect() override;
    bool Read(uint32_t address, uint8_t out[3]) override;
    void Disconnect() override;
};
