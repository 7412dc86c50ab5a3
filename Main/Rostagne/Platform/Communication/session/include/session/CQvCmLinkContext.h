// What every unit connection of the library shares: the byte order, the
// time-outs and switches read once at create, the create flags, the loss
// report to the communication manager (with the error disconnect's message)
// and the rotary-encoder reader used for the unit's own module record.
#pragma once

#include "codec/Endian.h"

#include "QvCmRecords.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class CQvCmConnection;

// Reads the rotary encoder of the key board over USB.
class CQvCmEncoderReader
{
  public:
    virtual ~CQvCmEncoderReader() = default;
    virtual bool Connect() = 0;
    // Three bytes at `address`; false on failure.
    virtual bool Read(uint32_t address, uint8_t out[3]) = 0;
    virtual void Disconnect() = 0;
};

// The message an error disconnect leaves for the user. The library shows
// no dialog itself: the loss report carries it up to the program's top,
// which shows it.
struct CmDisconnectBox {
    const char *text;    // "Connection Disconnect."
    const char *caption; // the failure: "Timeout Error", "Socket Error", "<command> over flow"
};

struct CQvCmLinkContext {
    CQvEndian endian{true};
    uint32_t sendTimeoutMs = 5000;           // [Communication] SendTimeout
    uint32_t receiveTimeoutMs = 75000;       // [Communication] ReceiveTimeout
    uint32_t longReceiveTimeoutMs = 1200000; // last chunk of a long large-data write
    // [Communication] OnErrorDisconnect; switched off for the time of a module reset.
    std::atomic<int> onErrorDisconnect{1};
    // The flags given to create: bit 0 asks for the 900 s keep-alive.
    uint32_t createFlags = 0;
    // Called with the unit and the connection whose link failed, and with the
    // error disconnect's message when the failure asks for one (else null).
    std::function<void(QVUNITINF *, CQvCmConnection *, const CmDisconnectBox *)> reportLoss;
    // Null: the encoder counts as absent.
    CQvCmEncoderReader *encoder = nullptr;
};

// The link's byte order from [Communication] NoEndianConvert of the
// settings file (0 or missing: big-endian on the wire). Read once, when the
// library loads; an empty path means SysFile\Orvelin.ini of the program folder.
CQvEndian LoadLinkEndian(const std::string &iniPath = {});
