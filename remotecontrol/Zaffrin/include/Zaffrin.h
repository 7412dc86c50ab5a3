/* IEEE 488.2 device handler: the transfer block, the lifecycle and message
 * exchange exports and the status exports. Everything but scpi_setcdbit runs
 * on the thread that called i488_cre. */
#ifndef ORVELIN_ZAFFRIN_H
#define ORVELIN_ZAFFRIN_H

#include <stdint.h>

#include "port/handles.h"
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

/* Interfaces of i488_ini. */
#define I488_IF_GPIB 0
#define I488_IF_RS232C 1
#define I488_IF_ETHERNET 2
#define I488_IF_SELFTEST 3

/* Operating states. */
#define I488_OP_STOP 0
#define I488_OP_RUN 1
#define I488_OP_INI 2
#define I488_OP_RESET 3
#define I488_OP_TER 4
#define I488_OP_DEL 5
#define I488_OP_DEADLOCK 7

/* Notice kinds passed to the application callback. */
#define I488_NOTICE_TURN 0
#define I488_NOTICE_REMOTE 1
#define I488_NOTICE_LOCAL 2
#define I488_NOTICE_RST 3
#define I488_NOTICE_TRG 4
#define I488_NOTICE_ERROR 5
#define I488_NOTICE_COMM_ERROR 6

/* The record passed with each notice: the notice word (detail code, flag
 * bits, interface in the top bits) and three words about the current unit. */
typedef struct I488_NOTICE_RECORD {
    uint32_t word;
    uint32_t unit[3];
} I488_NOTICE_RECORD;

typedef int (*I488_APPLI)(int kind, const void *notice);

/* Lifecycle. */
int i488_cre(void);
int i488_ini(int interface_, int address);
int i488_ena(void);
int i488_ter(void);
int i488_del(int mode);
int i488_rei(int interface_);
int i488_urq(void);
int i488_wad(int address);
int i488_wport(int port);
int i488_rport(short *port);
int i488_wspd(int value);
int i488_wmod(int value);

/* Message exchange. */
int i488_appli(I488_APPLI callback);
int i488_cmd(int mask);
int i488_puts(int unused, const char *text);
int i488_write(int unused, const void *data, int count, int size);
int i488_blk(int kind, void *data, int length, int extra);
/* Self-test: one program message; *length in the capacity of response
 * (text and NUL), out the reply's length. */
int i488_send(const char *command, char *response, int *length);
int i488_mem(int a, int b);

HWND GetMYWINDID(int index);
int Send_PostMessage(int index, UINT message, WPARAM wParam, LPARAM lParam);
void Save_RecvData(int a, int b);
/* Stores the address of a 1,024-byte test buffer in *out. */
int Test_Display(int a, int value, void **out);
void **GetBinWork(void **out);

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
