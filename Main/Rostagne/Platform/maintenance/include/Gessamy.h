/* Access to the tester's two USB HID boards: the filter-bank board (device
 * index 0) and the key and rotary-encoder board (device index 1). Every
 * export returns 0 on success or one of the result codes below. */
#ifndef ORVELIN_GESSAMY_H
#define ORVELIN_GESSAMY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    UC_OK = 0,
    UC_ERR_IO = 1001, /* write or read failed, zero length */
    UC_ERR_NO_BOARD = 1002,
    UC_ERR_NOT_CONNECTED = 1003,
    UC_ERR_TIMEOUT = 1004,
    UC_ERR_STATE_TIMEOUT = 1005,
    UC_ERR_CRC_OR_BUSY = 1006, /* CRC mismatch, or busy ten times in a row */
    UC_ERR_ARGUMENT = 1009,
    UC_ERR_BOARD = 1010,  /* the board reports an error */
    UC_ERR_ANSWER = 1011, /* the answer does not match */
    UC_ERR_BUSY = 1050
};

int32_t UcIfConnect(int32_t device);
int32_t UcIfDisconnect(int32_t device);
int32_t UcIfWriteData(int32_t device, int32_t address, const uint8_t *data, int32_t length);
int32_t UcIfReadData(int32_t device, int32_t address, uint8_t *buffer, int32_t length);
int32_t UcIfWriteRomData(int32_t device, int32_t address, const uint8_t *data, int32_t length);
int32_t UcIfDownload(int32_t device, int32_t address, const uint8_t *data, int32_t length);
int32_t UcIfChangeActiveState(int32_t device, int32_t state);
int32_t UcIfReadCurrentProgram(int32_t device, int32_t *program);
int32_t UcIfReboot(int32_t device);
int32_t UcIfReadEncoder(int32_t *kind, int32_t *enterEdge, int32_t *value);
int32_t UcIfReadVersion(int32_t device, int32_t version[2]);

#ifdef __cplusplus
}
#endif

#endif
