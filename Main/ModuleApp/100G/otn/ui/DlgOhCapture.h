// The pop-ups of the capture sheet's OH page: one overhead byte (or all
// bytes of a field) over every frame of the OH capture, as plain bytes, or
// as the bits of the status byte of a section, path or tandem-connection
// field. The OH page fills the fields, calls ShowSettings and shows the
// pop-up modally through the channel window. The trigger frame's cell or
// row is yellow.
#pragma once

#include "otn/engine/CalcOTN.h"
#include "otn/engine/CaptureData.h"

#include "framework/ui/ResultPopup.h"

#include <QLabel>
#include <QScrollBar>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace otn
{

inline constexpr const char *kOhCaptureCaption = "OH Capture - ";

// Two upper-case hexadecimal digits.
QString HexByteText(std::uint8_t b);
// The grid sized to its columns and rows (no scroll bars).
void FitGridToCells(framework::TResultGrid *grid);

// The byte at row 1..4, column 1..16 in every frame of the capture, and
// whether it is valid there (the frame below the count, its row valid).
void OhCaptureColumn(const TCaptureDataOH &data, int row, int col,
                     std::array<std::uint8_t, kOhCaptureFrames> &bytes,
                     std::array<bool, kOhCaptureFrames> &valid);

class TForm_OhCaptureByte : public framework::TForm_ResultPopup
{
  public:
    explicit TForm_OhCaptureByte(framework::TForm_App &owner);
    explicit TForm_OhCaptureByte(QWidget *owner);

    int DataSize = 0;
    std::array<std::uint8_t, kOhCaptureFrames> Data{};
    std::array<bool, kOhCaptureFrames> DataValid{};
    int TriggerPosition = -1;

    // Fills both grids: frames 1..256 left, 257..512 right.
    void ShowSettings();
    framework::TResultGrid *GridLeft = nullptr;
    framework::TResultGrid *GridRight = nullptr;

  private:
    void Build();
};

class TForm_DialogOhCaptureBase : public framework::TForm_ResultPopup
{
  public:
    explicit TForm_DialogOhCaptureBase(framework::TForm_App &owner);
    explicit TForm_DialogOhCaptureBase(QWidget *owner);

    int DataSize = 0;
    std::array<bool, kOhCaptureFrames> DataValid{};
    int TriggerPosition = -1;

    virtual void ShowSettings() {}
    // Shows the frames from `start_index` on.
    virtual void UpdateTable(int) {}

    void SetColInfo(const int *widths, int n);
    void SetRowInfo(int rows, int visible, int data_count);
    void SetTitle(int row, const char *const *titles, int n);
    // The row of the trigger frame yellow, the others in the window colour.
    void SetCellColor(int title_rows);

    framework::TResultGrid *GridOhCapture = nullptr;
    QScrollBar *ScrollBar1 = nullptr;

  protected:
    int FStart = 0;

  private:
    void Build();
};

class TForm_OhCaptureByteMulti : public TForm_DialogOhCaptureBase
{
  public:
    using TForm_DialogOhCaptureBase::TForm_DialogOhCaptureBase;
    static constexpr int kRows = 24;
    static constexpr int kMaxColumns = 9;

    std::array<std::array<std::uint8_t, kMaxColumns>, kOhCaptureFrames> Data{};
    int Columns = 2;

    void ShowSettings() override;
    void UpdateTable(int start_index) override;
};

class TForm_DialogOhCapture3rdByte : public TForm_DialogOhCaptureBase
{
  public:
    using TForm_DialogOhCaptureBase::TForm_DialogOhCaptureBase;
    static constexpr int kTitleRows = 2;
    static constexpr int kRows = 22;

    TOhLabelKind Kind = olSM;
    std::array<std::uint8_t, kOhCaptureFrames> Data{};

    void ShowSettings() override;
    void UpdateTable(int start_index) override;
};

// The eight rows of the 64-frame trail trace block that starts at frame
// `start` (negative before the first captured frame): HEX "41 42 ..", "--"
// for a byte not valid; ASCII "[0]=" + the first byte in decimal, IS=, NS=
// of SAPI and DAPI, then 8 characters a row ("." not printable or not
// valid). Positions before frame 0 are blanks (three a byte in HEX, one in
// ASCII), positions from `count` on are left out.
std::array<std::string, 8> TtiBlockRows(const std::array<std::uint8_t, kOhCaptureFrames> &data,
                                        const std::array<bool, kOhCaptureFrames> &valid, int count, int start,
                                        bool ascii);

class TForm_OhCaptureTTI : public framework::TForm_ResultPopup
{
  public:
    explicit TForm_OhCaptureTTI(framework::TForm_App &owner);
    explicit TForm_OhCaptureTTI(QWidget *owner);

    static constexpr int kBlocks = 9;
    std::array<std::uint8_t, kOhCaptureFrames> Data{};
    std::array<bool, kOhCaptureFrames> DataValid{};
    int DataSize = 0;
    int TriggerPosition = -1;
    int Offset = 0;

    // Blocks 0-3, 4-7 and 8 (only with an offset) in the three grids, the
    // current block in the other format in the fourth.
    void ShowSettings();
    void SelectBlock(int block);
    bool Ascii() const { return BtnAscii->Checked(); }
    int CurrentBlock() const { return FCurrentBlock; }
    // The first frame of block b (negative before the capture).
    int BlockStart(int block) const { return block * 64 - Offset; }

    std::array<framework::TResultGrid *, 3> FGrid{};
    framework::TResultGrid *GridCurrent = nullptr;
    QLabel *LblCurrent = nullptr;
    framework::ui::TQvPanelButton *BtnHex = nullptr;
    framework::ui::TQvPanelButton *BtnAscii = nullptr;

  private:
    void Build();
    void ShowBlocks();
    int FCurrentBlock = 0;
};

// The 14 rows (FIF, OIF, 12 of the operator part) of the 128-frame fault
// message block from frame `start`, by the same rules.
std::array<std::string, 14> FtflBlockRows(const std::array<std::uint8_t, kOhCaptureFrames> &data,
                                          const std::array<bool, kOhCaptureFrames> &valid, int count,
                                          int start, bool ascii);

class TForm_OhCaptureFTFL : public framework::TForm_ResultPopup
{
  public:
    explicit TForm_OhCaptureFTFL(framework::TForm_App &owner);
    explicit TForm_OhCaptureFTFL(QWidget *owner);

    std::array<std::uint8_t, kOhCaptureFrames> Data{};
    std::array<bool, kOhCaptureFrames> DataValid{};
    int DataSize = 0;
    int TriggerPosition = -1;
    int Offset = 0;
    int FirstSide = 0;

    void ShowSettings();
    // "<" and ">": by one block while 0 <= b and b + 2 <= the block count.
    bool MoveBlock(int delta);
    int CurrentBlock() const { return FCurrentBlock; }
    int BlockCount() const { return FBlockCount; }
    bool Ascii() const { return BtnAscii->Checked(); }

    framework::TResultGrid *GridFtfl = nullptr;
    // The frame numbers of bytes 0, 1, 10 and 127 of the first block column
    // (left of the grid) and of the second (right of it).
    std::array<QLabel *, 4> LblAddrLeft{};
    std::array<QLabel *, 4> LblAddrRight{};
    framework::ui::TQvPanelButton *BtnPrev = nullptr;
    framework::ui::TQvPanelButton *BtnNext = nullptr;
    framework::ui::TQvPanelButton *BtnHex = nullptr;
    framework::ui::TQvPanelButton *BtnAscii = nullptr;

  private:
    void Build();
    void ShowBlocks();
    int FCurrentBlock = 0;
    int FBlockCount = 0;
};

} // namespace otn
