/*
 * Turns the raw measurement blocks of a 100G Ethernet module into counters, monitors and statuses,
 * keeps them in a history of periods and answers queries about them. ReadData fills the period at
 * FDataIndex: it reads the current and accumulated counter blocks, clears what the test setup does
 * not measure, derives rates and sums, then reads monitors and statuses. The item tables and the
 * slot functions share one numbering, so an enum value picks both a description and a place in the
 * flat period arrays. The getters and queries go through PeriodAt, and longer-term rates are
 * recomputed from operand differences by AccumulateCustom. GARP and ping results have their own
 * blocks and are held outside the period history.
 */
#include "engine/MeasData100G.h"

#include "engine/ParamIDs.h"

#include "framework/CommControl.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ethernet
{

using namespace framework;

namespace
{

// Serves as the upper limit of items with no practical bound, such as bit rates and durations.
constexpr long double kLargest = std::numeric_limits<long double>::max();
constexpr long double kCountMin = 0;
// This is 2^63 - 2, one below the largest signed 64-bit value. DecodeCounterItem puts that largest
// value into an overflowed counter, so a saturated count lies just outside the displayable range.
constexpr long double kCountMax = 9223372036854775806.0L;
// Limits for error ratios, which the table shows in exponent form; the lower limit is above zero
// because zero has no exponent.
constexpr long double kRateMin = 1e-18L;
constexpr long double kRateMax = 1e18L;
// Latencies are in microseconds with three decimals, so the range ends one nanosecond short of 60
// s on either side of zero. Negative values are in range.
constexpr long double kLatMin = -59999999.999L;
constexpr long double kLatMax = 59999999.999L;
// Keeps an item out of display, report, chart and log while it still has a slot and can be read by
// index. The monitor and status tables use it; the counter table spells the same four flags out.
constexpr TCounterInfoFlags kHidden{ciNoDisplay, ciNoReport, ciNoChart, ciNoLog};

} // namespace

// clang-format off
const std::array<TCounterItemInfo, kCounterCount> kCounterItems{{
    {"Invalid Sync Header", "block", "ISH", "PCS Counter", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 0 ciInvalidSh
    {"Invalid Algn Marker", "block", "IAM", "PCS Counter", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 1 ciAlignMarker
    {"BIP Error", "bit", "BIP_CNT", "PCS Counter", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 2 ciBipErr
    {"Invalid Block Count", "block", "IBLOCK", "PCS Counter", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 3 ciInvalidBlock
    {"Tx Rate (bit/s)", "bit/s", "TBPS", "Counter (Tx)", cfFixed, 0, 0, kLargest, csCustom, {ciNoAccum}}, // 4 ciTxRateBps
    {"Tx Rate (%)", "%", "TRATE", "Counter (Tx)", cfFixed, 4, 0, kLargest, csCustom, {ciNoAccum}}, // 5 ciTxRatePerc
    {"Tx Good Bytes", "byte", "TGBYTE", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoCurrent}}, // 6 ciTxGoodBytes
    {"Tx Errored Bytes", "byte", "TEBYTE", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoCurrent, ciTxError}}, // 7 ciTxErrorBytes
    {"Tx Good Frames", "frame", "TGFRAME", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 8 ciTxGoodFrames
    {"Tx Errored Frames", "frame", "TEFRAME", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoLog, ciTxError}}, // 9 ciTxErrorFrames
    {"Tx Oversize", "frame", "TOVERSIZE", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciTxError}}, // 10 ciTxOversize
    {"Tx Oversize & FCS Errors", "frame", "TOAF", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciTxError}}, // 11 ciTxOverFcs
    {"Tx Undersize", "frame", "TUNDERSIZE", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciTxError}}, // 12 ciTxUndersize
    {"Tx Fragments", "frame", "TFRAGMENT", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciTxError}}, // 13 ciTxFragment
    {"Tx FCS Errors", "frame", "TFCS", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciTxError}}, // 14 ciTxFcsError
    {"Tx LF", "count", "TX_LF", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciTxError}}, // 15 ciTxLf
    {"Tx RF", "count", "TX_RF", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciTxError}}, // 16 ciTxRf
    {"Tx Broadcast Frames", "frame", "TBCAST_FRAME", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 17 ciTxBcastFrames
    {"Tx Broadcast Bytes", "byte", "TBCAST_BYTE", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoCurrent}}, // 18 ciTxBcastBytes
    {"Tx Multicast Frames", "frame", "TMCAST_FRAME", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 19 ciTxMcastFrames
    {"Tx Multicast Bytes", "byte", "TMCAST_BYTE", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoCurrent}}, // 20 ciTxMcastBytes
    {"Tx MPLS-TP", "count", "TMPLSTP", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 21 ciTxMplsFrame
    {"Tx MPLS-TP OAM", "count", "TMPLSTPOAM", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 22 ciTxMplsOamFrame
    {"(none)", "", "", "", cfFixed, 0, 0, 0, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 23 ciTxDummy1
    {"(none)", "", "", "", cfFixed, 0, 0, 0, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 24 ciTxDummy2
    {"Rx Rate (bit/s)", "bit/s", "RBPS", "Counter (Rx)", cfFixed, 0, 0, kLargest, csCustom, {ciNoAccum}}, // 25 ciRxRateBps
    {"Rx Rate (%)", "%", "RRATE", "Counter (Rx)", cfFixed, 4, 0, kLargest, csCustom, {ciNoAccum}}, // 26 ciRxRatePerc
    {"Rx Good Bytes", "byte", "RGBYTE", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoCurrent}}, // 27 ciRxGoodBytes
    {"Rx Errored Bytes", "byte", "REBYTE", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoCurrent, ciError}}, // 28 ciRxErrorBytes
    {"Tx-Rx", "frame", "TXRX", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csCustom, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog, ciNoCurrent}}, // 29 ciTotalFrameLoss
    {"Rx Good Frames", "frame", "RGFRAME", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 30 ciRxGoodFrames
    {"Rx Errored Frames", "frame", "REFRAME", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoLog}}, // 31 ciRxErrorFrames
    {"Rx Oversize", "frame", "ROVERSIZE", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 32 ciRxOversize
    {"Rx Oversize & FCS Errors", "frame", "ROAF", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 33 ciRxOverFcs
    {"Rx Undersize", "frame", "RUNDERSIZE", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 34 ciRxUndersize
    {"Rx Fragments", "frame", "RFRAGMENT", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 35 ciRxFragment
    {"Rx FCS Errors", "frame", "RFCS", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 36 ciRxFcsError
    {"Bit Errors (Count)", "bit", "BER_CNT", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 37 ciPrbsBitCount
    {"Pattern Sync Loss", "s", "PSLOSS", "Counter (Rx)", cfFixed, 6, kCountMin, kCountMax, csAccum, {ciError, ciRoundUp}}, // 38 ciPatSyncLoss
    {"Rx LF", "count", "RX_LF", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 39 ciRxLF
    {"Rx RF", "count", "RX_RF", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 40 ciRxRF
    {"Rx Broadcast Frames", "frame", "RBCAST_FRAME", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 41 ciRxBcastFrames
    {"Rx Broadcast Bytes", "byte", "RBCAST_BYTE", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoCurrent}}, // 42 ciRxBcastBytes
    {"Rx Multicast Frames", "frame", "RMCAST_FRAME", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 43 ciRxMcastFrames
    {"Rx Multicast Bytes", "byte", "RMCAST_BYTE", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoCurrent}}, // 44 ciRxMcastBytes
    {"Rx MPLS-TP", "count", "RMPLSTP", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 45 ciRxMplsFrame
    {"Rx MPLS-TP OAM", "count", "RMPLSTPOAM", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 46 ciRxMplsOamFrame
    {"(none)", "", "", "", cfFixed, 0, 0, 0, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 47 ciRxDummy1
    {"(none)", "", "", "", cfFixed, 0, 0, 0, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 48 ciRxDummy2
    {"Error Signals", "count", "RX_ERR_SIG", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 49 ciErrorSignals
    {"Pause Frame", "frame", "RX_PAUSE", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 50 ciPauseFrame
    {"Trigger Condition", "count", "RX_TRIGGER", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 51 ciTriggerCond
    {"Bit Errors (Denom)", "bit", "CLK_CNT", "", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 52 ciPrbsBitDenom
    {"Bit Errors (Rate)", "rate", "BER_RATE", "Counter (Rx)", cfExp, 2, kRateMin, kRateMax, csCustom, {ciError, ciRateCounter}}, // 53 ciPrbsBitRate
    {"Tx PBB", "count", "TPBB", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 54 ciTxPBB
    {"Tx ARP Request", "count", "TARP_REQ", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 55 ciTxArpRequest
    {"Tx ARP Reply", "count", "TARP_REP", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 56 ciTxArpReply
    {"Tx PINGv4 Request", "count", "TPINGV4_REQ", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 57 ciTxPingRequest
    {"Tx PINGv4 Reply", "count", "TPINGV4_REP", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 58 ciTxPingReply
    {"Tx NDP (NS)", "count", "TNDP_NS", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 59 ciTxV6NS
    {"Tx NDP (NA)", "count", "TNDP_NA", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 60 ciTxV6NA
    {"Tx PINGv6 Request", "count", "TPINGV6_REQ", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 61 ciTxV6PingRequest
    {"Tx PINGv6 Reply", "count", "TPINGV6_REP", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 62 ciTxV6PingReply
    {"Rx PBB", "count", "RPBB", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 63 ciRxPBB
    {"Rx ARP Request", "count", "RARP_REQ", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 64 ciRxArpRequest
    {"Rx ARP Reply", "count", "RARP_REP", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 65 ciRxArpReply
    {"Rx PINGv4 Request", "count", "RPINGV4_REQ", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 66 ciRxPingRequest
    {"Rx PINGv4 Reply", "count", "RPINGV4_REP", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 67 ciRxPingReply
    {"Rx NDP (NS)", "count", "RNDP_NS", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 68 ciRxV6NS
    {"Rx NDP (NA)", "count", "RNDP_NA", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 69 ciRxV6NA
    {"Rx PINGv6 Request", "count", "RPINGV6_REQ", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 70 ciRxV6PingRequest
    {"Rx PINGv6 Reply", "count", "RPINGV6_REP", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 71 ciRxV6PingReply
    {"Invalid Sync Header (Denom)", "block", "", "", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 72 ciInvalidShDenom
    {"Invalid Algn Marker (Denom)", "block", "", "", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 73 ciAlignMarkerDenom
    {"BIP Error (Denom)", "bit", "", "", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 74 ciBipErrDenom
    {"Invalid Block (Denom)", "block", "", "", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 75 ciInvalidBlockDenom
    {"Invalid Sync Header (Rate)", "block", "ISH_RATE", "PCS Counter", cfExp, 2, kRateMin, kRateMax, csCustom, {ciError, ciRateCounter}}, // 76 ciInvalidShRate
    {"Invalid Algn Marker (Rate)", "block", "IAM_RATE", "PCS Counter", cfExp, 2, kRateMin, kRateMax, csCustom, {ciError, ciRateCounter}}, // 77 ciAlignMarkerRate
    {"BIP Error (Rate)", "bit", "BIP_RATE", "PCS Counter", cfExp, 2, kRateMin, kRateMax, csCustom, {ciError, ciRateCounter}}, // 78 ciBipErrRate
    {"Invalid Block (Rate)", "block", "IBLOCK_RATE", "PCS Counter", cfExp, 2, kRateMin, kRateMax, csCustom, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 79 ciInvalidBlockRate
    {"Tx Frame Size Distribution", "frame", "TX_FSIZE", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 80 ciTxFrameDist
    {"Rx Frame Size Distribution", "frame", "RX_FSIZE", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 81 ciRxFrameDist
    {"Tx Gap Size Distribution", "frame", "TX_GSIZE", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 82 ciTxGapDist
    {"Rx Gap Size Distribution", "frame", "RX_GSIZE", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 83 ciRxGapDist
    {"Tx Test Frame", "frame", "TX_TFRAME", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 84 ciTxTestFrame
    {"Rx Test Frame", "frame", "RX_TFRAME", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 85 ciRxTestFrame
    {"Tx Test Frame Rate (bit/s)", "bit/s", "TX_TBPS", "Counter (Tx)", cfFixed, 0, 0, kLargest, csCustom, {ciNoAccum}}, // 86 ciTxTestBps
    {"Rx Test Frame Rate (bit/s)", "bit/s", "RX_TBPS", "Counter (Rx)", cfFixed, 0, 0, kLargest, csCustom, {ciNoAccum}}, // 87 ciRxTestBps
    {"Tx Test Frame Bytes", "byte", "", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 88 ciTxTestBytes
    {"Rx Test Frame Bytes", "byte", "", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 89 ciRxTestBytes
    {"Sequence Error", "frame", "RX_SEQ_ERR", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciError}}, // 90 ciSequenceErr
    {"Current Latency", "us", "LAT_CURR", "Counter (Rx)", cfFixed, 3, kLatMin, kLatMax, csSampling, {ciNoAccum}}, // 91 ciLatencyCur
    {"Maximum Latency", "us", "LAT_MAX", "Counter (Rx)", cfFixed, 3, kLatMin, kLatMax, csSampling, {ciNoCurrent}}, // 92 ciLatencyMax
    {"Minimum Latency", "us", "LAT_MIN", "Counter (Rx)", cfFixed, 3, kLatMin, kLatMax, csSampling, {ciNoCurrent}}, // 93 ciLatencyMin
    {"Tx Test Frame (Other)", "frame", "TX_TFRAME_O", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 94 ciTxTestFrameOther
    {"Rx Test Frame (Other)", "frame", "RX_TFRAME_O", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {}}, // 95 ciRxTestFrameOther
    {"Tx Test Frame Rate (Other)", "bit/s", "TX_TBPS_O", "Counter (Tx)", cfFixed, 0, 0, kLargest, csCustom, {ciNoAccum}}, // 96 ciTxTestBpsOther
    {"Rx Test Frame Rate (Other)", "bit/s", "RX_TBPS_O", "Counter (Rx)", cfFixed, 0, 0, kLargest, csCustom, {ciNoAccum}}, // 97 ciRxTestBpsOther
    {"Tx Test Frame Bytes (Other)", "byte", "", "Counter (Tx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 98 ciTxTestBytesOther
    {"Rx Test Frame Bytes (Other)", "byte", "", "Counter (Rx)", cfFixed, 0, kCountMin, kCountMax, csAccum, {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}}, // 99 ciRxTestBytesOther
    {"Current Latency (Other)", "us", "LAT_CURR_O", "Counter (Rx)", cfFixed, 3, kLatMin, kLatMax, csSampling, {ciNoAccum}}, // 100 ciLatencyCurOther
    {"Maximum Latency (Other)", "us", "LAT_MAX_O", "Counter (Rx)", cfFixed, 3, kLatMin, kLatMax, csSampling, {ciNoCurrent}}, // 101 ciLatencyMaxOther
    {"Minimum Latency (Other)", "us", "LAT_MIN_O", "Counter (Rx)", cfFixed, 3, kLatMin, kLatMax, csSampling, {ciNoCurrent}}, // 102 ciLatencyMinOther
}};
// clang-format on

// clang-format off
const std::array<TCounterItemInfo, kMonitorCount> kMonitorItems{{
    {"Marker Map", "", "MMAP", "PCS Monitor", cfFixed, 0, 0, kLargest, csSampling, {}},
    {"Relative Skew (ns)", "ns", "RSKEW", "PCS Monitor", cfFixed, 1, 0, 819.2L, csSampling, {}},
    {"Unit Time (h)", "hour", "", "", cfFixed, 0, 0, kLargest, csSampling, kHidden},
    {"Unit Time (m)", "min", "", "", cfFixed, 0, 0, kLargest, csSampling, kHidden},
    {"Unit Time (s)", "sec", "", "", cfFixed, 0, 0, kLargest, csSampling, kHidden},
    {"Unit Time (ms)", "ms", "", "", cfFixed, 0, 0, kLargest, csSampling, kHidden},
    {"Unit Time (us)", "us", "", "", cfFixed, 0, 0, kLargest, csSampling, kHidden},
    {"Unit Time (ns)", "ns", "", "", cfFixed, 0, 0, kLargest, csSampling, kHidden},
    {"Tx Frequency (Hz)", "Hz", "TX_FREQ", "Frequency", cfFixed, 0, 0, kLargest, csSampling, {}},
    {"Tx Frequency Difference (ppm)", "ppm", "TX_FREQ_D", "Frequency", cfFixed, 1, -200, 200, csSampling, {}},
    {"Transmit Duration", "s", "TX_TIME", "Monitor", cfFixed, 9, 0, kLargest, csSampling, {}},
}};

// Rows must stay in TStatusIndex order, because StoreStatuses takes the logic of an item from
// kStatusItems[item]. The nameless rows at the end are hidden from the user but still decoded, and
// UpdateStatus reads several of them to follow capture, reply, GARP, resolve and ping.
const std::array<TStatusItemInfo, kStatusCount> kStatusItems{{
    {"Sync Header Lock", "SHLOCK", "PCS Status", slNegative, {}},
    {"Algn Marker Lock", "AMLOCK", "PCS Status", slNegative, {}},
    {"Skew Stability", "SSTAB", "PCS Status", slNegative, {}},
    {"Link", "LINK", "PCS Status", slNegative, {}},
    {"High BER", "HIBER", "PCS Status", slNegative, {}},
    {"Alignment Status", "ALIGNMENT", "PCS Status", slNegative, {}},
    {"", "", "", slPositive, kHidden}, // siCaptureTrigger
    {"", "", "", slPositive, kHidden}, // siCapture
    {"", "", "", slPositive, kHidden}, // siReply
    {"", "", "", slPositive, kHidden}, // siGArp
    {"", "", "", slPositive, kHidden}, // siResolve
    {"", "", "", slPositive, kHidden}, // siPing
}};
// clang-format on

// ---- slots ------------------------------------------------------------------------

int CounterSlot(TCounterIndex index)
{
    // The comparisons below form a ladder: each one relies on the earlier ones having returned, so
    // both their order and the order of TCounterIndex matter. The fixed bases are consistent with
    // 20 lane places, 8 bucket places and 16 flow places, and changing one of those constants
    // means recomputing each base after it.
    const int i = index;
    if (i <= ciBipErr)
        return i * kLanePlaces;
    // The three lane counters before this fill slots 0 to 59. From ciInvalidBlock (index 3) to
    // ciInvalidBlockDenom (75) each counter has one slot, which gives 60 to 132; ciTxOversize,
    // index 10, lands on 67.
    if (i <= ciInvalidBlockDenom)
        return 60 + (i - ciInvalidBlock);
    // The lane rates sit behind the other groups although their indices come earlier. With 20
    // places each, ciAlignMarkerRate starts at 334 + 20 = 354.
    if (i <= ciBipErrRate)
        return 334 + (i - ciInvalidShRate) * kLanePlaces;
    // Has a single place, directly after the three lane rates: 334 + 3 * 20 = 394. It needs its
    // own test because the next range would otherwise claim index 79 and give a slot below 133.
    if (i == ciInvalidBlockRate)
        return 394;
    // Four distributions of 8 buckets take slots 133 to 164, so ciRxGapDist starts at 133 + 3 * 8
    // = 157.
    if (i <= ciRxGapDist)
        return 133 + (i - ciTxFrameDist) * kBucketPlaces;
    // Ten flow counters of 16 places take slots 165 to 324; ciLatencyMin starts at 165 + 9 * 16 =
    // 309.
    if (i <= ciLatencyMin)
        return 165 + (i - ciTxTestFrame) * kFlowPlaces;
    // What is left are the nine counters for the other test frames, one slot each, from 325 to
    // 333. There is no upper check, so the index must be below kCounterCount.
    return 325 + (i - ciTxTestFrameOther);
}

// Gives the number of adjacent slots a counter owns. It has to agree with the strides in
// CounterSlot, since callers add a place below this number to the first slot; if the two differ,
// one counter overwrites its neighbour.
int CounterPlaces(TCounterIndex index)
{
    // The lane groups are the three PCS counts and their three rates. Their denominators are
    // shared by the lanes and therefore fall through to a single place, as does
    // ciInvalidBlockRate.
    const int i = index;
    if (i <= ciBipErr || (i >= ciInvalidShRate && i <= ciBipErrRate))
        return kLanePlaces;
    if (i >= ciTxFrameDist && i <= ciRxGapDist)
        return kBucketPlaces;
    if (i >= ciTxTestFrame && i <= ciLatencyMin)
        return kFlowPlaces;
    return 1;
}

// The marker map and the relative skew have one place per lane, and 2 * 20 = 40 is where the
// single monitors begin. The argument must be a valid index, as nothing is checked here.
int MonitorSlot(TMonitorIndex index)
{
    return index <= miRelSkew ? index * kLanePlaces : 40 + (index - miTimeStampHH);
}

int MonitorPlaces(TMonitorIndex index)
{
    return index <= miRelSkew ? kLanePlaces : 1;
}

// Three lane statuses of 20 places come first, so the single ones start at 60 with siLinkStatus.
// The same split at siStability decides StatusPlaces, and both must move together.
int StatusSlot(TStatusIndex index)
{
    return index <= siStability ? index * kLanePlaces : 60 + (index - siLinkStatus);
}

int StatusPlaces(TStatusIndex index)
{
    return index <= siStability ? kLanePlaces : 1;
}

// ---- item forms ------------------------------------------------------------------------

namespace
{

// Assembles an unsigned number of up to four bytes one byte at a time, so the alignment of the
// data and the byte order of the host do not matter. With swap set the first byte is the most
// significant: bytes 12 34 (hex) give 0x1234, and without swap 0x3412. The caller guarantees that
// size bytes are readable.
std::uint32_t ReadWord(const std::uint8_t *data, int size, bool swap)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        // The loop takes bytes from the most significant down, so a block with the least
        // significant byte first is walked from its end.
        const int at = swap ? i : size - 1 - i; // most significant byte first
        value = (value << 8) | data[at];
    }
    return value;
}

constexpr TCounterValueFlags kPlainValid{cvValid};

// Leaves ValueType at its default and sets the integer and the flags alone. The flags decide
// whether the number counts as valid, so a value can be kept and still be marked as unknown.
TCounterValue FixedValue(std::int64_t value, TCounterValueFlags flags)
{
    TCounterValue v;
    v.Flags = flags;
    v.IntValue = value;
    return v;
}

TCounterValue Invalid()
{
    return TCounterValue{};
}

// Reads whichever member the value type says is in use. It ignores the flags, so callers test
// validity themselves before relying on the number.
long double Numeric(const TCounterValue &v)
{
    return v.ValueType == cvFixed ? static_cast<long double>(v.IntValue) : v.FloatValue;
}

} // namespace

// Decodes a 64-bit count and saturates it. The module's number is unsigned while IntValue is
// signed, so a count with the top bit set arrives here as negative; it becomes the largest
// positive value with cvOverflow added to the flags it already had.
TCounterValue DecodeCounterItem(const std::uint8_t *data, bool swap)
{
    TCounterValue v = DecodeCounter64(data, swap);
    if (v.IntValue < 0) {
        v.Flags.Include(cvOverflow);
        v.IntValue = std::numeric_limits<std::int64_t>::max();
    }
    return v;
}

// Short items are 32 bits wide, so the overflow handling of DecodeCounterItem is not repeated for
// them.
TCounterValue DecodeShortItem(const std::uint8_t *data, bool swap)
{
    return DecodeCounter32(data, swap);
}

TCounterValue DecodeTimeItem(const std::uint8_t *data, bool swap)
{
    return DecodeTime(data, swap);
}

// ---- block layouts ----------------------------------------------------------------------

namespace
{

using TSide = std::array<TCounterValue, kCounterSlots>;

// The items of a counter block by its layout. Latencies are the same on both
// sides, whichever block carries them; with Frame BERT on the test-frame
// part is not stored.
void StoreCounterBlock(const TCounterBlockLayout &layout, TSide &side, TSide &other,
                       std::span<const std::uint8_t> block, bool swap, bool hasBitError)
{
    const std::uint8_t *b = block.data();
    // Writes one decoded item to its slot. A time item goes to both sides, so of two blocks that
    // carry the same latency, the one stored last determines the value on both.
    const auto put = [&](TCounterIndex index, int place, std::size_t at, TBlockItemForm form) {
        const auto slot = static_cast<std::size_t>(CounterSlot(index) + place);
        if (form == bfTime) {
            side[slot] = DecodeTimeItem(b + at, swap);
            other[slot] = side[slot];
        } else {
            side[slot] = DecodeCounterItem(b + at, swap);
        }
    };
    for (const TBlockRun &run : layout.Runs) {
        // Skipping leaves the slots as they were. That works because ReadData clears both sides
        // before the blocks are read.
        if (hasBitError && IsTestFrameCounter(run.Item))
            continue;
        // The places of a run lie next to each other in the block, kItemSize apart: place 3 is
        // read at run.At + 3 * kItemSize. The block must be as long as the layout expects, which
        // the Store methods check before calling.
        for (int k = 0; k < run.Places; ++k)
            put(static_cast<TCounterIndex>(run.Item), k, run.At + kItemSize * static_cast<std::size_t>(k),
                run.Form);
    }
    // Listed items have one place each and follow each other in list order, so the order of the
    // list is the order in the block. The traffic counters below work the same way from their own
    // offset.
    for (std::size_t i = 0; i < layout.List.size(); ++i)
        put(layout.List[i], 0, layout.ListAt + kItemSize * i, bfCount);
    for (std::size_t i = 0; i < kTrafficCounterList.size(); ++i)
        put(kTrafficCounterList[i], 0, layout.TrafficAt + kItemSize * i, bfCount);
}

void ClearSide(TSide &side)
{
    for (TCounterValue &v : side)
        ClearCounterValue(v);
}

// Clears the full number of places, including lanes that the current mode does not use, so nothing
// old remains in them.
void ClearCounter(TSide &side, TCounterIndex index)
{
    for (int k = 0; k < CounterPlaces(index); ++k)
        ClearCounterValue(side[static_cast<std::size_t>(CounterSlot(index) + k)]);
}

// Gives write access to the slot of a counter without a range check. A place beyond CounterPlaces
// reaches into the next counter: ciTxOversize with place 1 is slot 68, which belongs to
// ciTxOverFcs.
TCounterValue &At(TSide &side, TCounterIndex index, int place = 0)
{
    return side[static_cast<std::size_t>(CounterSlot(index) + place)];
}

// Reads one block and succeeds only when the module answered with exactly the requested number of
// bytes. Callers then use fixed offsets without further length checks, so a short answer has to
// count as a failure. On failure the buffer content must not be used.
bool ReadBlock(TCommControl &comm, std::uint32_t item, std::vector<std::uint8_t> &buffer, std::size_t size)
{
    buffer.assign(size, 0);
    std::uint32_t answered = 0;
    return comm.ReadMeasData(item, buffer.data(), static_cast<std::uint32_t>(size), answered) &&
           answered == size;
}

// The load of `bytes` and `frames` (20 bytes a frame of preamble and
// minimum gap) against the line rate of the startup mode, in percent.
TCounterValue LoadPercent(std::int32_t startupMode, const TCounterValue &bytes, const TCounterValue &frames)
{
    // The frame bytes and the 20 bytes of overhead per frame are compared with what the line
    // carries in one second. At a line rate of 100 Gbit/s that is 12,500,000,000 bytes, so
    // 74,404,762 frames of 64 bytes, 84 bytes each on the line, give about 50 percent. For counts
    // over a longer time the caller has to divide by the seconds.
    const TCounterValue load = CounterAdd(bytes, CounterMultiply(frames, 20));
    const TCounterValue lineBytes =
        FixedValue(static_cast<std::int64_t>(LineRateBps(startupMode) / 8), kPlainValid);
    return CounterMultiply(CounterRatio(load, lineBytes), 100);
}

// Adds the values in order. The first one replaces the invalid starting value instead of being
// added to it, so that start cannot influence the sum; an empty list returns it unchanged.
TCounterValue SumOf(std::initializer_list<TCounterValue> values)
{
    TCounterValue sum = Invalid();
    bool first = true;
    for (const TCounterValue &v : values) {
        sum = first ? v : CounterAdd(sum, v);
        first = false;
    }
    return sum;
}

} // namespace

// ---- TMeasData100G --------------------------------------------------------------------------

TMeasData100G::TMeasData100G(std::int32_t startupMode) : FStartupMode(startupMode) {}

// Startup modes 4 to 7 run with four lanes, the others use the full set of lane places. This
// changes how many lanes are reported and summed, not the storage, where each lane counter keeps
// its full stride. It is const so that CountErrorAlarms can use it.
std::int32_t TMeasData100G::ModeLaneCount() const
{
    return FStartupMode >= 4 && FStartupMode <= 7 ? 4 : kLanePlaces;
}

std::int32_t TMeasData100G::GetLaneCount()
{
    return ModeLaneCount();
}

// Stores a current-counter block. The accumulated side is passed as well because latencies are
// written to both. A block that is too short is dropped as a whole and leaves the period
// untouched.
void TMeasData100G::StoreCurrentCounters(TPeriodData &period, std::span<const std::uint8_t> block,
                                         bool swap) const
{
    if (block.size() < kCurrentCountersSize)
        return;
    StoreCounterBlock(kCurrentCounterLayout, period.Counter[cdCurrent], period.Counter[cdAccumulated], block,
                      swap, Condition.HasBitError);
}

// The counterpart for the accumulated block, with the two sides exchanged: here the current side
// is the one that receives the latency copies.
void TMeasData100G::StoreAccumCounters(TPeriodData &period, std::span<const std::uint8_t> block,
                                       bool swap) const
{
    if (block.size() < kAccumCountersSize)
        return;
    StoreCounterBlock(kAccumCounterLayout, period.Counter[cdAccumulated], period.Counter[cdCurrent], block,
                      swap, Condition.HasBitError);
}

// Decodes the monitor block run by run. A block shorter than kMonitorsSize changes nothing, so the
// caller clears the monitors first if old values must not stay.
void TMeasData100G::StoreMonitors(TPeriodData &period, std::span<const std::uint8_t> block, bool swap)
{
    if (block.size() < kMonitorsSize)
        return;
    const std::uint8_t *b = block.data();
    for (const TBlockRun &run : kMonitorRuns)
        for (int k = 0; k < run.Places; ++k) {
            // Runs can hold 32-bit or 64-bit items, so the step between places depends on the form
            // of the run. The same form selects the decoder below, and a mismatch would read
            // across item borders.
            const std::uint8_t *item = b + run.At + ItemSize(run.Form) * static_cast<std::size_t>(k);
            period.Monitor[static_cast<std::size_t>(MonitorSlot(static_cast<TMonitorIndex>(run.Item)) + k)] =
                run.Form == bfShort ? DecodeShortItem(item, swap) : DecodeCounterItem(item, swap);
        }
}

// Decodes the status block, which holds separate groups of words for validity, state and two
// histories. The same word number and bit in each group describe one status, so decode collects
// four words for every item.
void TMeasData100G::StoreStatuses(TPeriodData &period, std::span<const std::uint8_t> block, bool swap)
{
    if (block.size() < kStatusesSize)
        return;
    using namespace status_block;
    const auto word = [&](std::size_t group, std::size_t w) {
        return ReadWord(block.data() + WordAt(group, w), static_cast<int>(kWordSize), swap);
    };
    const auto decode = [&](std::size_t w, int bit, TStatusIndex item) {
        const std::uint32_t histA = word(kHistoryA, w);
        const std::uint32_t histB = word(kHistoryB, w);
        TStatusValue v =
            DecodeStatus(word(kValid, w), word(kState, w), histA, histB, bit, kStatusItems[item].Logic, true);
        // History outlives validity: the module keeps it while the item is
        // not measured.
        const std::uint32_t mask = 1u << bit;
        // Both history words must have the bit set. The result is marked valid, which matters in
        // UpdateStatus: a function such as ping that is no longer measured is then reported as not
        // running, but its event is still raised.
        if (v.Value == svInvalid && (histA & mask) != 0 && (histB & mask) != 0)
            v = TStatusValue{kPlainValid, svHistory};
        return v;
    };
    // The three lane statuses use their own enum value as the word number and the lane as the bit,
    // so siAmLock for lane 5 is bit 5 of the word numbered siAmLock in each group.
    for (TStatusIndex item : {siShLock, siAmLock, siStability})
        for (int k = 0; k < kLanePlaces; ++k)
            period.Status[static_cast<std::size_t>(StatusSlot(item) + k)] = decode(item, k, item);
    // The single statuses share one word, and SingleStatusBit gives the bit. The loop relies on
    // siLinkStatus to siPing being consecutive in the enum.
    for (int i = siLinkStatus; i <= siPing; ++i) {
        const auto item = static_cast<TStatusIndex>(i);
        period.Status[static_cast<std::size_t>(StatusSlot(item))] =
            decode(kSingleWord, SingleStatusBit(item), item);
    }
}

// Computes the items that follow from other counters of the same side and overwrites whatever
// their slots held. The operands must already be stored and cleared for the test setup, so this
// runs last for a side in ReadData.
void TMeasData100G::DeriveCounters(std::array<TCounterValue, kCounterSlots> &side) const
{
    // The load is measured against one second of line capacity, so the result reads as a
    // percentage for counts of one second. AccumulateCustom covers longer spans by dividing by
    // their length.
    At(side, ciTxRatePerc) = LoadPercent(FStartupMode, At(side, ciTxGoodBytes), At(side, ciTxGoodFrames));
    At(side, ciRxRatePerc) = LoadPercent(FStartupMode, At(side, ciRxGoodBytes), At(side, ciRxGoodFrames));
    At(side, ciTotalFrameLoss) = CounterSubtract(At(side, ciTxGoodFrames), At(side, ciRxGoodFrames));
    // The module counts pattern sync loss in units of 100 ns.
    At(side, ciPatSyncLoss) = CounterToFloat(At(side, ciPatSyncLoss), 7);
    // The errored frames are the sum of the five frame error kinds. LF and RF are counted as
    // signals and not as frames, so they stay out of the sum.
    At(side, ciTxErrorFrames) = SumOf({At(side, ciTxOversize), At(side, ciTxOverFcs), At(side, ciTxUndersize),
                                       At(side, ciTxFragment), At(side, ciTxFcsError)});
    At(side, ciRxErrorFrames) = SumOf({At(side, ciRxOversize), At(side, ciRxOverFcs), At(side, ciRxUndersize),
                                       At(side, ciRxFragment), At(side, ciRxFcsError)});
    At(side, ciPrbsBitRate) = CounterRatio(At(side, ciPrbsBitCount), At(side, ciPrbsBitDenom));
    // A byte count over one second times 8 is the bit rate of that flow; 125,000,000 bytes give
    // 1,000,000,000 bit/s.
    for (int f = 0; f < kFlowPlaces; ++f) {
        At(side, ciTxTestBps, f) = CounterMultiply(At(side, ciTxTestBytes, f), 8);
        At(side, ciRxTestBps, f) = CounterMultiply(At(side, ciRxTestBytes, f), 8);
    }
    At(side, ciTxTestBpsOther) = CounterMultiply(At(side, ciTxTestBytesOther), 8);
    At(side, ciRxTestBpsOther) = CounterMultiply(At(side, ciRxTestBytesOther), 8);
    const struct {
        TCounterIndex Rate, Count, Denom;
    } laneRates[] = {{ciInvalidShRate, ciInvalidSh, ciInvalidShDenom},
                     {ciAlignMarkerRate, ciAlignMarker, ciAlignMarkerDenom},
                     {ciBipErrRate, ciBipErr, ciBipErrDenom}};
    // Each lane has its own error count, but the number of checked units is shared, so the
    // denominator is taken from place 0. With 3 invalid headers on lane 7 and a denominator of
    // 1,000,000, lane 7 shows 3e-6.
    for (const auto &r : laneRates)
        for (int k = 0; k < kLanePlaces; ++k)
            At(side, r.Rate, k) = CounterRatio(At(side, r.Count, k), At(side, r.Denom));
    At(side, ciInvalidBlockRate) = CounterRatio(At(side, ciInvalidBlock), At(side, ciInvalidBlockDenom));
}

// Reads one counter block into its side of the current period, with three outcomes: a failed read
// clears the side, a block without new data repeats the previous period, and a fresh block is
// decoded. Elapsed time and the Updated flag belong to the whole period and are reset at each
// call, so after ReadData they describe the accumulated block, which is read second.
void TMeasData100G::ReadCounterBlock(TCommControl &comm, TCounterDataType side)
{
    TPeriodData &period = Data[static_cast<std::size_t>(FDataIndex)];
    period.ElapsedSeconds = 0;
    period.Updated = false;
    const bool current = side == cdCurrent;
    std::vector<std::uint8_t> block;
    if (!ReadBlock(comm, current ? kBlockCurrentCounters : kBlockAccumCounters, block,
                   current ? kCurrentCountersSize : kAccumCountersSize)) {
        ClearSide(period.Counter[side]);
        return;
    }
    const bool swap = NeedSwap();
    // The block carries its own update mark, and zero means the module has not produced new values
    // since the last read.
    if (ReadWord(&block[counter_block::kUpdateAt], 2, swap) == 0) {
        // No new data: the previous period's values, not updated.
        const TPeriodData *previous = PeriodAt(1, true);
        // Without an earlier period there is nothing to repeat, so the side is cleared and the
        // elapsed time stays 0.
        if (previous == nullptr) {
            ClearSide(period.Counter[side]);
            return;
        }
        // Only the side being read is copied. Updated stays false, which later lets
        // GetCounterValue withdraw the validity of repeated current values.
        period.Counter[side] = previous->Counter[side];
        period.ElapsedSeconds = previous->ElapsedSeconds;
        return;
    }
    period.ElapsedSeconds = ReadWord(&block[counter_block::kSecondsAt], 4, swap);
    period.Updated = true;
    if (current)
        StoreCurrentCounters(period, block, swap);
    else
        StoreAccumCounters(period, block, swap);
}

// Performs one polling cycle for the newest history entry. The order is fixed: both counter blocks
// are read, then counters that do not apply are cleared, then derived items are computed, so a
// derived item does not use operands that were about to be cleared. Monitors and statuses are
// independent of this and follow at the end.
void TMeasData100G::ReadData(TCommControl &comm, TMeasFunctions startedFunctions)
{
    // The base class runs first because FDataIndex, which it manages, selects the entry filled
    // below; taking the reference earlier could point at another period.
    TMeasDataProvider::ReadData(comm, startedFunctions);
    TPeriodData &period = Data[static_cast<std::size_t>(FDataIndex)];
    // The entry is reused in place: nothing of an older period stays.
    for (auto &side : period.Counter)
        ClearSide(side);

    // Each block can write latencies to the other side, so reading the accumulated block second
    // gives its latencies the last word on both sides.
    ReadCounterBlock(comm, cdCurrent);
    ReadCounterBlock(comm, cdAccumulated);

    for (auto &side : period.Counter) {
        // Bit error and test frame measurements exclude each other. Without bit errors the pattern
        // counters are cleared; with them the whole range from ciTxTestFrame to ciLatencyMinOther
        // goes, which also removes latencies copied from the other block.
        if (!Condition.HasBitError) {
            for (TCounterIndex index : {ciPrbsBitCount, ciPatSyncLoss, ciPrbsBitRate})
                ClearCounter(side, index);
        } else {
            for (int index = ciTxTestFrame; index <= ciLatencyMinOther; ++index)
                ClearCounter(side, static_cast<TCounterIndex>(index));
        }
        DeriveCounters(side);
    }

    const bool swap = NeedSwap();
    std::vector<std::uint8_t> block;
    // Cleared before the read, so that a failed or short answer leaves empty monitors and not
    // those of the period that used this entry before. The statuses below are treated the same
    // way.
    for (TCounterValue &v : period.Monitor)
        ClearCounterValue(v);
    if (ReadBlock(comm, kBlockMonitors, block, kMonitorsSize))
        StoreMonitors(period, block, swap);
    for (TStatusValue &v : period.Status)
        ClearStatusValue(v);
    if (ReadBlock(comm, kBlockStatuses, block, kStatusesSize))
        StoreStatuses(period, block, swap);
}

// Passes the newest period on to the measurement control: running state and elapsed time of the
// counters, state and events of the module's own functions, and the summary bits for link, errors
// and traffic. It has to run after ReadData to show the values of the same cycle.
void TMeasData100G::UpdateStatus(TMeasControl &ctrl)
{
    TMeasDataProvider::UpdateStatus(ctrl);
    const TPeriodData *period = PeriodAt(0, true);
    if (period != nullptr) {
        ctrl.ModifyState(mfCounter, period->Updated);
        ctrl.SetElapsedTime(mfCounter, period->ElapsedSeconds);
        // The counter event is raised for a fresh period with 0 or 1 elapsed seconds. Later
        // periods update the state and the time without raising it again.
        if (period->Updated && period->ElapsedSeconds <= 1)
            ctrl.SetEvent(mfCounter);
        const struct {
            TStatusIndex Status;
            TMeasFunction Function;
        } functions[] = {{siCapture, mfCapture},
                         {siReply, mfREPLY},
                         {siGArp, mfGARP},
                         {siResolve, mfResolve},
                         {siPing, mfPing}};
        for (const auto &f : functions) {
            // An invalid status leaves the function's running state as it was. Active means
            // running; history means it ran in the meantime and has stopped, which sets the state
            // to off but still raises the event, so a run shorter than the polling interval is
            // noticed.
            const TStatusValue v = period->Status[static_cast<std::size_t>(StatusSlot(f.Status))];
            if (v.Flags.Contains(cvValid))
                ctrl.ModifyState(f.Function, v.Value == svActive);
            if (v.Value == svActive || v.Value == svHistory)
                ctrl.SetEvent(f.Function);
        }
    }
    // The link item has negative logic, so svActive stands for the alarm and switches the link bit
    // off.
    ctrl.SetStatusBit(msLink, GetStatusValue(siLinkStatus, 0, 0, true).Value != svActive);
    // The bit is raised here but not lowered when the counts are zero, which makes it a history
    // indication.
    if (CountErrorAlarms(cdAccumulated))
        ctrl.SetStatusBit(msErrAlarmHistory, true);
    // Traffic is present when the newest current count is valid and above zero. An overflowed
    // count passes as well, as it cannot be a zero.
    const auto counting = [&](TCounterIndex index) {
        const TCounterValue v = GetCounterValue(cdCurrent, index, 0, 0, true);
        return v.Flags.Contains(cvValid) && (Numeric(v) > 0 || v.Flags.Contains(cvOverflow));
    };
    const bool started = ctrl.IsStarted(mfCounter);
    ctrl.SetStatusBit(msTransmit, started && counting(ciTxGoodFrames));
    ctrl.SetStatusBit(msReceive, started && counting(ciRxGoodFrames));
}

// Answers for the counter function alone; for others it returns false and leaves secs untouched.
// If the requested period does not exist, the answer is still true, with 0 seconds.
bool TMeasData100G::GetElapsedTime(TMeasFunction func, std::int64_t &secs, int past, bool rawPeriod)
{
    if (func != mfCounter)
        return false;
    const TPeriodData *period = PeriodAt(past, rawPeriod);
    secs = period != nullptr ? period->ElapsedSeconds : 0;
    return true;
}

// Translates a distance into the past, with 0 as the newest period, into a history entry, or
// nullptr when there is none. The pointer refers to storage that later reads reuse, so it must not
// be kept beyond the current cycle.
const TMeasData100G::TPeriodData *TMeasData100G::PeriodAt(int past, bool rawPeriod) const
{
    const int index = HistoryIndex(past, rawPeriod);
    return index < 0 ? nullptr : &Data[static_cast<std::size_t>(index)];
}

// Tells how many places are meaningful to the user: lane counters follow the startup mode, giving
// 4 in modes 4 to 7, while flows and buckets report their full number.
std::int32_t TMeasData100G::CountOfCounter(TCounterIndex index)
{
    const int places = CounterPlaces(index);
    return places == kLanePlaces ? GetLaneCount() : places;
}

// Returns a copy of one stored counter, or an invalid value if the period, item, side or lane does
// not exist. A counter with one place ignores the lane, so callers may pass anything there. For
// the others the lane is checked against the stored places, not against the lanes of the current
// mode.
TCounterValue TMeasData100G::GetCounterValue(TCounterDataType dataType, TCounterIndex index,
                                             std::int32_t lane, int past, bool rawPeriod) const
{
    const TPeriodData *period = PeriodAt(past, rawPeriod);
    if (period == nullptr || index >= kCounterCount || dataType > cdAccumulated)
        return Invalid();
    const int places = CounterPlaces(index);
    if (places == 1)
        lane = 0;
    else if (lane < 0 || lane >= places)
        return Invalid();
    TCounterValue v = period->Counter[dataType][static_cast<std::size_t>(CounterSlot(index) + lane)];
    // A past current value that was not updated repeats the period before it. Dropping the valid
    // flag keeps a history from showing the same second twice, while the newest period still shows
    // the last known value. The change is made on the copy, so the stored value stays valid.
    if (past > 0 && dataType == cdCurrent && !period->Updated)
        v.Flags.Exclude(cvValid);
    return v;
}

// Follows the same rules as GetCounterValue for period and lane, except that repeated periods need
// no special treatment because monitors are read afresh in each cycle.
TCounterValue TMeasData100G::GetMonitorValue(TMonitorIndex index, std::int32_t lane, int past,
                                             bool rawPeriod) const
{
    const TPeriodData *period = PeriodAt(past, rawPeriod);
    if (period == nullptr || index >= kMonitorCount)
        return Invalid();
    const int places = MonitorPlaces(index);
    if (places == 1)
        lane = 0;
    else if (lane < 0 || lane >= places)
        return Invalid();
    return period->Monitor[static_cast<std::size_t>(MonitorSlot(index) + lane)];
}

TStatusValue TMeasData100G::GetStatusValue(TStatusIndex index, std::int32_t lane, int past,
                                           bool rawPeriod) const
{
    const TPeriodData *period = PeriodAt(past, rawPeriod);
    if (period == nullptr || index >= kStatusCount)
        return TStatusValue{};
    // Single statuses ignore the lane, so UpdateStatus can ask for siLinkStatus with lane 0 and
    // other callers need not know which items have lanes.
    const int places = StatusPlaces(index);
    if (places == 1)
        lane = 0;
    else if (lane < 0 || lane >= places)
        return TStatusValue{};
    return period->Status[static_cast<std::size_t>(StatusSlot(index) + lane)];
}

// Looks a mnemonic up in the base class first and then in counters, monitors and statuses, limited
// to the requested types. The first match wins, so a mnemonic used twice is found in the earlier
// group.
bool TMeasData100G::QueryItemInfo(const std::string &mnemonic, TItemQueryInfo &info, TMeasDataTypes dataTypes)
{
    if (TMeasDataProvider::QueryItemInfo(mnemonic, info, dataTypes))
        return true;
    if (dataTypes.Contains(mdCounter)) {
        const int i = FindCounterItem(kCounterItems.data(), kCounterCount, mnemonic);
        if (i >= 0)
            return QueryItemInfo(mdCounter, i, info);
    }
    if (dataTypes.Contains(mdMonitor)) {
        const int i = FindCounterItem(kMonitorItems.data(), kMonitorCount, mnemonic);
        if (i >= 0)
            return QueryItemInfo(mdMonitor, i, info);
    }
    if (dataTypes.Contains(mdStatus)) {
        const int i = FindStatusItem(kStatusItems.data(), kStatusCount, mnemonic);
        if (i >= 0)
            return QueryItemInfo(mdStatus, i, info);
    }
    return false;
}

// Fills in the description of an item by type and number. An index outside the table returns false
// before info is touched. The count of data places depends on the startup mode for lane items, so
// it has to be asked for again after a mode change. Types not handled here go to the base class.
bool TMeasData100G::QueryItemInfo(TMeasDataType dataType, std::int32_t itemId, TItemQueryInfo &info)
{
    const auto id = static_cast<std::size_t>(itemId);
    switch (dataType) {
    case mdCounter:
        if (itemId < 0 || itemId >= kCounterCount)
            return false;
        FillQueryInfo(info, dataType, itemId, kCounterItems[id]);
        info.DataCount = CountOfCounter(static_cast<TCounterIndex>(itemId));
        return true;
    case mdMonitor:
        if (itemId < 0 || itemId >= kMonitorCount)
            return false;
        FillQueryInfo(info, dataType, itemId, kMonitorItems[id]);
        info.DataCount = itemId <= miRelSkew ? GetLaneCount() : 1;
        return true;
    case mdStatus:
        if (itemId < 0 || itemId >= kStatusCount)
            return false;
        FillQueryInfo(info, dataType, itemId, kStatusItems[id]);
        info.DataCount = itemId <= siStability ? GetLaneCount() : 1;
        return true;
    case mdSpecial:
        return false;
    default:
        return TMeasDataProvider::QueryItemInfo(dataType, itemId, info);
    }
}

TMeasItemValue TMeasData100G::QueryItemData(TMeasDataType dataType, std::int32_t itemId,
                                            TCounterDataType counterType, std::int32_t laneNo, int past,
                                            bool rawPeriod)
{
    // The common types have no slots in this class, so the base class answers them completely.
    if (dataType == mdCommonMonitor || dataType == mdCommonStatus || dataType == mdCommonSpecial)
        return TMeasDataProvider::QueryItemData(dataType, itemId, counterType, laneNo, past, rawPeriod);
    TMeasItemValue result;
    result.DataType = dataType;
    // Lane -1 asks for the item as a whole. Lane counters are then added up over the lanes of the
    // mode, 0 to 3 in a four-lane mode; flow counters, distributions, monitors and statuses return
    // place 0.
    const bool all = laneNo == -1;
    switch (dataType) {
    case mdCounter: {
        if (itemId < 0 || itemId >= kCounterCount)
            break;
        const auto index = static_cast<TCounterIndex>(itemId);
        if (all && CounterPlaces(index) == kLanePlaces) {
            const std::int32_t lanes = CountOfCounter(index);
            for (std::int32_t k = 0; k < lanes; ++k)
                result.Counter =
                    CounterAdd(result.Counter, GetCounterValue(counterType, index, k, past, rawPeriod));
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
    default:
        break;
    }
    return result;
}

// Appends to whatever the base class has put into the array. The loop stays within the table
// sizes, so QueryItemInfo succeeds for each index and info is filled anew before it is copied.
void TMeasData100G::EnumItemInfo(TMeasDataTypes dataTypes, std::vector<TItemQueryInfo> &infoArray)
{
    TMeasDataProvider::EnumItemInfo(dataTypes, infoArray);
    const struct {
        TMeasDataType Type;
        int Count;
    } kinds[] = {{mdCounter, kCounterCount}, {mdMonitor, kMonitorCount}, {mdStatus, kStatusCount}};
    TItemQueryInfo info;
    for (const auto &kind : kinds) {
        if (!dataTypes.Contains(kind.Type))
            continue;
        for (int i = 0; i < kind.Count; ++i) {
            QueryItemInfo(kind.Type, i, info);
            infoArray.push_back(info);
        }
    }
}

// Unlike EnumItemInfo this replaces the array and reports the stored places, not the lanes of the
// mode. Entry i describes counter i, and a lane counter has the same count in each startup mode.
void TMeasData100G::EnumCounterInfo(std::vector<TItemQueryInfo> &infoArray)
{
    infoArray.clear();
    TItemQueryInfo info;
    for (int i = 0; i < kCounterCount; ++i) {
        FillQueryInfo(info, mdCounter, i, kCounterItems[static_cast<std::size_t>(i)]);
        info.DataCount = CounterPlaces(static_cast<TCounterIndex>(i));
        infoArray.push_back(info);
    }
}

// Recomputes a derived counter over several periods from the differences of its operands. Adding
// or averaging the stored rates would give a quiet second the same weight as a busy one. Each item
// marked csCustom in kCounterItems has a case here; a new one without a case comes out invalid.
TCounterValue TMeasData100G::AccumulateCustom(TCounterIndex index, std::int32_t laneNo, std::int32_t period)
{
    // The call names the base class on purpose: the operands are plain accumulated counts, and the
    // base version handles those without passing through the override in this class again.
    const auto delta = [&](TCounterIndex operand, std::int32_t lane) {
        return TMeasDataProvider::AccumulateItemData(mdCounter, operand, lane, period).Counter;
    };
    const auto perSecond = [&](const TCounterValue &v) { return CounterDivide(v, period); };
    // Bytes times 8 divided by the length of the span: 1,250,000,000 bytes in 10 s give
    // 1,000,000,000 bit/s.
    const auto bitsPerSecond = [&](TCounterIndex bytes, std::int32_t lane) {
        return perSecond(CounterMultiply(delta(bytes, lane), 8));
    };
    switch (index) {
    case ciTxRateBps:
        return bitsPerSecond(ciTxGoodBytes, 0);
    case ciRxRateBps:
        return bitsPerSecond(ciRxGoodBytes, 0);
    case ciTxRatePerc:
        // LoadPercent compares the whole span with one second of capacity, so 10 s at half load
        // first give 500 and the division brings that back to 50 percent.
        return perSecond(LoadPercent(FStartupMode, delta(ciTxGoodBytes, 0), delta(ciTxGoodFrames, 0)));
    case ciRxRatePerc:
        return perSecond(LoadPercent(FStartupMode, delta(ciRxGoodBytes, 0), delta(ciRxGoodFrames, 0)));
    case ciTotalFrameLoss:
        return CounterSubtract(delta(ciTxGoodFrames, 0), delta(ciRxGoodFrames, 0));
    case ciPrbsBitRate:
        return CounterRatio(delta(ciPrbsBitCount, 0), delta(ciPrbsBitDenom, 0));
    case ciInvalidShRate:
        // The error count is taken for the requested lane, the denominator from its single shared
        // place, as in DeriveCounters.
        return CounterRatio(delta(ciInvalidSh, laneNo), delta(ciInvalidShDenom, 0));
    case ciAlignMarkerRate:
        return CounterRatio(delta(ciAlignMarker, laneNo), delta(ciAlignMarkerDenom, 0));
    case ciBipErrRate:
        return CounterRatio(delta(ciBipErr, laneNo), delta(ciBipErrDenom, 0));
    case ciInvalidBlockRate:
        return CounterRatio(delta(ciInvalidBlock, 0), delta(ciInvalidBlockDenom, 0));
    case ciTxTestBps:
        return bitsPerSecond(ciTxTestBytes, laneNo);
    case ciRxTestBps:
        return bitsPerSecond(ciRxTestBytes, laneNo);
    case ciTxTestBpsOther:
        return bitsPerSecond(ciTxTestBytesOther, 0);
    case ciRxTestBpsOther:
        return bitsPerSecond(ciRxTestBytesOther, 0);
    default:
        return Invalid();
    }
}

TMeasItemValue TMeasData100G::AccumulateItemData(TMeasDataType dataType, std::int32_t itemId,
                                                 std::int32_t laneNo, std::int32_t period)
{
    // The range tests come before the table access and protect it. Everything that is not a
    // derived counter is left to the base class.
    if (dataType != mdCounter || itemId < 0 || itemId >= kCounterCount ||
        kCounterItems[static_cast<std::size_t>(itemId)].StatType != csCustom)
        return TMeasDataProvider::AccumulateItemData(dataType, itemId, laneNo, period);
    TMeasItemValue result;
    result.DataType = dataType;
    result.Counter = AccumulateCustom(static_cast<TCounterIndex>(itemId), laneNo, period);
    return result;
}

// Clears the chosen kinds of data throughout the history. If all kinds are requested, the base
// class call is enough and the method stops there. Otherwise the periods stay in place with their
// elapsed time and Updated flag, so the time axis of the remaining kinds is preserved.
void TMeasData100G::ClearPastData(TMeasDataTypes dataTypes)
{
    TMeasDataProvider::ClearPastData(dataTypes);
    if ((dataTypes & kAllMeasDataTypes) == kAllMeasDataTypes)
        return;
    for (int n = 0; n < FDataCount; ++n) {
        // Visits raw periods from the newest backwards; n stays below FDataCount, so HistoryIndex
        // is asked only for entries that are in use.
        TPeriodData &period = Data[static_cast<std::size_t>(HistoryIndex(n, true))];
        if (dataTypes.Contains(mdCounter))
            for (auto &side : period.Counter)
                ClearSide(side);
        if (dataTypes.Contains(mdMonitor))
            for (TCounterValue &v : period.Monitor)
                ClearCounterValue(v);
        if (dataTypes.Contains(mdStatus))
            for (TStatusValue &v : period.Status)
                ClearStatusValue(v);
    }
}

// Names the places of a counter in slot order, so the position in the result is the lane number to
// pass to GetCounterValue. Counters with a single place return no list at all.
std::optional<std::vector<std::string>> TMeasData100G::EnumCounterSubItem(TCounterIndex index)
{
    std::vector<std::string> names;
    const auto numbered = [&](const char *prefix, int count) {
        for (int k = 0; k < count; ++k)
            names.push_back(prefix + std::to_string(k));
    };
    // Lanes are numbered from 0 and limited to the mode, which matches the count given by
    // CountOfCounter. The bucket texts further down depend on the oversize threshold or on the gap
    // setting and must be fetched again when those change.
    if (CounterPlaces(index) == kLanePlaces)
        numbered("Lane ", GetLaneCount());
    else if (index >= ciTxTestFrame && index <= ciLatencyMin)
        numbered("Flow ", kFlowPlaces);
    else if (index == ciTxFrameDist || index == ciRxFrameDist)
        for (int k = 0; k < kBucketPlaces; ++k)
            names.push_back(FrameSizeRangeText(k, Condition.OversizeThreshold));
    else if (index == ciTxGapDist || index == ciRxGapDist)
        for (int k = 0; k < kBucketPlaces; ++k)
            names.push_back(GapSizeRangeText(FStartupMode, k, Condition.GapSizeCount));
    else
        return std::nullopt;
    return names;
}

// Reports whether the newest period holds an error, stopping at the first one found. Only items
// flagged ciError take part, so transmit errors, which carry ciTxError, do not raise the alarm.
// Without a period the answer is false.
bool TMeasData100G::CountErrorAlarms(TCounterDataType counterType) const
{
    const TPeriodData *period = PeriodAt(0, true);
    if (period == nullptr)
        return false;
    const std::int32_t lanes = ModeLaneCount();
    for (int i = 0; i < kCounterCount; ++i) {
        const auto index = static_cast<TCounterIndex>(i);
        if (!kCounterItems[static_cast<std::size_t>(i)].Flags.Contains(ciError))
            continue;
        // Lanes beyond those of the mode are left out, so leftover content of unused slots cannot
        // trigger the alarm.
        const int places = CounterPlaces(index) == kLanePlaces ? lanes : CounterPlaces(index);
        for (int k = 0; k < places; ++k) {
            const TCounterValue &v =
                period->Counter[counterType][static_cast<std::size_t>(CounterSlot(index) + k)];
            if (IsValidCounter(v) && Numeric(v) > 0)
                return true;
        }
    }
    return false;
}

// ---- GARP/NS and ping ----------------------------------------------------------------------------

bool TMeasData100G::ReadGarpData(TCommControl &comm)
{
    // A failed read clears the count, so an old number is not taken for a new one.
    std::vector<std::uint8_t> block;
    if (!ReadBlock(comm, kBlockGarp, block, kGarpSize)) {
        ClearGarpData(false);
        return false;
    }
    const bool swap = NeedSwap();
    // Bit 0 of the word says whether the count can be used. If it is off, the number is still
    // stored but carries no valid flag.
    const bool valid = (ReadWord(&block[garp_block::kValidAt], 2, swap) & 1u) != 0;
    GarpData.SentCount = FixedValue(ReadWord(&block[garp_block::kCountAt], 4, swap),
                                    valid ? kPlainValid : TCounterValueFlags{});
    return true;
}

void TMeasData100G::ClearGarpData(bool /*restart*/)
{
    ClearCounterValue(GarpData.SentCount);
}

// Takes over the settings that belong to the displayed GARP results. Each parameter is a bit field
// with one bit per row, so a GARP value of 5 switches rows 0 and 2 on. Missing parameters count as
// 0, which means off and, for the mode, single mode.
void TMeasData100G::ImportGarpCondition(const TParamMgr &params)
{
    const std::int64_t arp = params.GetIntValue(ID_ARP_REPLY, 0);
    const std::int64_t ping = params.GetIntValue(ID_PING_REPLY, 0);
    const std::int64_t garp = params.GetIntValue(ID_GARP_SEND, 0);
    const auto onOff = [](std::int64_t bits, std::size_t i) { return ((bits >> i) & 1) != 0 ? "On" : "Off"; };
    for (std::size_t i = 0; i < GarpData.Condition.Enabled.size(); ++i)
        GarpData.Condition.Enabled[i] = {onOff(arp, i), onOff(ping, i), onOff(garp, i)};
    const TParameter *mode = params.FindFromID(ID_GARP_MODE);
    GarpData.Condition.Mode = mode != nullptr ? mode->DisplayValue() : std::string();
    GarpData.Condition.SingleMode = params.GetIntValue(ID_GARP_MODE, 0) == 0;
    // Looks at the low 16 bits alone: GARP counts as in use when at least one of them is set.
    GarpData.Condition.IsGarp = (garp & 0xFFFF) != 0;
}

// Reads the ping totals and the history of replies. The two parts are validated separately, so the
// totals can be unknown while history entries are still taken over. A failed read clears both.
bool TMeasData100G::ReadPingData(TCommControl &comm)
{
    std::vector<std::uint8_t> block;
    if (!ReadBlock(comm, kBlockPing, block, kPingSize)) {
        ClearPingData(false);
        return false;
    }
    const bool swap = NeedSwap();
    using namespace ping_block;
    const bool valid = (ReadWord(&block[kValidAt], 2, swap) & 1u) != 0;
    // The status is in the low byte of the word. It is compared with spsDone before the cast, so
    // no value outside the enum gets into Total.Status.
    const std::uint32_t status = ReadWord(&block[kStatusAt], 4, swap) & 0xFFu;
    // A state the module does not have leaves the totals unknown.
    if (valid && status <= spsDone) {
        PingData.Total.Valid = true;
        PingData.Total.Status = static_cast<TPingStatus>(status);
        for (std::size_t i = 0; i < PingData.Total.Value.size(); ++i)
            PingData.Total.Value[i] = ReadWord(&block[kTotalsAt + 4 * i], 4, swap);
    } else {
        ClearPingTotalData(false);
    }
    const std::uint32_t mask = ReadWord(&block[kHistoryMaskAt], 4, swap);
    for (int n = 0; n < kPingHistCount; ++n) {
        TPingData::THist &hist = PingData.Hist[static_cast<std::size_t>(n)];
        // Bit n of the mask says whether history entry n is filled. An entry whose bit is off is
        // reset, so nothing from an earlier ping run remains in it.
        if ((mask & (1u << n)) == 0) {
            hist = TPingData::THist{};
            continue;
        }
        const std::uint8_t *entry = &block[kHistoryAt + kEntrySize * static_cast<std::size_t>(n)];
        hist.Valid = true;
        // The entry is marked with the address type of the imported condition, so
        // ImportPingCondition has to run before the read for the address to be interpreted
        // correctly.
        hist.IsIpv4 = PingData.Condition.IsIpv4;
        // The address is a sequence of bytes and is copied as it stands; the swap setting applies
        // to the numbers that follow it.
        std::copy(entry + kAddress, entry + kAddress + hist.Address.size(), hist.Address.begin());
        hist.Size = ReadWord(entry + kSize, 4, swap);
        hist.Ttl = ReadWord(entry + kTtl, 4, swap);
        hist.Time = ReadWord(entry + kTime, 4, swap);
    }
    return true;
}

void TMeasData100G::ClearPingTotalData(bool /*restart*/)
{
    PingData.Total = TPingData::TTotal{};
}

// A number outside the history is ignored, so callers need not check it.
void TMeasData100G::ClearPingHistData(bool /*restart*/, TPingHistNo histNo)
{
    if (histNo >= 0 && histNo < kPingHistCount)
        PingData.Hist[static_cast<std::size_t>(histNo)] = TPingData::THist{};
}

void TMeasData100G::ClearPingData(bool restart)
{
    ClearPingTotalData(restart);
    for (int n = 0; n < kPingHistCount; ++n)
        ClearPingHistData(restart, n);
}

// A missing parameter counts as 0, which selects IPv4. Entries already in the history keep the
// address type they were read with.
void TMeasData100G::ImportPingCondition(const TParamMgr &params)
{
    PingData.Condition.IsIpv4 = params.GetIntValue(ID_PING_IP_MODE, 0) == 0;
}

} // namespace ethernet
