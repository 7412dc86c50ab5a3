/* Types that cross library borders as plain C: the composition handles,
 * the window handle type and the shared result codes. Records built from
 * these keep their field order and widths; handles and pointers are native. */
#ifndef ORVELIN_QVTYPES_H
#define ORVELIN_QVTYPES_H

#include <stdint.h>

#include "port/handles.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque composition handles: the address of the node that owns the record. */
typedef struct QvUnitNode *HQVUNIT;
typedef struct QvSlotNode *HQVSLOT;
typedef struct QvChannelNode *HQVCHANNEL;
typedef struct QvConnectionNode *HQVCONNECTION;

typedef int32_t QVRESULT;

enum {
    QV_OK = 0,
    /* Communication: general and argument errors. */
    QV_CM_GENERAL = 1001,
    QV_CM_REFUSED = 1002,
    QV_CM_UNKNOWN_HANDLE = 1003,
    QV_CM_CAPACITY = 1004,
    QV_CM_MISMATCH = 1005,
    QV_CM_FPGA_SWITCH_DISABLED = 1006,
    /* Manager connect answers of the sub-managers. */
    QV_AM_CONNECT_SKIP = 404,
    QV_AM_CONNECT_QUIET_END = 405,
    QV_AM_CONNECT_EXIT = 406
};

#ifdef __cplusplus
}
#endif

#endif
