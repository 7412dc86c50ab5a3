/* Records of the communication interface that cross library borders: the
 * module record, the composition records and the item records of the
 * module commands. Plain C, fields in their fixed order and widths. */
#ifndef ORVELIN_QVCMRECORDS_H
#define ORVELIN_QVCMRECORDS_H

#include <stdint.h>

#include "QvTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Defines the records that the CmIf functions exchange with their callers. The composition records
   form a tree from composite to unit, slot and channel, with the connections beside the slots, and
   each level points back to its parent. The item records are passed as arrays with a separate
   count. The module and composition records have the same tags and fields as those in
   QvComposition.h, so a source file can include only one of the two headers, and a change to a
   shared record belongs in both. */
typedef struct QVFPGAINFO {
    uint16_t nFPGANumber;
    uint8_t aFPGAVersion[3];
    int32_t lCustomizeHistory;
} QVFPGAINFO;

typedef struct QVOPTIONINFO {
    uint16_t nOptionNumber;
    uint8_t aHardwareVersion[3];
    QVFPGAINFO aFPGAInfo[4];
} QVOPTIONINFO;

typedef struct QVMODULEINFO {
    int32_t lSlotNumber;
    int32_t lChannelNumber;
    int32_t lChannelCount;
    char szModuleName[11];
    char szSerialNumber[11];
    uint8_t aHardwareVersion[3];
    QVFPGAINFO aFPGAInfo[7];
    QVFPGAINFO aPLDInfo[1];
    QVOPTIONINFO aOptionInfo[10];
    uint16_t aDipSW[3];
    uint8_t aBootVersion[3];
    uint8_t aApplicationVersion[3];
    uint8_t aMacAddress[6];
    uint32_t ulIPAddress;
} QVMODULEINFO;

/* Declared ahead because children point up to parents that are defined further down. */
struct QVUNITINF;
struct QVSLOTINFO;
struct QVCOMPOSITEINFO;

typedef struct QVCHANNELINFO {
    uint32_t dwChannelID;
    HQVCHANNEL hChannel;
    struct QVSLOTINFO *lpSlotInfo;
    QVMODULEINFO *lpModuleInfo;
} QVCHANNELINFO;

typedef struct QVLOGICINFO {
    uint32_t dwLogicID;
    HQVCONNECTION hConnection;
    struct QVUNITINF *lpUnitInfo;
    int32_t nSlotCount;
    struct QVSLOTINFO *aSlotInfo[16];
    QVMODULEINFO *lpModuleInfo;
} QVLOGICINFO;

typedef struct QVSLOTINFO {
    uint32_t dwSlotID;
    HQVSLOT hSlot;
    struct QVUNITINF *lpUnitInfo;
    QVLOGICINFO *lpLogicInfo;
    int32_t nChannelCount;
    QVCHANNELINFO *aChannelInfo[8];
    QVMODULEINFO *lpModuleInfo;
} QVSLOTINFO;

typedef struct QVUNITINF {
    uint32_t dwUnitID;
    HQVUNIT hUnit;
    struct QVCOMPOSITEINFO *lpCompositInfo;
    HQVCONNECTION hMainFrameConnection;
    QVLOGICINFO *aSubCPULogicInfo[2];
    QVLOGICINFO *aLogicBoardLogicInfo[2];
    QVLOGICINFO *aSlotLogicInfo[16];
    int32_t nSlotCount;
    QVSLOTINFO *aSlotInfo[16];
    QVMODULEINFO *lpModuleInfo;
} QVUNITINF;

typedef struct QVCOMPOSITEINFO {
    int32_t nUnitCount;
    QVUNITINF *aUnitInfo[4];
} QVCOMPOSITEINFO;
typedef const QVCOMPOSITEINFO *LPCQVCOMPOSITEINFO;

/* The parameter calls take these items non-const, writes included, so each item has room for its
   own result besides the call's return code. */
typedef struct QVPARAMITEM {
    uint16_t wItemID;
    int32_t lValue;
    int32_t lResult;
} QVPARAMITEM;

/* The item holds only an address and a size; the bytes lie elsewhere. Write calls take the array
   const, read calls do not, and CmIfReadModuleDataEx uses separate request and result arrays. */
typedef struct QVDATAITEM {
    uint16_t wDataID;
    void *lpData;
    uint32_t dwSize;
} QVDATAITEM;

/* Holds per entry what CmIfInstructOperation takes as slot, code and state pointer, so a list can
   carry many operations in one call. */
typedef struct QVOPERATIONITEM {
    int32_t lSlot;
    int32_t lCode;
    int32_t lState;
} QVOPERATIONITEM;

typedef struct QVMONITORITEM {
    uint16_t wItemID;
    uint32_t dwValue;
} QVMONITORITEM;

/* Measurement request entry: item id, its two parameters, size (not sent). */
typedef struct QVMEASUREREQUEST {
    uint32_t dwItemID;
    uint32_t *lpParam;
    uint32_t dwSize;
} QVMEASUREREQUEST;

/* Measurement result entry: item id, the caller's buffer and its size. */
typedef struct QVMEASURERESULT {
    uint32_t dwItemID;
    void *lpData;
    uint32_t dwSize;
} QVMEASURERESULT;

struct QVLARGEDATAREQUEST;
/* Large-data report: request, result, total bytes, bytes done, request, user value. */
typedef void (*QVLARGEDATAPROC)(struct QVLARGEDATAREQUEST *request, int32_t result, uint32_t total,
                                uint32_t done, struct QVLARGEDATAREQUEST *again, uint32_t userValue);

/* The request functions return this record by pointer, so it belongs to the library and a caller
   only passes it back, for example to cancel. dwUserValue has 32 bits: hand over an index or ID,
   since a pointer would be cut in a 64-bit build. */
typedef struct QVLARGEDATAREQUEST {
    uint32_t dwDirection; /* 1 write, 0 read */
    uint32_t dwKind;
    HQVCONNECTION hConnection;
    uint32_t dwModuleNumber;
    uint32_t dwChannelNumber;
    uint32_t dwDataType;
    void *lpData;
    uint32_t dwSize;
    uint32_t dwParam1;
    uint32_t dwParam2;
    QVLARGEDATAPROC lpCallback;
    uint32_t dwUserValue;
} QVLARGEDATAREQUEST;

#ifdef __cplusplus
}
#endif

#endif
