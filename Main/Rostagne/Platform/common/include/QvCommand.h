/* Command records handed to the main program's buttons and menus. Plain C
   records: they cross the manager's library border. */
#ifndef ORVELIN_HARROWIN_QVCOMMAND_H
#define ORVELIN_HARROWIN_QVCOMMAND_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An icon of a command. The manager hands out the icon resource number as
   the handle (null: no icon); the user interface resolves it to an image. */
typedef struct QvIconTag *HICON;

/* The record behind a command handle (the handle is a pointer to it). */
typedef struct QVCOMMANDID {
    uint32_t dwCommandID; /* command identifier */
    uint32_t dwOwnerKind; /* 0: the manager or a sub-manager; else an extension library */
} QVCOMMANDID;
typedef QVCOMMANDID *HQVCOMMAND;

/* Constant input of a command table. */
typedef struct QVCOMMANDDEF {
    uint32_t dwCommandID;
    uint32_t dwType;
    const char *lpszShortName;
    const char *lpszLongName;
    int32_t nEnable;
    int32_t nCheck;
    uint16_t wIcon;          /* icon of the command */
    uint16_t wIconUnchecked; /* shown while not checked */
    uint16_t wIconChecked;   /* shown while checked */
} QVCOMMANDDEF;

typedef struct _tagQVEXTENDCOMMANDINFO {
    uint32_t dwCommandID;
    uint32_t dwType;
    const char *lpszName; /* the short name */
    HICON hIcon;
} QVEXTENDCOMMANDINFO;

typedef struct _tagQVEXTENDCOMMANDSTATE {
    HICON hIcon;          /* checked icon when checked, else the unchecked one */
    const char *lpszText; /* the long name */
    int32_t nEnable;
    int32_t nCheck;
} QVEXTENDCOMMANDSTATE;

/* Parameter of event 10010 raised by a command table. */
typedef struct QVCOMMANDSTATECHANGE {
    uint32_t dwCommandID;
    int32_t nValue; /* the value as given by the caller */
    int32_t nNotify;
} QVCOMMANDSTATECHANGE;

#ifdef __cplusplus
}

#include <cstdint>

/* Icon handle <-> resource number. */
inline HICON QvIconFromResource(uint16_t resourceId)
{
    return reinterpret_cast<HICON>(static_cast<uintptr_t>(resourceId));
}
inline uint16_t QvIconResourceId(HICON icon)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(icon));
}
#endif

#endif
