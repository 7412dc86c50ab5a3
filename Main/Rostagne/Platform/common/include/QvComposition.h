/* The composition records: the unit / connection / slot / channel tree that
 * the communication library builds when it connects and hands to the
 * manager, the launcher and the selector, which read it in place. Field
 * order and widths are binding; handles and pointers are native, alignment
 * is natural (no packing). */
#ifndef ORVELIN_QVCOMPOSITION_H
#define ORVELIN_QVCOMPOSITION_H

#include <stddef.h>
#include <stdint.h>

#include "QvTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the array sizes of the composition tree and the layout of its records. A composite leads to
   units, a unit to its connections and slots, and a slot to its channels; each child also points
   back up, so code that walks the tree must follow the links in one direction only. Module records
   hang off every level below the composite and hold no pointers. The static assertions at the end
   pin the offsets, so a changed count or field stops a C++ build instead of shifting data between
   libraries. */
enum {
    QV_COMPOSITE_UNIT_COUNT = 4,  /* entries of aUnitInfo */
    QV_UNIT_SUBCPU_COUNT = 2,
    QV_UNIT_LOGICBOARD_COUNT = 2,
    QV_UNIT_LOGIC_COUNT = 16,     /* connections of a unit */
    QV_UNIT_SLOT_COUNT = 16,      /* slots of a unit */
    QV_LOGIC_SLOT_COUNT = 16,     /* slots reached through one connection */
    QV_SLOT_CHANNEL_COUNT = 8,    /* channels of a slot */
    QV_MODULE_NAME_SIZE = 11,
    QV_MODULE_SERIAL_SIZE = 11,
    QV_MODULE_FPGA_COUNT = 7,
    QV_MODULE_PLD_COUNT = 1,
    QV_MODULE_OPTION_COUNT = 10,
    QV_OPTION_FPGA_COUNT = 4,
    QV_UNIT_SUBFPGA_COUNT = 7
};

/* Slot numbers of module records that are not measurement modules. */
enum {
    QV_SLOT_MAIN_FRAME = 70,   /* the unit itself */
    /* A test for the connection's own board has to compare with both this value and 66155. The
       second does not fit in 16 bits: cut to a uint16_t it would become 66155 - 65536 = 619, so
       slot numbers must stay 32 bits wide. */
    QV_SLOT_BOARD = 71,        /* the connection's own board */
    QV_SLOT_BOARD_ALT = 66155  /* the same, as some boards report it */
};

/* The number and version take 5 bytes, and 3 padding bytes bring the int32_t to offset 8. */
typedef struct QVFPGAINFO {
    uint16_t nFPGANumber;
    uint8_t aFPGAVersion[3];
    int32_t lCustomizeHistory;
} QVFPGAINFO, *LPQVFPGAINFO;

typedef struct QVOPTIONINFO {
    uint16_t nOptionNumber;
    uint8_t aHardwareVersion[3];
    QVFPGAINFO aFPGAInfo[QV_OPTION_FPGA_COUNT];
} QVOPTIONINFO, *LPQVOPTIONINFO;

typedef struct QVMODULEINFO {
    int32_t lSlotNumber;
    int32_t lChannelNumber;
    int32_t lChannelCount;
    /* Room for ten characters and a terminating zero. */
    char szModuleName[QV_MODULE_NAME_SIZE];
    char szSerialNumber[QV_MODULE_SERIAL_SIZE];
    uint8_t aHardwareVersion[3];
    QVFPGAINFO aFPGAInfo[QV_MODULE_FPGA_COUNT];
    QVFPGAINFO aPLDInfo[QV_MODULE_PLD_COUNT];
    QVOPTIONINFO aOptionInfo[QV_MODULE_OPTION_COUNT];
    uint16_t aDipSW[3];
    uint8_t aBootVersion[3];
    uint8_t aApplicationVersion[3];
    uint8_t aMacAddress[6];
    uint32_t ulIPAddress;
} QVMODULEINFO, *LPQVMODULEINFO;

struct QVCOMPOSITEINFO;
struct QVUNITINF;
struct QVLOGICINFO;
struct QVSLOTINFO;
struct QVCHANNELINFO;

typedef struct QVCHANNELINFO {
    uint32_t dwChannelID;
    HQVCHANNEL hChannel;
    struct QVSLOTINFO *lpSlotInfo;
    QVMODULEINFO *lpModuleInfo;
} QVCHANNELINFO, *LPQVCHANNELINFO;

/* A slot points up to both its unit and its connection, and both of those have slot arrays. Code
   that visits or counts slots should go through one of the two, or it meets the same slots twice. */
typedef struct QVSLOTINFO {
    uint32_t dwSlotID;
    HQVSLOT hSlot;
    struct QVUNITINF *lpUnitInfo;
    struct QVLOGICINFO *lpLogicInfo;
    int32_t nChannelCount;
    QVCHANNELINFO *aChannelInfo[QV_SLOT_CHANNEL_COUNT];
    QVMODULEINFO *lpModuleInfo;
} QVSLOTINFO, *LPQVSLOTINFO;

typedef struct QVLOGICINFO {
    uint32_t dwLogicID;
    HQVCONNECTION hConnection;
    struct QVUNITINF *lpUnitInfo;
    int32_t nSlotCount;
    QVSLOTINFO *aSlotInfo[QV_LOGIC_SLOT_COUNT];
    QVMODULEINFO *lpModuleInfo;
} QVLOGICINFO, *LPQVLOGICINFO;

typedef struct QVUNITINF {
    uint32_t dwUnitID;
    HQVUNIT hUnit;
    struct QVCOMPOSITEINFO *lpCompositInfo;
    HQVCONNECTION hMainFrameConnection;
    QVLOGICINFO *aSubCPULogicInfo[QV_UNIT_SUBCPU_COUNT];
    QVLOGICINFO *aLogicBoardLogicInfo[QV_UNIT_LOGICBOARD_COUNT];
    /* The three connection arrays have no count field, unlike aSlotInfo below, so the record
       itself does not say how many entries are in use. */
    QVLOGICINFO *aSlotLogicInfo[QV_UNIT_LOGIC_COUNT];
    int32_t nSlotCount;
    QVSLOTINFO *aSlotInfo[QV_UNIT_SLOT_COUNT];
    QVMODULEINFO *lpModuleInfo;
} QVUNITINF, *LPQVUNITINF;

typedef struct QVCOMPOSITEINFO {
    int32_t nUnitCount;
    QVUNITINF *aUnitInfo[QV_COMPOSITE_UNIT_COUNT];
} QVCOMPOSITEINFO, *LPQVCOMPOSITEINFO;

/* The const covers only the composite record itself: the unit pointers inside still lead to
   writable records, so readers must keep from changing them by their own care. */
typedef const QVCOMPOSITEINFO *LPCQVCOMPOSITEINFO;

#ifdef __cplusplus
}

/* Layouts without pointers are the same in every process: fix them. */
static_assert(offsetof(QVFPGAINFO, aFPGAVersion) == 2 && offsetof(QVFPGAINFO, lCustomizeHistory) == 8 &&
                  sizeof(QVFPGAINFO) == 12,
              "QVFPGAINFO layout");
/* The header part is padded from 5 to 8 bytes, then come four FPGA records: 8 + 4 * 12 = 56. */
static_assert(offsetof(QVOPTIONINFO, aHardwareVersion) == 2 && offsetof(QVOPTIONINFO, aFPGAInfo) == 8 &&
                  sizeof(QVOPTIONINFO) == 56,
              "QVOPTIONINFO layout");
/* The arrays explain the large steps: 40 + 7 * 12 = 124, 124 + 12 = 136 and 136 + 10 * 56 = 696.
   The MAC address ends at 714, and 2 padding bytes align the IP address to 716. */
static_assert(offsetof(QVMODULEINFO, lChannelNumber) == 4 && offsetof(QVMODULEINFO, lChannelCount) == 8 &&
                  offsetof(QVMODULEINFO, szModuleName) == 12 && offsetof(QVMODULEINFO, szSerialNumber) == 23 &&
                  offsetof(QVMODULEINFO, aHardwareVersion) == 34 && offsetof(QVMODULEINFO, aFPGAInfo) == 40 &&
                  offsetof(QVMODULEINFO, aPLDInfo) == 124 && offsetof(QVMODULEINFO, aOptionInfo) == 136 &&
                  offsetof(QVMODULEINFO, aDipSW) == 696 && offsetof(QVMODULEINFO, aBootVersion) == 702 &&
                  offsetof(QVMODULEINFO, aApplicationVersion) == 705 &&
                  offsetof(QVMODULEINFO, aMacAddress) == 708 && offsetof(QVMODULEINFO, ulIPAddress) == 716 &&
                  sizeof(QVMODULEINFO) == 720,
              "QVMODULEINFO layout");
/* Records with pointers: natural alignment with native pointers. */
static_assert(offsetof(QVCHANNELINFO, hChannel) == sizeof(void *) &&
                  offsetof(QVCHANNELINFO, lpModuleInfo) == 3 * sizeof(void *),
              "QVCHANNELINFO layout");
/* Counted in pointer widths, so the check holds for 32-bit and 64-bit builds alike; the 32-bit ID
   and the count each fill one pointer width with their padding. The eight channels take places 5
   to 12. */
static_assert(offsetof(QVSLOTINFO, nChannelCount) == 4 * sizeof(void *) &&
                  offsetof(QVSLOTINFO, aChannelInfo) == 5 * sizeof(void *) &&
                  offsetof(QVSLOTINFO, lpModuleInfo) == 13 * sizeof(void *),
              "QVSLOTINFO layout");
static_assert(offsetof(QVLOGICINFO, nSlotCount) == 3 * sizeof(void *) &&
                  offsetof(QVLOGICINFO, aSlotInfo) == 4 * sizeof(void *) &&
                  offsetof(QVLOGICINFO, lpModuleInfo) == 20 * sizeof(void *),
              "QVLOGICINFO layout");
/* Places 4 to 7 hold the two pairs of board connections, 8 to 23 the slot connections, 24 the
   count and 25 to 40 the slots. The last pointer is thus at byte 41 * 8 = 328 in a 64-bit build
   and 41 * 4 = 164 in a 32-bit one. */
static_assert(offsetof(QVUNITINF, aSubCPULogicInfo) == 4 * sizeof(void *) &&
                  offsetof(QVUNITINF, aSlotLogicInfo) == 8 * sizeof(void *) &&
                  offsetof(QVUNITINF, nSlotCount) == 24 * sizeof(void *) &&
                  offsetof(QVUNITINF, aSlotInfo) == 25 * sizeof(void *) &&
                  offsetof(QVUNITINF, lpModuleInfo) == 41 * sizeof(void *),
              "QVUNITINF layout");
static_assert(offsetof(QVCOMPOSITEINFO, aUnitInfo) == sizeof(void *), "QVCOMPOSITEINFO layout");
#endif

#endif
