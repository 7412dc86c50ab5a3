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
    QV_CM_REFUSED = 1002, /* a count, size or argument refused before sending */
    QV_CM_UNKNOWN_HANDLE = 1003,
    QV_CM_CAPACITY = 1004, /* the caller's room is too small */
    QV_CM_MISMATCH = 1005, /* the reply does not fit the request */
    QV_CM_FPGA_SWITCH_DISABLED = 1006,
    /* Communication: start-up and ping (1102 to 1104 stay inside the build). */
    QV_CM_NO_ICMP = 1101,
    QV_CM_PING_EVENT_EXISTS = 1102,
    QV_CM_PING_NOT_STARTED = 1103,
    QV_CM_PING_NO_REPLY = 1104,
    /* Communication: sockets and connections. */
    QV_CM_NO_SOCKET_LIBRARY = 1201,
    QV_CM_NO_SOCKET = 1202,
    QV_CM_NOT_OPENED = 1203,     /* no socket opened, or its connect not started */
    QV_CM_CONNECT_FAILED = 1204, /* the connect or the initial accept failed */
    QV_CM_SOCKET_ERROR = 1205,
    QV_CM_TIMEOUT = 1206,
    QV_CM_CLOSED = 1207, /* closed by the peer; any other USB error */
    QV_CM_SHORT_SEND = 1208,
    QV_CM_SHORT_RECEIVE = 1209,
    QV_CM_NOT_CONNECTED = 1210, /* not connected; USB device not open */
    /* Communication: the unit's own results -1 to -4, then large-data reports. */
    QV_CM_UNIT_RESULT_1 = 1301,
    QV_CM_UNIT_RESULT_2 = 1302,
    QV_CM_UNIT_RESULT_3 = 1303,
    QV_CM_UNIT_RESULT_4 = 1304,
    QV_CM_TRANSFER_PROGRESS = 1305,
    QV_CM_TRANSFER_CANCELLED = 1306,
    /* Manager connect answers of the sub-managers. */
    QV_AM_CONNECT_SKIP = 404,
    QV_AM_CONNECT_QUIET_END = 405,
    QV_AM_CONNECT_EXIT = 406
};

#ifdef __cplusplus
}
#endif

#endif
