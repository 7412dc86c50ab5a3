// The OTN parameter table: the ids and setting groups of an OTN channel's
// settings, their registration for the running build, and the rules the
// setting dialogs and the remote commands share (capture trigger validity,
// the expected GMP Cm(t), the reset of the error/alarm insertion).
#pragma once

#include "framework/Parameter.h"

#include <cstdint>

namespace otn
{

// --- Setting groups ----------------------------------------------------------------

inline constexpr std::uint32_t SETID_PAYLOAD_PATTERN = 7;
inline constexpr std::uint32_t SETID_ERROR_ALARM = 8;
inline constexpr std::uint32_t SETID_COUNTER = 9;
inline constexpr std::uint32_t SETID_PORT = 5;
inline constexpr std::uint32_t SETID_DATA_MONITOR = 14;
inline constexpr std::uint32_t SETID_STREAM = 32;
inline constexpr std::uint32_t SETID_OH_HO = 33;
inline constexpr std::uint32_t SETID_OH_LO = 34;
inline constexpr std::uint32_t SETID_TIM_PLM = 35;
inline constexpr std::uint32_t SETID_GFP = 36;
inline constexpr std::uint32_t SETID_TP_TS = 37;
inline constexpr std::uint32_t SETID_APS = 38;
inline constexpr std::uint32_t SETID_DELAY = 39;
inline constexpr std::uint32_t SETID_CAPTURE = 40;
inline constexpr std::uint32_t SETID_GMP = 41;

// --- Parameters --------------------------------------------------------------------

// Ethernet client stream.
inline constexpr std::uint16_t ID_SOURCE_MAC = 16;
inline constexpr std::uint16_t ID_DESTINATION_MAC = 17;
inline constexpr std::uint16_t ID_ETHERNET_TYPE = 18;
inline constexpr std::uint16_t ID_TEST_PATTERN = 19;
inline constexpr std::uint16_t ID_TEST_PATTERN_WORD16 = 20;
inline constexpr std::uint16_t ID_STREAM_ERROR_INSERTION = 21;
inline constexpr std::uint16_t ID_FRAME_SIZE_TYPE = 22;
inline constexpr std::uint16_t ID_FRAME_SIZE_VALUE = 23;
inline constexpr std::uint16_t ID_FRAME_SIZE_MIN = 24;
inline constexpr std::uint16_t ID_FRAME_SIZE_MAX = 25;
inline constexpr std::uint16_t ID_STREAM_CONTROL_TYPE = 26;
inline constexpr std::uint16_t ID_STREAM_CONTROL_UNIT = 27;
inline constexpr std::uint16_t ID_GAP_INT = 28;
inline constexpr std::uint16_t ID_GAP_FRAC = 29;
inline constexpr std::uint16_t ID_GAP_MIN = 30;
inline constexpr std::uint16_t ID_GAP_MAX = 31;
inline constexpr std::uint16_t ID_DURATION_TYPE = 32;
inline constexpr std::uint16_t ID_FRAME_COUNT = 33;
inline constexpr std::uint16_t ID_OVERSIZE = 96;

// Port.
inline constexpr std::uint16_t ID_PORT_MODE = 112;
inline constexpr std::uint16_t ID_THROUGH_TYPE = 115;
inline constexpr std::uint16_t ID_OVERWRITE_TYPE = 116;
inline constexpr std::uint16_t ID_OVERWRITE_ROW = 117;
inline constexpr std::uint16_t ID_OVERWRITE_COLUMN = 118;
inline constexpr std::uint16_t ID_AUTO_NEGOTIATION = 119;
inline constexpr std::uint16_t ID_GFEC_ENCODE = 120;
inline constexpr std::uint16_t ID_TS_DUMMY = 121;
inline constexpr std::uint16_t ID_GFEC_DECODE = 149;

// Payload test pattern (PRBS client).
inline constexpr std::uint16_t ID_PAYLOAD_DATA = 145;
inline constexpr std::uint16_t ID_PAYLOAD_INVERT = 146;
inline constexpr std::uint16_t ID_PAYLOAD_WORD16 = 147;

// Error and alarm insertion.
inline constexpr std::uint16_t ID_ERROR_ALARM_TYPE = 160;
inline constexpr std::uint16_t ID_ALARM_TYPE = 161;
inline constexpr std::uint16_t ID_ALARM_TIMING = 162;
inline constexpr std::uint16_t ID_ERROR_TYPE = 163;
inline constexpr std::uint16_t ID_ERROR_TIMING = 164;
inline constexpr std::uint16_t ID_ERROR_RATE = 165;
inline constexpr std::uint16_t ID_TIMING_ALT_ERROR = 166;
inline constexpr std::uint16_t ID_TIMING_ALT_NORMAL = 167;
inline constexpr std::uint16_t ID_ERROR_LANE = 168;
inline constexpr std::uint16_t ID_TIMING_BURST = 169;
inline constexpr std::uint16_t ID_SUB_ROW = 170;
inline constexpr std::uint16_t ID_ERROR_POSITION = 171;
inline constexpr std::uint16_t ID_RANDOM_RATE_FRAC = 172;
inline constexpr std::uint16_t ID_RANDOM_RATE_EXP = 173;
inline constexpr std::uint16_t ID_EXCLUDE_FAS = 174;
inline constexpr std::uint16_t ID_AUTO_SYNC = 176;

// Data monitor.
inline constexpr std::uint16_t ID_FRAME_MONITOR_COLUMN = 320;
inline constexpr std::uint16_t ID_FRAME_MONITOR_COLUMN_LO = 321;
inline constexpr std::uint16_t ID_STUFF_MONITOR_LAYER = 322;

// Overhead presets: byte blocks of 8-byte parameters.
inline constexpr std::uint16_t ID_OH = 1280;          // 8
inline constexpr std::uint16_t ID_SM_TTI = 1288;      // 8
inline constexpr std::uint16_t ID_PM_TTI = 1296;      // 8
inline constexpr std::uint16_t ID_FTFL_FWD = 1312;    // 16
inline constexpr std::uint16_t ID_FTFL_BWD = 1328;    // 16
inline constexpr std::uint16_t ID_PSI = 1344;         // 32
inline constexpr std::uint16_t ID_TCM_TTI = 1376;     // + 8 (n - 1), 8 each
inline constexpr std::uint16_t ID_LO_OH = 1424;       // 8
inline constexpr std::uint16_t ID_LO_SM_TTI = 1432;   // 8
inline constexpr std::uint16_t ID_LO_PM_TTI = 1440;   // 8
inline constexpr std::uint16_t ID_LO_FTFL_FWD = 1456; // 16
inline constexpr std::uint16_t ID_LO_FTFL_BWD = 1472; // 16
inline constexpr std::uint16_t ID_LO_PSI = 1488;      // 32

// Trail-trace mismatch detectors: six parameters from each first id (on/off,
// detection, SAPI pattern [0] [1], DAPI pattern [0] [1]).
inline constexpr std::uint16_t ID_SM_TIM = 1536;
inline constexpr std::uint16_t ID_PM_TIM = 1544;
inline constexpr std::uint16_t ID_TCM_TIM = 1552; // + 8 (n - 1)
inline constexpr std::uint16_t ID_LO_PM_TIM = 1600;
inline constexpr std::uint16_t ID_HO_PLM_DETECTION = 1608;
inline constexpr std::uint16_t ID_HO_PLM_PATTERN = 1609;
inline constexpr std::uint16_t ID_LO_PLM_DETECTION = 1610;
inline constexpr std::uint16_t ID_LO_PLM_PATTERN = 1611;

// GFP-T.
inline constexpr std::uint16_t ID_GFP_PTI = 1616;
inline constexpr std::uint16_t ID_GFP_UPI = 1617;
inline constexpr std::uint16_t ID_CSF_REPLACEMENT = 1618;

// Tributary ports and slots.
inline constexpr std::uint16_t ID_TX_MAIN_TP = 1632;
inline constexpr std::uint16_t ID_TX_TS = 1633; // 10
inline constexpr std::uint16_t ID_RX_MODE = 1643;
inline constexpr std::uint16_t ID_RX_AUTO_TP = 1644;
inline constexpr std::uint16_t ID_RX_TS = 1645; // 8
inline constexpr std::uint16_t ID_COMBINATION = 3920;

// APS and delay.
inline constexpr std::uint16_t ID_APS_START_TRIGGER = 1664;
inline constexpr std::uint16_t ID_APS_STOP_TRIGGER = 1665;
inline constexpr std::uint16_t ID_APS_THRESHOLD = 1666;
inline constexpr std::uint16_t ID_APS_ERROR_FREE = 1667;
inline constexpr std::uint16_t ID_DELAY_TIMING = 1680;

// Capture.
inline constexpr std::uint16_t ID_OH_CAPTURE_LAYER = 1696;
inline constexpr std::uint16_t ID_OH_CAPTURE_POSITION = 1697;
inline constexpr std::uint16_t ID_OH_CAPTURE_TRIGGER = 1698;
inline constexpr std::uint16_t ID_FRAME_CAPTURE_POSITION = 1699;
inline constexpr std::uint16_t ID_FRAME_CAPTURE_TRIGGER = 1700;
inline constexpr std::uint16_t ID_FRAME_CAPTURE_MFAS = 1701;
inline constexpr std::uint16_t ID_GMP_CAPTURE_LAYER = 1702;
inline constexpr std::uint16_t ID_GMP_CAPTURE_POSITION = 1703;
inline constexpr std::uint16_t ID_GMP_CAPTURE_TRIGGER = 1704;
inline constexpr std::uint16_t ID_CAPTURE_TYPE = 3922;

// GMP.
inline constexpr std::uint16_t ID_HO_CM_INT = 1712;
inline constexpr std::uint16_t ID_HO_CM_FRAC = 1713;
inline constexpr std::uint16_t ID_LO_CM_INT = 1714;
inline constexpr std::uint16_t ID_LO_CM_FRAC = 1715;
inline constexpr std::uint16_t ID_PAYLOAD_OFFSET_HIGH = 1716;
inline constexpr std::uint16_t ID_PAYLOAD_OFFSET_LOW = 1717;

// Display and control settings (no setting group).
inline constexpr std::uint16_t ID_CHART_ITEM = 3888;
inline constexpr std::uint16_t ID_CHART_ITEM_LANE = 3896;
inline constexpr std::uint16_t ID_DATA_MONITOR_TYPE = 3905;
inline constexpr std::uint16_t ID_OH_PRESET_LAYER = 3921;

// --- Registration ------------------------------------------------------------------

// Fills the manager of one channel window: the framework's common parameters
// of the startup mode, then the OTN table in the order settings files and
// reports list. The layers, client, channel counts, default payload types,
// stream limits, Cm(t) defaults and the chart list are those of the running
// build (the engine's layer model), whose startup mode `mode` is. The group
// rows of the ids the table generates (byte blocks, detectors, Rx TS) go into
// the plug-in's setting-group table once: a second window adds none.
void RegisterOtnParameters(framework::TParamMgr &mgr, int mode);

// Every parameter of the error/alarm group (8) without pfNoReset back to its
// default.
void ResetErrorAlarmParameters(framework::TParamMgr &params);

// Whether a capture trigger may be chosen on a capture layer (0 high order,
// 1 low order). OH: "Manual" (0) always, 1..32 only on layer 0, above 32
// only on layer 1. GMP: "CRC5" (52) only on layer 0, the others always.
bool IsOhCaptureTriggerValid(int layer, int trigger);
bool IsGmpCaptureTriggerValid(int layer, int trigger);
// The same for the layer held in 1696 / 1702.
bool IsOhCaptureTriggerValid(const framework::TParamMgr &params, int trigger);
bool IsGmpCaptureTriggerValid(const framework::TParamMgr &params, int trigger);

// The expected Cm(t) of the build's GMP mappings into 1712/1713 (high order)
// and 1714/1715 (low order): the integer part and the fraction x 65536
// truncated, from the payload offsets 1716, 1717 and the frequency offset
// 128, which counts only while the clock source 129 is Internal (0
// otherwise). A mapping the build lacks leaves its pair unchanged.
void UpdateGmpCmParameters(framework::TParamMgr &params);

} // namespace otn
