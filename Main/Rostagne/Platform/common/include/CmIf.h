/* The communication library's interface: 88 plain C functions. Results are
 * 0 for success or one of the library's codes (QvTypes.h); records passed
 * in belong to the caller, records returned by pointer to the library.
 * The records are those of QvCmRecords.h. */
#ifndef ORVELIN_CMIF_H
#define ORVELIN_CMIF_H

#include <stdint.h>

#include "QvCmRecords.h"
#include "QvTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QVCOMPOSITEINFO;
struct QVUNITINF;
struct QVSLOTINFO;
struct QVCHANNELINFO;
struct QVLOGICINFO;
struct QVFPGAINFO;
struct QVOPTIONINFO;
struct QVPARAMITEM;
struct QVDATAITEM;
struct QVOPERATIONITEM;
struct QVMONITORITEM;
struct QVMEASUREREQUEST;
struct QVMEASURERESULT;
struct QVLARGEDATAREQUEST;

/* Called once per lost connection, on whichever thread met the error; a
 * lost USB device gives a null unit and connection. */
typedef int32_t (*QVCONNECTIONLOSTPROC)(HQVUNIT unit, HQVCONNECTION connection, int32_t value);

/* An error disconnect's message ("Connection Disconnect." with a caption that
 * names the failure), for the program's top to show: the library opens no
 * dialog itself. Called before the loss report of its failure (a peer's close
 * is reported by the receive that saw it, before), on the thread that met the
 * error and with the connection's exchange lock held, so a box shown at once
 * keeps the link's other exchanges waiting until it is closed. `canWait` is 0
 * on the keep-alive timer's thread, which must not wait for the user. */
typedef int32_t (*QVDISCONNECTBOXPROC)(HQVUNIT unit, HQVCONNECTION connection, const char *text,
                                       const char *caption, int32_t canWait, int32_t value);

/* Lifetime and composition */
int32_t CmIfCreate(uint32_t flags);
int32_t CmIfExit(void);
int32_t CmIfSetConnectionLost(QVCONNECTIONLOSTPROC callback, int32_t value);
int32_t CmIfSetDisconnectBox(QVDISCONNECTBOXPROC callback, int32_t value);
int32_t CmIfSetUnitFilterMode(int32_t mode);
int32_t CmIfConnect(void);
int32_t CmIfDisconnect(void);
int32_t CmIfUnitDisconnect(HQVUNIT unit);
int32_t CmIfConnectionDisconnect(HQVCONNECTION connection);
int32_t CmIfConnectionReconnect(HQVCONNECTION connection);
void *CmIfCreateReconnectHandle(void);
int32_t CmIfIsReconnectEnabled(void *handle);
int32_t CmIfCloseReconnectHandle(void *handle);
struct QVCOMPOSITEINFO *CmIfGetCompositionInfo(void);
struct QVUNITINF *CmIfGetUnitInfo(void *unitSlotOrChannel);
struct QVSLOTINFO *CmIfGetSlotInfo(void *slotOrChannel);
struct QVCHANNELINFO *CmIfGetChannelInfo(HQVCHANNEL channel);
struct QVLOGICINFO *CmIfGetLogicInfo(void *slotChannelOrConnection);
HQVUNIT CmIfGetUnit(void *unitSlotOrChannel);
HQVSLOT CmIfGetSlot(void *slotOrChannel);
HQVCONNECTION CmIfGetConnection(void *slotOrChannel);
int32_t CmIfIsEnableFPGASwitch(void *unitSlotOrChannel);
int32_t CmIfIsPLDSubFlashVersionConflict(void *unitSlotOrChannel);
struct QVFPGAINFO *CmIfGetSubFPGAInfo(void *unitSlotOrChannel);
int32_t CmIfGetFXStartCondition(void *unitSlotOrChannel);
int32_t CmIfGetLXStartCondition(void *unitSlotOrChannel);
int32_t CmIfSetLXStartSet(void *unitSlotOrChannel, int32_t value);

/* Connection-addressed commands */
int32_t CmIfWriteModuleName(HQVCONNECTION connection, uint32_t module, const char *name);
int32_t CmIfReadModuleName(HQVCONNECTION connection, uint32_t module, char *name);
int32_t CmIfWriteModuleSerialNumber(HQVCONNECTION connection, uint32_t module, const char *serial);
int32_t CmIfReadModuleSerialNumber(HQVCONNECTION connection, uint32_t module, char *serial);
int32_t CmIfWriteModuleOption(HQVCONNECTION connection, uint32_t value1, uint32_t value2, uint32_t value3);
int32_t CmIfReadModuleAllOption(HQVCONNECTION connection, uint32_t module, struct QVOPTIONINFO *options);
int32_t CmIfWriteModuleMACAddress(HQVCONNECTION connection, const uint8_t *mac);
int32_t CmIfReadModuleMACAddress(HQVCONNECTION connection, uint8_t *mac);
int32_t CmIfClearModuleCustomizeHistory(HQVCONNECTION connection, uint32_t module, uint16_t fpgaNumber);
int32_t CmIfSetModuleMode(HQVCONNECTION connection, uint32_t mode);
int32_t CmIfResetModule(HQVCONNECTION connection);
int32_t CmIfSetDipSW(HQVCONNECTION connection, uint32_t module, const uint16_t *words);
int32_t CmIfGetDipSW(HQVCONNECTION connection, uint32_t module, uint16_t *words);
int32_t CmIfSetHardwereVersion(HQVCONNECTION connection, uint32_t module, uint32_t index,
                               const uint8_t *version);
int32_t CmIfGetHardwereVersion(HQVCONNECTION connection, uint32_t module, uint32_t index, uint8_t *version);
int32_t CmIfSetFPGAType(HQVCONNECTION connection, const uint8_t *first, const uint8_t *second);
int32_t CmIfSetObjectName(HQVCONNECTION connection, uint32_t number1, uint32_t kind, uint32_t number2,
                          const char *name);
int32_t CmIfReadObjectName(HQVCONNECTION connection, uint32_t number1, uint32_t kind, uint32_t number2,
                           char *name);
int32_t CmIfWriteModuleIO(HQVCONNECTION connection, uint32_t address, uint32_t value);
int32_t CmIfReadModuleIO(HQVCONNECTION connection, uint32_t address, uint32_t *value);
int32_t CmIfGetModuleRuntime(HQVCONNECTION connection, uint32_t index, uint32_t *value);
int32_t CmIfResetModuleRuntime(HQVCONNECTION connection, uint32_t index);
int32_t CmIfOperateModule(HQVCONNECTION connection, uint32_t operation, uint32_t *value);
int32_t CmIfInstructOperation(HQVCONNECTION connection, int32_t slot, int32_t code, int32_t *state);
int32_t CmIfInstructOperationList(HQVCONNECTION connection, uint32_t count, struct QVOPERATIONITEM *items);
int32_t CmIfReadMonitorData(HQVCONNECTION connection, uint32_t *count, struct QVMONITORITEM *items);
int32_t CmIfReadModuleDataEx(HQVCONNECTION connection, uint32_t module, uint32_t count,
                             const struct QVDATAITEM *request, uint32_t *resultCount,
                             struct QVDATAITEM *result);
int32_t CmIfReadMeasureData(HQVCONNECTION connection, uint32_t module, uint32_t count,
                            const struct QVMEASUREREQUEST *request, uint32_t *resultCount,
                            struct QVMEASURERESULT *result);
int32_t CmIfWriteLogicParam(HQVCONNECTION connection, uint32_t module, uint32_t count,
                            struct QVPARAMITEM *items);
int32_t CmIfWriteLogicData(HQVCONNECTION connection, uint32_t module, uint32_t count,
                           const struct QVDATAITEM *items);
int32_t CmIfReadLogicData(HQVCONNECTION connection, uint32_t module, uint32_t count,
                          struct QVDATAITEM *items);
int32_t CmIfModuleSend(HQVCONNECTION connection, const void *buffer, uint32_t length, uint32_t timeoutMs,
                       uint32_t *sent);
int32_t CmIfModuleReceive(HQVCONNECTION connection, void *buffer, uint32_t length, uint32_t timeoutMs,
                          uint32_t *received);

/* Channel-addressed commands */
int32_t CmIfWriteModuleParam(HQVCHANNEL channel, uint32_t count, struct QVPARAMITEM *items);
int32_t CmIfWriteModuleParamPack(HQVCHANNEL channel, uint32_t count, struct QVPARAMITEM *items);
int32_t CmIfReadModuleParam(HQVCHANNEL channel, uint32_t count, struct QVPARAMITEM *items);
int32_t CmIfWriteModuleData(HQVCHANNEL channel, uint32_t count, const struct QVDATAITEM *items);
int32_t CmIfReadModuleData(HQVCHANNEL channel, uint32_t count, struct QVDATAITEM *items);

/* Large data */
struct QVLARGEDATAREQUEST *CmIfRequestModuleLargeDataWrite(HQVCHANNEL channel, uint32_t dataType,
                                                           uint32_t param1, uint32_t param2, void *data,
                                                           uint32_t size, QVLARGEDATAPROC callback,
                                                           uint32_t userValue);
struct QVLARGEDATAREQUEST *CmIfRequestModuleLargeDataRead(HQVCHANNEL channel, uint32_t dataType,
                                                          uint32_t param1, uint32_t param2, void *data,
                                                          uint32_t size, QVLARGEDATAPROC callback,
                                                          uint32_t userValue);
struct QVLARGEDATAREQUEST *CmIfRequestModuleLargeDataTransfer(struct QVLARGEDATAREQUEST *request);
int32_t CmIfCancelModuleLargeDataTransfer(struct QVLARGEDATAREQUEST *request);
int32_t CmIfResumeLargeDataTransfer(void);

/* Direct access (the sub-CPU connection of unit 1) */
int32_t CmIfSetDirectAccessMode(int32_t on);
int32_t CmIfDirectAccessSend(const void *buffer, uint32_t length, uint32_t timeoutMs, uint32_t *sent);
int32_t CmIfDirectAccessReceive(void *buffer, uint32_t length, uint32_t timeoutMs, uint32_t *received);

/* USB boards (device 0 filter bank, 1 rotary encoder) */
int32_t CmIfReadFilterBankData(uint32_t address, uint8_t *data, uint32_t size);
int32_t CmIfWriteFilterBankData(uint32_t address, uint8_t *data, uint32_t size);
int32_t CmIfReadEncoderData(uint32_t address, uint8_t *data, uint32_t size);
int32_t CmIfWriteEncoderData(uint32_t address, uint8_t *data, uint32_t size);
int32_t CmIfUSBConnect(int32_t device);
int32_t CmIfUSBDisconnect(int32_t device);
int32_t CmIfWriteRomData(int32_t device, uint32_t address, const uint8_t *data, uint32_t length);
int32_t CmIfDownload(int32_t device, uint32_t address, const uint8_t *data, uint32_t length);
int32_t CmIfChangeActiveState(int32_t device, int32_t state);
int32_t CmIfReadCurrentProgram(int32_t device, int32_t *program);
int32_t CmIfReboot(int32_t device);

/* Composition data and running time */
int32_t CmIfWriteCompositionData(const void *block);
int32_t CmIfReadCompositionData(void *block);
int32_t CmIfStartPlimsk(void);
int32_t CmIfEndPlimsk(void);

#ifdef __cplusplus
}
#endif

#endif
