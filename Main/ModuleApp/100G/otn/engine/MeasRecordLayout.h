// The OTN module's measurement records: the item ids of the counters,
// monitors and statuses (their numbers are stored in settings files), the
// record ids and sizes, and the field order of the counter records. Header
// only: the engine reads the records by these lists and the unit emulator
// writes them by the same ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace otn
{

// clang-format off
enum TCounterIndex : std::uint8_t {
    // An id is its position in this list. New ids belong at the end, because one inserted earlier
    // shifts every later number and stored settings would then select other counters.
    ciLofotlSecond, ciMldOofSecond, ciMldOofFrame, ciMldOorSecond, ciMldOorFrame, ciMldLorSecond,
    // ciBipErr is id 8, the last counter with lanes; ciMldLolSecond, id 9, is the first with a
    // single value.
    ciMldFasCount, ciAlgnMarker, ciBipErr, ciMldLolSecond,
    // Where an item has both a Second and a Frame form, the field lists below carry only the Frame
    // form.
    ciOtuLofSecond, ciOtuOofSecond, ciOtuOofFrame, ciOtuLomSecond, ciOtuOomSecond, ciOtuOomFrame,
    ciOtuAisSecond, ciOtuSmTimFrame, ciOtuSmBiaeSecond, ciOtuSmBiaeFrame, ciOtuSmIaeSecond,
    ciOtuSmIaeFrame, ciOtuSmBdiSecond, ciOtuSmBdiFrame,
    ciOduhAisSecond, ciOduhAisFrame, ciOduhOciSecond, ciOduhOciFrame, ciOduhLckSecond, ciOduhLckFrame,
    ciOduhPmTimFrame, ciOduhPmBdiSecond, ciOduhPmBdiFrame,
    // Levels run from 1 to 6 here, so level n of a group is its first id plus n - 1:
    // ciTcm1TimFrame is 33 and ciTcm4TimFrame 36. The HO records send the levels from 6 down to 1,
    // so record order can't be used to compute an id.
    ciTcm1TimFrame, ciTcm2TimFrame, ciTcm3TimFrame, ciTcm4TimFrame, ciTcm5TimFrame, ciTcm6TimFrame,
    ciTcm1BiaeSecond, ciTcm2BiaeSecond, ciTcm3BiaeSecond, ciTcm4BiaeSecond, ciTcm5BiaeSecond, ciTcm6BiaeSecond,
    ciTcm1BiaeFrame, ciTcm2BiaeFrame, ciTcm3BiaeFrame, ciTcm4BiaeFrame, ciTcm5BiaeFrame, ciTcm6BiaeFrame,
    ciTcm1IaeSecond, ciTcm2IaeSecond, ciTcm3IaeSecond, ciTcm4IaeSecond, ciTcm5IaeSecond, ciTcm6IaeSecond,
    ciTcm1IaeFrame, ciTcm2IaeFrame, ciTcm3IaeFrame, ciTcm4IaeFrame, ciTcm5IaeFrame, ciTcm6IaeFrame,
    ciTcm1BdiSecond, ciTcm2BdiSecond, ciTcm3BdiSecond, ciTcm4BdiSecond, ciTcm5BdiSecond, ciTcm6BdiSecond,
    ciTcm1BdiFrame, ciTcm2BdiFrame, ciTcm3BdiFrame, ciTcm4BdiFrame, ciTcm5BdiFrame, ciTcm6BdiFrame,
    ciTcm1LtcSecond, ciTcm2LtcSecond, ciTcm3LtcSecond, ciTcm4LtcSecond, ciTcm5LtcSecond, ciTcm6LtcSecond,
    ciTcm1LtcFrame, ciTcm2LtcFrame, ciTcm3LtcFrame, ciTcm4LtcFrame, ciTcm5LtcFrame, ciTcm6LtcFrame,
    ciPatSyncLoss, ciClAisSecond, ciClAisFrame, ciPlmFrame, ciMsimFrame, ciOpuhCsfFrame,
    ciOdulLoflomSecond, ciOdulOofSecond, ciOdulOofFrame, ciOdulOomSecond, ciOdulOomFrame,
    ciOdulAisSecond, ciOdulAisFrame, ciOdulOciSecond, ciOdulOciFrame, ciOdulLckSecond, ciOdulLckFrame,
    ciOdulPmTimFrame, ciOdulPmBdiSecond, ciOdulPmBdiFrame, ciOpulPlmFrame, ciOpulCsfFrame,
    // The error Rate items appear in no field list; the records carry counts and the Denom items
    // at the end of this enum.
    ciOtuFasCount, ciSmBIP8Count, ciSmBIP8Rate, ciSmBEICount, ciSmBEIRate, ciOtuUncCount, ciOtuCorCount,
    ciOtuFUEBCount, ciOtuFUEBRate, ciOtuFCBCount, ciOtuFCBRate, ciOtuFCB1SCount, ciOtuFCB0SCount,
    ciOduhPmBIP8Count, ciOduhPmBIP8Rate, ciOduhPmBEICount, ciOduhPmBEIRate,
    ciOduhPmTcm1BIP8Count, ciOduhPmTcm2BIP8Count, ciOduhPmTcm3BIP8Count, ciOduhPmTcm4BIP8Count,
    ciOduhPmTcm5BIP8Count, ciOduhPmTcm6BIP8Count,
    ciOduhPmTcm1BIP8Rate, ciOduhPmTcm2BIP8Rate, ciOduhPmTcm3BIP8Rate, ciOduhPmTcm4BIP8Rate,
    ciOduhPmTcm5BIP8Rate, ciOduhPmTcm6BIP8Rate,
    ciOduhPmTcm1BEICount, ciOduhPmTcm2BEICount, ciOduhPmTcm3BEICount, ciOduhPmTcm4BEICount,
    ciOduhPmTcm5BEICount, ciOduhPmTcm6BEICount,
    ciOduhPmTcm1BEIRate, ciOduhPmTcm2BEIRate, ciOduhPmTcm3BEIRate, ciOduhPmTcm4BEIRate,
    ciOduhPmTcm5BEIRate, ciOduhPmTcm6BEIRate,
    ciOdulFasCount, ciOdulPmBIP8Count, ciOdulPmBIP8Rate, ciOdulPmBEICount, ciOdulPmBEIRate,
    ciBitErrorCount, ciBitErrorRate,
    // Ids list all Tx items before the Rx items, whereas the records alternate Tx and Rx.
    ciGmphTxInc1, ciGmphTxInc2, ciGmphTxDec1, ciGmphTxDec2, ciGmphTxIncB2, ciGmphTxDecB2,
    ciGmphRxInc1, ciGmphRxInc2, ciGmphRxDec1, ciGmphRxDec2, ciGmphRxIncB2, ciGmphRxDecB2,
    ciGmphRxOvrInc, ciGmphRxOvrDec, ciGmphOffset, ciGmphCrc8, ciGmphCrc5,
    // This block repeats the ciGmph block in the same order, so a ciGmpl id is its ciGmph partner
    // plus 17: ciGmphTxInc1 is 157 and ciGmplTxInc1 174.
    ciGmplTxInc1, ciGmplTxInc2, ciGmplTxDec1, ciGmplTxDec2, ciGmplTxIncB2, ciGmplTxDecB2,
    ciGmplRxInc1, ciGmplRxInc2, ciGmplRxDec1, ciGmplRxDec2, ciGmplRxIncB2, ciGmplRxDecB2,
    ciGmplRxOvrInc, ciGmplRxOvrDec, ciGmplOffset, ciGmplCrc8, ciGmplCrc5,
    // ciAmpOffset is in no field list, unlike the other two.
    ciAmpInc, ciAmpDec, ciAmpOffset,
    ciGfptCorCHec, ciGfptUncCHec, ciGfptCorTHec, ciGfptUncTHec, ciGfptSCrc, ciGfpSSigFailInterval,
    ciGfpClosSyncFrame, ciGfpCsfCoCliSigFail, ciGfpClosSignalFrame, ciGfpClosSignalInterval,
    ciInvalidSh, ciInvalidBlock, ci66BErr, ci10BErr, ciTxLf, ciRxLf, ciTxRf, ciRxRf, ciErrorSignals,
    // The Tx and Rx blocks have the same ten items in the same order, so an Rx id is the Tx id
    // plus 10. The bit rates come in the current Ethernet record, the percentages in none.
    ciTxGoodFrames, ciTxGoodBytes, ciTxErrorBytes, ciTxRateBps, ciTxRatePerc, ciTxFcsError, ciTxOversize,
    ciTxOverFcs, ciTxUndersize, ciTxFragment,
    ciRxGoodFrames, ciRxGoodBytes, ciRxErrorBytes, ciRxRateBps, ciRxRatePerc, ciRxFcsError, ciRxOversize,
    ciRxOverFcs, ciRxUndersize, ciRxFragment,
    // One ciTcmBIP8Denom serves all six levels, while the other denominators each belong to a
    // single count.
    ciSmBIP8Denom, ciPmBIP8Denom, ciOdulPmBIP8Denom, ciTcmBIP8Denom, ciBitErrorDenom, ciOtuFUEBDenom,
    ciOtuFCBDenom
};
// clang-format on
constexpr int kCounterCount = 240;
// Ties the count to the last id: ciOtuFCBDenom is 239. An id added behind it must be named here
// and the count raised; the 8-bit enum has room for 16 more.
static_assert(ciOtuFCBDenom + 1 == kCounterCount);
// Counters 0..8 have one value per lane.
constexpr int kLaneCounterCount = 9;
// Lane fields fill 20 places in every record that has them.
constexpr int kLanePlaces = 20;
constexpr bool IsLaneCounter(int index)
{
    // The lower bound makes kUnusedField (-1) a valid argument that gives false.
    return index >= 0 && index < kLaneCounterCount;
}

// Each monitor has a value for all 20 lanes, so the monitor record holds 60 items.
enum TMonitorIndex : std::uint8_t { miMarkerMap, miRelSkew, miMarkerMapPcs };
constexpr int kMonitorCount = 3;

enum TStatusIndex : std::uint8_t {
    // The two lane statuses must stay first, because the count of single statuses is found by
    // subtracting them.
    siStability, // lanes
    siAmLock,    // lanes
    siAlignment,
    siLldLol,
    siMSIM,
    siInvGfpT,
    siShLock,
    siLinkStatus,
    siHiBer,
    siAlignmentPcs,
    siDelayEnd,
    siApsEnd,
    siOhCapTrigger,
    siOhCapture,
    siFrameCapTrigger,
    siFrameCapture,
    // This status has no row in kSingleStatusBits, so a search for it there finds nothing.
    siGmpCapTrigger,
    siGmpCapture
};
// No assertion guards this number, so it has to be raised by hand with each new status.
constexpr int kStatusCount = 18;
constexpr int kLaneStatusCount = 2;
// 18 - 2 = 16, one more than the rows of the bit table.
constexpr int kSingleStatusCount = kStatusCount - kLaneStatusCount;

// Bit of a single status in the masks of record 12801; -1 for one the
// module does not report. The second value: whether it keeps history.
struct TSingleStatusBit {
    TStatusIndex Status;
    // The position in the mask, counted from 0, and not the number of the status: siMSIM is status
    // 4 but bit 14.
    int Bit;
    bool History;
};
// Bits 0 to 14 are each used once. The array size is fixed, so an extra row fails to compile,
// while a removed row would leave a silent {siStability, 0, false} at the end.
constexpr std::array<TSingleStatusBit, 15> kSingleStatusBits{{
    {siAlignment, 0, true},
    {siLldLol, 1, true},
    {siLinkStatus, 2, true},
    {siHiBer, 3, true},
    {siAlignmentPcs, 4, true},
    {siInvGfpT, 5, true},
    {siDelayEnd, 6, false},
    {siApsEnd, 7, false},
    {siOhCapTrigger, 8, false},
    {siOhCapture, 9, false},
    {siFrameCapTrigger, 10, false},
    {siFrameCapture, 11, false},
    {siGmpCapture, 12, false},
    {siShLock, 13, true},
    {siMSIM, 14, true},
}};

// --- Records -------------------------------------------------------------------

namespace record
{
// For HO the accumulated id is the current id plus 1.
constexpr std::uint32_t kHoCurrent = 12290;
constexpr std::uint32_t kHoAccumulated = 12291;
constexpr std::uint32_t kDelay = 12294;
constexpr std::uint32_t kAps = 12295;
// LO and Ethernet ids interleave, so here the accumulated id is the current id plus 2 (12296 and
// 12298). Take the pair from kCounterRecords rather than computing it.
constexpr std::uint32_t kLoCurrent = 12296;
constexpr std::uint32_t kEthCurrent = 12297;
constexpr std::uint32_t kLoAccumulated = 12298;
constexpr std::uint32_t kEthAccumulated = 12299;
constexpr std::uint32_t kMonitors = 12545;
constexpr std::uint32_t kHoOverhead = 12548;
constexpr std::uint32_t kTti = 12552;
constexpr std::uint32_t kHoFtfl = 12553;
constexpr std::uint32_t kChannelMap = 12554;
constexpr std::uint32_t kStuffMax = 12555;
constexpr std::uint32_t kStuffMin = 12556;
constexpr std::uint32_t kLoOverhead = 12557;
constexpr std::uint32_t kLoFtfl = 12558;
constexpr std::uint32_t kStatuses = 12801;

// 8 head bytes and 200 places of 9 bytes: 8 + 1800 = 1808.
constexpr std::size_t kHoCurrentSize = 1808;
// One place fewer than the current record: 8 + 199 * 9 = 1799. ciAmpInc therefore starts at byte
// 1781 here and at 1790 in the current record.
constexpr std::size_t kHoAccumulatedSize = 1799;
constexpr std::size_t kLoCurrentSize = 377;
constexpr std::size_t kLoAccumulatedSize = 368;
constexpr std::size_t kEthCurrentSize = 611;
constexpr std::size_t kEthAccumulatedSize = 602;
// A 4-byte head and 60 items of 5 bytes.
constexpr std::size_t kMonitorsSize = 304;
constexpr std::size_t kStatusesSize = 52;
constexpr std::size_t kOverheadSize = 136;
constexpr std::size_t kTtiSize = 584;
constexpr std::size_t kFtflSize = 264;
constexpr std::size_t kChannelMapSize = 88;
constexpr std::size_t kStuffSize = 1912;
// 8 bytes less than the whole stuff record.
constexpr std::size_t kStuffMapSize = 1904;
constexpr std::size_t kDelaySize = 324;
constexpr std::size_t kApsSize = 48;

// Counter records: bytes 2-3 the data-valid word, 4-7 the time in seconds,
// the 9-byte counters from byte 8.
constexpr std::size_t kValidAt = 2;
constexpr std::size_t kTimeAt = 4;
// The first counter starts here and the following ones at 17, 26 and so on.
constexpr std::size_t kCountersAt = 8;
// The odd size leaves most counters unaligned, so a wider number inside one has to be copied out
// bytewise instead of read through a cast pointer.
constexpr std::size_t kItemSize = 9;
constexpr std::size_t kShortItemSize = 5;
// The monitor record has a shorter head than the counter records, so its items start 4 bytes
// earlier.
constexpr std::size_t kMonitorsAt = 4;

// Delay record.
constexpr std::size_t kDelayValuesAt = 12;   // 7 x (a, b, c, d)
// Follows the 28 values of 4 bytes each: 12 + 112 = 124.
constexpr std::size_t kDelayHistoryAt = 124; // 7 x 5
// Follows 35 history values of 4 bytes: 124 + 140 = 264. The 32 bytes up to kDelayCountsAt have
// room for eight 4-byte numbers.
constexpr std::size_t kDelayTriggersAt = 264;
constexpr std::size_t kDelayCountsAt = 296;
} // namespace record

// One field of a counter record: a counter (kUnusedField for a field the
// module fills but nothing reads) and how many lanes it has in a row.
constexpr std::int16_t kUnusedField = -1;
struct TRecordField {
    // Signed and 16 bits wide, because it must hold ids up to 239 as well as -1.
    std::int16_t Item;
    // A reader advances by 9 * Places for each entry, the unused ones included; skipping an unused
    // entry without advancing would misplace all fields after it.
    std::uint8_t Places;
};

// clang-format off
constexpr TRecordField kHoCurrentFields[] = {
    {ciLofotlSecond, 20}, {ciMldOofFrame, 20}, {ciMldOorFrame, 20},
    {ciMldLolSecond, 1}, {ciOtuLofSecond, 1}, {ciOtuOofFrame, 1}, {ciOtuLomSecond, 1}, {ciOtuOomFrame, 1},
    {ciPatSyncLoss, 1},
    {ciMldFasCount, 20},
    {ciSmBIP8Count, 1}, {ciSmBIP8Denom, 1}, {ciOtuFasCount, 1}, {ciOtuFUEBCount, 1}, {ciOtuFUEBDenom, 1},
    {ciOtuFCBCount, 1}, {ciOtuFCBDenom, 1}, {ciOtuFCB1SCount, 1}, {ciOtuFCB0SCount, 1},
    {ciOduhPmBIP8Count, 1}, {ciPmBIP8Denom, 1}, {ciBitErrorCount, 1}, {ciBitErrorDenom, 1},
    {ciOtuAisSecond, 1}, {ciOtuSmTimFrame, 1}, {ciOtuSmBiaeFrame, 1}, {ciOtuSmIaeFrame, 1},
    {ciOtuSmBdiFrame, 1}, {ciOduhAisFrame, 1}, {ciOduhOciFrame, 1}, {ciOduhLckFrame, 1},
    {ciOduhPmTimFrame, 1}, {ciOduhPmBdiFrame, 1},
    {ciTcm6TimFrame, 1}, {ciTcm6BiaeFrame, 1}, {ciTcm6IaeFrame, 1}, {ciTcm6BdiFrame, 1}, {ciTcm6LtcFrame, 1},
    {ciTcm5TimFrame, 1}, {ciTcm5BiaeFrame, 1}, {ciTcm5IaeFrame, 1}, {ciTcm5BdiFrame, 1}, {ciTcm5LtcFrame, 1},
    {ciTcm4TimFrame, 1}, {ciTcm4BiaeFrame, 1}, {ciTcm4IaeFrame, 1}, {ciTcm4BdiFrame, 1}, {ciTcm4LtcFrame, 1},
    {ciTcm3TimFrame, 1}, {ciTcm3BiaeFrame, 1}, {ciTcm3IaeFrame, 1}, {ciTcm3BdiFrame, 1}, {ciTcm3LtcFrame, 1},
    {ciTcm2TimFrame, 1}, {ciTcm2BiaeFrame, 1}, {ciTcm2IaeFrame, 1}, {ciTcm2BdiFrame, 1}, {ciTcm2LtcFrame, 1},
    {ciTcm1TimFrame, 1}, {ciTcm1BiaeFrame, 1}, {ciTcm1IaeFrame, 1}, {ciTcm1BdiFrame, 1}, {ciTcm1LtcFrame, 1},
    {ciPlmFrame, 1}, {ciClAisFrame, 1}, {ciMsimFrame, 1}, {ciOpuhCsfFrame, 1}, {kUnusedField, 1},
    {ciMldLorSecond, 20},
    {ciOtuUncCount, 1}, {ciOtuCorCount, 1}, {ciSmBEICount, 1}, {ciOduhPmBEICount, 1}, {ciTcmBIP8Denom, 1},
    {ciOduhPmTcm6BIP8Count, 1}, {ciOduhPmTcm6BEICount, 1}, {ciOduhPmTcm5BIP8Count, 1}, {ciOduhPmTcm5BEICount, 1},
    {ciOduhPmTcm4BIP8Count, 1}, {ciOduhPmTcm4BEICount, 1}, {ciOduhPmTcm3BIP8Count, 1}, {ciOduhPmTcm3BEICount, 1},
    {ciOduhPmTcm2BIP8Count, 1}, {ciOduhPmTcm2BEICount, 1}, {ciOduhPmTcm1BIP8Count, 1}, {ciOduhPmTcm1BEICount, 1},
    {ciGmphTxInc1, 1}, {ciGmphRxInc1, 1}, {ciGmphTxInc2, 1}, {ciGmphRxInc2, 1}, {ciGmphTxDec1, 1},
    {ciGmphRxDec1, 1}, {ciGmphTxDec2, 1}, {ciGmphRxDec2, 1}, {ciGmphTxIncB2, 1}, {ciGmphRxIncB2, 1},
    {ciGmphTxDecB2, 1}, {ciGmphRxDecB2, 1}, {ciGmphRxOvrInc, 1}, {ciGmphRxOvrDec, 1}, {ciGmphCrc8, 1},
    {ciGmphCrc5, 1}, {ciGmphOffset, 1}, {ciAmpInc, 1}, {ciAmpDec, 1},
};
// The accumulated HO record lacks the offset.
constexpr TRecordField kHoAccumulatedFields[] = {
    {ciLofotlSecond, 20}, {ciMldOofFrame, 20}, {ciMldOorFrame, 20},
    {ciMldLolSecond, 1}, {ciOtuLofSecond, 1}, {ciOtuOofFrame, 1}, {ciOtuLomSecond, 1}, {ciOtuOomFrame, 1},
    {ciPatSyncLoss, 1},
    {ciMldFasCount, 20},
    {ciSmBIP8Count, 1}, {ciSmBIP8Denom, 1}, {ciOtuFasCount, 1}, {ciOtuFUEBCount, 1}, {ciOtuFUEBDenom, 1},
    {ciOtuFCBCount, 1}, {ciOtuFCBDenom, 1}, {ciOtuFCB1SCount, 1}, {ciOtuFCB0SCount, 1},
    {ciOduhPmBIP8Count, 1}, {ciPmBIP8Denom, 1}, {ciBitErrorCount, 1}, {ciBitErrorDenom, 1},
    {ciOtuAisSecond, 1}, {ciOtuSmTimFrame, 1}, {ciOtuSmBiaeFrame, 1}, {ciOtuSmIaeFrame, 1},
    {ciOtuSmBdiFrame, 1}, {ciOduhAisFrame, 1}, {ciOduhOciFrame, 1}, {ciOduhLckFrame, 1},
    {ciOduhPmTimFrame, 1}, {ciOduhPmBdiFrame, 1},
    {ciTcm6TimFrame, 1}, {ciTcm6BiaeFrame, 1}, {ciTcm6IaeFrame, 1}, {ciTcm6BdiFrame, 1}, {ciTcm6LtcFrame, 1},
    {ciTcm5TimFrame, 1}, {ciTcm5BiaeFrame, 1}, {ciTcm5IaeFrame, 1}, {ciTcm5BdiFrame, 1}, {ciTcm5LtcFrame, 1},
    {ciTcm4TimFrame, 1}, {ciTcm4BiaeFrame, 1}, {ciTcm4IaeFrame, 1}, {ciTcm4BdiFrame, 1}, {ciTcm4LtcFrame, 1},
    {ciTcm3TimFrame, 1}, {ciTcm3BiaeFrame, 1}, {ciTcm3IaeFrame, 1}, {ciTcm3BdiFrame, 1}, {ciTcm3LtcFrame, 1},
    {ciTcm2TimFrame, 1}, {ciTcm2BiaeFrame, 1}, {ciTcm2IaeFrame, 1}, {ciTcm2BdiFrame, 1}, {ciTcm2LtcFrame, 1},
    {ciTcm1TimFrame, 1}, {ciTcm1BiaeFrame, 1}, {ciTcm1IaeFrame, 1}, {ciTcm1BdiFrame, 1}, {ciTcm1LtcFrame, 1},
    {ciPlmFrame, 1}, {ciClAisFrame, 1}, {ciMsimFrame, 1}, {ciOpuhCsfFrame, 1}, {kUnusedField, 1},
    {ciMldLorSecond, 20},
    {ciOtuUncCount, 1}, {ciOtuCorCount, 1}, {ciSmBEICount, 1}, {ciOduhPmBEICount, 1}, {ciTcmBIP8Denom, 1},
    {ciOduhPmTcm6BIP8Count, 1}, {ciOduhPmTcm6BEICount, 1}, {ciOduhPmTcm5BIP8Count, 1}, {ciOduhPmTcm5BEICount, 1},
    {ciOduhPmTcm4BIP8Count, 1}, {ciOduhPmTcm4BEICount, 1}, {ciOduhPmTcm3BIP8Count, 1}, {ciOduhPmTcm3BEICount, 1},
    {ciOduhPmTcm2BIP8Count, 1}, {ciOduhPmTcm2BEICount, 1}, {ciOduhPmTcm1BIP8Count, 1}, {ciOduhPmTcm1BEICount, 1},
    {ciGmphTxInc1, 1}, {ciGmphRxInc1, 1}, {ciGmphTxInc2, 1}, {ciGmphRxInc2, 1}, {ciGmphTxDec1, 1},
    {ciGmphRxDec1, 1}, {ciGmphTxDec2, 1}, {ciGmphRxDec2, 1}, {ciGmphTxIncB2, 1}, {ciGmphRxIncB2, 1},
    {ciGmphTxDecB2, 1}, {ciGmphRxDecB2, 1}, {ciGmphRxOvrInc, 1}, {ciGmphRxOvrDec, 1}, {ciGmphCrc8, 1},
    {ciGmphCrc5, 1}, {ciAmpInc, 1}, {ciAmpDec, 1},
};
// 41 single places. The offset comes before the denominator, so ciOdulPmBIP8Denom starts at byte
// 368.
constexpr TRecordField kLoCurrentFields[] = {
    {ciOdulLoflomSecond, 1}, {ciOdulOofFrame, 1}, {ciOdulOomFrame, 1}, {ciOdulAisFrame, 1}, {ciOdulOciFrame, 1},
    {ciOdulLckFrame, 1}, {ciOdulPmTimFrame, 1}, {ciOdulPmBdiFrame, 1}, {ciOpulCsfFrame, 1}, {ciOpulPlmFrame, 1},
    {ciOdulFasCount, 1}, {ciOdulPmBIP8Count, 1}, {ciOdulPmBEICount, 1},
    {ciGfptCorCHec, 1}, {ciGfptUncCHec, 1}, {ciGfptCorTHec, 1}, {ciGfptUncTHec, 1}, {ciGfptSCrc, 1},
    {ciGfpSSigFailInterval, 1}, {ciGfpClosSyncFrame, 1}, {ciGfpCsfCoCliSigFail, 1}, {ciGfpClosSignalFrame, 1},
    {ciGfpClosSignalInterval, 1},
    {ciGmplTxInc1, 1}, {ciGmplRxInc1, 1}, {ciGmplTxInc2, 1}, {ciGmplRxInc2, 1}, {ciGmplTxDec1, 1},
    {ciGmplRxDec1, 1}, {ciGmplTxDec2, 1}, {ciGmplRxDec2, 1}, {ciGmplTxIncB2, 1}, {ciGmplRxIncB2, 1},
    {ciGmplTxDecB2, 1}, {ciGmplRxDecB2, 1}, {ciGmplRxOvrInc, 1}, {ciGmplRxOvrDec, 1}, {ciGmplCrc8, 1},
    {ciGmplCrc5, 1}, {ciGmplOffset, 1},
    {ciOdulPmBIP8Denom, 1},
};
// The same order without ciGmplOffset, which moves ciOdulPmBIP8Denom forward to byte 359. The two
// lists can't be exchanged even for counters found in both.
constexpr TRecordField kLoAccumulatedFields[] = {
    {ciOdulLoflomSecond, 1}, {ciOdulOofFrame, 1}, {ciOdulOomFrame, 1}, {ciOdulAisFrame, 1}, {ciOdulOciFrame, 1},
    {ciOdulLckFrame, 1}, {ciOdulPmTimFrame, 1}, {ciOdulPmBdiFrame, 1}, {ciOpulCsfFrame, 1}, {ciOpulPlmFrame, 1},
    {ciOdulFasCount, 1}, {ciOdulPmBIP8Count, 1}, {ciOdulPmBEICount, 1},
    {ciGfptCorCHec, 1}, {ciGfptUncCHec, 1}, {ciGfptCorTHec, 1}, {ciGfptUncTHec, 1}, {ciGfptSCrc, 1},
    {ciGfpSSigFailInterval, 1}, {ciGfpClosSyncFrame, 1}, {ciGfpCsfCoCliSigFail, 1}, {ciGfpClosSignalFrame, 1},
    {ciGfpClosSignalInterval, 1},
    {ciGmplTxInc1, 1}, {ciGmplRxInc1, 1}, {ciGmplTxInc2, 1}, {ciGmplRxInc2, 1}, {ciGmplTxDec1, 1},
    {ciGmplRxDec1, 1}, {ciGmplTxDec2, 1}, {ciGmplRxDec2, 1}, {ciGmplTxIncB2, 1}, {ciGmplRxIncB2, 1},
    {ciGmplTxDecB2, 1}, {ciGmplRxDecB2, 1}, {ciGmplRxOvrInc, 1}, {ciGmplRxOvrDec, 1}, {ciGmplCrc8, 1},
    {ciGmplCrc5, 1},
    {ciOdulPmBIP8Denom, 1},
};
// Two lane blocks follow the first counter, at bytes 17 and 197, and the single counters go on
// from 377. The Rx rate is last, so the accumulated record can drop it without moving another
// field; the Tx rate at 386 is in the middle and keeps an unused place there.
constexpr TRecordField kEthCurrentFields[] = {
    {ciInvalidSh, 1}, {ciAlgnMarker, 20}, {ciBipErr, 20},
    {ciInvalidBlock, 1}, {ciTxRateBps, 1}, {ciTxGoodBytes, 1}, {ciTxErrorBytes, 1}, {ciTxGoodFrames, 1},
    {ciTxOversize, 1}, {ciTxOverFcs, 1}, {ciTxUndersize, 1}, {ciTxFragment, 1}, {ciTxFcsError, 1},
    {ciRxGoodBytes, 1}, {ciRxErrorBytes, 1}, {ciRxGoodFrames, 1}, {ciRxOversize, 1}, {ciRxOverFcs, 1},
    {ciRxUndersize, 1}, {ciRxFragment, 1}, {ciRxFcsError, 1}, {ciTxLf, 1}, {ciRxLf, 1}, {ciTxRf, 1},
    {ciRxRf, 1}, {ciErrorSignals, 1}, {ci66BErr, 1}, {ci10BErr, 1}, {ciRxRateBps, 1},
};
// The accumulated Ethernet record: the Tx rate's field is not used, no Rx rate.
constexpr TRecordField kEthAccumulatedFields[] = {
    {ciInvalidSh, 1}, {ciAlgnMarker, 20}, {ciBipErr, 20},
    {ciInvalidBlock, 1}, {kUnusedField, 1}, {ciTxGoodBytes, 1}, {ciTxErrorBytes, 1}, {ciTxGoodFrames, 1},
    {ciTxOversize, 1}, {ciTxOverFcs, 1}, {ciTxUndersize, 1}, {ciTxFragment, 1}, {ciTxFcsError, 1},
    {ciRxGoodBytes, 1}, {ciRxErrorBytes, 1}, {ciRxGoodFrames, 1}, {ciRxOversize, 1}, {ciRxOverFcs, 1},
    {ciRxUndersize, 1}, {ciRxFragment, 1}, {ciRxFcsError, 1}, {ciTxLf, 1}, {ciRxLf, 1}, {ciTxRf, 1},
    {ciRxRf, 1}, {ciErrorSignals, 1}, {ci66BErr, 1}, {ci10BErr, 1},
};
// clang-format on

// The size a field list fills after the 8-byte head.
template <std::size_t N> constexpr std::size_t RecordSizeOf(const TRecordField (&fields)[N])
{
    // Starts at 8 for the head; an entry with 20 places then adds 180 bytes and a single one 9.
    std::size_t size = record::kCountersAt;
    for (const TRecordField &f : fields)
        size += record::kItemSize * f.Places;
    return size;
}
// These checks stop the build when a list and its size disagree. They compare totals only, so two
// swapped single fields still pass and the order must be kept by hand.
static_assert(RecordSizeOf(kHoCurrentFields) == record::kHoCurrentSize);
static_assert(RecordSizeOf(kHoAccumulatedFields) == record::kHoAccumulatedSize);
// 8 + 41 * 9 = 377.
static_assert(RecordSizeOf(kLoCurrentFields) == record::kLoCurrentSize);
static_assert(RecordSizeOf(kLoAccumulatedFields) == record::kLoAccumulatedSize);
// 1 + 20 + 20 + 26 = 67 places, so 8 + 603 = 611.
static_assert(RecordSizeOf(kEthCurrentFields) == record::kEthCurrentSize);
static_assert(RecordSizeOf(kEthAccumulatedFields) == record::kEthAccumulatedSize);
// 4 + 3 * 20 * 5 = 304, with the full 20 lanes for each monitor.
static_assert(record::kMonitorsAt + kMonitorCount * kLanePlaces * record::kShortItemSize ==
              record::kMonitorsSize);
// Seven 4-byte counts end the delay record: 296 + 28 = 324.
static_assert(record::kDelayCountsAt + 7 * 4 == record::kDelaySize);

// The counter record of an item id and its field list.
struct TCounterRecord {
    // A record id such as 12290, unlike TRecordField::Item, which is a counter id.
    std::uint32_t Item;
    std::size_t Size;
    // Points to a list with static lifetime and is never freed. The lists have internal linkage,
    // so each source file has its own copy and equal lists may have different addresses.
    const TRecordField *Fields;
    // Counts list entries, not places: an entry with 20 lanes counts once.
    std::size_t FieldCount;
};
// Taking the list by array reference lets the compiler deduce N, so the entry count can't drift
// from the list. Size is passed in unchecked; the assertions above are what tie it to the fields.
template <std::size_t N>
constexpr TCounterRecord MakeCounterRecord(std::uint32_t item, std::size_t size, const TRecordField (&f)[N])
{
    return {item, size, f, N};
}
// Index: 0 HO, 1 LO, 2 Ethernet; then current, accumulated.
constexpr std::array<std::array<TCounterRecord, 2>, 3> kCounterRecords{{
    {{MakeCounterRecord(record::kHoCurrent, record::kHoCurrentSize, kHoCurrentFields),
      MakeCounterRecord(record::kHoAccumulated, record::kHoAccumulatedSize, kHoAccumulatedFields)}},
    {{MakeCounterRecord(record::kLoCurrent, record::kLoCurrentSize, kLoCurrentFields),
      MakeCounterRecord(record::kLoAccumulated, record::kLoAccumulatedSize, kLoAccumulatedFields)}},
    {{MakeCounterRecord(record::kEthCurrent, record::kEthCurrentSize, kEthCurrentFields),
      MakeCounterRecord(record::kEthAccumulated, record::kEthAccumulatedSize, kEthAccumulatedFields)}},
}};

} // namespace otn
