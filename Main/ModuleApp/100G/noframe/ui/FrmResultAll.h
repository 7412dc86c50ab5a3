// The "Statistics" sheet of a no-frame channel: the clock status and the
// received frequency of the port, and per lane in use the pattern-sync loss,
// the bit errors and the bit-error rate (current and accumulated, or one of
// them through the data-type button), with totals over the lanes. With at
// most 10 lanes in use the frequency and the CDR state stand per lane.
#pragma once

#include "framework/ui/ResultBase.h"

#include <array>

namespace noframe
{

class TMeasDataNoframe;

class TFrame_ResultAll : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    explicit TFrame_ResultAll(framework::TForm_App &owner);
    explicit TFrame_ResultAll(QWidget *parent = nullptr);

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *measData, framework::TMeasControl &measCtrl) override;
    void OnInitialize() override;

    // The lanes grid's columns and first lane row.
    static constexpr int kColLane = 0;
    static constexpr int kColPatSyncLoss = 1;
    static constexpr int kColBitErrCount = 3;
    static constexpr int kColBitErrRate = 5;
    static constexpr int kColFrequency = 7;
    static constexpr int kColFrequencyDiff = 8;
    static constexpr int kColCdrUnlock = 9;
    static constexpr int kFirstLaneRow = 3;

    QLabel *LblClockStatus = nullptr;
    framework::TResultGrid *GridClockStatus = nullptr;
    QLabel *LblFrequency = nullptr;
    framework::TResultGrid *GridFrequency = nullptr;
    framework::TResultGrid *GridLanes = nullptr;
    framework::TCounterDisplayButton *CounterDisplayButton = nullptr;
    // The totals: accumulated bit errors and their rate.
    std::array<QLabel *, 2> LblTotal_Ber{};
    framework::TLedImage *PicLed_PSLoss = nullptr;
    framework::TLedImage *PicLed_Ber = nullptr;

  private:
    void Build();
    // The row header and value cells of the lane rows from `fromRow` on.
    void BuildLaneRows(int fromRow);
    void ApplyDisplayType(framework::TCounterDisplayType type);
    void ShowLaneLayout(bool perLane);

    bool FShown = false;
    bool FDisplayTypeChanged = false;
    // The lane-count layout last shown: -1 none yet, else per lane or not.
    int FPerLane = -1;
};

} // namespace noframe
