/* The manager library's interface: 184 plain C functions that the main
 * program, the module-application plug-ins and the remote-control libraries
 * bind by name. Handles and pointers are native; records returned by pointer
 * belong to the manager or the owning plug-in. */
#ifndef ORVELIN_HARROWIN_AMIF_H
#define ORVELIN_HARROWIN_AMIF_H

#include <stdint.h>

#include "CmIf.h"
#include "QvApIf.h"
#include "QvCommand.h"
#include "QvFrontPanel.h"
#include "QvRemoteCodes.h"
#include "QvTypes.h"
#include "QvVersionInfo.h"
#include "port/handles.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Event receivers (same types as the event manager's). */
typedef int (*QVEVENTRECEIVERPROC)(void *userValue, DWORD eventId, void *parameter);
typedef int (*QVBUSYINTERVALPROC)(void *userValue, int parameter);

/* Life cycle and message hook */
int32_t AmIfCreate(uint32_t createMode, HWND mainWindow);
int32_t AmIfConnectDevice(HWND moduleFrame);
int32_t AmIfDisconnectDevice(void);
int32_t AmIfExit(void);
int32_t AmIfIsAppInitialized(void);
int32_t AmIfIsStartUp(void);
uint32_t AmIfGetCreateMode(void);
HWND AmIfGetMainWindowHandle(void);
int32_t AmIfPreTranslateMessage(MSG *message);
void AmIfNotifyMainWindowEnable(int32_t enable);
void AmIfNotifyConnectionLost(uintptr_t value1, uintptr_t value2);

/* Commands */
int32_t AmIfGetCommandCount(void);
HQVCOMMAND AmIfGetCommandID(int32_t index);
HQVCOMMAND AmIfGetCommandID_ByDllName(const char *dllName, uint32_t commandId);
QVEXTENDCOMMANDINFO *AmIfGetCommandInfo(HQVCOMMAND command);
QVEXTENDCOMMANDSTATE *AmIfGetCommandState(HQVCOMMAND command);
int32_t AmIfExecCommand(HQVCOMMAND command);

/* Channels and module applications */
HQVCHANNEL *AmIfGetChannelList(int32_t *count);
HQVCHANNEL *AmIfGetPairChannel(HQVCHANNEL channel, int32_t *count);
HQVCHANNEL AmIfGetTemporaryChannelHandle(void);
int32_t AmIfFreeTemporaryChannelHandle(HQVCHANNEL channel);
int32_t AmIfSetVisibleChannel(HQVCHANNEL first, HQVCHANNEL second);
int32_t AmIfGetVisibleChannel(HQVCHANNEL *first, HQVCHANNEL *second);
int32_t AmIfNotifyActiveChannel(HQVCHANNEL channel);
int32_t AmIfIsUsableChannel(HQVCHANNEL channel);
void *AmIfGetAppDllHandle(HQVCHANNEL channel);
QVWINDOWINFO *AmIfGetWindowInfo(HQVCHANNEL channel);
QVMODULESTATE *AmIfGetModuleState(HQVCHANNEL channel);
int32_t AmIfIsUsableFunction(HQVCHANNEL channel, uint32_t code);
int32_t AmIfUseFunction(HQVCHANNEL channel, uint32_t code, void *param, uint32_t unused);
int32_t AmIfIsEnableFunction(HQVCHANNEL channel, uint32_t code);
int32_t AmIfUpdateParameter(const QVPARAMVALUE *entries, int32_t count);
int32_t AmIfGetModuleParameterInfo(HQVCHANNEL channel, uint32_t id, QVPARAMINFO *info);
/* *size: in the capacity, out the bytes written. */
int32_t AmIfGetModuleParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index, void *value,
                                    uint32_t *size);
int32_t AmIfUpdateModuleParameterValue(HQVCHANNEL channel, uint32_t id, int32_t index, const void *value,
                                       uint32_t size);
int32_t AmIfUpdateModuleParameterValueList(const QVPARAMVALUE *entries, int32_t count);
int32_t AmIfShowModuleCheckDlg(uintptr_t unused);
uint32_t AmIfGetDisconnectedUnitInfo(void);
int32_t AmIfIsVersionMissmatchUnit(HQVUNIT unit);
int32_t AmIfIsVersionMissmatchSlot(HQVSLOT slot);

/* Files and screen copy */

/* The check a caller hands to the file dialogs: called with the dialog, the
 * request record and the caller's value once every check of the dialog has
 * passed; non-zero lets the dialog close with OK, zero keeps it open. */
typedef BOOL (*QVFILEDIALOGCHECKPROC)(HWND dialog, void *request, uint32_t userData);

/* One module offered by a file dialog. */
typedef struct QVFILEDIALOGMODULE {
    HQVCHANNEL hChannel;                  /* the channel that stands for the module */
    uint32_t dwDataTypeCount;             /* number of data-type records */
    QVFILEDATATYPEINFO **lppDataTypeInfo; /* dwDataTypeCount pointers */
} QVFILEDIALOGMODULE;

/* The request of AmIfFileOpenDialog and AmIfFileOpenDialogEx. */
typedef struct QVFILEOPENDIALOGINFO {
    uint32_t dwModuleCount;          /* in: module entries */
    QVFILEDIALOGMODULE **lppModule;  /* in: dwModuleCount pointers */
    BOOL bShowModule;                /* in: show the Modules selector */
    BOOL bAllowNotExist;             /* in: a missing file may be confirmed */
    BOOL bConfirmNotExist;           /* in: ask before confirming one */
    QVFILEDIALOGCHECKPROC lpfnCheck; /* in: or NULL */
    uint32_t dwUserData;             /* in: handed to lpfnCheck */
    HQVCHANNEL hSelectChannel;       /* out: the chosen module entry's channel or NULL */
    char szFilePath[260];            /* out: the full path chosen */
    QVFILEDATATYPEINFO stDataType;   /* out: all zero except bOpenEnable = 1 */
} QVFILEOPENDIALOGINFO;

/* The request of AmIfFileSaveDialog. */
typedef struct QVFILESAVEDIALOGINFO {
    uint32_t dwModuleCount;          /* in: module entries */
    QVFILEDIALOGMODULE **lppModule;  /* in: dwModuleCount pointers */
    BOOL bShowRange;                 /* in: show the Range group */
    BOOL bShowModule;                /* in: show the Modules selector */
    BOOL bShowDataType;              /* in: show the Data Type selector */
    BOOL bShowFileType;              /* in: show the File Type selector */
    BOOL bAllowOverwrite;            /* in: an existing file may be chosen */
    BOOL bConfirmOverwrite;          /* in: ask before overwriting it */
    BOOL bAllowReadOnly;             /* in: an existing read-only file may be chosen */
    BOOL bConfirmReadOnly;           /* in: ask before replacing it */
    QVFILEDIALOGCHECKPROC lpfnCheck; /* in: or NULL */
    uint32_t dwUserData;             /* in: handed to lpfnCheck */
    BOOL bAllModule;                 /* in, out: 1 "All", 0 "Single Module" */
    HQVCHANNEL hSelectChannel;       /* out: the chosen module entry's channel or NULL */
    char szFilePath[260];            /* out: the full path chosen */
    QVFILEDATATYPEINFO stDataType;   /* out: the chosen data and file type */
} QVFILESAVEDIALOGINFO;

int32_t AmIfFileSaveDialog(QVFILESAVEDIALOGINFO *request);
int32_t AmIfFileOpenDialog(QVFILEOPENDIALOGINFO *request);
int32_t AmIfFileOpenDialogEx(QVFILEOPENDIALOGINFO *request, const char *startPath);
int32_t AmIfBeginSaveFile(const char *path, void **file);
int32_t AmIfBeginOpenFile(const char *path, void **file);
int32_t AmIfWriteFile(void *file, const void *buffer, uint32_t length);
int32_t AmIfReadFile(void *file, void *buffer, uint32_t length);
int32_t AmIfEndFile(void *file);
void *AmIfGetFileStatus(void *file);
int32_t AmIfExecuteScreenCopy(void *bitmap);

/* Remote control, panel lock and status registers */
int32_t AmIfSetPanelLock(int32_t lock);
int32_t AmIfIsPanelLock(void);
int32_t AmIfSetLocal(void);
int32_t AmIfSetRemote(void);
int32_t AmIfIsRemote(void);
int32_t AmIfSetResultDisplay(int32_t resultDisplay);
int32_t AmIfIsResultDisplay(void);
int32_t AmIfRegistModalDlgHandle(HWND window);
int32_t AmIfReleaseModalDlgHandle(HWND window);
/* Remote program messages: *length is the response capacity on entry and
   the response length on return; the result is 0 or a negative SCPI error
   (QvRemoteCodes.h). */
int32_t AmIfRemoteCommand(const char *commands, char *response, DWORD *length, BOOL keepPath);
/* mode 0 a unit, 1 a unit with a binary block, 2 the continuation of a
   pending response; moreUnits: the unit ended at ";". */
int32_t AmIfReqExeDem(int32_t mode, const char *message, void *blockData, DWORD blockLength, BOOL moreUnits,
                      int32_t *responseIsBinary, char *response, DWORD *length, int32_t *pending);
int32_t AmIfRequestCommonCommand(DWORD type, char *response, DWORD *length);
/* The operation status register: reg 0x101 event, 0x102 enable, 0x103
   positive and 0x104 negative transition, 0x105 condition; 1, or 0 for a
   number that names no register. The block of AmIfGetStatusMemory (reg
   0x100 only): five 16-bit values, event, enable, positive, negative,
   condition. */
int32_t AmIfSetStatusRegister(uint32_t reg, uint16_t value);
int32_t AmIfGetStatusRegister(uint32_t reg, uint16_t *value);
int32_t AmIfSetStatusBit(uint32_t reg, uint16_t bits, int32_t set);
int32_t AmIfGetStatusBit(uint32_t reg, uint16_t bits, int32_t *result);
int32_t AmIfSetSharedStatusBit(uint32_t owner, uint16_t bits, int32_t set);
int32_t AmIfGetStatusMemory(uint32_t reg, void *block);

/* Events, LEDs, status text and buzzer */
int32_t AmIfAddEventReceiver(QVEVENTRECEIVERPROC receiver, void *userValue);
int32_t AmIfRemoveEventReceiver(QVEVENTRECEIVERPROC receiver, void *userValue);
int32_t AmIfSendEvent(uint32_t eventId, void *parameter);
int32_t AmIfAddBusyIntervalEventReceiver(QVBUSYINTERVALPROC receiver, void *userValue);
int32_t AmIfRemoveBusyIntervalEventReceiver(QVBUSYINTERVALPROC receiver, void *userValue);
int32_t AmIfSendBusyIntervalEvent(int32_t parameter);
int32_t AmIfAccelerateUpdateTimer(void);
int32_t AmIfSetLEDStatus(uint32_t ledId, int32_t status);
int32_t AmIfGetLEDStatus(uint32_t ledId, int32_t *status);
int32_t AmIfSetSatusMessage(const char *text);
const char *AmIfGetSatusMessage(void);
int32_t AmIfSetBuzzerSetting(int32_t setting);
int32_t AmIfGetBuzzerSetting(void);

/* The value pop-ups' records (AmIfShowCursorKeypadWindow,
 * AmIfShowSelectWindow). They stay the caller's for the whole call.
 *
 * The cursor keypad's notice: the request's parameter id, bFinal (always 0)
 * and the value the operator has just set. On the window's stack, valid
 * during the callback only. */
typedef struct QVCURSORKEYPADNOTICE {
    uint32_t dwParamID;
    uint32_t bFinal;
    int64_t llValue;
} QVCURSORKEYPADNOTICE;

/* Called for every accepted value during the run; its result is not used. */
typedef int32_t (*QVCURSORKEYPADCALLBACK)(const QVCURSORKEYPADNOTICE *notice, void *userData);

/* Number bases of dwValueType (binary is tested first); bits 16 to 27 carry
 * the unit's scale, bits 0 to 15 its base unit. */
#define QVKEYPAD_DECIMAL 0x00000000u
#define QVKEYPAD_HEX 0x20000000u
#define QVKEYPAD_BINARY 0x10000000u

/* Every value counts units of 10 to the power minus dwPrecision. The window
 * writes only llValue. */
typedef struct QVCURSORKEYPADINFO {
    uint32_t dwSignKind;    /* 1 when llMinimum is negative, else 2; not read */
    uint32_t dwParamID;     /* handed back in every notice */
    uint32_t bClampToRange; /* nonzero: a typed value outside the range is clamped */
    uint32_t dwReserved1;
    int64_t llMinimum;
    int64_t llMaximum;
    const char *lpszTitle; /* or NULL */
    uint32_t dwValueType;  /* QVKEYPAD_* | scale | base unit */
    uint32_t dwPrecision;
    uint32_t dwStep;
    uint32_t dwScaleKeys; /* scale bits offered as unit keys; 0: none */
    uint32_t dwReserved2;
    int64_t llDefault; /* anchors the step grid */
    int64_t llValue;   /* in: the current value; every accepted change lands here */
    QVCURSORKEYPADCALLBACK lpfnNotify;
    void *lpUserData;
    HWND hOwner; /* not used: the main window owns the window */
} QVCURSORKEYPADINFO;

/* The select window's request. Bit (i mod 8) of byte (i div 8) of
 * lpEnableBits is set when item i is enabled; NULL: all are. */
#define QVSELECTWINDOW_ALIGNMENT 0x300u

typedef struct QVSELECTWINDOWINFO {
    uint32_t dwParamID; /* copied into the answer */
    const char *lpszTitle;
    const char *const *lplpszItems; /* nItemCount texts; "\n" splits a label into two lines */
    int32_t nItemCount;             /* 1 to 50 */
    const uint8_t *lpEnableBits;
    uint32_t dwReserved;
    int64_t llDefaultIndex;  /* -1 when the default item is not listed; not read */
    int32_t nColumns;        /* buttons per row; 0: one row */
    int32_t nMaxLabelLength; /* longest label line in bytes; 0 or above 250: 250 */
    int64_t llCurrentIndex;  /* the item whose button gets the focus (low 32 bits) */
    uint32_t dwAlignment;    /* 0x100 left, 0x200 right, else centred */
} QVSELECTWINDOWINFO;

/* Its answer: dwParamID is set before the window opens; llSelectedIndex is
 * written only when an item is chosen. */
typedef struct QVSELECTWINDOWRESULT {
    uint32_t dwParamID;
    uint32_t dwReserved;
    int64_t llSelectedIndex;
} QVSELECTWINDOWRESULT;

/* User-interface services */
int32_t AmIfMessageBox(HWND owner, const char *text, const char *caption, uint32_t style);
int32_t AmIfInputString(HWND owner, char *text, uint32_t size);
int32_t AmIfRegistFrontPanelEvent(QVFRONTPANELEVENTPROC receiver, void *userValue);
int32_t AmIfReleaseFrontPanelEvent(QVFRONTPANELEVENTPROC receiver, void *userValue);
int32_t AmIfNotifyFrontPanelEvent(int32_t key);
int32_t AmIfShowCursorKeypadWindow(void *request);
int32_t AmIfShowSelectWindow(void *request, void *result);
void *AmIfGetCommonBitmapHandle(uint32_t bitmapId);
int32_t AmIfWriteOpelogComment(const char *text, int32_t kind);
int32_t AmIfNotifyOpelogCommand(void *slotOrChannel, const char *text);
int32_t AmIfIsOpelogEnabled(void);

/* Extension libraries */
void *AmIfGetExtDllHandle(const char *dllName);

/* Version information: AmIfGetFPGAFileInfo, AmIfGetFirmFileInfo,
 * AmIfGetUSBFirmVersionInfo and AmIfCompareFileVersion, in QvVersionInfo.h. */

/* Hardware access: the communication library's function of the same name. */
int32_t AmIfConnectionDisconnect(HQVCONNECTION connection);
int32_t AmIfConnectionReconnect(HQVCONNECTION connection);
struct QVCOMPOSITEINFO *AmIfGetCompositionInfo(void);
struct QVUNITINF *AmIfGetUnitInfo(void *unitSlotOrChannel);
struct QVSLOTINFO *AmIfGetSlotInfo(void *slotOrChannel);
struct QVCHANNELINFO *AmIfGetChannelInfo(HQVCHANNEL channel);
struct QVLOGICINFO *AmIfGetLogicInfo(void *slotChannelOrConnection);
HQVUNIT AmIfGetUnit(void *unitSlotOrChannel);
HQVSLOT AmIfGetSlot(void *slotOrChannel);
HQVCONNECTION AmIfGetConnection(void *slotOrChannel);
int32_t AmIfModuleSend(HQVCONNECTION connection, const void *buffer, uint32_t length, uint32_t timeoutMs,
                       uint32_t *sent);
int32_t AmIfModuleReceive(HQVCONNECTION connection, void *buffer, uint32_t length, uint32_t timeoutMs,
                          uint32_t *received);
int32_t AmIfWriteModuleName(HQVCONNECTION connection, uint32_t module, const char *name);
int32_t AmIfReadModuleName(HQVCONNECTION connection, uint32_t module, char *name);
int32_t AmIfWriteModuleSerialNumber(HQVCONNECTION connection, uint32_t module, const char *serial);
int32_t AmIfReadModuleSerialNumber(HQVCONNECTION connection, uint32_t module, char *serial);
int32_t AmIfWriteModuleOption(HQVCONNECTION connection, uint32_t value1, uint32_t value2, uint32_t value3);
int32_t AmIfReadModuleAllOption(HQVCONNECTION connection, uint32_t module, struct QVOPTIONINFO *options);
int32_t AmIfWriteModuleMACAddress(HQVCONNECTION connection, const uint8_t *mac);
int32_t AmIfReadModuleMACAddress(HQVCONNECTION connection, uint8_t *mac);
int32_t AmIfClearModuleCustomizeHistory(HQVCONNECTION connection, uint32_t module, uint16_t fpgaNumber);
int32_t AmIfSetModuleMode(HQVCONNECTION connection, uint32_t mode);
int32_t AmIfResetModule(HQVCONNECTION connection);
int32_t AmIfSetDipSW(HQVCONNECTION connection, uint32_t module, const uint16_t *words);
int32_t AmIfGetDipSW(HQVCONNECTION connection, uint32_t module, uint16_t *words);
int32_t AmIfSetHardwereVersion(HQVCONNECTION connection, uint32_t module, uint32_t index,
                               const uint8_t *version);
int32_t AmIfGetHardwereVersion(HQVCONNECTION connection, uint32_t module, uint32_t index, uint8_t *version);
int32_t AmIfSetFPGAType(HQVCONNECTION connection, const uint8_t *first, const uint8_t *second);
int32_t AmIfSetObjectName(HQVCONNECTION connection, uint32_t number1, uint32_t kind, uint32_t number2,
                          const char *name);
int32_t AmIfReadObjectName(HQVCONNECTION connection, uint32_t number1, uint32_t kind, uint32_t number2,
                           char *name);
int32_t AmIfWriteModuleParam(HQVCHANNEL channel, uint32_t count, struct QVPARAMITEM *items);
int32_t AmIfWriteModuleParamPack(HQVCHANNEL channel, uint32_t count, struct QVPARAMITEM *items);
int32_t AmIfReadModuleParam(HQVCHANNEL channel, uint32_t count, struct QVPARAMITEM *items);
int32_t AmIfWriteModuleData(HQVCHANNEL channel, uint32_t count, const struct QVDATAITEM *items);
int32_t AmIfReadModuleData(HQVCHANNEL channel, uint32_t count, struct QVDATAITEM *items);
int32_t AmIfReadModuleDataEx(HQVCONNECTION connection, uint32_t module, uint32_t count,
                             const struct QVDATAITEM *request, uint32_t *resultCount,
                             struct QVDATAITEM *result);
int32_t AmIfReadMeasureData(HQVCONNECTION connection, uint32_t module, uint32_t count,
                            const struct QVMEASUREREQUEST *request, uint32_t *resultCount,
                            struct QVMEASURERESULT *result);
struct QVLARGEDATAREQUEST *AmIfRequestModuleLargeDataWrite(HQVCHANNEL channel, uint32_t dataType,
                                                           uint32_t param1, uint32_t param2, void *data,
                                                           uint32_t size, QVLARGEDATAPROC callback,
                                                           uint32_t userValue);
struct QVLARGEDATAREQUEST *AmIfRequestModuleLargeDataRead(HQVCHANNEL channel, uint32_t dataType,
                                                          uint32_t param1, uint32_t param2, void *data,
                                                          uint32_t size, QVLARGEDATAPROC callback,
                                                          uint32_t userValue);
struct QVLARGEDATAREQUEST *AmIfRequestModuleLargeDataTransfer(struct QVLARGEDATAREQUEST *request);
int32_t AmIfCancelModuleLargeDataTransfer(struct QVLARGEDATAREQUEST *request);
int32_t AmIfReadMonitorData(HQVCONNECTION connection, uint32_t *count, struct QVMONITORITEM *items);
int32_t AmIfWriteModuleIO(HQVCONNECTION connection, uint32_t address, uint32_t value);
int32_t AmIfReadModuleIO(HQVCONNECTION connection, uint32_t address, uint32_t *value);
int32_t AmIfGetModuleRuntime(HQVCONNECTION connection, uint32_t index, uint32_t *value);
int32_t AmIfResetModuleRuntime(HQVCONNECTION connection, uint32_t index);
int32_t AmIfOperateModule(HQVCONNECTION connection, uint32_t operation, uint32_t *value);
int32_t AmIfInstructOperation(HQVCONNECTION connection, int32_t slot, int32_t code, int32_t *state);
int32_t AmIfInstructOperationList(HQVCONNECTION connection, uint32_t count, struct QVOPERATIONITEM *items);
int32_t AmIfWriteLogicParam(HQVCONNECTION connection, uint32_t module, uint32_t count,
                            struct QVPARAMITEM *items);
int32_t AmIfWriteLogicData(HQVCONNECTION connection, uint32_t module, uint32_t count,
                           const struct QVDATAITEM *items);
int32_t AmIfReadLogicData(HQVCONNECTION connection, uint32_t module, uint32_t count,
                          struct QVDATAITEM *items);
int32_t AmIfIsEnableFPGASwitch(void *unitSlotOrChannel);
int32_t AmIfIsPLDSubFlashVersionConflict(void *unitSlotOrChannel);
struct QVFPGAINFO *AmIfGetSubFPGAInfo(void *unitSlotOrChannel);
int32_t AmIfGetFXStartCondition(void *unitSlotOrChannel);
int32_t AmIfGetLXStartCondition(void *unitSlotOrChannel);
int32_t AmIfSetLXStartSet(void *unitSlotOrChannel, int32_t value);
int32_t AmIfReadFilterBankData(uint32_t address, uint8_t *data, uint32_t size);
int32_t AmIfWriteFilterBankData(uint32_t address, uint8_t *data, uint32_t size);

/* Not built in this system: they take their arguments and do nothing. */
void AmIfGetPrintSetup(uintptr_t value1, uintptr_t value2);
void AmIfSetPrintSetup(uintptr_t value1, uintptr_t value2);
int32_t AmIfBuzzerOperation(uintptr_t value1, uintptr_t value2);
int32_t AmIfGetGroupChannelListCount(uintptr_t value1, uintptr_t value2);
int32_t AmIfGetGroupNumber(uintptr_t value1, uintptr_t value2);
int32_t AmIfIsLogicboardMaster(uintptr_t value1, uintptr_t value2);
int32_t AmIfPrintSetupDialog(uintptr_t value1, uintptr_t value2);
int32_t AmIfBeginPrint(uintptr_t value1, uintptr_t value2, uintptr_t value3);
int32_t AmIfSetGroupNumber(uintptr_t value1, uintptr_t value2, uintptr_t value3);
int32_t AmIfEndPrint(uintptr_t value);
int32_t AmIfGetModuleLEDStatus(uintptr_t value);
int32_t AmIfSetModuleLEDStatus(uintptr_t value);
int32_t AmIfPrintBitmap(uintptr_t value1, uintptr_t value2);
int32_t AmIfPrintText(uintptr_t value1, uintptr_t value2);
int32_t AmIfGetGroupChannelList(uintptr_t value1, uintptr_t value2, uintptr_t value3, uintptr_t value4);
int32_t AmIfGet25GSystemInfo(uintptr_t value);
int32_t AmIfGet25GSystemRelationalMuxDemux(uintptr_t value);
int32_t AmIfGetChannelSyncInfo(uintptr_t value);
int32_t AmIfGetCombinationInfo(uintptr_t value);
int32_t AmIfIs10kOverUnit(uintptr_t value);
int32_t AmIfPrintDialog(uintptr_t value);
int32_t AmIfSetBuzzer(uintptr_t value);
int32_t AmIfSetBuzzerFrequency(uintptr_t value);
int32_t AmIfGet25GSystemRelationalModule(uintptr_t value1, uintptr_t value2, uintptr_t value3,
                                         uintptr_t value4);
void AmIfSetAutoMeasExecute(uintptr_t value);
int32_t AmIfIsAutoMeasExecute(void);
int32_t AmIfHideCursorKeypadWindow(void);

#ifdef __cplusplus
}
#endif

#endif
