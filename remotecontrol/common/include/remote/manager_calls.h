/* The application manager's entry points that the remote-control libraries
 * call on the handler thread. The manager defines them; the process that
 * loads the remote libraries supplies them (tests: a recording stand-in).
 * The references are weak, so that a program linking the libraries without
 * the manager still links: an entry point that is not there is null, and
 * the caller answers as a manager that does not know the command. */
#ifndef ORVELIN_REMOTE_MANAGER_CALLS_H
#define ORVELIN_REMOTE_MANAGER_CALLS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define REMOTE_MANAGER_CALL __attribute__((weak))

/* mode 0 a unit, 1 a unit with block data, 2 the continuation of a command
 * with a further block. *length: in the capacity of response, out the reply's
 * byte count. Returns 0 or a negative SCPI error number. */
REMOTE_MANAGER_CALL int32_t AmIfReqExeDem(int32_t mode, const char *message, void *blockData,
                                          uint32_t blockLength, int32_t moreUnits, int32_t *responseIsBinary,
                                          char *response, uint32_t *length, int32_t *pendingBlock);
/* type 0 block refused, 1 *IDN?, 2 *RST, 13 *TRG, 14 *OPT?; *length in/out. */
REMOTE_MANAGER_CALL int32_t AmIfRequestCommonCommand(uint32_t type, char *response, uint32_t *length);
REMOTE_MANAGER_CALL int32_t AmIfSetRemote(void);
REMOTE_MANAGER_CALL int32_t AmIfSetLocal(void);

#ifdef __cplusplus
}
#endif

#endif
