// Sizes and special slot numbers of the composition records, and checks of
// the record layouts that other libraries read in place.
#pragma once

#include <cstddef>

#include "QvCmRecords.h"

enum : int {
    QV_COMPOSITE_UNIT_COUNT = 4, // entries of aUnitInfo
    QV_UNIT_LOGIC_COUNT = 16,    // connections of a unit
    QV_UNIT_SLOT_COUNT = 16,     // slots of a unit
    QV_LOGIC_SLOT_COUNT = 16,    // slots reached through one connection
    QV_SLOT_CHANNEL_COUNT = 8,   // channels of a slot
    QV_MODULE_FPGA_COUNT = 7,
    QV_MODULE_OPTION_COUNT = 10,
    QV_OPTION_FPGA_COUNT = 4,
    QV_UNIT_SUBFPGA_COUNT = 7
};

// Slot numbers of module records that are not measurement modules.
enum : int {
    QV_SLOT_MAIN_FRAME = 70,  // the unit itself
    QV_SLOT_BOARD = 71,       // the connection's own board
    QV_SLOT_BOARD_ALT = 66155 // the same, as some boards report it
};

// Layouts without pointers are the same in every process.
static_assert(offsetof(QVFPGAINFO, aFPGAVersion) == 2 && offsetof(QVFPGAINFO, lCustomizeHistory) == 8 &&
                  sizeof(QVFPGAINFO) == 12,
              "QVFPGAINFO layout");
static_assert(offsetof(QVOPTIONINFO, aHardwareVersion) == 2 && offsetof(QVOPTIONINFO, aFPGAInfo) == 8 &&
                  sizeof(QVOPTIONINFO) == 56,
              "QVOPTIONINFO layout");
static_assert(offsetof(QVMODULEINFO, lChannelNumber) == 4 && offsetof(QVMODULEINFO, lChannelCount) == 8 &&
                  offsetof(QVMODULEINFO, szModuleName) == 12 &&
                  offsetof(QVMODULEINFO, szSerialNumber) == 23 &&
                  offsetof(QVMODULEINFO, aHardwareVersion) == 34 && offsetof(QVMODULEINFO, aFPGAInfo) == 40 &&
                  offsetof(QVMODULEINFO, aPLDInfo) == 124 && offsetof(QVMODULEINFO, aOptionInfo) == 136 &&
                  offsetof(QVMODULEINFO, aDipSW) == 696 && offsetof(QVMODULEINFO, aBootVersion) == 702 &&
                  offsetof(QVMODULEINFO, aApplicationVersion) == 705 &&
                  offsetof(QVMODULEINFO, aMacAddress) == 708 && offsetof(QVMODULEINFO, ulIPAddress) == 716 &&
                  sizeof(QVMODULEINFO) == 720,
              "QVMODULEINFO layout");
// Records with pointers: natural alignment with native pointers.
static_assert(offsetof(QVCHANNELINFO, hChannel) == sizeof(void *) &&
                  offsetof(QVCHANNELINFO, lpModuleInfo) == 3 * sizeof(void *),
              "QVCHANNELINFO layout");
static_assert(offsetof(QVSLOTINFO, nChannelCount) == 4 * sizeof(void *) &&
                  offsetof(QVSLOTINFO, aChannelInfo) == 5 * sizeof(void *) &&
                  offsetof(QVSLOTINFO, lpModuleInfo) == 13 * sizeof(void *),
              "QVSLOTINFO layout");
static_assert(offsetof(QVLOGICINFO, nSlotCount) == 3 * sizeof(void *) &&
                  offsetof(QVLOGICINFO, aSlotInfo) == 4 * sizeof(void *) &&
                  offsetof(QVLOGICINFO, lpModuleInfo) == 20 * sizeof(void *),
              "QVLOGICINFO layout");
static_assert(offsetof(QVUNITINF, aSubCPULogicInfo) == 4 * sizeof(void *) &&
                  offsetof(QVUNITINF, aSlotLogicInfo) == 8 * sizeof(void *) &&
                  offsetof(QVUNITINF, nSlotCount) == 24 * sizeof(void *) &&
                  offsetof(QVUNITINF, aSlotInfo) == 25 * sizeof(void *) &&
                  offsetof(QVUNITINF, lpModuleInfo) == 41 * sizeof(void *),
              "QVUNITINF layout");
static_assert(offsetof(QVCOMPOSITEINFO, aUnitInfo) == sizeof(void *), "QVCOMPOSITEINFO layout");
