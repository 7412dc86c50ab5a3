// "Individual": the physical coding sublayer lane by lane. The receive
// table shows each lane's lock LEDs, marker map, relative skew and error
// counters (counts or error rates, current and accumulated, with the total
// over all lanes and its LED in the header); the transmit table the lane
// marker each lane sends and the skew inserted into it. Above them stand
// the alignment and high-BER LEDs and the invalid block count.
#pragma once

#include "engine/MeasData100G.h"
#include "framework/ui/ResultBase.h"

#include <QLabel>

#include <array>
#include <cstdint>
#include <set>
#include <utility>

namespace framework::ui
{
class TQvFlatButton;
}

namespace ethernet
{

constexpr std::int32_t kSheetIdResultLanes = 8194;

enum TCounterCountType { cdCount, cdRate };

// The three lane error counters, their rate counters and denominators.
struct TLaneErrorCounter {
    TCounterIndex Count;
    TCounterIndex Rate;
    TCounterIndex Denom;
};
extern const std::array<TLaneErrorCounter, 3> kLaneErrorCounters;

// The total of a lane error counter over `laneCount` lanes: the summed
// accumulated counts, or in rate form their ratio to the denominator taken
// once for each lane (invalid for a zero denominator).
framework::TCounterValue LaneErrorTotal(framework::TMeasDataProvider &data, const TLaneErrorCounter &counter,
                                        int laneCount, TCounterCountType countType);

class TFrame_ResultLanes : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    explicit TFrame_ResultLanes(framework::TForm_App &owner);
    explicit TFrame_ResultLanes(QWidget *parent = nullptr);

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *measData, framework::TMeasControl &measCtrl) override;
    void OnInitialize() override;
    void BtnCntRateClick();

    TCounterCountType CountType() const { return FCountType; }
    // The designed widths of the six counter columns (6 to 11).
    const std::array<int, 6> &DesignedColWidths() const { return FColWidth; }
    // The caption drawn rotated in a header cell, if it has one.
    QString RotatedCaption(const framework::TResultGrid *grid, int col, int row) const;

    // --- The form ------------------------------------------------------------------
    framework::TResultGrid *GridRx = nullptr;
    framework::TResultGrid *GridTx = nullptr;
    QWidget *GrpAll2 = nullptr;
    QLabel *LblAlgnStatus = nullptr;
    framework::TLedImage *PicAlgnStatus = nullptr;
    QWidget *GrpAll = nullptr;
    QLabel *LblHiBer = nullptr;
    framework::TLedImage *PicHiBer = nullptr;
    QLabel *LblInvBlock = nullptr;
    QLabel *TxtInvBlockCurrent = nullptr;
    QLabel *TxtInvBlockAccum = nullptr;
    framework::ui::TQvFlatButton *BtnCntRate = nullptr;
    framework::TCounterDisplayButton *CounterDisplayButton = nullptr;
    // The "Total (Accumulated)" value and LED of each error counter.
    std::array<std::pair<QLabel *, framework::TLedImage *>, 3> TotalInfo{};

  private:
    void Build();
    int StartupMode() const;
    // A header caption drawn turned by 90 degrees.
    void AddRotatedHeader(framework::TResultGrid *grid, const QString &caption, int col, int row, int colSpan,
                          int rowSpan);
    void DrawRotated(framework::TResultGrid *grid, QPainter &painter, int col, int row,
                     const QRect &rect) const;
    void ApplyDisplayType();
    void ApplyCountType();
    void ShowTransmitTable(int laneCount);

    int FLanes = 0;
    bool FDisplayTypeChanged = true;
    bool FCountTypeChanged = true;
    TCounterCountType FCountType = cdCount;
    std::array<int, 6> FColWidth{};
    std::set<std::pair<const framework::TResultGrid *, std::pair<int, int>>> FRotated;
    // The transmit skew cells: merged per lane pair (physical lane skew).
    bool FTxSkewMerged = false;
    bool FShown = false;
};

} // namespace ethernet
