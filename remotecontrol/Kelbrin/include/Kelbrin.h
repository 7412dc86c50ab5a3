/* GPIB device driver: the tester as a listener and talker on a GPIB board,
 * through the board library bound by name when the device opens. The I/O
 * layer runs the blocking calls (gets, puts, read, write) on its worker;
 * the device handler and the remote handler call the rest. Nothing links
 * this library: its users bind the entry points by name. */
#ifndef ORVELIN_KELBRIN_H
#define ORVELIN_KELBRIN_H

#include <stdint.h>

#include "port/handles.h"
#include "remote/RmtTransData.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Notice kinds of gpib_wai. */
#define GPIB_NOTICE_RLC 0
#define GPIB_NOTICE_GET 1
#define GPIB_NOTICE_DCL 2
#define GPIB_NOTICE_IFC 3
#define GPIB_NOTICE_SPAS 4
#define GPIB_NOTICE_BI 5
#define GPIB_NOTICE_BO 6

/* Status word bits (gpib_sta). */
#define GPIB_STATUS_TACS 0x02
#define GPIB_STATUS_LACS 0x04
#define GPIB_STATUS_ATN 0x20
#define GPIB_STATUS_LOK 0x40
#define GPIB_STATUS_REM 0x80

/* The named event through which the remote handler ends the session. */
#define GPIB_ENDSESSION_EVENT "_GPIB_ENDSESSION_EVENT_"

typedef int (*GPIB_APPLI)(int kind, void *data);

/* Board index 0-3 and read mode (1: a message ends at END only; 0: at LF),
 * written by the remote handler before the device opens. */
extern short Kelbrin_GpibEoi;
extern short Kelbrin_GpibIfName;

int gpib_open(void);
int gpib_close(void);
int gpib_ter(int mode);
int gpib_timer(int value);
int gpib_dac(void);
int gpib_rterm(short *mode);
int gpib_wterm(int mode);
int gpib_rom(char *mode);
int gpib_wom(int mode);
int gpib_rad(short *address);
int gpib_wad(int address);
int gpib_sta(short *status);
int gpib_rds(char *byte);
int gpib_wds(int byte);
int gpib_srq(int on);
int gpib_rtl(void);
int gpib_rmk(short *mask);
int gpib_wmk(int mask);
int gpib_wai(HWND window, UINT message, int kind);
int gpib_appli(GPIB_APPLI callback);
int gpib_write_accept_flag(int flag);
int gpib_read_accept_flag(short *flag);
int gpib_write_local_flag(int flag);
int gpib_read_local_flag(short *flag);
int gpib_read_llo_status(void);
/* The buffer address, or -2 when terminated or closing. */
intptr_t gpib_gets(char *buffer, int size, RMTTRANSDATA *block);
intptr_t gpib_puts(const char *text, int length);
/* The block's byte count, or -2. */
intptr_t gpib_read(char *buffer, int count, int size);
intptr_t gpib_write(const void *data, int count, int size);
int BinModeOn(void);

#ifdef __cplusplus
}
#endif

#endif
