/* Ethernet remote driver: a TCP listener for one controller at a time, with
 * the blocking reads and writes that the I/O layer's worker runs. */
#ifndef ORVELIN_ULVESTRA_H
#define ORVELIN_ULVESTRA_H

#include <stdint.h>

#include "port/handles.h"
#include "remote/RmtTransData.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Notice kinds of net_wai. */
#define NET_NOTICE_ACCEPT 2
#define NET_NOTICE_CLOSE 3

#define NET_DEFAULT_PORT 5001

int net_open(void);
int net_close(void);
int net_ter(int mode);
int net_timer(int value);
int net_rport(short *port);
int net_wport(int port);
int net_rterm(short *mode);
int net_wterm(int mode);
int net_rmod(short *mode);
int net_wmod(int mode);
int net_rmk(short *mask);
int net_wmk(int mask);
int net_wai(HWND window, UINT message, int kind);
/* The buffer address, or -2 when terminated or closing. */
intptr_t net_gets(char *buffer, int size, RMTTRANSDATA *block);
int net_puts(const char *text, int length);
int net_read(char *buffer, int count, int size);
int net_write(const void *data, int count, int size);
/* Clients are numbered from 1 as they are accepted. which 0: the client
 * accepted last; 1: the client whose bytes the last gets or read took (0
 * before any). A reply goes out only while the two are the same client, or
 * while nothing has been read yet. */
int net_rclient(int which, unsigned int *serial);

#ifdef __cplusplus
}
#endif

#endif
