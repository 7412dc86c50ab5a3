// The base of the OTN result sheets: the pane "PanelStatus" with the clock
// statuses, the received frequency of lane 0 and the one-row grid "Others"
// that a derived sheet fills, beside the counter elapsed time. Also the
// one rule by which the OTN sheets merge LED states.
#pragma once

#include "otn/engine/MeasDataOTN.h"

#include "framework/ui/ResultBase.h"

#include <QLabel>
#include <QString>

#include <string_view>

namespace otn
{

// Merges an LED into a state: 2 (error now) beats 3 (history), 3 beats 1
// (valid, clean), 1 beats 0 (no valid data). Anything else counts as 0.
int MergeLedState(int state, int led);

// A catalogue name as a Qt text.
QString ItemName(std::string_view name);

class TFrame_ResultCommonStatus : public framework::TFrame_ResultBase
{
    Q_OBJECT
  public:
    explicit TFrame_ResultCommonStatus(framework::TForm_App &owner);
    explicit TFrame_ResultCommonStatus(QWidget *parent = nullptr);

    void OnShow() override;
    void UpdateResult(framework::TMeasDataProvider *measData, framework::TMeasControl &measCtrl) override;

    // --- The form ------------------------------------------------------------------
    QWidget *PanelStatus = nullptr;
    QLabel *LblClockStatus = nullptr;
    QLabel *LblFrequency = nullptr;
    QLabel *LblOthers = nullptr;
    framework::TResultGrid *GridClockStatus = nullptr;
    framework::TResultGrid *GridFrequency = nullptr;
    framework::TResultGrid *GridOthers = nullptr;

    // The pane's size.
    static constexpr int kPanelWidth = 286;
    static constexpr int kPanelHeight = 190;

  protected:
    bool FShown = false;

  private:
    void Build();
};

} // namespace otn
