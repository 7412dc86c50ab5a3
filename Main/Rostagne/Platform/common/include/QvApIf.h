/* The manager's view of a module-application plug-in: the records the
   plug-in hands out, the signatures of its ApIf* entry points and the table
   of the names the manager binds. */
#ifndef ORVELIN_HARROWIN_QVAPIF_H
#define ORVELIN_HARROWIN_QVAPIF_H

#include "QvRemoteCodes.h"
#include "QvTypes.h"
#include "port/handles.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fixes the binary contract between the manager and a plug-in: the manager binds entry points by
   the names in kQvApIfEntries and calls them through the PFNAPIF types, which stand in the same
   order as the table. Channel handles pick the module channel a call is about. Records travel both
   ways: some come back by pointer, such as QVWINDOWINFO, while others are filled in the caller's
   memory, such as QVPARAMINFO. Parameters are listed by count, then index to ID, and from there on
   addressed by ID. Since both sides are compiled separately, a changed field or signature must be
   rebuilt on both. */
typedef struct QVAPPINFO {
    uint32_t dwApplicationID;
    const char *lpszApplicationName;
    const char *lpszVersion;
    const char *lpszCreatedDate;
    const char *lpszCopyright;
} QVAPPINFO;

/* ApIfGetWindowInfo returns this record by pointer and the entry table has no call that gives it
   back, so the manager reads it and must not free it. */
typedef struct QVWINDOWINFO {
    HWND hWindow;
    uint32_t lWindowSize;
    const char *lpszTitle;
    uint32_t crTitleColor;
} QVWINDOWINFO;

/* With natural alignment a padding byte follows each of the two byte fields: the fields lie at
   offsets 0, 2, 4, 6 and 8 and the record takes 10 bytes. Packing it on one side only would shift
   every word after the first byte. */
typedef struct QVMODULESTATE {
    uint8_t byChannelState;
    uint16_t wChannelCond;
    uint16_t wChannelErr;
    uint8_t byMainFrameCond;
    uint16_t wMainFrameErr;
} QVMODULESTATE;

/* The three formats each have their own flag and extension, so one data type can offer several at
   once. ApIfFileSave and ApIfFileOpen take a pointer to this record, not the index it was fetched
   with. */
typedef struct QVFILEDATATYPEINFO {
    uint32_t dwDataTypeID;
    const char *lpszDataTypeName;
    int32_t bBinaryFileType;
    int32_t bTextFileType;
    int32_t bCSVFileType;
    const char *lpszBinaryFileExtension;
    const char *lpszTextFileExtension;
    const char *lpszCSVFileExtension;
    int32_t bSaveEnable;
    int32_t bOpenEnable;
    int32_t bAllModule;
} QVFILEDATATYPEINFO;

typedef struct QVTIMEINFO {
    uint16_t usHr;
    uint16_t usMin;
    uint16_t usSec;
} QVTIMEINFO;

/* Module parameters. A value entry of the value-list calls. */
typedef struct QVPARAMVALUE {
    HQVCHANNEL hChannel;
    uint32_t dwParameterID;
    int32_t nIndex;
    /* The list calls take const entries, but that protects only this pointer, not the bytes behind
       it; a callee that must not change the value gets no help from the compiler. */
    void *lpValue;
    uint32_t dwSize; /* bytes at lpValue */
} QVPARAMVALUE;

/* A parameter's description as its plug-in fills it. */
typedef struct QVPARAMINFO {
    uint32_t dwKind; /* 1 signed, 2 unsigned */
    uint32_t dwParameterID;
    uint32_t dwSize;
    uint32_t adwReserved1[3];
    uint32_t adwPairA[2];
    uint32_t adwPairB[2];
    int32_t bEnable;
    int32_t bVisible;
    uint32_t dwReserved2;
    uint32_t dwWordC;
    uint32_t dwWordD;
    uint32_t dwReserved3;
    uint32_t dwWordE;
    uint32_t adwReserved4[4];
    const char *const *lpEntryTexts;
    int32_t nEntryCount;
    /* Rounded up to whole bytes: 10 entries need 2 bytes, and entry 9 is looked up in byte 9/8 =
       1. */
    const uint8_t *lpOfferedMask; /* bit i in byte i/8, nEntryCount bits */
    uint32_t adwReserved5[4];
} QVPARAMINFO;

/* Which parts of a change record are set. */
#define QVPARAM_CHANGE_VALUE 0x001u
/* Each flag is a bit of its own, so one record can report several parts: 0x001 | 0x008 = 0x009
   means the value and the enable state. A new part needs the next free bit, 0x200. */
#define QVPARAM_CHANGE_PAIR_A 0x002u
#define QVPARAM_CHANGE_PAIR_B 0x004u
#define QVPARAM_CHANGE_ENABLE 0x008u
#define QVPARAM_CHANGE_VISIBLE 0x010u
#define QVPARAM_CHANGE_WORD_C 0x020u
#define QVPARAM_CHANGE_WORD_D 0x040u
#define QVPARAM_CHANGE_MASK 0x080u
#define QVPARAM_CHANGE_WORD_E 0x100u

/* One parameter's change. */
typedef struct QVPARAMCHANGE {
    /* Only the parts named here may be read from the record. The channel, the ID, the index and
       dwSize have no bit of their own. */
    uint32_t dwFlags;
    HQVCHANNEL hChannel;
    uint32_t dwParameterID;
    int32_t nIndex;
    uint32_t dwSize;
    void *lpValue;
    uint32_t adwPairA[2];
    uint32_t adwPairB[2];
    int32_t bEnable;
    int32_t bVisible;
    uint32_t dwWordC;
    uint32_t dwWordD;
    /* The record carries no entry count, so the number of mask bits has to come from nEntryCount
       in the parameter's QVPARAMINFO. */
    const uint8_t *lpOfferedMask;
    uint32_t dwWordE;
} QVPARAMCHANGE;

/* The changes of one channel. */
typedef struct QVPARAMCHANGELIST {
    int32_t nCount;
    QVPARAMCHANGE *lpChanges;
} QVPARAMCHANGELIST;

/* The option carries the main window handle: pointer-sized, so a handle is
 * never cut. */
typedef int32_t (*PFNAPIFCREATE)(uintptr_t option);
typedef int32_t (*PFNAPIFEXIT)(void);
typedef int32_t (*PFNAPIFBINDMODULE)(HWND parent, int32_t count, HQVCHANNEL *channels);
typedef QVWINDOWINFO *(*PFNAPIFGETWINDOWINFO)(HQVCHANNEL channel);
typedef int32_t (*PFNAPIFFOCUSJUMP)(uint32_t unused);
typedef QVAPPINFO *(*PFNAPIFAPPLICATIONINFO)(void);
typedef QVMODULESTATE *(*PFNAPIFGETMODULESTATE)(HQVCHANNEL channel);
typedef int32_t (*PFNAPIFISUSABLEFUNCTION)(HQVCHANNEL channel, uint32_t code);
/* Takes the same channel and code as the usable and enable queries, so a caller can ask both
   before it runs the function. */
typedef int32_t (*PFNAPIFUSEFUNCTION)(HQVCHANNEL channel, uint32_t code, void *param, uint32_t unused);
typedef int32_t (*PFNAPIFISENABLEFUNCTION)(HQVCHANNEL channel, uint32_t code);
/* The remote-command entry points answer 0 or a negative SCPI error
   (QvRemoteCodes.h). */
typedef int32_t (*PFNAPIFREMOTECONTROL)(HQVCHANNEL channel, const char *command, char *reply,
                                        int32_t *length);
/* The block comes with an explicit length, so it need not end at a zero byte. Whether the reply is
   binary is told through responseIsBinary; a binary reply must not be handled as a C string. */
typedef int32_t (*PFNAPIFREQEXEDEM)(HQVCHANNEL channel, int32_t mode, const char *unit, const void *block,
                                    int32_t blockLength, int32_t *responseIsBinary, char *reply,
                                    int32_t *length, int32_t *pending);
typedef int32_t (*PFNAPIFGETPARAMETERCOUNT)(HQVCHANNEL channel);
/* Turns a position below ApIfGetParameterCount into an ID. The ID is returned signed but passed on
   as uint32_t, and the description and value calls expect it, not the position. */
typedef int32_t (*PFNAPIFGETPARAMETERID)(HQVCHANNEL channel, int32_t index);
typedef int32_t (*PFNAPIFGETPARAMETERINFO)(HQVCHANNEL channel, uint32_t id, QVPARAMINFO *info);
/* *size: in the capacity, out the bytes written. */
typedef int32_t (*PFNAPIFGETPARAMETERVALUE)(HQVCHANNEL channel, uint32_t id, int32_t index, void *value,
                                            uint32_t *size);
typedef int32_t (*PFNAPIFUPDATEPARAMETERVALUE)(HQVCHANNEL channel, uint32_t id, int32_t index,
                                               const void *value, uint32_t size);
typedef int32_t (*PFNAPIFUPDATEPARAMETERVALUELIST)(const QVPARAMVALUE *entries, int32_t count);
/* Has exactly the signature of the update call, as do the two list calls with each other. The
   compiler therefore cannot notice if the two names are bound the wrong way round. */
typedef int32_t (*PFNAPIFSETPARAMETERVALUE)(HQVCHANNEL channel, uint32_t id, int32_t index, const void *value,
                                            uint32_t size);
typedef int32_t (*PFNAPIFSETPARAMETERVALUELIST)(const QVPARAMVALUE *entries, int32_t count);
typedef int32_t (*PFNAPIFCHANGEPARAMETER)(HQVCHANNEL channel, QVPARAMCHANGELIST *changes);
typedef int32_t (*PFNAPIFGETFILEDATATYPECOUNT)(HQVCHANNEL channel);
typedef QVFILEDATATYPEINFO *(*PFNAPIFGETFILEDATATYPEINFO)(HQVCHANNEL channel, int32_t index);
typedef int32_t (*PFNAPIFFILESAVE)(HQVCHANNEL channel, void *file, const char *path,
                                   QVFILEDATATYPEINFO *type);
typedef int32_t (*PFNAPIFFILEOPEN)(HQVCHANNEL channel, void *file, const char *path,
                                   QVFILEDATATYPEINFO *type);
typedef int32_t (*PFNAPIFGETPRINTTYPECOUNT)(HQVCHANNEL channel);
typedef int32_t (*PFNAPIFGETPRINTTYPEINFO)(HQVCHANNEL channel, int32_t index);
typedef int32_t (*PFNAPIFPRINT)(HQVCHANNEL channel, int32_t index, void *param);
/* Returns nothing, like the other two notifications, so a plug-in has no way to refuse or report a
   failure here. */
typedef void (*PFNAPIFNOTIFYACTIVESTATE)(HQVCHANNEL channel, int32_t active);
typedef int32_t (*PFNAPIFPRETRANSLATEMESSAGE)(MSG *message);
typedef void (*PFNAPIFNOTIFYCOMPOSITIONCHANGE)(void *first, void *second);
typedef void (*PFNAPIFNOTIFYSTARTUPFINISHED)(HQVCHANNEL channel);
typedef int32_t (*PFNAPIFGETMODULECURRENTTIME)(HQVCHANNEL channel, QVTIMEINFO *time);

#ifdef __cplusplus
}

#include <array>

/* Tells an entry that every plug-in must export from one it may lack. Four of the 33 are optional,
   among them ApIfReqExeDem, so their pointers need a null check before a call. The array size is
   fixed: removing a line without lowering 33 leaves a last entry with a null name. */
struct QvApIfEntry {
    const char *name;
    bool required;
};

/* The entry points the manager binds, in the order of its bound record. */
inline constexpr std::array<QvApIfEntry, 33> kQvApIfEntries{{
    {"ApIfCreate", true},
    {"ApIfExit", true},
    {"ApIfBindModule", true},
    {"ApIfGetWindowInfo", true},
    {"ApIfFocusJump", true},
    {"ApIfApplicationInfo", true},
    {"ApIfGetModuleState", true},
    {"ApIfIsUsableFunction", true},
    {"ApIfUseFunction", true},
    {"ApIfIsEnableFunction", true},
    {"ApIfRemoteControl", true},
    {"ApIfReqExeDem", false},
    {"ApIfGetParameterCount", true},
    {"ApIfGetParameterID", true},
    {"ApIfGetParameterInfo", true},
    {"ApIfGetParameterValue", true},
    {"ApIfUpdateParameterValue", true},
    {"ApIfUpdateParameterValueList", true},
    {"ApIfSetParameterValue", true},
    {"ApIfSetParameterValueList", true},
    {"ApIfChangeParameter", true},
    {"ApIfGetFileDataTypeCount", true},
    {"ApIfGetFileDataTypeInfo", true},
    {"ApIfFileSave", true},
    {"ApIfFileOpen", true},
    {"ApIfGetPrintTypeCount", true},
    {"ApIfGetPrintTypeInfo", true},
    {"ApIfPrint", true},
    {"ApIfNotifyActiveState", true},
    {"ApIfPreTranslateMessage", true},
    {"ApIfNotifyCompositionChange", false},
    {"ApIfNotifyStartupFinished", false},
    {"ApIfGetModuleCurrentTime", false},
}};
#endif

#endif
