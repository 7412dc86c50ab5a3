/* IEEE 488.2 device handler: the transfer block and the status exports. */
#ifndef ORVELIN_ZAFFRIN_H
#define ORVELIN_ZAFFRIN_H

#include <stdint.h>

#include "remote/RmtTransData.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One SCPI status register of the application's table. */
typedef struct SCPI_REGDEF {
    uint16_t number;
    char name[14];      /* forms separated by "|", NUL-padded */
    uint16_t parent;    /* 0xFFFF: the status byte */
    uint16_t parentBit; /* summary bit in the parent's CONDition or the status byte */
    uint16_t ptrPreset;
    uint16_t ntrPreset;
} SCPI_REGDEF;

/* The values of one registered SCPI status register. */
typedef struct SCPI_REGVAL {
    uint16_t event;
    uint16_t enable;
    uint16_t ptr;
    uint16_t ntr;
    uint16_t condition;
} SCPI_REGVAL;

/* One (code, text) row of the application's error texts. */
typedef struct SCPI_ERRTEXT {
    int32_t code;
    const char *text;
} SCPI_ERRTEXT;

/* The one transfer block of the process. */
extern RMTTRANSDATA RmtTransData;

int i488_stb(void);
int i488_sre(int enable);
int i488_esr(int number, int bits);
int i488_ese(int number, int enable);
int i488_rqc(void);
int i488_error(int kind);
int scpi_regset(int preset, const SCPI_REGDEF *table, int count);
int scpi_mtbadr(const SCPI_ERRTEXT *table, int count);
/* Thread-safe: the manager calls it from its own thread. */
int scpi_setcdbit(int reg, int pattern, int set);
/* extra: a NUL-terminated additional text, or -1 for none. */
int scpi_qset(int code, intptr_t extra);
/* The response terminator: 0 line feed, 1 carriage return and line feed;
   -1 for any other mode (the terminator stays). */
int i488_wtc(int mode);
/* Reads the values of a registered register (the self-test's and the
   libraries' tests' view of what a controller reads with STATus queries);
   -1 for an unregistered register or a null record. */
int scpi_regval(int reg, SCPI_REGVAL *values);

#ifdef __cplusplus
}
#endif

#endif
