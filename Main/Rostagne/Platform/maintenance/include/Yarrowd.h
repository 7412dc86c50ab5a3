/* Maintenance library: a unit controller's flash over the maintenance
 * protocol, the transceiver table and maintain record kept in memory, flash
 * images through the flash programmer, S-record conversion, and the local
 * serial-number and running-time record files.
 * Every export returns 0 on success or a negative result code. */
#ifndef ORVELIN_YARROWD_H
#define ORVELIN_YARROWD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SU_ERR_CONNECTION = -0x30001, /* no connection, or the controller closed it */
    SU_ERR_TIMEOUT = -0x30002,    /* no reply bytes in time */
    SU_ERR_MISMATCH_FLASH = -0x30004,
    SU_ERR_ARGUMENT = -0x30005,
    SU_ERR_FILE_OPEN = -0x30006,
    SU_ERR_FILE_WRITE = -0x30007,
    SU_ERR_FILE_READ = -0x30008,
    SU_ERR_SEND = -0x30009,
    SU_ERR_RECEIVE = -0x3000A,
    SU_ERR_REPLY = -0x3000B, /* the reply does not match the request */
    SU_ERR_MEMORY = -0x3000C,
    SU_ERR_SRECORD = -0x3000D, /* bad or empty S-record file */
    SU_ERR_PROGRAM = -0x30010  /* outside program not started or failed */
};

#define SU_TRANSCEIVER_TABLE_SIZE 29484
#define SU_MAINTAIN_RECORD_SIZE 776
#define SU_UNIT_INFO_SIZE 336

/* Four board-information words of the maintain record. */
typedef struct QVBOARDINFO {
    uint32_t dwInfo[4];
} QVBOARDINFO;

int32_t SuWriteBoardInfo(const QVBOARDINFO *info);
int32_t SuReadBoardInfo(QVBOARDINFO *info);
int32_t SuWriteMac(const uint8_t *mac);
int32_t SuReadMac(uint8_t *mac);
int32_t SuWriteTranceiver(const uint8_t *table);
int32_t SuReadTranceiver(uint8_t *table);
int32_t SuWriteUnitInfo(const uint32_t *value);
int32_t SuReadUnitInfo(uint8_t *area);
int32_t SuWritePlimsk(uint32_t value);

int32_t SuReadFlash(uint8_t *buffer, int32_t selector, uint32_t address, uint32_t length,
                    int32_t connectTimeoutMs, int32_t ioTimeoutMs);
int32_t SuWriteFlash(const uint8_t *data, int32_t selector, uint32_t address, uint32_t length,
                     int32_t connectTimeoutMs, int32_t ioTimeoutMs);
int32_t SuCheckFlash(int32_t selector, uint32_t address, uint32_t length, uint32_t reference,
                     int32_t connectTimeoutMs, int32_t ioTimeoutMs);
int32_t SuKillTasks(int32_t timeoutMs);
int32_t SuResetFPGA(int32_t timeoutMs);
int32_t SuSwitchFPGA(int32_t first, int32_t second, int32_t third, int32_t timeoutMs);

int32_t SuWriteAll(void);
int32_t SuReadAll(void);

int32_t SuWriteBinary2Flash(int32_t slot, int32_t crc, const char *path, int32_t connectTimeoutMs,
                            int32_t ioTimeoutMs);
int32_t SuWriteSformat2Flash(int32_t slot, int32_t crc, const char *path, int32_t connectTimeoutMs,
                             int32_t ioTimeoutMs);
int32_t SuWriteBinary2FlashWithNiosProgrammer(int32_t slot, int32_t go, const char *path);
int32_t SuWriteSformat2FlashWithNiosProgrammer(int32_t slot, int32_t go, const char *path);
int32_t SuConvertSformat2BinaryData(const char *srecordPath, const char *binaryPath);
int32_t SuConvertBinary2SformatData(int32_t slot, const char *binaryPath, const char *srecordPath);

int32_t SuWriteSerialNumber(const char *serial);
int32_t SuReadSerialNumber(char *serial);
int32_t SuReadPlimsk(uint32_t *count);
int32_t SuClearPlimsk(void);

#ifdef __cplusplus
}
#endif

#endif
