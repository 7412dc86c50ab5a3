/* The transfer block shared by the device handler, the remote handler and
 * the device drivers: one instance per process, exported by Zaffrin as
 * `RmtTransData`. Drivers receive its address with each gets request. */
#ifndef ORVELIN_REMOTE_RMTTRANSDATA_H
#define ORVELIN_REMOTE_RMTTRANSDATA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RMT_MESSAGE_SIZE 20480u
#define RMT_DATA_SIZE 16778240u
/* What the manager may write into Data: one byte stays for a terminator. */
#define RMT_RESPONSE_CAPACITY 0x10003FFu

typedef struct RMTTRANSDATA {
    uint32_t MessageLength;
    char Message[RMT_MESSAGE_SIZE];
    uint8_t BlockFlag;
    uint32_t BlockLength;
    uint8_t Data[RMT_DATA_SIZE];
    uint32_t ResponseIsBinary;
    uint32_t ResponseLength;
    uint32_t PendingBlockLength;
    uint8_t ResponsePending;
    uint8_t UnitContinues;
    uint8_t DdmPending;
    uint8_t SentAsBinary;
    uint8_t ErrorClass;
    uint8_t CrLfTerminator;
    /* Written by the driver's gets: the bytes it stored in the gets buffer
     * (a NUL among them counts; the closing NUL does not), so that a NUL
     * from the controller never hides the rest of its piece. */
    uint32_t GetsLength;
} RMTTRANSDATA;

#ifdef __cplusplus
}
#endif

#endif
