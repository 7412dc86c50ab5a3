/*
 * Looks up single bytes and row flags in an overhead capture and derives multiframe alignment,
 * status texts and frame-page positions from them. The functions keep no state. Bad indices give
 * zero or false and page positions are clamped, so calls need no fixed order.
 */
#include "otn/ui/OhCaptureRules.h"

#include <algorithm>

namespace otn
{

std::uint8_t OhCaptureByte(const TCaptureDataOH &data, int frame, int row, int col)
{
    if (frame < 0 || frame >= kOhCaptureFrames || row < 1 || row > 4 || col < 1 || col > 16)
        return 0;
    // Each frame record starts with its four row flags, hence the 4: row 1, column 7 is byte 10.
    return data
        .Frames[static_cast<std::size_t>(frame)][static_cast<std::size_t>(4 + (row - 1) * 16 + col - 1)];
}

bool OhCaptureRowValid(const TCaptureDataOH &data, int frame, int row)
{
    const int count = std::min(data.Count, kOhCaptureFrames);
    if (frame < 0 || frame >= count || row < 1 || row > 4)
        return false;
    return data.Frames[static_cast<std::size_t>(frame)][static_cast<std::size_t>(row - 1)] != 0;
}

int MultiframeOffset(const TCaptureDataOH &data, int n)
{
    if (n <= 0)
        return 0;
    const int last = std::min({data.Count, n, kOhCaptureFrames});
    // As MFAS counts up by one per frame, the result is frame 0's place in its multiframe: i = 5
    // with n = 64 gives 59. A result of 0 can also mean no aligned frame was found.
    for (int i = 0; i < last; ++i)
        if (OhCaptureRowValid(data, i, kMfasRow) && OhCaptureByte(data, i, kMfasRow, kMfasCol) % n == 0)
            return (n - i) % n;
    return 0;
}

int FtflFirstSide(const TCaptureDataOH &data)
{
    return (OhCaptureByte(data, 0, kMfasRow, kMfasCol) / kFtflMultiframe) % 2;
}

const char *OhStatText(TOhLabelKind kind, std::uint8_t byte)
{
    static const char *const kTcm[8] = {"No source TC",
                                        "In use without IAE",
                                        "In use with IAE",
                                        "Reserved",
                                        "Reserved",
                                        "Maintenance signal: ODUk-LCK",
                                        "Maintenance signal: ODUk-OCI",
                                        "Maintenance signal: ODUk-AIS"};
    static const char *const kPm[8] = {"Reserved",
                                       "Normal path signal",
                                       "Reserved",
                                       "Reserved",
                                       "Reserved",
                                       "Maintenance signal: ODUk-LCK",
                                       "Maintenance signal: ODUk-OCI",
                                       "Maintenance signal: ODUk-AIS"};
    const int stat = byte & 0x07;
    return kind == olTCM ? kTcm[stat] : kPm[stat];
}

int ClampFrameColumn(int column)
{
    return std::clamp(column, 0, kFrameLastColumn);
}

int FrameColumnOfEntry(int entry)
{
    const int e = std::clamp(entry, 1, kFrameCaptureBytes);
    // Entry 4080 gives column 4079, which is clamped to 4064 so that 16 columns still fit.
    return ClampFrameColumn((e - 1) % kFrameRowBytes);
}

int FramePositionAfterMove(int old_position, int column)
{
    // Old position 5000 lies in row 1, so a move to column 10 gives 10 + 4080 + 1 = 4091.
    const int row = (std::clamp(old_position, 1, kFrameCaptureBytes) - 1) / kFrameRowBytes;
    return ClampFrameColumn(column) + kFrameRowBytes * row + 1;
}

} // namespace otn
