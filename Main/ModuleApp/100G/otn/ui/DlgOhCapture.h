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

#include <QScrollBar>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace otn
{

inline constexpr const char *kOhCaptureCaption = "OH Capture - ";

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

} // namespace otn
