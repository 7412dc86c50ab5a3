// The arithmetic of the capture sheet and its overhead pop-ups, apart from
// their widgets: where the multiframes of an OH capture start, what the
// status bits of a path or tandem-connection field say, and which 16 bytes
// of a captured frame row the frame page shows.
#pragma once

#include "otn/engine/CalcOTN.h"
#include "otn/engine/CaptureData.h"

#include <cstdint>

namespace otn
{

// Row 1, column 7 of the overhead: the multiframe alignment byte.
inline constexpr int kMfasRow = 1;
inline constexpr int kMfasCol = 7;
inline constexpr int kTtiMultiframe = 64;
inline constexpr int kFtflMultiframe = 128;

// The byte of row 1..4, column 1..16 in frame `frame` of the capture; 0
// outside the 512 frames or the overhead area.
std::uint8_t OhCaptureByte(const TCaptureDataOH &data, int frame, int row, int col);
// Whether row 1..4 is valid in `frame`: the frame below the count and the
// row's flag set.
bool OhCaptureRowValid(const TCaptureDataOH &data, int frame, int row);

// The frames before the first multiframe of `n` frames (64 or 128) starts:
// among the first min(count, n) captured frames the first one whose row 1
// is valid and whose MFAS is a multiple of n is frame i, and the offset is
// (n - i) mod n; 0 when there is none.
int MultiframeOffset(const TCaptureDataOH &data, int n);
// The direction of the first FTFL block: (MFAS of the first frame div 128)
// mod 2 (0 forward, 1 backward).
int FtflFirstSide(const TCaptureDataOH &data);

// The STAT text of bits 6-8 (the low three bits of `byte`) of a TCM or a
// PM (and SM) status byte.
const char *OhStatText(TOhLabelKind kind, std::uint8_t byte);

// The frame page: the first of its 16 columns kept within a 4080-byte row
// (0..4064), and the column a 1-based position entry (1..16320) shows.
inline constexpr int kFrameShownColumns = 16;
inline constexpr int kFrameLastColumn = kFrameRowBytes - kFrameShownColumns; // 4064
int ClampFrameColumn(int column);
int FrameColumnOfEntry(int entry);
// The position the edit shows after a move to `column`: the row of the old
// position kept (1-based, the old position 1..16320).
int FramePositionAfterMove(int old_position, int column);

} // namespace otn
