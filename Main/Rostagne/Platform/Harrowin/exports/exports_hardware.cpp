// The hardware access entry points: each calls the communication
// library's function of the same name with the same arguments and returns
// its result unchanged; the two filter-bank calls map the result.
#include "AmIf.h"
#include "CmIf.h"
#include "QvAmExportGuard.h"

namespace
{

// 0 stays 0, a refused request (QV_CM_REFUSED) becomes 3, every other failure 2.
int32_t QvMapFilterBankResult(int32_t result)
{
    // Success leaves here, so the line below deals with failures alone.
    if (result == 0)
        return 0;
    // The failure's own code ends here: two different failures, neither of them QV_CM_REFUSED,
    // both come out as 2, so a caller can tell a refusal from a failure but not one failure from
    // another.
    return result == QV_CM_REFUSED ? 3 : 2;
}

} // namespace

// The handle is passed on untested, a null one too, and the library's answer is the only verdict
// the caller gets.
HARROWIN_EXPORT int32_t AmIfConnectionDisconnect(HQVCONNECTION connection)
{
    return CmIfConnectionDisconnect(connection);
}

HARROWIN_EXPORT int32_t AmIfConnectionReconnect(HQVCONNECTION connection)
{
    return CmIfConnectionReconnect(connection);
}

// No copy is made: the caller holds the very pointer the library returned, so how long it stays
// usable is the library's affair, not this layer's.
HARROWIN_EXPORT struct QVCOMPOSITEINFO *AmIfGetCompositionInfo(void)
{
    return CmIfGetCompositionInfo();
}

// The untyped pointer stands for a unit, slot or channel handle, and nothing passed along says
// which; the library gets only the address.
HARROWIN_EXPORT struct QVUNITINF *AmIfGetUnitInfo(void *unitSlotOrChannel)
{
    return CmIfGetUnitInfo(unitSlotOrChannel);
}

HARROWIN_EXPORT struct QVSLOTINFO *AmIfGetSlotInfo(void *slotOrChannel)
{
    return CmIfGetSlotInfo(slotOrChannel);
}

HARROWIN_EXPORT struct QVCHANNELINFO *AmIfGetChannelInfo(HQVCHANNEL channel)
{
    return CmIfGetChannelInfo(channel);
}

HARROWIN_EXPORT struct QVLOGICINFO *AmIfGetLogicInfo(void *slotChannelOrConnection)
{
    return CmIfGetLogicInfo(slotChannelOrConnection);
}

HARROWIN_EXPORT HQVUNIT AmIfGetUnit(void *unitSlotOrChannel)
{
    return CmIfGetUnit(unitSlotOrChannel);
}

HARROWIN_EXPORT HQVSLOT AmIfGetSlot(void *slotOrChannel)
{
    return CmIfGetSlot(slotOrChannel);
}

HARROWIN_EXPORT HQVCONNECTION AmIfGetConnection(void *slotOrChannel)
{
    return CmIfGetConnection(slotOrChannel);
}

// One call here is one library call. Nothing is split, repeated or waited for in this layer, so a
// partial send has to be handled by the caller.
HARROWIN_EXPORT int32_t AmIfModuleSend(HQVCONNECTION connection, const void *buffer, uint32_t length,
                                       uint32_t timeoutMs, uint32_t *sent)
{
    return CmIfModuleSend(connection, buffer, length, timeoutMs, sent);
}

HARROWIN_EXPORT int32_t AmIfModuleReceive(HQVCONNECTION connection, void *buffer, uint32_t length,
                                          uint32_t timeoutMs, uint32_t *received)
{
    return CmIfModuleReceive(connection, buffer, length, timeoutMs, received);
}

HARROWIN_EXPORT int32_t AmIfWriteModuleName(HQVCONNECTION connection, uint32_t module, const char *name)
{
    return CmIfWriteModuleName(connection, module, name);
}

// name arrives without a size, so nothing in the call bounds what is written; the caller must
// bring a buffer that holds the longest name the library delivers.
HARROWIN_EXPORT int32_t AmIfReadModuleName(HQVCONNECTION connection, uint32_t module, char *name)
{
    return CmIfReadModuleName(connection, module, name);
}

HARROWIN_EXPORT int32_t AmIfWriteModuleSerialNumber(HQVCONNECTION connection, uint32_t module,
                                                    const char *serial)
{
    return CmIfWriteModuleSerialNumber(connection, module, serial);
}

HARROWIN_EXPORT int32_t AmIfReadModuleSerialNumber(HQVCONNECTION connection, uint32_t module, char *serial)
{
    return CmIfReadModuleSerialNumber(connection, module, serial);
}

// The three values are passed by position and share one type. A swapped pair would compile without
// a word, so keep their order identical in both calls.
HARROWIN_EXPORT int32_t AmIfWriteModuleOption(HQVCONNECTION connection, uint32_t value1, uint32_t value2,
                                              uint32_t value3)
{
    return CmIfWriteModuleOption(connection, value1, value2, value3);
}

HARROWIN_EXPORT int32_t AmIfReadModuleAllOption(HQVCONNECTION connection, uint32_t module,
                                                struct QVOPTIONINFO *options)
{
    return CmIfReadModuleAllOption(connection, module, options);
}

// Has no module argument, in contrast to the name and serial number calls; the connection alone
// selects the target.
HARROWIN_EXPORT int32_t AmIfWriteModuleMACAddress(HQVCONNECTION connection, const uint8_t *mac)
{
    return CmIfWriteModuleMACAddress(connection, mac);
}

HARROWIN_EXPORT int32_t AmIfReadModuleMACAddress(HQVCONNECTION connection, uint8_t *mac)
{
    return CmIfReadModuleMACAddress(connection, mac);
}

// fpgaNumber is 16 bits wide, so a larger argument is cut at the call: 65537 arrives as 1.
HARROWIN_EXPORT int32_t AmIfClearModuleCustomizeHistory(HQVCONNECTION connection, uint32_t module,
                                                        uint16_t fpgaNumber)
{
    return CmIfClearModuleCustomizeHistory(connection, module, fpgaNumber);
}

HARROWIN_EXPORT int32_t AmIfSetModuleMode(HQVCONNECTION connection, uint32_t mode)
{
    return CmIfSetModuleMode(connection, mode);
}

HARROWIN_EXPORT int32_t AmIfResetModule(HQVCONNECTION connection)
{
    return CmIfResetModule(connection);
}

// words is a bare pointer with no count; the array must be at least as long as the library reads.
HARROWIN_EXPORT int32_t AmIfSetDipSW(HQVCONNECTION connection, uint32_t module, const uint16_t *words)
{
    return CmIfSetDipSW(connection, module, words);
}

HARROWIN_EXPORT int32_t AmIfGetDipSW(HQVCONNECTION connection, uint32_t module, uint16_t *words)
{
    return CmIfGetDipSW(connection, module, words);
}

HARROWIN_EXPORT int32_t AmIfSetHardwereVersion(HQVCONNECTION connection, uint32_t module, uint32_t index,
                                               const uint8_t *version)
{
    return CmIfSetHardwereVersion(connection, module, index, version);
}

HARROWIN_EXPORT int32_t AmIfGetHardwereVersion(HQVCONNECTION connection, uint32_t module, uint32_t index,
                                               uint8_t *version)
{
    return CmIfGetHardwereVersion(connection, module, index, version);
}

// Both arguments are byte pointers of one type, so first and second are told apart by position
// alone.
HARROWIN_EXPORT int32_t AmIfSetFPGAType(HQVCONNECTION connection, const uint8_t *first, const uint8_t *second)
{
    return CmIfSetFPGAType(connection, first, second);
}

// number1 and number2 enclose kind, and the three share a type; AmIfReadObjectName must be given
// the same order, or a name would be looked up under other numbers than it was stored with.
HARROWIN_EXPORT int32_t AmIfSetObjectName(HQVCONNECTION connection, uint32_t number1, uint32_t kind,
                                          uint32_t number2, const char *name)
{
    return CmIfSetObjectName(connection, number1, kind, number2, name);
}

HARROWIN_EXPORT int32_t AmIfReadObjectName(HQVCONNECTION connection, uint32_t number1, uint32_t kind,
                                           uint32_t number2, char *name)
{
    return CmIfReadObjectName(connection, number1, kind, number2, name);
}

// items is not const although this is a write, so the library is free to change the records;
// callers should not count on finding them as they were.
HARROWIN_EXPORT int32_t AmIfWriteModuleParam(HQVCHANNEL channel, uint32_t count, struct QVPARAMITEM *items)
{
    return CmIfWriteModuleParam(channel, count, items);
}

HARROWIN_EXPORT int32_t AmIfWriteModuleParamPack(HQVCHANNEL channel, uint32_t count,
                                                 struct QVPARAMITEM *items)
{
    return CmIfWriteModuleParamPack(channel, count, items);
}

HARROWIN_EXPORT int32_t AmIfReadModuleParam(HQVCHANNEL channel, uint32_t count, struct QVPARAMITEM *items)
{
    return CmIfReadModuleParam(channel, count, items);
}

// Here the records are const, in contrast to the parameter writes above, so a caller may pass a
// read-only table.
HARROWIN_EXPORT int32_t AmIfWriteModuleData(HQVCHANNEL channel, uint32_t count,
                                            const struct QVDATAITEM *items)
{
    return CmIfWriteModuleData(channel, count, items);
}

HARROWIN_EXPORT int32_t AmIfReadModuleData(HQVCHANNEL channel, uint32_t count, struct QVDATAITEM *items)
{
    return CmIfReadModuleData(channel, count, items);
}

// count goes with request and is passed by value, whereas resultCount is an address beside the
// separate result array. Mixing the two up would size one array by the other.
HARROWIN_EXPORT int32_t AmIfReadModuleDataEx(HQVCONNECTION connection, uint32_t module, uint32_t count,
                                             const struct QVDATAITEM *request, uint32_t *resultCount,
                                             struct QVDATAITEM *result)
{
    return CmIfReadModuleDataEx(connection, module, count, request, resultCount, result);
}

HARROWIN_EXPORT int32_t AmIfReadMeasureData(HQVCONNECTION connection, uint32_t module, uint32_t count,
                                            const struct QVMEASUREREQUEST *request, uint32_t *resultCount,
                                            struct QVMEASURERESULT *result)
{
    return CmIfReadMeasureData(connection, module, count, request, resultCount, result);
}

// userValue is 32 bits wide. On a 64-bit build a pointer does not fit into it, so pass an index or
// a number the callback can look up.
HARROWIN_EXPORT struct QVLARGEDATAREQUEST *
AmIfRequestModuleLargeDataWrite(HQVCHANNEL channel, uint32_t dataType, uint32_t param1, uint32_t param2,
                                void *data, uint32_t size, QVLARGEDATAPROC callback, uint32_t userValue)
{
    return CmIfRequestModuleLargeDataWrite(channel, dataType, param1, param2, data, size, callback,
                                           userValue);
}

// data is handed over by address without a copy, so the library receives the caller's own memory,
// not a duplicate kept in this layer.
HARROWIN_EXPORT struct QVLARGEDATAREQUEST *
AmIfRequestModuleLargeDataRead(HQVCHANNEL channel, uint32_t dataType, uint32_t param1, uint32_t param2,
                               void *data, uint32_t size, QVLARGEDATAPROC callback, uint32_t userValue)
{
    return CmIfRequestModuleLargeDataRead(channel, dataType, param1, param2, data, size, callback, userValue);
}

// Starts from a request record the caller already has, where the two calls above take the separate
// values; all three answer with a record pointer.
HARROWIN_EXPORT struct QVLARGEDATAREQUEST *
AmIfRequestModuleLargeDataTransfer(struct QVLARGEDATAREQUEST *request)
{
    return CmIfRequestModuleLargeDataTransfer(request);
}

HARROWIN_EXPORT int32_t AmIfCancelModuleLargeDataTransfer(struct QVLARGEDATAREQUEST *request)
{
    return CmIfCancelModuleLargeDataTransfer(request);
}

// count is passed by address, not by value as in the module data reads, so the library can change
// it.
HARROWIN_EXPORT int32_t AmIfReadMonitorData(HQVCONNECTION connection, uint32_t *count,
                                            struct QVMONITORITEM *items)
{
    return CmIfReadMonitorData(connection, count, items);
}

HARROWIN_EXPORT int32_t AmIfWriteModuleIO(HQVCONNECTION connection, uint32_t address, uint32_t value)
{
    return CmIfWriteModuleIO(connection, address, value);
}

HARROWIN_EXPORT int32_t AmIfReadModuleIO(HQVCONNECTION connection, uint32_t address, uint32_t *value)
{
    return CmIfReadModuleIO(connection, address, value);
}

HARROWIN_EXPORT int32_t AmIfGetModuleRuntime(HQVCONNECTION connection, uint32_t index, uint32_t *value)
{
    return CmIfGetModuleRuntime(connection, index, value);
}

HARROWIN_EXPORT int32_t AmIfResetModuleRuntime(HQVCONNECTION connection, uint32_t index)
{
    return CmIfResetModuleRuntime(connection, index);
}

HARROWIN_EXPORT int32_t AmIfOperateModule(HQVCONNECTION connection, uint32_t operation, uint32_t *value)
{
    return CmIfOperateModule(connection, operation, value);
}

HARROWIN_EXPORT int32_t AmIfInstructOperation(HQVCONNECTION connection, int32_t slot, int32_t code,
                                              int32_t *state)
{
    return CmIfInstructOperation(connection, slot, code, state);
}

HARROWIN_EXPORT int32_t AmIfInstructOperationList(HQVCONNECTION connection, uint32_t count,
                                                  struct QVOPERATIONITEM *items)
{
    return CmIfInstructOperationList(connection, count, items);
}

// The target is a connection plus a module number, where AmIfWriteModuleParam names a channel; the
// records have the same type in both.
HARROWIN_EXPORT int32_t AmIfWriteLogicParam(HQVCONNECTION connection, uint32_t module, uint32_t count,
                                            struct QVPARAMITEM *items)
{
    return CmIfWriteLogicParam(connection, module, count, items);
}

HARROWIN_EXPORT int32_t AmIfWriteLogicData(HQVCONNECTION connection, uint32_t module, uint32_t count,
                                           const struct QVDATAITEM *items)
{
    return CmIfWriteLogicData(connection, module, count, items);
}

HARROWIN_EXPORT int32_t AmIfReadLogicData(HQVCONNECTION connection, uint32_t module, uint32_t count,
                                          struct QVDATAITEM *items)
{
    return CmIfReadLogicData(connection, module, count, items);
}

HARROWIN_EXPORT int32_t AmIfIsEnableFPGASwitch(void *unitSlotOrChannel)
{
    return CmIfIsEnableFPGASwitch(unitSlotOrChannel);
}

HARROWIN_EXPORT int32_t AmIfIsPLDSubFlashVersionConflict(void *unitSlotOrChannel)
{
    return CmIfIsPLDSubFlashVersionConflict(unitSlotOrChannel);
}

HARROWIN_EXPORT struct QVFPGAINFO *AmIfGetSubFPGAInfo(void *unitSlotOrChannel)
{
    return CmIfGetSubFPGAInfo(unitSlotOrChannel);
}

HARROWIN_EXPORT int32_t AmIfGetFXStartCondition(void *unitSlotOrChannel)
{
    return CmIfGetFXStartCondition(unitSlotOrChannel);
}

HARROWIN_EXPORT int32_t AmIfGetLXStartCondition(void *unitSlotOrChannel)
{
    return CmIfGetLXStartCondition(unitSlotOrChannel);
}

HARROWIN_EXPORT int32_t AmIfSetLXStartSet(void *unitSlotOrChannel, int32_t value)
{
    return CmIfSetLXStartSet(unitSlotOrChannel, value);
}

// Takes no handle at all, only an address, a buffer and its size. The mapping looks at the result
// alone: 0 comes back as 0 and QV_CM_REFUSED as 3.
HARROWIN_EXPORT int32_t AmIfReadFilterBankData(uint32_t address, uint8_t *data, uint32_t size)
{
    return QvMapFilterBankResult(CmIfReadFilterBankData(address, data, size));
}

// data is not const even for writing, so a caller with a read-only table needs a writable copy.
HARROWIN_EXPORT int32_t AmIfWriteFilterBankData(uint32_t address, uint8_t *data, uint32_t size)
{
    return QvMapFilterBankResult(CmIfWriteFilterBankData(address, data, size));
}
