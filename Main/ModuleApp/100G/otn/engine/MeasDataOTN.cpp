/*
 * Turns the measurement records an OTN module returns into a history of decoded counters, monitors
 * and statuses, and answers queries on them by index or mnemonic. Static item tables are copied
 * into a catalogue per startup mode, in which items without their layer or client are hidden.
 * ReadData fills the current history entry from the raw records and then derives seconds, rates
 * and percentages, so DeriveCounters must follow the record read. UpdateStatus and the query
 * methods work on that stored history. Delay, APS and data monitor results live outside it and are
 * overwritten by their next read.
 */
#include "otn/engine/MeasDataOTN.h"

#include "engine/Calc100G.h"
#include "engine/MeasData100G.h"

#include "framework/CommControl.h"
#include "framework/CommonParams.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace otn
{

using namespace framework;

namespace
{

// Upper limit for the integer counters in the table below, which are held as signed 64-bit values.
constexpr long double kCountMax = 9223372036854775808.0L; // 2^63
// Limit for seconds shown with 6 decimals: a scaled integer of microseconds still fits in 63 bits.
// 2^63 / 10^6 is about 9.22e12 s.
constexpr long double kSeconds6 = kCountMax / 1e6L;
// The same limit for seconds shown with 3 decimals, where the scaled integer holds milliseconds:
// about 9.22e15 s.
constexpr long double kSeconds3 = kCountMax / 1e3L;
// Shared upper limit of the csCustom error rates, which are formatted as exponents with 2
// decimals.
constexpr long double kRateMax = 1e18L;

} // namespace

// clang-format off
const std::array<TCounterItemInfo, kCounterCount> kCounterItems{{
    {"LOF Lane", "s", "LOF_LLD", "LLD Alarm", cfFixed, 3, 0, kSeconds3, csAccum, {ciError}}, // 0 ciLofotlSecond
    {"OOF", "s", "", "LLD Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog, ciError}}, // 1 ciMldOofSecond
    {"OOF", "frame", "OOF_LLD", "LLD Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 2 ciMldOofFrame
    {"OOR", "s", "", "LLD Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog, ciError}}, // 3 ciMldOorSecond
    {"OOR", "frame", "OOR_LLD", "LLD Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 4 ciMldOorFrame
    {"LOR", "s", "LOR_LLD", "LLD Alarm", cfFixed, 3, 0, kSeconds3, csAccum, {ciError}}, // 5 ciMldLorSecond
    {"FAS-LLD", "count", "FAS_LLD", "LLD Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 6 ciMldFasCount
    {"Invalid Algn Marker", "block", "IAM", "PCS Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 7 ciAlgnMarker
    {"BIP Error", "bit", "BIP_CNT", "PCS Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 8 ciBipErr
    {"LOL", "s", "", "LLD Alarm", cfFixed, 3, 0, kSeconds3, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog, ciError}}, // 9 ciMldLolSecond
    {"LOF", "s", "LOF_S", "OTU Alarm", cfFixed, 3, 0, kSeconds3, csAccum, {ciError}}, // 10 ciOtuLofSecond
    {"OOF", "s", "OOF_S", "OTU Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 11 ciOtuOofSecond
    {"OOF", "frame", "OOF", "OTU Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 12 ciOtuOofFrame
    {"LOM", "s", "LOM_S", "OTU Alarm", cfFixed, 3, 0, kSeconds3, csAccum, {ciError}}, // 13 ciOtuLomSecond
    {"OOM", "s", "OOM_S", "OTU Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 14 ciOtuOomSecond
    {"OOM", "frame", "OOM", "OTU Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 15 ciOtuOomFrame
    {"AIS", "s", "", "OTU Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog, ciError}}, // 16 ciOtuAisSecond
    {"SM-TIM", "frame", "SM_TIM", "OTU Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 17 ciOtuSmTimFrame
    {"SM-BIAE", "s", "SM_BIAE_S", "OTU Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 18 ciOtuSmBiaeSecond
    {"SM-BIAE", "frame", "SM_BIAE", "OTU Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 19 ciOtuSmBiaeFrame
    {"SM-IAE", "s", "SM_IAE_S", "OTU Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 20 ciOtuSmIaeSecond
    {"SM-IAE", "frame", "SM_IAE", "OTU Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 21 ciOtuSmIaeFrame
    {"SM-BDI", "s", "SM_BDI_S", "OTU Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 22 ciOtuSmBdiSecond
    {"SM-BDI", "frame", "SM_BDI", "OTU Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 23 ciOtuSmBdiFrame
    {"ODU-AIS", "s", "ODU_AIS_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 24 ciOduhAisSecond
    {"ODU-AIS", "frame", "ODU_AIS", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 25 ciOduhAisFrame
    {"ODU-OCI", "s", "ODU_OCI_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 26 ciOduhOciSecond
    {"ODU-OCI", "frame", "ODU_OCI", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 27 ciOduhOciFrame
    {"ODU-LCK", "s", "ODU_LCK_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 28 ciOduhLckSecond
    {"ODU-LCK", "frame", "ODU_LCK", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 29 ciOduhLckFrame
    {"PM-TIM", "frame", "PM_TIM", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 30 ciOduhPmTimFrame
    {"PM-BDI", "s", "PM_BDI_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 31 ciOduhPmBdiSecond
    {"PM-BDI", "frame", "PM_BDI", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 32 ciOduhPmBdiFrame
    {"TCM1-TIM", "frame", "TCM1_TIM", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 33 ciTcm1TimFrame
    {"TCM2-TIM", "frame", "TCM2_TIM", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 34 ciTcm2TimFrame
    {"TCM3-TIM", "frame", "TCM3_TIM", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 35 ciTcm3TimFrame
    {"TCM4-TIM", "frame", "TCM4_TIM", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 36 ciTcm4TimFrame
    {"TCM5-TIM", "frame", "TCM5_TIM", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 37 ciTcm5TimFrame
    {"TCM6-TIM", "frame", "TCM6_TIM", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 38 ciTcm6TimFrame
    {"TCM1-BIAE", "s", "TCM1_BIAE_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 39 ciTcm1BiaeSecond
    {"TCM2-BIAE", "s", "TCM2_BIAE_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 40 ciTcm2BiaeSecond
    {"TCM3-BIAE", "s", "TCM3_BIAE_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 41 ciTcm3BiaeSecond
    {"TCM4-BIAE", "s", "TCM4_BIAE_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 42 ciTcm4BiaeSecond
    {"TCM5-BIAE", "s", "TCM5_BIAE_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 43 ciTcm5BiaeSecond
    {"TCM6-BIAE", "s", "TCM6_BIAE_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 44 ciTcm6BiaeSecond
    {"TCM1-BIAE", "frame", "TCM1_BIAE", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 45 ciTcm1BiaeFrame
    {"TCM2-BIAE", "frame", "TCM2_BIAE", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 46 ciTcm2BiaeFrame
    {"TCM3-BIAE", "frame", "TCM3_BIAE", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 47 ciTcm3BiaeFrame
    {"TCM4-BIAE", "frame", "TCM4_BIAE", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 48 ciTcm4BiaeFrame
    {"TCM5-BIAE", "frame", "TCM5_BIAE", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 49 ciTcm5BiaeFrame
    {"TCM6-BIAE", "frame", "TCM6_BIAE", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 50 ciTcm6BiaeFrame
    {"TCM1-IAE", "s", "TCM1_IAE_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 51 ciTcm1IaeSecond
    {"TCM2-IAE", "s", "TCM2_IAE_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 52 ciTcm2IaeSecond
    {"TCM3-IAE", "s", "TCM3_IAE_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 53 ciTcm3IaeSecond
    {"TCM4-IAE", "s", "TCM4_IAE_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 54 ciTcm4IaeSecond
    {"TCM5-IAE", "s", "TCM5_IAE_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 55 ciTcm5IaeSecond
    {"TCM6-IAE", "s", "TCM6_IAE_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 56 ciTcm6IaeSecond
    {"TCM1-IAE", "frame", "TCM1_IAE", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 57 ciTcm1IaeFrame
    {"TCM2-IAE", "frame", "TCM2_IAE", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 58 ciTcm2IaeFrame
    {"TCM3-IAE", "frame", "TCM3_IAE", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 59 ciTcm3IaeFrame
    {"TCM4-IAE", "frame", "TCM4_IAE", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 60 ciTcm4IaeFrame
    {"TCM5-IAE", "frame", "TCM5_IAE", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 61 ciTcm5IaeFrame
    {"TCM6-IAE", "frame", "TCM6_IAE", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 62 ciTcm6IaeFrame
    {"TCM1-BDI", "s", "TCM1_BDI_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 63 ciTcm1BdiSecond
    {"TCM2-BDI", "s", "TCM2_BDI_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 64 ciTcm2BdiSecond
    {"TCM3-BDI", "s", "TCM3_BDI_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 65 ciTcm3BdiSecond
    {"TCM4-BDI", "s", "TCM4_BDI_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 66 ciTcm4BdiSecond
    {"TCM5-BDI", "s", "TCM5_BDI_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 67 ciTcm5BdiSecond
    {"TCM6-BDI", "s", "TCM6_BDI_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 68 ciTcm6BdiSecond
    {"TCM1-BDI", "frame", "TCM1_BDI", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 69 ciTcm1BdiFrame
    {"TCM2-BDI", "frame", "TCM2_BDI", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 70 ciTcm2BdiFrame
    {"TCM3-BDI", "frame", "TCM3_BDI", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 71 ciTcm3BdiFrame
    {"TCM4-BDI", "frame", "TCM4_BDI", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 72 ciTcm4BdiFrame
    {"TCM5-BDI", "frame", "TCM5_BDI", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 73 ciTcm5BdiFrame
    {"TCM6-BDI", "frame", "TCM6_BDI", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 74 ciTcm6BdiFrame
    {"TCM1-LTC", "s", "TCM1_LTC_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 75 ciTcm1LtcSecond
    {"TCM2-LTC", "s", "TCM2_LTC_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 76 ciTcm2LtcSecond
    {"TCM3-LTC", "s", "TCM3_LTC_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 77 ciTcm3LtcSecond
    {"TCM4-LTC", "s", "TCM4_LTC_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 78 ciTcm4LtcSecond
    {"TCM5-LTC", "s", "TCM5_LTC_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 79 ciTcm5LtcSecond
    {"TCM6-LTC", "s", "TCM6_LTC_S", "ODU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 80 ciTcm6LtcSecond
    {"TCM1-LTC", "frame", "TCM1_LTC", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 81 ciTcm1LtcFrame
    {"TCM2-LTC", "frame", "TCM2_LTC", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 82 ciTcm2LtcFrame
    {"TCM3-LTC", "frame", "TCM3_LTC", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 83 ciTcm3LtcFrame
    {"TCM4-LTC", "frame", "TCM4_LTC", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 84 ciTcm4LtcFrame
    {"TCM5-LTC", "frame", "TCM5_LTC", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 85 ciTcm5LtcFrame
    {"TCM6-LTC", "frame", "TCM6_LTC", "ODU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 86 ciTcm6LtcFrame
    {"Pattern Sync Loss", "s", "PSLOSS", "Test Pattern", cfFixed, 6, 0, kSeconds6, csAccum, {ciError, ciRoundUp}}, // 87 ciPatSyncLoss
    {"Client-AIS", "s", "AIS_C_S", "OPU (H) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 88 ciClAisSecond
    {"Client-AIS", "frame", "AIS_C", "OPU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 89 ciClAisFrame
    {"PLM", "frame", "PLM", "OPU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 90 ciPlmFrame
    {"MSIM", "frame", "", "OPU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog, ciError}}, // 91 ciMsimFrame
    {"CSF", "frame", "CSF", "OPU (H) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 92 ciOpuhCsfFrame
    {"LOFLOM", "s", "LOFLOM_L_S", "ODU (L) Alarm", cfFixed, 3, 0, kSeconds3, csAccum, {ciError}}, // 93 ciOdulLoflomSecond
    {"OOF", "s", "OOF_L_S", "ODU (L) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 94 ciOdulOofSecond
    {"OOF", "frame", "OOF_L", "ODU (L) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 95 ciOdulOofFrame
    {"OOM", "s", "OOM_L_S", "ODU (L) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 96 ciOdulOomSecond
    {"OOM", "frame", "OOM_L", "ODU (L) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 97 ciOdulOomFrame
    {"ODU-AIS", "s", "ODU_AIS_L_S", "ODU (L) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 98 ciOdulAisSecond
    {"ODU-AIS", "frame", "ODU_AIS_L", "ODU (L) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 99 ciOdulAisFrame
    {"ODU-OCI", "s", "ODU_OCI_L_S", "ODU (L) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 100 ciOdulOciSecond
    {"ODU-OCI", "frame", "ODU_OCI_L", "ODU (L) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 101 ciOdulOciFrame
    {"ODU-LCK", "s", "ODU_LCK_L_S", "ODU (L) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 102 ciOdulLckSecond
    {"ODU-LCK", "frame", "ODU_LCK_L", "ODU (L) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 103 ciOdulLckFrame
    {"PM-TIM", "frame", "PM_TIM_L", "ODU (L) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 104 ciOdulPmTimFrame
    {"PM-BDI", "s", "PM_BDI_L_S", "ODU (L) Alarm", cfFixed, 6, 0, kSeconds6, csAccum, {ciError}}, // 105 ciOdulPmBdiSecond
    {"PM-BDI", "frame", "PM_BDI_L", "ODU (L) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 106 ciOdulPmBdiFrame
    {"PLM", "frame", "PLM_L", "OPU (L) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 107 ciOpulPlmFrame
    {"CSF", "frame", "CSF_L", "OPU (L) Alarm", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 108 ciOpulCsfFrame
    {"FAS", "count", "FAS", "OTU Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 109 ciOtuFasCount
    {"SM-BIP8", "count", "SM_BIP8", "OTU Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 110 ciSmBIP8Count
    {"SM-BIP8", "rate", "SM_BIP8_R", "OTU Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 111 ciSmBIP8Rate
    {"SM-BEI", "count", "SM_BEI", "OTU Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 112 ciSmBEICount
    {"SM-BEI", "rate", "SM_BEI_R", "OTU Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 113 ciSmBEIRate
    {"FEC-Uncorrected", "count", "", "OTU Error", cfFixed, 0, 0, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog, ciError}}, // 114 ciOtuUncCount
    {"FEC-Corrected", "count", "", "OTU Error", cfFixed, 0, 0, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog, ciError}}, // 115 ciOtuCorCount
    {"FEC-Uncorr EBs", "count", "FUEB", "OTU Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 116 ciOtuFUEBCount
    {"FEC-Uncorr EBs", "rate", "FUEB_R", "OTU Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 117 ciOtuFUEBRate
    {"FEC-Corr Bits", "count", "FCB", "OTU Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 118 ciOtuFCBCount
    {"FEC-Corr Bits", "rate", "FCB_R", "OTU Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 119 ciOtuFCBRate
    {"FEC-Corr 0 to 1s", "count", "FCB1S", "OTU Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 120 ciOtuFCB1SCount
    {"FEC-Corr 1 to 0s", "count", "FCB0S", "OTU Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 121 ciOtuFCB0SCount
    {"PM-BIP8", "count", "PM_BIP8", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 122 ciOduhPmBIP8Count
    {"PM-BIP8", "rate", "PM_BIP8_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 123 ciOduhPmBIP8Rate
    {"PM-BEI", "count", "PM_BEI", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 124 ciOduhPmBEICount
    {"PM-BEI", "rate", "PM_BEI_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 125 ciOduhPmBEIRate
    {"TCM1-BIP8", "count", "TCM1_BIP8", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 126 ciOduhPmTcm1BIP8Count
    {"TCM2-BIP8", "count", "TCM2_BIP8", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 127 ciOduhPmTcm2BIP8Count
    {"TCM3-BIP8", "count", "TCM3_BIP8", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 128 ciOduhPmTcm3BIP8Count
    {"TCM4-BIP8", "count", "TCM4_BIP8", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 129 ciOduhPmTcm4BIP8Count
    {"TCM5-BIP8", "count", "TCM5_BIP8", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 130 ciOduhPmTcm5BIP8Count
    {"TCM6-BIP8", "count", "TCM6_BIP8", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 131 ciOduhPmTcm6BIP8Count
    {"TCM1-BIP8", "rate", "TCM1_BIP8_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 132 ciOduhPmTcm1BIP8Rate
    {"TCM2-BIP8", "rate", "TCM2_BIP8_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 133 ciOduhPmTcm2BIP8Rate
    {"TCM3-BIP8", "rate", "TCM3_BIP8_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 134 ciOduhPmTcm3BIP8Rate
    {"TCM4-BIP8", "rate", "TCM4_BIP8_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 135 ciOduhPmTcm4BIP8Rate
    {"TCM5-BIP8", "rate", "TCM5_BIP8_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 136 ciOduhPmTcm5BIP8Rate
    {"TCM6-BIP8", "rate", "TCM6_BIP8_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 137 ciOduhPmTcm6BIP8Rate
    {"TCM1-BEI", "count", "TCM1_BEI", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 138 ciOduhPmTcm1BEICount
    {"TCM2-BEI", "count", "TCM2_BEI", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 139 ciOduhPmTcm2BEICount
    {"TCM3-BEI", "count", "TCM3_BEI", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 140 ciOduhPmTcm3BEICount
    {"TCM4-BEI", "count", "TCM4_BEI", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 141 ciOduhPmTcm4BEICount
    {"TCM5-BEI", "count", "TCM5_BEI", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 142 ciOduhPmTcm5BEICount
    {"TCM6-BEI", "count", "TCM6_BEI", "ODU (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 143 ciOduhPmTcm6BEICount
    {"TCM1-BEI", "rate", "TCM1_BEI_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 144 ciOduhPmTcm1BEIRate
    {"TCM2-BEI", "rate", "TCM2_BEI_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 145 ciOduhPmTcm2BEIRate
    {"TCM3-BEI", "rate", "TCM3_BEI_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 146 ciOduhPmTcm3BEIRate
    {"TCM4-BEI", "rate", "TCM4_BEI_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 147 ciOduhPmTcm4BEIRate
    {"TCM5-BEI", "rate", "TCM5_BEI_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 148 ciOduhPmTcm5BEIRate
    {"TCM6-BEI", "rate", "TCM6_BEI_R", "ODU (H) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 149 ciOduhPmTcm6BEIRate
    {"FAS", "count", "FAS_L", "ODU (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 150 ciOdulFasCount
    {"PM-BIP8", "count", "PM_BIP8_L", "ODU (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 151 ciOdulPmBIP8Count
    {"PM-BIP8", "rate", "PM_BIP8_R_L", "ODU (L) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 152 ciOdulPmBIP8Rate
    {"PM-BEI", "count", "PM_BEI_L", "ODU (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 153 ciOdulPmBEICount
    {"PM-BEI", "rate", "PM_BEI_R_L", "ODU (L) Error", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 154 ciOdulPmBEIRate
    {"Bit Errors", "count", "BER_CNT", "Test Pattern", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 155 ciBitErrorCount
    {"Bit Errors", "rate", "BER_RATE", "Test Pattern", cfExp, 2, 0, kRateMax, csCustom, {ciError, ciRateCounter}}, // 156 ciBitErrorRate
    {"Tx Inc 1", "", "GMP_INC1_TX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 157 ciGmphTxInc1
    {"Tx Inc 2", "", "GMP_INC2_TX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 158 ciGmphTxInc2
    {"Tx Dec 1", "", "GMP_DEC1_TX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 159 ciGmphTxDec1
    {"Tx Dec 2", "", "GMP_DEC2_TX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 160 ciGmphTxDec2
    {"Tx Inc >2", "", "GMP_INC3_TX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 161 ciGmphTxIncB2
    {"Tx Dec >2", "", "GMP_DEC3_TX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 162 ciGmphTxDecB2
    {"Rx Inc 1", "", "GMP_INC1_RX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 163 ciGmphRxInc1
    {"Rx Inc 2", "", "GMP_INC2_RX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 164 ciGmphRxInc2
    {"Rx Dec 1", "", "GMP_DEC1_RX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 165 ciGmphRxDec1
    {"Rx Dec 2", "", "GMP_DEC2_RX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 166 ciGmphRxDec2
    {"Rx Inc >2", "", "GMP_INC3_RX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 167 ciGmphRxIncB2
    {"Rx Dec >2", "", "GMP_DEC3_RX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 168 ciGmphRxDecB2
    {"Rx Inc Over", "", "GMP_INCO_RX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 169 ciGmphRxOvrInc
    {"Rx Dec Over", "", "GMP_DECO_RX", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 170 ciGmphRxOvrDec
    {"Offset (ppm)", "ppm", "FREQ_D_P", "GMP (H) Error", cfFixed, 1, 0, 40, csSampling, {ciNoAccum}}, // 171 ciGmphOffset
    {"CRC8 Error", "", "GMP_CRC8", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 172 ciGmphCrc8
    {"CRC5 Error", "", "GMP_CRC5", "GMP (H) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 173 ciGmphCrc5
    {"Tx Inc 1", "", "GMP_INC1_TX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 174 ciGmplTxInc1
    {"Tx Inc 2", "", "GMP_INC2_TX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 175 ciGmplTxInc2
    {"Tx Dec 1", "", "GMP_DEC1_TX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 176 ciGmplTxDec1
    {"Tx Dec 2", "", "GMP_DEC2_TX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 177 ciGmplTxDec2
    {"Tx Inc >2", "", "GMP_INC3_TX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 178 ciGmplTxIncB2
    {"Tx Dec >2", "", "GMP_DEC3_TX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 179 ciGmplTxDecB2
    {"Rx Inc 1", "", "GMP_INC1_RX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 180 ciGmplRxInc1
    {"Rx Inc 2", "", "GMP_INC2_RX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 181 ciGmplRxInc2
    {"Rx Dec 1", "", "GMP_DEC1_RX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 182 ciGmplRxDec1
    {"Rx Dec 2", "", "GMP_DEC2_RX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 183 ciGmplRxDec2
    {"Rx Inc >2", "", "GMP_INC3_RX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 184 ciGmplRxIncB2
    {"Rx Dec >2", "", "GMP_DEC3_RX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 185 ciGmplRxDecB2
    {"Rx Inc Over", "", "GMP_INCO_RX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 186 ciGmplRxOvrInc
    {"Rx Dec Over", "", "GMP_DECO_RX_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 187 ciGmplRxOvrDec
    {"Offset (ppm)", "ppm", "FREQ_D_P_L", "GMP (L) Error", cfFixed, 1, 0, 120, csSampling, {ciNoAccum}}, // 188 ciGmplOffset
    {"CRC8 Error", "", "GMP_CRC8_L", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 189 ciGmplCrc8
    {"CRC5 Error", "", "", "GMP (L) Error", cfFixed, 0, 0, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog, ciError}}, // 190 ciGmplCrc5
    {"Inc", "", "AMP_INC", "AMP Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 191 ciAmpInc
    {"Dec", "", "AMP_DEC", "AMP Error", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 192 ciAmpDec
    {"Offset (ppm)", "ppm", "FREQ_D_P_L", "AMP Error", cfFixed, 1, 0, 120, csSampling, {ciNoAccum}}, // 193 ciAmpOffset
    {"Corrected cHEC", "count", "GFP_CCHEC", "GFP-T Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 194 ciGfptCorCHec
    {"Uncorrected cHEC", "count", "GFP_UCHEC", "GFP-T Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 195 ciGfptUncCHec
    {"Corrected tHEC", "count", "GFP_CTHEC", "GFP-T Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 196 ciGfptCorTHec
    {"Uncorrected tHEC", "count", "GFP_UTHEC", "GFP-T Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 197 ciGfptUncTHec
    {"Superblock CRC", "count", "GFP_SCRC", "GFP-T Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 198 ciGfptSCrc
    {"SSF", "s", "GFP_SSF", "GFP-T Error", cfFixed, 3, 0, kSeconds3, csAccum, {ciError}}, // 199 ciGfpSSigFailInterval
    {"Loss of Sync", "frame", "GFP_LOSYNC", "GFP-T Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 200 ciGfpClosSyncFrame
    {"CSF", "s", "GFP_CSF", "GFP-T Error", cfFixed, 3, 0, kSeconds3, csAccum, {ciError}}, // 201 ciGfpCsfCoCliSigFail
    {"Loss of Client Signal", "frame", "GFP_LOCS", "GFP-T Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 202 ciGfpClosSignalFrame
    {"Loss of Client Signal", "s", "", "GFP-T Error", cfFixed, 3, 0, kSeconds3, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog, ciError}}, // 203 ciGfpClosSignalInterval
    {"Invalid Sync Header", "block", "ISH", "PCS Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 204 ciInvalidSh
    {"Invalid Block", "block", "IBLOCK", "PCS Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 205 ciInvalidBlock
    {"66B Block Error", "block", "B66_ERR", "PCS Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 206 ci66BErr
    {"10B Code Error", "count", "B10_ERR", "PCS Error", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 207 ci10BErr
    {"Tx LF", "count", "TX_LF", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciTxError}}, // 208 ciTxLf
    {"Rx LF", "count", "RX_LF", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 209 ciRxLf
    {"Tx RF", "count", "TX_RF", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciTxError}}, // 210 ciTxRf
    {"Rx RF", "count", "RX_RF", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 211 ciRxRf
    {"Error Signals", "count", "RX_ERR_SIG", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 212 ciErrorSignals
    {"Tx Good Frames", "frame", "TGFRAME", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 213 ciTxGoodFrames
    {"Tx Good Bytes", "byte", "TGBYTE", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciNoCurrent}}, // 214 ciTxGoodBytes
    {"Tx Errored Bytes", "byte", "TEBYTE", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciNoCurrent, ciTxError}}, // 215 ciTxErrorBytes
    {"Tx Rate (bit/s)", "bit/s", "TBPS", "Ethernet", cfFixed, 0, 0, kCountMax, csCustom, {ciNoAccum}}, // 216 ciTxRateBps
    {"Tx Rate (%)", "%", "TRATE", "Ethernet", cfFixed, 4, 0, kCountMax, csCustom, {ciNoAccum}}, // 217 ciTxRatePerc
    {"Tx FCS Errors", "frame", "TFCS", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciTxError}}, // 218 ciTxFcsError
    {"Tx Oversize", "frame", "TOVERSIZE", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciTxError}}, // 219 ciTxOversize
    {"Tx Oversize & FCS Errors", "frame", "TOAF", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciTxError}}, // 220 ciTxOverFcs
    {"Tx Undersize", "frame", "TUNDERSIZE", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciTxError}}, // 221 ciTxUndersize
    {"Tx Fragments", "frame", "TFRAGMENT", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciTxError}}, // 222 ciTxFragment
    {"Rx Good Frames", "frame", "RGFRAME", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {}}, // 223 ciRxGoodFrames
    {"Rx Good Bytes", "byte", "RGBYTE", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciNoCurrent}}, // 224 ciRxGoodBytes
    {"Rx Errored Bytes", "byte", "REBYTE", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciNoCurrent, ciError}}, // 225 ciRxErrorBytes
    {"Rx Rate (bit/s)", "bit/s", "RBPS", "Ethernet", cfFixed, 0, 0, kCountMax, csCustom, {ciNoAccum}}, // 226 ciRxRateBps
    {"Rx Rate (%)", "%", "RRATE", "Ethernet", cfFixed, 4, 0, kCountMax, csCustom, {ciNoAccum}}, // 227 ciRxRatePerc
    {"Rx FCS Errors", "frame", "RFCS", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 228 ciRxFcsError
    {"Rx Oversize", "frame", "ROVERSIZE", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 229 ciRxOversize
    {"Rx Oversize & FCS Errors", "frame", "ROAF", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 230 ciRxOverFcs
    {"Rx Undersize", "frame", "RUNDERSIZE", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 231 ciRxUndersize
    {"Rx Fragments", "frame", "RFRAGMENT", "Ethernet", cfFixed, 0, 0, kCountMax, csAccum, {ciError}}, // 232 ciRxFragment
    {"SM-BIP8 (Denom)", "count", "", "", cfFixed, 0, 0, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 233 ciSmBIP8Denom
    {"PM-BIP8 (Denom)", "count", "", "", cfFixed, 0, 0, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 234 ciPmBIP8Denom
    {"PM-BIP8 (L) (Denom)", "count", "", "", cfFixed, 0, 0, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 235 ciOdulPmBIP8Denom
    {"TCM-BIP8 (Denom)", "count", "", "", cfFixed, 0, 0, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 236 ciTcmBIP8Denom
    {"Bit Errors (Denom)", "count", "CLK_CNT", "", cfFixed, 0, 0, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 237 ciBitErrorDenom
    {"FEC-Uncorr EBs (Denom)", "count", "", "", cfFixed, 0, 0, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 238 ciOtuFUEBDenom
    {"FEC-Corr Bits (Denom)", "count", "", "", cfFixed, 0, 0, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 239 ciOtuFCBDenom
}};

// Indexed by TMonitorIndex, so the order must follow that enum. The skew entry has 0 as its upper
// limit because the real one depends on the startup mode; BuildCatalogue fills it in on its copy.
const std::array<TCounterItemInfo, kMonitorCount> kMonitorItems{{
    {"Marker Map", "", "MMAP", "LLD Monitor", cfFixed, 0, 0, 1048575, csSampling, {}},
    {"Skew (ns)", "ns", "RSKEW", "LLD Monitor", cfFixed, 3, 0, 0, csSampling, {}},
    {"Marker Map", "", "MMAP_PCS", "PCS Monitor", cfFixed, 0, 0, 1048575, csSampling, {}},
}};

// Indexed by TStatusIndex. The per-lane statuses, Skew Stability and Marker Lock, come first: the
// code tells lane statuses from single ones by comparing the index with kLaneStatusCount. The
// nameless entries at the end are hidden from display, but UpdateStatus reads some of them to
// follow a running capture.
const std::array<TStatusItemInfo, kStatusCount> kStatusItems{{
    {"Skew Stability", "SSTAB", "LLD Status", slNegative, {}},
    {"Marker Lock", "AMLOCK", "PCS Status", slNegative, {}},
    {"ILA/OLA", "ILA", "LLD Status", slNegative, {}},
    {"LOL", "", "LLD Status", slNegative, {ciNoDisplay, ciNoReport, ciNoLog}},
    {"MSIM", "MSIM", "OPU Status", slNegative, {}},
    {"Invalid GFP-T Frame", "GFP_INV_FRM", "GFP-T Status", slNegative, {}},
    {"Sync Header Lock", "SHLOCK", "PCS Status", slNegative, {}},
    {"Link", "LINK", "PCS Status", slNegative, {}},
    {"High BER", "HIBER", "PCS Status", slNegative, {}},
    {"Alignment Status", "ALIGNMENT", "PCS Status", slNegative, {}},
    {"", "", "", slPositive, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // siDelayEnd
    {"", "", "", slPositive, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // siApsEnd
    {"", "", "", slPositive, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // siOhCapTrigger
    {"", "", "", slPositive, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // siOhCapture
    {"", "", "", slPositive, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // siFrameCapTrigger
    {"", "", "", slPositive, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // siFrameCapture
    {"", "", "", slPositive, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // siGmpCapTrigger
    {"", "", "", slPositive, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // siGmpCapture
}};
// clang-format on

const std::array<TCounterAlias, 24> kCounterAliases{{
    {"MLOFOTL_SEC", ciLofotlSecond}, {"MOOF_SEC", ciMldOofSecond},      {"MOOF_FRM", ciMldOofFrame},
    {"MOOR_SEC", ciMldOorSecond},    {"MOOR_FRM", ciMldOorFrame},       {"MFAS_CNT", ciMldFasCount},
    {"MLOL_SEC", ciMldLolSecond},    {"OLOF_SEC", ciOtuLofSecond},      {"OOOF_SEC", ciOtuOofSecond},
    {"OOOF_FRM", ciOtuOofFrame},     {"OLOM_SEC", ciOtuLomSecond},      {"OOOM_SEC", ciOtuOomSecond},
    {"OOOM_FRM", ciOtuOomFrame},     {"OFAS_CNT", ciOtuFasCount},       {"SMBIP8_CNT", ciSmBIP8Count},
    {"SMBIP8_RATE", ciSmBIP8Rate},   {"PMBIP8_CNT", ciOduhPmBIP8Count}, {"PMBIP8_RATE", ciOduhPmBIP8Rate},
    {"FUEB_CNT", ciOtuFUEBCount},    {"FUEB_RATE", ciOtuFUEBRate},      {"FCB_CNT", ciOtuFCBCount},
    {"FCB_RATE", ciOtuFCBRate},      {"FCB1S_CNT", ciOtuFCB1SCount},    {"FCB0S_CNT", ciOtuFCB0SCount},
}};

// One description shared by the seven delay results, hence the empty mnemonic; QueryItemInfo puts
// in the right one from kDelayMnemonics. The limit of 10000000 us equals 10 s.
const TCounterItemInfo kDelayTimeItem{"Delay Time", "us", "", "", cfFixed, 1, 0, 10000000, csSampling, {}};
// The limit of 10000 ms equals 10 s. ReadApsData stores 10001 for an overflow, one above this
// limit.
const TCounterItemInfo kApsTimeItem{"Switching Time", "ms",       "APS_TIME", "", cfFixed, 1, 0, 10000,
                                    csSampling,       {ciRoundUp}};

namespace
{

// Entry d belongs to the special item with ID d + 1, so TCM1_DELAY at position 1 is item 2. The
// same IDs index Delay.Time, whose entry 0 is not filled by ReadDelayData.
const char *const kDelayMnemonics[7] = {"PM_DELAY",   "TCM1_DELAY", "TCM2_DELAY", "TCM3_DELAY",
                                        "TCM4_DELAY", "TCM5_DELAY", "TCM6_DELAY"};

// Exactly the valid flag and nothing else. DeriveCounters compares whole flag sets with it, so a
// value that is valid but also carries another mark, such as overflow, does not match.
constexpr TCounterValueFlags kPlainValid{cvValid};
// Added to an item that the current mode does not offer. Entries of the static tables can carry
// the same flags in every mode, which is why the catalogue records the layer case separately in
// HiddenByLayer.
constexpr TCounterInfoFlags kHiddenFlags{ciNoDisplay, ciNoReport, ciNoChart, ciNoLog};

// --- Layer rules --------------------------------------------------------------------

struct TLayerRule {
    // Counter indices governed by this rule; a counter that appears in no rule keeps its table
    // entry in every mode.
    std::vector<int> Items;
    // Layer that must be among the valid layers of the mode for the counters to be offered.
    TMappingLayer Layer;
    TMappingClientTypes Clients; // empty: any client
};

// Both ends are included, so Range(5, 7) gives 5, 6, 7, and a last below first gives an empty
// list. Rules written with it depend on the order of the counter enum: a counter inserted inside a
// range falls under that rule as well.
std::vector<int> Range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

// Takes the first list by value and appends to that copy, so the caller's list is unchanged.
std::vector<int> Join(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Built on the first call and shared afterwards. The order matters to BuildCatalogue, which lets
// the first rule that names a counter decide. Using the numbering noted in the counter table, the
// low-order ODU rule covers 93 to 108 and 150 to 154. The forward error correction counters at the
// end need the high-order OPU layer and a PRBS, 10GbE or 1GbE client, so they are hidden with a
// 100GbE client.
const std::vector<TLayerRule> &CounterLayerRules()
{
    static const std::vector<TLayerRule> rules{
        {{ciOpuhCsfFrame}, mlOpuH, {mc100GbE}},
        {{ciPatSyncLoss, ciBitErrorCount, ciBitErrorRate}, mlOpuH, {mcPRBS}},
        {Join(Range(ciOdulLoflomSecond, ciOpulCsfFrame), Range(ciOdulFasCount, ciOdulPmBEIRate)), mlOduL, {}},
        {Range(ciGmphTxInc1, ciGmphCrc5), mlGmp, {}},
        {Range(ciGmplTxInc1, ciGmplCrc5), mlGmpL, {}},
        {{ciAmpInc, ciAmpDec, ciAmpOffset}, mlAmp, {}},
        {Range(ciGfptCorCHec, ciGfpClosSignalInterval), mlGfpT, {}},
        {{ciInvalidSh, ciInvalidBlock, ci66BErr, ciTxLf, ciRxLf, ciTxRf, ciRxRf, ciErrorSignals},
         mlPCS,
         {mc100GbE, mc10GbE}},
        {{ciAlgnMarker, ciBipErr}, mlPCS, {mc100GbE}},
        {{ci10BErr}, mlPCS, {mc1GbE}},
        {Range(ciTxGoodFrames, ciRxFragment), mlMAC, {}},
        {{ciOtuFUEBCount, ciOtuFUEBRate, ciOtuFCBCount, ciOtuFCBRate, ciOtuFCB1SCount, ciOtuFCB0SCount},
         mlOpuH,
         {mcPRBS, mc10GbE, mc1GbE}},
    };
    return rules;
}

// True when the mode has the layer and the client fits. An empty client set accepts any client, so
// a rule with {} depends on the layer alone.
bool IsLayerAvailable(const TLayerModel &model, TMappingLayer layer, TMappingClientTypes clients)
{
    return model.ValidLayers.Contains(layer) && (clients.Empty() || clients.Contains(model.ClientType));
}

// Changes the catalogue's copy, not the static table. Dropping ciError keeps CountErrorAlarms from
// raising an alarm for a counter the mode does not have, and the empty mnemonic keeps it from
// being found by name, since QueryItemInfo rejects empty names.
void HideCounterItem(TCounterItemInfo &item)
{
    item.Flags.Exclude(ciError);
    item.Flags = item.Flags | kHiddenFlags;
    item.Mnemonic = {};
}

// Like HideCounterItem but without touching ciError, because the error and alarm check looks at
// counters and not at statuses.
void HideStatusItem(TStatusItemInfo &item)
{
    item.Flags = item.Flags | kHiddenFlags;
    item.Mnemonic = {};
}

// Copies the static tables, then adapts the copies to one startup mode. The steps are layer rules
// for counters, client rules for the PCS marker map and the statuses, then limits and category
// names that depend on the mode. CatalogueOf caches the result, so anything put in here has to
// depend on the mode alone and not on settings that change at run time.
std::unique_ptr<TOtnCatalogue> BuildCatalogue(int mode)
{
    auto c = std::make_unique<TOtnCatalogue>();
    c->Counters = kCounterItems;
    c->Monitors = kMonitorItems;
    c->Statuses = kStatusItems;
    // Valid layers, client type and port count of the mode; the decisions below are taken from
    // this model.
    const TLayerModel model = LayerModelOf(mode);
    // Marks counters already decided by a rule, whether that rule hid them or not. Without it a
    // later rule could hide a counter that an earlier one had accepted.
    std::array<bool, kCounterCount> governed{};
    for (const TLayerRule &rule : CounterLayerRules())
        for (int i : rule.Items) {
            if (governed[static_cast<std::size_t>(i)])
                continue; // the first rule holding a counter governs it
            governed[static_cast<std::size_t>(i)] = true;
            if (!IsLayerAvailable(model, rule.Layer, rule.Clients)) {
                HideCounterItem(c->Counters[static_cast<std::size_t>(i)]);
                // Kept apart from the flags so that EnumCounterInfo and the alias lookup can tell
                // a counter absent in this mode from one that is merely not displayed. For
                // example, counter 1 has the no-display flags in the static table but is not
                // marked here.
                c->HiddenByLayer[static_cast<std::size_t>(i)] = true;
            }
        }
    // Alignment markers belong to the 100GbE PCS, so the PCS marker map is offered with that
    // client alone, the same condition as for ciAlgnMarker and ciBipErr.
    if (!IsLayerAvailable(model, mlPCS, {mc100GbE}))
        HideCounterItem(c->Monitors[miMarkerMapPcs]);
    // Layer and client conditions for the statuses. Statuses missing from this list, such as skew
    // stability, stay as in the static table.
    const struct {
        TStatusIndex Status;
        TMappingLayer Layer;
        TMappingClientTypes Clients;
    } statusRules[] = {{siMSIM, mlOdtu, {}},
                       {siInvGfpT, mlGfpT, {}},
                       {siLinkStatus, mlPCS, {}},
                       {siShLock, mlPCS, {mc100GbE, mc10GbE}},
                       {siHiBer, mlPCS, {mc100GbE, mc10GbE}},
                       {siAmLock, mlPCS, {mc100GbE}},
                       {siAlignmentPcs, mlPCS, {mc100GbE}}};
    for (const auto &r : statusRules)
        if (!IsLayerAvailable(model, r.Layer, r.Clients))
            HideStatusItem(c->Statuses[r.Status]);
    // Replaces the 0 of the static table with the nanoseconds that 32000 bits of skew take in this
    // mode.
    c->Monitors[miRelSkew].MaxValue = ethernet::SkewBitsToNs(mode, 0, 32000);
    // Without a low-order GMP layer the high-order offset gets the wide range of -120 to 120 ppm
    // in place of the table's limits, whose upper one is 40.
    if (!model.ValidLayers.Contains(mlGmpL)) {
        c->Counters[ciGmphOffset].MinValue = -120;
        c->Counters[ciGmphOffset].MaxValue = 120;
    }
    // The client signal sits in the low-order OPU when the mode has one, otherwise in the
    // high-order OPU. DeriveCounters picks the frame rate for these two counters by the same test,
    // so the shown category and the layer used for the seconds agree.
    const std::string_view clientCategory =
        model.ValidLayers.Contains(mlOpuL) ? "OPU (L) Alarm" : "OPU (H) Alarm";
    // EnumCounterInfo groups by category and checks its layer, so this text also decides where the
    // counter is listed. It is a view of a string literal and stays valid after the function
    // returns.
    c->Counters[ciClAisSecond].Category = clientCategory;
    c->Counters[ciClAisFrame].Category = clientCategory;
    return c;
}

// --- Record access ------------------------------------------------------------------

std::uint32_t ReadWord(const std::uint8_t *data, int size, bool swap)
{
    // Builds a number of up to 4 bytes from a record. With swap the first byte is the most
    // significant, without it the last one is: the bytes 12 34 give 0x1234 with swap and 0x3412
    // without. Byte by byte access also means that the offset needs no alignment.
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        // Picks the byte to shift in next, so that the loop body is the same for both byte orders.
        const int at = swap ? i : size - 1 - i; // most significant byte first
        value = (value << 8) | data[at];
    }
    return value;
}

// An answer of another size than the record's is a failed read.
bool ReadRecord(TCommControl &comm, std::uint32_t item, std::size_t size, std::vector<std::uint8_t> &buffer)
{
    // The buffer is resized to the full record before the call, so the fixed offsets used by
    // callers lie inside it. Zero filling also removes the content of a previous record when one
    // buffer serves several reads. On a false result callers must not use the content.
    buffer.assign(size, 0);
    std::uint32_t answered = 0;
    return comm.ReadMeasData(item, buffer.data(), static_cast<std::uint32_t>(size), answered) &&
           answered == size;
}

// Makes a floating point value with the given flags; used for derived seconds, percentages, delay
// and APS times.
TCounterValue FloatValue(long double value, TCounterValueFlags flags)
{
    TCounterValue v;
    v.Flags = flags;
    v.ValueType = cvFloat;
    v.FloatValue = value;
    return v;
}

// The integer counterpart of FloatValue; it leaves ValueType at the default of TCounterValue.
// ReadDelayData uses it for the trigger counts, with empty flags when the module marks a count as
// not valid.
TCounterValue FixedValue(std::int64_t value, TCounterValueFlags flags)
{
    TCounterValue v;
    v.Flags = flags;
    v.IntValue = value;
    return v;
}

// Reads whichever member ValueType selects and does not look at the flags. Callers test validity
// first, because the number in an invalid value means nothing.
long double Numeric(const TCounterValue &v)
{
    return v.ValueType == cvFixed ? static_cast<long double>(v.IntValue) : v.FloatValue;
}

// Compares without regard to case. The sizes are compared first so that std::equal does not run
// past the end of b, and the cast to unsigned char is needed because toupper is undefined for
// negative char values.
bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Two upper-case digits with a leading zero, so 10 gives "0A". The buffer holds the two digits and
// the terminator.
std::string Hex2(std::uint8_t b)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

// A parameter that does not exist gives an empty string, so the condition texts built from it are
// left blank instead of failing.
std::string DisplayOf(const TParamMgr &params, std::uint16_t id)
{
    const TParameter *p = params.FindFromID(id);
    return p != nullptr ? p->DisplayValue() : std::string();
}

// The counters whose seconds come from their frame count, and their layer.
struct TSecondFromFrame {
    // Index of the derived seconds counter and of the frame counter it is computed from. Both must
    // be lane counters or both single ones, because DeriveCounters tests Second and then reads
    // Frame from the same array.
    int Second, Frame;
    // Layer whose frame rate converts the frames to seconds.
    TMappingLayer Layer;
};
// The argument affects one entry only: client AIS is divided by the frame rate of the low-order
// OPU when loOpu is true and by that of the high-order OPU otherwise. The list is rebuilt at each
// call because of that choice.
std::vector<TSecondFromFrame> SecondsFromFrames(bool loOpu)
{
    std::vector<TSecondFromFrame> v{
        {ciMldOofSecond, ciMldOofFrame, mlLld},        {ciMldOorSecond, ciMldOorFrame, mlLld},
        {ciOtuOofSecond, ciOtuOofFrame, mlOtuH},       {ciOtuOomSecond, ciOtuOomFrame, mlOtuH},
        {ciOtuSmBiaeSecond, ciOtuSmBiaeFrame, mlOtuH}, {ciOtuSmIaeSecond, ciOtuSmIaeFrame, mlOtuH},
        {ciOtuSmBdiSecond, ciOtuSmBdiFrame, mlOtuH},   {ciOduhAisSecond, ciOduhAisFrame, mlOduH},
        {ciOduhOciSecond, ciOduhOciFrame, mlOduH},     {ciOduhLckSecond, ciOduhLckFrame, mlOduH},
        {ciOduhPmBdiSecond, ciOduhPmBdiFrame, mlOduH}, {ciClAisSecond, ciClAisFrame, loOpu ? mlOpuL : mlOpuH},
        {ciOdulOofSecond, ciOdulOofFrame, mlOduL},     {ciOdulOomSecond, ciOdulOomFrame, mlOduL},
        {ciOdulAisSecond, ciOdulAisFrame, mlOduL},     {ciOdulOciSecond, ciOdulOciFrame, mlOduL},
        {ciOdulLckSecond, ciOdulLckFrame, mlOduL},     {ciOdulPmBdiSecond, ciOdulPmBdiFrame, mlOduL},
    };
    // Relies on the six TCM levels having consecutive indices in each group. With t = 2, 39 + 2 =
    // 41 is the TCM3 BIAE seconds and 45 + 2 = 47 the TCM3 BIAE frames. Reordering the enum would
    // pair wrong counters without any compile error.
    for (int t = 0; t < 6; ++t) {
        v.push_back({ciTcm1BiaeSecond + t, ciTcm1BiaeFrame + t, mlOduH});
        v.push_back({ciTcm1IaeSecond + t, ciTcm1IaeFrame + t, mlOduH});
        v.push_back({ciTcm1BdiSecond + t, ciTcm1BdiFrame + t, mlOduH});
        v.push_back({ciTcm1LtcSecond + t, ciTcm1LtcFrame + t, mlOduH});
    }
    return v;
}

// The 21 rates, their counts and denominators.
struct TRateRule {
    // Rate is the result index, Count the numerator and Denom the total it is divided by.
    // DeriveCounters uses the triple for one period and AccumulateCustom for a longer span.
    int Rate, Count, Denom;
};
// Built once, with 9 entries written out and 12 added by the loop. A BEI rate uses the denominator
// of the BIP8 rate of its layer, so several rules share one denominator.
const std::vector<TRateRule> &RateRules()
{
    static const std::vector<TRateRule> rules = [] {
        std::vector<TRateRule> v{{ciSmBIP8Rate, ciSmBIP8Count, ciSmBIP8Denom},
                                 {ciSmBEIRate, ciSmBEICount, ciSmBIP8Denom},
                                 {ciOtuFUEBRate, ciOtuFUEBCount, ciOtuFUEBDenom},
                                 {ciOtuFCBRate, ciOtuFCBCount, ciOtuFCBDenom},
                                 {ciOduhPmBIP8Rate, ciOduhPmBIP8Count, ciPmBIP8Denom},
                                 {ciOduhPmBEIRate, ciOduhPmBEICount, ciPmBIP8Denom},
                                 {ciOdulPmBIP8Rate, ciOdulPmBIP8Count, ciOdulPmBIP8Denom},
                                 {ciOdulPmBEIRate, ciOdulPmBEICount, ciOdulPmBIP8Denom},
                                 {ciBitErrorRate, ciBitErrorCount, ciBitErrorDenom}};
        // Six levels with a BIP8 and a BEI rate each; all twelve divide by the single denominator
        // ciTcmBIP8Denom. As in SecondsFromFrames, the offset t needs consecutive indices: with t
        // = 5, 132 + 5 = 137 is the TCM6 BIP8 rate and 126 + 5 = 131 its count.
        for (int t = 0; t < 6; ++t) {
            v.push_back({ciOduhPmTcm1BIP8Rate + t, ciOduhPmTcm1BIP8Count + t, ciTcmBIP8Denom});
            v.push_back({ciOduhPmTcm1BEIRate + t, ciOduhPmTcm1BEICount + t, ciTcmBIP8Denom});
        }
        return v;
    }();
    return rules;
}

// Counters outside the error/alarm set of CountErrorAlarms.
const std::array<bool, kCounterCount> &NotErrorAlarm()
{
    // Collects mainly derived and auxiliary counters. Leaving them out loses no alarm where the
    // frame or error count behind them is tested itself. The set is built on the first call and
    // looked up by counter index.
    static const std::array<bool, kCounterCount> set = [] {
        std::array<bool, kCounterCount> s{};
        // The argument only changes the layer of one entry, which is not used here, so either
        // value gives the same set.
        for (const TSecondFromFrame &f : SecondsFromFrames(false))
            s[static_cast<std::size_t>(f.Second)] = true;
        for (const TRateRule &r : RateRules())
            s[static_cast<std::size_t>(r.Rate)] = true;
        // Covers the seven denominators, 233 to 239. They grow with normal traffic, so a value
        // above zero says nothing about errors.
        for (int i = ciSmBIP8Denom; i <= ciOtuFCBDenom; ++i)
            s[static_cast<std::size_t>(i)] = true;
        // Single counters that none of the groups above covers.
        for (int i : {ciMldLorSecond, ciMsimFrame, ciOtuUncCount, ciOtuCorCount})
            s[static_cast<std::size_t>(i)] = true;
        return s;
    }();
    return set;
}

// Transmit counters that DeriveCounters clears when the through mode is not tcNormal. A new
// transmit counter has to be added here by hand.
constexpr int kTxCounters[] = {ciGmphTxInc1,  ciGmphTxInc2,   ciGmphTxDec1,  ciGmphTxDec2, ciGmphTxIncB2,
                               ciGmphTxDecB2, ciGmplTxInc1,   ciGmplTxInc2,  ciGmplTxDec1, ciGmplTxDec2,
                               ciGmplTxIncB2, ciGmplTxDecB2,  ciTxLf,        ciTxRf,       ciTxGoodFrames,
                               ciTxGoodBytes, ciTxErrorBytes, ciTxRateBps,   ciTxRatePerc, ciTxFcsError,
                               ciTxOversize,  ciTxOverFcs,    ciTxUndersize, ciTxFragment};
// Catches an entry dropped or added by accident; change the number together with the list.
static_assert(std::size(kTxCounters) == 24);

// Bytes of a load of frames (20 bytes a frame of preamble and minimum gap)
// in percent of the client's line.
TCounterValue RatePercent(const TCounterValue &bytes, const TCounterValue &frames)
{
    // Line rate in bytes per second, to match the byte counters. It is zero or less when no usable
    // rate is known, and the next test then returns a default value instead of dividing by it.
    const long double line = ClientLineRate() / 8;
    if (!IsValidCounter(bytes) || !IsValidCounter(frames) || line <= 0)
        return TCounterValue{};
    // The 20 bytes are added per frame, so short frames load the line more than their bytes
    // suggest. With 64000000 bytes in 1000000 frames on a line of 10 Gbit/s, (64000000 + 20000000)
    // / 1250000000 * 100 gives 6.72 percent. The counts are taken as those of one second;
    // AccumulateCustom divides by the period for longer spans.
    return FloatValue((Numeric(bytes) + 20 * Numeric(frames)) / line * 100, kPlainValid);
}

// The category of a layer's alarms and errors, for the listing.
int CategoryLayer(std::string_view category)
{
    // The texts must equal the categories of the counter table exactly, including the spaces
    // before the brackets, because the comparison is literal. A category renamed there but not
    // here would no longer be filtered by layer.
    static const std::pair<const char *, int> table[] = {
        {"LLD Alarm", mlLld},      {"OTU Alarm", mlOtuH},     {"ODU (H) Alarm", mlOduH},
        {"OPU (H) Alarm", mlOpuH}, {"ODU (L) Alarm", mlOduL}, {"OPU (L) Alarm", mlOpuL},
        {"LLD Error", mlLld},      {"OTU Error", mlOtuH},     {"ODU (H) Error", mlOduH},
        {"OPU (H) Error", mlOpuH}, {"ODU (L) Error", mlOduL}, {"OPU (L) Error", mlOpuL},
        {"GMP (H) Error", mlGmp},  {"GMP (L) Error", mlGmpL}, {"AMP Error", mlAmp},
        {"GFP-T Error", mlGfpT},   {"Test Pattern", mlPRBS},  {"PCS Error", mlPCS},
        {"Ethernet", mlMAC},
    };
    for (const auto &[name, layer] : table)
        if (category == name)
            return layer;
    // Unknown category. EnumCounterInfo treats -1 as not bound to a layer and lists the category
    // in every mode.
    return -1;
}

} // namespace

// Returns the catalogue of a mode and builds it on first use. Entries are neither replaced nor
// removed, and each sits behind its own pointer, so the reference stays valid for the life of the
// program. TMeasDataOTN relies on that by keeping a plain pointer.
const TOtnCatalogue &CatalogueOf(int mode)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<TOtnCatalogue>> built;
    // Held during the build as well, so two threads asking for a new mode at once do not build it
    // twice or change the map together.
    std::lock_guard<std::mutex> lock(mutex);
    auto &slot = built[mode];
    if (!slot)
        slot = BuildCatalogue(mode);
    return *slot;
}

// Counter items have the same layout as in the Ethernet records, so that decoder is reused. The
// pointer must be at the start of an item inside the record.
TCounterValue DecodeOtnCounter(const std::uint8_t *data, bool swap)
{
    return ethernet::DecodeCounterItem(data, swap);
}

// Monitor items use the short item layout; ReadData steps through them by kShortItemSize, not by
// the counter item size.
TCounterValue DecodeOtnMonitor(const std::uint8_t *data, bool swap)
{
    return ethernet::DecodeShortItem(data, swap);
}

// ---- TMeasDataOTN ---------------------------------------------------------------------

TMeasDataOTN::TMeasDataOTN() : TMeasDataOTN(RunningStartupMode()) {}

// The mode is fixed for the life of the object, so catalogue and layer model are looked up once
// here. The history is allocated at full size and its entries are reused by ReadData.
TMeasDataOTN::TMeasDataOTN(int startupMode)
    : FMode(startupMode), FCatalogue(&CatalogueOf(startupMode)), FModel(LayerModelOf(startupMode)),
      Data(kMeasHistorySize)
{
    // A zeroed map would read as port 0 assigned everywhere, so the maps start with the marker for
    // no port.
    DataMonitor.CH.Tx.ChNoMap.fill(kNoTp);
    DataMonitor.CH.Map.fill(kNoTp);
    ClearApsData(true);
}

std::int32_t TMeasDataOTN::GetLaneCount()
{
    return framework::GetLaneCount(FMode);
}

// Converts an age into a history entry, with 0 as the newest. A negative index means that no such
// period is stored; callers test for the null pointer before use. The entry is overwritten when
// the history comes round to it, so the pointer should not be kept across reads.
const TMeasDataOTN::TPeriodData *TMeasDataOTN::PeriodAt(int past, bool rawPeriod) const
{
    const int index = HistoryIndex(past, rawPeriod);
    return index < 0 ? nullptr : &Data[static_cast<std::size_t>(index)];
}

namespace
{

// Resets both the per-lane and the single values to defaults, so a later failed read shows no data
// rather than old figures.
void ClearSide(TMeasDataOTN::TCounterSide &side)
{
    side = TMeasDataOTN::TCounterSide{};
}

// Walks the record in the order given by its layout and stores the decoded items by counter index.
// It writes only the counters named in the layout, so several records can be stored one after
// another into the same side. The caller must have checked that the block has the full size of
// that layout.
void StoreFields(const TCounterRecord &layout, std::span<const std::uint8_t> block, bool swap,
                 TMeasDataOTN::TCounterSide &side)
{
    std::size_t at = record::kCountersAt;
    for (std::size_t f = 0; f < layout.FieldCount; ++f) {
        const TRecordField &field = layout.Fields[f];
        // The offset advances in the loop header, so the continue for unused fields still moves
        // past their bytes. A skipped field with 3 places moves it by 3 items; without that, the
        // fields after it would be decoded from the wrong place.
        for (int k = 0; k < field.Places; ++k, at += record::kItemSize) {
            if (field.Item == kUnusedField)
                continue;
            const TCounterValue v = DecodeOtnCounter(block.data() + at, swap);
            // Place k of a lane counter is lane k. Other counters have one slot in Value, so with
            // several places the last one decoded would remain.
            if (IsLaneCounter(field.Item))
                side.Lane[static_cast<std::size_t>(field.Item)][static_cast<std::size_t>(k)] = v;
            else
                side.Value[static_cast<std::size_t>(field.Item)] = v;
        }
    }
}

} // namespace

// Fills both counter sides of one period. For each side the first record decides: if it cannot be
// read the side stays cleared, if it holds no new data the previous side is reused, and otherwise
// the records for the low-order layer and for Ethernet clients are added when the mode has them.
// The result is still raw where units are concerned and needs DeriveCounters.
void TMeasDataOTN::ReadCounterRecords(TCommControl &comm, TPeriodData &period)
{
    period.Time = 0;
    // Becomes true only when a record with new data arrives in this read. GetCounterValue and
    // UpdateStatus use it to tell fresh figures from repeated ones.
    period.TimeValid = false;
    const bool swap = NeedSwap();
    std::vector<std::uint8_t> block;
    for (TCounterDataType type : {cdCurrent, cdAccumulated}) {
        TCounterSide &side = period.Counter[type];
        ClearSide(side);
        const TCounterRecord &ho = kCounterRecords[0][type];
        // The side has been cleared just before, and the continue also skips the additional
        // records, so the side is not left half filled.
        if (!ReadRecord(comm, ho.Item, ho.Size, block))
            continue;
        // A zero validity word means that the module had nothing new since the last read, which is
        // different from a failed read.
        if (ReadWord(&block[record::kValidAt], 2, swap) == 0) {
            // No new data: the previous period's block and time.
            const TPeriodData *previous = PeriodAt(1, true);
            // Age 1 in raw counting is the entry before the one being filled. There is none on the
            // first period, and the side then stays cleared.
            if (previous != nullptr) {
                side = previous->Counter[type];
                // The time is carried over with the data, but TimeValid is not set here, so later
                // readers can recognise the repetition.
                period.Time = previous->Time;
            }
            continue;
        }
        period.Time = ReadWord(&block[record::kTimeAt], 4, swap);
        period.TimeValid = true;
        StoreFields(ho, block, swap, side);
        // Adds one further record to the same side. If it cannot be read or holds no new data its
        // counters stay at their cleared values, without affecting those already stored. Reusing
        // the block is possible because the first record has been fully decoded by now.
        const auto other = [&](int kind) {
            const TCounterRecord &layout = kCounterRecords[static_cast<std::size_t>(kind)][type];
            if (ReadRecord(comm, layout.Item, layout.Size, block) &&
                ReadWord(&block[record::kValidAt], 2, swap) != 0)
                StoreFields(layout, block, swap, side);
        };
        if (FModel.ValidLayers.Contains(mlOduL))
            other(1);
        if (FModel.ClientType == mc100GbE || FModel.ClientType == mc10GbE || FModel.ClientType == mc1GbE)
            other(2);
    }
}

void TMeasDataOTN::DeriveCounters(TCounterSide &side) const
{
    // The module counts these in units of 10^-7 s.
    for (int i : {ciLofotlSecond, ciMldLorSecond, ciMldOofSecond})
        for (TCounterValue &v : side.Lane[static_cast<std::size_t>(i)])
            v = CounterToFloat(v, 7);
    // Single counters scaled in the same way as the lane counters above: a raw 12345678 becomes
    // 1.2345678 s.
    for (int i : {ciMldLolSecond, ciOtuLofSecond, ciOtuLomSecond, ciOdulLoflomSecond, ciOtuOomSecond,
                  ciOtuAisSecond, ciPatSyncLoss})
        side.Value[static_cast<std::size_t>(i)] = CounterToFloat(side.Value[static_cast<std::size_t>(i)], 7);

    // The order must match Condition.TimDetect: section, path, TCM1 to TCM6, then the low-order
    // path. Position 4, for example, is TCM3.
    const int tim[kTimDetectionCount] = {ciOtuSmTimFrame, ciOduhPmTimFrame, ciTcm1TimFrame,
                                         ciTcm2TimFrame,  ciTcm3TimFrame,   ciTcm4TimFrame,
                                         ciTcm5TimFrame,  ciTcm6TimFrame,   ciOdulPmTimFrame};
    // Mismatches counted while detection is switched off have no meaning, so the counter is
    // cleared and does not raise an error or alarm.
    for (int t = 0; t < kTimDetectionCount; ++t)
        if (!Condition.TimDetect[static_cast<std::size_t>(t)])
            ClearCounterValue(side.Value[static_cast<std::size_t>(tim[t])]);

    // Converts a frame count to seconds at a given frame rate: 500 frames at 1000 frames per
    // second give 0.5 s. A rate of zero or less gives a default value instead of a division by
    // zero.
    const auto toSeconds = [](const TCounterValue &frames, long double rate) {
        // Anything other than a plain valid value is handed on unchanged, so an invalid or
        // overflowed frame count keeps its marks in the seconds counter.
        if (frames.Flags != kPlainValid)
            return frames;
        if (rate <= 0)
            return TCounterValue{};
        return FloatValue(Numeric(frames) / rate, kPlainValid);
    };
    for (const TSecondFromFrame &f : SecondsFromFrames(FModel.ValidLayers.Contains(mlOpuL))) {
        const long double rate = LayerFrameRate(f.Layer);
        // Lane counters are converted lane by lane, for all places of the array and not just the
        // lanes in use; unused places pass through with the flags they have.
        if (IsLaneCounter(f.Second)) {
            for (int k = 0; k < kLanePlaces; ++k)
                side.Lane[static_cast<std::size_t>(f.Second)][static_cast<std::size_t>(k)] = toSeconds(
                    side.Lane[static_cast<std::size_t>(f.Frame)][static_cast<std::size_t>(k)], rate);
        } else {
            side.Value[static_cast<std::size_t>(f.Second)] =
                toSeconds(side.Value[static_cast<std::size_t>(f.Frame)], rate);
        }
    }
    // Numerator and denominator come from the same side, so current rates rest on current counts
    // and accumulated rates on accumulated ones. This has to run after the counters are decoded
    // and before the transmit counters are cleared.
    for (const TRateRule &r : RateRules())
        side.Value[static_cast<std::size_t>(r.Rate)] = CounterRatio(
            side.Value[static_cast<std::size_t>(r.Count)], side.Value[static_cast<std::size_t>(r.Denom)]);
    side.Value[ciTxRatePerc] = RatePercent(side.Value[ciTxGoodBytes], side.Value[ciTxGoodFrames]);
    side.Value[ciRxRatePerc] = RatePercent(side.Value[ciRxGoodBytes], side.Value[ciRxGoodFrames]);
    // Comes last so that the derived transmit percentage is cleared together with the counts it
    // was computed from.
    if (Condition.ThroughMode != tcNormal)
        for (int i : kTxCounters)
            ClearCounterValue(side.Value[static_cast<std::size_t>(i)]);
}

// Reads one period. The base class runs first, and FDataIndex is read after it to find the entry
// to fill. Counters, monitors and statuses are read independently, so a failure of one record
// leaves that part cleared and does not stop the others.
void TMeasDataOTN::ReadData(TCommControl &comm, TMeasFunctions startedFunctions)
{
    TMeasDataProvider::ReadData(comm, startedFunctions);
    TPeriodData &period = Data[static_cast<std::size_t>(FDataIndex)];
    // The entry is reused in place: nothing of an older period stays.
    period.Monitor = {};
    period.LaneStatus = {};
    period.Status = {};

    ReadCounterRecords(comm, period);
    // Runs on both the current and the accumulated side; the method works in place on whichever
    // side it is given.
    for (TCounterSide &side : period.Counter)
        DeriveCounters(side);

    const bool swap = NeedSwap();
    std::vector<std::uint8_t> block;
    if (ReadRecord(comm, record::kMonitors, record::kMonitorsSize, block)) {
        // The record lists every lane place of the first monitor, then of the next one, so the
        // offset grows with each value and is not reset between monitors.
        std::size_t at = record::kMonitorsAt;
        for (auto &monitor : period.Monitor)
            for (TCounterValue &v : monitor) {
                v = DecodeOtnMonitor(block.data() + at, swap);
                at += record::kShortItemSize;
            }
    }

    // Reads one kind of data monitor per period: the overhead, trace and channel records, or the
    // single stuffing record the target names. FetchDataMonitor sets the target.
    if (Condition.DataMonitorTarget == dmOther)
        ReadDataMonitorRecords(comm);
    else
        ReadStuffMonitorRecord(comm, Condition.DataMonitorTarget);

    // The raw skew has 4 decimals, so 12345 becomes 1.2345 ns. This is done after the monitor
    // record has been decoded and touches no other monitor, since marker maps are plain numbers.
    for (TCounterValue &v : period.Monitor[miRelSkew])
        v = CounterToFloat(v, 4);

    if (ReadRecord(comm, record::kStatuses, record::kStatusesSize, block)) {
        // Reads a 32-bit mask at a byte offset. A status is decoded from four masks, two in the
        // first half of the record and two at the same places 24 bytes further on: 4 and 8 go with
        // 28 and 32, 12 and 16 with 36 and 40, and 20 and 24 with 44 and 48.
        const auto mask = [&](std::size_t at) { return ReadWord(&block[at], 4, swap); };
        // For the two lane statuses the lane number is the bit number in the masks, so lane 3 is
        // bit 3.
        for (int k = 0; k < kLanePlaces; ++k) {
            period.LaneStatus[siStability][static_cast<std::size_t>(k)] =
                DecodeStatus(mask(4), mask(8), mask(28), mask(32), k, kStatusItems[siStability].Logic, true);
            period.LaneStatus[siAmLock][static_cast<std::size_t>(k)] =
                DecodeStatus(mask(20), mask(24), mask(44), mask(48), k, kStatusItems[siAmLock].Logic, true);
        }
        // The remaining statuses share one group of masks and are told apart by the bit in the
        // table. Period.Status leaves out the lane statuses, so the index is reduced by their
        // number; GetStatusValue subtracts the same amount.
        for (const TSingleStatusBit &s : kSingleStatusBits)
            period.Status[static_cast<std::size_t>(s.Status - kLaneStatusCount)] = DecodeStatus(
                mask(12), mask(16), mask(36), mask(40), s.Bit, kStatusItems[s.Status].Logic, s.History);
    }
}

// Refreshes overhead, frame, PSI, FTFL, trace and channel data. Each Valid flag is dropped before
// its record is read, so after a failed read, or for a layer the mode does not have, old bytes may
// remain but are marked as not usable. Readers must therefore test Valid before using the bytes.
void TMeasDataOTN::ReadDataMonitorRecords(TCommControl &comm)
{
    TDataMonitor &m = DataMonitor;
    std::vector<std::uint8_t> block;
    // Index 0 stands for the high-order and index 1 for the low-order layer in all arrays of the
    // data monitor. A layer the mode lacks is not requested from the module.
    const bool layers[2] = {FModel.ValidLayers.Contains(mlOtuH), FModel.ValidLayers.Contains(mlOduL)};
    for (int layer = 0; layer < 2; ++layer) {
        auto &oh = m.OH[static_cast<std::size_t>(layer)];
        auto &frame = m.Frame[static_cast<std::size_t>(layer)];
        auto &psi = m.PSI[static_cast<std::size_t>(layer)];
        oh.Valid = frame.Valid = psi.Valid = false;
        if (layers[layer] && ReadRecord(comm, layer == 0 ? record::kHoOverhead : record::kLoOverhead,
                                        record::kOverheadSize, block)) {
            // Byte 4 holds one validity bit for each part of the record: 1 for overhead, 2 for
            // frame, 4 for PSI. A value of 5 means that overhead and PSI are usable and the frame
            // is not.
            oh.Valid = (block[4] & 1u) != 0;
            frame.Valid = (block[4] & 2u) != 0;
            psi.Valid = (block[4] & 4u) != 0;
            psi.Value = block[7];
            // The 64 overhead bytes start at 8 and the 64 frame bytes directly after them at 72.
            // Both are 4 rows of 16 columns, the arrangement OhMonitorText and FrameMonitorText
            // index.
            std::copy_n(block.begin() + 8, 64, oh.Bytes.begin());
            std::copy_n(block.begin() + 72, 64, frame.Bytes.begin());
        }
        auto &ftfl = m.FTFL[static_cast<std::size_t>(layer)];
        ftfl[0].Valid = ftfl[1].Valid = false;
        if (layers[layer] &&
            ReadRecord(comm, layer == 0 ? record::kHoFtfl : record::kLoFtfl, record::kFtflSize, block)) {
            // Two messages of 128 bytes each, at offsets 8 and 136, with validity bits 1 and 2 in
            // byte 4.
            for (int d = 0; d < 2; ++d) {
                ftfl[static_cast<std::size_t>(d)].Valid = (block[4] & (1u << d)) != 0;
                std::copy_n(block.begin() + 8 + 128 * d, 128,
                            ftfl[static_cast<std::size_t>(d)].Bytes.begin());
            }
        }
    }
    // Done for both layers before the one trace record is read, because that record carries the
    // traces of both.
    for (auto &layer : m.TTI)
        for (auto &tti : layer)
            tti.Valid = false;
    if (ReadRecord(comm, record::kTti, record::kTtiSize, block)) {
        // Eight high-order traces of 64 bytes, with bit k of byte 4 as the validity of trace k.
        // Trace 7 starts at 456 and ends just before 520, where the low-order trace begins.
        for (int k = 0; k < 8; ++k) {
            auto &tti = m.TTI[0][static_cast<std::size_t>(k)];
            tti.Valid = layers[0] && (block[4] & (1u << k)) != 0;
            std::copy_n(block.begin() + 8 + 64 * k, 64, tti.Bytes.begin());
        }
        auto &lo = m.TTI[1][1];
        lo.Valid = layers[1] && (block[4] & 2u) != 0;
        std::copy_n(block.begin() + 520, 64, lo.Bytes.begin());
    }
    m.CH.Valid = false;
    // Reset along with the flag, so modes without multiplexing and failed reads show no assignment
    // at all.
    m.CH.Map.fill(kNoTp);
    if (FModel.ValidLayers.Contains(mlOdtu) &&
        ReadRecord(comm, record::kChannelMap, record::kChannelMapSize, block)) {
        m.CH.Valid = (block[4] & 1u) != 0;
        for (int ts = 0; ts < kTsSlotCount; ++ts) {
            // The top bit marks the slot as assigned and the lower 7 bits give the port. 0x85 is
            // port 5 if the mode has more than 5 ports, while 0x05 is an unassigned slot.
            const std::uint8_t b = block[static_cast<std::size_t>(8 + ts)];
            const int tp = b & 0x7F;
            // A port the build does not have is no port.
            m.CH.Map[static_cast<std::size_t>(ts)] =
                (b & 0x80u) != 0 && tp < FModel.TpCount ? static_cast<std::uint8_t>(tp) : kNoTp;
        }
    }
}

// Reads the stuffing pattern for one of four targets, high or low order with maximum or minimum.
// The result is marked invalid first and becomes valid only when the module's answer belongs to
// the requested target.
void TMeasDataOTN::ReadStuffMonitorRecord(TCommControl &comm, TDataMonitorTarget target)
{
    TDataMonitor::TStuff &stuff = DataMonitor.Stuff;
    stuff.Valid = false;
    const bool minimum = target == dmStuffHoMin || target == dmStuffLoMin;
    const bool lo = target == dmStuffLoMax || target == dmStuffLoMin;
    std::vector<std::uint8_t> block;
    if (!ReadRecord(comm, minimum ? record::kStuffMin : record::kStuffMax, record::kStuffSize, block))
        return;
    const bool swap = NeedSwap();
    // The module repeats what the data belongs to: 256 stands for low order and 1 for the minimum.
    // A low-order minimum must answer 257 and a high-order maximum 0. Any other value is data for
    // a different request and is dropped, so it cannot be shown under the wrong title.
    const std::uint32_t echo = ReadWord(&block[2], 2, swap);
    if (echo != 256u * (lo ? 1u : 0u) + (minimum ? 1u : 0u))
        return;
    stuff.Valid = true;
    // Recorded with the data so that a reader can check which target the map belongs to.
    stuff.DataType = target;
    stuff.Cmt = ReadWord(&block[4], 4, swap);
    std::copy_n(block.begin() + 8, record::kStuffMapSize, stuff.Map.begin());
}

// Reads at once instead of waiting for the next period. The target is stored first, so the
// following calls of ReadData go on refreshing the same data.
void TMeasDataOTN::FetchDataMonitor(TCommControl &comm, TDataMonitorTarget target)
{
    Condition.DataMonitorTarget = target;
    if (target == dmOther)
        ReadDataMonitorRecords(comm);
    else
        ReadStuffMonitorRecord(comm, target);
}

// Carries the newest period over to the control object: counter state and time, capture progress,
// link, error history and traffic activity. It has to run after ReadData, because it reads the
// stored history and does not talk to the module.
void TMeasDataOTN::UpdateStatus(TMeasControl &ctrl)
{
    TMeasDataProvider::UpdateStatus(ctrl);
    const TPeriodData *period = PeriodAt(0, true);
    if (period != nullptr) {
        // A period that only repeats older data has TimeValid false, so the counter measurement is
        // reported as not running although its values can still be shown.
        ctrl.ModifyState(mfCounter, period->TimeValid);
        ctrl.SetElapsedTime(mfCounter, period->Time);
        // Times 0 and 1 count as a fresh start, which lets a restart be noticed even if the very
        // first second was missed between two reads.
        if (period->TimeValid && period->Time < 2)
            ctrl.SetEvent(mfCounter);
        // In the order of TCaptureDataType: overhead, frame, GMP. The type is checked against the
        // table size before it is used as an index; for a type outside the table a default status
        // is used.
        const TStatusIndex capture[kCaptureDataTypeCount] = {siOhCapture, siFrameCapture, siGmpCapture};
        const int type = Condition.CaptureType;
        const TStatusValue v =
            type >= 0 && type < kCaptureDataTypeCount
                ? period->Status[static_cast<std::size_t>(capture[type] - kLaneStatusCount)]
                : TStatusValue{};
        if (IsValidStatus(v)) {
            ctrl.ModifyState(mfCapture, v.Value == svActive);
            // The event is also set for svHistory, where the capture is no longer active, so one
            // that began and ended between two reads is still noticed. The state itself is on for
            // svActive alone.
            if (v.Value == svActive || v.Value == svHistory)
                ctrl.SetEvent(mfCapture);
        }
    }
    // The link and traffic bits below are touched for Ethernet clients only; with other clients
    // this method leaves them as they are.
    const bool ethernet =
        FModel.ClientType == mc100GbE || FModel.ClientType == mc10GbE || FModel.ClientType == mc1GbE;
    if (ethernet)
        ctrl.SetStatusBit(
            msLink, IsStatusNormal(kStatusItems[siLinkStatus], GetStatusValue(siLinkStatus, 0, 0, true)));
    // Sets the history bit but does not clear it when the count is zero; clearing has to be done
    // elsewhere.
    if (CountErrorAlarms(cdAccumulated))
        ctrl.SetStatusBit(msErrAlarmHistory, true);
    if (ethernet) {
        // True when the newest current value is valid and above zero.
        const auto counting = [&](TCounterIndex index) {
            const TCounterValue v = GetCounterValue(cdCurrent, index, 0, 0, true);
            return IsValidCounter(v) && Numeric(v) > 0;
        };
        // Values of the last period stay in the history after a stop, so without this test the
        // transmit and receive bits could remain on with no measurement running.
        const bool started = ctrl.IsStarted(mfCounter);
        ctrl.SetStatusBit(msTransmit, started && counting(ciTxGoodFrames));
        ctrl.SetStatusBit(msReceive, started && counting(ciRxGoodFrames));
    }
}

// Tells whether an error or alarm counter of the newest period is above zero; despite the name it
// gives no number and stops at the first hit. UpdateStatus uses it on the accumulated side.
bool TMeasDataOTN::CountErrorAlarms(TCounterDataType counterType) const
{
    const TPeriodData *period = PeriodAt(0, true);
    // The second test protects the index into the two counter sides.
    if (period == nullptr || counterType > cdAccumulated)
        return false;
    const TCounterSide &side = period->Counter[counterType];
    const int lanes = framework::GetLaneCount(FMode);
    const auto counts = [](const TCounterValue &v) { return IsValidCounter(v) && Numeric(v) > 0; };
    // A counter takes part if its catalogue entry has ciError and it is not in the NotErrorAlarm
    // set. The catalogue is used rather than the static table because counters the mode does not
    // have lost the flag there. Transmit errors carry ciTxError and are therefore not considered.
    for (int i = 0; i < kCounterCount; ++i) {
        if (NotErrorAlarm()[static_cast<std::size_t>(i)] ||
            !FCatalogue->Counters[static_cast<std::size_t>(i)].Flags.Contains(ciError))
            continue;
        if (IsLaneCounter(i)) {
            // Limited by the lanes of the mode and by the array size, so places of lanes that do
            // not exist are not tested.
            for (int k = 0; k < lanes && k < kLanePlaces; ++k)
                if (counts(side.Lane[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]))
                    return true;
        } else if (counts(side.Value[static_cast<std::size_t>(i)])) {
            return true;
        }
    }
    return false;
}

// Returns a default value when the period, the index, the type or the lane does not exist, so
// callers can test validity without checking ranges first. The lane is ignored for counters that
// are not kept per lane.
TCounterValue TMeasDataOTN::GetCounterValue(TCounterDataType dataType, TCounterIndex index, std::int32_t lane,
                                            int past, bool rawPeriod) const
{
    const TPeriodData *period = PeriodAt(past, rawPeriod);
    if (period == nullptr || index >= kCounterCount || dataType > cdAccumulated)
        return TCounterValue{};
    const TCounterSide &side = period->Counter[dataType];
    TCounterValue v;
    if (IsLaneCounter(index)) {
        if (lane < 0 || lane >= kLanePlaces)
            return TCounterValue{};
        v = side.Lane[index][static_cast<std::size_t>(lane)];
    } else {
        v = side.Value[index];
    }
    // A past current value without a valid time was copied from the period before it, or was not
    // read at all. Taking away its valid flag keeps the same second from being counted twice in
    // the history. The newest period is exempt, so a display can keep showing the last figures,
    // and accumulated values are totals for which a repeat does no harm.
    if (past > 0 && dataType == cdCurrent && !period->TimeValid)
        v.Flags.Exclude(cvValid);
    return v;
}

// Monitors exist per lane throughout, so the lane is checked in every case, unlike in
// GetCounterValue.
TCounterValue TMeasDataOTN::GetMonitorValue(TMonitorIndex index, std::int32_t lane, int past,
                                            bool rawPeriod) const
{
    const TPeriodData *period = PeriodAt(past, rawPeriod);
    if (period == nullptr || index >= kMonitorCount || lane < 0 || lane >= kLanePlaces)
        return TCounterValue{};
    return period->Monitor[index][static_cast<std::size_t>(lane)];
}

TStatusValue TMeasDataOTN::GetStatusValue(TStatusIndex index, std::int32_t lane, int past,
                                          bool rawPeriod) const
{
    const TPeriodData *period = PeriodAt(past, rawPeriod);
    if (period == nullptr || index >= kStatusCount)
        return TStatusValue{};
    // Lane statuses come first in the index and have an array of their own. For the others the
    // lane is ignored.
    if (index < kLaneStatusCount) {
        if (lane < 0 || lane >= kLanePlaces)
            return TStatusValue{};
        return period->LaneStatus[index][static_cast<std::size_t>(lane)];
    }
    // The array starts with the first status after the lane statuses, matching the way ReadData
    // stores them.
    return period->Status[static_cast<std::size_t>(index - kLaneStatusCount)];
}

// Knows the counter time only; for another function it returns false and leaves secs unchanged.
// With no period stored it still returns true, with 0 seconds.
bool TMeasDataOTN::GetElapsedTime(TMeasFunction func, std::int64_t &secs, int past, bool rawPeriod)
{
    if (func != mfCounter)
        return false;
    const TPeriodData *period = PeriodAt(past, rawPeriod);
    secs = period != nullptr ? period->Time : 0;
    return true;
}

// Adds the unit to the name, because pairs of counters share one: OOF in seconds becomes "OOF
// Second" and OOF in frames "OOF Frame". It appends to the present name, so it has to be called
// exactly once after FillQueryInfo; a second call would give "OOF Second Second".
void TMeasDataOTN::FixCounterName(TItemQueryInfo &info)
{
    // Pattern Sync Loss exists in seconds only and keeps its plain name.
    if (info.Info.DataType == mdCounter && info.ID == ciPatSyncLoss)
        return;
    const std::string_view unit = info.Info.Counter.UnitName;
    const struct {
        const char *Unit, *Suffix;
    } suffixes[] = {{"s", " Second"}, {"frame", " Frame"}, {"count", " Count"}, {"rate", " Rate"}};
    // Units outside this list, such as block or byte, leave the name as it is.
    for (const auto &s : suffixes)
        if (SameText(unit, s.Unit)) {
            info.Name += s.Suffix;
            return;
        }
}

// Looks a mnemonic up in a fixed order: base class, counters, counter aliases, monitors, statuses,
// then the APS and delay results. The first match wins, and groups not in dataTypes are skipped. A
// hit is passed on to the overload that takes an index, which fills in the result.
bool TMeasDataOTN::QueryItemInfo(const std::string &mnemonic, TItemQueryInfo &info, TMeasDataTypes dataTypes)
{
    if (TMeasDataProvider::QueryItemInfo(mnemonic, info, dataTypes))
        return true;
    // Hidden items and several table entries have an empty mnemonic, so an empty name must not
    // reach the searches below.
    if (mnemonic.empty())
        return false;
    if (dataTypes.Contains(mdCounter)) {
        // Searches the catalogue of this mode, not the static table. That matters for FREQ_D_P_L,
        // which both the low-order GMP offset and the AMP offset use: the one whose layer is
        // missing has lost its mnemonic, which leaves the other to be found.
        const int i = FindCounterItem(FCatalogue->Counters.data(), kCounterCount, mnemonic);
        if (i >= 0)
            return QueryItemInfo(mdCounter, i, info);
        // An alias leads straight to an index and so gets past the cleared mnemonic, hence the
        // explicit test of HiddenByLayer. Aliases also reach counters that have no mnemonic of
        // their own, as MOOF_SEC does.
        for (const TCounterAlias &alias : kCounterAliases)
            if (SameText(alias.Mnemonic, mnemonic) && !FCatalogue->HiddenByLayer[alias.Index])
                return QueryItemInfo(mdCounter, alias.Index, info);
    }
    if (dataTypes.Contains(mdMonitor)) {
        const int i = FindCounterItem(FCatalogue->Monitors.data(), kMonitorCount, mnemonic);
        if (i >= 0)
            return QueryItemInfo(mdMonitor, i, info);
    }
    if (dataTypes.Contains(mdStatus)) {
        const int i = FindStatusItem(FCatalogue->Statuses.data(), kStatusCount, mnemonic);
        if (i >= 0)
            return QueryItemInfo(mdStatus, i, info);
    }
    if (dataTypes.Contains(mdSpecial)) {
        if (SameText(mnemonic, "APS_TIME"))
            return QueryItemInfo(mdSpecial, kApsSpecialId, info);
        // Position d in the list is item d + 1: PM_DELAY gives 1 and TCM6_DELAY gives 7.
        for (int d = 0; d < 7; ++d)
            if (SameText(mnemonic, kDelayMnemonics[d]))
                return QueryItemInfo(mdSpecial, d + 1, info);
    }
    return false;
}

// Describes an item by type and index, and returns false for an index outside its table. Types not
// handled here go to the base class.
bool TMeasDataOTN::QueryItemInfo(TMeasDataType dataType, std::int32_t itemId, TItemQueryInfo &info)
{
    // A negative ID turns into a huge number here, so id may be used only after the range check on
    // itemId in the case concerned.
    const auto id = static_cast<std::size_t>(itemId);
    const std::int32_t lanes = GetLaneCount();
    switch (dataType) {
    case mdCounter:
        if (itemId < 0 || itemId >= kCounterCount)
            return false;
        FillQueryInfo(info, dataType, itemId, FCatalogue->Counters[id]);
        FixCounterName(info);
        // Number of values a caller can ask for by lane; 1 for counters that exist once per port.
        info.DataCount = IsLaneCounter(itemId) ? lanes : 1;
        return true;
    case mdMonitor:
        if (itemId < 0 || itemId >= kMonitorCount)
            return false;
        FillQueryInfo(info, dataType, itemId, FCatalogue->Monitors[id]);
        info.DataCount = lanes;
        return true;
    case mdStatus:
        if (itemId < 0 || itemId >= kStatusCount)
            return false;
        FillQueryInfo(info, dataType, itemId, FCatalogue->Statuses[id]);
        info.DataCount = itemId < kLaneStatusCount ? lanes : 1;
        return true;
    case mdSpecial:
        if (itemId == kApsSpecialId) {
            FillQueryInfo(info, dataType, itemId, kApsTimeItem);
        } else if (itemId >= 1 && itemId <= 7) {
            FillQueryInfo(info, dataType, itemId, kDelayTimeItem);
            // The seven results share kDelayTimeItem, which has no mnemonic, so it is set after
            // the common fields have been filled in.
            info.Mnemonic = kDelayMnemonics[itemId - 1];
        } else {
            return false;
        }
        info.DataCount = 1;
        return true;
    default:
        return TMeasDataProvider::QueryItemInfo(dataType, itemId, info);
    }
}

// Lists the counters of the running mode grouped by category. A first pass collects the categories
// in order of first appearance and a second one outputs the members of each. This brings together
// counters that lie apart in the table: the PCS errors 7 and 8 are followed by 204 to 207.
void TMeasDataOTN::EnumCounterInfo(std::vector<TItemQueryInfo> &infoArray)
{
    infoArray.clear();
    // Takes the running mode and not FMode, so the list does not depend on the mode the object was
    // created for.
    const int mode = RunningStartupMode();
    const TOtnCatalogue &cat = CatalogueOf(mode);
    const TLayerModel model = LayerModelOf(mode);
    std::vector<std::string_view> categories;
    for (int i = 0; i < kCounterCount; ++i) {
        const TCounterItemInfo &item = cat.Counters[static_cast<std::size_t>(i)];
        // The denominators have no category and are left out here. Counters with the no-display
        // flags are not; they appear in the list with their flags, for the receiver to evaluate.
        if (item.Category.empty() || cat.HiddenByLayer[static_cast<std::size_t>(i)])
            continue;
        const int layer = CategoryLayer(item.Category);
        // Drops a whole category when the mode lacks its layer, even if no layer rule names its
        // counters.
        if (layer >= 0 && !model.ValidLayers.Contains(static_cast<TMappingLayer>(layer)))
            continue;
        if (std::find(categories.begin(), categories.end(), item.Category) == categories.end())
            categories.push_back(item.Category);
    }
    TItemQueryInfo info;
    for (std::string_view category : categories)
        for (int i = 0; i < kCounterCount; ++i) {
            const TCounterItemInfo &item = cat.Counters[static_cast<std::size_t>(i)];
            if (item.Category != category || cat.HiddenByLayer[static_cast<std::size_t>(i)])
                continue;
            FillQueryInfo(info, mdCounter, i, item);
            FixCounterName(info);
            info.DataCount = IsLaneCounter(i) ? framework::GetLaneCount(mode) : 1;
            infoArray.push_back(info);
        }
}

void TMeasDataOTN::EnumItemInfo(TMeasDataTypes dataTypes, std::vector<TItemQueryInfo> &infoArray)
{
    TMeasDataProvider::EnumItemInfo(dataTypes, infoArray);
    // EnumCounterInfo clears the array it is given, so the counters are collected separately;
    // passing infoArray itself would lose what the base class has just added.
    std::vector<TItemQueryInfo> counters;
    EnumCounterInfo(counters);
    infoArray.insert(infoArray.end(), counters.begin(), counters.end());
    TItemQueryInfo info;
    if (dataTypes.Contains(mdMonitor))
        for (int i = 0; i < kMonitorCount; ++i) {
            // The index comes from the table size, so this call cannot fail and its result is not
            // checked.
            QueryItemInfo(mdMonitor, i, info);
            infoArray.push_back(info);
        }
    if (dataTypes.Contains(mdStatus))
        for (int i = 0; i < kStatusCount; ++i) {
            QueryItemInfo(mdStatus, i, info);
            infoArray.push_back(info);
        }
}

// Returns one value by type and index; an index out of range gives a result with the type set and
// default values. Delay and APS results are not part of the history, so past has no effect on
// them.
TMeasItemValue TMeasDataOTN::QueryItemData(TMeasDataType dataType, std::int32_t itemId,
                                           TCounterDataType counterType, std::int32_t laneNo, int past,
                                           bool rawPeriod)
{
    TMeasItemValue result;
    result.DataType = dataType;
    // A lane of -1 asks for all lanes together. Lane counters are then summed, while monitors and
    // statuses, which cannot be added up, give lane 0.
    const bool all = laneNo == -1;
    switch (dataType) {
    case mdCounter: {
        if (itemId < 0 || itemId >= kCounterCount)
            break;
        const auto index = static_cast<TCounterIndex>(itemId);
        if (all && IsLaneCounter(index)) {
            const std::int32_t lanes = GetLaneCount();
            for (std::int32_t k = 0; k < lanes; ++k) {
                const TCounterValue v = GetCounterValue(counterType, index, k, past, rawPeriod);
                // The first lane is copied and not added to the default value, so the flags of the
                // sum start from a real reading.
                result.Counter = k == 0 ? v : CounterAdd(result.Counter, v);
            }
        } else {
            result.Counter = GetCounterValue(counterType, index, all ? 0 : laneNo, past, rawPeriod);
        }
        break;
    }
    case mdMonitor:
        if (itemId >= 0 && itemId < kMonitorCount)
            result.Counter =
                GetMonitorValue(static_cast<TMonitorIndex>(itemId), all ? 0 : laneNo, past, rawPeriod);
        break;
    case mdStatus:
        if (itemId >= 0 && itemId < kStatusCount)
            result.Status =
                GetStatusValue(static_cast<TStatusIndex>(itemId), all ? 0 : laneNo, past, rawPeriod);
        break;
    case mdSpecial:
        // Slot 3 of a delay item is the one ReadDelayData takes from the first position of the
        // item's group in the record.
        if (itemId >= 1 && itemId <= 7)
            result.Counter = Delay.Time[static_cast<std::size_t>(itemId)][3];
        else if (itemId == kApsSpecialId)
            result.Counter = APS.Time.Value[0].Value;
        // Entry 0 is the value ReadApsData reads first, at offset 4; entries 1 to 5 are read
        // separately, after the maximum, minimum and average.
        break;
    default:
        return TMeasDataProvider::QueryItemData(dataType, itemId, counterType, laneNo, past, rawPeriod);
    }
    return result;
}

// Computes a rate over several periods from its accumulated operands, because rates of single
// periods cannot simply be added. With 1 error in 1000 bits and then 3 in 9000 the result is 4 /
// 10000 = 4e-4. An index without a rule here gives a default value.
TCounterValue TMeasDataOTN::AccumulateCustom(TCounterIndex index, std::int32_t laneNo, std::int32_t period)
{
    // Sums a plain counter over the span. The base class version is named explicitly so that the
    // call does not go through the override in this class, which would send csCustom counters back
    // here.
    const auto delta = [&](int operand, std::int32_t lane) {
        return TMeasDataProvider::AccumulateItemData(mdCounter, operand, lane, period).Counter;
    };
    switch (index) {
    case ciTxRateBps:
        // Bytes to bits, then divided by the length of the span: 1250000 bytes in 10 seconds are
        // 10000000 bits and give 1000000 bit/s.
        return CounterDivide(CounterMultiply(delta(ciTxGoodBytes, 0), 8), period);
    case ciRxRateBps:
        return CounterDivide(CounterMultiply(delta(ciRxGoodBytes, 0), 8), period);
    case ciTxRatePerc:
        // RatePercent relates the sum to what the line carries in one second, so the result for a
        // longer span has to be divided by its length.
        return CounterDivide(RatePercent(delta(ciTxGoodBytes, 0), delta(ciTxGoodFrames, 0)), period);
    case ciRxRatePerc:
        return CounterDivide(RatePercent(delta(ciRxGoodBytes, 0), delta(ciRxGoodFrames, 0)), period);
    default:
        break;
    }
    for (const TRateRule &r : RateRules())
        if (r.Rate == index)
            return CounterRatio(delta(r.Count, laneNo), delta(r.Denom, laneNo));
    return TCounterValue{};
}

TMeasItemValue TMeasDataOTN::AccumulateItemData(TMeasDataType dataType, std::int32_t itemId,
                                                std::int32_t laneNo, std::int32_t period)
{
    // Only counters marked csCustom need their own calculation. Everything else, including an
    // invalid counter index, is left to the base class.
    if (dataType != mdCounter || itemId < 0 || itemId >= kCounterCount ||
        FCatalogue->Counters[static_cast<std::size_t>(itemId)].StatType != csCustom)
        return TMeasDataProvider::AccumulateItemData(dataType, itemId, laneNo, period);
    TMeasItemValue result;
    result.DataType = dataType;
    result.Counter = AccumulateCustom(static_cast<TCounterIndex>(itemId), laneNo, period);
    return result;
}

// Clears the chosen kinds of data in every stored period. The periods themselves, with their
// times, stay in the history, so the other kinds keep their place.
void TMeasDataOTN::ClearPastData(TMeasDataTypes dataTypes)
{
    TMeasDataProvider::ClearPastData(dataTypes);
    // When every type is asked for, nothing is added to what the base class has done.
    if ((dataTypes & kAllMeasDataTypes) == kAllMeasDataTypes)
        return;
    for (int n = 0; n < FDataCount; ++n) {
        // FDataCount bounds the loop, so the ages asked for are those of stored periods and the
        // index is used without a test.
        TPeriodData &period = Data[static_cast<std::size_t>(HistoryIndex(n, true))];
        if (dataTypes.Contains(mdCounter))
            for (TCounterSide &side : period.Counter)
                ClearSide(side);
        if (dataTypes.Contains(mdMonitor))
            period.Monitor = {};
        if (dataTypes.Contains(mdStatus)) {
            period.LaneStatus = {};
            period.Status = {};
        }
    }
}

// ---- data monitor texts ----------------------------------------------------------------

std::string TMeasDataOTN::OhMonitorText(int col, int row, TDataMonitorLayer layer) const
{
    // The text for one byte of the overhead, or two dashes if there is no valid data or the
    // position is outside 4 rows of 16 columns. Row 1, column 2 is byte 1 * 16 + 2 = 18.
    const auto &oh = DataMonitor.OH[layer == dlLO ? 1 : 0];
    if (!oh.Valid || col < 0 || col > 15 || row < 0 || row > 3)
        return "--";
    return Hex2(oh.Bytes[static_cast<std::size_t>(row * 16 + col)]);
}

std::string TMeasDataOTN::FrameMonitorText(int col, int row, TDataMonitorLayer layer) const
{
    // Same arrangement and same dashes as OhMonitorText, but with the bytes and the validity flag
    // of the frame part, which can differ from those of the overhead.
    const auto &frame = DataMonitor.Frame[layer == dlLO ? 1 : 0];
    if (!frame.Valid || col < 0 || col > 15 || row < 0 || row > 3)
        return "--";
    return Hex2(frame.Bytes[static_cast<std::size_t>(row * 16 + col)]);
}

std::string TMeasDataOTN::PsiValueText(TDataMonitorLayer layer) const
{
    // Takes the PSI byte from the same record as the overhead but tests its own validity bit.
    const auto &psi = DataMonitor.PSI[layer == dlLO ? 1 : 0];
    return psi.Valid ? Hex2(psi.Value) : "--";
}

std::string TMeasDataOTN::PsiMnemonic(TDataMonitorLayer layer) const
{
    // Gives the payload type as text instead of as a number; eight dashes stand for a value that
    // is not valid.
    const auto &psi = DataMonitor.PSI[layer == dlLO ? 1 : 0];
    if (!psi.Valid)
        return "--------";
    std::string text;
    PayloadTypeText(psi.Value, true, text);
    return text;
}

// Returns one bit of the stuffing map, or 0 for a position outside it. It does not test
// Stuff.Valid, so the caller has to.
std::uint8_t TMeasDataOTN::GetStuffBit(int position) const
{
    if (position < 0)
        return 0;
    // The map holds 32-bit words with their bytes in reverse order, and the exclusive or with 3
    // turns the byte index round within its word. Position 0 is in byte 3, position 8 in byte 2
    // and position 33 in byte 7.
    const std::size_t byte = static_cast<std::size_t>((position / 8) ^ 3);
    if (byte >= DataMonitor.Stuff.Map.size())
        return 0;
    // Bits are counted from the most significant one, so position 33 is read with a shift of 7 - 1
    // = 6.
    return static_cast<std::uint8_t>((DataMonitor.Stuff.Map[byte] >> (7 - position % 8)) & 1u);
}

// ---- delay and APS ----------------------------------------------------------------------

bool TMeasDataOTN::ReadDelayData(TCommControl &comm)
{
    // Decodes the delay record and returns true when a measurement count has changed since the
    // last call. If the record cannot be read, the shown values are cleared and the result is
    // false, but the stored counts stay, so the same measurements are not reported as new after
    // the link recovers.
    std::vector<std::uint8_t> block;
    if (!ReadRecord(comm, record::kDelay, record::kDelaySize, block)) {
        ClearDelayData(false);
        return false;
    }
    const bool swap = NeedSwap();
    const std::uint32_t bits16 = ReadWord(&block[2], 2, swap);
    const std::uint32_t bits32a = ReadWord(&block[4], 4, swap);
    const std::uint32_t bits32b = ReadWord(&block[8], 4, swap);
    // Running number of the next validity bit. It ties the bits to the order of the calls below,
    // so moving, adding or leaving out a read shifts the validity of every value after it.
    int next = 0;
    // One validity bit per value in decoding order: the 16-bit word first,
    // least significant bit first, then the two 32-bit words.
    const auto validBit = [&]() {
        // Numbers 0 to 15 are in the 16-bit word, 16 to 47 in the first 32-bit word and the rest
        // in the second. Value 20 is therefore bit 4 of the first 32-bit word.
        const int n = next++;
        const std::uint32_t word = n < 16 ? bits16 : n < 48 ? bits32a : bits32b;
        const int bit = n < 16 ? n : n < 48 ? n - 16 : n - 48;
        return ((word >> bit) & 1u) != 0;
    };
    // Converts a raw delay to the microseconds of kDelayTimeItem; the scale depends on the OTU
    // type of the mode. A raw 1000 gives 1168 us, or 3035 us for OTU3.
    const long double factor = FModel.OtuType == mtOTU3 ? 3.035L : 1.168L;
    const auto time = [&](std::size_t at, long double divisor) {
        // Fetched before anything can return, so an invalid value still uses up its bit and the
        // following ones stay aligned.
        const bool valid = validBit();
        const std::uint32_t raw = ReadWord(&block[at], 4, swap);
        if (!valid)
            return TCounterValue{};
        TCounterValueFlags flags = kPlainValid;
        // All bits set is the module's sign for an overflow. The value stays valid and gets the
        // overflow mark, for which FormatDelayTimeValue prints a limit instead of the number.
        if (raw == 0xFFFFFFFFu)
            flags.Include(cvOverflow);
        return FloatValue(factor * raw / divisor, flags);
    };
    // Seven groups of 16 bytes with four values each, which use up the first 28 validity bits.
    // Slot 3 comes first in the record, so it must also be read first.
    for (int i = 1; i <= 7; ++i) {
        const std::size_t at = record::kDelayValuesAt + 16 * static_cast<std::size_t>(i - 1);
        auto &t = Delay.Time[static_cast<std::size_t>(i)];
        t[3] = time(at, 1);
        t[0] = time(at + 4, 1);
        t[1] = time(at + 8, 1);
        // This value is 1000 times finer than the other three in the record and needs the
        // additional divisor.
        t[2] = time(at + 12, 1000);
    }
    // Five earlier values per item go to slots 4 to 8. They lie in groups of 20 bytes in a
    // separate part of the record and use validity bits 28 to 62, so this must be a second loop
    // after the first one has finished.
    for (int i = 1; i <= 7; ++i)
        for (int h = 0; h < 5; ++h)
            Delay.Time[static_cast<std::size_t>(i)][static_cast<std::size_t>(4 + h)] =
                time(record::kDelayHistoryAt + 20 * static_cast<std::size_t>(i - 1) +
                         4 * static_cast<std::size_t>(h),
                     1);
    // Trigger counts take the validity bits from number 63 on. The raw number is stored even when
    // not valid, but then without flags.
    for (std::size_t k = 0; k < Delay.TriggerCount.size(); ++k) {
        const bool valid = validBit();
        Delay.TriggerCount[k] = FixedValue(ReadWord(&block[record::kDelayTriggersAt + 4 * k], 4, swap),
                                           valid ? kPlainValid : TCounterValueFlags{});
    }
    bool newData = false;
    for (std::size_t i = 1; i <= 7; ++i) {
        const std::int64_t count = ReadWord(&block[record::kDelayCountsAt + 4 * (i - 1)], 4, swap);
        // The count is stored for each item whether or not a change has already been seen, so that
        // the next call compares with up-to-date figures for all seven.
        newData = newData || count != Delay.MeasCount[i];
        Delay.MeasCount[i] = count;
    }
    return newData;
}

// Clears the values shown. The measurement counts are reset only for a restart; after a failed
// read they are kept for the comparison in ReadDelayData.
void TMeasDataOTN::ClearDelayData(bool restart)
{
    for (TCounterValue &v : Delay.TriggerCount)
        ClearCounterValue(v);
    for (auto &t : Delay.Time)
        for (TCounterValue &v : t)
            ClearCounterValue(v);
    if (restart)
        Delay.MeasCount.fill(0);
}

std::string TMeasDataOTN::FormatDelayTimeValue(const TCounterValue &value) const
{
    // An overflow means that no answer came within the measuring time. For periods of 1 to 9
    // seconds that time is the period, otherwise 10 s: a period of 5 gives ">5 s", one of 60 or a
    // single measurement gives ">10 s".
    if (value.Flags.Contains(cvOverflow)) {
        const int n = Delay.Condition.PeriodSecond >= 1 && Delay.Condition.PeriodSecond <= 9
                          ? Delay.Condition.PeriodSecond
                          : 10;
        return ">" + std::to_string(n) + " s";
    }
    return FormatCounterValue(kDelayTimeItem, value);
}

void TMeasDataOTN::ImportDelayCondition(const TParamMgr &params)
{
    // 0 selects a single measurement and 1 to 6 a repetition period. The parameter also supplies
    // the text for the period, which is a dash in single mode.
    const std::int64_t timing = params.GetIntValue(1680, 0);
    Delay.Condition.SingleMode = timing == 0;
    Delay.Condition.Mode = timing == 0 ? "Single" : "Repeat";
    Delay.Condition.Period = timing == 0 ? "-" : DisplayOf(params, 1680);
    static const std::int32_t seconds[] = {1, 5, 10, 15, 60, 900};
    // A setting of 4 gives 15 seconds. Single mode and settings outside the table give 0, which
    // FormatDelayTimeValue treats as the limit of 10 s.
    Delay.Condition.PeriodSecond = timing >= 1 && timing <= 6 ? seconds[timing - 1] : 0;
}

bool TMeasDataOTN::ReadApsData(TCommControl &comm)
{
    // Decodes the switching time record and returns true when its update counter differs from the
    // last one seen. Judgements use the threshold present in the condition at this moment, so
    // ImportApsCondition has to run first; a later change of threshold does not alter stored
    // results.
    std::vector<std::uint8_t> block;
    if (!ReadRecord(comm, record::kAps, record::kApsSize, block)) {
        ClearApsData(false);
        return false;
    }
    const bool swap = NeedSwap();
    const std::uint32_t bits = ReadWord(&block[2], 2, swap);
    int next = 0;
    // Reads one time together with its validity bit and pass judgement. The bits are used up in
    // calling order, so the calls below must stay in the sequence latest, maximum, minimum,
    // average, then the five further values.
    const auto value = [&](std::size_t at) {
        TApsValue v;
        const bool valid = ((bits >> next++) & 1u) != 0;
        const std::uint32_t raw = ReadWord(&block[at], 4, swap);
        if (!valid)
            return v;
        // Raw units are 0.0001 ms, so 501234 becomes 50.1234 ms. All bits set means overflow and
        // is stored as 10001 ms, just above the limit of the item, so that it compares as longer
        // than any threshold up to 10 s.
        v.Value = raw == 0xFFFFFFFFu ? FloatValue(10001.0L, TCounterValueFlags{cvValid, cvOverflow})
                                     : FloatValue(raw * 0.0001L, kPlainValid);
        // A time equal to the threshold still passes. Values that are not valid return earlier and
        // keep the default judgement.
        v.Judge = v.Value.FloatValue <= APS.Condition.ThresholdMs;
        return v;
    };
    APS.Time.Value[0] = value(4);
    APS.Time.Max = value(8);
    APS.Time.Min = value(12);
    APS.Time.Ave = value(16);
    for (std::size_t k = 1; k <= 5; ++k)
        APS.Time.Value[k] = value(20 + 4 * (k - 1));
    // The average is judged by the maximum: it passes only if the longest switching time passed,
    // even when the mean itself lies below the threshold. This has to come after both have been
    // read, since value() sets a judgement of its own.
    APS.Time.Ave.Judge = APS.Time.Max.Judge;
    // The update counter at 40 detects new data, while the count at 44 is the number of
    // measurements to show.
    const std::int64_t updates = ReadWord(&block[40], 4, swap);
    const bool newData = updates != APS.UpdateCount;
    APS.UpdateCount = updates;
    APS.MeasCount = ReadWord(&block[44], 4, swap);
    return newData;
}

// Clears the times and their judgements; the measurement count goes back to 0 for a restart only.
// A failed read passes false and so keeps that count.
void TMeasDataOTN::ClearApsData(bool restart)
{
    APS.Time.Max = APS.Time.Min = APS.Time.Ave = TApsValue{};
    APS.Time.Value.fill(TApsValue{});
    if (restart)
        APS.MeasCount = 0;
}

std::string TMeasDataOTN::FormatApsTimeValue(const TCounterValue &value) const
{
    // The stored number for an overflow is a stand-alone marker of 10001, so a limit is printed
    // instead of it.
    if (value.Flags.Contains(cvOverflow))
        return ">10 s";
    return FormatCounterValue(kApsTimeItem, value);
}

void TMeasDataOTN::ImportApsCondition(const TParamMgr &params)
{
    // Fills the texts for display and the numeric threshold. Parameters that do not exist leave
    // their text blank apart from the unit.
    APS.Condition.Mode = "Repeat";
    APS.Condition.Triggers = {DisplayOf(params, 1664), DisplayOf(params, 1665)};
    APS.Condition.ErrorFreePeriod = DisplayOf(params, 1667) + "ms";
    APS.Condition.Threshold = DisplayOf(params, 1666) + "ms";
    // The same parameter as the text above, but as a number for the comparison in ReadApsData.
    APS.Condition.ThresholdMs = static_cast<std::int32_t>(params.GetIntValue(1666, 0));
}

// ---- settings ------------------------------------------------------------------------------

void TMeasDataOTN::ImportCaptureCondition(const TParamMgr &params, TCaptureDataType type,
                                          TCaptureCondition &cond)
{
    // 0 selects the high-order OTU and 1 the low-order ODU. Any other value, including the -1
    // given for a missing setting, leaves the layer in cond as it was.
    const auto layerBy = [&](std::uint16_t id) {
        const std::int64_t v = params.GetIntValue(id, -1);
        if (v == 0)
            cond.Layer = mlOtuH;
        else if (v == 1)
            cond.Layer = mlOduL;
    };
    switch (type) {
    case cdOH:
        layerBy(1696);
        cond.TriggerType = DisplayOf(params, 1698);
        // Setting 0 is the manual trigger. The default of -1 makes a missing parameter count as
        // not manual.
        cond.ManualTrigger = params.GetIntValue(1698, -1) == 0;
        cond.TriggerPos = DisplayOf(params, 1697);
        break;
    case cdFrame: {
        // Frame capture has no layer setting and works on the high-order OTU throughout.
        cond.Layer = mlOtuH;
        const std::int64_t trigger = params.GetIntValue(1700, -1);
        cond.TriggerType = DisplayOf(params, 1700);
        // These two triggers need a value to look for, which is added to the text after an equals
        // sign.
        if (trigger == 2 || trigger == 3)
            cond.TriggerType += " = " + DisplayOf(params, 1701);
        cond.ManualTrigger = trigger == 0;
        cond.TriggerPos = DisplayOf(params, 1699);
        break;
    }
    case cdGMP:
        layerBy(1702);
        cond.TriggerType = DisplayOf(params, 1704);
        cond.ManualTrigger = params.GetIntValue(1704, -1) == 0;
        cond.TriggerPos = DisplayOf(params, 1703);
        break;
    }
    // Done after the switch, because the name is taken from the layer chosen there.
    GetLayerName(static_cast<std::uint8_t>(cond.Layer), cond.LayerName);
}

void TMeasDataOTN::ImportCaptureConditions(const TParamMgr &params)
{
    // Each type has its own parameters and its own slot, so all three are refreshed no matter
    // which capture is selected.
    for (TCaptureDataType type : {cdOH, cdFrame, cdGMP})
        ImportCaptureCondition(params, type, CaptureData.Condition[type]);
}

void TMeasDataOTN::ImportChSettings(const TParamMgr &params)
{
    // Channel assignment has no meaning without multiplexing; the stored settings are left
    // untouched in that case.
    if (!FModel.ValidLayers.Contains(mlOdtu))
        return;
    // The transmit side keeps the whole assignment, and the result of the read says whether it can
    // be used.
    DataMonitor.CH.TxValid = ReadTxTsAssignment(params, DataMonitor.CH.Tx);
    Condition.ChRxMode = static_cast<std::int32_t>(params.GetIntValue(1643, 0));
    // Read into a local first, so a failed read does not disturb the stored main port and slot.
    // Only these two are taken over: the receive map in DataMonitor.CH.Map comes from the module's
    // channel map record.
    TChAssignInfo rx;
    if (ReadRxTsAssignment(params, rx)) {
        DataMonitor.CH.RxMainTp = rx.MainTp;
        DataMonitor.CH.RxMainTs = rx.MainTs;
    }
}

} // namespace otn
