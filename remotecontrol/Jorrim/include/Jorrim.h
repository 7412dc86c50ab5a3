/* Remote handler: reads which remote interface is active, runs the device
 * handler on a thread of its own, turns its notices into calls of the
 * manager and serves the return-to-local request on a second thread. */
#ifndef ORVELIN_JORRIM_H
#define ORVELIN_JORRIM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Thread messages. */
#define RMT_MSG_LOCAL 0x1025
#define RMT_MSG_END_LOCAL 0x2005
#define RMT_MSG_END_HANDLER 0x2006

/* Active interface codes. */
#define RMT_IF_GPIB 0
#define RMT_IF_ETHERNET 2
#define RMT_IF_NONE 99

int RmtIfCreateModule(int unused);
int RmtIfExitModule(void);
int RmtIfSetLocal(void);
uint32_t RmtIfGetThreadID(void);
/* Self-test loopback through i488_send; *length in the capacity, out the
 * reply's length. 0 when i488_send returned 0, else 1. */
int RmtIfCommand(const char *command, char *response, int *length);
/* 0 opens the gate in front of every callback, 1 closes it. */
int RmtIfRst(int mode);
int RmtIfStatusCtrl(int reg, int pattern, int set);

#ifdef __cplusplus
}
#endif

#endif
